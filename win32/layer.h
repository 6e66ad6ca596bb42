// The window part of the platform layer: its one private state record and the calls its
// files share. Start reading at LayerState. The files:
//   window_records.cpp  the records, the application, text conversion, calls on any window
//   windows.cpp         classes, class windows, messages and painting
//   controls.cpp        the standard controls
//   boxes.cpp           message boxes and the CBT hook
// controls.cpp and boxes.cpp build on window_records.cpp alone; windows.cpp on it and on
// controls.cpp, to which it hands the creation of, and the messages to, a control.
//
// Geometry. A top-level window's outer size includes a nominal frame of LAYER_FRAME pixels
// on every side and a caption of LAYER_CAPTION pixels above the client area, so
// CreateWindowExA(..., 1000, 660, ...) gives a client area of 994 x 631. The real title
// bar is drawn by the desktop's window manager; GetWindowRect reports the real frame
// (with no window manager, as on the offscreen platform, that is the client area).
// Coordinates are Qt's logical pixels; on a high-density screen Qt scales everything.
#ifndef CORVALEN_WIN32_LAYER_H
#define CORVALEN_WIN32_LAYER_H

#include <QImage>
#include <QPointer>
#include <QRegion>
#include <QSize>
#include <QString>
#include <QWidget>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "win32/win32.h"
#include "win32/win32_testing.h"

enum { LAYER_FRAME = 3, LAYER_CAPTION = 23 };

// Messages and key-state bits the layer sends but the program never names.
enum {
    LAYER_WM_RBUTTONUP = 0x0205,
    LAYER_WM_RBUTTONDBLCLK = 0x0206,
    LAYER_WM_MBUTTONUP = 0x0208,
    LAYER_WM_MBUTTONDBLCLK = 0x0209,
    LAYER_MK_LBUTTON = 0x0001,
    LAYER_MK_RBUTTON = 0x0002,
    LAYER_MK_SHIFT = 0x0004,
    LAYER_MK_CONTROL = 0x0008,
    LAYER_MK_MBUTTON = 0x0010,
};

enum WindowKind {
    KindClassWindow,   // a window of a class the program registered: painted through WM_PAINT
    KindGroupBox,
    KindRadioButton,
    KindPushButton,
    KindStatic,
    KindEdit,
    KindStatusBar,
    KindMessageBox,
};

struct LayerClass {
    std::string name;       // compared ignoring ASCII case, as window class names are
    UINT style;             // CS_DBLCLKS is the one bit the layer looks at
    WNDPROC proc;
    HINSTANCE instance;
    HBRUSH background;      // a system colour index + 1, or 0 for no erase
};

struct LayerWindow {
    HWND handle;
    WindowKind kind;
    const LayerClass* windowClass;   // class windows only
    QPointer<QWidget> widget;        // null once Qt has destroyed it
    HWND parent;                     // 0 for a top-level window
    HWND owner;                      // message boxes: the owner window
    int id;                          // the hMenu argument of a child
    DWORD style;
    DWORD exStyle;
    bool destroying;                 // WM_DESTROY has been sent; no more messages
    // Class windows: the client image that WM_PAINT draws into, and the update region.
    QImage client;
    QRegion update;                  // invalid part of the client area, client coordinates
    bool erase;                      // some invalidation asked for the background erase
    HDC paintDc;                     // between BeginPaint and EndPaint, else 0
    QRect paintRect;                 // the bounds handed out by BeginPaint
    bool paintBegun;                 // BeginPaint ran during the WM_PAINT being delivered
    // Message boxes: the hooks heard of the box's first activation before it was shown,
    // so the activation Qt reports when it shows is not announced again.
    bool activationAnnounced;
};

struct LayerHook {
    HHOOK handle;
    HOOKPROC proc;
};

// One call of the hook chain in progress: the chain as it stood when the call began, and
// the hook now running (CallNextHookEx goes on from there).
struct LayerHookCall {
    std::vector<LayerHook> chain;
    size_t position;
};

struct LayerState {
    std::vector<std::unique_ptr<LayerClass>> classes;
    std::map<uintptr_t, std::unique_ptr<LayerWindow>> windows;   // keyed by handle value
    uintptr_t nextHandle;             // handles are never reused, so a stale one finds nothing
    bool quitPosted;
    int quitCode;
    std::vector<LayerHook> hooks;     // most recently installed first
    uintptr_t nextHook;
    std::vector<LayerHookCall> hookCalls;   // innermost last
    W32BoxResponder responder;
    void* responderContext;
};

// --- window_records.cpp

LayerState& Layer();
// Creates the application object (with the layer's default font) when there is none.
void EnsureApplication();

// The record of a live window, or null for 0, a stale handle or a destroyed window.
LayerWindow* LookUpWindow(HWND hwnd);
// A new record for widget; the widget learns its handle (property "w32hwnd").
LayerWindow* AddWindow(WindowKind kind, QWidget* widget, HWND parent, int id, DWORD style,
                       DWORD exStyle);
// The handle of the window behind a widget, or 0.
HWND HandleOf(const QWidget* widget);
// Ends the boxes the window owns (as if cancelled), sends WM_DESTROY to the window and its
// class-window descendants, forgets their records and deletes the widget once control is
// back in the event loop.
void DestroyLayerWindow(HWND hwnd);

// Windows-1252 to and from the widgets' Unicode; a character outside Windows-1252 becomes '?'.
QString FromAnsi(const char* ansi);
std::string ToAnsi(const QString& text);

// A top-level window's client size from its outer size (see the frame note above).
QSize ClientSizeOf(int outerWidth, int outerHeight);

// --- controls.cpp

// CreateControl returns 0 when className names no standard control.
HWND CreateControl(const char* className, const char* text, DWORD style, DWORD exStyle,
                   int x, int y, int width, int height, HWND parent, int id);
LRESULT ControlMessage(LayerWindow* control, UINT message, WPARAM wParam, LPARAM lParam);

// --- boxes.cpp

// Calls every installed CBT hook, most recent first, through the chain.
void RunCbtHooks(int code, WPARAM wParam, LPARAM lParam);
// Watches a top-level window's activations: each one passes through the CBT hooks as
// HCBT_ACTIVATE, and an owner activated while it has a box open hands the activation on
// to the box (the owner is disabled meanwhile, as on Windows).
void WatchActivation(QWidget* topLevel);
// The open box a top-level window owns (the most recent one), or null.
LayerWindow* OpenBoxOf(HWND owner);
// Ends the open boxes owned by owner, or every open box for 0, as if cancelled: each
// MessageBoxA returns once control is back in its loop.
void EndBoxes(HWND owner);
void EndBox(LayerWindow* box);

#endif
