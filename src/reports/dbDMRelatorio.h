#pragma once

#include "db/DataSet.h"
#include "db/DataSource.h"
#include "db/Query.h"

// The report data module: the definitions of the user-defined reports and the data of the
// report being printed, all on the main connection (DMConexao). Created by the first report
// routine (CriarDM) and kept until the program ends.
class TDMRelatorio
{
public:
    TDMRelatorio();
    ~TDMRelatorio();
    TDMRelatorio(const TDMRelatorio &) = delete;
    TDMRelatorio &operator=(const TDMRelatorio &) = delete;

    // Printing (all by :codrelatorio).
    DataSet QRelatorio;           // the report row
    DataSet QCampos;              // its visible fields by posicao
    DataSet QFiltro;              // its filters, by key
    DataSet QOrdenacao;           // its sort keys by posicao
    DataSet QListaCampoCalcular;  // visible number fields by caption (codrelatoriocampo, campo, caption)
    DataSet QImprimeRelatorio;    // the report's data; its statement is set at print time
    DataSource DSImprimeRelatorio;

    // Definitions.
    DataSet QListaRelatorio;      // :modulo
    DataSource DSListaRelatorio;
    DataSet QPesquisaRelatorio;   // :modulo
    DataSource DSPesquisaRelatorio;
    DataSet TabRelatorio;         // :codrelatorio, the key drawn on append
    DataSource DSTabRelatorio;
    DataSet TabCampo;             // the field rows, each post written at once
    DataSource DSTabCampo;
    DataSet QListaFiltro;
    DataSource DSListaFiltro;
    DataSet QListaOrdenacao;
    DataSource DSListaOrdenacao;
    DataSet TabCampoCalculado;    // :codrelatoriocampo, :codrelatorio
    DataSet TabFiltro;            // :codrelatoriofiltro, :codrelatorio
    DataSet TabOrdenacaoRelatorio;// :codrelatorioordenacao, :codrelatorio
    DataSet QListaCamposFiltro;
    DataSource DSListaCamposFiltro;
    DataSet QListaCamposOrdenacao;
    DataSource DSListaCamposOrdenacao;
    DataSource DSListaCampoCalcular;
    Query QUltimaPosicao;
    Query QUltimaPosicaoOrdenacao;
    Query QComando;               // no statement: the routines set it

    // The orientation of the report in TabRelatorio is landscape (also with no report there).
    bool TabRelatorioPaisagem() const;
    // Its font size as typed (0 with no report there or none typed).
    int TabRelatorioTamanhoFonte() const;

private:
    void PreparaImpressao();
    void PreparaDefinicoes();
    void PreparaFilhos();
};
