#pragma once

#include "uCadastroPadrao.h"

class QLineEdit;
class QStackedWidget;
class TCaixaRelatorio;
class TDBComboBoxC;
class TDBEditC;
class TDBLookupComboBoxC;
class TDBMemoC;
class TDMRelatorio;

// "Cadastro Campo": a calculated column (TabCampoCalculado): its caption, and its formula,
// to which "Lista de Campos" adds a number field's caption between double quotes.
class TFCadastroCampoCalculado : public TFCadastroBasicoPadrao
{
    Q_OBJECT

public:
    explicit TFCadastroCampoCalculado(TDMRelatorio &DM, QWidget *parent = nullptr);
    ~TFCadastroCampoCalculado() override;

    TDBEditC *edtCampo() const { return m_edtCampo; }
    TDBLookupComboBoxC *dblListaCampos() const { return m_dblListaCampos; }
    TDBMemoC *mmFormula() const { return m_mmFormula; }
    void BtnConfirmarClick() override;
    void BtnCancelarClick() override;
    void BtnAdicionarClick();

private:
    TDMRelatorio &m_dm;
    TDBEditC *m_edtCampo;
    TDBLookupComboBoxC *m_dblListaCampos;
    TDBMemoC *m_mmFormula;
};

// "Cadastro Filtro": a filter (TabFiltro): the field, and on the page of its type the
// operator and the default value.
class TFCadastroFiltro : public TFCadastroBasicoPadrao
{
    Q_OBJECT

public:
    explicit TFCadastroFiltro(TDMRelatorio &DM, QWidget *parent = nullptr);
    ~TFCadastroFiltro() override;

    TDBLookupComboBoxC *dblCampo() const { return m_dblCampo; }
    QStackedWidget *Paginas() const { return m_paginas; }
    // The page on show: TabInteiroFloat, TabString or TabDate.
    QString PaginaAtual() const;
    TDBComboBoxC *cbFiltro() const;
    QLineEdit *edtInteiro() const { return m_edtInteiro; }
    QLineEdit *edtString() const { return m_edtString; }
    QLineEdit *edtDate() const { return m_edtDate; }

    void FormShow() override;
    void BtnConfirmarClick() override;
    void BtnCancelarClick() override;
    // Shows the page of the chosen field's type and clears its value.
    void CampoEscolhido();

protected:
    bool eventFilter(QObject *alvo, QEvent *evento) override;

private:
    QWidget *CriaPagina(const QString &nome, const QStringList &filtros, QLineEdit *&valor);
    QString TipoEscolhido() const;
    void MostraPaginaDoTipo(const QString &tipo);

    TDMRelatorio &m_dm;
    TDBLookupComboBoxC *m_dblCampo;
    QStackedWidget *m_paginas;
    QLineEdit *m_edtInteiro = nullptr;
    QLineEdit *m_edtString = nullptr;
    QLineEdit *m_edtDate = nullptr;
};

// "Ordenação": a sort key (TabOrdenacaoRelatorio): the field and "Decrescente".
class TFCadastroOrdenacaoRelatorio : public TFCadastroBasicoPadrao
{
    Q_OBJECT

public:
    explicit TFCadastroOrdenacaoRelatorio(TDMRelatorio &DM, QWidget *parent = nullptr);
    ~TFCadastroOrdenacaoRelatorio() override;

    TDBLookupComboBoxC *dblCampo() const { return m_dblCampo; }
    TCaixaRelatorio *cbDecrescente() const { return m_cbDecrescente; }
    void BtnConfirmarClick() override;
    void BtnCancelarClick() override;

private:
    TDMRelatorio &m_dm;
    TDBLookupComboBoxC *m_dblCampo;
    TCaixaRelatorio *m_cbDecrescente;
};
