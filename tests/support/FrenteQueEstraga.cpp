#include "FrenteQueEstraga.h"

#include "PkiTeste.h"

#include "TlsTeste.h"

#include <QFile>

#include <openssl/err.h>
#include <openssl/ssl.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <optional>

using namespace Qt::StringLiterals;

namespace {
QByteArray LerArquivoDaFrente(const QString &caminho)
{
    QFile f(caminho);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// One exchange with the provider at 127.0.0.1:porta over TLS: the request as written, the answer
// read to the end of the connection (the fake peers close after answering). Empty when the
// connection failed or the answer came incomplete.
std::optional<TRespostaFalsa> TrocaComOProvedor(SSL_CTX *ctx, int porta, const QByteArray &metodo,
                                                 const QByteArray &pedido)
{
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    if (s < 0)
        return std::nullopt;
    // Limits each receive, not the whole exchange: a provider silent for 120 s ends the read loop,
    // and what arrived by then is judged below.
    timeval limite{120, 0};
    setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, &limite, sizeof limite);
    sockaddr_in endereco{};
    endereco.sin_family = AF_INET;
    endereco.sin_port = htons(quint16(porta));
    endereco.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    QByteArray dados;
    bool ok = ::connect(s, reinterpret_cast<sockaddr *>(&endereco), sizeof endereco) == 0;
    SSL *ssl = ok ? SSL_new(ctx) : nullptr;
    if (ssl) {
        SSL_set_fd(ssl, s);
        ok = SSL_connect(ssl) == 1 && SSL_write(ssl, pedido.constData(), int(pedido.size())) > 0;
        char buffer[16384];
        // Runs until the peer closes, which is why Repassar asks for "Connection: close".
        for (int n = 0; ok && (n = SSL_read(ssl, buffer, sizeof buffer)) > 0;)
            dados.append(buffer, n);
        SSL_free(ssl);
    }
    ::close(s);
    // OpenSSL keeps its errors in a queue per thread; one left here could be taken for the failure
    // of a later call on the same thread.
    ERR_clear_error();
    const qsizetype fimCabecalho = dados.indexOf("\r\n\r\n");
    if (!ok || fimCabecalho < 0)
        return std::nullopt;
    const QList<QByteArray> linhas = dados.left(fimCabecalho).split('\n');
    const QByteArray inicio = linhas.value(0).trimmed();
    // For "HTTP/1.1 502 Bad Gateway" the space is at 8, so the status is the three characters from
    // 9 and the text starts at 13.
    const qsizetype espaco = inicio.indexOf(' ');
    TRespostaFalsa r;
    r.Status = inicio.mid(espaco + 1, 3).toInt();
    r.TextoStatus = inicio.mid(espaco + 5).trimmed();
    r.ContentType.clear();
    // Stays -1 when the provider states no length; the end of the connection then ends the body
    // and its completeness is not checked.
    qsizetype tamanho = -1;
    for (qsizetype i = 1; i < linhas.size(); ++i) {
        const qsizetype p = linhas[i].indexOf(':');
        const QByteArray nome = linhas[i].left(p).trimmed().toLower();
        const QByteArray valor = linhas[i].mid(p + 1).trimmed();
        if (nome == "content-type")
            r.ContentType = valor;
        else if (nome == "content-length")
            tamanho = valor.toLongLong();
    }
    r.Corpo = dados.mid(fimCabecalho + 4);
    // An answer to HEAD may state the length of a body it does not carry, so it must skip the
    // length check, which would take it for a cut answer.
    if (metodo == "HEAD")
        r.Corpo.clear();
    else if (r.Status == 0 || (tamanho >= 0 && r.Corpo.size() < tamanho))
        return std::nullopt;
    // Drops what came after the stated length.
    if (tamanho >= 0)
        r.Corpo.truncate(tamanho);
    return r;
}
} // namespace

TFrenteQueEstraga::TFrenteQueEstraga(const QString &destino) : m_destino(destino.section(u'/', 0, 2))
{
    const TPkiTeste &pki = TPkiTeste::Instancia();
    // Its own client context, made once: the provider demands the test client certificate.
    m_contexto.reset(ContextoClienteTls(pki.ArquivoCA, LerArquivoDaFrente(pki.ArquivoClienteCertPem),
                                        LerArquivoDaFrente(pki.ArquivoClienteChavePem)));
    // The handler holds this object's address, so the object must not go away while the server can
    // still call it.
    m_servidor.SetTratador([this](const TRequisicaoRecebida &r) { return Repassar(r); });
}

