// The GDI part's rasteriser: lines, thin circular arcs and ellipses in 32-bit pixels.
//
// Arcs are walked octant by octant along their major axis (one column or one row per step),
// so a 1-pixel arc costs one pixel write per step. Each pixel belongs to exactly one octant
// and one piece of the arc, so an antialiased full circle blends every pixel once.
//
// The antialiased arc walk is in gdi_smooth_walk.cpp, what both walks share in gdi_walk.h.
#include "win32/gdi_raster.h"
#include "win32/gdi_walk.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

using namespace gdi_walk;

namespace {

const double PI = 3.141592653589793;
const double DEGREE = PI / 180.0;

inline double Overlap(double a0, double a1, double b0, double b1)
{
    double lo = a0 > b0 ? a0 : b0;
    double hi = a1 < b1 ? a1 : b1;
    return hi > lo ? hi - lo : 0.0;
}

inline uint32_t AlphaOf(double coverage)
{
    return (uint32_t)(coverage * 256.0 + 0.5);
}

inline void PlotAlpha(const GdiSurface& s, int x, int y, uint32_t color, uint32_t alpha)
{
    if (alpha == 0 || x < s.x0 || x >= s.x1 || y < s.y0 || y >= s.y1)
        return;
    uint32_t* p = s.bits + (ptrdiff_t)y * s.stride + x;
    *p = alpha >= 256 ? color : GdiBlend(*p, color, alpha);
}

// An aliased pen of width w covers a square of w pixels per point, offsets StampLow..+w-1.
inline int StampLow(int width)
{
    return -((width - 1) / 2);
}

inline void Stamp(const GdiSurface& s, int x, int y, int width, uint32_t color)
{
    if (width <= 1) {
        if (x >= s.x0 && x < s.x1 && y >= s.y0 && y < s.y1)
            s.bits[(ptrdiff_t)y * s.stride + x] = color;
        return;
    }
    int lo = StampLow(width);
    int xa = std::max(x + lo, s.x0), xb = std::min(x + lo + width, s.x1);
    int ya = std::max(y + lo, s.y0), yb = std::min(y + lo + width, s.y1);
    for (int yy = ya; yy < yb; yy++) {
        uint32_t* row = s.bits + (ptrdiff_t)yy * s.stride;
        for (int xx = xa; xx < xb; xx++)
            row[xx] = color;
    }
}

void AliasedLine(const GdiSurface& s, int x0, int y0, int x1, int y1, int width, uint32_t color)
{
    int dx = x1 - x0, dy = y1 - y0;
    int ax = dx < 0 ? -dx : dx, ay = dy < 0 ? -dy : dy;
    int sx = dx < 0 ? -1 : 1, sy = dy < 0 ? -1 : 1;
    if (ax == 0 && ay == 0)
        return;
    int lo = StampLow(width), hi = lo + width - 1;
    int rowA = s.y0 - hi, rowB = s.y1 - 1 - lo;   // rows whose stamp reaches the surface
    if (ay > ax) {
        // One pixel per row; the steps of the rows inside the surface only.
        int iFrom, iTo;
        if (sy > 0) {
            iFrom = std::max(0, rowA - y0);
            iTo = std::min(ay - 1, rowB - y0);
        } else {
            iFrom = std::max(0, y0 - rowB);
            iTo = std::min(ay - 1, y0 - rowA);
        }
        for (int i = iFrom; i <= iTo; i++) {
            int x = x0 + sx * (int)((2LL * i * ax + ay) / (2LL * ay));
            Stamp(s, x, y0 + sy * i, width, color);
        }
    } else {
        for (int i = 0; i < ax; i++) {
            int y = y0 + sy * (int)((2LL * i * ay + ax) / (2LL * ax));
            if (y >= rowA && y <= rowB)
                Stamp(s, x0 + sx * i, y, width, color);
        }
    }
}

void SmoothLine(const GdiSurface& s, double x0, double y0, double x1, double y1, double width,
                uint32_t color)
{
    double dx = x1 - x0, dy = y1 - y0;
    double length = std::sqrt(dx * dx + dy * dy);
    if (length < 1e-9)
        return;
    double tx = dx / length, ty = dy / length;
    double nx = -ty, ny = tx;
    double half = width * 0.5, reach = half + 1.0;
    // A pixel is covered only when its centre lies less than half a pixel beyond the ends
    // along the line and less than half + 0.5 across it: rows and columns wholly outside
    // that rectangle (with a margin far beyond the rounding of the sums below) are passed
    // over, and the pixels left are the ones whose coverage may not be zero.
    const double stripe = half + 0.5 + 1e-6;
    const double reachY = 0.5 * std::fabs(ty) + stripe * std::fabs(tx);
    const double reachX = 0.5 * std::fabs(tx) + stripe * std::fabs(ty);
    int rowA = std::max({s.y0, GdiFloor(std::min(y0, y1) - reach),
                         GdiFloor(std::min(y0, y1) - reachY) + 1});
    int rowB = std::min({s.y1 - 1, GdiCeil(std::max(y0, y1) + reach),
                         GdiCeil(std::max(y0, y1) + reachY) - 1});
    double boxX0 = std::min(x0, x1) - reach, boxX1 = std::max(x0, x1) + reach;
    const int colA = GdiFloor(std::min(x0, x1) - reachX) + 1;
    const int colB = GdiCeil(std::max(x0, x1) + reachX) - 1;
    for (int py = rowA; py <= rowB; py++) {
        double xa = boxX0, xb = boxX1;
        int pa = colA, pb = colB;
        if (std::fabs(dy) > 1e-9) {
            double xc = x0 + (py - y0) * dx / dy;
            double slab = reach * length / std::fabs(dy);
            xa = std::max(xa, xc - slab);
            xb = std::min(xb, xc + slab);
            double tight = stripe * length / std::fabs(dy);
            pa = std::max(pa, GdiFloor(xc - tight) + 1);
            pb = std::min(pb, GdiCeil(xc + tight) - 1);
        }
        pa = std::max({s.x0, GdiFloor(xa), pa});
        pb = std::min({s.x1 - 1, GdiCeil(xb), pb});
        double ey = py - y0;
        for (int px = pa; px <= pb; px++) {
            double ex = px - x0;
            double along = ex * tx + ey * ty;
            double across = ex * nx + ey * ny;
            double coverage = Overlap(across - 0.5, across + 0.5, -half, half)
                              * Overlap(along - 0.5, along + 0.5, 0.0, length);
            PlotAlpha(s, px, py, color, AlphaOf(coverage));
        }
    }
}

// --- arcs ----------------------------------------------------------------------------
//
// The octants' frame the walks work in, and what the two walks share: gdi_walk.h.

inline void StampInside(const GdiSurface& s, int x, int y, int width, int lo, uint32_t color)
{
    if (x + lo >= s.x0 && x + lo + width <= s.x1 && y + lo >= s.y0 && y + lo + width <= s.y1) {
        uint32_t* p = s.bits + (ptrdiff_t)(y + lo) * s.stride + x + lo;
        for (int yy = 0; yy < width; yy++, p += s.stride)
            for (int xx = 0; xx < width; xx++)
                p[xx] = color;
    } else {
        Stamp(s, x, y, width, color);
    }
}

// The largest a >= 0 with 4 a^2 < q, or -1 when there is none.
inline long long LastSquareBelow(long long q)
{
    if (q <= 0)
        return -1;
    long long a = (long long)std::sqrt(0.25 * (double)q);
    while (a > 0 && 4 * a * a >= q)
        a--;
    while (4 * (a + 1) * (a + 1) < q)
        a++;
    return a;
}

// The places an aliased walk draws: the a of [l.aLo, l.aHi] whose rounded minor j(a)
// (CircleMinor) lies in [jLo, jHi] and not past the diagonal, j(a) >= a + past. j(a) >= k
// (k >= 1) exactly when (2k - 1)^2 < 4 (r^2 - a^2), and j(a) falls as a grows, so those a
// are one range, each of its bounds a whole-number inequality settled from a root; a root
// is taken only where its bound binds. first > last: none.
WALK_INLINE void AliasedRange(long long r, const WalkLimits& l, int past, int* first, int* last)
{
    const long long r4 = 4 * r * r;
    // j(a) <= r, and the places lie within a <= r: the bounds beyond r bind nothing (and
    // their squares stay within those of r).
    if (l.jLo > r || l.aLo > r) {
        *first = 1;
        *last = 0;
        return;
    }
    long long aFirst = l.aLo, aLast = std::min<long long>(l.aHi, r);
    // Above the surface's rows while j(a) >= jHi + 1.
    const long long jHi = std::min<long long>(l.jHi, r);
    const long long high = r4 - (2 * jHi + 1) * (2 * jHi + 1);
    if (4 * aFirst * aFirst < high)
        aFirst = LastSquareBelow(high) + 1;
    // Below them once j(a) < jLo.
    if (l.jLo > 0) {
        const long long low = r4 - (2LL * l.jLo - 1) * (2LL * l.jLo - 1);
        if (4 * aLast * aLast >= low)
            aLast = LastSquareBelow(low);
    }
    // Past the diagonal once (2 (a + past) - 1)^2 + 4 a^2 >= 4 r^2, from the root of
    // 8 a^2 + 4 c a + c^2 = 4 r^2; never at a = 0 (r >= 1).
    const long long c = 2 * past - 1;
    auto beyond = [&](long long a) { return (2 * a + c) * (2 * a + c) + 4 * a * a >= r4; };
    if (aLast >= 0 && beyond(aLast)) {
        long long a = (long long)((std::sqrt(2.0 * (double)r4 - (double)(c * c)) - c) / 4.0);
        while (a > 0 && beyond(a))
            a--;
        while (!beyond(a + 1))
            a++;
        aLast = std::min(aLast, a);
    }
    *first = (int)aFirst;
    *last = (int)aLast;
}

// Two pixels from p on, in one store.
#if defined(__SSE2__)
WALK_INLINE void FillTwo(uint32_t* p, __m128i colors)
{
    _mm_storel_epi64((__m128i*)p, colors);
}
#else
WALK_INLINE void FillTwo(uint32_t* p, uint32_t color)
{
    p[0] = p[1] = color;
}
#endif

// The aliased walk's place, moved by additions as WalkPlace is, but with each step's two
// outcomes worked out beside each other and one of them kept: the loop-carried work of a
// step is a comparison and a selection, half as long a chain as WalkStep's. below is the
// excess less one, next what the next step of a takes from the excess (8a + 4), fall what
// a fall of the minor gives back less next (8 (j - 1) - next).
struct AliasedPlace {
    long long below, next, fall;
    uint32_t* p;
    int x, y;
};

// below < next ? (fallen, fall16, pFallen) : (kept, fall8, pKept), as conditional moves: a
// compiler turns the choice into a branch, which the minor's irregular falls mispredict.
WALK_INLINE void ChooseFall(long long below, long long next, long long fallen, long long fall16,
                            uint32_t* pFallen, long long* kept, long long* fall8, uint32_t** pKept)
{
#if defined(__x86_64__)
    __asm__("cmpq %[next], %[below]\n\t"
            "cmovlq %[fallen], %[kept]\n\t"
            "cmovlq %[fall16], %[fall8]\n\t"
            "cmovlq %[pFallen], %[pKept]"
            : [kept] "+r"(*kept), [fall8] "+r"(*fall8), [pKept] "+r"(*pKept)
            : [below] "r"(below), [next] "r"(next), [fallen] "r"(fallen), [fall16] "r"(fall16),
              [pFallen] "r"(pFallen)
            : "cc");
#else
    const bool falls = below < next;
    *kept = falls ? fallen : *kept;
    *fall8 = falls ? fall16 : *fall8;
    *pKept = falls ? pFallen : *pKept;
#endif
}

// One step of a; TRACK_XY: the pixel's coordinates too. The minor stays at least 1, so a
// second fall ends where the excess is positive again. The exact minor sqrt(r^2 - a^2)
// falls by (2a + 1) over the sum of its values at a and a + 1, less than one while it is at
// least a + 1 at the new place, and the rounded one then falls once at most; so only a step
// onto a place with j = a, on the diagonal, can fall twice (ONE_FALL: the step is known not
// to).
template <bool TRACK_XY, bool ONE_FALL = false>
WALK_INLINE void AliasedStep(AliasedPlace* w, ptrdiff_t stepA, ptrdiff_t stepJ, int xA, int yA,
                             int xJ, int yJ)
{
    long long below = w->below - w->next, fall = w->fall - 8;
    uint32_t* p = w->p + stepA;
    if (TRACK_XY) {
        const int m = (int)((w->below - w->next) >> 63);   // all ones when the minor falls
        w->x += xA + (m & xJ);
        w->y += yA + (m & yJ);
    }
    ChooseFall(w->below, w->next, w->below + w->fall, w->fall - 16, p + stepJ, &below, &fall,
               &p);
    w->below = below;
    w->fall = fall;
    w->next += 8;
    w->p = p;
    if (!ONE_FALL && w->below < 0) {
        long long dj = w->fall + w->next;   // 8 (j - 1)
        while (w->below < 0) {
            w->below += dj;
            dj -= 8;
            w->p += stepJ;
            if (TRACK_XY) {
                w->x += xJ;
                w->y += yJ;
            }
        }
        w->fall = dj - w->next;
    }
}

// An aliased walk over the places a = first..last: one pixel (or stamp) per step of a, at
// the circle's rounded minor. The minor j stays at least 1 in the range (j >= a, and j = r
// at a = 0), so every pixel it reaches is the octant's own. The places inFirst..inLast
// have their stamps wholly inside the surface (a 1-pixel pen's are all so): the walk draws
// them without a test, W = 1 a pixel each, W = 2 a 2-pixel pen's stamp (the pixel and the
// three to its right and below) in two stores; the stamps before and after them, and a
// wider pen's, clipped. Kept out of line, so that each walk's loop has the registers. It
// asks for no pixels ahead: the processor's own prefetching keeps up with its strides (asking
// made no difference).
template <bool A_IS_U, int W>
__attribute__((noinline)) void WalkAliasedIn(const GdiSurface& s, const GdiArcShape& shape,
                                             const Octant& o, int first, int last, int inFirst,
                                             int inLast, int lo)
{
    const int cx = shape.cx, cy = shape.cy, su = o.su, sv = o.sv, width = shape.width;
    const uint32_t color = shape.color;
    const ptrdiff_t stride = s.stride;
    // The steps of x and y along a, and for the minor falling by one.
    const int xA = A_IS_U ? su : 0, yA = A_IS_U ? 0 : -sv;
    const int xJ = A_IS_U ? 0 : -su, yJ = A_IS_U ? sv : 0;
    const ptrdiff_t stepA = xA + yA * stride, stepJ = xJ + yJ * stride;
#if defined(__SSE2__)
    const __m128i colors = _mm_set1_epi32((int)color);
#else
    const uint32_t colors = color;
#endif
    long long excess;
    const int j = (int)CircleMinor(shape.r, first, &excess);
    AliasedPlace w;
    w.below = excess - 1;
    w.next = 8LL * first + 4;
    w.fall = 8LL * (j - 1) - w.next;
    w.x = A_IS_U ? cx + su * first : cx + su * j;
    w.y = A_IS_U ? cy - sv * j : cy - sv * first;
    w.p = s.bits + (ptrdiff_t)w.y * stride + w.x;
    if (inFirst > inLast)
        inFirst = inLast = last + 1;
    int places = last - first + 1;   // left to draw, this one included
    for (int k = inFirst - first; k > 0; k--) {
        StampInside(s, w.x, w.y, width, lo, color);
        if (--places == 0)
            return;
        AliasedStep<true>(&w, stepA, stepJ, xA, yA, xJ, yJ);
    }
    if (inFirst <= inLast) {
        auto draw = [&]() {
            if (W == 1) {
                *w.p = color;
            } else {
                FillTwo(w.p, colors);
                FillTwo(w.p + stride, colors);
            }
        };
        // j - a falls by at least one a step, so only the walk's last place can lie on the
        // diagonal, along the top and bottom; the steps before it fall once at most.
        int steps = inLast - inFirst;
        const bool onto = A_IS_U && inLast == last && steps > 0;
        steps -= onto;
        draw();
        for (; steps >= 2; steps -= 2) {
            AliasedStep<false, true>(&w, stepA, stepJ, xA, yA, xJ, yJ);
            draw();
            AliasedStep<false, true>(&w, stepA, stepJ, xA, yA, xJ, yJ);
            draw();
        }
        if (steps > 0) {
            AliasedStep<false, true>(&w, stepA, stepJ, xA, yA, xJ, yJ);
            draw();
        }
        if (onto) {
            AliasedStep<false>(&w, stepA, stepJ, xA, yA, xJ, yJ);
            draw();
        }
        places -= inLast - inFirst + 1;
        if (places == 0)
            return;
        AliasedStep<false>(&w, stepA, stepJ, xA, yA, xJ, yJ);
        // The place after those inside: its minor from the excess's steps, 8 (j - 1).
        const int a = inLast + 1, jNow = (int)((w.fall + w.next) / 8) + 1;
        w.x = A_IS_U ? cx + su * a : cx + su * jNow;
        w.y = A_IS_U ? cy - sv * jNow : cy - sv * a;
    }
    for (;;) {
        StampInside(s, w.x, w.y, width, lo, color);
        if (--places == 0)
            return;
        AliasedStep<true>(&w, stepA, stepJ, xA, yA, xJ, yJ);
    }
}

void WalkAliased(const GdiSurface& s, const GdiArcShape& shape, const GdiArcWalk& walk)
{
    const Octant& o = OCTANTS[walk.octant];
    int width = shape.width, lo = 0, hi = 0;
    if (width > 1) {
        lo = StampLow(width);
        hi = lo + width - 1;
    }
    WalkLimits l;
    if (!FrameLimits(s, shape, o, lo, hi, walk, &l))
        return;
    const int past = o.aIsU ? 0 : 1;
    int first, last;
    AliasedRange(shape.r, l, past, &first, &last);
    if (first > last)
        return;
    // The places whose stamps lie wholly inside: the surface narrowed by the stamp.
    int inFirst = first, inLast = last;
    if (width > 1) {
        WalkLimits inner;
        inFirst = last + 1;
        if (width == 2 && FrameLimits(s, shape, o, hi, lo, walk, &inner))
            AliasedRange(shape.r, inner, past, &inFirst, &inLast);
    }
    if (o.aIsU) {
        if (width == 1)
            WalkAliasedIn<true, 1>(s, shape, o, first, last, inFirst, inLast, lo);
        else
            WalkAliasedIn<true, 2>(s, shape, o, first, last, inFirst, inLast, lo);
    } else {
        if (width == 1)
            WalkAliasedIn<false, 1>(s, shape, o, first, last, inFirst, inLast, lo);
        else
            WalkAliasedIn<false, 2>(s, shape, o, first, last, inFirst, inLast, lo);
    }
}

// Normalises an arc to counter-clockwise [start, start + sweep], start in [0, 360).
void NormaliseArc(double startDegrees, double sweepDegrees, double* start, double* sweep,
                  bool* full)
{
    double a = startDegrees, sw = sweepDegrees;
    if (sw < 0) {
        a += sw;
        sw = -sw;
    }
    *full = sw >= 360.0;
    if (*full) {
        sw = 360.0;
        a = 0.0;
    }
    if (a < 0.0 || a >= 360.0) {
        a = std::fmod(a, 360.0);
        if (a < 0)
            a += 360.0;
    }
    *start = a;
    *sweep = sw;
}

// The cosines and sines of the normalised start and end: from the caller's values of its
// own start and end angles when given, else computed.
__attribute__((always_inline)) inline void EndRays(double start, double sweep, double sweepGiven,
                                                   const double* ends, double* c0, double* s0,
                                                   double* c1, double* s1)
{
    if (ends) {
        bool reversed = sweepGiven < 0;
        *c0 = ends[reversed ? 2 : 0];
        *s0 = ends[reversed ? 3 : 1];
        *c1 = ends[reversed ? 0 : 2];
        *s1 = ends[reversed ? 1 : 3];
        return;
    }
    *c0 = std::cos(start * DEGREE);
    *s0 = std::sin(start * DEGREE);
    *c1 = std::cos((start + sweep) * DEGREE);
    *s1 = std::sin((start + sweep) * DEGREE);
}

}  // namespace

