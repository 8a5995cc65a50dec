/*
 * Holds what the data-aware controls share: caption styling, the link to a field, error display
 * and character filters. A control owns a TLigacaoCampo, which turns the data source's signals
 * into DadosMudaram (show again) and AtualizaDados (write now). Before accepting a user's change
 * the control calls ComecaEdicao, and on false it shows the field again.
 */
#include "DBControlesC.h"

#include "db/DataSetField.h"
#include "db/DataSource.h"
#include "util/Respondedor.h"

#include "Exception.h"

#include <QLabel>
#include <QScopeGuard>

using namespace Qt::StringLiterals;

TFontStyles EstiloDaFonte(const QFont &fonte)
{
    return {fonte.bold(), fonte.italic(), fonte.underline(), fonte.strikeOut()};
}

// Sets all four attributes, so one that is false in estilo is switched off rather than kept.
void AplicaEstilo(QFont &fonte, const TFontStyles &estilo)
{
    fonte.setBold(estilo.fsBold);
    fonte.setItalic(estilo.fsItalic);
    fonte.setUnderline(estilo.fsUnderline);
    fonte.setStrikeOut(estilo.fsStrikeOut);
}

TFontStyles EstiloDoWidget(const QWidget &widget)
{
    return EstiloDaFonte(widget.font());
}

void AplicaEstilo(QWidget &widget, const TFontStyles &estilo)
{
    QFont fonte = widget.font();
    AplicaEstilo(fonte, estilo);
    widget.setFont(fonte);
}

void TDBControleC::Set_01Obrigatorio(bool obrigatorio)
{
    m_obrigatorio = obrigatorio;
    if (m_titulo)
        AplicaEstilo(*m_titulo, obrigatorio ? kEstiloObrigatorio : TFontStyles{});
}

// The "&&" pairs are parked as \x01 while the single "&" marks are removed: "&Nome && Cia:"
// becomes "Nome & Cia". A caption that ends up empty falls through to the field's label.
QString TDBControleC::NomeNaMensagem(const TField *campo, const QString &nomeCampo) const
{
    if (m_titulo) {
        // "&&" is a plain "&" in a caption; a single one marks the mnemonic.
        QString titulo = m_titulo->text().replace(u"&&"_s, u"\x01"_s).remove(u'&').replace(u'\x01', u'&');
        titulo = titulo.trimmed();
        if (titulo.endsWith(u':'))
            titulo = titulo.chopped(1).trimmed();
        if (!titulo.isEmpty())
            return titulo;
    }
    return campo ? campo->DisplayLabel() : nomeCampo;
}

void TDBControleC::Entrou(QObject *controle)
{
    if (m_titulo) {
        // Remembered so that Saiu can restore a required label's underline, which the focus style
        // lacks. Entry and exit must alternate: a second entry would remember the focus style as
        // the label's own.
        m_estiloLembrado = EstiloDoWidget(*m_titulo);
        AplicaEstilo(*m_titulo, kEstiloFoco);
    }
    if (_OnEnter)
        _OnEnter(controle);
}

void TDBControleC::Saiu(QObject *controle)
{
    if (m_titulo)
        AplicaEstilo(*m_titulo, m_estiloLembrado);
    if (_OnExit)
        _OnExit(controle);
}

TLigacaoCampo::TLigacaoCampo(QObject *parent) : QObject(parent) {}

void TLigacaoCampo::SetFonte(DataSource *fonte)
{
    if (m_fonte == fonte)
        return;
    // Without this the old source would go on refreshing the control.
    if (m_fonte)
        disconnect(m_fonte, nullptr, this, nullptr);
    m_fonte = fonte;
    if (fonte) {
        // A DataChange without a field refreshes the control; one that names a field does so only
        // when it is the linked one.
        connect(fonte, &DataSource::DataChange, this, [this](TField *campo) {
            // The edit this control starts must not put back the text just typed.
            if (!m_iniciandoEdicao && (!campo || campo == Campo()))
                Q_EMIT DadosMudaram();
        });
        connect(fonte, &DataSource::UpdateData, this, &TLigacaoCampo::AtualizaDados);
    }
    Q_EMIT DadosMudaram();
}

void TLigacaoCampo::SetNomeCampo(const QString &nome)
{
    m_nomeCampo = nome;
    Q_EMIT DadosMudaram();
}

TField *TLigacaoCampo::Campo() const
{
    if (!m_fonte || m_nomeCampo.isEmpty() || m_fonte->State() == TDataSetState::Inactive)
        return nullptr;
    // Looked up by name on each call, with no pointer kept, so nothing stale remains after the
    // dataset is closed or its fields change.
    return m_fonte->GetDataSet()->FindField(m_nomeCampo);
}

bool TLigacaoCampo::Edita()
{
    if (!Campo())
        return false;
    m_iniciandoEdicao = true;
    // Edit() may throw; a flag left set would silence the refresh on DataChange from then on.
    const auto fim = qScopeGuard([this] { m_iniciandoEdicao = false; });
    return m_fonte->Edit();
}

bool TLigacaoCampo::ComecaEdicao()
{
    if (!m_fonte || m_nomeCampo.isEmpty())
        return true;   // an unbound control edits only itself
    // Stays false when Edita() throws, so an error already shown and a plain refusal give the
    // caller the same answer.
    bool editando = false;
    ExecutaMostrandoErro([&] { editando = Edita(); });
    return editando;
}

bool ExecutaMostrandoErro(const std::function<void()> &acao)
{
    // Something thrown that is neither of the two types below passes on to the caller.
    try {
        acao();
        return true;
    } catch (const Exception &e) {
        ExibeAlerta(e.Message(), TTipoAlerta::TAPressioneESC);
    } catch (const std::exception &e) {
        ExibeAlerta(QString::fromUtf8(e.what()), TTipoAlerta::TAPressioneESC);
    }
    return false;
}

TValidadorCaracteres::TValidadorCaracteres(const QString &permitidos, QObject *parent)
    : QValidator(parent), m_permitidos(permitidos)
{
}

QValidator::State TValidadorCaracteres::validate(QString &texto, int &) const
{
    for (const QChar c : texto) {
        // Invalid, not Intermediate, makes QLineEdit reject the change at once. An empty text is
        // acceptable, so the box can be cleared.
        if (!m_permitidos.contains(c))
            return Invalid;
    }
    return Acceptable;
}

bool TeclaRecusada(const QString &texto, int tecla, const QString &permitidos)
{
    // Enter and Esc insert nothing; they go on to the form (Enter as Tab, the dialog's Esc).
    if (tecla == Qt::Key_Backspace || tecla == Qt::Key_Return || tecla == Qt::Key_Enter || tecla == Qt::Key_Escape)
        return false;
    if (texto.isEmpty())
        return false;   // navigation, Delete, modifiers
    // With "0123456789,." as permitidos, "5" passes and "a" is refused; a key that yields more
    // than one character is refused too.
    return !(texto.size() == 1 && permitidos.contains(texto.at(0)));
}
