/*
 * Reads event XML into a TRetEventoMDFe, choosing the path by the root's local name. A processed
 * event goes through LerRequisicao for the request, then the signature, then the answers, while a
 * bare answer or request takes just its own part. LerRequisicao settles the event type before it
 * calls LerDetalhe, which picks the group to read by that type and leaves each payment to
 * LerPagamento. Answers are appended to retEvento, and the object's own status follows the latest
 * one read.
 */
#include "servicos/ROZaZEDo.RetEnvEvento.h"

#include "documento/ROZaZEDo.Conversao.h"
#include "servicos/ROZaZEDo.LeituraRetorno.h"
#include "util/FusoHorario.h"

using namespace Qt::StringLiterals;

namespace {
// The children written with exactly that name: a prefixed one does not count.
QList<const TZORoXmlNode *> FilhosExatos(const TZORoXmlNode *no, const QString &nome)
{
    QList<const TZORoXmlNode *> r;
    const QString inicio = u'<' + nome;
    for (const TZORoXmlNode *f : no->Childrens().FindAll(nome)) {
        const QString xml = f->OuterXml();
        // The character after the name has to end it: for Comp, "<Comp>", "<Comp " and "<Comp/"
        // pass, while "<x:Comp>" already fails at the start. The size test keeps the index inside
        // the text.
        if (xml.startsWith(inicio) && xml.size() > inicio.size()
            && (xml[inicio.size()] == u'>' || xml[inicio.size()] == u' ' || xml[inicio.size()] == u'/'))
            r << f;
    }
    return r;
}

// A code the conversion does not know becomes teNaoMapeado, so the value it returned along with a
// false ok is never used.
TZORoTipoEvento TipoEvento(const QString &codigo)
{
    bool ok = false;
    const TZORoTipoEvento tipo = StrToTipoEventoMDFe(ok, codigo);
    return ok ? tipo : teNaoMapeado;
}

// The element below detEvento that holds the data of each event type. An empty name means the type
// has no group to read, and LerDetalhe then stops after versaoEvento.
QString GrupoDoTipo(TZORoTipoEvento tipo)
{
    switch (tipo) {
    case teCancelamento: return u"evCancMDFe"_s;
    case teEncerramento: return u"evEncMDFe"_s;
    case teInclusaoCondutor: return u"evIncCondutorMDFe"_s;
    case teInclusaoDFe: return u"evIncDFeMDFe"_s;
    case tePagamentoOperacao: return u"evPagtoOperMDFe"_s;
    case teConfirmaServMDFe: return u"evConfirmaServMDFe"_s;
    case teAlteracaoPagtoServMDFe: return u"evAlteracaoPagtoServMDFe"_s;
    default: return {};
    }
}

// Expects a newly added item: the lists are appended to, and an absent indAntecipaAdiant leaves
// the item's initial value. The one ok flag is set again by each conversion, so it has to be
// tested right after the call it belongs to.
void LerPagamento(const TZORoXmlNode *no, TinfPagCollectionItem &pag)
{
    pag.xNome = LeituraRetorno::Texto(no, u"xNome"_s);
    pag.idEstrangeiro = LeituraRetorno::Texto(no, u"idEstrangeiro"_s);
    pag.CNPJCPF = ObterCNPJCPFTag(no);
    pag.vContrato = LeituraRetorno::Decimal(no, u"vContrato"_s);
    bool ok = false;
    pag.indPag = StrToIndPag(ok, LeituraRetorno::Texto(no, u"indPag"_s));
    // A missing or unknown indPag counts as ipVista, which also means that the instalments below
    // are not read.
    if (!ok)
        pag.indPag = TIndPag::ipVista;
    pag.vAdiant = LeituraRetorno::Decimal(no, u"vAdiant"_s);
    const QString antecipa = LeituraRetorno::Texto(no, u"indAntecipaAdiant"_s);
    if (!antecipa.isEmpty())
        pag.indAntecipaAdiant = StrToIndicador(antecipa);
    pag.tpAntecip = StrToTpAntecip(ok, LeituraRetorno::Texto(no, u"tpAntecip"_s));
    if (!ok)
        pag.tpAntecip = TtpAntecip::taNenhum;
    for (const TZORoXmlNode *c : FilhosExatos(no, u"Comp"_s)) {
        TCompCollectionItem &comp = pag.Comp.New();
        comp.tpComp = StrToTpComp(ok, LeituraRetorno::Texto(c, u"tpComp"_s));
        if (!ok)
            comp.tpComp = TComp::tcValePedagio;
        comp.vComp = LeituraRetorno::Decimal(c, u"vComp"_s);
        comp.xComp = LeituraRetorno::Texto(c, u"xComp"_s);
    }
    // Instalments belong to payment in terms only; with ipVista any infPrazo present in the XML is
    // passed over.
    if (pag.indPag == TIndPag::ipPrazo) {
        for (const TZORoXmlNode *p : FilhosExatos(no, u"infPrazo"_s)) {
            TInfPrazoCollectionItem &prazo = pag.infPrazo.New();
            prazo.nParcela = LeituraRetorno::Inteiro(p, u"nParcela"_s);
            prazo.dVenc = LeituraRetorno::Data(p, u"dVenc"_s, tcDat);
            prazo.vParcela = LeituraRetorno::Decimal(p, u"vParcela"_s);
        }
    }
    if (const TZORoXmlNode *banc = LeituraRetorno::Filho(no, u"infBanc"_s)) {
        pag.infBanc.PIX = LeituraRetorno::Texto(banc, u"PIX"_s);
        pag.infBanc.CNPJIPEF = LeituraRetorno::Texto(banc, u"CNPJIPEF"_s);
        pag.infBanc.codBanco = LeituraRetorno::Texto(banc, u"codBanco"_s);
        pag.infBanc.codAgencia = LeituraRetorno::Texto(banc, u"codAgencia"_s);
    }
}

// Relies on evento.tpEvento being set already, since the type names the group. All groups share
// one set of reads: each event type carries some of these fields, and the others are looked up as
// well without harm to the flow.
void LerDetalhe(const TZORoXmlNode *det, TInfEvento &evento)
{
    // Replaces the verEvento text that LerRequisicao stored in the same field just before.
    evento.versaoEvento = ObterConteudoAtributo(det->Attributes().Items(u"versaoEvento"_s));
    const QString nomeGrupo = GrupoDoTipo(evento.tpEvento);
    const TZORoXmlNode *g = nomeGrupo.isEmpty() ? nullptr : LeituraRetorno::Filho(det, nomeGrupo);
    if (!g)
        return;
    TDetEvento &d = evento.detEvento;
    d.descEvento = LeituraRetorno::Texto(g, u"descEvento"_s);
    d.nProt = LeituraRetorno::Texto(g, u"nProt"_s);
    d.dtEnc = LeituraRetorno::Data(g, u"dtEnc"_s, tcDat);
    d.cUF = LeituraRetorno::Inteiro(g, u"cUF"_s);
    d.cMun = LeituraRetorno::Inteiro(g, u"cMun"_s);
    d.xJust = LeituraRetorno::Texto(g, u"xJust"_s);
    if (const TZORoXmlNode *condutor = LeituraRetorno::Filho(g, u"condutor"_s)) {
        d.xNome = LeituraRetorno::Texto(condutor, u"xNome"_s);
        d.CPF = LeituraRetorno::Texto(condutor, u"CPF"_s);
    }
    // Nothing but the text "1" sets the indicator; any other value, or none, leaves it as it was.
    if (LeituraRetorno::Texto(g, u"indEncPorTerceiro"_s) == u"1"_s)
        d.indEncPorTerceiro = tiSim;
    d.cMunCarrega = LeituraRetorno::Inteiro(g, u"cMunCarrega"_s);
    d.xMunCarrega = LeituraRetorno::Texto(g, u"xMunCarrega"_s);
    if (const TZORoXmlNode *viagens = LeituraRetorno::Filho(g, u"infViagens"_s)) {
        d.infViagens.qtdViagens = LeituraRetorno::Inteiro(viagens, u"qtdViagens"_s);
        d.infViagens.nroViagem = LeituraRetorno::Inteiro(viagens, u"nroViagem"_s);
    }
    // Documents and payments are added to what detEvento already holds, so reading twice into the
    // same event doubles them.
    for (const TZORoXmlNode *doc : FilhosExatos(g, u"infDoc"_s)) {
        TInfDocCollectionItem &item = d.infDoc.New();
        item.cMunDescarga = LeituraRetorno::Inteiro(doc, u"cMunDescarga"_s);
        item.xMunDescarga = LeituraRetorno::Texto(doc, u"xMunDescarga"_s);
        item.chNFe = LeituraRetorno::Texto(doc, u"chNFe"_s);
    }
    for (const TZORoXmlNode *pag : FilhosExatos(g, u"infPag"_s))
        LerPagamento(pag, d.infPag.New());
}

void LerRequisicao(const TZORoXmlNode *inf, TInfEvento &evento)
{
    if (!inf)
        return;
    evento.Id = ObterConteudoAtributo(inf->Attributes().Items(u"Id"_s));
    evento.SetcOrgao(LeituraRetorno::Inteiro(inf, u"cOrgao"_s));
    evento.tpAmb = StrToTipoAmbiente(LeituraRetorno::Texto(inf, u"tpAmb"_s));
    evento.CNPJCPF = ObterCNPJCPFTag(inf);
    evento.chMDFe = LeituraRetorno::Texto(inf, u"chMDFe"_s);
    evento.dhEvento = LeituraRetorno::Data(inf, u"dhEvento"_s, tcDatHor);
    // The offset is taken from the raw text and kept in a field of its own beside the converted
    // date and time.
    evento.offsetDhEvento = OffsetDoTexto(LeituraRetorno::Texto(inf, u"dhEvento"_s));
    // Has to come before LerDetalhe, which chooses the group to read by this type.
    evento.tpEvento = TipoEvento(LeituraRetorno::Texto(inf, u"tpEvento"_s));
    evento.nSeqEvento = LeituraRetorno::Inteiro(inf, u"nSeqEvento"_s);
    evento.versaoEvento = LeituraRetorno::Texto(inf, u"verEvento"_s);
    if (const TZORoXmlNode *det = LeituraRetorno::Filho(inf, u"detEvento"_s))
        LerDetalhe(det, evento);
}
} // namespace

