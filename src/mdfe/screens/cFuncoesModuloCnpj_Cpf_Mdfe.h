#pragma once

#include "uCadastroFilhoMDFe.h"

class TDBEditC;

// The CNPJ/CPF allowed to download a manifest's XML ("Cnpj Cpf Mdfe", table cnpjcpfmdfe, key
// codcnpjcpfmdfe, parent codmdfe): each once, formatted when valid.
namespace cFuncoesModuloCnpj_Cpf_Mdfe {
TModuloFilho &Modulo();
}

class TFCadastroCnpj_Cpf_Mdfe final : public TFCadastroFilho
{
    Q_OBJECT

public:
    explicit TFCadastroCnpj_Cpf_Mdfe(TModuloFilho &Modulo);

    TDBEditC *edtCpfCnpj;

    void edtCpfCnpjExit();
};
