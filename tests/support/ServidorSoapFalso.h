#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QPair>
#include <QString>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

// One request as the fake peer received it.
struct TRequisicaoRecebida
{
    QByteArray Metodo;
    QByteArray Caminho;
    QMap<QByteArray, QByteArray> Cabecalhos;   // names in lower case
    QByteArray Corpo;
    QString CertificadoCliente;                 // subject of the presented client certificate
};

// One scripted answer.
struct TRespostaFalsa
{
    enum class TTipo { Normal, Atrasar, Derrubar };
    TTipo Tipo = TTipo::Normal;
    int Status = 200;
    QByteArray TextoStatus;   // the reason phrase; empty: the usual one of the status
    QByteArray ContentType = "application/soap+xml; charset=utf-8";
    QByteArray Corpo;
    QList<QPair<QByteArray, QByteArray>> Cabecalhos;   // more header lines ("Location", ...)
    // Waits this long (or until stopped) first: Atrasar then closes unanswered, Normal answers
    // (unless stopped meanwhile).
    int AtrasoMs = 0;
    bool SemTamanho = false;   // no Content-Length: the body ends when the connection closes

    static TRespostaFalsa Soap(const QByteArray &corpoDoBody, int status = 200);
    static TRespostaFalsa FaultSoap(const QByteArray &motivo);   // SOAP 1.2 fault, status 500
    static TRespostaFalsa Atraso(int ms);
    static TRespostaFalsa Queda();
};

// A SOAP peer over TLS on 127.0.0.1 with the test PKI's server certificate. It can demand a
// client certificate of the test CA, records every request and answers from a queue of
// scripted answers, else from the handler, else with an empty SOAP body.
class TServidorSoapFalso
{
public:
    struct TOpcoes
    {
        bool ExigirCertificadoCliente = false;
        bool CertificadoDeOutraCA = false;   // present a server certificate of the second CA
        // Ask for a client certificate of the test CA but accept a client without one.
        bool CertificadoClienteOpcional = false;
        // Protocol versions offered, as OpenSSL's TLS1_x_VERSION numbers; 0 = TLS 1.2 and up.
        int VersaoTlsMinima = 0;
        int VersaoTlsMaxima = 0;
    };
    TServidorSoapFalso();
    explicit TServidorSoapFalso(const TOpcoes &opcoes);
    ~TServidorSoapFalso();
    TServidorSoapFalso(const TServidorSoapFalso &) = delete;
    TServidorSoapFalso &operator=(const TServidorSoapFalso &) = delete;

    int Porta() const { return m_porta; }
    QString Url(const QString &caminho = QStringLiteral("/ws/servico.asmx")) const;

    void Enfileirar(const TRespostaFalsa &resposta);
    using TTratador = std::function<TRespostaFalsa(const TRequisicaoRecebida &)>;
    void SetTratador(TTratador tratador);
    // Called on the server's thread with every request once it is received, recorded and handled
    // (what the peer does about it is done), before its answer is sent: the client waits for it.
    // Empty: none.
    using TAoReceber = std::function<void(const TRequisicaoRecebida &)>;
    void SetAoReceber(TAoReceber aoReceber);

    QList<TRequisicaoRecebida> Requisicoes() const;
    // Requests received for that path (query included, as sent).
    int Contagem(const QByteArray &caminho) const;
    // Connections that ended in a TLS failure (refused client, bad certificate).
    int FalhasTls() const { return m_falhasTls; }
    // Waits until at least `minimo` such failures were counted, at most `limiteMs`: the client
    // may see the refusal before the server's thread has counted it. True when they were.
    bool EsperaFalhasTls(int minimo, int limiteMs = 5000) const;

private:
    struct Private;
    void Laco();
    void Atender(int socket);
    TRespostaFalsa ProximaResposta(const TRequisicaoRecebida &requisicao);

    std::unique_ptr<Private> d;
    TOpcoes m_opcoes;
    int m_porta = 0;
    std::atomic<bool> m_parar{false};
    std::atomic<int> m_falhasTls{0};
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_contou;
    std::deque<TRespostaFalsa> m_fila;
    TTratador m_tratador;
    TAoReceber m_aoReceber;
    QList<TRequisicaoRecebida> m_requisicoes;
    QMap<QByteArray, int> m_contagem;
    // One thread per connection, as a real server serves several clients at once.
    std::vector<std::thread> m_atendimentos;
    std::thread m_thread;
};