void RasterLine(const GdiSurface& s, double x0, double y0, double x1, double y1, double width,
                uint32_t color, bool antialias)
{
    if (width < 1)
        width = 1;
    if (antialias)
        SmoothLine(s, x0, y0, x1, y1, width, color);
    else
        AliasedLine(s, GdiRound(x0), GdiRound(y0), GdiRound(x1),
                    GdiRound(y1), GdiRound(width), color);
}

int PlanArc(int r, double startDegrees, double sweepDegrees, int width, bool antialias,
            const double* ends, GdiArcShape* shape, GdiArcWalk* walks)
{
    if (r <= 0)
        return 0;
    if (width < 1)
        width = 1;
    double start, sweep;
    bool full;
    NormaliseArc(startDegrees, sweepDegrees, &start, &sweep, &full);
    double end = start + sweep;
    double c0, s0, c1, s1;
    if (full) {
        c0 = c1 = 1.0;
        s0 = s1 = 0.0;
    } else {
        EndRays(start, sweep, sweepDegrees, ends, &c0, &s0, &c1, &s1);
    }
    shape->r = r;
    shape->width = width;
    shape->antialias = antialias;
    shape->d0x = (float)c0;
    shape->d0y = (float)s0;
    shape->d1x = (float)c1;
    shape->d1y = (float)s1;

    const double diagonal = r * 0.7071067811865476;
    const int limit = GdiCeil(diagonal + width + 2.0);
    // Antialiased ends fade beyond their rays: that many pixels, and degrees.
    const double fadePixels = antialias ? width * 0.5 + 1.5 : 0.0;
    const double fade = antialias && !full ? std::min(10.0, fadePixels / r / DEGREE) : 0.0;
    int count = 0;
    // Only the octants the arc (and its fading ends) passes through: 45 m is an octant's
    // start, shifted by whole turns.
    int mFirst = full ? 0 : GdiFloor((start - fade) / 45.0);
    int mLast = full ? 7 : GdiFloor((end + fade) / 45.0);
    const double margin = width + fadePixels + 2.0;
    for (int m = mFirst; m <= mLast; m++) {
        int k = ((m % 8) + 8) % 8;
        const Octant& o = OCTANTS[k];
        double oLo = 45.0 * m, oHi = oLo + 45.0;
        double from = std::max(start - fade, oLo), to = std::min(end + fade, oHi);
        if (from > to)
            continue;
        // The major and minor coordinates at each bound: at an end of the arc the end
        // point's; at the octant's own bound (0, r) on an axis and the octant's end on a
        // diagonal.
        bool fromOctant = start - fade < oLo, toOctant = end + fade > oHi;
        double aFrom, aTo, jFrom, jTo;
        // The bound at 45 n degrees (from = 45 m, to = 45 (m + 1)) lies on an axis for even n.
        auto atBound = [&](int n, double* major, double* minor) {
            bool onAxis = n % 2 == 0;
            *major = onAxis ? 0.0 : (double)limit;
            *minor = onAxis ? r : diagonal;
        };
        if (fromOctant) {
            atBound(m, &aFrom, &jFrom);
        } else {
            aFrom = r * std::fabs(o.aIsU ? c0 : s0);
            jFrom = r * std::fabs(o.aIsU ? s0 : c0);
        }
        if (toOctant) {
            atBound(m + 1, &aTo, &jTo);
        } else {
            aTo = r * std::fabs(o.aIsU ? c1 : s1);
            jTo = r * std::fabs(o.aIsU ? s1 : c1);
        }
        if (aFrom > aTo)
            std::swap(aFrom, aTo);
        if (jFrom > jTo)
            std::swap(jFrom, jTo);
        GdiArcWalk walk;
        walk.octant = (uint8_t)k;
        walk.fadeStart = antialias && !full && start + fade >= from;
        walk.fadeEnd = antialias && !full && end - fade <= to;
        if (antialias) {
            walk.aFrom = std::max(0, GdiFloor(aFrom - fadePixels));
            walk.aTo = std::min(limit, GdiCeil(aTo + fadePixels));
        } else {
            walk.aFrom = GdiRound(aFrom);
            walk.aTo = std::min(limit, GdiRound(aTo));
        }
        // The rows the walk can reach, as v.
        double vLo, vHi;
        if (o.aIsU) {
            vLo = jFrom - margin;
            vHi = jTo + margin;
        } else {
            vLo = walk.aFrom - margin;
            vHi = walk.aTo + margin;
        }
        walk.vMin = GdiFloor(o.sv > 0 ? vLo : -vHi);
        walk.vMax = GdiCeil(o.sv > 0 ? vHi : -vLo);
        if (walk.aFrom <= walk.aTo && count < GDI_MAX_ARC_WALKS)
            walks[count++] = walk;
    }
    return count;
}

