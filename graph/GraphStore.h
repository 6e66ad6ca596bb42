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

// The drawing area's width in client pixels: the graph is drawn left of it, the separator
// stands on it and the control panel lies to its right. Painting, the editing commands'
// press limit and the window's repaint rectangle all derive from it.
#define DRAWING_AREA_WIDTH 770
// Its height: the window's repaint rectangle, and the picture the companion tools draw.
#define DRAWING_AREA_HEIGHT 650

static_assert(2LL * NO_ARC <= 2147483647LL, "two NO_ARC entries must add without overflow");

enum VertexMark {
    MarkNone = 0,
    MarkRed = 1,
    MarkGreen = 2,
    MarkBlue = 3
};

// The record's contract. Every operation keeps these; the file loaders establish them from a
// well-formed file. The test support's invariant check reports a broken one by its number.
//  1. Vertex numbers run 1..slotCount, slotCount in 0..MAX_VERTEX. removed[v] is 0 (live)
//     or 1 (removed), and removedCount is the number of removed vertices among 1..slotCount.
//  2. Slots above slotCount are clean: removed flag and the three degrees 0, rows and columns
//     NO_ARC off the diagonal. So adding a vertex simply takes slot slotCount + 1.
//  3. cost[i][i] is 0; for i != j in 1..MAX_VERTEX, cost[i][j] is NO_ARC or an arc cost in
//     1..NO_ARC-1. Row 0 and column 0 are no vertex and are never read as arcs.
//  4. Arcs are directed: i -> j and j -> i are independent. There are no loops and at most
//     one arc per ordered pair; the matrix holds this by its shape, with 3 for the diagonal.
//  5. arcCount is the number of arcs; outDegree[v] counts the arcs in row v, inDegree[v]
//     those in column v, and degree[v] = inDegree[v] + outDegree[v]. A command that adds or
//     removes an arc updates all four together.
//  6. A removed vertex has no arcs and keeps its number and position; its number is never
//     given to another vertex, and no other vertex is renumbered.
//  7. firstSelected is 0 or a live vertex. secondSelected matters only during the second
//     press of a two-press command and is cleared when that command completes.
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
