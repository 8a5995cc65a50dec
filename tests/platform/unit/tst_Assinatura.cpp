/*
 * Drives AssinarXml, VerificarAssinaturaXml and ConferirAssinaturaDeResposta with keys and
 * certificates from TPkiTeste, and uses the xmlsec1 program as a second opinion on the bytes. A
 * typical test signs a small document, swaps pieces of text in the result and compares the outcome
 * and the exact message. The first helpers pass documents to xmlsec1 through files under
 * PastaBaseTeste; their names are fixed, so a call overwrites what the one before left. The later
 * helpers build an authority's answer and sign it, with or without a Signature template already
 * inside. Searches and replacements work on literal text, so a change to a sample document must be
 * carried to the strings looked for in it.
 */
#include "PkiTeste.h"
#include "TestSupport.h"
#include "EsperaProcesso.h"
#include "ssl/AssinaturaXml.h"
#include "ssl/Certificado.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>

#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/evp.h>

#include <utility>

using namespace Qt::StringLiterals;

namespace {
// The accented letters, the &amp; and the line break before emit are there because
// canonicalisation must carry them through unchanged in meaning. The literal is split before "car"
// because a hex escape takes as many hex digits as follow it: joined, \xba would swallow the "ca"
// too.
const QByteArray kDocumento =
    "<MDFe xmlns=\"http://www.portalfiscal.inf.br/mdfe\"><infMDFe versao=\"3.00\" "
    "Id=\"MDFe35250111222333000181580010000000011000000019\"><ide><cUF>35</cUF>"
    "<xObs>Caf\xc3\xa9 &amp; a\xc3\xa7\xc3\xba" "car</xObs></ide>\n  <emit><CNPJ>11222333000181</CNPJ></emit>"
    "</infMDFe></MDFe>";

// Loads the PFX afresh on each call and hands ownership to the caller. In calls such as
// AssinarXml(..., *Cliente(), ...) the temporary lives until the end of the full expression, so
// the reference stays good for the whole signing.
std::unique_ptr<TCertificado> Cliente()
{
    return TCertificado::DePfx(TPkiTeste::Instancia().ClientePfx, TPkiTeste::kSenha);
}

// Runs the command-line verifier, trusting only the test CA.
int VerificaNaLinhaDeComando(const QByteArray &xml, QString *saida = nullptr)
{
    // The same file is rewritten on every call: WriteOnly truncates it, so a shorter document
    // leaves no tail of a longer one.
    const QString arquivo = QDir(PastaBaseTeste()).filePath(u"assinado.xml"_s);
    QFile f(arquivo);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(xml);
    // Closing flushes the buffer; without it xmlsec1 could open an incomplete file.
    f.close();
    QProcess p;
    // With no DTD, nothing tells xmlsec1 that Id is an identifier. The --id-attr option says so
    // for infMDFe in its namespace, and without it a Reference such as "#MDFe3525..." would find
    // no element.
    p.start(u"xmlsec1"_s, {u"--verify"_s, u"--trusted-pem"_s, TPkiTeste::Instancia().ArquivoCA,
                           u"--id-attr:Id"_s, u"http://www.portalfiscal.inf.br/mdfe:infMDFe"_s, arquivo});
    EXPECT_TRUE(EsperaProcesso(p, 30000));
    if (saida)
        *saida = QString::fromUtf8(p.readAllStandardError());
    // Zero means that xmlsec1 accepted the signature; callers compare against that and use the
    // error output only to explain a failure.
    return p.exitCode();
}

// An empty Signature, unindented or indented as the document writer lays it out.
QByteArray Esqueleto(const QByteArray &uri, const QByteArray &digest = "http://www.w3.org/2000/09/xmldsig#sha1",
                     const QByteArray &metodo = "http://www.w3.org/2000/09/xmldsig#rsa-sha1", bool recuado = false)
{
    // The same inclusive C14N identifier serves both the CanonicalizationMethod and the last
    // Transform.
    const QByteArray c14n = "http://www.w3.org/TR/2001/REC-xml-c14n-20010315";
    // The run length of "@" is the depth of the next line: "@@" before CanonicalizationMethod
    // becomes a line break and four spaces. An "@" inside uri, digest or metodo would be taken for
    // a marker as well, so those values must not contain one.
    QByteArray xml = "<Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\">@<SignedInfo>@@"
                     "<CanonicalizationMethod Algorithm=\"" + c14n + "\"/>@@<SignatureMethod Algorithm=\"" + metodo
                   + "\"/>@@<Reference URI=\"" + uri + "\">@@@<Transforms>@@@@<Transform Algorithm=\""
                     "http://www.w3.org/2000/09/xmldsig#enveloped-signature\"/>@@@@<Transform Algorithm=\"" + c14n
                   + "\"/>@@@</Transforms>@@@<DigestMethod Algorithm=\"" + digest + "\"/>@@@<DigestValue>"
                   + (recuado ? "\n        " : "") + "</DigestValue>@@</Reference>@</SignedInfo>@<SignatureValue/>@"
                     "<KeyInfo>@@<X509Data>@@@<X509Certificate/>@@</X509Data>@</KeyInfo>\n</Signature>";
    // Each "@" opens a line one step deeper than the one before it in the layout.
    QByteArray saida;
    for (qsizetype i = 0; i < xml.size(); ++i) {
        if (xml.at(i) != '@') {
            saida += xml.at(i);
            continue;
        }
        // Counts the whole run of markers, so that "@@@" gives one line break and six spaces, not
        // three line breaks.
        int nivel = 0;
        while (i < xml.size() && xml.at(i) == '@') {
            ++nivel;
            ++i;
        }
        // The inner loop stopped on the first character after the run. Stepping back lets the
        // outer ++i land on it again; otherwise that character, usually a "<", would be lost.
        --i;
        // Unindented, the markers simply vanish and the elements touch each other.
        if (recuado)
            saida += '\n' + QByteArray(2 * nivel, ' ');
    }
    // The line break before the closing tag is written literally in the template, not as a marker,
    // so the unindented form has to remove it here.
    return recuado ? saida : saida.replace("\n</Signature>", "</Signature>");
}

// What the command-line signer makes of the document, with the test key and certificate.
QByteArray AssinaNaLinhaDeComando(const QByteArray &xml, const QString &elementoComId)
{
    // Writes the template to modelo.xml, lets xmlsec1 fill its empty Signature and returns the
    // content of assinado-cli.xml. The input must already hold a Signature, since --sign fills a
    // template and does not create one.
    const QDir pasta(PastaBaseTeste());
    QFile f(pasta.filePath(u"modelo.xml"_s));
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(xml);
    f.close();
    const TPkiTeste &pki = TPkiTeste::Instancia();
    QProcess p;
    // xmlsec1 takes the key and its certificate as one argument, separated by a comma. The
    // certificate has to go along for X509Certificate to be filled.
    p.start(u"xmlsec1"_s, {u"--sign"_s, u"--privkey-pem"_s, pki.ArquivoClienteChavePem + u","_s + pki.ArquivoClienteCertPem,
                           u"--id-attr:Id"_s, elementoComId, u"--output"_s, pasta.filePath(u"assinado-cli.xml"_s),
                           f.fileName()});
    EXPECT_TRUE(EsperaProcesso(p, 30000));
    // The output name is reused between calls, so a file from an earlier call may still be there;
    // the exit code is what shows that this run produced it.
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    QFile saida(pasta.filePath(u"assinado-cli.xml"_s));
    EXPECT_TRUE(saida.open(QIODevice::ReadOnly));
    return saida.readAll();
}

// The document without its XML declaration and final line breaks, as the two signers end it differently.
QByteArray SemDeclaracao(QByteArray xml)
{
    // Removes up to and including "?>", whose 2 characters are added to its index. It runs before
    // the trimming below, so that a line break between the declaration and the root becomes a
    // leading one and is dropped too.
    if (xml.startsWith("<?xml"))
        xml.remove(0, xml.indexOf("?>") + 2);
    while (xml.startsWith('\n'))
        xml.remove(0, 1);
    // Only line breaks outside the root are trimmed. Whitespace inside the document is part of
    // what is compared and stays.
    while (xml.endsWith('\n'))
        xml.chop(1);
    return xml;
}
} // namespace

