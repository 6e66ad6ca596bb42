// corvalen-steps run as its own process, checked against the walk-throughs run here in the
// test through the recording view on the same graph: every status text, box text and
// caption and every step's marks, byte for byte after the conversion to UTF-8; the final
// costs against a plain shortest-path computation; Cancel, refusals, usage and exit codes.
#include <gtest/gtest.h>

#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "graph/GraphStore.h"
#include "paths/Dijkstra.h"
#include "paths/RoyFloyd.h"
#include "tests/paths/RecordingView.h"
#include "tests/tools/ToolRun.h"

namespace {

// The path goes to posix_spawn, which makes no PATH search. In runs given a working directory it
// is looked up after the change of directory, so it has to be absolute.
const std::string TOOL = STEPS_TOOL;

// Cheapest costs between all pairs over Graph.cost, NO_ARC for none: the plain triple loop.
std::vector<std::vector<int>> ShortestCosts()
{
    // Row and column 0 stay unused so that vertex numbers index directly. Removed slots are
    // computed too; the tests skip them.
    int n = Graph.slotCount;
    // long long keeps the sums clear of overflow: in the complete graph two arcs already add up to
    // over 2000000000, near the int limit of 2147483647.
    std::vector<std::vector<long long>> d(n + 1, std::vector<long long>(n + 1));
    for (int i = 1; i <= n; i++)
        for (int j = 1; j <= n; j++)
            d[i][j] = i == j ? 0 : (IsArc(Graph.cost[i][j]) ? Graph.cost[i][j] : NO_ARC);
    // k has to be the outermost loop: after its round, d[i][j] is the cheapest cost with
    // intermediate vertices among 1 to k only. In the worked example round 2 finds 1 to 4 at 5 + 1
    // = 6 and 3 to 4 at 1 + 1 = 2; round 3 then lowers 1 to 4 to 2 + 2 = 4.
    for (int k = 1; k <= n; k++)
        for (int i = 1; i <= n; i++)
            for (int j = 1; j <= n; j++)
                if (d[i][k] < NO_ARC && d[k][j] < NO_ARC && d[i][k] + d[k][j] < d[i][j])
                    d[i][j] = d[i][k] + d[k][j];
    std::vector<std::vector<int>> out(n + 1, std::vector<int>(n + 1));
    for (int i = 1; i <= n; i++)
        for (int j = 1; j <= n; j++)
            out[i][j] = (int)d[i][j];
    return out;
}

// ---- the tool's JSON -------------------------------------------------------------------------

QJsonObject Json(const ToolResult& r)
{
    // fromJson also rejects text after the closing brace, so stray output beside the one document
    // fails here. After a parse error the caller gets an empty object and the test goes on with
    // that.
    QJsonParseError error;
    QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(r.out), &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString();
    EXPECT_TRUE(doc.isObject());
    return doc.object();
}

// A missing key would read as the empty string, which could pass for an empty text, so the type is
// checked first.
std::string S(const QJsonValue& v)
{
    EXPECT_TRUE(v.isString());
    return v.toString().toStdString();
}

// The tool's marks of a step as the recording view writes them: '-' none, R, G, B.
std::string MarkLetters(const QJsonObject& marks)
{
    // Vertex v has position v - 1. The first step of the worked example, red 1, green 2, azure 3
    // and nothing on 4, becomes "RGB-".
    std::string letters(Graph.slotCount, '-');
    const char* names[] = {"red", "green", "azure"};
    const char codes[] = {'R', 'G', 'B'};
    for (int m = 0; m < 3; m++)
        for (const QJsonValue& v : marks[names[m]].toArray()) {
            // toInt gives 0 for a value that is no integer, and 0 is out of range. EXPECT_TRUE
            // does not stop the function, so the range is tested again before the write.
            int vertex = v.toInt();
            EXPECT_TRUE(vertex >= 1 && vertex <= Graph.slotCount);
            if (vertex >= 1 && vertex <= Graph.slotCount)
                letters[vertex - 1] = codes[m];
        }
    return letters;
}

// ---- fixtures ----------------------------------------------------------------------------

// The worked example: arcs 1 to 2 cost 5, 1 to 3 cost 2, 3 to 2 cost 1, 2 to 4 cost 1.
const char WORKED[] = "4\n4\n1 2 5\n1 3 2\n3 2 1\n2 4 1\n1 100 100\n2 300 100\n3 200 250\n4 450 200\n";

// Vertex 3 removed, vertex 6 unreachable from 1, 2 and 4 tie at cost 3 from 1.
const char HOLES[] =
    "6\n7\n1 2 3\n1 4 3\n2 5 1\n4 5 4\n5 1 2\n6 1 1\n4 2 1\n"
    "1 100 100\n2 200 100\n4 300 200\n5 400 300\n6 500 400\n";

// One graph for the parameterised tests. startup chooses the reading route for both the test
// process and the tool; the two have to agree, or the transcripts would come from different
// graphs. Each start has to be a live vertex, since the runs must exit with 0.
struct GraphCase {
    const char* name;
    std::string text;
    bool startup;
    std::vector<int> starts;
};

void PrintTo(const GraphCase& c, std::ostream* os)
{
    *os << c.name;
}

// SetUp reads the case's file into the global Graph of the test process, and each run makes the
// tool read the same file in its own process. Both sides then walk the same graph without sharing
// state.
class StepsTool : public testing::TestWithParam<GraphCase> {
protected:
    void SetUp() override
    {
        file = dir.Path("graph.txt");
        WriteTextFile(file, GetParam().text);
        ASSERT_TRUE(ReadHere(file, GetParam().startup));
    }
    std::vector<std::string> Args(std::vector<std::string> tail)
    {
        std::vector<std::string> a;
        if (GetParam().startup)
            a.push_back("--startup");
        a.insert(a.end(), tail.begin(), tail.end());
        return a;
    }
    ScratchDir dir;
    std::string file;
};

// Every status text, mark, box and the report, in order, as the walk-through handed them
// to its view; the final costs as the plain computation finds them.
TEST_P(StepsTool, DijkstraJsonIsTheWalkThroughsOwnTranscript)
{
    std::vector<std::vector<int>> best = ShortestCosts();
    for (int start : GetParam().starts) {
        SCOPED_TRACE("start " + std::to_string(start));
        RecordingView view;
        view.startText = std::to_string(start);
        // The walk-through runs on the global Graph. Putting the copy back gives the next start,
        // and the checks below, the graph as read, just as each tool process begins with a fresh
        // reading.
        GraphStore before = Graph;
        DijkstraCommand(view.View());
        Graph = before;

        ToolResult r = RunTool(TOOL, Args({"--json", file, "dijkstra", std::to_string(start)}));
        ASSERT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(r.err, "");
        QJsonObject doc = Json(r);
        EXPECT_EQ(S(doc["algorithm"]), "dijkstra");
        EXPECT_EQ(doc["start"].toInt(), start);
        // The default true makes a missing or non-boolean field fail instead of passing for "not
        // cancelled".
        EXPECT_FALSE(doc["cancelled"].toBool(true));
        QJsonArray steps = doc["steps"].toArray();

        // The recorded calls: per step status, repaint (marks), box; then notice, repaint, status "".
        size_t s = 0;
        bool reported = false;
        // c walks the recorded calls and s the tool's steps. A status opens a step and the two
        // calls after it are checked from there; other kinds are passed over. In the first worked
        // step the status for vertices 2 and 3 is followed by the repaint "RGB-" and the box for
        // vertex 3.
        for (size_t c = 0; c < view.calls.size(); c++) {
            const RecordedCall& call = view.calls[c];
            // The loop has to end here: the status that clears the bar comes after the report and
            // has no step in the JSON.
            if (call.kind == RecordedCall::Notice) {
                QJsonObject report = doc["report"].toObject();
                EXPECT_EQ(S(report["text"]), Utf8Of(call.text));
                EXPECT_EQ(S(report["caption"]), Utf8Of(call.caption));
                reported = true;
                break;
            }
            if (call.kind != RecordedCall::Status)
                continue;
            ASSERT_LT(s, (size_t)steps.size());
            QJsonObject step = steps[(int)s++].toObject();
            EXPECT_EQ(S(step["status"]), Utf8Of(call.text));
            ASSERT_LT(c + 2, view.calls.size());
            ASSERT_EQ(view.calls[c + 1].kind, RecordedCall::Repaint);
            EXPECT_EQ(MarkLetters(step["marks"].toObject()), view.calls[c + 1].marks);
            const RecordedCall& box = view.calls[c + 2];
            ASSERT_EQ(box.kind, RecordedCall::Step);
            QJsonObject shown = step["box"].toObject();
            EXPECT_EQ(S(shown["text"]), Utf8Of(box.text));
            EXPECT_EQ(S(shown["caption"]), Utf8Of(box.caption));
            EXPECT_EQ(S(shown["answer"]), "OK");
            EXPECT_EQ(box.marks, view.calls[c + 1].marks);
        }
        // Without this a walk-through that ended with no report would pass unnoticed; the next
        // check catches steps the tool made beyond the recorded ones.
        EXPECT_TRUE(reported);
        EXPECT_EQ(s, (size_t)steps.size());

        // Costs and predecessors: every live vertex once, in order.
        QJsonArray costs = doc["costs"].toArray();
        // row counts entries and v counts slots, so they part at a removed vertex: with 3 removed,
        // vertex 4 is in entry 2.
        int row = 0;
        for (int v = 1; v <= Graph.slotCount; v++) {
            if (Graph.removed[v])
                continue;
            ASSERT_LT(row, costs.size());
            QJsonObject entry = costs[row++].toObject();
            EXPECT_EQ(entry["vertex"].toInt(), v);
            if (v == start) {
                EXPECT_EQ(entry["cost"].toInt(-1), 0);
                EXPECT_TRUE(entry["predecessor"].isNull());
            } else if (best[start][v] >= NO_ARC) {
                // An unreachable vertex has to carry an explicit null; isNull is false for a key
                // that is absent.
                EXPECT_TRUE(entry["cost"].isNull()) << v;
                EXPECT_TRUE(entry["predecessor"].isNull()) << v;
            } else {
                EXPECT_EQ((int)entry["cost"].toDouble(), best[start][v]) << v;
                // The predecessor is not compared with a fixed one, because equally cheap paths
                // may end in different arcs. It has to be a real arc that completes the cheapest
                // cost: in the worked example 3 for vertex 2 from 1, as 2 + 1 = 3.
                int p = entry["predecessor"].toInt();
                ASSERT_TRUE(p >= 1 && p <= Graph.slotCount && IsArc(Graph.cost[p][v])) << v;
                EXPECT_EQ((long long)best[start][p] + Graph.cost[p][v], best[start][v]) << v;
            }
        }
        EXPECT_EQ(row, costs.size());
    }
}

TEST_P(StepsTool, RoyFloydJsonIsTheWalkThroughsOwnTranscript)
{
    RecordingView view;
    RunRoyFloyd(view.View());
    ToolResult r = RunTool(TOOL, Args({"--json", file, "roy-floyd"}));
    ASSERT_EQ(r.exitCode, 0) << r.err;
    QJsonObject doc = Json(r);
    EXPECT_EQ(S(doc["algorithm"]), "roy-floyd");
    QJsonArray steps = doc["steps"].toArray();
    std::vector<const RecordedCall*> boxes;
    for (const RecordedCall& call : view.calls)
        if (call.kind == RecordedCall::Step)
            boxes.push_back(&call);
    ASSERT_EQ((size_t)steps.size(), boxes.size());
    for (size_t s = 0; s < boxes.size(); s++) {
        QJsonObject box = steps[(int)s].toObject()["box"].toObject();
        EXPECT_EQ(S(box["text"]), Utf8Of(boxes[s]->text)) << s;
        EXPECT_EQ(S(box["caption"]), Utf8Of(boxes[s]->caption)) << s;
        EXPECT_EQ(S(box["answer"]), "OK");
    }
    std::vector<std::vector<int>> best = ShortestCosts();
    // This list labels both the rows and the columns of the matrix. a and b are positions, i and j
    // the vertex numbers found there: with vertex 3 removed, position 2 is vertex 4.
    QJsonArray vertices = doc["vertices"].toArray();
    QJsonArray matrix = doc["costs"].toArray();
    ASSERT_EQ(vertices.size(), matrix.size());
    ASSERT_EQ(vertices.size(), Graph.slotCount - Graph.removedCount);
    for (int a = 0; a < vertices.size(); a++) {
        int i = vertices[a].toInt();
        ASSERT_FALSE(Graph.removed[i]);
        QJsonArray row = matrix[a].toArray();
        ASSERT_EQ(row.size(), vertices.size());
        for (int b = 0; b < vertices.size(); b++) {
            int j = vertices[b].toInt();
            if (best[i][j] >= NO_ARC)
                EXPECT_TRUE(row[b].isNull()) << i << " " << j;
            else
                EXPECT_EQ((long long)row[b].toDouble(-1), best[i][j]) << i << " " << j;
        }
    }
}

// The plain text holds the same texts, whole and in order: each status line, each box
// as its caption in brackets over its text, the report.
TEST_P(StepsTool, PlainTextShowsEveryTextInOrder)
{
    for (int start : GetParam().starts) {
        RecordingView view;
        view.startText = std::to_string(start);
        GraphStore before = Graph;
        DijkstraCommand(view.View());
        Graph = before;
        ToolResult r = RunTool(TOOL, Args({file, "dijkstra", std::to_string(start)}));
        ASSERT_EQ(r.exitCode, 0) << r.err;
        // at stands behind the last piece found. Searching from there enforces the order and keeps
        // a repeated text from being matched twice, while other lines, such as the marks, may lie
        // between two pieces.
        size_t at = 0;
        for (const RecordedCall& call : view.calls) {
            std::string piece;
            if (call.kind == RecordedCall::Status && !call.text.empty())
                piece = "\nBara de stare: " + Utf8Of(call.text) + "\n";
            else if (call.kind == RecordedCall::Step || call.kind == RecordedCall::Notice)
                piece = "\n[" + Utf8Of(call.caption) + "]\n" + Utf8Of(call.text);
            if (piece.empty())
                continue;
            size_t found = r.out.find(piece, at);
            ASSERT_NE(found, std::string::npos) << "start " << start << ": no " << piece << " after " << at;
            at = found + piece.size();
        }
    }
    RecordingView view;
    RunRoyFloyd(view.View());
    ToolResult r = RunTool(TOOL, Args({file, "roy-floyd"}));
    ASSERT_EQ(r.exitCode, 0) << r.err;
    size_t at = 0;
    for (const std::string& text : view.StepTexts()) {
        std::string piece = "\n[Drumuri de cost minim]\n" + Utf8Of(text) + "\nRaspuns: OK\n";
        size_t found = r.out.find(piece, at);
        ASSERT_NE(found, std::string::npos) << piece;
        at = found + piece.size();
    }
}

std::string Sample()
{
    return ReadTextFile(std::string(SOURCE_DIR) + "/examples/Corvalen.in");
}

// The names become parts of the test names, so they may hold only letters, digits and underscores
// and must differ. "worked" also starts at 4, which has no outgoing arc. In "complete" the arcs
// cost from 1000000000 to 1000009701, so two arcs never undercut a direct one and Roy-Floyd shows
// no box.
INSTANTIATE_TEST_SUITE_P(
    Graphs, StepsTool,
    testing::Values(GraphCase{"worked", WORKED, false, {1, 2, 4}},
                    GraphCase{"holes", HOLES, false, {1, 2, 6}},
                    GraphCase{"sample_at_startup", Sample(), true, {1, 5, 7}},
                    GraphCase{"dense", DenseGraphText(), false, {1, 17, 30}},
                    GraphCase{"complete", CompleteGraphText(true), false, {1, 99}}),
    [](const testing::TestParamInfo<GraphCase>& info) { return std::string(info.param.name); });

// ---- whole outputs of the worked examples ----------------------------------------------------

class StepsFile : public testing::Test {
protected:
    // Each call makes a new file, g0.txt, g1.txt and so on, so one test can hold several graphs at
    // once.
    std::string Write(const std::string& text)
    {
        std::string path = dir.Path("g" + std::to_string(count++) + ".txt");
        WriteTextFile(path, text);
        return path;
    }
    ScratchDir dir;
    int count = 0;
};

// The worked Dijkstra example, its whole output written out by hand.
TEST_F(StepsFile, WorkedDijkstraExampleInFull)
{
    // Vertex 3 is taken first at cost 2 and lowers vertex 2 from 5 to 2 + 1 = 3; vertex 2 then
    // gives vertex 4 its first path, 3 + 1 = 4. Vertex 4 is missing from the first two status
    // lines because no path to it was known yet.
    ToolResult r = RunTool(TOOL, {Write(WORKED), "dijkstra", "1"});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.err, "");
    // The comparison is exact: the blanks at the ends of the status and update lines belong to the
    // texts, and "-" marks an empty colour list or the start's absent predecessor.
    EXPECT_EQ(r.out,
              "Dijkstra din varful 1\n"
              "\n"
              "Pasul 1\n"
              "Bara de stare: Catre varfurile 2 3 costurile sunt 5 2 \n"
              "Varfuri rosii: 1\n"
              "Varfuri azurii: 3\n"
              "Varfuri verzi: 2\n"
              "[Drumuri de cost minim]\n"
              "Drumul minim catre 3 are costul 2\n"
              "Se va actualiza drumul catre: 2 \n"
              "Raspuns: OK\n"
              "\n"
              "Pasul 2\n"
              "Bara de stare: Catre varful 2 costul este 3 \n"
              "Varfuri rosii: 1 3\n"
              "Varfuri azurii: 2\n"
              "Varfuri verzi: 4\n"
              "[Drumuri de cost minim]\n"
              "Drumul minim catre 2 are costul 3\n"
              "Se va actualiza drumul catre: 4 \n"
              "Raspuns: OK\n"
              "\n"
              "Pasul 3\n"
              "Bara de stare: Catre varful 4 costul este 4 \n"
              "Varfuri rosii: 1 2 3\n"
              "Varfuri azurii: 4\n"
              "Varfuri verzi: -\n"
              "[Drumuri de cost minim]\n"
              "Drumul minim catre 4 are costul 4\n"
              "Se va actualiza drumul catre: \n"
              "Raspuns: OK\n"
              "\n"
              "[Drumuri de cost minim]\n"
              "Drumul (1, 3, 2) are costul 3\n"
              "Drumul (1, 3) are costul 2\n"
              "Drumul (1, 3, 2, 4) are costul 4\n"
              "\n"
              "Costurile finale din varful 1\n"
              "Varf  Cost  Predecesor\n"
              "   1     0           -\n"
              "   2     3           3\n"
              "   3     2           1\n"
              "   4     4           2\n");
}

