/*
 * Tests the component that generates, signs, saves, mails and sends CIOT contracts, and the
 * function that masks account secrets in texts. Tests that need a component take a fresh one from
 * Componente, whose clock is fixed, so ids and file names are exact strings. Contracts enter
 * through Add or one of the Load methods, GerarXML and Assinar build their texts, and GravarXML,
 * GravarStream and EnviarEmail give out masked copies. Inside a test the checks build on the state
 * left by the earlier ones, so their order matters. Files go under PastaBaseTeste.
 */
#include "component/RORuVUVO.h"
#include "component/RORuVUVOSegredos.h"

#include "TestSupport.h"
#include "util/uLogErro.h"

#include <QBuffer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QDir>
#include <QFile>
#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace {
// Every id and default file name expected below comes from this instant: 2024-03-05 14:30:07
// written without separators gives 20240305143007. Changing it means changing those strings too.
const QDateTime kAgora(QDate(2024, 3, 5), QTime(14, 30, 7));
// The declaration expected in front of a contract's text. With the REPOM writer the generated
// request is empty, so a prepared contract's whole text equals this constant.
const QString kDeclaracao = u"<?xml version=\"1.0\" encoding=\"UTF-8\"?>"_s;
// Holds three secrets (Integrador, Senha, Token) beside the plain fields Versao and Usuario. The
// names are prefixed and the Token start tag carries an attribute, so masking has to cope with
// both and leave the attribute in place.
const QString kLogin =
    u"<logon:Login><logon:LoginRequest><obj:Integrador>HASH-42</obj:Integrador><obj:Versao>1</obj:Versao>"
    "<obj:Usuario>joao</obj:Usuario><obj:Senha>s3gr3d0</obj:Senha><obj:Token xsi:nil=\"false\">tok-987</obj:Token>"
    "</logon:LoginRequest></logon:Login>"_s;

// Stands in for the web service: it notes the PDF name of each call and reports success. The list
// is borrowed, not owned, so it must outlive the component that receives this sender.
struct TEnvioGravado : ICIOTWebServices
{
    QStringList *chamadas;
    explicit TEnvioGravado(QStringList *c) : chamadas(c) {}
    bool Envia(const QString &nomePDF) override
    {
        chamadas->append(nomePDF);
        return true;
    }
};

// A component with a fixed clock, the REPOM writer (an empty request) and a recording sender.
std::unique_ptr<TRORuVUVO> Componente(QStringList *envios = nullptr)
{
    // The clock and the provider are set before any contract exists, because a new contract
    // already takes its id and its writer from them.
    auto c = TREZaVOv::Novo<TRORuVUVO>();
    c->Relogio = [] { return kAgora; };
    c->Configuracoes().Geral().Integradora = iRepom;
    // With no list given, the component's sender is left as it was constructed; tests that pass no
    // list do not look at what is sent.
    if (envios)
        c->SetWebServices(std::make_unique<TEnvioGravado>(envios));
    return c;
}

