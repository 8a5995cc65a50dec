/*
 * Plays a user at the program's own screens, from login to an authorised manifest, then checks the
 * request the fake authority got, the stored row and the saved PDF. The fixture prepares the
 * database, the settings file and the peer; the test body only arms timers and then calls Executa,
 * whose event loop runs the user's part. A click that opens a modal window does not return until
 * that window closes, so each wait has to be armed before its click and ended after it. The
 * actions hand their results to the final checks through the fixture's members m_codmdfe, m_chave
 * and m_pdf.
 */
#include "RotinasPrograma.h"
#include "TelasPrograma.h"

#include "UListaMDFe.h"
#include "UValidacaoMDFe.h"
#include "cFuncoesModuloMDFe.h"
#include "dbDMMDFe.h"
#include "motor/qxMDFe.h"
#include "uCadastroFilhoMDFe.h"
#include "uMotorMDFe.h"

#include "DBGridC.h"
#include "servicos/ROZaZEDoWebServices.h"
#include "ssl/RepositorioCertificados.h"
#include "uInicio.h"
#include "uLogin.h"
#include "uModulos.h"
#include "uPrincipal.h"
#include "uTelaPadrao.h"
#include "util/FusoHorario.h"

#include "ArquivoIniTeste.h"
#include "BancoTeste.h"
#include "ManifestoRodoviarioBanco.h"
#include "MotorProgramaTeste.h"
#include "PkiTeste.h"
#include "RespondedorTeste.h"
#include "SefazMDFeFalsa.h"
#include "TestSupport.h"
#include "TestePdf.h"
#include "ValidacaoXsd.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QElapsedTimer>
#include <QFile>
#include <QFocusEvent>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <functional>
#include <optional>

using namespace Qt::StringLiterals;

