// Prepares a company database for first use: brings its schema up to date and, when
// "arquivo.ini" has no automatic login yet, adds a first employee with a generated password
// and stores that login in "arquivo.ini" (readable by its owner only). Reads the connection
// from "arquivo.ini" in PANDRIVEL_HOME (or beside the program).
#include "Exception.h"
#include "db/TextoSql.h"
#include "dbDMListaBancos.h"
#include "ini/IniFile.h"
#include "uAtualizacao.h"

#include <QCoreApplication>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <cstdio>

using namespace Qt::StringLiterals;

namespace {
const QString kUsuario = u"admin"_s;

QString SenhaGerada()
{
    static constexpr char16_t kSimbolos[] = u"ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz23456789";
    constexpr int quantidade = int(std::size(kSimbolos)) - 1;
    QString senha;
    for (int i = 0; i < 16; ++i)
        senha += QChar(kSimbolos[QRandomGenerator::system()->bounded(quantidade)]);
    return senha;
}

void Executa(QSqlQuery &q)
{
    if (!q.exec())
        throw Exception(q.lastError().text());
}

void CriaPrimeiroFuncionario(QSqlDatabase &db)
{
    QSqlQuery existe(db);
    existe.prepare(u"select count(*) from funcionario where usuario = :u"_s);
    existe.bindValue(u":u"_s, kUsuario);
    Executa(existe);
    if (existe.next() && existe.value(0).toInt() > 0)
        throw Exception(u"O funcionário \"%1\" já existe; informe usuario e senha da seção [bd] de arquivo.ini à mão."_s
                            .arg(kUsuario));
    const QString senha = SenhaGerada();
    QSqlQuery insere(db);
    insere.prepare(u"insert into funcionario (nome, usuario, senha, administrador) values (:n, :u, :s, true)"_s);
    insere.bindValue(u":n"_s, u"Administrador"_s);
    insere.bindValue(u":u"_s, kUsuario);
    insere.bindValue(u":s"_s, senha);
    Executa(insere);

    IniFile ini(CaminhoArquivoConfiguracao());
    ini.SetOwnerOnly(true);
    ini.SetAutoSave(false);
    ini.WriteString(u"bd"_s, u"usuario"_s, kUsuario);
    ini.WriteString(u"bd"_s, u"senha"_s, senha);
    ini.Save();
    std::printf("Funcionário \"%s\" criado; o login automático está em arquivo.ini.\n", qPrintable(kUsuario));
}

int Prepara()
{
    const TConfiguracaoBanco cfg = LeConfiguracaoBanco();
    QSqlDatabase db = QSqlDatabase::addDatabase(u"QPSQL"_s, u"pandrivel_setup"_s);
    db.setHostName(cfg.host);
    db.setPort(cfg.porta);
    db.setUserName(cfg.login);
    db.setPassword(cfg.senha);
    db.setDatabaseName(cfg.nome);
    db.setConnectOptions(OpcaoTextosPadraoPg());
    if (!db.open())
        throw Exception(u"Não foi possível conectar ao banco %1: %2"_s.arg(cfg.nome, db.lastError().text()));
    const TResultadoAtualizacao resultado = AtualizaBancoDados(db, ScriptsAtualizacao(), true);
    if (!resultado.sucesso)
        throw Exception(resultado.mensagem);
    if (cfg.usuarioAutomatico.isEmpty() || cfg.senhaAutomatica.isEmpty())
        CriaPrimeiroFuncionario(db);
    db.close();
    return 0;
}
} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(u"pandrivel-mdfe"_s);
    try {
        return Prepara();
    } catch (const Exception &e) {
        std::fprintf(stderr, "pandrivel-setup: %s\n", qPrintable(e.Message()));
        return 1;
    }
}
