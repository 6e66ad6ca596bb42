// The fast path's recording: the shortcuts it takes against the plain computations they
// stand for (a line that draws nothing, a text's width, AngleArc's two commands, its cost and
// its end), over their edge cases.
#include <gtest/gtest.h>

#include <QGuiApplication>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "win32/gdi_internal.h"
#include "win32/win32_testing.h"

namespace {

class GdiRecordEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        static int argc = 1;
        static char name[] = "gdi_record_test";
        static char* argv[] = {name, nullptr};
        W32Init(&argc, argv);
    }
};
const ::testing::Environment* const Environment =
    ::testing::AddGlobalTestEnvironment(new GdiRecordEnvironment);

// The line command's aliased ends as it keeps them: the float start rounded, and the float
// end rounded (halves away from zero) plus the whole end's offset from that, clamped to a
// byte's room; the line draws nothing when the two meet.
bool KeptLineIsAPoint(int x0, int y0, double x1, double y1, int wholeX1, int wholeY1)
{
    auto round = [](float v) -> long long {
        const double e = v;
        return e > -2147483648.0 && e < 2147483520.0 ? GdiRound(e) : std::llround(e);
    };
    auto offset = [](int whole, long long rounded) -> long long {
        long long d = (long long)whole - rounded;
        return d < -127 ? -127 : (d > 127 ? 127 : d);
    };
    const float fx0 = (float)x0, fy0 = (float)y0, fx1 = (float)x1, fy1 = (float)y1;
    const long long endX = round(fx1) + offset(wholeX1, round(fx1));
    const long long endY = round(fy1) + offset(wholeY1, round(fy1));
    return GdiRound(fx0) == endX && GdiRound(fy0) == endY;
}

struct LineCase {
    int x0, y0;
    double x1, y1;
    int wholeX1, wholeY1;
};

TEST(GdiRecord, ALineThatDrawsNothingIsFoundAsItsCommandWouldDrawIt)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const int big = 1 << 23, huge = 1 << 24;
    const LineCase cases[] = {
        {5, 5, 5.0, 5.0, 5, 5},                    // no length
        {5, 7, 5.2, 6.8, 5, 7},                    // within the pixel
        {4, 7, 5.0, 7.0, 5, 7},                    // a pixel long
        {5, 7, 5.0, 8.0, 5, 8},
        {6, 0, 5.5, 0.0, 6, 0},                    // halves away from zero
        {-6, 0, -5.5, 0.0, -6, 0},
        {-5, 0, -5.5, 0.0, -6, 0},
        {5, 0, 5.4999999999, 0.0, 5, 0},           // the float rounds up, the offset back
        {-5, 0, -5.4999999999, 0.0, -5, 0},
        {5, 0, 5.4999999999, 0.0, 6, 0},           // a whole end the program did not round
        {100, 0, 0.2, 0.0, 100, 0},                // just within the offset's shortcut
        {127, 0, 0.0, 0.0, 200, 0},                // the offset clamped: the end is 127
        {-127, 0, 0.0, 0.0, -200, 0},
        {200, 0, 0.0, 0.0, 200, 0},
        {big, big, big, big, big, big},            // the shortcut's bounds
        {big, 0, big + 0.5, 0.0, big + 1, 0},
        {big + 1, 0, big + 1.0, 0.0, big + 1, 0},
        {-big, -big, -big, -big, -big, -big},
        {-big - 1, 0, -big - 1.0, 0.0, -big - 1, 0},
        {huge + 1, 0, huge + 1.0, 0.0, huge + 1, 0},   // the start is no float exactly
        {huge, 0, huge + 1.0, 0.0, huge + 1, 0},
        {(1 << 25) + 1, 0, (1 << 25) + 1.0, 0.0, (1 << 25) + 1, 0},
        {0, 0, 3.0e9, 0.0, INT_MIN, 0},             // ends beyond an int, as AngleArc rounds them
        {0, 0, -3.0e9, 0.0, INT_MIN, 0},
        {0, 0, 2147483520.0, 0.0, INT_MIN, 0},
        {0, 0, nan, 0.0, INT_MIN, 0},              // a NaN or infinite angle's end
        {0, 0, 0.0, nan, 0, INT_MIN},
        {0, 0, inf, 0.0, INT_MIN, 0},
        {0, 0, 0.0, -inf, 0, INT_MIN},
        {INT_MIN, 0, nan, 0.0, INT_MIN, 0},
    };
    for (const LineCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.x0 << "," << c.y0 << " to " << c.x1 << "," << c.y1
                                          << " whole " << c.wholeX1 << "," << c.wholeY1);
        EXPECT_EQ(AliasedLineIsAPoint(c.x0, c.y0, c.x1, c.y1, c.wholeX1, c.wholeY1),
                  KeptLineIsAPoint(c.x0, c.y0, c.x1, c.y1, c.wholeX1, c.wholeY1));
        // The same line the other way round in x and y.
        EXPECT_EQ(AliasedLineIsAPoint(c.y0, c.x0, c.y1, c.x1, c.wholeY1, c.wholeX1),
                  KeptLineIsAPoint(c.y0, c.x0, c.y1, c.x1, c.wholeY1, c.wholeX1));
    }
    // Exact ends near the whole points' every half, in eighths of a pixel.
    for (int x0 : {-3, 0, 2, big - 1, big}) {
        for (int k = -40; k <= 40; k++) {
            const double x1 = x0 + k / 8.0;
            const int whole = GdiRound(x1);
            for (int wholeX1 : {whole, whole + 1, whole - 1}) {
                SCOPED_TRACE(::testing::Message() << x0 << " to " << x1 << " whole " << wholeX1);
                EXPECT_EQ(AliasedLineIsAPoint(x0, 3, x1, 3.0, wholeX1, 3),
                          KeptLineIsAPoint(x0, 3, x1, 3.0, wholeX1, 3));
            }
        }
    }
}