namespace {
// Picks the item named `texto` (else the first that starts with it, else the first that holds
// it) with the keyboard: its name typed, then Home and Down when needed; and leaves the box.
void EscolheEmissao(QWidget &pai, const QString &combo, const QString &texto)
{
    // FilhoTela has already recorded the failure when the box is not there, so a plain return is
    // enough.
    auto *c = FilhoTela<QComboBox>(pai, combo);
    if (!c)
        return;
    int alvo = -1;
    // The modes run from strict to loose, and the guard keeps the first hit. None of them asks for
    // case sensitivity, so case is ignored.
    for (const Qt::MatchFlags modo : {Qt::MatchFixedString, Qt::MatchStartsWith, Qt::MatchContains})
        if (alvo < 0)
            alvo = c->findText(texto, modo);
    // A fatal assertion in a helper returns from the helper only. The caller goes on, and so
    // EmiteNaLista asks HasFailure before it confirms anything.
    ASSERT_GE(alvo, 0) << combo.toStdString() << ": " << texto.toStdString();
    // Typing can land on another item with the same beginning, so the keys below correct the
    // position. From index 1 to a target of 3 they press Down twice.
    TeclasTela(c, texto);
    // Down only moves forward, so a box that stands past the target first goes back to its top.
    if (c->currentIndex() > alvo)
        QTest::keyClick(c, Qt::Key_Home);
    // The bound on i ends the loop even when the key does not move the index; the check after it
    // then reports the box.
    for (int i = 0; i < c->count() && c->currentIndex() < alvo; ++i)
        QTest::keyClick(c, Qt::Key_Down);
    EXPECT_EQ(c->currentIndex(), alvo) << combo.toStdString();
    // The event is sent by hand, so the box reacts as if left, whichever widget really holds the
    // focus.
    QFocusEvent sai(QEvent::FocusOut);
    QCoreApplication::sendEvent(c, &sai);
}

// A third party's NF-e access key (Rio de Janeiro, model 55) with its check digit.
QString ChaveNFeTerceiroEmissao()
{
    // 43 digits in the order of the access key: state 33, year and month 2403, a CNPJ of 14
    // digits, model 55, series 001, number 000012345, emission type 1 and the code 12345678. The
    // helper supplies the 44th.
    return ChaveComDigito(u"3324036070119000010455001000012345112345678"_s);
}

// The "Novo" of the member list shown in `aba`.
void NovoNaAbaEmissao(QWidget &aba)
{
    // The search goes down through all descendants and takes the first list it meets, so the
    // caller has to pass a container narrow enough to hold the wanted one.
    auto *lista = aba.findChild<TFListaFilho *>();
    ASSERT_NE(lista, nullptr) << aba.objectName().toStdString();
    lista->BtnNovo()->click();
}

// A register opened from the list in `aba`, filled by `preenche` and confirmed; whether it
// closed.
bool IncluiNaAbaEmissao(QWidget &aba, const QString &tela, const std::function<void(QWidget &)> &preenche)
{
    // The action writes here by reference. That holds because the click below returns after the
    // window has closed and the wait is ended before this function returns.
    bool fechou = false;
    const auto espera = QuandoModalTela(tela, [&](QWidget &t) {
        preenche(t);
        ClicaTela(t, u"BtnConfirmar"_s);
        // Read before QuandoModalTela closes a window left open, so a register that refused its
        // data counts as not closed.
        fechou = !t.isVisible();
    });
    NovoNaAbaEmissao(aba);
    // A wait left running would poll until its deadline, record a failure, and could run its
    // action on a later window of the same name, with references to locals that are gone.
    espera->encerrada = true;
    EXPECT_TRUE(espera->rodou) << tela.toStdString();
    EXPECT_TRUE(fechou) << tela.toStdString() << " não fechou";
    return fechou;
}

// The whole program against the fake tax authority: a company with its registers and no
// manifest, started as main starts it.
class EmissaoMDFe : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const auto servidor = ServidorDoAmbiente(Dialeto::PostgreSQL);
        // Without a server the test fails where servers are demanded and is skipped elsewhere.
        // Both ways leave SetUp early, and TearDown still runs.
        if (!servidor) {
            if (ServidoresExigidos())
                FAIL() << "sem servidor PostgreSQL de teste";
            GTEST_SKIP() << "sem servidor de teste (rode ./test.sh)";
        }
        // Set before the database and the peer exist and dropped after them in TearDown, so that
        // all their work sees one time zone.
        m_zona.emplace("America/Sao_Paulo");
        DefinirFusoHorario({TModoFusoHorario::tmPorUF, {}});
        m_banco = std::make_unique<BancoTeste>(*servidor, ModeloComEsquema(*servidor));
        k = GravaCadastrosRodoviarios(m_banco->Conexao());
        // Stops here if the registers were not written, because the statements below use the codes
        // kept in k.
        ASSERT_FALSE(HasFailure());
        const QString base = PastaBaseTeste();
        m_pastaXml = base + u"/xml"_s;
        // The issuer type decides which document tabs the register shows: IncluiNFe counts on the
        // NF-e tab. The XML folder is also where the PDF is expected later.
        m_banco->Executa(u"UPDATE configuracaomdfe SET tipoemitente = 'Transportador de Carga Própria',"
                         " caminhoxml = '%1', ultcodmodeloseriemdfe = %2"_s.arg(m_pastaXml)
                             .arg(k.codmodeloserie));
        // A contractor of its own, so its CNPJ cannot pass for the issuer's.
        m_banco->Executa(
            u"UPDATE contratante SET cnpjcpf = '12345678000195' WHERE codcontratante = %1"_s.arg(k.codcontratante));
        // The login in the test types this user and this password.
        m_banco->Executa(u"INSERT INTO funcionario (nome, usuario, senha, administrador) VALUES ('Ana Souza', 'ana',"
                         " 'Segredo1', true)"_s);
        // Has to follow the creation of the database, whose name goes into the file the program
        // reads at its start.
        GravaArquivoIni(*servidor, m_banco->Nome());

        m_sefaz = std::make_unique<TSefazMDFeFalsa>();
        const QString lista = m_sefaz->PreparaPastaBase(base);

