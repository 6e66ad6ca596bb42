// The geometry of one curved arc, computed for every arc on every paint.
//
// The circle of an arc has the chord as its radius and its centre at the apex of
// the equilateral triangle on the right of the tail-to-head direction; the arc is
// the 60 degrees between the whole-degree circle points nearest the tail and the
// head. Start at ComputeArcGeometry.
//
// Speed: the largest graph has 9702 arcs, each needing two nearest-angle searches.
// Done as a plain scan that is 720 sine/cosine pairs per arc, about a tenth of a
// second per repaint. Here the whole-degree cosines and sines come from tables
// filled with the very same expression the scan would evaluate (so the same
// doubles), and NearestCircleAngle scores only a few angles around the point's
// direction, stopping when a bound proves that no angle outside them can score as
// well (see SearchFromGuess). Every result is the one the full scan gives.
#include "draw/ArcGeometry.h"

#include <limits.h>
#include <math.h>
#include <stdlib.h>

static const double PI = 3.141592653589793;
static const double SQRT3 = 1.7320508075688772;

// The search starts its best score here; a circle point must score below it to count.
#define START_SCORE 10000

// Whole-degree angles the tables hold: the 360 search angles and the label
// angles, which lie 30 degrees either side of a start angle (-30..389).
#define TABLE_FIRST_DEGREE (-30)
#define TABLE_LAST_DEGREE 389
#define TABLE_SIZE (TABLE_LAST_DEGREE - TABLE_FIRST_DEGREE + 1)

// The fast search is used when centre, point and radius are within this many
// pixels of the origin; the rounding-error margin of its bound is sized for it.
// Beyond it (positions far outside any window) the full scan runs instead.
#define FAST_LIMIT 16777216

// Filled on first use; the program has one thread.
static double CosTable[TABLE_SIZE];
static double SinTable[TABLE_SIZE];
static bool TablesReady;

static void FillTables(void)
{
    for (int degrees = TABLE_FIRST_DEGREE; degrees <= TABLE_LAST_DEGREE; degrees++) {
        // The angle in radians exactly as a whole-degree angle is always converted:
        // doubled, times pi, divided by 360.
        double radians = 2 * degrees * PI / 360;
        CosTable[degrees - TABLE_FIRST_DEGREE] = cos(radians);
        SinTable[degrees - TABLE_FIRST_DEGREE] = sin(radians);
    }
    TablesReady = true;
}

static inline void EnsureTables(void)
{
    if (!TablesReady)
        FillTables();
}

void WholeDegreeCosSin(int degrees, double* cosine, double* sine)
{
    EnsureTables();
    if (degrees < TABLE_FIRST_DEGREE || degrees > TABLE_LAST_DEGREE) {
        double radians = 2 * degrees * PI / 360;
        *cosine = cos(radians);
        *sine = sin(radians);
        return;
    }
    *cosine = CosTable[degrees - TABLE_FIRST_DEGREE];
    *sine = SinTable[degrees - TABLE_FIRST_DEGREE];
}

// Truncation toward zero into a signed 32-bit pixel coordinate. Only positions far
// outside any window give values beyond that range; they are clamped (NaN gives 0)
// rather than converted with undefined behaviour.
static inline int TruncateToInt(double v)
{
    if (v > -2147483649.0 && v < 2147483648.0)
        return (int)v;
    if (v >= 2147483648.0)
        return INT_MAX;
    if (v <= -2147483649.0)
        return INT_MIN;
    return 0;
}

static inline unsigned int TruncateToUnsigned(double v)
{
    if (v >= 0 && v < 4294967296.0)
        return (unsigned int)v;
    return v >= 4294967296.0 ? UINT_MAX : 0;
}

int ArrowTipSweep(double radius)
{
    double q = 10800 / (PI * radius);
    if (q < 30)
        return q > -2147483648.0 ? (int)q : INT_MIN;   // only a negative radius gives q < 0
    return 30;   // also radius 0 (q infinite) and q not a number
}

// The body sweep for a tip of T degrees; ArcBodySweep with the tip already known.
static inline int BodySweepWithTip(int a, int b, int tip)
{
    int p = a + 60 <= 360 ? a + 60 : a - 300;
    int m = a >= 60 ? a - 60 : 420 - a;
    // Plain differences of the numbers, not distances around the circle;
    // a tie goes clockwise.
    if (abs(m - b) > abs(p - b))
        return 60 - tip;
    return tip - 60;
}

int ArcBodySweep(int startAngle, int endAngle, double radius)
{
    return BodySweepWithTip(startAngle, endAngle, ArrowTipSweep(radius));
}

