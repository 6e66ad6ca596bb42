// corvalen-steps: a walk-through of a graph file as text, every step as the window shows it,
// then the final costs. The walk-throughs themselves run, through a view that writes down
// each call and answers the boxes OK, or Cancel at a chosen box.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <string>
#include <vector>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>

#include "graph/GraphStore.h"
#include "paths/Dijkstra.h"
#include "paths/RoyFloyd.h"
#include "tools/ToolSupport.h"

// Runs one walk-through against VIEW and rebuilds the final costs from the texts it showed, then
// prints steps and costs as text or JSON. The callbacks share the global Run, where they gather
// steps, marks, boxes and notices; main must set it up before the walk-through starts. Afterwards
// CostsFromReport parses the Dijkstra notice, while CostsFromSteps replays the Roy-Floyd boxes
// over the graph's own matrix. Both parsers depend on the exact wording of the walk-throughs, and
// a text they cannot match ends the tool with EXIT_TOOL_FAILED and no costs.
static const char TOOL[] = "corvalen-steps";

static const char USAGE[] =
    "Utilizare: corvalen-steps [--json] [--startup] [--cancel-at K] FISIER dijkstra START\n"
    "           corvalen-steps [--json] [--startup] [--cancel-at K] FISIER roy-floyd\n"
    "           corvalen-steps --help | --version\n";

static const char HELP[] =
    "Scrie pasii parcurgerii Dijkstra sau Roy-Floyd a grafului din FISIER, asa cum ii arata\n"
    "fereastra, caseta cu caseta, apoi tabelul costurilor finale.\n"
    "\n"
    "  --json          un singur document JSON in locul textului\n"
    "  --startup       citeste FISIER ca la pornirea programului (doar arcele; varfurile pe cerc),\n"
    "                  nu ca butonul \"Citire\" (pozitiile din fisier)\n"
    "  --cancel-at K   raspunde Cancel la a K-a caseta, OK la celelalte\n"
    "  --help          acest text\n"
    "  --version       versiunea\n"
    "\n"
    "Iesire: 0 reusit; 1 linie de comanda gresita; 2 fisier sau varf de start refuzat;\n"
    "3 iesirea nu a putut fi scrisa.\n";

// ---- the recording view ------------------------------------------------------------------

struct Box {
    std::string caption, text;   // UTF-8
    bool ok;                     // the answer given
};

// One step: for Dijkstra its status text and marks, and its box unless an earlier box was
// answered Cancel; for Roy-Floyd only its box.
struct Step {
    std::string status;
    // Vertex numbers in ascending order, as marked when TakeMarks ran; a vertex with any other
    // mark is in none of the lists.
    std::vector<int> red, azure, green;
    bool marksTaken = false;
    bool hasBox = false;
    // Holds an answer only when hasBox is set.
    Box box;
    std::string boxAnsi;   // the box text as the walk-through gave it, for the final costs
};

// main sets the first fields and the callbacks fill the rest. A process makes one run, so nothing
// is ever reset.
struct Walk {
    bool dijkstra;
    int cancelAt;              // the box answered Cancel, 1-based; 0 for none
    std::string startText;     // what the start field holds
    int boxes = 0;
    bool cancelled = false;
    std::vector<Step> steps;
    std::vector<ShownBox> notices;
    bool callAfterNotice = false;   // a run repaints after its report; a refusal stops at its notice
};

static Walk Run;

// Copies the marks as they stand at this moment. It appends to the lists, so both callers test
// marksTaken first; a second call on the same step would list its vertices twice.
static void TakeMarks(Step* step)
{
    step->marksTaken = true;
    for (int v = 1; v <= Graph.slotCount; v++) {
        if (Graph.mark[v] == MarkRed)
            step->red.push_back(v);
        else if (Graph.mark[v] == MarkBlue)
            step->azure.push_back(v);
        else if (Graph.mark[v] == MarkGreen)
            step->green.push_back(v);
    }
}

