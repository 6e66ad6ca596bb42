// The layer's GDI at screen scales other than 1, against the ideal picture scaled: the arcs
// on the scaled circle with the scaled pen and without gaps, discs and labels at the scaled
// places in the font Qt renders at that scale, bands that change nothing, the automatic
// choice made from the device pixels, and a window that moves to a screen of another scale
// and repaints there.
//
// A pixel of the calls at v (its centre) is shown by the device pixels [s v, s (v + 1)) of
// a scale s, whose middle, in the device's pixel-centre coordinates, lies at s v + (s - 1) / 2.
#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QScreen>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "tests/support/GdiGraphCalls.h"
#include "tests/win32/GdiTestSupport.h"
#include "tests/win32/LayerTestSupport.h"
#include "win32/gdi.h"
#include "win32/win32.h"
#include "win32/win32_testing.h"

namespace {

const double PI = 3.141592653589793;
const COLORREF WHITE = 0x00FFFFFF, BLACK = 0x00000000, RED = 0x000000FF, GREEN = 0x0000FF00;

// Three screens side by side at the pixel ratios 1, 1.5 and 2, for the window tests.
const char* SCREENS = R"({"screens": [
  {"name": "one", "x": 0, "y": 0, "width": 1200, "height": 800, "logicalDpi": 96, "logicalBaseDpi": 96},
  {"name": "half", "x": 1200, "y": 0, "width": 1800, "height": 1200, "logicalDpi": 144, "logicalBaseDpi": 96},
  {"name": "two", "x": 3000, "y": 0, "width": 2400, "height": 1600, "logicalDpi": 192, "logicalBaseDpi": 96}
]})";

class ScaleEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        static QTemporaryDir* dir = new QTemporaryDir();
        QString path = dir->filePath("screens.json");
        FILE* file = std::fopen(path.toLocal8Bit().constData(), "w");
        ASSERT_NE(file, nullptr);
        std::fputs(SCREENS, file);
        std::fclose(file);
        std::string platform = "offscreen:configfile=" + path.toStdString();
        setenv("QT_QPA_PLATFORM", platform.c_str(), 1);
        static int argc = 1;
        static char name[] = "gdi_scale_test";
        static char* argv[] = {name, nullptr};
        W32Init(&argc, argv);
    }
};
const ::testing::Environment* const Environment =
    ::testing::AddGlobalTestEnvironment(new ScaleEnvironment);

class GdiScale : public ::testing::Test {
protected:
    void TearDown() override
    {
        RestoreGdiDefaults();
    }
};

// The device pixel-centre coordinate of a point of the calls, and of a box edge.
double Point(double v, double s)
{
    return s * v + (s - 1) / 2;
}
int Edge(int v, double s)
{
    return (int)std::lround(s * v);
}

// A white image of the calls' width x height at a pixel ratio.
QImage Scaled(int width, int height, double ratio, QColor fill = Qt::white)
{
    QImage image((int)std::ceil(width * ratio), (int)std::ceil(height * ratio), QImage::Format_RGB32);
    image.setDevicePixelRatio(ratio);
    image.fill(fill);
    return image;
}

HDC ContextOn(QImage* image, bool antialias, GdiRenderer renderer = GdiRendererFast)
{
    GdiSetRenderer(renderer);
    W32SetAntialiasing(antialias ? TRUE : FALSE);
    QSizeF logical = image->deviceIndependentSize();
    return GdiCreateImageContext(image, QRect(0, 0, (int)logical.width(), (int)logical.height()));
}

// How much of the pen colour black covers a pixel: 0 white, 1 black.
double Ink(const QImage& image, int x, int y)
{
    if (!image.rect().contains(x, y))
        return 0.0;
    return (255 - qGreen(image.pixel(x, y))) / 255.0;
}

// --- arcs -------------------------------------------------------------------------------

struct ArcCase {
    int cx, cy, r;
    float start, sweep;   // starts on an axis, so that the arc starts at a whole point
};
const ArcCase ARCS[] = {
    {200, 200, 100, 0, 360}, {200, 200, 150, 90, -135}, {200, 200, 60, 180, 250},
    {200, 200, 170, 270, 60}, {200, 200, 31, 0, -45},   {201, 199, 113, 90, 77},
    // Near the top of a huge circle, where its boundaries move many columns a row.
    {200, 100200, 100000, 90, -0.1f},
};