// The two Roy-Floyd examples: one improvement of a known cost, one first path.
TEST_F(StepsFile, WorkedRoyFloydExamplesInFull)
{
    // Through vertex 2 the path from 1 to 3 costs 4 + 1 = 5, less than the arc's 9. In the table
    // "-" means no path.
    ToolResult r = RunTool(TOOL, {Write("3\n3\n1 2 4\n2 3 1\n1 3 9\n1 10 10\n2 50 10\n3 90 10\n"), "roy-floyd"});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out,
              "Roy-Floyd\n\n"
              "Pasul 1\n"
              "[Drumuri de cost minim]\n"
              "Varful 2 actualizeaza costul 9 intre 1 si 3. Noul cost este 5\n"
              "Raspuns: OK\n\n"
              "Costurile finale\n"
              "   1  2  3\n"
              "1  0  4  5\n"
              "2  -  0  1\n"
              "3  -  -  0\n");
    // The arc from 1 to 3 is gone, so the same sum of 5 is a first path and gets the other
    // wording, without an old cost.
    r = RunTool(TOOL, {Write("3\n2\n1 2 4\n2 3 1\n1 10 10\n2 50 10\n3 90 10\n"), "roy-floyd"});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_NE(r.out.find("\n[Drumuri de cost minim]\nVarful intermediar 2 determina drum de cost 5 intre 1 si 3\n"),
              std::string::npos);
    EXPECT_EQ(r.out.find("Pasul 2"), std::string::npos);
}

