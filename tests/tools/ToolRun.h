// What the tools' tests share: running a built tool as its own process, a scratch folder,
// and the graph files they read.
#ifndef CORVALEN_TEST_TOOL_RUN_H
#define CORVALEN_TEST_TOOL_RUN_H

#include <string>
#include <vector>

struct ToolResult {
    int exitCode;        // -1 when the process did not end normally
    std::string out;     // standard output
    std::string err;     // standard error
};

// Runs program with args in the working directory dir (the test's own when empty);
// standard output goes to stdoutPath when one is given (it is then not captured).
ToolResult RunTool(const std::string& program, const std::vector<std::string>& args, const std::string& dir = "",
                   const std::string& stdoutPath = "");

// A fresh folder under /tmp, removed with everything in it when the object goes.
class ScratchDir {
public:
    ScratchDir();
    ~ScratchDir();
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;
    std::string Path(const std::string& name) const { return path + "/" + name; }
    const std::string& Dir() const { return path; }

private:
    std::string path;
};

void WriteTextFile(const std::string& path, const std::string& text);
std::string ReadTextFile(const std::string& path);

// The box the program's reader showed in ReadHere: its caption and text, Windows-1252.
struct ReaderRefusal {
    std::string caption, text;
    int shown = 0;
};
extern ReaderRefusal ReaderBox;

// Reads the file into Graph here in the test, as "Citire" does, or as the start-up load does
// (through a scratch folder holding it as the start-up file); false with ReaderBox set when
// the reader refused it.
bool ReadHere(const std::string& path, bool startup);

// The program's Windows-1252 text as UTF-8.
std::string Utf8Of(const std::string& ansi);

// The largest graph: 99 vertices, every ordered pair an arc, ten-digit costs; with position
// records on a circle when positions is set (else for the start-up load).
std::string CompleteGraphText(bool positions);
// 30 vertices on a circle, about half the ordered pairs arcs of costs 1 to 40: a graph
// whose walk-throughs have many steps and improvements.
std::string DenseGraphText();

#endif
