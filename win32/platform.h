// Which Qt platform the program runs through, chosen from the environment before the
// application object is made. Step boxes are moved beside the graph; a native Wayland
// client cannot place its windows, so where X11 is offered the program goes through it.
#ifndef CORVALEN_WIN32_PLATFORM_H
#define CORVALEN_WIN32_PLATFORM_H

enum W32Platform {
    W32PlatformUser,      // the user named a Qt platform: QT_QPA_PLATFORM or -platform
    W32PlatformX11,       // DISPLAY is set: X11, where windows are placed as asked
    W32PlatformWayland,   // only a Wayland display: native, the compositor places windows
    W32PlatformNone,      // no display at all
};

struct W32PlatformChoice {
    W32Platform platform;
    const char* qtPlatform;   // the QT_QPA_PLATFORM value to set, or null to set none
};

// A pure function of an environment block (environ's form, "NAME=value" strings ending
// with a null) and the command line. A variable set to the empty string counts as unset,
// as it does for Qt. With both X11 and Wayland, X11 comes first and Wayland is Qt's
// fallback should the X server not answer.
W32PlatformChoice W32ChoosePlatform(const char* const* environment, int argc, const char* const* argv);

// Applies the choice for this process; call it before W32Init. With no display it prints
// one line to standard error and returns false: the caller exits with status 1.
bool W32PreparePlatform(int argc, char** argv);

#endif
