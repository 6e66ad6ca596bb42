// The window shell: the main window with its controls and status bar, its procedure that
// routes presses and buttons to the commands (MainWindow.cpp), and the step boxes placed
// beside the graph (StepBoxes.cpp). Start reading at WinMain in WinMain.cpp.
#ifndef CORVALEN_SHELL_H
#define CORVALEN_SHELL_H

#include "graph/CommandEffects.h"
#include "graph/GraphStore.h"
#include "paths/WalkThroughView.h"
#include "win32/win32.h"

#define MAIN_CLASS_NAME "OstrelWindowsApp"
#define MAIN_CAPTION "Corvalen"
#define MAIN_WIDTH 1000
#define MAIN_HEIGHT 660

// Control ids.
#define ID_ACTION_GROUP 100
#define ID_FIRST_MODE 101       // "Adauga v\xE2rf"; ids 101..106 are ActionMode + 100
#define ID_LAST_MODE 106        // "Elimina arc"
#define ID_MODE_CANCEL 107      // "Anulare actiune": ModeNone
#define ID_STATUS_BAR 108
#define ID_DIJKSTRA 5
#define ID_ROY_FLOYD 6
#define ID_READ 8
#define ID_SAVE 9

#define MODE_RADIO_COUNT 7

// The step boxes' top-left corner, from the main window's outer top-left corner.
#define STEP_BOX_OFFSET_X 780
#define STEP_BOX_OFFSET_Y 240

// --- shell state: zero until start-up fills it -------------------------------------

extern HINSTANCE AppInstance;   // module instance, given to the group, its radios and the status bar
extern HWND MainWindow;
extern HWND ActionGroup;
extern HWND ModeRadio[MODE_RADIO_COUNT];   // ids 101..107 in order
extern HWND ProcessingGroup;
extern HWND DijkstraButton;
extern HWND RoyFloydButton;
extern HWND CostLabel;
extern HWND CostEdit;
extern HWND StartLabel;
extern HWND StartVertexEdit;
extern HWND ReadButton;
extern HWND FileNameEdit;
extern HWND SaveButton;
extern HWND StatusBar;
extern RECT DrawingArea;        // (0, 0)-(DRAWING_AREA_WIDTH, DRAWING_AREA_HEIGHT) once started; every requested repaint invalidates it

// The hint in status part 1 until the first prompt replaces it.
extern const char* const START_HINT;

// --- MainWindow.cpp ------------------------------------------------------------------

// Registers the main window's class; false when the system refuses it.
BOOL RegisterMainWindowClass(HINSTANCE instance);
// Creates the main window and, inside, every control and the status bar.
HWND CreateMainWindow(HINSTANCE instance);
// Everything WinMain does before its message loop: register, create, show, load the
// startup graph, set DrawingArea, create the paint tools. NULL when no window was made.
HWND StartShell(HINSTANCE instance, int showCommand);
// Dispatches until the quit message; returns its exit code.
int RunMessageLoop(void);

// The main window's procedure: creation, paint, destruction, presses, mode presses, buttons.
LRESULT MainWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
void SetProcessingEnabled(BOOL enable);
// Invalidates DrawingArea with background erase.
void RequestGraphRepaint(void);
// The ActionMode of the checked radio button of group; ModeNone when none of 101..106 is checked.
int ReadActionMode(HWND group);

// The editing and file commands' window: beep, plain boxes, prompt, the two fields.
const CommandEffects* MainWindowEffects(void);

// --- StepBoxes.cpp -------------------------------------------------------------------

// The walk-throughs' window: step boxes beside the graph, notices, status, repaint, start field.
const WalkThroughView* MainWindowView(void);
int ShowStepMessage(void* window, const char* text, const char* caption);
LRESULT MessageBoxHookProc(int code, WPARAM wParam, LPARAM lParam);
BOOL PlaceMessageBox(HWND box);

#endif
