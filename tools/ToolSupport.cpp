// The companion tools' shared part: the graph file handed to the program's readers, texts
// as UTF-8, the version line.
//
// The readers take Windows-1252 names relative to the working directory, and the start-up
// load reads only "Corvalen.in" there. So that a tool reads any path, whatever its length or
// characters, it links the file as "Corvalen.in" in a private temporary folder and reads it
// from there, then goes back to the working directory it came from. A graph is written the
// same way round: saved by the program's writer in such a folder, then copied to its path.
#include "tools/ToolSupport.h"

#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>
#include <unistd.h>

#include <vector>

#include "ToolVersion.h"
#include "graph/CommandEffects.h"
#include "ansi/AnsiText.h"
#include "io/GraphFiles.h"

std::string Utf8(const char* ansi)
{
    // Every Windows-1252 byte becomes at most three UTF-8 bytes.
    std::vector<char> out(strlen(ansi) * 3 + 1);
    AnsiToUtf8(ansi, out.data(), (int)out.size());
    return out.data();
}

std::string VersionLine(const char* toolName)
{
    std::string line = std::string(toolName) + " (Corvalen)";
    if (CORVALEN_VERSION[0] != '\0')
        line += std::string(" ") + CORVALEN_VERSION;
    return line;
}

std::string BoxBlock(const ShownBox& box)
{
    std::string block;
    if (!box.caption.empty())
        block += "[" + box.caption + "]\n";
    block += box.text;
    if (block.empty() || block.back() != '\n')
        block += '\n';
    return block;
}

int ToolUsageError(const char* tool, const std::string& problem, const char* usage)
{
    fprintf(stderr, "%s: %s\n%s", tool, problem.c_str(), usage);
    return EXIT_TOOL_USAGE;
}

int ToolProblem(const char* tool, const std::string& problem, int status)
{
    fprintf(stderr, "%s: %s\n", tool, problem.c_str());
    return status;
}

bool AnswerHelpOrVersion(const char* arg, const char* tool, const char* usage, const char* help, int* status)
{
    if (strcmp(arg, "--help") == 0)
        printf("%s\n%s", usage, help);
    else if (strcmp(arg, "--version") == 0)
        printf("%s\n", VersionLine(tool).c_str());
    else
        return false;
    *status = fflush(stdout) == 0 && !ferror(stdout) ? EXIT_TOOL_OK
                                                     : ToolProblem(tool, "iesirea nu a putut fi scrisa", EXIT_TOOL_FAILED);
    return true;
}

const char* ToolArgument::Value(const char* name)
{
    size_t n = strlen(name);
    if (strncmp(text, name, n) != 0)
        return nullptr;
    if (text[n] == '=')
        return text + n + 1;
    if (text[n] == '\0')
        return *at + 1 < argc ? argv[++*at] : "";
    return nullptr;
}

int ReadToolCommandLine(int argc, char** argv, const char* tool, const char* usage, const char* help,
                        GraphReading* reading, std::vector<const char*>* operands,
                        const ToolOptionHandler& option)
{
    bool options = true;
    int status;
    for (int a = 1; a < argc; a++) {
        const char* text = argv[a];
        if (!options || text[0] != '-' || text[1] == '\0') {
            operands->push_back(text);
            continue;
        }
        if (strcmp(text, "--") == 0) {
            options = false;
            continue;
        }
        if (AnswerHelpOrVersion(text, tool, usage, help, &status))
            return status;
        if (strcmp(text, "--startup") == 0) {
            *reading = ReadAsStartup;
            continue;
        }
        ToolArgument arg = {text, argc, argv, &a};
        std::string problem;
        ToolOptionAnswer answer = option ? option(arg, &problem) : OptionUnknown;
        if (answer == OptionRefused)
            return ToolUsageError(tool, problem, usage);
        if (answer == OptionUnknown)
            return ToolUsageError(tool, std::string("optiune necunoscuta: ") + text, usage);
    }
    return -1;
}

bool EndsWithIgnoringCase(const char* s, const char* suffix)
{
    size_t n = strlen(s), m = strlen(suffix);
    return n >= m && strcasecmp(s + n - m, suffix) == 0;
}

// ---- the reader's window: it only shows boxes ------------------------------------------

static ShownBox* ReaderBox;
static bool ReaderShowedBox;

static void NoBeep(void*) {}

static void RecordBox(void*, const char* text, const char* caption)
{
    // The readers show at most one box; should one ever show more, the first one tells why.
    if (ReaderShowedBox)
        return;
    ReaderShowedBox = true;
    ReaderBox->caption = Utf8(caption);
    ReaderBox->text = Utf8(text);
}

static void NoPrompt(void*, const char*) {}

static void EmptyField(void*, char* buffer, int size)
{
    if (size > 0)
        buffer[0] = '\0';
}

static const CommandEffects READER_WINDOW = {nullptr, NoBeep, RecordBox, NoPrompt, EmptyField, EmptyField};

