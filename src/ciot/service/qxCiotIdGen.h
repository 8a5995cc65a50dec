#pragma once

#include <QString>
#include <QStringList>

#include <functional>

// The operation-identifier bridge: an outside program that computes a declaration's
// IdOperacaoTransporte with the agency's official library. Layout under the base folder:
//   GeradorCIOT/GeradorCIOTBridge.exe        the bridge, always
//   GeradorCIOT/hml/GeradorCIOTShared.dll    the library for homologation
//   GeradorCIOT/prod/GeradorCIOTShared.dll   the library for production
//   GeradorCIOT/deps/                        nine auxiliary libraries, always
// Command line: the bridge, "PROD" or "HML", the CPF/CNPJ as 11 or 14 digits; working folder
// the bridge folder. Exit code 0 and the identifier on standard output is success. Nothing
// here throws.

// What VerificarIdGen found.
struct TCiotIdGenStatus
{
    QString PastaBase; // the bridge folder, without trailing "/"
    bool BridgeOk = false;
    bool DepsOk = false; // the deps folder with all nine files
    bool DllHmlOk = false;
    bool DllProdOk = false;
    QString Faltando; // one line per missing item, CR LF between; empty when complete
};

// PastaAplicacao + "GeradorCIOT".
QString PastaGeradorCiot();
// The names of the nine auxiliary files of the deps folder.
const QStringList &DependenciasGeradorCiot();
TCiotIdGenStatus VerificarIdGen();

// Runs the program with the two arguments in its own folder, reading both outputs as they come
// (decoded as UTF-8, or Windows-1252 when not valid UTF-8), within the time limit for the
// whole run. A run past the limit is killed and gives exit code 1 with CR LF and
// "[timeout <s>s]" after its standard error. A program that is not a regular file, or that the
// group or others may write, or that (or whose folder) belongs to another user than this one or
// root, or whose folder others may write, is not run. False when it did not run (erros says
// why). A program ended by a signal gives exit code -1 and the signal's name in sinal.
bool ExecutarCapturando(const QString &programa, const QString &argumento1, const QString &argumento2, QString &saida,
                        QString &erros, int &codigoSaida, QString *sinal = nullptr);

// The identifier for the environment ("Producao" in any letter case, else homologation) and
// CPF/CNPJ (its digits, which must be 11 or 14). False with the text for the user in erro.
bool GerarIdOperacaoTransporte(const QString &Ambiente, const QString &CpfCnpj, QString &Id, QString &Erro);

// The time limit of one bridge run, 30000 ms; tests lower it. 0 or below restores it.
void DefineTempoLimiteBridge(int ms);

// Whether reading the link (where it leads) fails, asked before each read of a link on the way
// to the bridge's files; tests make a read fail with it. Empty (the default) fails none.
void DefineFalhaLeituraLinkBridge(std::function<bool(const QString &link)> falha);
