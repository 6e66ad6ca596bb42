// Graphviz DOT: read with Graphviz's own parser (cgraph), written so that Graphviz draws the
// vertices where Corvalen has them (layout nop, positions in points, no translation).
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <unordered_map>

#include <graphviz/cgraph.h>

#include "graph/GraphStore.h"
#include "tools/GraphFormats.h"

// ---------------------------------------------------------------- reading

// What the parser reported while reading; only its errors are asked for.
static std::string ParserErrors;

// cgraph may hand over one error in several pieces, so the text is appended rather than replaced.
// ReadDotFile clears it before each parse and refuses the file if anything has gathered by the
// end.
static int CollectParserError(char* message)
{
    ParserErrors += message;
    return 0;
}

// The value of an attribute of an object, or nullptr when it is not declared or left empty.
static const char* Attribute(void* object, const char* name)
{
    // Setting an attribute on one node or edge declares it for its whole kind, and the others then
    // hold the default, often an empty string. That is why empty counts as absent here.
    char* value = agget(object, const_cast<char*>(name));
    return value != nullptr && value[0] != '\0' ? value : nullptr;
}

static std::string Trimmed(std::string s)
{
    while (!s.empty() && (s.back() == '\n' || s.back() == ' '))
        s.pop_back();
    size_t start = s.find_first_not_of(' ');
    return start == std::string::npos ? "" : s.substr(start);
}

// pos="x,y" or "x,y!" in points, y upwards (a third coordinate is left aside).
static bool ParsePosition(const char* text, double* x, double* y)
{
    // The end pointer shows how far strtod got; end equal to the start means no number was read.
    // "72,100.5!" gives x 72 and y 100.5, while "72 100" stops at the space and is refused for
    // want of a comma. On a refusal x and y may already be overwritten.
    char* end;
    *x = strtod(text, &end);
    if (end == text || *end != ',')
        return false;
    const char* p = end + 1;
    *y = strtod(p, &end);
    if (end == p)
        return false;
    // The third number is parsed only to check its form, so "1,2,3" passes and "1,2," is refused.
    if (*end == ',') {
        p = end + 1;
        strtod(p, &end);
        if (end == p)
            return false;
    }
    if (*end == '!')
        end++;
    while (*end == ' ')
        end++;
    return *end == '\0';
}

