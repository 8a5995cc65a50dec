#include "ROZaZEDo.Conversao.h"
#include "uRespondedorQt.h"

#include <QApplication>
#include <QMainWindow>

using namespace Qt::StringLiterals;

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(u"pandrivel-mdfe"_s);
    InstalaRespondedorQt();
    RegistrarConversoesMDFe();
    QMainWindow janela;
    janela.setObjectName(u"FPrincipal"_s);
    janela.setWindowTitle(u"Pandrivel MDF-e"_s);
    janela.resize(1024, 700);
    janela.show();
    return app.exec();
}