// The ideal arc in device pixels: centre, radius, and its counter-clockwise angles.
struct IdealArc {
    double cx, cy, r, from, to;
    double X(double a) const { return cx + r * std::cos(a); }
    double Y(double a) const { return cy - r * std::sin(a); }
    // How far a device pixel's centre lies from the arc.
    double Distance(double x, double y) const
    {
        double angle = std::atan2(cy - y, x - cx);
        while (angle < from)
            angle += 2 * PI;
        if (angle <= to)
            return std::fabs(std::hypot(x - cx, y - cy) - r);
        return std::min(std::hypot(x - X(from), y - Y(from)), std::hypot(x - X(to), y - Y(to)));
    }
};

IdealArc IdealOf(const ArcCase& k, double s)
{
    IdealArc a;
    a.cx = Point(k.cx, s);
    a.cy = Point(k.cy, s);
    a.r = k.r * s;
    double start = k.start * PI / 180, end = (k.start + k.sweep) * PI / 180;
    a.from = std::min(start, end);
    a.to = std::max(start, end);
    return a;
}

QImage PaintArc(const ArcCase& k, double ratio, int penWidth, bool antialias)
{
    QImage image = Scaled(400, 400, ratio);
    HDC dc = ContextOn(&image, antialias);
    HPEN pen = CreatePen(PS_SOLID, penWidth, BLACK);
    SelectObject(dc, pen);
    double start = k.start * PI / 180;
    MoveToEx(dc, (int)std::lround(k.cx + k.r * std::cos(start)),
             (int)std::lround(k.cy - k.r * std::sin(start)), nullptr);
    AngleArc(dc, k.cx, k.cy, k.r, k.start, k.sweep);
    GdiReleaseContext(dc);
    W32DeleteObject(pen);
    return image;
}

TEST_F(GdiScale, ArcPixelsLieWithinTheScaledPenOfTheIdealArcAndCoverItWithoutGaps)
{
    for (double s : {1.5, 2.0})
        for (bool antialias : {false, true})
            for (int penWidth : {1, 2})
                for (const ArcCase& k : ARCS) {
                    QImage image = PaintArc(k, s, penWidth, antialias);
                    const IdealArc ideal = IdealOf(k, s);
                    const double tolerance = penWidth * s / 2 + 1;
                    std::string what = "ratio " + std::to_string(s) + (antialias ? " smooth" : " aliased")
                                       + " pen " + std::to_string(penWidth) + " r "
                                       + std::to_string(k.r) + " from " + std::to_string(k.start);
                    int inked = 0, far = 0;
                    for (int y = 0; y < image.height(); y++)
                        for (int x = 0; x < image.width(); x++) {
                            if (image.pixel(x, y) == qRgb(255, 255, 255))
                                continue;
                            inked++;
                            if (ideal.Distance(x, y) > tolerance && far++ < 5)
                                ADD_FAILURE() << what << ": pixel " << x << "," << y << " lies "
                                              << ideal.Distance(x, y) << " from the arc";
                        }
                    EXPECT_EQ(far, 0) << what;
                    // Every point of the arc, a pixel away from its ends, is inked: aliased in
                    // the pen's colour, antialiased at least half.
                    const double step = 0.25 / ideal.r, margin = 1.0 / ideal.r;
                    int gaps = 0;
                    for (double a = ideal.from + margin; a <= ideal.to - margin; a += step) {
                        int x = (int)std::lround(ideal.X(a)), y = (int)std::lround(ideal.Y(a));
                        bool covered = antialias ? Ink(image, x, y) >= 0.5
                                                 : image.pixel(x, y) == qRgb(0, 0, 0);
                        if (!covered && gaps++ < 5)
                            ADD_FAILURE() << what << ": gap at " << x << "," << y;
                    }
                    EXPECT_EQ(gaps, 0) << what;
                    EXPECT_GT(inked, (ideal.to - ideal.from) * ideal.r * penWidth * s * 0.8) << what;
                }
}

