#include "uAtualizacao.h"

#include "BancoTeste.h"
#include "ConsultaTeste.h"
#include "TestSupport.h"
#include "util/uLogErro.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QProgressBar>
#include <QWidget>

#include <memory>

using namespace Qt::StringLiterals;
using namespace consulta;

namespace {
// Each test gets a database of its own with only the version table, and small scripts that
// record in `etapas` which of them ran.
class AtualizacaoTest : public TesteComPostgres
{
protected:
    void SetUp() override
    {
        TesteComPostgres::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        m_banco = std::make_unique<BancoTeste>(Banco().Servidor());
        Executa(Db(), u"CREATE TABLE configuracao (codconfiguracao serial PRIMARY KEY, versaobanco varchar(20))"_s);
        Executa(Db(), u"INSERT INTO configuracao (versaobanco) VALUES (NULL)"_s);
        Executa(Db(), u"CREATE TABLE etapas (ordem serial, n int)"_s);
    }
    QSqlDatabase Db() { return m_banco->Conexao(); }
    QString Versao() { return Valor(Db(), u"SELECT versaobanco FROM configuracao"_s); }
    QStringList Etapas() { return Linhas(Db(), u"SELECT n FROM etapas ORDER BY ordem"_s); }
    QStringList Registrados() { return Linhas(Db(), u"SELECT numero, nome FROM atualizacaobancomdfe ORDER BY 1"_s); }

    static TScriptAtualizacao Insere(int n)
    {
        return {n, u"%1_etapa.sql"_s.arg(n), u"insert into etapas (n) values (%1);"_s.arg(n)};
    }
    // Scripts 1 to n that fail if they run at all.
    static QList<TScriptAtualizacao> Quebrados(int n)
    {
        QList<TScriptAtualizacao> scripts;
        for (int i = 1; i <= n; ++i)
            scripts.append({i, u"x.sql"_s, u"select 1/0"_s});
        return scripts;
    }

    std::unique_ptr<BancoTeste> m_banco;
};

bool JanelaDeStatusVisivel()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->objectName() == u"FStatusAtualizacao"_s && w->isVisible())
            return true;
    return false;
}

// The maker's other programs count their own scripts in versaobanco, to the thousands: ours
// run all the same, once, and versaobanco is left as they keep it.
struct CasoVersaoAlheia
{
    const char *nome;
    QString versaobanco;   // SQL text
};
class VersaoAlheiaTest : public AtualizacaoTest, public ::testing::WithParamInterface<CasoVersaoAlheia> {};

TEST_P(VersaoAlheiaTest, NossosScriptsRodamUmaVez)
{
    Executa(Db(), u"UPDATE configuracao SET versaobanco = %1"_s.arg(GetParam().versaobanco));
    const QString antes = Versao();
    const QList<TScriptAtualizacao> scripts{Insere(1), Insere(2), {3, u"3_vazio.sql"_s, u"-- nada\n"_s}, Insere(4)};

    const auto r = AtualizaBancoDados(Db(), scripts, true);

    EXPECT_TRUE(r.sucesso) << r.mensagem.toStdString();
    EXPECT_EQ(r.versaoAnterior, 0);
    EXPECT_EQ(r.versaoAtual, 4);
    EXPECT_EQ(Etapas(), (QStringList{u"1"_s, u"2"_s, u"4"_s}));
    EXPECT_EQ(Registrados(), (QStringList{u"1|1_etapa.sql"_s, u"2|2_etapa.sql"_s, u"3|3_vazio.sql"_s,
                                          u"4|4_etapa.sql"_s}));
    EXPECT_EQ(Versao(), antes);

    // A second run, and a later count of the other programs, run none of them again.
    Executa(Db(), u"UPDATE configuracao SET versaobanco = '2494'"_s);
    const auto segunda = AtualizaBancoDados(Db(), Quebrados(4), true);
    EXPECT_TRUE(segunda.sucesso) << segunda.mensagem.toStdString();
    EXPECT_EQ(segunda.versaoAnterior, 4);
    EXPECT_EQ(Etapas().size(), 3);
    EXPECT_EQ(Versao(), u"2494"_s);
}

INSTANTIATE_TEST_SUITE_P(Casos, VersaoAlheiaTest, ::testing::Values(
    CasoVersaoAlheia{"milhares", u"'2493'"_s},
    CasoVersaoAlheia{"acima_do_contador_antigo", u"'8'"_s},
    CasoVersaoAlheia{"zero", u"'0'"_s},
    CasoVersaoAlheia{"vazio", u"''"_s},
    CasoVersaoAlheia{"nulo", u"NULL"_s},
    CasoVersaoAlheia{"texto", u"'abc'"_s}),
    [](const auto &info) { return std::string(info.param.nome); });

