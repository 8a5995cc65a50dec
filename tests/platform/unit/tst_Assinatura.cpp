#include "PkiTeste.h"
#include "TestSupport.h"
#include "ssl/AssinaturaXml.h"
#include "ssl/Certificado.h"

#include <QDir>
#include <QFile>
#include <QProcess>

using namespace Qt::StringLiterals;

namespace {
const QByteArray kDocumento =
    "<MDFe xmlns=\"http://www.portalfiscal.inf.br/mdfe\"><infMDFe versao=\"3.00\" "
    "Id=\"MDFe35250111222333000181580010000000011000000019\"><ide><cUF>35</cUF>"
    "<xObs>Caf\xc3\xa9 &amp; a\xc3\xa7\xc3\xba" "car</xObs></ide>\n  <emit><CNPJ>11222333000181</CNPJ></emit>"
    "</infMDFe></MDFe>";

std::unique_ptr<TCertificado> Cliente()
{
    return TCertificado::DePfx(TPkiTeste::Instancia().ClientePfx, TPkiTeste::kSenha);
}

// Runs the command-line verifier, trusting only the test CA.
int VerificaNaLinhaDeComando(const QByteArray &xml, QString *saida = nullptr)
{
    const QString arquivo = QDir(PastaBaseTeste()).filePath(u"assinado.xml"_s);
    QFile f(arquivo);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(xml);
    f.close();
    QProcess p;
    p.start(u"xmlsec1"_s, {u"--verify"_s, u"--trusted-pem"_s, TPkiTeste::Instancia().ArquivoCA,
                           u"--id-attr:Id"_s, u"http://www.portalfiscal.inf.br/mdfe:infMDFe"_s, arquivo});
    EXPECT_TRUE(p.waitForFinished(30000));
    if (saida)
        *saida = QString::fromUtf8(p.readAllStandardError());
    return p.exitCode();
}
} // namespace

TEST(AssinaturaXml, VerificaNaLinhaDeComandoEFalhaComUmByteMudado)
{
    const QByteArray assinado = AssinarXml(kDocumento, *Cliente(), u"MDFe"_s, u"infMDFe"_s);
    QString saida;
    EXPECT_EQ(VerificaNaLinhaDeComando(assinado, &saida), 0) << saida.toStdString();

    QByteArray mudado = assinado;
    mudado.replace("<cUF>35</cUF>", "<cUF>36</cUF>");
    ASSERT_NE(mudado, assinado);
    EXPECT_NE(VerificaNaLinhaDeComando(mudado), 0);
}

TEST(AssinaturaXml, FormaDaAssinatura)
{
    const QByteArray assinado = AssinarXml(kDocumento, *Cliente(), u"MDFe"_s, u"infMDFe"_s);
    // Signed content untouched (no reformatting, no declaration added), Signature last in MDFe.
    EXPECT_TRUE(assinado.startsWith(kDocumento.left(kDocumento.indexOf("</infMDFe>") + 10)));
    EXPECT_TRUE(assinado.endsWith("</Signature></MDFe>"));
    EXPECT_FALSE(assinado.startsWith("<?xml"));
    for (const char *parte : {"<CanonicalizationMethod Algorithm=\"http://www.w3.org/TR/2001/REC-xml-c14n-20010315\"/>",
                              "<SignatureMethod Algorithm=\"http://www.w3.org/2000/09/xmldsig#rsa-sha1\"/>",
                              "<Reference URI=\"#MDFe35250111222333000181580010000000011000000019\">",
                              "<Transform Algorithm=\"http://www.w3.org/2000/09/xmldsig#enveloped-signature\"/>",
                              "<DigestMethod Algorithm=\"http://www.w3.org/2000/09/xmldsig#sha1\"/>",
                              "<X509Certificate>"})
        EXPECT_TRUE(assinado.contains(parte)) << parte;

    QString msg;
    EXPECT_TRUE(VerificarAssinaturaXml(assinado, msg, u"infMDFe"_s)) << msg.toStdString();
    QByteArray mudado = assinado;
    mudado.replace("<CNPJ>11222333000181</CNPJ>", "<CNPJ>11222333000182</CNPJ>");
    EXPECT_FALSE(VerificarAssinaturaXml(mudado, msg));
    EXPECT_FALSE(msg.isEmpty());
    EXPECT_FALSE(VerificarAssinaturaXml(kDocumento, msg));
    EXPECT_EQ(msg, u"Assinatura não encontrada no XML."_s);
}

