#include "CiotRotasOperacao.h"
#include "TestSupport.h"

#include "service/cFuncoesModuloCIOT.h"
#include "PortaFechada.h"

#include <QFile>
#include <QRegularExpression>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// An action that talks to the provider about an operation.
enum class TAcaoNaoSaiu { Gerar, Reenviar, Cancelar, Encerrar, Retificar, Consultar, Excluir, ConsultarTentativa };

// Why no byte of the request left: nothing listens at the port, the host's name does not resolve,
// or the server's certificate is not of a trusted authority (the TLS handshake fails).
enum class TFalhaDeConexao { Recusada, Nome, Tls };

struct TCasoNaoSaiu
{
    TRotaOperacao rota;
    TAcaoNaoSaiu acao;
    TFalhaDeConexao falha;
    const char *nome;
};

class CiotPedidoNaoSaiu : public BancoCiotRotasOperacao, public ::testing::WithParamInterface<TCasoNaoSaiu>
{
protected:
    // The routes' addresses: the agency's in the configuration and on its rows, the providers' in
    // the services list.
    void Aponta(const QString &agencia, const QString &efrete, const QString &pamcard)
    {
        Executa(u"UPDATE ciot_configuracao SET url_customizada = '%1'"_s.arg(agencia));
        Executa(u"UPDATE ciot SET url_usada = '%1' WHERE rota_usada = 'ANTT'"_s.arg(agencia));
        ASSERT_FALSE(EscreverIniServicosCIOT(PastaBaseTeste(), efrete, pamcard).isEmpty());
    }
    void ApontaParaFalha(const QString &base)
    {
        Aponta(base + u"/pefServices"_s, base + u"/efrete/PefV2.asmx"_s,
               base + u"/sistemapamcard/services/WSTransacional"_s);
    }
    void ApontaParaOsPares() { Aponta(m_agencia.Base(), m_efrete.Url(u"PefV2"_s), m_pamcard.Url()); }

    TServidorSoapFalso &Par(TRotaOperacao rota)
    {
        return rota == TRotaOperacao::Agencia ? m_agencia.Servidor()
            : rota == TRotaOperacao::EFrete   ? m_efrete.Servidor()
                                              : m_pamcard.Servidor();
    }
    // An attempt whose declaration reached the peer and whose answer was lost: a row in "Erro"
    // without a number.
    qint32 Tentativa(TRotaOperacao rota)
    {
        switch (rota) {
        case TRotaOperacao::Agencia: m_agencia.PerderResposta("DeclaracaoOperacaoTransporte"); break;
        case TRotaOperacao::EFrete: m_efrete.PerderResposta("AdicionarOperacaoTransporte"); break;
        case TRotaOperacao::Pamcard: m_pamcard.PerderResposta(u"InsertFreightContract"_s); break;
        }
        TqxCiot ciot(0);
        TCiotResultado r;
        EXPECT_FALSE(ciot.Gerar(DadosOperacao(), r));
        return ciot.UltimoCodCiot();
    }
    // The action, and all the clerk read of it.
    QString Age(TAcaoNaoSaiu acao, const QString &numero, qint32 codciot, bool *feito = nullptr)
    {
        TqxCiot ciot(0);
        TCiotResultado r;
        bool ok = false;
        switch (acao) {
        case TAcaoNaoSaiu::Gerar:
        case TAcaoNaoSaiu::Reenviar: ok = ciot.Gerar(DadosOperacao(), r); break;
        case TAcaoNaoSaiu::Cancelar:
            ok = ciot.Cancelar(u"MDFe"_s, m_mdfe.codmdfe, numero, u"Frete desfeito"_s, r);
            break;
        case TAcaoNaoSaiu::Encerrar: ok = ciot.Encerrar(u"MDFe"_s, m_mdfe.codmdfe, numero, r); break;
        case TAcaoNaoSaiu::Retificar: ok = ciot.Retificar(DadosOperacao(), numero, r); break;
        case TAcaoNaoSaiu::Consultar: ok = ciot.Consultar(u"MDFe"_s, m_mdfe.codmdfe, numero, r); break;
        case TAcaoNaoSaiu::ConsultarTentativa: ok = ciot.ConsultarTentativa(codciot, r); break;
        case TAcaoNaoSaiu::Excluir:
            return NaLista(codciot, [](DataSource *f) { TmCIOT::Excluir(f); }).join(u"\n--\n"_s);
        }
        if (feito)
            *feito = ok;
        return r.Mensagem;
    }
    // What the clerk reads of the request that did not leave: its name for the clerk.
    static QString Pedido(const TCasoNaoSaiu &c, const QString &numero, const QString &id)
    {
        if (c.rota == TRotaOperacao::EFrete)
            return u"o pedido de acesso (login) ao provedor"_s;
        const bool agencia = c.rota == TRotaOperacao::Agencia;
        const QString ao = agencia ? u"à ANTT"_s : u"ao provedor"_s;
        switch (c.acao) {
        case TAcaoNaoSaiu::Gerar: return u"a declaração da operação de transporte "_s + ao;
        case TAcaoNaoSaiu::Reenviar:
            return agencia ? u"a consulta da operação %1 à ANTT"_s.arg(id)
                           : u"o pedido do código do CIOT ao provedor"_s;
        case TAcaoNaoSaiu::Cancelar: return u"o pedido de cancelamento do CIOT nº %1 %2"_s.arg(numero, ao);
        case TAcaoNaoSaiu::Encerrar: return u"o pedido de encerramento do CIOT nº %1 %2"_s.arg(numero, ao);
        case TAcaoNaoSaiu::Retificar: return u"o pedido de retificação do CIOT nº %1 %2"_s.arg(numero, ao);
        case TAcaoNaoSaiu::Consultar: return u"a consulta do CIOT nº %1 à ANTT"_s.arg(numero);
        case TAcaoNaoSaiu::Excluir:
        case TAcaoNaoSaiu::ConsultarTentativa: break;
        }
        return agencia ? u"a consulta da operação %1 à ANTT"_s.arg(id)
                       : u"o pedido do código da operação %1 ao provedor"_s.arg(id);
    }