// A database that an earlier build upgraded kept our count in versaobanco: those scripts are
// taken as done (not run again), only the later ones run, and versaobanco is emptied again so
// the other programs still run every script of theirs.
TEST_F(AtualizacaoTest, ContadorAntigoViraRegistroSemRepetirScripts)
{
    Executa(Db(), u"UPDATE configuracao SET versaobanco = '2'"_s);
    const QList<TScriptAtualizacao> scripts{Insere(1), Insere(2), Insere(3), {4, u"4_vazio.sql"_s, u"-- nada\n"_s},
                                            Insere(5)};

    const auto r = AtualizaBancoDados(Db(), scripts, false);

    EXPECT_TRUE(r.sucesso) << r.mensagem.toStdString();
    EXPECT_EQ(r.versaoAnterior, 2);
    EXPECT_EQ(r.versaoAtual, 5);
    EXPECT_EQ(Etapas(), (QStringList{u"3"_s, u"5"_s}));
    EXPECT_EQ(Registrados().size(), 5);
    EXPECT_EQ(Versao(), u"NULL"_s);
    EXPECT_FALSE(JanelaDeStatusVisivel());

    // Taken over once: a count written there later is the other programs' own.
    Executa(Db(), u"UPDATE configuracao SET versaobanco = '3'"_s);
    QList<TScriptAtualizacao> mais = Quebrados(5);
    mais.append(Insere(6));
    const auto segunda = AtualizaBancoDados(Db(), mais, true);
    EXPECT_TRUE(segunda.sucesso) << segunda.mensagem.toStdString();
    EXPECT_EQ(segunda.versaoAnterior, 5);
    EXPECT_EQ(segunda.versaoAtual, 6);
    EXPECT_EQ(Etapas(), (QStringList{u"3"_s, u"5"_s, u"6"_s}));
    EXPECT_EQ(Versao(), u"3"_s);
}

// Whatever is missing runs, also below the highest script recorded.
TEST_F(AtualizacaoTest, ScriptQueFaltaNoMeioRoda)
{
    ASSERT_TRUE(AtualizaBancoDados(Db(), {Insere(1), Insere(2), Insere(3)}, true).sucesso);
    Executa(Db(), u"DELETE FROM atualizacaobancomdfe WHERE numero = 2"_s);
    const auto r = AtualizaBancoDados(Db(), {Insere(1), Insere(2), Insere(3)}, true);
    EXPECT_TRUE(r.sucesso) << r.mensagem.toStdString();
    EXPECT_EQ(r.versaoAnterior, 3);
    EXPECT_EQ(Etapas(), (QStringList{u"1"_s, u"2"_s, u"3"_s, u"2"_s}));
    EXPECT_EQ(Registrados().size(), 3);
}

// What the status window paints: the text over the bar and the bar's position and length.
class PinturasDaJanela : public QObject
{
public:
    PinturasDaJanela() { qApp->installEventFilter(this); }
    ~PinturasDaJanela() override { qApp->removeEventFilter(this); }

    QStringList vistas;

protected:
    bool eventFilter(QObject *objeto, QEvent *evento) override
    {
        if (evento->type() == QEvent::Paint && objeto->objectName() == u"LbStatus"_s) {
            const auto *texto = static_cast<QLabel *>(objeto);
            const auto *barra = qobject_cast<QProgressBar *>(texto->parentWidget());
            const QString vista = u"%1 [%2/%3]"_s.arg(texto->text())
                                      .arg(barra ? barra->value() : -1)
                                      .arg(barra ? barra->maximum() : -1);
            if (vistas.isEmpty() || vistas.constLast() != vista)
                vistas.append(vista);
        }
        return false;
    }
};

TEST_F(AtualizacaoTest, JanelaMostraCadaEtapaNaBarra)
{
    PinturasDaJanela pinturas;
    const auto r = AtualizaBancoDados(Db(), {Insere(1), Insere(2), Insere(3)}, false);

    EXPECT_TRUE(r.sucesso) << r.mensagem.toStdString();
    EXPECT_EQ(pinturas.vistas, (QStringList{u"Atualizando Banco de Dados [0/3]"_s,
                                            u"Atualizando Banco de Dados Etapa : 1 De : 3 [1/3]"_s,
                                            u"Atualizando Banco de Dados Etapa : 2 De : 3 [2/3]"_s,
                                            u"Atualizando Banco de Dados Etapa : 3 De : 3 [3/3]"_s}));
    EXPECT_FALSE(JanelaDeStatusVisivel());
}

