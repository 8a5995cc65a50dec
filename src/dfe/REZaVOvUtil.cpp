/*
 * Builds, validates and takes apart the access key of fiscal documents, and holds helpers for
 * municipality codes, XML text and signature templates. Key functions first skip any prefix before
 * the first two digits, then read fields at fixed zero-based offsets, so the builder, the
 * validator and the extractors must agree on one layout. Building ends with the check digit that
 * validation later recomputes through the same function. The XML helpers work on plain text with
 * searches and patterns, without a parser. The functions share no mutable state, just constant
 * tables and the municipality table reached through ObterTabelaIBGE.
 */
#include "REZaVOvUtil.h"

#include "zcnConversao.h"
#include "util/FiltroTexto.h"
#include "util/TabelaMunicipios.h"

#include <QCryptographicHash>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <algorithm>
#include <array>

using namespace Qt::StringLiterals;

namespace {
// Municipality codes whose last digit breaks the check-digit rule. The bars around each one let
// ConferirCodigoMunicipio search for a six-digit beginning as well as for a whole code.
const QString kMunicipiosExcecao = u"|2201919|2202251|2201988|2611533|3117836|3152131|4305871|5203939|5203962|"_s;

// Repeated digits and running sequences, refused as seven-digit codes. They are compared as
// numbers, so 123456 stands for 0123456.
const std::array<int, 20> kProibidos7 = {0, 1111111, 2222222, 3333333, 4444444, 5555555, 6666666,
                                         7777777, 8888888, 9999999, 1234567, 2345678, 3456789,
                                         4567890, 5678901, 6789012, 7890123, 8901234, 9012345, 123456};
// The same patterns at eight digits; 1234567 stands for 01234567.
const std::array<int, 20> kProibidos8 = {0, 11111111, 22222222, 33333333, 44444444, 55555555,
                                         66666666, 77777777, 88888888, 99999999, 12345678,
                                         23456789, 34567890, 45678901, 56789012, 67890123,
                                         78901234, 89012345, 90123456, 1234567};

// The value zero-padded to the width; a value that does not fit raises.
QString CampoDaChave(qint64 valor, int largura, const QString &nome)
{
    // With width 3, 7 becomes "007" and 1000 raises. Raising instead of cutting matters because
    // one field of the wrong width would shift the offsets of the fields after it.
    const QString texto = QString::number(valor);
    if (valor < 0 || texto.size() > largura)
        throw EREZaVOvException(u"Chave de acesso: %1 \"%2\" não cabe em %3 dígitos."_s
                                    .arg(nome, texto).arg(largura));
    return texto.rightJustified(largura, u'0');
}

// Empty, non-numeric or overflowing text gives 0, so callers cannot tell a missing field from a
// real zero.
int InteiroOuZero(QStringView texto)
{
    bool ok = false;
    const int valor = texto.toInt(&ok);
    return ok ? valor : 0;
}

// The text from its first two ASCII digits on, where an access key starts; empty when none.
QStringView DesdeOsDigitos(QStringView texto)
{
    // "NFe3524..." yields the view from "3524..." on. The limit below 0x80 is needed because
    // isDigit also accepts digits of other scripts. The view points into the caller's text, which
    // must outlive it.
    for (qsizetype i = 0; i + 1 < texto.size(); ++i)
        if (texto.at(i).isDigit() && texto.at(i + 1).isDigit() && texto.at(i).unicode() < 0x80
            && texto.at(i + 1).unicode() < 0x80)
            return texto.sliced(i);
    return {};
}

// Whether a key that starts with its digits carries a CPF, by model, series and emission type.
bool ChaveComecandoLevaCPF(QStringView c)
{
    // Offsets in the key: state 0-1, year and month 2-5, CNPJ/CPF 6-19, model 20-21, series 22-24,
    // number 25-33, emission type 34. Model 59 has a nine-digit series at 22-30 instead and is
    // given emission type 0.
    const QStringView modelo = c.mid(20, 2);
    const bool modelo59 = modelo == u"59";
    const int serie = InteiroOuZero(modelo59 ? c.mid(22, 9) : c.mid(22, 3));
    const int tipoEmissao = modelo59 ? 0 : InteiroOuZero(c.mid(34, 1));
    // A key too short to have a 30th character passes a null QChar, which cannot equal the '2'
    // tested in ChaveLevaCPF.
    const QChar caractere30 = c.size() > 29 ? c.at(29) : QChar();
    return ChaveLevaCPF(modelo, serie, tipoEmissao, caractere30);
}

// The CNPJ or CPF of a key that starts with its digits.
QStringView CNPJCPFDaChave(QStringView c)
{
    // The document field is 14 wide and a CPF has 11 digits, so three padding zeros come first and
    // the CPF starts at 6 + 3 = 9.
    return ChaveComecandoLevaCPF(c) ? c.mid(9, 11) : c.mid(6, 14);
}
} // namespace

