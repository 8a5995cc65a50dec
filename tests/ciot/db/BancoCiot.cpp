/*
 * Prepares each test by pointing the program's main connection at the test database and fixing the
 * clock, then offers SQL helpers. They all run through Valor, so a statement the server refuses
 * fails the test instead of passing as an empty result.
 */
#include "BancoCiot.h"

#include "service/qxCiotIdGen.h"
#include "util/Relogio.h"

#include <QDir>
#include <QFile>

#include <QSqlError>
#include <QSqlQuery>
#include <QTimeZone>

using namespace Qt::StringLiterals;

const QDateTime BancoCiot::kAgora(QDate(2026, 5, 6), QTime(7, 8, 9));

void BancoCiot::SetUp()
{
    TesteComEsquema::SetUp();
    // A skip or fatal failure in the base only leaves the base's own SetUp, so this one has to
    // stop too.
    if (IsSkipped() || HasFatalFailure())
        return;
    const ServidorTeste &s = Banco().Servidor();
    m_dm.DBPostgres.SetServer(s.host);
    m_dm.DBPostgres.SetPort(s.porta);
    m_dm.DBPostgres.SetUsername(s.usuario);
    m_dm.DBPostgres.SetPassword(s.senha);
    m_dm.DBPostgres.SetDatabase(Banco().Nome());
    ASSERT_NO_THROW(m_dm.DBPostgres.Connect());
    // kAgora on the clock of the test companies' state (Brasília's), whatever the machine's zone.
    DefineRelogio([] { return QDateTime(kAgora.date(), kAgora.time(), QTimeZone("America/Sao_Paulo")); });
}

void BancoCiot::TearDown()
{
    DefineRelogio({});
}

QString BancoCiot::Valor(const QString &sql)
{
    QSqlQuery q(Db());
    if (!q.exec(sql)) {
        ADD_FAILURE() << qPrintable(sql) << ": " << qPrintable(q.lastError().text());
        return {};
    }
    // An INSERT without RETURNING has no result set and ends here; with RETURNING it counts as a
    // select and its key is read.
    if (!q.isSelect() || !q.next())
        return {};
    return q.isNull(0) ? u"NULL"_s : q.value(0).toString();
}

int BancoCiot::Cidade(int codigoIbge)
{
    // An unknown code gives no row, hence an empty text and key 0.
    return Valor(u"SELECT codcidade FROM cidade WHERE codigomunicipio = %1"_s.arg(codigoIbge)).toInt();
}

int BancoCiot::InsereCiot(int codDocumento, const QString &status, const QString &numero)
{
    // An empty number is stored as SQL NULL, unquoted; "123" becomes '123'.
    return Valor(u"INSERT INTO ciot (tipo_documento, cod_documento, rota_usada, status, numero_ciot, request_payload,"
                 u" response_payload, mensagem_retorno) VALUES ('MDFe', %1, 'ANTT', '%2', %3, 'req antigo', 'resp "
                 u"antiga',"
                 u" 'antiga') RETURNING codciot"_s.arg(codDocumento)
                     .arg(status, numero.isEmpty() ? u"NULL"_s : u"'"_s + numero + u"'"_s))
        .toInt();
}

void BancoCiot::Configura(const QString &rota, const QString &ipef)
{
    Executa(u"INSERT INTO ciot_configuracao (rota, ipef) VALUES ('%1', '%2')"_s.arg(rota, ipef));
}

