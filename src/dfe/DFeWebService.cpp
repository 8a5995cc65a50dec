/*
 * Runs one SOAP call as a fixed sequence whose steps descendants override. Executar prepares the
 * service fields, ExecutarChamada builds, saves, sends and handles, and FinalizarServico closes.
 * Data moves through the public fields: DadosMsg goes into EnvelopeSoap, the raw answer lands in
 * RetornoWS, and RetWS is left for the descendant's TratarResposta to fill before SalvarResposta
 * writes it. A required step that was not overridden reports itself through GerarException with
 * the run-time class name. Failures pass through the owner's events, which may ask for a retry or
 * absorb them, except for held-back requests and unwritten files, which always go up.
 */
#include "DFeWebService.h"

#include "REZaVOvUtil.h"
#include "TextoExcecao.h"
#include "ZORoXmlWriter.h"
#include "http/HttpCliente.h"
#include "util/GravacaoArquivo.h"
#include "util/Respondedor.h"

#include <QDateTime>
#include <QDir>

#include <cxxabi.h>

#include <cstdlib>
#include <typeinfo>

using namespace Qt::StringLiterals;

namespace {
// The class name of the run-time type, without namespaces ("TMDFeStatusServico").
QString NomeDoTipo(const std::type_info &tipo)
{
    int status = 0;
    // The buffer comes from malloc, hence std::free below, which accepts the null of a failed
    // call. In that case the mangled name is used instead.
    char *nome = abi::__cxa_demangle(tipo.name(), nullptr, nullptr, &status);
    QString texto = status == 0 && nome ? QString::fromLatin1(nome) : QString::fromLatin1(tipo.name());
    std::free(nome);
    return texto.section(u"::"_s, -1);
}
} // namespace

// The owner is kept by reference and must outlive this object.
TDFeWebService::TDFeWebService(TREZaVOv &owner)
    : SoapEnvelopeAtributtes(u"xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
                             "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" "
                             "xmlns:soap12=\"http://www.w3.org/2003/05/soap-envelope\""_s)
    , m_owner(owner)
{
}

TDFeWebService::~TDFeWebService() = default;

QString TDFeWebService::NomeClasse() const
{
    // Dereferencing this gives the dynamic type, so messages name the descendant. Called from a
    // constructor or destructor of this class it would name the base.
    return NomeDoTipo(typeid(*this));
}

// InicializarServico calls this at the start of each call, so a value put into DadosMsg before
// Executar is lost. URL, Servico, SoapAction and EnvelopeSoap are not touched here.
void TDFeWebService::Clear()
{
    DadosMsg.clear();
    RetornoWS.clear();
    RetWS.clear();
    Msg.clear();
    PedidoPodeTerChegado = false;
}

void TDFeWebService::FazerLog(const QString &msg, bool exibir)
{
    if (msg.isEmpty())
        return;
    // The component's log handler goes first; the alert appears only if it left the message
    // unhandled, the caller asked for display and the Visualizar setting is on.
    bool tratado = false;
    m_owner.FazerLog(msg, tratado);
    if (!tratado && exibir && Configuracoes().WebServices().Visualizar)
        ExibeAlerta(msg, TTipoAlerta::TAPressioneESC);
}

void TDFeWebService::GerarException(const QString &msg, const std::exception *e)
{
    m_owner.GerarException(msg, e);
}

// Clear must come first, because the steps after it fill fields for this call. Each value is
// checked right after its step, so the message names the first one missing.
void TDFeWebService::InicializarServico()
{
    Clear();
    DefinirURL();
    if (URL.isEmpty())
        GerarException(u"URL não definida para: "_s + NomeClasse());
    DefinirServicoEAction();
    if (Servico.isEmpty())
        GerarException(u"Servico não definido para: "_s + NomeClasse());
    if (SoapAction.isEmpty())
        GerarException(u"SoapAction não definido para: "_s + NomeClasse());
    // A descendant whose service takes no action gives "*", which passes the emptiness check above
    // and is then sent as an empty action.
    if (SoapAction == u"*"_s)
        SoapAction.clear();
}

void TDFeWebService::DefinirServicoEAction()
{
    Servico.clear();
    SoapAction.clear();
    GerarException(u"DefinirServicoEAction não implementado para: "_s + NomeClasse());
}

void TDFeWebService::DefinirURL()
{
    GerarException(u"DefinirURL não implementado para: "_s + NomeClasse());
}

