/*
 * Finds the company databases on a PostgreSQL server, opens the chosen one and prepares it for
 * use. CarregaListaBancos lists the server's databases over the main connection, while DBLogin
 * visits them one by one; those that answer become rows of QListaEmpresas. AtivarDB takes the
 * current row of that list, so the list must be loaded first, and it relies on the server settings
 * left on the main connection. PreparaEmpresaAutenticada works through DMConexao on the database
 * opened that way.
 */
#include "dbDMListaBancos.h"

#include "Exception.h"
#include "ini/IniFile.h"
#include "qxFuncoesTexto.h"
#include "uAtualizacao.h"
#include "uDMConexao.h"
#include "uLiberaMemoria.h"
#include "uModulos.h"
#include "util/PastaBase.h"
#include "util/Respondedor.h"
#include "util/uLogErro.h"

#include <exception>

using namespace Qt::StringLiterals;

// Points to the first instance created, until that one is destroyed.
TDMListaBancos *DMListaBancos = nullptr;

namespace {
// Replaces the system date in AtivaReformaTributaria; while empty, the system date counts.
std::function<QDate()> g_hoje;

// Leaves the database name to the caller, so the main connection and DBLogin share the same
// settings.
void ConfiguraServidor(Connection &conexao, const TConfiguracaoBanco &cfg)
{
    conexao.SetServer(cfg.host);
    conexao.SetUsername(cfg.login);
    conexao.SetPassword(cfg.senha);
    conexao.SetPort(cfg.porta);
}

// The label of the database DBLogin was just pointed at; throws when it is not a company one.
QString LeRotuloDoBanco(TDMListaBancos &dm)
{
    // Closed first so that the query runs again on the new database instead of keeping the
    // previous one's rows.
    dm.QEmitenteLogin.Close();
    dm.QEmitenteLogin.Open();
    dm.QEmitenteLogin.First();
    // An empty table counts as code 0, so a database with no issuer yet is still listed, under the
    // label RotuloEmpresa gives it.
    const int codigo = dm.QEmitenteLogin.IsEmpty() ? 0 : dm.QEmitenteLogin.FieldByName(u"codemitente"_s).AsInteger();
    const QString razao = codigo > 0 ? dm.QEmitenteLogin.FieldByName(u"razaosocial"_s).AsString() : QString();
    return RotuloEmpresa(codigo, razao);
}

QString MontaListaEmpresas(TDMListaBancos &dm, const TConfiguracaoBanco &cfg, QString &ultimoBanco)
{
    QStringList selects;
    dm.UniMetaData.First();
    while (!dm.UniMetaData.Eof()) {
        const QString banco = dm.UniMetaData.FieldByName(u"database_name"_s).AsString();
        // Noted before the attempt, so the caller's alert can name the last database tried even
        // when it failed.
        ultimoBanco = banco;
        try {
            dm.DBLogin.Disconnect();
            ConfiguraServidor(dm.DBLogin, cfg);
            dm.DBLogin.SetDatabase(banco);
            dm.DBLogin.Connect();
            // Added only after both the connection and the reading worked; a failure in either
            // leaves no row.
            selects << SelectEmpresa(LeRotuloDoBanco(dm), banco);
        } catch (...) {
            // Not a company database, or one this login cannot read: left out.
        }
        dm.UniMetaData.Next();
    }
    // Two databases give two selects joined by one "union all"; none gives an empty text, which
    // the caller turns into an error.
    return selects.join(u" union all "_s);
}
} // namespace

QString CaminhoArquivoConfiguracao()
{
    return CaminhoBase(u"arquivo.ini"_s);
}

TConfiguracaoBanco LeConfiguracaoBanco()
{
    const IniFile ini(CaminhoArquivoConfiguracao());
    TConfiguracaoBanco cfg;
    // The structure's own value is the default, so a missing key leaves it as it was.
    cfg.host = ini.ReadString(u"bd"_s, u"host"_s, cfg.host);
    cfg.nome = ini.ReadString(u"bd"_s, u"nome"_s, cfg.nome);
    cfg.usuarioAutomatico = ini.ReadString(u"bd"_s, u"usuario"_s);
    cfg.senhaAutomatica = ini.ReadString(u"bd"_s, u"senha"_s);
    cfg.login = ini.ReadString(u"dadosbanco"_s, u"login"_s, cfg.login);
    cfg.senha = ini.ReadString(u"dadosbanco"_s, u"senha"_s, cfg.senha);
    bool numero = false;
    const int porta = ini.ReadString(u"dadosbanco"_s, u"porta"_s, u"5432"_s).trimmed().toInt(&numero);
    // " 5433 " gives 5433; a text that is no number, such as "abc", falls back to 5432.
    cfg.porta = numero ? porta : 5432;
    return cfg;
}

