#pragma once

#include "UCadastroEmpresaTelefones.h"

// "Cadastro Contratante": name, CNPJ or CPF (`cnpjcpf`) and three phones.
class TFCadastroContratante : public TFCadastroEmpresaTelefones
{
    Q_OBJECT

public:
    explicit TFCadastroContratante(TModuloRegistro &Modulo, QWidget *parent = nullptr);
};
