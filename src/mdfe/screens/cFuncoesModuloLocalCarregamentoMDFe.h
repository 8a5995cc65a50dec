#pragma once

#include "uCadastroFilhoMDFe.h"

class QPushButton;
class TDBLookupComboBoxC;

// The loading places of a manifest ("Local Carregamento", table localcarregamento, key
// codlocalcarregamento, parent codmdfe): each city once.
namespace cFuncoesModuloLocalCarregamentoMDFe {
TModuloFilho &Modulo();
}

class TFCadastroLocalCarregamentoMDFe final : public TFCadastroFilho
{
    Q_OBJECT

public:
    explicit TFCadastroLocalCarregamentoMDFe(TModuloFilho &Modulo);

    TDBLookupComboBoxC *dblCidade;
    QPushButton *btnPesquisaCidade;

    void FormShow() override;
    void btnPesquisaCidadeClick();
};
