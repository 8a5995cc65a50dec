#pragma once

#include "cFuncoesModuloCadastro.h"

class TDBCheckBoxC;
class TDBComboBoxC;
class TDBEditC;

// "Cadastro Cidade": code, name, state, IBGE code, abroad and region.
class TFCadastroCidade : public TFCadastroRegistro
{
    Q_OBJECT

public:
    explicit TFCadastroCidade(TModuloRegistro &Modulo, QWidget *parent = nullptr);

    TDBEditC *edtCodigo;
    TDBEditC *edtNome;
    TDBComboBoxC *cbUF;
    TDBEditC *edtCodigoIBGE;
    TDBCheckBoxC *chkExterior;
    TDBComboBoxC *cbRegiao;
};
