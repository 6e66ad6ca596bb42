// The program's entry point, called by the platform layer's main(): start-up, then the
// message loop until the window is closed. The steps themselves live in MainWindow.cpp.
#include "app/Shell.h"

// The previous instance and the command line are ignored: the program takes no arguments.
// Exit code 0 after the window is closed, and 0 when no window could be made.
int WINAPI WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR commandLine, int showCommand)
{
    (void)previous;
    (void)commandLine;
    if (StartShell(instance, showCommand) == NULL) {
        return 0;
    }
    return RunMessageLoop();
}
