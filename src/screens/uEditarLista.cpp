/*
 * Builds a small tool dialog with a checklist, a font size, a bold option and a button that
 * restores the defaults. Enter in the font field and the restore button both end it with accept(),
 * so Restaurar is what tells the two apart.
 */
#include "uEditarLista.h"

#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

TFEditarLista::TFEditarLista(QWidget *parent) : QDialog(parent, Qt::Tool)
{
    setObjectName(u"FEditarLista"_s);
    setWindowTitle(u"Alterar Coluna"_s);
    setAutoFillBackground(true);
    QPalette fundo = palette();
    fundo.setColor(QPalette::Window, QColor(102, 151, 216));
    setPalette(fundo);
    resize(164, 381);

    auto *layout = new QVBoxLayout(this);
    m_lista = new QListWidget;
    m_lista->setObjectName(u"CheckListBox1"_s);
    layout->addWidget(m_lista, 1);

    auto *painel = new QFrame;
    painel->setObjectName(u"Panel1"_s);
    // Without its own fill the panel would let the dialog's background colour show through.
    painel->setAutoFillBackground(true);
    QPalette branco = painel->palette();
    branco.setColor(QPalette::Window, Qt::white);
    painel->setPalette(branco);
    auto *itens = new QVBoxLayout(painel);
    auto *rotulo = new QLabel(u"Tamanho da Fonte"_s);
    rotulo->setObjectName(u"Label3"_s);
    m_edtFonte = new QLineEdit;
    m_edtFonte->setObjectName(u"EdtFonte"_s);
    // Takes up to three digits: "12" fits, "1234" and "-5" cannot be typed. Empty is valid too, so
    // Enter still accepts the dialog then.
    m_edtFonte->setValidator(new QRegularExpressionValidator(QRegularExpression(u"\\d{0,3}"_s), m_edtFonte));
    m_cbNegrito = new QCheckBox(u"Negrito"_s);
    m_cbNegrito->setObjectName(u"CBNegrito"_s);
    auto *restaurar = new QPushButton(u"Restaurar Padrão"_s);
    restaurar->setObjectName(u"btnLimparXXX"_s);
    // Keeps Enter in the font field from pressing this button and restoring the defaults.
    restaurar->setAutoDefault(false);
    itens->addWidget(rotulo);
    itens->addWidget(m_edtFonte);
    itens->addWidget(m_cbNegrito);
    itens->addWidget(restaurar);
    layout->addWidget(painel);

    connect(m_edtFonte, &QLineEdit::returnPressed, this, &QDialog::accept);
    connect(restaurar, &QPushButton::clicked, this, [this] {
        // Set before accept(), so the flag is already in place when the dialog finishes.
        Restaurar = true;
        accept();
    });
}

void TFEditarLista::showEvent(QShowEvent *evento)
{
    QDialog::showEvent(evento);
    m_lista->setFocus();
}
