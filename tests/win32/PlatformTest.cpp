// The choice of Qt platform from the environment and the command line: X11 wherever it is
// offered (so that step boxes can be placed), native Wayland otherwise, the user's own
// choice always, and "no display" when there is none.
#include <gtest/gtest.h>

#include <string.h>

#include "win32/platform.h"

namespace {

const char* Name(W32Platform platform)
{
    switch (platform) {
    case W32PlatformUser: return "user";
    case W32PlatformX11: return "x11";
    case W32PlatformWayland: return "wayland";
    case W32PlatformNone: return "none";
    }
    return "?";
}

TEST(PlatformTest, ChoiceFollowsTheSession)
{
    const struct {
        const char* environment[5];   // ends at the first null
        const char* arguments[4];     // after the program's name; ends at the first null
        W32Platform platform;
        const char* qtPlatform;       // null: QT_QPA_PLATFORM is left as it is
    } cases[] = {
        {{}, {}, W32PlatformNone, nullptr},
        {{"HOME=/root", "PATH=/usr/bin"}, {}, W32PlatformNone, nullptr},
        {{"DISPLAY=:0"}, {}, W32PlatformX11, "xcb"},
        {{"WAYLAND_DISPLAY=wayland-0"}, {}, W32PlatformWayland, "wayland"},
        {{"WAYLAND_SOCKET=5"}, {}, W32PlatformWayland, "wayland"},   // a socket handed over
        // A Wayland session that offers X11 too: X11 first, Wayland if the X server is gone.
        {{"WAYLAND_DISPLAY=wayland-0", "DISPLAY=:1"}, {}, W32PlatformX11, "xcb;wayland"},
        {{"XDG_SESSION_TYPE=wayland", "WAYLAND_DISPLAY=wayland-0", "DISPLAY=:1"}, {},
         W32PlatformX11, "xcb;wayland"},
        {{"XDG_SESSION_TYPE=wayland"}, {}, W32PlatformNone, nullptr},
        // The user's platform wins, whatever the session offers, even with no display.
        {{"QT_QPA_PLATFORM=wayland", "DISPLAY=:0", "WAYLAND_DISPLAY=w"}, {}, W32PlatformUser, nullptr},
        {{"DISPLAY=:0", "QT_QPA_PLATFORM=xcb"}, {}, W32PlatformUser, nullptr},
        {{"QT_QPA_PLATFORM=offscreen"}, {}, W32PlatformUser, nullptr},
        {{"DISPLAY=:0"}, {"-platform", "wayland"}, W32PlatformUser, nullptr},
        {{}, {"--platform", "offscreen"}, W32PlatformUser, nullptr},
        {{}, {"x", "-platform", "vnc"}, W32PlatformUser, nullptr},
        // Set but empty counts as unset.
        {{"QT_QPA_PLATFORM=", "DISPLAY=:0"}, {}, W32PlatformX11, "xcb"},
        {{"DISPLAY=", "WAYLAND_DISPLAY="}, {}, W32PlatformNone, nullptr},
        {{"DISPLAY=", "WAYLAND_DISPLAY=wayland-0"}, {}, W32PlatformWayland, "wayland"},
        {{"DISPLAY=:0"}, {"-platform", ""}, W32PlatformX11, "xcb"},
        // Only whole names count, and only an argument with a value after it.
        {{"DISPLAY_NUMBER=0", "XDISPLAY=:0", "WAYLAND_DISPLAYS=w"}, {}, W32PlatformNone, nullptr},
        {{"QT_QPA_PLATFORMTHEME=gtk3", "DISPLAY=:0"}, {}, W32PlatformX11, "xcb"},
        {{"QT_QPA_PLATFORM_PLUGIN_PATH=/tmp", "WAYLAND_DISPLAY=w"}, {}, W32PlatformWayland, "wayland"},
        {{}, {"-platform"}, W32PlatformNone, nullptr},
        {{"DISPLAY=:0"}, {"-platformtheme", "gtk3"}, W32PlatformX11, "xcb"},
        {{}, {"platform", "offscreen"}, W32PlatformNone, nullptr},
    };
    for (const auto& c : cases) {
        const char* argv[5] = {"corvalen"};
        int argc = 1;
        while (argc < 5 && c.arguments[argc - 1])
            argv[argc] = c.arguments[argc - 1], argc++;
        std::string described;
        for (const char* variable : c.environment)
            if (variable)
                described += std::string(variable) + " ";
        for (int i = 1; i < argc; i++)
            described += std::string("[") + argv[i] + "] ";

        W32PlatformChoice choice = W32ChoosePlatform(c.environment, argc, argv);
        EXPECT_STREQ(Name(choice.platform), Name(c.platform)) << described;
        if (c.qtPlatform)
            EXPECT_STREQ(choice.qtPlatform, c.qtPlatform) << described;
        else
            EXPECT_EQ(choice.qtPlatform, nullptr) << described;
    }
}

}   // namespace
