/*
 * Fills a file that already exists, from a stream or from another file, through a POSIX
 * descriptor. The first failure stays in m_motivo, which refuses later writes and ends the copy's
 * loop. The final reason is known only after close(), which can fail too.
 */
#include "GravacaoArquivoApoio.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

SaidaArquivoDireta::SaidaArquivoDireta(const QString &caminho)
{
    // Without O_CREAT, a missing file is an error.
    m_fd = ::open(QFile::encodeName(caminho).constData(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    if (m_fd < 0)
        m_motivo = DescricaoErroSistema(errno);
    else
        QIODevice::open(QIODevice::WriteOnly | QIODevice::Unbuffered);
}

SaidaArquivoDireta::~SaidaArquivoDireta()
{
    close();
}

void SaidaArquivoDireta::close()
{
    // ::close runs before the m_motivo test, so an earlier failure keeps its reason yet the
    // descriptor is still released.
    if (m_fd >= 0 && ::close(m_fd) != 0 && m_motivo.isEmpty())
        m_motivo = DescricaoErroSistema(errno);
    m_fd = -1;
    QIODevice::close();
}

qint64 SaidaArquivoDireta::writeData(const char *dados, qint64 tamanho)
{
    if (m_fd < 0 || !m_motivo.isEmpty())
        return -1;
    qint64 resta = tamanho;
    while (resta > 0) {
        // A write may take fewer bytes than asked, so the loop advances by n; 3 GiB needs at least
        // three calls.
        const ssize_t n = ::write(m_fd, dados, static_cast<size_t>(std::min<qint64>(resta, qint64(1) << 30)));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            m_motivo = DescricaoErroSistema(n < 0 ? errno : ENOSPC);
            setErrorString(m_motivo);
            return -1;
        }
        dados += n;
        resta -= n;
        m_gravados += n;
    }
    return tamanho;
}

bool CopiaArquivoPara(const QString &origem, const QString &destino, QString &motivo)
{
    QFile entrada(origem);
    if (!entrada.open(QIODevice::ReadOnly)) {
        motivo = u"não foi possível ler \"%1\": %2"_s.arg(origem, entrada.errorString());
        return false;
    }
    SaidaArquivoDireta saida(destino);
    constexpr qint64 Bloco = 1 << 20;
    while (saida.Motivo().isEmpty()) {
        const QByteArray bloco = entrada.read(Bloco);
        // An empty block means end or read error; only error() tells them apart.
        if (bloco.isEmpty()) {
            if (entrada.error() != QFileDevice::NoError) {
                motivo = u"não foi possível ler \"%1\": %2"_s.arg(origem, entrada.errorString());
                return false;
            }
            break;
        }
        saida.write(bloco);
    }
    saida.close();
    motivo = saida.Motivo();
    return motivo.isEmpty();
}

OpcoesGravacao OpcoesSoDoDono()
{
    OpcoesGravacao opcoes;
    opcoes.soDoDono = true;
    return opcoes;
}
