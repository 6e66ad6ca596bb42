// The formats of corvalen-convert: which one a file name asks for; Graphviz DOT and GraphML
// files read into a foreign graph and placed into the one graph record; the graph record
// written as DOT, GraphML and TikZ.
#ifndef CORVALEN_GRAPH_FORMATS_H
#define CORVALEN_GRAPH_FORMATS_H

#include <string>
#include <vector>

enum GraphFormat {
    FormatNone,      // an extension no format has
    FormatOwn,       // .txt, .in: the program's own text format
    FormatDot,       // .dot, .gv
    FormatGraphml,   // .graphml
    FormatTikz       // .tikz, .tex: written only
};

// The format the extension of path names, letter case ignored.
GraphFormat FormatOfName(const char* path);

// A vertex as another tool's file gives it.
struct ForeignVertex {
    std::string id;      // its name in the file
    bool placed;         // the file gives its position
    double x, y;         // the position in window pixels, y downwards
};

// An arc or an undirected edge between two vertices, by their index in the file's order.
struct ForeignArc {
    int tail, head;
    bool hasCost;        // weight, cost or label was given
    std::string cost;    // its text, when given
    bool undirected;     // an edge: an arc each way
};

struct ForeignGraph {
    std::vector<ForeignVertex> vertices;   // in the file's order
    std::vector<ForeignArc> arcs;
    int slotCount = 0;                        // the slot count Corvalen wrote, 0 when the file gives none
};

// True when path names a regular file of at most MAX_GRAPH_FILE_BYTES, the files the program
// itself reads; otherwise false with the reason in *refusal.
bool IsReadableGraphFile(const char* path, std::string* refusal);

// Read path into *graph. False with the reason in *refusal when the file cannot be read or
// is not a well-formed file of its format.
bool ReadDotFile(const char* path, ForeignGraph* graph, std::string* refusal);
bool ReadGraphmlFile(const char* path, ForeignGraph* graph, std::string* refusal);

// Replaces the graph record with the foreign graph: numbers (the file's own when they are all
// whole numbers 1..99, else 1..n in the file's order), arcs and costs, positions (kept when
// they all lie in the graph area, else scaled into it; the start-up circle when the file gives
// none). False with the reason in *refusal when Corvalen cannot hold the graph; the notes
// say what was made up or doubled on the way.
bool PlaceForeignGraph(const ForeignGraph& graph, std::vector<std::string>* notes, std::string* refusal);

// The graph record as a file of each format.
std::string DotText();
std::string GraphmlText();
std::string TikzText();

#endif
