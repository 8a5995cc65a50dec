#include "CiotRotasOperacao.h"
#include "DiscoPequeno.h"
#include "EscritaCortada.h"
#include "TestSupport.h"

#include "service/cFuncoesModuloCIOT.h"
#include "service/qxCiotPaths.h"

#include <QRegularExpression>

#include <iostream>
#include <optional>

using namespace Qt::StringLiterals;

namespace {

enum class TAcaoSemArquivo { Gerar, Cancelar, Encerrar, Consultar };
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
        case TAcaoSemArquivo::Gerar:
        case TAcaoSemArquivo::Consultar: break;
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
        case TAcaoSemArquivo::Gerar:
        case TAcaoSemArquivo::Consultar: break;
        }
        return efrete ? u"res-AdicOperTransp.xml"_s : u"res-InserirContratoFrete.xml"_s;
    }
    QString NumeroNoPar() const { return PrimeiroNumeroNoPar(GetParam().rota); }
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
        case TAcaoSemArquivo::Consultar: break;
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
                          u"Não foi possível gravar o arquivo \"%1/\\d{14}-%2\": %3\\."_s.arg(QRegularExpression::escape(QDir::cleanPath(pasta)),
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
        {"consultar_disco_cheio", TAcaoSemArquivo::Consultar, TFaltaDeDisco::Cheio},
        {"consultar_limite", TAcaoSemArquivo::Consultar, TFaltaDeDisco::Limite},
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
            case TAcaoSemArquivo::Consultar: EXPECT_FALSE(ciot.Consultar(u"MDFe"_s, m_mdfe.codmdfe, numero, r)); break;
            }
            falta.Volta();
        }
        EXPECT_EQ(m_agencia.Requisicoes().size(), pedidos);
        const QString operacao = c.acao == TAcaoSemArquivo::Gerar ? u"DeclaracaoOperacaoTransporte"_s
            : c.acao == TAcaoSemArquivo::Cancelar                 ? u"CancelamentoOperacaoTransporte"_s
            : c.acao == TAcaoSemArquivo::Consultar                ? u"ConsultarCIOTGerado"_s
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

// Every action that reads an answer tells the one whose file could not be kept, in the same line,
// wherever it reads it: the attempt's Consultar and Excluir's question (three routes), the
// agency's Consultar by number and its query of a CIOT whose closure it refused, and eFrete's
// login, whose answer is read before a cancellation. The answer still counts: the attempt's row
// takes the CIOT the provider holds. Before, these read the answer and said nothing of its file
// (the agency's queries of an attempt or a refused closure kept no file of it at all). A request
// whose own file could not be written does not leave (the cancellation after the login).
enum class TLeituraSemArquivo { ConsultarTentativa, Excluir, ConsultarNumero, Login, EncerrarRecusado };

struct TCasoCopiaPerdida
{
    TRotaOperacao rota;
    TLeituraSemArquivo acao;
    TFaltaDeDisco falta;
    const char *operacao; // the request at whose receipt the files stop being written
    const char *arquivo;  // the answer file not written, after the folder (a pattern)
    const char *nome;
};

class CiotCopiaPerdida : public BancoCiotRotasOperacao, public ::testing::WithParamInterface<TCasoCopiaPerdida>
{
protected:
    TServidorSoapFalso &Par()
    {
        const TRotaOperacao rota = GetParam().rota;
        return rota == TRotaOperacao::Agencia ? m_agencia.Servidor()
            : rota == TRotaOperacao::EFrete   ? m_efrete.Servidor()
                                              : m_pamcard.Servidor();
    }
    qsizetype PedidosNoPar(const QString &operacao)
    {
        const QList<TRequisicaoRecebida> pedidos = Par().Requisicoes();
        return std::count_if(pedidos.cbegin(), pedidos.cend(),
                             [&](const TRequisicaoRecebida &r) { return OperacaoDoPedido(r) == operacao; });
    }
    // A declaration that reached the peer whose answer was lost: an attempt without a number.
    int Tentativa()
    {
        switch (GetParam().rota) {
        case TRotaOperacao::Agencia: m_agencia.PerderResposta("DeclaracaoOperacaoTransporte"); break;
        case TRotaOperacao::EFrete: m_efrete.PerderResposta("AdicionarOperacaoTransporte"); break;
        case TRotaOperacao::Pamcard: m_pamcard.PerderResposta(u"InsertFreightContract"_s); break;
        }
        TqxCiot ciot(0);
        TCiotResultado r;
        EXPECT_FALSE(ciot.Gerar(DadosOperacao(), r));
        EXPECT_EQ(Valor(u"SELECT status || '|' || coalesce(numero_ciot, '') FROM ciot"_s), u"Erro|"_s);
        return ciot.UltimoCodCiot();
    }
};

