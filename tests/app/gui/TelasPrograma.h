#pragma once

#include "uTelaPadrao.h"

#include "ChaveAcessoTeste.h"
#include "TelaLegivel.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>

// Generous: the machine may be loaded and the build carries sanitizers.
inline constexpr int kPrazoTelaMs = 120000;

// A wait for a modal window: whether its action ran; the caller ends the wait once the call
// that should have opened the window has returned.
struct TEsperaModalTela
{
    bool rodou = false;
    bool encerrada = false;
};

// Runs `acao` on the modal window named `nome` once it is the active one (polled, up to
// kPrazoTelaMs or until the wait is ended); a window still open afterwards is closed, so the
// run never hangs. The window must lie inside the test screen of 1024 x 768, buttons and all.
inline std::shared_ptr<TEsperaModalTela> QuandoModalTela(const QString &nome, std::function<void(QWidget &)> acao,
                                                         std::shared_ptr<TEsperaModalTela> espera = {},
                                                         std::shared_ptr<QElapsedTimer> relogio = {})
{
    if (!espera) {
        espera = std::make_shared<TEsperaModalTela>();
        relogio = std::make_shared<QElapsedTimer>();
        relogio->start();
    }
    QTimer::singleShot(10, qApp, [=] {
        if (espera->encerrada)
            return;
        QWidget *tela = QApplication::activeModalWidget();
        if (!tela || tela->objectName() != nome) {
            if (relogio->elapsed() < kPrazoTelaMs)
                QuandoModalTela(nome, acao, espera, relogio);
            else
                ADD_FAILURE() << "a janela " << nome.toStdString() << " não apareceu";
            return;
        }
        espera->rodou = true;
        const QStringList fora = ForaDaTela(*tela);
        EXPECT_TRUE(fora.isEmpty()) << nome.toStdString() << ":\n" << fora.join(u'\n').toStdString();
        acao(*tela);
        if (tela->isVisible()) {
            if (auto *padrao = qobject_cast<TTelaPadrao *>(tela))
                padrao->Fecha();
            else if (auto *dialogo = qobject_cast<QDialog *>(tela))
                dialogo->reject();
        }
    });
    return espera;
}

template<typename W = QWidget>
W *FilhoTela(QWidget &pai, const QString &nome)
{
    W *w = pai.findChild<W *>(nome);
    EXPECT_NE(w, nullptr) << nome.toStdString();
    return w;
}

inline void ClicaTela(QWidget &pai, const QString &botao)
{
    if (auto *b = FilhoTela<QAbstractButton>(pai, botao))
        b->click();
}

// Key presses for each character, accented ones included.
inline void TeclasTela(QWidget *w, const QString &texto)
{
    for (const QChar ch : texto) {
        const int tecla = ch.unicode() < 128 ? int(ch.toUpper().unicode()) : int(Qt::Key_unknown);
        QKeyEvent pressiona(QEvent::KeyPress, tecla, Qt::NoModifier, QString(ch));
        QKeyEvent solta(QEvent::KeyRelease, tecla, Qt::NoModifier, QString(ch));
        QCoreApplication::sendEvent(w, &pressiona);
        QCoreApplication::sendEvent(w, &solta);
    }
}

// Types into the field and leaves it, as a person does.
inline void DigitaTela(QWidget &pai, const QString &campo, const QString &texto)
{
    auto *edit = FilhoTela<QLineEdit>(pai, campo);
    if (!edit)
        return;
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    TeclasTela(edit, texto);
    QFocusEvent sai(QEvent::FocusOut);
    QCoreApplication::sendEvent(edit, &sai);
}
