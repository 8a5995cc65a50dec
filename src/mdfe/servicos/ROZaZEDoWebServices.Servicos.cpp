/*
 * Builds the requests and reads the answers of several MDF-e services: unclosed manifests, receipt
 * lookup, free-form XML sending and document distribution. Each service resets its state in Clear,
 * names its SOAP service and action, turns its input fields into DadosMsg, and in TratarResposta
 * copies the parsed answer into members and decides success from cStat, except the free-form one,
 * which accepts whatever comes back. VersaoServico and the URL must be known before a message that
 * carries the version is built. TWebServices owns one object per service and ties them all to the
 * same component.
 */
#include "servicos/ROZaZEDoWebServices.h"
#include "servicos/ROZaZEDoWebServices.Comum.h"

#include "REZaVOvUtil.h"
#include "ZORoXmlReader.h"
#include "servicos/REZaVOvComum.ConsReciDFe.h"
#include "servicos/REZaVOvComum.ConsStatServ.h"
#include "servicos/REZaVOvComum.DistDFeInt.h"
#include "servicos/REZaVOvComum.RetConsStatServ.h"
#include "servicos/ROZaZEDo.ConsNaoEnc.h"
#include "servicos/ROZaZEDo.ConsSit.h"
#include "servicos/ROZaZEDo.Manifestos.h"
#include "servicos/ROZaZEDo.h"
#include "util/FiltroTexto.h"
#include "util/FusoHorario.h"
#include "zcnConversao.h"

#include <QDateTime>
#include <QFile>
#include <QRegularExpression>
#include <QThread>

#include <zlib.h>

using namespace Qt::StringLiterals;

// ---- TMDFeConsultaMDFeNaoEnc ----

void TMDFeConsultaMDFeNaoEnc::Clear()
{
    // The base Clear must run first: it puts m_status back to idle, and the value set after it is
    // the one later shown as the component's status.
    TMDFeWebService::Clear();
    m_status = TStatusROZaZEDo::stMDFeConsulta;
    m_layout = TLayOutMDFe::LayMDFeConsNaoEnc;
    ArqEnv = u"ped-cons"_s;
    ArqResp = u"cons"_s;
    versao.clear();
    verAplic.clear();
    xMotivo.clear();
    cStat = 0;
    tpAmb = ConfiguracoesMDFe().WebServices().Ambiente;
    cUF = ConfiguracoesMDFe().WebServices().UFCodigo();
    // TratarResposta appends to this collection without emptying it, so starting from a new one
    // here keeps the items of an earlier answer out.
    m_infMDFe = std::make_unique<TRetInfMDFeCollection>();
    m_retorno = std::make_unique<TRetConsMDFeNaoEnc>();
}

// Servico is the namespace of the operation and SoapAction is that same text plus the operation
// name, so ObterUrlWsdl feeds both and the order of the two lines matters.
void TMDFeConsultaMDFeNaoEnc::DefinirServicoEAction()
{
    Servico = ObterUrlWsdl() + u"MDFeConsNaoEnc"_s;
    SoapAction = Servico + u"/mdfeConsNaoEnc"_s;
}

void TMDFeConsultaMDFeNaoEnc::DefinirURL()
{
    // The base lookup is keyed by m_layout and fills both URL and VersaoServico, so the layout has
    // to be right before the call.
    m_layout = TLayOutMDFe::LayMDFeConsNaoEnc;
    TMDFeWebService::DefinirURL();
}

void TMDFeConsultaMDFeNaoEnc::DefinirDadosMsg()
{
    TConsMDFeNaoEnc c;
    c.tpAmb = ConfiguracoesMDFe().WebServices().Ambiente;
    QString documento;
    // Keeps ASCII letters and digits only, in upper case: 12.345.678/0001-95 goes out as
    // 12345678000195. Letters stay because the filter does not assume a purely numeric document.
    // The test against 128 is needed because isLetterOrNumber also accepts accented letters and
    // the digits of other scripts.
    for (const QChar ch : CNPJCPF)
        if (ch.isLetterOrNumber() && ch.unicode() < 128)
            documento += ch.toUpper();
    c.CNPJCPF = documento;
    c.Versao = VersaoServico;
    DadosMsg = c.GerarXML();
}

