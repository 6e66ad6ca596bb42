// Repaints that redraw only what changed: after each edit of a graph, the image painted
// through a paint context (which keeps its picture and compares the next paint's list with
// it) must equal, pixel for pixel, a whole repaint of the same calls on a fresh image, erased
// as BeginPaint used to erase, with QPainter; and whatever could leave the kept picture stale
// must make the paint whole.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/GdiGraphCalls.h"
#include "tests/win32/GdiTestSupport.h"
#include "tests/win32/LayerTestSupport.h"
#include "tests/win32/PixelDifference.h"
#include "win32/gdi.h"
#include "win32/win32_testing.h"

namespace {

class GdiEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        static int argc = 1;
        static char name[] = "gdi_damage_test";
        static char* argv[] = {name, nullptr};
        W32Init(&argc, argv);
    }
};
const ::testing::Environment* const Environment =
    ::testing::AddGlobalTestEnvironment(new GdiEnvironment);

// A graph as the program paints it: vertices with their marks, arcs with their costs.
struct SceneArc {
    int tail, head, cost;
};
struct Scene {
    int n = 0;
    int x[100] = {}, y[100] = {};
    int mark[100] = {};   // 0 none, 1 red, 2 green, 3 azure
    std::vector<SceneArc> arcs;
    bool empty = false;   // a paint that makes no call at all
    const char* note = "";   // a black text drawn after the arcs, at noteX, noteY
    int noteX = 0, noteY = 0;
    COLORREF noteBackground = 0x00FFFFFF;
};

// n vertices on a circle of the given centre and radius.
Scene CircleScene(int n, int cx, int cy, int radius)
{
    Scene s;
    s.n = n;
    const double pi = 3.141592653589793;
    for (int k = 1; k <= n; k++) {
        const double angle = 2.0 * pi * (k - 1) / n;
        s.x[k] = (int)(cx + radius * std::cos(angle));
        s.y[k] = (int)(cy - radius * std::sin(angle));
    }
    return s;
}

// Ten vertices, each with an arc to the next and to the third after it; ten-digit costs.
Scene SparseScene()
{
    Scene s = CircleScene(10, 300, 300, 250);
    int cost = 1000000000;
    for (int i = 1; i <= 10; i++) {
        s.arcs.push_back({i, i % 10 + 1, cost++});
        s.arcs.push_back({i, (i + 2) % 10 + 1, cost++});
    }
    return s;
}

Scene CompleteScene(int n)
{
    Scene s = CircleScene(n, 300, 300, 270);
    int cost = 1000000000;
    for (int i = 1; i <= n; i++)
        for (int k = 1; k <= n; k++)
            if (i != k)
                s.arcs.push_back({i, k, cost++});
    return s;
}

const GraphTools& Tools()
{
    static GraphTools tools = MakeGraphTools();
    return tools;
}

// The calls of one paint in the painting's order: the red separator, each arc's body, tip and
// red cost, then each vertex's disc in its mark's colour and its number.
void PaintScene(HDC dc, const Scene& s)
{
    if (s.empty)
        return;
    const GraphTools& tools = Tools();
    HGDIOBJ kept = SelectObject(dc, tools.arrowPen);
    MoveToEx(dc, 770, 10, nullptr);
    LineTo(dc, 770, 593);
    SelectObject(dc, kept);
    for (const SceneArc& arc : s.arcs) {
        GraphArcCall a;
        EquilateralArc(s.x[arc.tail], s.y[arc.tail], s.x[arc.head], s.y[arc.head], &a);
        MoveToEx(dc, s.x[arc.tail], s.y[arc.tail], nullptr);
        AngleArc(dc, a.circleX, a.circleY, a.radius, (float)a.startAngle, (float)a.bodySweep);
        HGDIOBJ pen = SelectObject(dc, tools.arrowPen);
        AngleArc(dc, a.circleX, a.circleY, a.radius, (float)a.tipStart, (float)a.tipSweep);
        SelectObject(dc, pen);
        char label[16];
        const int length = std::snprintf(label, sizeof label, "%d", arc.cost);
        SetTextColor(dc, 0x000000FF);
        TextOutA(dc, a.labelX, a.labelY, label, length);
        SetTextColor(dc, 0x00000000);
    }
    if (*s.note) {
        SetBkColor(dc, s.noteBackground);
        TextOutA(dc, s.noteX, s.noteY, s.note, (int)std::strlen(s.note));
        SetBkColor(dc, 0x00FFFFFF);
    }
    for (int v = 1; v <= s.n; v++) {
        const int mark = s.mark[v];
        HGDIOBJ brush = nullptr;
        if (mark >= 1 && mark <= 3) {
            brush = SelectObject(dc, tools.marks[mark - 1]);
            SetBkColor(dc, tools.markColors[mark - 1]);
        }
        Ellipse(dc, s.x[v] - 12, s.y[v] - 12, s.x[v] + 12, s.y[v] + 12);
        char text[4];
        const int length = std::snprintf(text, sizeof text, "%d", v);
        TextOutA(dc, s.x[v] - 8, s.y[v] - 8, text, length);
        if (brush) {
            SelectObject(dc, brush);
            SetBkColor(dc, 0x00FFFFFF);
        }
    }
}

