/*
 * Builds small modal dialogs that each turn one typed value into one SQL condition. The base class
 * lays out the operator list and the buttons, and routes clicks and function keys to the same
 * virtual handlers. A descendant adds its value control, resets it in FormShow and, on confirm,
 * builds the condition and passes it to Aplica, which stores it in Retorno and logs a readable
 * line in the memo. Coluna, Caption, mFiltro and MySql must be set before the dialog is shown,
 * because both the screen and the condition are built from them.
 */
#include "uFiltroPadrao.h"

#include "DBDateEditC.h"
#include "EnterTabC.h"

#include "Exception.h"
#include "qxFuncoesTexto.h"
#include "uModulos.h"
#include "util/Respondedor.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {
// The panel must already have a layout, since the button is added through painel->layout(); the
// constructor therefore creates the layout first.
QPushButton *BotaoFiltro(QWidget *painel, const QString &nome, const QString &texto, const QString &dica)
{
    auto *botao = new QPushButton(texto, painel);
    botao->setObjectName(nome);
    botao->setToolTip(dica);
    // QDialog would otherwise let Enter press a button, while here Enter has to move between
    // fields like Tab.
    botao->setAutoDefault(false);
    painel->layout()->addWidget(botao);
    return botao;
}

// The value control comes after the operator list and before the buttons in tab order.
void OrdemTab(TFFiltroPadrao &dialogo, QWidget *valor)
{
    QWidget::setTabOrder(dialogo.cbOperador(), valor);
    QWidget::setTabOrder(valor, dialogo.BtnConfirmar());
}

// Plain text keeps a caption that contains markup characters from being rendered as rich text.
QLabel *RotuloCampo(QWidget *painel)
{
    auto *rotulo = new QLabel(painel);
    rotulo->setTextFormat(Qt::PlainText);
    rotulo->setObjectName(u"lbCampo"_s);
    painel->layout()->addWidget(rotulo);
    return rotulo;
}

// The comparison of the number and date dialogs by the operator shown; empty when none.
QString ComparadorFiltro(const QString &operador)
{
    // Matched by the whole text, so the entries must equal the strings given to DefineOperadores.
    // A renamed operator would yield an empty comparator, and the confirm handlers would then
    // close without adding a condition.
    static const QList<std::pair<QString, QString>> comparadores = {
        {u"Maior ou Igual"_s, u" >= "_s}, {u"Menor ou Igual"_s, u" <= "_s}, {u"Maior"_s, u" > "_s},
        {u"Menor"_s, u" < "_s},           {u"Igual"_s, u" = "_s},           {u"Diferente"_s, u" <> "_s}};
    for (const auto &[texto, sql] : comparadores) {
        if (texto == operador)
            return sql;
    }
    return {};
}
} // namespace

TFFiltroPadrao::TFFiltroPadrao(QWidget *parent) : TTelaPadrao(parent)
{
    setObjectName(u"FFiltroPadrao"_s);
    setWindowFlags(Qt::Dialog | Qt::Tool);
    setModal(true);
    setStyleSheet(u"QWidget#PainelSuperior, QWidget#PainelInferior { background: white; }"_s);
    auto *layout = new QVBoxLayout(this);
    m_painelSuperior = new QWidget(this);
    m_painelSuperior->setObjectName(u"PainelSuperior"_s);
    // A layout constructed with a widget installs itself there; descendants rely on it when they
    // add their controls through PainelSuperior()->layout().
    new QHBoxLayout(m_painelSuperior);
    m_label1 = new QLabel(u"Operador "_s, m_painelSuperior);
    m_label1->setObjectName(u"Label1"_s);
    m_painelSuperior->layout()->addWidget(m_label1);
    m_cbOperador = new QComboBox(m_painelSuperior);
    m_cbOperador->setObjectName(u"cbOperador"_s);
    m_cbOperador->setEditable(false);
    m_painelSuperior->layout()->addWidget(m_cbOperador);
    auto *painelInferior = new QWidget(this);
    painelInferior->setObjectName(u"PainelInferior"_s);
    new QHBoxLayout(painelInferior);
    m_btnConfirmar = BotaoFiltro(painelInferior, u"BtnConfirmar"_s, u"Confirmar"_s, u"F9"_s);
    m_btnCancelar = BotaoFiltro(painelInferior, u"BtnCancelar"_s, u"Cancelar"_s, u"F10"_s);
    m_btnSuporte = BotaoFiltro(painelInferior, u"BtnSuporte"_s, u"Suporte"_s, u"F7"_s);
    layout->addWidget(m_painelSuperior, 1);
    layout->addWidget(painelInferior);
    m_enterTab = new TEnterTabC(this);
    m_enterTab->setObjectName(u"EnterTabC1"_s);
    m_enterTab->SetEnterAsTab(true);
    // The lambdas call virtual methods, so a click reaches the descendant's override. objectName()
    // is read at click time and thus gives the name the descendant set after this constructor ran.
    connect(m_btnConfirmar, &QPushButton::clicked, this,
            [this] { ExecutaHandler(objectName(), u"BtnConfirmarClick"_s, [this] { BtnConfirmarClick(); }); });
    connect(m_btnCancelar, &QPushButton::clicked, this,
            [this] { ExecutaHandler(objectName(), u"BtnCancelarClick"_s, [this] { BtnCancelarClick(); }); });
    connect(m_btnSuporte, &QPushButton::clicked, this,
            [this] { ExecutaHandler(objectName(), u"BtnSuporteClick"_s, [this] { BtnSuporteClick(); }); });
}

