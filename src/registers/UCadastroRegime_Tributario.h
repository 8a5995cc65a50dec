/*
 * Declares a register form on the shared base, created for one module and exposing its bound edits
 * publicly.
 */
#pragma once

#include "cFuncoesModuloCadastro.h"

class TDBEditC;

// "Cadastro Regime_Tributário": code, name and rate.
class TFCadastroRegime_Tributario : public TFCadastroRegistro
{
    Q_OBJECT

public:
    explicit TFCadastroRegime_Tributario(TModuloRegistro &Modulo, QWidget *parent = nullptr);

    TDBEditC *edtCodigo;
    TDBEditC *edtNome;
    TDBEditC *edtAliquota;
};