TEST_P(CiotCopiaPerdida, AcaoDizOArquivoQueNaoFicou)
{
    const TCasoCopiaPerdida &c = GetParam();
    if (c.falta == TFaltaDeDisco::Cheio && !DiscoPequeno::Montavel())
        GTEST_SKIP() << "only root can mount the small file system: run the tests as root, as CI does";
    ConfiguraRotaOperacao(c.rota);
    const bool tentativa = c.acao == TLeituraSemArquivo::ConsultarTentativa || c.acao == TLeituraSemArquivo::Excluir;
    int codciot = 0;
    QString numero;
    if (tentativa) {
        codciot = Tentativa();
        ASSERT_GT(codciot, 0);
    } else {
        TCiotResultado r;
        ASSERT_TRUE(TqxCiot(0).Gerar(DadosOperacao(), r)) << r.Mensagem.toStdString();
        numero = r.Numero;
    }
    const QString pasta = QDir::cleanPath(c.rota == TRotaOperacao::Agencia ? PastaCiotLog() : PastaCiotXml());
    // A file of the same name kept earlier in the same second (names go by the second) holding the
    // same bytes would be left as it is, and this answer's copy with it: the action's must be written.
    const QRegularExpression doArquivo(QRegularExpression::anchoredPattern(QString::fromUtf8(c.arquivo)));
    for (const QString &nome : QDir(pasta).entryList(QDir::Files)) {
        if (doArquivo.match(nome).hasMatch()) {
            ASSERT_TRUE(QFile::remove(pasta + u'/' + nome)) << nome.toStdString();
        }
    }
    TFaltaDeArquivo falta(c.falta, pasta);
    ASSERT_EQ(falta.Erro(), QString());
    std::atomic<bool> recebido{false};
    Par().SetAoReceber([&](const TRequisicaoRecebida &pedido) {
        if (recebido || OperacaoDoPedido(pedido) != QString::fromUtf8(c.operacao))
            return;
        falta.Falta();
        recebido = true;
    });
    const auto semGancho = qScopeGuard([&] { Par().SetAoReceber({}); });
    // Everything the clerk read of the action: its windows, or its result.
    QStringList lido;
    switch (c.acao) {
    case TLeituraSemArquivo::ConsultarTentativa:
        lido = NaLista(codciot, [](DataSource *f) { TmCIOT::ConsultarCiotSelecionado(f); });
        break;
    case TLeituraSemArquivo::Excluir: lido = NaLista(codciot, [](DataSource *f) { TmCIOT::Excluir(f); }); break;
    case TLeituraSemArquivo::ConsultarNumero: {
        TCiotResultado r;
        EXPECT_TRUE(TqxCiot(0).Consultar(u"MDFe"_s, m_mdfe.codmdfe, numero, r)) << r.Mensagem.toStdString();
        lido << r.Mensagem;
        break;
    }
    case TLeituraSemArquivo::Login: {
        TCiotResultado r;
        EXPECT_FALSE(TqxCiot(0).Cancelar(u"MDFe"_s, m_mdfe.codmdfe, numero, u"Frete desfeito"_s, r));
        lido << r.Mensagem;
        break;
    }
    case TLeituraSemArquivo::EncerrarRecusado: {
        m_agencia.Responder("EncerramentoOperacaoTransporte",
                            TAgenciaFalsa::Json(R"({"Codigo":245,"Mensagem":"Pendente entre as partes"})"));
        TCiotResultado r;
        EXPECT_FALSE(TqxCiot(0).Encerrar(u"MDFe"_s, m_mdfe.codmdfe, numero, r));
        lido << r.Mensagem;
        break;
    }
    }
    falta.Volta();
    Par().SetAoReceber({});
    ASSERT_TRUE(recebido);
    const QString quem = c.rota == TRotaOperacao::Agencia ? u"A ANTT"_s : u"O provedor"_s;
    const QRegularExpression linha(u"(^|\r\n)%1 respondeu, mas a resposta não foi guardada em arquivo neste "
                                   u"computador: Não foi possível gravar o arquivo \"%2/%3\": %4\\.($|\r\n)"_s.arg(
                                       quem, QRegularExpression::escape(pasta), QString::fromUtf8(c.arquivo),
                                       QRegularExpression::escape(Motivo(c.falta))));
    const QString tudo = lido.join(u"\n--\n"_s);
    EXPECT_EQ(tudo.count(linha), 1) << tudo.toStdString();
    const QString registro = u"SELECT status || '|' || coalesce(numero_ciot, '') FROM ciot"_s;
    switch (c.acao) {
    case TLeituraSemArquivo::ConsultarTentativa:
    case TLeituraSemArquivo::Excluir: {
        // The answer stands: the attempt is the CIOT the provider holds, and it stays.
        const QString noPar = PrimeiroNumeroNoPar(c.rota);
        EXPECT_EQ(Valor(registro), u"Gerado|"_s + noPar);
        break;
    }
    case TLeituraSemArquivo::ConsultarNumero:
        EXPECT_TRUE(tudo.startsWith(u"CIOT consultado: %1\r\n"_s.arg(numero))) << tudo.toStdString();
        break;
    case TLeituraSemArquivo::EncerrarRecusado:
        // The agency holds it in force: the refusal stands, the row too.
        EXPECT_TRUE(tudo.startsWith(u"245 - "_s)) << tudo.toStdString();
        EXPECT_EQ(Valor(registro), u"Gerado|"_s + numero);
        break;
    case TLeituraSemArquivo::Login:
        // The cancellation's files were not written either: it did not leave, and says which file.
        EXPECT_EQ(PedidosNoPar(u"CancelarOperacaoTransporte"_s), 0);
        EXPECT_TRUE(QRegularExpression(u"^Cancelar: Não foi possível gravar o arquivo \"%1/"_s.arg(
                                           QRegularExpression::escape(pasta)))
                        .match(tudo)
                        .hasMatch())
            << tudo.toStdString();
        EXPECT_EQ(Valor(registro), u"Gerado|"_s + numero);
        EXPECT_EQ(NoPar(c.rota, numero), u"Gerado"_s);
        break;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Casos, CiotCopiaPerdida,
    ::testing::Values(
        TCasoCopiaPerdida{TRotaOperacao::EFrete, TLeituraSemArquivo::ConsultarTentativa, TFaltaDeDisco::Cheio,
                          "ObterCodigoIdentificacaoOperacaoTransportePorIdOperacaoCliente",
                          "\\d{14}-res-ObterCodigoIOT\\.xml", "efrete_consultar_tentativa_disco_cheio"},
        TCasoCopiaPerdida{TRotaOperacao::Pamcard, TLeituraSemArquivo::ConsultarTentativa, TFaltaDeDisco::Limite,
                          "FindFreightContract", "\\d{14}-res-FindFreightContract\\.xml",
                          "pamcard_consultar_tentativa_limite"},
        TCasoCopiaPerdida{TRotaOperacao::EFrete, TLeituraSemArquivo::Excluir, TFaltaDeDisco::Limite,
                          "ObterCodigoIdentificacaoOperacaoTransportePorIdOperacaoCliente",
                          "\\d{14}-res-ObterCodigoIOT\\.xml", "efrete_excluir_limite"},
        TCasoCopiaPerdida{TRotaOperacao::Pamcard, TLeituraSemArquivo::Excluir, TFaltaDeDisco::Cheio,
                          "FindFreightContract", "\\d{14}-res-FindFreightContract\\.xml",
                          "pamcard_excluir_disco_cheio"},
        TCasoCopiaPerdida{TRotaOperacao::Agencia, TLeituraSemArquivo::ConsultarNumero, TFaltaDeDisco::Cheio,
                          "ConsultarCIOTGerado", "CIOT_ConsultarCIOTGerado_Response_\\d{8}_\\d{6}_\\d{3}\\.json",
                          "agencia_consultar_disco_cheio"},
        TCasoCopiaPerdida{TRotaOperacao::Agencia, TLeituraSemArquivo::ConsultarNumero, TFaltaDeDisco::Limite,
                          "ConsultarCIOTGerado", "CIOT_ConsultarCIOTGerado_Response_\\d{8}_\\d{6}_\\d{3}\\.json",
                          "agencia_consultar_limite"},
        TCasoCopiaPerdida{TRotaOperacao::EFrete, TLeituraSemArquivo::Login, TFaltaDeDisco::Limite, "Login",
                          "\\d{14}-res-Login\\.xml", "efrete_login_limite"},
        TCasoCopiaPerdida{TRotaOperacao::Agencia, TLeituraSemArquivo::ConsultarTentativa, TFaltaDeDisco::Cheio,
                          "ConsultarCIOTGerado", "CIOT_ConsultarCIOTGerado_Response_\\d{8}_\\d{6}_\\d{3}\\.json",
                          "agencia_consultar_tentativa_disco_cheio"},
        TCasoCopiaPerdida{TRotaOperacao::Agencia, TLeituraSemArquivo::Excluir, TFaltaDeDisco::Limite,
                          "ConsultarCIOTGerado", "CIOT_ConsultarCIOTGerado_Response_\\d{8}_\\d{6}_\\d{3}\\.json",
                          "agencia_excluir_limite"},
        TCasoCopiaPerdida{TRotaOperacao::Agencia, TLeituraSemArquivo::EncerrarRecusado, TFaltaDeDisco::Limite,
                          "ConsultarCIOTGerado", "CIOT_ConsultarCIOTGerado_Response_\\d{8}_\\d{6}_\\d{3}\\.json",
                          "agencia_encerrar_recusado_limite"}),
    [](const auto &info) { return std::string(info.param.nome); });

// eFrete's and Pamcard's request whose own file could not be written does not leave: the peer
// receives nothing of it, the clerk reads the file, and the row is as it was. The file's name is
// taken by a folder for the seconds the action may run in; every other file is written.
class CiotPedidoSemArquivoProvedor : public BancoCiotRotasOperacao,
                                     public ::testing::WithParamInterface<TRotaOperacao>
{ };

TEST_P(CiotPedidoSemArquivoProvedor, NaoSaiParaOProvedor)
{
    const TRotaOperacao rota = GetParam();
    ConfiguraRotaOperacao(rota);
    QString numero;
    {
        TCiotResultado r;
        ASSERT_TRUE(TqxCiot(0).Gerar(DadosOperacao(), r)) << r.Mensagem.toStdString();
        numero = r.Numero;
    }
    const bool efrete = rota == TRotaOperacao::EFrete;
    const QString pedido = efrete ? u"ped-CancOperTransp.xml"_s : u"ped-CancelTrip.xml"_s;
    const QString pasta = QDir::cleanPath(PastaCiotXml());
    const QDateTime agora = QDateTime::currentDateTime();
    for (int s = 0; s < 300; ++s)
        ASSERT_TRUE(QDir().mkpath(u"%1/%2-%3"_s.arg(pasta, agora.addSecs(s).toString(u"yyyyMMddHHmmss"_s), pedido)));
    TServidorSoapFalso &par = efrete ? m_efrete.Servidor() : m_pamcard.Servidor();
    const qsizetype pedidos = par.Requisicoes().size();
    TCiotResultado r;
    EXPECT_FALSE(TqxCiot(0).Cancelar(u"MDFe"_s, m_mdfe.codmdfe, numero, u"Frete desfeito"_s, r));
    const QString operacao = efrete ? u"CancelarOperacaoTransporte"_s : u"CancelTrip"_s;
    const QList<TRequisicaoRecebida> recebidas = par.Requisicoes().mid(pedidos);
    EXPECT_TRUE(std::none_of(recebidas.cbegin(), recebidas.cend(),
                             [&](const TRequisicaoRecebida &q) { return OperacaoDoPedido(q) == operacao; }));
    EXPECT_TRUE(QRegularExpression(u"^Cancelar: Não foi possível gravar o arquivo \"%1/\\d{14}-%2\": "_s.arg(
                                       QRegularExpression::escape(pasta), QRegularExpression::escape(pedido)))
                    .match(r.Mensagem)
                    .hasMatch())
        << r.Mensagem.toStdString();
    EXPECT_EQ(Valor(u"SELECT status || '|' || numero_ciot FROM ciot"_s), u"Gerado|"_s + numero);
    EXPECT_EQ(NoPar(rota, numero), u"Gerado"_s);
}

INSTANTIATE_TEST_SUITE_P(Rotas, CiotPedidoSemArquivoProvedor,
                         ::testing::Values(TRotaOperacao::EFrete, TRotaOperacao::Pamcard),
                         [](const auto &info) { return std::string(NomeRotaOperacao(info.param)); });

// A request that changes what the peer holds left, and no answer came (the connection cut once
// the peer acted): the clerk reads that it left, that the peer may have acted and what settles it,
// then the transport's words; the row is as it was, and the next action stores what the peer holds
// without doing it twice. Before, the clerk read only the library's words ("Cancelar: Connection
// Time Out", "... Inativo ou Inoperante tente novamente ...").
enum class TAcaoSemResposta { Cancelar, Encerrar, Gerar };

// The action on the manifest's CIOT `numero`; Gerar declares `dados`.
bool AgeNoCiot(TAcaoSemResposta acao, qint32 codmdfe, const QString &numero, const TCiotDadosViagem &dados,
               TCiotResultado &r)
{
    TqxCiot ciot(0);
    switch (acao) {
    case TAcaoSemResposta::Cancelar: return ciot.Cancelar(u"MDFe"_s, codmdfe, numero, u"Frete desfeito"_s, r);
    case TAcaoSemResposta::Encerrar: return ciot.Encerrar(u"MDFe"_s, codmdfe, numero, r);
    case TAcaoSemResposta::Gerar: break;
    }
    return ciot.Gerar(dados, r);
}

struct TCasoSemResposta
{
    TRotaOperacao rota;
    TAcaoSemResposta acao;
    const char *nome;
};

class CiotPedidoSemResposta : public BancoCiotRotasOperacao, public ::testing::WithParamInterface<TCasoSemResposta>
{
protected:
    QString OperacaoNoPar() const
    {
        const TRotaOperacao rota = GetParam().rota;
        const auto daRota = [rota](const char *agencia, const char *efrete, const char *pamcard) {
            return QString::fromUtf8(rota == TRotaOperacao::Agencia ? agencia
                                     : rota == TRotaOperacao::EFrete ? efrete
                                                                     : pamcard);
        };
        switch (GetParam().acao) {
        case TAcaoSemResposta::Cancelar:
            return daRota("CancelamentoOperacaoTransporte", "CancelarOperacaoTransporte", "CancelTrip");
        case TAcaoSemResposta::Encerrar:
            return daRota("EncerramentoOperacaoTransporte", "EncerrarOperacaoTransporte", "CloseFreightContract");
        case TAcaoSemResposta::Gerar: break;
        }
        return daRota("DeclaracaoOperacaoTransporte", "AdicionarOperacaoTransporte", "InsertFreightContract");
    }
    void PerderResposta()
    {
        const QString operacao = OperacaoNoPar();
        switch (GetParam().rota) {
        case TRotaOperacao::Agencia: m_agencia.PerderResposta(operacao.toUtf8()); break;
        case TRotaOperacao::EFrete: m_efrete.PerderResposta(operacao.toUtf8()); break;
        case TRotaOperacao::Pamcard: m_pamcard.PerderResposta(operacao); break;
        }
    }
    bool Age(const QString &numero, TCiotResultado &r)
    {
        return AgeNoCiot(GetParam().acao, m_mdfe.codmdfe, numero, DadosOperacao(), r);
    }
    QString NumeroNoPar() const { return PrimeiroNumeroNoPar(GetParam().rota); }
};

TEST_P(CiotPedidoSemResposta, DizQueSaiuEQueOProvedorPodeTerAtendido)
{
    const TCasoSemResposta &c = GetParam();
    ConfiguraRotaOperacao(c.rota);
    const bool agencia = c.rota == TRotaOperacao::Agencia;
    QString numero;
    if (c.acao != TAcaoSemResposta::Gerar) {
        TCiotResultado r;
        ASSERT_TRUE(TqxCiot(0).Gerar(DadosOperacao(), r)) << r.Mensagem.toStdString();
        numero = r.Numero;
    }
    PerderResposta();
    TCiotResultado r;
    EXPECT_FALSE(Age(numero, r));
    const QString quem = agencia ? u"a ANTT"_s : u"o provedor"_s;
    const QString ao = agencia ? u"à ANTT"_s : u"ao provedor"_s;
    QString saiu, resolve, linha;
    switch (c.acao) {
    case TAcaoSemResposta::Cancelar:
    case TAcaoSemResposta::Encerrar:
        saiu = u"o pedido de %1 do CIOT nº %2 %3"_s.arg(
            c.acao == TAcaoSemResposta::Cancelar ? u"cancelamento"_s : u"encerramento"_s, numero, ao);
        resolve = u"A próxima ação de cancelar ou encerrar este CIOT reserva o registro outra vez e envia o pedido de "
                  u"novo; se %1 já o tiver cancelado ou encerrado, grava a situação em que %1 o tem."_s.arg(quem);
        linha = u"Gerado|"_s + numero;
        break;
    case TAcaoSemResposta::Gerar:
        saiu = u"a declaração da operação de transporte %1"_s.arg(ao);
        resolve = u"A próxima geração reserva o registro outra vez e pergunta %1 por essa operação antes de declarar "
                  u"de novo."_s.arg(ao);
        linha = u"Erro|"_s;
        break;
    }
    const QString texto = u"Saiu deste computador %1, e a resposta não chegou: %2 pode ter atendido o pedido. %3"
                          u"\r\nDetalhe: "_s.arg(saiu, quem, resolve);
    EXPECT_TRUE(r.Mensagem.startsWith(texto)) << r.Mensagem.toStdString();
    EXPECT_GT(r.Mensagem.size(), texto.size()) << "the transport's own words follow";
    const QString registro = u"SELECT status || '|' || coalesce(numero_ciot, '') FROM ciot"_s;
    EXPECT_EQ(Valor(registro), linha);
    if (c.acao == TAcaoSemResposta::Gerar)
        numero = NumeroNoPar();
    const QString noPar = NoPar(c.rota, numero);
    EXPECT_EQ(noPar, c.acao == TAcaoSemResposta::Cancelar   ? u"Cancelado"_s
                     : c.acao == TAcaoSemResposta::Encerrar ? u"Encerrado"_s
                                                            : u"Gerado"_s);
    // The next action settles it: the row holds what the peer holds, nothing done twice.
    TCiotResultado depois;
    EXPECT_TRUE(Age(numero, depois)) << depois.Mensagem.toStdString();
    EXPECT_EQ(Valor(registro), noPar + u'|' + numero);
    EXPECT_EQ(NoPar(c.rota, numero), noPar);
    EXPECT_EQ(Valor(u"SELECT count(*) FROM ciot"_s), u"1"_s);
}

INSTANTIATE_TEST_SUITE_P(
    Casos, CiotPedidoSemResposta,
    ::testing::Values(TCasoSemResposta{TRotaOperacao::EFrete, TAcaoSemResposta::Cancelar, "efrete_cancelar"},
                      TCasoSemResposta{TRotaOperacao::Pamcard, TAcaoSemResposta::Cancelar, "pamcard_cancelar"},
                      TCasoSemResposta{TRotaOperacao::Agencia, TAcaoSemResposta::Cancelar, "agencia_cancelar"},
                      TCasoSemResposta{TRotaOperacao::EFrete, TAcaoSemResposta::Encerrar, "efrete_encerrar"},
                      TCasoSemResposta{TRotaOperacao::Agencia, TAcaoSemResposta::Encerrar, "agencia_encerrar"},
                      TCasoSemResposta{TRotaOperacao::Pamcard, TAcaoSemResposta::Gerar, "pamcard_gerar"},
                      TCasoSemResposta{TRotaOperacao::Agencia, TAcaoSemResposta::Gerar, "agencia_gerar"}),
    [](const auto &info) { return std::string(info.param.nome); });

// A request that changes what the agency holds reached it, and its answer came in a way that
// cannot be read: cut short, or not JSON. The clerk reads that it left, that the answer came
// unread, that the agency may have acted and what settles it, then the reason; never that no
// answer came or that nothing left. A generation's row stays as the request found it, and the
// next generation stores what the agency holds without declaring twice; a cancellation or closure
// asks the agency's state at once and the row takes it. The generation runs for the manifest's
// second contractor once the first holds its CIOT: its attempt is settled on its own row.
struct TCasoRespostaIlegivel
{
    TAcaoSemResposta acao;
    TAgenciaFalsa::TIlegivel como;
    const char *nome;
};

class CiotPedidoRespostaIlegivel : public BancoCiotRotasOperacao,
                                   public ::testing::WithParamInterface<TCasoRespostaIlegivel>
{
protected:
    bool Age(const QString &numero, TCiotResultado &r)
    {
        return AgeNoCiot(GetParam().acao, m_mdfe.codmdfe, numero, DadosOperacao(kSegundoContratante), r);
    }
};

TEST_P(CiotPedidoRespostaIlegivel, DizQueARespostaChegouSemSerLida)
{
    const TCasoRespostaIlegivel &c = GetParam();
    ConfiguraRotaOperacao(TRotaOperacao::Agencia);
    AcrescentaContratante(kSegundoContratante);
    TCiotResultado primeira;
    ASSERT_TRUE(TqxCiot(0).Gerar(DadosOperacao(), primeira)) << primeira.Mensagem.toStdString();
    const bool gerar = c.acao == TAcaoSemResposta::Gerar;
    QString numero = gerar ? QString() : primeira.Numero;
    const QByteArray operacao = c.acao == TAcaoSemResposta::Cancelar  ? "CancelamentoOperacaoTransporte"
                              : c.acao == TAcaoSemResposta::Encerrar ? "EncerramentoOperacaoTransporte"
                                                                      : "DeclaracaoOperacaoTransporte";
    m_agencia.EstragarResposta(operacao, c.como);
    TCiotResultado r;
    EXPECT_TRUE(Age(numero, r)) << r.Mensagem.toStdString();
    for (const auto &op : m_agencia.Operacoes())
        if (gerar && op.Numero != primeira.Numero)
            numero = op.Numero;
    const bool cancelar = c.acao == TAcaoSemResposta::Cancelar;
    const QString noPar = NoPar(TRotaOperacao::Agencia, numero);
    EXPECT_EQ(noPar, cancelar ? u"Cancelado"_s : gerar ? u"Gerado"_s : u"Encerrado"_s);
    // The agency, asked at once, settles it: the row holds what the agency holds.
    const QString saiu = gerar ? u"a declaração da operação de transporte"_s
                               : u"o pedido de %1 do CIOT nº %2"_s.arg(
                                     cancelar ? u"cancelamento"_s : u"encerramento"_s, numero);
    EXPECT_EQ(r.Mensagem, u"Saiu deste computador %1 à ANTT, e a resposta chegou, mas não pôde ser lida; consultado "
                          u"em seguida, a ANTT tem o CIOT nº %2 %3, e assim ele foi gravado."_s.arg(
                              saiu, numero, noPar.toLower()));
    const QString segundo = u"SELECT status || '|' || coalesce(numero_ciot, '') FROM ciot WHERE cnpjcpf_contratante"
                            u" = '%1'"_s.arg(gerar ? kSegundoContratante : u"33444555000166"_s);
    EXPECT_EQ(Valor(segundo), noPar + u'|' + numero);
    // The next action does nothing twice: a second generation is refused, naming the CIOT.
    TCiotResultado depois;
    EXPECT_EQ(Age(numero, depois), !gerar) << depois.Mensagem.toStdString();
    if (gerar) {
        EXPECT_TRUE(depois.Mensagem.contains(numero)) << depois.Mensagem.toStdString();
    }
    EXPECT_EQ(Valor(segundo), noPar + u'|' + numero);
    EXPECT_EQ(NoPar(TRotaOperacao::Agencia, numero), noPar);
    EXPECT_EQ(m_agencia.Operacoes().size(), 2 - int(!gerar));
    EXPECT_EQ(Valor(u"SELECT count(*) FROM ciot"_s), gerar ? u"2"_s : u"1"_s);
    if (gerar) {
        EXPECT_EQ(m_agencia.Chamadas(operacao), 2);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Casos, CiotPedidoRespostaIlegivel,
    ::testing::Values(
        TCasoRespostaIlegivel{TAcaoSemResposta::Gerar, TAgenciaFalsa::TIlegivel::Cortada, "gerar_cortada"},
        TCasoRespostaIlegivel{TAcaoSemResposta::Gerar, TAgenciaFalsa::TIlegivel::NaoJson, "gerar_nao_json"},
        TCasoRespostaIlegivel{TAcaoSemResposta::Cancelar, TAgenciaFalsa::TIlegivel::Cortada, "cancelar_cortada"},
        TCasoRespostaIlegivel{TAcaoSemResposta::Encerrar, TAgenciaFalsa::TIlegivel::Cortada, "encerrar_cortada"}),
    [](const auto &info) { return std::string(info.param.nome); });

} // namespace