// No reachable vertex: no step, the report "Nu exista drumuri", every other cost without a path.
TEST_F(StepsFile, StartWithoutArcsHasNoStepAndNoPaths)
{
    ToolResult r = RunTool(TOOL, {"--json", Write(WORKED), "dijkstra", "4"});
    ASSERT_EQ(r.exitCode, 0);
    QJsonObject doc = Json(r);
    EXPECT_TRUE(doc["steps"].toArray().isEmpty());
    EXPECT_EQ(S(doc["report"].toObject()["text"]), "Nu exista drumuri");
    for (const QJsonValue& e : doc["costs"].toArray()) {
        QJsonObject entry = e.toObject();
        if (entry["vertex"].toInt() == 4)
            EXPECT_EQ(entry["cost"].toInt(-1), 0);
        else
            EXPECT_TRUE(entry["cost"].isNull());
    }
}

// Cancel at the K-th box: that box answered Cancel, no box after it; Dijkstra's remaining
// steps still run and its report is the confirmed run's; Roy-Floyd ends there.
TEST_F(StepsFile, CancelAtTheKthBox)
{
    std::string file = Write(DenseGraphText());
    ASSERT_TRUE(ReadHere(file, false));
    for (int k : {1, 3, 20}) {
        SCOPED_TRACE("cancel at " + std::to_string(k));
        RecordingView view;
        view.startText = "7";
        // For K = 3 the answers are OK, OK, Cancel; for K = 1 only Cancel. The same list serves
        // the Roy-Floyd view below.
        view.answers.assign(k - 1, STEP_OK);
        view.answers.push_back(STEP_CANCEL);
        GraphStore before = Graph;
        DijkstraCommand(view.View());
        Graph = before;
        ToolResult r = RunTool(TOOL, {"--json", "--cancel-at", std::to_string(k), file, "dijkstra", "7"});
        ASSERT_EQ(r.exitCode, 0);
        QJsonObject doc = Json(r);
        EXPECT_TRUE(doc["cancelled"].toBool());
        QJsonArray steps = doc["steps"].toArray();
        std::vector<std::string> boxes = view.StepTexts();
        // The boxes end at the cancelled one while the steps go on, so the steps are counted by
        // the status calls and boxes[s] is valid only for s < k.
        ASSERT_EQ(boxes.size(), (size_t)k);
        ASSERT_EQ(steps.size(), view.CountOf(RecordedCall::Status) - 1);   // the last clears part 1
        for (int s = 0; s < steps.size(); s++) {
            QJsonObject step = steps[s].toObject();
            // s counts from 0, so the K-th box belongs to step s = k - 1: for K = 3 steps 0 and 1
            // say OK and step 2 says Cancel.
            if (s < k) {
                EXPECT_EQ(S(step["box"].toObject()["text"]), Utf8Of(boxes[s]));
                EXPECT_EQ(S(step["box"].toObject()["answer"]), s + 1 == k ? "Cancel" : "OK");
            } else {
                EXPECT_TRUE(step["box"].isNull()) << s;
            }
        }
        ToolResult confirmed = RunTool(TOOL, {"--json", file, "dijkstra", "7"});
        EXPECT_EQ(doc["report"], Json(confirmed)["report"]);
        EXPECT_EQ(doc["costs"], Json(confirmed)["costs"]);

        RecordingView floyd;
        floyd.answers = view.answers;
        RunRoyFloyd(floyd.View());
        r = RunTool(TOOL, {"--json", "--cancel-at=" + std::to_string(k), file, "roy-floyd"});
        ASSERT_EQ(r.exitCode, 0);
        doc = Json(r);
        EXPECT_TRUE(doc["cancelled"].toBool());
        steps = doc["steps"].toArray();
        ASSERT_EQ(steps.size(), k);
        ASSERT_EQ(floyd.StepTexts().size(), (size_t)k);
        EXPECT_EQ(S(steps[k - 1].toObject()["box"].toObject()["text"]), Utf8Of(floyd.StepTexts()[k - 1]));
        EXPECT_EQ(S(steps[k - 1].toObject()["box"].toObject()["answer"]), "Cancel");
        // The costs where the run stopped: between the cheapest and the arcs' own.
        std::vector<std::vector<int>> best = ShortestCosts();
        QJsonArray matrix = doc["costs"].toArray();
        int changed = 0;
        // Graph.cost must still hold the arcs as read here, so RunRoyFloyd may not write its
        // results into it.
        for (int i = 1; i <= Graph.slotCount; i++)
            for (int j = 1; j <= Graph.slotCount; j++) {
                // No vertex of the dense graph is removed, so row i - 1 belongs to vertex i.
                QJsonValue cell = matrix[i - 1].toArray()[j - 1];
                long long c = cell.isNull() ? NO_ARC : (long long)cell.toDouble();
                EXPECT_LE(c, Graph.cost[i][j]);
                EXPECT_GE(c, best[i][j]);
                changed += c != Graph.cost[i][j];
            }
        // Each box reports one lowered cost. The count equals K only while the first K
        // improvements fall on K different pairs, which matters if the graph or the K values are
        // changed.
        EXPECT_EQ(changed, k);
    }
    // A K beyond the last box cancels nothing.
    ToolResult r = RunTool(TOOL, {"--json", "--cancel-at", "1000000", Write(WORKED), "dijkstra", "1"});
    ASSERT_EQ(r.exitCode, 0);
    EXPECT_FALSE(Json(r)["cancelled"].toBool(true));
}