void TFFiltroPadrao::FormKeyDown(int &Key, Qt::KeyboardModifiers)
{
    // Copied because Key is zeroed below, before the handler chooses its branch. Keys other than
    // these three leave Key untouched.
    const int tecla = Key;
    if (tecla != Qt::Key_F9 && tecla != Qt::Key_F10 && tecla != Qt::Key_F7)
        return;
    Key = 0;
    ExecutaHandler(objectName(), u"FormKeyDown"_s, [&] {
        if (tecla == Qt::Key_F9)
            BtnConfirmarClick();
        else if (tecla == Qt::Key_F10)
            BtnCancelarClick();
        else
            BtnSuporteClick();
    });
}

// The common first step of confirming: overrides call it before they read their value control, and
// close the dialog themselves.
void TFFiltroPadrao::BtnConfirmarClick()
{
    TiraFoco();
}

void TFFiltroPadrao::BtnCancelarClick()
{
    TiraFoco();
}

void TFFiltroPadrao::BtnSuporteClick()
{
    TiraFoco();
    ExecutaRotina(TRotinaModulo::SuporteRemoto);
}

void TFFiltroPadrao::DefineOperadores(const QStringList &operadores)
{
    m_cbOperador->addItems(operadores);
    // Adding items to an empty combo box selects the first one; clearing the selection forces a
    // deliberate choice and lets Operador() report that none was made.
    m_cbOperador->setCurrentIndex(-1);
}

QString TFFiltroPadrao::Operador() const
{
    return m_cbOperador->currentIndex() < 0 ? QString() : m_cbOperador->currentText();
}

// Retorno is set even without a memo. The first filter becomes the memo's whole text, for example
// "Nome Igual ana"; later ones go on a new line with a separator, as in " | Idade Maior 3".
void TFFiltroPadrao::Aplica(const QString &condicao, const QString &textoLinha)
{
    Retorno = condicao;
    if (!mFiltro)
        return;
    const QString linha = Caption + u' ' + textoLinha;
    if (mFiltro->toPlainText().isEmpty())
        mFiltro->setPlainText(linha);
    else
        mFiltro->appendPlainText(u" | "_s + linha);
}

// The flag is inverted because MySql names one dialect and the helper's parameter is true for the
// other.
QString TFFiltroPadrao::Aspas(const QString &valor) const
{
    return LiteralTextoSQL(valor, !MySql);
}

TFFiltroString::TFFiltroString(QWidget *parent) : TFFiltroPadrao(parent)
{
    setObjectName(u"FFiltroString"_s);
    setWindowTitle(u"Filtrar Texto"_s);
    m_lbCampo = RotuloCampo(PainelSuperior());
    m_edtcampo = new QLineEdit(PainelSuperior());
    m_edtcampo->setObjectName(u"edtcampo"_s);
    PainelSuperior()->layout()->addWidget(m_edtcampo);
    OrdemTab(*this, m_edtcampo);
    // The confirm handler treats whatever is neither "Igual" nor "Diferente" as "Contém", so an
    // operator added here also needs a branch there.
    DefineOperadores({u"Igual"_s, u"Diferente"_s, u"Contém"_s});
}

