// The main window as start-up builds it, read back through the platform layer: every
// control's kind, text, rectangle, parent, id, style and enabled state, the status bar's
// parts and texts, the checked radio button, and the window's own class and frame.
#include <gtest/gtest.h>

#include <QLabel>
#include <QWidget>

#include <string>
#include <vector>

#include "app/Shell.h"
#include "tests/app/ShellTestSupport.h"

namespace {

int ArgCount = 1;
char ArgName[] = "app_window_test";
char* Args[] = {ArgName, nullptr};

class MainWindowTest : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        OpenMainWindowForTest(&ArgCount, Args);
        W32ProcessEvents();
    }
};

QWidget* WidgetOf(HWND h)
{
    return static_cast<QWidget*>(W32Widget(h));
}

std::string TextOf(HWND h)
{
    char buffer[256];
    GetWindowTextA(h, buffer, sizeof buffer);
    return buffer;
}

#define GROUP (WS_CHILD | WS_VISIBLE | BS_GROUPBOX)
#define RADIO (WS_CHILD | WS_VISIBLE | BS_AUTORADIOBUTTON)
#define PLAIN (WS_CHILD | WS_VISIBLE)

struct ControlCase {
    const char* name;
    HWND* handle;
    const char* qtClass;   // the widget the layer makes for the Win32 class and style
    const char* text;
    int x, y, width, height;
    bool inGroup;
    int id;
    DWORD style;
    DWORD exStyle;
    bool processing;       // one of the six that mode presses disable
};

const ControlCase CONTROLS[] = {
    {"ActionGroup", &ActionGroup, "QGroupBox", "Actiuni:", 806, 15, 150, 164, false, 100, GROUP, WS_EX_TRANSPARENT, false},
    {"radio 101", &ModeRadio[0], "QRadioButton", "Adauga v\xE2rf", 4, 20, 280, 20, true, 101, RADIO, 0, false},
    {"radio 102", &ModeRadio[1], "QRadioButton", "Elimina v\xE2rf", 4, 40, 280, 20, true, 102, RADIO, 0, false},
    {"radio 103", &ModeRadio[2], "QRadioButton", "Determina grad ", 4, 60, 280, 20, true, 103, RADIO, 0, false},
    {"radio 104", &ModeRadio[3], "QRadioButton", "Deplasare v\xE2rf", 4, 80, 280, 20, true, 104, RADIO, 0, false},
    {"radio 105", &ModeRadio[4], "QRadioButton", "Adauga arc", 4, 100, 280, 20, true, 105, RADIO, 0, false},
    {"radio 106", &ModeRadio[5], "QRadioButton", "Elimina arc", 4, 120, 280, 20, true, 106, RADIO, 0, false},
    {"radio 107", &ModeRadio[6], "QRadioButton", "Anulare actiune", 4, 140, 280, 20, true, 107, RADIO, 0, false},
    {"ProcessingGroup", &ProcessingGroup, "QGroupBox", "Prelucrari:", 806, 380, 150, 170, false, 0, GROUP, WS_EX_TRANSPARENT, false},
    {"DijkstraButton", &DijkstraButton, "QPushButton", "Dijkstra", 836, 410, 100, 25, false, 5, PLAIN, 0, true},
    {"RoyFloydButton", &RoyFloydButton, "QPushButton", "Roy-Floyd", 836, 445, 100, 25, false, 6, PLAIN, 0, true},
    {"CostLabel", &CostLabel, "QLabel", "Cost arc:", 836, 480, 70, 20, false, 0, PLAIN, 0, true},
    {"CostEdit", &CostEdit, "QLineEdit", "0", 911, 480, 22, 20, false, 0, PLAIN, 0, true},
    {"StartLabel", &StartLabel, "QLabel", "V\xE2rf start:", 836, 515, 70, 20, false, 0, PLAIN, 0, true},
    {"StartVertexEdit", &StartVertexEdit, "QLineEdit", "0", 911, 515, 22, 20, false, 0, PLAIN, 0, true},
    {"ReadButton", &ReadButton, "QPushButton", "Citire", 780, 568, 60, 25, false, 8, PLAIN, 0, false},
    {"FileNameEdit", &FileNameEdit, "QLineEdit", "Corvalen.in", 846, 568, 72, 24, false, 0, PLAIN, 0, false},
    {"SaveButton", &SaveButton, "QPushButton", "Salvare", 925, 568, 60, 25, false, 9, PLAIN, 0, false},
};

