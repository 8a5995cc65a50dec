/*
 * Gives tests their folders, from the environment or fixed at build time, plus sorted file
 * listings, whole-file reads and a scoped time zone.
 */
#include "TestSupport.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>

#include <ctime>

void PrintTo(const QString &texto, std::ostream *os)
{
    *os << '"' << texto.toStdString() << '"';
}

void PrintTo(const QByteArray &bytes, std::ostream *os)
{
    *os << '"' << bytes.toStdString() << '"';
}

QString PastaBaseTeste()
{
    return qEnvironmentVariable("PANDRIVEL_HOME");
}

QString PastaSchemasMDFe()
{
    const QString env = qEnvironmentVariable("PANDRIVEL_SCHEMAS");
    return QDir::cleanPath(env.isEmpty() ? QStringLiteral(PANDRIVEL_SCHEMAS_DIR) : env);
}

QString PastaTestes()
{
    return QStringLiteral(PANDRIVEL_TESTS_DIR);
}

QStringList ArquivosEm(const QString &pasta, const QString &filtro)
{
    QStringList r;
    QDirIterator it(pasta, {filtro}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        r << it.next();
    // The iterator promises no order; sorting makes runs repeatable.
    r.sort();
    return r;
}

QByteArray LeArquivo(const QString &caminho)
{
    QFile arquivo(caminho);
    if (!arquivo.open(QIODevice::ReadOnly)) {
        ADD_FAILURE() << "não abriu " << caminho.toStdString();
        return {};
    }
    return arquivo.readAll();
}

ZonaDoProcesso::ZonaDoProcesso(const char *zona)
    : m_anterior(qgetenv("TZ"))
{
    // The C library rereads TZ at tzset, so the two calls go together.
    qputenv("TZ", zona);
    tzset();
}

ZonaDoProcesso::~ZonaDoProcesso()
{
    // Null means TZ was not set. Putting back an empty value instead would select UTC rather than
    // the system's zone.
    if (m_anterior.isNull())
        qunsetenv("TZ");
    else
        qputenv("TZ", m_anterior);
    tzset();
}
