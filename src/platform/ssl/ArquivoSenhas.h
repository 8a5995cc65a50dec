#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// An INI file of passwords kept in Base64, readable and writable by its owner only (0600),
// such as "senhas.ini" of the certificate store. Every call reads or saves the file at once.
class TArquivoSenhas
{
public:
    explicit TArquivoSenhas(const QString &caminho) : m_caminho(caminho) { }

    const QString &Caminho() const { return m_caminho; }

    // The password kept under the section and key; nothing when the file or the key is
    // missing. Throws Exception when the file exists but cannot be read.
    std::optional<QByteArray> Ler(const QString &secao, const QString &chave) const;
    // Creates the file (and its folder, owner-only) when missing. Throws Exception when it
    // cannot be written.
    void Gravar(const QString &secao, const QString &chave, const QByteArray &senha);
    void Remover(const QString &secao, const QString &chave);

private:
    QString m_caminho;
};