bool ChaveLevaCPF(const QString &chave)
{
    return ChaveComecandoLevaCPF(DesdeOsDigitos(chave));
}

bool ChaveLevaCPF(QStringView modelo, int serie, int tipoEmissao, QChar caractere30)
{
    // With emission type 3 the series is ignored and the 30th character decides; with other types
    // the series range 910 to 969 does, both ends included.
    if (modelo == u"55" || modelo == u"65")
        return tipoEmissao == 3 ? caractere30 == u'2' : serie >= 910 && serie <= 969;
    if (modelo == u"57")
        return tipoEmissao == 3;
    if (modelo == u"58")
        return serie >= kPrimeiraSerieCPFMDFe && serie <= kUltimaSerieCPFMDFe;
    return false;
}

QString MontarChaveDFe(int codigoUF, TDateTime emissao, const QString &cnpjCpf, int serie,
                       int numero, int tipoEmissao, int codigo, int modelo, int digitoExtra)
{
    // Without the extra digit the code takes 8 positions; with it, 1 + 7. Either way the part
    // before the check digit has the same length. A codigo of 0 or -1 asks for a random one, while
    // anything below -1 writes zeros.
    const int larguraCodigo = digitoExtra == -1 ? 8 : 7;
    if (codigo == -1 || codigo == 0)
        codigo = SortearCodigoNumerico(numero, larguraCodigo);
    else if (codigo < -1)
        codigo = 0;

    // Punctuation goes, but letters stay in upper case, so a CNPJ with letters keeps them in the
    // key. The size test has to come after this cleaning.
    const QString documento = SomenteLetrasENumeros(cnpjCpf).toUpper();
    if (documento.size() > 14)
        throw EREZaVOvException(u"Chave de acesso: CNPJ/CPF \"%1\" não cabe em 14 caracteres."_s.arg(cnpjCpf));

    QString chave = CampoDaChave(codigoUF, 2, u"código da UF"_s)
        + emissao.Date().toString(u"yyMM"_s)
        + documento.rightJustified(14, u'0')
        + CampoDaChave(modelo, 2, u"modelo"_s)
        + CampoDaChave(serie, 3, u"série"_s)
        + CampoDaChave(numero, 9, u"número"_s)
        + CampoDaChave(tipoEmissao, 1, u"tipo de emissão"_s);
    if (digitoExtra != -1)
        chave += CampoDaChave(digitoExtra, 1, u"dígito extra"_s);
    chave += CampoDaChave(codigo, larguraCodigo, u"código numérico"_s);

    int digito = 0;
    // The digit covers the complete text built so far, so new fields must be appended before this
    // call.
    ConferirDigitoChaveDFe(digito, chave);
    return chave + QString::number(digito);
}

int SortearCodigoNumerico(int numero, int digitos)
{
    // Stopping the growth at 100000000 caps the limit at 1000000000, which still fits an int.
    int limite = 1;
    for (int i = 0; i < digitos && limite <= 100000000; ++i)
        limite *= 10;
    // 0 .. (as many nines as digits) - 1
    const quint32 teto = quint32(limite - 1);
    int codigo = 0;
    // bounded excludes its upper limit: with 7 digits, teto is 9999999 and the highest draw is
    // 9999998. Draws repeat until one differs from the document number and is not in the forbidden
    // list of that width.
    do {
        codigo = int(QRandomGenerator::system()->bounded(teto));
    } while (!CodigoNumericoValido(codigo, numero, digitos));
    return codigo;
}

