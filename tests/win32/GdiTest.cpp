// The layer's GDI on real images (the fast rasteriser and the QPainter path, aliased and
// antialiased), the recording context, the fast rasteriser against the ideal circle and
// against itself painted in parallel bands, the automatic choice of antialiasing, and the
// drawing done while the calls are recorded.
#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <tuple>
#include <vector>

#include "tests/support/GdiGraphCalls.h"
#include "tests/win32/GdiTestSupport.h"
#include "win32/gdi.h"
#include "win32/win32.h"
#include "win32/win32_testing.h"

namespace {

const double PI = 3.141592653589793;
const COLORREF WHITE = 0x00FFFFFF, BLACK = 0x00000000, RED = 0x000000FF, GREEN = 0x0000FF00;

int Red(COLORREF c) { return c & 0xFF; }
int Green(COLORREF c) { return (c >> 8) & 0xFF; }
int Blue(COLORREF c) { return (c >> 16) & 0xFF; }

class GdiEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        static int argc = 1;
        static char name[] = "gdi_test";
        static char* argv[] = {name, nullptr};
        W32Init(&argc, argv);
    }
};
const ::testing::Environment* const Environment =
    ::testing::AddGlobalTestEnvironment(new GdiEnvironment);

// Restores the layer's defaults after each test.
class Gdi : public ::testing::Test {
protected:
    void TearDown() override
    {
        RestoreGdiDefaults();
    }
};

// The darkest green channel in the 3 x 3 pixels around a point: 255 when all are white.
int DarkestAround(HDC dc, int x, int y)
{
    int darkest = 255;
    for (int dy = -1; dy <= 1; dy++)
        for (int dx = -1; dx <= 1; dx++)
            darkest = std::min(darkest, Green(W32GetPixel(dc, x + dx, y + dy)));
    return darkest;
}

struct Mode {
    GdiRenderer renderer;
    bool antialias;
};

std::string ModeName(const ::testing::TestParamInfo<Mode>& info)
{
    return std::string(info.param.renderer == GdiRendererFast ? "Fast" : "QPainter")
           + (info.param.antialias ? "Antialiased" : "Aliased");
}

class GdiOnImage : public Gdi, public ::testing::WithParamInterface<Mode> {
protected:
    HDC Canvas(int width, int height)
    {
        GdiSetRenderer(GetParam().renderer);
        W32SetAntialiasing(GetParam().antialias ? TRUE : FALSE);
        return W32CreateImageDC(width, height);
    }
};

INSTANTIATE_TEST_SUITE_P(Modes, GdiOnImage,
                         ::testing::Values(Mode{GdiRendererFast, false}, Mode{GdiRendererFast, true},
                                           Mode{GdiRendererQPainter, false},
                                           Mode{GdiRendererQPainter, true}),
                         ModeName);

TEST_P(GdiOnImage, AngleArcDrawsTheLineToItsStartThenTheArcAndEndsThere)
{
    HDC dc = Canvas(400, 400);
    MoveToEx(dc, 50, 50, nullptr);
    // From the left point of the circle clockwise up to its top.
    AngleArc(dc, 200, 200, 100, 180.0f, -90.0f);
    LineTo(dc, 300, 100);
    EXPECT_LT(DarkestAround(dc, 75, 125), 100) << "connecting line";
    for (double angle : {178.0, 170.0, 135.0, 100.0, 92.0}) {
        int x = (int)std::lround(200 + 100 * std::cos(angle * PI / 180));
        int y = (int)std::lround(200 - 100 * std::sin(angle * PI / 180));
        EXPECT_LT(DarkestAround(dc, x, y), 100) << "on the arc at " << angle;
    }
    for (double angle : {225.0, 45.0, 270.0}) {
        int x = (int)std::lround(200 + 100 * std::cos(angle * PI / 180));
        int y = (int)std::lround(200 - 100 * std::sin(angle * PI / 180));
        EXPECT_EQ(DarkestAround(dc, x, y), 255) << "off the arc at " << angle;
    }
    EXPECT_EQ(DarkestAround(dc, 136, 136), 255) << "inside the circle, 10 px from it";
    EXPECT_EQ(DarkestAround(dc, 200, 200), 255) << "centre";
    EXPECT_LT(DarkestAround(dc, 250, 100), 100) << "LineTo starts at the arc's end";
    W32DeleteDC(dc);
}

TEST_P(GdiOnImage, PenColourAndWidthAcrossTheArc)
{
    for (int width : {1, 2}) {
        HDC dc = Canvas(400, 400);
        HPEN red = CreatePen(PS_SOLID, width, RED);
        HGDIOBJ kept = SelectObject(dc, red);
        MoveToEx(dc, 250, 113, nullptr);
        AngleArc(dc, 200, 200, 100, 60.0f, 60.0f);   // passes the top point (200, 100)
        SelectObject(dc, kept);
        double covered = 0;
        COLORREF strongest = WHITE;
        for (int y = 90; y <= 110; y++) {
            COLORREF c = W32GetPixel(dc, 200, y);
            EXPECT_GE(Red(c), 250) << "only red and white mix, row " << y;
            EXPECT_EQ(Green(c), Blue(c)) << "row " << y;
            covered += (255 - Green(c)) / 255.0;
            if (Green(c) < Green(strongest))
                strongest = c;
        }
        EXPECT_NEAR(covered, width, 0.35) << "width " << width;
        EXPECT_LT(Green(strongest), 80) << "width " << width << " reaches the pen colour";
        W32DeleteDC(dc);
        W32DeleteObject(red);
    }
}

TEST_P(GdiOnImage, EllipseFillsWithTheBrushOutlinesWithThePenInsideItsBox)
{
    HDC dc = Canvas(200, 200);
    HBRUSH green = CreateSolidBrush(GREEN);
    HGDIOBJ kept = SelectObject(dc, green);
    Ellipse(dc, 88, 88, 112, 112);
    SelectObject(dc, kept);
    EXPECT_EQ(W32GetPixel(dc, 100, 100), GREEN);
    EXPECT_EQ(W32GetPixel(dc, 95, 104), GREEN);
    struct Case {
        int x, y;
        bool outline;
    } cases[] = {
        {88, 100, true},  {111, 100, true},  {100, 88, true},  {100, 111, true},
        {87, 100, false}, {112, 100, false}, {100, 87, false}, {100, 112, false},
        {89, 89, false},  {110, 110, false},
    };
    for (const Case& c : cases) {
        COLORREF pixel = W32GetPixel(dc, c.x, c.y);
        if (c.outline) {
            EXPECT_LT(Red(pixel) + Green(pixel) + Blue(pixel), 3 * 110) << c.x << "," << c.y;
        } else {
            EXPECT_EQ(pixel, WHITE) << c.x << "," << c.y;
        }
    }
    W32DeleteDC(dc);
    W32DeleteObject(green);
}

