#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

// Outside programs, always started by path with an argument list, never through a shell.

struct TOpcoesProcesso
{
    QString pastaTrabalho;               // empty: the current folder
    QMap<QString, QString> ambiente;     // added to (or replacing in) the program's environment
    int tempoLimiteMs = -1;              // -1: wait without limit
    int descritorSaida = -1;             // >= 0: the standard output goes to this descriptor
};

struct TResultadoProcesso
{
    bool iniciou = false;      // false: the program could not be started (erro says why)
    bool esgotouTempo = false; // ended by us after tempoLimiteMs
    int codigoSaida = -1;      // -1 when it did not start, crashed or was ended
    int sinal = 0;             // the signal that ended it (not our time limit); 0 when none
    QByteArray saida;          // standard output
    QByteArray erros;          // standard error
    QString erro;              // why it did not start or did not end normally
};

// Runs the program and waits for it, reading both output streams as they come so neither
// fills up. The program runs in a process group of its own: when it ends, or is killed after
// the time limit, whatever it started and left running is killed with it. Never throws.
TResultadoProcesso ExecutaProcesso(const QString &programa, const QStringList &argumentos,
                                   const TOpcoesProcesso &opcoes = {});

// The signal's name ("SIGKILL"), or "sinal <n>" for a number the system does not name.
QString NomeSinal(int sinal);

// Starts the program detached (it outlives us) and does not wait. The program must be an
// absolute path. False when it could not be started.
bool IniciaProcessoSeparado(const QString &programa, const QStringList &argumentos = {},
                            const QString &pastaTrabalho = {});

// Running processes (other than this one) whose executable name, or full executable path,
// equals `executavel` without regard to case. Read from /proc.
QList<qint64> ProcessosPorNome(const QString &executavel);

// Ends (SIGKILL) every process that ProcessosPorNome finds. Returns whether the last
// attempt succeeded; false when none matched.
bool FinalizaProcesso(const QString &executavel);
