// Message boxes and the CBT hook: answers by responder and by real keys, the one-shot hook
// that moves a box beside its owner, the hook chain and every activation through it, the
// owner repainting but taking no input while a box is open, a very long text kept within
// the screen, a box as wide as its caption, and boxes ended by their owner's end or the
// quit message.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QPlainTextEdit>
#include <QScreen>
#include <QScrollBar>
#include <QTimer>

#include <functional>
#include <string>

#include "tests/win32/LayerTestSupport.h"

namespace {

class BoxesTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { W32Init(nullptr, nullptr); }
    void SetUp() override
    {
        MessageLog().clear();
        owner = CreateWindowExA(0, RecordingClass(CS_DBLCLKS), "Corvalen",
                                WS_OVERLAPPED | WS_SYSMENU | WS_MINIMIZEBOX, 10, 20, 400, 300,
                                nullptr, nullptr, nullptr, nullptr);
        ShowAndWait(owner);
        MessageLog().clear();
    }
    void TearDown() override
    {
        W32SetMessageBoxResponder(nullptr, nullptr);
        CloseWindow(owner);
    }
    HWND owner = nullptr;
};

struct Answered {
    int answer;                 // what the responder says
    std::string text, caption;  // what it was shown
    HWND box;
    HWND boxOwner;
};

static int Respond(HWND box, const char* text, const char* caption, void* context)
{
    Answered* a = static_cast<Answered*>(context);
    a->text = text;
    a->caption = caption;
    a->box = box;
    a->boxOwner = GetWindow(box, GW_OWNER);
    return a->answer;
}

TEST_F(BoxesTest, ResponderAnswersAndSeesTheAnsiTexts)
{
    const struct {
        UINT type;
        int says;
        int returns;
    } cases[] = {
        {MB_OKCANCEL, IDOK, IDOK},
        {MB_OKCANCEL, IDCANCEL, IDCANCEL},
        {MB_OK, IDOK, IDOK},
        {MB_OK, IDCANCEL, IDOK},   // an OK box has no other answer
    };
    for (const auto& c : cases) {
        Answered a = {c.says, "", "", nullptr, nullptr};
        W32SetMessageBoxResponder(Respond, &a);
        EXPECT_EQ(MessageBoxA(owner, "Varful 2 \xE2 costul 5", "Pas Dijkstra", c.type), c.returns);
        EXPECT_EQ(a.text, "Varful 2 \xE2 costul 5");
        EXPECT_EQ(a.caption, "Pas Dijkstra");
        EXPECT_EQ(a.boxOwner, owner);
        EXPECT_EQ(W32Widget(a.box), nullptr);   // the box is gone once answered
    }
}

// Esc and the close button cancel an OK/Cancel box and confirm an OK box; Enter confirms.
TEST_F(BoxesTest, RealKeysAndTheCloseButtonAnswer)
{
    enum Action { PressEscape, PressEnter, CloseIt };
    const struct {
        UINT type;
        Action action;
        int returns;
    } cases[] = {
        {MB_OKCANCEL, PressEscape, IDCANCEL}, {MB_OKCANCEL, PressEnter, IDOK},
        {MB_OKCANCEL, CloseIt, IDCANCEL},     {MB_OK, PressEscape, IDOK},
        {MB_OK, CloseIt, IDOK},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.action);
        bool seen = false;
        QTimer::singleShot(0, [&]() {
            QWidget* box = QApplication::activeModalWidget();
            ASSERT_NE(box, nullptr);
            seen = true;
            if (c.action == CloseIt)
                box->close();
            else
                QTest::keyClick(box, c.action == PressEscape ? Qt::Key_Escape : Qt::Key_Return);
        });
        EXPECT_EQ(MessageBoxA(owner, "text", "caption", c.type), c.returns);
        EXPECT_TRUE(seen);
    }
}

// The program's placement hook, as the walk-throughs install it around each step box.
static HHOOK placementHook;
static int placementCalls;
static QSize sizeBeforeMove;
static const int OFFSET_X = 780, OFFSET_Y = 240;

static LRESULT PlacementHook(int code, WPARAM wParam, LPARAM lParam)
{
    if (code == HCBT_ACTIVATE) {
        placementCalls++;
        UnhookWindowsHookEx(placementHook);
        HWND box = (HWND)wParam;
        HWND boxOwner = GetWindow(box, GW_OWNER);
        RECT r;
        GetWindowRect(boxOwner, &r);
        sizeBeforeMove = WidgetOf(box)->size();
        SetWindowPos(box, boxOwner, r.left + OFFSET_X, r.top + OFFSET_Y, 0, 0,
                     SWP_NOSIZE | SWP_FRAMECHANGED);
    }
    return CallNextHookEx(placementHook, code, wParam, lParam);
}

