// The GDI part's private records and the calls its files share. Start reading at HDC__.
//
// The GDI part, file by file:
//   gdi.cpp            pens, brushes and contexts, and the public calls: each call writes its
//                      line on a recording context, else adds a command to the fast path's
//                      list, else draws at once through QPainter
//   gdi_commands.cpp   the fast path's command list: one bounded command per drawing call
//   gdi_antialias.cpp  a command's drawing cost, and the automatic antialiasing choice
//   gdi_cost.h         the cost model's figures, each command's cost inline for the recording
//   gdi_bands.cpp      release: arcs planned, bands placed by cost, the bands drawn
//   gdi_damage.cpp     a paint's picture kept for the next, which redraws only what changed
//   gdi_pool.cpp       the threads that plan and draw the bands
//   gdi_raster.cpp     the rasteriser: lines, arcs and ellipses into 32-bit pixels
//   gdi_smooth_walk.cpp
//                      the rasteriser's antialiased arc walk, in two builds
//   gdi_walk.h         what the rasteriser's two arc walks share
//   gdi_ring.cpp       arcs at screen scales other than 1, drawn row by row
//   gdi_glyphs.cpp     text: glyph masks and cells in each pair of colours
//   gdi_qpainter.cpp   the QPainter path, which the fast path's pictures are checked against
//
// A new drawing call (say Rectangle) goes in these places:
//   1. win32.h            its line in the GDI section, and any constant it takes
//   2. gdi_internal.h     its CommandType and its values in Command's union
//   3. gdi.cpp            the public call: its recording line, then AddXxxCommand or PainterXxx
//   4. gdi_commands.cpp   AddXxxCommand: the command, its bounds, its cost added
//   5. gdi_antialias.cpp  its case in CommandCost (the automatic choice and the bands use it)
//   6. gdi_bands.cpp      its case in DrawCommand (positions arrive in device pixels, scaled
//                         by the Add call with DevicePoint or DeviceEdge)
//   7. gdi_raster.h/.cpp  the rasteriser function that DrawCommand calls
//   8. gdi_qpainter.cpp   PainterXxx
#ifndef CORVALEN_GDI_INTERNAL_H
#define CORVALEN_GDI_INTERNAL_H

#include <QImage>
#include <QRect>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "win32/gdi.h"
#include "win32/gdi_cost.h"
#include "win32/gdi_glyphs.h"
#include "win32/gdi_pool.h"
#include "win32/gdi_raster.h"
#include "win32/win32.h"
#include "win32/win32_testing.h"

class QPainter;

enum CommandType : uint8_t { CommandLine, CommandArc, CommandEllipse, CommandText };

// One recorded drawing call of the fast path: the call's own values only, 28 bytes, so
// that recording writes little memory (memory the bands of the last paint have read, and
// which must be taken back from their caches). Whether the paint is antialiased is decided
// for the whole list at release, so a command holds what either mode needs.
//
// Positions are device pixels of the image, scaled from the calls' by the context's scale:
// points (pixel centres) to scale x + (scale - 1) / 2, so that a pixel's centre goes to the
// centre of the pixels that show it; box edges (an ellipse's box, a text's corner) to
// scale x rounded. At scale 1 both are the calls' own values. An arc of a list at another
// scale keeps its centre and radius in units of 1 / GDI_RING_UNITS of a device pixel.
struct Command {
    CommandType type;
    int16_t width;    // the pen's width as created, in the calls' pixels; times the scale
                      // in device pixels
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
            uint16_t length, pair;   // the colours are the pair's
            int pixelWidth;          // the text's width as drawn, for its cost
        } text;
    };
};

// The rows a command can touch.
struct RowSpan {
    int y0, y1;
};

// The rows of the clip that bounds b reach, or an empty span (y0 > y1) when it misses the clip.
static inline RowSpan ClippedRows(const QRect& clip, const GdiBounds& b)
{
    if (b.x1 < clip.left() || b.x0 > clip.right() || b.y1 < clip.top() || b.y0 > clip.bottom())
        return {1, 0};
    return {std::max(b.y0, clip.top()), std::min(b.y1, clip.bottom())};
}

