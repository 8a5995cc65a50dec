#pragma once

#include "uCadastroPadrao.h"

#include <QString>

class QGroupBox;
class QTabWidget;
class TDBEditC;
class TDBLookupComboBoxC;
class TModuloFilho;

// The manifest register over TDMMDFe's TabMDFe: the header on the top panel, the rest on ten
// tabs. Only the lists of the tab shown exist; each tab change opens its lists and frees the
// others.
class TFCadastroMDFe final : public TFCadastroPadrao
{
    Q_OBJECT

public:
    explicit TFCadastroMDFe(QWidget *parent = nullptr);
    ~TFCadastroMDFe() override;

    QTabWidget *PCPrincipal;
    QTabWidget *PCDocumentos;
    QWidget *TabCondutor;
    QWidget *TabVeiculo;
    QWidget *TabRota;
    QWidget *TabDocumentos;
    QWidget *TabNFE;
    QWidget *TabCTe;
    QWidget *TabTotalizadores;
    QWidget *TabContratante;
    QWidget *TabPedagio;
    QWidget *TabInformacoesAdicionais;
    QWidget *TabSeguro;
    QWidget *TabValores;
    TDBLookupComboBoxC *dblVeiculo;
    TDBEditC *edtCiotCnpjCpf;

    void FormShow() override;
    void FormClose() override;
    void BtnConfirmarClick() override;
    void BtnCancelarClick() override;
    void PCPrincipalChange();
    void PCDocumentosChange();
    void btnPesquisaVeiculoClick();
    void DBEditC15_OnExit();

    // The tab (or inner document tab) whose lists are shown.
    bool AbaAtiva(const QString &Aba) const;

protected:
    bool eventFilter(QObject *objeto, QEvent *evento) override;

private:
    // The document tabs by the manifest's issuer type, the configuration's when it has none.
    void MostraAbasDocumentos();
};

// The manifest register's routines.
namespace cFuncoesCadastroMDFe {
// Makes the register the manifest module's register screen. Called once at start-up.
void Registra();
// The child list shown while the tab `Aba` (a tab's or the inner document tab's name) is the
// one shown, in the control named `Hospedeiro`. The payment and insurance lists are given.
void RegistraListaAba(const QString &Aba, const QString &Hospedeiro, TModuloFilho &Modulo);
void RemoveListaAba(TModuloFilho &Modulo);
// Opens the lists of the tab shown and frees the others.
void ChamaListasFilhas(TFCadastroMDFe &Tela);
void LiberaListasFilhas();
// The manifest module's save, then the list's selector on the last model and series.
bool Gravar(TFCadastroMDFe &Tela, bool FecharCadastro);
// The manifest module's cancel, then closes the register.
void Cancelar(TFCadastroMDFe &Tela);
} // namespace cFuncoesCadastroMDFe
