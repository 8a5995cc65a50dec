/*
 * Asks for one toll tag and an amount and hands them back through CodTag and Valor. FormShow
 * clears both results and fills the tag lookup, the search button may preselect a tag, and
 * BtnConfirmarClick stores the results only after checking both inputs. The amount lives in the
 * edit as Brazilian-formatted text, written by TextoValorTag and read by ValorDigitado, so the two
 * must agree on the separators.
 */
#include "USelecionaTagPedagio.h"

#include "cFuncoesModuloCadastro.h"
#include "cFuncoesModuloTagPedagio.h"

#include "DBLookupComboBoxC.h"
#include "util/Respondedor.h"

#include <QFormLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScreen>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {
// The locale is fixed instead of taken from the system, because ValorDigitado expects "." between
// thousands and "," before decimals on every machine.
const QLocale kLocalSelecionaTag(QLocale::Portuguese, QLocale::Brazil);

QString TextoValorTag(double valor)
{
    // Two decimals are always written, so 1234.5 becomes "1.234,50".
    return kLocalSelecionaTag.toString(valor, 'f', 2);
}
} // namespace

TFSelecionaTagPedagio::TFSelecionaTagPedagio(QWidget *parent) : TTelaPadrao(parent)
{
    setObjectName(u"FSelecionaTagPedagio"_s);
    setWindowTitle(u"Inserir Pedágio por TAG"_s);
    setWindowFlag(Qt::Tool);
    auto *principal = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    principal->addLayout(form);

    dblTag = new TDBLookupComboBoxC(this);
    dblTag->setObjectName(u"dblTag"_s);
    btnPesquisaTag = new QToolButton(this);
    btnPesquisaTag->setObjectName(u"btnPesquisaTag"_s);
    btnPesquisaTag->setText(u"..."_s);
    btnPesquisaTag->setToolTip(u"Pesquisar / cadastrar TAG"_s);
    auto *linhaTag = new QHBoxLayout;
    linhaTag->addWidget(dblTag, 1);
    linhaTag->addWidget(btnPesquisaTag);
    auto *rotuloTag = new QLabel(u"TAG"_s, this);
    rotuloTag->setObjectName(u"lblTag"_s);
    form->addRow(rotuloTag, linhaTag);

    edtValor = new QLineEdit(this);
    edtValor->setObjectName(u"edtValor"_s);
    edtValor->setAlignment(Qt::AlignRight);
    // Digits with "." between thousands and up to two decimals after ","; no sign.
    edtValor->setValidator(
        new QRegularExpressionValidator(QRegularExpression(u"^(\\d{1,3}(\\.\\d{3})*|\\d+)?(,\\d{0,2})?$"_s), edtValor));
    auto *rotuloValor = new QLabel(u"Valor do pedágio (R$)"_s, this);
    rotuloValor->setObjectName(u"lblValor"_s);
    form->addRow(rotuloValor, edtValor);

    btnConfirmar = new QPushButton(u"Confirmar"_s, this);
    btnConfirmar->setObjectName(u"btnConfirmar"_s);
    btnConfirmar->setToolTip(u"F9"_s);
    // Push buttons in a dialog are auto-default unless told otherwise; turning it off on both
    // keeps Enter in the amount edit from pressing one of them.
    btnConfirmar->setAutoDefault(false);
    btnCancelar = new QPushButton(u"Cancelar"_s, this);
    btnCancelar->setObjectName(u"btnCancelar"_s);
    btnCancelar->setToolTip(u"F10"_s);
    btnCancelar->setAutoDefault(false);
    auto *botoes = new QHBoxLayout;
    botoes->addStretch();
    botoes->addWidget(btnConfirmar);
    botoes->addWidget(btnCancelar);
    principal->addLayout(botoes);

    connect(btnPesquisaTag, &QToolButton::clicked, this,
            [this] { ExecutaHandler(objectName(), u"btnPesquisaTagClick"_s, [this] { BtnPesquisaTagClick(); }); });
    connect(btnConfirmar, &QPushButton::clicked, this,
            [this] { ExecutaHandler(objectName(), u"btnConfirmarClick"_s, [this] { BtnConfirmarClick(); }); });
    connect(btnCancelar, &QPushButton::clicked, this,
            [this] { ExecutaHandler(objectName(), u"btnCancelarClick"_s, [this] { BtnCancelarClick(); }); });
    // Rewrites a finished entry in full form: "12,5" becomes "12,50" and a blank edit "0,00". Text
    // that is no amount is left as typed for the user to correct.
    connect(edtValor, &QLineEdit::editingFinished, this, [this] {
        const double valor = ValorDigitado();
        if (valor >= 0)
            edtValor->setText(TextoValorTag(valor));
    });
}

