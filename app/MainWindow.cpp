// The program's one top-level window: its class, the 19 controls and the status bar built on
// creation, the window procedure with one small function per message, the start-up steps
// and the message loop. What a user action means is decided here too: a press on a mode
// radio button (seen as WM_PARENTNOTIFY), a press in the window (the current mode's editing
// command) and the four push buttons. The mode is never kept: every press reads it from the
// radio buttons. Start reading at MainWndProc; WinMain.cpp calls StartShell.
#include "app/Shell.h"

#include "draw/PaintGraph.h"
#include "graph/EditCommands.h"
#include "graph/GraphStore.h"
#include "io/GraphFiles.h"
#include "paths/Dijkstra.h"
#include "paths/RoyFloyd.h"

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

static LRESULT OnCreate(HWND window);
static LRESULT OnPaint(HWND window);
static LRESULT OnDestroy(void);
static LRESULT OnLeftButtonDown(WPARAM wParam, LPARAM lParam);
static LRESULT OnParentNotify(WPARAM wParam, LPARAM lParam);
static LRESULT OnCommand(WPARAM wParam, LPARAM lParam);

// Every message it handles answers 0; the rest go to DefWindowProcA.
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

// --- the panel -----------------------------------------------------------------------

// Both group boxes stand at one left edge; the action group's origin is also where a mode
// press's point is translated to before the radio under it is looked up.
#define GROUP_X 806
#define ACTION_GROUP_Y 15
#define ACTION_GROUP_WIDTH 150
#define ACTION_GROUP_HEIGHT 164

// The panel's upper part, where the mode radio buttons lie: a mode press is taken only
// from x > 754 and y <= 200 (client pixels, unsigned 16-bit halves of lParam).
#define PANEL_NOTIFY_MIN_X 754
#define PANEL_NOTIFY_MAX_Y 200

static_assert(GROUP_X > PANEL_NOTIFY_MIN_X && ACTION_GROUP_Y + ACTION_GROUP_HEIGHT <= PANEL_NOTIFY_MAX_Y,
              "the action group lies inside the region where mode presses are taken");
static_assert(GROUP_X >= DRAWING_AREA_WIDTH, "the panel lies right of the drawing area");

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
    {&ActionGroup, WS_EX_TRANSPARENT, "Button", "Actiuni:", GROUP_STYLE, GROUP_X, ACTION_GROUP_Y, ACTION_GROUP_WIDTH,
     ACTION_GROUP_HEIGHT, false, ID_ACTION_GROUP, true},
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
    {&ProcessingGroup, WS_EX_TRANSPARENT, "Button", "Prelucrari:", GROUP_STYLE, GROUP_X, 380, 150, 170, false, 0, false},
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

static_assert(COUNT_OF(MODE_CONTROLS) == 1 + MODE_RADIO_COUNT, "the group and one row per radio");

// Indexed by radio id - 101. 105 and 106 both ask for the first end of an arc.
static const char* const ModePrompt[MODE_RADIO_COUNT] = {
    " Marcati pozitia noului varf intr-o zona libera",
    " Selectati varful pe care doriti sa-l eliminati ",
    " Selectati varful pentru care doriti gradul ",
    " Selectati varful pe care doriti sa-l deplasati ",
    " Selectati extremitatea initiala ",
    " Selectati extremitatea initiala ",
    " ",
};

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

int ReadActionMode(HWND group)
{
    for (int id = ID_FIRST_MODE; id <= ID_LAST_MODE; id++) {
        if (IsDlgButtonChecked(group, id) == BST_CHECKED) {
            return id - 100;
        }
    }
    return ModeNone;
}

// --- the editing and file commands' window ------------------------------------------

static void BeepOnMain(void* window)
{
    (void)window;
    MessageBeep(MB_ICONHAND);
}

static void ShowMessageOnMain(void* window, const char* text, const char* caption)
{
    MessageBoxA((HWND)window, text, caption, MB_OK);
}

static void SetPromptOnMain(void* window, const char* text)
{
    (void)window;
    SendMessageA(StatusBar, SB_SETTEXTA, 1, (LPARAM)text);
}

