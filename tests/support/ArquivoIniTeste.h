#pragma once

// Header only: for the test programs of the shell and the layers above it, which link the
// company-list module.

#include "BancoTeste.h"

#include "dbDMListaBancos.h"
#include "ini/IniFile.h"

// Writes "arquivo.ini" for the server into the test's base folder: the company database, the
// automatic login when given, and the server's account.
inline void GravaArquivoIni(const ServidorTeste &s, const QString &nome, const QString &usuario = QString(),
                            const QString &senha = QString(), const QString &senhaBanco = QString())
{
    IniFile ini(CaminhoArquivoConfiguracao());
    ini.WriteString(QStringLiteral("bd"), QStringLiteral("host"), s.host);
    ini.WriteString(QStringLiteral("bd"), QStringLiteral("nome"), nome);
    if (!usuario.isEmpty())
        ini.WriteString(QStringLiteral("bd"), QStringLiteral("usuario"), usuario);
    if (!senha.isEmpty())
        ini.WriteString(QStringLiteral("bd"), QStringLiteral("senha"), senha);
    ini.WriteString(QStringLiteral("dadosbanco"), QStringLiteral("login"), s.usuario);
    ini.WriteString(QStringLiteral("dadosbanco"), QStringLiteral("senha"), senhaBanco.isEmpty() ? s.senha : senhaBanco);
    ini.WriteString(QStringLiteral("dadosbanco"), QStringLiteral("porta"), QString::number(s.porta));
}
