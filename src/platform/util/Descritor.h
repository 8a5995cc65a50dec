#pragma once

#include <unistd.h>

#include <utility>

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
