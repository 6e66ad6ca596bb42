// The program's own arc geometry as the GDI benchmarks build the complete graph's calls with.
#ifndef CORVALEN_BENCH_PROGRAM_GEOMETRY_H
#define CORVALEN_BENCH_PROGRAM_GEOMETRY_H

#include "draw/ArcGeometry.h"
#include "tests/support/GdiGraphCalls.h"

inline void ProgramGeometry(int tailX, int tailY, int headX, int headY, GraphArcCall* call)
{
    ArcGeometry g = ComputeArcGeometry(tailX, tailY, headX, headY);
    call->circleX = g.circleX;
    call->circleY = g.circleY;
    call->radius = g.radiusPixels;
    call->startAngle = g.startAngle;
    call->bodySweep = g.bodySweep;
    call->tipStart = g.tipStart;
    call->tipSweep = g.tipSweep;
    call->labelX = g.labelX;
    call->labelY = g.labelY;
}

#endif
