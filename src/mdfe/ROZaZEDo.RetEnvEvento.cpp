/*
 * Reads the XML of an MDF-e event, which may hold the request, the answer or both. LerXml goes by
 * the root: procEventoMDFe has both, retEventoMDFe only answers, eventoMDFe or evento only the
 * request. LerRequisicao fills InfEvento and LerDetalhe its details, while each answer is appended
 * to retEvento. The event type decides which detail group is looked for, so it must be read before
 * detEvento.
 */
#include "ROZaZEDo.RetEnvEvento.h"

#include "ROZaZEDo.Conversao.h"
#include "ZORoXmlReader.h"

using namespace Qt::StringLiterals;

namespace {
const TZORoXmlNode *Filho(const TZORoXmlNode *no, const QString &nome)
{
    return no ? no->Childrens().FindAnyNs(nome) : nullptr;
}

QString Texto(const TZORoXmlNode *no, const QString &nome)
{
    return ObterConteudoTag(Filho(no, nome), tcStr).toString();
}

int Inteiro(const TZORoXmlNode *no, const QString &nome)
{
    return ObterConteudoTag(Filho(no, nome), tcInt).toInt();
}

double Decimal(const TZORoXmlNode *no, const QString &nome)
{
    return ObterConteudoTag(Filho(no, nome), tcDe2).toDouble();
}

TDateTime Data(const TZORoXmlNode *no, const QString &nome, TZORoTipoCampo tipo)
{
    return ObterConteudoTag(Filho(no, nome), tipo).value<TDateTime>();
}

// The children written with exactly that name: a prefixed one does not count.
QList<const TZORoXmlNode *> FilhosExatos(const TZORoXmlNode *no, const QString &nome)
{
    // The parent must not be null here, unlike in Filho.
    QList<const TZORoXmlNode *> r;
    const QString inicio = u'<' + nome;
    for (const TZORoXmlNode *f : no->Childrens().FindAll(nome)) {
        const QString xml = f->OuterXml();
        // The character after the name settles the match: Comp followed by a closing bracket, a
        // blank or a slash counts, while a longer name that starts with Comp does not.
        if (xml.startsWith(inicio) && xml.size() > inicio.size()
            && (xml[inicio.size()] == u'>' || xml[inicio.size()] == u' ' || xml[inicio.size()] == u'/'))
            r << f;
    }
    return r;
}

TZORoTipoEvento TipoEvento(const QString &codigo)
{
    // An unknown or missing code becomes teNaoMapeado, whatever value the converter returned with
    // it.
    bool ok = false;
    const TZORoTipoEvento tipo = StrToTipoEventoMDFe(ok, codigo);
    return ok ? tipo : teNaoMapeado;
}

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
    // A type without a group gives an empty name, and LerDetalhe then reads no details.
    default: return {};
    }
}

