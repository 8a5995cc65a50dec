#include "REZaVOvUtil.h"
#include "documento/ROZaZEDo.Classes.h"
#include "servicos/ROZaZEDo.EventoMDFe.h"
#include "servicos/ROZaZEDo.Manifestos.h"
#include "servicos/ROZaZEDo.h"
#include "tst_XmlWriterDados.h"

#include "PkiTeste.h"
#include "TestSupport.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

using namespace Qt::StringLiterals;

namespace {
const QString kChave = u"35240311222333000181580010000001231000456785"_s;

// Uses the schema folder of the tests; cases that need another folder, such as the missing schema
// ones, create the component themselves.
std::unique_ptr<TROZaZEDo> Componente()
{
    auto c = TREZaVOv::Novo<TROZaZEDo>();
    c->Configuracoes().Arquivos().SetPathSchemas(PastaSchemasMDFe());
    return c;
}

// Print component that prints nothing: it counts print calls, writes a tiny PDF file for a
// manifest, and for an event just sets the file name the component attaches afterwards.
class TDamdfeTeste : public TROZaZEDoDAMDFeClass
{
public:
    void ImprimirDAMDFe(TMDFe *) override { ++Impressoes; }
    // Writes the PDF file where the component looks for it.
    void ImprimirDAMDFePDF(TMDFe *mdfe) override
    {
        // No separator is added here, so PathPDF() must end in one. The manifest mail test sets
        // the folder without a slash and still finds the file inside it.
        QFile f(PathPDF() + ExtrairChaveAcesso(mdfe->infMDFe.Id) + u"-mdfe.pdf"_s);
        if (f.open(QIODevice::WriteOnly))
            f.write("%PDF-1.4");
    }
    void ImprimirDAMDFePDF(QIODevice &, TMDFe *) override { }
    void ImprimirEVENTO(TMDFe *) override { ++Impressoes; }
    void ImprimirEVENTOPDF(TMDFe *) override { ArquivoPDF = u"evento.pdf"_s; }
    int Impressoes = 0;
};

// Mail component that sends nothing and keeps what it was given. Anexos collects names and paths
// in the order of the calls, while Dados holds the bytes of the last attachment passed as data.
// ClearAttachments does nothing, so Anexos grows across mails until a test empties it.
class TMailTeste : public IDFeMail
{
public:
    void Clear() override { }
    void AddAddress(const QString &e) override { Para = e; }
    void AddCC(const QString &) override { }
    void AddBCC(const QString &) override { }
    void AddReplyTo(const QString &) override { }
    void SetSubject(const QString &) override { }
    void SetBody(const QString &) override { }
    void SetAltBody(const QString &) override { }
    void ClearAttachments() override { }
    void AddAttachment(const QByteArray &dados, const QString &nome) override
    {
        Anexos << nome;
        Dados = dados;
    }
    void AddAttachmentFile(const QString &arquivo) override { Anexos << arquivo; }
    QStringList Anexos;
    QByteArray Dados;
    void Send() override
    {
        // The status is sampled before the possible exception, so it is recorded for a failing
        // mail as well.
        StatusNoEnvio = Status ? Status() : TStatusROZaZEDo::stMDFeIdle;
        if (Falhar)
            throw Exception(u"SMTP recusou"_s);
    }
    std::function<TStatusROZaZEDo()> Status;
    TStatusROZaZEDo StatusNoEnvio = TStatusROZaZEDo::stMDFeIdle;
    QString Para;
    bool Falhar = false;
};

// Verifies an RSA signature over the SHA-1 of dados with the public key of the client test
// certificate. An unreadable file or certificate gives false, so a broken setup cannot pass for a
// valid signature.
bool AssinaturaConfere(const QByteArray &dados, const QByteArray &assinatura)
{
    QFile f(TPkiTeste::Instancia().ArquivoClienteCertPem);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const QByteArray pem = f.readAll();
    // BIO_new_mem_buf does not copy the data, so pem has to outlive bio; declaring it first
    // ensures that.
    std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new_mem_buf(pem.constData(), int(pem.size())), BIO_free);
    std::unique_ptr<X509, decltype(&X509_free)> cert(PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr),
                                                     X509_free);
    if (!cert)
        return false;
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> chave(X509_get_pubkey(cert.get()), EVP_PKEY_free);
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    // OpenSSL may report errors with negative values, which would count as true in a plain
    // condition, hence the comparisons with 1.
    return EVP_DigestVerifyInit(ctx.get(), nullptr, EVP_sha1(), nullptr, chave.get()) == 1
        && EVP_DigestVerify(ctx.get(), reinterpret_cast<const unsigned char *>(assinatura.constData()),
                            size_t(assinatura.size()), reinterpret_cast<const unsigned char *>(dados.constData()),
                            size_t(dados.size()))
        == 1;
}
} // namespace

