/*
 * Translates between enum values and the codes written in fiscal documents, using tables in which
 * the position of a code is the numeric value of the enum. The simple enums share three templates,
 * and a macro makes their public functions; schemas and events have tables of their own. Text
 * becomes an event type only through converters that were registered per group, so registration
 * has to come before StrToTipoEvento. Reordering an enum or a table without the other changes the
 * meaning of codes without a compile error.
 */
#include "REZaVOv.Conversao.h"

#include "REZaVOvException.h"

#include <array>
#include <vector>

using namespace Qt::StringLiterals;

namespace {
// The enum must count from 0 without gaps. Too many codes fail to compile, but too few leave null
// pointers at the end. E appears in no member; it ties the table to one enum, so a table and a
// value of different enums don't compile together.
template<typename E, size_t N>
struct Tabela
{
    const char *tipo;
    std::array<const char16_t *, N> codigos;
};

template<typename E, size_t N>
QString Codigo(const Tabela<E, N> &tabela, E valor)
{
    // A negative value wraps to a huge size_t, so it too fails the range test and gives an empty
    // text.
    const auto i = size_t(valor);
    return i < N ? QString::fromUtf16(tabela.codigos[i]) : QString();
}

template<typename E, size_t N>
bool Tenta(const Tabela<E, N> &tabela, const QString &texto, E &valor)
{
    // The match is exact, without trimming or case folding: "1" does not find "01". On failure
    // valor is left as the caller had it.
    for (size_t i = 0; i < N; ++i) {
        if (texto == QStringView(tabela.codigos[i])) {
            valor = static_cast<E>(i);
            return true;
        }
    }
    return false;
}

template<typename E, size_t N>
E Estrito(const Tabela<E, N> &tabela, const QString &texto)
{
    // For callers that can't go on without a value: unknown text throws, with the type name and
    // the text in the message.
    E valor{};
    if (!Tenta(tabela, texto, valor))
        throw EZORoException(u"Valor string inválido para %1: %2"_s.arg(QLatin1StringView(tabela.tipo), texto));
    return valor;
}

// The codes start at "1" but positions at 0, so the enum value is one less than the code: "3" is
// found at position 2.
const Tabela<TZORoTipoEmissao, 9> kTipoEmissao{"TZORoTipoEmissao", {u"1", u"2", u"3", u"4", u"5", u"6", u"7", u"8", u"9"}};
const Tabela<TZORoTipoAmbiente, 2> kTipoAmbiente{"TZORoTipoAmbiente", {u"1", u"2"}};
const Tabela<TZORoProcessoEmissao, 5> kProcessoEmissao{"TZORoProcessoEmissao", {u"0", u"1", u"2", u"3", u"4"}};
const Tabela<TModal, 6> kModal{"TModal", {u"01", u"02", u"03", u"04", u"05", u"06"}};
// The order is reversed on purpose of the lookup: "1" stands at position 0 and "0" at position 1,
// so a numeric cast of the enum does not give the code.
const Tabela<TIndicador, 2> kIndicador{"TIndicador", {u"1", u"0"}};
const Tabela<TIndicadorEx, 3> kIndicadorEx{"TIndicadorEx", {u"", u"1", u"0"}};
const Tabela<TSituacaoDFe, 4> kSituacaoDFe{"TSituacaoDFe", {u"1", u"2", u"3", u"4"}};
const Tabela<TTipoNFe, 2> kTipoNFe{"TTipoNFe", {u"0", u"1"}};
const Tabela<TTipoRodado, 7> kTipoRodado{"TTipoRodado", {u"00", u"01", u"02", u"03", u"04", u"05", u"06"}};
const Tabela<TTipoCarroceria, 6> kTipoCarroceria{"TTipoCarroceria", {u"00", u"01", u"02", u"03", u"04", u"05"}};
const Tabela<TUnidTransp, 7> kUnidTransp{"TUnidTransp", {u"1", u"2", u"3", u"4", u"5", u"6", u"7"}};
const Tabela<TUnidCarga, 4> kUnidCarga{"TUnidCarga", {u"1", u"2", u"3", u"4"}};
const Tabela<TtpProp, 3> kTpProp{"TtpProp", {u"0", u"1", u"2"}};
const Tabela<TUnidMed, 6> kUnidMed{"TUnidMed", {u"00", u"01", u"02", u"03", u"04", u"05"}};
const Tabela<TTipoNavegacao, 2> kTipoNavegacao{"TTipoNavegacao", {u"0", u"1"}};

// Follows the order of TSchemaDFe. Each name starts with "sch", which StrToSchemaDFe adds when it
// is absent and SchemaDFeToStr cuts off.
const std::array<const char16_t *, 16> kSchemas = {
    u"schresNFe", u"schresEvento", u"schprocNFe", u"schprocEventoNFe", u"schresCTe",
    u"schprocCTe", u"schprocCTeOS", u"schprocEventoCTe", u"schresMDFe", u"schprocMDFe",
    u"schprocEventoMDFe", u"schresBPe", u"schprocBPe", u"schprocEventoBPe", u"schprocGTVe",
    u"schprocCTeSimp"};

// The group is held in upper case; both functions that use the registry convert their argument the
// same way before comparing.
struct Registro
{
    TConversorTipoEvento conversor;
    QString grupo;
};

std::vector<Registro> &RegistroConversoresTipoEvento()
{
    // Built on the first call, so a registration made during the static initialisation of another
    // source file finds it ready.
    static std::vector<Registro> registro;
    return registro;
}
} // namespace

