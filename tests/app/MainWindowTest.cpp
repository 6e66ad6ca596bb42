// The main window as start-up builds it, read back through the platform layer: every
// control's kind, text, parent, id, style and enabled state and their creation order; what
// the panel must hold (every control inside the client area and right of the drawing area,
// the radios inside their group, no two controls overlapping, every text fitting its
// control); the status bar's parts and texts, the checked radio button, and the window's
// own class and frame.
#include <gtest/gtest.h>

#include <QChildEvent>
#include <QCoreApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QStyle>
#include <QWidget>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "app/Shell.h"
#include "tests/app/ShellTestSupport.h"

namespace {

int ArgCount = 1;
char ArgName[] = "app_window_test";
char* Args[] = {ArgName, nullptr};

// Every child the window system adds to a parent, in order, from start-up on.
struct ChildLog : QObject {
    std::vector<QObject*> added;
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::ChildAdded)
            added.push_back(static_cast<QChildEvent*>(event)->child());
        return QObject::eventFilter(watched, event);
    }
};

ChildLog CreationLog;

class MainWindowTest : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        W32Init(&ArgCount, Args);
        QCoreApplication::instance()->installEventFilter(&CreationLog);
        OpenMainWindowForTest(&ArgCount, Args);
        QCoreApplication::instance()->removeEventFilter(&CreationLog);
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
    bool inGroup;
    int id;
    DWORD style;
    DWORD exStyle;
    bool processing;       // one of the six that mode presses disable
};

// In creation order.
const ControlCase CONTROLS[] = {
    {"ActionGroup", &ActionGroup, "QGroupBox", "Actiuni:", false, 100, GROUP, WS_EX_TRANSPARENT, false},
    {"radio 101", &ModeRadio[0], "QRadioButton", "Adauga v\xE2rf", true, 101, RADIO, 0, false},
    {"radio 102", &ModeRadio[1], "QRadioButton", "Elimina v\xE2rf", true, 102, RADIO, 0, false},
    {"radio 103", &ModeRadio[2], "QRadioButton", "Determina grad ", true, 103, RADIO, 0, false},
    {"radio 104", &ModeRadio[3], "QRadioButton", "Deplasare v\xE2rf", true, 104, RADIO, 0, false},
    {"radio 105", &ModeRadio[4], "QRadioButton", "Adauga arc", true, 105, RADIO, 0, false},
    {"radio 106", &ModeRadio[5], "QRadioButton", "Elimina arc", true, 106, RADIO, 0, false},
    {"radio 107", &ModeRadio[6], "QRadioButton", "Anulare actiune", true, 107, RADIO, 0, false},
    {"ProcessingGroup", &ProcessingGroup, "QGroupBox", "Prelucrari:", false, 0, GROUP, WS_EX_TRANSPARENT, false},
    {"DijkstraButton", &DijkstraButton, "QPushButton", "Dijkstra", false, 5, PLAIN, 0, true},
    {"RoyFloydButton", &RoyFloydButton, "QPushButton", "Roy-Floyd", false, 6, PLAIN, 0, true},
    {"CostLabel", &CostLabel, "QLabel", "Cost arc:", false, 0, PLAIN, 0, true},
    {"CostEdit", &CostEdit, "QLineEdit", "0", false, 0, PLAIN, 0, true},
    {"StartLabel", &StartLabel, "QLabel", "V\xE2rf start:", false, 0, PLAIN, 0, true},
    {"StartVertexEdit", &StartVertexEdit, "QLineEdit", "0", false, 0, PLAIN, 0, true},
    {"ReadButton", &ReadButton, "QPushButton", "Citire", false, 8, PLAIN, 0, false},
    {"FileNameEdit", &FileNameEdit, "QLineEdit", "Corvalen.in", false, 0, PLAIN, 0, false},
    {"SaveButton", &SaveButton, "QPushButton", "Salvare", false, 9, PLAIN, 0, false},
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
        EXPECT_EQ(widget->parentWidget(), WidgetOf(c.inGroup ? ActionGroup : MainWindow));
        EXPECT_EQ(GetWindowLongA(h, GWL_ID), c.id);
        EXPECT_EQ((DWORD)GetWindowLongA(h, GWL_STYLE), c.style) << "no tab stops, no borders, none disabled";
        EXPECT_EQ((DWORD)GetWindowLongA(h, GWL_EXSTYLE), c.exStyle);
        EXPECT_TRUE(widget->isEnabled());
        EXPECT_TRUE(widget->isVisible());
    }
}

