// The cost model's figures and each command's cost, inline, so that the recording adds a
// call's cost where it makes the command; CommandCost (gdi_antialias.cpp) gives the same
// values from a command.
#ifndef CORVALEN_GDI_COST_H
#define CORVALEN_GDI_COST_H

#include <algorithm>
#include <cmath>

#include "win32/gdi_raster.h"

// An automatic context paints antialiased when its calls, all of them wherever the clip
// lies, are estimated to draw antialiased within AUTO_BUDGET_NS on one core: 6 ms on two
// cores, well within a 16 ms frame with the calls themselves, the erase and the rest of the
// repaint, and with room for a busy machine (measured drawing ran up to 1.4 times the
// estimate under load). The estimate is the sum of each call's cost, in nanoseconds of this
// machine's antialiased drawing on one core (calibrated by the GDI repaint benchmark's
// estimate runs: the complete 99-vertex graph is about 49 ms, a complete 36-vertex graph
// about 7 ms; the ring's pixels from runs beside the build before the walk blended its
// windows in vector lanes, whose drawing took 0.45 to 0.63 of its time as the machine's
// load varied, taken as 0.55), so the choice follows from the calls alone: never from the
// clip, the threads or the bands, and a partial repaint chooses as the full one did. A
// context read before its release (W32GetPixel) chooses from the calls made so far.
const double AUTO_BUDGET_NS = 12.0e6;
const double ARC_NS = 150.0, ARC_PIXEL_NS = 2.6;        // per arc, per ring pixel
const double LINE_NS = 300.0, LINE_PIXEL_NS = 4.0;      // per line, per pixel of its box
const double ELLIPSE_NS = 100.0, ELLIPSE_PIXEL_NS = 24.0;
const double TEXT_NS = 100.0, TEXT_PIXEL_NS = 0.5;      // per text, per pixel of its box
// Aliased drawing writes each pixel of the pen's width once, without blending: per pixel
// of an arc's or a line's length per pen pixel, and per pixel of an ellipse's box.
const double ALIASED_STROKE_NS = 3.0, ALIASED_ELLIPSE_PIXEL_NS = 2.0;

// A line's length from its ends (device pixels); the record gives it the exact ends that
// the command keeps as floats.
static inline double LineLength(double x0, double y0, double x1, double y1)
{
    return std::sqrt((x1 - x0) * (x1 - x0) + (y1 - y0) * (y1 - y0));
}

// A line's cost from its length and the pen's width in device pixels: the same bits from
// a length computed or logged.
static inline double LineCostOf(double length, double width, bool antialias)
{
    if (!antialias)
        return LINE_NS + ALIASED_STROKE_NS * (length + 3.0) * width;
    return LINE_NS + LINE_PIXEL_NS * (length + 3.0) * (width + 3.0);
}

static inline double LineCost(double x0, double y0, double x1, double y1, double width,
                              bool antialias)
{
    return LineCostOf(LineLength(x0, y0, x1, y1), width, antialias);
}

// Antialiased: an arc walks its ring, its length times the pixels each step blends
// (2 H + 1); a line blends its box; an ellipse its box with the pen's reach. Text costs the
// same either way: its cells are copied. All in device pixels: at a scale s an arc is s
// times as long and its pen s times as wide, a box s squared times as large.
//
// At a scale other than 1 an arc is drawn row by row (gdi_ring.cpp): each of its rows costs
// a few roots, about RING_ROW_NS, and it covers its pixels once, aliased written, antialiased
// each with a root of its own.
const double RING_ROW_NS = 12.0, RING_ALIASED_PIXEL_NS = 0.5, RING_SMOOTH_PIXEL_NS = 13.0;

// An arc's cost: its radius in device pixels at scale 1, else in ring units; width the
// pen's as created.
static inline double ArcCost(int r, float sweepAngle, int width, bool antialias, double scale)
{
    double sweep = std::min(std::fabs((double)sweepAngle), 360.0);
    if (scale != 1.0) {
        double radius = (double)r / GDI_RING_UNITS, pen = width * scale;
        double length = radius * sweep * (3.141592653589793 / 180.0);
        // The rows: the arc's height, at most its length.
        double rows = std::min(length, 2.0 * radius) + pen + 2.0;
        double pixels = length * (antialias ? pen + 2.0 : std::max(pen, 1.0));
        return ARC_NS + RING_ROW_NS * rows
               + (antialias ? RING_SMOOTH_PIXEL_NS : RING_ALIASED_PIXEL_NS) * pixels;
    }
    double length = r * sweep * (3.141592653589793 / 180.0);
    if (!antialias)
        return ARC_NS + ALIASED_STROKE_NS * length * width;
    return ARC_NS + ARC_PIXEL_NS * length * (2 * width + 1);
}

// A text's cost, either way, from its width as drawn and the font's height.
static inline double TextCost(int pixelWidth, int fontHeight)
{
    return TEXT_NS + TEXT_PIXEL_NS * (double)pixelWidth * fontHeight;
}

#endif
