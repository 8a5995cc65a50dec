/*
 * Reads the first worksheet at construction and serves its cells by column title. The constructor
 * turns row 1 into a title index; FieldByName looks the title up through the same normalisation
 * and wraps the current row's cell in a TqxExcelField. The field's integer, float and Boolean
 * conversions go through AsString, so its Brazilian text form decides what they accept, while
 * AsDateTime reads the stored value. A field copies its cell, so Next does not change a field
 * already obtained.
 */
#include "qxExcelReader.h"

#include "qxFuncoesTexto.h"

#include <QDateTime>

#include <cmath>

using namespace Qt::StringLiterals;

namespace {
// Leading and trailing characters up to the blank go, letters a to z become capitals;
// other characters stay as they are.
QString NormalizaTitulo(const QString &texto)
{
    QString saida = AparaBrancos(texto);
    for (QChar &c : saida) {
        if (c >= u'a' && c <= u'z')
            c = QChar(c.unicode() - 32);
    }
    return saida;
}

// 15 significant digits, the shortest form, "," for decimals and "E" for the exponent.
QString TextoNumero(double valor)
{
    QString texto = QString::number(valor, 'g', 15);
    // Qt writes exponents with a sign and at least two digits; the trip through int drops the plus
    // and the leading zeros, so 1e+20 becomes "1E20" and 1.5e-07 becomes "1,5E-7".
    const qsizetype e = texto.indexOf(u'e');
    if (e >= 0) {
        const QString mantissa = texto.left(e);
        const int expoente = texto.mid(e + 1).toInt();
        texto = mantissa + u'E' + QString::number(expoente);
    }
    return texto.replace(u'.', u',');
}

// The date alone at midnight, the time alone on day 0.
QString TextoDataHora(const QDateTime &quando)
{
    const TDateTime valor = TDateTime::FromDateTime(quando);
    const bool semHora = quando.time() == QTime(0, 0);
    // Day 0 at midnight has no time to show and falls through to the date form.
    if (valor.IsDateZero() && !semHora)
        return quando.toString(u"HH:mm:ss"_s);
    return quando.toString(semHora ? u"dd/MM/yyyy"_s : u"dd/MM/yyyy HH:mm:ss"_s);
}
} // namespace

bool TqxExcelField::IsNull() const
{
    return !m_valor.isValid() || m_valor.isNull();
}

QString TqxExcelField::AsString() const
{
    if (IsNull())
        return {};
    switch (m_valor.typeId()) {
    case QMetaType::Double:
        return TextoNumero(m_valor.toDouble());
    case QMetaType::Bool:
        return m_valor.toBool() ? u"True"_s : u"False"_s;
    case QMetaType::QDateTime:
        return TextoDataHora(m_valor.toDateTime());
    default:
        return m_valor.toString();
    }
}

int TqxExcelField::AsInteger() const
{
    bool ok = false;
    // The whole text must be an integer that fits an int: a numeric cell of 12 gives 12, but 12.5
    // becomes "12,5" and gives 0, not 12.
    const int valor = AsString().toInt(&ok, 10);
    return ok ? valor : 0;
}

double TqxExcelField::AsFloat() const
{
    const QString texto = AsString().trimmed();
    // Points are refused before commas become points; otherwise the text "1.234" would be read as
    // 1.234. "12,5" passes and gives 12.5.
    if (texto.contains(u'.'))
        return 0;
    bool ok = false;
    const double valor = QString(texto).replace(u',', u'.').toDouble(&ok);
    return ok && std::isfinite(valor) ? valor : 0;
}

bool TqxExcelField::AsBoolean() const
{
    // Lower case matters for real Boolean cells too, since AsString writes them as "True"; a
    // numeric cell of 1 arrives as "1".
    const QString texto = AsString().toLower();
    return texto == u"true"_s || texto == u"yes"_s || texto == u"1"_s;
}

TDateTime TqxExcelField::AsDateTime() const
{
    if (m_valor.typeId() != QMetaType::QDateTime)
        return {};
    return TDateTime::FromDateTime(m_valor.toDateTime());
}

TqxExcelReader::TqxExcelReader(const QString &arquivo)
    : m_planilha(PlanilhaXlsx::LePrimeiraPlanilha(arquivo))
{
    for (int coluna = 1; coluna <= m_planilha.Colunas(); ++coluna) {
        m_cabecalho.append(NormalizaTitulo(TqxExcelField(m_planilha.Valor(1, coluna)).AsString()));
        const QString chave = m_cabecalho.constLast().toCaseFolded();
        // A plain insert would let a later duplicate replace the first column. Empty titles are
        // indexed as well, so a blank name finds the first untitled column.
        if (!m_indices.contains(chave))
            m_indices.insert(chave, coluna - 1);
    }
}

TqxExcelReader::~TqxExcelReader() = default;

qsizetype TqxExcelReader::IndiceDoTitulo(const QString &nome) const
{
    // The normalisation only capitalises a to z; case folding makes accented letters match too,
    // and must be the same here as in the constructor.
    return m_indices.value(NormalizaTitulo(nome).toCaseFolded(), -1);
}

TqxExcelField *TqxExcelReader::FieldByName(const QString &nome)
{
    // Released before the lookup, so the previous pointer becomes invalid even when the title is
    // not found.
    m_ultimoCampo.reset();
    const qsizetype indice = IndiceDoTitulo(nome);
    if (indice < 0)
        return nullptr;
    m_ultimoCampo = std::make_unique<TqxExcelField>(m_planilha.Valor(m_linhaAtual, int(indice) + 1));
    return m_ultimoCampo.get();
}

bool TqxExcelReader::FieldExists(const QString &nome) const
{
    return IndiceDoTitulo(nome) >= 0;
}
