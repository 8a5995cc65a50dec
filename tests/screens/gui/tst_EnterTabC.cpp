/*
 * Checks the component that makes Enter move the focus like Tab within a form. The fixture lays
 * out two edits and a button, installs the form's own key handler and only then creates the
 * component, so the tests can see that the handler keeps receiving keys. Switching the component
 * off or destroying it must give the form back its earlier behaviour.
 */
#include "DBEditC.h"
#include "EnterTabC.h"
#include "FormularioTeste.h"
#include "TestSupport.h"

#include <QDialog>
#include <QPushButton>
#include <QSignalSpy>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

class EnterTabCTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Adding the widgets to this layout makes them children of the form, which deletes them;
        // the raw pointers own nothing.
        auto *layout = new QVBoxLayout(&m_form);
        m_edit1 = new TDBEditC;
        m_edit2 = new TDBEditC;
        m_botao = new QPushButton(u"Confirmar"_s);
        layout->addWidget(m_edit1);
        layout->addWidget(m_edit2);
        layout->addWidget(m_botao);
        // The form's own key-press handler, in place before the component is made.
        TEnterTabC::DefineKeyPress(&m_form, [this](QObject *, QChar &key) { m_teclas += key; });
        m_enterTab = new TEnterTabC(&m_form);
        m_enterTab->SetEnterAsTab(true);
        ASSERT_TRUE(MostraAtiva(m_form));
    }

    QString m_teclas;   // outlives the form
    QDialog m_form;
    TDBEditC *m_edit1 = nullptr;
    TDBEditC *m_edit2 = nullptr;
    QPushButton *m_botao = nullptr;
    TEnterTabC *m_enterTab = nullptr;
};

TEST_F(EnterTabCTest, EnterNoEditVaiParaOProximoControle)
{
    m_edit1->setFocus();
    QTest::keyClick(m_edit1, Qt::Key_A);
    QTest::keyClick(m_edit1, Qt::Key_Return);
    EXPECT_TRUE(m_edit2->hasFocus());
    EXPECT_EQ(m_edit1->text(), u"a"_s);
    EXPECT_EQ(m_teclas, u"a\r"_s) << "the form's handler still sees every key";
    EXPECT_TRUE(m_form.isVisible()) << "Enter does not reach the dialog";
}

TEST_F(EnterTabCTest, EnterNoBotaoFocadoClicaNele)
{
    QSignalSpy cliques(m_botao, &QPushButton::clicked);
    m_botao->setFocus();
    QTest::keyClick(m_botao, Qt::Key_Return);
    EXPECT_EQ(cliques.count(), 1);
    EXPECT_TRUE(m_botao->hasFocus());

    // With AllowDefault off, the focused button is treated like another control: the click count
    // stays at 1 and the focus leaves it.
    m_enterTab->SetAllowDefault(false);
    QTest::keyClick(m_botao, Qt::Key_Return);
    EXPECT_EQ(cliques.count(), 1);
    EXPECT_FALSE(m_botao->hasFocus()) << "without AllowDefault Enter moves on";
}

TEST_F(EnterTabCTest, DesligarEDestruirDevolvemOTratamentoDoFormulario)
{
    EXPECT_TRUE(m_form.property("keyPreview").toBool());
    m_enterTab->SetEnterAsTab(false);
    EXPECT_FALSE(m_form.property("keyPreview").toBool());
    m_edit1->setFocus();
    QTest::keyClick(m_edit1, Qt::Key_Return);
    EXPECT_TRUE(m_edit1->hasFocus());
    // With the component off, keyPreview is false and the form's handler no longer sees the key
    // either.
    EXPECT_TRUE(m_teclas.isEmpty());

    m_enterTab->SetEnterAsTab(true);
    m_enterTab->deleteLater();   // a component the form owns may go before it
    // Delivers the deferred deletion at once, without an event loop. m_enterTab must not be used
    // after this line.
    QCoreApplication::sendPostedEvents(m_enterTab, QEvent::DeferredDelete);
    EXPECT_FALSE(m_form.property("keyPreview").toBool());
    QTest::keyClick(m_edit1, Qt::Key_Return);
    EXPECT_TRUE(m_edit1->hasFocus());
}

TEST(EnterTabCDonoTest, DonoQueNaoEFormularioERecusado)
{
    QDialog form;
    QWidget filho(&form);
    // A child widget is refused even though its parent is a form, and so is a null owner.
    EXPECT_EQ(mensagemDe([&] { TEnterTabC componente(&filho); }),
              u"\"Owner\" do componente ZORoEnterTab deve ser do tipo TForm"_s);
    EXPECT_EQ(mensagemDe([&] { TEnterTabC componente(nullptr); }),
              u"\"Owner\" do componente ZORoEnterTab deve ser do tipo TForm"_s);
}

} // namespace