// An arc as planned at release: its shape and its walks in the chunk's list.
struct PlannedArc {
    GdiArcShape shape;
    int firstWalk, walkCount;
};

// Arcs are planned at release, in parallel, PLAN_CHUNK commands at a time, each chunk's
// plans and walks in lists of its own.
const int PLAN_CHUNK = 1024;

struct PlanChunkLists {
    // While recording, set before the chunk is handed to a helper: the mode to plan it for,
    // whether that mode is settled (the helper then draws it), and whether it needs costs.
    bool wantAntialias, settled, wantCosts;
    // Planned, in which mode, with costs: set by whoever plans it.
    bool planned, antialias, costed;
    std::vector<PlannedArc> arcs;    // [0, arcCount) planned, the rest room for more
    std::vector<GdiArcWalk> walks;   // the plans' walks, and room for more
    int arcCount = 0;
    std::vector<int> planOf;   // by command in the chunk: its arc's plan (workers write
                               // here, not into the commands, which the caller writes)
    std::vector<float> rowCost;   // by command in the chunk: its cost spread on its rows
};

// A text's opaque box (its cells, from its corner x0, y0 to x1, past its last cell, as
// high as the font the drawing takes), kept beside the list for the bands to find the
// texts that later ones hide (a pass over these few bytes a text, not over the commands).
struct TextBox {
    int x0, y0, x1;
    uint32_t command;   // the text's place in the list
    bool inkLeaves;     // a glyph's ink leaves its cell: it may draw outside the box
};

struct DisplayList {
    std::vector<Command> commands;
    std::vector<RowSpan> rows;   // empty (y0 > y1) for a command outside the clip
    std::vector<PlanChunkLists> chunks;
    int earlyChunks = 0;       // chunks [0, earlyChunks) handled while the calls were recorded
                               // (later ones may be planned ahead: their records say)
    size_t drawn = 0;          // commands [0, drawn) drawn while the calls were recorded
    std::vector<int> toPlan;   // at release: the chunks left to plan
    std::vector<char> chars;                // the texts' bytes
    std::vector<TextBox> textBoxes;         // the texts' boxes, in call order
    std::vector<GdiTextPair*> pairs;        // the texts' colour pairs
    bool antialias;                         // decided at release, for every command
    bool oneBand;                           // at release: drawn in one band, unsorted
    // At release: the commands of each band in call order, band b's from
    // binned[binStart[b]] to binned[binStart[b + 1]].
    std::vector<uint32_t> binStart, binned;
    // At release: the first row of each band (bandTop[bands] is the clip's end), each
    // row's band, and the rows' estimated drawing cost that places the bands.
    std::vector<int> bandTop;
    std::vector<uint16_t> bandOfRow;
    std::vector<float> rowCost;
    std::vector<double> bandMs;   // at release: each band's own drawing time
    // At release, sorted: the texts' boxes that reach each band, in call order, band b's
    // textBoxes[textBinned[k]] for k from textStart[b] to textStart[b + 1]; and the texts
    // each band found hidden.
    std::vector<uint32_t> textStart, textBinned;
    std::vector<size_t> bandHidden;

    void Clear()
    {
        commands.clear();
        rows.clear();
        earlyChunks = 0;
        drawn = 0;
        for (PlanChunkLists& chunk : chunks)
            chunk.planned = chunk.costed = false;
        chars.clear();
        pairs.clear();
        textBoxes.clear();
    }
};

