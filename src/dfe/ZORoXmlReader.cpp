/*
 * Turns the text of XML elements into typed values and loads the XML text a reader works on.
 * ObterConteudoTag takes the text and the decimal mode from a node and hands them to
 * ConverteConteudoTag, which picks the conversion by kind; the CNPJ/CPF and signature helpers are
 * built on the same path. Missing nodes travel through as null and read like empty text. A derived
 * reader first gets its text from CarregarArquivo or SetArquivo, then runs its LerXml.
 */
#include "ZORoXmlReader.h"

#include "ZORoConversao.h"
#include "util/FiltroTexto.h"
#include "util/TextoArquivo.h"

#include <QFile>
#include <QIODevice>
#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace {
[[noreturn]] void Invalido(const QString &texto, const QString &tipo)
{
    throw Exception(u"\"%1\" não é %2 válida."_s.arg(texto, tipo));
}

// A number out of the characters at the positions; -1 when they are none.
int Parte(const QString &texto, qsizetype inicio, qsizetype tamanho)
{
    bool ok = false;
    const int valor = texto.mid(inicio, tamanho).toInt(&ok);
    return ok ? valor : -1;
}

// The positions select the layout: 3 and 6 read "10:20:30", 2 and 4 read "102030".
TDateTime Hora(const QString &texto, qsizetype posMinuto, qsizetype posSegundo)
{
    const int h = Parte(texto, 0, 2);
    const int m = Parte(texto, posMinuto, 2);
    // Seconds are optional: "10:20" has nothing at position 6, so Parte gives -1 and qMax makes it
    // 0.
    const int s = qMax(0, Parte(texto, posSegundo, 2));
    const QTime t(h, m, s);
    if (h < 0 || m < 0 || !t.isValid())
        Invalido(texto, u"uma hora"_s);
    return TDateTime::FromTime(t);
}


QVariant Decimal(const QString &texto, int casas, bool inteiroComCasas)
{
    if (texto.isEmpty())
        return 0.0;
    if (!inteiroComCasas)
        return LerNumeroFlexivel(texto);
    // With two decimals "1234" becomes "12.34"; the padding turns "5" into "05", so the split
    // gives ".05".
    const QString cheio = texto.rightJustified(casas, u'0');
    return LerNumeroFlexivel(cheio.left(cheio.size() - casas) + u'.' + cheio.right(casas));
}
} // namespace

QVariant ObterConteudoTag(const TZORoXmlNode *no, TZORoTipoCampo tipo)
{
    return no ? ConverteConteudoTag(no->Content(), tipo, no->FloatIsIntString()) : ConverteConteudoTag({}, tipo);
}

QVariant ConverteConteudoTag(const QString &conteudo, TZORoTipoCampo tipo, bool inteiroComCasas)
{
    const QString texto = conteudo.trimmed();
    // Decimal kinds leave here, so an empty one gives 0.0 and does not reach the date handling
    // below.
    if (const int casas = CasasDecimaisTipoCampo(tipo); casas > 0)
        return Decimal(texto, casas, inteiroComCasas);
    switch (tipo) {
    case tcStr: case tcEsp: case tcStrOrig: case tcNumStr:
        return texto;
    case tcInt:
        return SomenteNumeros(texto).toInt();
    case tcInt64:
        return SomenteNumeros(texto).toLongLong();
    case tcBool: case tcBoolStr:
        return texto.compare(u"true"_s, Qt::CaseInsensitive) == 0;
    default:
        break;
    }
    // Dates and times are what is left; an empty one returns here, since Hora and the tcDatBol
    // branch would throw on it.
    if (texto.isEmpty())
        return QVariant::fromValue(TDateTime());
    switch (tipo) {
    case tcHor:
        return QVariant::fromValue(Hora(texto, 3, 6));
    case tcHorCFe:
        return QVariant::fromValue(Hora(texto, 2, 4));
    case tcDatBol: {
        // Day, month and year stand without separators: "25122024" is 25 December 2024.
        const QDate data(Parte(texto, 4, 4), Parte(texto, 2, 2), Parte(texto, 0, 2));
        if (!data.isValid())
            Invalido(texto, u"uma data"_s);
        return QVariant::fromValue(TDateTime::FromDate(data));
    }
    case tcDatVcto:
        return QVariant::fromValue(LerDataHoraTexto(texto, u"DD/MM/YYYY"_s));
    case tcDatUSA:
        return QVariant::fromValue(LerDataHoraTexto(texto, u"MM/DD/YYYY"_s));
    default:
        return QVariant::fromValue(LerDataHoraTexto(texto, u"YYYY/MM/DD"_s));
    }
}

