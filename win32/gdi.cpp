// The layer's GDI: pens, brushes, device contexts that record, paint into an image, or
// paint into a window's backing image, and the test calls that read them back.
#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QString>

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

#include "ansi/AnsiText.h"
#include "win32/gdi_glyphs.h"
#include "win32/gdi_internal.h"
#include "win32/gdi_pool.h"
#include "win32/gdi_raster.h"

namespace {

enum ObjectKind { ObjectPen = 1, ObjectBrush = 2 };

enum ContextKind { ContextRecording, ContextImage };

enum CommandType : uint8_t { CommandLine, CommandArc, CommandEllipse, CommandText };

// One recorded drawing call of the fast path: the call's own values only, 28 bytes, so
// that recording writes little memory (memory the bands of the last paint have read, and
// which must be taken back from their caches). Whether the paint is antialiased is decided
// for the whole list at release, so a command holds what either mode needs.
struct Command {
    CommandType type;
    int16_t width;
    uint32_t color;   // pen or text colour (0xFFRRGGBB)
    union {
        struct {
            // The exact ends, drawn antialiased; aliased, the end is the whole point
            // (GdiRound(x1) + roundX, GdiRound(y1) + roundY): AngleArc's line ends at the
            // arc's exact start, or at that start rounded.
            float x0, y0, x1, y1;
            int8_t roundX, roundY;
        } line;
        struct {
            int cx, cy, r;
            float startAngle, sweepAngle;
        } arc;
        struct {
            int left, top, right, bottom;
            uint32_t brush;
        } ellipse;
        struct {
            int x, y, firstChar;
            uint16_t length, pair;
            uint32_t background;
        } text;
    };
};

// The rows a command can touch.
struct RowSpan {
    int y0, y1;
};

// An arc as planned at release: its shape and its walks in the chunk's list.
struct PlannedArc {
    GdiArcShape shape;
    int firstWalk, walkCount;
};

// Arcs are planned at release, in parallel, PLAN_CHUNK commands at a time, each chunk's
// plans and walks in lists of its own.
const int PLAN_CHUNK = 1024;

struct PlanChunkLists {
    std::vector<PlannedArc> arcs;
    std::vector<GdiArcWalk> walks;
    std::vector<int> planOf;   // by command in the chunk: its arc's plan (workers write
                               // here, not into the commands, which the caller writes)
};

struct DisplayList {
    std::vector<Command> commands;
    std::vector<RowSpan> rows;   // empty (y0 > y1) for a command outside the clip
    std::vector<PlanChunkLists> chunks;
    std::vector<char> chars;                // the texts' bytes
    std::vector<GdiTextPair*> pairs;        // the texts' colour pairs
    bool antialias;                         // decided at release, for every command
    // At release: the commands of each band in call order, band b's from
    // binned[binStart[b]] to binned[binStart[b + 1]].
    std::vector<uint32_t> binStart, binned;
    // At release: the first row of each band (bandTop[bands] is the clip's end), each
    // row's band, and the rows' estimated drawing cost that places the bands.
    std::vector<int> bandTop;
    std::vector<uint16_t> bandOfRow;
    std::vector<float> rowCost;

    void Clear()
    {
        commands.clear();
        rows.clear();
        chars.clear();
        pairs.clear();
    }
};

// The storage of the last released display list, kept for the next paint so that a
// repaint allocates nothing. Contexts are made and released on the painting thread.
DisplayList SpareList;

}  // namespace

struct HGDIOBJ__ {
    int kind;
    COLORREF color;
    int width;   // pens only, as created
};

struct HDC__ {
    ContextKind kind;
    HGDIOBJ pen;
    HGDIOBJ brush;
    COLORREF textColor;
    COLORREF bkColor;
    int curX, curY;
    // recording
    std::string record;
    // image
    QImage* target;
    QImage* ownedImage;   // W32CreateImageDC's image, freed with the context
    QRect clip;
    bool antialias;       // the QPainter path's mode; the fast path's when forced
    bool automatic;       // the fast path decides at release from smoothCost
    double smoothCost;    // estimated antialiased drawing of every call so far, in ns
    bool fast;            // recorded and drawn by the layer's rasteriser, else QPainter
    QPainter* painter;
    // the fast path's display list
    DisplayList list;
    std::vector<Command>& commands = list.commands;
    std::vector<RowSpan>& rows = list.rows;
    GdiFontCache* font;
};

