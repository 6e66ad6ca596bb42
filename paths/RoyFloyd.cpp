// The Roy-Floyd walk-through over a private copy of the cost matrix: the graph is
// only read, no mark or status text is written, and no result is shown at the end.
#include "paths/RoyFloyd.h"

#include <cstdio>

#include "graph/GraphStore.h"
#include "paths/PathCost.h"

// W[i][j]: cheapest cost found so far from i to j, NO_PATH while no path is known. A
// known entry is the cost of a path of at most 98 arcs, at most MAX_PATH_COST; a sum
// through an unknown entry is at least NO_PATH and never wins.
static long long Work[VERTEX_SLOTS][VERTEX_SLOTS];

// Longest step text: two-digit vertices, twelve-digit costs (MAX_PATH_COST has twelve).
static_assert(MAX_PATH_COST < 1000000000000LL, "a path cost has at most twelve digits");
static_assert(sizeof("Varful 99 actualizeaza costul 999999999999 intre 99 si 99. Noul cost este 999999999999") - 1 == 86
                  && 86 < ROY_FLOYD_STEP_ROOM,
              "the longer step text fits");
static_assert(sizeof("Varful intermediar 99 determina drum de cost 999999999999 intre 99 si 99") - 1 < 86,
              "the other step text is shorter");

void RunRoyFloyd(const WalkThroughView* view)
{
    char text[ROY_FLOYD_STEP_ROOM];
    int n = Graph.slotCount;
    for (int i = 0; i < VERTEX_SLOTS; i++)
        for (int j = 0; j < VERTEX_SLOTS; j++)
            Work[i][j] = PathCostOf(Graph.cost[i][j]);
    // Every slot takes part, removed ones included: having no arcs, they never improve anything.
    for (int k = 1; k <= n; k++) {
        for (int i = 1; i <= n; i++) {
            for (int j = 1; j <= n; j++) {
                long long through = Work[i][k] + Work[k][j];
                if (Work[i][j] <= through)
                    continue;
                long long old = Work[i][j];
                Work[i][j] = through;   // later tests of the same pass see the new value
                if (old == NO_PATH)
                    snprintf(text, sizeof text, "Varful intermediar %d determina drum de cost %lld intre %d si %d",
                             k, through, i, j);
                else
                    snprintf(text, sizeof text, "Varful %d actualizeaza costul %lld intre %d si %d. Noul cost este %lld",
                             k, old, i, j, through);
                view->RequestRepaint(view->window);
                if (view->ShowStepMessage(view->window, text, "Drumuri de cost minim") == STEP_CANCEL)
                    return;
            }
        }
    }
}
