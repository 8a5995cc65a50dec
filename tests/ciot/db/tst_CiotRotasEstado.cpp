#include "../DadosViagemTeste.h"
#include "CiotRotasFixture.h"

using namespace Qt::StringLiterals;

namespace {

enum class TRotaEstado { Agencia, EFrete, Pamcard };
enum class TPedidoEstado { Cancelar, Encerrar };
// What the peer holds before the refused request: the other request went through there (its
// answer lost), or it answers the state query with placeholder dates or protocols.
enum class TAntesEstado { Cancelado, Encerrado, DataFalsa };

struct TCasoEstado
{
    const char *nome;
    TRotaEstado rota;
    TAntesEstado antes;
    TPedidoEstado pedido;
    bool feito;           // the outcome reported to the user
    const char *linha;    // the row's status afterwards
    const char *noPar;    // the operation's state at the peer
    const char *mensagem; // a part of the message shown
};

// A cancellation or closure the peer refuses is settled by the state the peer holds, on every
// route: it is reported done only when the peer holds what was asked for; the row takes the
// state the peer holds, whichever it is; a placeholder in the state query settles nothing.
class CiotRotasEstado : public BancoCiotRotas, public ::testing::WithParamInterface<TCasoEstado>
{
protected:
    void SetUp() override
    {
        BancoCiot::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        PreparaRotas(kBridgeSequencial);
    }

    TCiotDadosViagem DadosEstado() const
    {
        return DadosViagemTeste(m_mdfe.codmdfe, m_mdfe.codcidadeCarrega, m_mdfe.codcidadeDescarga);
    }

    // The one operation the peer holds for the manifest, as "<number>:<state>".
    QString NoPar(TRotaEstado rota) const
    {
        const auto estado = [](bool cancelado, bool encerrado) {
            return cancelado ? u"Cancelado"_s : encerrado ? u"Encerrado"_s : u"Gerado"_s;
        };
        QStringList ops;
        if (rota == TRotaEstado::Agencia)
            for (const auto &op : m_agencia.Operacoes())
                ops << op.Numero + u':' + estado(op.Cancelada, op.Encerrada);
        else if (rota == TRotaEstado::EFrete)
            for (const auto &op : m_efrete.Operacoes())
                ops << op.Ciot + u':' + estado(op.Cancelada, op.Encerrada);
        else
            for (const auto &c : m_pamcard.Contratos())
                ops << c.Ciot + u':' + estado(c.Cancelado, c.Encerrado);
        return ops.join(u',');
    }

    // The request of the route whose answer is lost after the peer recorded it.
    void PerderEstado(TRotaEstado rota, TPedidoEstado pedido)
    {
        const bool cancelar = pedido == TPedidoEstado::Cancelar;
        if (rota == TRotaEstado::Agencia)
            m_agencia.PerderResposta(cancelar ? "CancelamentoOperacaoTransporte" : "EncerramentoOperacaoTransporte");
        else if (rota == TRotaEstado::EFrete)
            m_efrete.PerderResposta(cancelar ? "CancelarOperacaoTransporte" : "EncerrarOperacaoTransporte");
        else
            m_pamcard.PerderResposta(cancelar ? u"CancelTrip"_s : u"CloseFreightContract"_s);
    }

    // The next request is refused, and the state query after it answers with placeholders.
    void RecusarComDataFalsa(TRotaEstado rota, const QString &numero)
    {
        if (rota == TRotaEstado::Agencia) {
            const QByteArray recusa = R"({"Codigo":245,"Mensagem":"CIOT pendente de encerramento entre as partes"})";
            m_agencia.Responder("CancelamentoOperacaoTransporte", TAgenciaFalsa::Json(recusa));
            m_agencia.Responder("EncerramentoOperacaoTransporte", TAgenciaFalsa::Json(recusa));
            m_agencia.Responder("ConsultarCIOTGerado",
                                TAgenciaFalsa::Json(R"({"Codigo":111,"CodigoIdentificacaoOperacao":")" + numero.toUtf8()
                                                    + R"(","DataCancelamento":"0001-01-01T00:00:00",)"
                                                      R"("DataEncerramento":"0001-01-01T00:00:00"})"));
        } else if (rota == TRotaEstado::Pamcard) {
            m_pamcard.Enfileirar(TPamcardFalso::Retorno(
                {{u"mensagem.codigo"_s, u"1"_s}, {u"mensagem.descricao"_s, u"Viagem com pendencias"_s}}));
            m_pamcard.Enfileirar(TPamcardFalso::Retorno({{u"mensagem.codigo"_s, u"0"_s},
                                                         {u"mensagem.descricao"_s, u"Consulta realizada"_s},
                                                         {u"viagem.antt.ciot.numero"_s, numero},
                                                         {u"viagem.antt.ciot.encerramento.protocolo"_s, u"0"_s},
                                                         {u"viagem.antt.ciot.encerramento.data"_s, u"01/01/0001"_s},
                                                         {u"viagem.antt.ciot.cancelamento.protocolo"_s, u"CAN-9"_s},
                                                         {u"viagem.antt.ciot.cancelamento.data"_s, u"01/01/0001"_s}}));
        }
    }
};

