/*
 * Shows the findings of a manifest check as two lists, one of errors and one of warnings, and asks
 * whether to send anyway or go back and correct; a second, smaller screen takes a closing date and
 * time. CarregarResultado fills the lists and from their counts sets icon, texts, default button
 * and visible panels, so it has to run before the first screen is shown. The lists then hold the
 * state: the transmit button counts the errors again from there. Both lists draw through one item
 * delegate that measures and paints with the same margins and flags. Both screens give their
 * answer as the dialog result passed to Fecha.
 */
#include "UValidacaoMDFe.h"

#include "util/Respondedor.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {
const QString kSimboloErro = u"✕"_s;
const QString kSimboloAviso = u"⚠"_s;
const QString kSimboloOk = u"✓"_s;
constexpr int kAlturaItemValidacao = 36;
// The text's place in its item: 30 pixels left of it for the marker, 4 above and below, 6 right.
constexpr int kMargemEsquerdaValidacao = 30;
constexpr int kMargemDireitaValidacao = 6;
constexpr int kMargemVerticalValidacao = 4;
// Shared by paint and sizeHint: text measured with other flags than it is drawn with would wrap
// differently and be cut or leave a gap.
constexpr int kFormatoTextoValidacao = Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap;

// One finding: light grey when selected, the marker in bold at (8, 4), the text wrapped in the
// item reduced by 30 left, 4 top, 6 right. An item is 36 pixels high, or as high as its text
// wrapped at the list's width needs: every finding is read whole.
class TDesenhaItemValidacao final : public QStyledItemDelegate
{
public:
    // The list is also the delegate's Qt parent, so the delegate is freed with it and m_lista
    // stays valid as long as the delegate lives.
    TDesenhaItemValidacao(const QString &simbolo, const QColor &cor, QListView *lista)
        : QStyledItemDelegate(lista), m_simbolo(simbolo), m_cor(cor), m_lista(lista)
    {
    }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        // The view passes the same painter from item to item; without save and restore, the clip,
        // font and pen set here would carry over to the next one.
        painter->save();
        const QRect r = option.rect;
        painter->setClipRect(r);
        painter->fillRect(r, (option.state & QStyle::State_Selected) ? TFValidacaoMDFe::CorSelecao
                                                                      : option.palette.color(QPalette::Base));
        // The marker takes the point size of the item's font, so the two grow together.
        // pointSize() gives -1 for a font sized in pixels; this screen sets its font in points.
        QFont negrito(TFValidacaoMDFe::FonteSimbolos(), option.font.pointSize());
        negrito.setBold(true);
        painter->setFont(negrito);
        painter->setPen(m_cor);
        painter->drawText(QRect(r.left() + 8, r.top() + 4, 22, r.height() - 4), Qt::AlignLeft | Qt::AlignTop,
                          m_simbolo);
        painter->setFont(option.font);
        painter->setPen(option.palette.color(QPalette::Text));
        // The bottom is not reduced: the 4 pixels below the text come from the height sizeHint
        // asks for. In an item 700 wide the text gets 700 - 30 - 6 = 664 pixels, the width
        // sizeHint measures with.
        const QRect texto = r.adjusted(kMargemEsquerdaValidacao, kMargemVerticalValidacao, -kMargemDireitaValidacao, 0);
        painter->drawText(texto, kFormatoTextoValidacao, index.data().toString());
        painter->restore();
    }

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        // The width the list gives its items now; it lays them out again when that changes.
        const int largura =
            std::max(1, m_lista->viewport()->width() - kMargemEsquerdaValidacao - kMargemDireitaValidacao);
        // The very tall rectangle lets the text wrap freely, so only the width limits it. That
        // width is kept at 1 or more, for a viewport narrower than the 36 pixels of side margins.
        const QRect texto = QFontMetrics(option.font).boundingRect(QRect(0, 0, largura, QWIDGETSIZE_MAX),
                                                                   kFormatoTextoValidacao, index.data().toString());
        return {QStyledItemDelegate::sizeHint(option, index).width(),
                std::max(kAlturaItemValidacao, texto.height() + 2 * kMargemVerticalValidacao)};
    }

private:
    QString m_simbolo;
    QColor m_cor;
    QListView *m_lista;
};

QListWidget *ListaValidacao(const QString &nome, const QString &simbolo, const QColor &cor, QWidget *parent)
{
    auto *lista = new QListWidget(parent);
    lista->setObjectName(nome);
    lista->setWordWrap(true);
    // Items as high as their texts, laid out again whenever the width changes (a scroll bar).
    lista->setResizeMode(QListView::Adjust);
    // Items differ in height and can be tall, so scrolling by pixel lets the clerk reach every
    // part of a long finding instead of jumping a whole item at a time.
    lista->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // setItemDelegate does not take ownership; the parent given in the constructor is what frees
    // the delegate.
    lista->setItemDelegate(new TDesenhaItemValidacao(simbolo, cor, lista));
    return lista;
}

// Changes a copy of the label's palette and sets it back, so the other colour roles stay as they
// were.
void PintaTexto(QLabel *rotulo, const QColor &cor)
{
    QPalette p = rotulo->palette();
    p.setColor(QPalette::WindowText, cor);
    rotulo->setPalette(p);
}
} // namespace