void TDFeWebService::DefinirDadosMsg()
{
    DadosMsg.clear();
    GerarException(u"DefinirDadosMsg não implementado para: "_s + NomeClasse());
}

bool TDFeWebService::TratarResposta()
{
    GerarException(u"TratarResposta não implementado para: "_s + NomeClasse());
    return false;
}

QString TDFeWebService::GerarVersaoDadosSoap()
{
    GerarException(u"GerarVersaoDadosSoap não implementado para: "_s + NomeClasse());
    return {};
}

void TDFeWebService::DefinirDadosIntegrador()
{
    // No integrator is ever linked (TREZaVOv::TemIntegrador).
}

// Reached only when HeaderElement is not empty. GerarVersaoDadosSoap raises in this class, so a
// descendant either overrides it or empties HeaderElement.
QString TDFeWebService::GerarCabecalhoSoap()
{
    return GerarUFSoap() + GerarVersaoDadosSoap();
}

QString TDFeWebService::GerarUFSoap()
{
    return u"<cUF>%1</cUF>"_s.arg(Configuracoes().WebServices().UFCodigo());
}

// Fourteen digits, down to the second, read anew at each use, so the request and the answer of one
// call may carry different stamps.
QString TDFeWebService::GerarPrefixoArquivo() const
{
    return QDateTime::currentDateTime().toString(u"yyyyMMddHHmmss"_s);
}

QString TDFeWebService::ObterUrlWsdl() const
{
    return m_owner.GetNameSpaceURI() + u"/wsdl/"_s;
}

// DadosMsg is inserted as it stands, without escaping, so it must already be well-formed XML and
// carry no XML declaration of its own. Servico serves as the namespace of both the header and the
// body element.
void TDFeWebService::DefinirEnvelopeSoap()
{
    const QString &p = SoapVersion;
    QString texto = u"<"_s + p + u":Envelope "_s + SoapEnvelopeAtributtes + u'>';
    if (!HeaderElement.isEmpty())
        texto += u"<"_s + p + u":Header><"_s + HeaderElement + u" xmlns=\""_s + Servico + u"\">"_s
               + GerarCabecalhoSoap() + u"</"_s + HeaderElement + u"></"_s + p + u":Header>"_s;
    texto += u"<"_s + p + u":Body><"_s + BodyElement + u" xmlns=\""_s + Servico + u"\">"_s + DadosMsg + u"</"_s
           + BodyElement + u"></"_s + p + u":Body></"_s + p + u":Envelope>"_s;
    EnvelopeSoap = texto;
}

void TDFeWebService::Salvar(const QString &nome, const QString &conteudo, bool utf8)
{
    // Prefixes may carry a batch number, receipt or key from an answer: never a folder.
    m_owner.Gravar(nome, conteudo, {}, utf8, true);
}

void TDFeWebService::SalvarEnvio()
{
    if (ArqEnv.isEmpty())
        return;
    // Taken once so both files share it: with ArqEnv "abc" they end in "-abc.xml" and
    // "-abc-soap.xml". The two settings are independent, one for the message and one for the whole
    // envelope.
    const QString prefixo = GerarPrefixoArquivo();
    if (Configuracoes().Geral().Salvar)
        Salvar(prefixo + u'-' + ArqEnv + u".xml"_s, DadosMsg, XmlEstaAssinado(DadosMsg));
    if (Configuracoes().WebServices().Salvar)
        Salvar(prefixo + u'-' + ArqEnv + u"-soap.xml"_s, EnvelopeSoap, XmlEstaAssinado(EnvelopeSoap));
}

void TDFeWebService::SalvarResposta()
{
    if (ArqResp.isEmpty())
        return;
    const QString prefixo = GerarPrefixoArquivo();
    // The first file holds the extracted answer, the second the raw text from the transport.
    if (Configuracoes().Geral().Salvar)
        Salvar(prefixo + u'-' + ArqResp + u".xml"_s, RetWS, true);
    if (Configuracoes().WebServices().Salvar)
        Salvar(prefixo + u'-' + ArqResp + u"-soap.xml"_s, RetornoWS, true);
}

QString TDFeWebService::ArquivoResposta() const
{
    if (ArqResp.isEmpty() || !Configuracoes().Geral().Salvar)
        return {};
    // The prefix first: it may choose the answer's name.
    const QString prefixo = GerarPrefixoArquivo();
    return QDir(Configuracoes().Arquivos().PathSalvar()).filePath(prefixo + u'-' + ArqResp + u".xml"_s);
}

