#pragma once

#include "DBDateEditC.h"
#include "uFiltroPadrao.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

// Fills a shown filter dialog: the operator (empty: none chosen) and the value as text ("S"/"N"
// for the check box; set directly, as a paste that passes no key filter would).
inline void PreencheFiltro(TFFiltroPadrao &dialogo, const QString &operador, const QString &valor)
{
    if (!operador.isEmpty())
        dialogo.cbOperador()->setCurrentText(operador);
    if (auto *s = qobject_cast<TFFiltroString *>(&dialogo))
        s->edtcampo()->setText(valor);
    else if (auto *n = qobject_cast<TFFiltroNumero *>(&dialogo))
        n->edtCampo()->setText(valor);
    else if (auto *d = qobject_cast<TFFiltroDate *>(&dialogo))
        d->dtData()->setText(valor);
    else if (auto *b = qobject_cast<TFFiltroBoolean *>(&dialogo))
        b->chCampo()->setChecked(valor == QStringLiteral("S"));
}

// Answers the next filter dialog the program opens: operator, value, then Confirmar.
inline void RespondeFiltro(const QString &operador, const QString &valor, bool *aberto = nullptr)
{
    QTimer::singleShot(0, qApp, [=] {
        auto *dialogo = qobject_cast<TFFiltroPadrao *>(QApplication::activeModalWidget());
        if (aberto)
            *aberto = dialogo != nullptr;
        if (!dialogo)
            return;
        PreencheFiltro(*dialogo, operador, valor);
        dialogo->BtnConfirmar()->click();
    });
}
