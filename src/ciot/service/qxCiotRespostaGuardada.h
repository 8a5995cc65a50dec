#pragma once

#include "qxCiotTipos.h"

#include "DTO.Ciot.h"

#include <QList>
#include <QString>

#include <vector>

// A provider's answer naming the CIOT it issued for a generation, when it could not be written on
// the company database (the session ended and no new one opened, another workstation kept the
// manifest, the row moved or was deleted): kept in a file of this workstation until the next
// generation for the same document and contractor writes it, before anything is declared. The
// file holds the row as the answer would have left it; its payloads are masked as the row's are.

// Whose answer it is: the company database, the document and the contractor, which name its file.
// The database is told by its own identity (made once by the upgrade, carried by every copy of it),
// the server's and its name: a copy under the same name on another server, or another company's
// database of that name, is another database. The company the document is of is written in the
// file, not in its name, so a corrected register finds it still. The earlier version filed answers
// by the database's name alone (with the company, before that), which tells no server: one of those
// is the document's only when the clerk says it was kept for this database.
struct TChaveRespostaGuardadaCiot
{
    QString Banco;   // the database's name
    QString Empresa; // the document's company (CNPJ/CPF digits), written in the file
    QString TipoDocumento;
    qint32 CodDocumento = 0;
    QString Contratante; // CPF/CNPJ digits
    // Read only: another company the document is of too (the register's now, when the document
    // names its own); empty when none.
    QString OutraEmpresa;
    QString BancoId;  // the identity the database holds (IdentidadeDoBancoCiot)
    QString Servidor; // the server's own identity (PostgreSQL's system identifier)
    QString Endereco; // where this workstation reaches the server ("host:porta"), said to the clerk
};

// Where a kept answer was filed, said to the clerk: the database's name on the server's address
// and identity.
QString TextoDoBancoCiot(const QString &banco, const QString &endereco, const QString &servidor);

struct TRespostaGuardadaCiot
{
    QString Arquivo;
    TCiot Linha;
    QList<TCiotOrigemDestinoItem> Trechos;
};

// Keeps the row (holding the issued number, its operation identifier and route) and its trip legs
// under the key, replacing what an earlier answer of the same operation and number kept: a file
// only its user reads (0600), in a folder only its user reaches (0700). False, with the file's
// message in erro, when the file could not be written or the folder is not the user's own. The
// earlier version named the file after the company too; those files are still read.
bool GuardarRespostaCiot(const TChaveRespostaGuardadaCiot &chave, const TCiot &linha,
                         const QList<TCiotOrigemDestinoItem> &trechos, QString &erro);

// The answers kept under a key, in the order of their files' names; or, when anything under the
// key's name (or the folder) cannot be taken as one of them, no answer and what could not.
struct TRespostasGuardadasCiot
{
    std::vector<TRespostaGuardadaCiot> Respostas;
    QString Ilegivel; // the file or folder that could not be taken; empty when none
    QString Motivo;   // why, said of it: "\"<Ilegivel>\" pertence a outro usuário"
    // What Ilegivel is: what stands under a key's name (a folder there told apart), or the folder
    // of the kept answers itself.
    enum class TOQue { Arquivo, PastaNoNome, PastaDasRespostas };
    TOQue OQue = TOQue::Arquivo;
    // The company the file Ilegivel holds an answer of the key's database, document and contractor
    // for, when that is what stops it; empty otherwise.
    QString EmpresaDoArquivo;
    // Where the file Ilegivel holds an answer of the key's document and contractor for, when it is
    // a database holding this one's identity on another server or under another name (this one
    // moved there, or a copy of it): TextoDoBancoCiot of it; empty otherwise.
    QString LugarDoArquivo;
    // The database's name, when Ilegivel stands under a name the earlier versions gave, which tell
    // no server: it may be another database's of that name. Empty otherwise.
    QString BancoDaVersaoAnterior;
    // The database's name, when the file Ilegivel holds a whole answer of the key's document and
    // contractor that the earlier version kept for the key's company under the key's database
    // name: it tells no server, so it may be another database's of that name. Empty otherwise.
    QString AnteriorDoBanco;
};
// A file is taken only when it is a plain file of the running user, opened without following a
// link, that holds a whole answer of this key under the very name it would be kept under, filed
// under the key's database identity (the document's whatever company it names). A whole answer of
// the key's document and contractor that the earlier version kept under the key's database name
// (AnteriorDoBanco; for another company, EmpresaDoArquivo), or that this version kept for a
// database of the key's identity elsewhere (LugarDoArquivo), is never skipped nor taken: it stops.
TRespostasGuardadasCiot RespostasGuardadasCiot(const TChaveRespostaGuardadaCiot &chave);
// What the clerk reads when the answers kept for the contractor (CPF/CNPJ digits) could not be
// taken (guardadas.Ilegivel): that nothing was declared, since one may be of a CIOT in force at the
// provider (agencia: the agency) that no row holds; what could not be taken and why; and what to
// do. A file is removed once the provider was asked, unless the earlier versions named it
// (BancoDaVersaoAnterior): another database's of the name may be asked about too, and the file
// is moved out of the folder, kept. A folder is never removed: its answers are kept, and the
// clerk reads what makes the folder of the answers this workstation's own again.
QString TextoRespostaGuardadaIlegivel(const TRespostasGuardadasCiot &guardadas, const QString &contratante,
                                      bool agencia);
// Files again under the key the answer kept in arquivo, for the key's document and contractor, that
// the clerk said is this database's: one kept for it on another server or under another name, or by
// the earlier version under the database's name (for the company the register held then). The old file goes only once the new
// one is written. False, with the reason in erro, when it could not be read or written.
bool AdotarRespostaGuardadaCiot(const QString &arquivo, const TChaveRespostaGuardadaCiot &chave, QString &erro);
// Removes an answer whose CIOT a row now holds.
void DescartarRespostaGuardadaCiot(const TRespostaGuardadaCiot &resposta);
