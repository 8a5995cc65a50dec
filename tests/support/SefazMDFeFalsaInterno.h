/*
 * Takes MDF-e messages apart and keeps the state of the simulated authority that answers them.
 * Analisa turns received bytes into a libxml2 tree; Filho, Busca, Texto and Atributo walk it and
 * accept a null node, so lookups can be chained without a check at each step. Signed text takes
 * another path, as edits on the message's own characters, because a signature covers exact bytes.
 * The certificate helpers read the signer's identity out of a signature element. Private holds the
 * counters, manifests, receipts and planned failures that its methods use while a request is
 * answered.
 */
#pragma once

// The fake authority's own parts, shared by its sources: the services it answers, the XML
// helpers and its private state.

#include "SefazMDFeFalsa.h"

#include "PkiTeste.h"
#include "TestSupport.h"
#include "ValidacaoXsd.h"
#include "ZipTeste.h"

#include "ssl/AssinaturaXml.h"
#include "ssl/Certificado.h"
#include "ssl/RepositorioCertificados.h"
#include "util/PonteiroLibXml.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

// Only the fake authority's sources include this header.
using namespace Qt::StringLiterals;

namespace SefazFalsaInterno {

// TrechosMDFe inserts this value and HerdaNamespace searches for it as plain bytes, so it must
// match the documents' spelling to the letter.
const QByteArray kNs = "http://www.portalfiscal.inf.br/mdfe";
const QByteArray kNsSoap = "http://www.w3.org/2003/05/soap-envelope";
const QByteArray kVerAplic = "SVRS-FALSA-1";

// Service, operation and answer element of each SOAP action.
struct TServicoSefaz
{
    const char *servico;
    const char *operacao;
    const char *resultado;
};
// The first column is also what the second column of kChavesIni holds, so a service renamed here
// has to be renamed there too.
constexpr TServicoSefaz kServicos[] = {
    {"MDFeStatusServico", "mdfeStatusServicoMDF", "mdfeStatusServicoMDFResult"},
    {"MDFeRecepcao", "mdfeRecepcaoLote", "mdfeRecepcaoLoteResult"},
    {"MDFeRecepcaoSinc", "mdfeRecepcao", "mdfeRecepcaoResult"},
    {"MDFeRetRecepcao", "mdfeRetRecepcao", "mdfeRetRecepcaoResult"},
    {"MDFeConsulta", "mdfeConsultaMDF", "mdfeConsultaMDFResult"},
    {"MDFeRecepcaoEvento", "mdfeRecepcaoEvento", "mdfeRecepcaoEventoResult"},
    {"MDFeConsNaoEnc", "mdfeConsNaoEnc", "mdfeConsNaoEncResult"},
    {"MDFeDistribuicaoDFe", "mdfeDistDFeInteresse", "mdfeDistDFeInteresseResult"},
};

// INI key of each service in the service-address list.
constexpr std::pair<const char *, const char *> kChavesIni[] = {
    {"MDFeStatusServico_3.00", "MDFeStatusServico"}, {"MDFeRecepcao_3.00", "MDFeRecepcao"},
    {"MDFeRecepcaoSinc_3.00", "MDFeRecepcaoSinc"},   {"MDFeRetRecepcao_3.00", "MDFeRetRecepcao"},
    {"MDFeConsultaProtocolo_3.00", "MDFeConsulta"},  {"RecepcaoEvento_3.00", "MDFeRecepcaoEvento"},
    {"MDFeConsNaoEnc_3.00", "MDFeConsNaoEnc"},       {"MDFeDistDFeInt_3.00", "MDFeDistribuicaoDFe"},
};

// Parallel to kCodigosUF: the same index gives the state and its numeric code. RS stands at index
// 20 and so does 43. An entry added or moved in one array must be added or moved in the other.
const char *const kUFs[] = {"AC", "AL", "AP", "AM", "BA", "CE", "DF", "ES", "GO", "MA", "MT", "MS", "MG", "PA",
                            "PB", "PR", "PE", "PI", "RJ", "RN", "RS", "RO", "RR", "SC", "SP", "SE", "TO"};
const int kCodigosUF[] = {12, 27, 16, 13, 29, 23, 53, 32, 52, 21, 51, 50, 31, 15,
                          25, 41, 26, 22, 33, 24, 43, 11, 14, 42, 35, 28, 17};

// The detail schema of each event detail element.
const QStringList kDetalhes = {
    u"evCancMDFe"_s,      u"evEncMDFe"_s,          u"evIncCondutorMDFe"_s,       u"evIncDFeMDFe"_s,
    u"evPagtoOperMDFe"_s, u"evConfirmaServMDFe"_s, u"evAlteracaoPagtoServMDFe"_s};

using DocPtr = PtrLibXml<xmlDoc>;

// A malformed message gives a null document, since no recovery option is set, and the NOERROR and
// NOWARNING flags keep libxml2 from printing about it. NONET bars fetching anything over the
// network. The nodes belong to the document, so the returned pointer must outlive every xmlNode
// taken from it.
inline DocPtr Analisa(const QByteArray &xml)
{
    return DocPtr(xmlReadMemory(xml.constData(), int(xml.size()), nullptr, "UTF-8",
                                XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING));
}

// The local name, without prefix: an element written as soap:Body gives "Body". Compare NsDe as
// well where the namespace matters.
inline QByteArray Nome(const xmlNode *n)
{
    return n ? QByteArray(reinterpret_cast<const char *>(n->name)) : QByteArray();
}

inline QByteArray NsDe(const xmlNode *n)
{
    return n && n->ns && n->ns->href ? QByteArray(reinterpret_cast<const char *>(n->ns->href)) : QByteArray();
}

// Looks at direct children and ignores their namespace; the first of several with the same name
// wins. A null parent gives null, which lets Filho(Filho(raiz, "a"), "b") work when "a" is absent.
inline xmlNode *Filho(const xmlNode *pai, const char *nome)
{
    for (xmlNode *c = pai ? pai->children : nullptr; c; c = c->next)
        if (c->type == XML_ELEMENT_NODE && Nome(c) == nome)
            return c;
    return nullptr;
}

// Skips the text nodes that indentation leaves between elements, which children alone would return
// first.
inline xmlNode *PrimeiroElemento(const xmlNode *pai)
{
    for (xmlNode *c = pai ? pai->children : nullptr; c; c = c->next)
        if (c->type == XML_ELEMENT_NODE)
            return c;
    return nullptr;
}

// First element of that local name anywhere below (the node itself included).
inline xmlNode *Busca(xmlNode *no, const char *nome)
{
    // Depth first, in document order. The loop also goes through the siblings that follow the
    // starting node, which the recursion relies on: it passes the first child and expects the
    // whole row to be searched.
    for (xmlNode *n = no; n; n = n->next) {
        if (n->type != XML_ELEMENT_NODE)
            continue;
        if (Nome(n) == nome)
            return n;
        if (xmlNode *achado = Busca(n->children, nome))
            return achado;
    }
    return nullptr;
}

inline QString Texto(const xmlNode *n)
{
    if (!n)
        return {};
    // libxml2 hands over an allocated copy, so it has to be released with xmlFree, after the
    // QString has taken its own copy. Surrounding white space is dropped, so an indented value
    // compares equal to a compact one.
    xmlChar *c = xmlNodeGetContent(n);
    const QString t = QString::fromUtf8(reinterpret_cast<const char *>(c)).trimmed();
    xmlFree(c);
    return t;
}

inline QString Atributo(const xmlNode *n, const char *nome)
{
    if (!n)
        return {};
    // An absent attribute comes back as null and ends up as an empty string, so isEmpty() does not
    // tell it from one that is present but empty. Unlike Texto, the value is not trimmed.
    xmlChar *v = xmlGetProp(n, reinterpret_cast<const xmlChar *>(nome));
    const QString t = QString::fromUtf8(reinterpret_cast<const char *>(v));
    xmlFree(v);
    return t;
}

// The element as a document of its own, its namespaces declared on it.
inline QByteArray Serializa(xmlNode *no)
{
    // Works on a deep copy in a temporary document, so the tree the node came from stays
    // unchanged.
    DocPtr copia(xmlNewDoc(reinterpret_cast<const xmlChar *>("1.0")));
    xmlNode *raiz = xmlDocCopyNode(no, copia.get(), 1);
    xmlDocSetRootElement(copia.get(), raiz);
    // Declares on the copied root the namespaces that were declared on an ancestor left behind;
    // without them the text would not stand on its own.
    xmlReconciliateNs(copia.get(), raiz);
    xmlBuffer *buffer = xmlBufferCreate();
    // Level 0 and format 0: no indentation is added, and as a node is dumped, not the document,
    // there is no XML declaration in front.
    xmlNodeDump(buffer, copia.get(), raiz, 0, 0);
    const QByteArray r(reinterpret_cast<const char *>(xmlBufferContent(buffer)), xmlBufferLength(buffer));
    xmlBufferFree(buffer);
    return r;
}

// The MDFe elements of a message as they came, each declaring the MDF-e namespace (a batch's
// MDFe may inherit it): re-serialising would not keep the signed bytes.
inline QList<QByteArray> TrechosMDFe(const QByteArray &xml)
{
    QList<QByteArray> trechos;
    // The character after the name must be white space or the end of the tag, so longer names that
    // merely begin with MDFe do not match.
    static const QRegularExpression inicio(u"<MDFe[\\s>]"_s);
    qsizetype de = 0;
    const QString texto = QString::fromUtf8(xml);
    while (true) {
        const auto m = inicio.match(texto, de);
        if (!m.hasMatch())
            break;
        const qsizetype fim = texto.indexOf(u"</MDFe>"_s, m.capturedStart());
        if (fim < 0)
            break;
        // The closing tag is 7 characters long, hence fim + 7 here to include it and below to
        // resume the search right after it.
        QString trecho = texto.mid(m.capturedStart(), fim + 7 - m.capturedStart());
        const qsizetype fimTag = trecho.indexOf(u'>');
        // Only the opening tag is examined, since a declaration on an inner element does not serve
        // the root. Position 5 is just behind the less-than sign and the four letters of MDFe, so
        // the attribute lands between the name and whatever follows.
        if (!trecho.left(fimTag).contains(u"xmlns="_s))
            trecho.insert(5, u" xmlns=\""_s + QString::fromUtf8(kNs) + u"\""_s);
        trechos << trecho.toUtf8();
        de = fim + 7;
    }
    return trechos;
}

// The element without the MDF-e namespace declared on its tag: it inherits it where it goes.
inline QByteArray HerdaNamespace(QByteArray xml)
{
    const QByteArray declaracao = " xmlns=\"" + kNs + '"';
    const qsizetype i = xml.indexOf(declaracao);
    // The declaration counts only when it starts before the first greater-than sign, that is,
    // inside the opening tag. One further in belongs to a descendant and stays.
    if (i >= 0 && i < xml.indexOf('>'))
        xml.remove(i, declaracao.size());
    return xml;
}

// The text without its XML-Signature elements.
inline QByteArray SemAssinaturas(QByteArray xml)
{
    // The lazy match ends at the nearest closing tag, so with two signatures the text between them
    // survives. The dot must match line breaks too, as a signature may span lines.
    static const QRegularExpression assinatura(
        u"<Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\">.*?</Signature>"_s,
        QRegularExpression::DotMatchesEverythingOption);
    return QString::fromUtf8(xml).remove(assinatura).toUtf8();
}

// toHtmlEscaped replaces the less-than and greater-than signs, the ampersand and the double quote,
// so the result fits element text and attributes in double quotes.
inline QByteArray Escapa(const QString &texto)
{
    return texto.toHtmlEscaped().toUtf8();
}

// On success erro is left as it was, so the caller must pass it in empty and test it afterwards
// rather than judge by the returned bytes.
inline QByteArray Gunzip(const QByteArray &dados, QString &erro)
{
    // 18 bytes are the least a gzip member can have: a 10-byte header and an 8-byte trailer. The
    // test also makes the fixed offsets read below valid.
    if (dados.size() < 18 || quint8(dados[0]) != 0x1f || quint8(dados[1]) != 0x8b) {
        erro = u"o conteúdo não é gzip"_s;
        return {};
    }
    // Bytes 4 to 7 hold the modification time and byte 9 the operating system, where 255 means
    // unknown. Other values are refused even though the data would unpack.
    if (dados.mid(4, 4) != QByteArray(4, '\0') || quint8(dados[9]) != 255) {
        erro = u"cabeçalho gzip com data ou sistema operacional (deve ser 0 e 255)"_s;
        return {};
    }
    bool ok = false;
    QByteArray saida = GunzipTeste(dados, &ok);
    if (!ok)
        erro = u"gzip corrompido"_s;
    return saida;
}

using CertificadoFalsa = std::unique_ptr<X509, decltype(&X509_free)>;

// The certificate a signature carries.
inline CertificadoFalsa CertificadoDaAssinatura(xmlNode *assinatura)
{
    // A signature without a certificate runs through as an empty text and an empty array, and
    // d2i_X509 then returns null; that is why both callers test the result.
    const QByteArray der = QByteArray::fromBase64(Texto(Busca(assinatura, "X509Certificate")).toLatin1());
    // d2i_X509 moves the pointer it is given past what it read, so it gets a separate variable.
    const auto *p = reinterpret_cast<const unsigned char *>(der.constData());
    return CertificadoFalsa(d2i_X509(nullptr, &p, long(der.size())), X509_free);
}

inline QString AssuntoDoCertificado(X509 *cert)
{
    // The one-line form joins the parts with slashes, as in "/C=BR/CN=NOME:123", and is cut to the
    // size of the buffer. The certificate must not be null.
    char texto[512] = {};
    X509_NAME_oneline(X509_get_subject_name(cert), texto, sizeof texto);
    return QString::fromUtf8(texto);
}

// The 14-digit run in the subject of the signature's certificate.
inline QString CnpjDoCertificado(xmlNode *assinatura)
{
    const CertificadoFalsa cert = CertificadoDaAssinatura(assinatura);
    if (!cert)
        return {};
    // The first run wins, wherever it stands in the subject: "/CN=LOJA:11222333000181" gives
    // 11222333000181. Without one the captured text is empty.
    static const QRegularExpression cnpj(u"\\d{14}"_s);
    return cnpj.match(AssuntoDoCertificado(cert.get())).captured();
}

// A person's CPF: after the birth date in otherName 2.16.76.1.3.1 (e-CPF), else the 11 digits that
// end the subject's common name.
inline QString CpfDoCertificado(xmlNode *assinatura)
{
    const CertificadoFalsa cert = CertificadoDaAssinatura(assinatura);
    if (!cert)
        return {};
    std::unique_ptr<GENERAL_NAMES, decltype(&GENERAL_NAMES_free)> nomes(
        static_cast<GENERAL_NAMES *>(X509_get_ext_d2i(cert.get(), NID_subject_alt_name, nullptr, nullptr)),
        GENERAL_NAMES_free);
    // A certificate without alternative names leaves nomes null; the loop then does not run and
    // the common name decides.
    for (int i = 0; nomes && i < sk_GENERAL_NAME_num(nomes.get()); ++i) {
        const GENERAL_NAME *g = sk_GENERAL_NAME_value(nomes.get(), i);
        char oid[64] = {};
        if (g->type != GEN_OTHERNAME || !OBJ_obj2txt(oid, sizeof oid, g->d.otherName->type_id, 1)
            || qstrcmp(oid, "2.16.76.1.3.1") != 0 || !g->d.otherName->value->value.asn1_string)
            continue;
        // The field opens with 8 digits of birth date, so the CPF is the 11 characters from index
        // 8: "0101198012345678909" gives 12345678909.
        const ASN1_STRING *s = g->d.otherName->value->value.asn1_string;
        return QString::fromLatin1(reinterpret_cast<const char *>(ASN1_STRING_get0_data(s)), ASN1_STRING_length(s))
            .mid(8, 11);
    }
    // Excluding the slash keeps the match inside the common name, and the colon right before the
    // 11 digits keeps a 14-digit number from passing as a CPF by its tail.
    static const QRegularExpression cpf(u"CN=[^/]*:(\\d{11})$"_s);
    return cpf.match(AssuntoDoCertificado(cert.get())).captured(1);
}
} // namespace SefazFalsaInterno