static HGDIOBJ__ StockBlackPen = {ObjectPen, 0x00000000, 1};
static HGDIOBJ__ StockWhiteBrush = {ObjectBrush, 0x00FFFFFF, 0};
// Automatic by default: the largest graph's antialiased repaint takes more than one 16 ms
// frame (see the repaint benchmark) while aliased fits it, so each paint is antialiased
// only when its calls are cheap enough to draw so well within the frame.
enum AntialiasMode { AntialiasOff, AntialiasOn, AntialiasAuto };
static AntialiasMode AntialiasNewContexts = AntialiasAuto;
static GdiRenderer RendererOfNewContexts = GdiRendererFast;
static int WantedBands = 0;
static const int BANDS_PER_THREAD = 1, MIN_BAND_ROWS = 8;

static uint32_t ToPixel(COLORREF c)
{
    return 0xFF000000u | ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
}

static QColor ToQColor(COLORREF c)
{
    return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}

static COLORREF FromQRgb(QRgb rgb)
{
    return (COLORREF)(qRed(rgb) | (qGreen(rgb) << 8) | (qBlue(rgb) << 16));
}

static int PenPixels(HGDIOBJ pen)
{
    return pen->width < 1 ? 1 : pen->width;
}

static void Record(HDC dc, const char* format, ...) __attribute__((format(printf, 2, 3)));
static void Record(HDC dc, const char* format, ...)
{
    char line[512];
    va_list args;
    va_start(args, format);
    vsnprintf(line, sizeof line, format, args);
    va_end(args);
    dc->record += line;
    dc->record += '\n';
}

static HDC NewContext(ContextKind kind)
{
    HDC dc = new HDC__();
    dc->kind = kind;
    dc->pen = &StockBlackPen;
    dc->brush = &StockWhiteBrush;
    dc->textColor = 0x00000000;
    dc->bkColor = 0x00FFFFFF;
    dc->curX = 0;
    dc->curY = 0;
    dc->target = nullptr;
    dc->ownedImage = nullptr;
    // The QPainter path draws each call at once, before any choice could be made: aliased.
    dc->antialias = AntialiasNewContexts == AntialiasOn;
    dc->automatic = AntialiasNewContexts == AntialiasAuto;
    dc->smoothCost = 0.0;
    dc->fast = false;
    dc->painter = nullptr;
    dc->font = nullptr;
    return dc;
}

// Keeps a command of the fast path when it can touch the clip rectangle.
static void AddCommand(HDC dc, const Command& command, const GdiBounds& b)
{
    const QRect& clip = dc->clip;
    if (b.x1 < clip.left() || b.x0 > clip.right() || b.y1 < clip.top() || b.y0 > clip.bottom())
        return;
    dc->commands.push_back(command);
    dc->rows.push_back({std::max(b.y0, clip.top()), std::min(b.y1, clip.bottom())});
}

static Command NewCommand(CommandType type, HDC dc, int width, uint32_t color)
{
    (void)dc;
    Command c;
    c.type = type;
    c.width = (int16_t)std::min(std::max(width, 1), 1000);
    c.color = color;
    return c;
}

// --- the automatic choice ------------------------------------------------------------
//
// An automatic context paints antialiased when its calls, all of them wherever the clip
// lies, are estimated to draw antialiased within AUTO_BUDGET_NS on one core: 6 ms on two
// cores, well within a 16 ms frame with the calls themselves, the erase and the rest of the
// repaint, and with room for a busy machine (measured drawing ran up to 1.4 times the
// estimate under load). The estimate is the sum of each call's cost, in nanoseconds of this
// machine's antialiased drawing on one core (calibrated by the GDI repaint benchmark's
// estimate runs: the complete 99-vertex graph is about 88 ms, a complete 36-vertex graph
// about 12 ms), so the choice follows from the calls alone: never from the clip, the
// threads or the bands, and a partial repaint chooses as the full one did. A context read
// before its release (W32GetPixel) chooses from the calls made so far.
const double AUTO_BUDGET_NS = 12.0e6;
const double ARC_NS = 150.0, ARC_PIXEL_NS = 6.0;        // per arc, per ring pixel
const double LINE_NS = 300.0, LINE_PIXEL_NS = 4.0;      // per line, per pixel of its box
const double ELLIPSE_NS = 100.0, ELLIPSE_PIXEL_NS = 24.0;
const double TEXT_NS = 100.0, TEXT_PIXEL_NS = 0.5;      // per text, per pixel of its box

// The ring an arc walks: its length times the pixels each step blends (2 H + 1).
static double ArcCost(int r, float sweepDegrees, int width)
{
    double sweep = std::min(std::fabs((double)sweepDegrees), 360.0);
    double length = r * sweep * (3.141592653589793 / 180.0);
    return ARC_NS + ARC_PIXEL_NS * length * (2 * width + 1);
}

