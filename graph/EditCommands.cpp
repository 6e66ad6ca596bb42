// The mouse editing commands. Each runs on one press and reaches the window only
// through the CommandEffects seam, always in the same order: beep, box, prompt;
// the selection shown red is whatever firstSelected holds when the window repaints.
#include "graph/EditCommands.h"

#include <stdio.h>
#include <stdlib.h>

#include "graph/GraphStore.h"

static void Beep(const CommandEffects* w) { w->ErrorBeep(w->window); }
static void Box(const CommandEffects* w, const char* text, const char* caption) { w->ShowMessage(w->window, text, caption); }
static void Prompt(const CommandEffects* w, const char* text) { w->SetPrompt(w->window, text); }

// The cost field read as atoi reads it: at most its first 3 characters, no digits give 0.
static int ReadCost(const CommandEffects* w)
{
    char text[4] = "";
    w->ReadCostText(w->window, text, sizeof text);
    text[sizeof text - 1] = 0;
    return atoi(text);
}

static void RemoveArc(int tail, int head)
{
    Graph.cost[tail][head] = NO_ARC;
    Graph.degree[tail]--;
    Graph.outDegree[tail]--;
    Graph.degree[head]--;
    Graph.inDegree[head]--;
    Graph.arcCount--;
}

void RunEditCommand(const CommandEffects* mainWindow, int mode, int x, int y)
{
    switch (mode) {
    case ModeAddVertex:    AddVertexCommand(mainWindow, x, y); break;
    case ModeRemoveVertex: RemoveVertexCommand(mainWindow, x, y); break;
    case ModeDegree:       DegreeCommand(mainWindow, x, y); break;
    case ModeMoveVertex:   MoveVertexCommand(mainWindow, x, y); break;
    case ModeAddArc:       AddArcCommand(mainWindow, x, y); break;
    case ModeRemoveArc:    RemoveArcCommand(mainWindow, x, y); break;
    default:               break;
    }
}

// A new vertex takes slot slotCount + 1, which invariant 2 keeps clean; once the
// table is full there is no slot left, since a removed vertex's number is never reused.
void AddVertexCommand(const CommandEffects* mainWindow, int x, int y)
{
    if (FindVertexAt(x, y) != 0 || x > X_LIMIT) {
        Beep(mainWindow);
        Graph.firstSelected = 0;
        Box(mainWindow, "Alegeti o zona libera!", "Adaugare varf");
        return;
    }
    if (Graph.slotCount >= MAX_VERTEX) {
        Beep(mainWindow);
        Box(mainWindow, "Numarul maxim de varfuri (99) a fost atins!", "Adaugare varf");
        return;
    }
    int v = ++Graph.slotCount;
    Graph.removed[v] = 0;
    Graph.posX[v] = x;
    Graph.posY[v] = y;
    Graph.firstSelected = 0;
}

void RemoveVertexCommand(const CommandEffects* mainWindow, int x, int y)
{
    int v = FindVertexAt(x, y);
    Graph.firstSelected = v;
    if (v == 0) {
        Beep(mainWindow);
        Box(mainWindow, "Nu ati selectat varful!", "Eliminare varf");
        return;
    }
    if (Graph.slotCount - 1 == Graph.removedCount) {
        // The last live vertex stays selected, and so red, until the next press.
        Beep(mainWindow);
        Box(mainWindow, "Nu se poate elimina ultimul varf!", "Eliminare varf");
        return;
    }
    Graph.removed[v] = 1;
    Graph.removedCount++;
    for (int j = 1; j <= Graph.slotCount; j++) {
        if (IsArc(Graph.cost[v][j]))
            RemoveArc(v, j);
        if (IsArc(Graph.cost[j][v]))
            RemoveArc(j, v);
    }
    Graph.firstSelected = 0;
}

void DegreeCommand(const CommandEffects* mainWindow, int x, int y)
{
    int v = FindVertexAt(x, y);
    Graph.firstSelected = v;   // drawn red while the box is open
    if (v != 0) {
        char text[128];
        snprintf(text, sizeof text, "Gradul varfului %d este %d\nGradul exterior este %d iar interior %d",
                 v, Graph.degree[v], Graph.outDegree[v], Graph.inDegree[v]);
        Box(mainWindow, text, "Grad varf");
    } else {
        Beep(mainWindow);
        Box(mainWindow, "Nu ati selectat varful!", "Grad varf");
    }
    Graph.firstSelected = 0;
}

