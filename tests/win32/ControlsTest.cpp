// The standard controls of the platform layer: hit testing with clipped children, radio
// button state, control texts in Windows-1252, the edit field, and the status bar's parts.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAccessible>
#include <QCoreApplication>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>

#include <algorithm>

#include "tests/win32/LayerTestSupport.h"

namespace {

class ControlsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { W32Init(nullptr, nullptr); }
    void SetUp() override
    {
        MessageLog().clear();
        shell = MakeShell();
        ShowAndWait(shell.main);
    }
    void TearDown() override { CloseWindow(shell.main); }
    TestShell shell = {};
};

struct PointCase {
    const char* what;
    POINT point;                 // in the group's client coordinates
    HWND TestShell::*expected;   // null member: no window at all
};

TEST_F(ControlsTest, ChildWindowFromPointFindsOnlyWhatLiesInsideTheGroup)
{
    const PointCase cases[] = {
        {"radio 101", {10, 30}, &TestShell::radio101},
        {"radio 102, last row pixel", {149, 59}, &TestShell::radio102},
        {"radio 103 after the gap", {10, 85}, &TestShell::radio103},
        {"gap between 102 and 103", {10, 70}, &TestShell::group},
        {"caption row above the radios", {10, 5}, &TestShell::group},
        {"radio's left margin", {2, 30}, &TestShell::group},
        {"clipped part of a 280-wide radio", {200, 30}, nullptr},
        {"just right of the group", {150, 30}, nullptr},
        {"above the group", {10, -1}, nullptr},
        {"below the group", {10, 164}, nullptr},
    };
    for (const PointCase& c : cases) {
        SCOPED_TRACE(c.what);
        HWND expected = c.expected ? shell.*c.expected : nullptr;
        EXPECT_EQ(ChildWindowFromPoint(shell.group, c.point), expected);
    }
    // Disabled children are found all the same.
    EnableWindow(shell.radio101, FALSE);
    EXPECT_EQ(ChildWindowFromPoint(shell.group, POINT{10, 30}), shell.radio101);
    EXPECT_EQ(ChildWindowFromPoint(shell.main, POINT{400, 300}), shell.main);
    EXPECT_EQ(ChildWindowFromPoint(shell.main, POINT{850, 420}), shell.push);
}