        // The program's own routines come first, so that the two registered below take the place
        // of the real ones and not the reverse.
        RegistraRotinasPrograma();
        // What reaches outside the test: the update server and the backup tool.
        RegistraRotina(TRotinaModulo::VerificaVersao, [this] { ++m_verificacoesVersao; });
        // The counter is compared with 1 at the end of the test, after the program has closed.
        RegistraRotina(TRotinaModulo::CopiaSeguranca, [this] { ++m_copias; });
        UsaMotorProgramaTeste(lista);
    }
    // Also runs after a skipped or failed SetUp, when the pointers and the zone may still be
    // empty; resetting them is then harmless.
    void TearDown() override
    {
        DefineFabricaMotorMDFe({});
        // The registered lambdas hold a pointer to this fixture, so they have to go before it is
        // destroyed.
        LimpaRotinas();
        cFuncoesModuloMDFe::RegistraCadastro({});
        m_sefaz.reset();
        m_banco.reset();
        DefinirFusoHorario({});
        m_zona.reset();
    }

    // The first column of the first row as text. No row, a NULL and a failed statement all give an
    // empty string, so a caller that needs a value has to check for that.
    QString Valor(const QString &sql)
    {
        QSqlQuery q(m_banco->Conexao());
        EXPECT_TRUE(q.exec(sql)) << sql.toStdString();
        return q.next() ? q.value(0).toString() : QString();
    }
    // The receptions the peer got.
    QList<TRequisicaoSefaz> Recepcoes() const
    {
        // Picks one service out of all the requests logged by the peer. The preview and the final
        // checks both demand exactly one, so a second transmission would be noticed.
        QList<TRequisicaoSefaz> r;
        for (const TRequisicaoSefaz &q : m_sefaz->Requisicoes())
            if (q.Servico == u"MDFeRecepcaoSinc"_s)
                r << q;
        return r;
    }

    // The header of the new manifest, as typed on its register.
    void PreencheCabecalho(QWidget &tela)
    {
        EscolheEmissao(tela, u"dbcModalidade"_s, u"Rodoviário"_s);
        // The two states have to agree with the cities picked later: São Paulo for loading and Rio
        // de Janeiro for unloading.
        EscolheEmissao(tela, u"dbcUFOrigem"_s, u"SP"_s);
        EscolheEmissao(tela, u"dbcUFDescarregamento"_s, u"RJ"_s);
        EscolheEmissao(tela, u"dblVeiculo"_s, u"ABC1D23"_s);
    }
    void IncluiCarregamento(QWidget &tela, QTabWidget &abas)
    {
        QWidget *aba = FilhoTela(tela, u"TabRota"_s);
        ASSERT_NE(aba, nullptr);
        abas.setCurrentWidget(aba);
        // The group box is passed on instead of the whole tab, so that the list found is the one
        // of the loading places.
        QWidget *grupo = FilhoTela(tela, u"GBLocalCarregamento"_s);
        ASSERT_NE(grupo, nullptr);
        // The result is not needed here: a register that did not open or close has already
        // recorded a failure, which EmiteNaLista looks for before confirming.
        IncluiNaAbaEmissao(*grupo, u"FCadastroLocalCarregamentoMDFe"_s,
                           [](QWidget &t) { EscolheEmissao(t, u"dblCidade"_s, u"São Paulo"_s); });
    }
    // A third party's NF-e with its values and unloading city.
    void IncluiNFe(QWidget &tela, QTabWidget &abas)
    {
        QWidget *aba = FilhoTela(tela, u"TabDocumentos"_s);
        ASSERT_NE(aba, nullptr);
        abas.setCurrentWidget(aba);
        QWidget *nfe = FilhoTela(tela, u"TabNFE"_s);
        ASSERT_NE(nfe, nullptr);
        // isVisibleTo asks about the tab relative to the register, so a tab hidden by the issuer
        // type is caught before its list is used.
        ASSERT_TRUE(nfe->isVisibleTo(&tela)) << "carga própria mostra a aba NF-e";
        IncluiNaAbaEmissao(*nfe, u"FCadastroNFe_MDFe"_s, [this](QWidget &t) {
            auto *grupo = FilhoTela(t, u"RGInformarDocumentos"_s);
            ASSERT_NE(grupo, nullptr);
            QAbstractButton *terceiros = nullptr;
            // The option is found by its caption, so the test does not depend on the order of the
            // buttons.
            for (QAbstractButton *b : grupo->findChildren<QAbstractButton *>())
                if (b->text() == u"NF-e Terceiros"_s)
                    terceiros = b;
            ASSERT_NE(terceiros, nullptr);
            terceiros->click();
            DigitaTela(t, u"edtChaveAcesso"_s, m_chaveNFe);
            // Typed with a decimal comma; the request has to carry it as 1500.00.
            DigitaTela(t, u"edtValorMercadoria"_s, u"1500,00"_s);
            DigitaTela(t, u"edtValorTotalNF"_s, u"1500,00"_s);
            // The weight comes back with four decimals: 1250,5 is expected as 1250.5000 in qCarga.
            DigitaTela(t, u"edtPesoBruto"_s, u"1250,5"_s);
            EscolheEmissao(t, u"dblCidadeDescarregamento"_s, u"Rio de Janeiro"_s);
        });
    }
    void IncluiCondutor(QWidget &tela, QTabWidget &abas)
    {
        QWidget *aba = FilhoTela(tela, u"TabCondutor"_s);
        ASSERT_NE(aba, nullptr);
        abas.setCurrentWidget(aba);
        IncluiNaAbaEmissao(*aba, u"FCadastroCondutor_No_MDFE"_s,
                           [](QWidget &t) { EscolheEmissao(t, u"dblCondutor"_s, u"JOSE DA SILVA"_s); });
    }
    void PreencheTotalizadores(QWidget &tela, QTabWidget &abas)
    {
        QWidget *aba = FilhoTela(tela, u"TabTotalizadores"_s);
        ASSERT_NE(aba, nullptr);
        abas.setCurrentWidget(aba);
        // KG is expected as unit code 01 in the request's totals.
        EscolheEmissao(tela, u"dbcUndPeso"_s, u"KG"_s);
        DigitaTela(tela, u"edtProdutoPredominante"_s, u"PECAS AUTOMOTIVAS"_s);
    }
    // The policy picked in its box, with one endorsement typed.
    void IncluiSeguro(QWidget &tela, QTabWidget &abas)
    {
        QWidget *aba = FilhoTela(tela, u"TabSeguro"_s);
        ASSERT_NE(aba, nullptr);
        abas.setCurrentWidget(aba);
        // The endorsement's register opens on top of this one, so its wait is nested in this
        // action. The inner call returns once that window has closed, and only then is the policy
        // confirmed.
        IncluiNaAbaEmissao(*aba, u"FCadastroSeguro_MDFE"_s, [](QWidget &t) {
            EscolheEmissao(t, u"dblApolice"_s, u"APOLICE-123"_s);
            QWidget *painel = FilhoTela(t, u"pnAverbacao"_s);
            ASSERT_NE(painel, nullptr);
            IncluiNaAbaEmissao(*painel, u"FCadastroAverbacao_MDFE"_s,
                               [](QWidget &a) { DigitaTela(a, u"edtNumeroAverbacao"_s, u"AVERB-0001"_s); });
        });
    }
    // A cash payment group of 3000.00 with one component of the same value.
    void IncluiPagamento(QWidget &tela, QTabWidget &abas)
    {
        QWidget *aba = FilhoTela(tela, u"TabValores"_s);
        ASSERT_NE(aba, nullptr);
        abas.setCurrentWidget(aba);
        IncluiNaAbaEmissao(*aba, u"FCadastromdfe_infPag"_s, [](QWidget &t) {
            // This contractor's CNPJ was replaced in SetUp, and the payment group of the request
            // is expected to carry the new one.
            EscolheEmissao(t, u"dblContratante"_s, u"CONTRATANTE EXEMPLO"_s);
            EscolheEmissao(t, u"dbcIndPag"_s, u"À Vista"_s);
            // Has to equal the single component typed below: 3000,00 here gives vContrato and
            // 3000,00 there gives vComp.
            DigitaTela(t, u"edtValorTotal"_s, u"3000,00"_s);
            auto *paginas = FilhoTela<QTabWidget>(t, u"PageControl1"_s);
            ASSERT_NE(paginas, nullptr);
            QWidget *banco = FilhoTela(t, u"TabBanco"_s);
            ASSERT_NE(banco, nullptr);
            paginas->setCurrentWidget(banco);
            EscolheEmissao(t, u"dblInstituicaoPagamento"_s, u"BANCO EXEMPLO"_s);
            QWidget *componentes = FilhoTela(t, u"TabComponentes"_s);
            ASSERT_NE(componentes, nullptr);
            paginas->setCurrentWidget(componentes);
            IncluiNaAbaEmissao(*componentes, u"FCadastromdfe_comp"_s, [](QWidget &c) {
                EscolheEmissao(c, u"dbcTpComp"_s, u"Outros"_s);
                DigitaTela(c, u"edtVComp"_s, u"3000,00"_s);
                DigitaTela(c, u"edtDescricao"_s, u"FRETE"_s);
            });
        });
    }

    // The manifest list: Novo, the register filled and confirmed, then Transmitir; the
    // authorisation's preview saved as PDF.
    void EmiteNaLista(TFListaMDFe &lista)
    {
        const auto cadastro = QuandoModalTela(u"FCadastroMDFe"_s, [this](QWidget &tela) {
            auto *abas = FilhoTela<QTabWidget>(tela, u"PCPrincipal"_s);
            ASSERT_NE(abas, nullptr);
            PreencheCabecalho(tela);
            IncluiCondutor(tela, *abas);
            IncluiCarregamento(tela, *abas);
            IncluiNFe(tela, *abas);
            PreencheTotalizadores(tela, *abas);
            IncluiSeguro(tela, *abas);
            IncluiPagamento(tela, *abas);
            // Failures inside the helpers did not stop this action, so it stops here instead of
            // confirming a half-filled register; the window is then closed by QuandoModalTela.
            ASSERT_FALSE(HasFailure());
            ClicaTela(tela, u"BtnConfirmar"_s);
            // A register still open refused the data; the message shows the alerts that came up
            // meanwhile.
            EXPECT_FALSE(tela.isVisible()) << m_respondedor.Textos().join(u'|').toStdString();
        });
        lista.BtnNovo()->click();
        cadastro->encerrada = true;
        ASSERT_TRUE(cadastro->rodou);
        ASSERT_FALSE(HasFailure());
        // The list is expected to stand on the row just added. The code is kept in the fixture
        // because the final database checks run after this window is gone.
        const int codmdfe = lista.CodMdfeSelecionado();
        ASSERT_GT(codmdfe, 0);
        m_codmdfe = codmdfe;

        // The check dialog, when it shows, lists no error.
        const auto validacao = QuandoModalTela(u"FValidacaoMDFe"_s, [](QWidget &w) {
            auto &dialogo = static_cast<TFValidacaoMDFe &>(w);
            QStringList erros;
            for (int i = 0; i < dialogo.lbErros->count(); ++i)
                erros << dialogo.lbErros->item(i)->text();
            EXPECT_TRUE(erros.isEmpty()) << erros.join(u'|').toStdString();
            dialogo.btnTransmitir->click();
        });
        // Armed together with the wait for the check dialog. Each one passes over windows that do
        // not bear its name, so the order in which they show does not matter.
        const auto previa = QuandoModalTela(u"FVisualizaRelatorio"_s, [this](QWidget &janela) {
            const QList<TRequisicaoSefaz> recepcoes = Recepcoes();
            // By the time the preview is open the peer must have had exactly one reception, which
            // also makes first() valid.
            ASSERT_EQ(recepcoes.size(), 1);
            static const QRegularExpression id(u"<infMDFe[^>]* Id=\"MDFe(\\d{44})\""_s);
            const auto m = id.match(QString::fromUtf8(recepcoes.first().Xml));
            ASSERT_TRUE(m.hasMatch());
            // The key is set nowhere else, so an empty one at the end of the test tells that the
            // preview's action did not get this far.
            m_chave = m.captured(1);
            m_pdf = m_pastaXml + u"/MDFe/"_s + m_chave + u"-mdfe.pdf"_s;
            // The answer has to be ready before the action is triggered, since saving asks for the
            // file name at once.
            m_respondedor.RespondeArquivo(m_pdf);
            auto *salvar = janela.findChild<QAction *>(u"acSalvarPdf"_s);
            ASSERT_NE(salvar, nullptr);
            salvar->trigger();
        });
        lista.BitBtn9->click();
        // Whether this one ran is not checked, as the dialog may not show. Its wait still has to
        // be ended, or it would record a failure at its deadline.
        validacao->encerrada = true;
        previa->encerrada = true;
        ASSERT_TRUE(previa->rodou) << m_respondedor.Textos().join(u'|').toStdString();
        // The database began without manifests, hence number 1.
        EXPECT_EQ(m_respondedor.Textos().last(), u"Transmissão do MDF-e nº 1, série 01:\r\nAutorizado o uso do MDF-e"_s);

        // The row: "Autorizado", drawn in green.
        ASSERT_EQ(lista.CodMdfeSelecionado(), codmdfe);
        DataSet &q = cFuncoesModuloMDFe::DM().QListaMDFe;
        // The row is looked up by the manifest's code rather than taken as the first, and stays -1
        // when it is not found.
        int linha = -1;
        for (int i = 0; i < q.RecordCount() && linha < 0; ++i)
            if (q.ValorNaLinha(i, q.FieldByName(u"codmdfe"_s).Index()).toInt() == codmdfe)
                linha = i;
        ASSERT_GE(linha, 0);
        EXPECT_EQ(q.ValorNaLinha(linha, q.FieldByName(u"status"_s).Index()).toString(), u"Autorizado"_s);
        // The same status is read again through the grid's model, which shows that the text
        // reaches the screen and not just the data set.
        const QAbstractItemModel &modelo = *lista.DGLista()->model();
        QStringList celulas;
        for (int coluna = 0; coluna < modelo.columnCount(); ++coluna)
            celulas << modelo.index(linha, coluna).data().toString();
        EXPECT_TRUE(celulas.contains(u"Autorizado"_s)) << celulas.join(u'|').toStdString();
        EXPECT_EQ(lista.CorFonteLinha(linha), std::optional(QColor(Qt::darkGreen)));
        // A selected row is painted in the highlight colours, which would hide the green looked
        // for below.
        lista.DGLista()->clearSelection();
        const QImage imagem = lista.DGLista()->viewport()->grab().toImage();
        // Spans the first to the last cell of the row, cut to the picture because columns scrolled
        // out of view would give points outside it.
        const QRect faixa = lista.DGLista()
                                ->visualRect(modelo.index(linha, 0))
                                .united(lista.DGLista()->visualRect(modelo.index(linha, modelo.columnCount() - 1)))
                                .intersected(imagem.rect());
        bool verde = false;
        for (int y = faixa.top(); y <= faixa.bottom() && !verde; ++y)
            for (int x = faixa.left(); x <= faixa.right() && !verde; ++x) {
                const QColor c = imagem.pixelColor(x, y);
                // Qt::darkGreen is (0, 128, 0) and passes: 128 is above 80 and both zeros are
                // below 60. White fails on red and black on green, so one such pixel proves green
                // text.
                verde = c.green() > 80 && c.red() < 60 && c.blue() < 60;
            }
        EXPECT_TRUE(verde) << "o texto da linha autorizada é verde";
    }

    TManifestoGravado k;
    RespondedorTeste m_respondedor;
    std::unique_ptr<BancoTeste> m_banco;
    std::unique_ptr<TSefazMDFeFalsa> m_sefaz;
    std::optional<ZonaDoProcesso> m_zona;
    QString m_pastaXml, m_chave, m_pdf;
    // Built once with the fixture, so the key typed on the register and the key looked for in the
    // request are the same.
    const QString m_chaveNFe = ChaveNFeTerceiroEmissao();
    int m_codmdfe = 0;
    int m_verificacoesVersao = 0;
    int m_copias = 0;
};

