#pragma once

#include "uTelaPadrao.h"

#include <QDate>
#include <QPointer>
#include <QString>

#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QWidget;
class TDBDateEditC;
class TEnterTabC;

// The base of the filter dialogs of the search screen: an operator list, Confirmar (F9),
// Cancelar (F10) and Suporte (F7), Enter as Tab. A descendant's confirm sets Retorno to one
// SQL condition on Coluna and adds a readable line to mFiltro; Retorno stays empty when
// nothing is to be added (no operator, no value).
class TFFiltroPadrao : public TTelaPadrao
{
    Q_OBJECT

public:
    explicit TFFiltroPadrao(QWidget *parent = nullptr);

    QString Coluna;
    QString Caption;
    QString Retorno;
    // The caller's memo of applied filters; borrowed, may be empty.
    QPointer<QPlainTextEdit> mFiltro;
    // The dialect the condition is written for (quotes, like).
    bool MySql = false;

    QWidget *PainelSuperior() const { return m_painelSuperior; }
    QLabel *Label1() const { return m_label1; }
    QComboBox *cbOperador() const { return m_cbOperador; }
    QPushButton *BtnConfirmar() const { return m_btnConfirmar; }
    QPushButton *BtnCancelar() const { return m_btnCancelar; }
    QPushButton *BtnSuporte() const { return m_btnSuporte; }

    void FormKeyDown(int &Key, Qt::KeyboardModifiers Shift) override;
    virtual void BtnConfirmarClick();
    virtual void BtnCancelarClick();
    virtual void BtnSuporteClick();

protected:
    void DefineOperadores(const QStringList &operadores);
    // The operator shown; empty when none is chosen.
    QString Operador() const;
    // Sets Retorno and adds the memo line "Caption operator value".
    void Aplica(const QString &condicao, const QString &textoLinha);
    QString Aspas(const QString &valor) const;

private:
    QWidget *m_painelSuperior;
    QLabel *m_label1;
    QComboBox *m_cbOperador;
    QPushButton *m_btnConfirmar;
    QPushButton *m_btnCancelar;
    QPushButton *m_btnSuporte;
    TEnterTabC *m_enterTab;
};

// "Filtrar Texto": equal and different ignore case, "Contém" matches a part.
class TFFiltroString : public TFFiltroPadrao
{
    Q_OBJECT

public:
    explicit TFFiltroString(QWidget *parent = nullptr);
    QLabel *lbCampo() const { return m_lbCampo; }
    QLineEdit *edtcampo() const { return m_edtcampo; }
    void FormShow() override;
    void BtnConfirmarClick() override;
    void BtnCancelarClick() override;

private:
    QLabel *m_lbCampo;
    QLineEdit *m_edtcampo;
};

// "Filtrar Valor" of a whole number (Integer) or a decimal number typed in Brazil, "12,5"
// (Double). A value that does not read as one is refused with a message.
class TFFiltroNumero : public TFFiltroPadrao
{
    Q_OBJECT

public:
    TFFiltroNumero(bool decimal, QWidget *parent);
    QLabel *lbCampo() const { return m_lbCampo; }
    QLineEdit *edtCampo() const { return m_edtCampo; }
    void FormShow() override;
    void BtnConfirmarClick() override;
    void BtnCancelarClick() override;

    // The typed number in SQL form ("1.234,5" -> "1234.5"); empty when it is not a number.
    static QString NumeroSql(const QString &texto, bool decimal);

private:
    bool m_decimal;
    QLabel *m_lbCampo;
    QLineEdit *m_edtCampo;
};

class TFFiltroInteger : public TFFiltroNumero
{
    Q_OBJECT

public:
    explicit TFFiltroInteger(QWidget *parent = nullptr) : TFFiltroNumero(false, parent)
    {
        setObjectName(QStringLiteral("FFiltroInteger"));
    }
};

class TFFiltroDouble : public TFFiltroNumero
{
    Q_OBJECT

public:
    explicit TFFiltroDouble(QWidget *parent = nullptr) : TFFiltroNumero(true, parent)
    {
        setObjectName(QStringLiteral("FFiltroDouble"));
    }
};

// "Filtro Data": the date goes into SQL as 'yyyy-MM-dd'; an empty box adds nothing, an
// invalid one is refused with a message.
class TFFiltroDate : public TFFiltroPadrao
{
    Q_OBJECT

public:
    explicit TFFiltroDate(QWidget *parent = nullptr);
    QLabel *lbCampo() const { return m_lbCampo; }
    TDBDateEditC *dtData() const { return m_dtData; }
    // Today's date; tests give their own.
    std::function<QDate()> Hoje = [] { return QDate::currentDate(); };
    void FormShow() override;
    void BtnConfirmarClick() override;
    void BtnCancelarClick() override;

private:
    QLabel *m_lbCampo;
    TDBDateEditC *m_dtData;
};

// "Filtrar Opção": ticked is true, not ticked false; no operator.
class TFFiltroBoolean : public TFFiltroPadrao
{
    Q_OBJECT

public:
    explicit TFFiltroBoolean(QWidget *parent = nullptr);
    QCheckBox *chCampo() const { return m_chCampo; }
    void FormShow() override;
    void BtnConfirmarClick() override;
    void BtnCancelarClick() override;

private:
    QCheckBox *m_chCampo;
};
