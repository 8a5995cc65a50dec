#pragma once

#include "DBControlesC.h"

#include <QCheckBox>

class DataSource;
class TField;

// The data-aware check box over a Boolean field: shows the field (unchecked when null) and
// writes a click to it, putting a browsing dataset into edit mode first.
class TDBCheckBoxC : public QCheckBox
{
    Q_OBJECT

public:
    explicit TDBCheckBoxC(const QString &texto, QWidget *parent = nullptr);

    DataSource *GetDataSource() const { return m_ligacao->Fonte(); }
    void SetDataSource(DataSource *fonte) { m_ligacao->SetFonte(fonte); }
    const QString &DataField() const { return m_ligacao->NomeCampo(); }
    void SetDataField(const QString &campo) { m_ligacao->SetNomeCampo(campo); }
    [[nodiscard]] TField *Field() const { return m_ligacao->Campo(); }

private:
    void MostraCampo();
    void Clicou(bool marcado);

    TLigacaoCampo *m_ligacao;
};
