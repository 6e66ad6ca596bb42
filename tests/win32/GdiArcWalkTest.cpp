// The arcs at scale 1 against the walks and planning they replaced (ArcWalkReference.cpp, and
// SmoothWalkReference.cpp for the antialiased walk, both of its builds): every pixel of many
// arcs, drawn on the whole image, clipped by each edge and painted band by band in thin bands,
// must come out the same, and the plans the same field by field.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "tests/win32/PixelDifference.h"
#include "win32/gdi_raster.h"

int ReferencePlanArc(int r, double startDegrees, double sweepDegrees, int width, bool antialias,
                     const double* ends, GdiArcShape* shape, GdiArcWalk* walks);
void ReferenceDrawAliasedWalks(const GdiSurface& s, const GdiArcShape& shape,
                               const GdiArcWalk* walks, int count);
void ReferenceDrawSmoothWalks(const GdiSurface& s, const GdiArcShape& shape,
                              const GdiArcWalk* walks, int count, bool wide);

namespace {

const int WIDTH = 200, HEIGHT = 150;

struct ArcCase {
    int cx, cy, r;
    float start, sweep;
};

// How the arc is drawn: aliased, or antialiased by the walk's 16-bit-lane build or by its
// build for the wider instructions (the same as the other where the processor lacks them).
enum Mode { ALIASED, SMOOTH, SMOOTH_WIDE };
const Mode MODES[] = {ALIASED, SMOOTH, SMOOTH_WIDE};

std::string Describe(const ArcCase& k, int pen, Mode mode)
{
    const char* names[] = {"aliased", "smooth", "smooth, wide"};
    char text[160];
    snprintf(text, sizeof text, "centre %d,%d r %d from %g sweep %g pen %d %s", k.cx, k.cy,
             k.r, k.start, k.sweep, pen, names[mode]);
    return text;
}

// A background that differs from pixel to pixel, so that a stray pixel shows.
std::vector<uint32_t> Background()
{
    std::vector<uint32_t> bits((size_t)WIDTH * HEIGHT);
    for (int y = 0; y < HEIGHT; y++)
        for (int x = 0; x < WIDTH; x++)
            bits[(size_t)y * WIDTH + x] = 0xFF000000u | (uint32_t)((x * 7) & 0xFF) << 16
                                          | (uint32_t)((y * 5) & 0xFF) << 8;
    return bits;
}

// The clip: columns x0..x1 - 1, rows y0..y1 - 1.
struct Clip {
    int x0, y0, x1, y1;
};

const uint32_t COLOR = 0xFFC02030u;

// The arc drawn on bits clipped to c, by the program's planning and walk or by the old ones.
void Draw(bool reference, const ArcCase& k, int pen, Mode mode, const Clip& c,
          std::vector<uint32_t>* bits)
{
    GdiSurface s = {bits->data(), WIDTH, c.x0, c.y0, c.x1, c.y1};
    double ends[4];
    ArcEnds(k.start, k.sweep, ends);
    GdiArcShape shape;
    GdiArcWalk walks[GDI_MAX_ARC_WALKS];
    const bool antialias = mode != ALIASED;
    const int count = (reference ? ReferencePlanArc : PlanArc)(k.r, k.start, k.sweep, pen,
                                                               antialias, ends, &shape, walks);
    shape.cx = k.cx;
    shape.cy = k.cy;
    shape.color = COLOR;
    if (reference && antialias) {
        ReferenceDrawSmoothWalks(s, shape, walks, count, mode == SMOOTH_WIDE);
    } else if (reference) {
        ReferenceDrawAliasedWalks(s, shape, walks, count);
    } else {
        GdiAllowWideWalk(mode == SMOOTH_WIDE);
        DrawArcWalks(s, shape, walks, count);
        GdiAllowWideWalk(true);
    }
}

std::vector<uint32_t> Drawn(bool reference, const ArcCase& k, int pen, Mode mode, const Clip& c)
{
    std::vector<uint32_t> bits = Background();
    Draw(reference, k, pen, mode, c, &bits);
    return bits;
}

std::string FirstDifference(const std::vector<uint32_t>& got, const std::vector<uint32_t>& want)
{
    return FirstPixelDifference(got, want, WIDTH, HEIGHT);
}

// The plans of both modes, field by field.
std::string PlanDifference(const ArcCase& k, int pen)
{
    for (bool antialias : {false, true}) {
        double ends[4];
        ArcEnds(k.start, k.sweep, ends);
        GdiArcShape got = {}, want = {};
        GdiArcWalk gotWalks[GDI_MAX_ARC_WALKS], wantWalks[GDI_MAX_ARC_WALKS];
        const int n = PlanArc(k.r, k.start, k.sweep, pen, antialias, ends, &got, gotWalks);
        const int m = ReferencePlanArc(k.r, k.start, k.sweep, pen, antialias, ends, &want, wantWalks);
        const std::string mode = antialias ? "smooth: " : "aliased: ";
        if (n != m)
            return mode + std::to_string(n) + " walks, not " + std::to_string(m);
        if (n == 0)
            continue;
        if (got.r != want.r || got.width != want.width || got.antialias != want.antialias
            || got.d0x != want.d0x || got.d0y != want.d0y || got.d1x != want.d1x
            || got.d1y != want.d1y)
            return mode + "the shapes differ";
        for (int i = 0; i < n; i++) {
            const GdiArcWalk &a = gotWalks[i], &b = wantWalks[i];
            if (a.octant != b.octant || a.fadeStart != b.fadeStart || a.fadeEnd != b.fadeEnd
                || a.aFrom != b.aFrom || a.aTo != b.aTo || a.vMin != b.vMin || a.vMax != b.vMax)
                return mode + "walk " + std::to_string(i) + " differs";
        }
    }
    return "";
}

// Inside the clip as in the whole picture, the rest untouched.
std::vector<uint32_t> Cut(const std::vector<uint32_t>& whole, const Clip& c)
{
    std::vector<uint32_t> bits = Background();
    for (int y = c.y0; y < c.y1; y++)
        for (int x = c.x0; x < c.x1; x++)
            bits[(size_t)y * WIDTH + x] = whole[(size_t)y * WIDTH + x];
    return bits;
}

// In one mode: the whole picture, then clipped and in bands.
void ExpectSamePixelsIn(Mode mode, const ArcCase& k, int pen, const std::vector<Clip>& clips)
{
    const std::string what = Describe(k, pen, mode);
    const Clip all = {0, 0, WIDTH, HEIGHT};
    const std::vector<uint32_t> want = Drawn(true, k, pen, mode, all);
    ASSERT_EQ(FirstDifference(Drawn(false, k, pen, mode, all), want), "") << what;
    std::vector<Clip> cuts = clips;
    // Each edge of the surface moved inside the image, across the arc's centre.
    const int mx = std::min(std::max(k.cx, 1), WIDTH - 1), my = std::min(std::max(k.cy, 1), HEIGHT - 1);
    cuts.push_back({mx, 0, WIDTH, HEIGHT});
    cuts.push_back({0, 0, mx, HEIGHT});
    cuts.push_back({0, my, WIDTH, HEIGHT});
    cuts.push_back({0, 0, WIDTH, my});
    for (const Clip& c : cuts) {
        const std::string difference = FirstDifference(Drawn(false, k, pen, mode, c), Cut(want, c));
        ASSERT_EQ(difference, "") << what << " in columns " << c.x0 << " to " << c.x1 - 1
                                  << ", rows " << c.y0 << " to " << c.y1 - 1;
    }
    for (int rows = 1; rows <= 3; rows++) {
        std::vector<uint32_t> banded = Background();
        for (int y = 0; y < HEIGHT; y += rows)
            Draw(false, k, pen, mode, {0, y, WIDTH, std::min(HEIGHT, y + rows)}, &banded);
        ASSERT_EQ(FirstDifference(banded, want), "") << what << " in bands of " << rows << " rows";
    }
}

// The plans, then in each mode the whole picture, the picture clipped by each edge of the
// image and by the given clips, and the picture painted band by band in bands of 1, 2 and 3
// rows.
void ExpectSamePixels(const ArcCase& k, int pen, const std::vector<Clip>& clips)
{
    ASSERT_EQ(PlanDifference(k, pen), "") << Describe(k, pen, ALIASED);
    for (Mode mode : MODES) {
        ExpectSamePixelsIn(mode, k, pen, clips);
        if (::testing::Test::HasFatalFailure())
            return;
    }
}

// Arcs chosen for their ends and shapes; every one is drawn with pens 1 to 4.
const ArcCase TABLE[] = {
    {100, 75, 60, 0, 360},       // a full turn
    {100, 75, 61, 45, 720},      // beyond a turn
    {100, 75, 70, 0, 90},        // ends on both axes
    {100, 75, 70, 90, -180},     // negative, axis to axis
    {100, 75, 50, 45, 90},       // ends on the diagonals
    {100, 75, 50, 315, -270},    // negative across three axes
    {100, 75, 41, 135, 90},
    {100, 75, 80, 30, 0.1f},     // a tiny sweep
    {100, 75, 80, 200, -0.1f},
    {100, 75, 80, 10, 0},        // no sweep at all
    {100, 75, 40, 80, 350},      // start and end in one octant
    {100, 75, 40, -30, -359.5f},
    {100, 75, 1, 0, 360},        // radii of one to three pixels
    {100, 75, 1, 30, 100},
    {100, 75, 2, 100, 200},
    {100, 75, 2, 0, 360},
    {100, 75, 3, 270, 45},
    {100, 75, 3, 0, 360},
    // Radii whose octants end exactly on a pixel of the diagonal or close to one.
    {100, 75, 5, 0, 360},
    {100, 75, 17, 0, 360},
    {100, 75, 29, 0, 360},
    {100, 75, 70, 0, 360},
    {100, 75, 99, 0, 360},
    // Circles passing out over each edge of the image and the corners.
    {0, 75, 60, 0, 360},
    {199, 75, 60, 0, 360},
    {100, 0, 60, 0, 360},
    {100, 149, 60, 0, 360},
    {1, 1, 30, 0, 360},
    {198, 148, 30, 0, 360},
    {-50, -40, 100, 270, 90},
    // Centres off the image, radii of thousands of pixels: long runs along the rows near the
    // top and bottom, along the columns near the sides.
    {-2000, 75, 2100, -10, 20},
    {100, 3000, 2950, 80, 20},
    {100, -2500, 2600, 270, -30},
    {3500, 4000, 5300, 0, 360},
    // A huge circle, its top passing through the image.
    {100, 100075, 100000, 89, 2},
    {-300000, 75, 300100, -1, 2},
    // Radii whose squares lie beyond a double's whole numbers, where the roots need their
    // whole-number checks.
    {100, 100000075, 100000000, 89.99f, 0.02f},
    {-123456700, 75, 123456789, -0.01f, 0.02f},
    {-300000000, -300000000, 424264125, 44.99f, 0.02f},
    // Centres near the ends of the coordinates' range, the circle far off the surface.
    {2000000000, 75, 60, 0, 360},
    {-2000000000, 75, 60, 0, 360},
    {100, 2000000000, 60, 0, 360},
    {100, -2000000000, 60, 0, 360},
};

// Clips every arc of the table is drawn in besides: thin bands, a single column and row, and
// surfaces of one and two pixels across, where the pen's square fits only in part.
std::vector<Clip> TableClips()
{
    return {{0, 74, WIDTH, 75}, {0, 15, WIDTH, 17}, {0, 134, WIDTH, 137}, {99, 0, 101, HEIGHT},
            {100, 0, 101, HEIGHT}, {40, 20, 41, 21}, {40, 20, 42, 22}, {30, 10, 170, 140}};
}

TEST(GdiArcWalk, ArcsFromTheTableDrawTheReferencePixels)
{
    const std::vector<Clip> clips = TableClips();
    for (const ArcCase& k : TABLE)
        for (int pen = 1; pen <= 4; pen++) {
            ExpectSamePixels(k, pen, clips);
            if (HasFatalFailure())
                return;
        }
}

// A random range [from, to) of 0..size - 1, at least one long.
void RandomRange(std::mt19937* random, int size, int* from, int* to)
{
    int a = (int)((*random)() % size), b = (int)((*random)() % size);
    *from = std::min(a, b);
    *to = std::max(a, b) + 1;
}

TEST(GdiArcWalk, RandomArcsDrawTheReferencePixels)
{
    std::mt19937 random(20261220);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    for (int i = 0; i < 1500; i++) {
        ArcCase k;
        // Radii from a pixel to thousands, about as many of each size.
        const double r = std::exp(unit(random) * std::log(4000.0));
        k.r = std::max(1, (int)r);
        // The centre such that the circle passes over the image (or, a tenth of the time,
        // anywhere near it).
        const double a = unit(random) * 2 * 3.141592653589793;
        double px = unit(random) * WIDTH, py = unit(random) * HEIGHT;
        if (i % 10 == 0) {
            px = (unit(random) * 3 - 1) * WIDTH;
            py = (unit(random) * 3 - 1) * HEIGHT;
        }
        k.cx = (int)std::floor(px - r * std::cos(a));
        k.cy = (int)std::floor(py + r * std::sin(a));
        // Whole degrees as the program draws, and a fifth of the time any angles.
        if (i % 5 == 0) {
            k.start = (float)(unit(random) * 720 - 360);
            k.sweep = (float)(unit(random) * 800 - 400);
        } else {
            k.start = (float)(int)(unit(random) * 360);
            k.sweep = (float)((int)(unit(random) * 400) - 200);
        }
        const int pen = 1 + (int)(random() % 4);
        Clip band = {0, 0, WIDTH, HEIGHT}, box = {0, 0, WIDTH, HEIGHT};
        RandomRange(&random, HEIGHT, &band.y0, &band.y1);
        RandomRange(&random, HEIGHT, &box.y0, &box.y1);
        RandomRange(&random, WIDTH, &box.x0, &box.x1);
        ExpectSamePixels(k, pen, {band, box});
        if (HasFatalFailure())
            return;
    }
}

}  // namespace
