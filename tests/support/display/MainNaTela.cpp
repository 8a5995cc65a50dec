// The main of the test programs on the test display: the xcb platform there, else offscreen (and
// the tests that need the display fail or skip, see ExigeTelaReal).
#include "ExecutaTestes.h"

#include <QtGlobal>

int main(int argc, char **argv)
{
    const QByteArray display = qgetenv("PANDRIVEL_TEST_DISPLAY");
    if (display.isEmpty())
        return ExecutaTestesSemDisplay(argc, argv);
    qputenv("DISPLAY", display);
    return ExecutaTestes(argc, argv, "xcb");
}
