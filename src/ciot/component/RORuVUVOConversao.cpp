/*
 * Converts the CIOT enums to and from provider texts, INI codes and plain numbers. Apart from a
 * few numeric conversions, the public functions just name a table and hand it to a shared template
 * helper. Tables are indexed by the enum's numeric value, so the order of their entries must
 * follow the enum declaration. Unknown input is treated by kind: the functions that read a text
 * throw EZORoException, while those that read a code report through the caller's ok flag. A value
 * with no entry in its text table becomes an empty string.
 */
#include "RORuVUVOConversao.h"

#include "REZaVOvException.h"
#include "zcnConversao.h"

#include <QList>
#include <QStringList>

#include <array>

using namespace Qt::StringLiterals;

namespace {
// Looks the text up by position. The cast to std::size_t turns a negative value into a huge index,
// so the single comparison with N covers both ends: with N = 4, value 2 gives tabela[2], while 4
// and -1 give an empty string.
template<typename E, std::size_t N>
QString Texto(const std::array<const char16_t *, N> &tabela, E valor)
{
    const auto i = std::size_t(valor);
    return i < N ? QString::fromUtf16(tabela[i]) : QString();
}

// The first provider text equal to the text (letter case counts).
template<typename E, std::size_t N>
E DoTexto(const std::array<const char16_t *, N> &tabela, const QString &texto, const QString &nome)
{
    // The position found becomes the enum value. The comparison is exact and nothing is trimmed,
    // so "TAC" matches but "tac" or "TAC " runs through to the exception.
    for (std::size_t i = 0; i < N; ++i)
        if (texto == QStringView(tabela[i]))
            return E(i);
    // nome serves only this message; it tells the reader which enum rejected the text.
    throw EZORoException(u"Valor string inválido para %1: %2"_s.arg(nome, texto));
}

// The INI codes, parallel to the values 0 .. N-1.
template<typename E, std::size_t N>
QList<E> Valores()
{
    // Assumes the enum is numbered from 0 without gaps: N = 3 gives E(0), E(1), E(2). A gap would
    // pair codes with the wrong members.
    QList<E> valores;
    for (std::size_t i = 0; i < N; ++i)
        valores.append(E(i));
    return valores;
}

// Hands over two lists of N entries, where position i holds the code and the value E(i). Valores
// has no arguments to deduce from, so E and N are written out for it.
template<typename E, std::size_t N>
QString ParaCodigo(const std::array<const char16_t *, N> &codigos, E valor)
{
    QStringList textos;
    for (const char16_t *c : codigos)
        textos.append(QString::fromUtf16(c));
    return EnumeradoToStrZcn(valor, textos, Valores<E, N>());
}

// Uses the same two lists as ParaCodigo, in the other direction. E appears only in the return
// type, so callers must name it, as in DoCodigo<tpTipoConta>; N comes from the table.
template<typename E, std::size_t N>
E DoCodigo(const std::array<const char16_t *, N> &codigos, bool &ok, const QString &codigo)
{
    QStringList textos;
    for (const char16_t *c : codigos)
        textos.append(QString::fromUtf16(c));
    return StrToEnumeradoZcn(ok, codigo, textos, Valores<E, N>());
}

// Indexed by TLayOutCIOT: positions 0 to 5 are the eFrete services, 6 is Pamcard and 7 is ANTT. A
// new layout needs its entry at the matching position and a larger array size.
constexpr std::array<const char16_t *, 8> kServicos = {
    u"eFreteLogon",
    u"eFreteProprietarios",
    u"eFreteVeiculos",
    u"eFreteMotoristas",
    u"eFreteOperacaoTransporte",
    u"eFreteFaturamentoTransportadora",
    u"Pamcard",
    u"ANTT",
};

// Indexed by TpOperacao, from Login at 0 to ConsultarCIOTGerado at 32. The size also sets the
// range IntToTpOperacao accepts. With fewer entries than the declared 33 the array still compiles,
// leaving null pointers at the end.
constexpr std::array<const char16_t *, 33> kOperacoes = {
    u"Login",
    u"Logout",
    u"GravarProprietario",
    u"GravarVeiculo",
    u"GravarMotorista",
    u"Adicionar",
    u"AdicionarViagem",
    u"AdicionarPagamento",
    u"ObterCodigoIOT",
    u"ObterPdf",
    u"Retificar",
    u"Cancelar",
    u"CancelarPagamento",
    u"Encerrar",
    u"ConsultarTipoCarga",
    u"AlterarDataLiberacaoPagamento",
    u"RegistrarQtdeMercadoriaDesembarque",
    u"RegistrarPagamentoQuitacao",
    u"IncluirRota",
    u"Roteirizar",
    u"IncluirCartaoPortador",
    u"ConsultaViagem",
    u"ConsultaParcela",
    u"ConsultarCartao",
    u"ConsultarConta",
    u"ConsultarFavorecido",
    u"ConsultarFrota",
    u"ConsultarRNTRC",
    u"ConsultarTAG",
    u"PagamentoPedagio",
    u"ConsultarSituacaoTransportador",
    u"ConsultarExcecao",
    u"ConsultarCIOTGerado",
};

// Each text table and the code table of the same enum must agree in size and order, since both are
// read by the same value: position 3 is ContaPagamentos here and "3" below.
constexpr std::array<const char16_t *, 4> kTexto_tpTipoConta = {u"Indefinido", u"ContaCorrente", u"ContaPoupanca",
                                                                u"ContaPagamentos"};
constexpr std::array<const char16_t *, 4> kCodigo_tpTipoConta = {u"0", u"1", u"2", u"3"};
constexpr std::array<const char16_t *, 10> kTexto_tpTipoEmbalagem = {
    u"Indefinido", u"Bigbag", u"Pallet", u"Granel", u"Container", u"Saco", u"Caixa", u"Unitario", u"Fardo", u"Tanque"};
// Codes equal the enum values here, so Tanque at position 9 has code "9".
constexpr std::array<const char16_t *, 10> kCodigo_tpTipoEmbalagem = {u"0", u"1", u"2", u"3", u"4",
                                                                      u"5", u"6", u"7", u"8", u"9"};
// Texts are returned letter for letter, including the underscore in TAC_Agregado.
constexpr std::array<const char16_t *, 5> kTexto_TpTipoViagem = {u"Indefinido", u"Padrao", u"TAC_Agregado", u"Frota",
                                                                 u"Fracionado"};
constexpr std::array<const char16_t *, 5> kCodigo_TpTipoViagem = {u"0", u"1", u"2", u"3", u"4"};
constexpr std::array<const char16_t *, 5> kTexto_TpTipoPagamento = {u"TransferenciaBancaria", u"eFRETE", u"Parceiro",
                                                                    u"Outros", u"DepositoAgendado"};
// These codes run one ahead of the enum value: TransferenciaBancaria, value 0, has "1" and
// DepositoAgendado, value 4, has "5". There is no code "0", so a code must not be turned into the
// enum by a plain cast.
constexpr std::array<const char16_t *, 5> kCodigo_TpTipoPagamento = {u"1", u"2", u"3", u"4", u"5"};
constexpr std::array<const char16_t *, 5> kTexto_TpTipoCategoriaPagamento = {u"Adiantamento", u"Estadia", u"Quitacao",
                                                                             u"SemCategoria", u"Frota"};
// Also one ahead of the value: Quitacao is at position 2 and has code "3".
constexpr std::array<const char16_t *, 5> kCodigo_TpTipoCategoriaPagamento = {u"1", u"2", u"3", u"4", u"5"};
constexpr std::array<const char16_t *, 3> kTexto_TpUnidadeDeMedidaDaMercadoria = {u"Indefinido", u"Tonelada", u"Kg"};
// Back to codes equal to the values: Tonelada is "1" and Kg is "2".
constexpr std::array<const char16_t *, 3> kCodigo_TpUnidadeDeMedidaDaMercadoria = {u"0", u"1", u"2"};
constexpr std::array<const char16_t *, 3> kTexto_TpViagemTipoDeCalculo = {u"SemQuebra", u"QuebraSomenteUltrapassado",
                                                                          u"QuebraIntegral"};
// Starts at "1" because this enum has no undefined member; QuebraIntegral, value 2, has "3".
constexpr std::array<const char16_t *, 3> kCodigo_TpViagemTipoDeCalculo = {u"1", u"2", u"3"};
constexpr std::array<const char16_t *, 3> kTexto_TpTipoProporcao = {u"Nenhum", u"Porcentagem", u"Absoluto"};
// Here the first member, Nenhum, takes code "0", so code and value agree again.
constexpr std::array<const char16_t *, 3> kCodigo_TpTipoProporcao = {u"0", u"1", u"2"};
constexpr std::array<const char16_t *, 3> kTexto_TpDiferencaFrete = {u"SemDiferenca", u"SomenteUltrapassado",
                                                                     u"Integral"};
// One ahead of the value: SomenteUltrapassado, value 1, has code "2".
constexpr std::array<const char16_t *, 3> kCodigo_TpDiferencaFrete = {u"1", u"2", u"3"};
constexpr std::array<const char16_t *, 2> kTexto_TpDiferencaFreteBaseCalculo = {u"QuantidadeDesembarque",
                                                                                u"QuantidadeMenor"};
// Only "1" and "2" are listed, for values 0 and 1.
constexpr std::array<const char16_t *, 2> kCodigo_TpDiferencaFreteBaseCalculo = {u"1", u"2"};
constexpr std::array<const char16_t *, 3> kTexto_TpEntregaDocumentacao = {u"", u"RedeCredenciada", u"Cliente"};
constexpr std::array<const char16_t *, 3> kCodigo_TpEntregaDocumentacao = {u"0", u"1", u"2"};
// This enum has codes but no text table, so it is converted only to and from codes.
constexpr std::array<const char16_t *, 3> kCodigo_tpTipoPessoa = {u"0", u"1", u"2"};
// Used only for reading: TAC gives value 0, ETC 1 and CTC 2. There is no code table.
constexpr std::array<const char16_t *, 3> kTexto_TpTipoProprietario = {u"TAC", u"ETC", u"CTC"};
// Also a reading table only, with EmViagem as value 0.
constexpr std::array<const char16_t *, 3> kTexto_tpEstadoCIOT = {u"EmViagem", u"Encerrado", u"Cancelado"};
constexpr std::array<const char16_t *, 4> kTexto_TpTipoRodado = {u"NaoAplicavel", u"Truck", u"Toco", u"Cavalo"};
// NaoAplicavel is a member in its own right with code "0", so Cavalo, the fourth text, has code
// "3".
constexpr std::array<const char16_t *, 4> kCodigo_TpTipoRodado = {u"0", u"1", u"2", u"3"};
// The spellings, Granelera included, are both what is written and what is accepted back, so
// changing one affects both directions.
constexpr std::array<const char16_t *, 6> kTexto_TpTipoCarroceria = {
    u"NaoAplicavel", u"Aberta", u"FechadaOuBau", u"Granelera", u"PortaContainer", u"Sider"};
constexpr std::array<const char16_t *, 6> kCodigo_TpTipoCarroceria = {u"0", u"1", u"2", u"3", u"4", u"5"};
// The texts are the numbers themselves and match the codes below. They are compared as strings, so
// "7" is found and "07" is not.
constexpr std::array<const char16_t *, 13> kTexto_tpTipoCarga = {u"0", u"1", u"2", u"3",  u"4",  u"5", u"6",
                                                                 u"7", u"8", u"9", u"10", u"11", u"12"};
constexpr std::array<const char16_t *, 13> kCodigo_tpTipoCarga = {u"0", u"1", u"2", u"3",  u"4",  u"5", u"6",
                                                                  u"7", u"8", u"9", u"10", u"11", u"12"};
// Fourteen entries, "0" to "13", used only to write the text; no function here reads one back.
constexpr std::array<const char16_t *, 14> kTexto_tpTipoDocumentoPamcard = {
    u"0", u"1", u"2", u"3", u"4", u"5", u"6", u"7", u"8", u"9", u"10", u"11", u"12", u"13"};
} // namespace

