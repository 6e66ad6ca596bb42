// The GDI part's own rasteriser: thin circular arcs, lines and ellipses drawn straight into
// 32-bit pixels, aliased or antialiased, clipped to a rectangle of rows and columns.
// Every pixel's value depends only on the shape and the pixel, never on the clip, so a
// picture painted in horizontal bands equals the one painted in one piece.
#ifndef CORVALEN_GDI_RASTER_H
#define CORVALEN_GDI_RASTER_H

#include <stdint.h>

// 32-bit pixels (0xAARRGGBB, opaque colours), and the rectangle [x0, x1) x [y0, y1)
// that may be written.
struct GdiSurface {
    uint32_t* bits;
    int stride;   // in pixels
    int x0, y0, x1, y1;
};

// Pixel centres lie on whole coordinates. Colours are 0xFFRRGGBB.

// A line from (x0, y0) to (x1, y1), the end point excluded. Aliased lines join the
// pixels of whole coordinates; antialiased ones take the exact points.
// The width is in pixels: aliased, rounded to whole pixels (at least one).
void RasterLine(const GdiSurface& s, double x0, double y0, double x1, double y1, double width,
                uint32_t color, bool antialias);

// The arc of the circle centre (cx, cy), radius r, from startDegrees sweeping sweepDegrees
// (counter-clockwise on screen when positive); a sweep beyond a full turn draws the circle.
void RasterArc(const GdiSurface& s, int cx, int cy, int r, double startDegrees,
               double sweepDegrees, int width, uint32_t color, bool antialias);

// The ellipse in the box [left, right) x [top, bottom): its interior in brush, its outline
// (inside the box) in pen.
void RasterEllipse(const GdiSurface& s, int left, int top, int right, int bottom, int penWidth,
                   uint32_t pen, uint32_t brush, bool antialias);

// An arc planned once and drawn band by band: its circle and end rays, and per octant the
// range of the major coordinate to walk.
struct GdiArcShape {
    int cx, cy, r, width;
    uint32_t color;
    bool antialias;
    float d0x, d0y, d1x, d1y;   // rays of the counter-clockwise start and end (y upwards)
};
struct GdiArcWalk {
    uint8_t octant;
    bool fadeStart, fadeEnd;    // antialiased: the walk reaches an end of the arc
    int aFrom, aTo;
    int vMin, vMax;             // the rows it can touch, as offsets upwards from the centre
};
enum { GDI_MAX_ARC_WALKS = 24 };
// Fills the shape's radius, width, mode and rays, and walks (room for GDI_MAX_ARC_WALKS);
// returns the walks' number. The caller sets the centre and the colour. ends, when not
// null, holds cos and sin of startDegrees, then of startDegrees + sweepDegrees.
int PlanArc(int r, double startDegrees, double sweepDegrees, int width, bool antialias,
            const double* ends, GdiArcShape* shape, GdiArcWalk* walks);
void DrawArcWalks(const GdiSurface& s, const GdiArcShape& shape, const GdiArcWalk* walks,
                  int count);
// cos and sin of whole-degree angles -720..720, each exactly as computed from the angle,
// since the program's angles are whole degrees. Each angle's pair lies side by side, so that
// a look-up reads one line of memory.
struct GdiCosSin {
    double cosine, sine;
};
struct GdiDegreeTable {
    alignas(64) GdiCosSin pairs[1441];   // angle k at k + 720
    GdiDegreeTable();
};
extern const GdiDegreeTable GDI_DEGREES;
// cos and sin of an angle that is not a whole degree in the table's range, from its
// radians; out of line, so that the look-ups need no frame of their own.
__attribute__((noinline)) void GdiCosSinOfRadians(double radians, double* c, double* s);

// cos and sin of an angle in degrees: from the table for a whole angle in -720..720 (the
// range test first, so that the conversion to int is defined), else of its radians, the
// angle converted as it always has been.
static inline void GdiCosSinOfDegrees(double degrees, double* c, double* s)
{
    if (degrees >= -720 && degrees <= 720) {
        int whole = (int)degrees;
        if ((double)whole == degrees) {
            *c = GDI_DEGREES.pairs[whole + 720].cosine;
            *s = GDI_DEGREES.pairs[whole + 720].sine;
            return;
        }
    }
    GdiCosSinOfRadians(degrees * (3.141592653589793 / 180.0), c, s);
}

