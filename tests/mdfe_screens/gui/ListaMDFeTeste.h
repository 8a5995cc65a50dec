/*
 * Calls made by the screen reach a MotorMDFeFalso built by the factory that SetUp installs; it
 * writes each action as text into the fixture's ChamadasMotorFalso and returns canned answers. The
 * record belongs to the fixture, so it outlives any engine the screen creates and drops. A test
 * inserts rows with Manifesto, shows them with Lista, picks one with Seleciona and then compares
 * m_motor with what it expects. Codigos and Seleciona read the shared data module's list query, so
 * Lista comes first. TearDown drops the screen before the factory and the data modules.
 */
#pragma once

// The manifest list's GUI tests: a logged-in company with a model and series, the engine
// replaced by one that records what it is asked, and the list shown on a period.

#include "EmpresaLogada.h"
#include "RespondedorTeste.h"
#include "TelaLegivel.h"
#include "TestePdf.h"

#include "UListaMDFe.h"
#include "UValidacaoMDFe.h"
#include "cFuncoesModuloMDFe.h"
#include "db/Connection.h"
#include "db/TravaSessao.h"
#include "dbDMMDFe.h"
#include "motor/qxMDFe.h"
#include "uMotorMDFe.h"
#include "uRespondedorQt.h"

#include "EsperaNaFrente.h"

#include "CFuncoesModuloRelatorio.h"
#include "DBGridC.h"
#include "DBLookupComboBoxC.h"
#include "cFuncoesModuloCadastro.h"
#include "cFuncoesModuloCondutorMDFE.h"
#include "cFuncoesModuloModelo_Serie.h"
#include "report/RelatorioModelo.h"
#include "report/SaidaRelatorio.h"
#include "uFiltroPadrao.h"
#include "uPesquisaPadrao.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QHeaderView>
#include <QImage>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <clocale>

using namespace Qt::StringLiterals;

// What the screens asked of the engine.
struct ChamadasMotorFalso
{
    // Raised by the engine's constructor, so a test can tell whether the screen built one at all.
    int criados = 0;
    QStringList acoes;       // "Transmitir 5 forcar" ...
    QStringList erros;       // the check's findings
    QStringList avisos;
    // Returned as it stands by the check; filling erros alone does not make validation fail.
    bool valido = true;
    bool incluiCondutor = true;
    int condutor = 0; // the driver whose link IncluirCondutor was to store
    // Serves as both message and verdict: VerificarCertificado succeeds exactly when this is
    // empty.
    QString semCertificado;  // why nothing can be signed; empty when it can
    QList<int> certificados; // the manifests whose certificate was checked
    // Kept apart from acoes, so naming a manifest does not disturb comparisons of the action list.
    QStringList nomes;       // the manifest named for the waiting window before each action
};

class MotorMDFeFalso final : public IMotorMDFe
{
public:
    // Keeps a reference, so the record must outlive the engine.
    explicit MotorMDFeFalso(ChamadasMotorFalso &c) : m_c(c) { ++m_c.criados; }

    void NomeiaManifesto(const QString &nome) override { m_c.nomes << nome; }
    void AjustarDefaultsHeader(int cod) override { m_c.acoes << u"AjustarDefaultsHeader %1"_s.arg(cod); }
    bool ValidarMDFeAntesTransmissao(int cod, QStringList &erros, QStringList &avisos) override
    {
        m_c.acoes << u"Validar %1"_s.arg(cod);
        erros = m_c.erros;
        avisos = m_c.avisos;
        return m_c.valido;
    }
    bool VerificarCertificado(int cod, QString &msg) override
    {
        m_c.certificados << cod;
        msg = m_c.semCertificado;
        return msg.isEmpty();
    }
    bool Transmitir(int cod, QString &msg, bool forcar) override
    {
        m_c.acoes << u"Transmitir %1 %2"_s.arg(cod).arg(forcar ? u"forcar"_s : u"normal"_s);
        msg = u"transmitido"_s;
        return true;
    }
    bool Consultar(int cod, const QString &chave, QString &msg) override
    {
        m_c.acoes << u"Consultar %1 %2"_s.arg(cod).arg(chave);
        msg = u"consultado"_s;
        return true;
    }
    bool StatusServico(QString &msg) override
    {
        m_c.acoes << u"StatusServico"_s;
        msg = u"107 - Servico em Operacao"_s;
        return true;
    }
    bool Cancelar(int cod, const QString &just, QString &msg) override
    {
        m_c.acoes << u"Cancelar %1 %2"_s.arg(cod).arg(just);
        msg = u"cancelado"_s;
        return true;
    }
    bool Encerrar(int cod, const QDateTime &quando, QString &msg) override
    {
        // Written to the second, for example "Encerrar 5 2026-03-04 10:00:00", so the chosen
        // closing time can be compared exactly.
        m_c.acoes << u"Encerrar %1 %2"_s.arg(cod).arg(quando.toString(u"yyyy-MM-dd hh:mm:ss"_s));
        msg = u"encerrado"_s;
        return true;
    }
    bool IncluirCondutor(int cod, const QString &nome, const QString &cpf, QString &msg, int condutor) override
    {
        // The two-argument arg() fills %2 and %3 in one pass, so a percent marker inside the name
        // is not replaced again.
        m_c.acoes << u"IncluirCondutor %1 %2 %3"_s.arg(cod).arg(nome, cpf);
        m_c.condutor = condutor;
        // The text is the same whether incluiCondutor is true or false; a screen has to go by the
        // result, not by the message.
        msg = u"incluído; falha na impressão"_s;
        return m_c.incluiCondutor;
    }
    bool Imprimir(int cod, QString &msg) override
    {
        m_c.acoes << u"Imprimir %1"_s.arg(cod);
        msg = u"impresso"_s;
        return true;
    }
    bool EnviarEmail(int cod, const QString &para, const QString &, QString &msg) override
    {
        m_c.acoes << u"EnviarEmail %1 %2"_s.arg(cod).arg(para);
        msg = u"enviado"_s;
        return true;
    }
    bool SalvarXmlEncerramento(int cod, const QString &pasta, QString &msg) override
    {
        m_c.acoes << u"SalvarXmlEncerramento %1 %2"_s.arg(cod).arg(pasta);
        msg = u"salvo"_s;
        return true;
    }
    bool ImprimirEncerramento(int cod, QString &msg) override
    {
        m_c.acoes << u"ImprimirEncerramento %1"_s.arg(cod);
        // Fixed failure, which gives tests a refused action without any setup.
        msg = u"falhou"_s;
        return false;
    }

private:
    ChamadasMotorFalso &m_c;
};

