/*
 * Tests a list of manifests and its items through a configured component: signing and checking
 * signatures, schema validation, loading, saving, INI, and applying a protocol. Most tests start
 * from the fixture, whose Novo adds a filled manifest that the test certificate may sign, then
 * alter the model or the XML text and compare the exact message. The order of calls matters: the
 * model is filled first, GerarXML or Assinar then produces the Id and the XML, and Validar or
 * VerificarAssinatura work on that text. The business rules are also run from a table on a bare
 * TMDFe, without the component.
 */
#include "servicos/ROZaZEDo.Manifestos.h"
#include "servicos/ROZaZEDo.ValidarRegrasdeNegocio.h"
#include "servicos/ROZaZEDo.h"
#include "servicos/ROZaZEDoWebServices.h"
#include "tst_XmlWriterDados.h"

#include "PkiTeste.h"
#include "TestSupport.h"
#include "ValidacaoXsd.h"
#include "util/FusoHorario.h"

#include <QBuffer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace {
// GoogleTest builds a new fixture object for each test, so items, settings and events placed on
// comp don't carry over from one test to the next. The time zone mode is set outside comp and has
// to be put back by TearDown.
class ManifestosTeste : public ::testing::Test
{
protected:
    void SetUp() override
    {
        DefinirFusoHorario({TModoFusoHorario::tmPorUF, {}});
        comp = TREZaVOv::Novo<TROZaZEDo>();
        TConfiguracoesMDFe &c = comp->Configuracoes();
        c.Arquivos().SetPathSchemas(PastaSchemasMDFe());
        pasta = PastaBaseTeste() + u"/mdfe"_s;
        c.Arquivos().PathMDFe = pasta;
        // Automatic saving is off, so files appear when a test asks for them. The certificate test
        // turns it on, because there the absence of a file is part of the check.
        c.Arquivos().Salvar = false;
        c.WebServices().SetUF(u"SP"_s);
        c.WebServices().Ambiente = taHomologacao;
        comp->SSL().SetDadosPFX(TPkiTeste::Instancia().ClientePfx);
        comp->SSL().SetSenha(TPkiTeste::kSenha);
    }
    // The mode set in SetUp isn't tied to comp, so destroying the component wouldn't undo it.
    // Default arguments put it back for whatever test runs next.
    void TearDown() override { DefinirFusoHorario({}); }

    // Adds a manifest to the component's list and fills it. The issuer is replaced by the CNPJ of
    // the test certificate, since Assinar refuses any other issuer. The number shows up in error
    // messages, such as "Manifesto: 123". The reference belongs to the list, so don't keep it past
    // Clear().
    TManifesto &Novo(void (*preenche)(TMDFe &) = PreencheRodoviario, int numero = 123)
    {
        TManifesto &m = comp->Manifestos().Add();
        preenche(m.MDFe());
        m.MDFe().emit_.CNPJCPF = TPkiTeste::kCnpjCliente;
        m.MDFe().Ide.nMDF = numero;
        return m;
    }

    std::unique_ptr<TROZaZEDo> comp;
    // Folder configured as PathMDFe; the loading test creates it on disk itself before writing
    // there.
    QString pasta;
};

// ASSERT_TRUE needs a function returning void and leaves just this helper, so the calling test
// goes on after a failed open. The file is flushed and closed when f goes out of scope.
void Grava(const QString &arquivo, const QByteArray &dados)
{
    QFile f(arquivo);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(dados);
}
} // namespace

// Add() is used without a filler, so the values checked come from the component and its
// configuration. A list built with a null owner has no configuration to draw on and is refused
// with an exception.
TEST_F(ManifestosTeste, ItemNovoComOsValoresDaConfiguracao)
{
    TManifesto &m = comp->Manifestos().Add();
    EXPECT_EQ(m.MDFe().Ide.verProc, u"ROZaZEDo"_s);
    EXPECT_EQ(m.MDFe().Ide.modelo, u"58"_s);
    EXPECT_EQ(m.MDFe().infMDFe.versao, 3.0);
    EXPECT_EQ(m.MDFe().Ide.tpAmb, taHomologacao);
    EXPECT_EQ(mensagemDe<EROZaZEDoException>([] { TManifestos l(nullptr); }), u"AOwner deve ser do tipo TROZaZEDo"_s);
}

