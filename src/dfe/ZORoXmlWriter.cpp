/*
 * Builds XML elements from typed values and collects alerts about values that do not fit.
 * GerarCampo is the centre: it formats the value by kind into a Campo, checks it, records problems
 * through wAlerta and creates the element through CreateElement; the CNPJ and CPF methods
 * normalise a number and call it. Elements come back detached, for the caller to attach.
 * NovoDocumento swaps the document while alerts and options stay. A signature can be produced as
 * plain text or as a node tree.
 */
#include "ZORoXmlWriter.h"

#include "ZORoConversao.h"
#include "ZORoValorCampo.h"
#include "util/Currency.h"
#include "util/FiltroTexto.h"
#include "util/ValidadorDocumento.h"

#include <libxml/tree.h>

#include <cmath>
#include <limits>

using namespace Qt::StringLiterals;
using namespace ValorCampo;

namespace {
// An integer out of the value; false when the value is not one.
bool LeInteiroArredondado(const QVariant &valor, bool de64, qint64 &inteiro)
{
    inteiro = 0;
    // No value counts as a valid 0; GerarCampo then decides by occurrence whether that 0 is
    // written.
    if (!valor.isValid() || valor.isNull())
        return true;
    bool ok = true;
    switch (valor.metaType().id()) {
    case QMetaType::Double:
    case QMetaType::Float: {
        const double d = valor.toDouble();
        // The bound stays under 2^63, about 9.22e18, so llround cannot overflow; NaN and
        // infinities are refused. Halves round away from zero: 2.5 gives 3 and -2.5 gives -3.
        ok = std::isfinite(d) && std::fabs(d) < 9.2e18;
        inteiro = ok ? std::llround(d) : 0;
        break;
    }
    case QMetaType::QString: {
        const QString texto = valor.toString().trimmed();
        // Texts are not rounded: "12.5" fails the conversion and is invalid, while the double 12.5
        // gives 13.
        inteiro = texto.isEmpty() ? 0 : texto.toLongLong(&ok);
        break;
    }
    default:
        if (EhTipo(valor, QMetaType::fromType<Currency>())) {
            inteiro = std::llround(valor.value<Currency>().ToDouble());
            break;
        }
        inteiro = valor.toLongLong(&ok);
    }
    // For tcInt the value must also fit in an int, although it is held in 64 bits.
    if (ok && !de64 && (inteiro > std::numeric_limits<int>::max() || inteiro < std::numeric_limits<int>::min()))
        ok = false;
    if (!ok)
        inteiro = 0;
    return ok;
}

// FiltrarLatin1 leaves such a text as it is.
bool JaEmLatin1(QStringView texto)
{
    // U+00A0, the no-break space, lies within Latin-1 but still sends the text through the filter.
    for (const QChar c : texto)
        if (c.unicode() > 0xFF || c.unicode() == 0xA0)
            return false;
    return true;
}
} // namespace

// The members go in verbatim, without escaping, so they must already be fit for XML. IdSignature
// and IdSignatureValue follow directly after a quote and a tag name, so a non-empty one has to
// bring its own leading blank. The child order SignedInfo, SignatureValue, KeyInfo is the one
// XML-DSig prescribes.
QString TSignature::GerarXML() const
{
    const QString c14n = QString::fromUtf16(XmlDSig::kC14N);
    return u"<Signature xmlns=\""_s + QString::fromUtf16(XmlDSig::kNamespace) + u"\""_s + IdSignature + u">"_s
        + u"<SignedInfo>"_s
        + u"<CanonicalizationMethod Algorithm=\""_s + c14n + u"\" />"_s
        + u"<SignatureMethod Algorithm=\""_s + QString::fromUtf16(XmlDSig::kRsaSha1) + u"\" />"_s
        + u"<Reference URI=\""_s + URI + u"\">"_s
        + u"<Transforms>"_s
        + u"<Transform Algorithm=\""_s + QString::fromUtf16(XmlDSig::kEnveloped) + u"\" />"_s
        + u"<Transform Algorithm=\""_s + c14n + u"\" />"_s
        + u"</Transforms>"_s
        + u"<DigestMethod Algorithm=\""_s + QString::fromUtf16(XmlDSig::kSha1) + u"\"/>"_s
        + u"<DigestValue>"_s + DigestValue + u"</DigestValue>"_s + u"</Reference>"_s + u"</SignedInfo>"_s
        + u"<SignatureValue"_s + IdSignatureValue + u">"_s + SignatureValue + u"</SignatureValue>"_s
        + u"<KeyInfo>"_s + u"<X509Data>"_s + u"<X509Certificate>"_s + X509Certificate
        + u"</X509Certificate>"_s + u"</X509Data>"_s + u"</KeyInfo>"_s + u"</Signature>"_s;
}

