#pragma once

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

QString TpEmitenteMDFeToStr(TTpEmitenteMDFe valor);
TTpEmitenteMDFe StrToTpEmitenteMDFe(bool &ok, const QString &codigo);

QString ModalMDFeToStr(TModalMDFe valor);
TModalMDFe StrToModalMDFe(bool &ok, const QString &codigo);

QString TransportadorMDFeToStr(TTransportadorMDFe valor);
TTransportadorMDFe StrToTransportadorMDFe(bool &ok, const QString &codigo);

QString RspSegMDFeToStr(TRspSegMDFe valor);
TRspSegMDFe StrToRspSegMDFe(bool &ok, const QString &codigo);
// The printed description: "EMITENTE" or "TOMADOR SERVICO".
QString RspSegMDFeToDescricao(TRspSegMDFe valor);

QString CargaToStr(TCarga valor);
TCarga StrToCarga(bool &ok, const QString &codigo);

QString IndPagToStr(TIndPag valor);
TIndPag StrToIndPag(bool &ok, const QString &codigo);

QString TpCompToStr(TComp valor);
TComp StrToTpComp(bool &ok, const QString &codigo);

QString TpValePedToStr(TtpValePed valor);
TtpValePed StrToTpValePed(bool &ok, const QString &codigo);

QString CategCombVeicToStr(TcategCombVeic valor);
TcategCombVeic StrToCategCombVeic(bool &ok, const QString &codigo);

QString TpAntecipToStr(TtpAntecip valor);
TtpAntecip StrToTpAntecip(bool &ok, const QString &codigo);

QString VersaoMDFeToStr(TVersaoMDFe valor);
TVersaoMDFe StrToVersaoMDFe(bool &ok, const QString &codigo);
// Exactly 1.0 or 3.0; anything else gives ve100 with ok false.
TVersaoMDFe DblToVersaoMDFe(bool &ok, double versao);
double VersaoMDFeToDbl(TVersaoMDFe valor);
// Version text of the modal group ("1.00" or "3.00").
QString VersaoModalMDFeToStr(TVersaoMDFe versao, TModalMDFe modal);

// Service name of the service-address lists; empty for the two URL layouts.
QString LayOutMDFeToServico(TLayOutMDFe valor);
TLayOutMDFe ServicoToLayOutMDFe(bool &ok, const QString &servico);
TSchemaMDFe LayOutMDFeToSchema(TLayOutMDFe valor);

// The schema's identifier without "sch": "consReciMDFe", "Erro".
QString SchemaMDFeToStr(TSchemaMDFe valor);
