#include "../DadosViagemTeste.h"
#include "CiotRotasFixture.h"

#include "util/FusoHorario.h"
#include "util/Relogio.h"

using namespace Qt::StringLiterals;

namespace {

enum class TRotaEstado { Agencia, EFrete, Pamcard };
enum class TPedidoEstado { Cancelar, Encerrar, Retificar };
// What the peer holds before the refused request: the other request went through there (its
// answer lost), or it answers the state query with placeholder dates or protocols.
// Vigente: the agency names the CIOT in force, beside real dates of a cancellation and a closure.
// ConsultaRecusada: the peer refuses the request and then the state query too.
enum class TAntesEstado { Cancelado, Encerrado, DataFalsa, Vigente, ConsultaRecusada };

struct TCasoEstado
{
    const char *nome;
    TRotaEstado rota;
    TAntesEstado antes;
    TPedidoEstado pedido;
    bool feito;           // the outcome reported to the user
    const char *linha;    // the row's status afterwards
    const char *noPar;    // the operation's state at the peer
    const char *mensagem; // a part of the message shown, <n> standing for the CIOT's number
};

// The routes prepared, with what each peer holds and how to make it lose or refuse.
class BancoCiotEstado : public BancoCiotRotas
{
protected:
    void SetUp() override
    {
        BancoCiot::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        PreparaRotas(kBridgeSequencial);
    }
    void TearDown() override
    {
        DefineRelogio({});
        BancoCiotRotas::TearDown();
    }