TZORoXmlWriter::TZORoXmlWriter()
{
    NovoDocumento();
}

TZORoXmlWriter::~TZORoXmlWriter() = default;

void TZORoXmlWriter::NovoDocumento()
{
    // The old document is destroyed here, so references taken from Document() before the call no
    // longer hold.
    m_documento = std::make_unique<TZORoXmlDocument>();
    m_documento->SetSaveOptions(TSaveOptions(soSemDeclaracao | soSemElementoVazio));
    // The element names are kept once each in the document's dictionary, not once per element.
    xmlDoc *doc = m_documento->Handle();
    // Set before the first element is created, so that its name goes into the dictionary too.
    if (!doc->dict)
        doc->dict = xmlDictCreate();
}

TZORoXmlWriterOptions &TZORoXmlWriter::Opcoes()
{
    // CreateOptions is pure virtual, so the base constructor cannot call it; waiting for the first
    // use lets the derived class supply its own type. The object is kept, so changes made through
    // the reference last.
    if (!m_opcoes)
        m_opcoes = CreateOptions();
    return *m_opcoes;
}

std::unique_ptr<TZORoXmlNode> TZORoXmlWriter::CreateElement(const QString &nome, const QString &ns,
                                                            const QString &prefixo)
{
    // With the default prefix "ns1" the name "campo" becomes "ns1:campo"; prefixo is handed on
    // separately.
    const QString completo = m_prefixoPadrao.isEmpty() ? nome : m_prefixoPadrao + u':' + nome;
    return m_documento->CreateElement(completo, ns, prefixo);
}