// Every callback starts with this. It lets main tell a report from a refusal: a notice followed by
// any further call is a report, a notice followed by silence is a refusal.
static void NoteCall()
{
    if (!Run.notices.empty())
        Run.callAfterNotice = true;
}

static int ShowStepMessage(void*, const char* text, const char* caption)
{
    NoteCall();
    // A Dijkstra box belongs to the step its status text opened; a Roy-Floyd box is a step.
    if (!Run.dijkstra || Run.steps.empty() || Run.steps.back().hasBox)
        Run.steps.push_back(Step());
    Step& step = Run.steps.back();
    // When a box comes before the step's first repaint, the marks are taken here, while the box is
    // up. Roy-Floyd steps carry no marks.
    if (!step.marksTaken && Run.dijkstra)
        TakeMarks(&step);
    Run.boxes++;
    // The counter was raised just above, so boxes count from 1: with cancelAt 2 the first box gets
    // OK and the second Cancel. With 0, or a number past the last box, no box matches and nothing
    // is cancelled.
    bool ok = Run.boxes != Run.cancelAt;
    if (!ok)
        Run.cancelled = true;
    step.hasBox = true;
    step.box = {Utf8(caption), Utf8(text), ok};
    step.boxAnsi = text;
    return ok ? STEP_OK : STEP_CANCEL;
}

static void ShowNotice(void*, const char* text, const char* caption)
{
    // Must come before the notice is stored, or the first notice would count as a call after
    // itself.
    NoteCall();
    Run.notices.push_back({Utf8(caption), Utf8(text)});
}

// Opens a new step for a text in part 1. An empty text, another part or a text after a notice
// opens none, but still counts as a call through NoteCall.
static void SetStatusText(void*, int part, const char* text)
{
    NoteCall();
    // Each step writes part 1 first; the run's last call clears it.
    if (part == 1 && text[0] != '\0' && Run.notices.empty()) {
        Run.steps.push_back(Step());
        Run.steps.back().status = Utf8(text);
    }
}

// The first repaint after a status text fixes that step's marks. Later repaints, and those after
// the notice, only count as calls.
static void RequestRepaint(void*)
{
    NoteCall();
    if (Run.dijkstra && Run.notices.empty() && !Run.steps.empty() && !Run.steps.back().marksTaken)
        TakeMarks(&Run.steps.back());
}

static void StartVertexText(void*, char* buffer, int size)
{
    NoteCall();
    // Without room for the ending null nothing is written. A negative size must not reach
    // snprintf, which would take it as a huge unsigned limit.
    if (size <= 0)
        return;
    snprintf(buffer, size, "%s", Run.startText.c_str());
}

static const WalkThroughView VIEW = {nullptr, ShowStepMessage, ShowNotice, SetStatusText, RequestRepaint,
                                     StartVertexText};

// ---- final costs, from what the walk-throughs said -----------------------------------------

#define NO_PATH (-1)

// Both arrays are indexed by vertex number. Vertices start at 1, which leaves 0 free to mean no
// predecessor.
struct DijkstraCosts {
    int cost[VERTEX_SLOTS];          // NO_PATH when unreached
    int predecessor[VERTEX_SLOTS];   // 0 for none
};

