/*
 * Checks which documents the writer puts under an unloading municipality, what each one contains
 * and when an alert is raised. The tests start from a manifest made by PreencheBase or one of the
 * modal functions, change the fields under test and compare element names, texts and alerts from
 * Gera. Filtering depends on issuer, modal, later loading and layout version, so a document
 * present in m_mdfe may be missing from the output. Most rules are tables of cases; the last table
 * covers occurrence limits, where the writer keeps the surplus items and only warns.
 */
#include "tst_XmlWriterDados.h"

#include "TestSupport.h"

#include <functional>

using namespace Qt::StringLiterals;

namespace {

// Needs PreencheBase first, for infMunDescarga[0]. Adding one document of each kind means that
// whatever is missing from the output was left out by the writer.
void DocumentosDeTodosOsTipos(TMDFe &m)
{
    auto &municipio = m.infDoc.infMunDescarga[0];
    municipio.infCTe.New().chCTe = ChaveDocumento(57, 1);
    municipio.infNFe.New().chNFe = ChaveDocumento(55, 2);
    municipio.infMDFeTransp.New().chMDFe = ChaveDocumento(58, 3);
}

struct CasoFiltro
{
    const char *nome;
    TTpEmitenteMDFe tpEmit;
    TIndicador carregaPosterior;
    TModalMDFe modal;
    // Expected element names in output order; empty when no document may be written.
    QStringList documentos;
};

class FiltroDocumentosTest : public XmlWriterTest, public ::testing::WithParamInterface<CasoFiltro> {};

TEST_P(FiltroDocumentosTest, EscreveOsDocumentosDoEmitente)
{
    PreencheBase(m_mdfe, GetParam().modal);
    DocumentosDeTodosOsTipos(m_mdfe);
    // Set after PreencheBase, which would otherwise put teTransportadora back.
    m_mdfe.Ide.tpEmit = GetParam().tpEmit;
    m_mdfe.Ide.indCarregaPosterior = GetParam().carregaPosterior;
    TMDFeXmlWriter writer(m_mdfe);
    const QStringList filhos = Filhos(Gera(writer), u"//m:infMunDescarga"_s);
    // Drops the first two children, the municipality's code and name, so that only the documents
    // are compared.
    EXPECT_EQ(filhos.mid(2), GetParam().documentos);
}

// On the road a carrier gets its CT-e and the other two issuers their NF-e. Later loading removes
// these, but not the MDF-e, which depends on the waterway modal: the last case keeps infMDFeTransp
// alone.
INSTANTIATE_TEST_SUITE_P(
    Casos, FiltroDocumentosTest,
    ::testing::Values(
        CasoFiltro{"transportadora", TTpEmitenteMDFe::teTransportadora, tiNao, TModalMDFe::moRodoviario, {u"infCTe"_s}},
        CasoFiltro{"carga_propria", TTpEmitenteMDFe::teTranspCargaPropria, tiNao, TModalMDFe::moRodoviario,
                   {u"infNFe"_s}},
        CasoFiltro{"cte_globalizado", TTpEmitenteMDFe::teTranspCTeGlobalizado, tiNao, TModalMDFe::moRodoviario,
                   {u"infNFe"_s}},
        CasoFiltro{"carregamento_posterior", TTpEmitenteMDFe::teTransportadora, tiSim, TModalMDFe::moRodoviario, {}},
        CasoFiltro{"aquaviario", TTpEmitenteMDFe::teTransportadora, tiNao, TModalMDFe::moAquaviario,
                   {u"infCTe"_s, u"infMDFeTransp"_s}},
        CasoFiltro{"aquaviario_carregamento_posterior", TTpEmitenteMDFe::teTranspCargaPropria, tiSim,
                   TModalMDFe::moAquaviario, {u"infMDFeTransp"_s}}),
    [](const auto &info) { return std::string(info.param.nome); });

// PreencheAquaviario also fills redelivery, dangerous goods and partial service. Version 1.00 has
// none of them for a CT-e, so only the key, the bar code and the transport unit remain.
TEST_F(XmlWriterTest, CTeNaVersao100SoComOsGruposDaVersao)
{
    PreencheAquaviario(m_mdfe);
    m_mdfe.infMDFe.versao = 1.0;
    TMDFeXmlWriter writer(m_mdfe);
    EXPECT_EQ(Filhos(Gera(writer), u"//m:infCTe"_s), (QStringList{u"chCTe"_s, u"SegCodBarra"_s, u"infUnidTransp"_s}));
}

TEST_F(XmlWriterTest, UnidadeDeTransporteNaOrdem)
{
    PreencheAquaviario(m_mdfe);
    TMDFeXmlWriter writer(m_mdfe);
    const QByteArray xml = Gera(writer);
    // The path goes through infCTe because the same manifest has a transport unit under
    // infMDFeTransp too.
    EXPECT_EQ(Filhos(xml, u"//m:infCTe/m:infUnidTransp"_s),
              (QStringList{u"tpUnidTransp"_s, u"idUnidTransp"_s, u"lacUnidTransp"_s, u"infUnidCarga"_s, u"qtdRat"_s}));
    EXPECT_EQ(Texto(xml, u"//m:infCTe/m:infUnidTransp/m:qtdRat"_s), u"2.00"_s);
    EXPECT_EQ(Texto(xml, u"//m:infCTe//m:infUnidCarga/m:qtdRat"_s), u"1.50"_s);

    // The load unit's share is required, the transport unit's is not.
    auto &unidade = m_mdfe.infDoc.infMunDescarga[0].infCTe[0].infUnidTransp[0];
    // Zero is treated differently at the two levels: the transport unit loses its qtdRat, while
    // the load unit inside it still writes 0.00.
    unidade.qtdRat = 0;
    unidade.infUnidCarga[0].qtdRat = 0;
    const QByteArray zerado = Gera(writer);
    EXPECT_EQ(Conta(zerado, u"//m:infCTe/m:infUnidTransp/m:qtdRat"_s), 0);
    EXPECT_EQ(Texto(zerado, u"//m:infCTe//m:infUnidCarga/m:qtdRat"_s), u"0.00"_s);
}

struct CasoEntrega
{
    const char *nome;
    TModalMDFe modal;
    double total;
    double parcial;
    // Decides both checks: whether the group is expected at all and what its qtdTotal reads. Texto
    // returns an empty text for a missing group, so the empty case passes the second check as
    // well.
    QString esperadoTotal;   // empty: no group
};

class EntregaParcialTest : public XmlWriterTest, public ::testing::WithParamInterface<CasoEntrega> {};

TEST_P(EntregaParcialTest, SoNoAereoComQuantidade)
{
    PreencheBase(m_mdfe, GetParam().modal);
    auto &cte = m_mdfe.infDoc.infMunDescarga[0].infCTe.New();
    cte.chCTe = ChaveDocumento(57, 1);
    cte.infEntregaParcial.qtdTotal = GetParam().total;
    cte.infEntregaParcial.qtdParcial = GetParam().parcial;
    TMDFeXmlWriter writer(m_mdfe);
    const QByteArray xml = Gera(writer);
    EXPECT_EQ(Conta(xml, u"//m:infEntregaParcial"_s), GetParam().esperadoTotal.isEmpty() ? 0 : 1);
    EXPECT_EQ(Texto(xml, u"//m:infEntregaParcial/m:qtdTotal"_s), GetParam().esperadoTotal);
}

// A partial quantity alone is enough to write the group, with the total as 0.0000. Zero in both
// leaves it out, and so does the road modal even with a total of 5.
INSTANTIATE_TEST_SUITE_P(Casos, EntregaParcialTest,
                         ::testing::Values(CasoEntrega{"rodoviario", TModalMDFe::moRodoviario, 5, 0, {}},
                                           CasoEntrega{"aereo_zerado", TModalMDFe::moAereo, 0, 0, {}},
                                           CasoEntrega{"aereo_so_parcial", TModalMDFe::moAereo, 0, 2, u"0.0000"_s},
                                           CasoEntrega{"aereo_completo", TModalMDFe::moAereo, 5, 2, u"5.0000"_s}),
                         [](const auto &info) { return std::string(info.param.nome); });

struct CasoPrestacao
{
    const char *nome;
    TIndicadorEx indicador;
    // Number of NF-e keys to add. They are numbered from 10, so two notes get the keys of
    // documents 10 and 11.
    int notas;
    QStringList filhos;   // of infCTe after chCTe
    QString alerta;
};

class PrestacaoParcialTest : public XmlWriterTest, public ::testing::WithParamInterface<CasoPrestacao> {};

TEST_P(PrestacaoParcialTest, SoOParCompleto)
{
    PreencheBase(m_mdfe, TModalMDFe::moRodoviario);
    auto &cte = m_mdfe.infDoc.infMunDescarga[0].infCTe.New();
    cte.chCTe = ChaveDocumento(57, 1);
    cte.indPrestacaoParcial = GetParam().indicador;
    for (int i = 0; i < GetParam().notas; ++i)
        cte.infNFePrestParcial.New().chNFe = ChaveDocumento(55, 10 + i);
    TMDFeXmlWriter writer(m_mdfe);
    // The first child is chCTe, which is present in each case and therefore skipped.
    EXPECT_EQ(Filhos(Gera(writer), u"//m:infCTe"_s).mid(1), GetParam().filhos);
    if (GetParam().alerta.isEmpty()) {
        EXPECT_EQ(writer.ListaDeAlertas(), QStringList());
    } else {
        // Only a fragment of the alert is searched for, and it has to occur exactly once.
        EXPECT_EQ(AlertasCom(writer, GetParam().alerta).size(), 1);
    }
}

// A list without the indicator, or the indicator without a list, writes neither part and raises an
// alert that names the missing or conflicting one. With neither filled, nothing is written and
// nothing is reported.
INSTANTIATE_TEST_SUITE_P(
    Casos, PrestacaoParcialTest,
    ::testing::Values(
        CasoPrestacao{"completa", tieSim, 2, {u"indPrestacaoParcial"_s, u"infNFePrestParcial"_s, u"infNFePrestParcial"_s}, {}},
        CasoPrestacao{"sem_notas", tieSim, 0, {}, u"/infNFePrestParcial(Chave do DFe) - Nenhum valor informado"_s},
        CasoPrestacao{"sem_indicador", tieNao, 2, {}, u"/indPrestacaoParcial("_s},
        CasoPrestacao{"nenhuma", tieNenhum, 0, {}, {}}),
    [](const auto &info) { return std::string(info.param.nome); });

struct CasoChave
{
    const char *nome;
    // The stored text can differ from the written one, because the writer takes the key out of a
    // prefixed value before checking it.
    QString armazenada;
    QString escrita;
    QString alerta;
};

class ChaveDocumentoTest : public XmlWriterTest, public ::testing::WithParamInterface<CasoChave> {};

TEST_P(ChaveDocumentoTest, ExtraiEConfere)
{
    PreencheBase(m_mdfe, TModalMDFe::moRodoviario);
    m_mdfe.infDoc.infMunDescarga[0].infCTe.New().chCTe = GetParam().armazenada;
    TMDFeXmlWriter writer(m_mdfe);
    EXPECT_EQ(Texto(Gera(writer), u"//m:infCTe/m:chCTe"_s), GetParam().escrita);
    if (GetParam().alerta.isEmpty()) {
        EXPECT_EQ(writer.ListaDeAlertas(), QStringList());
    } else {
        // Compares the whole list, so any additional alert fails the test too. The %TAGNIVEL% mark
        // is expected literally, as the writer leaves it in its alerts.
        EXPECT_EQ(writer.ListaDeAlertas(), QStringList{GetParam().alerta});
    }
}

const QString kChaveCTe = ChaveDocumento(57, 1);

// The wrong digit is the right one plus 1, modulo 10, so it differs in every case: 3 becomes 4 and
// 9 becomes 0. Such a key is still written, together with an alert.
INSTANTIATE_TEST_SUITE_P(
    Casos, ChaveDocumentoTest,
    ::testing::Values(
        CasoChave{"com_prefixo", u"CTe"_s + kChaveCTe, kChaveCTe, {}},
        CasoChave{"digito_errado", kChaveCTe.left(43) + QString::number((kChaveCTe.right(1).toInt() + 1) % 10),
                  kChaveCTe.left(43) + QString::number((kChaveCTe.right(1).toInt() + 1) % 10),
                  u"TAG:%TAGNIVEL% ID:#049/chCTe(Chave de acesso do CT-e referenciado) - Conteúdo inválido."_s},
        CasoChave{"vazia", {}, {},
                  u"TAG:%TAGNIVEL% ID:#049/chCTe(Chave de acesso do CT-e referenciado) - Nenhum valor informado."_s}),
    [](const auto &info) { return std::string(info.param.nome); });

TEST_F(XmlWriterTest, MunicipioDeDescargaInvalidoEscritoComZeros)
{
    PreencheBase(m_mdfe, TModalMDFe::moRodoviario);
    // Too short for a seven-digit municipality code. The writer pads it to 0000123 and reports it,
    // but does not drop it.
    m_mdfe.infDoc.infMunDescarga[0].cMunDescarga = 123;
    TMDFeXmlWriter writer(m_mdfe);
    EXPECT_EQ(Texto(Gera(writer), u"//m:cMunDescarga"_s), u"0000123"_s);
    EXPECT_EQ(AlertasCom(writer, u"ID:#045/cMunDescarga(Código IBGE do município) - Conteúdo inválido"_s).size(), 1);

    // With no municipality left, infDoc is still written, empty. The list then holds just the
    // alert about that, since the one for code 123 belonged to the previous generation.
    m_mdfe.infDoc.infMunDescarga.Clear();
    const QByteArray xml = Gera(writer);
    EXPECT_EQ(Conta(xml, u"//m:infDoc"_s), 1);
    EXPECT_EQ(Filhos(xml, u"//m:infDoc"_s), QStringList());
    EXPECT_EQ(writer.ListaDeAlertas(),
              QStringList{u"TAG:%TAGNIVEL% ID:/infMunDescarga(Informações dos Municípios de descarregamento) - "
                          u"Nenhum valor informado."_s});
}

// The paper document and its total qCT stay filled throughout. Under 3.00 both are left out and
// two alerts say that the group does not exist there; under 1.00 both are written and the list is
// empty.
TEST_F(XmlWriterTest, DocumentosEmPapelSoNaVersao100)
{
    PreencheBase(m_mdfe, TModalMDFe::moRodoviario);
    auto &ct = m_mdfe.infDoc.infMunDescarga[0].infCT.New();
    ct.nCT = u"55"_s;
    ct.serie = 1;
    ct.subser = 1;
    ct.dEmi = TDateTime::Encode(2024, 3, 1);
    ct.vCarga = 10;
    m_mdfe.tot.qCT = 1;
    TMDFeXmlWriter writer(m_mdfe);
    QByteArray xml = Gera(writer);
    EXPECT_EQ(Conta(xml, u"//m:infCT"_s), 0);
    EXPECT_EQ(Conta(xml, u"//m:tot/m:qCT"_s), 0);
    EXPECT_EQ(AlertasCom(writer, u"Grupo inexistente no leiaute 3.00"_s).size(), 2);

    m_mdfe.infMDFe.versao = 1.0;
    xml = Gera(writer);
    EXPECT_EQ(Filhos(xml, u"//m:infCT"_s), (QStringList{u"nCT"_s, u"serie"_s, u"subser"_s, u"dEmi"_s, u"vCarga"_s}));
    EXPECT_EQ(Texto(xml, u"//m:tot/m:qCT"_s), u"1"_s);
    EXPECT_EQ(writer.ListaDeAlertas(), QStringList());
}

// ---- occurrence limits ----

struct CasoLimite
{
    const char *nome;
    // The largest count accepted without an alert; one more must trigger it.
    int limite;
    QString id;
    QString tag;
    QString xpath;
    // Brings the list up to the given total. It runs twice on the same manifest, so it must top up
    // the list and not add that many again.
    std::function<void(TMDFe &, int)> preenche;
};

class LimiteOcorrenciasTest : public XmlWriterTest, public ::testing::WithParamInterface<CasoLimite> {};

TEST_P(LimiteOcorrenciasTest, EscreveTodosEAvisaUmaVez)
{
    const CasoLimite &c = GetParam();
    // This form of arg replaces the three places in one pass, so text inserted for one is never
    // searched for the next. For the route it gives ID:#24/infPercurso() and ends in Máximo 25.
    const QString alerta = u"ID:%1/%2() - Número de ocorrências maior que o máximo permitido - Máximo %3."_s.arg(
        c.id, c.tag, QString::number(c.limite));
    // Supplies the lists with their first items and the nested unit that the seal case needs.
    PreencheRodoviario(m_mdfe);
    c.preenche(m_mdfe, c.limite);
    TMDFeXmlWriter writer(m_mdfe);
    EXPECT_EQ(Conta(Gera(writer), c.xpath), c.limite);
    EXPECT_TRUE(AlertasCom(writer, alerta).isEmpty());

    c.preenche(m_mdfe, c.limite + 1);
    // Exactly one item more than before. It is still written, so exceeding the limit costs an
    // alert and not data, and the alert appears once for the list.
    EXPECT_EQ(Conta(Gera(writer), c.xpath), c.limite + 1);
    EXPECT_EQ(AlertasCom(writer, alerta).size(), 1) << writer.ListaDeAlertas().join(u'\n').toStdString();
}

// The total includes what the list already has. With one state already in the route, a total of 25
// adds 24, and the later call with 26 adds one more. A list that is already long enough is left as
// it is.
template<typename Lista, typename Preenche>
void Completa(Lista &lista, int total, Preenche preenche)
{
    while (lista.Count() < total)
        preenche(lista.New(), lista.Count());
}

INSTANTIATE_TEST_SUITE_P(
    Casos, LimiteOcorrenciasTest,
    ::testing::Values(
        CasoLimite{"municipios_de_carregamento", 50, u"#20"_s, u"infMunCarrega"_s, u"//m:infMunCarrega"_s,
                   [](TMDFe &m, int n) {
                       Completa(m.Ide.infMunCarrega, n, [](auto &i, int) {
                           i.cMunCarrega = 3550308;
                           i.xMunCarrega = u"SAO PAULO"_s;
                       });
                   }},
        CasoLimite{"percurso", 25, u"#24"_s, u"infPercurso"_s, u"//m:infPercurso"_s,
                   [](TMDFe &m, int n) { Completa(m.Ide.infPercurso, n, [](auto &i, int) { i.UFPer = u"MG"_s; }); }},
        CasoLimite{"condutores", 10, u"#18"_s, u"condutor"_s, u"//m:condutor"_s,
                   [](TMDFe &m, int n) {
                       Completa(m.rodo.veicTracao.condutor, n, [](auto &i, int) {
                           i.xNome = u"CONDUTOR"_s;
                           i.CPF = u"12345678909"_s;
                       });
                   }},
        CasoLimite{"reboques", 3, u"#15"_s, u"veicReboque"_s, u"//m:veicReboque"_s,
                   [](TMDFe &m, int n) {
                       Completa(m.rodo.veicReboque, n, [](auto &i, int) {
                           i.placa = u"XYZ9A87"_s;
                           i.tara = 1;
                           i.capKG = 1;
                       });
                   }},
        CasoLimite{"autorizados", 10, u"#304"_s, u"autXML"_s, u"//m:autXML"_s,
                   [](TMDFe &m, int n) {
                       Completa(m.autXML, n, [](auto &i, int) { i.CNPJCPF = u"11222333000181"_s; });
                   }},
        CasoLimite{"municipios_de_descarga", 1000, u"#045"_s, u"infMunDescarga"_s, u"//m:infMunDescarga"_s,
                   [](TMDFe &m, int n) {
                       // The added municipalities have no documents; the NF-e stays in the first
                       // one.
                       Completa(m.infDoc.infMunDescarga, n, [](auto &i, int) {
                           i.cMunDescarga = 3304557;
                           i.xMunDescarga = u"RIO DE JANEIRO"_s;
                       });
                   }},
        CasoLimite{"lacres_da_unidade_de_carga", 990, u"#059"_s, u"lacUnidCarga"_s, u"//m:lacUnidCarga"_s,
                   [](TMDFe &m, int n) {
                       // Follows the single NF-e and units made by PreencheRodoviario. The query
                       // counts seals in the entire document, so a second load unit there would
                       // upset the expected number.
                       auto &carga = m.infDoc.infMunDescarga[0].infNFe[0].infUnidTransp[0].infUnidCarga[0];
                       Completa(carga.lacUnidCarga, n, [](auto &i, int k) { i.nLacre = QString::number(k); });
                   }}),
    [](const auto &info) { return std::string(info.param.nome); });

} // namespace
