// The main of the test programs on the test display: the xcb platform there, else offscreen (and
// the tests that need the display fail or skip, see ExigeTelaReal). With
// PANDRIVEL_TEST_GERENCIADOR=icewm the program runs on the display under icewm: its address and
// manager take the place of openbox's before anything reads them.
#include "ExecutaTestes.h"

#include <QtGlobal>

int main(int argc, char **argv)
{
    if (qgetenv("PANDRIVEL_TEST_GERENCIADOR") == "icewm") {
        qputenv("PANDRIVEL_TEST_DISPLAY", qgetenv("PANDRIVEL_TEST_DISPLAY_ICEWM"));
        qputenv("PANDRIVEL_TEST_WM_PID", qgetenv("PANDRIVEL_TEST_WM_PID_ICEWM"));
    }
    const QByteArray display = qgetenv("PANDRIVEL_TEST_DISPLAY");
    if (display.isEmpty())
        return ExecutaTestesSemDisplay(argc, argv);
    qputenv("DISPLAY", display);
    return ExecutaTestes(argc, argv, "xcb");
}