// TipoEmissao, for example, yields TipoEmissaoToStr, TryStrToTipoEmissao and StrToTipoEmissao. A
// text search for those names does not lead here, because they are pasted together from the first
// argument.
#define ZORO_CONVERSORES(Nome, Tipo, Tab)                                                         \
    QString Nome##ToStr(Tipo valor) { return Codigo(Tab, valor); }                                \
    bool TryStrTo##Nome(const QString &texto, Tipo &valor) { return Tenta(Tab, texto, valor); }   \
    Tipo StrTo##Nome(const QString &texto) { return Estrito(Tab, texto); }

// The type and the table on a row must belong together; a mismatch does not compile, as the
// templates deduce the enum from both.
ZORO_CONVERSORES(TipoEmissao, TZORoTipoEmissao, kTipoEmissao)
ZORO_CONVERSORES(TipoAmbiente, TZORoTipoAmbiente, kTipoAmbiente)
ZORO_CONVERSORES(ProcessoEmissao, TZORoProcessoEmissao, kProcessoEmissao)
ZORO_CONVERSORES(Modal, TModal, kModal)
ZORO_CONVERSORES(Indicador, TIndicador, kIndicador)
ZORO_CONVERSORES(IndicadorEx, TIndicadorEx, kIndicadorEx)
ZORO_CONVERSORES(SituacaoDFe, TSituacaoDFe, kSituacaoDFe)
ZORO_CONVERSORES(TipoNFe, TTipoNFe, kTipoNFe)
ZORO_CONVERSORES(TipoRodado, TTipoRodado, kTipoRodado)
ZORO_CONVERSORES(TipoCarroceria, TTipoCarroceria, kTipoCarroceria)
ZORO_CONVERSORES(UnidTransp, TUnidTransp, kUnidTransp)
ZORO_CONVERSORES(UnidCarga, TUnidCarga, kUnidCarga)
ZORO_CONVERSORES(TpProp, TtpProp, kTpProp)
ZORO_CONVERSORES(UnidMed, TUnidMed, kUnidMed)
ZORO_CONVERSORES(TipoNavegacao, TTipoNavegacao, kTipoNavegacao)
#undef ZORO_CONVERSORES

int CasasDecimaisTipoCampo(TZORoTipoCampo tipo)
{
    // Types outside these cases give -1, which callers must test before using the result as a
    // number of places. There is no case for 9.
    switch (tipo) {
    case tcDe1: return 1;
    case tcDe2: return 2;
    case tcDe3: return 3;
    case tcDe4: return 4;
    case tcDe5: return 5;
    case tcDe6: return 6;
    case tcDe7: return 7;
    case tcDe8: return 8;
    case tcDe10: return 10;
    default: return -1;
    }
}

