// The program's own Win32-style platform layer, carried out over Qt 6 Widgets.
// It offers exactly the calls the program uses, with their Win32 names, meanings and
// numeric constants, and nothing else, in sections as the layer's files hold them:
//   windows:     RegisterClassExA CreateWindowExA DefWindowProcA GetMessageA TranslateMessage
//                DispatchMessageA PostQuitMessage SendMessageA InvalidateRect BeginPaint
//                EndPaint LoadIconA LoadCursorA GetSysColor                     (windows.cpp)
//   any window:  ShowWindow GetWindowLongA(GWL_ID) EnableWindow GetWindow(GW_OWNER)
//                GetWindowRect SetWindowPos                              (window_records.cpp)
//   controls:    "Button" (BS_GROUPBOX, BS_AUTORADIOBUTTON, BS_PUSHBUTTON), "STATIC", "EDIT",
//                "msctls_statusbar32" (SB_SETPARTS, SB_SETTEXTA), CheckRadioButton
//                IsDlgButtonChecked ChildWindowFromPoint GetWindowTextA       (controls.cpp)
//   boxes:       MessageBoxA (MB_OK, MB_OKCANCEL) MessageBeep SetWindowsHookExA(WH_CBT)
//                CallNextHookEx UnhookWindowsHookEx GetCurrentThreadId           (boxes.cpp)
//   GDI:         CreatePen CreateSolidBrush SelectObject MoveToEx LineTo AngleArc Ellipse
//                SetTextColor SetBkColor TextOutA                                  (gdi.cpp)
//   C runtime:   _itoa _stricmp                                                    (crt.cpp)
// The layer's own calls for tests and benchmarks are in win32_testing.h.
// Text crossing this header is ANSI (Windows-1252); the layer converts at its boundary.
// The layer's main() creates the application and calls the program's WinMain.
#ifndef CORVALEN_WIN32_H
#define CORVALEN_WIN32_H

#include <stddef.h>
#include <stdint.h>

#define WINAPI
#define CALLBACK
#define APIENTRY

typedef int BOOL;
typedef unsigned char BYTE;
typedef uint16_t WORD;
typedef uint32_t DWORD;
typedef int32_t LONG;
typedef unsigned int UINT;
typedef uintptr_t WPARAM;
typedef intptr_t LPARAM;
typedef intptr_t LRESULT;
typedef uint32_t COLORREF;
typedef char* LPSTR;
typedef const char* LPCSTR;
typedef void* LPVOID;

typedef struct HWND__* HWND;
typedef struct HDC__* HDC;
typedef struct HGDIOBJ__* HGDIOBJ;   // pens and brushes are both GDI objects
typedef HGDIOBJ HPEN;
typedef HGDIOBJ HBRUSH;
typedef struct HINSTANCE__* HINSTANCE;
typedef struct HICON__* HICON;
typedef struct HICON__* HCURSOR;
typedef struct HMENU__* HMENU;
typedef struct HHOOK__* HHOOK;

#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif

typedef LRESULT (*WNDPROC)(HWND, UINT, WPARAM, LPARAM);
typedef LRESULT (*HOOKPROC)(int code, WPARAM wParam, LPARAM lParam);

typedef struct tagPOINT { LONG x, y; } POINT;
typedef struct tagRECT { LONG left, top, right, bottom; } RECT;

typedef struct tagMSG {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    DWORD time;
    POINT pt;
} MSG;

typedef struct tagWNDCLASSEXA {
    UINT cbSize;
    UINT style;
    WNDPROC lpfnWndProc;
    int cbClsExtra;
    int cbWndExtra;
    HINSTANCE hInstance;
    HICON hIcon;
    HCURSOR hCursor;
    HBRUSH hbrBackground;   // a system colour index + 1, as (HBRUSH)(COLOR_xxx + 1)
    LPCSTR lpszMenuName;
    LPCSTR lpszClassName;
    HICON hIconSm;
} WNDCLASSEXA;

