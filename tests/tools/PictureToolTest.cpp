// corvalen-picture run as its own process. Its PNG is compared pixel for pixel with the
// main window's own graph area, painted here in the test by the shell for the same graph;
// its SVG is rendered back by Qt SVG and by rsvg-convert and compared with its PNG, and its
// elements are checked against the worked arc example. Run once at the screen's own pixel
// ratio and once with QT_SCALE_FACTOR=2, where the tool paints with --scale 2.
#include <gtest/gtest.h>

#include <math.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>
#include <vector>

#include <QGuiApplication>
#include <QFontInfo>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <QWidget>
#include <QXmlStreamReader>

#include "app/Shell.h"
#include "win32/win32_testing.h"
#include "draw/PaintGraph.h"
#include "graph/GraphStore.h"
#include "tests/tools/ToolRun.h"

namespace {

const std::string TOOL = PICTURE_TOOL;
const QRgb BACKGROUND = qRgb(200, 200, 200);   // the window's class background

// The pixel ratio this run paints at: the test's screen scale.
double Scale()
{
    QByteArray factor = qgetenv("QT_SCALE_FACTOR");
    return factor.isEmpty() ? 1.0 : factor.toDouble();
}

std::string ScaleText()
{
    return QString::number(Scale()).toStdString();
}

class PictureTest : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        static int argc = 1;
        static char name[] = "tools_picture_test";
        static char* argv[] = {name, nullptr};
        // The shell starts in a folder without a start-up file: the empty graph.
        ScratchDir empty;
        char here[4096];
        ASSERT_NE(getcwd(here, sizeof here), nullptr);
        ASSERT_EQ(chdir(empty.Dir().c_str()), 0);
        W32Init(&argc, argv);
        ASSERT_NE(StartShell((HINSTANCE)1, SW_SHOWNORMAL), nullptr);
        ASSERT_EQ(chdir(here), 0);
    }
    void TearDown() override { W32SetAntialiasingAuto(); }

    std::string Write(const std::string& text)
    {
        std::string path = dir.Path("g" + std::to_string(count++) + ".txt");
        WriteTextFile(path, text);
        return path;
    }

    // The main window's client area after a repaint of its graph area, as the screen shows it.
    QImage WindowPicture(const std::string& file, bool startup, const char* antialias)
    {
        EXPECT_TRUE(ReadHere(file, startup));
        if (strcmp(antialias, "on") == 0)
            W32SetAntialiasing(TRUE);
        else if (strcmp(antialias, "off") == 0)
            W32SetAntialiasing(FALSE);
        else
            W32SetAntialiasingAuto();
        InvalidateRect(MainWindow, &DrawingArea, TRUE);
        std::string png = dir.Path("window.png");
        EXPECT_TRUE(W32SaveClientImage(MainWindow, png.c_str()));
        return QImage(QString::fromStdString(png)).convertToFormat(QImage::Format_RGB32);
    }

    QImage ToolPicture(const std::vector<std::string>& args, const std::string& out)
    {
        ToolResult r = RunTool(TOOL, args);
        EXPECT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(r.err, "");
        return QImage(QString::fromStdString(out)).convertToFormat(QImage::Format_RGB32);
    }

    ScratchDir dir;
    int count = 0;
};

// Cost labels in both directions, ten-digit costs, a removed vertex, a vertex at the edge.
const char MIXED[] =
    "5\n6\n1 2 5\n2 1 7\n1 4 1073741822\n4 5 12\n5 1 999\n2 4 3\n"
    "1 100 100\n2 300 100\n4 420 380\n5 740 600\n";

struct WindowCase {
    const char* name;
    std::string text;
    bool startup;
};

std::string Sample()
{
    return ReadTextFile(std::string(SOURCE_DIR) + "/examples/Corvalen.in");
}

