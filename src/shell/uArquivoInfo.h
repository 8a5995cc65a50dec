#pragma once

#include <QHash>
#include <QString>

#include <optional>

// What the maker's version service knows of one program (the two values the program reads).
struct TVersaoServico
{
    int Versao = 0;
    QString Url;
};

// The version record of an executable. On this platform a program carries it as a text block
// inside its file (see BlocoVersao); the running program's own record is compiled in. Values
// are read on first use and kept. A file without a record gives empty texts and Versao 0.
class TArquivoInfo
{
public:
    explicit TArquivoInfo(const QString &filename);

    const QString &Filename() const { return m_filename; }
    QString CompanyName() const { return GetValue(QStringLiteral("CompanyName")); }
    QString Description() const { return GetValue(QStringLiteral("FileDescription")); }
    QString InternalName() const { return GetValue(QStringLiteral("InternalName")); }
    QString LegalCopyright() const { return GetValue(QStringLiteral("LegalCopyright")); }
    QString LegalTrademarks() const { return GetValue(QStringLiteral("LegalTrademarks")); }
    QString OriginalFilename() const { return GetValue(QStringLiteral("OriginalFilename")); }
    QString ProductVersion() const { return GetValue(QStringLiteral("ProductVersion")); }
    QString Comments() const { return GetValue(QStringLiteral("Comments")); }
    // "ProductName", with the maker's old names mapped to the current ones.
    QString ProductName() const;
    QString GetOriginalProductName() const { return GetValue(QStringLiteral("ProductName")); }
    // "FileVersion" up to its first ".", as a number; 0 when it is not one.
    int Versao() const;

    // Empty when the file has no record or no such key.
    QString GetValue(const QString &keyName) const;

    void SetPrograma(std::optional<TVersaoServico> programa) { m_programa = std::move(programa); }
    const std::optional<TVersaoServico> &Programa() const { return m_programa; }
    // True when a service record is attached and knows a higher build.
    bool PossuiAtualizacao() const;

    bool Atualizado = false;

private:
    void Carrega() const;

    QString m_filename;
    mutable bool m_carregado = false;
    mutable QHash<QString, QString> m_valores;
    std::optional<TVersaoServico> m_programa;
};

// The block that carries a version record inside a file: a start mark, "Key=Value" lines,
// an end mark. Used to stamp executables (and test files).
QByteArray BlocoVersao(const QHash<QString, QString> &valores);

// The running program's own record.
const QHash<QString, QString> &VersaoCompilada();