bool TRetEventoMDFe::LerXml()
{
    if (XmlRetorno.isEmpty())
        return false;
    try {
        TZORoXmlDocument doc;
        doc.LoadFromXml(XmlRetorno);
        const TZORoXmlNode *raiz = doc.Root();
        // A document without a root is no failure here: nothing is changed and the read counts as
        // done. TRetConsSitMDFe returns false in the same case.
        if (!raiz)
            return true;
        // Adds one retEvento item per infEvento and copies its environment, status and reason to
        // the object. With two answers of status 135 and 136, both are listed and the object's
        // cStat ends as 136.
        const auto lerRespostas = [this](const TZORoXmlNode *ret) {
            for (const TZORoXmlNode *inf : ret->Childrens().FindAllAnyNs(u"infEvento"_s)) {
                TRetInfEvento &r = retEvento.New().RetInfEvento;
                r.XML = inf->OuterXml();
                r.Id = ObterConteudoAtributo(inf->Attributes().Items(u"Id"_s));
                r.tpAmb = StrToTipoAmbiente(LeituraRetorno::Texto(inf, u"tpAmb"_s));
                r.verAplic = LeituraRetorno::Texto(inf, u"verAplic"_s);
                r.cOrgao = LeituraRetorno::Inteiro(inf, u"cOrgao"_s);
                r.cStat = LeituraRetorno::Inteiro(inf, u"cStat"_s);
                r.xMotivo = LeituraRetorno::Texto(inf, u"xMotivo"_s);
                r.chMDFe = LeituraRetorno::Texto(inf, u"chMDFe"_s);
                r.tpEvento = TipoEvento(LeituraRetorno::Texto(inf, u"tpEvento"_s));
                r.xEvento = LeituraRetorno::Texto(inf, u"xEvento"_s);
                r.nSeqEvento = LeituraRetorno::Inteiro(inf, u"nSeqEvento"_s);
                r.dhRegEvento = LeituraRetorno::Data(inf, u"dhRegEvento"_s, tcDatHor);
                r.nProt = LeituraRetorno::Texto(inf, u"nProt"_s);
                tpAmb = r.tpAmb;
                cStat = r.cStat;
                xMotivo = r.xMotivo;
            }
        };
        // The local name leaves out a prefix on the root. A root with none of the names below
        // still gives true, with nothing read.
        const QString nome = raiz->LocalName();
        if (nome == u"procEventoMDFe"_s) {
            versao = ObterConteudoAtributo(raiz->Attributes().Items(u"versao"_s));
            const TZORoXmlNode *evento = LeituraRetorno::Filho(raiz, u"eventoMDFe"_s);
            if (!evento)
                evento = LeituraRetorno::Filho(raiz, u"evento"_s);
            // A processed event has to contain its request, under either name. The answer is
            // optional: without retEventoMDFe the read succeeds and adds nothing to retEvento.
            if (!evento)
                return false;
            LerRequisicao(LeituraRetorno::Filho(evento, u"infEvento"_s), InfEvento);
            LerSignature(LeituraRetorno::Filho(evento, u"Signature"_s), signature);
            if (const TZORoXmlNode *ret = LeituraRetorno::Filho(raiz, u"retEventoMDFe"_s))
                lerRespostas(ret);
        } else if (nome == u"retEventoMDFe"_s) {
            lerRespostas(raiz);
        } else if (nome == u"eventoMDFe"_s || nome == u"evento"_s) {
            LerRequisicao(LeituraRetorno::Filho(raiz, u"infEvento"_s), InfEvento);
        }
        return true;
    } catch (const std::exception &) {
        return false;
    }
}
