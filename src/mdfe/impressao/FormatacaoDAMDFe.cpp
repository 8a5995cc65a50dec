/*
 * Turns raw field values into the texts printed on the DAMDFE. Document numbers and phones are
 * first reduced to their digits, or to letters and digits, and then cut at fixed positions. Short
 * CPF, CNPJ and CEP values are filled with zeros, while Telefone gives back the bare digits when
 * no mask fits. Check digits are not verified, and nothing is kept between calls.
 */
#include "impressao/FormatacaoDAMDFe.h"

#include "REZaVOvUtil.h"

#include <QStringList>

using namespace Qt::Literals::StringLiterals;

namespace {

QString SoDigitosFormatacao(const QString &texto)
{
    QString r;
    for (QChar c : texto)
        if (c >= u'0' && c <= u'9')
            r += c;
    return r;
}

// Accented letters drop out along with punctuation, since only A to Z pass after upper-casing.
QString LetrasEDigitosFormatacao(const QString &texto)
{
    QString r;
    for (QChar c : texto)
        if ((c >= u'0' && c <= u'9') || (c.toUpper() >= u'A' && c.toUpper() <= u'Z'))
            r += c.toUpper();
    return r;
}

// Text made only of zeros gives an empty result, which Telefone takes as no number.
QString SemZerosEsquerdaFormatacao(const QString &texto)
{
    int i = 0;
    while (i < texto.size() && texto[i] == u'0')
        ++i;
    return texto.mid(i);
}

// Fills the mask's "*" from the right with the digits; positions left over become "0".
QString PreencheMascaraFormatacao(const QString &mascara, const QString &digitos)
{
    QString r = mascara;
    int d = int(digitos.size()) - 1;
    for (int i = int(r.size()) - 1; i >= 0; --i) {
        if (r[i] != u'*')
            continue;
        r[i] = d >= 0 ? digitos[d--] : u'0';
    }
    return r;
}

} // namespace

namespace FormatacaoDAMDFe {

QString CPF(const QString &texto)
{
    // rightJustified pads but does not cut, so digits past the eleventh stay in the last group.
    const QString d = SoDigitosFormatacao(texto).rightJustified(11, u'0');
    return u"%1.%2.%3-%4"_s.arg(d.mid(0, 3), d.mid(3, 3), d.mid(6, 3), d.mid(9));
}

QString CNPJ(const QString &texto)
{
    const QString d = LetrasEDigitosFormatacao(texto).rightJustified(14, u'0');
    return u"%1.%2.%3/%4-%5"_s.arg(d.mid(0, 2), d.mid(2, 3), d.mid(5, 3), d.mid(8, 4), d.mid(12));
}

QString CNPJouCPF(const QString &texto)
{
    const QString d = LetrasEDigitosFormatacao(texto);
    if (d.size() == 11)
        return CPF(d);
    if (d.size() == 14)
        return CNPJ(d);
    return texto;
}

QString RotuloCNPJouCPF(const QString &texto)
{
    return LetrasEDigitosFormatacao(texto).size() >= 12 ? u"CNPJ"_s : u"CPF"_s;
}

QString CEP(int cep)
{
    QString d = QString::number(qAbs(cep));
    // An integer holds no leading zeros: 1310100 becomes 01310100 and prints as 01310-100. With
    // five digits, 13010 prints as 13010-000.
    d = d.size() == 5 ? d + u"000"_s : d.rightJustified(8, u'0');
    return d.left(5) + u'-' + d.mid(5);
}

QString Telefone(const QString &texto)
{
    const QString escritos = SoDigitosFormatacao(texto);
    if (SemZerosEsquerdaFormatacao(escritos).isEmpty())
        return {};
    static const QStringList naoGeograficos{u"0300"_s, u"0500"_s, u"0800"_s, u"0900"_s};
    // Tested before the trunk zero is removed: 08001234567 also has 11 digits starting with a
    // single 0 and would lose it below. It prints as 0800 123 4567.
    if (escritos.size() == 11 && naoGeograficos.contains(escritos.left(4)))
        return u"%1 %2 %3"_s.arg(escritos.left(4), escritos.mid(4, 3), escritos.mid(7));
    QString d = escritos;
    // A trunk "0" before the area code is not printed.
    if ((d.size() == 11 || d.size() == 12) && d.startsWith(u'0') && d[1] != u'0')
        d.remove(0, 1);
    if (d.startsWith(u'0'))
        return escritos;
    // With its trunk zero gone, 01133334444 has ten digits and prints as (11)3333-4444.
    if (d.size() == 10)
        return PreencheMascaraFormatacao(u"(**)****-****"_s, d);
    if (d.size() == 11)
        return PreencheMascaraFormatacao(u"(**)*****-****"_s, d);
    return escritos;
}

QString Placa(const QString &texto)
{
    const QString p = texto.trimmed().toUpper();
    // ABC1D23 prints as ABC-1D23; characters past the seventh are dropped.
    return p.left(3) + u'-' + p.mid(3, 4);
}

QString Chave(const QString &texto)
{
    return FormatarChaveAcesso(SoDigitosFormatacao(texto));
}

QString Numero(qint64 numero)
{
    return FormatarNumeroDocumento(QString::number(numero));
}

} // namespace FormatacaoDAMDFe
