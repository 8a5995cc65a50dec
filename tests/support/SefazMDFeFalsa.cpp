#include "SefazMDFeFalsa.h"

#include "PkiTeste.h"
#include "TestSupport.h"
#include "ValidacaoXsd.h"
#include "ZipTeste.h"

#include "ssl/RepositorioCertificados.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <openssl/x509.h>

using namespace Qt::StringLiterals;

namespace {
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

const char *const kUFs[] = {"AC", "AL", "AP", "AM", "BA", "CE", "DF", "ES", "GO", "MA", "MT", "MS", "MG", "PA",
                            "PB", "PR", "PE", "PI", "RJ", "RN", "RS", "RO", "RR", "SC", "SP", "SE", "TO"};
const int kCodigosUF[] = {12, 27, 16, 13, 29, 23, 53, 32, 52, 21, 51, 50, 31, 15,
                          25, 41, 26, 22, 33, 24, 43, 11, 14, 42, 35, 28, 17};

// The detail schema of each event detail element.
const QStringList kDetalhes = {
    u"evCancMDFe"_s,      u"evEncMDFe"_s,          u"evIncCondutorMDFe"_s,       u"evIncDFeMDFe"_s,
    u"evPagtoOperMDFe"_s, u"evConfirmaServMDFe"_s, u"evAlteracaoPagtoServMDFe"_s};

struct LiberaDoc
{
    void operator()(xmlDoc *d) const { xmlFreeDoc(d); }
};
using DocPtr = std::unique_ptr<xmlDoc, LiberaDoc>;

DocPtr Analisa(const QByteArray &xml)
{
    return DocPtr(xmlReadMemory(xml.constData(), int(xml.size()), nullptr, "UTF-8",
                                XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING));
}

QByteArray Nome(const xmlNode *n)
{
    return n ? QByteArray(reinterpret_cast<const char *>(n->name)) : QByteArray();
}

QByteArray NsDe(const xmlNode *n)
{
    return n && n->ns && n->ns->href ? QByteArray(reinterpret_cast<const char *>(n->ns->href)) : QByteArray();
}

xmlNode *Filho(const xmlNode *pai, const char *nome)
{
    for (xmlNode *c = pai ? pai->children : nullptr; c; c = c->next)
        if (c->type == XML_ELEMENT_NODE && Nome(c) == nome)
            return c;
    return nullptr;
}

xmlNode *PrimeiroElemento(const xmlNode *pai)
{
    for (xmlNode *c = pai ? pai->children : nullptr; c; c = c->next)
        if (c->type == XML_ELEMENT_NODE)
            return c;
    return nullptr;
}

// First element of that local name anywhere below (the node itself included).
xmlNode *Busca(xmlNode *no, const char *nome)
{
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

QString Texto(const xmlNode *n)
{
    if (!n)
        return {};
    xmlChar *c = xmlNodeGetContent(n);
    const QString t = QString::fromUtf8(reinterpret_cast<const char *>(c)).trimmed();
    xmlFree(c);
    return t;
}

QString Atributo(const xmlNode *n, const char *nome)
{
    if (!n)
        return {};
    xmlChar *v = xmlGetProp(n, reinterpret_cast<const xmlChar *>(nome));
    const QString t = QString::fromUtf8(reinterpret_cast<const char *>(v));
    xmlFree(v);
    return t;
}

// The element as a document of its own, its namespaces declared on it.
QByteArray Serializa(xmlNode *no)
{
    DocPtr copia(xmlNewDoc(reinterpret_cast<const xmlChar *>("1.0")));
    xmlNode *raiz = xmlDocCopyNode(no, copia.get(), 1);
    xmlDocSetRootElement(copia.get(), raiz);
    xmlReconciliateNs(copia.get(), raiz);
    xmlBuffer *buffer = xmlBufferCreate();
    xmlNodeDump(buffer, copia.get(), raiz, 0, 0);
    const QByteArray r(reinterpret_cast<const char *>(xmlBufferContent(buffer)), xmlBufferLength(buffer));
    xmlBufferFree(buffer);
    return r;
}

// The MDFe elements of a message as they came, each declaring the MDF-e namespace (a batch's
// MDFe may inherit it): re-serialising would not keep the signed bytes.
QList<QByteArray> TrechosMDFe(const QByteArray &xml)
{
    QList<QByteArray> trechos;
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
        QString trecho = texto.mid(m.capturedStart(), fim + 7 - m.capturedStart());
        const qsizetype fimTag = trecho.indexOf(u'>');
        if (!trecho.left(fimTag).contains(u"xmlns="_s))
            trecho.insert(5, u" xmlns=\""_s + QString::fromUtf8(kNs) + u"\""_s);
        trechos << trecho.toUtf8();
        de = fim + 7;
    }
    return trechos;
}

QByteArray Escapa(const QString &texto)
{
    return texto.toHtmlEscaped().toUtf8();
}

QByteArray Gunzip(const QByteArray &dados, QString &erro)
{
    if (dados.size() < 18 || quint8(dados[0]) != 0x1f || quint8(dados[1]) != 0x8b) {
        erro = u"o conteúdo não é gzip"_s;
        return {};
    }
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

// The 14-digit run in the subject of the signature's certificate.
QString CnpjDoCertificado(xmlNode *assinatura)
{
    const QByteArray der = QByteArray::fromBase64(Texto(Busca(assinatura, "X509Certificate")).toLatin1());
    const auto *p = reinterpret_cast<const unsigned char *>(der.constData());
    std::unique_ptr<X509, decltype(&X509_free)> cert(d2i_X509(nullptr, &p, long(der.size())), X509_free);
    if (!cert)
        return {};
    char texto[512] = {};
    X509_NAME_oneline(X509_get_subject_name(cert.get()), texto, sizeof texto);
    static const QRegularExpression cnpj(u"\\d{14}"_s);
    return cnpj.match(QString::fromUtf8(texto)).captured();
}
} // namespace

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
    std::optional<std::tuple<int, QString, QString>> rejeicao;
    QStringList respostasPerdidas; // services whose next answer is dropped
    TSefazMDFeFalsa *dono = nullptr;
    QString chaveRegistrada; // by the request being answered

