// The GDI calls of one full paint of the complete 99-vertex graph, as the program's painting
// makes them: for each arc MoveToEx, the black body, the red tip, the red ten-digit cost;
// then each vertex's disc and number. Shared by the GDI benchmark and tests.
#ifndef CORVALEN_GDI_GRAPH_CALLS_H
#define CORVALEN_GDI_GRAPH_CALLS_H

#include <cmath>
#include <cstdio>
#include <vector>

#include "win32/win32.h"

struct GraphArcCall {
    int tailX, tailY;
    int circleX, circleY;
    unsigned radius;
    int startAngle, bodySweep, tipStart, tipSweep;
    int labelX, labelY;
    char label[12];
};

struct GraphCalls {
    int vertexCount;
    int x[100], y[100];   // 1-based
    std::vector<GraphArcCall> arcs;
};

// Geometry of one arc: given tail and head, fills the circle, angles and label point.
typedef void (*ArcGeometryFunction)(int tailX, int tailY, int headX, int headY, GraphArcCall* call);

// The equilateral arc: the circle through both vertices whose centre makes an equilateral
// triangle with them, on the right of tail-to-head; 60 degrees, the last ~60 px red.
inline void EquilateralArc(int tailX, int tailY, int headX, int headY, GraphArcCall* call)
{
    const double pi = 3.141592653589793;
    double dx = headX - tailX, dy = headY - tailY;
    double d = std::sqrt(dx * dx + dy * dy);
    call->radius = (unsigned)d;
    if (d == 0) {
        call->circleX = tailX;
        call->circleY = tailY;
        call->startAngle = 0;
        call->bodySweep = 30;
        call->tipStart = 30;
        call->tipSweep = 30;
        call->labelX = tailX;
        call->labelY = tailY;
        return;
    }
    double cx = (tailX + headX) / 2.0 - dy / d * d * std::sqrt(3.0) / 2.0;
    double cy = (tailY + headY) / 2.0 + dx / d * d * std::sqrt(3.0) / 2.0;
    call->circleX = (int)cx;
    call->circleY = (int)cy;
    double tailAngle = std::atan2(cy - tailY, tailX - cx) * 180 / pi;
    double headAngle = std::atan2(cy - headY, headX - cx) * 180 / pi;
    int start = ((int)std::lround(tailAngle) % 360 + 360) % 360;
    double turn = std::remainder(headAngle - tailAngle, 360.0);
    int sign = turn < 0 ? -1 : 1;
    int tip = (int)(10800.0 / (pi * d));
    if (tip > 30)
        tip = 30;
    call->startAngle = start;
    call->bodySweep = sign * (60 - tip);
    call->tipStart = start + call->bodySweep;
    call->tipSweep = sign * tip;
    double mid = (start + sign * 30) * pi / 180;
    call->labelX = (int)(cx + d * std::cos(mid));
    call->labelY = (int)(cy - d * std::sin(mid));
}

// The complete graph of n vertices on the start-up circle (centre (300, 300), radius 270).
inline void BuildCompleteGraph(GraphCalls* calls, int n, ArcGeometryFunction geometry)
{
    const double pi = 3.141592653589793;
    calls->vertexCount = n;
    for (int k = 1; k <= n; k++) {
        double angle = 2.0 * ((k - 1) * 360.0 / n) * pi / 360.0;
        calls->x[k] = (int)(300 + 270 * std::cos(angle));
        calls->y[k] = (int)(300 - 270 * std::sin(angle));
    }
    calls->arcs.clear();
    int cost = 1000000000;
    for (int i = 1; i <= n; i++)
        for (int k = 1; k <= n; k++) {
            if (i == k)
                continue;
            GraphArcCall call;
            geometry(calls->x[i], calls->y[i], calls->x[k], calls->y[k], &call);
            call.tailX = calls->x[i];
            call.tailY = calls->y[i];
            std::snprintf(call.label, sizeof call.label, "%d", cost++);
            calls->arcs.push_back(call);
        }
}

struct GraphTools {
    HPEN arrowPen;
    HBRUSH marks[3];   // red, green, azure
    COLORREF markColors[3];
};

inline GraphTools MakeGraphTools(void)
{
    GraphTools tools;
    tools.arrowPen = CreatePen(PS_SOLID, 2, 0x000000FF);
    tools.markColors[0] = 0x000000FF;
    tools.markColors[1] = 0x0000FF00;
    tools.markColors[2] = 0x00FF8000;
    for (int i = 0; i < 3; i++)
        tools.marks[i] = CreateSolidBrush(tools.markColors[i]);
    return tools;
}

// The calls of one paint, in the painting's order; every fourth vertex unmarked, the
// others red, green or azure in turn.
inline void PaintGraphCalls(HDC dc, const GraphCalls& calls, const GraphTools& tools)
{
    HGDIOBJ kept = SelectObject(dc, tools.arrowPen);
    MoveToEx(dc, 770, 10, nullptr);
    LineTo(dc, 770, 593);
    SelectObject(dc, kept);
    for (const GraphArcCall& a : calls.arcs) {
        MoveToEx(dc, a.tailX, a.tailY, nullptr);
        AngleArc(dc, a.circleX, a.circleY, a.radius, (float)a.startAngle, (float)a.bodySweep);
        HGDIOBJ pen = SelectObject(dc, tools.arrowPen);
        AngleArc(dc, a.circleX, a.circleY, a.radius, (float)a.tipStart, (float)a.tipSweep);
        SelectObject(dc, pen);
        SetTextColor(dc, 0x000000FF);
        int length = 0;
        while (a.label[length])
            length++;
        TextOutA(dc, a.labelX, a.labelY, a.label, length);
        SetTextColor(dc, 0x00000000);
    }
    for (int v = 1; v <= calls.vertexCount; v++) {
        int mark = v % 4;
        HGDIOBJ brush = nullptr;
        if (mark) {
            brush = SelectObject(dc, tools.marks[mark - 1]);
            SetBkColor(dc, tools.markColors[mark - 1]);
        }
        Ellipse(dc, calls.x[v] - 12, calls.y[v] - 12, calls.x[v] + 12, calls.y[v] + 12);
        char text[4];
        int length = std::snprintf(text, sizeof text, "%d", v);
        TextOutA(dc, calls.x[v] - 8, calls.y[v] - 8, text, length);
        if (mark) {
            SelectObject(dc, brush);
            SetBkColor(dc, 0x00FFFFFF);
        }
    }
}

#endif