// What planning and drawing read: the list's storage, fixed while a helper uses it (the
// list grows only with no stream open), and the context's values, copied here because a
// helper that read them from the context would share lines of memory with the calls that
// write it. A chunk is planned in the mode its job asks for.
struct alignas(64) PaintView {
    HDC dc;   // only to name the context; never read by the helpers
    const Command* commands;
    RowSpan* rows;
    PlanChunkLists* chunks;
    GdiTextPair* const* pairs;
    const char* chars;
    size_t count;   // the commands there are to plan
    QRect clip;
    double scale;
    int fontHeight;
    uint32_t* bits;
    int stride;
    bool antialias;       // at release: the paint's mode
    bool costs;           // at release: the bands' placement needs the chunks' costs
    bool planHere;        // at release: one band plans each arc where it draws it
    bool boundArcs;       // the clip is not the whole image: arcs are bounded first
    const int* which;     // at release: job i plans chunk which[i]
    int base;             // in a stream: job i plans chunk base + i
    size_t drawn;         // in a stream: commands [0, drawn) are drawn
    const std::atomic<bool>* stop;   // in a stream: asks the helper to stop drawing
    const std::atomic<int>* full;    // in a stream: the chunks the calls have filled
    int plannedAhead;                // in a stream: chunks before it are planned
    bool aheadCosts;                 // in a stream: chunks planned ahead get their costs
};

enum ObjectKind { ObjectPen = 1, ObjectBrush = 2 };

struct HGDIOBJ__ {
    int kind;
    COLORREF color;
    int width;        // pens only, as created
    uint32_t pixel;   // the colour as commands keep it (0xFFRRGGBB)
    int16_t stroke;   // pens only: the width as commands keep it (1 to 1000)
};

// A colour as commands keep it: 0xFFRRGGBB.
static inline uint32_t ToPixel(COLORREF c)
{
    return 0xFF000000u | ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
}

// A pen's width as a command keeps it.
static inline int CommandWidth(int width)
{
    return std::min(std::max(width, 1), 1000);
}

// A pen or brush of a colour (0x00BBGGRR) and, for a pen, a width; objects never change.
static inline HGDIOBJ__ MakeObject(ObjectKind kind, COLORREF color, int width)
{
    return {kind, color, width, ToPixel(color), (int16_t)CommandWidth(width)};
}

// What recording one AngleArc call at scale 1 found, kept in call order for the next paint
// (most of a repaint's calls are the last paint's again): that paint's call of the same
// values, from the same current point with a pen of the same width, takes these instead of
// computing them. Each is a function of those values and the clip alone, so the commands,
// the costs (added in the same order) and the current point come out as computed.
struct ArcCallResult {
    // The call: its values (the angles' bits), the current point and the pen's width.
    int x, y;
    uint32_t radius, startBits, sweepBits;
    int curX, curY;
    uint16_t stroke : 14;     // as commands keep it (1 to 1000)
    uint16_t linePoint : 1;   // the line, drawn aliased, starts and ends on one pixel
    // The line's command, but for the start (the current point) and the pen's colour; found
    // once a paint keeps the line.
    uint16_t lineFound : 1;
    int8_t roundX, roundY;
    float lineX1, lineY1;
    RowSpan lineRows;         // empty when it misses the clip
    int endX, endY;           // the current point after the call
    double lineLength;        // the line's, its costs computed from it; the arc's are
                              // computed again
};
static_assert(sizeof(ArcCallResult) == 64, "a logged call fills one line of memory");

// The calls of the last paint that recorded at scale 1, in call order, and the clip their
// lines' rows are of. One context records into it at a time: the last one made that can.
struct ArcCallLog {
    std::vector<ArcCallResult> calls;
    QRect clip;
    HDC owner = nullptr;
};
// A paint of the largest graph makes 19404 AngleArc calls; calls past this room are
// computed each time.
const size_t ARC_LOG_ROOM = 1 << 16;

enum ContextKind { ContextRecording, ContextImage };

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
    QRect clip;           // the fast path's in the image's device pixels, QPainter's in the
                          // calls' pixels
    double scale;         // the image's device pixel ratio: device pixels per call pixel
    bool antialias;       // the QPainter path's mode; the fast path's when forced
    bool automatic;       // the fast path decides at release from smoothCost
    double smoothCost;    // estimated antialiased drawing of every call so far, in ns
    double aliasedCost;   // the same calls' aliased drawing, which decides an aliased
                          // paint's bands
    bool fast;            // recorded and drawn by the layer's rasteriser, else QPainter
    QPainter* painter;
    // the fast path's display list
    DisplayList list;
    std::vector<Command>& commands = list.commands;
    std::vector<RowSpan>& rows = list.rows;
    GdiFontCache* font;
    // A paint that erases its clip first and keeps its picture for the next (gdi_damage.cpp).
    bool tracked;      // its list is kept as the image's picture at release
    bool eraseWaits;   // the erase is left to release, which may redraw only the change
    bool releasing;    // the flush is the context's last
    uint32_t erase;    // the erase's colour, 0xFFRRGGBB
    // The AngleArc calls' log while this context records into it (else null), and the
    // number of AngleArc calls so far.
    ArcCallLog* arcLog;
    size_t arcCall;
};

