#pragma once

#include "ConexaoTeste.h"

#include "db/DataSet.h"
#include "db/DataSource.h"

#include <QApplication>
#include <QTest>
#include <QWidget>

#include <memory>

// Shows a window and makes it the active one, so focus moves as a user's would.
inline bool MostraAtiva(QWidget &janela)
{
    janela.show();
    QApplication::setActiveWindow(&janela);
    janela.activateWindow();
    return QTest::qWaitForWindowActive(&janela);
}

// A dataset over one statement of the test database, with its data source.
struct DadosTeste
{
    std::unique_ptr<Connection> conexao;
    std::unique_ptr<DataSet> ds;
    DataSource fonte;

    DadosTeste(const BancoTeste &banco, const QString &sql)
        : conexao(ConexaoDeTeste(banco)), ds(std::make_unique<DataSet>(conexao.get()))
    {
        ds->SetSQL(sql);
    }
    ~DadosTeste() { fonte.SetDataSet(nullptr); }

    void Abre()
    {
        ds->Open();
        fonte.SetDataSet(ds.get());
    }
};