typedef struct tagPAINTSTRUCT {
    HDC hdc;
    BOOL fErase;
    RECT rcPaint;
    BOOL fRestore;
    BOOL fIncUpdate;
    BYTE rgbReserved[32];
} PAINTSTRUCT;

#define LOWORD(l) ((WORD)(((uintptr_t)(l)) & 0xffff))
#define HIWORD(l) ((WORD)((((uintptr_t)(l)) >> 16) & 0xffff))
#define MAKELONG(a, b) ((LONG)(((WORD)(((uintptr_t)(a)) & 0xffff)) | ((DWORD)((WORD)(((uintptr_t)(b)) & 0xffff))) << 16))
#define MAKEWPARAM(l, h) ((WPARAM)(DWORD)MAKELONG(l, h))
#define MAKELPARAM(l, h) ((LPARAM)(DWORD)MAKELONG(l, h))
#define RGB(r, g, b) ((COLORREF)(((BYTE)(r) | ((WORD)((BYTE)(g)) << 8)) | (((DWORD)(BYTE)(b)) << 16)))
#define MAKEINTRESOURCEA(i) ((LPSTR)((uintptr_t)((WORD)(i))))

// Messages
#define WM_CREATE 0x0001
#define WM_DESTROY 0x0002
#define WM_PAINT 0x000F
#define WM_CLOSE 0x0010
#define WM_QUIT 0x0012
#define WM_ERASEBKGND 0x0014
#define WM_COMMAND 0x0111
#define WM_LBUTTONDOWN 0x0201
#define WM_LBUTTONUP 0x0202
#define WM_LBUTTONDBLCLK 0x0203
#define WM_RBUTTONDOWN 0x0204
#define WM_MBUTTONDOWN 0x0207
#define WM_PARENTNOTIFY 0x0210
#define WM_USER 0x0400

#define BN_CLICKED 0

// Window styles
#define WS_OVERLAPPED 0x00000000L
#define WS_CHILD 0x40000000L
#define WS_VISIBLE 0x10000000L
#define WS_DISABLED 0x08000000L
#define WS_CAPTION 0x00C00000L
#define WS_BORDER 0x00800000L
#define WS_SYSMENU 0x00080000L
#define WS_THICKFRAME 0x00040000L
#define WS_MINIMIZEBOX 0x00020000L
#define WS_MAXIMIZEBOX 0x00010000L
#define WS_TABSTOP 0x00010000L
#define WS_EX_TRANSPARENT 0x00000020L
#define CW_USEDEFAULT ((int)0x80000000)

#define CS_DBLCLKS 0x0008

// Button, static and edit styles
#define BS_PUSHBUTTON 0x00000000L
#define BS_AUTORADIOBUTTON 0x00000009L
#define BS_GROUPBOX 0x00000007L
#define SS_LEFT 0x00000000L
#define ES_LEFT 0x0000L
#define EM_LIMITTEXT 0x00C5
#define BST_UNCHECKED 0x0000
#define BST_CHECKED 0x0001

// Status bar
#define SBARS_SIZEGRIP 0x0100
#define SB_SETTEXTA (WM_USER + 1)
#define SB_SETPARTS (WM_USER + 4)
#define STATUSCLASSNAMEA "msctls_statusbar32"

// ShowWindow
#define SW_HIDE 0
#define SW_SHOWNORMAL 1
#define SW_SHOWDEFAULT 10
#define SW_SHOW 5

// GetWindowLongA
#define GWL_ID (-12)
#define GWL_STYLE (-16)
#define GWL_EXSTYLE (-20)

// GetWindow
#define GW_OWNER 4

// SetWindowPos
#define SWP_NOSIZE 0x0001
#define SWP_NOMOVE 0x0002
#define SWP_NOZORDER 0x0004
#define SWP_NOACTIVATE 0x0010
#define SWP_FRAMECHANGED 0x0020

// Message boxes
#define MB_OK 0x00000000L
#define MB_OKCANCEL 0x00000001L
#define MB_ICONHAND 0x00000010L
#define IDOK 1
#define IDCANCEL 2

