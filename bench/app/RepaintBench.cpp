// One full repaint of the main window (background erase and PaintGraph), at the screen
// scales 1, 1.5 and 2 (the benchmark's argument, in hundredths): the largest graph, 99
// vertices on the start-up circle, all 9702 arcs, every cost a ten-digit number; and the
// sample graph of examples/; and the largest graph drawn the plain way, each call at once
// through QPainter, the baseline that shows how fast the machine was. The painting keeps each
// arc's geometry and label for the next paint, so a repeated repaint reuses them; the
// Changed case moves every vertex a pixel and changes every cost before each repaint, so
// that nothing kept can be used, as after an edit of every arc. The window is moved to an offscreen screen of that scale, as a
// user moves it between monitors, so the paint is the program's own at that scale.
// Run: build/bench/app/repaint_bench (on Qt's offscreen platform with three screens of the
// scales 1, 1.5 and 2, unless QT_QPA_PLATFORM says otherwise).
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

#include "app/Shell.h"
#include "draw/PaintGraph.h"
#include "graph/GraphStore.h"
#include "io/GraphFiles.h"
#include "win32/win32_testing.h"

// Loads a startup file of the given text from a scratch directory, so the vertices lie
// exactly where the program's own start-up places them.
static bool LoadGraphText(const std::string& text)
{
    char dir[] = "/tmp/corvalen-bench-XXXXXX";
    if (mkdtemp(dir) == nullptr || chdir(dir) != 0)
        return false;
    FILE* file = fopen(StartupFileName, "w");
    if (file == nullptr)
        return false;
    fputs(text.c_str(), file);
    fclose(file);
    LoadStartupGraph();
    remove(StartupFileName);
    bool ok = chdir("/") == 0;
    rmdir(dir);
    return ok;
}

static bool LoadCompleteGraph(void)
{
    std::string text = std::to_string(MAX_VERTEX) + "\n" + std::to_string(MAX_VERTEX * (MAX_VERTEX - 1)) + "\n";
    int cost = 1000000000;
    for (int i = 1; i <= MAX_VERTEX; i++)
        for (int j = 1; j <= MAX_VERTEX; j++)
            if (i != j)
                text += std::to_string(i) + " " + std::to_string(j) + " " + std::to_string(cost++) + "\n";
    return LoadGraphText(text) && Graph.slotCount == MAX_VERTEX
           && Graph.arcCount == MAX_VERTEX * (MAX_VERTEX - 1);
}

static bool LoadSampleGraph(void)
{
    FILE* file = fopen(CORVALEN_SAMPLE_GRAPH, "r");
    if (file == nullptr)
        return false;
    std::string text;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, file)) > 0)
        text.append(buffer, n);
    fclose(file);
    return LoadGraphText(text) && Graph.slotCount > 0;
}

static HWND OpenWindow(void)
{
    static HWND window = nullptr;
    if (window == nullptr) {
        static int argc = 1;
        static char name[] = "repaint_bench";
        static char* argv[] = {name, nullptr};
        W32Init(&argc, argv);
        RegisterMainWindowClass(nullptr);
        window = CreateMainWindow(nullptr);
        DrawingArea = {0, 0, DRAWING_AREA_WIDTH, DRAWING_AREA_HEIGHT};
        CreatePaintTools();
    }
    return window;
}

// Puts the window on the screen of the given scale; false when there is none.
static bool MoveToScale(HWND window, double scale)
{
    QWidget* widget = static_cast<QWidget*>(W32Widget(window));
    for (QScreen* screen : QGuiApplication::screens())
        if (screen->devicePixelRatio() == scale) {
            widget->setScreen(screen);
            W32ProcessEvents();
            return widget->devicePixelRatioF() == scale;
        }
    return false;
}

