/*
 * Serves report rows by index from an open dataset or from lists in memory, and turns their values
 * into display text. A field name is first resolved to a position; an unknown field or a row
 * outside the count gives a null value. Dataset fields format their own text, while list values
 * fall back to the plain conversion at the end.
 */
#include "report/FonteDadosRelatorio.h"

#include "db/DataSet.h"
#include "db/DataSetValores.h"

#include <QDate>
#include <QDateTime>
#include <QLocale>

using namespace Qt::Literals::StringLiterals;

QString IFonteDados::Texto(int linha, const QString &campo) const
{
    return TextoValorRelatorio(Valor(linha, campo));
}

bool IFonteDados::Moeda(const QString &) const
{
    return false;
}

int TFonteDataSet::Indice(const QString &campo) const
{
    // A closed dataset answers like one without the field, so callers need only test for a
    // negative index before using FieldAt.
    if (!m_dataSet.Active())
        return -1;
    const TField *f = m_dataSet.FindField(campo);
    return f ? f->Index() : -1;
}

int TFonteDataSet::Linhas() const
{
    return m_dataSet.Active() ? m_dataSet.RecordCount() : 0;
}

bool TFonteDataSet::TemCampo(const QString &campo) const
{
    return Indice(campo) >= 0;
}

QVariant TFonteDataSet::Valor(int linha, const QString &campo) const
{
    const int indice = Indice(campo);
    if (indice < 0 || linha < 0 || linha >= Linhas())
        return {};
    return m_dataSet.ValorNaLinha(linha, indice);
}

QString TFonteDataSet::Texto(int linha, const QString &campo) const
{
    const int indice = Indice(campo);
    if (indice < 0)
        return {};
    const TField &f = m_dataSet.FieldAt(indice);
    const QVariant valor = Valor(linha, campo);
    // A null Boolean skips this and goes to the field's own formatting, so it does not print as
    // "Não".
    if (f.DataType() == FieldType::Boolean && f.DisplayValues().isEmpty() && !valor.isNull())
        return valor.toBool() ? u"Sim"_s : u"Não"_s;
    return f.TextoDe(valor);
}

bool TFonteDataSet::Moeda(const QString &campo) const
{
    const int indice = Indice(campo);
    return indice >= 0 && m_dataSet.FieldAt(indice).Moeda();
}

bool TFonteLista::TemCampo(const QString &campo) const
{
    return m_campos.contains(campo, Qt::CaseInsensitive);
}

QVariant TFonteLista::Valor(int linha, const QString &campo) const
{
    // The search stops at the first match, so a repeated field name reads the earlier column.
    int indice = -1;
    for (int i = 0; i < m_campos.size() && indice < 0; ++i)
        if (m_campos.at(i).compare(campo, Qt::CaseInsensitive) == 0)
            indice = i;
    if (indice < 0 || linha < 0 || linha >= Linhas())
        return {};
    // A row may hold fewer values than there are fields; value() then gives a null QVariant, where
    // at() would go out of range.
    return m_linhas.at(linha).value(indice);
}

QString TextoValorRelatorio(const QVariant &valor)
{
    if (valor.isNull())
        return {};
    switch (valor.typeId()) {
    case QMetaType::Bool:
        return valor.toBool() ? u"Sim"_s : u"Não"_s;
    case QMetaType::Double:
    case QMetaType::Float: {
        const double d = valor.toDouble();
        // Fifteen significant digits hide binary residue: 0.1 + 0.2 prints "0,3". From 1e15 on the
        // text turns to exponent form.
        QString texto = QString::number(d, 'g', 15);
        return texto.replace(u'.', u',');
    }
    default:
        return DataSetValores::Texto(valor);
    }
}
