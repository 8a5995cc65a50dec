#pragma once

#include "../DadosViagemTeste.h"
#include "CiotRotasFixture.h"
#include "EsperaProcesso.h"

#include "db/DataSet.h"
#include "db/DataSource.h"
#include "uAtualizacao.h"
#include "uDM1.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QThread>

#include <algorithm>
#include <functional>
#include <initializer_list>

// The three routes a CIOT operation is declared on.
enum class TRotaOperacao { Agencia, EFrete, Pamcard };

inline const char *NomeRotaOperacao(TRotaOperacao r)
{
    return r == TRotaOperacao::Agencia ? "agencia" : r == TRotaOperacao::EFrete ? "efrete" : "pamcard";
}

// The operation a request to a fake peer names: Pamcard's context, else the SOAP action's last
// segment, else the path's.
inline QString OperacaoDoPedido(const TRequisicaoRecebida &r)
{
    if (const QString contexto = TPamcardFalso::Campos(r.Corpo).first().second; !contexto.isEmpty())
        return contexto;
    const QByteArray acao = r.Cabecalhos.value("soapaction");
    return QString::fromUtf8(acao.isEmpty() ? r.Caminho : acao).remove(u'"').section(u'/', -1);
}

// A contractor besides the manifest's own "33444555000166".
inline const QString kSegundoContratante = QStringLiteral("55666777000188");

// Set in the environment of the second workstation's process (CiotOperacaoUnicaFilho.Gera).
inline const char *const kModoEstacaoFilhaCiot = "PANDRIVEL_CIOT_UNICA_FILHO";

// The routes prepared with the sequential bridge and the employee 'ana' logged in (the one the
// audit row of a deletion names).
class BancoCiotRotasOperacao : public BancoCiotRotas
{
protected:
    void SetUp() override
    {
        using namespace Qt::StringLiterals;
        BancoCiot::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        PreparaRotas(kBridgeSequencial);
        Executa(u"INSERT INTO funcionario (nome, usuario, senha, administrador, inativo) VALUES ('Ana Souza', 'ana',"
                u" 'Segredo1', true, false)"_s);
        m_dm.QFuncionarioLogado.ParamByName(u"usuario"_s).SetAsString(u"ana"_s);
        m_dm.QFuncionarioLogado.ParamByName(u"senha"_s).SetAsString(u"Segredo1"_s);
        m_dm.QFuncionarioLogado.Open();
        ASSERT_FALSE(m_dm.QFuncionarioLogado.IsEmpty());
    }

    // The state the peer holds the CIOT of the number in: "Gerado", "Cancelado", "Encerrado";
    // empty when it holds no such CIOT.
    QString NoPar(TRotaOperacao rota, const QString &numero) const
    {
        using namespace Qt::StringLiterals;
        const auto estado = [](bool cancelado, bool encerrado) {
            return cancelado ? u"Cancelado"_s : encerrado ? u"Encerrado"_s : u"Gerado"_s;
        };
        if (rota == TRotaOperacao::Agencia) {
            for (const auto &op : m_agencia.Operacoes())
                if (op.Numero == numero)
                    return estado(op.Cancelada, op.Encerrada);
        } else if (rota == TRotaOperacao::EFrete) {
            for (const auto &op : m_efrete.Operacoes())
                if (op.Ciot == numero)
                    return estado(op.Cancelada, op.Encerrada);
        } else {
            for (const auto &c : m_pamcard.Contratos())
                if (c.Ciot == numero)
                    return estado(c.Cancelado, c.Encerrado);
        }
        return {};
    }

    // The fake peer of the route.
    TServidorSoapFalso &Par(TRotaOperacao rota)
    {
        return rota == TRotaOperacao::Agencia ? m_agencia.Servidor()
            : rota == TRotaOperacao::EFrete   ? m_efrete.Servidor()
                                              : m_pamcard.Servidor();
    }
    // What a declaration is sent as on the route.
    static QString DeclaracaoNoPar(TRotaOperacao rota)
    {
        using namespace Qt::StringLiterals;
        return rota == TRotaOperacao::Agencia ? u"DeclaracaoOperacaoTransporte"_s
            : rota == TRotaOperacao::Pamcard  ? u"InsertFreightContract"_s
                                              : u"AdicionarOperacaoTransporte"_s;
    }
    // The requests the route's peer received (of the operation, when given).
    qsizetype Pedidos(TRotaOperacao rota, const QString &operacao = {})
    {
        const QList<TRequisicaoRecebida> pedidos = Par(rota).Requisicoes();
        return std::count_if(pedidos.cbegin(), pedidos.cend(), [&](const TRequisicaoRecebida &r) {
            return operacao.isEmpty() || OperacaoDoPedido(r) == operacao;
        });
    }

    // The number of the first CIOT the peer of the route issued.
    QString PrimeiroNumeroNoPar(TRotaOperacao rota) const
    {
        switch (rota) {
        case TRotaOperacao::Agencia: return m_agencia.Operacoes().first().Numero;
        case TRotaOperacao::Pamcard: return m_pamcard.Contratos().first().Ciot;
        case TRotaOperacao::EFrete: break;
        }
        return m_efrete.Operacoes().first().Ciot;
    }