// Runs `acao` on the modal window named `nome` once it shows; closes any left open.
inline void NoModalMDFe(const QString &nome, std::function<void(QWidget &)> acao, int tentativas = 200)
{
    // Must be called before the click that opens the window, since a modal exec() blocks the
    // caller and only timers still run. It looks every 5 ms and re-arms with one try fewer, about
    // one second in all by default. When the tries run out it gives up silently, so a test has to
    // check for itself that acao ran.
    QTimer::singleShot(5, qApp, [=] {
        QWidget *tela = QApplication::activeModalWidget();
        if (!tela || tela->objectName() != nome) {
            if (tentativas > 0)
                NoModalMDFe(nome, acao, tentativas - 1);
            return;
        }
        acao(*tela);
        // The action may have closed the window but must not destroy it, because tela is read
        // again here.
        if (tela->isVisible())
            if (auto *padrao = qobject_cast<TTelaPadrao *>(tela))
                padrao->Fecha();
    });
}

class ListaMDFeTest : public TesteComEmpresaLogada
{
protected:
    void SetUp() override
    {
        TesteComEmpresaLogada::SetUp();
        // TearDown still runs after this early return, so it has to cope with a half-built
        // fixture.
        if (IsSkipped() || HasFailure())
            return;
        // The lambda captures this, which is why TearDown replaces the factory before the fixture
        // goes away.
        DefineFabricaMotorMDFe([this](bool) { return std::make_unique<MotorMDFeFalso>(m_motor); });
        Empresa().Executa(u"insert into configuracaomdfe (tipoemitente) values ('')"_s);
        m_modelo = Inteiro(u"insert into modeloserie (modelo, serie) values ('58', '1') returning codmodeloserie"_s);
    }
    void TearDown() override
    {
        m_tela.reset();
        DefineFabricaMotorMDFe({});
        cFuncoesModuloMDFe::LiberaDM();
        cFuncoesModuloModelo_Serie::Modulo().LiberaDM();
        cFuncoesModuloCondutorMDFE::Modulo().LiberaDM();
        TesteComEmpresaLogada::TearDown();
    }
    int Inteiro(const QString &sql) { return Empresa().Valor(sql).toInt(); }
    int Manifesto(int numero, const QString &emissao, const QString &status = {})
    {
        const int cod = Inteiro(u"insert into mdfe (codmodeloserie, numerodfe, datahoraemissao, qtdnfe, qtdcte, "
                                u"pesobruto, valormercadoria) values (%1, %2, '%3', 1, 1, 10, 100) "
                                u"returning codmdfe"_s.arg(m_modelo).arg(numero).arg(emissao));
        // A null status, the default, leaves the manifest without an xmlmdfe row; an empty but
        // non-null one still writes a row.
        if (!status.isNull())
            Empresa().Executa(u"insert into xmlmdfe (codmdfe, status) values (%1, '%2')"_s.arg(cod).arg(status));
        return cod;
    }
    // The list shown on the period and status given; modal, as the main window shows it, when asked.
    TFListaMDFe &Lista(const QDate &ini, const QDate &fim, const QString &status = u"Todos"_s, bool modal = false)
    {
        // On a second call the new screen is constructed before the old one is destroyed.
        m_tela = std::make_unique<TFListaMDFe>();
        m_tela->Parametros[1] = {u"codmodeloserie"_s, QString::number(m_modelo)};
        // Qt ignores a modality change on a visible window, so this has to precede show().
        if (modal)
            m_tela->setWindowModality(Qt::ApplicationModal);
        m_tela->show();
        // Held true while the three filters change, then lowered so that AplicaFiltros runs once
        // with all of them in place.
        m_tela->FLoadingFilters = true;
        m_tela->dtIni->setDate(ini);
        m_tela->dtFim->setDate(fim);
        m_tela->cbStatus->setCurrentText(status);
        m_tela->FLoadingFilters = false;
        m_tela->AplicaFiltros();
        return *m_tela;
    }
    QList<int> Codigos()
    {
        QList<int> codigos;
        // Read by row index instead of First/Next, in the order the query returned.
        DataSet &q = cFuncoesModuloMDFe::DM().QListaMDFe;
        for (int i = 0; i < q.RecordCount(); ++i)
            codigos << q.ValorNaLinha(i, q.FieldByName(u"codmdfe"_s).Index()).toInt();
        return codigos;
    }
    // A failed ASSERT returns from this helper only; the calling test carries on with the failure
    // recorded.
    void Seleciona(int cod) { ASSERT_TRUE(cFuncoesModuloMDFe::DM().QListaMDFe.Locate(u"codmdfe"_s, cod)); }

    int m_modelo = 0;
    ChamadasMotorFalso m_motor;
    RespondedorTeste m_respondedor;
    std::unique_ptr<TFListaMDFe> m_tela;
};