// A layout beyond the eight services yields an empty name, not an exception, so callers have to
// allow for that.
QString LayOutCIOTToServico(TLayOutCIOT layout)
{
    return Texto(kServicos, layout);
}

// ve500 is the only version with a number; any other value gives 0.
int VersaoCIOTToInt(TVersaoCIOT versao)
{
    return versao == ve500 ? 5 : 0;
}

// Follows the same rule as VersaoCIOTToInt; a new version has to be added to both.
double VersaoCIOTToDbl(TVersaoCIOT versao)
{
    return versao == ve500 ? 5.0 : 0.0;
}

// No range check in this direction; IntToTpOperacao does the checking on the way back.
int TpOperacaoToInt(TpOperacao operacao)
{
    return int(operacao);
}

TpOperacao IntToTpOperacao(int valor)
{
    // Accepts 0 to 32; 33 and -1 throw. The size is cast to int so that a negative valor is
    // compared as a signed number.
    if (valor < 0 || valor >= int(kOperacoes.size()))
        throw EZORoException(u"Valor inteiro inválido para TpOperacao: %1"_s.arg(valor));
    return TpOperacao(valor);
}

// Shares its table with the range check above, so each number IntToTpOperacao accepts has a name
// here.
QString TpOperacaoToStr(TpOperacao operacao)
{
    return Texto(kOperacoes, operacao);
}

