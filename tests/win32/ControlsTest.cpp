// The standard controls of the platform layer: hit testing with clipped children, radio
// button state, control texts in Windows-1252, the edit field, and the status bar's parts.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAccessible>
#include <QCoreApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>

#include <algorithm>
#include <cmath>
#include <map>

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
// Windows-1252 is refused with a beep, and so is a keystroke that would make the text
// wider than the field.
TEST_F(ControlsTest, EditFieldTakesTypingAndReadsBackAnsi)
{
    QLineEdit* edit = static_cast<QLineEdit*>(WidgetOf(shell.edit));
    char text[16];
    Click(shell.edit, QPoint(5, 10));
    EXPECT_EQ(Logged(WM_PARENTNOTIFY).size(), 1u);
    edit->selectAll();
    unsigned beeps = W32BeepCount();
    TypeText(edit, QString("\u00E2\u010D"));   // a-circumflex, c-caron
    GetWindowTextA(shell.edit, text, sizeof text);
    EXPECT_STREQ(text, "\xE2");
    EXPECT_EQ(W32BeepCount(), beeps + 1);
    edit->selectAll();
    beeps = W32BeepCount();
    TypeText(edit, "123456789");   // the 22-pixel field holds only a few digits
    GetWindowTextA(shell.edit, text, sizeof text);
    EXPECT_GE(strlen(text), 2u);
    EXPECT_LT(strlen(text), 9u);
    EXPECT_EQ(std::string("123456789").substr(0, strlen(text)), text);
    EXPECT_EQ(W32BeepCount(), beeps + 9 - strlen(text)) << "one beep per refused digit";
}