bool TMDFeConsultaMDFeNaoEnc::TratarResposta()
{
    // RetWS holds the inner result rather than the SOAP envelope, and the parser below works on
    // that text.
    RetWS = Resultado(u"mdfeConsNaoEncResult"_s);
    m_retorno = std::make_unique<TRetConsMDFeNaoEnc>();
    m_retorno->XmlRetorno = RetWS;
    (void)m_retorno->LerXml();
    const TRetConsMDFeNaoEnc &r = *m_retorno;
    versao = r.versao;
    tpAmb = r.tpAmb;
    verAplic = r.verAplic;
    cStat = r.cStat;
    xMotivo = r.xMotivo;
    cUF = r.cUF;
    Msg = xMotivo;
    // InfMDFe() may be null, for which the collection simply receives nothing.
    if (r.InfMDFe())
        for (const TRetInfMDFeCollectionItem &item : *r.InfMDFe())
            m_infMDFe->New() = item;
    // Two codes count as success. For any other the method returns false, with Msg already holding
    // xMotivo for the caller to report.
    return cStat == 111 || cStat == 112;
}

// Works from the members filled by TratarResposta. All values go into a single arg call, which
// replaces in one pass, so a percent sign followed by a digit inside xMotivo stays plain text.
QString TMDFeConsultaMDFeNaoEnc::GerarMsgLog() const
{
    return u"Versão Layout: %1 \r\nAmbiente: %2 \r\nVersão Aplicativo: %3 \r\nStatus Código: %4 \r\nStatus "
           "Descrição: %5 \r\nUF: %6 \r\n"_s.arg(versao, TipoAmbienteToStr(tpAmb), verAplic, QString::number(cStat),
                                                 xMotivo, CodigoIBGEToSiglaUF(cUF));
}

// The exception is ignored on purpose of the signature alone: the text is fixed and carries no
// detail of the failure.
QString TMDFeConsultaMDFeNaoEnc::GerarMsgErro(const std::exception &) const
{
    return u"WebService Consulta MDF-e nao Encerradas:\r\n- Inativo ou Inoperante tente novamente."_s;
}

// ---- TMDFeRecibo ----

TMDFeRecibo::TMDFeRecibo(TROZaZEDo &owner, TManifestos &manifestos) : TMDFeWebService(owner), m_manifestos(manifestos)
{ }

void TMDFeRecibo::Clear()
{
    TMDFeWebService::Clear();
    m_status = TStatusROZaZEDo::stMDFeRecibo;
    m_layout = TLayOutMDFe::LayMDFeRetRecepcao;
    ArqEnv = u"ped-rec"_s;
    ArqResp = u"pro-rec"_s;
    versao.clear();
    xMsg.clear();
    verAplic.clear();
    xMotivo.clear();
    cMsg = 0;
    cStat = 0;
    TpAmb = ConfiguracoesMDFe().WebServices().Ambiente;
    cUF = ConfiguracoesMDFe().WebServices().UFCodigo();
    // GerarMsgLog dereferences m_retorno without a check, so the object has to exist even before
    // an answer has been handled.
    m_retorno = std::make_unique<TRetConsReciDFe>(u"MDFe"_s);
}

void TMDFeRecibo::InicializarServico()
{
    // DefinirURL passes m_versaoDF to the service lookup, so the version is taken from the
    // manifest list before the base initialisation goes on.
    m_versaoDF = VersaoDosManifestos(m_manifestos);
    TMDFeWebService::InicializarServico();
}

void TMDFeRecibo::DefinirURL()
{
    m_layout = TLayOutMDFe::LayMDFeRetRecepcao;
    // cUF and TpAmb go by reference and are overwritten: cUF from the first manifest, or from the
    // configuration when the list is empty, and TpAmb from the configuration. A first manifest of
    // another environment raises an exception instead.
    DefinirURLDosManifestos(m_manifestos, m_versaoDF, cUF, TpAmb);
}

void TMDFeRecibo::DefinirServicoEAction()
{
    Servico = ObterUrlWsdl() + u"MDFeRetRecepcao"_s;
    SoapAction = Servico + u"/mdfeRetRecepcao"_s;
}

void TMDFeRecibo::DefinirDadosMsg()
{
    TConsReciDFe c(VersaoServico, ClientesMDFe::kAtributoNamespace, u"MDFe"_s);
    // TpAmb is the member that DefinirURL has just settled, so message and URL agree on the
    // environment as long as the URL is resolved first.
    c.tpAmb = TpAmb;
    c.nRec = Recibo;
    DadosMsg = c.GerarXML();
}

