#pragma once

#include "GravacaoArquivo.h"

#include <QIODevice>
#include <QString>

// Helpers of the callers of GravaArquivo / GravaArquivoPor.

// The temporary file of GravaArquivoPor filled as a stream (a download, an archive entry, a
// copy). Every write goes straight to the disk and lands whole, or fails and keeps the
// system's reason: nothing waits in a buffer for a later flush that the disk could cut.
class SaidaArquivoDireta : public QIODevice
{
public:
    // Opens the file for writing, emptied. When it cannot, the device stays closed and
    // Motivo() says why.
    explicit SaidaArquivoDireta(const QString &caminho);
    ~SaidaArquivoDireta() override;
    SaidaArquivoDireta(const SaidaArquivoDireta &) = delete;
    SaidaArquivoDireta &operator=(const SaidaArquivoDireta &) = delete;

    bool isSequential() const override { return true; }
    void close() override;
    // The reason of the first failure (opening, a write, the close), empty while there is none.
    const QString &Motivo() const { return m_motivo; }
    qint64 Gravados() const { return m_gravados; }

protected:
    qint64 readData(char *, qint64) override { return -1; }
    qint64 writeData(const char *dados, qint64 tamanho) override;

private:
    int m_fd = -1;
    qint64 m_gravados = 0;
    QString m_motivo;
};

// Copies the file `origem` into `destino` (the temporary file GravaArquivoPor hands out);
// false with the reason when a byte could not be read or written.
bool CopiaArquivoPara(const QString &origem, const QString &destino, QString &motivo);

// The options for a file that holds a secret: it is made its owner's only (0600), whatever
// stood at the path.
OpcoesGravacao OpcoesSoDoDono();