void LerPagamento(const TZORoXmlNode *no, TinfPagCollectionItem &pag)
{
    pag.xNome = Texto(no, u"xNome"_s);
    pag.idEstrangeiro = Texto(no, u"idEstrangeiro"_s);
    pag.CNPJCPF = ObterCNPJCPFTag(no);
    pag.vContrato = Decimal(no, u"vContrato"_s);
    bool ok = false;
    pag.indPag = StrToIndPag(ok, Texto(no, u"indPag"_s));
    // A missing or unknown code counts as ipVista, and then the infPrazo instalments further down
    // are not read.
    if (!ok)
        pag.indPag = TIndPag::ipVista;
    pag.vAdiant = Decimal(no, u"vAdiant"_s);
    const QString antecipa = Texto(no, u"indAntecipaAdiant"_s);
    // Without a text the indicator keeps the value the new item started with.
    if (!antecipa.isEmpty())
        pag.indAntecipaAdiant = StrToIndicador(antecipa);
    pag.tpAntecip = StrToTpAntecip(ok, Texto(no, u"tpAntecip"_s));
    if (!ok)
        pag.tpAntecip = TtpAntecip::taNenhum;
    for (const TZORoXmlNode *c : FilhosExatos(no, u"Comp"_s)) {
        // New appends and nothing is cleared here; the lists start empty because LerDetalhe passes
        // a payment item it has just added.
        TCompCollectionItem &comp = pag.Comp.New();
        comp.tpComp = StrToTpComp(ok, Texto(c, u"tpComp"_s));
        if (!ok)
            comp.tpComp = TComp::tcValePedagio;
        comp.vComp = Decimal(c, u"vComp"_s);
        comp.xComp = Texto(c, u"xComp"_s);
    }
    // Instalments are taken only for ipPrazo; under ipVista any infPrazo elements in the XML are
    // passed over.
    if (pag.indPag == TIndPag::ipPrazo) {
        for (const TZORoXmlNode *p : FilhosExatos(no, u"infPrazo"_s)) {
            TInfPrazoCollectionItem &prazo = pag.infPrazo.New();
            prazo.nParcela = Inteiro(p, u"nParcela"_s);
            prazo.dVenc = Data(p, u"dVenc"_s, tcDat);
            prazo.vParcela = Decimal(p, u"vParcela"_s);
        }
    }
    if (const TZORoXmlNode *banc = Filho(no, u"infBanc"_s)) {
        pag.infBanc.PIX = Texto(banc, u"PIX"_s);
        pag.infBanc.CNPJIPEF = Texto(banc, u"CNPJIPEF"_s);
        pag.infBanc.codBanco = Texto(banc, u"codBanco"_s);
        pag.infBanc.codAgencia = Texto(banc, u"codAgencia"_s);
    }
}

void LerDetalhe(const TZORoXmlNode *det, TInfEvento &evento)
{
    // Replaces the verEvento text LerRequisicao has just stored, even when the event type has no
    // detail group.
    evento.versaoEvento = ObterConteudoAtributo(det->Attributes().Items(u"versaoEvento"_s));
    const QString nomeGrupo = GrupoDoTipo(evento.tpEvento);
    // For teCancelamento the group is evCancMDFe. If detEvento holds a different group from the
    // one tpEvento calls for, the details stay as they were.
    const TZORoXmlNode *g = nomeGrupo.isEmpty() ? nullptr : Filho(det, nomeGrupo);
    if (!g)
        return;
    // One sequence serves all event types: every field is looked up in the group found, whether or
    // not that type uses it.
    TDetEvento &d = evento.detEvento;
    d.descEvento = Texto(g, u"descEvento"_s);
    d.nProt = Texto(g, u"nProt"_s);
    d.dtEnc = Data(g, u"dtEnc"_s, tcDat);
    d.cUF = Inteiro(g, u"cUF"_s);
    d.cMun = Inteiro(g, u"cMun"_s);
    d.xJust = Texto(g, u"xJust"_s);
    if (const TZORoXmlNode *condutor = Filho(g, u"condutor"_s)) {
        d.xNome = Texto(condutor, u"xNome"_s);
        d.CPF = Texto(condutor, u"CPF"_s);
    }
    // Only the exact text "1" sets the indicator; anything else leaves it unchanged.
    if (Texto(g, u"indEncPorTerceiro"_s) == u"1"_s)
        d.indEncPorTerceiro = tiSim;
    d.cMunCarrega = Inteiro(g, u"cMunCarrega"_s);
    d.xMunCarrega = Texto(g, u"xMunCarrega"_s);
    if (const TZORoXmlNode *viagens = Filho(g, u"infViagens"_s)) {
        d.infViagens.qtdViagens = Inteiro(viagens, u"qtdViagens"_s);
        d.infViagens.nroViagem = Inteiro(viagens, u"nroViagem"_s);
    }
    for (const TZORoXmlNode *doc : FilhosExatos(g, u"infDoc"_s)) {
        TInfDocCollectionItem &item = d.infDoc.New();
        item.cMunDescarga = Inteiro(doc, u"cMunDescarga"_s);
        item.xMunDescarga = Texto(doc, u"xMunDescarga"_s);
        item.chNFe = Texto(doc, u"chNFe"_s);
    }
    for (const TZORoXmlNode *pag : FilhosExatos(g, u"infPag"_s))
        LerPagamento(pag, d.infPag.New());
}

