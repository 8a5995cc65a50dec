#include "CiotRotasOperacao.h"
#include "ConexaoTeste.h"
#include "EsperaProcesso.h"
#include "TestSupport.h"

#include "db/Query.h"
#include "service/qxCiot.h"
#include "service/qxCiotRespostaGuardada.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <memory>

using namespace Qt::StringLiterals;

namespace resposta_guardada_servidor {
namespace {

const QString kContratanteServidor = u"33444555000166"_s;

// A second PostgreSQL server of the suite's own: where a copy of the company database, another
// company's database of the same name, or the database moved, is served.
class SegundoServidorPg
{
public:
    SegundoServidorPg()
    {
        QFile::setPermissions(m_pasta.path(),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                  | QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther
                                  | QFileDevice::ExeOther);
        Script({u"start-pg"_s, Pasta()});
        const QString env = QString::fromUtf8(LeArquivo(Pasta() + u"/env"_s));
        const auto valor = [&env](const QString &nome) {
            return QRegularExpression(u"%1=(\\S+)"_s.arg(nome)).match(env).captured(1);
        };
        servidor.dialeto = Dialeto::PostgreSQL;
        servidor.host = valor(u"PANDRIVEL_TEST_PG_HOST"_s);
        servidor.porta = valor(u"PANDRIVEL_TEST_PG_PORT"_s).toInt();
        servidor.usuario = valor(u"PANDRIVEL_TEST_PG_USER"_s);
        servidor.senha = valor(u"PANDRIVEL_TEST_PG_PASSWORD"_s);
    }
    ~SegundoServidorPg() { Script({u"stop"_s, Pasta()}); }
    SegundoServidorPg(const SegundoServidorPg &) = delete;
    SegundoServidorPg &operator=(const SegundoServidorPg &) = delete;

    ServidorTeste servidor;

private:
    QString Pasta() const { return m_pasta.path() + u"/srv"_s; }
    static void Script(const QStringList &argumentos)
    {
        QProcess p;
        p.start(u"bash"_s, QStringList{PastaTestes() + u"/../scripts/test-servers.sh"_s} + argumentos);
        if (!EsperaProcesso(p, 90000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
            throw Exception(
                u"test-servers.sh %1: %2"_s.arg(argumentos.join(u' '), QString::fromUtf8(p.readAllStandardError())));
    }

    QTemporaryDir m_pasta;
};

// Runs a client program of the server's on s; fails the test with its error output.
void ClientePg(const ServidorTeste &s, const QString &programa, const QStringList &argumentos)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"PGPASSWORD"_s, s.senha);
    p.setProcessEnvironment(env);
    p.start(programa, QStringList{u"-h"_s, s.host, u"-p"_s, QString::number(s.porta), u"-U"_s, s.usuario} + argumentos);
    ASSERT_TRUE(EsperaProcesso(p, 120000)) << programa.toStdString();
    ASSERT_EQ(p.exitCode(), 0) << programa.toStdString() << ": " << p.readAllStandardError().toStdString();
}

// One statement on the server's maintenance database.
void NoServidor(const ServidorTeste &s, const QString &sql)
{
    const QString nome = u"manutencao_%1"_s.arg(s.porta);
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(s.Driver(), nome);
        db.setHostName(s.host);
        db.setPort(s.porta);
        db.setUserName(s.usuario);
        db.setPassword(s.senha);
        db.setDatabaseName(u"postgres"_s);
        ASSERT_TRUE(db.open()) << db.lastError().text().toStdString();
        QSqlQuery q(db);
        EXPECT_TRUE(q.exec(sql)) << sql.toStdString() << ": " << q.lastError().text().toStdString();
        db.close();
    }
    QSqlDatabase::removeDatabase(nome);
}

// The database `nome` of `de` restored under the same name on `para`, as a backup is: whatever
// stood there under that name goes first.
void CopiaBanco(const ServidorTeste &de, const ServidorTeste &para, const QString &nome, const QString &pasta)
{
    const QString arquivo = pasta + u"/copia-%1.sql"_s.arg(nome);
    ClientePg(de, u"pg_dump"_s, {u"--no-owner"_s, u"--no-privileges"_s, u"-f"_s, arquivo, nome});
    NoServidor(para, u"DROP DATABASE IF EXISTS %1 WITH (FORCE)"_s.arg(nome));
    NoServidor(para, u"CREATE DATABASE %1"_s.arg(nome));
    ClientePg(para, u"psql"_s, {u"-q"_s, u"-v"_s, u"ON_ERROR_STOP=1"_s, u"-d"_s, nome, u"-f"_s, arquivo});
    QFile::remove(arquivo);
}

// What becomes of the company database after a generation's answer was kept on the workstation.
enum class TLugar {
    CopiaEmOutroServidor,    // restored under the same name on another server; the original serves on
    OutraEmpresaMesmoNome,   // another company's database of the same name on another server
    MovidoParaOutroServidor, // restored on another server, which serves it from then on
    MovidoEDeVolta,          // moved to another server and restored back on the first
    // the answer kept by the earlier version, under the database's name alone; the database restored
    // under the same name on another server, the original serving on
    AnteriorCopiaEmOutroServidor,
};

struct TCasoLugar
{
    TLugar lugar;
    const char *nome;
};

class CiotRespostaGuardadaServidor : public BancoCiotRotasOperacao, public ::testing::WithParamInterface<TCasoLugar>
{
protected:
    static void SetUpTestSuite()
    {
        if (!ServidorDoAmbiente(Dialeto::PostgreSQL))
            return;
        try {
            s_segundo = std::make_unique<SegundoServidorPg>();
        } catch (const Exception &e) {
            s_erro = QString::fromUtf8(e.what());
        }
    }
    static void TearDownTestSuite() { s_segundo.reset(); }