// cUF lies inside infMDFe, the signed element, so turning 35 into 36 changes the digest while the
// XML stays well formed: the refusal comes from the signature and not from the parser.
TEST(AssinaturaXml, VerificaNaLinhaDeComandoEFalhaComUmByteMudado)
{
    const QByteArray assinado = AssinarXml(kDocumento, *Cliente(), u"MDFe"_s, u"infMDFe"_s);
    QString saida;
    EXPECT_EQ(VerificaNaLinhaDeComando(assinado, &saida), 0) << saida.toStdString();

    QByteArray mudado = assinado;
    mudado.replace("<cUF>35</cUF>", "<cUF>36</cUF>");
    // Stops here if the text to change was not found, for then the check below would be run on the
    // untouched document.
    ASSERT_NE(mudado, assinado);
    EXPECT_NE(VerificaNaLinhaDeComando(mudado), 0);
}

TEST(AssinaturaXml, FormaDaAssinatura)
{
    // The prefix compared below ends just after </infMDFe>, whose 10 characters are added to its
    // index, so it spans the whole signed element together with the opening tag of MDFe.
    const QByteArray assinado = AssinarXml(kDocumento, *Cliente(), u"MDFe"_s, u"infMDFe"_s);
    // Signed content untouched (no reformatting, no declaration added), Signature last in MDFe.
    EXPECT_TRUE(assinado.startsWith(kDocumento.left(kDocumento.indexOf("</infMDFe>") + 10)));
    // Signature directly followed by </MDFe> shows that it was inserted as the last child, with no
    // whitespace added around it.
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
    // The number inside emit is also under the signature. This call names no element, so the
    // refusal must come from the digest and not from the check on the element's name.
    QByteArray mudado = assinado;
    mudado.replace("<CNPJ>11222333000181</CNPJ>", "<CNPJ>11222333000182</CNPJ>");
    EXPECT_FALSE(VerificarAssinaturaXml(mudado, msg));
    EXPECT_FALSE(msg.isEmpty());
    // A document never signed is told apart from one whose signature fails by its own message.
    EXPECT_FALSE(VerificarAssinaturaXml(kDocumento, msg));
    EXPECT_EQ(msg, u"Assinatura não encontrada no XML."_s);
}

