#include "ConexaoTeste.h"
#include "TestSupport.h"

#include "db/Connection.h"
#include "db/TravaSessao.h"

#include <QElapsedTimer>
#include <QThread>

using namespace Qt::StringLiterals;

namespace {

class TravaSessaoTest : public TesteComBanco
{ };

// Two sessions of one database exclude each other by name; one session does not take its own
// lock twice; a lock goes with Liberar, the destructor and the end of its session.
TEST_P(TravaSessaoTest, UmaSessaoPorNome)
{
    auto estacaoA = ConexaoDeTeste(Banco());
    auto estacaoB = ConexaoDeTeste(Banco());
    {
        TravaSessao a(*estacaoA, 7, 42);
        ASSERT_TRUE(a.Tentar());
        EXPECT_TRUE(a.Tentar());
        TravaSessao b(*estacaoB, 7, 42);
        EXPECT_FALSE(b.Tentar());
        TravaSessao deNovoEmA(*estacaoA, 7, 42);
        EXPECT_FALSE(deNovoEmA.Tentar());
        // Other names are free.
        TravaSessao outroId(*estacaoB, 7, 43);
        EXPECT_TRUE(outroId.Tentar());
        TravaSessao outraClasse(*estacaoB, 8, 42);
        EXPECT_TRUE(outraClasse.Tentar());

        a.Liberar();
        EXPECT_FALSE(a.Obtida());
        ASSERT_TRUE(b.Tentar());
        EXPECT_FALSE(a.Tentar());
    }
    // The destructor gave it back.
    TravaSessao a(*estacaoA, 7, 42);
    ASSERT_TRUE(a.Tentar());

    // A session that ends (a program that died) leaves it to the others. The server ends the
    // session a moment after the client leaves (MariaDB's thread may still hold it): retry briefly.
    estacaoA->Disconnect();
    TravaSessao b(*estacaoB, 7, 42);
    QElapsedTimer espera;
    espera.start();
    bool obtida = b.Tentar();
    while (!obtida && espera.elapsed() < 5000) {
        QThread::msleep(20);
        obtida = b.Tentar();
    }
    EXPECT_TRUE(obtida);
}

INSTANTIATE_TEST_SUITE_P(Dialetos, TravaSessaoTest, DialetosDeTeste(), NomeDialeto);

} // namespace
