#pragma once

#include "DBControlesC.h"

#include <QDate>
#include <QLineEdit>

class TField;

// The data-aware date edit: "dd/mm/yyyy" typed into a mask (only digits fit it, so pasted or
// dropped text is held by the mask), with a calendar to pick from. An invalid date is refused
// with an error when the text is written to the field (on leaving or before a post). With
// _03SomenteNumeros the keys "." and "/" are refused as well.
class TDBDateEditC : public QLineEdit, public TDBControleC
{
    Q_OBJECT

public:
    explicit TDBDateEditC(QWidget *parent = nullptr);

    DataSource *GetDataSource() const { return m_ligacao->Fonte(); }
    void SetDataSource(DataSource *fonte) { m_ligacao->SetFonte(fonte); }
    const QString &DataField() const { return m_ligacao->NomeCampo(); }
    void SetDataField(const QString &campo) { m_ligacao->SetNomeCampo(campo); }
    [[nodiscard]] TField *Field() const { return m_ligacao->Campo(); }

    bool _03SomenteNumeros() const { return m_somenteNumeros; }
    void Set_03SomenteNumeros(bool somenteNumeros) { m_somenteNumeros = somenteNumeros; }

    // The date typed; a null QDate when the box is empty. Throws Exception for a text that
    // is not a valid date.
    QDate Date() const;
    void SetDate(const QDate &data);

    // Empty when no digit was typed.
    QString TextoInformado() const override;

    // Writes a pending change to the field. Throws for an invalid date.
    void UpdateRecord();

protected:
    void focusInEvent(QFocusEvent *evento) override;
    void focusOutEvent(QFocusEvent *evento) override;
    void keyPressEvent(QKeyEvent *evento) override;

private:
    void MostraCampo();
    void Digitou();
    void AbreCalendario();

    TLigacaoCampo *m_ligacao;
    bool m_somenteNumeros = false;
    bool m_modificado = false;
};