// The full scan of the 360 whole-degree circle points, from the tables. A point
// whose coordinates do not fit a 32-bit pixel never scores; that only happens for
// positions far outside any window. When no point scores below START_SCORE the
// result is 0.
static int FullScan(int circleX, int circleY, double radius, int pointX, int pointY)
{
    long long best = START_SCORE;
    int result = 0;
    for (int i = 0; i < 360; i++) {
        double x = circleX + radius * CosTable[i - TABLE_FIRST_DEGREE];
        double y = circleY - radius * SinTable[i - TABLE_FIRST_DEGREE];
        if (!(x > -2147483649.0 && x < 2147483648.0 && y > -2147483649.0 && y < 2147483648.0))
            continue;
        long long dx = (long long)(int)x - pointX;
        long long dy = (long long)(int)y - pointY;
        long long score = llabs(dx) > llabs(dy) ? llabs(dx) : llabs(dy);
        if (score < best) {
            best = score;
            result = i;
        }
    }
    return result;
}

// The direction of (dx, dy), y upwards, in degrees 0..360, to within 0.22 degree:
// atan t is about t (pi/4 + 0.273 (1 - t)) on the first octant. It is only a first
// guess: the search checks it and stays exact whatever the guess.
static inline double ApproxDirectionDegrees(double dx, double dy)
{
    double ax = fabs(dx), ay = fabs(dy);
    double lo = ax < ay ? ax : ay, hi = ax < ay ? ay : ax;
    double t = lo / hi;
    double degrees = t * (45.0 + 15.64 * (1 - t));
    degrees = ay > ax ? 90 - degrees : degrees;
    degrees = dx < 0 ? 180 - degrees : degrees;
    degrees = dy < 0 ? 360 - degrees : degrees;
    return degrees;
}

// A circle point's search key: its score, capped at START_SCORE (a point must score
// below that to count, so a higher score never matters), above its angle, so that
// the smaller key is the lower score and, among equal scores, the smaller angle.
#define KEY_SHIFT 9

static inline int WrapAngle(int i)
{
    return i < 0 ? i + 360 : i >= 360 ? i - 360 : i;
}

// The circle point at whole degree i, unrounded, as the scan computes it.
struct CirclePoint {
    double x, y;
};

static inline CirclePoint PointAt(double cx, double cy, double r, int i)
{
    CirclePoint p = { cx + r * CosTable[i - TABLE_FIRST_DEGREE],
                      cy - r * SinTable[i - TABLE_FIRST_DEGREE] };
    return p;
}

static inline int KeyOf(CirclePoint p, int px, int py, int i)
{
    int dx = (int)p.x - px;
    int dy = (int)p.y - py;
    dx = dx < 0 ? -dx : dx;
    dy = dy < 0 ? -dy : dy;
    int score = dx > dy ? dx : dy;
    score = score < START_SCORE ? score : START_SCORE;
    return score << KEY_SHIFT | i;
}

static inline double Distance2(CirclePoint p, int px, int py)
{
    double ex = p.x - px, ey = p.y - py;
    return ex * ex + ey * ey;
}

// The squared distance that both neighbours of the scored window must reach for
// the window's best key to be the full scan's: sqrt 2 (B + 1) and a margin.
static inline double Reach2(int bestKey)
{
    double reach = 1.4142135623730951 * ((bestKey >> KEY_SHIFT) + 1) + 1e-6;
    return reach * reach;
}

static inline int ResultOf(int bestKey)
{
    return (bestKey >> KEY_SHIFT) < START_SCORE ? bestKey & ((1 << KEY_SHIFT) - 1) : 0;
}