void TFSelecionaTagPedagio::FormShow()
{
    // Cleared on each showing, so a result from an earlier use of the same form cannot be read as
    // a new one.
    CodTag = 0;
    Valor = 0;
    cFuncoesModuloTagPedagio::Modulo().CriarDM();
    cFuncoesModuloTagPedagio::Modulo().Lista(*dblTag);
    edtValor->setText(TextoValorTag(0));
    // Subtracting the form's own centre gives its top-left corner. On a free area of 1920 by 1040
    // starting at 0,0, a form of 400 by 200 goes to 959 - 199 = 760 and 519 - 99 = 420.
    if (const QScreen *tela = screen())
        move(tela->availableGeometry().center() - rect().center());
    dblTag->setFocus();
}

// F9 and F10 go through click(), so they take the same path as the mouse and do nothing on a
// disabled button. Key is zeroed and the base is skipped, so the key is not handled twice.
void TFSelecionaTagPedagio::FormKeyDown(int &Key, Qt::KeyboardModifiers Shift)
{
    if (Key == Qt::Key_F9) {
        Key = 0;
        btnConfirmar->click();
        return;
    }
    if (Key == Qt::Key_F10) {
        Key = 0;
        btnCancelar->click();
        return;
    }
    TTelaPadrao::FormKeyDown(Key, Shift);
}

void TFSelecionaTagPedagio::BtnPesquisaTagClick()
{
    TModuloRegistro &modulo = cFuncoesModuloTagPedagio::Modulo();
    const int codigo = modulo.Pesquisa();
    // No code came back, so the tag already selected stays.
    if (codigo <= 0)
        return;
    // The search may have registered or changed a tag, so the lookup is reloaded before the code
    // is looked for in it.
    modulo.Lista(*dblTag);
    // An inactive tag is not in the lookup and is not chosen.
    DataSet &lookup = modulo.DM().QListaLoockup;
    if (lookup.Active() && lookup.Locate(modulo.Descritor().CampoCodigo, codigo))
        dblTag->SetKeyValue(codigo);
}

void TFSelecionaTagPedagio::BtnConfirmarClick()
{
    const QVariant chave = dblTag->KeyValue();
    // A key without a visible text has no matching row in the lookup, so it is refused like a
    // missing one.
    if (chave.isNull() || chave.toInt() <= 0 || dblTag->currentText().isEmpty()) {
        ExibeAlerta(u"Selecione uma TAG."_s, TTipoAlerta::TAPressioneESC);
        dblTag->setFocus();
        return;
    }
    // The text is read again here because F9 does not move the focus, so the reformatting on
    // leaving the edit may not have run. Zero is accepted, and a blank edit counts as zero.
    const double valor = ValorDigitado();
    if (valor < 0) {
        ExibeAlerta(u"Valor do pedágio inválido."_s, TTipoAlerta::TAPressioneESC);
        edtValor->setFocus();
        return;
    }
    CodTag = chave.toInt();
    Valor = valor;
    Fecha(QDialog::Accepted);
}

void TFSelecionaTagPedagio::BtnCancelarClick()
{
    CodTag = 0;
    Fecha(QDialog::Rejected);
}

double TFSelecionaTagPedagio::ValorDigitado() const
{
    QString texto = edtValor->text().trimmed();
    if (texto.isEmpty())
        return 0;
    // The thousands dots must go before the comma becomes a dot: "1.234,56" turns into "1234,56"
    // and then "1234.56". The other way round it would end as "123456".
    texto.remove(u'.');
    texto.replace(u',', u'.');
    bool ok = false;
    const double valor = texto.toDouble(&ok);
    // The validator lets a lone "," through; it becomes ".", fails to convert and gives -1.
    return ok && valor >= 0 ? valor : -1;
}