// For this enum the number and the INI code agree: ContaCorrente is 1 and its code is "1".
int tpTipoContaToInt(tpTipoConta tipo)
{
    return int(tipo);
}

QString tpTipoContaToStr(tpTipoConta valor)
{
    return Texto(kTexto_tpTipoConta, valor);
}

QString tpTipoContaToCodigo(tpTipoConta valor)
{
    return ParaCodigo(kCodigo_tpTipoConta, valor);
}

// The outcome is reported through ok, which callers should look at before using the returned
// value.
tpTipoConta CodigoTotpTipoConta(bool &ok, const QString &codigo)
{
    return DoCodigo<tpTipoConta>(kCodigo_tpTipoConta, ok, codigo);
}

QString tpTipoEmbalagemToStr(tpTipoEmbalagem valor)
{
    return Texto(kTexto_tpTipoEmbalagem, valor);
}

QString tpTipoEmbalagemToCodigo(tpTipoEmbalagem valor)
{
    return ParaCodigo(kCodigo_tpTipoEmbalagem, valor);
}

tpTipoEmbalagem CodigoTotpTipoEmbalagem(bool &ok, const QString &codigo)
{
    return DoCodigo<tpTipoEmbalagem>(kCodigo_tpTipoEmbalagem, ok, codigo);
}

