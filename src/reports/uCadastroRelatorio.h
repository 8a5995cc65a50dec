#pragma once

#include "uCadastroPadrao.h"

#include <QPointer>

#include <array>

class DataSource;
class QAction;
class QMenu;
class QPushButton;
class QTabWidget;
class TCaixaRelatorio;
class TDBEditC;
class TDBGridC;
class TDMRelatorio;
class TGrupoOpcoesRelatorio;

// "Cadastro Relatório": the report row of TabRelatorio with its field rows (page "Campos"),
// filters ("Filtro") and sort keys ("Ordenação"). DGListaModulo is the module list's grid,
// for "Restaurar Campos" (borrowed).
class TFCadastroRelatorio : public TFCadastroPadrao
{
    Q_OBJECT

public:
    explicit TFCadastroRelatorio(TDMRelatorio &DM, QWidget *parent = nullptr);
    ~TFCadastroRelatorio() override;

    QPointer<TDBGridC> DGListaModulo;

    TDBEditC *edtCodigo() const { return m_edtCodigo; }
    TDBEditC *edtNome() const { return m_edtNome; }
    TDBEditC *edtTamanho() const { return m_edtTamanho; }
    TDBGridC *DGListaCampo() const { return m_dgListaCampo; }
    TCaixaRelatorio *cbTotalizar() const { return m_cbTotalizar; }
    TGrupoOpcoesRelatorio *rgFormatacao() const { return m_rgFormatacao; }
    TGrupoOpcoesRelatorio *rgAlinhamento() const { return m_rgAlinhamento; }
    QTabWidget *PageControl() const { return m_paginas; }

    void FormShow() override;
    void BtnConfirmarClick() override;
    void BtnCancelarClick() override;
    void RestaurarCampos();
    // "Totalizar" and " Formatação " only for decimal and calculated fields.
    void HabilitaTotalizar();

private:
    using TRotinaFilho = void (*)(DataSource *ListaChamada, int codrelatorio);
    // "Novo", "Alterar" and "Excluir" of a page's child rows.
    void LigaBotoesFilhos(QWidget *pagina, DataSource *grade, const QString &sufixo,
                          const std::array<TRotinaFilho, 3> &rotinas);
    QWidget *CriaDefinicoes();
    QWidget *CriaPaginaCampos();
    QWidget *CriaGradeSimples(const QString &nome, class DataSource *fonte);

    TDMRelatorio &m_dm;
    TDBEditC *m_edtCodigo;
    TDBEditC *m_edtNome;
    TDBEditC *m_edtTamanho;
    QTabWidget *m_paginas;
    TDBGridC *m_dgListaCampo;
    TDBEditC *m_edtLargura;
    TCaixaRelatorio *m_cbTotalizar;
    TGrupoOpcoesRelatorio *m_rgFormatacao;
    TGrupoOpcoesRelatorio *m_rgAlinhamento;
    QMenu *m_popupCampos;
};