// What the answering methods remember from one request to the next, so that a manifest or receipt
// created by one can be found by another.
struct TSefazMDFeFalsa::Private
{
    TOpcoes opcoes;
    QString pastaSchemas = PastaSchemasMDFe();
    mutable std::mutex mutex;
    QList<TRequisicaoSefaz> requisicoes;
    QStringList errosRespostas;
    int invalidasDeclaradas = 0;
    QMap<QString, TManifestoSefaz> manifestos;
    struct TRecibo
    {
        QString nRec;
        QStringList chaves;
        QList<std::pair<int, QString>> rejeicoes;
    };
    QMap<QString, TRecibo> recibos;
    qint64 contadorProt = 0, contadorRec = 0, contadorNsu = 0;
    // Code, reason and service of a planned rejection; an empty service means whichever asks
    // first. TomaRejeicao consumes it.
    std::optional<std::tuple<int, QString, QString>> rejeicao;
    QStringList respostasPerdidas; // services whose next answer is dropped
    QList<QPair<QString, int>> respostasAtrasadas; // services whose next answer waits (ms)
    // Must be set before Agora or NovoProtocolo runs, since both reach the clock through it.
    TSefazMDFeFalsa *dono = nullptr;
    std::unique_ptr<TCertificado> autoridade = TCertificado::DePfx(TPkiTeste::Instancia().SefazPfx, TPkiTeste::kSenha);
    QString chaveRegistrada; // by the request being answered

