#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/mount.h>
#include <unistd.h>

// A small in-memory file system mounted over a folder while it lives (the tests run as root, on
// CI too); what the folder held is hidden meanwhile. Encher fills it to the last byte, from any
// thread: every write there then fails as on a full disk ("não há espaço livre no disco").
class DiscoPequeno
{
public:
    explicit DiscoPequeno(const QString &pasta, int kb = 4096) : m_pasta(QDir::cleanPath(pasta))
    {
        QDir().mkpath(m_pasta);
        const std::string opcoes = "size=" + std::to_string(kb) + "k,mode=0755";
        if (::mount("tmpfs", m_pasta.toLocal8Bit().constData(), "tmpfs", 0, opcoes.c_str()) != 0)
            m_erro = QString::fromLocal8Bit(std::strerror(errno));
    }
    ~DiscoPequeno()
    {
        if (m_erro.isEmpty())
            ::umount2(m_pasta.toLocal8Bit().constData(), MNT_DETACH);
    }
    DiscoPequeno(const DiscoPequeno &) = delete;
    DiscoPequeno &operator=(const DiscoPequeno &) = delete;

    // Whether this process may mount one: root only, as CI runs the tests.
    static bool Montavel() { return ::geteuid() == 0; }
    // Empty once mounted; else why it was not.
    const QString &Erro() const { return m_erro; }

    // Writes a file until the file system refuses a single byte more.
    void Encher() const
    {
        const QByteArray nome = QDir(m_pasta).filePath(QStringLiteral("enchimento")).toLocal8Bit();
        const int fd = ::open(nome.constData(), O_WRONLY | O_CREAT | O_APPEND, 0600);
        if (fd < 0)
            return;
        const QByteArray bloco(64 * 1024, 'x');
        for (qsizetype tamanho = bloco.size(); tamanho > 0; tamanho /= 2)
            while (::write(fd, bloco.constData(), size_t(tamanho)) == tamanho) {
            }
        ::close(fd);
    }
    // Frees what Encher took.
    void Esvaziar() const { QFile::remove(QDir(m_pasta).filePath(QStringLiteral("enchimento"))); }

private:
    QString m_pasta;
    QString m_erro;
};