// Automatic by default: the largest graph's antialiased repaint takes more than one 16 ms
// frame (see the repaint benchmark) while aliased fits it, so each paint is antialiased
// only when its calls are cheap enough to draw so well within the frame.
enum AntialiasMode { AntialiasOff, AntialiasOn, AntialiasAuto };

// Everything the GDI part keeps for the process: the stock objects, the settings that tests
// and benchmarks change, the threads, the fonts' glyphs and the spare display list.
struct GdiState {
    HGDIOBJ__ blackPen = MakeObject(ObjectPen, 0x00000000, 1);
    HGDIOBJ__ whiteBrush = MakeObject(ObjectBrush, 0x00FFFFFF, 0);
    // For the contexts made from now on.
    AntialiasMode antialias = AntialiasAuto;
    GdiRenderer renderer = GdiRendererFast;
    int wantedBands = 0;     // 0: chosen from the threads and the rows
    int wantedThreads = 0;   // 0: CORVALEN_GDI_THREADS when set, else one per usable core
    int threadsFromEnvironment = GdiThreadsFromEnvironment();
    int threadsAvailable = GdiThreadsAvailable();
    bool referenceText = false;   // RasterText draws with its plain reference path
    bool allBoxesEachBand = false;   // sorted bands look for hidden texts in every box
    GdiPool pool;
    std::vector<std::unique_ptr<GdiFontCache>> fontCaches;
    // The storage of the last released display list, kept for the next paint so that a
    // repaint allocates nothing. Contexts are made and released on the painting thread.
    DisplayList spareList;
    GdiReleaseTimes lastRelease = {};
    // The context whose commands the pool plans and draws while its calls are recorded
    // (gdi_bands.cpp), what that reads, and the request to stop drawing.
    PaintView early = {};
    std::atomic<bool> stopEarly{false};
    std::atomic<int> fullEarly{0};
    bool finishEarly = false;   // release first has every full chunk done the early way
    ArcCallLog arcLog;
};

GdiState& Gdi();

static inline int PenPixels(HGDIOBJ pen)
{
    return pen->width < 1 ? 1 : pen->width;
}

// From the calls' pixels to the image's device pixels at a scale: a point (a pixel centre)
// and a box edge (see Command); a pen's width, and that width whole, as an aliased pen
// stamps it. Each is the value itself at scale 1.
static inline double DevicePoint(double v, double scale)
{
    return scale == 1.0 ? v : scale * v + (scale - 1.0) * 0.5;
}
static inline int DeviceEdge(int v, double scale)
{
    if (scale == 1.0)
        return v;
    double d = scale * v;
    return GdiRound(d < -1.0e9 ? -1.0e9 : (d > 1.0e9 ? 1.0e9 : d));
}
static inline double DeviceWidth(int width, double scale)
{
    return width * scale;
}
static inline int DevicePen(int width, double scale)
{
    int w = scale == 1.0 ? width : GdiRound(width * scale);
    return w < 1 ? 1 : w;
}

