#pragma once

#include "Exception.h"

#include <QByteArray>
#include <QStringList>
#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <ostream>

// Readable values in failure messages.
void PrintTo(const QString &texto, std::ostream *os);
void PrintTo(const QByteArray &bytes, std::ostream *os);

// Runs the call, which must throw E; returns E's message. Fails the test when nothing or
// something else was thrown.
template<typename E = Exception>
QString mensagemDe(const std::function<void()> &chamada)
{
    try {
        chamada();
    } catch (const E &e) {
        return e.Message();
    } catch (const std::exception &e) {
        ADD_FAILURE() << "outra exceção: " << e.what();
        return {};
    }
    ADD_FAILURE() << "nenhuma exceção foi lançada";
    return {};
}

// The base folder of the running test (PANDRIVEL_HOME), a fresh temporary folder per test.
QString PastaBaseTeste();

// Where the official MDF-e schemas are: PANDRIVEL_SCHEMAS when set, otherwise the repository's
// copy (resources/schemas/MDFe).
QString PastaSchemasMDFe();
// The tests folder of the source tree (test data lives under it).
QString PastaTestes();

// Bytes of a file, for golden comparisons; fails the test when it cannot be read.
QByteArray LeArquivo(const QString &caminho);
// The files under the folder and its subfolders whose names match the filter, sorted.
QStringList ArquivosEm(const QString &pasta, const QString &filtro = QStringLiteral("*"));

// Sets the process's time zone (TZ, e.g. "America/Sao_Paulo") while it lives; the previous one
// comes back when it goes.
class ZonaDoProcesso
{
public:
    explicit ZonaDoProcesso(const char *zona);
    ~ZonaDoProcesso();
    ZonaDoProcesso(const ZonaDoProcesso &) = delete;
    ZonaDoProcesso &operator=(const ZonaDoProcesso &) = delete;

private:
    QByteArray m_anterior;
};