    // Uses the owner's Relogio when there is one, otherwise the system clock. The offset is fixed
    // at three hours whatever the machine's time zone: 12:00:00 UTC gives 09:00:00-03:00.
    QString Agora() const
    {
        const QDateTime agora = dono->Relogio ? dono->Relogio() : QDateTime::currentDateTimeUtc();
        return agora.toUTC().addSecs(-3 * 3600).toString(u"yyyy-MM-ddTHH:mm:ss"_s) + u"-03:00"_s;
    }
    // Fifteen digits: 9, the state in two, the year in two and the counter in ten. The first
    // protocol for state 43 in 2025 is 943250000000001. The counter is shared by the states, so no
    // two protocols of one instance share its last ten digits until it passes ten digits.
    QString NovoProtocolo(int cUF)
    {
        return u"9%1%2%3"_s.arg(cUF, 2, 10, QChar(u'0'))
            .arg(Agora().mid(2, 2))
            .arg(++contadorProt, 10, 10, QChar(u'0'));
    }
    QString Schema(const QString &nome) const { return pastaSchemas + u'/' + nome + u"_v3.00.xsd"_s; }

    // Checks the answer against its schema; records the fake's own mistakes.
    void ConfereResposta(const QByteArray &xml, const QString &schema)
    {
        // A mismatch is only noted, with the answer's full text behind it; the answer itself is
        // not held back.
        const QString erros = ErrosXsd(xml, schema);
        if (!erros.isEmpty())
            errosRespostas << schema + u": "_s + erros + u"\n"_s + QString::fromUtf8(xml);
    }

