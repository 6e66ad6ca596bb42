// The GDI part's rasteriser: lines, thin circular arcs and ellipses in 32-bit pixels.
//
// Arcs are walked octant by octant along their major axis (one column or one row per step),
// so a 1-pixel arc costs one pixel write per step. Each pixel belongs to exactly one octant
// and one piece of the arc, so an antialiased full circle blends every pixel once.
#include "win32/gdi_raster.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace {

const double PI = 3.141592653589793;
const double DEGREE = PI / 180.0;

inline double Overlap(double a0, double a1, double b0, double b1)
{
    double lo = a0 > b0 ? a0 : b0;
    double hi = a1 < b1 ? a1 : b1;
    return hi > lo ? hi - lo : 0.0;
}

inline double Clamp01(double x)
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

void SmoothLine(const GdiSurface& s, double x0, double y0, double x1, double y1, int width,
                uint32_t color)
{
    double dx = x1 - x0, dy = y1 - y0;
    double length = std::sqrt(dx * dx + dy * dy);
    if (length < 1e-9)
        return;
    double tx = dx / length, ty = dy / length;
    double nx = -ty, ny = tx;
    double half = width * 0.5, reach = half + 1.0;
    int rowA = std::max(s.y0, (int)std::floor(std::min(y0, y1) - reach));
    int rowB = std::min(s.y1 - 1, (int)std::ceil(std::max(y0, y1) + reach));
    double boxX0 = std::min(x0, x1) - reach, boxX1 = std::max(x0, x1) + reach;
    for (int py = rowA; py <= rowB; py++) {
        double xa = boxX0, xb = boxX1;
        if (std::fabs(dy) > 1e-9) {
            double xc = x0 + (py - y0) * dx / dy;
            double slab = reach * length / std::fabs(dy);
            xa = std::max(xa, xc - slab);
            xb = std::min(xb, xc + slab);
        }
        int pa = std::max(s.x0, (int)std::floor(xa));
        int pb = std::min(s.x1 - 1, (int)std::ceil(xb));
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
// 0, 3, 4, 7 (left and right) a = |v| and j = |u|.

struct Octant {
    bool aIsU;   // a = |u|, j = |v|
    int su, sv;  // signs of u and v
};

const Octant OCTANTS[8] = {
    {false, 1, 1}, {true, 1, 1},   {true, -1, 1},  {false, -1, 1},
    {false, -1, -1}, {true, -1, -1}, {true, 1, -1}, {false, 1, -1},
};

// The octant that owns a pixel: |v| >= |u| goes to the top and bottom octants, the rest
// to the sides; on an axis the pixel goes to the octant on the positive side.
inline bool Owned(const Octant& o, int a, int j)
{
    if (o.aIsU) {
        if (j < a)
            return false;
        if (o.su < 0 && a == 0)
            return false;
        if (o.sv < 0 && j == 0)
            return false;
        return true;
    }
    if (j <= a)
        return false;
    if (o.sv < 0 && a == 0)
        return false;
    return true;
}

// One piece of an arc, at most 90 degrees: the pixels between its two rays. A true end of
// the arc admits half a pixel beyond the ray (aliased) or fades over it (antialiased); the
// ray between two pieces gives each pixel to exactly one of them.
typedef GdiArcWalk ArcPiece;

struct ArcPen {
    int cx, cy, r, width;
    uint32_t color;
    bool antialias;
    double reach;          // pixels beyond the radius the pen can touch
    double inner2, outer2; // squares of the radii within which the walk looks for pixels
};

inline double PenReach(bool antialias, int width)
{
    return antialias ? width * 0.5 + 0.5 : 0.5;
}

ArcPen MakePen(const GdiArcShape& shape)
{
    ArcPen pen;
    pen.cx = shape.cx;
    pen.cy = shape.cy;
    pen.r = shape.r;
    pen.width = shape.width < 1 ? 1 : shape.width;
    pen.color = shape.color;
    pen.antialias = shape.antialias;
    pen.reach = PenReach(pen.antialias, pen.width);
    double in = std::max(0.0, pen.r - pen.reach - 1.0), out = pen.r + pen.reach + 1.0;
    if (pen.antialias) {
        in = std::max(0.0, pen.r - pen.reach);
        out = pen.r + pen.reach;
    }
    pen.inner2 = in * in;
    pen.outer2 = out * out;
    return pen;
}

// The arc test of one pixel: 0 outside, else the fraction of the pen that reaches it.
inline double PieceFactor(const ArcPiece& p, const ArcPen& pen, double u, double v)
{
    double c0 = p.d0x * v - p.d0y * u;   // distance beyond the start ray, inwards
    double c1 = u * p.d1y - v * p.d1x;   // distance before the end ray, inwards
    double f = 1.0;
    if (p.trueStart) {
        if (pen.antialias)
            f *= Clamp01(c0 + 0.5);
        else if (c0 < -0.5)
            return 0.0;
    } else if (c0 < 0.0) {
        return 0.0;
    }
    if (p.trueEnd) {
        if (pen.antialias)
            f *= Clamp01(c1 + 0.5);
        else if (c1 < -0.5)
            return 0.0;
    } else if (c1 <= 0.0) {
        return 0.0;
    }
    return f;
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

void WalkOctant(const GdiSurface& s, const ArcPen& pen, const ArcPiece& piece)
{
    const Octant& o = OCTANTS[piece.octant];
    const int aMin = piece.aFrom, aMax = piece.aTo;
    // Rows and columns whose pixels (or aliased stamps) reach the surface, as u and v.
    int lo = 0, hi = 0;
    if (!pen.antialias && pen.width > 1) {
        lo = StampLow(pen.width);
        hi = lo + pen.width - 1;
    }
    int uLo = s.x0 - hi - pen.cx, uHi = s.x1 - 1 - lo - pen.cx;
    int vLo = pen.cy - (s.y1 - 1 - lo), vHi = pen.cy - (s.y0 - hi);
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
        return;
    // The minor range bounds the major one: a^2 + j^2 lies within the pen's ring.
    double jHiD = jHi, jLoD = jLo;
    int aFromJLo = (int)std::floor(std::sqrt(std::max(0.0, pen.inner2 - (jHiD + 1) * (jHiD + 1)))) - 1;
    double top = pen.outer2 - std::max(0.0, jLoD - 1) * std::max(0.0, jLoD - 1);
    int aFromJHi = top > 0 ? (int)std::ceil(std::sqrt(top)) + 1 : -1;
    aLo = std::max({aLo, aMin, aFromJLo, 0});
    aHi = std::min({aHi, aMax, aFromJHi});
    if (aLo > aHi)
        return;

    const long long r = pen.r;
    if (!pen.antialias) {
        long long excess;
        long long j = CircleMinor(r, aLo, &excess);
        for (int a = aLo; a <= aHi; a++) {
            if (a > aLo) {
                excess -= 4LL * (2LL * (a - 1) + 1);
                while (j > 0 && excess <= 0) {
                    j--;
                    excess += 8 * j;
                }
            }
            if (j < a)
                break;   // past the diagonal: the rest belongs to the next octant
            if (j < jLo || j > jHi || !Owned(o, a, (int)j))
                continue;
            int u = o.su * (o.aIsU ? a : (int)j);
            int v = o.sv * (o.aIsU ? (int)j : a);
            if (PieceFactor(piece, pen, u, v) > 0.0)
                Stamp(s, pen.cx + u, pen.cy - v, pen.width, pen.color);
        }
        return;
    }

    const double half = pen.width * 0.5;
    const double rd = (double)r;
    for (int a = aLo; a <= aHi; a++) {
        double a2 = (double)a * a;
        double in = pen.inner2 - a2, out = pen.outer2 - a2;
        if (out < 0)
            break;
        int jA = in > 0 ? (int)std::ceil(std::sqrt(in)) : 0;
        int jB = (int)std::floor(std::sqrt(out));
        jA = std::max(jA, jLo);
        jB = std::min(jB, jHi);
        jA = std::max(jA, o.aIsU ? a : a + 1);
        for (int j = jA; j <= jB; j++) {
            if (!Owned(o, a, j))
                continue;
            double d = std::sqrt(a2 + (double)j * j) - rd;
            double coverage = Overlap(d - 0.5, d + 0.5, -half, half);
            if (coverage <= 0.0)
                continue;
            int u = o.su * (o.aIsU ? a : j);
            int v = o.sv * (o.aIsU ? j : a);
            double f = PieceFactor(piece, pen, u, v);
            if (f > 0.0)
                PlotAlpha(s, pen.cx + u, pen.cy - v, pen.color, AlphaOf(coverage * f));
        }
    }
}

// The major coordinate of the ideal circle point at angle theta in octant o.
inline double MajorAt(const Octant& o, double r, double theta)
{
    return r * std::fabs(o.aIsU ? std::cos(theta * DEGREE) : std::sin(theta * DEGREE));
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
    if (*full)
        sw = 360.0;
    a = std::fmod(a, 360.0);
    if (a < 0)
        a += 360.0;
    *start = a;
    *sweep = sw;
}

}  // namespace

void RasterLine(const GdiSurface& s, double x0, double y0, double x1, double y1, int width,
                uint32_t color, bool antialias)
{
    if (width < 1)
        width = 1;
    if (antialias)
        SmoothLine(s, x0, y0, x1, y1, width, color);
    else
        AliasedLine(s, (int)std::lround(x0), (int)std::lround(y0), (int)std::lround(x1),
                    (int)std::lround(y1), width, color);
}

int PlanArc(int r, double startDegrees, double sweepDegrees, int width, bool antialias,
            GdiArcWalk* walks)
{
    if (r <= 0)
        return 0;
    if (width < 1)
        width = 1;
    double start, sweep;
    bool full;
    NormaliseArc(startDegrees, sweepDegrees, &start, &sweep, &full);
    double reach = PenReach(antialias, width);
    // The margin in degrees that the fading or half-pixel ends reach beyond their rays.
    double margin = std::min(10.0, (width * 0.5 + 1.0) / r / DEGREE);
    int pieces = std::max(1, (int)std::ceil(sweep / 90.0));
    int slack = (int)std::ceil(reach) + 1 + width;
    int limit = (int)std::ceil((r + reach) * 0.7072) + 2;
    int count = 0;
    for (int i = 0; i < pieces; i++) {
        double p0 = start + sweep * i / pieces, p1 = start + sweep * (i + 1) / pieces;
        GdiArcWalk piece;
        piece.d0x = (float)std::cos(p0 * DEGREE);
        piece.d0y = (float)std::sin(p0 * DEGREE);
        piece.d1x = (float)std::cos(p1 * DEGREE);
        piece.d1y = (float)std::sin(p1 * DEGREE);
        piece.trueStart = !full && i == 0;
        piece.trueEnd = !full && i == pieces - 1;
        double lo = p0 - (piece.trueStart ? margin : 0.0);
        double hi = p1 + (piece.trueEnd ? margin : 0.0);
        for (int k = 0; k < 8; k++) {
            const Octant& o = OCTANTS[k];
            bool any = false;
            double aMin = 1e300, aMax = -1e300;
            for (int shift = -360; shift <= 360; shift += 360) {
                double oLo = 45.0 * k + shift, oHi = oLo + 45.0;
                double from = std::max(lo, oLo), to = std::min(hi, oHi);
                if (from > to)
                    continue;
                double m0 = MajorAt(o, r, from), m1 = MajorAt(o, r, to);
                aMin = std::min({aMin, m0, m1});
                aMax = std::max({aMax, m0, m1});
                any = true;
            }
            if (!any)
                continue;
            piece.octant = (uint8_t)k;
            piece.aFrom = std::max(0, (int)std::floor(aMin) - slack);
            piece.aTo = std::min(limit, (int)std::ceil(aMax) + slack);
            walks[count++] = piece;
        }
    }
    return count;
}

void DrawArcWalks(const GdiSurface& s, const GdiArcShape& shape, const GdiArcWalk* walks,
                  int count)
{
    if (shape.r <= 0 || count <= 0)
        return;
    ArcPen pen = MakePen(shape);
    for (int i = 0; i < count; i++)
        WalkOctant(s, pen, walks[i]);
}

void RasterArc(const GdiSurface& s, int cx, int cy, int r, double startDegrees,
               double sweepDegrees, int width, uint32_t color, bool antialias)
{
    GdiArcWalk walks[GDI_MAX_ARC_WALKS];
    int count = PlanArc(r, startDegrees, sweepDegrees, width, antialias, walks);
    GdiArcShape shape = {cx, cy, r, width, color, antialias};
    DrawArcWalks(s, shape, walks, count);
}

GdiBounds LineBounds(double x0, double y0, double x1, double y1, int width)
{
    double reach = std::max(width, 1) + 2.0;
    GdiBounds b;
    b.x0 = (int)std::floor(std::min(x0, x1) - reach);
    b.x1 = (int)std::ceil(std::max(x0, x1) + reach);
    b.y0 = (int)std::floor(std::min(y0, y1) - reach);
    b.y1 = (int)std::ceil(std::max(y0, y1) + reach);
    return b;
}

GdiBounds ArcBounds(int cx, int cy, int r, double startDegrees, double sweepDegrees, int width)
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
        double x0 = cx + r * std::cos(start * DEGREE), y0 = cy - r * std::sin(start * DEGREE);
        double x1 = cx + r * std::cos(end * DEGREE), y1 = cy - r * std::sin(end * DEGREE);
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
    // Beyond the ideal curve: the pen, the fading ends, the half-pixel ends.
    double reach = std::max(width, 1) + 3.0;
    GdiBounds b;
    b.x0 = (int)std::floor(minX - reach);
    b.x1 = (int)std::ceil(maxX + reach);
    b.y0 = (int)std::floor(minY - reach);
    b.y1 = (int)std::ceil(maxY + reach);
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
    int l = (int)std::ceil(cx - e - 1e-9);
    int r = (int)std::floor(cx + e + 1e-9);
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