// Signed with the test PKI, valid and verified; one changed byte fails the check.
TEST_F(ManifestosTeste, AssinadoVerificadoEUmByteAlteradoFalha)
{
    TManifesto &m = Novo();
    // No GerarXML is needed first: Assinar builds the XML, the Id and the QR code, and afterwards
    // the signed text and the original text are the same.
    m.Assinar();
    EXPECT_FALSE(m.MDFe().signature.DigestValue.isEmpty());
    // The signature's reference is "#" plus the Id attribute, that is "MDFe" followed by the key
    // from NumID().
    EXPECT_EQ(m.MDFe().signature.URI, u"#MDFe"_s + m.NumID());
    EXPECT_TRUE(m.MDFe().infMDFeSupl.qrCodMDFe.contains(u"chMDFe="_s + m.NumID()));
    EXPECT_TRUE(m.XMLAssinado().contains(u"<qrCodMDFe>"_s));
    EXPECT_EQ(m.XMLAssinado(), m.XMLOriginal());
    EXPECT_TRUE(m.XMLOriginal().startsWith(u"<?xml version=\"1.0\" encoding=\"UTF-8\"?>"_s));
    EXPECT_NO_THROW(m.Validar());
    EXPECT_TRUE(m.VerificarAssinatura()) << m.ErroValidacao().toStdString();
    QString erros;
    EXPECT_TRUE(comp->Manifestos().VerificarAssinatura(erros));

    TManifesto &outro = comp->Manifestos().Add();
    outro.SetXMLOriginal(QString(m.XMLAssinado()).replace(u"<nMDF>123</nMDF>"_s, u"<nMDF>124</nMDF>"_s));
    // Makes sure the replacement found its text; otherwise the item would hold an intact document
    // and the check below would mean nothing.
    ASSERT_NE(outro.XMLAssinado(), m.XMLAssinado());
    EXPECT_FALSE(outro.VerificarAssinatura());
    // The number is 0 because SetXMLOriginal left the item's model unread, although the text says
    // 124. The next test loads through LerXML and so gets the number in the message.
    EXPECT_TRUE(outro.ErroValidacao().startsWith(u"Falha na validação da assinatura do Manifesto: 0\r\n"_s))
        << outro.ErroValidacao().toStdString();
    // The list holds a valid item and an altered one. One failure makes the whole result false,
    // and erros gets just the failing item's message followed by a line break.
    EXPECT_FALSE(comp->Manifestos().VerificarAssinatura(erros));
    EXPECT_EQ(erros, outro.ErroValidacao() + u"\r\n"_s);

    // An empty list counts as a failure with its own message, not as "all verified".
    TManifestos vazia(comp.get());
    EXPECT_FALSE(vazia.VerificarAssinatura(erros));
    EXPECT_EQ(erros, u"Nenhum MDFe carregado"_s);
}

// The check covers the MDFe the reader takes: a forged manifest ahead of a commented copy of the
// signed one is refused; the signed one alone, or inside a processed document, verifies.
TEST_F(ManifestosTeste, AssinaturaVerificadaNoMDFeQueOLeitorToma)
{
    TManifesto &m = Novo();
    m.Assinar();
    const QString declaracao = u"<?xml version=\"1.0\" encoding=\"UTF-8\"?>"_s;
    QString assinado = m.XMLAssinado();
    ASSERT_TRUE(assinado.startsWith(declaracao));
    assinado.remove(0, declaracao.size());
    // XML forbids "--" inside a comment, so the signed text can be wrapped in a comment below just
    // because it has none.
    ASSERT_FALSE(assinado.contains(u"--"_s));
    ASSERT_TRUE(assinado.startsWith(u"<MDFe xmlns=\""_s));
    // Two changes are made: the number becomes 124, and a line break replaces the space before
    // xmlns. The break is equal to a space for an XML parser, but a plain text search for "<MDFe
    // xmlns=" would skip this element and land on the signed copy in the comment.
    const QString forjado = QString(assinado)
                                .replace(u"<nMDF>123</nMDF>"_s, u"<nMDF>124</nMDF>"_s)
                                .replace(u"<MDFe xmlns="_s, u"<MDFe\n xmlns="_s);
    const QString protocolo = u"<protMDFe versao=\"3.00\"><infProt><tpAmb>2</tpAmb><verAplic>SP</verAplic><chMDFe>"_s
        + m.NumID() + u"</chMDFe><dhRecbto>2024-03-05T14:30:07-03:00</dhRecbto><nProt>135240000000001</nProt>"
                      "<cStat>100</cStat><xMotivo>Autorizado o uso do MDF-e</xMotivo></infProt></protMDFe>"_s;
    // valido is the expected result of the check, and numero the number the reader must take. In
    // the forged rows the reader takes 124, so a successful check would mean that the commented
    // copy had been examined instead.
    const struct
    {
        const char *nome;
        QString xml;
        bool valido;
        int numero;
    } casos[] = {
        {"forjado_e_assinado_num_comentario", declaracao + forjado + u"<!--"_s + assinado + u"-->"_s, false, 124},
        {"forjado_com_prefixo", declaracao + QString(forjado).replace(u"<MDFe\n xmlns="_s, u"<m:MDFe xmlns:m="_s)
                                    .replace(u"</MDFe>"_s, u"</m:MDFe>"_s) + u"<!--"_s + assinado + u"-->"_s, false, 124},
        {"processado_forjado", u"<mdfeProc xmlns=\"http://www.portalfiscal.inf.br/mdfe\" versao=\"3.00\">"_s + forjado
                                   + u"<!--"_s + assinado + u"-->"_s + protocolo + u"</mdfeProc>"_s, false, 124},
        {"assinado", declaracao + assinado, true, 123},
        {"processado", u"<mdfeProc xmlns=\"http://www.portalfiscal.inf.br/mdfe\" versao=\"3.00\">"_s + assinado
                           + protocolo + u"</mdfeProc>"_s, true, 123},
    };
    for (const auto &caso : casos) {
        SCOPED_TRACE(caso.nome);
        TManifesto &lido = comp->Manifestos().Add();
        ASSERT_TRUE(lido.LerXML(caso.xml));
        // Establishes which element was read before judging the signature, so that both calls are
        // known to concern the same manifest.
        EXPECT_EQ(lido.MDFe().Ide.nMDF, caso.numero);
        EXPECT_EQ(lido.VerificarAssinatura(), caso.valido) << lido.ErroValidacao().toStdString();
        if (!caso.valido) {
            EXPECT_TRUE(lido.ErroValidacao().startsWith(u"Falha na validação da assinatura do Manifesto: 124\r\n"_s))
                << lido.ErroValidacao().toStdString();
        }
    }
    // An element of another namespace is no manifest.
    TManifesto &outro = comp->Manifestos().Add();
    // The element keeps its name and position, and just its default namespace changes. The result
    // is "not found" rather than a digest mismatch.
    outro.SetXMLOriginal(declaracao + QString(assinado).replace(u"<MDFe xmlns=\"http://www.portalfiscal.inf.br/mdfe\""_s,
                                                                 u"<MDFe xmlns=\"urn:outro\""_s));
    EXPECT_FALSE(outro.VerificarAssinatura());
    EXPECT_TRUE(outro.ErroValidacao().endsWith(u"\r\nMDFe não encontrada no XML"_s)) << outro.ErroValidacao().toStdString();
}

