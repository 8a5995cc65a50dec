#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

// Read access to a ZIP container (through libzip). Entry names are the names stored in the
// archive, with "\" read as "/". Extraction refuses the whole archive before writing anything
// when one entry has an absolute path, a drive letter or a ".." part. An entry may inflate to
// LimitesEntrada::LimiteDescompactado of its compressed size, whatever size it declares; past
// that, reading throws LimitesEntrada::EEntradaExcedida.
class ZipArquivo
{
public:
    // Opens the archive. Throws Exception when the file is missing or is not a ZIP container.
    explicit ZipArquivo(const QString &caminho);
    // An archive held in memory; nome stands for its path in messages. Throws Exception when
    // the bytes are not a ZIP container. Nothing is written to disk.
    ZipArquivo(const QByteArray &conteudo, const QString &nome);
    ~ZipArquivo();
    ZipArquivo(const ZipArquivo &) = delete;
    ZipArquivo &operator=(const ZipArquivo &) = delete;

    // True when the file opens as a ZIP container; never throws.
    [[nodiscard]] static bool EhZipValido(const QString &caminho);

    const QString &Caminho() const { return m_caminho; }
    QStringList Entradas() const;

    // The bytes of the entry of that name (compared without case); nullopt when there is no
    // such entry. Throws Exception when the entry is damaged.
    [[nodiscard]] std::optional<QByteArray> Le(const QString &nome) const;

    // Writes every entry under the folder, replacing files of the same name and creating
    // subfolders. Throws Exception on an unsafe name, a damaged entry, an entry past its limit
    // or contents past LimitesEntrada::DownloadMaximo in all (nothing is written then), or
    // when a file cannot be written whole (EArquivoNaoGravado naming it; it keeps its old bytes).
    void ExtraiTudo(const QString &pasta) const;

    // True for a name that stays inside the extraction folder.
    [[nodiscard]] static bool NomeSeguro(const QString &nome);

private:
    void LeNomes();
    QByteArray LeIndice(qint64 indice, const QString &nome) const;
    // Inflates the entry block by block into destino (none: only checked); returns its size.
    qint64 LeIndice(qint64 indice, const QString &nome,
                    const std::function<void(const char *, qsizetype)> &destino) const;

    struct Private;
    std::unique_ptr<Private> d;
    QString m_caminho;
};
