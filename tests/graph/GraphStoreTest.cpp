// The vertex hit test (boundary, order of vertices, removed vertices) and the check of the
// record's numbered invariants.
#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>

#include "graph/GraphStore.h"
#include "tests/support/Invariants.h"

// Tests FindVertexAt and the invariant checker that other tests rely on. Both work on the global
// Graph, so each test resets it and then places vertices or writes fields directly to reach the
// state it needs. The checker's test breaks a sound record in one way at a time and parses the
// rule numbers out of the text it returns.
TEST(FindVertexAt, EmptyGraphHitsNothing)
{
    ResetGraph();
    EXPECT_EQ(FindVertexAt(0, 0), 0);
    EXPECT_EQ(FindVertexAt(300, 300), 0);
    EXPECT_GRAPH_OK();
}

TEST(FindVertexAt, BoundaryIsInclusive)
{
    ResetGraph();
    AddTestVertex(100, 100);
    // The radius is 24 px, so the squared distance may be at most 576: (116,117) gives 256 + 289 =
    // 545 and hits, (124,101) gives 577 and (117,117) gives 578, and both miss.
    struct { int x, y, hit; } cases[] = {
        {100, 100, 1}, {124, 100, 1}, {76, 100, 1}, {100, 76, 1},
        {124, 101, 0}, {125, 100, 0}, {116, 117, 1}, {117, 117, 0},
    };
    for (auto& c : cases)
        EXPECT_EQ(FindVertexAt(c.x, c.y), c.hit) << c.x << "," << c.y;
}

TEST(FindVertexAt, LowestNumberWinsAndRemovedAreSkipped)
{
    ResetGraph();
    for (int i = 1; i <= 7; i++)
        AddTestVertex(1000, 1000);   // far away
    Graph.posX[3] = 120; Graph.posY[3] = 100;   // 20 px from the point
    Graph.posX[7] = 101; Graph.posY[7] = 100;   // 1 px, closer
    EXPECT_EQ(FindVertexAt(100, 100), 3);
    Graph.removed[3] = 1;
    Graph.removedCount = 1;
    EXPECT_EQ(FindVertexAt(100, 100), 7);
    // Now exactly on the point, so only the removed flag can keep vertex 7 from being hit.
    Graph.posX[7] = 100;
    Graph.removed[7] = 1;
    Graph.removedCount = 2;
    EXPECT_EQ(FindVertexAt(100, 100), 0);
    EXPECT_GRAPH_OK();
}

TEST(FindVertexAt, FarPointsDoNotOverflow)
{
    ResetGraph();
    AddTestVertex(0, 0);
    // The squared distance is 2 * 65535 * 65535 = 8589672450. Cut to a signed 32-bit value it
    // would be -262142, which would pass as within the radius.
    EXPECT_EQ(FindVertexAt(65535, 65535), 0);
    Graph.posX[1] = 65535; Graph.posY[1] = 65535;
    EXPECT_EQ(FindVertexAt(65535, 65535), 1);
    EXPECT_EQ(FindVertexAt(0, 0), 0);
}

// The invariant check itself: one change at a time on a sound record; every finding cites
// the number its rule has in the record's contract, and exactly the rules broken are cited.
TEST(InvariantCheck, EachBrokenRuleIsReportedByItsNumber)
{
    struct Case {
        const char* what;
        void (*breakIt)();
        // The exact set of rules to be cited; one change can break two, as an arc to vertex 7 does
        // with only three slots in use.
        std::set<int> rules;
    } cases[] = {
        {"slot count above the table", [] { Graph.slotCount = MAX_VERTEX + 1; }, {1}},
        {"removed flag neither 0 nor 1", [] { Graph.removed[3] = 2; }, {1}},
        {"removed count off", [] { Graph.removedCount = 1; }, {1}},
        {"degrees above the slot count", [] { Graph.inDegree[5] = 1; Graph.degree[5] = 1; }, {2, 5}},
        {"arc above the slot count", [] { Graph.cost[5][7] = 4; }, {2, 5}},
        {"diagonal not 0", [] { Graph.cost[2][2] = NO_ARC; }, {3}},
        {"entry 0 off the diagonal", [] { Graph.cost[1][3] = 0; }, {3}},
        {"negative entry", [] { Graph.cost[3][1] = -4; }, {3}},
        {"arc count off", [] { Graph.arcCount = 3; }, {5}},
        {"out-degree off", [] { Graph.outDegree[1] = 2; Graph.degree[1] = 3; }, {5}},
        {"total degree not the sum", [] { Graph.degree[2] = 0; }, {5}},
        {"removed vertex with an arc", [] { Graph.removed[2] = 1; Graph.removedCount = 1; }, {6}},
        {"selection beyond the slots", [] { Graph.firstSelected = 4; }, {7}},
        {"selection on a removed vertex",
         [] { Graph.removed[3] = 1; Graph.removedCount = 1; Graph.firstSelected = 3; }, {7}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ResetGraph();
        AddTestVertex(100, 100);
        AddTestVertex(200, 100);
        AddTestVertex(300, 100);
        AddTestArc(1, 2, 5);
        // The starting record must be sound, or a finding could not be blamed on the change.
        ASSERT_EQ(GraphInvariantViolations(), "");
        c.breakIt();
        std::string found = GraphInvariantViolations();
        std::set<int> cited;
        // Each finding reads "invariant N: ..." and ends with "; ", so the search for that mark
        // gives the end and adding 2 moves to the next finding.
        for (size_t at = 0; at < found.size();) {
            size_t end = found.find("; ", at);
            ASSERT_NE(end, std::string::npos) << found;
            int rule = 0;
            char colon = 0;
            // The %c takes the character right after the number, so a result of 2 means both were
            // present.
            EXPECT_EQ(std::sscanf(found.c_str() + at, "invariant %d%c", &rule, &colon), 2) << found.substr(at, end - at);
            EXPECT_EQ(colon, ':');
            cited.insert(rule);
            at = end + 2;
        }
        EXPECT_EQ(cited, c.rules) << found;
    }
    // Keeps the last broken record from reaching a later test in the same process.
    ResetGraph();
}
