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
// CIOT the provider holds, the log says the action recovered (no screen capture), and the clerk
// reads the action's message only. Before, the answer was dropped, the clerk read that the
// operation was not concluded and to try again, and the log took a screen capture.
class CiotTentativaSessaoEncerrada : public BancoCiotRotasOperacao,
                                     public ::testing::WithParamInterface<TRotaOperacao>
{ };

TEST_P(CiotTentativaSessaoEncerrada, RetomaATravaEGravaAResposta)
{
    const TRotaOperacao rota = GetParam();
    ConfiguraRotaOperacao(rota);
    const bool efrete = rota == TRotaOperacao::EFrete;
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
    const QString numero = efrete ? m_efrete.Operacoes().first().Ciot : m_pamcard.Contratos().first().Ciot;
    EXPECT_EQ(Valor(linha), u"Gerado|"_s + numero);
    EXPECT_EQ(Valor(u"SELECT mensagem_retorno FROM ciot"_s), lido.value(0));
    ASSERT_EQ(lido.size(), 1) << lido.join(u"\n--\n"_s).toStdString();
    EXPECT_TRUE(lido.first().contains(u"registrou a operação"_s)) << lido.first().toStdString();
    EXPECT_TRUE(lido.first().contains(numero)) << lido.first().toStdString();
    const QString log = QString::fromUtf8(LeArquivo(CaminhoLogErro()));
    EXPECT_EQ(log.count(u"A conexão com o banco de dados foi encerrada pelo servidor (tempo ocioso esgotado ou "
                        u"servidor reiniciado) e refeita; a operação em andamento retomou a reserva do registro e "
                        u"foi concluída."_s),
              1)
        << log.toStdString();
    EXPECT_FALSE(log.contains(u"não foi concluída"_s)) << log.toStdString();
    EXPECT_EQ(QDir(PastaCapturasTela()).entryList(QDir::Files), QStringList());
}

INSTANTIATE_TEST_SUITE_P(Rotas, CiotTentativaSessaoEncerrada,
                         ::testing::Values(TRotaOperacao::EFrete, TRotaOperacao::Pamcard),
                         [](const auto &info) { return std::string(NomeRotaOperacao(info.param)); });

} // namespace
