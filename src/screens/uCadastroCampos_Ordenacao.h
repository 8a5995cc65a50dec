#pragma once

#include "cFuncoesModuloPadrao.h"

#include "db/DataSet.h"
#include "db/DataSource.h"

class Connection;
class TDBCheckBoxC;
class TDBGridC;
class TDBLookupComboBoxC;

// The queries of an ordering's columns (table ordenacaocampo) and their module
// "Campos_Ordenacao"; the duplicate check is within one ordering.
struct TDMCampos_Ordenacao
{
    explicit TDMCampos_Ordenacao(Connection &Conexao);
    ~TDMCampos_Ordenacao();

    DataSet TabCampos_Ordenacao;    // :codordenacaocampo, :codordenacao
    DataSet QListaCampos_Ordenacao; // :codordenacao
    DataSource DSListaCampos_Ordenacao;
    DataSet QCamposGrid; // the calling grid's columns: campo, caption
    DataSource DSCamposGrid;
    TModuloCadastro Modulo;
};

// "Campos Ordenação": the column, chosen among the calling grid's, and whether it sorts
// descending. Confirmar saves and closes.
class TFCadastroCampos_Ordenacao : public TFCadastroModulo
{
    Q_OBJECT

public:
    explicit TFCadastroCampos_Ordenacao(TDMCampos_Ordenacao &DM, QWidget *parent = nullptr);

    int CodigoPai = 0;
    QString CampoPai = QStringLiteral("codordenacao");
    TDBLookupComboBoxC *DBLookupComboBoxC1() const { return m_combo; }
    TDBCheckBoxC *DBCheckBox1() const { return m_decrescente; }

    void FormShow() override;
    void BtnConfirmarClick() override;

private:
    TDMCampos_Ordenacao &m_dm;
    TDBLookupComboBoxC *m_combo;
    TDBCheckBoxC *m_decrescente;
};

namespace ModuloCampos_Ordenacao {
// Fills QCamposGrid with the grid's visible columns (field name and title), sorted by title.
void PreencheCamposGrid(TDMCampos_Ordenacao &DM, const TDBGridC &Grid, bool MySql = false);
// A new column of the ordering at the next position, then the register screen.
void Campos_OrdenacaoNovo(TDMCampos_Ordenacao &DM, DataSource *Lista, int CodOrdenacao,
                          const TChamaCadastro &ChamaCadastro);
} // namespace ModuloCampos_Ordenacao