void TFFiltroString::FormShow()
{
    m_lbCampo->setText(Caption);
    m_edtcampo->clear();
    cbOperador()->setFocus();
}

// A missing value or operator still closes as Accepted, with Retorno empty. The text is not
// trimmed, so blanks alone count as a value. Coluna goes into the SQL as it stands and must be a
// column expression chosen by the caller; the typed value goes through the literal helpers.
void TFFiltroString::BtnConfirmarClick()
{
    TFFiltroPadrao::BtnConfirmarClick();
    const QString valor = m_edtcampo->text();
    const QString operador = Operador();
    if (!valor.isEmpty() && !operador.isEmpty()) {
        QString condicao;
        if (operador == u"Igual"_s)
            condicao = u" upper ("_s + Coluna + u") = upper("_s + Aspas(valor) + u')';
        else if (operador == u"Diferente"_s)
            condicao = u" upper ("_s + Coluna + u") <> upper("_s + Aspas(valor) + u')';
        else
            condicao = u" "_s + Coluna + (MySql ? u" like "_s : u" ilike "_s) + LiteralContemSQL(valor, !MySql);
        Aplica(condicao, operador + u' ' + valor);
    }
    Fecha(QDialog::Accepted);
}

// Closes without calling Aplica, so Retorno and the memo keep what they had.
void TFFiltroString::BtnCancelarClick()
{
    TFFiltroPadrao::BtnCancelarClick();
    Fecha();
}

// Sets no object name of its own; the Integer and Double descendants each set theirs.
TFFiltroNumero::TFFiltroNumero(bool decimal, QWidget *parent) : TFFiltroPadrao(parent), m_decimal(decimal)
{
    setWindowTitle(u"Filtrar Valor"_s);
    m_lbCampo = RotuloCampo(PainelSuperior());
    m_edtCampo = new QLineEdit(PainelSuperior());
    m_edtCampo->setObjectName(u"edtCampo"_s);
    // Typing takes only what a number is made of; the whole text is checked on confirm.
    m_edtCampo->setValidator(new QRegularExpressionValidator(
        QRegularExpression(decimal ? u"[-0-9.,]*"_s : u"-?[0-9]*"_s), m_edtCampo));
    PainelSuperior()->layout()->addWidget(m_edtCampo);
    OrdemTab(*this, m_edtCampo);
    DefineOperadores({u"Maior ou Igual"_s, u"Menor ou Igual"_s, u"Maior"_s, u"Menor"_s, u"Igual"_s, u"Diferente"_s});
}

// A dot is accepted only as a thousands mark: "1.234" gives "1234", while "12.5" and "1.23,4" give
// an empty result. Length is not limited, so a very large number reaches the database as typed.
QString TFFiltroNumero::NumeroSql(const QString &texto, bool decimal)
{
    static const QRegularExpression inteiro(u"^-?\\d+$"_s);
    // "1234,5" or with thousands marked: "1.234,5".
    static const QRegularExpression numero(u"^-?(\\d+|\\d{1,3}(\\.\\d{3})+)(,\\d+)?$"_s);
    const QString t = texto.trimmed();
    if (!(decimal ? numero : inteiro).match(t).hasMatch())
        return {};
    QString sql = t;
    // The dots must go before the comma turns into one. In the reverse order "1.234,5" would
    // become "1.234.5" and then "12345".
    sql.remove(u'.').replace(u',', u'.');
    return sql;
}

void TFFiltroNumero::FormShow()
{
    m_lbCampo->setText(Caption);
    m_edtCampo->clear();
    cbOperador()->setFocus();
}

// With Coluna "qtd", "Maior ou Igual" and "1.234,5", the condition is " qtd >= 1234.5 " and the
// memo keeps the number as typed. The number is checked only when an operator is chosen; without
// one the dialog just closes.
void TFFiltroNumero::BtnConfirmarClick()
{
    TFFiltroPadrao::BtnConfirmarClick();
    const QString valor = m_edtCampo->text().trimmed();
    const QString comparador = ComparadorFiltro(Operador());
    if (!valor.isEmpty() && !comparador.isEmpty()) {
        const QString sql = NumeroSql(valor, m_decimal);
        if (sql.isEmpty()) {
            ExibeAlerta(m_decimal ? u"Valor Inválido! Informe Um Número."_s
                                  : u"Valor Inválido! Informe Um Número Inteiro."_s,
                        TTipoAlerta::TAPressioneESC);
            m_edtCampo->setFocus();
            // Returning before Fecha keeps the dialog open so that the value can be corrected.
            return;
        }
        Aplica(u' ' + Coluna + comparador + sql + u' ', Operador() + u' ' + valor);
    }
    Fecha(QDialog::Accepted);
}

