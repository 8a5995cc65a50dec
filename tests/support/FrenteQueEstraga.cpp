#include "FrenteQueEstraga.h"

#include "PkiTeste.h"

#include "http/HttpCliente.h"

#include <QFile>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {
QByteArray LerArquivoDaFrente(const QString &caminho)
{
    QFile f(caminho);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
} // namespace

TFrenteQueEstraga::TFrenteQueEstraga(const QString &destino) : m_destino(destino.section(u'/', 0, 2))
{
    m_servidor.SetTratador([this](const TRequisicaoRecebida &r) { return Repassar(r); });
}

QString TFrenteQueEstraga::Url(const QString &enderecoDoProvedor) const
{
    const QString caminho = enderecoDoProvedor.section(u'/', 3);
    return m_servidor.Url(u'/' + caminho);
}

void TFrenteQueEstraga::Estragar(const QByteArray &marca, TEstrago estrago)
{
    std::lock_guard trava(m_mutex);
    m_pendentes.emplace_back(marca, estrago);
}

int TFrenteQueEstraga::Estragadas() const
{
    std::lock_guard trava(m_mutex);
    return m_estragadas;
}

TRespostaFalsa TFrenteQueEstraga::Repassar(const TRequisicaoRecebida &requisicao)
{
    const TPkiTeste &pki = TPkiTeste::Instancia();
    THttpConfig config;
    config.TimeOutMs = 120000;
    config.Http11 = true;
    config.ArquivoCA = pki.ArquivoCA;
    config.CertificadoClientePem = LerArquivoDaFrente(pki.ArquivoClienteCertPem);
    config.ChaveClientePem = LerArquivoDaFrente(pki.ArquivoClienteChavePem);
    QList<QPair<QByteArray, QByteArray>> cabecalhos;
    for (const QByteArray &nome : {QByteArray("content-type"), QByteArray("soapaction")})
        if (requisicao.Cabecalhos.contains(nome))
            cabecalhos.append({nome, requisicao.Cabecalhos.value(nome)});
    TRespostaFalsa r;
    try {
        const THttpResposta dele = HttpRequisicao(requisicao.Metodo, m_destino + QString::fromUtf8(requisicao.Caminho),
                                                  requisicao.Corpo, cabecalhos, config, false);
        r.Status = dele.Status;
        r.TextoStatus = dele.TextoStatus.toUtf8();
        r.Corpo = dele.Corpo;
        for (const auto &[nome, valor] : dele.Cabecalhos)
            if (nome.compare("content-type", Qt::CaseInsensitive) == 0)
                r.ContentType = valor.trimmed();
    } catch (const std::exception &) {
        return TRespostaFalsa::Queda(); // the provider did not answer: neither does the front
    }
    std::optional<TEstrago> estrago;
    {
        std::lock_guard trava(m_mutex);
        const QByteArray onde =
            requisicao.Caminho + ' ' + requisicao.Cabecalhos.value("soapaction") + ' ' + requisicao.Corpo;
        const auto pendente = std::find_if(m_pendentes.begin(), m_pendentes.end(), [&](const auto &p) {
            return !p.first.isEmpty() && onde.contains(p.first);
        });
        if (pendente != m_pendentes.end()) {
            estrago = pendente->second;
            m_pendentes.erase(pendente);
            ++m_estragadas;
        }
    }
    if (!estrago)
        return r;
    switch (*estrago) {
    case TEstrago::Cortada:
        r.SemTamanho = true;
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
    case TEstrago::Queda: break;
    }
    return TRespostaFalsa::Queda();
}

const char *NomeEstrago(TFrenteQueEstraga::TEstrago estrago)
{
    switch (estrago) {
    case TFrenteQueEstraga::TEstrago::Cortada: return "cortada";
    case TFrenteQueEstraga::TEstrago::NaoDoServico: return "nao_do_servico";
    case TFrenteQueEstraga::TEstrago::Html200: return "html_200";
    case TFrenteQueEstraga::TEstrago::Gateway502: return "gateway_502";
    case TFrenteQueEstraga::TEstrago::Queda: break;
    }
    return "queda";
}