const QRgb GREY = qRgb(200, 200, 200), UNDER = qRgb(40, 90, 160);
const int WIDTH = 994, HEIGHT = 630;   // whole device pixels at 1.5 too
const QRect CLIENT(0, 0, WIDTH, HEIGHT);

// How the paints of a case are made.
struct Setting {
    const char* name;
    Smoothing smoothing;
    double ratio;
    int threads, bands;
    bool finishEarly;   // the helper plans (and may draw) every chunk before release
};

void Apply(const Setting& setting)
{
    GdiSetRenderer(GdiRendererFast);
    GdiSetThreadCount(setting.threads);
    GdiSetBandCount(setting.bands);
    GdiFinishEarlyPaint(setting.finishEarly);
    if (setting.smoothing == Automatic)
        W32SetAntialiasingAuto();
    else
        W32SetAntialiasing(setting.smoothing == Antialiased ? TRUE : FALSE);
}

QImage NewImage(double ratio, QRgb fill = UNDER, int width = WIDTH, int height = HEIGHT)
{
    QImage image((int)std::ceil(width * ratio), (int)std::ceil(height * ratio), QImage::Format_RGB32);
    image.setDevicePixelRatio(ratio);
    image.fill(fill);
    return image;
}

// One paint as BeginPaint makes it: erased with grey, kept for the next. Returns how the
// release drew it.
GdiReleaseTimes PaintTracked(QImage* image, const Scene& s, const QRect& clip = CLIENT, QRgb erase = GREY)
{
    HDC dc = GdiCreatePaintContext(image, clip, erase);
    EXPECT_NE(dc, nullptr);
    if (!dc)
        return {};
    PaintScene(dc, s);
    GdiReleaseContext(dc);
    return GdiLastReleaseTimes();
}

// The same paint drawn whole the plain way: the clip erased with QPainter, then every call.
void PaintWhole(QImage* image, const Scene& s, const QRect& clip = CLIENT, QRgb erase = GREY)
{
    {
        QPainter painter(image);
        painter.fillRect(clip, QColor(erase));
    }
    HDC dc = GdiCreateImageContext(image, clip);
    PaintScene(dc, s);
    GdiReleaseContext(dc);
}

// The first pixel where two images differ, or an empty text.
std::string Difference(const QImage& got, const QImage& want)
{
    if (got.size() != want.size())
        return "sizes differ";
    std::vector<uint32_t> a(got.width() * got.height()), b(a.size());
    for (int y = 0; y < got.height(); y++) {
        std::memcpy(a.data() + (size_t)y * got.width(), got.constScanLine(y), got.width() * 4);
        std::memcpy(b.data() + (size_t)y * got.width(), want.constScanLine(y), got.width() * 4);
    }
    return FirstPixelDifference(a, b, got.width(), got.height());
}

enum Expect { Partial, Whole, Either };

// One step of a sequence: an edit of the scene, the clip the paint takes, how it must be drawn.
struct Step {
    const char* what;
    std::function<void(Scene&)> edit;
    Expect expect;
    QRect clip = CLIENT;
};

// Runs the steps from the scene on one image and checks each picture against a whole repaint
// of a fresh image that went through the same clips (the pixels outside a clip are the last
// ones a paint left there).
void RunSequence(const Setting& setting, Scene scene, const std::vector<Step>& steps)
{
    Apply(setting);
    QImage image = NewImage(setting.ratio), want = NewImage(setting.ratio);
    for (const Step& step : steps) {
        SCOPED_TRACE(std::string(setting.name) + ": " + step.what);
        step.edit(scene);
        const GdiReleaseTimes times = PaintTracked(&image, scene, step.clip);
        PaintWhole(&want, scene, step.clip);
        ASSERT_EQ(Difference(image, want), "");
        if (step.expect == Partial) {
            EXPECT_EQ(times.redraw, GdiRedrawPartial);
            EXPECT_LT(times.redrawnShare, 0.3);
        } else if (step.expect == Whole) {
            EXPECT_NE(times.redraw, GdiRedrawPartial);
        }
    }
    RestoreGdiDefaults();
}

const Setting SETTINGS[] = {
    {"aliased, 1, one thread", Aliased, 1.0, 1, 0, false},
    {"antialiased, 1, one thread", Antialiased, 1.0, 1, 0, false},
    {"automatic, 1, four threads in three bands", Automatic, 1.0, 4, 3, false},
    {"aliased, 1, two threads finishing early", Aliased, 1.0, 2, 0, true},
    {"aliased, 2, two threads", Aliased, 2.0, 2, 0, false},
    {"antialiased, 2, four threads in three bands", Antialiased, 2.0, 4, 3, true},
    {"automatic, 2, one thread", Automatic, 2.0, 1, 0, false},
    {"automatic, 1.5, two threads", Automatic, 1.5, 2, 0, false},
};

void Nothing(Scene&) {}

const QRect PART(40, 60, 500, 420);   // a clip whose edges are whole device pixels at 1.5 too

}  // namespace