TEST_P(GdiOnImage, TextOutAPaintsAnOpaqueBoxAtItsTopLeftPointWithGlyphsInTheTextColour)
{
    HDC dc = Canvas(200, 120);
    EXPECT_EQ(SetBkColor(dc, GREEN), WHITE);
    EXPECT_EQ(SetTextColor(dc, RED), BLACK);
    TextOutA(dc, 50, 60, "10", 2);
    QFontMetrics metrics(QGuiApplication::font());
    int width = metrics.horizontalAdvance(QStringLiteral("10")), height = metrics.height();
    ASSERT_GT(width, 4);
    ASSERT_GT(height, 6);
    int glyphPixels = 0;
    for (int y = 60; y < 60 + height; y++)
        for (int x = 50; x < 50 + width; x++) {
            COLORREF c = W32GetPixel(dc, x, y);
            EXPECT_LE(Blue(c), 4) << x << "," << y;
            EXPECT_NEAR(Red(c) + Green(c), 255, 6) << "a mix of text and background " << x << "," << y;
            if (Red(c) > 200 && Green(c) < 60)
                glyphPixels++;
        }
    EXPECT_GT(glyphPixels, 3);
    EXPECT_EQ(W32GetPixel(dc, 50, 60), GREEN);
    EXPECT_EQ(W32GetPixel(dc, 49, 60), WHITE);
    EXPECT_EQ(W32GetPixel(dc, 50, 59), WHITE);
    EXPECT_EQ(W32GetPixel(dc, 50 + width, 60), WHITE);
    EXPECT_EQ(W32GetPixel(dc, 50, 60 + height), WHITE);
    W32DeleteDC(dc);
}

TEST_P(GdiOnImage, PaintingStaysInsideTheClipRectangle)
{
    GdiSetRenderer(GetParam().renderer);
    W32SetAntialiasing(GetParam().antialias ? TRUE : FALSE);
    QImage image(100, 100, QImage::Format_RGB32);
    image.fill(Qt::white);
    QRect clip(20, 20, 40, 30);
    HDC dc = GdiCreateImageContext(&image, clip);
    ASSERT_NE(dc, nullptr);
    HBRUSH black = CreateSolidBrush(BLACK);
    SelectObject(dc, black);
    Ellipse(dc, -10, -10, 110, 110);
    MoveToEx(dc, 0, 99, nullptr);
    LineTo(dc, 99, 0);
    AngleArc(dc, 50, 50, 45, 0.0f, 360.0f);
    TextOutA(dc, 0, 0, "1234567890", 10);
    GdiReleaseContext(dc);
    W32DeleteObject(black);
    int outside = 0;
    for (int y = 0; y < 100; y++)
        for (int x = 0; x < 100; x++)
            if (!clip.contains(x, y) && image.pixel(x, y) != qRgb(255, 255, 255))
                outside++;
    EXPECT_EQ(outside, 0);
    EXPECT_EQ(image.pixel(40, 35), qRgb(0, 0, 0));
}

TEST_F(Gdi, RecordingContextRecordsEachCallWithItsArguments)
{
    HDC dc = W32CreateRecordingDC();
    HPEN arrow = CreatePen(PS_SOLID, 2, RED);
    HBRUSH green = CreateSolidBrush(GREEN);
    POINT previous = {-1, -1};
    MoveToEx(dc, 100, 100, &previous);
    AngleArc(dc, 200, 273, 200, 120.0f, -43.0f);
    HGDIOBJ kept = SelectObject(dc, arrow);
    AngleArc(dc, 200, 273, 200, 77.0f, -17.0f);
    EXPECT_EQ(SelectObject(dc, kept), arrow);
    EXPECT_EQ(SetTextColor(dc, RED), BLACK);
    TextOutA(dc, 200, 73, "5", 1);
    EXPECT_EQ(SetTextColor(dc, BLACK), RED);
    HGDIOBJ brush = SelectObject(dc, green);
    EXPECT_EQ(SetBkColor(dc, GREEN), WHITE);
    Ellipse(dc, 88, 88, 112, 112);
    TextOutA(dc, 92, 92, "12", 2);
    SelectObject(dc, brush);
    SetBkColor(dc, WHITE);
    SelectObject(dc, arrow);
    MoveToEx(dc, 770, 10, nullptr);
    LineTo(dc, 770, 593);
    EXPECT_EQ(previous.x, 0);
    EXPECT_EQ(previous.y, 0);
    EXPECT_STREQ(W32RecordedCalls(dc),
                 "MoveToEx 100 100\n"
                 "AngleArc 200 273 200 120 -43 pen=00000000/1\n"
                 "SelectObject pen 000000FF/2\n"
                 "AngleArc 200 273 200 77 -17 pen=000000FF/2\n"
                 "SelectObject pen 00000000/1\n"
                 "SetTextColor 000000FF\n"
                 "TextOutA 200 73 \"5\" text=000000FF bk=00FFFFFF\n"
                 "SetTextColor 00000000\n"
                 "SelectObject brush 0000FF00\n"
                 "SetBkColor 0000FF00\n"
                 "Ellipse 88 88 112 112 pen=00000000/1 brush=0000FF00\n"
                 "TextOutA 92 92 \"12\" text=00000000 bk=0000FF00\n"
                 "SelectObject brush 00FFFFFF\n"
                 "SetBkColor 00FFFFFF\n"
                 "SelectObject pen 000000FF/2\n"
                 "MoveToEx 770 10\n"
                 "LineTo 770 593 pen=000000FF/2\n");
    W32ClearRecording(dc);
    EXPECT_STREQ(W32RecordedCalls(dc), "");
    AngleArc(dc, 5, 6, 0, 0.5f, 30.0f);
    EXPECT_STREQ(W32RecordedCalls(dc), "AngleArc 5 6 0 0.5 30 pen=000000FF/2\n");
    W32DeleteDC(dc);
    W32DeleteObject(arrow);
    W32DeleteObject(green);
}

