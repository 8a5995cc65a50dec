/*
 * Runs the main connection's data module against a real PostgreSQL database, checking how failures
 * are logged and shown, how the company dataset reads and writes, and that the shared queries
 * open. The fixture's m_dm is the module under test, and Conecta opens its connection. Valor and
 * Executa also work before Conecta, so tests use them to prepare rows and to see what the database
 * really holds, apart from what a dataset still keeps in memory. Error tests compare the log file,
 * which grows through a test, with the alerts caught by the responder.
 */
#include "BancoAtualizado.h"

#include "uDM1.h"
#include "uDMConexao.h"
#include "uDMUteis.h"

#include "RespondedorTeste.h"
#include "TestSupport.h"
#include "util/uLogErro.h"

#include <QFile>

using namespace Qt::StringLiterals;

namespace {

class DMConexaoTeste : public ConexaoPrincipalTeste
{
protected:
    static QString Log()
    {
        // A log that cannot be opened, such as one not created yet, reads as an empty string, so
        // Log().isEmpty() covers both no file and no entry. The whole file is read at each call,
        // so counts add up within a test.
        QFile arquivo(CaminhoLogErro());
        return arquivo.open(QIODevice::ReadOnly) ? QString::fromUtf8(arquivo.readAll()) : QString();
    }

    // An issuing company in São Paulo under a Simples Nacional regime; returns its key.
    QString InsereEmitente()
    {
        // RETURNING hands back the key the database chose, which the company insert needs as
        // codregime. Each call adds a new regime row as well as a company.
        const QString regime =
            Valor(u"INSERT INTO regimetributario (nomeregime) VALUES ('Simples Nacional') RETURNING codregime"_s);
        return Valor(u"INSERT INTO emitente (codregime, codcidade, razaosocial, cnpjcpf) VALUES (%1, %2, 'Transportes Alfa',"
                     u" '11.222.333/0001-81') RETURNING codemitente"_s.arg(regime).arg(Cidade(3550308)));
    }

