// Windows, messages and painting of the platform layer, on Qt's offscreen platform:
// the order of messages, the mouse routing, the message loop's end, and the erase and
// WM_PAINT cycle.
#include <gtest/gtest.h>

#include <QImage>
#include <QTimer>

#include "tests/win32/LayerTestSupport.h"

namespace {

class WindowsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { W32Init(nullptr, nullptr); }
    void SetUp() override
    {
        MessageLog().clear();
        MessageHook() = nullptr;
    }
    void TearDown() override
    {
        MessageHook() = nullptr;
        if (shell.main)
            CloseWindow(shell.main);
    }
    void Open(UINT classStyle = CS_DBLCLKS)
    {
        shell = MakeShell(classStyle);
        ShowAndWait(shell.main);
        MessageLog().clear();
    }
    TestShell shell = {};
};

TEST_F(WindowsTest, CreateDeliversWmCreateInsideTheCallWithTheChildrenBuilt)
{
    std::vector<LoggedMessage> atCreate;
    HWND childFound = nullptr;
    MessageHook() = [&](HWND hwnd, UINT message, WPARAM, LPARAM) {
        if (message == WM_CREATE && atCreate.empty())
            atCreate.push_back({hwnd, message, 0, 0});
    };
    shell = MakeShell();
    ASSERT_NE(shell.main, nullptr);
    ASSERT_EQ(atCreate.size(), 1u);
    EXPECT_EQ(atCreate[0].hwnd, shell.main);   // the same handle CreateWindowExA returned
    childFound = ChildWindowFromPoint(shell.main, POINT{810, 20});
    EXPECT_EQ(childFound, shell.group);
    // WM_CREATE is the first message the window ever gets.
    ASSERT_FALSE(MessageLog().empty());
    EXPECT_EQ(MessageLog()[0].message, (UINT)WM_CREATE);
    EXPECT_EQ(MessageLog()[0].hwnd, shell.main);
}

TEST_F(WindowsTest, MainWindowHasTheNominalClientSizeAndCannotBeResized)
{
    shell = MakeShell();
    QWidget* w = WidgetOf(shell.main);
    EXPECT_EQ(w->size(), QSize(994, 631));
    EXPECT_EQ(w->minimumSize(), w->maximumSize());
    Qt::WindowFlags flags = w->windowFlags();
    EXPECT_TRUE(flags & Qt::WindowMinimizeButtonHint);
    EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
    EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);
    EXPECT_EQ(w->windowTitle(), QString("Corvalen"));
    ShowAndWait(shell.main);
    RECT r;
    ASSERT_TRUE(GetWindowRect(shell.main, &r));
    QRect frame = w->frameGeometry();
    EXPECT_EQ(r.left, frame.left());
    EXPECT_EQ(r.top, frame.top());
    EXPECT_EQ(r.right - r.left, frame.width());
    EXPECT_EQ(r.bottom - r.top, frame.height());
}

// The press on a radio button reaches both ancestors with window procedures, the nearer
// first, each in its own client coordinates, before the button checks itself.
TEST_F(WindowsTest, ParentNotifyReachesEveryAncestorBeforeTheRadioChecks)
{
    Open();
    std::vector<UINT> checkedAtNotify;
    MessageHook() = [&](HWND, UINT message, WPARAM, LPARAM) {
        if (message == WM_PARENTNOTIFY)
            checkedAtNotify.push_back(IsDlgButtonChecked(shell.panel, 51));
    };
    Press(shell.radio51, QPoint(30, 5));
    std::vector<LoggedMessage> notes = Logged(WM_PARENTNOTIFY);
    ASSERT_EQ(notes.size(), 2u);
    EXPECT_EQ(notes[0].hwnd, shell.panel);
    EXPECT_EQ(notes[1].hwnd, shell.main);
    EXPECT_EQ(LOWORD(notes[0].wParam), (WORD)WM_LBUTTONDOWN);
    EXPECT_EQ(LOWORD(notes[1].wParam), (WORD)WM_LBUTTONDOWN);
    EXPECT_EQ(HIWORD(notes[0].wParam), 51);
    EXPECT_EQ(notes[0].lParam, MAKELPARAM(10 + 30, 10 + 5));
    EXPECT_EQ(notes[1].lParam, MAKELPARAM(10 + 10 + 30, 300 + 10 + 5));
    EXPECT_EQ(checkedAtNotify, (std::vector<UINT>{BST_UNCHECKED, BST_UNCHECKED}));
    EXPECT_EQ(IsDlgButtonChecked(shell.panel, 51), (UINT)BST_UNCHECKED);   // not yet: on release
    Release(shell.radio51, QPoint(30, 5));
    EXPECT_EQ(IsDlgButtonChecked(shell.panel, 51), (UINT)BST_CHECKED);
    EXPECT_TRUE(Logged(WM_LBUTTONDOWN).empty());   // the press itself stays with the button
}

