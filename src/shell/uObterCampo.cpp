/*
 * Asks the user for one value in a modal dialog and returns the trimmed text, or nothing on
 * cancel. ObterCampo hands the request to PerguntaCampo, while ExecutaObterCampo builds the
 * dialog, copies the request into it, runs it and reads the edit box. The kind and maximum length
 * are enforced twice, by the key filter and by the validator; the minimum length waits until
 * confirmation. The public fields must be set before the dialog is shown, because FormShow derives
 * the starting text and echo mode from them.
 */
#include "uObterCampo.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {
// Fixed to Brazilian Portuguese so that the decimal comma does not depend on the system settings.
const QLocale &LocaleBr()
{
    static const QLocale br(QLocale::Portuguese, QLocale::Brazil);
    return br;
}

// The button is returned without a parent; the layout it is added to gives it one, and with it an
// owner.
QPushButton *Botao(const QString &nome, const QString &texto)
{
    auto *b = new QPushButton(texto);
    b->setObjectName(nome);
    // 57 x 49, wider when the font needs it for the whole caption.
    b->setFixedHeight(49);
    b->setMinimumWidth(std::max(57, b->sizeHint().width()));
    return b;
}
} // namespace

TFObterCampo::TFObterCampo(QWidget *parent) : QDialog(parent)
{
    setObjectName(u"FObterCampo"_s);
    setWindowFlags(Qt::Dialog | Qt::Tool);
    setStyleSheet(u"#FObterCampo { background: rgb(102, 151, 216); }"_s);
    auto *fundo = new QVBoxLayout(this);
    fundo->setContentsMargins(0, 0, 0, 0);
    fundo->setSpacing(3);
    auto *pnPrincipal = new QWidget(this);
    pnPrincipal->setObjectName(u"pnPrincipal"_s);
    pnPrincipal->setFixedHeight(177);
    auto *principal = new QVBoxLayout(pnPrincipal);
    principal->setContentsMargins(0, 0, 0, 0);
    auto *grupo = new QGroupBox(pnPrincipal);
    grupo->setObjectName(u"GroupBox1"_s);
    auto *grupoLayout = new QVBoxLayout(grupo);
    m_titulo = new QLabel(grupo);
    m_titulo->setTextFormat(Qt::PlainText);
    m_titulo->setObjectName(u"lbTitulo"_s);
    m_titulo->setAlignment(Qt::AlignCenter);
    m_titulo->setWordWrap(true);
    // A point size of -1 asks Qt for its default size.
    m_titulo->setFont(QFont(u"Tahoma"_s, -1));
    m_edit = new QLineEdit(grupo);
    m_edit->setObjectName(u"Edit1"_s);
    // Owned by the dialog through its QObject parent. It reads the kind and limit from the dialog
    // at each check, so it can be installed here before the caller has set them.
    m_edit->setValidator(new TValidadorObterCampo(*this));
    m_edit->installEventFilter(this);
    grupoLayout->addWidget(m_titulo);
    grupoLayout->addWidget(m_edit);
    principal->addWidget(grupo, 1);
    auto *painel2 = new QWidget(pnPrincipal);
    painel2->setObjectName(u"Panel2"_s);
    auto *botoes = new QHBoxLayout(painel2);
    m_confirmar = Botao(u"btnConfirmar"_s, u"&Confirmar"_s);
    m_confirmar->setDefault(true);
    m_cancelar = Botao(u"btnCancelar"_s, u"C&ancelar"_s);
    botoes->addStretch();
    botoes->addWidget(m_confirmar);
    botoes->addWidget(m_cancelar);
    principal->addWidget(painel2);
    fundo->addWidget(pnPrincipal);
    // No on-screen keyboard in this program: its panel is hidden when the form shows.
    auto *teclado = new QWidget(this);
    teclado->setObjectName(u"pnTeclado"_s);
    teclado->setFixedHeight(206);
    fundo->addWidget(teclado);
    // The height is the main panel, the spacing and the keyboard panel: 177 + 3 + 206 = 386.
    // OcultaTecladoVirtual relies on these sizes, so change them together.
    setFixedSize(617, 386);
    // Goes to the override below, so Enter on the default button passes the minimum length check
    // too.
    connect(m_confirmar, &QPushButton::clicked, this, &TFObterCampo::accept);
    connect(m_cancelar, &QPushButton::clicked, this, &TFObterCampo::reject);
}