QString ObterConteudoAtributo(const TZORoXmlAttribute *atributo)
{
    return atributo ? atributo->Content().trimmed() : QString();
}

QString ObterCNPJCPFTag(const TZORoXmlNode *grupo)
{
    if (!grupo)
        return {};
    const QString cnpj = ObterConteudoTag(grupo->Childrens().Find(u"CNPJ"_s), tcStr).toString();
    if (!cnpj.isEmpty())
        return cnpj;
    return ObterConteudoTag(grupo->Childrens().Find(u"CPF"_s), tcStr).toString();
}

void LerSignature(const TZORoXmlNode *signature, TSignature &assinatura)
{
    if (!signature)
        return;
    // Passes null on, so a path with a missing step ends in null.
    auto filho = [](const TZORoXmlNode *pai, const QString &nome) -> const TZORoXmlNode * {
        return pai ? pai->Childrens().FindAnyNs(nome) : nullptr;
    };
    const TZORoXmlNode *reference = filho(filho(signature, u"SignedInfo"_s), u"Reference"_s);
    const TZORoXmlNode *x509Data = filho(filho(signature, u"KeyInfo"_s), u"X509Data"_s);
    // The four values are overwritten even when their path is missing, so nothing of an earlier
    // signature stays behind; IdSignature and IdSignatureValue are left alone.
    assinatura.URI = reference ? ObterConteudoAtributo(reference->Attributes().Items(u"URI"_s)) : QString();
    assinatura.DigestValue = ObterConteudoTag(filho(reference, u"DigestValue"_s), tcStr).toString();
    assinatura.SignatureValue = ObterConteudoTag(filho(signature, u"SignatureValue"_s), tcStr).toString();
    assinatura.X509Certificate = ObterConteudoTag(filho(x509Data, u"X509Certificate"_s), tcStr).toString();
}

TZORoXmlReader::TZORoXmlReader()
    : m_documento(std::make_unique<TZORoXmlDocument>())
{
}

TZORoXmlReader::~TZORoXmlReader() = default;

bool TZORoXmlReader::CarregarArquivo(const QString &caminho)
{
    QFile arquivo(caminho);
    if (!arquivo.open(QIODevice::ReadOnly))
        throw Exception(u"Não foi possível abrir o arquivo %1: %2"_s.arg(caminho, arquivo.errorString()));
    // CR LF stands first in the pattern so that it counts as one break. A closing break yields an
    // empty last entry, which is dropped below so that no extra blank line appears.
    QStringList linhas = DecodificaTextoArquivo(arquivo.readAll()).split(QRegularExpression(u"\r\n|\r|\n"_s));
    if (!linhas.isEmpty() && linhas.last().isEmpty())
        linhas.removeLast();
    m_arquivo.clear();
    for (const QString &linha : std::as_const(linhas))
        m_arquivo += linha + u"\r\n"_s;
    return true;
}

bool TZORoXmlReader::CarregarArquivo(QIODevice &origem)
{
    // Line breaks stay as they come, unlike in the overload for a path. The stream must already be
    // open.
    m_arquivo = DecodificaTextoArquivo(origem.readAll());
    return true;
}

QVariant TZORoXmlReader::ObterConteudo(const TZORoXmlNode *no, TZORoTipoCampo tipo) const
{
    return ObterConteudoTag(no, tipo);
}

QString TZORoXmlReader::ObterCNPJCPF(const TZORoXmlNode *grupo) const
{
    // Goes straight to the free function, so an override of ObterConteudo has no effect here.
    return ObterCNPJCPFTag(grupo);
}