TEST(ROZaZEDo, NomesDoModeloENamespace)
{
    auto c = Componente();
    EXPECT_EQ(c->GetNomeModeloDFe(), u"MDFe"_s);
    EXPECT_EQ(c->GetNameSpaceURI(), u"http://www.portalfiscal.inf.br/mdfe"_s);
    EXPECT_EQ(c->NomeServicoToNomeSchema(u"MDFeRecepcaoSinc"_s), u"MDFe"_s);
    EXPECT_EQ(c->NomeServicoToNomeSchema(u"RecepcaoEvento"_s), u"EventoMDFe"_s);
    // A service name without a schema gives an empty name and no exception.
    EXPECT_EQ(c->NomeServicoToNomeSchema(u"URL-QRCode"_s), QString());
}

TEST(ROZaZEDo, StatusAvisaUmaVezPorMudanca)
{
    auto c = Componente();
    QList<TStatusROZaZEDo> vistos;
    c->OnStatusChange = [&] { vistos << c->Status(); };
    // The component starts idle, so this call changes nothing, and neither does the repeated query
    // status: four calls, two notices.
    c->SetStatus(TStatusROZaZEDo::stMDFeIdle);
    c->SetStatus(TStatusROZaZEDo::stMDFeConsulta);
    c->SetStatus(TStatusROZaZEDo::stMDFeConsulta);
    c->SetStatus(TStatusROZaZEDo::stMDFeIdle);
    EXPECT_EQ(vistos, (QList{TStatusROZaZEDo::stMDFeConsulta, TStatusROZaZEDo::stMDFeIdle}));
}

TEST(ROZaZEDo, ClassesDeCStat)
{
    // Runs through all three-digit codes, so a code wrongly added to a class is noticed as well as
    // a missing one. Codes 110, 301 and 302 count as processed without being confirmed, and the
    // cancelled codes belong to neither of those classes.
    for (int s = 0; s < 1000; ++s) {
        EXPECT_EQ(TROZaZEDo::cStatConfirmado(s), s == 100 || s == 150) << s;
        EXPECT_EQ(TROZaZEDo::cStatProcessado(s), s == 100 || s == 110 || s == 150 || s == 301 || s == 302) << s;
        EXPECT_EQ(TROZaZEDo::cStatCancelado(s), s == 101 || s == 151 || s == 155) << s;
    }
}

struct CasoServico
{
    const char *nome;
    TLayOutMDFe layout;
    const char *caminho;
};
class EnderecoSPHomologacao : public ::testing::TestWithParam<CasoServico>
{ };

TEST_P(EnderecoSPHomologacao, VemDaSVRS)
{
    auto c = Componente();
    c->Configuracoes().WebServices().SetUF(u"SP"_s);
    c->Configuracoes().WebServices().Ambiente = taHomologacao;
    double versao = 0;
    // Both output values start with something wrong, so a look-up that leaves them untouched
    // cannot pass.
    QString url = u"antigo"_s;
    c->LerServicoDeParams(GetParam().layout, versao, url);
    EXPECT_EQ(url, u"https://mdfe-homologacao.svrs.rs.gov.br/ws/"_s + QString::fromUtf8(GetParam().caminho));
    EXPECT_DOUBLE_EQ(versao, 3.00);
    EXPECT_EQ(c->LerVersaoDeParams(GetParam().layout), u"3.00"_s);
}

