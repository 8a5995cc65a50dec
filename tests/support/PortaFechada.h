#pragma once

#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

// A port of 127.0.0.1 that refuses every connection for as long as this lives: a socket bound
// to it that never listens. A port found free and let go could be taken by another program of
// the machine before the test connects (a server of a test running beside it). Given a port (one
// a server of the test just let go), it holds that one.
class TPortaFechada
{
public:
    explicit TPortaFechada(int porta = 0)
    {
        m_socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        // A port a server just let go may still name its closed connections.
        const int sim = 1;
        if (m_socket >= 0 && porta != 0)
            ::setsockopt(m_socket, SOL_SOCKET, SO_REUSEADDR, &sim, sizeof sim);
        sockaddr_in endereco{};
        endereco.sin_family = AF_INET;
        endereco.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        endereco.sin_port = htons(static_cast<uint16_t>(porta));
        socklen_t tamanho = sizeof endereco;
        if (m_socket < 0 || ::bind(m_socket, reinterpret_cast<sockaddr *>(&endereco), tamanho) != 0
            || ::getsockname(m_socket, reinterpret_cast<sockaddr *>(&endereco), &tamanho) != 0)
            ADD_FAILURE() << "no closed port could be held on 127.0.0.1" << (porta ? " at the port given" : "");
        else
            m_porta = ntohs(endereco.sin_port);
    }
    ~TPortaFechada()
    {
        if (m_socket >= 0)
            ::close(m_socket);
    }
    TPortaFechada(const TPortaFechada &) = delete;
    TPortaFechada &operator=(const TPortaFechada &) = delete;

    int Porta() const { return m_porta; }

private:
    int m_socket = -1;
    int m_porta = 0;
};