// Reads "Drumul (a, b, ..., v) are costul c" lines: the last vertex's cost and the one before it.
static bool CostsFromReport(const std::string& report, int start, DijkstraCosts* out)
{
    for (int v = 0; v < VERTEX_SLOTS; v++) {
        out->cost[v] = NO_PATH;
        out->predecessor[v] = 0;
    }
    // The start costs 0 without any line in the report; a vertex that no line ends in keeps
    // NO_PATH.
    out->cost[start] = 0;
    // This text has no line break, so it must be tested before the loop, which refuses a line
    // without one.
    if (report == "Nu exista drumuri")
        return true;
    size_t at = 0;
    while (at < report.size()) {
        size_t end = report.find('\n', at);
        if (end == std::string::npos)
            return false;
        std::string line = report.substr(at, end - at);
        at = end + 1;
        static const char OPEN[] = "Drumul (";
        static const char CLOSE[] = ") are costul ";
        size_t close = line.find(CLOSE);
        // OPEN contains no ')', so once it matches, close lies beyond it and pathEnd cannot fall
        // before p.
        if (line.compare(0, strlen(OPEN), OPEN) != 0 || close == std::string::npos)
            return false;
        std::vector<int> path;
        const char* p = line.c_str() + strlen(OPEN);
        const char* pathEnd = line.c_str() + close;
        while (p < pathEnd) {
            char* next;
            long v = strtol(p, &next, 10);
            // next == p means that no digits were found. The range is tested while v is still a
            // long, before the cast to int.
            if (next == p || v < 1 || v > MAX_VERTEX)
                return false;
            path.push_back((int)v);
            p = next;
            // After the last vertex strtol stops at the ')', so p equals pathEnd and no separator
            // is asked for.
            if (p < pathEnd) {
                if (strncmp(p, ", ", 2) != 0)
                    return false;
                p += 2;
            }
        }
        char* costEnd;
        long c = strtol(line.c_str() + close + strlen(CLOSE), &costEnd, 10);
        // The size is tested first because front() needs one vertex and the predecessor below
        // needs two. Text after the cost, as in "7x", refuses the report.
        if (path.size() < 2 || path.front() != start || *costEnd != '\0' || c < 0)
            return false;
        // With start 1, "Drumul (1, 3, 4) are costul 7" gives the path 1, 3, 4, so cost[4] becomes
        // 7 and predecessor[4] becomes 3. The line sets nothing for vertex 3.
        out->cost[path.back()] = (int)c;
        out->predecessor[path.back()] = path[path.size() - 2];
    }
    return true;
}

// The all-pairs costs: the matrix of the graph, then every improvement a box announced.
static bool CostsFromSteps(const std::vector<Step>& steps, int costs[VERTEX_SLOTS][VERTEX_SLOTS])
{
    // The matrix is read after the walk-through has run, so the replay relies on RunRoyFloyd
    // leaving Graph.cost as it was.
    for (int i = 0; i < VERTEX_SLOTS; i++)
        for (int j = 0; j < VERTEX_SLOTS; j++)
            costs[i][j] = Graph.cost[i][j] == NO_ARC ? NO_PATH : Graph.cost[i][j];
    // Every recorded box is replayed in order, one answered Cancel included.
    for (const Step& step : steps) {
        int k, oldCost, i, j, newCost, used = -1;
        const char* t = step.boxAnsi.c_str();
        // %n stores the number of characters read and does not count in the result, so 4 means
        // four numbers. The test at t[used] then refuses trailing text; the && keeps used from
        // serving as an index while it is still -1.
        if (sscanf(t, "Varful intermediar %d determina drum de cost %d intre %d si %d%n", &k, &newCost, &i, &j,
                   &used) == 4 && t[used] == '\0') {
            // This wording announces a first path, so the pair must have had none in the replay so
            // far.
            oldCost = NO_PATH;
        } else if (sscanf(t, "Varful %d actualizeaza costul %d intre %d si %d. Noul cost este %d%n", &k, &oldCost,
                          &i, &j, &newCost, &used) == 5 && t[used] == '\0') {
        } else {
            return false;
        }
        // The ranges must be tested before costs[i][j] is read. The old cost ties each box to
        // those before it: if the pair 1, 3 stands at 9 and a box lowers it to 5, the next box for
        // that pair must name 5 as the old cost.
        if (i < 1 || i > Graph.slotCount || j < 1 || j > Graph.slotCount || costs[i][j] != oldCost)
            return false;
        costs[i][j] = newCost;
    }
    return true;
}

// Numbers keep their gaps: with vertex 2 of 4 removed the list is 1, 3, 4. Callers index the cost
// tables by these values, not by their place in the list.
static std::vector<int> LiveVertices()
{
    std::vector<int> live;
    for (int v = 1; v <= Graph.slotCount; v++)
        if (!Graph.removed[v])
            live.push_back(v);
    return live;
}

// ---- plain text ------------------------------------------------------------------------