void DrawArcWalks(const GdiSurface& s, const GdiArcShape& shape, const GdiArcWalk* walks,
                  int count)
{
    if (shape.r <= 0)
        return;
    // The surface's rows as v: a walk outside them is passed over at once.
    const int vLow = shape.cy - (s.y1 - 1), vHigh = shape.cy - s.y0;
    for (int i = 0; i < count; i++) {
        if (walks[i].vMax < vLow || walks[i].vMin > vHigh)
            continue;
        if (shape.antialias)
            WalkSmooth(s, shape, walks[i]);
        else
            WalkAliased(s, shape, walks[i]);
    }
}

void RasterArc(const GdiSurface& s, int cx, int cy, int r, double startDegrees,
               double sweepDegrees, int width, uint32_t color, bool antialias)
{
    GdiArcWalk walks[GDI_MAX_ARC_WALKS];
    GdiArcShape shape;
    int count = PlanArc(r, startDegrees, sweepDegrees, width, antialias, nullptr, &shape, walks);
    shape.cx = cx;
    shape.cy = cy;
    shape.color = color;
    DrawArcWalks(s, shape, walks, count);
}

GdiBounds ArcBounds(int cx, int cy, int r, double startDegrees, double sweepDegrees, int width,
                    const double* ends)
{
    // Beyond the ideal curve: the pen, the fading ends, the half-pixel ends.
    return ArcBoundsAt(cx, cy, r, startDegrees, sweepDegrees, std::max(width, 1) + 3.0, ends);
}

