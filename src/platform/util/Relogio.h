#pragma once

#include <QDateTime>

#include <functional>

// The program's wall clock, which tests can fix. Main thread only.

// The current local date and time: the clock set by DefineRelogio, else the system's.
QDateTime AgoraLocal();

// Replaces the clock; an empty function gives the system's back.
void DefineRelogio(std::function<QDateTime()> relogio);
