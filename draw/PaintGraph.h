// Painting the whole graph: separator, curved arcs with red tips and costs, vertices by mark.
#ifndef CORVALEN_PAINT_GRAPH_H
#define CORVALEN_PAINT_GRAPH_H

#include "win32/win32.h"

struct PaintTools {
    HPEN arrowPen;          // PS_SOLID, width 2, red: separator and arrow tips
    HBRUSH markRedBrush;    // MarkRed
    HBRUSH markGreenBrush;  // MarkGreen
    HBRUSH markBlueBrush;   // MarkBlue
};

extern PaintTools Tools;
#define VertexRadius 12

void CreatePaintTools(void);
void PaintGraph(HDC dc);

#endif