// The full scan's result, from a few angles around the point's direction.
//
// Why it is the same: let phi be the exact direction of the point p from the
// centre c, at distance rho. The exact circle point Q at angle a has
// |Q - p|^2 = (r - rho)^2 + 4 r rho sin^2((a - phi) / 2), which grows with the
// angular distance |a - phi| up to 180 degrees. The scored window lo..hi is
// such that phi lies strictly between its two unscored neighbours lo - 1 and
// hi + 1 (checked below with cross products, so the direction estimate need not
// be trusted). The unscored angles run round the circle from hi + 1 to lo - 1
// on the side away from phi, so their exact points are at least
// min(|Q(lo - 1) - p|, |Q(hi + 1) - p|) from p. A point's score, the larger
// coordinate difference after truncation, exceeds its Chebyshev distance
// minus 1, and the Chebyshev distance is at least the Euclidean one over
// sqrt 2. So when both neighbours lie at least sqrt 2 (B + 1) from p, with B
// the best score in the window, every unscored angle scores more than B: it
// can neither beat B nor tie it, and the smallest-angle rule for ties is
// decided inside the window. Otherwise the window grows on each side that
// fails; at 360 angles it is the full scan.
//
// Within FAST_LIMIT the rounding errors of the computed points and distances stay
// below 1e-7 pixel; the bound is tested with a margin of 1e-6 pixel.
//
// The window starts as k - 1..k + 1 around the guess k; the search returns -1,
// having decided nothing, when phi is not between k - 2 and k + 2. Inlined into the arc computation, whose
// two searches then overlap.
__attribute__((always_inline)) static inline int SearchFromGuess(int k, int circleX, int circleY,
                                                                 double r, int pointX, int pointY)
{
    double cx = circleX, cy = circleY;
    double dx = (double)pointX - cx, dy = cy - (double)pointY;   // y upwards
    bool atCentre = dx == 0 && dy == 0;

    // The window k - 1..k + 1 and its neighbours k - 2 and k + 2.
    int below = WrapAngle(k - 2), lo = WrapAngle(k - 1);
    int hi = WrapAngle(k + 1), above = WrapAngle(k + 2);
    CirclePoint belowPoint = PointAt(cx, cy, r, below);
    CirclePoint abovePoint = PointAt(cx, cy, r, above);
    int keyLo = KeyOf(PointAt(cx, cy, r, lo), pointX, pointY, lo);
    int keyK = KeyOf(PointAt(cx, cy, r, k), pointX, pointY, k);
    int keyHi = KeyOf(PointAt(cx, cy, r, hi), pointX, pointY, hi);
    int best = keyLo < keyK ? keyLo : keyK;
    best = best < keyHi ? best : keyHi;

    // phi lies strictly between the neighbours, 4 degrees apart, when the point is
    // counter-clockwise of the one and clockwise of the other. A point at the centre
    // is equally far from every circle point, so any window will do.
    double tolerance = (fabs(dx) + fabs(dy)) * 1e-12;
    const double* cosine = CosTable - TABLE_FIRST_DEGREE;
    const double* sine = SinTable - TABLE_FIRST_DEGREE;
    double crossBelow = cosine[below] * dy - sine[below] * dx;
    double crossAbove = dx * sine[above] - dy * cosine[above];
    if (!atCentre && !(crossBelow > tolerance && crossAbove > tolerance))
        return -1;

    double belowDistance2 = Distance2(belowPoint, pointX, pointY);
    double aboveDistance2 = Distance2(abovePoint, pointX, pointY);
    int count = 3;
    for (;;) {
        double reach2 = Reach2(best);
        bool belowFar = belowDistance2 >= reach2;
        bool aboveFar = aboveDistance2 >= reach2;
        if (belowFar && aboveFar)
            break;
        if (!belowFar) {
            int key = KeyOf(belowPoint, pointX, pointY, below);
            best = key < best ? key : best;
            if (++count == 360)
                break;
            below = WrapAngle(below - 1);
            belowPoint = PointAt(cx, cy, r, below);
            belowDistance2 = Distance2(belowPoint, pointX, pointY);
        }
        if (!aboveFar) {
            int key = KeyOf(abovePoint, pointX, pointY, above);
            best = key < best ? key : best;
            if (++count == 360)
                break;
            above = WrapAngle(above + 1);
            abovePoint = PointAt(cx, cy, r, above);
            aboveDistance2 = Distance2(abovePoint, pointX, pointY);
        }
    }
    return ResultOf(best);
}

// The whole degree nearest the direction of (dx, dy), y upwards; 0 for no direction.
static inline int DirectionToAngle(double dx, double dy)
{
    if (dx == 0 && dy == 0)
        return 0;
    int k = (int)(ApproxDirectionDegrees(dx, dy) + 0.5);
    return k >= 360 ? k - 360 : k;
}

// Whether the fast search's rounding margin holds for these arguments.
static inline bool CoordinateInFastRange(int v)
{
    return (unsigned int)v + FAST_LIMIT <= 2u * FAST_LIMIT;
}

static inline bool InFastRange(int circleX, int circleY, double radius, int pointX, int pointY)
{
    return radius > 0 && radius <= FAST_LIMIT && CoordinateInFastRange(circleX)
           && CoordinateInFastRange(circleY) && CoordinateInFastRange(pointX)
           && CoordinateInFastRange(pointY);
}