TEST(AssinaturaXml, PreencheEsqueletoExistenteEComDeclaracao)
{
    QByteArray comEsqueleto = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + kDocumento;
    comEsqueleto.replace("</MDFe>",
        "<Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\"><SignedInfo>"
        "<CanonicalizationMethod Algorithm=\"http://www.w3.org/TR/2001/REC-xml-c14n-20010315\"/>"
        "<SignatureMethod Algorithm=\"http://www.w3.org/2000/09/xmldsig#rsa-sha1\"/>"
        "<Reference URI=\"#MDFe35250111222333000181580010000000011000000019\"><Transforms>"
        "<Transform Algorithm=\"http://www.w3.org/2000/09/xmldsig#enveloped-signature\"/>"
        "<Transform Algorithm=\"http://www.w3.org/TR/2001/REC-xml-c14n-20010315\"/></Transforms>"
        "<DigestMethod Algorithm=\"http://www.w3.org/2000/09/xmldsig#sha1\"/><DigestValue></DigestValue>"
        "</Reference></SignedInfo><SignatureValue></SignatureValue><KeyInfo><X509Data><X509Certificate>"
        "</X509Certificate></X509Data></KeyInfo></Signature></MDFe>");
    const QByteArray assinado = AssinarXml(comEsqueleto, *Cliente(), u"MDFe"_s, u"infMDFe"_s);
    EXPECT_TRUE(assinado.startsWith("<?xml"));
    EXPECT_EQ(assinado.count("<Signature "), 1);
    EXPECT_FALSE(assinado.contains("<DigestValue></DigestValue>"));
    EXPECT_EQ(VerificaNaLinhaDeComando(assinado), 0);
}

// Certificates signed with in turn, each loaded afresh (so a freed one's address may come
// back): every document carries the certificate it was signed with. The two share the key.
TEST(AssinaturaXml, CadaDocumentoLevaOCertificadoQueAssinou)
{
    const TPkiTeste &pki = TPkiTeste::Instancia();
    for (const QByteArray &pfx : {pki.ClientePfx, pki.ClienteVencidoPfx, pki.ClientePfx, pki.ClienteVencidoPfx}) {
        const auto cert = TCertificado::DePfx(pfx, TPkiTeste::kSenha);
        const QByteArray assinado = AssinarXml(kDocumento, *cert, u"MDFe"_s, u"infMDFe"_s);
        const qsizetype inicio = assinado.indexOf("<X509Certificate>") + 17;
        const QByteArray embutido = assinado.mid(inicio, assinado.indexOf("</X509Certificate>") - inicio)
                                        .replace('\n', QByteArray()).replace('\r', QByteArray());
        EXPECT_EQ(QByteArray::fromBase64(embutido), cert->CertificadoDer());
        QString msg;
        EXPECT_TRUE(VerificarAssinaturaXml(assinado, msg, u"infMDFe"_s)) << msg.toStdString();
    }
}

TEST(AssinaturaXml, Erros)
{
    const auto cert = Cliente();
    EXPECT_TRUE(mensagemDe<ESSLException>([&] { AssinarXml("<a>", *cert, {}, {}); })
                    .startsWith(u"XML inválido para assinatura"_s));
    EXPECT_EQ(mensagemDe<ESSLException>([&] { AssinarXml(kDocumento, *cert, u"MDFe"_s, u"infCTe"_s); }),
              u"Elemento a assinar não encontrado: infCTe"_s);
    // A document type with entities is refused, never expanded into the signed text.
    const QByteArray comEntidade = "<!DOCTYPE a [<!ENTITY x SYSTEM \"file:///etc/passwd\">]><a Id=\"i\">&x;</a>";
    EXPECT_EQ(mensagemDe<ESSLException>([&] { AssinarXml(comEntidade, *cert, {}, u"a"_s); }),
              u"XML inválido para assinatura: declaração DOCTYPE não é aceita."_s);
}
