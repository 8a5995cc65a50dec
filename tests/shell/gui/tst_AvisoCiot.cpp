/*
 * Checks when the CIOT notice appears, what it stores and what it contains. ExibirAvisoCiot
 * decides from a value in the ini file: zero, a negative number or no file shows the notice, and a
 * positive number suppresses it. GravaIni prepares that file, and ExibeAviso makes the blocking
 * call and answers the window from a timer. The content and the link button are tested on a
 * TFAvisoCIOT created directly, without the ini decision.
 */
#include "uAvisoCiot.h"

#include "TestSupport.h"

#include <QApplication>
#include <QCheckBox>
#include <QDesktopServices>
#include <QFile>
#include <QPushButton>
#include <QTest>
#include <QTextBlock>
#include <QTextEdit>
#include <QTimer>
#include <QUrl>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {
// Replaces the whole file. The ASSERT leaves only this helper, so the calling test goes on after a
// failure.
void GravaIni(const QByteArray &texto)
{
    QFile f(CaminhoArquivoIni());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(texto);
}

// Runs ExibirAvisoCiot; when the notice appears, ticks the box if asked and presses the key
// or button. Returns whether it appeared. The pending answer goes with the call when no
// notice appeared, so it cannot reach a later one.
bool ExibeAviso(bool marcar, const char *fecharCom = "btnFechar")
{
    bool exibiu = false;
    QObject chamada;
    QTimer::singleShot(0, &chamada, [&] {
        auto *janela = qobject_cast<TFAvisoCIOT *>(QApplication::activeModalWidget());
        if (!janela)
            return;
        exibiu = true;
        janela->findChild<QCheckBox *>(u"chkNaoExibir"_s)->setChecked(marcar);
        if (QByteArray(fecharCom) == "Esc")
            QTest::keyClick(janela, Qt::Key_Escape);
        else
            janela->findChild<QPushButton *>(QString::fromLatin1(fecharCom))->click();
    });
    ExibirAvisoCiot();
    return exibiu;
}
} // namespace

struct CasoValor
{
    const char *nome;
    QByteArray ini;   // empty: no file
    bool exibe;
};

class AvisoCiotValorTest : public ::testing::TestWithParam<CasoValor>
{
};

TEST_P(AvisoCiotValorTest, ExibeEnquantoOValorNaoEPositivo)
{
    // With no text the file is not created, which is different from an empty file.
    if (!GetParam().ini.isEmpty())
        GravaIni(GetParam().ini);
    EXPECT_EQ(ExibeAviso(false), GetParam().exibe);
}

// The value 2 suppresses the notice just as 1 does: any positive number counts, not only the one
// the check box stores.
INSTANTIATE_TEST_SUITE_P(Casos, AvisoCiotValorTest, ::testing::Values(
    CasoValor{"sem_arquivo", {}, true},
    CasoValor{"zero", "[Avisos]\r\nCIOT_NaoExibirAteVersao=0\r\n", true},
    CasoValor{"negativo", "[avisos]\r\nciot_naoexibirateversao=-1\r\n", true},
    CasoValor{"um", "[Avisos]\r\nCIOT_NaoExibirAteVersao=1\r\n", false},
    CasoValor{"dois", "[Avisos]\r\nCIOT_NaoExibirAteVersao=2\r\n", false}),
    [](const auto &info) { return std::string(info.param.nome); });

TEST(AvisoCiot, MarcadoCriaOArquivoENaoExibeMais)
{
    // The test is about creating the file, so one that already exists would make it meaningless.
    ASSERT_FALSE(QFile::exists(CaminhoArquivoIni()));
    // Closed with Esc on purpose: the ticked box counts even when the button is not used.
    EXPECT_TRUE(ExibeAviso(true, "Esc"));
    EXPECT_EQ(LerAvisoCiot(), 1);
    EXPECT_TRUE(LeArquivo(CaminhoArquivoIni()).contains("[Avisos]"));
    EXPECT_FALSE(ExibeAviso(false));
}

TEST(AvisoCiot, DesmarcadoExibeDeNovo)
{
    GravaIni("[dadosbanco]\r\nporta=5432\r\n");
    EXPECT_TRUE(ExibeAviso(false));
    EXPECT_EQ(LerAvisoCiot(), 0);
    EXPECT_TRUE(ExibeAviso(false));
    // With the box left unticked, the file keeps its exact content and gains no section of its
    // own.
    EXPECT_EQ(LeArquivo(CaminhoArquivoIni()), "[dadosbanco]\r\nporta=5432\r\n");
}

TEST(AvisoCiot, ConteudoMontadoUmaVezSoMesmoReconstruido)
{
    TFAvisoCIOT janela;
    // Called twice because the content must be rebuilt, not appended: otherwise the first heading
    // would be counted more than once.
    janela.FormCreate();
    janela.FormCreate();
    auto *texto = janela.findChild<QTextEdit *>(u"reConteudo"_s);
    const QString tudo = texto->toPlainText();
    EXPECT_EQ(tudo.count(u"1. O QUE é O CIOT"_s), 1);
    EXPECT_TRUE(tudo.contains(u"12. COMO O PANDRIVEL MDF-e ATENDE"_s));
    EXPECT_TRUE(tudo.contains(u"   • Validação automática na transmissão do MDF-e • operações que exigem CIOT"_s));
    EXPECT_TRUE(tudo.contains(u"9. INTEGRAçãO COM O MDF-e"_s));
    const QTextBlock ultimo = texto->document()->lastBlock();
    EXPECT_TRUE(ultimo.text().startsWith(u"Fontes oficiais: "_s));
    EXPECT_TRUE(ultimo.text().contains(u" | "_s));
    // Headings bold and navy.
    const QTextBlock titulo = texto->document()->firstBlock();
    EXPECT_GE(titulo.begin().fragment().charFormat().fontWeight(), QFont::Bold);
    EXPECT_EQ(titulo.begin().fragment().charFormat().foreground().color(), QColor(0, 0, 128));
    // The cursor is back at the start, not at the end of the inserted text.
    EXPECT_EQ(texto->textCursor().position(), 0);
    EXPECT_EQ(janela.windowTitle(), u"Aviso Importante - CIOT (Res. ANTT nº 6.078/2026)"_s);
}

// Stands in for the browser. QDesktopServices calls the handler by its name, so Abre must be a
// slot of a Q_OBJECT class, and a class declared in a .cpp needs the moc include at the end.
class CapturaUrl : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    void Abre(const QUrl &url) { urls << url; }
};

TEST(AvisoCiot, BotaoAbreAPaginaEDeixaOAvisoAberto)
{
    CapturaUrl captura;
    QDesktopServices::setUrlHandler(u"https"_s, &captura, "Abre");
    TFAvisoCIOT janela;
    janela.show();
    janela.findChild<QPushButton *>(u"btnAbrirANTT"_s)->click();
    // Removed while captura still exists, since the handler is registered for the whole process.
    QDesktopServices::unsetUrlHandler(u"https"_s);
    ASSERT_EQ(captura.urls.size(), 1);
    EXPECT_EQ(captura.urls.first().path(), u"/antt/pt-br/assuntos/cargas/ciot-para-todos-1"_s);
    EXPECT_EQ(captura.urls.first().scheme(), u"https"_s);
    EXPECT_TRUE(janela.isVisible());
}

#include "tst_AvisoCiot.moc"
