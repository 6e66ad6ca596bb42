// Painting, call by call, on the layer's recording context: the order of the separator,
// the arcs and the vertices, the pens and brushes selected around each, and the marks.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "draw/ArcGeometry.h"
#include "draw/PaintGraph.h"
#include "graph/EditCommands.h"
#include "graph/GraphStore.h"
#include "tests/support/Invariants.h"
#include "tests/support/RecordingEffects.h"
#include "win32/win32_testing.h"

namespace {

const std::vector<std::string> SEPARATOR = {
    "SelectObject pen 000000FF/2",
    "MoveToEx 770 10",
    "LineTo 770 593 pen=000000FF/2",
    "SelectObject pen 00000000/1",
};

class PaintGraphTest : public testing::Test {
protected:
    static void SetUpTestSuite() { CreatePaintTools(); }
    void SetUp() override
    {
        ResetGraph();
        dc = W32CreateRecordingDC();
    }
    void TearDown() override { W32DeleteDC(dc); }

    std::vector<std::string> Paint()
    {
        W32ClearRecording(dc);
        PaintGraph(dc);
        std::vector<std::string> lines;
        std::istringstream in(W32RecordedCalls(dc));
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }

    // The calls after the separator.
    std::vector<std::string> PaintBody()
    {
        std::vector<std::string> lines = Paint();
        EXPECT_GE(lines.size(), SEPARATOR.size());
        EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + SEPARATOR.size()), SEPARATOR);
        return std::vector<std::string>(lines.begin() + SEPARATOR.size(), lines.end());
    }

    HDC dc = nullptr;
};

std::vector<std::string> UnmarkedVertex(int v, int x, int y)
{
    return {
        "Ellipse " + std::to_string(x - 12) + " " + std::to_string(y - 12) + " " + std::to_string(x + 12) + " " +
            std::to_string(y + 12) + " pen=00000000/1 brush=00FFFFFF",
        "TextOutA " + std::to_string(x - 8) + " " + std::to_string(y - 8) + " \"" + std::to_string(v) +
            "\" text=00000000 bk=00FFFFFF",
    };
}

