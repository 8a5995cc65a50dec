#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

// Enumerations shared by the fiscal documents, their code tables and converters.
//
// Every enumeration with codes has three converters: XToStr (value to code), TryStrToX
// (exact comparison, letter case counts, nothing trimmed; false and the value untouched on a
// miss) and StrToX (throws EZORoException "Valor string inválido para <type>: <text>").

enum TZORoTipoAmbiente { taProducao, taHomologacao };
enum TZORoTipoEmissao { teNormal, teContingencia, teSCAN, teDPEC, teFSDA, teSVCAN, teSVCRS, teSVCSP, teOffLine };
enum TZORoProcessoEmissao {
    peAplicativoContribuinte, peAvulsaFisco, peAvulsaContribuinte, peContribuinteAplicativoFisco,
    peProvedorAssinaturaAutorizacao
};
enum TModal { mdRodoviario, mdAereo, mdAquaviario, mdFerroviario, mdDutoviario, mdMultimodal };
enum TIndicador { tiSim, tiNao };
enum TIndicadorEx { tieNenhum, tieSim, tieNao };
enum TSituacaoDFe { snAutorizado, snDenegado, snCancelado, snEncerrado };
enum TTipoNFe { tnEntrada, tnSaida };
enum TTipoRodado { trNaoAplicavel, trTruck, trToco, trCavaloMecanico, trVAN, trUtilitario, trOutros };
enum TTipoCarroceria { tcNaoAplicavel, tcAberta, tcFechada, tcGraneleira, tcPortaContainer, tcSider };
enum TUnidTransp { utRodoTracao, utRodoReboque, utNavio, utBalsa, utAeronave, utVagao, utOutros };
enum TUnidCarga { ucContainer, ucULD, ucPallet, ucOutros };
enum TtpProp { tpTACAgregado, tpTACIndependente, tpOutros };
enum TUnidMed { uM3, uKG, uTON, uUNIDADE, uLITROS, uMMBTU };
enum TTipoNavegacao { tnInterior, tnCabotagem };
enum TSchemaDFe {
    schresNFe, schresEvento, schprocNFe, schprocEventoNFe, schresCTe, schprocCTe, schprocCTeOS,
    schprocEventoCTe, schresMDFe, schprocMDFe, schprocEventoMDFe, schresBPe, schprocBPe,
    schprocEventoBPe, schprocGTVe, schprocCTeSimp
};
// Field kinds of the XML writer and reader bases and of the tag layer.
enum TZORoTipoCampo {
    tcStr, tcInt, tcInt64, tcDat, tcDatHor, tcEsp, tcDe1, tcDe2, tcDe3, tcDe4, tcDe5, tcDe6,
    tcDe7, tcDe8, tcDe10, tcHor, tcDatCFe, tcHorCFe, tcDatVcto, tcDatHorCFe, tcBool, tcStrOrig,
    tcNumStr, tcDatUSA, tcBoolStr, tcDatBol
};
// Decimal places of the kinds tcDe1 to tcDe10; -1 for every other kind.
int CasasDecimaisTipoCampo(TZORoTipoCampo tipo);

// When a writer adds the signature skeleton.
enum TZORoTagAssinatura { taSempre, taNunca, taSomenteSeAssinada, taSomenteParaNaoAssinada };
enum TZORoTipoImpressao {
    tiSemGeracao, tiRetrato, tiPaisagem, tiSimplificado, tiNFCe, tiMsgEletronica, tiSimplificadoTipo2
};
enum TZORoTipoEvento {
    teNaoMapeado, teCCe, teCancelamento, teManifDestConfirmacao, teManifDestCiencia,
    teManifDestDesconhecimento, teManifDestOperNaoRealizada, teEncerramento, teEPEC,
    teInclusaoCondutor, teMultiModal, teRegistroPassagem, teRegistroPassagemBRId, teEPECNFe,
    teRegistroCTe, teRegistroPassagemNFeCancelado, teRegistroPassagemNFeRFID, teCTeCancelado,
    teMDFeCancelado, teVistoriaSuframa, tePedProrrog1, tePedProrrog2, teCanPedProrrog1,
    teCanPedProrrog2, teEventoFiscoPP1, teEventoFiscoPP2, teEventoFiscoCPP1, teEventoFiscoCPP2,
    teRegistroPassagemNFe, teConfInternalizacao, teCTeAutorizado, teMDFeAutorizado,
    tePrestDesacordo, teGTV, teMDFeAutorizado2, teNaoEmbarque, teMDFeCancelado2,
    teMDFeAutorizadoComCTe, teRegPasNfeProMDFe, teRegPasNfeProMDFeCte, teRegPasAutMDFeComCte,
    teCancelamentoMDFeAutComCTe, teAverbacaoExportacao, teAutCteComplementar,
    teCancCteComplementar, teCTeSubstituicao, teCTeAnulacao, teLiberacaoEPEC,
    teLiberacaoPrazoCanc, teAutorizadoRedespacho, teautorizadoRedespIntermed,
    teAutorizadoSubcontratacao, teautorizadoServMultimodal, teCancSubst, teAlteracaoPoltrona,
    teComprEntrega, teCancComprEntrega, teInclusaoDFe, teAutorizadoSubstituicao,
    teAutorizadoAjuste, teLiberacaoPrazoCancelado, tePagamentoOperacao, teExcessoBagagem,
    teEncerramentoFisco, teComprEntregaNFe, teCancComprEntregaNFe, teAtorInteressadoNFe,
    teComprEntregaCTe, teCancComprEntregaCTe, teConfirmaServMDFe, teAlteracaoPagtoServMDFe,
    teCancPrestDesacordo, teInsucessoEntregaCTe, teCancInsucessoEntregaCTe,
    teInsucessoEntregaNFe, teCancInsucessoEntregaNFe, teConcFinanceira, teCancConcFinanceira,
    teRegistroPassagemMDFe, teCancGenerico, tePagIntegLibCredPresAdq, teImporALCZFM,
    tePerecPerdaRouboFurtoTranspContratFornec, teFornecNaoRealizPagAntec, teSolicApropCredPres,
    teDestItemConsPessoal, tePerecPerdaRouboFurtoTranspContratAqu,
    teAceiteDebitoApuracaoNotaCredito, teImobilizacaoItem, teSolicApropCredCombustivel,
    teSolicApropCredBensServicos, teManifPedTransfCredIBSSucessao,
    teManifPedTransfCredCBSSucessao, teAtualizacaoDataPrevisaoEntrega, teVinculoPgto,
    teCancVinculoPgto
};