// Sends EnvelopeSoap and repeats for as long as OnTransmitError asks; no limit on tries is set
// here. If that handler marks the failure as handled without a retry, this returns normally with
// RetornoWS empty, and TratarResposta still runs.
void TDFeWebService::EnviarDados()
{
    RetWS.clear();
    RetornoWS.clear();
    const TCertificadosConf &cert = Configuracoes().Certificados();
    // Checked only when a certificate is configured and the check is on. A date that can't be
    // determined does not stop the call; the comparison is in UTC and the message shows local
    // time.
    if ((!cert.NumeroSerie().isEmpty() || !cert.DadosPFX().isEmpty() || !cert.ArquivoPFX().isEmpty())
        && cert.VerificarValidade) {
        const QDateTime vencimento = m_owner.SSL().CertDataVenc();
        if (vencimento.isValid() && vencimento < QDateTime::currentDateTimeUtc())
            throw EREZaVOvException(u"Data de Validade do Certificado já expirou: "_s
                                    + vencimento.toLocalTime().toString(u"dd/MM/yyyy"_s));
    }
    // Text travels as UTF-8 anyway; what changes is the declaration in front.
    if ((MimeType.isEmpty() || MimeType.contains(u"xml"_s, Qt::CaseInsensitive)) && !EnvelopeSoap.isEmpty()
        && !XmlEstaAssinado(EnvelopeSoap))
        EnvelopeSoap = XmlComDeclaracaoUtf8(EnvelopeSoap);

    bool retentar = false;
    do {
        retentar = false;
        bool tratado = false;
        RetWS.clear();
        RetornoWS.clear();
        int status = 0;
        int interno = 0;
        m_httpStatus = 0;
        // An earlier try that may have arrived keeps the flag set.
        bool estaPodeTerChegado = true;
        try {
            // A handler set here replaces the built-in transport and has to fill RetornoWS and
            // both codes. A non-zero internal code becomes an exception, so it reaches the same
            // retry logic as a built-in failure.
            if (m_owner.OnTransmit) {
                m_owner.OnTransmit(EnvelopeSoap, URL, SoapAction, MimeType, RetornoWS, status, interno);
                if (interno != 0)
                    throw EREZaVOvException(u"Erro ao Transmitir"_s);
            } else {
                try {
                    RetornoWS = m_owner.SSL().Enviar(EnvelopeSoap, URL, SoapAction, MimeType, AuthorizationHeader,
                                                     ValidateReturnCode);
                } catch (const EHttpException &e) {
                    // Copied before rethrowing, because the outer handler passes these locals on
                    // to OnTransmitError.
                    status = m_owner.SSL().HTTPResultCode();
                    interno = m_owner.SSL().InternalErrorCode();
                    // The only place that lowers the assumption: the transport states that nothing
                    // was sent. Other failures leave it in doubt and count as possibly arrived.
                    estaPodeTerChegado = !e.NadaEnviado();
                    throw;
                } catch (...) {
                    status = m_owner.SSL().HTTPResultCode();
                    interno = m_owner.SSL().InternalErrorCode();
                    throw;
                }
                status = m_owner.SSL().HTTPResultCode();
                interno = m_owner.SSL().InternalErrorCode();
            }
            m_httpStatus = status;
            PedidoPodeTerChegado = true;
        } catch (const EPedidoRetido &) {
            // Held back before it left: no retry, no handler; the reason goes up as it is.
            m_httpStatus = 0;
            RetornoWS.clear();
            throw;
        } catch (...) {
            // Accumulates over the tries: a first one that sent nothing leaves false, a second
            // that broke off midway makes it true, and a third that sent nothing keeps it true.
            PedidoPodeTerChegado = PedidoPodeTerChegado || estaPodeTerChegado;
            m_httpStatus = status;
            RetornoWS.clear();
            if (m_owner.OnTransmitError)
                m_owner.OnTransmitError(status, interno, URL, EnvelopeSoap, SoapAction, retentar, tratado);
            // A retry request wins over the handled mark. With neither, the failure goes up,
            // internal code 10060 under its own type so callers can tell a time-out apart.
            if (!retentar && !tratado) {
                if (interno == 10060)
                    throw EREZaVOvExceptionTimeOut(u"Connection Time Out"_s);
                throw;
            }
        }
    } while (retentar);
}

// Tests the extracted answer, so it must run after RetWS was filled. The raw answer is appended to
// the message, which shows what came back instead.
void TDFeWebService::VerificarSemResposta()
{
    if (RetWS.isEmpty())
        throw EREZaVOvException(u"Erro ao obter resposta do webservice."_s
                                + (RetornoWS.isEmpty() ? QString() : u"\r\n"_s + RetornoWS));
}

