/*
 * Asks the authority for the state of one manifest by its access key and carries the answer into
 * the loaded manifests and the files. DefinirURL and DefinirDadosMsg build the request from the
 * key kept by SetMDFeChave. TratarResposta reads the answer into the fields, then passes on to
 * AtualizarProcessado for a loaded manifest, or to SalvarEventos when none is loaded.
 * CompletarAutorizacao works on the fields the last query left, so Clear must not run between the
 * two.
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

namespace {
// The entries of retEvento are appended, so destino has to start empty or it would keep old
// entries beside the new ones.
void CopiarRetEvento(const TRetEventoMDFe &origem, TRetEventoMDFe &destino)
{
    destino.idLote = origem.idLote;
    destino.versao = origem.versao;
    destino.tpAmb = origem.tpAmb;
    destino.verAplic = origem.verAplic;
    destino.cOrgao = origem.cOrgao;
    destino.cStat = origem.cStat;
    destino.xMotivo = origem.xMotivo;
    destino.XML = origem.XML;
    CopiarInfEvento(origem.InfEvento, destino.InfEvento);
    destino.signature = origem.signature;
    for (const TRetInfeventoCollectionItem &r : origem.retEvento)
        destino.retEvento.New().RetInfEvento = r.RetInfEvento;
}
} // namespace

// ---- TMDFeConsulta ----

TMDFeConsulta::TMDFeConsulta(TROZaZEDo &owner, TManifestos &manifestos)
    : TMDFeWebService(owner), m_manifestos(manifestos)
{ }

// Makes the protocol and event holders anew, so GerarMsgLog can read m_protMDFe even before an
// answer came. The key in m_chave stays, since it is input and not a result.
void TMDFeConsulta::Clear()
{
    TMDFeWebService::Clear();
    m_status = TStatusROZaZEDo::stMDFeConsulta;
    m_layout = TLayOutMDFe::LayMDFeConsulta;
    ArqEnv = u"ped-sit"_s;
    ArqResp = u"sit"_s;
    verAplic.clear();
    XMotivo.clear();
    Protocolo.clear();
    versao.clear();
    RetMDFeDFe.clear();
    cStat = 0;
    DhRecbto = {};
    TpAmb = ConfiguracoesMDFe().WebServices().Ambiente;
    cUF = ConfiguracoesMDFe().WebServices().UFCodigo();
    m_protMDFe = std::make_unique<TProcDFe>(VersaoServico, ClientesMDFe::kAtributoNamespace, u"mdfeProc"_s, u"MDFe"_s);
    m_procEventoMDFe = std::make_unique<TRetEventoMDFeCollection>();
    procInfraSA = {};
    m_chMDFeResposta.clear();
    m_xmlProtMDFe.clear();
    m_eventos.clear();
}

// Keeps only the digits of the key, so later code can cut it by position. An invalid key throws
// before m_chave is touched and the earlier key remains.
void TMDFeConsulta::SetMDFeChave(const QString &chave)
{
    if (chave == m_chave)
        return;
    const QString digitos = ExtrairChaveAcesso(chave);
    if (!ValidarChaveDFe(digitos))
        throw EROZaZEDoException(u"Chave \"%1\" inválida."_s.arg(chave));
    m_chave = digitos;
}

void TMDFeConsulta::DefinirServicoEAction()
{
    Servico = ObterUrlWsdl() + u"MDFeConsulta"_s;
    SoapAction = Servico + u"/mdfeConsultaMDF"_s;
}

void TMDFeConsulta::DefinirURL()
{
    VersaoServico.clear();
    URL.clear();
    bool ok = false;
    // The first two digits of an access key are the IBGE code of the state: a key starting with 35
    // is looked up for São Paulo, whatever state is configured. Unreadable digits give 0.
    cUF = m_chave.left(2).toInt(&ok);
    if (!ok)
        cUF = 0;
    double versao = VersaoMDFeToDbl(ConfiguracoesMDFe().Geral().VersaoDF);
    // A loaded manifest brings its own environment, so one issued for testing is not looked up in
    // production because of the configuration.
    TpAmb =
        m_manifestos.Count() > 0 ? m_manifestos.Items(0).MDFe().Ide.tpAmb : ConfiguracoesMDFe().WebServices().Ambiente;
    Componente().TREZaVOv::LerServicoDeParams(u"MDFe"_s, CodigoIBGEToSiglaUF(cUF), TpAmb, u"MDFeConsultaProtocolo"_s,
                                              versao, URL);
    // Two decimals are part of the layout version's text: 3 becomes "3.00".
    VersaoServico = QString::number(versao, 'f', 2);
}

QString TMDFeConsulta::GerarUFSoap()
{
    return u"<cUF>%1</cUF>"_s.arg(cUF);
}

void TMDFeConsulta::DefinirDadosMsg()
{
    TConsSitMDFe c;
    c.tpAmb = TpAmb;
    c.chMDFe = m_chave;
    c.Versao = VersaoServico;
    DadosMsg = c.GerarXML();
}

// Fills the fields before judging the status, so a refused query still leaves the reason for the
// log. The loaded manifests and the files are touched only after the status is accepted and the
// signature checks have run.
bool TMDFeConsulta::TratarResposta()
{
    RetWS = Resultado(u"mdfeConsultaMDFResult"_s);
    TRetConsSitMDFe r(VersaoServico);
    r.XmlRetorno = RetWS;
    (void)r.LerXml();
    versao = r.versao;
    TpAmb = r.tpAmb;
    verAplic = r.verAplic;
    cStat = r.cStat;
    XMotivo = r.xMotivo;
    cUF = r.cUF;
    Msg = XMotivo;
    procInfraSA = r.procInfraSA;
    const TProcDFe &prot = r.protMDFe();
    m_protMDFe->Assign(prot);
    m_protMDFe->PathDFe = prot.PathDFe;
    m_protMDFe->PathRetConsReciDFe = prot.PathRetConsReciDFe;
    m_protMDFe->PathRetConsSitDFe = prot.PathRetConsSitDFe;

    // A cancellation or closure event takes precedence over the authorisation in Protocolo,
    // DhRecbto and Msg. With a closure followed by a cancellation in the answer, the
    // cancellation's values remain, as the last match overwrites the earlier ones.
    bool encontrou = false;
    if (r.procEventoMDFe() && r.procEventoMDFe()->Count() > 0) {
        m_procEventoMDFe = std::make_unique<TRetEventoMDFeCollection>();
        for (const TRetEventoMDFeCollectionItem &item : *r.procEventoMDFe()) {
            // Copied because r, which owns the events, ends with this call.
            CopiarRetEvento(item.RetEventoMDFe, m_procEventoMDFe->New().RetEventoMDFe);
            for (const TRetInfeventoCollectionItem &ret : item.RetEventoMDFe.retEvento) {
                const TRetInfEvento &e = ret.RetInfEvento;
                if (e.tpEvento == teCancelamento || e.tpEvento == teEncerramento) {
                    Protocolo = e.nProt;
                    DhRecbto = e.dhRegEvento;
                    Msg = e.xMotivo;
                    encontrou = true;
                }
            }
        }
    }
    if (!encontrou && !prot.nProt.isEmpty()) {
        Protocolo = prot.nProt;
        DhRecbto = prot.dhRecbto;
        Msg = prot.xMotivo;
    }

    const bool ok = TROZaZEDo::cStatProcessado(r.cStat) || TROZaZEDo::cStatCancelado(r.cStat) || r.cStat == 132;
    if (!ok)
        return false;
    // Its protocol and the answers of its events stand only as the authority signed them.
    ConferirAssinaturaSefaz(TRespostaSefaz::Protocolo);
    ConferirAssinaturaSefaz(TRespostaSefaz::Evento);

    m_eventos.clear();
    if (RetWS.contains(u"<procEventoMDFe"_s)) {
        // The raw text runs from the first event to the end tag of the root, or to the end of the
        // answer when that tag is absent. Whatever follows the last event comes along, which is
        // why SalvarEventos has its own stop conditions.
        const qsizetype i = RetWS.indexOf(u"<procEventoMDFe"_s);
        const qsizetype f = RetWS.indexOf(u"</retConsSitMDFe"_s, i);
        m_eventos = f < 0 ? RetWS.mid(i) : RetWS.mid(i, f - i);
    }
    m_chMDFeResposta = r.chMDFe;
    m_xmlProtMDFe = r.XMLprotMDFe;
    TArquivosConfMDFe &a = ConfiguracoesMDFe().Arquivos();
    if (m_manifestos.Count() > 0) {
        // A key that is not among the loaded manifests changes nothing, and its events are not
        // saved either: the branch that saves them alone needs an empty list.
        TManifesto *m = ClientesMDFe::ManifestoDaChave(m_manifestos, m_chave);
        if (!m)
            return ok;
        // A cancelled status leaves the manifest's XML as it is, even when the answer brings a
        // protocol; CompletarAutorizacao can add that protocol afterwards.
        const bool atualizar = !r.XMLprotMDFe.isEmpty() && !TROZaZEDo::cStatCancelado(cStat);
        const QString digest = m->MDFe().signature.DigestValue;
        if (ConfiguracoesMDFe().Geral().ValidarDigest && !prot.digVal.isEmpty() && !digest.isEmpty()
            && prot.digVal.toUpper() != digest.toUpper())
            throw EROZaZEDoException(u"DigestValue do documento "_s + m->NumID() + u" não confere."_s);
        // Set even when the update is skipped, so a cancelled manifest carries its new status.
        m->MDFe().procMDFe.cStat = cStat;
        if (atualizar)
            AtualizarProcessado(*m);
    } else if (ExtrairEventos && a.SalvarEvento && !m_eventos.isEmpty()) {
        SalvarEventos(m_eventos);
    }
    return ok;
}

// Writes the answer into the manifest, rebuilds its XML as mdfeProc and saves it as the file
// settings ask. It reads only fields filled by TratarResposta, so it has to run after it.
void TMDFeConsulta::AtualizarProcessado(TManifesto &m)
{
    TArquivosConfMDFe &a = ConfiguracoesMDFe().Arquivos();
    const TProcDFe &prot = *m_protMDFe;
    TProcDFe &p = m.MDFe().procMDFe;
    p.tpAmb = TpAmb;
    p.verAplic = verAplic;
    p.chDFe = m_chMDFeResposta;
    // The manifest keeps its authorisation, not the protocol of a closure event.
    p.dhRecbto = prot.dhRecbto;
    p.nProt = prot.nProt;
    p.digVal = prot.digVal;
    // Status and reason belong to the whole answer, while date, number and digest come from the
    // protocol. Called for a cancelled manifest, this leaves the cancelled status beside the
    // authorisation number.
    p.cStat = cStat;
    p.xMotivo = XMotivo;
    TProcDFe proc(VersaoServico, ClientesMDFe::kAtributoNamespace, u"mdfeProc"_s, u"MDFe"_s);
    // An XML declaration may stand only at the start of a document, so it has to go before the
    // manifest is put inside mdfeProc.
    proc.XML_DFe = ClientesMDFe::SemDeclaracao(m.XMLOriginal());
    // A manifest loaded processed holds mdfeProc: only its MDFe goes in again.
    if (proc.XML_DFe.contains(u"<mdfeProc"_s))
        proc.XML_DFe = ConteudoElemento(proc.XML_DFe, u"MDFe"_s, true);
    proc.XML_prot = m_xmlProtMDFe;
    m.SetXMLOriginal(proc.GerarXML());

    RetMDFeDFe.clear();
    // Joins manifest and events in one document. It takes the content of the mdfeProc just built,
    // so it must follow SetXMLOriginal.
    if (!m_eventos.isEmpty())
        RetMDFeDFe = u"<MDFeDFe><procMDFe versao=\""_s + versao + u"\">"_s
            + ConteudoElemento(m.XMLOriginal(), u"mdfeProc"_s) + u"</procMDFe><procEventoMDFe versao=\""_s + versao
            + u"\">"_s + m_eventos + u"</procEventoMDFe></MDFeDFe>"_s;
    if (a.Salvar && (!a.SalvarApenasMDFeProcessados || m.Processado())) {
        // The folder date is the issue date with EmissaoPathMDFe, otherwise the present time in
        // the manifest's state, which may differ from this machine's.
        const TDateTime data =
            a.EmissaoPathMDFe ? m.MDFe().Ide.dhEmi : AgoraNaUF(CodigoIBGEToSiglaUF(m.MDFe().Ide.cUF));
        QString pasta = a.GetPathMDFe(data, m.MDFe().emit_.CNPJCPF, m.MDFe().emit_.IE);
        if (!pasta.endsWith(u'/'))
            pasta += u'/';
        if (!RetMDFeDFe.isEmpty())
            Componente().Gravar(m_chave + u"-MDFeDFe.xml"_s, RetMDFeDFe, pasta, true, true);
        SalvarManifestoProcessado(Componente(), m);
        if (ExtrairEventos)
            SalvarEventos(m_eventos);
    }
}

// Covers a manifest that was authorised and later cancelled while the local XML still lacks its
// protocol. Returns false and changes nothing unless the answer holds a confirmed protocol with a
// number and the loaded manifest is not yet an mdfeProc.
bool TMDFeConsulta::CompletarAutorizacao()
{
    if (!TROZaZEDo::cStatCancelado(cStat) || m_xmlProtMDFe.isEmpty() || m_protMDFe->nProt.isEmpty()
        || !TROZaZEDo::cStatConfirmado(m_protMDFe->cStat))
        return false;
    TManifesto *m = ClientesMDFe::ManifestoDaChave(m_manifestos, m_chave);
    if (!m || m->XMLOriginal().contains(u"<mdfeProc"_s))
        return false;
    AtualizarProcessado(*m);
    return true;
}

// Cuts the text into single events and saves each as its own document. texto is a private copy
// that loses one event per turn, so the loop ends.
void TMDFeConsulta::SalvarEventos(QString texto)
{
    static const QString kFim = u"</procEventoMDFe>"_s;
    TArquivosConfMDFe &a = ConfiguracoesMDFe().Arquivos();
    while (!texto.isEmpty()) {
        const qsizetype inicio = texto.indexOf(u"<procEventoMDFe"_s);
        const qsizetype fim = inicio < 0 ? -1 : texto.indexOf(kFim, inicio);
        // No further event: what is left is not one.
        if (inicio < 0 || fim < 0)
            break;
        const QString peca = texto.mid(inicio, fim - inicio + kFim.size());
        texto = texto.mid(fim + kFim.size());

        const QString evento = ConteudoElemento(peca, u"procEventoMDFe"_s);
        // The new root declares the namespace itself, so the file stands alone even if the answer
        // declared it on an outer element.
        const QString documento = u"<procEventoMDFe versao=\""_s + versao + u"\" xmlns=\""_s + ClientesMDFe::kNamespace
            + u"\">"_s + evento + kFim;
        // The attribute name, equals sign, quote and the letters ID take six characters; the 52
        // digits follow them: 6 of event code, 44 of key and 2 of sequence. Without an Id the
        // local time names the file.
        const qsizetype id = documento.indexOf(u"Id="_s);
        const QString nome =
            id >= 0 ? documento.mid(id + 6, 52) : QDateTime::currentDateTime().toString(u"yyyyMMddHHmmss"_s);
        bool ok = false;
        const TZORoTipoEvento tipo = StrToTipoEventoMDFe(ok, ConteudoElemento(peca, u"tpEvento"_s));
        // The first ten characters are the day as written, so the time offset cannot move the
        // event to a neighbouring day.
        const QDate dia = QDate::fromString(ConteudoElemento(peca, u"dhEvento"_s).left(10), u"yyyy-MM-dd"_s);
        QString cnpj = ConteudoElemento(peca, u"CNPJ"_s);
        if (cnpj.isEmpty())
            cnpj = ConteudoElemento(peca, u"CPF"_s);
        // A name from the answer must be the event code, key and sequence: 52 digits.
        if (a.SalvarEvento && !evento.isEmpty() && (id < 0 || (nome.size() == 52 && SoDigitos(nome)))) {
            // An unknown event code is filed as teNaoMapeado and an unreadable day as an empty
            // date, so the event is still saved.
            QString pasta = a.GetPathEvento(ok ? tipo : teNaoMapeado, cnpj, {},
                                            dia.isValid() ? TDateTime::FromDate(dia) : TDateTime());
            if (!pasta.endsWith(u'/'))
                pasta += u'/';
            Componente().Gravar(nome + u"-procEventoMDFe.xml"_s, documento, pasta, true, true);
        }
        if (texto.trimmed().startsWith(u"<procInfraSA"_s))
            break;
    }
}

QString TMDFeConsulta::GerarMsgLog() const
{
    // The multi-argument arg fills all markers in one pass, so a percent sign inside XMotivo is
    // not taken for a marker.
    return u"Versão Layout: %1 \r\nIdentificador: %2 \r\nAmbiente: %3 \r\nVersão Aplicativo: %4 \r\nStatus Código: "
           "%5 \r\nStatus Descrição: %6 \r\nUF: %7 \r\nChave Acesso: %8 \r\nRecebimento: %9 \r\nProtocolo: %10 "
           "\r\nDigest Value: %11 \r\n"_s
               .arg(versao, m_chave, TipoAmbienteToStr(TpAmb), verAplic, QString::number(cStat), XMotivo,
                    CodigoIBGEToSiglaUF(cUF), m_chave, ClientesMDFe::DataHoraTexto(DhRecbto), Protocolo,
                    m_protMDFe->digVal);
}