// --- the fast rasteriser against the ideal circle -------------------------------------

class FastAliasedArc : public Gdi {
protected:
    void SetUp() override
    {
        GdiSetRenderer(GdiRendererFast);
        W32SetAntialiasing(FALSE);
    }
};

TEST_F(FastAliasedArc, FullCirclesLieOnTheIdealCircleWithoutGapsOrClumps)
{
    const int size = 1200, c = 600;
    for (int r : {3, 12, 57, 200, 540}) {
        HDC dc = W32CreateImageDC(size, size);
        MoveToEx(dc, c + r, c, nullptr);
        AngleArc(dc, c, c, r, 0.0f, 360.0f);
        int drawn = 0, clumps = 0;
        for (int y = c - r - 3; y <= c + r + 3; y++)
            for (int x = c - r - 3; x <= c + r + 3; x++) {
                if (W32GetPixel(dc, x, y) != BLACK)
                    continue;
                drawn++;
                double distance = std::hypot(x - c, y - c);
                EXPECT_LE(std::fabs(distance - r), 0.75) << "r " << r << " at " << x << "," << y;
                if (r >= 5 && W32GetPixel(dc, x + 1, y) == BLACK && W32GetPixel(dc, x, y + 1) == BLACK
                    && W32GetPixel(dc, x + 1, y + 1) == BLACK)
                    clumps++;
            }
        EXPECT_EQ(clumps, 0) << "r " << r;
        EXPECT_GT(drawn, 4 * r) << "r " << r;
        for (int k = 0; k < 3600; k++) {
            double angle = k * PI / 1800;
            int x = (int)std::lround(c + r * std::cos(angle)), y = (int)std::lround(c - r * std::sin(angle));
            bool near = false;
            for (int dy = -1; dy <= 1 && !near; dy++)
                for (int dx = -1; dx <= 1 && !near; dx++)
                    near = W32GetPixel(dc, x + dx, y + dy) == BLACK;
            ASSERT_TRUE(near) << "gap at r " << r << ", " << k / 10.0 << " degrees";
        }
        W32DeleteDC(dc);
    }
}

TEST_F(FastAliasedArc, PartialArcsEndAtTheirRoundedEndPoints)
{
    struct Case {
        int r;
        float start, sweep;
    } cases[] = {{200, 120, -43}, {200, 77, -17}, {31, 102, -30}, {540, 10, 60}, {300, 350, 40}, {80, 44, 92}};
    for (const Case& k : cases) {
        const int c = 600;
        HDC dc = W32CreateImageDC(1200, 1200);
        MoveToEx(dc, c, c, nullptr);
        HPEN red = CreatePen(PS_SOLID, 1, RED), black = CreatePen(PS_SOLID, 1, BLACK);
        SelectObject(dc, red);   // the connecting line in red
        LineTo(dc, c, c);
        SelectObject(dc, black);
        double s = k.start * PI / 180, e = (k.start + k.sweep) * PI / 180;
        int sx = (int)std::lround(c + k.r * std::cos(s)), sy = (int)std::lround(c - k.r * std::sin(s));
        int ex = (int)std::lround(c + k.r * std::cos(e)), ey = (int)std::lround(c - k.r * std::sin(e));
        MoveToEx(dc, sx, sy, nullptr);
        AngleArc(dc, c, c, k.r, k.start, k.sweep);
        // The arc's first and last pixels touch the rounded end points.
        EXPECT_LT(DarkestAround(dc, sx, sy), 255) << k.r << " " << k.start;
        EXPECT_LT(DarkestAround(dc, ex, ey), 255) << k.r << " " << k.start;
        // Every drawn pixel lies on the circle and within the swept angles (half a pixel over).
        double lo = std::min(s, e), hi = std::max(s, e), slack = 0.75 / k.r;
        for (int y = c - k.r - 2; y <= c + k.r + 2; y++)
            for (int x = c - k.r - 2; x <= c + k.r + 2; x++) {
                if (W32GetPixel(dc, x, y) != BLACK)
                    continue;
                EXPECT_LE(std::fabs(std::hypot(x - c, y - c) - k.r), 0.75);
                double angle = std::atan2(c - y, x - c);
                while (angle < lo - slack)
                    angle += 2 * PI;
                EXPECT_LE(angle, hi + slack) << k.r << " " << k.start << " at " << x << "," << y;
            }
        // The current position is the rounded end point.
        POINT at;
        MoveToEx(dc, 0, 0, &at);
        EXPECT_EQ(at.x, ex);
        EXPECT_EQ(at.y, ey);
        W32DeleteDC(dc);
        W32DeleteObject(red);
        W32DeleteObject(black);
    }
}

TEST_F(Gdi, AntialiasedCircleCoversItsLengthTimesThePenWidthOnce)
{
    W32SetAntialiasing(TRUE);
    for (int width : {1, 2}) {
        for (int r : {12, 100, 333}) {
            HDC dc = W32CreateImageDC(800, 800);
            HPEN pen = CreatePen(PS_SOLID, width, BLACK);
            SelectObject(dc, pen);
            MoveToEx(dc, 400 + r, 400, nullptr);
            AngleArc(dc, 400, 400, r, 0.0f, 360.0f);
            double covered = 0;
            for (int y = 400 - r - 3; y <= 400 + r + 3; y++)
                for (int x = 400 - r - 3; x <= 400 + r + 3; x++) {
                    double coverage = (255 - Green(W32GetPixel(dc, x, y))) / 255.0;
                    covered += coverage;
                    if (coverage > 0.02) {
                        EXPECT_LE(std::fabs(std::hypot(x - 400, y - 400) - r), width * 0.5 + 0.75)
                            << x << "," << y;
                    }
                }
            EXPECT_NEAR(covered, 2 * PI * r * width, 0.03 * 2 * PI * r * width) << "r " << r;
            W32DeleteDC(dc);
            W32DeleteObject(pen);
        }
    }
}