GdiBounds ArcBoundsAt(double cx, double cy, double r, double startDegrees, double sweepDegrees,
                      double reach, const double* ends)
{
    double start, sweep;
    bool full;
    NormaliseArc(startDegrees, sweepDegrees, &start, &sweep, &full);
    double minX, maxX, minY, maxY;
    if (full) {
        minX = cx - r;
        maxX = cx + r;
        minY = cy - r;
        maxY = cy + r;
    } else {
        double end = start + sweep;
        double c0, s0, c1, s1;
        EndRays(start, sweep, sweepDegrees, ends, &c0, &s0, &c1, &s1);
        double x0 = cx + r * c0, y0 = cy - r * s0;
        double x1 = cx + r * c1, y1 = cy - r * s1;
        minX = std::min(x0, x1);
        maxX = std::max(x0, x1);
        minY = std::min(y0, y1);
        maxY = std::max(y0, y1);
        for (int axis = 0; axis < 8 * 90; axis += 90) {
            if (axis < start || axis > end)
                continue;
            switch ((axis / 90) % 4) {
            case 0: maxX = cx + r; break;
            case 1: minY = cy - r; break;
            case 2: minX = cx - r; break;
            case 3: maxY = cy + r; break;
            }
        }
    }
    GdiBounds b;
    b.x0 = GdiFloor(minX - reach);
    b.x1 = GdiCeil(maxX + reach);
    b.y0 = GdiFloor(minY - reach);
    b.y1 = GdiCeil(maxY + reach);
    return b;
}

