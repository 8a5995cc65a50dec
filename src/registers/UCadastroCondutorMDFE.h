#pragma once

#include "cFuncoesModuloCadastro.h"

class TDBComboBoxC;
class TDBEditC;

// "Cadastro Condutor MDFE": name, CPF (checked and masked on leaving it), phone (formatted on
// leaving it) and kind of employment bond.
class TFCadastroCondutorMDFE : public TFCadastroRegistro
{
    Q_OBJECT

public:
    explicit TFCadastroCondutorMDFE(TModuloRegistro &Modulo, QWidget *parent = nullptr);

    TDBEditC *edtCodigo;
    TDBEditC *edtNome;
    TDBEditC *edtCpf;
    TDBEditC *edtTelefone;
    TDBComboBoxC *cbTipoVinculo;
};