// Signed only with a certificate of the issuer (an establishment of the same CNPJ root included):
// any other is refused before signing (its key never used, no file written), naming both documents.
TEST_F(ManifestosTeste, CertificadoDeOutroEmitenteRecusado)
{
    // Counts the event raised before signing. A count that stays the same shows that a refusal
    // came before the key was used.
    int assinaturas = 0;
    comp->SetOnAntesDeAssinar([&assinaturas](auto &&...) { ++assinaturas; });
    // With saving off no file would be written in any case, and comparing file counts after a
    // refusal would prove nothing.
    comp->Configuracoes().Arquivos().Salvar = true;
    // Counts files in the whole test folder, subfolders included, so a stray file is noticed
    // wherever it lands.
    const auto gravados = [] {
        qsizetype n = 0;
        for (QDirIterator it(PastaBaseTeste(), QDir::Files, QDirIterator::Subdirectories); it.hasNext(); it.next())
            ++n;
        return n;
    };
    const TPkiTeste &pki = TPkiTeste::Instancia();
    const QString cnpj = QString::fromLatin1(TPkiTeste::kCnpjCliente);
    const QString cpf = QString::fromLatin1(TPkiTeste::kCpfPessoa);
    // The refusal has a fixed frame, and the rows supply just the description of the certificate.
    const auto recusa = [](const QString &certificado) {
        return u"O certificado digital configurado é %1 e não assina por esse emitente. Nada foi enviado."_s.arg(
            certificado);
    };
    // Each row pairs a certificate with an issuer. Another establishment of the same CNPJ may
    // sign, while for a CPF the full number has to match: the last row shares eight digits and is
    // still refused. An invalid CNPJ gets a message of its own instead of the certificate one.
    const struct
    {
        const char *nome;
        QByteArray pfx;
        QString emitente;
        QString mensagem; // empty: signed
    } casos[] = {
        {"mesmo_emitente", pki.ClientePfx, cnpj, {}},
        {"outro_estabelecimento", pki.FilialPfx, cnpj, {}},
        {"outro_cnpj", pki.ClientePfx, u"12345678000195"_s,
         recusa(u"um certificado de outro CNPJ (%1; o emitente do MDF-e é o CNPJ 12345678000195)"_s.arg(cnpj))},
        {"cnpj_invalido", pki.ClientePfx, u"11222333000182"_s,
         u"Erro CNPJ Documento: CNPJ inválido. Nada foi enviado."_s},
        {"ecpf_para_empresa", pki.PessoaPfx, cnpj,
         recusa(u"um certificado do CPF %1 (o emitente do MDF-e é o CNPJ %2)"_s.arg(cpf, cnpj))},
        {"ecnpj_para_pessoa", pki.ClientePfx, cpf,
         recusa(u"um certificado do CNPJ %1 (o emitente do MDF-e é o CPF %2)"_s.arg(cnpj, cpf))},
        {"ecpf_da_pessoa", pki.PessoaPfx, cpf, {}},
        {"ecpf_com_os_mesmos_oito_digitos", pki.PessoaMesmoPrefixoPfx, cpf,
         recusa(u"um certificado de outro CPF (%1; o emitente do MDF-e é o CPF %2)"_s.arg(
             QString::fromLatin1(TPkiTeste::kCpfMesmoPrefixo), cpf))},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.nome);
        comp->Manifestos().Clear();
        // Just the certificate data changes here; the password stays the one from SetUp, so each
        // PFX in the table must open with kSenha.
        comp->SSL().SetDadosPFX(c.pfx);
        TManifesto &m = Novo();
        m.MDFe().emit_.CNPJCPF = c.emitente;
        // A person issuer's manifest goes on a series whose key carries its CPF.
        if (c.emitente.size() == 11)
            m.MDFe().Ide.serie = 920;
        // Both counters run on through the rows, so each row compares against the values taken
        // just before its own Assinar.
        const int antes = assinaturas;
        const qsizetype arquivos = gravados();
        if (c.mensagem.isEmpty()) {
            EXPECT_NO_THROW(m.Assinar());
            EXPECT_TRUE(m.XMLOriginal().contains(u"<SignatureValue"_s));
            EXPECT_EQ(assinaturas, antes + 1);
            EXPECT_GT(gravados(), 0); // the signed file, which a refusal must not write
            continue;
        }
        // Caught by the base type Exception, so the table doesn't depend on which exception class
        // a refusal uses.
        EXPECT_EQ(mensagemDe<Exception>([&] { m.Assinar(); }), c.mensagem);
        EXPECT_FALSE(m.XMLOriginal().contains(u"<SignatureValue"_s));
        EXPECT_EQ(assinaturas, antes);
        EXPECT_EQ(gravados(), arquivos);
    }
}

