#pragma once

#include <QList>
#include <QString>
#include <QtGlobal>

// Libraries carried by the program and written to disk before anything loads them. The
// index "<prefix>_INDICE" (UTF-8, one "Nome|Tamanho|Sha1|DataHora[|Substituir[|Variante]]"
// line per library) and the zlib streams "<prefix>_<line>" are files of a resource folder
// (the program's own is ":/bibliotecas"; this build carries none, so its index is empty).
// Nothing here is shown to the user or stops the start-up: every outcome is a message line.

struct TItemDLL
{
    QString Nome;
    qint64 Tamanho = 0;
    QString Sha1;
    qint64 DataHora = 0;      // Windows file time: 100 ns steps since 1601-01-01 UTC
    bool Substituir = true;   // false: written only when no file of that name exists
    QString Variante;
    QString Recurso;          // "<prefix>_<line>"
};

enum TResultadoGravacao { RGGravada = 0, RGEmUso = 1, RGSemPermissao = 2, RGFalhou = 3 };

// Writes the libraries into the base folder, else into "DLL64" inside it, else into the
// per-user folder; the folder used for the ones the base folder could not take is
// registered for CaminhoBiblioteca. Never throws.
void ExtrairDLLs(const QString &prefixo, const QString &pastaRecursos = QStringLiteral(":/bibliotecas"));

// The index in line order. Malformed lines (fewer than four fields, or sizes and times that
// are not numbers) are left out with a message.
QList<TItemDLL> LerIndiceDLL(const QString &prefixo, const QString &pastaRecursos = QStringLiteral(":/bibliotecas"));

// Decompresses the entry's stream into a temporary file beside the target, checks its SHA-1
// and renames it over the target.
TResultadoGravacao GravarItemDLL(const TItemDLL &item, const QString &pasta,
                                 const QString &pastaRecursos = QStringLiteral(":/bibliotecas"));

// True when the file is an ELF object for another machine than this program's.
bool EhDaOutraPlataforma(const QString &caminho);

// The full path to load a carried library from: the registered folder when it holds the
// file, else the base folder; empty when neither does.
QString CaminhoBiblioteca(const QString &nome);

// The registered fallback folder (empty when none) and every message written so far.
QString PastaBibliotecasRegistrada();
QString MensagensExtracao();
// Forgets the messages and the registered folder (tests).
void ReiniciaExtracao();