// From the login to the authorised manifest's DAMDFE, through the program's own screens.
TEST_F(EmissaoMDFe, DoLoginAoDAMDFeAutorizado)
{
    // The program's close is confirmed.
    m_respondedor.AoPerguntar([](const PerguntaAlerta &p) { return p.texto == u"Você deseja fechar o Programa?"_s; });
    // Stays null until the main window shows, so the check after the run covers a program that got
    // no further than the login.
    std::shared_ptr<TEsperaModalTela> lista;
    TInicio inicio;
    inicio.AntesDoLogin = [](TFLogin &login) {
        // The hook runs before the login's loop, so the typing is put off until that loop turns.
        // With the login as context, the call is dropped if the window goes first.
        QTimer::singleShot(0, &login, [&login] {
            auto *empresa = login.findChild<QComboBox *>(u"DBLookupComboBox1"_s);
            // Waits for the company to be listed and selected, processing events meanwhile;
            // confirming earlier would log in without one.
            if (!QTest::qWaitFor([&] { return empresa->count() > 0 && empresa->currentIndex() >= 0; },
                                 kPrazoTelaMs)) {
                ADD_FAILURE() << "a empresa do arquivo.ini não foi listada";
                // Cancelling lets Executa return at once instead of leaving the login open until
                // the rescue timer fires.
                login.findChild<QPushButton *>(u"BtnCancelar"_s)->click();
                return;
            }
            QTest::keyClicks(login.findChild<QLineEdit *>(u"EdtUsuario"_s), u"ana"_s);
            QTest::keyClicks(login.findChild<QLineEdit *>(u"EdtSenha"_s), u"Segredo1"_s);
            login.findChild<QPushButton *>(u"BtnConfirmar"_s)->click();
        });
    };
    // The CIOT notice the main window opens is closed with "Fechar" whenever it shows.
    QTimer aviso;
    // A repeating timer, because the notice has no fixed moment. While it is open it is the active
    // modal window, and the waits for other windows cannot match.
    QObject::connect(&aviso, &QTimer::timeout, qApp, [&] {
        QWidget *modal = QApplication::activeModalWidget();
        if (modal && modal->objectName() == u"FAvisoCIOT"_s && modal->isVisible())
            ClicaTela(*modal, u"btnFechar"_s);
    });
    aviso.start(10);
    // The user's work once the main window is up (the login's own loop has ended by then).
    QTimer vigia;
    QObject::connect(&vigia, &QTimer::timeout, qApp, [&] {
        if (!inicio.Principal() || !inicio.Principal()->isVisible())
            return;
        // Stopped before the click, whose modal loops would otherwise let this timer fire again
        // and open a second list.
        vigia.stop();
        TFPrincipal &principal = *inicio.Principal();
        lista =
            QuandoModalTela(u"FListaMDFe"_s, [this](QWidget &w) { EmiteNaLista(static_cast<TFListaMDFe &>(w)); });
        auto *botao = principal.findChild<QToolButton *>(u"btnMDFe"_s);
        EXPECT_NE(botao, nullptr);
        if (botao) {
            EXPECT_EQ(botao->text(), u"MDF-e"_s);
            botao->click();
        }
        // The click has returned, so the list has already closed and nothing is left to wait for.
        lista->encerrada = true;
        // Ends the run: the question this raises is answered by the rule set at the start of the
        // test, and Executa can then return.
        principal.close();
    });
    vigia.start(20);
    // Should a window nobody expects stay open, the run ends anyway: every modal window is
    // closed, then the main window.
    QTimer socorro;
    QObject::connect(&socorro, &QTimer::timeout, qApp, [&] {
        // The interval doubles as a marker. The first firing records the failure and sets 100 ms;
        // later ones only go on closing windows.
        if (socorro.interval() != 100) {
            ADD_FAILURE() << "a emissão não terminou no prazo";
            socorro.setInterval(100);
        }
        // One window per firing, the topmost first, so that each modal loop can unwind before the
        // next window is closed.
        if (QWidget *modal = QApplication::activeModalWidget()) {
            if (auto *dialogo = qobject_cast<QDialog *>(modal))
                dialogo->reject();
            else
                modal->close();
        } else if (inicio.Principal()) {
            inicio.Principal()->close();
        }
    });
    // Four waits of 120000 ms, or eight minutes, so a single slow window reaches its own deadline
    // before this one.
    socorro.start(4 * kPrazoTelaMs);
    // Blocks until the program ends. The handlers above use the locals by reference, and these
    // outlive the call.
    EXPECT_EQ(inicio.Executa(), 0);
    ASSERT_TRUE(lista && lista->rodou);
    ASSERT_FALSE(m_chave.isEmpty()) << m_respondedor.Textos().join(u'|').toStdString();

    // The request the peer authorised: valid, with the typed documents, insurance and payment.
    const QList<TRequisicaoSefaz> recepcoes = Recepcoes();
    ASSERT_EQ(recepcoes.size(), 1);
    const TRequisicaoSefaz &pedido = recepcoes.first();
    EXPECT_EQ(pedido.cStat, 100) << pedido.xMotivo.toStdString();
    EXPECT_EQ(pedido.Assinatura, u"ok"_s);
    const QByteArray xml = pedido.Xml;
    EXPECT_EQ(ErrosXsd(xml, PastaSchemasMDFe() + u"/mdfe_v3.00.xsd"_s), QString());
    // The road part has a schema of its own, so it is taken out and checked separately. An empty
    // string means no errors.
    EXPECT_EQ(ErrosXsdDoElemento(xml, u"rodo"_s, PastaSchemasMDFe() + u"/mdfeModalRodoviario_v3.00.xsd"_s), QString());
    const QString texto = QString::fromUtf8(xml);
    static const QRegularExpression descarga(u"<infMunDescarga>(.*)</infMunDescarga>"_s);
    // The expression is greedy and would run from the first opening tag to the last closing one,
    // so there must be a single group for the capture to mean one city.
    EXPECT_EQ(texto.count(u"<infMunDescarga>"_s), 1);
    const QString infMunDescarga = descarga.match(texto).captured(1);
    // 3304557 is the official code of the city of Rio de Janeiro, picked by name on the NF-e
    // register.
    EXPECT_TRUE(infMunDescarga.contains(u"<cMunDescarga>3304557</cMunDescarga>"_s)) << infMunDescarga.toStdString();
    EXPECT_TRUE(infMunDescarga.contains(u"<infNFe><chNFe>"_s + m_chaveNFe + u"</chNFe>"_s))
        << infMunDescarga.toStdString();
    // The totals the NF-e brought, with the unit chosen.
    EXPECT_TRUE(texto.contains(u"<tot><qNFe>1</qNFe><vCarga>1500.00</vCarga><cUnid>01</cUnid><qCarga>1250.5000</qCarga>"
                               u"</tot>"_s))
        << texto.toStdString();
    static const QRegularExpression seguro(u"<seg>(.*)</seg>"_s);
    const QString seg = seguro.match(texto).captured(1);
    EXPECT_TRUE(seg.contains(u"<infResp><respSeg>1</respSeg>"_s)) << seg.toStdString();
    EXPECT_TRUE(seg.contains(u"<nApol>APOLICE-123</nApol>"_s)) << seg.toStdString();
    EXPECT_TRUE(seg.contains(u"<nAver>AVERB-0001</nAver>"_s)) << seg.toStdString();
    // With respSeg 1 the issuer answers for the insurance. The contractor has a CNPJ of its own,
    // so finding it here would mean the wrong party was written.
    EXPECT_FALSE(seg.contains(u"12345678000195"_s)) << seg.toStdString();
    static const QRegularExpression pagamento(u"<infPag>(.*)</infPag>"_s);
    const QString infPag = pagamento.match(texto).captured(1);
    EXPECT_TRUE(infPag.contains(u"<CNPJ>12345678000195</CNPJ>"_s)) << infPag.toStdString();
    EXPECT_TRUE(infPag.contains(u"<vComp>3000.00</vComp>"_s)) << infPag.toStdString();
    EXPECT_TRUE(infPag.contains(u"<vContrato>3000.00</vContrato>"_s)) << infPag.toStdString();
    // 0 stands for payment in cash, chosen as "À Vista".
    EXPECT_TRUE(infPag.contains(u"<indPag>0</indPag>"_s)) << infPag.toStdString();

    // The stored row and the PDF saved from the preview.
    EXPECT_EQ(Valor(u"SELECT idmdfe || ' ' || status FROM xmlmdfe WHERE codmdfe = %1"_s.arg(m_codmdfe)),
              m_chave + u" Autorizado"_s);
    const QString protocolo = Valor(u"SELECT numeroprotocolo FROM xmlmdfe WHERE codmdfe = %1"_s.arg(m_codmdfe));
    // Checked apart from the comparison, since Valor gives an empty string for a NULL or an absent
    // row.
    ASSERT_FALSE(protocolo.isEmpty());
    EXPECT_EQ(protocolo, m_sefaz->Manifesto(m_chave)->nProt);
    ASSERT_FALSE(m_respondedor.PedidosArquivo().isEmpty());
    EXPECT_EQ(m_respondedor.PedidosArquivo().last().titulo, u"Salvar PDF"_s);
    ASSERT_TRUE(QFile::exists(m_pdf)) << m_pdf.toStdString();
    const QString pdf = TextoPdf(m_pdf);
    QString chaveFormatada;
    // The DAMDFE prints the key in groups of four, so the 44 digits become 11 groups with single
    // spaces between them; 12345678 would read "1234 5678".
    for (int i = 0; i < m_chave.size(); i += 4)
        chaveFormatada += (i ? u" "_s : QString()) + m_chave.mid(i, 4);
    EXPECT_TRUE(pdf.contains(chaveFormatada)) << pdf.toStdString();
    EXPECT_TRUE(pdf.contains(protocolo)) << pdf.toStdString();
    // The plate was picked as ABC1D23; the print adds the hyphen and the state.
    EXPECT_TRUE(pdf.contains(u"ABC-1D23 - SP"_s)) << pdf.toStdString();
    EXPECT_EQ(m_copias, 1) << "a saída do programa faz a cópia de segurança";
}
} // namespace
