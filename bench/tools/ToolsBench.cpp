// The companion tools, each run as its own process as a user runs it, on the largest graph
// (99 vertices on the start-up circle, all 9702 arcs, ten-digit costs) beside the same run
// on the empty graph, whose time is the process's start and its Qt and layer set-up.
//   build/bench/tools/tools_bench
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

extern char** environ;

namespace {

std::string ScratchDir;

// The scratch folder and what the runs wrote there go when the program ends.
void RemoveScratch()
{
    for (const char* name : {"empty.txt", "complete.txt", "p.png", "p.svg"})
        remove((ScratchDir + "/" + name).c_str());
    rmdir(ScratchDir.c_str());
}

std::string Scratch()
{
    if (ScratchDir.empty()) {
        char name[] = "/tmp/corvalen-tools-bench.XXXXXX";
        if (mkdtemp(name)) {
            ScratchDir = name;
            atexit(RemoveScratch);
        }
    }
    return ScratchDir;
}

// The graph files, written once: "empty" and "complete", as start-up files.
std::string GraphFile(const char* which)
{
    std::string path = Scratch() + "/" + which + ".txt";
    if (access(path.c_str(), F_OK) == 0)
        return path;
    FILE* f = fopen(path.c_str(), "w");
    if (!f)
        return "";
    if (std::string(which) == "complete") {
        fprintf(f, "99\n%d\n", 99 * 98);
        int cost = 1000000000;
        for (int i = 1; i <= 99; i++)
            for (int j = 1; j <= 99; j++)
                if (i != j)
                    fprintf(f, "%d %d %d\n", i, j, cost++);
    } else {
        fprintf(f, "0\n0\n");
    }
    fclose(f);
    return path;
}

// Runs the program with its output to /dev/null; its exit code.
int Run(const char* program, const std::vector<std::string>& args)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::vector<char*> argv = {const_cast<char*>(program)};
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid;
    int status = -1;
    if (posix_spawn(&pid, program, &actions, nullptr, argv.data(), environ) == 0)
        waitpid(pid, &status, 0);
    posix_spawn_file_actions_destroy(&actions);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void Picture(benchmark::State& state, const char* graph, const char* out, const char* antialias)
{
    std::vector<std::string> args = {"--antialias", antialias, "--startup", GraphFile(graph), Scratch() + "/" + out};
    for (auto _ : state)
        if (Run(PICTURE_TOOL, args) != 0) {
            state.SkipWithError("corvalen-picture failed");
            break;
        }
}

void Steps(benchmark::State& state, const char* graph, std::vector<std::string> walk)
{
    std::vector<std::string> args = {"--json", "--startup", GraphFile(graph)};
    args.insert(args.end(), walk.begin(), walk.end());
    for (auto _ : state)
        if (Run(STEPS_TOOL, args) != 0) {
            state.SkipWithError("corvalen-steps failed");
            break;
        }
}

}  // namespace

BENCHMARK_CAPTURE(Picture, png_empty, "empty", "p.png", "auto")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(Picture, png_complete, "complete", "p.png", "auto")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(Picture, png_complete_antialiased, "complete", "p.png", "on")
    ->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(Picture, svg_empty, "empty", "p.svg", "auto")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(Picture, svg_complete, "complete", "p.svg", "auto")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(Steps, roy_floyd_empty, "empty", {"roy-floyd"})->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(Steps, roy_floyd_complete, "complete", {"roy-floyd"})->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(Steps, dijkstra_complete, "complete", {"dijkstra", "1"})
    ->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