TEST(GdiDamage, EditsOfAGraphRepaintAsWholeRepaintsDo)
{
    const std::vector<Step> steps = {
        {"the first paint", Nothing, Whole},
        {"the same picture again", Nothing, Partial},
        {"a vertex turned red", [](Scene& s) { s.mark[3] = 1; }, Partial},
        {"the vertex turned azure", [](Scene& s) { s.mark[3] = 3; }, Partial},
        {"the vertex unmarked", [](Scene& s) { s.mark[3] = 0; }, Partial},
        {"a vertex moved a pixel", [](Scene& s) { s.x[5]++; }, Partial},
        {"the vertex moved a pixel down", [](Scene& s) { s.y[5]++; }, Partial},
        {"the vertex moved far", [](Scene& s) { s.x[5] -= 150; s.y[5] += 80; }, Either},
        {"an arc added", [](Scene& s) { s.arcs.push_back({2, 7, 55}); }, Partial},
        {"an arc removed", [](Scene& s) { s.arcs.erase(s.arcs.begin() + 3); }, Partial},
        {"an arc inserted among the others", [](Scene& s) { s.arcs.insert(s.arcs.begin() + 5, {9, 4, 1234567}); },
         Partial},
        {"a cost one digit shorter", [](Scene& s) { s.arcs[6].cost = 100000000; }, Partial},
        // Only the texts' bytes or colour pair differ: their commands are alike.
        {"a cost's last digit changed", [](Scene& s) { s.arcs[12].cost += 1; }, Partial},
        {"a text after the arcs",
         [](Scene& s) {
             s.note = "1000000000";
             s.noteX = 390;
             s.noteY = 20;
         },
         Partial},
        {"that text on another background", [](Scene& s) { s.noteBackground = 0x0000FF00; }, Partial},
        // Its colour pair has the same place in either list, and every command is alike.
        {"that text on a third background", [](Scene& s) { s.noteBackground = 0x00FF8000; }, Partial},
        {"the text on white again", [](Scene& s) { s.noteBackground = 0x00FFFFFF; }, Partial},
        {"the text gone", [](Scene& s) { s.note = ""; }, Partial},
        {"two vertices marked at once", [](Scene& s) { s.mark[1] = 2; s.mark[8] = 1; }, Partial},
        // The glyphs of J, j, f and _ reach out of their cells in the default font.
        {"a text whose ink leaves its cells, over a vertex",
         [](Scene& s) {
             s.note = "Jjf_";
             s.noteX = s.x[1] - 10;
             s.noteY = s.y[1] - 4;
         },
         Either},
        {"that text moved a pixel", [](Scene& s) { s.noteX++; }, Whole},
        {"the vertex under that text marked", [](Scene& s) { s.mark[1] = 1; }, Partial},
        {"a completely different picture", [](Scene& s) { s = CompleteScene(12); }, Whole},
        {"back to the graph", [](Scene& s) { s = SparseScene(); }, Whole},
        {"an empty paint", [](Scene& s) { s.empty = true; }, Either},
        {"the graph after the empty paint", [](Scene& s) { s.empty = false; }, Either},
        {"a smaller clip", Nothing, Whole, PART},
        {"a vertex marked in the smaller clip", [](Scene& s) { s.mark[4] = 1; }, Partial, PART},
        {"the whole client again", Nothing, Whole},
        {"a vertex marked in the whole client", [](Scene& s) { s.mark[4] = 0; }, Partial},
    };
    for (const Setting& setting : SETTINGS)
        RunSequence(setting, SparseScene(), steps);
}

// The largest graph: a selected vertex and a changed cost redraw a few tiles of it.
TEST(GdiDamage, TheLargestGraphRedrawsASelectionOrACostInAFewTiles)
{
    const std::vector<Step> steps = {
        {"the first paint", Nothing, Whole},
        {"a vertex selected", [](Scene& s) { s.mark[40] = 1; }, Partial},
        {"a cost changed", [](Scene& s) { s.arcs[4000].cost = 7; }, Partial},
        {"a cost's last digit changed", [](Scene& s) { s.arcs[5000].cost += 1; }, Partial},
        {"the vertex unselected", [](Scene& s) { s.mark[40] = 0; }, Partial},
        // Found too different while the calls are recorded: erased then, and drawn whole,
        // the helper drawing as the calls go on.
        {"every vertex moved a pixel",
         [](Scene& s) {
             for (int v = 1; v <= s.n; v++)
                 s.x[v]++;
         },
         Whole},
        {"a vertex selected after that", [](Scene& s) { s.mark[7] = 1; }, Partial},
    };
    const Setting settings[] = {
        {"automatic (aliased), 1, two threads", Automatic, 1.0, 2, 0, false},
        {"antialiased, 1, one thread", Antialiased, 1.0, 1, 0, false},
        {"automatic (aliased), 2, two threads", Automatic, 2.0, 2, 0, false},
        {"aliased, 1, two threads in two bands finishing early", Aliased, 1.0, 2, 2, true},
    };
    for (const Setting& setting : settings)
        RunSequence(setting, CompleteScene(99), steps);
}

