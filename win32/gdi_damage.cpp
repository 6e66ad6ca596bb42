// Repaints that redraw only what changed. A paint that erases its clip first (BeginPaint's)
// leaves its picture to the image: the list it drew there, over that erase. The next such
// paint of the same image, clip, erase, font and mode compares its list with the kept one,
// and where only a few commands differ it erases and redraws just the tiles that those
// commands, in their old and new versions, can touch: there every command of the new list
// that reaches the tile is drawn, in call order, clipped to it. No pixel's value depends on
// the clip, and outside those tiles the commands that reach a pixel are the same ones in the
// same order, so the image ends exactly as a whole repaint leaves it. Each redraw keeps the
// box its tests found for each command it tested, carried to the next paint's list for the
// commands that did not change, so that the next redraw tests only the commands whose boxes
// meet its tiles (a command not yet tested may reach anywhere). Whatever is not sure
// (another writer, a read in the middle of a paint, a text whose ink leaves its cells, a large
// change) makes the paint whole.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <memory>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "win32/gdi_internal.h"

namespace {

// Damage is gathered in tiles of TILE device pixels square.
const int TILE = 16;
// Pictures kept, one an image, the most recently drawn ones.
const size_t MOST_PICTURES = 4;
// How far apart, in commands of either list, a difference may be searched for the lists to
// agree again, and for how many commands they must then agree.
const int RESYNC = 24, AGREE = 4;
// Beyond these the whole clip is drawn: changed commands, share of the clip's pixels
// (drawing every command that reaches a tile costs more a pixel than a whole paint's
// bands), and separate rectangles.
const size_t MOST_CHANGED = 4096;
const double MOST_SHARE = 0.3;
const size_t MOST_RECTS = 96;
// While the calls are recorded, a change whose tiles grow PACE times as fast as the limit
// allows, over at least the first PACE_FROM commands of the kept list and in PACE_PLACES
// separate places, is given up.
const double PACE = 2.0;
const size_t PACE_FROM = 4 * PLAN_CHUNK - RESYNC - AGREE;
const int PACE_PLACES = 8;

// The tiles over the clip that a change marks.
struct Tiles {
    QRect clip;
    int columns, rows;
    uint8_t* marks;
    int marked;   // how many are marked