std::unique_ptr<TZORoXmlNode> TZORoXmlWriter::GerarCampo(TZORoTipoCampo tipo, const QString &idCampo,
                                                         const QString &tagCampo, int tamanhoMinimo,
                                                         int tamanhoMaximo, int ocorrencia,
                                                         const QVariant &valor, const QString &descricao,
                                                         bool prepararTexto, const QString &atributoCampo)
{
    // A skipped field leaves before its value is looked at, so it raises no alerts.
    if (ocorrencia < 0)
        return {};
    const QString id = idCampo.trimmed();
    const QString tag = tagCampo.trimmed();
    const QString atributo = atributoCampo.trimmed();
    TZORoXmlWriterOptions &opcoes = Opcoes();
    Campo c;
    c.minimo = tamanhoMinimo;
    c.maximo = tamanhoMaximo;

    switch (tipo) {
    case tcStr:
        c.texto = valor.toString().trimmed();
        c.vazio = c.texto.isEmpty();
        break;
    case tcStrOrig:
        c.texto = valor.toString();
        c.vazio = c.texto.isEmpty();
        break;
    case tcNumStr:
        c.texto = valor.toString().trimmed();
        // Emptiness is decided before the padding, which would turn an empty text into zeros. With
        // a minimum of 5, "45" becomes "00045".
        c.vazio = c.texto.isEmpty();
        c.texto = c.texto.rightJustified(c.minimo, u'0');
        break;
    case tcEsp:
        c.texto = valor.isNull() ? QString() : valor.toString().trimmed();
        // The alert does not stop the field: the text goes on as given.
        if (!SoDigitos(c.texto))
            wAlerta(id, tag, descricao, kConteudoInvalido);
        c.vazio = c.texto.isEmpty();
        break;
    case tcInt:
    case tcInt64: {
        qint64 inteiro = 0;
        c.invalido = !LeInteiroArredondado(valor, tipo == tcInt64, inteiro);
        c.texto = QString::number(inteiro);
        // Zero is empty only for an optional field; a required zero with minimum 3 is written
        // "000".
        c.vazio = c.texto == u"0"_s && ocorrencia == 0;
        c.texto = c.texto.rightJustified(c.minimo, u'0');
        break;
    }
    case tcDat:
    case tcDatCFe:
    case tcDatVcto:
    case tcDatHor: {
        const TDateTime data = LeDataHora(valor);
        c.vazio = data.IsDateZero();
        const QDateTime dt = data.ToDateTime();
        if (tipo == tcDat)
            c.texto = dt.toString(u"yyyy-MM-dd"_s);
        else if (tipo == tcDatCFe)
            c.texto = dt.toString(u"yyyyMMdd"_s);
        else if (tipo == tcDatVcto)
            c.texto = dt.toString(u"dd/MM/yyyy"_s);
        else
            c.texto = dt.toString(u"yyyy-MM-ddTHH:mm:ss"_s);
        break;
    }
    case tcHor:
    case tcHorCFe: {
        const QTime hora = LeDataHora(valor).Time();
        // Midnight is not told apart from a missing time, so 00:00:00 counts as empty even when
        // the field is required.
        c.vazio = hora.hour() == 0 && hora.minute() == 0 && hora.second() == 0;
        c.texto = hora.toString(tipo == tcHor ? u"HH:mm:ss"_s : u"HHmmss"_s);
        break;
    }
    case tcDe2: case tcDe3: case tcDe4: case tcDe5: case tcDe6: case tcDe7: case tcDe8: case tcDe10: {
        const int casas = CasasDecimaisTipoCampo(tipo);
        // The sizes passed in leave out the decimal separator, which gets its place here. With
        // minimum 4 and two decimals, 1.5 is formatted "1.50" and padded to "01.50".
        if (!opcoes.SuprimirDecimais) {
            ++c.minimo;
            ++c.maximo;
        }
        double numero = 0;
        c.invalido = !LeDecimal(valor, numero);
        // With SuprimirDecimais 10.00 becomes "10", while 10.5 keeps its decimals; the bound keeps
        // the cast to qint64 in range.
        if (opcoes.SuprimirDecimais && numero == std::trunc(numero) && std::fabs(numero) < 9.2e18) {
            c.texto = QString::number(qint64(numero));
        } else if (EhTipo(valor, QMetaType::fromType<Currency>()) && casas <= 4) {
            c.texto = valor.value<Currency>().ToFixed(casas, opcoes.DecimalChar);
        } else {
            // QString::number writes a dot whatever the locale, and the configured separator then
            // replaces it.
            c.texto = QString::number(numero, 'f', casas);
            c.texto.replace(u'.', opcoes.DecimalChar);
        }
        c.texto = c.texto.rightJustified(c.minimo, u'0');
        c.vazio = numero == 0 && ocorrencia == 0;
        break;
    }
    case tcBool:
        c.texto = valor.toBool() ? u"true"_s : u"false"_s;
        break;
    case tcDe1: case tcDatHorCFe: case tcDatUSA: case tcBoolStr: case tcDatBol:
        break;
    }
    // Removes the zeros that padding put into an empty text, so the size checks below do not see
    // them.
    if (c.vazio)
        c.texto.clear();
    if (c.invalido)
        wAlerta(id, tag, descricao, kConteudoInvalido + u" ["_s + ComoTexto(valor) + u"]"_s);

    QString alerta;
    if (c.vazio && ocorrencia == 1 && c.minimo > 0)
        alerta = kNenhumValor;
    else if (c.texto.size() < c.minimo && c.texto.size() > 1)
        alerta = u"Tamanho menor que o mínimo permitido"_s;
    // Tested last, so it replaces a message set above. The sizes are those of the text before
    // PreparaTexto changes it.
    if (c.texto.size() > c.maximo)
        alerta = u"Tamanho maior que o máximo permitido"_s;
    if (!alerta.isEmpty() && alerta != kNenhumValor && !c.vazio)
        alerta += u" ["_s + ComoTexto(valor) + u"]"_s;
    // wAlerta drops an empty message, so no test is needed here. A value already reported as
    // invalid can get a size alert as well.
    wAlerta(id, tag, descricao, alerta);

    // The alerts are recorded by now, so SomenteValidar changes what is returned but not what is
    // reported.
    if (opcoes.SomenteValidar || (c.vazio && ocorrencia != 1))
        return {};
    auto elemento = CreateElement(tag);
    // A required empty field comes back without content and without its attribute.
    if (c.vazio)
        return elemento;
    // The schemas take nothing above U+00FF.
    const QString conteudo = prepararTexto ? PreparaTexto(c.texto) : c.texto;
    elemento->SetContent(JaEmLatin1(conteudo) ? conteudo : FiltrarLatin1(conteudo));
    if (!atributo.isEmpty()) {
        // Cut at the first "=", so "Id=a=b" gives Id the value "a=b". Without "=" left(-1) returns
        // the whole text as the name.
        const qsizetype igual = atributo.indexOf(u'=');
        elemento->SetAttribute(atributo.left(igual).trimmed(),
                               igual < 0 ? QString() : atributo.mid(igual + 1).trimmed());
    }
    return elemento;
}

