/*
 * Runs outside programs to completion through QProcess, and finds or kills running processes by
 * reading /proc. A run puts the child in its own process group, waits, kills what is left of that
 * group, and only then sorts the outcome into exit code, signal or time limit. Failures come back
 * in the result's fields. The search by name feeds the kill by name, so both match in the same
 * way.
 */
#include "Processo.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>

#include <csignal>
#include <cstring>
#include <sys/types.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {
// Ends every process of the group that ExecutaProcesso gave its program.
void EncerraGrupo(pid_t grupo)
{
    // kill(-1) would signal every process we may signal and kill(0) our own group, so ids 0 and 1
    // must never get through.
    if (grupo > 1)
        ::kill(-grupo, SIGKILL);
}
} // namespace

TResultadoProcesso ExecutaProcesso(const QString &programa, const QStringList &argumentos,
                                   const TOpcoesProcesso &opcoes)
{
    TResultadoProcesso resultado;
    QProcess processo;
    processo.setProcessChannelMode(QProcess::SeparateChannels);
    processo.setInputChannelMode(QProcess::ManagedInputChannel);
    if (!opcoes.pastaTrabalho.isEmpty())
        processo.setWorkingDirectory(opcoes.pastaTrabalho);
    if (!opcoes.ambiente.isEmpty()) {
        // Setting an environment replaces the inherited one whole, so the additions go on top of a
        // copy of ours; otherwise PATH and the rest would be lost.
        QProcessEnvironment ambiente = QProcessEnvironment::systemEnvironment();
        for (auto it = opcoes.ambiente.cbegin(); it != opcoes.ambiente.cend(); ++it)
            ambiente.insert(it.key(), it.value());
        processo.setProcessEnvironment(ambiente);
    }
    // A group of its own: whatever it starts can be ended with it.
    const int saida = opcoes.descritorSaida;
    // Runs in the child between fork and exec, so it may make only async-signal-safe calls.
    // setpgid(0, 0) makes the child's pid its group id, which is why processId() serves as the
    // group below. With a descriptor given, dup2 replaces the pipe on standard output and `saida`
    // stays empty. _exit skips the exit handlers copied from the parent.
    processo.setChildProcessModifier([saida] {
        ::setpgid(0, 0);
        if (saida >= 0 && ::dup2(saida, STDOUT_FILENO) < 0)
            ::_exit(127);
    });
    processo.start(programa, argumentos, QIODevice::ReadWrite);
    if (!processo.waitForStarted(-1)) {
        resultado.erro = u"Não foi possível iniciar %1: %2"_s.arg(programa, processo.errorString());
        return resultado;
    }
    resultado.iniciou = true;
    const pid_t grupo = static_cast<pid_t>(processo.processId());
    // Gives the program end of file on its standard input, so one that reads it does not wait
    // forever.
    processo.closeWriteChannel();
    // QProcess drains both pipes while it waits.
    if (!processo.waitForFinished(opcoes.tempoLimiteMs)) {
        // The wait also returns false for reasons other than the time limit; only a program still
        // running has used up its time.
        resultado.esgotouTempo = processo.state() != QProcess::NotRunning;
        EncerraGrupo(grupo);
        processo.kill();
        // Reaps the killed program, and lets the output written before the kill be collected
        // below.
        processo.waitForFinished(-1);
        resultado.erro = resultado.esgotouTempo
            ? u"%1 não terminou em %2 ms e foi finalizado"_s.arg(programa).arg(opcoes.tempoLimiteMs)
            : processo.errorString();
    }
    // Nothing it started outlives it.
    EncerraGrupo(grupo);
    resultado.saida = processo.readAllStandardOutput();
    resultado.erros = processo.readAllStandardError();
    // After a time limit `codigoSaida` stays -1 and `sinal` stays 0, so our own SIGKILL is not
    // reported as a crash.
    if (!resultado.esgotouTempo && processo.exitStatus() == QProcess::NormalExit) {
        resultado.codigoSaida = processo.exitCode();
    } else if (!resultado.esgotouTempo && processo.exitCode() > 0) {
        // A crash's exit code is the number of the signal that ended the program.
        resultado.sinal = processo.exitCode();
        resultado.erro = u"%1 terminou pelo sinal %2"_s.arg(programa, NomeSinal(resultado.sinal));
    } else if (resultado.erro.isEmpty()) {
        resultado.erro = u"%1 terminou de forma anormal"_s.arg(programa);
    }
    return resultado;
}

QString NomeSinal(int sinal)
{
    // The system's abbreviation lacks the prefix: 9 gives "KILL", returned as "SIGKILL".
    const char *nome = sinal > 0 ? sigabbrev_np(sinal) : nullptr;
    return nome ? u"SIG"_s + QString::fromLatin1(nome) : u"sinal %1"_s.arg(sinal);
}

bool IniciaProcessoSeparado(const QString &programa, const QStringList &argumentos,
                            const QString &pastaTrabalho)
{
    if (!QFileInfo(programa).isAbsolute())
        return false;
    return QProcess::startDetached(programa, argumentos, pastaTrabalho);
}

namespace {
// The executable of a process: the target of /proc/<pid>/exe, else the first word of its
// command line (processes of other users, or that have ended).
QString ExecutavelDoProcesso(const QString &pastaProcesso)
{
    const QString alvo = QFile::symLinkTarget(pastaProcesso + u"/exe"_s);
    // Linux adds " (deleted)", 10 characters, when the file was removed or replaced while running:
    // "/opt/app (deleted)" becomes "/opt/app".
    if (!alvo.isEmpty())
        return alvo.endsWith(u" (deleted)"_s) ? alvo.chopped(10) : alvo;
    QFile cmdline(pastaProcesso + u"/cmdline"_s);
    if (!cmdline.open(QIODevice::ReadOnly))
        return {};
    // Arguments are separated by NUL bytes, so the text before the first one is the program as it
    // was called.
    const QByteArray bruto = cmdline.read(4096);
    return QString::fromLocal8Bit(bruto.left(bruto.indexOf('\0')));
}
} // namespace

QList<qint64> ProcessosPorNome(const QString &executavel)
{
    QList<qint64> encontrados;
    if (executavel.isEmpty())
        return encontrados;
    const qint64 proprio = ::getpid();
    const QDir proc(u"/proc"_s);
    const QStringList entradas = proc.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &entrada : entradas) {
        bool numero = false;
        const qint64 pid = entrada.toLongLong(&numero);
        // Only the numeric folders of /proc are processes. Skipping our own pid also keeps
        // FinalizaProcesso from killing the caller.
        if (!numero || pid == proprio)
            continue;
        const QString caminho = ExecutavelDoProcesso(proc.filePath(entrada));
        if (caminho.isEmpty())
            continue;
        // Without a slash lastIndexOf gives -1, so mid(0) keeps the whole text.
        const QString nome = caminho.mid(caminho.lastIndexOf(u'/') + 1);
        if (nome.compare(executavel, Qt::CaseInsensitive) == 0
            || caminho.compare(executavel, Qt::CaseInsensitive) == 0)
            encontrados.append(pid);
    }
    return encontrados;
}

bool FinalizaProcesso(const QString &executavel)
{
    bool ultimo = false;
    for (const qint64 pid : ProcessosPorNome(executavel))
        ultimo = ::kill(static_cast<pid_t>(pid), SIGKILL) == 0;
    return ultimo;
}
