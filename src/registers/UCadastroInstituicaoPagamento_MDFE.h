#pragma once

#include "cFuncoesModuloCadastro.h"

class TDBCheckBoxC;
class TDBEditC;

// "Cadastro Instituicao de Pagamento MDFe": name (unique regardless of case), CNPJ (checked and
// masked on leaving it, only when not blank), bank, branch, PIX key and the active flag.
class TFCadastroInstituicaoPagamento_MDFE : public TFCadastroRegistro
{
    Q_OBJECT

public:
    explicit TFCadastroInstituicaoPagamento_MDFE(TModuloRegistro &Modulo, QWidget *parent = nullptr);

    // The plain navigation: it moves only a browsed record, so here (always in edit or insert)
    // it saves nothing and changes nothing.
    void BtnPrimeiroClick() override;
    void BtnAnteriorClick() override;
    void BtnProximoClick() override;
    void BtnUltimoClick() override;

    TDBEditC *edtCodigo;
    TDBEditC *edtNome;
    TDBEditC *edtCnpj;
    TDBEditC *edtBanco;
    TDBEditC *edtAgencia;
    TDBEditC *edtChavePix;
    TDBCheckBoxC *chkAtivo;
};
