#pragma once

#include "cFuncoesModuloCadastro.h"

class TDBEditC;

// "Cadastro Contratante": name, CNPJ or CPF by its digit count (checked and masked on leaving
// it) and three phones (formatted on leaving them).
class TFCadastroContratante : public TFCadastroRegistro
{
    Q_OBJECT

public:
    explicit TFCadastroContratante(TModuloRegistro &Modulo, QWidget *parent = nullptr);

    TDBEditC *edtCodigo;
    TDBEditC *edtNome;
    TDBEditC *edtCnpj;
    TDBEditC *edtTelefone1;
    TDBEditC *edtTelefone2;
    TDBEditC *edtTelefone3;
};
