/*
 * Fills a TMDFe from the XML text of an MDF-e, either alone or wrapped together with its protocol.
 * LerXml finds the document inside the root, reads the Id and version, and lets LerGrupos pass
 * each group to its own reader; these end in small helpers that convert one child element. Order
 * matters: the version must be known before ide, and the modal from ide before infModal. A missing
 * group leaves its members as they were, while a list is emptied before it is filled. Problems are
 * thrown, and what was read before them stays in the object.
 */
#include "ROZaZEDo.XmlReader.h"

#include "ROZaZEDo.Classes.h"
#include "ZORoConversao.h"
#include "util/FusoHorario.h"

using namespace Qt::StringLiterals;

namespace {

using No = const TZORoXmlNode *;

No Filho(No pai, const QString &tag)
{
    // A null parent gives null, so lookups can be nested without testing each level.
    return pai ? pai->Childrens().Find(tag) : nullptr;
}

TZORoXmlNodeArray Filhos(No pai, const QString &tag)
{
    return pai ? pai->Childrens().FindAll(tag) : TZORoXmlNodeArray();
}

QString Str(No pai, const QString &tag)
{
    return ObterConteudoTag(Filho(pai, tag), tcStr).toString();
}

int Int(No pai, const QString &tag)
{
    return ObterConteudoTag(Filho(pai, tag), tcInt).toInt();
}

double Dec(No pai, const QString &tag)
{
    return ObterConteudoTag(Filho(pai, tag), tcDe2).toDouble();
}

TDateTime Data(No pai, const QString &tag, TZORoTipoCampo tipo = tcDat)
{
    return ObterConteudoTag(Filho(pai, tag), tipo).value<TDateTime>();
}

// A date-time and the offset its text carries.
TDateTime DataHoraLida(No pai, const QString &tag, std::optional<int> &offset)
{
    // The text is used twice: once for its offset and once for the date and time. Callers keep the
    // two side by side, as in dhEmi and offsetDhEmi.
    offset = OffsetDoTexto(Str(pai, tag));
    return Data(pai, tag, tcDatHor);
}

QString CNPJCPF(No grupo)
{
    return ObterCNPJCPFTag(grupo);
}

template <typename T, typename F> T Codigo(No pai, const QString &tag, F conversor)
{
    // The flag is dropped on purpose of this helper: an unknown or missing code does not stop the
    // reading. The MDF-e converters then give the first value of their table, so the result cannot
    // be told apart from that code really being present.
    bool ok = false;
    return conversor(ok, Str(pai, tag));
}

// Empties the collection and appends one filled item per element, in document
// order.
template <typename Lista, typename Preenche> void LerLista(No pai, const QString &tag, Lista &lista, Preenche preenche)
{
    // Emptying comes before the search, so a missing tag or a null parent also leaves an empty
    // list, and reading into the same object again does not double the items.
    lista.Clear();
    for (No no : Filhos(pai, tag))
        preenche(no, lista.New());
}

void LerLacres(No pai, const QString &tag, TlacresCollection &lacres)
{
    // Serves the seals of the road modal, of transport units, of cargo units and of the whole
    // document; only the tag differs.
    LerLista(pai, tag, lacres, [](No no, TlacresCollectionItem &i) { i.nLacre = Str(no, u"nLacre"_s); });
}

double Versao(const TZORoXmlAttribute *atributo)
{
    // The pointer must not be null; LerXml ensures that through AtributoExigido. A text that is no
    // number throws instead of counting as zero, because the version decides which fields LerIde
    // reads.
    const QString texto = atributo->Content().trimmed();
    bool ok = false;
    const double valor = LerNumeroFlexivel(texto, &ok);
    if (!ok)
        throw Exception(u"\"%1\" não é um valor numérico válido."_s.arg(texto));
    return valor;
}

// ---- identification and issuer ----

void LerIde(No ide, TMDFe &m)
{
    TIde &i = m.Ide;
    i.cUF = Int(ide, u"cUF"_s);
    i.tpAmb = StrToTipoAmbiente(Str(ide, u"tpAmb"_s));
    i.tpEmit = Codigo<TTpEmitenteMDFe>(ide, u"tpEmit"_s, StrToTpEmitenteMDFe);
    i.tpTransp = Codigo<TTransportadorMDFe>(ide, u"tpTransp"_s, StrToTransportadorMDFe);
    // The model is kept as text but goes through an integer, which drops leading zeros: "058"
    // becomes "58".
    i.modelo = QString::number(Int(ide, u"mod"_s));
    i.serie = Int(ide, u"serie"_s);
    i.nMDF = Int(ide, u"nMDF"_s);
    i.cMDF = Int(ide, u"cMDF"_s);
    i.cDV = Int(ide, u"cDV"_s);
    // LerInfModal later chooses the modal group by this value.
    i.modal = Codigo<TModalMDFe>(ide, u"modal"_s, StrToModalMDFe);
    i.dhEmi = DataHoraLida(ide, u"dhEmi"_s, i.offsetDhEmi);
    i.tpEmis = StrToTipoEmissao(Str(ide, u"tpEmis"_s));
    i.procEmi = StrToProcessoEmissao(Str(ide, u"procEmi"_s));
    i.verProc = Str(ide, u"verProc"_s);
    i.UFIni = Str(ide, u"UFIni"_s);
    i.UFFim = Str(ide, u"UFFim"_s);
    i.dhIniViagem = DataHoraLida(ide, u"dhIniViagem"_s, i.offsetDhIniViagem);
    // LerXml has already stored the version. Below 3.0 both indicators keep their earlier values;
    // from 3.0 on, "1" gives tiSim and anything else, a missing tag included, gives tiNao.
    if (m.infMDFe.versao >= 3.0) {
        const auto indicador = [ide](const QString &tag) { return Str(ide, tag) == u"1"_s ? tiSim : tiNao; };
        i.indCanalVerde = indicador(u"indCanalVerde"_s);
        i.indCarregaPosterior = indicador(u"indCarregaPosterior"_s);
    }
    LerLista(ide, u"infMunCarrega"_s, i.infMunCarrega, [](No no, TinfMunCarregaCollectionItem &c) {
        c.cMunCarrega = Int(no, u"cMunCarrega"_s);
        c.xMunCarrega = Str(no, u"xMunCarrega"_s);
    });
    LerLista(ide, u"infPercurso"_s, i.infPercurso,
             [](No no, TinfPercursoCollectionItem &p) { p.UFPer = Str(no, u"UFPer"_s); });
}

void LerEmit(No emitente, Temit &e)
{
    e.CNPJCPF = CNPJCPF(emitente);
    e.IE = Str(emitente, u"IE"_s);
    e.xNome = Str(emitente, u"xNome"_s);
    e.xFant = Str(emitente, u"xFant"_s);
    // Without enderEmit the address members are left alone, not blanked.
    if (No ender = Filho(emitente, u"enderEmit"_s)) {
        TenderEmit &d = e.enderEmit;
        d.xLgr = Str(ender, u"xLgr"_s);
        d.nro = Str(ender, u"nro"_s);
        d.xCpl = Str(ender, u"xCpl"_s);
        d.xBairro = Str(ender, u"xBairro"_s);
        d.cMun = Int(ender, u"cMun"_s);
        d.xMun = Str(ender, u"xMun"_s);
        d.CEP = Int(ender, u"CEP"_s);
        d.UF = Str(ender, u"UF"_s);
        d.fone = Str(ender, u"fone"_s);
        d.email = Str(ender, u"email"_s);
    }
}

// ---- road modal ----

void LerValePedANTT(No vale, TvalePed &v)
{
    v.categCombVeic = Codigo<TcategCombVeic>(vale, u"categCombVeic"_s, StrToCategCombVeic);
    LerLista(vale, u"disp"_s, v.disp, [](No no, TdispCollectionItem &d) {
        d.CNPJForn = Str(no, u"CNPJForn"_s);
        d.CNPJPg = Str(no, u"CNPJPg"_s);
        // CNPJPg holds either document of the payer: the CPF is taken when there is no CNPJ.
        if (d.CNPJPg.isEmpty())
            d.CNPJPg = Str(no, u"CPFPg"_s);
        d.nCompra = Str(no, u"nCompra"_s);
        d.vValePed = Dec(no, u"vValePed"_s);
        d.tpValePed = Codigo<TtpValePed>(no, u"tpValePed"_s, StrToTpValePed);
    });
}

void LerInfPag(No no, TinfPagCollectionItem &p)
{
    p.xNome = Str(no, u"xNome"_s);
    p.CNPJCPF = CNPJCPF(no);
    p.idEstrangeiro = Str(no, u"idEstrangeiro"_s);
    // The same item types are filled by the event reader's LerPagamento, but here the lists are
    // emptied first.
    LerLista(no, u"Comp"_s, p.Comp, [](No c, TCompCollectionItem &i) {
        i.tpComp = Codigo<TComp>(c, u"tpComp"_s, StrToTpComp);
        i.vComp = Dec(c, u"vComp"_s);
        i.xComp = Str(c, u"xComp"_s);
    });
    p.vContrato = Dec(no, u"vContrato"_s);
    p.indAltoDesemp = Codigo<TIndicador>(no, u"indAltoDesemp"_s, StrToIndAltoDesemp);
    p.indPag = Codigo<TIndPag>(no, u"indPag"_s, StrToIndPag);
    p.vAdiant = Dec(no, u"vAdiant"_s);
    // An absent indicator keeps the item's initial value; converting an empty text would overwrite
    // it.
    if (const QString antecipa = Str(no, u"indAntecipaAdiant"_s); !antecipa.isEmpty())
        p.indAntecipaAdiant = StrToIndicador(antecipa);
    // The instalments are read whatever indPag says, so the object shows what the XML holds even
    // for a payment at sight.
    LerLista(no, u"infPrazo"_s, p.infPrazo, [](No c, TInfPrazoCollectionItem &i) {
        i.nParcela = Int(c, u"nParcela"_s);
        i.dVenc = Data(c, u"dVenc"_s);
        i.vParcela = Dec(c, u"vParcela"_s);
    });
    p.tpAntecip = Codigo<TtpAntecip>(no, u"tpAntecip"_s, StrToTpAntecip);
    if (No banc = Filho(no, u"infBanc"_s)) {
        p.infBanc.codBanco = Str(banc, u"codBanco"_s);
        p.infBanc.codAgencia = Str(banc, u"codAgencia"_s);
        p.infBanc.CNPJIPEF = Str(banc, u"CNPJIPEF"_s);
        p.infBanc.PIX = Str(banc, u"PIX"_s);
    }
}

void LerInfANTT(No antt, TinfANTT &a)
{
    a.RNTRC = Str(antt, u"RNTRC"_s);
    // CIOT and its CNPJ or CPF come from the same infCIOT element, so each pair stays together in
    // one item.
    LerLista(antt, u"infCIOT"_s, a.infCIOT, [](No no, TinfCIOTCollectionItem &c) {
        c.CIOT = Str(no, u"CIOT"_s);
        c.CNPJCPF = CNPJCPF(no);
    });
    if (No vale = Filho(antt, u"valePed"_s))
        LerValePedANTT(vale, a.valePed);
    LerLista(antt, u"infContratante"_s, a.infContratante, [](No no, TinfContratanteCollectionItem &c) {
        c.xNome = Str(no, u"xNome"_s);
        c.CNPJCPF = CNPJCPF(no);
        c.idEstrangeiro = Str(no, u"idEstrangeiro"_s);
        // The contract is optional for each contractor; without it the new item keeps its initial
        // infContrato.
        if (No contrato = Filho(no, u"infContrato"_s)) {
            c.infContrato.NroContrato = Str(contrato, u"NroContrato"_s);
            c.infContrato.vContratoGlobal = Dec(contrato, u"vContratoGlobal"_s);
        }
    });
    LerLista(antt, u"infPag"_s, a.infPag, LerInfPag);
}

void LerProp(No veiculo, Tprop &p)
{
    // Takes the vehicle's node and looks for prop itself. A vehicle without that group leaves the
    // owner members untouched, so callers need no test.
    No prop = Filho(veiculo, u"prop"_s);
    if (!prop)
        return;
    p.CNPJCPF = CNPJCPF(prop);
    p.RNTRC = Str(prop, u"RNTRC"_s);
    p.xNome = Str(prop, u"xNome"_s);
    p.IE = Str(prop, u"IE"_s);
    p.UF = Str(prop, u"UF"_s);
    p.tpProp = StrToTpProp(Str(prop, u"tpProp"_s));
}

// The members a tractor and a trailer share, up to the owner.
template <typename Veiculo> void LerVeiculo(No no, Veiculo &v)
{
    // The template needs only equal member names in both vehicle types. The fields after the owner
    // are read by the callers, since a tractor also has condutor and tpRod.
    v.cInt = Str(no, u"cInt"_s);
    v.placa = Str(no, u"placa"_s);
    v.RENAVAM = Str(no, u"RENAVAM"_s);
    v.tara = Int(no, u"tara"_s);
    v.capKG = Int(no, u"capKG"_s);
    v.capM3 = Int(no, u"capM3"_s);
    LerProp(no, v.prop);
}

void LerVeicTracao(No no, TveicTracao &v)
{
    LerVeiculo(no, v);
    LerLista(no, u"condutor"_s, v.condutor, [](No c, TcondutorCollectionItem &i) {
        i.xNome = Str(c, u"xNome"_s);
        i.CPF = Str(c, u"CPF"_s);
    });
    v.tpRod = StrToTipoRodado(Str(no, u"tpRod"_s));
    v.tpCar = StrToTipoCarroceria(Str(no, u"tpCar"_s));
    v.UF = Str(no, u"UF"_s);
}

void LerRodo(No rodo, Trodo &r)
{
    // RNTRC, CIOT and valePed may stand directly under rodo or inside infANTT. Each place has its
    // own members, so neither reading overwrites the other.
    r.RNTRC = Str(rodo, u"RNTRC"_s);
    r.CIOT = Str(rodo, u"CIOT"_s);
    if (No antt = Filho(rodo, u"infANTT"_s))
        LerInfANTT(antt, r.infANTT);
    // An older form names the tractor veicPrincipal; it wins over veicTracao.
    for (const QString &tag : {u"veicTracao"_s, u"veicPrincipal"_s})
        if (No veiculo = Filho(rodo, tag))
            LerVeicTracao(veiculo, r.veicTracao);
    // Trailers form a list and the tractor is a single object; an XML without trailers therefore
    // empties veicReboque, while one without a tractor leaves veicTracao as it was.
    LerLista(rodo, u"veicReboque"_s, r.veicReboque, [](No no, TveicReboqueCollectionItem &v) {
        LerVeiculo(no, v);
        v.tpCar = StrToTipoCarroceria(Str(no, u"tpCar"_s));
        v.UF = Str(no, u"UF"_s);
    });
    r.codAgPorto = Str(rodo, u"codAgPorto"_s);
    if (No vale = Filho(rodo, u"valePed"_s)) {
        // These toll items go to rodo's own valePed list, apart from the one LerValePedANTT fills,
        // and take fewer fields.
        LerLista(vale, u"disp"_s, r.valePed.disp, [](No no, TdispCollectionItem &d) {
            d.CNPJForn = Str(no, u"CNPJForn"_s);
            d.CNPJPg = Str(no, u"CNPJPg"_s);
            d.nCompra = Str(no, u"nCompra"_s);
        });
    }
    LerLacres(rodo, u"lacRodo"_s, r.lacRodo);
}

// ---- air, water and rail ----

void LerAereo(No no, Taereo &a)
{
    // Of these fields only the flight date is converted; the rest are kept as text, so leading
    // zeros survive.
    a.nac = Str(no, u"nac"_s);
    a.matr = Str(no, u"matr"_s);
    a.nVoo = Str(no, u"nVoo"_s);
    a.cAerEmb = Str(no, u"cAerEmb"_s);
    a.cAerDes = Str(no, u"cAerDes"_s);
    a.dVoo = Data(no, u"dVoo"_s);
}

void LerAquav(No no, Taquav &a)
{
    a.CNPJAgeNav = Str(no, u"CNPJAgeNav"_s);
    a.irin = Str(no, u"irin"_s);
    a.tpEmb = Str(no, u"tpEmb"_s);
    a.cEmbar = Str(no, u"cEmbar"_s);
    a.xEmbar = Str(no, u"xEmbar"_s);
    // The member is nViagem, but the tag in the XML is nViag.
    a.nViagem = Str(no, u"nViag"_s);
    a.cPrtEmb = Str(no, u"cPrtEmb"_s);
    a.cPrtDest = Str(no, u"cPrtDest"_s);
    a.prtTrans = Str(no, u"prtTrans"_s);
    // Converted only when there is a text; otherwise tpNav keeps its earlier value.
    if (const QString tpNav = Str(no, u"tpNav"_s); !tpNav.isEmpty())
        a.tpNav = StrToTipoNavegacao(tpNav);
    a.MMSI = Str(no, u"MMSI"_s);
    LerLista(no, u"infTermCarreg"_s, a.infTermCarreg, [](No t, TinfTermCarregCollectionItem &i) {
        i.cTermCarreg = Str(t, u"cTermCarreg"_s);
        i.xTermCarreg = Str(t, u"xTermCarreg"_s);
    });
    LerLista(no, u"infTermDescarreg"_s, a.infTermDescarreg, [](No t, TinfTermDescarregCollectionItem &i) {
        i.cTermDescarreg = Str(t, u"cTermDescarreg"_s);
        i.xTermDescarreg = Str(t, u"xTermDescarreg"_s);
    });
    LerLista(no, u"infEmbComb"_s, a.infEmbComb, [](No t, TinfEmbCombCollectionItem &i) {
        i.cEmbComb = Str(t, u"cEmbComb"_s);
        i.xBalsa = Str(t, u"xBalsa"_s);
    });
    // Empty cargo units and empty transport units are separate lists, and each uses its own
    // converter for the unit type.
    LerLista(no, u"infUnidCargaVazia"_s, a.infUnidCargaVazia, [](No t, TinfUnidCargaVaziaCollectionItem &i) {
        i.idUnidCargaVazia = Str(t, u"idUnidCargaVazia"_s);
        i.tpUnidCargaVazia = StrToUnidCarga(Str(t, u"tpUnidCargaVazia"_s));
    });
    LerLista(no, u"infUnidTranspVazia"_s, a.infUnidTranspVazia, [](No t, TinfUnidTranspVaziaCollectionItem &i) {
        i.idUnidTranspVazia = Str(t, u"idUnidTranspVazia"_s);
        i.tpUnidTranspVazia = StrToUnidTransp(Str(t, u"tpUnidTranspVazia"_s));
    });
}

void LerFerrov(No no, Tferrov &f)
{
    // The train's data go straight into the rail object, with no object of their own; without trem
    // they keep their values.
    if (No trem = Filho(no, u"trem"_s)) {
        f.xPref = Str(trem, u"xPref"_s);
        f.dhTrem = DataHoraLida(trem, u"dhTrem"_s, f.offsetDhTrem);
        f.xOri = Str(trem, u"xOri"_s);
        f.xDest = Str(trem, u"xDest"_s);
        f.qVag = Int(trem, u"qVag"_s);
    }
    // The wagons stand beside trem, not inside it, so they are read even when trem is missing.
    LerLista(no, u"vag"_s, f.vag, [](No v, TvagCollectionItem &i) {
        i.pesoBC = Dec(v, u"pesoBC"_s);
        i.pesoR = Dec(v, u"pesoR"_s);
        i.tpVag = Str(v, u"tpVag"_s);
        i.serie = Str(v, u"serie"_s);
        i.nVag = Int(v, u"nVag"_s);
        i.nSeq = Int(v, u"nSeq"_s);
        i.TU = Dec(v, u"TU"_s);
    });
}

void LerInfModal(No infModal, TMDFe &m)
{
    // The modal declared in ide decides, not the element found: with moRodoviario, an aereo
    // element is ignored. The members of the other modals are not touched.
    switch (m.Ide.modal) {
    case TModalMDFe::moRodoviario:
        if (No no = Filho(infModal, u"rodo"_s))
            LerRodo(no, m.rodo);
        break;
    case TModalMDFe::moAereo:
        if (No no = Filho(infModal, u"aereo"_s))
            LerAereo(no, m.aereo);
        break;
    case TModalMDFe::moAquaviario:
        if (No no = Filho(infModal, u"aquav"_s))
            LerAquav(no, m.aquav);
        break;
    case TModalMDFe::moFerroviario:
        if (No no = Filho(infModal, u"ferrov"_s))
            LerFerrov(no, m.ferrov);
        break;
    }
}

// ---- documents by unloading municipality ----

void LerUnidTransp(No doc, TinfUnidTranspCTeCollection &unidades)
{
    // Shared by the five document kinds of LerMunDescarga. The nesting is transport units, their
    // cargo units, then the seals of each, and qtdRat exists at both unit levels: u.qtdRat belongs
    // to the transport unit and i.qtdRat to the cargo unit.
    LerLista(doc, u"infUnidTransp"_s, unidades, [](No no, TinfUnidTranspCollectionItem &u) {
        u.tpUnidTransp = StrToUnidTransp(Str(no, u"tpUnidTransp"_s));
        u.idUnidTransp = Str(no, u"idUnidTransp"_s);
        LerLacres(no, u"lacUnidTransp"_s, u.lacUnidTransp);
        LerLista(no, u"infUnidCarga"_s, u.infUnidCarga, [](No c, TinfUnidCargaCollectionItem &i) {
            i.tpUnidCarga = StrToUnidCarga(Str(c, u"tpUnidCarga"_s));
            i.idUnidCarga = Str(c, u"idUnidCarga"_s);
            LerLacres(c, u"lacUnidCarga"_s, i.lacUnidCarga);
            i.qtdRat = Dec(c, u"qtdRat"_s);
        });
        u.qtdRat = Dec(no, u"qtdRat"_s);
    });
}

void LerPeri(No doc, TPeriCTeCollection &peri)
{
    // Used for the CT-e, NF-e and MDF-e entries. The quantities qTotProd and qVolTipo stay as
    // text, just as written.
    LerLista(doc, u"peri"_s, peri, [](No no, TPeriCollectionItem &p) {
        p.nONU = Str(no, u"nONU"_s);
        p.xNomeAE = Str(no, u"xNomeAE"_s);
        p.xClaRisco = Str(no, u"xClaRisco"_s);
        p.grEmb = Str(no, u"grEmb"_s);
        p.qTotProd = Str(no, u"qTotProd"_s);
        p.qVolTipo = Str(no, u"qVolTipo"_s);
    });
}

int NumeroNF(No nf)
{
    const QString texto = Str(nf, u"nNF"_s);
    bool ok = false;
    // Stricter than Int: an empty text, "12A" or a number above 2147483647 throws, and that ends
    // the reading of the whole document.
    const int numero = texto.toInt(&ok);
    if (!ok)
        throw Exception(u"\"%1\" não é um valor inteiro válido."_s.arg(texto));
    return numero;
}

void LerMunDescarga(No no, TinfMunDescargaCollectionItem &d)
{
    d.cMunDescarga = Int(no, u"cMunDescarga"_s);
    d.xMunDescarga = Str(no, u"xMunDescarga"_s);
    // Each document kind has its own list under the municipality, and all five are emptied and
    // filled on every call, so a kind missing from the XML ends up empty.
    LerLista(no, u"infCTe"_s, d.infCTe, [](No c, TinfCTeCollectionItem &i) {
        i.chCTe = Str(c, u"chCTe"_s);
        i.SegCodBarra = Str(c, u"SegCodBarra"_s);
        i.indReentrega = Str(c, u"indReentrega"_s);
        LerUnidTransp(c, i.infUnidTransp);
        LerPeri(c, i.peri);
        // The partial delivery is optional; without it the new item keeps its initial quantities.
        if (No entrega = Filho(c, u"infEntregaParcial"_s)) {
            i.infEntregaParcial.qtdTotal = Dec(entrega, u"qtdTotal"_s);
            i.infEntregaParcial.qtdParcial = Dec(entrega, u"qtdParcial"_s);
        }
        i.indPrestacaoParcial = StrToIndicadorEx(Str(c, u"indPrestacaoParcial"_s));
        LerLista(c, u"infNFePrestParcial"_s, i.infNFePrestParcial,
                 [](No n, TinfNFePrestParcialCollectionItem &p) { p.chNFe = Str(n, u"chNFe"_s); });
    });
    LerLista(no, u"infCT"_s, d.infCT, [](No c, TinfCTCollectionItem &i) {
        // Unlike nNF below, the number of this document is kept as text, so no content of it can
        // stop the reading.
        i.nCT = Str(c, u"nCT"_s);
        i.serie = Int(c, u"serie"_s);
        i.subser = Int(c, u"subser"_s);
        i.dEmi = Data(c, u"dEmi"_s);
        i.vCarga = Dec(c, u"vCarga"_s);
        LerUnidTransp(c, i.infUnidTransp);
    });
    LerLista(no, u"infNFe"_s, d.infNFe, [](No c, TinfNFeCollectionItem &i) {
        i.chNFe = Str(c, u"chNFe"_s);
        i.SegCodBarra = Str(c, u"SegCodBarra"_s);
        i.indReentrega = Str(c, u"indReentrega"_s);
        LerUnidTransp(c, i.infUnidTransp);
        LerPeri(c, i.peri);
    });
    LerLista(no, u"infNF"_s, d.infNF, [](No c, TinfNFCollectionItem &i) {
        i.CNPJ = Str(c, u"CNPJ"_s);
        i.UF = Str(c, u"UF"_s);
        i.nNF = NumeroNF(c);
        i.serie = Int(c, u"serie"_s);
        i.dEmi = Data(c, u"dEmi"_s);
        i.vNF = Dec(c, u"vNF"_s);
        i.PIN = Int(c, u"PIN"_s);
        LerUnidTransp(c, i.infUnidTransp);
    });
    LerLista(no, u"infMDFeTransp"_s, d.infMDFeTransp, [](No c, TinfMDFeTranspCollectionItem &i) {
        i.chMDFe = Str(c, u"chMDFe"_s);
        i.indReentrega = Str(c, u"indReentrega"_s);
        LerUnidTransp(c, i.infUnidTransp);
        LerPeri(c, i.peri);
    });
}

// ---- insurance, product, totals and closing groups ----

void LerSeg(No no, TSegCollectionItem &s)
{
    // infResp and infSeg are independent: either may be missing, and its fields then keep the
    // initial values of the new item. The policy number and the endorsements stand directly under
    // seg.
    if (No resp = Filho(no, u"infResp"_s)) {
        s.respSeg = Codigo<TRspSegMDFe>(resp, u"respSeg"_s, StrToRspSegMDFe);
        s.CNPJCPF = CNPJCPF(resp);
    }
    if (No infSeg = Filho(no, u"infSeg"_s)) {
        s.xSeg = Str(infSeg, u"xSeg"_s);
        s.CNPJ = Str(infSeg, u"CNPJ"_s);
    }
    s.nApol = Str(no, u"nApol"_s);
    // The endorsement number is kept exactly as written, blanks included.
    s.aver.Clear();
    // LerLista would pass on the same nodes; here the value is the element's own content, not that
    // of a child.
    for (No aver : Filhos(no, u"nAver"_s))
        s.aver.New().nAver = aver->Content();
}

void LerLocal(No pai, const QString &tag, TinfLocal &local)
{
    // Takes the parent and the tag so that one routine serves both loading and unloading places. A
    // place that is missing leaves its members unchanged.
    if (No no = Filho(pai, tag)) {
        local.CEP = Int(no, u"CEP"_s);
        local.latitude = Dec(no, u"latitude"_s);
        local.longitude = Dec(no, u"longitude"_s);
    }
}

void LerProdPred(No no, TprodPred &p)
{
    p.tpCarga = Codigo<TCarga>(no, u"tpCarga"_s, StrToCarga);
    p.xProd = Str(no, u"xProd"_s);
    p.cEAN = Str(no, u"cEAN"_s);
    p.NCM = Str(no, u"NCM"_s);
    // The two places exist only inside infLotacao, so without that group neither is read.
    if (No lotacao = Filho(no, u"infLotacao"_s)) {
        LerLocal(lotacao, u"infLocalCarrega"_s, p.infLocalCarrega);
        LerLocal(lotacao, u"infLocalDescarrega"_s, p.infLocalDescarrega);
    }
}

void LerTot(No no, Ttot &t)
{
    // The totals are taken as the XML states them; they are not recounted from the documents read
    // before.
    t.qCTe = Int(no, u"qCTe"_s);
    t.qCT = Int(no, u"qCT"_s);
    t.qNFe = Int(no, u"qNFe"_s);
    t.qNF = Int(no, u"qNF"_s);
    t.qMDFe = Int(no, u"qMDFe"_s);
    t.vCarga = Dec(no, u"vCarga"_s);
    t.cUnid = StrToUnidMed(Str(no, u"cUnid"_s));
    t.qCarga = Dec(no, u"qCarga"_s);
}

void LerGrupos(No inf, TMDFe &m)
{
    // ide goes first because LerInfModal depends on the modal read there.
    if (No no = Filho(inf, u"ide"_s))
        LerIde(no, m);
    if (No no = Filho(inf, u"emit"_s))
        LerEmit(no, m.emit_);
    if (No no = Filho(inf, u"infModal"_s))
        LerInfModal(no, m);
    // The list is emptied inside LerLista, so an XML without infDoc leaves the municipalities of
    // an earlier reading in place.
    if (No no = Filho(inf, u"infDoc"_s))
        LerLista(no, u"infMunDescarga"_s, m.infDoc.infMunDescarga, LerMunDescarga);
    // Lists that stand directly under infMDFe, such as seg, lacres and autXML, need no test: a
    // missing tag simply empties them.
    LerLista(inf, u"seg"_s, m.seg, LerSeg);
    if (No no = Filho(inf, u"prodPred"_s))
        LerProdPred(no, m.prodPred);
    if (No no = Filho(inf, u"tot"_s))
        LerTot(no, m.tot);
    LerLacres(inf, u"lacres"_s, m.lacres);
    LerLista(inf, u"autXML"_s, m.autXML, [](No no, TautXMLCollectionItem &a) { a.CNPJCPF = CNPJCPF(no); });
    if (No no = Filho(inf, u"infAdic"_s)) {
        m.infAdic.infAdFisco = Str(no, u"infAdFisco"_s);
        m.infAdic.infCpl = Str(no, u"infCpl"_s);
    }
    if (No no = Filho(inf, u"infRespTec"_s)) {
        TinfRespTec &r = m.infRespTec;
        r.CNPJ = Str(no, u"CNPJ"_s);
        r.xContato = Str(no, u"xContato"_s);
        r.email = Str(no, u"email"_s);
        r.fone = Str(no, u"fone"_s);
        r.idCSRT = Int(no, u"idCSRT"_s);
        r.hashCSRT = Str(no, u"hashCSRT"_s);
    }
}

// The protocol's message from the tax authority sits in infFisco, beside
// infProt; older answers put it inside infProt.
void LerProtocolo(No protMDFe, TProcDFe &p)
{
    // Without infProt nothing is stored, not even a message from infFisco.
    No infProt = Filho(protMDFe, u"infProt"_s);
    if (!infProt)
        return;
    p.tpAmb = StrToTipoAmbiente(Str(infProt, u"tpAmb"_s));
    p.verAplic = Str(infProt, u"verAplic"_s);
    p.chDFe = Str(infProt, u"chMDFe"_s);
    p.dhRecbto = DataHoraLida(infProt, u"dhRecbto"_s, p.offsetDhRecbto);
    p.nProt = Str(infProt, u"nProt"_s);
    p.digVal = Str(infProt, u"digVal"_s);
    p.cStat = Int(infProt, u"cStat"_s);
    p.xMotivo = Str(infProt, u"xMotivo"_s);
    No fisco = Filho(protMDFe, u"infFisco"_s);
    // The choice goes by the element, not its content: once infFisco exists, a cMsg inside infProt
    // is not looked at.
    No mensagem = fisco ? fisco : infProt;
    p.cMsg = Int(mensagem, u"cMsg"_s);
    p.xMsg = Str(mensagem, u"xMsg"_s);
}

QString SemMarcasCData(QString texto)
{
    // Removes the first occurrence of each marker, independently of the other, so a text with only
    // one of them loses just that one. The parameter is a copy, and the caller's text is not
    // changed.
    for (const QString &marca : {u"<![CDATA["_s, u"]]>"_s})
        if (const qsizetype pos = texto.indexOf(marca); pos >= 0)
            texto.remove(pos, marca.size());
    return texto;
}

const TZORoXmlAttribute &AtributoExigido(No no, const QString &nome)
{
    // Turns a missing attribute into an exception that names it, so the reference returned always
    // refers to a real attribute.
    const TZORoXmlAttribute *atributo = no->Attributes().Items(nome);
    if (!atributo)
        throw Exception(u"Não encontrei o atributo: %1"_s.arg(nome));
    return *atributo;
}

} // namespace

