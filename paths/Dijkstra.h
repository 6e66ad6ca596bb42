// The Dijkstra walk-through: one OK/Cancel step box per settled vertex, then a report.
#ifndef CORVALEN_DIJKSTRA_H
#define CORVALEN_DIJKSTRA_H

#include "paths/WalkThroughView.h"

// The whole reaction to the Dijkstra button.
void DijkstraCommand(const WalkThroughView* view);

// Runs from a valid start vertex; returns the report (empty when nothing is reached).
// The text lives in a process-wide buffer until the next run.
const char* RunDijkstra(const WalkThroughView* view, int start);

#endif
