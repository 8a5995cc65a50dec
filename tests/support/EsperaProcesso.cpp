/*
 * Polls a child process in short slices until a condition holds, the child ends or the time runs
 * out, then turns the state it finds into a test result.
 */
#include "EsperaProcesso.h"

#include <QDeadlineTimer>

#include <algorithm>

::testing::AssertionResult EsperaProcesso(QProcess &processo, int ms, const std::function<bool()> &ate)
{
    const QDeadlineTimer prazo(ms);
    // Waiting in slices lets ate() see the output that arrives meanwhile; waitForFinished reads
    // it into the buffer while it waits.
    constexpr qint64 kFatiaMs = 50;
    for (;;) {
        // Asked before the state is checked, so output that came together with the child's end
        // still counts as success.
        if (ate && ate())
            return ::testing::AssertionSuccess();
        if (processo.state() == QProcess::NotRunning || prazo.hasExpired())
            break;
        // With `ate`, 1000 ms left gives a slice of 50 and 30 ms left gives 30; without a limit it
        // is 50 too. Without `ate`, one wait covers all the time left.
        qint64 fatia = prazo.isForever() ? -1 : std::max<qint64>(prazo.remainingTime(), 1);
        if (ate)
            fatia = fatia < 0 ? kFatiaMs : std::min(fatia, kFatiaMs);
        processo.waitForFinished(int(fatia));
    }
    if (processo.state() != QProcess::NotRunning)
        return ::testing::AssertionFailure() << "o processo filho não terminou em " << ms << " ms"
                                             << (ate ? " nem mostrou o que se esperava" : "");
    // A child that never started is also NotRunning, so this must come before the plain success
    // below.
    if (processo.error() == QProcess::FailedToStart)
        return ::testing::AssertionFailure() << "o processo filho não iniciou: "
                                             << processo.errorString().toStdString();
    if (!ate)
        return ::testing::AssertionSuccess();
    ::testing::AssertionResult falha = ::testing::AssertionFailure();
    if (processo.exitStatus() == QProcess::CrashExit)
        falha << "o processo filho caiu";
    else
        falha << "o processo filho terminou com código " << processo.exitCode();
    return falha << " sem mostrar o que se esperava";
}