void TDFeWebService::AssinarXML(const QString &xml, const QString &docElement, const QString &infElement,
                                const QString &msgErro, const QString &signatureNode,
                                const QString &selectionNamespaces, const QString &idSignature)
{
    try {
        // Assigned only when signing succeeds, so after a failure DadosMsg keeps its previous
        // content.
        DadosMsg = m_owner.SSL().Assinar(xml, docElement, infElement, signatureNode, selectionNamespaces, idSignature);
    } catch (const std::exception &e) {
        // The project's exceptions carry their text as a QString; for others, what() is read as
        // UTF-8. Only the text is passed on, not the exception itself.
        const auto *nosso = dynamic_cast<const Exception *>(&e);
        const QString detalhe = nosso ? nosso->Message() : QString::fromUtf8(e.what());
        GerarException(msgErro + (msgErro.isEmpty() ? QString() : u"\r\n"_s) + detalhe);
    }
}

void TDFeWebService::ConfigurarOpcoesWriter(TZORoXmlWriterOptions &opcoes) const
{
    const TGeralConf &g = Configuracoes().Geral();
    opcoes.FormatoAlerta = g.FormatoAlerta();
    opcoes.RetirarAcentos = g.RetirarAcentos;
    opcoes.RetirarEspacos = g.RetirarEspacos;
    opcoes.IdentarXML = g.IdentarXML;
    opcoes.QuebraLinha = Configuracoes().WebServices().QuebradeLinha;
    // Does not go through opcoes: calling this method has an effect beyond the object it fills.
    AplicaFusoHorario(Configuracoes().WebServices().TimeZoneConf);
}

bool TDFeWebService::Executar()
{
    FazerLog(u"Inicio "_s + NomeClasse(), false);
    // Outside the try, so a failure here goes up without FinalizarServico. Once past this line,
    // FinalizarServico runs once on either way out.
    InicializarServico();
    bool resultado = false;
    try {
        resultado = ExecutarChamada();
    } catch (...) {
        FinalizarServico();
        throw;
    }
    FinalizarServico();
    return resultado;
}

bool TDFeWebService::ExecutarChamada()
{
    // The order matters: the envelope embeds DadosMsg, and SalvarEnvio writes both. These steps
    // come before the try, so their failures skip the logging and mapping below.
    DefinirDadosMsg();
    if (TemIntegrador())
        DefinirDadosIntegrador();
    DefinirEnvelopeSoap();
    SalvarEnvio();

    bool resultado = false;
    try {
        EnviarDados();
        // Once an answer came, the summary and the answer files follow whatever the
        // handling of the answer does.
        const auto depoisDoEnvio = [this] {
            FazerLog(GerarMsgLog(), true);
            SalvarResposta();
        };
        try {
            // Runs before the summary and the files, since it may set what they use, such as
            // RetWS. An exception from OnTransmitted counts as a failure of the handling too.
            resultado = TratarResposta();
            if (m_owner.OnTransmitted)
                m_owner.OnTransmitted(EnvelopeSoap.toUtf8(), m_httpStatus);
        } catch (...) {
            // The handling's own failure is the one told; an answer file that fails too is logged.
            try {
                depoisDoEnvio();
            } catch (const std::exception &e) {
                FazerLog(u"ERRO: "_s + TextoDaExcecao(e), false);
            }
            throw;
        }
        // On this path a failure is not swallowed: an answer file that can't be written fails the
        // call even though the answer was handled.
        depoisDoEnvio();
    } catch (const EPedidoRetido &) {
        // This clause and the next stand before the general ones, so the log handler below can't
        // absorb these two failures.
        throw;
    } catch (const EArquivoNaoGravado &) {
        // A file not written fails the exchange as it is: its message names the file.
        throw;
    } catch (const EREZaVOvException &e) {
        resultado = false;
        bool tratado = false;
        // Goes straight to the owner because the handled mark is needed: when set, Executar
        // returns false instead of throwing.
        m_owner.FazerLog(u"ERRO: "_s + e.Message(), tratado);
        if (!tratado)
            throw;
    } catch (const std::exception &e) {
        resultado = false;
        // Other exceptions are reported with the descendant's GerarMsgErro text, which is empty in
        // this class, and with the original attached.
        GerarException(GerarMsgErro(e), &e);
    }
    return resultado;
}
