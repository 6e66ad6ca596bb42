// The converter's shared part: the format of a file name, a foreign graph placed into the one
// graph record, and the graph record drawn as a TikZ picture.
#include "tools/GraphFormats.h"

#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>

#include <string>

#include "draw/ArcGeometry.h"
#include "graph/GraphStore.h"
#include "io/GraphFiles.h"
#include "tools/ToolSupport.h"

// Goes by the end of the name alone, ignoring case: "GRAF.DOT" is FormatDot and "a.dot.txt" is
// FormatOwn. No extension in the table is the ending of another, so the order of the entries does
// not matter.
GraphFormat FormatOfName(const char* path)
{
    static const struct {
        const char* extension;
        GraphFormat format;
    } EXTENSIONS[] = {{".txt", FormatOwn},         {".in", FormatOwn},    {".dot", FormatDot}, {".gv", FormatDot},
                      {".graphml", FormatGraphml}, {".tikz", FormatTikz}, {".tex", FormatTikz}};
    for (const auto& e : EXTENSIONS)
        if (EndsWithIgnoringCase(path, e.extension))
            return e.format;
    return FormatNone;
}

// Checks the file's kind and size before a reader opens it, so a directory, a pipe or an oversized
// file is refused early. A file of exactly MAX_GRAPH_FILE_BYTES still passes. Permission to read
// is not tested, so the caller must still check its own open.
bool IsReadableGraphFile(const char* path, std::string* refusal)
{
    struct stat st;
    if (stat(path, &st) != 0)
        *refusal = std::string("fisierul nu poate fi deschis: ") + path;
    else if (!S_ISREG(st.st_mode))
        *refusal = std::string("nu este un fisier obisnuit: ") + path;
    else if (st.st_size > MAX_GRAPH_FILE_BYTES)
        *refusal = std::string("fisierul este prea mare pentru un graf (peste 16 MiB): ") + path;
    else
        return true;
    return false;
}

// ---------------------------------------------------------------- placing a foreign graph

// Vertices scaled into the graph area keep this far from its edges, as the start-up circle does.
#define AREA_MARGIN 30

// A vertex id as Corvalen writes its numbers: 1..MAX_VERTEX in plain decimal; else 0.
static int NumberOfId(const std::string& id)
{
    // Refusing a leading zero gives each number a single spelling: "7" is accepted and "07" is
    // not, so two different ids cannot land on the same vertex. Two characters at most also keep
    // the sum below from overflowing.
    if (id.empty() || id.size() > 2 || id[0] < '1' || id[0] > '9')
        return 0;
    int v = 0;
    for (char c : id) {
        if (c < '0' || c > '9')
            return 0;
        v = v * 10 + (c - '0');
    }
    return v <= MAX_VERTEX ? v : 0;
}

// A cost: a whole number, in plain decimal or with a zero fraction ("5", "5.0"), in 1..NO_ARC-1.
static bool ParseCost(const std::string& text, const std::string& arc, int* cost, std::string* refusal)
{
    const char* p = text.c_str();
    while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r')
        p++;
    bool negative = *p == '-';
    if (*p == '-' || *p == '+')
        p++;
    // Digits stop being added once the value exceeds NO_ARC, so a very long number cannot
    // overflow, yet it stays too large and meets the range refusal below. The digits are still
    // counted and skipped.
    long long value = 0;
    int digits = 0;
    for (; *p >= '0' && *p <= '9'; p++, digits++)
        if (value <= NO_ARC)
            value = value * 10 + (*p - '0');
    // Only zeros may follow the point: "5.00" reads as 5, while "5.5" stops at the second 5 and is
    // refused as not whole.
    if (digits > 0 && *p == '.')
        for (p++; *p == '0'; p++) {
        }
    while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r')
        p++;
    if (digits == 0 || *p != '\0') {
        *refusal = "arcul " + arc + ": costul \"" + text + "\" nu este un numar intreg";
        return false;
    }
    // NO_ARC marks a missing arc in the cost matrix, so it cannot serve as a cost. "-5" is well
    // formed and is therefore refused here, for its range, not as a bad number.
    if (negative || value < 1 || value > NO_ARC - 1) {
        *refusal = "arcul " + arc + ": costul " + text + " nu este intre 1 si " + std::to_string(NO_ARC - 1);
        return false;
    }
    *cost = (int)value;
    return true;
}

