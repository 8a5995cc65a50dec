#include "EnterTabC.h"
#include "TelaReal.h"

#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QVBoxLayout>
#include <QtTest/QTest>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

constexpr quint32 kXkReturn = 0xff0d; // XK_Return

class TeclasNaTela : public ::testing::Test
{
protected:
    void SetUp() override { ExigeTelaReal(); }
};

// Enter typed on the keyboard, through the X server and the window manager's focus: in a field it
// moves to the next one, on a focused button it clicks it, and the dialog never sees it.
TEST_F(TeclasNaTela, EnterDoTecladoAndaEClica)
{
    QDialog form;
    auto *layout = new QVBoxLayout(&form);
    auto *edit1 = new QLineEdit;
    auto *edit2 = new QLineEdit;
    auto *botao = new QPushButton(u"Confirmar"_s);
    layout->addWidget(edit1);
    layout->addWidget(edit2);
    layout->addWidget(botao);
    auto *enterTab = new TEnterTabC(&form);
    enterTab->SetEnterAsTab(true);
    form.show();
    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    QSignalSpy cliques(botao, &QPushButton::clicked);
    TTelaReal tela;

    edit1->setFocus();
    ASSERT_TRUE(tela.Tecla(kXkReturn));
    EXPECT_TRUE(QTest::qWaitFor([&] { return edit2->hasFocus(); }));

    botao->setFocus();
    ASSERT_TRUE(tela.Tecla(kXkReturn));
    EXPECT_TRUE(QTest::qWaitFor([&] { return cliques.count() == 1; }));
    EXPECT_TRUE(botao->hasFocus());
    EXPECT_TRUE(form.isVisible()) << "Enter reached the dialog";
}

} // namespace
