#pragma once

#include "db/DataSource.h"

#include <QFont>
#include <QLabel>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QValidator>

#include <functional>

class TField;

// A notify event: called with the control that raised it.
using TNotifyEvent = std::function<void(QObject *sender)>;

// A set of font styles.
struct TFontStyles
{
    bool fsBold = false;
    bool fsItalic = false;
    bool fsUnderline = false;
    bool fsStrikeOut = false;

    friend bool operator==(const TFontStyles &, const TFontStyles &) = default;
};

inline constexpr TFontStyles kEstiloObrigatorio{true, false, true, false};
inline constexpr TFontStyles kEstiloFoco{true, false, false, false};

TFontStyles EstiloDaFonte(const QFont &fonte);
void AplicaEstilo(QFont &fonte, const TFontStyles &estilo);
TFontStyles EstiloDoWidget(const QWidget &widget);
void AplicaEstilo(QWidget &widget, const TFontStyles &estilo);

// What every data-aware control of the family adds to its base: the caption label of the
// field, the required and duplicate-check flags the standard save reads, and enter/exit
// events of its own. The label is borrowed (it may die first).
class TDBControleC
{
public:
    virtual ~TDBControleC() = default;

    bool _01Obrigatorio() const { return m_obrigatorio; }
    // Restyles a linked label: bold and underlined when required, plain otherwise.
    void Set_01Obrigatorio(bool obrigatorio);
    QLabel *_02Titulo() const { return m_titulo; }
    void Set_02Titulo(QLabel *titulo) { m_titulo = titulo; }
    bool _04VerificaDuplicado() const { return m_verificaDuplicado; }
    void Set_04VerificaDuplicado(bool verifica) { m_verificaDuplicado = verifica; }

    // The text the required-field check tests (the displayed text of a lookup).
    virtual QString TextoInformado() const = 0;

    // How a message names the control's field: the caption of its title label (without a
    // mnemonic's "&" or a closing ":"), else the field's display label, else `nomeCampo`.
    QString NomeNaMensagem(const TField *campo, const QString &nomeCampo = {}) const;

    TNotifyEvent _OnEnter;
    TNotifyEvent _OnExit;

protected:
    // From the control's focus-in and focus-out.
    void Entrou(QObject *controle);
    void Saiu(QObject *controle);

private:
    bool m_obrigatorio = false;
    bool m_verificaDuplicado = false;
    QPointer<QLabel> m_titulo;
    TFontStyles m_estiloLembrado;
};

// The link of a control to one field of a data source's dataset. The source is borrowed.
class TLigacaoCampo : public QObject
{
    Q_OBJECT

public:
    explicit TLigacaoCampo(QObject *parent = nullptr);

    DataSource *Fonte() const { return m_fonte; }
    void SetFonte(DataSource *fonte);
    const QString &NomeCampo() const { return m_nomeCampo; }
    void SetNomeCampo(const QString &nome);

    // The field on the open dataset; nullptr without a source, a field name or an open dataset.
    TField *Campo() const;
    // For a control about to change its field: true when the dataset is (now) in edit or
    // insert state. Throws what the dataset's Edit throws.
    bool Edita();
    // Edita() for a control that was just typed into, from Qt's event loop: an error is shown
    // and answers false (the control then shows the field again). True for a control that is
    // bound to no field.
    bool ComecaEdicao();

Q_SIGNALS:
    // The field's value or the record may have changed: show it again.
    void DadosMudaram();
    // Before a post: write the pending text to the field now (may throw).
    void AtualizaDados();

private:
    QPointer<DataSource> m_fonte;
    QString m_nomeCampo;
    bool m_iniciandoEdicao = false;
};

// Runs the action from Qt's event loop: an Exception it throws is shown to the user; false then.
bool ExecutaMostrandoErro(const std::function<void()> &acao);

// Accepts texts made only of the given characters (so typing, pasting and dropping are
// held alike).
class TValidadorCaracteres : public QValidator
{
public:
    TValidadorCaracteres(const QString &permitidos, QObject *parent);
    State validate(QString &texto, int &posicao) const override;

private:
    QString m_permitidos;
};

// The key filter of the edits with _03SomenteNumeros: a key that types a character outside
// `permitidos` (a letter, a sign, a control character such as Ctrl+V) is refused; Backspace,
// Enter, Esc, navigation and deleting keys pass.
bool TeclaRecusada(const QString &texto, int tecla, const QString &permitidos);