bool TFObterCampo::AceitaCaractere(QChar c) const
{
    // Let through for every kind and length, so that a full field can still be shortened.
    if (c == u'\b' || c == u'\r')
        return true;
    // QChar::isDigit also accepts digits of other scripts; the comparison with 128 leaves only 0
    // to 9.
    if (Operacao == TCOperacaoCampo::tcDouble && !(c.isDigit() && c.unicode() < 128)
        && c != LocaleBr().decimalPoint().at(0))
        return false;
    if (Operacao == TCOperacaoCampo::tcInteger && !(c >= u'0' && c <= u'9'))
        return false;
    // Tests the length before the character is added: with a maximum of 5, "1234" takes one more
    // and "12345" takes none. Zero means no limit.
    return !(TamanhoMaximo > 0 && m_edit->text().trimmed().size() >= TamanhoMaximo);
}

bool TFObterCampo::eventFilter(QObject *alvo, QEvent *evento)
{
    if (alvo == m_edit && evento->type() == QEvent::KeyPress) {
        const auto *tecla = static_cast<QKeyEvent *>(evento);
        const QString texto = tecla->text();
        // Keys that type no character (arrows, Delete, shortcuts) are not filtered.
        if (texto.size() == 1 && (texto[0].isPrint() || texto[0] == u'\b') && !AceitaCaractere(texto[0]))
            return true;
    }
    return QDialog::eventFilter(alvo, evento);
}

void TFObterCampo::accept()
{
    // Returning without calling the base class keeps the dialog open with its text. A minimum of
    // zero skips the check, so an empty answer is accepted.
    if (TamanhoMinimo > 0 && m_edit->text().trimmed().size() < TamanhoMinimo) {
        ExibeAlerta(u"O Tamanho Mínimo para este campo e: "_s + QString::number(TamanhoMinimo),
                    TTipoAlerta::TAPressioneESC);
        m_edit->setFocus();
        return;
    }
    QDialog::accept();
}

void TFObterCampo::showEvent(QShowEvent *evento)
{
    QDialog::showEvent(evento);
    // Spontaneous show events come from the window system, for instance on restoring a minimised
    // window. Running FormShow for them would replace what the user has typed.
    if (!evento->spontaneous())
        FormShow();
}

void TFObterCampo::FormShow()
{
    m_edit->setEchoMode(QLineEdit::Normal);
    switch (Operacao) {
    case TCOperacaoCampo::tcDouble:
        // Up to 15 significant digits, without padding: 12.5 is shown as "12,5". Zero or a
        // negative value gives "0,00".
        m_edit->setText(ValorInicial > 0 ? LocaleBr().toString(ValorInicial, 'g', 15) : u"0,00"_s);
        break;
    case TCOperacaoCampo::tcInteger:
        // A text already placed by ExecutaObterCampo is kept; only a blank field becomes "0".
        if (m_edit->text().trimmed().isEmpty())
            m_edit->setText(u"0"_s);
        break;
    case TCOperacaoCampo::tcSenha:
        // Starts blank even when the request carried a value.
        m_edit->clear();
        m_edit->setEchoMode(QLineEdit::Password);
        break;
    case TCOperacaoCampo::tcString: break;
    }
    OcultaTecladoVirtual(*this, false);
    m_edit->setFocus();
}

TValidadorObterCampo::TValidadorObterCampo(TFObterCampo &tela) : QValidator(&tela), m_tela(tela)
{ }