// Across the top of a circle the pen is the ratio times its width: aliased as many whole
// pixels to one either way, antialiased covering that much in all.
TEST_F(GdiScale, ThePenIsTheRatioTimesItsWidthAcrossTheArc)
{
    for (double s : {1.25, 1.5, 1.75, 2.0, 3.0})
        for (bool antialias : {false, true})
            for (int penWidth : {1, 2}) {
                const ArcCase circle = {200, 200, 100, 0, 360};
                QImage image = PaintArc(circle, s, penWidth, antialias);
                const IdealArc ideal = IdealOf(circle, s);
                const double width = penWidth * s;
                for (double angle : {90.0, 270.0, 0.0}) {
                    // Along the normal of an axis point: a column at the top and bottom, a row
                    // at the right.
                    double a = angle * PI / 180;
                    int x = (int)std::lround(ideal.X(a)), y = (int)std::lround(ideal.Y(a));
                    double covered = 0;
                    int whole = 0;
                    for (int k = -6; k <= 6; k++) {
                        double ink = angle == 0.0 ? Ink(image, x + k, y) : Ink(image, x, y + k);
                        covered += ink;
                        whole += ink == 1.0;
                    }
                    std::string what = "ratio " + std::to_string(s) + (antialias ? " smooth" : " aliased")
                                       + " pen " + std::to_string(penWidth) + " at " + std::to_string(angle);
                    if (antialias) {
                        EXPECT_NEAR(covered, width, 0.35) << what;
                    } else {
                        EXPECT_GE(whole, width - 1) << what;
                        EXPECT_LE(whole, width + 1) << what;
                        EXPECT_EQ(covered, whole) << what << ": aliased pixels are pen or paper";
                    }
                }
            }
}

// --- discs and labels ---------------------------------------------------------------------

// The bounds of the pixels that differ from the background, within a rectangle.
QRect Changed(const QImage& image, QRgb background, QRect within = QRect())
{
    if (within.isEmpty())
        within = image.rect();
    int x0 = within.right() + 1, y0 = within.bottom() + 1, x1 = -1, y1 = -1;
    for (int y = within.top(); y <= within.bottom(); y++)
        for (int x = within.left(); x <= within.right(); x++)
            if (image.pixel(x, y) != background) {
                x0 = std::min(x0, x);
                y0 = std::min(y0, y);
                x1 = std::max(x1, x);
                y1 = std::max(y1, y);
            }
    return x1 < 0 ? QRect() : QRect(QPoint(x0, y0), QPoint(x1, y1));
}

TEST_F(GdiScale, DiscsFillTheirScaledBoxWithAScaledOutline)
{
    for (double s : {1.5, 2.0, 3.0})
        for (bool antialias : {false, true}) {
            QImage image = Scaled(200, 200, s);
            HDC dc = ContextOn(&image, antialias);
            HBRUSH green = CreateSolidBrush(GREEN);
            SelectObject(dc, green);
            Ellipse(dc, 88, 88, 112, 112);
            GdiReleaseContext(dc);
            W32DeleteObject(green);
            std::string what = "ratio " + std::to_string(s) + (antialias ? " smooth" : " aliased");
            // The box [s 88, s 112) of device pixels, an antialiased edge a pixel over.
            QRect drawn = Changed(image, qRgb(255, 255, 255));
            int lo = Edge(88, s), hi = Edge(112, s) - 1, over = antialias ? 1 : 0;
            for (int edge : {drawn.left(), drawn.top()}) {
                EXPECT_GE(edge, lo - over) << what;
                EXPECT_LE(edge, lo + 1) << what;
            }
            for (int edge : {drawn.right(), drawn.bottom()}) {
                EXPECT_LE(edge, hi + over) << what;
                EXPECT_GE(edge, hi - 1) << what;
            }
            int middle = (lo + hi) / 2;
            EXPECT_EQ(image.pixel(middle, middle), qRgb(0, 255, 0)) << what;
            // The outline across the middle row, from the left: about s pixels of pen.
            double outline = 0;
            for (int x = lo - 1; x < middle; x++) {
                QRgb p = image.pixel(x, middle);
                outline += (255 - std::max(qGreen(p), qRed(p))) / 255.0;   // black in green and white
            }
            EXPECT_NEAR(outline, s, 0.7) << what;
        }
}

