#include "RotinasPrograma.h"
#include "TelasPrograma.h"

#include "UConfiguracaoMDFe.h"
#include "UListaMDFe.h"
#include "UValidacaoMDFe.h"
#include "cFuncoesModuloMDFe.h"
#include "motor/qxMDFe.h"
#include "uCadastroFilhoMDFe.h"
#include "uMotorMDFe.h"

#include "DBEditC.h"
#include "uModulos.h"
#include "uTelaPadrao.h"
#include "util/FusoHorario.h"

#include "EmpresaLogada.h"
#include "ManifestoRodoviarioBanco.h"
#include "MotorProgramaTeste.h"
#include "RespondedorTeste.h"
#include "SefazMDFeFalsa.h"
#include "TestSupport.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <functional>
#include <optional>

using namespace Qt::StringLiterals;

namespace {
// Picks the item named `texto` (else the first that starts with it) with the keyboard, or with
// the mouse in a long list, and leaves the box.
void EscolhePrimeiro(QWidget &pai, const QString &combo, const QString &texto)
{
    auto *c = FilhoTela<QComboBox>(pai, combo);
    if (!c)
        return;
    int alvo = c->findText(texto, Qt::MatchFixedString);
    if (alvo < 0)
        alvo = c->findText(texto, Qt::MatchStartsWith);
    ASSERT_GE(alvo, 0) << combo.toStdString() << ": " << texto.toStdString();
    if (c->count() > 100) {
        // A long list (the cities): the item clicked in the open list.
        c->setCurrentIndex(alvo);
        Q_EMIT c->activated(alvo);
    } else {
        TeclasTela(c, texto);
        if (c->currentIndex() > alvo)
            QTest::keyClick(c, Qt::Key_Home);
        for (int i = 0; i < c->count() && c->currentIndex() < alvo; ++i)
            QTest::keyClick(c, Qt::Key_Down);
    }
    EXPECT_EQ(c->currentIndex(), alvo) << combo.toStdString();
    QFocusEvent sai(QEvent::FocusOut);
    QCoreApplication::sendEvent(c, &sai);
}

// The running test's responder, for failure messages.
const RespondedorTeste *g_respondedorPrimeiro = nullptr;

// A member register opened with "Novo" of the list in `aba`, filled and confirmed.
void IncluiNaAbaPrimeiro(QWidget &aba, const QString &tela, const std::function<void(QWidget &)> &preenche)
{
    bool fechou = false;
    const auto espera = QuandoModalTela(tela, [&](QWidget &t) {
        preenche(t);
        ClicaTela(t, u"BtnConfirmar"_s);
        fechou = !t.isVisible();
    });
    auto *lista = aba.findChild<TFListaFilho *>();
    ASSERT_NE(lista, nullptr) << aba.objectName().toStdString();
    lista->BtnNovo()->click();
    espera->encerrada = true;
    EXPECT_TRUE(espera->rodou) << tela.toStdString();
    EXPECT_TRUE(fechou) << tela.toStdString()
                        << " não fechou: " << g_respondedorPrimeiro->Textos().join(u'|').toStdString();
}

// A third party's NF-e access key (Rio de Janeiro, model 55, number n) with its check digit.
QString ChaveNFePrimeiro(int n)
{
    return ChaveComDigito(u"332403607011900001045500100001"_s + QString::number(n).rightJustified(4, u'0')
                          + u"112345679"_s);
}

// Where the schemas are for one row: the folder set on the configuration screen (none, a copy
// of the official ones, or a folder without them), and whether the base folder holds an empty
// Schemas/MDFe, which hides the copy the build put beside the program.
enum class TPastaConfigurada { Nenhuma, Copia, SemSchemas };

struct TCasoPrimeiro
{
    const char *nome;
    TPastaConfigurada configurada;
    bool padraoVazio;
    bool autoriza;
};

// A fresh company (registers written by the fixture, no schema anywhere in its base folder)
// issuing manifests through the configuration screen, the manifest list and its register,
// against the fake tax authority, with the engine's own choice of schema folder.
class PrimeiroManifesto : public TesteComEmpresaLogada
{
protected:
    void SetUp() override
    {
        TesteComEmpresaLogada::SetUp();
        if (HasFatalFailure() || IsSkipped())
            return;
        m_zona.emplace("America/Sao_Paulo");
        DefinirFusoHorario({TModoFusoHorario::tmPorUF, {}});
        k = GravaCadastrosRodoviarios(Empresa().Banco().Conexao());
        ASSERT_FALSE(HasFailure());
        m_base = PastaBaseTeste();
        ASSERT_FALSE(QFileInfo::exists(m_base + u"/Schemas"_s));
        Empresa().Executa(u"UPDATE configuracaomdfe SET tipoemitente = 'Transportador de Carga Própria',"
                          " caminhoxml = '%1', ultcodmodeloseriemdfe = %2, schemamdfe = NULL"_s.arg(m_base + u"/xml"_s)
                              .arg(k.codmodeloserie));
        m_sefaz = std::make_unique<TSefazMDFeFalsa>();
        const QString lista = m_sefaz->PreparaPastaBase(m_base);
        RegistraRotinasPrograma();
        UsaMotorProgramaTeste(lista, true);
        g_respondedorPrimeiro = &m_respondedor;
    }
    void TearDown() override
    {
        g_respondedorPrimeiro = nullptr;
        DefineFabricaMotorMDFe({});
        LimpaRotinas();
        cFuncoesModuloMDFe::RegistraCadastro({});
        cFuncoesModuloMDFe::LiberaDM();
        m_sefaz.reset();
        DefinirFusoHorario({});
        m_zona.reset();
        TesteComEmpresaLogada::TearDown();
    }