// Antialiased circles and arcs whose rings pass along the image's and the clip's side
// columns (where the walk blends each window as a run of four neighbouring pixels, moved
// left at the surface's last columns) and top and bottom rows (where it blends four places
// at once), drawn clipped to narrow strips: inside a strip every pixel is the unclipped
// picture's, outside it keeps the erase colour; with either build of the walk. Small
// circles on the image's first and last rows at its left and right columns put those runs
// at the ends of the image's memory (where a run beyond them fails the sanitizer build).
TEST_F(Gdi, AntialiasedArcsCutByNarrowClipsAreTheWholePictureInsideAndUntouchedOutside)
{
    W32SetAntialiasing(TRUE);
    GdiSetThreadCount(1);
    const int size = 64;
    const QRgb erase = qRgb(0xC8, 0xC8, 0xC8);
    auto paint = [&](const QRect& clip) {
        QImage image(size, size, QImage::Format_RGB32);
        image.fill(erase);
        HDC dc = GdiCreateImageContext(&image, clip);
        struct Arc {
            int width, cx, cy, r;
            float start, sweep;
        } arcs[] = {{1, 32, 32, 30, 0.0f, 360.0f},   {2, 32, 32, 31, 0.0f, 360.0f},
                    {1, 32, 32, 29, 100.0f, 250.0f}, {2, 52, 32, 12, 10.0f, -300.0f},
                    {1, 32, 59, 5, 0.0f, 360.0f},    {1, 59, 63, 3, 0.0f, 360.0f},
                    {2, 57, 63, 4, 0.0f, 360.0f},    {1, 4, 0, 3, 0.0f, 360.0f},
                    {2, 6, 0, 4, 0.0f, 360.0f}};
        for (const Arc& a : arcs) {
            HPEN pen = CreatePen(PS_SOLID, a.width, a.width == 1 ? RED : BLACK);
            HGDIOBJ kept = SelectObject(dc, pen);
            MoveToEx(dc, a.cx, a.cy, nullptr);
            AngleArc(dc, a.cx, a.cy, a.r, a.start, a.sweep);
            SelectObject(dc, kept);
            W32DeleteObject(pen);
        }
        GdiReleaseContext(dc);
        return image;
    };
    std::vector<QRect> clips;
    for (int x : {0, 1, 2, 3, 5, 40, 58, 60, 61, 62, 63})
        for (int w : {1, 2, 3, 5})
            clips.push_back(QRect(x, 0, std::min(w, size - x), size));
    for (int y : {0, 1, 2, 4, 30, 61, 62, 63})
        for (int h : {1, 2, 4})
            clips.push_back(QRect(0, y, size, std::min(h, size - y)));
    for (bool wide : {true, false}) {
        GdiAllowWideWalk(wide);
        const QImage whole = paint(QRect(0, 0, size, size));
        for (const QRect& clip : clips) {
            const QImage cut = paint(clip);
            int wrong = 0;
            for (int y = 0; y < size; y++)
                for (int x = 0; x < size; x++)
                    wrong += cut.pixel(x, y) != (clip.contains(x, y) ? whole.pixel(x, y) : erase);
            EXPECT_EQ(wrong, 0) << "clip " << clip.x() << "," << clip.y() << " " << clip.width()
                                << "x" << clip.height() << " wide " << wide;
        }
    }
}

// --- parallel bands ------------------------------------------------------------------

QImage PaintCompleteGraph(int threads, int bands, bool antialias, COLORREF erase)
{
    return PaintCompleteGraph(99, antialias ? Antialiased : Aliased, threads, bands, erase);
}

TEST_F(Gdi, BandsOnManyThreadsPaintTheCompleteGraphExactlyAsOneBand)
{
    for (bool antialias : {false, true}) {
        QImage serial = PaintCompleteGraph(1, 1, antialias, 0x00C8C8C8);
        QImage odd = PaintCompleteGraph(8, 37, antialias, 0x00C8C8C8);
        QImage automatic = PaintCompleteGraph(0, 0, antialias, 0x00C8C8C8);
        EXPECT_TRUE(serial == odd) << "antialias " << antialias;
        EXPECT_TRUE(serial == automatic) << "antialias " << antialias;
        // A paint after another one on a different background is a fresh paint.
        PaintCompleteGraph(3, 5, !antialias, 0x00FFFFFF);
        EXPECT_TRUE(serial == PaintCompleteGraph(2, 3, antialias, 0x00C8C8C8)) << "antialias " << antialias;
        // And it is a picture: the arcs, labels and vertices are there.
        int changed = 0;
        for (int y = 0; y < serial.height(); y += 3)
            for (int x = 0; x < serial.width(); x += 3)
                changed += serial.pixel(x, y) != qRgb(0xC8, 0xC8, 0xC8);
        EXPECT_GT(changed, 20000);
    }
}

// --- the automatic choice of antialiasing ----------------------------------------------

// Grey pixels (a mix of black and white) away from every vertex: only a partly covered
// pixel at the edge of a black arc on white makes one, since the aliased arcs are pure
// black, the labels red and the grey of the vertex numbers lies inside the discs.
int GreyPixelsAwayFromVertices(const QImage& image, int n)
{
    GraphCalls calls;
    BuildCompleteGraph(&calls, n, EquilateralArc);
    int grey = 0;
    for (int y = 0; y < image.height(); y++)
        for (int x = 0; x < image.width(); x++) {
            QRgb p = image.pixel(x, y);
            if (qRed(p) != qGreen(p) || qGreen(p) != qBlue(p) || qRed(p) == 0 || qRed(p) == 255)
                continue;
            bool nearVertex = false;
            for (int v = 1; v <= n && !nearVertex; v++)
                nearVertex = std::abs(x - calls.x[v]) <= 16 && std::abs(y - calls.y[v]) <= 16;
            grey += !nearVertex;
        }
    return grey;
}