// A text's width and whether a glyph's ink leaves its cell, summed from the cells one by one
// as the drawing steps through them.
int CellsWidth(const GdiTextPair* pair, const std::string& text, bool* inkLeaves)
{
    int width = 0;
    *inkLeaves = false;
    for (unsigned char byte : text) {
        width += pair->copies[byte].advance;
        *inkLeaves |= pair->copies[byte].pixels == nullptr;
    }
    return width;
}

TEST(GdiRecord, ATextsWidthFromPreparedCellsIsTheSumOfItsCells)
{
    GdiFontCache* font = GdiFontCacheFor(QGuiApplication::font(), 1.0);
    // A pair of colours of its own, so that no cell is prepared yet.
    GdiTextPair* pair = GdiTextPairFor(font, 0xFF123456u, 0xFF654321u);
    std::string every;
    for (int b = 1; b < 256; b++)
        every += (char)b;
    // "0v": a byte with its cell, then one without, each half of the sums seeing one.
    std::vector<std::string> texts = {
        "", "0", "0v", "0123456789", "j", "fjord", "W\xe2W", every, std::string(65535, 'W'),
        std::string(3000, 'j') + every, std::string(1, '\0') + "x",
    };
    int wide = 0, leaving = 0;
    for (int round = 0; round < 2; round++) {   // the first prepares the cells, the second sums
        if (round == 1) {
            // The longest text of a glyph whose ink leaves its cell: the count's top.
            for (int b = 255; b > 0; b--)
                if (pair->copies[b].pixels == nullptr) {
                    texts.push_back(std::string(65535, (char)b));
                    break;
                }
        }
        for (const std::string& text : texts) {
            SCOPED_TRACE(::testing::Message() << "round " << round << ", " << text.size()
                                              << " bytes");
            bool leaves = !text.empty();
            const int width = GdiPrepareText(font, pair, text.data(), (int)text.size(), &leaves);
            bool expectedLeaves;
            EXPECT_EQ(width, CellsWidth(pair, text, &expectedLeaves));
            EXPECT_EQ(leaves, expectedLeaves);
            wide = std::max(wide, width);
            leaving += leaves;
        }
    }
    // The texts reach both of the sum's parts: a width past 16 bits and glyphs that leave
    // (the layer's font has some, as the reference text test's labels show).
    EXPECT_GT(wide, 65535);
    EXPECT_GT(leaving, 0);
}

