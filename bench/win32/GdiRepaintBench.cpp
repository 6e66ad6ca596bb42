// The GDI part's repaint: erase of a client-size image and every GDI call of one paint of
// the complete 99-vertex graph (9702 arcs with ten-digit costs), fast path and QPainter,
// aliased and antialiased, on all cores and on two.
// Run: QT_QPA_PLATFORM=offscreen build/bench/win32/gdi_repaint_bench
// GDI_BENCH_SAVE=dir also writes each variant's picture there as a PNG.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>

#include <chrono>
#include <cstdlib>
#include <string>

#include "bench/win32/GdiGraphCalls.h"
#include "win32/gdi_internal.h"
#ifdef GDI_BENCH_ARC_GEOMETRY
#include "draw/ArcGeometry.h"
#endif

namespace {

const int CLIENT_WIDTH = 994, CLIENT_HEIGHT = 631;

#ifdef GDI_BENCH_ARC_GEOMETRY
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
#else
const ArcGeometryFunction Geometry = EquilateralArc;
#endif

const GraphCalls& Calls()
{
    static GraphCalls calls;
    if (calls.arcs.empty())
        BuildCompleteGraph(&calls, 99, Geometry);
    return calls;
}

const GraphTools& Tools()
{
    static GraphTools tools = MakeGraphTools();
    return tools;
}

void Repaint(benchmark::State& state, const char* name, GdiRenderer renderer, bool antialias,
             int threads)
{
    GdiSetRenderer(renderer);
    GdiSetThreadCount(threads);
    if (const char* bands = std::getenv("GDI_BENCH_BANDS"))
        GdiSetBandCount(std::atoi(bands));
    W32SetAntialiasing(antialias ? TRUE : FALSE);
    QImage image(CLIENT_WIDTH, CLIENT_HEIGHT, QImage::Format_RGB32);
    const GraphCalls& calls = Calls();
    const GraphTools& tools = Tools();
    using Clock = std::chrono::steady_clock;
    double calling = 0, releasing = 0;
    for (auto _ : state) {
        image.fill(QColor(0xC8, 0xC8, 0xC8));
        Clock::time_point t0 = Clock::now();
        HDC dc = GdiCreateImageContext(&image, image.rect());
        PaintGraphCalls(dc, calls, tools);
        Clock::time_point t1 = Clock::now();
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
    GdiSetThreadCount(0);
    GdiSetRenderer(GdiRendererFast);
}

void BM_FastAliased(benchmark::State& state)
{
    Repaint(state, "fast-aliased-", GdiRendererFast, false, (int)state.range(0));
}
void BM_FastAntialiased(benchmark::State& state)
{
    Repaint(state, "fast-antialiased-", GdiRendererFast, true, (int)state.range(0));
}
void BM_QPainterAliased(benchmark::State& state)
{
    Repaint(state, "qpainter-aliased-", GdiRendererQPainter, false, 1);
}
void BM_QPainterAntialiased(benchmark::State& state)
{
    Repaint(state, "qpainter-antialiased-", GdiRendererQPainter, true, 1);
}

// Argument: threads (0: one per core).
BENCHMARK(BM_FastAliased)->Arg(0)->Arg(2)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FastAntialiased)->Arg(0)->Arg(2)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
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