// At the window's pixel ratio, the PNG is the window's graph area pixel for pixel, as far
// as the screen shows it: left of the panel, above the status bar.
TEST_F(PictureTest, PngIsTheWindowsGraphArea)
{
    std::vector<WindowCase> cases = {{"sample at start-up", Sample(), true},
                                     {"mixed", MIXED, false},
                                     {"complete", CompleteGraphText(true), false}};
    QWidget* status = static_cast<QWidget*>(W32Widget(StatusBar));
    ASSERT_NE(status, nullptr);
    int shownRows = (int)lround(status->geometry().top() * Scale());
    int columns = (int)lround(770 * Scale());
    for (const WindowCase& c : cases) {
        std::string file = Write(c.text);
        for (const char* antialias : {"auto", "on", "off"}) {
            SCOPED_TRACE(std::string(c.name) + ", antialias " + antialias);
            std::string out = dir.Path("tool.png");
            std::vector<std::string> args = {"--scale", ScaleText(), "--antialias", antialias};
            if (c.startup)
                args.push_back("--startup");
            args.push_back(file);
            args.push_back(out);
            QImage tool = ToolPicture(args, out);
            QImage window = WindowPicture(file, c.startup, antialias);
            ASSERT_EQ(tool.width(), columns);
            ASSERT_EQ(tool.height(), (int)lround(650 * Scale()));
            ASSERT_GE(window.width(), columns);
            ASSERT_GE(window.height(), shownRows);
            ASSERT_GT(shownRows, (int)lround(550 * Scale()));
            int differing = 0, firstX = -1, firstY = -1;
            for (int y = 0; y < shownRows; y++)
                for (int x = 0; x < columns; x++)
                    if (tool.pixel(x, y) != window.pixel(x, y) && differing++ == 0) {
                        firstX = x;
                        firstY = y;
                    }
            EXPECT_EQ(differing, 0) << "first at " << firstX << ", " << firstY;
            // Below the status bar the area is still painted: the background, or the graph.
            EXPECT_EQ(tool.pixel(2, tool.height() - 1), BACKGROUND);
        }
    }
}

// Against the layer's own image context painted here with PaintGraph (white under the paint
// where the window has its grey), aliased so that no edge is blended with what lies under
// it: every pixel the paint inked is the tool's pixel, and every white one is white or the
// window's background in the tool's picture.
TEST_F(PictureTest, PngIsTheLayersImageContextPainting)
{
    if (Scale() != 1.0)
        GTEST_SKIP() << "the image context paints at ratio 1";
    for (const std::string& text : {std::string(MIXED), DenseGraphText(), CompleteGraphText(true)}) {
        std::string file = Write(text), out = dir.Path("aliased.png");
        QImage tool = ToolPicture({"--antialias", "off", file, out}, out);
        ASSERT_TRUE(ReadHere(file, false));
        W32SetAntialiasing(FALSE);
        HDC dc = W32CreateImageDC(770, 650);
        PaintGraph(dc);
        int inked = 0, differing = 0, backgroundUnderWhite = 0;
        for (int y = 0; y < 650; y++)
            for (int x = 0; x < 770; x++) {
                COLORREF c = W32GetPixel(dc, x, y);
                QRgb painted = qRgb(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF), own = tool.pixel(x, y);
                if (painted != qRgb(255, 255, 255)) {
                    inked++;
                    differing += own != painted;
                } else {
                    differing += own != painted && own != BACKGROUND;
                    backgroundUnderWhite += own == BACKGROUND;
                }
            }
        W32DeleteDC(dc);
        EXPECT_EQ(differing, 0);
        EXPECT_GT(inked, 2000);
        EXPECT_GT(backgroundUnderWhite, 100000);
    }
}

