#pragma once

#include "util/Respondedor.h"

#include <QDialog>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;

// The administrator authorisation dialog: an employee from the list and the password, or the
// employee card (F1 goes from the card to the password page). It only collects the answer; the
// checks run in SolicitaAutorizacaoAdministrador.
class TFADM : public QDialog
{
    Q_OBJECT

public:
    // Reads the employee list (administrators only for modo 0; inactive ones left out when the
    // configuration says so) from the main connection.
    TFADM(const TPedidoAutorizacao &pedido, QWidget *parent = nullptr);
    ~TFADM() override;

    bool SolicitaCartao() const { return m_solicitaCartao; }
    void SetSolicitaCartao(bool cartao);
    TRespostaAutorizacao Resposta() const;

    QStackedWidget *pcPrincipal() const { return m_paginas; }
    QLineEdit *edtSenha() const { return m_senha; }
    QLineEdit *edtCartao() const { return m_cartao; }
    QLabel *Label1() const { return m_label1; }
    // The employee list: the key of each item is its codfuncionario; -1 chooses none.
    QComboBox *DBLookupComboBox1() const { return m_funcionarios; }

    QString CartaoDigitado;

protected:
    void keyPressEvent(QKeyEvent *evento) override;
    void showEvent(QShowEvent *evento) override;

private:
    void CarregaFuncionarios();

    TPedidoAutorizacao m_pedido;
    bool m_solicitaCartao = false;
    QStackedWidget *m_paginas;
    QLabel *m_label1;
    QComboBox *m_funcionarios;
    QLineEdit *m_senha;
    QLineEdit *m_cartao;
};

// The dialog behind the authorisation (the real responder's answer).
std::optional<TRespostaAutorizacao> ExecutaAutorizacao(const TPedidoAutorizacao &pedido);

// Asks for an employee's password or card and checks it on DMUteis' queries: modo 0 an
// administrator, 1 any active employee. True when authenticated; DM1->CodFuncionarioLiberacao
// then holds the employee (0 otherwise). Refusals are shown ("Senha Incorreta!", "Usuário
// Inativo!", "Cartão Inválido!", "Cartão Não e de Um Usuário ADM!"). Passwords are compared as
// stored and never logged. Database errors of the password check reach the caller.
bool SolicitaAutorizacaoAdministrador(quint8 Modo, const QString &TipoOperacao, const QString &Formulario);

// One row of operacaoadm, dated now.
void GravaOperacaoADM(const QString &Formulario, const QString &TipoOperacao, int CodUsuario);
