/*
 * Builds in-memory manifests, one per modal, and the INI text that should correspond to them.
 * PreencheMDFe runs Cabecalho for the groups shared by the four modals and then one filler that
 * touches just the group of its own modal. IniEsperado puts the golden text together from a common
 * data file and a modal data file. A value changed in a filler therefore needs the same change in
 * those files.
 */
#include "tst_IniDados.h"

#include "documento/ROZaZEDo.Classes.h"

#include "TestSupport.h"

using namespace Qt::StringLiterals;

namespace {

// Lists get their entries through New(), so the manifest must arrive fresh: a second call on the
// same one would add second entries. The modal comes in as a parameter so that Ide names the same
// group that the modal filler fills.
void Cabecalho(TMDFe &m, TModalMDFe modal)
{
    // The 44 digits after "MDFe" repeat fields set below: 35 (cUF), 2503 (year and month of
    // dhEmi), 11222333000181 (issuer), 58 (modelo), 001 (serie), 000001234 (nMDF), 1 (tpEmis),
    // 12345678 (cMDF), 4 (cDV). Change one of them and the key has to follow, here and in
    // procMDFe.chDFe.
    m.infMDFe.Id = u"MDFe35250311222333000181580010000012341123456784"_s;
    m.infMDFe.versao = 3.0;
    TIde &i = m.Ide;
    i.cUF = 35;
    i.tpAmb = taHomologacao;
    i.tpEmit = TTpEmitenteMDFe::teTransportadora;
    i.tpTransp = TTransportadorMDFe::ttETC;
    i.modelo = u"58"_s;
    i.serie = 1;
    i.nMDF = 1234;
    i.cMDF = 12345678;
    i.cDV = 4;
    i.modal = modal;
    i.dhEmi = TDateTime::Encode(2025, 3, 5, 14, 35, 20);
    i.tpEmis = teNormal;
    i.procEmi = peAplicativoContribuinte;
    i.verProc = u"Pandrivel 1.0"_s;
    i.UFIni = u"SP"_s;
    i.UFFim = u"MG"_s;
    // Encoded from a date alone, while dhEmi above goes down to the seconds, so both forms are
    // present.
    i.dhIniViagem = TDateTime::Encode(2025, 3, 6);
    i.indCanalVerde = tiNao;
    i.indCarregaPosterior = tiNao;
    auto &carr = i.infMunCarrega.New();
    carr.cMunCarrega = 3550308;
    carr.xMunCarrega = u"São Paulo"_s;
    i.infPercurso.New().UFPer = u"RJ"_s;

    Temit &e = m.emit_;
    e.CNPJCPF = u"11222333000181"_s;
    e.IE = u"111222333444"_s;
    e.xNome = u"Transportes Ribeirão Ltda"_s;
    e.enderEmit.xLgr = u"Rua das Acácias"_s;
    e.enderEmit.nro = u"120"_s;
    e.enderEmit.xBairro = u"Centro"_s;
    e.enderEmit.cMun = 3550308;
    e.enderEmit.xMun = u"São Paulo"_s;
    e.enderEmit.CEP = 1001000;
    e.enderEmit.UF = u"SP"_s;

    // One unloading city nests one CT-e, which nests one transport unit, which nests one cargo
    // unit, each unit with a seal of its own. That puts one entry at every level of the tree.
    auto &desc = m.infDoc.infMunDescarga.New();
    desc.cMunDescarga = 3106200;
    desc.xMunDescarga = u"Belo Horizonte"_s;
    auto &cte = desc.infCTe.New();
    cte.chCTe = u"35250311222333000181570010000000011000000019"_s;
    cte.indPrestacaoParcial = tieSim;
    cte.infNFePrestParcial.New().chNFe = u"35250311222333000181550010000000011000000010"_s;
    auto &unid = cte.infUnidTransp.New();
    unid.tpUnidTransp = utRodoReboque;
    unid.idUnidTransp = u"XYZ9A87"_s;
    unid.qtdRat = 10.75;
    unid.lacUnidTransp.New().nLacre = u"UT-9"_s;
    auto &carga = unid.infUnidCarga.New();
    carga.tpUnidCarga = ucPallet;
    carga.idUnidCarga = u"PAL-1"_s;
    carga.qtdRat = 2.5;
    carga.lacUnidCarga.New().nLacre = u"UC-1"_s;
    auto &peri = cte.peri.New();
    peri.nONU = u"1203"_s;
    peri.qTotProd = u"1000 L"_s;

    auto &seg = m.seg.New();
    seg.respSeg = TRspSegMDFe::rsTomadorServico;
    seg.CNPJCPF = u"33444555000181"_s;
    seg.xSeg = u"Seguradora Confiança"_s;
    seg.CNPJ = u"44555666000181"_s;
    seg.nApol = u"AP-778"_s;
    seg.aver.New().nAver = u"AV-1"_s;

    m.prodPred.tpCarga = TCarga::tcCargaGeral;
    m.prodPred.xProd = u"Peças"_s;
    // Loading is located by CEP and unloading by coordinates, so both ways of giving a place are
    // filled. The negative coordinates also cover the sign.
    m.prodPred.infLocalCarrega.CEP = 1001000;
    m.prodPred.infLocalDescarrega.latitude = -19.916681;
    m.prodPred.infLocalDescarrega.longitude = -43.934493;
    m.tot.qCTe = 1;
    m.tot.vCarga = 85000.5;
    m.tot.cUnid = uKG;
    m.tot.qCarga = 12500.1234;
    m.lacres.New().nLacre = u"GER-1"_s;
    m.autXML.New().CNPJCPF = u"55666777000181"_s;
    m.infAdic.infCpl = u"Entrega pela manhã"_s;
    m.infRespTec.CNPJ = u"66777888000181"_s;
    m.infRespTec.xContato = u"Suporte"_s;
    m.infRespTec.email = u"suporte@exemplo.com.br"_s;
    m.infRespTec.fone = u"1140028922"_s;
    // The protocol belongs to this same manifest: its key is infMDFe.Id without the "MDFe" prefix,
    // and the receipt comes 42 seconds after the emission time.
    m.procMDFe.tpAmb = taHomologacao;
    m.procMDFe.chDFe = u"35250311222333000181580010000012341123456784"_s;
    m.procMDFe.dhRecbto = TDateTime::Encode(2025, 3, 5, 14, 36, 2);
    m.procMDFe.nProt = u"935250000012345"_s;
    m.procMDFe.cStat = 100;
    m.procMDFe.xMotivo = u"Autorizado o uso do MDF-e"_s;
}

// Fills the rodo group alone. The trailer's plate is the idUnidTransp that Cabecalho gave to the
// transport unit, so the two should change together.
void Rodo(TMDFe &m)
{
    Trodo &r = m.rodo;
    r.codAgPorto = u"AG123"_s;
    TinfANTT &a = r.infANTT;
    a.RNTRC = u"12345678"_s;
    auto &ciot = a.infCIOT.New();
    ciot.CIOT = u"123456789012"_s;
    ciot.CNPJCPF = u"12345678909"_s;
    a.valePed.categCombVeic = TcategCombVeic::tcVeicCom5Eixos;
    auto &disp = a.valePed.disp.New();
    disp.CNPJForn = u"22333444000181"_s;
    disp.CNPJPg = u"11222333000181"_s;
    disp.nCompra = u"778899"_s;
    disp.vValePed = 1234.56;
    disp.tpValePed = TtpValePed::tvpTAG;
    auto &contratante = a.infContratante.New();
    contratante.xNome = u"Indústria SA"_s;
    contratante.CNPJCPF = u"33444555000181"_s;
    contratante.infContrato.NroContrato = u"CT-1"_s;
    contratante.infContrato.vContratoGlobal = 50000;
    auto &pag = a.infPag.New();
    pag.xNome = u"Indústria SA"_s;
    pag.CNPJCPF = u"33444555000181"_s;
    auto &comp = pag.Comp.New();
    comp.tpComp = TComp::tcOutros;
    comp.vComp = 20.5;
    comp.xComp = u"Chapa"_s;
    // The payment adds up: contract 3200 less advance 500 leaves 2700, the amount of the single
    // instalment below. indPag is ipPrazo, which is why infPrazo has an entry.
    pag.vContrato = 3200;
    pag.indAltoDesemp = tiSim;
    pag.indPag = TIndPag::ipPrazo;
    pag.vAdiant = 500;
    pag.indAntecipaAdiant = tiSim;
    auto &prazo = pag.infPrazo.New();
    prazo.nParcela = 1;
    prazo.dVenc = TDateTime::Encode(2025, 4, 5);
    prazo.vParcela = 2700;
    pag.tpAntecip = TtpAntecip::taPermiteAntecipar;
    pag.infBanc.PIX = u"fiscal@ribeirao.com.br"_s;

    TveicTracao &v = r.veicTracao;
    v.cInt = u"CAV01"_s;
    v.placa = u"ABC1D23"_s;
    v.RENAVAM = u"12345678901"_s;
    v.tara = 8500;
    v.capKG = 30000;
    v.capM3 = 90;
    v.tpRod = trCavaloMecanico;
    v.tpCar = tcFechada;
    v.UF = u"SP"_s;
    // The owner is a person with a CPF, distinct from the issuer's CNPJ in emit_, so the owner
    // fields carry data of their own.
    v.prop.CNPJCPF = u"98765432100"_s;
    v.prop.RNTRC = u"87654321"_s;
    v.prop.xNome = u"José Agregado"_s;
    v.prop.IE = u"ISENTO"_s;
    v.prop.UF = u"MG"_s;
    v.prop.tpProp = tpTACIndependente;
    auto &condutor = v.condutor.New();
    condutor.xNome = u"Maria Motorista"_s;
    condutor.CPF = u"11144477735"_s;
    auto &reboque = r.veicReboque.New();
    reboque.placa = u"XYZ9A87"_s;
    reboque.tara = 6000;
    reboque.capKG = 25000;
    reboque.tpCar = tcFechada;
    reboque.UF = u"SP"_s;
    r.lacRodo.New().nLacre = u"L-001"_s;
}

// This group has no lists, so unlike the other modals it can be filled again without growing. dVoo
// is the day of dhIniViagem.
void Aereo(TMDFe &m)
{
    m.aereo.nac = u"PR"_s;
    m.aereo.matr = u"ABC1"_s;
    m.aereo.nVoo = u"AB1234"_s;
    m.aereo.cAerEmb = u"GRU"_s;
    m.aereo.cAerDes = u"CNF"_s;
    m.aereo.dVoo = TDateTime::Encode(2025, 3, 6);
}

// Besides the plain fields, the three lists (loading terminal, convoy vessel, empty transport
// unit) get one entry each.
void Aquav(TMDFe &m)
{
    Taquav &a = m.aquav;
    a.irin = u"IRIN1"_s;
    a.tpEmb = u"01"_s;
    a.cEmbar = u"EMB1"_s;
    a.xEmbar = u"Navio Azul"_s;
    a.nViagem = u"77"_s;
    a.cPrtEmb = u"BRSSZ"_s;
    a.cPrtDest = u"BRRIO"_s;
    a.tpNav = tnCabotagem;
    a.MMSI = u"710000001"_s;
    auto &term = a.infTermCarreg.New();
    term.cTermCarreg = u"T1"_s;
    term.xTermCarreg = u"Terminal 1"_s;
    auto &comb = a.infEmbComb.New();
    comb.cEmbComb = u"C1"_s;
    comb.xBalsa = u"Balsa 1"_s;
    auto &vazia = a.infUnidTranspVazia.New();
    vazia.idUnidTranspVazia = u"UTV1"_s;
    vazia.tpUnidTranspVazia = utBalsa;
}

void Ferrov(TMDFe &m)
{
    Tferrov &f = m.ferrov;
    f.xPref = u"PREFIXO0000001"_s;
    f.dhTrem = TDateTime::Encode(2025, 3, 6, 8, 15, 0);
    f.xOri = u"SPO"_s;
    f.xDest = u"BHZ"_s;
    // Must equal the number of wagons added below, which is one.
    f.qVag = 1;
    auto &vag = f.vag.New();
    vag.serie = u"ABC"_s;
    vag.nVag = 12345;
    vag.nSeq = 1;
    vag.TU = 60.5;
    vag.pesoBC = 80.125;
    vag.pesoR = 79.9;
    vag.tpVag = u"FHD"_s;
}

} // namespace

