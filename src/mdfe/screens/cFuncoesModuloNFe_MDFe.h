#pragma once

#include "uCadastroFilhoMDFe.h"

#include <QDate>
#include <functional>

class QButtonGroup;
class QGroupBox;
class QPushButton;
class QStackedWidget;
class TDBEditC;
class TDBGridC;
class TDBLookupComboBoxC;
class TFCadastroNFe_MDFe;
class TPainelFiltroDocumentos;

// The NF-e of a manifest ("NFe MDFe", table nfemdfe, key codnfemdfe, parent codmdfe): an own
// NF-e is a transmitted sale (codvenda, its customer's city), another issuer's holds the typed
// key, values and unloading city. Rows are added and deleted, never altered; every change
// recomputes the manifest's totals.
class TDMNFe_MDFe final : public TDMFilho
{
public:
    explicit TDMNFe_MDFe(Connection *conexao);
    ~TDMNFe_MDFe() override;

    // The sales offered: a blank row (codvenda 0, rank 0) and every sale whose NF-e was
    // transmitted and that no authorised or closed manifest holds; `marcador` is the batch tick.
    DataSet QListaLoockupVendas;
    DataSource DSListaLoockupVendas;
};

class TModuloNFe_MDFe final : public TModuloFilho
{
public:
    TModuloNFe_MDFe();

    TDMNFe_MDFe &DMNFe();

    // Rows are never altered: nothing happens.
    void Alterar(DataSource *ListaChamada, int CodigoPai) override;
    using TModuloFilho::Lista;
    // The "Número NF" combo over the sales lookup, sorted by rank.
    void Lista(TDBLookupComboBoxC &Combo);
    using TModuloFilho::Gravar;
    // "Confirmar": the checks of the mode, the row (or the batch), the totals, the list, the
    // message, the dialog closed. True when saved.
    bool Gravar(TFCadastroNFe_MDFe &Tela);
    // Stores every ticked sale of the (filtered) lookup that this manifest does not hold yet, in
    // one transaction; throws (nothing stored). Returns how many were ticked.
    int GravarLote(TFCadastroNFe_MDFe &Tela);
};

namespace cFuncoesModuloNFe_MDFe {
TModuloNFe_MDFe &Modulo();
}

// The register "NFe MDFe": one own NF-e, one NF-e of another issuer, or a batch of own NF-e.
class TFCadastroNFe_MDFe final : public TFCadastroFilho
{
    Q_OBJECT

public:
    enum Modo { NFePropria = 0, NFeTerceiros = 1, LoteNFePropria = 2 };

    explicit TFCadastroNFe_MDFe(TModuloNFe_MDFe &Modulo);
    ~TFCadastroNFe_MDFe() override;

    QGroupBox *RGInformarDocumentos;
    QButtonGroup *GrupoInformarDocumentos;
    QStackedWidget *PCDocumentos;
    // own NF-e
    TDBLookupComboBoxC *dblNumeroNF;
    TDBEditC *edtDataEmissao, *edtRazaoSocial, *edtCnpjCpf, *edtChaveNFe, *edtCidade;
    // another issuer's NF-e
    TDBEditC *edtChaveAcesso, *edtValorMercadoria, *edtValorTotalNF, *edtPesoBruto;
    TDBLookupComboBoxC *dblCidadeDescarregamento;
    QPushButton *btnPesquisaCidade;
    // batch
    TPainelFiltroDocumentos *PainelFiltro = nullptr;
    TDBGridC *GradeLote;

    // The week the batch page starts on; tests give their own day.
    std::function<QDate()> Hoje = [] { return QDate::currentDate(); };

    int ModoAtual() const;
    // Selects the mode and switches to it, as a click does.
    void SetModo(int modo);

    void FormShow() override;
    void BtnConfirmarClick() override;
    void RGInformarDocumentosClick();
    void FiltraListaNF();
    void AjustaTamanho();
    void btnPesquisaCidadeClick();
    // The batch page's filter text over the sales lookup.
    QString TextoFiltroLote() const;

private:
    void MarcaCampos(bool propria, bool terceiros);
};

class TFListaNFe_MDFe final : public TFListaFilho
{
    Q_OBJECT

public:
    explicit TFListaNFe_MDFe(TModuloFilho &Modulo);

    void BtnAlterarClick() override;
    void DGListaDblClick() override;
};
