#include "CiotRotasOperacao.h"

#include "EsperaNaFrente.h"
#include "EsperaProcesso.h"
#include "Controller.Ciot.h"
#include "db/TravaSessao.h"
#include "http/HttpCliente.h"
#include "motor/qxMDFe.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QThread>

#include <cstdio>
#include <optional>

using namespace Qt::StringLiterals;

namespace {

// What the other workstation does on the manifest. SemTrava: it consults the attempt and cancels
// the CIOT it then holds through the route's provider alone, writing without the manifest's lock.
enum class TAcaoOutraEstacao { Cancelar, Encerrar, ConsultarECancelar, SemTrava };

const char *NomeAcaoOutraEstacao(TAcaoOutraEstacao a)
{
    switch (a) {
    case TAcaoOutraEstacao::Cancelar: return "Cancelar";
    case TAcaoOutraEstacao::Encerrar: return "Encerrar";
    case TAcaoOutraEstacao::ConsultarECancelar: return "ConsultarECancelar";
    case TAcaoOutraEstacao::SemTrava: break;
    }
    return "SemTrava";
}

const QString kMotivoOutraEstacao = u"Cancelado na outra estacao"_s;

// What this workstation does: retify the CIOT, consult the attempt that holds its operation, or
// cancel or close the CIOT.
enum class TAcaoDestaEstacao { Retificar, Consultar, Cancelar, Encerrar };

const char *NomeAcaoDestaEstacao(TAcaoDestaEstacao a)
{
    switch (a) {
    case TAcaoDestaEstacao::Retificar: return "_retificar_";
    case TAcaoDestaEstacao::Consultar: return "_consultar_";
    case TAcaoDestaEstacao::Cancelar: return "_cancelar_";
    case TAcaoDestaEstacao::Encerrar: break;
    }
    return "_encerrar_";
}

struct TCasoAcaoSobTrava
{
    TRotaOperacao rota;
    TAcaoDestaEstacao esta;   // this workstation's action
    TAcaoOutraEstacao outra;  // meanwhile, on the other workstation
    int pedido;               // the request of this workstation's action before which the other one acts
};

// Two workstations act on one manifest's CIOT at once: this one retifies it (or consults the
// attempt that holds its operation) while the other, a second process, cancels or closes it. The
// other is started first and waits for the word, given right before one of this workstation's
// requests leaves; it then has until it finished or waits for the manifest. Whatever the order,
// the row ends as the provider holds the operation, what the other workstation stored is not
// written over, and the contractor's next generation is not refused. When this one cancels or
// closes the CIOT, the other, waiting for the manifest meanwhile, sends nothing once it has it:
// its clerk reads what this one did, by number and state, and the peer gets one request.
class CiotAcoesSobTrava : public BancoCiotRotasOperacao, public ::testing::WithParamInterface<TCasoAcaoSobTrava>
{
protected:
    // Starts the other workstation, to do `acao` on the word (age in `pasta`); returns once it is
    // ready for it (pronta there), or ended, or two minutes passed.
    void IniciaOutraEstacao(QProcess &filho, const QString &pasta, TAcaoOutraEstacao acao, const QString &numero,
                            int codciot)
    {
        QProcessEnvironment mais;
        mais.insert(u"PANDRIVEL_CIOT_UNICA_ACAO"_s, QString::fromLatin1(NomeAcaoOutraEstacao(acao)));
        mais.insert(u"PANDRIVEL_CIOT_UNICA_NUMERO"_s, numero);
        mais.insert(u"PANDRIVEL_CIOT_UNICA_CODCIOT"_s, QString::number(codciot));
        mais.insert(u"PANDRIVEL_CIOT_UNICA_PASTA"_s, pasta);
        IniciaProcessoFilho(filho, u"CiotAcaoOutraEstacao.Age"_s, mais);
        EXPECT_TRUE(EsperaProcesso(filho, 120000, [&] { return QFile::exists(pasta + u"/pronta"_s); }));
    }
    // Gives the other workstation the word; returns once it ended or said it waits for the
    // manifest (aguardando in `pasta`), or a minute passed.
    static void FazOutraEstacaoAgir(QProcess &filho, const QString &pasta)
    {
        DaSinalCiot(pasta + u"/age"_s);
        EsperaProcesso(filho, 60000, [&] { return QFile::exists(pasta + u"/aguardando"_s); });
    }
    QString PastaOutraEstacao()
    {
        const QString pasta = QDir(PastaBaseTeste()).filePath(u"outra_estacao"_s);
        EXPECT_TRUE(QDir().mkpath(pasta));
        return pasta;
    }
    // The attempt whose declaration reached the peer and whose answer was lost; its key.
    int TentativaComRespostaPerdida(TRotaOperacao rota)
    {
        if (rota == TRotaOperacao::Agencia)
            m_agencia.PerderResposta("DeclaracaoOperacaoTransporte");
        else
            m_efrete.PerderResposta("AdicionarOperacaoTransporte");
        TqxCiot ciot(0);
        TCiotResultado r;
        EXPECT_FALSE(ciot.Gerar(DadosOperacao(), r)) << r.Mensagem.toStdString();
        return ciot.UltimoCodCiot();
    }
};

TEST_P(CiotAcoesSobTrava, RegistroTerminaComoOProvedorOTem)
{
    const TCasoAcaoSobTrava &c = GetParam();
    ConfiguraRotaOperacao(c.rota);
    const bool consulta = c.esta == TAcaoDestaEstacao::Consultar;
    // This workstation ends the CIOT: the other's action comes too late.
    const bool encerra = c.esta == TAcaoDestaEstacao::Cancelar || c.esta == TAcaoDestaEstacao::Encerrar;
    QString numero;
    int codciot = 0;
    if (consulta) {
        codciot = TentativaComRespostaPerdida(c.rota);
    } else {
        TqxCiot ciot(0);
        TCiotResultado r;
        EXPECT_TRUE(ciot.Gerar(DadosOperacao(), r)) << r.Mensagem.toStdString();
        numero = r.Numero;
        codciot = ciot.UltimoCodCiot();
    }
    ASSERT_GT(codciot, 0);

    const QString pasta = PastaOutraEstacao();
    QProcess filho;
    IniciaOutraEstacao(filho, pasta, c.outra, numero, codciot);
    bool ok = false;
    TCiotResultado r;
    {
        int pedidos = 0;
        TCondicaoDoEnvio outraAge([&](const QString &) {
            if (++pedidos == c.pedido)
                FazOutraEstacaoAgir(filho, pasta);
        });
        TqxCiot ciot(0);
        switch (c.esta) {
        case TAcaoDestaEstacao::Consultar: ok = ciot.ConsultarTentativa(codciot, r); break;
        case TAcaoDestaEstacao::Retificar: ok = ciot.Retificar(DadosOperacao(), numero, r); break;
        case TAcaoDestaEstacao::Cancelar:
            ok = ciot.Cancelar(u"MDFe"_s, m_mdfe.codmdfe, numero, u"Frete desfeito"_s, r);
            break;
        case TAcaoDestaEstacao::Encerrar: ok = ciot.Encerrar(u"MDFe"_s, m_mdfe.codmdfe, numero, r); break;
        }
    }
    EXPECT_TRUE(ok) << r.Mensagem.toStdString();
    ASSERT_TRUE(EsperaProcesso(filho, 60000));
    const QString saida = QString::fromUtf8(filho.readAll());
    const bool cancelouAqui = c.esta == TAcaoDestaEstacao::Cancelar;
    if (encerra) {
        // The other's clerk reads what this one did; nothing of it left for the peer.
        const bool mesmo = cancelouAqui == (c.outra == TAcaoOutraEstacao::Cancelar);
        const QString estadoAqui = cancelouAqui ? u"cancelado"_s : u"encerrado"_s;
        const QString ao = c.rota == TRotaOperacao::Agencia ? u"à ANTT"_s : u"ao provedor"_s;
        EXPECT_TRUE(saida.contains(
            u"ACAO %1 Outra estação %2 o CIOT nº %3 enquanto esta aguardava: ele %4; nada foi enviado %5 e o registro "
            u"não foi alterado."_s.arg(mesmo ? 1 : 0)
                .arg(cancelouAqui ? u"cancelou"_s : u"encerrou"_s, numero,
                     mesmo ? u"já está %1 neste registro"_s.arg(estadoAqui)
                           : u"está %1 neste registro, e um CIOT %1 não é %2"_s.arg(
                               estadoAqui, cancelouAqui ? u"encerrado"_s : u"cancelado"_s),
                     ao)))
            << saida.toStdString();
        const QStringList fins = c.rota == TRotaOperacao::Agencia
            ? QStringList{u"CancelamentoOperacaoTransporte"_s, u"EncerramentoOperacaoTransporte"_s}
            : c.rota == TRotaOperacao::EFrete
            ? QStringList{u"CancelarOperacaoTransporte"_s, u"EncerrarOperacaoTransporte"_s}
            : QStringList{u"CancelTrip"_s, u"CloseFreightContract"_s};
        EXPECT_EQ(Pedidos(c.rota, fins[0]) + Pedidos(c.rota, fins[1]), 1);
    } else {
        EXPECT_TRUE(saida.contains(u"ACAO 1 "_s)) << saida.toStdString();
    }

    // The other workstation waited for this one, in front, saying for what.
    QFile aguardando(pasta + u"/aguardando"_s);
    EXPECT_TRUE(aguardando.open(QIODevice::ReadOnly)) << saida.toStdString();
    const QString feito = c.outra == TAcaoOutraEstacao::Encerrar ? u"encerrar o CIOT"_s
        : c.outra == TAcaoOutraEstacao::Cancelar                 ? u"cancelar o CIOT"_s
                                                                 : u"consultar a operação do CIOT"_s;
    EXPECT_EQ(QString::fromUtf8(aguardando.readAll()),
              TqxMDFe::TextoAguardaTrava(m_mdfe.codmdfe, feito));

    numero = Valor(u"SELECT numero_ciot FROM ciot WHERE codciot = %1"_s.arg(codciot));
    const QString estado = NoPar(c.rota, numero);
    const bool cancelado = encerra ? cancelouAqui : c.outra != TAcaoOutraEstacao::Encerrar;
    EXPECT_EQ(estado, cancelado ? u"Cancelado"_s : u"Encerrado"_s);
    EXPECT_EQ(Valor(u"SELECT status FROM ciot WHERE codciot = %1"_s.arg(codciot)), estado);
    if (cancelado) {
        EXPECT_EQ(Valor(u"SELECT justificativa FROM ciot WHERE codciot = %1"_s.arg(codciot)),
                  encerra ? u"Frete desfeito"_s : kMotivoOutraEstacao);
    }

    TqxCiot ciot(0);
    TCiotResultado novo;
    EXPECT_TRUE(ciot.Gerar(DadosOperacao(), novo)) << novo.Mensagem.toStdString();
    EXPECT_NE(novo.Numero, numero);
}

INSTANTIATE_TEST_SUITE_P(
    Casos, CiotAcoesSobTrava,
    ::testing::Values(
        // The other acts right before the retification leaves (eFrete: after the login); the
        // peers take a retification of a CIOT no longer in effect but the agency's cancelled one.
        TCasoAcaoSobTrava{TRotaOperacao::EFrete, TAcaoDestaEstacao::Retificar, TAcaoOutraEstacao::Cancelar, 2},
        TCasoAcaoSobTrava{TRotaOperacao::EFrete, TAcaoDestaEstacao::Retificar, TAcaoOutraEstacao::Encerrar, 2},
        TCasoAcaoSobTrava{TRotaOperacao::Agencia, TAcaoDestaEstacao::Retificar, TAcaoOutraEstacao::Cancelar, 1},
        TCasoAcaoSobTrava{TRotaOperacao::Agencia, TAcaoDestaEstacao::Retificar, TAcaoOutraEstacao::Encerrar, 1},
        // The attempt's lookup: the other settles and cancels it right before the lookup leaves.
        TCasoAcaoSobTrava{TRotaOperacao::EFrete, TAcaoDestaEstacao::Consultar, TAcaoOutraEstacao::ConsultarECancelar,
                          2},
        TCasoAcaoSobTrava{TRotaOperacao::Agencia, TAcaoDestaEstacao::Consultar, TAcaoOutraEstacao::ConsultarECancelar,
                          1},
        // This one cancels or closes; the other, told at this one's first request, waits for the
        // manifest meanwhile.
        TCasoAcaoSobTrava{TRotaOperacao::EFrete, TAcaoDestaEstacao::Encerrar, TAcaoOutraEstacao::Cancelar, 1},
        TCasoAcaoSobTrava{TRotaOperacao::Agencia, TAcaoDestaEstacao::Cancelar, TAcaoOutraEstacao::Encerrar, 1},
        TCasoAcaoSobTrava{TRotaOperacao::Pamcard, TAcaoDestaEstacao::Cancelar, TAcaoOutraEstacao::Cancelar, 1}),
    [](const auto &info) {
        return std::string(NomeRotaOperacao(info.param.rota)) + NomeAcaoDestaEstacao(info.param.esta)
            + NomeAcaoOutraEstacao(info.param.outra);
    });

// The other workstation settles the attempt and cancels its CIOT without the manifest's lock,
// right before this workstation's lookup of the attempt leaves; the lookup then finds, under the
// lock, a row already cancelled. Before, an answer could put an ended row back in force: the row
// keeps its status, dates, reason and stored answers, and takes only the message.
TEST_F(CiotAcoesSobTrava, ConsultaDaTentativaMantemLinhaEncerrada)
{
    for (const TRotaOperacao rota : {TRotaOperacao::EFrete, TRotaOperacao::Agencia}) {
        SCOPED_TRACE(NomeRotaOperacao(rota));
        Executa(u"DELETE FROM ciot"_s);
        ConfiguraRotaOperacao(rota);
        const int codciot = TentativaComRespostaPerdida(rota);
        ASSERT_GT(codciot, 0);
        const QString pasta = PastaOutraEstacao();
        QFile::remove(pasta + u"/pronta"_s);
        QFile::remove(pasta + u"/age"_s);
        QProcess filho;
        IniciaOutraEstacao(filho, pasta, TAcaoOutraEstacao::SemTrava, {}, codciot);
        const QString colunas =
            u"SELECT concat_ws('|', status, numero_ciot, data_geracao, data_cancelamento, "
            u"justificativa, request_payload, response_payload) FROM ciot WHERE codciot = %1"_s.arg(codciot);
        QString encerrada;
        bool ok = false;
        TCiotResultado r;
        {
            // The lookup is the first request on the agency route, the second (after the login) on eFrete.
            int pedidos = 0;
            const TCondicaoDoEnvio outraAge([&](const QString &) {
                if (++pedidos != (rota == TRotaOperacao::Agencia ? 1 : 2))
                    return;
                DaSinalCiot(pasta + u"/age"_s);
                EXPECT_TRUE(EsperaProcesso(filho, 120000));
                encerrada = Valor(colunas);
            });
            TqxCiot ciot(0);
            ok = ciot.ConsultarTentativa(codciot, r);
        }
        const QString saida = QString::fromUtf8(filho.readAll());
        ASSERT_TRUE(saida.contains(u"ACAO 1 "_s)) << saida.toStdString();
        ASSERT_TRUE(encerrada.startsWith(u"Cancelado|"_s)) << encerrada.toStdString();
        EXPECT_TRUE(ok) << r.Mensagem.toStdString();
        EXPECT_EQ(Valor(colunas), encerrada);
        EXPECT_EQ(Valor(u"SELECT mensagem_retorno FROM ciot WHERE codciot = %1"_s.arg(codciot)), r.Mensagem);
    }
}

// Another workstation keeps the manifest: a cancellation waits in front, saying for what, and the
// clerk can give it up; nothing reaches the peer and the row is as it was.
TEST_F(CiotAcoesSobTrava, EsperaPelaOutraEstacaoPodeSerDesistida)
{
    ConfiguraRotaOperacao(TRotaOperacao::EFrete);
    TqxCiot gera(0);
    TCiotResultado r;
    ASSERT_TRUE(gera.Gerar(DadosOperacao(), r)) << r.Mensagem.toStdString();
    const QString numero = r.Numero;
    const QString antes = Valor(u"SELECT concat_ws('|', status, mensagem_retorno, dataalteracao) FROM ciot"_s);
    const qsizetype recebidas = m_efrete.Requisicoes().size();

    TravaSessao outra(*TDM1::GetConn(), TqxMDFe::kClasseTravaMDFe, m_mdfe.codmdfe);
    ASSERT_TRUE(outra.Tentar());
    TqxCiot ciot(0);
    ciot.EsperaTravaMs = 60000;
    bool feito = true;
    const TEsperaNaFrente vista = DesisteDaEspera([&] {
        feito = ciot.Cancelar(u"MDFe"_s, m_mdfe.codmdfe, numero, u"Frete desfeito"_s, r);
    });
    EXPECT_FALSE(feito);
    EXPECT_TRUE(vista.naFrente) << vista.frente.toStdString();
    EXPECT_EQ(vista.texto, TqxMDFe::TextoAguardaTrava(m_mdfe.codmdfe, u"cancelar o CIOT"_s));
    EXPECT_EQ(r.Mensagem, TqxMDFe::TextoDesistencia());
    EXPECT_EQ(m_efrete.Requisicoes().size(), recebidas);
    EXPECT_EQ(Valor(u"SELECT concat_ws('|', status, mensagem_retorno, dataalteracao) FROM ciot"_s), antes);
}

// The other workstation of CiotAcoesSobTrava: once ready (pronta in its folder) it waits for the
// word (age there), then cancels or closes the CIOT, or consults the attempt and cancels the CIOT
// it then holds, waiting for the manifest as long as it takes and writing what its waiting window
// says to aguardando; SemTrava does the last through the provider alone. Prints "ACAO <1 when
// done> <message>". Nothing in a normal run.
TEST(CiotAcaoOutraEstacao, Age)
{
    if (qEnvironmentVariable(kModoEstacaoFilhaCiot).isEmpty())
        GTEST_SKIP() << "só roda como processo filho";
    TEstacaoFilhaCiot estacao;
    ASSERT_TRUE(estacao.Conecta());
    const QString ca = TEstacaoFilhaCiot::Ca();
    const int codmdfe = VariavelEstacaoFilha("CODMDFE").toInt();
    const int codciot = VariavelEstacaoFilha("CODCIOT").toInt();
    const QString pasta = VariavelEstacaoFilha("PASTA");
    const QString acao = VariavelEstacaoFilha("ACAO");
    QString numero = VariavelEstacaoFilha("NUMERO");
    if (acao == u"SemTrava"_s) {
        const std::unique_ptr<TCiot> linha = ControllerCiot::Obter(codciot);
        ASSERT_TRUE(linha);
        const std::unique_ptr<TqxCiotBase> provedor = ProvedorEstacaoFilha(StrToCiotRota(linha->Rota_usada), ca, 0);
        provedor->DocumentoDaOperacao(u"MDFe"_s, codmdfe);
        DaSinalCiot(pasta + u"/pronta"_s);
        ASSERT_TRUE(EsperaArquivoCiot(pasta + u"/age"_s, 120000));
        TCiotResultado r;
        provedor->ConsultarTentativa(codciot, r);
        const std::unique_ptr<TCiot> achada = ControllerCiot::Obter(codciot);
        numero = achada ? achada->Numero_ciot.trimmed() : QString();
        const bool feito = !numero.isEmpty() && provedor->Cancelar(numero, kMotivoOutraEstacao, r);
        std::printf("ACAO %d %s\n", feito ? 1 : 0, r.Mensagem.toUtf8().constData());
        std::fflush(stdout);
        return;
    }
    TqxCiot ciot(0);
    ciot.EsperaTravaMs = 60000;
    bool avisou = false;
    ciot.AoAguardarTrava = [&] {
        QCoreApplication::processEvents();
        TFCarregando *janela = JanelaCarregando();
        if (avisou || !janela || !janela->isVisible())
            return;
        QFile f(pasta + u"/aguardando"_s);
        if (f.open(QIODevice::WriteOnly))
            f.write(janela->Label1()->text().toUtf8());
        avisou = true;
    };
    DaSinalCiot(pasta + u"/pronta"_s);
    ASSERT_TRUE(EsperaArquivoCiot(pasta + u"/age"_s, 120000));
    TCiotResultado r;
    bool feito = false;
    if (acao == u"Encerrar"_s) {
        feito = ciot.Encerrar(u"MDFe"_s, codmdfe, numero, r);
    } else {
        if (acao == u"ConsultarECancelar"_s) {
            ciot.ConsultarTentativa(codciot, r);
            const std::unique_ptr<TCiot> linha = ControllerCiot::Obter(codciot);
            numero = linha ? linha->Numero_ciot.trimmed() : QString();
        }
        feito = !numero.isEmpty() && ciot.Cancelar(u"MDFe"_s, codmdfe, numero, kMotivoOutraEstacao, r);
    }
    std::printf("ACAO %d %s\n", feito ? 1 : 0, r.Mensagem.toUtf8().constData());
    std::fflush(stdout);
}

} // namespace
