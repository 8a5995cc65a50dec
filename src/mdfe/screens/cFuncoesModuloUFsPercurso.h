#pragma once

#include "uCadastroFilhoMDFe.h"

class TDBComboBoxC;

// The route states of a manifest ("UFs Percurso", table ufspercurso, key codufspercurso, parent
// codmdfe): never the manifest's origin or unloading state; a new one not already on the route.
namespace cFuncoesModuloUFsPercurso {
TModuloFilho &Modulo();
}

class TFCadastroUFsPercurso final : public TFCadastroFilho
{
    Q_OBJECT

public:
    explicit TFCadastroUFsPercurso(TModuloFilho &Modulo);

    TDBComboBoxC *dbcUFPercurso;
};
