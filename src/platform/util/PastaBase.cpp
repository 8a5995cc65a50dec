/*
 * Works out the base folder afresh at each call and resolves relative paths against it.
 */
#include "PastaBase.h"

#include <QCoreApplication>
#include <QDir>

QString PastaBase()
{
    const QString home = qEnvironmentVariable("PANDRIVEL_HOME");
    if (!home.isEmpty())
        return QDir::cleanPath(home);
    return QDir::cleanPath(QCoreApplication::applicationDirPath());
}

QString CaminhoBase(const QString &relativo)
{
    // QDir::filePath returns an absolute path unchanged.
    return QDir(PastaBase()).filePath(relativo);
}
