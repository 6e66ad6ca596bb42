// The program's entry point and its one top-level window: the class, the 19 controls and
// the status bar built on creation, the paint handling and the message loop.
// Start reading at StartShell (WinMain.cpp calls it); MainWndProc hands each message to one small function.
#include "app/Shell.h"

#include "draw/PaintGraph.h"
#include "io/GraphFiles.h"

HINSTANCE AppInstance;
HWND MainWindow;
HWND ActionGroup;
HWND ModeRadio[MODE_RADIO_COUNT];
HWND ProcessingGroup;
HWND DijkstraButton;
HWND RoyFloydButton;
HWND CostLabel;
HWND CostEdit;
HWND StartLabel;
HWND StartVertexEdit;
HWND ReadButton;
HWND FileNameEdit;
HWND SaveButton;
HWND StatusBar;
RECT DrawingArea;

const char* const START_HINT = " Alegeti o actiune din panoul din dreapta";

#define GROUP_STYLE (WS_CHILD | WS_VISIBLE | BS_GROUPBOX)
#define RADIO_STYLE (WS_CHILD | WS_VISIBLE | BS_AUTORADIOBUTTON)
#define PLAIN_STYLE (WS_CHILD | WS_VISIBLE)   // push button, static text and edit alike

// One child control as it is created: parent is the group when inGroup, else the main
// window; the module instance is passed only where withInstance is set.
struct ControlSpec {
    HWND* handle;
    DWORD exStyle;
    const char* className;
    const char* text;
    DWORD style;
    int x, y, width, height;
    bool inGroup;
    int id;              // 0: none
    bool withInstance;
};

// The group and its seven radio buttons. The radios are wider than the group on
// purpose: a child is clipped to its parent, so only their part inside the group takes the mouse.
static const ControlSpec MODE_CONTROLS[] = {
    {&ActionGroup, WS_EX_TRANSPARENT, "Button", "Actiuni:", GROUP_STYLE, 806, 15, 150, 164, false, ID_ACTION_GROUP, true},
    {&ModeRadio[0], 0, "Button", "Adauga v\xE2rf", RADIO_STYLE, 4, 20, 280, 20, true, 101, true},
    {&ModeRadio[1], 0, "Button", "Elimina v\xE2rf", RADIO_STYLE, 4, 40, 280, 20, true, 102, true},
    {&ModeRadio[2], 0, "Button", "Determina grad ", RADIO_STYLE, 4, 60, 280, 20, true, 103, true},
    {&ModeRadio[3], 0, "Button", "Deplasare v\xE2rf", RADIO_STYLE, 4, 80, 280, 20, true, 104, true},
    {&ModeRadio[4], 0, "Button", "Adauga arc", RADIO_STYLE, 4, 100, 280, 20, true, 105, true},
    {&ModeRadio[5], 0, "Button", "Elimina arc", RADIO_STYLE, 4, 120, 280, 20, true, 106, true},
    {&ModeRadio[6], 0, "Button", "Anulare actiune", RADIO_STYLE, 4, 140, 280, 20, true, 107, true},
};

// The rest of the panel, created after the radios are checked.
static const ControlSpec PANEL_CONTROLS[] = {
    {&ProcessingGroup, WS_EX_TRANSPARENT, "Button", "Prelucrari:", GROUP_STYLE, 806, 380, 150, 170, false, 0, false},
    {&DijkstraButton, 0, "Button", "Dijkstra", PLAIN_STYLE, 836, 410, 100, 25, false, ID_DIJKSTRA, false},
    {&RoyFloydButton, 0, "Button", "Roy-Floyd", PLAIN_STYLE, 836, 445, 100, 25, false, ID_ROY_FLOYD, false},
    {&CostLabel, 0, "STATIC", "Cost arc:", PLAIN_STYLE, 836, 480, 70, 20, false, 0, false},
    {&CostEdit, 0, "EDIT", "0", PLAIN_STYLE, 911, 480, 22, 20, false, 0, false},
    {&StartLabel, 0, "STATIC", "V\xE2rf start:", PLAIN_STYLE, 836, 515, 70, 20, false, 0, false},
    {&StartVertexEdit, 0, "EDIT", "0", PLAIN_STYLE, 911, 515, 22, 20, false, 0, false},
    {&ReadButton, 0, "Button", "Citire", PLAIN_STYLE, 780, 568, 60, 25, false, ID_READ, false},
    {&FileNameEdit, 0, "EDIT", StartupFileName, PLAIN_STYLE, 846, 568, 72, 24, false, 0, false},
    {&SaveButton, 0, "Button", "Salvare", PLAIN_STYLE, 925, 568, 60, 25, false, ID_SAVE, false},
};

#define COUNT_OF(table) ((int)(sizeof(table) / sizeof((table)[0])))

static void CreateControls(HWND window, const ControlSpec* table, int count)
{
    for (int i = 0; i < count; i++) {
        const ControlSpec* c = &table[i];
        *c->handle = CreateWindowExA(c->exStyle, c->className, c->text, c->style, c->x, c->y, c->width, c->height,
                                     c->inGroup ? ActionGroup : window, (HMENU)(uintptr_t)c->id,
                                     c->withInstance ? AppInstance : NULL, NULL);
    }
}

