#pragma once

#include <sys/fsuid.h>
#include <unistd.h>

#include <utility>

// The user whose rights the file system applies to this process (its effective user, unless it
// took another for files alone): whose files and folders count as the user's own. An invalid
// uid changes nothing and returns the current one.
inline uid_t UsuarioDosArquivos()
{
    return uid_t(::setfsuid(uid_t(-1)));
}

// Closes a descriptor on every path out.
class Descritor
{
public:
    explicit Descritor(int fd = -1) : m_fd(fd) {}
    Descritor(Descritor &&outro) noexcept : m_fd(std::exchange(outro.m_fd, -1)) {}
    ~Descritor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Descritor(const Descritor &) = delete;
    Descritor &operator=(const Descritor &) = delete;
    Descritor &operator=(Descritor &&outro) noexcept
    {
        if (this != &outro) {
            Fecha();
            m_fd = std::exchange(outro.m_fd, -1);
        }
        return *this;
    }
    int fd() const { return m_fd; }
    // Closes now, reporting the close's own failure (a deferred write error shows here).
    int Fecha()
    {
        const int fd = m_fd;
        m_fd = -1;
        return fd >= 0 ? ::close(fd) : 0;
    }

private:
    int m_fd;
};