// The label's box at the scaled corner, as high and wide as Qt's own text box at that
// scale, and its glyphs where Qt's text path puts them, rendered as fine as it renders them.
TEST_F(GdiScale, LabelsSitAtTheScaledCornerInTheFontQtRendersAtThatScale)
{
    QFontMetrics metrics(QGuiApplication::font());
    const int width = metrics.horizontalAdvance(QStringLiteral("1073741822"));
    const int height = metrics.height();
    for (double s : {1.5, 2.0, 3.0}) {
        QImage pictures[2];
        for (GdiRenderer renderer : {GdiRendererFast, GdiRendererQPainter}) {
            QImage& image = pictures[renderer == GdiRendererFast ? 0 : 1];
            image = Scaled(300, 120, s);
            HDC dc = ContextOn(&image, false, renderer);
            SetBkColor(dc, GREEN);
            SetTextColor(dc, RED);
            TextOutA(dc, 41, 37, "1073741822", 10);
            GdiReleaseContext(dc);
        }
        const QImage& image = pictures[0];
        std::string what = "ratio " + std::to_string(s);
        QRect box = Changed(image, qRgb(255, 255, 255));
        EXPECT_EQ(box.left(), Edge(41, s)) << what;
        EXPECT_EQ(box.top(), Edge(37, s)) << what;
        EXPECT_NEAR(box.height(), height * s, 1.0) << what;
        EXPECT_NEAR(box.width(), width * s, 1.0) << what;
        EXPECT_EQ(image.pixel(box.left(), box.top()), qRgb(0, 255, 0)) << what;
        // The glyphs' ink: red over green, inside the box, against Qt's at the same scale.
        auto inkOf = [](QRgb p) { return (255 - qGreen(p)) / 255.0; };
        QRect ink[2];
        double total[2] = {0, 0}, differing = 0, all = 0;
        for (int k = 0; k < 2; k++) {
            int x0 = image.width(), y0 = image.height(), x1 = -1, y1 = -1;
            for (int y = 0; y < image.height(); y++)
                for (int x = 0; x < image.width(); x++) {
                    double a = inkOf(pictures[k].pixel(x, y));
                    if (qRed(pictures[k].pixel(x, y)) < 250 || a < 0.5)
                        continue;
                    total[k] += a;
                    x0 = std::min(x0, x);
                    y0 = std::min(y0, y);
                    x1 = std::max(x1, x);
                    y1 = std::max(y1, y);
                }
            ink[k] = QRect(QPoint(x0, y0), QPoint(x1, y1));
        }
        for (int y = 0; y < image.height(); y++)
            for (int x = 0; x < image.width(); x++) {
                differing += std::fabs(inkOf(pictures[0].pixel(x, y)) - inkOf(pictures[1].pixel(x, y)));
                all += inkOf(pictures[1].pixel(x, y));
            }
        EXPECT_TRUE(box.contains(ink[0])) << what;
        EXPECT_NEAR(ink[0].top(), ink[1].top(), 1) << what;
        EXPECT_NEAR(ink[0].bottom(), ink[1].bottom(), 1) << what;
        EXPECT_NEAR(ink[0].left(), ink[1].left(), 1) << what;
        EXPECT_NEAR(ink[0].right(), ink[1].right(), 1) << what;
        EXPECT_NEAR(total[0], total[1], 0.1 * total[1]) << what;
        // At a whole ratio Qt puts its glyphs on whole pixels too: much the same ink, pixel
        // for pixel. At a fractional ratio Qt's glyphs sit between pixels.
        if (s == std::floor(s)) {
            EXPECT_LT(differing, 0.3 * all) << what << ": glyphs unlike Qt's";
        }
    }
}

// --- bands, the automatic choice ----------------------------------------------------------

const COLORREF GREY = 0x00C8C8C8;

QImage PaintCompleteGraph(int n, double ratio, Smoothing smoothing, int threads, int bands,
                          QRect clip = QRect())
{
    return PaintCompleteGraph(n, smoothing, threads, bands, GREY, clip, ratio);
}

TEST_F(GdiScale, BandsOnManyThreadsPaintExactlyAsOneBandAtEveryRatio)
{
    struct Case {
        int vertices;
        Smoothing smoothing;
    } cases[] = {{99, Aliased}, {24, Antialiased}, {24, Aliased}};
    for (double s : {1.25, 1.5, 1.75, 2.0, 3.0})
        for (const Case& k : cases) {
            if (k.vertices == 99 && s != 1.5 && s != 2.0)
                continue;   // the largest graph at the two ratios most screens have
            std::string what = "ratio " + std::to_string(s) + " n " + std::to_string(k.vertices)
                               + " mode " + std::to_string(k.smoothing);
            QImage serial = PaintCompleteGraph(k.vertices, s, k.smoothing, 1, 1);
            EXPECT_TRUE(serial == PaintCompleteGraph(k.vertices, s, k.smoothing, 8, 37)) << what;
            EXPECT_TRUE(serial == PaintCompleteGraph(k.vertices, s, k.smoothing, 0, 0)) << what;
            // A clip that cuts through arcs, labels and a disc: its pixels are the full paint's.
            const QRect clip(233, 171, 301, 123);
            QImage part = PaintCompleteGraph(k.vertices, s, k.smoothing, 3, 7, clip);
            const QRect device(QPoint((int)std::floor(clip.left() * s), (int)std::floor(clip.top() * s)),
                               QPoint((int)std::ceil((clip.right() + 1) * s) - 1,
                                      (int)std::ceil((clip.bottom() + 1) * s) - 1));
            int differing = 0, outside = 0, painted = 0;
            for (int y = 0; y < serial.height(); y++)
                for (int x = 0; x < serial.width(); x++) {
                    bool inside = device.contains(x, y);
                    differing += inside && part.pixel(x, y) != serial.pixel(x, y);
                    outside += !inside && part.pixel(x, y) != qRgb(0xC8, 0xC8, 0xC8);
                    painted += serial.pixel(x, y) != qRgb(0xC8, 0xC8, 0xC8);
                }
            EXPECT_EQ(differing, 0) << what;
            EXPECT_EQ(outside, 0) << what;
            EXPECT_GT(painted, 20000 * s * s) << what;
        }
}

