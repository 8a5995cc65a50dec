#pragma once

#include "UCadastroEmpresaTelefones.h"

// "Cadastro Seguradora": name, CNPJ (`cnpj`) and three phones.
class TFCadastroSeguradora : public TFCadastroEmpresaTelefones
{
    Q_OBJECT

public:
    explicit TFCadastroSeguradora(TModuloRegistro &Modulo, QWidget *parent = nullptr);
};