TEST_F(MainWindowTest, EveryControlIsBuiltAsThePanelNeedsIt)
{
    for (const ControlCase& c : CONTROLS) {
        SCOPED_TRACE(c.name);
        HWND h = *c.handle;
        QWidget* widget = WidgetOf(h);
        ASSERT_NE(widget, nullptr);
        EXPECT_TRUE(widget->inherits(c.qtClass)) << widget->metaObject()->className();
        EXPECT_EQ(TextOf(h), c.text);
        EXPECT_EQ(widget->geometry(), QRect(c.x, c.y, c.width, c.height));
        EXPECT_EQ(widget->parentWidget(), WidgetOf(c.inGroup ? ActionGroup : MainWindow));
        EXPECT_EQ(GetWindowLongA(h, GWL_ID), c.id);
        EXPECT_EQ((DWORD)GetWindowLongA(h, GWL_STYLE), c.style) << "no tab stops, no borders, none disabled";
        EXPECT_EQ((DWORD)GetWindowLongA(h, GWL_EXSTYLE), c.exStyle);
        EXPECT_TRUE(widget->isEnabled());
        EXPECT_TRUE(widget->isVisible());
    }
}

// The layer numbers windows in the order they are made: the table's order, the status bar last.
TEST_F(MainWindowTest, ControlsAreCreatedInTableOrder)
{
    uintptr_t previous = (uintptr_t)MainWindow;
    for (const ControlCase& c : CONTROLS) {
        EXPECT_GT((uintptr_t)*c.handle, previous) << c.name;
        previous = (uintptr_t)*c.handle;
    }
    EXPECT_GT((uintptr_t)StatusBar, previous);
}

TEST_F(MainWindowTest, StartsInTheNoActionModeWithRadio107Checked)
{
    for (int id = 101; id <= 107; id++)
        EXPECT_EQ(IsDlgButtonChecked(ActionGroup, id), id == 107 ? BST_CHECKED : BST_UNCHECKED) << id;
    EXPECT_EQ(ReadActionMode(ActionGroup), 0);
}

// The six processing controls switch together, in any state, and nothing else does.
TEST_F(MainWindowTest, ProcessingControlsAreTheSixThatSwitch)
{
    for (BOOL enable : {FALSE, TRUE, FALSE, TRUE}) {
        SetProcessingEnabled(enable);
        for (const ControlCase& c : CONTROLS) {
            bool expected = c.processing ? enable != FALSE : true;
            EXPECT_EQ(WidgetOf(*c.handle)->isEnabled(), expected) << c.name << " after " << enable;
            EXPECT_EQ((GetWindowLongA(*c.handle, GWL_STYLE) & WS_DISABLED) != 0, !expected) << c.name;
        }
        EXPECT_TRUE(WidgetOf(StatusBar)->isEnabled());
    }
}

TEST_F(MainWindowTest, StatusBarHasThreePartsAlongTheBottom)
{
    QWidget* bar = WidgetOf(StatusBar);
    QWidget* client = WidgetOf(MainWindow);
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(GetWindowLongA(StatusBar, GWL_ID), 108);
    EXPECT_EQ((DWORD)GetWindowLongA(StatusBar, GWL_STYLE), (DWORD)(WS_CHILD | WS_VISIBLE | SBARS_SIZEGRIP));
    EXPECT_EQ(bar->parentWidget(), client);
    EXPECT_TRUE(bar->isVisible());
    EXPECT_EQ(bar->geometry().bottom(), client->height() - 1) << "docked at the bottom";
    EXPECT_EQ(bar->geometry().width(), client->width());

    QList<QLabel*> found = bar->findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly);
    std::vector<QLabel*> parts(found.begin(), found.end());
    ASSERT_EQ(parts.size(), 3u);
    EXPECT_EQ(parts[0]->geometry().right() + 1, 200);
    EXPECT_EQ(parts[1]->geometry().left(), 200);
    EXPECT_EQ(parts[1]->geometry().right() + 1, 800);
    EXPECT_EQ(parts[2]->geometry().left(), 800);
    EXPECT_GT(parts[2]->geometry().right(), 900) << "the last part runs to the right end";

    EXPECT_EQ(TextOf(StatusBar), " Win32 Application") << "part 0";
    EXPECT_EQ(parts[0]->text(), QString::fromLatin1(" Win32 Application"));
    EXPECT_EQ(parts[1]->text(), QString::fromLatin1(START_HINT));
    EXPECT_EQ(START_HINT[0], ' ') << "the informational line begins with a blank like the others";
    EXPECT_EQ(parts[2]->text(), QString::fromLatin1(" Rosu semnifica v\xE2rful arcului"));
}

// A fixed-size window with a system menu and a minimise button, but no maximise button.
TEST_F(MainWindowTest, MainWindowKeepsItsSize)
{
    QWidget* window = WidgetOf(MainWindow);
    EXPECT_EQ(TextOf(MainWindow), "Corvalen");
    EXPECT_EQ((DWORD)GetWindowLongA(MainWindow, GWL_STYLE) & ~(DWORD)WS_VISIBLE,
              (DWORD)(WS_OVERLAPPED | WS_SYSMENU | WS_MINIMIZEBOX));
    EXPECT_EQ(window->minimumSize(), window->maximumSize());
    EXPECT_TRUE(window->windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(window->windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_GE(window->width(), 985) << "room for the panel up to the save button";
    EXPECT_GE(window->height(), 593 + 22) << "room for the separator above the status bar";
}

}  // namespace