// The search from the direction seen from the searched centre itself, whose guess
// always passes the check except in degenerate rounding; the full scan covers that.
static int SearchAroundDirection(int circleX, int circleY, double r, int pointX, int pointY)
{
    int k = DirectionToAngle((double)pointX - circleX, (double)circleY - pointY);
    int result = SearchFromGuess(k, circleX, circleY, r, pointX, pointY);
    return result >= 0 ? result : FullScan(circleX, circleY, r, pointX, pointY);
}

int NearestCircleAngle(int circleX, int circleY, double radius, int pointX, int pointY)
{
    EnsureTables();
    if (radius == 0)
        return 0;   // every circle point is the centre: angle 0 scores first
    if (InFastRange(circleX, circleY, radius, pointX, pointY))
        return SearchAroundDirection(circleX, circleY, radius, pointX, pointY);
    return FullScan(circleX, circleY, radius, pointX, pointY);
}

ArcGeometry ComputeArcGeometry(int tailX, int tailY, int headX, int headY)
{
    EnsureTables();
    ArcGeometry g;
    // Integer differences, sums and products are formed in 64 bits, so that positions
    // far apart cannot overflow; for any position in a window they are the 32-bit values.
    long long dxl = (long long)tailX - headX;
    long long dyl = (long long)tailY - headY;
    double d2 = (double)dxl * (double)dxl + (double)dyl * (double)dyl;
    double d = sqrt(d2);
    double h = sqrt(d * d - 0.25 * d * d);
    double mx = 0.5 * (double)((long long)tailX + headX);
    double my = 0.5 * (double)((long long)tailY + headY);
    double cx;
    if (tailY == headY) {
        cx = mx;   // a level chord: the perpendicular bisector is vertical
    } else {
        double dxHeadTail = (double)((long long)headX - tailX);
        double s = (double)dxl / (double)((long long)headY - tailY);
        double cross = (double)((long long)headX * tailY - (long long)tailX * headY);
        cx = (d2 * SQRT3 * 0.5 + cross + s * mx * dxHeadTail + my * (double)dxl)
             / ((double)dyl + s * dxHeadTail);
    }
    // The absolute value guards against a tiny negative difference.
    double t = sqrt(fabs(h * h - (cx - mx) * (cx - mx)));
    double cy = tailX < headX ? my + t : my - t;

    g.centreX = cx;
    g.centreY = cy;
    g.circleX = TruncateToInt(cx);
    g.circleY = TruncateToInt(cy);
    g.radius = d;
    g.radiusPixels = TruncateToUnsigned(d);
    // Seen from the exact centre the head lies 60 degrees counter-clockwise of the
    // chord's direction and the tail 120: first guesses for the searches, known
    // before the centre is (the searches check them).
    int chordAngle = DirectionToAngle((double)((long long)headX - tailX),
                                      (double)((long long)tailY - headY));
    int headGuess = chordAngle + 60 >= 360 ? chordAngle - 300 : chordAngle + 60;
    int tailGuess = headGuess + 60 >= 360 ? headGuess - 300 : headGuess + 60;
    if (InFastRange(g.circleX, g.circleY, d, tailX, tailY)
        && CoordinateInFastRange(headX) && CoordinateInFastRange(headY)) {
        g.startAngle = SearchFromGuess(tailGuess, g.circleX, g.circleY, d, tailX, tailY);
        if (g.startAngle < 0)
            g.startAngle = SearchAroundDirection(g.circleX, g.circleY, d, tailX, tailY);
        g.headAngle = SearchFromGuess(headGuess, g.circleX, g.circleY, d, headX, headY);
        if (g.headAngle < 0)
            g.headAngle = SearchAroundDirection(g.circleX, g.circleY, d, headX, headY);
    } else {
        g.startAngle = NearestCircleAngle(g.circleX, g.circleY, d, tailX, tailY);
        g.headAngle = NearestCircleAngle(g.circleX, g.circleY, d, headX, headY);
    }
    int tip = ArrowTipSweep(d);
    g.bodySweep = BodySweepWithTip(g.startAngle, g.headAngle, tip);
    g.tipStart = g.startAngle + g.bodySweep;
    g.tipSweep = g.bodySweep > 0 ? tip : -tip;
    // The label sits in the middle of the 60 degrees, on the unrounded circle.
    int label = g.bodySweep > 0 ? g.startAngle + 30 : g.startAngle - 30;
    double labelCos = CosTable[label - TABLE_FIRST_DEGREE];
    double labelSin = SinTable[label - TABLE_FIRST_DEGREE];
    g.labelX = TruncateToInt(cx + d * labelCos);
    g.labelY = TruncateToInt(cy - d * labelSin);
    return g;
}