    void SetUp() override
    {
        BancoCiotRotasOperacao::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_TRUE(s_segundo) << s_erro.toStdString();
        ConfiguraRotaOperacao(TRotaOperacao::EFrete);
    }
    void TearDown() override
    {
        if (s_segundo && !IsSkipped())
            NoServidor(s_segundo->servidor, u"DROP DATABASE IF EXISTS %1 WITH (FORCE)"_s.arg(Banco().Nome()));
        BancoCiotRotasOperacao::TearDown();
    }

    // The program's connection on the company database's name on the server s.
    void ProgramaEm(const ServidorTeste &s)
    {
        m_dm.DBPostgres.Disconnect();
        m_dm.DBPostgres.SetServer(s.host);
        m_dm.DBPostgres.SetPort(s.porta);
        m_dm.DBPostgres.SetUsername(s.usuario);
        m_dm.DBPostgres.SetPassword(s.senha);
        m_dm.DBPostgres.SetDatabase(Banco().Nome());
        ASSERT_NO_THROW(m_dm.DBPostgres.Connect());
    }
    // A value read through the program's connection.
    static QString ValorDoPrograma(const QString &sql)
    {
        Query q(TDM1::GetConn());
        q.SetSQL(sql);
        q.Open();
        return q.IsEmpty() ? QString() : q.FieldAt(0).AsString();
    }
    // Where the program's connection is, as the clerk reads it.
    static QString LugarDoPrograma()
    {
        const Connection &c = *TDM1::GetConn();
        return TextoDoBancoCiot(c.Database(), u"%1:%2"_s.arg(c.Server()).arg(c.Port()),
                                ValorDoPrograma(u"SELECT system_identifier::text FROM pg_control_system()"_s));
    }

    static QStringList Guardadas() { return QDir(PastaBaseTeste() + u"/CIOT_PENDENTE"_s).entryList(QDir::Files); }

