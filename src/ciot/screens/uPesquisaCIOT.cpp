/*
 * Sets up a search window on top of the base search form: the constructor points the base's data
 * source at a query owned by DMCIOT and defines the grid columns, showing connects that query
 * before the base handler runs, and destruction detaches it.
 */
#include "uPesquisaCIOT.h"

#include "ColunasGradeCIOT.h"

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
    // Without DMCIOT the window still builds, but its source gets no dataset here.
    if (DMCIOT)
        DSPesquisa()->SetDataSet(&DMCIOT->QPesquisaCIOT);
    DefineColunasGradeCIOT(*DGLista(), {{u"codciot", u"Código", 7},
                                        {u"numero_ciot", u"Número CIOT", 18},
                                        {u"status", u"Status", 11},
                                        {u"tipo_documento", u"Documento", 8},
                                        {u"cod_documento", u"Nº Doc.", 8}});
}

TFPesquisaCIOT::~TFPesquisaCIOT()
{
    // The query is DMCIOT's, not this window's, so the source lets go of it before the base class
    // is torn down.
    DSPesquisa()->SetDataSet(nullptr);
}

void TFPesquisaCIOT::FormShow()
{
    if (DMCIOT)
        TDMCIOT::ConectaCIOT(DMCIOT->QPesquisaCIOT);
    TFPesquisaPadrao::FormShow();
}