TEST_F(ManifestosTeste, QuatroModaisValidosEModalQuebrado)
{
    // Clear() leaves one manifest in the list per round. The fillers share one signature, which
    // lets them sit in a single braced list and go to Novo as a parameter.
    for (auto preenche : {PreencheRodoviario, PreencheAereo, PreencheAquaviario, PreencheFerroviario}) {
        comp->Manifestos().Clear();
        TManifesto &m = Novo(preenche);
        m.Assinar();
        EXPECT_NO_THROW(m.Validar()) << m.ErroValidacaoCompleto().toStdString();
    }
    comp->Manifestos().Clear();
    TManifesto &m = Novo();
    m.Assinar();
    // The change is made after signing, so the signature no longer matches either. Validar still
    // reports the modal, since its concern is the schema.
    m.SetXMLOriginal(QString(m.XMLAssinado()).replace(u"<rodo>"_s, u"<rodo><lixo>1</lixo>"_s));
    const QString msg = mensagemDe<EROZaZEDoException>([&] { m.Validar(); });
    EXPECT_TRUE(msg.startsWith(u"Falha na validação do Modal do Manifesto: 123\r\n"_s)) << msg.toStdString();
    EXPECT_TRUE(msg.contains(u"lixo"_s));
    EXPECT_TRUE(m.ErroValidacao().startsWith(u"Falha na validação do Modal do Manifesto: 123\r\n"_s));

    // With the option on, the exception named the offending element. With it off, the thrown text
    // is the same as ErroValidacao().
    comp->Configuracoes().Geral().ExibirErroSchema = false;
    EXPECT_EQ(mensagemDe<EROZaZEDoException>([&] { m.Validar(); }), m.ErroValidacao());

    // The document itself broken: the second check.
    m.SetXMLOriginal(QString(m.XMLAssinado())
                         .replace(u"<rodo><lixo>1</lixo>"_s, u"<rodo>"_s)
                         .replace(u"<nMDF>123</nMDF>"_s, u"<nMDF>x</nMDF>"_s));
    // The modal is checked before the document, so the stray element had to be taken out again to
    // reach this second message. XMLAssinado() follows SetXMLOriginal, which is why the text being
    // repaired still contained it.
    EXPECT_TRUE(mensagemDe<EROZaZEDoException>([&] {
                    m.Validar();
                }).startsWith(u"Falha na validação dos dados do Manifesto: 123\r\n"_s));
}

// The schema check covers what the reader reads: the MDFe element it takes and, in it, the modal
// group that ide names. Before, the first "<MDFe" and "<rodo>" texts were checked, so a copy in
// a comment decided.
TEST_F(ManifestosTeste, ValidaOQueOLeitorToma)
{
    TManifesto &m = Novo();
    m.Assinar();
    const QString declaracao = u"<?xml version=\"1.0\" encoding=\"UTF-8\"?>"_s;
    QString assinado = m.XMLAssinado();
    ASSERT_TRUE(assinado.startsWith(declaracao));
    assinado.remove(0, declaracao.size());
    ASSERT_FALSE(assinado.contains(u"--"_s));
    // The option lets the dot match line breaks, so the group is captured whole even if it spans
    // several lines. An empty capture stops the test below.
    const QRegularExpression grupoRodo(u"<rodo>.*</rodo>"_s, QRegularExpression::DotMatchesEverythingOption);
    const QString rodo = grupoRodo.match(assinado).captured(0);
    ASSERT_FALSE(rodo.isEmpty());
    const QString rodoQuebrado = QString(rodo).replace(u"<rodo>"_s, u"<rodo><lixo>1</lixo>"_s);
    const QString dadosQuebrados = QString(assinado).replace(u"<nMDF>123</nMDF>"_s, u"<nMDF>x</nMDF>"_s);
    const QString protocolo = u"<protMDFe versao=\"3.00\"><infProt><tpAmb>2</tpAmb><verAplic>SP</verAplic><chMDFe>"_s
        + m.NumID()
        + u"</chMDFe><dhRecbto>2024-03-05T14:30:07-03:00</dhRecbto><nProt>135240000000001</nProt>"
          "<cStat>100</cStat><xMotivo>Autorizado o uso do MDF-e</xMotivo></infProt></protMDFe>"_s;
    const QString modal = u"Falha na validação do Modal do Manifesto: "_s;
    const QString dados = u"Falha na validação dos dados do Manifesto: "_s;
    // The rows put a good and a bad copy side by side, one of them in a comment or CDATA where it
    // must not count; falha tells which check should fail. The CDATA row inserts its decoy at +7,
    // the length of "<xNome>", so it falls inside the name. The last row leaves the rodo group
    // intact but makes ide name modal 2, which fails as a modal error.
    const struct
    {
        const char *nome;
        QString xml;
        QString falha; // empty: valid
    } casos[] = {
        {"valido", declaracao + assinado, {}},
        {"processado",
         u"<mdfeProc xmlns=\"http://www.portalfiscal.inf.br/mdfe\" versao=\"3.00\">"_s + assinado + protocolo
             + u"</mdfeProc>"_s,
         {}},
        {"mdfe_quebrado_apos_copia_valida_num_comentario",
         declaracao + u"<!--"_s + assinado + u"-->"_s + dadosQuebrados, dados},
        {"mdfe_valido_apos_copia_quebrada_num_comentario",
         declaracao + u"<!--"_s + dadosQuebrados + u"-->"_s + assinado,
         {}},
        {"processado_quebrado_apos_copia_valida_num_comentario",
         u"<mdfeProc xmlns=\"http://www.portalfiscal.inf.br/mdfe\" versao=\"3.00\"><!--"_s + assinado + u"-->"_s
             + dadosQuebrados + protocolo + u"</mdfeProc>"_s,
         dados},
        {"modal_quebrado_apos_grupo_valido_num_comentario",
         declaracao + u"<!--"_s + rodo + u"-->"_s + QString(assinado).replace(rodo, rodoQuebrado), modal},
        {"modal_valido_apos_grupo_quebrado_num_comentario",
         declaracao + u"<!--"_s + rodoQuebrado + u"-->"_s + assinado,
         {}},
        {"modal_valido_apos_grupo_vazio_em_cdata",
         declaracao + QString(assinado).insert(assinado.indexOf(u"<xNome>"_s) + 7, u"<![CDATA[<rodo></rodo>]]>"_s),
         {}},
        {"ide_nomeia_outro_modal", declaracao + QString(assinado).replace(u"<modal>1</modal>"_s, u"<modal>2</modal>"_s),
         modal},
    };
    for (const auto &caso : casos) {
        SCOPED_TRACE(caso.nome);
        TManifesto &lido = comp->Manifestos().Add();
        // SetXMLOriginal doesn't fill the model, so the number expected in the message is set by
        // hand; otherwise the message would say 0.
        lido.MDFe().Ide.nMDF = 123;
        lido.SetXMLOriginal(caso.xml);
        if (caso.falha.isEmpty()) {
            EXPECT_NO_THROW(lido.Validar()) << lido.ErroValidacaoCompleto().toStdString();
        } else {
            const QString msg = mensagemDe<EROZaZEDoException>([&] { lido.Validar(); });
            EXPECT_TRUE(msg.startsWith(caso.falha + u"123\r\n"_s)) << msg.toStdString();
        }
    }
}

