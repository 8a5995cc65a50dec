#pragma once

#include "cFuncoesModuloCadastro.h"

class TDBEditC;

// "Cadastro Seguradora": name, CNPJ (checked and masked on leaving it) and three phones
// (formatted on leaving them).
class TFCadastroSeguradora : public TFCadastroRegistro
{
    Q_OBJECT

public:
    explicit TFCadastroSeguradora(TModuloRegistro &Modulo, QWidget *parent = nullptr);

    TDBEditC *edtCodigo;
    TDBEditC *edtNome;
    TDBEditC *edtCnpj;
    TDBEditC *edtTelefone1;
    TDBEditC *edtTelefone2;
    TDBEditC *edtTelefone3;
};
