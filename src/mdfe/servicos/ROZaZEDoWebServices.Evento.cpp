/*
 * Sends manifest events, such as a cancellation or a closure, and joins the authority's answers to
 * them. DefinirURL takes address, environment and version from the first event, so the list must
 * not be empty and this step has to come before DefinirDadosMsg. DefinirDadosMsg copies the events
 * into a new request, signs and validates it and leaves the signed text in DadosMsg.
 * TratarResposta reads that same text again to build the procEventoMDFe documents, so DadosMsg
 * must stay unchanged in between.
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

// ---- TMDFeEnvEvento ----

namespace {
// Components and instalments are appended, so n has to be a new item. The callers pass the result
// of New().
void CopiarInfPagEvento(const TinfPagCollectionItem &o, TinfPagCollectionItem &n)
{
    n.xNome = o.xNome;
    n.idEstrangeiro = o.idEstrangeiro;
    n.CNPJCPF = o.CNPJCPF;
    for (const TCompCollectionItem &c : o.Comp) {
        TCompCollectionItem &nc = n.Comp.New();
        nc.tpComp = c.tpComp;
        nc.vComp = c.vComp;
        nc.xComp = c.xComp;
    }
    n.vContrato = o.vContrato;
    n.indPag = o.indPag;
    n.vAdiant = o.vAdiant;
    n.indAntecipaAdiant = o.indAntecipaAdiant;
    n.tpAntecip = o.tpAntecip;
    // Instalments belong to a payment in terms only. Any left in the source under another indPag
    // are not copied and so do not reach the XML.
    if (o.indPag == TIndPag::ipPrazo)
        for (const TInfPrazoCollectionItem &p : o.infPrazo) {
            TInfPrazoCollectionItem &np = n.infPrazo.New();
            np.nParcela = p.nParcela;
            np.dVenc = p.dVenc;
            np.vParcela = p.vParcela;
        }
    n.infBanc.PIX = o.infBanc.PIX;
    n.infBanc.CNPJIPEF = o.infBanc.CNPJIPEF;
    n.infBanc.codBanco = o.infBanc.codBanco;
    n.infBanc.codAgencia = o.infBanc.codAgencia;
}

// Copies the detail fields of the event's type into n; the schema of the detail and its
// element name.
std::pair<TSchemaMDFe, QString> CopiarDetalheEvento(const TInfEvento &evento, TDetEvento &n)
{
    const TDetEvento &o = evento.detEvento;
    // Only the fields of the event's own type are taken, so values left in detEvento from another
    // use do not enter the request.
    switch (evento.tpEvento) {
    case teCancelamento:
        n.nProt = o.nProt;
        n.xJust = o.xJust;
        return {TSchemaMDFe::schevCancMDFe, u"evCancMDFe"_s};
    case teEncerramento:
        n.nProt = o.nProt;
        n.dtEnc = o.dtEnc;
        n.cUF = o.cUF;
        n.cMun = o.cMun;
        n.indEncPorTerceiro = o.indEncPorTerceiro;
        return {TSchemaMDFe::schevEncMDFe, u"evEncMDFe"_s};
    case teInclusaoCondutor:
        n.xNome = o.xNome;
        n.CPF = o.CPF;
        return {TSchemaMDFe::schevIncCondutorMDFe, u"evIncCondutorMDFe"_s};
    case teInclusaoDFe:
        n.nProt = o.nProt;
        n.cMunCarrega = o.cMunCarrega;
        n.xMunCarrega = o.xMunCarrega;
        for (const TInfDocCollectionItem &d : o.infDoc)
            n.infDoc.New() = d;
        return {TSchemaMDFe::schevInclusaoDFeMDFe, u"evIncDFeMDFe"_s};
    case tePagamentoOperacao:
        n.nProt = o.nProt;
        n.infViagens = o.infViagens;
        for (const TinfPagCollectionItem &p : o.infPag)
            CopiarInfPagEvento(p, n.infPag.New());
        return {TSchemaMDFe::schevPagtoOperMDFe, u"evPagtoOperMDFe"_s};
    case teConfirmaServMDFe: n.nProt = o.nProt; return {TSchemaMDFe::schevConfirmaServMDFe, u"evConfirmaServMDFe"_s};
    case teAlteracaoPagtoServMDFe:
        n.nProt = o.nProt;
        // This event type takes a single payment, so just the first is copied; with an empty list
        // the detail goes without one.
        if (o.infPag.Count() > 0)
            CopiarInfPagEvento(o.infPag.GetItem(0), n.infPag.New());
        return {TSchemaMDFe::schevAlteracaoPagtoServMDFe, u"evAlteracaoPagtoServMDFe"_s};
    // schErro with an empty element name marks a type that has no detail here; DefinirDadosMsg
    // then cuts no detail element out of the message.
    default: return {TSchemaMDFe::schErro, QString()};
    }
}
} // namespace

// Keeps a reference: evento must outlive this object, as Ids, protocols and file names are written
// back into it.
TMDFeEnvEvento::TMDFeEnvEvento(TROZaZEDo &owner, TEventoMDFe &evento) : TMDFeWebService(owner), m_evento(evento)
{ }

// The new, empty m_eventoRetorno lets GerarMsgLog run before an answer has come. The events
// themselves are left alone.
void TMDFeEnvEvento::Clear()
{
    TMDFeWebService::Clear();
    m_status = TStatusROZaZEDo::stMDFeEvento;
    m_layout = TLayOutMDFe::LayMDFeEvento;
    ArqEnv = u"ped-eve"_s;
    ArqResp = u"eve"_s;
    cStat = 0;
    xMotivo.clear();
    m_cnpj.clear();
    TpAmb = ConfiguracoesMDFe().WebServices().Ambiente;
    m_eventoRetorno = std::make_unique<TRetEventoMDFe>();
}

void TMDFeEnvEvento::DefinirServicoEAction()
{
    Servico = ObterUrlWsdl() + u"MDFeRecepcaoEvento"_s;
    SoapAction = Servico + u"/mdfeRecepcaoEvento"_s;
}

// Uses the first event for everything. Its key gives the state, so 31 at the start means Minas
// Gerais, and digits that cannot be read give 0. Its environment replaces the configured one that
// Clear had put in TpAmb.
void TMDFeEnvEvento::DefinirURL()
{
    VersaoServico.clear();
    URL.clear();
    double versao = VersaoMDFeToDbl(ConfiguracoesMDFe().Geral().VersaoDF);
    const TInfEvento &primeiro = m_evento.Evento().GetItem(0).InfEvento;
    m_cnpj = primeiro.CNPJCPF;
    TpAmb = primeiro.tpAmb;
    bool ok = false;
    const int cUF = primeiro.chMDFe.left(2).toInt(&ok);
    m_layout = TLayOutMDFe::LayMDFeEvento;
    Componente().TREZaVOv::LerServicoDeParams(u"MDFe"_s, CodigoIBGEToSiglaUF(ok ? cUF : 0), TpAmb,
                                              LayOutMDFeToServico(m_layout), versao, URL);
    VersaoServico = QString::number(versao, 'f', 2);
}

// Copies the events, writes the XML, checks the certificate, signs and then validates. The
// caller's events receive their Ids only at the end, so a failure in any step leaves them as they
// were.
void TMDFeEnvEvento::DefinirDadosMsg()
{
    TEventoMDFe pedido;
    pedido.idLote = idLote;
    TSchemaMDFe schema = TSchemaMDFe::schErro;
    QString elemento;
    for (const TInfEventoCollectionItem &item : m_evento.Evento()) {
        const TInfEvento &o = item.InfEvento;
        TInfEvento &n = pedido.Evento().New().InfEvento;
        // Takes the environment found by DefinirURL, so the message names the one whose address it
        // is sent to.
        n.tpAmb = TpAmb;
        n.CNPJCPF = o.CNPJCPF;
        n.chMDFe = o.chMDFe;
        n.dhEvento = o.dhEvento;
        n.offsetDhEvento = o.offsetDhEvento;
        n.tpEvento = o.tpEvento;
        n.nSeqEvento = o.nSeqEvento;
        n.versaoEvento = o.versaoEvento;
        std::tie(schema, elemento) = CopiarDetalheEvento(o, n.detEvento);
    }
    pedido.Versao = VersaoServico;
    // The writer options have to be in place before GerarXml, which makes the text that gets
    // signed.
    ConfigurarOpcoesWriter(pedido.Opcoes());
    pedido.GerarXml();

    // Each event is signed only by a certificate of its author, as it is written.
    for (const TInfEventoCollectionItem &item : pedido.Evento())
        Componente().ExigirCertificadoDoEmitente(DocumentoAutorEvento(item.InfEvento.CNPJCPF, item.InfEvento.chMDFe));
    static const QString kFimEvento = u"</eventoMDFe>"_s;
    const QString xml = pedido.XmlEnvio;
    for (qsizetype f = xml.indexOf(kFimEvento); f >= 0; f = xml.indexOf(kFimEvento, f + kFimEvento.size()))
        AssinarXML(xml.left(f + kFimEvento.size()), u"eventoMDFe"_s, u"infEvento"_s,
                   u"Falha ao assinar o Envio de Evento "_s);
    // The message travels inside a SOAP envelope, and an XML declaration is not allowed in the
    // middle of a document.
    DadosMsg = ClientesMDFe::SemDeclaracao(DadosMsg);

    QString detalhe;
    if (schema != TSchemaMDFe::schErro) {
        // The detail is taken from the signed message, so the text checked is the text sent.
        // Inside the event it inherits its namespace; alone it needs the attribute on its own
        // root, or the schema would not recognise its elements. For a cancellation, evCancMDFe is
        // cut out and gets that attribute. If the element is not found, an empty one goes to the
        // check.
        const QString det = ConteudoElemento(DadosMsg, u"detEvento"_s);
        const QString abre = u'<' + elemento + u'>';
        const QString fecha = u"</"_s + elemento + u'>';
        const qsizetype i = det.indexOf(abre);
        const qsizetype f = i < 0 ? -1 : det.indexOf(fecha, i);
        const QString dentro = f < 0 ? QString() : det.mid(i + abre.size(), f - i - abre.size()).trimmed();
        detalhe = u'<' + elemento + u' ' + ClientesMDFe::kAtributoNamespace + u'>' + dentro + fecha;
    }
    detalhe = u"<?xml version=\"1.0\" encoding=\"UTF-8\"?>"_s + detalhe;

    const double versao = VersaoServico.toDouble();
    TDFeSSL &ssl = Componente().SSL();
    QString mensagem;
    // Two checks are needed: the whole message against the event schema, and the detail against
    // the schema of its type. The second runs only if the first passed, so mensagem keeps the text
    // of the check that failed.
    bool valido = ssl.Validar(DadosMsg, Componente().ExigirSchema(TLayOutMDFe::LayMDFeEvento, versao), mensagem);
    if (valido) {
        mensagem.clear();
        const QString schemaDetalhe = Componente().ExigirSchema(Componente().GerarNomeArqSchemaEvento(schema, versao));
        valido = ssl.Validar(detalhe, schemaDetalhe, mensagem);
    }
    if (!valido)
        throw EROZaZEDoException(u"Falha na validação dos dados do Evento: "_s + mensagem);

    // The request was filled in the order of the caller's list, so equal positions mean the same
    // event. TratarResposta needs these Ids to name the files.
    for (qsizetype i = 0; i < pedido.Evento().Count() && i < m_evento.Evento().Count(); ++i)
        m_evento.Evento().GetItem(i).InfEvento.Id = pedido.Evento().GetItem(i).InfEvento.Id;
}

// The event type of the first item picks the folder, so the list must hold one. The empty date
// leaves the choice of day to GetPathEvento.
QString TMDFeEnvEvento::GerarPathEvento(const QString &cnpj, const QString &ie) const
{
    return ConfiguracoesMDFe().Arquivos().GetPathEvento(m_evento.Evento().GetItem(0).InfEvento.tpEvento, cnpj, ie,
                                                        TDateTime());
}

// Returns true only when the batch status counts as registered. Status and reason are stored
// before that test, so they can be shown for a refused batch as well.
bool TMDFeEnvEvento::TratarResposta()
{
    m_evento.idLote = idLote;
    RetWS = Resultado(u"mdfeRecepcaoEventoResult"_s);
    m_eventoRetorno = std::make_unique<TRetEventoMDFe>();
    TRetEventoMDFe &r = *m_eventoRetorno;
    r.XmlRetorno = RetWS;
    (void)r.LerXml();
    cStat = r.cStat;
    xMotivo = r.xMotivo;
    Msg = xMotivo;
    TpAmb = r.tpAmb;
    if (!TROZaZEDo::cStatEventoRegistrado(cStat))
        return false;
    // A registration stands only as the authority signed it, where it did.
    ConferirAssinaturaSefaz(TRespostaSefaz::Evento);
    // The answer as the authority wrote it, its signature with it.
    const QString resposta = ConteudoElemento(RetWS, u"retEventoMDFe"_s, true);

    TArquivosConfMDFe &a = ConfiguracoesMDFe().Arquivos();
    for (TInfEventoCollectionItem &ev : m_evento.Evento()) {
        for (TRetInfeventoCollectionItem &item : r.retEvento) {
            TRetInfEvento &ret = item.RetInfEvento;
            // Answers find their event by the manifest key. An event that got no answer keeps its
            // RetInfEvento as it was.
            if (ret.chMDFe != ev.InfEvento.chMDFe)
                continue;
            ev.RetInfEvento.tpAmb = ret.tpAmb;
            ev.RetInfEvento.nProt = ret.nProt;
            ev.RetInfEvento.dhRegEvento = ret.dhRegEvento;
            ev.RetInfEvento.cStat = ret.cStat;
            ev.RetInfEvento.xMotivo = ret.xMotivo;
            const QString versao = Componente().LerVersaoDeParams(TLayOutMDFe::LayMDFeEvento);
            // Puts the event as sent beside the answer as received. infEvento is copied out of the
            // signed text and not written again, since any change in it would no longer match the
            // digest in its signature. For Signature only the content is taken, so its tag and
            // namespace are written here.
            const QString proc = u"<procEventoMDFe versao=\""_s + versao + u"\" "_s + ClientesMDFe::kAtributoNamespace
                + u"><eventoMDFe versao=\""_s + versao + u"\">"_s + ConteudoElemento(DadosMsg, u"infEvento"_s, true)
                + u"<Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\">"_s
                + ConteudoElemento(DadosMsg, u"Signature"_s) + u"</Signature></eventoMDFe>"_s + resposta
                + u"</procEventoMDFe>"_s;
            if (a.SalvarEvento) {
                const QString nome = ExtrairChaveAcesso(ev.InfEvento.Id) + u"-procEventoMDFe.xml"_s;
                QString pasta = GerarPathEvento(ev.InfEvento.CNPJCPF, {});
                if (!pasta.endsWith(u'/'))
                    pasta += u'/';
                Componente().Gravar(nome, proc, pasta, true);
                // The path is recorded in the answer and in the caller's event, so NomeArquivo is
                // filled only when SalvarEvento is on.
                ret.NomeArquivo = pasta + nome;
                ev.RetInfEvento.NomeArquivo = ret.NomeArquivo;
            }
            // Entities are decoded only in the copy held in memory; the file above keeps the text
            // as built.
            ret.XML = DecodificarEntidades(proc);
            ev.RetInfEvento.XML = ret.XML;
            break;
        }
    }
    return true;
}

QString TMDFeEnvEvento::GerarMsgLog() const
{
    const TRetEventoMDFe &r = *m_eventoRetorno;
    // The answer's root carries the layout version and each entry the application's.
    static const QRegularExpression versaoRaiz(u"^\\s*<(?:\\w+:)?retEventoMDFe\\b[^>]*\\sversao=\"([^\"]*)\""_s);
    const QString versao = r.versao.isEmpty() ? versaoRaiz.match(RetWS).captured(1) : r.versao;
    const QString verAplic =
        r.verAplic.isEmpty() && r.retEvento.Count() > 0 ? r.retEvento.GetItem(0).RetInfEvento.verAplic : r.verAplic;
    QString log =
        u"Versão Layout: %1 \r\nAmbiente: %2 \r\nVersão Aplicativo: %3 \r\nStatus Código: %4 \r\nStatus "
        "Descrição: %5 \r\n"_s.arg(versao, TipoAmbienteToStr(r.tpAmb), verAplic, QString::number(r.cStat), r.xMotivo);
    // The receipt time is that of the first entry. A batch refused as a whole has no entry, and
    // the line is left out.
    if (r.retEvento.Count() > 0)
        log +=
            u"Recebimento: %1 \r\n"_s.arg(ClientesMDFe::DataHoraTexto(r.retEvento.GetItem(0).RetInfEvento.dhRegEvento));
    return log;
}
