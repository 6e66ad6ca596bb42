// Test helpers over the graph record: the invariant check used after every operation
// under test, a reset to the empty graph, and a small builder for fixtures.
#ifndef CORVALEN_TEST_INVARIANTS_H
#define CORVALEN_TEST_INVARIANTS_H

#include <string>

// Empty string when the record keeps its contract (the numbered invariants above struct
// GraphStore), else what is wrong, each finding led by the number of the invariant it breaks.
std::string GraphInvariantViolations();

// The check as a gtest assertion: EXPECT_GRAPH_OK();
#define EXPECT_GRAPH_OK() EXPECT_EQ(GraphInvariantViolations(), "")

// The empty graph as a startup load without a file leaves it: no vertices, NO_ARC off the diagonal.
void ResetGraph();

// Appends a live vertex at (x, y); returns its number.
int AddTestVertex(int x, int y);
// Adds the arc tail -> head with the given cost, keeping counts and degrees.
void AddTestArc(int tail, int head, int cost);

#endif