// CBT hook
#define WH_CBT 5
#define HCBT_ACTIVATE 5

// System colours, icons and cursors
#define COLOR_SCROLLBAR 0
#define IDI_APPLICATION MAKEINTRESOURCEA(32512)
#define IDC_ARROW MAKEINTRESOURCEA(32512)

// GDI
#define PS_SOLID 0

// --- windows, classes and messages (windows.cpp) -------------------------------------

WORD RegisterClassExA(const WNDCLASSEXA* wc);
HWND CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style,
                     int x, int y, int width, int height, HWND parent, HMENU menu,
                     HINSTANCE instance, LPVOID param);
LRESULT DefWindowProcA(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
BOOL GetMessageA(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax);
BOOL TranslateMessage(const MSG* msg);
LRESULT DispatchMessageA(const MSG* msg);
void PostQuitMessage(int exitCode);
LRESULT SendMessageA(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
BOOL InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase);
HDC BeginPaint(HWND hwnd, PAINTSTRUCT* ps);
BOOL EndPaint(HWND hwnd, const PAINTSTRUCT* ps);
HICON LoadIconA(HINSTANCE instance, LPCSTR name);
// COLOR_SCROLLBAR (the main window's class brush) is the one system colour the layer knows;
// any other index gives white.
DWORD GetSysColor(int index);
HCURSOR LoadCursorA(HINSTANCE instance, LPCSTR name);

// --- calls on any window (window_records.cpp) -----------------------------------------

BOOL ShowWindow(HWND hwnd, int command);
BOOL DestroyWindow(HWND hwnd);
LONG GetWindowLongA(HWND hwnd, int index);
BOOL EnableWindow(HWND hwnd, BOOL enable);
HWND GetWindow(HWND hwnd, UINT command);
BOOL GetWindowRect(HWND hwnd, RECT* rect);
BOOL SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags);

// --- controls (controls.cpp) -----------------------------------------------------------

BOOL CheckRadioButton(HWND dialog, int firstId, int lastId, int checkId);
UINT IsDlgButtonChecked(HWND dialog, int id);
HWND ChildWindowFromPoint(HWND parent, POINT point);
int GetWindowTextA(HWND hwnd, LPSTR buffer, int maxCount);

// --- message boxes and the CBT hook (boxes.cpp) ---------------------------------------

int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type);
BOOL MessageBeep(UINT type);
HHOOK SetWindowsHookExA(int idHook, HOOKPROC proc, HINSTANCE module, DWORD threadId);
LRESULT CallNextHookEx(HHOOK hook, int code, WPARAM wParam, LPARAM lParam);
BOOL UnhookWindowsHookEx(HHOOK hook);
DWORD GetCurrentThreadId(void);

// --- the layer's own addition (controls.cpp) ----------------------------------------

// The name assistive tools give a control that no static text before it names, as a
// Windows program annotates such a control for them.
BOOL W32SetAccessibleName(HWND hwnd, LPCSTR name);

// --- GDI (gdi.cpp) -------------------------------------------------------------------

HPEN CreatePen(int style, int width, COLORREF color);
HBRUSH CreateSolidBrush(COLORREF color);
HGDIOBJ SelectObject(HDC dc, HGDIOBJ object);
BOOL MoveToEx(HDC dc, int x, int y, POINT* previous);
BOOL LineTo(HDC dc, int x, int y);
BOOL AngleArc(HDC dc, int x, int y, DWORD radius, float startAngle, float sweepAngle);
BOOL Ellipse(HDC dc, int left, int top, int right, int bottom);
COLORREF SetTextColor(HDC dc, COLORREF color);
COLORREF SetBkColor(HDC dc, COLORREF color);
BOOL TextOutA(HDC dc, int x, int y, LPCSTR text, int length);

// --- C runtime helpers Linux lacks (crt.cpp) ---------------------------------------

char* _itoa(int value, char* buffer, int radix);
int _stricmp(const char* a, const char* b);

// --- the program's entry point, called by the layer's main() --------------------------

int WINAPI WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR commandLine, int showCommand);

#endif
