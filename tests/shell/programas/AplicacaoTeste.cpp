// The program's application object with slots that throw, run as a process of its own (a
// process holds one application object). Prints what reached the responder, the extraction's
// messages and "fim" once the loop has gone on past the failures.
#include "uAplicacao.h"
#include "uExtraiBibliotecas.h"

#include "Exception.h"
#include "RespondedorTeste.h"

#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <cstdio>
#include <stdexcept>

using namespace Qt::StringLiterals;

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    TAplicacao app(argc, argv);
    RespondedorTeste respondedor;

    QTimer relogio;
    relogio.setSingleShot(true);
    QObject::connect(&relogio, &QTimer::timeout, &app, [] { throw std::runtime_error("falha no sinal"); });
    QPushButton botao(u"Gravar"_s);
    QObject::connect(&botao, &QPushButton::clicked, &app, [] { throw Exception(u"falha no botão"_s); });
    botao.show();

    // The later steps are timed from the first one, so a slow start cannot put the click
    // before the signal.
    QTimer::singleShot(0, &app, [&] {
        relogio.start(0);
        QTimer::singleShot(20, &app, [&] { QTest::mouseClick(&botao, Qt::LeftButton); });
        QTimer::singleShot(60, &app, [&] {
            for (const QString &texto : respondedor.Textos())
                std::printf("alerta: %s\n", texto.toUtf8().constData());
            std::printf("extracao: %s", MensagensExtracao().toUtf8().constData());
            std::printf("fim\n");
            std::fflush(stdout);
            QCoreApplication::quit();
        });
        throw Exception(u"falha na fila"_s);
    });
    return QCoreApplication::exec();
}
