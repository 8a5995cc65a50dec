#include "uPesquisaCIOT.h"

#include "db/DataSource.h"
#include "service/dbDMCIOT.h"

#include <QPushButton>

using namespace Qt::StringLiterals;

TFPesquisaCIOT::TFPesquisaCIOT(QWidget *parent) : TFPesquisaPadrao(parent)
{
    setObjectName(u"FPesquisaCIOT"_s);
    setWindowTitle(u"Pesquisa CIOT"_s);
    resize(911, 443);
    for (QPushButton *b : {BtnAlterar(), BtnNovo(), BtnImprimir()})
        b->hide();
    if (DMCIOT)
        DSPesquisa()->SetDataSet(&DMCIOT->QPesquisaCIOT);
}

TFPesquisaCIOT::~TFPesquisaCIOT()
{
    DSPesquisa()->SetDataSet(nullptr);
}

void TFPesquisaCIOT::FormShow()
{
    if (DMCIOT)
        TDMCIOT::ConectaCIOT(DMCIOT->QPesquisaCIOT);
    TFPesquisaPadrao::FormShow();
}
