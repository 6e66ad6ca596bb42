// Arcs at any screen scale but 1: the pixels whose centres lie within half the pen's width
// of a circle whose centre and radius are fractions of a device pixel, cut by the rays of
// the arc's ends, drawn row by row. At scale 1 the octant walks of gdi_raster.cpp draw the
// arcs, whose pictures are settled.
//
// An arc is cut at the axes into pieces of one quadrant each; every pixel belongs to one
// quadrant, so a full circle covers each pixel once. Each quadrant is walked as the first,
// mirrored, from its top row towards the centre's row: a row of the ring is one span of
// columns from the inner circle out to the outer one, two boundaries that only move out and
// are followed by whole-number steps, each exact test kept up by additions, so that a row's
// span is the same whichever row a band starts at. The ends' rays cut the spans only in the
// few rows near them, at columns computed from the row alone; in the other rows a ray keeps
// all of the ring or none of it.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>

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

const long long UNITS = GDI_RING_UNITS;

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
    double rOut, rIn;              // the same radii in pixels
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

// Antialiased, one pixel: its square's share of the pen, the ends faded over a pixel across
// their rays (where the piece has them).
inline void Shade(uint32_t* pixel, long long x, int y, const RingRows& g, bool fadeStart,
                  bool fadeEnd)
{
    const double v = g.centreY - y;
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
        *pixel = alpha >= 256 ? g.color : GdiBlend(*pixel, g.color, alpha);
}

// Four pixels from p on, pair holding the colour twice.
inline void StoreFour(uint32_t* p, uint64_t pair)
{
    const uint64_t four[2] = {pair, pair};
    std::memcpy(p, four, sizeof four);
}

// A row's pixels x0..x1 (x0 <= x1) in one colour, pair holding it twice. Along the sides of
// a circle a row holds a few pixels: two stores, of two pixels each up to four pixels and of
// four each up to eight, overlapping where there are fewer, write them without a loop; so
// the rows of a pen's ring, whose lengths differ by a pixel from row to row, mostly take one
// way.
inline void PaintSpan(uint32_t* row, long long x0, long long x1, uint64_t pair)
{
    if (x1 - x0 < 3) {
        if (x1 > x0) {
            std::memcpy(row + x0, &pair, sizeof pair);
            std::memcpy(row + x1 - 1, &pair, sizeof pair);
        } else {
            row[x0] = (uint32_t)pair;
        }
        return;
    }
    for (long long x = x0; x < x1 - 7; x += 4)
        StoreFour(row + x, pair);
    StoreFour(row + std::max(x0, x1 - 7), pair);
    StoreFour(row + x1 - 3, pair);
}

void FillRow(const GdiSurface& s, int y, long long x0, long long x1, const RingRows& g,
             bool fadeStart, bool fadeEnd)
{
    x0 = std::max<long long>(x0, s.x0);
    x1 = std::min<long long>(x1, s.x1 - 1);
    if (x0 > x1)
        return;
    uint32_t* row = s.bits + (ptrdiff_t)y * s.stride;
    if (!g.antialias) {
        PaintSpan(row, x0, x1, g.color * 0x100000001ull);
        return;
    }
    for (long long x = x0; x <= x1; x++)
        Shade(row + x, x, y, g, fadeStart, fadeEnd);
}

// One quadrant seen as the first: X = sx x, Y = sy y, so that U = X GDI_RING_UNITS - CX and
// V = CY - Y GDI_RING_UNITS are at least 0 in it. Quadrants 0 to 3 run counter-clockwise
// from the right half of the top: 0 holds u >= 0, v > 0; 1 u < 0, v >= 0; 2 u <= 0, v < 0;
// 3 u > 0, v <= 0. Its rows are walked from the top of the frame down (V falling), so
// that both boundaries of the ring only move out, to higher X.
struct Frame {
    int sx, sy;
    long long CX, CY;
    long long first;   // the quadrant's first column: U >= 0 or U > 0 from it on
};

// One boundary of the ring on a row of the frame: a column (the outer boundary's next one,
// the inner boundary's own), the slack of its exact test, which the next row changes by
// additions alone, and what a move out by a column takes off that slack,
// 2 GDI_RING_UNITS U + GDI_RING_UNITS^2 for the column's U, which grows by
// 2 GDI_RING_UNITS^2 a column. A move is three additions, and a row's columns are at hand.
struct Edge {
    long long x, slack, move;
};