#define ZORO_CONVERSORES(Nome, Tipo)                          \
    QString Nome##ToStr(Tipo valor);                          \
    bool TryStrTo##Nome(const QString &texto, Tipo &valor);   \
    Tipo StrTo##Nome(const QString &texto);

ZORO_CONVERSORES(TipoEmissao, TZORoTipoEmissao)
ZORO_CONVERSORES(TipoAmbiente, TZORoTipoAmbiente)
ZORO_CONVERSORES(ProcessoEmissao, TZORoProcessoEmissao)
ZORO_CONVERSORES(Modal, TModal)
ZORO_CONVERSORES(Indicador, TIndicador)
ZORO_CONVERSORES(IndicadorEx, TIndicadorEx)
ZORO_CONVERSORES(SituacaoDFe, TSituacaoDFe)
ZORO_CONVERSORES(TipoNFe, TTipoNFe)
ZORO_CONVERSORES(TipoRodado, TTipoRodado)
ZORO_CONVERSORES(TipoCarroceria, TTipoCarroceria)
ZORO_CONVERSORES(UnidTransp, TUnidTransp)
ZORO_CONVERSORES(UnidCarga, TUnidCarga)
ZORO_CONVERSORES(TpProp, TtpProp)
ZORO_CONVERSORES(UnidMed, TUnidMed)
ZORO_CONVERSORES(TipoNavegacao, TTipoNavegacao)
#undef ZORO_CONVERSORES

// The value paired with the first text equal to the given one, letter case ignored, and ok
// true; the first value and ok false when none is.
template<typename T>
T StrToEnumerado(bool &ok, const QString &texto, const QStringList &textos, const QList<T> &valores)
{
    for (qsizetype i = 0; i < textos.size() && i < valores.size(); ++i) {
        if (textos.at(i).compare(texto, Qt::CaseInsensitive) == 0) {
            ok = true;
            return valores.at(i);
        }
    }
    ok = false;
    return valores.value(0);
}

// The text paired with the value (the last pair when several hold it); empty when none does.
template<typename T>
QString EnumeradoToStr(const T &valor, const QStringList &textos, const QList<T> &valores)
{
    QString achado;
    for (qsizetype i = 0; i < textos.size() && i < valores.size(); ++i)
        if (valores.at(i) == valor)
            achado = textos.at(i);
    return achado;
}

// The schema of a schema name such as "resMDFe_v1.01.xsd" or "procEventoMDFe". Throws
// EZORoException "\"sch<name>\" não é um valor TSchemaDFe válido.".
TSchemaDFe StrToSchemaDFe(const QString &nome);
QString SchemaDFeToStr(TSchemaDFe schema);   // "resNFe", ... without "sch"

QString TipoEventoToStr(TZORoTipoEvento tipo);    // the six-digit code
QString TipoEventoToNome(TZORoTipoEvento tipo);   // the name, also the event's folder

// Converts an event code of one document family; sets ok false on a miss.
using TConversorTipoEvento = std::function<TZORoTipoEvento(bool &ok, const QString &codigo)>;

// Registers the family's converter at start-up; the first registration of a group (letter
// case ignored) stays, later ones are ignored. Not guarded: call it before reading events.
void RegistrarConversorTipoEvento(const TConversorTipoEvento &conversor, const QString &grupo);
// The event type that the group's converter gives; teNaoMapeado, ok untouched, when nobody
// registered the group.
TZORoTipoEvento StrToTipoEvento(bool &ok, const QString &codigo, const QString &grupo);
