#include "uAplicacao.h"

#include "uExtraiBibliotecas.h"
#include "uModulos.h"
#include "db/Connection.h"
#include "util/uLogErro.h"

#include <QThread>

#include <atomic>
#include <csignal>

using namespace Qt::StringLiterals;

namespace {
std::atomic<int> g_formaCursorComandos{Qt::BusyCursor};

void CursorDoComando(bool inicio)
{
    const QCoreApplication *app = QCoreApplication::instance();
    if (!app || QThread::currentThread() != app->thread() || !qobject_cast<const QGuiApplication *>(app))
        return;
    if (inicio)
        QGuiApplication::setOverrideCursor(QCursor(Qt::CursorShape(g_formaCursorComandos.load())));
    else
        QGuiApplication::restoreOverrideCursor();
}
// A file-size limit refuses the write that passes it (EFBIG, told by the writer) instead of
// ending the program in the middle of an action. Set before anything is written.
int &SemFimPeloTamanhoDeArquivo(int &argc)
{
    std::signal(SIGXFSZ, SIG_IGN);
    return argc;
}
} // namespace

void DefineCursorComandos(Qt::CursorShape forma)
{
    g_formaCursorComandos.store(forma);
    Connection::SetStatementHook(&CursorDoComando);
}

TAplicacao::TAplicacao(int &argc, char **argv) : QApplication(SemFimPeloTamanhoDeArquivo(argc), argv)
{
    ExtrairDLLs(u"DLL"_s);
    DefineCursorComandos(Qt::BusyCursor);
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
