// The geometry of every arc of the largest graph: 99 vertices on the startup circle,
// an arc between every ordered pair (9702 arcs), as one repaint computes it.
// Fast code and plain reference are measured in the same run.
#include <benchmark/benchmark.h>

#include <math.h>

#include "draw/ArcGeometry.h"
#include "tests/draw/ArcGeometryLiteral.h"

static const int VERTICES = 99;

struct Arc {
    int tailX, tailY, headX, headY;
};

static Arc Arcs[VERTICES * (VERTICES - 1)];
static int ArcCount;

// The startup circle layout: radius 270 around (300, 300), step and angle rounded to
// doubles, the rest in x87 extended precision.
static void BuildCompleteGraph(void)
{
    if (ArcCount > 0)
        return;
    int x[VERTICES + 1], y[VERTICES + 1];
    const long double pi = 3.141592653589793;
    double step = (double)((long double)360 / VERTICES * pi / 180);
    for (int k = 1; k <= VERTICES; k++) {
        double theta = (double)((long double)(k - 1) * step);
        x[k] = (int)(300 + 270 * cosl(theta));
        y[k] = (int)(300 - 270 * sinl(theta));
    }
    for (int i = 1; i <= VERTICES; i++)
        for (int k = 1; k <= VERTICES; k++)
            if (i != k)
                Arcs[ArcCount++] = { x[i], y[i], x[k], y[k] };
}

template <ArcGeometry (*Compute)(int, int, int, int)>
static void AllArcs(benchmark::State& state)
{
    BuildCompleteGraph();
    for (auto _ : state) {
        for (int i = 0; i < ArcCount; i++) {
            ArcGeometry g = Compute(Arcs[i].tailX, Arcs[i].tailY, Arcs[i].headX, Arcs[i].headY);
            benchmark::DoNotOptimize(g);
        }
    }
    state.counters["arcs"] = ArcCount;
    state.SetItemsProcessed(state.iterations() * ArcCount);
}

static void BM_ArcGeometryAllArcs99_Fast(benchmark::State& state)
{
    AllArcs<ComputeArcGeometry>(state);
}
static void BM_ArcGeometryAllArcs99_Literal(benchmark::State& state)
{
    AllArcs<ComputeArcGeometryLiteral>(state);
}
// Repeated, so that the median shows through a busy machine.
BENCHMARK(BM_ArcGeometryAllArcs99_Fast)->Unit(benchmark::kMicrosecond)->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_ArcGeometryAllArcs99_Literal)->Unit(benchmark::kMillisecond)->Repetitions(5)
    ->ReportAggregatesOnly(true);

BENCHMARK_MAIN();