    int Recepcoes() const
    {
        int n = 0;
        for (const TRequisicaoSefaz &q : m_sefaz->Requisicoes())
            n += q.Servico == u"MDFeRecepcaoSinc"_s;
        return n;
    }

    // "Parâmetros do Sistema", tab MDF-e › Geral: the "Schemas" button, the folder picked, then
    // "Confirmar".
    void EscolhePastaSchemas(const QString &pasta)
    {
        const auto espera = QuandoModalTela(u"FConfiguracaoMDFe"_s, [&](QWidget &w) {
            auto &tela = static_cast<TFConfiguracaoMDFe &>(w);
            tela.PageControl1->setCurrentWidget(tela.TabMDFe);
            tela.PageControl2->setCurrentWidget(FilhoTela(tela, u"TabSheet2"_s));
            m_respondedor.RespondeArquivo(pasta);
            tela.PngSpeedButton4->click();
            EXPECT_EQ(tela.edtSchemas->text(), pasta);
            ClicaTela(tela, u"BtnConfirmar"_s);
        });
        cFuncoesModuloMDFe::ChamaConfiguracao();
        espera->encerrada = true;
        ASSERT_TRUE(espera->rodou);
        EXPECT_EQ(Empresa().Valor(u"SELECT schemamdfe FROM configuracaomdfe"_s), pasta);
    }