// When the target already holds a Signature, AssinarXml must fill that one and not append another.
// The declaration at the start must survive as well, as opposed to FormaDaAssinatura, where none
// may appear.
TEST(AssinaturaXml, PreencheEsqueletoExistenteEComDeclaracao)
{
    QByteArray comEsqueleto = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + kDocumento;
    comEsqueleto.replace("</MDFe>", Esqueleto("#MDFe35250111222333000181580010000000011000000019") + "</MDFe>");
    const QByteArray assinado = AssinarXml(comEsqueleto, *Cliente(), u"MDFe"_s, u"infMDFe"_s);
    EXPECT_TRUE(assinado.startsWith("<?xml"));
    // The space after the name matters: "<Signature " does not match SignatureMethod or
    // SignatureValue, so exactly one element is counted.
    EXPECT_EQ(assinado.count("<Signature "), 1);
    // An empty digest can be written as a pair of tags or as a single closed tag, so both
    // spellings are ruled out.
    EXPECT_FALSE(assinado.contains("<DigestValue></DigestValue>"));
    EXPECT_FALSE(assinado.contains("<DigestValue/>"));
    EXPECT_EQ(VerificaNaLinhaDeComando(assinado), 0);
}

// Certificates signed with in turn, each loaded afresh (so a freed one's address may come
// back): every document carries the certificate it was signed with. The two share the key.
TEST(AssinaturaXml, CadaDocumentoLevaOCertificadoQueAssinou)
{
    const TPkiTeste &pki = TPkiTeste::Instancia();
    // The two certificates alternate, so anything kept from the previous round would show up as
    // the wrong certificate in the next one.
    for (const QByteArray &pfx : {pki.ClientePfx, pki.ClienteVencidoPfx, pki.ClientePfx, pki.ClienteVencidoPfx}) {
        const auto cert = TCertificado::DePfx(pfx, TPkiTeste::kSenha);
        const QByteArray assinado = AssinarXml(kDocumento, *cert, u"MDFe"_s, u"infMDFe"_s);
        // Skips the 17 characters of the opening tag, so that the slice holds only the Base64
        // text; its line breaks are taken out before decoding.
        const qsizetype inicio = assinado.indexOf("<X509Certificate>") + 17;
        const QByteArray embutido = assinado.mid(inicio, assinado.indexOf("</X509Certificate>") - inicio)
                                        .replace('\n', QByteArray()).replace('\r', QByteArray());
        // This is the check that tells the two apart. As they share the key, the signature below
        // would verify with either certificate embedded.
        EXPECT_EQ(QByteArray::fromBase64(embutido), cert->CertificadoDer());
        QString msg;
        EXPECT_TRUE(VerificarAssinaturaXml(assinado, msg, u"infMDFe"_s)) << msg.toStdString();
    }
}

// The verifier says whose a signature is: the certificate it carries, read as one, and the element
// it covers. A key given as its bare value, with no certificate, names no one and is refused.
TEST(AssinaturaXml, DizDeQuemEAAssinatura)
{
    // First, two companies sign the same document and the signer reported must follow the
    // certificate; then the certificate is swapped for the bare public key.
    const TPkiTeste &pki = TPkiTeste::Instancia();
    const QString id = u"MDFe35250111222333000181580010000000011000000019"_s;
    for (const auto &[pfx, cnpj] : {std::pair{pki.ClientePfx, TPkiTeste::kCnpjCliente},
                                    std::pair{pki.OutraEmpresaPfx, TPkiTeste::kCnpjOutraEmpresa}}) {
        SCOPED_TRACE(cnpj);
        const auto cert = TCertificado::DePfx(pfx, TPkiTeste::kSenha);
        QString msg;
        const auto assinante = VerificarAssinaturaXml(AssinarXml(kDocumento, *cert, u"MDFe"_s, u"infMDFe"_s), msg,
                                                      u"infMDFe"_s);
        ASSERT_TRUE(assinante) << msg.toStdString();
        EXPECT_EQ(assinante->Dados.CNPJ, QString::fromLatin1(cnpj));
        EXPECT_EQ(assinante->CertificadoDer, cert->CertificadoDer());
        EXPECT_EQ(assinante->Id, id);
    }

    const auto cert = Cliente();
    QByteArray assinado = AssinarXml(kDocumento, *cert, u"MDFe"_s, u"infMDFe"_s);
    // Gives one RSA parameter of the certificate's key as Base64 of its big-endian bytes, the form
    // that Modulus and Exponent use. Since bn starts null, EVP_PKEY_get_bn_param allocates it, and
    // it must be released with BN_free once its bytes are copied.
    const auto base64 = [&](const char *parametro) {
        BIGNUM *bn = nullptr;
        EXPECT_EQ(EVP_PKEY_get_bn_param(static_cast<EVP_PKEY *>(cert->ChaveNativa()), parametro, &bn), 1);
        QByteArray bytes(BN_num_bytes(bn), '\0');
        BN_bn2bin(bn, reinterpret_cast<unsigned char *>(bytes.data()));
        BN_free(bn);
        return bytes.toBase64();
    };
    const qsizetype de = assinado.indexOf("<X509Data>");
    // The 11 added are the length of </X509Data>, so the closing tag is replaced along with the
    // rest.
    const qsizetype ate = assinado.indexOf("</X509Data>") + 11;
    // indexOf gives -1 when the tag is missing, and replacing from there would damage the document
    // instead of preparing the case.
    ASSERT_TRUE(de > 0 && ate > de);
    // KeyInfo is outside both the signed element and SignedInfo, so this swap leaves the digest
    // and the signature value correct. The refusal can only come from the lack of a certificate.
    assinado.replace(de, ate - de,
                     "<KeyValue><RSAKeyValue><Modulus>" + base64(OSSL_PKEY_PARAM_RSA_N) + "</Modulus><Exponent>"
                         + base64(OSSL_PKEY_PARAM_RSA_E) + "</Exponent></RSAKeyValue></KeyValue>");
    QString msg;
    EXPECT_FALSE(VerificarAssinaturaXml(assinado, msg, u"infMDFe"_s));
    EXPECT_EQ(msg, u"A assinatura não traz o certificado de quem assinou."_s);
}