// The fast path's command list (gdi_commands.cpp). Each adds the call's antialiased cost
// to the context's estimate and keeps the command when it can touch the clip.
// A line from a whole point to an exact end, drawn aliased to the end's whole point.
void AddLineCommand(HDC dc, int x0, int y0, double x1, double y1, int wholeX1, int wholeY1);
// Whether such a line, drawn aliased at scale 1 as its command keeps it, starts and ends on
// one pixel (and so draws nothing).
bool AliasedLineIsAPoint(int x0, int y0, double x1, double y1, int wholeX1, int wholeY1);
// AngleArc's two: the line from the current point to the arc's exact start (drawn aliased to
// the start's whole point), then the arc, when its radius lies below a million; the current
// point moves to the arc's end rounded (to the centre for radius 0).
void AddAngleArcCommands(HDC dc, int x, int y, DWORD radius, float startAngle, float sweepAngle);
void AddEllipseCommand(HDC dc, int left, int top, int right, int bottom);
void AddTextCommand(HDC dc, int x, int y, const char* text, int length);

// The cost model and the automatic choice (gdi_antialias.cpp). CommandCost is a command's
// estimated drawing time in nanoseconds of one core, antialiased or aliased, counted in the
// device pixels it draws; fontHeight is the context's font's (device pixels) and scale the
// list's.
double CommandCost(const Command& c, int fontHeight, bool antialias, double scale);
// Whether the fast path paints antialiased: in the automatic mode while the calls so far
// are estimated within the budget (the estimate only grows, so once aliased, for good).
static inline bool PaintsAntialiased(HDC dc)
{
    return dc->automatic ? dc->smoothCost <= AUTO_BUDGET_NS : dc->antialias;
}

// Release (gdi_bands.cpp): draws what the fast path has recorded so far into the image.
void FlushCommands(HDC dc);
// While recording (gdi_bands.cpp): before the list would grow (a command, a text's
// moreChars bytes, a colour pair), so that no helper reads it then; and when a chunk of
// PLAN_CHUNK commands is full, to plan it, and draw it once the mode is settled, while the
// calls go on.
void GrowList(HDC dc, size_t moreChars);
void ChunkRecorded(HDC dc);

// Planning and drawing outside the bands (gdi_bands.cpp): what they read of a context's
// list, and one command of it drawn into some surfaces on its own, an arc planned once.
PaintView ViewOf(HDC dc, size_t count);
void DrawCommandIn(const PaintView& v, const GdiSurface* s, int surfaces, const Command& c);

// Kept pictures (gdi_damage.cpp). BeginTrackedPaint starts a paint that erases its clip
// with erase (0xFFRRGGBB): at once, or at release when the image holds a picture to compare
// with. At release DrawDamage erases and redraws only the change and keeps the picture,
// returning true, or erases the whole clip (when that waited) for the whole drawing, which
// then calls KeepPicture; KeepPicture clears the list, keeping it as the image's picture
// when the paint is tracked. ForgetPicture: another writer changes the image.
void BeginTrackedPaint(HDC dc, uint32_t erase);
// While the calls are recorded (a chunk full): the comparison so far, which erases at once
// and leaves the paint to be drawn whole when the lists differ too much already. True while
// the change so far looks small enough to stay partial: its chunks are then not planned.
bool CompareSoFar(HDC dc);
// Whether command i of list a draws exactly what command j of list b draws, as the
// comparison finds (both lists of the same image, scale and font).
bool GdiSameCommand(const DisplayList& a, size_t i, const DisplayList& b, size_t j);
// Whether the ring of pixels within reach of the circle (cx, cy, r) can meet a rectangle, as
// the redraw finds an arc's circle may.
bool GdiRingMeets(double cx, double cy, double r, double reach, const QRect& rect);
bool DrawDamage(HDC dc);
void KeepPicture(HDC dc);
void ForgetPicture(const QImage* image);

// The QPainter path (gdi_qpainter.cpp): each call drawn at once into the context's image.
void PainterBegin(HDC dc);
void PainterEnd(HDC dc);
void PainterLine(HDC dc, int x, int y);
void PainterAngleArc(HDC dc, int x, int y, DWORD radius, float startAngle, float sweepAngle);
void PainterEllipse(HDC dc, int left, int top, int right, int bottom);
void PainterText(HDC dc, int x, int y, const char* text, int length);

// The milliseconds since t0, for the release times.
inline double MsSince(std::chrono::steady_clock::time_point t0)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

#endif
