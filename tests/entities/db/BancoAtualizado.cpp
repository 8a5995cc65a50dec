#include "BancoAtualizado.h"

#include "db/ScriptSql.h"

#include <QDir>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>

using namespace Qt::StringLiterals;

void BancoAtualizado::SetUp()
{
    TesteComPostgres::SetUp();
    if (IsSkipped() || HasFatalFailure())
        return;
    if (!s_atualizado) {
        const QDir pasta(QStringLiteral(PANDRIVEL_TESTS_DIR) + u"/../resources/sql"_s);
        const QStringList scripts = pasta.entryList({u"[0-9][0-9][0-9][0-9]_*.sql"_s}, QDir::Files, QDir::Name);
        ASSERT_FALSE(scripts.isEmpty()) << qPrintable(pasta.path());
        for (const QString &nome : scripts) {
            QFile arquivo(pasta.filePath(nome));
            ASSERT_TRUE(arquivo.open(QIODevice::ReadOnly)) << qPrintable(nome);
            try {
                ExecutaScriptSql(Db(), QString::fromUtf8(arquivo.readAll()));
            } catch (const Exception &e) {
                FAIL() << qPrintable(nome) << ": " << e.what();
            }
        }
        s_atualizado = true;
    }
    m_conexao = ConexaoDeTeste(Banco());
}

void BancoAtualizado::TearDownTestSuite()
{
    s_atualizado = false;
    TesteComPostgres::TearDownTestSuite();
}

QString BancoAtualizado::Valor(const QString &sql)
{
    QSqlQuery q(Db());
    if (!q.exec(sql)) {
        ADD_FAILURE() << qPrintable(sql) << ": " << qPrintable(q.lastError().text());
        return {};
    }
    if (!q.isSelect() || !q.next())
        return {};
    return q.isNull(0) ? u"NULL"_s : q.value(0).toString();
}

int BancoAtualizado::Cidade(int codigoIbge)
{
    return Valor(u"SELECT codcidade FROM cidade WHERE codigomunicipio = %1"_s.arg(codigoIbge)).toInt();
}