    void ConfiguraRotaEstado(TRotaEstado rota)
    {
        ConfiguraRotaCiot(rota == TRotaEstado::Agencia ? u"ANTT"_s : u"IPEF"_s,
                          rota == TRotaEstado::EFrete        ? u"EFRETE"_s
                              : rota == TRotaEstado::Pamcard ? u"PAMCARD"_s
                                                             : QString());
    }
    // A CIOT generated through the facade: its number, and the code of its row.
    int Gera(QString &numero)
    {
        TqxCiot ciot(0);
        TCiotResultado r;
        EXPECT_TRUE(ciot.Gerar(DadosEstado(), r)) << r.Mensagem.toStdString();
        numero = r.Numero;
        return ciot.UltimoCodCiot();
    }
    // A cancellation (with the reason) or a closure of the CIOT through the facade.
    bool Pede(TPedidoEstado pedido, const QString &numero, TCiotResultado &r,
              const QString &motivo = u"Frete desfeito"_s)
    {
        TqxCiot ciot(0);
        const TCiotDadosViagem d = DadosEstado();
        switch (pedido) {
        case TPedidoEstado::Cancelar: return ciot.Cancelar(d.TpDocumento, d.CodDocumento, numero, motivo, r);
        case TPedidoEstado::Encerrar: return ciot.Encerrar(d.TpDocumento, d.CodDocumento, numero, r);
        case TPedidoEstado::Retificar: break;
        }
        return ciot.Retificar(d, numero, r);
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

    // The next request is refused, and the state query after it answers with placeholders (on the
    // agency, vigente: the CIOT in force, with real dates).
    void RecusarComDataFalsa(TRotaEstado rota, const QString &numero, bool vigente = false)
    {
        if (rota == TRotaEstado::Agencia) {
            const QByteArray recusa = R"({"Codigo":245,"Mensagem":"CIOT pendente de encerramento entre as partes"})";
            m_agencia.Responder("CancelamentoOperacaoTransporte", TAgenciaFalsa::Json(recusa));
            m_agencia.Responder("EncerramentoOperacaoTransporte", TAgenciaFalsa::Json(recusa));
            m_agencia.Responder("RetificacaoOperacaoTransporte", TAgenciaFalsa::Json(recusa));
            const QByteArray datas = vigente ? R"("Situacao":"Vigente","DataCancelamento":"2024-03-02T10:00:00",)"
                                               R"("DataEncerramento":"2024-03-02T10:00:00"})"
                                             : R"("DataCancelamento":"0001-01-01T00:00:00",)"
                                               R"("DataEncerramento":"0001-01-01T00:00:00"})";
            m_agencia.Responder("ConsultarCIOTGerado",
                                TAgenciaFalsa::Json(R"({"Codigo":111,"CodigoIdentificacaoOperacao":")" + numero.toUtf8()
                                                    + R"(",)" + datas));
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

    // The next cancellation or closure is refused, and so is the state query after it.
    void RecusarComConsultaRecusada(TRotaEstado rota)
    {
        if (rota == TRotaEstado::Agencia) {
            const QByteArray recusa = R"({"Codigo":245,"Mensagem":"CIOT pendente de encerramento entre as partes"})";
            m_agencia.Responder("CancelamentoOperacaoTransporte", TAgenciaFalsa::Json(recusa));
            m_agencia.Responder("EncerramentoOperacaoTransporte", TAgenciaFalsa::Json(recusa));
            m_agencia.Responder(
                "ConsultarCIOTGerado",
                TAgenciaFalsa::Json(R"({"Codigo":300,"Mensagem":"Consulta temporariamente suspensa"})"));
        } else if (rota == TRotaEstado::EFrete) {
            m_efrete.Resultado("CancelarOperacaoTransporte", TEFreteFalso::Recusa("Operacao em analise", "50"));
            m_efrete.Resultado("EncerrarOperacaoTransporte", TEFreteFalso::Recusa("Operacao em analise", "50"));
            m_efrete.Resultado("ObterCodigoIdentificacaoOperacaoTransportePorIdOperacaoCliente",
                               TEFreteFalso::Recusa("Consulta temporariamente suspensa", "99"));
        }
    }
};

// A cancellation or closure the peer refuses is settled by the state the peer holds, on every
// route: it is reported done only when the peer holds what was asked for; the row takes the
// state the peer holds, whichever it is; a placeholder in the state query settles nothing.
class CiotRotasEstado : public BancoCiotEstado, public ::testing::WithParamInterface<TCasoEstado>
{ };

TEST_P(CiotRotasEstado, RecusaResolvidaPeloEstadoNoPar)
{
    const TCasoEstado &c = GetParam();
    ConfiguraRotaEstado(c.rota);
    QString numero;
    const int codciot = Gera(numero);
    ASSERT_GT(codciot, 0);
    const auto pede = [&](TPedidoEstado pedido, TCiotResultado &r) { return Pede(pedido, numero, r); };
    if (c.antes == TAntesEstado::DataFalsa || c.antes == TAntesEstado::Vigente) {
        RecusarComDataFalsa(c.rota, numero, c.antes == TAntesEstado::Vigente);
    } else if (c.antes == TAntesEstado::ConsultaRecusada) {
        RecusarComConsultaRecusada(c.rota);
    } else {
        const TPedidoEstado feito =
            c.antes == TAntesEstado::Cancelado ? TPedidoEstado::Cancelar : TPedidoEstado::Encerrar;
        PerderEstado(c.rota, feito);
        TCiotResultado r;
        EXPECT_FALSE(pede(feito, r));
        ASSERT_EQ(Valor(u"SELECT status FROM ciot WHERE codciot = %1"_s.arg(codciot)), u"Gerado"_s);
    }
    // The program's clock runs most of a day ahead of the peer's: a row that moves takes the
    // agency's own date of the state, the moment it reports.
    const QDateTime adiantado = QDateTime::currentDateTime().addSecs(20 * 3600);
    DefineRelogio([adiantado] { return adiantado; });
    TCiotResultado r;
    EXPECT_EQ(pede(c.pedido, r), c.feito) << r.Mensagem.toStdString();
    EXPECT_EQ(r.Sucesso, c.feito);
    if (c.rota == TRotaEstado::Agencia && (c.antes == TAntesEstado::Cancelado || c.antes == TAntesEstado::Encerrado)) {
        const QString coluna =
            c.antes == TAntesEstado::Cancelado ? u"data_cancelamento"_s : u"data_encerramento"_s;
        const QDateTime data = QDateTime::fromString(
            Valor(u"SELECT to_char(%1, 'YYYY-MM-DD HH24:MI:SS') FROM ciot WHERE codciot = %2"_s.arg(coluna).arg(codciot)),
            u"yyyy-MM-dd HH:mm:ss"_s);
        ASSERT_TRUE(data.isValid());
        EXPECT_LT(qAbs(data.secsTo(QDateTime::currentDateTime())), 2 * 3600) << data.toString().toStdString();
    }
    EXPECT_TRUE(r.Mensagem.contains(QString::fromUtf8(c.mensagem).replace(u"<n>"_s, numero)))
        << r.Mensagem.toStdString();
    // Only what is known: a failed state query is never told as one that found nothing.
    EXPECT_FALSE(r.Mensagem.contains(u"não informou o CIOT"_s)) << r.Mensagem.toStdString();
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
                "O CIOT nº <n> ja consta cancelado"}, \
        TCasoEstado{nome "_cancelar_ja_encerrado", \
                    r, \
                    TAntesEstado::Encerrado, \
                    TPedidoEstado::Cancelar, \
                    false, \
                    "Encerrado", \
                    "Encerrado", \
                    "O CIOT nº <n> ja consta encerrado"}, \
        TCasoEstado{nome "_encerrar_ja_cancelado", \
                    r, \
                    TAntesEstado::Cancelado, \
                    TPedidoEstado::Encerrar, \
                    false, \
                    "Cancelado", \
                    "Cancelado", \
                    "O CIOT nº <n> ja consta cancelado"}, \
        TCasoEstado \
    { \
        nome "_encerrar_ja_encerrado", r, TAntesEstado::Encerrado, TPedidoEstado::Encerrar, true, "Encerrado", \
            "Encerrado", "O CIOT nº <n> ja consta encerrado" \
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
                      // The agency holds it in force: the refusal stands, the row stays in force.
                      TCasoEstado{"agencia_encerrar_vigente", TRotaEstado::Agencia, TAntesEstado::Vigente,
                                  TPedidoEstado::Encerrar, false, "Gerado", "Gerado", "245"},
                      TCasoEstado{"agencia_cancelar_vigente", TRotaEstado::Agencia, TAntesEstado::Vigente,
                                  TPedidoEstado::Cancelar, false, "Gerado", "Gerado", "245"},
                      // Found in force, a refused retification may still have been applied earlier.
                      TCasoEstado{"agencia_retificar_vigente", TRotaEstado::Agencia, TAntesEstado::Vigente,
                                  TPedidoEstado::Retificar, false, "Gerado", "Gerado",
                                  "Consultado em seguida, a ANTT tem o CIOT nº <n> em vigor, o que não diz se a "
                                  "retificação foi aplicada: ela pode ter sido."},
                      // The state query refused: its own reason, never that nothing was found.
                      TCasoEstado{"agencia_cancelar_consulta_recusada", TRotaEstado::Agencia,
                                  TAntesEstado::ConsultaRecusada, TPedidoEstado::Cancelar, false, "Gerado", "Gerado",
                                  "A consulta do CIOT nº <n> feita em seguida à ANTT falhou ("},
                      TCasoEstado{"efrete_encerrar_consulta_recusada", TRotaEstado::EFrete,
                                  TAntesEstado::ConsultaRecusada, TPedidoEstado::Encerrar, false, "Gerado", "Gerado",
                                  "Operacao em analise\r\nA consulta do CIOT nº <n> feita em seguida ao provedor "
                                  "falhou (Consulta temporariamente suspensa)."},
                      TCasoEstado{"pamcard_encerrar_data_falsa", TRotaEstado::Pamcard, TAntesEstado::DataFalsa,
                                  TPedidoEstado::Encerrar, false, "Gerado", "Gerado", "Viagem com pendencias"}),
    [](const auto &info) { return std::string(info.param.nome); });

struct TCasoJaNoEstado
{
    TRotaEstado rota;
    TPedidoEstado feito;  // accepted and stored first
    TPedidoEstado pedido; // then asked again of the row as `feito` left it
    bool sucesso;         // the outcome reported
};

// A row already cancelled or closed is sent no cancellation or closure: nothing reaches the peer,
// the row keeps all it holds (its message and moment too), and the clerk reads the CIOT's number
// and state; a cancellation of a cancelled one is done already. Before, the request was sent again
// and a peer that took a cancellation after a closure undid it.
class CiotRotasJaNoEstado : public BancoCiotEstado, public ::testing::WithParamInterface<TCasoJaNoEstado>
{ };

TEST_P(CiotRotasJaNoEstado, NadaEnviadoAoQueJaConsta)
{
    const TCasoJaNoEstado &c = GetParam();
    ConfiguraRotaEstado(c.rota);
    const QDateTime base = QDateTime::currentDateTime().addSecs(-3 * 3600);
    const auto horas = [&](int h) { return base.addSecs(h * 3600); };
    QString numero;
    const int codciot = Gera(numero);
    ASSERT_GT(codciot, 0);
    DefineRelogio([&] { return horas(1); });
    TCiotResultado primeiro;
    ASSERT_TRUE(Pede(c.feito, numero, primeiro)) << primeiro.Mensagem.toStdString();
    // An accepted request whose answer has no text says what was done.
    EXPECT_FALSE(primeiro.Mensagem.trimmed().isEmpty());
    if (c.rota == TRotaEstado::EFrete) {
        EXPECT_EQ(primeiro.Mensagem,
                  u"CIOT %1 %2."_s.arg(numero, c.feito == TPedidoEstado::Cancelar ? u"cancelado"_s : u"encerrado"_s));
    }
    const QString colunas = u"status, data_cancelamento, data_encerramento, justificativa, request_payload,"
                            u" response_payload, mensagem_retorno, dataalteracao"_s;
    const QString guardado = Valor(u"SELECT concat_ws('|', %1) FROM ciot WHERE codciot = %2"_s.arg(colunas).arg(codciot));
    const auto pedidos = [&] {
        return c.rota == TRotaEstado::Agencia ? m_agencia.Requisicoes().size()
            : c.rota == TRotaEstado::EFrete   ? m_efrete.Requisicoes().size()
                                              : m_pamcard.Requisicoes().size();
    };
    const qsizetype antes = pedidos();

    DefineRelogio([&] { return horas(2); });
    TCiotResultado r;
    EXPECT_EQ(Pede(c.pedido, numero, r, u"Outro motivo"_s), c.sucesso) << r.Mensagem.toStdString();
    EXPECT_EQ(r.Sucesso, c.sucesso);
    const QString estado = c.feito == TPedidoEstado::Cancelar ? u"cancelado"_s : u"encerrado"_s;
    const QString situacao = c.feito == c.pedido
        ? u"já está %1 neste registro"_s.arg(estado)
        : u"está %1 neste registro, e um CIOT %1 não é %2"_s.arg(
            estado, c.pedido == TPedidoEstado::Cancelar ? u"cancelado"_s : u"encerrado"_s);
    EXPECT_EQ(r.Mensagem,
              u"O CIOT nº %1 %2: nada foi enviado %3 e o registro não foi alterado."_s.arg(
                  numero, situacao, c.rota == TRotaEstado::Agencia ? u"à ANTT"_s : u"ao provedor"_s));
    EXPECT_EQ(pedidos(), antes);
    EXPECT_EQ(Valor(u"SELECT concat_ws('|', %1) FROM ciot WHERE codciot = %2"_s.arg(colunas).arg(codciot)), guardado);
    EXPECT_EQ(NoPar(c.rota), numero + u':' + (c.feito == TPedidoEstado::Cancelar ? u"Cancelado"_s : u"Encerrado"_s));
}

std::string NomeJaNoEstado(const ::testing::TestParamInfo<TCasoJaNoEstado> &info)
{
    const TCasoJaNoEstado &c = info.param;
    const char *rota = c.rota == TRotaEstado::Agencia ? "agencia" : c.rota == TRotaEstado::EFrete ? "efrete" : "pamcard";
    const char *pedido = c.pedido == TPedidoEstado::Cancelar ? "_cancelar" : "_encerrar";
    const char *feito = c.feito == TPedidoEstado::Cancelar ? "_cancelado" : "_encerrado";
    return std::string(rota) + pedido + feito;
}

#define JA_NO_ESTADO(r) \
    TCasoJaNoEstado{r, TPedidoEstado::Encerrar, TPedidoEstado::Cancelar, false}, \
        TCasoJaNoEstado{r, TPedidoEstado::Cancelar, TPedidoEstado::Encerrar, false}, \
        TCasoJaNoEstado{r, TPedidoEstado::Cancelar, TPedidoEstado::Cancelar, true}

INSTANTIATE_TEST_SUITE_P(Rotas, CiotRotasJaNoEstado,
                         ::testing::Values(JA_NO_ESTADO(TRotaEstado::Agencia), JA_NO_ESTADO(TRotaEstado::EFrete),
                                           JA_NO_ESTADO(TRotaEstado::Pamcard)),
                         NomeJaNoEstado);

class CiotRotasOutraOperacao : public BancoCiotEstado, public ::testing::WithParamInterface<TRotaEstado>
{ };

// The manifest keeps a closed CIOT and, later, one in force under the same number (the provider
// issued it again): cancelling the one in force leaves the closed row as it was.
TEST_P(CiotRotasOutraOperacao, CancelarNaoAlcancaALinhaEncerrada)
{
    ConfiguraRotaEstado(GetParam());
    QString antigo, numero;
    const int encerrada = Gera(antigo);
    TCiotResultado r;
    ASSERT_TRUE(Pede(TPedidoEstado::Encerrar, antigo, r)) << r.Mensagem.toStdString();
    const int vigente = Gera(numero);
    ASSERT_NE(vigente, encerrada);
    Executa(u"UPDATE ciot SET numero_ciot = '%1' WHERE codciot = %2"_s.arg(numero).arg(encerrada));
    const QString colunas = u"status, data_cancelamento, data_encerramento, justificativa, mensagem_retorno,"
                            u" request_payload, response_payload, dataalteracao"_s;
    const QString antes =
        Valor(u"SELECT concat_ws('|', %1) FROM ciot WHERE codciot = %2"_s.arg(colunas).arg(encerrada));

    ASSERT_TRUE(Pede(TPedidoEstado::Cancelar, numero, r)) << r.Mensagem.toStdString();
    EXPECT_EQ(Valor(u"SELECT concat_ws('|', %1) FROM ciot WHERE codciot = %2"_s.arg(colunas).arg(encerrada)), antes);
    EXPECT_EQ(Valor(u"SELECT status || '|' || justificativa FROM ciot WHERE codciot = %1"_s.arg(vigente)),
              u"Cancelado|Frete desfeito"_s);
}

INSTANTIATE_TEST_SUITE_P(Rotas, CiotRotasOutraOperacao,
                         ::testing::Values(TRotaEstado::Agencia, TRotaEstado::EFrete, TRotaEstado::Pamcard),
                         [](const auto &info) {
                             return std::string(info.param == TRotaEstado::Agencia ? "agencia"
                                                : info.param == TRotaEstado::EFrete ? "efrete"
                                                                                    : "pamcard");
                         });

struct TCasoDataDoPar
{
    const char *nome;
    TRotaEstado rota;
    const char *uf;     // the company's state
    const char *texto;  // the date of the cancellation in the peer's state query
    const char *status; // the row's afterwards
    const char *data;   // its data_cancelamento ("" for none)
};

// The peer refuses a cancellation and its state query says the CIOT is cancelled, dated by the
// text of the case: the row stores that moment as the company's wall clock, read with its
// offset; a moment after now is stored as now (the clock on 2026-05-06 07:08:09 in Brasília);
// a placeholder dates nothing.
class CiotRotasDataDoPar : public BancoCiotEstado, public ::testing::WithParamInterface<TCasoDataDoPar>
{
protected:
    void TearDown() override
    {
        DefinirUFDoEmitente({});
        BancoCiotEstado::TearDown();
    }
};

TEST_P(CiotRotasDataDoPar, DataLidaComSeuFusoNoRelogioDoEmitente)
{
    const TCasoDataDoPar &c = GetParam();
    // The company's city in the case's state, as the database says it.
    Executa(u"UPDATE emitente SET codcidade = (SELECT min(codcidade) FROM cidade WHERE uf = '%1')"_s.arg(
        QString::fromLatin1(c.uf)));
    m_dm.AplicaFusoDoEmitente();
    ASSERT_EQ(UFDoEmitente(), QString::fromLatin1(c.uf));
    ConfiguraRotaEstado(c.rota);
    QString numero;
    const int codciot = Gera(numero);
    ASSERT_GT(codciot, 0);
    const QString texto = QString::fromLatin1(c.texto);
    if (c.rota == TRotaEstado::Agencia) {
        m_agencia.Responder("CancelamentoOperacaoTransporte",
                            TAgenciaFalsa::Json(R"({"Codigo":245,"Mensagem":"CIOT com pendencias"})"));
        m_agencia.Responder("ConsultarCIOTGerado",
                            TAgenciaFalsa::Json(R"({"Codigo":111,"CodigoIdentificacaoOperacao":")" + numero.toUtf8()
                                                + R"(","Situacao":"Cancelado","DataCancelamento":")"
                                                + texto.toUtf8() + R"("})"));
    } else {
        m_pamcard.Enfileirar(TPamcardFalso::Retorno(
            {{u"mensagem.codigo"_s, u"1"_s}, {u"mensagem.descricao"_s, u"Viagem com pendencias"_s}}));
        m_pamcard.Enfileirar(TPamcardFalso::Retorno({{u"mensagem.codigo"_s, u"0"_s},
                                                     {u"mensagem.descricao"_s, u"Consulta realizada"_s},
                                                     {u"viagem.antt.ciot.numero"_s, numero},
                                                     {u"viagem.antt.ciot.cancelamento.protocolo"_s, u"CAN-9"_s},
                                                     {u"viagem.antt.ciot.cancelamento.data"_s, texto}}));
    }
    TCiotResultado r;
    Pede(TPedidoEstado::Cancelar, numero, r);
    EXPECT_EQ(Valor(u"SELECT status || '|' || coalesce(to_char(data_cancelamento, 'YYYY-MM-DD HH24:MI:SS'), '') FROM "
                    u"ciot WHERE codciot = %1"_s.arg(codciot)),
              u"%1|%2"_s.arg(QString::fromLatin1(c.status), QString::fromLatin1(c.data)))
        << r.Mensagem.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Rotas, CiotRotasDataDoPar,
    ::testing::Values(
        TCasoDataDoPar{"agencia_Z", TRotaEstado::Agencia, "SP", "2026-05-05T17:30:00Z", "Cancelado", "2026-05-05 14:30:00"},
        TCasoDataDoPar{"agencia_utc", TRotaEstado::Agencia, "SP", "2026-05-05T17:30:00+00:00", "Cancelado",
                       "2026-05-05 14:30:00"},
        TCasoDataDoPar{"agencia_brasilia", TRotaEstado::Agencia, "SP", "2026-05-05T17:30:00-03:00", "Cancelado",
                       "2026-05-05 17:30:00"},
        TCasoDataDoPar{"agencia_sem_fuso", TRotaEstado::Agencia, "SP", "2026-05-05T17:30:00", "Cancelado",
                       "2026-05-05 17:30:00"},
        TCasoDataDoPar{"agencia_Z_empresa_no_AM", TRotaEstado::Agencia, "AM", "2026-05-05T17:30:00Z", "Cancelado",
                       "2026-05-05 13:30:00"},
        TCasoDataDoPar{"agencia_mais_tarde_hoje", TRotaEstado::Agencia, "SP", "2026-05-06T09:00:00", "Cancelado",
                       "2026-05-06 07:08:09"},
        TCasoDataDoPar{"agencia_amanha", TRotaEstado::Agencia, "SP", "2026-05-07T09:00:00-03:00", "Cancelado",
                       "2026-05-06 07:08:09"},
        TCasoDataDoPar{"agencia_data_vazia", TRotaEstado::Agencia, "SP", "0001-01-01T00:00:00", "Cancelado",
                       "2026-05-06 07:08:09"},
        TCasoDataDoPar{"pamcard_dia_passado", TRotaEstado::Pamcard, "SP", "05/05/2026", "Cancelado",
                       "2026-05-05 00:00:00"},
        TCasoDataDoPar{"pamcard_amanha", TRotaEstado::Pamcard, "SP", "07/05/2026", "Cancelado", "2026-05-06 07:08:09"},
        TCasoDataDoPar{"pamcard_data_vazia", TRotaEstado::Pamcard, "SP", "01/01/0001", "Gerado", ""}),
    [](const auto &info) { return std::string(info.param.nome); });

} // namespace