// The last argument builds the test name from nome; GoogleTest needs these names to be unique and
// made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Servicos, EnderecoSPHomologacao,
    ::testing::Values(
        CasoServico{"recepcao", TLayOutMDFe::LayMDFeRecepcao, "MDFeRecepcao/MDFeRecepcao.asmx"},
        CasoServico{"retRecepcao", TLayOutMDFe::LayMDFeRetRecepcao, "MDFeRetRecepcao/MDFeRetRecepcao.asmx"},
        CasoServico{"consulta", TLayOutMDFe::LayMDFeConsulta, "MDFeConsulta/MDFeConsulta.asmx"},
        CasoServico{"status", TLayOutMDFe::LayMDFeStatusServico, "MDFeStatusServico/MDFeStatusServico.asmx"},
        CasoServico{"evento", TLayOutMDFe::LayMDFeEvento, "MDFeRecepcaoEvento/MDFeRecepcaoEvento.asmx"},
        CasoServico{"naoEnc", TLayOutMDFe::LayMDFeConsNaoEnc, "MDFeConsNaoEnc/MDFeConsNaoEnc.asmx"},
        CasoServico{"distribuicao", TLayOutMDFe::LayMDFeDistDFeInt, "MDFeDistribuicaoDFe/MDFeDistribuicaoDFe.asmx"},
        CasoServico{"sincrona", TLayOutMDFe::LayMDFeRecepcaoSinc, "MDFeRecepcaoSinc/MDFeRecepcaoSinc.asmx"}),
    [](const auto &info) { return std::string(info.param.nome); });

TEST(ROZaZEDo, EnderecoDaConsultaPublica)
{
    auto c = Componente();
    EXPECT_EQ(c->GetURLConsulta(35, taHomologacao), u"https://dfe-portal.svrs.rs.gov.br/mdfe/Consulta"_s);
    // A state code without an entry throws instead of giving an empty address.
    EXPECT_THROW(c->GetURLConsulta(99, taHomologacao), EREZaVOvException);
}

TEST(ROZaZEDo, QRCodeEmEmissaoNormal)
{
    auto c = Componente();
    TMDFe m;
    m.infMDFe.Id = u"MDFe"_s + kChave;
    m.Ide.cUF = 35;
    m.Ide.tpAmb = taHomologacao;
    m.Ide.tpEmis = teNormal;
    // In normal emission the address ends after the environment, with no signature, so no
    // certificate has to be loaded.
    EXPECT_EQ(c->GetURLQRCode(m), u"https://dfe-portal.svrs.rs.gov.br/mdfe/qrCode?chMDFe="_s + kChave + u"&tpAmb=2"_s);
}

TEST(ROZaZEDo, QRCodeComInterrogacaoNaBaseNaoGanhaOutra)
{
    auto c = Componente();
    // Own parameters take precedence for the section of the state and environment, here SP in
    // production. The base already holds a "?" and ends in "&", so the key parameter follows
    // directly.
    c->Configuracoes().WebServices().Params = QStringList{u"[MDFe_SP_P]"_s, u"URL-QRCode=https://qr.exemplo/q?v=1&"_s};
    TMDFe m;
    m.infMDFe.Id = u"MDFe"_s + kChave;
    m.Ide.cUF = 35;
    m.Ide.tpAmb = taProducao;
    EXPECT_EQ(c->GetURLQRCode(m), u"https://qr.exemplo/q?v=1&chMDFe="_s + kChave + u"&tpAmb=1"_s);
}