TMDFeXmlReader::TMDFeXmlReader(TMDFe *mdfe)
    : m_mdfe(mdfe)
{}

bool TMDFeXmlReader::LerXml()
{
    // The result is true on every return; what goes wrong comes as an exception, so callers have
    // to catch it as well. Both checks come before the object or the document is touched.
    if (!m_mdfe)
        throw Exception(u"Destino não informado, informe a classe [TMDFe] de destino."_s);
    if (Arquivo().isEmpty())
        throw Exception(u"Arquivo xml da MDFe não carregado."_s);
    TMDFe &m = *m_mdfe;
    Document().Clear();
    Document().LoadFromXml(Arquivo());

    No raiz = Document().Root();
    No documento = raiz;
    // Both spellings of the wrapper are accepted. With any other root, the root itself is taken as
    // the document, whatever its name, as long as it contains infMDFe.
    if (raiz->Name() == u"mdfeProc"_s || raiz->Name() == u"MDFeProc"_s) {
        if (No prot = Filho(raiz, u"protMDFe"_s))
            LerProtocolo(prot, m.procMDFe);
        documento = Filho(raiz, u"MDFe"_s);
        // A wrapper without MDFe is not an error: the protocol is kept and nothing else is read.
        if (!documento)
            return true;
    }

    No inf = Filho(documento, u"infMDFe"_s);
    if (!inf)
        throw Exception(u"Arquivo xml incorreto."_s);
    m.infMDFe.Id = AtributoExigido(inf, u"Id"_s).Content();
    // Has to be stored before LerGrupos, because LerIde compares it with 3.0.
    m.infMDFe.versao = Versao(&AtributoExigido(inf, u"versao"_s));
    LerGrupos(inf, m);

    // The supplement and the signature stand beside infMDFe, under the document element, which is
    // why they are not read by LerGrupos.
    if (No supl = Filho(documento, u"infMDFeSupl"_s)) {
        // Markers are taken out of a text that carries them escaped; inside a real CDATA
        // section they belong to the value.
        bool emCData = false;
        if (No qrCode = Filho(supl, u"qrCodMDFe"_s))
            for (const auto &filho : qrCode->Childrens())
                emCData = emCData || filho->NodeType() == TZORoXmlNodeType::ntCData;
        const QString qrCode = Str(supl, u"qrCodMDFe"_s);
        m.infMDFeSupl.qrCodMDFe = emCData ? qrCode : SemMarcasCData(qrCode);
    }
    LerSignature(Filho(documento, u"Signature"_s), m.signature);
    return true;
}
