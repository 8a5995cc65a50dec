// The server ends the session holding the manifest's lock under a refusal, a query or a write in flight.
#include "CiotSessaoEncerradaFixture.h"
#include "JanelasMostradas.h"
#include "TestSupport.h"

#include "db/Query.h"
#include "util/uLogErro.h"

#include <QFile>
#include <QScopeGuard>

#include <atomic>
#include <thread>

using namespace Qt::StringLiterals;

namespace {

// The agency refuses a closure, and the server ended the session once the request reached it: the
// agency's state is asked of the database first, on a session without the lock. Before, the clerk
// read that the operation was not concluded and to try again (the connection's window, then the
// action's message); now only what left and that the answer is not stored, and the next closure
// stores what the agency holds.
class CiotRecusaSessaoEncerrada : public BancoCiotSessaoEncerrada
{ };

TEST_F(CiotRecusaSessaoEncerrada, DizOQueSaiuEQueARespostaNaoFoiGravada)
{
    ConfiguraRotaOperacao(TRotaOperacao::Agencia);
    QString numero;
    {
        TqxCiot ciot(0);
        TCiotResultado r;
        ASSERT_TRUE(ciot.Gerar(DadosOperacao(), r)) << r.Mensagem.toStdString();
        numero = r.Numero;
    }
    m_agencia.Responder("EncerramentoOperacaoTransporte",
                        TAgenciaFalsa::Json(R"({"Codigo":999,"Mensagem":"Servico temporariamente indisponivel"})"));
    const QString sessao = PidDaSessao(*TDM1::GetConn());
    const std::unique_ptr<Connection> administrador = ConexaoDeTeste(Banco());
    administrador->SetDatabase(u"postgres"_s);
    std::atomic<bool> encerrada{false};
    m_agencia.Servidor().SetAoReceber([&](const TRequisicaoRecebida &pedido) {
        if (encerrada || OperacaoDoPedido(pedido) != u"EncerramentoOperacaoTransporte"_s)
            return;
        EncerraSessao(*administrador, sessao);
        encerrada = true;
    });
    const auto semGancho = qScopeGuard([&] { m_agencia.Servidor().SetAoReceber({}); });
    TCiotResultado r;
    QStringList lido;
    {
        const JanelasMostradas janelas;
        EXPECT_FALSE(TqxCiot(0).Encerrar(u"MDFe"_s, m_mdfe.codmdfe, numero, r));
        lido = Lido(0, janelas, r);
    }
    m_agencia.Servidor().SetAoReceber({});
    ASSERT_TRUE(encerrada);
    EXPECT_EQ(lido, QStringList{
        u"A reserva deste registro para esta estação se perdeu: a conexão com o banco de dados foi encerrada "
        u"pelo servidor depois que saiu o pedido de encerramento do CIOT nº %1 à ANTT, e a resposta ainda não "
        u"está gravada neste registro. A próxima ação de cancelar ou encerrar este CIOT reserva o registro "
        u"outra vez e envia o pedido de novo; se a ANTT já o tiver cancelado ou encerrado, grava a situação em "
        u"que a ANTT o tem."_s.arg(numero)});
    EXPECT_EQ(Valor(u"SELECT status FROM ciot"_s), u"Gerado"_s);

    TCiotResultado depois;
    EXPECT_TRUE(TqxCiot(0).Encerrar(u"MDFe"_s, m_mdfe.codmdfe, numero, depois)) << depois.Mensagem.toStdString();
    EXPECT_EQ(Valor(u"SELECT status FROM ciot"_s), NoPar(TRotaOperacao::Agencia, numero));
    EXPECT_EQ(Valor(u"SELECT status FROM ciot"_s), u"Encerrado"_s);
}

// The server ends the session when the first lookup of an attempt reached the agency; the second,
// by the number the agency gave, is then held back. The clerk reads that a request that changes
// nothing left and what the next action does, never that nothing was sent; one lookup reached the
// agency.
class CiotConsultaRetida : public BancoCiotSessaoEncerrada
{ };

TEST_F(CiotConsultaRetida, DizQueUmPedidoSaiu)
{
    ConfiguraRotaOperacao(TRotaOperacao::Agencia);
    m_agencia.PerderResposta("DeclaracaoOperacaoTransporte");
    int codciot = 0;
    {
        TqxCiot ciot(0);
        TCiotResultado r;
        ASSERT_FALSE(ciot.Gerar(DadosOperacao(), r)) << r.Mensagem.toStdString();
        codciot = ciot.UltimoCodCiot();
    }
    ASSERT_GT(codciot, 0);
    const QString sessao = PidDaSessao(*TDM1::GetConn());
    const std::unique_ptr<Connection> administrador = ConexaoDeTeste(Banco());
    administrador->SetDatabase(u"postgres"_s);
    std::atomic<int> consultas{0};
    m_agencia.Servidor().SetAoReceber([&](const TRequisicaoRecebida &pedido) {
        if (OperacaoDoPedido(pedido) == u"ConsultarCIOTGerado"_s && ++consultas == 1)
            EncerraSessao(*administrador, sessao);
    });
    const auto semGancho = qScopeGuard([&] { m_agencia.Servidor().SetAoReceber({}); });
    TCiotResultado r;
    EXPECT_FALSE(TqxCiot(0).ConsultarTentativa(codciot, r));
    m_agencia.Servidor().SetAoReceber({});
    EXPECT_EQ(consultas, 1);
    EXPECT_EQ(r.Mensagem,
              u"A reserva deste registro para esta estação se perdeu: a conexão com o banco de dados foi encerrada "
              u"pelo servidor depois que saiu um pedido que nada altera no provedor (uma consulta ou o acesso); o "
              u"pedido seguinte para consultar a operação do CIOT não foi enviado. Nada foi alterado por esta ação; a "
              u"próxima reserva o registro outra vez e pergunta de novo antes de enviar."_s);
}

// The server ends the session while the write of the peer's answer is in flight (a trigger holds
// the UPDATE until then), so nobody knows whether it was made. With a new session the lock is
// taken again and the row tells: still as asked, so the answer is written there, as of the peer's
// answer. With no new session (the database refuses them), or for a refusal the action stores
// without taking the lock again, the clerk reads that it is not known whether the answer was
// stored and what settles it, never that it is not stored; the next action settles it. Either way
// the clerk reads one message, the action's.
class CiotRespostaEmVoo : public BancoCiotSessaoEncerrada
{ };

TEST_F(CiotRespostaEmVoo, ResultadoIncertoDizQueNaoSeSabe)
{
    Executa(u"CREATE TABLE resposta_em_voo (x INTEGER)"_s);
    Executa(u"CREATE FUNCTION segura_resposta_em_voo() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN"
            u" WHILE EXISTS (SELECT 1 FROM resposta_em_voo) LOOP PERFORM pg_sleep(0.02); END LOOP;"
            u" RETURN NEW; END $$"_s);
    Executa(u"CREATE TRIGGER tg_resposta_em_voo BEFORE UPDATE ON ciot FOR EACH ROW"
            u" EXECUTE FUNCTION segura_resposta_em_voo()"_s);
    const struct
    {
        const char *oque;
        TRotaOperacao rota;
        bool cancelar;   // else Encerrar
        bool recusada;   // the agency refuses the closure
        bool bancoFora;  // no new session opens
    } casos[] = {
        {"efrete_cancelar", TRotaOperacao::EFrete, true, false, false},
        {"efrete_cancelar_banco_fora", TRotaOperacao::EFrete, true, false, true},
        {"agencia_encerrar_banco_fora", TRotaOperacao::Agencia, false, false, true},
        {"agencia_encerrar_recusado", TRotaOperacao::Agencia, false, true, false},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.oque);
        Executa(u"DELETE FROM ciot"_s);
        ConfiguraRotaOperacao(c.rota);
        m_segundos = 0;
        QFile::remove(CaminhoLogErro());
        QString numero;
        {
            TCiotResultado r;
            ASSERT_TRUE(TqxCiot(0).Gerar(DadosOperacao(), r)) << r.Mensagem.toStdString();
            numero = r.Numero;
        }
        const bool agencia = c.rota == TRotaOperacao::Agencia;
        if (c.recusada)
            m_agencia.Responder("EncerramentoOperacaoTransporte",
                                TAgenciaFalsa::Json(R"({"Codigo":999,"Mensagem":"Servico indisponivel"})"));
        const QString operacao = agencia ? (c.cancelar ? u"CancelamentoOperacaoTransporte"_s
                                                       : u"EncerramentoOperacaoTransporte"_s)
                                         : (c.cancelar ? u"CancelarOperacaoTransporte"_s
                                                       : u"EncerrarOperacaoTransporte"_s);
        const std::unique_ptr<Connection> banco = ConexaoDeTeste(Banco());
        const std::unique_ptr<Connection> administrador = ConexaoDeTeste(Banco());
        administrador->SetDatabase(u"postgres"_s);
        const auto conexoes = [&](bool aceitas) {
            administrador->ExecSQL(u"ALTER DATABASE %1 WITH ALLOW_CONNECTIONS %2"_s.arg(
                Banco().Nome(), aceitas ? u"true"_s : u"false"_s));
        };
        const auto valor = [&](const QString &sql) {
            Query q(administrador.get());
            q.SetSQL(sql);
            q.Open();
            return q.IsEmpty() ? QString() : q.FieldAt(0).AsString();
        };
        // From the peer's receipt of the request on, the next write of a ciot row waits in the trigger.
        std::atomic<bool> recebido{false};
        Par(c.rota).SetAoReceber([&](const TRequisicaoRecebida &pedido) {
            if (recebido || OperacaoDoPedido(pedido) != operacao)
                return;
            ParResponde();
            banco->ExecSQL(u"INSERT INTO resposta_em_voo VALUES (1)"_s);
            recebido = true;
        });
        // Once it waits there, the server ends the session (the write goes with it), the database
        // refusing new sessions first when so asked.
        const QString sessao = PidDaSessao(*TDM1::GetConn());
        std::atomic<bool> fim{false};
        std::atomic<bool> emVoo{false};
        std::thread servidor([&] {
            try {
                banco->ExecSQL(u"SELECT 1"_s); // this thread's session, before new ones are refused
                while (!fim && valor(u"SELECT count(*) FROM pg_stat_activity WHERE pid = %1"
                                     u" AND wait_event = 'PgSleep'"_s.arg(sessao)) != u"1"_s)
                    std::this_thread::sleep_for(std::chrono::milliseconds(20));
                if (fim)
                    return;
                if (c.bancoFora)
                    conexoes(false);
                EncerraSessaoPeloServidor(sessao, valor);
                banco->ExecSQL(u"DELETE FROM resposta_em_voo"_s);
                emVoo = true;
            } catch (const std::exception &e) {
                ADD_FAILURE() << e.what();
            }
        });
        const auto para = [&] {
            fim = true;
            if (servidor.joinable())
                servidor.join();
            Par(c.rota).SetAoReceber({});
            conexoes(true);
        };
        const auto semServidor = qScopeGuard(para);
        TCiotResultado r;
        bool ok = false;
        QStringList lido;
        {
            const qsizetype antes = m_respondedor.Textos().size();
            const JanelasMostradas janelas;
            TqxCiot ciot(0);
            ok = c.cancelar ? ciot.Cancelar(u"MDFe"_s, m_mdfe.codmdfe, numero, u"Frete desfeito"_s, r)
                            : ciot.Encerrar(u"MDFe"_s, m_mdfe.codmdfe, numero, r);
            lido = Lido(antes, janelas, r);
        }
        para();
        ASSERT_TRUE(emVoo);
        // Logged once, by the connection's handler, though no window showed it.
        const QString log = QString::fromUtf8(LeArquivo(CaminhoLogErro()));
        EXPECT_EQ(log.count(u"terminating connection due to administrator command"_s), 1) << log.toStdString();
        const QString estado = c.cancelar ? u"Cancelado"_s : u"Encerrado"_s;
        if (!c.bancoFora && !c.recusada) {
            // Had again, the row still as asked: the answer is written, as of the peer's answer.
            EXPECT_TRUE(ok) << r.Mensagem.toStdString();
            EXPECT_EQ(lido, QStringList{u"CIOT %1 %2."_s.arg(numero, estado.toLower())});
            EXPECT_EQ(Valor(u"SELECT status || '|' || to_char(data_cancelamento, 'YYYY-MM-DD HH24:MI:SS') FROM "
                            u"ciot"_s),
                      estado + u'|' + Momento(kSegundosDaResposta));
            continue;
        }
        EXPECT_FALSE(ok);
        const QString pedido = u"o pedido de %1 do CIOT nº %2 %3"_s.arg(
            c.cancelar ? u"cancelamento"_s : u"encerramento"_s, numero, agencia ? u"à ANTT"_s : u"ao provedor"_s);
        EXPECT_EQ(lido, QStringList{
            u"A reserva deste registro para esta estação se perdeu: a conexão com o banco de dados foi encerrada "
            u"pelo servidor depois que saiu %1, e não se sabe se a resposta foi gravada neste registro. A próxima "
            u"ação de cancelar ou encerrar este CIOT reserva o registro outra vez e envia o pedido de novo; se %2 "
            u"já o tiver cancelado ou encerrado, grava a situação em que %2 o tem."_s.arg(
                pedido, agencia ? u"a ANTT"_s : u"o provedor"_s)});
        // The write went with the session; the next action stores what the peer holds.
        EXPECT_EQ(Valor(u"SELECT status FROM ciot"_s), u"Gerado"_s);
        TCiotResultado depois;
        TqxCiot ciot(0);
        c.cancelar ? ciot.Cancelar(u"MDFe"_s, m_mdfe.codmdfe, numero, u"Frete desfeito"_s, depois)
                   : ciot.Encerrar(u"MDFe"_s, m_mdfe.codmdfe, numero, depois);
        EXPECT_EQ(Valor(u"SELECT status FROM ciot"_s), NoPar(c.rota, numero)) << depois.Mensagem.toStdString();
    }
}

} // namespace
