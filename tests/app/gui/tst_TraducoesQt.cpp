/*
 * Checks that Qt's own file dialog shows Portuguese labels while the translator returned by
 * InstalaTraducoesQt is installed, and goes back to English once it is removed. A helper builds a
 * new dialog each time and returns its texts as plain strings, so the test calls it once on each
 * side of removeTranslator.
 */
#include "TraducoesQt.h"

#include "TestSupport.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QLibraryInfo>
#include <QPushButton>
#include <QTranslator>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {
// The helper's braced return fills these by position, so the field order must match it.
struct TextosDialogoArquivo
{
    QString procurarEm, nomeArquivo, abrir, cancelar;
};

// Qt's own file dialog (not the desktop's), as the certificate import opens it.
TextosDialogoArquivo TextosDoDialogoDeArquivo()
{
    QFileDialog dialogo(nullptr, u"Certificado"_s, PastaBaseTeste());
    // Set before the lookups below: the labels and the button box exist as child widgets only in
    // Qt's own dialog.
    dialogo.setOption(QFileDialog::DontUseNativeDialog);
    dialogo.setAcceptMode(QFileDialog::AcceptOpen);
    dialogo.setFileMode(QFileDialog::ExistingFile);
    auto texto = [&](const QString &nome) {
        auto *rotulo = dialogo.findChild<QLabel *>(nome);
        // Drops the mnemonic mark; a missing label yields "<sem lookInLabel>", so the comparison
        // fails by name instead of dereferencing null.
        return rotulo ? rotulo->text().remove(u'&') : u"<sem %1>"_s.arg(nome);
    };
    auto *botoes = dialogo.findChild<QDialogButtonBox *>();
    auto botao = [&](QDialogButtonBox::StandardButton qual) {
        QPushButton *b = botoes ? botoes->button(qual) : nullptr;
        return b ? b->text().remove(u'&') : u"<sem botão>"_s;
    };
    return {texto(u"lookInLabel"_s), texto(u"fileNameLabel"_s), botao(QDialogButtonBox::Open),
            botao(QDialogButtonBox::Cancel)};
}

// Qt's file dialog used to show "Look in", "File name", "Open" and "Cancel".
TEST(TraducoesQt, DialogoDeArquivoDoQtEmPortugues)
{
    QTranslator *traducao = InstalaTraducoesQt(*qApp);
    ASSERT_NE(traducao, nullptr) << "sem a tradução do Qt em "
                                 << QLibraryInfo::path(QLibraryInfo::TranslationsPath).toStdString();
    const TextosDialogoArquivo traduzidos = TextosDoDialogoDeArquivo();
    QCoreApplication::removeTranslator(traducao);
    EXPECT_EQ(traduzidos.procurarEm, u"Procurar em:"_s);
    EXPECT_EQ(traduzidos.nomeArquivo, u"Nome do arquivo:"_s);
    EXPECT_EQ(traduzidos.abrir, u"Abrir"_s);
    EXPECT_EQ(traduzidos.cancelar, u"Cancelar"_s);
    // Without it, the same dialog is in English again.
    EXPECT_EQ(TextosDoDialogoDeArquivo().cancelar, u"Cancel"_s);
}
} // namespace