    std::optional<std::pair<int, QString>> TomaRejeicao(const QString &servico)
    {
        // A rejection meant for another service stays in place until that service asks. Once it is
        // taken it is cleared, so the next request is handled normally.
        if (!rejeicao || (!std::get<2>(*rejeicao).isEmpty() && std::get<2>(*rejeicao) != servico))
            return std::nullopt;
        auto r = std::make_pair(std::get<0>(*rejeicao), std::get<1>(*rejeicao));
        rejeicao.reset();
        return r;
    }

    TRespostaFalsa Atender(const TRequisicaoRecebida &req);
    TRespostaFalsa Envelope(const SefazFalsaInterno::TServicoSefaz &s, const QByteArray &resultado) const;
    QString ConfereAssinatura(const QByteArray &documento, const char *inf, const QString &cnpjEmitente);

    QByteArray Status(TRequisicaoSefaz &r);
    QByteArray Recepcao(TRequisicaoSefaz &r, xmlNode *raiz, bool sincrona, int cUFCabecalho);
    QByteArray RetRecepcao(TRequisicaoSefaz &r, xmlNode *raiz);
    QByteArray Consulta(TRequisicaoSefaz &r, xmlNode *raiz, int cUFCabecalho);
    QByteArray Evento(TRequisicaoSefaz &r, xmlNode *raiz);
    QByteArray NaoEncerrados(TRequisicaoSefaz &r, xmlNode *raiz);
    QByteArray Distribuicao(TRequisicaoSefaz &r, xmlNode *raiz);

    std::pair<int, QString> Autorizar(xmlNode *mdfe, const QByteArray &texto, QByteArray &protocolo);
    QByteArray ProtMDFe(const TManifestoSefaz &m);
    // The element (its root declaring the MDF-e namespace) signed by the authority on its child
    // inf, when it signs.
    QByteArray AssinadoPelaSefaz(const QByteArray &elemento, const char *inf);
    QByteArray RetEnvi(int cStat, const QString &xMotivo, int cUF);
};