// Builds the fixed layout only; the icon and the status line stay empty until CarregarResultado
// fills them.
TFValidacaoMDFe::TFValidacaoMDFe(QWidget *parent) : TTelaPadrao(parent)
{
    setObjectName(u"FValidacaoMDFe"_s);
    setWindowTitle(u"Validação do MDF-e"_s);
    setFont(QFont(u"Segoe UI"_s, 9));
    setFixedSize(760, 520);

    auto *principal = new QVBoxLayout(this);
    principal->setContentsMargins(0, 0, 0, 0);
    principal->setSpacing(0);

    auto *topo = new QWidget(this);
    topo->setObjectName(u"pnlTopo"_s);
    auto *layoutTopo = new QHBoxLayout(topo);
    lblIcone = new QLabel(topo);
    lblIcone->setObjectName(u"lblIcone"_s);
    lblIcone->setFont(QFont(FonteSimbolos(), 28));
    lblIcone->setFixedWidth(56);
    lblIcone->setAlignment(Qt::AlignCenter);
    auto *textos = new QVBoxLayout;
    lblTitulo = new QLabel(u"Validação pré-transmissão do MDF-e"_s, topo);
    lblTitulo->setObjectName(u"lblTitulo"_s);
    QFont fonteTitulo = lblTitulo->font();
    fonteTitulo.setPointSize(12);
    fonteTitulo.setBold(true);
    lblTitulo->setFont(fonteTitulo);
    lblStatus = new QLabel(topo);
    lblStatus->setObjectName(u"lblStatus"_s);
    textos->addWidget(lblTitulo);
    textos->addWidget(lblStatus);
    layoutTopo->addWidget(lblIcone);
    layoutTopo->addLayout(textos, 1);
    principal->addWidget(topo);

    pnlErrosBox = new QWidget(this);
    pnlErrosBox->setObjectName(u"pnlErrosBox"_s);
    auto *layoutErros = new QVBoxLayout(pnlErrosBox);
    lblErros = new QLabel(u"Erros - corrija antes de transmitir"_s, pnlErrosBox);
    lblErros->setObjectName(u"lblErros"_s);
    PintaTexto(lblErros, QColor(0xBF, 0x3D, 0x3C));
    lbErros = ListaValidacao(u"lbErros"_s, kSimboloErro, CorErro, pnlErrosBox);
    layoutErros->addWidget(lblErros);
    layoutErros->addWidget(lbErros);
    principal->addWidget(pnlErrosBox, 1);

    pnlAvisosBox = new QWidget(this);
    pnlAvisosBox->setObjectName(u"pnlAvisosBox"_s);
    auto *layoutAvisos = new QVBoxLayout(pnlAvisosBox);
    lblAvisos = new QLabel(u"Avisos - não bloqueiam, mas revise"_s, pnlAvisosBox);
    lblAvisos->setObjectName(u"lblAvisos"_s);
    PintaTexto(lblAvisos, QColor(0x20, 0x90, 0xE1));
    lbAvisos = ListaValidacao(u"lbAvisos"_s, kSimboloAviso, CorAviso, pnlAvisosBox);
    layoutAvisos->addWidget(lblAvisos);
    layoutAvisos->addWidget(lbAvisos);
    // With both panels shown, the spare height is split 1 to 2 in favour of the warnings; when one
    // is hidden, the other takes it all.
    principal->addWidget(pnlAvisosBox, 2);

    pnlBotoes = new QWidget(this);
    pnlBotoes->setObjectName(u"pnlBotoes"_s);
    // A plain child widget does not paint its palette's Window colour by itself; without this the
    // background set below would not show.
    pnlBotoes->setAutoFillBackground(true);
    QPalette fundo = pnlBotoes->palette();
    fundo.setColor(QPalette::Window, QColor(0xF3, 0xF9, 0xFA));
    pnlBotoes->setPalette(fundo);
    auto *layoutBotoes = new QHBoxLayout(pnlBotoes);
    layoutBotoes->addStretch(1);
    btnTransmitir = new QPushButton(u"Transmitir"_s, pnlBotoes);
    btnTransmitir->setObjectName(u"btnTransmitir"_s);
    btnTransmitir->setDefault(true);
    btnCancelar = new QPushButton(u"Corrigir"_s, pnlBotoes);
    btnCancelar->setObjectName(u"btnCancelar"_s);
    layoutBotoes->addWidget(btnTransmitir);
    layoutBotoes->addWidget(btnCancelar);
    principal->addWidget(pnlBotoes);

    connect(btnTransmitir, &QPushButton::clicked, this, [this] { btnTransmitirClick(); });
    connect(btnCancelar, &QPushButton::clicked, this, [this] { btnCancelarClick(); });
}

QString TFValidacaoMDFe::FonteSimbolos()
{
    return u"DejaVu Sans"_s;
}