const long long MOVE_GROWTH = 2 * UNITS * UNITS;

inline long long SquareAt(const Frame& f, long long x)
{
    const long long u = x * UNITS - f.CX;
    return u * u;
}

// The boundary at column x, whose U is u, with the given slack.
inline Edge EdgeAt(long long x, long long u, long long slack)
{
    return {x, slack, 2 * UNITS * u + UNITS * UNITS};
}

// The outer boundary from the root, for room = outer2 - V^2 >= 0: the column after the
// last with U^2 <= room (first where none is), slack room - U^2 < 0.
Edge PlaceOuter(const Frame& f, long long room)
{
    long long x = std::max(FloorUnits(f.CX + WholeRoot(room)), f.first - 1);
    while (SquareAt(f, x + 1) <= room)
        x++;
    while (x >= f.first && SquareAt(f, x) > room)
        x--;
    const long long u = (x + 1) * UNITS - f.CX;
    return EdgeAt(x + 1, u, room - u * u);
}

// The inner boundary from the root, for room = inner2 - V^2: the first column from first
// on with U^2 >= room, slack U^2 - room >= 0.
Edge PlaceInner(const Frame& f, long long room)
{
    long long x = f.first;
    if (room > 0) {
        x = std::max(FloorUnits(f.CX + WholeRoot(room - 1)) + 1, f.first);
        while (x > f.first && SquareAt(f, x - 1) >= room)
            x--;
        while (SquareAt(f, x) < room)
            x++;
    }
    const long long u = x * UNITS - f.CX;
    return EdgeAt(x, u, u * u - room);
}

// Where a boundary moves more than a few columns in a row (a large circle near its top), it
// is placed from the root instead.
const int FEW = 16;

// The V of a row whose rooms are larger than the row's before by grow = (V + GDI_RING_UNITS)^2
// - V^2.
inline long long HeightOf(long long grow)
{
    return (grow - UNITS * UNITS) / (2 * UNITS);
}

// The next row, whose rooms are larger by grow: each boundary moves out to its exact place.
// Along the sides of the circle a boundary moves by a column at most, taken without a
// branch; further moves are stepped, then placed.
__attribute__((always_inline)) inline void NextOuter(Edge* e, const Frame& f, long long grow,
                                                     const RingRows& g)
{
    long long x = e->x, slack = e->slack + grow, move = e->move;
    const long long moves = ~(slack >> 63);   // all ones where slack >= 0
    slack -= move & moves;
    move += MOVE_GROWTH & moves;
    x -= moves;
    if (__builtin_expect(slack >= 0, 0)) {
        int k = 0;
        do {
            slack -= move;
            move += MOVE_GROWTH;
            x++;
        } while (slack >= 0 && ++k < FEW);
        if (slack >= 0) {
            const long long v = HeightOf(grow);
            *e = PlaceOuter(f, g.outer2 - v * v);
            return;
        }
    }
    *e = {x, slack, move};
}

__attribute__((always_inline)) inline void NextInner(Edge* e, const Frame& f, long long grow,
                                                     const RingRows& g)
{
    long long x = e->x, slack = e->slack - grow, move = e->move;
    const long long moves = slack >> 63;   // all ones where slack < 0
    slack += move & moves;
    move += MOVE_GROWTH & moves;
    x -= moves;
    if (__builtin_expect(slack < 0, 0)) {
        int k = 0;
        do {
            slack += move;
            move += MOVE_GROWTH;
            x++;
        } while (slack < 0 && ++k < FEW);
        if (slack < 0) {
            const long long v = HeightOf(grow);
            *e = PlaceInner(f, g.inner2 - v * v);
            return;
        }
    }
    *e = {x, slack, move};
}

// The two boundaries walked down the rows of a frame, and the row's height V.
struct RowWalk {
    Edge out, in;
    long long v;
    bool placed;
};

inline RowWalk StartRows(const Frame& f, long long ra)
{
    return {{0, 0, 0}, {0, 0, 0}, f.CY - ra * UNITS, false};
}