QString TZORoXmlWriter::PreparaTexto(const QString &texto)
{
    const TZORoXmlWriterOptions &opcoes = Opcoes();
    QString s = opcoes.RetirarAcentos ? RemoverAcentos(texto) : texto;
    // One pass turns four blanks into two, so it repeats until no pair is left.
    if (opcoes.RetirarEspacos)
        while (s.contains(u"  "_s))
            s.replace(u"  "_s, u" "_s);
    // CR LF goes first so that one break yields one separator: with ";" it gives "a;b" and not
    // "a;;b".
    s.replace(u"\r\n"_s, opcoes.QuebraLinha);
    s.replace(u'\r', opcoes.QuebraLinha);
    s.replace(u'\n', opcoes.QuebraLinha);
    return s.trimmed();
}

std::unique_ptr<TZORoXmlNode> TZORoXmlWriter::GerarCNPJCPF(const QString &idCNPJ, const QString &idCPF,
                                                           const QString &documento, bool obrigatorio,
                                                           bool preencherZeros)
{
    QString numero = SomenteLetrasENumeros(documento.trimmed());
    const int ocorrencia = obrigatorio ? 1 : 0;
    std::unique_ptr<TZORoXmlNode> elemento;
    // The length without punctuation chooses the kind, before any padding: "123" becomes the CPF
    // "00000000123", and an empty document takes the CNPJ branch.
    if (numero.size() >= 1 && numero.size() <= 11) {
        if (preencherZeros && numero.size() != 11)
            numero = numero.rightJustified(11, u'0');
        elemento = GerarCampo(tcStr, idCPF, u"CPF"_s, 0, 11, ocorrencia, numero);
        if (!ValidarCPF(numero))
            wAlerta(idCPF, u"CPF"_s, u"CPF"_s, kConteudoInvalido);
    } else {
        // A required empty number becomes fourteen zeros; an optional one stays empty and yields
        // no element. rightJustified does not cut, so a longer number meets the maximum of 14 in
        // GerarCampo.
        if (preencherZeros && numero.size() != 14 && (obrigatorio || !numero.isEmpty()))
            numero = numero.rightJustified(14, u'0');
        elemento = GerarCampo(tcStr, idCNPJ, u"CNPJ"_s, 0, 14, ocorrencia, numero);
        if (!numero.isEmpty() && !ValidarCNPJ(numero))
            wAlerta(idCNPJ, u"CNPJ"_s, u"CNPJ"_s, kConteudoInvalido);
    }
    if (numero.size() != 0 && numero.size() != 11 && numero.size() != 14)
        wAlerta(idCNPJ + u"-"_s + idCPF, u"CNPJ-CPF"_s, u"CNPJ/CPF"_s, kConteudoInvalido);
    return elemento;
}

