#include "ZORoXmlDocument.h"
#include "motor/MailDFe.h"
#include "servicos/ROZaZEDo.h"
#include "util/GravacaoArquivo.h"
#include "zcnGerador.h"

#include "LimiteTamanhoArquivo.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cerrno>
#include <functional>

using namespace Qt::StringLiterals;

namespace {

// An XML text of about `tamanho` bytes.
QString XmlDe(qsizetype tamanho)
{
    return u"<r>"_s + QString(tamanho, u'x') + u"</r>"_s;
}

QStringList NomesNaPasta(const QString &pasta)
{
    return QDir(pasta).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

} // namespace

// Each writer of documents, its write cut by the process's file-size limit (as a full disk or a
// quota cuts it): the old file stays byte for byte, no temporary file is left, and the failure
// names the file and the system's reason, whatever a log handler says. Below the limit the new
// text lands whole.
TEST(GravacaoDocumentos, EscritaCortadaGuardaOArquivoAntigo)
{
    auto componente = TREZaVOv::Novo<TROZaZEDo>();
    QStringList log;
    // A handler that absorbs every error: a file not written is not one it may absorb.
    componente->OnGerarLog = [&](const QString &linha, bool &tratado) {
        log << linha;
        tratado = true;
    };
    struct Caso
    {
        const char *nome;
        std::function<void(const QString &caminho, const QString &xml)> grava;
    };
    const Caso casos[] = {
        {"componente", [&](const QString &c, const QString &xml) { componente->Gravar(c, xml, {}, true); }},
        {"gerador",
         [](const QString &c, const QString &xml) {
             TGerador g;
             g.ArquivoFormatoXML = xml;
             g.SalvarArquivo(c);
         }},
        {"documento_xml",
         [](const QString &c, const QString &xml) {
             TZORoXmlDocument doc;
             doc.LoadFromXml(xml.toUtf8());
             doc.SaveToFile(c);
         }},
    };
    for (const Caso &caso : casos) {
        for (const qsizetype tamanho : {qsizetype(3000), qsizetype(9000), qsizetype(300000)}) {
            SCOPED_TRACE(std::string(caso.nome) + " " + std::to_string(tamanho));
            QTemporaryDir pasta;
            const QString caminho = pasta.filePath(u"35240311222333000181580010000000011000000010-mdfe.xml"_s);
            const QByteArray antigo = QByteArray(5000, 'a');
            {
                QFile f(caminho);
                ASSERT_TRUE(f.open(QIODevice::WriteOnly));
                ASSERT_EQ(f.write(antigo), antigo.size());
            }
            log.clear();
            QString erro;
            {
                LimiteTamanhoArquivo limite(4096);
                try {
                    caso.grava(caminho, XmlDe(tamanho));
                } catch (const EArquivoNaoGravado &e) {
                    erro = e.Message();
                }
            }
            EXPECT_EQ(NomesNaPasta(pasta.path()), QStringList{QFileInfo(caminho).fileName()});
            if (tamanho < 4000) {
                EXPECT_EQ(erro, QString());
                EXPECT_TRUE(LeArquivo(caminho).contains(XmlDe(tamanho).toUtf8()));
                continue;
            }
            EXPECT_EQ(LeArquivo(caminho), antigo);
            EXPECT_EQ(erro, MensagemArquivoNaoGravado(caminho, DescricaoErroSistema(EFBIG)));
            if (caso.nome == std::string("componente")) {
                EXPECT_EQ(log, QStringList{u"ERRO: "_s + erro});
            }
        }
    }
}

// An e-mail attachment cut on its way to the disk is not sent cut: the attachment fails, naming
// its file and why.
TEST(GravacaoDocumentos, AnexoCortadoNaoSegue)
{
    TMailDFe mail;
    QString erro;
    {
        LimiteTamanhoArquivo limite(4096);
        erro = mensagemDe<Exception>([&] { mail.AddAttachment(QByteArray(9000, 'x'), u"chave-mdfe.xml"_s); });
    }
    EXPECT_TRUE(erro.startsWith(u"Não foi possível preparar o anexo \"chave-mdfe.xml\": Não foi possível gravar o "
                                "arquivo \""_s))
        << erro.toStdString();
    EXPECT_TRUE(erro.endsWith(u"/chave-mdfe.xml\": "_s + DescricaoErroSistema(EFBIG) + u"."_s)) << erro.toStdString();
    EXPECT_TRUE(mail.Anexos().isEmpty());
    mail.AddAttachment(QByteArray(9000, 'x'), u"chave-mdfe.xml"_s);
    ASSERT_EQ(mail.Anexos().size(), 1);
    EXPECT_EQ(LeArquivo(mail.Anexos().first()), QByteArray(9000, 'x'));
}