TEST(ROZaZEDo, QRCodeEmContingenciaAssinaAChave)
{
    auto c = Componente();
    // The certificate is given to the settings and to the SSL object separately.
    c->Configuracoes().Certificados().SetDadosPFX(TPkiTeste::Instancia().ClientePfx);
    c->Configuracoes().Certificados().SetSenha(TPkiTeste::kSenha);
    c->SSL().SetDadosPFX(TPkiTeste::Instancia().ClientePfx);
    c->SSL().SetSenha(TPkiTeste::kSenha);
    TMDFe m;
    m.infMDFe.Id = u"MDFe"_s + kChave;
    m.Ide.cUF = 35;
    m.Ide.tpAmb = taHomologacao;
    m.Ide.tpEmis = teContingencia;
    const QString qr = c->GetURLQRCode(m);
    const QString prefixo = u"https://dfe-portal.svrs.rs.gov.br/mdfe/qrCode?chMDFe="_s + kChave + u"&tpAmb=2&sign="_s;
    ASSERT_TRUE(qr.startsWith(prefixo)) << qr.toStdString();
    const QByteArray assinatura = QByteArray::fromBase64(qr.mid(prefixo.size()).toLatin1());
    // What is signed is the bare 44 digits, without the "MDFe" prefix and without the rest of the
    // address.
    EXPECT_TRUE(AssinaturaConfere(kChave.toLatin1(), assinatura));
    // The counter-check with one more digit shows that the helper does not accept just any text.
    EXPECT_FALSE(AssinaturaConfere((kChave + u"0"_s).toLatin1(), assinatura));
}

TEST(ROZaZEDo, IdentificaSchemas)
{
    auto c = Componente();
    EXPECT_EQ(c->IdentificaSchema(u"<MDFe><infMDFe Id=\"x\"/></MDFe>"_s), TSchemaMDFe::schMDFe);
    // The blanks around the type are intended: the look-up has to trim the value before comparing
    // it.
    const auto evento = [](const char *tp) {
        return u"<eventoMDFe><infEvento><tpEvento> "_s + QString::fromUtf8(tp)
            + u" </tpEvento></infEvento></eventoMDFe>"_s;
    };
    EXPECT_EQ(c->IdentificaSchema(evento("110111")), TSchemaMDFe::schevCancMDFe);
    EXPECT_EQ(c->IdentificaSchema(evento("110112")), TSchemaMDFe::schevEncMDFe);
    EXPECT_EQ(c->IdentificaSchema(evento("110114")), TSchemaMDFe::schevIncCondutorMDFe);
    // An unknown event type falls back to the driver inclusion schema and not to an error, so a
    // caller cannot recognise an unknown type from this result.
    EXPECT_EQ(c->IdentificaSchema(evento("999999")), TSchemaMDFe::schevIncCondutorMDFe);
    // With two modes present rodo wins, although aereo stands first in the text.
    EXPECT_EQ(c->IdentificaSchemaModal(u"<infModal versaoModal=\"3.00\"><aereo></aereo><rodo></rodo></infModal>"_s),
              TSchemaMDFe::schmdfeModalRodoviario);
    EXPECT_EQ(c->IdentificaSchemaModal(u"<infModal><aquav>x</aquav></infModal>"_s),
              TSchemaMDFe::schmdfeModalAquaviario);
    // The empty short form of the tag is not recognised as a mode, unlike a pair of opening and
    // closing tags.
    EXPECT_EQ(c->IdentificaSchemaModal(u"<infModal><ferrov/></infModal>"_s), TSchemaMDFe::schErro);
    EXPECT_EQ(c->IdentificaSchemaModal(u"<rodo></rodo>"_s), TSchemaMDFe::schErro);
    EXPECT_EQ(c->IdentificaSchemaEvento(evento("110111")), TSchemaMDFe::schErro);
}