// --- ellipses ------------------------------------------------------------------------

namespace {

// The pixels of one row whose centres lie inside the ellipse: [*left, *right].
inline bool EllipseSpan(double cx, double cy, double A, double B, int y, int* left, int* right)
{
    double dy = y - cy;
    double t = 1.0 - (dy * dy) / (B * B);
    if (t < 0)
        return false;
    double e = A * std::sqrt(t);
    int l = GdiCeil(cx - e - 1e-9);
    int r = GdiFloor(cx + e + 1e-9);
    if (l > r)
        return false;
    *left = l;
    *right = r;
    return true;
}

inline void FillRow(const GdiSurface& s, int y, int x0, int x1, uint32_t color)
{
    x0 = std::max(x0, s.x0);
    x1 = std::min(x1, s.x1 - 1);
    uint32_t* row = s.bits + (ptrdiff_t)y * s.stride;
    for (int x = x0; x <= x1; x++)
        row[x] = color;
}

void AliasedEllipse(const GdiSurface& s, int left, int top, int right, int bottom, int penWidth,
                    uint32_t pen, uint32_t brush)
{
    double A = (right - left) * 0.5, B = (bottom - top) * 0.5;
    double cx = (left + right - 1) * 0.5, cy = (top + bottom - 1) * 0.5;
    int yFrom = std::max(top, s.y0), yTo = std::min(bottom - 1, s.y1 - 1);
    for (int y = yFrom; y <= yTo; y++) {
        int l, r;
        if (!EllipseSpan(cx, cy, A, B, y, &l, &r))
            continue;
        // The interior: pixels that stay inside when moved by up to penWidth along an axis.
        int il = l + penWidth, ir = r - penWidth;
        for (int k = -penWidth; k <= penWidth && il <= ir; k++) {
            int kl, kr;
            if (k == 0)
                continue;
            if (!EllipseSpan(cx, cy, A, B, y + k, &kl, &kr)) {
                il = 1;
                ir = 0;
                break;
            }
            il = std::max(il, kl);
            ir = std::min(ir, kr);
        }
        if (il <= ir) {
            FillRow(s, y, l, il - 1, pen);
            FillRow(s, y, il, ir, brush);
            FillRow(s, y, ir + 1, r, pen);
        } else {
            FillRow(s, y, l, r, pen);
        }
    }
}

void SmoothEllipse(const GdiSurface& s, int left, int top, int right, int bottom, int penWidth,
                   uint32_t pen, uint32_t brush)
{
    // The outline is centred on the ellipse through the centres of the box's edge pixels.
    double ca = (right - left - 1) * 0.5, cb = (bottom - top - 1) * 0.5;
    double cx = (left + right - 1) * 0.5, cy = (top + bottom - 1) * 0.5;
    double half = penWidth * 0.5;
    int margin = penWidth + 1;
    int yFrom = std::max(top - margin, s.y0), yTo = std::min(bottom - 1 + margin, s.y1 - 1);
    int xFrom = std::max(left - margin, s.x0), xTo = std::min(right - 1 + margin, s.x1 - 1);
    if (ca < 0.25 || cb < 0.25) {
        // A box of one pixel or so: the pen alone.
        for (int y = std::max(top, s.y0); y <= std::min(bottom - 1, s.y1 - 1); y++)
            FillRow(s, y, left, right - 1, pen);
        return;
    }
    for (int y = yFrom; y <= yTo; y++) {
        double dy = y - cy;
        for (int x = xFrom; x <= xTo; x++) {
            double dx = x - cx;
            double ga = dx / ca, gb = dy / cb;
            double g = std::sqrt(ga * ga + gb * gb);
            double d;
            if (g < 1e-9) {
                d = -std::min(ca, cb);
            } else {
                double gx = dx / (ca * ca), gy = dy / (cb * cb);
                double gradient = std::sqrt(gx * gx + gy * gy) / g;
                d = (g - 1.0) / gradient;
            }
            double fill = Clamp01(0.5 - d);
            PlotAlpha(s, x, y, brush, AlphaOf(fill));
            double ring = Overlap(d - 0.5, d + 0.5, -half, half);
            PlotAlpha(s, x, y, pen, AlphaOf(ring));
        }
    }
}

}  // namespace

void RasterEllipse(const GdiSurface& s, int left, int top, int right, int bottom, int penWidth,
                   uint32_t pen, uint32_t brush, bool antialias)
{
    if (left > right)
        std::swap(left, right);
    if (top > bottom)
        std::swap(top, bottom);
    if (right - left < 1 || bottom - top < 1)
        return;
    if (penWidth < 1)
        penWidth = 1;
    if (antialias)
        SmoothEllipse(s, left, top, right, bottom, penWidth, pen, brush);
    else
        AliasedEllipse(s, left, top, right, bottom, penWidth, pen, brush);
}

// The whole degrees' table, filled before main (nothing paints before it), so that a
// look-up tests no guard and its function needs no frame for a first filling.
GdiDegreeTable::GdiDegreeTable()
{
    const double degree = 3.141592653589793 / 180.0;
    for (int k = -720; k <= 720; k++) {
        double angle = (double)(float)k * degree;
        pairs[k + 720] = {std::cos(angle), std::sin(angle)};
    }
}
const GdiDegreeTable GDI_DEGREES;

void GdiCosSinOfRadians(double radians, double* c, double* s)
{
    *c = std::cos(radians);
    *s = std::sin(radians);
}
