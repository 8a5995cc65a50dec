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
// The company the document is of is written in the file, not in its name, so a corrected register
// finds it still; one of another company is the document's only when it is that company's.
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
};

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
};
// A file is taken only when it is a plain file of the running user, opened without following a
// link, that holds a whole answer of this key under the very name it would be kept under, for the
// key's company (or its other one). A whole answer of the key's database, document and contractor
// kept for another company, under this version's name or the earlier one's, is never skipped: it
// stops (EmpresaDoArquivo).
TRespostasGuardadasCiot RespostasGuardadasCiot(const TChaveRespostaGuardadaCiot &chave);
// What the clerk reads when the answers kept for the contractor (CPF/CNPJ digits) could not be
// taken (guardadas.Ilegivel): that nothing was declared, since one may be of a CIOT in force at the
// provider (agencia: the agency) that no row holds; what could not be taken and why; and what to
// do. A file is removed once the provider was asked; a folder is never removed: its answers are
// kept, and the clerk reads what makes the folder of the answers this workstation's own again.
QString TextoRespostaGuardadaIlegivel(const TRespostasGuardadasCiot &guardadas, const QString &contratante,
                                      bool agencia);
// Removes an answer whose CIOT a row now holds.
void DescartarRespostaGuardadaCiot(const TRespostaGuardadaCiot &resposta);