static std::string Cell(int value)
{
    return value == NO_PATH ? "-" : std::to_string(value);
}

static std::string RightAligned(const std::string& s, size_t width)
{
    // The comparison comes before the subtraction because size_t would wrap round to a huge count.
    // A text wider than the column is returned uncut.
    return std::string(width > s.size() ? width - s.size() : 0, ' ') + s;
}

// Rows of cells in columns as wide as their widest cell, two blanks apart, numbers to the right.
static std::string Table(const std::vector<std::vector<std::string>>& rows)
{
    // Widths need a full pass over the rows before anything is printed, and the list grows with
    // the longest row. A column holding "7" and "12" is 2 wide, so 7 is printed with one blank
    // before it.
    std::vector<size_t> widths;
    for (const auto& row : rows)
        for (size_t c = 0; c < row.size(); c++) {
            if (widths.size() <= c)
                widths.push_back(0);
            widths[c] = std::max(widths[c], row[c].size());
        }
    std::string out;
    for (const auto& row : rows) {
        for (size_t c = 0; c < row.size(); c++)
            out += (c ? "  " : "") + RightAligned(row[c], widths[c]);
        out += '\n';
    }
    return out;
}

static std::string VertexList(const std::vector<int>& vertices)
{
    if (vertices.empty())
        return "-";
    std::string s;
    for (int v : vertices)
        s += (s.empty() ? "" : " ") + std::to_string(v);
    return s;
}

static std::string StepText(const Step& step, int number)
{
    std::string out = "Pasul " + std::to_string(number) + "\n";
    if (Run.dijkstra) {
        out += "Bara de stare: " + step.status + "\n";
        out += "Varfuri rosii: " + VertexList(step.red) + "\n";
        out += "Varfuri azurii: " + VertexList(step.azure) + "\n";
        out += "Varfuri verzi: " + VertexList(step.green) + "\n";
    }
    if (step.hasBox) {
        out += BoxBlock({step.box.caption, step.box.text});
        out += step.box.ok ? "Raspuns: OK\n" : "Raspuns: Cancel\n";
    } else {
        out += "Fara caseta: o caseta anterioara a primit Cancel\n";
    }
    return out + "\n";
}

static std::string DijkstraText(int start, const DijkstraCosts& costs)
{
    std::string out = "Dijkstra din varful " + std::to_string(start) + "\n\n";
    for (size_t s = 0; s < Run.steps.size(); s++)
        out += StepText(Run.steps[s], (int)s + 1);
    // notices[0] exists here because main goes on only when the run left exactly one notice.
    out += BoxBlock(Run.notices[0]) + "\n";
    out += "Costurile finale din varful " + std::to_string(start) + "\n";
    std::vector<std::vector<std::string>> rows = {{"Varf", "Cost", "Predecesor"}};
    for (int v : LiveVertices())
        rows.push_back({std::to_string(v), Cell(costs.cost[v]),
                        costs.predecessor[v] ? std::to_string(costs.predecessor[v]) : "-"});
    return out + Table(rows);
}

static std::string RoyFloydText(int costs[VERTEX_SLOTS][VERTEX_SLOTS])
{
    std::string out = "Roy-Floyd\n\n";
    for (size_t s = 0; s < Run.steps.size(); s++)
        out += StepText(Run.steps[s], (int)s + 1);
    // After a Cancel the matrix holds only the improvements announced before the run ended, so it
    // is not headed as final.
    out += Run.cancelled ? "Costurile la oprirea parcurgerii (Cancel)\n" : "Costurile finale\n";
    std::vector<int> live = LiveVertices();
    // The heading row starts with an empty cell, which stands above the column of row numbers.
    std::vector<std::vector<std::string>> rows(1, std::vector<std::string>(1, ""));
    for (int j : live)
        rows[0].push_back(std::to_string(j));
    for (int i : live) {
        std::vector<std::string> row = {std::to_string(i)};
        for (int j : live)
            row.push_back(Cell(costs[i][j]));
        rows.push_back(row);
    }
    return out + Table(rows);
}

// ---- JSON --------------------------------------------------------------------------------