TEST_F(WindowsTest, RadioInGroupNotifiesMainWindowInItsCoordinates)
{
    Open();
    Click(shell.radio102, QPoint(20, 10));
    std::vector<LoggedMessage> notes = Logged(WM_PARENTNOTIFY);
    ASSERT_EQ(notes.size(), 1u);   // the group box has no procedure of its own
    EXPECT_EQ(notes[0].hwnd, shell.main);
    EXPECT_EQ(notes[0].lParam, MAKELPARAM(806 + 4 + 20, 15 + 40 + 10));
    EXPECT_EQ(IsDlgButtonChecked(shell.group, 102), (UINT)BST_CHECKED);
    // The radio's own BN_CLICKED goes to the group box, which ignores it.
    EXPECT_TRUE(Logged(WM_COMMAND).empty());
}

TEST_F(WindowsTest, RightPressOrReleaseOutsideNotifiesButLeavesTheRadio)
{
    Open();
    CheckRadioButton(shell.group, 101, 103, 103);
    Click(shell.radio101, QPoint(20, 10), Qt::RightButton);
    std::vector<LoggedMessage> notes = Logged(WM_PARENTNOTIFY);
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(LOWORD(notes[0].wParam), (WORD)WM_RBUTTONDOWN);
    EXPECT_EQ(IsDlgButtonChecked(shell.group, 101), (UINT)BST_UNCHECKED);
    EXPECT_EQ(IsDlgButtonChecked(shell.group, 103), (UINT)BST_CHECKED);
    EXPECT_TRUE(Logged(WM_RBUTTONDOWN).empty());   // the button keeps the press

    MessageLog().clear();
    Press(shell.radio101, QPoint(20, 10));
    Release(shell.main, QPoint(300, 300));   // released away from the button
    EXPECT_EQ(Logged(WM_PARENTNOTIFY).size(), 1u);
    EXPECT_EQ(IsDlgButtonChecked(shell.group, 101), (UINT)BST_UNCHECKED);
    EXPECT_EQ(IsDlgButtonChecked(shell.group, 103), (UINT)BST_CHECKED);
}

// The whole 280 x 20 rectangle of a radio takes the click, not only its dot and text,
// but only where it lies inside its group.
TEST_F(WindowsTest, RadioTakesClicksOnItsWholeVisibleRectangleOnly)
{
    Open();
    Click(shell.radio101, QPoint(140, 10));   // far right of the text, still inside the group
    EXPECT_EQ(IsDlgButtonChecked(shell.group, 101), (UINT)BST_CHECKED);
    MessageLog().clear();
    Click(shell.radio102, QPoint(170, 10));   // beyond the group's right edge (x 150)
    EXPECT_EQ(IsDlgButtonChecked(shell.group, 102), (UINT)BST_UNCHECKED);
    EXPECT_TRUE(Logged(WM_PARENTNOTIFY).empty());
    std::vector<LoggedMessage> presses = Logged(WM_LBUTTONDOWN);
    ASSERT_EQ(presses.size(), 1u);
    EXPECT_EQ(presses[0].lParam, MAKELPARAM(806 + 4 + 170, 15 + 40 + 10));
}

