#include "ArquivoSenhas.h"

#include "Exception.h"
#include "ini/IniFile.h"

#include <QDir>
#include <QFileInfo>

using namespace Qt::StringLiterals;

std::optional<QByteArray> TArquivoSenhas::Ler(const QString &secao, const QString &chave) const
{
    const IniFile senhas(m_caminho);
    if (!senhas.ValueExists(secao, chave))
        return std::nullopt;
    return QByteArray::fromBase64(senhas.ReadString(secao, chave).toLatin1());
}

void TArquivoSenhas::Gravar(const QString &secao, const QString &chave, const QByteArray &senha)
{
    const QString pasta = QFileInfo(m_caminho).absolutePath();
    if (!QDir(pasta).exists()) {
        if (!QDir().mkpath(pasta))
            throw Exception(u"Não foi possível criar a pasta: %1"_s.arg(pasta));
        QFile::setPermissions(pasta, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    IniFile senhas(m_caminho);
    senhas.SetOwnerOnly(true);
    senhas.WriteString(secao, chave, QString::fromLatin1(senha.toBase64()));
}

void TArquivoSenhas::Remover(const QString &secao, const QString &chave)
{
    IniFile senhas(m_caminho);
    senhas.SetOwnerOnly(true);
    senhas.DeleteKey(secao, chave);
}