// cos and sin of an arc's start, then of its end, as PlanArc and ArcBounds take them: for
// whole degrees (the program's angles) from a table, each exactly as computed. Inline, as
// each AngleArc call takes them.
static inline void ArcEnds(float startAngle, float sweepAngle, double ends[4])
{
    GdiCosSinOfDegrees(startAngle, &ends[0], &ends[1]);
    GdiCosSinOfDegrees((double)startAngle + (double)sweepAngle, &ends[2], &ends[3]);
}

// Whether the antialiased arcs are drawn by the rasteriser's build for the wider vector
// instructions where the processor has them (the default), or by its build for any x86-64
// processor; both draw the same pixels.
void GdiAllowWideWalk(bool on);

// Conservative row and column ranges (inclusive) that the shapes above can touch.
struct GdiBounds {
    int x0, y0, x1, y1;
};
static inline GdiBounds LineBounds(double x0, double y0, double x1, double y1, int width);
GdiBounds ArcBounds(int cx, int cy, int r, double startDegrees, double sweepDegrees, int width,
                    const double* ends);
// The same for any centre and radius, reach pixels beyond the ideal curve.
GdiBounds ArcBoundsAt(double cx, double cy, double r, double startDegrees, double sweepDegrees,
                      double reach, const double* ends);

// Arcs at a screen scale other than 1 (gdi_ring.cpp): the circle's centre in units of
// 1 / GDI_RING_UNITS of a device pixel (pixel centres whole), its radius and the pen's width
// in device pixels. Aliased, every pixel whose centre lies within half the pen's width (at
// least half a pixel) of the circle and between the end rays; antialiased, each pixel
// covered by its square's share of the pen, faded over a pixel at the ends.
enum { GDI_RING_UNITS = 64 };
struct GdiRing {
    int cx, cy;
    double r, width;
    uint32_t color;
    bool antialias;
};
// ends as ArcEnds gives them for the two angles.
void RasterRingArc(const GdiSurface& s, const GdiRing& ring, float startAngle, float sweepAngle,
                   const double* ends);
GdiBounds RingArcBounds(const GdiRing& ring, float startAngle, float sweepAngle,
                        const double* ends);

// Whole numbers of doubles without calls into the maths library (|x| < 2^31).
static inline int GdiFloor(double x)
{
    int t = (int)x;
    return t - (x < t);
}
static inline int GdiCeil(double x)
{
    int t = (int)x;
    return t + (x > t);
}
// Halves away from zero, as lround.
static inline int GdiRound(double x)
{
    int t = (int)x;
    double f = x - t;
    return t + (f >= 0.5) - (f <= -0.5);
}

// The current point after AngleArc: the arc's end (ends as ArcEnds gives them) rounded, the
// centre for radius 0.
static inline void AngleArcEnd(int x, int y, uint32_t radius, const double ends[4], int* endX,
                               int* endY)
{
    if (radius > 0) {
        const double r = radius;
        *endX = GdiRound(x + r * ends[2]);
        *endY = GdiRound(y - r * ends[3]);
    } else {
        *endX = x;
        *endY = y;
    }
}

// Inline, as the recording bounds each line it keeps. The least and most of two ends are
// std::min's and std::max's (the first end where they do not compare).
static inline GdiBounds LineBounds(double x0, double y0, double x1, double y1, int width)
{
    double reach = (width < 1 ? 1 : width) + 2.0;
    GdiBounds b;
    b.x0 = GdiFloor((x1 < x0 ? x1 : x0) - reach);
    b.x1 = GdiCeil((x0 < x1 ? x1 : x0) + reach);
    b.y0 = GdiFloor((y1 < y0 ? y1 : y0) - reach);
    b.y1 = GdiCeil((y0 < y1 ? y1 : y0) + reach);
    return b;
}

// Alpha blend of an opaque colour over a pixel, alpha 0..256.
static inline uint32_t GdiBlend(uint32_t dst, uint32_t src, uint32_t alpha)
{
    uint32_t inv = 256 - alpha;
    uint32_t rb = (((src & 0x00FF00FFu) * alpha + (dst & 0x00FF00FFu) * inv) >> 8) & 0x00FF00FFu;
    uint32_t ag = ((((src >> 8) & 0x00FF00FFu) * alpha + ((dst >> 8) & 0x00FF00FFu) * inv) >> 8)
                  & 0x00FF00FFu;
    return rb | (ag << 8);
}

#endif