    // "Novo" on the list, the fields "Confirmar" requires filled on the register: the header,
    // a driver, the loading city (Rota), a third party's NF-e (Documentos) and the unit and main
    // product (Totalizadores).
    void NovoManifesto(TFListaMDFe &lista, const QString &chaveNFe)
    {
        const auto cadastro = QuandoModalTela(u"FCadastroMDFe"_s, [&](QWidget &tela) {
            auto *abas = FilhoTela<QTabWidget>(tela, u"PCPrincipal"_s);
            ASSERT_NE(abas, nullptr);
            EscolhePrimeiro(tela, u"dbcModalidade"_s, u"Rodoviário"_s);
            EscolhePrimeiro(tela, u"dbcUFOrigem"_s, u"SP"_s);
            EscolhePrimeiro(tela, u"dbcUFDescarregamento"_s, u"RJ"_s);
            EscolhePrimeiro(tela, u"dblVeiculo"_s, u"ABC1D23"_s);
            QWidget *condutor = FilhoTela(tela, u"TabCondutor"_s);
            ASSERT_NE(condutor, nullptr);
            abas->setCurrentWidget(condutor);
            IncluiNaAbaPrimeiro(*condutor, u"FCadastroCondutor_No_MDFE"_s,
                                [](QWidget &t) { EscolhePrimeiro(t, u"dblCondutor"_s, u"JOSE DA SILVA"_s); });
            abas->setCurrentWidget(FilhoTela(tela, u"TabRota"_s));
            QWidget *carregamento = FilhoTela(tela, u"GBLocalCarregamento"_s);
            ASSERT_NE(carregamento, nullptr);
            IncluiNaAbaPrimeiro(*carregamento, u"FCadastroLocalCarregamentoMDFe"_s,
                                [](QWidget &t) { EscolhePrimeiro(t, u"dblCidade"_s, u"São Paulo"_s); });
            abas->setCurrentWidget(FilhoTela(tela, u"TabDocumentos"_s));
            QWidget *nfe = FilhoTela(tela, u"TabNFE"_s);
            ASSERT_NE(nfe, nullptr);
            IncluiNaAbaPrimeiro(*nfe, u"FCadastroNFe_MDFe"_s, [&](QWidget &t) {
                auto *grupo = FilhoTela(t, u"RGInformarDocumentos"_s);
                ASSERT_NE(grupo, nullptr);
                for (QAbstractButton *b : grupo->findChildren<QAbstractButton *>())
                    if (b->text() == u"NF-e Terceiros"_s)
                        b->click();
                DigitaTela(t, u"edtChaveAcesso"_s, chaveNFe);
                DigitaTela(t, u"edtValorMercadoria"_s, u"1500,00"_s);
                DigitaTela(t, u"edtValorTotalNF"_s, u"1500,00"_s);
                DigitaTela(t, u"edtPesoBruto"_s, u"1250,5"_s);
                EscolhePrimeiro(t, u"dblCidadeDescarregamento"_s, u"Rio de Janeiro"_s);
            });
            abas->setCurrentWidget(FilhoTela(tela, u"TabTotalizadores"_s));
            EscolhePrimeiro(tela, u"dbcUndPeso"_s, u"KG"_s);
            DigitaTela(tela, u"edtProdutoPredominante"_s, u"PECAS AUTOMOTIVAS"_s);
            ASSERT_FALSE(HasFailure());
            ClicaTela(tela, u"BtnConfirmar"_s);
            EXPECT_FALSE(tela.isVisible()) << m_respondedor.Textos().join(u'|').toStdString();
        });
        lista.BtnNovo()->click();
        cadastro->encerrada = true;
        ASSERT_TRUE(cadastro->rodou) << m_respondedor.Textos().join(u'|').toStdString();
    }

    // "Transmitir" on the list; the check dialog, when it shows, goes on; the DAMDFE preview
    // of an authorisation is closed. The engine's message.
    QString Transmite(TFListaMDFe &lista)
    {
        const qsizetype antes = m_respondedor.Textos().size();
        const auto validacao = QuandoModalTela(
            u"FValidacaoMDFe"_s, [](QWidget &w) { static_cast<TFValidacaoMDFe &>(w).btnTransmitir->click(); });
        const auto previa = QuandoModalTela(u"FVisualizaRelatorio"_s, [](QWidget &) {});
        lista.BitBtn9->click();
        validacao->encerrada = true;
        previa->encerrada = true;
        const QStringList textos = m_respondedor.Textos();
        const QString texto = textos.size() > antes ? textos.last() : QString();
        // The result is headed by the manifest it went to; the engine's text follows.
        EXPECT_TRUE(texto.startsWith(u"Transmissão do MDF-e nº "_s)) << texto.toStdString();
        return texto.section(u"\r\n"_s, 1);
    }

