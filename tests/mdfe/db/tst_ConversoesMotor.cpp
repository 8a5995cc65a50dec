/*
 * These tests feed literal texts to the static converters of TqxMDFe and compare the enum or
 * cleaned string that comes back. No database or engine object is needed, since the converters are
 * called straight on the class. The tables mix codes, labels, changes of case and accent, and
 * unknown texts, so they fix both what is recognised and what each converter falls back to. The
 * last test also fills a TMdfePedagio in memory to check which payer is chosen.
 */
#include "DTO.MdfePedagio.h"
#include "motor/qxMDFe.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

TEST(ConversoesMotor, TipoDeComponente)
{
    // Case and accents don't matter for the toll label, so "VALE PEDAGIO" matches, but "Vale
    // Pedagio extra" doesn't. Unknown codes such as "04" and the empty text end as tcOutros.
    const std::pair<QString, TComp> casos[] = {
        {u"01"_s, TComp::tcValePedagio}, {u"02"_s, TComp::tcImpostos}, {u"03"_s, TComp::tcDespesas},
        {u"99"_s, TComp::tcOutros}, {u"04"_s, TComp::tcOutros}, {u"vale pedágio"_s, TComp::tcValePedagio},
        {u"VALE PEDAGIO"_s, TComp::tcValePedagio}, {u"Vale Pedagio extra"_s, TComp::tcOutros},
        {u"Impostos federais"_s, TComp::tcImpostos}, {u"impostos"_s, TComp::tcOutros},
        {u"Despesas"_s, TComp::tcDespesas}, {u"Frete"_s, TComp::tcOutros}, {u""_s, TComp::tcOutros},
    };
    for (const auto &[texto, valor] : casos)
        EXPECT_EQ(TqxMDFe::ConverterTpComp(texto), valor) << texto.toStdString();
}

TEST(ConversoesMotor, CategoriaDeCombinacao)
{
    // Codes are trimmed, so " 04 " gives three axles. "Acima de 10" must not be taken for ten
    // axles although it holds the number, and the unlisted code "03" gives tcNenhum.
    const std::pair<QString, TcategCombVeic> casos[] = {
        {u"02"_s, TcategCombVeic::tcVeicCom2Eixos}, {u" 04 "_s, TcategCombVeic::tcVeicCom3Eixos},
        {u"07"_s, TcategCombVeic::tcVeicCom5Eixos}, {u"13"_s, TcategCombVeic::tcVeicCom10Eixos},
        {u"14"_s, TcategCombVeic::tcVeicComAcima10Eixos}, {u"Acima de 10"_s, TcategCombVeic::tcVeicComAcima10Eixos},
        {u"Veículo 10 eixos"_s, TcategCombVeic::tcVeicCom10Eixos}, {u"5 EIXOS"_s, TcategCombVeic::tcVeicCom5Eixos},
        {u"Veículo Comercial 2 eixos"_s, TcategCombVeic::tcVeicCom2Eixos}, {u"03"_s, TcategCombVeic::tcNenhum},
        {u""_s, TcategCombVeic::tcNenhum},
    };
    for (const auto &[texto, valor] : casos)
        EXPECT_EQ(TqxMDFe::ConverterCategCombVeic(texto), valor) << texto.toStdString();
}

