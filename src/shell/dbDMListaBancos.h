#pragma once

#include "db/Connection.h"
#include "db/DataSet.h"
#include "db/DataSource.h"
#include "db/Query.h"

#include <QDate>
#include <QString>

#include <functional>
#include <optional>

// The database password used when "arquivo.ini" names none.
inline constexpr char16_t SenhaBancoPadrao[] = u"K72VENTIRA58";

// Where the company databases are and how to log in, from the sections bd and dadosbanco of
// "arquivo.ini" in the base folder (a missing file or key gives the default).
struct TConfiguracaoBanco
{
    QString host = QStringLiteral("127.0.0.1");
    QString nome = QStringLiteral("pandrivel");   // the database preselected at login
    QString login = QStringLiteral("postgres");
    QString senha = QString::fromUtf16(SenhaBancoPadrao);
    int porta = 5432;                             // 5432 when the file's text is not a number
    QString usuarioAutomatico;                    // bd/usuario: automatic login
    QString senhaAutomatica;                      // bd/senha
};

// <base>/arquivo.ini
QString CaminhoArquivoConfiguracao();
// Throws Exception when an existing file cannot be read.
TConfiguracaoBanco LeConfiguracaoBanco();

// The company-database list shown at login: a second connection that visits each database of
// the server and the list of companies it found. One instance, created at start-up before
// DMConexao; while it lives it is DMListaBancos. The list of the server's databases runs on the
// main connection, looked up when the list is built.
class TDMListaBancos
{
public:
    TDMListaBancos();
    ~TDMListaBancos();
    TDMListaBancos(const TDMListaBancos &) = delete;
    TDMListaBancos &operator=(const TDMListaBancos &) = delete;

    Connection DBLogin;
    // The server's databases (database_name), filtered in memory.
    DataSet UniMetaData;
    // The issuing company of the database DBLogin is on.
    Query QEmitenteLogin;
    // The list: empresa (label) and banco (database name), in the server's order.
    DataSet QListaEmpresas;
    DataSource DSQListaEmpresas;
};

extern TDMListaBancos *DMListaBancos;

// Connects the main connection to the server of "arquivo.ini", lists its databases with their
// issuing companies into DMListaBancos->QListaEmpresas and puts the list on the configured
// database (bd/nome). Returns the row of that database (0-based), or -1 when the list has no
// such database. A database that cannot be read or has no table emitente is left out silently.
// Any other failure (settings, server, an empty list) shows the database last examined and
// "Não foi possível Conectar ao Banco de Dados." and returns nullopt: the program must end.
[[nodiscard]] std::optional<int> CarregaListaBancos();

// The label of one database: the issuing company's name, "CADASTRAR EMITENTE" without one.
QString RotuloEmpresa(int codEmitente, const QString &razaoSocial);
// One select of the list statement, the texts as quoted SQL literals.
QString SelectEmpresa(const QString &rotulo, const QString &banco);

// Points the main connection at the database of the current row of QListaEmpresas and
// upgrades its schema. Logs and shows its failures (routine "AtivarDB"); never throws.
// Returns false when something failed.
bool AtivarDB();

// What a company database needs once the user is authenticated: the tax-reform switch, the
// shared configuration and issuing-company queries reopened, and the issuing-company register
// when the database has none. Logs and shows its failures as AtivarDB does; never throws.
void PreparaEmpresaAutenticada();

// Switches on ativaregrasreforma and ativourtautomatico of configuracao2 once, from
// 1 January 2026 on; never again once ativourtautomatico is true. Throws on database errors.
void AtivaReformaTributaria();
// The date it compares with; the default is today. An empty function restores the default.
void DefineRelogioReforma(std::function<QDate()> hoje);

// Reopens QConfiguracao and TabEmitente of DMConexao; the company's state sets the zone of the
// stored times. Throws on database errors.
void ReabreConfiguracaoEmitente();

// Puts TabEmitente into edit mode (a new row when empty) and shows the issuing-company
// register modally (the routine TRotinaModulo::CadastroEmitente); an edit the window left
// open is cancelled. Then trims the working set. Throws on database errors.
void AbreCadastroEmitente();
