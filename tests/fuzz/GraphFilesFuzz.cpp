// Fuzzes both graph file readers with the same bytes: the startup load and the read
// command's reader. No input may crash them, trip a sanitizer or break an invariant;
// a refused input must leave the graph exactly as it was; an accepted one must agree
// with the startup load and come back unchanged through a save and a read.
// Any violation aborts, which libFuzzer reports as a crash.
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <string>

#include "graph/CommandEffects.h"
#include "graph/GraphStore.h"
#include "io/GraphFiles.h"
#include "tests/support/Invariants.h"

static char WorkDir[4096];
static int Boxes;
static char LastBox[512];
static GraphStore Fixture, Before, Accepted;

static void NoBeep(void*) {}
static void RecordBox(void*, const char* text, const char*)
{
    Boxes++;
    snprintf(LastBox, sizeof LastBox, "%s", text);
}
static void NoPrompt(void*, const char*) {}
static void NoText(void*, char* buffer, int size)
{
    if (size > 0)
        buffer[0] = 0;
}
static const CommandEffects Window = { nullptr, NoBeep, RecordBox, NoPrompt, NoText, NoText };

static void Require(bool ok, const char* what, const std::string& detail = "")
{
    if (!ok) {
        fprintf(stderr, "violation: %s %s (last box: %s)\n", what, detail.c_str(), LastBox);
        abort();
    }
}

static void RequireInvariants(const char* when)
{
    std::string wrong = GraphInvariantViolations();
    Require(wrong.empty(), when, wrong);
}

static void WriteInput(const char* name, const uint8_t* data, size_t size)
{
    FILE* f = fopen(name, "wb");
    Require(f != nullptr, "cannot write the input file");
    Require(fwrite(data, 1, size, f) == size, "cannot write the input file");
    fclose(f);
}

static void RemoveWorkDir()
{
    unlink("Corvalen.in");
    unlink("g.txt");
    unlink("saved.txt");
    if (chdir("/") == 0)
        rmdir(WorkDir);
}

// A graph with removed vertices, arcs both ways, a selection and a press point,
// the previous graph of reads when the startup load gave the empty one.
static void BuildFixture()
{
    ResetGraph();
    for (int v = 1; v <= 6; v++)
        AddTestVertex(50 * v, 40 * v);
    Graph.removed[2] = 1;
    Graph.removed[6] = 1;
    Graph.removedCount = 2;
    AddTestArc(1, 3, 5);
    AddTestArc(3, 1, 9);
    AddTestArc(4, 5, NO_ARC - 1);
    Graph.firstSelected = 4;
    Graph.secondSelected = 5;
    Graph.clickX = 123;
    Graph.clickY = 456;
    Fixture = Graph;
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    const char* base = getenv("CORVALEN_FUZZ_DIR");
    snprintf(WorkDir, sizeof WorkDir, "%s/corvalen-fuzz-XXXXXX", base && *base ? base : "/tmp");
    Require(mkdtemp(WorkDir) != nullptr, "cannot make the work directory", WorkDir);
    Require(chdir(WorkDir) == 0, "cannot enter the work directory", WorkDir);
    atexit(RemoveWorkDir);
    BuildFixture();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    WriteInput(StartupFileName, data, size);
    WriteInput("g.txt", data, size);
    LastBox[0] = 0;

    LoadStartupGraph();
    RequireInvariants("after the startup load");
    GraphStore startup = Graph;

    if (Graph.slotCount == 0) {
        Graph = Fixture;
    } else {
        Graph.firstSelected = 1;
        Graph.secondSelected = Graph.slotCount;
    }
    Before = Graph;
    Boxes = 0;
    ReadGraphFile(&Window, "g.txt");
    RequireInvariants("after a read");
    Require(Boxes <= 1, "more than one box for one read");
    if (Boxes == 1) {
        Require(memcmp(&Before, &Graph, sizeof Graph) == 0, "a refused read changed the graph");
        return 0;
    }

    // What the reader accepts, the startup load accepts too, with the same counts and arcs.
    Require(startup.slotCount == Graph.slotCount && startup.arcCount == Graph.arcCount,
            "the startup load disagrees on the counts");
    Require(memcmp(startup.cost, Graph.cost, sizeof Graph.cost) == 0 &&
                memcmp(startup.degree, Graph.degree, sizeof Graph.degree) == 0,
            "the startup load disagrees on the arcs");
    Require(Graph.firstSelected == 0, "a read left a selection");

    Accepted = Graph;
    Require(SaveGraphFile("saved.txt"), "a save failed");
    ReadGraphFile(&Window, "saved.txt");
    Require(Boxes == 0, "a saved file was refused");
    Require(memcmp(&Accepted, &Graph, sizeof Graph) == 0, "save and read changed the graph");
    return 0;
}