    TManifestoGravado k;
    QString m_base;
    RespondedorTeste m_respondedor;
    std::unique_ptr<TSefazMDFeFalsa> m_sefaz;
    std::optional<ZonaDoProcesso> m_zona;
};

TEST_F(PrimeiroManifesto, SchemasQueAcompanhamOPrograma)
{
    // What the build put beside the program; nothing of it was copied into the base folder.
    const QString doPrograma = QDir(QCoreApplication::applicationDirPath()).filePath(u"Schemas/MDFe"_s);
    ASSERT_TRUE(QFileInfo::exists(doPrograma + u"/mdfeModalRodoviario_v3.00.xsd"_s))
        << "a compilação põe os schemas em " << doPrograma.toStdString();
    // Another copy, for the folder chosen on the configuration screen.
    const QString copia = m_base + u"/outros-schemas"_s;
    ASSERT_TRUE(QDir().mkpath(copia));
    for (const QString &nome : QDir(PastaSchemasMDFe()).entryList({u"*.xsd"_s}, QDir::Files))
        ASSERT_TRUE(QFile::copy(PastaSchemasMDFe() + u'/' + nome, copia + u'/' + nome));
    const QString semSchemas = m_base + u"/pasta-sem-schemas"_s;
    ASSERT_TRUE(QDir().mkpath(semSchemas));
    const QString padraoNaBase = m_base + u"/Schemas/MDFe"_s;

    const QString ajudaEscolhida =
        u"A pasta dos schemas é a escolhida em Configurações → Gerais → Parâmetros do Sistema → MDF-e → Geral → Schemas."_s;
    const QString ajudaPadrao =
        u"A pasta dos schemas é escolhida em Configurações → Gerais → Parâmetros do Sistema → MDF-e → Geral → Schemas;"
        " em branco, vale a pasta Schemas/MDFe que acompanha o programa."_s;
    const TCasoPrimeiro casos[] = {
        {"base vazia, os schemas do programa", TPastaConfigurada::Nenhuma, false, true},
        {"padrão sem schemas, nenhuma escolhida", TPastaConfigurada::Nenhuma, true, false},
        {"padrão sem schemas, cópia escolhida", TPastaConfigurada::Copia, true, true},
        {"padrão sem schemas, escolhida sem schemas", TPastaConfigurada::SemSchemas, true, false},
    };
    int autorizados = 0;
    int linha = 0;
    for (const TCasoPrimeiro &caso : casos) {
        SCOPED_TRACE(caso.nome);
        if (caso.padraoVazio) {
            ASSERT_TRUE(QDir().mkpath(padraoNaBase));
        }
        QString pasta = caso.padraoVazio ? padraoNaBase : doPrograma;
        if (caso.configurada != TPastaConfigurada::Nenhuma) {
            pasta = caso.configurada == TPastaConfigurada::Copia ? copia : semSchemas;
            EscolhePastaSchemas(pasta);
            ASSERT_FALSE(HasFatalFailure());
        }
        // "MDF-e" of the main window: the list on the model and series of the configuration.
        int codmdfe = 0;
        int recepcoes = 0;
        QString mensagem;
        const auto naLista = QuandoModalTela(u"FListaMDFe"_s, [&](QWidget &w) {
            auto &lista = static_cast<TFListaMDFe &>(w);
            NovoManifesto(lista, ChaveNFePrimeiro(++linha));
            ASSERT_FALSE(HasFatalFailure());
            codmdfe = lista.CodMdfeSelecionado();
            ASSERT_GT(codmdfe, 0);
            recepcoes = Recepcoes();
            mensagem = Transmite(lista);
        });
        cFuncoesModuloMDFe::ChamaLista();
        naLista->encerrada = true;
        ASSERT_TRUE(naLista->rodou);
        ASSERT_GT(codmdfe, 0);
        const QString status =
            Empresa().Valor(u"SELECT coalesce(status, '') FROM xmlmdfe WHERE codmdfe = %1"_s.arg(codmdfe));
        if (caso.autoriza) {
            EXPECT_EQ(mensagem, u"Autorizado o uso do MDF-e"_s);
            EXPECT_EQ(Recepcoes(), recepcoes + 1);
            EXPECT_EQ(status, u"Autorizado"_s);
            ++autorizados;
        } else {
            EXPECT_EQ(mensagem,
                      u"Arquivo de schema não encontrado: mdfeModalRodoviario_v3.00.xsd\r\nPasta procurada: "_s + pasta
                          + u"\r\n"_s
                          + (caso.configurada == TPastaConfigurada::Nenhuma ? ajudaPadrao : ajudaEscolhida));
            EXPECT_EQ(Recepcoes(), recepcoes) << "nada foi enviado";
            EXPECT_EQ(status, QString());
        }
    }
    EXPECT_EQ(autorizados, 2);
}
} // namespace
