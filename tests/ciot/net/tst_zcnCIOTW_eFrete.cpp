/*
 * Runs one eFrete session through the component against a local fake service: login, two operation
 * calls, logout. The token read from the login answer is put into every later request, so the
 * calls must run in this order. Afterwards the test compares what the fake recorded with the
 * bodies expected for the same named cases, then searches the saved files for secrets.
 */
#include "component/RORuVUVO.h"
#include "component/RORuVUVOWebServices.h"

#include "../CasosEFrete.h"
#include "PkiTeste.h"
#include "ProvedoresCIOTFalsos.h"
#include "TestSupport.h"

#include <QDirIterator>

using namespace Qt::StringLiterals;
using namespace CasosEFrete;

namespace {
// The SOAP body of a recorded request.
QString CorpoDoEnvelope(const QByteArray &envelope)
{
    const QString texto = QString::fromUtf8(envelope);
    // The search needs the exact "soap:" prefix, and the 11 used below is the length of the
    // opening tag. A missing closing tag gives -1, which is below any valid start, so one test
    // covers both failures and returns empty text.
    const qsizetype inicio = texto.indexOf(u"<soap:Body>"_s);
    const qsizetype fim = texto.lastIndexOf(u"</soap:Body>"_s);
    if (inicio < 0 || fim < inicio)
        return {};
    return texto.mid(inicio + 11, fim - inicio - 11);
}

QStringList ArquivosSalvos(const QString &pasta)
{
    // Entries keep the folder in front, so they can be opened as they are. QDirIterator promises
    // no order, so callers may only count or search.
    QStringList arquivos;
    QDirIterator it(pasta, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        arquivos << it.next();
    return arquivos;
}
} // namespace

// Login, the transport operation, its code by the client's identifier and Logout, each written
// by the eFrete writer and sent by the component to the fake service.
TEST(TCIOTW_eFreteRede, OperacaoCompletaPeloComponente)
{
    TEFreteFalso efrete;
    efrete.Resultado("Login", TEFreteFalso::Sucesso("<Token>tok-987</Token>"));
    efrete.Resultado("AdicionarOperacaoTransporte",
                     TEFreteFalso::Sucesso("<CodigoIdentificacaoOperacao>123456789012</CodigoIdentificacaoOperacao>"
                                           "<ProtocoloServico>PS1</ProtocoloServico>"));
    efrete.Resultado("ObterCodigoIdentificacaoOperacaoTransportePorIdOperacaoCliente",
                     TEFreteFalso::Sucesso("<CodigoIdentificacaoOperacao>123456789012</CodigoIdentificacaoOperacao>"));

    auto comp = TREZaVOv::Novo<TRORuVUVO>();
    // With a fixed clock, whatever the component takes from Relogio is the same on every run.
    comp->Relogio = [] { return QDateTime(QDate(2025, 3, 5), QTime(14, 30, 7)); };
    TConfiguracoesCIOT &c = comp->Configuracoes();
    c.Geral().Integradora = ieFrete;
    c.Geral().CNPJEmitente = QString::fromLatin1(TPkiTeste::kCnpjCliente);
    c.Arquivos().SetIniServicos(EscreverIniServicosCIOT(PastaBaseTeste(), efrete.Url(u"PefV2"_s), {}));
    c.WebServices().Ambiente = taHomologacao;
    // Saving must be on, because the last checks read the files it leaves on disk.
    c.WebServices().Salvar = true;
    c.WebServices().SetTimeOut(3000);
    c.Certificados().SetDadosPFX(TPkiTeste::Instancia().ClientePfx);
    c.Certificados().SetSenha(TPkiTeste::kSenha);
    comp->SSL().ArquivoCA = TPkiTeste::Instancia().ArquivoCA;
    comp->SSL().UseCertificateHTTP = true;
    CIOT::TWebServices &ws = *dynamic_cast<CIOT::TWebServices *>(comp->WebServices());
    // Each call starts a new answer.
    const auto ret = [&]() -> TRetEnvio & { return ws.CIOTEnviar().RetornoEnvio().RetEnvio(); };

    QString token;
    const auto envia = [&](const char *nome) {
        const TCasoEFrete &caso = Caso(nome);
        // Clearing first leaves exactly one contract per send; otherwise the previous operation
        // would still be in the list.
        comp->Contratos().Clear();
        TCIOT &ciot = comp->Contratos().Add().CIOT();
        ciot.Integradora->Operacao = caso.operacao;
        caso.preencher(ciot);
        // Login runs before a token exists. For the others it is set after preencher, so the one
        // from the login prevails over any the case filled in.
        if (caso.operacao != opLogin)
            ciot.Integradora->Token = token; // the token the login gave
        return comp->Enviar();
    };

    ASSERT_TRUE(envia("login_senha"));
    // Copied now, since the next send replaces the answer it is read from.
    token = ret().Token;
    EXPECT_EQ(token, u"tok-987"_s);
    ASSERT_TRUE(envia("adicionar_padrao"));
    EXPECT_EQ(ret().CodigoIdentificacaoOperacao, u"123456789012"_s);
    EXPECT_EQ(ret().ProtocoloServico, u"PS1"_s);
    ASSERT_TRUE(envia("obter_codigo"));
    EXPECT_EQ(ret().CodigoIdentificacaoOperacao, u"123456789012"_s);
    ASSERT_TRUE(envia("logout"));

    const auto reqs = efrete.Requisicoes();
    // A fatal check, because the loops below index four entries.
    ASSERT_EQ(reqs.size(), 4);
    const char *casos[] = {"login_senha", "adicionar_padrao", "obter_codigo", "logout"};
    // Login and Logout must reach Logon.asmx although the ini was given the PefV2 address.
    const QByteArray caminhos[] = {"/efrete/Logon.asmx", "/efrete/PefV2.asmx", "/efrete/PefV2.asmx",
                                   "/efrete/Logon.asmx"};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(reqs[i].Caminho, caminhos[i]) << casos[i];
        EXPECT_EQ(CorpoDoEnvelope(reqs[i].Corpo), CorpoEsperado(Caso(casos[i]))) << casos[i];
    }
    // Starts at 1 because the login request carries no token yet. The tag's opening is left out of
    // the search, so a namespace prefix does not matter.
    for (int i = 1; i < 4; ++i)
        EXPECT_TRUE(CorpoDoEnvelope(reqs[i].Corpo).contains(u"Token>tok-987</"_s)) << casos[i];

    const QStringList salvos = ArquivosSalvos(PastaBaseTeste());
    // Eight means two request files for each of the four calls. This count also keeps the loop
    // below from passing on an empty folder.
    EXPECT_GE(salvos.filter(u"-ped-"_s).size(), 8);
    for (const QString &arquivo : salvos) {
        const QByteArray conteudo = LeArquivo(arquivo);
        EXPECT_FALSE(conteudo.contains("s3nh@-secreta")) << arquivo.toStdString();
        EXPECT_FALSE(conteudo.contains("tok-987")) << arquivo.toStdString();
        EXPECT_FALSE(conteudo.contains("HASH-42")) << arquivo.toStdString();
    }
}