static double LineCost(double x0, double y0, double x1, double y1, int width)
{
    double length = std::sqrt((x1 - x0) * (x1 - x0) + (y1 - y0) * (y1 - y0));
    return LINE_NS + LINE_PIXEL_NS * (length + 3.0) * (width + 3.0);
}

static double EllipseCost(int left, int top, int right, int bottom, int width)
{
    double w = std::fabs((double)right - left) + 2.0 * width + 2.0;
    double h = std::fabs((double)bottom - top) + 2.0 * width + 2.0;
    return ELLIPSE_NS + ELLIPSE_PIXEL_NS * w * h;
}

static double TextCost(int width, int height)
{
    return TEXT_NS + TEXT_PIXEL_NS * (double)width * height;
}

static bool PaintsAntialiased(HDC dc)
{
    return dc->automatic ? dc->smoothCost <= AUTO_BUDGET_NS : dc->antialias;
}

// The difference of a whole point from a float's rounding, in the room a line command has.
static int8_t RoundingOffset(int whole, float exact)
{
    long long d = (long long)whole - (long long)std::llround((double)exact);
    return (int8_t)std::min(std::max(d, -127LL), 127LL);
}

// A line from a whole point to an exact end, drawn aliased to the end's whole point.
static void AddLine(HDC dc, int x0, int y0, double x1, double y1, int wholeX1, int wholeY1)
{
    Command c = NewCommand(CommandLine, dc, PenPixels(dc->pen), ToPixel(dc->pen->color));
    c.line.x0 = (float)x0;
    c.line.y0 = (float)y0;
    c.line.x1 = (float)x1;
    c.line.y1 = (float)y1;
    c.line.roundX = RoundingOffset(wholeX1, c.line.x1);
    c.line.roundY = RoundingOffset(wholeY1, c.line.y1);
    dc->smoothCost += LineCost(x0, y0, x1, y1, c.width);
    // The exact end's bounds, a pixel wider, hold the aliased line too.
    GdiBounds b = LineBounds(c.line.x0, c.line.y0, c.line.x1, c.line.y1, c.width);
    b.x0--;
    b.y0--;
    b.x1++;
    b.y1++;
    AddCommand(dc, c, b);
}

static void ApplyPen(HDC dc)
{
    QPen pen(ToQColor(dc->pen->color));
    pen.setWidth(PenPixels(dc->pen));
    pen.setCapStyle(Qt::FlatCap);
    pen.setJoinStyle(Qt::RoundJoin);
    dc->painter->setPen(pen);
}

// --- objects -------------------------------------------------------------------------

HPEN CreatePen(int style, int width, COLORREF color)
{
    if (style != PS_SOLID)
        return nullptr;
    return new HGDIOBJ__{ObjectPen, color & 0x00FFFFFF, width};
}

HBRUSH CreateSolidBrush(COLORREF color)
{
    return new HGDIOBJ__{ObjectBrush, color & 0x00FFFFFF, 0};
}

HGDIOBJ SelectObject(HDC dc, HGDIOBJ object)
{
    if (!dc || !object)
        return nullptr;
    HGDIOBJ previous = nullptr;
    if (object->kind == ObjectPen) {
        previous = dc->pen;
        dc->pen = object;
        if (dc->kind == ContextRecording)
            Record(dc, "SelectObject pen %08X/%d", object->color, object->width);
    } else if (object->kind == ObjectBrush) {
        previous = dc->brush;
        dc->brush = object;
        if (dc->kind == ContextRecording)
            Record(dc, "SelectObject brush %08X", object->color);
    }
    return previous;
}

// --- drawing -------------------------------------------------------------------------

BOOL MoveToEx(HDC dc, int x, int y, POINT* previous)
{
    if (!dc)
        return FALSE;
    if (previous) {
        previous->x = dc->curX;
        previous->y = dc->curY;
    }
    dc->curX = x;
    dc->curY = y;
    if (dc->kind == ContextRecording)
        Record(dc, "MoveToEx %d %d", x, y);
    return TRUE;
}

BOOL LineTo(HDC dc, int x, int y)
{
    if (!dc)
        return FALSE;
    if (dc->kind == ContextRecording) {
        Record(dc, "LineTo %d %d pen=%08X/%d", x, y, dc->pen->color, dc->pen->width);
    } else if (dc->fast) {
        AddLine(dc, dc->curX, dc->curY, x, y, x, y);
    } else {
        ApplyPen(dc);
        dc->painter->drawLine(QPointF(dc->curX, dc->curY), QPointF(x, y));
    }
    dc->curX = x;
    dc->curY = y;
    return TRUE;
}