    void ConfiguraRotaOperacao(TRotaOperacao rota)
    {
        using namespace Qt::StringLiterals;
        ConfiguraRotaCiot(rota == TRotaOperacao::Agencia ? u"ANTT"_s : u"IPEF"_s,
                          rota == TRotaOperacao::EFrete        ? u"EFRETE"_s
                              : rota == TRotaOperacao::Pamcard ? u"PAMCARD"_s
                                                               : QString());
    }

    // The request as the confirmation screen sends it for the stored manifest.
    TCiotDadosViagem DadosOperacao(const QString &contratante = QStringLiteral("33444555000166")) const
    {
        return DadosViagemTeste(m_mdfe.codmdfe, m_mdfe.codcidadeCarrega, m_mdfe.codcidadeDescarga, contratante);
    }

    // The table ciot as the code before the contractor column left it (the columns and checks
    // added since dropped), so rows are written as that code wrote them; then
    // AtualizaDoCiotAntigo runs the upgrade from there as a login runs it.
    void VoltaAoCiotAntigo()
    {
        using namespace Qt::StringLiterals;
        Executa(u"DROP TRIGGER IF EXISTS tg_ciot_uma_operacao_viva ON ciot"_s);
        Executa(u"DROP TRIGGER IF EXISTS tg_ciot_contratante_ao_inserir ON ciot"_s);
        Executa(u"ALTER TABLE ciot DROP COLUMN cnpjcpf_contratante, DROP COLUMN id_operacao,"
                u" DROP COLUMN ambiente_usado, DROP COLUMN usuario_usado, DROP COLUMN certificado_usado,"
                u" DROP COLUMN url_usada, DROP COLUMN data_declaracao, DROP COLUMN cnpj_matriz_usado,"
                u" DROP COLUMN origem_contratante"_s);
    }
    void AtualizaDoCiotAntigo()
    {
        using namespace Qt::StringLiterals;
        Executa(u"DELETE FROM atualizacaobancomdfe WHERE numero >= 10"_s);
        const TResultadoAtualizacao r = AtualizaBancoDados(Db(), ScriptsAtualizacao(), true);
        ASSERT_TRUE(r.sucesso) << r.mensagem.toStdString();
    }

    // One action of a CIOT list on the row, answering the questions with `respostas`; the
    // texts shown.
    QStringList NaLista(int codciot, const std::function<void(DataSource *)> &acao,
                        std::initializer_list<bool> respostas = {true})
    {
        using namespace Qt::StringLiterals;
        DataSet lista(TDM1::GetConn());
        lista.SetSQL(u"select * from ciot order by codciot"_s);
        lista.Open();
        EXPECT_TRUE(lista.Locate(u"codciot"_s, codciot));
        DataSource fonte;
        fonte.SetDataSet(&lista);
        const qsizetype antes = m_respondedor.Textos().size();
        m_respondedor.Responde(respostas);
        acao(&fonte);
        return m_respondedor.Textos().mid(antes);
    }

    // A second workstation on the stored manifest: this program in another process, running the
    // test `filtro` of this test program, with this database, the manifest and the test CA in its
    // environment (read there with VariavelEstacaoFilha; ConectaEstacaoFilha connects it).
    void IniciaProcessoFilho(QProcess &filho, const QString &filtro,
                             const QProcessEnvironment &mais = QProcessEnvironment())
    {
        using namespace Qt::StringLiterals;
        const ServidorTeste &s = Banco().Servidor();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QString::fromLatin1(kModoEstacaoFilhaCiot), u"1"_s);
        env.insert(u"PANDRIVEL_CIOT_UNICA_BASE"_s, PastaBaseTeste());
        env.insert(u"PANDRIVEL_CIOT_UNICA_BANCO"_s, Banco().Nome());
        env.insert(u"PANDRIVEL_CIOT_UNICA_SERVIDOR"_s, u"%1:%2"_s.arg(s.host).arg(s.porta));
        env.insert(u"PANDRIVEL_CIOT_UNICA_USUARIO"_s, s.usuario);
        env.insert(u"PANDRIVEL_CIOT_UNICA_SENHA"_s, s.senha);
        env.insert(u"PANDRIVEL_CIOT_UNICA_CODMDFE"_s, QString::number(m_mdfe.codmdfe));
        env.insert(u"PANDRIVEL_CIOT_UNICA_CA"_s, TPkiTeste::Instancia().ArquivoCA);
        env.insert(mais);
        env.remove(u"GTEST_TOTAL_SHARDS"_s);
        env.remove(u"GTEST_SHARD_INDEX"_s);
        filho.setProcessEnvironment(env);
        filho.setProcessChannelMode(QProcess::MergedChannels);
        filho.start(QCoreApplication::applicationFilePath(), {u"--gtest_filter="_s + filtro});
    }

    // The second workstation of IniciaProcessoFilho running CiotOperacaoUnicaFilho.Gera on the
    // agency route, its bridge telling it runs (na_ponte in `pasta`) and then waiting for the word
    // to go on (segue there). Returns when the bridge runs, the child ended or a minute passed.
    void IniciaEstacaoFilha(QProcess &filho, const QString &pasta)
    {
        using namespace Qt::StringLiterals;
        InstalaBridgeCiot(QByteArray("touch na_ponte; i=0; while [ ! -f segue ] && [ $i -lt 300 ]; do sleep 0.05; "
                                     "i=$((i+1)); done\n")
                          + kBridgeSequencial);
        IniciaProcessoFilho(filho, u"CiotOperacaoUnicaFilho.Gera"_s);
        EsperaProcesso(filho, 60000, [&] { return QFile::exists(pasta + u"/na_ponte"_s); });
    }
};

