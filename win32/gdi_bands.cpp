// Release of the fast path: the arcs planned in parallel, the clip's rows cut into bands of
// about equal cost (CommandCost), the commands sorted into the bands they reach, and the
// bands drawn on the thread pool with the rasteriser. Every pixel ends as a serial paint
// leaves it, so the bands' number and placement never change a picture.
#include <algorithm>
#include <vector>

#include "win32/gdi_internal.h"

static const int BANDS_PER_THREAD = 1, MIN_BAND_ROWS = 8;

// An arc of a list at a scale other than 1, as the ring rasteriser takes it.
static GdiRing RingOf(HDC dc, const Command& c)
{
    GdiRing ring;
    ring.cx = c.arc.cx;
    ring.cy = c.arc.cy;
    ring.r = (double)c.arc.r / GDI_RING_UNITS;
    ring.width = DeviceWidth(c.width, dc->scale);
    ring.color = c.color;
    ring.antialias = dc->list.antialias;
    return ring;
}

static void DrawCommand(HDC dc, const GdiSurface& s, const Command& c, uint32_t index)
{
    const double scale = dc->scale;
    switch (c.type) {
    case CommandLine:
        if (dc->list.antialias) {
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
            RasterRingArc(s, RingOf(dc, c), c.arc.startAngle, c.arc.sweepAngle, ends);
            break;
        }
        const PlanChunkLists& chunk = dc->list.chunks[index / PLAN_CHUNK];
        const PlannedArc& plan = chunk.arcs[chunk.planOf[index % PLAN_CHUNK]];
        DrawArcWalks(s, plan.shape, chunk.walks.data() + plan.firstWalk, plan.walkCount);
        break;
    }
    case CommandEllipse:
        RasterEllipse(s, c.ellipse.left, c.ellipse.top, c.ellipse.right, c.ellipse.bottom,
                      DevicePen(c.width, scale), c.color, c.ellipse.brush, dc->list.antialias);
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
    if (dc->list.oneBand) {
        const RowSpan* rows = dc->rows.data();
        const uint32_t count = (uint32_t)dc->commands.size();
        for (uint32_t i = 0; i < count; i++)
            if (rows[i].y0 <= rows[i].y1)
                DrawCommand(dc, s, commands[i], i);
        return;
    }
    const uint32_t* binned = dc->list.binned.data();
    const uint32_t from = dc->list.binStart[index], to = dc->list.binStart[index + 1];
    for (uint32_t i = from; i < to; i++)
        DrawCommand(dc, s, commands[binned[i]], binned[i]);
}

// One band a thread, as long as each band has enough work: the bands are placed by the
// estimated cost of their commands (see PlaceBands), so they share the work about evenly
// although the picture's density varies, and an arc that crosses bands, which is set up in
// each, crosses as few as can be (the complete graph's antialiased repaint on 15 threads
// drew 30 bands of about 7000 commands each, 115 ms of work for what one band draws in
// 73 ms). A band of less than MIN_BAND_NS of estimated work would cost more in waking a
// thread (on a virtual machine's busy host, up to some tenths of a millisecond) and setting
// up its arcs than it saves, so a small picture takes fewer bands than there are threads
// and more threads do not make it slower (with half a millisecond, the 10-vertex graph
// was drawn faster on 4 threads than on 15; with a millisecond it takes one band on any
// number). Never thinner than a few rows, whose commands would mostly be set up for nothing.
static const double MIN_BAND_NS = 1e6;
// Planning shares: a thread for every PLAN_SHARE commands at most (about a third of a
// millisecond of planning), for the same reason.
static const int PLAN_SHARE = 4 * PLAN_CHUNK;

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

static int BandCount(int most, double work)
{
    if (Gdi().wantedBands > 0)
        return most;
    int byWork = (int)std::min(work / MIN_BAND_NS, 65535.0);
    return std::max(1, std::min(most, byWork));
}

// The estimated drawing cost of each row of the clip, in list.rowCost: the cost of every
// command spread evenly over its rows. Returns the sum.
static double CostRows(HDC dc, int top, int bottom)
{
    DisplayList& list = dc->list;
    const int height = bottom - top;
    list.rowCost.assign(height + 1, 0.0f);
    float* diff = list.rowCost.data();
    const RowSpan* rows = list.rows.data();
    const size_t count = list.commands.size();
    for (size_t i = 0; i < count; i++) {
        if (rows[i].y0 > rows[i].y1)
            continue;
        float perRow = list.chunks[i / PLAN_CHUNK].rowCost[i % PLAN_CHUNK];
        diff[rows[i].y0 - top] += perRow;
        diff[rows[i].y1 - top + 1] -= perRow;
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

static void PlanArcs(HDC dc, PlanChunkLists& out, size_t from, size_t to);

// Each command's cost spread on its rows, for the bands' placement (when there is more
// than one band).
static void CostChunk(HDC dc, int chunk, size_t from, size_t to)
{
    DisplayList& list = dc->list;
    PlanChunkLists& out = list.chunks[chunk];
    out.rowCost.resize(PLAN_CHUNK);
    const int fontHeight = GdiFontHeight(dc->font);
    for (size_t i = from; i < to; i++) {
        const RowSpan& rows = list.rows[i];
        out.rowCost[i - from] =
            rows.y0 > rows.y1 ? 0.0f
                              : (float)CommandCost(list.commands[i], fontHeight, list.antialias,
                                                   dc->scale)
                                    / (rows.y1 - rows.y0 + 1);
    }
}

// Plans the arcs of one chunk of commands: their walks and the rows they reach; and the
// chunk's costs when the paint is cut into bands.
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
    PlanArcs(dc, out, from, to);
    if (!list.oneBand)
        CostChunk(dc, chunk, from, to);
}

static void PlanArcs(HDC dc, PlanChunkLists& out, size_t from, size_t to)
{
    DisplayList& list = dc->list;
    for (size_t i = from; i < to; i++) {
        const Command& c = list.commands[i];
        if (c.type != CommandArc)
            continue;
        double ends[4];
        ArcEnds(c.arc.startAngle, c.arc.sweepAngle, ends);
        if (dc->scale != 1.0) {
            // Drawn row by row, with nothing to plan but its rows.
            list.rows[i] = ClippedRows(dc->clip, RingArcBounds(RingOf(dc, c), c.arc.startAngle,
                                                               c.arc.sweepAngle, ends));
            continue;
        }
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

void FlushCommands(HDC dc)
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
    // One band draws the commands as they are, with no costs, placement or sorting.
    const int most = MostBands(bottom - top);
    dc->list.oneBand = most == 1;
    GdiRunParallel(chunks, PlanChunk, dc, (int)(dc->commands.size() / PLAN_SHARE) + 1);
    int bands = 1;
    if (most > 1) {
        double work = CostRows(dc, top, bottom);
        bands = PlaceBands(dc, top, bottom, BandCount(most, work), work);
        BinCommands(dc, top, bands);
    } else {
        dc->list.bandTop.assign({top, bottom});
    }
    GdiRunParallel(bands, DrawBand, &job);
    dc->list.Clear();
}

void GdiSetBandCount(int bands)
{
    Gdi().wantedBands = bands < 0 ? 0 : bands;
}
