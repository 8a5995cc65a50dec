#pragma once

#include "REZaVOv.Conversao.h"

#include <QString>

// Enumerations of the MDF-e alone and their layout codes. Text-to-value converters never
// throw: on a miss they return the first value of their table and leave `ok` false.
// Letter case is ignored, blanks are not trimmed.

enum class TTpEmitenteMDFe { teTransportadora, teTranspCargaPropria, teTranspCTeGlobalizado };
enum class TModalMDFe { moRodoviario, moAereo, moAquaviario, moFerroviario };
enum class TTransportadorMDFe { ttNenhum, ttETC, ttTAC, ttCTC };
enum class TRspSegMDFe { rsEmitente, rsTomadorServico };

enum class TCarga {
    tcGranelSolido,
    tcGranelLiquido,
    tcFrigorificada,
    tcConteinerizada,
    tcCargaGeral,
    tcNeogranel,
    tcPerigosaGranelSolido,
    tcPerigosaGranelLiquido,
    tcPerigosaCargaFrigorificada,
    tcPerigosaConteinerizada,
    tcPerigosaCargaGeral,
    tcGranelPressurizada,
};

enum class TIndPag { ipVista, ipPrazo };
enum class TComp { tcValePedagio, tcImpostos, tcDespesas, tcFrete, tcOutros };
enum class TtpValePed { tvpNenhum, tvpTAG, tvpCupom, tvpCartao, tvpLeituraPlaca };

enum class TcategCombVeic {
    tcNenhum,
    tcVeicCom2Eixos,
    tcVeicCom3Eixos,
    tcVeicCom4Eixos,
    tcVeicCom5Eixos,
    tcVeicCom6Eixos,
    tcVeicCom7Eixos,
    tcVeicCom8Eixos,
    tcVeicCom9Eixos,
    tcVeicCom10Eixos,
    tcVeicComAcima10Eixos,
};

enum class TtpAntecip { taNenhum, taNaoPermiteAntecipar, taPermiteAntecipar, taPermiteAnteciparComConfirmacao };

enum class TVersaoMDFe { ve100, ve300 };

enum class TLayOutMDFe {
    LayMDFeRecepcao,
    LayMDFeRetRecepcao,
    LayMDFeConsulta,
    LayMDFeStatusServico,
    LayMDFeEvento,
    LayMDFeConsNaoEnc,
    LayMDFeDistDFeInt,
    LayMDFeRecepcaoSinc,
    LayMDFeURLQRCode,
    LayURLConsultaMDFe,
};

enum class TSchemaMDFe {
    schErro,
    schMDFe,
    schEventoMDFe,
    schconsReciMDFe,
    schconsSitMDFe,
    schconsStatServMDFe,
    schmdfeModalAereo,
    schmdfeModalAquaviario,
    schmdfeModalFerroviario,
    schmdfeModalRodoviario,
    schevCancMDFe,
    schevEncMDFe,
    schevIncCondutorMDFe,
    schdistDFeInt,
    schconsMDFeNaoEnc,
    schevInclusaoDFeMDFe,
    schevPagtoOperMDFe,
    schevConfirmaServMDFe,
    schevAlteracaoPagtoServMDFe,
};

// State reported by the MDF-e component; it has no code.
enum class TStatusROZaZEDo {
    stMDFeIdle,
    stMDFeStatusServico,
    stMDFeRecepcao,
    stMDFeRetRecepcao,
    stMDFeConsulta,
    stMDFeRecibo,
    stMDFeEmail,
    stMDFeEvento,
    stMDFeDistDFeInt,
    stMDFeEnvioWebService,
};

// Each pair: value to code (empty for a value outside the table) and code to value.
#define ROZAZEDO_CONVERSORES(ParaTexto, DeTexto, Tipo) \
    QString ParaTexto(Tipo valor);                       \
    Tipo DeTexto(bool &ok, const QString &codigo);

ROZAZEDO_CONVERSORES(TpEmitenteMDFeToStr, StrToTpEmitenteMDFe, TTpEmitenteMDFe)

ROZAZEDO_CONVERSORES(ModalMDFeToStr, StrToModalMDFe, TModalMDFe)

ROZAZEDO_CONVERSORES(TransportadorMDFeToStr, StrToTransportadorMDFe, TTransportadorMDFe)

ROZAZEDO_CONVERSORES(RspSegMDFeToStr, StrToRspSegMDFe, TRspSegMDFe)
// The printed description: "EMITENTE" or "TOMADOR SERVICO".
QString RspSegMDFeToDescricao(TRspSegMDFe valor);

ROZAZEDO_CONVERSORES(CargaToStr, StrToCarga, TCarga)

ROZAZEDO_CONVERSORES(IndPagToStr, StrToIndPag, TIndPag)

ROZAZEDO_CONVERSORES(TpCompToStr, StrToTpComp, TComp)

// The high-performance indicator has codes of its own: tiSim "1", tiNao the empty text.
ROZAZEDO_CONVERSORES(IndAltoDesempToStr, StrToIndAltoDesemp, TIndicador)

ROZAZEDO_CONVERSORES(TpValePedToStr, StrToTpValePed, TtpValePed)

ROZAZEDO_CONVERSORES(CategCombVeicToStr, StrToCategCombVeic, TcategCombVeic)

ROZAZEDO_CONVERSORES(TpAntecipToStr, StrToTpAntecip, TtpAntecip)

ROZAZEDO_CONVERSORES(VersaoMDFeToStr, StrToVersaoMDFe, TVersaoMDFe)
// Exactly 1.0 or 3.0; anything else gives ve100 with ok false.
TVersaoMDFe DblToVersaoMDFe(bool &ok, double versao);
double VersaoMDFeToDbl(TVersaoMDFe valor);
// Version text of the modal group ("1.00" or "3.00").
QString VersaoModalMDFeToStr(TVersaoMDFe versao, TModalMDFe modal);

// Service name of the service-address lists; empty for the two URL layouts.
ROZAZEDO_CONVERSORES(LayOutMDFeToServico, ServicoToLayOutMDFe, TLayOutMDFe)
TSchemaMDFe LayOutMDFeToSchema(TLayOutMDFe valor);

// The schema's identifier without "sch": "consReciMDFe", "Erro".
QString SchemaMDFeToStr(TSchemaMDFe valor);

#undef ROZAZEDO_CONVERSORES

// The shared event type of an MDF-e event code (tpEvento); teNaoMapeado with ok false on a miss.
TZORoTipoEvento StrToTipoEventoMDFe(bool &ok, const QString &codigo);

// Registers StrToTipoEventoMDFe for the group "MDFe". The program calls it once at start-up,
// before any event answer is read; calling it again changes nothing.
void RegistrarConversoesMDFe();