bool CodigoNumericoValido(int codigo, int numero, int digitos)
{
    // A code equal to the document number is refused at any width; the pattern lists apply just to
    // widths 7 and 8.
    if (codigo == numero)
        return false;
    if (digitos == 7)
        return std::find(kProibidos7.begin(), kProibidos7.end(), codigo) == kProibidos7.end();
    if (digitos == 8)
        return std::find(kProibidos8.begin(), kProibidos8.end(), codigo) == kProibidos8.end();
    return true;
}

// Modulo 11 over 43 characters, after skipping a prefix. When the length differs it returns false
// and leaves digito untouched.
bool ConferirDigitoChaveDFe(int &digito, QStringView chave43)
{
    QStringView chave = DesdeOsDigitos(chave43);
    // Upper-case ASCII letters are folded below; any other character goes through toUpper.
    QString maiusculas;
    if (std::any_of(chave.begin(), chave.end(), [](QChar c) { return c.unicode() >= 0x80; })) {
        maiusculas = chave.toString().toUpper();
        chave = maiusculas;
    }
    if (chave.size() != 43)
        return false;
    int soma = 0;
    int peso = 2;
    // Weights run 2 to 9 from the right and then start again at 2. A character counts as its code
    // minus that of '0', so 'A' is 65 - 48 = 17, and 'a' is folded to the same value.
    for (qsizetype i = chave.size() - 1; i >= 0; --i) {
        const char16_t c = chave.at(i).unicode();
        soma += ((c >= u'a' && c <= u'z' ? c - (u'a' - u'A') : c) - u'0') * peso;
        peso = peso == 9 ? 2 : peso + 1;
    }
    const int r = soma % 11;
    // A remainder of 4 gives 11 - 4 = 7. Remainders 0 and 1 would give 11 and 10, which do not fit
    // one digit, so both become 0.
    digito = r < 2 ? 0 : 11 - r;
    return true;
}

bool ValidarAnoMesChave(QStringView anoMes)
{
    // The length test must stay ahead of last(2), which requires at least two characters. "2412"
    // passes and "2413" fails; the year is not limited.
    if (anoMes.size() != 4 || !SoDigitos(anoMes))
        return false;
    const int mes = anoMes.last(2).toInt();
    return mes >= 1 && mes <= 12;
}

bool ValidarChaveDFe(const QString &texto)
{
    // An exception from any of the checks counts as an invalid key, so callers just get true or
    // false.
    try {
        const QStringView chave = DesdeOsDigitos(texto);
        // The first, sliced and at calls below rely on this exact length. Text after the key makes
        // it fail, while a prefix is dropped beforehand.
        if (chave.size() != 44)
            return false;
        int digito = 0;
        if (!ConferirDigitoChaveDFe(digito, chave.first(43)) || !chave.at(43).isDigit()
            || digito != chave.last(1).toInt())
            return false;
        // The key starts with two ASCII digits: the state's code.
        if (!CodigoUFConhecido(chave.first(2).toInt()))
            return false;
        if (!ValidarAnoMesChave(chave.sliced(2, 4)))
            return false;
        const QString documento = CNPJCPFDaChave(chave).toString();
        return documento.size() == 11 ? ValidarCPF(documento) : ValidarCNPJ(documento);
    } catch (const std::exception &) {
        return false;
    }
}

QString ExtrairChaveAcesso(const QString &texto)
{
    const QStringView chave = DesdeOsDigitos(texto);
    // The view's distance from the start of texto is the prefix length. The rest is returned
    // uncut, whatever its length, and text without two adjacent digits gives an empty string.
    return chave.isEmpty() ? QString() : texto.mid(chave.data() - texto.constData());
}

int ExtrairCodigoUFChave(const QString &chave)
{
    return InteiroOuZero(ExtrairChaveAcesso(chave).left(2));
}

QString ExtrairModeloChave(const QString &chave)
{
    return ExtrairChaveAcesso(chave).mid(20, 2);
}

int ExtrairSerieChave(const QString &chave)
{
    const QString c = ExtrairChaveAcesso(chave);
    // Model 59 spends nine positions on the series where the other models spend three.
    return InteiroOuZero(ExtrairModeloChave(c) == u"59"_s ? c.mid(22, 9) : c.mid(22, 3));
}

int ExtrairTipoEmissaoChave(const QString &chave)
{
    const QString c = ExtrairChaveAcesso(chave);
    if (ExtrairModeloChave(c) == u"59"_s)
        return 0;
    return InteiroOuZero(c.mid(34, 1));
}

