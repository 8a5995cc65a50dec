#pragma once

#include "cFuncoesModuloCadastro.h"

class TDBCheckBoxC;
class TDBEditC;

// "Cadastro Modelo Série": code, model, series, subseries, next number and manual-note flag.
class TFCadastroModelo_Serie : public TFCadastroRegistro
{
    Q_OBJECT

public:
    explicit TFCadastroModelo_Serie(TModuloRegistro &Modulo, QWidget *parent = nullptr);

    TDBEditC *edtCodigo;
    TDBEditC *edtModelo;
    TDBEditC *edtSerie;
    TDBEditC *edtSubserie;
    TDBEditC *edtNumeroInicio;
    TDBCheckBoxC *chkNotaManual;
};
