#pragma once

#include "Exception.h"

#include <QByteArray>
#include <QByteArrayList>
#include <QString>

#include <arpa/inet.h>
#include <linux/sockios.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

// A TCP relay between the program and a database server that can lose one answer: after a
// request holding the mark has gone to the server, the server's answer to it is thrown away and
// both connections are closed, as a network that drops right then. The server has done the work.
// It can also hold the program's socket open after the server closed its side (what the server
// sent before is passed on), until the program sends something or closes it. On PostgreSQL it can
// also refuse one request as the server would: the server's answer is replaced by an error, the
// session going on.
class RelayQuePerdeResposta
{
public:
    RelayQuePerdeResposta(const QString &host, int porta)
    {
        m_destino.sin_family = AF_INET;
        m_destino.sin_port = htons(static_cast<uint16_t>(porta));
        inet_pton(AF_INET, host.toLatin1().constData(), &m_destino.sin_addr);
        m_escuta = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in local{};
        local.sin_family = AF_INET;
        local.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t tamanho = sizeof local;
        if (bind(m_escuta, reinterpret_cast<sockaddr *>(&local), sizeof local) != 0 || listen(m_escuta, 16) != 0
            || getsockname(m_escuta, reinterpret_cast<sockaddr *>(&local), &tamanho) != 0)
            throw Exception(QStringLiteral("o relay não abriu a porta"));
        m_porta = ntohs(local.sin_port);
        m_aceita = std::thread([this] { Aceita(); });
    }
    ~RelayQuePerdeResposta()
    {
        m_fim = true;
        m_aceita.join();
        close(m_escuta);
    }
    RelayQuePerdeResposta(const RelayQuePerdeResposta &) = delete;
    RelayQuePerdeResposta &operator=(const RelayQuePerdeResposta &) = delete;

    int Porta() const { return m_porta; }
    // Server ends are not passed on at once: the program's socket stays open.
    void SeguraFimDoServidor() { m_seguraFim = true; }
    // How many server connections have ended, each counted once the program's side has taken
    // in all the server sent before.
    int FinsDoServidor() const { return m_finsDoServidor; }
    // The answer to the next request holding the mark (any letter case) is lost.
    void PerdeRespostaDe(const QByteArray &marca) { PerdeRespostasDe({marca}); }
    // The same for each mark in turn: the second is looked for once the first was met.
    void PerdeRespostasDe(const QByteArrayList &marcas)
    {
        std::lock_guard trava(m_trava);
        m_marcas.clear();
        for (const QByteArray &marca : marcas)
            m_marcas << marca.toLower();
    }
    // The answer to the next request holding the mark (any letter case) reaches the program as a
    // PostgreSQL error with this SQLSTATE and text, followed by the server's ready-for-query.
    void RecusaRespostaDe(const QByteArray &marca, const QByteArray &estado, const QByteArray &texto)
    {
        std::lock_guard trava(m_trava);
        m_marcaRecusa = marca.toLower();
        const QByteArray campos = QByteArray("SERROR\0VERROR\0C", 15) + estado + '\0' + 'M' + texto + '\0';
        m_erroRecusa = MensagemPg('E', campos + '\0');
    }

private:
    void Aceita()
    {
        while (!m_fim) {
            pollfd p{m_escuta, POLLIN, 0};
            if (poll(&p, 1, 50) <= 0)
                continue;
            const int cliente = accept(m_escuta, nullptr, nullptr);
            if (cliente < 0)
                continue;
            m_conexoes.emplace_back([this, cliente] { Repassa(cliente); });
        }
        for (std::thread &t : m_conexoes)
            t.join();
    }

    // A message of the PostgreSQL protocol: its type, its length (itself included) and its body.
    static QByteArray MensagemPg(char tipo, const QByteArray &corpo)
    {
        const uint32_t tamanho = htonl(static_cast<uint32_t>(corpo.size() + 4));
        return tipo + QByteArray(reinterpret_cast<const char *>(&tamanho), 4) + corpo;
    }