// While the calls are recorded, with two threads, the helper plans the chunks of a change
// that looks large but may not draw them before the paint is erased: an arc turned to another
// head across the circle marks many tiles at once, so the chunks from there on are planned,
// and the paint is still redrawn in part. In the first chunk, or in the fourth, after the
// helper was left idle (the chunks before take the paint's mode then, whatever the list's
// storage held from an earlier paint that the helper drew). Antialiased, a chunk drawn over
// the kept picture would blend twice.
TEST(GdiDamage, AChangeThatLooksLargeAtFirstIsPlannedAheadAndStillRedrawnInPart)
{
    const Setting settings[] = {
        {"antialiased, 1, two threads finishing early", Antialiased, 1.0, 2, 0, true},
        {"aliased, 2, two threads finishing early", Aliased, 2.0, 2, 0, true},
        {"automatic (aliased), 1, two threads", Automatic, 1.0, 2, 0, false},
    };
    struct Turn {
        size_t arc;
        int head, to;
    };
    const Turn turns[] = {{50, 52, 60}, {940, 60, 70}};   // arcs 1 -> 52 and 10 -> 60
    for (const Setting& setting : settings)
        for (const Turn& turn : turns) {
            SCOPED_TRACE(std::string(setting.name) + ", arc " + std::to_string(turn.arc));
            Apply(setting);
            Scene scene = CompleteScene(99);
            QImage image = NewImage(setting.ratio), want = NewImage(setting.ratio);
            PaintTracked(&image, scene);
            PaintTracked(&image, scene);   // the first paint's list storage is the next one's
            ASSERT_EQ(scene.arcs[turn.arc].head, turn.head);
            scene.arcs[turn.arc].head = turn.to;
            const GdiReleaseTimes times = PaintTracked(&image, scene);
            PaintWhole(&want, scene);
            ASSERT_EQ(Difference(image, want), "");
            EXPECT_EQ(times.redraw, GdiRedrawPartial);
            // Its release times are its own, not those of the whole paint before it,
            // whose bands passed over thousands of hidden labels.
            EXPECT_EQ(times.hiddenTexts, 0u);
            if (setting.finishEarly) {
                EXPECT_GT(times.plannedEarly, 0.5);
            }
            RestoreGdiDefaults();
        }
}

// Found too different while the calls are recorded, wherever that is: from an arc on, the
// arcs are drawn in the reverse order, so the lists do not agree again; the arc steps a quarter of a chunk
// of commands (some 1024) at a time through the list, so the paint is given up at each chunk
// in turn. The chunks before were planned and not drawn; once the paint is erased the helper
// draws them all, and the rest as the calls go on (finishing early, every full chunk is
// drawn before release, so a change in the list's first half is drawn early in part; a
// change in the last chunk is found at release).
TEST(GdiDamage, AGiveUpAtAnyChunkWhileRecordingDrawsTheWholePicture)
{
    const Setting settings[] = {
        {"aliased, 1, two threads in two bands finishing early", Aliased, 1.0, 2, 2, true},
        {"antialiased, 1, two threads finishing early", Antialiased, 1.0, 2, 0, true},
        {"aliased, 2, four threads in three bands finishing early", Aliased, 2.0, 4, 3, true},
        {"automatic, 1, two threads", Automatic, 1.0, 2, 0, false},
        {"aliased, 1, one thread", Aliased, 1.0, 1, 0, false},
    };
    // 2256 arcs, some four commands each, a paint large enough for bands antialiased (drawn
    // aliased at scale 1 it is small, and takes two bands by asking).
    const Scene before = CompleteScene(48);
    const size_t step = 64;
    for (const Setting& setting : settings)
        for (size_t first = 0; first < before.arcs.size(); first += step) {
            SCOPED_TRACE(std::string(setting.name) + ", from arc " + std::to_string(first));
            Apply(setting);
            QImage image = NewImage(setting.ratio), want = NewImage(setting.ratio);
            PaintTracked(&image, before);
            Scene after = before;
            std::reverse(after.arcs.begin() + first, after.arcs.end());
            const GdiReleaseTimes times = PaintTracked(&image, after);
            PaintWhole(&want, after);
            ASSERT_EQ(Difference(image, want), "");
            EXPECT_EQ(times.redraw, GdiRedrawDifferent);
            if (first < before.arcs.size() / 2) {
                EXPECT_GT(times.compared, 0.0);   // given up while recording
            }
            if (setting.finishEarly && first < before.arcs.size() / 2) {
                EXPECT_GT(times.drawnEarly, 0.0);
            }
            RestoreGdiDefaults();
        }
}

// A change spread over the picture is given up by its pace within the first tenth or so of
// the list, not where it first fails to resync (the moved vertex's own row of arcs, half-way):
// a vertex across the circle from the first ones moved, each vertex's row of arcs has one
// long arc that follows it. The helper then draws the rest as the calls go on.
TEST(GdiDamage, AChangeSpreadOverThePictureIsGivenUpEarly)
{
    Apply({"aliased, 1, two threads finishing early", Aliased, 1.0, 2, 0, true});
    Scene scene = CompleteScene(99);
    QImage image = NewImage(1.0), want = NewImage(1.0);
    PaintTracked(&image, scene);
    scene.x[50] += 2;
    const GdiReleaseTimes times = PaintTracked(&image, scene);
    PaintWhole(&want, scene);
    ASSERT_EQ(Difference(image, want), "");
    EXPECT_EQ(times.redraw, GdiRedrawDifferent);
    EXPECT_GT(times.compared, 0.0);
    EXPECT_LT(times.compared, 0.15);
    EXPECT_GT(times.drawnEarly, 0.8);
    RestoreGdiDefaults();
}

namespace {

// What may happen to the image, or the paint, between a paint and the next.
struct Interference {
    const char* what;
    std::function<void(QImage*)> between;
    QRgb erase = GREY;
    Smoothing smoothing = Aliased;
};

}  // namespace