TEST(AssinaturaXml, Erros)
{
    const auto cert = Cliente();
    // Only the start of the message is compared, because what follows is the detail of the parsing
    // error for this unclosed tag.
    EXPECT_TRUE(mensagemDe<ESSLException>([&] { AssinarXml("<a>", *cert, {}, {}); })
                    .startsWith(u"XML inválido para assinatura"_s));
    // The document is well formed here, so the failure is in the search for the element, and the
    // message carries the name asked for.
    EXPECT_EQ(mensagemDe<ESSLException>([&] { AssinarXml(kDocumento, *cert, u"MDFe"_s, u"infCTe"_s); }),
              u"Elemento a assinar não encontrado: infCTe"_s);
    // A document type with entities is refused, never expanded into the signed text.
    const QByteArray comEntidade = "<!DOCTYPE a [<!ENTITY x SYSTEM \"file:///etc/passwd\">]><a Id=\"i\">&x;</a>";
    EXPECT_EQ(mensagemDe<ESSLException>([&] { AssinarXml(comEntidade, *cert, {}, u"a"_s); }),
              u"XML inválido para assinatura: declaração DOCTYPE não é aceita."_s);
}

// The element the reader takes is the one the signature covers: a second element of the asked
// name (before, after or hidden in the signature), an identifier carried twice, or a signed
// element without one are refused with the reason, when verifying and when signing.
TEST(AssinaturaXml, EnvelopadoOuIdRepetidoERecusado)
{
    const auto cert = Cliente();
    const QByteArray id = "MDFe35250111222333000181580010000000011000000019";
    const QByteArray assinado = AssinarXml(kDocumento, *cert, u"MDFe"_s, u"infMDFe"_s);
    // Has no Id on purpose: it can be refused only for being a second infMDFe, not for repeating
    // an identifier.
    const QByteArray falso = "<infMDFe versao=\"3.00\"><ide><cUF>99</cUF></ide></infMDFe>";
    // The signed element exactly as it stands in the signed document, from its opening tag through
    // the 10 characters of </infMDFe>. Some cases move it elsewhere, still intact.
    const QByteArray inf = assinado.mid(assinado.indexOf("<infMDFe"),
                                        assinado.indexOf("</infMDFe>") + 10 - assinado.indexOf("<infMDFe"));
    QByteArray mudado = inf;
    mudado.replace("<cUF>35</cUF>", "<cUF>99</cUF>");
    // Starts from a fresh copy of the signed document each time and replaces every occurrence, so
    // "infMDFe" to "infCTe" renames the opening and the closing tag together.
    const auto troca = [&](const QByteArray &de, const QByteArray &para) {
        QByteArray x = assinado;
        x.replace(de, para);
        return x;
    };
    const QString repetido = u"O identificador %1 aparece mais de uma vez no XML."_s.arg(QString::fromLatin1(id));
    const QString dois = u"O XML tem mais de um elemento infMDFe."_s;
    // In "assinado renomeado e outro lido" the altered infMDFe gets Id MDFe1, while the intact
    // one, renamed infCopia, keeps the signed Id after the Signature. The identifier then appears
    // once and the Reference still resolves, but to an element other than the one asked for, which
    // must count as no signature found.
    const struct
    {
        const char *nome;
        QByteArray xml;
        QString mensagem; // empty: valid
    } casos[] = {
        {"assinado", assinado, {}},
        {"sem Id antes do assinado", troca("<infMDFe", falso + "<infMDFe"), dois},
        {"sem Id depois do assinado", troca("</infMDFe>", "</infMDFe>" + falso), dois},
        {"assinado escondido na assinatura", troca(inf, mudado).replace("</KeyInfo>", "</KeyInfo><Object>" + inf + "</Object>"),
         repetido},
        {"outro elemento com o mesmo Id", troca("</MDFe>", "<extra Id=\"" + id + "\"/></MDFe>"), repetido},
        {"xml:id com o mesmo Id", troca("<ide>", "<ide xml:id=\"" + id + "\">"), repetido},
        {"assinado renomeado e outro lido",
         troca(inf, mudado).replace("<infMDFe", "<infMDFe Id=\"MDFe1\"").replace(" Id=\"" + id + "\"", "")
             .replace("</Signature>", "</Signature><copia>" + QByteArray(inf).replace("infMDFe", "infCopia") + "</copia>"),
         u"Assinatura não encontrada no XML."_s},
        {"sem Id", troca(" Id=\"" + id + "\"", ""), u"O elemento infMDFe não tem o atributo Id."_s},
        {"nenhum", troca("infMDFe", "infCTe"), u"Elemento infMDFe não encontrado no XML."_s},
    };
    for (const auto &caso : casos) {
        SCOPED_TRACE(caso.nome);
        QString msg;
        // An empty message in the table stands for success: the verifier must return a signer
        // exactly in those cases.
        EXPECT_EQ(VerificarAssinaturaXml(caso.xml, msg, u"infMDFe"_s).has_value(), caso.mensagem.isEmpty()) << caso.xml.toStdString();
        EXPECT_EQ(msg, caso.mensagem);
    }
    // Without an element named the identifiers are still checked.
    QString msg;
    // Index 4 is "outro elemento com o mesmo Id"; a case inserted before it would shift this to
    // another one.
    EXPECT_FALSE(VerificarAssinaturaXml(casos[4].xml, msg));
    EXPECT_EQ(msg, repetido);

    // Signing refuses what verifying would.
    QByteArray idDuplo = kDocumento;
    idDuplo.replace("</MDFe>", "<extra Id=\"" + id + "\"/></MDFe>");
    EXPECT_EQ(mensagemDe<ESSLException>([&] { AssinarXml(idDuplo, *cert, u"MDFe"_s, u"infMDFe"_s); }), repetido);
    // The added element has no Id, so here the count of infMDFe alone must stop the signing, with
    // the same message that the verifier gives.
    QByteArray doisInf = kDocumento;
    doisInf.replace("<infMDFe", falso + "<infMDFe");
    EXPECT_EQ(mensagemDe<ESSLException>([&] { AssinarXml(doisInf, *cert, u"MDFe"_s, u"infMDFe"_s); }), dois);
}

