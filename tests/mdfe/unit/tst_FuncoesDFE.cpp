/*
 * Pins how the texts shown on screens become enumeration values, and how a document loses its
 * punctuation. The converters look for the exact text, accents and letter case included, and fall
 * back to a fixed value without reporting an error. A caller therefore cannot tell from the result
 * alone that a text was unknown.
 */
#include "motor/uFuncoesDFE.h"

#include "TestSupport.h"

using namespace Qt::StringLiterals;

TEST(FuncoesDFE, ConvertemOsTextosDasTelas)
{
    EXPECT_EQ(ConverterTipoCarroceria(u"Fechada/Baú"_s), tcFechada);
    EXPECT_EQ(ConverterTipoCarroceria(u"Granelera"_s), tcGraneleira); // the stored spelling
    EXPECT_EQ(ConverterTipoCarroceria(u"Porta-Contêiner"_s), tcPortaContainer);
    EXPECT_EQ(ConverterTipoCarroceria(u"Sider"_s), tcSider);
    EXPECT_EQ(ConverterTipoRodado(u"Cavalo Mecânico"_s), trCavaloMecanico);
    EXPECT_EQ(ConverterTipoRodado(u"Utilitário"_s), trUtilitario);
    EXPECT_EQ(ConverterTipoRodado(u"Outros"_s), trOutros);
    EXPECT_EQ(ConverterTipoProprietario(u"TAC Agregado"_s), tpTACAgregado);
    EXPECT_EQ(ConverterTipoProprietario(u"TAC Independente"_s), tpTACIndependente);
    EXPECT_EQ(ConverterUnidadeMedida(u"TON"_s), uTON);
    EXPECT_EQ(ConverterUnidadeMedida(u"MMBTU"_s), uMMBTU);
    EXPECT_EQ(ConverterUnidadeMedida(u"M3"_s), uM3);
    EXPECT_EQ(ConverterTipoAmbiente(u"Produção"_s), taProducao);
    EXPECT_EQ(ConverterTipoAmbiente(u"Homologação"_s), taHomologacao);
}

TEST(FuncoesDFE, FormasDeEmissao)
{
    // Several texts may lead to one value: the short FSDA and the longer wording both give teFSDA,
    // while the bare word for contingency has a value of its own.
    EXPECT_EQ(ConverterTipoEmissao(u"FSDA"_s), teFSDA);
    EXPECT_EQ(ConverterTipoEmissao(u"Contingência FSDA"_s), teFSDA);
    EXPECT_EQ(ConverterTipoEmissao(u"Contingência"_s), teContingencia);
    EXPECT_EQ(ConverterTipoEmissao(u"contingência"_s), teNormal); // letter case counts
    EXPECT_EQ(ConverterTipoEmissao(u"Autorização pela SVC-RS"_s), teSVCRS);
    EXPECT_EQ(ConverterTipoEmissao(u"SVCSP"_s), teSVCSP);
    EXPECT_EQ(ConverterTipoEmissao(u"OffLine"_s), teOffLine);
    EXPECT_EQ(ConverterTipoEmissao(QString()), teNormal);
}

// Texts outside the tables (other case, blanks around, empty) give each table's neutral value.
TEST(FuncoesDFE, TextoForaDaTabelaDaOValorNeutro)
{
    // Part of a stored text is not enough: Baú alone is unknown, though Fechada/Baú is in the
    // table.
    for (const QString &t : {u"aberta"_s, u" Aberta"_s, QString(), u"Baú"_s})
        EXPECT_EQ(ConverterTipoCarroceria(t), tcNaoAplicavel) << t.toStdString();
    EXPECT_EQ(ConverterTipoRodado(u"truck"_s), trNaoAplicavel);
    EXPECT_EQ(ConverterTipoProprietario(u"TAC"_s), tpOutros);
    // The fallback is itself a real unit, so getting uKG does not prove that the text was
    // recognised; LITRO gives it too.
    EXPECT_EQ(ConverterUnidadeMedida(u"kg"_s), uKG);
    EXPECT_EQ(ConverterUnidadeMedida(u"LITRO"_s), uKG);
    // An unknown environment falls back to homologation, so a misspelt text does not select
    // production.
    EXPECT_EQ(ConverterTipoAmbiente(u"Producao"_s), taHomologacao); // without the accent
}

TEST(FuncoesDFE, RetirarMascaraCnpjCpf)
{
    // Dots, slashes and hyphens are removed and nothing is validated or trimmed.
    EXPECT_EQ(RetirarMascaraCnpjCpf(u"11.222.333/0001-81"_s), u"11222333000181"_s);
    EXPECT_EQ(RetirarMascaraCnpjCpf(u"123.456.789-09"_s), u"12345678909"_s);
    EXPECT_EQ(RetirarMascaraCnpjCpf(u" 12.AB-3 "_s), u" 12AB3 "_s); // other characters stay
}
