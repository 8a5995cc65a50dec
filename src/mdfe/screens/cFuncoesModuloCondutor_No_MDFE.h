#pragma once

#include "uCadastroFilhoMDFe.h"

class QPushButton;
class TDBLookupComboBoxC;

// The drivers of a manifest ("Condutor no MDFE", table condutornomdfe, key codcondutornomdfe,
// parent codmdfe): at most ten, each driver once.
namespace cFuncoesModuloCondutor_No_MDFE {
TModuloFilho &Modulo();
}

class TFCadastroCondutor_No_MDFE final : public TFCadastroFilho
{
    Q_OBJECT

public:
    explicit TFCadastroCondutor_No_MDFE(TModuloFilho &Modulo);

    TDBLookupComboBoxC *dblCondutor;
    QPushButton *btnPesquisaCondutor;

    void FormShow() override;
    void btnPesquisaCondutorClick();
};
