/*
 * Connects the schema fixture to its test database and runs single SQL statements for the tests,
 * recording a refused one as a failure.
 */
#include "BancoAtualizado.h"

#include <QSqlError>
#include <QSqlQuery>

using namespace Qt::StringLiterals;

void BancoAtualizado::SetUp()
{
    TesteComEsquema::SetUp();
    if (IsSkipped() || HasFatalFailure())
        return;
    m_conexao = ConexaoDeTeste(Banco());
}

QString BancoAtualizado::Valor(const QString &sql)
{
    QSqlQuery q(Db());
    if (!q.exec(sql)) {
        ADD_FAILURE() << qPrintable(sql) << ": " << qPrintable(q.lastError().text());
        return {};
    }
    // INSERT ... RETURNING passes as a select and yields its row.
    if (!q.isSelect() || !q.next())
        return {};
    return q.isNull(0) ? u"NULL"_s : q.value(0).toString();
}

int BancoAtualizado::Cidade(int codigoIbge)
{
    return Valor(u"SELECT codcidade FROM cidade WHERE codigomunicipio = %1"_s.arg(codigoIbge)).toInt();
}
