// Drawing the fast path's list: while the calls are recorded, a helper plans each full chunk
// of commands and, once the paint's mode is settled, draws them in order; at release the
// rest is planned in parallel, the clip's rows cut into bands of about equal cost
// (CommandCost), the commands left sorted into the bands they reach, and the bands drawn on
// the thread pool with the rasteriser. Every pixel ends as a serial paint leaves it, so
// neither the bands nor how far the helper got ever change a picture.
#include <algorithm>
#include <chrono>
#include <vector>

#include "win32/gdi_internal.h"

static const int BANDS_PER_THREAD = 1, MIN_BAND_ROWS = 8;

// An arc of a list at a scale other than 1, as the ring rasteriser takes it.
static GdiRing RingOf(const Command& c, double scale, bool antialias)
{
    GdiRing ring;
    ring.cx = c.arc.cx;
    ring.cy = c.arc.cy;
    ring.r = (double)c.arc.r / GDI_RING_UNITS;
    ring.width = DeviceWidth(c.width, scale);
    ring.color = c.color;
    ring.antialias = antialias;
    return ring;
}

static void DrawCommand(const PaintView& v, const GdiSurface& s, const Command& c, size_t index,
                        bool antialias)
{
    const double scale = v.scale;
    switch (c.type) {
    case CommandLine:
        if (antialias) {
            RasterLine(s, c.line.x0, c.line.y0, c.line.x1, c.line.y1, DeviceWidth(c.width, scale),
                       c.color, true);
        } else if (scale == 1.0) {
            RasterLine(s, c.line.x0, c.line.y0, GdiRound(c.line.x1) + c.line.roundX,
                       GdiRound(c.line.y1) + c.line.roundY, c.width, c.color, false);
        } else {
            // An even stamp's middle lies half a pixel past its whole point.
            const int pen = DevicePen(c.width, scale);
            const double shift = pen % 2 ? 0.0 : 0.5;
            RasterLine(s, c.line.x0 - shift, c.line.y0 - shift, c.line.x1 - shift,
                       c.line.y1 - shift, pen, c.color, false);
        }
        break;
    case CommandArc: {
        if (scale != 1.0) {
            double ends[4];
            ArcEnds(c.arc.startAngle, c.arc.sweepAngle, ends);
            RasterRingArc(s, RingOf(c, scale, antialias), c.arc.startAngle, c.arc.sweepAngle, ends);
            break;
        }
        const PlanChunkLists& chunk = v.chunks[index / PLAN_CHUNK];
        const PlannedArc& plan = chunk.arcs[chunk.planOf[index % PLAN_CHUNK]];
        DrawArcWalks(s, plan.shape, chunk.walks.data() + plan.firstWalk, plan.walkCount);
        break;
    }
    case CommandEllipse:
        RasterEllipse(s, c.ellipse.left, c.ellipse.top, c.ellipse.right, c.ellipse.bottom,
                      DevicePen(c.width, scale), c.color, c.ellipse.brush, antialias);
        break;
    case CommandText:
        RasterText(s, c.text.x, c.text.y, v.pairs[c.text.pair], v.chars + c.text.firstChar,
                   c.text.length, v.fontHeight);
        break;
    }
}

// An arc planned where it is drawn, for a paint in one band with nothing planned before
// (or a kept picture's redraw, in each of its surfaces): its plan is made and used at once,
// without being kept; only a partial repaint bounds it first, to pass over the arcs that
// miss its clip.
static void DrawArcHere(const PaintView& v, const GdiSurface* s, int surfaces, const Command& c,
                        bool antialias)
{
    double ends[4];
    ArcEnds(c.arc.startAngle, c.arc.sweepAngle, ends);
    if (v.scale != 1.0) {
        const GdiRing ring = RingOf(c, v.scale, antialias);
        if (v.boundArcs) {
            const RowSpan rows =
                ClippedRows(v.clip, RingArcBounds(ring, c.arc.startAngle, c.arc.sweepAngle, ends));
            if (rows.y0 > rows.y1)
                return;
        }
        for (int k = 0; k < surfaces; k++)
            RasterRingArc(s[k], ring, c.arc.startAngle, c.arc.sweepAngle, ends);
        return;
    }
    if (v.boundArcs) {
        const RowSpan rows = ClippedRows(v.clip, ArcBounds(c.arc.cx, c.arc.cy, c.arc.r, c.arc.startAngle,
                                                           c.arc.sweepAngle, c.width, ends));
        if (rows.y0 > rows.y1)
            return;
    }
    GdiArcWalk walks[GDI_MAX_ARC_WALKS];
    GdiArcShape shape;
    const int count =
        PlanArc(c.arc.r, c.arc.startAngle, c.arc.sweepAngle, c.width, antialias, ends, &shape, walks);
    shape.cx = c.arc.cx;
    shape.cy = c.arc.cy;
    shape.color = c.color;
    for (int k = 0; k < surfaces; k++)
        DrawArcWalks(s[k], shape, walks, count);
}

