// The fast path's command list: each drawing call of an image context becomes one command
// with the rows it can touch, and its antialiased cost is added to the context's estimate.
// The list is drawn at release (gdi_bands.cpp).
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "win32/gdi_internal.h"

static uint32_t ToPixel(COLORREF c)
{
    return 0xFF000000u | ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
}

// Keeps a command with its rows; each full chunk is planned while the calls go on.
static void KeepCommand(HDC dc, const Command& command, RowSpan rows)
{
    std::vector<Command>& commands = dc->commands;
    if (commands.size() == commands.capacity() || dc->rows.size() == dc->rows.capacity())
        GrowList(dc, 0);
    commands.push_back(command);
    dc->rows.push_back(rows);
    if (commands.size() % PLAN_CHUNK == 0)
        ChunkRecorded(dc);
}

// Keeps a command of the fast path when it can touch the clip rectangle.
static void AddCommand(HDC dc, const Command& command, const GdiBounds& b)
{
    const RowSpan rows = ClippedRows(dc->clip, b);
    if (rows.y0 <= rows.y1)
        KeepCommand(dc, command, rows);
}

// Zeroed whole, padding too, so that two commands of the same call compare equal byte for
// byte (the comparison with the last paint's list, gdi_damage.cpp).
static Command NewCommand(CommandType type, int width, uint32_t color)
{
    Command c;
    std::memset(&c, 0, sizeof c);
    c.type = type;
    c.width = (int16_t)std::min(std::max(width, 1), 1000);
    c.color = color;
    return c;
}

// Counts a command's antialiased cost into the context's estimate, whether or not it
// reaches the clip, so that the automatic choice follows from the calls alone (a line's
// from its exact ends: AddLineCommand). Only a text's cost reads the font's height, which
// the other commands need not look up.
static void AddCost(HDC dc, const Command& c, int fontHeight)
{
    dc->smoothCost += CommandCost(c, fontHeight, true, dc->scale);
}

// A float rounded halves away from zero, as llround, and without its call wherever the
// float fits an int.
static inline long long RoundHalfAway(float exact)
{
    const double e = exact;
    return e > -2147483648.0 && e < 2147483520.0 ? GdiRound(e) : std::llround(e);
}

// The difference of a whole point from a float's rounding, in the room a line command has.
static int8_t RoundingOffset(int whole, long long rounded)
{
    long long d = (long long)whole - rounded;
    return (int8_t)std::min(std::max(d, -127LL), 127LL);
}

void AddLineCommand(HDC dc, int x0, int y0, double x1, double y1, int wholeX1, int wholeY1)
{
    Command c = NewCommand(CommandLine, PenPixels(dc->pen), ToPixel(dc->pen->color));
    const double scale = dc->scale;
    double fromX = DevicePoint(x0, scale), fromY = DevicePoint(y0, scale);
    double toX = DevicePoint(x1, scale), toY = DevicePoint(y1, scale);
    c.line.x0 = (float)fromX;
    c.line.y0 = (float)fromY;
    c.line.x1 = (float)toX;
    c.line.y1 = (float)toY;
    dc->smoothCost += LineCost(fromX, fromY, toX, toY, DeviceWidth(c.width, scale), true);
    c.line.roundX = 0;
    c.line.roundY = 0;
    // At another scale the aliased end is the device end rounded.
    if (scale == 1.0) {
        const long long roundedX1 = RoundHalfAway(c.line.x1), roundedY1 = RoundHalfAway(c.line.y1);
        c.line.roundX = RoundingOffset(wholeX1, roundedX1);
        c.line.roundY = RoundingOffset(wholeY1, roundedY1);
        // Aliased, a line whose ends round to one pixel draws nothing (the end is left out):
        // once the paint is sure to be aliased (the automatic choice never goes back), it is
        // not kept. The program's line to each arc's start is mostly such a line.
        if (!PaintsAntialiased(dc) && GdiRound(c.line.x0) == roundedX1 + c.line.roundX
            && GdiRound(c.line.y0) == roundedY1 + c.line.roundY)
            return;
    }
    // The exact end's bounds, a pixel wider, hold the aliased line too.
    GdiBounds b = LineBounds(c.line.x0, c.line.y0, c.line.x1, c.line.y1,
                             DevicePen(c.width, scale));
    b.x0--;
    b.y0--;
    b.x1++;
    b.y1++;
    AddCommand(dc, c, b);
}

