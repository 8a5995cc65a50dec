#include "ROZaZEDo.Conversao.h"
#include "uInicio.h"
#include "uRespondedorQt.h"

#include <QApplication>

using namespace Qt::StringLiterals;

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(u"pandrivel-mdfe"_s);
    QApplication::setApplicationDisplayName(u"Pandrivel MDF-e"_s);
    InstalaRespondedorQt();
    RegistrarConversoesMDFe();
    TInicio inicio;
    return inicio.Executa();
}
