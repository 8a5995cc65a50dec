/*
 * Creates the data modules before the login that uses them, and goes on to the main window only if
 * the login is accepted. The objects are members, so the destructor can clean up after either
 * ending.
 */
#include "uInicio.h"

#include "dbDMListaBancos.h"
#include "qxPoolQuery.h"
#include "uDM1.h"
#include "uDMConexao.h"
#include "uDMUteis.h"
#include "uLogin.h"
#include "uPrincipal.h"
#include "uTitulo.h"

#include <QApplication>

using namespace Qt::StringLiterals;

TInicio::TInicio()
    : AtualizaAposLogin([](const QSqlDatabase &banco) { return VerificaAtualizacao(banco); })
{
}

TInicio::~TInicio()
{
    // Windows go before the data modules they use. The pool must let go of DBPostgres while
    // m_conexao still owns it; after a refused login m_conexao is already null.
    m_principal.reset();
    m_login.reset();
    if (m_conexao)
        TqxPoolQuery::LiberarConexao(&m_conexao->DBPostgres);
    TqxPoolQuery::Finalizar();
    m_uteis.reset();
    m_conexao.reset();
    m_listaBancos.reset();
    m_dm1.reset();
}

int TInicio::Executa()
{
    m_dm1 = std::make_unique<TDM1>();
    m_listaBancos = std::make_unique<TDMListaBancos>();
    m_conexao = std::make_unique<TDMConexao>();
    m_uteis = std::make_unique<TDMUteis>();
    m_login = std::make_unique<TFLogin>();
    m_login->setWindowTitle(TituloAplicacao());
    if (AntesDoLogin)
        AntesDoLogin(*m_login);

    m_confirmado = m_login->exec() == QDialog::Accepted;
    if (!m_confirmado) {
        m_listaBancos.reset();
        TqxPoolQuery::LiberarConexao(&m_conexao->DBPostgres);
        m_conexao.reset();
        return 1;
    }
    // Runs before the main window is created, so that window starts on the upgraded database.
    AtualizaAposLogin(m_conexao->DBPostgres.Handle());
    m_login.reset();
    m_principal = std::make_unique<TFPrincipal>();
    // Only an accepted close of the main window ends the loop.
    QObject::connect(m_principal.get(), &TFPrincipal::Fechada, qApp, &QCoreApplication::quit, Qt::QueuedConnection);
    m_principal->show();
    return QApplication::exec();
}