// Only the call is kept here; the arc is planned and bounded at release. At another scale
// than 1 its centre and radius are kept in ring units; an arc whose centre lies so far out
// that they do not fit cannot reach the image (its radius is below a million).
void AddArcCommand(HDC dc, int x, int y, int radius, float startAngle, float sweepAngle)
{
    Command c = NewCommand(CommandArc, PenPixels(dc->pen), ToPixel(dc->pen->color));
    c.arc.cx = x;
    c.arc.cy = y;
    c.arc.r = radius;
    if (dc->scale != 1.0) {
        const double units = GDI_RING_UNITS, limit = 1 << 24;
        double cx = DevicePoint(x, dc->scale), cy = DevicePoint(y, dc->scale);
        double r = radius * dc->scale;
        if (std::fabs(cx) > limit || std::fabs(cy) > limit || r > limit)
            return;
        // Within the limit each value in ring units lies within 2^30, where GdiRound is
        // lround (halves away from zero) without its call.
        c.arc.cx = GdiRound(cx * units);
        c.arc.cy = GdiRound(cy * units);
        c.arc.r = GdiRound(r * units);
    }
    c.arc.startAngle = startAngle;
    c.arc.sweepAngle = sweepAngle;
    AddCost(dc, c, 0);
    KeepCommand(dc, c, {1, 0});   // its rows come with its plan
}

void AddEllipseCommand(HDC dc, int left, int top, int right, int bottom)
{
    Command c = NewCommand(CommandEllipse, PenPixels(dc->pen), ToPixel(dc->pen->color));
    const double scale = dc->scale;
    left = DeviceEdge(left, scale);
    top = DeviceEdge(top, scale);
    right = DeviceEdge(right, scale);
    bottom = DeviceEdge(bottom, scale);
    c.ellipse.brush = ToPixel(dc->brush->color);
    c.ellipse.left = left;
    c.ellipse.top = top;
    c.ellipse.right = right;
    c.ellipse.bottom = bottom;
    AddCost(dc, c, 0);
    int reach = DevicePen(c.width, scale) + 2;
    GdiBounds b = {std::min(left, right) - reach, std::min(top, bottom) - reach,
                   std::max(left, right) + reach, std::max(top, bottom) + reach};
    AddCommand(dc, c, b);
}

void AddTextCommand(HDC dc, int x, int y, const char* text, int length)
{
    Command c = NewCommand(CommandText, 1, ToPixel(dc->textColor));
    x = DeviceEdge(x, dc->scale);
    y = DeviceEdge(y, dc->scale);
    c.text.x = x;
    c.text.y = y;
    if (length > 65535)
        length = 65535;
    GdiTextPair* pair = GdiTextPairFor(dc->font, c.color, ToPixel(dc->bkColor));
    std::vector<GdiTextPair*>& pairs = dc->list.pairs;
    size_t p = 0;
    while (p < pairs.size() && pairs[p] != pair)
        p++;
    if (p == pairs.size()) {
        if (p > 65535)
            return;
        if (pairs.size() == pairs.capacity())
            GrowList(dc, 0);
        pairs.push_back(pair);
    }
    c.text.pair = (uint16_t)p;
    c.text.length = (uint16_t)length;
    bool inkLeaves;
    c.text.pixelWidth = GdiPrepareText(dc->font, pair, text, length, &inkLeaves);
    int height = GdiFontHeight(dc->font);
    AddCost(dc, c, height);
    // Glyph ink may leave the box by up to a font height.
    GdiBounds b = {x - height, y - height, x + c.text.pixelWidth + height, y + 2 * height};
    const RowSpan rows = ClippedRows(dc->clip, b);
    if (rows.y0 > rows.y1)
        return;
    // The bytes first: the command may complete a chunk that a helper draws at once.
    std::vector<char>& chars = dc->list.chars;
    if (chars.size() + length > chars.capacity())
        GrowList(dc, length);
    c.text.firstChar = (int)chars.size();
    chars.insert(chars.end(), text, text + length);
    // Its opaque box, for the bands to find the texts that later ones hide.
    if (c.text.pixelWidth > 0)
        dc->list.textBoxes.push_back({x, y, x + c.text.pixelWidth,
                                      (uint32_t)dc->list.commands.size(), inkLeaves});
    KeepCommand(dc, c, rows);
}