// AngleArc as the fast path records it, computed the plain way: the arc's exact start and
// that rounded, the line to it from the current point (left out, aliased, when it draws
// nothing; kept when it can touch the image), the arc below a radius of a million, each
// cost in call order, and the current point at the arc's end rounded.
struct PlainAngleArc {
    std::vector<Command> commands;
    double cost, aliasedCost;
    int curX, curY;
};

// The aliased estimate to the bit, or NaN for NaN: its sign decides nothing (an aliased
// paint's bands), and the sum's order of its terms is the compiler's.
bool SameEstimate(double got, double want)
{
    return (std::isnan(got) && std::isnan(want)) || std::memcmp(&got, &want, sizeof got) == 0;
}

PlainAngleArc PlainAngleArcOf(int curX, int curY, int x, int y, DWORD radius, float start,
                              float sweep, int penWidth, COLORREF penColor, bool antialias,
                              const QRect& clip)
{
    PlainAngleArc p;
    const double r = radius;
    double ends[4];
    ArcEnds(start, sweep, ends);
    const double exactX = x + r * ends[0], exactY = y - r * ends[1];
    const int startX = GdiRound(exactX), startY = GdiRound(exactY);
    const int width = std::min(std::max(penWidth < 1 ? 1 : penWidth, 1), 1000);
    const uint32_t color = 0xFF000000u | ((penColor & 0xFF) << 16) | (penColor & 0xFF00)
                           | ((penColor >> 16) & 0xFF);
    p.cost = 0.0;
    p.cost += LineCost(curX, curY, exactX, exactY, width, true);
    p.aliasedCost = LineCost(curX, curY, exactX, exactY, width, false);
    if (antialias || !KeptLineIsAPoint(curX, curY, exactX, exactY, startX, startY)) {
        auto round = [](float v) -> long long {
            const double e = v;
            return e > -2147483648.0 && e < 2147483520.0 ? GdiRound(e) : std::llround(e);
        };
        auto offset = [](int whole, long long rounded) -> int8_t {
            long long d = (long long)whole - rounded;
            return (int8_t)(d < -127 ? -127 : (d > 127 ? 127 : d));
        };
        Command c;
        std::memset(&c, 0, sizeof c);
        c.type = CommandLine;
        c.width = (int16_t)width;
        c.color = color;
        c.line.x0 = (float)curX;
        c.line.y0 = (float)curY;
        c.line.x1 = (float)exactX;
        c.line.y1 = (float)exactY;
        c.line.roundX = offset(startX, round(c.line.x1));
        c.line.roundY = offset(startY, round(c.line.y1));
        // Its bounds in whole pixels (as the rasteriser's rounding takes them, ends beyond an
        // int too), a pixel wider for the aliased end.
        const double reach = width + 2.0;
        const double x0 = c.line.x0, y0 = c.line.y0, x1 = c.line.x1, y1 = c.line.y1;
        const int left = GdiFloor(std::min(x0, x1) - reach) - 1;
        const int right = GdiCeil(std::max(x0, x1) + reach) + 1;
        const int top = GdiFloor(std::min(y0, y1) - reach) - 1;
        const int bottom = GdiCeil(std::max(y0, y1) + reach) + 1;
        if (right >= clip.left() && left <= clip.right() && bottom >= clip.top() && top <= clip.bottom())
            p.commands.push_back(c);
    }
    if (radius > 0 && radius < 1000000) {
        p.cost += ArcCost((int)radius, sweep, width, true, 1.0);
        p.aliasedCost += ArcCost((int)radius, sweep, width, false, 1.0);
        Command c;
        std::memset(&c, 0, sizeof c);
        c.type = CommandArc;
        c.width = (int16_t)width;
        c.color = color;
        c.arc.cx = x;
        c.arc.cy = y;
        c.arc.r = (int)radius;
        c.arc.startAngle = start;
        c.arc.sweepAngle = sweep;
        p.commands.push_back(c);
    }
    p.curX = radius > 0 ? GdiRound(x + r * ends[2]) : x;
    p.curY = radius > 0 ? GdiRound(y - r * ends[3]) : y;
    return p;
}