static void ReadCostOnMain(void* window, char* buffer, int size)
{
    (void)window;
    GetWindowTextA(CostEdit, buffer, size);
}

static void ReadFileNameOnMain(void* window, char* buffer, int size)
{
    (void)window;
    GetWindowTextA(FileNameEdit, buffer, size);
}

static CommandEffects MainEffects = {
    NULL, BeepOnMain, ShowMessageOnMain, SetPromptOnMain, ReadCostOnMain, ReadFileNameOnMain,
};

// Bound to the main window of the moment, so it serves whichever window is current.
const CommandEffects* MainWindowEffects(void)
{
    MainEffects.window = MainWindow;
    return &MainEffects;
}

// --- one function per message ----------------------------------------------------------

// Builds every control; the program starts in ModeNone with the processing controls usable.
// No creation result is tested.
static LRESULT OnCreate(HWND window)
{
    CreateControls(window, MODE_CONTROLS, COUNT_OF(MODE_CONTROLS));
    CheckRadioButton(ActionGroup, ID_FIRST_MODE, ID_MODE_CANCEL, ID_MODE_CANCEL);
    CreateControls(window, PANEL_CONTROLS, COUNT_OF(PANEL_CONTROLS));
    // The file-name field takes no more characters than the file commands read from it, and
    // has no label before it to be named after by assistive tools.
    SendMessageA(FileNameEdit, EM_LIMITTEXT, FILE_NAME_CHARS, 0);
    W32SetAccessibleName(FileNameEdit, "Fisier");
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

// A press in the window itself runs the current mode's command; the graph area is
// repainted whatever the command did.
static LRESULT OnLeftButtonDown(WPARAM wParam, LPARAM lParam)
{
    (void)wParam;
    int mode = ReadActionMode(ActionGroup);
    Graph.clickX = LOWORD(lParam);
    Graph.clickY = HIWORD(lParam);
    RunEditCommand(MainWindowEffects(), mode, Graph.clickX, Graph.clickY);
    RequestGraphRepaint();
    return 0;
}

// A press on a mode radio button. The press itself counts, not the checked state, which the
// radio changes by itself afterwards (and not at all for a right press). wParam is not
// examined: every notification that passes the region test is taken as a press.
static LRESULT OnParentNotify(WPARAM wParam, LPARAM lParam)
{
    (void)wParam;
    int x = LOWORD(lParam);
    int y = HIWORD(lParam);
    if (y > PANEL_NOTIFY_MAX_Y || x <= PANEL_NOTIFY_MIN_X) {
        return 0;
    }
    POINT inGroup = {x - GROUP_X, y - ACTION_GROUP_Y};
    HWND under = ChildWindowFromPoint(ActionGroup, inGroup);
    int id = under != NULL ? (int)GetWindowLongA(under, GWL_ID) : 0;   // 100 for the group itself

    SetProcessingEnabled(id == ID_MODE_CANCEL);
    if (id >= ID_FIRST_MODE && id <= ID_MODE_CANCEL) {
        SendMessageA(StatusBar, SB_SETTEXTA, 1, (LPARAM)ModePrompt[id - ID_FIRST_MODE]);
    }
    Graph.secondSelected = 0;
    Graph.firstSelected = 0;
    RequestGraphRepaint();
    return 0;
}

// The push buttons. The walk-throughs repaint by themselves; a read repaints when it went
// on to read (even a file that could not be opened). Every other id does nothing.
static LRESULT OnCommand(WPARAM wParam, LPARAM lParam)
{
    (void)lParam;
    switch (LOWORD(wParam)) {
    case ID_DIJKSTRA:
        DijkstraCommand(MainWindowView());
        break;
    case ID_ROY_FLOYD:
        RunRoyFloyd(MainWindowView());
        break;
    case ID_READ:
        if (ReadFileCommand(MainWindowEffects())) {
            RequestGraphRepaint();
        }
        break;
    case ID_SAVE:
        SaveFileCommand(MainWindowEffects());
        break;
    default:
        break;
    }
    return 0;
}

// --- start-up and the message loop ------------------------------------------------------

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
    DrawingArea.right = DRAWING_AREA_WIDTH;
    DrawingArea.bottom = DRAWING_AREA_HEIGHT;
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