// The rooms of the row of height v grow from the row before by (v + GDI_RING_UNITS)^2 - v^2.
inline long long GrowAt(long long v)
{
    return 2 * UNITS * v + UNITS * UNITS;
}

// Settles both boundaries on the walk's row; false where the row lies above the circle.
// The caller then moves the walk on a row (v falls by GDI_RING_UNITS).
inline bool SettleRow(RowWalk* w, const RingRows& g, const Frame& f)
{
    if (!w->placed) {
        // Above the circle there is nothing; below its top both boundaries are placed.
        const long long v2 = w->v * w->v;
        if (g.outer2 - v2 < 0)
            return false;
        w->out = PlaceOuter(f, g.outer2 - v2);
        w->in = PlaceInner(f, g.inner2 - v2);
        w->placed = true;
    } else {
        const long long grow = GrowAt(w->v);
        NextOuter(&w->out, f, grow, g);
        NextInner(&w->in, f, grow, g);
    }
    return true;
}

// Rows ra..rb of the frame (inside the surface), cut by the rays when they are given; the
// walk stands on row ra and is left on the row after rb.
void WalkRows(const GdiSurface& s, const RingRows& g, const Frame& f, long long ra,
              long long rb, RowWalk* walk, const RayLimit* start, const RayLimit* end)
{
    RowWalk w = *walk;
    const bool fadeStart = start && start->active, fadeEnd = end && end->active;
    for (long long Y = ra; Y <= rb; Y++, w.v -= UNITS) {
        if (!SettleRow(&w, g, f))
            continue;
        long long lo = w.in.x, hi = w.out.x - 1;
        if (f.sx < 0) {
            const long long x = lo;
            lo = -hi;
            hi = -x;
        }
        const int y = (int)(f.sy * Y);
        if (start) {
            const double vd = g.centreY - y;
            ApplyRay(*start, vd, g.centreX, &lo, &hi);
            ApplyRay(*end, vd, g.centreX, &lo, &hi);
        }
        if (lo <= hi)
            FillRow(s, y, lo, hi, g, fadeStart, fadeEnd);
    }
    *walk = w;
}

// Rows ra..rb of the frame, aliased, cut by the rays where RAYS, clamped to the surface's
// columns where CLAMP: the walk that draws most pixels, as WalkRows. Its state is kept in
// local variables, which the stores into the surface cannot touch, so that it stays in
// registers; the row's height is kept as its grow alone and the row as how many follow it.
// The rows above the circle and the placing of the boundaries are dealt with before the loop.
template <bool MIRRORED, bool RAYS, bool CLAMP>
void PaintRows(const GdiSurface& s, const RingRows& g, const Frame& f, long long ra,
               long long rb, RowWalk* walk, const RayLimit& start, const RayLimit& end)
{
    if (ra > rb)
        return;
    // The surface's columns in the frame.
    const long long colLo = MIRRORED ? -(long long)(s.x1 - 1) : s.x0;
    const long long colHi = MIRRORED ? -(long long)s.x0 : s.x1 - 1;
    const uint64_t pair = g.color * 0x100000001ull;
    const ptrdiff_t step = (ptrdiff_t)f.sy * s.stride;
    uint32_t* row = s.bits + (ptrdiff_t)(f.sy * ra) * s.stride;
    long long Y = ra, v = walk->v;
    Edge out = walk->out, in = walk->in;
    if (!walk->placed) {
        while (g.outer2 - v * v < 0) {
            if (Y == rb) {
                walk->v = v - UNITS;
                return;
            }
            Y++;
            v -= UNITS;
            row += step;
        }
        out = PlaceOuter(f, g.outer2 - v * v);
        in = PlaceInner(f, g.inner2 - v * v);
    } else {
        NextOuter(&out, f, GrowAt(v), g);
        NextInner(&in, f, GrowAt(v), g);
    }
    long long grow = GrowAt(v);
    for (long long left = rb - Y;; left--) {
        long long lo = in.x, hi = out.x - 1;
        if (CLAMP) {
            lo = std::max(lo, colLo);
            hi = std::min(hi, colHi);
        }
        if (lo <= hi) {
            if (MIRRORED) {
                const long long x = lo;
                lo = -hi;
                hi = -x;
            }
            if (RAYS) {
                const double vd = g.centreY - (double)(f.sy * (rb - left));
                ApplyRay(start, vd, g.centreX, &lo, &hi);
                ApplyRay(end, vd, g.centreX, &lo, &hi);
            }
            if (!RAYS || lo <= hi)
                PaintSpan(row, lo, hi, pair);
        }
        if (left == 0)
            break;
        row += step;
        grow -= MOVE_GROWTH;
        NextOuter(&out, f, grow, g);
        NextInner(&in, f, grow, g);
    }
    *walk = {out, in, HeightOf(grow) - UNITS, true};
}

