// The GDI part's repaint: erase of a client-size image and every GDI call of one paint of
// the complete 99-vertex graph (9702 arcs with ten-digit costs), fast path and QPainter,
// aliased, antialiased and chosen automatically, on all cores and on two; and the
// automatic choice's estimate against the antialiased drawing it estimates, for complete
// graphs of several sizes; and small complete graphs on one, two, four and all threads.
// Run: QT_QPA_PLATFORM=offscreen build/bench/win32/gdi_repaint_bench
// GDI_BENCH_SAVE=dir also writes each variant's picture there as a PNG.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>

#include <chrono>
#include <cstdlib>
#include <string>

#include "draw/ArcGeometry.h"
#include "tests/support/GdiGraphCalls.h"
#include "win32/gdi.h"
#include "win32/win32_testing.h"

namespace {

const int CLIENT_WIDTH = 994, CLIENT_HEIGHT = 631;

void ProgramGeometry(int tailX, int tailY, int headX, int headY, GraphArcCall* call)
{
    ArcGeometry g = ComputeArcGeometry(tailX, tailY, headX, headY);
    call->circleX = g.circleX;
    call->circleY = g.circleY;
    call->radius = g.radiusPixels;
    call->startAngle = g.startAngle;
    call->bodySweep = g.bodySweep;
    call->tipStart = g.tipStart;
    call->tipSweep = g.tipSweep;
    call->labelX = g.labelX;
    call->labelY = g.labelY;
}
const ArcGeometryFunction Geometry = ProgramGeometry;

// The complete graph of n vertices (2 <= n <= 99).
const GraphCalls& Calls(int n = 99)
{
    static GraphCalls calls[100];
    if (calls[n].arcs.empty())
        BuildCompleteGraph(&calls[n], n, Geometry);
    return calls[n];
}

enum Smoothing { Aliased, Antialiased, Automatic };

const GraphTools& Tools()
{
    static GraphTools tools = MakeGraphTools();
    return tools;
}

void Repaint(benchmark::State& state, const char* name, GdiRenderer renderer, Smoothing smoothing,
             int threads, int vertices = 99)
{
    GdiSetRenderer(renderer);
    GdiSetThreadCount(threads);
    if (const char* bands = std::getenv("GDI_BENCH_BANDS"))
        GdiSetBandCount(std::atoi(bands));
    if (smoothing == Automatic)
        W32SetAntialiasingAuto();
    else
        W32SetAntialiasing(smoothing == Antialiased ? TRUE : FALSE);
    QImage image(CLIENT_WIDTH, CLIENT_HEIGHT, QImage::Format_RGB32);
    const GraphCalls& calls = Calls(vertices);
    double estimate = 0;
    bool smooth = false;
    const GraphTools& tools = Tools();
    using Clock = std::chrono::steady_clock;
    double calling = 0, releasing = 0;
    for (auto _ : state) {
        image.fill(QColor(0xC8, 0xC8, 0xC8));
        Clock::time_point t0 = Clock::now();
        HDC dc = GdiCreateImageContext(&image, image.rect());
        PaintGraphCalls(dc, calls, tools);
        Clock::time_point t1 = Clock::now();
        estimate = GdiAntialiasedCost(dc);
        smooth = GdiPaintsAntialiased(dc);
        GdiReleaseContext(dc);
        Clock::time_point t2 = Clock::now();
        calling += std::chrono::duration<double, std::milli>(t1 - t0).count();
        releasing += std::chrono::duration<double, std::milli>(t2 - t1).count();
        benchmark::DoNotOptimize(image.constBits());
    }
    // Where the time goes: the calls themselves (recording, on the caller's thread) and
    // the release (drawing, in bands).
    if (state.iterations() > 0) {
        state.counters["calls_ms"] = calling / state.iterations();
        state.counters["release_ms"] = releasing / state.iterations();
    }
    if (const char* dir = std::getenv("GDI_BENCH_SAVE"))
        image.save(QString::fromUtf8(dir) + "/" + QString::fromUtf8(name) + QString::number(threads)
                       + ".png");
    state.counters["arcs"] = (double)calls.arcs.size();
    state.counters["threads"] = GdiThreadCount();
    // The automatic choice's estimate of antialiased drawing on one core, and its choice.
    state.counters["estimate_ms"] = estimate / 1e6;
    state.counters["antialiased"] = smooth ? 1 : 0;
    GdiSetThreadCount(0);
    GdiSetRenderer(GdiRendererFast);
    W32SetAntialiasingAuto();
}

void BM_FastAliased(benchmark::State& state)
{
    Repaint(state, "fast-aliased-", GdiRendererFast, Aliased, (int)state.range(0));
}
void BM_FastAntialiased(benchmark::State& state)
{
    Repaint(state, "fast-antialiased-", GdiRendererFast, Antialiased, (int)state.range(0));
}
void BM_FastAutomatic(benchmark::State& state)
{
    Repaint(state, "fast-automatic-", GdiRendererFast, Automatic, (int)state.range(0));
}
void BM_QPainterAliased(benchmark::State& state)
{
    Repaint(state, "qpainter-aliased-", GdiRendererQPainter, Aliased, 1);
}
void BM_QPainterAntialiased(benchmark::State& state)
{
    Repaint(state, "qpainter-antialiased-", GdiRendererQPainter, Antialiased, 1);
}
// A small graph in the automatic mode, which draws it antialiased: more threads must
// never make it slower. Arguments: vertices, threads (0: one per core).
void BM_SmallGraph(benchmark::State& state)
{
    Repaint(state, "small-", GdiRendererFast, Automatic, (int)state.range(1), (int)state.range(0));
}
// The estimate against the time: antialiased on one core, complete graphs of n vertices
// (release_ms is the drawing the estimate stands for).
void BM_EstimateAntialiased(benchmark::State& state)
{
    Repaint(state, "estimate-", GdiRendererFast, Antialiased, 1, (int)state.range(0));
}

// Argument: threads (0: one per core).
BENCHMARK(BM_FastAliased)->Arg(0)->Arg(2)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FastAntialiased)->Arg(0)->Arg(2)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FastAutomatic)->Arg(0)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SmallGraph)
    ->Args({10, 1})->Args({10, 2})->Args({10, 4})->Args({10, 0})
    ->Args({20, 1})->Args({20, 2})->Args({20, 4})->Args({20, 0})
    ->Args({36, 1})->Args({36, 2})->Args({36, 4})->Args({36, 0})
    ->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_EstimateAntialiased)->Arg(7)->Arg(20)->Arg(30)->Arg(36)->Arg(40)->Arg(50)->Arg(70)->Arg(99)
    ->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_QPainterAliased)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_QPainterAntialiased)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
