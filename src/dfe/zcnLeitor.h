#pragma once

#include "REZaVOv.Conversao.h"

#include <QString>
#include <QStringList>
#include <QVariant>

class QIODevice;

// Reads values out of an XML text by plain text search, without a document tree: groups are
// cut out level by level (level 0 is Arquivo, levels 1 to 10 are stored), fields and
// attributes are read out of the current group (Grupo).
class TLeitor
{
public:
    TLeitor();

    QString Arquivo;
    QString Grupo;
    // Decimal fields as integers with implied decimals ("12345" tcDe2 reads 123.45).
    bool FloatIsIntString = false;

    // The file (UTF-8 with or without BOM, else Windows-1252) into Arquivo, each line followed
    // by CR LF. Throws Exception when it cannot be read.
    bool CarregarArquivo(const QString &caminhoArquivo);
    // What is left of the stream, decoded the same way, unchanged otherwise.
    bool CarregarArquivo(QIODevice &stream);

    // The item-th element (from 1) named tagInicio, through the end tag tagFim (tagInicio when
    // blank), inside the group of level nivel - 1; trailing blanks removed. The result becomes
    // Grupo and the group of level nivel. None: empty result and Grupo, levels unchanged.
    // Throws EREZaVOvException for a level outside 1 to 10. Reading items 1, 2, 3 ... of one
    // group goes on from the previous item, so a whole list costs one pass over the group.
    QString rExtrai(int nivel, const QString &tagInicio, const QString &tagFim = {}, int item = 1);
    // The first field of that name in Grupo (case ignored), up to the stop tag when given,
    // converted by its kind: QString (tcStr decoded, tcEsp raw), int, qint64, double,
    // TDateTime (dates and times; 0 when empty). Throws Exception for a malformed date or
    // time and for a kind with no conversion.
    QVariant rCampo(TZORoTipoCampo tipo, const QString &tag, const QString &tagParada = {});
    // The CNPJ field, or the CPF field when the CNPJ is blank.
    QString rCampoCNPJCPF(const QString &tagParada = {});
    // The value of the attribute (name, optionally ending in "=") in Grupo, searched from the
    // tag when one is given; empty when absent.
    QString rAtributo(const QString &atributo, const QString &tag = {});
    // The text of a stored level. Throws EREZaVOvException outside 0 to 10.
    const QString &Nivel(int nivel) const;
    // Characters the group searches of rExtrai have looked at so far.
    qint64 CaracteresPercorridos() const { return m_percorridos; }

    // Position (from 1) of the last occurrence, 0 when none.
    static int PosLast(const QString &subStr, const QString &texto);
    void GroupStore();
    // Grupo becomes the top of the stack, or Arquivo when the stack is empty.
    void GroupRestore(bool removeLast = true);

private:
    int Confere(int nivel, int minimo) const;
    // indexOf within [de, ate), counted.
    qsizetype Procura(QStringView texto, QStringView agulha, qsizetype de, qsizetype ate);
    QVariant Converte(TZORoTipoCampo tipo, const QString &tag, const QString &conteudo) const;

    QStringList m_nivel;
    QStringList m_pilha;
    // Where the last rExtrai of an item left its group: item `item` starts at `de`.
    struct TCursor
    {
        QString fonte;
        int nivel = 0;
        QString fim;
        int item = 1;
        qsizetype de = 0;
    } m_cursor;
    qint64 m_percorridos = 0;
};
