#include "qxCiotAnttTransporte.h"

#include "qxCiotPaths.h"

#include "DTO.CiotConfiguracao.h"
#include "Exception.h"
#include "dbDMListaBancos.h"
#include "http/HttpCliente.h"
#include "ini/IniFile.h"
#include "ssl/RepositorioCertificados.h"
#include "util/Relogio.h"
#include "util/uLogErro.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

using namespace Qt::StringLiterals;

namespace {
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
    return u"HTTP %1 em %2: %3"_s.arg(status).arg(url, textoStatus);
}
} // namespace

QString UrlSemCredenciais(const QString &url)
{
    // The authority runs from after "scheme://" (or from the start) to the first "/", "?" or
    // "#"; its user information ends at its last "@".
    const qsizetype esquema = url.indexOf(u"://"_s);
    const qsizetype inicio = esquema < 0 ? 0 : esquema + 3;
    qsizetype fim = inicio;
    while (fim < url.size() && url.at(fim) != u'/' && url.at(fim) != u'?' && url.at(fim) != u'#')
        ++fim;
    const qsizetype arroba = QStringView(url).sliced(inicio, fim - inicio).lastIndexOf(u'@');
    if (arroba < 0)
        return url;
    return url.first(inicio) + url.sliced(inicio + arroba + 1);
}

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

TqxCiotAnttTransporte::TqxCiotAnttTransporte(const TCiotConfiguracao *config)
    : Enderecos(LerEnderecosAgenciaCiot()), m_config(config)
{ }

QString TqxCiotAnttTransporte::UrlBase() const
{
    if (m_config && !m_config->Url_customizada.trimmed().isEmpty())
        return m_config->Url_customizada;
    if (m_config && m_config->Ambiente.compare(u"Producao"_s, Qt::CaseInsensitive) == 0)
        return Enderecos.Producao;
    return Enderecos.Homologacao;
}

QString TqxCiotAnttTransporte::UrlOperacao(const QString &operacao) const
{
    QString base = UrlBase();
    if (!base.endsWith(u'/'))
        base += u'/';
    return base + u"api/"_s + operacao;
}

std::unique_ptr<TCertificado> TqxCiotAnttTransporte::SelecionarCertificado() const
{
    if (!m_config)
        return nullptr;
    const QString serie = TRepositorioCertificados::NormalizarSerie(m_config->Certificado_numserie);
    if (serie.isEmpty())
        return nullptr;
    return TRepositorioCertificados(PastaCertificados).Localizar(serie);
}

bool TqxCiotAnttTransporte::EnviarJson(const QString &operacao, const TJsonObjeto &corpo, QString &resposta,
                                       int &status, QString &erro) const
{
    resposta.clear();
    erro.clear();
    status = 0;
    const QString url = UrlOperacao(operacao);
    try {
        // The client certificate and the body go to HTTPS addresses only.
        if (!url.trimmed().startsWith(u"https://"_s, Qt::CaseInsensitive))
            throw Exception(u"o endereço do serviço não usa HTTPS."_s);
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
        resposta = QString::fromUtf8(r.Corpo);
        if (status >= 200 && status <= 299)
            return true;
        erro = TextoFalha(status, UrlSemCredenciais(url), r.TextoStatus);
        return false;
    } catch (const std::exception &e) {
        const auto *nosso = dynamic_cast<const Exception *>(&e);
        erro = u"Erro HTTP em %1: %2"_s.arg(UrlSemCredenciais(url), nosso ? nosso->Message() : QString::fromLocal8Bit(e.what()));
        resposta.clear();
        status = 0;
        return false;
    }
}

QString TqxCiotAnttTransporte::GravarLogJson(const QString &tag, const QString &texto) const
{
    try {
        const QString pasta = PastaCiotLog();
        if (!QFileInfo(pasta).isDir())
            return {};
        const QString raiz = pasta + u"CIOT_"_s + tag + u'_' + AgoraLocal().toString(u"yyyyMMdd_HHmmss_zzz"_s);
        QString nome = raiz + u".json"_s;
        // A second log in the same millisecond gets a suffix instead of replacing the first.
        for (int n = 2; QFileInfo::exists(nome); ++n)
            nome = raiz + u'_' + QString::number(n) + u".json"_s;
        QString mascarado;
        try {
            mascarado = MascararSegredosJson(texto);
        } catch (const Exception &e) {
            GravaLogFuncao(u"GravarLogJson"_s, u"O arquivo %1 não foi gravado. %2"_s.arg(nome, e.Message()), false);
            return {};
        }
        QSaveFile arquivo(nome);
        const QByteArray bytes = mascarado.toUtf8();
        if (!arquivo.open(QIODevice::WriteOnly) || arquivo.write(bytes) != bytes.size() || !arquivo.commit())
            return {};
        return nome;
    } catch (...) {
        return {};
    }
}

