// The mouse editing commands: one press of the left button in the window runs
// the command of the current action mode against the graph record.
#ifndef CORVALEN_EDIT_COMMANDS_H
#define CORVALEN_EDIT_COMMANDS_H

#include "graph/CommandEffects.h"
#include "graph/GraphStore.h"

enum ActionMode {
    ModeNone = 0,
    ModeAddVertex = 1,
    ModeRemoveVertex = 2,
    ModeDegree = 3,
    ModeMoveVertex = 4,
    ModeAddArc = 5,
    ModeRemoveArc = 6
};

// A press beyond this x is never a new vertex place, a move target or an arc's second end:
// 15 px short of the drawing area's edge (755).
#define X_LIMIT (DRAWING_AREA_WIDTH - 15)

// Runs the command of mode for a press at (x, y); nothing for ModeNone.
void RunEditCommand(const CommandEffects* mainWindow, int mode, int x, int y);

void AddVertexCommand(const CommandEffects* mainWindow, int x, int y);
void RemoveVertexCommand(const CommandEffects* mainWindow, int x, int y);
void DegreeCommand(const CommandEffects* mainWindow, int x, int y);
void MoveVertexCommand(const CommandEffects* mainWindow, int x, int y);
void AddArcCommand(const CommandEffects* mainWindow, int x, int y);
void RemoveArcCommand(const CommandEffects* mainWindow, int x, int y);

// The closing step of both arc commands' second press, also the end of choosing an arc mode:
// prompt " Selectati extremitatea initiala ", then both selections cleared.
void FinishArcCommand(const CommandEffects* mainWindow);

#endif
