// The Dijkstra walk-through call by call: texts, marks, repaints, answers and clean-up.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "graph/GraphStore.h"
#include "paths/Dijkstra.h"
#include "tests/paths/PathsFixtures.h"
#include "tests/paths/RecordingView.h"

namespace {

// Runs the cheapest-path walk-through on small hand-made graphs and compares what it asks of its
// view with texts written out in advance. A graph test first builds the global Graph, then passes
// a RecordingView to DijkstraCommand, which reads the typed start, or to RunDijkstra, which takes
// the start as a number, and afterwards reads back the recorded calls. AppendPath is tested by
// itself on a predecessor array and needs no graph. Graph is shared state, so each graph test
// builds its own before running anything.
const std::vector<TestArc> EXAMPLE = {{1, 2, 5}, {1, 3, 2}, {3, 2, 1}, {2, 4, 1}};

// The expected list is compared as a whole, so an extra, missing or reordered call fails the case
// just as a wrong text does.
struct TranscriptCase {
    const char* name;
    int n;
    std::vector<TestArc> arcs;
    std::string startText;
    // In a repaint or step line blue is the vertex just chosen, green the vertices its arcs are
    // about to improve, and red the start and the vertices chosen before. RGB- in the first case:
    // 3 is chosen at cost 2, 2 is about to drop from 5 to 2 + 1 = 3, and 4 has no path yet. A
    // candidate that is not about to improve stays '-', like vertex 3 in the first step of the
    // second case.
    std::vector<std::string> expected;
};

// Marks read '-' none, R red, G green, B blue, for vertices 1..n.
const TranscriptCase TRANSCRIPTS[] = {
    {"the worked example: a direct arc beaten through 3, a vertex listed before it has a path, an empty list",
     4, EXAMPLE, "1",
     {"start 4",
      "status 1 [Catre varfurile 2 3 costurile sunt 5 2 ]",
      "repaint RGB-",
      "step [Drumul minim catre 3 are costul 2\nSe va actualiza drumul catre: 2 ] [Drumuri de cost minim] RGB-",
      "status 1 [Catre varful 2 costul este 3 ]",
      "repaint RBRG",
      "step [Drumul minim catre 2 are costul 3\nSe va actualiza drumul catre: 4 ] [Drumuri de cost minim] RBRG",
      "status 1 [Catre varful 4 costul este 4 ]",
      "repaint RRRB",
      "step [Drumul minim catre 4 are costul 4\nSe va actualiza drumul catre: ] [Drumuri de cost minim] RRRB",
      "notice [Drumul (1, 3, 2) are costul 3\nDrumul (1, 3) are costul 2\nDrumul (1, 3, 2, 4) are costul 4\n]"
      " [Drumuri de cost minim]",
      "repaint RRRR",
      "status 1 []"}},
    {"equal least costs: the lower number first, the other in the next step",
     4, {{1, 3, 3}, {1, 2, 3}, {4, 1, 1}}, "1",
     {"start 4",
      "status 1 [Catre varfurile 2 3 costurile sunt 3 3 ]",
      "repaint RB--",
      "step [Drumul minim catre 2 are costul 3\nSe va actualiza drumul catre: ] [Drumuri de cost minim] RB--",
      "status 1 [Catre varful 3 costul este 3 ]",
      "repaint RRB-",
      "step [Drumul minim catre 3 are costul 3\nSe va actualiza drumul catre: ] [Drumuri de cost minim] RRB-",
      "notice [Drumul (1, 2) are costul 3\nDrumul (1, 3) are costul 3\n] [Drumuri de cost minim]",
      "repaint RRR-",
      "status 1 []"}},
    {"a later start: lines in vertex order, none for the start or an unreachable vertex",
     5, {{5, 4, 1}, {4, 1, 1}, {5, 2, 7}, {1, 2, 1}}, "5",
     {"start 4",
      "status 1 [Catre varfurile 2 4 costurile sunt 7 1 ]",
      "repaint G--BR",
      "step [Drumul minim catre 4 are costul 1\nSe va actualiza drumul catre: 1 ] [Drumuri de cost minim] G--BR",
      "status 1 [Catre varfurile 1 2 costurile sunt 2 7 ]",
      "repaint BG-RR",
      "step [Drumul minim catre 1 are costul 2\nSe va actualiza drumul catre: 2 ] [Drumuri de cost minim] BG-RR",
      "status 1 [Catre varful 2 costul este 3 ]",
      "repaint RB-RR",
      "step [Drumul minim catre 2 are costul 3\nSe va actualiza drumul catre: ] [Drumuri de cost minim] RB-RR",
      "notice [Drumul (5, 4, 1) are costul 2\nDrumul (5, 4, 1, 2) are costul 3\nDrumul (5, 4) are costul 1\n]"
      " [Drumuri de cost minim]",
      "repaint RR-RR",
      "status 1 []"}},
    {"costs past NO_ARC: a path of two largest arcs, in the status, the step and the report at its true cost",
     3, {{1, 2, 1073741822}, {2, 3, 1073741822}}, "1",
     {"start 4",
      "status 1 [Catre varful 2 costul este 1073741822 ]",
      "repaint RBG",
      "step [Drumul minim catre 2 are costul 1073741822\nSe va actualiza drumul catre: 3 ] [Drumuri de cost minim] RBG",
      "status 1 [Catre varful 3 costul este 2147483644 ]",
      "repaint RRB",
      "step [Drumul minim catre 3 are costul 2147483644\nSe va actualiza drumul catre: ] [Drumuri de cost minim] RRB",
      "notice [Drumul (1, 2) are costul 1073741822\nDrumul (1, 2, 3) are costul 2147483644\n] [Drumuri de cost minim]",
      "repaint RRR",
      "status 1 []"}},
    {"a start without outgoing arcs: no step, status untouched until the clean-up",
     3, {{1, 2, 4}, {2, 1, 4}}, "3",
     {"start 4",
      "notice [Nu exista drumuri] [Drumuri de cost minim]",
      "repaint --R",
      "status 1 []"}},
};

// The copy in before has to be taken after the graph is built and ahead of the run; a copy of an
// earlier graph would fail here even if the run changed nothing.
void ExpectCleanedUp(const std::vector<unsigned char>& before)
{
    // Goes over all slots, also 0 and those past slotCount that CurrentMarks leaves out, and names
    // the slot at fault, which the byte comparison below cannot do.
    for (int v = 0; v < VERTEX_SLOTS; v++)
        EXPECT_EQ(Graph.mark[v], MarkNone) << "mark " << v;
    // Marks were all none before, so the whole record must be exactly as it was.
    EXPECT_TRUE(GraphBytes() == before) << "the run changed the graph record";
    EXPECT_GRAPH_OK();
}

TEST(Dijkstra, TranscriptsCallByCall)
{
    for (const TranscriptCase& c : TRANSCRIPTS) {
        SCOPED_TRACE(c.name);
        BuildGraph(c.n, c.arcs);
        auto before = GraphBytes();
        RecordingView view;
        view.startText = c.startText;
        DijkstraCommand(view.View());
        EXPECT_EQ(view.Transcript(), c.expected);
        ExpectCleanedUp(before);
    }
}

TEST(Dijkstra, RunDijkstraReturnsTheReportAndLeavesMarksToTheCommand)
{
    BuildGraph(4, EXAMPLE);
    RecordingView view;
    // The start is passed as a number, so the text field plays no part. Showing the report and
    // clearing the marks are left to DijkstraCommand, which is why the marks are still all red and
    // no notice is recorded afterwards.
    std::string report = RunDijkstra(view.View(), 1);
    EXPECT_EQ(report, "Drumul (1, 3, 2) are costul 3\nDrumul (1, 3) are costul 2\nDrumul (1, 3, 2, 4) are costul 4\n");
    EXPECT_EQ(CurrentMarks(), "RRRR");
    EXPECT_EQ(view.CountOf(RecordedCall::Notice), 0);

    // Vertex 1 has no outgoing arc here, so the result is an empty string and not a null pointer.
    // The sentence shown to the user in that case is added by DijkstraCommand.
    BuildGraph(3, {{2, 3, 1}});
    EXPECT_STREQ(RunDijkstra(view.View(), 1), "");
}

// Sums are exact: a path costing NO_ARC or more is a path like any other.
TEST(Dijkstra, PathsCostingNoArcOrMoreAreReported)
{
    // NO_ARC is 1073741823, which the first case hits exactly with 1 + 1073741822. In the last
    // case vertex 2 is chosen before 4, so 3 first gets 1073741821 + 1073741822 = 2147483643 and
    // then, through 4, the cheaper 2147483642.
    const struct {
        std::vector<TestArc> arcs;
        const char* report;
    } cases[] = {
        {{{1, 2, 1}, {2, 3, 1073741822}}, "Drumul (1, 2) are costul 1\nDrumul (1, 2, 3) are costul 1073741823\n"},
        {{{1, 2, 600000000}, {2, 3, 600000000}},
         "Drumul (1, 2) are costul 600000000\nDrumul (1, 2, 3) are costul 1200000000\n"},
        // A path past NO_ARC found first, then beaten by another one past NO_ARC.
        {{{1, 2, 1073741821}, {1, 4, 1073741822}, {2, 3, 1073741822}, {4, 3, 1073741820}},
         "Drumul (1, 2) are costul 1073741821\nDrumul (1, 4, 3) are costul 2147483642\n"
         "Drumul (1, 4) are costul 1073741822\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.report);
        BuildGraph(5, c.arcs);
        RecordingView view;
        // Without the std::string, EXPECT_EQ would compare two character pointers instead of the
        // texts.
        EXPECT_EQ(std::string(RunDijkstra(view.View(), 1)), c.report);
    }
}

// Cancel stops the boxes only: status texts, marks, repaints and the report are
// those of a run confirmed at every step, and the next run shows its boxes again.
TEST(Dijkstra, CancelStopsOnlyTheStepMessages)
{
    BuildGraph(4, EXAMPLE);
    RecordingView confirmed;
    confirmed.startText = "1";
    DijkstraCommand(confirmed.View());
    // The loop bound of 3 and the resize below rely on this count; with fewer steps, resize would
    // pad the expected list with empty texts.
    ASSERT_EQ(confirmed.CountOf(RecordedCall::Step), 3);

    for (int cancelAt = 1; cancelAt <= 3; cancelAt++) {
        SCOPED_TRACE(cancelAt);
        RecordingView view;
        view.startText = "1";
        // For cancelAt 3 the script is OK, OK, Cancel; for 1 it is Cancel alone.
        view.answers.assign(cancelAt - 1, STEP_OK);
        view.answers.push_back(STEP_CANCEL);
        DijkstraCommand(view.View());
        EXPECT_EQ(view.TranscriptWithoutSteps(), confirmed.TranscriptWithoutSteps());
        std::vector<std::string> firstSteps = confirmed.StepTexts();
        // The box that gets the Cancel answer has itself been shown, so cancelAt texts are
        // expected and not one fewer.
        firstSteps.resize(cancelAt);
        EXPECT_EQ(view.StepTexts(), firstSteps);

        // Only the calls are cleared. The view keeps its start text and its place in the used-up
        // script, so the second run is answered with STEP_OK throughout.
        view.calls.clear();
        DijkstraCommand(view.View());   // answers used up: STEP_OK from now on
        EXPECT_EQ(view.Transcript(), confirmed.Transcript());
    }
}

struct StartCase {
    const char* typed;
    int n;
    int removedVertex;   // 0 = none
    int start;           // expected start, 0 = refused
};

// Each live vertex has an arc of cost 1 to the next live one, round the ring, so the
// first status text names the vertex after the start.
void BuildRing(int n, int removedVertex)
{
    std::vector<int> live;
    for (int v = 1; v <= n; v++)
        if (v != removedVertex)
            live.push_back(v);
    std::vector<TestArc> arcs;
    // With a single live vertex the ring would close on itself as an arc from that vertex to
    // itself, hence the size test. With 11 vertices and 5 removed, the arcs include 4 to 6 and 11
    // to 1.
    for (size_t i = 0; live.size() > 1 && i < live.size(); i++)
        arcs.push_back({live[i], live[(i + 1) % live.size()], 1});
    std::vector<int> removed;
    if (removedVertex)
        removed.push_back(removedVertex);
    BuildGraph(n, arcs, removed);
}

// Up to two characters are read as atoi reads them; a longer text is no start vertex at all.
TEST(Dijkstra, StartVertexIsReadAsAtoiDoesFromAtMostTwoCharacters)
{
    // The buffer of 4 lets a third character through, which is how a text that is too long can be
    // told from a valid one. "123" with 12 vertices and "100" with 99 would name the live vertices
    // 12 and 10 if they were cut to two characters, yet both are refused. "1 " is accepted while
    // "1" with two blanks is not, so length counts even where the number would be the same.
    const StartCase cases[] = {
        {"0", 11, 0, 0},   {"", 11, 0, 0},    {"ab", 11, 0, 0},  {"x3", 11, 0, 0}, {"-1", 11, 0, 0},
        {"12", 11, 0, 0},  {"123", 11, 0, 0}, {"5", 11, 5, 0},   {"1", 0, 0, 0},   {" ", 11, 0, 0},
        {"3x", 11, 0, 3},  {"123", 12, 0, 0}, {"11", 11, 0, 11}, {" 7", 11, 0, 7}, {"+2", 11, 0, 2},
        {"06", 11, 5, 6},  {"4", 11, 5, 4},   {"100", 99, 0, 0}, {"99", 99, 0, 99}, {"010", 12, 0, 0},
        {"1 ", 11, 0, 1},  {"1  ", 11, 0, 0},
    };
    for (const StartCase& c : cases) {
        SCOPED_TRACE(std::string("typed \"") + c.typed + "\" with " + std::to_string(c.n) + " vertices");
        BuildRing(c.n, c.removedVertex);
        auto before = GraphBytes();
        RecordingView view;
        view.startText = c.typed;
        DijkstraCommand(view.View());
        std::vector<std::string> lines = view.Transcript();
        // Stops the test before lines[1] is read from a list that is too short.
        ASSERT_GE(lines.size(), 2u);
        EXPECT_EQ(lines[0], "start 4");
        if (c.start == 0) {
            // A refusal is these two calls and nothing more: no repaint and no status text, not
            // even the clearing one.
            EXPECT_EQ(lines, (std::vector<std::string>{
                                 "start 4",
                                 "notice [Varful de start a fost eliminat sau este incorect] [Drumuri optime]"}));
        } else {
            // Repeats the ring rule of BuildRing. Start 11 of 11 gives 11 % 11 + 1 = 1; start 4
            // with 5 removed gives 5, then 6.
            int next = c.start % c.n + 1;
            if (next == c.removedVertex)
                next = next % c.n + 1;
            EXPECT_EQ(lines[1], "status 1 [Catre varful " + std::to_string(next) + " costul este 1 ]");
            EXPECT_EQ(lines.back(), "status 1 []");
        }
        ExpectCleanedUp(before);
    }
}

TEST(Dijkstra, AppendPathWritesStartToVertexAndNeverPastItsRoom)
{
    // The links run backwards, 40 to 3 to 12 to 7, while the text must run forwards. pred[7] is 0
    // and pred[0] is 7, so a walk that did not stop at the start vertex would circle between the
    // two.
    int pred[VERTEX_SLOTS] = {};
    pred[0] = 7;
    pred[12] = 7;
    pred[3] = 12;
    pred[40] = 3;
    char chars[64];
    BoundedText text = {chars, 0, sizeof chars};
    chars[0] = '\0';
    AppendPath(pred, 7, 40, &text);
    EXPECT_STREQ(chars, "7, 12, 3, 40, ");
    EXPECT_EQ(text.length, 14);
    // Appends behind the text already there, and a path from the start to itself is the start
    // alone, written once.
    AppendPath(pred, 7, 7, &text);
    EXPECT_STREQ(chars, "7, 12, 3, 40, 7, ");

    // A room too small keeps the longest prefix that fits and touches nothing beyond.
    for (int room = 1; room <= 15; room++) {
        SCOPED_TRACE(room);
        char guarded[32];
        memset(guarded, '#', sizeof guarded);
        // The stated room is smaller than the real array, so a write past it lands in the '#'
        // filling and is seen by the loop below. Room 1 holds just the terminating zero; room 15
        // is the first to take all 14 characters.
        BoundedText small = {guarded, 0, room};
        // Has to follow the memset, which would overwrite it.
        guarded[0] = '\0';
        AppendPath(pred, 7, 40, &small);
        EXPECT_EQ(std::string(guarded), std::string("7, 12, 3, 40, ").substr(0, room - 1));
        EXPECT_EQ(small.length, std::min(room - 1, 14));
        for (int i = room; i < (int)sizeof guarded; i++)
            ASSERT_EQ(guarded[i], '#') << "written at " << i;
    }
}

}  // namespace