// The start-up load makes every vertex live and lays them on the circle: a vertex without
// a position record, refused as a start after "Citire", is a start there.
TEST_F(StepsFile, StartupReadingMakesEveryVertexLive)
{
    // Vertex 3 has no position line in HOLES. Live after the start-up reading, it still has no
    // arcs, hence the report without paths.
    std::string file = Write(HOLES);
    ToolResult read = RunTool(TOOL, {file, "dijkstra", "3"});
    EXPECT_EQ(read.exitCode, 2);
    ToolResult startup = RunTool(TOOL, {"--startup", file, "dijkstra", "3"});
    EXPECT_EQ(startup.exitCode, 0) << startup.err;
    EXPECT_NE(startup.out.find("Nu exista drumuri"), std::string::npos);
    ASSERT_TRUE(ReadHere(file, true));
    EXPECT_EQ(Graph.removedCount, 0);
}

// A refused file: the reader's own box on standard error, exit 2, nothing on standard output.
TEST_F(StepsFile, RefusedFilesGiveTheReadersOwnBox)
{
    std::vector<std::string> files = {
        dir.Path("missing.txt"),
        dir.Dir(),                                 // a folder
        Write("3\n1\n1 2 x\n"),                    // text for a cost
        Write("2\n1\n1 1 5\n1 10 10\n2 20 20\n"),  // a loop
        Write("100\n0\n"),                         // too many vertices
        Write("2\n1\n1 2 5\n1 10 10\n"),           // an arc's end without a position
    };
    for (const std::string& file : files) {
        SCOPED_TRACE(file);
        // ReadHere leaves the refusal in ReaderBox, and the expected error text below is taken
        // from there, so it has to run before the tool for every file. Both processes get the same
        // path string, in case the text names it.
        ASSERT_FALSE(ReadHere(file, false));
        for (std::vector<std::string> args : {std::vector<std::string>{file, "roy-floyd"},
                                              std::vector<std::string>{"--json", file, "dijkstra", "1"}}) {
            ToolResult r = RunTool(TOOL, args);
            EXPECT_EQ(r.exitCode, 2);
            EXPECT_EQ(r.out, "");
            EXPECT_EQ(r.err, "[" + Utf8Of(ReaderBox.caption) + "]\n" + Utf8Of(ReaderBox.text) + "\n");
        }
    }
    // In the start-up route ReadHere returns true whatever happens and gives no box to compare
    // with, so only the file name is looked for in the message.
    ToolResult r = RunTool(TOOL, {"--startup", dir.Path("missing.txt"), "roy-floyd"});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_NE(r.err.find("missing.txt"), std::string::npos);
}

