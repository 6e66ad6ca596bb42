// The rasteriser's arcs at scale 1 alone, aliased (argument 0) and antialiased (1): every body
// (1-pixel pen) and tip (2-pixel pen) of one paint of the complete 99-vertex graph, in the
// order the paint draws them, into a client-size image: planned and drawn as a one-band paint
// does, planned only, and drawn from plans made beforehand, as the bands draw them when the
// plans were made ahead; and one full circle drawn over and over, its pixels in the cache, for
// the walk's own cost a place (one step of the major coordinate).
// Run: build/bench/win32/arc_walk_bench
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "bench/win32/ProgramGeometry.h"
#include "tests/support/GdiGraphCalls.h"
#include "win32/gdi_raster.h"

namespace {

const int CLIENT_WIDTH = 994, CLIENT_HEIGHT = 631;

// One arc as the paint hands it to the rasteriser.
struct Arc {
    int cx, cy, r, pen;
    float start, sweep;
    uint32_t color;
};

const std::vector<Arc>& Arcs()
{
    static std::vector<Arc> arcs;
    if (arcs.empty()) {
        GraphCalls calls;
        BuildCompleteGraph(&calls, 99, ProgramGeometry);
        for (const GraphArcCall& a : calls.arcs) {
            arcs.push_back({a.circleX, a.circleY, (int)a.radius, 1, (float)a.startAngle,
                            (float)a.bodySweep, 0xFF000000u});
            arcs.push_back({a.circleX, a.circleY, (int)a.radius, 2, (float)a.tipStart,
                            (float)a.tipSweep, 0xFFFF0000u});
        }
    }
    return arcs;
}

// An arc's plan, as the bands keep it.
struct Plan {
    GdiArcShape shape;
    int first, count;
};

void MakePlan(const Arc& a, bool antialias, Plan* plan, GdiArcWalk* walks)
{
    double ends[4];
    ArcEnds(a.start, a.sweep, ends);
    plan->count = PlanArc(a.r, a.start, a.sweep, a.pen, antialias, ends, &plan->shape, walks);
    plan->shape.cx = a.cx;
    plan->shape.cy = a.cy;
    plan->shape.color = a.color;
}

void BM_PlanAndDraw(benchmark::State& state)
{
    std::vector<uint32_t> bits((size_t)CLIENT_WIDTH * CLIENT_HEIGHT, 0xFFFFFFFFu);
    const GdiSurface s = {bits.data(), CLIENT_WIDTH, 0, 0, CLIENT_WIDTH, CLIENT_HEIGHT};
    const std::vector<Arc>& arcs = Arcs();
    for (auto _ : state) {
        for (const Arc& a : arcs) {
            Plan plan;
            GdiArcWalk walks[GDI_MAX_ARC_WALKS];
            MakePlan(a, state.range(0) != 0, &plan, walks);
            DrawArcWalks(s, plan.shape, walks, plan.count);
        }
        benchmark::DoNotOptimize(bits.data());
    }
    state.counters["arcs"] = (double)arcs.size();
}
BENCHMARK(BM_PlanAndDraw)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_Plan(benchmark::State& state)
{
    const std::vector<Arc>& arcs = Arcs();
    std::vector<Plan> plans(arcs.size());
    std::vector<GdiArcWalk> walks(arcs.size() * GDI_MAX_ARC_WALKS);
    for (auto _ : state) {
        for (size_t i = 0; i < arcs.size(); i++)
            MakePlan(arcs[i], state.range(0) != 0, &plans[i], walks.data() + i * GDI_MAX_ARC_WALKS);
        benchmark::DoNotOptimize(plans.data());
        benchmark::DoNotOptimize(walks.data());
    }
}
BENCHMARK(BM_Plan)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_DrawPlanned(benchmark::State& state)
{
    std::vector<uint32_t> bits((size_t)CLIENT_WIDTH * CLIENT_HEIGHT, 0xFFFFFFFFu);
    const GdiSurface s = {bits.data(), CLIENT_WIDTH, 0, 0, CLIENT_WIDTH, CLIENT_HEIGHT};
    const std::vector<Arc>& arcs = Arcs();
    std::vector<Plan> plans(arcs.size());
    std::vector<GdiArcWalk> walks;
    long long count = 0;
    for (size_t i = 0; i < arcs.size(); i++) {
        GdiArcWalk some[GDI_MAX_ARC_WALKS];
        MakePlan(arcs[i], state.range(0) != 0, &plans[i], some);
        plans[i].first = (int)walks.size();
        walks.insert(walks.end(), some, some + plans[i].count);
        count += plans[i].count;
    }
    for (auto _ : state) {
        for (const Plan& p : plans)
            DrawArcWalks(s, p.shape, walks.data() + p.first, p.count);
        benchmark::DoNotOptimize(bits.data());
    }
    state.counters["walks"] = (double)count;
}
BENCHMARK(BM_DrawPlanned)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Arguments: the radius, the pen and whether antialiased. A circle's walks take r / sqrt 2 places an octant.
void BM_OneCircle(benchmark::State& state)
{
    std::vector<uint32_t> bits((size_t)CLIENT_WIDTH * CLIENT_HEIGHT, 0xFFFFFFFFu);
    const GdiSurface s = {bits.data(), CLIENT_WIDTH, 0, 0, CLIENT_WIDTH, CLIENT_HEIGHT};
    const Arc a = {CLIENT_WIDTH / 2, CLIENT_HEIGHT / 2, (int)state.range(0), (int)state.range(1),
                   0.0f, 360.0f, 0xFF000000u};
    Plan plan;
    GdiArcWalk walks[GDI_MAX_ARC_WALKS];
    MakePlan(a, state.range(2) != 0, &plan, walks);
    for (auto _ : state) {
        DrawArcWalks(s, plan.shape, walks, plan.count);
        benchmark::DoNotOptimize(bits.data());
    }
    state.counters["ns_per_place"] =
        benchmark::Counter(8 * a.r / 1.4142135623730951,
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_OneCircle)
    ->Args({300, 1, 0})->Args({300, 2, 0})->Args({30, 1, 0})
    ->Args({300, 1, 1})->Args({300, 2, 1})->Args({30, 1, 1});

}  // namespace

BENCHMARK_MAIN();