    TServidorSoapFalso m_outraCA{{.CertificadoDeOutraCA = true}};
};

// A request of which no byte left this computer (nothing listens, the name does not resolve, the
// TLS handshake fails) reads that nothing was sent, which request, that nothing was done at the
// provider and the transport's words, on every route and action that talks to a provider; the
// rows stay as they were and the peer received nothing. Once the peer is reached the same action
// settles it, nothing declared twice. Before, the clerk read "... Inativo ou Inoperante tente
// novamente." or "Erro HTTP em ...", and never that nothing was sent.
TEST_P(CiotPedidoNaoSaiu, DizQueNadaFoiEnviado)
{
    const TCasoNaoSaiu &c = GetParam();
    ConfiguraRotaOperacao(c.rota);
    QString numero;
    qint32 codciot = 0;
    switch (c.acao) {
    case TAcaoNaoSaiu::Gerar: break;
    case TAcaoNaoSaiu::Reenviar:
    case TAcaoNaoSaiu::Excluir:
    case TAcaoNaoSaiu::ConsultarTentativa:
        codciot = Tentativa(c.rota);
        ASSERT_GT(codciot, 0);
        break;
    default: {
        TCiotResultado r;
        ASSERT_TRUE(TqxCiot(0).Gerar(DadosOperacao(), r)) << r.Mensagem.toStdString();
        numero = r.Numero;
    }
    }
    const QString id = Valor(u"SELECT coalesce(max(id_operacao), '') FROM ciot"_s);
    const QString linhas = u"SELECT coalesce(string_agg(status || '|' || coalesce(numero_ciot, ''), ',' ORDER BY "
                           u"codciot), '') FROM ciot"_s;
    const QString antes = Valor(linhas);
    QString base, palavras;
    const TPortaFechada fechada;
    switch (c.falha) {
    case TFalhaDeConexao::Recusada: {
        base = u"https://127.0.0.1:%1"_s.arg(fechada.Porta());
        palavras = u"Erro na comunicação HTTP: não foi possível conectar ao servidor \"127.0.0.1\" (conexão recusada "
                   u"ou servidor fora de alcance)."_s;
        break;
    }
    case TFalhaDeConexao::Nome:
        base = u"https://ciot.invalid"_s;
        palavras = u"Erro na comunicação HTTP: o servidor \"ciot.invalid\" não foi encontrado."_s;
        break;
    case TFalhaDeConexao::Tls:
        base = m_outraCA.Url(QString()).section(u'/', 0, 2);
        palavras = u"Falha na conexão segura (TLS) com o servidor \"127.0.0.1\""_s;
        break;
    }
    ApontaParaFalha(base);
    const qsizetype recebidos = Par(c.rota).Requisicoes().size();

    const QString lido = Age(c.acao, numero, codciot);
    const bool agencia = c.rota == TRotaOperacao::Agencia;
    const QString nada = u"Nada foi enviado: %1 não saiu deste computador, porque a conexão com %2 não se completou; "
                         u"nada foi feito %3. Tente de novo quando a conexão voltar.\r\nDetalhe: "_s.arg(
                             Pedido(c, numero, id), agencia ? u"a ANTT"_s : u"o provedor"_s,
                             agencia ? u"na ANTT"_s : u"no provedor"_s);
    EXPECT_TRUE(lido.contains(nada)) << lido.toStdString();
    EXPECT_TRUE(lido.contains(palavras)) << lido.toStdString();
    for (const QString &nao : {u"Saiu deste computador"_s, u"Inativo ou Inoperante"_s})
        EXPECT_FALSE(lido.contains(nao)) << lido.toStdString();
    EXPECT_EQ(Par(c.rota).Requisicoes().size(), recebidos);
    EXPECT_TRUE(m_outraCA.Requisicoes().isEmpty());
    EXPECT_EQ(Valor(linhas), c.acao == TAcaoNaoSaiu::Gerar ? u"Erro|"_s : antes);

    // Reached again, a generation settles its attempt and the cancellation cancels: one
    // operation at the peer.
    const bool gera = c.acao == TAcaoNaoSaiu::Gerar || c.acao == TAcaoNaoSaiu::Reenviar;
    if (!gera && c.acao != TAcaoNaoSaiu::Cancelar)
        return;
    ApontaParaOsPares();
    bool feito = false;
    const QString segunda = Age(c.acao, numero, codciot, &feito);
    EXPECT_TRUE(feito) << segunda.toStdString();
    if (gera)
        numero = PrimeiroNumeroNoPar(c.rota);
    const QString estado = gera ? u"Gerado"_s : u"Cancelado"_s;
    EXPECT_EQ(Valor(u"SELECT count(*) FROM ciot WHERE numero_ciot = '%1' AND status = '%2'"_s.arg(numero, estado)),
              u"1"_s);
    EXPECT_EQ(NoPar(c.rota, numero), estado);
    const qsizetype operacoes = c.rota == TRotaOperacao::Agencia ? m_agencia.Operacoes().size()
        : c.rota == TRotaOperacao::EFrete                        ? m_efrete.Operacoes().size()
                                                                 : m_pamcard.Contratos().size();
    EXPECT_EQ(operacoes, 1);
}