// Returns the file's raw bytes, or an empty array when it cannot be opened. A missing file
// therefore fails an equality or a positive contains check, but would satisfy a check that
// something is absent, so pair such checks with a positive one.
QByteArray Conteudo(const QString &caminho)
{
    QFile f(caminho);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Enviar takes exactly one contract: zero and two are both refused. How the refusal reaches the
// caller depends on the log handler, which can mark the line as handled through its bool
// parameter.
TEST(Enviar, SemContratoOuComDois)
{
    QStringList envios, log;
    auto c = Componente(&envios);
    // This handler leaves the bool untouched, so the refusal is also raised as an exception.
    c->OnGerarLog = [&](const QString &linha, bool &) { log << linha; };
    EXPECT_EQ(mensagemDe<EREZaVOvException>([&] { c->Enviar(); }), u"ERRO: Nenhum CIOT adicionado"_s);
    // The message already starts with the error prefix and the logged line gets one more, hence
    // the doubled text. The exception keeps the single prefix.
    EXPECT_EQ(log, QStringList{u"ERRO: ERRO: Nenhum CIOT adicionado"_s});

    // Two contracts are the smallest number over the limit, and the message must quote the count
    // found, 2.
    c->Contratos().Add();
    c->Contratos().Add();
    EXPECT_EQ(mensagemDe<EREZaVOvException>([&] { c->Enviar(); }),
              u"ERRO: Conjunto de CIOT transmitidos (máximo de 1 CIOT) excedido. Quantidade atual: 2"_s);

    // A handler that absorbs the line gets false, and nothing goes out.
    c->OnGerarLog = [&](const QString &, bool &tratado) { tratado = true; };
    // Still two contracts in the list here: the same refusal as above now comes back as false
    // instead of an exception.
    EXPECT_FALSE(c->Enviar());
    // Emptying the list repeats the check for the other refusal, so both the excess and the empty
    // case obey the handler.
    c->Contratos().Clear();
    EXPECT_FALSE(c->Enviar());
    // Covers all four calls above: neither the throwing nor the absorbed refusals may reach the
    // sender.
    EXPECT_TRUE(envios.isEmpty());
}

// The successful path: with one contract Enviar prepares its text by itself, without an earlier
// call to GerarXML or Assinar, and hands the PDF name on to the sender.
TEST(Enviar, UmContratoPreparadoEEnviado)
{
    QStringList envios;
    auto c = Componente(&envios);
    // Preparing a contract writes a file to the Docs folder unless this option is off; the check
    // on that folder at the end of this part relies on it.
    c->Configuracoes().Arquivos().Salvar = false;
    TContrato &contrato = c->Contratos().Add();
    EXPECT_TRUE(c->Enviar(u"doc.pdf"_s));
    EXPECT_EQ(envios, QStringList{u"doc.pdf"_s});
    // The REPOM request is empty, so the signed text is the bare declaration while the original
    // text stays empty. The two differ because the declaration is put in front of the signed text
    // only.
    EXPECT_EQ(contrato.XMLAssinado(), kDeclaracao);
    EXPECT_EQ(contrato.XMLOriginal(), QString());
    EXPECT_TRUE(QDir(PastaBaseTeste() + u"/Docs"_s).isEmpty());

    // A contract is added to this second component so that the count check passes and the missing
    // sender is what raises. The exception type also differs from the one for a wrong count.
    auto semEnvio = Componente();
    semEnvio->SetWebServices(nullptr);
    semEnvio->Contratos().Add();
    EXPECT_EQ(mensagemDe<ERORuVUVOException>([&] { semEnvio->Enviar(); }), u"Serviço de envio do CIOT não disponível"_s);
}

// The account is put in the configuration before Add, and the new contract must already carry it
// in its model, with HashIntegrador arriving under the name Integrador.
TEST(TContrato, ContaEIntegradoraDaConfiguracao)
{
    auto c = Componente();
    TGeralConfCIOT &g = c->Configuracoes().Geral();
    g.Integradora = iPamcard;
    g.Usuario = u"joao"_s;
    g.Senha = u"s3gr3d0"_s;
    g.HashIntegrador = u"HASH-42"_s;
    TContrato &contrato = c->Contratos().Add();
    EXPECT_EQ(contrato.Writer().Integradora(), iPamcard);
    EXPECT_EQ(contrato.CIOT().Integradora->Usuario, u"joao"_s);
    EXPECT_EQ(contrato.CIOT().Integradora->Senha, u"s3gr3d0"_s);
    EXPECT_EQ(contrato.CIOT().Integradora->Integrador, u"HASH-42"_s);
    // A contract that has had no answer yet counts as both confirmed and processed, with an empty
    // message. Code that reads these flags cannot take them as proof that something was sent.
    EXPECT_TRUE(contrato.Confirmado());
    EXPECT_TRUE(contrato.Processado());
    EXPECT_EQ(contrato.Msg(), QString());
    // The id is the component's clock in the form year, month, day, hour, minute, second: 2024,
    // 03, 05, 14, 30, 07.
    EXPECT_EQ(contrato.NumID(), u"20240305143007"_s);
    // The writer follows the configured provider at every generation.
    g.Integradora = iNone;
    // The contract was created for iPamcard; after the switch to iNone, GerarXML ends in the base
    // writer, which raises because it generates nothing. A provider chosen once at creation would
    // not raise here.
    EXPECT_EQ(mensagemDe<EREZaVOvException>([&] { contrato.GerarXML(); }), u"TCIOTWClass.GerarXml, não implementado"_s);
}

// Each option is set to a value that can be told apart in the writer, and the check is made on the
// generator after GerarXML, which is the call that carries the configuration over.
TEST(TContrato, GerarXMLLevaAsOpcoesAoEscritor)
{
    auto c = Componente();
    TConfiguracoesCIOT &conf = c->Configuracoes();
    conf.Geral().SetFormatoAlerta(u"%DESCRICAO%: %MSG%"_s);
    conf.Geral().RetirarAcentos = false;
    conf.Geral().RetirarEspacos = false;
    conf.Geral().IdentarXML = true;
    conf.WebServices().Ambiente = taProducao;
    // Manual mode with a fixed offset makes the expected zone independent of the machine that runs
    // the test.
    conf.WebServices().TimeZoneConf = {TModoFusoHorario::tmManual, u"+05:00"_s};
    TContrato &contrato = c->Contratos().Add();
    contrato.GerarXML();
    // The reference is taken after generating, because the writer follows the configured provider
    // at each generation and one obtained earlier might no longer be the one in use.
    TCIOTWClass &writer = contrato.Writer().CIOTWClass();
    const TGeradorOpcoes &opcoes = writer.Gerador().Opcoes;
    EXPECT_EQ(opcoes.FormatoAlerta, u"%DESCRICAO%: %MSG%"_s);
    EXPECT_FALSE(opcoes.RetirarAcentos);
    EXPECT_FALSE(opcoes.RetirarEspacos);
    EXPECT_TRUE(opcoes.IdentarXML);
    // The environment reaches the writer as a number: taProducao arrives as 1.
    EXPECT_EQ(writer.Ambiente, 1);
    EXPECT_EQ(FusoHorarioAtual().TimeZone, u"+05:00"_s);
    // The zone is read and set through free functions, not through the component, so it would
    // outlive this test. Resetting it here keeps the manual +05:00 from leaking into tests that
    // run later.
    DefinirFusoHorario({});
    EXPECT_EQ(contrato.Alertas(), QString());
}

// Follows one contract through the ways its file name is chosen: the default folder, the folder by
// CNPJ, an explicit folder, a name with its own folder, and a new generation. Each step starts
// from the NomeArq left by the one before.
TEST(TContrato, NomesDosArquivos)
{
    const QString base = PastaBaseTeste();
    auto c = Componente();
    TContrato &contrato = c->Contratos().Add();
    // Signing saves the file under the default name, the id followed by the CIOT suffix, yet
    // leaves NomeArq empty. The name is recorded by GravarXML, not by this automatic save.
    contrato.Assinar();
    EXPECT_TRUE(QFile::exists(base + u"/Docs/20240305143007-CIOT.xml"_s));
    EXPECT_EQ(contrato.NomeArq, QString());

    // The punctuation must be dropped for the folder name: 11.222.333/0001-81 becomes
    // 11222333000181. The literal option then adds the CIOT folder below it.
    c->Configuracoes().Geral().CNPJEmitente = u"11.222.333/0001-81"_s;
    c->Configuracoes().Arquivos().SepararPorCNPJ = true;
    c->Configuracoes().Arquivos().AdicionarLiteral = true;
    EXPECT_TRUE(contrato.GravarXML());
    EXPECT_EQ(contrato.NomeArq, base + u"/Docs/11222333000181/CIOT/20240305143007-CIOT.xml"_s);
    // The bytes on disk are the UTF-8 form of the declaration, the whole text of an empty REPOM
    // request.
    EXPECT_EQ(Conteudo(contrato.NomeArq), kDeclaracao.toUtf8());

    // A bare name is joined to the folder given, and the missing folder is created on the way.
    EXPECT_TRUE(contrato.GravarXML(u"x.xml"_s, base + u"/pasta"_s));
    EXPECT_EQ(contrato.NomeArq, base + u"/pasta/x.xml"_s);
    // A name that brings its own folder wins over the second argument, and the ignored folder must
    // not even be created.
    EXPECT_TRUE(contrato.GravarXML(base + u"/propria/y.xml"_s, base + u"/ignorada"_s));
    EXPECT_EQ(contrato.NomeArq, base + u"/propria/y.xml"_s);
    EXPECT_FALSE(QDir(base + u"/ignorada"_s).exists());

    // Generating renames the file in its folder by the clock; saving as signed keeps the name.
    c->Relogio = [] { return kAgora.addSecs(1); };
    // The clock moved one second, so the id part goes from 143007 to 143008. The folder is kept
    // from the last NomeArq and the name y.xml is lost, replaced by the default one.
    contrato.GerarXML();
    EXPECT_EQ(contrato.NomeArq, base + u"/propria/20240305143008-CIOT.xml"_s);
    // Because NomeArq now holds a folder and a name, signing saves there rather than in the Docs
    // folder it used at the start of this test.
    contrato.Assinar();
    EXPECT_TRUE(QFile::exists(base + u"/propria/20240305143008-CIOT.xml"_s));
    EXPECT_EQ(contrato.NomeArq, base + u"/propria/20240305143008-CIOT.xml"_s);
}

// Setting the original text normalises the declaration and decides, by the presence of a
// signature, whether the signed text is filled as well.
TEST(TContrato, SetterDoXMLOriginal)
{
    auto c = Componente();
    // Reading the signed text further down can prepare the request, which would save a file; the
    // option is off to keep this test to texts held in memory.
    c->Configuracoes().Arquivos().Salvar = false;
    TContrato &contrato = c->Contratos().Add();
    // A text that already has the UTF-8 declaration is kept as it is: the declaration is not
    // doubled.
    contrato.SetXMLOriginal(kDeclaracao + u"<a/>"_s);
    EXPECT_EQ(contrato.XMLOriginal(), kDeclaracao + u"<a/>"_s);
    // A declaration naming another encoding is replaced by the UTF-8 one, and the accented letter
    // survives, since the text is already decoded when it gets here.
    contrato.SetXMLOriginal(u"<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a>é</a>"_s);
    EXPECT_EQ(contrato.XMLOriginal(), kDeclaracao + u"<a>é</a>"_s);

    // The signature element alone is enough for the text to count as signed. It is empty, so its
    // content is not verified.
    const QString assinado = u"<a><Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\"/></a>"_s;
    contrato.SetXMLOriginal(assinado);
    EXPECT_EQ(contrato.XMLOriginal(), kDeclaracao + assinado);
    // Both texts get the same content, declaration included, when the input carries a signature.
    EXPECT_EQ(contrato.XMLAssinado(), kDeclaracao + assinado);

    // Without a signature the signed text is emptied, and reading it prepares the request.
    contrato.SetXML(u"<a/>"_s);
    // XML must be read before XMLAssinado: the next read generates the REPOM request in place of
    // the loaded text, after which the original is empty.
    EXPECT_EQ(contrato.XML(), kDeclaracao + u"<a/>"_s);
    EXPECT_EQ(contrato.XMLAssinado(), kDeclaracao);
    EXPECT_EQ(contrato.XMLOriginal(), QString());
}

// The text is cut into contracts at each closing CIOT tag, and the result tells whether the list
// holds contracts, not whether this call added some. The second argument chooses whether the
// request is generated from the model after loading.
TEST(TContratos, LoadFromString)
{
    auto c = Componente();
    TContratos &lista = c->Contratos();
    // The closing tag lacks its last character, so no contract is found; with an empty list the
    // result is false.
    EXPECT_FALSE(lista.LoadFromString(u"<CIOT><a/></CIOT"_s, false));
    EXPECT_EQ(lista.Count(), 0);

    // Line breaks, tabs and blanks between contracts are dropped, and so is the loose text after
    // the last one: two contracts come out, each with nothing but its own element.
    EXPECT_TRUE(lista.LoadFromString(u"<CIOT><a/></CIOT>\r\n\t <CIOT><b/></CIOT>\n resto"_s, false));
    ASSERT_EQ(lista.Count(), 2);
    EXPECT_EQ(lista[0].XMLOriginal(), kDeclaracao + u"<CIOT><a/></CIOT>"_s);
    EXPECT_EQ(lista[1].XMLOriginal(), kDeclaracao + u"<CIOT><b/></CIOT>"_s);
    // The reader is given the bare element, without the declaration that the original text
    // receives.
    EXPECT_EQ(lista[1].Reader().Leitor().Grupo, u"<CIOT><b/></CIOT>"_s);
    // A text without a contract keeps the result of those already there.
    EXPECT_TRUE(lista.LoadFromString(u"nada"_s, false));
    EXPECT_EQ(lista.Count(), 2);

    // Generating replaces the loaded text by the model's request.
    lista.Clear();
    // With true, the model of a REPOM contract yields an empty request, so of the loaded element
    // only the declaration in front remains.
    EXPECT_TRUE(lista.LoadFromString(u"<CIOT><a/></CIOT>"_s, true));
    EXPECT_EQ(lista[0].XMLOriginal(), kDeclaracao);

    // The list holds one contract here, so index 1 is the first one out of range.
    EXPECT_FALSE(mensagemDe<EArgumentOutOfRange>([&] { lista.Items(1); }).isEmpty());
    EXPECT_FALSE(mensagemDe<EArgumentOutOfRange>([&] { lista.Insert(3); }).isEmpty());
    // Position 0 puts the new contract before the loaded one, and the reference returned by Insert
    // is the stored contract, as reading it back through the list shows.
    lista.Insert(0).NomeArq = u"primeiro"_s;
    EXPECT_EQ(lista[0].NomeArq, u"primeiro"_s);
    EXPECT_EQ(lista.GetNamePath(), u"Contrato"_s);
}

// Loading from a file or a stream adds to the contracts already there, and only the ones that come
// from a file get its path as their name.
TEST(TContratos, LoadFromFileEStream)
{
    const QString caminho = QDir(PastaBaseTeste()).filePath(u"contratos.xml"_s);
    QFile f(caminho);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The byte E7 followed by a plain tag is not valid UTF-8, so the loader has to read it as a
    // single-byte accented letter. The second contract is an empty element followed by a stray
    // closing tag: the cut is made at closing tags, so this still counts as one contract.
    f.write("<CIOT><x>\xe7</x></CIOT><CIOT/></CIOT>");
    f.close();
    auto c = Componente();
    c->Contratos().Add();
    EXPECT_TRUE(c->Contratos().LoadFromFile(caminho, false));
    // One contract added by hand plus two from the file.
    ASSERT_EQ(c->Contratos().Count(), 3);
    // The contract that was there before keeps its empty name; loading must not stamp the path on
    // the whole list.
    EXPECT_EQ(c->Contratos()[0].NomeArq, QString());
    EXPECT_EQ(c->Contratos()[1].NomeArq, caminho);
    EXPECT_EQ(c->Contratos()[1].XMLOriginal(), kDeclaracao + u"<CIOT><x>ç</x></CIOT>"_s);
    EXPECT_EQ(c->Contratos()[2].NomeArq, caminho);

    QBuffer buffer;
    buffer.setData("<CIOT>b</CIOT>");
    ASSERT_TRUE(buffer.open(QIODevice::ReadOnly));
    // The position is moved into the middle of the opening tag on purpose. Loading must go back to
    // the start, since reading from byte 5 would lose that tag.
    buffer.seek(5);
    c->Contratos().Clear();
    EXPECT_TRUE(c->Contratos().LoadFromStream(buffer, false));
    EXPECT_EQ(c->Contratos()[0].XMLOriginal(), kDeclaracao + u"<CIOT>b</CIOT>"_s);
    // A file that does not exist raises an exception; it is not reported through the false result
    // used for a text without contracts.
    EXPECT_FALSE(mensagemDe<Exception>([&] { c->Contratos().LoadFromFile(caminho + u".nao"_s); }).isEmpty());
}

// Saving the list saves its contracts one after another with the same argument, so names can
// coincide and the last one written remains.
TEST(TContratos, GravarXMLDeCada)
{
    const QString base = PastaBaseTeste();
    auto c = Componente();
    c->Contratos().LoadFromString(u"<CIOT>1</CIOT><CIOT>2</CIOT>"_s, false);
    // Both contracts are written to the one path given: first the content 1, then the content 2
    // over it, which is what the file must hold.
    EXPECT_TRUE(c->Contratos().GravarXML(base + u"/lote/ciot.xml"_s));
    EXPECT_EQ(Conteudo(base + u"/lote/ciot.xml"_s), (kDeclaracao + u"<CIOT>2</CIOT>"_s).toUtf8());
    EXPECT_TRUE(c->Contratos().GravarXML());
    // Saving without a name sends the contract back to the default folder and name, although the
    // call before had left the other path in NomeArq.
    EXPECT_EQ(c->Contratos()[0].NomeArq, base + u"/Docs/20240305143007-CIOT.xml"_s);
    c->Contratos().Clear();
    // Saving an empty list succeeds, as there is nothing that could fail.
    EXPECT_TRUE(c->Contratos().GravarXML(base + u"/nada.xml"_s));
}

// Saved and mailed texts never hold the account's secrets; the contract keeps them.
TEST(Segredos, LoginSalvoEEnviadoSemSenhaNemToken)
{
    auto c = Componente();
    TContrato &contrato = c->Contratos().Add();
    // LerXML keeps the login text as given, secrets included, so the text under test is known
    // exactly and does not depend on a writer.
    contrato.LerXML(kLogin);
    ASSERT_TRUE(contrato.GravarXML(u"login.xml"_s, PastaBaseTeste()));
    const QByteArray salvo = Conteudo(contrato.NomeArq);
    // These positive checks come first because Conteudo gives an empty array for an unreadable
    // file, with which the loop of absences below would pass by itself. The user name is not a
    // secret and stays legible.
    EXPECT_TRUE(salvo.contains("<obj:Usuario>joao</obj:Usuario>"));
    EXPECT_TRUE(salvo.contains("<obj:Senha>********</obj:Senha>"));
    EXPECT_TRUE(salvo.contains("<obj:Token xsi:nil=\"false\">********</obj:Token>"));
    // Looks for the values themselves, so a secret written in a different place or form of the
    // file is found too. HASH-42 is the Integrador value, which has no positive check of its own.
    for (const char *segredo : {"s3gr3d0", "tok-987", "HASH-42"})
        EXPECT_FALSE(salvo.contains(segredo)) << segredo;
    EXPECT_TRUE(contrato.XMLOriginal().contains(u"s3gr3d0"_s));

    // Without a mail component the call must raise; it is made before one is assigned, further
    // down.
    EXPECT_EQ(mensagemDe<ERORuVUVOException>([&] { contrato.EnviarEmail(u"a@b.c"_s, u"CIOT"_s, {}); }),
              u"Componente ZORoMail não associado"_s);
    // A mail component that keeps the last attachment and its name and does nothing else, so the
    // exact bytes that would leave can be inspected.
    struct TMailGravado : IDFeMail
    {
        QByteArray anexo;
        QString nome;
        void Clear() override {}
        void AddAddress(const QString &) override {}
        void AddCC(const QString &) override {}
        void AddBCC(const QString &) override {}
        void AddReplyTo(const QString &) override {}
        void SetSubject(const QString &) override {}
        void SetBody(const QString &) override {}
        void SetAltBody(const QString &) override {}
        void ClearAttachments() override {}
        void AddAttachment(const QByteArray &d, const QString &n) override { anexo = d; nome = n; }
        void AddAttachmentFile(const QString &) override {}
        void Send() override {}
    } mail;
    QList<TStatusRORuVUVO> estados;
    c->OnStatusChange = [&] { estados << c->Status(); };
    // The component holds a plain pointer to this local object.
    c->SetMAIL(&mail);
    contrato.EnviarEmail(u"a@b.c"_s, u"CIOT"_s, {u"segue"_s});
    // The attachment takes its name from the contract's id, although the contract was last saved
    // as login.xml.
    EXPECT_EQ(mail.nome, u"20240305143007-CIOT.xml"_s);
    EXPECT_TRUE(mail.anexo.contains("<obj:Senha>********</obj:Senha>"));
    EXPECT_FALSE(mail.anexo.contains("s3gr3d0"));
    // The status changes to the mail state and back to idle, one notification each; ending in
    // another state would leave the component looking busy.
    EXPECT_EQ(estados, (QList<TStatusRORuVUVO>{stCIOTEmail, stCIOTIdle}));
    // The local mail object is destroyed before the component, which was declared earlier, so the
    // pointer is cleared while both still exist.
    c->SetMAIL(nullptr);
}

// One masking case: an input text and the exact output. To add a behaviour, add an entry to the
// list below rather than a new test.
struct CasoSegredo
{
    // Becomes part of the test's name, so it must be unique in the list and made of letters,
    // digits and underscores, as GoogleTest requires.
    const char *nome;
    // In the expected text a secret in markup, or a part hidden because it could not be read,
    // shows as eight asterisks; the value of a secret key in JSON shows as three. The number of
    // asterisks thus tells which path masked it.
    QString texto, esperado;
};
class OcultarSegredosTest : public ::testing::TestWithParam<CasoSegredo> {};
TEST_P(OcultarSegredosTest, Oculta)
{
    // The whole output is compared, so a case fails as much for ordinary text that was altered as
    // for a secret that was left.
    EXPECT_EQ(OcultarSegredosCIOT(GetParam().texto), GetParam().esperado);
}
// Two million characters in one value, for the case that checks that masking does not depend on
// the secret being short.
const QString kValorLongo(2000000, u'v');
// The cases go from plain markup to JSON, then to texts carried inside one another. One rule
// repeats: what was read is masked piece by piece, and from the point where the reader stops the
// rest is hidden. With {"a":NaN,"token":"abc123"} the reader stops at NaN, so the output is
// {"a":******** and the token after it is gone too. Name matching ignores letter case, but an end
// tag must match its start tag exactly: a Token element closed in capitals stays open and is
// hidden to the end. Names that merely contain a secret word, like TokenCompra, are kept.
INSTANTIATE_TEST_SUITE_P(Casos, OcultarSegredosTest, ::testing::Values(
    CasoSegredo{"sem_prefixo", u"<Senha>x</Senha>"_s, u"<Senha>********</Senha>"_s},
    CasoSegredo{"prefixos", u"<a:Token>t</a:Token><obj1:Integrador>i</obj1:Integrador>"_s,
                u"<a:Token>********</a:Token><obj1:Integrador>********</obj1:Integrador>"_s},
    CasoSegredo{"caixa", u"<senha>x</senha><TOKEN>y</TOKEN>"_s, u"<senha>********</senha><TOKEN>********</TOKEN>"_s},
    CasoSegredo{"password_e_senha_certificado", u"<Password>p</Password><b:SenhaCertificado a=\"1\">c</b:SenhaCertificado>"_s,
                u"<Password>********</Password><b:SenhaCertificado a=\"1\">********</b:SenhaCertificado>"_s},
    CasoSegredo{"atributos", u"<Login Senha=\"x\" usuario=\"u\" p:token = 'y' Password=\"\" SenhaCertificado=\"z\"/>"_s,
                u"<Login Senha=\"********\" usuario=\"u\" p:token = '********' Password=\"\" SenhaCertificado=\"********\"/>"_s},
    CasoSegredo{"atributo_do_proprio_segredo", u"<Token Senha=\"a>b\">t</Token>"_s, u"<Token Senha=\"********\">********</Token>"_s},
    CasoSegredo{"cdata_e_quebra", u"<Senha><![CDATA[a<b]]>\n</Senha>"_s, u"<Senha>********</Senha>"_s},
    CasoSegredo{"fim_dentro_de_cdata", u"<Senha><![CDATA[a</Senha>b]]></Senha>"_s, u"<Senha>********</Senha>"_s},
    CasoSegredo{"aninhado", u"<Token><Token>x</Token>y</Token>"_s, u"<Token>********</Token>"_s},
    CasoSegredo{"senha_dentro_de_senha", u"<a><Senha>a<Senha>b</Senha>c</Senha></a>"_s, u"<a><Senha>********</Senha></a>"_s},
    // What the reader does not read is hidden from where it stops, or from the start of the
    // secret it left open.
    CasoSegredo{"fim_de_outra_caixa_dentro", u"<Token>a</TOKEN>b</Token>"_s, u"<Token>********"_s},
    CasoSegredo{"fim_num_comentario", u"<Senha>a<!--</Senha>-->b</Senha>"_s, u"<Senha>********</Senha>"_s},
    CasoSegredo{"vazio_de_mesmo_nome_dentro", u"<Senha>a<Senha/>b</Senha>"_s, u"<Senha>********</Senha>"_s},
    CasoSegredo{"atributo_sem_aspas", u"<a Integrador=abc123/>"_s, u"********"_s},
    CasoSegredo{"atributo_sem_aspas_entre_outros", u"<a x=1 Senha=abc y=\"2\">t</a>"_s, u"********"_s},
    CasoSegredo{"atributo_sem_valor_antes", u"<x/><a checked Senha=\"s\"/>"_s, u"<x/>********"_s},
    CasoSegredo{"so_fim_de_outra_caixa", u"<Token>abc</TOKEN>"_s, u"<Token>********"_s},
    CasoSegredo{"vazios_ficam", u"<Senha/><Senha /><Token></Token><x>1</x>"_s, u"<Senha/><Senha /><Token></Token><x>1</x>"_s},
    CasoSegredo{"outros_nomes_ficam", u"<TokenCompra>c</TokenCompra><SenhaAntiga>s</SenhaAntiga><key>token</key>"_s,
                u"<TokenCompra>c</TokenCompra><SenhaAntiga>s</SenhaAntiga><key>token</key>"_s},
    CasoSegredo{"texto_que_nao_e_marca", u"{\"a\":\"1 < 2 e x<y\"} <x a=b>"_s, u"{\"a\":\"********\"} ********"_s},
    CasoSegredo{"texto_simples_fica", u"Servico indisponivel: senha = x"_s, u"Servico indisponivel: senha = x"_s},
    CasoSegredo{"valor_de_dois_milhoes", u"<Senha>"_s + kValorLongo + u"</Senha>"_s, u"<Senha>********</Senha>"_s},
    CasoSegredo{"vinte_mil_token_abertos", u"<Token>abc"_s.repeated(20000), u"<Token>********"_s},
    CasoSegredo{"cem_mil_comentarios_abertos", u"<a>"_s + u"<!--<?"_s.repeated(100000), u"<a>********"_s},
    CasoSegredo{"prefixo_diferente_no_fim", u"<a:Senha>x</b:Senha>"_s, u"<a:Senha>********"_s},
    CasoSegredo{"sem_fim", u"<x><Senha>segredo"_s, u"<x><Senha>********"_s},
    CasoSegredo{"marca_sem_fim", u"<x/><Senha a=\"1\""_s, u"<x/>********"_s},
    CasoSegredo{"so_a_declaracao", u"<?xml version=\"1.0\"?>\n"_s, u"<?xml version=\"1.0\"?>\n"_s},
    CasoSegredo{"declaracao_e_marca_sem_fim", u"<?xml version=\"1.0\"?><Token a=\"b"_s, u"<?xml version=\"1.0\"?>********"_s},
    CasoSegredo{"atributo_sem_aspas_de_fim", u"<x Token=\"segredo"_s, u"********"_s},
    CasoSegredo{"atributo_aberto_antes_de_segredo", u"<x a=\"1><Senha>s</Senha>"_s, u"********"_s},
    CasoSegredo{"cdata_sem_fim", u"<Senha><![CDATA[segredo</Senha>"_s, u"<Senha>********"_s},
    // A tag ends after its quoted values; CDATA, comments and processing instructions hold no
    // markup wherever they stand; every XML name character belongs to the name.
    CasoSegredo{"aninhado_com_fim_vazio_no_atributo", u"<Senha>a<Senha x=\"/>\">b</Senha>c</Senha>"_s,
                u"<Senha>********</Senha>"_s},
    CasoSegredo{"aninhado_com_fim_vazio_entre_aspas_simples", u"<p:Token>a<p:Token y='>' x='/>'>b</p:Token>c</p:Token>"_s,
                u"<p:Token>********</p:Token>"_s},
    CasoSegredo{"fim_numa_instrucao", u"<Senha>a<?pi </Senha>?>b</Senha>"_s, u"<Senha>********</Senha>"_s},
    CasoSegredo{"aspas_em_cdata_fora", u"<a><![CDATA[<x y=\"]]><Senha>s</Senha><b c=\"d\"/></a>"_s,
                u"<a><![CDATA[<x y=\"]]><Senha>********</Senha><b c=\"d\"/></a>"_s},
    CasoSegredo{"aspas_em_comentario_fora", u"<a><!-- <x y=' --><Senha>s</Senha><b c='d'/></a>"_s,
                u"<a><!-- <x y=' --><Senha>********</Senha><b c='d'/></a>"_s},
    CasoSegredo{"aspas_em_instrucao_fora", u"<?pi <x y=\"?><a><Token>t</Token><b c=\"d\"/></a>"_s,
                u"<?pi <x y=\"?><a><Token>********</Token><b c=\"d\"/></a>"_s},
    CasoSegredo{"nome_com_ponto_medio", u"<ns\u00B7x:Senha>s</ns\u00B7x:Senha><a b\u00B7c:Token=\"t\"/>"_s,
                u"<ns\u00B7x:Senha>********</ns\u00B7x:Senha><a b\u00B7c:Token=\"********\"/>"_s},
    CasoSegredo{"nome_com_marca_combinante", u"<o\u0300:Integrador>i</o\u0300:Integrador>"_s,
                u"<o\u0300:Integrador>********</o\u0300:Integrador>"_s},
    CasoSegredo{"outro_nome_com_marca_combinante_fica", u"<Senha\u0301>x</Senha\u0301><Token\u00B7>y</Token\u00B7>"_s,
                u"<Senha\u0301>x</Senha\u0301><Token\u00B7>y</Token\u00B7>"_s},
    CasoSegredo{"mesmo_nome_com_ponto_medio_dentro", u"<Senha>a<Senha\u00B7>b</Senha\u00B7>c</Senha>"_s,
                u"<Senha>********</Senha>"_s},
    CasoSegredo{"segredo_num_comentario_fora", u"<!-- <Senha>x</Senha> --><a/>"_s, u"<!-- <Senha>********</Senha> --><a/>"_s},
    CasoSegredo{"comentario_que_nao_se_le_oculto_inteiro", u"<a><!-- <Senha>x --></a>"_s, u"<a><!--********--></a>"_s},
    CasoSegredo{"comentario_sem_fim", u"<a><!-- <Senha>x</Senha> <Token>y"_s, u"<a>********"_s},
    CasoSegredo{"instrucao_sem_fim_num_json", u"{\"obs\":\"a<?b\",\"token\":\"t<Senha>x</Senha>\"}"_s,
                u"{\"obs\":\"********\",\"token\":\"***\"}"_s},
    CasoSegredo{"marca_num_texto_json", u"{\"obs\":\"<Senha>x</Senha>\",\"n\":1}"_s,
                u"{\"obs\":\"<Senha>********</Senha>\",\"n\":1}"_s},
    CasoSegredo{"instrucao_sem_fim_no_segredo", u"<Senha>a<?pi b</Senha>"_s, u"<Senha>********"_s},
    CasoSegredo{"aspas_sem_fim_no_aninhado", u"<Senha>a<b c=\"</Senha>"_s, u"<Senha>********"_s},
    // A DOCTYPE whose literals open comments, instructions or CDATA sections moves nothing: the
    // reader's elements are the ones read; a subset that declares an entity or names a secret
    // is hidden whole, as an entity's value reaches the content.
    CasoSegredo{"doctype_com_comentario_no_literal",
                u"<!DOCTYPE a [<!ENTITY e \"<!--\">]><a><Senha>s</Senha><b c='d'/></a>"_s,
                u"<!DOCTYPE a [********]><a><Senha>********</Senha><b c='d'/></a>"_s},
    CasoSegredo{"doctype_com_instrucao_e_cdata_no_sistema",
                u"<!DOCTYPE a SYSTEM \"<?x <![CDATA[\"><a><Token>t</Token><!-- <? --></a>"_s,
                u"<!DOCTYPE a SYSTEM \"<?x <![CDATA[\"><a><Token>********</Token><!-- <? --></a>"_s},
    CasoSegredo{"doctype_sem_entidade_fica",
                u"<?xml version=\"1.0\"?><!DOCTYPE a [<!-- <? <![CDATA[ --><!ELEMENT a ANY>]><a Senha=\"s\"/>"_s,
                u"<?xml version=\"1.0\"?><!DOCTYPE a [<!-- <? <![CDATA[ --><!ELEMENT a ANY>]><a Senha=\"********\"/>"_s},
    CasoSegredo{"segredo_por_entidade", u"<!DOCTYPE a [<!ENTITY s \"s3gr3d0\">]><a><x>&s;</x><Senha>&s;</Senha></a>"_s,
                u"<!DOCTYPE a [********]><a><x>&s;</x><Senha>********</Senha></a>"_s},
    CasoSegredo{"comentario_no_subconjunto_nomeia_segredo", u"<!DOCTYPE a [<!-- <Senha>x</Senha> -->]><a/>"_s,
                u"<!DOCTYPE a [********]><a/>"_s},
    CasoSegredo{"entidade_que_nao_se_le", u"<!DOCTYPE a [<!ENTITY e \"<!--\">]><a><x/>&e;<Senha>s</Senha></a>"_s,
                u"<!DOCTYPE a [********]><a><x/>********"_s},
    // Names are compared as the program's reader makes them: a leading byte-order mark goes.
    CasoSegredo{"nome_com_bom", u"<a><\uFEFFSenha>x</\uFEFFSenha><b \uFEFFToken=\"t\"/></a>"_s,
                u"<a><\uFEFFSenha>********</\uFEFFSenha><b \uFEFFToken=\"********\"/></a>"_s},
    CasoSegredo{"prefixado_com_bom",
                u"<a xmlns:p=\"u\"><p:\uFEFFSenha>x</p:\uFEFFSenha><b p:\uFEFFToken=\"t\"/>"
                u"<q:\uFEFFToken>y</q:\uFEFFToken></a>"_s,
                u"<a xmlns:p=\"u\"><p:\uFEFFSenha>********</p:\uFEFFSenha><b p:\uFEFFToken=\"********\"/>"
                u"<q:\uFEFFToken>********</q:\uFEFFToken></a>"_s},
    // A text that opens as JSON is the JSON reader's: from where it stops, nothing is kept, however
    // the rest reads as the text of an element.
    CasoSegredo{"json_para_num_nan", u"{\"a\":NaN,\"token\":\"abc123\"}"_s, u"{\"a\":********"_s},
    CasoSegredo{"json_para_num_zero_a_esquerda", u"{\"a\":01,\"token\":\"abc123\"}"_s, u"{\"a\":01********"_s},
    CasoSegredo{"json_para_num_numero_grande", u"{\"a\":1e999,\"token\":\"abc123\"}"_s, u"{\"a\":1e999********"_s},
    CasoSegredo{"json_para_em_aspas_simples", u"{'a':1,\"token\":\"abc123\"}"_s, u"{'********"_s},
    CasoSegredo{"json_para_depois_de_numero", u"[1 x,{\"senha\":\"abc123\"}]"_s, u"[1 x********"_s},
    CasoSegredo{"json_segredo_antes_de_parar", u"{\"token\":\"abc123\",\"a\":NaN,\"b\":\"<Senha>x</Senha>\"}"_s,
                u"{\"token\":\"***\",\"a\":********"_s},
    // What the JSON reader read, whole or up to where it stopped, has the markup in each of its
    // strings masked as that string alone would be: where the XML reader stops in a string, the
    // rest of the string is hidden, and markup after it in the text is read in its own string.
    CasoSegredo{"json_para_depois_de_marca_que_nao_se_le", u"{\"xml\":\"<Senha>abc123</Senha>\", \"b\": \"<<\" x"_s,
                u"{\"xml\":\"<Senha>********</Senha>\", \"b\": \"********\" x********"_s},
    CasoSegredo{"json_inteiro_marca_antes_da_que_nao_se_le", u"[\"<Senha>abc123</Senha>\", \"<<\"]"_s,
                u"[\"<Senha>********</Senha>\", \"********\"]"_s},
    CasoSegredo{"json_inteiro_marca_depois_da_que_nao_se_le", u"{\"a\":\"1 < 2\",\"x\":\"<Senha>abc123</Senha>\"}"_s,
                u"{\"a\":\"********\",\"x\":\"<Senha>********</Senha>\"}"_s},
    CasoSegredo{"json_marca_lida_em_parte_no_texto", u"{\"x\":\"<a><Senha>abc123</Senha><b\",\"n\":1}"_s,
                u"{\"x\":\"<a><Senha>********</Senha>********\",\"n\":1}"_s},
    CasoSegredo{"json_marca_escrita_com_escapes", u"{\"x\":\"\\u003cSenha>abc123\\u003c/Senha>\", \"y\":\"\\u00e7\"}"_s,
                u"{\"x\":\"<Senha>********</Senha>\", \"y\":\"\\u00e7\"}"_s},
    CasoSegredo{"json_para_no_texto_com_marca", u"[\"<Token>abc123</Token>\",\"<Senha>x"_s, u"[\"<Token>********</Token>\",********"_s},
    // A string whose text reads as JSON or markup is masked as a text of its own and re-escaped,
    // in a text read whole or one that stops, strings in strings too; one with nothing hidden
    // stays as written.
    CasoSegredo{"json_num_texto_json", u"{\"a\":\"{\\\"senha\\\":\\\"abc123\\\"}\"}"_s,
                u"{\"a\":\"{\\\"senha\\\":\\\"***\\\"}\"}"_s},
    CasoSegredo{"json_num_texto_json_que_para", u"{\"a\":\"{\\\"senha\\\":\\\"abc123\\\"}\""_s,
                u"{\"a\":\"{\\\"senha\\\":\\\"***\\\"}\"********"_s},
    CasoSegredo{"json_num_texto_json_duas_vezes",
                u"{\"a\":\"{\\\"b\\\":\\\"{\\\\\\\"senha\\\\\\\":\\\\\\\"abc123\\\\\\\"}\\\"}\"}"_s,
                u"{\"a\":\"{\\\"b\\\":\\\"{\\\\\\\"senha\\\\\\\":\\\\\\\"***\\\\\\\"}\\\"}\"}"_s},
    CasoSegredo{"json_num_texto_json_duas_vezes_que_para",
                u"[\"[\\\"{\\\\\\\"token\\\\\\\":\\\\\\\"abc123\\\\\\\"}\\\"]\",1"_s,
                u"[\"[\\\"{\\\\\\\"token\\\\\\\":\\\\\\\"***\\\\\\\"}\\\"]\",1********"_s},
    CasoSegredo{"json_que_para_num_texto_json", u"{\"a\":\"{\\\"senha\\\":\\\"abc123\",\"n\":1}"_s,
                u"{\"a\":\"{\\\"senha\\\":\\\"***\\\"********\",\"n\":1}"_s},
    CasoSegredo{"marca_num_json_num_texto_json", u"{\"a\":\" {\\\"x\\\":\\\"<Senha>abc123</Senha>\\\"}\"}"_s,
                u"{\"a\":\" {\\\"x\\\":\\\"<Senha>********</Senha>\\\"}\"}"_s},
    CasoSegredo{"json_escrito_com_escapes_num_texto_json", u"{\"a\":\"\\u007b\\\"pwd\\\":\\\"abc123\\\"}\"}"_s,
                u"{\"a\":\"{\\\"pwd\\\":\\\"***\\\"}\"}"_s},
    // An escape may spell what opens a text of its own (a bracket, a "<" or a quote, hex digits
    // in either letter case); an accent's escape spells none, and stays as written.
    CasoSegredo{"json_marca_escrita_com_escapes_maiusculos",
                u"{\"x\":\"\\u003CSenha>abc123\\u003C/Senha>\",\"y\":\"\\u00E7\"}"_s,
                u"{\"x\":\"<Senha>********</Senha>\",\"y\":\"\\u00E7\"}"_s},
    CasoSegredo{"json_aberto_por_escapes_numa_lista", u"[\"\\u00e7\",\"\\u005B1, abc123\",\"\\u007Babc123\"]"_s,
                u"[\"\\u00e7\",\"[1, ********\",\"{a********\"]"_s},
    CasoSegredo{"texto_json_aberto_por_escape",
                u"{\"a\":\"\\u0022\\\\u007b\\\\u0022senha\\\\u0022:\\\\u0022abc123\\\\u0022}\\u0022\"}"_s,
                u"{\"a\":\"\\\"{\\\\\\\"senha\\\\\\\":\\\\\\\"***\\\\\\\"}\\\"\"}"_s},
    // JSON a reader decodes from markup (an element's text, a CDATA section, an attribute value) is
    // masked as a text of its own and written back as it was carried; so is a string whose decoded
    // text is itself a JSON string.
    CasoSegredo{"json_no_texto_de_elemento", u"<r>{\"senha\":\"abc123\",\"n\":1}</r>"_s,
                u"<r>{\"senha\":\"***\",\"n\":1}</r>"_s},
    CasoSegredo{"json_com_entidades_no_texto", u"<r> {&quot;pwd&quot;:&#34;abc123&#x22;}</r>"_s,
                u"<r> {\"pwd\":\"***\"}</r>"_s},
    CasoSegredo{"json_escrito_por_referencia", u"<r>&#123;\"token\":\"abc123\"}</r>"_s,
                u"<r>{\"token\":\"***\"}</r>"_s},
    // References with any number of digits, as the XML reader reads them; a declared entity's value
    // joins the text where it is referred to, so such a text is hidden.
    CasoSegredo{"json_chave_por_referencia_com_zeros", u"<r>&#0000000123;\"token\":\"abc123\"}</r>"_s,
                u"<r>{\"token\":\"***\"}</r>"_s},
    CasoSegredo{"json_chave_por_referencia_hexa_com_zeros", u"<r>&#x000000007b;\"senha\":\"abc123\"}</r>"_s,
                u"<r>{\"senha\":\"***\"}</r>"_s},
    CasoSegredo{"json_branco_por_referencia_com_zeros", u"<r>&#x0000000020;{\"pwd\":\"abc123\"}</r>"_s,
                u"<r> {\"pwd\":\"***\"}</r>"_s},
    CasoSegredo{"json_colchete_por_referencia_com_zeros", u"<r>&#00000000091;{\"secret\":\"abc123\"}]</r>"_s,
                u"<r>[{\"secret\":\"***\"}]</r>"_s},
    CasoSegredo{"json_chave_por_entidade_da_dtd", u"<!DOCTYPE r [<!ENTITY b \"{\">]><r>&b;\"senha\":\"abc123\"}</r>"_s,
                u"<!DOCTYPE r [********]><r>********</r>"_s},
    // A comment is read again when it may hold a secret of either list; an instruction's data is a
    // text that may open as JSON.
    CasoSegredo{"json_num_comentario_pwd", u"<a><!--{\"pwd\":\"abc123\"}--></a>"_s,
                u"<a><!--{\"pwd\":\"***\"}--></a>"_s},
    CasoSegredo{"json_num_comentario_pass_e_secret", u"<!-- {\"pass\":\"abc123\",\"secret\":\"abc123\"} --><a/>"_s,
                u"<!-- {\"pass\":\"***\",\"secret\":\"***\"} --><a/>"_s},
    CasoSegredo{"json_numa_instrucao", u"<a><?j {\"senha\":\"abc123\"}?></a>"_s, u"<a><?j {\"senha\":\"***\"}?></a>"_s},
    CasoSegredo{"marca_numa_instrucao", u"<?pi <Senha>abc123</Senha>?><a/>"_s, u"<?pi <Senha>********</Senha>?><a/>"_s},
    CasoSegredo{"json_em_cdata", u"<r><![CDATA[{\"secret\":\"abc123\"}]]></r>"_s,
                u"<r><![CDATA[{\"secret\":\"***\"}]]></r>"_s},
    CasoSegredo{"json_em_atributo", u"<r d=\"{&quot;senha&quot;:&quot;abc123&quot;}\" e='[1]'/>"_s,
                u"<r d=\"{&quot;senha&quot;:&quot;***&quot;}\" e='[1]'/>"_s},
    CasoSegredo{"json_em_xml_num_texto_json", u"{\"a\":\"<r>{&quot;senha&quot;:&quot;abc123&quot;}</r>\"}"_s,
                u"{\"a\":\"<r>{\\\"senha\\\":\\\"***\\\"}</r>\"}"_s},
    CasoSegredo{"json_num_elemento_soap",
                u"<s:Envelope xmlns:s=\"u\"><s:Body><Resposta>{\"dados\":{\"token\":\"abc123\"}}</Resposta></s:Body>"
                u"</s:Envelope>"_s,
                u"<s:Envelope xmlns:s=\"u\"><s:Body><Resposta>{\"dados\":{\"token\":\"***\"}}</Resposta></s:Body>"
                u"</s:Envelope>"_s},
    CasoSegredo{"json_que_nao_se_le_no_elemento", u"<r>{\"senha\":abc123}</r><x/>"_s, u"<r>{\"senha\":\"***\"********</r><x/>"_s},
    CasoSegredo{"json_partido_por_comentario", u"<r>{\"senha\":<!-- -->\"abc123\"}<b>abc123</b></r>"_s,
                u"<r>{\"senha\":\"***\"********<!-- -->********<b>********</b></r>"_s},
    CasoSegredo{"json_sem_segredo_no_xml_fica", u"<r a=\"[1]\">{\"n\":1}<![CDATA[[2]]]></r>"_s,
                u"<r a=\"[1]\">{\"n\":1}<![CDATA[[2]]]></r>"_s},
    CasoSegredo{"texto_json_de_texto_json", u"{\"a\":\"\\\"{\\\\\\\"senha\\\\\\\":\\\\\\\"abc123\\\\\\\"}\\\"\"}"_s,
                u"{\"a\":\"\\\"{\\\\\\\"senha\\\\\\\":\\\\\\\"***\\\\\\\"}\\\"\"}"_s},
    CasoSegredo{"texto_json_comum_fica", u"{\"a\":\"\\\"x\\\" disse\",\"b\":\"\\\"ok\\\"\"}"_s,
                u"{\"a\":\"\\\"x\\\" disse\",\"b\":\"\\\"ok\\\"\"}"_s},
    CasoSegredo{"texto_que_abre_como_json_e_nao_se_le", u"{\"a\":\"{abc123}\"}"_s, u"{\"a\":\"{a********\"}"_s},
    CasoSegredo{"json_sem_segredo_num_texto_json_fica", u"{\"a\":\"{\\u0022n\\\":1}\",\"b\":\"[1, 2]\",\"c\":\"x{y\"}"_s,
                u"{\"a\":\"{\\u0022n\\\":1}\",\"b\":\"[1, 2]\",\"c\":\"x{y\"}"_s},
    // The JSON reader skips one leading byte-order mark, then blanks; two marks, or a mark after a
    // blank, it reads nothing of.
    CasoSegredo{"json_com_marca_para_num_nan", u"\uFEFF{\"a\":NaN,\"senha\":\"abc123\"}"_s, u"\uFEFF{\"a\":********"_s},
    CasoSegredo{"json_com_marca_sem_fim", u"\uFEFF{\"senha\":\"abc123\""_s, u"\uFEFF{\"senha\":\"***\"********"_s},
    CasoSegredo{"json_com_marca_inteiro", u"\uFEFF {\"senha\":\"abc123\"}"_s, u"\uFEFF {\"senha\":\"***\"}"_s},
    CasoSegredo{"json_com_duas_marcas", u"\uFEFF\uFEFF{\"senha\":\"abc123\"}"_s, u"********"_s},
    CasoSegredo{"json_com_marca_depois_de_branco", u" \uFEFF{\"senha\":\"abc123\"}"_s, u"********"_s},
    CasoSegredo{"marcacao_com_marca_fica_com_ela", u"\uFEFF<a><Senha>abc123</Senha></a>"_s,
                u"\uFEFF<a><Senha>********</Senha></a>"_s},
    // Markup the parser calls well formed when it stops at a NUL after the root: what follows
    // was not read.
    CasoSegredo{"nul_depois_da_raiz", u"<a><Senha>x</Senha></a>"_s + QChar(0) + u"<Token>abc123</Token>"_s,
                u"<a><Senha>********</Senha></a>********"_s},
    CasoSegredo{"nul_depois_da_raiz_vazia", u"<a/>\n"_s + QChar(0) + u"<Senha>abc123</Senha>"_s, u"<a/>\n********"_s},
    CasoSegredo{"declaracao_e_comentarios_em_volta", u"<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<!--<Token>a</Token>-->"
                u"<a>\u00e7<!--x--><Senha>s</Senha><!--y--></a><!-- <Senha>b</Senha> -->"_s,
                u"<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<!--<Token>********</Token>-->"
                u"<a>\u00e7<!--x--><Senha>********</Senha><!--y--></a><!-- <Senha>********</Senha> -->"_s}),
    [](const auto &info) { return std::string(info.param.nome); });

// Texts carried in strings as deep as the masking goes come out masked; deeper, the string that
// holds them is hidden whole. Each level stays a valid JSON string. A level is a JSON text in a
// string, or a string whose decoded text is itself a JSON string; past the last, a string is
// hidden however many more times its text was encoded (before, twice more and it was kept as
// written, its secret with it).
TEST(Segredos, TextosEmTextosJsonAteOLimite)
{
    // The innermost text and its masked form; what the levels around them change is only the
    // escaping.
    const QString interno = u"{\"senha\":\"abc123\"}"_s;
    const QString mascarado = u"{\"senha\":\"***\"}"_s;
    const auto comoTexto = [](const QString &t) {
        // Qt writes arrays and objects as documents, so the string is wrapped in a list of one and
        // the two brackets are cut off: ["x"] has 5 bytes, and the 3 taken from position 1 are "x"
        // with its quotes.
        const QByteArray lista = QJsonDocument(QJsonArray{t}).toJson(QJsonDocument::Compact);
        return QString::fromUtf8(lista.sliced(1, lista.size() - 2));
    };
    // The limit is eight levels: 1 and 8 lie within it, 9 is the first beyond, and 12 shows that
    // going much deeper gives the same result.
    for (const int niveis : {1, 8, 9, 12}) {
        SCOPED_TRACE(niveis);
        QString texto = interno;
        // Each turn makes the text so far the single string of a new list, so after n turns the
        // object sits inside n strings.
        for (int n = 0; n < niveis; ++n)
            texto = QString::fromUtf8(QJsonDocument(QJsonArray{texto}).toJson(QJsonDocument::Compact));
        QString oculto = OcultarSegredosCIOT(texto);
        // Opens the result again level by level, at most eight times. With 9 levels the eighth
        // opening leaves the innermost list, whose one string, the ninth, was hidden whole; with
        // 12 it leaves a list at the same depth, hidden in the same way.
        for (int n = 0; n < std::min(niveis, 8); ++n) {
            QJsonParseError erro{};
            // Parsing at each level proves that the masked text was escaped again correctly; a
            // quote left bare would break the level that holds it.
            const QJsonDocument doc = QJsonDocument::fromJson(oculto.toUtf8(), &erro);
            ASSERT_EQ(erro.error, QJsonParseError::NoError) << qPrintable(oculto);
            ASSERT_TRUE(doc.isArray());
            // Reading the value as a string removes one level of escapes, giving the text for the
            // next turn.
            oculto = doc.array().at(0).toString();
        }
        // Within the limit the object is intact with its secret masked; beyond it, the list read
        // last still parses but its string is the mask alone.
        EXPECT_EQ(oculto, niveis <= 8 ? mascarado : u"[\"********\"]"_s);
    }
    // The value of "a" decodes to the object encoded `vezes` more times as a JSON string.
    const auto codificado = [&](QString t, int vezes) {
        // Encodes the text as a string the given number of times; the parameter is a copy, so the
        // caller's text is not changed.
        while (vezes-- > 0)
            t = comoTexto(t);
        // The value of the key is one more encoding, so a call with 0 already puts the object
        // inside one string, and a call with 7 inside eight.
        return u"{\"a\":"_s + comoTexto(t) + u'}';
    };
    // The values stand on both sides of the limit: 7 makes eight strings in all, the last that is
    // masked inside, and 8 makes nine, the first that is hidden whole.
    for (const int vezes : {0, 1, 7, 8, 9, 10, 11}) {
        const QString oculto = OcultarSegredosCIOT(codificado(interno, vezes));
        // The secret has no character that needs an escape, so it would show unchanged at any
        // depth and a plain search is enough. From 8 on, the expected text is the same for every
        // count: the mask stands in the ninth string, however much lay below it.
        EXPECT_FALSE(oculto.contains(u"abc123"_s)) << vezes;
        // Each level's escapes double: the texts are not printed.
        EXPECT_TRUE(oculto == (vezes < 8 ? codificado(mascarado, vezes) : codificado(u"********"_s, 8))) << vezes;
    }
}

// A text the reader does not read whole is written up to where it stopped, the rest hidden.
TEST(Segredos, TextoQueNaoSeLeEGravadoAteOndeSeLeu)
{
    auto c = Componente();
    TContrato &contrato = c->Contratos().Add();
    // The Senha element is still open when Login closes, so the reader stops at that end tag.
    // LerXML accepts the text all the same; the reading that matters here is the one made when
    // saving.
    contrato.LerXML(u"<Login><Usuario>joao</Usuario><Senha>s3gr3d0</Login>"_s);
    EXPECT_TRUE(contrato.GravarXML(u"login.xml"_s, PastaBaseTeste()));
    // Everything before the secret stays legible, and the mask ends the text: neither the closing
    // tag of Login nor one for Senha is written after it.
    const QByteArray esperado = (kDeclaracao + u"<Login><Usuario>joao</Usuario><Senha>********"_s).toUtf8();
    EXPECT_EQ(Conteudo(contrato.NomeArq), esperado);
    // The stream must receive the same bytes as the file, so both ways out mask alike and both add
    // the declaration.
    QByteArray dados;
    EXPECT_TRUE(contrato.GravarStream(dados));
    EXPECT_EQ(dados, esperado);
}

// Covers the small lookups of the component and the rule for status notifications.
TEST(TRORuVUVO, CodigosDeStatusEEsquema)
{
    auto c = Componente();
    EXPECT_TRUE(TRORuVUVO::cStatConfirmado(100));
    EXPECT_TRUE(TRORuVUVO::cStatConfirmado(150));
    // 110 tells the two checks apart: it counts as processed, as the loop below shows, but not as
    // confirmed.
    EXPECT_FALSE(TRORuVUVO::cStatConfirmado(110));
    for (int v : {100, 110, 150, 301, 302})
        EXPECT_TRUE(TRORuVUVO::cStatProcessado(v)) << v;
    EXPECT_FALSE(TRORuVUVO::cStatProcessado(204));
    // The content given here is an arbitrary element, yet the schema is the sending one; no
    // namespace or schema file name is provided either.
    EXPECT_EQ(c->IdentificaSchema(u"<x/>"_s), schEnviar);
    EXPECT_EQ(c->GerarNomeArqSchema(LayeFreteLogon, 5.0), QString());
    EXPECT_EQ(c->GetNameSpaceURI(), QString());

    QList<TStatusRORuVUVO> estados;
    c->OnStatusChange = [&] { estados << c->Status(); };
    c->SetStatus(stCIOTEnviar);
    // Setting the status it already has must not notify again: three calls leave two entries in
    // the list.
    c->SetStatus(stCIOTEnviar);
    c->SetStatus(stCIOTIdle);
    EXPECT_EQ(estados, (QList<TStatusRORuVUVO>{stCIOTEnviar, stCIOTIdle}));
}
} // namespace

