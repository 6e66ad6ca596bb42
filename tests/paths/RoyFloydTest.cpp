// The Roy-Floyd walk-through: messages in order, Cancel, graphs without improvements.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "graph/GraphStore.h"
#include "paths/RoyFloyd.h"
#include "tests/paths/PathsFixtures.h"
#include "tests/paths/RecordingView.h"

namespace {

// Checks the all-pairs walk-through by the exact messages it shows and the repaint that goes
// before each. A case is built into the global Graph, RunRoyFloyd reports to a RecordingView, and
// the recorded lines are compared with the list derived from the case. The runs must leave Graph
// byte for byte as it was, which is also what lets the Cancel test reuse one graph for several
// runs.
struct RoyFloydCase {
    const char* name;
    int n;
    std::vector<TestArc> arcs;
    std::vector<int> removed;
    std::vector<std::string> messages;   // each shown after one repaint
};

// A message needs a strict gain: in the case with nothing to shorten, 1 to 2 to 3 costs 2 + 1 = 3,
// the same as the direct arc, and stays silent, as does the way from 1 back to itself. In the case
// where a found path is extended, vertex 1 gives 2 to 3 at 1 + 1 = 2, and vertex 3 builds on that
// with 2 + 1 = 3, beating the arc of 9.
const RoyFloydCase CASES[] = {
    {"a known cost lowered", 3, {{1, 2, 4}, {2, 3, 1}, {1, 3, 9}}, {},
     {"Varful 2 actualizeaza costul 9 intre 1 si 3. Noul cost este 5"}},
    {"a first path found", 3, {{1, 2, 4}, {2, 3, 1}}, {},
     {"Varful intermediar 2 determina drum de cost 5 intre 1 si 3"}},
    {"the chain 1-2-3-4: k, then i, then j ascending; never k = 1 or k = 4", 4,
     {{1, 2, 1}, {2, 3, 1}, {3, 4, 1}}, {},
     {"Varful intermediar 2 determina drum de cost 2 intre 1 si 3",
      "Varful intermediar 3 determina drum de cost 3 intre 1 si 4",
      "Varful intermediar 3 determina drum de cost 2 intre 2 si 4"}},
    {"the empty graph", 0, {}, {}, {}},
    {"nothing to shorten: a cycle of two and a direct arc as cheap as the detour", 3,
     {{1, 2, 2}, {2, 1, 3}, {2, 3, 1}, {1, 3, 3}}, {},
     {}},
    {"a path found through one vertex is extended and beats an arc through a later one", 4,
     {{2, 1, 1}, {1, 3, 1}, {3, 4, 1}, {2, 4, 9}}, {},
     {"Varful intermediar 1 determina drum de cost 2 intre 2 si 3",
      "Varful intermediar 3 determina drum de cost 2 intre 1 si 4",
      "Varful 3 actualizeaza costul 9 intre 2 si 4. Noul cost este 3"}},
    {"costs past NO_ARC: a path of two largest arcs found, then beaten by one costing exactly NO_ARC", 4,
     {{1, 2, 1073741822}, {2, 4, 1073741822}, {1, 3, 1073741822}, {3, 4, 1}}, {},
     {"Varful intermediar 2 determina drum de cost 2147483644 intre 1 si 4",
      "Varful 3 actualizeaza costul 2147483644 intre 1 si 4. Noul cost este 1073741823"}},
    {"removed vertices take part in the loops but are never named", 5,
     {{1, 3, 1}, {3, 5, 1}}, {2, 4},
     {"Varful intermediar 3 determina drum de cost 2 intre 1 si 5"}},
};

TEST(RoyFloyd, MessagesInOrderEachAfterARepaint)
{
    for (const RoyFloydCase& c : CASES) {
        SCOPED_TRACE(c.name);
        BuildGraph(c.n, c.arcs, c.removed);
        auto before = GraphBytes();
        RecordingView view;
        RunRoyFloyd(view.View());
        std::vector<std::string> expected;
        // One '-' per vertex, removed ones included. The same string is expected in each line
        // because this walk-through sets no marks.
        std::string noMarks(c.n, '-');
        for (const std::string& m : c.messages) {
            expected.push_back("repaint " + noMarks);
            expected.push_back("step [" + m + "] [Drumuri de cost minim] " + noMarks);
        }
        EXPECT_EQ(view.Transcript(), expected);
        EXPECT_TRUE(GraphBytes() == before) << "the run changed the graph record";
        EXPECT_GRAPH_OK();

        // No state is left behind: a second run shows the same.
        RecordingView again;
        // A fresh view on the graph as the first run left it, so costs or paths kept from that run
        // would change the messages.
        RunRoyFloyd(again.View());
        EXPECT_EQ(again.Transcript(), expected);
    }
}

TEST(RoyFloyd, CancelEndsTheRunAtOnce)
{
    // This chain gives three messages, so the loop cancels at the first, the middle and the last.
    BuildGraph(4, {{1, 2, 1}, {2, 3, 1}, {3, 4, 1}});
    auto before = GraphBytes();
    for (int cancelAt = 1; cancelAt <= 3; cancelAt++) {
        SCOPED_TRACE(cancelAt);
        RecordingView view;
        view.answers.assign(cancelAt - 1, STEP_OK);
        view.answers.push_back(STEP_CANCEL);
        RunRoyFloyd(view.View());
        EXPECT_EQ(view.CountOf(RecordedCall::Step), cancelAt);
        EXPECT_EQ(view.CountOf(RecordedCall::Repaint), cancelAt);
        // The total rules out any other kind of call, such as a closing notice or status text.
        EXPECT_EQ(int(view.calls.size()), 2 * cancelAt);
        // After Cancel there is not even a final repaint, unlike the Dijkstra walk-through, which
        // carries on without its boxes.
        EXPECT_EQ(view.calls.back().kind, RecordedCall::Step);
        EXPECT_TRUE(GraphBytes() == before);
    }
}

}  // namespace