// Covers splitting one text into several manifests, the UTF-8 byte order mark, and what the
// loading calls return when nothing is found.
TEST_F(ManifestosTeste, CarregarDividirEBom)
{
    TManifesto &a = Novo(PreencheRodoviario, 1);
    a.GerarXML();
    TManifesto &b = Novo(PreencheAereo, 2);
    // Must come before GerarXML: with protocol data in the model the XML comes out wrapped in
    // mdfeProc, which the assertion below confirms. a stays a bare MDFe, so the joined text holds
    // both kinds.
    PreencheProtocolo(b.MDFe());
    b.GerarXML();
    ASSERT_TRUE(b.XMLOriginal().contains(u"</mdfeProc>"_s));
    // Takes its argument by value, so remove() works on a copy and the manifest's own text is left
    // alone. The declarations go because an XML declaration is allowed just at the very start of a
    // text.
    const auto sem = [](QString x) { return x.remove(u"<?xml version=\"1.0\" encoding=\"UTF-8\"?>"_s); };
    const QString dois = sem(a.XMLOriginal()) + u"\r\n"_s + sem(b.XMLOriginal());

    TManifestos lista(comp.get());
    ASSERT_TRUE(lista.LoadFromString(dois));
    ASSERT_EQ(lista.Count(), 2);
    EXPECT_EQ(lista.Items(0).NumID(), a.NumID());
    EXPECT_EQ(lista.Items(1).NumID(), b.NumID());
    EXPECT_TRUE(lista.Items(1).XMLOriginal().contains(u"<protMDFe"_s));
    EXPECT_EQ(lista.Items(1).MDFe().procMDFe.nProt, b.MDFe().procMDFe.nProt);

    // A processed document first and a bare one after it.
    TManifestos invertida(comp.get());
    // This time there is no line break between the documents, so the split can't depend on one.
    ASSERT_TRUE(invertida.LoadFromString(sem(b.XMLOriginal()) + sem(a.XMLOriginal())));
    ASSERT_EQ(invertida.Count(), 2);
    EXPECT_EQ(invertida.Items(1).NumID(), a.NumID());

    QDir().mkpath(pasta);
    const QString comBom = pasta + u"/com-bom.xml"_s;
    const QString semBom = pasta + u"/sem-bom.xml"_s;
    // The three bytes are the UTF-8 byte order mark. The text loaded from this file must equal the
    // one loaded without it, so the mark must not end up in XMLOriginal().
    Grava(comBom, "\xEF\xBB\xBF" + a.XMLOriginal().toUtf8());
    Grava(semBom, a.XMLOriginal().toUtf8());
    TManifestos l1(comp.get()), l2(comp.get());
    ASSERT_TRUE(l1.LoadFromFile(comBom));
    ASSERT_TRUE(l2.LoadFromFile(semBom));
    EXPECT_EQ(l1.Items(0).XMLOriginal(), l2.Items(0).XMLOriginal());
    EXPECT_EQ(l1.Items(0).NomeArq, comBom);

    QBuffer buffer;
    buffer.setData("\xEF\xBB\xBF" + a.XMLOriginal().toUtf8());
    buffer.open(QIODevice::ReadOnly);
    TManifestos l3(comp.get());
    ASSERT_TRUE(l3.LoadFromStream(buffer));
    EXPECT_EQ(l3.Items(0).XMLOriginal(), l2.Items(0).XMLOriginal());

    // The result tells whether the list has items, not whether this call added one: the same text
    // gives false on an empty list and true after Add(), and the count stays at 1.
    TManifestos nada(comp.get());
    EXPECT_FALSE(nada.LoadFromString(u"<outro/>"_s));
    nada.Add();
    EXPECT_TRUE(nada.LoadFromString(u"<outro/>"_s));
    EXPECT_EQ(nada.Count(), 1);
}

