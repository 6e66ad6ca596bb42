// A recording stand-in for the window side of the commands: it logs every beep,
// box and prompt in order, notes the selection while each box is open, and serves
// the two field texts as GetWindowTextA would. Also a readable record comparison.
#ifndef CORVALEN_TEST_RECORDING_EFFECTS_H
#define CORVALEN_TEST_RECORDING_EFFECTS_H

#include <string>
#include <vector>

#include "graph/CommandEffects.h"
#include "graph/GraphStore.h"

struct EffectLog {
    std::vector<std::string> events;     // "beep", "box <text> / <caption>", "prompt <text>"
    std::vector<int> selectedAtBox;      // firstSelected at the moment each box opened
    std::string costText = "5";          // text of the cost field
    std::string fileNameText = "Corvalen.in";  // text of the file-name field
};

extern EffectLog Effects;

// The table to hand to the commands; its effects write Effects.
const CommandEffects* RecordingWindow();

// Forgets the events, keeps the field texts.
void ClearEffects();

// The events as the log spells them, for expected lists.
std::string BoxEvent(const std::string& text, const std::string& caption);
std::string PromptEvent(const std::string& text);
extern const char* const BEEP;

// Empty when the two records are equal, else the first few differing fields.
std::string GraphDifferences(const GraphStore& expected, const GraphStore& actual);

#endif
