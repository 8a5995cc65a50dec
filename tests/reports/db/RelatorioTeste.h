/*
 * Shared ground for the report tests: a helper that answers modal windows, and a fixture with a
 * logged-in company, an issuer and a city list shown in a grid. The helper polls with a timer that
 * keeps running inside the modal window's own event loop, so it must be created before the call
 * that opens the window and outlive it. The fixture chains dataset, data source and grid, and
 * takes them apart from the grid backwards.
 */
#pragma once

#include "DBGridC.h"
#include "EmpresaLogada.h"
#include "RespondedorTeste.h"

#include "CFuncoesModuloRelatorio.h"
#include "report/SaidaRelatorio.h"

#include "db/DataSource.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <functional>
#include <memory>

// Runs `acao` on the next modal window of that object name while the call in between waits
// in its event loop; Atendeu() says whether it came.
class RespostaModalRelatorio
{
public:
    RespostaModalRelatorio(const QString &nome, std::function<void(QWidget &)> acao)
        : m_nome(nome), m_acao(std::move(acao))
    {
        m_relogio.setInterval(10);
        // The timer is also the connection's context, so the lambda and the `this` it captured go
        // away together with the object.
        QObject::connect(&m_relogio, &QTimer::timeout, &m_relogio, [this] {
            QWidget *modal = QApplication::activeModalWidget();
            if (!modal || modal->objectName() != m_nome)
                return;
            // Stopped before `acao` runs, because `acao` may open another window or process
            // events, and a further tick would run it a second time on the same window.
            m_relogio.stop();
            m_atendeu = true;
            m_acao(*modal);
        });
        m_relogio.start();
    }
    bool Atendeu() const { return m_atendeu; }

private:
    QString m_nome;
    std::function<void(QWidget &)> m_acao;
    QTimer m_relogio;
    bool m_atendeu = false;
};

// A company with an issuer, a city list over cidade (its WHERE narrows to :uf, its valor is
// the parameter :valor, marked currency) on a grid, and the report data module on it.
class TesteRelatorio : public TesteComEmpresaLogada
{
protected:
    void SetUp() override
    {
        TesteComEmpresaLogada::SetUp();
        // A skip or fatal failure inside the base SetUp() ends that function alone; without this
        // test the code below would go on without a company.
        if (IsSkipped() || HasFatalFailure())
            return;
        ModuloRelatorio::LiberaDM();
        LimpaSaidasGuardadas();
        Empresa().Executa(QStringLiteral(
            "insert into emitente (codregime, codcidade, razaosocial, nomefantasia, cnpjcpf) "
            "select min(r.codregime), (select codcidade from cidade where codigomunicipio = 3550308), "
            "'TRANSPORTES PANDRIVEL LTDA', 'PANDRIVEL', '11.222.333/0001-81' from regimetributario r"));
        // Reopened so that the table shows the issuer just inserted by SQL.
        Empresa().DM().TabEmitente.Close();
        Empresa().DM().TabEmitente.Open();
        m_lista = std::make_unique<DataSet>(&Empresa().Conexao());
        m_lista->SetSQL(QStringLiteral(
            "select c.codcidade, c.nomecidade, c.uf, c.codigomunicipio, c.exterior, c.regiao, "
            "cast(:valor as double precision) as valor from cidade c where c.uf = :uf order by c.codcidade"));
        m_lista->ParamByName(QStringLiteral("valor")).SetValue(1234.56);
        m_lista->ParamByName(QStringLiteral("uf")).SetValue(QStringLiteral("AC"));
        const std::pair<const char *, const char *> rotulos[] = {
            {"codcidade", "Código"}, {"nomecidade", "Cidade"}, {"uf", "UF"}, {"codigomunicipio", "Código IBGE"},
            {"exterior", "Exterior"}, {"regiao", "Região"}, {"valor", "Valor"}};
        for (const auto &[campo, rotulo] : rotulos)
            m_lista->FieldOptions(QString::fromUtf8(campo)).displayLabel = QString::fromUtf8(rotulo);
        m_lista->FieldOptions(QStringLiteral("exterior")).displayValues = QStringLiteral("Sim;Não");
        // The column flags are what a new report copies: "valor" becomes a money format and
        // "regiao" a field that is not printed.
        m_lista->FieldOptions(QStringLiteral("valor")).currency = true;
        m_lista->FieldOptions(QStringLiteral("regiao")).visible = false;
        m_lista->Open();
        m_fonte.SetDataSet(m_lista.get());
        m_grid = std::make_unique<TDBGridC>();
        m_grid->SetDataSource(&m_fonte);
        m_grid->resize(900, 400);
    }
    // Also runs when SetUp() returned early, hence the test on m_grid. The report module goes
    // first, then the grid lets go of the source and the source of the dataset before each is
    // destroyed.
    void TearDown() override
    {
        ModuloRelatorio::LiberaDM();
        if (m_grid)
            m_grid->SetDataSource(nullptr);
        m_grid.reset();
        m_fonte.SetDataSet(nullptr);
        m_lista.reset();
        LimpaSaidasGuardadas();
        TesteComEmpresaLogada::TearDown();
    }

    int Numero(const QString &sql) { return Empresa().Valor(sql).toInt(); }

    RespondedorTeste m_respondedor;
    std::unique_ptr<DataSet> m_lista;
    DataSource m_fonte;
    std::unique_ptr<TDBGridC> m_grid;
};
