// The vertex hit test: boundary, order of vertices, removed vertices.
#include <gtest/gtest.h>

#include "graph/GraphStore.h"
#include "tests/support/Invariants.h"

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
    EXPECT_EQ(FindVertexAt(65535, 65535), 0);
    Graph.posX[1] = 65535; Graph.posY[1] = 65535;
    EXPECT_EQ(FindVertexAt(65535, 65535), 1);
    EXPECT_EQ(FindVertexAt(0, 0), 0);
}
