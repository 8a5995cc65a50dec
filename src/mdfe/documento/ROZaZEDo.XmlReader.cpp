/*
 * Fills a manifest model from a libxml2 tree. LerXml parses the text, finds the manifest element
 * and passes it to LerGrupos, which hands the groups to small functions that copy child elements
 * into the model's structs. Element lookups go through Filho, so a missing element reads as empty
 * text, and the conversion applied to it decides what that becomes. Two orders matter: the version
 * is stored before ide is read, because two indicators depend on it, and ide comes before
 * infModal, because the modal code chooses which transport group is read.
 */
#include "documento/ROZaZEDo.XmlReader.h"

#include "ZORoConversao.h"
#include "documento/ROZaZEDo.Classes.h"
#include "util/FusoHorario.h"

#include <libxml/tree.h>

#include <cstring>

using namespace Qt::StringLiterals;

namespace {

// The reader walks libxml2's tree itself: no wrapper is made for the nodes it reads.
using No = const xmlNode *;

// libxml2 keeps a bound namespace prefix out of the node's name, so ns:ide still matches ide. The
// comparison is case-sensitive, which is why LerXml tests two spellings of the processed root.
bool NomeEh(No no, const char *tag)
{
    return no->name && std::strcmp(reinterpret_cast<const char *>(no->name), tag) == 0;
}

// The first child of the name; only the children are searched, not the descendants.
No Filho(No pai, const char *tag)
{
    // In libxml2 the child of an entity reference is the entity's declaration, not content of the
    // document, so it is not walked. Accepting a null parent lets callers chain lookups without
    // testing each step.
    if (!pai || pai->type == XML_ENTITY_REF_NODE)
        return nullptr;
    for (No no = pai->children; no; no = no->next)
        if (NomeEh(no, tag))
            return no;
    return nullptr;
}

// The text of the node and its descendants, untrimmed; empty for no node.
QString Texto(No no)
{
    return no ? ConteudoDoNo(no) : QString();
}

// Trimming makes an element that holds only blanks read the same as a missing one: both give empty
// text.
QString Str(No pai, const char *tag)
{
    return Texto(Filho(pai, tag)).trimmed();
}

// The text goes to the shared conversion untrimmed; a result that does not convert to an integer
// comes out of toInt as 0. Dec and Data follow the same path with their own field types.
int Int(No pai, const char *tag)
{
    return ConverteConteudoTag(Texto(Filho(pai, tag)), tcInt).toInt();
}

double Dec(No pai, const char *tag)
{
    return ConverteConteudoTag(Texto(Filho(pai, tag)), tcDe2).toDouble();
}

TDateTime Data(No pai, const char *tag, TZORoTipoCampo tipo = tcDat)
{
    return ConverteConteudoTag(Texto(Filho(pai, tag)), tipo).value<TDateTime>();
}

// A date-time and the offset its text carries.
TDateTime DataHoraLida(No pai, const char *tag, std::optional<int> &offset)
{
    // The text is fetched once and used twice: the offset comes from a trimmed copy, the date-time
    // from the text as written. The offset is overwritten even when the element is missing, with
    // what OffsetDoTexto gives for empty text.
    const QString texto = Texto(Filho(pai, tag));
    offset = OffsetDoTexto(texto.trimmed());
    return ConverteConteudoTag(texto, tcDatHor).value<TDateTime>();
}

// The text of the group's CNPJ child, or of its CPF child when that is empty or missing.
QString CNPJCPF(No grupo)
{
    // A CNPJ of only blanks counts as empty after Str, so the CPF is still tried.
    const QString cnpj = Str(grupo, "CNPJ");
    return cnpj.isEmpty() ? Str(grupo, "CPF") : cnpj;
}

// T appears only as the return type and cannot be deduced, so calls name it, while F follows from
// the converter passed. A missing element reaches the converter as empty text, and the converter
// decides what that means; ok is there to satisfy its signature.
template<typename T, typename F>
T Codigo(No pai, const char *tag, F conversor)
{
    bool ok = false;
    return conversor(ok, Str(pai, tag));
}

// Empties the collection and appends one filled item per element, in document
// order.
template<typename Lista, typename Preenche>
void LerLista(No pai, const char *tag, Lista &lista, Preenche preenche)
{
    // Clearing comes before the parent test, so a null parent leaves an empty list and not the
    // items of an earlier reading.
    lista.Clear();
    if (!pai || pai->type == XML_ENTITY_REF_NODE)
        return;
    // Siblings of other names are skipped, so the repeated elements need not stand together. The
    // item joins the list before it is filled: when preenche throws, a partly filled last item
    // remains.
    for (No no = pai->children; no; no = no->next)
        if (NomeEh(no, tag))
            preenche(no, lista.New());
}

void LerLacres(No pai, const char *tag, TlacresCollection &lacres)
{
    LerLista(pai, tag, lacres, [](No no, TlacresCollectionItem &i) { i.nLacre = Str(no, "nLacre"); });
}

// Stricter than Dec: text that LerNumeroFlexivel refuses stops the reading, because the version
// decides which fields LerIde reads. A text of 3.00 gives 3.0, which passes the test there.
double Versao(const QString &conteudo)
{
    const QString texto = conteudo.trimmed();
    bool ok = false;
    const double valor = LerNumeroFlexivel(texto, &ok);
    if (!ok)
        throw Exception(u"\"%1\" não é um valor numérico válido."_s.arg(texto));
    return valor;
}

// ---- identification and issuer ----

void LerIde(No ide, TMDFe &m)
{
    // The function takes the whole model and not just Ide, because the indicators below depend on
    // infMDFe.versao, which must already hold this document's version.
    TIde &i = m.Ide;
    i.cUF = Int(ide, "cUF");
    i.tpAmb = StrToTipoAmbiente(Str(ide, "tpAmb"));
    i.tpEmit = Codigo<TTpEmitenteMDFe>(ide, "tpEmit", StrToTpEmitenteMDFe);
    i.tpTransp = Codigo<TTransportadorMDFe>(ide, "tpTransp", StrToTransportadorMDFe);
    // Passing through an integer normalises the text: 058 becomes 58.
    i.modelo = QString::number(Int(ide, "mod"));
    i.serie = Int(ide, "serie");
    i.nMDF = Int(ide, "nMDF");
    i.cMDF = Int(ide, "cMDF");
    i.cDV = Int(ide, "cDV");
    i.modal = Codigo<TModalMDFe>(ide, "modal", StrToModalMDFe);
    i.dhEmi = DataHoraLida(ide, "dhEmi", i.offsetDhEmi);
    i.tpEmis = StrToTipoEmissao(Str(ide, "tpEmis"));
    i.procEmi = StrToProcessoEmissao(Str(ide, "procEmi"));
    i.verProc = Str(ide, "verProc");
    i.UFIni = Str(ide, "UFIni");
    i.UFFim = Str(ide, "UFFim");
    i.dhIniViagem = DataHoraLida(ide, "dhIniViagem", i.offsetDhIniViagem);
    // Below version 3.0 both indicators keep what the model held. From 3.0 on they are always set:
    // exactly 1 gives tiSim, and a missing element or other text gives tiNao.
    if (m.infMDFe.versao >= 3.0) {
        const auto indicador = [ide](const char *tag) { return Str(ide, tag) == u"1"_s ? tiSim : tiNao; };
        i.indCanalVerde = indicador("indCanalVerde");
        i.indCarregaPosterior = indicador("indCarregaPosterior");
    }
    LerLista(ide, "infMunCarrega", i.infMunCarrega, [](No no, TinfMunCarregaCollectionItem &c) {
        c.cMunCarrega = Int(no, "cMunCarrega");
        c.xMunCarrega = Str(no, "xMunCarrega");
    });
    LerLista(ide, "infPercurso", i.infPercurso,
             [](No no, TinfPercursoCollectionItem &p) { p.UFPer = Str(no, "UFPer"); });
}

void LerEmit(No emitente, Temit &e)
{
    e.CNPJCPF = CNPJCPF(emitente);
    e.IE = Str(emitente, "IE");
    e.xNome = Str(emitente, "xNome");
    e.xFant = Str(emitente, "xFant");
    // Without enderEmit the whole address stays as it was, while the four members above are
    // overwritten even when their elements are missing.
    if (No ender = Filho(emitente, "enderEmit")) {
        TenderEmit &d = e.enderEmit;
        d.xLgr = Str(ender, "xLgr");
        d.nro = Str(ender, "nro");
        d.xCpl = Str(ender, "xCpl");
        d.xBairro = Str(ender, "xBairro");
        d.cMun = Int(ender, "cMun");
        d.xMun = Str(ender, "xMun");
        d.CEP = Int(ender, "CEP");
        d.UF = Str(ender, "UF");
        d.fone = Str(ender, "fone");
        d.email = Str(ender, "email");
    }
}

// ---- road modal ----

void LerValePedANTT(No vale, TvalePed &v)
{
    v.categCombVeic = Codigo<TcategCombVeic>(vale, "categCombVeic", StrToCategCombVeic);
    LerLista(vale, "disp", v.disp, [](No no, TdispCollectionItem &d) {
        d.CNPJForn = Str(no, "CNPJForn");
        d.CNPJPg = Str(no, "CNPJPg");
        // One member holds the payer's document of either kind: CPFPg fills it when CNPJPg is
        // missing or blank.
        if (d.CNPJPg.isEmpty())
            d.CNPJPg = Str(no, "CPFPg");
        d.nCompra = Str(no, "nCompra");
        d.vValePed = Dec(no, "vValePed");
        d.tpValePed = Codigo<TtpValePed>(no, "tpValePed", StrToTpValePed);
    });
}

void LerInfPag(No no, TinfPagCollectionItem &p)
{
    p.xNome = Str(no, "xNome");
    p.CNPJCPF = CNPJCPF(no);
    p.idEstrangeiro = Str(no, "idEstrangeiro");
    LerLista(no, "Comp", p.Comp, [](No c, TCompCollectionItem &i) {
        i.tpComp = Codigo<TComp>(c, "tpComp", StrToTpComp);
        i.vComp = Dec(c, "vComp");
        i.xComp = Str(c, "xComp");
    });
    p.vContrato = Dec(no, "vContrato");
    p.indAltoDesemp = Codigo<TIndicador>(no, "indAltoDesemp", StrToIndAltoDesemp);
    p.indPag = Codigo<TIndPag>(no, "indPag", StrToIndPag);
    p.vAdiant = Dec(no, "vAdiant");
    // Empty text is not handed to StrToIndicador; without a value the new item keeps its initial
    // indicator. The codes read through Codigo, in contrast, are converted even when their element
    // is missing.
    if (const QString antecipa = Str(no, "indAntecipaAdiant"); !antecipa.isEmpty())
        p.indAntecipaAdiant = StrToIndicador(antecipa);
    LerLista(no, "infPrazo", p.infPrazo, [](No c, TInfPrazoCollectionItem &i) {
        i.nParcela = Int(c, "nParcela");
        i.dVenc = Data(c, "dVenc");
        i.vParcela = Dec(c, "vParcela");
    });
    p.tpAntecip = Codigo<TtpAntecip>(no, "tpAntecip", StrToTpAntecip);
    if (No banc = Filho(no, "infBanc")) {
        p.infBanc.codBanco = Str(banc, "codBanco");
        p.infBanc.codAgencia = Str(banc, "codAgencia");
        p.infBanc.CNPJIPEF = Str(banc, "CNPJIPEF");
        p.infBanc.PIX = Str(banc, "PIX");
    }
}

void LerInfANTT(No antt, TinfANTT &a)
{
    a.RNTRC = Str(antt, "RNTRC");
    LerLista(antt, "infCIOT", a.infCIOT, [](No no, TinfCIOTCollectionItem &c) {
        c.CIOT = Str(no, "CIOT");
        c.CNPJCPF = CNPJCPF(no);
    });
    if (No vale = Filho(antt, "valePed"))
        LerValePedANTT(vale, a.valePed);
    LerLista(antt, "infContratante", a.infContratante, [](No no, TinfContratanteCollectionItem &c) {
        c.xNome = Str(no, "xNome");
        c.CNPJCPF = CNPJCPF(no);
        c.idEstrangeiro = Str(no, "idEstrangeiro");
        if (No contrato = Filho(no, "infContrato")) {
            c.infContrato.NroContrato = Str(contrato, "NroContrato");
            c.infContrato.vContratoGlobal = Dec(contrato, "vContratoGlobal");
        }
    });
    // LerInfPag has the shape LerLista calls, a node and a new item, so it is passed directly. The
    // lists inside it, Comp and infPrazo, belong to that one payment item.
    LerLista(antt, "infPag", a.infPag, LerInfPag);
}

// Takes the vehicle and looks for prop itself, so a vehicle without an owner returns before
// StrToTpProp would be given empty text.
void LerProp(No veiculo, Tprop &p)
{
    No prop = Filho(veiculo, "prop");
    if (!prop)
        return;
    p.CNPJCPF = CNPJCPF(prop);
    p.RNTRC = Str(prop, "RNTRC");
    p.xNome = Str(prop, "xNome");
    p.IE = Str(prop, "IE");
    p.UF = Str(prop, "UF");
    p.tpProp = StrToTpProp(Str(prop, "tpProp"));
}

// The members a tractor and a trailer share, up to the owner.
template <typename Veiculo> void LerVeiculo(No no, Veiculo &v)
{
    // A template because tractor and trailer are separate types that share only member names: a
    // type passed here needs all the members used below, including a prop that LerProp accepts.
    v.cInt = Str(no, "cInt");
    v.placa = Str(no, "placa");
    v.RENAVAM = Str(no, "RENAVAM");
    v.tara = Int(no, "tara");
    v.capKG = Int(no, "capKG");
    v.capM3 = Int(no, "capM3");
    LerProp(no, v.prop);
}

void LerVeicTracao(No no, TveicTracao &v)
{
    LerVeiculo(no, v);
    // The drivers are replaced on each call, not added to. When a document has both tractor names,
    // LerRodo calls this twice and the drivers of the second element remain.
    LerLista(no, "condutor", v.condutor, [](No c, TcondutorCollectionItem &i) {
        i.xNome = Str(c, "xNome");
        i.CPF = Str(c, "CPF");
    });
    v.tpRod = StrToTipoRodado(Str(no, "tpRod"));
    v.tpCar = StrToTipoCarroceria(Str(no, "tpCar"));
    v.UF = Str(no, "UF");
}

void LerRodo(No rodo, Trodo &r)
{
    // RNTRC and CIOT directly under rodo have members of their own, apart from those LerInfANTT
    // fills, so neither form overwrites the other.
    r.RNTRC = Str(rodo, "RNTRC");
    r.CIOT = Str(rodo, "CIOT");
    if (No antt = Filho(rodo, "infANTT"))
        LerInfANTT(antt, r.infANTT);
    // An older form names the tractor veicPrincipal; it wins over veicTracao.
    for (const char *tag : {"veicTracao", "veicPrincipal"})
        if (No veiculo = Filho(rodo, tag))
            LerVeicTracao(veiculo, r.veicTracao);
    LerLista(rodo, "veicReboque", r.veicReboque, [](No no, TveicReboqueCollectionItem &v) {
        LerVeiculo(no, v);
        v.tpCar = StrToTipoCarroceria(Str(no, "tpCar"));
        v.UF = Str(no, "UF");
    });
    r.codAgPorto = Str(rodo, "codAgPorto");
    // This valePed stands directly under rodo and fills r.valePed; the one under infANTT goes to
    // r.infANTT.valePed through LerValePedANTT. A change to one form does not reach the other.
    if (No vale = Filho(rodo, "valePed")) {
        LerLista(vale, "disp", r.valePed.disp, [](No no, TdispCollectionItem &d) {
            d.CNPJForn = Str(no, "CNPJForn");
            d.CNPJPg = Str(no, "CNPJPg");
            d.nCompra = Str(no, "nCompra");
        });
    }
    LerLacres(rodo, "lacRodo", r.lacRodo);
}

// ---- air, water and rail ----

void LerAereo(No no, Taereo &a)
{
    a.nac = Str(no, "nac");
    a.matr = Str(no, "matr");
    a.nVoo = Str(no, "nVoo");
    a.cAerEmb = Str(no, "cAerEmb");
    a.cAerDes = Str(no, "cAerDes");
    // Read as a plain date, so no offset is kept beside it, unlike dhTrem in the rail group.
    a.dVoo = Data(no, "dVoo");
}

void LerAquav(No no, Taquav &a)
{
    a.CNPJAgeNav = Str(no, "CNPJAgeNav");
    a.irin = Str(no, "irin");
    a.tpEmb = Str(no, "tpEmb");
    a.cEmbar = Str(no, "cEmbar");
    a.xEmbar = Str(no, "xEmbar");
    // The element is nViag although the member is nViagem; a search by the member's name would
    // find nothing.
    a.nViagem = Str(no, "nViag");
    a.cPrtEmb = Str(no, "cPrtEmb");
    a.cPrtDest = Str(no, "cPrtDest");
    a.prtTrans = Str(no, "prtTrans");
    // As with indAntecipaAdiant, empty text skips the conversion; here the member may still hold
    // the value of an earlier reading, since the struct is not a new item.
    if (const QString tpNav = Str(no, "tpNav"); !tpNav.isEmpty())
        a.tpNav = StrToTipoNavegacao(tpNav);
    a.MMSI = Str(no, "MMSI");
    LerLista(no, "infTermCarreg", a.infTermCarreg, [](No t, TinfTermCarregCollectionItem &i) {
        i.cTermCarreg = Str(t, "cTermCarreg");
        i.xTermCarreg = Str(t, "xTermCarreg");
    });
    LerLista(no, "infTermDescarreg", a.infTermDescarreg, [](No t, TinfTermDescarregCollectionItem &i) {
        i.cTermDescarreg = Str(t, "cTermDescarreg");
        i.xTermDescarreg = Str(t, "xTermDescarreg");
    });
    LerLista(no, "infEmbComb", a.infEmbComb, [](No t, TinfEmbCombCollectionItem &i) {
        i.cEmbComb = Str(t, "cEmbComb");
        i.xBalsa = Str(t, "xBalsa");
    });
    LerLista(no, "infUnidCargaVazia", a.infUnidCargaVazia, [](No t, TinfUnidCargaVaziaCollectionItem &i) {
        i.idUnidCargaVazia = Str(t, "idUnidCargaVazia");
        i.tpUnidCargaVazia = StrToUnidCarga(Str(t, "tpUnidCargaVazia"));
    });
    LerLista(no, "infUnidTranspVazia", a.infUnidTranspVazia, [](No t, TinfUnidTranspVaziaCollectionItem &i) {
        i.idUnidTranspVazia = Str(t, "idUnidTranspVazia");
        i.tpUnidTranspVazia = StrToUnidTransp(Str(t, "tpUnidTranspVazia"));
    });
}

void LerFerrov(No no, Tferrov &f)
{
    if (No trem = Filho(no, "trem")) {
        f.xPref = Str(trem, "xPref");
        f.dhTrem = DataHoraLida(trem, "dhTrem", f.offsetDhTrem);
        f.xOri = Str(trem, "xOri");
        f.xDest = Str(trem, "xDest");
        f.qVag = Int(trem, "qVag");
    }
    // The vag elements are siblings of trem, not its children, so this list is emptied and
    // refilled even when trem is missing.
    LerLista(no, "vag", f.vag, [](No v, TvagCollectionItem &i) {
        i.pesoBC = Dec(v, "pesoBC");
        i.pesoR = Dec(v, "pesoR");
        i.tpVag = Str(v, "tpVag");
        i.serie = Str(v, "serie");
        i.nVag = Int(v, "nVag");
        i.nSeq = Int(v, "nSeq");
        i.TU = Dec(v, "TU");
    });
}

void LerInfModal(No infModal, TMDFe &m)
{
    // The code from ide chooses the group, not the element found: with moAereo and only a rodo
    // child, the search for aereo finds nothing and nothing is read. The structs of the other
    // modals keep what they held, and a value outside these four cases reads nothing.
    switch (m.Ide.modal) {
    case TModalMDFe::moRodoviario:
        if (No no = Filho(infModal, "rodo"))
            LerRodo(no, m.rodo);
        break;
    case TModalMDFe::moAereo:
        if (No no = Filho(infModal, "aereo"))
            LerAereo(no, m.aereo);
        break;
    case TModalMDFe::moAquaviario:
        if (No no = Filho(infModal, "aquav"))
            LerAquav(no, m.aquav);
        break;
    case TModalMDFe::moFerroviario:
        if (No no = Filho(infModal, "ferrov"))
            LerFerrov(no, m.ferrov);
        break;
    }
}

// ---- documents by unloading municipality ----

void LerUnidTransp(No doc, TinfUnidTranspCTeCollection &unidades)
{
    // Two nested levels, transport units and the load units inside them, each with its own seals.
    // The document kinds in LerMunDescarga share this function, so a change here affects them all.
    LerLista(doc, "infUnidTransp", unidades, [](No no, TinfUnidTranspCollectionItem &u) {
        u.tpUnidTransp = StrToUnidTransp(Str(no, "tpUnidTransp"));
        u.idUnidTransp = Str(no, "idUnidTransp");
        LerLacres(no, "lacUnidTransp", u.lacUnidTransp);
        LerLista(no, "infUnidCarga", u.infUnidCarga, [](No c, TinfUnidCargaCollectionItem &i) {
            i.tpUnidCarga = StrToUnidCarga(Str(c, "tpUnidCarga"));
            i.idUnidCarga = Str(c, "idUnidCarga");
            LerLacres(c, "lacUnidCarga", i.lacUnidCarga);
            i.qtdRat = Dec(c, "qtdRat");
        });
        // Filho looks at direct children only, so this is the transport unit's own qtdRat and not
        // one from an infUnidCarga inside it.
        u.qtdRat = Dec(no, "qtdRat");
    });
}

void LerPeri(No doc, TPeriCTeCollection &peri)
{
    LerLista(doc, "peri", peri, [](No no, TPeriCollectionItem &p) {
        p.nONU = Str(no, "nONU");
        p.xNomeAE = Str(no, "xNomeAE");
        p.xClaRisco = Str(no, "xClaRisco");
        p.grEmb = Str(no, "grEmb");
        // Both quantities are kept as trimmed text and not converted, so their written form
        // survives.
        p.qTotProd = Str(no, "qTotProd");
        p.qVolTipo = Str(no, "qVolTipo");
    });
}

// Unlike Int, this refuses text that is not a whole number: 000123 gives 123, while 12A,
// 2147483648 (above the int range) and the empty text of a missing nNF throw. The exception ends
// the whole reading, not just this note.
int NumeroNF(No nf)
{
    const QString texto = Str(nf, "nNF");
    bool ok = false;
    const int numero = texto.toInt(&ok);
    if (!ok)
        throw Exception(u"\"%1\" não é um valor inteiro válido."_s.arg(texto));
    return numero;
}

void LerMunDescarga(No no, TinfMunDescargaCollectionItem &d)
{
    // Runs once per municipality and refills five document lists, one per kind; a kind the
    // municipality does not have ends as an empty list.
    d.cMunDescarga = Int(no, "cMunDescarga");
    d.xMunDescarga = Str(no, "xMunDescarga");
    LerLista(no, "infCTe", d.infCTe, [](No c, TinfCTeCollectionItem &i) {
        i.chCTe = Str(c, "chCTe");
        i.SegCodBarra = Str(c, "SegCodBarra");
        i.indReentrega = Str(c, "indReentrega");
        LerUnidTransp(c, i.infUnidTransp);
        LerPeri(c, i.peri);
        if (No entrega = Filho(c, "infEntregaParcial")) {
            i.infEntregaParcial.qtdTotal = Dec(entrega, "qtdTotal");
            i.infEntregaParcial.qtdParcial = Dec(entrega, "qtdParcial");
        }
        // Converted even when the element is missing, so an infCTe without it gets what
        // StrToIndicadorEx gives for empty text.
        i.indPrestacaoParcial = StrToIndicadorEx(Str(c, "indPrestacaoParcial"));
        LerLista(c, "infNFePrestParcial", i.infNFePrestParcial,
                 [](No n, TinfNFePrestParcialCollectionItem &p) { p.chNFe = Str(n, "chNFe"); });
    });
    LerLista(no, "infCT", d.infCT, [](No c, TinfCTCollectionItem &i) {
        i.nCT = Str(c, "nCT");
        i.serie = Int(c, "serie");
        i.subser = Int(c, "subser");
        i.dEmi = Data(c, "dEmi");
        i.vCarga = Dec(c, "vCarga");
        LerUnidTransp(c, i.infUnidTransp);
    });
    LerLista(no, "infNFe", d.infNFe, [](No c, TinfNFeCollectionItem &i) {
        i.chNFe = Str(c, "chNFe");
        i.SegCodBarra = Str(c, "SegCodBarra");
        i.indReentrega = Str(c, "indReentrega");
        LerUnidTransp(c, i.infUnidTransp);
        LerPeri(c, i.peri);
    });
    LerLista(no, "infNF", d.infNF, [](No c, TinfNFCollectionItem &i) {
        i.CNPJ = Str(c, "CNPJ");
        i.UF = Str(c, "UF");
        i.nNF = NumeroNF(c);
        i.serie = Int(c, "serie");
        i.dEmi = Data(c, "dEmi");
        i.vNF = Dec(c, "vNF");
        i.PIN = Int(c, "PIN");
        LerUnidTransp(c, i.infUnidTransp);
    });
    LerLista(no, "infMDFeTransp", d.infMDFeTransp, [](No c, TinfMDFeTranspCollectionItem &i) {
        i.chMDFe = Str(c, "chMDFe");
        i.indReentrega = Str(c, "indReentrega");
        LerUnidTransp(c, i.infUnidTransp);
        LerPeri(c, i.peri);
    });
}

// ---- insurance, product, totals and closing groups ----

void LerSeg(No no, TSegCollectionItem &s)
{
    // Two documents are kept apart: CNPJCPF comes from infResp and CNPJ from infSeg. The strict
    // respSeg code is converted only when infResp exists.
    if (No resp = Filho(no, "infResp")) {
        s.respSeg = Codigo<TRspSegMDFe>(resp, "respSeg", StrToRspSegMDFe);
        s.CNPJCPF = CNPJCPF(resp);
    }
    if (No infSeg = Filho(no, "infSeg")) {
        s.xSeg = Str(infSeg, "xSeg");
        s.CNPJ = Str(infSeg, "CNPJ");
    }
    s.nApol = Str(no, "nApol");
    // The endorsement number is kept exactly as written, blanks included.
    s.aver.Clear();
    // Here nAver is both the repeated element and the value, so the node's own text is read and
    // not that of a child.
    LerLista(no, "nAver", s.aver, [](No aver, TAverCollectionItem &a) { a.nAver = Texto(aver); });
}

void LerLocal(No pai, const char *tag, TinfLocal &local)
{
    // The parent and tag are passed so that loading and unloading places share this code. Without
    // the element the place is left alone, not set to zero coordinates.
    if (No no = Filho(pai, tag)) {
        local.CEP = Int(no, "CEP");
        local.latitude = Dec(no, "latitude");
        local.longitude = Dec(no, "longitude");
    }
}

void LerProdPred(No no, TprodPred &p)
{
    p.tpCarga = Codigo<TCarga>(no, "tpCarga", StrToCarga);
    p.xProd = Str(no, "xProd");
    p.cEAN = Str(no, "cEAN");
    p.NCM = Str(no, "NCM");
    if (No lotacao = Filho(no, "infLotacao")) {
        LerLocal(lotacao, "infLocalCarrega", p.infLocalCarrega);
        LerLocal(lotacao, "infLocalDescarrega", p.infLocalDescarrega);
    }
}

void LerTot(No no, Ttot &t)
{
    // The totals are copied as the document states them; nothing here compares them with the lists
    // read from infDoc, so the two can differ.
    t.qCTe = Int(no, "qCTe");
    t.qCT = Int(no, "qCT");
    t.qNFe = Int(no, "qNFe");
    t.qNF = Int(no, "qNF");
    t.qMDFe = Int(no, "qMDFe");
    t.vCarga = Dec(no, "vCarga");
    t.cUnid = StrToUnidMed(Str(no, "cUnid"));
    t.qCarga = Dec(no, "qCarga");
}

void LerGrupos(No inf, TMDFe &m)
{
    if (No no = Filho(inf, "ide"))
        LerIde(no, m);
    if (No no = Filho(inf, "emit"))
        LerEmit(no, m.emit_);
    // Must stay after ide: on a reused model, reading this first would choose the branch by the
    // previous document's modal.
    if (No no = Filho(inf, "infModal"))
        LerInfModal(no, m);
    if (No no = Filho(inf, "infDoc"))
        LerLista(no, "infMunDescarga", m.infDoc.infMunDescarga, LerMunDescarga);
    // The lists seg, lacres and autXML hang directly from infMDFe, so they are emptied even when
    // the document has none. The list infMunDescarga sits inside infDoc and is emptied only when
    // infDoc is found.
    LerLista(inf, "seg", m.seg, LerSeg);
    if (No no = Filho(inf, "prodPred"))
        LerProdPred(no, m.prodPred);
    if (No no = Filho(inf, "tot"))
        LerTot(no, m.tot);
    LerLacres(inf, "lacres", m.lacres);
    LerLista(inf, "autXML", m.autXML, [](No no, TautXMLCollectionItem &a) { a.CNPJCPF = CNPJCPF(no); });
    if (No no = Filho(inf, "infAdic")) {
        m.infAdic.infAdFisco = Str(no, "infAdFisco");
        m.infAdic.infCpl = Str(no, "infCpl");
    }
    if (No no = Filho(inf, "infRespTec")) {
        TinfRespTec &r = m.infRespTec;
        r.CNPJ = Str(no, "CNPJ");
        r.xContato = Str(no, "xContato");
        r.email = Str(no, "email");
        r.fone = Str(no, "fone");
        r.idCSRT = Int(no, "idCSRT");
        r.hashCSRT = Str(no, "hashCSRT");
    }
}

// The protocol's message from the tax authority sits in infFisco, beside
// infProt; older answers put it inside infProt.
void LerProtocolo(No protMDFe, TProcDFe &p)
{
    No infProt = Filho(protMDFe, "infProt");
    // Without infProt nothing is stored, not even a message standing in infFisco.
    if (!infProt)
        return;
    p.tpAmb = StrToTipoAmbiente(Str(infProt, "tpAmb"));
    p.verAplic = Str(infProt, "verAplic");
    p.chDFe = Str(infProt, "chMDFe");
    p.dhRecbto = DataHoraLida(infProt, "dhRecbto", p.offsetDhRecbto);
    p.nProt = Str(infProt, "nProt");
    p.digVal = Str(infProt, "digVal");
    p.cStat = Int(infProt, "cStat");
    p.xMotivo = Str(infProt, "xMotivo");
    No fisco = Filho(protMDFe, "infFisco");
    // The source is chosen once for both fields: when infFisco exists, a cMsg or xMsg missing from
    // it is not looked for in infProt.
    No mensagem = fisco ? fisco : infProt;
    p.cMsg = Int(mensagem, "cMsg");
    p.xMsg = Str(mensagem, "xMsg");
}

// Takes out the first occurrence of each marker, wherever it stands, and leaves text without
// markers unchanged. With abc between them, the opening marker goes from position 0, the closing
// one is then found at position 3 and goes too, leaving abc. The parameter is a copy, so the
// caller's text is not altered.
QString SemMarcasCData(QString texto)
{
    for (const QString &marca : {u"<![CDATA["_s, u"]]>"_s})
        if (const qsizetype pos = texto.indexOf(marca); pos >= 0)
            texto.remove(pos, marca.size());
    return texto;
}

// The value of the element's first attribute of the name, untrimmed.
QString AtributoExigido(No no, const char *nome)
{
    // The cast works because xmlAttr begins with the same fields as xmlNode, its children holding
    // the value. Only a missing attribute throws here; an empty one is returned as it is.
    for (const xmlAttr *atributo = no->properties; atributo; atributo = atributo->next)
        if (atributo->name && std::strcmp(reinterpret_cast<const char *>(atributo->name), nome) == 0)
            return ConteudoDoNo(reinterpret_cast<const xmlNode *>(atributo));
    throw Exception(u"Não encontrei o atributo: %1"_s.arg(QLatin1StringView(nome)));
}

} // namespace