struct Placement {
    RECT box;
    RECT owner;
    QSize size;
};

static int RecordPlacement(HWND box, const char*, const char*, void* context)
{
    Placement* p = static_cast<Placement*>(context);
    GetWindowRect(box, &p->box);
    GetWindowRect(GetWindow(box, GW_OWNER), &p->owner);
    p->size = WidgetOf(box)->size();
    return IDOK;
}

TEST_F(BoxesTest, OneShotHookMovesTheFirstBoxOnlyKeepingItsSize)
{
    placementCalls = 0;
    placementHook = SetWindowsHookExA(WH_CBT, PlacementHook, nullptr, GetCurrentThreadId());
    ASSERT_NE(placementHook, nullptr);
    Placement first = {}, second = {};
    W32SetMessageBoxResponder(RecordPlacement, &first);
    EXPECT_EQ(MessageBoxA(owner, "Pasul 1", "Dijkstra", MB_OKCANCEL), IDOK);
    EXPECT_FALSE(UnhookWindowsHookEx(placementHook));   // the hook removed itself already
    EXPECT_EQ(placementCalls, 1);
    EXPECT_EQ(first.box.left, first.owner.left + OFFSET_X);
    EXPECT_EQ(first.box.top, first.owner.top + OFFSET_Y);
    EXPECT_EQ(first.size, sizeBeforeMove);

    W32SetMessageBoxResponder(RecordPlacement, &second);
    MessageBoxA(owner, "Pasul 1", "Dijkstra", MB_OKCANCEL);
    EXPECT_EQ(placementCalls, 1);   // nobody moves the next box
    EXPECT_NE(second.box.left, second.owner.left + OFFSET_X);
}

// Hooks are called most recent first; CallNextHookEx passes on and gives 0 past the last.
static std::vector<std::string> hookOrder;
static HHOOK olderHook, newerHook;
static LRESULT OlderHook(int code, WPARAM wParam, LPARAM lParam)
{
    hookOrder.push_back("older");
    EXPECT_EQ(CallNextHookEx(olderHook, code, wParam, lParam), 0);
    return 5;
}
static LRESULT NewerHook(int code, WPARAM wParam, LPARAM lParam)
{
    hookOrder.push_back("newer");
    EXPECT_EQ(code, HCBT_ACTIVATE);
    EXPECT_NE(W32Widget((HWND)wParam), nullptr);
    EXPECT_EQ(CallNextHookEx(newerHook, code, wParam, lParam), 5);
    return 0;
}

TEST_F(BoxesTest, HookChainRunsNewestFirstForThisThreadOnly)
{
    EXPECT_EQ(SetWindowsHookExA(WH_CBT, OlderHook, nullptr, GetCurrentThreadId() + 1), nullptr);
    EXPECT_EQ(SetWindowsHookExA(WH_CBT + 1, OlderHook, nullptr, GetCurrentThreadId()), nullptr);
    EXPECT_EQ(CallNextHookEx(nullptr, HCBT_ACTIVATE, 0, 0), 0);   // outside any hook call
    hookOrder.clear();
    olderHook = SetWindowsHookExA(WH_CBT, OlderHook, nullptr, GetCurrentThreadId());
    newerHook = SetWindowsHookExA(WH_CBT, NewerHook, nullptr, GetCurrentThreadId());
    Answered a = {IDOK, "", "", nullptr, nullptr};
    W32SetMessageBoxResponder(Respond, &a);
    MessageBoxA(owner, "x", "y", MB_OK);
    EXPECT_EQ(hookOrder, (std::vector<std::string>{"newer", "older"}));
    EXPECT_TRUE(UnhookWindowsHookEx(newerHook));
    EXPECT_TRUE(UnhookWindowsHookEx(olderHook));
    EXPECT_FALSE(UnhookWindowsHookEx(olderHook));
}

// While the box is open the owner repaints through WM_PAINT, but takes no press.
static int RepaintWhileOpen(HWND, const char*, const char*, void* context)
{
    HWND owner = *static_cast<HWND*>(context);
    MessageLog().clear();
    InvalidateRect(owner, nullptr, TRUE);
    W32ProcessEvents();
    Click(owner, QPoint(50, 50));
    return IDOK;
}