namespace {

// Keys whose value is a secret: any that holds one of these words, or is "pass".
bool EhChaveSegredoJson(const QString &chave)
{
    static const QStringList partes{u"senha"_s, u"token"_s, u"password"_s, u"passwd"_s, u"secret"_s, u"pwd"_s};
    for (const QString &p : partes)
        if (chave.contains(p, Qt::CaseInsensitive))
            return true;
    return chave.compare(u"pass"_s, Qt::CaseInsensitive) == 0;
}

// The text of a JSON string without its quotes, escapes decoded ("\u0065" is "e"), so that a
// key is compared as the reader will see it. A broken escape stays as it is.
QString DecodificaTextoJson(QStringView t)
{
    QString saida;
    saida.reserve(t.size());
    for (qsizetype i = 0; i < t.size(); ++i) {
        if (t.at(i) != u'\\' || i + 1 >= t.size()) {
            saida += t.at(i);
            continue;
        }
        const QChar c = t.at(++i);
        switch (c.unicode()) {
        case u'b': saida += u'\b'; break;
        case u'f': saida += u'\f'; break;
        case u'n': saida += u'\n'; break;
        case u'r': saida += u'\r'; break;
        case u't': saida += u'\t'; break;
        case u'u': {
            bool ok = false;
            const ushort codigo = i + 4 < t.size() ? t.mid(i + 1, 4).toUShort(&ok, 16) : 0;
            if (ok) {
                saida += QChar(codigo);
                i += 4;
            } else {
                saida += u"\\u"_s;
            }
            break;
        }
        default: saida += c; break;
        }
    }
    return saida;
}

[[noreturn]] void FalhaMascaraJson(const QString &motivo)
{
    throw Exception(u"Não foi possível ocultar as senhas do JSON: %1."_s.arg(motivo));
}

// The end of the string whose opening quote is at i (just past its closing quote); -1 when
// it has none.
qsizetype FimOuNadaTextoJson(const QString &t, qsizetype i)
{
    for (++i; i < t.size(); ++i) {
        if (t.at(i) == u'\\')
            ++i;
        else if (t.at(i) == u'"')
            return i + 1;
    }
    return -1;
}

qsizetype FimTextoJson(const QString &t, qsizetype i)
{
    const qsizetype fim = FimOuNadaTextoJson(t, i);
    if (fim < 0)
        FalhaMascaraJson(u"texto sem aspas de fim"_s);
    return fim;
}

// The end of the value that starts at i: a string, an object or array (brackets counted, strings
// skipped), or a bare word or number up to the next "," "}" "]" or blank.
qsizetype FimValorJson(const QString &t, qsizetype i)
{
    if (i >= t.size())
        FalhaMascaraJson(u"valor ausente"_s);
    if (t.at(i) == u'"')
        return FimTextoJson(t, i);
    if (t.at(i) == u'{' || t.at(i) == u'[') {
        qsizetype nivel = 0;
        while (i < t.size()) {
            const QChar c = t.at(i);
            if (c == u'"') {
                i = FimTextoJson(t, i);
                continue;
            }
            if (c == u'{' || c == u'[')
                ++nivel;
            else if ((c == u'}' || c == u']') && --nivel == 0)
                return i + 1;
            ++i;
        }
        FalhaMascaraJson(u"objeto ou lista sem fim"_s);
    }
    const qsizetype inicio = i;
    while (i < t.size() && !u",}] \t\r\n"_s.contains(t.at(i)))
        ++i;
    if (i == inicio)
        FalhaMascaraJson(u"valor ausente"_s);
    return i;
}

} // namespace

QString MascararSegredosJson(const QString &texto)
{
    QString saida;
    saida.reserve(texto.size());
    qsizetype copiado = 0;
    qsizetype i = 0;
    while ((i = texto.indexOf(u'"', i)) >= 0) {
        const qsizetype fimChave = FimOuNadaTextoJson(texto, i);
        if (fimChave < 0) {
            // The rest is one open text: no key in it, unless it names a secret.
            if (EhChaveSegredoJson(DecodificaTextoJson(QStringView(texto).mid(i))))
                FalhaMascaraJson(u"texto sem aspas de fim"_s);
            break;
        }
        qsizetype j = fimChave;
        while (j < texto.size() && texto.at(j).isSpace())
            ++j;
        if (j >= texto.size() || texto.at(j) != u':' || !EhChaveSegredoJson(DecodificaTextoJson(QStringView(texto).mid(i + 1, fimChave - i - 2)))) {
            i = fimChave;
            continue;
        }
        ++j;
        while (j < texto.size() && texto.at(j).isSpace())
            ++j;
        const qsizetype fimValor = FimValorJson(texto, j);
        saida += QStringView(texto).mid(copiado, j - copiado);
        saida += u"\"***\""_s;
        copiado = i = fimValor;
    }
    saida += QStringView(texto).mid(copiado);
    return saida;
}