QString TFrenteQueEstraga::Url(const QString &enderecoDoProvedor) const
{
    const QString caminho = enderecoDoProvedor.section(u'/', 3);
    return m_servidor.Url(u'/' + caminho);
}

// Queues a damage for one request; queue it twice to damage two. With semRepassar the provider
// does not see the request, and the damage works on a default answer instead of the provider's.
void TFrenteQueEstraga::Estragar(const QByteArray &marca, TEstrago estrago, bool semRepassar)
{
    std::lock_guard trava(m_mutex);
    m_pendentes.push_back({marca, estrago, semRepassar, {}});
}

// The request still reaches the provider and takes effect there; the caller gets `resposta` in
// place of the real answer. If the provider does not answer, the connection drops and `resposta`
// is not used.
void TFrenteQueEstraga::Trocar(const QByteArray &marca, const TRespostaFalsa &resposta)
{
    std::lock_guard trava(m_mutex);
    m_pendentes.push_back({marca, TEstrago::Trocada, false, resposta});
}

// Counts requests matched to a damage, including those whose exchange with the provider then
// failed.
int TFrenteQueEstraga::Estragadas() const
{
    std::lock_guard trava(m_mutex);
    return m_estragadas;
}

TRespostaFalsa TFrenteQueEstraga::Repassar(const TRequisicaoRecebida &requisicao)
{
    // A copy, because the queue entry is erased before the damage is applied outside the lock.
    std::optional<TPendente> estrago;
    {
        std::lock_guard trava(m_mutex);
        // A mark may be in the path, the SOAPAction header or the body; the spaces keep it from
        // matching by accident across two of them.
        const QByteArray onde =
            requisicao.Caminho + ' ' + requisicao.Cabecalhos.value("soapaction") + ' ' + requisicao.Corpo;
        const auto pendente = std::find_if(m_pendentes.begin(), m_pendentes.end(), [&](const TPendente &p) {
            // An empty mark is contained in any text and would use up its damage on whatever
            // request came next. Among several matches the one queued first wins.
            return !p.marca.isEmpty() && onde.contains(p.marca);
        });
        if (pendente != m_pendentes.end()) {
            estrago = *pendente;
            m_pendentes.erase(pendente);
            ++m_estragadas;
        }
    }
    TRespostaFalsa r;
    if (!estrago || !estrago->semRepassar) {
        // The request is built anew, with the length counted from the body received and the
        // provider's own host and port in Host.
        QByteArray pedido = requisicao.Metodo + ' ' + requisicao.Caminho + " HTTP/1.1\r\nHost: "
            + m_destino.section(u'/', 2).toUtf8() + "\r\nContent-Length: " + QByteArray::number(requisicao.Corpo.size());
        // Apart from the headers written here, just these two are passed on; a test that needs
        // another one to reach the provider must add it to this list.
        for (const QByteArray &nome : {QByteArray("content-type"), QByteArray("soapaction")})
            if (requisicao.Cabecalhos.contains(nome))
                pedido += "\r\n" + nome + ": " + requisicao.Cabecalhos.value(nome);
        pedido += "\r\nConnection: close\r\n\r\n" + requisicao.Corpo;
        const std::optional<TRespostaFalsa> dele =
            TrocaComOProvedor(m_contexto.get(), m_destino.section(u':', -1).toInt(), requisicao.Metodo, pedido);
        if (!dele)
            return TRespostaFalsa::Queda(); // the provider did not answer: neither does the front
        r = *dele;
    }
    if (!estrago)
        return r;
    switch (estrago->estrago) {
    case TEstrago::Cortada:
        r.SemTamanho = true;
        // A body of 200 bytes is announced as 264 and sent as 100, so the client sees the
        // connection end before the promised length.
        r.Cabecalhos.append({"Content-Length", QByteArray::number(r.Corpo.size() + 64)});
        r.Corpo = r.Corpo.left(r.Corpo.size() / 2);
        return r;
    case TEstrago::NaoDoServico:
        r.Status = 200;
        r.TextoStatus.clear();
        r.ContentType = "text/plain; charset=utf-8";
        r.Corpo = "Servico em manutencao. Tente mais tarde.";
        return r;
    case TEstrago::Html200:
        // A success status over an error page: the client can tell it just by the content type or
        // the body.
        r.Status = 200;
        r.TextoStatus.clear();
        r.ContentType = "text/html; charset=utf-8";
        r.Corpo = "<!DOCTYPE html><html><head><title>Erro</title></head><body><h1>Erro interno</h1>"
                  "<p>O servico nao pode atender agora.</p></body></html>";
        return r;
    case TEstrago::Gateway502:
        r.Status = 502;
        r.TextoStatus = "Bad Gateway";
        r.ContentType = "text/html";
        r.Corpo = "<html><head><title>502 Bad Gateway</title></head><body><center><h1>502 Bad Gateway</h1>"
                  "</center></body></html>";
        return r;
    case TEstrago::JsonGateway502:
    case TEstrago::JsonGateway504:
    case TEstrago::JsonGateway429: {
        const bool de502 = estrago->estrago == TEstrago::JsonGateway502;
        const bool de504 = estrago->estrago == TEstrago::JsonGateway504;
        r.Status = de502 ? 502 : de504 ? 504 : 429;
        r.TextoStatus = de502 ? "Bad Gateway" : de504 ? "Gateway Timeout" : "Too Many Requests";
        r.ContentType = "application/json";
        // The body repeats the status text, as in {"message":"Bad Gateway"}.
        r.Corpo = "{\"message\":\"" + r.TextoStatus + "\"}";
        return r;
    }
    case TEstrago::JsonVazio:
    case TEstrago::JsonLista:
    case TEstrago::JsonTexto:
        r.Status = 200;
        r.TextoStatus.clear();
        r.ContentType = "application/json";
        // Valid JSON in all three cases, but without the fields of an answer: an empty object, a
        // list or a bare text.
        r.Corpo = estrago->estrago == TEstrago::JsonVazio ? "{}" : estrago->estrago == TEstrago::JsonLista ? "[]" : "\"ok\"";
        return r;
    case TEstrago::FaultDoProxy:
    case TEstrago::BodyVazio:
        // Both are well-formed envelopes: one has a Fault under status 500, the other an empty
        // Body under 200.
        r.Status = estrago->estrago == TEstrago::FaultDoProxy ? 500 : 200;
        r.TextoStatus.clear();
        r.ContentType = "text/xml; charset=utf-8";
        r.Corpo = "<?xml version=\"1.0\" encoding=\"utf-8\"?><soap:Envelope "
                  "xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\"><soap:Body>"
            + QByteArray(estrago->estrago == TEstrago::BodyVazio
                             ? ""
                             : "<soap:Fault><faultcode>soap:Server</faultcode><faultstring>Tempo de espera do "
                               "servidor de destino esgotado</faultstring><detail><proxy>frente</proxy></detail>"
                               "</soap:Fault>")
            + "</soap:Body></soap:Envelope>";
        return r;
    case TEstrago::OutroPrefixo:
        // Start tags, end tags and the namespace declaration change together, or the new prefix
        // would be undeclared: "<soap:Body>" becomes "<s:Body>" and "xmlns:soap=" becomes
        // "xmlns:s=". To a parser that follows namespaces the envelope means the same.
        for (const char *prefixo : {"soap", "env"})
            for (const char *onde : {"<%1:", "</%1:", "xmlns:%1="})
                r.Corpo.replace(QByteArray(onde).replace("%1", prefixo), QByteArray(onde).replace("%1", "s"));
        return r;
    case TEstrago::CopiaVaziaAntes:
    case TEstrago::DoisBodies:
    case TEstrago::FaultAoLado: {
        // The envelope's prefix, its Body, and the answer element's start tag.
        const qsizetype inicioBody = r.Corpo.indexOf(":Body");
        // For "<soap:Body><r a="1">", the search back from ":Body" finds the "<", prefixo is
        // "soap" and dentro points at "<r".
        const qsizetype abre = r.Corpo.lastIndexOf('<', inicioBody);
        const QByteArray prefixo = r.Corpo.mid(abre + 1, inicioBody - abre - 1);
        const qsizetype dentro = r.Corpo.indexOf('>', inicioBody) + 1;
        const QByteArray fimBody = "</" + prefixo + ":Body>";
        const qsizetype fecha = r.Corpo.indexOf(fimBody);
        if (estrago->estrago == TEstrago::DoisBodies) {
            // Copies the Body with its tags right after itself, so the envelope holds two equal
            // ones.
            r.Corpo.insert(fecha + fimBody.size(), r.Corpo.mid(abre, fecha + fimBody.size() - abre));
        } else if (estrago->estrago == TEstrago::FaultAoLado) {
            r.Corpo.insert(dentro, "<" + prefixo + ":Fault><faultcode>" + prefixo + ":Server</faultcode><faultstring>"
                                       "Erro interno</faultstring></" + prefixo + ":Fault>");
        } else {
            // Puts an empty copy with the same name and attributes before the real element: "<r
            // a="1">" becomes "<r a="1"/><r a="1">". A reader that takes the first match finds no
            // content.
            const qsizetype fimTag = r.Corpo.indexOf('>', dentro);
            r.Corpo.insert(dentro, r.Corpo.mid(dentro, fimTag - dentro) + "/>");
        }
        return r;
    }
    case TEstrago::SobStatus500:
    case TEstrago::SobStatus502:
        // Just the status line changes; the body is still the provider's answer.
        r.Status = estrago->estrago == TEstrago::SobStatus500 ? 500 : 502;
        r.TextoStatus = r.Status == 500 ? "Internal Server Error" : "Bad Gateway";
        return r;
    case TEstrago::CodigoRepetido:
        // Goes before the last brace, so the outer object ends with this key: {"Codigo":100}
        // becomes {"Codigo":100,"Codigo":230}. Which value a reader sees depends on how its parser
        // treats repeated keys.
        r.Corpo.insert(r.Corpo.lastIndexOf('}'), ",\"Codigo\":230");
        return r;
    case TEstrago::MensagemGateway504:
        r.Status = 504;
        r.TextoStatus = "Gateway Timeout";
        r.ContentType = "application/json";
        // Unlike the JsonGateway bodies, the text is under "Mensagem", not "message".
        r.Corpo = R"({"Mensagem":"O servidor de destino nao respondeu a tempo"})";
        return r;
    case TEstrago::Latin1: {
        const QString texto = QString::fromUtf8(r.Corpo);
        // Really converts the bytes, so body and charset agree: "ã" goes from two bytes in UTF-8
        // to one.
        r.Corpo = texto.toLatin1();
        r.ContentType = (r.ContentType.contains("json") ? "application/json" : "text/xml") + QByteArray("; charset=ISO-8859-1");
        return r;
    }
    case TEstrago::Trocada: return estrago->troca;
    // Unless semRepassar was set, the provider has already handled the request by now; the caller
    // just never gets the answer.
    case TEstrago::Queda: break;
    }
    return TRespostaFalsa::Queda();
}