TSchemaDFe StrToSchemaDFe(const QString &nome)
{
    // Only the part before the first underscore counts: "resNFe_v1.xsd" gives "resNFe", then
    // "schresNFe", found at position 0.
    QString base = nome.section(u'_', 0, 0);
    // This test is case-sensitive although the comparison below is not: "RESNFE" is found, but
    // "SCHresNFe" gets a second prefix and ends in the exception.
    if (!base.startsWith(u"sch"_s))
        base.prepend(u"sch"_s);
    for (size_t i = 0; i < kSchemas.size(); ++i)
        if (base.compare(QStringView(kSchemas[i]), Qt::CaseInsensitive) == 0)
            return static_cast<TSchemaDFe>(i);
    throw EZORoException(u"\"%1\" não é um valor TSchemaDFe válido."_s.arg(base));
}

QString SchemaDFeToStr(TSchemaDFe schema)
{
    // Position 2 gives "procNFe". A value outside the table makes at() throw std::out_of_range.
    return QString::fromUtf16(kSchemas.at(size_t(schema))).mid(3);
}

void RegistrarConversorTipoEvento(const TConversorTipoEvento &conversor, const QString &grupo)
{
    const QString chave = grupo.toUpper();
    auto &registro = RegistroConversoresTipoEvento();
    // The first registration of a group wins and later ones are ignored, so registering twice does
    // no harm, but a converter can't be replaced this way.
    for (const auto &entrada : registro)
        if (entrada.grupo == chave)
            return;
    registro.push_back({conversor, chave});
}

// The group is needed because a code alone can be ambiguous. If no usable converter is registered
// for it, the result is teNaoMapeado and ok is not written, so the caller must set ok beforehand.
TZORoTipoEvento StrToTipoEvento(bool &ok, const QString &codigo, const QString &grupo)
{
    const QString chave = grupo.toUpper();
    TZORoTipoEvento resultado = teNaoMapeado;
    for (const auto &entrada : RegistroConversoresTipoEvento())
        if (entrada.grupo == chave && entrada.conversor)
            resultado = entrada.conversor(ok, codigo);
    return resultado;
}

