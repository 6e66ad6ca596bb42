// The editing commands: every outcome of the six commands with its beep, box,
// prompt and selection in order, and what each does to the record and nothing more.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "graph/EditCommands.h"
#include "graph/GraphStore.h"
#include "tests/support/Invariants.h"
#include "tests/support/RecordingEffects.h"

namespace {

// Drives the editing commands one press at a time and checks both what the user is shown and what
// happens to the record. The commands work on the global Graph, while the window that is passed in
// logs beeps, boxes and prompts into the global Effects. Both outlive a test, so each test
// rebuilds Graph first and empties the log before the presses whose events it checks. A table
// covers single presses by comparing Graph with a copy edited by hand; the tests after it cover
// sequences, boundaries and a full table.
const std::string FREE_PLACE = "Alegeti o zona libera!";
const std::string NO_VERTEX = "Nu ati selectat varful!";
const std::string NO_HEAD = "Nu ati selectat extremitatea finala";
const std::string MOVE_TARGET_PROMPT = " Marcati noua pozitie intr-o zona libera ";
const std::string MOVE_DONE_PROMPT = " Selectati varful pe care doriti sa-l deplasati ";
const std::string HEAD_PROMPT = " Selectati extremitatea finala ";
const std::string TAIL_PROMPT = " Selectati extremitatea initiala ";

// Vertices 1 (100,100), 2 (300,100), 3 (740,300) near the x limit, 4 removed, 5 (300,300);
// arcs 1->2 (7), 2->1 (9), 2->5 (3), 5->1 (4). Vertex 2 has out-degree 2, in-degree 1.
void Fixture()
{
    ResetGraph();
    AddTestVertex(100, 100);
    AddTestVertex(300, 100);
    AddTestVertex(740, 300);
    AddTestVertex(400, 400);
    AddTestVertex(300, 300);
    // Flag and count must agree, or the invariant check cites rule 1. Vertex 4 never gets an arc,
    // so marking it removed leaves no degrees to correct.
    Graph.removed[4] = 1;
    Graph.removedCount = 1;
    // Vertices are numbered in the order they were added, so the arcs can name them directly.
    // Vertex 1 ends with out-degree 1 and in-degree 2, which is why removing it takes three of the
    // four arcs.
    AddTestArc(1, 2, 7);
    AddTestArc(2, 1, 9);
    AddTestArc(2, 5, 3);
    AddTestArc(5, 1, 4);
}

// Vertex 1 the only live one, vertex 2 removed.
void OneLiveVertex()
{
    ResetGraph();
    AddTestVertex(100, 100);
    AddTestVertex(300, 100);
    Graph.removed[2] = 1;
    Graph.removedCount = 1;
}

// Applies one arc's addition or removal to an expected record, independently of the commands under
// test. The caller must pair a real cost with +1 and NO_ARC with -1, or the matrix and the
// counters disagree. On the Fixture, Arc(g, 1, 5, 42, +1) raises arcCount from 4 to 5,
// outDegree[1] from 1 to 2, inDegree[5] from 1 to 2, degree[1] from 3 to 4 and degree[5] from 2 to
// 3.
void Arc(GraphStore& g, int tail, int head, int cost, int sign)
{
    g.cost[tail][head] = cost;
    g.arcCount += sign;
    g.outDegree[tail] += sign;
    g.inDegree[head] += sign;
    g.degree[tail] += sign;
    g.degree[head] += sign;
}

// One press with its starting state and its complete expected outcome.
struct Row {
    const char* name;
    void (*setup)();
    int mode;
    // Decides which half of a two-press command runs: 0 makes the press a first one, a vertex
    // number makes it the second.
    int selectedBefore;
    // The raw text of the cost field, since reading it is part of the command.
    const char* cost;
    int x, y;
    // Everything shown, in order; an empty list means the command must succeed silently.
    std::vector<std::string> events;
    // The first selection as it stood while each box was open, one entry per box. It can differ
    // from the final record: the degree row expects 2 here, yet the selection is 0 again
    // afterwards.
    std::vector<int> selectedAtBox;
    void (*change)(GraphStore& g);   // applied to the record before the press, gives the expected record
};

// Names the row in test lists and failures, instead of a dump of its bytes.
void PrintTo(const Row& row, std::ostream* os) { *os << row.name; }

const std::vector<Row>& OutcomeTable()
{
    // Presses rely on a hit radius of 24 px and on 755 as the largest allowed x. So (110,110) is
    // taken by vertex 1, as 100 + 100 = 200 is below 24 * 24 = 576, and (320,300) is still within
    // 20 px of vertex 5. A press at (760,300) does hit vertex 3 but lies past the limit, so those
    // rows expect a refusal with secondSelected left at 3.
    static const std::vector<Row> rows = {
        {"add vertex, place not free", Fixture, ModeAddVertex, 2, "5", 110, 110,
         {BEEP, BoxEvent(FREE_PLACE, "Adaugare varf")}, {0},
         [](GraphStore& g) { g.firstSelected = 0; }},
        {"add vertex, beyond the x limit", Fixture, ModeAddVertex, 0, "5", 756, 500,
         {BEEP, BoxEvent(FREE_PLACE, "Adaugare varf")}, {0}, [](GraphStore&) {}},
        {"add vertex, free place", Fixture, ModeAddVertex, 0, "5", 600, 500, {}, {},
         [](GraphStore& g) { g.slotCount = 6; g.posX[6] = 600; g.posY[6] = 500; }},
        {"remove vertex, no vertex hit", Fixture, ModeRemoveVertex, 0, "5", 200, 200,
         {BEEP, BoxEvent(NO_VERTEX, "Eliminare varf")}, {0}, [](GraphStore&) {}},
        {"remove vertex, only live vertex", OneLiveVertex, ModeRemoveVertex, 0, "5", 90, 100,
         {BEEP, BoxEvent("Nu se poate elimina ultimul varf!", "Eliminare varf")}, {1},
         [](GraphStore& g) { g.firstSelected = 1; }},
        {"remove vertex, otherwise", Fixture, ModeRemoveVertex, 0, "5", 95, 105, {}, {},
         [](GraphStore& g) {
             // The press at (95,105) hits vertex 1. Only 2->5 survives, so arcCount falls from 4
             // to 1. The slot count and the old position are not touched here, so the command has
             // to leave them alone too.
             g.removed[1] = 1;
             g.removedCount = 2;
             Arc(g, 1, 2, NO_ARC, -1);
             Arc(g, 2, 1, NO_ARC, -1);
             Arc(g, 5, 1, NO_ARC, -1);
         }},
        {"degree, vertex hit", Fixture, ModeDegree, 0, "5", 310, 90,
         {BoxEvent("Gradul varfului 2 este 3\nGradul exterior este 2 iar interior 1", "Grad varf")}, {2},
         [](GraphStore&) {}},
        {"degree, no vertex hit", Fixture, ModeDegree, 0, "5", 200, 200,
         {BEEP, BoxEvent(NO_VERTEX, "Grad varf")}, {0}, [](GraphStore&) {}},
        {"move first, vertex hit", Fixture, ModeMoveVertex, 0, "5", 300, 300, {PromptEvent(MOVE_TARGET_PROMPT)}, {},
         [](GraphStore& g) { g.firstSelected = 5; }},
        {"move first, no vertex hit", Fixture, ModeMoveVertex, 0, "5", 200, 200,
         {BEEP, BoxEvent(NO_VERTEX, "Deplasare varf")}, {0}, [](GraphStore&) {}},
        {"move second, place not free", Fixture, ModeMoveVertex, 5, "5", 300, 120,
         {BEEP, BoxEvent(FREE_PLACE, "Deplasare varf")}, {5}, [](GraphStore& g) { g.secondSelected = 2; }},
        {"move second, near its own old place", Fixture, ModeMoveVertex, 5, "5", 320, 300,
         {BEEP, BoxEvent(FREE_PLACE, "Deplasare varf")}, {5}, [](GraphStore& g) { g.secondSelected = 5; }},
        {"move second, beyond the x limit", Fixture, ModeMoveVertex, 5, "5", 756, 500,
         {BEEP, BoxEvent(FREE_PLACE, "Deplasare varf")}, {5}, [](GraphStore&) {}},
        {"move second, free place", Fixture, ModeMoveVertex, 5, "5", 755, 600, {PromptEvent(MOVE_DONE_PROMPT)}, {},
         [](GraphStore& g) { g.firstSelected = 0; g.posX[5] = 755; g.posY[5] = 600; }},
        {"add arc, first press, cost below 1", Fixture, ModeAddArc, 0, "0", 300, 300,
         {BoxEvent("Costul arcului este incorect", "Adauga arc")}, {0}, [](GraphStore&) {}},
        {"add arc, second press, cost below 1", Fixture, ModeAddArc, 1, "0", 300, 300,
         {BoxEvent("Costul arcului este incorect", "Adauga arc")}, {1}, [](GraphStore&) {}},
        {"add arc first, vertex hit", Fixture, ModeAddArc, 0, "5", 300, 300, {PromptEvent(HEAD_PROMPT)}, {},
         [](GraphStore& g) { g.firstSelected = 5; }},
        {"remove arc first, vertex hit", Fixture, ModeRemoveArc, 0, "0", 300, 300, {PromptEvent(HEAD_PROMPT)}, {},
         [](GraphStore& g) { g.firstSelected = 5; }},
        {"add arc first, no vertex hit", Fixture, ModeAddArc, 0, "5", 200, 200,
         {BEEP, BoxEvent(NO_VERTEX, "Adauga arc")}, {0}, [](GraphStore&) {}},
        {"remove arc first, no vertex hit", Fixture, ModeRemoveArc, 0, "5", 200, 200,
         {BEEP, BoxEvent(NO_VERTEX, "Elimina arc")}, {0}, [](GraphStore&) {}},
        {"add arc second, no vertex hit", Fixture, ModeAddArc, 1, "5", 200, 200,
         {BEEP, BoxEvent(NO_HEAD, "Adauga arc")}, {1}, [](GraphStore&) {}},
        {"add arc second, vertex beyond the x limit", Fixture, ModeAddArc, 1, "5", 760, 300,
         {BEEP, BoxEvent(NO_HEAD, "Adauga arc")}, {1}, [](GraphStore& g) { g.secondSelected = 3; }},
        {"remove arc second, no vertex hit", Fixture, ModeRemoveArc, 2, "5", 200, 200,
         {BEEP, BoxEvent(NO_HEAD, "Elimina arc")}, {2}, [](GraphStore&) {}},
        {"remove arc second, vertex beyond the x limit", Fixture, ModeRemoveArc, 2, "5", 760, 300,
         {BEEP, BoxEvent(NO_HEAD, "Elimina arc")}, {2}, [](GraphStore& g) { g.secondSelected = 3; }},
        {"add arc second, pair has no arc", Fixture, ModeAddArc, 1, "42", 300, 300, {PromptEvent(TAIL_PROMPT)}, {},
         [](GraphStore& g) { g.firstSelected = 0; Arc(g, 1, 5, 42, +1); }},
        {"add arc second, vertex at the x limit", Fixture, ModeAddArc, 5, "8", 755, 300, {PromptEvent(TAIL_PROMPT)}, {},
         [](GraphStore& g) { g.firstSelected = 0; Arc(g, 5, 3, 8, +1); }},
        {"add arc second, reverse of an existing arc", Fixture, ModeAddArc, 5, "6", 300, 100, {PromptEvent(TAIL_PROMPT)}, {},
         [](GraphStore& g) { g.firstSelected = 0; Arc(g, 5, 2, 6, +1); }},
        {"add arc second, arc exists", Fixture, ModeAddArc, 1, "5", 300, 100,
         {BoxEvent("Aceast arc exista deja!", "Adauga arc"), PromptEvent(TAIL_PROMPT)}, {1},
         [](GraphStore& g) { g.firstSelected = 0; }},
        {"add arc second, same vertex", Fixture, ModeAddArc, 1, "5", 100, 100,
         {BoxEvent("Aceast arc exista deja!", "Adauga arc"), PromptEvent(TAIL_PROMPT)}, {1},
         [](GraphStore& g) { g.firstSelected = 0; }},
        {"remove arc second, arc exists", Fixture, ModeRemoveArc, 2, "0", 300, 300, {PromptEvent(TAIL_PROMPT)}, {},
         [](GraphStore& g) { g.firstSelected = 0; Arc(g, 2, 5, NO_ARC, -1); }},
        {"remove arc second, no such arc", Fixture, ModeRemoveArc, 1, "5", 300, 300,
         {BoxEvent("Nu exista aceast arc!", "Elimina arc"), PromptEvent(TAIL_PROMPT)}, {1},
         [](GraphStore& g) { g.firstSelected = 0; }},
        {"remove arc second, same vertex", Fixture, ModeRemoveArc, 2, "5", 300, 100,
         {BoxEvent("Nu exista aceast arc!", "Elimina arc"), PromptEvent(TAIL_PROMPT)}, {2},
         [](GraphStore& g) { g.firstSelected = 0; }},
    };
    return rows;
}

class OutcomeTableTest : public ::testing::TestWithParam<Row> {};

// Prepares the record, predicts the result on a copy, makes the press and compares.
TEST_P(OutcomeTableTest, EffectsInOrderAndOnlyTheExpectedChange)
{
    const Row& row = GetParam();
    row.setup();
    // Has to follow setup, because ResetGraph clears the selection.
    Graph.firstSelected = row.selectedBefore;
    Graph.secondSelected = 0;
    Effects.costText = row.cost;
    ClearEffects();
    // Copied after the selection is in place and before the press, so a row's change lists just
    // what the command itself alters. A row with an empty change therefore demands an untouched
    // record.
    GraphStore expected = Graph;
    row.change(expected);

    RunEditCommand(RecordingWindow(), row.mode, row.x, row.y);

    EXPECT_EQ(Effects.events, row.events);
    EXPECT_EQ(Effects.selectedAtBox, row.selectedAtBox);
    // An empty string means no difference, so a side effect the row does not mention fails here.
    EXPECT_EQ(GraphDifferences(expected, Graph), "");
    // Checks the record against its own rules as well, which catches a row whose expected record
    // is itself inconsistent.
    EXPECT_GRAPH_OK();
}

INSTANTIATE_TEST_SUITE_P(EditCommands, OutcomeTableTest, ::testing::ValuesIn(OutcomeTable()),
                         [](const ::testing::TestParamInfo<Row>& info) {
                             // GoogleTest accepts only letters, digits and underscores in these
                             // names and needs them unique. "add arc second, arc exists" becomes
                             // add_arc_second__arc_exists, so two rows must differ in more than
                             // punctuation.
                             std::string name;
                             // The cast matters because isalnum is undefined for negative char
                             // values.
                             for (const char* p = info.param.name; *p; p++)
                                 name += isalnum((unsigned char)*p) ? *p : '_';
                             return name;
                         });

// The press lands on the centre of vertex 2 while vertex 2 is selected, so a command run by
// mistake would find something to act on.
TEST(EditCommands, NoModeDoesNothing)
{
    Fixture();
    Graph.firstSelected = 2;
    GraphStore before = Graph;
    ClearEffects();
    for (int mode : {(int)ModeNone, 7, -1})
        RunEditCommand(RecordingWindow(), mode, 300, 100);
    EXPECT_TRUE(Effects.events.empty());
    EXPECT_EQ(GraphDifferences(before, Graph), "");
}

// The cost field: at most 3 characters read, converted as atoi converts them.
TEST(EditCommands, CostTextIsReadAsAtoiOfThreeCharacters)
{
    // A cost of 0 marks text that must be refused, because costs start at 1.
    struct { const char* text; int cost; } cases[] = {
        {"12a", 12}, {"1234", 123}, {" 7", 7}, {"999", 999}, {"+5", 5},
        {"  12", 1},   // "  1" is all that is read
        {"-5", 0}, {"abc", 0}, {"", 0}, {"0", 0}, {"x12", 0},
    };
    // An accepted arc stays in the record, so each case starts from a new Fixture.
    for (auto& c : cases) {
        Fixture();
        Effects.costText = c.text;
        ClearEffects();
        RunEditCommand(RecordingWindow(), ModeAddArc, 300, 300);   // tail 5
        RunEditCommand(RecordingWindow(), ModeAddArc, 740, 300);   // head 3
        if (c.cost > 0) {
            // The Fixture has no arc 5->3, so success takes arcCount from 4 to 5.
            EXPECT_EQ(Graph.cost[5][3], c.cost) << c.text;
            EXPECT_EQ(Graph.arcCount, 5) << c.text;
        } else {
            EXPECT_EQ(Graph.cost[5][3], NO_ARC) << c.text;
            // One box per press and no beep: the first press is refused without selecting vertex
            // 5, so the second counts as a first press and is refused in the same way.
            EXPECT_EQ(Effects.events.size(), 2u) << c.text;
            EXPECT_EQ(Effects.events[0], BoxEvent("Costul arcului este incorect", "Adauga arc")) << c.text;
            EXPECT_EQ(Graph.firstSelected, 0) << c.text;
        }
        EXPECT_GRAPH_OK() << c.text;
    }
}

// Where a new vertex may go: the x limit and the hit radius around existing centres.
TEST(EditCommands, NewVertexPlaces)
{
    // Vertex 1 stands at (100,100): 24 px away is still occupied and 25 px is free, along x and
    // along y alike.
    struct { int x, y; bool added; } cases[] = {
        {755, 500, true}, {756, 500, false}, {900, 300, false},
        {124, 100, false}, {125, 100, true}, {100, 76, false}, {100, 75, true},
        {400, 400, true},   // the removed vertex 4's centre is free
    };
    for (auto& c : cases) {
        Fixture();
        ClearEffects();
        AddVertexCommand(RecordingWindow(), c.x, c.y);
        EXPECT_EQ(Graph.slotCount, c.added ? 6 : 5) << c.x << "," << c.y;
        // Success is silent, while a refusal leaves events in the log.
        EXPECT_EQ(Effects.events.empty(), c.added) << c.x << "," << c.y;
        if (c.added) {
            // The hit test returns the lowest matching number, so getting 6 also shows that no
            // older live vertex covers the place. At (400,400) it shows that number 4 was not
            // reused.
            EXPECT_EQ(FindVertexAt(c.x, c.y), 6) << c.x << "," << c.y;
        }
        EXPECT_GRAPH_OK();
    }
}

// Vertices 1 to 4 are created 100 px apart and 2 is removed. The next one becomes 5 rather than
// filling the gap, and slotCount goes on counting the removed slot.
TEST(EditCommands, RemovedNumbersStayHoles)
{
    ResetGraph();
    for (int i = 0; i < 4; i++)
        AddVertexCommand(RecordingWindow(), 100 + 100 * i, 100);
    RemoveVertexCommand(RecordingWindow(), 200, 100);
    AddVertexCommand(RecordingWindow(), 500, 500);
    EXPECT_EQ(Graph.slotCount, 5);
    EXPECT_EQ(Graph.removed[2], 1);
    EXPECT_EQ(FindVertexAt(500, 500), 5);
    EXPECT_EQ(FindVertexAt(200, 100), 0);
    EXPECT_GRAPH_OK();
}

// Removing vertex 3 with arcs 1->3, 3->1 and 3->2 takes all three with it.
TEST(EditCommands, RemovingAVertexRemovesItsArcsBothWays)
{
    ResetGraph();
    AddTestVertex(100, 100);
    AddTestVertex(300, 100);
    AddTestVertex(200, 300);
    AddTestArc(1, 3, 5);
    AddTestArc(3, 1, 6);
    AddTestArc(3, 2, 7);
    AddTestArc(1, 2, 8);
    RemoveVertexCommand(RecordingWindow(), 200, 300);
    EXPECT_EQ(Graph.arcCount, 1);
    // Vertex 1 began with two outgoing arcs and one incoming; only 1->2 is left.
    EXPECT_EQ(Graph.outDegree[1], 1);
    EXPECT_EQ(Graph.inDegree[1], 0);
    EXPECT_EQ(Graph.inDegree[2], 1);
    EXPECT_EQ(Graph.degree[3] + Graph.inDegree[3] + Graph.outDegree[3], 0);
    EXPECT_EQ(Graph.cost[1][2], 8);
    EXPECT_GRAPH_OK();
    // With two live vertices left, one more goes; the last one is refused and stays selected.
    RemoveVertexCommand(RecordingWindow(), 100, 100);
    EXPECT_EQ(Graph.removedCount, 2);
    ClearEffects();
    RemoveVertexCommand(RecordingWindow(), 300, 100);
    EXPECT_EQ(Graph.removed[2], 0);
    EXPECT_EQ(Graph.firstSelected, 2);
    // The refusal is a beep followed by a box.
    EXPECT_EQ(Effects.events.size(), 2u);
    EXPECT_GRAPH_OK();
}

// A refused second press keeps the pending first end; the next press completes the command.
TEST(EditCommands, RefusedSecondPressKeepsTheCommandPending)
{
    // Second presses that must be refused: x 200 hits nothing, x 760 hits vertex 3 beyond the
    // limit, and x 120 is 20 px from vertex 1 and so not free for a move.
    struct { int mode; int x; } cases[] = {
        {ModeAddArc, 200}, {ModeAddArc, 760}, {ModeRemoveArc, 200}, {ModeMoveVertex, 120},
    };
    for (auto& c : cases) {
        Fixture();
        // A valid cost is needed on both presses, or adding an arc would stop at the cost check
        // instead of the one meant here.
        Effects.costText = "5";
        RunEditCommand(RecordingWindow(), c.mode, 300, 300);       // vertex 5
        RunEditCommand(RecordingWindow(), c.mode, c.x, c.x == 120 ? 100 : 300);   // refused
        EXPECT_EQ(Graph.firstSelected, 5) << c.mode;
        EXPECT_GRAPH_OK();
        ClearEffects();
        if (c.mode == ModeMoveVertex) {
            RunEditCommand(RecordingWindow(), c.mode, 500, 600);
            EXPECT_EQ(Graph.posX[5], 500);
            // The old place no longer answers, so the vertex was moved and not duplicated.
            EXPECT_EQ(FindVertexAt(300, 300), 0);
        } else {
            RunEditCommand(RecordingWindow(), c.mode, 100, 100);   // vertex 1; 5->1 exists
            // Adding finds 5->1 already there and must keep its cost of 4, not the 5 in the field;
            // removing clears it.
            EXPECT_EQ(Graph.cost[5][1], c.mode == ModeAddArc ? 4 : NO_ARC);
        }
        EXPECT_EQ(Graph.firstSelected, 0);
        // A refused press can leave a vertex here, such as 3 after x 760, so completing the
        // command has to clear it.
        EXPECT_EQ(Graph.secondSelected, 0);
        // Only the last event is compared, because adding an existing arc shows a box before the
        // prompt.
        EXPECT_EQ(Effects.events.back(), PromptEvent(c.mode == ModeMoveVertex ? MOVE_DONE_PROMPT : TAIL_PROMPT));
        EXPECT_GRAPH_OK();
    }
}

// No slot is left once 99 numbers are used, removed ones included.
TEST(EditCommands, FullTableRefusesANewVertex)
{
    ResetGraph();
    // A grid of ten per row, 60 px apart, keeps the 24 px hit circles from overlapping. Vertex 11
    // lands at (30,90) and vertex 99 at (510,570).
    for (int v = 1; v <= MAX_VERTEX; v++)
        AddTestVertex(30 + (v - 1) % 10 * 60, 30 + (v - 1) / 10 * 60);
    // A removed number is not given back, so the table must still count as full.
    Graph.removed[50] = 1;
    Graph.removedCount = 1;
    GraphStore before = Graph;
    ClearEffects();
    // This place is free and within the x limit, which leaves the full table as the only reason to
    // refuse.
    AddVertexCommand(RecordingWindow(), 700, 700);
    EXPECT_EQ(Effects.events, (std::vector<std::string>{
                                  BEEP, BoxEvent("Numarul maxim de varfuri (99) a fost atins!", "Adaugare varf")}));
    EXPECT_EQ(GraphDifferences(before, Graph), "");
    ClearEffects();
    AddVertexCommand(RecordingWindow(), 30, 30);   // occupied: the usual refusal comes first
    EXPECT_EQ(Effects.events, (std::vector<std::string>{BEEP, BoxEvent(FREE_PLACE, "Adaugare varf")}));
    EXPECT_EQ(GraphDifferences(before, Graph), "");
    EXPECT_GRAPH_OK();
}

// Calls the shared ending of the arc commands directly, with both selections set, so that clearing
// just one would fail.
TEST(EditCommands, FinishArcCommandClearsBothSelections)
{
    Fixture();
    Graph.firstSelected = 2;
    Graph.secondSelected = 5;
    ClearEffects();
    FinishArcCommand(RecordingWindow());
    EXPECT_EQ(Effects.events, (std::vector<std::string>{PromptEvent(TAIL_PROMPT)}));
    EXPECT_EQ(Graph.firstSelected, 0);
    EXPECT_EQ(Graph.secondSelected, 0);
}

}  // namespace