// Can be called again: the lists are emptied first and each branch sets icon, colour, status and
// button text anew. Errors outrank warnings: with 2 errors and 3 warnings the header speaks of the
// 2 errors, yet both panels are shown. An absent list counts as an empty one.
void TFValidacaoMDFe::CarregarResultado(const QStringList *Erros, const QStringList *Avisos)
{
    lbErros->clear();
    lbAvisos->clear();
    if (Erros && !Erros->isEmpty())
        lbErros->addItems(*Erros);
    if (Avisos && !Avisos->isEmpty())
        lbAvisos->addItems(*Avisos);
    const int erros = lbErros->count();
    const int avisos = lbAvisos->count();
    QColor cor;
    // Only the error branch sets a tooltip, so an earlier one is cleared here; otherwise it would
    // outlast a later load without errors.
    btnTransmitir->setToolTip(QString());
    if (erros > 0) {
        lblIcone->setText(kSimboloErro);
        cor = CorErro;
        lblStatus->setText(u"%1 erro(s) bloqueando a transmissão"_s.arg(erros));
        btnTransmitir->setText(u"Transmitir mesmo com erros"_s);
        btnTransmitir->setToolTip(u"A SEFAZ provavelmente vai rejeitar — confirmaremos antes"_s);
    } else if (avisos > 0) {
        lblIcone->setText(kSimboloAviso);
        cor = CorAviso;
        lblStatus->setText(u"OK com %1 aviso(s) - revise antes de transmitir"_s.arg(avisos));
        btnTransmitir->setText(u"Transmitir mesmo assim"_s);
    } else {
        lblIcone->setText(kSimboloOk);
        cor = CorOk;
        lblStatus->setText(u"Tudo OK - MDF-e pronto para transmissão"_s);
        btnTransmitir->setText(u"Transmitir"_s);
    }
    PintaTexto(lblIcone, cor);
    PintaTexto(lblStatus, cor);
    btnTransmitir->setEnabled(true);
    // With an error the safe answer is the default: Enter corrects, it never sends.
    btnTransmitir->setDefault(erros == 0);
    // The focus goes along with the default, because in a Qt dialog a focused auto-default button
    // takes Enter ahead of the default one.
    btnCancelar->setDefault(erros > 0);
    (erros > 0 ? btnCancelar : btnTransmitir)->setFocus();
    pnlErrosBox->setVisible(erros > 0);
    pnlAvisosBox->setVisible(avisos > 0);
}

// Warnings alone close at once with Accepted. With errors the clerk is asked first, and a no
// leaves the screen open with its findings.
void TFValidacaoMDFe::btnTransmitirClick()
{
    const int erros = lbErros->count();
    if (erros > 0
        && !ExibeAlerta(u"Existem %1 erro(s) detectados. A SEFAZ provavelmente vai REJEITAR a transmissão.\r\n\r\n"
                        u"Tem certeza que deseja tentar transmitir mesmo assim?"_s.arg(erros),
                        TTipoAlerta::TANaoSim))
        return;
    Fecha(QDialog::Accepted);
}

void TFValidacaoMDFe::btnCancelarClick()
{
    Fecha(QDialog::Rejected);
}

// The manifest label starts hidden and shows once NomeiaManifesto gets a name.
TFDadosEncerramento::TFDadosEncerramento(QWidget *parent) : TFCadastroBasicoPadrao(parent)
{
    setObjectName(u"FDadosEncerramento"_s);
    setWindowTitle(u"Dados Encerramento"_s);
    QWidget *painel = PainelSuperior();
    // A widget holds only one layout, so a layout the panel already has is reused and the fields
    // are added after its contents.
    auto *layout = painel->layout() ? painel->layout() : new QVBoxLayout(painel);
    lblManifesto = new QLabel(painel);
    lblManifesto->setObjectName(u"lblManifesto"_s);
    lblManifesto->setVisible(false);
    lblData = new QLabel(u"Data / Hora Encerramento"_s, painel);
    lblData->setObjectName(u"lblData"_s);
    edtData = new QLineEdit(painel);
    edtData->setObjectName(u"edtData"_s);
    // A 0 in the mask permits a digit but does not demand one, so the text may be incomplete when
    // read. The full form is 10 + 1 + 8 = 19 characters, the maximum length set below.
    edtData->setInputMask(u"00/00/0000 00:00:00;_"_s);
    edtData->setMaxLength(19);
    layout->addWidget(lblManifesto);
    layout->addWidget(lblData);
    layout->addWidget(edtData);
}

// "MDF-e nº 9, série 1" gives "Encerrar o MDF-e nº 9, série 1". An empty name hides the label
// again.
void TFDadosEncerramento::NomeiaManifesto(const QString &Nome)
{
    lblManifesto->setText(u"Encerrar o %1"_s.arg(Nome));
    lblManifesto->setVisible(!Nome.isEmpty());
}

// The base class's step runs before the screen closes; edtData keeps its text for the caller to
// read afterwards.
void TFDadosEncerramento::BtnConfirmarClick()
{
    TFCadastroBasicoPadrao::BtnConfirmarClick();
    Fecha(QDialog::Accepted);
}

void TFDadosEncerramento::BtnCancelarClick()
{
    TFCadastroBasicoPadrao::BtnCancelarClick();
    Fecha(QDialog::Rejected);
}
