#include "DBDateEditC.h"
#include "FormularioTeste.h"
#include "TelaLegivel.h"
#include "uCadastroPadrao.h"
#include "uComportamentoTelas.h"
#include "uGerenciadorJanelas.h"

#include <QAction>
#include <QCloseEvent>
#include <QCalendarWidget>
#include <QComboBox>
#include <QDateEdit>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWindow>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>

using namespace Qt::StringLiterals;

namespace {
class ComportamentoTelas : public ::testing::Test
{
protected:
    void SetUp() override { InstalaComportamentoTelas(); }
};

// A form taller than its window: an edit, the control and room below it to scroll.
struct FormaRolada
{
    QDialog janela;
    QScrollArea *rolagem;
    QLineEdit *edit;

    explicit FormaRolada(QWidget *controle)
    {
        janela.resize(400, 300);
        rolagem = new QScrollArea(&janela);
        (new QVBoxLayout(&janela))->addWidget(rolagem);
        auto *corpo = new QWidget;
        auto *v = new QVBoxLayout(corpo);
        edit = new QLineEdit(corpo);
        v->addWidget(edit);
        v->addSpacing(200);
        v->addWidget(controle);
        v->addSpacing(1200);
        rolagem->setWidget(corpo);
        rolagem->setWidgetResizable(true);
    }
};

struct CasoRoda
{
    const char *nome;
    std::function<QWidget *()> cria;
    std::function<QString(QWidget &)> valor;
};

class RodaDoMouseTest : public ComportamentoTelas, public ::testing::WithParamInterface<CasoRoda>
{ };

// Scrolling a form over a box changed the box's value without a sign.
TEST_P(RodaDoMouseTest, SoMudaOControleComFoco)
{
    const CasoRoda &c = GetParam();
    QWidget *controle = c.cria();
    FormaRolada forma(controle);
    ASSERT_TRUE(MostraAtiva(forma.janela));
    forma.edit->setFocus();
    forma.rolagem->ensureWidgetVisible(controle);
    QApplication::processEvents();
    QScrollBar *barra = forma.rolagem->verticalScrollBar();
    const QString valor = c.valor(*controle);
    const int antes = barra->value();
    ASSERT_LT(antes, barra->maximum());

    RodaDoMouse(*controle, -120);
    EXPECT_EQ(c.valor(*controle), valor);
    EXPECT_GT(barra->value(), antes) << "a forma rola";
    EXPECT_TRUE(forma.edit->hasFocus()) << "a roda não dá o foco";
    EXPECT_EQ(controle->focusPolicy(), Qt::StrongFocus);

    controle->setFocus();
    forma.rolagem->ensureWidgetVisible(controle);
    RodaDoMouse(*controle, -120);
    EXPECT_NE(c.valor(*controle), valor);
}

INSTANTIATE_TEST_SUITE_P(
    Controles, RodaDoMouseTest,
    ::testing::Values(
        CasoRoda{"lista",
                 [] {
                     auto *c = new QComboBox;
                     c->addItems({u"1 - Granel sólido"_s, u"2 - Granel líquido"_s, u"3 - Frigorificada"_s});
                     return c;
                 },
                 [](QWidget &w) { return static_cast<QComboBox &>(w).currentText(); }},
        CasoRoda{"numero",
                 [] {
                     auto *s = new QSpinBox;
                     s->setValue(5);
                     return s;
                 },
                 [](QWidget &w) { return static_cast<QSpinBox &>(w).text(); }},
        CasoRoda{"data",
                 [] {
                     auto *d = new QDateEdit(QDate(2026, 12, 15));
                     d->setDisplayFormat(u"dd/MM/yyyy"_s);
                     return d;
                 },
                 [](QWidget &w) { return static_cast<QDateEdit &>(w).text(); }}),
    [](const auto &info) { return std::string(info.param.nome); });

// The manifest list was 1324 px wide and the register opened with its title bar above the top.
TEST_F(ComportamentoTelas, JanelaAbreDentroDaTela)
{
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    // Larger than the screen, never placed: shrunk to it and centred.
    QDialog grande;
    grande.setMinimumSize(600, 400);
    grande.resize(1400, 1000);
    auto *ok = new QPushButton(u"Confirmar"_s, &grande);
    auto *v = new QVBoxLayout(&grande);
    v->addStretch();
    v->addWidget(ok, 0, Qt::AlignRight);
    grande.show();
    EXPECT_TRUE(ForaDaTela(grande).isEmpty()) << ForaDaTela(grande).join(u'\n').toStdString();
    EXPECT_NEAR(grande.frameGeometry().center().x(), area.center().x(), 8);

    // Placed by the program past the bottom right corner: moved in, its size kept.
    QDialog posta;
    posta.resize(300, 200);
    posta.move(area.right() - 100, area.bottom() - 50);
    posta.show();
    EXPECT_TRUE(ForaDaTela(posta).isEmpty()) << ForaDaTela(posta).join(u'\n').toStdString();
    EXPECT_EQ(posta.size(), QSize(300, 200));

    // Inside already: left where the program put it.
    QDialog dentro;
    dentro.resize(300, 200);
    dentro.move(200, 150);
    dentro.show();
    EXPECT_EQ(dentro.frameGeometry().topLeft(), QPoint(200, 150));
    EXPECT_EQ(dentro.size(), QSize(300, 200));
}

// The date picker showed "December" and "Mon Tue Wed".
TEST_F(ComportamentoTelas, CalendariosEmPortugues)
{
    const auto textos = [](QCalendarWidget &calendario) {
        QApplication::processEvents();
        QStringList dias;
        auto *vista = calendario.findChild<QTableView *>(u"qt_calendar_calendarview"_s);
        if (vista)
            for (int c = 0; c < vista->model()->columnCount(); ++c)
                dias << vista->model()->index(0, c).data().toString();
        auto *mes = calendario.findChild<QToolButton *>(u"qt_calendar_monthbutton"_s);
        return std::pair{mes ? mes->text() : QString(), dias};
    };

    QDateEdit caixa(QDate(2026, 12, 15));
    caixa.setCalendarPopup(true);
    caixa.setDisplayFormat(u"dd/MM/yyyy"_s);
    ASSERT_TRUE(MostraAtiva(caixa));
    QTest::keyClick(&caixa, Qt::Key_F4);
    ASSERT_NE(caixa.calendarWidget(), nullptr);
    const auto [mes, dias] = textos(*caixa.calendarWidget());
    EXPECT_EQ(mes, u"dezembro"_s);
    EXPECT_TRUE(dias.contains(u"seg."_s)) << dias.join(u' ').toStdString();
    EXPECT_TRUE(dias.contains(u"dom."_s)) << dias.join(u' ').toStdString();
    EXPECT_FALSE(dias.contains(u"Mon"_s));
    caixa.calendarWidget()->window()->close();

    // The register's date box opens a calendar of its own.
    TDBDateEditC data;
    data.SetDate(QDate(2026, 3, 2));
    ASSERT_TRUE(MostraAtiva(data));
    auto *abre = data.findChild<QAction *>(u"acCalendario"_s);
    ASSERT_NE(abre, nullptr);
    abre->trigger();
    auto *calendario = data.findChild<QCalendarWidget *>(u"Calendario"_s);
    ASSERT_NE(calendario, nullptr);
    EXPECT_EQ(textos(*calendario).first, u"março"_s);
    EXPECT_TRUE(textos(*calendario).second.contains(u"qua."_s));
    calendario->close();
}
} // namespace

