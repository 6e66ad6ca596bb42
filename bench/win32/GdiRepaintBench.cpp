// The GDI part's repaint: erase of a client-size image and every GDI call of one paint of
// the complete 99-vertex graph (9702 arcs with ten-digit costs), fast path and QPainter,
// aliased, antialiased and chosen automatically, on all cores and on two; and the
// automatic choice's estimate against the antialiased drawing it estimates, for complete
// graphs of several sizes; each at the screen scales 1, 1.5 and 2 (device pixel ratios); and
// small complete graphs on one, two, four and all threads; and the text of a paint alone.
// Run: QT_QPA_PLATFORM=offscreen build/bench/win32/gdi_repaint_bench
// GDI_BENCH_SAVE=dir also writes each variant's picture there as a PNG.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "bench/win32/ProgramGeometry.h"
#include "tests/support/GdiGraphCalls.h"
#include "win32/gdi.h"
#include "win32/win32_testing.h"

namespace {

const int CLIENT_WIDTH = 994, CLIENT_HEIGHT = 631;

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

// ratio: the image's device pixel ratio, the screen scale the calls are drawn at.
void Repaint(benchmark::State& state, const char* name, GdiRenderer renderer, Smoothing smoothing,
             int threads, int vertices = 99, double ratio = 1.0)
{
    GdiSetRenderer(renderer);
    GdiSetThreadCount(threads);
    // Every repaint whole: no picture kept to compare with (these plain image contexts keep
    // none; the switch says so should they ever).
    GdiSetDamageTracking(false);
    if (const char* bands = std::getenv("GDI_BENCH_BANDS"))
        GdiSetBandCount(std::atoi(bands));
    if (smoothing == Automatic)
        W32SetAntialiasingAuto();
    else
        W32SetAntialiasing(smoothing == Antialiased ? TRUE : FALSE);
    QImage image((int)std::ceil(CLIENT_WIDTH * ratio), (int)std::ceil(CLIENT_HEIGHT * ratio),
                 QImage::Format_RGB32);
    image.setDevicePixelRatio(ratio);
    const QRect client(0, 0, CLIENT_WIDTH, CLIENT_HEIGHT);
    const GraphCalls& calls = Calls(vertices);
    double estimate = 0, aliasedEstimate = 0;
    bool smooth = false;
    const GraphTools& tools = Tools();
    using Clock = std::chrono::steady_clock;
    double calling = 0, releasing = 0, planning = 0, placing = 0, drawing = 0, slowest = 0,
           fastest = 0, planned = 0, drawn = 0;
    for (auto _ : state) {
        image.fill(QColor(0xC8, 0xC8, 0xC8));
        Clock::time_point t0 = Clock::now();
        HDC dc = GdiCreateImageContext(&image, client);
        PaintGraphCalls(dc, calls, tools);
        Clock::time_point t1 = Clock::now();
        estimate = GdiAntialiasedCost(dc);
        aliasedEstimate = GdiAliasedCost(dc);
        smooth = GdiPaintsAntialiased(dc);
        GdiReleaseContext(dc);
        Clock::time_point t2 = Clock::now();
        calling += std::chrono::duration<double, std::milli>(t1 - t0).count();
        releasing += std::chrono::duration<double, std::milli>(t2 - t1).count();
        const GdiReleaseTimes times = GdiLastReleaseTimes();
        planning += times.planMs;
        placing += times.bandsMs;
        drawing += times.drawMs;
        slowest += times.slowestBandMs;
        fastest += times.fastestBandMs;
        planned += times.plannedEarly;
        drawn += times.drawnEarly;
        benchmark::DoNotOptimize(image.constBits());
    }
    // Where the time goes: the calls themselves (recording, on the caller's thread) and
    // the release (drawing, in bands), and the release's parts: planning what was not
    // planned while the calls were made, placing the bands, drawing them (and of that the
    // slowest and the fastest band's own time); the shares of the chunks planned and of the
    // commands drawn while the calls were made.
    if (state.iterations() > 0) {
        const double n = (double)state.iterations();
        state.counters["calls_ms"] = calling / n;
        state.counters["release_ms"] = releasing / n;
        state.counters["plan_ms"] = planning / n;
        state.counters["place_ms"] = placing / n;
        state.counters["draw_ms"] = drawing / n;
        state.counters["band_max_ms"] = slowest / n;
        state.counters["band_min_ms"] = fastest / n;
        state.counters["planned_early"] = planned / n;
        state.counters["drawn_early"] = drawn / n;
    }
    if (const char* dir = std::getenv("GDI_BENCH_SAVE"))
        image.save(QString::fromUtf8(dir) + "/" + QString::fromUtf8(name) + QString::number(threads)
                       + "-" + QString::number(ratio) + ".png");
    state.counters["arcs"] = (double)calls.arcs.size();
    state.counters["threads"] = GdiThreadCount();
    // The automatic choice's estimate of antialiased drawing on one core, and its choice;
    // the estimate of aliased drawing, which places an aliased paint's bands.
    state.counters["estimate_ms"] = estimate / 1e6;
    state.counters["aliased_estimate_ms"] = aliasedEstimate / 1e6;
    state.counters["antialiased"] = smooth ? 1 : 0;
    GdiSetThreadCount(0);
    GdiSetRenderer(GdiRendererFast);
    GdiSetDamageTracking(true);
    W32SetAntialiasingAuto();
}

// The text of one paint alone: every arc's red cost and every vertex's number where the
// program draws them, aliased, so that the glyphs' copying is measured without the arcs.
// Arguments: threads (0: one per core), then the ratio in hundredths.
void BM_Labels(benchmark::State& state)
{
    const double ratio = state.range(1) / 100.0;
    GdiSetThreadCount((int)state.range(0));
    W32SetAntialiasing(FALSE);
    QImage image((int)std::ceil(CLIENT_WIDTH * ratio), (int)std::ceil(CLIENT_HEIGHT * ratio),
                 QImage::Format_RGB32);
    image.setDevicePixelRatio(ratio);
    const GraphCalls& calls = Calls();
    double estimate = 0;
    for (auto _ : state) {
        image.fill(QColor(0xC8, 0xC8, 0xC8));
        HDC dc = GdiCreateImageContext(&image, QRect(0, 0, CLIENT_WIDTH, CLIENT_HEIGHT));
        SetTextColor(dc, 0x000000FF);
        for (const GraphArcCall& a : calls.arcs)
            TextOutA(dc, a.labelX, a.labelY, a.label, (int)std::strlen(a.label));
        SetTextColor(dc, 0x00000000);
        for (int v = 1; v <= calls.vertexCount; v++) {
            char text[4];
            int length = std::snprintf(text, sizeof text, "%d", v);
            TextOutA(dc, calls.x[v] - 8, calls.y[v] - 8, text, length);
        }
        estimate = GdiAliasedCost(dc);
        GdiReleaseContext(dc);
        benchmark::DoNotOptimize(image.constBits());
    }
    state.counters["texts"] = (double)(calls.arcs.size() + calls.vertexCount);
    // The texts' estimate, the same in either mode.
    state.counters["estimate_ms"] = estimate / 1e6;
    GdiSetThreadCount(0);
    W32SetAntialiasingAuto();
}

// Arguments: threads (0: one per core), then the ratio in hundredths.
double Ratio(const benchmark::State& state)
{
    return state.range(1) / 100.0;
}
void BM_FastAliased(benchmark::State& state)
{
    Repaint(state, "fast-aliased-", GdiRendererFast, Aliased, (int)state.range(0), 99, Ratio(state));
}
void BM_FastAntialiased(benchmark::State& state)
{
    Repaint(state, "fast-antialiased-", GdiRendererFast, Antialiased, (int)state.range(0), 99,
            Ratio(state));
}
void BM_FastAutomatic(benchmark::State& state)
{
    Repaint(state, "fast-automatic-", GdiRendererFast, Automatic, (int)state.range(0), 99,
            Ratio(state));
}
void BM_QPainterAliased(benchmark::State& state)
{
    Repaint(state, "qpainter-aliased-", GdiRendererQPainter, Aliased, 1, 99, Ratio(state));
}
void BM_QPainterAntialiased(benchmark::State& state)
{
    Repaint(state, "qpainter-antialiased-", GdiRendererQPainter, Antialiased, 1, 99, Ratio(state));
}
// A small graph in the automatic mode, which draws it antialiased: more threads must
// never make it slower (up to 40 vertices it is drawn as on one thread, from 44 in bands;
// from 56 vertices on it is drawn aliased).
// Arguments: vertices, threads (0: one per core).
void BM_SmallGraph(benchmark::State& state)
{
    Repaint(state, "small-", GdiRendererFast, Automatic, (int)state.range(1), (int)state.range(0));
}
// The estimate against the time: antialiased on one core, complete graphs of n vertices
// (release_ms is the drawing the estimate stands for). Arguments: n, the ratio in hundredths.
void BM_EstimateAntialiased(benchmark::State& state)
{
    Repaint(state, "estimate-", GdiRendererFast, Antialiased, 1, (int)state.range(0), Ratio(state));
}
// The same for aliased drawing, whose estimate places the bands.
void BM_EstimateAliased(benchmark::State& state)
{
    Repaint(state, "estimate-aliased-", GdiRendererFast, Aliased, 1, (int)state.range(0), Ratio(state));
}

void ThreadsAndRatios(benchmark::internal::Benchmark* b)
{
    for (int threads : {0, 2, 1})
        for (int ratio : {100, 150, 200})
            b->Args({threads, ratio});
}
void GraphsAndRatios(benchmark::internal::Benchmark* b)
{
    for (int ratio : {100, 200})
        for (int n : {7, 20, 30, 36, 40, 50, 70, 99})
            b->Args({n, ratio});
}

BENCHMARK(BM_FastAliased)->Apply(ThreadsAndRatios)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FastAntialiased)->Apply(ThreadsAndRatios)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FastAutomatic)->Args({0, 100})->Args({0, 150})->Args({0, 200})->Args({2, 100})->Args({2, 200})
    ->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SmallGraph)
    ->ArgsProduct({{10, 20, 28, 36, 40, 44, 48, 56, 64, 72, 80, 88}, {1, 2, 4, 0}})
    ->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_EstimateAntialiased)->Apply(GraphsAndRatios)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_EstimateAliased)->Args({99, 100})->Args({99, 150})->Args({99, 200})
    ->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Labels)->Args({1, 100})->Args({1, 150})->Args({1, 200})->Args({2, 100})
    ->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_QPainterAliased)->Args({1, 100})->Args({1, 200})->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_QPainterAntialiased)->Args({1, 100})->Args({1, 200})->Unit(benchmark::kMillisecond)->UseRealTime();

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