TEST(ConversoesMotor, IndicadorModalEmitenteSeguroCarga)
{
    for (const QString &t : {u"1"_s, u"A Prazo"_s, u"à prazo"_s, u"PRAZO"_s})
        EXPECT_EQ(TqxMDFe::ConverterIndPag(t), TIndPag::ipPrazo) << t.toStdString();
    // Cash is the fallback: "Prazo longo" holds the word for a term payment but isn't an accepted
    // label.
    for (const QString &t : {u"0"_s, u"À Vista"_s, u"Prazo longo"_s, u""_s})
        EXPECT_EQ(TqxMDFe::ConverterIndPag(t), TIndPag::ipVista) << t.toStdString();

    EXPECT_EQ(TqxMDFe::ConverterModal(u"Aereo"_s), TModalMDFe::moAereo);
    // The accented spelling isn't recognised and falls back to road; DocumentoDoManifesto variants
    // in the engine tests rely on the same result.
    EXPECT_EQ(TqxMDFe::ConverterModal(u"Aéreo"_s), TModalMDFe::moRodoviario);
    EXPECT_EQ(TqxMDFe::ConverterModal(u"Aquaviário"_s), TModalMDFe::moAquaviario);
    EXPECT_EQ(TqxMDFe::ConverterModal(u"Ferroviário"_s), TModalMDFe::moFerroviario);
    EXPECT_EQ(TqxMDFe::ConverterModal(u"Rodoviário"_s), TModalMDFe::moRodoviario);

    EXPECT_EQ(TqxMDFe::ConverterTpEmit(u"Transportador de Carga Própria"_s), TTpEmitenteMDFe::teTranspCargaPropria);
    EXPECT_EQ(TqxMDFe::ConverterTpEmit(u"Prestador de Serviço de Transporte"_s), TTpEmitenteMDFe::teTransportadora);
    EXPECT_EQ(TqxMDFe::ConverterRespSeg(u"Contratante"_s), TRspSegMDFe::rsTomadorServico);
    // The match is case-sensitive, and an unmatched text makes the issuer responsible.
    EXPECT_EQ(TqxMDFe::ConverterRespSeg(u"contratante"_s), TRspSegMDFe::rsEmitente);

    EXPECT_EQ(TqxMDFe::ConverterTpCarga(u"Carga Geral"_s), TCarga::tcCargaGeral);
    EXPECT_EQ(TqxMDFe::ConverterTpCarga(u"Perigosa (Granel Líquido)"_s), TCarga::tcPerigosaGranelLiquido);
    EXPECT_EQ(TqxMDFe::ConverterTpCarga(u"carga geral"_s), TCarga::tcGranelSolido);
}

TEST(ConversoesMotor, RntrcCiotEDocumentos)
{
    // Twelve digits are cut to the last eight; eight digits keep their leading zero;
    // "0.123.456-78" has nine digits once unmasked and loses the first.
    EXPECT_EQ(TqxMDFe::NormalizarRNTRC(u"000012345678"_s), u"12345678"_s);
    EXPECT_EQ(TqxMDFe::NormalizarRNTRC(u"01234567"_s), u"01234567"_s);
    EXPECT_EQ(TqxMDFe::NormalizarRNTRC(u"0.123.456-78"_s), u"12345678"_s);
    // Thirteen digits remain without the mask, and the first twelve are kept.
    EXPECT_EQ(TqxMDFe::CodigoCiot(u"1234.5678.9012-3"_s), u"123456789012"_s);

    // A document made only of zeros counts as absent. Letters are accepted and come back in upper
    // case.
    EXPECT_EQ(TqxMDFe::DocumentoValido(u"00.000.000/0000-00"_s), QString());
    EXPECT_EQ(TqxMDFe::DocumentoValido(u"000.000.000-00"_s), QString());
    EXPECT_EQ(TqxMDFe::DocumentoValido(u"12.abc.678/0001-95"_s), u"12ABC678000195"_s);

    struct Caso { QString cnpj, cpf, esperado; };
    // The CNPJ wins when usable; zeros or a wrong length pass the choice to the CPF, and two
    // unusable values give an empty string.
    const Caso casos[] = {
        {u"11.222.333/0001-81"_s, u"123.456.789-09"_s, u"11222333000181"_s},
        {u"00000000000000"_s, u"123.456.789-09"_s, u"12345678909"_s},
        {u"123"_s, u"12345678909"_s, u"12345678909"_s},
        {u"123"_s, u"456"_s, QString()},
        {u""_s, u""_s, QString()},
    };
    for (const Caso &c : casos) {
        TMdfePedagio vale;
        vale.Cnpjresponsavelpagamento = c.cnpj;
        vale.Cpfresponsavelpagamento = c.cpf;
        EXPECT_EQ(TqxMDFe::ResponsavelPagamentoPedagio(vale), c.esperado) << c.cnpj.toStdString();
    }
}