TEST(GdiRecord, AngleArcRecordsItsLineItsArcItsCostAndItsEndAsPlainlyComputed)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        int curX, curY, x, y;
        DWORD radius;
        float start, sweep;
        int penWidth;
    };
    const Case cases[] = {
        {105, 80, 100, 80, 5, 0, 90, 1},            // the line from the centre's side
        {100, 75, 100, 80, 5, 90, -45, 2},          // starts on the current point: no line
        {100, 80, 100, 80, 0, 30, 60, 1},           // radius 0: the line to the centre only
        {40, 40, 300, 200, 731, 123, -17, 2},       // the program's kind of arc
        {0, 0, 300, 200, 1, 45, 360, 1},
        {0, 0, 300, 200, 999999, 89.5f, 1, 1},      // the largest radius kept, a half degree
        {0, 0, 300, 200, 1000000, 10, 20, 1},       // too large: the line only
        {0, 0, 300, 200, 4294967295u, 10, 20, 1},
        {7, 9, -50, -60, 80, -721, 1440, 0},        // beyond the table, pen of width 0
        {7, 9, 50, 60, 80, 720, -720, 1500},        // a pen wider than commands keep
        {7, 9, 50, 60, 80, 1e30f, 3, -4},
        {7, 9, 50, 60, 80, nan, 3, 1},              // angles that are no number
        {7, 9, 50, 60, 80, 3, inf, 1},
        {1 << 24, -(1 << 24), 1 << 23, 1 << 23, 900, 0.25f, 30, 1},   // far off the image
        {2000000000, 0, -2000000000, 7, 999, 180, 90, 1},
    };
    for (int antialias = 0; antialias < 2; antialias++)
        for (const Case& k : cases) {
            SCOPED_TRACE(::testing::Message() << (antialias ? "antialiased " : "aliased ") << "from "
                                              << k.curX << "," << k.curY << " centre " << k.x << ","
                                              << k.y << " r " << k.radius << " " << k.start << " "
                                              << k.sweep << " pen " << k.penWidth);
            W32SetAntialiasing(antialias ? TRUE : FALSE);
            HDC dc = W32CreateImageDC(400, 300);
            HPEN pen = CreatePen(PS_SOLID, k.penWidth, 0x00336699);
            SelectObject(dc, pen);
            MoveToEx(dc, k.curX, k.curY, nullptr);
            const double before = GdiAntialiasedCost(dc);
            const size_t first = dc->commands.size();
            AngleArc(dc, k.x, k.y, k.radius, k.start, k.sweep);
            const PlainAngleArc want = PlainAngleArcOf(k.curX, k.curY, k.x, k.y, k.radius, k.start,
                                                       k.sweep, k.penWidth, 0x00336699, antialias,
                                                       QRect(0, 0, 400, 300));
            ASSERT_EQ(dc->commands.size() - first, want.commands.size());
            for (size_t i = 0; i < want.commands.size(); i++)
                EXPECT_EQ(std::memcmp(&dc->commands[first + i], &want.commands[i], sizeof(Command)), 0)
                    << "command " << i;
            // Both sums from nothing, in the same order, to the bit (NaN angles give NaN).
            ASSERT_EQ(before, 0.0);
            const double cost = GdiAntialiasedCost(dc);
            EXPECT_EQ(std::memcmp(&cost, &want.cost, sizeof cost), 0) << cost << " " << want.cost;
            EXPECT_TRUE(SameEstimate(GdiAliasedCost(dc), want.aliasedCost))
                << GdiAliasedCost(dc) << " " << want.aliasedCost;
            POINT end;
            MoveToEx(dc, 0, 0, &end);
            EXPECT_EQ(end.x, want.curX);
            EXPECT_EQ(end.y, want.curY);
            // Only the recording is read: the commands are not drawn (some lie beyond the
            // room the rasteriser's whole numbers have).
            dc->list.Clear();
            W32DeleteDC(dc);
            W32DeleteObject(pen);
        }
    W32SetAntialiasingAuto();
}