static void CreateStatusBar(HWND window)
{
    StatusBar = CreateWindowExA(0, STATUSCLASSNAMEA, NULL, WS_CHILD | WS_VISIBLE | SBARS_SIZEGRIP, 0, 0, 0, 0,
                                window, (HMENU)(uintptr_t)ID_STATUS_BAR, AppInstance, NULL);
    int rightEdges[3] = {200, 800, -1};
    SendMessageA(StatusBar, SB_SETPARTS, 3, (LPARAM)rightEdges);
    SendMessageA(StatusBar, SB_SETTEXTA, 0, (LPARAM) " Win32 Application");
    SendMessageA(StatusBar, SB_SETTEXTA, 1, (LPARAM)START_HINT);
    SendMessageA(StatusBar, SB_SETTEXTA, 2, (LPARAM) " Rosu semnifica v\xE2rful arcului");
    ShowWindow(StatusBar, SW_SHOW);
}

// Builds every control; the program starts in ModeNone with the processing controls usable.
// No creation result is tested.
static LRESULT OnCreate(HWND window)
{
    CreateControls(window, MODE_CONTROLS, COUNT_OF(MODE_CONTROLS));
    CheckRadioButton(ActionGroup, ID_FIRST_MODE, ID_MODE_CANCEL, ID_MODE_CANCEL);
    CreateControls(window, PANEL_CONTROLS, COUNT_OF(PANEL_CONTROLS));
    CreateStatusBar(window);
    SetProcessingEnabled(TRUE);
    return 0;
}

static LRESULT OnPaint(HWND window)
{
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(window, &ps);
    PaintGraph(dc);
    EndPaint(window, &ps);
    return 0;
}

static LRESULT OnDestroy(void)
{
    PostQuitMessage(0);
    return 0;
}

LRESULT MainWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_CREATE:
        return OnCreate(window);
    case WM_PAINT:
        return OnPaint(window);
    case WM_DESTROY:
        return OnDestroy();
    case WM_LBUTTONDOWN:
        return OnLeftButtonDown(wParam, lParam);
    case WM_PARENTNOTIFY:
        return OnParentNotify(wParam, lParam);
    case WM_COMMAND:
        return OnCommand(wParam, lParam);
    default:
        return DefWindowProcA(window, message, wParam, lParam);
    }
}

// Enables or disables the six processing controls, in their panel order.
void SetProcessingEnabled(BOOL enable)
{
    EnableWindow(DijkstraButton, enable);
    EnableWindow(RoyFloydButton, enable);
    EnableWindow(CostLabel, enable);
    EnableWindow(CostEdit, enable);
    EnableWindow(StartLabel, enable);
    EnableWindow(StartVertexEdit, enable);
}

void RequestGraphRepaint(void)
{
    InvalidateRect(MainWindow, &DrawingArea, TRUE);
}

BOOL RegisterMainWindowClass(HINSTANCE instance)
{
    WNDCLASSEXA wc;
    wc.cbSize = 48;
    wc.style = CS_DBLCLKS;
    wc.lpfnWndProc = MainWndProc;
    wc.cbClsExtra = 0;
    wc.cbWndExtra = 0;
    wc.hInstance = instance;
    wc.hIcon = LoadIconA(NULL, IDI_APPLICATION);
    wc.hCursor = LoadCursorA(NULL, IDC_ARROW);
    wc.hbrBackground = (HBRUSH)(uintptr_t)(COLOR_SCROLLBAR + 1);
    wc.lpszMenuName = NULL;
    wc.lpszClassName = MAIN_CLASS_NAME;
    wc.hIconSm = LoadIconA(NULL, IDI_APPLICATION);
    return RegisterClassExA(&wc) != 0;
}

// The controls are built inside this call (WM_CREATE), so they all exist when it returns.
HWND CreateMainWindow(HINSTANCE instance)
{
    AppInstance = instance;
    MainWindow = CreateWindowExA(0, MAIN_CLASS_NAME, MAIN_CAPTION, WS_OVERLAPPED | WS_SYSMENU | WS_MINIMIZEBOX,
                                 CW_USEDEFAULT, CW_USEDEFAULT, MAIN_WIDTH, MAIN_HEIGHT, NULL, NULL, instance, NULL);
    return MainWindow;
}

// The graph and the paint tools exist before the loop runs, so the first paint, which
// happens inside the loop, always finds them.
HWND StartShell(HINSTANCE instance, int showCommand)
{
    if (!RegisterMainWindowClass(instance)) {
        return NULL;
    }
    HWND window = CreateMainWindow(instance);
    if (window == NULL) {
        return NULL;
    }
    ShowWindow(window, showCommand);
    LoadStartupGraph();
    DrawingArea.left = 0;
    DrawingArea.top = 0;
    DrawingArea.right = 770;
    DrawingArea.bottom = 650;
    CreatePaintTools();
    return window;
}

int RunMessageLoop(void)
{
    MSG message;
    while (GetMessageA(&message, NULL, 0, 0)) {
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
    return (int)message.wParam;
}