void DrawCommandIn(const PaintView& v, const GdiSurface* s, int surfaces, const Command& c)
{
    if (c.type == CommandArc)
        DrawArcHere(v, s, surfaces, c, v.antialias);
    else
        for (int k = 0; k < surfaces; k++)
            DrawCommand(v, s[k], c, 0, v.antialias);
}

// How far ahead drawing asks for the commands it will draw, and for their arcs' plans: an
// arc's walks sweep through the image's memory, and without the requests each next command
// and plan waited for its line of memory (a tenth of the drawing on two threads).
const int PREFETCH_COMMANDS = 16, PREFETCH_PLANS = 8;

static inline void PrefetchCommand(const PaintView& v, size_t i)
{
    __builtin_prefetch(v.commands + i);
    const PlanChunkLists& chunk = v.chunks[i / PLAN_CHUNK];
    if (chunk.planned)
        __builtin_prefetch(chunk.planOf.data() + i % PLAN_CHUNK);
}

// The plan of arc i, whose command and place in planOf were asked for before.
static inline void PrefetchPlan(const PaintView& v, size_t i)
{
    const PlanChunkLists& chunk = v.chunks[i / PLAN_CHUNK];
    if (v.commands[i].type != CommandArc || !chunk.planned || v.scale != 1.0)
        return;
    const size_t plan = (size_t)chunk.planOf[i % PLAN_CHUNK];
    if (plan < (size_t)chunk.arcCount)
        __builtin_prefetch(chunk.arcs.data() + plan);
}

static GdiSurface SurfaceOf(const PaintView& v, int y0, int y1)
{
    GdiSurface s;
    s.bits = v.bits;
    s.stride = v.stride;
    s.x0 = v.clip.left();
    s.x1 = v.clip.right() + 1;
    s.y0 = y0;
    s.y1 = y1;
    return s;
}

namespace {

struct BandJob {
    const PaintView* view;
    DisplayList* list;
    size_t first;   // the first command not yet drawn
};

}  // namespace

// --- texts hidden by later texts ----------------------------------------------------------
//
// A text's box is opaque: each pixel in it ends as the text alone sets it, whatever lay
// there before (its glyphs' ink is blended over its own cells). So a text whose every pixel,
// its ink included, lies in the boxes of texts drawn after it would be drawn for nothing, and
// a band passes it over; the picture is the same. The complete graph's labels pile up where
// its arcs cross: their boxes hold tens of times the label pixels left in the picture, and
// more than half of them are hidden whole. A band finds its hidden texts by one pass over
// the texts' boxes from the last, each box marked in a map of one bit a pixel of the band.
namespace {

struct CoverMap {
    int x0, y0, words;   // the band's first column and row; 64-pixel words in a row
    std::vector<uint64_t> bits;
};

// Whether every bit of columns [xa, xb) of rows [ya, yb) (relative to the map) is set;
// with MARK, sets them instead and says false.
template <bool MARK>
inline bool CoverBox(CoverMap& m, int xa, int xb, int ya, int yb)
{
    const int wa = xa >> 6, wb = (xb - 1) >> 6;
    const uint64_t head = ~0ull << (xa & 63), tail = ~0ull >> (63 - ((xb - 1) & 63));
    uint64_t* row = m.bits.data() + (size_t)ya * m.words;
    for (int y = ya; y < yb; y++, row += m.words) {
        if (wa == wb) {
            const uint64_t mask = head & tail;
            if (MARK)
                row[wa] |= mask;
            else if ((row[wa] & mask) != mask)
                return false;
            continue;
        }
        if (MARK) {
            row[wa] |= head;
            for (int w = wa + 1; w < wb; w++)
                row[w] = ~0ull;
            row[wb] |= tail;
        } else {
            if ((row[wa] & head) != head || (row[wb] & tail) != tail)
                return false;
            for (int w = wa + 1; w < wb; w++)
                if (row[w] != ~0ull)
                    return false;
        }
    }
    return !MARK;
}

// In hidden (a bit a command of the list), the texts from command first on that later
// texts hide in the band's surface s; the boxes are height rows high, as drawn. The boxes
// looked at are the band's own, textBoxes[which[0]] to textBoxes[which[boxes - 1]] in call
// order (every box that reaches the band's rows), or with which null every box. Returns the
// number of texts hidden.
size_t FindHiddenTexts(const DisplayList& list, const GdiSurface& s, size_t first, int height,
                       const uint32_t* which, size_t boxes, std::vector<uint64_t>* hidden)
{
    hidden->assign((list.commands.size() + 63) / 64, 0);
    if (Gdi().referenceText || s.x1 <= s.x0 || s.y1 <= s.y0 || boxes < 2)
        return 0;
    static thread_local CoverMap m;
    m.x0 = s.x0;
    m.y0 = s.y0;
    m.words = (s.x1 - s.x0 + 63) / 64;
    m.bits.assign((size_t)m.words * (s.y1 - s.y0), 0);
    uint64_t* bits = hidden->data();
    size_t found = 0;
    for (size_t k = boxes; k-- > 0;) {
        const TextBox& b = list.textBoxes[which ? which[k] : k];
        if (b.command < first)
            break;   // drawn while the calls were recorded, as were those before it
        const int xa = std::max(b.x0, s.x0) - m.x0, xb = std::min(b.x1, s.x1) - m.x0;
        const int ya = std::max(b.y0, s.y0) - m.y0, yb = std::min(b.y0 + height, s.y1) - m.y0;
        if (xa >= xb || ya >= yb)
            continue;   // its box misses the band; its ink may not
        if (!b.inkLeaves && CoverBox<false>(m, xa, xb, ya, yb)) {
            bits[b.command >> 6] |= 1ull << (b.command & 63);
            found++;
        } else {
            CoverBox<true>(m, xa, xb, ya, yb);
        }
    }
    return found;
}

inline bool Hidden(const uint64_t* hidden, size_t i)
{
    return (hidden[i >> 6] >> (i & 63)) & 1;
}

}  // namespace