// The code's place depends on the model: seven digits from offset 36 for 62, 66 and 99, where
// offset 35 holds the extra digit; six from 37 for 59; eight from 35 otherwise. A non-numeric or
// missing model raises, unlike the other extractors, which fall back to 0 or empty text.
int ExtrairCodigoChave(const QString &chave)
{
    const QString c = ExtrairChaveAcesso(chave);
    bool ok = false;
    const int modelo = ExtrairModeloChave(c).toInt(&ok);
    if (!ok)
        throw Exception(u"\"%1\" não é um modelo de documento válido."_s.arg(ExtrairModeloChave(c)));
    if (modelo == 62 || modelo == 66 || modelo == 99)
        return InteiroOuZero(c.mid(36, 7));
    if (modelo == 59)
        return InteiroOuZero(c.mid(37, 6));
    return InteiroOuZero(c.mid(35, 8));
}

int ExtrairDigitoChave(const QString &chave)
{
    // Takes the last character present, so the key must end the text.
    return InteiroOuZero(ExtrairChaveAcesso(chave).right(1));
}

QString ExtrairCNPJCPFChave(const QString &chave)
{
    // Returns 11 characters when model, series and emission type mark a CPF; otherwise the full
    // 14, padding zeros included.
    return CNPJCPFDaChave(DesdeOsDigitos(chave)).toString();
}

QString FormatarChaveAcesso(const QString &chave)
{
    const QString c = ExtrairChaveAcesso(chave);
    QStringList grupos;
    for (qsizetype i = 0; i < c.size(); i += 4)
        grupos.append(c.mid(i, 4));
    return grupos.join(u' ');
}

QString FormatarNumeroDocumento(const QString &numero)
{
    // "1234" becomes "000001234" and then "000.001.234". The true argument cuts longer input,
    // keeping its first nine characters.
    const QString n = numero.trimmed().rightJustified(9, u'0', true);
    return u"%1.%2.%3"_s.arg(n.mid(0, 3), n.mid(3, 3), n.mid(6, 3));
}

bool CodigoUFConhecido(int codigo)
{
    // The states and the two national environments.
    return codigo == 90 || codigo == 91 || !CodigoIBGEToSiglaUF(codigo).isEmpty();
}

bool SiglaUFValida(const QString &sigla)
{
    return sigla == u"EX"_s || SiglaUFToCodigoIBGE(sigla) >= 0;
}

// Accepts 9999999 outright, then the listed exceptions, then codes with a known state, a
// municipality part other than 0000 and a matching check digit.
bool ConferirCodigoMunicipio(int codigo)
{
    if (codigo == 9999999)
        return true;
    const QString texto = QString::number(codigo);
    // Once the first six digits match a listed code, just that exact code passes: 2201919 is
    // accepted, and 2201911, which the check-digit rule would allow, is refused.
    if (texto.size() == 7 && kMunicipiosExcecao.contains(u"|"_s + texto.left(6)))
        return kMunicipiosExcecao.contains(u"|"_s + texto + u"|"_s);
    if (texto.size() != 7 || !CodigoUFConhecido(texto.left(2).toInt()) || texto.mid(2, 4) == u"0000"_s)
        return false;
    // For 3550308 the weights 1, 2, 1, 2, 1, 2 give 3, 10, 5, 0, 3, 0. The 10 counts as 1 + 0, the
    // sum is 12, and 10 - 2 = 8 matches the last digit.
    int soma = 0;
    for (int i = 0; i < 6; ++i) {
        const int produto = (texto.at(i).unicode() - u'0') * (i % 2 == 0 ? 1 : 2);
        soma += produto >= 10 ? produto / 10 + produto % 10 : produto;
    }
    const int s = soma % 10;
    return texto.at(6).unicode() - u'0' == (s == 0 ? 0 : 10 - s);
}

const TTabelaMunicipios &ObterTabelaIBGE()
{
    return TTabelaMunicipios::Padrao();
}