// Text swept one pixel at a time across each edge of a clip and of the image, with a second
// text of another colour pair over it, at each ratio, in one band and in many, with either
// build of the fast text path: the reference path's pixels. The sweep puts every cell, and
// the vector copied past it, against each edge, and texts with glyphs whose ink leaves
// their cells between the others.
TEST_F(GdiScale, TextSweptAcrossEveryEdgeIsTheReferenceTextPathsPicture)
{
    const char* texts[] = {"1234567890", "jf/W_|", "7", "\xC2\x6A\xE2\xEE", "Tf,j;1", "99"};
    struct Colours {
        COLORREF text, background;
    } pairs[] = {{RED, GREEN}, {BLACK, WHITE}, {WHITE, BLACK}, {GREEN, GREEN}};
    const QRect clips[] = {QRect(23, 17, 57, 41), QRect(0, 0, 100, 70)};
    for (double s : {1.0, 1.5, 2.0})
        for (const QRect& clip : clips)
            for (int threads : {1, 3}) {
                int at = 0, painted = 0;
                for (int x = clip.left() - 80; x <= clip.right() + 2; x++, at++) {
                    // Alternately across the top and the bottom edge.
                    const int y = at % 2 ? clip.top() - 9 : clip.bottom() - 6;
                    const char* first = texts[at % 6];
                    const char* second = texts[(at / 6 + 1) % 6];
                    const Colours& one = pairs[at % 4];
                    const Colours& other = pairs[(at + 1) % 4];
                    QImage pictures[2][2];
                    for (int wide = 0; wide < 2; wide++)
                        for (int reference = 0; reference < 2; reference++) {
                            GdiSetReferenceText(reference == 1);
                            GdiAllowWideText(wide == 1);
                            GdiSetThreadCount(threads);
                            GdiSetBandCount(threads == 1 ? 1 : 11);
                            QImage& image = pictures[wide][reference];
                            image = Scaled(100, 70, s, QColor(0x40, 0x80, 0xC0));
                            W32SetAntialiasing(FALSE);
                            HDC dc = GdiCreateImageContext(&image, clip);
                            SetTextColor(dc, one.text);
                            SetBkColor(dc, one.background);
                            TextOutA(dc, x, y, first, (int)std::strlen(first));
                            SetTextColor(dc, other.text);
                            SetBkColor(dc, other.background);
                            TextOutA(dc, x + 5, y + 4, second, (int)std::strlen(second));
                            GdiReleaseContext(dc);
                        }
                    const std::string what = "ratio " + std::to_string(s) + " clip "
                                             + std::to_string(clip.left()) + " threads "
                                             + std::to_string(threads) + " x " + std::to_string(x);
                    EXPECT_TRUE(pictures[0][0] == pictures[0][1]) << what << " any x86-64";
                    EXPECT_TRUE(pictures[1][0] == pictures[1][1]) << what << " wider";
                    painted += pictures[1][0] != Scaled(100, 70, s, QColor(0x40, 0x80, 0xC0));
                }
                // More than half the positions reach the clip (the short texts far left do not).
                EXPECT_GT(painted, at / 2) << s << " " << threads;
            }
}

