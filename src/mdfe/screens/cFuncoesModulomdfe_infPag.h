#pragma once

#include "uCadastroFilhoMDFe.h"

class QComboBox;
class QPushButton;
class QTabWidget;
class TDBComboBoxC;
class TDBLookupComboBoxC;

// The payment groups of a manifest ("Mdfe InfPag", table mdfe_infPag, key codmdfe_infpag,
// parent codmdfe): shown in the manifest's tab "Valores". A new group is stored as soon as
// "Novo" is pressed and removed again (its components and instalments with it) when its
// register closes without a successful save.
namespace cFuncoesModulomdfe_infPag {
TModuloFilho &Modulo();
}

// The payment group's register, with the components and instalments lists in its tabs.
class TFCadastromdfe_infPag final : public TFCadastroFilho
{
    Q_OBJECT

public:
    explicit TFCadastromdfe_infPag(TModuloFilho &Modulo);
    ~TFCadastromdfe_infPag() override;

    // Set when the group was saved by "Confirmar".
    bool FConfirmou = false;
    // Set by Novo: the group was stored for this showing, under CodigoCriado.
    bool RegistroNovo = false;
    int CodigoCriado = 0;

    QTabWidget *PageControl1;
    QWidget *TabComponentes;
    QWidget *TabPrazo;
    QWidget *TabBanco;
    TDBLookupComboBoxC *dblContratante;
    QPushButton *btnPesquisaContratante;
    TDBComboBoxC *dbcIndPag;
    QComboBox *cbTpAntecip;
    QComboBox *cbIndAntecipaAdiant;
    TDBLookupComboBoxC *dblInstituicaoPagamento;
    QPushButton *btnPesquisaInstituicao;

    void FormShow() override;
    void FormClose() override;
    void BtnConfirmarClick() override;
    void DSTabelaDataChange();
    void dbcIndPagChange();
    void cbTpAntecipChange();
    void cbIndAntecipaAdiantChange();
    void dblInstituicaoPagamentoExit();
    void btnPesquisaInstituicaoClick();
    void btnPesquisaContratanteClick();

protected:
    bool eventFilter(QObject *objeto, QEvent *evento) override;

private:
    // "Parcelas" only for a term payment.
    void RegraAbaPrazo(const QString &IndPag);
    void RemoveRegistroSeNaoConfirmou();
};
