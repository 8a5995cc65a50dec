#pragma once

#include "uCadastroFilhoMDFe.h"

class QPushButton;
class TDBLookupComboBoxC;

// The insurance rows of a manifest ("Seguro MDF-e", table seguromdfe, key codseguromdfe,
// parent codmdfe): shown in the manifest's tab "Seguro"; each row embeds its endorsements.
namespace cFuncoesModuloSeguro_MDFE {
TModuloFilho &Modulo();
// Stores an insurance row still being inserted (before its first endorsement) with its
// insertion audit row, in one transaction, and puts it back in edit, so that its register
// checks and saves the rest as usual. Throws what storing throws, nothing stored.
void GravaAntesDasAverbacoes(DataSet &Tab);
}

// The insurance register: a registered policy fills the row; the contractor is required unless
// the issuer is the responsible party.
class TFCadastroSeguro_MDFE final : public TFCadastroFilho
{
    Q_OBJECT

public:
    explicit TFCadastroSeguro_MDFE(TModuloFilho &Modulo);

    TDBLookupComboBoxC *dblcontratante;
    QPushButton *btnPesquisaContratante;
    TDBLookupComboBoxC *dblApolice;
    QPushButton *btnPesquisaApolice;
    QPushButton *btnLimparApolice;
    QWidget *pnAverbacao;

    void FormShow() override;
    void FormClose() override;
    void BtnConfirmarClick() override;
    void BtnCancelarClick() override;
    void DblApoliceCloseUp();
    void BtnPesquisaApoliceClick();
    void BtnLimparApoliceClick();
    void btnPesquisaContratanteClick();
    // Copies the policy's responsible party, number and insurer into the row.
    void AplicaApolice(int Codigo);

private:
    void HabilitaContratante(bool Habilita);
    // The row was being inserted when the register opened and is not saved by Confirmar.
    bool m_inserindo = false;
    qint64 m_chave = 0;
    bool m_confirmou = false;
};
