// The agency finds a declaration by the year it names: every look-up of an operation (right after a
// declaration whose answer could not be read, the re-send of an attempt, the state asked after a
// cancellation whose answer could not be read) asks in the year of the declaration, never in the
// year of the moment it is asked. Each case declares on the last day of a year and looks up on the
// first day of the next.
#include "CiotRotasOperacao.h"

#include "util/Relogio.h"

#include <QTimeZone>

#include <atomic>

using namespace Qt::StringLiterals;

namespace {

enum class TBuscaDoAno {
    DeclaracaoIlegivel,  // the declaration's answer came cut: looked up at once
    Reenvio,             // the declaration's answer was lost: the next generation looks it up
    CancelamentoIlegivel // the cancellation's answer came cut: the state is asked at once
};

struct TCasoAno
{
    const char *nome;
    TBuscaDoAno busca;
};

class CiotAnoDaDeclaracao : public BancoCiotRotasOperacao, public ::testing::WithParamInterface<TCasoAno>
{
protected:
    void SetUp() override
    {
        BancoCiotRotasOperacao::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // The program's clock: the last minute of a year, until the turn.
        DefineRelogio([this] {
            const QTimeZone fuso("America/Sao_Paulo");
            return m_virou ? QDateTime(QDate(2031, 1, 1), QTime(0, 0, 30), fuso)
                           : QDateTime(QDate(2030, 12, 31), QTime(23, 59, 30), fuso);
        });
        ConfiguraRotaOperacao(TRotaOperacao::Agencia);
    }
    void TearDown() override
    {
        Par(TRotaOperacao::Agencia).SetAoReceber({});
        BancoCiotRotasOperacao::TearDown();
    }
    // The year turns once the agency received the operation (after it recorded it).
    void ViraAoReceber(const QString &operacao)
    {
        Par(TRotaOperacao::Agencia).SetAoReceber([this, operacao](const TRequisicaoRecebida &pedido) {
            if (OperacaoDoPedido(pedido) == operacao)
                m_virou = true;
        });
    }
    QString Linha() { return Valor(u"SELECT status || '|' || coalesce(numero_ciot, '') FROM ciot"_s); }

    std::atomic<bool> m_virou{false};
};

TEST_P(CiotAnoDaDeclaracao, BuscaNoAnoDaDeclaracao)
{
    const TBuscaDoAno busca = GetParam().busca;
    TCiotResultado r;
    bool ok = false;
    switch (busca) {
    case TBuscaDoAno::DeclaracaoIlegivel:
        m_agencia.EstragarResposta("DeclaracaoOperacaoTransporte", TAgenciaFalsa::TIlegivel::Cortada);
        ViraAoReceber(u"DeclaracaoOperacaoTransporte"_s);
        ok = TqxCiot(0).Gerar(DadosOperacao(), r);
        break;
    case TBuscaDoAno::Reenvio: {
        m_agencia.PerderResposta("DeclaracaoOperacaoTransporte");
        TqxCiot primeira(0);
        TCiotResultado perdida;
        EXPECT_FALSE(primeira.Gerar(DadosOperacao(), perdida));
        ASSERT_EQ(Linha(), u"Erro|"_s);
        m_virou = true;
        TCiotDadosViagem dados = DadosOperacao();
        dados.CodCiotReenvio = primeira.UltimoCodCiot();
        ok = TqxCiot(0).Gerar(dados, r);
        break;
    }
    case TBuscaDoAno::CancelamentoIlegivel: {
        TCiotResultado gerado;
        ASSERT_TRUE(TqxCiot(0).Gerar(DadosOperacao(), gerado)) << gerado.Mensagem.toStdString();
        m_virou = true;
        m_agencia.EstragarResposta("CancelamentoOperacaoTransporte", TAgenciaFalsa::TIlegivel::Cortada);
        ok = TqxCiot(0).Cancelar(u"MDFe"_s, m_mdfe.codmdfe, gerado.Numero, u"Frete desfeito"_s, r);
        break;
    }
    }
    ASSERT_TRUE(m_virou);
    ASSERT_EQ(m_agencia.Operacoes().size(), 1);
    const TAgenciaFalsa::TOperacao op = m_agencia.Operacoes().first();
    EXPECT_EQ(op.Ano, 2030);
    // Found in the declaration's year: the row holds what the agency holds, nothing declared twice.
    EXPECT_TRUE(ok) << r.Mensagem.toStdString();
    EXPECT_EQ(r.Numero, op.Numero) << r.Mensagem.toStdString();
    const bool cancelada = busca == TBuscaDoAno::CancelamentoIlegivel;
    EXPECT_EQ(op.Cancelada, cancelada);
    EXPECT_EQ(Linha(), (cancelada ? u"Cancelado|"_s : u"Gerado|"_s) + op.Numero);
    EXPECT_EQ(m_agencia.Chamadas("DeclaracaoOperacaoTransporte"), 1);
}

INSTANTIATE_TEST_SUITE_P(Buscas, CiotAnoDaDeclaracao,
                         ::testing::Values(TCasoAno{"declaracao_ilegivel", TBuscaDoAno::DeclaracaoIlegivel},
                                           TCasoAno{"reenvio", TBuscaDoAno::Reenvio},
                                           TCasoAno{"cancelamento_ilegivel", TBuscaDoAno::CancelamentoIlegivel}),
                         [](const auto &info) { return std::string(info.param.nome); });

} // namespace
