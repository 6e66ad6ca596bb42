// One full repaint of the main window (background erase and PaintGraph) with the largest
// graph: 99 vertices on the start-up circle, all 9702 arcs, every cost a ten-digit number.
// Run on the offscreen platform: QT_QPA_PLATFORM=offscreen build/bench/app/repaint_bench
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "app/Shell.h"
#include "draw/PaintGraph.h"
#include "graph/GraphStore.h"
#include "io/GraphFiles.h"
#include "win32/win32_testing.h"

// Writes the complete graph as a startup file in a scratch directory and loads it, so
// the vertices lie exactly where the program's own start-up places them.
static bool LoadCompleteGraph(void)
{
    char dir[] = "/tmp/corvalen-bench-XXXXXX";
    if (mkdtemp(dir) == nullptr || chdir(dir) != 0)
        return false;
    FILE* file = fopen(StartupFileName, "w");
    if (file == nullptr)
        return false;
    fprintf(file, "%d\n%d\n", MAX_VERTEX, MAX_VERTEX * (MAX_VERTEX - 1));
    int cost = 1000000000;
    for (int i = 1; i <= MAX_VERTEX; i++)
        for (int j = 1; j <= MAX_VERTEX; j++)
            if (i != j)
                fprintf(file, "%d %d %d\n", i, j, cost++);
    fclose(file);
    LoadStartupGraph();
    remove(StartupFileName);
    bool ok = chdir("/") == 0;
    rmdir(dir);
    return ok && Graph.slotCount == MAX_VERTEX && Graph.arcCount == MAX_VERTEX * (MAX_VERTEX - 1);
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

// antialiased: 0 aliased, 1 antialiased, -1 the layer's automatic choice (its default).
static void Repaint(benchmark::State& state, int antialiased)
{
    HWND window = OpenWindow();
    if (window == nullptr || !LoadCompleteGraph()) {
        state.SkipWithError("no window or no graph");
        return;
    }
    if (antialiased < 0)
        W32SetAntialiasingAuto();
    else
        W32SetAntialiasing(antialiased ? TRUE : FALSE);
    for (auto _ : state)
        W32RepaintNow(window);
    state.counters["arcs"] = Graph.arcCount;
}

static void BM_FullRepaint(benchmark::State& state) { Repaint(state, 0); }
static void BM_FullRepaintAntialiased(benchmark::State& state) { Repaint(state, 1); }
static void BM_FullRepaintAutomatic(benchmark::State& state) { Repaint(state, -1); }

BENCHMARK(BM_FullRepaint)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FullRepaintAntialiased)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FullRepaintAutomatic)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