// antialiased: 0 aliased, 1 antialiased, -1 the layer's automatic choice (its default).
// renderer: the layer's fast path, or QPainter drawing each call at once, the plain way
// whose time in the same run shows how fast the machine was.
// change, when given, alters the graph before each repaint. tracking: the layer keeps each
// picture and redraws only what changed; off, every repaint is drawn whole, as the figures
// of a whole repaint must be.
static void Repaint(benchmark::State& state, int antialiased, bool (*load)(void),
                    GdiRenderer renderer = GdiRendererFast, void (*change)(void) = nullptr,
                    bool tracking = false)
{
    HWND window = OpenWindow();
    const double scale = state.range(0) / 100.0;
    if (window == nullptr || !load()) {
        state.SkipWithError("no window or no graph");
        return;
    }
    if (!MoveToScale(window, scale)) {
        state.SkipWithError("no screen of that scale");
        return;
    }
    if (antialiased < 0)
        W32SetAntialiasingAuto();
    else
        W32SetAntialiasing(antialiased ? TRUE : FALSE);
    GdiSetRenderer(renderer);
    GdiSetDamageTracking(tracking);
    W32RepaintNow(window);   // the picture the first change is made to
    // Of each repaint, the layer's release (planning what is left, placing the bands and
    // drawing them) and the share drawn while the program made its calls; the rest of the
    // time is the program's own work and the recording of its calls on the window thread.
    // With tracking, the shares of repaints redrawn in part and of the pixels redrawn.
    // A partial redraw's release is its comparison and its drawing.
    double releasing = 0, drawn = 0, partial = 0, redrawn = 0, comparing = 0, redrawing = 0;
    for (auto _ : state) {
        if (change)
            change();
        W32RepaintNow(window);
        const GdiReleaseTimes times = GdiLastReleaseTimes();
        releasing += times.planMs + times.bandsMs + times.drawMs;
        drawn += times.drawnEarly;
        partial += times.redraw == GdiRedrawPartial ? 1 : 0;
        redrawn += times.redrawnShare;
        if (times.redraw == GdiRedrawPartial) {
            comparing += times.planMs;
            redrawing += times.drawMs;
        }
    }
    GdiSetRenderer(GdiRendererFast);
    GdiSetDamageTracking(true);
    if (state.iterations() > 0 && renderer == GdiRendererFast) {
        const double n = (double)state.iterations();
        state.counters["release_ms"] = releasing / n;
        state.counters["drawn_early"] = drawn / n;
        if (tracking) {
            state.counters["partial"] = partial / n;
            state.counters["redrawn"] = redrawn / n;
            state.counters["compare_ms"] = partial > 0 ? comparing / partial : 0.0;
            state.counters["redraw_ms"] = partial > 0 ? redrawing / partial : 0.0;
        }
    }
    state.counters["arcs"] = Graph.arcCount;
}

static void BM_FullRepaint(benchmark::State& state) { Repaint(state, 0, LoadCompleteGraph); }
static void BM_FullRepaintAntialiased(benchmark::State& state) { Repaint(state, 1, LoadCompleteGraph); }
static void BM_FullRepaintAutomatic(benchmark::State& state) { Repaint(state, -1, LoadCompleteGraph); }
static void BM_SampleRepaint(benchmark::State& state) { Repaint(state, -1, LoadSampleGraph); }

// Every vertex a pixel to the right, then back, and every cost one more, then one less: each
// arc's tail or head and its cost differ from the last paint's, while the picture stays the
// same size and every label ten digits.
static void ChangeEveryArc(void)
{
    static int step = 1;
    for (int v = 1; v <= Graph.slotCount; v++)
        Graph.posX[v] += step;
    for (int i = 1; i <= Graph.slotCount; i++)
        for (int j = 1; j <= Graph.slotCount; j++)
            if (IsArc(Graph.cost[i][j]))
                Graph.cost[i][j] += step;
    step = -step;
}
static void BM_FullRepaintChanged(benchmark::State& state)
{
    Repaint(state, 0, LoadCompleteGraph, GdiRendererFast, ChangeEveryArc);
}
// The same with tracking on, as the program paints: each paint is compared with the last
// one's picture and found too different, so this is the whole repaint of the program's own
// path, to be read beside the untracked one.
static void BM_FullRepaintChangedTracked(benchmark::State& state)
{
    Repaint(state, 0, LoadCompleteGraph, GdiRendererFast, ChangeEveryArc, true);
}
static void BM_FullRepaintQPainter(benchmark::State& state)
{
    Repaint(state, 0, LoadCompleteGraph, GdiRendererQPainter);
}

