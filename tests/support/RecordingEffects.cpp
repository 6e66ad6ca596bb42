// The recording window of the command tests, and the record comparison.
#include "tests/support/RecordingEffects.h"

#include <cstring>
#include <sstream>

// Tests pass RecordingWindow() to a command, whose callbacks append to the shared Effects log,
// then compare the log with strings from BoxEvent, PromptEvent and BEEP. The field texts flow the
// other way: a test sets them in Effects and the Serve functions copy them into the caller's
// buffer. The log grows until ClearEffects runs. GraphDifferences stands apart from it and
// compares two graph records.
EffectLog Effects;
const char* const BEEP = "beep";

static void RecordBeep(void*) { Effects.events.push_back(BEEP); }

static void RecordBox(void*, const char* text, const char* caption)
{
    Effects.events.push_back(BoxEvent(text, caption));
    // Read from the global Graph during the call, so later changes don't show; entry k belongs to
    // the k-th box, not the k-th event.
    Effects.selectedAtBox.push_back(Graph.firstSelected);
}

static void RecordPrompt(void*, const char* text) { Effects.events.push_back(PromptEvent(text)); }

// GetWindowTextA: at most size - 1 characters, always terminated.
static void ServeText(const std::string& text, char* buffer, int size)
{
    // Without this, size 0 would make size_t(size - 1) huge and the copy would overrun the buffer.
    if (size <= 0)
        return;
    // With size 4, "12345" is cut to "123" and the terminator lands at index 3.
    size_t n = text.size() < size_t(size - 1) ? text.size() : size_t(size - 1);
    std::memcpy(buffer, text.data(), n);
    buffer[n] = 0;
}

static void ServeCost(void*, char* buffer, int size) { ServeText(Effects.costText, buffer, size); }
static void ServeFileName(void*, char* buffer, int size) { ServeText(Effects.fileNameText, buffer, size); }

// Filled by position, so the order must follow the members of CommandEffects.
static const CommandEffects Recording = { nullptr, RecordBeep, RecordBox, RecordPrompt, ServeCost, ServeFileName };

const CommandEffects* RecordingWindow() { return &Recording; }

void ClearEffects()
{
    Effects.events.clear();
    Effects.selectedAtBox.clear();
}

std::string BoxEvent(const std::string& text, const std::string& caption) { return "box " + text + " / " + caption; }
std::string PromptEvent(const std::string& text) { return "prompt " + text; }

std::string GraphDifferences(const GraphStore& e, const GraphStore& a)
{
    std::ostringstream out;
    int shown = 0;
    auto field = [&](const char* name, long long want, long long got) {
        // The counter moves only on a mismatch and keeps counting past the eight printed, so zero
        // later means no field differed.
        if (want != got && shown++ < 8)
            out << name << " expected " << want << " got " << got << "; ";
    };
    field("slotCount", e.slotCount, a.slotCount);
    field("removedCount", e.removedCount, a.removedCount);
    field("arcCount", e.arcCount, a.arcCount);
    field("firstSelected", e.firstSelected, a.firstSelected);
    field("secondSelected", e.secondSelected, a.secondSelected);
    field("clickX", e.clickX, a.clickX);
    field("clickY", e.clickY, a.clickY);
    // Starts at 0, so the slot below the first vertex is compared too.
    for (int v = 0; v < VERTEX_SLOTS; v++) {
        std::string at = "[" + std::to_string(v) + "]";
        field(("removed" + at).c_str(), e.removed[v], a.removed[v]);
        field(("posX" + at).c_str(), e.posX[v], a.posX[v]);
        field(("posY" + at).c_str(), e.posY[v], a.posY[v]);
        field(("inDegree" + at).c_str(), e.inDegree[v], a.inDegree[v]);
        field(("outDegree" + at).c_str(), e.outDegree[v], a.outDegree[v]);
        field(("degree" + at).c_str(), e.degree[v], a.degree[v]);
        field(("mark" + at).c_str(), e.mark[v], a.mark[v]);
        for (int j = 0; j < VERTEX_SLOTS; j++)
            field(("cost" + at + "[" + std::to_string(j) + "]").c_str(), e.cost[v][j], a.cost[v][j]);
    }
    // Catches anything the fields above would miss, should the record grow.
    if (shown == 0 && std::memcmp(&e, &a, sizeof e) != 0)
        out << "records differ; ";
    return out.str();
}