// The word one workstation's process gives another: the file `caminho` holds it. EsperaArquivoCiot
// waits for it at most `ms`, looking every 20 ms; true once it is there.
inline void DaSinalCiot(const QString &caminho)
{
    QFile f(caminho);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly)) << caminho.toStdString();
}
inline bool EsperaArquivoCiot(const QString &caminho, int ms)
{
    const QDeadlineTimer prazo(ms);
    while (!QFile::exists(caminho)) {
        if (prazo.hasExpired())
            return false;
        QThread::msleep(20);
    }
    return true;
}

// In the second workstation's process: a variable IniciaProcessoFilho set (PANDRIVEL_CIOT_UNICA_<nome>).
inline QString VariavelEstacaoFilha(const char *nome)
{
    return qEnvironmentVariable((QByteArray("PANDRIVEL_CIOT_UNICA_") + nome).constData());
}

// In the second workstation's process: its base folder, and the program's main connection on the
// first workstation's database; false when it cannot connect.
inline bool ConectaEstacaoFilha(TDMConexao &dm)
{
    using namespace Qt::StringLiterals;
    qputenv("PANDRIVEL_HOME", VariavelEstacaoFilha("BASE").toUtf8());
    const QStringList servidor = VariavelEstacaoFilha("SERVIDOR").split(u':');
    dm.DBPostgres.SetServer(servidor.value(0));
    dm.DBPostgres.SetPort(servidor.value(1).toInt());
    dm.DBPostgres.SetUsername(VariavelEstacaoFilha("USUARIO"));
    dm.DBPostgres.SetPassword(VariavelEstacaoFilha("SENHA"));
    dm.DBPostgres.SetDatabase(VariavelEstacaoFilha("BANCO"));
    try {
        dm.DBPostgres.Connect();
    } catch (...) {
        return false;
    }
    return true;
}

// In the second workstation's process: the provider of the route against the first
// workstation's fake peers, trusting their certificate authority `ca`.
inline std::unique_ptr<TqxCiotBase> ProvedorEstacaoFilha(TCiotRota rota, const QString &ca, qint32 empresa)
{
    if (rota == TCiotRota::crIPEF) {
        auto p = std::make_unique<TqxCiotZoro>(empresa);
        p->DM().RORuVUVO1->SSL().ArquivoCA = ca;
        p->DM().RORuVUVO1->Configuracoes().WebServices().SetTimeOut(kEsperaPedidoCiotMs);
        return p;
    }
    auto p = std::make_unique<TqxCiotAntt>(empresa);
    p->Transporte().Enderecos.ArquivoCA = ca;
    p->Transporte().TimeOutConexaoMs = kEsperaConexaoCiotMs;
    p->Transporte().TimeOutMs = kEsperaPedidoCiotMs;
    return p;
}

// In the second workstation's process: the route's provider made by ProvedorEstacaoFilha.
inline void RegistraEstacaoFilha(TCiotRota rota, const QString &ca)
{
    RegistraProvedorCiot(rota, [rota, ca](qint32 empresa) { return ProvedorEstacaoFilha(rota, ca, empresa); });
}
// In the second workstation's process: the program's data modules, the main connection
// (ConectaEstacaoFilha) and both routes' providers trusting the peers' authority (CA), taken off
// again at its end.
class TEstacaoFilhaCiot
{
public:
    TEstacaoFilhaCiot() = default;
    TEstacaoFilhaCiot(const TEstacaoFilhaCiot &) = delete;
    TEstacaoFilhaCiot &operator=(const TEstacaoFilhaCiot &) = delete;
    ~TEstacaoFilhaCiot()
    {
        RegistraProvedorCiot(TCiotRota::crANTT, {});
        RegistraProvedorCiot(TCiotRota::crIPEF, {});
    }
    // False when it cannot connect.
    bool Conecta()
    {
        if (!ConectaEstacaoFilha(m_dm))
            return false;
        RegistraEstacaoFilha(TCiotRota::crANTT, Ca());
        RegistraEstacaoFilha(TCiotRota::crIPEF, Ca());
        return true;
    }
    static QString Ca() { return VariavelEstacaoFilha("CA"); }

private:
    TDM1 m_dm1;
    TDMConexao m_dm;
};
