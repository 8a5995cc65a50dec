#pragma once

#include <QString>

#include <functional>

#include <sys/wait.h>
#include <unistd.h>

// What a child process gave back: the text `corpo` returned and how it ended (waitpid's status;
// -1 when it could not be started or waited for).
struct SaidaDoFilho
{
    QString texto;
    int estado = -1;
    bool TerminouBem() const { return estado >= 0 && WIFEXITED(estado) && WEXITSTATUS(estado) == 0; }
};

// Runs `corpo` in a child process (to act as another user, in its own mount namespace, or under
// an alarm that ends a loop) and waits for it.
inline SaidaDoFilho NoProcessoFilho(const std::function<QString()> &corpo)
{
    SaidaDoFilho saida;
    int canal[2];
    if (::pipe(canal) != 0)
        return saida;
    const pid_t filho = ::fork();
    if (filho < 0) {
        ::close(canal[0]);
        ::close(canal[1]);
        return saida;
    }
    if (filho == 0) {
        ::close(canal[0]);
        const QByteArray texto = corpo().toUtf8();
        (void)!::write(canal[1], texto.constData(), size_t(texto.size()));
        ::_exit(0);
    }
    ::close(canal[1]);
    QByteArray recebido;
    char bloco[4096];
    for (ssize_t n; (n = ::read(canal[0], bloco, sizeof bloco)) > 0;)
        recebido.append(bloco, n);
    ::close(canal[0]);
    int estado = 0;
    if (::waitpid(filho, &estado, 0) == filho)
        saida.estado = estado;
    saida.texto = QString::fromUtf8(recebido);
    return saida;
}