TEST_F(ManifestosTeste, NomesDeArquivoEGravacao)
{
    TManifesto &m = Novo();
    // The default name is built from the Id, which doesn't exist until GerarXML has run.
    EXPECT_EQ(mensagemDe<EROZaZEDoException>([&] { m.CalcularNomeArquivoCompleto(); }),
              u"ID Inválido. Impossível Salvar XML"_s);
    m.GerarXML();
    const QString outra = PastaBaseTeste() + u"/outra"_s;
    EXPECT_EQ(m.CalcularNomeArquivoCompleto({}, outra), outra + u'/' + m.NumID() + u"-mdfe.xml"_s);
    // A name that already has a path wins over the folder argument. A bare name is joined to the
    // folder, after blanks and the final slash are trimmed: " outra/ " with a.xml gives
    // outra/a.xml.
    EXPECT_EQ(m.CalcularNomeArquivoCompleto(u"/x/y/a.xml"_s, outra), u"/x/y/a.xml"_s);
    EXPECT_EQ(m.CalcularNomeArquivoCompleto(u"a.xml"_s, u" "_s + outra + u"/ "_s), outra + u"/a.xml"_s);
    EXPECT_TRUE(m.CalcularNomeArquivoCompleto().startsWith(pasta));

    // The trailing slash marks the argument as a folder, so the default name is added to it. The
    // resulting path is kept in NomeArq.
    ASSERT_TRUE(comp->Manifestos().GravarXML(outra + u'/'));
    EXPECT_TRUE(QFile::exists(outra + u'/' + m.NumID() + u"-mdfe.xml"_s));
    EXPECT_EQ(m.NomeArq, outra + u'/' + m.NumID() + u"-mdfe.xml"_s);

    // A new Id gives a new default name in the same folder.
    m.MDFe().Ide.cMDF = 87654321;
    // GerarXML alone updates NomeArq: the folder stays and the file name follows the new key.
    m.GerarXML();
    EXPECT_EQ(m.NomeArq, outra + u'/' + m.NumID() + u"-mdfe.xml"_s);

    // One file name and several manifests: refused, nothing written.
    Novo(PreencheAereo, 2).GerarXML();
    const QString unico = outra + u"/unico.xml"_s;
    EXPECT_THROW(comp->Manifestos().GravarXML(unico), EROZaZEDoException);
    EXPECT_FALSE(QFile::exists(unico));

    QBuffer buffer;
    buffer.open(QIODevice::ReadWrite);
    buffer.write("lixo antigo que é maior que nada");
    // The buffer already holds text and its position is at the end. Exact equality shows that the
    // old content is replaced, not kept in front of the XML.
    EXPECT_TRUE(m.GravarStream(buffer));
    EXPECT_EQ(buffer.data(), m.XMLOriginal().toUtf8());
}

TEST_F(ManifestosTeste, ImpressaoEEmailSemComponentes)
{
    TManifesto &m = Novo();
    m.GerarXML();
    // A new component has neither a print nor a mail component attached. Each call must stop with
    // a clear message, whether made on the item or on the list.
    EXPECT_EQ(mensagemDe<EROZaZEDoException>([&] { m.Imprimir(); }), u"Componente DAMDFE não associado."_s);
    EXPECT_EQ(mensagemDe<EROZaZEDoException>([&] { comp->Manifestos().ImprimirPDF(); }),
              u"Componente DAMDFE não associado."_s);
    EXPECT_EQ(mensagemDe<EROZaZEDoException>([&] { m.EnviarEmail(u"a@b.c"_s, u"x"_s); }),
              u"Componente ZORoMail não associado"_s);
}

namespace {
// One row of the rules table. altera changes a manifest that otherwise passes, and falhas lists
// the rules expected to fail; an empty list means the manifest is still accepted. nome also
// becomes part of the test name.
struct TCasoRegra
{
    const char *nome;
    std::function<void(TMDFe &)> altera;
    QStringList falhas; // rule numbers, in order
};
} // namespace

class RegrasDeNegocio : public ::testing::TestWithParam<TCasoRegra>
{ };

TEST_P(RegrasDeNegocio, Tabela)
{
    TMDFe m;
    PreencheRodoviario(m);
    // Keeps the base manifest clear of two rules: 897 fails when cMDF equals nMDF, and 458 looks
    // at the owner when tpTransp is set. The rows that test them change these fields back.
    m.Ide.cMDF = 45678;
    m.Ide.tpTransp = TTransportadorMDFe::ttNenhum;
    m.infMDFe.Id = u"MDFe"_s + kChaveBase;
    // Runs after the base values are set, so a row can override any of them, the Id included.
    GetParam().altera(m);
    TMDFeValidarRegras r(&m);
    r.VersaoDF = TVersaoMDFe::ve300;
    r.Ambiente = taHomologacao;
    r.CodigoUF = 35;
    r.UF = u"SP"_s;
    const bool ok = r.Validar({});
    EXPECT_EQ(ok, GetParam().falhas.isEmpty());
    QStringList numeros;
    const QStringList linhas = r.Erros().split(u"\r\n"_s, Qt::SkipEmptyParts);
    // Starts at 1 because the first line is the title with the manifest number. The other lines
    // begin with the rule number, so left(3) turns "252-Rejeição" into "252".
    for (qsizetype i = 1; i < linhas.size(); ++i)
        numeros << linhas[i].left(3);
    // Compares lists, so the order in which the rules report matters as well as which ones do.
    EXPECT_EQ(numeros, GetParam().falhas) << r.Erros().toStdString();
    if (!ok)
        EXPECT_EQ(linhas.value(0), u"Erro(s) nas Regras de negócios do Manifesto: "_s + QString::number(m.Ide.nMDF));
    else
        EXPECT_TRUE(r.Erros().isEmpty());
}