// cos and sin of whole-degree angles -720..720, each exactly as computed from the angle,
// since the program's angles are whole degrees.
struct DegreeTable {
    double cosine[1441], sine[1441];
    DegreeTable()
    {
        const double degree = 3.141592653589793 / 180.0;
        for (int k = -720; k <= 720; k++) {
            double angle = (double)(float)k * degree;
            cosine[k + 720] = std::cos(angle);
            sine[k + 720] = std::sin(angle);
        }
    }
};

static const DegreeTable& Degrees()
{
    static const DegreeTable table;
    return table;
}

static void CosSin(double degrees, double radians, double* c, double* s)
{
    if (degrees >= -720 && degrees <= 720 && degrees == (double)(int)degrees) {
        const DegreeTable& t = Degrees();
        *c = t.cosine[(int)degrees + 720];
        *s = t.sine[(int)degrees + 720];
    } else {
        *c = std::cos(radians);
        *s = std::sin(radians);
    }
}

// cos and sin of an arc's start, then of its end.
static void ArcEnds(float startAngle, float sweepAngle, double ends[4])
{
    const double degree = 3.141592653589793 / 180.0;
    double endDegrees = (double)startAngle + (double)sweepAngle;
    CosSin(startAngle, startAngle * degree, &ends[0], &ends[1]);
    CosSin(endDegrees, endDegrees * degree, &ends[2], &ends[3]);
}

BOOL AngleArc(HDC dc, int x, int y, DWORD radius, float startAngle, float sweepAngle)
{
    if (!dc)
        return FALSE;
    const double degree = 3.141592653589793 / 180.0;
    double start = startAngle * degree;
    double r = radius;
    double ends[4];
    ArcEnds(startAngle, sweepAngle, ends);
    double exactX = x + r * ends[0], exactY = y - r * ends[1];
    int startX = GdiRound(exactX);
    int startY = GdiRound(exactY);
    int endX = GdiRound(x + r * ends[2]);
    int endY = GdiRound(y - r * ends[3]);
    if (dc->kind == ContextRecording) {
        Record(dc, "AngleArc %d %d %u %g %g pen=%08X/%d", x, y, (unsigned)radius,
               (double)startAngle, (double)sweepAngle, dc->pen->color, dc->pen->width);
    } else if (dc->fast) {
        // The line to the arc's start (exact, or rounded when aliased), then the arc.
        AddLine(dc, dc->curX, dc->curY, exactX, exactY, startX, startY);
        if (radius > 0 && radius < 1000000) {
            dc->smoothCost += ArcCost((int)radius, sweepAngle, PenPixels(dc->pen));
            // Only the call is kept here; the arc is planned and bounded at release.
            Command c = NewCommand(CommandArc, dc, PenPixels(dc->pen), ToPixel(dc->pen->color));
            c.arc.cx = x;
            c.arc.cy = y;
            c.arc.r = (int)radius;
            c.arc.startAngle = startAngle;
            c.arc.sweepAngle = sweepAngle;
            dc->commands.push_back(c);
            dc->rows.push_back({1, 0});
        }
    } else {
        ApplyPen(dc);
        QPainterPath path(QPointF(dc->curX, dc->curY));
        path.lineTo(QPointF(x + r * std::cos(start), y - r * std::sin(start)));
        if (radius > 0)
            path.arcTo(QRectF(x - r, y - r, 2 * r, 2 * r), startAngle, sweepAngle);
        dc->painter->setBrush(Qt::NoBrush);
        dc->painter->drawPath(path);
    }
    if (radius > 0) {
        dc->curX = endX;
        dc->curY = endY;
    } else {
        dc->curX = x;
        dc->curY = y;
    }
    return TRUE;
}

BOOL Ellipse(HDC dc, int left, int top, int right, int bottom)
{
    if (!dc)
        return FALSE;
    if (dc->kind == ContextRecording) {
        Record(dc, "Ellipse %d %d %d %d pen=%08X/%d brush=%08X", left, top, right, bottom,
               dc->pen->color, dc->pen->width, dc->brush->color);
        return TRUE;
    }
    if (dc->fast) {
        Command c = NewCommand(CommandEllipse, dc, PenPixels(dc->pen), ToPixel(dc->pen->color));
        c.ellipse.brush = ToPixel(dc->brush->color);
        c.ellipse.left = left;
        c.ellipse.top = top;
        c.ellipse.right = right;
        c.ellipse.bottom = bottom;
        dc->smoothCost += EllipseCost(left, top, right, bottom, c.width);
        int reach = c.width + 2;
        GdiBounds b = {std::min(left, right) - reach, std::min(top, bottom) - reach,
                       std::max(left, right) + reach, std::max(top, bottom) + reach};
        AddCommand(dc, c, b);
        return TRUE;
    }
    ApplyPen(dc);
    dc->painter->setBrush(ToQColor(dc->brush->color));
    dc->painter->drawEllipse(QRectF(left, top, right - left - 1, bottom - top - 1));
    return TRUE;
}