// A paint's AngleArc calls: each from its own current point, or from the last call's end.
struct ArcCall {
    bool fromLastEnd;
    int curX, curY, x, y;
    DWORD radius;
    float start, sweep;
    int penWidth;
};

// What a paint of such calls recorded: its commands and their rows, its cost, and the current
// point after each call.
struct RecordedArcs {
    std::vector<Command> commands;
    std::vector<RowSpan> rows;
    double cost, aliasedCost;
    std::vector<std::pair<int, int>> ends;
};

// The calls painted into a 400 x 300 image with a clip. From the log or not: a context made
// after this one takes the log from it, which then computes each call as it comes.
RecordedArcs RecordArcCalls(const std::vector<ArcCall>& calls, const QRect& clip, bool fromLog)
{
    QImage image(400, 300, QImage::Format_RGB32), other(400, 300, QImage::Format_RGB32);
    image.fill(Qt::white);
    other.fill(Qt::white);
    HDC dc = GdiCreateImageContext(&image, clip);
    HDC taker = fromLog ? nullptr : GdiCreateImageContext(&other, clip);
    RecordedArcs r;
    for (const ArcCall& k : calls) {
        HPEN pen = CreatePen(PS_SOLID, k.penWidth, 0x00336699);
        HGDIOBJ kept = SelectObject(dc, pen);
        if (!k.fromLastEnd)
            MoveToEx(dc, k.curX, k.curY, nullptr);
        AngleArc(dc, k.x, k.y, k.radius, k.start, k.sweep);
        r.ends.push_back({dc->curX, dc->curY});
        SelectObject(dc, kept);
        W32DeleteObject(pen);
    }
    r.commands = dc->commands;
    r.rows = dc->rows;
    r.cost = GdiAntialiasedCost(dc);
    r.aliasedCost = GdiAliasedCost(dc);
    // Only the recording is read (some commands lie beyond the rasteriser's whole numbers).
    dc->list.Clear();
    GdiReleaseContext(dc);
    GdiReleaseContext(taker);
    return r;
}

void ExpectSameRecording(const RecordedArcs& got, const RecordedArcs& want)
{
    ASSERT_EQ(got.commands.size(), want.commands.size());
    for (size_t i = 0; i < want.commands.size(); i++) {
        EXPECT_EQ(std::memcmp(&got.commands[i], &want.commands[i], sizeof(Command)), 0)
            << "command " << i;
        EXPECT_EQ(got.rows[i].y0, want.rows[i].y0) << "command " << i;
        EXPECT_EQ(got.rows[i].y1, want.rows[i].y1) << "command " << i;
    }
    EXPECT_EQ(std::memcmp(&got.cost, &want.cost, sizeof got.cost), 0) << got.cost << " " << want.cost;
    EXPECT_TRUE(SameEstimate(got.aliasedCost, want.aliasedCost))
        << got.aliasedCost << " " << want.aliasedCost;
    EXPECT_EQ(got.ends, want.ends);
}