    void Mark(double x0, double y0, double x1, double y1)
    {
        const double left = clip.left(), top = clip.top();
        const int c0 = std::max(0, (int)std::floor((x0 - left) / TILE));
        const int c1 = std::min(columns - 1, (int)std::floor((x1 - left) / TILE));
        const int r0 = std::max(0, (int)std::floor((y0 - top) / TILE));
        const int r1 = std::min(rows - 1, (int)std::floor((y1 - top) / TILE));
        for (int r = r0; r <= r1; r++)
            for (int c = c0; c <= c1; c++) {
                marked += !marks[r * columns + c];
                marks[r * columns + c] = 1;
            }
    }
};

// The pixels a command can touch, as the redraw's tests found them: kept with the picture so
// that the next redraw passes over the commands that cannot reach its rectangles in one
// comparison of four lanes. Relative to the clip's corner and clamped to a pixel beyond it
// (-1 to its width or height), which leaves every comparison with a rectangle inside the
// clip as it was; the right and lower edges negated, so that a box meets a query when each
// of its lanes is at most the query's.
struct ReachBox {
    int16_t x0, y0, negX1, negY1;
};

// A clip whose boxes fit the lanes.
const int MOST_LANE = 32000;

// What an arc's box holds.
enum ArcBox : uint8_t {
    ArcAnywhere,   // the clip: not tested yet
    ArcCircle,     // its circle's box, where the ring tests rejected it
    ArcBounds,     // its bounds as the redraw computes them, which it then reads here
};

// Boxes for every command of a list.
struct ReachIndex {
    bool valid = false;
    bool carried = false;   // some box is not the clip's
    QRect clip;
    std::vector<ReachBox> boxes;
    std::vector<uint8_t> arcBoxes;   // by command, an arc's ArcBox
};

// Commands [oldFrom, oldTo) of the kept list that differ, where [newFrom, newTo) of the
// paint's stand; between two, the commands of either list draw the same, one for one.
struct ListDifference {
    size_t oldFrom, oldTo, newFrom, newTo;
};

struct KeptPicture {
    const QImage* image = nullptr;   // only compared, never read: it may be gone
    qint64 key = 0;                  // the image's cache key after the drawing
    QSize size;
    double ratio = 1.0;
    QRect clip;
    uint32_t erase = 0;
    bool antialias = false;
    const GdiFontCache* font = nullptr;
    HDC claimedBy = nullptr;   // the paint that means to compare with it
    HDC gaveUp = nullptr;      // the paint that found its list too different while recording
    DisplayList list;
    // The claiming paint's comparison, carried on as its calls are recorded: the next command
    // of this list and of the paint's, the differences found, the tiles they mark.
    size_t nextOld = 0, nextNew = 0, changed = 0;
    int differences = 0;   // places where the lists differ, each passed before they agree again
    std::vector<uint8_t> marks;
    Tiles tiles;
    std::vector<ListDifference> differing;
    ReachIndex reach;   // of this list, from the redraws it went through
    double mostTiles = 0;   // more marked tiles than this cannot make a small enough redraw
    // The tiles marked so far outpaced the share of the list compared: the paint will likely
    // be drawn whole, so its chunks are planned while the comparison goes on.
    bool looksLarge = false;
};

struct DamageState {
    bool on = true;
    bool useBoxes = true;   // the redraw passes over the commands whose kept boxes miss it
    std::vector<std::unique_ptr<KeptPicture>> pictures;   // the most recent first
    // Scratch of the redraw, kept so that a repaint allocates nothing.
    std::vector<int> marked;   // summed tiles: marked ones above and left of each corner
    std::vector<QRect> rects;
    std::vector<GdiSurface> surfaces;
    ReachIndex nextReach;   // the paint's list's boxes, while it is redrawn
};

DamageState& Damage()
{
    static DamageState state;
    return state;
}

KeptPicture* Find(const QImage* image)
{
    for (auto& p : Damage().pictures)
        if (p->image == image)
            return p.get();
    return nullptr;
}

void Drop(const QImage* image)
{
    auto& pictures = Damage().pictures;
    pictures.erase(std::remove_if(pictures.begin(), pictures.end(),
                                  [image](const std::unique_ptr<KeptPicture>& p) { return p->image == image; }),
                   pictures.end());
}

void FillRect(QImage* image, const QRect& r, uint32_t color)
{
    uint32_t* bits = reinterpret_cast<uint32_t*>(image->bits());
    const int stride = image->bytesPerLine() / 4;
    for (int y = r.top(); y <= r.bottom(); y++)
        std::fill_n(bits + (size_t)y * stride + r.left(), r.width(), color);
}

// --- the comparison --------------------------------------------------------------------

// Floats alike to the bit (0 and -0 are not taken as the same shape).
inline bool SameBits(float a, float b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// Whether two commands that differ somewhere in their bytes still draw the same: a copy may
// not keep the padding. Out of line, as the lists mostly agree byte for byte.
__attribute__((noinline)) bool SameFields(const Command& x, const Command& y)
{
    if (x.type != y.type || x.width != y.width || x.color != y.color)
        return false;
    switch (x.type) {
    case CommandLine:
        return SameBits(x.line.x0, y.line.x0) && SameBits(x.line.y0, y.line.y0)
               && SameBits(x.line.x1, y.line.x1) && SameBits(x.line.y1, y.line.y1)
               && x.line.roundX == y.line.roundX && x.line.roundY == y.line.roundY;
    case CommandArc:
        return x.arc.cx == y.arc.cx && x.arc.cy == y.arc.cy && x.arc.r == y.arc.r
               && SameBits(x.arc.startAngle, y.arc.startAngle)
               && SameBits(x.arc.sweepAngle, y.arc.sweepAngle);
    case CommandEllipse:
        return x.ellipse.left == y.ellipse.left && x.ellipse.top == y.ellipse.top
               && x.ellipse.right == y.ellipse.right && x.ellipse.bottom == y.ellipse.bottom
               && x.ellipse.brush == y.ellipse.brush;
    case CommandText:
        break;
    }
    return false;
}

// The bytes of a command from offset `at`, in one load.
template <typename T>
inline T BytesAt(const Command& c, size_t at)
{
    T v;
    std::memcpy(&v, reinterpret_cast<const char*>(&c) + at, sizeof v);
    return v;
}

// A word of the bytes from p, in one load.
template <typename T>
inline T WordAt(const char* p)
{
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// Whether n bytes are alike: those up to 16 (the labels) without a call, in two words that
// overlap where n is not twice a word.
inline bool SameBytes(const char* p, const char* q, size_t n)
{
    if (n >= 8 && n <= 16)
        return ((WordAt<uint64_t>(p) ^ WordAt<uint64_t>(q))
                | (WordAt<uint64_t>(p + n - 8) ^ WordAt<uint64_t>(q + n - 8)))
               == 0;
    if (n >= 4 && n < 8)
        return ((WordAt<uint32_t>(p) ^ WordAt<uint32_t>(q))
                | (WordAt<uint32_t>(p + n - 4) ^ WordAt<uint32_t>(q + n - 4)))
               == 0;
    if (n < 4) {
        unsigned differ = 0;
        for (size_t k = 0; k < n; k++)
            differ |= (unsigned char)(p[k] ^ q[k]);
        return differ == 0;
    }
    return std::memcmp(p, q, n) == 0;
}

static_assert(sizeof(Command) == 28 && offsetof(Command, color) == 4 && offsetof(Command, text) == 8
                  && offsetof(Command, text.y) == 12 && offsetof(Command, text.length) == 20
                  && offsetof(Command, text.pixelWidth) == 24,
              "the comparison reads commands in words");

// Whether command i of list a draws exactly what command j of list b draws (both lists of
// the same image, scale and font). Commands are zeroed before they are filled, so the same
// call mostly gives the same bytes; a text's bytes name places in each list's tables, so a
// text compares its own values, its colours and its bytes.
__attribute__((always_inline)) inline bool SameCommand(const DisplayList& a, size_t i,
                                                      const DisplayList& b, size_t j)
{
    const Command& x = a.commands[i];
    const Command& y = b.commands[j];
    // type, the padding byte, width and colour; the padding is not the command's.
    const uint64_t head = BytesAt<uint64_t>(x, 0) ^ BytesAt<uint64_t>(y, 0);
    if (x.type != CommandText) {
        if ((head | (BytesAt<uint64_t>(x, 8) ^ BytesAt<uint64_t>(y, 8))
             | (BytesAt<uint64_t>(x, 16) ^ BytesAt<uint64_t>(y, 16))
             | (BytesAt<uint32_t>(x, 24) ^ BytesAt<uint32_t>(y, 24)))
            == 0)
            return true;
        return SameFields(x, y);
    }
    return (head & ~(uint64_t)0xFF00) == 0 && BytesAt<uint64_t>(x, 8) == BytesAt<uint64_t>(y, 8)
           && x.text.length == y.text.length && x.text.pixelWidth == y.text.pixelWidth
           && a.pairs[x.text.pair] == b.pairs[y.text.pair]
           && SameBytes(a.chars.data() + x.text.firstChar, b.chars.data() + y.text.firstChar,
                        x.text.length);
}

// The commands compared a block at a time, where the lists mostly agree.
const size_t RUN = 32;

// Whether the texts' colour pairs that both lists name by the same place are the same pair.
bool SamePairs(const DisplayList& a, const DisplayList& b)
{
    const size_t both = std::min(a.pairs.size(), b.pairs.size());
    return std::equal(a.pairs.begin(), a.pairs.begin() + both, b.pairs.begin());
}

// How many of the commands from i in list a and from j in list b, at most `most`, are passed
// as alike a block of RUN at a time: blocks alike byte for byte whose texts' bytes are alike
// too. Alike bytes give a text the same place in each list's bytes and pairs, and a text's
// bytes follow the last one's, so the texts of a block have one span of bytes, the same in
// either list. With pairsAlike (SamePairs), every command so passed draws what its match
// draws; the rest of a block that differs is left to SameCommand.
size_t AlikeBlocks(const DisplayList& a, size_t i, const DisplayList& b, size_t j, size_t most,
                   bool pairsAlike)
{
    if (!pairsAlike)
        return 0;
    const Command* x = a.commands.data() + i;
    const Command* y = b.commands.data() + j;
    size_t k = 0;
    for (; k + RUN <= most; k += RUN) {
        if (std::memcmp(x + k, y + k, RUN * sizeof(Command)) != 0)
            break;
        size_t from = 0, to = 0;
        bool any = false;
        for (size_t t = k; t < k + RUN; t++)
            if (x[t].type == CommandText) {
                if (!any)
                    from = (size_t)x[t].text.firstChar;
                any = true;
                to = (size_t)x[t].text.firstChar + x[t].text.length;
            }
        if (any && std::memcmp(a.chars.data() + from, b.chars.data() + from, to - from) != 0)
            break;
    }
    return k;
}

// Whether the lists agree for AGREE commands from i and j, or up to both their ends.
bool Agree(const DisplayList& a, size_t i, size_t aEnd, const DisplayList& b, size_t j, size_t bEnd)
{
    for (int t = 0; t < AGREE; t++, i++, j++) {
        if (i == aEnd || j == bEnd)
            return i == aEnd && j == bEnd;
        if (!SameCommand(a, i, b, j))
            return false;
    }
    return true;
}

// --- where a command can draw --------------------------------------------------------

// Whether a text's ink stays in its cells, from its box beside the list (a text with no box
// drew nothing wide enough to have one, and is taken as leaving it).
bool InkStays(const DisplayList& list, size_t i)
{
    auto box = std::lower_bound(list.textBoxes.begin(), list.textBoxes.end(), (uint32_t)i,
                                [](const TextBox& t, uint32_t c) { return t.command < c; });
    return box != list.textBoxes.end() && box->command == i && !box->inkLeaves;
}

// An arc's circle in device pixels, and how far beyond the ideal curve its pixels reach.
struct Circle {
    double cx, cy, r, reach;
};

inline Circle CircleOf(const Command& c, double scale)
{
    if (scale == 1.0)
        return {(double)c.arc.cx, (double)c.arc.cy, (double)c.arc.r, std::max((int)c.width, 1) + 4.0};
    const double units = GDI_RING_UNITS;
    return {c.arc.cx / units, c.arc.cy / units, c.arc.r / units, DeviceWidth(c.width, scale) + 4.0};
}

// The pixels a command other than an arc can touch; false when they are not known (a text
// whose ink may leave its cells).
bool BoxOf(const DisplayList& list, size_t i, double scale, int fontHeight, GdiBounds* b)
{
    const Command& c = list.commands[i];
    switch (c.type) {
    case CommandLine:
        *b = LineBounds(c.line.x0, c.line.y0, c.line.x1, c.line.y1, DevicePen(c.width, scale));
        b->x0--;
        b->y0--;
        b->x1++;
        b->y1++;
        return true;
    case CommandEllipse: {
        const int reach = DevicePen(c.width, scale) + 2;
        *b = {std::min(c.ellipse.left, c.ellipse.right) - reach, std::min(c.ellipse.top, c.ellipse.bottom) - reach,
              std::max(c.ellipse.left, c.ellipse.right) + reach, std::max(c.ellipse.top, c.ellipse.bottom) + reach};
        return true;
    }
    case CommandText:
        *b = {c.text.x, c.text.y, c.text.x + c.text.pixelWidth - 1, c.text.y + fontHeight - 1};
        return c.text.length == 0 || InkStays(list, i);
    case CommandArc:
        break;
    }
    return false;
}

// Marks the tiles an arc's pixels can lie in: squares around points along its ideal curve,
// so close together that every point of it lies within half a step of one.
void MarkArc(Tiles& t, const Command& c, double scale)
{
    const Circle k = CircleOf(c, scale);
    const double pi = 3.14159265358979323846;
    double sweep = c.arc.sweepAngle;
    if (std::fabs(sweep) > 360.0)
        sweep = sweep < 0 ? -360.0 : 360.0;
    const double length = k.r * std::fabs(sweep) * pi / 180.0;
    const int steps = (int)std::min(4096.0, std::ceil(length / (TILE / 2.0))) + 1;
    const double step = sweep / steps, margin = k.reach + 1.0 + k.r * std::fabs(step) * pi / 360.0;
    for (int s = 0; s <= steps; s++) {
        const double angle = (c.arc.startAngle + s * step) * pi / 180.0;
        const double x = k.cx + k.r * std::cos(angle), y = k.cy - k.r * std::sin(angle);
        t.Mark(x - margin, y - margin, x + margin, y + margin);
    }
}

// Marks the tiles a command of a list can touch; false when that is not known.
bool MarkCommand(Tiles& t, const DisplayList& list, size_t i, double scale, int fontHeight)
{
    const Command& c = list.commands[i];
    if (c.type == CommandArc) {
        if (!std::isfinite(c.arc.startAngle) || !std::isfinite(c.arc.sweepAngle))
            return false;
        MarkArc(t, c, scale);
        return true;
    }
    if (c.type == CommandLine
        && !(std::isfinite(c.line.x0) && std::isfinite(c.line.y0) && std::isfinite(c.line.x1)
             && std::isfinite(c.line.y1)))
        return false;
    GdiBounds b;
    if (!BoxOf(list, i, scale, fontHeight, &b))
        return false;
    t.Mark(b.x0, b.y0, b.x1, b.y1);
    return true;
}

// The marked tiles as disjoint rectangles of the clip: runs of a tile row, each joined to
// the same run of the row above. False when there are too many to be worth it.
bool TileRects(const Tiles& t, std::vector<QRect>* rects)
{
    rects->clear();
    for (int r = 0; r < t.rows; r++)
        for (int c = 0; c < t.columns;) {
            if (!t.marks[r * t.columns + c]) {
                c++;
                continue;
            }
            int end = c;
            while (end < t.columns && t.marks[r * t.columns + end])
                end++;
            const QRect run(t.clip.left() + c * TILE, t.clip.top() + r * TILE, (end - c) * TILE, TILE);
            c = end;
            auto above = std::find_if(rects->begin(), rects->end(), [&run](const QRect& q) {
                return q.left() == run.left() && q.right() == run.right() && q.bottom() + 1 == run.top();
            });
            if (above != rects->end())
                above->setBottom(run.bottom());
            else if (rects->size() == MOST_RECTS)
                return false;
            else
                rects->push_back(run);
        }
    for (QRect& q : *rects)
        q = q.intersected(t.clip);
    return true;
}

// --- the redraw -----------------------------------------------------------------------

bool Meets(const GdiBounds& b, const QRect& r)
{
    return b.x0 <= r.right() && b.x1 >= r.left() && b.y0 <= r.bottom() && b.y1 >= r.top();
}

// A rectangle's edges as doubles, for the ring test.
struct Edges {
    double left, top, right, bottom;
};

inline Edges EdgesOf(const QRect& r)
{
    return {(double)r.left(), (double)r.top(), (double)r.right(), (double)r.bottom()};
}

// Whether the ring of an arc's pixels around its circle can meet a rectangle: its nearest
// point lies within the ring's outer edge and its farthest beyond the inner one. The
// columns alone, which most arcs miss, are tried first: their square is a part of the
// nearest point's sum, so that test fails only where the whole one does.
__attribute__((always_inline)) inline bool RingMeets(const Circle& k, const Edges& r)
{
    const double outer = k.r + k.reach;
    const double nearX = std::clamp(k.cx, r.left, r.right) - k.cx;
    const double nearXX = nearX * nearX, outerSquared = outer * outer;
    if (nearXX > outerSquared)
        return false;
    const double nearY = std::clamp(k.cy, r.top, r.bottom) - k.cy;
    const double farX = std::max(std::fabs(k.cx - r.left), std::fabs(k.cx - r.right));
    const double farY = std::max(std::fabs(k.cy - r.top), std::fabs(k.cy - r.bottom));
    const double inner = std::max(0.0, k.r - k.reach);
    return nearXX + nearY * nearY <= outerSquared && farX * farX + farY * farY >= inner * inner;
}

GdiSurface SurfaceIn(const PaintView& v, const QRect& r)
{
    GdiSurface s;
    s.bits = v.bits;
    s.stride = v.stride;
    s.x0 = r.left();
    s.x1 = r.right() + 1;
    s.y0 = r.top();
    s.y1 = r.bottom() + 1;
    return s;
}

// Whether the rows [y0, y1] can meet a rectangle's.
inline bool RowsMeet(double y0, double y1, const QRect& r)
{
    return y0 <= r.bottom() && y1 >= r.top();
}

// The marked tiles summed, so that whether a box holds any is a look-up of four corners.
struct TileSums {
    QRect clip;
    int columns, rows;
    const int* sums;   // (rows + 1) x (columns + 1)

    static void Build(const Tiles& t, std::vector<int>* sums)
    {
        const int w = t.columns + 1;
        sums->assign((size_t)w * (t.rows + 1), 0);
        int* s = sums->data();
        for (int r = 0; r < t.rows; r++)
            for (int c = 0; c < t.columns; c++)
                s[(r + 1) * w + c + 1] = t.marks[r * t.columns + c] + s[r * w + c + 1]
                                         + s[(r + 1) * w + c] - s[r * w + c];
    }
    bool AnyIn(const GdiBounds& b) const
    {
        const int c0 = std::max(0, FloorDiv(b.x0 - clip.left())), c1 = std::min(columns - 1, FloorDiv(b.x1 - clip.left()));
        const int r0 = std::max(0, FloorDiv(b.y0 - clip.top())), r1 = std::min(rows - 1, FloorDiv(b.y1 - clip.top()));
        if (c0 > c1 || r0 > r1)
            return false;
        const int w = columns + 1;
        return sums[(r1 + 1) * w + c1 + 1] - sums[r0 * w + c1 + 1] - sums[(r1 + 1) * w + c0] + sums[r0 * w + c0] > 0;
    }
    static int FloorDiv(int v)
    {
        return v >= 0 ? v / TILE : -((-v + TILE - 1) / TILE);
    }
};

// --- the boxes kept for the next redraw ---------------------------------------------

bool LanesFit(const QRect& clip)
{
    return clip.width() <= MOST_LANE && clip.height() <= MOST_LANE;
}

// A coordinate's lane: clamped to [-1, most].
inline int16_t Lane(long long v, int most)
{
    return (int16_t)std::min<long long>(std::max<long long>(v, -1), most);
}

// The lanes of bounds b in a clip.
inline ReachBox LanesOf(const GdiBounds& b, const QRect& clip)
{
    const int w = clip.width(), h = clip.height();
    return {Lane((long long)b.x0 - clip.left(), w), Lane((long long)b.y0 - clip.top(), h),
            (int16_t)-Lane((long long)b.x1 - clip.left(), w), (int16_t)-Lane((long long)b.y1 - clip.top(), h)};
}

// Bounds b back from their lanes: clamped to a pixel beyond the clip, they meet each
// rectangle inside it, and its tiles, as b does.
inline GdiBounds BoundsOf(const ReachBox& r, const QRect& clip)
{
    return {r.x0 + clip.left(), r.y0 + clip.top(), -r.negX1 + clip.left(), -r.negY1 + clip.top()};
}

// A box that meets every rectangle of the clip: a command not tested yet.
inline ReachBox Anywhere(const QRect& clip)
{
    return {-1, -1, (int16_t)-clip.width(), (int16_t)-clip.height()};
}

// Every column of the clip on the rows [y0, y1].
inline ReachBox RowLanes(int y0, int y1, const QRect& clip)
{
    const int h = clip.height();
    return {-1, Lane((long long)y0 - clip.top(), h), (int16_t)-clip.width(), (int16_t)-Lane((long long)y1 - clip.top(), h)};
}

// The lane of a box's left or upper edge at v, of a right or lower edge at v, from the
// clip's edge at origin: a whole e lies at or beyond v (v <= e) exactly when it lies at or
// beyond ceil(v), and at or before it (v >= e) when it lies at or before floor(v). A NaN
// edge, which meets nothing, gets the lane that meets no rectangle of the clip. The
// difference from origin, where rounded, keeps its order with every whole number.
inline int16_t LowEdgeLane(double v, int origin, int most)
{
    const double d = v - origin;
    if (!(d <= most))
        return (int16_t)most;
    if (d <= -1.0)
        return -1;
    const int t = (int)d;   // d's ceiling: -1 < d <= most
    return (int16_t)(t + (t < d));
}
inline int16_t HighEdgeLane(double v, int origin, int most)
{
    const double d = v - origin;
    if (!(d >= -1.0))
        return -1;
    if (d >= most)
        return (int16_t)most;
    const int t = (int)d;   // d's floor: -1 <= d < most
    return (int16_t)(t - (t > d));
}

// The box of an arc's circle k with its reach: its rows those the redraw's row test takes,
// its columns a pixel wider than the ring test's nearest point can lie. An arc whose box
// misses the rectangles fails those tests. At scale 1 the circle and its reach are whole.
__attribute__((always_inline)) inline ReachBox CircleLanes(const Command& c, const Circle& k, double scale,
                                                          const QRect& clip)
{
    const int w = clip.width(), h = clip.height();
    if (scale == 1.0) {
        const long long outer = (long long)c.arc.r + std::max((int)c.width, 1) + 4;
        const long long left = clip.left(), top = clip.top();
        return {Lane(c.arc.cx - outer - 1 - left, w), Lane(c.arc.cy - outer - top, h),
                (int16_t)-Lane(c.arc.cx + outer + 1 - left, w), (int16_t)-Lane(c.arc.cy + outer - top, h)};
    }
    const double outer = k.r + k.reach;
    return {LowEdgeLane(k.cx - outer - 1.0, clip.left(), w), LowEdgeLane(k.cy - k.r - k.reach, clip.top(), h),
            (int16_t)-HighEdgeLane(k.cx + outer + 1.0, clip.left(), w),
            (int16_t)-HighEdgeLane(k.cy + k.r + k.reach, clip.top(), h)};
}

// The query of the rectangles' union all in a clip: a box meets it when each of its lanes
// is at most the query's.
inline ReachBox QueryOf(const QRect& all, const QRect& clip)
{
    return {(int16_t)(all.right() - clip.left()), (int16_t)(all.bottom() - clip.top()),
            (int16_t)-(all.left() - clip.left()), (int16_t)-(all.top() - clip.top())};
}

inline bool LanesMeet(const ReachBox& b, const ReachBox& q)
{
    return b.x0 <= q.x0 && b.y0 <= q.y0 && b.negX1 <= q.negX1 && b.negY1 <= q.negY1;
}

// Calls visit(i), in order, for each box of [0, count) that meets the query; visit may
// rewrite box i.
template <typename Visit>
inline void ForEachMeeting(const ReachBox* boxes, size_t count, const ReachBox& q, Visit&& visit)
{
    size_t i = 0;
#if defined(__SSE2__)
    // Two boxes a register, eight a round: the lanes where the query's, one more, exceeds
    // the box's, packed to bytes, each box's four bytes to one bit.
    const __m128i limit = _mm_set_epi16(q.negY1 + 1, q.negX1 + 1, q.y0 + 1, q.x0 + 1, q.negY1 + 1,
                                        q.negX1 + 1, q.y0 + 1, q.x0 + 1);
    const __m128i all = _mm_set1_epi32(-1);
    for (; i + 8 <= count; i += 8) {
        const __m128i* p = reinterpret_cast<const __m128i*>(boxes + i);
        const __m128i m0 = _mm_cmpgt_epi16(limit, _mm_loadu_si128(p));
        const __m128i m1 = _mm_cmpgt_epi16(limit, _mm_loadu_si128(p + 1));
        const __m128i m2 = _mm_cmpgt_epi16(limit, _mm_loadu_si128(p + 2));
        const __m128i m3 = _mm_cmpgt_epi16(limit, _mm_loadu_si128(p + 3));
        const __m128i low = _mm_cmpeq_epi32(_mm_packs_epi16(m0, m1), all);
        const __m128i high = _mm_cmpeq_epi32(_mm_packs_epi16(m2, m3), all);
        unsigned bits = (unsigned)_mm_movemask_ps(_mm_castsi128_ps(low))
                        | (unsigned)_mm_movemask_ps(_mm_castsi128_ps(high)) << 4;
        while (bits) {
            visit(i + (size_t)__builtin_ctz(bits));
            bits &= bits - 1;
        }
    }
#endif
    for (; i < count; i++)
        if (LanesMeet(boxes[i], q))
            visit(i);
}

// Boxes [from, to) set to one box, a word each.
void FillBoxes(std::vector<ReachBox>& boxes, size_t from, size_t to, const ReachBox& box)
{
    static_assert(sizeof(ReachBox) == sizeof(uint64_t), "a box is one word");
    uint64_t word;
    std::memcpy(&word, &box, sizeof word);
    char* p = reinterpret_cast<char*>(boxes.data());
    for (size_t i = from; i < to; i++)
        std::memcpy(p + i * sizeof word, &word, sizeof word);
}

// The paint's list's boxes from the kept list's: a command that draws what its match there
// draws reaches the same pixels; the new commands of a difference may reach anywhere. Not
// valid when the clip's boxes do not fit the lanes, or the redraw is to test every command.
void CarryReach(KeptPicture& p, size_t count, ReachIndex* next)
{
    next->valid = false;
    const QRect& clip = p.clip;
    if (!Damage().useBoxes || !LanesFit(clip))
        return;
    ReachIndex& old = p.reach;
    const size_t oldCount = p.list.commands.size();
    bool carried = old.valid && old.clip == clip && old.boxes.size() == oldCount;
    bool inPlace = carried && count == oldCount;
    for (const ListDifference& d : p.differing)
        inPlace = inPlace && d.oldFrom == d.newFrom && d.oldTo == d.newTo;
    if (inPlace) {
        std::swap(*next, old);
    } else {
        next->boxes.resize(count);
        next->arcBoxes.resize(count);
        // The commands that agree, from `from` of the kept list and `to` of the paint's up
        // to oldUntil and newUntil, one for one.
        size_t from = 0, to = 0;
        auto copy = [&](size_t oldUntil, size_t newUntil) {
            carried = carried && oldUntil >= from && newUntil >= to && oldUntil - from == newUntil - to
                      && oldUntil <= oldCount && newUntil <= count;
            if (carried) {
                std::copy(old.boxes.begin() + from, old.boxes.begin() + oldUntil, next->boxes.begin() + to);
                std::copy(old.arcBoxes.begin() + from, old.arcBoxes.begin() + oldUntil, next->arcBoxes.begin() + to);
            }
        };
        for (const ListDifference& d : p.differing) {
            copy(d.oldFrom, d.newFrom);
            from = d.oldTo;
            to = d.newTo;
        }
        copy(oldCount, count);
        if (!carried) {
            FillBoxes(next->boxes, 0, count, Anywhere(clip));
            std::fill(next->arcBoxes.begin(), next->arcBoxes.end(), ArcAnywhere);
        }
    }
    for (const ListDifference& d : p.differing) {
        FillBoxes(next->boxes, d.newFrom, d.newTo, Anywhere(clip));
        std::fill(next->arcBoxes.begin() + d.newFrom, next->arcBoxes.begin() + d.newTo, ArcAnywhere);
    }
    next->clip = clip;
    next->valid = true;
    next->carried = carried;
}

// An arc's bounds as the redraw tests them.
inline GdiBounds ArcBoundsOf(const Command& c, const Circle& k)
{
    double ends[4];
    ArcEnds(c.arc.startAngle, c.arc.sweepAngle, ends);
    return ArcBoundsAt(k.cx, k.cy, k.r, c.arc.startAngle, c.arc.sweepAngle, k.reach, ends);
}

// What a redraw drew: how many commands, and a digest of which, in which rectangles; and
// how many it tested.
struct Redrawn {
    size_t commands = 0, tested = 0;
    uint64_t digest = 1469598103934665603ull;

    void Add(uint64_t v)
    {
        digest = (digest ^ v) * 1099511628211ull;
    }
};

// Erases the rectangles and draws into each every command of the list that reaches it. The
// rows are tested first, which most commands miss. With valid boxes (reach) only the
// commands whose boxes meet the rectangles' union are tested, and each tested command's box
// is made as tight as its tests found it.
Redrawn Redraw(HDC dc, const std::vector<QRect>& rects, const TileSums& tiles, ReachIndex& reach)
{
    Redrawn drawn;
    if (rects.empty())
        return drawn;   // the same picture again
    for (const QRect& r : rects)
        FillRect(dc->target, r, dc->erase);
    DisplayList& list = dc->list;
    PaintView v = ViewOf(dc, list.commands.size());
    v.antialias = PaintsAntialiased(dc);
    QRect all;
    for (const QRect& r : rects)
        all |= r;
    const Edges allEdges = EdgesOf(all);
    const double scale = dc->scale;
    const int height = v.fontHeight;
    const size_t count = list.commands.size();
    std::vector<GdiSurface>& surfaces = Damage().surfaces;
    size_t box = 0;   // the first text box of a command from i on
    const RowSpan* rows = list.rows.data();
    const bool keep = reach.valid;
    const QRect& clip = dc->clip;
    ReachBox* boxes = keep ? reach.boxes.data() : nullptr;
    uint8_t* arcBoxes = keep ? reach.arcBoxes.data() : nullptr;
    const ReachBox query = QueryOf(all, clip);
    // One rectangle: a command that meets it, and for an arc whose ring meets it, reaches one
    // of its tiles, all marked, and is drawn there. (Testing every command, the redraw tests
    // the tiles and each rectangle, as with several.)
    const bool one = keep && rects.size() == 1;
    const GdiSurface onlySurface = SurfaceIn(v, rects[0]);
    auto visit = [&](size_t i) __attribute__((always_inline)) {
        drawn.tested++;
        const Command& c = list.commands[i];
        // The rows every command but an arc was kept with hold all it can touch.
        if (c.type != CommandArc && (rows[i].y0 > all.bottom() || rows[i].y1 < all.top())) {
            if (keep)
                boxes[i] = RowLanes(rows[i].y0, rows[i].y1, clip);
            return;
        }
        GdiBounds b = {};
        Circle k = {};
        switch (c.type) {
        case CommandArc: {
            k = CircleOf(c, scale);
            if (!RowsMeet(k.cy - k.r - k.reach, k.cy + k.r + k.reach, all) || !RingMeets(k, allEdges)) {
                // Its circle's box; where that met the rectangles of a redraw again, its
                // bounds, so that the next redraw of those tiles passes over it.
                if (keep && arcBoxes[i] == ArcAnywhere) {
                    boxes[i] = CircleLanes(c, k, scale, clip);
                    arcBoxes[i] = ArcCircle;
                } else if (keep && arcBoxes[i] == ArcCircle) {
                    boxes[i] = LanesOf(ArcBoundsOf(c, k), clip);
                    arcBoxes[i] = ArcBounds;
                }
                return;
            }
            if (keep && arcBoxes[i] == ArcBounds) {
                b = BoundsOf(boxes[i], clip);
            } else {
                b = ArcBoundsOf(c, k);
                if (keep) {
                    boxes[i] = LanesOf(b, clip);
                    arcBoxes[i] = ArcBounds;
                }
            }
            break;
        }
        case CommandLine:
        case CommandEllipse:
            BoxOf(list, i, scale, height, &b);
            if (keep)
                boxes[i] = LanesOf(b, clip);
            break;
        case CommandText: {
            // The commands come in order, the few tested far apart.
            box = std::lower_bound(list.textBoxes.begin() + box, list.textBoxes.end(), (uint32_t)i,
                                   [](const TextBox& t, uint32_t command) { return t.command < command; })
                  - list.textBoxes.begin();
            const bool stays = c.text.length == 0
                               || (box < list.textBoxes.size() && list.textBoxes[box].command == i
                                   && !list.textBoxes[box].inkLeaves);
            if (stays) {
                b = {c.text.x, c.text.y, c.text.x + c.text.pixelWidth - 1, c.text.y + height - 1};
                if (keep)
                    boxes[i] = LanesOf(b, clip);
            } else {   // its ink may leave its cells: the rows the bands give it, every column
                b = {all.left(), c.text.y - height, all.right(), c.text.y + 2 * height};
                if (keep)
                    boxes[i] = RowLanes(b.y0, b.y1, clip);
            }
            break;
        }
        }
        if (!Meets(b, all))
            return;
        if (one) {   // the union is the rectangle, whose tiles are all marked
            DrawCommandIn(v, &onlySurface, 1, c);
            drawn.Add(i << 8);
            drawn.commands++;
            return;
        }
        if (!tiles.AnyIn(b))
            return;
        surfaces.clear();
        for (size_t r = 0; r < rects.size(); r++)
            if (Meets(b, rects[r]) && (c.type != CommandArc || RingMeets(k, EdgesOf(rects[r])))) {
                surfaces.push_back(SurfaceIn(v, rects[r]));
                drawn.Add(i << 8 | r);
            }
        if (!surfaces.empty()) {
            DrawCommandIn(v, surfaces.data(), (int)surfaces.size(), c);
            drawn.commands++;
        }
    };
    if (keep && reach.carried)
        ForEachMeeting(boxes, count, query, visit);
    else   // every command is tested
        for (size_t i = 0; i < count; i++)
            visit(i);
    return drawn;
}

// Carries the comparison of the paint's list with the kept one on from where it stopped,
// matching them in call order (each difference passed by the nearest place where the lists
// agree again), and marks the tiles that the commands of each difference, old and new, can
// touch. While the calls are recorded it goes as far as the commands a difference may need
// are there; atEnd, to the lists' ends. False when they differ too much to be worth it.
bool Advance(HDC dc, KeptPicture& p, bool atEnd)
{
    const DisplayList& a = p.list;
    const DisplayList& b = dc->list;
    const size_t n = a.commands.size(), m = b.commands.size();
    const size_t until = atEnd ? m : (m > RESYNC + AGREE ? m - RESYNC - AGREE : 0);
    const double scale = dc->scale;
    const int height = GdiFontHeight(dc->font);
    size_t i = p.nextOld, j = p.nextNew;
    // Marks commands [i, ni) of the kept list and [j, nj) of the paint's as changed.
    auto changed = [&](size_t ni, size_t nj) {
        p.changed += (ni - i) + (nj - j);
        p.differences += ni > i || nj > j;
        if (ni > i || nj > j)
            p.differing.push_back({i, ni, j, nj});
        bool known = p.changed <= MOST_CHANGED;
        for (; i < ni && known; i++)
            known = MarkCommand(p.tiles, a, i, scale, height) && p.tiles.marked <= p.mostTiles;
        for (; j < nj && known; j++)
            known = MarkCommand(p.tiles, b, j, scale, height) && p.tiles.marked <= p.mostTiles;
        return known;
    };
    const bool pairsAlike = SamePairs(a, b);
    bool small = true;
    while (small && i < n && j < until) {
        const size_t alike = AlikeBlocks(a, i, b, j, std::min(n - i, until - j), pairsAlike);
        i += alike;
        j += alike;
        if (i == n || j == until)
            break;
        if (SameCommand(a, i, b, j)) {
            i++;
            j++;
            continue;
        }
        size_t ni = 0, nj = 0;
        bool found = false;
        for (int k = 1; k <= 2 * RESYNC && !found; k++)
            for (int di = std::max(0, k - RESYNC); di <= std::min(k, RESYNC) && !found; di++) {
                ni = i + di;
                nj = j + (k - di);
                found = ni <= n && nj <= m && Agree(a, ni, n, b, nj, m);
            }
        small = found && changed(ni, nj);
    }
    if (small && atEnd)
        small = changed(n, m);
    p.nextOld = i;
    p.nextNew = j;
    return small;
}

// The rectangles of the tiles the differences marked, and those tiles summed; false when
// they cover too much of the clip.
bool DamageRects(const QRect& clip, KeptPicture& p, std::vector<QRect>* rects, TileSums* sums)
{
    if (!TileRects(p.tiles, rects))
        return false;
    TileSums::Build(p.tiles, &Damage().marked);
    *sums = {clip, p.tiles.columns, p.tiles.rows, Damage().marked.data()};
    double area = 0;
    for (const QRect& r : *rects)
        area += (double)r.width() * r.height();
    return area <= MOST_SHARE * clip.width() * clip.height();
}

// Whether the tiles marked so far outpace the share of the kept list compared: faster than
// the limit's pace, the helper plans the chunks (looksLarge); PACE times faster, over enough
// of the list and in enough separate places that one edit (an arc added early in the list
// marks a hundred tiles at once) is not taken for a trend, the paint is given up. A change
// spread over the picture (a moved vertex of the complete graph changes an arc in each
// vertex's row) so gives up after a tenth of the list, not where it first fails to resync or
// crosses the limit; the comparison it saves runs on the window thread.
bool GivenUpByPace(KeptPicture& p)
{
    const double share = (double)p.nextOld / std::max<size_t>(p.list.commands.size(), 1);
    p.looksLarge = p.looksLarge || p.tiles.marked > p.mostTiles * share;
    return p.nextOld >= PACE_FROM && p.differences >= PACE_PLACES
           && p.tiles.marked > PACE * p.mostTiles * share;
}

}  // namespace

bool GdiSameCommand(const DisplayList& a, size_t i, const DisplayList& b, size_t j)
{
    return SameCommand(a, i, b, j);
}

bool GdiRingMeets(double cx, double cy, double r, double reach, const QRect& rect)
{
    return RingMeets({cx, cy, r, reach}, EdgesOf(rect));
}

void BeginTrackedPaint(HDC dc, uint32_t erase)
{
    DamageState& d = Damage();
    dc->tracked = d.on;
    dc->erase = erase;
    dc->eraseWaits = false;
    const QImage* image = dc->target;
    KeptPicture* p = Find(image);
    if (p && d.on && !p->claimedBy && p->key == image->cacheKey() && p->size == image->size()
        && p->ratio == image->devicePixelRatio() && p->clip == dc->clip && p->erase == erase
        && p->font == dc->font) {
        p->claimedBy = dc;
        p->gaveUp = nullptr;
        p->nextOld = p->nextNew = p->changed = 0;
        p->differences = 0;
        p->differing.clear();
        p->looksLarge = false;
        const QRect& clip = dc->clip;
        Tiles& t = p->tiles;
        t.clip = clip;
        t.columns = (clip.width() + TILE - 1) / TILE;
        t.rows = (clip.height() + TILE - 1) / TILE;
        p->marks.assign((size_t)t.columns * t.rows, 0);
        t.marks = p->marks.data();
        t.marked = 0;
        // The rectangles cover less than the tiles only at the clip's right and lower edges.
        p->mostTiles = MOST_SHARE * clip.width() * clip.height() / (TILE * TILE) + t.columns + t.rows;
        dc->eraseWaits = true;   // the image keeps the old picture until the comparison ends
        return;
    }
    // This paint overwrites whatever picture was kept.
    Drop(image);
    FillRect(dc->target, dc->clip, erase);
}

bool DrawDamage(HDC dc)
{
    // Every release's times are its own: what its path does not set stays 0.
    GdiReleaseTimes& times = Gdi().lastRelease;
    times = GdiReleaseTimes{};
    times.redraw = dc->tracked ? GdiRedrawNoPicture : GdiRedrawUntracked;
    times.redrawnShare = 1.0;
    if (!dc->releasing)
        dc->tracked = false;   // read in the middle: the image holds more than one list
    KeptPicture* p = Find(dc->target);
    if (!dc->eraseWaits) {
        if (p && p->gaveUp == dc) {
            times.redraw = GdiRedrawDifferent;
            times.compared = (double)p->nextOld / std::max<size_t>(p->list.commands.size(), 1);
        }
        return false;
    }
    dc->eraseWaits = false;
    if (!p || p->claimedBy != dc) {
        FillRect(dc->target, dc->clip, dc->erase);
        return false;
    }
    p->claimedBy = nullptr;
    using Clock = std::chrono::steady_clock;
    Clock::time_point t0 = Clock::now();
    std::vector<QRect>& rects = Damage().rects;
    TileSums sums = {};
    const bool partial = dc->releasing && p->antialias == PaintsAntialiased(dc)
                         && Advance(dc, *p, true) && DamageRects(dc->clip, *p, &rects, &sums);
    const double comparing = MsSince(t0);
    if (!partial) {
        if (dc->releasing)
            times.redraw = GdiRedrawDifferent;
        FillRect(dc->target, dc->clip, dc->erase);
        return false;
    }
    t0 = Clock::now();
    ReachIndex& reach = Damage().nextReach;
    CarryReach(*p, dc->list.commands.size(), &reach);
    const Redrawn drawn = Redraw(dc, rects, sums, reach);
    double area = 0;
    for (const QRect& r : rects)
        area += (double)r.width() * r.height();
    times.planMs = comparing;
    times.drawMs = MsSince(t0);
    times.slowestBandMs = times.fastestBandMs = times.drawMs;
    times.bands = 1;   // the redraw draws every text that reaches a rectangle: none hidden
    // The helper plans the chunks of a change that looked large while recording; here for
    // nothing, as the redraw plans its arcs where it draws them.
    const size_t count = dc->list.commands.size();
    times.plannedEarly = count ? (double)dc->list.earlyChunks / ((count + PLAN_CHUNK - 1) / PLAN_CHUNK) : 0.0;
    times.redraw = GdiRedrawPartial;
    times.redrawnShare = area / ((double)dc->clip.width() * dc->clip.height());
    times.damageRects = (int)rects.size();
    times.compared = 1.0;
    times.redrawnCommands = drawn.commands;
    times.redrawnDigest = drawn.digest;
    times.redrawTested = drawn.tested;
    KeepPicture(dc);
    // The boxes go with the list the picture now keeps.
    KeptPicture* kept = Find(dc->target);
    if (kept && reach.valid)
        std::swap(kept->reach, reach);
    return true;
}

bool CompareSoFar(HDC dc)
{
    KeptPicture* p = Find(dc->target);
    if (p && p->claimedBy == dc && Advance(dc, *p, false) && !GivenUpByPace(*p))
        return !p->looksLarge;
    // Too different already: erased now, the rest is drawn as any whole paint is.
    if (p && p->claimedBy == dc) {
        p->claimedBy = nullptr;
        p->gaveUp = dc;
        p->key = 0;   // the image no longer holds it
    }
    dc->eraseWaits = false;
    FillRect(dc->target, dc->clip, dc->erase);
    return false;
}

void KeepPicture(HDC dc)
{
    if (!dc->tracked || !dc->releasing) {
        Drop(dc->target);
        dc->list.Clear();
        return;
    }
    auto& pictures = Damage().pictures;
    auto at = std::find_if(pictures.begin(), pictures.end(),
                           [dc](const std::unique_ptr<KeptPicture>& p) { return p->image == dc->target; });
    std::unique_ptr<KeptPicture> p;
    if (at != pictures.end()) {
        p = std::move(*at);
        pictures.erase(at);
    } else if (pictures.size() >= MOST_PICTURES) {
        p = std::move(pictures.back());
        pictures.pop_back();
    } else {
        p.reset(new KeptPicture());
    }
    p->image = dc->target;
    p->size = dc->target->size();
    p->ratio = dc->target->devicePixelRatio();
    p->clip = dc->clip;
    p->erase = dc->erase;
    p->antialias = PaintsAntialiased(dc);
    p->font = dc->font;
    p->claimedBy = p->gaveUp = nullptr;
    p->reach.valid = false;
    std::swap(p->list, dc->list);
    dc->list.Clear();
    p->key = dc->target->cacheKey();
    pictures.insert(pictures.begin(), std::move(p));
}

void ForgetPicture(const QImage* image)
{
    Drop(image);
}

void GdiSetRedrawBoxes(bool on)
{
    Damage().useBoxes = on;
}

void GdiSetDamageTracking(bool on)
{
    Damage().on = on;
    if (!on)
        Damage().pictures.clear();
}