    QString Agora() const
    {
        const QDateTime agora = dono->Relogio ? dono->Relogio() : QDateTime::currentDateTimeUtc();
        return agora.toUTC().addSecs(-3 * 3600).toString(u"yyyy-MM-ddTHH:mm:ss"_s) + u"-03:00"_s;
    }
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
        const QString erros = ErrosXsd(xml, schema);
        if (!erros.isEmpty())
            errosRespostas << schema + u": "_s + erros + u"\n"_s + QString::fromUtf8(xml);
    }

    std::optional<std::pair<int, QString>> TomaRejeicao(const QString &servico)
    {
        if (!rejeicao || (!std::get<2>(*rejeicao).isEmpty() && std::get<2>(*rejeicao) != servico))
            return std::nullopt;
        auto r = std::make_pair(std::get<0>(*rejeicao), std::get<1>(*rejeicao));
        rejeicao.reset();
        return r;
    }

    TRespostaFalsa Atender(const TRequisicaoRecebida &req);
    TRespostaFalsa Envelope(const TServicoSefaz &s, const QByteArray &resultado) const;
    QString ConfereAssinatura(const QByteArray &documento, const char *inf, const QString &cnpjEmitente);

    QByteArray Status(TRequisicaoSefaz &r);
    QByteArray Recepcao(TRequisicaoSefaz &r, xmlNode *raiz, bool sincrona, int cUFCabecalho);
    QByteArray RetRecepcao(TRequisicaoSefaz &r, xmlNode *raiz);
    QByteArray Consulta(TRequisicaoSefaz &r, xmlNode *raiz, int cUFCabecalho);
    QByteArray Evento(TRequisicaoSefaz &r, xmlNode *raiz);
    QByteArray NaoEncerrados(TRequisicaoSefaz &r, xmlNode *raiz);
    QByteArray Distribuicao(TRequisicaoSefaz &r, xmlNode *raiz);

    std::pair<int, QString> Autorizar(xmlNode *mdfe, const QByteArray &texto, QByteArray &protocolo);
    QByteArray ProtMDFe(const TManifestoSefaz &m) const;
    QByteArray RetEnvi(int cStat, const QString &xMotivo, int cUF);
};

TSefazMDFeFalsa::TSefazMDFeFalsa() : TSefazMDFeFalsa(TOpcoes{})
{ }

TSefazMDFeFalsa::TSefazMDFeFalsa(const TOpcoes &opcoes) : d(std::make_unique<Private>())
{
    d->opcoes = opcoes;
    d->dono = this;
    m_servidor = std::make_unique<TServidorSoapFalso>(TServidorSoapFalso::TOpcoes{.ExigirCertificadoCliente = true});
    m_servidor->SetTratador([this](const TRequisicaoRecebida &req) { return d->Atender(req); });
}

TSefazMDFeFalsa::~TSefazMDFeFalsa()
{
    m_servidor.reset(); // no request is answered any more
    int invalidas = 0;
    QString resumo;
    for (const TRequisicaoSefaz &r : std::as_const(d->requisicoes)) {
        if (r.Invalida()) {
            ++invalidas;
            resumo += r.Servico + u": "_s + r.ErrosSchema + u" "_s + r.Assinatura + u"\n"_s;
        }
    }
    if (invalidas > d->invalidasDeclaradas)
        ADD_FAILURE() << "requisições inválidas não declaradas (" << invalidas << " > " << d->invalidasDeclaradas
                      << "):\n"
                      << resumo.toStdString();
    for (const QString &e : std::as_const(d->errosRespostas))
        ADD_FAILURE() << "resposta da SEFAZ falsa fora do schema: " << e.toStdString();
}

QString TSefazMDFeFalsa::Url(const QString &servico) const
{
    return m_servidor->Url(u"/ws/"_s + servico + u'/' + servico + u".asmx"_s);
}

void TSefazMDFeFalsa::EscreverListaServicos(const QString &arquivo) const
{
    QByteArray ini;
    for (const char *amb : {"P", "H"}) {
        for (const char *uf : kUFs)
            ini += QByteArray("[MDFe_") + uf + '_' + amb + "]\nUsar=MDFe_FALSA_" + amb + "\n\n";
        ini += QByteArray("[MDFe_FALSA_") + amb + "]\n";
        for (const auto &[chave, servico] : kChavesIni)
            ini += QByteArray(chave) + '=' + Url(QString::fromUtf8(servico)).toUtf8() + '\n';
        ini += "URL-QRCode=" + m_servidor->Url(u"/mdfe/qrCode"_s).toUtf8() + '\n';
        ini += "URL-ConsultaMDFe=" + m_servidor->Url(u"/mdfe/Consulta"_s).toUtf8() + "\n\n";
    }
    QFile f(arquivo);
    if (!f.open(QIODevice::WriteOnly) || f.write(ini) != ini.size())
        ADD_FAILURE() << "não gravou a lista de serviços " << arquivo.toStdString();
}

void TSefazMDFeFalsa::Rejeitar(int cStat, const QString &xMotivo, const QString &servico)
{
    std::lock_guard trava(d->mutex);
    d->rejeicao = std::make_tuple(cStat, xMotivo, servico);
}

void TSefazMDFeFalsa::PerderResposta(const QString &servico)
{
    std::lock_guard trava(d->mutex);
    d->respostasPerdidas << servico;
}

void TSefazMDFeFalsa::DeclararInvalidas(int n)
{
    std::lock_guard trava(d->mutex);
    d->invalidasDeclaradas += n;
}

QList<TRequisicaoSefaz> TSefazMDFeFalsa::Requisicoes() const
{
    std::lock_guard trava(d->mutex);
    return d->requisicoes;
}

void TSefazMDFeFalsa::RegistrarSequencia(const QString &chave, const QString &tpEvento, int ultima)
{
    std::lock_guard trava(d->mutex);
    if (const auto it = d->manifestos.find(chave); it != d->manifestos.end())
        it->UltimaSequencia[tpEvento] = ultima;
}

std::optional<TManifestoSefaz> TSefazMDFeFalsa::Manifesto(const QString &chave) const
{
    std::lock_guard trava(d->mutex);
    const auto it = d->manifestos.constFind(chave);
    return it == d->manifestos.cend() ? std::nullopt : std::optional(*it);
}

// --- dispatch ---------------------------------------------------------------------------------

TRespostaFalsa TSefazMDFeFalsa::Private::Envelope(const TServicoSefaz &s, const QByteArray &resultado) const
{
    const QByteArray ns = kNs + "/wsdl/" + s.servico;
    const QByteArray conteudo =
        opcoes.RespostaEscapada ? QString::fromUtf8(resultado).toHtmlEscaped().toUtf8() : resultado;
    const QByteArray elemento = QByteArray(opcoes.ResultadoPrefixado ? "ws:" : "") + s.resultado;
    const QByteArray declaracao = opcoes.ResultadoPrefixado ? " xmlns:ws=\"" + ns + '"' : " xmlns=\"" + ns + '"';
    return TRespostaFalsa::Soap('<' + elemento + declaracao + '>' + conteudo + "</" + elemento + '>');
}

