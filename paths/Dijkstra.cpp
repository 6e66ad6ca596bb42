// The Dijkstra walk-through: the button's command, the step-by-step run over the
// graph record and the path writer. It writes nothing in the graph but the marks.
#include "paths/Dijkstra.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "graph/GraphStore.h"
#include "paths/PathCost.h"

static const char STEP_CAPTION[] = "Drumuri de cost minim";

// The working state of one run; only the report is read from outside.
struct DijkstraRun {
    long long dist[VERTEX_SLOTS];           // cheapest cost found so far, NO_PATH while none is known
    int pred[VERTEX_SLOTS];                 // vertex before this one on that path, 0 for none; pred[0] = start
    char header[DIJKSTRA_HEADER_ROOM];      // status text of the current step
    char stepText[DIJKSTRA_STEP_ROOM];      // text of the current step message
    char report[DIJKSTRA_REPORT_ROOM];      // the final report, empty when nothing is reached
    bool showSteps;                         // false for the rest of the run once a step is not confirmed
};

static DijkstraRun Run;

// ---- Room of the texts, derived from the largest graph --------------------------------

static constexpr int Digits(long long x)
{
    int d = 1;
    while (x >= 10) {
        x /= 10;
        d++;
    }
    return d;
}

#define TEXT_LENGTH(literal) ((int)sizeof(literal) - 1)

// Once s vertices are settled (the start among them), every known cost runs along at most
// s arcs, so it has at most this many digits.
static constexpr int CostDigitsAfter(int settled)
{
    return Digits((long long)settled * (NO_ARC - 1));
}

// The vertex numbers above the first count, each with its blank: the settled vertices
// are at best the ones with fewest digits.
static constexpr int VertexNumbersAbove(int count)
{
    int total = 0;
    for (int v = count + 1; v <= MAX_VERTEX; v++)
        total += Digits(v) + 1;
    return total;
}

// Many candidates: with s settled, the other 99 - s vertices at costs of up to s arcs.
// Costs grow a digit only after ten settled vertices, so the first step is the longest.
static constexpr int WorstHeader()
{
    int worst = 0;
    for (int settled = 1; settled < MAX_VERTEX; settled++) {
        int length = TEXT_LENGTH("Catre varfurile ") + TEXT_LENGTH("costurile sunt ") + VertexNumbersAbove(settled)
            + (MAX_VERTEX - settled) * (CostDigitsAfter(settled) + 1);
        worst = length > worst ? length : worst;
    }
    return worst;
}

// The chosen vertex's digits appear once either way: on the first line or in the list.
static constexpr int WorstStep()
{
    int worst = 0;
    for (int settled = 1; settled < MAX_VERTEX; settled++) {
        int length = TEXT_LENGTH("Drumul minim catre ") + TEXT_LENGTH(" are costul ") + CostDigitsAfter(settled)
            + TEXT_LENGTH("\n") + TEXT_LENGTH("Se va actualiza drumul catre: ") + VertexNumbersAbove(settled) - 1;
        worst = length > worst ? length : worst;
    }
    return worst;
}

// In any tree of paths a vertex is written once in the line of every vertex below it;
// the chain gives the p-th vertex after the start 99 - p lines, the most any vertex
// can have, and putting the numbers with most digits first makes that sum largest. The
// p-th vertex costs at most p arcs of the largest cost.
static constexpr int WorstReport()
{
    int total = 0;
    int path = 0;   // the path to the current vertex with ", " after each vertex
    for (int p = 0; p < MAX_VERTEX; p++) {
        path += Digits(MAX_VERTEX - p) + TEXT_LENGTH(", ");
        if (p > 0)
            total += TEXT_LENGTH("Drumul (") + path - TEXT_LENGTH(", ") + TEXT_LENGTH(") are costul ")
                + CostDigitsAfter(p) + TEXT_LENGTH("\n");
    }
    return total;
}

static_assert(WorstHeader() == 1395 && DIJKSTRA_HEADER_ROOM == WorstHeader() + 1, "status text room");
static_assert(TEXT_LENGTH("Catre varful ") + 2 + TEXT_LENGTH(" costul este ") + Digits(MAX_PATH_COST) + 1 <= WorstHeader(),
              "the one-candidate status text fits too");
static_assert(WorstStep() == 357 && DIJKSTRA_STEP_ROOM == WorstStep() + 1, "step text room");
static_assert(WorstReport() == 22785 && DIJKSTRA_REPORT_ROOM == WorstReport() + 1, "report room");

// ---- Bounded appends ------------------------------------------------------------------

static void StartText(BoundedText* text, char* chars, int room)
{
    text->chars = chars;
    text->length = 0;
    text->room = room;
    chars[0] = '\0';
}

static void AppendString(BoundedText* text, const char* s)
{
    while (*s && text->length < text->room - 1)
        text->chars[text->length++] = *s++;
    text->chars[text->length] = '\0';
}

static void AppendNumber(BoundedText* text, long long value)
{
    char digits[24];
    snprintf(digits, sizeof digits, "%lld", value);
    AppendString(text, digits);
}

// Drops the last count characters (the ", " after a path's last vertex).
static void DropLast(BoundedText* text, int count)
{
    text->length = text->length > count ? text->length - count : 0;
    text->chars[text->length] = '\0';
}