// A start the command refuses, and one that is no number of one or two digits (the window's
// field would cut 123 to 12 and read 3x as 3): the command's own notice, exit 2.
TEST_F(StepsFile, BadStartsGetTheCommandsOwnNotice)
{
    ASSERT_TRUE(ReadHere(Write(HOLES), false));
    RecordingView view;
    view.startText = "0";
    // The notice is recorded once and then expected for each refused start. calls[1] is read only
    // after the count is known to be 2.
    DijkstraCommand(view.View());
    ASSERT_EQ(view.calls.size(), 2u);
    const RecordedCall& notice = view.calls[1];
    ASSERT_EQ(notice.kind, RecordedCall::Notice);
    std::string file = Write(HOLES);
    // HOLES has slots 1 to 6 with 3 removed, so "3" is refused as removed and "7" as out of range.
    // The "--" is needed for "-1", which would otherwise be taken for an option.
    for (const char* start : {"0", "3", "7", "99", "123", "3x", "-1", "", "abc", "+1"}) {
        ToolResult r = RunTool(TOOL, {"--", file, "dijkstra", start});
        EXPECT_EQ(r.exitCode, 2) << start;
        EXPECT_EQ(r.out, "") << start;
        EXPECT_EQ(r.err, "[" + Utf8Of(notice.caption) + "]\n" + Utf8Of(notice.text) + "\n") << start;
    }
    for (const char* start : {"1", "01", "6"})
        EXPECT_EQ(RunTool(TOOL, {file, "dijkstra", start}).exitCode, 0) << start;
}

