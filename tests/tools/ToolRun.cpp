// Running the tools as processes, and the tools' tests' files.
#include "tests/tools/ToolRun.h"

#include <fcntl.h>
#include <math.h>
#include <spawn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "graph/CommandEffects.h"
#include "graph/GraphStore.h"
#include "ansi/AnsiText.h"
#include "io/GraphFiles.h"

extern char** environ;

// A file that cannot be opened gives an empty string, the same as an empty file.
std::string ReadTextFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void WriteTextFile(const std::string& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary);
    out << text;
}

ToolResult RunTool(const std::string& program, const std::vector<std::string>& args, const std::string& dir,
                   const std::string& stdoutPath)
{
    // capture deletes its folder on return, so both files are read before that. Files rather than
    // pipes keep a tool with much output from blocking while the test waits.
    ScratchDir capture;
    std::string outPath = stdoutPath.empty() ? capture.Path("out") : stdoutPath;
    std::string errPath = capture.Path("err");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // The actions run in order, so the outputs are opened before the directory changes.
    if (!dir.empty())
        posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid;
    // -1 stays when the spawn fails or a signal ends the tool.
    ToolResult result = {-1, "", ""};
    if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ) == 0) {
        int status;
        if (waitpid(pid, &status, 0) == pid && WIFEXITED(status))
            result.exitCode = WEXITSTATUS(status);
    }
    posix_spawn_file_actions_destroy(&actions);
    // Output sent elsewhere is not read back: /dev/full would yield zero bytes without end.
    if (stdoutPath.empty())
        result.out = ReadTextFile(outPath);
    result.err = ReadTextFile(errPath);
    return result;
}

ScratchDir::ScratchDir()
{
    // mkdtemp writes the name into this array, so it cannot be a literal. On failure path stays
    // empty and the destructor removes nothing.
    char name[] = "/tmp/corvalen-tools-test.XXXXXX";
    if (mkdtemp(name))
        path = name;
}

ScratchDir::~ScratchDir()
{
    if (!path.empty()) {
        std::string command = "rm -rf '" + path + "'";
        if (system(command.c_str()) != 0)
            fprintf(stderr, "could not remove %s\n", path.c_str());
    }
}

std::string CompleteGraphText(bool positions)
{
    std::ostringstream s;
    s << 99 << "\n" << 99 * 98 << "\n";
    // The costs are distinct, and two arcs add up to at least 2000000001, more than a single arc
    // yet within int.
    int cost = 1000000000;
    for (int i = 1; i <= 99; i++)
        for (int j = 1; j <= 99; j++)
            if (i != j)
                s << i << " " << j << " " << cost++ << "\n";
    if (positions)
        for (int v = 1; v <= 99; v++) {
            double a = (v - 1) * 2 * 3.141592653589793 / 99;
            s << v << " " << (int)(300 + 280 * cos(a)) << " " << (int)(320 - 280 * sin(a)) << "\n";
        }
    return s.str();
}

std::string DenseGraphText()
{
    // The arc count stands before the arcs in the file, so they are collected first.
    std::ostringstream arcs;
    int m = 0;
    // An own generator with a fixed seed gives the same graph on every run; the upper bits are
    // used because the low ones repeat quickly.
    unsigned state = 12345;
    auto next = [&state]() { return (state = state * 1103515245u + 12345u) >> 16; };
    for (int i = 1; i <= 30; i++)
        for (int j = 1; j <= 30; j++)
            if (i != j && next() % 2 == 0) {
                arcs << i << " " << j << " " << 1 + next() % 40 << "\n";
                m++;
            }
    std::ostringstream s;
    s << 30 << "\n" << m << "\n" << arcs.str();
    for (int v = 1; v <= 30; v++) {
        double a = (v - 1) * 2 * 3.141592653589793 / 30;
        s << v << " " << (int)(320 + 280 * cos(a)) << " " << (int)(310 - 280 * sin(a)) << "\n";
    }
    return s.str();
}

ReaderRefusal ReaderBox;

static void KeepBox(void*, const char* text, const char* caption)
{
    ReaderBox.caption = caption;
    ReaderBox.text = text;
    ReaderBox.shown++;
}
static void NoBeep(void*) {}
static void NoPrompt(void*, const char*) {}
static void NoField(void*, char* buffer, int size)
{
    if (size > 0)
        buffer[0] = 0;
}
static const CommandEffects READER = {nullptr, NoBeep, KeepBox, NoPrompt, NoField, NoField};

bool ReadHere(const std::string& path, bool startup)
{
    ReaderBox = ReaderRefusal();
    // The reading starts from an all-zero Graph, so nothing of an earlier graph remains.
    memset(&Graph, 0, sizeof Graph);
    if (!startup) {
        ReadGraphFile(&READER, path.c_str());
        return ReaderBox.shown == 0;
    }
    // LoadStartupGraph takes no path, so a copy is placed under its fixed name in a scratch folder
    // and the process moves there. path may be relative, so it is read before the move; the way
    // back comes before the folder is deleted.
    ScratchDir dir;
    WriteTextFile(dir.Path(StartupFileName), ReadTextFile(path));
    char here[4096];
    EXPECT_NE(getcwd(here, sizeof here), nullptr);
    EXPECT_EQ(chdir(dir.Dir().c_str()), 0);
    LoadStartupGraph();
    EXPECT_EQ(chdir(here), 0);
    return true;
}

std::string Utf8Of(const std::string& ansi)
{
    // A Windows-1252 character takes at most three bytes in UTF-8, as the euro sign does; one more
    // holds the terminator.
    std::vector<char> out(ansi.size() * 3 + 1);
    AnsiToUtf8(ansi.c_str(), out.data(), (int)out.size());
    return out.data();
}