QString TpTipoViagemToStr(TpTipoViagem valor)
{
    return Texto(kTexto_TpTipoViagem, valor);
}

QString TpTipoViagemToCodigo(TpTipoViagem valor)
{
    return ParaCodigo(kCodigo_TpTipoViagem, valor);
}

TpTipoViagem CodigoToTpTipoViagem(bool &ok, const QString &codigo)
{
    return DoCodigo<TpTipoViagem>(kCodigo_TpTipoViagem, ok, codigo);
}

QString TpTipoPagamentoToStr(TpTipoPagamento valor)
{
    return Texto(kTexto_TpTipoPagamento, valor);
}

// Gives the INI code, not the enum number: eFRETE is value 1 but its code is "2".
QString TpTipoPagamentoToCodigo(TpTipoPagamento valor)
{
    return ParaCodigo(kCodigo_TpTipoPagamento, valor);
}

// Undoes that offset by looking the code up: "2" leads back to eFRETE, value 1.
TpTipoPagamento CodigoToTpTipoPagamento(bool &ok, const QString &codigo)
{
    return DoCodigo<TpTipoPagamento>(kCodigo_TpTipoPagamento, ok, codigo);
}

QString TpTipoCategoriaPagamentoToStr(TpTipoCategoriaPagamento valor)
{
    return Texto(kTexto_TpTipoCategoriaPagamento, valor);
}

QString TpTipoCategoriaPagamentoToCodigo(TpTipoCategoriaPagamento valor)
{
    return ParaCodigo(kCodigo_TpTipoCategoriaPagamento, valor);
}

