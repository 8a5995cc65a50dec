#pragma once

#include "uCadastroFilhoMDFe.h"

class QPushButton;
class TDBLookupComboBoxC;

// The contractors of a manifest ("Contratante MDF-e", table mdfecontratante, key
// codmdfecontratane, parent codmdfe): each contractor once.
namespace cFuncoesModuloContratante_MDFE {
TModuloFilho &Modulo();
}

class TFCadastroContratante_MDFE final : public TFCadastroFilho
{
    Q_OBJECT

public:
    explicit TFCadastroContratante_MDFE(TModuloFilho &Modulo);

    TDBLookupComboBoxC *dblContratante;
    QPushButton *btnPesquisaContratante;

    void FormShow() override;
    void btnPesquisaContratanteClick();
};