TEST_F(BoxesTest, OwnerRepaintsButTakesNoInputWhileTheBoxIsOpen)
{
    W32SetMessageBoxResponder(RepaintWhileOpen, &owner);
    MessageBoxA(owner, "Pasul 1", "Dijkstra", MB_OKCANCEL);
    std::vector<LoggedMessage> paints = Logged(WM_PAINT);
    ASSERT_EQ(paints.size(), 1u);
    EXPECT_EQ(paints[0].hwnd, owner);
    EXPECT_TRUE(Logged(WM_LBUTTONDOWN).empty());
    // Once the box is closed the owner takes presses again.
    Click(owner, QPoint(50, 50));
    EXPECT_EQ(Logged(WM_LBUTTONDOWN).size(), 1u);
}

struct LongBox {
    QRect frame;
    QRect screen;
    int scrollRange;
    QString shown;
};

static int MeasureLongBox(HWND box, const char*, const char*, void* context)
{
    LongBox* m = static_cast<LongBox*>(context);
    QWidget* w = WidgetOf(box);
    m->frame = w->frameGeometry();
    m->screen = w->screen()->availableGeometry();
    QPlainTextEdit* area = w->findChild<QPlainTextEdit*>();
    m->scrollRange = area ? area->verticalScrollBar()->maximum() : 0;
    m->shown = area ? area->toPlainText() : QString();
    return IDOK;
}

TEST_F(BoxesTest, VeryLongTextScrollsInsideABoxThatFitsTheScreen)
{
    std::string report;
    for (int v = 2; v <= 99; v++) {
        report += "Drumul (1";
        for (int u = 2; u <= v; u++)
            report += ", " + std::to_string(u);
        report += ") are costul " + std::to_string(v - 1) + "\n";
    }
    ASSERT_GT(report.size(), 20000u);
    LongBox m = {};
    W32SetMessageBoxResponder(MeasureLongBox, &m);
    EXPECT_EQ(MessageBoxA(nullptr, report.c_str(), "Drumuri de cost minim", MB_OK), IDOK);
    EXPECT_TRUE(m.screen.contains(m.frame)) << m.frame.width() << "x" << m.frame.height();
    EXPECT_GT(m.scrollRange, 0);
    EXPECT_EQ(m.shown, QString::fromStdString(report));
}

// Every caption the program gives a box fits the box's title bar whole: the box is at
// least as wide as the caption in the title font (the desktop's, or a bold 8-point sans as
// window managers default to), a close button beside it and the frame on both sides.
TEST_F(BoxesTest, BoxIsWideEnoughForItsCaption)
{
    const char* captions[] = {
        "Adaugare varf", "Eliminare varf", "Grad varf", "Deplasare varf", "Adauga arc",
        "Elimina arc", "Citire fisier", "Citire graf", "Salvare graf", "Drumuri de cost minim",
        "Drumuri optime",
        "Un titlu mult mai lung decat orice text pe care l-ar putea avea caseta",
    };
    QFont desktop = QFontDatabase::systemFont(QFontDatabase::TitleFont);
    desktop.setBold(true);
    QFont usual("Sans", 8, QFont::Bold);
    for (const char* caption : captions) {
        for (UINT type : {MB_OK, MB_OKCANCEL}) {
            SCOPED_TRACE(std::string(caption) + (type == MB_OK ? " OK" : " OK/Cancel"));
            LongBox m = {};
            W32SetMessageBoxResponder(MeasureLongBox, &m);
            MessageBoxA(owner, "x", caption, type);
            int text = std::max(QFontMetrics(desktop).horizontalAdvance(caption),
                                QFontMetrics(usual).horizontalAdvance(caption));
            EXPECT_GE(m.frame.width(), text + 23 + 2 * 3) << "caption " << text << " px";
        }
    }
}

// A hook that stays installed hears every activation: the box's before it is shown, the
// box's again when it is activated after a second box, and the owner's when the boxes are
// gone; never the owner's while a box is open (the owner is disabled then).
static std::vector<HWND> activated;
static HHOOK listeningHook;
static LRESULT ListeningHook(int code, WPARAM wParam, LPARAM lParam)
{
    if (code == HCBT_ACTIVATE)
        activated.push_back((HWND)wParam);
    return CallNextHookEx(listeningHook, code, wParam, lParam);
}

struct Nested {
    HWND outer, inner;
    std::vector<HWND> heardWhileOpen;
};

