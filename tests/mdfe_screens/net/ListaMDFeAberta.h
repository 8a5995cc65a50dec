#pragma once

#include "UListaMDFe.h"
#include "cFuncoesModuloMDFe.h"
#include "dbDMMDFe.h"

#include <QComboBox>
#include <QDate>
#include <QDateTimeEdit>
#include <QString>

#include <gtest/gtest.h>

#include <memory>

// Opens the manifest list of one model and series, every status of [ini, fim] shown, with the
// manifest `codmdfe` current; `tela` keeps the window.
inline TFListaMDFe &AbreListaMDFe(std::unique_ptr<TFListaMDFe> &tela, int codmodeloserie, int codmdfe,
                                   QDate ini = QDate(2000, 1, 1), QDate fim = QDate(2100, 12, 31))
{
    tela = std::make_unique<TFListaMDFe>();
    tela->Parametros[1] = {QStringLiteral("codmodeloserie"), QString::number(codmodeloserie)};
    tela->show();
    tela->FLoadingFilters = true;
    tela->dtIni->setDate(ini);
    tela->dtFim->setDate(fim);
    tela->cbStatus->setCurrentText(QStringLiteral("Todos"));
    tela->FLoadingFilters = false;
    tela->AplicaFiltros();
    EXPECT_TRUE(cFuncoesModuloMDFe::DM().QListaMDFe.Locate(QStringLiteral("codmdfe"), codmdfe));
    return *tela;
}