QString ObterNomeMunicipio(int codigo, QString &uf, bool levantarErro)
{
    uf.clear();
    // Dividing by 100000 leaves the state: 3550308 gives 35. An unknown state returns before the
    // table is touched.
    if (!CodigoUFConhecido(codigo / 100000))
        return {};
    try {
        const auto municipio = ObterTabelaIBGE().PorCodigo(codigo);
        if (!municipio)
            return {};
        uf = municipio->uf;
        return municipio->nome;
    } catch (const Exception &e) {
        // levantarErro concerns failures of the table itself; a code that is not found gives an
        // empty name and uf in both modes.
        if (levantarErro)
            throw EREZaVOvException(e.Message());
        return {};
    }
}

int ObterCodigoMunicipio(const QString &nome, const QString &uf)
{
    const auto municipio = ObterTabelaIBGE().PorNome(nome, uf);
    // 0 means no municipality was found.
    return municipio ? municipio->codigo : 0;
}

bool XmlEstaAssinado(const QString &xml)
{
    // A text search in any letter case. It does not verify the signature, and an element written
    // with a namespace prefix does not count.
    return xml.toLower().contains(u"<signature"_s);
}

bool XmlDeclaraUtf8(const QString &xml)
{
    // Looks at the first 50 characters, so mentions of utf-8 deeper in the document do not count.
    const QString inicio = xml.left(50).toLower();
    const qsizetype enc = inicio.indexOf(u"encoding"_s);
    return enc >= 0 && inicio.indexOf(u"utf-8"_s, enc) >= 0;
}

QString XmlComDeclaracaoUtf8(const QString &xml)
{
    // Text already declared as UTF-8 returns unchanged, which avoids a second declaration.
    // Otherwise just the declaration is replaced; the content is not converted.
    if (XmlDeclaraUtf8(xml))
        return xml;
    // A byte-order mark and an old declaration in front give way to the new declaration.
    static const QRegularExpression frente(u"^\\x{FEFF}?(?:\\s*<\\?xml[^>]*\\?>)?"_s);
    return kDeclaracaoXmlUtf8 + QString(xml).remove(frente);
}