// Every vertex at its position: kept where they all lie in the graph area, else the whole
// graph scaled into it with its aspect ratio, centred on the axis it does not fill.
static void PlaceVertices(const ForeignGraph& graph, const std::vector<int>& number)
{
    // The infinite starting values let the first vertex set all four bounds. The caller comes here
    // only with at least one vertex and with every vertex placed.
    double minX = HUGE_VAL, maxX = -HUGE_VAL, minY = HUGE_VAL, maxY = -HUGE_VAL;
    for (const ForeignVertex& v : graph.vertices) {
        minX = fmin(minX, v.x);
        maxX = fmax(maxX, v.x);
        minY = fmin(minY, v.y);
        maxY = fmax(maxY, v.y);
    }
    bool inArea = minX >= 0 && maxX <= DRAWING_AREA_WIDTH && minY >= 0 && maxY <= DRAWING_AREA_HEIGHT;
    double roomX = DRAWING_AREA_WIDTH - 2 * AREA_MARGIN, roomY = DRAWING_AREA_HEIGHT - 2 * AREA_MARGIN;
    double scale = 1;
    // The smaller ratio wins, so both axes fit. An axis without extent gets an infinite ratio and
    // drops out of the choice, which also avoids dividing by zero; if neither has extent, the
    // scale stays 1.
    if (maxX > minX || maxY > minY)
        scale = fmin(maxX > minX ? roomX / (maxX - minX) : HUGE_VAL, maxY > minY ? roomY / (maxY - minY) : HUGE_VAL);
    // Half of the unused room goes before the drawing. With a room of 400 x 300 and a graph of 200
    // x 100, the scale is min(2, 3) = 2, x starts at 30 and y at 30 + (300 - 200) / 2 = 80.
    double offsetX = AREA_MARGIN + (roomX - (maxX - minX) * scale) / 2;
    double offsetY = AREA_MARGIN + (roomY - (maxY - minY) * scale) / 2;
    for (size_t i = 0; i < graph.vertices.size(); i++) {
        const ForeignVertex& v = graph.vertices[i];
        int k = number[i];
        if (inArea) {
            Graph.posX[k] = (int)v.x;
            Graph.posY[k] = (int)v.y;
        } else {
            Graph.posX[k] = (int)(offsetX + (v.x - minX) * scale);
            Graph.posY[k] = (int)(offsetY + (v.y - minY) * scale);
        }
    }
}

// "1 arc", "5 arce", "20 de arce": Romanian puts "de" after counts ending in 00 or 20..99.
static std::string Count(size_t n, const char* one, const char* many)
{
    // 20 and 100 take "de", while 19, 101 and 119 do not; the test on n >= 100 keeps 0 out.
    bool de = n % 100 >= 20 || (n >= 100 && n % 100 == 0);
    return std::to_string(n) + (n == 1 ? " " + std::string(one) : std::string(de ? " de " : " ") + many);
}

// Names an arc by the ids the file itself uses, not by Corvalen's numbers, so that a message can
// be matched to the input. Reverse names the second direction of an undirected edge.
static std::string ArcName(const ForeignGraph& graph, const ForeignArc& a, bool reverse)
{
    const std::string& from = graph.vertices[reverse ? a.head : a.tail].id;
    const std::string& to = graph.vertices[reverse ? a.tail : a.head].id;
    return from + (a.undirected ? " -- " : " -> ") + to;
}

