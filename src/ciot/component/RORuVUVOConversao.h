/*
 * Gives the CIOT component one fixed set of values for operations, account and payment types,
 * cargo, vehicles and layouts, with free functions that translate them at its edges. Text and
 * codes coming in become enum values through the StrTo and CodigoTo functions, and values going
 * out become text through the ToStr, ToCodigo and ToServico ones. No enumerator has an explicit
 * number, so its position in the list is its value, and the first place matters doubly because a
 * failed code lookup returns it. Not every enum has both directions or all forms.
 */
#pragma once

#include <QString>

// Enumerations of the CIOT component and their three text forms: the provider text (messages
// and answers), the INI code (contract INI text) and the service name of a message layout.
// StrTo<E> raise EZORoException "Valor string inválido para <E>: <text>"; CodigoTo<E> never
// raise: ok false and the value of ordinal 0 for an unknown code.

enum TStatusRORuVUVO { stCIOTIdle, stCIOTEnviar, stCIOTRetEnviar, stCIOTEmail, stCIOTEnvioWebService };
enum TSchemaCIOT { schErro, schEnviar };
// The ordinal of ve500 is 0, not 5, so a cast does not give the version number; VersaoCIOTToInt
// does, and its 0 means no known version.
enum TVersaoCIOT { ve500 };
enum TCIOTIntegradora { iNone, ieFrete, iRepom, iPamcard, iANTT };
enum TLayOutCIOT {
    LayeFreteLogon,
    layeFreteProprietarios,
    LayeFreteVeiculos,
    LayeFreteMotoristas,
    LayeFreteOperacaoTransporte,
    LayeFreteFaturamentoTransportadora,
    LayPamcard,
    LayANTT
};

// The ordinals run from 0 for opLogin to 32 for opConsultarCIOTGerado, the same range
// IntToTpOperacao accepts; opAdicionar, for example, is 5. A value inserted in the middle
// renumbers all that follow, and one added at the end needs that upper limit raised.
enum TpOperacao {
    opLogin,
    opLogout,
    opGravarProprietario,
    opGravarVeiculo,
    opGravarMotorista,
    opAdicionar,
    opAdicionarViagem,
    opAdicionarPagamento,
    opObterCodigoIOT,
    opObterPdf,
    opRetificar,
    opCancelar,
    opCancelarPagamento,
    opEncerrar,
    opConsultarTipoCarga,
    opAlterarDataLiberacaoPagamento,
    opRegistrarQtdeMercadoriaDesembarque,
    opRegistrarPagamentoQuitacao,
    opIncluirRota,
    opRoteirizar,
    opIncluirCartaoPortador,
    opConsultaViagem,
    opConsultaParcela,
    opConsultarCartao,
    opConsultarConta,
    opConsultarFavorecido,
    opConsultarFrota,
    opConsultarRNTRC,
    opConsultarTAG,
    opPagamentoPedagio,
    opConsultarSituacaoTransportador,
    opConsultarExcecao,
    opConsultarCIOTGerado,
};