COLORREF SetTextColor(HDC dc, COLORREF color)
{
    if (!dc)
        return 0xFFFFFFFF;
    COLORREF previous = dc->textColor;
    dc->textColor = color & 0x00FFFFFF;
    if (dc->kind == ContextRecording)
        Record(dc, "SetTextColor %08X", dc->textColor);
    return previous;
}

COLORREF SetBkColor(HDC dc, COLORREF color)
{
    if (!dc)
        return 0xFFFFFFFF;
    COLORREF previous = dc->bkColor;
    dc->bkColor = color & 0x00FFFFFF;
    if (dc->kind == ContextRecording)
        Record(dc, "SetBkColor %08X", dc->bkColor);
    return previous;
}

BOOL TextOutA(HDC dc, int x, int y, LPCSTR text, int length)
{
    if (!dc || !text || length < 0)
        return FALSE;
    if (dc->kind == ContextRecording) {
        Record(dc, "TextOutA %d %d \"%.*s\" text=%08X bk=%08X", x, y, length, text,
               dc->textColor, dc->bkColor);
        return TRUE;
    }
    if (dc->fast) {
        Command c = NewCommand(CommandText, dc, 1, ToPixel(dc->textColor));
        c.text.background = ToPixel(dc->bkColor);
        c.text.x = x;
        c.text.y = y;
        if (length > 65535)
            length = 65535;
        GdiTextPair* pair = GdiTextPairFor(dc->font, c.color, c.text.background);
        std::vector<GdiTextPair*>& pairs = dc->list.pairs;
        size_t p = 0;
        while (p < pairs.size() && pairs[p] != pair)
            p++;
        if (p == pairs.size()) {
            if (p > 65535)
                return TRUE;
            pairs.push_back(pair);
        }
        c.text.pair = (uint16_t)p;
        c.text.length = (uint16_t)length;
        int width = GdiPrepareText(dc->font, pair, text, length);
        int height = GdiFontHeight(dc->font);
        dc->smoothCost += TextCost(width, height);
        // Glyph ink may leave the box by up to a font height.
        GdiBounds b = {x - height, y - height, x + width + height, y + 2 * height};
        size_t before = dc->commands.size();
        c.text.firstChar = (int)dc->list.chars.size();
        AddCommand(dc, c, b);
        if (dc->commands.size() > before)
            dc->list.chars.insert(dc->list.chars.end(), text, text + length);
        return TRUE;
    }
    QString unicode;
    unicode.reserve(length);
    for (int i = 0; i < length; i++)
        unicode.append(QChar((char32_t)AnsiCodePoint((unsigned char)text[i])));
    QFontMetrics metrics(dc->painter->font());
    int width = metrics.horizontalAdvance(unicode);
    dc->painter->save();
    if (dc->antialias)
        dc->painter->translate(-0.5, -0.5);
    dc->painter->fillRect(QRect(x, y, width, metrics.height()), ToQColor(dc->bkColor));
    dc->painter->setPen(ToQColor(dc->textColor));
    dc->painter->drawText(QPoint(x, y + metrics.ascent()), unicode);
    dc->painter->restore();
    return TRUE;
}

// --- contexts ------------------------------------------------------------------------

// --- the fast path's drawing ---------------------------------------------------------

static void DrawCommand(HDC dc, const GdiSurface& s, const Command& c, uint32_t index)
{
    switch (c.type) {
    case CommandLine:
        if (dc->list.antialias)
            RasterLine(s, c.line.x0, c.line.y0, c.line.x1, c.line.y1, c.width, c.color, true);
        else
            RasterLine(s, c.line.x0, c.line.y0, GdiRound(c.line.x1) + c.line.roundX,
                       GdiRound(c.line.y1) + c.line.roundY, c.width, c.color, false);
        break;
    case CommandArc: {
        const PlanChunkLists& chunk = dc->list.chunks[index / PLAN_CHUNK];
        const PlannedArc& plan = chunk.arcs[chunk.planOf[index % PLAN_CHUNK]];
        DrawArcWalks(s, plan.shape, chunk.walks.data() + plan.firstWalk, plan.walkCount);
        break;
    }
    case CommandEllipse:
        RasterEllipse(s, c.ellipse.left, c.ellipse.top, c.ellipse.right, c.ellipse.bottom,
                      c.width, c.color, c.ellipse.brush, dc->list.antialias);
        break;
    case CommandText:
        RasterText(s, c.text.x, c.text.y, dc->list.pairs[c.text.pair],
                   dc->list.chars.data() + c.text.firstChar, c.text.length, GdiFontHeight(dc->font));
        break;
    }
}