// Every form of document and Signature gives the bytes the command-line signer gives: a new
// Signature, empty ones as the document writer lays them out, one inside the signed element,
// and one with other algorithms. A new Signature is emptied again and given to the other signer.
TEST(AssinaturaXml, MesmosBytesQueALinhaDeComando)
{
    const QByteArray uriMdfe = "#MDFe35250111222333000181580010000000011000000019";
    const QByteArray declaracao = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    // Gathers what canonicalisation treats specially: an inherited namespace that nothing uses,
    // comments in and outside the signed element, quotes, "<" and a tab in an attribute, and
    // CDATA. C14N without comments drops the comments and turns the CDATA into escaped text.
    const QByteArray comNamespacesEComentario =
        "<MDFe xmlns=\"http://www.portalfiscal.inf.br/mdfe\" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">"
        "<!-- antes --><infMDFe versao=\"3.00\" Id=\"MDFe35250111222333000181580010000000011000000019\" "
        "xml:lang=\"pt\"><ide a=\"&quot;&lt;&#9;\"><!-- dentro --><cUF>35</cUF><xObs><![CDATA[1 < 2 & 3]]>"
        "</xObs></ide></infMDFe></MDFe>";
    const QByteArray evento =
        "<eventoMDFe xmlns=\"http://www.portalfiscal.inf.br/mdfe\" versao=\"3.00\"><infEvento "
        "Id=\"ID1101113525011122233300018158001000000001100000001901\"><cOrgao>35</cOrgao><tpAmb>2</tpAmb>"
        "</infEvento></eventoMDFe>";
    QByteArray esqueletoDentro = kDocumento;
    esqueletoDentro.replace("</infMDFe>", Esqueleto(uriMdfe) + "</infMDFe>");
    QByteArray recuado = kDocumento;
    recuado.replace("</MDFe>", "\n  " + Esqueleto(uriMdfe, "http://www.w3.org/2000/09/xmldsig#sha1",
                                                 "http://www.w3.org/2000/09/xmldsig#rsa-sha1", true) + "\n</MDFe>");
    // Asks for SHA-256 in the template, so the signer has to follow the algorithms written there
    // and not those it gives a new Signature.
    QByteArray outrosAlgoritmos = kDocumento;
    outrosAlgoritmos.replace("</MDFe>", Esqueleto(uriMdfe, "http://www.w3.org/2001/04/xmlenc#sha256",
                                                  "http://www.w3.org/2001/04/xmldsig-more#rsa-sha256") + "</MDFe>");
    // An empty URI in a Reference means the whole document, so the digest covers MDFe and not only
    // infMDFe, although infMDFe is still the name passed to AssinarXml.
    QByteArray semUri = kDocumento;
    semUri.replace("</MDFe>", Esqueleto("") + "</MDFe>");

    const QString infMDFe = u"http://www.portalfiscal.inf.br/mdfe:infMDFe"_s;
    const struct
    {
        const char *nome;
        QByteArray xml;
        // doc is the element that holds the Signature and inf the one signed, as AssinarXml takes
        // them. elementoComId is the same signed element as namespace:name, the form that
        // --id-attr needs.
        QString doc, inf, elementoComId;
    } casos[] = {
        {"nova", declaracao + kDocumento, u"MDFe"_s, u"infMDFe"_s, infMDFe},
        {"nova, namespaces, comentarios, CDATA", comNamespacesEComentario, u"MDFe"_s, u"infMDFe"_s, infMDFe},
        {"nova, evento", evento, u"eventoMDFe"_s, u"infEvento"_s, u"http://www.portalfiscal.inf.br/mdfe:infEvento"_s},
        {"nova, dentro do assinado", declaracao + kDocumento, u"infMDFe"_s, u"infMDFe"_s, infMDFe},
        {"vazia", declaracao + kDocumento.chopped(7) + Esqueleto(uriMdfe) + "</MDFe>", u"MDFe"_s, u"infMDFe"_s,
         infMDFe},
        {"vazia, recuada", declaracao + recuado, u"MDFe"_s, u"infMDFe"_s, infMDFe},
        {"vazia, dentro do assinado", declaracao + esqueletoDentro, u"infMDFe"_s, u"infMDFe"_s, infMDFe},
        {"vazia, SHA-256", declaracao + outrosAlgoritmos, u"MDFe"_s, u"infMDFe"_s, infMDFe},
        {"vazia, documento inteiro", declaracao + semUri, u"MDFe"_s, u"infMDFe"_s, infMDFe},
    };
    // The back reference makes the closing tag match the opening one. Only the three elements that
    // a signer fills are covered, so the rest of the Signature is kept as our signer wrote it.
    static const QRegularExpression preenchido(u"<(DigestValue|SignatureValue|X509Certificate)>[^<]*</\\1>"_s);
    const auto cert = Cliente();
    for (const auto &caso : casos) {
        SCOPED_TRACE(caso.nome);
        const QByteArray nosso = AssinarXml(caso.xml, *cert, caso.doc, caso.inf);
        // A case without a Signature gives xmlsec1 nothing to fill, so our own result is emptied
        // and used as its template. The trip through QString is needed because the expression
        // works on text; the UTF-8 bytes come back the same.
        const QByteArray modelo = caso.xml.contains("<Signature")
            ? caso.xml : QString::fromUtf8(nosso).replace(preenchido, u"<\\1/>"_s).toUtf8();
        // Comparing bytes is possible because these RSA signatures use no random padding: the same
        // key over the same SignedInfo gives the same value. A difference in canonicalisation,
        // layout or algorithm therefore shows up here.
        EXPECT_EQ(SemDeclaracao(nosso).toStdString(),
                  SemDeclaracao(AssinaNaLinhaDeComando(modelo, caso.elementoComId)).toStdString());
        QString msg;
        EXPECT_TRUE(VerificarAssinaturaXml(nosso, msg)) << msg.toStdString();
    }
}

