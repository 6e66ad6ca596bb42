// The Dijkstra walk-through: one OK/Cancel step box per settled vertex, then a report.
#ifndef CORVALEN_DIJKSTRA_H
#define CORVALEN_DIJKSTRA_H

#include "paths/WalkThroughView.h"

// Room of the three texts of a run, terminating zero included. Each is the
// longest text any graph of MAX_VERTEX vertices can produce, plus one; the
// derivations are checked at compile time in Dijkstra.cpp.
//   status text: the first step of a graph whose start is a one-digit vertex
//     and whose other 98 vertices are all candidates at ten-digit costs:
//     16 + 286 + 15 + 98 * 11 = 1395 characters. Later steps may show longer
//     costs, but over fewer candidates.
//   step text: a two-line text whose list names every vertex but the start
//     (one digit) and the chosen one after a ten-digit cost: 73 + 284 = 357 characters
//     whatever the digits of the chosen vertex (they move from the list to the first line).
//   report: the chain 99 -> 98 -> ... -> 1 with every arc of the largest cost: every
//     path is as long as it can be, its costs grow to twelve digits, and the two-digit
//     numbers sit where they are repeated in most lines: 22785 characters.
#define DIJKSTRA_HEADER_ROOM 1396
#define DIJKSTRA_STEP_ROOM 358
#define DIJKSTRA_REPORT_ROOM 22786

// A text being built in a fixed buffer. Appends stop at room - 1 characters and
// always leave the text zero-terminated; with the rooms above they never stop early.
struct BoundedText {
    char* chars;   // the buffer, room bytes
    int length;    // characters in use, 0..room - 1
    int room;      // size of the buffer, at least 1
};

// The whole reaction to the Dijkstra button.
void DijkstraCommand(const WalkThroughView* view);

// Runs from a valid start vertex; returns the report (empty when nothing is reached).
// The text lives in a process-wide buffer until the next run.
const char* RunDijkstra(const WalkThroughView* view, int start);

// Appends the path from start to v along pred, every vertex followed by ", ".
// pred[u] is the vertex before u; every chain must reach start within MAX_VERTEX steps.
void AppendPath(const int* pred, int start, int v, BoundedText* text);

#endif
