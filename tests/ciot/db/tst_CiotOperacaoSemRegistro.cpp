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

namespace operacao_sem_registro {
namespace {

// The path that learns of the operation of an attempt without a number (its declaration's
// answer lost): the attempt's Consultar, a generation's re-send (which asks for the code) or
// Excluir's question.
enum class TCaminho { Consultar, Reenvio, Excluir };

struct TCasoSemRegistro
{
    TRotaOperacao rota;
    TCaminho caminho;
    bool fimDaSessao; // the server also ends this workstation's session
    bool ocupado;     // an external CIOT in force is recorded for the contractor: no new row may hold it
    std::string nome;
    bool segundo = false; // the attempt is the manifest's second contractor's
};

void PrintTo(const TCasoSemRegistro &c, std::ostream *os)
{
    *os << c.nome;
}

const QString kNumeroExterno = u"555566667777"_s;

// While the attempt's code request is at the peer, a database tool deletes the attempt's row (the
// server ending this workstation's session too, or recording an external CIOT in force for the
// contractor). The peer answers that it holds the operation: the CIOT goes on a new row of the
// document and contractor with what the attempt was declared with, and the clerk reads its number
// and that it was recorded there; where no row may take it, this workstation keeps the answer and
// the clerk reads so. Either way the next generation declares nothing: the peer receives one
// declaration. Before, the answer was dropped (the clerk read that it was not known whether the
// provider had the operation) and the next generation declared a second operation beside it.
class CiotOperacaoSemRegistro : public BancoCiotRotasOperacao, public ::testing::WithParamInterface<TCasoSemRegistro>
{
protected:
    static QString CodigoNoPar(TRotaOperacao rota)
    {
        return rota == TRotaOperacao::Agencia ? u"ConsultarCIOTGerado"_s
            : rota == TRotaOperacao::Pamcard  ? u"FindFreightContract"_s
                                              : u"ObterCodigoIdentificacaoOperacaoTransportePorIdOperacaoCliente"_s;
    }
    QString IdentificadorNoPar(TRotaOperacao rota) const
    {
        return rota == TRotaOperacao::Agencia ? m_agencia.Operacoes().firstKey()
            : rota == TRotaOperacao::EFrete   ? m_efrete.Operacoes().firstKey()
                                              : m_pamcard.Contratos().firstKey();
    }
    // An attempt without a number: the peer took its declaration, the answer never came.
    int TentativaSemNumero(TRotaOperacao rota, const QString &contratante)
    {
        if (rota == TRotaOperacao::Agencia)
            m_agencia.PerderResposta("DeclaracaoOperacaoTransporte");
        else if (rota == TRotaOperacao::EFrete)
            m_efrete.PerderResposta("AdicionarOperacaoTransporte");
        else
            m_pamcard.PerderResposta(u"InsertFreightContract"_s);
        TqxCiot ciot(0);
        TCiotResultado r;
        EXPECT_FALSE(ciot.Gerar(DadosOperacao(contratante), r)) << r.Mensagem.toStdString();
        return ciot.UltimoCodCiot();
    }
    // Everything the clerk read of the path: the boxes and windows, then the generation's result.
    QStringList Percorre(TCaminho caminho, int codciot, const QString &contratante)
    {
        const JanelasMostradas janelas;
        QStringList lido;
        switch (caminho) {
        case TCaminho::Consultar:
            lido = NaLista(codciot, [](DataSource *f) { TmCIOT::ConsultarCiotSelecionado(f); });
            break;
        case TCaminho::Excluir: lido = NaLista(codciot, [](DataSource *f) { TmCIOT::Excluir(f); }); break;
        case TCaminho::Reenvio: {
            TCiotResultado r;
            TqxCiot(0).Gerar(DadosOperacao(contratante), r);
            lido << r.Mensagem;
            break;
        }
        }
        // The progress window Excluir shows while it asks is not a message.
        for (const QString &janela : janelas.Janelas())
            if (!janela.startsWith(u"Carregando"_s))
                lido << u"janela: "_s + janela;
        return lido;
    }
    static QStringList Guardadas() { return QDir(PastaBaseTeste() + u"/CIOT_PENDENTE"_s).entryList(QDir::Files); }
};

TEST_P(CiotOperacaoSemRegistro, GravadaEmOutroRegistroOuGuardadaSemSegundaDeclaracao)
{
    const TCasoSemRegistro &c = GetParam();
    ConfiguraRotaOperacao(c.rota);
    QDir(PastaBaseTeste() + u"/CIOT_PENDENTE"_s).removeRecursively();
    // A manifest of two contractors: the new row is the attempt's contractor's, not the first's.
    AcrescentaContratante(kSegundoContratante);
    const QString contratante = c.segundo ? kSegundoContratante : u"33444555000166"_s;
    const int codciot = TentativaSemNumero(c.rota, contratante);
    ASSERT_EQ(Valor(u"SELECT status || '|' || coalesce(numero_ciot, '') FROM ciot"_s), u"Erro|"_s);
    QFile::remove(CaminhoLogErro());

    const QString sessao = PidDaSessao(*TDM1::GetConn());
    const std::unique_ptr<Connection> administrador = ConexaoDeTeste(Banco());
    administrador->SetDatabase(u"postgres"_s);
    std::atomic<bool> feito{false};
    Par(c.rota).SetAoReceber([&](const TRequisicaoRecebida &pedido) {
        if (feito || OperacaoDoPedido(pedido) != CodigoNoPar(c.rota))
            return;
        try {
            if (c.fimDaSessao)
                EncerraSessaoPeloServidor(sessao, [&](const QString &sql) {
                    Query q(administrador.get());
                    q.SetSQL(sql);
                    q.Open();
                    return q.IsEmpty() ? QString() : q.FieldAt(0).AsString();
                });
            const std::unique_ptr<Connection> ferramenta = ConexaoDeTeste(Banco());
            ferramenta->ExecSQL(u"DELETE FROM ciot"_s);
            if (c.ocupado)
                ferramenta->ExecSQL(u"INSERT INTO ciot (tipo_documento, cod_documento, rota_usada, status, numero_ciot,"
                                    u" cnpjcpf_responsavel, cnpjcpf_contratante) VALUES ('MDFe', %1, 'Externo',"
                                    u" 'Gerado', '%2', '33444555000166', '33444555000166')"_s.arg(m_mdfe.codmdfe)
                                        .arg(kNumeroExterno));
        } catch (const std::exception &e) {
            ADD_FAILURE() << e.what();
        }
        feito = true;
    });
    const auto semGancho = qScopeGuard([&] { Par(c.rota).SetAoReceber({}); });
    const QStringList lido = Percorre(c.caminho, codciot, contratante);
    Par(c.rota).SetAoReceber({});
    ASSERT_TRUE(feito);

    const QString numero = PrimeiroNumeroNoPar(c.rota);
    const QString id = IdentificadorNoPar(c.rota);
    const bool agencia = c.rota == TRotaOperacao::Agencia;
    const QString quem = agencia ? u"a ANTT"_s : u"o provedor"_s;
    const QString ultimo = lido.value(lido.size() - 1);
    // No window of the connection: what the clerk reads is the action's.
    for (const QString &texto : lido)
        EXPECT_FALSE(texto.startsWith(u"janela: "_s)) << lido.join(u"\n--\n"_s).toStdString();
    if (c.fimDaSessao) {
        const QString log = QString::fromUtf8(LeArquivo(CaminhoLogErro()));
        EXPECT_EQ(log.count(u"a operação em andamento retomou a reserva do registro e foi concluída."_s), 1)
            << log.toStdString();
        EXPECT_EQ(QDir(PastaCapturasTela()).entryList(QDir::Files), QStringList());
    }
    if (!c.ocupado) {
        // On a new row of what the attempt was declared with, the clerk told where.
        const QString novo =
            u"Outra estação excluiu o registro desta operação enquanto isso; o CIOT nº %1, que %2 "
            u"emitiu, foi gravado em um novo registro, com o identificador de operação %3."_s.arg(numero, quem, id);
        EXPECT_TRUE(ultimo.endsWith(novo)) << ultimo.toStdString();
        if (c.caminho == TCaminho::Excluir) {
            EXPECT_EQ(ultimo, u"O provedor tem a operação deste registro: CIOT %1.\r\n%2"_s.arg(numero, novo));
        } else if (c.caminho == TCaminho::Consultar) {
            const QString provedor = agencia      ? u"A ANTT"_s
                : c.rota == TRotaOperacao::EFrete ? u"O provedor EFRETE"_s
                                                  : u"O provedor PAMCARD"_s;
            EXPECT_TRUE(ultimo.startsWith(u"%1 registrou a operação %2: CIOT %3."_s.arg(provedor, id, numero)))
                << ultimo.toStdString();
        }
        EXPECT_EQ(Valor(u"SELECT status || '|' || numero_ciot || '|' || id_operacao || '|' || rota_usada || '|'"
                        u" || cnpjcpf_contratante || '|' || (codciot <> %1) FROM ciot"_s.arg(codciot)),
                  u"Gerado|%1|%2|%3|%4|true"_s.arg(numero, id, agencia ? u"ANTT"_s : u"IPEF"_s, contratante));
        // The provider's own text of its answer (eFrete's code answer has none), then how the row went.
        const QString doPar = agencia          ? u"111 - Consulta realizada com sucesso\r\n"_s
            : c.rota == TRotaOperacao::Pamcard ? u"Consulta realizada\r\n"_s
                                               : QString();
        const QString mensagem = Valor(u"SELECT mensagem_retorno FROM ciot"_s);
        EXPECT_TRUE(mensagem.endsWith(novo)) << mensagem.toStdString();
        if (c.caminho == TCaminho::Consultar)
            EXPECT_EQ(mensagem, ultimo); // the whole text the clerk read
        else
            EXPECT_EQ(mensagem, doPar + novo);
        EXPECT_EQ(Guardadas(), QStringList());
    } else {
        // No row may hold it: kept here, the clerk told its number and that the next generation
        // here records it.
        EXPECT_TRUE(ultimo.contains(u"%1 emitiu o CIOT nº %2; isso ainda não está gravado neste registro, porque "
                                    u"outra estação excluiu o registro enquanto isso, e o CIOT não pôde ser gravado "
                                    u"em um novo registro."_s.arg(quem, numero),
                                    Qt::CaseInsensitive))
            << ultimo.toStdString();
        EXPECT_TRUE(
            ultimo.contains(u"O CIOT nº %1 está em vigor %2. A resposta foi guardada nesta estação, e a próxima "
                            u"geração para o contratante 33444555000166 feita nela grava esse CIOT antes de "
                            u"declarar qualquer operação"_s.arg(numero, agencia ? u"na ANTT"_s : u"no provedor"_s)))
            << ultimo.toStdString();
        EXPECT_EQ(Guardadas().size(), 1);
        Executa(u"DELETE FROM ciot WHERE rota_usada = 'Externo'"_s);
    }

    // The next generation declares nothing: the CIOT recorded stands in its way, or the kept one
    // is recorded and settled with the peer.
    TCiotResultado depois;
    TqxCiot(0).Gerar(DadosOperacao(contratante), depois);
    EXPECT_EQ(depois.Numero, numero) << depois.Mensagem.toStdString();
    EXPECT_EQ(Valor(u"SELECT status || '|' || numero_ciot FROM ciot"_s), u"Gerado|"_s + numero);
    EXPECT_EQ(Pedidos(c.rota, DeclaracaoNoPar(c.rota)), 1);
    EXPECT_EQ(Guardadas(), QStringList());
}

constexpr TRotaOperacao kEFrete = TRotaOperacao::EFrete;
constexpr TRotaOperacao kPamcard = TRotaOperacao::Pamcard;
constexpr TRotaOperacao kAgencia = TRotaOperacao::Agencia;

std::vector<TCasoSemRegistro> CasosSemRegistro()
{
    const std::pair<TCaminho, const char *> caminhos[] = {
        {TCaminho::Consultar, "consultar"}, {TCaminho::Reenvio, "reenvio"}, {TCaminho::Excluir, "excluir"}};
    // The agency's lookup by number after the one by identifier is held back once the session
    // ended: there, only without it.
    const struct
    {
        TRotaOperacao rota;
        bool fimDaSessao;
        bool ocupado;
        const char *sufixo;
        bool segundo = false;
    } variantes[] = {
        {kEFrete, false, false, ""},
        {kEFrete, true, false, "_sessao_encerrada"},
        {kPamcard, false, false, ""},
        {kPamcard, true, false, "_sessao_encerrada"},
        {kAgencia, false, false, ""},
        {kEFrete, false, true, "_sem_registro_possivel"},
        {kPamcard, false, false, "_segundo_contratante", true},
        {kAgencia, false, false, "_segundo_contratante", true},
    };
    std::vector<TCasoSemRegistro> casos;
    for (const auto &[caminho, nome] : caminhos)
        for (const auto &v : variantes)
            casos.push_back({v.rota, caminho, v.fimDaSessao, v.ocupado,
                             std::string(NomeRotaOperacao(v.rota)) + '_' + nome + v.sufixo, v.segundo});
    return casos;
}

INSTANTIATE_TEST_SUITE_P(Casos, CiotOperacaoSemRegistro, ::testing::ValuesIn(CasosSemRegistro()),
                         [](const auto &info) { return info.param.nome; });

} // namespace
} // namespace operacao_sem_registro