    // The server's answer being refused: its messages are dropped up to its ready-for-query,
    // which follows the error in their place; what comes after goes on. True when it is done.
    bool TrocaPorRecusa(QByteArray &retido, int cliente)
    {
        while (retido.size() >= 5) {
            uint32_t tamanho = 0;
            memcpy(&tamanho, retido.constData() + 1, 4);
            const qsizetype fim = 1 + qsizetype(ntohl(tamanho));
            if (retido.size() < fim)
                return false;
            const QByteArray mensagem = retido.left(fim);
            retido.remove(0, fim);
            if (mensagem.at(0) == 'Z') {
                QByteArray erro;
                {
                    std::lock_guard trava(m_trava);
                    erro = m_erroRecusa;
                }
                const QByteArray troca = erro + mensagem + retido;
                Envia(cliente, troca.constData(), troca.size());
                retido.clear();
                return true;
            }
        }
        return false;
    }

    static bool Envia(int fd, const char *dados, ssize_t tamanho)
    {
        while (tamanho > 0) {
            const ssize_t n = send(fd, dados, static_cast<size_t>(tamanho), MSG_NOSIGNAL);
            if (n <= 0)
                return false;
            dados += n;
            tamanho -= n;
        }
        return true;
    }

    void Repassa(int cliente)
    {
        const int servidor = socket(AF_INET, SOCK_STREAM, 0);
        bool perder = false;
        bool recusar = false;
        QByteArray retido; // the server's answer being refused
        bool servidorFechou = false;
        if (connect(servidor, reinterpret_cast<const sockaddr *>(&m_destino), sizeof m_destino) == 0) {
            char dados[65536];
            while (!m_fim) {
                pollfd p[2] = {{cliente, POLLIN, 0}, {servidor, POLLIN, 0}};
                if (poll(p, servidorFechou ? 1 : 2, 50) <= 0)
                    continue;
                if (p[0].revents) {
                    const ssize_t n = recv(cliente, dados, sizeof dados, 0);
                    if (n <= 0 || servidorFechou)
                        break;
                    {
                        std::lock_guard trava(m_trava);
                        if (!m_marcas.isEmpty() && QByteArray(dados, n).toLower().contains(m_marcas.first())) {
                            perder = true;
                            m_marcas.removeFirst();
                        }
                        if (!m_marcaRecusa.isEmpty() && QByteArray(dados, n).toLower().contains(m_marcaRecusa)) {
                            recusar = true;
                            m_marcaRecusa.clear();
                        }
                    }
                    if (!Envia(servidor, dados, n))
                        break;
                }
                if (!servidorFechou && p[1].revents) {
                    const ssize_t n = recv(servidor, dados, sizeof dados, 0);
                    if (n <= 0 && m_seguraFim && !perder) {
                        servidorFechou = true;
                        // What is still unacknowledged has not reached the program's socket yet.
                        int pendente = 0;
                        while (!m_fim && ioctl(cliente, SIOCOUTQ, &pendente) == 0 && pendente > 0)
                            std::this_thread::sleep_for(std::chrono::milliseconds(1));
                        ++m_finsDoServidor;
                        continue;
                    }
                    if (n > 0 && recusar) {
                        retido.append(dados, n);
                        recusar = !TrocaPorRecusa(retido, cliente);
                        continue;
                    }
                    if (n <= 0 || perder || !Envia(cliente, dados, n))
                        break;
                }
            }
        }
        shutdown(cliente, SHUT_RDWR);
        close(cliente);
        close(servidor);
    }

    sockaddr_in m_destino{};
    int m_escuta = -1;
    int m_porta = 0;
    std::atomic<bool> m_fim{false};
    std::atomic<bool> m_seguraFim{false};
    std::atomic<int> m_finsDoServidor{0};
    std::mutex m_trava;
    QByteArrayList m_marcas;
    QByteArray m_marcaRecusa;
    QByteArray m_erroRecusa;
    std::thread m_aceita;
    std::vector<std::thread> m_conexoes;
};