namespace {

struct BandJob {
    HDC dc;
    uint32_t* bits;
    int stride;
};

}  // namespace

// One band: every command that reaches its rows, in the order of the calls, so each pixel
// ends as a serial paint leaves it. Bands write disjoint rows and read shared data only.
static void DrawBand(void* context, int index)
{
    const BandJob& job = *static_cast<const BandJob*>(context);
    HDC dc = job.dc;
    GdiSurface s;
    s.bits = job.bits;
    s.stride = job.stride;
    s.x0 = dc->clip.left();
    s.x1 = dc->clip.right() + 1;
    s.y0 = dc->list.bandTop[index];
    s.y1 = dc->list.bandTop[index + 1];
    const Command* commands = dc->commands.data();
    const uint32_t* binned = dc->list.binned.data();
    const uint32_t from = dc->list.binStart[index], to = dc->list.binStart[index + 1];
    for (uint32_t i = from; i < to; i++)
        DrawCommand(dc, s, commands[binned[i]], binned[i]);
}

// One band a thread: the bands are placed by the estimated cost of their commands (see
// PlaceBands), so they share the work about evenly although the picture's density varies,
// and an arc that crosses bands, which is set up in each, crosses as few as can be (the
// complete graph's antialiased repaint on 15 threads drew 30 bands of about 7000 commands
// each, 115 ms of work for what one band draws in 73 ms). Never thinner than a few rows,
// whose commands would mostly be set up for nothing.
static int BandCount(int height)
{
    if (WantedBands > 0)
        return std::min({WantedBands, height, 65535});
    int threads = GdiThreadCount();
    if (threads <= 1)
        return 1;
    return std::max(1, std::min(threads * BANDS_PER_THREAD, height / MIN_BAND_ROWS));
}

// A command's estimated drawing cost, in nanoseconds of one core or so: what places the
// bands so that each holds about the same work.
static float CommandCost(const Command& c, bool antialias)
{
    switch (c.type) {
    case CommandArc: {
        double length = c.arc.r * std::min(std::fabs((double)c.arc.sweepAngle), 360.0)
                        * (3.141592653589793 / 180.0);
        return (float)(200.0 + length * (antialias ? 6.0 * (2 * c.width + 1) : 3.0 * c.width));
    }
    case CommandLine: {
        double dx = c.line.x1 - c.line.x0, dy = c.line.y1 - c.line.y0;
        return (float)(100.0 + std::sqrt(dx * dx + dy * dy) * (antialias ? 4.0 * (c.width + 3) : 3.0 * c.width));
    }
    case CommandEllipse: {
        double w = std::fabs((double)c.ellipse.right - c.ellipse.left) + 2.0 * c.width;
        double h = std::fabs((double)c.ellipse.bottom - c.ellipse.top) + 2.0 * c.width;
        return (float)(100.0 + w * h * (antialias ? 24.0 : 2.0));
    }
    case CommandText:
        return (float)(100.0 + c.text.length * 50.0);
    }
    return 0.0f;
}

// Places the bands' rows so that each band's commands cost about the same: the cost of
// every command spread evenly over its rows, the rows then cut at equal shares of the sum.
// Never thinner than MIN_BAND_ROWS rows; returns the bands' number.
static int PlaceBands(HDC dc, int top, int bottom, int bands)
{
    DisplayList& list = dc->list;
    const int height = bottom - top;
    list.rowCost.assign(height + 1, 0.0f);
    float* diff = list.rowCost.data();
    const RowSpan* rows = list.rows.data();
    const Command* commands = list.commands.data();
    const size_t count = list.commands.size();
    for (size_t i = 0; i < count; i++) {
        if (rows[i].y0 > rows[i].y1)
            continue;
        float perRow = CommandCost(commands[i], list.antialias) / (rows[i].y1 - rows[i].y0 + 1);
        diff[rows[i].y0 - top] += perRow;
        diff[rows[i].y1 - top + 1] -= perRow;
    }
    double total = 0.0;
    for (int y = 0; y < height; y++) {
        total += diff[y];
        diff[y] = (float)std::max(0.0, total);
    }
    double sum = 0.0;
    for (int y = 0; y < height; y++)
        sum += diff[y];
    list.bandTop.clear();
    list.bandTop.push_back(top);
    double done = 0.0;
    int y = 0;
    for (int b = 1; b < bands; b++) {
        double share = sum * b / bands;
        int from = y;
        while (y < height && (done < share || y - from < MIN_BAND_ROWS))
            done += diff[y++];
        if (height - y < MIN_BAND_ROWS)
            break;
        list.bandTop.push_back(top + y);
    }
    list.bandTop.push_back(bottom);
    bands = (int)list.bandTop.size() - 1;
    list.bandOfRow.resize(height);
    for (int b = 0; b < bands; b++)
        for (int r = list.bandTop[b]; r < list.bandTop[b + 1]; r++)
            list.bandOfRow[r - top] = (uint16_t)b;
    return bands;
}