// Where a control shows, in the main window's client coordinates: a radio only shows (and
// takes the mouse) where it lies inside its group, which clips it.
QRect ShownRect(const ControlCase& c)
{
    QWidget* widget = WidgetOf(*c.handle);
    QRect rect = widget->geometry();
    if (!c.inGroup)
        return rect;
    QWidget* group = WidgetOf(ActionGroup);
    return rect.intersected(group->rect()).translated(group->geometry().topLeft());
}

// The width a control's text has, in the control's own font: a radio's text follows its
// indicator and the gap after it.
int TextRoom(const ControlCase& c)
{
    QWidget* widget = WidgetOf(*c.handle);
    int room = ShownRect(c).width();
    if (widget->inherits("QRadioButton"))
        room -= widget->style()->pixelMetric(QStyle::PM_ExclusiveIndicatorWidth, nullptr, widget) +
                widget->style()->pixelMetric(QStyle::PM_RadioButtonLabelSpacing, nullptr, widget);
    if (widget->inherits("QPushButton"))
        room -= 2 * widget->style()->pixelMetric(QStyle::PM_ButtonMargin, nullptr, widget);
    return room;
}

TEST_F(MainWindowTest, PanelHoldsEveryControlWhole)
{
    QRect client = WidgetOf(MainWindow)->rect();
    QRect group = WidgetOf(ActionGroup)->geometry();
    for (const ControlCase& c : CONTROLS) {
        SCOPED_TRACE(c.name);
        QWidget* widget = WidgetOf(*c.handle);
        QRect shown = ShownRect(c);
        EXPECT_TRUE(client.contains(shown)) << "outside the client area";
        EXPECT_GE(shown.left(), DRAWING_AREA_WIDTH) << "over the drawing area";
        if (c.inGroup) {
            QRect rect = widget->geometry();
            EXPECT_GE(rect.left(), 0);
            EXPECT_GE(rect.top(), 0);
            EXPECT_LE(rect.bottom(), group.height() - 1) << "below the group";
            EXPECT_LT(rect.left(), group.width()) << "nothing of it inside the group";
        }
        QFontMetrics metrics = widget->fontMetrics();
        QString text = QString::fromLatin1(c.text);
        EXPECT_LE(metrics.horizontalAdvance(text), TextRoom(c)) << "the text does not fit";
        if (!widget->inherits("QGroupBox")) {
            EXPECT_LE(metrics.height(), shown.height()) << "the text is taller than the control";
        }
    }
}

// No two controls share a pixel, but for a control lying wholly inside a group box: the
// radios inside their own group, the processing controls inside theirs.
TEST_F(MainWindowTest, NoTwoControlsOverlap)
{
    std::vector<std::pair<const char*, QRect>> shown;
    for (const ControlCase& c : CONTROLS)
        shown.push_back({c.name, ShownRect(c)});
    shown.push_back({"StatusBar", WidgetOf(StatusBar)->geometry()});
    auto isGroup = [](const char* name) { return std::string(name).find("Group") != std::string::npos; };
    for (size_t i = 0; i < shown.size(); i++) {
        for (size_t j = i + 1; j < shown.size(); j++) {
            const auto& a = shown[i];
            const auto& b = shown[j];
            if (!a.second.intersects(b.second))
                continue;
            bool inGroup = (isGroup(a.first) && a.second.contains(b.second)) ||
                           (isGroup(b.first) && b.second.contains(a.second));
            EXPECT_TRUE(inGroup) << a.first << " overlaps " << b.first;
        }
    }
}

// The order the controls come into being, read from the window system's own log of children
// added to their parents: the table's order, the status bar last.
TEST_F(MainWindowTest, ControlsAreCreatedInTableOrder)
{
    std::vector<QObject*> expected;
    for (const ControlCase& c : CONTROLS)
        expected.push_back(WidgetOf(*c.handle));
    expected.push_back(WidgetOf(StatusBar));
    std::vector<QObject*> seen;
    for (QObject* child : CreationLog.added)
        if (std::find(expected.begin(), expected.end(), child) != expected.end() &&
            std::find(seen.begin(), seen.end(), child) == seen.end())
            seen.push_back(child);
    EXPECT_EQ(seen, expected);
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