std::unique_ptr<TZORoXmlNode> TZORoXmlWriter::GerarCNPJ(const QString &id, const QString &cnpj,
                                                        int codigoPais, bool obrigatorio)
{
    // Minimum 0 with occurrence 1 makes GerarCampo return an empty element and raise no alert.
    if (codigoPais != 1058)
        return GerarCampo(tcStr, id, u"CNPJ"_s, 0, 0, 1, QString());
    const QString numero = SomenteLetrasENumeros(cnpj.trimmed()).toUpper();
    auto elemento = GerarCampo(tcStr, id, u"CNPJ"_s, 14, 14, obrigatorio ? 1 : 0, numero, u"CNPJ(MF)"_s);
    if (!ValidarCNPJ(numero))
        wAlerta(id, u"CNPJ"_s, u"CNPJ(MF)"_s, kConteudoInvalido);
    return elemento;
}

void TZORoXmlWriter::wAlerta(const QString &id, const QString &tag, const QString &descricao,
                             const QString &alerta)
{
    if (alerta.trimmed().isEmpty())
        return;
    QString texto = Opcoes().FormatoAlerta;
    // The replacements run in sequence, so a placeholder inside an inserted text is itself
    // replaced when its step comes later.
    texto.replace(u"%TAG%"_s, tag);
    texto.replace(u"%ID%"_s, id);
    texto.replace(u"%MSG%"_s, alerta);
    texto.replace(u"%DESCRICAO%"_s, descricao.trimmed());
    m_alertas.append(texto);
}

std::unique_ptr<TZORoXmlNode> TZORoXmlWriter::GerarSignature(const TSignature &assinatura)
{
    const QString c14n = QString::fromUtf16(XmlDSig::kC14N);
    // Made by the document directly and not by CreateElement, so PrefixoPadrao is not put before
    // the name. IdSignature and IdSignatureValue have no part in this form.
    auto signature = m_documento->CreateElement(u"Signature"_s, QString::fromUtf16(XmlDSig::kNamespace));
    TZORoXmlNode *signedInfo = signature->AddChild(u"SignedInfo"_s);
    signedInfo->AddChild(u"CanonicalizationMethod"_s)->SetAttribute(u"Algorithm"_s, c14n);
    signedInfo->AddChild(u"SignatureMethod"_s)->SetAttribute(u"Algorithm"_s, QString::fromUtf16(XmlDSig::kRsaSha1));
    TZORoXmlNode *reference = signedInfo->AddChild(u"Reference"_s);
    reference->SetAttribute(u"URI"_s, assinatura.URI);
    TZORoXmlNode *transforms = reference->AddChild(u"Transforms"_s);
    transforms->AddChild(u"Transform"_s)->SetAttribute(u"Algorithm"_s, QString::fromUtf16(XmlDSig::kEnveloped));
    transforms->AddChild(u"Transform"_s)->SetAttribute(u"Algorithm"_s, c14n);
    reference->AddChild(u"DigestMethod"_s)->SetAttribute(u"Algorithm"_s, QString::fromUtf16(XmlDSig::kSha1));
    reference->AddChild(u"DigestValue"_s)->SetContent(assinatura.DigestValue);
    signature->AddChild(u"SignatureValue"_s)->SetContent(assinatura.SignatureValue);
    signature->AddChild(u"KeyInfo"_s)->AddChild(u"X509Data"_s)->AddChild(u"X509Certificate"_s)
        ->SetContent(assinatura.X509Certificate);
    return signature;
}
