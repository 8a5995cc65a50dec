/*
 * Checks the infModal part of the manifest for road, air, water and rail, in layouts 3.00 and
 * 1.00. A test starts from one of the Preenche functions, changes the few fields it is about, and
 * compares the children and texts found in the XML that Gera returns, with the writer's alerts
 * read after that. Choices among several tags, such as the toll payer, the payment form or the
 * bank data, are tables of cases run by parameterized tests. Where a test calls Gera twice, the
 * same writer must follow the changes made to m_mdfe in between.
 */
#include "tst_XmlWriterDados.h"

#include "TestSupport.h"

using namespace Qt::StringLiterals;

namespace {

TEST_F(XmlWriterTest, SoOGrupoDoModalDoDocumento)
{
    PreencheRodoviario(m_mdfe);
    // The road data stays filled while the modal changes, so this proves that Ide.modal picks the
    // group, not the data present.
    m_mdfe.Ide.modal = TModalMDFe::moAereo;
    m_mdfe.aereo.nVoo = u"AB1234"_s;
    TMDFeXmlWriter writer(m_mdfe);
    const QByteArray xml = Gera(writer);
    EXPECT_EQ(Texto(xml, u"//m:infModal/@versaoModal"_s), u"3.00"_s);
    EXPECT_EQ(Filhos(xml, u"//m:infModal"_s), QStringList{u"aereo"_s});
}

TEST_F(XmlWriterTest, SemDadosDaANTTNaoHaInfANTT)
{
    // PreencheBase is used instead of PreencheRodoviario so that infANTT starts without the data
    // that would call for the group.
    PreencheBase(m_mdfe, TModalMDFe::moRodoviario);
    // A vehicle category by itself is no reason to write infANTT.
    m_mdfe.rodo.infANTT.valePed.categCombVeic = TcategCombVeic::tcVeicCom5Eixos;
    TMDFeXmlWriter writer(m_mdfe);
    const QByteArray xml = Gera(writer);
    EXPECT_EQ(Conta(xml, u"//m:rodo/m:infANTT"_s), 0);
}

TEST_F(XmlWriterTest, ValePedagioSemDispositivoNaoEEscrito)
{
    PreencheBase(m_mdfe, TModalMDFe::moRodoviario);
    // RNTRC gives infANTT something to hold, so the check below can tell a missing valePed from a
    // missing group.
    m_mdfe.rodo.infANTT.RNTRC = u"12345678"_s;
    // This is rodo.valePed, the list that layout 1.00 writes, not rodo.infANTT.valePed, which
    // holds the devices for 3.00.
    m_mdfe.rodo.valePed.disp.New().CNPJForn = u"11222333000181"_s;
    TMDFeXmlWriter writer(m_mdfe);
    const QByteArray xml = Gera(writer);
    // 3.00 has no valePed without disp: it is left out and the alert says why.
    EXPECT_EQ(Filhos(xml, u"//m:infANTT"_s), QStringList{u"RNTRC"_s});
    EXPECT_EQ(AlertasCom(writer, u"ID:#24/disp"_s).size(), 1);
}

TEST_F(XmlWriterTest, RodoviarioNaVersao100)
{
    PreencheRodoviario(m_mdfe);
    m_mdfe.infMDFe.versao = 1.0;
    // Layout 1.00 takes these fields from rodo itself and writes them straight under it, with no
    // infANTT. The hyphen is there to show that RNTRC is reduced to its digits: 8765-4321 becomes
    // 87654321.
    m_mdfe.rodo.RNTRC = u"8765-4321"_s;
    m_mdfe.rodo.CIOT = u"210987654321"_s;
    auto &disp = m_mdfe.rodo.valePed.disp.New();
    disp.CNPJForn = u"11222333000181"_s;
    // An 11-digit payer stays under CNPJPg in this layout; in 3.00 the same number goes to CPFPg,
    // as the "cpf" row of PagadorValePedTest shows.
    disp.CNPJPg = u"12345678909"_s;
    TMDFeXmlWriter writer(m_mdfe);
    const QByteArray xml = Gera(writer);
    EXPECT_EQ(Texto(xml, u"//m:infModal/@versaoModal"_s), u"1.00"_s);
    EXPECT_EQ(Filhos(xml, u"//m:rodo"_s), (QStringList{u"RNTRC"_s, u"CIOT"_s, u"veicTracao"_s, u"veicReboque"_s,
                                                       u"valePed"_s, u"codAgPorto"_s}));
    EXPECT_EQ(Texto(xml, u"//m:rodo/m:RNTRC"_s), u"87654321"_s);
    EXPECT_EQ(Filhos(xml, u"//m:rodo/m:valePed/m:disp"_s), (QStringList{u"CNPJForn"_s, u"CNPJPg"_s}));
}

// One payer number and the children of disp it must lead to; the other fields of the device come
// from PreencheRodoviario.
struct CasoPagador
{
    const char *nome;
    QString pagador;
    QStringList filhos;
};

class PagadorValePedTest : public XmlWriterTest, public ::testing::WithParamInterface<CasoPagador> {};

TEST_P(PagadorValePedTest, EscolheTag)
{
    PreencheRodoviario(m_mdfe);
    m_mdfe.rodo.infANTT.valePed.disp[0].CNPJPg = GetParam().pagador;
    TMDFeXmlWriter writer(m_mdfe);
    EXPECT_EQ(Filhos(Gera(writer), u"//m:valePed/m:disp"_s), GetParam().filhos);
}

// The length of the number chooses the tag: 14 digits give CNPJPg, 11 give CPFPg, and an empty
// payer leaves both out without disturbing the other children.
INSTANTIATE_TEST_SUITE_P(
    Casos, PagadorValePedTest,
    ::testing::Values(
        CasoPagador{"cnpj", u"12345678000195"_s, {u"CNPJForn"_s, u"CNPJPg"_s, u"nCompra"_s, u"vValePed"_s, u"tpValePed"_s}},
        CasoPagador{"cpf", u"12345678909"_s, {u"CNPJForn"_s, u"CPFPg"_s, u"nCompra"_s, u"vValePed"_s, u"tpValePed"_s}},
        CasoPagador{"vazio", {}, {u"CNPJForn"_s, u"nCompra"_s, u"vValePed"_s, u"tpValePed"_s}}),
    [](const auto &info) { return std::string(info.param.nome); });

struct CasoTipoValePed
{
    const char *nome;
    TtpValePed tipo;
    QString codigo;   // empty: no tag
    bool alerta;
};

class TipoValePedTest : public XmlWriterTest, public ::testing::WithParamInterface<CasoTipoValePed> {};

TEST_P(TipoValePedTest, SoCodigosDoLeiaute)
{
    PreencheRodoviario(m_mdfe);
    m_mdfe.rodo.infANTT.valePed.disp[0].tpValePed = GetParam().tipo;
    TMDFeXmlWriter writer(m_mdfe);
    const QByteArray xml = Gera(writer);
    EXPECT_EQ(Texto(xml, u"//m:disp/m:tpValePed"_s), GetParam().codigo);
    // Comparing the count with 0 as well as 1 makes a needless alert fail, not only a missing one.
    EXPECT_EQ(AlertasCom(writer, u"ID:#27/tpValePed(Tipo de Vale Pedágio) - Conteúdo inválido"_s).size(),
              GetParam().alerta ? 1 : 0);
}

// "nenhum", "cupom" and "cartao" all give no tag, but only the last two warn: there a type was
// chosen that the layout has no code for.
INSTANTIATE_TEST_SUITE_P(Casos, TipoValePedTest,
                         ::testing::Values(CasoTipoValePed{"nenhum", TtpValePed::tvpNenhum, {}, false},
                                           CasoTipoValePed{"tag", TtpValePed::tvpTAG, u"01"_s, false},
                                           CasoTipoValePed{"cupom", TtpValePed::tvpCupom, {}, true},
                                           CasoTipoValePed{"cartao", TtpValePed::tvpCartao, {}, true},
                                           CasoTipoValePed{"placa", TtpValePed::tvpLeituraPlaca, u"04"_s, false}),
                         [](const auto &info) { return std::string(info.param.nome); });

// The four input fields replace those of the first infPag; filhos is the full ordered list of what
// infPag must then contain.
struct CasoPagamento
{
    const char *nome;
    TIndPag indPag;
    TIndicador antecipa;
    TIndicador altoDesempenho;
    TtpAntecip tpAntecip;
    QStringList filhos;
};

class FormaPagamentoTest : public XmlWriterTest, public ::testing::WithParamInterface<CasoPagamento> {};

TEST_P(FormaPagamentoTest, EscreveOsGruposDaForma)
{
    PreencheRodoviario(m_mdfe);
    auto &pag = m_mdfe.rodo.infANTT.infPag[0];
    pag.indPag = GetParam().indPag;
    pag.indAntecipaAdiant = GetParam().antecipa;
    pag.indAltoDesemp = GetParam().altoDesempenho;
    pag.tpAntecip = GetParam().tpAntecip;
    // A one-digit number is needed to show the padding: 7 must be written as 007.
    pag.infPrazo[0].nParcela = 7;
    TMDFeXmlWriter writer(m_mdfe);
    const QByteArray xml = Gera(writer);
    EXPECT_EQ(Filhos(xml, u"//m:infPag"_s), GetParam().filhos);
    // The instalment is present in the data for both rows. In the cash row filhos has no infPrazo,
    // so it must be left out although filled, and there is nothing to read here.
    if (GetParam().indPag == TIndPag::ipPrazo) {
        EXPECT_EQ(Texto(xml, u"//m:infPrazo/m:nParcela"_s), u"007"_s);
        EXPECT_EQ(Texto(xml, u"//m:infPrazo/m:dVenc"_s), u"2024-04-05"_s);
    }
}

// The second row shows what disappears: tiNao removes indAltoDesemp and indAntecipaAdiant instead
// of writing a zero, taNenhum removes tpAntecip, and cash payment removes infPrazo. vAdiant stays
// in both rows.
INSTANTIATE_TEST_SUITE_P(
    Casos, FormaPagamentoTest,
    ::testing::Values(
        CasoPagamento{"a_prazo_completo", TIndPag::ipPrazo, tiSim, tiSim, TtpAntecip::taPermiteAntecipar,
                      {u"xNome"_s, u"CNPJ"_s, u"Comp"_s, u"vContrato"_s, u"indAltoDesemp"_s, u"indPag"_s,
                       u"vAdiant"_s, u"indAntecipaAdiant"_s, u"infPrazo"_s, u"tpAntecip"_s, u"infBanc"_s}},
        CasoPagamento{"a_vista_sem_parcelas", TIndPag::ipVista, tiNao, tiNao, TtpAntecip::taNenhum,
                      {u"xNome"_s, u"CNPJ"_s, u"Comp"_s, u"vContrato"_s, u"indPag"_s, u"vAdiant"_s, u"infBanc"_s}}),
    [](const auto &info) { return std::string(info.param.nome); });

// The initializer of banco runs codBanco, codAgencia, CNPJIPEF, PIX. alertas is the size of the
// writer's whole list, not the number of alerts about the bank.
struct CasoBanco
{
    const char *nome;
    TinfBanc banco;
    QStringList filhos;
    int alertas;
};

class InfBancTest : public XmlWriterTest, public ::testing::WithParamInterface<CasoBanco> {};

TEST_P(InfBancTest, UmaDasTresFormas)
{
    PreencheRodoviario(m_mdfe);
    m_mdfe.rodo.infANTT.infPag[0].infBanc = GetParam().banco;
    TMDFeXmlWriter writer(m_mdfe);
    EXPECT_EQ(Filhos(Gera(writer), u"//m:infBanc"_s), GetParam().filhos);
    // PreencheRodoviario must therefore give a manifest without alerts of its own; one new alert
    // from any other field breaks these rows, and the message prints the list.
    EXPECT_EQ(writer.ListaDeAlertas().size(), GetParam().alertas) << writer.ListaDeAlertas().join(u'\n').toStdString();
}

// PIX wins over CNPJIPEF, and CNPJIPEF over bank and agency: the first row fills all four and gets
// PIX alone. With nothing given, the bank pair is still written, one alert for each of its two
// tags.
INSTANTIATE_TEST_SUITE_P(
    Casos, InfBancTest,
    ::testing::Values(
        CasoBanco{"pix_primeiro", {u"001"_s, u"1"_s, u"11222333000181"_s, u"chave@pix.com"_s}, {u"PIX"_s}, 0},
        CasoBanco{"ipef", {u"001"_s, u"1"_s, u"11222333000181"_s, {}}, {u"CNPJIPEF"_s}, 0},
        CasoBanco{"banco_e_agencia", {u"001"_s, u"1234"_s, {}, {}}, {u"codBanco"_s, u"codAgencia"_s}, 0},
        CasoBanco{"nada_informado", {}, {u"codBanco"_s, u"codAgencia"_s}, 2}),
    [](const auto &info) { return std::string(info.param.nome); });

TEST_F(XmlWriterTest, CapacidadeEProprietarios)
{
    PreencheRodoviario(m_mdfe);
    // A zero capacity is handled differently by vehicle: the tractor drops capKG, the trailer must
    // write 0.
    m_mdfe.rodo.veicTracao.capKG = 0;
    m_mdfe.rodo.veicReboque[0].capKG = 0;
    // A reference into the manifest, so clearing prop.IE further down changes what the second Gera
    // writes.
    auto &prop = m_mdfe.rodo.veicReboque[0].prop;
    prop.CNPJCPF = u"11222333000181"_s;
    prop.RNTRC = u"12345678"_s;
    prop.xNome = u"DONO DO REBOQUE"_s;
    prop.IE = u"110.042.490.114"_s;
    prop.UF = u"SP"_s;
    TMDFeXmlWriter writer(m_mdfe);
    QByteArray xml = Gera(writer);
    EXPECT_EQ(Conta(xml, u"//m:veicTracao/m:capKG"_s), 0);
    EXPECT_EQ(Texto(xml, u"//m:veicReboque/m:capKG"_s), u"0"_s);
    // The tractor's owner comes from PreencheRodoviario; ISENTO must pass as it is, while the
    // trailer's number loses its dots.
    EXPECT_EQ(Texto(xml, u"//m:veicTracao/m:prop/m:IE"_s), u"ISENTO"_s);
    EXPECT_EQ(Texto(xml, u"//m:veicReboque/m:prop/m:IE"_s), u"110042490114"_s);

    prop.IE.clear();
    xml = Gera(writer);
    // Texto is empty for a missing tag and for an empty one, so Conta is needed to prove that the
    // empty IE tag is there. It must raise no alert.
    EXPECT_EQ(Conta(xml, u"//m:veicReboque/m:prop/m:IE"_s), 1);
    EXPECT_EQ(Texto(xml, u"//m:veicReboque/m:prop/m:IE"_s), QString());
    EXPECT_TRUE(AlertasCom(writer, u"/IE("_s).isEmpty());
}

TEST_F(XmlWriterTest, AquaviarioNaVersao100)
{
    PreencheAquaviario(m_mdfe);
    m_mdfe.infMDFe.versao = 1.0;
    // The list below holds for 1.00 only. Some tags differ from the field they come from:
    // aquav.nViagem is written as nViag.
    m_mdfe.aquav.CNPJAgeNav = u"11222333000181"_s;
    TMDFeXmlWriter writer(m_mdfe);
    const QStringList filhos = Filhos(Gera(writer), u"//m:aquav"_s);
    EXPECT_EQ(filhos, (QStringList{u"CNPJAgeNav"_s, u"tpEmb"_s, u"cEmbar"_s, u"xEmbar"_s, u"nViag"_s, u"cPrtEmb"_s,
                                   u"cPrtDest"_s, u"infTermCarreg"_s, u"infTermDescarreg"_s, u"infEmbComb"_s,
                                   u"infUnidCargaVazia"_s, u"MMSI"_s}));
}

TEST_F(XmlWriterTest, VagaoETremPorVersao)
{
    PreencheFerroviario(m_mdfe);
    TMDFeXmlWriter writer(m_mdfe);
    QByteArray xml = Gera(writer);
    // value(0) gives an empty string when there is no vag, so the test fails instead of reading
    // past the end.
    EXPECT_EQ(Filhos(xml, u"//m:vag"_s).value(0), u"pesoBC"_s);
    EXPECT_EQ(Texto(xml, u"//m:trem/m:dhTrem"_s), u"2024-03-05T18:30:00-03:00"_s);

    // The same manifest and writer now follow 1.00: vag starts with serie instead of pesoBC, and
    // dhTrem loses its offset.
    m_mdfe.infMDFe.versao = 1.0;
    xml = Gera(writer);
    EXPECT_EQ(Filhos(xml, u"//m:vag"_s).value(0), u"serie"_s);
    EXPECT_EQ(Texto(xml, u"//m:trem/m:dhTrem"_s), u"2024-03-05T18:30:00"_s);

    // An unset date leaves the tag out instead of writing an empty one.
    m_mdfe.ferrov.dhTrem = TDateTime();
    EXPECT_EQ(Conta(Gera(writer), u"//m:trem/m:dhTrem"_s), 0);
}

TEST_F(XmlWriterTest, PrefixoDoTremLimitadoA10)
{
    PreencheFerroviario(m_mdfe);
    // Exactly ten characters, the longest prefix that passes untouched; the empty alert list shows
    // that the limit itself is allowed.
    m_mdfe.ferrov.xPref = u"ABCDEFGHIJ"_s;
    TMDFeXmlWriter writer(m_mdfe);
    QByteArray xml = Gera(writer);
    EXPECT_EQ(Texto(xml, u"//m:trem/m:xPref"_s), u"ABCDEFGHIJ"_s);
    EXPECT_EQ(writer.ListaDeAlertas(), QStringList());

    // Longer than the layout takes: cut to 10, with the alert.
    m_mdfe.ferrov.xPref = u"ABCDEFGHIJKLMN"_s;
    xml = Gera(writer);
    EXPECT_EQ(Texto(xml, u"//m:trem/m:xPref"_s), u"ABCDEFGHIJ"_s);
    EXPECT_EQ(AlertasCom(writer, u"ID:#03/xPref(Prefixo do Trem) - Tamanho maior que o máximo permitido"_s).size(), 1);
}

} // namespace

