/*
 * Collects an e-mail's recipients, texts and attachments, then hands them to EnviaEmail. The Add
 * and Set methods only store; Send checks the lists, builds the settings and message once and
 * repeats that same pair on each attempt. Clear empties the message but leaves the connection
 * settings and sender for the next one.
 */
#include "motor/MailDFe.h"

#include "Exception.h"
#include "mail/Email.h"
#include "util/GravacaoArquivo.h"

#include <QDir>
#include <QFileInfo>

using namespace Qt::StringLiterals;

TMailDFe::TMailDFe() = default;
TMailDFe::~TMailDFe() = default;

void TMailDFe::Clear()
{
    m_para.clear();
    m_copia.clear();
    m_copiaOculta.clear();
    m_responderPara.clear();
    m_assunto.clear();
    m_corpo.clear();
    m_textoAlternativo.clear();
    ClearAttachments();
}

void TMailDFe::AddAddress(const QString &email)
{
    // Blank addresses are dropped here, so an empty m_para in Send means that no usable recipient
    // was given.
    if (!email.trimmed().isEmpty())
        m_para << email.trimmed();
}

void TMailDFe::AddCC(const QString &email)
{
    if (!email.trimmed().isEmpty())
        m_copia << email.trimmed();
}

void TMailDFe::AddBCC(const QString &email)
{
    if (!email.trimmed().isEmpty())
        m_copiaOculta << email.trimmed();
}

void TMailDFe::AddReplyTo(const QString &email)
{
    if (!email.trimmed().isEmpty())
        m_responderPara << email.trimmed();
}

void TMailDFe::ClearAttachments()
{
    m_anexos.clear();
    // Destroying the QTemporaryDir deletes the copies written by AddAttachment, so the paths are
    // dropped along with it. Files listed by AddAttachmentFile stay on disk.
    m_pastaAnexos.reset();
}

void TMailDFe::AddAttachment(const QByteArray &dados, const QString &nome)
{
    if (!m_pastaAnexos) {
        m_pastaAnexos = std::make_unique<QTemporaryDir>();
        if (!m_pastaAnexos->isValid())
            throw Exception(u"Não foi possível preparar o anexo \"%1\"."_s.arg(nome));
    }
    // Directories in the name are cut off: "a/b.xml" becomes "b.xml". With two attachments listed,
    // "pasta/" has no file part and becomes "anexo3".
    QString arquivo = QFileInfo(nome).fileName();
    if (arquivo.isEmpty() || arquivo == u".."_s)
        arquivo = u"anexo%1"_s.arg(m_anexos.size() + 1);
    const QString caminho = QDir(m_pastaAnexos->path()).filePath(arquivo);
    try {
        GravaArquivo(caminho, dados);
    } catch (const EArquivoNaoGravado &e) {
        throw Exception(u"Não foi possível preparar o anexo \"%1\": %2"_s.arg(arquivo, e.Message()));
    }
    // Listed only after the write succeeded, so a failed attachment leaves the list as it was.
    m_anexos << caminho;
}

void TMailDFe::AddAttachmentFile(const QString &arquivo)
{
    m_anexos << arquivo;
}

TConfigSmtp TMailDFe::ConfigSmtp() const
{
    TConfigSmtp c;
    c.host = Host;
    c.porta = Port;
    c.usuario = Username;
    c.senha = Password;
    c.seguranca = SSL ? TSegurancaSmtp::TlsImplicito : TSegurancaSmtp::StartTls;
    c.arquivoCA = ArquivoCA;
    return c;
}

TEmail TMailDFe::Mensagem() const
{
    TEmail e;
    e.remetente = From;
    e.nomeRemetente = FromName;
    e.para = m_para;
    e.copia = m_copia;
    e.assunto = m_assunto;
    // One body is sent: the alternative text replaces the SetBody text when both are set.
    e.corpo = m_textoAlternativo.isEmpty() ? m_corpo : m_textoAlternativo;
    e.anexos = m_anexos;
    return e;
}

void TMailDFe::Send()
{
    // Mensagem copies neither this list nor the reply-to one; without these checks the mail would
    // leave without them unnoticed.
    if (!m_copiaOculta.isEmpty())
        throw Exception(u"Envio com cópia oculta não é suportado."_s);
    if (!m_responderPara.isEmpty())
        throw Exception(u"Endereço de resposta não é suportado."_s);
    if (m_para.isEmpty())
        throw Exception(u"Nenhum destinatário informado."_s);
    const TConfigSmtp config = ConfigSmtp();
    const TEmail email = Mensagem();
    // Zero or a negative setting still gives one attempt. With 3, the first two failures are
    // swallowed and the third is rethrown.
    const int tentativas = qMax(1, Tentativas);
    for (int i = 1;; ++i) {
        try {
            EnviaEmail(config, email);
            return;
        } catch (const Exception &) {
            if (i >= tentativas)
                throw;
        }
    }
}
