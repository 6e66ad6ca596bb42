// Both walk-throughs against an independent Bellman-Ford on a few hundred seeded
// random graphs: sizes up to 99, removed vertices, costs up to 1073741822 and paths
// costing far more.
#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "graph/GraphStore.h"
#include "paths/Dijkstra.h"
#include "paths/RoyFloyd.h"
#include "tests/paths/PathsFixtures.h"
#include "tests/paths/RecordingView.h"

namespace {

// Cannot collide with a real result: every generated cost is at least 1 and a source is at
// distance 0 from itself.
const long long UNREACHABLE = -1;

// Cheapest costs from source over the arcs, in 64 bits, whatever their size.
std::vector<long long> ReferenceDistances(int n, const std::vector<TestArc>& arcs, int source)
{
    // Far above any real sum: a cheapest path has at most 98 arcs of about 2^30 each, so nothing
    // reachable comes near 2^60 and the additions cannot overflow.
    const long long INF = 1LL << 60;
    std::vector<long long> d(n + 1, INF);
    d[source] = 0;
    // With positive costs a cheapest path has at most n - 1 arcs, so n rounds are enough; a round
    // that changes nothing ends the search early.
    for (int round = 0; round < n; round++) {
        bool changed = false;
        for (const TestArc& a : arcs) {
            if (d[a.tail] < INF && d[a.tail] + a.cost < d[a.head]) {
                d[a.head] = d[a.tail] + a.cost;
                changed = true;
            }
        }
        if (!changed)
            break;
    }
    // Slot 0 belongs to no vertex, so it also ends up as UNREACHABLE and callers can scan the
    // whole vector.
    for (long long& x : d)
        if (x == INF)
            x = UNREACHABLE;
    return d;
}

// Mixes small costs, where detours often beat direct arcs and ties occur, with costs close to
// NO_ARC, where two or three arcs already add up past it. One draw in ten is exactly NO_ARC - 1,
// the largest cost allowed.
int RandomCost(std::mt19937& rng)
{
    int kind = std::uniform_int_distribution<int>(0, 99)(rng);
    if (kind < 45)
        return std::uniform_int_distribution<int>(1, 20)(rng);
    if (kind < 65)
        return std::uniform_int_distribution<int>(1, 1000)(rng);
    if (kind < 80)
        return std::uniform_int_distribution<int>(1000000000, NO_ARC - 1)(rng);
    if (kind < 90)
        return NO_ARC - 1;
    return std::uniform_int_distribution<int>(1, NO_ARC - 1)(rng);
}

// The lists removed and live split 1..n between them, both ascending, and arcs join live vertices
// only.
struct RandomGraph {
    int n;
    std::vector<TestArc> arcs;
    std::vector<int> removed;
    std::vector<int> live;
};

RandomGraph MakeRandomGraph(std::mt19937& rng, int iteration)
{
    RandomGraph g;
    g.n = iteration % 3 == 0 ? std::uniform_int_distribution<int>(1, 10)(rng)
                             : std::uniform_int_distribution<int>(1, MAX_VERTEX)(rng);
    // One density holds for the whole graph: 0.0 gives no arcs, so no paths at all, and 1.0 joins
    // every ordered pair of live vertices.
    const double densities[] = {0.0, 0.02, 0.05, 0.15, 0.5, 1.0};
    double density = densities[std::uniform_int_distribution<int>(0, 5)(rng)];
    std::bernoulli_distribution isRemoved(0.15), isArc(density);
    std::vector<bool> gone(g.n + 1, false);
    for (int v = 1; v <= g.n; v++) {
        gone[v] = isRemoved(rng);
        if (gone[v])
            g.removed.push_back(v);
        else
            g.live.push_back(v);
    }
    // Each ordered pair is drawn once, so i to j and j to i are independent, with their own costs,
    // and there are no loops or duplicate arcs.
    for (int i : g.live)
        for (int j : g.live)
            if (i != j && isArc(rng))
                g.arcs.push_back({i, j, RandomCost(rng)});
    return g;
}

std::vector<int> ParseVertexList(const std::string& s)
{
    std::vector<int> out;
    std::istringstream in(s);
    std::string item;
    while (std::getline(in, item, ','))
        out.push_back(std::stoi(item));
    return out;
}

// Returns void because the ASSERT macros leave the function with a plain return; the two counters
// add up over all graphs.
void CheckDijkstra(const RandomGraph& g, int start, std::mt19937& rng, int* graphsWithPaths, int* pathsPastNoArc)
{
    std::vector<long long> ref = ReferenceDistances(g.n, g.arcs, start);
    // Adds 1 for each vertex whose cheapest cost is NO_ARC or more; UNREACHABLE is negative and is
    // not counted.
    for (long long d : ref)
        *pathsPastNoArc += d >= NO_ARC;
    RecordingView view;
    view.startText = std::to_string(start);
    // About three runs in ten get up to five STEP_OK answers and then STEP_CANCEL. The checks
    // below stay the same: after a cancel, every reached vertex must still be settled and
    // reported.
    if (std::bernoulli_distribution(0.3)(rng)) {
        view.answers.assign(std::uniform_int_distribution<int>(0, 5)(rng), STEP_OK);
        view.answers.push_back(STEP_CANCEL);
    }
    auto before = GraphBytes();
    DijkstraCommand(view.View());

    std::vector<int> reached;
    for (int v = 1; v <= g.n; v++)
        if (v != start && ref[v] != UNREACHABLE)
            reached.push_back(v);

    // Settled in order of cost, each at its final cost; every step names its chosen vertex
    // in blue on the repaint before its box.
    std::vector<int> settled;
    long long last = 0;
    for (size_t i = 0; i < view.calls.size(); i++) {
        const RecordedCall& c = view.calls[i];
        if (c.kind == RecordedCall::Repaint && c.marks.find('B') != std::string::npos) {
            // The marks hold one character per vertex starting at vertex 1, so a 'B' at index 2
            // means vertex 3.
            int chosen = int(c.marks.find('B')) + 1;
            settled.push_back(chosen);
            ASSERT_NE(ref[chosen], UNREACHABLE);
            // Equal costs may be settled in either order, hence not strictly greater.
            EXPECT_GE(ref[chosen], last);
            last = ref[chosen];
        }
        if (c.kind == RecordedCall::Step) {
            int v = 0;
            long long cost = 0;
            ASSERT_EQ(sscanf(c.text.c_str(), "Drumul minim catre %d are costul %lld", &v, &cost), 2) << c.text;
            EXPECT_EQ(v, settled.back());
            EXPECT_EQ(cost, ref[v]);
        }
    }
    EXPECT_EQ(settled.size(), reached.size());
    *graphsWithPaths += !reached.empty();

    std::string report;
    for (const RecordedCall& c : view.calls)
        if (c.kind == RecordedCall::Notice)
            report = c.text;
    if (reached.empty()) {
        EXPECT_EQ(report, "Nu exista drumuri");
    } else {
        std::vector<int> lineVertices;
        std::istringstream lines(report);
        std::string line;
        while (std::getline(lines, line)) {
            // In "Drumul (1,4,3) are costul 12" the head takes 8 characters and mid starts at 13,
            // so the list is the 5 characters "1,4,3" and the cost is read from 26.
            const std::string head = "Drumul (", mid = ") are costul ";
            size_t close = line.find(mid);
            ASSERT_EQ(line.compare(0, head.size(), head), 0) << line;
            ASSERT_NE(close, std::string::npos) << line;
            std::vector<int> path = ParseVertexList(line.substr(head.size(), close - head.size()));
            long long cost = std::stoll(line.substr(close + mid.size()));
            ASSERT_GE(path.size(), 2u) << line;
            int v = path.back();
            lineVertices.push_back(v);
            EXPECT_EQ(path.front(), start) << line;
            EXPECT_EQ(cost, ref[v]) << line;
            // Ties allow several cheapest paths, so the route is not compared with a fixed one:
            // its arcs must exist in Graph and their 64-bit sum must equal the cost.
            long long sum = 0;
            for (size_t k = 0; k + 1 < path.size(); k++) {
                ASSERT_TRUE(IsArc(Graph.cost[path[k]][path[k + 1]])) << line;
                sum += Graph.cost[path[k]][path[k + 1]];
            }
            EXPECT_EQ(sum, cost) << line;
        }
        // Since reached was filled in ascending order, this equality checks both the set of
        // vertices and the order of the lines.
        EXPECT_EQ(lineVertices, reached) << "one line per reached vertex, in vertex order";
        EXPECT_EQ(report.back(), '\n');
    }
    EXPECT_TRUE(GraphBytes() == before);
}

// Replays the messages on a private cost table: each one must fit what earlier ones established,
// and the table must finish equal to the reference.
void CheckRoyFloyd(const RandomGraph& g, int* graphsWithMessages)
{
    std::vector<std::vector<long long>> ref(g.n + 1);
    for (int i = 1; i <= g.n; i++)
        ref[i] = ReferenceDistances(g.n, g.arcs, i);
    RecordingView view;
    auto before = GraphBytes();
    RunRoyFloyd(view.View());
    EXPECT_TRUE(GraphBytes() == before);
    *graphsWithMessages += !view.calls.empty();

    // Known costs as the messages tell them, starting from the arcs.
    std::vector<std::vector<long long>> known(g.n + 1, std::vector<long long>(g.n + 1, UNREACHABLE));
    for (const TestArc& a : g.arcs)
        known[a.tail][a.head] = a.cost;
    std::vector<bool> gone(g.n + 1, false);
    for (int v : g.removed)
        gone[v] = true;

    long long lastTriple = -1;
    for (size_t m = 0; m < view.calls.size(); m++) {
        const RecordedCall& c = view.calls[m];
        // Calls come in pairs, a repaint at each even index and its step box at the odd index
        // after it.
        ASSERT_EQ(c.kind, m % 2 == 0 ? RecordedCall::Repaint : RecordedCall::Step);
        if (c.kind != RecordedCall::Step)
            continue;
        int k, i, j;
        long long s, old = -1;
        // The two wordings part right after "Varful ", so an update message converts nothing here
        // and falls to the second format. The first wording is valid only for a pair with no known
        // cost; the second must quote the current cost and lower it.
        if (sscanf(c.text.c_str(), "Varful intermediar %d determina drum de cost %lld intre %d si %d", &k, &s, &i, &j)
            == 4) {
            ASSERT_EQ(known[i][j], UNREACHABLE) << c.text;
        } else {
            ASSERT_EQ(sscanf(c.text.c_str(), "Varful %d actualizeaza costul %lld intre %d si %d. Noul cost este %lld", &k,
                             &old, &i, &j, &s),
                      5)
                << c.text;
            ASSERT_EQ(known[i][j], old) << c.text;
            ASSERT_LT(s, old) << c.text;
        }
        ASSERT_TRUE(i != j && k != i && k != j) << c.text;
        ASSERT_FALSE(gone[i] || gone[j] || gone[k]) << c.text;
        ASSERT_NE(ref[i][j], UNREACHABLE) << c.text;
        // An intermediate cost may still be above the cheapest, since later k can improve it, but
        // never below.
        ASSERT_GE(s, ref[i][j]) << c.text;
        // i and j stay under 100, so the number orders like the triple: k=2, i=1, j=3 gives 20103
        // and k=3, i=1, j=2 gives 30102. Strict growth also rules out repeats.
        long long triple = (long long)k * 10000 + i * 100 + j;
        ASSERT_GT(triple, lastTriple) << "k, i, j ascending: " << c.text;
        lastTriple = triple;
        known[i][j] = s;
    }
    // The last word on every pair is its cheapest cost.
    for (int i = 1; i <= g.n; i++)
        for (int j = 1; j <= g.n; j++) {
            // The diagonal is skipped because known[i][i] stays UNREACHABLE while the reference
            // gives 0.
            if (i != j) {
                ASSERT_EQ(known[i][j], ref[i][j]) << i << " to " << j;
            }
        }
}

TEST(CrossCheck, RandomGraphsAgainstBellmanFord)
{
    // One engine feeds every draw, so an added or removed draw changes all later graphs.
    std::mt19937 rng(20261220);
    int withPaths = 0, withRoyFloydMessages = 0, nearNoArc = 0, pastNoArc = 0;
    for (int iteration = 0; iteration < 300; iteration++) {
        RandomGraph g = MakeRandomGraph(rng, iteration);
        // Fills the shared Graph that both checks run on, so it must come before them.
        BuildGraph(g.n, g.arcs, g.removed);
        ASSERT_EQ(GraphInvariantViolations(), "") << "fixture " << iteration;
        SCOPED_TRACE("graph " + std::to_string(iteration) + " with " + std::to_string(g.n) + " vertices, " +
                     std::to_string(g.arcs.size()) + " arcs");
        for (const TestArc& a : g.arcs)
            nearNoArc += a.cost == NO_ARC - 1;
        // Every vertex may have been removed, which leaves no start to choose; the Roy-Floyd check
        // still runs on such a graph.
        if (!g.live.empty()) {
            int start = g.live[std::uniform_int_distribution<size_t>(0, g.live.size() - 1)(rng)];
            // A failed ASSERT inside the helper returns only from the helper; this wrapper makes
            // it end the test too.
            ASSERT_NO_FATAL_FAILURE(CheckDijkstra(g, start, rng, &withPaths, &pastNoArc));
        }
        ASSERT_NO_FATAL_FAILURE(CheckRoyFloyd(g, &withRoyFloydMessages));
        // EXPECT failures do not stop the helpers, so the loop ends at the first failing graph;
        // the sample counts below may then fall short as well.
        if (HasFailure())
            break;
    }
    // The sample must exercise what it claims to.
    EXPECT_GT(withPaths, 150);
    EXPECT_GT(withRoyFloydMessages, 100);
    EXPECT_GT(nearNoArc, 100);
    EXPECT_GT(pastNoArc, 100);   // paths whose cost a 32-bit sum would take for "none"
}

}  // namespace