void LerRequisicao(const TZORoXmlNode *inf, TInfEvento &evento)
{
    if (!inf)
        return;
    evento.Id = ObterConteudoAtributo(inf->Attributes().Items(u"Id"_s));
    evento.SetcOrgao(Inteiro(inf, u"cOrgao"_s));
    evento.tpAmb = StrToTipoAmbiente(Texto(inf, u"tpAmb"_s));
    evento.CNPJCPF = ObterCNPJCPFTag(inf);
    evento.chMDFe = Texto(inf, u"chMDFe"_s);
    evento.dhEvento = Data(inf, u"dhEvento"_s, tcDatHor);
    // Has to come before LerDetalhe, which picks the group by this type.
    evento.tpEvento = TipoEvento(Texto(inf, u"tpEvento"_s));
    evento.nSeqEvento = Inteiro(inf, u"nSeqEvento"_s);
    evento.versaoEvento = Texto(inf, u"verEvento"_s);
    if (const TZORoXmlNode *det = Filho(inf, u"detEvento"_s))
        LerDetalhe(det, evento);
}
} // namespace

bool TRetEventoMDFe::LerXml()
{
    // Nothing is cleared before reading: a second call on the same object adds more items to
    // retEvento and to the infDoc and infPag lists. RetConsSit uses a new object for each event.
    if (XmlRetorno.isEmpty())
        return false;
    try {
        TZORoXmlDocument doc;
        doc.LoadFromXml(XmlRetorno);
        const TZORoXmlNode *raiz = doc.Root();
        if (!raiz)
            return true;
        const auto lerRespostas = [this](const TZORoXmlNode *ret) {
            for (const TZORoXmlNode *inf : ret->Childrens().FindAllAnyNs(u"infEvento"_s)) {
                TRetInfEvento &r = retEvento.New().RetInfEvento;
                r.XML = inf->OuterXml();
                r.Id = ObterConteudoAtributo(inf->Attributes().Items(u"Id"_s));
                r.tpAmb = StrToTipoAmbiente(Texto(inf, u"tpAmb"_s));
                r.verAplic = Texto(inf, u"verAplic"_s);
                r.cOrgao = Inteiro(inf, u"cOrgao"_s);
                r.cStat = Inteiro(inf, u"cStat"_s);
                r.xMotivo = Texto(inf, u"xMotivo"_s);
                r.chMDFe = Texto(inf, u"chMDFe"_s);
                r.tpEvento = TipoEvento(Texto(inf, u"tpEvento"_s));
                r.xEvento = Texto(inf, u"xEvento"_s);
                r.nSeqEvento = Inteiro(inf, u"nSeqEvento"_s);
                r.dhRegEvento = Data(inf, u"dhRegEvento"_s, tcDatHor);
                r.nProt = Texto(inf, u"nProt"_s);
                // The object's own status is a copy of the answer just read, so with several
                // infEvento elements the last one decides it.
                tpAmb = r.tpAmb;
                cStat = r.cStat;
                xMotivo = r.xMotivo;
            }
        };
        // A root with some other name is not an error: the result is true and nothing is stored
        // from it.
        const QString nome = raiz->LocalName();
        if (nome == u"procEventoMDFe"_s) {
            versao = ObterConteudoAtributo(raiz->Attributes().Items(u"versao"_s));
            const TZORoXmlNode *evento = Filho(raiz, u"eventoMDFe"_s);
            // The request may be named eventoMDFe or evento, and the first is preferred. With
            // neither, the reading fails before the answer is looked at, although versao is
            // already set.
            if (!evento)
                evento = Filho(raiz, u"evento"_s);
            if (!evento)
                return false;
            LerRequisicao(Filho(evento, u"infEvento"_s), InfEvento);
            LerSignature(Filho(evento, u"Signature"_s), signature);
            if (const TZORoXmlNode *ret = Filho(raiz, u"retEventoMDFe"_s))
                lerRespostas(ret);
        } else if (nome == u"retEventoMDFe"_s) {
            lerRespostas(raiz);
        } else if (nome == u"eventoMDFe"_s || nome == u"evento"_s) {
            LerRequisicao(Filho(raiz, u"infEvento"_s), InfEvento);
        }
        return true;
    } catch (const std::exception &) {
        return false;
    }
}