// Sorts the commands into the bands their rows reach, keeping the call order in each.
static void BinCommands(HDC dc, int top, int bands)
{
    DisplayList& list = dc->list;
    list.binStart.assign(bands + 1, 0);
    const RowSpan* rows = list.rows.data();
    const uint16_t* bandOf = list.bandOfRow.data() - top;
    const size_t count = list.commands.size();
    uint32_t* start = list.binStart.data();
    for (size_t i = 0; i < count; i++) {
        if (rows[i].y0 > rows[i].y1)
            continue;
        int b0 = bandOf[rows[i].y0], b1 = bandOf[rows[i].y1];
        for (int b = b0; b <= b1; b++)
            start[b + 1]++;
    }
    for (int b = 0; b < bands; b++)
        start[b + 1] += start[b];
    list.binned.resize(start[bands]);
    uint32_t* binned = list.binned.data();
    // Fill from each band's start, then shift the starts back.
    for (size_t i = 0; i < count; i++) {
        if (rows[i].y0 > rows[i].y1)
            continue;
        int b0 = bandOf[rows[i].y0], b1 = bandOf[rows[i].y1];
        for (int b = b0; b <= b1; b++)
            binned[start[b]++] = (uint32_t)i;
    }
    for (int b = bands; b > 0; b--)
        start[b] = start[b - 1];
    start[0] = 0;
}

// The rows of the clip that bounds b reach, or an empty span when it misses the clip.
static RowSpan ClippedRows(const QRect& clip, const GdiBounds& b)
{
    if (b.x1 < clip.left() || b.x0 > clip.right() || b.y1 < clip.top() || b.y0 > clip.bottom())
        return {1, 0};
    return {std::max(b.y0, clip.top()), std::min(b.y1, clip.bottom())};
}

// Plans the arcs of one chunk of commands: their walks and the rows they reach.
static void PlanChunk(void* context, int chunk)
{
    HDC dc = static_cast<HDC>(context);
    DisplayList& list = dc->list;
    PlanChunkLists& out = list.chunks[chunk];
    out.arcs.clear();
    out.walks.clear();
    out.planOf.resize(PLAN_CHUNK);
    size_t from = (size_t)chunk * PLAN_CHUNK;
    size_t to = std::min(list.commands.size(), from + PLAN_CHUNK);
    for (size_t i = from; i < to; i++) {
        const Command& c = list.commands[i];
        if (c.type != CommandArc)
            continue;
        double ends[4];
        ArcEnds(c.arc.startAngle, c.arc.sweepAngle, ends);
        RowSpan rows = ClippedRows(dc->clip, ArcBounds(c.arc.cx, c.arc.cy, c.arc.r, c.arc.startAngle,
                                                       c.arc.sweepAngle, c.width, ends));
        list.rows[i] = rows;
        if (rows.y0 > rows.y1)
            continue;
        GdiArcWalk walks[GDI_MAX_ARC_WALKS];
        PlannedArc plan;
        int count = PlanArc(c.arc.r, c.arc.startAngle, c.arc.sweepAngle, c.width, list.antialias,
                            ends, &plan.shape, walks);
        plan.shape.cx = c.arc.cx;
        plan.shape.cy = c.arc.cy;
        plan.shape.color = c.color;
        plan.firstWalk = (int)out.walks.size();
        plan.walkCount = count;
        out.planOf[i - from] = (int)out.arcs.size();
        out.arcs.push_back(plan);
        out.walks.insert(out.walks.end(), walks, walks + count);
    }
}

// Draws what the fast path has recorded so far into the image.
static void FlushCommands(HDC dc)
{
    if (!dc->fast || dc->commands.empty())
        return;
    BandJob job;
    job.dc = dc;
    job.bits = reinterpret_cast<uint32_t*>(dc->target->bits());
    job.stride = dc->target->bytesPerLine() / 4;
    const int top = dc->clip.top(), bottom = dc->clip.bottom() + 1;
    dc->list.antialias = PaintsAntialiased(dc);
    int chunks = (int)((dc->commands.size() + PLAN_CHUNK - 1) / PLAN_CHUNK);
    if ((int)dc->list.chunks.size() < chunks)
        dc->list.chunks.resize(chunks);
    GdiRunParallel(chunks, PlanChunk, dc);
    int bands = PlaceBands(dc, top, bottom, BandCount(bottom - top));
    BinCommands(dc, top, bands);
    GdiRunParallel(bands, DrawBand, &job);
    dc->list.Clear();
}