constexpr TRotaOperacao kEFrete = TRotaOperacao::EFrete;
constexpr TRotaOperacao kPamcard = TRotaOperacao::Pamcard;
constexpr TRotaOperacao kAgencia = TRotaOperacao::Agencia;
constexpr TFalhaDeConexao kRecusada = TFalhaDeConexao::Recusada;

INSTANTIATE_TEST_SUITE_P(
    Casos, CiotPedidoNaoSaiu,
    ::testing::Values(TCasoNaoSaiu{kEFrete, TAcaoNaoSaiu::Gerar, kRecusada, "efrete_gerar"},
                      TCasoNaoSaiu{kEFrete, TAcaoNaoSaiu::Cancelar, TFalhaDeConexao::Nome, "efrete_cancelar_nome"},
                      TCasoNaoSaiu{kPamcard, TAcaoNaoSaiu::Gerar, kRecusada, "pamcard_gerar"},
                      TCasoNaoSaiu{kPamcard, TAcaoNaoSaiu::Reenviar, kRecusada, "pamcard_reenviar"},
                      TCasoNaoSaiu{kPamcard, TAcaoNaoSaiu::Cancelar, kRecusada, "pamcard_cancelar"},
                      TCasoNaoSaiu{kPamcard, TAcaoNaoSaiu::Excluir, kRecusada, "pamcard_excluir"},
                      TCasoNaoSaiu{kAgencia, TAcaoNaoSaiu::Gerar, kRecusada, "agencia_gerar"},
                      TCasoNaoSaiu{kAgencia, TAcaoNaoSaiu::Reenviar, TFalhaDeConexao::Tls, "agencia_reenviar_tls"},
                      TCasoNaoSaiu{kAgencia, TAcaoNaoSaiu::Cancelar, kRecusada, "agencia_cancelar"},
                      TCasoNaoSaiu{kAgencia, TAcaoNaoSaiu::Encerrar, kRecusada, "agencia_encerrar"},
                      TCasoNaoSaiu{kAgencia, TAcaoNaoSaiu::Retificar, kRecusada, "agencia_retificar"},
                      TCasoNaoSaiu{kAgencia, TAcaoNaoSaiu::Consultar, kRecusada, "agencia_consultar"},
                      TCasoNaoSaiu{kAgencia, TAcaoNaoSaiu::Excluir, kRecusada, "agencia_excluir"},
                      TCasoNaoSaiu{kAgencia, TAcaoNaoSaiu::ConsultarTentativa, kRecusada,
                                   "agencia_consultar_tentativa"}),
    [](const auto &info) { return std::string(info.param.nome); });