// Takes a cancellation through INI text, model, generated request and back to INI. It stands
// outside the unnamed namespace, whose helpers remain visible in the rest of this file.
TEST(TContratos, IniEntraEGeraORequisicaoESai)
{
    auto c = Componente();
    // Replaces the REPOM provider set by Componente, whose empty request would leave nothing to
    // check in the generated text.
    c->Configuracoes().Geral().Integradora = iANTT;
    c->Configuracoes().Arquivos().Salvar = false;
    // With no contract the result is empty, without a bare section header.
    EXPECT_TRUE(c->Contratos().GerarIni().isEmpty());
    // The doubled backslashes put a literal \x0D into the INI text. An INI value ends at the line
    // break, so a break inside Motivo has to travel as such an escape; the accented letters are
    // written the same way here.
    const QString ini = u"[infCIOT]\r\nOperacao=11\r\n[Cancelar]\r\nCodigoIdentificacaoOperacao=C1\r\nMotivo=Erro\\x0D\\x0Ade digita\\xE7\\xE3o\r\n"_s;
    ASSERT_TRUE(c->Contratos().LoadFromIni(ini));
    TContrato &contrato = c->Contratos()[0];
    // Loading turns the escapes back into characters: 0D and 0A become the line break, E7 and E3
    // the two accented letters.
    EXPECT_EQ(contrato.CIOT().CancelarOperacao->Motivo, u"Erro\r\nde digitação"_s);
    EXPECT_TRUE(contrato.XMLOriginal().endsWith(
        u"{\"CodigoIdentificacaoOperacao\":\"C1\",\"MotivoCancelamento\":\"Erro\\u000d\\u000ade digita\\u00e7\\u00e3o\"}"_s))
        << contrato.XMLOriginal().toStdString();
    // The INI written back is not identical to the one read: the line break is escaped again,
    // since it would split the value, but the accented letters come out as themselves.
    EXPECT_EQ(c->Contratos().GerarIni(), u"[infCIOT]\r\nOperacao=11\r\n[Cancelar]\r\nCodigoIdentificacaoOperacao=C1\r\n"
                                         "Motivo=Erro\\x0D\\x0Ade digitação\r\n"_s);
    // An operation number outside the known ones raises, quoting the type and the value, instead
    // of being loaded as some default operation.
    EXPECT_EQ(mensagemDe([&] { c->Contratos().LoadFromIni(u"[infCIOT]\r\nOperacao=33\r\n"_s); }),
              u"Valor inteiro inválido para TpOperacao: 33"_s);
}