TEST_F(Gdi, AutomaticModeSmoothsASmallGraphAndDrawsTheLargestAliasedAsTheForcedModesDo)
{
    struct Case {
        int vertices;
        bool smooth;
    } cases[] = {{2, true}, {7, true}, {20, true}, {99, false}};
    for (const Case& k : cases) {
        QImage aliased = PaintCompleteGraph(k.vertices, Aliased, 0, 0, WHITE);
        QImage smooth = PaintCompleteGraph(k.vertices, Antialiased, 0, 0, WHITE);
        QImage automatic = PaintCompleteGraph(k.vertices, Automatic, 0, 0, WHITE);
        EXPECT_EQ(GreyPixelsAwayFromVertices(aliased, k.vertices), 0) << k.vertices;
        EXPECT_GT(GreyPixelsAwayFromVertices(smooth, k.vertices), 20 * k.vertices) << k.vertices;
        EXPECT_EQ(GreyPixelsAwayFromVertices(automatic, k.vertices) > 0, k.smooth) << k.vertices;
        EXPECT_TRUE(automatic == (k.smooth ? smooth : aliased)) << k.vertices << " vertices";
    }
}

TEST_F(Gdi, AutomaticChoiceDependsOnTheCallsNotOnThreadsBandsOrTheClip)
{
    for (int n : {7, 99}) {
        QImage serial = PaintCompleteGraph(n, Automatic, 1, 1, 0x00C8C8C8);
        EXPECT_TRUE(serial == PaintCompleteGraph(n, Automatic, 2, 0, 0x00C8C8C8)) << n;
        EXPECT_TRUE(serial == PaintCompleteGraph(n, Automatic, 8, 37, 0x00C8C8C8)) << n;
        EXPECT_TRUE(serial == PaintCompleteGraph(n, Automatic, 0, 0, 0x00C8C8C8)) << n;
        // A partial repaint, whose clip holds only a few of the calls, chooses as the full
        // paint did: its pixels are the full picture's.
        GraphCalls calls;
        BuildCompleteGraph(&calls, n, EquilateralArc);
        const GraphArcCall& first = calls.arcs[0];   // around its label, on its arc
        const QRect clip(first.labelX - 20, first.labelY - 15, 40, 30);
        QImage part = PaintCompleteGraph(n, Automatic, 2, 0, 0x00C8C8C8, clip);
        int differing = 0, painted = 0;
        for (int y = clip.top(); y <= clip.bottom(); y++)
            for (int x = clip.left(); x <= clip.right(); x++) {
                differing += part.pixel(x, y) != serial.pixel(x, y);
                painted += part.pixel(x, y) != qRgb(0xC8, 0xC8, 0xC8);
            }
        EXPECT_EQ(differing, 0) << n;
        EXPECT_GT(painted, 20) << n;
    }
}

// A paint too small for bands to pay is drawn as on one thread on any number of threads (one
// band, the commands as recorded), so more threads cannot make it slower; a larger one is
// sorted into bands. Its size is its estimate in the mode it is drawn in, the aliased one
// taken for less. Antialiased, the complete graphs of 40 and 48 vertices lie on either side
// of the limit (about 8.4 and 11.9 ms of estimate; 44 vertices, at 10.04, is too near it to
// tell a limit moved by a font's widths); aliased, those of 72 and 80 (the automatic mode
// draws both aliased), and the 64-vertex graph is small aliased, not antialiased.
TEST_F(Gdi, APaintTooSmallForTwoBandsIsDrawnAsOnOneThread)
{
    struct Case {
        int vertices;
        Smoothing smoothing;
        bool small;
    } cases[] = {{7, Automatic, true},   {10, Antialiased, true}, {20, Automatic, true},
                 {28, Automatic, true},  {40, Automatic, true},   {48, Automatic, false},
                 {64, Aliased, true},    {64, Antialiased, false}, {72, Automatic, true},
                 {80, Automatic, false}, {99, Aliased, false},
                 {99, Antialiased, false}};
    for (const Case& k : cases)
        for (int threads : {2, 4, 8}) {
            QImage image = PaintCompleteGraph(k.vertices, k.smoothing, threads, 0, 0x00C8C8C8);
            const GdiReleaseTimes times = GdiLastReleaseTimes();
            // A large paint is cut into bands, unless the helper drew so much of it while
            // the calls were made (on a busy machine) that what is left fits one.
            EXPECT_EQ(times.sorted, times.bands > 1) << k.vertices << " on " << threads;
            if (!k.small && times.drawnEarly == 0.0) {
                EXPECT_GT(times.bands, 1) << k.vertices << " on " << threads;
            }
            if (k.small) {
                EXPECT_EQ(times.bands, 1) << k.vertices << " on " << threads;
                // Nothing drawn while the calls were made, and each arc planned where drawn.
                EXPECT_EQ(times.drawnEarly, 0.0) << k.vertices << " on " << threads;
                EXPECT_EQ(times.plannedEarly, 0.0) << k.vertices << " on " << threads;
                EXPECT_TRUE(image == PaintCompleteGraph(k.vertices, k.smoothing, 1, 0, 0x00C8C8C8))
                    << k.vertices << " on " << threads;
            }
        }
}

// --- the rasteriser's pictures, fixed ---------------------------------------------------

// FNV-1a over the pixels.
uint64_t PictureHash(const QImage& image)
{
    uint64_t h = 1469598103934665603ull;
    for (int y = 0; y < image.height(); y++)
        for (int x = 0; x < image.width(); x++) {
            QRgb p = image.pixel(x, y) & 0xFFFFFF;
            for (int k = 0; k < 3; k++) {
                h ^= (p >> (8 * k)) & 0xFF;
                h *= 1099511628211ull;
            }
        }
    return h;
}

// The complete 99-vertex graph's arcs, connecting lines and vertex discs (no text, whose
// glyphs come from the system's font) hash to the pictures the rasteriser has drawn since
// its aliased and antialiased walks were settled: a faster rasteriser must draw the same
// pixels, with the antialiased walk's build for wider vector instructions (where this
// processor has them) and its build for any processor alike.
TEST_F(Gdi, CompleteGraphWithoutTextIsTheSettledPicture)
{
    GraphCalls calls;
    BuildCompleteGraph(&calls, 99, EquilateralArc);
    for (GraphArcCall& a : calls.arcs)
        a.label[0] = 0;
    static GraphTools tools = MakeGraphTools();
    struct Case {
        bool antialias, wide;
        uint64_t hash;
    } cases[] = {{false, true, 0xe52dfac6009e905cull},
                 {true, true, 0x3bda3fb072b12736ull},
                 {true, false, 0x3bda3fb072b12736ull}};
    for (const Case& k : cases) {
        GdiAllowWideWalk(k.wide);
        GdiSetThreadCount(3);
        W32SetAntialiasing(k.antialias ? TRUE : FALSE);
        QImage image(994, 631, QImage::Format_RGB32);
        image.fill(QColor(0xC8, 0xC8, 0xC8));
        HDC dc = GdiCreateImageContext(&image, image.rect());
        PaintGraphCalls(dc, calls, tools);
        GdiReleaseContext(dc);
        EXPECT_EQ(PictureHash(image), k.hash) << std::hex << "antialias " << k.antialias
                                              << " wide " << k.wide << ": 0x" << PictureHash(image);
    }
}