// Fills m in place. The switch covers the four values of ModalTeste and has no default, so a new
// modal needs its own case here or the manifest stays untouched.
void PreencheMDFe(TMDFe &m, ModalTeste modal)
{
    switch (modal) {
    case ModalTeste::Rodo:
        Cabecalho(m, TModalMDFe::moRodoviario);
        Rodo(m);
        break;
    case ModalTeste::Aereo:
        Cabecalho(m, TModalMDFe::moAereo);
        Aereo(m);
        break;
    case ModalTeste::Aquav:
        Cabecalho(m, TModalMDFe::moAquaviario);
        Aquav(m);
        break;
    case ModalTeste::Ferrov:
        Cabecalho(m, TModalMDFe::moFerroviario);
        Ferrov(m);
        break;
    }
}

// The name is also the base name of the golden file: IniEsperado turns "rodo" into rodo.ini. The
// empty string after the switch is reached just for a value outside the enum.
const char *NomeModal(ModalTeste modal)
{
    switch (modal) {
    case ModalTeste::Rodo: return "rodo";
    case ModalTeste::Aereo: return "aereo";
    case ModalTeste::Aquav: return "aquav";
    case ModalTeste::Ferrov: return "ferrov";
    }
    return "";
}

QString IniEsperado(ModalTeste modal)
{
    const QString pasta = u"%1/mdfe/data/ini/"_s.arg(PastaTestes());
    const QString comum = QString::fromUtf8(LeArquivo(pasta + u"comum.ini"_s));
    const QString modalIni = QString::fromUtf8(LeArquivo(pasta + QString::fromLatin1(NomeModal(modal)) + u".ini"_s));
    // The common sections around the modal's own: header, modal, then documents
    // onwards.
    const qsizetype corte = comum.indexOf(u"[DESC001]"_s);
    // comum.ini must contain [DESC001]. Without it indexOf gives -1, and both left and mid would
    // return the whole text, doubling the common part.
    QString cabecalho = comum.left(corte);
    // The common file is written for modal 1, and the enum starts at 0, so Rodo gives 1, Aereo 2,
    // Aquav 3 and Ferrov 4. The order of ModalTeste therefore matters. The replacement is confined
    // to the text before [DESC001].
    cabecalho.replace(u"modal=1"_s, u"modal=%1"_s.arg(int(modal) + 1));
    return cabecalho + modalIni + comum.mid(corte);
}
