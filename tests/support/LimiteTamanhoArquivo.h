#pragma once

#include <csignal>
#include <sys/resource.h>

// While it lives, no file of this process may grow past `bytes`: a write past it is refused
// with EFBIG (SIGXFSZ ignored), as a full disk or a quota refuses it.
class LimiteTamanhoArquivo
{
public:
    explicit LimiteTamanhoArquivo(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &m_antes);
        m_sinalAntes = std::signal(SIGXFSZ, SIG_IGN);
        rlimit novo = m_antes;
        novo.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &novo);
    }
    ~LimiteTamanhoArquivo()
    {
        setrlimit(RLIMIT_FSIZE, &m_antes);
        std::signal(SIGXFSZ, m_sinalAntes);
    }
    LimiteTamanhoArquivo(const LimiteTamanhoArquivo &) = delete;
    LimiteTamanhoArquivo &operator=(const LimiteTamanhoArquivo &) = delete;

private:
    rlimit m_antes {};
    void (*m_sinalAntes)(int) = SIG_DFL;
};
