// Small graph builders shared by the walk-through tests.
#ifndef CORVALEN_TEST_PATHS_FIXTURES_H
#define CORVALEN_TEST_PATHS_FIXTURES_H

#include <cstring>
#include <vector>

#include "graph/GraphStore.h"
#include "tests/support/Invariants.h"

struct TestArc {
    int tail, head, cost;
};

// n vertices 1..n, the given arcs, then the given vertices removed (they must have no arcs).
inline void BuildGraph(int n, const std::vector<TestArc>& arcs, const std::vector<int>& removedVertices = {})
{
    ResetGraph();
    for (int v = 1; v <= n; v++)
        AddTestVertex(10 * v, 20 * v);
    for (const TestArc& a : arcs)
        AddTestArc(a.tail, a.head, a.cost);
    for (int v : removedVertices) {
        Graph.removed[v] = 1;
        Graph.removedCount++;
    }
}

// A byte copy of the whole record, to show that a run leaves it as it was.
inline std::vector<unsigned char> GraphBytes()
{
    std::vector<unsigned char> bytes(sizeof Graph);
    memcpy(bytes.data(), &Graph, sizeof Graph);
    return bytes;
}

#endif