static int OpenSecondBox(HWND box, const char*, const char*, void* context)
{
    Nested* n = static_cast<Nested*>(context);
    if (n->outer) {
        n->inner = box;
        return IDOK;
    }
    n->outer = box;
    W32ProcessEvents();
    MessageBoxA(GetWindow(box, GW_OWNER), "a notice", "Citire graf", MB_OK);
    EXPECT_TRUE(QTest::qWaitFor([]() { return activated.size() >= 3; }));   // the first box again
    QTest::qWait(20);
    n->heardWhileOpen = activated;
    return IDOK;
}

static void ActivateAndWait(HWND hwnd)
{
    QWidget* w = WidgetOf(hwnd);
    w->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(w));
    W32ProcessEvents();
}

TEST_F(BoxesTest, EveryActivationPassesThroughTheHook)
{
    ActivateAndWait(owner);
    activated.clear();
    listeningHook = SetWindowsHookExA(WH_CBT, ListeningHook, nullptr, GetCurrentThreadId());
    Nested n = {};
    W32SetMessageBoxResponder(OpenSecondBox, &n);
    MessageBoxA(owner, "Pasul 1", "Drumuri de cost minim", MB_OKCANCEL);
    EXPECT_TRUE(QTest::qWaitFor([]() { return activated.size() >= 4; }));   // then the owner
    QTest::qWait(20);
    UnhookWindowsHookEx(listeningHook);
    ASSERT_NE(n.inner, nullptr);
    EXPECT_EQ(n.heardWhileOpen, (std::vector<HWND>{n.outer, n.inner, n.outer}));
    EXPECT_EQ(activated, (std::vector<HWND>{n.outer, n.inner, n.outer, owner}));
}

// The owner destroyed while its box is open (DestroyWindow here; another client destroying
// its X window comes to the same): the box ends as if cancelled, whatever its responder
// says, the owner hears WM_DESTROY, and a box asked for afterwards with the gone owner
// is never shown.
struct Ending {
    int boxes = 0;
    std::function<void()> end;
};

static int EndWhileOpen(HWND, const char*, const char*, void* context)
{
    Ending* e = static_cast<Ending*>(context);
    if (e->boxes++ == 0)
        e->end();
    return IDOK;
}

TEST_F(BoxesTest, DestroyedOwnerEndsItsBoxAsCancelled)
{
    Ending e;
    HWND gone = owner;
    e.end = [gone]() { EXPECT_TRUE(DestroyWindow(gone)); };
    W32SetMessageBoxResponder(EndWhileOpen, &e);
    EXPECT_EQ(MessageBoxA(owner, "Pasul 1", "Drumuri de cost minim", MB_OKCANCEL), IDCANCEL);
    std::vector<LoggedMessage> destroyed = Logged(WM_DESTROY);
    ASSERT_EQ(destroyed.size(), 1u);
    EXPECT_EQ(destroyed[0].hwnd, owner);
    EXPECT_EQ(MessageBoxA(owner, "Pasul 2", "Drumuri de cost minim", MB_OKCANCEL), 0);
    EXPECT_EQ(MessageBoxA(owner, "raport", "Drumuri de cost minim", MB_OK), 0);
    EXPECT_EQ(e.boxes, 1) << "no box is shown for a gone owner";
    EXPECT_FALSE(DestroyWindow(owner));
}

// The quit message ends every open box as if cancelled, and the boxes asked for before the
// loop takes it end at once; once it is taken, boxes are shown again.
TEST_F(BoxesTest, QuitMessageEndsTheBoxes)
{
    Ending e;
    e.end = []() { PostQuitMessage(3); };
    W32SetMessageBoxResponder(EndWhileOpen, &e);
    EXPECT_EQ(MessageBoxA(owner, "Pasul 1", "Drumuri de cost minim", MB_OKCANCEL), IDCANCEL);
    EXPECT_EQ(MessageBoxA(owner, "Pasul 2", "Drumuri de cost minim", MB_OKCANCEL), IDCANCEL);
    EXPECT_EQ(MessageBoxA(owner, "raport", "Drumuri de cost minim", MB_OK), IDOK);
    EXPECT_EQ(e.boxes, 1);
    MSG msg;
    EXPECT_FALSE(GetMessageA(&msg, nullptr, 0, 0));
    EXPECT_EQ(msg.wParam, 3u);
    EXPECT_EQ(MessageBoxA(owner, "Pasul 1", "Drumuri de cost minim", MB_OKCANCEL), IDOK);
    EXPECT_EQ(e.boxes, 2);
}

}  // namespace
