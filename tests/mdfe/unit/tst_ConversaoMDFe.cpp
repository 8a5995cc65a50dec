/*
 * Tests the functions that turn the MDFe enums into codes, names, versions and schemas and back. A
 * shared template takes each enum through a full round trip, fixed examples pin the actual codes,
 * and a parameterised table covers readings that are refused or have an edge case. The readers
 * report success through a bool reference and still return a value on failure, so both are
 * checked. Only the event converter test depends on order, because registrations are kept between
 * calls.
 */
#include "documento/ROZaZEDo.Conversao.h"

#include "TestSupport.h"

#include <QDir>

#include <functional>
#include <set>
#include <type_traits>

using namespace Qt::StringLiterals;

namespace {

// Every value goes to a code and back to itself; codes are distinct.
template<typename E>
void VerificaIdaVolta(int quantidade, QString (*paraTexto)(E), E (*deTexto)(bool &, const QString &))
{
    // The values are made by casting 0 to quantidade - 1, so an enum must run from zero without
    // gaps. An empty code is allowed, but only once per enum, since a second one would count as
    // repeated.
    std::set<QString> vistos;
    for (int i = 0; i < quantidade; ++i) {
        const E valor = static_cast<E>(i);
        const QString codigo = paraTexto(valor);
        EXPECT_TRUE(vistos.insert(codigo).second) << "código repetido " << codigo.toStdString();
        // Starts false so that a reader which forgets to report success is caught.
        bool ok = false;
        EXPECT_EQ(deTexto(ok, codigo), valor) << "ordinal " << i << " código " << codigo.toStdString();
        EXPECT_TRUE(ok) << "ordinal " << i;
    }
    if constexpr (!std::is_convertible_v<E, int>) {   // out-of-range values exist only for scoped enums
        // The first value past the end must give an empty text. This also guards the count: if an
        // enum gains a value with a code and the count stays as it was, that code turns up here
        // and the check fails.
        EXPECT_EQ(paraTexto(static_cast<E>(quantidade)), QString()) << "valor fora da tabela";
    }
}

TEST(ConversaoMDFe, TodosOsCodigosVoltamAoValor)
{
    // The first argument is how many values of the enum have a way back, not the highest code.
    VerificaIdaVolta(3, TpEmitenteMDFeToStr, StrToTpEmitenteMDFe);
    VerificaIdaVolta(4, ModalMDFeToStr, StrToModalMDFe);
    VerificaIdaVolta(4, TransportadorMDFeToStr, StrToTransportadorMDFe);
    VerificaIdaVolta(2, RspSegMDFeToStr, StrToRspSegMDFe);
    VerificaIdaVolta(12, CargaToStr, StrToCarga);
    VerificaIdaVolta(2, IndPagToStr, StrToIndPag);
    VerificaIdaVolta(5, TpCompToStr, StrToTpComp);
    VerificaIdaVolta(5, TpValePedToStr, StrToTpValePed);
    VerificaIdaVolta(11, CategCombVeicToStr, StrToCategCombVeic);
    VerificaIdaVolta(4, TpAntecipToStr, StrToTpAntecip);
    VerificaIdaVolta(2, VersaoMDFeToStr, StrToVersaoMDFe);
    // tiNao has the empty text as its code, and that text reads back as tiNao, so the round trip
    // holds for both values.
    VerificaIdaVolta(2, IndAltoDesempToStr, StrToIndAltoDesemp);
    // The two URL layouts have no service name, so they cannot come back.
    VerificaIdaVolta(8, LayOutMDFeToServico, ServicoToLayOutMDFe);
}

// The round trip would still pass if two codes were swapped in both directions, so some are pinned
// here. The axle codes have gaps: two axles is "02", but seven axles is "10".
TEST(ConversaoMDFe, CodigosDaTabela)
{
    EXPECT_EQ(CargaToStr(TCarga::tcGranelPressurizada), u"12"_s);
    EXPECT_EQ(TpCompToStr(TComp::tcOutros), u"99"_s);
    EXPECT_EQ(CategCombVeicToStr(TcategCombVeic::tcVeicCom2Eixos), u"02"_s);
    EXPECT_EQ(CategCombVeicToStr(TcategCombVeic::tcVeicCom7Eixos), u"10"_s);
    EXPECT_EQ(CategCombVeicToStr(TcategCombVeic::tcVeicComAcima10Eixos), u"14"_s);
    EXPECT_EQ(TransportadorMDFeToStr(TTransportadorMDFe::ttNenhum), u"0"_s);
    EXPECT_EQ(TpAntecipToStr(TtpAntecip::taNaoPermiteAntecipar), u"0"_s);
    EXPECT_EQ(LayOutMDFeToServico(TLayOutMDFe::LayMDFeConsulta), u"MDFeConsultaProtocolo"_s);
    EXPECT_EQ(LayOutMDFeToServico(TLayOutMDFe::LayMDFeEvento), u"RecepcaoEvento"_s);
}

// In the first four enums the empty text stands for a real value and can be read back. For the two
// URL layouts it means there is no service name, and reading an empty name is refused.
TEST(ConversaoMDFe, ValoresSemCodigoDaoTextoVazio)
{
    EXPECT_EQ(TpValePedToStr(TtpValePed::tvpNenhum), QString());
    EXPECT_EQ(CategCombVeicToStr(TcategCombVeic::tcNenhum), QString());
    EXPECT_EQ(TpAntecipToStr(TtpAntecip::taNenhum), QString());
    EXPECT_EQ(IndAltoDesempToStr(tiNao), QString());
    EXPECT_EQ(LayOutMDFeToServico(TLayOutMDFe::LayMDFeURLQRCode), QString());
    EXPECT_EQ(LayOutMDFeToServico(TLayOutMDFe::LayURLConsultaMDFe), QString());
}

// One row of the reading table. The converter is held as a std::function returning int, so that
// readers of different enums fit in the same suite.
struct CasoLeitura {
    // Becomes part of the test's name, so it must be unique and use only ASCII letters, digits and
    // underscores.
    const char *nome;
    std::function<int(bool &, const QString &)> converte;
    QString texto;
    // The ordinal of the value returned, which is checked for refused texts too.
    int esperado;
    bool ok;
};

// Deduces the enum from the reader passed in and wraps it so that the result is its ordinal; ok
// passes through untouched.
template<typename E>
std::function<int(bool &, const QString &)> Ordinal(E (*deTexto)(bool &, const QString &))
{
    return [deTexto](bool &ok, const QString &t) { return static_cast<int>(deTexto(ok, t)); };
}

class LeituraDeCodigo : public ::testing::TestWithParam<CasoLeitura> {};

TEST_P(LeituraDeCodigo, DaValorEOk)
{
    const CasoLeitura &caso = GetParam();
    bool ok = !caso.ok;   // the converter must set it either way
    EXPECT_EQ(caso.converte(ok, caso.texto), caso.esperado);
    EXPECT_EQ(ok, caso.ok);
}

// Texts must match a code exactly: "07" is cargo ordinal 6, while "1" and a modal with a space on
// either side are refused. Service names are the exception and ignore letter case. An empty text
// is accepted only where a value has the empty code, which also shifts ordinals: "0" for
// TtpAntecip is 1 because taNenhum comes first. Ordinal 0 or teNaoMapeado may come back from both
// a good and a refused reading, as "-99999" and "110113" show, so only ok tells them apart.
INSTANTIATE_TEST_SUITE_P(Casos, LeituraDeCodigo, ::testing::Values(
    CasoLeitura{"emitente_inexistente", Ordinal(StrToTpEmitenteMDFe), u"05"_s, 0, false},
    CasoLeitura{"carga_um_digito", Ordinal(StrToCarga), u"1"_s, 0, false},
    CasoLeitura{"carga_dois_digitos", Ordinal(StrToCarga), u"07"_s, 6, true},
    CasoLeitura{"carga_vazia", Ordinal(StrToCarga), QString(), 0, false},
    CasoLeitura{"modal_com_espaco_antes", Ordinal(StrToModalMDFe), u" 2"_s, 0, false},
    CasoLeitura{"modal_com_espaco_depois", Ordinal(StrToModalMDFe), u"2 "_s, 0, false},
    CasoLeitura{"eixos_codigo_pulado", Ordinal(StrToCategCombVeic), u"03"_s, 0, false},
    CasoLeitura{"eixos_vazio", Ordinal(StrToCategCombVeic), QString(), 0, true},
    CasoLeitura{"vale_vazio", Ordinal(StrToTpValePed), QString(), 0, true},
    CasoLeitura{"vale_inexistente", Ordinal(StrToTpValePed), u"05"_s, 0, false},
    CasoLeitura{"antecipa_vazio", Ordinal(StrToTpAntecip), QString(), 0, true},
    CasoLeitura{"antecipa_zero", Ordinal(StrToTpAntecip), u"0"_s, 1, true},
    CasoLeitura{"transportador_vazio", Ordinal(StrToTransportadorMDFe), QString(), 0, false},
    CasoLeitura{"versao_inexistente", Ordinal(StrToVersaoMDFe), u"2.00"_s, 0, false},
    CasoLeitura{"versao_sem_decimais", Ordinal(StrToVersaoMDFe), u"3"_s, 0, false},
    CasoLeitura{"servico_minusculo", Ordinal(ServicoToLayOutMDFe), u"mdferecepcao"_s, 0, true},
    CasoLeitura{"servico_maiusculo", Ordinal(ServicoToLayOutMDFe), u"MDFESTATUSSERVICO"_s, 3, true},
    CasoLeitura{"servico_vazio", Ordinal(ServicoToLayOutMDFe), QString(), 0, false},
    CasoLeitura{"servico_inexistente", Ordinal(ServicoToLayOutMDFe), u"NFeRecepcao"_s, 0, false},
    CasoLeitura{"pagamento_inexistente", Ordinal(StrToIndPag), u"2"_s, 0, false},
    CasoLeitura{"componente_outros", Ordinal(StrToTpComp), u"99"_s, 4, true},
    CasoLeitura{"alto_desempenho_zero", Ordinal(StrToIndAltoDesemp), u"0"_s, tiSim, false},
    CasoLeitura{"alto_desempenho_vazio", Ordinal(StrToIndAltoDesemp), QString(), tiNao, true},
    CasoLeitura{"evento_nao_mapeado", Ordinal(StrToTipoEventoMDFe), u"-99999"_s, teNaoMapeado, true},
    CasoLeitura{"evento_de_outro_documento", Ordinal(StrToTipoEventoMDFe), u"110113"_s, teNaoMapeado, false},
    CasoLeitura{"evento_vazio", Ordinal(StrToTipoEventoMDFe), QString(), teNaoMapeado, false},
    CasoLeitura{"evento_inclusao_dfe", Ordinal(StrToTipoEventoMDFe), u"110115"_s, teInclusaoDFe, true}),
    [](const auto &info) { return std::string(info.param.nome); });

// There is no rounding or tolerance: 2.99999 is refused, not taken as 3.0. A refused number
// returns ve100, the same value 1.0 gives, so a caller must look at ok before using the version.
TEST(ConversaoMDFe, VersaoNumericaComparaExato)
{
    bool ok = false;
    EXPECT_EQ(DblToVersaoMDFe(ok, 3.0), TVersaoMDFe::ve300);
    EXPECT_TRUE(ok);
    EXPECT_EQ(DblToVersaoMDFe(ok, 1.0), TVersaoMDFe::ve100);
    EXPECT_TRUE(ok);
    // ok is still true from the reading before, so the false below shows that the converter
    // cleared it.
    EXPECT_EQ(DblToVersaoMDFe(ok, 2.99999), TVersaoMDFe::ve100);
    EXPECT_FALSE(ok);
    EXPECT_EQ(DblToVersaoMDFe(ok, 0.0), TVersaoMDFe::ve100);
    EXPECT_FALSE(ok);

    EXPECT_EQ(VersaoMDFeToDbl(TVersaoMDFe::ve100), 1.0);
    EXPECT_EQ(VersaoMDFeToDbl(TVersaoMDFe::ve300), 3.0);
    // A value outside the enum gives 0.0, which the opposite conversion refuses.
    EXPECT_EQ(VersaoMDFeToDbl(static_cast<TVersaoMDFe>(7)), 0.0);
}

TEST(ConversaoMDFe, VersaoDoModalSegueAVersaoDoDocumento)
{
    for (int m = 0; m < 4; ++m) {
        const auto modal = static_cast<TModalMDFe>(m);
        EXPECT_EQ(VersaoModalMDFeToStr(TVersaoMDFe::ve100, modal), u"1.00"_s);
        EXPECT_EQ(VersaoModalMDFeToStr(TVersaoMDFe::ve300, modal), u"3.00"_s);
    }
    // Four is the first value past the modals, and two the first past the versions; either one
    // alone is enough to give an empty text.
    EXPECT_EQ(VersaoModalMDFeToStr(TVersaoMDFe::ve300, static_cast<TModalMDFe>(4)), QString());
    EXPECT_EQ(VersaoModalMDFeToStr(static_cast<TVersaoMDFe>(2), TModalMDFe::moAereo), QString());
}

TEST(ConversaoMDFe, LayoutParaSchema)
{
    EXPECT_EQ(LayOutMDFeToSchema(TLayOutMDFe::LayMDFeRecepcaoSinc), TSchemaMDFe::schMDFe);
    EXPECT_EQ(LayOutMDFeToSchema(TLayOutMDFe::LayMDFeRetRecepcao), TSchemaMDFe::schconsReciMDFe);
    EXPECT_EQ(LayOutMDFeToSchema(TLayOutMDFe::LayMDFeConsNaoEnc), TSchemaMDFe::schconsMDFeNaoEnc);
    EXPECT_EQ(LayOutMDFeToSchema(TLayOutMDFe::LayMDFeDistDFeInt), TSchemaMDFe::schdistDFeInt);
    // A layout that is only a URL has no schema and maps to schErro.
    EXPECT_EQ(LayOutMDFeToSchema(TLayOutMDFe::LayMDFeURLQRCode), TSchemaMDFe::schErro);
}

TEST(ConversaoMDFe, NomeDoSchemaSemPrefixo)
{
    EXPECT_EQ(SchemaMDFeToStr(TSchemaMDFe::schErro), u"Erro"_s);
    EXPECT_EQ(SchemaMDFeToStr(TSchemaMDFe::schconsReciMDFe), u"consReciMDFe"_s);
    EXPECT_EQ(SchemaMDFeToStr(TSchemaMDFe::schmdfeModalRodoviario), u"mdfeModalRodoviario"_s);
    EXPECT_EQ(SchemaMDFeToStr(TSchemaMDFe::schevAlteracaoPagtoServMDFe), u"evAlteracaoPagtoServMDFe"_s);
    // Every name but the distribution query's is a file of the published set; the file names
    // differ from the identifiers in letter case only ("mdfe_v3.00.xsd").
    const QStringList arquivos = QDir(PastaSchemasMDFe()).entryList({u"*.xsd"_s}, QDir::Files);
    // The bound covers ordinals 0 to 18, so a schema added after them is not checked until it is
    // raised. If the schema folder were missing, the list would be empty and each name would fail,
    // not pass unnoticed.
    for (int i = 0; i < 19; ++i) {
        const auto schema = static_cast<TSchemaMDFe>(i);
        // schErro marks the lack of a schema, so no file goes with it.
        if (schema == TSchemaMDFe::schErro || schema == TSchemaMDFe::schdistDFeInt)
            continue;
        // For example, schconsReciMDFe gives "consReciMDFe" and then "consReciMDFe_v3.00.xsd".
        const QString arquivo = SchemaMDFeToStr(schema) + u"_v3.00.xsd"_s;
        EXPECT_TRUE(arquivos.contains(arquivo, Qt::CaseInsensitive)) << arquivo.toStdString();
    }
}

TEST(ConversaoMDFe, CodigosDeEventoDoMDFe)
{
    const std::pair<QString, TZORoTipoEvento> esperados[] = {
        {u"110111"_s, teCancelamento},      {u"110112"_s, teEncerramento},
        {u"110114"_s, teInclusaoCondutor},  {u"110115"_s, teInclusaoDFe},
        {u"110116"_s, tePagamentoOperacao}, {u"310112"_s, teEncerramentoFisco},
        {u"510620"_s, teRegistroPassagemBRId}, {u"110117"_s, teConfirmaServMDFe},
        {u"110118"_s, teAlteracaoPagtoServMDFe},
    };
    for (const auto &[codigo, tipo] : esperados) {
        // Declared inside the loop so that a success from one code cannot hide a failure in the
        // next.
        bool ok = false;
        EXPECT_EQ(StrToTipoEventoMDFe(ok, codigo), tipo) << codigo.toStdString();
        EXPECT_TRUE(ok);
    }
}

TEST(ConversaoMDFe, RegistroDoGrupoMDFeValePelaPrimeiraVez)
{
    // Must come before the decoy below: the first converter registered for a group is the one
    // kept, so the other order would leave the decoy in place for later callers too.
    RegistrarConversoesMDFe();
    // A later converter for the same group is ignored.
    RegistrarConversorTipoEvento([](bool &ok, const QString &) { ok = true; return teCCe; }, u"MDFE"_s);
    // Registering again must do no harm, as callers may each ask for it.
    RegistrarConversoesMDFe();
    bool ok = false;
    // The decoy accepts any code and returns teCCe, so had it replaced the real converter both
    // this reading and the refusal of "999999" would fail. The group is written "MDFE", "mdfe" and
    // "MDFe" to show that its letter case is ignored.
    EXPECT_EQ(StrToTipoEvento(ok, u"110112"_s, u"mdfe"_s), teEncerramento);
    EXPECT_TRUE(ok);
    EXPECT_EQ(StrToTipoEvento(ok, u"999999"_s, u"MDFe"_s), teNaoMapeado);
    EXPECT_FALSE(ok);
}

TEST(ConversaoMDFe, DescricaoDoResponsavelPeloSeguro)
{
    EXPECT_EQ(RspSegMDFeToDescricao(TRspSegMDFe::rsEmitente), u"EMITENTE"_s);
    EXPECT_EQ(RspSegMDFeToDescricao(TRspSegMDFe::rsTomadorServico), u"TOMADOR SERVICO"_s);
}

} // namespace