// Code "1" is Adiantamento, value 0; as with the payment type, the number in the code is not the
// enum value.
TpTipoCategoriaPagamento CodigoToTpTipoCategoriaPagamento(bool &ok, const QString &codigo)
{
    return DoCodigo<TpTipoCategoriaPagamento>(kCodigo_TpTipoCategoriaPagamento, ok, codigo);
}

QString TpUnidadeDeMedidaDaMercadoriaToStr(TpUnidadeDeMedidaDaMercadoria valor)
{
    return Texto(kTexto_TpUnidadeDeMedidaDaMercadoria, valor);
}

QString TpUnidadeDeMedidaDaMercadoriaToCodigo(TpUnidadeDeMedidaDaMercadoria valor)
{
    return ParaCodigo(kCodigo_TpUnidadeDeMedidaDaMercadoria, valor);
}

TpUnidadeDeMedidaDaMercadoria CodigoToTpUnidadeDeMedidaDaMercadoria(bool &ok, const QString &codigo)
{
    return DoCodigo<TpUnidadeDeMedidaDaMercadoria>(kCodigo_TpUnidadeDeMedidaDaMercadoria, ok, codigo);
}

QString TpViagemTipoDeCalculoToStr(TpViagemTipoDeCalculo valor)
{
    return Texto(kTexto_TpViagemTipoDeCalculo, valor);
}

QString TpViagemTipoDeCalculoToCodigo(TpViagemTipoDeCalculo valor)
{
    return ParaCodigo(kCodigo_TpViagemTipoDeCalculo, valor);
}

// The lookup goes by position in the code table, so "1" is SemQuebra, value 0.
TpViagemTipoDeCalculo CodigoToTpViagemTipoDeCalculo(bool &ok, const QString &codigo)
{
    return DoCodigo<TpViagemTipoDeCalculo>(kCodigo_TpViagemTipoDeCalculo, ok, codigo);
}

QString TpTipoProporcaoToStr(TpTipoProporcao valor)
{
    return Texto(kTexto_TpTipoProporcao, valor);
}

QString TpTipoProporcaoToCodigo(TpTipoProporcao valor)
{
    return ParaCodigo(kCodigo_TpTipoProporcao, valor);
}

TpTipoProporcao CodigoToTpTipoProporcao(bool &ok, const QString &codigo)
{
    return DoCodigo<TpTipoProporcao>(kCodigo_TpTipoProporcao, ok, codigo);
}

QString TpDiferencaFreteToStr(TpDiferencaFrete valor)
{
    return Texto(kTexto_TpDiferencaFrete, valor);
}

QString TpDiferencaFreteToCodigo(TpDiferencaFrete valor)
{
    return ParaCodigo(kCodigo_TpDiferencaFrete, valor);
}

// Code "3" is Integral, value 2.
TpDiferencaFrete CodigoToTpDiferencaFrete(bool &ok, const QString &codigo)
{
    return DoCodigo<TpDiferencaFrete>(kCodigo_TpDiferencaFrete, ok, codigo);
}

QString TpDiferencaFreteBaseCalculoToStr(TpDiferencaFreteBaseCalculo valor)
{
    return Texto(kTexto_TpDiferencaFreteBaseCalculo, valor);
}

QString TpDiferencaFreteBaseCalculoToCodigo(TpDiferencaFreteBaseCalculo valor)
{
    return ParaCodigo(kCodigo_TpDiferencaFreteBaseCalculo, valor);
}

TpDiferencaFreteBaseCalculo CodigoToTpDiferencaFreteBaseCalculo(bool &ok, const QString &codigo)
{
    return DoCodigo<TpDiferencaFreteBaseCalculo>(kCodigo_TpDiferencaFreteBaseCalculo, ok, codigo);
}

QString TpEntregaDocumentacaoToStr(TpEntregaDocumentacao valor)
{
    return Texto(kTexto_TpEntregaDocumentacao, valor);
}

QString TpEntregaDocumentacaoToCodigo(TpEntregaDocumentacao valor)
{
    return ParaCodigo(kCodigo_TpEntregaDocumentacao, valor);
}

