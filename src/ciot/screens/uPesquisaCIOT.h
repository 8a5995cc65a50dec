#pragma once

#include "uPesquisaPadrao.h"

// The CIOT module's search ("Pesquisa CIOT") over DMCIOT's search query; the key field and
// the module come from the caller. DMCIOT must exist.
class TFPesquisaCIOT : public TFPesquisaPadrao
{
    Q_OBJECT

public:
    explicit TFPesquisaCIOT(QWidget *parent = nullptr);
    ~TFPesquisaCIOT() override;

    void FormShow() override;
};