// One edit between repaints of the largest graph, in the automatic mode, with tracking on
// (argument 1) and off (0, the whole repaint it is measured against): a vertex selected and
// unselected in turn, as the first press of an arc's or a move's does; a vertex moved a
// pixel to the right and back; an arc taken away and put back.
static const int EDITED_VERTEX = 40;
static void SelectOneVertex(void)
{
    Graph.firstSelected = Graph.firstSelected ? 0 : EDITED_VERTEX;
}
static void MoveOneVertex(void)
{
    static int step = 1;
    Graph.posX[EDITED_VERTEX] += step;
    step = -step;
}
static void RemoveOneArc(void)
{
    static int kept = 0;
    int& cost = Graph.cost[EDITED_VERTEX][EDITED_VERTEX + 7];
    if (kept) {
        cost = kept;
        kept = 0;
        Graph.arcCount++;
    } else {
        kept = cost;
        cost = NO_ARC;
        Graph.arcCount--;
    }
}
static void BM_SelectOneVertex(benchmark::State& state)
{
    Repaint(state, -1, LoadCompleteGraph, GdiRendererFast, SelectOneVertex, state.range(1) != 0);
    Graph.firstSelected = 0;
}
static void BM_MoveOneVertex(benchmark::State& state)
{
    Repaint(state, -1, LoadCompleteGraph, GdiRendererFast, MoveOneVertex, state.range(1) != 0);
}
static void BM_AddOneArc(benchmark::State& state)
{
    Repaint(state, -1, LoadCompleteGraph, GdiRendererFast, RemoveOneArc, state.range(1) != 0);
}
BENCHMARK(BM_SelectOneVertex)->Args({100, 1})->Args({100, 0})->Args({200, 1})->Args({200, 0})
    ->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MoveOneVertex)->Args({100, 1})->Args({100, 0})->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_AddOneArc)->Args({100, 1})->Args({100, 0})->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK(BM_FullRepaint)->Arg(100)->Arg(150)->Arg(200)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FullRepaintAntialiased)->Arg(100)->Arg(150)->Arg(200)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FullRepaintAutomatic)->Arg(100)->Arg(150)->Arg(200)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FullRepaintChanged)->Arg(100)->Arg(200)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FullRepaintChangedTracked)->Arg(100)->Arg(200)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FullRepaintQPainter)->Arg(100)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SampleRepaint)->Arg(100)->Arg(150)->Arg(200)->Unit(benchmark::kMillisecond)->UseRealTime();

// Three screens side by side at the scales 1, 1.5 and 2.
static const char* SCREENS = R"({"screens": [
  {"name": "one", "x": 0, "y": 0, "width": 1200, "height": 800, "logicalDpi": 96, "logicalBaseDpi": 96},
  {"name": "half", "x": 1200, "y": 0, "width": 1800, "height": 1200, "logicalDpi": 144, "logicalBaseDpi": 96},
  {"name": "two", "x": 3000, "y": 0, "width": 2400, "height": 1600, "logicalDpi": 192, "logicalBaseDpi": 96}
]})";

int main(int argc, char** argv)
{
    char config[] = "/tmp/corvalen-screens-XXXXXX";
    int fd = mkstemp(config);
    bool written = fd >= 0 && write(fd, SCREENS, strlen(SCREENS)) == (ssize_t)strlen(SCREENS);
    if (fd >= 0)
        close(fd);
    if (written)
        setenv("QT_QPA_PLATFORM", (std::string("offscreen:configfile=") + config).c_str(), 0);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (fd >= 0)
        unlink(config);
    return 0;
}