// Rows ra..rb of the frame, aliased: where every column the quadrant's ring can reach lies
// inside the surface (the inner boundary never stands left of the quadrant's first column,
// the outer never right of the outer circle's last), without the clamp to the surface.
template <bool MIRRORED, bool RAYS>
void PaintRows(const GdiSurface& s, const RingRows& g, const Frame& f, long long ra,
               long long rb, RowWalk* walk, const RayLimit& start, const RayLimit& end)
{
    const long long colLo = MIRRORED ? -(long long)(s.x1 - 1) : s.x0;
    const long long colHi = MIRRORED ? -(long long)s.x0 : s.x1 - 1;
    const long long last = FloorUnits(f.CX + WholeRoot(g.outer2));
    if (colLo <= f.first && last <= colHi)
        PaintRows<MIRRORED, RAYS, false>(s, g, f, ra, rb, walk, start, end);
    else
        PaintRows<MIRRORED, RAYS, true>(s, g, f, ra, rb, walk, start, end);
}

// Rows ra..rb of the frame: with the rays' limits or, away from them, without.
void DrawRows(const GdiSurface& s, const RingRows& g, const Frame& f, long long ra,
              long long rb, RowWalk* walk, bool rays, const RayLimit& start, const RayLimit& end)
{
    // A walk left on row ra goes on; one left elsewhere starts again there.
    if (walk->v != f.CY - ra * UNITS)
        *walk = StartRows(f, ra);
    if (g.antialias)
        WalkRows(s, g, f, ra, rb, walk, rays ? &start : nullptr, rays ? &end : nullptr);
    else if (f.sx < 0 && rays)
        PaintRows<true, true>(s, g, f, ra, rb, walk, start, end);
    else if (f.sx < 0)
        PaintRows<true, false>(s, g, f, ra, rb, walk, start, end);
    else if (rays)
        PaintRows<false, true>(s, g, f, ra, rb, walk, start, end);
    else
        PaintRows<false, false>(s, g, f, ra, rb, walk, start, end);
}

struct RowRange {
    long long first, last;
};

// How near a ray's edge the ring's pixels must come for the ray to be applied row by row:
// aliased, a margin for the doubles; antialiased, the pixel over which the end fades too.
inline double RayReach(const RingRows& g)
{
    return g.antialias ? 1.0625 : 0.0625;
}

// The rows where a ray's edge (k u + c0 + cv v = 0) comes within RayReach of the ring:
// the rows of the edge's pieces inside the ring widened by it, and it more either way.
// Returns how many row ranges it wrote (0 to 2).
int RowsNearRay(const RayLimit& ray, const RingRows& g, RowRange* rows)
{
    if (!ray.active)
        return 0;
    const double norm = std::sqrt(ray.k * ray.k + ray.cv * ray.cv);
    const double k = ray.k / norm, cv = ray.cv / norm, c0 = ray.c0 / norm;
    const double reach = RayReach(g);
    const double rIn = g.rIn - reach, rOut = g.rOut + reach;
    const double tOut = std::sqrt(std::max(0.0, rOut * rOut - c0 * c0));
    const double tIn = rIn > std::fabs(c0) ? std::sqrt(rIn * rIn - c0 * c0) : 0.0;
    // The edge's points: (-c0 k - t cv, -c0 cv + t k), at distance sqrt(c0^2 + t^2).
    const double ends[2][2] = {{tIn, tOut}, {-tOut, -tIn}};
    for (int i = 0; i < 2; i++) {
        const double va = -c0 * cv + ends[i][0] * k, vb = -c0 * cv + ends[i][1] * k;
        const double top = std::max(-1.0e15, g.centreY - std::max(va, vb) - reach);
        const double bottom = std::min(1.0e15, g.centreY - std::min(va, vb) + reach);
        rows[i].first = (long long)std::floor(top);
        rows[i].last = (long long)std::ceil(bottom);
    }
    return 2;
}