void MoveVertexCommand(const CommandEffects* mainWindow, int x, int y)
{
    if (Graph.firstSelected == 0) {
        int v = FindVertexAt(x, y);
        Graph.firstSelected = v;
        if (v != 0) {
            Prompt(mainWindow, " Marcati noua pozitie intr-o zona libera ");
        } else {
            Beep(mainWindow);
            Box(mainWindow, "Nu ati selectat varful!", "Deplasare varf");
        }
        return;
    }
    // The vertex being moved still occupies its old place, so a target near it is not free.
    int u = Graph.firstSelected;
    int w = FindVertexAt(x, y);
    Graph.secondSelected = w;
    if (w != 0 || x > X_LIMIT) {
        Beep(mainWindow);
        Box(mainWindow, "Alegeti o zona libera!", "Deplasare varf");
        return;
    }
    Prompt(mainWindow, " Selectati varful pe care doriti sa-l deplasati ");
    Graph.secondSelected = 0;
    Graph.firstSelected = 0;
    Graph.posX[u] = x;
    Graph.posY[u] = y;
}

// First press of both arc commands: choose the tail.
static void ChooseArcTail(const CommandEffects* mainWindow, int x, int y, const char* caption)
{
    int v = FindVertexAt(x, y);
    Graph.firstSelected = v;
    if (v != 0) {
        Prompt(mainWindow, " Selectati extremitatea finala ");
    } else {
        Beep(mainWindow);
        Box(mainWindow, "Nu ati selectat varful!", caption);
    }
}

// Second press of both arc commands: the head, or 0 after a refusal that keeps the tail chosen.
static int ChooseArcHead(const CommandEffects* mainWindow, int x, int y, const char* caption)
{
    int w = FindVertexAt(x, y);
    Graph.secondSelected = w;
    if (w == 0 || x > X_LIMIT) {
        Beep(mainWindow);
        Box(mainWindow, "Nu ati selectat extremitatea finala", caption);
        return 0;
    }
    return w;
}

void AddArcCommand(const CommandEffects* mainWindow, int x, int y)
{
    int c = ReadCost(mainWindow);
    if (c < 1) {
        Box(mainWindow, "Costul arcului este incorect", "Adauga arc");
        return;
    }
    if (Graph.firstSelected == 0) {
        ChooseArcTail(mainWindow, x, y, "Adauga arc");
        return;
    }
    int u = Graph.firstSelected;
    int w = ChooseArcHead(mainWindow, x, y, "Adauga arc");
    if (w == 0)
        return;
    // Only NO_ARC means "no arc yet"; the diagonal's 0 refuses u paired with itself.
    if (Graph.cost[u][w] == NO_ARC) {
        Graph.cost[u][w] = c;
        Graph.arcCount++;
        Graph.degree[u]++;
        Graph.outDegree[u]++;
        Graph.degree[w]++;
        Graph.inDegree[w]++;
    } else {
        Box(mainWindow, "Aceast arc exista deja!", "Adauga arc");
    }
    FinishArcCommand(mainWindow);
}

void RemoveArcCommand(const CommandEffects* mainWindow, int x, int y)
{
    if (Graph.firstSelected == 0) {
        ChooseArcTail(mainWindow, x, y, "Elimina arc");
        return;
    }
    int u = Graph.firstSelected;
    int w = ChooseArcHead(mainWindow, x, y, "Elimina arc");
    if (w == 0)
        return;
    if (IsArc(Graph.cost[u][w]))
        RemoveArc(u, w);
    else
        Box(mainWindow, "Nu exista aceast arc!", "Elimina arc");
    FinishArcCommand(mainWindow);
}

void FinishArcCommand(const CommandEffects* mainWindow)
{
    Prompt(mainWindow, " Selectati extremitatea initiala ");
    Graph.secondSelected = 0;
    Graph.firstSelected = 0;
}