struct DoubleClickCase {
    UINT classStyle;
    std::vector<UINT> expected;
};

TEST_F(WindowsTest, DoubleClickGivesDownThenDblclkOnlyForADoubleClickClass)
{
    const DoubleClickCase cases[] = {
        {CS_DBLCLKS, {WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK, WM_LBUTTONUP}},
        {0, {WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDOWN, WM_LBUTTONUP}},
    };
    for (const DoubleClickCase& c : cases) {
        SCOPED_TRACE(c.classStyle);
        Open(c.classStyle);
        DoubleClick(shell.main, QPoint(300, 200));
        std::vector<UINT> got;
        for (const LoggedMessage& m : MessageLog())
            if (m.message >= WM_LBUTTONDOWN && m.message <= WM_LBUTTONDBLCLK) {
                got.push_back(m.message);
                EXPECT_EQ(m.lParam, MAKELPARAM(300, 200));
            }
        EXPECT_EQ(got, c.expected);
        CloseWindow(shell.main);
        shell = {};
    }
}

struct PassThroughCase {
    const char* what;
    HWND TestShell::*control;
    QPoint local;
    QPoint inMain;
};

// A group box's frame and caption, and a static text, are transparent to presses: the main
// window gets them as its own, and nobody gets WM_PARENTNOTIFY.
TEST_F(WindowsTest, PressesOnGroupFrameCaptionAndStaticReachTheMainWindow)
{
    const PassThroughCase cases[] = {
        {"left frame", &TestShell::group, QPoint(1, 90), QPoint(807, 105)},
        {"caption", &TestShell::group, QPoint(20, 3), QPoint(826, 18)},
        {"gap between radios", &TestShell::group, QPoint(30, 70), QPoint(836, 85)},
        {"static text", &TestShell::label, QPoint(10, 10), QPoint(846, 490)},
    };
    Open();
    for (const PassThroughCase& c : cases) {
        SCOPED_TRACE(c.what);
        MessageLog().clear();
        Click(shell.*c.control, c.local);
        EXPECT_TRUE(Logged(WM_PARENTNOTIFY).empty());
        std::vector<LoggedMessage> presses = Logged(WM_LBUTTONDOWN);
        ASSERT_EQ(presses.size(), 1u);
        EXPECT_EQ(presses[0].hwnd, shell.main);
        EXPECT_EQ(presses[0].lParam, MAKELPARAM(c.inMain.x(), c.inMain.y()));
    }
}

TEST_F(WindowsTest, PushButtonClickSendsWmCommandWithItsIdAfterTheNotify)
{
    Open();
    Click(shell.push, QPoint(50, 12));
    ASSERT_GE(MessageLog().size(), 2u);
    std::vector<LoggedMessage> commands = Logged(WM_COMMAND);
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ(commands[0].hwnd, shell.main);
    EXPECT_EQ(commands[0].wParam, MAKEWPARAM(5, BN_CLICKED));
    EXPECT_EQ(commands[0].lParam, (LPARAM)shell.push);
    EXPECT_EQ(MessageLog().front().message, (UINT)WM_PARENTNOTIFY);
    EXPECT_EQ(MessageLog().front().lParam, MAKELPARAM(886, 422));
}

