#pragma once

#include <atomic>
#include <thread>

// Counts the connections made to a port of 127.0.0.1, closing each at once.
class OuvinteQueConta
{
public:
    OuvinteQueConta();
    ~OuvinteQueConta();
    OuvinteQueConta(const OuvinteQueConta &) = delete;
    OuvinteQueConta &operator=(const OuvinteQueConta &) = delete;

    int Porta() const { return m_porta; }
    int Conexoes() const { return m_conexoes; }

private:
    int m_socket = -1;
    int m_porta = 0;
    std::atomic<bool> m_parar = false;
    std::atomic<int> m_conexoes = 0;
    std::thread m_thread;
};