    // The kept answer in arquivo as the earlier version kept it: no database identity in it, named
    // after the database's name, the document and the contractor, then the answer's own. Its path.
    QString ComoDaVersaoAnterior(const QString &arquivo)
    {
        QJsonObject conteudo = QJsonDocument::fromJson(LeArquivo(arquivo)).object();
        for (const QString &campo : {u"banco_id"_s, u"servidor"_s, u"endereco"_s})
            conteudo.remove(campo);
        const QStringList partes{Banco().Nome(), u"MDFe"_s, QString::number(m_mdfe.codmdfe), kContratanteServidor};
        const QString prefixo = QString::fromLatin1(
            QCryptographicHash::hash(partes.join(u'\n').toUtf8(), QCryptographicHash::Sha256).toHex().left(24));
        const QString nome = QFileInfo(arquivo).fileName();
        const QString anterior = QFileInfo(arquivo).path() + u'/' + prefixo + nome.mid(nome.indexOf(u'-'));
        QFile f(anterior);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly)) << anterior.toStdString();
        f.write(QJsonDocument(conteudo).toJson());
        f.close();
        EXPECT_TRUE(QFile::setPermissions(anterior, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
        EXPECT_TRUE(QFile::remove(arquivo));
        return anterior;
    }

    // The answer of a generation kept on this workstation: while the peer issues it, the row is
    // deleted and an external CIOT in force recorded for the contractor (deleted after), so no row
    // may take it. Its file's path and the number issued.
    std::pair<QString, QString> GuardaResposta()
    {
        Par(TRotaOperacao::EFrete).SetAoReceber([&](const TRequisicaoRecebida &pedido) {
            if (OperacaoDoPedido(pedido) != DeclaracaoNoPar(TRotaOperacao::EFrete))
                return;
            try {
                const std::unique_ptr<Connection> outra = ConexaoDeTeste(Banco());
                outra->ExecSQL(u"DELETE FROM ciot"_s);
                outra->ExecSQL(u"INSERT INTO ciot (tipo_documento, cod_documento, rota_usada, status, numero_ciot,"
                               u" cnpjcpf_responsavel, cnpjcpf_contratante) VALUES ('MDFe', %1, 'Externo', 'Gerado',"
                               u" '555566667777', '%2', '%2')"_s.arg(m_mdfe.codmdfe)
                                   .arg(kContratanteServidor));
            } catch (const std::exception &e) {
                ADD_FAILURE() << e.what();
            }
        });
        TCiotResultado r;
        EXPECT_FALSE(TqxCiot(0).Gerar(DadosOperacao(), r));
        Par(TRotaOperacao::EFrete).SetAoReceber({});
        EXPECT_TRUE(r.Mensagem.contains(u"A resposta foi guardada nesta estação"_s)) << r.Mensagem.toStdString();
        Executa(u"DELETE FROM ciot WHERE rota_usada = 'Externo'"_s);
        const QStringList guardadas = Guardadas();
        EXPECT_EQ(guardadas.size(), 1);
        return {PastaBaseTeste() + u"/CIOT_PENDENTE/"_s + guardadas.value(0),
                m_efrete.Operacoes().isEmpty() ? QString() : m_efrete.Operacoes().first().Ciot};
    }

    static inline std::unique_ptr<SegundoServidorPg> s_segundo;
    static inline QString s_erro;
};

// A kept answer is its own database's: the key is the identity the database holds, the server's and
// the name. A copy of it under the same name on another server neither takes nor removes it: the
// generation stops naming both, nothing is declared; the database it was kept for takes it then.
// Another company's database of the same name goes on as if there were none, the file left for its
// own. Moved to another server, the database is stopped the same way until the clerk confirms the
// move (as whoever runs the database told), and takes it then; moved back, it is recognised. Before,
// the key was the name alone: the copy took and removed the answer, and the original then declared a
// second operation.
TEST_P(CiotRespostaGuardadaServidor, CadaBancoTomaSoASua)
{
    const TCasoLugar &c = GetParam();
    const ServidorTeste primeiro = Banco().Servidor();
    const ServidorTeste &segundo = s_segundo->servidor;
    auto [arquivo, numero] = GuardaResposta();
    ASSERT_FALSE(HasFailure());
    ASSERT_FALSE(numero.isEmpty());
    if (c.lugar == TLugar::AnteriorCopiaEmOutroServidor)
        arquivo = ComoDaVersaoAnterior(arquivo);
    ASSERT_FALSE(HasFailure());
    const QString lugarOriginal = LugarDoPrograma();
    const QByteArray bytes = LeArquivo(arquivo);
    const qsizetype declaracoes = Pedidos(TRotaOperacao::EFrete, DeclaracaoNoPar(TRotaOperacao::EFrete));
    const QString pasta = QFileInfo(arquivo).path();

    // Stopped by the answer of the database it may be a copy of: named both, nothing declared, the
    // file as it was.
    const auto parada = [&](TqxCiot &servico) {
        TCiotResultado r;
        EXPECT_FALSE(servico.Gerar(DadosOperacao(), r));
        EXPECT_EQ(
            r.Mensagem,
            u"Uma resposta de CIOT guardada nesta estação para o contratante 33444555000166 deste documento foi "
            u"guardada para %1, e este é %2: \"%3\". Os dois bancos têm a mesma identificação: este é aquele, "
            u"movido para cá, ou uma cópia dele (um backup restaurado, um servidor de testes). A resposta pode "
            u"ser de um CIOT em vigor no provedor que nenhum registro tem; por isso nenhuma operação foi "
            u"declarada, e a resposta não foi gravada nem removida. Pergunte a quem administra o banco de dados "
            u"se este banco é aquele, movido para cá: se for, confirme-o e a resposta é gravada e conferida com o "
            u"provedor antes de qualquer declaração; se for uma cópia, o CIOT deste documento é gerado naquele "
            u"banco, que grava a resposta."_s.arg(lugarOriginal, LugarDoPrograma(), arquivo));
        EXPECT_TRUE(servico.ParouNasRespostasGuardadas());
        EXPECT_EQ(servico.RespostaGuardadaIncerta().Arquivo, arquivo);
        EXPECT_TRUE(servico.RespostaGuardadaIncerta().Pergunta.contains(lugarOriginal));
        EXPECT_EQ(LeArquivo(arquivo), bytes);
        EXPECT_EQ(Guardadas().size(), 1);
        EXPECT_EQ(ValorDoPrograma(u"SELECT count(*) FROM ciot"_s), u"0"_s);
        EXPECT_EQ(Pedidos(TRotaOperacao::EFrete, DeclaracaoNoPar(TRotaOperacao::EFrete)), declaracoes);
    };
    // The clerk says the answer the generation stopped at is this database's: filed under it.
    const auto confirmada = [&](const TqxCiot &servico) {
        QString erro;
        EXPECT_TRUE(AdotarRespostaGuardadaCiot(servico.RespostaGuardadaIncerta().Arquivo,
                                               servico.RespostaGuardadaIncerta().Chave, erro))
            << erro.toStdString();
        EXPECT_FALSE(QFileInfo::exists(arquivo));
    };
    // Taken where the program is: the row holds the number, the file is gone, nothing more declared.
    const auto tomada = [&] {
        TCiotResultado r;
        TqxCiot(0).Gerar(DadosOperacao(), r);
        EXPECT_EQ(r.Numero, numero) << r.Mensagem.toStdString();
        EXPECT_EQ(ValorDoPrograma(u"SELECT status || '|' || numero_ciot FROM ciot"_s), u"Gerado|"_s + numero);
        EXPECT_EQ(Guardadas(), QStringList());
        EXPECT_EQ(Pedidos(TRotaOperacao::EFrete, DeclaracaoNoPar(TRotaOperacao::EFrete)), declaracoes);
    };

    Db().close();
    CopiaBanco(primeiro, segundo, Banco().Nome(), pasta);
    ASSERT_FALSE(HasFailure());
    switch (c.lugar) {
    case TLugar::CopiaEmOutroServidor: {
        ProgramaEm(segundo);
        TqxCiot servico(0);
        parada(servico);
        ProgramaEm(primeiro);
        tomada();
        break;
    }
    case TLugar::OutraEmpresaMesmoNome: {
        // Its own upgrade made its identity; its company and operations are its own.
        ProgramaEm(segundo);
        TDM1::GetConn()->ExecSQL(u"UPDATE programa_mdfe.identidade_banco SET id = gen_random_uuid()::text"_s);
        TDM1::GetConn()->ExecSQL(u"UPDATE emitente SET cnpjcpf = '11444777000161'"_s);
        TDM1::GetConn()->ExecSQL(u"SELECT setval(pg_get_serial_sequence('ciot', 'codciot'), 100)"_s);
        TCiotResultado r;
        EXPECT_TRUE(TqxCiot(0).Gerar(DadosOperacao(), r)) << r.Mensagem.toStdString();
        EXPECT_NE(r.Numero, numero);
        EXPECT_EQ(LeArquivo(arquivo), bytes);
        ProgramaEm(primeiro);
        TCiotResultado propria;
        TqxCiot(0).Gerar(DadosOperacao(), propria);
        EXPECT_EQ(propria.Numero, numero) << propria.Mensagem.toStdString();
        EXPECT_EQ(Guardadas(), QStringList());
        break;
    }
    case TLugar::MovidoParaOutroServidor: {
        NoServidor(primeiro, u"DROP DATABASE %1 WITH (FORCE)"_s.arg(Banco().Nome()));
        NoServidor(primeiro, u"CREATE DATABASE %1"_s.arg(Banco().Nome()));
        ProgramaEm(segundo);
        TqxCiot servico(0);
        parada(servico);
        // The clerk confirms the move.
        confirmada(servico);
        EXPECT_EQ(Guardadas().size(), 1);
        tomada();
        ProgramaEm(primeiro);
        break;
    }
    case TLugar::AnteriorCopiaEmOutroServidor: {
        // Of any server of the name: the copy stops naming it and the database's name, and so does
        // the original, where the clerk confirms it and the next generation records it.
        const auto anterior = [&](TqxCiot &servico) {
            TCiotResultado r;
            EXPECT_FALSE(servico.Gerar(DadosOperacao(), r));
            EXPECT_TRUE(r.Mensagem.startsWith(
                u"Uma resposta de CIOT guardada nesta estação pela versão anterior do programa para o contratante "
                u"33444555000166 deste documento foi guardada para o banco de dados \"%1\", de qualquer servidor, e "
                u"este é %2: \"%3\"."_s.arg(Banco().Nome(), LugarDoPrograma(), arquivo)))
                << r.Mensagem.toStdString();
            EXPECT_TRUE(servico.ParouNasRespostasGuardadas());
            EXPECT_EQ(servico.RespostaGuardadaIncerta().Arquivo, arquivo);
            EXPECT_TRUE(servico.RespostaGuardadaIncerta().Pergunta.contains(LugarDoPrograma()));
            EXPECT_EQ(LeArquivo(arquivo), bytes);
            EXPECT_EQ(ValorDoPrograma(u"SELECT count(*) FROM ciot"_s), u"0"_s);
            EXPECT_EQ(Pedidos(TRotaOperacao::EFrete, DeclaracaoNoPar(TRotaOperacao::EFrete)), declaracoes);
        };
        ProgramaEm(segundo);
        {
            TqxCiot copia(0);
            anterior(copia);
        }
        ProgramaEm(primeiro);
        TqxCiot original(0);
        anterior(original);
        confirmada(original);
        tomada();
        break;
    }
    case TLugar::MovidoEDeVolta: {
        CopiaBanco(segundo, primeiro, Banco().Nome(), pasta);
        ASSERT_FALSE(HasFailure());
        ProgramaEm(primeiro);
        tomada();
        break;
    }
    }
    EXPECT_EQ(m_efrete.Operacoes().size(), c.lugar == TLugar::OutraEmpresaMesmoNome ? 2 : 1);
}

INSTANTIATE_TEST_SUITE_P(Lugares, CiotRespostaGuardadaServidor,
                         ::testing::Values(TCasoLugar{TLugar::CopiaEmOutroServidor, "copia_em_outro_servidor"},
                                           TCasoLugar{TLugar::OutraEmpresaMesmoNome, "outra_empresa_mesmo_nome"},
                                           TCasoLugar{TLugar::MovidoParaOutroServidor, "movido_para_outro_servidor"},
                                           TCasoLugar{TLugar::MovidoEDeVolta, "movido_e_de_volta"},
                                           TCasoLugar{TLugar::AnteriorCopiaEmOutroServidor,
                                                      "versao_anterior_copia_em_outro_servidor"}),
                         [](const auto &info) { return std::string(info.param.nome); });

} // namespace
} // namespace resposta_guardada_servidor
