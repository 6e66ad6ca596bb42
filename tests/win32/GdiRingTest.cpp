// The ring rasteriser (arcs at screen scales other than 1) against the row-by-row rasteriser it
// replaced (RingReference.cpp): every pixel of many arcs, aliased and antialiased, drawn on the
// whole image and clipped to bands of rows, must come out the same.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "tests/win32/PixelDifference.h"
#include "win32/gdi_raster.h"

void ReferenceRingArc(const GdiSurface& s, const GdiRing& ring, float startAngle,
                      float sweepAngle, const double* ends);

namespace {

const int WIDTH = 240, HEIGHT = 180;

// An arc as the band code hands it over: centre in ring units, radius in ring units (a whole
// number of them), the pen in the calls' pixels and the screen's ratio.
struct RingCase {
    int cx, cy, r;
    int pen;
    double ratio;
    float start, sweep;
};

std::string Describe(const RingCase& k, bool antialias)
{
    return "centre " + std::to_string(k.cx) + "," + std::to_string(k.cy) + " r "
           + std::to_string(k.r) + " pen " + std::to_string(k.pen) + " ratio "
           + std::to_string(k.ratio) + " from " + std::to_string(k.start) + " sweep "
           + std::to_string(k.sweep) + (antialias ? " smooth" : " aliased");
}

// A background that differs from pixel to pixel, so that a blend over the wrong pixel or a
// pixel blended twice shows.
std::vector<uint32_t> Background()
{
    std::vector<uint32_t> bits((size_t)WIDTH * HEIGHT);
    for (int y = 0; y < HEIGHT; y++)
        for (int x = 0; x < WIDTH; x++)
            bits[(size_t)y * WIDTH + x] = 0xFF000000u | (uint32_t)((x * 7) & 0xFF) << 16
                                          | (uint32_t)((y * 5) & 0xFF) << 8
                                          | (uint32_t)((x + y) * 3 & 0xFF);
    return bits;
}

typedef void (*RingDrawer)(const GdiSurface&, const GdiRing&, float, float, const double*);

// The arc drawn on the background, clipped to columns x0..x1 - 1 and rows y0..y1 - 1.
std::vector<uint32_t> Draw(RingDrawer draw, const RingCase& k, bool antialias, int x0, int y0,
                           int x1, int y1)
{
    std::vector<uint32_t> bits = Background();
    GdiSurface s = {bits.data(), WIDTH, x0, y0, x1, y1};
    GdiRing ring;
    ring.cx = k.cx;
    ring.cy = k.cy;
    ring.r = (double)k.r / GDI_RING_UNITS;
    ring.width = k.pen * k.ratio;
    ring.color = 0xFF102030u;
    ring.antialias = antialias;
    double ends[4];
    ArcEnds(k.start, k.sweep, ends);
    draw(s, ring, k.start, k.sweep, ends);
    return bits;
}

std::string FirstDifference(const std::vector<uint32_t>& got, const std::vector<uint32_t>& want)
{
    return FirstPixelDifference(got, want, WIDTH, HEIGHT);
}

// A random range [from, to) of 0..size - 1, at least one long.
void RandomRange(std::mt19937* random, int size, int* from, int* to)
{
    int a = (int)((*random)() % size), b = (int)((*random)() % size);
    *from = std::min(a, b);
    *to = std::max(a, b) + 1;
}

// Whole image, then a band of rows and a rectangle: inside the clip as in the whole picture,
// the rest untouched.
void ExpectSamePixels(const RingCase& k, std::mt19937* random)
{
    for (bool antialias : {false, true}) {
        const std::string what = Describe(k, antialias);
        const std::vector<uint32_t> want =
            Draw(ReferenceRingArc, k, antialias, 0, 0, WIDTH, HEIGHT);
        std::string difference =
            FirstDifference(Draw(RasterRingArc, k, antialias, 0, 0, WIDTH, HEIGHT), want);
        ASSERT_EQ(difference, "") << what;
        for (int clip = 0; clip < 2; clip++) {
            int x0 = 0, x1 = WIDTH, y0, y1;
            RandomRange(random, HEIGHT, &y0, &y1);
            if (clip == 1)
                RandomRange(random, WIDTH, &x0, &x1);
            std::vector<uint32_t> clipped = Background();
            for (int y = y0; y < y1; y++)
                for (int x = x0; x < x1; x++)
                    clipped[(size_t)y * WIDTH + x] = want[(size_t)y * WIDTH + x];
            difference =
                FirstDifference(Draw(RasterRingArc, k, antialias, x0, y0, x1, y1), clipped);
            ASSERT_EQ(difference, "") << what << " in columns " << x0 << " to " << x1 - 1
                                      << ", rows " << y0 << " to " << y1 - 1;
        }
    }
}

const int U = GDI_RING_UNITS;

// Arcs chosen for their ends and shapes; every one is drawn at each pen and ratio.
const RingCase TABLE[] = {
    {120 * U, 90 * U, 60 * U, 1, 2, 0, 360},            // a full turn, centre on a pixel
    {120 * U + 32, 90 * U + 32, 60 * U + 17, 1, 2, 45, 720},   // beyond a turn
    {120 * U + 5, 90 * U - 9, 70 * U, 1, 2, 0, 90},     // ends on both axes
    {120 * U, 90 * U, 70 * U, 1, 2, 90, -180},          // negative, axis to axis
    {120 * U - 7, 90 * U + 3, 50 * U, 1, 2, 45, 90},    // diagonal ends
    {120 * U, 90 * U, 50 * U, 1, 2, 315, -270},         // negative across three axes
    {120 * U + 11, 90 * U, 80 * U + 3, 1, 2, 30, 0.1f}, // a tiny sweep
    {120 * U, 90 * U + 40, 80 * U, 1, 2, 200, -0.1f},
    {120 * U, 90 * U, 80 * U, 1, 2, 10, 0},             // no sweep at all
    {120 * U, 90 * U, 40 * U, 1, 2, 80, 350},           // start and end in one quadrant
    {120 * U, 90 * U, 40 * U, 1, 2, -30, -359.5f},
    {120 * U + 1, 90 * U + 63, 1 * U, 1, 2, 0, 360},    // radius of a pixel
    {120 * U, 90 * U, 2 * U + 40, 1, 2, 100, 200},
    {120 * U, 90 * U, 3 * U, 1, 2, 270, 45},
    // Pen 1 at ratio 2 (a ring from r - 1 to r + 1): a pixel exactly on the outer circle,
    // U^2 + V^2 = 2500^2 in ring units, which is drawn, and one just inside the inner
    // circle, U^2 + V^2 = 2019^2 - 1, which is not.
    {3140, 4960, 2436, 1, 2, 0, 90},
    {9062, 5786, 2083, 1, 2, 0, 90},
    // A circle as wide as the image: at one pen and ratio it ends on the first and last
    // columns, at a wider one a column beyond them.
    {120 * U + 8, 90 * U, 118 * U, 1, 2, 0, 360},
    // Centres off the image, radii of thousands of pixels.
    {-2000 * U + 13, 90 * U, 2100 * U + 5, 1, 2, -10, 20},
    {120 * U, 3000 * U + 21, 2950 * U, 1, 2, 80, 20},
    {120 * U, -2500 * U, 2600 * U + 50, 1, 2, 270, -30},
    {3500 * U, 4000 * U, 5300 * U, 1, 2, 0, 360},
    // Near the top of a huge circle, where the boundaries move many columns a row.
    {120 * U, 100090 * U, 100000 * U, 1, 2, 90, -0.1f},
    {120 * U, 20090 * U, 20000 * U, 1, 2, 85, 10},
    // A radius near the largest the ring units hold, its centre far off the image.
    {-20000000 * U, 90 * U + 7, 20000100 * U, 1, 2, -1, 2},
    {120 * U, 30000000 * U, 29999910 * U, 1, 2, 89, 2},
};

TEST(GdiRing, ArcsFromTheTableDrawTheReferencePixels)
{
    std::mt19937 random(11);
    for (const RingCase& base : TABLE)
        for (int pen = 1; pen <= 6; pen++)
            for (double ratio : {1.25, 1.5, 2.0, 3.0}) {
                RingCase k = base;
                k.pen = pen;
                k.ratio = ratio;
                ExpectSamePixels(k, &random);
                if (HasFatalFailure())
                    return;
            }
}

TEST(GdiRing, RandomArcsDrawTheReferencePixels)
{
    std::mt19937 random(20261220);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    const double ratios[] = {1.25, 1.5, 2.0, 3.0};
    for (int i = 0; i < 1500; i++) {
        RingCase k;
        // Radii from a pixel to thousands, about as many of each size.
        const double r = std::exp(unit(random) * std::log(4000.0));
        k.r = std::max(1, (int)(r * U));
        // The centre such that the circle passes over the image (or, a tenth of the time,
        // anywhere near it), in ring units.
        const double a = unit(random) * 2 * 3.141592653589793;
        double px = unit(random) * WIDTH, py = unit(random) * HEIGHT;
        if (i % 10 == 0) {
            px = (unit(random) * 3 - 1) * WIDTH;
            py = (unit(random) * 3 - 1) * HEIGHT;
        }
        k.cx = (int)std::floor((px - r * std::cos(a)) * U);
        k.cy = (int)std::floor((py + r * std::sin(a)) * U);
        k.pen = 1 + (int)(random() % 6);
        k.ratio = ratios[random() % 4];
        // Ends at whole degrees as the program draws them, or anywhere; sweeps of every size
        // either way, now and then a full turn or more.
        switch (random() % 4) {
        case 0:
            k.start = (float)(int)(random() % 720) - 360.0f;
            k.sweep = (float)(int)(random() % 721) - 360.0f;
            break;
        case 1:
            k.start = (float)(int)(random() % 8) * 45.0f;
            k.sweep = (float)((int)(random() % 9) - 4) * 45.0f;
            break;
        case 2:
            k.start = (float)(unit(random) * 720 - 360);
            k.sweep = (float)((unit(random) * 2 - 1) * std::pow(10.0, unit(random) * 3 - 1.5));
            break;
        default:
            k.start = (float)(unit(random) * 360);
            k.sweep = (float)(unit(random) * 800 - 400);
            break;
        }
        // Half the arcs pass over the chosen point of the image.
        if (random() % 2) {
            const double through = a * 180 / 3.141592653589793 - unit(random) * k.sweep;
            k.start = (float)(random() % 2 ? std::round(through) : through);
        }
        ExpectSamePixels(k, &random);
        if (HasFatalFailure())
            return;
    }
}

}  // namespace
