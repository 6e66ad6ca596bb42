// The ring arcs' rasteriser as it stood before its faster walks, kept unchanged under another
// name as the reference the ring test compares every pixel with.
//
// Arcs at any screen scale but 1: the pixels whose centres lie within half the pen's width
// of a circle whose centre and radius are fractions of a device pixel, cut by the rays of
// the arc's ends, drawn row by row. At scale 1 the octant walks of gdi_raster.cpp draw the
// arcs, whose pictures are settled.
//
// An arc is cut at the axes into pieces of one quadrant each; every pixel belongs to one
// quadrant, so a full circle covers each pixel once. In a quadrant a row of the ring is one
// span of columns, from the inner circle out to the outer one: two boundaries that move a
// little from row to row and are followed by whole-number steps, each a test of the exact
// inequality, so that a row's span is the same whichever row a band starts at. The ends'
// rays cut the span at columns computed from the row alone.
#include <algorithm>
#include <cmath>
#include <cstddef>

#include "win32/gdi_raster.h"

static const int RING_SHIFT = 6;
static_assert((1 << RING_SHIFT) == GDI_RING_UNITS, "the ring's units are a power of two");

// a / GDI_RING_UNITS rounded down and up (an arithmetic shift rounds down).
static inline long long FloorUnits(long long a)
{
    return a >> RING_SHIFT;
}

static inline long long CeilUnits(long long a)
{
    return -((-a) >> RING_SHIFT);
}

// The largest t >= 0 with t * t <= n, for n >= 0.
static inline long long WholeRoot(long long n)
{
    long long t = (long long)std::sqrt((double)n);
    while (t > 0 && t * t > n)
        t--;
    while ((t + 1) * (t + 1) <= n)
        t++;
    return t;
}

