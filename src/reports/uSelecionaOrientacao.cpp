/*
 * Asks for the print orientation with two buttons, which store their number in orientacao and
 * accept the dialog. The caller reads orientacao after exec(); the result of exec() tells a chosen
 * "Retrato" from a closed window, since both leave 0.
 */
#include "uSelecionaOrientacao.h"

#include <QHBoxLayout>
#include <QPushButton>

using namespace Qt::Literals::StringLiterals;

TFSelecionaOrientacao::TFSelecionaOrientacao(QWidget *parent) : QDialog(parent)
{
    setObjectName(u"FSelecionaOrientacao"_s);
    setWindowTitle(u"Orientação de Impressão"_s);
    setWindowFlag(Qt::Tool);
    resize(163, 69);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_btnRetrato = new QPushButton(u"Retrato"_s);
    m_btnRetrato->setObjectName(u"BtnRetrato"_s);
    m_btnRetrato->setFlat(true);
    m_btnPaisagem = new QPushButton(u"Paisagem"_s);
    m_btnPaisagem->setObjectName(u"BtnPaisagem"_s);
    m_btnPaisagem->setFlat(true);
    layout->addWidget(m_btnRetrato);
    layout->addWidget(m_btnPaisagem);
    connect(m_btnRetrato, &QPushButton::clicked, this, [this] {
        orientacao = 0;
        accept();
    });
    connect(m_btnPaisagem, &QPushButton::clicked, this, [this] {
        orientacao = 1;
        accept();
    });
}

int TFSelecionaOrientacao::exec()
{
    // Drops the choice of an earlier run: after a "Paisagem" (1), closing the reopened dialog
    // would otherwise still read 1.
    orientacao = 0;
    return QDialog::exec();
}
