#pragma once

#include "db/Param.h"

#include <QComboBox>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QObject>
#include <QPushButton>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <vector>

class DataSet;

// The kinds of column a search offers operators for.
enum class TGrupoCampo { Texto, Numero, Data, Booleano, Nenhum };
TGrupoCampo GrupoDoTipo(FieldType tipo);
// The operators offered for a kind of column (none for Booleans).
QStringList OperadoresDoGrupo(TGrupoCampo grupo);

// A visible column as the search sees it.
struct TCampoPesquisa
{
    QString rotulo;   // display label, sort arrows removed
    QString origem;   // the column in SQL
    TGrupoCampo grupo = TGrupoCampo::Texto;
};

// The search condition for a text typed over a column ("Todos": every column) with an
// operator; empty when nothing applies. Values are quoted for the dialect (MySQL escapes
// backslashes too); numbers and dates are checked before they reach the text.
QString CondicaoPesquisa(const std::vector<TCampoPesquisa> &campos, const QString &campoPesquisar,
                         const QString &operador, const QString &texto, bool mysql = false);
// The terms of a search text: split at blanks and "*", "|a b|" keeping blanks; no empty ones.
QStringList TermosPesquisa(const QString &texto);
// A display label without the sort arrows " ↓" and " ↑".
QString RotuloLimpo(const QString &rotulo);

// The column each field of the open query stands for, one per field in field order: the
// origin set on the field, else its item of the select list of `sql` (by position when the list
// names every column, else by name), else its name. A result name alone fails in a condition
// when it is an alias or a column that two joined tables share.
QStringList OrigensDosCampos(const DataSet &consulta, const QString &sql, bool mysql);

// The page arithmetic of a load.
struct TPaginas
{
    int paginaTotal = 0;
    int registroInicial = 0;
    int registroFinal = 0;
    std::array<int, 5> botoes{};   // page of each button; < 1 or > total: empty and disabled
};
TPaginas CalculaPaginas(int totalRegistros, int paginaAtual, int itensPorPagina);

// Turns a list query into pages: counts the matching rows, fetches one page with LIMIT and
// OFFSET ordered by CampoOrdenacao, narrows it by a search, and keeps the page buttons,
// labels, page-size list and search controls of a screen in step. Everything it is given is
// borrowed. Searches and sorts write each field's origin, the column of the statement it stands
// for (see OrigemDoCampo).
class TPaginacao : public QObject
{
    Q_OBJECT

public:
    using TTarvPreencherParametros = std::function<void()>;
    using TTarvDepoisdeAbrirLista = std::function<void()>;

    explicit TPaginacao(QObject *parent = nullptr);

    DataSet *Query() const { return m_query; }
    void SetQuery(DataSet *query) { m_query = query; }
    QLabel *LbRegistros() const { return m_lbRegistros; }
    void SetLbRegistros(QLabel *rotulo) { m_lbRegistros = rotulo; }
    QLabel *LbPagina() const { return m_lbPagina; }
    void SetLbPagina(QLabel *rotulo) { m_lbPagina = rotulo; }
    QComboBox *CbCampoPesquisa() const { return m_cbCampo; }
    void SetCbCampoPesquisa(QComboBox *lista);
    QComboBox *CbOperadorPesquisa() const { return m_cbOperador; }
    void SetCbOperadorPesquisa(QComboBox *lista);
    QLineEdit *EdtPesquisa() const { return m_edtPesquisa; }
    void SetEdtPesquisa(QLineEdit *edit);
    QComboBox *CbLimit() const { return m_cbLimit; }
    void SetCbLimit(QComboBox *lista);
    QPushButton *BtnPg(int numero) const { return m_botoes.at(std::size_t(numero - 1)).data(); }
    void SetBtnPg(int numero, QPushButton *botao);

    TTarvPreencherParametros PreencherParametros;
    TTarvDepoisdeAbrirLista DepoisAbrirLista;

    const QString &FundoEdtPesquisa() const { return m_fundoEdtPesquisa; }
    void SetFundoEdtPesquisa(const QString &texto);
    QString CampoPesquisar = QStringLiteral("Todos");
    QString OperadorPesquisa;
    QString TextoPesquisar;
    QString CampoOrdenacao;
    QString TextoTotalRegistros;
    QString TextoTotalPagina;
    QString TextoCampoOrdenado;
    int ItensPorPaginaDefault = 0;

    QString SqlOriginal;
    int TotalRegistros = 0;
    int PaginaAtual = 0;
    int PaginaTotal = 0;
    int RegistroInicial = 0;
    int RegistroFinal = 0;
    QString CampoPesquisaPadrao;
    QString OperadorPadrao;
    QString OrdenacaoPadrao;

    // The number typed or chosen in CbLimit, else ItensPorPaginaDefault, else 25.
    int ItensPorPagina() const;

    // Loads the current page. Throws what the database throws.
    void AbrirLista();
    // Searches with the edit's text from page 1.
    void AdicionaPesquisa();
    void Ir_Primeira();
    void Ir_Anterior();
    void Ir_Proxima();
    void Ir_Ultima();
    // Puts SqlOriginal back into the query.
    void RestoreSqlQuery();
    // The column of the statement a field of the last open stands for ("c.nomecidade" for
    // "c.nomecidade AS cidade"), for conditions and ORDER BY; the field name when unknown.
    QString OrigemDoCampo(const QString &campo) const;

    // The handlers of the search controls (the controls call them on a change made by the user).
    void CampoEscolhido();
    void OperadorEscolhido();

private:
    void AplicaPadroes();
    void DefineOrdenacaoInicial();
    void AplicaPesquisa();
    void ContaRegistros();
    void MostraPaginas();
    void PreencheColunas();
    const std::vector<TCampoPesquisa> &CamposVisiveis();
    QStringList LeOrigens();
    void PreparaSql();
    void ConheceCampos();
    void VaiParaPagina(int pagina);
    bool MySql() const;

    DataSet *m_query = nullptr;
    QString m_fundoEdtPesquisa;
    QPointer<QLabel> m_lbRegistros;
    QPointer<QLabel> m_lbPagina;
    QPointer<QComboBox> m_cbCampo;
    QPointer<QComboBox> m_cbOperador;
    QPointer<QLineEdit> m_edtPesquisa;
    QPointer<QComboBox> m_cbLimit;
    std::array<QPointer<QPushButton>, 5> m_botoes;
    std::array<int, 5> m_paginasBotoes{};
    std::vector<TCampoPesquisa> m_campos;   // the visible fields of the last open
    QHash<QString, QString> m_origens;      // case-folded field name -> origin, every field
};
