/*
 * Converts MDF-e enumerations to their layout codes and back by searching constant tables. The two
 * templates do the searching, and a macro turns most tables into a pair of public functions; the
 * others are written out because they go one way or need an extra check. The order of rows
 * matters, since the first row is also the answer to an unknown text. The tables never change, so
 * the conversions keep no state between calls; RegistrarConversoesMDFe is what hands the event
 * converter to the shared code.
 */
#include "documento/ROZaZEDo.Conversao.h"

#include <QStringView>

#include <array>
#include <utility>

namespace {

// The view does not own its characters, so a code must be a literal or other storage that lives as
// long as the table.
template<typename E>
using Par = std::pair<E, QStringView>;

// Returns the first row with this value. A value without a row gives an empty string, which
// isEmpty() cannot tell from a row whose code is empty, such as tiNao.
template<typename E, std::size_t N>
QString ParaTexto(const std::array<Par<E>, N> &tabela, E valor)
{
    for (const auto &[item, codigo] : tabela) {
        if (item == valor)
            return codigo.toString();
    }
    return {};
}

// First code equal to the text (case ignored) wins; a miss gives the table's first value.
template<typename E, std::size_t N>
E DeTexto(bool &ok, const QString &texto, const std::array<Par<E>, N> &tabela)
{
    // Cleared first, so a true left by an earlier call cannot survive a miss.
    ok = false;
    for (const auto &[item, codigo] : tabela) {
        // Whole texts are compared: "1" does not match "01". An empty or null text matches a row
        // with an empty code and counts as found.
        if (QStringView(texto).compare(codigo, Qt::CaseInsensitive) == 0) {
            ok = true;
            return item;
        }
    }
    // Needs a table with at least one row.
    return tabela.front().first;
}

using enum TTpEmitenteMDFe;
// The size must equal the number of rows. Too many rows do not compile, but too few leave a blank
// row that an empty text would match.
constexpr std::array<Par<TTpEmitenteMDFe>, 3> kTpEmitente{{
    {teTransportadora, u"1"}, {teTranspCargaPropria, u"2"}, {teTranspCTeGlobalizado, u"3"}}};

using enum TModalMDFe;
constexpr std::array<Par<TModalMDFe>, 4> kModal{{
    {moRodoviario, u"1"}, {moAereo, u"2"}, {moAquaviario, u"3"}, {moFerroviario, u"4"}}};

using enum TTransportadorMDFe;
// "None" has the real code "0" here, so an empty text is a miss, unlike in kValePed.
constexpr std::array<Par<TTransportadorMDFe>, 4> kTransportador{{
    {ttNenhum, u"0"}, {ttETC, u"1"}, {ttTAC, u"2"}, {ttCTC, u"3"}}};

using enum TRspSegMDFe;
constexpr std::array<Par<TRspSegMDFe>, 2> kRspSeg{{{rsEmitente, u"1"}, {rsTomadorServico, u"2"}}};
// Used for output alone: "EMITENTE" passed to StrToRspSegMDFe is a miss, as that searches kRspSeg.
constexpr std::array<Par<TRspSegMDFe>, 2> kRspSegDescricao{{
    {rsEmitente, u"EMITENTE"}, {rsTomadorServico, u"TOMADOR SERVICO"}}};

using enum TCarga;
constexpr std::array<Par<TCarga>, 12> kCarga{{
    {tcGranelSolido, u"01"},
    {tcGranelLiquido, u"02"},
    {tcFrigorificada, u"03"},
    {tcConteinerizada, u"04"},
    {tcCargaGeral, u"05"},
    {tcNeogranel, u"06"},
    {tcPerigosaGranelSolido, u"07"},
    {tcPerigosaGranelLiquido, u"08"},
    {tcPerigosaCargaFrigorificada, u"09"},
    {tcPerigosaConteinerizada, u"10"},
    {tcPerigosaCargaGeral, u"11"},
    {tcGranelPressurizada, u"12"},
}};

using enum TIndPag;
constexpr std::array<Par<TIndPag>, 2> kIndPag{{{ipVista, u"0"}, {ipPrazo, u"1"}}};

using enum TComp;
// The jump from 04 to 99 means a code cannot be computed from the position in the enumeration.
constexpr std::array<Par<TComp>, 5> kComp{{
    {tcValePedagio, u"01"}, {tcImpostos, u"02"}, {tcDespesas, u"03"}, {tcFrete, u"04"}, {tcOutros, u"99"}}};

// A miss such as "0" returns tiSim, the first row, so callers must test ok before using the value.
constexpr std::array<Par<TIndicador>, 2> kAltoDesemp{{{tiSim, u"1"}, {tiNao, u""}}};

// Searched in this order; the first entry is the miss.
constexpr std::array<Par<TZORoTipoEvento>, 10> kTipoEvento{{
    {teNaoMapeado, u"-99999"},
    {teCancelamento, u"110111"},
    {teEncerramento, u"110112"},
    {teInclusaoCondutor, u"110114"},
    {teInclusaoDFe, u"110115"},
    {tePagamentoOperacao, u"110116"},
    {teEncerramentoFisco, u"310112"},
    {teRegistroPassagemBRId, u"510620"},
    {teConfirmaServMDFe, u"110117"},
    {teAlteracaoPagtoServMDFe, u"110118"},
}};

using enum TtpValePed;
constexpr std::array<Par<TtpValePed>, 5> kValePed{{
    {tvpNenhum, u""}, {tvpTAG, u"01"}, {tvpCupom, u"02"}, {tvpCartao, u"03"}, {tvpLeituraPlaca, u"04"}}};

// The codes skip 01, 03, 05 and 09.
using enum TcategCombVeic;
// The code is not the number of axles: five axles are "07" and ten are "13".
constexpr std::array<Par<TcategCombVeic>, 11> kCategComb{{
    {tcNenhum, u""},
    {tcVeicCom2Eixos, u"02"},
    {tcVeicCom3Eixos, u"04"},
    {tcVeicCom4Eixos, u"06"},
    {tcVeicCom5Eixos, u"07"},
    {tcVeicCom6Eixos, u"08"},
    {tcVeicCom7Eixos, u"10"},
    {tcVeicCom8Eixos, u"11"},
    {tcVeicCom9Eixos, u"12"},
    {tcVeicCom10Eixos, u"13"},
    {tcVeicComAcima10Eixos, u"14"},
}};

using enum TtpAntecip;
// An empty code and "0" are different values: nothing stated, and anticipation not permitted.
constexpr std::array<Par<TtpAntecip>, 4> kAntecip{{
    {taNenhum, u""},
    {taNaoPermiteAntecipar, u"0"},
    {taPermiteAntecipar, u"1"},
    {taPermiteAnteciparComConfirmacao, u"2"},
}};

using enum TVersaoMDFe;
// The text must have both decimals; "3.0" is a miss.
constexpr std::array<Par<TVersaoMDFe>, 2> kVersao{{{ve100, u"1.00"}, {ve300, u"3.00"}}};

using enum TLayOutMDFe;
constexpr std::array<Par<TLayOutMDFe>, 10> kServico{{
    {LayMDFeRecepcao, u"MDFeRecepcao"},
    {LayMDFeRetRecepcao, u"MDFeRetRecepcao"},
    {LayMDFeConsulta, u"MDFeConsultaProtocolo"},
    {LayMDFeStatusServico, u"MDFeStatusServico"},
    {LayMDFeEvento, u"RecepcaoEvento"},
    {LayMDFeConsNaoEnc, u"MDFeConsNaoEnc"},
    {LayMDFeDistDFeInt, u"MDFeDistDFeInt"},
    {LayMDFeRecepcaoSinc, u"MDFeRecepcaoSinc"},
    {LayMDFeURLQRCode, u""},
    {LayURLConsultaMDFe, u""},
}};

using enum TSchemaMDFe;
// Both reception layouts use schMDFe, so a schema does not lead back to a single layout.
constexpr std::array<std::pair<TLayOutMDFe, TSchemaMDFe>, 10> kLayOutSchema{{
    {LayMDFeRecepcao, schMDFe},
    {LayMDFeRetRecepcao, schconsReciMDFe},
    {LayMDFeConsulta, schconsSitMDFe},
    {LayMDFeStatusServico, schconsStatServMDFe},
    {LayMDFeEvento, schEventoMDFe},
    {LayMDFeConsNaoEnc, schconsMDFeNaoEnc},
    {LayMDFeDistDFeInt, schdistDFeInt},
    {LayMDFeRecepcaoSinc, schMDFe},
    {LayMDFeURLQRCode, schErro},
    {LayURLConsultaMDFe, schErro},
}};

constexpr std::array<Par<TSchemaMDFe>, 19> kSchemaNome{{
    {schErro, u"Erro"},
    {schMDFe, u"MDFe"},
    {schEventoMDFe, u"EventoMDFe"},
    {schconsReciMDFe, u"consReciMDFe"},
    {schconsSitMDFe, u"consSitMDFe"},
    {schconsStatServMDFe, u"consStatServMDFe"},
    {schmdfeModalAereo, u"mdfeModalAereo"},
    {schmdfeModalAquaviario, u"mdfeModalAquaviario"},
    {schmdfeModalFerroviario, u"mdfeModalFerroviario"},
    {schmdfeModalRodoviario, u"mdfeModalRodoviario"},
    {schevCancMDFe, u"evCancMDFe"},
    {schevEncMDFe, u"evEncMDFe"},
    {schevIncCondutorMDFe, u"evIncCondutorMDFe"},
    {schdistDFeInt, u"distDFeInt"},
    {schconsMDFeNaoEnc, u"consMDFeNaoEnc"},
    {schevInclusaoDFeMDFe, u"evInclusaoDFeMDFe"},
    {schevPagtoOperMDFe, u"evPagtoOperMDFe"},
    {schevConfirmaServMDFe, u"evConfirmaServMDFe"},
    {schevAlteracaoPagtoServMDFe, u"evAlteracaoPagtoServMDFe"},
}};

} // namespace

