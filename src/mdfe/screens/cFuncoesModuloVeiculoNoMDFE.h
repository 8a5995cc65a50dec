#pragma once

#include "uCadastroFilhoMDFe.h"

class QPushButton;
class TDBEditC;
class TDBLookupComboBoxC;

// The trailers of a manifest ("Veiculo No MDFE", table veiculonomdfe, key codveiculonomdfe,
// parent codmdfe): at most three, never the manifest's traction vehicle, each vehicle once.
namespace cFuncoesModuloVeiculoNoMDFE {
TModuloFilho &Modulo();
}

// The trailer register: the vehicle by plate, its RENAVAM shown.
class TFCadastroVeiculoNoMDFE final : public TFCadastroFilho
{
    Q_OBJECT

public:
    explicit TFCadastroVeiculoNoMDFE(TModuloFilho &Modulo);

    TDBLookupComboBoxC *dblVeiculo;
    QPushButton *btnPesquisaVeiculo;
    TDBEditC *edtRenavam;

    void FormShow() override;
    void btnPesquisaVeiculoClick();
};