// The access to eFrete (its login) is answered, then the action's own request does not leave:
// the operation service's address takes no connection. The clerk reads which request did not
// leave, that the login left before it and that nothing was done at the provider, never that
// nothing was sent; the rows stay as they were and the operation service received nothing.
// Before, the clerk read "Nada foi enviado: ..." although the login had reached the provider.
class CiotPedidoNaoSaiuDepoisDoLogin : public CiotPedidoNaoSaiu
{
protected:
    // The login's service at the fake, the operation service at base.
    void ApontaOperacoesPara(const QString &base)
    {
        const QString caminho = EscreverIniServicosCIOT(PastaBaseTeste(), m_efrete.Url(u"PefV2"_s), m_pamcard.Url());
        ASSERT_FALSE(caminho.isEmpty());
        QFile ini(caminho);
        ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
        QString texto = QString::fromUtf8(ini.readAll());
        ini.close();
        texto.replace(QRegularExpression(u"eFreteOperacaoTransporte_5\\.00=[^\r\n]*"_s),
                      u"eFreteOperacaoTransporte_5.00="_s + base + u"/efrete/PefV2.asmx"_s);
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ini.write(texto.toUtf8());
    }
    qsizetype PedidosAoServico(const QByteArray &servico) const
    {
        const QList<TRequisicaoRecebida> pedidos = m_efrete.Requisicoes();
        return std::count_if(pedidos.cbegin(), pedidos.cend(),
                             [&](const TRequisicaoRecebida &r) { return r.Caminho.contains(servico); });
    }
};