// Arcs of every kind the rasteriser walks (radii from one pixel to far beyond the image,
// pens of one to five pixels, whole and fractional angles, both directions, sweeps beyond a
// full turn, centres outside the image) hash to the pictures the walks have drawn since
// they were settled, in one band and in bands on threads alike, and antialiased with either
// build of the walk.
TEST_F(Gdi, ArcsOfEveryRadiusAndPenAreTheSettledPicture)
{
    struct Case {
        bool antialias, wide;
        uint64_t hash;
    } cases[] = {{false, true, 0xaa32c255c4dbd676ull},
                 {true, true, 0x31f9418e87549027ull},
                 {true, false, 0x31f9418e87549027ull}};
    for (const Case& k : cases) {
        GdiAllowWideWalk(k.wide);
        uint64_t hashes[2];
        for (int banded = 0; banded < 2; banded++) {
            GdiSetThreadCount(banded ? 3 : 1);
            GdiSetBandCount(banded ? 13 : 1);
            W32SetAntialiasing(k.antialias ? TRUE : FALSE);
            QImage image(420, 330, QImage::Format_RGB32);
            image.fill(QColor(0xC8, 0xC8, 0xC8));
            HDC dc = GdiCreateImageContext(&image, image.rect());
            const int radii[] = {1, 2, 3, 5, 8, 13, 40, 97, 180, 260, 700, 5000};
            unsigned seed = 12345;
            auto next = [&seed](unsigned n) {
                seed = seed * 1103515245u + 12345u;
                return (seed >> 8) % n;
            };
            for (int i = 0; i < 600; i++) {
                int r = radii[i % 12];
                int width = 1 + (int)next(5);
                int cx = (int)next(520) - 50, cy = (int)next(430) - 50;
                float start = (float)next(720) - 360.0f;
                float sweep = (float)next(400) - 20.0f;
                if (i % 3 == 1)
                    start += 0.37f;
                if (i % 4 == 2)
                    sweep = -sweep;
                if (i % 17 == 5)
                    sweep = 361.0f;
                HPEN pen = CreatePen(PS_SOLID, width, (COLORREF)(next(0x1000000)));
                HGDIOBJ kept = SelectObject(dc, pen);
                MoveToEx(dc, cx, cy, NULL);
                AngleArc(dc, cx, cy, (DWORD)r, start, sweep);
                SelectObject(dc, kept);
                W32DeleteObject(pen);
            }
            GdiReleaseContext(dc);
            hashes[banded] = PictureHash(image);
        }
        EXPECT_EQ(hashes[0], k.hash) << std::hex << "antialias " << k.antialias << " wide "
                                     << k.wide << ": 0x" << hashes[0];
        EXPECT_EQ(hashes[1], hashes[0]) << "antialias " << k.antialias << " wide " << k.wide;
    }
}

// --- text against the reference path ---------------------------------------------------

// The labels of the complete graph (every box overlapping arcs and other boxes), painted
// with the text path against the plain reference one, across bands, threads and a clip
// that cuts through boxes: the same pixels.
TEST_F(Gdi, CompleteGraphWithTextIsTheReferenceTextPathsPicture)
{
    GraphCalls calls;
    BuildCompleteGraph(&calls, 99, EquilateralArc);
    const GraphArcCall& first = calls.arcs[0];
    const QRect clips[] = {QRect(), QRect(first.labelX + 7, first.labelY + 5, 301, 123)};
    struct Case {
        Smoothing smoothing;
        int threads, bands, clip;
    } cases[] = {{Aliased, 1, 1, 0}, {Aliased, 2, 0, 0}, {Aliased, 8, 37, 0}, {Aliased, 3, 7, 1},
                 {Antialiased, 0, 0, 0}, {Antialiased, 4, 11, 1}};
    for (const Case& k : cases) {
        GdiSetReferenceText(true);
        QImage reference = PaintCompleteGraph(99, k.smoothing, k.threads, k.bands, 0x00C8C8C8,
                                              clips[k.clip]);
        GdiSetReferenceText(false);
        QImage image = PaintCompleteGraph(99, k.smoothing, k.threads, k.bands, 0x00C8C8C8,
                                          clips[k.clip]);
        int differing = 0, red = 0;
        for (int y = 0; y < image.height(); y++)
            for (int x = 0; x < image.width(); x++) {
                differing += image.pixel(x, y) != reference.pixel(x, y);
                red += qRed(image.pixel(x, y)) > 200 && qGreen(image.pixel(x, y)) < 60;
            }
        EXPECT_EQ(differing, 0) << k.smoothing << " " << k.threads << " " << k.bands << " " << k.clip;
        EXPECT_GT(red, k.clip ? 1000 : 20000) << "the labels are there";
    }
}

// Texts whose glyphs' ink leaves their cells, boxes cut by each edge of the clip, boxes
// wholly outside, empty and one-byte texts, on colour pairs of their own.
TEST_F(Gdi, TextCutByTheClipIsTheReferenceTextPathsPicture)
{
    const char* texts[] = {"jf/W_|", "1234567890", "g", "", "\xC2\x6A\xE2\xEE\xDE", "Tf,j;"};
    const QRect clip(40, 30, 120, 60);
    for (int threads : {1, 3}) {
        QImage pictures[2];
        for (int reference = 0; reference < 2; reference++) {
            GdiSetReferenceText(reference == 1);
            GdiSetRenderer(GdiRendererFast);
            GdiSetThreadCount(threads);
            GdiSetBandCount(threads == 1 ? 1 : 9);
            W32SetAntialiasing(FALSE);
            pictures[reference] = QImage(200, 120, QImage::Format_RGB32);
            pictures[reference].fill(QColor(0x40, 0x80, 0xC0));
            HDC dc = GdiCreateImageContext(&pictures[reference], clip);
            int at = 0;
            for (int y = 18; y <= 88; y += 7)
                for (int x = 25; x <= 150; x += 31, at++) {
                    SetTextColor(dc, at % 3 ? BLACK : RED);
                    SetBkColor(dc, at % 2 ? WHITE : GREEN);
                    const char* text = texts[at % 6];
                    TextOutA(dc, x, y, text, (int)std::strlen(text));
                }
            TextOutA(dc, -5, 150, "99", 2);
            GdiReleaseContext(dc);
        }
        int differing = 0, changed = 0;
        for (int y = 0; y < 120; y++)
            for (int x = 0; x < 200; x++) {
                differing += pictures[0].pixel(x, y) != pictures[1].pixel(x, y);
                changed += pictures[0].pixel(x, y) != qRgb(0x40, 0x80, 0xC0);
            }
        EXPECT_EQ(differing, 0) << threads;
        EXPECT_GT(changed, clip.width() * clip.height() / 2) << threads;
    }
}