// One band: every command left that reaches its rows, in the order of the calls, so each
// pixel ends as a serial paint leaves it. Bands write disjoint rows and read shared data only.
static void DrawBand(void* context, int index)
{
    const BandJob& job = *static_cast<const BandJob*>(context);
    std::chrono::steady_clock::time_point t0 = std::chrono::steady_clock::now();
    const PaintView& v = *job.view;
    const DisplayList& list = *job.list;
    const GdiSurface s = SurfaceOf(v, list.bandTop[index], list.bandTop[index + 1]);
    static thread_local std::vector<uint64_t> hiddenBits;
    // Sorted bands look at their own texts' boxes only.
    const bool own = !list.oneBand && !Gdi().allBoxesEachBand;
    const uint32_t from = own ? list.textStart[index] : 0;
    job.list->bandHidden[index] = FindHiddenTexts(
        list, s, job.first, v.fontHeight, own ? list.textBinned.data() + from : nullptr,
        own ? list.textStart[index + 1] - from : list.textBoxes.size(), &hiddenBits);
    const uint64_t* hidden = hiddenBits.data();
    if (list.oneBand) {
        for (size_t i = job.first; i < v.count; i++) {
            if (i + PREFETCH_COMMANDS < v.count)
                PrefetchCommand(v, i + PREFETCH_COMMANDS);
            if (i + PREFETCH_PLANS < v.count)
                PrefetchPlan(v, i + PREFETCH_PLANS);
            const Command& c = v.commands[i];
            if (v.planHere && c.type == CommandArc)
                DrawArcHere(v, &s, 1, c, v.antialias);
            else if (v.rows[i].y0 <= v.rows[i].y1 && !Hidden(hidden, i))
                DrawCommand(v, s, c, i, v.antialias);
        }
    } else {
        const uint32_t* binned = list.binned.data();
        const uint32_t from = list.binStart[index], to = list.binStart[index + 1];
        for (uint32_t i = from; i < to; i++) {
            if (i + PREFETCH_COMMANDS < to)
                PrefetchCommand(v, binned[i + PREFETCH_COMMANDS]);
            if (i + PREFETCH_PLANS < to)
                PrefetchPlan(v, binned[i + PREFETCH_PLANS]);
            if (!Hidden(hidden, binned[i]))
                DrawCommand(v, s, v.commands[binned[i]], binned[i], v.antialias);
        }
    }
    job.list->bandMs[index] = MsSince(t0);
}

// One band a thread, as long as each band has enough work: the bands are placed by the
// estimated cost of their commands (see PlaceBands), so they share the work about evenly
// although the picture's density varies, and an arc that crosses bands, which is set up in
// each, crosses as few as can be (the complete graph's antialiased repaint on 15 threads
// drew 30 bands of about 7000 commands each, 115 ms of work for what one band draws in
// 73 ms). A band of less than MIN_BAND_NS of antialiased estimate (about a millisecond of
// drawing) costs more than it saves: its helper, when asleep, is woken after the one before
// it (on a virtual machine's busy host some tenths of a millisecond each), it draws with
// caches that hold none of the list or the image, and it sets up again every arc it shares. With a
// millisecond of estimate a band, the 28- to 40-vertex graphs took four bands on four
// threads and were slower there than in two bands on two in most runs.
// Never thinner than a few rows, whose commands would mostly be set up for nothing.
static const double MIN_BAND_NS = 2e6;
// An aliased band carries at least MIN_ALIASED_BAND_NS of aliased estimate, about 2 ms of
// drawing: the calls of the next paint are the slower the more bands' cores read the list
// they write (the 80-vertex graph's calls took 1.25 ms after a paint in two bands, 1.8 ms
// after four and 2.0 ms after six, 0.6 ms after one), so that four to six bands of about a
// millisecond each drew the 80- and 88-vertex graphs no faster on four threads and all
// cores than two bands on two.
static const double MIN_ALIASED_BAND_NS = 7e6;
// Planning shares: a thread for every PLAN_SHARE chunks at most (about a third of a
// millisecond of planning), for the same reason.
static const int PLAN_SHARE = 4;