TRespostaFalsa TSefazMDFeFalsa::Private::Atender(const TRequisicaoRecebida &req)
{
    std::lock_guard trava(mutex);
    TRequisicaoSefaz r;
    chaveRegistrada.clear();
    const auto falha = [&](const QString &motivo) {
        r.ErrosSchema = motivo;
        requisicoes << r;
        return TRespostaFalsa::FaultSoap(Escapa(motivo));
    };

    QByteArray acao = req.Cabecalhos.value("soapaction");
    if (acao.isEmpty()) {
        static const QRegularExpression doTipo(u"action=\"([^\"]*)\""_s);
        acao = doTipo.match(QString::fromUtf8(req.Cabecalhos.value("content-type"))).captured(1).toUtf8();
    }
    acao.replace('"', "");
    const TServicoSefaz *servico = nullptr;
    for (const TServicoSefaz &s : kServicos)
        if (acao == kNs + "/wsdl/" + s.servico + '/' + s.operacao)
            servico = &s;
    if (!servico)
        return falha(u"Ação SOAP desconhecida: "_s + QString::fromUtf8(acao));
    r.Servico = QString::fromUtf8(servico->servico);

    DocPtr envelope = Analisa(req.Corpo);
    xmlNode *raiz = envelope ? xmlDocGetRootElement(envelope.get()) : nullptr;
    if (!raiz || Nome(raiz) != "Envelope" || NsDe(raiz) != kNsSoap)
        return falha(u"Envelope SOAP 1.2 inválido"_s);
    const QByteArray nsServico = kNs + "/wsdl/" + servico->servico;
    xmlNode *cabecalho = Filho(Filho(raiz, "Header"), "mdfeCabecMsg");
    xmlNode *dados = Filho(Filho(raiz, "Body"), "mdfeDadosMsg");
    if (!cabecalho || NsDe(cabecalho) != nsServico)
        return falha(u"mdfeCabecMsg ausente ou fora do namespace "_s + QString::fromUtf8(nsServico));
    if (!dados || NsDe(dados) != nsServico)
        return falha(u"mdfeDadosMsg ausente ou fora do namespace "_s + QString::fromUtf8(nsServico));
    const QString textoUF = Texto(Filho(cabecalho, "cUF"));
    const int cUF = textoUF.toInt();
    if (std::find(std::begin(kCodigosUF), std::end(kCodigosUF), cUF) == std::end(kCodigosUF))
        return falha(u"cUF do cabeçalho inválido: "_s + textoUF);
    const QString versaoDados = Texto(Filho(cabecalho, "versaoDados"));

    // The data message; the synchronous reception sends the MDFe gzipped in Base64.
    if (r.Servico == u"MDFeRecepcaoSinc"_s) {
        QString erro;
        r.Xml = Gunzip(QByteArray::fromBase64(Texto(dados).toLatin1()), erro);
        if (!erro.isEmpty())
            return falha(u"MDFe compactado inválido: "_s + erro);
    } else {
        // The message as it came: a signature covers its bytes, not a re-serialised copy.
        static const QRegularExpression conteudo(u"<(?:\\w+:)?mdfeDadosMsg\\b[^>]*>(.*)</(?:\\w+:)?mdfeDadosMsg>"_s,
                                                 QRegularExpression::DotMatchesEverythingOption);
        r.Xml = conteudo.match(QString::fromUtf8(req.Corpo)).captured(1).trimmed().toUtf8();
    }
    DocPtr documento = Analisa(r.Xml);
    xmlNode *msg = documento ? xmlDocGetRootElement(documento.get()) : nullptr;
    if (!msg)
        return falha(u"Mensagem de dados ausente ou mal formada"_s);
    if (NsDe(msg) != kNs)
        return falha(u"Mensagem fora do namespace "_s + QString::fromUtf8(kNs));
    // The message's version: its root's, or that of infMDFe for a lone MDFe.
    const QString versaoMsg = Nome(msg) == "MDFe" ? Atributo(Filho(msg, "infMDFe"), "versao") : Atributo(msg, "versao");
    // distDFeInt carries a layout version of its own ("1.00") under the service's.
    if (versaoDados != versaoMsg && r.Servico != u"MDFeDistribuicaoDFe"_s)
        return falha(u"versaoDados \"%1\" difere da versão da mensagem \"%2\""_s.arg(versaoDados, versaoMsg));

    QByteArray resultado;
    if (r.Servico == u"MDFeStatusServico"_s)
        resultado = Status(r);
    else if (r.Servico == u"MDFeRecepcaoSinc"_s || r.Servico == u"MDFeRecepcao"_s)
        resultado = Recepcao(r, msg, r.Servico == u"MDFeRecepcaoSinc"_s, cUF);
    else if (r.Servico == u"MDFeRetRecepcao"_s)
        resultado = RetRecepcao(r, msg);
    else if (r.Servico == u"MDFeConsulta"_s)
        resultado = Consulta(r, msg, cUF);
    else if (r.Servico == u"MDFeRecepcaoEvento"_s)
        resultado = Evento(r, msg);
    else if (r.Servico == u"MDFeConsNaoEnc"_s)
        resultado = NaoEncerrados(r, msg);
    else
        resultado = Distribuicao(r, msg);
    requisicoes << r;
    if (respostasPerdidas.removeOne(r.Servico))
        return TRespostaFalsa::Queda();
    if (!chaveRegistrada.isEmpty() && dono->AoRegistrarRecepcao && dono->AoRegistrarRecepcao(chaveRegistrada))
        return TRespostaFalsa::Queda();
    return Envelope(*servico, resultado);
}

