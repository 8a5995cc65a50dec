#pragma once

#include "uTelaPadrao.h"

#include <QPointer>
#include <QString>

class DataSource;
class QPushButton;
class TDBGridC;

// The standard child list shown inside a panel of its parent register screen (not modal):
// Novo, Alterar and Excluir over a grid whose query takes the parent's key in the parameter
// named CampoPai. Its keys F1, F2, F3 and F5 reach it before the enclosing screen's. It saves
// its layout when it is closed, not when it is freed with its parent.
class TFListaBasicoPadrao : public TTelaPadrao
{
    Q_OBJECT

public:
    explicit TFListaBasicoPadrao(QWidget *parent = nullptr);

    QWidget *PainelBotoes() const { return m_painelBotoes; }
    QPushButton *BtnNovo() const { return m_btnNovo; }
    QPushButton *BtnAlterar() const { return m_btnAlterar; }
    QPushButton *BtnApagar() const { return m_btnApagar; }
    QWidget *PainelLista() const { return m_painelLista; }
    TDBGridC *DGLista() const { return m_dgLista; }

    // Set by the child module before showing. DSPai is borrowed.
    int CodigoPai = 0;
    QString CampoPai;
    QPointer<DataSource> DSPai;
    // Saved and loaded with the layout only.
    int CodigoUltimaOrdenacao = 0;

    // Puts the list inside `painel` (filling it) and shows it.
    void MostraEm(QWidget &painel);

    void FormShow() override;
    void FormClose() override;
    void FormKeyDown(int &Key, Qt::KeyboardModifiers Shift) override;
    // Closes the grid's query, sets its CampoPai parameter to CodigoPai, opens it. Logs and
    // shows its failures.
    virtual void IniciaLista();
    virtual void DGListaDblClick();
    virtual void BtnNovoClick();
    virtual void BtnAlterarClick();
    virtual void BtnApagarClick();

protected:
    void keyPressEvent(QKeyEvent *evento) override;

private:
    QPushButton *CriaBotao(const QString &nome, const QString &texto, const QString &dica);
    void Liga(QPushButton *botao, void (TFListaBasicoPadrao::*handler)());

    QWidget *m_painelBotoes;
    QPushButton *m_btnNovo;
    QPushButton *m_btnAlterar;
    QPushButton *m_btnApagar;
    QWidget *m_painelLista;
    TDBGridC *m_dgLista;
};
