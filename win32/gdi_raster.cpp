// The GDI part's rasteriser: lines, thin circular arcs and ellipses in 32-bit pixels.
//
// Arcs are walked octant by octant along their major axis (one column or one row per step),
// so a 1-pixel arc costs one pixel write per step. Each pixel belongs to exactly one octant
// and one piece of the arc, so an antialiased full circle blends every pixel once.
#include "win32/gdi_raster.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define WIDE_WALK 1
#endif

namespace {

// The antialiased walk's helpers are inlined into it whatever the compiler would choose, so
// that its copy built for wider vector instructions (WalkSmooth) has them all in that build.
#define WALK_INLINE inline __attribute__((always_inline))

const double PI = 3.141592653589793;
const double DEGREE = PI / 180.0;

inline double Overlap(double a0, double a1, double b0, double b1)
{
    double lo = a0 > b0 ? a0 : b0;
    double hi = a1 < b1 ? a1 : b1;
    return hi > lo ? hi - lo : 0.0;
}

WALK_INLINE double Clamp01(double x)
{
    return x < 0.0 ? 0.0 : (x > 1.0 ? 1.0 : x);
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
// Offsets from the centre are (u, v) with v upwards. Octant o spans the angles
// [45 o, 45 o + 45]; in it a pixel is (a, j) in its own frame: a the major coordinate,
// growing from 0 on an axis to about r / sqrt 2 on a diagonal, j the minor one, about
// sqrt(r^2 - a^2). In octants 1, 2, 5, 6 (top and bottom) a = |u| and j = |v|; in octants
// 0, 3, 4, 7 (left and right) a = |v| and j = |u|. An arc is walked octant by octant,
// each walk a range of a.

struct Octant {
    bool aIsU;   // a = |u|, j = |v|
    int su, sv;  // signs of u and v
};

const Octant OCTANTS[8] = {
    {false, 1, 1}, {true, 1, 1},   {true, -1, 1},  {false, -1, 1},
    {false, -1, -1}, {true, -1, -1}, {true, 1, -1}, {false, 1, -1},
};

// The octant that owns a pixel: |v| >= |u| goes to the top and bottom octants, the rest
// to the sides; on an axis the pixel goes to the octant on the positive side. So every
// pixel of a full circle is drawn once. The walks apply the minor half of the rule in their
// row ranges (the lowest minor an octant owns); this is the major half.
inline bool OwnedMajor(const Octant& o, int a)
{
    return a > 0 || (o.aIsU ? o.su > 0 : o.sv > 0);
}

// The rows and columns of the surface (widened by an aliased stamp) as limits on a and j.
struct WalkLimits {
    int aLo, aHi, jLo, jHi;
};

// The limits of the surface alone, the walk's range and the octant's own major coordinates.
WALK_INLINE bool FrameLimits(const GdiSurface& s, const GdiArcShape& shape, const Octant& o,
                             int stampLo, int stampHi, const GdiArcWalk& walk, WalkLimits* l)
{
    int uLo = s.x0 - stampHi - shape.cx, uHi = s.x1 - 1 - stampLo - shape.cx;
    int vLo = shape.cy - (s.y1 - 1 - stampLo), vHi = shape.cy - (s.y0 - stampHi);
    int aLo, aHi, jLo, jHi;
    if (o.aIsU) {
        aLo = o.su > 0 ? uLo : -uHi;
        aHi = o.su > 0 ? uHi : -uLo;
        jLo = o.sv > 0 ? vLo : -vHi;
        jHi = o.sv > 0 ? vHi : -vLo;
    } else {
        aLo = o.sv > 0 ? vLo : -vHi;
        aHi = o.sv > 0 ? vHi : -vLo;
        jLo = o.su > 0 ? uLo : -uHi;
        jHi = o.su > 0 ? uHi : -uLo;
    }
    jLo = std::max(jLo, 0);
    if (jLo > jHi)
        return false;
    aLo = std::max({aLo, walk.aFrom, 0});
    aHi = std::min(aHi, walk.aTo);
    if (!OwnedMajor(o, 0))
        aLo = std::max(aLo, 1);
    if (aLo > aHi)
        return false;
    l->aLo = aLo;
    l->aHi = aHi;
    l->jLo = jLo;
    l->jHi = jHi;
    return true;
}

// FrameLimits narrowed by the ring of the pen's reach: a^2 + j^2 lies within it, so the
// minor range bounds the major one.
bool LimitsOf(const GdiSurface& s, const GdiArcShape& shape, const Octant& o, int stampLo,
              int stampHi, double reach, const GdiArcWalk& walk, WalkLimits* l)
{
    if (!FrameLimits(s, shape, o, stampLo, stampHi, walk, l))
        return false;
    double r = shape.r;
    double inner = std::max(0.0, r - reach - 1.0), outer = r + reach + 1.0;
    double jh = l->jHi + 1.0, jl = std::max(0.0, l->jLo - 1.0);
    double low = inner * inner - jh * jh, high = outer * outer - jl * jl;
    if (high < 0)
        return false;
    // The square roots only where they can bind: sqrt(low) <= aLo + 1 cannot raise aLo,
    // sqrt(high) >= aHi cannot lower aHi (the squares are exact, the roots rounded
    // correctly, so the comparisons agree with the roots').
    if (low > 0 && low > (l->aLo + 1.0) * (l->aLo + 1.0))
        l->aLo = std::max(l->aLo, (int)std::sqrt(low) - 1);
    if (high < (double)l->aHi * l->aHi || l->aHi < 0)
        l->aHi = std::min(l->aHi, (int)std::sqrt(high) + 1);
    return l->aLo <= l->aHi;
}

// The largest j >= 0 with j == 0 or (2j - 1)^2 < 4 (r^2 - a^2): sqrt(r^2 - a^2) rounded,
// halves down. The aliased circle's pixel in column a.
inline long long CircleMinor(long long r, long long a, long long* excess)
{
    long long s2 = 4 * (r * r - a * a);
    long long j = s2 > 0 ? (long long)((std::sqrt((double)s2) + 1.0) / 2.0) : 0;
    while (j > 0 && (2 * j - 1) * (2 * j - 1) >= s2)
        j--;
    while ((2 * j + 1) * (2 * j + 1) < s2)
        j++;
    *excess = s2 - (2 * j - 1) * (2 * j - 1);
    return j;
}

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

// How many steps ahead a walk asks for the pixels it will reach: a walk along the sides of
// a circle reaches a new row, so a new line of memory, at nearly every step, and the request
// lets those lines arrive while the steps before them are drawn. The pixel so many steps
// along the major axis lies on the same row and near the same column as the one the walk
// will draw there.
const int PREFETCH_STEPS = 8;

WALK_INLINE void Prefetch(const uint32_t* p)
{
    __builtin_prefetch(p, 1, 3);
}

// The antialiased walk's place on the circle: the major coordinate a, the rounded minor j
// with excess = 4 (r^2 - a^2) - (2j - 1)^2 kept up to date, e = a^2 + j^2 - r^2 for the
// ring's distances, and the pixel's offset in memory, all moved by additions. The minor falls
// by at most one a step inside an octant, so that step is taken without a branch, as a mask
// over both outcomes: kept less one, the excess falls below zero exactly when the minor
// falls, and its sign, shifted across the word, is the mask, so the loop-carried work is a
// subtraction, a shift, an "and" and an addition. The rare second step at the diagonal takes
// the loop after it. The minor's fall stops at zero, which the walk may reach.
struct WalkPlace {
    int a, j;
    long long below;   // excess - 1
    long long da, dj;  // da = 8a - 4 at the next a, dj = 8 (j - 1)
    ptrdiff_t offset;
    long long e;       // a^2 + j^2 - r^2
};

inline void StartPlace(WalkPlace* w, long long r, int a)
{
    long long excess;
    w->a = a;
    w->j = (int)CircleMinor(r, a, &excess);
    w->below = excess - 1;
    w->da = 8LL * a - 4;
    w->dj = 8LL * (w->j - 1);
}

WALK_INLINE void WalkStep(WalkPlace* w, ptrdiff_t stepA, ptrdiff_t stepJ)
{
    w->a++;
    w->da += 8;
    w->e += 2LL * w->a - 1;
    long long t = w->below - w->da;   // excess after the a step, less one
    long long m = t >> 63;            // all ones when the minor falls
    m &= -(long long)(w->j > 0);
    w->below = t + (m & w->dj);
    w->dj -= m & 8;
    w->e += m & (1 - 2LL * w->j);
    w->j += (int)m;
    w->offset += stepA + (m & stepJ);
    if (w->below < 0) {
        while (w->below < 0 && w->j > 0) {
            --w->j;
            w->below += 8LL * w->j;
            w->offset += stepJ;
            w->e -= 2LL * w->j + 1;
        }
        w->dj = 8LL * (w->j - 1);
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

// An antialiased walk: each column's pixels across the pen's ring, covered by how far
// their centres lie from the circle, faded over half a pixel at the arc's ends.
//
// A pixel (a, j) lies d = (a^2 + j^2 - r^2) / 2r from the circle, to first order (the
// error, d^2 / 2r, is a hundredth of a pixel for the program's radii and cancels between
// the ring's two sides). Its coverage is reach - |d|, clamped to [0, 1], in 1/256 steps,
// from the whole number a^2 + j^2 - r^2 kept up to date by additions: no square root, and
// no branch per pixel. Each column blends the pixels within H of the circle's rounded
// minor (the aliased walk's), which hold the whole ring: where none of them is cut by the
// band or the octant's edge, exactly 2H + 1 pixels, those beyond the ring with alpha 0,
// which keeps the pixel. A pixel's value depends on its place alone, never on the band.
WALK_INLINE uint32_t RingAlpha(long long e, long long scale, int reach8)
{
    e = e < 0 ? -e : e;
    long long c = reach8 - ((e * scale) >> 16);
    c = c < 0 ? 0 : c;
    return (uint32_t)(c > 256 ? 256 : c);
}

// An end's test of the antialiased walk, due only where it can pass. The tested value is
// d0 x v - d0 y u (or its like for the end ray) at the walk's place, so a step of a moves it
// by one component of the ray and a fall of the minor by the other, each always the same
// way along a walk. left is how far the value can fall and still not pass, in 1/END_UNITS:
// the margin above the test's bound less a millionth, which is far beyond the rounding of
// the test's products for any radius the layer draws (below a million pixels); below zero
// the test is due. perStep and perFall are the most a step and a fall lower it, rounded up
// (0 where they raise it: walking away from its ray, the test is never due again).
const double END_UNITS = 4096.0;
struct EndWatch {
    long long left, perStep, perFall;
};

WALK_INLINE long long EndFall(double change)
{
    return change < 0.0 ? (long long)std::ceil(-change * END_UNITS) : 0;
}

WALK_INLINE long long EndBudget(double margin)
{
    margin -= 1e-6;
    return margin >= 0.0 ? (long long)(std::min(margin, 1e9) * END_UNITS) : -1;
}

// How many steps from here the watch cannot come due in: its fall, a step and a fall each
// step at most; 0 when it is due (its place is drawn, as tested, and no other).
WALK_INLINE int EndSteps(const EndWatch& w)
{
    const long long most = 1 << 30, rate = w.perStep + w.perFall;
    if (w.left < 0)
        return 0;
    return (int)(rate > 0 ? std::min(most, w.left / rate) : most);
}

// EndSteps, longer where the minor falls less than once a step: the most steps k, up to most,
// with k perStep + F(k) perFall within what the watch has left, F(k) the rounded minor's fall
// (from jc at a) over them. It is tried at an estimate from the fall's rate, which only grows
// along an octant, and kept only when the minor there shows it (the watch's value only falls
// along the walk, so the places before that one do not come due either); EndSteps otherwise.
WALK_INLINE int WatchSteps(const EndWatch& w, long long r, int a, int jc, int most)
{
    const int fewest = EndSteps(w);
    if (fewest >= most || w.perFall == 0 || jc <= 0)
        return fewest;
    double rate = (double)a / jc;
    for (int tries = 0; tries < 2; tries++) {
        const double k = std::min((double)most, (double)w.left / (w.perStep + w.perFall * rate));
        const int steps = (int)k;
        if (steps <= fewest)
            return fewest;
        long long excess;
        const long long falls = jc - CircleMinor(r, (long long)a + steps, &excess);
        if (steps * w.perStep + falls * w.perFall <= w.left)
            return steps;
        rate = (double)falls / steps;
    }
    return fewest;
}

// GdiBlend of one pixel with the colour's channels in 16-bit lanes: each channel's
// s alpha + d (256 - alpha) is at most 255 x 256, so the lanes hold the same sums the packed
// words do, and the result is the same pixel, with the multiplications off the integer
// multiplier, which the ring's alphas use.
#if defined(__SSE2__)
WALK_INLINE uint32_t BlendLanes(uint32_t dst, __m128i colorLanes, uint32_t alpha)
{
    const __m128i zero = _mm_setzero_si128();
    __m128i d = _mm_unpacklo_epi8(_mm_cvtsi32_si128((int)dst), zero);
    __m128i a = _mm_set1_epi16((short)alpha);
    __m128i inv = _mm_sub_epi16(_mm_set1_epi16(256), a);
    __m128i t = _mm_add_epi16(_mm_mullo_epi16(colorLanes, a), _mm_mullo_epi16(d, inv));
    t = _mm_srli_epi16(t, 8);
    return (uint32_t)_mm_cvtsi128_si32(_mm_packus_epi16(t, t));
}
#endif

// RingAlpha of e from e times the scale.
WALK_INLINE uint32_t ScaledRingAlpha(long long es, int reach8)
{
    es = es < 0 ? -es : es;
    long long c = reach8 - (es >> 16);
    c = c < 0 ? 0 : c;
    return (uint32_t)(c > 256 ? 256 : c);
}

#if defined(__SSE2__)
// ScaledRingAlpha of eight values at once: e times the scale in two vectors of four 32-bit
// lanes, the alphas in eight 16-bit lanes, each kept only where keep has its lane's bits
// set. The window's pixels lie within H + 1/2 pixels of the circle along the minor axis, so
// |e| < (H + 1/2) (2r + H + 1/2) and e times the scale (about 2^23 / r) is below 2^27 and
// fits; the lanes beyond the window may wrap, and are dropped.
WALK_INLINE __m128i ScaledRingAlphas(__m128i lo, __m128i hi, __m128i reach8, __m128i keep)
{
    __m128i slo = _mm_srai_epi32(lo, 31), shi = _mm_srai_epi32(hi, 31);
    lo = _mm_srli_epi32(_mm_sub_epi32(_mm_xor_si128(lo, slo), slo), 16);
    hi = _mm_srli_epi32(_mm_sub_epi32(_mm_xor_si128(hi, shi), shi), 16);
    __m128i c = _mm_sub_epi16(reach8, _mm_packs_epi32(lo, hi));
    c = _mm_min_epi16(_mm_max_epi16(c, _mm_setzero_si128()), _mm_set1_epi16(256));
    return _mm_and_si128(c, keep);
}

// BlendLanes of four pixels, each with its own alpha: alphas holds each pixel's alpha in
// two neighbouring 16-bit lanes, the first pixel's in lanes 0 and 1; colorLanes holds the
// colour's channels twice. An alpha of 0 gives the pixel back unchanged.
WALK_INLINE __m128i BlendFour(__m128i pixels, __m128i colorLanes, __m128i alphas)
{
    const __m128i zero = _mm_setzero_si128(), full = _mm_set1_epi16(256);
    __m128i alo = _mm_unpacklo_epi32(alphas, alphas), ahi = _mm_unpackhi_epi32(alphas, alphas);
    __m128i lo = _mm_unpacklo_epi8(pixels, zero), hi = _mm_unpackhi_epi8(pixels, zero);
    lo = _mm_add_epi16(_mm_mullo_epi16(colorLanes, alo),
                       _mm_mullo_epi16(lo, _mm_sub_epi16(full, alo)));
    hi = _mm_add_epi16(_mm_mullo_epi16(colorLanes, ahi),
                       _mm_mullo_epi16(hi, _mm_sub_epi16(full, ahi)));
    return _mm_packus_epi16(_mm_srli_epi16(lo, 8), _mm_srli_epi16(hi, 8));
}

// What a run of whole windows hands back to its walk.
enum RunEnd {
    RunFinished,   // it drew the walk's last place
    RunStepped     // it stepped to a place it does not draw: the walk takes that place on
};

// The walk's constants a run of whole windows needs.
struct RunFrame {
    uint32_t* bits;
    ptrdiff_t stepA, stepJ, minorStep, ahead;
    long long r2, scale;
    int aHi;
    // The last a up to which every place's window lies whole above the surface's lowest
    // minor and inside the octant, and the walk has not ended (WholeUpTo).
    int aWhole;
    __m128i colorLanes, reach8;
};

// Where a run of whole windows leaves the walk: its place, e worked out afresh.
WALK_INLINE void LeavePlace(WalkPlace* w, int a, int j, long long below, long long da,
                            long long dj, ptrdiff_t offset, long long r2)
{
    w->a = a;
    w->j = j;
    w->below = below;
    w->da = da;
    w->dj = dj;
    w->offset = offset;
    w->e = (long long)a * a + (long long)j * j - r2;
}

// After a step that left the excess below zero (a second fall of the minor, at the
// diagonal): the falls that remain, as WalkStep takes them, and the place's minor.
WALK_INLINE int FinishFalls(long long* below, long long* dj, ptrdiff_t* offset, ptrdiff_t stepJ)
{
    int j = (int)(*dj >> 3) + 1;
    while (*below < 0 && j > 0) {
        --j;
        *below += 8LL * j;
        *offset += stepJ;
    }
    *dj = 8LL * (j - 1);
    return j;
}

// Whether a run stops at the place its step reached: the minor fell twice there (the walk's
// own step finishes the falls), or the place lies past the last one the run may draw.
WALK_INLINE bool RunStops(long long* below, long long* dj, ptrdiff_t* offset, ptrdiff_t stepJ,
                          int a, int aStop)
{
    if (*below < 0) {
        FinishFalls(below, dj, offset, stepJ);
        return true;
    }
    return a > aStop;
}

// The last major a of a walk ending at aHi up to which the rounded minor j(a) keeps the
// window of every place whole: j(a) - H at least jLow and j(a) - a at least gapLow. j(a) is
// at least k wherever sqrt(r^2 - a^2) > k - 1/2, so this asks sqrt(r^2 - a^2) >= jLow + H
// and >= a + gapLow, a pixel short of the roots for their rounding. The minor only falls
// as a grows, so every place before that one keeps its window whole too.
WALK_INLINE int WholeUpTo(long long r, int aHi, int jLow, int gapLow, int H)
{
    const double r2 = (double)r * (double)r;
    int last = aHi;
    const double k = jLow + H;
    if (k > 0)
        last = std::min(last, r2 >= k * k ? (int)std::sqrt(r2 - k * k) - 1 : -1);
    // a + gapLow <= sqrt(r^2 - a^2) while a <= (sqrt(2 r^2 - gapLow^2) - gapLow) / 2.
    const double g = gapLow, d = 2.0 * r2 - g * g;
    last = std::min(last, d >= 0.0 ? (int)std::floor((std::sqrt(d) - g) / 2.0) - 1 : -1);
    return last;
}

// Lane I of the window's e times the scale (lanes 0 to 7 in e[0], e[1]; lane -1, the minor
// below the window, from lane 0 and what a fall takes from it) in every lane.
template <int I>
WALK_INLINE __m128i WindowLane(const __m128i* e, const __m128i* fall)
{
    if (I < 0)
        return _mm_shuffle_epi32(_mm_sub_epi32(e[0], fall[0]), 0);
    return _mm_shuffle_epi32(e[I / 4], (I % 4) * 0x55);
}

// Rows Q and Q + 1 of a batch of four places along the top or bottom (row 0 at minor
// jc + H of the first place, row q at jc + H - q), then the rows after them: the rows'
// e times the scale are the window's lane at that minor plus column, from the first place's
// column to each of the four. The top row lies in the windows of the places before the
// minor falls (first at place fallsAt, 4 when it does not), the row below the first
// window's (N) in those of the places from there on, when the minor falls; the rows
// between in every window.
template <int H, bool REVERSED, int Q = 0>
WALK_INLINE void BatchRows(uint32_t* centre, ptrdiff_t minorStep, const __m128i* e, const __m128i* fall,
                      __m128i column, int fallsAt, bool falls, const RunFrame& f)
{
    const int N = 2 * H + 1;
    const __m128i k = _mm_setr_epi16(0, 1, 2, 3, 4, 5, 6, 7);
    const __m128i at = _mm_set1_epi16((short)(fallsAt + 4));
    // Row Q in lanes 0 to 3, row Q + 1 in lanes 4 to 7 (k + 4 below fallsAt + 4 picks the
    // columns before the fall, among lanes 4 to 7 the columns from it on).
    __m128i keep = _mm_set1_epi16(-1);
    if (Q == 0)
        keep = _mm_or_si128(_mm_cmpgt_epi16(_mm_set1_epi16((short)fallsAt), k),
                            _mm_setr_epi16(0, 0, 0, 0, -1, -1, -1, -1));
    if (Q + 1 == N)
        keep = _mm_andnot_si128(_mm_and_si128(_mm_cmpgt_epi16(at, k),
                                              _mm_setr_epi16(0, 0, 0, 0, -1, -1, -1, -1)),
                                keep);
    __m128i upper = _mm_add_epi32(WindowLane<N - 1 - Q>(e, fall), column);
    __m128i lower = _mm_add_epi32(WindowLane<N - 2 - Q>(e, fall), column);
    __m128i alphas = ScaledRingAlphas(upper, lower, f.reach8, keep);
    __m128i lo = _mm_unpacklo_epi16(alphas, alphas), hi = _mm_unpackhi_epi16(alphas, alphas);
    if (REVERSED) {
        lo = _mm_shuffle_epi32(lo, 0x1B);
        hi = _mm_shuffle_epi32(hi, 0x1B);
    }
    const ptrdiff_t back = REVERSED ? 3 : 0;
    __m128i* p = (__m128i*)(centre + (H - Q) * minorStep - back);
    _mm_storeu_si128(p, BlendFour(_mm_loadu_si128(p), f.colorLanes, lo));
    if (Q + 1 < N || falls) {
        p = (__m128i*)(centre + (H - Q - 1) * minorStep - back);
        _mm_storeu_si128(p, BlendFour(_mm_loadu_si128(p), f.colorLanes, hi));
    }
    if constexpr (Q + 2 < N + 1)
        BatchRows<H, REVERSED, Q + 2>(centre, minorStep, e, fall, column, fallsAt, falls, f);
}

// A run of whole windows of N = 2H + 1 pixels (H = 1 or 2), the common case of the
// antialiased walk: from the walk's place, whose window lies whole in the surface and the
// octant and needs no fading, it draws place after place while that holds and for at most
// steps steps (before a test of the ends can be due).
// The window's e times the scale is kept in 32-bit lanes, lane i at minor jc - H + i, and
// moved with the place by additions: a step of a adds (2a + 1) times the scale to every
// lane, a fall of the minor takes (2 (jc - H + i) - 1) times the scale from lane i, all
// under the walk's mask of the fall, so no lane is worked out afresh.
//
// Along the sides the window's pixels are neighbours in a row, read and written as one or
// two runs of four with the lanes beyond the window at alpha 0 (REVERSED when the minor grows
// leftwards, the lanes then in the opposite order); the caller has checked that those runs
// lie inside the surface's columns (where the minor falls they move inwards, so this holds
// for the whole run). Along the top and bottom the window's pixels lie in rows, one pixel
// of each row a place; there the run takes four places at once while the minor falls at
// most once between them (away from the diagonal), as runs of four along the rows the four
// windows cover (REVERSED when a grows leftwards), each pixel outside its column's window at
// alpha 0; nearer the diagonal it reads and writes each pixel alone.
template <bool A_IS_U, int H, bool REVERSED>
WALK_INLINE RunEnd RunWholeWindows(WalkPlace* w, const RunFrame& f, int steps)
{
    const int N = 2 * H + 1, RUNS = (N + 3) / 4;
    const long long scale = f.scale;
    // The lanes at the start: e times the scale, and what a fall takes from each.
    int e0[8], j0[8];
    for (int i = 0; i < 8; i++) {
        long long j = (long long)w->j - H + i;
        e0[i] = (int)((w->e + j * j - (long long)w->j * w->j) * scale);
        j0[i] = (int)((2 * j - 1) * scale);
    }
    __m128i e[2] = {_mm_setr_epi32(e0[0], e0[1], e0[2], e0[3]),
                    _mm_setr_epi32(e0[4], e0[5], e0[6], e0[7])};
    __m128i fall[2] = {_mm_setr_epi32(j0[0], j0[1], j0[2], j0[3]),
                       _mm_setr_epi32(j0[4], j0[5], j0[6], j0[7])};
    __m128i stepE = _mm_set1_epi32((int)((2LL * w->a + 1) * scale));
    const __m128i twice = _mm_set1_epi32((int)(2 * scale));
    const __m128i keep = _mm_setr_epi16(-1, -1, -1, N > 3 ? -1 : 0, N > 4 ? -1 : 0, 0, 0, 0);
    uint32_t* const bits = f.bits;
    const ptrdiff_t minorStep = f.minorStep;
    int a = w->a, j = w->j;
    long long below = w->below, da = w->da, dj = w->dj;
    ptrdiff_t offset = w->offset;
    // The last place the run may draw: its windows whole, before the ends' tests are due.
    const int aStop = (int)std::min<long long>((long long)a + steps, f.aWhole);
    // Along the top and bottom, four places at once while that can be (batch), with e times
    // the scale from the place's column to each of the next three, (a + k)^2 - a^2, in
    // column.
    bool batch = A_IS_U;
    __m128i column = _mm_setzero_si128(), columnStep = _mm_setzero_si128();
    if (A_IS_U) {
        column = _mm_setr_epi32(0, (int)((2LL * a + 1) * scale), (int)((4LL * a + 4) * scale),
                                (int)((6LL * a + 9) * scale));
        columnStep = _mm_setr_epi32(0, (int)(2 * scale), (int)(4 * scale), (int)(6 * scale));
    }
    RunEnd end;
    for (;;) {
        bool drawn = false;
        if (A_IS_U && batch) {
            batch = false;
            if (a + 3 <= aStop) {
                // The next three steps, as the walk takes them.
                long long b = below, dA = da, dJ = dj, falls = 0, fallsAt = 4, seen = 0;
                int jj = j;
                ptrdiff_t off = offset;
                for (int k = 1; k <= 3; k++) {
                    dA += 8;
                    long long t = b - dA, m = t >> 63;
                    b = t + (m & dJ);
                    dJ -= m & 8;
                    jj += (int)m;
                    off += f.stepA + (m & f.stepJ);
                    falls -= m;
                    fallsAt += m & (k - 4);
                    seen |= b;
                }
                if (falls <= 1 && seen >= 0) {
                    BatchRows<H, REVERSED>(bits + offset, minorStep, e, fall, column,
                                           (int)fallsAt, falls != 0, f);
                    const __m128i mask = _mm_set1_epi32(-(int)falls);
                    const __m128i three = _mm_add_epi32(twice, _mm_add_epi32(twice, twice));
                    const __m128i add = _mm_add_epi32(_mm_add_epi32(stepE, stepE),
                                                      _mm_add_epi32(stepE, three));
                    e[0] = _mm_sub_epi32(_mm_add_epi32(e[0], add), _mm_and_si128(fall[0], mask));
                    fall[0] = _mm_sub_epi32(fall[0], _mm_and_si128(twice, mask));
                    if (N > 3) {
                        e[1] = _mm_sub_epi32(_mm_add_epi32(e[1], add),
                                             _mm_and_si128(fall[1], mask));
                        fall[1] = _mm_sub_epi32(fall[1], _mm_and_si128(twice, mask));
                    }
                    stepE = _mm_add_epi32(stepE, three);
                    column = _mm_add_epi32(column, _mm_add_epi32(columnStep, _mm_add_epi32(columnStep, columnStep)));
                    a += 3;
                    j = jj;
                    below = b;
                    da = dA;
                    dj = dJ;
                    offset = off;
                    batch = true;
                    drawn = true;
                }
            }
        }
        if (!drawn) {
            __m128i alphas = ScaledRingAlphas(e[0], N > 3 ? e[1] : e[0], f.reach8, keep);
            Prefetch(bits + offset + f.ahead);
            if (A_IS_U) {
                Prefetch(bits + offset + f.ahead + H * minorStep);
                Prefetch(bits + offset + f.ahead - H * minorStep);
                uint32_t* p = bits + offset - H * minorStep;
                __m128i px = _mm_setr_epi32((int)p[0], (int)p[minorStep], (int)p[2 * minorStep],
                                            N > 3 ? (int)p[3 * minorStep] : 0);
                __m128i out = BlendFour(px, f.colorLanes, _mm_unpacklo_epi16(alphas, alphas));
                p[0] = (uint32_t)_mm_cvtsi128_si32(out);
                p[minorStep] = (uint32_t)_mm_cvtsi128_si32(_mm_shuffle_epi32(out, 1));
                p[2 * minorStep] = (uint32_t)_mm_cvtsi128_si32(_mm_shuffle_epi32(out, 2));
                if (N > 3) {
                    p[3 * minorStep] = (uint32_t)_mm_cvtsi128_si32(_mm_shuffle_epi32(out, 3));
                    __m128i last = BlendFour(_mm_cvtsi32_si128((int)p[4 * minorStep]),
                                             f.colorLanes, _mm_unpackhi_epi16(alphas, alphas));
                    p[4 * minorStep] = (uint32_t)_mm_cvtsi128_si32(last);
                }
            } else {
                __m128i lo = _mm_unpacklo_epi16(alphas, alphas);
                __m128i hi = _mm_unpackhi_epi16(alphas, alphas);
                if (REVERSED) {
                    lo = _mm_shuffle_epi32(lo, 0x1B);
                    hi = _mm_shuffle_epi32(hi, 0x1B);
                }
                __m128i* q = (__m128i*)(bits + offset - (REVERSED ? 4 * RUNS - 1 - H : H));
                if (RUNS == 1) {
                    _mm_storeu_si128(q, BlendFour(_mm_loadu_si128(q), f.colorLanes, lo));
                } else {
                    _mm_storeu_si128(q, BlendFour(_mm_loadu_si128(q), f.colorLanes,
                                                  REVERSED ? hi : lo));
                    _mm_storeu_si128(q + 1, BlendFour(_mm_loadu_si128(q + 1), f.colorLanes,
                                                      REVERSED ? lo : hi));
                }
            }
        }
        if (a >= f.aHi) {
            end = RunFinished;
            break;
        }
        // WalkStep, with the lanes: the minor stays above zero in a whole window.
        a++;
        da += 8;
        long long t = below - da;
        long long m = t >> 63;
        below = t + (m & dj);
        dj -= m & 8;
        j += (int)m;
        offset += f.stepA + (m & f.stepJ);
        const __m128i mask = _mm_set1_epi32((int)m);
        e[0] = _mm_sub_epi32(_mm_add_epi32(e[0], stepE), _mm_and_si128(fall[0], mask));
        fall[0] = _mm_sub_epi32(fall[0], _mm_and_si128(twice, mask));
        if (N > 3) {
            e[1] = _mm_sub_epi32(_mm_add_epi32(e[1], stepE), _mm_and_si128(fall[1], mask));
            fall[1] = _mm_sub_epi32(fall[1], _mm_and_si128(twice, mask));
        }
        stepE = _mm_add_epi32(stepE, twice);
        if (A_IS_U)
            column = _mm_add_epi32(column, columnStep);
        if (RunStops(&below, &dj, &offset, f.stepJ, a, aStop)) {
            j = (int)(dj >> 3) + 1;
            end = RunStepped;
            break;
        }
    }
    LeavePlace(w, a, j, below, da, dj, offset, f.r2);
    return end;
}
#endif

#if defined(WIDE_WALK)
// The run of whole windows along the sides in the build for the wider instructions: the
// same places, lanes and pixels as RunWholeWindows, with the blends in 256-bit lanes. A
// 1-pixel pen's window of three pixels takes two places at once, the runs of four of two
// neighbouring rows in one vector (the second place stepped to first, so that a second fall
// of the minor at the diagonal ends the pair as it ends the run); a 2-pixel pen's window of
// five takes its run of eight in one vector.
#define WIDE_INLINE inline __attribute__((always_inline, target("avx2")))

// BlendFour of two runs of four pixels, one in each 128-bit half, each half's alphas as
// BlendFour takes them.
WIDE_INLINE __m256i BlendEight(__m256i pixels, __m256i colorLanes, __m256i alphas)
{
    const __m256i zero = _mm256_setzero_si256(), full = _mm256_set1_epi16(256);
    __m256i alo = _mm256_unpacklo_epi32(alphas, alphas), ahi = _mm256_unpackhi_epi32(alphas, alphas);
    __m256i lo = _mm256_unpacklo_epi8(pixels, zero), hi = _mm256_unpackhi_epi8(pixels, zero);
    lo = _mm256_add_epi16(_mm256_mullo_epi16(colorLanes, alo),
                          _mm256_mullo_epi16(lo, _mm256_sub_epi16(full, alo)));
    hi = _mm256_add_epi16(_mm256_mullo_epi16(colorLanes, ahi),
                          _mm256_mullo_epi16(hi, _mm256_sub_epi16(full, ahi)));
    return _mm256_packus_epi16(_mm256_srli_epi16(lo, 8), _mm256_srli_epi16(hi, 8));
}

// ScaledRingAlphas of each 128-bit half's four 32-bit lanes, in that half's 16-bit lanes 0 to
// 3 (4 to 7 again), each pixel's twice (lanes 2k and 2k + 1, as BlendFour takes them), kept
// where keep has its lane's bits set (lanes 0 to 3 of each half).
WIDE_INLINE __m256i PairAlphas(__m256i e, __m256i reach8, __m256i keep, bool clampHigh)
{
    __m256i d = _mm256_srli_epi32(_mm256_abs_epi32(e), 16);
    __m256i c = _mm256_max_epi16(_mm256_sub_epi16(reach8, _mm256_packs_epi32(d, d)),
                                 _mm256_setzero_si256());
    if (clampHigh)
        c = _mm256_min_epi16(c, _mm256_set1_epi16(256));
    c = _mm256_and_si256(c, keep);
    return _mm256_unpacklo_epi16(c, c);
}

// One step of the major coordinate, for the minor alone: the mask of the minor's fall (all
// ones when it falls, as in WalkStep), below, da and dj = 8 (j - 1) moved on.
WALK_INLINE long long StepFall(long long* below, long long* da, long long* dj)
{
    *da += 8;
    const long long t = *below - *da, m = t >> 63;
    *below = t + (m & *dj);
    *dj += 8 * m;
    return m;
}

// The place's e and the rounded minor's lanes from it, all times the scale: lane L at minor
// j + L - BASE is e + K (2 j) + K^2, K = L - BASE (k1 holds K, k2 K^2 times the scale), as
// a whole number modulo 2^32 the same as the lanes kept up to date by additions.
WIDE_INLINE __m256i PlaceLanes(long long e, int j, long long scale, __m256i k1, __m256i k2)
{
    return _mm256_add_epi32(
        _mm256_add_epi32(_mm256_set1_epi32((int)(e * scale)),
                         _mm256_mullo_epi32(k1, _mm256_set1_epi32((int)(2LL * j * scale)))),
        k2);
}

template <int H, bool REVERSED>
__attribute__((noinline, target("avx2"))) RunEnd RunSidesWide(WalkPlace* w, const RunFrame& f, int steps)
{
    const long long scale = f.scale;
    // The window's lanes (lane i at minor j - H + i) and what a fall takes from each,
    // (2 (j - H + i) - 1) times the scale; H = 1: in e and fall, H = 2: in the wider E and F.
    const __m256i k1 = _mm256_add_epi32(_mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7),
                                        _mm256_set1_epi32(-H));
    const __m256i scales = _mm256_set1_epi32((int)scale);
    __m256i E = PlaceLanes(w->e, w->j, scale, k1,
                           _mm256_mullo_epi32(_mm256_mullo_epi32(k1, k1), scales));
    __m256i F = _mm256_add_epi32(_mm256_set1_epi32((int)((2LL * w->j - 1) * scale)),
                                 _mm256_mullo_epi32(_mm256_add_epi32(k1, k1), scales));
    __m128i e = _mm256_castsi256_si128(E), fall = _mm256_castsi256_si128(F);
    __m128i stepE = _mm_set1_epi32((int)((2LL * w->a + 1) * scale));
    const __m128i twice = _mm_set1_epi32((int)(2 * scale));
    const __m256i colorLanes = _mm256_broadcastsi128_si256(f.colorLanes);
    const __m256i reach8 = _mm256_broadcastsi128_si256(f.reach8);
    // The window's pixels among each half's lanes 0 to 3: three of one place's run of four, or
    // five of the run of eight (four in the first half, one in the second).
    const __m256i keep = H == 1 ? _mm256_setr_epi16(-1, -1, -1, 0, 0, 0, 0, 0, -1, -1, -1, 0, 0, 0, 0, 0)
                                : _mm256_setr_epi16(-1, -1, -1, -1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 0, 0, 0);
    uint32_t* const bits = f.bits;
    const ptrdiff_t back = REVERSED ? 4 * ((2 * H + 4) / 4) - 1 - H : H;
    // Along the sides a fall of the minor moves the place a pixel towards the centre.
    const ptrdiff_t stepA = f.stepA, stepJ = REVERSED ? 1 : -1, ahead = f.ahead;
    int a = w->a;
    long long below = w->below, da = w->da, dj = w->dj;
    ptrdiff_t offset = w->offset;
    const int aStop = (int)std::min<long long>((long long)a + steps, f.aWhole);
    // The last place a pair may end on.
    const int top = std::min(f.aHi, std::max(aStop, a));
    RunEnd end;
    for (;;) {
        // Pairs of places while they last: the step to the pair's second place is taken
        // only when the minor falls once, and the step after it as after a single place.
        while (H == 1 && a < top) {
            long long b = below, dA = da, dJ = dj;
            const long long m = StepFall(&b, &dA, &dJ);
            if (b < 0)
                break;
            const ptrdiff_t next = offset + stepA + (m & stepJ);
            Prefetch(bits + offset + ahead);
            Prefetch(bits + next + ahead);
            __m128i mask = _mm_set1_epi32((int)m);
            const __m128i e1 = _mm_sub_epi32(_mm_add_epi32(e, stepE), _mm_and_si128(fall, mask));
            fall = _mm_sub_epi32(fall, _mm_and_si128(twice, mask));
            stepE = _mm_add_epi32(stepE, twice);
            __m256i alphas = PairAlphas(_mm256_inserti128_si256(_mm256_castsi128_si256(e), e1, 1),
                                        reach8, keep, false);
            if (REVERSED)
                alphas = _mm256_shuffle_epi32(alphas, 0x1B);
            __m128i* p = (__m128i*)(bits + offset - back);
            __m128i* q = (__m128i*)(bits + next - back);
            __m256i px = _mm256_inserti128_si256(_mm256_castsi128_si256(_mm_loadu_si128(p)),
                                                 _mm_loadu_si128(q), 1);
            px = BlendEight(px, colorLanes, alphas);
            _mm_storeu_si128(p, _mm256_castsi256_si128(px));
            _mm_storeu_si128(q, _mm256_extracti128_si256(px, 1));
            a++;
            below = b;
            da = dA;
            dj = dJ;
            offset = next;
            if (a >= f.aHi) {
                end = RunFinished;
                goto done;
            }
            a++;
            const long long n = StepFall(&below, &da, &dj);
            offset += stepA + (n & stepJ);
            mask = _mm_set1_epi32((int)n);
            e = _mm_sub_epi32(_mm_add_epi32(e1, stepE), _mm_and_si128(fall, mask));
            fall = _mm_sub_epi32(fall, _mm_and_si128(twice, mask));
            stepE = _mm_add_epi32(stepE, twice);
            if (RunStops(&below, &dj, &offset, stepJ, a, aStop)) {
                end = RunStepped;
                goto done;
            }
        }
        Prefetch(bits + offset + ahead);
        {
            __m256i alphas = PairAlphas(H == 1 ? _mm256_castsi128_si256(e) : E, reach8, keep, H > 1);
            if (H == 1) {
                if (REVERSED)
                    alphas = _mm256_shuffle_epi32(alphas, 0x1B);
                __m128i* p = (__m128i*)(bits + offset - back);
                _mm_storeu_si128(p, BlendFour(_mm_loadu_si128(p), f.colorLanes,
                                              _mm256_castsi256_si128(alphas)));
            } else {
                if (REVERSED)
                    alphas = _mm256_permute4x64_epi64(_mm256_shuffle_epi32(alphas, 0x1B), 0x4E);
                __m256i* p = (__m256i*)(bits + offset - back);
                _mm256_storeu_si256(p, BlendEight(_mm256_loadu_si256(p), colorLanes, alphas));
            }
        }
        if (a >= f.aHi) {
            end = RunFinished;
            break;
        }
        // WalkStep, with the lanes: the minor stays above zero in a whole window.
        a++;
        const long long m = StepFall(&below, &da, &dj);
        offset += stepA + (m & stepJ);
        if (H == 1) {
            const __m128i mask = _mm_set1_epi32((int)m);
            e = _mm_sub_epi32(_mm_add_epi32(e, stepE), _mm_and_si128(fall, mask));
            fall = _mm_sub_epi32(fall, _mm_and_si128(twice, mask));
        } else {
            const __m256i mask = _mm256_set1_epi32((int)m);
            E = _mm256_sub_epi32(_mm256_add_epi32(E, _mm256_broadcastsi128_si256(stepE)),
                                 _mm256_and_si256(F, mask));
            F = _mm256_sub_epi32(F, _mm256_and_si256(_mm256_broadcastsi128_si256(twice), mask));
        }
        stepE = _mm_add_epi32(stepE, twice);
        if (RunStops(&below, &dj, &offset, stepJ, a, aStop)) {
            end = RunStepped;
            break;
        }
    }
done:
    const int j = (int)(dj >> 3) + 1;
    LeavePlace(w, a, j, below, da, dj, offset, f.r2);
    return end;
}

// The run of whole windows along the top and bottom in the build for the wider
// instructions: four places at once wherever the minor falls at most once a step between
// them (not only where it falls at most once in all), as the rows the four windows cover, two
// rows in one vector; each place's lanes worked out afresh from its e and minor (a lane L at
// minor j - H - 3 + L, from the lowest row of a batch up to the window's top), so no lane is
// carried along.
template <int H, bool REVERSED>
__attribute__((noinline, target("avx2"))) RunEnd RunTopWide(WalkPlace* w, const RunFrame& f, int steps)
{
    const int N = 2 * H + 1;
    const long long scale = f.scale, r2 = f.r2;
    uint32_t* const bits = f.bits;
    // Along the top and bottom a step of a moves a pixel sideways, a fall of the minor a row.
    const ptrdiff_t minorStep = f.minorStep, stepA = REVERSED ? -1 : 1, stepJ = f.stepJ;
    int a = w->a, j = w->j;
    long long below = w->below, da = w->da, dj = w->dj;
    ptrdiff_t offset = w->offset;
    const int aStop = (int)std::min<long long>((long long)a + steps, f.aWhole);
    const __m256i k1 = _mm256_add_epi32(_mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7),
                                        _mm256_set1_epi32(-H - 3));
    const __m256i k2 = _mm256_mullo_epi32(_mm256_mullo_epi32(k1, k1), _mm256_set1_epi32((int)scale));
    // e times the scale from the place's column to each of the next three, (a + k)^2 - a^2.
    __m128i column = _mm_setr_epi32(0, (int)((2LL * a + 1) * scale), (int)((4LL * a + 4) * scale),
                                    (int)((6LL * a + 9) * scale));
    const __m128i columnStep =
        _mm_setr_epi32(0, (int)(2 * scale), (int)(4 * scale), (int)(6 * scale));
    const __m128i columnStep3 = _mm_add_epi32(columnStep, _mm_add_epi32(columnStep, columnStep));
    const __m256i colorLanes = _mm256_broadcastsi128_si256(f.colorLanes);
    const __m256i reach8 = _mm256_broadcastsi128_si256(f.reach8);
    const __m256i window = H == 1 ? _mm256_setr_epi16(-1, -1, -1, 0, 0, 0, 0, 0, -1, -1, -1, 0, 0, 0, 0, 0)
                                  : _mm256_setr_epi16(-1, -1, -1, -1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 0, 0, 0);
    const ptrdiff_t back = REVERSED ? 3 : 0;
    RunEnd end;
    for (;;) {
        bool drawn = false;
        if (a + 3 <= aStop) {
            // The next three steps, and in falls the minor's fall from the first place to
            // each of the four, in 16-bit lanes 0 to 3.
            long long b = below, dA = da, dJ = dj;
            long long m = StepFall(&b, &dA, &dJ), seen = b;
            unsigned long long falls = (unsigned long long)m & 0x0001000100010000ull;
            m = StepFall(&b, &dA, &dJ);
            seen |= b;
            falls += (unsigned long long)m & 0x0001000100000000ull;
            m = StepFall(&b, &dA, &dJ);
            seen |= b;
            falls += (unsigned long long)m & 0x0001000000000000ull;
            if (seen >= 0) {
                const int jj = (int)(dJ >> 3) + 1, rows = N + (j - jj);
                const __m256i e = PlaceLanes((long long)a * a + (long long)j * j - r2, j, scale, k1, k2);
                const __m256i columns = _mm256_broadcastsi128_si256(column);
                const __m256i fallen = _mm256_set1_epi64x((long long)falls);
                uint32_t* const centre = bits + offset - back;
                // The rows the batches ahead will blend: the window's top, its centre and the
                // lowest row of this batch.
                Prefetch(bits + offset + f.ahead + H * minorStep);
                Prefetch(bits + offset + f.ahead);
                Prefetch(bits + offset + f.ahead - (N - 1 + j - jj - H) * minorStep);
                // Rows q and q + 1 (q even) at minors j + H - q and one below; the lane of
                // place k kept where q less its fall lies in 0..2H.
#pragma GCC unroll 4
                for (int q = 0; q < N + 3; q += 2) {
                    if (q >= rows)
                        break;
                    const int lane = 2 * H + 3 - q;
                    const __m256i rowE = _mm256_add_epi32(
                        _mm256_permutevar8x32_epi32(
                            e, _mm256_setr_epi32(lane, lane, lane, lane, lane - 1, lane - 1,
                                                 lane - 1, lane - 1)),
                        columns);
                    const __m256i t = _mm256_sub_epi16(
                        _mm256_setr_epi16(q, q, q, q, q, q, q, q, q + 1, q + 1, q + 1, q + 1,
                                          q + 1, q + 1, q + 1, q + 1),
                        fallen);
                    const __m256i keep = _mm256_cmpeq_epi16(
                        _mm256_min_epu16(t, _mm256_set1_epi16(2 * H)), t);
                    __m256i alphas = PairAlphas(rowE, reach8, keep, H > 1);
                    if (REVERSED)
                        alphas = _mm256_shuffle_epi32(alphas, 0x1B);
                    __m128i* p = (__m128i*)(centre + (H - q) * minorStep);
                    if (q + 1 < rows) {
                        __m128i* p1 = (__m128i*)(centre + (H - q - 1) * minorStep);
                        __m256i px = _mm256_inserti128_si256(
                            _mm256_castsi128_si256(_mm_loadu_si128(p)), _mm_loadu_si128(p1), 1);
                        px = BlendEight(px, colorLanes, alphas);
                        _mm_storeu_si128(p, _mm256_castsi256_si128(px));
                        _mm_storeu_si128(p1, _mm256_extracti128_si256(px, 1));
                    } else {
                        _mm_storeu_si128(p, BlendFour(_mm_loadu_si128(p), f.colorLanes,
                                                      _mm256_castsi256_si128(alphas)));
                    }
                }
                column = _mm_add_epi32(column, columnStep3);
                offset += 3 * stepA + (ptrdiff_t)(j - jj) * stepJ;
                a += 3;
                j = jj;
                below = b;
                da = dA;
                dj = dJ;
                drawn = true;
            }
        }
        if (!drawn) {
            // The place alone: its window's lanes, 3 to 3 + 2H, to the front.
            const __m256i e = PlaceLanes((long long)a * a + (long long)j * j - r2, j, scale, k1, k2);
            const __m256i lanes =
                _mm256_permutevar8x32_epi32(e, _mm256_setr_epi32(3, 4, 5, 6, 7, 7, 7, 7));
            const __m256i alphas = PairAlphas(lanes, reach8, window, H > 1);
            Prefetch(bits + offset + f.ahead);
            Prefetch(bits + offset + f.ahead + H * minorStep);
            Prefetch(bits + offset + f.ahead - H * minorStep);
            uint32_t* p = bits + offset - H * minorStep;
            __m128i px = _mm_setr_epi32((int)p[0], (int)p[minorStep], (int)p[2 * minorStep],
                                        N > 3 ? (int)p[3 * minorStep] : 0);
            __m128i out = BlendFour(px, f.colorLanes, _mm256_castsi256_si128(alphas));
            p[0] = (uint32_t)_mm_cvtsi128_si32(out);
            p[minorStep] = (uint32_t)_mm_cvtsi128_si32(_mm_shuffle_epi32(out, 1));
            p[2 * minorStep] = (uint32_t)_mm_cvtsi128_si32(_mm_shuffle_epi32(out, 2));
            if (N > 3) {
                p[3 * minorStep] = (uint32_t)_mm_cvtsi128_si32(_mm_shuffle_epi32(out, 3));
                __m128i last = BlendFour(_mm_cvtsi32_si128((int)p[4 * minorStep]), f.colorLanes,
                                         _mm256_extracti128_si256(alphas, 1));
                p[4 * minorStep] = (uint32_t)_mm_cvtsi128_si32(last);
            }
        }
        if (a >= f.aHi) {
            end = RunFinished;
            break;
        }
        // WalkStep: the minor stays above zero in a whole window.
        a++;
        const long long m = StepFall(&below, &da, &dj);
        j += (int)m;
        offset += stepA + (m & stepJ);
        column = _mm_add_epi32(column, columnStep);
        if (RunStops(&below, &dj, &offset, stepJ, a, aStop)) {
            j = (int)(dj >> 3) + 1;
            end = RunStepped;
            break;
        }
    }
    LeavePlace(w, a, j, below, da, dj, offset, f.r2);
    return end;
}
#endif

template <bool A_IS_U, int H, bool WIDE>
WALK_INLINE void WalkSmoothIn(const GdiSurface& s, const GdiArcShape& shape, const GdiArcWalk& walk,
                  const Octant& o, const WalkLimits& l, double reach)
{
    const long long r = shape.r, r2 = r * r;
    const int cx = shape.cx, cy = shape.cy, su = o.su, sv = o.sv;
    const uint32_t color = shape.color;
    const ptrdiff_t stride = s.stride;
    // Next pixel along the minor axis, as a step in memory.
    const ptrdiff_t minorStep = A_IS_U ? -sv * stride : su;
    const int minorFloor = A_IS_U && sv < 0 ? 1 : 0;
    const double d0x = shape.d0x, d0y = shape.d0y, d1x = shape.d1x, d1y = shape.d1y;
    const int reach8 = (int)(reach * 256.0 + 0.5);
    // |j - m| < reach / 0.7 holds the ring in the octant and a little beyond its diagonal.
    const int h = H > 0 ? H : std::max(1, GdiCeil(reach * 1.4286 - 0.5));
    const long long scale = (long long)(8388608.0 / (double)r + 0.5);   // 256 * 65536 / 2r
    const bool fading = walk.fadeStart | walk.fadeEnd;
    // The place (a, jc) moves by additions, with its offset in memory and a^2 + jc^2 - r^2.
    const int xA = A_IS_U ? su : 0, yA = A_IS_U ? 0 : -sv;
    const int xJ = A_IS_U ? 0 : -su, yJ = A_IS_U ? sv : 0;
    const ptrdiff_t stepA = xA + yA * stride, stepJ = xJ + yJ * stride;
    const ptrdiff_t ahead = PREFETCH_STEPS * stepA;
    uint32_t* const bits = s.bits;
    const int jLo = l.jLo, jHi = l.jHi, aHi = l.aHi;
    WalkPlace w;
    StartPlace(&w, r, l.aLo);
    {
        int x = A_IS_U ? cx + su * w.a : cx + su * w.j;
        int y = A_IS_U ? cy - sv * w.j : cy - sv * w.a;
        w.offset = (ptrdiff_t)y * stride + x;
        w.e = (long long)w.a * w.a + (long long)w.j * w.j - r2;
    }
    // The ends' tests, d0 x v - d0 y u < 1 and its like for the end ray (EndWatch): with
    // u = su a, v = sv jc along the top and bottom, u = su jc, v = sv a along the sides, a
    // step of a changes the start's value by -d0y su (top and bottom) or d0x sv (sides),
    // a fall of the minor by -d0x sv or d0y su; the end's by d1y su or -d1x sv, and d1x sv
    // or -d1y su. An end the walk does not reach has no test: it is never due.
    const long long NEVER = 1LL << 60;
    EndWatch start, finish;
    start.left = walk.fadeStart ? -1 : NEVER;
    finish.left = walk.fadeEnd ? -1 : NEVER;
    start.perStep = EndFall(A_IS_U ? -d0y * su : d0x * sv);
    start.perFall = EndFall(A_IS_U ? -d0x * sv : d0y * su);
    finish.perStep = EndFall(A_IS_U ? d1y * su : -d1x * sv);
    finish.perFall = EndFall(A_IS_U ? d1x * sv : -d1y * su);
#if defined(__SSE2__)
    const __m128i colorLanes =
        _mm_unpacklo_epi8(_mm_cvtsi32_si128((int)color), _mm_setzero_si128());
    RunFrame frame;
    if (H > 0) {
        frame.bits = bits;
        frame.stepA = stepA;
        frame.stepJ = stepJ;
        frame.minorStep = minorStep;
        frame.ahead = ahead;
        frame.r2 = r2;
        frame.scale = scale;
        frame.aHi = aHi;
        frame.aWhole = WholeUpTo(r, aHi, std::max(jLo, minorFloor), A_IS_U ? H : H + 1, H);
        frame.colorLanes = _mm_unpacklo_epi8(_mm_set1_epi32((int)color), _mm_setzero_si128());
        frame.reach8 = _mm_set1_epi16((short)reach8);
    }
#endif
    // taken: the place was reached by a run of whole windows and is not drawn yet.
    bool taken = false;
    for (bool first = true;; first = false) {
        if (!first && !taken) {
            if (w.a >= aHi)
                break;
            const int before = w.j;
            WalkStep(&w, stepA, stepJ);
            const int falls = before - w.j;
            start.left -= start.perStep + falls * start.perFall;
            finish.left -= finish.perStep + falls * finish.perFall;
        }
        taken = false;
        const int a = w.a, jc = w.j;
        // The pixels the ring will blend some columns on: a row of memory across the
        // window along the sides, a few rows above and below along the top and bottom.
        Prefetch(bits + w.offset + ahead);
        if (A_IS_U) {
            Prefetch(bits + w.offset + ahead + h * minorStep);
            Prefetch(bits + w.offset + ahead - h * minorStep);
        }
        const int own = A_IS_U ? a : a + 1;   // the lowest minor this octant owns
        if (jc + h < own)
            break;   // the ring has left the octant
        int jA = std::max({jc - h, own, minorFloor, jLo});
        int jB = std::min(jc + h, jHi);
        if (jA > jB) {
            if (jc + h < jLo)
                break;   // the minor only falls: the ring has left the surface
            continue;
        }
        uint32_t f = 256;
        if (fading && (start.left < 0 || finish.left < 0)) {
            // The ends' factors are 1 at half a pixel inside their rays; with the rounded
            // minor, which is within half a pixel of the exact one, at a whole pixel.
            double uc = su * (A_IS_U ? a : (double)jc), vc = sv * (A_IS_U ? (double)jc : a);
            bool nearStart = false, nearEnd = false;
            if (walk.fadeStart && start.left < 0) {
                double t = d0x * vc - d0y * uc;
                nearStart = t < 1.0 + 1e-6;
                start.left = nearStart ? -1 : EndBudget(t - (1.0 + 1e-6));
            }
            if (walk.fadeEnd && finish.left < 0) {
                double t = uc * d1y - vc * d1x;
                nearEnd = t < 1.0 + 1e-6;
                finish.left = nearEnd ? -1 : EndBudget(t - (1.0 + 1e-6));
            }
            if (nearStart | nearEnd) {
                double m = std::sqrt((double)std::max(0LL, r2 - (long long)a * a));
                double u = su * (A_IS_U ? a : m), v = sv * (A_IS_U ? m : a);
                double k = 256.0;
                if (nearStart)
                    k *= Clamp01(d0x * v - d0y * u + 0.5);
                if (nearEnd)
                    k *= Clamp01(u * d1y - v * d1x + 0.5);
                if (k <= 0.0)
                    continue;
                f = (uint32_t)(k + 0.5);
            }
        }
#if defined(__SSE2__)
        if (H > 0 && f == 256 && jA == jc - H && jB == jc + H) {
            // Along the sides, the runs of four the window is blended in must lie inside
            // the surface's columns.
            const int x = cx + su * jc, beyond = 4 * ((2 * H + 4) / 4) - 1 - H;
            const bool inside = A_IS_U || (su > 0 ? x + beyond < s.x1 : x - beyond >= s.x0);
            if (inside) {
                const int most = frame.aWhole - a;
                const int steps = std::min(WatchSteps(start, r, a, jc, most),
                                           WatchSteps(finish, r, a, jc, most));
                // The window's pixels run leftwards as the minor grows along the sides, as
                // a grows along the top and bottom.
                RunEnd end;
#if defined(WIDE_WALK)
                if constexpr (WIDE && !A_IS_U && H > 0)
                    end = su > 0 ? RunSidesWide<H, false>(&w, frame, steps)
                                 : RunSidesWide<H, true>(&w, frame, steps);
                else if constexpr (WIDE && H > 0)
                    end = su > 0 ? RunTopWide<H, false>(&w, frame, steps)
                                 : RunTopWide<H, true>(&w, frame, steps);
                else
#endif
                    end = su > 0 ? RunWholeWindows<A_IS_U, H, false>(&w, frame, steps)
                                 : RunWholeWindows<A_IS_U, H, true>(&w, frame, steps);
                if (end == RunFinished)
                    break;
                const long long stepped = w.a - a, falls = jc - w.j;
                start.left -= stepped * start.perStep + falls * start.perFall;
                finish.left -= stepped * finish.perStep + falls * finish.perFall;
                taken = true;
                continue;
            }
        }
#endif
        if (H > 0 && f == 256 && jA == jc - H && jB == jc + H) {
            // The whole window, a fixed number of pixels: its first at minor jc - H.
            // The distances times the scale, stepped by additions from the first.
            long long es = (w.e - (2LL * jc - H) * H) * scale;
            long long step = (2LL * jA + 1) * scale;
            uint32_t* p = bits + w.offset - H * minorStep;
            for (int i = 0; i < 2 * H + 1; i++, p += minorStep) {
#if defined(__SSE2__)
                *p = BlendLanes(*p, colorLanes, ScaledRingAlpha(es, reach8));
#else
                *p = GdiBlend(*p, color, ScaledRingAlpha(es, reach8));
#endif
                es += step;
                step += 2 * scale;
            }
            continue;
        }
        long long e = w.e + (long long)(jA - jc) * (jA + jc);
        uint32_t* p = bits + w.offset + (ptrdiff_t)(jA - jc) * minorStep;
        for (int j = jA; j <= jB; j++, p += minorStep) {
            uint32_t alpha = RingAlpha(e, scale, reach8);
            if (f < 256)
                alpha = (alpha * f + 128) >> 8;
#if defined(__SSE2__)
            *p = BlendLanes(*p, colorLanes, alpha);
#else
            *p = GdiBlend(*p, color, alpha);
#endif
            e += 2 * j + 1;
        }
    }
}

template <bool WIDE>
WALK_INLINE void WalkSmoothAny(const GdiSurface& s, const GdiArcShape& shape,
                               const GdiArcWalk& walk)
{
    const Octant& o = OCTANTS[walk.octant];
    const double reach = shape.width * 0.5 + 0.5;
    WalkLimits l;
    if (!LimitsOf(s, shape, o, 0, 0, reach, walk, &l))
        return;
    if (shape.width == 1) {
        if (o.aIsU)
            WalkSmoothIn<true, 1, WIDE>(s, shape, walk, o, l, reach);
        else
            WalkSmoothIn<false, 1, WIDE>(s, shape, walk, o, l, reach);
    } else if (shape.width == 2) {
        if (o.aIsU)
            WalkSmoothIn<true, 2, WIDE>(s, shape, walk, o, l, reach);
        else
            WalkSmoothIn<false, 2, WIDE>(s, shape, walk, o, l, reach);
    } else {
        if (o.aIsU)
            WalkSmoothIn<true, 0, WIDE>(s, shape, walk, o, l, reach);
        else
            WalkSmoothIn<false, 0, WIDE>(s, shape, walk, o, l, reach);
    }
}

// The walk built twice: for any x86-64 processor, and with the wider instructions of those
// that have them (the same operations on 128-bit lanes, each taking three registers, so
// fewer copies between them), chosen when the processor is known; the pictures are the same.
void WalkSmoothBaseline(const GdiSurface& s, const GdiArcShape& shape, const GdiArcWalk& walk)
{
    WalkSmoothAny<false>(s, shape, walk);
}

bool allowWide = true;

#if defined(__x86_64__) && defined(__GNUC__)
__attribute__((target("avx2"))) void WalkSmoothWide(const GdiSurface& s, const GdiArcShape& shape,
                                                    const GdiArcWalk& walk)
{
    WalkSmoothAny<true>(s, shape, walk);
}

void WalkSmooth(const GdiSurface& s, const GdiArcShape& shape, const GdiArcWalk& walk)
{
    static const bool wide = __builtin_cpu_supports("avx2");
    if (wide && allowWide)
        WalkSmoothWide(s, shape, walk);
    else
        WalkSmoothBaseline(s, shape, walk);
}
#else
void WalkSmooth(const GdiSurface& s, const GdiArcShape& shape, const GdiArcWalk& walk)
{
    WalkSmoothBaseline(s, shape, walk);
}
#endif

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

void GdiAllowWideWalk(bool on)
{
    allowWide = on;
}