enum tpTipoConta { tcIndefinido, tcContaCorrente, tcContaPoupanca, tcContaPagamentos };
enum tpTipoEmbalagem {
    teIndefinido,
    teBigbag,
    tePallet,
    teGranel,
    teContainer,
    teSaco,
    teCaixa,
    teUnitario,
    teFardo,
    teTanque
};
// These enumerators carry no prefix and the enum is unscoped, so short names such as Frota and
// Padrao are taken for every file that includes this header.
enum TpTipoViagem { Indefinido, Padrao, TAC_Agregado, Frota, Fracionado };
enum TpTipoPagamento { TransferenciaBancaria, eFRETE, Parceiro, Outros, DepositoAgendado };
enum TpTipoCategoriaPagamento { tcpAdiantamento, tcpEstadia, tcpQuitacao, tcpSemCategoria, tcpFrota };
enum TpUnidadeDeMedidaDaMercadoria { umIndefinido, umTonelada, umKg };
enum TpViagemTipoDeCalculo { SemQuebra, QuebraSomenteUltrapassado, QuebraIntegral };
enum TpTipoProporcao { tpNenhum, tpPorcentagem, tpValorAbsoluto };
enum TpDiferencaFrete { SemDiferenca, SomenteUltrapassado, Integral };
enum TpDiferencaFreteBaseCalculo { QuantidadeDesembarque, QuantidadeMenor };
enum TpEntregaDocumentacao { edNenhum, edRedeCredenciada, edCliente };
// The tp prefix is shared with TpTipoProporcao, TpTipoProprietario and tpTipoCarga, all unscoped.
// A new value must have a name none of them uses, or the header does not compile.
enum tpTipoPessoa { tpIndefinido, tpFisica, tpJuridica };
enum TpTipoProprietario { tpTAC, tpETC, tpCTC };
enum tpEstadoCIOT { ecEmViagem, ecEncerrado, ecCancelado };
// Scoped: the fiscal-document base declares values of the same names for the MDF-e.
enum class TpTipoRodado { trNaoAplicavel, trTruck, trToco, trCavalo };
// Being scoped, its values must be written in full, as TpTipoCarroceria::tcAberta, and do not
// convert to int without a cast.
enum class TpTipoCarroceria { tcNaoAplicavel, tcAberta, tcFechadaOuBau, tcGranelera, tcPortaContainer, tcSider };
// The five tpPerigosa values repeat ordinals 1 to 5 in the same order, six places later:
// tpGranelsolido is 1 and tpPerigosaGranelSolido is 7. Neogranel and pressurized bulk have no such
// counterpart.
enum tpTipoCarga {
    tpNaoAplicavel,
    tpGranelsolido,
    tpGranelLiquido,
    tpFrigorificada,
    tpConteinerizada,
    tpCargaGeral,
    tpNeogranel,
    tpPerigosaGranelSolido,
    tpPerigosaGranelLiquido,
    tpPerigosaCargaFrigorificada,
    tpPerigosaConteinerizada,
    tpPerigosaCargaGeral,
    tpGranelPressurizada
};
enum tpTipoDocumentoPamcard {
    tdpNaoAplicavel,
    tdpManifesto,
    tdpRomaneio,
    tdpPlanoViagem,
    tdpAWB,
    tdpConhecimento,
    tdpNotaFiscal,
    tdpDocumentoProprioCliente,
    tdpNumeroPedido,
    tdpOrdemVenda,
    tdpNumeroLoad,
    tdpOrdemColeta,
    tdpAutorizacaoCarregamento,
    tdpAutorizacaoSaida
};

QString LayOutCIOTToServico(TLayOutCIOT layout);
int VersaoCIOTToInt(TVersaoCIOT versao);    // 5 for ve500, 0 otherwise
double VersaoCIOTToDbl(TVersaoCIOT versao); // 5.0 for ve500, 0 otherwise

int TpOperacaoToInt(TpOperacao operacao);
// Throws EZORoException "Valor inteiro inválido para TpOperacao: <n>" outside 0 to 32.
TpOperacao IntToTpOperacao(int valor);
// The value name without "op": "Adicionar" for opAdicionar.
QString TpOperacaoToStr(TpOperacao operacao);

int tpTipoContaToInt(tpTipoConta tipo);