namespace {


inline double Coverage(double x)
{
    return x < 0.0 ? 0.0 : (x > 1.0 ? 1.0 : x);
}

// What every row of one arc shares.
struct RingRows {
    long long cx, cy;              // centre, in ring units
    double centreX, centreY, r;    // the same in pixels
    double half;                   // half the pen's width
    long long outer2, inner2;      // squared radii, in ring units, that bound the drawn ring
    double d0x, d0y, d1x, d1y;     // rays of the counter-clockwise start and end, y upwards
    double margin;                 // antialiased: how far the ends fade beyond their rays
    uint32_t color;
    bool antialias, full;
};

// One end ray as a limit on the columns of a row: k u + c >= 0 with u = X - centreX and
// c = c0 + cv v, v the row's height above the centre.
struct RayLimit {
    bool active;
    double k, c0, cv;
    double inverseK;   // 1 / k, 0 when k is 0
};

RayLimit Ray(bool active, double k, double c0, double cv)
{
    return {active, k, c0, cv, k != 0.0 ? 1.0 / k : 0.0};
}

// The columns of a row that a ray's half-plane keeps.
inline void ApplyRay(const RayLimit& ray, double v, double centreX, long long* lo, long long* hi)
{
    if (!ray.active)
        return;
    double c = ray.c0 + ray.cv * v;
    if (ray.k == 0.0) {
        if (c < 0.0)
            *hi = *lo - 1;
        return;
    }
    double bound = centreX - c * ray.inverseK;
    bound = std::max(-1.0e9, std::min(1.0e9, bound));
    if (ray.k > 0)
        *lo = std::max<long long>(*lo, GdiCeil(bound));
    else
        *hi = std::min<long long>(*hi, GdiFloor(bound));
}

// Antialiased, the ends fade over a pixel across their rays (where the piece has them).
void FillSpan(const GdiSurface& s, int y, long long x0, long long x1, const RingRows& g,
              bool fadeStart, bool fadeEnd)
{
    x0 = std::max<long long>(x0, s.x0);
    x1 = std::min<long long>(x1, s.x1 - 1);
    if (x0 > x1)
        return;
    uint32_t* row = s.bits + (ptrdiff_t)y * s.stride;
    if (!g.antialias) {
        for (long long x = x0; x <= x1; x++)
            row[x] = g.color;
        return;
    }
    const double v = g.centreY - y;
    for (long long x = x0; x <= x1; x++) {
        double u = x - g.centreX;
        double d = std::sqrt(u * u + v * v) - g.r;
        // The pixel's square against the pen, across the ring.
        double lo = std::max(d - 0.5, -g.half), hi = std::min(d + 0.5, g.half);
        double coverage = hi > lo ? hi - lo : 0.0;
        if (fadeStart)
            coverage *= Coverage(g.d0x * v - g.d0y * u + 0.5);
        if (fadeEnd)
            coverage *= Coverage(u * g.d1y - v * g.d1x + 0.5);
        uint32_t alpha = (uint32_t)(coverage * 256.0 + 0.5);
        if (alpha > 0)
            row[x] = alpha >= 256 ? g.color : GdiBlend(row[x], g.color, alpha);
    }
}

// One quadrant's piece, rows yFrom..yTo. Quadrants 0 to 3 run counter-clockwise from the
// right half of the top: 0 holds u >= 0, v > 0; 1 u < 0, v >= 0; 2 u <= 0, v < 0;
// 3 u > 0, v <= 0. The left quadrants are walked mirrored (X' = -X), so that each row's
// span runs outwards from the inner boundary to the outer one.
void DrawQuadrant(const GdiSurface& s, const RingRows& g, int quadrant, int yFrom, int yTo,
                  const RayLimit& start, const RayLimit& end)
{
    const bool mirrored = quadrant == 1 || quadrant == 2;
    const long long cx = mirrored ? -g.cx : g.cx;
    // The quadrant's first column (mirrored for the left ones): u > 0 or u >= 0.
    const bool strict = quadrant == 1 || quadrant == 3;
    const long long first = strict ? FloorUnits(cx) + 1 : CeilUnits(cx);
    long long out = 0, in = 0;   // the outer boundary's last column, the inner's first
    bool started = false;
    for (int y = yFrom; y <= yTo; y++) {
        const long long v = g.cy - (long long)y * GDI_RING_UNITS;
        const long long v2 = v * v;
        const long long outerRoom = g.outer2 - v2, innerRoom = g.inner2 - v2;
        if (outerRoom < 0) {
            started = false;
            continue;
        }
        auto u2 = [cx](long long x) {
            long long u = x * GDI_RING_UNITS - cx;
            return u * u;
        };
        // Each boundary steps from where it was on the row before to its exact place; where
        // it moves more than a few columns (a large circle near its top or bottom), or on
        // the first row, it is placed from the root and the steps then settle it.
        const int FEW = 16;
        // Inside the outer circle: u^2 <= outerRoom, for columns from the first out.
        auto settleOuter = [&](long long x) {
            x = std::max(x, first - 1);
            for (int k = 0; k < FEW; k++) {
                if (u2(x + 1) <= outerRoom)
                    x++;
                else if (x >= first && u2(x) > outerRoom)
                    x--;
                else
                    return x;
            }
            x = std::max(FloorUnits(cx + WholeRoot(outerRoom)), first - 1);
            while (u2(x + 1) <= outerRoom)
                x++;
            while (x >= first && u2(x) > outerRoom)
                x--;
            return x;
        };
        // Strictly inside the inner circle: u^2 < innerRoom; the first column outside.
        auto settleInner = [&](long long x) {
            if (innerRoom <= 0)
                return first;
            x = std::max(x, first);
            for (int k = 0; k < FEW; k++) {
                if (x > first && u2(x - 1) >= innerRoom)
                    x--;
                else if (u2(x) < innerRoom)
                    x++;
                else
                    return x;
            }
            x = std::max(FloorUnits(cx + WholeRoot(innerRoom - 1)) + 1, first);
            while (x > first && u2(x - 1) >= innerRoom)
                x--;
            while (u2(x) < innerRoom)
                x++;
            return x;
        };
        if (!started) {
            out = FloorUnits(cx + WholeRoot(outerRoom));
            in = innerRoom > 0 ? FloorUnits(cx + WholeRoot(innerRoom - 1)) + 1 : first;
            started = true;
        }
        out = settleOuter(out);
        in = settleInner(in);
        long long lo = in, hi = out;
        if (mirrored) {
            lo = -out;
            hi = -in;
        }
        const double vd = g.centreY - y;
        ApplyRay(start, vd, g.centreX, &lo, &hi);
        ApplyRay(end, vd, g.centreX, &lo, &hi);
        if (lo <= hi)
            FillSpan(s, y, lo, hi, g, start.active, end.active);
    }
}

}  // namespace

