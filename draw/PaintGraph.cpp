// Painting the whole graph into a paint context: the red separator, every arc as a black
// curved body with a red tip and a red cost, then the live vertices filled by their marks.
// Start reading at PaintGraph.
//
// Kept between paints: each arc's geometry and label text (KeptArcs), since most repaints
// (a press, an expose) draw the same graph and the geometry is most of the program's own
// work in a paint. A kept part is used only when the inputs it was computed from, stored
// beside it, equal the record's at this paint: the tail's and head's positions for the
// geometry, the cost for the label. Each is a function of those inputs alone, so whatever
// changed the record since (a move, a new cost, an arc removed and added again, another
// file loaded, a test writing the record directly), a paint makes exactly the calls a fresh
// computation makes; no edit has to tell the painting anything.
#include "draw/PaintGraph.h"

#include <string.h>

#include "draw/ArcGeometry.h"
#include "graph/GraphStore.h"

PaintTools Tools;

#define SEPARATOR_X DRAWING_AREA_WIDTH   // the separator stands on the drawing area's edge
#define SEPARATOR_TOP 10
#define SEPARATOR_BOTTOM 593
#define LABEL_OFFSET 8        // from a vertex centre to the top-left point of its number

#define COLOR_RED 0x000000FF
#define COLOR_GREEN 0x0000FF00
#define COLOR_AZURE 0x00FF8000
#define COLOR_BLACK 0x00000000
#define COLOR_WHITE 0x00FFFFFF

// Decimal text of a non-negative int, at most 10 digits, fits this.
#define NUMBER_ROOM 12

// One arc's kept geometry and label, with the inputs each was computed from; zero-filled
// at start, which keeps neither (no geometry flag, and cost 0 is never an arc's).
struct KeptArc {
    int tailX, tailY, headX, headY;   // the positions the geometry is of
    bool hasGeometry;                 // geometry holds ComputeArcGeometry's values for them
    ArcGeometry geometry;
    int cost;                         // the cost label spells; 0: no label kept
    int labelLength;                  // strlen(label)
    char label[NUMBER_ROOM];          // _itoa(cost)
};

// By tail and head; entry 0 of each is no vertex and unused. Read and written only by
// PaintGraph, on the one thread that paints.
static KeptArc KeptArcs[VERTEX_SLOTS][VERTEX_SLOTS];

// The arc's kept parts, brought up to date with the record's positions and cost.
static const KeptArc* UpToDateArc(int tail, int head)
{
    KeptArc* k = &KeptArcs[tail][head];
    int tailX = Graph.posX[tail], tailY = Graph.posY[tail];
    int headX = Graph.posX[head], headY = Graph.posY[head];
    if (!k->hasGeometry || k->tailX != tailX || k->tailY != tailY || k->headX != headX
        || k->headY != headY) {
        k->geometry = ComputeArcGeometry(tailX, tailY, headX, headY);
        k->tailX = tailX;
        k->tailY = tailY;
        k->headX = headX;
        k->headY = headY;
        k->hasGeometry = true;
    }
    int cost = Graph.cost[tail][head];
    if (k->cost != cost) {
        _itoa(cost, k->label, 10);
        k->labelLength = (int)strlen(k->label);
        k->cost = cost;
    }
    return k;
}

// Created once before the first paint; never deleted.
void CreatePaintTools(void)
{
    Tools.arrowPen = CreatePen(PS_SOLID, 2, COLOR_RED);
    Tools.markRedBrush = CreateSolidBrush(COLOR_RED);
    Tools.markGreenBrush = CreateSolidBrush(COLOR_GREEN);
    Tools.markBlueBrush = CreateSolidBrush(COLOR_AZURE);
}

static void PaintSeparator(HDC dc)
{
    HGDIOBJ keptPen = SelectObject(dc, Tools.arrowPen);
    MoveToEx(dc, SEPARATOR_X, SEPARATOR_TOP, NULL);
    LineTo(dc, SEPARATOR_X, SEPARATOR_BOTTOM);
    SelectObject(dc, keptPen);
}

// One arc tail -> head: the stub and body in the context's pen, the tip in ArrowPen,
// then the cost in red; the text colour is left black.
static void PaintArc(HDC dc, int tail, int head)
{
    const KeptArc* k = UpToDateArc(tail, head);
    const ArcGeometry& g = k->geometry;
    MoveToEx(dc, k->tailX, k->tailY, NULL);
    AngleArc(dc, g.circleX, g.circleY, g.radiusPixels, (float)g.startAngle, (float)g.bodySweep);

    HGDIOBJ keptPen = SelectObject(dc, Tools.arrowPen);
    AngleArc(dc, g.circleX, g.circleY, g.radiusPixels, (float)g.tipStart, (float)g.tipSweep);
    SelectObject(dc, keptPen);

    SetTextColor(dc, COLOR_RED);
    TextOutA(dc, g.labelX, g.labelY, k->label, k->labelLength);
    SetTextColor(dc, COLOR_BLACK);
}

// One live vertex: its disc in the mark's brush (the context's own for any other mark)
// and its number on the same colour; the background is left white after a coloured one.
static void PaintVertex(HDC dc, int v)
{
    bool coloured = true;
    HBRUSH brush = NULL;
    COLORREF fill = COLOR_WHITE;
    if (Graph.mark[v] == MarkGreen) {
        brush = Tools.markGreenBrush;
        fill = COLOR_GREEN;
    } else if (Graph.mark[v] == MarkBlue) {
        brush = Tools.markBlueBrush;
        fill = COLOR_AZURE;
    } else if (Graph.mark[v] == MarkRed) {
        brush = Tools.markRedBrush;
        fill = COLOR_RED;
    } else {
        coloured = false;
    }

    HGDIOBJ keptBrush = NULL;
    if (coloured) {
        keptBrush = SelectObject(dc, brush);
        SetBkColor(dc, fill);
    }
    int x = Graph.posX[v];
    int y = Graph.posY[v];
    Ellipse(dc, x - VertexRadius, y - VertexRadius, x + VertexRadius, y + VertexRadius);

    char number[NUMBER_ROOM];
    _itoa(v, number, 10);
    TextOutA(dc, x - LABEL_OFFSET, y - LABEL_OFFSET, number, (int)strlen(number));

    if (coloured) {
        SelectObject(dc, keptBrush);
        SetBkColor(dc, COLOR_WHITE);
    }
}

// The whole graph, in drawing order: separator, arcs row by row (each label right after
// its tip), vertices on top. The first selected vertex is drawn red, and after the paint
// its mark is MarkNone whatever it held before.
void PaintGraph(HDC dc)
{
    PaintSeparator(dc);

    int n = Graph.slotCount;
    for (int tail = 1; tail <= n; tail++) {
        for (int head = 1; head <= n; head++) {
            if (IsArc(Graph.cost[tail][head])) {
                PaintArc(dc, tail, head);
            }
        }
    }

    Graph.mark[Graph.firstSelected] = MarkRed;
    for (int v = 1; v <= n; v++) {
        if (!Graph.removed[v]) {
            PaintVertex(dc, v);
        }
    }
    Graph.mark[Graph.firstSelected] = MarkNone;
}