namespace {
// Names, in order, the element that carries the Signature, its child that must be signed, and the
// element with the date and time at which the certificate is judged.
const TAssinaturaDeResposta kEventoResposta{u"retEventoMDFe"_s, u"infEvento"_s, u"dhRegEvento"_s};
const TAssinaturaDeResposta kProtocoloResposta{u"protMDFe"_s, u"infProt"_s, u"dhRecbto"_s};
// Kept apart so that OndeAssinou can take exactly this declaration out of a signed protocol.
const QByteArray kNsResposta = "xmlns=\"http://www.portalfiscal.inf.br/mdfe\"";

// An authority's event answer, registered at that moment.
QByteArray RespostaSefaz(const QByteArray &momento = "2024-03-06T10:00:00-03:00")
{
    // Only infEvento has an Id, the one that ReferenciaResposta points to. The moment is a
    // parameter because it decides the date for which the certificate's validity is checked.
    return "<retEventoMDFe " + kNsResposta
        + " versao=\"3.00\"><infEvento Id=\"ID935240000000007\"><tpAmb>2</tpAmb>"
          "<verAplic>SVRS</verAplic><cOrgao>35</cOrgao><cStat>135</cStat><xMotivo>Evento registrado e vinculado a "
          "MDF-e</xMotivo><chMDFe>35240311222333000181580010000000011000000019</chMDFe><tpEvento>110112</tpEvento>"
          "<xEvento>Encerramento</xEvento><nSeqEvento>1</nSeqEvento><dhRegEvento>"
        + momento + "</dhRegEvento><nProt>935240000000007</nProt></infEvento></retEventoMDFe>";
}

// Signed on inf, the Signature in doc (the root when empty).
QByteArray AssinaResposta(const QByteArray &xml, const QByteArray &pfx = TPkiTeste::Instancia().SefazPfx,
                          const QString &inf = u"infEvento"_s, const QString &doc = {})
{
    return AssinarXml(xml, *TCertificado::DePfx(pfx, TPkiTeste::kSenha), doc, inf);
}

QByteArray TrocaResposta(QByteArray xml, const QByteArray &de, const QByteArray &para)
{
    // Fails the test when the text to change is absent; otherwise a case could run on an unaltered
    // answer. Like QByteArray::replace, it changes every occurrence.
    EXPECT_TRUE(xml.contains(de)) << de.toStdString();
    return xml.replace(de, para);
}

const QByteArray kC14nResposta = "http://www.w3.org/TR/2001/REC-xml-c14n-20010315";

// A Reference to the answer's infEvento waiting to be filled, with those transforms between the
// enveloped-signature and C14N ones.
QByteArray ReferenciaResposta(const QByteArray &transforms = {})
{
    // The extra transforms go before C14N because a filter works on nodes, while C14N turns them
    // into the bytes that are digested. DigestValue is left empty for AssinarXml to fill.
    return "<Reference URI=\"#ID935240000000007\"><Transforms><Transform Algorithm=\""
           "http://www.w3.org/2000/09/xmldsig#enveloped-signature\"/>"
        + transforms + "<Transform Algorithm=\"" + kC14nResposta
        + "\"/></Transforms><DigestMethod Algorithm=\"http://www.w3.org/2000/09/xmldsig#sha1\"/><DigestValue/>"
          "</Reference>";
}

// The answer with a Signature waiting to be filled that holds those references.
QByteArray ComModeloResposta(const QByteArray &referencias)
{
    // Puts the Signature right after infEvento, as its sibling and a child of retEventoMDFe, so
    // that only the references given can be the reason for a refusal.
    return TrocaResposta(RespostaSefaz(), "</infEvento>",
                         "</infEvento><Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\"><SignedInfo>"
                         "<CanonicalizationMethod Algorithm=\""
                             + kC14nResposta
                             + "\"/><SignatureMethod Algorithm=\"http://www.w3.org/2000/09/xmldsig#rsa-sha1\"/>"
                             + referencias
                             + "</SignedInfo><SignatureValue/><KeyInfo><X509Data><X509Certificate/></X509Data>"
                               "</KeyInfo></Signature>");
}

// A Signature waiting to be filled whose reference filters out xMotivo before the digest.
QByteArray ComFiltroXPathResposta()
{
    // Keeps the nodes that are neither xMotivo nor inside it. The digest then says nothing about
    // that text: "Evento registrado" can become "Evento recusado" and the signature still holds.
    return ComModeloResposta(ReferenciaResposta(
        "<Transform Algorithm=\"http://www.w3.org/TR/1999/REC-xpath-19991116\"><XPath>not(ancestor-or-self::*"
        "[local-name()='xMotivo'])</XPath></Transform>"));
}
} // namespace