void AppendPath(const int* pred, int start, int v, BoundedText* text)
{
    if (v != start)
        AppendPath(pred, start, pred[v], text);
    AppendNumber(text, v);
    AppendString(text, ", ");
}

// ---- The run --------------------------------------------------------------------------

// Unsettled (no mark) with a known path.
static bool IsCandidate(int v)
{
    return Graph.mark[v] == MarkNone && Run.dist[v] != NO_PATH;
}

// One step: settles the cheapest candidate. Returns false when there is none.
static bool RunStep(const WalkThroughView* view)
{
    int n = Graph.slotCount;
    BoundedText header;
    StartText(&header, Run.header, sizeof Run.header);
    AppendString(&header, "Catre varfurile ");
    long long best = NO_PATH;
    int chosen = 0;
    int candidates = 0;
    for (int v = 1; v <= n; v++) {
        if (!IsCandidate(v))
            continue;
        AppendNumber(&header, v);
        AppendString(&header, " ");
        candidates++;
        if (Run.dist[v] < best) {
            best = Run.dist[v];
            chosen = v;
        }
    }
    if (best == NO_PATH)
        return false;
    if (candidates == 1) {
        StartText(&header, Run.header, sizeof Run.header);
        AppendString(&header, "Catre varful ");
        AppendNumber(&header, chosen);
        AppendString(&header, " costul este ");
    } else {
        AppendString(&header, "costurile sunt ");
    }
    for (int v = 1; v <= n; v++) {
        if (!IsCandidate(v))
            continue;
        AppendNumber(&header, Run.dist[v]);
        AppendString(&header, " ");
    }
    view->SetStatusText(view->window, 1, Run.header);

    Graph.mark[chosen] = MarkBlue;
    BoundedText step;
    StartText(&step, Run.stepText, sizeof Run.stepText);
    AppendString(&step, "Drumul minim catre ");
    AppendNumber(&step, chosen);
    AppendString(&step, " are costul ");
    AppendNumber(&step, Run.dist[chosen]);
    AppendString(&step, "\nSe va actualiza drumul catre: ");
    // A sum through a missing arc is at least NO_PATH and never wins.
    for (int v = 1; v <= n; v++) {
        if (Graph.mark[v] == MarkNone && PathCostOf(Graph.cost[chosen][v]) + Run.dist[chosen] < Run.dist[v]) {
            Graph.mark[v] = MarkGreen;
            AppendNumber(&step, v);
            AppendString(&step, " ");
        }
    }
    view->RequestRepaint(view->window);
    if (Run.showSteps)
        Run.showSteps = view->ShowStepMessage(view->window, Run.stepText, STEP_CAPTION) == STEP_OK;

    // The improvements land only after the box is closed: it shows the state before them.
    for (int v = 1; v <= n; v++) {
        if (Graph.mark[v] != MarkGreen)
            continue;
        long long through = PathCostOf(Graph.cost[chosen][v]) + Run.dist[chosen];
        if (through < Run.dist[v]) {
            Run.dist[v] = through;
            Run.pred[v] = chosen;
            Graph.mark[v] = MarkNone;
        }
    }
    Graph.mark[chosen] = MarkRed;
    return true;
}

const char* RunDijkstra(const WalkThroughView* view, int start)
{
    int n = Graph.slotCount;
    Run.showSteps = true;
    Run.pred[0] = start;
    Graph.mark[start] = MarkRed;
    for (int v = 1; v <= n; v++) {
        Run.dist[v] = PathCostOf(Graph.cost[start][v]);
        Run.pred[v] = Graph.cost[start][v] != NO_ARC ? start : 0;
    }
    while (RunStep(view)) {
    }

    // Lines in vertex order, not in the order of settling.
    BoundedText report;
    StartText(&report, Run.report, sizeof Run.report);
    for (int v = 1; v <= n; v++) {
        if (Run.dist[v] == NO_PATH || v == Run.pred[0])
            continue;
        AppendString(&report, "Drumul (");
        AppendPath(Run.pred, start, v, &report);
        DropLast(&report, 2);
        AppendString(&report, ") are costul ");
        AppendNumber(&report, Run.dist[v]);
        AppendString(&report, "\n");
    }
    return Run.report;
}

void DijkstraCommand(const WalkThroughView* view)
{
    // At most two characters, read as atoi reads them; one more than that is asked for
    // so that a longer text (100, 123) is refused instead of cut to a vertex of its own.
    char typed[4] = {0, 0, 0, 0};
    view->StartVertexText(view->window, typed, sizeof typed);
    typed[sizeof typed - 1] = '\0';
    int start = strlen(typed) <= 2 ? atoi(typed) : 0;
    if (start < 1 || start > Graph.slotCount || Graph.removed[start]) {
        view->ShowNotice(view->window, "Varful de start a fost eliminat sau este incorect", "Drumuri optime");
        return;
    }
    const char* report = RunDijkstra(view, start);
    if (report[0] == '\0')
        report = "Nu exista drumuri";
    view->ShowNotice(view->window, report, STEP_CAPTION);
    view->RequestRepaint(view->window);
    for (int v = 0; v < VERTEX_SLOTS; v++)
        Graph.mark[v] = MarkNone;
    view->SetStatusText(view->window, 1, "");
}
