#pragma once

#include "service/qxCiotIdGen.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

#include <gtest/gtest.h>

// A bridge body that prints a new identifier of 12 characters on every call, as the agency's
// library does ("OP" and a count kept in its folder).
inline constexpr const char *kBridgeSequencial =
    "n=0; [ -f contador ] && read n < contador; n=$((n+1)); echo \"$n\" > contador; printf 'OP%010d\\n' \"$n\"\n";

// A complete operation-identifier bridge folder whose bridge is this shell script body.
inline void InstalaBridgeCiot(const QByteArray &corpo)
{
    const QString pasta = PastaGeradorCiot();
    const auto cria = [&](const QString &relativo, const QByteArray &conteudo) {
        QFile f(pasta + u'/' + relativo);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << qPrintable(relativo);
        f.write(conteudo);
    };
    for (const QString &sub : {QStringLiteral("hml"), QStringLiteral("prod"), QStringLiteral("deps")})
        ASSERT_TRUE(QDir().mkpath(pasta + u'/' + sub));
    cria(QStringLiteral("hml/GeradorCIOTShared.dll"), "x");
    cria(QStringLiteral("prod/GeradorCIOTShared.dll"), "x");
    for (const QString &d : DependenciasGeradorCiot())
        cria(QStringLiteral("deps/") + d, "x");
    const QString bridge = pasta + QStringLiteral("/GeradorCIOTBridge.exe");
    QFile::remove(bridge);
    cria(QStringLiteral("GeradorCIOTBridge.exe"), "#!/bin/sh\n" + corpo);
    ASSERT_TRUE(
        QFile::setPermissions(bridge, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
}
