// Graph text files: the startup load with its circle layout, and the read and
// save commands behind the "Citire" and "Salvare" buttons.
#ifndef CORVALEN_GRAPH_FILES_H
#define CORVALEN_GRAPH_FILES_H

#include "graph/CommandEffects.h"

#define StartupFileName "Corvalen.in"
#define FILE_NAME_CHARS 17   // a typed name is cut to this many characters
// A graph file is at most a few hundred kilobytes; anything above this is refused unread.
#define MAX_GRAPH_FILE_BYTES (16 * 1024 * 1024)

// Fills the whole graph from StartupFileName in the working directory and lays
// the vertices out on the circle. Shows nothing; a missing or malformed file, or one that
// is no regular file of at most MAX_GRAPH_FILE_BYTES, gives the empty graph.
void LoadStartupGraph(void);

// The start-up load's circle layout: the positions of vertices 1..n, vertex 1 at angle 0 and
// the numbers counter-clockwise, radius 270 around (300, 300). Changes nothing else.
void LayOutOnCircle(int n);

// Replaces the graph with the named file, or shows a box and leaves it as it was.
void ReadGraphFile(const CommandEffects* mainWindow, const char* fileName);

// Writes the graph under the name; returns false when the file could not be fully written
// (then any old file of that name is left as it was).
bool SaveGraphFile(const char* fileName);

// "Citire": false when the startup file's name was refused, true when it went on to ReadGraphFile.
bool ReadFileCommand(const CommandEffects* mainWindow);

// "Salvare".
void SaveFileCommand(const CommandEffects* mainWindow);

#endif
