/*
 * Builds the section names and value texts of the INI and turns escaped values back into their
 * original form. Escaping and unescaping share one pattern, so both agree on what counts as an
 * escape. A section name is refused with an exception as soon as one position outgrows its field.
 */
#include "documento/ROZaZEDo.Ini.h"

#include "ROZaZEDoException.h"
#include "ZORoConversao.h"

#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace IniMDFe {

int MaximoIndice(int largura)
{
    int maximo = 1;
    for (int i = 0; i < largura; ++i)
        maximo *= 10;
    return maximo - 1;
}

QString Secao(const QString &prefixo, std::initializer_list<Indice> indices)
{
    QString nome = prefixo;
    for (const auto &[posicao, largura] : indices) {
        if (posicao > MaximoIndice(largura)) {
            throw EROZaZEDoException(
                u"MDFe Inconsistente para gerar INI. O grupo %1 tem mais itens do que o INI comporta (máximo %2)."_s
                    .arg(prefixo)
                    .arg(MaximoIndice(largura)));
        }
        // Fields are appended in the order given: "Comp" with {1, 3} and {2, 3} becomes
        // "Comp001002".
        nome += u"%1"_s.arg(posicao, largura, 10, QChar(u'0'));
    }
    return nome;
}

Indice IndiceDocumento(int posicao)
{
    return {posicao, posicao <= 999 ? 3 : 5};
}

namespace {
const QRegularExpression &Escape()
{
    static const QRegularExpression re(u"\\\\x(0[dDaA]|5[cC])"_s);
    return re;
}
} // namespace

QString Escapa(const QString &valor)
{
    QString texto = valor;
    // A look-alike gets its backslash escaped, so it reads back as written.
    texto.replace(Escape(), u"\\x5Cx\\1"_s);
    // This has to follow the look-alike step. In the reverse order the backslashes written here
    // would be escaped too, and a line break would read back as literal text.
    texto.replace(u'\r', u"\\x0D"_s).replace(u'\n', u"\\x0A"_s);
    return texto;
}

QString Desescapa(const QString &valor)
{
    if (!valor.contains(u"\\x"_s, Qt::CaseInsensitive))
        return valor;
    QString texto;
    qsizetype inicio = 0;
    auto it = Escape().globalMatch(valor);
    while (it.hasNext()) {
        const auto achado = it.next();
        // One pass over the input, never over the result: \x5Cx0D gives a backslash followed by
        // x0D, which is not decoded again.
        texto += valor.mid(inicio, achado.capturedStart() - inicio);
        texto += QChar(achado.captured(1).toUShort(nullptr, 16));
        inicio = achado.capturedEnd();
    }
    return texto + valor.mid(inicio);
}

QString Numero(double valor)
{
    QString texto = QString::number(valor, 'g', 15);
    if (texto.contains(u'e')) {
        // Very small or large values come out with an exponent, which the INI form avoids: 0.00001
        // gives "1e-05", is redone as "0.000010000000000" and trimmed to "0.00001". Trimming stops
        // at the point, so zeros of the integer part stay.
        texto = QString::number(valor, 'f', 15);
        while (texto.endsWith(u'0'))
            texto.chop(1);
        if (texto.endsWith(u'.'))
            texto.chop(1);
    }
    return texto.replace(u'.', u',');
}

QString Data(TDateTime valor)
{
    return valor.Date().toString(u"dd/MM/yyyy"_s);
}

QString DataHora(TDateTime valor)
{
    const QTime hora = valor.Time();
    if (hora == QTime(0, 0))
        return Data(valor);
    return Data(valor) + u' ' + hora.toString(u"hh:mm:ss"_s);
}

TDateTime LerData(const QString &texto)
{
    return LerDataHoraTexto(texto, u"DD/MM/YYYY"_s);
}

} // namespace IniMDFe
