#pragma once

#include "DBControlesC.h"

#include <QLineEdit>

class TField;

// The data-aware edit: shows a field of a data source's dataset, puts a browsing dataset into
// edit mode when typed into, and writes its text to the field when it loses the focus or
// before a post. With _03SomenteNumeros only digits, "," and "." can be typed, pasted or
// dropped. Forms use _OnEnter and _OnExit in place of the focus events.
class TDBEditC : public QLineEdit, public TDBControleC
{
    Q_OBJECT

public:
    explicit TDBEditC(QWidget *parent = nullptr);

    DataSource *GetDataSource() const { return m_ligacao->Fonte(); }
    void SetDataSource(DataSource *fonte) { m_ligacao->SetFonte(fonte); }
    const QString &DataField() const { return m_ligacao->NomeCampo(); }
    void SetDataField(const QString &campo) { m_ligacao->SetNomeCampo(campo); }
    [[nodiscard]] TField *Field() const { return m_ligacao->Campo(); }

    bool _03SomenteNumeros() const { return m_somenteNumeros; }
    void Set_03SomenteNumeros(bool somenteNumeros);

    // An edit mask of the control's own, written as the register forms write them:
    // "00000\-999;1;_" ("0" a digit that must be typed, "9" one that may be, "\" makes the
    // next character a literal; ";1" stores the literals with the digits, ";0" without them;
    // the last part is the blank character). Empty: only date and date-time fields are masked.
    void SetEditMask(const QString &mascara);
    const QString &EditMask() const { return m_editMask; }
    // At most this many characters are typed (0: the field's size). A longer stored value is
    // still shown whole.
    void SetTamanhoMaximo(int tamanho);

    // A mask with no digit counts as nothing typed.
    QString TextoInformado() const override;

    // Writes a pending change of the text to the field. Throws when the field refuses it; a date
    // that does not fit the mask is refused naming the format, and the field's value comes back.
    void UpdateRecord();

protected:
    void focusInEvent(QFocusEvent *evento) override;
    void focusOutEvent(QFocusEvent *evento) override;
    void keyPressEvent(QKeyEvent *evento) override;
    void mousePressEvent(QMouseEvent *evento) override;

private:
    void MostraCampo();
    void Digitou();
    void AjustaTamanhoMaximo();
    void GravaMascarado(TField &campo);

    TLigacaoCampo *m_ligacao;
    bool m_somenteNumeros = false;
    bool m_modificado = false;
    QString m_mascara;
    QString m_editMask;
    QString m_mascaraPropria; // m_editMask as an input mask
    bool m_gravaLiterais = true;
    int m_tamanhoMaximo = 0;
};

// The text without ".", " ", ",", "-", "/", "(" and ")".
QString RemoveMascara(const QString &Texto);
// Writes a phone number of 8 to 11 digits back to the field as "(11)98765-4321", "(  )1234-5678"
// and the like; other lengths, and a dataset that is not being edited, leave it as it is.
void FormataTelefone(TField &Campo);
// The number in its shortest exact form with "." for decimals, for SQL texts.
QString FloatToStrPonto(double Valor);