// The folder spells "mdfe_v3.00.xsd" and "eventoMDFe_v3.00.xsd": the look-up ignores case.
TEST(ROZaZEDo, SchemasAchadosNaPastaReal)
{
    auto c = Componente();
    const QString pasta = PastaSchemasMDFe();
    const auto nome = [&](TLayOutMDFe l, double v) { return QFileInfo(c->GerarNomeArqSchema(l, v)).fileName(); };
    EXPECT_EQ(nome(TLayOutMDFe::LayMDFeRecepcao, 3.0), u"mdfe_v3.00.xsd"_s);
    EXPECT_EQ(nome(TLayOutMDFe::LayMDFeRecepcaoSinc, 3.5), u"mdfe_v3.00.xsd"_s); // highest not above
    EXPECT_EQ(nome(TLayOutMDFe::LayMDFeEvento, 3.0), u"eventoMDFe_v3.00.xsd"_s);
    EXPECT_EQ(nome(TLayOutMDFe::LayMDFeConsulta, 3.0), u"consSitMDFe_v3.00.xsd"_s);
    EXPECT_EQ(nome(TLayOutMDFe::LayMDFeStatusServico, 3.0), u"consStatServMDFe_v3.00.xsd"_s);
    EXPECT_EQ(nome(TLayOutMDFe::LayMDFeRetRecepcao, 3.0), u"consReciMDFe_v3.00.xsd"_s);
    EXPECT_EQ(nome(TLayOutMDFe::LayMDFeConsNaoEnc, 3.0), u"consMDFeNaoEnc_v3.00.xsd"_s);
    // Files of a higher version are not used: with 3.00 in the folder, a request for 2.0 finds
    // nothing and gives an empty name.
    EXPECT_EQ(c->GerarNomeArqSchema(TLayOutMDFe::LayMDFeRecepcao, 2.0), QString());
    EXPECT_EQ(c->GerarNomeArqSchema(TLayOutMDFe::LayMDFeURLQRCode, 3.0), QString());

    const QString modal = c->GerarNomeArqSchemaModal(u"<infModal versaoModal=\"3.00\"><rodo></rodo></infModal>"_s, 3.0);
    EXPECT_EQ(QFileInfo(modal).fileName(), u"mdfeModalRodoviario_v3.00.xsd"_s);
    EXPECT_TRUE(QFileInfo::exists(modal));
    EXPECT_EQ(c->GerarNomeArqSchemaModal(u"<infModal><rodo></rodo></infModal>"_s, 0), QString());
    const QString canc = c->GerarNomeArqSchemaEvento(TSchemaMDFe::schevCancMDFe, 3.0);
    EXPECT_EQ(QFileInfo(canc).fileName(), u"evCancMDFe_v3.00.xsd"_s);
    EXPECT_TRUE(QFileInfo::exists(canc));
}