namespace {

// Required by the 3.00 modal schemas although the data may lack them: the alert tells the user.
TEST_F(XmlWriterTest, DataDoVooObrigatoriaNaVersao300)
{
    PreencheAereo(m_mdfe);
    // The departure date is the only thing removed, so the alert list must hold that one entry and
    // no other.
    m_mdfe.aereo.dVoo = TDateTime();
    TMDFeXmlWriter writer(m_mdfe);
    EXPECT_EQ(Conta(Gera(writer), u"//m:aereo/m:dVoo"_s), 0);
    // The full text is compared, including the %TAGNIVEL% marker, which stays in the alert as it
    // is.
    EXPECT_EQ(writer.ListaDeAlertas(),
              QStringList{u"TAG:%TAGNIVEL% ID:#07/dVoo(Data do Vôo) - Nenhum valor informado."_s});
}

TEST_F(XmlWriterTest, PagamentoSemComponenteAvisa)
{
    PreencheRodoviario(m_mdfe);
    // The payment itself remains, so infPag is written without Comp and the missing component
    // shows only in the alert.
    m_mdfe.rodo.infANTT.infPag[0].Comp.Clear();
    TMDFeXmlWriter writer(m_mdfe);
    EXPECT_EQ(Conta(Gera(writer), u"//m:infPag/m:Comp"_s), 0);
    EXPECT_EQ(writer.ListaDeAlertas(),
              QStringList{u"TAG:%TAGNIVEL% ID:#25/Comp(Componentes do Pagamento do Frete) - Nenhum valor informado."_s});
}

} // namespace
