// The arc geometry: the arcs worked out by hand, the sweep rules, and the fast
// code checked field by field (doubles bit for bit) against the plain reference
// on random arcs, small arcs, far positions and complete graphs on the circle.
#include <gtest/gtest.h>

#include <math.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include <random>
#include <string>
#include <thread>

#include "draw/ArcGeometry.h"
#include "graph/GraphStore.h"
#include "io/GraphFiles.h"
#include "tests/draw/ArcGeometryLiteral.h"

#ifndef ARC_RANDOM_PAIRS
#define ARC_RANDOM_PAIRS 1000000
#endif

namespace {

typedef ArcGeometry (*ArcFunction)(int, int, int, int);
typedef int (*SearchFunction)(int, int, double, int, int);

struct Implementation {
    const char* name;
    ArcFunction arc;
    SearchFunction search;
};

const Implementation IMPLEMENTATIONS[] = {
    { "fast", ComputeArcGeometry, NearestCircleAngle },
    { "reference", ComputeArcGeometryLiteral, NearestCircleAngleLiteral },
};

uint64_t Bits(double v)
{
    uint64_t b;
    memcpy(&b, &v, sizeof b);
    return b;
}

// Empty when the two agree in every field, the doubles bit for bit; else the first difference.
std::string Difference(const ArcGeometry& a, const ArcGeometry& b)
{
    char text[200];
#define SAME_DOUBLE(f)                                                           \
    if (Bits(a.f) != Bits(b.f)) {                                                \
        snprintf(text, sizeof text, #f " %.17g vs %.17g", a.f, b.f);             \
        return text;                                                             \
    }
#define SAME_INT(f)                                                              \
    if (a.f != b.f) {                                                            \
        snprintf(text, sizeof text, #f " %lld vs %lld", (long long)a.f, (long long)b.f); \
        return text;                                                             \
    }
    SAME_DOUBLE(centreX) SAME_DOUBLE(centreY) SAME_DOUBLE(radius)
    SAME_INT(circleX) SAME_INT(circleY) SAME_INT(radiusPixels)
    SAME_INT(startAngle) SAME_INT(headAngle) SAME_INT(bodySweep)
    SAME_INT(tipStart) SAME_INT(tipSweep) SAME_INT(labelX) SAME_INT(labelY)
#undef SAME_DOUBLE
#undef SAME_INT
    return std::string();
}

struct Arc {
    int tailX, tailY, headX, headY;
};

// Mismatches between fast and reference over a list of arcs, with the first one described.
struct Mismatches {
    long count;
    std::string first;
};

Mismatches CompareArcs(const Arc* arcs, long n)
{
    Mismatches m = { 0, std::string() };
    for (long i = 0; i < n; i++) {
        const Arc& a = arcs[i];
        std::string d = Difference(ComputeArcGeometry(a.tailX, a.tailY, a.headX, a.headY),
                                   ComputeArcGeometryLiteral(a.tailX, a.tailY, a.headX, a.headY));
        if (!d.empty() && m.count++ == 0)
            m.first = "(" + std::to_string(a.tailX) + "," + std::to_string(a.tailY) + ")->(" +
                      std::to_string(a.headX) + "," + std::to_string(a.headY) + "): " + d;
    }
    return m;
}

// Random arcs compared on several threads (the reference is slow); each chunk has its
// own seed, so the arcs do not depend on the machine.
Mismatches CompareRandomArcs(long total, int minCoord, int maxX, int maxY, unsigned seed)
{
    const int CHUNKS = 8;
    const long CHUNK_ARCS = 4096;
    Mismatches results[CHUNKS];
    std::thread threads[CHUNKS];
    // The program has one thread and the geometry fills its tables on first use:
    // fill them before the threads start.
    ComputeArcGeometry(0, 0, 1, 1);
    for (int c = 0; c < CHUNKS; c++) {
        threads[c] = std::thread([=, &results] {
            std::mt19937 random(seed * 1000 + c);
            std::uniform_int_distribution<int> xs(minCoord, maxX), ys(minCoord, maxY);
            Mismatches mine = { 0, std::string() };
            static thread_local Arc arcs[CHUNK_ARCS];
            for (long done = 0; done < total / CHUNKS; done += CHUNK_ARCS) {
                long n = total / CHUNKS - done < CHUNK_ARCS ? total / CHUNKS - done : CHUNK_ARCS;
                for (long i = 0; i < n; i++) {
                    arcs[i].tailX = xs(random);
                    arcs[i].tailY = ys(random);
                    arcs[i].headX = xs(random);
                    arcs[i].headY = ys(random);
                }
                Mismatches part = CompareArcs(arcs, n);
                if (part.count > 0 && mine.count == 0)
                    mine.first = part.first;
                mine.count += part.count;
            }
            results[c] = mine;
        });
    }
    Mismatches all = { 0, std::string() };
    for (int c = 0; c < CHUNKS; c++) {
        threads[c].join();
        if (results[c].count > 0 && all.count == 0)
            all.first = results[c].first;
        all.count += results[c].count;
    }
    return all;
}

// The vertex positions of a startup graph of n vertices (no arcs), from the start-up load
// itself: a startup file in a scratch directory, loaded as the program loads it.
void StartupPositions(int n, int* x, int* y)
{
    char dir[] = "/tmp/corvalen-arc-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    std::string path = std::string(dir) + "/" + StartupFileName;
    FILE* file = fopen(path.c_str(), "w");
    ASSERT_NE(file, nullptr);
    fprintf(file, "%d\n0\n", n);
    fclose(file);
    char here[4096];
    ASSERT_NE(getcwd(here, sizeof here), nullptr);
    ASSERT_EQ(chdir(dir), 0);
    LoadStartupGraph();
    ASSERT_EQ(chdir(here), 0);
    remove(path.c_str());
    rmdir(dir);
    ASSERT_EQ(Graph.slotCount, n) << "the startup file was not loaded";
    for (int k = 1; k <= n; k++) {
        x[k] = Graph.posX[k];
        y[k] = Graph.posY[k];
    }
}

}   // namespace

// ------------------------------------------------------------ cases worked out by hand

TEST(ArcGeometry, HandWorkedArcs)
{
    struct Case {
        Arc arc;
        int circleX, circleY;
        unsigned radiusPixels;
        int startAngle, headAngle, bodySweep, tipStart, tipSweep, labelX, labelY;
    } cases[] = {
        { { 100, 100, 300, 100 }, 200, 273, 200, 120, 60, -43, 77, -17, 200, 73 },
        // The label's x is 199: 200 + 200 cos 270 degrees lies a hair below 200.
        { { 300, 100, 100, 100 }, 200, -73, 200, 300, 240, -43, 257, -17, 199, 126 },
        { { 100, 100, 300, 300 }, 26, 373, 282, 75, 15, -48, 27, -12, 226, 173 },
        // A short arc: the tip is capped at 30 degrees.
        { { 200, 400, 230, 410 }, 206, 430, 31, 102, 38, -30, 72, -30, 216, 400 },
    };
    for (const Implementation& impl : IMPLEMENTATIONS) {
        for (const Case& c : cases) {
            const Arc& a = c.arc;
            SCOPED_TRACE(std::string(impl.name) + " (" + std::to_string(a.tailX) + "," +
                         std::to_string(a.tailY) + ")->(" + std::to_string(a.headX) + "," +
                         std::to_string(a.headY) + ")");
            ArcGeometry g = impl.arc(a.tailX, a.tailY, a.headX, a.headY);
            double dx = a.headX - a.tailX, dy = a.headY - a.tailY;
            // In exact arithmetic the centre is the midpoint moved by (sqrt 3)/2 of the chord,
            // turned to the right of the tail-to-head direction on screen.
            EXPECT_NEAR(g.centreX, (a.tailX + a.headX) / 2.0 - sqrt(3.0) / 2 * dy, 1e-9);
            EXPECT_NEAR(g.centreY, (a.tailY + a.headY) / 2.0 + sqrt(3.0) / 2 * dx, 1e-9);
            EXPECT_EQ(g.radius, sqrt(dx * dx + dy * dy));
            EXPECT_EQ(g.circleX, c.circleX);
            EXPECT_EQ(g.circleY, c.circleY);
            EXPECT_EQ(g.radiusPixels, c.radiusPixels);
            EXPECT_EQ(g.startAngle, c.startAngle);
            EXPECT_EQ(g.headAngle, c.headAngle);
            EXPECT_EQ(g.bodySweep, c.bodySweep);
            EXPECT_EQ(g.tipStart, c.tipStart);
            EXPECT_EQ(g.tipSweep, c.tipSweep);
            EXPECT_EQ(g.labelX, c.labelX);
            EXPECT_EQ(g.labelY, c.labelY);
        }
    }
}

TEST(ArcGeometry, CoincidentPositionsGiveAnArcOfNoLength)
{
    const int points[][2] = { { 300, 300 }, { 0, 0 }, { 770, 650 }, { -5, 7 } };
    for (const Implementation& impl : IMPLEMENTATIONS) {
        for (const auto& p : points) {
            SCOPED_TRACE(std::string(impl.name) + " at " + std::to_string(p[0]) + "," +
                         std::to_string(p[1]));
            ArcGeometry g = impl.arc(p[0], p[1], p[0], p[1]);
            EXPECT_EQ(g.centreX, p[0]);
            EXPECT_EQ(g.centreY, p[1]);
            EXPECT_EQ(g.circleX, p[0]);
            EXPECT_EQ(g.circleY, p[1]);
            EXPECT_EQ(g.radius, 0.0);
            EXPECT_EQ(g.radiusPixels, 0u);
            EXPECT_EQ(g.startAngle, 0);
            EXPECT_EQ(g.headAngle, 0);
            EXPECT_EQ(g.bodySweep, 30);
            EXPECT_EQ(g.tipStart, 30);
            EXPECT_EQ(g.tipSweep, 30);
            EXPECT_EQ(g.labelX, p[0]);
            EXPECT_EQ(g.labelY, p[1]);
        }
    }
}

TEST(ArrowTipSweep, CappedAt30AndFallingWithTheRadius)
{
    struct { double radius; int sweep; } cases[] = {
        { 114.59, 30 }, { 114.6, 29 }, { 200, 17 }, { 300, 11 }, { 0, 30 },
        { 3437, 1 }, { 3438, 0 }, { 1e9, 0 }, { NAN, 30 },
    };
    for (auto& c : cases)
        EXPECT_EQ(ArrowTipSweep(c.radius), c.sweep) << "radius " << c.radius;
}

TEST(ArcBodySweep, PlainDifferencesDecideTheDirection)
{
    // Radius 100 gives a tip of 30 degrees, so every body is 30 degrees one way or the other.
    struct { int start, end, sweep; } cases[] = {
        { 120, 60, -30 },
        { 300, 0, -30 },    // P is 360, not 0
        { 300, 359, 30 },
        { 60, 359, 30 },
        { 0, 300, -30 },    // M is 420, not 300
        { 0, 60, 30 },
        { 100, 100, -30 },  // equal distances go clockwise
    };
    for (auto& c : cases)
        EXPECT_EQ(ArcBodySweep(c.start, c.end, 100), c.sweep) << c.start << " to " << c.end;
    EXPECT_EQ(ArcBodySweep(120, 60, 200), -43);   // 60 - 17
    EXPECT_EQ(ArcBodySweep(0, 0, 0), 30);         // the arc of no length
}

TEST(NearestCircleAngle, QuarterPointsAndTheSmallerOfTiedAngles)
{
    struct { int px, py, angle; } cases[] = {
        { 400, 300, 0 }, { 300, 200, 90 }, { 200, 300, 180 }, { 300, 400, 270 },
        { 371, 229, 44 },   // 44 and 45 both score 1
    };
    for (const Implementation& impl : IMPLEMENTATIONS)
        for (auto& c : cases)
            EXPECT_EQ(impl.search(300, 300, 100, c.px, c.py), c.angle)
                << impl.name << " point " << c.px << "," << c.py;
}

TEST(NearestCircleAngle, NoScoreBelowTheStartGivesZero)
{
    // A point 20000 px from every circle point scores nowhere below 10000.
    for (const Implementation& impl : IMPLEMENTATIONS) {
        EXPECT_EQ(impl.search(0, 0, 10, 20000, 20000), 0) << impl.name;
        EXPECT_EQ(impl.search(0, 0, 10, -20000, -20000), 0) << impl.name;
        // Beyond the 32-bit range no circle point counts (converted blindly, the points
        // of angles 91..179 would all land on the searched corner and score 0).
        EXPECT_EQ(impl.search(0, 0, 1e12, -2147483647 - 1, -2147483647 - 1), 0) << impl.name;
        // Just inside: the circle point at 180 degrees, (-10, 0), scores 9999 and counts.
        EXPECT_EQ(impl.search(0, 0, 10, -10009, 0), 180) << impl.name;
    }
}

// ------------------------------------------------------------ fast against reference

TEST(ArcGeometryFast, TablesHoldTheDoublesOfTheConversion)
{
    const double pi = 3.141592653589793;
    for (int degrees = -30; degrees <= 389; degrees++) {
        double c, s;
        WholeDegreeCosSin(degrees, &c, &s);
        double radians = 2 * degrees * pi / 360;
        EXPECT_EQ(Bits(c), Bits(cos(radians))) << degrees;
        EXPECT_EQ(Bits(s), Bits(sin(radians))) << degrees;
    }
}

TEST(ArcGeometryFast, MatchesReferenceOnRandomArcsInTheDrawingArea)
{
    Mismatches m = CompareRandomArcs(ARC_RANDOM_PAIRS, 0, 770, 650, 1);
    EXPECT_EQ(m.count, 0) << "first: " << m.first;
}

TEST(ArcGeometryFast, MatchesReferenceOnEveryShortArc)
{
    // Every head within 30 px of a tail, for tails on each side of pixel-grid
    // symmetry: the short arcs, whose points are dense and whose search is widest.
    static Arc arcs[4 * 61 * 61];
    long n = 0;
    const int tails[][2] = { { 385, 325 }, { 0, 0 }, { 1, 649 }, { 770, 3 } };
    for (const auto& t : tails)
        for (int dx = -30; dx <= 30; dx++)
            for (int dy = -30; dy <= 30; dy++)
                arcs[n++] = { t[0], t[1], t[0] + dx, t[1] + dy };
    Mismatches m = CompareArcs(arcs, n);
    EXPECT_EQ(m.count, 0) << "first: " << m.first;
}

TEST(ArcGeometryFast, MatchesReferenceFarOutside)
{
    // Positions a file could hold, and far beyond, where the fast search gives way
    // to the full scan and 32-bit forms would overflow.
    Mismatches wide = CompareRandomArcs(16000, -40000, 40000, 40000, 2);
    EXPECT_EQ(wide.count, 0) << "first: " << wide.first;
    const Arc arcs[] = {
        { 20000000, 20000000, 20000100, 20000050 },
        { 16777100, 5, 16777300, 60 },   // across the fast search's range limit
        { -16777216, -16777216, -16777100, -16777000 },
        { -20000000, 5, -20000000, 90 },
        { 2147483647, 0, 2147483547, 10 },
        { -2147483647 - 1, -2147483647 - 1, -2147483647 - 1, -2147483600 },
        { 0, 0, 46340, 46340 },
        { -30000, 30000, 30000, -30000 },
    };
    Mismatches far = CompareArcs(arcs, sizeof arcs / sizeof arcs[0]);
    EXPECT_EQ(far.count, 0) << "first: " << far.first;
}

TEST(ArcGeometryFast, SearchMatchesReferenceForAnyRadiusAndPoint)
{
    // The search on its own, with points off the circle, inside it and at its centre,
    // and radii from 0 to beyond the area.
    std::mt19937 random(3);
    std::uniform_int_distribution<int> xs(-100, 870), ys(-100, 750);
    std::uniform_real_distribution<double> radii(0, 1200);
    long mismatches = 0;
    std::string first;
    for (int i = 0; i < 20000; i++) {
        int cx = xs(random), cy = ys(random), px = xs(random), py = ys(random);
        double r = i % 10 == 0 ? (double)(i % 7) : radii(random);
        if (i % 13 == 0)
            px = cx, py = cy;
        int fast = NearestCircleAngle(cx, cy, r, px, py);
        int reference = NearestCircleAngleLiteral(cx, cy, r, px, py);
        if (fast != reference && mismatches++ == 0)
            first = std::to_string(cx) + "," + std::to_string(cy) + " r " + std::to_string(r) +
                    " point " + std::to_string(px) + "," + std::to_string(py) + ": " +
                    std::to_string(fast) + " vs " + std::to_string(reference);
    }
    const double oddRadii[] = { -50, -0.0, 1e-300, 3e7, 1e12, INFINITY, NAN };
    for (double r : oddRadii) {
        int fast = NearestCircleAngle(300, 300, r, 350, 280);
        int reference = NearestCircleAngleLiteral(300, 300, r, 350, 280);
        if (fast != reference && mismatches++ == 0)
            first = "radius " + std::to_string(r) + ": " + std::to_string(fast) + " vs " +
                    std::to_string(reference);
    }
    EXPECT_EQ(mismatches, 0) << "first: " << first;
}

// The positions the comparisons below take are the startup circle's, not a graph left empty.
TEST(ArcGeometryFast, CircleLayoutIsTheStartupOne)
{
    int x[100], y[100];
    ASSERT_NO_FATAL_FAILURE(StartupPositions(4, x, y));
    const int four[][2] = { { 570, 300 }, { 300, 30 }, { 30, 299 }, { 299, 570 } };
    for (int k = 1; k <= 4; k++) {
        EXPECT_EQ(x[k], four[k - 1][0]) << k;
        EXPECT_EQ(y[k], four[k - 1][1]) << k;
    }
    ASSERT_NO_FATAL_FAILURE(StartupPositions(42, x, y));
    EXPECT_EQ(x[8], 434);
    EXPECT_EQ(y[8], 66);
}

TEST(ArcGeometryFast, MatchesReferenceOnCompleteGraphsOnTheCircle)
{
    static Arc arcs[99 * 98];
    const int sizes[] = { 2, 3, 4, 7, 12, 42, 60, 97, 98, 99 };
    for (int n : sizes) {
        int x[100], y[100];
        ASSERT_NO_FATAL_FAILURE(StartupPositions(n, x, y));
        long count = 0;
        for (int i = 1; i <= n; i++)
            for (int k = 1; k <= n; k++)
                if (i != k)
                    arcs[count++] = { x[i], y[i], x[k], y[k] };
        ASSERT_EQ(count, (long)n * (n - 1));
        Mismatches m = CompareArcs(arcs, count);
        EXPECT_EQ(m.count, 0) << "n = " << n << ", first: " << m.first;
    }
}