TEST_F(ControlsTest, WindowIdsComeFromTheMenuArgument)
{
    const std::pair<HWND TestShell::*, LONG> cases[] = {
        {&TestShell::group, 100}, {&TestShell::radio103, 103}, {&TestShell::push, 5},
        {&TestShell::edit, 0},    {&TestShell::status, 108},   {&TestShell::main, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GetWindowLongA(shell.*c.first, GWL_ID), c.second);
    EXPECT_EQ(GetWindowLongA(nullptr, GWL_ID), 0);
    EXPECT_EQ(ChildWindowFromPoint(nullptr, POINT{0, 0}), nullptr);
}

TEST_F(ControlsTest, CheckRadioButtonSetsOneAndClearsTheRestOfTheRange)
{
    CheckRadioButton(shell.group, 101, 103, 103);
    EXPECT_EQ(IsDlgButtonChecked(shell.group, 103), (UINT)BST_CHECKED);
    CheckRadioButton(shell.group, 101, 103, 101);
    EXPECT_EQ(IsDlgButtonChecked(shell.group, 101), (UINT)BST_CHECKED);
    EXPECT_EQ(IsDlgButtonChecked(shell.group, 103), (UINT)BST_UNCHECKED);
    // An id outside the range clears them all.
    CheckRadioButton(shell.group, 101, 103, 0);
    for (int id = 101; id <= 103; id++)
        EXPECT_EQ(IsDlgButtonChecked(shell.group, id), (UINT)BST_UNCHECKED) << id;
    // A click checks the radio and clears its siblings; a second click keeps it checked.
    CheckRadioButton(shell.group, 101, 103, 103);
    Click(shell.radio102, QPoint(20, 10));
    Click(shell.radio102, QPoint(20, 10));
    EXPECT_EQ(IsDlgButtonChecked(shell.group, 102), (UINT)BST_CHECKED);
    EXPECT_EQ(IsDlgButtonChecked(shell.group, 103), (UINT)BST_UNCHECKED);
    EXPECT_EQ(IsDlgButtonChecked(shell.group, 101), (UINT)BST_UNCHECKED);
    // The radio inside the panel is in another group and keeps its own state.
    EXPECT_EQ(IsDlgButtonChecked(shell.panel, 51), (UINT)BST_UNCHECKED);
    EXPECT_EQ(IsDlgButtonChecked(shell.group, 999), (UINT)BST_UNCHECKED);
}

TEST_F(ControlsTest, TextsCrossAsWindows1252AndAreCutToTheBuffer)
{
    char text[32];
    EXPECT_EQ(GetWindowTextA(shell.radio101, text, sizeof text), 11);
    EXPECT_STREQ(text, "Adauga v\xE2rf");   // one byte for the a with circumflex
    EXPECT_EQ(QString("Adauga v\u00E2rf"), static_cast<QAbstractButton*>(WidgetOf(shell.radio101))->text());
    const struct {
        int room;
        const char* expected;
    } cuts[] = {{9, "Adauga v"}, {10, "Adauga v\xE2"}, {1, ""}};
    for (const auto& c : cuts) {
        memset(text, 'x', sizeof text);
        EXPECT_EQ(GetWindowTextA(shell.radio101, text, c.room), (int)strlen(c.expected));
        EXPECT_STREQ(text, c.expected);
    }
    text[0] = 'x';
    EXPECT_EQ(GetWindowTextA(shell.radio101, text, 0), 0);
    EXPECT_EQ(text[0], 'x');   // no room, nothing written
    EXPECT_EQ(GetWindowTextA(shell.group, text, sizeof text), 8);
    EXPECT_STREQ(text, "Actiuni:");
    EXPECT_EQ(GetWindowTextA(shell.main, text, sizeof text), 8);
    EXPECT_STREQ(text, "Corvalen");
}

// Key presses carrying text, as a keyboard layout with those letters sends them.
static void TypeText(QWidget* target, const QString& text)
{
    for (QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QCoreApplication::sendEvent(target, &press);
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
        QCoreApplication::sendEvent(target, &release);
    }
}

// Typing into the field: its text can be selected and replaced; a character outside
// Windows-1252 reads back as '?', and a text wider than the field is refused.
TEST_F(ControlsTest, EditFieldTakesTypingAndReadsBackAnsi)
{
    QLineEdit* edit = static_cast<QLineEdit*>(WidgetOf(shell.edit));
    char text[16];
    Click(shell.edit, QPoint(5, 10));
    EXPECT_EQ(Logged(WM_PARENTNOTIFY).size(), 1u);
    edit->selectAll();
    TypeText(edit, QString("\u00E2\u010D"));   // a-circumflex, c-caron
    GetWindowTextA(shell.edit, text, sizeof text);
    EXPECT_STREQ(text, "\xE2?");
    edit->selectAll();
    TypeText(edit, "123456789");   // the 22-pixel field holds only a few digits
    GetWindowTextA(shell.edit, text, sizeof text);
    EXPECT_GE(strlen(text), 2u);
    EXPECT_LT(strlen(text), 9u);
    EXPECT_EQ(std::string("123456789").substr(0, strlen(text)), text);
}

// The rightmost column of the field's picture that holds a dark (text) pixel; -1 for none.
static int RightmostTextColumn(QWidget* field)
{
    QImage image = field->grab().toImage();
    for (int x = image.width() - 1; x >= 0; x--)
        for (int y = 0; y < image.height(); y++)
            if (qGray(image.pixel(x, y)) < 100)
                return x;
    return -1;
}

// The 22-pixel field, like the cost and start fields, holds three digits (costs up to 999),
// all in view: the third one is drawn beside the second rather than scrolling the text.
TEST_F(ControlsTest, NarrowFieldHoldsThreeDigitsInView)
{
    QLineEdit* edit = static_cast<QLineEdit*>(WidgetOf(shell.edit));
    char text[16];
    Click(shell.edit, QPoint(5, 10));
    edit->selectAll();
    TypeText(edit, "99");
    int twoEnd = RightmostTextColumn(edit);
    TypeText(edit, "99");   // the fourth digit does not fit
    GetWindowTextA(shell.edit, text, sizeof text);
    EXPECT_STREQ(text, "999");
    int threeEnd = RightmostTextColumn(edit);
    EXPECT_GE(threeEnd - twoEnd, edit->fontMetrics().horizontalAdvance('9') - 1) << twoEnd << " " << threeEnd;
    EXPECT_LT(threeEnd, edit->width());
}

TEST_F(ControlsTest, StatusBarPartsFollowTheirRightEdgesAlongTheBottom)
{
    int edges[3] = {200, 800, -1};
    EXPECT_TRUE(SendMessageA(shell.status, SB_SETPARTS, 3, (LPARAM)edges));
    EXPECT_TRUE(SendMessageA(shell.status, SB_SETTEXTA, 0, (LPARAM) " Win32 Application"));
    EXPECT_TRUE(SendMessageA(shell.status, SB_SETTEXTA, 2, (LPARAM) " Rosu semnifica v\xE2rful arcului"));
    EXPECT_FALSE(SendMessageA(shell.status, SB_SETTEXTA, 3, (LPARAM) "no such part"));
    QWidget* bar = WidgetOf(shell.status);
    QWidget* client = WidgetOf(shell.main);
    EXPECT_EQ(bar->geometry().bottom(), client->height() - 1);
    EXPECT_EQ(bar->width(), client->width());
    QList<QLabel*> parts = bar->findChildren<QLabel*>();
    ASSERT_EQ(parts.size(), 3);
    std::sort(parts.begin(), parts.end(),
              [](QLabel* a, QLabel* b) { return a->x() < b->x(); });
    EXPECT_EQ(parts[0]->x(), 0);
    EXPECT_EQ(parts[0]->width(), 200);
    EXPECT_EQ(parts[1]->x(), 200);
    EXPECT_EQ(parts[1]->width(), 600);
    EXPECT_EQ(parts[2]->x(), 800);
    EXPECT_GT(parts[2]->width(), 100);
    EXPECT_LE(parts[2]->x() + parts[2]->width(), bar->width());
    EXPECT_EQ(parts[0]->text(), QString(" Win32 Application"));
    EXPECT_EQ(parts[2]->text(), QString(" Rosu semnifica v\u00E2rful arcului"));
    EXPECT_NE(parts[0]->frameStyle() & QFrame::Sunken, 0);
    // A screen reader reads the parts' texts.
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(parts[2]);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->text(QAccessible::Name), QString(" Rosu semnifica v\u00E2rful arcului"));
    // Fewer parts keep the texts of those left.
    int two[2] = {300, -1};
    SendMessageA(shell.status, SB_SETPARTS, 2, (LPARAM)two);
    parts = bar->findChildren<QLabel*>();
    ASSERT_EQ(parts.size(), 2);
    std::sort(parts.begin(), parts.end(),
              [](QLabel* a, QLabel* b) { return a->x() < b->x(); });
    EXPECT_EQ(parts[0]->width(), 300);
    EXPECT_EQ(parts[0]->text(), QString(" Win32 Application"));
}

}  // namespace
