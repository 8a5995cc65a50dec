#pragma once

#include "db/Query.h"
#include "UListaMDFe.h"
#include "cFuncoesModuloMDFe.h"
#include "dbDMMDFe.h"
#include "uDMConexao.h"

#include <QComboBox>
#include <QDate>
#include <QDateTimeEdit>
#include <QRegularExpression>
#include <QString>

#include <gtest/gtest.h>

#include <memory>

// As the program is before any screen opens: an employee logged in (one of the test's, made
// when the database has none), whose layout of the screen is read and kept.
inline void EntraFuncionarioLista()
{
    ASSERT_NE(DMConexao, nullptr);
    DataSet &logado = DMConexao->QFuncionarioLogado;
    if (logado.Active() && !logado.IsEmpty())
        return;
    Query cria(&DMConexao->DBPostgres);
    cria.SetSQL(QStringLiteral("INSERT INTO funcionario (nome, usuario, senha, administrador, inativo) SELECT 'Ana "
                               "Souza', 'ana', 'Segredo1', true, false WHERE NOT EXISTS (SELECT 1 FROM funcionario "
                               "WHERE usuario = 'ana')"));
    cria.ExecSQL();
    logado.Close();
    logado.ParamByName(QStringLiteral("usuario")).SetAsString(QStringLiteral("ana"));
    logado.ParamByName(QStringLiteral("senha")).SetAsString(QStringLiteral("Segredo1"));
    logado.Open();
    ASSERT_FALSE(logado.IsEmpty());
}

// Opens the manifest list of one model and series, every status of [ini, fim] shown, with the
// manifest `codmdfe` current; `tela` keeps the window.
inline TFListaMDFe &AbreListaMDFe(std::unique_ptr<TFListaMDFe> &tela, int codmodeloserie, int codmdfe,
                                   QDate ini = QDate(2000, 1, 1), QDate fim = QDate(2100, 12, 31))
{
    EntraFuncionarioLista();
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

// The engine's text of a list's result without the heading that names the manifest it went to
// ("Cancelamento do MDF-e nº 7, série 01:"); a text without one comes whole.
inline QString SemCabecalhoDoManifesto(const QString &texto)
{
    static const QRegularExpression cabecalho(QStringLiteral("^[^\r\n]* (do|no) MDF-e nº \\d+, série \\w+:\r\n"));
    return QString(texto).remove(cabecalho);
}
