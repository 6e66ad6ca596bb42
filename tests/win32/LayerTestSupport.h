// What the window-layer tests share: a message log kept by a recording window procedure,
// a class registered once per test program, and presses sent through the top-level
// QWindow, so that Qt routes them exactly as it routes real ones.
#ifndef CORVALEN_LAYER_TEST_SUPPORT_H
#define CORVALEN_LAYER_TEST_SUPPORT_H

#include <QTest>
#include <QWidget>
#include <QWindow>

#include <functional>
#include <vector>

#include "win32/win32.h"
#include "win32/win32_testing.h"

struct LoggedMessage {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

inline std::vector<LoggedMessage>& MessageLog()
{
    static std::vector<LoggedMessage> log;
    return log;
}

// Called for every message a recording window gets, before it is logged (tests peek at
// state there, e.g. a radio button's checked state at WM_PARENTNOTIFY time).
inline std::function<void(HWND, UINT, WPARAM, LPARAM)>& MessageHook()
{
    static std::function<void(HWND, UINT, WPARAM, LPARAM)> hook;
    return hook;
}

// Builds the children of a window during its WM_CREATE.
inline std::function<void(HWND)>& CreateHook()
{
    static std::function<void(HWND)> hook;
    return hook;
}

inline LRESULT RecordingProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (MessageHook())
        MessageHook()(hwnd, message, wParam, lParam);
    MessageLog().push_back({hwnd, message, wParam, lParam});
    if (message == WM_CREATE && CreateHook())
        CreateHook()(hwnd);
    if (message == WM_PAINT) {
        PAINTSTRUCT ps;
        BeginPaint(hwnd, &ps);
        EndPaint(hwnd, &ps);
        return 0;
    }
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

// Registers a recording class once; style is the class style (CS_DBLCLKS or 0).
inline const char* RecordingClass(UINT style)
{
    static bool registered[2];
    const char* name = style & CS_DBLCLKS ? "LayerTestDbl" : "LayerTestPlain";
    bool& done = registered[style & CS_DBLCLKS ? 1 : 0];
    if (!done) {
        WNDCLASSEXA wc = {};
        wc.cbSize = sizeof wc;
        wc.style = style;
        wc.lpfnWndProc = RecordingProc;
        wc.hbrBackground = (HBRUSH)(uintptr_t)(COLOR_SCROLLBAR + 1);
        wc.lpszClassName = name;
        done = RegisterClassExA(&wc) != 0;
    }
    return name;
}

inline QWidget* WidgetOf(HWND hwnd)
{
    return static_cast<QWidget*>(W32Widget(hwnd));
}

// Messages of one kind in the log, in order.
inline std::vector<LoggedMessage> Logged(UINT message)
{
    std::vector<LoggedMessage> found;
    for (const LoggedMessage& m : MessageLog())
        if (m.message == message)
            found.push_back(m);
    return found;
}

inline void ShowAndWait(HWND hwnd)
{
    ShowWindow(hwnd, SW_SHOW);
    QWidget* w = WidgetOf(hwnd);
    if (!QTest::qWaitForWindowExposed(w))
        ADD_FAILURE() << "window never exposed";
    W32ProcessEvents();
}

// A point in target's coordinates, as a point in its top-level window.
inline QPoint InWindow(HWND target, QPoint local)
{
    QWidget* w = WidgetOf(target);
    return w->mapTo(w->window(), local);
}

inline QWindow* WindowOf(HWND target)
{
    return WidgetOf(target)->window()->windowHandle();
}

inline void Press(HWND target, QPoint local, Qt::MouseButton button = Qt::LeftButton)
{
    QTest::mousePress(WindowOf(target), button, Qt::NoModifier, InWindow(target, local));
}

inline void Release(HWND target, QPoint local, Qt::MouseButton button = Qt::LeftButton)
{
    QTest::mouseRelease(WindowOf(target), button, Qt::NoModifier, InWindow(target, local));
}

inline void Click(HWND target, QPoint local, Qt::MouseButton button = Qt::LeftButton)
{
    QTest::mouseClick(WindowOf(target), button, Qt::NoModifier, InWindow(target, local));
}

inline void DoubleClick(HWND target, QPoint local)
{
    QTest::mouseDClick(WindowOf(target), Qt::LeftButton, Qt::NoModifier, InWindow(target, local));
}

inline HWND Control(const char* cls, const char* text, DWORD style, int x, int y, int w, int h,
                    HWND parent, int id)
{
    return CreateWindowExA(0, cls, text, WS_CHILD | WS_VISIBLE | style, x, y, w, h, parent,
                           (HMENU)(intptr_t)id, nullptr, nullptr);
}

// A window laid out like the program's: an action group at (806, 15), 150 x 164, holding
// 280-wide radio buttons 101, 102 (rows at 20 and 40) and 103 (at 80, leaving a gap at
// 60..80); push button 5, a static text, an edit field and a status bar; and a child
// window of a registered class (a "panel", id 50) holding radio button 51, so that a press
// on 51 has two ancestors with window procedures.
struct TestShell {
    HWND main, group, radio101, radio102, radio103, push, label, edit, status, panel, radio51;
};

inline TestShell MakeShell(UINT classStyle = CS_DBLCLKS)
{
    TestShell s = {};
    CreateHook() = [&s, classStyle](HWND hwnd) {
        if (s.main)
            return;   // the panel's own WM_CREATE
        s.main = hwnd;
        s.group = CreateWindowExA(WS_EX_TRANSPARENT, "Button", "Actiuni:",
                                  WS_CHILD | WS_VISIBLE | BS_GROUPBOX, 806, 15, 150, 164, hwnd,
                                  (HMENU)100, nullptr, nullptr);
        s.radio101 = Control("Button", "Adauga v\xE2rf", BS_AUTORADIOBUTTON, 4, 20, 280, 20, s.group, 101);
        s.radio102 = Control("Button", "Elimina v\xE2rf", BS_AUTORADIOBUTTON, 4, 40, 280, 20, s.group, 102);
        s.radio103 = Control("Button", "Anulare actiune", BS_AUTORADIOBUTTON, 4, 80, 280, 20, s.group, 103);
        s.push = Control("Button", "Dijkstra", BS_PUSHBUTTON, 836, 410, 100, 25, hwnd, 5);
        s.label = Control("STATIC", "Cost arc:", SS_LEFT, 836, 480, 70, 20, hwnd, 0);
        s.edit = Control("EDIT", "0", ES_LEFT, 911, 480, 22, 20, hwnd, 0);
        s.status = Control(STATUSCLASSNAMEA, nullptr, SBARS_SIZEGRIP, 0, 0, 0, 0, hwnd, 108);
        s.panel = CreateWindowExA(0, RecordingClass(classStyle), "panel", WS_CHILD | WS_VISIBLE,
                                  10, 300, 200, 100, hwnd, (HMENU)50, nullptr, nullptr);
        s.radio51 = Control("Button", "inner", BS_AUTORADIOBUTTON, 10, 10, 100, 20, s.panel, 51);
    };
    HWND main = CreateWindowExA(0, RecordingClass(classStyle), "Corvalen",
                                WS_OVERLAPPED | WS_SYSMENU | WS_MINIMIZEBOX, CW_USEDEFAULT,
                                CW_USEDEFAULT, 1000, 660, nullptr, nullptr, nullptr, nullptr);
    CreateHook() = nullptr;
    EXPECT_EQ(main, s.main);
    return s;
}

// Closes a window the way its title bar would, and lets Qt delete it.
inline void CloseWindow(HWND hwnd)
{
    if (QWidget* w = WidgetOf(hwnd))
        w->close();
    W32ProcessEvents();
}

#endif
