// What the companion tools share: reading the graph named on the command line through the
// program's own readers, the program's Windows-1252 texts as UTF-8, and the version line.
#ifndef CORVALEN_TOOL_SUPPORT_H
#define CORVALEN_TOOL_SUPPORT_H

#include <functional>
#include <string>
#include <vector>

// Exit codes of every tool.
#define EXIT_TOOL_OK 0
#define EXIT_TOOL_USAGE 1     // the command line is wrong: the usage is printed
#define EXIT_TOOL_REFUSED 2   // the program refused the file or the start vertex
#define EXIT_TOOL_FAILED 3    // anything else: the output could not be written

// A message box the program showed: its caption and text, in UTF-8.
struct ShownBox {
    std::string caption;
    std::string text;
};

// How the graph file is read.
enum GraphReading {
    ReadAsCitire,    // as the "Citire" button reads it: positions and removed vertices from the file
    ReadAsStartup    // as the start-up load does: counts and arcs only, the vertices on the circle
};

// Fills the one graph record from the file at path (any name, any length, relative to the
// working directory). Returns EXIT_TOOL_OK when the graph was read; EXIT_TOOL_REFUSED with
// the box the reader showed in *message, or, when the start-up load is asked for a file that
// cannot be opened (that load itself shows nothing), the tool's own message and no caption;
// EXIT_TOOL_FAILED with the tool's own message when the file could not be handed to the reader.
int ReadGraphArgument(const char* path, GraphReading reading, ShownBox* message);

// Writes the one graph record to path (any name, relative to the working directory) as the
// "Salvare" button writes it, through the program's own writer. Returns EXIT_TOOL_OK, or
// EXIT_TOOL_FAILED with the tool's own message in *problem.
int WriteGraphArgument(const char* path, std::string* problem);

// The program's Windows-1252 text as UTF-8.
std::string Utf8(const char* ansi);

// "NAME (Corvalen) VERSION", or without the version when the build did not give one.
std::string VersionLine(const char* toolName);

// "TOOL: problem" on standard error, then the usage; returns EXIT_TOOL_USAGE.
int ToolUsageError(const char* tool, const std::string& problem, const char* usage);

// "TOOL: problem" on standard error; returns status.
int ToolProblem(const char* tool, const std::string& problem, int status);

// --help prints the usage, a blank line and the help; --version the version line. True when
// arg was one of them, with *status EXIT_TOOL_OK, or EXIT_TOOL_FAILED when standard output
// could not be written.
bool AnswerHelpOrVersion(const char* arg, const char* tool, const char* usage, const char* help, int* status);

// The argument a tool's own option handler is shown, and the way it takes a value.
struct ToolArgument {
    const char* text;   // the argument itself
    int argc;
    char** argv;
    int* at;            // its index; Value moves it on past a separate value
    // For "--NAME VALUE" and "--NAME=VALUE": the value ("" when the command line ends
    // there); null when the argument is not --NAME.
    const char* Value(const char* name);
};
// What the handler says: not one of its options, taken, or refused (a usage error with
// the problem it gives).
enum ToolOptionAnswer { OptionUnknown, OptionTaken, OptionRefused };
using ToolOptionHandler = std::function<ToolOptionAnswer(ToolArgument& arg, std::string* problem)>;

// Reads a tool's command line the way every tool does: "--" ends the options; --help and
// --version are answered; --startup sets *reading; any other argument that starts with '-'
// (a lone "-" is an operand) goes to the handler, and is an unknown option when it does
// not take it; everything else is an operand. Returns -1 when the tool is to go on, else
// the status to exit with.
int ReadToolCommandLine(int argc, char** argv, const char* tool, const char* usage, const char* help,
                        GraphReading* reading, std::vector<const char*>* operands,
                        const ToolOptionHandler& option);

// True when s ends in suffix, ASCII letter case ignored: a file's extension.
bool EndsWithIgnoringCase(const char* s, const char* suffix);

// Prints a box as the tools print every box: "[caption]", then the text, ending in a line break.
std::string BoxBlock(const ShownBox& box);

#endif