// ---- the file, linked where the readers look -------------------------------------------

static std::string AbsolutePath(const char* path)
{
    if (path[0] == '/')
        return path;
    std::vector<char> here(4096);
    while (getcwd(here.data(), here.size()) == nullptr) {
        if (here.size() > (1u << 20))
            return "";
        here.resize(here.size() * 2);
    }
    return std::string(here.data()) + "/" + path;
}

static int Failed(ShownBox* message, const std::string& text)
{
    message->caption.clear();
    message->text = text;
    return EXIT_TOOL_FAILED;
}

// A fresh private folder under TMPDIR, made and entered; *here keeps the working directory
// the tool came from. False with the tool's own message when it could not be had.
static bool EnterPrivateFolder(std::string* folder, int* here, ShownBox* message)
{
    const char* tmp = getenv("TMPDIR");
    *folder = std::string(tmp && tmp[0] ? tmp : "/tmp") + "/corvalen-tool.XXXXXX";
    *here = -1;
    if (mkdtemp(&(*folder)[0]) == nullptr) {
        Failed(message, "Nu se poate crea un director temporar in " + folder->substr(0, folder->rfind('/')));
        folder->clear();
        return false;
    }
    *here = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (*here < 0 || chdir(folder->c_str()) != 0) {
        Failed(message, "Nu se poate intra in directorul temporar " + *folder);
        return false;
    }
    return true;
}

// Back to the working directory the tool came from; the private folder goes with the one
// file named in it. False when the working directory could not be found again.
static bool LeavePrivateFolder(const std::string& folder, int here, const char* file)
{
    bool back = here < 0 || fchdir(here) == 0;
    if (here >= 0)
        close(here);
    if (!folder.empty()) {
        unlink((folder + "/" + file).c_str());
        rmdir(folder.c_str());
    }
    return back;
}

int ReadGraphArgument(const char* path, GraphReading reading, ShownBox* message)
{
    std::string target = AbsolutePath(path);
    if (target.empty())
        return Failed(message, "Directorul de lucru nu poate fi aflat");
    std::string folder;
    int here;
    int result = EXIT_TOOL_OK;
    if (!EnterPrivateFolder(&folder, &here, message)) {
        result = EXIT_TOOL_FAILED;
    } else if (symlink(target.c_str(), StartupFileName) != 0) {
        result = Failed(message, "Fisierul nu poate fi dat cititorului: " + std::string(path));
    } else {
        ReaderBox = message;
        ReaderShowedBox = false;
        if (reading == ReadAsCitire) {
            ReadGraphFile(&READER_WINDOW, StartupFileName);
            if (ReaderShowedBox)
                result = EXIT_TOOL_REFUSED;
        } else {
            // The start-up load gives the empty graph for a file it cannot open, silently;
            // a file named on the command line that cannot be opened is an error instead.
            FILE* probe = fopen(StartupFileName, "r");
            if (probe == nullptr) {
                message->caption.clear();
                message->text = "Fisierul nu poate fi deschis: " + std::string(path);
                result = EXIT_TOOL_REFUSED;
            } else {
                fclose(probe);
                LoadStartupGraph();
            }
        }
    }
    if (!LeavePrivateFolder(folder, here, StartupFileName) && result == EXIT_TOOL_OK)
        result = Failed(message, "Directorul de lucru nu mai poate fi regasit");
    return result;
}

int WriteGraphArgument(const char* path, std::string* problem)
{
    // The writer saves under a plain name in a private folder; its bytes are then copied to path.
    static const char SAVED[] = "graf.txt";
    ShownBox message;
    std::string folder, bytes;
    int here;
    bool saved = false;
    if (EnterPrivateFolder(&folder, &here, &message)) {
        saved = SaveGraphFile(SAVED);
        FILE* f = saved ? fopen(SAVED, "rb") : nullptr;
        if (f != nullptr) {
            char buffer[65536];
            size_t n;
            while ((n = fread(buffer, 1, sizeof buffer, f)) > 0)
                bytes.append(buffer, n);
            saved = ferror(f) == 0;
            fclose(f);
        } else {
            saved = false;
        }
        if (!saved)
            message.text = "Graful nu a putut fi scris in directorul temporar " + folder;
    }
    if (!LeavePrivateFolder(folder, here, SAVED)) {
        *problem = "Directorul de lucru nu mai poate fi regasit";
        return EXIT_TOOL_FAILED;
    }
    if (!saved) {
        *problem = message.text;
        return EXIT_TOOL_FAILED;
    }
    FILE* out = fopen(path, "wb");
    bool written = out != nullptr && fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
    if (out != nullptr && fclose(out) != 0)
        written = false;
    if (!written) {
        *problem = std::string("Graful nu a putut fi scris in ") + path;
        return EXIT_TOOL_FAILED;
    }
    return EXIT_TOOL_OK;
}