TEST_P(CiotPedidoNaoSaiuDepoisDoLogin, DizQueOLoginSaiuENadaFoiFeito)
{
    const TCasoNaoSaiu &c = GetParam();
    ConfiguraRotaOperacao(c.rota);
    QString numero;
    qint32 codciot = 0;
    if (c.acao == TAcaoNaoSaiu::Reenviar || c.acao == TAcaoNaoSaiu::ConsultarTentativa) {
        codciot = Tentativa(c.rota);
        ASSERT_GT(codciot, 0);
    } else if (c.acao != TAcaoNaoSaiu::Gerar) {
        TCiotResultado r;
        ASSERT_TRUE(TqxCiot(0).Gerar(DadosOperacao(), r)) << r.Mensagem.toStdString();
        numero = r.Numero;
    }
    const QString id = Valor(u"SELECT coalesce(max(id_operacao), '') FROM ciot"_s);
    const QString linhas = u"SELECT coalesce(string_agg(status || '|' || coalesce(numero_ciot, ''), ',' ORDER BY "
                           u"codciot), '') FROM ciot"_s;
    const QString antes = Valor(linhas);
    const TPortaFechada fechada;
    const int portaFechada = fechada.Porta();
    ApontaOperacoesPara(u"https://127.0.0.1:%1"_s.arg(portaFechada));
    const qsizetype logins = PedidosAoServico("Logon");
    const qsizetype operacoes = PedidosAoServico("PefV2");

    const QString lido = Age(c.acao, numero, codciot);
    QString pedido;
    switch (c.acao) {
    case TAcaoNaoSaiu::Gerar: pedido = u"A declaração da operação de transporte ao provedor"_s; break;
    case TAcaoNaoSaiu::Reenviar: pedido = u"O pedido do código do CIOT ao provedor"_s; break;
    case TAcaoNaoSaiu::Cancelar: pedido = u"O pedido de cancelamento do CIOT nº %1 ao provedor"_s.arg(numero); break;
    case TAcaoNaoSaiu::Encerrar: pedido = u"O pedido de encerramento do CIOT nº %1 ao provedor"_s.arg(numero); break;
    case TAcaoNaoSaiu::Retificar: pedido = u"O pedido de retificação do CIOT nº %1 ao provedor"_s.arg(numero); break;
    case TAcaoNaoSaiu::Consultar: pedido = u"O pedido de consulta do CIOT nº %1 ao provedor"_s.arg(numero); break;
    case TAcaoNaoSaiu::ConsultarTentativa:
    case TAcaoNaoSaiu::Excluir: pedido = u"O pedido do código da operação %1 ao provedor"_s.arg(id); break;
    }
    EXPECT_TRUE(lido.contains(pedido
                              + u" não saiu deste computador, porque a conexão com o provedor não se completou; antes "
                                u"saiu o pedido de acesso (login) ao provedor, e nada foi feito no provedor. Tente de "
                                u"novo quando a conexão voltar.\r\nDetalhe: "_s))
        << lido.toStdString();
    EXPECT_TRUE(lido.contains(u"não foi possível conectar ao servidor \"127.0.0.1\""_s)) << lido.toStdString();
    for (const QString &nao : {u"Nada foi enviado"_s, u"Saiu deste computador"_s})
        EXPECT_FALSE(lido.contains(nao)) << lido.toStdString();
    EXPECT_GT(PedidosAoServico("Logon"), logins);
    EXPECT_EQ(PedidosAoServico("PefV2"), operacoes);
    EXPECT_EQ(Valor(linhas), c.acao == TAcaoNaoSaiu::Gerar ? u"Erro|"_s : antes);
}

INSTANTIATE_TEST_SUITE_P(
    Casos, CiotPedidoNaoSaiuDepoisDoLogin,
    ::testing::Values(TCasoNaoSaiu{kEFrete, TAcaoNaoSaiu::Gerar, kRecusada, "efrete_gerar"},
                      TCasoNaoSaiu{kEFrete, TAcaoNaoSaiu::Encerrar, kRecusada, "efrete_encerrar"},
                      TCasoNaoSaiu{kEFrete, TAcaoNaoSaiu::Cancelar, kRecusada, "efrete_cancelar"},
                      TCasoNaoSaiu{kEFrete, TAcaoNaoSaiu::Retificar, kRecusada, "efrete_retificar"},
                      TCasoNaoSaiu{kEFrete, TAcaoNaoSaiu::Reenviar, kRecusada, "efrete_reenviar"},
                      TCasoNaoSaiu{kEFrete, TAcaoNaoSaiu::ConsultarTentativa, kRecusada,
                                   "efrete_consultar_tentativa"}),
    [](const auto &info) { return std::string(info.param.nome); });

} // namespace