TDMListaBancos::TDMListaBancos() : QEmitenteLogin(&DBLogin)
{
    DBLogin.SetProviderName(u"postgreSQL"_s);
    DBLogin.SetPort(5432);
    DBLogin.SetUsername(u"postgres"_s);
    UniMetaData.SetSQL(u"select datname as database_name from pg_database order by datname"_s);
    // Several issuing companies: the first by key names the database.
    QEmitenteLogin.SetSQL(QStringList{u"SELECT e.codemitente, "_s, u"       e.razaosocial"_s, u"FROM emitente e"_s,
                                      u"order by e.codemitente"_s});
    DSQListaEmpresas.SetAutoEdit(false);
    DSQListaEmpresas.SetDataSet(&QListaEmpresas);
    if (!DMListaBancos)
        DMListaBancos = this;
}

TDMListaBancos::~TDMListaBancos()
{
    if (DMListaBancos == this)
        DMListaBancos = nullptr;
}

QString RotuloEmpresa(int codEmitente, const QString &razaoSocial)
{
    // Code 0 gives "CADASTRAR EMITENTE"; code 3 gives the company name as it is.
    return codEmitente > 0 ? razaoSocial : u"CADASTRAR EMITENTE"_s;
}

QString SelectEmpresa(const QString &rotulo, const QString &banco)
{
    // The casts give the columns the same type in every branch of the union; PostgreSQL cuts
    // longer texts at 100 characters.
    return u" select cast("_s + LiteralTextoSQL(rotulo, true) + u" as varchar(100)) as empresa,"_s + u"cast("_s
           + LiteralTextoSQL(banco, true) + u" as varchar(100)) as banco"_s;
}

// Returns the zero-based position of the configured database in the list, -1 when the list lacks
// it, and nothing after a failure already logged and shown.
std::optional<int> CarregaListaBancos()
{
    QString ultimoBanco;
    try {
        if (!DMListaBancos || !DMConexao)
            throw Exception(u"Os módulos de dados da conexão não foram criados."_s);
        TDMListaBancos &dm = *DMListaBancos;
        const TConfiguracaoBanco cfg = LeConfiguracaoBanco();
        Connection &principal = DMConexao->DBPostgres;
        principal.Disconnect();
        ConfiguraServidor(principal, cfg);
        principal.SetDatabase(QString());
        principal.Connect();

        dm.UniMetaData.SetConnection(&principal);
        dm.UniMetaData.SetFilterCaseInsensitive(true);
        // Keeps the server's own databases out of the names MontaListaEmpresas tries to open.
        dm.UniMetaData.SetFilter(u"database_name not in ('postgres','template0','template1')and database_name <> ''"_s);
        dm.UniMetaData.SetFiltered(true);
        dm.UniMetaData.Close();
        dm.UniMetaData.Open();

        dm.QListaEmpresas.Close();
        dm.QListaEmpresas.ClearSQL();
        const QString lista = MontaListaEmpresas(dm, cfg, ultimoBanco);
        dm.UniMetaData.Close();
        dm.QEmitenteLogin.Close();
        if (lista.isEmpty())
            throw Exception(u"Nenhum banco de dados de empresa foi encontrado no servidor %1."_s.arg(cfg.host));
        // The statement reads no table: the main connection to the server serves.
        dm.QListaEmpresas.SetConnection(&principal);
        dm.QListaEmpresas.SetSQL(lista);
        dm.QListaEmpresas.Open();
        // Locate also leaves the list on the configured row, the one AtivarDB reads; record 3 is
        // returned as 2.
        if (dm.QListaEmpresas.Locate(u"banco"_s, cfg.nome))
            return dm.QListaEmpresas.RecNo() - 1;
        // The first row becomes current although -1 is returned, so the caller can still tell that
        // nothing matched.
        dm.QListaEmpresas.First();
        return -1;
    } catch (...) {
        GravaLogFuncao(u"CarregaListaBancos"_s, MensagemExcecao(std::current_exception()), false);
        ExibeAlerta(ultimoBanco, TTipoAlerta::TAPressioneESC);
        ExibeAlerta(u"Não foi possível Conectar ao Banco de Dados."_s, TTipoAlerta::TAPressioneESC);
        return std::nullopt;
    }
}