// Whatever else touches the image, or a paint that is not comparable, makes the next paint
// whole; the one after it may again redraw in part.
TEST(GdiDamage, AnotherWriterOrAnotherKindOfPaintMakesTheNextPaintWhole)
{
    const Interference cases[] = {
        {"a pixel set inside the clip", [](QImage* image) { image->setPixel(700, 500, qRgb(1, 2, 3)); }},
        {"QPainter drawing inside the clip",
         [](QImage* image) {
             QPainter painter(image);
             painter.fillRect(QRect(650, 450, 30, 30), Qt::magenta);
         }},
        {"the image filled", [](QImage* image) { image->fill(Qt::yellow); }},
        {"a plain context drawing",
         [](QImage* image) {
             HDC dc = GdiCreateImageContext(image, CLIENT);
             MoveToEx(dc, 600, 600, nullptr);
             LineTo(dc, 700, 610);
             GdiReleaseContext(dc);
         }},
        {"a QPainter-path context drawing",
         [](QImage* image) {
             GdiSetRenderer(GdiRendererQPainter);
             HDC dc = GdiCreateImageContext(image, CLIENT);
             Ellipse(dc, 600, 500, 640, 540);
             GdiReleaseContext(dc);
             GdiSetRenderer(GdiRendererFast);
         }},
        {"the image resized", [](QImage* image) { *image = NewImage(1.0, UNDER, WIDTH + 10, HEIGHT); }},
        {"the image replaced by one of the same size", [](QImage* image) { *image = NewImage(1.0, Qt::cyan); }},
        {"another erase colour", [](QImage*) {}, qRgb(255, 255, 255)},
        {"antialiasing turned on", [](QImage*) {}, GREY, Antialiased},
    };
    for (const Interference& c : cases) {
        SCOPED_TRACE(c.what);
        Apply({"", Aliased, 1.0, 2, 0, false});
        Scene scene = SparseScene();
        QImage image = NewImage(1.0);
        PaintTracked(&image, scene);
        c.between(&image);
        QImage want = image.copy();
        if (c.smoothing == Antialiased)
            W32SetAntialiasing(TRUE);
        scene.mark[2] = 1;
        const GdiReleaseTimes times = PaintTracked(&image, scene, CLIENT, c.erase);
        PaintWhole(&want, scene, CLIENT, c.erase);
        EXPECT_NE(times.redraw, GdiRedrawPartial);
        ASSERT_EQ(Difference(image, want), "");
        scene.mark[2] = 0;
        EXPECT_EQ(PaintTracked(&image, scene, CLIENT, c.erase).redraw, GdiRedrawPartial);
        PaintWhole(&want, scene, CLIENT, c.erase);
        EXPECT_EQ(Difference(image, want), "");
    }
    RestoreGdiDefaults();
}

// A pixel read in the middle of a paint draws what was called so far: the image then holds
// more than one list (here a disc the next paint no longer draws), and the next paint is whole.
TEST(GdiDamage, APixelReadInTheMiddleOfAPaintMakesTheNextPaintWhole)
{
    Apply({"", Antialiased, 1.0, 1, 0, false});
    Scene scene = SparseScene();
    QImage image = NewImage(1.0), want = NewImage(1.0);
    PaintTracked(&image, scene);
    scene.mark[6] = 2;
    HDC dc = GdiCreatePaintContext(&image, CLIENT, GREY);
    ASSERT_NE(dc, nullptr);
    Ellipse(dc, 600, 500, 640, 540);
    EXPECT_EQ(W32GetPixel(dc, 5, 5), 0x00C8C8C8u);   // erased, with all that came before
    PaintScene(dc, scene);
    GdiReleaseContext(dc);
    {
        QPainter painter(&want);
        painter.fillRect(CLIENT, QColor(GREY));
    }
    HDC plain = GdiCreateImageContext(&want, CLIENT);
    Ellipse(plain, 600, 500, 640, 540);
    PaintScene(plain, scene);
    GdiReleaseContext(plain);
    ASSERT_EQ(Difference(image, want), "");
    scene.mark[6] = 0;
    EXPECT_NE(PaintTracked(&image, scene).redraw, GdiRedrawPartial);
    PaintWhole(&want, scene);
    EXPECT_EQ(Difference(image, want), "");
    RestoreGdiDefaults();
}

// Each image keeps its own picture: paints of two images in turn, each of another graph,
// redraw in part.
TEST(GdiDamage, TwoImagesPaintedInTurnKeepTheirOwnPictures)
{
    Apply({"", Aliased, 1.0, 1, 0, false});
    Scene scenes[2] = {SparseScene(), CompleteScene(9)};
    QImage images[2] = {NewImage(1.0), NewImage(1.0)}, wants[2] = {NewImage(1.0), NewImage(1.0)};
    for (int round = 0; round < 3; round++)
        for (int k = 0; k < 2; k++) {
            SCOPED_TRACE("round " + std::to_string(round) + ", image " + std::to_string(k));
            scenes[k].mark[1 + round] = 1;
            const GdiReleaseTimes times = PaintTracked(&images[k], scenes[k]);
            EXPECT_EQ(times.redraw == GdiRedrawPartial, round > 0);
            PaintWhole(&wants[k], scenes[k]);
            EXPECT_EQ(Difference(images[k], wants[k]), "");
        }
    RestoreGdiDefaults();
}

