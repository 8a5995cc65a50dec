#pragma once

#include "uTelaPadrao.h"

class QPushButton;
class TDBEditC;
class TDBLookupComboBoxC;
class TEnterTabC;

// "Emitente": the issuing company's row, DMConexao->TabEmitente through DSTabEmitente, which
// the opener has put in edit or insert state. Confirmar saves and closes; a refusal is logged
// ("GravarEmitente") and shown and the screen stays open with the row in edit. Cancelar drops
// the change and closes. It closes only through its buttons; the window manager's close runs
// Cancelar, after the clerk agrees to leave the row being typed.
class TFEmitente : public TTelaPadrao
{
    Q_OBJECT

public:
    explicit TFEmitente(QWidget *parent = nullptr);

    void FormShow() override;
    void PedidoFechar() override;
    void BtnConfirmarClick();
    void BtnCancelarClick();

    TDBEditC *edtRazaoSocial;
    TDBEditC *edtNomeFantasia;
    TDBEditC *edtLogradouro;
    TDBEditC *edtNumero;
    TDBEditC *edtComplemento;
    TDBEditC *edtBairro;
    TDBEditC *edtCep;
    TDBLookupComboBoxC *cbCidade;
    QPushButton *btnPesquisaCidade;
    TDBEditC *edtTelefone;
    TDBEditC *edtFax;
    TDBEditC *edtCelular;
    TDBEditC *edtResponsavel;
    TDBEditC *edtCnaePrimario;
    TDBEditC *edtCnaeSecundario;
    TDBEditC *edtCnpjCpf;
    TDBEditC *edtInscricaoEstadualRg;
    TDBEditC *edtInscricaoMunicipal;
    TDBEditC *edtEmail;
    TDBEditC *edtSite;
    TDBLookupComboBoxC *cbRegime;
    QPushButton *btnPesquisaRegime;
    TDBEditC *edtCpfResponsavel;
    TDBEditC *edtCei;
    QPushButton *btnConfirmar;
    QPushButton *btnCancelar;
    QPushButton *btnSuporte;

private:
    TEnterTabC *m_enterTab;
};

// Shows "Emitente" modally and frees it (the issuing-company entry of the main window and the
// login).
void ChamaEmitente();
