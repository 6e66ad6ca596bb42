// The process entry point: chooses the Qt platform, creates the application and hands over
// to the program's WinMain.
#include <string>

#include "win32/platform.h"
#include "win32/win32.h"
#include "win32/win32_testing.h"   // W32Init: the start tests make too

int main(int argc, char** argv)
{
    if (!W32PreparePlatform(argc, argv))
        return 1;   // no display: the one line on standard error says so
    W32Init(&argc, argv);
    // The command line is passed on as the rest of the arguments, though the program ignores it.
    std::string commandLine;
    for (int i = 1; i < argc; i++) {
        if (i > 1)
            commandLine += ' ';
        commandLine += argv[i];
    }
    static char module;   // any non-null handle stands for the program's module
    return WinMain((HINSTANCE)&module, nullptr, &commandLine[0], SW_SHOWDEFAULT);
}