// With tracking off every paint is whole and nothing is kept; on again, the first paint is
// whole and the next ones may be partial.
TEST(GdiDamage, TrackingOffDrawsEveryPaintWhole)
{
    Apply({"", Aliased, 1.0, 1, 0, false});
    Scene scene = SparseScene();
    QImage image = NewImage(1.0), want = NewImage(1.0);
    PaintTracked(&image, scene);
    GdiSetDamageTracking(false);
    EXPECT_EQ(PaintTracked(&image, scene).redraw, GdiRedrawUntracked);
    EXPECT_EQ(PaintTracked(&image, scene).redraw, GdiRedrawUntracked);
    GdiSetDamageTracking(true);
    EXPECT_EQ(PaintTracked(&image, scene).redraw, GdiRedrawNoPicture);
    scene.mark[1] = 1;
    EXPECT_EQ(PaintTracked(&image, scene).redraw, GdiRedrawPartial);
    PaintWhole(&want, scene);
    EXPECT_EQ(Difference(image, want), "");
    RestoreGdiDefaults();
}

// A clip whose edges fall between device pixels, or that leaves the image, gets no paint
// context: QPainter's erase of it would not cover the device pixels the fast path fills.
TEST(GdiDamage, APaintContextNeedsAClipOnWholeDevicePixels)
{
    QImage image = NewImage(1.5);
    EXPECT_EQ(GdiCreatePaintContext(&image, QRect(1, 0, 100, 100), GREY), nullptr);
    EXPECT_EQ(GdiCreatePaintContext(&image, QRect(0, 0, 101, 100), GREY), nullptr);
    EXPECT_EQ(GdiCreatePaintContext(&image, QRect(0, 0, WIDTH + 2, 100), GREY), nullptr);   // leaves it
    GdiSetRenderer(GdiRendererQPainter);
    EXPECT_EQ(GdiCreatePaintContext(&image, QRect(0, 0, 100, 100), GREY), nullptr);
    GdiSetRenderer(GdiRendererFast);
    HDC dc = GdiCreatePaintContext(&image, QRect(2, 0, 100, 100), GREY);
    ASSERT_NE(dc, nullptr);
    GdiReleaseContext(dc);
    EXPECT_EQ(image.pixel(3, 0), GREY);
    EXPECT_EQ(image.pixel(2, 0), UNDER);   // device column 2 lies left of the clip's 3
    EXPECT_EQ(image.pixel(152, 149), GREY);
    EXPECT_EQ(image.pixel(153, 149), UNDER);
}


namespace {

// A class window whose WM_PAINT paints the scene, as the program's paints the graph.
Scene windowScene;

LRESULT SceneProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message != WM_PAINT)
        return DefWindowProcA(hwnd, message, wParam, lParam);
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    PaintScene(dc, windowScene);
    EndPaint(hwnd, &ps);
    return 0;
}

// The window's client area, through a file of this process's own (the suite may run in
// several trees at once).
QImage ClientOf(HWND window)
{
    const QByteArray path =
        (QDir::tempPath() + "/gdi_damage_test-" + QString::number(QCoreApplication::applicationPid()) + ".png")
            .toLocal8Bit();
    EXPECT_TRUE(W32SaveClientImage(window, path.constData()));
    const QImage image = QImage(QString::fromLocal8Bit(path)).convertToFormat(QImage::Format_RGB32);
    QFile::remove(QString::fromLocal8Bit(path));
    return image;
}

}  // namespace

