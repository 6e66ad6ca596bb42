// The walk-throughs' view of the main window. Each step box is moved, once, when it is
// first activated, to the owner's top-left corner + (780, 240): over the control panel,
// beside the graph and its colour marks. Notices stay where the system puts them.
#include "app/Shell.h"

// The one-shot hook of the step box being shown; refers to an installed hook only from
// just before the box is created until the box is activated.
static HHOOK MessageBoxHook;

// Keeps the box's size; not fitted to the screen.
BOOL PlaceMessageBox(HWND box)
{
    HWND owner = GetWindow(box, GW_OWNER);
    RECT ownerRect = {0, 0, 0, 0};
    GetWindowRect(owner, &ownerRect);
    return SetWindowPos(box, owner, ownerRect.left + STEP_BOX_OFFSET_X, ownerRect.top + STEP_BOX_OFFSET_Y, 0, 0,
                        SWP_NOSIZE | SWP_FRAMECHANGED);
}

// The first window of this thread activated after the hook is installed is the step box.
LRESULT MessageBoxHookProc(int code, WPARAM wParam, LPARAM lParam)
{
    if (code == HCBT_ACTIVATE) {
        UnhookWindowsHookEx(MessageBoxHook);
        PlaceMessageBox((HWND)wParam);
    }
    return CallNextHookEx(MessageBoxHook, code, wParam, lParam);
}

// IDOK for OK; IDCANCEL for Cancel, Esc or the close button. The second removal only
// takes effect when the box was never activated.
int ShowStepMessage(void* window, const char* text, const char* caption)
{
    MessageBoxHook = SetWindowsHookExA(WH_CBT, MessageBoxHookProc, NULL, GetCurrentThreadId());
    int answer = MessageBoxA((HWND)window, text, caption, MB_OKCANCEL);
    UnhookWindowsHookEx(MessageBoxHook);
    return answer;
}

static void ShowNoticeOnMain(void* window, const char* text, const char* caption)
{
    MessageBoxA((HWND)window, text, caption, MB_OK);
}

static void SetStatusOnMain(void* window, int part, const char* text)
{
    (void)window;
    SendMessageA(StatusBar, SB_SETTEXTA, (WPARAM)part, (LPARAM)text);
}

static void RepaintMain(void* window)
{
    InvalidateRect((HWND)window, &DrawingArea, TRUE);
}

static void ReadStartVertexOnMain(void* window, char* buffer, int size)
{
    (void)window;
    GetWindowTextA(StartVertexEdit, buffer, size);
}

static WalkThroughView MainView = {
    NULL, ShowStepMessage, ShowNoticeOnMain, SetStatusOnMain, RepaintMain, ReadStartVertexOnMain,
};

const WalkThroughView* MainWindowView(void)
{
    MainView.window = MainWindow;
    return &MainView;
}