void ReferenceRingArc(const GdiSurface& s, const GdiRing& ring, float startAngle,
                      float sweepAngle, const double* ends)
{
    if (ring.r <= 0.0)
        return;
    RingRows g;
    g.cx = ring.cx;
    g.cy = ring.cy;
    g.centreX = (double)ring.cx / GDI_RING_UNITS;
    g.centreY = (double)ring.cy / GDI_RING_UNITS;
    g.r = ring.r;
    g.color = ring.color;
    g.antialias = ring.antialias;
    // Aliased, a ring at least a pixel wide has a pixel in every column and row it crosses.
    g.half = (ring.antialias ? ring.width : std::max(ring.width, 1.0)) * 0.5;
    const double reach = g.half + (ring.antialias ? 0.5 : 0.0);
    const double outer = (g.r + reach) * GDI_RING_UNITS, inner = (g.r - reach) * GDI_RING_UNITS;
    g.outer2 = (long long)std::floor(outer * outer);
    g.inner2 = inner > 0 ? (long long)std::ceil(inner * inner) : 0;
    g.margin = ring.antialias ? 0.5 : 0.0;
    // The counter-clockwise start and end: a negative sweep runs from the end back.
    const bool reversed = sweepAngle < 0;
    g.d0x = ends[reversed ? 2 : 0];
    g.d0y = ends[reversed ? 3 : 1];
    g.d1x = ends[reversed ? 0 : 2];
    g.d1y = ends[reversed ? 1 : 3];
    double from = reversed ? (double)startAngle + sweepAngle : startAngle;
    double sweep = std::fabs((double)sweepAngle);
    g.full = sweep >= 360.0;
    if (g.full) {
        from = 0.0;
        sweep = 360.0;
    }
    if (from < 0.0 || from >= 360.0) {
        from = std::fmod(from, 360.0);
        if (from < 0)
            from += 360.0;
    }
    const double to = from + sweep;
    // Left of the start ray: d0x v - d0y u + margin >= 0; right of the end ray:
    // d1y u - d1x v + margin >= 0.
    const RayLimit startRay = Ray(!g.full, -g.d0y, g.margin, g.d0x);
    const RayLimit endRay = Ray(!g.full, g.d1y, g.margin, -g.d1x);
    const RayLimit none = Ray(false, 0, 0, 0);
    // The rows of each half: above the centre (v > 0 or v >= 0) and below.
    const long long topLast[4] = {CeilUnits(g.cy) - 1, FloorUnits(g.cy), 0, 0};
    const long long bottomFirst[4] = {0, 0, FloorUnits(g.cy) + 1, CeilUnits(g.cy)};
    for (int m = (int)std::floor(from / 90.0); m * 90.0 < to; m++) {
        const double a0 = std::max(from, m * 90.0), a1 = std::min(to, m * 90.0 + 90.0);
        if (a1 <= a0)
            continue;
        const int quadrant = ((m % 4) + 4) % 4;
        // A ray cuts the piece where the arc itself ends inside the quadrant.
        const bool cutStart = !g.full && a0 == from, cutEnd = !g.full && a1 == to;
        // The piece's rows: in a quadrant the height above or below the centre runs between
        // the sines of its ends (the arc's own, or an axis's 0 or 1), a row over either way.
        const double sin0 = std::fabs(cutStart ? g.d0y : (quadrant % 2 ? 1.0 : 0.0));
        const double sin1 = std::fabs(cutEnd ? g.d1y : (quadrant % 2 ? 0.0 : 1.0));
        const double near = std::max(0.0, g.r - reach) * std::min(sin0, sin1) - 1.0;
        const double far = (g.r + reach) * std::max(sin0, sin1) + 1.0;
        const double top = quadrant < 2 ? g.centreY - far : g.centreY + near;
        const double bottom = quadrant < 2 ? g.centreY - near : g.centreY + far;
        long long y0 = std::max<long long>(GdiFloor(std::max(top, -1.0e9)), s.y0);
        long long y1 = std::min<long long>(GdiCeil(std::min(bottom, 1.0e9)), s.y1 - 1);
        if (quadrant < 2)
            y1 = std::min(y1, topLast[quadrant]);
        else
            y0 = std::max(y0, bottomFirst[quadrant]);
        if (y0 > y1)
            continue;
        DrawQuadrant(s, g, quadrant, (int)y0, (int)y1, cutStart ? startRay : none,
                     cutEnd ? endRay : none);
    }
}
