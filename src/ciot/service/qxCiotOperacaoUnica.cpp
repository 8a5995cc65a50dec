#include "qxCiotOperacaoUnica.h"

#include "qxCiotBase.h"

#include "Controller.Ciot.h"
#include "UCarregando.h"
#include "db/Query.h"
#include "db/TravaSessao.h"
#include "uDM1.h"
#include "motor/qxMDFe.h"
#include "util/FiltroTexto.h"

#include <QCoreApplication>
#include <QEventLoop>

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

std::unique_ptr<TCiot> OutraLinhaDaOperacaoCiot(qint32 codCiot, const QString &numero)
{
    if (codCiot <= 0 || numero.trimmed().isEmpty())
        return {};
    Query q(TDM1::GetConn());
    q.SetSQL(u"select o.codciot from ciot c join ciot o on o.cod_documento = c.cod_documento"
             u" and lower(ciot_aparado(o.tipo_documento)) = lower(ciot_aparado(c.tipo_documento))"
             u" and o.codciot <> c.codciot and ciot_aparado(o.numero_ciot) = :numero"
             u" and upper(ciot_aparado(o.rota_usada)) <> 'EXTERNO'"
             u" where c.codciot = :codciot order by ciot_em_vigor(o.status) desc, o.codciot desc limit 1"_s);
    q.ParamByName(u"numero"_s).SetAsString(numero.trimmed());
    q.ParamByName(u"codciot"_s).SetAsInteger(codCiot);
    q.Open();
    return q.IsEmpty() ? nullptr : ControllerCiot::Obter(q.FieldAt(0).AsInteger());
}

bool DocumentoComTravaCiot(const QString &tipoDocumento, qint32 codDocumento)
{
    return IguaisUnica(tipoDocumento, u"MDFe"_s) && codDocumento > 0;
}

bool AguardarTravaCiot(TravaSessao &trava, int esperaMs, const std::function<void()> &aoAguardar)
{
    if (trava.Tentar())
        return true;
    AtualizaTextoCarregando(u"Aguardando outra estação que trabalha neste MDF-e..."_s);
    return TqxMDFe::EsperarTrava(trava, esperaMs, [&aoAguardar] {
        if (aoAguardar)
            aoAguardar();
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    });
}

QString MensagemTravaCiot()
{
    return u"Outra estação está trabalhando neste MDF-e (gerando ou conferindo um CIOT, ou transmitindo o MDF-e). "
           u"Nada foi enviado; tente de novo quando ela terminar."_s;
}
