#pragma once

#include <QObject>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

// Downloads one address over verified HTTPS into a file of the base folder on a worker
// thread, and reports start, progress and end on the main thread. An older file of that name
// stays until a whole new one replaces it. One download at a time: Baixar while one runs is
// ignored.
class TCDownload : public QObject
{
    Q_OBJECT

public:
    using TEvendoIniciaDownload = std::function<void(const QString &NomeArquivo, qint64 TamanhoTotal)>;
    using TEvendoRecebeDados = std::function<void(const QString &NomeArquivo, int Velocidade, qint64 Progresso)>;
    using TEvendoFinalDownload = std::function<void(bool Cancelado, bool Sucesso, const QString &ArquivoBaixado)>;

    explicit TCDownload(QObject *parent = nullptr);
    ~TCDownload() override;   // cancels and waits for a running download

    QString PastaDownload;    // sub-folder of the base folder; empty: the base folder itself
    QString ArquivoCA;        // PEM of trusted CAs; empty: the system's
    TEvendoIniciaDownload OnIniciaDownload;
    TEvendoRecebeDados OnRecebeDados;
    TEvendoFinalDownload OnTerminarDownload;

    // Asks the size (HEAD, announced through OnIniciaDownload), then starts the download;
    // its outcome arrives through OnTerminarDownload. Never throws.
    void Baixar(const QString &url);
    void Stop();
    bool Baixando() const { return m_baixando; }
    // When the last download's file could not be written whole: the file and the system's
    // reason (an older file of that name is kept). Empty otherwise, also when the request failed.
    const QString &Erro() const { return m_erro; }

    // The file name taken from an address, and its host for messages and checks.
    static QString NomeArquivoDaUrl(const QString &url);
    static QString HostDaUrl(const QString &url);

private:
    // HEAD of the address: its Content-Length, 0 when absent. Throws on a failure or a
    // status outside 200-299.
    qint64 TamanhoAnunciado(const QString &url) const;
    void Trabalha(const QString &url, const QString &arquivo);
    void Termina(bool cancelado, bool sucesso, const QString &arquivo);

    std::thread m_thread;
    std::atomic<bool> m_baixando{false};
    std::atomic<bool> m_cancelar{false};
    QString m_nomeArquivo;
    QString m_hostDownload;
    QString m_erro;
};
