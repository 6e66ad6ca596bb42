// Arcs at any screen scale but 1: the pixels whose centres lie within half the pen's width
// of a circle whose centre and radius are fractions of a device pixel, cut by the rays of
// the arc's ends, drawn row by row. Each row's spans follow from whole-number tests made on
// that row alone, so a pixel's value never depends on the band that draws it. At scale 1 the
// octant walks of gdi_raster.cpp draw the arcs, whose pictures are settled.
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

// Columns [x0, x1], empty when x0 > x1.
struct Span {
    long long x0, x1;
};

const long long FAR_LEFT = -(1LL << 40), FAR_RIGHT = 1LL << 40;

// The columns of a row where k u + c >= 0, with u = X - centreX.
Span HalfPlaneColumns(double k, double c, double centreX)
{
    if (k == 0.0)
        return c >= 0.0 ? Span{FAR_LEFT, FAR_RIGHT} : Span{1, 0};
    double bound = centreX - c / k;
    bound = std::max(-1.0e12, std::min(1.0e12, bound));
    if (k > 0)
        return {(long long)std::ceil(bound), FAR_RIGHT};
    return {FAR_LEFT, (long long)std::floor(bound)};
}

Span Intersect(Span a, Span b)
{
    return {std::max(a.x0, b.x0), std::min(a.x1, b.x1)};
}

inline double Coverage(double x)
{
    return x < 0.0 ? 0.0 : (x > 1.0 ? 1.0 : x);
}

inline uint32_t Blend(uint32_t dst, uint32_t src, double coverage)
{
    uint32_t alpha = (uint32_t)(coverage * 256.0 + 0.5);
    if (alpha == 0)
        return dst;
    return alpha >= 256 ? src : GdiBlend(dst, src, alpha);
}

// What every row of one arc shares.
struct RingRows {
    long long cx, cy;              // centre, in ring units
    double centreX, centreY, r;    // the same in pixels
    double half;                   // half the pen's width
    long long outer2, inner2;      // squared radii, in ring units, that bound the drawn ring
    bool full, wide;               // the whole circle; a sweep over 180 degrees
    double d0x, d0y, d1x, d1y;     // rays of the counter-clockwise start and end, y upwards
    double margin;                 // antialiased: how far the ends fade beyond their rays
    uint32_t color;
    bool antialias;
};

// The sector's columns on the row at v (upwards from the centre): one or two spans.
int SectorColumns(const RingRows& g, double v, Span out[2])
{
    if (g.full) {
        out[0] = {FAR_LEFT, FAR_RIGHT};
        return 1;
    }
    // Left of the start ray: d0x v - d0y u >= -margin; right of the end ray:
    // u d1y - v d1x >= -margin.
    Span a = HalfPlaneColumns(-g.d0y, g.d0x * v + g.margin, g.centreX);
    Span b = HalfPlaneColumns(g.d1y, g.margin - v * g.d1x, g.centreX);
    if (!g.wide) {
        out[0] = Intersect(a, b);
        return 1;
    }
    if (a.x0 > b.x0)
        std::swap(a, b);
    if (a.x1 + 1 >= b.x0) {
        out[0] = {a.x0, std::max(a.x1, b.x1)};
        return 1;
    }
    out[0] = a;
    out[1] = b;
    return 2;
}

void FillSpan(const GdiSurface& s, int y, long long x0, long long x1, const RingRows& g)
{
    x0 = std::max<long long>(x0, s.x0);
    x1 = std::min<long long>(x1, s.x1 - 1);
    if (x0 > x1)
        return;
    uint32_t* row = s.bits + (ptrdiff_t)y * s.stride;
    if (!g.antialias) {
        std::fill(row + x0, row + x1 + 1, g.color);
        return;
    }
    const double v = g.centreY - y;
    for (long long x = x0; x <= x1; x++) {
        double u = x - g.centreX;
        double d = std::sqrt(u * u + v * v) - g.r;
        // The pixel's square against the pen, across the ring.
        double lo = std::max(d - 0.5, -g.half), hi = std::min(d + 0.5, g.half);
        double coverage = hi > lo ? hi - lo : 0.0;
        if (!g.full) {
            double k0 = Coverage(g.d0x * v - g.d0y * u + 0.5);
            double k1 = Coverage(u * g.d1y - v * g.d1x + 0.5);
            coverage *= g.wide ? std::max(k0, k1) : k0 * k1;
        }
        row[x] = Blend(row[x], g.color, coverage);
    }
}

}  // namespace

void RasterRingArc(const GdiSurface& s, const GdiRing& ring, float startAngle, float sweepAngle,
                   const double* ends)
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
    double sweep = std::fabs((double)sweepAngle);
    g.full = sweep >= 360.0;
    g.wide = sweep > 180.0;
    g.margin = ring.antialias ? 0.5 : 0.0;
    // The counter-clockwise start and end: a negative sweep runs from the end back.
    bool reversed = sweepAngle < 0;
    g.d0x = ends[reversed ? 2 : 0];
    g.d0y = ends[reversed ? 3 : 1];
    g.d1x = ends[reversed ? 0 : 2];
    g.d1y = ends[reversed ? 1 : 3];

    GdiBounds b = RingArcBounds(ring, startAngle, sweepAngle, ends);
    const int yFrom = std::max(b.y0, s.y0), yTo = std::min(b.y1, s.y1 - 1);
    for (int y = yFrom; y <= yTo; y++) {
        long long v = (long long)y * GDI_RING_UNITS - g.cy;
        long long v2 = v * v;
        if (v2 > g.outer2)
            continue;
        // The ring's columns: inside the outer circle, not strictly inside the inner one.
        long long t = WholeRoot(g.outer2 - v2);
        Span ringSpans[2];
        int ringCount = 1;
        ringSpans[0] = {CeilUnits(g.cx - t), FloorUnits(g.cx + t)};
        if (g.inner2 - 1 - v2 >= 0) {
            long long h = WholeRoot(g.inner2 - 1 - v2);
            long long h0 = CeilUnits(g.cx - h), h1 = FloorUnits(g.cx + h);
            if (h0 <= h1) {
                ringSpans[1] = {h1 + 1, ringSpans[0].x1};
                ringSpans[0].x1 = h0 - 1;
                ringCount = 2;
            }
        }
        Span sector[2];
        int sectorCount = SectorColumns(g, g.centreY - y, sector);
        for (int i = 0; i < ringCount; i++)
            for (int k = 0; k < sectorCount; k++) {
                Span span = Intersect(ringSpans[i], sector[k]);
                if (span.x0 <= span.x1)
                    FillSpan(s, y, span.x0, span.x1, g);
            }
    }
}

GdiBounds RingArcBounds(const GdiRing& ring, float startAngle, float sweepAngle,
                        const double* ends)
{
    return ArcBoundsAt((double)ring.cx / GDI_RING_UNITS, (double)ring.cy / GDI_RING_UNITS, ring.r,
                       startAngle, sweepAngle, ring.width * 0.5 + 2.0, ends);
}