static bool FastPathServes(const QImage* image)
{
    QImage::Format f = image->format();
    return (f == QImage::Format_RGB32 || f == QImage::Format_ARGB32
            || f == QImage::Format_ARGB32_Premultiplied)
           && image->devicePixelRatio() == 1.0;
}

static void BeginImagePainting(HDC dc)
{
    if (dc->fast)
        return;
    dc->painter = new QPainter(dc->target);
    dc->painter->setClipRect(dc->clip);
    dc->painter->setFont(QGuiApplication::font());
    dc->painter->setRenderHint(QPainter::Antialiasing, dc->antialias);
    // Pixel centres lie on whole coordinates, as in GDI.
    if (dc->antialias)
        dc->painter->translate(0.5, 0.5);
}

static void EndImagePainting(HDC dc)
{
    FlushCommands(dc);
    if (dc->painter) {
        dc->painter->end();
        delete dc->painter;
        dc->painter = nullptr;
    }
}

HDC GdiCreateImageContext(QImage* target, const QRect& clip)
{
    if (!target || target->isNull())
        return nullptr;
    HDC dc = NewContext(ContextImage);
    dc->target = target;
    dc->clip = clip.intersected(target->rect());
    dc->fast = RendererOfNewContexts == GdiRendererFast && FastPathServes(target)
               && !dc->clip.isEmpty();
    if (dc->fast) {
        dc->font = GdiFontCacheFor(QGuiApplication::font());
        std::swap(dc->list, SpareList);
    }
    BeginImagePainting(dc);
    return dc;
}

void GdiReleaseContext(HDC dc)
{
    if (!dc)
        return;
    EndImagePainting(dc);
    if (dc->fast && dc->list.commands.capacity() > SpareList.commands.capacity()) {
        dc->list.Clear();
        std::swap(dc->list, SpareList);
    }
    delete dc->ownedImage;
    delete dc;
}

HDC W32CreateRecordingDC(void)
{
    return NewContext(ContextRecording);
}

const char* W32RecordedCalls(HDC dc)
{
    if (!dc || dc->kind != ContextRecording)
        return "";
    return dc->record.c_str();
}

void W32ClearRecording(HDC dc)
{
    if (dc && dc->kind == ContextRecording)
        dc->record.clear();
}

HDC W32CreateImageDC(int width, int height)
{
    if (width <= 0 || height <= 0)
        return nullptr;
    QImage* image = new QImage(width, height, QImage::Format_RGB32);
    image->fill(Qt::white);
    HDC dc = GdiCreateImageContext(image, image->rect());
    dc->ownedImage = image;
    return dc;
}

COLORREF W32GetPixel(HDC dc, int x, int y)
{
    if (!dc || dc->kind != ContextImage || !dc->target->rect().contains(x, y))
        return 0xFFFFFFFF;
    FlushCommands(dc);
    return FromQRgb(dc->target->pixel(x, y));
}

BOOL W32SaveImage(HDC dc, const char* pngPath)
{
    if (!dc || dc->kind != ContextImage || !pngPath)
        return FALSE;
    EndImagePainting(dc);
    bool saved = dc->target->save(QString::fromUtf8(pngPath), "PNG");
    BeginImagePainting(dc);
    return saved ? TRUE : FALSE;
}

void W32DeleteDC(HDC dc)
{
    GdiReleaseContext(dc);
}

void W32SetAntialiasing(BOOL on)
{
    AntialiasNewContexts = on != FALSE ? AntialiasOn : AntialiasOff;
}

void W32SetAntialiasingAuto(void)
{
    AntialiasNewContexts = AntialiasAuto;
}

bool GdiPaintsAntialiased(HDC dc)
{
    if (!dc || dc->kind != ContextImage)
        return false;
    return dc->fast ? PaintsAntialiased(dc) : dc->antialias;
}

double GdiAntialiasedCost(HDC dc)
{
    return dc && dc->kind == ContextImage ? dc->smoothCost : 0.0;
}

void GdiSetRenderer(GdiRenderer renderer)
{
    RendererOfNewContexts = renderer;
}

void GdiSetBandCount(int bands)
{
    WantedBands = bands < 0 ? 0 : bands;
}
