#pragma once

#include <QProcess>

#include <gtest/gtest.h>

#include <functional>

// The one wait of the tests for a child process (another workstation, a command-line tool).
// Waits at most `ms` (-1: no limit) until the child ends or, given `ate`, until ate() holds; ate()
// is asked at once, every 50 ms and after the child ended, and reads the child's output itself
// (readAll). The end is judged by the process's state, exit status and code, never by
// QProcess::waitForFinished's answer alone: that answers false for a child whose end an event
// loop already handled (a processEvents run meanwhile), whose output then waits in the buffer.
// Success when the child ended (normally or not: read exitStatus() and exitCode() after) or ate()
// held; otherwise a failure that says how the child stands.
::testing::AssertionResult EsperaProcesso(QProcess &processo, int ms, const std::function<bool()> &ate = {});