// The automatic choice counts device pixels: a graph smoothed at scale 1 whose antialiased
// drawing at 2 would cost too much is drawn aliased there, a small one smooth at every
// ratio; each picture is the forced mode's.
TEST_F(GdiScale, AutomaticModeChoosesByTheCostAtTheRatio)
{
    struct Case {
        int vertices;
        double ratio;
        bool smooth;
    } cases[] = {{7, 1.5, true}, {7, 3.0, true}, {30, 1.0, true}, {30, 2.0, false}, {99, 1.5, false}};
    for (const Case& k : cases) {
        QImage automatic = PaintCompleteGraph(k.vertices, k.ratio, Automatic, 0, 0);
        QImage forced = PaintCompleteGraph(k.vertices, k.ratio, k.smooth ? Antialiased : Aliased, 0, 0);
        QImage other = PaintCompleteGraph(k.vertices, k.ratio, k.smooth ? Aliased : Antialiased, 0, 0);
        EXPECT_TRUE(automatic == forced) << k.vertices << " at " << k.ratio;
        EXPECT_FALSE(automatic == other) << k.vertices << " at " << k.ratio;
    }
}

// --- a window moved to a screen of another scale ------------------------------------------

// The calls of the window's paint: a disc, an arc and a label.
void PaintScene(HDC dc)
{
    static HBRUSH green = CreateSolidBrush(GREEN);
    HGDIOBJ kept = SelectObject(dc, green);
    Ellipse(dc, 20, 20, 60, 60);
    SelectObject(dc, kept);
    MoveToEx(dc, 150, 40, nullptr);
    AngleArc(dc, 110, 40, 40, 0.0f, 180.0f);
    SetTextColor(dc, RED);
    TextOutA(dc, 30, 90, "1073741822", 10);
}

int paints = 0;

LRESULT ScenePaintingProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message != WM_PAINT)
        return DefWindowProcA(hwnd, message, wParam, lParam);
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    PaintScene(dc);
    EndPaint(hwnd, &ps);
    paints++;
    return 0;
}

QScreen* ScreenNamed(const char* name)
{
    for (QScreen* screen : QGuiApplication::screens())
        if (screen->name() == QLatin1String(name))
            return screen;
    return nullptr;
}

// What the window's client area must show at a ratio: the class brush's grey, then the
// paint's calls drawn straight into an image of that ratio.
QImage SceneAt(QSize client, double ratio)
{
    QImage image = Scaled(client.width(), client.height(), ratio, QColor(200, 200, 200));
    HDC dc = GdiCreateImageContext(&image, QRect(QPoint(0, 0), client));
    PaintScene(dc);
    GdiReleaseContext(dc);
    return image;
}

TEST_F(GdiScale, AWindowMovedToAScreenOfAnotherScaleRepaintsAtThatScale)
{
    WNDCLASSEXA wc = {};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = ScenePaintingProc;
    wc.hbrBackground = (HBRUSH)(uintptr_t)(COLOR_SCROLLBAR + 1);
    wc.lpszClassName = "ScaleTestScene";
    ASSERT_NE(RegisterClassExA(&wc), 0);
    HWND window = CreateWindowExA(0, "ScaleTestScene", "scene", WS_OVERLAPPED | WS_SYSMENU, 0, 0,
                                  320, 200, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    ShowAndWait(window);
    QWidget* widget = WidgetOf(window);
    const QSize client = widget->size();
    QTemporaryDir dir;
    const std::string path = dir.filePath("client.png").toStdString();
    for (const char* name : {"two", "half", "one", "two"}) {
        QScreen* screen = ScreenNamed(name);
        ASSERT_NE(screen, nullptr) << name;
        const double ratio = screen->devicePixelRatio();
        const int before = paints;
        widget->windowHandle()->setScreen(screen);
        for (int i = 0; i < 20 && (paints == before || widget->devicePixelRatioF() != ratio); i++)
            QTest::qWait(10);
        EXPECT_EQ(widget->devicePixelRatioF(), ratio) << name;
        EXPECT_GT(paints, before) << "repainted on " << name;
        ASSERT_TRUE(W32SaveClientImage(window, path.c_str()));
        QImage shown = QImage(QString::fromStdString(path)).convertToFormat(QImage::Format_RGB32);
        QImage expected = SceneAt(client, ratio);
        ASSERT_EQ(shown.size(), expected.size()) << name;
        int differing = 0;
        for (int y = 0; y < shown.height(); y++)
            for (int x = 0; x < shown.width(); x++)
                differing += shown.pixel(x, y) != expected.pixel(x, y);
        EXPECT_EQ(differing, 0) << "the client area on " << name << " at ratio " << ratio;
    }
    CloseWindow(window);
}

}  // namespace