// Usage errors: the usage on standard error, exit 1, nothing on standard output.
TEST_F(StepsFile, UsageErrorsExitOne)
{
    std::string file = Write(WORKED);
    // The list covers too few and too many operands, an unknown algorithm, an unknown option, and
    // a --cancel-at whose K is zero, not a number, empty or absent.
    std::vector<std::vector<std::string>> cases = {
        {},
        {file},
        {file, "bellman-ford"},
        {file, "dijkstra"},
        {file, "dijkstra", "1", "2"},
        {file, "roy-floyd", "1"},
        {"--cancel-at", "0", file, "roy-floyd"},
        {"--cancel-at", "x", file, "roy-floyd"},
        {"--cancel-at=", file, "roy-floyd"},
        {file, "roy-floyd", "--cancel-at"},
        {"--colour", file, "roy-floyd"},
    };
    for (const auto& args : cases) {
        ToolResult r = RunTool(TOOL, args);
        std::string shown;
        for (const auto& a : args)
            shown += a + " ";
        EXPECT_EQ(r.exitCode, 1) << shown;
        EXPECT_EQ(r.out, "") << shown;
        EXPECT_NE(r.err.find("Utilizare: corvalen-steps"), std::string::npos) << shown;
    }
    // Options after the operands, and a "--" before a file named like an option.
    WriteTextFile(dir.Path("-g"), WORKED);
    EXPECT_EQ(RunTool(TOOL, {file, "roy-floyd", "--json"}).exitCode, 0);
    // "-g" is given relative, so the tool has to run in the folder that holds it.
    EXPECT_EQ(RunTool(TOOL, {"--", "-g", "roy-floyd"}, dir.Dir()).exitCode, 0);
}