TEST_P(CiotRotasEstado, RecusaResolvidaPeloEstadoNoPar)
{
    const TCasoEstado &c = GetParam();
    ConfiguraRotaCiot(c.rota == TRotaEstado::Agencia ? u"ANTT"_s : u"IPEF"_s,
                      c.rota == TRotaEstado::EFrete        ? u"EFRETE"_s
                          : c.rota == TRotaEstado::Pamcard ? u"PAMCARD"_s
                                                           : QString());
    QString numero;
    int codciot = 0;
    {
        TqxCiot ciot(0);
        TCiotResultado r;
        ASSERT_TRUE(ciot.Gerar(DadosEstado(), r)) << r.Mensagem.toStdString();
        numero = r.Numero;
        codciot = ciot.UltimoCodCiot();
    }
    const auto pede = [&](TPedidoEstado pedido, TCiotResultado &r) {
        TqxCiot ciot(0);
        const TCiotDadosViagem d = DadosEstado();
        return pedido == TPedidoEstado::Cancelar
            ? ciot.Cancelar(d.TpDocumento, d.CodDocumento, numero, u"Frete desfeito"_s, r)
            : ciot.Encerrar(d.TpDocumento, d.CodDocumento, numero, r);
    };
    if (c.antes == TAntesEstado::DataFalsa) {
        RecusarComDataFalsa(c.rota, numero);
    } else {
        const TPedidoEstado feito =
            c.antes == TAntesEstado::Cancelado ? TPedidoEstado::Cancelar : TPedidoEstado::Encerrar;
        PerderEstado(c.rota, feito);
        TCiotResultado r;
        EXPECT_FALSE(pede(feito, r));
        ASSERT_EQ(Valor(u"SELECT status FROM ciot WHERE codciot = %1"_s.arg(codciot)), u"Gerado"_s);
    }
    TCiotResultado r;
    EXPECT_EQ(pede(c.pedido, r), c.feito) << r.Mensagem.toStdString();
    EXPECT_EQ(r.Sucesso, c.feito);
    EXPECT_TRUE(r.Mensagem.contains(QString::fromUtf8(c.mensagem))) << r.Mensagem.toStdString();
    EXPECT_EQ(Valor(u"SELECT status FROM ciot WHERE codciot = %1"_s.arg(codciot)), QString::fromUtf8(c.linha));
    EXPECT_EQ(Valor(u"SELECT numero_ciot FROM ciot WHERE codciot = %1"_s.arg(codciot)), numero);
    EXPECT_EQ(NoPar(c.rota), numero + u':' + QString::fromUtf8(c.noPar));
    EXPECT_EQ(Valor(u"SELECT count(*) FROM ciot"_s), u"1"_s);
}

#define ESTADOS_CIOT(nome, r) \
    TCasoEstado{nome "_cancelar_ja_cancelado", \
                r, \
                TAntesEstado::Cancelado, \
                TPedidoEstado::Cancelar, \
                true, \
                "Cancelado", \
                "Cancelado", \
                "ja consta cancelado"}, \
        TCasoEstado{nome "_cancelar_ja_encerrado", \
                    r, \
                    TAntesEstado::Encerrado, \
                    TPedidoEstado::Cancelar, \
                    false, \
                    "Encerrado", \
                    "Encerrado", \
                    "ja consta encerrado"}, \
        TCasoEstado{nome "_encerrar_ja_cancelado", \
                    r, \
                    TAntesEstado::Cancelado, \
                    TPedidoEstado::Encerrar, \
                    false, \
                    "Cancelado", \
                    "Cancelado", \
                    "ja consta cancelado"}, \
        TCasoEstado \
    { \
        nome "_encerrar_ja_encerrado", r, TAntesEstado::Encerrado, TPedidoEstado::Encerrar, true, "Encerrado", \
            "Encerrado", "ja consta encerrado" \
    }

INSTANTIATE_TEST_SUITE_P(
    Rotas, CiotRotasEstado,
    ::testing::Values(ESTADOS_CIOT("agencia", TRotaEstado::Agencia), ESTADOS_CIOT("efrete", TRotaEstado::EFrete),
                      ESTADOS_CIOT("pamcard", TRotaEstado::Pamcard),
                      // Placeholder dates (and, on Pamcard, a zero closure protocol) settle nothing:
                      // the refusal stands and the row stays as it was.
                      TCasoEstado{"agencia_encerrar_data_falsa", TRotaEstado::Agencia, TAntesEstado::DataFalsa,
                                  TPedidoEstado::Encerrar, false, "Gerado", "Gerado", "245"},
                      TCasoEstado{"agencia_cancelar_data_falsa", TRotaEstado::Agencia, TAntesEstado::DataFalsa,
                                  TPedidoEstado::Cancelar, false, "Gerado", "Gerado", "245"},
                      TCasoEstado{"pamcard_encerrar_data_falsa", TRotaEstado::Pamcard, TAntesEstado::DataFalsa,
                                  TPedidoEstado::Encerrar, false, "Gerado", "Gerado", "Viagem com pendencias"}),
    [](const auto &info) { return std::string(info.param.nome); });

} // namespace