// The program's own paints: after each edit it invalidates its drawing area with erase, and
// the window shows what a whole repaint of that area shows, over what the first paint left
// outside it.
TEST(GdiDamage, AWindowsInvalidatedAreaShowsWhatAWholeRepaintShows)
{
    RestoreGdiDefaults();
    WNDCLASSEXA wc = {};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = SceneProc;
    wc.hbrBackground = (HBRUSH)(uintptr_t)(COLOR_SCROLLBAR + 1);
    wc.lpszClassName = "GdiDamageScene";
    ASSERT_NE(RegisterClassExA(&wc), 0);
    windowScene = SparseScene();
    HWND window = CreateWindowExA(0, "GdiDamageScene", "scene", WS_OVERLAPPED | WS_SYSMENU, 0, 0,
                                  1000, 660, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    ShowAndWait(window);
    const QImage first = ClientOf(window);
    const RECT area = {0, 0, 770, 650};
    const QRect areaRect = QRect(0, 0, 770, 650).intersected(first.rect());
    struct Edit {
        const char* what;
        std::function<void(Scene&)> edit;
        bool partial;
    };
    const Edit edits[] = {
        {"the area painted first", Nothing, false},
        {"a vertex selected", [](Scene& s) { s.mark[2] = 1; }, true},
        {"an arc added", [](Scene& s) { s.arcs.push_back({3, 8, 42}); }, true},
        {"the vertex unselected", [](Scene& s) { s.mark[2] = 0; }, true},
    };
    for (const Edit& e : edits) {
        SCOPED_TRACE(e.what);
        e.edit(windowScene);
        InvalidateRect(window, &area, TRUE);
        W32ProcessEvents();
        EXPECT_EQ(GdiLastReleaseTimes().redraw == GdiRedrawPartial, e.partial);
        QImage want = first.copy();
        PaintWhole(&want, windowScene, areaRect);
        EXPECT_EQ(Difference(ClientOf(window), want), "");
    }
    // A paint of the whole client, then the area again: each whole, as it has another clip.
    W32RepaintNow(window);
    EXPECT_NE(GdiLastReleaseTimes().redraw, GdiRedrawPartial);
    InvalidateRect(window, &area, TRUE);
    W32ProcessEvents();
    EXPECT_NE(GdiLastReleaseTimes().redraw, GdiRedrawPartial);
    QImage want = first.copy();
    PaintWhole(&want, windowScene, first.rect());
    EXPECT_EQ(Difference(ClientOf(window), want), "");
    CloseWindow(window);
}

namespace {

// Discs whose colours the edits change, each amid probes: commands of every kind whose
// edges step a pixel at a time across the edges of the tiles the disc's change marks, on
// all four sides: lines of three pens, small discs, texts whose ink stays in their cells and
// one whose ink leaves them, whole small circles, and arcs of wide circles passing by the
// disc, turned towards it or away (their circle meets its tiles, their pixels do not), one
// of them over many rows of tiles.
struct ProbeScene {
    struct Disc {
        int x, y;
        COLORREF color;
    };
    Disc discs[3] = {{120, 120, 0x00000000}, {400, 300, 0x00000000}, {46, 66, 0x00000000}};
    bool lineFirst = false;   // a line before everything, moving the rest in the list
    int moved = 0;            // one probe of the second disc moved by this many pixels
    int down = 0;             // every probe moved down by this many pixels
    bool awayRed = false;     // one arc away from the second disc in another colour
};

const int PROBE_REACH = 36;

void PaintProbes(HDC dc, const ProbeScene& s)
{
    static const HPEN pens[3] = {CreatePen(PS_SOLID, 1, 0x00402010), CreatePen(PS_SOLID, 3, 0x00108040),
                                 CreatePen(PS_SOLID, 8, 0x00A0A0A0)};
    static const HBRUSH discBrush = CreateSolidBrush(0x0000C0FF);
    static const HPEN red = CreatePen(PS_SOLID, 3, 0x000000FF);
    const double pi = 3.141592653589793;
    HGDIOBJ kept = SelectObject(dc, pens[0]);
    if (s.lineFirst) {
        MoveToEx(dc, 380, 290, nullptr);
        LineTo(dc, 420, 291);
    }
    auto arc = [&](int cx, int cy, int r, double start, double sweep) {
        MoveToEx(dc, (int)std::lround(cx + r * std::cos(start * pi / 180)),
                 (int)std::lround(cy - r * std::sin(start * pi / 180)), nullptr);
        AngleArc(dc, cx, cy, (DWORD)r, (float)start, (float)sweep);
    };
    for (int k = 0; k < 3; k++) {
        const int x = s.discs[k].x, y = s.discs[k].y + s.down;
        for (int d = -PROBE_REACH; d <= PROBE_REACH; d++) {
            SelectObject(dc, pens[(d + PROBE_REACH) % 3]);
            const int m = k == 1 && d == 5 ? s.moved : 0;
            MoveToEx(dc, x - 5, y + d + m, nullptr);
            LineTo(dc, x + 5, y + d + m);
            MoveToEx(dc, x + d, y - 5, nullptr);
            LineTo(dc, x + d, y + 5);
            Ellipse(dc, x + d - 2, y + d - 2, x + d + 2, y + d + 2);
            Ellipse(dc, x + d - 2, y - d - 2, x + d + 2, y - d + 2);
            TextOutA(dc, x + d, y + 20, "7", 1);
            TextOutA(dc, x - 26, y + d, "41", 2);
            TextOutA(dc, x + 25, y + d, "j", 1);   // its ink leaves its cell
            arc(x + d, y + 14, 3, 0, 360);
            arc(x + 2, y + d, 3, 0, 360);
            arc(x + d + 150, y, 150, 170, 20);   // towards the disc
            if (k == 1 && d == 7 && s.awayRed)
                SelectObject(dc, red);
            arc(x + d - 150, y + d, 150, 170, 20);   // away from it
            if (d % 12 == 0)
                arc(x + 250, y + d, 250, 150, 60);   // over many rows
        }
    }
    SelectObject(dc, kept);
    // The colours the edits give the discs (objects never change).
    static const COLORREF colors[2] = {0x000000FF, 0x0000FF00};
    static const HBRUSH brushes[2] = {CreateSolidBrush(colors[0]), CreateSolidBrush(colors[1])};
    for (const ProbeScene::Disc& disc : s.discs) {
        HBRUSH brush = discBrush;
        for (int k = 0; k < 2; k++)
            if (disc.color == colors[k])
                brush = brushes[k];
        HGDIOBJ was = SelectObject(dc, brush);
        Ellipse(dc, disc.x - 6, disc.y - 6, disc.x + 6, disc.y + 6);
        SelectObject(dc, was);
    }
}

}  // namespace

// The redraw passes over the commands whose boxes, kept from the redraws before, miss its
// tiles: it draws the same commands in the same rectangles as the redraw that tests every
// command, whatever the damage was when the boxes were made (another place, another clip,
// the list moved by a command added or removed before them), and tests fewer.
TEST(GdiDamage, KeptBoxesPassOverOnlyWhatTestingEveryCommandWouldNotDraw)
{
    // How a step is drawn; Fewer: in part, with boxes kept for the list, so that under half
    // the commands are tested where one place changed (fewer for two places, whose union
    // spans more).
    enum Drawn { First, Cold, Fewer, Different };
    struct ProbeStep {
        const char* what;
        std::function<void(ProbeScene&)> edit;
        Drawn drawn;
        QRect clip = CLIENT;
    };
    const std::vector<ProbeStep> steps = {
        {"the first paint", [](ProbeScene&) {}, First},
        {"the first disc red", [](ProbeScene& s) { s.discs[0].color = 0x000000FF; }, Cold},
        {"the first disc back", [](ProbeScene& s) { s.discs[0].color = 0; }, Fewer},
        {"the second disc green", [](ProbeScene& s) { s.discs[1].color = 0x0000FF00; }, Fewer},
        {"the first disc red again", [](ProbeScene& s) { s.discs[0].color = 0x000000FF; }, Fewer},
        {"a line first", [](ProbeScene& s) { s.lineFirst = true; }, Fewer},
        {"the second disc back, after the line", [](ProbeScene& s) { s.discs[1].color = 0; }, Fewer},
        {"a probe moved a pixel", [](ProbeScene& s) { s.moved = 1; }, Fewer},
        {"the probe moved back, the first disc back",
         [](ProbeScene& s) {
             s.moved = 0;
             s.discs[0].color = 0;
         },
         Fewer},
        {"the line gone", [](ProbeScene& s) { s.lineFirst = false; }, Fewer},
        {"the second disc green again", [](ProbeScene& s) { s.discs[1].color = 0x0000FF00; }, Fewer},
        // Its circle passes through the disc's tiles, its pixels far from them.
        {"the second disc back, an arc away from it red",
         [](ProbeScene& s) {
             s.discs[1].color = 0;
             s.awayRed = true;
         },
         Fewer},
        {"the third disc red", [](ProbeScene& s) { s.discs[2].color = 0x000000FF; }, Fewer},
        // Too many commands differ: drawn whole, the picture kept without boxes.
        {"every probe moved down a pixel", [](ProbeScene& s) { s.down = 1; }, Different},
        {"the first disc red, over the moved probes", [](ProbeScene& s) { s.discs[0].color = 0x000000FF; }, Cold},
        {"the first disc back over them", [](ProbeScene& s) { s.discs[0].color = 0; }, Fewer},
        {"a smaller clip", [](ProbeScene&) {}, First, PART},
        {"the third disc back, at the clip's corner", [](ProbeScene& s) { s.discs[2].color = 0; }, Cold, PART},
        {"the third disc red again", [](ProbeScene& s) { s.discs[2].color = 0x000000FF; }, Fewer, PART},
        {"the first disc red in the smaller clip", [](ProbeScene& s) { s.discs[0].color = 0x000000FF; }, Fewer,
         PART},
    };
    // At scale 3 the edges of the circles' boxes are whole, as at 1; at 1.5 and 2 they never are.
    std::vector<Setting> settings(std::begin(SETTINGS), std::end(SETTINGS));
    settings.push_back({"aliased, 3, one thread", Aliased, 3.0, 1, 0, false});
    for (const Setting& setting : settings) {
        Apply(setting);
        ProbeScene scene;
        QImage kept = NewImage(setting.ratio), tested = NewImage(setting.ratio), want = NewImage(setting.ratio);
        for (const ProbeStep& step : steps) {
            SCOPED_TRACE(std::string(setting.name) + ": " + step.what);
            step.edit(scene);
            // The same paint with kept boxes, then testing every command, each on its image.
            GdiReleaseTimes times[2];
            QImage* images[2] = {&kept, &tested};
            for (int k = 0; k < 2; k++) {
                GdiSetRedrawBoxes(k == 0);
                HDC dc = GdiCreatePaintContext(images[k], step.clip, GREY);
                ASSERT_NE(dc, nullptr);
                PaintProbes(dc, scene);
                GdiReleaseContext(dc);
                times[k] = GdiLastReleaseTimes();
            }
            GdiSetRedrawBoxes(true);
            {
                QPainter painter(&want);
                painter.fillRect(step.clip, QColor(GREY));
            }
            HDC plain = GdiCreateImageContext(&want, step.clip);
            PaintProbes(plain, scene);
            GdiReleaseContext(plain);
            ASSERT_EQ(Difference(kept, want), "");
            ASSERT_EQ(Difference(tested, want), "");
            EXPECT_EQ(times[0].redraw, times[1].redraw);
            EXPECT_EQ(times[0].damageRects, times[1].damageRects);
            EXPECT_EQ(times[0].redrawnCommands, times[1].redrawnCommands);
            EXPECT_EQ(times[0].redrawnDigest, times[1].redrawnDigest);
            switch (step.drawn) {
            case First:
                EXPECT_EQ(times[0].redraw, GdiRedrawNoPicture);
                break;
            case Different:
                EXPECT_EQ(times[0].redraw, GdiRedrawDifferent);
                break;
            case Cold:
            case Fewer: {
                ASSERT_EQ(times[0].redraw, GdiRedrawPartial);
                EXPECT_GT(times[0].redrawnCommands, 100u);
                const size_t every = times[1].redrawTested;
                if (step.drawn == Cold) {
                    EXPECT_EQ(times[0].redrawTested, every);
                } else {
                    EXPECT_LT(times[0].redrawTested, times[0].damageRects == 1 ? every / 2 : every);
                }
                break;
            }
            }
        }
        RestoreGdiDefaults();
    }
}
