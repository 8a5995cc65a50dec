#include "uAplicacao.h"

#include "uExtraiBibliotecas.h"
#include "uModulos.h"
#include "util/uLogErro.h"

using namespace Qt::StringLiterals;

TAplicacao::TAplicacao(int &argc, char **argv) : QApplication(argc, argv)
{
    ExtrairDLLs(u"DLL"_s);
    setApplicationName(u"pandrivel-mdfe"_s);
}

bool TAplicacao::notify(QObject *receptor, QEvent *evento)
{
    try {
        return QApplication::notify(receptor, evento);
    } catch (...) {
        // Not handled by any screen: the event counts as not handled, the loop goes on.
        const QString modulo = receptor ? QString::fromLatin1(receptor->metaObject()->className()) : QString();
        GravaLogErro(modulo, QString(), u"TAplicacao.notify"_s, MensagemExcecao(std::current_exception()), true,
                     false);
        return false;
    }
}
