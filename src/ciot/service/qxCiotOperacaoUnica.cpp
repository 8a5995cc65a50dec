#include "qxCiotOperacaoUnica.h"

#include "qxCiotBase.h"

#include "Controller.Ciot.h"
#include "db/Query.h"
#include "db/TravaSessao.h"
#include "uDM1.h"
#include "motor/qxMDFe.h"
#include "util/FiltroTexto.h"

#include <QApplication>

#include <optional>

using namespace Qt::StringLiterals;

namespace {
bool IguaisUnica(const QString &a, const QString &b)
{
    return a.trimmed().compare(b, Qt::CaseInsensitive) == 0;
}

// The row's columns as the parameters of the database's functions on a row.
void ParametrosDaLinhaUnica(Query &q, const TCiot &ciot)
{
    q.ParamByName(u"codciot"_s).SetAsInteger(ciot.Codciot);
    q.ParamByName(u"tipo"_s).SetAsString(ciot.Tipo_documento);
    q.ParamByName(u"rota"_s).SetAsString(ciot.Rota_usada);
    q.ParamByName(u"ipef"_s).SetAsString(ciot.Ipef_usada);
    q.ParamByName(u"id"_s).SetAsString(ciot.Id_operacao);
    q.ParamByName(u"numero"_s).SetAsString(ciot.Numero_ciot);
    q.ParamByName(u"ambiente"_s).SetAsString(ciot.Ambiente_usado);
    q.ParamByName(u"requisicao"_s).SetAsString(ciot.Request_payload);
}

bool RespostaLogicaUnica(Query &q)
{
    q.Open();
    return !q.IsEmpty() && q.FieldAt(0).AsBoolean();
}
} // namespace

bool LinhaVivaCiot(const TCiot &ciot)
{
    Query q(TDM1::GetConn());
    q.SetSQL(u"select ciot_linha_viva(:codciot, :tipo, :rota, :ipef, :status, :id, :numero, :ambiente, :requisicao)"_s);
    ParametrosDaLinhaUnica(q, ciot);
    q.ParamByName(u"status"_s).SetAsString(ciot.Status);
    return RespostaLogicaUnica(q);
}

bool DeclaradaAntesDosIdentificadoresCiot(const TCiot &ciot)
{
    if (ciot.Codciot <= 0)
        return false;
    Query q(TDM1::GetConn());
    q.SetSQL(u"select ciot_declarada_antes_dos_identificadores(:codciot, :tipo, :rota, :ipef, :id, :numero, :ambiente,"
             u" :requisicao)"_s);
    ParametrosDaLinhaUnica(q, ciot);
    return RespostaLogicaUnica(q);
}

std::unique_ptr<TCiot> OperacaoVivaCiot(const QString &tipoDocumento, qint32 codDocumento, const QString &contratante,
                                        qint32 preferida)
{
    Query q(TDM1::GetConn());
    q.SetSQL(u"select ciot_operacao_do_contratante(:tipo, :cod, :contratante, :preferida)"_s);
    q.ParamByName(u"tipo"_s).SetAsString(tipoDocumento);
    q.ParamByName(u"cod"_s).SetAsInteger(codDocumento);
    q.ParamByName(u"contratante"_s).SetAsString(SomenteNumeros(contratante));
    q.ParamByName(u"preferida"_s).SetAsInteger(preferida);
    q.Open();
    const qint32 achada = q.IsEmpty() || q.FieldAt(0).IsNull() ? 0 : q.FieldAt(0).AsInteger();
    return achada > 0 ? ControllerCiot::Obter(achada) : nullptr;
}

std::unique_ptr<TCiot> EmVigorDoContratanteCiot(const QString &tipoDocumento, qint32 codDocumento,
                                                const QString &contratante)
{
    Query q(TDM1::GetConn());
    q.SetSQL(u"select ciot_em_vigor_do_contratante(:tipo, :cod, :contratante)"_s);
    q.ParamByName(u"tipo"_s).SetAsString(tipoDocumento);
    q.ParamByName(u"cod"_s).SetAsInteger(codDocumento);
    q.ParamByName(u"contratante"_s).SetAsString(SomenteNumeros(contratante));
    q.Open();
    const qint32 achada = q.IsEmpty() || q.FieldAt(0).IsNull() ? 0 : q.FieldAt(0).AsInteger();
    return achada > 0 ? ControllerCiot::Obter(achada) : nullptr;
}

QString MensagemContratanteComCiot(const QString &contratante, const TCiot &emVigor, const QString &naoFeito,
                                   const QString &comoOutro)
{
    QString estado = emVigor.Status.trimmed();
    if (LinhaExternaCiot(emVigor))
        estado += u", registrado como externo"_s;
    return u"O contratante %1 já tem o CIOT %2 (%3) neste MDF-e; %4.\r\n%5"_s.arg(
        contratante.isEmpty() ? u"deste MDF-e"_s : contratante, emVigor.Numero_ciot.trimmed(), estado, naoFeito,
        comoOutro);
}