TEST_F(StepsFile, HelpAndVersion)
{
    ToolResult help = RunTool(TOOL, {"--help"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_EQ(help.out.rfind("Utilizare: corvalen-steps", 0), 0u);
    EXPECT_NE(help.out.find("--cancel-at K"), std::string::npos);
    EXPECT_EQ(help.err, "");
    ToolResult version = RunTool(TOOL, {"--version"});
    EXPECT_EQ(version.exitCode, 0);
    // With an empty PROJECT_VERSION the blank is left out too, so the line does not end in a
    // space.
    std::string expected = std::string("corvalen-steps (Corvalen)") + (PROJECT_VERSION[0] ? " " : "") + PROJECT_VERSION;
    EXPECT_EQ(version.out, expected + "\n");
}

// Output that cannot be written is a failure, not a success.
TEST_F(StepsFile, UnwritableOutputExitsThree)
{
    // Writes to /dev/full fail for lack of space. Short output may sit in a buffer until the final
    // flush, so the tool has to notice a failure there too before it chooses its exit code.
    ToolResult r = RunTool(TOOL, {Write(WORKED), "roy-floyd"}, "", "/dev/full");
    EXPECT_EQ(r.exitCode, 3);
    EXPECT_NE(r.err, "");
}

// Any path: long, outside Windows-1252, relative to the working directory.
TEST_F(StepsFile, AnyFileNameIsRead)
{
    std::string folder = dir.Path("sedinta-\xC8\x99\xC8\x9B-" + std::string(40, 'x'));   // "ș", "ț"
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    WriteTextFile(folder + "/graf cu spatii.txt", WORKED);
    ToolResult r = RunTool(TOOL, {folder + "/graf cu spatii.txt", "dijkstra", "1"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("Drumul (1, 3, 2, 4) are costul 4"), std::string::npos);
    // The directory is changed in the child only, so the test's own working directory stays as it
    // was.
    r = RunTool(TOOL, {"graf cu spatii.txt", "dijkstra", "1"}, folder);
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

}  // namespace
