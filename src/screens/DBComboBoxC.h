#pragma once

#include "DBControlesC.h"

#include <QComboBox>

class TField;

// The data-aware combo box: its items are texts; the chosen or typed text is the field's value.
// Choosing puts a browsing dataset into edit mode and writes the field at once; a typed text
// is written when the box is left or before a post.
class TDBComboBoxC : public QComboBox, public TDBControleC
{
    Q_OBJECT

public:
    explicit TDBComboBoxC(QWidget *parent = nullptr);

    DataSource *GetDataSource() const { return m_ligacao->Fonte(); }
    void SetDataSource(DataSource *fonte) { m_ligacao->SetFonte(fonte); }
    const QString &DataField() const { return m_ligacao->NomeCampo(); }
    void SetDataField(const QString &campo) { m_ligacao->SetNomeCampo(campo); }
    [[nodiscard]] TField *Field() const { return m_ligacao->Campo(); }

    QString TextoInformado() const override { return currentText(); }

    void UpdateRecord();

protected:
    void focusInEvent(QFocusEvent *evento) override;
    void focusOutEvent(QFocusEvent *evento) override;

private:
    void MostraCampo();
    void Escolheu();
    void Digitou();

    TLigacaoCampo *m_ligacao;
    bool m_modificado = false;
};