bool RegistrarCiotExterno(TCiot &ciot, int esperaMs, QString &motivo)
{
    motivo.clear();
    std::optional<TravaSessao> trava;
    if (DocumentoComTravaCiot(ciot.Tipo_documento, ciot.Cod_documento)) {
        trava.emplace(*TDM1::GetConn(), TqxMDFe::kClasseTravaMDFe, ciot.Cod_documento);
        bool desistiu = false;
        if (!AguardarTravaCiot(*trava, esperaMs, u"registrar o CIOT externo"_s, {}, &desistiu)) {
            motivo = desistiu ? TqxMDFe::TextoDesistencia()
                              : MensagemTravaCiot(u"O CIOT %1 não foi registrado"_s.arg(ciot.Numero_ciot.trimmed()));
            return false;
        }
    }
    const QString contratante = SomenteNumeros(ciot.Cnpjcpf_contratante);
    if (!contratante.isEmpty()) {
        if (const std::unique_ptr<TCiot> emVigor =
                EmVigorDoContratanteCiot(ciot.Tipo_documento, ciot.Cod_documento, contratante)) {
            motivo = MensagemContratanteComCiot(contratante, *emVigor,
                                                u"o CIOT %1 não foi registrado"_s.arg(ciot.Numero_ciot.trimmed()),
                                                u"Para registrar outro, cancele ou encerre o existente."_s);
            return false;
        }
    }
    ControllerCiot::Gravar(ciot);
    return true;
}

bool LinhaExternaCiot(const TCiot &ciot)
{
    return IguaisUnica(ciot.Rota_usada, u"Externo"_s);
}

std::unique_ptr<TObjectList<TCiot>> LinhasDaOperacaoCiot(const QString &tipoDocumento, qint32 codDocumento,
                                                         const QString &numeroCiot, bool soPrograma)
{
    std::unique_ptr<TObjectList<TCiot>> linhas =
        ControllerCiot::ListarPorNumero(tipoDocumento, codDocumento, numeroCiot);
    bool doPrograma = false;
    for (const auto &ciot : *linhas)
        doPrograma = doPrograma || !LinhaExternaCiot(*ciot);
    // The program's rows before an external record of the same number; an external one alone
    // only when the caller takes it.
    for (int i = linhas->Count() - 1; i >= 0; --i)
        if (LinhaExternaCiot(*(*linhas)[i]) && (doPrograma || soPrograma))
            linhas->Extract(i);
    return linhas;
}

std::unique_ptr<TCiot> LinhaDaOperacaoCiot(const QString &tipoDocumento, qint32 codDocumento,
                                           const QString &numeroCiot, bool soPrograma)
{
    const auto linhas = LinhasDaOperacaoCiot(tipoDocumento, codDocumento, numeroCiot, soPrograma);
    return ControllerCiot::EscolhePorStatus(*linhas, {u"Gerado"_s, u"Retificado"_s, u"Encerrado"_s});
}

QString MensagemNumeroForaDoDocumentoCiot(const QString &tipoDocumento, const QString &numeroCiot)
{
    const QString documento = IguaisUnica(tipoDocumento, u"MDFe"_s) ? u"neste MDF-e"_s : u"neste documento"_s;
    return u"O CIOT %1 não foi gerado por este sistema %2: a operação não foi enviada e nenhum registro foi "
           u"alterado."_s.arg(numeroCiot.trimmed(), documento);
}

bool DocumentoComTravaCiot(const QString &tipoDocumento, qint32 codDocumento)
{
    return IguaisUnica(tipoDocumento, u"MDFe"_s) && codDocumento > 0;
}

bool AguardarTravaCiot(TravaSessao &trava, int esperaMs, const QString &acao, const std::function<void()> &aoAguardar,
                       bool *desistiu)
{
    // In front of the screen that started it; no window for a program without screens.
    ISaidaStatusMDFe *janela =
        qobject_cast<QApplication *>(QCoreApplication::instance()) ? &TqxMDFe::JanelaDeEspera() : nullptr;
    const TEsperaTrava fim =
        TqxMDFe::AguardarOutraEstacao(trava, trava.Id(), acao, esperaMs, janela, aoAguardar);
    if (desistiu)
        *desistiu = fim == TEsperaTrava::Desistencia;
    return fim == TEsperaTrava::Obtida;
}

QString MensagemTravaCiot(const QString &naoFeito)
{
    return u"Outra estação está trabalhando neste MDF-e (gerando ou conferindo um CIOT, ou transmitindo o MDF-e). "
           u"%1; tente de novo quando ela terminar."_s.arg(naoFeito);
}
