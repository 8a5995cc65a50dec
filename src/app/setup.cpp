// Prepares a company database for first use: brings its schema up to date and, when the
// database has no employee yet, adds "admin" with the password of arquivo.ini's [bd] senha
// (the automatic login's), generating one and writing it there only when the file has none.
// A database that has employees is left as it is. Reads the connection from "arquivo.ini"
// in PANDRIVEL_HOME (or beside the program).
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

// The password of the first employee: the one in [bd] senha, or a new one written there.
// The file is read now, so a password another company's setup just wrote is the one taken.
QString SenhaPrimeiroFuncionario()
{
    IniFile ini(CaminhoArquivoConfiguracao());
    const QString senha = ini.ReadString(u"bd"_s, u"senha"_s);
    if (!senha.isEmpty())
        return senha;
    const QString nova = SenhaGerada();
    ini.SetOwnerOnly(true);
    ini.SetAutoSave(false);
    ini.WriteString(u"bd"_s, u"senha"_s, nova);
    ini.Save();
    return nova;
}

// Adds "admin" when the database has no employee at all. The table stays locked from the
// count to the commit, so two setups of one database add one employee between them.
void CriaPrimeiroFuncionario(QSqlDatabase &db, const QString &banco)
{
    if (!db.transaction())
        throw Exception(db.lastError().text());
    try {
        // A lock statement cannot be prepared.
        QSqlQuery trava(db);
        if (!trava.exec(u"lock table funcionario in share row exclusive mode"_s))
            throw Exception(trava.lastError().text());
        QSqlQuery existe(db);
        existe.prepare(u"select exists (select 1 from funcionario)"_s);
        Executa(existe);
        if (existe.next() && existe.value(0).toBool()) {
            db.rollback();
            std::printf("Banco \"%s\" pronto; ele já tem funcionários e nenhum foi criado.\n", qPrintable(banco));
            return;
        }
        // Written to the file before the commit: an employee whose password is nowhere
        // cannot happen, a password no employee uses yet is taken again next time.
        const QString senha = SenhaPrimeiroFuncionario();
        QSqlQuery insere(db);
        insere.prepare(u"insert into funcionario (nome, usuario, senha, administrador) values (:n, :u, :s, true)"_s);
        insere.bindValue(u":n"_s, u"Administrador"_s);
        insere.bindValue(u":u"_s, kUsuario);
        insere.bindValue(u":s"_s, senha);
        Executa(insere);
        if (!db.commit())
            throw Exception(db.lastError().text());
    } catch (...) {
        db.rollback();
        throw;
    }
    std::printf("Banco \"%s\" pronto; funcionário \"%s\" criado com a senha de arquivo.ini, seção [bd], chave senha.\n",
                qPrintable(banco), qPrintable(kUsuario));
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
    CriaPrimeiroFuncionario(db, cfg.nome);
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
