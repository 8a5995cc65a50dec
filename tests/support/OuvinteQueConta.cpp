/*
 * Listens on a loopback port the kernel picks and counts, on a thread of its own, the connections
 * made to it. The thread starts once the port is known; the destructor raises the stop flag,
 * joins, and only then closes the socket the thread polls.
 */
#include "OuvinteQueConta.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

OuvinteQueConta::OuvinteQueConta()
{
    m_socket = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in endereco{};
    endereco.sin_family = AF_INET;
    endereco.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t tamanho = sizeof endereco;
    if (::bind(m_socket, reinterpret_cast<sockaddr *>(&endereco), tamanho) != 0 || ::listen(m_socket, 8) != 0
        || ::getsockname(m_socket, reinterpret_cast<sockaddr *>(&endereco), &tamanho) != 0)
        ADD_FAILURE() << "sem porta para ouvir";
    m_porta = ntohs(endereco.sin_port);
    m_thread = std::thread([this] {
        while (!m_parar) {
            pollfd p{m_socket, POLLIN, 0};
            // The 50 ms limit lets the loop see m_parar when nobody connects; without it the join
            // would wait for one more connection.
            if (::poll(&p, 1, 50) > 0) {
                const int cliente = ::accept(m_socket, nullptr, nullptr);
                if (cliente >= 0) {
                    ++m_conexoes;
                    ::close(cliente);
                }
            }
        }
    });
}

OuvinteQueConta::~OuvinteQueConta()
{
    m_parar = true;
    m_thread.join();
    ::close(m_socket);
}
