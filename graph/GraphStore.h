// The one process-wide graph record, its constants and the vertex hit test.
// Start reading here: every other part of the program reads or writes Graph.
#ifndef CORVALEN_GRAPH_STORE_H
#define CORVALEN_GRAPH_STORE_H

// The cost-matrix entry for "no arc", and the distance for "unreachable".
// Twice NO_ARC (2147483646) still fits a signed 32-bit int and exceeds NO_ARC,
// so the walk-throughs add two entries without testing either: a sum through
// a missing arc never overflows and never wins a comparison.
#define NO_ARC 1073741823
#define MAX_VERTEX 99
#define VERTEX_SLOTS (MAX_VERTEX + 1)  // every per-vertex table; entry 0 is no vertex
#define HIT_RADIUS 24

static_assert(2LL * NO_ARC <= 2147483647LL, "two NO_ARC entries must add without overflow");

enum VertexMark {
    MarkNone = 0,
    MarkRed = 1,
    MarkGreen = 2,
    MarkBlue = 3
};

struct GraphStore {
    int slotCount;                            // vertex numbers in use, 1..slotCount, removed ones included; 0..MAX_VERTEX
    int removedCount;                         // removed vertices among 1..slotCount
    int arcCount;                             // number of entries passing the arc test
    unsigned char removed[VERTEX_SLOTS];      // 1 = removed, 0 = live or slot unused
    int posX[VERTEX_SLOTS];                   // circle centre, client pixels, x to the right
    int posY[VERTEX_SLOTS];                   // circle centre, client pixels, y downwards
    int cost[VERTEX_SLOTS][VERTEX_SLOTS];     // cost[tail][head]: 1..NO_ARC-1 an arc, NO_ARC none, 0 on the diagonal
    int inDegree[VERTEX_SLOTS];               // arcs ending at the vertex
    int outDegree[VERTEX_SLOTS];              // arcs leaving the vertex
    int degree[VERTEX_SLOTS];                 // inDegree + outDegree
    int mark[VERTEX_SLOTS];                   // a VertexMark: the fill of the vertex circle
    int firstSelected;                        // vertex of the first press of a command, 0 = none; drawn red
    int secondSelected;                       // vertex of the second press of a two-press command, 0 = none
    int clickX;                               // last left press in the client area, 0..65535
    int clickY;                               // last left press in the client area, 0..65535
};

// Zero-filled at process start, never freed.
extern GraphStore Graph;

// The arc test: an entry denotes an arc exactly when it lies in 1..NO_ARC-1.
static inline bool IsArc(int entry) { return entry >= 1 && entry <= NO_ARC - 1; }

// The lowest-numbered live vertex whose centre lies within HIT_RADIUS px of
// (x, y), the boundary included; 0 when none. Changes nothing.
int FindVertexAt(int x, int y);

#endif