// The most bands a paint of height rows takes, before its work is known.
static int MostBands(int height)
{
    const int wanted = Gdi().wantedBands;
    if (wanted > 0)
        return std::min({wanted, height, 65535});
    int threads = GdiThreadCount();
    if (threads <= 1)
        return 1;
    return std::max(1, std::min(threads * BANDS_PER_THREAD, height / MIN_BAND_ROWS));
}

// A paint whose work (below) is under SMALL_PAINT_NS is drawn on any number of threads
// exactly as on one: one band with the commands as they are, no costs, placement or
// sorting, and no helper while the calls are made, so that more threads cannot make it
// slower (an automatic paint that turns aliased and small may have given a helper the
// chunks of its last antialiased calls, which it planned for nothing). That is every
// complete graph up to 40 vertices drawn antialiased (8.4 ms of estimate, about 6 ms of
// drawing on one core: well within a frame), and up to 72 drawn aliased (about 5 ms). Sorting such a paint for a single band made the 10-vertex graph
// slower on two threads than on one; a helper woken at the first chunk made the 20-vertex
// graph's calls twice as slow; and bands, each on a core whose caches hold none of the list
// or the image and all but one woken for it, drew the graphs of 28 to 40 vertices faster
// on two threads than on one in most runs but slower on four than on two in many.
static const double SMALL_PAINT_NS = 1e7;
// A paint's work: its estimate in the mode it is drawn in, the aliased one divided by
// ALIASED_OVERSTATES. Both estimates overstate this machine's drawing today (the complete
// 99-vertex graph, in one run on one core: 48.6 ms antialiased for 22.3 ms drawn, 27.8 ms
// aliased for 8.7 ms), the aliased one 1.6 times as much: by the antialiased estimate the
// 56- to 88-vertex graphs, drawn aliased in 3.4 to 8 ms, took bands and a helper and were
// slower on two threads or more than on one (56 vertices: 3.55 ms on one thread, 4.07 on
// two, 4.90 on four, in one run). A helper that draws while the calls are made costs a paint
// drawn in one band more than it saves, too: 56 to 72 vertices with one were slower on two
// threads or more than on one by 5 to 13 %.
//
// Each estimate only grows with the calls, but an automatic paint turns aliased on the way:
// a paint not small while antialiased may be small again once aliased. A helper that was
// given chunks then gets no more until the paint is not small again; it planned them
// antialiased and drew none (only a settled paint is drawn while the calls are made, and
// the aliased work only grows): a paint small at release was small at every chunk drawn.
static const double ALIASED_OVERSTATES = 1.6;
// The estimate of the mode the paint is drawn in, as the calls so far tell it.
static double ModeEstimate(HDC dc)
{
    return PaintsAntialiased(dc) ? dc->smoothCost : dc->aliasedCost;
}
static double PaintWork(HDC dc)
{
    const double estimate = ModeEstimate(dc);
    return PaintsAntialiased(dc) ? estimate : estimate / ALIASED_OVERSTATES;
}
static bool SmallPaint(HDC dc)
{
    return Gdi().wantedBands == 0 && PaintWork(dc) < SMALL_PAINT_NS;
}

// The bands for a paint of most at most whose rows' costs (in its mode's estimate) sum to
// work.
static int BandCount(int most, double work, bool antialias)
{
    if (Gdi().wantedBands > 0)
        return most;
    const double minimum = antialias ? MIN_BAND_NS : MIN_ALIASED_BAND_NS;
    int byWork = (int)std::min(work / minimum, 65535.0);
    return std::max(1, std::min(most, byWork));
}

// The estimated drawing cost of each row of the clip, in list.rowCost: the cost of every
// command from first on spread evenly over its rows. Returns the sum.
static double CostRows(HDC dc, int top, int bottom, size_t first)
{
    DisplayList& list = dc->list;
    const int height = bottom - top;
    list.rowCost.assign(height + 1, 0.0f);
    float* diff = list.rowCost.data();
    const RowSpan* rows = list.rows.data();
    const size_t count = list.commands.size();
    // A chunk at a time, its costs in one list.
    for (size_t from = first; from < count;) {
        const size_t chunk = from / PLAN_CHUNK, to = std::min(count, (chunk + 1) * PLAN_CHUNK);
        const float* cost = list.chunks[chunk].rowCost.data() + (from - chunk * PLAN_CHUNK);
        for (size_t i = from; i < to; i++, cost++) {
            if (rows[i].y0 > rows[i].y1)
                continue;
            diff[rows[i].y0 - top] += *cost;
            diff[rows[i].y1 - top + 1] -= *cost;
        }
        from = to;
    }
    double total = 0.0, sum = 0.0;
    for (int y = 0; y < height; y++) {
        total += diff[y];
        diff[y] = (float)std::max(0.0, total);
        sum += diff[y];
    }
    return sum;
}

