// One main for every test program but those on a real display.
#include "ExecutaTestes.h"

int main(int argc, char **argv)
{
    return ExecutaTestesSemDisplay(argc, argv);
}
