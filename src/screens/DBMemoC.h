#pragma once

#include "DBControlesC.h"

#include <QPlainTextEdit>

class TField;

// The data-aware memo: a plain text editor over a text field, written when left or before a
// post.
class TDBMemoC : public QPlainTextEdit, public TDBControleC
{
    Q_OBJECT

public:
    explicit TDBMemoC(QWidget *parent = nullptr);

    DataSource *GetDataSource() const { return m_ligacao->Fonte(); }
    void SetDataSource(DataSource *fonte) { m_ligacao->SetFonte(fonte); }
    const QString &DataField() const { return m_ligacao->NomeCampo(); }
    void SetDataField(const QString &campo) { m_ligacao->SetNomeCampo(campo); }
    [[nodiscard]] TField *Field() const { return m_ligacao->Campo(); }

    QString TextoInformado() const override { return toPlainText(); }

    void UpdateRecord();

protected:
    void focusInEvent(QFocusEvent *evento) override;
    void focusOutEvent(QFocusEvent *evento) override;
    void keyPressEvent(QKeyEvent *evento) override;
    void insertFromMimeData(const QMimeData *dados) override;

private:
    void MostraCampo();
    // Before a change made by the user; false when the field cannot be edited now.
    bool PodeMudar();

    TLigacaoCampo *m_ligacao;
    bool m_modificado = false;
};
