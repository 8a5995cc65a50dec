#pragma once

#include "db/DataSet.h"
#include "db/DataSource.h"
#include "db/Query.h"

class Connection;

// The manifest module's queries on the main connection.
class TDMMDFe
{
public:
    explicit TDMMDFe(Connection *conexao);
    ~TDMMDFe();
    TDMMDFe(const TDMMDFe &) = delete;
    TDMMDFe &operator=(const TDMMDFe &) = delete;

    Connection *Conexao() const { return m_conexao; }

    DataSet QListaMDFe; // one row per manifest of a model and series in a period (cached)
    DataSource DSListaMDFe;
    DataSet QPesquisaMDFe;
    DataSet QCondutor;
    DataSet TabMDFe; // the manifest being created or edited (cached)
    DataSource DSTabMDFe;
    DataSet TabConfiguracaoMDFe; // the MDF-e configuration, its first row (cached)
    DataSource DSConfiguracaoMDFe;
    DataSet QModeloSerie; // the list's model-and-series choices
    DataSource DSModeloSerie;
    Query QUltimoMDFE;
    Query QNumeroMDFE;
    Query QTotaisMDFE;

private:
    Connection *m_conexao;
};
