#include "dbDMCIOT.h"

#include "uDM1.h"

using namespace Qt::StringLiterals;

TDMCIOT *DMCIOT = nullptr;

TDMCIOT::TDMCIOT(QObject *parent) : QObject(parent)
{
    setObjectName(u"DMCIOT"_s);
    TabCIOT.SetSQL(u"select * from ciot where codciot = :codciot"_s);
    DMCIOT = this;
    CriaConsultasListaCIOT();
}

TDMCIOT::~TDMCIOT()
{
    DSListaCIOT.SetDataSet(nullptr);
    DSListaLoockupCIOT.SetDataSet(nullptr);
    DSListaCiotPorDoc.SetDataSet(nullptr);
    if (DMCIOT == this)
        DMCIOT = nullptr;
}

void TDMCIOT::ConectaCIOT(DataSet &consulta)
{
    // An open query stays as it is on the main connection; one left on a connection that is gone
    // (its rows still there) moves to it and is closed.
    Connection *principal = TDM1::GetConn();
    if (consulta.GetConnection() != principal)
        consulta.SetConnection(principal);
}