bool TMDFeRecibo::TratarResposta()
{
    RetWS = Resultado(u"mdfeRetRecepcaoResult"_s);
    m_retorno = std::make_unique<TRetConsReciDFe>(u"MDFe"_s);
    m_retorno->XmlRetorno = RetWS;
    (void)m_retorno->LerXML();
    const TRetConsReciDFe &r = *m_retorno;
    versao = r.versao;
    TpAmb = r.tpAmb;
    verAplic = r.verAplic;
    cStat = r.cStat;
    xMotivo = r.xMotivo;
    cUF = r.cUF;
    xMsg = r.xMsg;
    cMsg = r.cMsg;
    Msg = xMotivo;
    // The signature is checked only for the code that this method accepts. It reads RetWS, so that
    // must already be set, and it throws on a mismatch; the members and Msg are filled by then and
    // keep the refused answer's values.
    if (cStat == 104)
        ConferirAssinaturaSefaz(TRespostaSefaz::Protocolo);
    return cStat == 104;
}

// Reads m_retorno rather than the copied members because TratarResposta does not copy nRec out of
// it.
QString TMDFeRecibo::GerarMsgLog() const
{
    const TRetConsReciDFe &r = *m_retorno;
    return u"Versão Layout: %1 \r\nAmbiente: %2 \r\nVersão Aplicativo: %3 \r\nRecibo: %4 \r\nStatus Código: %5 "
           "\r\nStatus Descrição: %6 \r\nUF: %7 \r\n"_s.arg(r.versao, TipoAmbienteToStr(r.tpAmb), r.verAplic, r.nRec,
                                                            QString::number(r.cStat), r.xMotivo,
                                                            CodigoIBGEToSiglaUF(r.cUF));
}

// ---- TMDFeEnvioWebService ----

TMDFeEnvioWebService::TMDFeEnvioWebService(TROZaZEDo &owner) : TMDFeWebService(owner)
{
    m_status = TStatusROZaZEDo::stMDFeEnvioWebService;
}

void TMDFeEnvioWebService::Clear()
{
    TMDFeWebService::Clear();
    m_status = TStatusROZaZEDo::stMDFeEnvioWebService;
    m_versao.clear();
}

void TMDFeEnvioWebService::DefinirURL()
{
    // The address comes from the caller, with no lookup by layout, so nothing here fills
    // VersaoServico; the version for the header is found in the message itself.
    URL = URLEnvio;
}

void TMDFeEnvioWebService::DefinirServicoEAction()
{
    // The authority's actions are the service namespace + "/" + operation; header and body
    // speak that namespace, which is the action less its last path segment.
    const qsizetype inicioCaminho = SoapAction.indexOf(u"://"_s);
    // The slash must lie beyond the two that follow the scheme, whose second one is at
    // inicioCaminho + 2, and must not be the last character. So S/op, with its slash at 1, gives
    // S, while S/ and an action with nothing after the host are kept whole.
    const qsizetype barra = SoapAction.lastIndexOf(u'/');
    const bool temOperacao = barra > (inicioCaminho < 0 ? 0 : inicioCaminho + 2) && barra < SoapAction.size() - 1;
    Servico = temOperacao ? SoapAction.left(barra) : SoapAction;
}

void TMDFeEnvioWebService::DefinirDadosMsg()
{
    DadosMsg = XMLEnvio;
    // versaoDados names the message's version: its root's, or infMDFe's for a lone MDFe.
    m_versao.clear();
    // Reading the version is optional, so a parsing failure is swallowed and m_versao stays empty
    // while DadosMsg still goes out unchanged.
    try {
        TZORoXmlDocument doc;
        doc.LoadFromXml(XMLEnvio);
        const TZORoXmlNode *raiz = doc.Root();
        if (raiz && raiz->LocalName() == u"MDFe"_s)
            raiz = raiz->Childrens().FindAnyNs(u"infMDFe"_s);
        // Tested again because the search for infMDFe may have found no node.
        if (raiz)
            m_versao = ObterConteudoAtributo(raiz->Attributes().Items(u"versao"_s));
    } catch (const std::exception &) {
        // Not XML (or not ours): sent as given, without a version.
    }
}

// Replaces the base rule, which takes the version from VersaoServico or the parameters. With no
// version found, the element is written empty.
QString TMDFeEnvioWebService::GerarVersaoDadosSoap()
{
    return u"<versaoDados>"_s + m_versao + u"</versaoDados>"_s;
}

