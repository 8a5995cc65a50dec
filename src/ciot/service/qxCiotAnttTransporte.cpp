/*
 * Posts one JSON object to an operation of the agency over HTTPS, with the company's client
 * certificate when one is found, and turns what happens into a status, a text for the user and an
 * outcome. The service addresses are read from the settings file once, at construction, while the
 * configuration is consulted again on each request, so a change to it reaches the next one.
 * EnviarJson takes its address and certificate from the helpers above it. It writes no log:
 * GravarLogJson is a separate step that the caller runs.
 */
#include "qxCiotAnttTransporte.h"

#include "qxCiotPaths.h"

#include "component/RORuVUVOSegredos.h"

#include "DTO.CiotConfiguracao.h"
#include "Exception.h"
#include "dbDMListaBancos.h"
#include "http/HttpCliente.h"
#include "ini/IniFile.h"
#include "ssl/RepositorioCertificados.h"
#include "util/GravacaoArquivo.h"
#include "util/Relogio.h"
#include "util/uLogErro.h"

#include <QDir>
#include <QFileInfo>
#include <QScopeGuard>

using namespace Qt::StringLiterals;

namespace {
// The status alone picks the text. The address is shown as given, so callers strip its credentials
// first.
QString TextoFalha(int status, const QString &url, const QString &textoStatus)
{
    if (status == 401 || status == 403)
        return u"HTTP %1 em %2 - certificado mTLS ausente, expirado ou rejeitado pela ANTT.\r\nVerifique:\r\n"
               u" - Cert ICP-Brasil A1/A3 instalado no Windows Cert Store (Pessoal).\r\n"
               u" - RNTRC do CNPJ esta ATIVO (consulte no portal ANTT).\r\n"
               u" - Numero de serie do cert configurado em ciot_configuracao bate com o instalado."_s.arg(status)
                   .arg(url);
    if (status == 404)
        return u"HTTP 404 em "_s + url
            + u"\r\nCausas possiveis:\r\n"
              u" - URL do servico incorreta (verifique se a rota e o ambiente estao certos).\r\n"
              u" - Ambiente de homologacao indisponivel.\r\n"
              u" - Endpoint customizado divergente (campo url_customizada da config)."_s;
    if (status >= 500 && status <= 599)
        return u"HTTP %1 (erro do servidor ANTT): %2"_s.arg(status).arg(textoStatus);
    // The two-argument arg fills %2 and %3 in one pass. Chained calls would take a "%2F" inside
    // the address for a placeholder.
    return u"HTTP %1 em %2: %3"_s.arg(status).arg(url, textoStatus);
}
} // namespace

TEnderecosAgenciaCiot LerEnderecosAgenciaCiot()
{
    TEnderecosAgenciaCiot e;
    IniFile ini;
    try {
        ini = IniFile(CaminhoArquivoConfiguracao());
    } catch (const Exception &) {
        // An unreadable file gives the defaults, as a missing one does.
    }
    const QString s = u"CIOT"_s;
    e.Producao = ini.ReadString(s, u"UrlProducao"_s, u"https://producao.agencia-ciot.invalid/pefServices"_s).trimmed();
    e.Homologacao =
        ini.ReadString(s, u"UrlHomologacao"_s, u"https://homologacao.agencia-ciot.invalid/pefServices"_s).trimmed();
    e.ArquivoCA = ini.ReadString(s, u"ArquivoCA"_s).trimmed();
    return e;
}

// Keeps the pointer, not a copy: the configuration must outlive the transport. Null is accepted
// and means the homologation address and no client certificate.
TqxCiotAnttTransporte::TqxCiotAnttTransporte(const TCiotConfiguracao *config)
    : Enderecos(LerEnderecosAgenciaCiot()), m_config(config)
{ }

// A custom address wins over the environment. Without one, only "Producao", in any case, reaches
// production; an empty or unknown environment goes to homologation.
QString TqxCiotAnttTransporte::UrlBase() const
{
    if (m_config && !m_config->Url_customizada.trimmed().isEmpty())
        return m_config->Url_customizada;
    if (m_config && m_config->Ambiente.compare(u"Producao"_s, Qt::CaseInsensitive) == 0)
        return Enderecos.Producao;
    return Enderecos.Homologacao;
}

// The slash is added only when missing, so a base ending in "pefServices" or "pefServices/" gives
// the same "pefServices/api/" plus the operation.
QString TqxCiotAnttTransporte::UrlOperacao(const QString &operacao) const
{
    QString base = UrlBase();
    if (!base.endsWith(u'/'))
        base += u'/';
    return base + u"api/"_s + operacao;
}

// Null when there is no configuration or no serial number. The request is then still posted, just
// without a client certificate.
std::unique_ptr<TCertificado> TqxCiotAnttTransporte::SelecionarCertificado() const
{
    if (!m_config)
        return nullptr;
    const QString serie = TRepositorioCertificados::NormalizarSerie(m_config->Certificado_numserie);
    if (serie.isEmpty())
        return nullptr;
    return TRepositorioCertificados(PastaCertificados).Localizar(serie);
}