// Places the bands' rows so that each band's rows cost about the same share of sum (the
// rows' costs from CostRows). Never thinner than MIN_BAND_ROWS rows; returns the bands'
// number.
static int PlaceBands(HDC dc, int top, int bottom, int bands, double sum)
{
    DisplayList& list = dc->list;
    const int height = bottom - top;
    const float* diff = list.rowCost.data();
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

// Sorts items [from, to) into the bands their rows reach, keeping their order in each: band
// b's from binned[start[b]] to binned[start[b + 1]]. rowsOf(i, &y0, &y1) gives item i's rows
// within the clip's, or false for none; bandOf is each row's band.
template <typename RowsOf>
static void BinByRows(size_t from, size_t to, int bands, const uint16_t* bandOf, RowsOf rowsOf,
                      std::vector<uint32_t>* startList, std::vector<uint32_t>* binnedList)
{
    // Each band's count first, as differences: an item adds one from its first band on and
    // takes it back after its last, so the count costs the same however many bands an item
    // reaches; the differences summed are the counts, and those summed the starts.
    startList->assign(bands + 2, 0);
    uint32_t* start = startList->data();
    int y0, y1;
    for (size_t i = from; i < to; i++) {
        if (!rowsOf(i, &y0, &y1))
            continue;
        start[bandOf[y0] + 1]++;
        start[bandOf[y1] + 2]--;   // modulo 2^32: the sums come out right
    }
    for (int b = 1; b <= bands; b++)
        start[b + 1] += start[b];   // start[b + 1]: band b's count
    for (int b = 1; b <= bands; b++)
        start[b] += start[b - 1];   // start[b]: band b's start, start[bands]: the end
    startList->resize(bands + 1);
    binnedList->resize(start[bands]);
    uint32_t* binned = binnedList->data();
    // Fill from each band's start, then shift the starts back.
    for (size_t i = from; i < to; i++) {
        if (!rowsOf(i, &y0, &y1))
            continue;
        const int b0 = bandOf[y0], b1 = bandOf[y1];
        binned[start[b0]++] = (uint32_t)i;
        for (int b = b0 + 1; b <= b1; b++)
            binned[start[b]++] = (uint32_t)i;
    }
    for (int b = bands; b > 0; b--)
        start[b] = start[b - 1];
    start[0] = 0;
}

// Sorts the commands from first on into the bands their rows reach, in call order in each.
static void BinCommands(HDC dc, int top, int bands, size_t first)
{
    DisplayList& list = dc->list;
    const RowSpan* rows = list.rows.data();
    BinByRows(first, list.commands.size(), bands, list.bandOfRow.data() - top,
              [rows](size_t i, int* y0, int* y1) {
                  *y0 = rows[i].y0;
                  *y1 = rows[i].y1;
                  return *y0 <= *y1;
              },
              &list.binStart, &list.binned);
}

// Sorts the boxes of the texts from command first on into the bands their rows reach
// (height rows from each box's corner, within the clip's rows [top, bottom)), in call order
// in each, for each band's pass over the texts that later ones hide.
static void BinTexts(HDC dc, int top, int bottom, int bands, size_t first, int height)
{
    DisplayList& list = dc->list;
    const TextBox* boxes = list.textBoxes.data();
    // The boxes of the commands drawn while the calls were recorded are the first ones.
    size_t k0 = list.textBoxes.size();
    while (k0 > 0 && boxes[k0 - 1].command >= first)
        k0--;
    BinByRows(k0, list.textBoxes.size(), bands, list.bandOfRow.data() - top,
              [boxes, top, bottom, height](size_t k, int* y0, int* y1) {
                  *y0 = std::max(boxes[k].y0, top);
                  *y1 = boxes[k].y0 > bottom - height ? bottom - 1 : boxes[k].y0 + height - 1;
                  return *y0 <= *y1;
              },
              &list.textStart, &list.textBinned);
}

// Command i's cost in a mode spread evenly on its rows (0 for none), once its rows are known.
static inline float RowCost(const PaintView& v, size_t i, bool antialias)
{
    const RowSpan& rows = v.rows[i];
    return rows.y0 > rows.y1 ? 0.0f
                             : (float)CommandCost(v.commands[i], v.fontHeight, antialias, v.scale)
                                   / (rows.y1 - rows.y0 + 1);
}

// Plans the arcs of commands [from, to) in a mode: their walks and the rows they reach;
// with costs, each command's cost spread on its rows, for the bands' placement. The plans
// and walks are written in place in the chunk's lists, which keep the largest size they
// had (growing them a plan at a time, and zeroing their new room at each paint, cost a
// sixth of the planning).
static void PlanArcs(const PaintView& v, PlanChunkLists& out, size_t from, size_t to,
                     bool antialias, bool costs)
{
    if (costs)
        out.rowCost.resize(PLAN_CHUNK);
    int arcs = 0, walkCount = 0;
    for (size_t i = from; i < to; i++) {
        const Command& c = v.commands[i];
        if (c.type == CommandArc) {
            double ends[4];
            ArcEnds(c.arc.startAngle, c.arc.sweepAngle, ends);
            if (v.scale != 1.0) {
                // Drawn row by row, with nothing to plan but its rows.
                v.rows[i] = ClippedRows(v.clip, RingArcBounds(RingOf(c, v.scale, antialias),
                                                              c.arc.startAngle, c.arc.sweepAngle,
                                                              ends));
            } else {
                if ((size_t)arcs == out.arcs.size())
                    out.arcs.resize(std::max<size_t>(16, 2 * out.arcs.size()));
                if ((size_t)walkCount + GDI_MAX_ARC_WALKS > out.walks.size())
                    out.walks.resize(std::max<size_t>(64, 2 * out.walks.size()) + GDI_MAX_ARC_WALKS);
                PlannedArc& plan = out.arcs[arcs];
                GdiArcWalk* walks = out.walks.data() + walkCount;
                const int count = PlanArc(c.arc.r, c.arc.startAngle, c.arc.sweepAngle, c.width,
                                          antialias, ends, &plan.shape, walks);
                // Its rows are those its walks can reach, which are all the drawing ever
                // touches.
                RowSpan rows = {1, 0};
                if (count > 0) {
                    int vLow = walks[0].vMin, vHigh = walks[0].vMax;
                    for (int w = 1; w < count; w++) {
                        vLow = std::min(vLow, walks[w].vMin);
                        vHigh = std::max(vHigh, walks[w].vMax);
                    }
                    rows = ClippedRows(v.clip, {v.clip.left(), c.arc.cy - vHigh, v.clip.left(),
                                                c.arc.cy - vLow});
                }
                v.rows[i] = rows;
                if (rows.y0 <= rows.y1) {
                    plan.shape.cx = c.arc.cx;
                    plan.shape.cy = c.arc.cy;
                    plan.shape.color = c.color;
                    plan.firstWalk = walkCount;
                    plan.walkCount = count;
                    out.planOf[i - from] = arcs++;
                    walkCount += count;
                }
            }
        }
        if (costs)
            out.rowCost[i - from] = RowCost(v, i, antialias);
    }
    out.arcCount = arcs;
}

// Each command's cost spread on its rows, for the bands' placement, for a chunk planned
// without them.
static void CostChunk(const PaintView& v, PlanChunkLists& out, size_t from, size_t to)
{
    out.rowCost.resize(PLAN_CHUNK);
    for (size_t i = from; i < to; i++)
        out.rowCost[i - from] = RowCost(v, i, out.antialias);
}

static bool NeedsPlanning(const PlanChunkLists& chunk, bool antialias, bool costs)
{
    return !chunk.planned || chunk.antialias != antialias || (costs && !chunk.costed);
}

// Plans one chunk of commands in a mode, with its costs when asked, unless it is so planned.
static void PlanChunk(const PaintView& v, int chunk, bool antialias, bool costs)
{
    PlanChunkLists& out = v.chunks[chunk];
    const size_t from = (size_t)chunk * PLAN_CHUNK, to = std::min(v.count, from + PLAN_CHUNK);
    if (!out.planned || out.antialias != antialias) {
        out.planOf.resize(PLAN_CHUNK);
        out.antialias = antialias;
        PlanArcs(v, out, from, to, antialias, costs);
        out.costed = costs;
        out.planned = true;
    }
    if (costs && !out.costed) {
        CostChunk(v, out, from, to);
        out.costed = true;
    }
}

static void PlanChunkAtRelease(void* context, int job)
{
    const PaintView& v = *static_cast<const PaintView*>(context);
    PlanChunk(v, v.which[job], v.antialias, v.costs);
}

PaintView ViewOf(HDC dc, size_t count)
{
    DisplayList& list = dc->list;
    PaintView v = {};
    v.dc = dc;
    v.commands = list.commands.data();
    v.rows = list.rows.data();
    v.chunks = list.chunks.data();
    v.pairs = list.pairs.data();
    v.chars = list.chars.data();
    v.count = count;
    v.clip = dc->clip;
    v.scale = dc->scale;
    v.fontHeight = GdiFontHeight(dc->font);
    v.bits = reinterpret_cast<uint32_t*>(dc->target->bits());
    v.stride = dc->target->bytesPerLine() / 4;
    return v;
}

// --- planning and drawing while the calls are recorded ------------------------------
//
// With two threads or more, each chunk of commands is handed to a helper as soon as it is
// full and planned for the mode the paint takes as far as the calls so far tell. Once that
// mode is settled (forced, or automatic and over its budget, which the calls can only add
// to), the helper also draws every command planned so far, in call order over the whole
// clip, planning again any chunk it had planned for the other mode. At release what it has
// not reached is planned and drawn in bands. The helper reads the list while the calls add
// to it, so the list never grows with a stream open: it is stopped first, and the next full
// chunk opens another.

// Plans the chunks after chunk that the calls have filled since the last look, in the mode
// the paint has settled on (which the chunks after the one being drawn all take), with the
// costs that bands at release need. Drawing takes several times as long as recording, so a
// helper that only planned the chunk it was about to draw would leave most of the planning
// to release, where it delays the bands; planned ahead, release finds little to plan.
static void PlanAhead(PaintView& v, int chunk, bool antialias)
{
    const int full = v.full->load(std::memory_order_acquire);
    for (v.plannedAhead = std::max(v.plannedAhead, chunk + 1); v.plannedAhead < full;
         v.plannedAhead++)
        PlanChunk(v, v.plannedAhead, antialias, v.aheadCosts);
}

// The helper's drawing, from the commands drawn so far to command to, until asked to stop.
static void DrawEarly(PaintView& v, size_t to, bool antialias)
{
    const GdiSurface s = SurfaceOf(v, v.clip.top(), v.clip.bottom() + 1);
    size_t i = v.drawn;
    while (i < to) {
        const int chunk = (int)(i / PLAN_CHUNK);
        PlanChunk(v, chunk, antialias, false);
        const size_t end = std::min(to, (size_t)(chunk + 1) * PLAN_CHUNK);
        for (; i < end; i++) {
            if (i % 16 == 0) {
                if (v.stop->load(std::memory_order_relaxed)) {
                    v.drawn = i;
                    return;
                }
                PlanAhead(v, chunk, antialias);
            }
            if (i + PREFETCH_COMMANDS < end)
                PrefetchCommand(v, i + PREFETCH_COMMANDS);
            if (i + PREFETCH_PLANS < end)
                PrefetchPlan(v, i + PREFETCH_PLANS);
            if (v.rows[i].y0 <= v.rows[i].y1)
                DrawCommand(v, s, v.commands[i], i, antialias);
        }
    }
    v.drawn = i;
}

static void EarlyJob(void* context, int job)
{
    PaintView& v = *static_cast<PaintView*>(context);
    const int chunk = v.base + job;
    const PlanChunkLists& record = v.chunks[chunk];
    PlanChunk(v, chunk, record.wantAntialias, record.wantCosts);
    if (record.settled)
        DrawEarly(v, (size_t)(chunk + 1) * PLAN_CHUNK, record.wantAntialias);
}

static void StopEarlyPaint()
{
    GdiState& gdi = Gdi();
    if (!gdi.early.dc)
        return;
    gdi.stopEarly.store(!gdi.finishEarly);
    const int done = gdi.pool.Stop(gdi.finishEarly);
    DisplayList& list = gdi.early.dc->list;
    list.earlyChunks = gdi.early.base + done;
    list.drawn = gdi.early.drawn;
    gdi.early.dc = nullptr;
}

void GrowList(HDC dc, size_t moreChars)
{
    if (Gdi().early.dc == dc)
        StopEarlyPaint();
    DisplayList& list = dc->list;
    if (list.commands.size() == list.commands.capacity() || list.rows.size() == list.rows.capacity()) {
        const size_t room = std::max<size_t>(2 * list.commands.capacity(), 4 * PLAN_CHUNK);
        list.commands.reserve(room);
        list.rows.reserve(room);
    }
    if (list.chars.size() + moreChars > list.chars.capacity())
        list.chars.reserve(std::max({2 * list.chars.capacity(), list.chars.size() + moreChars,
                                     (size_t)16 * PLAN_CHUNK}));
    if (list.pairs.size() == list.pairs.capacity())
        list.pairs.reserve(std::max<size_t>(2 * list.pairs.capacity(), 16));
}

void ChunkRecorded(HDC dc)
{
    // A paint that may redraw only its change is compared so far. Once its change looks
    // large its chunks are planned as any paint's, so that a paint found too different, now
    // or at release, finds them planned, but not drawn while the image must keep the old
    // picture; while the change looks small the helper is left idle (the planning would be
    // for nothing, and at release it would wait for the chunk being planned).
    const bool looksSmall = dc->eraseWaits && CompareSoFar(dc);
    if (GdiThreadCount() < 2 || looksSmall || SmallPaint(dc))
        return;
    DisplayList& list = dc->list;
    const int full = (int)(list.commands.size() / PLAN_CHUNK);
    GdiState& gdi = Gdi();
    if (gdi.early.dc != dc) {
        StopEarlyPaint();
        // A record for every chunk the list can hold before it grows.
        const size_t most = std::min(list.commands.capacity(), list.rows.capacity()) / PLAN_CHUNK + 1;
        if (list.chunks.size() < most)
            list.chunks.resize(most);
        gdi.early = ViewOf(dc, list.commands.capacity());
        gdi.early.base = list.earlyChunks;
        gdi.early.drawn = list.drawn;
        gdi.early.stop = &gdi.stopEarly;
        gdi.stopEarly.store(false);
        gdi.early.full = &gdi.fullEarly;
        gdi.early.plannedAhead = list.earlyChunks;
        gdi.early.aheadCosts = MostBands(dc->clip.height()) > 1;
        gdi.fullEarly.store(list.earlyChunks);
        gdi.pool.Open(EarlyJob, &gdi.early, 1);
    }
    // The chunks full since the last handing over (several when the helper was left idle
    // while the change looked small) take the paint's mode as the calls tell it now. Once
    // the erase is done (CompareSoFar gave up) the helper may draw every chunk so far: the
    // erase came before the handing over.
    const bool antialias = PaintsAntialiased(dc);
    const bool settled = !dc->eraseWaits && (!dc->automatic || !antialias);
    const bool costs = !settled && MostBands(dc->clip.height()) > 1;
    for (int k = gdi.fullEarly.load(std::memory_order_relaxed); k < full; k++) {
        PlanChunkLists& chunk = list.chunks[k];
        chunk.wantAntialias = antialias;
        chunk.settled = settled;
        chunk.wantCosts = costs;
    }
    gdi.fullEarly.store(full, std::memory_order_release);
    gdi.pool.Ready(full - gdi.early.base);
}

// Whether a chunk was planned while the calls were made in the mode given.
static bool PlannedEarly(const DisplayList& list, bool antialias)
{
    for (int k = 0; k < list.earlyChunks; k++)
        if (list.chunks[k].planned && list.chunks[k].antialias == antialias)
            return true;
    return false;
}

void FlushCommands(HDC dc)
{
    if (!dc->fast)
        return;
    // The pool serves one run at a time: the early work of this paint, or of another
    // context's, ends here.
    StopEarlyPaint();
    if (DrawDamage(dc))
        return;
    if (dc->commands.empty()) {
        KeepPicture(dc);
        return;
    }
    const int top = dc->clip.top(), bottom = dc->clip.bottom() + 1;
    using Clock = std::chrono::steady_clock;
    Clock::time_point t0 = Clock::now();
    GdiReleaseTimes& times = Gdi().lastRelease;
    DisplayList& list = dc->list;
    list.antialias = PaintsAntialiased(dc);
    const size_t count = list.commands.size();
    const int chunks = (int)((count + PLAN_CHUNK - 1) / PLAN_CHUNK);
    if ((int)list.chunks.size() < chunks)
        list.chunks.resize(chunks);
    // One band draws the commands as they are, with no costs, placement or sorting.
    const int most = SmallPaint(dc) ? 1 : MostBands(bottom - top);
    list.oneBand = most == 1;
    // What the helper drew was drawn in the paint's mode: only the rest is left.
    const size_t first = list.drawn;
    PaintView v = ViewOf(dc, count);
    v.antialias = list.antialias;
    v.costs = !list.oneBand;
    // One band with nothing planned in its mode yet plans each arc where it draws it (a
    // paint turned aliased may have its first chunks planned antialiased).
    v.planHere = list.oneBand && first == 0 && !PlannedEarly(list, v.antialias);
    v.boundArcs = v.clip != dc->target->rect();
    list.toPlan.clear();
    for (int k = (int)(first / PLAN_CHUNK); k < chunks && !v.planHere; k++)
        if (NeedsPlanning(list.chunks[k], v.antialias, v.costs))
            list.toPlan.push_back(k);
    times.plannedEarly = v.planHere ? 0.0 : 1.0 - (double)list.toPlan.size() / chunks;
    times.drawnEarly = (double)first / count;
    v.which = list.toPlan.data();
    // On no more threads than the bands the whole paint's estimate gives: planned on more
    // cores, the plans lie in caches no band reads, and the next paint's calls are the
    // slower (the 80-vertex graph, two bands on any count, was slower on four threads than
    // on two in three rounds of three, planned on up to four).
    const int left = (int)list.toPlan.size();
    GdiRunParallel(left, PlanChunkAtRelease, &v,
                   std::min(left / PLAN_SHARE + 1, BandCount(most, ModeEstimate(dc), list.antialias)));
    times.planMs = MsSince(t0);
    t0 = Clock::now();
    int bands = 1;
    if (most > 1 && first < count) {
        double work = CostRows(dc, top, bottom, first);
        bands = PlaceBands(dc, top, bottom, BandCount(most, work, list.antialias), work);
    }
    if (bands > 1) {
        BinCommands(dc, top, bands, first);
        BinTexts(dc, top, bottom, bands, first, v.fontHeight);
    } else {
        // A small paint, or the rest of one whose helper drew too much of it to leave work
        // for two bands: one band, the commands as they are.
        list.oneBand = true;
        list.bandTop.assign({top, bottom});
    }
    times.bandsMs = MsSince(t0);
    t0 = Clock::now();
    list.bandMs.assign(bands, 0.0);
    list.bandHidden.assign(bands, 0);
    BandJob job = {&v, &list, first};
    if (first < count)
        GdiRunParallel(bands, DrawBand, &job);
    times.drawMs = MsSince(t0);
    times.bands = bands;
    times.sorted = !list.oneBand;
    times.hiddenTexts = 0;
    for (size_t n : list.bandHidden)
        times.hiddenTexts += n;
    times.slowestBandMs = *std::max_element(list.bandMs.begin(), list.bandMs.end());
    times.fastestBandMs = *std::min_element(list.bandMs.begin(), list.bandMs.end());
    KeepPicture(dc);
}

GdiReleaseTimes GdiLastReleaseTimes(void)
{
    return Gdi().lastRelease;
}

void GdiFinishEarlyPaint(bool on)
{
    Gdi().finishEarly = on;
}

void GdiSetAllBoxesEachBand(bool on)
{
    Gdi().allBoxesEachBand = on;
}

void GdiSetBandCount(int bands)
{
    Gdi().wantedBands = bands < 0 ? 0 : bands;
}
