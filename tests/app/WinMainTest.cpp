// WinMain in-process on the offscreen platform: start-up from a startup file, the first
// paint inside the loop with the tools made, closing ends it with 0, and a class that
// cannot be registered ends it with 0 before any window exists.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "app/Shell.h"
#include "draw/PaintGraph.h"
#include "graph/GraphStore.h"
#include "win32/win32_testing.h"

namespace {

struct SeenInLoop {
    bool ran = false;
    int slotCount = -1;
    RECT area = {0, 0, 0, 0};
    bool visible = false;
    QRgb separator = 0;    // a pixel of the separator line in the first paint
    QRgb background = 0;   // a pixel where nothing is drawn
};

int ArgCount = 1;
char ArgName[] = "app_winmain_test";
char* Args[] = {ArgName, nullptr};

std::string ScratchDirectory()
{
    char dir[] = "/tmp/corvalen-winmain-XXXXXX";
    EXPECT_NE(mkdtemp(dir), nullptr);
    return dir;
}

TEST(WinMainTest, RunsUntilTheWindowIsClosedAndReturnsZero)
{
    std::string dir = ScratchDirectory();
    ASSERT_EQ(chdir(dir.c_str()), 0);
    FILE* file = fopen("Corvalen.in", "w");
    ASSERT_NE(file, nullptr);
    fputs("3\n1\n1 2 5\n", file);
    fclose(file);

    W32Init(&ArgCount, Args);
    static SeenInLoop seen;
    QTimer::singleShot(0, [] {
        seen.ran = true;
        seen.slotCount = Graph.slotCount;
        seen.area = DrawingArea;
        QWidget* widget = static_cast<QWidget*>(W32Widget(MainWindow));
        seen.visible = widget && widget->isVisible();
        if (W32SaveClientImage(MainWindow, "first-paint.png")) {
            QImage image("first-paint.png");
            seen.separator = image.pixel(770, 300);
            seen.background = image.pixel(700, 590);
        }
        if (widget)
            widget->close();
    });
    int code = WinMain((HINSTANCE)1, nullptr, (LPSTR) "--ignored arguments", SW_SHOWNORMAL);

    EXPECT_EQ(code, 0);
    ASSERT_TRUE(seen.ran) << "the loop never ran";
    EXPECT_TRUE(seen.visible);
    EXPECT_EQ(seen.slotCount, 3) << "the startup graph is loaded before the loop";
    EXPECT_EQ(seen.area.left, 0);
    EXPECT_EQ(seen.area.top, 0);
    EXPECT_EQ(seen.area.right, 770);
    EXPECT_EQ(seen.area.bottom, 650);
    EXPECT_EQ(qRed(seen.separator), 255) << "the separator is drawn with the red arrow pen";
    EXPECT_EQ(qGreen(seen.separator), 0);
    EXPECT_EQ(seen.background, qRgb(200, 200, 200)) << "the client area is erased in the scroll-bar colour";
    W32ProcessEvents();
    EXPECT_EQ(W32Widget(MainWindow), nullptr) << "closing destroys the window";

    // The class is registered now, so a second start cannot register it: 0 at once, no window.
    HWND closed = MainWindow;
    int topLevels = QApplication::topLevelWidgets().size();
    EXPECT_EQ(WinMain((HINSTANCE)1, nullptr, nullptr, SW_SHOWNORMAL), 0);
    EXPECT_EQ(MainWindow, closed);
    EXPECT_EQ(QApplication::topLevelWidgets().size(), topLevels);

    remove("first-paint.png");
    remove("Corvalen.in");
    EXPECT_EQ(chdir("/"), 0);
    rmdir(dir.c_str());
}

}  // namespace