// Sorted bands look for hidden texts among the boxes that reach their rows only; they find
// exactly the texts that a look through every box finds, and draw the same picture, with
// boxes at every row across bands eight rows high (starting, ending and cut at each band's
// edges, and above and below the clip), with the helper having drawn the first chunks, and
// in the complete graph at scales 1 and 2 with a clip through its labels.
TEST_F(Gdi, BandsFindTheHiddenTextsOfEveryBox)
{
    const QRect clip(3, 5, 150, 72);
    auto rows = [&clip](bool early) {
        // One text at each row from above the clip to below it, each in the boxes of the
        // later ones two rows down, some with ink leaving their cells; enough of them
        // for chunks to be drawn early.
        const char* texts[] = {"1234567", "888888", "jf/W_|", "40404040"};
        QImage image(160, 90, QImage::Format_RGB32);
        image.fill(QColor(0x40, 0x80, 0xC0));
        GdiSetThreadCount(early ? 3 : 1);
        GdiFinishEarlyPaint(early);
        W32SetAntialiasing(FALSE);
        HDC dc = GdiCreateImageContext(&image, clip);
        for (int round = 0; round < (early ? 40 : 1); round++)
            for (int y = -25; y <= 95; y++) {
                const int at = y + 25 + round;
                SetTextColor(dc, at % 3 ? BLACK : RED);
                SetBkColor(dc, at % 2 ? WHITE : GREEN);
                const char* text = texts[at % 4];
                TextOutA(dc, 5 + at % 5 * 9, y, text, (int)std::strlen(text));
            }
        GdiReleaseContext(dc);
        return image;
    };
    struct Case {
        const char* name;
        int scene;   // 0: the rows of texts, 1: with the helper, 2: the complete graph
        int bands;
        double ratio;
    } cases[] = {{"rows, 9 bands", 0, 9, 1.0},     {"rows, 5 bands", 0, 5, 1.0},
                 {"rows, 2 bands", 0, 2, 1.0},     {"rows drawn early, 9 bands", 1, 9, 1.0},
                 {"graph, 37 bands", 2, 37, 1.0},  {"graph at 2, 23 bands", 2, 23, 2.0}};
    for (const Case& k : cases) {
        QImage pictures[2];
        size_t hidden[2];
        int bands[2];
        for (int all = 0; all < 2; all++) {
            GdiSetAllBoxesEachBand(all == 1);
            GdiSetBandCount(k.bands);
            if (k.scene < 2)
                pictures[all] = rows(k.scene == 1);
            else
                pictures[all] = PaintCompleteGraph(99, Aliased, 1, k.bands, 0x00C8C8C8,
                                                   QRect(120, 40, 400, 333), k.ratio);
            hidden[all] = GdiLastReleaseTimes().hiddenTexts;
            bands[all] = GdiLastReleaseTimes().bands;
        }
        GdiFinishEarlyPaint(false);
        EXPECT_EQ(hidden[0], hidden[1]) << k.name;
        EXPECT_GT(hidden[1], 5u) << k.name;
        EXPECT_GT(bands[0], k.bands / 2) << k.name;
        EXPECT_EQ(bands[1], bands[0]) << k.name;
        EXPECT_TRUE(pictures[0] == pictures[1]) << k.name;
    }
}

// --- drawing while the calls are recorded ----------------------------------------------
//
// With two threads or more a helper plans each full chunk of commands while the calls go on
// and, once the paint's mode is settled, draws them; release takes over wherever it has got
// to. Every picture must be the one-thread picture, whether the helper finished every
// chunk, was stopped anywhere, served two contexts in turn, or the list grew or was read
// back while it worked.

const COLORREF GREY = 0x00C8C8C8;

const char* NameOf(Smoothing s)
{
    return s == Aliased ? "aliased" : s == Antialiased ? "antialiased" : "automatic";
}

// With release waiting for the helper, a settled paint is drawn by the helper up to its last
// full chunk, and one whose mode is still open (a 48-vertex graph, smooth in the automatic
// mode) only planned; a paint whose work is still too small for bands gets no helper at
// all (the 20-vertex graph's one full chunk comes at about 1.2 ms of its 2.3, the 40-vertex
// graph's four at up to 8.4; the 48-vertex graph drawn aliased is small, the 80-vertex one
// gets its helper late, at about nine tenths of its calls): the pictures are the one-thread
// ones either way.
TEST_F(Gdi, AHelperThatFinishesEveryChunkPaintsTheOneThreadPicture)
{
    enum Early { None, Planned, Drawn };
    struct Case {
        int vertices;
        Smoothing smoothing;
        Early early;
    } cases[] = {
        {99, Aliased, Drawn},     {99, Antialiased, Drawn}, {99, Automatic, Drawn},
        {80, Aliased, Drawn},     {48, Aliased, None},      {48, Automatic, Planned},
        {48, Antialiased, Drawn}, {40, Automatic, None},    {20, Automatic, None},
        {20, Antialiased, None},
    };
    for (const Case& k : cases) {
        GdiFinishEarlyPaint(false);
        const QImage serial = PaintCompleteGraph(k.vertices, k.smoothing, 1, 0, GREY);
        GdiFinishEarlyPaint(true);
        for (int threads : {2, 5}) {
            const QImage early = PaintCompleteGraph(k.vertices, k.smoothing, threads, 0, GREY);
            const GdiReleaseTimes times = GdiLastReleaseTimes();
            const std::string name = std::to_string(k.vertices) + " vertices " + NameOf(k.smoothing)
                                     + " on " + std::to_string(threads) + " threads";
            EXPECT_TRUE(early == serial) << name;
            // Every full chunk: at least one, and more than the last, partly filled one.
            if (k.early == None)
                EXPECT_EQ(times.plannedEarly, 0.0) << name;
            else
                EXPECT_GT(times.plannedEarly, 0.0) << name;
            if (k.early == Drawn)
                EXPECT_GT(times.drawnEarly, 0.5) << name;
            else
                EXPECT_EQ(times.drawnEarly, 0.0) << name;
        }
    }
}

