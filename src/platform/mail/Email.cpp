#include "Email.h"

#include "http/Curl.h"
#include "util/uLogErro.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMimeDatabase>
#include <QMutex>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QUuid>

#include <optional>

using namespace Qt::StringLiterals;

namespace {

QMutex g_desviosMutex;
QHash<int, int> g_desvios;

bool SoAscii(const QString &texto)
{
    for (const QChar c : texto)
        if (c.unicode() > 126 || (c.unicode() < 32 && c != u'\t'))
            return false;
    return true;
}

// RFC 2047 encoded word, only when the text needs it.
QByteArray Cabecalho(const QString &texto)
{
    if (SoAscii(texto))
        return texto.toLatin1();
    return "=?UTF-8?B?" + texto.toUtf8().toBase64() + "?=";
}

QByteArray Endereco(const QString &nome, const QString &email)
{
    if (nome.isEmpty())
        return "<" + email.toUtf8() + ">";
    QByteArray n = Cabecalho(nome);
    if (SoAscii(nome))
        n = "\"" + QByteArray(n).replace("\\", "\\\\").replace("\"", "\\\"") + "\"";
    return n + " <" + email.toUtf8() + ">";
}

QByteArray Lista(const QStringList &enderecos)
{
    QList<QByteArray> partes;
    for (const QString &e : enderecos)
        partes << Endereco({}, e);
    return partes.isEmpty() ? QByteArray() : partes.join(", ");
}

// Base64 in lines of 76 characters.
QByteArray Base64Linhas(const QByteArray &dados)
{
    const QByteArray b64 = dados.toBase64();
    QByteArray saida;
    saida.reserve(b64.size() + b64.size() / 38 + 2);
    for (qsizetype i = 0; i < b64.size(); i += 76)
        saida += b64.mid(i, 76) + "\r\n";
    return saida;
}

QByteArray ParteTexto(const QString &corpo)
{
    QString normal = corpo;
    normal.replace(u"\r\n"_s, u"\n"_s).replace(u'\n', u"\r\n"_s);
    return "Content-Type: text/plain; charset=UTF-8\r\n"
           "Content-Transfer-Encoding: base64\r\n\r\n"
           + Base64Linhas(normal.toUtf8());
}

QByteArray ParteAnexo(const QString &caminho)
{
    QFile arquivo(caminho);
    if (!arquivo.open(QIODevice::ReadOnly))
        throw Exception(u"Não foi possível ler o anexo %1: %2"_s.arg(caminho, arquivo.errorString()));
    const QString nome = QFileInfo(caminho).fileName();
    const QByteArray tipo = QMimeDatabase().mimeTypeForFile(caminho).name().toLatin1();
    const QByteArray nomeCab = SoAscii(nome) ? "\"" + nome.toLatin1().replace("\"", "_") + "\""
                                             : Cabecalho(nome);
    return "Content-Type: " + tipo + "; name=" + nomeCab + "\r\n"
           "Content-Transfer-Encoding: base64\r\n"
           "Content-Disposition: attachment; filename=" + nomeCab + "\r\n\r\n"
           + Base64Linhas(arquivo.readAll());
}

struct Leitura
{
    const QByteArray *dados;
    qsizetype posicao = 0;
};

size_t LeCorpo(char *destino, size_t tamanho, size_t n, void *usuario)
{
    auto *l = static_cast<Leitura *>(usuario);
    const qsizetype cabe = qsizetype(tamanho * n);
    const qsizetype resta = l->dados->size() - l->posicao;
    const qsizetype copia = qMin(cabe, resta);
    memcpy(destino, l->dados->constData() + l->posicao, size_t(copia));
    l->posicao += copia;
    return size_t(copia);
}

bool EhAtext(QChar c)
{
    if (c.unicode() > 127)
        return c.isLetterOrNumber() || c.isMark();
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9')
        || QStringView(u"!#$%&'*+-/=?^_`{|}~").contains(c);
}

// Atoms joined by single dots.
bool EhDotString(QStringView texto)
{
    if (texto.isEmpty() || texto.startsWith(u'.') || texto.endsWith(u'.') || texto.contains(u".."))
        return false;
    for (const QChar c : texto)
        if (c != u'.' && !EhAtext(c))
            return false;
    return true;
}

// Characters that would end the path of MAIL FROM/RCPT TO early or start a parameter or a
// second address, on a server that reads the line without the quoted forms: never written.
bool CortaComandoSmtp(char16_t c)
{
    return c <= 32 || c == u'<' || c == u'>' || c == u',' || c == u'@' || c == 127;
}

// "..." holding printable ASCII, a quote or backslash only escaped by a backslash; nothing
// that would cut the SMTP command.
bool EhQuotedString(QStringView texto)
{
    if (texto.size() < 2 || !texto.startsWith(u'"') || !texto.endsWith(u'"'))
        return false;
    for (qsizetype i = 1; i < texto.size() - 1; ++i) {
        char16_t c = texto.at(i).unicode();
        const bool escapado = c == u'\\';
        if (escapado) {
            if (++i >= texto.size() - 1)
                return false;
            c = texto.at(i).unicode();
        }
        if (c > 126 || CortaComandoSmtp(c) || (c == u'"' && !escapado))
            return false;
    }
    return true;
}

// Four decimal numbers 0 to 255 of one to three digits, joined by dots.
bool EhIPv4(QStringView texto)
{
    const QList<QStringView> partes = texto.split(u'.');
    if (partes.size() != 4)
        return false;
    for (const QStringView p : partes) {
        if (p.isEmpty() || p.size() > 3)
            return false;
        for (const QChar c : p)
            if (c < u'0' || c > u'9')
                return false;
        if (p.toInt() > 255)
            return false;
    }
    return true;
}

// Groups of one to four hex digits: eight of them, or at most six around one "::"; the last
// two may be written as an IPv4 address.
bool EhIPv6(QStringView texto)
{
    if (texto.size() < 2)
        return false;
    int grupos = 0;
    bool compactado = false;
    QStringView resto = texto;
    if (resto.startsWith(u"::")) {
        compactado = true;
        resto = resto.sliced(2);
        if (resto.isEmpty())
            return true;
    } else if (resto.startsWith(u':')) {
        return false;
    }
    for (;;) {
        qsizetype fim = resto.indexOf(u':');
        const QStringView grupo = fim < 0 ? resto : resto.first(fim);
        if (fim < 0 && grupo.contains(u'.')) {
            if (!EhIPv4(grupo))
                return false;
            grupos += 2;
            break;
        }
        if (grupo.isEmpty() || grupo.size() > 4)
            return false;
        for (const QChar c : grupo)
            if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F')))
                return false;
        ++grupos;
        if (fim < 0)
            break;
        resto = resto.sliced(fim + 1);
        if (resto.startsWith(u':')) {
            if (compactado)
                return false;
            compactado = true;
            resto = resto.sliced(1);
            if (resto.isEmpty())
                break;
        } else if (resto.isEmpty()) {
            return false;
        }
    }
    // "::" stands for at least two groups.
    return compactado ? grupos <= 6 : grupos == 8;
}

// "[...]" holding an IPv4 address, "IPv6:" and an IPv6 address, or a standardised tag
// (letters, digits, inner hyphens) with ":" and printable text; nothing that would cut the
// SMTP command.
bool EhLiteralDeEndereco(QStringView texto)
{
    if (texto.size() < 3 || !texto.startsWith(u'[') || !texto.endsWith(u']'))
        return false;
    const QStringView dentro = texto.sliced(1, texto.size() - 2);
    const qsizetype doisPontos = dentro.indexOf(u':');
    if (doisPontos < 0)
        return EhIPv4(dentro);
    const QStringView rotulo = dentro.first(doisPontos);
    const QStringView valor = dentro.sliced(doisPontos + 1);
    if (rotulo.compare(u"IPv6", Qt::CaseInsensitive) == 0)
        return EhIPv6(valor);
    if (rotulo.isEmpty() || rotulo.endsWith(u'-') || rotulo.startsWith(u'-') || valor.isEmpty())
        return false;
    for (const QChar c : rotulo)
        if (!((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'-'))
            return false;
    for (const QChar c : valor)
        if (c.unicode() > 126 || c == u'[' || c == u']' || c == u'\\' || CortaComandoSmtp(c.unicode()))
            return false;
    return true;
}

// Labels of letters, digits and inner hyphens, or an address literal "[...]".
bool EhDominio(QStringView texto)
{
    if (texto.size() > 255)
        return false;
    if (texto.startsWith(u'['))
        return EhLiteralDeEndereco(texto);
    if (texto.isEmpty() || texto.endsWith(u'.'))
        return false;
    for (const QStringView rotulo : texto.split(u'.')) {
        if (rotulo.isEmpty() || rotulo.size() > 63 || rotulo.startsWith(u'-') || rotulo.endsWith(u'-'))
            return false;
        for (const QChar c : rotulo)
            if (c != u'-' && !c.isLetterOrNumber() && !(c.unicode() > 127 && c.isMark()))
                return false;
    }
    return true;
}

// A mailbox local@domain, split at its one "@" outside quotes.
struct CaixaPostal
{
    QString local;
    QString dominio;
};

// The local part an atom string or a quoted string; std::nullopt for anything else.
std::optional<CaixaPostal> LeCaixaPostal(const QString &endereco)
{
    const qsizetype arroba = endereco.lastIndexOf(u'@');
    if (arroba <= 0)
        return std::nullopt;
    const QStringView local = QStringView(endereco).first(arroba);
    const QStringView dominio = QStringView(endereco).sliced(arroba + 1);
    if (local.size() > 64 || !(EhDotString(local) || EhQuotedString(local)) || !EhDominio(dominio))
        return std::nullopt;
    return CaixaPostal{local.toString(), dominio.toString()};
}

bool EhCaixaPostal(const QString &endereco)
{
    return LeCaixaPostal(endereco).has_value();
}

// The path of MAIL FROM and RCPT TO, rebuilt from the checked parts.
QByteArray CaminhoSmtp(const QString &endereco)
{
    const std::optional<CaixaPostal> caixa = LeCaixaPostal(endereco);
    if (!caixa)
        throw Exception(u"O endereço de e-mail \"%1\" não é um endereço válido (nome@domínio); nada foi enviado."_s
                            .arg(endereco));
    return "<" + caixa->local.toUtf8() + "@" + caixa->dominio.toUtf8() + ">";
}

// Only a plain mailbox goes into a header or an SMTP command: a line break, ">" or "," would
// start a header, parameter or address of its own; a NUL cuts the text.
void ExigeEnderecoSimples(const QString &endereco, const QString &campo)
{
    if (EhCaixaPostal(endereco))
        return;
    QString visivel;
    for (const QChar c : endereco) {
        if (c == u'\r')
            visivel += u"\\r"_s;
        else if (c == u'\n')
            visivel += u"\\n"_s;
        else if (c == u'\t')
            visivel += u"\\t"_s;
        else if (c.category() == QChar::Other_Control || c.category() == QChar::Other_Format
                 || c.category() == QChar::Separator_Line || c.category() == QChar::Separator_Paragraph)
            visivel += u"\\u%1"_s.arg(int(c.unicode()), 4, 16, QChar(u'0'));
        else
            visivel += c;
    }
    visivel.replace(u"\\u0000"_s, u"\\0"_s);
    const bool quebra = endereco.contains(u'\r') || endereco.contains(u'\n') || endereco.contains(QChar(0));
    static const QString comQuebra =
        u"O endereço de e-mail \"%1\" (%2) contém quebra de linha ou caractere nulo; nada foi enviado."_s;
    static const QString invalido =
        u"O endereço de e-mail \"%1\" (%2) não é um endereço válido (nome@domínio); nada foi enviado."_s;
    throw Exception((quebra ? comQuebra : invalido).arg(visivel, campo));
}

void ExigeEnderecosSimples(const TEmail &email)
{
    ExigeEnderecoSimples(email.remetente, u"remetente"_s);
    for (const QString &e : email.para)
        ExigeEnderecoSimples(e, u"destinatário"_s);
    for (const QString &e : email.copia)
        ExigeEnderecoSimples(e, u"cópia"_s);
}

// The forms in which the login's password leaves in an AUTH exchange: as typed, the LOGIN
// mechanism's base64 of it and the PLAIN mechanism's base64 of "authzid\0user\0password" (with and
// without the user as authzid). Padding is left off, so a quote without it is found too.
QList<QByteArray> FormasDaSenha(const QString &usuario, const QString &senha)
{
    if (senha.isEmpty())
        return {};
    const QByteArray u = usuario.toUtf8(), s = senha.toUtf8();
    const auto b64 = [](const QByteArray &dados) {
        return dados.toBase64(QByteArray::Base64Encoding | QByteArray::OmitTrailingEquals);
    };
    return {s, b64(s), b64('\0' + u + '\0' + s), b64(u + '\0' + u + '\0' + s)};
}

// A server's line or the library's text with every form of the password replaced by "***".
QByteArray SemSenha(QByteArray texto, const QList<QByteArray> &formas)
{
    for (const QByteArray &forma : formas)
        texto.replace(forma, "***");
    return texto;
}

// The reply code of a server's line and its enhanced status code when it has one ("535 5.7.8"),
// without the server's text.
QByteArray CodigosDaResposta(const QByteArray &linha)
{
    static const QRegularExpression codigos(u"^([2-5][0-9]{2})(?:[ -]([2-5]\\.[0-9]{1,3}\\.[0-9]{1,3})(?=[ \\r\\n]|$))?"_s);
    const QRegularExpressionMatch m = codigos.match(QString::fromLatin1(linha));
    if (!m.hasMatch())
        return "?";
    return (m.captured(2).isEmpty() ? m.captured(1) : m.captured(1) + u' ' + m.captured(2)).toLatin1();
}

// The step of the conversation a server's reply answers.
enum class EtapaSmtp {
    Saudacao, // the server's greeting, before any command
    Apresentacao,
    ConexaoSegura,
    Login,
    Remetente,
    Destinatario,
    Mensagem, // DATA and the message it carries
    Encerramento,
    Outra,
};

EtapaSmtp EtapaDoComando(const QByteArray &comando)
{
    if (comando == "EHLO" || comando == "HELO")
        return EtapaSmtp::Apresentacao;
    if (comando == "STARTTLS")
        return EtapaSmtp::ConexaoSegura;
    if (comando == "AUTH")
        return EtapaSmtp::Login;
    if (comando == "MAIL")
        return EtapaSmtp::Remetente;
    if (comando == "RCPT")
        return EtapaSmtp::Destinatario;
    if (comando == "DATA")
        return EtapaSmtp::Mensagem;
    if (comando == "QUIT")
        return EtapaSmtp::Encerramento;
    return EtapaSmtp::Outra;
}

// What the server refused at a step, in our words, for the error log and for the clerk alike.
QString RecusadoNaEtapa(EtapaSmtp etapa)
{
    switch (etapa) {
    case EtapaSmtp::Saudacao: return u"a conexão"_s;
    case EtapaSmtp::Apresentacao: return u"a apresentação do cliente (EHLO)"_s;
    case EtapaSmtp::ConexaoSegura: return u"a conexão segura (STARTTLS)"_s;
    case EtapaSmtp::Login: return u"o usuário ou a senha"_s;
    case EtapaSmtp::Remetente: return u"o remetente"_s;
    case EtapaSmtp::Destinatario: return u"o destinatário"_s;
    case EtapaSmtp::Mensagem: return u"a mensagem"_s;
    case EtapaSmtp::Encerramento:
    case EtapaSmtp::Outra: break;
    }
    return u"o comando"_s;
}

// The server's refusal that ended a sending: what it refused and the reply's codes.
struct RecusaSmtp
{
    QString oQue;
    QString codigos;
};

// Follows the SMTP commands libcurl sends and reports each step once; keeps for the error log
// the codes of the server's last reply before QUIT and the step it answered, never its text: a
// server may quote the password in any form, in any reply.
struct ProgressoSmtp
{
    const std::function<void(TEtapaEmail)> *aviso;
    qsizetype destinatarios; // the first ones RCPT'd are the recipients, then the copies
    qsizetype rcpt = 0;
    bool conectado = false, copias = false;
    bool autenticando = false; // AUTH sent, its final reply not yet in
    EtapaSmtp etapa = EtapaSmtp::Saudacao;
    EtapaSmtp etapaDaResposta = EtapaSmtp::Saudacao;
    QByteArray codigos{};
    bool recusa = false;

    void Avisa(TEtapaEmail passo) const
    {
        if (*aviso)
            (*aviso)(passo);
    }
    void Resposta(const QByteArray &linha)
    {
        // What QUIT gets says nothing of how the sending went.
        if (etapa == EtapaSmtp::Encerramento)
            return;
        if (autenticando && !linha.startsWith("334"))
            autenticando = false;
        codigos = CodigosDaResposta(linha);
        recusa = linha.startsWith('4') || linha.startsWith('5');
        etapaDaResposta = etapa;
    }
    void Comando(const QByteArray &linha)
    {
        // The AUTH exchange's further lines are its data.
        if (autenticando)
            return;
        const QByteArray comando = linha.trimmed().split(' ').constFirst().toUpper();
        etapa = EtapaDoComando(comando);
        if (etapa == EtapaSmtp::Login)
            autenticando = true;
        if (!conectado && etapa == EtapaSmtp::Apresentacao) {
            conectado = true;
            Avisa(TEtapaEmail::Login);
        } else if (etapa == EtapaSmtp::Remetente) {
            Avisa(TEtapaEmail::InicioEnvio);
        } else if (etapa == EtapaSmtp::Destinatario) {
            if (rcpt == 0 && destinatarios > 0)
                Avisa(TEtapaEmail::Destinatarios);
            if (rcpt >= destinatarios && !copias) {
                copias = true;
                Avisa(TEtapaEmail::Copias);
            }
            ++rcpt;
        } else if (etapa == EtapaSmtp::Mensagem) {
            Avisa(TEtapaEmail::Dados);
        } else if (etapa == EtapaSmtp::Encerramento) {
            Avisa(TEtapaEmail::Logout);
        }
    }
    // The codes of the server's last reply; the library's reply code when none was seen.
    QString UltimosCodigos(long resposta) const
    {
        return codigos.isEmpty() ? QString::number(resposta) : QString::fromLatin1(codigos);
    }
    // The refusal the server's last reply was, if it was one.
    std::optional<RecusaSmtp> Recusa(long resposta) const
    {
        if (!recusa)
            return std::nullopt;
        return RecusaSmtp{RecusadoNaEtapa(etapaDaResposta), UltimosCodigos(resposta)};
    }
    // The error log's words for a failed sending: a refusal in ours with its codes; else the
    // library's (every form of the password masked) with the last reply's codes.
    QString Relato(CURLcode codigo, const char *erroDaBiblioteca, long resposta,
                   const QList<QByteArray> &formasDaSenha) const
    {
        const QString ultimos = UltimosCodigos(resposta);
        QString razao;
        if (const std::optional<RecusaSmtp> r = Recusa(resposta))
            razao = u"o servidor recusou "_s + r->oQue;
        else if (codigo == CURLE_USE_SSL_FAILED)
            razao = u"o servidor não oferece conexão segura (STARTTLS)"_s;
        if (!razao.isEmpty())
            return u"%1 (%2; libcurl %3)"_s.arg(razao, ultimos, QString::number(int(codigo)));
        const QByteArray detalhe = erroDaBiblioteca[0] && codigo != CURLE_LOGIN_DENIED
                                       ? QByteArray(erroDaBiblioteca).trimmed()
                                       : QByteArray(curl_easy_strerror(codigo));
        return u"%1 (libcurl %2, última resposta do servidor: %3)"_s.arg(
            QString::fromUtf8(SemSenha(detalhe, formasDaSenha)), QString::number(int(codigo)), ultimos);
    }
};

int OuveComandosSmtp(CURL *, curl_infotype tipo, char *dados, size_t tamanho, void *usuario)
{
    if (tipo == CURLINFO_HEADER_OUT)
        static_cast<ProgressoSmtp *>(usuario)->Comando(QByteArray(dados, qsizetype(tamanho)));
    else if (tipo == CURLINFO_HEADER_IN)
        static_cast<ProgressoSmtp *>(usuario)->Resposta(QByteArray(dados, qsizetype(tamanho)));
    return 0;
}

// Our words for a failed sending: a refusal as the error log words it, with its codes; the
// library's and the server's own words go to the error log only.
QString TextoFalhaEmail(CURLcode codigo, long resposta, const ProgressoSmtp &progresso, const TConfigSmtp &config)
{
    const QString servidor = u"o servidor de e-mail \"%1\""_s.arg(config.host);
    if (const std::optional<RecusaSmtp> r = progresso.Recusa(resposta))
        return u"Não foi enviado: %1 recusou %2 (resposta %3)."_s.arg(servidor, r->oQue, r->codigos);
    switch (codigo) {
    case CURLE_USE_SSL_FAILED:
        return u"Não foi enviado: %1 não oferece conexão segura, e a senha só é enviada por uma conexão "
               "segura. Verifique a porta e o tipo de segurança do servidor."_s.arg(servidor);
    case CURLE_LOGIN_DENIED:
        return u"Não foi enviado: %1 recusou o usuário ou a senha."_s.arg(servidor);
    case CURLE_COULDNT_RESOLVE_HOST:
        return u"Não foi enviado: %1 não foi encontrado. Verifique a conexão com a internet e o endereço do "
               "servidor."_s.arg(servidor);
    case CURLE_COULDNT_CONNECT:
        return u"Não foi enviado: não foi possível conectar ao servidor de e-mail \"%1\" na porta %2 (conexão "
               "recusada ou servidor fora de alcance)."_s.arg(config.host, QString::number(config.porta));
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_ISSUER_ERROR:
        return u"Não foi enviado: falha na conexão segura (TLS) com %1; o certificado do servidor não foi aceito "
               "ou a conexão segura não pôde ser estabelecida."_s.arg(servidor);
    case CURLE_OPERATION_TIMEDOUT:
        return u"Tempo esgotado: %1 não respondeu a tempo; não se sabe se a mensagem foi aceita."_s.arg(servidor);
    default: break;
    }
    if (resposta >= 400)
        return u"Não foi enviado: %1 recusou a mensagem (resposta %2)."_s.arg(servidor, QString::number(resposta));
    return u"Falha no envio do e-mail: a comunicação com %1 foi interrompida antes de ele confirmar o "
           "recebimento; não se sabe se a mensagem foi aceita."_s.arg(servidor);
}

void Confere(CURLcode codigo, const char *opcao)
{
    if (codigo != CURLE_OK)
        throw Exception(u"Erro ao configurar o envio de e-mail (%1): %2"_s
                            .arg(QLatin1StringView(opcao), QString::fromUtf8(curl_easy_strerror(codigo))));
}
} // namespace

QByteArray MontaMensagemMime(const TEmail &email, const QDateTime &data)
{
    ExigeEnderecosSimples(email);
    QByteArray m;
    m += "Date: " + data.toString(Qt::RFC2822Date).toLatin1() + "\r\n";
    m += "From: " + Endereco(email.nomeRemetente, email.remetente) + "\r\n";
    if (!email.para.isEmpty())
        m += "To: " + Lista(email.para) + "\r\n";
    if (!email.copia.isEmpty())
        m += "Cc: " + Lista(email.copia) + "\r\n";
    m += "Subject: " + Cabecalho(email.assunto) + "\r\n";
    const QByteArray dominio = email.remetente.section(u'@', 1).toLatin1();
    m += "Message-ID: <" + QUuid::createUuid().toByteArray(QUuid::WithoutBraces) + "@"
         + (dominio.isEmpty() ? QByteArray("localhost") : dominio) + ">\r\n";
    m += "MIME-Version: 1.0\r\n";
    if (email.anexos.isEmpty())
        return m + ParteTexto(email.corpo);
    const QByteArray fronteira = "=_parte_" + QByteArray::number(QRandomGenerator::system()->generate64(), 16);
    m += "Content-Type: multipart/mixed; boundary=\"" + fronteira + "\"\r\n\r\n";
    m += "--" + fronteira + "\r\n" + ParteTexto(email.corpo);
    for (const QString &anexo : email.anexos)
        m += "--" + fronteira + "\r\n" + ParteAnexo(anexo);
    m += "--" + fronteira + "--\r\n";
    return m;
}

void EnviaEmail(const TConfigSmtp &config, const TEmail &email)
{
    const auto avisa = [&config](TEtapaEmail etapa) {
        if (config.progresso)
            config.progresso(etapa);
    };
    avisa(TEtapaEmail::Inicio);
    avisa(TEtapaEmail::Cabecalho);
    if (!email.anexos.isEmpty())
        avisa(TEtapaEmail::Anexos);
    const QByteArray mensagem = MontaMensagemMime(email);
    const CurlPtr curl = NovoCurl();
    if (!curl)
        throw Exception(u"Erro ao iniciar o envio de e-mail"_s);
    CURL *c = curl.get();
    const bool implicito = config.seguranca == TSegurancaSmtp::TlsImplicito;
    const QByteArray url = (implicito ? "smtps://" : "smtp://") + config.host.toUtf8() + ":"
                           + QByteArray::number(config.porta);
    char erro[CURL_ERROR_SIZE] = {};
    Confere(curl_easy_setopt(c, CURLOPT_ERRORBUFFER, erro), "ERRORBUFFER");
    Confere(curl_easy_setopt(c, CURLOPT_URL, url.constData()), "URL");
    Confere(curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L), "NOSIGNAL");
    Confere(curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, long(config.tempoLimiteMs)), "TIMEOUT");
    if (config.seguranca == TSegurancaSmtp::StartTls)
        Confere(curl_easy_setopt(c, CURLOPT_USE_SSL, long(CURLUSESSL_ALL)), "USE_SSL");
    Confere(VerificaServidorCurl(c, config.arquivoCA, CURL_SSLVERSION_TLSv1_2), "TLS");
    const QByteArray usuario = config.usuario.toUtf8();
    const QByteArray senha = config.senha.toUtf8();
    if (!usuario.isEmpty()) {
        Confere(curl_easy_setopt(c, CURLOPT_USERNAME, usuario.constData()), "USERNAME");
        Confere(curl_easy_setopt(c, CURLOPT_PASSWORD, senha.constData()), "PASSWORD");
    }
    const QByteArray de = CaminhoSmtp(email.remetente);
    Confere(curl_easy_setopt(c, CURLOPT_MAIL_FROM, de.constData()), "MAIL_FROM");
    QList<QByteArray> caminhos;
    for (const QString &r : email.para + email.copia)
        caminhos << CaminhoSmtp(r);
    curl_slist *bruta = nullptr;
    for (const QByteArray &caminho : caminhos)
        bruta = curl_slist_append(bruta, caminho.constData());
    CurlListaPtr destinatarios(bruta);
    if (!destinatarios)
        throw Exception(u"O e-mail não tem destinatário"_s);
    Confere(curl_easy_setopt(c, CURLOPT_MAIL_RCPT, destinatarios.get()), "MAIL_RCPT");
    CurlListaPtr desvio;
    {
        QMutexLocker trava(&g_desviosMutex);
        if (const int real = g_desvios.value(config.porta); real > 0) {
            const QByteArray regra = ":" + QByteArray::number(config.porta) + ":" + config.host.toUtf8()
                                     + ":" + QByteArray::number(real);
            desvio.reset(curl_slist_append(nullptr, regra.constData()));
            Confere(curl_easy_setopt(c, CURLOPT_CONNECT_TO, desvio.get()), "CONNECT_TO");
        }
    }
    ProgressoSmtp progresso{&config.progresso, email.para.size()};
    Confere(curl_easy_setopt(c, CURLOPT_DEBUGFUNCTION, OuveComandosSmtp), "DEBUGFUNCTION");
    Confere(curl_easy_setopt(c, CURLOPT_DEBUGDATA, &progresso), "DEBUGDATA");
    Confere(curl_easy_setopt(c, CURLOPT_VERBOSE, 1L), "VERBOSE");
    // The connection closes inside the transfer, so its QUIT is seen too.
    if (config.progresso)
        Confere(curl_easy_setopt(c, CURLOPT_FORBID_REUSE, 1L), "FORBID_REUSE");
    Leitura leitura{&mensagem};
    Confere(curl_easy_setopt(c, CURLOPT_READFUNCTION, LeCorpo), "READFUNCTION");
    Confere(curl_easy_setopt(c, CURLOPT_READDATA, &leitura), "READDATA");
    Confere(curl_easy_setopt(c, CURLOPT_UPLOAD, 1L), "UPLOAD");
    const CURLcode r = curl_easy_perform(c);
    if (r != CURLE_OK) {
        long resposta = 0;
        curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &resposta);
        GravaLogFuncao(
            u"EnviaEmail"_s,
            u"smtp %1:%2: %3"_s.arg(config.host, QString::number(config.porta),
                                    progresso.Relato(r, erro, resposta, FormasDaSenha(config.usuario, config.senha))),
            false);
        throw Exception(TextoFalhaEmail(r, resposta, progresso, config));
    }
    avisa(TEtapaEmail::Concluido);
}

void DesviaPortaSmtp(int portaPadrao, int portaReal)
{
    QMutexLocker trava(&g_desviosMutex);
    if (portaReal > 0)
        g_desvios.insert(portaPadrao, portaReal);
    else
        g_desvios.remove(portaPadrao);
}
