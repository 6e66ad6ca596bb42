// A WalkThroughView for tests: records every call in order, with the marks of the
// graph at each step message and repaint, and answers step messages from a script.
#ifndef CORVALEN_TEST_RECORDING_VIEW_H
#define CORVALEN_TEST_RECORDING_VIEW_H

#include <string>
#include <vector>

#include "paths/WalkThroughView.h"

struct RecordedCall {
    enum Kind { Step, Notice, Status, Repaint, StartText } kind;
    std::string text;      // message, notice or status text
    std::string caption;   // caption of a message or notice
    int number = 0;        // status part, or the buffer size asked for by StartVertexText
    std::string marks;     // Graph.mark[1..slotCount] at a step or repaint: '-' none, 'R', 'G', 'B'
};

class RecordingView {
public:
    RecordingView();
    RecordingView(const RecordingView&) = delete;
    RecordingView& operator=(const RecordingView&) = delete;

    const WalkThroughView* View() const { return &view; }

    std::string startText;             // what StartVertexText finds in the field
    std::vector<int> answers;          // answers of the step messages in turn; STEP_OK once used up
    std::vector<RecordedCall> calls;

    // One line per call, e.g. "status 1 [Catre ...]", "repaint RGB-",
    // "step [text] [caption] RGB-", "notice [text] [caption]", "start 3".
    std::vector<std::string> Transcript() const;
    // The transcript without the step messages.
    std::vector<std::string> TranscriptWithoutSteps() const;
    std::vector<std::string> StepTexts() const;
    int CountOf(RecordedCall::Kind kind) const;

private:
    static int ShowStepMessage(void* window, const char* text, const char* caption);
    static void ShowNotice(void* window, const char* text, const char* caption);
    static void SetStatusText(void* window, int part, const char* text);
    static void RequestRepaint(void* window);
    static void StartVertexText(void* window, char* buffer, int size);

    WalkThroughView view;
    size_t nextAnswer = 0;
};

// Graph.mark[1..slotCount] as letters.
std::string CurrentMarks();

#endif