// --scale S: a picture S times as large that prints at the same size.
TEST_F(PictureTest, ScaledPngPrintsAtTheSameSize)
{
    std::string file = Write(MIXED);
    for (double scale : {1.0, 1.5, 2.0}) {
        std::string out = dir.Path("scaled.png");
        QImage image = ToolPicture({"--scale", QString::number(scale).toStdString(), file, out}, out);
        EXPECT_EQ(image.width(), (int)ceil(770 * scale));
        EXPECT_EQ(image.height(), (int)ceil(650 * scale));
        EXPECT_NEAR(image.dotsPerMeterX() / scale, 96 / 0.0254, 1.0);
        // The vertex at (300, 100): white inside, its outline the darkest pixel of its
        // bottom edge, 11.5 pixels below the centre at any scale.
        EXPECT_EQ(image.pixel((int)(300 * scale), (int)(100 * scale)), qRgb(255, 255, 255)) << scale;
        int darkest = 255;
        for (int y = (int)(109 * scale); y <= (int)(114 * scale); y++)
            darkest = std::min(darkest, qGray(image.pixel((int)(300 * scale), y)));
        EXPECT_LT(darkest, 128) << scale;
    }
}

// ---- the SVG ---------------------------------------------------------------------------

// The colours a paint uses, the background first. A pixel's colour is the nearest of them, so
// that a smoothed edge, a blend of two, counts as the nearer one.
const QRgb PALETTE[] = {BACKGROUND, qRgb(0, 0, 0), qRgb(255, 0, 0), qRgb(255, 255, 255), qRgb(0, 255, 0),
                        qRgb(0, 128, 255)};

int ColourOf(QRgb p)
{
    int best = 0;
    long bestDistance = -1;
    for (int c = 0; c < (int)(sizeof PALETTE / sizeof PALETTE[0]); c++) {
        long dr = qRed(p) - qRed(PALETTE[c]), dg = qGreen(p) - qGreen(PALETTE[c]), db = qBlue(p) - qBlue(PALETTE[c]);
        long d = dr * dr + dg * dg + db * db;
        if (bestDistance < 0 || d < bestDistance) {
            best = c;
            bestDistance = d;
        }
    }
    return best;
}

// Two pixels show the same colour when they are the same colour of the paint, or, for a
// blend half-way between two of them that one renderer rounds one way and the other the
// other, when every channel is within 16.
bool SameColour(QRgb p, QRgb q)
{
    return ColourOf(p) == ColourOf(q)
           || (abs(qRed(p) - qRed(q)) <= 16 && abs(qGreen(p) - qGreen(q)) <= 16 && abs(qBlue(p) - qBlue(q)) <= 16);
}

// Share of the inked pixels of a (whose colour is not the background) that have a pixel of
// the same colour in b within one pixel.
double InkFound(const QImage& a, const QImage& b)
{
    long ink = 0, found = 0;
    for (int y = 0; y < a.height(); y++)
        for (int x = 0; x < a.width(); x++) {
            QRgb p = a.pixel(x, y);
            if (ColourOf(p) == 0)
                continue;
            ink++;
            bool near = false;
            for (int dy = -1; dy <= 1 && !near; dy++)
                for (int dx = -1; dx <= 1 && !near; dx++) {
                    int nx = x + dx, ny = y + dy;
                    near = nx >= 0 && ny >= 0 && nx < b.width() && ny < b.height() && SameColour(p, b.pixel(nx, ny));
                }
            found += near;
        }
    return ink ? (double)found / ink : 0.0;
}