    // Collects the alerts raised during a test, so their number, type and text can be checked.
    RespondedorTeste m_respondedor;
};

TEST_F(DMConexaoTeste, GetConnEntregaAConexaoPrincipal)
{
    EXPECT_EQ(DM1, &m_dm1);
    EXPECT_EQ(DMConexao, &m_dm);
    EXPECT_EQ(TDM1::GetConn(), &m_dm.DBPostgres);
    // Built without being told of a connection, yet its queries must already point at the main
    // one.
    TDMUteis uteis;
    EXPECT_EQ(uteis.QListaUsuario.GetConnection(), &m_dm.DBPostgres);
}

TEST_F(DMConexaoTeste, ErroDeComandoRegistradoUmaVezAntesDeChegarAoChamador)
{
    Conecta();
    m_dm.QExecutaComando.SetSQL(u"select * from tabela_que_nao_existe"_s);
    const QString msg = mensagemDe<EDatabaseError>([&] { m_dm.QExecutaComando.Open(); });
    EXPECT_TRUE(msg.contains(u"tabela_que_nao_existe"_s)) << qPrintable(msg);

    const QString log = Log();
    // The heading and the message are counted separately: an error logged again on its way up to
    // the caller would make either count 2.
    EXPECT_EQ(log.count(u"Conexao Banco de Dados"_s), 1) << qPrintable(log);
    EXPECT_EQ(log.count(u"Erro de Conexão com o Banco de Dados\r\n"_s), 1);
    EXPECT_TRUE(log.contains(u"tabela_que_nao_existe"_s));
    // ASSERT rather than EXPECT, because front() below needs an element.
    ASSERT_EQ(m_respondedor.Alertas().size(), 1);
    EXPECT_EQ(m_respondedor.Alertas().front().tipo, TTipoAlerta::TAPressioneESC);
    EXPECT_TRUE(m_respondedor.Alertas().front().texto.startsWith(u"Erro de Conexão com o Banco de Dados"_s));

    // A second failing statement is a second entry.
    m_dm.QExecutaComando.SetSQL(u"update tabela_que_nao_existe set x = 1"_s);
    EXPECT_THROW(m_dm.QExecutaComando.ExecSQL(), EDatabaseError);
    // The first entry is still in the file, so 1 + 1 = 2.
    EXPECT_EQ(Log().count(u"Conexao Banco de Dados"_s), 2);
}

// A failure a caller took for itself opens no window; the handler logs it once, with the screen
// capture, when the caller is done and has not logged it in its own entry.
TEST_F(DMConexaoTeste, ErroTomadoPeloChamadorRegistradoSemJanela)
{
    Conecta();
    {
        // The inner block sets this object's lifetime. While it lives the failure is only held, so
        // the log is still empty at the check inside; leaving the block is what writes the entry,
        // and the log must be read again after it.
        const Connection::ErrosDoChamador erros(m_dm.DBPostgres);
        m_dm.QExecutaComando.SetSQL(u"select * from tabela_tomada"_s);
        EXPECT_THROW(m_dm.QExecutaComando.Open(), EDatabaseError);
        EXPECT_TRUE(Log().isEmpty()) << qPrintable(Log());
    }
    const QString log = Log();
    EXPECT_EQ(log.count(u"Erro de Conexão com o Banco de Dados\r\n"_s), 1) << qPrintable(log);
    EXPECT_TRUE(log.contains(u"tabela_tomada"_s));
    EXPECT_TRUE(log.contains(u"Foto"_s));
    EXPECT_TRUE(m_respondedor.Alertas().isEmpty());
}

TEST_F(DMConexaoTeste, LoginRecusadoRegistradoSemASenha)
{
    const QString senha = u"senha-errada-7Qx"_s;
    m_dm.DBPostgres.SetPassword(senha);
    // A role the server does not have is refused even where the server asks for no password, so
    // the login fails either way.
    m_dm.DBPostgres.SetUsername(u"usuario_inexistente_w1h"_s);
    EXPECT_THROW(m_dm.DBPostgres.Connect(), EDatabaseError);
    const QString log = Log();
    EXPECT_EQ(log.count(u"Conexao Banco de Dados"_s), 1) << qPrintable(log);
    // A long, unusual password keeps this search from matching other log text by chance.
    EXPECT_FALSE(log.contains(senha));
}

TEST_F(DMConexaoTeste, TabEmitenteLeAEmpresaComCidadeERegime)
{
    Conecta();
    // Needs a table with no company yet, so no test that inserts one may run before this on the
    // same database.
    m_dm.TabEmitente.Open();
    EXPECT_TRUE(m_dm.TabEmitente.IsEmpty());
    m_dm.TabEmitente.Close();

    const QString codigo = InsereEmitente();
    m_dm.TabEmitente.Open();
    ASSERT_EQ(m_dm.TabEmitente.RecordCount(), 1);
    EXPECT_EQ(m_dm.TabEmitente.FieldByName(u"codemitente"_s).AsString(), codigo);
    EXPECT_EQ(m_dm.TabEmitente.FieldByName(u"nomecidade"_s).AsString(), u"São Paulo"_s);
    EXPECT_EQ(m_dm.TabEmitente.FieldByName(u"uf"_s).AsString(), u"SP"_s);
    EXPECT_EQ(m_dm.TabEmitente.FieldByName(u"codigomunicipio"_s).AsInteger(), 3550308);
    EXPECT_EQ(m_dm.TabEmitente.FieldByName(u"nomeregime"_s).AsString(), u"Simples Nacional"_s);
    // InsereEmitente writes neither crt nor the country, only the regime's name and the city, so
    // these values must come from elsewhere in the schema or the query.
    EXPECT_EQ(m_dm.TabEmitente.FieldByName(u"crt"_s).AsInteger(), 1);
    EXPECT_EQ(m_dm.TabEmitente.FieldByName(u"codpais"_s).AsInteger(), 1058);
    EXPECT_EQ(m_dm.TabEmitente.FieldByName(u"nomepais"_s).AsString(), u"BRASIL"_s);

    // An edit is held until applied, and then only the company row changes.
    m_dm.TabEmitente.Edit();
    m_dm.TabEmitente.FieldByName(u"razaosocial"_s).SetAsString(u"Transportes Beta"_s);
    m_dm.TabEmitente.Post();
    EXPECT_EQ(Valor(u"SELECT razaosocial FROM emitente"_s), u"Transportes Alfa"_s);
    m_dm.TabEmitente.ApplyUpdates();
    EXPECT_EQ(Valor(u"SELECT razaosocial FROM emitente"_s), u"Transportes Beta"_s);
}

// With two companies the first row is the first by key, as the login and the backup take it,
// also when the join would bring the other one first (its city lies earlier in the table).
TEST_F(DMConexaoTeste, TabEmitenteComDuasEmpresasComecaPelaPrimeiraChave)
{
    Executa(u"DELETE FROM emitente"_s);
    const QString primeira = InsereEmitente();
    // Copies the regime of the first company and changes only the city, so the two rows differ in
    // what the join could order them by.
    Executa(u"INSERT INTO emitente (codregime, codcidade, razaosocial) SELECT codregime, %1, 'Transportes Beta'"
            u" FROM emitente WHERE codemitente = %2"_s.arg(Cidade(1200013)).arg(primeira));
    Conecta();
    m_dm.TabEmitente.Open();
    ASSERT_EQ(m_dm.TabEmitente.RecordCount(), 2);
    m_dm.TabEmitente.First();
    EXPECT_EQ(m_dm.TabEmitente.FieldByName(u"codemitente"_s).AsString(), primeira);
    EXPECT_EQ(m_dm.TabEmitente.FieldByName(u"razaosocial"_s).AsString(), u"Transportes Alfa"_s);
}

TEST_F(DMConexaoTeste, TabEmitenteVazioComecaEmpresaNovaComOsPadroes)
{
    Conecta();
    // The suite's tests share one database; the one before left a company behind.
    Executa(u"DELETE FROM emitente"_s);
    const QString regime = Valor(u"INSERT INTO regimetributario (nomeregime) VALUES ('Normal') RETURNING codregime"_s);
    m_dm.TabEmitente.Open();
    // On an empty dataset Edit starts an insert, so the caller needs no separate path for the
    // first company.
    m_dm.TabEmitente.Edit();
    EXPECT_EQ(m_dm.TabEmitente.State(), TDataSetState::Insert);
    EXPECT_GT(m_dm.TabEmitente.FieldByName(u"codemitente"_s).AsInteger(), 0);
    // An empty string, not NULL: the concatenation checked further down would turn NULL as a whole
    // if this were NULL.
    EXPECT_EQ(m_dm.TabEmitente.FieldByName(u"cpfresponsavel"_s).Value(), QVariant(QString()));
    EXPECT_EQ(m_dm.TabEmitente.FieldByName(u"farmacia"_s).Value(), QVariant(false));
    // City and regime are required.
    m_dm.TabEmitente.FieldByName(u"razaosocial"_s).SetAsString(u"Nova"_s);
    // The refused Post leaves the new record open, so the missing fields can be filled in and Post
    // called again.
    EXPECT_THROW(m_dm.TabEmitente.Post(), Exception);
    m_dm.TabEmitente.FieldByName(u"codcidade"_s).SetAsInteger(Cidade(3106200));
    m_dm.TabEmitente.FieldByName(u"codregime"_s).SetAsInteger(regime.toInt());
    m_dm.TabEmitente.Post();
    m_dm.TabEmitente.ApplyUpdates();
    // Razaosocial, an empty cpfresponsavel and farmacia joined by bars: "Nova" + "|" + "" + "|" +
    // "false" gives "Nova||false".
    EXPECT_EQ(Valor(u"SELECT razaosocial || '|' || cpfresponsavel || '|' || farmacia FROM emitente"_s), u"Nova||false"_s);
    // Only the city's key was set on the record; its name comes from the join, hence the new read.
    m_dm.TabEmitente.Refresh();
    EXPECT_EQ(m_dm.TabEmitente.FieldByName(u"nomecidade"_s).AsString(), u"Belo Horizonte"_s);
}

TEST_F(DMConexaoTeste, ConsultasCompartilhadasAbrem)
{
    Conecta();
    m_dm.QFuncionarioLogado.ParamByName(u"usuario"_s).SetAsString(u"ana"_s);
    m_dm.QFuncionarioLogado.ParamByName(u"senha"_s).SetAsString(u"1"_s);
    // The row may come after the parameters are set, since the query runs only at Open.
    Executa(u"INSERT INTO funcionario (nome, usuario, senha) VALUES ('Ana', 'ana', '1')"_s);
    m_dm.QFuncionarioLogado.Open();
    ASSERT_EQ(m_dm.QFuncionarioLogado.RecordCount(), 1);
    EXPECT_EQ(m_dm.QFuncionarioLogado.FieldByName(u"nomefuncionario"_s).AsString(), u"Ana"_s);

    m_dm.QConfiguracao.Open();
    EXPECT_EQ(m_dm.QConfiguracao.RecordCount(), 1);
    EXPECT_FALSE(m_dm.QConfiguracao.FieldByName(u"retaguardausacartaosenhaadm"_s).AsBoolean());
    m_dm.TabConfiguracaoBackup.Open();
    EXPECT_EQ(m_dm.TabConfiguracaoBackup.RecordCount(), 1);
    // For queries without an expectation of their own, opening is the check: an exception fails
    // the test.
    m_dm.QAtivaRegras.Open();
    m_dm.QDadosPAF.Open();
    m_dm.QCamposOrdenacao.ParamByName(u"codordenacao"_s).SetAsInteger(1);
    m_dm.QCamposOrdenacao.Open();

    m_dm.QCopiaSeguranca.ParamByName(u"CODUSUARIOLOGADO"_s).SetAsInteger(1);
    m_dm.QCopiaSeguranca.ParamByName(u"MODULO"_s).SetAsString(u"RETAGUARDA"_s);
    m_dm.QCopiaSeguranca.ExecSQL();
    EXPECT_EQ(Valor(u"SELECT modulo FROM copiadeseguranca"_s), u"RETAGUARDA"_s);
    // Also catches a statement whose failure was logged without reaching the test.
    EXPECT_TRUE(Log().isEmpty());
}

} // namespace