bool ReadDotFile(const char* path, ForeignGraph* graph, std::string* refusal)
{
    if (!IsReadableGraphFile(path, refusal))
        return false;
    FILE* f = fopen(path, "r");
    if (f == nullptr) {
        *refusal = std::string("fisierul nu poate fi deschis: ") + path;
        return false;
    }
    ParserErrors.clear();
    agseterr(AGERR);
    // The level and the callback are cgraph's global settings, so they must be in place before the
    // first agread. Resetting the line counter makes the reported line numbers count from the top
    // of this file.
    agseterrf(CollectParserError);
    agreadline(1);
    Agraph_t* g = agread(f, nullptr);
    // A second read from the same stream tells whether another graph follows. It also parses what
    // stands after the first graph, so errors there land in ParserErrors and refuse the file too.
    Agraph_t* more = g != nullptr ? agread(f, nullptr) : nullptr;
    // The stream's error flag has to be taken before fclose, and it is tested first below because
    // a failed read can also look like an empty or broken graph.
    bool unreadable = ferror(f) != 0;
    fclose(f);
    bool sound = false;
    if (unreadable) {
        *refusal = std::string("fisierul nu poate fi citit: ") + path;
    } else if (g == nullptr || !ParserErrors.empty()) {
        *refusal = ParserErrors.empty() ? "fisierul DOT nu contine niciun graf"
                                        : "fisierul DOT este gresit: " + Trimmed(ParserErrors);
    } else if (more != nullptr) {
        *refusal = "fisierul DOT contine mai multe grafuri; Corvalen citeste unul singur";
    } else {
        sound = true;
    }
    if (more != nullptr)
        agclose(more);
    if (!sound) {
        if (g != nullptr)
            agclose(g);
        return false;
    }

    // Text with no leading number gives 0, which PlaceForeignGraph ignores: it uses the count only
    // when it exceeds the highest vertex number and is at most MAX_VERTEX.
    if (const char* slotText = Attribute(g, "slots"))
        graph->slotCount = atoi(slotText);
    bool undirected = agisundirected(g);
    std::unordered_map<Agnode_t*, int> index;
    // Nodes come in the order the file first names them, subgraphs included.
    for (Agnode_t* n = agfstnode(g); n != nullptr; n = agnxtnode(g, n)) {
        ForeignVertex v = {agnameof(n), false, 0, 0};
        if (const char* pos = Attribute(n, "pos")) {
            double x, y;
            if (!ParsePosition(pos, &x, &y)) {
                *refusal = "varful " + v.id + ": pozitia \"" + pos + "\" nu este de forma x,y";
                agclose(g);
                return false;
            }
            v.placed = true;
            v.x = x;
            // DOT's y grows upwards and the window's downwards; DotText applies the same
            // subtraction, so a written position comes back unchanged.
            v.y = DRAWING_AREA_HEIGHT - y;
        }
        // Arcs refer to vertices by their place in the vector, so this map must be complete before
        // the edge loop looks up tails and heads.
        index[n] = (int)graph->vertices.size();
        graph->vertices.push_back(v);
    }
    for (Agnode_t* n = agfstnode(g); n != nullptr; n = agnxtnode(g, n))
        for (Agedge_t* e = agfstout(g, n); e != nullptr; e = agnxtout(g, e)) {
            // Walking only the out-edges of each node meets every edge once, even in an undirected
            // graph.
            ForeignArc a = {index[agtail(e)], index[aghead(e)], false, "", undirected};
            // The first non-empty attribute wins: an edge with weight=4 and label="x" costs "4".
            // The text is checked later, in ParseCost.
            for (const char* name : {"weight", "cost", "label"})
                if (const char* value = Attribute(e, name)) {
                    a.hasCost = true;
                    a.cost = value;
                    break;
                }
            graph->arcs.push_back(a);
        }
    agclose(g);
    return true;
}

// ---------------------------------------------------------------- writing

std::string DotText()
{
    std::string t;
    char line[256];
    snprintf(line, sizeof line,
             "// Graf Corvalen: %d varfuri, %d arce. Pozitiile sunt in puncte, cu y in sus, ca in zona\n"
             "// grafului de %d x %d; desenati-l cu: dot -Tsvg, sau neato -n.\n",
             Graph.slotCount - Graph.removedCount, Graph.arcCount, DRAWING_AREA_WIDTH, DRAWING_AREA_HEIGHT);
    t += line;
    t += "digraph corvalen {\n";
    // The slot count keeps removed vertices at the end of the numbering: with 8 slots and vertex 8
    // removed, the nodes alone would suggest 7.
    snprintf(line, sizeof line, "  graph [layout=nop, notranslate=true, slots=%d];\n", Graph.slotCount);
    t += line;
    t += "  node [shape=circle, fixedsize=true, width=0.3333, fontsize=9, fontname=\"DejaVu Sans\"];\n"
         "  edge [fontcolor=red, fontsize=9, fontname=\"DejaVu Sans\", arrowsize=0.6];\n";
    for (int v = 1; v <= Graph.slotCount; v++)
        if (!Graph.removed[v]) {
            snprintf(line, sizeof line, "  %d [pos=\"%d,%d!\"];\n", v, Graph.posX[v], DRAWING_AREA_HEIGHT - Graph.posY[v]);
            t += line;
        }
    for (int i = 1; i <= Graph.slotCount; i++)
        for (int j = 1; j <= Graph.slotCount; j++)
            if (IsArc(Graph.cost[i][j])) {
                // Weight is what ReadDotFile takes first; the label repeats it so that the drawing
                // shows the cost.
                snprintf(line, sizeof line, "  %d -> %d [weight=%d, label=\"%d\"];\n", i, j, Graph.cost[i][j],
                         Graph.cost[i][j]);
                t += line;
            }
    t += "}\n";
    return t;
}