// A disabled control is greyed and takes nothing; its presses fall through to the parent.
TEST_F(WindowsTest, DisabledPushButtonTakesNoClickUntilEnabledAgain)
{
    Open();
    EXPECT_FALSE(EnableWindow(shell.push, FALSE));   // it was enabled
    EXPECT_TRUE(EnableWindow(shell.push, FALSE));    // now it was disabled
    EXPECT_FALSE(WidgetOf(shell.push)->isEnabled());
    Click(shell.push, QPoint(50, 12));
    EXPECT_TRUE(Logged(WM_COMMAND).empty());
    EXPECT_TRUE(Logged(WM_PARENTNOTIFY).empty());
    std::vector<LoggedMessage> presses = Logged(WM_LBUTTONDOWN);
    ASSERT_EQ(presses.size(), 1u);
    EXPECT_EQ(presses[0].lParam, MAKELPARAM(886, 422));
    // A disabled field cannot be typed into either.
    EnableWindow(shell.edit, FALSE);
    QTest::keyClicks(WidgetOf(shell.edit), "7");
    char text[8];
    GetWindowTextA(shell.edit, text, sizeof text);
    EXPECT_STREQ(text, "0");

    EXPECT_TRUE(EnableWindow(shell.push, TRUE));
    MessageLog().clear();
    Click(shell.push, QPoint(50, 12));
    EXPECT_EQ(Logged(WM_COMMAND).size(), 1u);
    EXPECT_TRUE(Logged(WM_LBUTTONDOWN).empty());
}

TEST_F(WindowsTest, GetMessageReturnsZeroAfterPostQuitMessage)
{
    MSG msg;
    PostQuitMessage(7);
    EXPECT_FALSE(GetMessageA(&msg, nullptr, 0, 0));
    EXPECT_EQ(msg.message, (UINT)WM_QUIT);
    EXPECT_EQ(msg.wParam, 7u);
    // Posted while the loop waits for events: the wait ends.
    QTimer::singleShot(10, []() { PostQuitMessage(3); });
    EXPECT_FALSE(GetMessageA(&msg, nullptr, 0, 0));
    EXPECT_EQ(msg.wParam, 3u);
}

// Closing from the title bar: WM_CLOSE, the default destroy, WM_DESTROY; a procedure that
// posts the quit message then ends the program's loop, as the program's own does.
TEST_F(WindowsTest, ClosingSendsCloseThenDestroyAndEndsTheLoop)
{
    Open();
    HWND main = shell.main;
    MessageHook() = [main](HWND hwnd, UINT message, WPARAM, LPARAM) {
        if (hwnd == main && message == WM_DESTROY)
            PostQuitMessage(0);
    };
    QTimer::singleShot(0, [main]() { WidgetOf(main)->close(); });
    MSG msg;
    int dispatched = 0;
    while (GetMessageA(&msg, nullptr, 0, 0)) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
        dispatched++;
    }
    EXPECT_EQ(msg.wParam, 0u);
    std::vector<UINT> order;
    for (const LoggedMessage& m : MessageLog())
        if (m.hwnd == main && (m.message == WM_CLOSE || m.message == WM_DESTROY))
            order.push_back(m.message);
    EXPECT_EQ(order, (std::vector<UINT>{WM_CLOSE, WM_DESTROY}));
    // The panel child hears of its end too, after its parent.
    std::vector<LoggedMessage> destroys = Logged(WM_DESTROY);
    ASSERT_EQ(destroys.size(), 2u);
    EXPECT_EQ(destroys[1].hwnd, shell.panel);
    EXPECT_EQ(W32Widget(main), nullptr);
    EXPECT_EQ(GetWindowLongA(shell.push, GWL_ID), 0);   // its controls are gone with it
    shell = {};
}