// xmlsec1 against the test CA, then the CNPJ root of the signing certificate ("ok" when both
// pass; else why, with r.cStat left to the caller).
QString TSefazMDFeFalsa::Private::ConfereAssinatura(const QByteArray &documento, const char *inf,
                                                    const QString &cnpjEmitente)
{
    DocPtr doc = Analisa(documento);
    xmlNode *assinatura = doc ? Filho(xmlDocGetRootElement(doc.get()), "Signature") : nullptr;
    if (!assinatura)
        return u"documento sem assinatura"_s;
    QTemporaryDir pasta;
    const QString arquivo = pasta.filePath(u"assinado.xml"_s);
    QFile f(arquivo);
    if (!f.open(QIODevice::WriteOnly) || f.write(documento) < 0)
        return u"não gravou o documento para conferir"_s;
    f.close();
    QProcess p;
    p.start(u"xmlsec1"_s,
            {u"--verify"_s, u"--trusted-pem"_s, TPkiTeste::Instancia().ArquivoCA, u"--id-attr:Id"_s,
             QString::fromUtf8(kNs + ':' + inf), arquivo});
    if (!p.waitForFinished(30000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return u"assinatura não confere: "_s + QString::fromUtf8(p.readAllStandardError()).simplified().left(300);
    const QString doCertificado = CnpjDoCertificado(assinatura);
    if (doCertificado.left(8) != cnpjEmitente.left(8))
        return u"cnpj-base"_s;
    return u"ok"_s;
}

// --- answers ----------------------------------------------------------------------------------

QByteArray TSefazMDFeFalsa::Private::RetEnvi(int cStat, const QString &xMotivo, int cUF)
{
    const QByteArray xml = "<retEnviMDFe xmlns=\"" + kNs + "\" versao=\"3.00\"><tpAmb>"
        + QByteArray::number(opcoes.Ambiente) + "</tpAmb><cUF>" + QByteArray::number(cUF) + "</cUF><verAplic>"
        + kVerAplic + "</verAplic><cStat>" + QByteArray::number(cStat) + "</cStat><xMotivo>" + Escapa(xMotivo)
        + "</xMotivo></retEnviMDFe>";
    ConfereResposta(xml, Schema(u"retEnviMDFe"_s));
    return xml;
}

QByteArray TSefazMDFeFalsa::Private::Status(TRequisicaoSefaz &r)
{
    r.ErrosSchema = ErrosXsd(r.Xml, Schema(u"consStatServMDFe"_s));
    static const QMap<int, QString> motivos = {{107, u"Serviço em Operação"_s},
                                               {108, u"Serviço Paralisado Momentaneamente (curto prazo)"_s},
                                               {109, u"Serviço Paralisado sem Previsão"_s}};
    int cStat = dono->cStatStatus;
    QString xMotivo = motivos.value(cStat, u"Serviço em Operação"_s);
    if (!r.ErrosSchema.isEmpty()) {
        cStat = 215;
        xMotivo = u"Rejeição: Falha no schema XML"_s;
    } else if (auto rej = TomaRejeicao(r.Servico)) {
        std::tie(cStat, xMotivo) = *rej;
    }
    r.cStat = cStat;
    r.xMotivo = xMotivo;
    const QString agora = Agora();
    const QByteArray xml = "<retConsStatServMDFe xmlns=\"" + kNs + "\" versao=\"3.00\"><tpAmb>"
        + QByteArray::number(opcoes.Ambiente) + "</tpAmb><verAplic>" + kVerAplic + "</verAplic><cStat>"
        + QByteArray::number(cStat) + "</cStat><xMotivo>" + Escapa(xMotivo) + "</xMotivo><cUF>35</cUF><dhRecbto>"
        + agora.toUtf8() + "</dhRecbto><tMed>" + QByteArray::number(dono->tMedStatus) + "</tMed>"
        + (cStat == 107 ? QByteArray() : "<dhRetorno>" + agora.toUtf8() + "</dhRetorno>") + "</retConsStatServMDFe>";
    ConfereResposta(xml, Schema(u"retConsStatServMDFe"_s));
    return xml;
}

QByteArray TSefazMDFeFalsa::Private::ProtMDFe(const TManifestoSefaz &m) const
{
    return "<protMDFe versao=\"3.00\"><infProt Id=\"MDFe" + m.nProt.toUtf8() + "\"><tpAmb>"
        + QByteArray::number(opcoes.Ambiente) + "</tpAmb><verAplic>" + kVerAplic + "</verAplic><chMDFe>"
        + m.Chave.toUtf8() + "</chMDFe><dhRecbto>" + m.dhRecbto.toUtf8() + "</dhRecbto><nProt>" + m.nProt.toUtf8()
        + "</nProt><digVal>" + m.digVal.toUtf8() + "</digVal><cStat>" + QByteArray::number(m.cStat == 110 ? 110 : 100)
        + "</cStat><xMotivo>" + Escapa(m.xMotivo) + "</xMotivo></infProt></protMDFe>";
}

// Checks one signed MDFe and registers it; the cStat and reason of its protocol or rejection.
std::pair<int, QString> TSefazMDFeFalsa::Private::Autorizar(xmlNode *mdfe, const QByteArray &texto,
                                                            QByteArray &protocolo)
{
    xmlNode *inf = Filho(mdfe, "infMDFe");
    xmlNode *ide = Filho(inf, "ide");
    const QString chave = Atributo(inf, "Id").mid(4);
    const QString cnpj = Texto(Filho(Filho(inf, "emit"), "CNPJ")) + Texto(Filho(Filho(inf, "emit"), "CPF"));
    const int serie = Texto(Filho(ide, "serie")).toInt();
    const int numero = Texto(Filho(ide, "nMDF")).toInt();

    if (Texto(Filho(ide, "tpAmb")).toInt() != opcoes.Ambiente)
        return {252, u"Rejeição: Ambiente informado diverge do Ambiente de recebimento"_s};
    if (const auto it = manifestos.constFind(chave); it != manifestos.cend())
        return {204, u"Rejeição: Duplicidade de MDF-e [nProt:%1]"_s.arg(it->nProt)};
    for (const TManifestoSefaz &m : std::as_const(manifestos))
        if (m.CNPJ == cnpj && m.Serie == serie && m.Numero == numero)
            return {539,
                    u"Rejeição: Duplicidade de MDF-e, com diferença na Chave de Acesso [chMDFe:%1][nProt:%2]"_s.arg(
                        m.Chave, m.nProt)};
    if (auto rej = TomaRejeicao(u"MDFeRecepcao"_s))
        return *rej;

    TManifestoSefaz m;
    m.Chave = chave;
    m.CNPJ = cnpj;
    m.Serie = serie;
    m.Numero = numero;
    m.cStat = dono->cStatAutorizacao;
    m.xMotivo = m.cStat == 110 ? u"Uso Denegado"_s : u"Autorizado o uso do MDF-e"_s;
    m.nProt = NovoProtocolo(chave.left(2).toInt());
    m.dhRecbto = Agora();
    m.digVal = dono->DigValErrado ? u"AAAAAAAAAAAAAAAAAAAAAAAAAAA="_s : Texto(Busca(mdfe, "DigestValue"));
    m.MDFe = texto;
    m.NSU = u"%1"_s.arg(++contadorNsu, 15, 10, QChar(u'0'));
    m.ProtMDFe = ProtMDFe(m);
    protocolo = m.ProtMDFe;
    manifestos.insert(chave, m);
    chaveRegistrada = chave;
    return {m.cStat, m.xMotivo};
}

QByteArray TSefazMDFeFalsa::Private::Recepcao(TRequisicaoSefaz &r, xmlNode *raiz, bool sincrona, int cUFCabecalho)
{
    QList<xmlNode *> documentos;
    if (sincrona) {
        documentos << raiz;
    } else {
        for (xmlNode *c = raiz->children; c; c = c->next)
            if (c->type == XML_ELEMENT_NODE && Nome(c) == "MDFe")
                documentos << c;
    }
    // Signature first (an unsigned document is refused as such), then the schemas.
    int cStat = 0;
    QString xMotivo;
    QStringList assinaturas;
    const QList<QByteArray> trechos = TrechosMDFe(r.Xml);
    for (qsizetype i = 0; i < documentos.size(); ++i) {
        xmlNode *emitente = Filho(Filho(documentos[i], "infMDFe"), "emit");
        const QString a = ConfereAssinatura(trechos.value(i), "infMDFe",
                                            Texto(Filho(emitente, "CNPJ")) + Texto(Filho(emitente, "CPF")));
        if (a != u"ok"_s && a != u"cnpj-base"_s)
            assinaturas << a;
        if (a == u"cnpj-base"_s && !cStat) {
            cStat = 213;
            xMotivo = u"Rejeição: CNPJ-Base do Emitente difere do CNPJ-Base do Certificado Digital"_s;
        } else if (a != u"ok"_s && !cStat) {
            cStat = 297;
            xMotivo = u"Rejeição: Assinatura difere do calculado ["_s + a.left(200) + u']';
        }
    }
    // A valid signature with another company's certificate is still a valid request.
    r.Assinatura = assinaturas.isEmpty() ? u"ok"_s : assinaturas.join(u"; "_s);
    QString erros = ErrosXsd(r.Xml, Schema(sincrona ? u"mdfe"_s : u"enviMDFe"_s));
    // The main schema skips the modal group: each is checked against its modal's schema.
    static const QMap<QByteArray, QString> modais = {{"rodo", u"mdfeModalRodoviario"_s},
                                                     {"aereo", u"mdfeModalAereo"_s},
                                                     {"aquav", u"mdfeModalAquaviario"_s},
                                                     {"ferrov", u"mdfeModalFerroviario"_s}};
    for (xmlNode *mdfe : std::as_const(documentos)) {
        xmlNode *modal = PrimeiroElemento(Busca(mdfe, "infModal"));
        if (!modais.contains(Nome(modal)))
            erros += u"grupo do modal ausente ou desconhecido em infModal"_s;
        else
            erros += ErrosXsd(Serializa(modal), Schema(modais.value(Nome(modal))));
    }
    r.ErrosSchema = erros;
    if (!cStat && !erros.isEmpty()) {
        cStat = 215;
        xMotivo = (u"Rejeição: Falha no schema XML ["_s + erros.simplified()).left(250) + u']';
    }
    const int cUF = Texto(Filho(Filho(Filho(documentos.value(0), "infMDFe"), "ide"), "cUF")).toInt();
    if (!cStat && cUF != cUFCabecalho) {
        cStat = 226;
        xMotivo = u"Rejeição: Código da UF do Emitente diverge da UF autorizadora"_s;
    }

    if (sincrona) {
        QByteArray protocolo;
        if (!cStat)
            std::tie(cStat, xMotivo) = Autorizar(raiz, trechos.value(0), protocolo);
        r.cStat = cStat;
        r.xMotivo = xMotivo;
        const QByteArray xml = "<retMDFe xmlns=\"" + kNs + "\" versao=\"3.00\"><tpAmb>"
            + QByteArray::number(opcoes.Ambiente) + "</tpAmb><cUF>" + QByteArray::number(cUFCabecalho)
            + "</cUF><verAplic>" + kVerAplic + "</verAplic><cStat>" + QByteArray::number(cStat) + "</cStat><xMotivo>"
            + Escapa(xMotivo) + "</xMotivo>" + protocolo + "</retMDFe>";
        ConfereResposta(xml, Schema(u"retMDFe"_s));
        return xml;
    }
    if (!cStat)
        if (auto rej = TomaRejeicao(r.Servico))
            std::tie(cStat, xMotivo) = *rej;
    if (cStat) {
        r.cStat = cStat;
        r.xMotivo = xMotivo;
        return RetEnvi(cStat, xMotivo, cUFCabecalho);
    }
    TRecibo recibo;
    recibo.nRec = u"%1%2"_s.arg(cUFCabecalho, 2, 10, QChar(u'0')).arg(++contadorRec, 13, 10, QChar(u'0'));
    for (qsizetype i = 0; i < documentos.size(); ++i) {
        QByteArray protocolo;
        const auto res = Autorizar(documentos[i], trechos.value(i), protocolo);
        recibo.chaves << Atributo(Filho(documentos[i], "infMDFe"), "Id").mid(4);
        recibo.rejeicoes << res;
    }
    recibos.insert(recibo.nRec, recibo);
    r.cStat = 103;
    r.xMotivo = u"Arquivo recebido com sucesso"_s;
    const QByteArray xml = "<retEnviMDFe xmlns=\"" + kNs + "\" versao=\"3.00\"><tpAmb>"
        + QByteArray::number(opcoes.Ambiente) + "</tpAmb><cUF>" + QByteArray::number(cUFCabecalho) + "</cUF><verAplic>"
        + kVerAplic + "</verAplic><cStat>103</cStat><xMotivo>" + Escapa(r.xMotivo) + "</xMotivo><infRec><nRec>"
        + recibo.nRec.toUtf8() + "</nRec><dhRecbto>" + Agora().toUtf8()
        + "</dhRecbto><tMed>1</tMed></infRec></retEnviMDFe>";
    ConfereResposta(xml, Schema(u"retEnviMDFe"_s));
    return xml;
}

QByteArray TSefazMDFeFalsa::Private::RetRecepcao(TRequisicaoSefaz &r, xmlNode *raiz)
{
    r.ErrosSchema = ErrosXsd(r.Xml, Schema(u"consReciMDFe"_s));
    const QString nRec = Texto(Filho(raiz, "nRec"));
    int cStat = 104;
    QString xMotivo = u"Lote processado"_s;
    QByteArray protocolos;
    const auto it = recibos.constFind(nRec);
    if (!r.ErrosSchema.isEmpty()) {
        cStat = 215;
        xMotivo = u"Rejeição: Falha no schema XML"_s;
    } else if (auto rej = TomaRejeicao(r.Servico)) {
        std::tie(cStat, xMotivo) = *rej;
    } else if (it == recibos.cend()) {
        cStat = 106;
        xMotivo = u"Lote não localizado"_s;
    } else if (dono->ConsultasEmProcessamento > 0) {
        --dono->ConsultasEmProcessamento;
        cStat = 105;
        xMotivo = u"Lote em processamento"_s;
    } else {
        for (const QString &chave : it->chaves)
            if (const auto m = manifestos.constFind(chave); m != manifestos.cend())
                protocolos += m->ProtMDFe;
    }
    r.cStat = cStat;
    r.xMotivo = xMotivo;
    const QByteArray xml = "<retConsReciMDFe xmlns=\"" + kNs + "\" versao=\"3.00\"><tpAmb>"
        + QByteArray::number(opcoes.Ambiente) + "</tpAmb><verAplic>" + kVerAplic + "</verAplic><nRec>" + Escapa(nRec)
        + "</nRec><cStat>" + QByteArray::number(cStat) + "</cStat><xMotivo>" + Escapa(xMotivo) + "</xMotivo><cUF>"
        + nRec.left(2).toUtf8() + "</cUF>" + protocolos + "</retConsReciMDFe>";
    ConfereResposta(xml, Schema(u"retConsReciMDFe"_s));
    return xml;
}

QByteArray TSefazMDFeFalsa::Private::Consulta(TRequisicaoSefaz &r, xmlNode *raiz, int cUFCabecalho)
{
    r.ErrosSchema = ErrosXsd(r.Xml, Schema(u"consSitMDFe"_s));
    const QString chave = Texto(Filho(raiz, "chMDFe"));
    int cStat = 0;
    QString xMotivo;
    const auto it = manifestos.constFind(chave);
    if (!r.ErrosSchema.isEmpty()) {
        cStat = 215;
        xMotivo = u"Rejeição: Falha no schema XML"_s;
    } else if (chave.left(2).toInt() != cUFCabecalho) {
        cStat = 226;
        xMotivo = u"Rejeição: Código da UF do cabeçalho diverge da UF da chave de acesso"_s;
    } else if (Texto(Filho(raiz, "tpAmb")).toInt() != opcoes.Ambiente) {
        cStat = 252;
        xMotivo = u"Rejeição: Ambiente informado diverge do Ambiente de recebimento"_s;
    } else if (auto rej = TomaRejeicao(r.Servico)) {
        std::tie(cStat, xMotivo) = *rej;
    } else if (it == manifestos.cend()) {
        cStat = 217;
        xMotivo = u"Rejeição: MDF-e não consta na base de dados da SEFAZ"_s;
    } else {
        cStat = it->cStat;
        static const QMap<int, QString> motivos = {{100, u"Autorizado o uso do MDF-e"_s},
                                                   {110, u"Uso Denegado"_s},
                                                   {101, u"Cancelamento de MDF-e homologado"_s},
                                                   {132, u"Encerramento de MDF-e homologado"_s}};
        xMotivo = motivos.value(cStat);
    }
    r.cStat = cStat;
    r.xMotivo = xMotivo;
    QByteArray corpo = "<retConsSitMDFe xmlns=\"" + kNs + "\" versao=\"3.00\"><tpAmb>"
        + QByteArray::number(opcoes.Ambiente) + "</tpAmb><verAplic>" + kVerAplic + "</verAplic><cStat>"
        + QByteArray::number(cStat) + "</cStat><xMotivo>" + Escapa(xMotivo) + "</xMotivo><cUF>"
        + QByteArray::number(cUFCabecalho) + "</cUF>";
    QByteArray eventos;
    if (it != manifestos.cend() && cStat == it->cStat) {
        corpo += it->ProtMDFe;
        for (const TEventoSefaz &e : it->Eventos) {
            eventos += e.ProcEvento;
            ConfereResposta(e.ProcEvento, Schema(u"procEventoMDFe"_s));
        }
    }
    // The schema admits one child in each procEventoMDFe: the answer is checked without them.
    ConfereResposta(corpo + "</retConsSitMDFe>", Schema(u"retConsSitMDFe"_s));
    return corpo + eventos + "</retConsSitMDFe>";
}

QByteArray TSefazMDFeFalsa::Private::Evento(TRequisicaoSefaz &r, xmlNode *raiz)
{
    xmlNode *inf = Filho(raiz, "infEvento");
    const QString cnpj = Texto(Filho(inf, "CNPJ")) + Texto(Filho(inf, "CPF"));
    const QString chave = Texto(Filho(inf, "chMDFe"));
    const QString tpEvento = Texto(Filho(inf, "tpEvento"));
    const int nSeq = Texto(Filho(inf, "nSeqEvento")).toInt();
    const int cOrgao = Texto(Filho(inf, "cOrgao")).toInt();
    xmlNode *detalhe = PrimeiroElemento(Filho(inf, "detEvento"));

    r.Assinatura = ConfereAssinatura(r.Xml, "infEvento", cnpj);
    QString erros = ErrosXsd(r.Xml, Schema(u"eventoMDFe"_s));
    if (!kDetalhes.contains(QString::fromUtf8(Nome(detalhe))))
        erros += u"detalhe do evento desconhecido: "_s + QString::fromUtf8(Nome(detalhe));
    else
        // The DF-e inclusion's element lives in a schema file of another name.
        erros += ErrosXsd(Serializa(detalhe), Schema(QString::fromUtf8(Nome(detalhe)) == u"evIncDFeMDFe"_s
                                                         ? u"evInclusaoDFeMDFe"_s
                                                         : QString::fromUtf8(Nome(detalhe))));
    r.ErrosSchema = erros;

    int cStat = 0;
    QString xMotivo;
    const auto it = manifestos.find(chave);
    const QString idEvento = Atributo(inf, "Id");
    const QString idBase = u"ID"_s + tpEvento + chave;
    if (r.Assinatura == u"cnpj-base"_s) {
        r.Assinatura = u"ok"_s;
        cStat = 213;
        xMotivo = u"Rejeição: CNPJ-Base do Emitente difere do CNPJ-Base do Certificado Digital"_s;
    } else if (r.Assinatura != u"ok"_s) {
        cStat = 297;
        xMotivo = u"Rejeição: Assinatura difere do calculado ["_s + r.Assinatura.left(200) + u']';
    } else if (!erros.isEmpty()) {
        cStat = 215;
        xMotivo = (u"Rejeição: Falha no schema XML ["_s + erros.simplified()).left(250) + u']';
    } else if (Texto(Filho(inf, "tpAmb")).toInt() != opcoes.Ambiente) {
        cStat = 252;
        xMotivo = u"Rejeição: Ambiente informado diverge do Ambiente de recebimento"_s;
    } else if (idEvento != idBase + u"%1"_s.arg(nSeq, 2, 10, QChar(u'0'))
               && idEvento != idBase + u"%1"_s.arg(nSeq, 3, 10, QChar(u'0'))) {
        cStat = 490;
        xMotivo = u"Rejeição: Id do evento diverge da composição de tpEvento, chMDFe e nSeqEvento"_s;
    } else if (auto rej = TomaRejeicao(r.Servico)) {
        std::tie(cStat, xMotivo) = *rej;
    } else if (it == manifestos.end()) {
        cStat = 217;
        xMotivo = u"Rejeição: MDF-e não consta na base de dados da SEFAZ"_s;
    } else if (it->CNPJ != cnpj) {
        cStat = 489;
        xMotivo = u"Rejeição: CNPJ do autor do evento difere do emitente do MDF-e"_s;
    } else if ((tpEvento == u"110111"_s || tpEvento == u"110112"_s) && Texto(Filho(detalhe, "nProt")) != it->nProt) {
        cStat = 222;
        xMotivo = u"Rejeição: Protocolo de Autorização de Uso difere do cadastrado"_s;
    } else if (nSeq != it->UltimaSequencia.value(tpEvento) + 1) {
        cStat = 573;
        xMotivo =
            u"Rejeição: Duplicidade de evento (sequência esperada %1)"_s.arg(it->UltimaSequencia.value(tpEvento) + 1);
    } else if (it->cStat == 101) {
        cStat = 218;
        xMotivo = u"Rejeição: MDF-e já está cancelado na base de dados da SEFAZ"_s;
    } else if (it->cStat == 132 && (tpEvento == u"110111"_s || tpEvento == u"110112"_s)) {
        cStat = 609;
        xMotivo = u"Rejeição: MDF-e já está encerrado na base de dados da SEFAZ"_s;
    } else if (it->cStat != 100) {
        cStat = 221;
        xMotivo = u"Rejeição: MDF-e não autorizado"_s;
    } else {
        cStat = dono->EventoNaoVinculado ? 136 : 135;
        xMotivo = cStat == 136 ? u"Evento registrado, mas não vinculado a MDF-e"_s
                               : u"Evento registrado e vinculado a MDF-e"_s;
    }
    r.cStat = cStat;
    r.xMotivo = xMotivo;

    static const QMap<QString, QString> nomes = {
        {u"110111"_s, u"Cancelamento"_s},
        {u"110112"_s, u"Encerramento"_s},
        {u"110114"_s, u"Inclusao Condutor"_s},
        {u"110115"_s, u"Inclusao DF-e"_s}};
    const bool registrado = cStat == 135 || cStat == 136;
    const QString nProt = registrado ? NovoProtocolo(chave.left(2).toInt()) : QString();
    const QString chaveResposta = dono->EventoDeOutraChave && chave.size() == 44
        ? chave.left(25) + u"%1"_s.arg(chave.mid(25, 9).toLongLong() + 1, 9, 10, QChar(u'0')) + chave.mid(34)
        : chave;
    QByteArray ret = "<retEventoMDFe xmlns=\"" + kNs + "\" versao=\"3.00\"><infEvento"
        + (registrado ? " Id=\"ID" + nProt.toUtf8() + '"' : QByteArray()) + "><tpAmb>"
        + QByteArray::number(opcoes.Ambiente) + "</tpAmb><verAplic>" + kVerAplic + "</verAplic><cOrgao>"
        + QByteArray::number(cOrgao) + "</cOrgao><cStat>" + QByteArray::number(cStat) + "</cStat><xMotivo>"
        + Escapa(xMotivo) + "</xMotivo>";
    if (registrado || chave.size() == 44)
        ret += "<chMDFe>" + chaveResposta.toUtf8() + "</chMDFe>";
    if (registrado)
        ret += "<tpEvento>" + tpEvento.toUtf8() + "</tpEvento><xEvento>" + Escapa(nomes.value(tpEvento, u"Evento"_s))
            + "</xEvento><nSeqEvento>" + QByteArray::number(nSeq) + "</nSeqEvento><dhRegEvento>" + Agora().toUtf8()
            + "</dhRegEvento><nProt>" + nProt.toUtf8() + "</nProt>";
    ret += "</infEvento></retEventoMDFe>";
    ConfereResposta(ret, Schema(u"retEventoMDFe"_s));

    if (registrado && it != manifestos.end()) {
        TEventoSefaz e;
        e.tpEvento = tpEvento;
        e.nSeqEvento = nSeq;
        e.nProt = nProt;
        e.ProcEvento = "<procEventoMDFe xmlns=\"" + kNs + "\" versao=\"3.00\">" + r.Xml + ret + "</procEventoMDFe>";
        it->Eventos << e;
        it->UltimaSequencia[tpEvento] = nSeq;
        if (tpEvento == u"110111"_s)
            it->cStat = 101;
        else if (tpEvento == u"110112"_s)
            it->cStat = 132;
    }
    return ret;
}

QByteArray TSefazMDFeFalsa::Private::NaoEncerrados(TRequisicaoSefaz &r, xmlNode *raiz)
{
    r.ErrosSchema = ErrosXsd(r.Xml, Schema(u"consMDFeNaoEnc"_s));
    const QString documento = Texto(Filho(raiz, "CNPJ")) + Texto(Filho(raiz, "CPF"));
    int cStat = 112;
    QString xMotivo = u"Consulta não encerrados não localizou MDF-e nessa situação"_s;
    QByteArray itens;
    if (!r.ErrosSchema.isEmpty()) {
        cStat = 215;
        xMotivo = u"Rejeição: Falha no schema XML"_s;
    } else if (auto rej = TomaRejeicao(r.Servico)) {
        std::tie(cStat, xMotivo) = *rej;
    } else {
        for (const TManifestoSefaz &m : std::as_const(manifestos))
            if (m.CNPJ == documento && m.cStat == 100)
                itens += "<infMDFe><chMDFe>" + m.Chave.toUtf8() + "</chMDFe><nProt>" + m.nProt.toUtf8()
                    + "</nProt></infMDFe>";
        if (!itens.isEmpty()) {
            cStat = 111;
            xMotivo = u"Consulta não encerrados localizou MDF-e nessa situação"_s;
        }
    }
    r.cStat = cStat;
    r.xMotivo = xMotivo;
    const QByteArray xml = "<retConsMDFeNaoEnc xmlns=\"" + kNs + "\" versao=\"3.00\"><tpAmb>"
        + QByteArray::number(opcoes.Ambiente) + "</tpAmb><verAplic>" + kVerAplic + "</verAplic><cStat>"
        + QByteArray::number(cStat) + "</cStat><xMotivo>" + Escapa(xMotivo) + "</xMotivo><cUF>35</cUF>" + itens
        + "</retConsMDFeNaoEnc>";
    ConfereResposta(xml, Schema(u"retConsMDFeNaoEnc"_s));
    return xml;
}

// No official schema of this folder covers distDFeInt with the key query: checked by shape.
QByteArray TSefazMDFeFalsa::Private::Distribuicao(TRequisicaoSefaz &r, xmlNode *raiz)
{
    const QString documento = Texto(Filho(raiz, "CNPJ")) + Texto(Filho(raiz, "CPF"));
    static const QRegularExpression nsu(u"^\\d{15}$"_s);
    QStringList erros;
    if (Nome(raiz) != "distDFeInt")
        erros << u"raiz deve ser distDFeInt"_s;
    if (Atributo(raiz, "versao").isEmpty())
        erros << u"sem versao"_s;
    if (Texto(Filho(raiz, "tpAmb")) != u"1"_s && Texto(Filho(raiz, "tpAmb")) != u"2"_s)
        erros << u"tpAmb inválido"_s;
    if (documento.size() != 14 && documento.size() != 11)
        erros << u"CNPJ/CPF inválido"_s;
    xmlNode *distNSU = Filho(raiz, "distNSU");
    xmlNode *consNSU = Filho(raiz, "consNSU");
    xmlNode *consCh = Filho(raiz, "consChMDFe");
    if (int(bool(distNSU)) + int(bool(consNSU)) + int(bool(consCh)) != 1)
        erros << u"deve haver um de distNSU, consNSU e consChMDFe"_s;
    else if (distNSU && !nsu.match(Texto(Filho(distNSU, "ultNSU"))).hasMatch())
        erros << u"ultNSU deve ter 15 dígitos"_s;
    else if (consNSU && !nsu.match(Texto(Filho(consNSU, "NSU"))).hasMatch())
        erros << u"NSU deve ter 15 dígitos"_s;
    else if (consCh && Texto(Filho(consCh, "chMDFe")).size() != 44)
        erros << u"chMDFe deve ter 44 dígitos"_s;
    r.ErrosSchema = erros.join(u"; "_s);

    int cStat = 137;
    QString xMotivo = u"Nenhum documento localizado"_s;
    QByteArray lote;
    QString ultimo = u"%1"_s.arg(0, 15, 10, QChar(u'0'));
    const QString maximo = u"%1"_s.arg(contadorNsu, 15, 10, QChar(u'0'));
    if (!erros.isEmpty()) {
        cStat = 215;
        xMotivo = u"Rejeição: Falha no schema XML"_s;
    } else if (auto rej = TomaRejeicao(r.Servico)) {
        std::tie(cStat, xMotivo) = *rej;
    } else {
        const QString desde = distNSU ? Texto(Filho(distNSU, "ultNSU")) : QString();
        for (const TManifestoSefaz &m : std::as_const(manifestos)) {
            const bool quer = distNSU ? m.NSU > desde
                : consNSU             ? m.NSU == Texto(Filho(consNSU, "NSU"))
                                      : m.Chave == Texto(Filho(consCh, "chMDFe"));
            if (!quer || m.CNPJ != documento)
                continue;
            const QByteArray proc =
                "<mdfeProc xmlns=\"" + kNs + "\" versao=\"3.00\">" + m.MDFe + m.ProtMDFe + "</mdfeProc>";
            ConfereResposta(proc, Schema(u"procMDFe"_s));
            lote += "<docZip NSU=\"" + m.NSU.toUtf8() + "\" schema=\"procMDFe_v3.00.xsd\">" + GzipTeste(proc).toBase64()
                + "</docZip>";
            for (const TEventoSefaz &e : m.Eventos)
                lote += "<docZip NSU=\"" + m.NSU.toUtf8() + "\" schema=\"procEventoMDFe_v3.00.xsd\">"
                    + GzipTeste(e.ProcEvento).toBase64() + "</docZip>";
            ultimo = std::max(ultimo, m.NSU);
        }
        // Asked by last NSU, the extra documents past it come; otherwise they follow the
        // manifest's. The batch's last NSU covers them.
        static const QRegularExpression nsuExtra(u"NSU=\"(\\d{15})\""_s);
        const bool comProprios = !lote.isEmpty();
        for (const QByteArray &extra : std::as_const(dono->DocumentosExtrasDistribuicao)) {
            const QString nsuDoExtra = nsuExtra.match(QString::fromUtf8(extra)).captured(1);
            if (distNSU ? nsuDoExtra <= desde : !comProprios)
                continue;
            lote += extra;
            ultimo = std::max(ultimo, nsuDoExtra);
        }
        if (!lote.isEmpty()) {
            cStat = 138;
            xMotivo = u"Documento localizado"_s;
        }
    }
    r.cStat = cStat;
    r.xMotivo = xMotivo;
    const QByteArray xml = "<retDistDFeInt xmlns=\"" + kNs + "\" versao=\"1.00\"><tpAmb>"
        + QByteArray::number(opcoes.Ambiente) + "</tpAmb><verAplic>" + kVerAplic + "</verAplic><cStat>"
        + QByteArray::number(cStat) + "</cStat><xMotivo>" + Escapa(xMotivo) + "</xMotivo><dhResp>"
        + Agora().left(19).toUtf8() + "</dhResp><ultNSU>" + ultimo.toUtf8() + "</ultNSU><maxNSU>" + maximo.toUtf8()
        + "</maxNSU>" + (lote.isEmpty() ? QByteArray() : "<loteDistDFeInt>" + lote + "</loteDistDFeInt>")
        + "</retDistDFeInt>";
    const QString schemaDist = QDir(pastaSchemas).filePath(u"../MDFeDistDFe/retDistDFeInt_v1.00.xsd"_s);
    if (QFile::exists(schemaDist))
        ConfereResposta(xml, schemaDist);
    return xml;
}

QString TSefazMDFeFalsa::PreparaPastaBase(const QString &pasta) const
{
    const QString lista = pasta + u"/servicos-falsos.ini"_s;
    EscreverListaServicos(lista);
    const TDadosCertificado dados =
        TRepositorioCertificados().Importar(TPkiTeste::Instancia().ClientePfx, TPkiTeste::kSenha);
    QFile ini(pasta + u"/configmdfe.ini"_s);
    EXPECT_TRUE(ini.open(QIODevice::WriteOnly)) << ini.fileName().toStdString();
    ini.write("[CertificadoMDFe]\n" + QByteArray(TPkiTeste::kCnpjCliente) + '=' + dados.NumeroSerie.toUtf8() + '\n');
    return lista;
}
