#pragma once

#include "DBControlesC.h"

#include <QCheckBox>

class TField;

// The data-aware check box of a Boolean field: ticking puts a browsing dataset into edit mode
// and writes the field at once. A NULL field shows unticked.
class TDBCheckBoxC : public QCheckBox, public TDBControleC
{
    Q_OBJECT

public:
    explicit TDBCheckBoxC(const QString &texto, QWidget *parent = nullptr);

    DataSource *GetDataSource() const { return m_ligacao->Fonte(); }
    void SetDataSource(DataSource *fonte) { m_ligacao->SetFonte(fonte); }
    const QString &DataField() const { return m_ligacao->NomeCampo(); }
    void SetDataField(const QString &campo) { m_ligacao->SetNomeCampo(campo); }
    [[nodiscard]] TField *Field() const { return m_ligacao->Campo(); }

    // A check box always holds a value.
    QString TextoInformado() const override { return isChecked() ? QStringLiteral("S") : QStringLiteral("N"); }

protected:
    void focusInEvent(QFocusEvent *evento) override;
    void focusOutEvent(QFocusEvent *evento) override;

private:
    void MostraCampo();
    void Marcou(bool marcado);

    TLigacaoCampo *m_ligacao;
};