TEST(GdiRecord, AnAngleArcCallOfTheLastPaintRecordsWhatComputingItRecords)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // The line from the current point to each start: a point, a pixel, longer, outside the
    // clip; radii 0 to beyond the largest kept; angles past the table, NaN, infinite, -0.
    // The arc of radius 999999 takes the automatic paint past its budget: aliased from then
    // on, when a line that draws nothing is left out.
    std::vector<ArcCall> calls = {
        {false, 105, 80, 100, 80, 5, 0, 90, 1},
        {false, 100, 75, 100, 80, 5, 90, -45, 2},     // starts on the current point
        {true, 0, 0, 100, 80, 5, 45, 45, 2},          // from the last end: no line
        {false, 100, 80, 100, 80, 0, 30, 60, 1},
        {false, 40, 40, 300, 200, 731, 123, -17, 2},
        {true, 0, 0, 300, 200, 731, 106, -3, 2},
        {false, 0, 0, 300, 200, 1, 45, 360, 1},
        {false, 7, 9, -50, -60, 80, -721, 1440, 0},
        {false, 7, 9, 50, 60, 80, 720, -720, 1500},
        {false, 7, 9, 50, 60, 80, 1e30f, 3, -4},
        {false, 7, 9, 50, 60, 80, nan, 3, 1},
        {false, 7, 9, 50, 60, 80, 3, inf, 1},
        {false, 7, 9, 50, 60, 80, inf, 3, 1},         // a NaN of another sign, after the first
        {false, 7, 9, 50, 60, 80, -nan, -inf, 1},
        {false, 7, 9, 50, 60, 80, -0.0f, 3, 1},
        {false, 7, 9, 50, 60, 80, 0.0f, 3, 1},
        {false, 0, 0, 300, 200, 999999, 89.5f, 360, 1},
        {false, 100, 75, 100, 80, 5, 90, -45, 2},     // again, now aliased in the automatic paint
        {true, 0, 0, 100, 80, 5, 45, 45, 2},
        {false, 0, 0, 300, 200, 1000000, 10, 20, 1},
        {false, 0, 0, 300, 200, 4294967295u, 10, 20, 1},
        {false, 1 << 24, -(1 << 24), 1 << 23, 1 << 23, 900, 0.25f, 30, 1},
        {false, 2000000000, 0, -2000000000, 7, 999, 180, 90, 1},
        {false, 390, 290, 380, 280, 8, 0, 90, 1},      // within the whole image only
        {true, 0, 0, 380, 280, 8, 90, 90, 1},
    };
    // Each call changed in one value at a time: the centre, the radius, an angle's bits, the
    // current point, the pen's width.
    std::vector<std::vector<ArcCall>> changed;
    for (int what = 0; what < 8; what++) {
        std::vector<ArcCall> c = calls;
        for (ArcCall& k : c) {
            if (what == 0) k.x++;
            if (what == 1) k.y--;
            if (what == 2) k.radius ^= 1;
            if (what == 3) k.start = k.start == 0.0f ? -0.0f : std::nextafter(k.start, inf);
            if (what == 4) k.sweep = -k.sweep;
            if (what == 5) k.curX++, k.fromLastEnd = false;
            if (what == 6) k.curY--, k.fromLastEnd = false;
            if (what == 7) k.penWidth = k.penWidth == 1 ? 2 : 1;
        }
        changed.push_back(c);
    }
    const QRect whole(0, 0, 400, 300), part(150, 20, 240, 230);
    // Aliased, antialiased (lines the aliased paints left out kept), automatic, aliased.
    for (const QRect& clip : {whole, part})
        for (int mode : {1, 2, 0, 1}) {
            if (mode == 0)
                W32SetAntialiasingAuto();
            else
                W32SetAntialiasing(mode == 2 ? TRUE : FALSE);
            SCOPED_TRACE(::testing::Message() << "mode " << mode << ", clip " << clip.x() << ","
                                              << clip.y() << " " << clip.width() << "x"
                                              << clip.height());
            const RecordedArcs want = RecordArcCalls(calls, clip, false);
            // Logged in the last mode or clip, then in this one, then taken from the log.
            for (int paint = 0; paint < 3; paint++) {
                SCOPED_TRACE(::testing::Message() << "paint " << paint);
                ExpectSameRecording(RecordArcCalls(calls, clip, true), want);
            }
            // The log holds the calls, each in its place.
            const ArcCallLog& log = Gdi().arcLog;
            ASSERT_GE(log.calls.size(), calls.size());
            EXPECT_EQ(log.clip, clip);
            for (size_t i = 0; i < calls.size(); i++)
                EXPECT_EQ(log.calls[i].radius, calls[i].radius) << "call " << i;
            // Calls that differ from the logged ones in one value, each after the first calls
            // (then the first calls differ from the logged ones in that value).
            for (size_t c = 0; c < changed.size(); c++) {
                SCOPED_TRACE(::testing::Message() << "changed " << c);
                const RecordedArcs wantChanged = RecordArcCalls(changed[c], clip, false);
                ExpectSameRecording(RecordArcCalls(changed[c], clip, true), wantChanged);
                ExpectSameRecording(RecordArcCalls(calls, clip, true), want);
            }
        }
    W32SetAntialiasingAuto();
}