bool AtivarDB()
{
    try {
        if (!DMListaBancos || !DMConexao)
            throw Exception(u"Os módulos de dados da conexão não foram criados."_s);
        Connection &principal = DMConexao->DBPostgres;
        principal.SetDatabase(DMListaBancos->QListaEmpresas.FieldByName(u"banco"_s).AsString());
        principal.Connect();
        const TResultadoAtualizacao resultado = VerificaAtualizacao(principal.Handle());
        // A failed update check takes the same path as a failed connection: logged, then false.
        if (!resultado.sucesso)
            throw Exception(resultado.mensagem);
        return true;
    } catch (...) {
        GravaLogErro(u"ConexaoBanco"_s, QString(), u"AtivarDB"_s, MensagemExcecao(std::current_exception()), true, false);
        return false;
    }
}

void PreparaEmpresaAutenticada()
{
    try {
        AtivaReformaTributaria();
        // Must come before the test below, which reads the TabEmitente reopened here.
        ReabreConfiguracaoEmitente();
        if (DMConexao->TabEmitente.IsEmpty() || DMConexao->TabEmitente.FieldByName(u"codemitente"_s).AsInteger() < 1)
            AbreCadastroEmitente();
    } catch (...) {
        GravaLogErro(u"ConexaoBanco"_s, QString(), u"AtivarDB"_s, MensagemExcecao(std::current_exception()), true, false);
    }
}

void DefineRelogioReforma(std::function<QDate()> hoje)
{
    g_hoje = std::move(hoje);
}

void AtivaReformaTributaria()
{
    DataSet &regras = DMConexao->QAtivaRegras;
    regras.Close();
    regras.Open();
    regras.First();
    // The automatic activation happens once: with this mark set, rules switched off later stay
    // off.
    if (!regras.IsEmpty() && regras.FieldByName(u"ativourtautomatico"_s).AsBoolean())
        return;
    const QDate hoje = g_hoje ? g_hoje() : QDate::currentDate();
    // 31 December 2025 stops here; 1 January 2026 goes on.
    if (hoje < QDate(2026, 1, 1))
        return;
    if (!regras.IsEmpty() && regras.FieldByName(u"ativaregrasreforma"_s).AsBoolean())
        return;
    regras.Edit();
    // The rules and the mark change in the same edit, so the next run stops at the first test.
    regras.FieldByName(u"ativaregrasreforma"_s).SetAsBoolean(true);
    regras.FieldByName(u"ativourtautomatico"_s).SetAsBoolean(true);
    regras.ApplyUpdates();
}

void ReabreConfiguracaoEmitente()
{
    // Closed and opened again so that the rows come from the database now connected, not from an
    // earlier opening.
    DMConexao->QConfiguracao.Close();
    DMConexao->QConfiguracao.Open();
    DMConexao->TabEmitente.Close();
    DMConexao->TabEmitente.Open();
    DMConexao->AplicaFusoDoEmitente();
}

void AbreCadastroEmitente()
{
    DataSet &emitente = DMConexao->TabEmitente;
    if (!emitente.Active())
        emitente.Open();
    emitente.Edit();
    try {
        ExecutaRotina(TRotinaModulo::CadastroEmitente, true);
    } catch (...) {
        // Drops the edit begun above before the error goes on to the caller, so TabEmitente is not
        // left half edited.
        emitente.Cancel();
        throw;
    }
    // Still editing here means the routine ended without saving or cancelling; what was pending is
    // discarded.
    const TDataSetState estado = emitente.State();
    if (estado == TDataSetState::Edit || estado == TDataSetState::Insert)
        emitente.Cancel();
    LiberaMemoria();
}