// Whether the ring's pixels in rows up to rb of the frame, all further than RayReach
// from the ray's edge (they lie outside RowsNearRay), are on its kept side. They form one
// connected piece of the quarter ring, which the edge does not cross, so one point of it
// tells; the point is that far from the edge, so doubles tell it surely. Antialiased, the
// end's fade is whole there.
bool KeptBeyondRay(const RayLimit& ray, const RingRows& g, const Frame& f, long long rb)
{
    if (!ray.active)
        return true;
    // The run's row nearest the centre (the frame's last), and on it the ring's point nearest
    // the centre.
    const double V = std::fabs(g.centreY - (double)(f.sy * rb));
    const double U = std::sqrt(std::max(0.0, g.rIn * g.rIn - V * V));
    const double u = f.sx * U, v = f.sy * V;
    return ray.k * u + ray.c0 + ray.cv * v >= 0.0;
}

// One quadrant's piece, real rows yFrom..yTo (inside the surface). Rows near a ray's edge
// are walked row by row, whole, with the ray's limits and fades; the others, where a ray
// keeps all of the ring or none of it, by the two parts without them.
void DrawQuadrant(const GdiSurface& s, const RingRows& g, int quadrant, int yFrom, int yTo,
                  const RayLimit& start, const RayLimit& end)
{
    Frame f;
    f.sx = quadrant == 1 || quadrant == 2 ? -1 : 1;
    f.sy = quadrant >= 2 ? -1 : 1;
    f.CX = f.sx * g.cx;
    f.CY = f.sy * g.cy;
    // The quadrant's first column: U > 0 or U >= 0.
    const bool strict = quadrant == 1 || quadrant == 3;
    f.first = strict ? FloorUnits(f.CX) + 1 : CeilUnits(f.CX);
    // The piece's rows in the frame, and those near the rays.
    const long long first = f.sy > 0 ? yFrom : -(long long)yTo;
    const long long last = f.sy > 0 ? yTo : -(long long)yFrom;
    RowRange near[4];
    int count = RowsNearRay(start, g, near);
    count += RowsNearRay(end, g, near + count);
    for (int i = 0; i < count; i++)
        if (f.sy < 0)
            near[i] = {-near[i].last, -near[i].first};
    // In order of their first rows (four at the most).
    for (int i = 1; i < count; i++)
        for (int j = i; j > 0 && near[j].first < near[j - 1].first; j--)
            std::swap(near[j], near[j - 1]);
    RowWalk walk = StartRows(f, first);
    long long Y = first;
    for (int i = 0; i <= count && Y <= last; i++) {
        // Rows Y..free are away from the rays, then rows free + 1..nearLast near one.
        const long long free = i < count ? std::min(near[i].first - 1, last) : last;
        if (free >= Y && KeptBeyondRay(start, g, f, free) && KeptBeyondRay(end, g, f, free))
            DrawRows(s, g, f, Y, free, &walk, false, start, end);
        Y = std::max(Y, free + 1);
        if (i == count)
            break;
        const long long nearLast = std::min(near[i].last, last);
        if (nearLast >= Y) {
            DrawRows(s, g, f, Y, nearLast, &walk, true, start, end);
            Y = nearLast + 1;
        }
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
    g.rOut = std::sqrt((double)g.outer2) / GDI_RING_UNITS;
    g.rIn = std::sqrt((double)g.inner2) / GDI_RING_UNITS;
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

GdiBounds RingArcBounds(const GdiRing& ring, float startAngle, float sweepAngle,
                        const double* ends)
{
    return ArcBoundsAt((double)ring.cx / GDI_RING_UNITS, (double)ring.cy / GDI_RING_UNITS, ring.r,
                       startAngle, sweepAngle, ring.width * 0.5 + 2.0, ends);
}
