/*
 * Checks how the MDF-e writer puts the issuer block and some optional identification fields into
 * XML. Each test fills the fixture's model, changes a few fields, generates through Gera, then
 * reads the result by XPath and, where it matters, the writer's alerts. The writer reads the model
 * at generation, so a model changed after construction shows in the next output. Options belong to
 * the writer and must be set before the generation they are meant to affect.
 */
#include "tst_XmlWriterDados.h"

#include "TestSupport.h"

using namespace Qt::StringLiterals;

namespace {

TEST_F(XmlWriterTest, EmitentePorCPFeIsentoSemIE)
{
    PreencheBase(m_mdfe, TModalMDFe::moRodoviario);
    // Eleven digits remain once the punctuation is dropped, which selects CPF over CNPJ; only the
    // digits reach the XML.
    m_mdfe.emit_.CNPJCPF = u"123.456.789-09"_s;
    m_mdfe.emit_.IE = u"ISENTO"_s;
    TMDFeXmlWriter writer(m_mdfe);
    const QByteArray xml = Gera(writer);
    EXPECT_EQ(Texto(xml, u"//m:emit/m:CPF"_s), u"12345678909"_s);
    EXPECT_EQ(Conta(xml, u"//m:emit/m:CNPJ"_s), 0);
    // 3.00 takes no empty IE: the tag is left out, the alert stays.
    EXPECT_EQ(Conta(xml, u"//m:emit/m:IE"_s), 0);
    EXPECT_EQ(AlertasCom(writer, u"ID:#26/IE(Inscrição Estadual) - Nenhum valor informado"_s).size(), 1);

    // The same model now yields an IE element, so leaving the tag out depends on the layout
    // version and not on the value alone.
    m_mdfe.infMDFe.versao = 1.0;
    EXPECT_EQ(Conta(Gera(writer), u"//m:emit/m:IE"_s), 1);
}

TEST_F(XmlWriterTest, InscricaoConferidaSoComAOpcao)
{
    PreencheBase(m_mdfe, TModalMDFe::moRodoviario);
    m_mdfe.emit_.IE = u"123"_s;
    TMDFeXmlWriter writer(m_mdfe);
    // Runs before the option is switched on, to show that "123" raises no content alert by
    // default.
    Gera(writer);
    EXPECT_TRUE(AlertasCom(writer, u"IE(Inscrição Estadual) - Conteúdo inválido"_s).isEmpty());
    writer.Opcoes().ValidarInscricoes = true;
    Gera(writer);
    EXPECT_EQ(AlertasCom(writer, u"ID:#26/IE(Inscrição Estadual) - Conteúdo inválido"_s).size(), 1);
}

struct CasoMunicipio
{
    const char *nome;
    bool normatizar;
    // Zero stands for a code that was not informed.
    int cMun;
    QString xMun;
    QString uf;
    QString cMunEsperado;
    QString xMunEsperado;
    QString ufEsperada;
    bool alertaCodigo;
};

class MunicipioEmitenteTest : public XmlWriterTest, public ::testing::WithParamInterface<CasoMunicipio> {};

TEST_P(MunicipioEmitenteTest, Normatiza)
{
    const CasoMunicipio &c = GetParam();
    PreencheBase(m_mdfe, TModalMDFe::moRodoviario);
    m_mdfe.emit_.enderEmit.cMun = c.cMun;
    m_mdfe.emit_.enderEmit.xMun = c.xMun;
    m_mdfe.emit_.enderEmit.UF = c.uf;
    TMDFeXmlWriter writer(m_mdfe);
    writer.Opcoes().NormatizarMunicipios = c.normatizar;
    const QByteArray xml = Gera(writer);
    EXPECT_EQ(Texto(xml, u"//m:enderEmit/m:cMun"_s), c.cMunEsperado);
    EXPECT_EQ(Texto(xml, u"//m:enderEmit/m:xMun"_s), c.xMunEsperado);
    EXPECT_EQ(Texto(xml, u"//m:enderEmit/m:UF"_s), c.ufEsperada);
    EXPECT_EQ(AlertasCom(writer, u"ID:#29/cMun(Código IBGE do município) - Conteúdo inválido"_s).size(),
              c.alertaCodigo ? 1 : 0);
}

// 3304557 brings its own name and UF, so the RJ it belongs to replaces the SP given. 3599999 has
// no entry: the code is kept and alerted, while name and UF come out empty. With the option off, 0
// is only padded to 0000000 and alerted, even though the name could have supplied the code.
INSTANTIATE_TEST_SUITE_P(
    Casos, MunicipioEmitenteTest,
    ::testing::Values(
        CasoMunicipio{"codigo_pelo_nome", true, 0, u"Campinas"_s, u"SP"_s, u"3509502"_s, u"Campinas"_s, u"SP"_s, false},
        CasoMunicipio{"nome_e_uf_pelo_codigo", true, 3304557, {}, u"SP"_s, u"3304557"_s, u"Rio de Janeiro"_s,
                      u"RJ"_s, false},
        CasoMunicipio{"codigo_fora_da_tabela", true, 3599999, {}, u"SP"_s, u"3599999"_s, {}, {}, true},
        CasoMunicipio{"sem_a_opcao", false, 0, u"Campinas"_s, u"SP"_s, u"0000000"_s, u"Campinas"_s, u"SP"_s, true}),
    [](const auto &info) { return std::string(info.param.nome); });

struct CasoNumero
{
    const char *nome;
    bool ajustar;
    QString nro;
    QString esperado;
};

class NumeroEnderecoTest : public XmlWriterTest, public ::testing::WithParamInterface<CasoNumero> {};

TEST_P(NumeroEnderecoTest, Ajusta)
{
    PreencheBase(m_mdfe, TModalMDFe::moRodoviario);
    m_mdfe.emit_.enderEmit.nro = GetParam().nro;
    TMDFeXmlWriter writer(m_mdfe);
    writer.Opcoes().AjustarTagNro = GetParam().ajustar;
    EXPECT_EQ(Texto(Gera(writer), u"//m:enderEmit/m:nro"_s), GetParam().esperado);
}

// Only a plain number shorter than three digits is padded, after trimming: " 12 " becomes 012,
// while 1234 and S/N stay as they are.
INSTANTIATE_TEST_SUITE_P(Casos, NumeroEnderecoTest,
                         ::testing::Values(CasoNumero{"um_digito", true, u"5"_s, u"005"_s},
                                           CasoNumero{"dois_digitos", true, u" 12 "_s, u"012"_s},
                                           CasoNumero{"sem_numero", true, u"S/N"_s, u"S/N"_s},
                                           CasoNumero{"tres_digitos", true, u"123"_s, u"123"_s},
                                           CasoNumero{"quatro_digitos", true, u"1234"_s, u"1234"_s},
                                           CasoNumero{"sem_a_opcao", false, u"5"_s, u"5"_s}),
                         [](const auto &info) { return std::string(info.param.nome); });

TEST_F(XmlWriterTest, GruposOpcionaisDaIdentificacao)
{
    PreencheBase(m_mdfe, TModalMDFe::moRodoviario);
    TMDFeXmlWriter writer(m_mdfe);
    QByteArray xml = Gera(writer);
    EXPECT_EQ(Conta(xml, u"//m:ide/m:dhIniViagem"_s), 0);
    EXPECT_EQ(Conta(xml, u"//m:ide/m:tpTransp"_s), 0);

    // The time is given without an offset; the writer adds -03:00 for this model, so 8 o'clock is
    // written as 08:00:00-03:00.
    m_mdfe.Ide.dhIniViagem = TDateTime::Encode(2024, 3, 6, 8);
    m_mdfe.emit_.enderEmit.fone.clear();
    xml = Gera(writer);
    EXPECT_EQ(Texto(xml, u"//m:ide/m:dhIniViagem"_s), u"2024-03-06T08:00:00-03:00"_s);
    EXPECT_EQ(Conta(xml, u"//m:enderEmit/m:fone"_s), 0);
}

} // namespace
