#pragma once

#include "uTelaPadrao.h"

class QLineEdit;
class QPushButton;
class QToolButton;
class TDBLookupComboBoxC;

// "Inserir Pedágio por TAG": an active toll tag (searched, or registered through the search's
// Novo) and the toll's value typed as "1.234,56". After a "Confirmar" close CodTag holds the
// tag's code and Valor the value; CodTag is 0 otherwise.
class TFSelecionaTagPedagio : public TTelaPadrao
{
    Q_OBJECT

public:
    explicit TFSelecionaTagPedagio(QWidget *parent = nullptr);

    int CodTag = 0;
    double Valor = 0;

    void FormShow() override;
    void FormKeyDown(int &Key, Qt::KeyboardModifiers Shift) override;
    void BtnPesquisaTagClick();
    void BtnConfirmarClick();
    void BtnCancelarClick();

    TDBLookupComboBoxC *dblTag;
    QToolButton *btnPesquisaTag;
    QLineEdit *edtValor;
    QPushButton *btnConfirmar;
    QPushButton *btnCancelar;

private:
    // The value typed, 0 when the edit is blank; -1 when it is no amount.
    double ValorDigitado() const;
};
