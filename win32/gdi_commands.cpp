// The fast path's command list: each drawing call of an image context becomes one command
// with the rows it can touch, and its antialiased and aliased costs are added to the
// context's two estimates.
// The list is drawn at release (gdi_bands.cpp).
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "win32/gdi_internal.h"

// Room for one more command at the list's end, zeroed whole (padding too, so that two
// commands of the same call compare equal byte for byte: the comparison with the last
// paint's list, gdi_damage.cpp) but for its type, width (a pen's stroke, as commands keep
// it) and colour, for the caller to fill in before KeepRows keeps it. Commands are written where they stay, field by field: one
// built aside and copied is read back in wide loads from the narrow stores just made, which
// waits for the stores.
__attribute__((always_inline)) static inline Command& AppendCommand(HDC dc, CommandType type,
                                                                    int width, uint32_t color)
{
    std::vector<Command>& commands = dc->commands;
    if (commands.size() == commands.capacity() || dc->rows.size() == dc->rows.capacity())
        GrowList(dc, 0);
    Command& c = commands.emplace_back();
    std::memset(&c, 0, sizeof c);
    c.type = type;
    c.width = (int16_t)width;
    c.color = color;
    return c;
}

// Keeps the command just appended with its rows; each full chunk is planned while the calls
// go on. The rows are as many as the commands, and their count (8 bytes each) is the
// cheaper to take.
__attribute__((always_inline)) static inline void KeepRows(HDC dc, RowSpan rows)
{
    std::vector<RowSpan>& spans = dc->rows;
    spans.push_back(rows);
    if (spans.size() % PLAN_CHUNK == 0)
        ChunkRecorded(dc);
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

// The aliased end of a line command whose exact end is the float (x1, y1): its rounding
// plus the offset (clamped) that brings it to the whole end.
static inline void AliasedEnd(float x1, float y1, int wholeX1, int wholeY1, int8_t* roundX,
                              int8_t* roundY, long long* endX, long long* endY)
{
    const long long roundedX1 = RoundHalfAway(x1), roundedY1 = RoundHalfAway(y1);
    *roundX = RoundingOffset(wholeX1, roundedX1);
    *roundY = RoundingOffset(wholeY1, roundedY1);
    *endX = roundedX1 + *roundX;
    *endY = roundedY1 + *roundY;
}

// AliasedLineIsAPoint, inline where the recording asks.
__attribute__((always_inline)) static inline bool LineIsAPoint(int x0, int y0, double x1,
                                                               double y1, int wholeX1,
                                                               int wholeY1)
{
    // Where the whole points lie within 2^23 and the exact end within 100 pixels of the
    // whole one, the start is a float exactly and the float end's rounding lies within a
    // pixel of the exact end, so that the offset holds the difference unclamped: the
    // command's ends are (x0, y0) and the whole end themselves.
    const unsigned within = 1u << 23;
    if ((unsigned)x0 + within <= 2 * within && (unsigned)y0 + within <= 2 * within
        && (unsigned)wholeX1 + within <= 2 * within && (unsigned)wholeY1 + within <= 2 * within
        && std::fabs(x1 - wholeX1) < 100.0 && std::fabs(y1 - wholeY1) < 100.0)
        return x0 == wholeX1 && y0 == wholeY1;
    int8_t roundX, roundY;
    long long endX, endY;
    AliasedEnd((float)x1, (float)y1, wholeX1, wholeY1, &roundX, &roundY, &endX, &endY);
    return GdiRound((float)x0) == endX && GdiRound((float)y0) == endY;
}

bool AliasedLineIsAPoint(int x0, int y0, double x1, double y1, int wholeX1, int wholeY1)
{
    return LineIsAPoint(x0, y0, x1, y1, wholeX1, wholeY1);
}

// The rows of the clip a line command (device pixels) can touch: the exact end's bounds, a
// pixel wider, hold the aliased line too.
__attribute__((always_inline)) static inline RowSpan LineRows(HDC dc, float x0, float y0,
                                                              float x1, float y1, int pen)
{
    GdiBounds b = LineBounds(x0, y0, x1, y1, pen);
    b.x0--;
    b.y0--;
    b.x1++;
    b.y1++;
    return ClippedRows(dc->clip, b);
}

// Keeps a line command when it can touch the clip.
__attribute__((always_inline)) static inline void KeepLine(HDC dc, float x0, float y0, float x1,
                                                           float y1, int8_t roundX,
                                                           int8_t roundY, int width, int pen)
{
    const RowSpan rows = LineRows(dc, x0, y0, x1, y1, pen);
    if (rows.y0 > rows.y1)
        return;
    Command& c = AppendCommand(dc, CommandLine, width, dc->pen->pixel);
    c.line.x0 = x0;
    c.line.y0 = y0;
    c.line.x1 = x1;
    c.line.y1 = y1;
    c.line.roundX = roundX;
    c.line.roundY = roundY;
    KeepRows(dc, rows);
}

// A line at scale 1, its cost counted, width the command's. Aliased, a line whose ends
// round to one pixel draws nothing (the end is left out): once the paint is sure to be
// aliased (the automatic choice never goes back), it is not kept. The program's line to
// each arc's start is mostly such a line.
__attribute__((always_inline)) static inline void AddWholeLine(HDC dc, int x0, int y0, double x1,
                                                               double y1, int wholeX1,
                                                               int wholeY1, int width)
{
    if (!PaintsAntialiased(dc) && LineIsAPoint(x0, y0, x1, y1, wholeX1, wholeY1))
        return;
    const float endX1 = (float)x1, endY1 = (float)y1;
    int8_t roundX, roundY;
    long long endX, endY;
    AliasedEnd(endX1, endY1, wholeX1, wholeY1, &roundX, &roundY, &endX, &endY);
    KeepLine(dc, (float)x0, (float)y0, endX1, endY1, roundX, roundY, width, width);
}

// A line's two costs added to the estimates, from its length and pen (device pixels).
__attribute__((always_inline)) static inline void AddLineCosts(HDC dc, double length, double width)
{
    dc->smoothCost += LineCostOf(length, width, true);
    dc->aliasedCost += LineCostOf(length, width, false);
}

// AddLineCommand, inline where AngleArc's line is recorded.
__attribute__((always_inline)) static inline void AddLine(HDC dc, int x0, int y0, double x1,
                                                          double y1, int wholeX1, int wholeY1)
{
    const int width = dc->pen->stroke;
    const double scale = dc->scale;
    if (scale == 1.0) {
        AddLineCosts(dc, LineLength(x0, y0, x1, y1), width);
        AddWholeLine(dc, x0, y0, x1, y1, wholeX1, wholeY1, width);
        return;
    }
    // At another scale the aliased end is the device end rounded.
    double fromX = DevicePoint(x0, scale), fromY = DevicePoint(y0, scale);
    double toX = DevicePoint(x1, scale), toY = DevicePoint(y1, scale);
    AddLineCosts(dc, LineLength(fromX, fromY, toX, toY), DeviceWidth(width, scale));
    KeepLine(dc, (float)fromX, (float)fromY, (float)toX, (float)toY, 0, 0, width,
             DevicePen(width, scale));
}

void AddLineCommand(HDC dc, int x0, int y0, double x1, double y1, int wholeX1, int wholeY1)
{
    AddLine(dc, x0, y0, x1, y1, wholeX1, wholeY1);
}

// Only the call is kept here; the arc is planned and bounded at release. At another scale
// (the context's) than 1 its centre and radius are kept in ring units; an arc whose centre
// lies so far out that they do not fit cannot reach the image (its radius is below a
// million).
__attribute__((always_inline)) static inline void AddArc(HDC dc, int x, int y, int radius,
                                                         float startAngle, float sweepAngle,
                                                         int width, double scale)
{
    int cx = x, cy = y, r = radius;
    if (scale != 1.0) {
        const double units = GDI_RING_UNITS, limit = 1 << 24;
        double deviceX = DevicePoint(x, scale), deviceY = DevicePoint(y, scale);
        double deviceR = radius * scale;
        if (std::fabs(deviceX) > limit || std::fabs(deviceY) > limit || deviceR > limit)
            return;
        // Within the limit each value in ring units lies within 2^30, where GdiRound is
        // lround (halves away from zero) without its call.
        cx = GdiRound(deviceX * units);
        cy = GdiRound(deviceY * units);
        r = GdiRound(deviceR * units);
    }
    dc->smoothCost += ArcCost(r, sweepAngle, width, true, scale);
    dc->aliasedCost += ArcCost(r, sweepAngle, width, false, scale);
    Command& c = AppendCommand(dc, CommandArc, width, dc->pen->pixel);
    c.arc.cx = cx;
    c.arc.cy = cy;
    c.arc.r = r;
    c.arc.startAngle = startAngle;
    c.arc.sweepAngle = sweepAngle;
    KeepRows(dc, {1, 0});   // its rows come with its plan
}

// The bits of an angle, as the log compares them: the same bits give the same results.
static inline uint32_t AngleBits(float angle)
{
    uint32_t bits;
    std::memcpy(&bits, &angle, sizeof bits);
    return bits;
}

// Whether the logged call m is this one: its centre first, where a changed call mostly
// differs.
__attribute__((always_inline)) static inline bool SameArcCall(const ArcCallResult& m, int x,
                                                              int y, DWORD radius,
                                                              uint32_t startBits,
                                                              uint32_t sweepBits, int curX,
                                                              int curY, int stroke)
{
    return m.x == x && m.y == y
           && ((m.radius ^ radius) | (m.startBits ^ startBits) | (m.sweepBits ^ sweepBits)
               | (m.curX ^ curX) | (m.curY ^ curY) | (m.stroke ^ stroke))
                  == 0;
}

// Adds a logged cost to the estimate as a computed one is added: the cost, in a register,
// first. Where both are NaN the sum is its first operand's NaN, so that the estimate keeps
// the bits it has when each cost is computed where it is added.
__attribute__((always_inline)) static inline void AddLoggedCost(HDC dc, double cost)
{
#if defined(__x86_64__) || defined(__i386__)
    asm("" : "+x"(cost));
#endif
    dc->smoothCost = cost + dc->smoothCost;
}

// The line's command, but for its start and colour, into m, from the arc's exact start
// and that rounded, as AddWholeLine and KeepLine make it.
__attribute__((always_inline)) static inline void FindLine(HDC dc, double exactX,
                                                           double exactY, int wholeX1,
                                                           int wholeY1, ArcCallResult* m)
{
    const float endX1 = (float)exactX, endY1 = (float)exactY;
    long long endX, endY;
    AliasedEnd(endX1, endY1, wholeX1, wholeY1, &m->roundX, &m->roundY, &endX, &endY);
    m->lineX1 = endX1;
    m->lineY1 = endY1;
    m->lineRows = LineRows(dc, (float)m->curX, (float)m->curY, endX1, endY1, m->stroke);
    m->lineFound = 1;
}

// The same for a logged call whose line a paint keeps that another did not.
__attribute__((noinline)) static void FindLoggedLine(HDC dc, ArcCallResult* m)
{
    float startAngle, sweepAngle;
    std::memcpy(&startAngle, &m->startBits, sizeof startAngle);
    std::memcpy(&sweepAngle, &m->sweepBits, sizeof sweepAngle);
    const double r = m->radius;
    double ends[4];
    ArcEnds(startAngle, sweepAngle, ends);
    const double exactX = m->x + r * ends[0], exactY = m->y - r * ends[1];
    FindLine(dc, exactX, exactY, GdiRound(exactX), GdiRound(exactY), m);
}

// Keeps the logged call's line when it can touch the clip.
__attribute__((always_inline)) static inline void KeepLoggedLine(HDC dc, const ArcCallResult& m)
{
    if (m.lineRows.y0 > m.lineRows.y1)
        return;
    Command& c = AppendCommand(dc, CommandLine, m.stroke, dc->pen->pixel);
    c.line.x0 = (float)m.curX;
    c.line.y0 = (float)m.curY;
    c.line.x1 = m.lineX1;
    c.line.y1 = m.lineY1;
    c.line.roundX = m.roundX;
    c.line.roundY = m.roundY;
    KeepRows(dc, m.lineRows);
}

// Records logged call m, this call (x, y, the radius and angles): the line's costs, the line
// (left out, aliased, when it draws nothing, as AddWholeLine leaves it) found where no paint
// has kept it yet, from exact (the arc's exact start) when given, else computed again; then
// the arc and the current point after it.
__attribute__((always_inline)) static inline void RecordLoggedCall(HDC dc, ArcCallResult* m,
                                                                   int x, int y, DWORD radius,
                                                                   float startAngle,
                                                                   float sweepAngle,
                                                                   const double* exact)
{
    AddLoggedCost(dc, LineCostOf(m->lineLength, m->stroke, true));
    dc->aliasedCost += LineCostOf(m->lineLength, m->stroke, false);
    if (!m->linePoint || PaintsAntialiased(dc)) {
        if (!m->lineFound) {
            if (exact)
                FindLine(dc, exact[0], exact[1], GdiRound(exact[0]), GdiRound(exact[1]), m);
            else
                FindLoggedLine(dc, m);
        }
        KeepLoggedLine(dc, *m);
    }
    if (radius > 0 && radius < 1000000)
        AddArc(dc, x, y, (int)radius, startAngle, sweepAngle, m->stroke, 1.0);
    dc->curX = m->endX;
    dc->curY = m->endY;
}

// The call computed and recorded as it comes; at scale 1, where the log has room at the
// call's number i (the call there, when there is one, is not this one), logged there: its
// line's length, whether that line draws nothing aliased, the line's command when this paint
// keeps it, and the current point after it.
__attribute__((noinline)) static void ComputeAngleArc(HDC dc, int x, int y, DWORD radius,
                                                      float startAngle, float sweepAngle,
                                                      size_t i)
{
    ArcCallResult* m = nullptr;
    if (ArcCallLog* log = dc->arcLog) {
        std::vector<ArcCallResult>& calls = log->calls;
        if (i < calls.size())
            m = &calls[i];
        else if (i == calls.size() && i < ARC_LOG_ROOM)
            m = &calls.emplace_back();
    }
    // The arc's ends, and its exact start and that rounded, which the line goes to.
    const double r = radius;
    double ends[4];
    ArcEnds(startAngle, sweepAngle, ends);
    const double exactX = x + r * ends[0], exactY = y - r * ends[1];
    const int wholeX1 = GdiRound(exactX), wholeY1 = GdiRound(exactY);
    if (!m) {
        AddLine(dc, dc->curX, dc->curY, exactX, exactY, wholeX1, wholeY1);
        if (radius > 0 && radius < 1000000)
            AddArc(dc, x, y, (int)radius, startAngle, sweepAngle, dc->pen->stroke, dc->scale);
        AngleArcEnd(x, y, radius, ends, &dc->curX, &dc->curY);
        return;
    }
    const int x0 = dc->curX, y0 = dc->curY, width = dc->pen->stroke;
    m->x = x;
    m->y = y;
    m->radius = radius;
    m->startBits = AngleBits(startAngle);
    m->sweepBits = AngleBits(sweepAngle);
    m->curX = x0;
    m->curY = y0;
    m->stroke = (uint16_t)width;
    m->lineLength = LineLength(x0, y0, exactX, exactY);
    m->linePoint = LineIsAPoint(x0, y0, exactX, exactY, wholeX1, wholeY1);
    m->lineFound = 0;
    AngleArcEnd(x, y, radius, ends, &m->endX, &m->endY);
    const double exact[2] = {exactX, exactY};
    RecordLoggedCall(dc, m, x, y, radius, startAngle, sweepAngle, exact);
}

void AddAngleArcCommands(HDC dc, int x, int y, DWORD radius, float startAngle, float sweepAngle)
{
    // At scale 1, the last paint's call of the same number, when it is this one, recorded
    // from what it found. Any other call is computed.
    const size_t i = dc->arcCall++;
    if (ArcCallLog* log = dc->arcLog) {
        if (i < log->calls.size()) {
            ArcCallResult& m = log->calls[i];
            if (SameArcCall(m, x, y, radius, AngleBits(startAngle), AngleBits(sweepAngle),
                            dc->curX, dc->curY, dc->pen->stroke)) {
                RecordLoggedCall(dc, &m, x, y, radius, startAngle, sweepAngle, nullptr);
                return;
            }
        }
    }
    ComputeAngleArc(dc, x, y, radius, startAngle, sweepAngle, i);
}

void AddEllipseCommand(HDC dc, int left, int top, int right, int bottom)
{
    Command e;
    e.type = CommandEllipse;
    e.width = dc->pen->stroke;
    const double scale = dc->scale;
    left = DeviceEdge(left, scale);
    top = DeviceEdge(top, scale);
    right = DeviceEdge(right, scale);
    bottom = DeviceEdge(bottom, scale);
    e.ellipse.left = left;
    e.ellipse.top = top;
    e.ellipse.right = right;
    e.ellipse.bottom = bottom;
    dc->smoothCost += CommandCost(e, 0, true, scale);
    dc->aliasedCost += CommandCost(e, 0, false, scale);
    int reach = DevicePen(e.width, scale) + 2;
    GdiBounds b = {std::min(left, right) - reach, std::min(top, bottom) - reach,
                   std::max(left, right) + reach, std::max(top, bottom) + reach};
    const RowSpan rows = ClippedRows(dc->clip, b);
    if (rows.y0 > rows.y1)
        return;
    Command& c = AppendCommand(dc, CommandEllipse, e.width, dc->pen->pixel);
    c.ellipse.brush = dc->brush->pixel;
    c.ellipse.left = left;
    c.ellipse.top = top;
    c.ellipse.right = right;
    c.ellipse.bottom = bottom;
    KeepRows(dc, rows);
}

void AddTextCommand(HDC dc, int x, int y, const char* text, int length)
{
    const uint32_t color = ToPixel(dc->textColor);
    x = DeviceEdge(x, dc->scale);
    y = DeviceEdge(y, dc->scale);
    if (length > 65535)
        length = 65535;
    GdiTextPair* pair = GdiTextPairFor(dc->font, color, ToPixel(dc->bkColor));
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
    bool inkLeaves;
    const int pixelWidth = GdiPrepareText(dc->font, pair, text, length, &inkLeaves);
    int height = GdiFontHeight(dc->font);
    const double textCost = TextCost(pixelWidth, height);
    dc->smoothCost += textCost;
    dc->aliasedCost += textCost;
    // Glyph ink may leave the box by up to a font height.
    GdiBounds b = {x - height, y - height, x + pixelWidth + height, y + 2 * height};
    const RowSpan rows = ClippedRows(dc->clip, b);
    if (rows.y0 > rows.y1)
        return;
    // The bytes first: the command may complete a chunk that a helper draws at once.
    std::vector<char>& chars = dc->list.chars;
    if (chars.size() + length > chars.capacity())
        GrowList(dc, length);
    const int firstChar = (int)chars.size();
    chars.insert(chars.end(), text, text + length);
    // Its opaque box, for the bands to find the texts that later ones hide.
    if (pixelWidth > 0) {
        TextBox& box = dc->list.textBoxes.emplace_back();
        box.x0 = x;
        box.y0 = y;
        box.x1 = x + pixelWidth;
        box.command = (uint32_t)dc->list.commands.size();
        box.inkLeaves = inkLeaves;
    }
    Command& c = AppendCommand(dc, CommandText, 1, color);
    c.text.x = x;
    c.text.y = y;
    c.text.firstChar = firstChar;
    c.text.length = (uint16_t)length;
    c.text.pair = (uint16_t)p;
    c.text.pixelWidth = pixelWidth;
    KeepRows(dc, rows);
}
