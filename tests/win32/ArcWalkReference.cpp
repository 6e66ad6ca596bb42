// The aliased arcs' walk at scale 1 as it stood before its faster loops, with the planning it
// drew from, kept unchanged under other names as the reference the arc walk test compares
// every pixel and every plan with.
//
// Arcs are walked octant by octant along their major axis (one column or one row per step),
// one pixel (or the pen's square) per step at the circle's rounded minor.
#include <algorithm>
#include <cmath>
#include <cstddef>

#include "win32/gdi_raster.h"

namespace {

#define WALK_INLINE inline __attribute__((always_inline))

const double PI = 3.141592653589793;
const double DEGREE = PI / 180.0;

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

bool LimitsOf(const GdiSurface& s, const GdiArcShape& shape, const Octant& o, int stampLo,
              int stampHi, double reach, const GdiArcWalk& walk, WalkLimits* l)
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
    // The minor range bounds the major one: a^2 + j^2 lies within the pen's ring.
    double r = shape.r;
    double inner = std::max(0.0, r - reach - 1.0), outer = r + reach + 1.0;
    double jh = jHi + 1.0, jl = std::max(0.0, jLo - 1.0);
    double low = inner * inner - jh * jh, high = outer * outer - jl * jl;
    if (high < 0)
        return false;
    aLo = std::max({aLo, walk.aFrom, 0});
    aHi = std::min(aHi, walk.aTo);
    // The square roots only where they can bind: sqrt(low) <= aLo + 1 cannot raise aLo,
    // sqrt(high) >= aHi cannot lower aHi (the squares are exact, the roots rounded
    // correctly, so the comparisons agree with the roots').
    if (low > 0 && low > (aLo + 1.0) * (aLo + 1.0))
        aLo = std::max(aLo, (int)std::sqrt(low) - 1);
    if (high < (double)aHi * aHi || aHi < 0)
        aHi = std::min(aHi, (int)std::sqrt(high) + 1);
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

// The walk's place on the circle: the major coordinate a, the rounded minor j with
// excess = 4 (r^2 - a^2) - (2j - 1)^2 kept up to date, and the pixel's offset
// in memory, all moved by additions. The minor falls by at most one a step inside an
// octant, so that step is taken without a branch, as a mask over both outcomes: kept less
// one, the excess falls below zero exactly when the minor falls, and its sign, shifted
// across the word, is the mask, so the loop-carried work is a subtraction, a shift, an
// "and" and an addition. The rare second step at the diagonal takes the loop after it.
// The minor's own fall stops at zero only where the walk may reach it (GUARD).
struct WalkPlace {
    int a, j;
    long long below;   // excess - 1
    long long da, dj;  // da = 8a - 4 at the next a, dj = 8 (j - 1)
    ptrdiff_t offset;
    int x, y;
    long long e;       // a^2 + j^2 - r^2, for the antialiased ring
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

template <bool TRACK_XY, bool GUARD, bool TRACK_E = false>
WALK_INLINE void WalkStep(WalkPlace* w, ptrdiff_t stepA, ptrdiff_t stepJ, int xA, int yA, int xJ, int yJ)
{
    w->a++;
    w->da += 8;
    if (TRACK_E)
        w->e += 2LL * w->a - 1;
    long long t = w->below - w->da;   // excess after the a step, less one
    long long m = t >> 63;            // all ones when the minor falls
    if (GUARD)
        m &= -(long long)(w->j > 0);
    w->below = t + (m & w->dj);
    w->dj -= m & 8;
    if (TRACK_E)
        w->e += m & (1 - 2LL * w->j);
    w->j += (int)m;
    w->offset += stepA + (m & stepJ);
    if (TRACK_XY) {
        w->x += xA + ((int)m & xJ);
        w->y += yA + ((int)m & yJ);
    }
    if (w->below < 0) {
        while (w->below < 0 && w->j > 0) {
            --w->j;
            w->below += 8LL * w->j;
            w->offset += stepJ;
            if (TRACK_E)
                w->e -= 2LL * w->j + 1;
            if (TRACK_XY) {
                w->x += xJ;
                w->y += yJ;
            }
        }
        w->dj = 8LL * (w->j - 1);
    }
}

// An aliased walk: one pixel (or stamp) per step of a, at the circle's rounded minor.
// W is the pen's width when 1 or 2 (a 2-pixel pen's stamp is the pixel and the three to
// its right and below), else 0. The minor j stays at least 1 while the walk is in its
// octant (j >= a, and j = r at a = 0), so every pixel it reaches is the octant's own.
template <bool A_IS_U, int W>
void WalkAliasedIn(const GdiSurface& s, const GdiArcShape& shape, const Octant& o,
                   const WalkLimits& l, int lo)
{
    const int cx = shape.cx, cy = shape.cy, su = o.su, sv = o.sv, width = shape.width;
    const uint32_t color = shape.color;
    const int jLo = l.jLo, jHi = l.jHi, aHi = l.aHi;
    const int past = A_IS_U ? 0 : 1;   // j - a below this: past the diagonal
    // In locals: the pixel stores could otherwise alias the surface's fields.
    uint32_t* const bits = s.bits;
    const ptrdiff_t stride = s.stride;
    // The steps of x and y along a, and for the minor falling by one.
    const int xA = A_IS_U ? su : 0, yA = A_IS_U ? 0 : -sv;
    const int xJ = A_IS_U ? 0 : -su, yJ = A_IS_U ? sv : 0;
    const ptrdiff_t stepA = xA + yA * stride, stepJ = xJ + yJ * stride;
    const ptrdiff_t ahead = PREFETCH_STEPS * stepA;
    // A 2-pixel stamp wholly inside the surface: its top-left in [x0, x1 - 2] x [y0, y1 - 2].
    const unsigned xSpan = (unsigned)(s.x1 - 2 - s.x0), ySpan = (unsigned)(s.y1 - 2 - s.y0);
    const int sx0 = s.x0, sy0 = s.y0;
    const bool roomy = s.x1 - s.x0 >= 2 && s.y1 - s.y0 >= 2;
    WalkPlace w;
    StartPlace(&w, shape.r, l.aLo);
    w.x = A_IS_U ? cx + su * w.a : cx + su * w.j;
    w.y = A_IS_U ? cy - sv * w.j : cy - sv * w.a;
    w.offset = (ptrdiff_t)w.y * stride + w.x;
    for (;;) {
        if (w.j - w.a < past)
            return;   // past the diagonal: the rest belongs to the next octant
        if (w.j <= jHi) {
            if (w.j < jLo)
                return;   // the minor only falls: the walk has left the surface's rows
            if (W == 1) {
                bits[w.offset] = color;   // the limits keep it inside
                Prefetch(bits + w.offset + ahead);
            } else if (W == 2 && roomy && (unsigned)(w.x - sx0) <= xSpan
                       && (unsigned)(w.y - sy0) <= ySpan) {
                uint32_t* p = bits + w.offset;
                p[0] = color;
                p[1] = color;
                p[stride] = color;
                p[stride + 1] = color;
                Prefetch(p + ahead);
                Prefetch(p + ahead + stride);
            } else {
                StampInside(s, w.x, w.y, width, lo, color);
            }
        }
        if (w.a >= aHi)
            return;
        WalkStep<W != 1, false>(&w, stepA, stepJ, xA, yA, xJ, yJ);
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
    if (!LimitsOf(s, shape, o, lo, hi, 0.5 + width, walk, &l))
        return;
    if (o.aIsU) {
        if (width == 1)
            WalkAliasedIn<true, 1>(s, shape, o, l, lo);
        else if (width == 2)
            WalkAliasedIn<true, 2>(s, shape, o, l, lo);
        else
            WalkAliasedIn<true, 0>(s, shape, o, l, lo);
    } else {
        if (width == 1)
            WalkAliasedIn<false, 1>(s, shape, o, l, lo);
        else if (width == 2)
            WalkAliasedIn<false, 2>(s, shape, o, l, lo);
        else
            WalkAliasedIn<false, 0>(s, shape, o, l, lo);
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
    a = std::fmod(a, 360.0);
    if (a < 0)
        a += 360.0;
    *start = a;
    *sweep = sw;
}

// The cosines and sines of the normalised start and end: from the caller's values of its
// own start and end angles when given, else computed.
void EndRays(double start, double sweep, double sweepGiven, const double* ends, double* c0,
             double* s0, double* c1, double* s1)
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

int ReferencePlanArc(int r, double startDegrees, double sweepDegrees, int width, bool antialias,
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
        auto atBound = [&](double theta, double* major, double* minor) {
            bool onAxis = GdiRound(theta / 45.0) % 2 == 0;
            *major = onAxis ? 0.0 : (double)limit;
            *minor = onAxis ? r : diagonal;
        };
        if (fromOctant) {
            atBound(from, &aFrom, &jFrom);
        } else {
            aFrom = r * std::fabs(o.aIsU ? c0 : s0);
            jFrom = r * std::fabs(o.aIsU ? s0 : c0);
        }
        if (toOctant) {
            atBound(to, &aTo, &jTo);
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

void ReferenceDrawAliasedWalks(const GdiSurface& s, const GdiArcShape& shape,
                               const GdiArcWalk* walks, int count)
{
    if (shape.r <= 0)
        return;
    // The surface's rows as v: a walk outside them is passed over at once.
    const int vLow = shape.cy - (s.y1 - 1), vHigh = shape.cy - s.y0;
    for (int i = 0; i < count; i++) {
        if (walks[i].vMax < vLow || walks[i].vMin > vHigh)
            continue;
        WalkAliased(s, shape, walks[i]);
    }
}
