#include "CiotRotasOperacao.h"
#include "ConexaoTeste.h"
#include "JanelasMostradas.h"
#include "TestSupport.h"

#include "db/Query.h"
#include "service/cFuncoesModuloCIOT.h"
#include "util/uLogErro.h"

#include <QDir>
#include <QScopeGuard>

#include <atomic>

using namespace Qt::StringLiterals;

namespace {

// The attempt's Consultar (an attempt without a number, its declaration's answer lost): the server
// ends this workstation's session once the code request reached the provider. The answer is
// stored as every other action's is, the lock taken again on the new session: the row takes the
// CIOT the provider holds (or, holding nothing, says so), the log says the action recovered (no
// screen capture), and the clerk reads the action's message only. Before, the answer was dropped,
// the clerk read that the operation was not concluded and to try again, and the log took a screen
// capture. A row another workstation changed meanwhile keeps what it holds: the clerk reads what
// the provider holds and why it is not stored.
enum class TDepoisDaConsulta {
    Gravada,    // the provider holds the operation
    NadaNoPar,  // the provider holds nothing under the row's identifier
    LinhaMudou, // the provider holds it; meanwhile another workstation set the row from "Pendente" to "Erro"
};

struct TCasoTentativaSessao
{
    TRotaOperacao rota;
    TDepoisDaConsulta depois;
    const char *nome;
};

void PrintTo(const TCasoTentativaSessao &c, std::ostream *os)
{
    *os << c.nome;
}

class CiotTentativaSessaoEncerrada : public BancoCiotRotasOperacao,
                                     public ::testing::WithParamInterface<TCasoTentativaSessao>
{ };

TEST_P(CiotTentativaSessaoEncerrada, RetomaATravaEGravaAResposta)
{
    const TCasoTentativaSessao &c = GetParam();
    ConfiguraRotaOperacao(c.rota);
    const bool efrete = c.rota == TRotaOperacao::EFrete;
    if (efrete)
        m_efrete.PerderResposta("AdicionarOperacaoTransporte");
    else
        m_pamcard.PerderResposta(u"InsertFreightContract"_s);
    int codciot = 0;
    {
        TqxCiot ciot(0);
        TCiotResultado r;
        ASSERT_FALSE(ciot.Gerar(DadosOperacao(), r));
        codciot = ciot.UltimoCodCiot();
    }
    const QString linha = u"SELECT status || '|' || coalesce(numero_ciot, '') FROM ciot"_s;
    ASSERT_EQ(Valor(linha), u"Erro|"_s);
    // An identifier the provider never took, or a row still "Pendente" (as one whose generation
    // ended with no answer stored).
    if (c.depois == TDepoisDaConsulta::NadaNoPar)
        Executa(u"UPDATE ciot SET id_operacao = id_operacao || '-nunca'"_s);
    if (c.depois == TDepoisDaConsulta::LinhaMudou)
        Executa(u"UPDATE ciot SET status = 'Pendente'"_s);
    const QString id = Valor(u"SELECT id_operacao FROM ciot"_s);
    QFile::remove(CaminhoLogErro());

    TServidorSoapFalso &par = efrete ? m_efrete.Servidor() : m_pamcard.Servidor();
    const QString codigo =
        efrete ? u"ObterCodigoIdentificacaoOperacaoTransportePorIdOperacaoCliente"_s : u"FindFreightContract"_s;
    const QString sessao = PidDaSessao(*TDM1::GetConn());
    const std::unique_ptr<Connection> administrador = ConexaoDeTeste(Banco());
    administrador->SetDatabase(u"postgres"_s);
    std::atomic<bool> encerrada{false};
    par.SetAoReceber([&](const TRequisicaoRecebida &pedido) {
        if (encerrada || OperacaoDoPedido(pedido) != codigo)
            return;
        try {
            EncerraSessaoPeloServidor(sessao, [&](const QString &sql) {
                Query q(administrador.get());
                q.SetSQL(sql);
                q.Open();
                return q.IsEmpty() ? QString() : q.FieldAt(0).AsString();
            });
            if (c.depois == TDepoisDaConsulta::LinhaMudou)
                ConexaoDeTeste(Banco())->ExecSQL(u"UPDATE ciot SET status = 'Erro', mensagem_retorno = 'da outra'"_s);
        } catch (const std::exception &e) {
            ADD_FAILURE() << e.what();
        }
        encerrada = true;
    });
    const auto semGancho = qScopeGuard([&] { par.SetAoReceber({}); });
    QStringList lido;
    {
        const JanelasMostradas janelas;
        lido = NaLista(codciot, [](DataSource *f) { TmCIOT::ConsultarCiotSelecionado(f); });
        for (const QString &janela : janelas.Janelas())
            lido << u"janela: "_s + janela;
    }
    par.SetAoReceber({});
    ASSERT_TRUE(encerrada);
    ASSERT_EQ(lido.size(), 1) << lido.join(u"\n--\n"_s).toStdString();
    const QString numero = PrimeiroNumeroNoPar(c.rota);
    const QString log = QString::fromUtf8(LeArquivo(CaminhoLogErro()));
    EXPECT_EQ(QDir(PastaCapturasTela()).entryList(QDir::Files), QStringList());
    if (c.depois == TDepoisDaConsulta::LinhaMudou) {
        // Nothing written over the row as the other workstation left it; the session's end is
        // logged as recovered, and why the answer is not stored.
        EXPECT_EQ(log.count(u"a operação em andamento retomou a reserva do registro, que outra estação tinha "
                            u"alterado ou excluído enquanto isso: a resposta não foi gravada nele."_s),
                  1)
            << log.toStdString();
        EXPECT_EQ(Valor(linha), u"Erro|"_s);
        EXPECT_EQ(Valor(u"SELECT mensagem_retorno FROM ciot"_s), u"da outra"_s);
        EXPECT_EQ(lido.first(),
                  u"A reserva deste registro para esta estação se perdeu: a conexão com o banco de dados foi encerrada "
                  u"pelo servidor depois que saiu o pedido ao provedor, e o provedor emitiu o CIOT nº %1; isso ainda "
                  u"não está gravado neste registro, porque outra estação alterou o registro enquanto isso (agora "
                  u"\"Erro\")."_s.arg(numero));
        return;
    }
    EXPECT_EQ(log.count(u"A conexão com o banco de dados foi encerrada pelo servidor (tempo ocioso esgotado ou "
                        u"servidor reiniciado) e refeita; a operação em andamento retomou a reserva do registro e "
                        u"foi concluída."_s),
              1)
        << log.toStdString();
    EXPECT_FALSE(log.contains(u"não foi concluída"_s)) << log.toStdString();
    EXPECT_EQ(Valor(u"SELECT mensagem_retorno FROM ciot"_s), lido.value(0));
    if (c.depois == TDepoisDaConsulta::NadaNoPar) {
        EXPECT_EQ(Valor(linha), u"Erro|"_s);
        EXPECT_TRUE(lido.first().startsWith(
            u"O provedor EFRETE não registrou a operação %1: nenhum CIOT foi declarado com ela."_s.arg(id)))
            << lido.first().toStdString();
        return;
    }
    EXPECT_EQ(Valor(linha), u"Gerado|"_s + numero);
    EXPECT_TRUE(lido.first().contains(u"registrou a operação"_s)) << lido.first().toStdString();
    EXPECT_TRUE(lido.first().contains(numero)) << lido.first().toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Casos, CiotTentativaSessaoEncerrada,
    ::testing::Values(TCasoTentativaSessao{TRotaOperacao::EFrete, TDepoisDaConsulta::Gravada, "efrete"},
                      TCasoTentativaSessao{TRotaOperacao::Pamcard, TDepoisDaConsulta::Gravada, "pamcard"},
                      TCasoTentativaSessao{TRotaOperacao::EFrete, TDepoisDaConsulta::NadaNoPar, "efrete_nada_no_par"},
                      TCasoTentativaSessao{TRotaOperacao::EFrete, TDepoisDaConsulta::LinhaMudou, "efrete_linha_mudou"}),
    [](const auto &info) { return std::string(info.param.nome); });

} // namespace
