// The recording test view of the walk-throughs.
#include "tests/paths/RecordingView.h"

#include <cstring>

#include "graph/GraphStore.h"

// Stands in for the program's window: it writes down each call a walk-through makes and turns the
// list into lines that tests can compare. The constructor fills a table of function pointers with
// static functions, which get the object back through the window pointer and append to calls.
// Marks are read from the global Graph at the moment of a step message or repaint, because the
// walk-through changes them afterwards. The answer script is consumed from front to back and is
// not rewound when a test clears calls.
std::string CurrentMarks()
{
    static const char LETTERS[] = "-RGB";
    std::string marks;
    for (int v = 1; v <= Graph.slotCount; v++) {
        int m = Graph.mark[v];
        // The range test keeps a bad mark from indexing outside LETTERS; it shows up as '?' in the
        // transcript instead. A removed vertex still takes up a letter, so position v - 1 in the
        // text belongs to vertex v.
        marks += (m >= 0 && m <= 3) ? LETTERS[m] : '?';
    }
    return marks;
}

RecordingView::RecordingView()
{
    // The table holds this object's address, so a copied object would record into the one it was
    // copied from; copying is deleted for that reason.
    view.window = this;
    view.ShowStepMessage = &RecordingView::ShowStepMessage;
    view.ShowNotice = &RecordingView::ShowNotice;
    view.SetStatusText = &RecordingView::SetStatusText;
    view.RequestRepaint = &RecordingView::RequestRepaint;
    view.StartVertexText = &RecordingView::StartVertexText;
}

int RecordingView::ShowStepMessage(void* window, const char* text, const char* caption)
{
    auto* self = static_cast<RecordingView*>(window);
    RecordedCall call{RecordedCall::Step, text, caption, 0, CurrentMarks()};
    self->calls.push_back(call);
    // An empty script therefore confirms every step.
    if (self->nextAnswer < self->answers.size())
        return self->answers[self->nextAnswer++];
    return STEP_OK;
}

void RecordingView::ShowNotice(void* window, const char* text, const char* caption)
{
    static_cast<RecordingView*>(window)->calls.push_back({RecordedCall::Notice, text, caption, 0, ""});
}

void RecordingView::SetStatusText(void* window, int part, const char* text)
{
    static_cast<RecordingView*>(window)->calls.push_back({RecordedCall::Status, text, "", part, ""});
}

void RecordingView::RequestRepaint(void* window)
{
    static_cast<RecordingView*>(window)->calls.push_back({RecordedCall::Repaint, "", "", 0, CurrentMarks()});
}

// As GetWindowTextA: at most size - 1 characters and a terminating zero.
void RecordingView::StartVertexText(void* window, char* buffer, int size)
{
    auto* self = static_cast<RecordingView*>(window);
    // Recorded ahead of the size test, so a request with no room at all still appears in the
    // transcript.
    self->calls.push_back({RecordedCall::StartText, "", "", size, ""});
    if (size <= 0)
        return;
    size_t n = self->startText.size();
    // With size 4, a typed "1234" arrives as "123".
    if (n > size_t(size - 1))
        n = size_t(size - 1);
    memcpy(buffer, self->startText.data(), n);
    buffer[n] = '\0';
}

static std::string Line(const RecordedCall& c)
{
    switch (c.kind) {
    case RecordedCall::Step:
        return "step [" + c.text + "] [" + c.caption + "] " + c.marks;
    case RecordedCall::Notice:
        return "notice [" + c.text + "] [" + c.caption + "]";
    case RecordedCall::Status:
        return "status " + std::to_string(c.number) + " [" + c.text + "]";
    case RecordedCall::Repaint:
        return "repaint " + c.marks;
    case RecordedCall::StartText:
        return "start " + std::to_string(c.number);
    }
    // Reached only if kind holds a value outside the enumeration.
    return "?";
}

std::vector<std::string> RecordingView::Transcript() const
{
    std::vector<std::string> lines;
    for (const auto& c : calls)
        lines.push_back(Line(c));
    return lines;
}

std::vector<std::string> RecordingView::TranscriptWithoutSteps() const
{
    std::vector<std::string> lines;
    for (const auto& c : calls)
        if (c.kind != RecordedCall::Step)
            lines.push_back(Line(c));
    return lines;
}

std::vector<std::string> RecordingView::StepTexts() const
{
    std::vector<std::string> texts;
    for (const auto& c : calls)
        if (c.kind == RecordedCall::Step)
            texts.push_back(c.text);
    return texts;
}

int RecordingView::CountOf(RecordedCall::Kind kind) const
{
    int count = 0;
    // The comparison counts as 1 or 0.
    for (const auto& c : calls)
        count += c.kind == kind;
    return count;
}
