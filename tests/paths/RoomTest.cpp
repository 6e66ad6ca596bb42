// The largest texts a 99-vertex graph can produce fit their rooms exactly, in full.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "graph/GraphStore.h"
#include "paths/Dijkstra.h"
#include "paths/RoyFloyd.h"
#include "tests/paths/PathsFixtures.h"
#include "tests/paths/RecordingView.h"

namespace {

// Builds graphs that drive the walk-through messages to their greatest length and checks that the
// texts arrive uncut and that the room constants match. Expected texts are put together from the
// same arcs that go into Graph, then compared with what a RecordingView received from
// DijkstraCommand or RunRoyFloyd. The lengths are also written as plain numbers, so a mistake in
// building the expected text does not go unnoticed. Rooms count the terminating zero, hence the +
// 1 beside text sizes.
std::string NoticeText(const RecordingView& view)
{
    for (const RecordedCall& c : view.calls)
        if (c.kind == RecordedCall::Notice)
            return c.text;
    return "<no notice>";
}

// Returns a visible placeholder when there is no such call, so a comparison fails with a readable
// text.
std::string FirstOf(const RecordingView& view, RecordedCall::Kind kind)
{
    for (const RecordedCall& c : view.calls)
        if (c.kind == kind)
            return c.text;
    return "<none>";
}

// A chain through all 99 vertices in the given order, so every path is as long as it can be.
struct ChainCase {
    const char* name;
    bool descending;      // 99 -> 98 -> ... -> 1, else 1 -> 2 -> ... -> 99
    int firstCost;        // cost of the first arc
    int restCost;         // cost of every other arc
    size_t length;
    bool fillsRoom;       // the longest report of any 99-vertex graph
};

TEST(Room, ReportOfA99VertexChainInFull)
{
    // A line is 22 fixed characters plus path and cost. Descending, the 98 paths add up to 19555
    // characters, so ten-digit costs give 98 * 22 + 19555 + 980 = 22691. With the largest arcs,
    // costs have eleven digits from the 10th arc and twelve from the 94th, which adds 84 + 5 * 2 =
    // 94 and gives 22785. Ascending is shorter because the one-digit numbers come first and are
    // repeated in nearly all paths.
    const ChainCase cases[] = {
        {"ten-digit costs throughout, two-digit numbers first", true, 1000000000, 1, 22691, false},
        {"ten-digit costs throughout, one-digit numbers first", false, 1000000000, 1, 21882, false},
        {"every arc the largest cost: costs grow to twelve digits, two-digit numbers first", true, NO_ARC - 1,
         NO_ARC - 1, 22785, true},
    };
    for (const ChainCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<int> order;
        for (int i = 1; i <= MAX_VERTEX; i++)
            order.push_back(c.descending ? MAX_VERTEX + 1 - i : i);
        std::vector<TestArc> arcs;
        for (int p = 0; p + 1 < MAX_VERTEX; p++)
            arcs.push_back({order[p], order[p + 1], p == 0 ? c.firstCost : c.restCost});
        BuildGraph(MAX_VERTEX, arcs);

        // Lines in vertex order; the vertex at position p has the path order[0..p].
        std::vector<std::string> lines(MAX_VERTEX + 1);
        std::string path = std::to_string(order[0]);
        for (int p = 1; p < MAX_VERTEX; p++) {
            path += ", " + std::to_string(order[p]);
            // The cast comes before the product, since 97 * 1073741822 does not fit an int.
            long long cost = c.firstCost + (long long)(p - 1) * c.restCost;
            // Indexed by vertex and not by position, so joining the array gives the report's order
            // for a descending chain too. Entry 0 and the start's entry stay empty.
            lines[order[p]] = "Drumul (" + path + ") are costul " + std::to_string(cost) + "\n";
        }
        std::string expected;
        for (const std::string& line : lines)
            expected += line;

        RecordingView view;
        view.startText = std::to_string(order[0]);
        DijkstraCommand(view.View());
        std::string report = NoticeText(view);
        EXPECT_EQ(report.size(), c.length);
        EXPECT_EQ(expected.size(), c.length);
        // Compared inside EXPECT_TRUE so that a failure does not print two texts of over 20000
        // characters.
        EXPECT_TRUE(report == expected) << "report differs from the expected " << expected.size() << " characters";
        EXPECT_LE(report.size() + 1, size_t(DIJKSTRA_REPORT_ROOM));
        if (c.fillsRoom) {
            EXPECT_EQ(report.size() + 1, size_t(DIJKSTRA_REPORT_ROOM));
        }
        EXPECT_EQ(view.CountOf(RecordedCall::Step), MAX_VERTEX - 1);
    }
}

TEST(Room, StatusTextWithEveryOtherVertexACandidateAtTenDigits)
{
    std::vector<TestArc> arcs;
    for (int v = 2; v <= MAX_VERTEX; v++)
        arcs.push_back({1, v, 1073741822 - v});
    BuildGraph(MAX_VERTEX, arcs);
    std::string expected = "Catre varfurile ";
    for (int v = 2; v <= MAX_VERTEX; v++)
        expected += std::to_string(v) + " ";
    expected += "costurile sunt ";
    for (int v = 2; v <= MAX_VERTEX; v++)
        expected += std::to_string(1073741822 - v) + " ";

    RecordingView view;
    view.startText = "1";
    DijkstraCommand(view.View());
    std::string status = FirstOf(view, RecordedCall::Status);
    EXPECT_EQ(status, expected);
    // 16 for the opening words, 286 for the numbers 2 to 99 with their blanks, 15 for the middle
    // words and 98 * 11 for the costs.
    EXPECT_EQ(status.size(), 1395u);
    EXPECT_EQ(status.size() + 1, size_t(DIJKSTRA_HEADER_ROOM));
}

TEST(Room, StepTextListingEveryOtherVertex)
{
    // The chosen vertex's digits move between the first line and the list: both give 357.
    for (int chosen : {2, 99}) {
        SCOPED_TRACE(chosen);
        std::vector<TestArc> arcs = {{1, chosen, 1073741821}};
        std::string list;
        for (int v = 2; v <= MAX_VERTEX; v++) {
            if (v == chosen)
                continue;
            // The chosen vertex is the sole one reachable directly from 1, so the first step has
            // to list all the others as updated.
            arcs.push_back({chosen, v, 1});
            list += std::to_string(v) + " ";
        }
        BuildGraph(MAX_VERTEX, arcs);
        RecordingView view;
        view.startText = "1";
        DijkstraCommand(view.View());
        std::string step = FirstOf(view, RecordedCall::Step);
        EXPECT_EQ(step, "Drumul minim catre " + std::to_string(chosen) + " are costul 1073741821\n"
                        "Se va actualiza drumul catre: " + list);
        // The fixed words and the cost take 72 characters. For 2 the rest is 1 + 284, for 99 it is
        // 2 + 283.
        EXPECT_EQ(step.size(), 357u);
        EXPECT_EQ(step.size() + 1, size_t(DIJKSTRA_STEP_ROOM));
        // The next step has all 97 as candidates at 1073741822.
        EXPECT_EQ(view.calls[4].kind, RecordedCall::Status);
        // Calls 0 to 3 are the start text, status, repaint and step of the first round, so index 4
        // is the second status.
        EXPECT_EQ(view.calls[4].text.size(), 16 + list.size() + 15 + 97 * 11);
    }
}

TEST(Room, LongestRoyFloydMessages)
{
    // Vertex 11 alone has arcs both in and out, so all messages come from it. From 10 to 12 the
    // detour costs 500000000 + 500000001 = 1000000001, less than the direct arc, and that message
    // has two-digit vertices and ten-digit costs throughout.
    BuildGraph(12, {{10, 12, 1073741822}, {10, 11, 500000000}, {11, 12, 500000001}, {9, 11, 1}, {11, 8, 1073741821}});
    RecordingView view;
    RunRoyFloyd(view.View());
    std::vector<std::string> expected = {
        "Varful intermediar 11 determina drum de cost 1073741822 intre 9 si 8",
        "Varful intermediar 11 determina drum de cost 500000002 intre 9 si 12",
        "Varful intermediar 11 determina drum de cost 1573741821 intre 10 si 8",
        "Varful 11 actualizeaza costul 1073741822 intre 10 si 12. Noul cost este 1000000001",
    };
    EXPECT_EQ(view.StepTexts(), expected);
    EXPECT_EQ(expected[3].size(), 82u);
}

// Twelve-digit costs on both sides of a message: a path of 95 largest arcs from 99 to 98
// through 1..94, beaten by one cent through 96. The longest text any graph can give.
TEST(Room, RoyFloydMessageWithTwelveDigitCosts)
{
    const int C = NO_ARC - 1;
    std::vector<TestArc> arcs = {{99, 1, C}};
    for (int v = 1; v < 93; v++)
        arcs.push_back({v, v + 1, C});
    // Both routes from 99 to 98 have 95 arcs. The one through 94 is found first because 94 is
    // tried before 96; the one through 96 then wins by 1 thanks to its C - 1 arc.
    arcs.insert(arcs.end(), {{93, 94, C}, {94, 98, C}, {93, 96, C - 1}, {96, 98, C}});
    BuildGraph(MAX_VERTEX, arcs);
    RecordingView view;
    RunRoyFloyd(view.View());
    std::vector<std::string> texts = view.StepTexts();
    // 95LL makes the product 64 bits wide: 95 * 1073741822 is 102005473090. Two more digits in
    // each cost turn the 82 characters of the previous test into 86.
    std::string longest = "Varful 96 actualizeaza costul " + std::to_string(95LL * C) + " intre 99 si 98. Noul cost este "
        + std::to_string(95LL * C - 1);
    EXPECT_EQ(longest.size(), 86u);
    EXPECT_NE(std::find(texts.begin(), texts.end(), longest), texts.end());
    EXPECT_LT(longest.size(), size_t(ROY_FLOYD_STEP_ROOM));
    // Shows that the text looked for above really is the longest of this run.
    for (const std::string& t : texts)
        ASSERT_LE(t.size(), longest.size()) << t;
}

}  // namespace