bool TMDFeEnvioWebService::TratarResposta()
{
    // The status inside the body is not judged, so true here says only that an answer was handled,
    // not that the service accepted the message.
    RetWS = ConteudoElemento(RetornoWS, u"soap:Body"_s);
    return true;
}

QString TMDFeEnvioWebService::GerarMsgErro(const std::exception &) const
{
    return u"WebService: "_s + Servico + u"\r\n- Inativo ou Inoperante tente novamente."_s;
}

// ---- TDistribuicaoDFe ----

void TDistribuicaoDFe::Clear()
{
    TMDFeWebService::Clear();
    m_status = TStatusROZaZEDo::stMDFeDistDFeInt;
    m_layout = TLayOutMDFe::LayMDFeDistDFeInt;
    ArqEnv = u"con-dist-dfe"_s;
    ArqResp = u"dist-dfe"_s;
    // TratarResposta fills this object instead of making a new one, as the other services do, so
    // it must exist before an answer is handled.
    m_retorno = std::make_unique<TRetDistDFeInt>(Componente(), u"MDFe"_s);
    m_listaArqs.clear();
}

void TDistribuicaoDFe::DefinirServicoEAction()
{
    Servico = ObterUrlWsdl() + u"MDFeDistribuicaoDFe"_s;
    SoapAction = Servico + u"/mdfeDistDFeInteresse"_s;
}

void TDistribuicaoDFe::DefinirDadosMsg()
{
    // The document, both NSU values and the key are handed over together, and GerarXML does the
    // rest; only the key is trimmed here.
    TDistDFeInt pedido(VersaoServico, ClientesMDFe::kAtributoNamespace, {}, u"consChMDFe"_s, u"chMDFe"_s, false);
    pedido.tpAmb = ConfiguracoesMDFe().WebServices().Ambiente;
    pedido.CNPJCPF = CNPJCPF;
    pedido.ultNSU = ultNSU;
    pedido.NSU = NSU;
    pedido.Chave = chMDFe.trimmed();
    DadosMsg = pedido.GerarXML();
}

QString TDistribuicaoDFe::GerarPathDownload(const TdocZipCollectionItem &item) const
{
    TArquivosConfMDFe &a = ConfiguracoesMDFe().Arquivos();
    // The current time in the configured UF dates the folder by default. With EmissaoPathMDFe on,
    // the emission date replaces it, or dhEvento when the item has no emission date, as an event
    // may not.
    TDateTime data = AgoraNaUF(ConfiguracoesMDFe().WebServices().UF());
    if (a.EmissaoPathMDFe)
        data = item.resDFe.dhEmi.IsZero() ? item.procEvento.dhEvento : item.resDFe.dhEmi;
    if (item.schema == schprocMDFe)
        return a.GetPathDownload(item.resDFe.xNome, item.resDFe.CNPJCPF, item.resDFe.IE, data);
    if (item.schema == schprocEventoMDFe)
        return a.GetPathDownloadEvento(item.procEvento.tpEvento, item.resDFe.xNome, item.procEvento.CNPJ,
                                       item.resDFe.IE, data);
    // Any other schema has no folder, and TratarResposta gives such items no file name either.
    return {};
}