// Numbers the vertices, then fills the global Graph: costs, degrees and positions. A refusal for
// too many vertices leaves the old Graph as it was, but a refusal at an arc comes after it was
// cleared, so after false the caller must not use its contents.
bool PlaceForeignGraph(const ForeignGraph& graph, std::vector<std::string>* notes, std::string* refusal)
{
    size_t n = graph.vertices.size();
    std::vector<int> number(n);
    // The file's own numbers when they are all Corvalen's: then its holes are removed vertices.
    bool ownNumbers = n > 0;
    int slots = 0;
    // One foreign id ends the loop, and then all vertices are renumbered in file order; the two
    // schemes are never mixed. Ids 1, 2 and 5 give 5 slots with 3 and 4 removed, while 1, 2 and
    // "a" become 1, 2 and 3.
    for (size_t i = 0; i < n && ownNumbers; i++) {
        number[i] = NumberOfId(graph.vertices[i].id);
        ownNumbers = number[i] != 0;
        slots = number[i] > slots ? number[i] : slots;
    }
    if (ownNumbers) {
        if (graph.slotCount > slots && graph.slotCount <= MAX_VERTEX)
            slots = graph.slotCount;
    } else {
        if (n > MAX_VERTEX) {
            *refusal = "graful are " + Count(n, "varf", "varfuri") + "; Corvalen primeste cel mult " +
                       std::to_string(MAX_VERTEX);
            return false;
        }
        for (size_t i = 0; i < n; i++)
            number[i] = (int)i + 1;
        slots = (int)n;
    }

    // Clearing also resets the degrees and counters that are increased further down. The diagonal
    // keeps its 0, and the rest is set to NO_ARC over the full matrix, beyond the slots in use
    // too.
    memset(&Graph, 0, sizeof Graph);
    for (int i = 1; i <= MAX_VERTEX; i++)
        for (int j = 1; j <= MAX_VERTEX; j++)
            if (i != j)
                Graph.cost[i][j] = NO_ARC;
    Graph.slotCount = slots;
    // Every slot starts as removed, and those that a vertex of the file occupies are then cleared,
    // which leaves exactly the holes marked.
    for (int v = 1; v <= slots; v++)
        Graph.removed[v] = 1;
    for (int k : number)
        Graph.removed[k] = 0;

    std::string noCost, doubled;
    int noCostCount = 0, doubledCount = 0;
    bool undirected = false;
    for (const ForeignArc& a : graph.arcs) {
        int tail = number[a.tail], head = number[a.head];
        if (tail == head) {
            *refusal = "bucla la varful " + graph.vertices[a.tail].id + ": Corvalen nu are bucle";
            return false;
        }
        int cost = 1;
        if (!a.hasCost) {
            noCost += (noCostCount++ ? ", " : "") + ArcName(graph, a, false);
        } else if (!ParseCost(a.cost, ArcName(graph, a, false), &cost, refusal)) {
            return false;
        }
        undirected = undirected || a.undirected;
        bool seen = false;
        // An undirected edge is entered in both directions, the second with its ends swapped, and
        // each direction is checked against what is already there.
        for (int way = 0; way < (a.undirected ? 2 : 1); way++) {
            int from = way ? head : tail, to = way ? tail : head;
            int& entry = Graph.cost[from][to];
            // Repeating an arc is accepted only at the same cost, since the matrix has one entry
            // per direction. An arc without a cost counts as 1 here, so it clashes with an earlier
            // one of cost 4.
            if (entry != NO_ARC && entry != cost) {
                *refusal = "doua arce " + ArcName(graph, a, way == 1) + " au costuri diferite: " +
                           std::to_string(entry) + " si " + std::to_string(cost);
                return false;
            }
            // The cost is never NO_ARC, so equality means the arc was there before. The flag
            // covers both directions, so an edge is reported once even if both were present.
            seen = seen || entry == cost;
            entry = cost;
        }
        if (seen)
            doubled += (doubledCount++ ? ", " : "") + ArcName(graph, a, false);
    }
    if (undirected)
        notes->push_back("graful are muchii neorientate: fiecare muchie da doua arce, cate unul in fiecare sens");
    if (noCostCount)
        notes->push_back(Count(noCostCount, "arc fara cost primeste", "arce fara cost primesc") + " costul 1: " + noCost);
    if (doubledCount)
        notes->push_back(Count(doubledCount, "arc sau muchie se repeta", "arce sau muchii se repeta") +
                         " cu acelasi cost si se pastreaza o data: " + doubled);
    for (int i = 1; i <= slots; i++)
        for (int j = 1; j <= slots; j++)
            if (IsArc(Graph.cost[i][j])) {
                // Counting from the finished matrix rather than the file's list makes repeated
                // arcs count once. A single undirected edge gives 2 arcs, and each of its ends
                // gets out-degree 1, in-degree 1 and degree 2.
                Graph.arcCount++;
                Graph.outDegree[i]++;
                Graph.inDegree[j]++;
                Graph.degree[i]++;
                Graph.degree[j]++;
            }
    // Holds only while the ids are distinct: ids 1, 2 and 5 leave 5 - 3 = 2 removed.
    Graph.removedCount = slots - (int)n;

    size_t placed = 0;
    for (const ForeignVertex& v : graph.vertices)
        placed += v.placed;
    // Positions are used only if every vertex has one. Otherwise all go on the circle, laid out
    // for the slots and not just for the vertices present; an empty graph takes that path too.
    if (n > 0 && placed == n) {
        PlaceVertices(graph, number);
    } else {
        if (placed > 0)
            notes->push_back("doar " + std::to_string(placed) + " din " + std::to_string(n) +
                             " varfuri au pozitie: toate se aseaza pe cerc");
        LayOutOnCircle(slots);
    }
    return true;
}