// What of the authority's signature is checked: the digest over the signed part and the
// signature value, the one reference to that part, the transforms, and the certificate: one for
// signing that chains to the configured CAs (the system's when none) at the time the answer
// gives. An element without a signature is left to the caller.
TEST(AssinaturaDeResposta, OQueEConferido)
{
    const TPkiTeste &pki = TPkiTeste::Instancia();
    const QByteArray assinada = AssinaResposta(RespostaSefaz());
    const QString naoConfere = u"Assinatura inválida: o resumo ou o valor da assinatura não confere."_s;
    const QString naoConfiavel = u"O certificado que assinou (%1) não serve: o certificado não é de uma autoridade "
                                 "certificadora confiável (emitido por \"%2\")."_s;
    // Changes the first character after the 16 of <SignatureValue>: an "A" becomes "B" and
    // anything else becomes "A", so it differs whatever the signature was. The signed part stays
    // intact, which leaves the signature value as the only thing wrong.
    QByteArray valorMudado = assinada;
    const qsizetype valor = valorMudado.indexOf("<SignatureValue>") + 16;
    valorMudado[valor] = valorMudado[valor] == 'A' ? 'B' : 'A';
    const QByteArray filtrada = AssinaResposta(ComFiltroXPathResposta());
    const QString xpath = u"A assinatura não pôde ser verificada (forma ou algoritmo não aceito: Transform "
                          "http://www.w3.org/TR/1999/REC-xpath-19991116)."_s;
    // In "duas_assinaturas" the closing tag is replaced by everything from <Signature to the end,
    // which brings the closing tag back, so the root ends up with two signatures. In
    // "antes_da_validade", 10:00 at -03:00 is reported as 13:00 UTC, so the moment must be
    // converted before it is compared and shown.
    const struct
    {
        const char *nome;
        QByteArray xml;
        // Left empty in "raizes_do_sistema", where the test CA is not among the roots consulted
        // and the same signed answer is refused.
        QString arquivoCA;
        TConferenciaAssinatura esperado;
        // Stays empty for Confere and for SemAssinatura, since a missing signature is not reported
        // here as an error; the NaoConfere cases give the reason.
        QString mensagem;
    } casos[] = {
        {"assinada", assinada, pki.ArquivoCASefaz, TConferenciaAssinatura::Confere, {}},
        {"sem_assinatura", RespostaSefaz(), pki.ArquivoCASefaz, TConferenciaAssinatura::SemAssinatura, {}},
        {"byte_mudado", TrocaResposta(assinada, "<cStat>135</cStat>", "<cStat>136</cStat>"), pki.ArquivoCASefaz,
         TConferenciaAssinatura::NaoConfere, naoConfere},
        {"valor_mudado", valorMudado, pki.ArquivoCASefaz, TConferenciaAssinatura::NaoConfere, naoConfere},
        {"certificado_de_outra_ca", AssinaResposta(RespostaSefaz(), pki.OutraEmpresaPfx), pki.ArquivoCASefaz,
         TConferenciaAssinatura::NaoConfere,
         naoConfiavel.arg(u"CN=OUTRA EMPRESA LTDA:44555666000181,O=Teste,C=BR"_s, u"AC Teste Pandrivel"_s)},
        {"raizes_do_sistema",
         assinada,
         {},
         TConferenciaAssinatura::NaoConfere,
         naoConfiavel.arg(u"CN=SEFAZ VIRTUAL TESTE,O=Teste,C=BR"_s, u"AC Teste SEFAZ"_s)},
        {"antes_da_validade", AssinaResposta(RespostaSefaz("2001-05-02T10:00:00-03:00")), pki.ArquivoCASefaz,
         TConferenciaAssinatura::NaoConfere,
         u"O certificado que assinou (CN=SEFAZ VIRTUAL TESTE,O=Teste,C=BR) não serve: o certificado ainda não valia "
         "em 02/05/2001 13:00:00 UTC."_s},
        {"assinada_pela_ca", AssinaResposta(RespostaSefaz(), pki.SefazCaPfx), pki.ArquivoCASefaz,
         TConferenciaAssinatura::NaoConfere,
         u"O certificado que assinou (CN=AC Teste SEFAZ,O=Teste,C=BR) não serve: o certificado é de uma autoridade "
         "certificadora, não de quem assina."_s},
        {"documento_inteiro", AssinaResposta(RespostaSefaz(), pki.SefazPfx, {}), pki.ArquivoCASefaz,
         TConferenciaAssinatura::NaoConfere, u"A assinatura de retEventoMDFe não se refere só ao seu infEvento."_s},
        {"duas_assinaturas", TrocaResposta(assinada, "</retEventoMDFe>", assinada.mid(assinada.indexOf("<Signature"))),
         pki.ArquivoCASefaz, TConferenciaAssinatura::NaoConfere,
         u"O elemento retEventoMDFe deve ter uma só assinatura, como seu filho."_s},
        {"assinatura_dentro_do_assinado", AssinaResposta(RespostaSefaz(), pki.SefazPfx, u"infEvento"_s, u"infEvento"_s),
         pki.ArquivoCASefaz, TConferenciaAssinatura::NaoConfere,
         u"O elemento retEventoMDFe deve ter uma só assinatura, como seu filho."_s},
        {"xpath_e_motivo_mudado", TrocaResposta(filtrada, "Evento registrado", "Evento recusado"), pki.ArquivoCASefaz,
         TConferenciaAssinatura::NaoConfere, xpath},
        {"duas_referencias", AssinaResposta(ComModeloResposta(ReferenciaResposta() + ReferenciaResposta())),
         pki.ArquivoCASefaz, TConferenciaAssinatura::NaoConfere,
         u"A assinatura de retEventoMDFe não se refere só ao seu infEvento."_s},
        {"uso_de_chave_so_cifra", AssinaResposta(RespostaSefaz(), pki.SefazSoCifraPfx), pki.ArquivoCASefaz,
         TConferenciaAssinatura::NaoConfere,
         u"O certificado que assinou (CN=SEFAZ SO CIFRA,O=Teste,C=BR) não serve: o uso de chave do certificado não "
         "permite assinaturas."_s},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.nome);
        QString msg;
        EXPECT_EQ(ConferirAssinaturaDeResposta(c.xml, kEventoResposta, c.arquivoCA, msg), c.esperado)
            << msg.toStdString();
        EXPECT_EQ(msg, c.mensagem);
    }
    // The filtered reference verifies for a checker that takes any transform: the one of the
    // answers does not take it.
    QString msg;
    EXPECT_TRUE(
        VerificarAssinaturaXml(TrocaResposta(filtrada, "Evento registrado", "Evento recusado"), msg, u"infEvento"_s))
        << msg.toStdString();
    // The answer here is unaltered, so it is the transform itself that is refused, whether or not
    // the text it hides was changed.
    EXPECT_EQ(ConferirAssinaturaDeResposta(filtrada, kEventoResposta, pki.ArquivoCASefaz, msg),
              TConferenciaAssinatura::NaoConfere);
    EXPECT_EQ(msg, xpath);
}