// Gives a plain lower-case name for each damage. Without a default case, a compiler that warns
// about switches points out a new value left out here.
const char *NomeEstrago(TFrenteQueEstraga::TEstrago estrago)
{
    switch (estrago) {
    case TFrenteQueEstraga::TEstrago::Cortada: return "cortada";
    case TFrenteQueEstraga::TEstrago::NaoDoServico: return "nao_do_servico";
    case TFrenteQueEstraga::TEstrago::Html200: return "html_200";
    case TFrenteQueEstraga::TEstrago::Gateway502: return "gateway_502";
    case TFrenteQueEstraga::TEstrago::JsonGateway502: return "json_502";
    case TFrenteQueEstraga::TEstrago::JsonGateway504: return "json_504";
    case TFrenteQueEstraga::TEstrago::JsonGateway429: return "json_429";
    case TFrenteQueEstraga::TEstrago::JsonVazio: return "json_vazio";
    case TFrenteQueEstraga::TEstrago::JsonLista: return "json_lista";
    case TFrenteQueEstraga::TEstrago::JsonTexto: return "json_texto";
    case TFrenteQueEstraga::TEstrago::FaultDoProxy: return "fault_do_proxy";
    case TFrenteQueEstraga::TEstrago::OutroPrefixo: return "outro_prefixo";
    case TFrenteQueEstraga::TEstrago::BodyVazio: return "body_vazio";
    case TFrenteQueEstraga::TEstrago::Trocada: return "trocada";
    case TFrenteQueEstraga::TEstrago::CopiaVaziaAntes: return "copia_vazia_antes";
    case TFrenteQueEstraga::TEstrago::DoisBodies: return "dois_bodies";
    case TFrenteQueEstraga::TEstrago::FaultAoLado: return "fault_ao_lado";
    case TFrenteQueEstraga::TEstrago::SobStatus500: return "sob_status_500";
    case TFrenteQueEstraga::TEstrago::SobStatus502: return "sob_status_502";
    case TFrenteQueEstraga::TEstrago::CodigoRepetido: return "codigo_repetido";
    case TFrenteQueEstraga::TEstrago::MensagemGateway504: return "mensagem_gateway_504";
    case TFrenteQueEstraga::TEstrago::Latin1: return "latin1";
    case TFrenteQueEstraga::TEstrago::Queda: break;
    }
    return "queda";
}