QImage RenderedByQt(const std::string& svg)
{
    QSvgRenderer renderer(QString::fromStdString(svg));
    EXPECT_TRUE(renderer.isValid());
    QImage image(770, 650, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    renderer.render(&painter, QRectF(0, 0, 770, 650));
    painter.end();
    return image;
}

QImage RenderedByRsvg(const std::string& svg, const std::string& png)
{
    ToolResult r = RunTool("/usr/bin/rsvg-convert", {"-w", "770", "-h", "650", "-o", png, svg});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    return QImage(QString::fromStdString(png)).convertToFormat(QImage::Format_RGB32);
}

// The SVG rendered back by two real renderers looks like the PNG: at least 99% of the
// inked pixels of each picture have an inked pixel of the same colour within one pixel in
// the other, smoothed and crisp alike.
TEST_F(PictureTest, SvgRenderedBackLooksLikeThePng)
{
    if (Scale() != 1.0)
        GTEST_SKIP() << "the pictures are compared at scale 1";
    for (const WindowCase& c : {WindowCase{"sample", Sample(), true}, WindowCase{"mixed", MIXED, false},
                                WindowCase{"dense", DenseGraphText(), false}}) {
        std::string file = Write(c.text);
        for (const char* antialias : {"on", "off"}) {
            SCOPED_TRACE(std::string(c.name) + ", antialias " + antialias);
            std::string png = dir.Path("p.png"), svg = dir.Path("p.svg");
            std::vector<std::string> common = {"--antialias", antialias};
            if (c.startup)
                common.push_back("--startup");
            common.push_back(file);
            std::vector<std::string> pngArgs = common, svgArgs = common;
            pngArgs.push_back(png);
            svgArgs.push_back(svg);
            QImage painted = ToolPicture(pngArgs, png);
            ToolResult r = RunTool(TOOL, svgArgs);
            ASSERT_EQ(r.exitCode, 0) << r.err;
            QImage byQt = RenderedByQt(svg), byRsvg = RenderedByRsvg(svg, dir.Path("back.png"));
            for (const QImage* back : {&byQt, &byRsvg}) {
                SCOPED_TRACE(back == &byQt ? "Qt SVG" : "rsvg-convert");
                EXPECT_GE(InkFound(painted, *back), 0.99);
                EXPECT_GE(InkFound(*back, painted), 0.99);
            }
        }
    }
}

// The same check catches a picture that is not the graph's: shifted by two pixels.
TEST_F(PictureTest, TheComparisonCatchesAShiftedPicture)
{
    std::string file = Write(MIXED), png = dir.Path("p.png");
    QImage painted = ToolPicture({"--antialias", "off", file, png}, png);
    QImage shifted(painted.size(), QImage::Format_RGB32);
    shifted.fill(BACKGROUND);
    QPainter painter(&shifted);
    painter.drawImage(2, 2, painted);
    painter.end();
    EXPECT_LT(InkFound(painted, shifted), 0.9);
    EXPECT_GE(InkFound(painted, painted), 1.0);
}

struct SvgElement {
    std::string name;
    QXmlStreamAttributes attributes;
    std::string text;
};

std::vector<SvgElement> Elements(const std::string& svg)
{
    QXmlStreamReader xml(QByteArray::fromStdString(ReadTextFile(svg)));
    std::vector<SvgElement> out;
    while (!xml.atEnd()) {
        if (xml.readNext() == QXmlStreamReader::StartElement) {
            SvgElement e{xml.name().toString().toStdString(), xml.attributes(), ""};
            if (e.name == "text")
                e.text = xml.readElementText().toStdString();
            out.push_back(e);
        }
    }
    EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    return out;
}

double Attr(const SvgElement& e, const char* name)
{
    return e.attributes.value(name).toDouble();
}

// One path's points: M x y L x y A rx ry rotation large sweep x y.
struct ArcPath {
    double mx, my, lx, ly, r, ex, ey;
    int large, sweep;
};

bool ParseArc(const std::string& d, ArcPath* a)
{
    double rx, rotation;
    int n = -1;
    return sscanf(d.c_str(), "M %lf %lf L %lf %lf A %lf %lf %lf %d %d %lf %lf%n", &a->mx, &a->my, &a->lx, &a->ly,
                  &a->r, &rx, &rotation, &a->large, &a->sweep, &a->ex, &a->ey, &n) == 11
           && (size_t)n == d.size() && rx == a->r;
}

// The worked arc example (vertex 1 at (100, 100), vertex 2 at (300, 100), cost 5): the
// body is an arc of the circle at (200, 273) of radius 200 from 120 degrees sweeping -43,
// from the tail's centre, in black; the tip sweeps -17 more, in red, 2 pixels wide; the
// label 5 in red on white at (200, 73); then the two discs; the window's font.
TEST_F(PictureTest, SvgArcsKeepTheCallsCentresRadiiAndAngles)
{
    std::string svg = dir.Path("arc.svg");
    ToolResult r = RunTool(TOOL, {"--scale", "2", Write("2\n1\n1 2 5\n1 100 100\n2 300 100\n"), svg});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    std::vector<SvgElement> e = Elements(svg);
    ASSERT_EQ(e.size(), 13u);
    EXPECT_EQ(e[0].name, "svg");
    EXPECT_EQ(Attr(e[0], "width"), 1540);
    EXPECT_EQ(Attr(e[0], "height"), 1300);
    EXPECT_EQ(e[0].attributes.value("viewBox").toString(), "0 0 770 650");
    EXPECT_EQ(e[0].attributes.value("font-family").toString(), QFontInfo(QGuiApplication::font()).family());
    EXPECT_EQ(e[1].name, "rect");   // the background
    EXPECT_EQ(e[1].attributes.value("fill").toString(), "#c8c8c8");
    EXPECT_EQ(e[2].attributes.value("d").toString(), "M 770.5 10.5 L 770.5 593.5");   // the separator

    // Pixel centres lie half a pixel in: the circle's centre is (200.5, 273.5).
    const double cx = 200.5, cy = 273.5, degree = 3.141592653589793 / 180;
    auto at = [&](double angle, double* x, double* y) {
        *x = cx + 200 * cos(angle * degree);
        *y = cy - 200 * sin(angle * degree);
    };
    double x, y;
    ArcPath body, tip;
    ASSERT_EQ(e[3].name, "path");
    ASSERT_TRUE(ParseArc(e[3].attributes.value("d").toString().toStdString(), &body));
    EXPECT_EQ(body.mx, 100.5);
    EXPECT_EQ(body.my, 100.5);
    at(120, &x, &y);
    EXPECT_NEAR(body.lx, x, 0.002);
    EXPECT_NEAR(body.ly, y, 0.002);
    EXPECT_EQ(body.r, 200);
    EXPECT_EQ(body.large, 0);
    EXPECT_EQ(body.sweep, 1);   // clockwise on screen: a negative sweep
    at(77, &x, &y);
    EXPECT_NEAR(body.ex, x, 0.002);
    EXPECT_NEAR(body.ey, y, 0.002);
    EXPECT_EQ(e[3].attributes.value("stroke").toString(), "#000000");
    EXPECT_FALSE(e[3].attributes.hasAttribute("stroke-width"));

    ASSERT_TRUE(ParseArc(e[4].attributes.value("d").toString().toStdString(), &tip));
    EXPECT_NEAR(tip.lx, body.ex, 0.002);
    EXPECT_NEAR(tip.ly, body.ey, 0.002);
    at(60, &x, &y);
    EXPECT_NEAR(tip.ex, x, 0.002);
    EXPECT_NEAR(tip.ey, y, 0.002);
    EXPECT_EQ(tip.sweep, 1);
    EXPECT_EQ(e[4].attributes.value("stroke").toString(), "#ff0000");
    EXPECT_EQ(Attr(e[4], "stroke-width"), 2);

    EXPECT_EQ(e[5].name, "rect");
    EXPECT_EQ(Attr(e[5], "x"), 200);
    EXPECT_EQ(Attr(e[5], "y"), 73);
    EXPECT_EQ(e[5].attributes.value("fill").toString(), "#ffffff");
    EXPECT_EQ(e[6].name, "text");
    EXPECT_EQ(e[6].text, "5");
    EXPECT_EQ(Attr(e[6], "x"), 200);
    EXPECT_EQ(e[6].attributes.value("fill").toString(), "#ff0000");

    // Vertex 1: Ellipse(88, 88, 112, 112) covers the pixels 88..111, centred on 99.5 + 0.5.
    EXPECT_EQ(e[7].name, "ellipse");
    EXPECT_EQ(Attr(e[7], "cx"), 100);
    EXPECT_EQ(Attr(e[7], "cy"), 100);
    EXPECT_EQ(Attr(e[7], "rx"), 11.5);
    EXPECT_EQ(e[7].attributes.value("fill").toString(), "#ffffff");
    EXPECT_EQ(e[8].name, "rect");   // the number's white box at (92, 92)
    EXPECT_EQ(Attr(e[8], "x"), 92);
    EXPECT_EQ(Attr(e[8], "y"), 92);
    EXPECT_EQ(e[9].name, "text");
    EXPECT_EQ(e[9].text, "1");
    EXPECT_EQ(e[9].attributes.value("fill").toString(), "#000000");
    EXPECT_EQ(e[10].name, "ellipse");
    EXPECT_EQ(Attr(e[10], "cx"), 300);
    EXPECT_EQ(e[12].text, "2");
}

// ---- the command line ------------------------------------------------------------------

TEST_F(PictureTest, UsageErrorsExitOne)
{
    std::string file = Write(MIXED), out = dir.Path("x.png");
    std::vector<std::vector<std::string>> cases = {
        {},
        {file},
        {file, out, "extra"},
        {file, dir.Path("x.jpg")},
        {file, dir.Path("png")},
        {"--scale", "0", file, out},
        {"--scale", "0.4", file, out},
        {"--scale", "9", file, out},
        {"--scale", "-1", file, out},
        {"--scale", "2x", file, out},
        {"--scale", "nan", file, out},
        {"--scale=", file, out},
        {"--antialias", "maybe", file, out},
        {"--antialias", file, out},
        {"--fast", file, out},
        {file, out, "--scale"},
    };
    for (const auto& args : cases) {
        std::string shown;
        for (const auto& a : args)
            shown += a + " ";
        ToolResult r = RunTool(TOOL, args);
        EXPECT_EQ(r.exitCode, 1) << shown;
        EXPECT_NE(r.err.find("Utilizare: corvalen-picture"), std::string::npos) << shown;
        EXPECT_EQ(access(out.c_str(), F_OK), -1) << shown;
    }
    // Upper-case extensions and the --name=value form are accepted.
    EXPECT_EQ(RunTool(TOOL, {"--scale=1.5", "--antialias=off", file, dir.Path("X.PNG")}).exitCode, 0);
    EXPECT_EQ(RunTool(TOOL, {file, dir.Path("X.SVG")}).exitCode, 0);
}

// A refused file: the reader's own box on standard error, exit 2, no picture.
TEST_F(PictureTest, RefusedFilesGiveTheReadersOwnBox)
{
    for (const std::string& file : {dir.Path("missing.txt"), Write("2\n1\n1 2 5\n1 10 10\n")}) {
        ASSERT_FALSE(ReadHere(file, false));
        for (const char* name : {"r.png", "r.svg"}) {
            ToolResult r = RunTool(TOOL, {file, dir.Path(name)});
            EXPECT_EQ(r.exitCode, 2);
            EXPECT_EQ(r.err, "[" + Utf8Of(ReaderBox.caption) + "]\n" + Utf8Of(ReaderBox.text) + "\n");
            EXPECT_EQ(access(dir.Path(name).c_str(), F_OK), -1);
        }
    }
}

// A picture that cannot be written is a failure, and leaves no file behind.
TEST_F(PictureTest, UnwritablePictureExitsThree)
{
    std::string file = Write(MIXED);
    for (const char* name : {"no-such-folder/x.png", "no-such-folder/x.svg"}) {
        ToolResult r = RunTool(TOOL, {file, dir.Path(name)});
        EXPECT_EQ(r.exitCode, 3) << name;
        EXPECT_NE(r.err.find("nu a putut fi scrisa"), std::string::npos) << r.err;
    }
}

TEST_F(PictureTest, HelpAndVersion)
{
    ToolResult help = RunTool(TOOL, {"--help"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_EQ(help.out.rfind("Utilizare: corvalen-picture", 0), 0u);
    EXPECT_NE(help.out.find("--antialias auto|on|off"), std::string::npos);
    ToolResult version = RunTool(TOOL, {"--version"});
    EXPECT_EQ(version.exitCode, 0);
    std::string expected =
        std::string("corvalen-picture (Corvalen)") + (PROJECT_VERSION[0] ? " " : "") + PROJECT_VERSION;
    EXPECT_EQ(version.out, expected + "\n");
}

}  // namespace
