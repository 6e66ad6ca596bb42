// The main window destroyed while a walk-through's step box is open, in-process on the
// offscreen platform with the program's own WinMain: the open box ends as if cancelled,
// none of the walk-through's later boxes appear (its report neither), and WinMain returns 0.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QTimer>

#include <cstdio>
#include <string>
#include <unistd.h>
#include <vector>

#include "app/Shell.h"
#include "win32/win32_testing.h"

namespace {

int ArgCount = 1;
char ArgName[] = "app_owner_gone_test";
char* Args[] = {ArgName, nullptr};

std::vector<std::string> Shown;   // the texts of the boxes shown, in order

int DestroyMainAtFirstBox(HWND, const char* text, const char*, void*)
{
    Shown.push_back(text);
    if (Shown.size() == 1) {
        EXPECT_TRUE(DestroyWindow(MainWindow));
    }
    return IDOK;
}

TEST(OwnerGoneTest, DestroyedMainWindowEndsTheWalkThroughAndTheProgram)
{
    char dir[] = "/tmp/corvalen-owner-gone-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    ASSERT_EQ(chdir(dir), 0);
    FILE* file = fopen("Corvalen.in", "w");
    ASSERT_NE(file, nullptr);
    fputs("3\n2\n1 2 5\n2 3 1\n", file);   // from 1: a step box for 2, one for 3, the report
    fclose(file);

    W32Init(&ArgCount, Args);
    W32SetMessageBoxResponder(DestroyMainAtFirstBox, nullptr);
    QTimer::singleShot(0, [] {
        QLineEdit* start = static_cast<QLineEdit*>(W32Widget(StartVertexEdit));
        ASSERT_NE(start, nullptr);
        start->setText("1");
        SendMessageA(MainWindow, WM_COMMAND, 5, 0);   // the Dijkstra button
    });
    EXPECT_EQ(WinMain((HINSTANCE)1, nullptr, nullptr, SW_SHOWNORMAL), 0);
    ASSERT_EQ(Shown.size(), 1u) << "a box came after the main window was destroyed: " << Shown.back();
    EXPECT_EQ(Shown[0].rfind("Drumul minim catre 2", 0), 0u) << Shown[0];
    EXPECT_EQ(W32Widget(MainWindow), nullptr);

    remove("Corvalen.in");
    EXPECT_EQ(chdir("/"), 0);
    rmdir(dir);
}

}  // namespace