// Checked where it signed: a protocol signed on its own verifies inside the answer that inherits
// its namespace, every one of them; taken out without that namespace, or left inside the SOAP
// envelope whose declarations inclusive canonicalisation takes in, it does not.
TEST(AssinaturaDeResposta, OndeAssinou)
{
    const QString ca = TPkiTeste::Instancia().ArquivoCASefaz;
    // Signs a protMDFe that declares the namespace itself and then takes that declaration out, as
    // if it were inherited. The xmlns of the Signature has another value and is not touched.
    const auto protocolo = [](const char *nProt) {
        const QByteArray assinado =
            AssinaResposta("<protMDFe " + kNsResposta + " versao=\"3.00\"><infProt Id=\"MDFe" + nProt
                               + "\"><tpAmb>2</tpAmb><dhRecbto>2024-03-06T10:00:00-03:00</dhRecbto>"
                                 "<nProt>"
                               + nProt + "</nProt></infProt></protMDFe>",
                           TPkiTeste::Instancia().SefazPfx, u"infProt"_s);
        return TrocaResposta(assinado, " " + kNsResposta, {});
    };
    const QByteArray um = protocolo("935240000000001");
    // The namespace declared on this root reaches both protocols. Inclusive C14N writes inherited
    // namespaces on the signed element, so infProt gives the same bytes as when it was signed
    // alone.
    const QByteArray resposta = "<retConsReciMDFe " + kNsResposta + " versao=\"3.00\"><cStat>104</cStat>" + um
        + protocolo("935240000000002") + "</retConsReciMDFe>";
    QString msg;
    EXPECT_EQ(ConferirAssinaturaDeResposta(resposta, kProtocoloResposta, ca, msg), TConferenciaAssinatura::Confere)
        << msg.toStdString();
    // Alone, the protocol has lost its namespace: infProt is canonicalised without the xmlns it
    // was signed with, and the digest no longer matches.
    EXPECT_EQ(ConferirAssinaturaDeResposta(um, kProtocoloResposta, ca, msg), TConferenciaAssinatura::NaoConfere);
    EXPECT_EQ(msg, u"Assinatura inválida: o resumo ou o valor da assinatura não confere."_s);
    // The second one altered refuses the answer.
    EXPECT_EQ(ConferirAssinaturaDeResposta(TrocaResposta(resposta, "<nProt>935240000000002", "<nProt>935240000000003"),
                                           kProtocoloResposta, ca, msg),
              TConferenciaAssinatura::NaoConfere);

    // The answer is signed before it is wrapped. Inside, the soap and xsi declarations are in
    // scope for infEvento, and inclusive C14N adds them to its bytes although nothing there uses
    // them, so the digest changes with no edit to the content.
    const QByteArray envelope =
        "<soap:Envelope xmlns:soap=\"http://www.w3.org/2003/05/soap-envelope\" xmlns:xsi=\"http://www.w3.org/2001/"
        "XMLSchema-instance\"><soap:Body><mdfeRecepcaoEventoResult xmlns=\"http://www.portalfiscal.inf.br/mdfe/wsdl/"
        "MDFeRecepcaoEvento\">"
        + AssinaResposta(RespostaSefaz()) + "</mdfeRecepcaoEventoResult></soap:Body></soap:Envelope>";
    EXPECT_EQ(ConferirAssinaturaDeResposta(envelope, kEventoResposta, ca, msg), TConferenciaAssinatura::NaoConfere);
    EXPECT_EQ(msg, u"Assinatura inválida: o resumo ou o valor da assinatura não confere."_s);
}