// A missing schema file names itself (a searched one by the component's name, found whatever the
// letter case), the folder searched and where that folder is chosen; a folder without any schema
// and one without the wanted file read alike.
TEST(ROZaZEDo, SchemaAusenteNomeiaPastaEOndeEscolher)
{
    QTemporaryDir raiz;
    // This folder is not created, whereas the other one exists and gets a single schema that none
    // of the cases asks for.
    const QString vazia = raiz.filePath(u"vazia"_s);
    const QString outra = raiz.filePath(u"outra"_s);
    ASSERT_TRUE(QDir().mkpath(outra));
    QFile::copy(PastaSchemasMDFe() + u"/consSitMDFe_v3.00.xsd"_s, outra + u"/consSitMDFe_v3.00.xsd"_s);
    const QString ajuda = u"A pasta dos schemas é escolhida em X."_s;
    const QString modal = u"<infModal versaoModal=\"3.00\"><rodo></rodo></infModal>"_s;
    // One case: the folder and help text to set, the call to make, and the file name expected in
    // the message.
    struct Caso
    {
        const char *nome;
        QString pasta, ajuda;
        std::function<QString(TROZaZEDo &)> pede;
        QString arquivo;
    };
    const Caso casos[] = {
        {"pasta inexistente", vazia, ajuda, [](TROZaZEDo &c) { return c.ExigirSchema(TLayOutMDFe::LayMDFeRecepcao, 3.0); },
         u"MDFe_v3.00.xsd"_s},
        {"sem o arquivo pedido", outra, ajuda,
         [](TROZaZEDo &c) { return c.ExigirSchema(TLayOutMDFe::LayMDFeEvento, 3.0); }, u"EventoMDFe_v3.00.xsd"_s},
        {"modal", outra, ajuda, [&](TROZaZEDo &c) { return c.ExigirSchema(c.GerarNomeArqSchemaModal(modal, 3.0)); },
         u"mdfeModalRodoviario_v3.00.xsd"_s},
        {"sem ajuda", vazia, QString(),
         [](TROZaZEDo &c) { return c.ExigirSchema(c.GerarNomeArqSchemaEvento(TSchemaMDFe::schevCancMDFe, 3.0)); },
         u"evCancMDFe_v3.00.xsd"_s},
    };
    for (const Caso &caso : casos) {
        SCOPED_TRACE(caso.nome);
        auto c = TREZaVOv::Novo<TROZaZEDo>();
        c->Configuracoes().Arquivos().SetPathSchemas(caso.pasta);
        c->AjudaPastaSchemas = caso.ajuda;
        // For searched schemas the expected name is spelled as the component asks for it,
        // "MDFe_v3.00.xsd", and not as the folder has it, "mdfe_v3.00.xsd". The line with the help
        // text is left out when there is none.
        QString esperado = u"Arquivo de schema não encontrado: "_s + caso.arquivo + u"\r\nPasta procurada: "_s + caso.pasta;
        if (!caso.ajuda.isEmpty())
            esperado += u"\r\n"_s + caso.ajuda;
        EXPECT_EQ(mensagemDe<EROZaZEDoException>([&] { caso.pede(*c); }), esperado);
    }
    // Present files, and no name at all, pass unchanged.
    auto c = Componente();
    c->AjudaPastaSchemas = ajuda;
    EXPECT_EQ(QFileInfo(c->ExigirSchema(TLayOutMDFe::LayMDFeRecepcao, 3.0)).fileName(), u"mdfe_v3.00.xsd"_s);
    EXPECT_EQ(QFileInfo(c->ExigirSchema(c->GerarNomeArqSchemaModal(modal, 3.0))).fileName(),
              u"mdfeModalRodoviario_v3.00.xsd"_s);
    // An empty name means that there is nothing to look for, so it is returned and not treated as
    // a missing file.
    EXPECT_EQ(c->ExigirSchema(QString()), QString());
}

// The base lets a log handler absorb a refusal; the component's refusals always stop.
TEST(ROZaZEDo, RecusaParaMesmoComLogTratado)
{
    auto c = Componente();
    QStringList log;
    c->OnGerarLog = [&](const QString &linha, bool &tratado) {
        log << linha;
        tratado = true;
    };
    // The handler marks the message as dealt with, yet the exception must still arrive. The log
    // line has the prefix "ERRO: ", the exception text does not.
    EXPECT_EQ(mensagemDe<EREZaVOvException>([&] { c->DistribuicaoDFePorChaveMDFe(u"1"_s, kChave); }),
              u"Aguardando a SEFAZ implementar esse recurso já existente para a NF-e."_s);
    EXPECT_EQ(log, QStringList{u"ERRO: Aguardando a SEFAZ implementar esse recurso já existente para a NF-e."_s});
}

