#include "CiotRotasOperacao.h"
#include "DiscoPequeno.h"
#include "EscritaCortada.h"
#include "TestSupport.h"

#include "service/qxCiotPaths.h"

#include <QRegularExpression>

#include <iostream>
#include <optional>

using namespace Qt::StringLiterals;

namespace {

enum class TAcaoSemArquivo { Gerar, Cancelar, Encerrar };
// How the files stop being written once the request reached the peer: the disk fills up, or no
// file of the process may grow past a few bytes.
enum class TFaltaDeDisco { Cheio, Limite };

struct TCasoSemArquivo
{
    TRotaOperacao rota;
    TAcaoSemArquivo acao;
    TFaltaDeDisco falta;
    const char *nome;
};

const QString kDiscoCheio = u"não há espaço livre no disco"_s;

QString Motivo(TFaltaDeDisco falta)
{
    return falta == TFaltaDeDisco::Cheio ? kDiscoCheio : MotivoLimiteArquivo;
}

// The files kept while the request was at the peer stop being written: the folder is a small
// file system filled then, or the process's files are limited then, until the action ended.
class TFaltaDeArquivo
{
public:
    TFaltaDeArquivo(TFaltaDeDisco falta, const QString &pasta)
    {
        if (falta == TFaltaDeDisco::Cheio)
            m_disco.emplace(pasta);
    }
    QString Erro() const { return m_disco ? m_disco->Erro() : QString(); }
    void Falta()
    {
        if (m_disco)
            m_disco->Encher();
        else
            m_limite.emplace(16);
    }
    // The action ended: files are written again.
    void Volta()
    {
        if (m_disco)
            m_disco->Esvaziar();
        m_limite.reset();
    }

private:
    std::optional<DiscoPequeno> m_disco;
    std::optional<LimiteTamanhoArquivo> m_limite;
};

// The provider's answer was read, and only its kept file could not be written: the row takes what
// the answer holds as for any answer, the clerk reads what the provider did, that the answer has
// no file on this computer (which, and why) and that the row keeps it, and nothing goes twice.
// Before, the clerk read only the file's failure, a CIOT the provider issued or cancelled stayed
// "Erro" without its number or "Gerado".
class CiotRespostaSemArquivo : public BancoCiotRotasOperacao,
                               public ::testing::WithParamInterface<TCasoSemArquivo>
{
protected:
    TServidorSoapFalso &Par()
    {
        return GetParam().rota == TRotaOperacao::EFrete ? m_efrete.Servidor() : m_pamcard.Servidor();
    }
    qsizetype PedidosNoPar(const QString &operacao)
    {
        const QList<TRequisicaoRecebida> pedidos = Par().Requisicoes();
        return std::count_if(pedidos.cbegin(), pedidos.cend(),
                             [&](const TRequisicaoRecebida &r) { return OperacaoDoPedido(r) == operacao; });
    }
    QString OperacaoNoPar() const
    {
        const bool efrete = GetParam().rota == TRotaOperacao::EFrete;
        switch (GetParam().acao) {
        case TAcaoSemArquivo::Cancelar: return efrete ? u"CancelarOperacaoTransporte"_s : u"CancelTrip"_s;
        case TAcaoSemArquivo::Encerrar: return efrete ? u"EncerrarOperacaoTransporte"_s : u"CloseFreightContract"_s;
        case TAcaoSemArquivo::Gerar: break;
        }
        return efrete ? u"AdicionarOperacaoTransporte"_s : u"InsertFreightContract"_s;
    }
    // The answer file's name after its date prefix.
    QString ArquivoDaResposta() const
    {
        const bool efrete = GetParam().rota == TRotaOperacao::EFrete;
        switch (GetParam().acao) {
        case TAcaoSemArquivo::Cancelar: return efrete ? u"res-CancOperTransp.xml"_s : u"res-CancelTrip.xml"_s;
        case TAcaoSemArquivo::Encerrar:
            return efrete ? u"res-EncerOperTransp.xml"_s : u"res-CloseFreightContract.xml"_s;
        case TAcaoSemArquivo::Gerar: break;
        }
        return efrete ? u"res-AdicOperTransp.xml"_s : u"res-InserirContratoFrete.xml"_s;
    }
    QString NumeroNoPar() const
    {
        return GetParam().rota == TRotaOperacao::EFrete ? m_efrete.Operacoes().first().Ciot
                                                        : m_pamcard.Contratos().first().Ciot;
    }
};

TEST_P(CiotRespostaSemArquivo, ORegistroGuardaARespostaEOClercoLeQueOArquivoNaoFicou)
{
    const TCasoSemArquivo &c = GetParam();
    if (c.falta == TFaltaDeDisco::Cheio && !DiscoPequeno::Montavel())
        GTEST_SKIP() << "only root can mount the small file system: run the tests as root, as CI does";
    ConfiguraRotaOperacao(c.rota);
    QString numero;
    if (c.acao != TAcaoSemArquivo::Gerar) {
        TCiotResultado r;
        ASSERT_TRUE(TqxCiot(0).Gerar(DadosOperacao(), r)) << r.Mensagem.toStdString();
        numero = r.Numero;
    }
    const QString pasta = PastaCiotXml();
    TFaltaDeArquivo falta(c.falta, pasta);
    ASSERT_EQ(falta.Erro(), QString());
    const QString operacao = OperacaoNoPar();
    std::atomic<bool> recebido{false};
    Par().SetAoReceber([&](const TRequisicaoRecebida &pedido) {
        if (recebido || OperacaoDoPedido(pedido) != operacao)
            return;
        falta.Falta();
        recebido = true;
    });
    const auto semGancho = qScopeGuard([&] { Par().SetAoReceber({}); });
    TCiotResultado r;
    {
        TqxCiot ciot(0);
        switch (c.acao) {
        case TAcaoSemArquivo::Gerar: ciot.Gerar(DadosOperacao(), r); break;
        case TAcaoSemArquivo::Cancelar:
            ciot.Cancelar(u"MDFe"_s, m_mdfe.codmdfe, numero, u"Frete desfeito"_s, r);
            break;
        case TAcaoSemArquivo::Encerrar: ciot.Encerrar(u"MDFe"_s, m_mdfe.codmdfe, numero, r); break;
        }
    }
    falta.Volta();
    Par().SetAoReceber({});
    ASSERT_TRUE(recebido);
    if (numero.isEmpty())
        numero = NumeroNoPar();

    // What the provider did: the same as the row now holds.
    const QString noPar = NoPar(c.rota, numero);
    const QString linha = u"SELECT status || '|' || coalesce(numero_ciot, '') FROM ciot"_s;
    const QString aviso = u"O provedor respondeu, mas a resposta não foi guardada em arquivo neste computador: "
                          u"Não foi possível gravar o arquivo \"%1/\\d{14}-%2\": %3\\. Ela fica guardada no "
                          u"registro deste CIOT\\."_s.arg(QRegularExpression::escape(QDir::cleanPath(pasta)),
                                                            QRegularExpression::escape(ArquivoDaResposta()),
                                                            QRegularExpression::escape(Motivo(c.falta)));
    EXPECT_TRUE(QRegularExpression(aviso).match(r.Mensagem).hasMatch()) << r.Mensagem.toStdString();
    EXPECT_EQ(Valor(u"SELECT count(*) FROM ciot"_s), u"1"_s);
    // The row keeps the answer the file did not.
    const QString guardada = Valor(u"SELECT response_payload FROM ciot"_s);
    EXPECT_TRUE(guardada.contains(c.acao == TAcaoSemArquivo::Gerar ? numero
                                  : c.rota == TRotaOperacao::EFrete ? u"<Sucesso>true</Sucesso>"_s
                                                                    : u"mensagem.codigo"_s))
        << guardada.toStdString();
    if (c.acao == TAcaoSemArquivo::Gerar) {
        // The declaration's answer holds the number; its code request could not keep its own file,
        // so it did not leave: the row keeps the number and the next generation only asks the code.
        EXPECT_EQ(Valor(linha), u"Erro|"_s + numero);
        EXPECT_TRUE(r.Mensagem.startsWith(u"O provedor aceitou a declaração da operação "_s))
            << r.Mensagem.toStdString();
        EXPECT_TRUE(r.Mensagem.contains(u"emitiu o CIOT nº %1, mas o pedido do seu código não foi enviado; "_s.arg(
            numero)))
            << r.Mensagem.toStdString();
        TCiotResultado depois;
        EXPECT_TRUE(TqxCiot(0).Gerar(DadosOperacao(), depois)) << depois.Mensagem.toStdString();
        EXPECT_EQ(depois.Numero, numero);
        EXPECT_EQ(Valor(linha), noPar + u'|' + numero);
        EXPECT_EQ(PedidosNoPar(operacao), 1);
        return;
    }
    const bool cancelar = c.acao == TAcaoSemArquivo::Cancelar;
    EXPECT_EQ(noPar, cancelar ? u"Cancelado"_s : u"Encerrado"_s);
    EXPECT_EQ(Valor(linha), noPar + u'|' + numero);
    EXPECT_FALSE(Valor(cancelar ? u"SELECT data_cancelamento FROM ciot"_s : u"SELECT data_encerramento FROM ciot"_s)
                     .isEmpty());
    EXPECT_EQ(PedidosNoPar(operacao), 1);
    if (c.rota == TRotaOperacao::EFrete) {
        EXPECT_TRUE(r.Mensagem.startsWith(u"CIOT %1 %2.\r\n"_s.arg(numero, noPar.toLower())))
            << r.Mensagem.toStdString();
    }
}

constexpr TRotaOperacao kEFreteSemArquivo = TRotaOperacao::EFrete;
constexpr TRotaOperacao kPamcardSemArquivo = TRotaOperacao::Pamcard;

INSTANTIATE_TEST_SUITE_P(
    Casos, CiotRespostaSemArquivo,
    ::testing::Values(
        TCasoSemArquivo{kEFreteSemArquivo, TAcaoSemArquivo::Gerar, TFaltaDeDisco::Cheio, "efrete_gerar_disco_cheio"},
        TCasoSemArquivo{kEFreteSemArquivo, TAcaoSemArquivo::Cancelar, TFaltaDeDisco::Cheio,
                        "efrete_cancelar_disco_cheio"},
        TCasoSemArquivo{kEFreteSemArquivo, TAcaoSemArquivo::Encerrar, TFaltaDeDisco::Cheio,
                        "efrete_encerrar_disco_cheio"},
        TCasoSemArquivo{kEFreteSemArquivo, TAcaoSemArquivo::Gerar, TFaltaDeDisco::Limite, "efrete_gerar_limite"},
        TCasoSemArquivo{kEFreteSemArquivo, TAcaoSemArquivo::Cancelar, TFaltaDeDisco::Limite, "efrete_cancelar_limite"},
        TCasoSemArquivo{kPamcardSemArquivo, TAcaoSemArquivo::Gerar, TFaltaDeDisco::Cheio,
                        "pamcard_gerar_disco_cheio"},
        TCasoSemArquivo{kPamcardSemArquivo, TAcaoSemArquivo::Cancelar, TFaltaDeDisco::Cheio,
                        "pamcard_cancelar_disco_cheio"},
        TCasoSemArquivo{kPamcardSemArquivo, TAcaoSemArquivo::Encerrar, TFaltaDeDisco::Cheio,
                        "pamcard_encerrar_disco_cheio"},
        TCasoSemArquivo{kPamcardSemArquivo, TAcaoSemArquivo::Gerar, TFaltaDeDisco::Limite, "pamcard_gerar_limite"},
        TCasoSemArquivo{kPamcardSemArquivo, TAcaoSemArquivo::Encerrar, TFaltaDeDisco::Limite,
                        "pamcard_encerrar_limite"}),
    [](const auto &info) { return std::string(info.param.nome); });

// The agency's request whose log file cannot be kept does not leave: nothing reaches the agency,
// the clerk reads the file and the reason, and the row stays as it was asked from. Before, the
// request went and the clerk read the agency's answer.
class CiotPedidoSemArquivo : public BancoCiotRotasOperacao
{ };

TEST_F(CiotPedidoSemArquivo, NaoSaiParaAAgencia)
{
    ConfiguraRotaOperacao(TRotaOperacao::Agencia);
    QString numero;
    {
        TCiotResultado r;
        ASSERT_TRUE(TqxCiot(0).Gerar(DadosOperacao(), r)) << r.Mensagem.toStdString();
        numero = r.Numero;
    }
    const QString pasta = QDir::cleanPath(PastaCiotLog());
    const struct
    {
        const char *oque;
        TAcaoSemArquivo acao;
        TFaltaDeDisco falta;
    } casos[] = {
        {"gerar_disco_cheio", TAcaoSemArquivo::Gerar, TFaltaDeDisco::Cheio},
        {"cancelar_disco_cheio", TAcaoSemArquivo::Cancelar, TFaltaDeDisco::Cheio},
        {"cancelar_limite", TAcaoSemArquivo::Cancelar, TFaltaDeDisco::Limite},
        {"encerrar_disco_cheio", TAcaoSemArquivo::Encerrar, TFaltaDeDisco::Cheio},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.oque);
        if (c.falta == TFaltaDeDisco::Cheio && !DiscoPequeno::Montavel()) {
            std::cerr << c.oque << ": not run, only root can mount the small file system\n";
            continue;
        }
        const QString antes = Valor(u"SELECT string_agg(status || '|' || coalesce(numero_ciot, ''), ',' ORDER BY"
                                    u" codciot) FROM ciot"_s);
        const qsizetype pedidos = m_agencia.Requisicoes().size();
        TCiotResultado r;
        {
            TFaltaDeArquivo falta(c.falta, pasta);
            ASSERT_EQ(falta.Erro(), QString());
            falta.Falta();
            TqxCiot ciot(0);
            switch (c.acao) {
            case TAcaoSemArquivo::Gerar:
                // A second contractor's CIOT: the first one's stands.
                AcrescentaContratante(kSegundoContratante);
                EXPECT_FALSE(ciot.Gerar(DadosOperacao(kSegundoContratante), r));
                break;
            case TAcaoSemArquivo::Cancelar:
                EXPECT_FALSE(ciot.Cancelar(u"MDFe"_s, m_mdfe.codmdfe, numero, u"Frete desfeito"_s, r));
                break;
            case TAcaoSemArquivo::Encerrar: EXPECT_FALSE(ciot.Encerrar(u"MDFe"_s, m_mdfe.codmdfe, numero, r)); break;
            }
            falta.Volta();
        }
        EXPECT_EQ(m_agencia.Requisicoes().size(), pedidos);
        const QString operacao = c.acao == TAcaoSemArquivo::Gerar ? u"DeclaracaoOperacaoTransporte"_s
            : c.acao == TAcaoSemArquivo::Cancelar                 ? u"CancelamentoOperacaoTransporte"_s
                                                                  : u"EncerramentoOperacaoTransporte"_s;
        const QRegularExpression mensagem(
            u"^Não foi possível gravar o arquivo \"%1/CIOT_%2_\\d{8}_\\d{6}_\\d{3}\\.json\": %3\\.?$"_s.arg(
                QRegularExpression::escape(pasta), operacao, QRegularExpression::escape(Motivo(c.falta))));
        EXPECT_TRUE(mensagem.match(r.Mensagem).hasMatch()) << r.Mensagem.toStdString();
        if (c.acao == TAcaoSemArquivo::Gerar) {
            // The attempt recorded before it would leave stays as one that did not.
            EXPECT_EQ(Valor(u"SELECT status || '|' || coalesce(numero_ciot, '') || '|' || mensagem_retorno FROM ciot"
                            u" WHERE cnpjcpf_contratante = '%1'"_s.arg(kSegundoContratante)),
                      u"Erro||"_s + r.Mensagem);
            Executa(u"DELETE FROM ciot WHERE cnpjcpf_contratante = '%1'"_s.arg(kSegundoContratante));
        } else {
            EXPECT_EQ(Valor(u"SELECT string_agg(status || '|' || coalesce(numero_ciot, ''), ',' ORDER BY codciot)"
                            u" FROM ciot"_s),
                      antes);
        }
        EXPECT_EQ(NoPar(TRotaOperacao::Agencia, numero), u"Gerado"_s);
    }
}

} // namespace
