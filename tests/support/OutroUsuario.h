#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// Files of another local user, for tests of what the program does with them. The files are
// handed to this user (chown), which only root may do; root passes every permission check, so
// what the program does with them shows only in how it judges ownership.
constexpr uid_t kOutroUsuario = 65534;

// Skips the test, saying why, when the files of another user cannot be made.
#define EXIGE_OUTRO_USUARIO()                                                                          \
    if (::geteuid() != 0)                                                                              \
    GTEST_SKIP() << "only root can make files of another user (chown): run the tests as root, as CI does"

inline void DeOutroUsuario(const QString &caminho)
{
    ASSERT_EQ(::lchown(QFile::encodeName(caminho).constData(), kOutroUsuario, kOutroUsuario), 0)
        << caminho.toStdString();
}

// What a file held, read through a descriptor taken before: a rename over its name leaves the
// file itself, which this still reads.
struct RetratoArquivo
{
    uid_t dono = 0;
    mode_t modo = 0;
    nlink_t vinculos = 0;
    QByteArray bytes;
    bool operator==(const RetratoArquivo &) const = default;
};

inline RetratoArquivo Retrato(int fd)
{
    RetratoArquivo r;
    struct stat st {};
    if (fd < 0 || ::fstat(fd, &st) != 0)
        return r;
    r.dono = st.st_uid;
    r.modo = st.st_mode & 07777;
    r.vinculos = st.st_nlink;
    r.bytes.resize(st.st_size);
    if (::pread(fd, r.bytes.data(), r.bytes.size(), 0) != st.st_size)
        r.bytes = "(não lido)";
    return r;
}

inline void PrintTo(const RetratoArquivo &r, std::ostream *os)
{
    *os << "dono " << r.dono << ", modo " << std::oct << r.modo << std::dec << ", " << r.vinculos
        << " vínculo(s), \"" << r.bytes.left(40).toStdString() << '"';
}

// The file at the path, held open so that what it held can be read after its name changed.
class ArquivoAberto
{
public:
    explicit ArquivoAberto(const QString &caminho)
        : m_fd(::open(QFile::encodeName(caminho).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC))
    {
    }
    ~ArquivoAberto()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    ArquivoAberto(const ArquivoAberto &) = delete;
    ArquivoAberto &operator=(const ArquivoAberto &) = delete;
    bool Aberto() const { return m_fd >= 0; }
    RetratoArquivo Agora() const { return Retrato(m_fd); }

private:
    int m_fd;
};

// The mode and owner of what the path names (a link's own, not its target's).
inline RetratoArquivo RetratoDoCaminho(const QString &caminho)
{
    ArquivoAberto a(caminho);
    return a.Agora();
}