TEST(ROZaZEDo, LigacaoMutuaComODAMDFE)
{
    auto c = Componente();
    {
        TDamdfeTeste d;
        // Setting the link from either side must update both pointers. Linking a second print
        // component releases the first, so two of them cannot both believe they are attached to c.
        c->SetDAMDFE(&d);
        EXPECT_EQ(d.ROZaZEDo(), c.get());
        c->ImprimirEvento();
        c->ImprimirEventoPDF();
        EXPECT_EQ(d.Impressoes, 1);
        EXPECT_EQ(d.ArquivoPDF, u"evento.pdf"_s);

        TDamdfeTeste outro;
        outro.SetROZaZEDo(c.get());
        EXPECT_EQ(c->DAMDFE(), &outro);
        EXPECT_EQ(d.ROZaZEDo(), nullptr);
        c->SetDAMDFE(&d);
        EXPECT_EQ(outro.ROZaZEDo(), nullptr);
    }
    EXPECT_EQ(c->DAMDFE(), nullptr); // the print component died first
    EXPECT_EQ(mensagemDe<EROZaZEDoException>([&] { c->ImprimirEvento(); }), u"Componente DAMDFE não associado."_s);
    EXPECT_EQ(mensagemDe<EROZaZEDoException>([&] { c->ImprimirEventoPDF(); }), u"Componente DAMDFE não associado."_s);

    // The reverse order: here the component is destroyed first and has to clear the pointer held
    // by the print component.
    TDamdfeTeste sobrevivente;
    {
        auto curto = Componente();
        sobrevivente.SetROZaZEDo(curto.get());
    }
    EXPECT_EQ(sobrevivente.ROZaZEDo(), nullptr);
}

TEST(ROZaZEDo, EmailPassaPeloStatusEVoltaAoOcioso)
{
    auto c = Componente();
    TMailTeste mail;
    mail.Status = [&] { return c->Status(); };
    QList<TStatusROZaZEDo> vistos;
    c->OnStatusChange = [&] { vistos << c->Status(); };
    EXPECT_EQ(mensagemDe<EREZaVOvException>([&] { c->EnviarEmail(u"a@b.c"_s, u"x"_s, {}); }),
              u"Componente ZORoMail não associado"_s);
    EXPECT_EQ(c->Status(), TStatusROZaZEDo::stMDFeIdle);

    c->SetMAIL(&mail);
    c->EnviarEmail(u"a@b.c"_s, u"x"_s, {u"corpo"_s});
    EXPECT_EQ(mail.StatusNoEnvio, TStatusROZaZEDo::stMDFeEmail);
    EXPECT_EQ(mail.Para, u"a@b.c"_s);
    mail.Falhar = true;
    EXPECT_EQ(mensagemDe<Exception>([&] { c->EnviarEmail(u"a@b.c"_s, u"x"_s, {}); }), u"SMTP recusou"_s);
    EXPECT_EQ(c->Status(), TStatusROZaZEDo::stMDFeIdle);
    // Three attempts with two changes each, to sending and back to idle. The attempt without a
    // mail component and the one that throws count as well.
    EXPECT_EQ(vistos.size(), 6);
    // mail is declared after c and so destroyed before it; removing the link keeps c from holding
    // a pointer to a dead object.
    c->SetMAIL(nullptr);
}