static QString Q(const std::string& utf8)
{
    return QString::fromUtf8(utf8.data(), (qsizetype)utf8.size());
}

static QJsonValue CostValue(int cost)
{
    // An unreached vertex becomes JSON null, so that a reader cannot take the -1 of NO_PATH for a
    // cost.
    return cost == NO_PATH ? QJsonValue() : QJsonValue(cost);
}

static QJsonArray Numbers(const std::vector<int>& values)
{
    QJsonArray a;
    for (int v : values)
        a.append(v);
    return a;
}

static QJsonArray StepsJson()
{
    QJsonArray steps;
    for (const Step& step : Run.steps) {
        QJsonObject o;
        if (Run.dijkstra) {
            o["status"] = Q(step.status);
            o["marks"] = QJsonObject{{"red", Numbers(step.red)}, {"azure", Numbers(step.azure)},
                                     {"green", Numbers(step.green)}};
        }
        // The box key is written for every step; null marks a step that showed none.
        if (step.hasBox)
            o["box"] = QJsonObject{{"caption", Q(step.box.caption)}, {"text", Q(step.box.text)},
                                   {"answer", step.box.ok ? "OK" : "Cancel"}};
        else
            o["box"] = QJsonValue();
        steps.append(o);
    }
    return steps;
}

// Like DijkstraText, it needs the single notice that main has checked for.
static QJsonObject DijkstraJson(int start, const DijkstraCosts& costs)
{
    QJsonArray table;
    for (int v : LiveVertices())
        table.append(QJsonObject{{"vertex", v}, {"cost", CostValue(costs.cost[v])},
                                 {"predecessor", costs.predecessor[v] ? QJsonValue(costs.predecessor[v]) : QJsonValue()}});
    return QJsonObject{{"algorithm", "dijkstra"},
                       {"start", start},
                       {"steps", StepsJson()},
                       {"cancelled", Run.cancelled},
                       {"report", QJsonObject{{"caption", Q(Run.notices[0].caption)}, {"text", Q(Run.notices[0].text)}}},
                       {"costs", table}};
}

static QJsonObject RoyFloydJson(int costs[VERTEX_SLOTS][VERTEX_SLOTS])
{
    // Rows and columns follow the vertices list, not the vertex numbers. With live vertices 1, 3,
    // 4, row 0 and column 1 of the output hold costs[1][3].
    std::vector<int> live = LiveVertices();
    QJsonArray matrix;
    for (int i : live) {
        QJsonArray row;
        for (int j : live)
            row.append(CostValue(costs[i][j]));
        matrix.append(row);
    }
    return QJsonObject{{"algorithm", "roy-floyd"}, {"steps", StepsJson()}, {"cancelled", Run.cancelled},
                       {"vertices", Numbers(live)},  {"costs", matrix}};
}

// ---- the command line --------------------------------------------------------------------

static int UsageError(const char* problem)
{
    return ToolUsageError(TOOL, problem, USAGE);
}

static bool PositiveNumber(const char* s, int* value)
{
    char* end;
    long v = strtol(s, &end, 10);
    // strtol accepts leading blanks and signs, so the first character must be a digit: " 5", "+5"
    // and the empty value are refused. On overflow it returns the largest long, which the upper
    // limit refuses. The caller's value is left alone on refusal.
    if (s[0] < '0' || s[0] > '9' || *end != '\0' || v < 1 || v > 1000000000L)
        return false;
    *value = (int)v;
    return true;
}

static int WriteOut(const std::string& text)
{
    // The result need not be looked at here: fflush pushes out what is still buffered, and ferror
    // remembers an earlier failure.
    fwrite(text.data(), 1, text.size(), stdout);
    if (fflush(stdout) != 0 || ferror(stdout)) {
        fprintf(stderr, "%s: iesirea nu a putut fi scrisa\n", TOOL);
        return EXIT_TOOL_FAILED;
    }
    return EXIT_TOOL_OK;
}

