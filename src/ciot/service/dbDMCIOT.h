#pragma once

#include "db/DataSet.h"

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
};

// The live data module, or nullptr before CriarDM.
extern TDMCIOT *DMCIOT;