// In the automatic mode the first chunks of a large paint are planned smooth, while the
// calls so far fit the budget; once they do not, the helper draws them aliased, planned
// again. Small circles in the empty strip right of the graph come first, so that those
// chunks stay visible in the picture.
TEST_F(Gdi, ChunksPlannedSmoothBeforeTheChoiceFellToAliasedAreDrawnAliased)
{
    GraphCalls calls;
    BuildCompleteGraph(&calls, 99, EquilateralArc);
    static const GraphTools tools = MakeGraphTools();
    auto paint = [&](int threads) {
        GdiSetThreadCount(threads);
        W32SetAntialiasingAuto();
        QImage image(994, 631, QImage::Format_RGB32);
        image.fill(QColor(0xC8, 0xC8, 0xC8));
        HDC dc = GdiCreateImageContext(&image, QRect(0, 0, 994, 631));
        for (int i = 0; i < 1600; i++) {
            int x = 790 + (i % 20) * 10, y = 8 + (i / 20) * 8;
            MoveToEx(dc, x + 3, y, nullptr);
            AngleArc(dc, x, y, 3, 0.0f, 360.0f);
        }
        PaintGraphCalls(dc, calls, tools);
        EXPECT_FALSE(GdiPaintsAntialiased(dc));
        GdiReleaseContext(dc);
        return image;
    };
    GdiFinishEarlyPaint(false);
    const QImage serial = paint(1);
    int circles = 0;
    for (int y = 0; y < serial.height(); y++)
        for (int x = 785; x < serial.width(); x++)
            circles += serial.pixel(x, y) == qRgb(0, 0, 0);
    EXPECT_GT(circles, 1600 * 12);
    GdiFinishEarlyPaint(true);
    for (int threads : {2, 4}) {
        EXPECT_TRUE(paint(threads) == serial) << threads << " threads";
        EXPECT_GT(GdiLastReleaseTimes().drawnEarly, 0.9) << threads << " threads";
    }
}

// Release stops the helper wherever it is: in a chunk's plan, in the middle of its drawing,
// or before it has started. Many rounds, so that it is caught at many places.
TEST_F(Gdi, AHelperStoppedAnywherePaintsTheOneThreadPicture)
{
    struct Case {
        int vertices;
        Smoothing smoothing;
        double ratio;
    } cases[] = {
        {99, Aliased, 1.0},  {99, Automatic, 1.0}, {50, Antialiased, 1.0},
        {40, Automatic, 2.0}, {99, Aliased, 1.5},
    };
    for (const Case& k : cases) {
        const QImage serial = PaintCompleteGraph(k.vertices, k.smoothing, 1, 0, GREY, QRect(), k.ratio);
        for (int round = 0; round < 4; round++)
            for (int threads : {2, 3, 8}) {
                const QImage early =
                    PaintCompleteGraph(k.vertices, k.smoothing, threads, 0, GREY, QRect(), k.ratio);
                ASSERT_TRUE(early == serial)
                    << k.vertices << " vertices " << NameOf(k.smoothing) << " at " << k.ratio
                    << " on " << threads << " threads, round " << round;
            }
    }
}

// Two contexts recorded in turn (the second starts with an empty list, which grows while
// the first one's helper may be at work), one of them read back in the middle: each
// picture is the one-thread picture of its own calls.
TEST_F(Gdi, ContextsRecordedInTurnAndReadBackPaintTheirOwnPictures)
{
    GraphCalls big, small;
    BuildCompleteGraph(&big, 99, EquilateralArc);
    BuildCompleteGraph(&small, 40, EquilateralArc);
    static const GraphTools tools = MakeGraphTools();
    const QRect client(0, 0, 994, 631);
    auto paint = [&](int threads, QImage* a, QImage* b) {
        GdiSetRenderer(GdiRendererFast);
        GdiSetThreadCount(threads);
        GdiSetBandCount(0);
        W32SetAntialiasing(FALSE);
        for (QImage* image : {a, b}) {
            *image = QImage(994, 631, QImage::Format_RGB32);
            image->fill(QColor(0xC8, 0xC8, 0xC8));
        }
        HDC first = GdiCreateImageContext(a, client);
        GraphCalls firstHalf = big;
        firstHalf.arcs.resize(big.arcs.size() / 2);
        firstHalf.vertexCount = 0;
        PaintGraphCalls(first, firstHalf, tools);
        HDC second = GdiCreateImageContext(b, client);
        PaintGraphCalls(second, small, tools);
        // Read back in the middle: what is recorded so far is drawn, and the calls go on.
        COLORREF middle = W32GetPixel(first, 300, 300);
        GraphCalls secondHalf = big;
        secondHalf.arcs.erase(secondHalf.arcs.begin(), secondHalf.arcs.begin() + big.arcs.size() / 2);
        PaintGraphCalls(first, secondHalf, tools);
        PaintGraphCalls(second, small, tools);
        GdiReleaseContext(second);
        GdiReleaseContext(first);
        return middle;
    };
    QImage serialA, serialB;
    const COLORREF middle = paint(1, &serialA, &serialB);
    EXPECT_FALSE(serialA == serialB);
    for (int round = 0; round < 6; round++)
        for (int threads : {2, 4}) {
            QImage a, b;
            EXPECT_EQ(paint(threads, &a, &b), middle) << threads << " threads, round " << round;
            ASSERT_TRUE(a == serialA) << threads << " threads, round " << round;
            ASSERT_TRUE(b == serialB) << threads << " threads, round " << round;
        }
}

}  // namespace