// A field as wide as the file-name field (72 pixels): whatever is typed or pasted, it holds
// exactly what it shows, and hands the program exactly that in Windows-1252; each refused
// keystroke beeps once, an accepted one never.
TEST_F(ControlsTest, FieldHoldsOnlyWhatItShows)
{
    HWND field = Control("EDIT", "Corvalen.in", ES_LEFT, 846, 568, 72, 24, shell.main, 0);
    QLineEdit* edit = static_cast<QLineEdit*>(WidgetOf(field));
    edit->show();
    const struct {
        const char* what;
        QString typed;
        bool pasted;
        QString held;      // empty: a prefix of typed that fits, chosen by the width
    } cases[] = {
        {"a long name", "graf_saptamana_03.txt", false, ""},
        {"letters outside Windows-1252 inside a name", QString("gra\u0219ul\u021B\u0103.txt"), false,
         "graul.txt"},
        {"Windows-1252 letters", QString("V\u00E2rf\u00E9.txt"), false, QString("V\u00E2rf\u00E9.txt")},
        {"a paste with a letter outside Windows-1252", QString("\u0219.txt"), true, ""},
        {"a paste wider than the field", "graf_saptamana_03_final.txt", true, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        edit->setFocus();
        edit->clear();
        unsigned beeps = W32BeepCount();
        if (c.pasted) {
            QGuiApplication::clipboard()->setText(c.typed);
            QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
        } else {
            TypeText(edit, c.typed);
        }
        QString shown = edit->displayText();
        char ansi[64];
        int n = GetWindowTextA(field, ansi, sizeof ansi);
        EXPECT_EQ(QString::fromLatin1(ansi, n), shown) << "the program reads what the field shows";
        EXPECT_LE(edit->fontMetrics().horizontalAdvance(shown), edit->width());
        if (c.pasted) {
            EXPECT_EQ(shown, QString()) << "a refused paste brings nothing";
            EXPECT_EQ(W32BeepCount(), beeps + 1);
        } else if (!c.held.isEmpty()) {
            EXPECT_EQ(shown, c.held);
            EXPECT_EQ(W32BeepCount(), beeps + (unsigned)(c.typed.size() - c.held.size()));
        } else {
            EXPECT_TRUE(c.typed.startsWith(shown)) << shown.toStdString();
            EXPECT_LT(shown.size(), c.typed.size());
            EXPECT_GE(shown.size(), 8);
            EXPECT_EQ(W32BeepCount(), beeps + (unsigned)(c.typed.size() - shown.size()));
        }
    }
}

// EM_LIMITTEXT: narrow letters that would fit the field's width still stop at the limit,
// each one past it refused with a beep; 0 takes the limit away again.
TEST_F(ControlsTest, TextLimitRefusesCharactersPastIt)
{
    HWND field = Control("EDIT", "", ES_LEFT, 846, 568, 72, 24, shell.main, 0);
    QLineEdit* edit = static_cast<QLineEdit*>(WidgetOf(field));
    const QString narrow(20, QChar('i'));
    ASSERT_LE(edit->fontMetrics().horizontalAdvance(narrow), 64) << "the letters fit the width";
    const struct {
        WPARAM limit;
        int held;
    } cases[] = {{17, 17}, {0, 20}, {5, 5}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.limit);
        SendMessageA(field, EM_LIMITTEXT, c.limit, 0);
        edit->setFocus();
        edit->clear();
        unsigned beeps = W32BeepCount();
        TypeText(edit, narrow);
        char text[32];
        EXPECT_EQ(GetWindowTextA(field, text, sizeof text), c.held);
        EXPECT_EQ(edit->text(), QString(c.held, QChar('i')));
        EXPECT_EQ(W32BeepCount(), beeps + (unsigned)(20 - c.held));
    }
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

namespace {

// What a screen reader is told: a radio button is a radio button with its checked state,
// and can be pressed; an edit field is named after the static text created just before it,
// and a field with none there only by the name the program gives it.
TEST_F(ControlsTest, AssistiveToolsSeeRadiosAndNamedFields)
{
    CheckRadioButton(shell.group, 101, 103, 103);
    for (HWND radio : {shell.radio101, shell.radio103}) {
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(WidgetOf(radio));
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->role(), QAccessible::RadioButton);
        EXPECT_TRUE(a->state().checkable);
        EXPECT_EQ(a->state().checked, radio == shell.radio103);
    }
    QAccessibleInterface* first = QAccessible::queryAccessibleInterface(WidgetOf(shell.radio101));
    EXPECT_EQ(first->text(QAccessible::Name), QString("Adauga v\u00E2rf"));
    QAccessibleActionInterface* action = first->actionInterface();
    ASSERT_NE(action, nullptr);
    action->doAction(QAccessibleActionInterface::pressAction());
    W32ProcessEvents();
    EXPECT_EQ(IsDlgButtonChecked(shell.group, 101), (UINT)BST_CHECKED);
    EXPECT_EQ(IsDlgButtonChecked(shell.group, 103), (UINT)BST_UNCHECKED);
    EXPECT_TRUE(first->state().checked);

    QAccessibleInterface* labelled = QAccessible::queryAccessibleInterface(WidgetOf(shell.edit));
    EXPECT_EQ(labelled->text(QAccessible::Name), QString("Cost arc:"));
    // After a push button, not a static text: no name until the program gives one.
    HWND field = Control("EDIT", "Corvalen.in", ES_LEFT, 846, 568, 72, 24, shell.main, 0);
    QAccessibleInterface* unlabelled = QAccessible::queryAccessibleInterface(WidgetOf(field));
    EXPECT_EQ(unlabelled->text(QAccessible::Name), QString());
    EXPECT_TRUE(W32SetAccessibleName(field, "Fi\xE2ier"));
    EXPECT_EQ(unlabelled->text(QAccessible::Name), QString("Fi\u00E2ier"));
    EXPECT_FALSE(W32SetAccessibleName(nullptr, "x"));
}

// Relative luminance and contrast ratio, as accessibility guidelines define them.
static double Luminance(QRgb c)
{
    auto channel = [](int v) {
        double s = v / 255.0;
        return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(qRed(c)) + 0.7152 * channel(qGreen(c)) + 0.0722 * channel(qBlue(c));
}

static double Contrast(QRgb a, QRgb b)
{
    double la = Luminance(a), lb = Luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

struct Ink {
    QRgb background;   // the commonest colour of the control's area
    QRgb darkest;
    QRgb lightest;
};

static Ink InkOf(const QImage& image, QRect area)
{
    std::map<QRgb, int> counts;
    Ink ink = {0, qRgb(255, 255, 255), qRgb(0, 0, 0)};
    for (int y = area.top(); y <= area.bottom(); y++)
        for (int x = area.left(); x <= area.right(); x++) {
            QRgb c = image.pixel(x, y) | 0xFF000000u;
            counts[c]++;
            if (Luminance(c) < Luminance(ink.darkest))
                ink.darkest = c;
            if (Luminance(c) > Luminance(ink.lightest))
                ink.lightest = c;
        }
    int most = 0;
    for (auto& entry : counts)
        if (entry.second > most) {
            most = entry.second;
            ink.background = entry.first;
        }
    return ink;
}

// Disabled text, on the pixels drawn: a static text grey with a light emboss, on the main
// window's grey; push button and edit texts grey; each at a contrast of at least 3:1.
TEST_F(ControlsTest, DisabledTextStaysReadable)
{
    const struct {
        const char* what;
        HWND TestShell::*control;
        bool embossed;
    } cases[] = {
        {"static text", &TestShell::label, true},
        {"push button", &TestShell::push, false},
        {"edit field", &TestShell::edit, false},
    };
    QWidget* client = WidgetOf(shell.main);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QWidget* control = WidgetOf(shell.*c.control);
        QRect area = control->geometry();
        EnableWindow(shell.*c.control, TRUE);
        Ink enabled = InkOf(client->grab().toImage(), area);
        EnableWindow(shell.*c.control, FALSE);
        Ink disabled = InkOf(client->grab().toImage(), area);
        EXPECT_GE(Contrast(disabled.darkest, disabled.background), 3.0)
            << std::hex << disabled.darkest << " on " << disabled.background;
        EXPECT_GT(Luminance(disabled.darkest), Luminance(enabled.darkest)) << "disabled text is grey";
        if (c.embossed) {
            // A light copy beneath the grey, lighter than the window; enabled text has none.
            EXPECT_GE(Contrast(disabled.lightest, disabled.background), 1.4) << std::hex << disabled.lightest;
            EXPECT_LT(Contrast(enabled.lightest, enabled.background), 1.1) << std::hex << enabled.lightest;
        }
        EnableWindow(shell.*c.control, TRUE);
    }
}

}  // namespace
