#pragma once

#include "cFuncoesModuloCadastro.h"

class TDBEditC;

// A register of a company by name and CNPJ (or CPF by its digit count; checked and masked on
// leaving it) with three phones (formatted on leaving them): the key shown, not editable.
class TFCadastroEmpresaTelefones : public TFCadastroRegistro
{
    Q_OBJECT

public:
    TFCadastroEmpresaTelefones(TModuloRegistro &Modulo, const QString &Titulo, const QString &CampoCodigo,
                               const QString &CampoCnpj, QWidget *parent = nullptr);

    TDBEditC *edtCodigo;
    TDBEditC *edtNome;
    TDBEditC *edtCnpj;
    TDBEditC *edtTelefone1;
    TDBEditC *edtTelefone2;
    TDBEditC *edtTelefone3;
};
