// The check of the graph record's numbered invariants (graph/GraphStore.h) and fixture
// builders for tests.
#include "tests/support/Invariants.h"

#include <cstring>
#include <sstream>

#include "graph/GraphStore.h"

std::string GraphInvariantViolations()
{
    std::ostringstream out;
    const GraphStore& g = Graph;
    // 1. slot count in range, removed flags and removedCount agree.
    if (g.slotCount < 0 || g.slotCount > MAX_VERTEX)
        out << "invariant 1: slotCount " << g.slotCount << " out of 0..99; ";
    int n = g.slotCount < 0 ? 0 : (g.slotCount > MAX_VERTEX ? MAX_VERTEX : g.slotCount);
    int removed = 0;
    for (int v = 1; v <= n; v++) {
        if (g.removed[v] > 1)
            out << "invariant 1: removed[" << v << "] is " << int(g.removed[v]) << "; ";
        removed += g.removed[v] == 1;
    }
    if (removed != g.removedCount)
        out << "invariant 1: removedCount " << g.removedCount << " but " << removed << " removed; ";
    // 2. slots above slotCount are clean.
    for (int v = n + 1; v <= MAX_VERTEX; v++) {
        if (g.removed[v] || g.inDegree[v] || g.outDegree[v] || g.degree[v])
            out << "invariant 2: slot " << v << " above slotCount not clean; ";
        for (int j = 1; j <= MAX_VERTEX; j++) {
            if (j != v && (g.cost[v][j] != NO_ARC || g.cost[j][v] != NO_ARC)) {
                out << "invariant 2: slot " << v << " above slotCount has an entry at " << j << "; ";
                break;
            }
        }
    }
    // 3. diagonal 0, every other entry NO_ARC or an arc cost.
    for (int i = 1; i <= MAX_VERTEX; i++) {
        if (g.cost[i][i] != 0)
            out << "invariant 3: cost[" << i << "][" << i << "] is " << g.cost[i][i] << "; ";
        for (int j = 1; j <= MAX_VERTEX; j++)
            if (i != j && g.cost[i][j] != NO_ARC && !IsArc(g.cost[i][j]))
                out << "invariant 3: cost[" << i << "][" << j << "] is " << g.cost[i][j] << "; ";
    }
    // 4 holds by the matrix's shape (one entry per ordered pair) and the diagonal of 3.
    // 5. counts and degrees recomputed from the matrix.
    int arcs = 0;
    for (int v = 1; v <= MAX_VERTEX; v++) {
        int outs = 0, ins = 0;
        for (int j = 1; j <= MAX_VERTEX; j++) {
            if (j == v)
                continue;
            outs += IsArc(g.cost[v][j]);
            ins += IsArc(g.cost[j][v]);
        }
        arcs += outs;
        if (outs != g.outDegree[v] || ins != g.inDegree[v] || g.degree[v] != ins + outs)
            out << "invariant 5: degrees of " << v << " are " << g.inDegree[v] << "/" << g.outDegree[v] << "/" << g.degree[v]
                << " but the matrix gives " << ins << "/" << outs << "; ";
        // 6. a removed vertex has no arcs.
        if (v <= n && g.removed[v] && (outs || ins))
            out << "invariant 6: removed vertex " << v << " has arcs; ";
    }
    if (arcs != g.arcCount)
        out << "invariant 5: arcCount " << g.arcCount << " but the matrix holds " << arcs << "; ";
    // 7. the selection is none or a live vertex.
    if (g.firstSelected != 0 && (g.firstSelected < 1 || g.firstSelected > n || g.removed[g.firstSelected]))
        out << "invariant 7: firstSelected " << g.firstSelected << " is no live vertex; ";
    return out.str();
}

void ResetGraph()
{
    std::memset(&Graph, 0, sizeof Graph);
    for (int i = 1; i <= MAX_VERTEX; i++)
        for (int j = 1; j <= MAX_VERTEX; j++)
            if (i != j)
                Graph.cost[i][j] = NO_ARC;
}

int AddTestVertex(int x, int y)
{
    int v = ++Graph.slotCount;
    Graph.posX[v] = x;
    Graph.posY[v] = y;
    return v;
}

void AddTestArc(int tail, int head, int cost)
{
    Graph.cost[tail][head] = cost;
    Graph.arcCount++;
    Graph.outDegree[tail]++;
    Graph.inDegree[head]++;
    Graph.degree[tail]++;
    Graph.degree[head]++;
}