QString tpTipoContaToStr(tpTipoConta valor);
QString tpTipoContaToCodigo(tpTipoConta valor);
// An unknown code gives tcIndefinido, which is also a value in its own right, so only ok tells a
// bad code from an undefined account type.
tpTipoConta CodigoTotpTipoConta(bool &ok, const QString &codigo);
QString tpTipoEmbalagemToStr(tpTipoEmbalagem valor);
QString tpTipoEmbalagemToCodigo(tpTipoEmbalagem valor);
tpTipoEmbalagem CodigoTotpTipoEmbalagem(bool &ok, const QString &codigo);
QString TpTipoViagemToStr(TpTipoViagem valor);
QString TpTipoViagemToCodigo(TpTipoViagem valor);
TpTipoViagem CodigoToTpTipoViagem(bool &ok, const QString &codigo);
QString TpTipoPagamentoToStr(TpTipoPagamento valor);
QString TpTipoPagamentoToCodigo(TpTipoPagamento valor);
// Ordinal 0 here is a real choice, not an undefined one: an unknown code comes back as
// TransferenciaBancaria. A caller that ignores ok would go on with a bank transfer nobody asked
// for. The same holds for TpTipoCategoriaPagamento, where the fallback is tcpAdiantamento.
TpTipoPagamento CodigoToTpTipoPagamento(bool &ok, const QString &codigo);
QString TpTipoCategoriaPagamentoToStr(TpTipoCategoriaPagamento valor);
QString TpTipoCategoriaPagamentoToCodigo(TpTipoCategoriaPagamento valor);
TpTipoCategoriaPagamento CodigoToTpTipoCategoriaPagamento(bool &ok, const QString &codigo);
QString TpUnidadeDeMedidaDaMercadoriaToStr(TpUnidadeDeMedidaDaMercadoria valor);
QString TpUnidadeDeMedidaDaMercadoriaToCodigo(TpUnidadeDeMedidaDaMercadoria valor);
TpUnidadeDeMedidaDaMercadoria CodigoToTpUnidadeDeMedidaDaMercadoria(bool &ok, const QString &codigo);
QString TpViagemTipoDeCalculoToStr(TpViagemTipoDeCalculo valor);
QString TpViagemTipoDeCalculoToCodigo(TpViagemTipoDeCalculo valor);
TpViagemTipoDeCalculo CodigoToTpViagemTipoDeCalculo(bool &ok, const QString &codigo);
QString TpTipoProporcaoToStr(TpTipoProporcao valor);
QString TpTipoProporcaoToCodigo(TpTipoProporcao valor);
TpTipoProporcao CodigoToTpTipoProporcao(bool &ok, const QString &codigo);
QString TpDiferencaFreteToStr(TpDiferencaFrete valor);
QString TpDiferencaFreteToCodigo(TpDiferencaFrete valor);
TpDiferencaFrete CodigoToTpDiferencaFrete(bool &ok, const QString &codigo);
QString TpDiferencaFreteBaseCalculoToStr(TpDiferencaFreteBaseCalculo valor);
QString TpDiferencaFreteBaseCalculoToCodigo(TpDiferencaFreteBaseCalculo valor);
TpDiferencaFreteBaseCalculo CodigoToTpDiferencaFreteBaseCalculo(bool &ok, const QString &codigo);
QString TpEntregaDocumentacaoToStr(TpEntregaDocumentacao valor);
QString TpEntregaDocumentacaoToCodigo(TpEntregaDocumentacao valor);
TpEntregaDocumentacao CodigoToTpEntregaDocumentacao(bool &ok, const QString &codigo);
QString tpTipoPessoaToCodigo(tpTipoPessoa valor);
tpTipoPessoa CodigoTotpTipoPessoa(bool &ok, const QString &codigo);
// Text is the only form declared for this type, and only for reading. Unknown text raises instead
// of falling back to tpTAC, so the caller must be ready for the exception.
TpTipoProprietario StrToTpTipoProprietario(const QString &texto);
tpEstadoCIOT StrTotpEstadoCIOT(const QString &texto);
QString TpTipoRodadoToStr(TpTipoRodado valor);
TpTipoRodado StrToTpTipoRodado(const QString &texto);
QString TpTipoRodadoToCodigo(TpTipoRodado valor);
TpTipoRodado CodigoToTpTipoRodado(bool &ok, const QString &codigo);
QString TpTipoCarroceriaToStr(TpTipoCarroceria valor);
TpTipoCarroceria StrToTpTipoCarroceria(const QString &texto);
QString TpTipoCarroceriaToCodigo(TpTipoCarroceria valor);
TpTipoCarroceria CodigoToTpTipoCarroceria(bool &ok, const QString &codigo);
QString tpTipoCargaToStr(tpTipoCarga valor);
// The two readers of this type fail differently: unknown text raises here, while
// CodigoTotpTipoCarga returns tpNaoAplicavel with ok false. Swapping one for the other changes the
// error handling the caller needs.
tpTipoCarga StrTotpTipoCarga(const QString &texto);
QString tpTipoCargaToCodigo(tpTipoCarga valor);
tpTipoCarga CodigoTotpTipoCarga(bool &ok, const QString &codigo);
QString tpTipoDocumentoPamcardToStr(tpTipoDocumentoPamcard valor);