TpEntregaDocumentacao CodigoToTpEntregaDocumentacao(bool &ok, const QString &codigo)
{
    return DoCodigo<TpEntregaDocumentacao>(kCodigo_TpEntregaDocumentacao, ok, codigo);
}

// No matching ToStr exists, as this enum has no provider texts.
QString tpTipoPessoaToCodigo(tpTipoPessoa valor)
{
    return ParaCodigo(kCodigo_tpTipoPessoa, valor);
}

tpTipoPessoa CodigoTotpTipoPessoa(bool &ok, const QString &codigo)
{
    return DoCodigo<tpTipoPessoa>(kCodigo_tpTipoPessoa, ok, codigo);
}

// Throws EZORoException for an unknown text; there is no ok flag, so callers that accept free
// input must catch it.
TpTipoProprietario StrToTpTipoProprietario(const QString &texto)
{
    return DoTexto<TpTipoProprietario>(kTexto_TpTipoProprietario, texto, u"TpTipoProprietario"_s);
}

// An unknown state throws, with the enum named as "TpEstadoCIOT" in the message.
tpEstadoCIOT StrTotpEstadoCIOT(const QString &texto)
{
    return DoTexto<tpEstadoCIOT>(kTexto_tpEstadoCIOT, texto, u"TpEstadoCIOT"_s);
}

QString TpTipoRodadoToStr(TpTipoRodado valor)
{
    return Texto(kTexto_TpTipoRodado, valor);
}

// Reads the provider text, such as "Truck", and throws on anything else; the INI code "1" of the
// same member belongs to CodigoToTpTipoRodado.
TpTipoRodado StrToTpTipoRodado(const QString &texto)
{
    return DoTexto<TpTipoRodado>(kTexto_TpTipoRodado, texto, u"TpTipoRodado"_s);
}

QString TpTipoRodadoToCodigo(TpTipoRodado valor)
{
    return ParaCodigo(kCodigo_TpTipoRodado, valor);
}

TpTipoRodado CodigoToTpTipoRodado(bool &ok, const QString &codigo)
{
    return DoCodigo<TpTipoRodado>(kCodigo_TpTipoRodado, ok, codigo);
}

QString TpTipoCarroceriaToStr(TpTipoCarroceria valor)
{
    return Texto(kTexto_TpTipoCarroceria, valor);
}

// Expects the text exactly as TpTipoCarroceriaToStr writes it: "FechadaOuBau" gives value 2.
TpTipoCarroceria StrToTpTipoCarroceria(const QString &texto)
{
    return DoTexto<TpTipoCarroceria>(kTexto_TpTipoCarroceria, texto, u"TpTipoCarroceria"_s);
}

QString TpTipoCarroceriaToCodigo(TpTipoCarroceria valor)
{
    return ParaCodigo(kCodigo_TpTipoCarroceria, valor);
}

TpTipoCarroceria CodigoToTpTipoCarroceria(bool &ok, const QString &codigo)
{
    return DoCodigo<TpTipoCarroceria>(kCodigo_TpTipoCarroceria, ok, codigo);
}

QString tpTipoCargaToStr(tpTipoCarga valor)
{
    return Texto(kTexto_tpTipoCarga, valor);
}

// Takes the same strings as CodigoTotpTipoCarga but throws on an unknown one instead of using a
// flag: "12" is accepted, "13" is not.
tpTipoCarga StrTotpTipoCarga(const QString &texto)
{
    return DoTexto<tpTipoCarga>(kTexto_tpTipoCarga, texto, u"tpTipoCarga"_s);
}

QString tpTipoCargaToCodigo(tpTipoCarga valor)
{
    return ParaCodigo(kCodigo_tpTipoCarga, valor);
}

// The variant for INI input, where an unknown code is left for the caller to handle through ok.
tpTipoCarga CodigoTotpTipoCarga(bool &ok, const QString &codigo)
{
    return DoCodigo<tpTipoCarga>(kCodigo_tpTipoCarga, ok, codigo);
}

// Gives the value as decimal text, "13" for the last entry; beyond the table the result is empty.
QString tpTipoDocumentoPamcardToStr(tpTipoDocumentoPamcard valor)
{
    return Texto(kTexto_tpTipoDocumentoPamcard, valor);
}