namespace {
// The window manager's frame of a window: the room MolduraJanela leaves for it.
QRect ComMoldura(const QWidget &janela)
{
    return janela.geometry().marginsAdded(MolduraJanela(janela));
}

// The main strip across the top of the screen, in front.
struct Faixa
{
    QWidget janela;
    Faixa()
    {
        janela.setWindowTitle(u"Faixa"_s);
        janela.setGeometry(0, 0, 1016, 71);
        EXPECT_TRUE(MostraAtiva(janela));
    }
};

struct CasoDono
{
    const char *nome;
    // The window opened over `dono`.
    std::function<std::unique_ptr<QDialog>(QWidget &dono)> cria;
    bool sobreODono; // centred over the owner (it has a parent); else on the screen
    friend void PrintTo(const CasoDono &c, std::ostream *os) { *os << c.nome; }
};

class JanelaSobreDonoTest : public ComportamentoTelas, public ::testing::WithParamInterface<CasoDono>
{ };

// A register opened over the strip, which lies off the screen's centre, opened centred over the
// strip, its title bar above the screen's top; under a window manager the strip, clicked, came
// over it.
TEST_P(JanelaSobreDonoTest, AbreOndeAParteDizEFicaAcimaDoDono)
{
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    Faixa faixa;
    std::unique_ptr<QDialog> janela = GetParam().cria(faixa.janela);
    janela->resize(500, 300);
    ASSERT_TRUE(MostraAtiva(*janela));

    ASSERT_NE(janela->windowHandle(), nullptr);
    EXPECT_EQ(janela->windowHandle()->transientParent(), faixa.janela.windowHandle());
    EXPECT_TRUE(ForaDaTela(*janela).isEmpty()) << ForaDaTela(*janela).join(u'\n').toStdString();
    const QRect fora = ComMoldura(*janela);
    EXPECT_TRUE(area.contains(fora));
    if (GetParam().sobreODono) {
        EXPECT_NEAR(fora.center().x(), faixa.janela.geometry().center().x(), 2);
        EXPECT_EQ(fora.top(), area.top()) << "moved in below the screen's top";
    } else {
        EXPECT_NEAR(fora.center().x(), area.center().x(), 2);
        EXPECT_NEAR(fora.center().y(), area.center().y(), 2);
    }

    // A window opened over it stays above it in turn; shown again over the strip, above the strip.
    QDialog pergunta;
    pergunta.resize(200, 100);
    ASSERT_TRUE(MostraAtiva(pergunta));
    EXPECT_EQ(pergunta.windowHandle()->transientParent(), janela->windowHandle());
    EXPECT_NEAR(ComMoldura(pergunta).center().y(), area.center().y(), 2);
    pergunta.hide();
    janela->hide();
    ASSERT_TRUE(MostraAtiva(faixa.janela));
    ASSERT_TRUE(MostraAtiva(pergunta));
    EXPECT_EQ(pergunta.windowHandle()->transientParent(), faixa.janela.windowHandle());
}

INSTANTIATE_TEST_SUITE_P(
    Janelas, JanelaSobreDonoTest,
    ::testing::Values(CasoDono{"cadastro", [](QWidget &) { return std::make_unique<TFCadastroPadrao>(); }, false},
                      CasoDono{"cadastroBasico", [](QWidget &) { return std::make_unique<TFCadastroBasicoPadrao>(); },
                               false},
                      CasoDono{"dialogoDoDono", [](QWidget &dono) { return std::make_unique<QDialog>(&dono); }, true}),
    [](const auto &info) { return std::string(info.param.nome); });

// A dialog closed and opened again opens where it first did, also after its owner has moved:
// placed once, it is not placed again. Also where its first place is where it already stood
// (frameless, over an owner in the screen's corner: moved into the corner, at 0,0).
TEST_F(ComportamentoTelas, DialogoReabreOndeAbriu)
{
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    struct Caso
    {
        const char *nome;
        QRect dono;
        Qt::WindowFlags flags;
        bool centradoNoDono;
    };
    const Caso casos[] = {
        {"foraDoCentro", QRect(area.left() + 40, area.top(), 420, 71), Qt::Dialog, true},
        {"semMolduraNoCanto", QRect(area.topLeft(), QSize(200, 71)), Qt::Dialog | Qt::FramelessWindowHint, false},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        QWidget dono;
        dono.setWindowTitle(u"Dono"_s);
        dono.setGeometry(c.dono);
        ASSERT_TRUE(MostraAtiva(dono));
        QDialog dialogo(&dono, c.flags);
        dialogo.resize(300, 160);
        ASSERT_TRUE(MostraAtiva(dialogo));
        const QRect primeira = dialogo.geometry();
        EXPECT_TRUE(area.contains(ComMoldura(dialogo)));
        if (c.centradoNoDono)
            EXPECT_NEAR(ComMoldura(dialogo).center().x(), dono.geometry().center().x(), 2);
        else
            EXPECT_EQ(primeira.topLeft(), area.topLeft());
        dialogo.close();
        ASSERT_TRUE(MostraAtiva(dialogo));
        EXPECT_EQ(dialogo.geometry(), primeira);
        dialogo.hide();
        dono.move(dono.x() + 200, dono.y() + 100);
        ASSERT_TRUE(MostraAtiva(dialogo));
        EXPECT_EQ(dialogo.geometry(), primeira);
    }
}

// A register has no close button of its own and no system menu, but its title bar offers the
// close function: some window managers offer no close at all (neither a button nor Alt+F4)
// without it, and the window manager's close runs the screen's own exit.
TEST_F(ComportamentoTelas, CadastroFechaPeloGerenciadorPelaPropriaSaida)
{
    using namespace DicaBarraTitulo;
    // Whether the base screen's own exit closes it: Sair does; the base Cancelar only takes the
    // focus (a module's Cancelar closes).
    const std::vector<std::pair<std::function<std::unique_ptr<TTelaPadrao>()>, bool>> telas{
        {[] { return std::make_unique<TFCadastroPadrao>(); }, true},
        {[] { return std::make_unique<TFCadastroBasicoPadrao>(); }, false}};
    for (const auto &[cria, fechaPelaSaida] : telas) {
        std::unique_ptr<TTelaPadrao> tela = cria();
        ASSERT_TRUE(MostraAtiva(*tela));
        const Qt::WindowFlags flags = tela->windowFlags();
        EXPECT_FALSE(flags & (Qt::WindowCloseButtonHint | Qt::WindowSystemMenuHint));
        const std::optional<TDicasBarraTitulo> dicas = DicasDaJanela(*tela);
        ASSERT_TRUE(dicas.has_value()) << tela->objectName().toStdString();
        EXPECT_EQ(dicas->funcoes & FuncFecha, FuncFecha);
        EXPECT_EQ(dicas->decoracoes & DecMenu, 0u);
        EXPECT_TRUE(dicas->decoracoes & DecTitulo);

        // The window manager's close request reaches the window as a close event, and runs the
        // screen's own exit.
        QCloseEvent pedido;
        QCoreApplication::sendEvent(tela->windowHandle(), &pedido);
        QApplication::processEvents();
        EXPECT_EQ(tela->isVisible(), !fechaPelaSaida) << tela->objectName().toStdString();
        tela->Fecha();
        EXPECT_FALSE(tela->isVisible());
    }
}

// What a window manager is told of a title bar: the buttons the flags ask for, and the close
// function unless the window turns every close request down.
TEST(BarraTitulo, SoOsBotoesPedidosEOFecharDaPropriaSaida)
{
    using namespace DicaBarraTitulo;
    struct Caso
    {
        const char *nome;
        Qt::WindowFlags flags;
        bool fixo;
        bool fechavel;
        std::optional<TDicasBarraTitulo> esperado;
    };
    const Qt::WindowFlags semBotoes = Qt::CustomizeWindowHint | Qt::WindowTitleHint;
    const std::vector<Caso> casos{
        {"cadastro", Qt::Tool | semBotoes, false, true,
         TDicasBarraTitulo{FuncMove | FuncRedimensiona | FuncFecha, DecBorda | DecTitulo | DecAlca}},
        {"copiaFixa", Qt::Dialog | semBotoes, true, false, TDicasBarraTitulo{FuncMove, DecBorda | DecTitulo}},
        {"comMenuEFechar", Qt::Dialog | semBotoes | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint, true, true,
         TDicasBarraTitulo{FuncMove | FuncFecha, DecBorda | DecTitulo | DecMenu}},
        {"minimizar", Qt::Window | semBotoes | Qt::WindowMinimizeButtonHint, true, true,
         TDicasBarraTitulo{FuncMove | FuncMinimiza | FuncFecha, DecBorda | DecTitulo | DecMinimiza}},
        // Left to Qt, which gives these their menu and close button.
        {"janelaPadrao", Qt::Dialog | Qt::Tool, false, true, std::nullopt},
        {"principal", Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint, false,
         true, std::nullopt},
        {"semMoldura", Qt::Dialog | semBotoes | Qt::FramelessWindowHint, false, true, std::nullopt},
        {"semTitulo", Qt::Dialog | Qt::CustomizeWindowHint, false, true, std::nullopt},
        {"popup", Qt::Popup | semBotoes, false, true, std::nullopt},
    };
    for (const Caso &c : casos)
        EXPECT_EQ(DicasBarraTitulo(c.flags, c.fixo, c.fechavel), c.esperado) << c.nome;

    // The window's own: its flags, its fixed size, and whether it turns the close down.
    QDialog copia(nullptr, Qt::Dialog | semBotoes);
    copia.setFixedSize(380, 120);
    EXPECT_EQ(DicasDaJanela(copia), (TDicasBarraTitulo{FuncMove | FuncFecha, DecBorda | DecTitulo}));
    RecusaPedidoFechar(copia);
    EXPECT_EQ(DicasDaJanela(copia), (TDicasBarraTitulo{FuncMove, DecBorda | DecTitulo}));
}
} // namespace