// Rows that touch the Id count from its "MDFe" prefix: characters 0 to 3 are the prefix, 4 and 5
// the state, 6 and 7 the year, so replace(6, 2, ...) changes the year. Year 11 is refused and 12
// accepted, which pins the limit. GetItem(0) relies on the base manifest having an unloading city.
INSTANTIATE_TEST_SUITE_P(
    Regras, RegrasDeNegocio,
    ::testing::Values(TCasoRegra{"passa", [](TMDFe &) {}, {}},
                      TCasoRegra{"outra UF",
                                 [](TMDFe &m) {
                                     // State and city move together, away from the SP and 35 given
                                     // to the validator, and two separate rules notice it, 247
                                     // ahead of 226.
                                     m.emit_.enderEmit.UF = u"RJ"_s;
                                     m.emit_.enderEmit.cMun = 3304557;
                                 },
                                 {u"247"_s, u"226"_s}},
                      TCasoRegra{"ambiente", [](TMDFe &m) { m.Ide.tpAmb = taProducao; }, {u"252"_s}},
                      TCasoRegra{"ano 11", [](TMDFe &m) { m.infMDFe.Id.replace(6, 2, u"11"_s); }, {u"666"_s}},
                      TCasoRegra{"ano 12", [](TMDFe &m) { m.infMDFe.Id.replace(6, 2, u"12"_s); }, {}},
                      TCasoRegra{"globalizado SP-SP",
                                 [](TMDFe &m) {
                                     m.Ide.tpEmit = TTpEmitenteMDFe::teTranspCTeGlobalizado;
                                     m.Ide.UFIni = m.Ide.UFFim = u"SP"_s;
                                     // Without the NF-e the city has no document that conflicts
                                     // with this issuer type, and SP to SP is accepted. The two
                                     // rows after it show a route between states and EX to EX
                                     // being refused with 541.
                                     m.infDoc.infMunDescarga.GetItem(0).infNFe.Clear();
                                 },
                                 {}},
                      TCasoRegra{"globalizado SP-RJ com CT-e",
                                 [](TMDFe &m) {
                                     m.Ide.tpEmit = TTpEmitenteMDFe::teTranspCTeGlobalizado;
                                     m.Ide.UFIni = u"SP"_s;
                                     m.Ide.UFFim = u"RJ"_s;
                                     m.infDoc.infMunDescarga.GetItem(0).infCTe.New().chCTe = ChaveDocumento(57, 1);
                                 },
                                 {u"540"_s, u"541"_s}},
                      TCasoRegra{"globalizado EX-EX",
                                 [](TMDFe &m) {
                                     m.Ide.tpEmit = TTpEmitenteMDFe::teTranspCTeGlobalizado;
                                     m.Ide.UFIni = m.Ide.UFFim = u"EX"_s;
                                 },
                                 {u"541"_s}},
                      TCasoRegra{"transportadora com NF-e",
                                 [](TMDFe &m) {
                                     m.Ide.tpEmit = TTpEmitenteMDFe::teTransportadora;
                                     m.infDoc.infMunDescarga.GetItem(0).infNFe.New().chNFe = ChaveDocumento(55, 1);
                                 },
                                 {u"638"_s}},
                      TCasoRegra{"carga própria com CT-e",
                                 [](TMDFe &m) {
                                     m.infDoc.infMunDescarga.GetItem(0).infCTe.New().chCTe = ChaveDocumento(57, 1);
                                 },
                                 {u"639"_s}},
                      TCasoRegra{"sem município de descarga",
                                 [](TMDFe &m) {
                                     m.Ide.tpEmit = TTpEmitenteMDFe::teTransportadora;
                                     // With no city there are no documents to look at, so the
                                     // document rules have nothing to report.
                                     m.infDoc.infMunDescarga.Clear();
                                 },
                                 {}},
                      TCasoRegra{"tpTransp com proprietário emitente",
                                 [](TMDFe &m) {
                                     // The three rows on this rule belong together: with tpTransp
                                     // set, an owner equal to the issuer fails, an empty owner
                                     // fails, and a different owner passes.
                                     m.Ide.tpTransp = TTransportadorMDFe::ttETC;
                                     m.rodo.veicTracao.prop.CNPJCPF = m.emit_.CNPJCPF;
                                 },
                                 {u"458"_s}},
                      TCasoRegra{"tpTransp sem proprietário",
                                 [](TMDFe &m) {
                                     m.Ide.tpTransp = TTransportadorMDFe::ttETC;
                                     m.rodo.veicTracao.prop.CNPJCPF.clear();
                                 },
                                 {u"458"_s}},
                      TCasoRegra{"tpTransp com outro proprietário",
                                 [](TMDFe &m) {
                                     m.Ide.tpTransp = TTransportadorMDFe::ttETC;
                                     m.rodo.veicTracao.prop.CNPJCPF = u"11222333000181"_s;
                                 },
                                 {}},
                      TCasoRegra{"código igual ao número", [](TMDFe &m) { m.Ide.cMDF = m.Ide.nMDF; }, {u"897"_s}}),
    [](const ::testing::TestParamInfo<TCasoRegra> &info) {
        QString n = QString::fromUtf8(info.param.nome);
        // GoogleTest doesn't accept spaces or punctuation in test names, so "globalizado SP-SP"
        // becomes globalizado_SP_SP. Accented letters are replaced too. Names must still differ
        // from each other after this.
        n.replace(QRegularExpression(u"[^A-Za-z0-9]"_s), u"_"_s);
        return n.toStdString();
    });

