#pragma once

// Gives freed memory back to the system after a window has closed, then lets pending
// events (paints, timers) run before the caller goes on. Never throws.
void LiberaMemoria();