bool TDistribuicaoDFe::TratarResposta()
{
    // Unlike the other queries, the content is used as it stands, without undoing entities.
    RetWS = ConteudoElemento(RetornoWS, u"mdfeDistDFeInteresseResult"_s);
    m_retorno->XmlRetorno = RetWS;
    m_retorno->NSUPendenteAnterior = NSUPendente;
    // A failed read raises an exception only when Recusa gives a reason. Without one, handling
    // goes on and cStat decides the result.
    if (!m_retorno->LerXml() && !m_retorno->Recusa.isEmpty())
        GerarException(m_retorno->Recusa);
    TArquivosConfMDFe &a = ConfiguracoesMDFe().Arquivos();
    for (TdocZipCollectionItem &item : m_retorno->docZip) {
        // Emptied for each item, so that one without a valid name cannot inherit the name of the
        // item before it.
        m_nomeArq.clear();
        if (item.XML.isEmpty())
            continue;
        // A name from the answer must be digits only: nothing else reaches a path.
        if (item.schema == schprocMDFe) {
            if (item.resDFe.chDFe.size() == 44 && SoDigitos(item.resDFe.chDFe))
                m_nomeArq = item.resDFe.chDFe + u"-mdfe.xml"_s;
        } else if (item.schema == schprocEventoMDFe) {
            // The digits must rebuild the entire Id, so an Id with anything besides the ID prefix
            // and those digits yields no name.
            const QString digitos = ExtrairChaveAcesso(item.procEvento.Id);
            if (!digitos.isEmpty() && item.procEvento.Id == u"ID"_s + digitos)
                m_nomeArq = digitos + u"-procEventoMDFe.xml"_s;
        }
        if (!m_nomeArq.isEmpty())
            m_listaArqs << m_nomeArq;
        QString pasta = GerarPathDownload(item);
        // NomeArq is set even when saving is off, so a path here does not prove that the file was
        // written. An empty one means that no usable name was found.
        item.NomeArq = m_nomeArq.isEmpty() ? QString() : pasta + u'/' + m_nomeArq;
        // A manifest needs only Salvar, an event needs Salvar and SalvarEvento together.
        if (a.Salvar && !m_nomeArq.isEmpty()
            && (item.schema == schprocMDFe || (item.schema == schprocEventoMDFe && a.SalvarEvento)))
            Componente().Gravar(m_nomeArq, item.XML, pasta, true, true);
    }
    Msg = m_retorno->xMotivo;
    // Documents left out of the batch are named after the answer's reason.
    for (const QString &falha : m_retorno->Falhas)
        Msg += u"\r\n"_s + falha;
    // Judged by the answer's code alone: items skipped or listed in Falhas do not turn a
    // successful answer into a failure.
    return m_retorno->cStat == 137 || m_retorno->cStat == 138;
}

QString TDistribuicaoDFe::GerarMsgLog() const
{
    const TRetDistDFeInt &r = *m_retorno;
    return u"Versão Layout: %1 \r\nAmbiente: %2 \r\nVersão Aplicativo: %3 \r\nStatus Código: %4 \r\nStatus "
           "Descrição: %5 \r\nResposta: %6 \r\nÚltimo NSU: %7 \r\nMáximo NSU: %8 \r\n"_s.arg(
               r.versao, TipoAmbienteToStr(r.tpAmb), r.verAplic, QString::number(r.cStat), r.xMotivo,
               ClientesMDFe::DataHoraTexto(r.dhResp), r.ultNSU, r.maxNSU);
}

QString TDistribuicaoDFe::GerarMsgErro(const std::exception &) const
{
    return u"WebService Distribuição de DFe:\r\n- Inativo ou Inoperante tente novamente."_s;
}

// ---- TWebServices ----

TWebServices::TWebServices(TROZaZEDo &owner) : m_owner(owner)
{
    // The owner hands out its manifest and event lists during this constructor, so both must be
    // ready before it is run. Each service is fully constructed before its Inicializar is called,
    // so virtual calls made from there reach the derived overrides.
    m_statusServico = std::make_unique<TMDFeStatusServico>(owner);
    m_enviar = std::make_unique<TMDFeRecepcao>(owner, owner.Manifestos());
    m_retorno = std::make_unique<TMDFeRetRecepcao>(owner, owner.Manifestos());
    m_consulta = std::make_unique<TMDFeConsulta>(owner, owner.Manifestos());
    m_statusServico->Inicializar();
    m_enviar->Inicializar();
    m_retorno->Inicializar();
    m_envEvento = std::make_unique<TMDFeEnvEvento>(owner, owner.EventoMDFe());
    m_consulta->Inicializar();
    m_consMDFeNaoEnc = std::make_unique<TMDFeConsultaMDFeNaoEnc>(owner);
    m_envEvento->Inicializar();
    m_recibo = std::make_unique<TMDFeRecibo>(owner, owner.Manifestos());
    m_envioWebService = std::make_unique<TMDFeEnvioWebService>(owner);
    m_distribuicaoDFe = std::make_unique<TDistribuicaoDFe>(owner);
    m_distribuicaoDFe->Inicializar();
    m_consMDFeNaoEnc->Inicializar();
    m_recibo->Inicializar();
    m_envioWebService->Inicializar();
}

TWebServices::~TWebServices() = default;

// A refused query is reported through GerarException with the service's Msg, not through the
// result, which is true whenever the method returns.
bool TWebServices::ConsultaMDFeNaoEnc(const QString &cnpjCpf)
{
    m_consMDFeNaoEnc->CNPJCPF = cnpjCpf;
    if (!m_consMDFeNaoEnc->Executar())
        m_owner.GerarException(m_consMDFeNaoEnc->Msg);
    return true;
}