// Expanded outside the unnamed namespace so that the functions match the header's declarations. A
// table of another enumeration does not compile.
#define CONVERSORES(ParaTextoNome, DeTextoNome, Tipo, tabela)                                     \
    QString ParaTextoNome(Tipo valor) { return ParaTexto(tabela, valor); }                      \
    Tipo DeTextoNome(bool &ok, const QString &codigo) { return DeTexto(ok, codigo, tabela); }

CONVERSORES(TpEmitenteMDFeToStr, StrToTpEmitenteMDFe, TTpEmitenteMDFe, kTpEmitente)
CONVERSORES(ModalMDFeToStr, StrToModalMDFe, TModalMDFe, kModal)
CONVERSORES(TransportadorMDFeToStr, StrToTransportadorMDFe, TTransportadorMDFe, kTransportador)
CONVERSORES(RspSegMDFeToStr, StrToRspSegMDFe, TRspSegMDFe, kRspSeg)
CONVERSORES(CargaToStr, StrToCarga, TCarga, kCarga)
CONVERSORES(IndPagToStr, StrToIndPag, TIndPag, kIndPag)
CONVERSORES(TpCompToStr, StrToTpComp, TComp, kComp)
CONVERSORES(IndAltoDesempToStr, StrToIndAltoDesemp, TIndicador, kAltoDesemp)
CONVERSORES(TpValePedToStr, StrToTpValePed, TtpValePed, kValePed)
CONVERSORES(CategCombVeicToStr, StrToCategCombVeic, TcategCombVeic, kCategComb)
CONVERSORES(TpAntecipToStr, StrToTpAntecip, TtpAntecip, kAntecip)
CONVERSORES(VersaoMDFeToStr, StrToVersaoMDFe, TVersaoMDFe, kVersao)
#undef CONVERSORES

