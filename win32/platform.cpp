// The choice of Qt platform from the session's environment, and the refusal to start
// without any display (Qt would abort inside the application's constructor).
#include "win32/platform.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

extern char** environ;

// The value of NAME in the block, or null when it is missing or empty. Only whole names
// match: WAYLAND_DISPLAY is not DISPLAY.
static const char* LookUp(const char* const* environment, const char* name)
{
    size_t length = strlen(name);
    for (const char* const* entry = environment; entry && *entry; entry++) {
        if (strncmp(*entry, name, length) == 0 && (*entry)[length] == '=')
            return (*entry)[length + 1] ? *entry + length + 1 : nullptr;
    }
    return nullptr;
}

// Qt takes "-platform NAME" (or "--platform NAME") from the command line over the variable.
static bool PlatformArgument(int argc, const char* const* argv)
{
    for (int i = 1; argv && i + 1 < argc; i++) {
        if (strcmp(argv[i], "-platform") == 0 || strcmp(argv[i], "--platform") == 0)
            return argv[i + 1] && argv[i + 1][0];
    }
    return false;
}

W32PlatformChoice W32ChoosePlatform(const char* const* environment, int argc, const char* const* argv)
{
    if (LookUp(environment, "QT_QPA_PLATFORM") || PlatformArgument(argc, argv))
        return {W32PlatformUser, nullptr};
    bool wayland = LookUp(environment, "WAYLAND_DISPLAY") || LookUp(environment, "WAYLAND_SOCKET");
    if (LookUp(environment, "DISPLAY"))
        return {W32PlatformX11, wayland ? "xcb;wayland" : "xcb"};
    if (wayland)
        return {W32PlatformWayland, "wayland"};
    return {W32PlatformNone, nullptr};
}

bool W32PreparePlatform(int argc, char** argv)
{
    W32PlatformChoice choice = W32ChoosePlatform(environ, argc, argv);
    if (choice.platform == W32PlatformNone) {
        fputs("Corvalen: nu a fost gasit niciun ecran (DISPLAY si WAYLAND_DISPLAY lipsesc)\n", stderr);
        return false;
    }
    if (choice.qtPlatform)
        setenv("QT_QPA_PLATFORM", choice.qtPlatform, 1);
    return true;
}
