#pragma once

#include "uCadastroFilhoMDFe.h"

class QComboBox;
class QPushButton;
class TDBEditC;

// The toll vouchers of a manifest ("Pedágio MDFe", table pedagio, key codpedagio, parent
// codmdfe); a deletion writes no audit row.
namespace cFuncoesModuloPedagio_Mdfe {
TModuloFilho &Modulo();
// Asks for a registered tag and a value, then stores a voucher of kind "01" from the tag at
// once. Failures are logged and shown ("Não foi possível inserir a TAG: ").
void NovoComTag(DataSource *ListaChamada, int CodMDFe);
} // namespace cFuncoesModuloPedagio_Mdfe

// The voucher register; the kind drop-down is kept in step with tpvalepedagio.
class TFCadastroPedagio_Mdfe final : public TFCadastroFilho
{
    Q_OBJECT

public:
    explicit TFCadastroPedagio_Mdfe(TModuloFilho &Modulo);
    ~TFCadastroPedagio_Mdfe() override;

    TDBEditC *edtCnpjFornecedor;
    TDBEditC *edtCnpjResponsavel;
    TDBEditC *edtCpfResponsavel;
    TDBEditC *edtValor;
    QComboBox *cbTipoValePedagio;

    void edtCnpjFornecedorExit();
    void edtCnpjResponsavelExit();
    void cbTipoValePedagioChange();
    void DSTabelaDataChange();
};

// The voucher list with the button "TAG".
class TFListaPedagio_Mdfe final : public TFListaFilho
{
    Q_OBJECT

public:
    explicit TFListaPedagio_Mdfe(TModuloFilho &Modulo);

    QPushButton *btnTag;
};
