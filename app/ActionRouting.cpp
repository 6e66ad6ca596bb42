// What a user action in the main window means: a press on a mode radio button (seen as
// WM_PARENTNOTIFY), a press in the window (the current mode's editing command) and the
// four push buttons. The mode is never kept: every press reads it from the radio buttons.
#include "app/Shell.h"

#include "graph/EditCommands.h"
#include "graph/GraphStore.h"
#include "io/GraphFiles.h"
#include "paths/Dijkstra.h"
#include "paths/RoyFloyd.h"

// Indexed by radio id - 101. 105 and 106 both ask for the first end of an arc.
const char* const ModePrompt[MODE_RADIO_COUNT] = {
    " Marcati pozitia noului varf intr-o zona libera",
    " Selectati varful pe care doriti sa-l eliminati ",
    " Selectati varful pentru care doriti gradul ",
    " Selectati varful pe care doriti sa-l deplasati ",
    " Selectati extremitatea initiala ",
    " Selectati extremitatea initiala ",
    " ",
};

// The panel's upper part, where the mode radio buttons lie: a mode press is taken
// only from x > 754 and y <= 200 (client pixels, unsigned 16-bit halves of lParam).
#define PANEL_NOTIFY_MIN_X 754
#define PANEL_NOTIFY_MAX_Y 200
#define ACTION_GROUP_X 806
#define ACTION_GROUP_Y 15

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

// --- routing ---------------------------------------------------------------------------

int ReadActionMode(HWND group)
{
    for (int id = ID_FIRST_MODE; id <= ID_LAST_MODE; id++) {
        if (IsDlgButtonChecked(group, id) == BST_CHECKED) {
            return id - 100;
        }
    }
    return ModeNone;
}

// A press on a mode radio button. The press itself counts, not the checked state, which the
// radio changes by itself afterwards (and not at all for a right press). wParam is not
// examined: every notification that passes the region test is taken as a press.
LRESULT OnParentNotify(WPARAM wParam, LPARAM lParam)
{
    (void)wParam;
    int x = LOWORD(lParam);
    int y = HIWORD(lParam);
    if (y > PANEL_NOTIFY_MAX_Y || x <= PANEL_NOTIFY_MIN_X) {
        return 0;
    }
    POINT inGroup = {x - ACTION_GROUP_X, y - ACTION_GROUP_Y};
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

// A press in the window itself runs the current mode's command; the graph area is
// repainted whatever the command did.
LRESULT OnLeftButtonDown(WPARAM wParam, LPARAM lParam)
{
    (void)wParam;
    int mode = ReadActionMode(ActionGroup);
    Graph.clickX = LOWORD(lParam);
    Graph.clickY = HIWORD(lParam);
    RunEditCommand(MainWindowEffects(), mode, Graph.clickX, Graph.clickY);
    RequestGraphRepaint();
    return 0;
}

// The push buttons. The walk-throughs repaint by themselves; a read repaints when it went
// on to read (even a file that could not be opened). Every other id does nothing.
LRESULT OnCommand(WPARAM wParam, LPARAM lParam)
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