namespace {
// Codes repeat between rows: "110112" belongs to both Encerramento and
// CancelamentoPorSubstituicao. A search by code in this table would therefore not identify one
// event.
struct Evento
{
    const char16_t *codigo;
    const char16_t *nome;
};

// Indexed by TZORoTipoEvento.
const std::array<Evento, 96> kEventos = {{
    {u"-99999", u"NaoMapeado"}, {u"110110", u"CCe"}, {u"110111", u"Cancelamento"},
    {u"210200", u"ManifDestConfirmacao"}, {u"210210", u"ManifDestCiencia"},
    {u"210220", u"ManifDestDesconhecimento"}, {u"210240", u"ManifDestOperNaoRealizada"},
    {u"110112", u"Encerramento"}, {u"110113", u"EPEC"}, {u"110114", u"InclusaoCondutor"},
    {u"110160", u"MultiModal"}, {u"310620", u"RegistroPassagem"},
    {u"510620", u"RegistroPassagemBRId"}, {u"110140", u"EPECNFe"}, {u"610600", u"RegistroCTe"},
    {u"610501", u"RegistroPassagemNFeCancelado"}, {u"610550", u"RegistroPassagemNFeRFID"},
    {u"610601", u"CTeCancelado"}, {u"610611", u"MDFeCancelado"}, {u"990900", u"VistoriaSuframa"},
    {u"111500", u"PedProrrog1"}, {u"111501", u"PedProrrog2"}, {u"111502", u"CanPedProrrog1"},
    {u"111503", u"CanPedProrrog2"}, {u"411500", u"EventoFiscoPP1"}, {u"411501", u"EventoFiscoPP2"},
    {u"411502", u"EventoFiscoCPP1"}, {u"411503", u"EventoFiscoCPP2"},
    {u"610500", u"RegistroPassagemNFe"}, {u"990910", u"ConfInternalizacao"},
    {u"000000", u"CTeAutorizado"}, {u"610610", u"MDFeAutorizado"}, {u"610110", u"PrestDesacordo"},
    {u"110170", u"GTV"}, {u"310610", u"MDFeAutorizado2"}, {u"110115", u"NaoEmbarque"},
    {u"310611", u"MDFeCancelado2"}, {u"610614", u"MDFeAutorizadoComCTe"},
    {u"610510", u"RegPasNfeProMDFe"}, {u"610514", u"RegPasNfeProMDFeCte"},
    {u"610554", u"RegPasAutMDFeComCte"}, {u"610615", u"CancelamentoMDFeAutComCTe"},
    {u"790700", u"AverbacaoExportacao"}, {u"240130", u"AutCteComplementar"},
    {u"240131", u"CancCteComplementar"}, {u"240140", u"CTeSubstituicao"},
    {u"240150", u"CTeAnulacao"}, {u"240160", u"LiberacaoEPEC"}, {u"240170", u"LiberacaoPrazoCanc"},
    {u"440130", u"AutorizadoRedespacho"}, {u"440140", u"AutorizadoRedespIntermed"},
    {u"440150", u"AutorizadoSubcontratacao"}, {u"440160", u"AutorizadoServMultimodal"},
    {u"110112", u"CancelamentoPorSubstituicao"}, {u"110116", u"AlteracaoPoltrona"},
    {u"110180", u"ComprEntrega"}, {u"110181", u"CancComprEntrega"}, {u"110115", u"InclusaoDFe"},
    {u"240140", u"AutorizadoSubstituicao"}, {u"240150", u"AutorizadoAjuste"},
    {u"240170", u"LiberacaoPrazoCancelado"}, {u"110116", u"PagamentoOperacao"},
    {u"110117", u"ExcessoBagagem"}, {u"310112", u"EncerramentoFisco"},
    {u"110130", u"ComprEntregaNFe"}, {u"110131", u"CancComprEntregaNFe"},
    {u"110150", u"AtorInteressadoNFe"}, {u"610130", u"ComprEntregaCTe"},
    {u"610131", u"CancComprEntregaCTe"}, {u"110117", u"ConfirmaServMDFe"},
    {u"110118", u"AlteracaoPagtoServMDFe"}, {u"610111", u"CancPrestDesacordo"},
    {u"110190", u"InsucessoEntregaCTe"}, {u"110191", u"CancInsucessoEntregaCTe"},
    {u"110192", u"InsucessoEntregaNFe"}, {u"110193", u"CancInsucessoEntregaNFe"},
    {u"110750", u"ConcFinanceira"}, {u"110751", u"CancConcFinanceira"},
    {u"510630", u"RegistroPassagemMDFe"}, {u"110001", u"CancGenerico"},
    {u"112110", u"PagIntegLibCredPresAdq"}, {u"112120", u"ImporALCZFM"},
    {u"112130", u"PerecPerdaRouboFurtoTranspContratFornec"},
    {u"112140", u"FornecNaoRealizPagAntec"}, {u"211110", u"SolicApropCredPres"},
    {u"211120", u"DestItemConsPessoal"}, {u"211124", u"PerecPerdaRouboFurtoTranspContratAqu"},
    {u"211128", u"AceiteDebitoApuracaoNotaCredito"}, {u"211130", u"ImobilizacaoItem"},
    {u"211140", u"SolicApropCredCombustivel"}, {u"211150", u"SolicApropCredBensServicos"},
    {u"212110", u"ManifPedTransfCredIBSSucessao"}, {u"212120", u"ManifPedTransfCredCBSSucessao"},
    {u"112150", u"AtualizacaoDataPrevisaoEntrega"}, {u"110300", u"VinculoPagamento"},
    {u"110301", u"CancVinculoPgto"},
}};
// Compares the declared size with the last enum value, so a new event at the end needs a new row,
// a larger size and a new name here. It detects neither swapped rows nor missing ones, which would
// be left with null pointers.
static_assert(kEventos.size() == size_t(teCancVinculoPgto) + 1);
} // namespace

QString TipoEventoToStr(TZORoTipoEvento tipo)
{
    // Unlike Codigo, which answers a value out of range with an empty text, at() throws
    // std::out_of_range.
    return QString::fromUtf16(kEventos.at(size_t(tipo)).codigo);
}

QString TipoEventoToNome(TZORoTipoEvento tipo)
{
    // Tells apart events that share a code: the two rows with "110116" are named AlteracaoPoltrona
    // and PagamentoOperacao.
    return QString::fromUtf16(kEventos.at(size_t(tipo)).nome);
}
