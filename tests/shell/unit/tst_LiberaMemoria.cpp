/*
 * Checks that LiberaMemoria runs the events already queued for the application before it returns,
 * raises no alert and leaves no error log.
 */
#include "RespondedorTeste.h"
#include "TestSupport.h"
#include "uLiberaMemoria.h"
#include "util/uLogErro.h"

#include <QCoreApplication>
#include <QFile>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

TEST(LiberaMemoria, ProcessaOsEventosPendentesAntesDeVoltar)
{
    RespondedorTeste respondedor;
    // Memory freed just before, as a closed window leaves it.
    {
        std::vector<std::unique_ptr<char[]>> blocos;
        for (int i = 0; i < 1000; ++i)
            blocos.push_back(std::make_unique<char[]>(4096));
    }
    bool executou = false;
    // Queued, so the flag stays false until something dispatches the application's events.
    QMetaObject::invokeMethod(qApp, [&] { executou = true; }, Qt::QueuedConnection);

    LiberaMemoria();

    EXPECT_TRUE(executou);
    EXPECT_TRUE(respondedor.Alertas().isEmpty());
    EXPECT_FALSE(QFile::exists(CaminhoLogErro()));
}
