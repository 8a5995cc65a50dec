#include "dbDMCIOT.h"

using namespace Qt::StringLiterals;

TDMCIOT *DMCIOT = nullptr;

TDMCIOT::TDMCIOT(QObject *parent) : QObject(parent)
{
    setObjectName(u"DMCIOT"_s);
    TabCIOT.SetSQL(u"select * from ciot where codciot = :codciot"_s);
    DMCIOT = this;
}

TDMCIOT::~TDMCIOT()
{
    if (DMCIOT == this)
        DMCIOT = nullptr;
}