// Uses the same missing owner that fails rule 458 in the table, but with version 1.00. The result
// of Validar isn't checked, since other rules may report something here; what counts is that 458
// is absent.
TEST(RegrasDeNegocioVersao, Versao100NuncaFalha458)
{
    TMDFe m;
    PreencheRodoviario(m);
    m.infMDFe.Id = u"MDFe"_s + kChaveBase;
    m.Ide.tpTransp = TTransportadorMDFe::ttETC;
    m.rodo.veicTracao.prop.CNPJCPF.clear();
    TMDFeValidarRegras r(&m);
    r.VersaoDF = TVersaoMDFe::ve100;
    r.Ambiente = taHomologacao;
    r.CodigoUF = 35;
    r.UF = u"SP"_s;
    EXPECT_FALSE(r.Erros().contains(u"458"_s));
    r.Validar({});
    EXPECT_FALSE(r.Erros().contains(u"458"_s));
}

TEST_F(ManifestosTeste, IniRegrasEInsercao)
{
    TManifesto &m = Novo();
    m.GerarXML();
    const QString ini = comp->Manifestos().GerarIni();
    ASSERT_FALSE(ini.isEmpty());
    TManifestos lista(comp.get());
    // Loading from INI also generates the XML, so the item has its Id and text at once. An equal
    // NumID() shows that the fields forming the key survived the round trip.
    ASSERT_TRUE(lista.LoadFromIni(ini));
    EXPECT_EQ(lista.Items(0).NumID(), m.NumID());
    EXPECT_TRUE(lista.Items(0).XMLOriginal().contains(u"<infMDFe"_s));

    QString erros;
    m.MDFe().Ide.cMDF = 45678;
    EXPECT_TRUE(comp->Manifestos().ValidarRegrasdeNegocios(erros)) << erros.toStdString();
    EXPECT_TRUE(erros.isEmpty());
    // The configuration stays on taHomologacao, so this mismatch alone brings up rule 252. The
    // list's text is the item's text plus a line break.
    m.MDFe().Ide.tpAmb = taProducao;
    EXPECT_FALSE(comp->Manifestos().ValidarRegrasdeNegocios(erros));
    EXPECT_TRUE(m.ErroRegrasdeNegocios().contains(u"252-Rejeição"_s));
    EXPECT_EQ(erros, m.ErroRegrasdeNegocios() + u"\r\n"_s);

    // Inserting moves m to position 1 without moving the object: its address, and so the
    // reference, stays good.
    TManifesto &primeiro = comp->Manifestos().Insert(0);
    EXPECT_EQ(&comp->Manifestos().Items(0), &primeiro);
    EXPECT_EQ(&comp->Manifestos().Items(1), &m);
    // Position 0 takes over the content of m, key included. The list still has two items, so index
    // 2 is the first one out of range.
    comp->Manifestos().SetItems(0, m);
    EXPECT_EQ(comp->Manifestos().Items(0).NumID(), m.NumID());
    EXPECT_THROW(comp->Manifestos().Items(2), EArgumentOutOfRange);
}

// The reception compares the digest exactly, the situation query without letter case.
TEST_F(ManifestosTeste, ConferenciaDoDigest)
{
    TManifesto &m = Novo();
    m.Assinar();
    TProcDFe prot(u"3.00"_s, u"xmlns=\"http://www.portalfiscal.inf.br/mdfe\""_s, u"mdfeProc"_s, u"MDFe"_s);
    prot.chDFe = m.NumID();
    prot.nProt = u"935240000000001"_s;
    prot.cStat = 100;
    // A digest in Base64 depends on letter case, so lowering it gives a different value that
    // matches just when case is ignored. The assertion below makes sure the original had a capital
    // letter.
    prot.digVal = m.MDFe().signature.DigestValue.toLower();
    ASSERT_NE(prot.digVal, m.MDFe().signature.DigestValue);
    const QString xmlProt = u"<protMDFe versao=\"3.00\"><infProt><nProt>935240000000001</nProt></infProt></protMDFe>"_s;
    // The last argument chooses the comparison: false is exact, true ignores case. A refused
    // protocol must leave the manifest as it was, hence the status still at 0.
    EXPECT_EQ(mensagemDe<EROZaZEDoException>([&] { AplicarProtocolo(*comp, m, prot, xmlProt, u"3.00"_s, false); }),
              u"DigestValue do documento "_s + m.NumID() + u" não confere."_s);
    EXPECT_EQ(m.cStat(), 0);
    // The same protocol is now accepted: its status goes into the manifest, and the XML becomes
    // the processed document with mdfeProc around it.
    AplicarProtocolo(*comp, m, prot, xmlProt, u"3.00"_s, true);
    EXPECT_EQ(m.cStat(), 100);
    EXPECT_TRUE(m.XMLOriginal().contains(u"<mdfeProc"_s));
}
