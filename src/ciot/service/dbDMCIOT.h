#pragma once

#include "db/DataSet.h"
#include "db/DataSource.h"

#include <QObject>

// The CIOT module's data module: one instance (DMCIOT), created by TmCIOT::CriarDM, owned by
// the application. Its queries take the main connection each time they are opened.
class TDMCIOT : public QObject
{
    Q_OBJECT
public:
    explicit TDMCIOT(QObject *parent = nullptr);
    ~TDMCIOT() override;

    // One ciot row by the parameter "codciot".
    DataSet TabCIOT;

    // The CIOT list: rows of a period (dataini, datafim) by status, document type, route and
    // provider ("Todos"/"Todas" switch a filter off), newest first.
    DataSet QListaCIOT;
    DataSource DSListaCIOT;
    DataSet QPesquisaCIOT;
    DataSet QListaLoockupCIOT;
    DataSource DSListaLoockupCIOT;
    // The rows of one document (tipo_documento, cod_documento), newest first; the stored
    // request and answer cut at 8000 characters.
    DataSet QListaCiotPorDoc;
    DataSource DSListaCiotPorDoc;

    // Puts the main connection on a query that is not on it.
    static void ConectaCIOT(DataSet &consulta);

private:
    void CriaConsultasListaCIOT();
};

// The live data module, or nullptr before CriarDM.
extern TDMCIOT *DMCIOT;