// True means a 2xx status with a readable body, even if that body holds a refusal by the agency,
// which the caller judges from its code. With another status and a readable body it returns false
// but leaves the body in resposta. EPedidoRetido passes on to the caller; other standard
// exceptions become false with the reason in erro.
bool TqxCiotAnttTransporte::EnviarJson(const QString &operacao, const TJsonObjeto &corpo, QString &resposta,
                                       int &status, QString &erro, TDesfechoPedidoCiot *saida) const
{
    resposta.clear();
    erro.clear();
    status = 0;
    TDesfechoPedidoCiot comoSaiu = TDesfechoPedidoCiot::Recusado;
    // Hands the outcome over on every way out, the rethrow included, so no return below has to set
    // it. It reads comoSaiu at that moment, which is why the branches only assign the variable.
    const auto informa = qScopeGuard([&] {
        if (saida)
            *saida = comoSaiu;
    });
    const QString url = UrlOperacao(operacao);
    try {
        // The client certificate and the body go to HTTPS addresses only.
        if (const QString recusa = RecusaEnderecoComSenha(url); !recusa.isEmpty())
            throw Exception(recusa);
        THttpConfig config;
        config.TimeOutMs = TimeOutMs;
        config.TimeOutConexaoMs = TimeOutConexaoMs;
        config.VersaoMinima = TVersaoTLS::TLSv1_2;
        config.VersaoMaxima = TVersaoTLS::TLSv1_3;
        config.Http11 = true;
        config.ArquivoCA = Enderecos.ArquivoCA;
        if (const std::unique_ptr<TCertificado> cert = SelecionarCertificado()) {
            config.CertificadoClientePem = cert->CertificadoPem();
            config.ChaveClientePem = cert->ChavePrivadaPem();
        }
        const THttpResposta r = HttpRequisicao(
            "POST", url, corpo.ToJson().toUtf8(),
            {{"Content-Type", "application/json"}, {"Accept-Charset", "utf-8"}, {"User-Agent", "Pandrivel-CIOT/1.0"}},
            config, false);
        status = r.Status;
        QByteArray tipo;
        // Header names are matched in any case; if the header is repeated, the last one stands.
        for (const auto &[nome, valor] : r.Cabecalhos)
            if (nome.compare("content-type", Qt::CaseInsensitive) == 0)
                tipo = valor.trimmed();
        // Here something left and a body came. The catch below builds the same record without a
        // body, so one routine judges the outcome on both paths.
        const TLeituraCiot lida = LerTrocaCiot(TFormatoCiot::Json, {false, status, true, r.Corpo, tipo});
        resposta = lida.Texto;
        comoSaiu = lida.Desfecho;
        if (comoSaiu == TDesfechoPedidoCiot::RespostaIlegivel) {
            // The status's own text stands whoever wrote the body; then why the body was not read.
            const bool comTexto = status == 401 || status == 403 || status == 404 || (status >= 500 && status <= 599);
            erro = comTexto ? TextoFalha(status, EnderecoSemCredenciais(url), r.TextoStatus) + u"\r\n"_s + lida.Detalhe
                            : lida.Detalhe;
            return false;
        }
        if (status >= 200 && status <= 299)
            return true;
        erro = TextoFalha(status, EnderecoSemCredenciais(url), r.TextoStatus);
        return false;
    } catch (const EPedidoRetido &) {
        throw; // not sent: no failure of the agency's to record
    } catch (const std::exception &e) {
        const auto *nosso = dynamic_cast<const Exception *>(&e);
        // Only the transport tells whether anything of the request left.
        if (const auto *http = dynamic_cast<const EHttpException *>(&e)) {
            // The exception's own status is used for this judgement only; the status given to the
            // caller ends at 0.
            const TLeituraCiot lida =
                LerTrocaCiot(TFormatoCiot::Json, {http->NadaEnviado(), http->Status(), false, {}, {}});
            comoSaiu = lida.Desfecho;
            // A status came and its body did not, whole: said so, as on every route.
            if (comoSaiu == TDesfechoPedidoCiot::RespostaIlegivel)
                erro = lida.Detalhe + u' ';
        }
        // Appended, not assigned: erro may already hold the detail of an answer that was cut
        // short.
        erro += u"Erro HTTP em %1: %2"_s.arg(EnderecoSemCredenciais(url),
                                             nosso ? nosso->Message() : QString::fromLocal8Bit(e.what()));
        // Undoes what was filled before a late exception, so the caller never finds a body or
        // status beside this error.
        resposta.clear();
        status = 0;
        return false;
    }
}

// Returns the path of the file written, or an empty text with the reason in erro, which is left
// untouched on success. Exceptions derived from std::exception are turned into that reason.
QString TqxCiotAnttTransporte::GravarLogJson(const QString &tag, const QString &texto, QString *erro) const
{
    QString motivo;
    QString nome;
    try {
        const QString pasta = PastaCiotLog();
        // The name carries the tag and the local time to the millisecond, as in
        // CIOT_tag_20240305_143000_123.json; a second one in that millisecond ends in _123_2.json.
        const QString raiz = pasta + u"CIOT_"_s + tag + u'_' + AgoraLocal().toString(u"yyyyMMdd_HHmmss_zzz"_s);
        nome = raiz + u".json"_s;
        if (!QFileInfo(pasta).isDir()) {
            motivo = MensagemArquivoNaoGravado(nome, u"a pasta \"%1\" não pôde ser criada"_s.arg(pasta));
        } else {
            // A second log in the same millisecond gets a suffix instead of replacing the first.
            for (int n = 2; QFileInfo::exists(nome); ++n)
                nome = raiz + u'_' + QString::number(n) + u".json"_s;
            // Secrets are masked before writing, so the file may differ from the text that was
            // posted.
            if (GravaArquivo(nome, OcultarSegredosCIOT(texto).toUtf8(), motivo))
                return nome;
        }
    } catch (const std::exception &e) {
        const auto *nosso = dynamic_cast<const Exception *>(&e);
        // nome lives outside the try so that the message can name the file; it is still empty when
        // the folder lookup itself threw.
        motivo = MensagemArquivoNaoGravado(nome, nosso ? nosso->Message() : QString::fromLocal8Bit(e.what()));
    }
    if (erro)
        *erro = motivo;
    return {};
}
