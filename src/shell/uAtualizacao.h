#pragma once

#include <QList>
#include <QSqlDatabase>
#include <QString>

// One numbered upgrade script of the company database.
struct TScriptAtualizacao
{
    int numero = 0;
    QString nome;
    QString sql;
};

// How a schema upgrade ended. The versions are the highest script number recorded as applied
// (0: none).
struct TResultadoAtualizacao
{
    bool sucesso = true;
    int versaoAnterior = 0;
    int versaoAtual = 0;
    QString mensagem; // why the upgrade stopped, in the user's words; empty on success
};

// The scripts carried in the program, in order, numbered from 1 without gaps. Throws
// Exception when the carried list is broken.
QList<TScriptAtualizacao> ScriptsAtualizacao();

// Brings the company database that the main connection points at up to the carried scripts,
// on a connection of its own with the main connection's settings (PostgreSQL only), searching the
// tables' schemas alone (AjustaCaminhoDeBusca): the record and every name a script leaves unqualified
// are the first's. First, at every call, another role's look-alike of a built-in or of a program's
// function in any of those schemas (ProcuraParecida) stops it, named with who may remove it. Every
// carried script not yet recorded in the table atualizacaobancomdfe runs, in order;
// configuracao.versaobanco belongs to the maker's other programs and is not read as ours
// (except once, to take over the count an earlier build of ours kept there). Each script runs
// in one transaction together with its recording, so a script that fails leaves nothing
// behind and is not recorded, and the upgrade stops there. In that transaction, before the script
// and after it, the schema of the program's functions (kEsquemaDoPrograma) must be the upgrading
// role's with everything in it, or missing where the role may create it; otherwise, and when the
// server refuses a statement for want of a privilege, the failure says what the role lacks and
// who can run the upgrade. Never throws: a failure is written
// to the error log (routine "AtualizaBancoDados", nothing shown) and returned, for the login
// to tell the user. The program version and the version check are kept for the callers'
// sake; nothing else reads them.
TResultadoAtualizacao VerificaAtualizacao(const QSqlDatabase &conexaoPrincipal, int versaoPrograma = 0,
                                          bool pulaVerificacaoVersao = true, bool pulaAtualizacao = false,
                                          bool offline = false);

// The upgrade itself, with a given script list; `silencioso` shows no status window.
TResultadoAtualizacao AtualizaBancoDados(const QSqlDatabase &conexaoPrincipal, const QList<TScriptAtualizacao> &scripts,
                                         bool silencioso);
