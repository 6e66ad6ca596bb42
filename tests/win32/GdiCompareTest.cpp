// The kept picture's comparison and the redraw's ring test: the word-wise command comparison
// and the ring test that tries the columns first, against the plain computations they stand
// for, over their edge cases.
#include <gtest/gtest.h>

#include <QRect>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "win32/gdi_internal.h"

namespace {

// Checks GdiSameCommand and GdiRingMeets by asking slower reference functions the same question
// and expecting the same answer. Small builders make zero-filled commands; the command tests
// change a field, a byte or a text at a time, put each command alone in its own DisplayList and
// compare the two lists. The ring test needs no lists: it sweeps circles around a few rectangles.
// Where a sweep takes its expected values from a reference alone, counters or a table of
// written-out answers make sure that both outcomes occur. The tests share no state, so they can
// run in any order.
bool SameFloatBits(float a, float b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// Two commands draw the same when their bytes agree (but a text's, whose bytes name places in
// each list's tables), else when their values do, floats to the bit.
bool PlainSameCommand(const DisplayList& a, size_t i, const DisplayList& b, size_t j)
{
    const Command& x = a.commands[i];
    const Command& y = b.commands[j];
    if (x.type != CommandText && std::memcmp(&x, &y, sizeof x) == 0)
        return true;
    if (x.type != y.type || x.width != y.width || x.color != y.color)
        return false;
    switch (x.type) {
    case CommandLine:
        // Comparing bits instead of using == makes 0 and -0 differ and makes a NaN equal to itself
        // when its payload is the same. That is the answer a byte comparison gives, so this path
        // and the shortcut above agree.
        return SameFloatBits(x.line.x0, y.line.x0) && SameFloatBits(x.line.y0, y.line.y0)
               && SameFloatBits(x.line.x1, y.line.x1) && SameFloatBits(x.line.y1, y.line.y1)
               && x.line.roundX == y.line.roundX && x.line.roundY == y.line.roundY;
    case CommandArc:
        return x.arc.cx == y.arc.cx && x.arc.cy == y.arc.cy && x.arc.r == y.arc.r
               && SameFloatBits(x.arc.startAngle, y.arc.startAngle)
               && SameFloatBits(x.arc.sweepAngle, y.arc.sweepAngle);
    case CommandEllipse:
        return x.ellipse.left == y.ellipse.left && x.ellipse.top == y.ellipse.top
               && x.ellipse.right == y.ellipse.right && x.ellipse.bottom == y.ellipse.bottom
               && x.ellipse.brush == y.ellipse.brush;
    case CommandText:
        // firstChar and pair are looked up in each command's own list and never compared directly,
        // since the same text may lie at another place there. The lengths are checked before the
        // bytes, so memcmp reads no further than either text. A zero length skips memcmp, because
        // an empty chars vector may give a null pointer, which memcmp must not get even for zero
        // bytes.
        return x.text.x == y.text.x && x.text.y == y.text.y && x.text.length == y.text.length
               && x.text.pixelWidth == y.text.pixelWidth && a.pairs[x.text.pair] == b.pairs[y.text.pair]
               && (x.text.length == 0
                   || std::memcmp(a.chars.data() + x.text.firstChar, b.chars.data() + y.text.firstChar,
                                  x.text.length) == 0);
    }
    // Reached only by a type without a case above; such commands are the same only if the byte
    // comparison has already said so.
    return false;
}

// Clears the whole command before setting the shared fields, so that padding and unused union
// bytes are zero. Without this, two commands built alike could differ in leftover stack bytes, and
// the padding cases would not control which byte differs.
Command Zeroed(CommandType type)
{
    Command c;
    std::memset(&c, 0, sizeof c);
    c.type = type;
    c.width = 2;
    c.color = 0xFFFF0000u;
    return c;
}

Command Line(float x0, float y0, float x1, float y1)
{
    Command c = Zeroed(CommandLine);
    c.line.x0 = x0;
    c.line.y0 = y0;
    c.line.x1 = x1;
    c.line.y1 = y1;
    c.line.roundX = 1;
    c.line.roundY = -1;
    return c;
}

Command Arc(int cx, int cy, int r, float start, float sweep)
{
    Command c = Zeroed(CommandArc);
    c.arc.cx = cx;
    c.arc.cy = cy;
    c.arc.r = r;
    c.arc.startAngle = start;
    c.arc.sweepAngle = sweep;
    return c;
}

Command Ellipse(int left, int top, int right, int bottom)
{
    Command c = Zeroed(CommandEllipse);
    c.ellipse.left = left;
    c.ellipse.top = top;
    c.ellipse.right = right;
    c.ellipse.bottom = bottom;
    c.ellipse.brush = 0xFF00FF00u;
    return c;
}

// A byte of a command set, padding too.
Command WithByte(Command c, size_t at, unsigned char value)
{
    // The command was passed by value, so the caller's original keeps its byte. The offset must be
    // below sizeof(Command).
    std::memcpy(reinterpret_cast<char*>(&c) + at, &value, 1);
    return c;
}

// Builds a float from an exact bit pattern, which the NaN cases need: no arithmetic picks a
// payload reliably, and memcpy avoids the undefined behaviour of a pointer cast.
float FloatOfBits(uint32_t bits)
{
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

// Lists of one command each, or of a text: its bytes placed after `before` other bytes, its
// colour pair at index `pairAt` of the list's pairs.
struct ListPair {
    DisplayList a, b;
};

// Replaces the list's contents with this one text and fills in the fields that name its place.
// With before 5, pairAt 1 and the text "1000000123", chars becomes "#####1000000123", firstChar 5,
// length 10, and pairs holds a null followed by the given pair. The length is stored in 16 bits,
// so a text must stay under 65536 bytes.
void PutText(DisplayList* list, Command c, const std::string& text, int before, int pairAt,
             GdiTextPair* pair)
{
    list->chars.assign((size_t)before, '#');
    c.text.firstChar = (int)list->chars.size();
    c.text.length = (uint16_t)text.size();
    list->chars.insert(list->chars.end(), text.begin(), text.end());
    list->pairs.assign((size_t)pairAt + 1, nullptr);
    list->pairs[(size_t)pairAt] = pair;
    c.text.pair = (uint16_t)pairAt;
    list->commands.assign(1, c);
}

// Leaves firstChar, length and pair at zero; PutText sets them once the text has a list.
Command Text(int x, int y, int pixelWidth)
{
    Command c = Zeroed(CommandText);
    c.width = 1;
    c.text.x = x;
    c.text.y = y;
    c.text.pixelWidth = pixelWidth;
    return c;
}

TEST(GdiCompare, CommandsCompareAsTheirValuesDo)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        const char* what;
        Command x, y;
    };
    const Command line = Line(10.5f, -3.25f, 200.0f, 7.0f);
    const Command arc = Arc(500, -20, 731, 88.0f, -43.0f);
    const Command ellipse = Ellipse(-5, 6, 17, 28);
    Command otherWidth = line, otherColor = arc, otherRound = line, otherBrush = ellipse;
    otherWidth.width = 3;
    otherColor.color = 0xFFFF0001u;
    otherRound.line.roundY = 0;
    otherBrush.ellipse.brush = 0xFF00FF01u;
    // An arc and a line whose union bytes agree.
    Command lineAsArc = arc;
    lineAsArc.type = CommandLine;
    // Offsets 1, 26 and 27 rely on the present layout of Command. If the layout changes, these
    // rows still compare the two functions, but may silently stop covering padding, so the offsets
    // must move with it.
    std::vector<Case> cases = {
        {"same line", line, line},
        {"same arc", arc, arc},
        {"same ellipse", ellipse, ellipse},
        {"line, padding after the type", line, WithByte(line, 1, 0x5A)},
        {"arc, padding after the type", arc, WithByte(arc, 1, 0xFF)},
        {"ellipse, padding after the type", ellipse, WithByte(ellipse, 1, 1)},
        {"line, padding after the roundings", line, WithByte(line, 26, 7)},
        {"line, last padding byte", line, WithByte(WithByte(line, 27, 0x80), 1, 3)},
        {"line start x", line, Line(10.0f, -3.25f, 200.0f, 7.0f)},
        {"line end y", line, Line(10.5f, -3.25f, 200.0f, 7.5f)},
        {"line 0 and -0", Line(0.0f, 0, 1, 1), Line(-0.0f, 0, 1, 1)},
        {"line same NaN", Line(nan, 0, 1, 1), Line(nan, 0, 1, 1)},
        {"line NaNs of other payloads", Line(FloatOfBits(0x7FC00001u), 0, 1, 1),
         Line(FloatOfBits(0x7FC00002u), 0, 1, 1)},
        {"line infinities", Line(inf, -inf, 1, 1), Line(inf, -inf, 1, 1)},
        {"line rounding", line, otherRound},
        {"width", line, otherWidth},
        {"colour", arc, otherColor},
        {"brush", ellipse, otherBrush},
        {"type only", arc, lineAsArc},
        {"arc centre", arc, Arc(501, -20, 731, 88.0f, -43.0f)},
        {"arc radius", arc, Arc(500, -20, 730, 88.0f, -43.0f)},
        {"arc sweep", arc, Arc(500, -20, 731, 88.0f, -43.5f)},
        {"arc 0 and -0 start", Arc(1, 1, 5, 0.0f, 9.0f), Arc(1, 1, 5, -0.0f, 9.0f)},
        {"arc huge", Arc(2147483647, -2147483647 - 1, 999999, 1e30f, -1e30f),
         Arc(2147483647, -2147483647 - 1, 999999, 1e30f, -1e30f)},
        {"ellipse right", ellipse, Ellipse(-5, 6, 18, 28)},
        {"ellipse left", ellipse, Ellipse(-6, 6, 17, 28)},
    };
    for (const Case& c : cases)
        for (int order = 0; order < 2; order++) {
            // Each case runs in both orders, since a comparison that favours its first argument
            // could pass in one of them.
            ListPair lists;
            lists.a.commands.assign(1, order ? c.y : c.x);
            lists.b.commands.assign(1, order ? c.x : c.y);
            EXPECT_EQ(GdiSameCommand(lists.a, 0, lists.b, 0), PlainSameCommand(lists.a, 0, lists.b, 0))
                << c.what << (order ? " (swapped)" : "");
        }
    // A text beside any other command is never the same, whatever their bytes.
    ListPair mixed;
    Command text = Text(3, 4, 50);
    mixed.a.commands = {text};
    // The text's pair index is zero, so each list needs at least one entry for a lookup to stay
    // within bounds.
    mixed.a.pairs = {nullptr};
    Command asLine = text;
    asLine.type = CommandLine;
    mixed.b.commands = {asLine};
    mixed.b.pairs = {nullptr};
    EXPECT_FALSE(GdiSameCommand(mixed.a, 0, mixed.b, 0));
    EXPECT_FALSE(GdiSameCommand(mixed.b, 0, mixed.a, 0));
}

TEST(GdiCompare, TextsCompareTheirBytesTheirPairAndTheirBoxes)
{
    // Pairs are only compared as pointers.
    GdiTextPair* red = reinterpret_cast<GdiTextPair*>(0x1000);
    GdiTextPair* blue = reinterpret_cast<GdiTextPair*>(0x2000);
    const std::string digits = "0123456789abcdefghijklmnopqrstuvwxyz0123456789";
    int checked = 0, same = 0;
    // Lengths 0 to 40 leave every remainder when divided by 4 or 8, and each byte differs in turn,
    // so a comparison by words that missed a leftover byte would be caught.
    for (size_t length = 0; length <= 40; length++) {
        const std::string text = digits.substr(0, length);
        // Where the other text differs: nowhere (-1), or at each byte in turn.
        for (int at = -1; at < (int)length; at++) {
            std::string other = text;
            // Even places flip the highest bit and odd ones the lowest, so the byte is sure to
            // change: at 0, '0' goes from 0x30 to 0xB0; at 1, '1' goes from 0x31 to 0x30.
            if (at >= 0)
                other[(size_t)at] ^= (at % 2 ? 0x01 : 0x80);
            // With 3 bytes before it, the second text starts at another offset and its pair moves
            // to index 2, yet the answer must not change.
            for (int before : {0, 3}) {
                ListPair lists;
                PutText(&lists.a, Text(10, 20, 70), text, 0, 0, red);
                PutText(&lists.b, Text(10, 20, 70), other, before, before ? 2 : 0, red);
                const bool want = PlainSameCommand(lists.a, 0, lists.b, 0);
                EXPECT_EQ(GdiSameCommand(lists.a, 0, lists.b, 0), want)
                    << "length " << length << ", differing at " << at << ", " << before << " bytes before";
                EXPECT_EQ(GdiSameCommand(lists.b, 0, lists.a, 0), want)
                    << "length " << length << ", differing at " << at << " (swapped)";
                checked++;
                same += want;
            }
        }
    }
    // Both kinds of outcome were met: each length's unchanged text at either place.
    EXPECT_EQ(same, 2 * 41);
    // There are 1722 checks in all, two for each of the 861 combinations of length and differing
    // place, against 82 that find the texts the same.
    EXPECT_GT(checked, same);

    struct Case {
        const char* what;
        Command y;
        GdiTextPair* pair;
        bool want;
    };
    const Command base = Text(10, 20, 70);
    Command otherX = base, otherY = base, otherWidth = base, otherColor = base, otherPen = base;
    otherX.text.x = 11;
    otherY.text.y = -20;
    otherWidth.text.pixelWidth = 71;
    otherColor.color = 0xFF0000FEu;
    otherPen.width = 2;
    const Case cases[] = {
        {"the same", base, red, true},
        {"padding after the type", WithByte(base, 1, 0xAA), red, true},
        {"x", otherX, red, false},
        {"y", otherY, red, false},
        {"pixel width", otherWidth, red, false},
        {"colour", otherColor, red, false},
        {"width", otherPen, red, false},
        {"another pair", base, blue, false},
    };
    for (const Case& c : cases) {
        ListPair lists;
        PutText(&lists.a, base, "1000000123", 0, 0, red);
        PutText(&lists.b, c.y, "1000000123", 5, 1, c.pair);
        EXPECT_EQ(GdiSameCommand(lists.a, 0, lists.b, 0), c.want) << c.what;
        // The reference function is held to the written answers here, so an error it shared with
        // GdiSameCommand would show in these rows.
        EXPECT_EQ(PlainSameCommand(lists.a, 0, lists.b, 0), c.want) << c.what;
    }
    // Lengths differ: the shorter one's bytes are the longer one's start.
    ListPair lists;
    // Nine bytes against ten: comparing only the shorter length would wrongly call them the same.
    PutText(&lists.a, base, "100000012", 0, 0, red);
    PutText(&lists.b, base, "1000000123", 0, 0, red);
    EXPECT_FALSE(GdiSameCommand(lists.a, 0, lists.b, 0));
}

// The ring of pixels within reach of a circle meets a rectangle when the rectangle's nearest
// point lies within the outer edge and its farthest beyond the inner one.
bool PlainRingMeets(double cx, double cy, double r, double reach, const QRect& rect)
{
    // QRect's right() is left() + width() - 1, so a rectangle 16 wide from 100 spans 100 to 115
    // here, not 116. A centre within that span gives a distance of zero.
    const double nearX = std::clamp(cx, (double)rect.left(), (double)rect.right()) - cx;
    const double nearY = std::clamp(cy, (double)rect.top(), (double)rect.bottom()) - cy;
    const double farX = std::max(std::fabs(cx - rect.left()), std::fabs(cx - rect.right()));
    const double farY = std::max(std::fabs(cy - rect.top()), std::fabs(cy - rect.bottom()));
    // The inner radius stops at zero when the reach exceeds r, making the ring a full disc.
    // Unclamped, r 0 and reach 6 would give -6, whose square of 36 would reject a single pixel at
    // the centre.
    const double outer = r + reach, inner = std::max(0.0, r - reach);
    // Both edges count as touching. A NaN centre or radius fails the first comparison and so
    // misses. For the circle at 1e300 both sides overflow to infinity, which compares equal, so it
    // meets.
    return nearX * nearX + nearY * nearY <= outer * outer && farX * farX + farY * farY >= inner * inner;
}

TEST(GdiCompare, TheRingTestFindsWhatThePlainOneFinds)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const QRect rects[] = {QRect(100, 100, 16, 16), QRect(0, 0, 1, 1), QRect(-48, 32, 96, 16),
                           QRect(300, -10, 1, 200)};
    struct Circle {
        double cx, cy, r, reach;
    };
    std::vector<Circle> circles = {
        {108, 108, 0, 6},          {0, 0, 0, 0},        {108, 108, 1000000, 6},
        {2147483647.0, 0, 999999, 6}, {-2e9, -2e9, 999999, 1004}, {nan, 100, 10, 6},
        {100, nan, 10, 6},         {100, 100, nan, 6},  {100, 100, inf, 6},
        {inf, 100, 10, 6},         {100, 100, 10, inf}, {1e300, 1e300, 1e300, 5},
    };
    // Circles whose ring touches each rectangle's edges and corners, or passes a step either
    // side, the least step a sixty-fourth of a pixel as the ring units keep centres, and
    // reaches of a fractional pen.
    for (const QRect& rect : rects)
        for (double r : {0.0, 5.0, 40.0, 333.3125})
            for (double reach : {0.0, 5.0, 6.5, 1004.0})
                for (double d : {-3.0, -1.0, -1.0 / 64, 0.0, 1.0 / 64, 0.5, 2.0}) {
                    const double outer = r + reach;
                    // Puts the outer edge at left + d: d of -1/64 falls just short, 0 touches and
                    // 1/64 overlaps. These values are multiples of 1/64, so doubles hold them
                    // exactly.
                    circles.push_back({rect.left() - outer + d, (double)rect.top(), r, reach});
                    // The sign of d works the other way on this side: a positive d moves the
                    // circle off. The quarter pixel below the bottom makes the corner the nearest
                    // point, just out of reach at d 0.
                    circles.push_back({rect.right() + outer + d, rect.bottom() + 0.25, r, reach});
                    circles.push_back({(double)rect.left(), rect.top() - outer + d, r, reach});
                    // 0.7071 is slightly under half the square root of two, so at d 0 the corner
                    // lies just within the outer edge, on the diagonal.
                    circles.push_back({rect.right() + outer * 0.7071 + d, rect.bottom() + outer * 0.7071,
                                       r, reach});
                    // Inside, the rectangle within the inner edge or touching it.
                    circles.push_back({rect.center().x() + d, rect.center().y() + 0.0, r, reach});
                }
    int meets = 0, misses = 0;
    for (const QRect& rect : rects)
        for (const Circle& k : circles) {
            // Every rectangle also meets the circles built around the others, which adds distant
            // and partly overlapping pairs.
            const bool want = PlainRingMeets(k.cx, k.cy, k.r, k.reach, rect);
            EXPECT_EQ(GdiRingMeets(k.cx, k.cy, k.r, k.reach, rect), want)
                << "circle " << k.cx << "," << k.cy << " r " << k.r << " reach " << k.reach << " rect "
                << rect.left() << "," << rect.top() << " " << rect.width() << "x" << rect.height();
            meets += want;
            misses += !want;
        }
    // The sweep crosses both ways.
    EXPECT_GT(meets, 100);
    // Without these floors, two functions that returned the same constant would pass every
    // comparison above.
    EXPECT_GT(misses, 100);
}

}  // namespace