TEST(GdiRecord, TwoContextsRecordingAtOnceEachRecordWhatComputingRecords)
{
    // Lines from the top that the smaller clip cuts.
    std::vector<ArcCall> calls;
    for (int i = 0; i < 40; i++)
        calls.push_back({i % 3 == 0, 160 + i, 2, 200, 150, (DWORD)(30 + i), (float)(i * 7), 40, 1 + i % 2});
    const QRect whole(0, 0, 400, 300), part(150, 20, 240, 230);
    const RecordedArcs want = RecordArcCalls(calls, whole, false);
    const RecordedArcs wantPart = RecordArcCalls(calls, part, false);
    RecordArcCalls(calls, whole, true);
    // The calls are in the log; a second context of another clip, made after the first,
    // takes the log from it, and the two record their calls in turn.
    QImage a(400, 300, QImage::Format_RGB32), b(400, 300, QImage::Format_RGB32);
    a.fill(Qt::white);
    b.fill(Qt::white);
    HDC first = GdiCreateImageContext(&a, whole);
    HDC second = GdiCreateImageContext(&b, part);
    RecordedArcs got[2];
    for (const ArcCall& k : calls)
        for (int c = 0; c < 2; c++) {
            HDC dc = c == 0 ? first : second;
            HPEN pen = CreatePen(PS_SOLID, k.penWidth, 0x00336699);
            HGDIOBJ kept = SelectObject(dc, pen);
            if (!k.fromLastEnd)
                MoveToEx(dc, k.curX, k.curY, nullptr);
            AngleArc(dc, k.x, k.y, k.radius, k.start, k.sweep);
            got[c].ends.push_back({dc->curX, dc->curY});
            SelectObject(dc, kept);
            W32DeleteObject(pen);
        }
    for (int c = 0; c < 2; c++) {
        HDC dc = c == 0 ? first : second;
        got[c].commands = dc->commands;
        got[c].rows = dc->rows;
        got[c].cost = GdiAntialiasedCost(dc);
        got[c].aliasedCost = GdiAliasedCost(dc);
    }
    GdiReleaseContext(first);
    GdiReleaseContext(second);
    ExpectSameRecording(got[0], want);
    ExpectSameRecording(got[1], wantPart);
    // The log serves the next paint of either.
    ExpectSameRecording(RecordArcCalls(calls, part, true), wantPart);
    ExpectSameRecording(RecordArcCalls(calls, whole, true), want);
}

}  // namespace