QValidator::State TValidadorObterCampo::validate(QString &texto, int &) const
{
    if (m_tela.TamanhoMaximo > 0 && texto.trimmed().size() > m_tela.TamanhoMaximo)
        return Invalid;
    for (const QChar c : texto) {
        if (m_tela.Operacao == TCOperacaoCampo::tcInteger && !(c >= u'0' && c <= u'9'))
            return Invalid;
        if (m_tela.Operacao == TCOperacaoCampo::tcDouble && !(c >= u'0' && c <= u'9') && c != u',')
            return Invalid;
    }
    // Intermediate is never returned, so text that is empty or still too short counts as
    // acceptable here and is left for accept() to judge.
    return Acceptable;
}

std::optional<QString> ExecutaObterCampo(const TPedidoCampo &pedido)
{
    TFObterCampo tela;
    tela.Operacao = pedido.operacao;
    tela.setWindowTitle(pedido.tituloJanela);
    tela.lbTitulo()->setText(pedido.titulo);
    tela.TamanhoMinimo = pedido.tamanhoMinimo;
    tela.TamanhoMaximo = pedido.tamanhoMaximo;
    tela.ValorInicial = 0;
    if (!pedido.valor.isEmpty()) {
        bool ok = false;
        // The text is read with the Brazilian comma, so "12,5" becomes 12.5. If it does not parse,
        // ValorInicial stays 0 and FormShow displays "0,00".
        const double numero = LocaleBr().toDouble(pedido.valor, &ok);
        if (pedido.operacao == TCOperacaoCampo::tcDouble) {
            if (ok && numero > 0)
                tela.ValorInicial = numero;
        } else {
            // Set as the caller gave it, not filtered.
            const QSignalBlocker bloqueio(tela.Edit1());
            const QValidator *validador = tela.Edit1()->validator();
            // Replacing a validator does not delete the old one, which belongs to the dialog, so
            // the same pointer can be put back afterwards.
            tela.Edit1()->setValidator(nullptr);
            tela.Edit1()->setText(pedido.valor);
            tela.Edit1()->setValidator(validador);
        }
    }
    if (tela.exec() != QDialog::Accepted)
        return std::nullopt;
    return tela.Edit1()->text().trimmed();
}

bool ObterCampo(const QString &TituloJanela, const QString &Titulo, QString &Valor, int TamanhoMaximo,
                int TamanhoMinimo, TCOperacaoCampo Operacao)
{
    // The fields are filled by position, maximum before minimum. Both are int, so swapping them
    // would still compile.
    const std::optional<QString> resposta =
        PerguntaCampo(TPedidoCampo{TituloJanela, Titulo, Valor, TamanhoMaximo, TamanhoMinimo, Operacao});
    // Overwritten on cancel as well; a caller that wants to keep the old value needs its own copy.
    Valor = resposta ? resposta->trimmed() : QString();
    return resposta.has_value();
}

void OcultaTecladoVirtual(QWidget &Form, bool Horizontal)
{
    for (QWidget *painel : Form.findChildren<QWidget *>(u"pnTeclado"_s)) {
        // A panel already hidden has given its room back, so calling this again does not shrink
        // the form twice.
        if (painel->isHidden())
            continue;
        // Its fixed size when it has one: a form not yet shown has no laid-out geometry.
        const int largura = painel->minimumWidth() > 0 ? painel->minimumWidth() : painel->width();
        const int altura = painel->minimumHeight() > 0 ? painel->minimumHeight() : painel->height();
        painel->hide();
        // The 3 stands for the layout spacing next to the panel. For TFObterCampo the height goes
        // from 386 to 386 - 206 - 3 = 177, just the main panel.
        QSize tamanho = Form.size();
        if (Horizontal)
            tamanho.setWidth(tamanho.width() - largura - 3);
        else
            tamanho.setHeight(tamanho.height() - altura - 3);
        // Sets the fixed size anew, because a plain resize could not go below the minimum of a
        // form whose size is already fixed.
        Form.setFixedSize(tamanho);
    }
}