QString RspSegMDFeToDescricao(TRspSegMDFe valor) { return ParaTexto(kRspSegDescricao, valor); }

TVersaoMDFe DblToVersaoMDFe(bool &ok, double versao)
{
    // Exact comparison works because 1.0 and 3.0 have exact binary forms; 3.1 or NaN leaves ok
    // false.
    ok = versao == 1.0 || versao == 3.0;
    return versao == 3.0 ? ve300 : ve100;
}

double VersaoMDFeToDbl(TVersaoMDFe valor)
{
    switch (valor) {
    case ve100:
        return 1.0;
    case ve300:
        return 3.0;
    }
    // Reached by a value cast from outside the enumeration; DblToVersaoMDFe rejects 0.0 in turn.
    return 0.0;
}

QString VersaoModalMDFeToStr(TVersaoMDFe versao, TModalMDFe modal)
{
    bool modalValido = false;
    // Round trip used purely as a check: a modal outside kModal becomes an empty text, which no
    // row there matches. With moAereo and ve300 the text is "2", the flag is true and the result
    // "3.00".
    StrToModalMDFe(modalValido, ModalMDFeToStr(modal));
    if (!modalValido)
        return {};
    return VersaoMDFeToStr(versao);
}

QString LayOutMDFeToServico(TLayOutMDFe valor) { return ParaTexto(kServico, valor); }

TLayOutMDFe ServicoToLayOutMDFe(bool &ok, const QString &servico)
{
    // The two URL layouts share the empty name; an empty text is no service.
    const TLayOutMDFe valor = DeTexto(ok, servico, kServico);
    // Without this, an empty text would be accepted as LayMDFeURLQRCode, the first row with an
    // empty name.
    if (servico.isEmpty())
        ok = false;
    // Replaces that leftover value, so both kinds of miss return LayMDFeRecepcao.
    return ok ? valor : LayMDFeRecepcao;
}

TSchemaMDFe LayOutMDFeToSchema(TLayOutMDFe valor)
{
    for (const auto &[layout, schema] : kLayOutSchema) {
        if (layout == valor)
            return schema;
    }
    return schErro;
}

QString SchemaMDFeToStr(TSchemaMDFe valor) { return ParaTexto(kSchemaNome, valor); }

// The text "-99999" is itself a row and gives teNaoMapeado with ok true, so ok, not the value,
// tells a miss.
TZORoTipoEvento StrToTipoEventoMDFe(bool &ok, const QString &codigo) { return DeTexto(ok, codigo, kTipoEvento); }

void RegistrarConversoesMDFe()
{
    // Passes the function's address, so its parameters and return type must stay as the
    // registration expects.
    RegistrarConversorTipoEvento(&StrToTipoEventoMDFe, QStringLiteral("MDFe"));
}