// A null model is accepted here and refused when LerXml runs.
TMDFeXmlReader::TMDFeXmlReader(TMDFe *mdfe)
    : m_mdfe(mdfe)
{}

bool TMDFeXmlReader::LerXml()
{
    if (!m_mdfe)
        throw Exception(u"Destino não informado, informe a classe [TMDFe] de destino."_s);
    if (Arquivo().isEmpty())
        throw Exception(u"Arquivo xml da MDFe não carregado."_s);
    TMDFe &m = *m_mdfe;
    Document().Clear();
    Document().LoadFromXml(Arquivo());

    // These raw pointers lead into the tree held by Document(), so it must not be cleared or
    // reloaded until the reading ends.
    No raiz = Document().Root()->Handle();
    No documento = raiz;
    const bool processado = NomeEh(raiz, "mdfeProc") || NomeEh(raiz, "MDFeProc");
    if (processado) {
        // The protocol is read before the manifest, so it is already in the model if the manifest
        // then throws.
        if (No prot = Filho(raiz, "protMDFe"))
            LerProtocolo(prot, m.procMDFe);
        // An envelope without a manifest still counts as read: the protocol, if there was one, is
        // stored and the result is true. A manifest without infMDFe throws instead.
        documento = Filho(raiz, "MDFe");
        if (!documento)
            return true;
    }

    // The name of a bare root is not checked; what makes it a manifest here is an infMDFe child.
    No inf = Filho(documento, "infMDFe");
    if (!inf)
        throw Exception(u"Arquivo xml incorreto."_s);
    // Id is stored as written, blanks included, while Versao trims its own text.
    m.infMDFe.Id = AtributoExigido(inf, "Id");
    m.infMDFe.versao = Versao(AtributoExigido(inf, "versao"));
    LerGrupos(inf, m);

    if (No supl = Filho(documento, "infMDFeSupl")) {
        // Markers are taken out of a text that carries them escaped; inside a real CDATA
        // section they belong to the value.
        bool emCData = false;
        // The joined text cannot show whether it came from a CDATA section, so the child nodes are
        // inspected. One such section is enough, even with plain text or line breaks around it.
        if (No qrCode = Filho(supl, "qrCodMDFe"))
            for (No filho = qrCode->children; filho; filho = filho->next)
                emCData = emCData || filho->type == XML_CDATA_SECTION_NODE;
        const QString qrCode = Str(supl, "qrCodMDFe");
        m.infMDFeSupl.qrCodMDFe = emCData ? qrCode : SemMarcasCData(qrCode);
    }
    // The signature is read through the document's own nodes, only when there is one.
    if (Filho(documento, "Signature")) {
        // LerSignature takes the document's wrapper and not the raw node, so the path is walked
        // again from the root: through MDFe when the document is processed, then to Signature.
        const TZORoXmlNode *elemento = Document().Root();
        if (processado)
            elemento = elemento->Childrens().Find(u"MDFe"_s);
        LerSignature(elemento->Childrens().Find(u"Signature"_s), m.signature);
    }
    return true;
}