// Pixels of the client image: the erase uses the class brush, only where invalid, and
// only when asked; WM_PAINT is delivered from the event loop, not from InvalidateRect.
class PaintTest : public WindowsTest {
protected:
    static LRESULT PaintProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
    {
        if (message != WM_PAINT)
            return DefWindowProcA(hwnd, message, wParam, lParam);
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(hwnd, &ps);
        painted.push_back(ps.rcPaint);
        if (drawDisc) {
            HBRUSH black = CreateSolidBrush(RGB(0, 0, 0));
            HGDIOBJ old = SelectObject(dc, black);
            Ellipse(dc, 100, 100, 300, 300);
            SelectObject(dc, old);
            W32DeleteObject(black);
        }
        EndPaint(hwnd, &ps);
        return 0;
    }
    void SetUp() override
    {
        WindowsTest::SetUp();
        static bool registered = false;
        if (!registered) {
            WNDCLASSEXA wc = {};
            wc.cbSize = sizeof wc;
            wc.lpfnWndProc = PaintProc;
            wc.hbrBackground = (HBRUSH)(uintptr_t)(COLOR_SCROLLBAR + 1);
            wc.lpszClassName = "LayerPaintTest";
            registered = RegisterClassExA(&wc) != 0;
        }
        painted.clear();
        drawDisc = true;
        window = CreateWindowExA(0, "LayerPaintTest", "paint", WS_OVERLAPPED | WS_SYSMENU, 0, 0,
                                 406, 335, nullptr, nullptr, nullptr, nullptr);
        ShowAndWait(window);
    }
    void TearDown() override
    {
        CloseWindow(window);
        WindowsTest::TearDown();
    }
    QImage Client()
    {
        const char* path = "layer_paint_test.png";
        EXPECT_TRUE(W32SaveClientImage(window, path));
        return QImage(path).convertToFormat(QImage::Format_RGB32);
    }
    static std::vector<RECT> painted;
    static bool drawDisc;
    HWND window = nullptr;
};
std::vector<RECT> PaintTest::painted;
bool PaintTest::drawDisc;

TEST_F(PaintTest, InvalidRegionIsErasedWithTheClassBrushThenPainted)
{
    const QRgb grey = qRgb(200, 200, 200), black = qRgb(0, 0, 0);
    ASSERT_FALSE(painted.empty());   // the first show paints the whole client area
    EXPECT_EQ(painted.back().right, 400);
    EXPECT_EQ(painted.back().bottom, 306);
    QImage first = Client();
    EXPECT_EQ(first.size(), QSize(400, 306));
    EXPECT_EQ(first.pixel(5, 5), grey);
    EXPECT_EQ(first.pixel(200, 200), black);

    drawDisc = false;
    painted.clear();
    RECT hole = {180, 180, 220, 220};
    InvalidateRect(window, &hole, TRUE);
    EXPECT_TRUE(painted.empty());   // no painting outside WM_PAINT
    W32ProcessEvents();
    ASSERT_EQ(painted.size(), 1u);
    EXPECT_EQ(painted[0].left, 180);
    EXPECT_EQ(painted[0].bottom, 220);
    QImage second = Client();
    EXPECT_EQ(second.pixel(200, 200), grey);   // erased inside the rectangle
    EXPECT_EQ(second.pixel(150, 200), black);  // kept outside it

    // Without erase the old pixels stay under a paint that draws nothing.
    drawDisc = true;
    InvalidateRect(window, nullptr, TRUE);
    W32ProcessEvents();
    drawDisc = false;
    InvalidateRect(window, &hole, FALSE);
    W32ProcessEvents();
    EXPECT_EQ(Client().pixel(200, 200), black);
}

TEST_F(PaintTest, RepaintNowRunsWmPaintAtOnceOverTheWholeClient)
{
    painted.clear();
    W32RepaintNow(window);
    ASSERT_EQ(painted.size(), 1u);
    EXPECT_EQ(painted[0].left, 0);
    EXPECT_EQ(painted[0].top, 0);
    EXPECT_EQ(painted[0].right, 400);
    EXPECT_EQ(painted[0].bottom, 306);
}

// The saved client image holds the children too.
TEST_F(WindowsTest, SavedClientImageShowsTheControls)
{
    Open();
    const char* path = "layer_shell_test.png";
    ASSERT_TRUE(W32SaveClientImage(shell.main, path));
    QImage image = QImage(path).convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(image.size(), QSize(994, 631));
    EXPECT_EQ(image.pixel(400, 100), qRgb(200, 200, 200));   // the erased background
    EXPECT_NE(image.pixel(925, 490), qRgb(200, 200, 200));   // inside the edit field
}

}  // namespace
