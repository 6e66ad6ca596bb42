// The Roy-Floyd walk-through over a private copy of the cost matrix: the graph is
// only read, no mark or status text is written, and no result is shown at the end.
#include "paths/RoyFloyd.h"

#include <cstdio>
#include <cstring>

#include "graph/GraphStore.h"

// W[i][j]: cheapest cost found so far from i to j, NO_ARC while no path is known.
// Entries only decrease from the matrix's values, so none exceeds NO_ARC and a sum
// of two never overflows; a sum through a missing arc is at least NO_ARC and never wins.
static int Work[VERTEX_SLOTS][VERTEX_SLOTS];

static_assert(sizeof Work == sizeof Graph.cost, "the working matrix is a copy of the whole cost matrix");

// Longest step text: two-digit vertices, ten-digit costs below NO_ARC.
static_assert(sizeof("Varful 99 actualizeaza costul 1073741822 intre 99 si 99. Noul cost este 1073741822") - 1 == 82
                  && 82 < ROY_FLOYD_STEP_ROOM,
              "the longer step text fits");
static_assert(sizeof("Varful intermediar 99 determina drum de cost 1073741822 intre 99 si 99") - 1 < 82,
              "the other step text is shorter");

void RunRoyFloyd(const WalkThroughView* view)
{
    char text[ROY_FLOYD_STEP_ROOM];
    int n = Graph.slotCount;
    memcpy(Work, Graph.cost, sizeof Work);
    // Every slot takes part, removed ones included: having no arcs, they never improve anything.
    for (int k = 1; k <= n; k++) {
        for (int i = 1; i <= n; i++) {
            for (int j = 1; j <= n; j++) {
                int through = Work[i][k] + Work[k][j];
                if (Work[i][j] <= through)
                    continue;
                int old = Work[i][j];
                Work[i][j] = through;   // later tests of the same pass see the new value
                if (old == NO_ARC)
                    snprintf(text, sizeof text, "Varful intermediar %d determina drum de cost %d intre %d si %d",
                             k, through, i, j);
                else
                    snprintf(text, sizeof text, "Varful %d actualizeaza costul %d intre %d si %d. Noul cost este %d",
                             k, old, i, j, through);
                view->RequestRepaint(view->window);
                if (view->ShowStepMessage(view->window, text, "Drumuri de cost minim") == STEP_CANCEL)
                    return;
            }
        }
    }
}