TEST_F(AtualizacaoTest, EtapaQueFalhaParaNaoFicaGravadaEEhRegistrada)
{
    QList<TScriptAtualizacao> scripts{
        Insere(1),
        {2, u"2_quebrado.sql"_s, u"insert into etapas (n) values (2);\ncreate table meia_etapa (x int);\nselect 1/0;"_s},
        Insere(3)};

    const auto r = AtualizaBancoDados(Db(), scripts, true);

    EXPECT_FALSE(r.sucesso);
    EXPECT_TRUE(r.mensagem.contains(u"etapa 2 de 3"_s)) << r.mensagem.toStdString();
    EXPECT_TRUE(r.mensagem.contains(u"linha 3"_s)) << r.mensagem.toStdString();
    EXPECT_EQ(r.versaoAtual, 1);
    EXPECT_EQ(Registrados(), QStringList{u"1|1_etapa.sql"_s});
    EXPECT_EQ(Etapas(), QStringList{u"1"_s});
    EXPECT_EQ(Valor(Db(), u"SELECT to_regclass('meia_etapa') IS NULL"_s), u"true"_s);
    const QString log = QString::fromUtf8(LeArquivo(CaminhoLogErro()));
    EXPECT_TRUE(log.contains(u"AtualizaBancoDados"_s)) << log.toStdString();
    EXPECT_TRUE(log.contains(u"etapa 2 de 3 (2_quebrado.sql)"_s)) << log.toStdString();

    // Once the script is mended the next run takes up from the failed step.
    scripts[1] = Insere(2);
    const auto depois = AtualizaBancoDados(Db(), scripts, true);
    EXPECT_TRUE(depois.sucesso) << depois.mensagem.toStdString();
    EXPECT_EQ(Etapas(), (QStringList{u"1"_s, u"2"_s, u"3"_s}));
    EXPECT_EQ(Registrados().size(), 3);
    EXPECT_EQ(Versao(), u"NULL"_s);
}

TEST_F(AtualizacaoTest, BancoInacessivelEhRelatado)
{
    QSqlDatabase semBanco = QSqlDatabase::cloneDatabase(Db(), u"sem_banco"_s);
    semBanco.setDatabaseName(u"banco_que_nao_existe_pandrivel"_s);
    const auto r = AtualizaBancoDados(semBanco, {Insere(1)}, true);
    semBanco = QSqlDatabase();
    QSqlDatabase::removeDatabase(u"sem_banco"_s);
    EXPECT_FALSE(r.sucesso);
    EXPECT_TRUE(r.mensagem.startsWith(u"Não foi possível conectar ao banco de dados"_s)) << r.mensagem.toStdString();
}

TEST_F(AtualizacaoTest, SemAtualizacaoOuOfflineNaoTocaNoBanco)
{
    EXPECT_TRUE(VerificaAtualizacao(Db(), 0, true, true, false).sucesso);
    EXPECT_TRUE(VerificaAtualizacao(Db(), 0, true, false, true).sucesso);
    EXPECT_EQ(Valor(Db(), u"SELECT to_regclass('atualizacaobancomdfe') IS NULL"_s), u"true"_s);
}

// The scripts and the check of the program's schema are PostgreSQL's: a MySQL company database is
// refused as it is, before anything runs on it.
class AtualizacaoMySQL : public TesteComBanco {};

TEST_P(AtualizacaoMySQL, RecusadaSemTocarNoBanco)
{
    const auto r = AtualizaBancoDados(Banco().Conexao(), ScriptsAtualizacao(), true);
    EXPECT_FALSE(r.sucesso);
    EXPECT_EQ(r.mensagem, u"A atualização do banco de dados exige uma conexão PostgreSQL."_s);
    EXPECT_EQ(Linhas(Banco().Conexao(), u"SHOW TABLES LIKE 'atualizacaobancomdfe'"_s), QStringList{});
}

INSTANTIATE_TEST_SUITE_P(Dialetos, AtualizacaoMySQL, ::testing::Values(Dialeto::MySQL), NomeDialeto);

TEST(ScriptsAtualizacao, NumeradosDesdeUmSemBuracos)
{
    const auto scripts = ScriptsAtualizacao();
    ASSERT_FALSE(scripts.isEmpty());
    for (int i = 0; i < scripts.size(); ++i) {
        EXPECT_EQ(scripts[i].numero, i + 1) << scripts[i].nome.toStdString();
        EXPECT_FALSE(scripts[i].sql.trimmed().isEmpty()) << scripts[i].nome.toStdString();
    }
}

// The test databases are built from the folder; the program runs its built-in copy.
TEST(ScriptsAtualizacao, SaoOsArquivosDaPastaDeScripts)
{
    const QDir pasta(PastaTestes() + u"/../resources/sql"_s);
    const QStringList arquivos = pasta.entryList({u"*.sql"_s}, QDir::Files, QDir::Name);
    ASSERT_FALSE(arquivos.isEmpty());
    QStringList embutidos;
    for (const TScriptAtualizacao &script : ScriptsAtualizacao()) {
        embutidos << script.nome;
        QFile arquivo(pasta.filePath(script.nome));
        ASSERT_TRUE(arquivo.open(QIODevice::ReadOnly)) << script.nome.toStdString();
        EXPECT_EQ(script.sql, QString::fromUtf8(arquivo.readAll())) << script.nome.toStdString();
    }
    EXPECT_EQ(embutidos, arquivos);
}
} // namespace