QString ExtrairTagComNamespace(const QString &xml, const QString &tag, const QString &ns)
{
    QString resultado;
    const QString fim = u"</"_s + tag + u">"_s;
    // First choice: the tag in its exact case with xmlns as its first attribute, copied unchanged
    // up to the first closing tag after it.
    const qsizetype inicio = xml.indexOf(u"<"_s + tag + u" xmlns"_s);
    const qsizetype termino = inicio >= 0 ? xml.indexOf(fim, inicio) : -1;
    if (termino >= 0) {
        resultado = xml.mid(inicio, termino + fim.size() - inicio);
    } else {
        // The first element of that name, letter case ignored, also under a prefix.
        const QRegularExpression elemento(
            u"<(?:[\\w.-]+:)?%1(?:\\s[^>]*)?>(.*?)</(?:[\\w.-]+:)?%1\\s*>"_s.arg(QRegularExpression::escape(tag)),
            QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
        const QString conteudo = elemento.match(xml).captured(1);
        // The rebuilt element loses its prefix and former attributes and gets ns instead. Passing
        // three values to one arg call fills them in a single pass, so a "%1" inside the content
        // survives. An element without content gives an empty result.
        if (!conteudo.isEmpty())
            resultado = u"<%1 xmlns=\"%2\">%3</%1>"_s.arg(tag, ns, conteudo);
    }
    // The declaration may stand behind a byte-order mark or blanks; only the declaration is kept.
    qsizetype inicioDeclaracao = 0;
    while (inicioDeclaracao < xml.size()
           && (xml[inicioDeclaracao] == QChar(0xFEFF) || xml[inicioDeclaracao].isSpace()))
        ++inicioDeclaracao;
    if (!resultado.isEmpty() && QStringView(xml).sliced(inicioDeclaracao).startsWith(u"<?"_s)) {
        const qsizetype fimDeclaracao = xml.indexOf(u"?>"_s, inicioDeclaracao);
        if (fimDeclaracao >= 0)
            resultado.prepend(xml.sliced(inicioDeclaracao, fimDeclaracao + 2 - inicioDeclaracao));
    }
    return resultado;
}

// Leaves the digest, signature and certificate elements empty. idSignature and idSignatureValue
// are pasted right after the tag name, so they must bring their own leading blank and full
// attribute text. uri comes without '#', which is added here; an empty one gives an empty URI,
// which in XML signatures means the whole document.
QString MontarModeloAssinatura(const QString &uri, bool comCertificado, const QString &idSignature,
                               TAlgoritmoHash digest, const QString &idSignatureValue, bool exclusiva)
{
    const QString canonica = exclusiva ? u"http://www.w3.org/2001/10/xml-exc-c14n#"_s
                                       : u"http://www.w3.org/TR/2001/REC-xml-c14n-20010315"_s;
    // SHA-1 is the result for any digest other than the two tested below. Signature method and
    // digest method must change together.
    QString metodoAssinatura = u"http://www.w3.org/2000/09/xmldsig#rsa-sha1"_s;
    QString metodoDigest = u"http://www.w3.org/2000/09/xmldsig#sha1"_s;
    if (digest == dgstSHA256) {
        metodoAssinatura = u"http://www.w3.org/2001/04/xmldsig-more#rsa-sha256"_s;
        metodoDigest = u"http://www.w3.org/2001/04/xmlenc#sha256"_s;
    } else if (digest == dgstSHA512) {
        metodoAssinatura = u"http://www.w3.org/2001/04/xmldsig-more#rsa-sha512"_s;
        metodoDigest = u"http://www.w3.org/2001/04/xmlenc#sha512"_s;
    }
    return u"<Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\""_s + idSignature + u">"_s
        + u"<SignedInfo>"_s
        + u"<CanonicalizationMethod Algorithm=\""_s + canonica + u"\" />"_s
        + u"<SignatureMethod Algorithm=\""_s + metodoAssinatura + u"\" />"_s
        + u"<Reference URI=\""_s + (uri.isEmpty() ? QString() : u"#"_s + uri) + u"\">"_s
        + u"<Transforms>"_s
        + u"<Transform Algorithm=\"http://www.w3.org/2000/09/xmldsig#enveloped-signature\" />"_s
        + u"<Transform Algorithm=\""_s + canonica + u"\" />"_s
        + u"</Transforms>"_s
        + u"<DigestMethod Algorithm=\""_s + metodoDigest + u"\" />"_s
        + u"<DigestValue></DigestValue>"_s
        + u"</Reference>"_s
        + u"</SignedInfo>"_s
        + u"<SignatureValue"_s + idSignatureValue + u"></SignatureValue>"_s
        + u"<KeyInfo>"_s
        + (comCertificado ? u"<X509Data><X509Certificate></X509Certificate></X509Data>"_s : QString())
        + u"</KeyInfo>"_s
        + u"</Signature>"_s;
}

QString ExtrairURIAssinatura(const QString &xml, const QString &elemento, const QString &atributo)
{
    const QString nomeAtributo = atributo.isEmpty() ? u"Id"_s : atributo;
    qsizetype inicio = 0;
    // When the element is not found, the search silently covers the text from its start.
    if (!elemento.isEmpty()) {
        const qsizetype achado = xml.indexOf(u"<"_s + elemento);
        if (achado >= 0)
            inicio = achado;
    }
    const qsizetype posicao = xml.indexOf(nomeAtributo + u"="_s, inicio);
    // A missing attribute is a normal outcome and gives empty text, whereas a missing double quote
    // raises. The value is returned as written, without adding '#'.
    if (posicao < 0)
        return {};
    const qsizetype abre = xml.indexOf(u'"', posicao + 2);
    if (abre < 0)
        throw EREZaVOvException(u"Não encontrei inicio do URI: aspas inicial"_s);
    const qsizetype fecha = xml.indexOf(u'"', abre + 1);
    if (fecha < 0)
        throw EREZaVOvException(u"Não encontrei inicio do URI: aspas final"_s);
    return xml.mid(abre + 1, fecha - abre - 1);
}

QString CalcularHashCSRT(const QString &csrt, const QString &chave)
{
    // The order matters: the CSRT first, then the key. The Base64 text encodes the 20 raw hash
    // bytes, not their hexadecimal form, and so has 28 characters.
    const QByteArray bytes = (csrt + chave).toLatin1();
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha1).toBase64());
}

QString AjustarNumeroEndereco(bool ajustar, const QString &numero)
{
    const QString n = numero.trimmed();
    // With ajustar on, "7" becomes "007" and "45" becomes "045"; "123" and "12A" are just trimmed.
    if (!ajustar || !SoDigitos(n) || n.size() > 2)
        return n;
    return n.rightJustified(3, u'0');
}