std::vector<std::string> Concat(std::vector<std::string> a, const std::vector<std::string>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST_F(PaintGraphTest, EmptyGraphDrawsTheSeparatorOnly)
{
    EXPECT_EQ(Paint(), SEPARATOR);
    EXPECT_EQ(Graph.mark[0], MarkNone);
}

// The worked arc example: the stub and body in the context's black pen, the tip in the
// arrow pen selected and put back around it, the red label and black again, then the vertices.
TEST_F(PaintGraphTest, OneArcIsDrawnCallByCallBeforeTheVertices)
{
    AddTestVertex(100, 100);
    AddTestVertex(300, 100);
    AddTestArc(1, 2, 5);
    std::vector<std::string> expected = {
        "MoveToEx 100 100",
        "AngleArc 200 273 200 120 -43 pen=00000000/1",
        "SelectObject pen 000000FF/2",
        "AngleArc 200 273 200 77 -17 pen=000000FF/2",
        "SelectObject pen 00000000/1",
        "SetTextColor 000000FF",
        "TextOutA 200 73 \"5\" text=000000FF bk=00FFFFFF",
        "SetTextColor 00000000",
    };
    expected = Concat(Concat(expected, UnmarkedVertex(1, 100, 100)), UnmarkedVertex(2, 300, 100));
    EXPECT_EQ(PaintBody(), expected);
    EXPECT_GRAPH_OK();
}

// Both directions between one pair: two arcs, tails in row order, labels on opposite sides.
TEST_F(PaintGraphTest, ArcsInBothDirectionsAreDrawnOnOppositeSides)
{
    AddTestVertex(100, 100);
    AddTestVertex(300, 100);
    AddTestArc(1, 2, 5);
    AddTestArc(2, 1, 8);
    std::vector<std::string> moves, labels;
    for (const std::string& line : PaintBody()) {
        if (line.rfind("MoveToEx", 0) == 0)
            moves.push_back(line);
        if (line.rfind("TextOutA", 0) == 0 && line.find("text=000000FF") != std::string::npos)
            labels.push_back(line);
    }
    EXPECT_EQ(moves, (std::vector<std::string>{"MoveToEx 100 100", "MoveToEx 300 100"}));
    ASSERT_EQ(labels.size(), 2u);
    int x1, y1, x2, y2;
    ASSERT_EQ(sscanf(labels[0].c_str(), "TextOutA %d %d \"5\"", &x1, &y1), 2) << labels[0];
    ASSERT_EQ(sscanf(labels[1].c_str(), "TextOutA %d %d \"8\"", &x2, &y2), 2) << labels[1];
    EXPECT_LT(y1, 100);
    EXPECT_GT(y2, 100);
}

// Only entries passing the arc test draw: the largest cost does, NO_ARC, 0 and negatives do not.
TEST_F(PaintGraphTest, OnlyArcEntriesAreDrawnAndTheLargestCostIsLabelled)
{
    for (int v = 0; v < 4; v++)
        AddTestVertex(100 + 150 * v, 300);
    AddTestArc(1, 2, NO_ARC - 1);
    Graph.cost[2][3] = 0;    // entries that are no arcs
    Graph.cost[3][4] = -5;
    std::vector<std::string> labels, moves;
    for (const std::string& line : PaintBody()) {
        if (line.rfind("MoveToEx", 0) == 0)
            moves.push_back(line);
        if (line.find("text=000000FF") != std::string::npos)
            labels.push_back(line.substr(line.find('"')));
    }
    EXPECT_EQ(moves, std::vector<std::string>{"MoveToEx 100 300"});
    EXPECT_EQ(labels, std::vector<std::string>{"\"1073741822\" text=000000FF bk=00FFFFFF"});
}

TEST_F(PaintGraphTest, NumbersSitAtTheCentreMinusEightWhateverTheirDigits)
{
    for (int v = 1; v <= 12; v++) {
        AddTestVertex(50 * v, 50);
        Graph.removed[v] = 1;
    }
    for (int v : {7, 12}) {
        Graph.removed[v] = 0;
        Graph.posX[v] = 300;
        Graph.posY[v] = 300;
        EXPECT_EQ(PaintBody(), UnmarkedVertex(v, 300, 300)) << "vertex " << v;
        Graph.removed[v] = 1;
    }
}

TEST_F(PaintGraphTest, RemovedVerticesAreSkippedAndKeepTheNumberingGap)
{
    AddTestVertex(100, 100);
    AddTestVertex(200, 100);
    AddTestVertex(300, 100);
    Graph.removed[2] = 1;
    Graph.removedCount = 1;
    EXPECT_EQ(PaintBody(), Concat(UnmarkedVertex(1, 100, 100), UnmarkedVertex(3, 300, 100)));
}

// Each mark's brush is selected, its colour set behind the number, then the white brush and
// background are put back; any other mark value draws like MarkNone.
TEST_F(PaintGraphTest, MarksChooseTheFill)
{
    struct Case {
        int mark;
        const char* colour;   // nullptr: unmarked
    } cases[] = {
        {MarkNone, nullptr}, {MarkRed, "000000FF"}, {MarkGreen, "0000FF00"}, {MarkBlue, "00FF8000"},
        {4, nullptr},        {-1, nullptr},
    };
    AddTestVertex(200, 200);
    for (const Case& c : cases) {
        Graph.mark[1] = c.mark;
        std::vector<std::string> expected;
        if (c.colour) {
            std::string k = c.colour;
            expected = {
                "SelectObject brush " + k,
                "SetBkColor " + k,
                "Ellipse 188 188 212 212 pen=00000000/1 brush=" + k,
                "TextOutA 192 192 \"1\" text=00000000 bk=" + k,
                "SelectObject brush 00FFFFFF",
                "SetBkColor 00FFFFFF",
            };
        } else {
            expected = UnmarkedVertex(1, 200, 200);
        }
        EXPECT_EQ(PaintBody(), expected) << "mark " << c.mark;
        EXPECT_EQ(Graph.mark[1], c.mark) << "an unselected vertex keeps its mark";
    }
}

// The first selected vertex is red for the paint whatever it carried, and unmarked after it;
// with no selection nothing turns red and the other marks stay.
TEST_F(PaintGraphTest, SelectionIsDrawnRedAndItsMarkClearedAfter)
{
    AddTestVertex(100, 100);
    AddTestVertex(200, 100);
    for (int carried : {MarkNone, MarkGreen, MarkBlue}) {
        Graph.mark[1] = carried;
        Graph.mark[2] = MarkBlue;
        Graph.firstSelected = 1;
        std::vector<std::string> body = PaintBody();
        ASSERT_GE(body.size(), 3u);
        EXPECT_EQ(body[0], "SelectObject brush 000000FF") << "carried " << carried;
        EXPECT_EQ(body[2], "Ellipse 88 88 112 112 pen=00000000/1 brush=000000FF");
        EXPECT_EQ(Graph.mark[1], MarkNone);
        EXPECT_EQ(Graph.mark[2], MarkBlue);
    }
    Graph.firstSelected = 0;
    Graph.mark[1] = MarkNone;
    Graph.mark[2] = MarkNone;
    EXPECT_EQ(PaintBody(), Concat(UnmarkedVertex(1, 100, 100), UnmarkedVertex(2, 200, 100)));
    EXPECT_EQ(Graph.mark[0], MarkNone);
}

// The calls of arc tail -> head as a paint of the record as it is now makes them, from a
// geometry computed afresh and the cost's decimal text.
std::vector<std::string> FreshArcCalls(int tail, int head)
{
    ArcGeometry g = ComputeArcGeometry(Graph.posX[tail], Graph.posY[tail], Graph.posX[head], Graph.posY[head]);
    char body[128], tip[128];
    snprintf(body, sizeof body, "AngleArc %d %d %u %g %g pen=00000000/1", g.circleX, g.circleY,
             g.radiusPixels, (double)(float)g.startAngle, (double)(float)g.bodySweep);
    snprintf(tip, sizeof tip, "AngleArc %d %d %u %g %g pen=000000FF/2", g.circleX, g.circleY,
             g.radiusPixels, (double)(float)g.tipStart, (double)(float)g.tipSweep);
    return {
        "MoveToEx " + std::to_string(Graph.posX[tail]) + " " + std::to_string(Graph.posY[tail]),
        body,
        "SelectObject pen 000000FF/2",
        tip,
        "SelectObject pen 00000000/1",
        "SetTextColor 000000FF",
        "TextOutA " + std::to_string(g.labelX) + " " + std::to_string(g.labelY) + " \"" +
            std::to_string(Graph.cost[tail][head]) + "\" text=000000FF bk=00FFFFFF",
        "SetTextColor 00000000",
    };
}

// The body of a paint of the record as it is now, every arc computed afresh; no vertex is
// selected or marked.
std::vector<std::string> FreshBody()
{
    std::vector<std::string> body;
    for (int tail = 1; tail <= Graph.slotCount; tail++)
        for (int head = 1; head <= Graph.slotCount; head++)
            if (IsArc(Graph.cost[tail][head]))
                body = Concat(body, FreshArcCalls(tail, head));
    for (int v = 1; v <= Graph.slotCount; v++)
        if (!Graph.removed[v])
            body = Concat(body, UnmarkedVertex(v, Graph.posX[v], Graph.posY[v]));
    return body;
}

// Two presses of an editing command, the cost field holding cost.
void Presses(int mode, int x0, int y0, int x1, int y1, const char* cost = "5")
{
    Effects.costText = cost;
    RunEditCommand(RecordingWindow(), mode, x0, y0);
    RunEditCommand(RecordingWindow(), mode, x1, y1);
}

// Each paint keeps what it computed for the next; after every kind of edit, one after the
// other on the same record, a paint makes exactly the calls a fresh computation makes. Each
// edit but one changes the calls, so a paint that drew the last paint's arcs again fails.
TEST_F(PaintGraphTest, EveryEditBetweenPaintsGivesTheCallsOfAFreshComputation)
{
    AddTestVertex(100, 100);
    AddTestVertex(300, 100);
    AddTestVertex(200, 300);
    AddTestArc(1, 2, 5);
    AddTestArc(2, 1, NO_ARC - 1);
    AddTestArc(2, 3, 7);
    AddTestArc(3, 1, 42);
    struct Edit {
        const char* what;
        std::function<void()> run;
        bool changesCalls;
    } edits[] = {
        {"head moved one pixel right", [] { Graph.posX[2]++; }, true},
        {"tail moved one pixel down", [] { Graph.posY[3]++; }, true},
        {"both ends moved by the same step", [] { Graph.posX[1] += 3; Graph.posX[2] += 3; Graph.posX[3] += 3; }, true},
        {"moved with the move command", [] { Presses(ModeMoveVertex, 103, 100, 500, 400); }, true},
        {"moved back", [] { Presses(ModeMoveVertex, 500, 400, 103, 100); }, true},
        {"cost changed to fewer digits", [] { Graph.cost[2][1] = 9; }, true},
        {"cost changed to more digits", [] { Graph.cost[1][2] = 1000000000; }, true},
        {"cost changed to as many digits", [] { Graph.cost[3][1] = 24; }, true},
        {"arc removed", [] { Presses(ModeRemoveArc, 303, 100, 103, 100); }, true},
        {"arc added again with another cost", [] { Presses(ModeAddArc, 303, 100, 103, 100, "77"); }, true},
        {"arc removed and added again with its cost",
         [] {
             Presses(ModeRemoveArc, 303, 100, 203, 301);
             Presses(ModeAddArc, 303, 100, 203, 301, "7");
         },
         false},
        {"tail and head swapped places",
         [] {
             std::swap(Graph.posX[1], Graph.posX[2]);
             std::swap(Graph.posY[1], Graph.posY[2]);
         },
         true},
        {"vertex removed, arcs of a new vertex added",
         [] {
             RunEditCommand(RecordingWindow(), ModeRemoveVertex, 203, 301);
             RunEditCommand(RecordingWindow(), ModeAddVertex, 600, 500);
             Presses(ModeAddArc, 600, 500, 303, 100, "3");
         },
         true},
        {"two vertices on one place", [] { Graph.posX[1] = Graph.posX[2]; Graph.posY[1] = Graph.posY[2]; }, true},
    };
    std::vector<std::string> last = PaintBody();
    ASSERT_EQ(last, FreshBody());
    for (const Edit& e : edits) {
        e.run();
        ASSERT_EQ(Graph.firstSelected, 0) << e.what;
        EXPECT_GRAPH_OK() << e.what;
        std::vector<std::string> body = PaintBody();
        EXPECT_EQ(body, FreshBody()) << e.what;
        EXPECT_EQ(body != last, e.changesCalls) << e.what;
        EXPECT_EQ(PaintBody(), body) << e.what << ", painted again";
        last = body;
    }
}

}  // namespace
