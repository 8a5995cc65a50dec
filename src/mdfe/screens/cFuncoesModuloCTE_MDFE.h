#pragma once

#include "uCadastroFilhoMDFe.h"

class TDBGridC;
class TFCadastroCTE_MDFE;
class TPainelFiltroDocumentos;

// The CT-e of a manifest ("CT-e MDF-e", table ctemdfe, key codctemdfe, parent codmdfe): picked
// from the authorised CT-e bound for the manifest's unloading state and not on another manifest
// that is not cancelled; rows are never altered. Every change recomputes the manifest's totals.
namespace cFuncoesModuloCTE_MDFE {
TModuloFilho &Modulo();
// Reopens the dialog's CT-e with the unloading state of the manifest and the panel's filter
// (the end date takes in its whole day). Failures are logged and shown.
void FiltraListaCTe(TFCadastroCTE_MDFE &Tela);
// Stores every ticked CT-e in one transaction (a manifest being inserted is stored first), then
// closes the dialog, refreshes the list and recomputes the totals. Nothing ticked, or a failure
// (logged as "Gravar" and shown): nothing is stored and the dialog stays open. True when stored.
bool Gravar(TFCadastroCTE_MDFE &Tela);
// Closes the dialog, with no message.
void Cancelar(TFCadastroCTE_MDFE &Tela);
} // namespace cFuncoesModuloCTE_MDFE

// The queries: the rows of the manifest, and QCTE (over DSCTE) with the CT-e that may be picked,
// each with the tick marcador.
class TDMCTE_MDFE final : public TDMFilho
{
public:
    explicit TDMCTE_MDFE(Connection *conexao);
    ~TDMCTE_MDFE() override;

    DataSet QCTE;
    DataSource DSCTE;
};

// The pick dialog: the filter panel and the ticked grid of the CT-e.
class TFCadastroCTE_MDFE final : public TFCadastroFilho
{
    Q_OBJECT

public:
    explicit TFCadastroCTE_MDFE(TModuloFilho &Modulo);
    ~TFCadastroCTE_MDFE() override;

    TPainelFiltroDocumentos *PainelFiltro;
    TDBGridC *DBGCTe;

    void FormShow() override;
    void BtnConfirmarClick() override;
    void BtnCancelarClick() override;
};

// The list: "Alterar" hidden and disabled, F2 and a double click do nothing.
class TFListaCTE_MDFE final : public TFListaFilho
{
    Q_OBJECT

public:
    explicit TFListaCTE_MDFE(TModuloFilho &Modulo);
};
