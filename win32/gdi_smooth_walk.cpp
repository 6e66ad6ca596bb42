// The rasteriser's antialiased arc walk: each octant's pixels across the pen's ring, built
// for any x86-64 processor and again for those with the wider vector instructions.
#include "win32/gdi_walk.h"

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

using namespace gdi_walk;

namespace {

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
#endif

}  // namespace

#if defined(__x86_64__) && defined(__GNUC__)
void gdi_walk::WalkSmooth(const GdiSurface& s, const GdiArcShape& shape, const GdiArcWalk& walk)
{
    static const bool wide = __builtin_cpu_supports("avx2");
    if (wide && allowWide)
        WalkSmoothWide(s, shape, walk);
    else
        WalkSmoothBaseline(s, shape, walk);
}
#else
void gdi_walk::WalkSmooth(const GdiSurface& s, const GdiArcShape& shape, const GdiArcWalk& walk)
{
    WalkSmoothBaseline(s, shape, walk);
}
#endif

void GdiAllowWideWalk(bool on)
{
    allowWide = on;
}