void TFFiltroNumero::BtnCancelarClick()
{
    TFFiltroPadrao::BtnCancelarClick();
    Fecha();
}

TFFiltroDate::TFFiltroDate(QWidget *parent) : TFFiltroPadrao(parent)
{
    setObjectName(u"FFiltroDate"_s);
    setWindowTitle(u"Filtro Data"_s);
    m_lbCampo = RotuloCampo(PainelSuperior());
    m_dtData = new TDBDateEditC(PainelSuperior());
    m_dtData->setObjectName(u"dtData"_s);
    PainelSuperior()->layout()->addWidget(m_dtData);
    OrdemTab(*this, m_dtData);
    // "Diferente" is not offered for dates, and the confirm handler also rejects its comparator.
    DefineOperadores({u"Igual"_s, u"Menor ou Igual"_s, u"Menor"_s, u"Maior"_s, u"Maior ou Igual"_s});
}

void TFFiltroDate::FormShow()
{
    m_lbCampo->setText(Caption);
    // The box starts on today's date, so choosing an operator is enough for a filter on today.
    m_dtData->SetDate(Hoje());
    cbOperador()->setFocus();
}

void TFFiltroDate::BtnConfirmarClick()
{
    TFFiltroPadrao::BtnConfirmarClick();
    QDate data;
    // Date() throws when the text does not read as a date; the dialog then stays open. An empty
    // box passes this point with an invalid QDate, which the test below skips.
    try {
        data = m_dtData->Date();
    } catch (const Exception &) {
        ExibeAlerta(u"Data Inválida!"_s, TTipoAlerta::TAPressioneESC);
        m_dtData->setFocus();
        return;
    }
    const QString comparador = ComparadorFiltro(Operador());
    // The SQL takes the ISO form and the memo the Brazilian one: 5 March 2024 is written as
    // 2024-03-05 in the condition and 05/03/2024 in the memo.
    if (data.isValid() && !comparador.isEmpty() && comparador != u" <> "_s)
        Aplica(u' ' + Coluna + comparador + Aspas(data.toString(u"yyyy-MM-dd"_s)) + u' ',
               Operador() + u' ' + data.toString(u"dd/MM/yyyy"_s));
    Fecha(QDialog::Accepted);
}

void TFFiltroDate::BtnCancelarClick()
{
    TFFiltroPadrao::BtnCancelarClick();
    Fecha();
}

TFFiltroBoolean::TFFiltroBoolean(QWidget *parent) : TFFiltroPadrao(parent)
{
    setObjectName(u"FFiltroBoolean"_s);
    setWindowTitle(u"Filtrar Opção"_s);
    m_chCampo = new QCheckBox(PainelSuperior());
    m_chCampo->setObjectName(u"chCampo"_s);
    PainelSuperior()->layout()->addWidget(m_chCampo);
    // Without an operator to choose, the inherited label and the list, which stays empty, are
    // hidden.
    Label1()->hide();
    cbOperador()->hide();
}

void TFFiltroBoolean::FormShow()
{
    m_chCampo->setText(Caption);
}

// Unlike the other dialogs, confirming here always adds a condition: an unticked box means "is
// false", not "no filter". Cancelling is the way to add nothing.
void TFFiltroBoolean::BtnConfirmarClick()
{
    TFFiltroPadrao::BtnConfirmarClick();
    const bool marcado = m_chCampo->isChecked();
    Aplica(u' ' + Coluna + (marcado ? u" is true "_s : u" is false "_s), marcado ? u"Sim"_s : u"Não"_s);
    Fecha(QDialog::Accepted);
}

void TFFiltroBoolean::BtnCancelarClick()
{
    TFFiltroPadrao::BtnCancelarClick();
    Fecha();
}