// ---------------------------------------------------------------- TikZ

// The picture in TeX's big points, one to a window pixel; y turned upwards on the page, so
// that the window's angles, counter-clockwise on the screen, are TikZ's own.
std::string TikzText()
{
    std::string t;
    char line[512];
    // The doubled percent signs come out as single ones, which start a comment in TeX.
    snprintf(line, sizeof line,
             "%% Graf Corvalen: %d varfuri, %d arce, desenat ca in fereastra, un pixel un bp.\n"
             "%% Se foloseste cu \\input{graf.tikz} intr-un document care incarca tikz;\n"
             "%% \\resizebox{\\linewidth}{!}{\\input{graf.tikz}} il potriveste pe latimea textului.\n",
             Graph.slotCount - Graph.removedCount, Graph.arcCount);
    t += line;
    // The fixed text height and depth make each cost and number box 11 + 3 = 14bp high whatever
    // its digits, so the north west anchor always puts the text on the same line below its corner.
    t += "\\begin{tikzpicture}[x=1bp, y=1bp, line cap=butt,\n"
         "  corvalen arc/.style={draw=black, line width=1bp},\n"
         "  corvalen tip/.style={draw=red, line width=2bp},\n"
         "  corvalen cost/.style={text=red, fill=white, anchor=north west, inner sep=0pt, outer sep=0pt,\n"
         "    text height=11bp, text depth=3bp, font=\\sffamily\\fontsize{12}{14}\\selectfont},\n"
         "  corvalen disc/.style={draw=black, fill=white, line width=1bp},\n"
         "  corvalen number/.style={text=black, anchor=north west, inner sep=0pt, outer sep=0pt,\n"
         "    text height=11bp, text depth=3bp, font=\\sffamily\\fontsize{12}{14}\\selectfont}]\n";
    // As the window paints: the arcs row by row, each label right after its tip, the vertices last.
    for (int i = 1; i <= Graph.slotCount; i++)
        for (int k = 1; k <= Graph.slotCount; k++) {
            if (!IsArc(Graph.cost[i][k]))
                continue;
            // The geometry is computed in window coordinates, y downwards; only the y values are
            // negated on output, while the angles are written as they are.
            ArcGeometry g = ComputeArcGeometry(Graph.posX[i], Graph.posY[i], Graph.posX[k], Graph.posY[k]);
            unsigned r = g.radiusPixels;
            // The shift by (angle:radius) from the circle's centre gives the point where the arc
            // starts, which TikZ's arc needs as its current point. The straight piece joins the
            // tail vertex's centre to it.
            snprintf(line, sizeof line,
                     "\\draw[corvalen arc] (%d,%d) -- ([shift={(%d:%u)}]%d,%d) arc[start angle=%d, delta angle=%d, radius=%u];\n",
                     Graph.posX[i], -Graph.posY[i], g.startAngle, r, g.circleX, -g.circleY, g.startAngle, g.bodySweep, r);
            t += line;
            // The tip runs on the same circle from its own start angle, and is drawn after the
            // body so that red covers black.
            snprintf(line, sizeof line,
                     "\\draw[corvalen tip] ([shift={(%d:%u)}]%d,%d) arc[start angle=%d, delta angle=%d, radius=%u];\n",
                     g.tipStart, r, g.circleX, -g.circleY, g.tipStart, g.tipSweep, r);
            t += line;
            snprintf(line, sizeof line, "\\node[corvalen cost] at (%d,%d) {%d};\n", g.labelX, -g.labelY,
                     Graph.cost[i][k]);
            t += line;
        }
    for (int v = 1; v <= Graph.slotCount; v++) {
        if (Graph.removed[v])
            continue;
        // The discs come after all arcs, so their white fill hides the line ends running to the
        // centres. The number's top left corner lies 8 pixels left of and above the centre: a
        // vertex at (100,50) gives a disc at (100,-50) and a number at (92,-42).
        snprintf(line, sizeof line,
                 "\\filldraw[corvalen disc] (%d,%d) circle[radius=11.5];\n"
                 "\\node[corvalen number] at (%d,%d) {%d};\n",
                 Graph.posX[v], -Graph.posY[v], Graph.posX[v] - 8, -(Graph.posY[v] - 8), v);
        t += line;
    }
    t += "\\end{tikzpicture}\n";
    return t;
}