int main(int argc, char** argv)
{
    bool json = false;
    GraphReading reading = ReadAsCitire;
    int cancelAt = 0;
    std::vector<const char*> operands;
    int status = ReadToolCommandLine(argc, argv, TOOL, USAGE, HELP, &reading, &operands,
                                     [&](ToolArgument& arg, std::string* problem) {
        const char* value;
        if (strcmp(arg.text, "--json") == 0) {
            json = true;
        } else if ((value = arg.Value("--cancel-at")) != nullptr) {
            if (!PositiveNumber(value, &cancelAt)) {
                *problem = "--cancel-at cere un numar de caseta, 1 sau mai mare";
                return OptionRefused;
            }
        } else {
            return OptionUnknown;
        }
        return OptionTaken;
    });
    if (status >= 0)
        return status;
    // Two operands are needed before operands[1] can be read; the exact number depends on the
    // algorithm and is tested once its name is known.
    if (operands.size() < 2)
        return UsageError("lipsesc FISIER si parcurgerea");
    bool dijkstra = strcmp(operands[1], "dijkstra") == 0;
    if (!dijkstra && strcmp(operands[1], "roy-floyd") != 0)
        return UsageError((std::string("parcurgere necunoscuta: ") + operands[1]).c_str());
    if (dijkstra && operands.size() != 3)
        return UsageError("dijkstra cere un varf de start");
    if (!dijkstra && operands.size() != 2)
        return UsageError("roy-floyd nu cere alte argumente");

    ShownBox problem;
    int read = ReadGraphArgument(operands[0], reading, &problem);
    if (read != EXIT_TOOL_OK) {
        fprintf(stderr, "%s", BoxBlock(problem).c_str());
        return read;
    }

    // Must be set before either walk-through starts, since the callbacks read these fields from
    // the first call on.
    Run.dijkstra = dijkstra;
    Run.cancelAt = cancelAt;
    if (dijkstra) {
        // The start field holds two characters and the command reads them as atoi does. A
        // start that is not a number of one or two digits is no vertex: the command gets an
        // empty field, which it refuses with its own notice, instead of a shortened number.
        const char* start = operands[2];
        // digits is the length of the leading run of digits, so start[digits] is the first
        // character after it. "7" and "12" pass; "123", "1a" and "-1" become the empty field.
        size_t digits = strspn(start, "0123456789");
        Run.startText = digits >= 1 && digits <= 2 && start[digits] == '\0' ? start : "";
        DijkstraCommand(&VIEW);
        // Only one notice with a later call counts as a finished run. No notice, several, or one
        // with nothing after it is reported as a refusal.
        if (Run.notices.size() != 1 || !Run.callAfterNotice) {
            ShownBox refusal = Run.notices.empty() ? ShownBox{"", "Dijkstra nu a rulat"} : Run.notices[0];
            fprintf(stderr, "%s", BoxBlock(refusal).c_str());
            return EXIT_TOOL_REFUSED;
        }
        // A leading zero is harmless: "07" is vertex 7.
        int startVertex = atoi(Run.startText.c_str());
        DijkstraCosts costs;
        if (!CostsFromReport(Run.notices[0].text, startVertex, &costs)) {
            fprintf(stderr, "%s: raportul nu a putut fi citit\n", TOOL);
            return EXIT_TOOL_FAILED;
        }
        if (json)
            return WriteOut(QJsonDocument(DijkstraJson(startVertex, costs)).toJson().toStdString());
        return WriteOut(DijkstraText(startVertex, costs));
    }
    RunRoyFloyd(&VIEW);
    // Static storage keeps the square matrix off the stack. CostsFromSteps writes every entry
    // before it replays the boxes.
    static int costs[VERTEX_SLOTS][VERTEX_SLOTS];
    if (!CostsFromSteps(Run.steps, costs)) {
        fprintf(stderr, "%s: pasii nu au putut fi cititi\n", TOOL);
        return EXIT_TOOL_FAILED;
    }
    if (json)
        return WriteOut(QJsonDocument(RoyFloydJson(costs)).toJson().toStdString());
    return WriteOut(RoyFloydText(costs));
}