TEST(ROZaZEDo, EmailDoEventoLevaXmlEPdf)
{
    auto c = Componente();
    TInfEvento &e = c->EventoMDFe().Evento().New().InfEvento;
    e.chMDFe = u"35240312345678000195580010000001231000456781"_s;
    e.tpEvento = teEncerramento;
    e.nSeqEvento = 1;
    c->EventoMDFe().Versao = u"3.00"_s;
    TMailTeste mail;
    c->SetMAIL(&mail);
    EXPECT_EQ(mensagemDe<EROZaZEDoException>([&] { c->EnviarEmailEvento(u"a@b.c"_s, u"x"_s); }),
              u"Componente DAMDFE não associado."_s);
    TDamdfeTeste d;
    c->SetDAMDFE(&d);
    c->EnviarEmailEvento(u"a@b.c"_s, u"x"_s, {}, {}, {u"extra.txt"_s});
    // The order is fixed: the event XML under its computed name, then the extra files, then the
    // PDF.
    EXPECT_EQ(mail.Anexos, (QStringList{u"110112"_s + e.chMDFe + u"01-procEventoMDFe.xml"_s, u"extra.txt"_s,
                                        u"evento.pdf"_s}));
    // Files are attached by path and leave Dados alone, so it still holds the XML passed as bytes.
    EXPECT_EQ(mail.Dados, c->EventoMDFe().XmlEnvio.toUtf8());
    EXPECT_TRUE(mail.Dados.startsWith("<eventoMDFe"));

    QBuffer b;
    b.open(QIODevice::ReadWrite);
    // Old content is in the buffer and the position stands at its end. GravarStream has to replace
    // it, since the comparison below allows no leftover bytes before or after the XML.
    b.write("resto de outro conteúdo bem mais longo que o evento? não, mas fica");
    EXPECT_TRUE(c->GravarStream(b));
    EXPECT_EQ(b.data(), c->EventoMDFe().XmlEnvio.toUtf8());
    c->SetMAIL(nullptr);
    c->SetDAMDFE(nullptr);
}

TEST(ROZaZEDo, EmailDoManifestoApagaOPdfSalvoQuandoPedido)
{
    auto c = Componente();
    TMailTeste mail;
    c->SetMAIL(&mail);
    TDamdfeTeste d;
    d.SetPathPDF(PastaBaseTeste());
    c->SetDAMDFE(&d);
    TManifesto &m = c->Manifestos().Add();
    PreencheRodoviario(m.MDFe());
    m.GerarXML();
    const QString pdf = PastaBaseTeste() + u'/' + m.NumID() + u"-mdfe.pdf"_s;
    // The last argument tells whether the PDF stays on disk. With false it is deleted, but the
    // mail has been given its path, so it may go only after sending.
    m.EnviarEmail(u"a@b.c"_s, u"x"_s, {}, true, {}, {}, {}, false);
    EXPECT_EQ(mail.Anexos, (QStringList{m.NumID() + u"-mdfe.xml"_s, pdf}));
    EXPECT_EQ(mail.Dados, m.XMLOriginal().toUtf8());
    EXPECT_FALSE(QFile::exists(pdf));
    m.EnviarEmail(u"a@b.c"_s, u"x"_s, {}, true, {}, {}, {}, true);
    EXPECT_TRUE(QFile::exists(pdf));
    // Two mails have added their attachments by now; the next comparison needs the list empty.
    mail.Anexos.clear();
    m.EnviarEmail(u"a@b.c"_s, u"x"_s, {}, false, {}, {u"extra.txt"_s});
    EXPECT_EQ(mail.Anexos, (QStringList{m.NumID() + u"-mdfe.xml"_s, u"extra.txt"_s}));
    // A mail without the PDF leaves the file saved by the previous one alone.
    EXPECT_TRUE(QFile::exists(pdf));
    c->SetMAIL(nullptr);
    c->SetDAMDFE(nullptr);
}

TEST(ROZaZEDo, ConsultarEEnviarSemManifestoRecusam)
{
    auto c = Componente();
    EXPECT_EQ(mensagemDe<EREZaVOvException>([&] { c->Consultar(); }), u"ERRO: Nenhum MDF-e ou Chave Informada!"_s);
    EXPECT_EQ(mensagemDe<EREZaVOvException>([&] { c->Enviar(1, false, true); }),
              u"ERRO: Nenhum MDF-e adicionado ao Lote"_s);
    // The message repeats the key as it was passed, prefix included.
    EXPECT_EQ(mensagemDe<EROZaZEDoException>([&] { c->Consultar(u"MDFe123"_s); }), u"Chave \"MDFe123\" inválida."_s);
    // Each refusal comes before any request is made, and none of them leaves the component in a
    // busy status.
    EXPECT_EQ(c->Status(), TStatusROZaZEDo::stMDFeIdle);
}
