// Graph files: the startup load and its pixel-exact circle, the reader's refusals of
// malformed files, the writer's safe replacement, the two commands, and long random
// editing sessions with saves and reads in between. Every test works in a scratch directory.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <initializer_list>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "graph/EditCommands.h"
#include "graph/GraphStore.h"
#include "io/GraphFiles.h"
#include "tests/support/Invariants.h"
#include "tests/io/FailingFsync.h"
#include "tests/support/RecordingEffects.h"

namespace fs = std::filesystem;

namespace {

void WriteText(const std::string& name, const std::string& text)
{
    std::ofstream out(name, std::ios::binary);
    out << text;
}

std::string ReadText(const std::string& name)
{
    std::ifstream in(name, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Each test runs inside a fresh temporary directory, the working directory of the startup load.
class GraphFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/corvalen-files-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        scratch = pattern;
        previous = fs::current_path();
        fs::current_path(scratch);
        ClearEffects();
        Effects.costText = "5";
        Effects.fileNameText = "Corvalen.in";
    }
    void TearDown() override
    {
        fs::current_path(previous);
        std::error_code ignored;
        fs::remove_all(scratch, ignored);
    }
    // Names in the scratch directory other than the given ones: leftovers such as temporary files.
    std::vector<std::string> OtherFiles(const std::vector<std::string>& expected)
    {
        std::vector<std::string> others;
        for (auto& e : fs::directory_iterator(scratch)) {
            std::string name = e.path().filename().string();
            bool known = false;
            for (auto& x : expected)
                known = known || x == name;
            if (!known)
                others.push_back(name);
        }
        return others;
    }
    fs::path scratch, previous;
};

// Slots 1..5, vertex 2 removed, arcs both ways between 1 and 3, a selection and a mark:
// what a refused read must leave exactly as it was.
void BusyGraph()
{
    ResetGraph();
    AddTestVertex(100, 50);
    AddTestVertex(200, 60);
    AddTestVertex(200, 150);
    AddTestVertex(400, 300);
    AddTestVertex(500, 100);
    Graph.removed[2] = 1;
    Graph.removedCount = 1;
    AddTestArc(1, 3, 5);
    AddTestArc(3, 1, 7);
    AddTestArc(4, 5, 1073741822);
    Graph.firstSelected = 4;
    Graph.secondSelected = 3;
    Graph.clickX = 77;
    Graph.clickY = 88;
}

// ---------------------------------------------------------------- startup load

TEST_F(GraphFiles, StartupCircleIsPixelExact)
{
    struct { int n, vertex, x, y; } cases[] = {
        {1, 1, 570, 300},
        {3, 1, 570, 300}, {3, 2, 165, 66}, {3, 3, 164, 533},
        {4, 1, 570, 300}, {4, 2, 300, 30}, {4, 3, 30, 299}, {4, 4, 299, 570},
        {42, 8, 434, 66},   // cos 60 degrees comes out a hair below one half
        {42, 1, 570, 300},
    };
    for (auto& c : cases) {
        WriteText("Corvalen.in", std::to_string(c.n) + "\n0\n");
        LoadStartupGraph();
        EXPECT_EQ(Graph.slotCount, c.n);
        EXPECT_EQ(Graph.posX[c.vertex], c.x) << "n " << c.n << " vertex " << c.vertex;
        EXPECT_EQ(Graph.posY[c.vertex], c.y) << "n " << c.n << " vertex " << c.vertex;
        EXPECT_GRAPH_OK();
    }
}

// Position records are ignored, every vertex is live, and the arcs come in with their degrees.
TEST_F(GraphFiles, StartupTakesCountsAndArcsOnly)
{
    WriteText("Corvalen.in", "4\n3\n1 2 5\n2 1 6\n4 2 9\n1 10 10\n2 20 20\n4 40 40\n");
    Graph.firstSelected = 3;
    LoadStartupGraph();
    EXPECT_EQ(Graph.slotCount, 4);
    EXPECT_EQ(Graph.removedCount, 0);
    EXPECT_EQ(Graph.arcCount, 3);
    EXPECT_EQ(Graph.cost[4][2], 9);
    EXPECT_EQ(Graph.inDegree[2], 2);
    EXPECT_EQ(Graph.degree[2], 3);
    EXPECT_EQ(Graph.posX[2], 300);
    EXPECT_EQ(Graph.posY[2], 30);
    EXPECT_EQ(Graph.firstSelected, 0);
    EXPECT_GRAPH_OK();
}

// A missing or malformed startup file gives the empty graph, and vertex numbering starts at 1.
TEST_F(GraphFiles, StartupWithoutAGoodFileIsEmpty)
{
    GraphStore empty;
    ResetGraph();
    empty = Graph;
    const char* contents[] = {
        nullptr, "", "abc", "100\n0\n", "3\n1\n1 1 5\n", "3\n2\n1 2 5\n", "3\n1\n1 2 0\n", "3\n1\n1 4 5\n",
        "99999999999\n0\n", "3\n1\n1 2 5x\n",
    };
    for (const char* text : contents) {
        unlink("Corvalen.in");
        if (text)
            WriteText("Corvalen.in", text);
        BusyGraph();
        LoadStartupGraph();
        EXPECT_EQ(GraphDifferences(empty, Graph), "") << (text ? text : "(no file)");
        AddVertexCommand(RecordingWindow(), 300, 300);
        EXPECT_EQ(Graph.slotCount, 1);
        EXPECT_EQ(FindVertexAt(300, 300), 1);
        EXPECT_GRAPH_OK();
    }
    EXPECT_TRUE(Effects.events.empty());
}

// A saved file used as the startup file: removed vertices come back live, all on the circle.
TEST_F(GraphFiles, SavedFileAsStartupFileRevivesRemovedVertices)
{
    BusyGraph();
    ASSERT_TRUE(SaveGraphFile("Corvalen.in"));
    LoadStartupGraph();
    EXPECT_EQ(Graph.slotCount, 5);
    EXPECT_EQ(Graph.removedCount, 0);
    EXPECT_EQ(Graph.arcCount, 3);
    EXPECT_EQ(Graph.posX[1], 570);
    EXPECT_EQ(FindVertexAt(Graph.posX[2], Graph.posY[2]), 2);
    EXPECT_GRAPH_OK();
}

// ---------------------------------------------------------------- reading

TEST_F(GraphFiles, VerticesWithoutPositionAreRemoved)
{
    WriteText("g.txt", "5\n1\n1 4 3\n1 10 10\n2 100 10\n4 200 10\n");
    BusyGraph();
    ReadGraphFile(RecordingWindow(), "g.txt");
    EXPECT_TRUE(Effects.events.empty());
    EXPECT_EQ(Graph.slotCount, 5);
    EXPECT_EQ(Graph.removedCount, 2);
    EXPECT_EQ(Graph.removed[3], 1);
    EXPECT_EQ(Graph.removed[5], 1);
    EXPECT_EQ(Graph.firstSelected, 0);
    EXPECT_GRAPH_OK();
    AddVertexCommand(RecordingWindow(), 600, 600);
    EXPECT_EQ(FindVertexAt(600, 600), 6);
    EXPECT_GRAPH_OK();
}

// Degrees come from the file alone, whatever the previous graph was.
TEST_F(GraphFiles, DegreesComeFromTheFile)
{
    WriteText("g.txt", "3\n3\n2 1 4\n2 3 5\n3 2 6\n1 10 10\n2 100 100\n3 200 10\n");
    BusyGraph();
    ReadGraphFile(RecordingWindow(), "g.txt");
    DegreeCommand(RecordingWindow(), 100, 100);
    EXPECT_EQ(Effects.events, (std::vector<std::string>{
                                  BoxEvent("Gradul varfului 2 este 3\nGradul exterior este 2 iar interior 1", "Grad varf")}));
    EXPECT_GRAPH_OK();
}

// A smaller graph leaves the slots above it clean: the next vertex is live and found.
TEST_F(GraphFiles, FewerSlotsLeaveCleanSlotsAbove)
{
    WriteText("g.txt", "2\n1\n1 2 5\n1 10 10\n2 100 100\n");
    BusyGraph();
    ReadGraphFile(RecordingWindow(), "g.txt");
    EXPECT_GRAPH_OK();
    AddVertexCommand(RecordingWindow(), 400, 300);   // where vertex 4 of the old graph was
    EXPECT_EQ(Graph.slotCount, 3);
    EXPECT_EQ(FindVertexAt(400, 300), 3);
    EXPECT_EQ(Graph.degree[3], 0);
    EXPECT_GRAPH_OK();
}

// Layouts of the same graph that every reader takes alike.
TEST_F(GraphFiles, WhiteSpaceAndSigns)
{
    const std::string canonical = "3\n2\n1 3 5\n3 1 7\n1 100 50\n3 200 150\n";
    const char* variants[] = {
        "3\r\n2\r\n1 3 5\r\n3 1 7\r\n1 100 50\r\n3 200 150\r\n",
        "3 2 1 3 5 3 1 7 1 100 50 3 200 150",
        "\t3\v\f2\n\n1\t3\t5\r3 1 7\r\r1 100 50 3 200 150\n\n\n",
        "+3\n+2\n1 +3 5\n3 1 +7\n+1 100 +50\n3 200 150\n",
        "3\n2\n1 3 5\n3 1 7\n1 100 50\n3 200 150\n \t\r\n\n",
    };
    WriteText("canonical.txt", canonical);
    BusyGraph();
    ReadGraphFile(RecordingWindow(), "canonical.txt");
    GraphStore expected = Graph;
    for (size_t i = 0; i < sizeof variants / sizeof *variants; i++) {
        WriteText("variant.txt", variants[i]);
        BusyGraph();
        ClearEffects();
        ReadGraphFile(RecordingWindow(), "variant.txt");
        EXPECT_TRUE(Effects.events.empty()) << i;
        EXPECT_EQ(GraphDifferences(expected, Graph), "") << i;
        EXPECT_GRAPH_OK();
    }
}

struct Malformed {
    const char* content;
    const char* message;
};

// Shows the file's content, escaped, in test lists and failures.
void PrintTo(const Malformed& m, std::ostream* os) { *os << ::testing::PrintToString(std::string(m.content)); }

// One case per reason a file is refused: the box names the line and the fault.
const Malformed MALFORMED[] = {
    {"", "Fisier incorect, linia 1: lipseste numarul de varfuri"},
    {"\n\n", "Fisier incorect, linia 2: lipseste numarul de varfuri"},   // the last line, not one past it
    {"graf\n", "Fisier incorect, linia 1: text in locul numarului de varfuri"},
    {"-\n0\n", "Fisier incorect, linia 1: text in locul numarului de varfuri"},
    {"4294967299\n0\n", "Fisier incorect, linia 1: numar prea mare in locul numarului de varfuri"},
    {"2147483648\n0\n", "Fisier incorect, linia 1: numar prea mare in locul numarului de varfuri"},
    {"100\n0\n", "Fisier incorect, linia 1: numarul de varfuri 100 este mai mare decat 99"},
    {"-1\n0\n", "Fisier incorect, linia 1: numarul de varfuri -1 este negativ"},
    {"3\n", "Fisier incorect, linia 1: lipseste numarul de arce"},
    {"3\nx\n", "Fisier incorect, linia 2: text in locul numarului de arce"},
    {"3\n7\n", "Fisier incorect, linia 2: numarul de arce 7 nu este intre 0 si 6"},
    {"3\n-1\n", "Fisier incorect, linia 2: numarul de arce -1 nu este intre 0 si 6"},
    {"0\n1\n", "Fisier incorect, linia 2: numarul de arce 1 nu este intre 0 si 0"},
    {"3\n2\n1 2 5\n", "Fisier incorect, linia 3: lipseste arcul 2 din cele 2 anuntate"},
    {"3\n2\n1 2 5\n\n \n", "Fisier incorect, linia 5: lipseste arcul 2 din cele 2 anuntate"},
    {"3\n1\n1 2\n", "Fisier incorect, linia 3: lipseste costul arcului 1"},
    {"3\n1\n1", "Fisier incorect, linia 3: lipseste extremitatea finala a arcului 1"},
    {"3\n1\nunu 2 5\n", "Fisier incorect, linia 3: text in locul extremitatii initiale a arcului 1"},
    {"3\n1\n1 x 5\n", "Fisier incorect, linia 3: text in locul extremitatii finale a arcului 1"},
    {"3\n2\n1 2 5.5\n1 1 1\n", "Fisier incorect, linia 3: text in locul costului arcului 1"},
    {"3\n1\n1 3 5x\n1 1 1\n3 3 3\n", "Fisier incorect, linia 3: text in locul costului arcului 1"},
    {"3\n1\n1x 2 5\n", "Fisier incorect, linia 3: text in locul extremitatii initiale a arcului 1"},
    {"3x\n0\n", "Fisier incorect, linia 1: text in locul numarului de varfuri"},
    {"3\n0\n\n1 10 10y\n", "Fisier incorect, linia 4: text in locul coordonatei y a varfului 1"},
    {"3\n1\n1 2 99999999999\n", "Fisier incorect, linia 3: numar prea mare in locul costului arcului 1"},
    {"3\n1\n1 4 5\n", "Fisier incorect, linia 3: arcul 1: varful 4 nu este intre 1 si 3"},
    {"3\n1\n0 2 5\n", "Fisier incorect, linia 3: arcul 1: varful 0 nu este intre 1 si 3"},
    {"3\n1\n2 -1 5\n", "Fisier incorect, linia 3: arcul 1: varful -1 nu este intre 1 si 3"},
    {"3\n2\n1 2 5\n2 2 5\n", "Fisier incorect, linia 4: arcul 2 (2 2) este o bucla"},
    {"3\n2\n1 2 5\n1 2 6\n", "Fisier incorect, linia 4: arcul 2 (1 2) apare de doua ori"},
    {"3\n1\n1 2 0\n", "Fisier incorect, linia 3: arcul 1: costul 0 nu este intre 1 si 1073741822"},
    {"3\n1\n1 2 -5\n", "Fisier incorect, linia 3: arcul 1: costul -5 nu este intre 1 si 1073741822"},
    {"3\n1\n1 2 1073741823\n", "Fisier incorect, linia 3: arcul 1: costul 1073741823 nu este intre 1 si 1073741822"},
    {"3\n1\n1 2 5\n1 10 10\n", "Fisier incorect, linia 3: arcul 1 (1 2): varful 2 nu are pozitie"},
    {"3\n0\n4 10 10\n", "Fisier incorect, linia 3: pozitia 1: varful 4 nu este intre 1 si 3"},
    {"3\n0\n1 10 10\n0 10 10\n", "Fisier incorect, linia 4: pozitia 2: varful 0 nu este intre 1 si 3"},
    {"3\n0\n1 10 10\n1 20 20\n", "Fisier incorect, linia 4: pozitia 2: varful 1 are deja o pozitie"},
    {"3\n0\n1 10\n", "Fisier incorect, linia 3: lipseste coordonata y a varfului 1"},
    {"3\n0\n2", "Fisier incorect, linia 3: lipseste coordonata x a varfului 2"},
    {"3\n0\n1 zece 10\n", "Fisier incorect, linia 3: text in locul coordonatei x a varfului 1"},
    {"3\n0\n1 10 10\n99999999999 1 1\n", "Fisier incorect, linia 4: numar prea mare in locul varfului pozitiei 2"},
    {"3\n0\n1 65536 10\n",
     "Fisier incorect, linia 3: pozitia 1: coordonatele (65536, 10) ale varfului 1 nu sunt intre 0 si 65535"},
    {"3\n0\n1 10 -1\n",
     "Fisier incorect, linia 3: pozitia 1: coordonatele (10, -1) ale varfului 1 nu sunt intre 0 si 65535"},
    {"3\r\n1\r\n1 2 5\r\n2 2 1\r\n", "Fisier incorect, linia 3: arcul 1 (1 2): varful 1 nu are pozitie"},
    // After the arcs only whole position records: any other text is refused, not an end.
    {"5 1\n1 2 5\n1 10 10\n2 20 20\n#\n3 30 30\n4 40 40\n5 50 50\n",
     "Fisier incorect, linia 5: text in locul varfului pozitiei 3"},
    {"3\n2\n1 3 5\n3 1 7\n1 100 50\n3 200 150\nend of the graph\n",
     "Fisier incorect, linia 7: text in locul varfului pozitiei 3"},
    {"3\n2\n1 3 5\n3 1 7\n1 100 50\n3 200 150\n-x 5 5\n",
     "Fisier incorect, linia 7: text in locul varfului pozitiei 3"},
    {"3\n2\n1 3 5\n3 1 7\n1 100 50\n3 200 150\n2x 1 1\n",
     "Fisier incorect, linia 7: text in locul varfului pozitiei 3"},
    {"3\n2\n1 3 5\n3 1 7\n1 100 50\n3 200 150end",
     "Fisier incorect, linia 6: text in locul coordonatei y a varfului 3"},
    {"3\n2\n1 3 5\n3 1 7\n1 100 50\n3 200 150\n2 1\n",
     "Fisier incorect, linia 7: lipseste coordonata y a varfului 2"},
};

class MalformedFileTest : public GraphFiles, public ::testing::WithParamInterface<Malformed> {};

TEST_P(MalformedFileTest, RefusedWholeGraphUnchanged)
{
    WriteText("bad.txt", GetParam().content);
    BusyGraph();
    GraphStore before = Graph;
    ReadGraphFile(RecordingWindow(), "bad.txt");
    EXPECT_EQ(Effects.events, (std::vector<std::string>{BoxEvent(GetParam().message, "Citire fisier")}));
    EXPECT_EQ(GraphDifferences(before, Graph), "");
    EXPECT_GRAPH_OK();
}

INSTANTIATE_TEST_SUITE_P(GraphFiles, MalformedFileTest, ::testing::ValuesIn(MALFORMED));

// Every reason a name gives no graph file has its own box; only a missing file "does not exist".
TEST_F(GraphFiles, UnopenableFilesAreReportedWithTheirReason)
{
    alarm(20);   // a read that blocks on the FIFO fails the test instead of hanging it
    fs::create_directory("folder");
    WriteText("plain.txt", "1\n0\n1 5 5\n");
    ASSERT_EQ(mkfifo("fifo", 0600), 0);
    int sock = socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(sock, 0);
    struct sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    strcpy(address.sun_path, "sock");
    ASSERT_EQ(bind(sock, (struct sockaddr*)&address, sizeof address), 0);
    fs::create_symlink("nowhere.txt", "dangling");
    fs::create_symlink("loop2", "loop1");
    fs::create_symlink("loop1", "loop2");
    const char* const missing = "Acest fisier nu exista!";
    const struct { const char* name; const char* message; } cases[] = {
        {"missing.txt", missing},
        {"", missing},
        {"folder/missing", missing},
        {"plain.txt/x", missing},
        {"dangling", missing},
        {"folder", "Acesta este un director, nu un fisier!"},
        {"folder/", "Acesta este un director, nu un fisier!"},
        {"fifo", "Acesta este un canal (FIFO), nu un fisier obisnuit!"},
        {"sock", "Acesta este un socket, nu un fisier obisnuit!"},
        {"/dev/null", "Acesta este un dispozitiv, nu un fisier obisnuit!"},
        {"loop1", "Acest nume duce la o bucla de legaturi simbolice!"},
    };
    for (const auto& c : cases) {
        Effects.fileNameText = c.name;
        BusyGraph();
        GraphStore before = Graph;
        ClearEffects();
        EXPECT_TRUE(ReadFileCommand(RecordingWindow())) << c.name;
        EXPECT_EQ(Effects.events, (std::vector<std::string>{BoxEvent(c.message, "Citire fisier")})) << c.name;
        EXPECT_EQ(GraphDifferences(before, Graph), "") << c.name;
        EXPECT_GRAPH_OK();
    }
    close(sock);
    alarm(0);
}

// Runs check as a user other than root, where root would pass every permission test:
// in a child process under the user nobody. Without root it runs here.
bool AsAnotherUser(const fs::path& scratch, const std::function<bool()>& check)
{
    if (geteuid() != 0)
        return check();
    if (chmod(scratch.c_str(), 0777) != 0)   // the other user may create files beside the target
        return false;
    pid_t child = fork();
    if (child < 0)
        return false;
    if (child == 0) {
        if (setgid(65534) != 0 || setuid(65534) != 0)
            _exit(3);
        _exit(check() ? 0 : 1);
    }
    int status = 0;
    return waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST_F(GraphFiles, UnreadableFileIsReportedAsSuch)
{
    WriteText("secret.txt", "1\n0\n1 5 5\n");
    ASSERT_EQ(chmod("secret.txt", 0200), 0);
    Effects.fileNameText = "secret.txt";
    EXPECT_TRUE(AsAnotherUser(scratch, [] {
        BusyGraph();
        GraphStore before = Graph;
        ClearEffects();
        ReadFileCommand(RecordingWindow());
        return Effects.events == std::vector<std::string>{BoxEvent("Nu aveti dreptul sa cititi acest fisier!",
                                                                   "Citire fisier")}
            && GraphDifferences(before, Graph).empty();
    }));
}

// A file above the size limit is refused before it is read; one of exactly the limit is read.
TEST_F(GraphFiles, FilesAboveTheSizeLimitAreRefused)
{
    std::string graph = "1\n0\n1 5 5\n";
    WriteText("big.txt", graph + std::string(MAX_GRAPH_FILE_BYTES - graph.size(), ' '));
    ASSERT_EQ(fs::file_size("big.txt"), (uintmax_t)MAX_GRAPH_FILE_BYTES);
    BusyGraph();
    ReadGraphFile(RecordingWindow(), "big.txt");
    EXPECT_TRUE(Effects.events.empty());
    EXPECT_EQ(Graph.slotCount, 1);
    EXPECT_EQ(Graph.posX[1], 5);

    // One byte more, or a sparse gigabyte: refused unread.
    for (uintmax_t size : {(uintmax_t)MAX_GRAPH_FILE_BYTES + 1, (uintmax_t)1 << 30}) {
        fs::resize_file("big.txt", size);
        BusyGraph();
        GraphStore before = Graph;
        ClearEffects();
        ReadGraphFile(RecordingWindow(), "big.txt");
        EXPECT_EQ(Effects.events, (std::vector<std::string>{BoxEvent(
                                      "Acest fisier este prea mare pentru un graf (peste 16 MiB)!", "Citire fisier")}))
            << size;
        EXPECT_EQ(GraphDifferences(before, Graph), "");
    }
}

// At start anything but a regular file of sound size gives the empty graph, as a malformed one does.
TEST_F(GraphFiles, StartupFileThatIsNoRegularFileGivesTheEmptyGraph)
{
    alarm(20);   // a load that blocks on the FIFO fails the test instead of hanging it
    ResetGraph();
    GraphStore empty = Graph;
    for (int kind = 0; kind < 3; kind++) {
        fs::remove_all("Corvalen.in");
        if (kind == 0) {
            ASSERT_EQ(mkfifo("Corvalen.in", 0600), 0);
        } else if (kind == 1) {
            fs::create_directory("Corvalen.in");
        } else {
            WriteText("Corvalen.in", "3\n0\n");
            fs::resize_file("Corvalen.in", (uintmax_t)MAX_GRAPH_FILE_BYTES + 1);
        }
        BusyGraph();
        ClearEffects();
        LoadStartupGraph();
        EXPECT_EQ(GraphDifferences(empty, Graph), "") << kind;
        EXPECT_TRUE(Effects.events.empty());
    }
    alarm(0);
}

// ---------------------------------------------------------------- writing

// The save command under each name reports a failed save.
void ExpectFailedSaves(std::initializer_list<const char*> names)
{
    for (const char* name : names) {
        Effects.fileNameText = name;
        ClearEffects();
        SaveFileCommand(RecordingWindow());
        EXPECT_EQ(Effects.events, (std::vector<std::string>{
                                      BoxEvent("Graful nu a putut fi salvat in fisier", "Salvare graf")}))
            << name;
    }
}

TEST_F(GraphFiles, WrittenForm)
{
    ResetGraph();
    AddTestVertex(100, 50);
    AddTestVertex(999, 999);
    AddTestVertex(200, 150);
    Graph.removed[2] = 1;
    Graph.removedCount = 1;
    AddTestArc(3, 1, 7);
    AddTestArc(1, 3, 5);
    ASSERT_TRUE(SaveGraphFile("g.txt"));
    EXPECT_EQ(ReadText("g.txt"), "3\n2\n1 3 5\n3 1 7\n1 100 50\n3 200 150\n");
    ResetGraph();
    ASSERT_TRUE(SaveGraphFile("empty.txt"));
    EXPECT_EQ(ReadText("empty.txt"), "0\n0\n");
    EXPECT_EQ(OtherFiles({"g.txt", "empty.txt"}), std::vector<std::string>{});
}

// Removed vertices, arcs both ways and moved vertices come back as they were.
TEST_F(GraphFiles, RoundTripGivesTheSameGraph)
{
    ResetGraph();
    const CommandEffects* w = RecordingWindow();
    for (int i = 0; i < 6; i++)
        AddVertexCommand(w, 100 + 100 * i, 100 + 37 * i);
    Effects.costText = "17";
    int arcs[][2] = {{1, 2}, {2, 1}, {2, 3}, {3, 4}, {4, 3}, {6, 1}, {5, 6}};
    for (auto& a : arcs) {
        AddArcCommand(w, Graph.posX[a[0]], Graph.posY[a[0]]);
        AddArcCommand(w, Graph.posX[a[1]], Graph.posY[a[1]]);
    }
    MoveVertexCommand(w, Graph.posX[3], Graph.posY[3]);
    MoveVertexCommand(w, 350, 600);
    RemoveVertexCommand(w, Graph.posX[5], Graph.posY[5]);
    RemoveVertexCommand(w, Graph.posX[1], Graph.posY[1]);
    ASSERT_EQ(Graph.removedCount, 2);
    ASSERT_EQ(Graph.arcCount, 3);
    EXPECT_GRAPH_OK();
    GraphStore saved = Graph;

    Effects.fileNameText = "graf.txt";
    ClearEffects();
    SaveFileCommand(w);
    EXPECT_EQ(Effects.events, (std::vector<std::string>{BoxEvent("Graful a fost salvat in fisier", "Salvare graf")}));

    // Into the same record: every byte comes back.
    ClearEffects();
    EXPECT_TRUE(ReadFileCommand(w));
    EXPECT_TRUE(Effects.events.empty());
    EXPECT_EQ(GraphDifferences(saved, Graph), "");

    // Into a different one: everything the file holds comes back.
    BusyGraph();
    EXPECT_TRUE(ReadFileCommand(w));
    EXPECT_GRAPH_OK();
    EXPECT_EQ(Graph.slotCount, saved.slotCount);
    EXPECT_EQ(Graph.removedCount, saved.removedCount);
    EXPECT_EQ(Graph.arcCount, saved.arcCount);
    for (int v = 1; v <= MAX_VERTEX; v++) {
        EXPECT_EQ(Graph.removed[v], saved.removed[v]) << v;
        EXPECT_EQ(Graph.degree[v], saved.degree[v]) << v;
        if (v <= saved.slotCount && !saved.removed[v]) {
            EXPECT_EQ(Graph.posX[v], saved.posX[v]) << v;
            EXPECT_EQ(Graph.posY[v], saved.posY[v]) << v;
        }
        for (int j = 1; j <= MAX_VERTEX; j++)
            EXPECT_EQ(Graph.cost[v][j], saved.cost[v][j]) << v << "->" << j;
    }
}

// A press point is two unsigned 16-bit values, and the commands keep y as pressed: a
// vertex anywhere in that range is saved, and what is saved reads back.
TEST_F(GraphFiles, PressPointsAtTheEdgeOfTheirRangeReadBack)
{
    ResetGraph();
    const CommandEffects* w = RecordingWindow();
    AddVertexCommand(w, 755, 65535);
    AddVertexCommand(w, 0, 40000);
    AddVertexCommand(w, 300, 0);
    Effects.costText = "9";
    AddArcCommand(w, 755, 65535);
    AddArcCommand(w, 0, 40000);
    ASSERT_EQ(Graph.arcCount, 1);
    GraphStore saved = Graph;
    Effects.fileNameText = "departe.txt";
    ClearEffects();
    SaveFileCommand(w);
    EXPECT_EQ(ReadText("departe.txt"), "3\n1\n1 2 9\n1 755 65535\n2 0 40000\n3 300 0\n");
    ClearEffects();
    EXPECT_TRUE(ReadFileCommand(w));
    EXPECT_EQ(Effects.events, std::vector<std::string>{});
    EXPECT_EQ(GraphDifferences(saved, Graph), "");
    EXPECT_GRAPH_OK();
}

// The startup file is refused by both commands under its name in any letter case, and
// under any other name of the same file: other paths, a symbolic link, a hard link.
TEST_F(GraphFiles, StartupFileIsRefusedUnderAnyName)
{
    WriteText("Corvalen.in", "2\n0\n");
    fs::create_symlink("Corvalen.in", "leg.in");
    fs::create_hard_link("Corvalen.in", "tare.in");
    fs::create_directory("d");
    for (const char* name : {"Corvalen.in", "CORVALEN.IN", "corvalen.In", "cORVALEN.iN", "./Corvalen.in",
                             ".//Corvalen.in", "leg.in", "tare.in", "../d/Corvalen.in"}) {
        bool fromInside = name[0] == '.' && name[1] == '.';   // from inside d, with d's own startup file
        if (fromInside) {
            fs::current_path(scratch / "d");
            WriteText("Corvalen.in", "2\n0\n");
        }
        Effects.fileNameText = name;
        BusyGraph();
        GraphStore before = Graph;
        ClearEffects();
        EXPECT_FALSE(ReadFileCommand(RecordingWindow())) << name;
        SaveFileCommand(RecordingWindow());
        EXPECT_EQ(Effects.events, (std::vector<std::string>{
                                      BoxEvent("Fisierul a fost citit la executia aplicatiei", "Citire graf"),
                                      BoxEvent("Alegeti un nume diferit de fisierul initial!", "Salvare graf")}))
            << name;
        EXPECT_EQ(GraphDifferences(before, Graph), "") << name;
        EXPECT_GRAPH_OK();
        EXPECT_EQ(ReadText("Corvalen.in"), "2\n0\n") << name;
        if (fromInside)
            fs::current_path(scratch);
    }
    EXPECT_TRUE(fs::is_symlink("leg.in"));
    fs::remove_all("d");
    fs::remove("leg.in");
    fs::remove("tare.in");
    EXPECT_EQ(OtherFiles({"Corvalen.in"}), std::vector<std::string>{});
    // A copy is a file of its own.
    fs::copy_file("Corvalen.in", "copie.in");
    Effects.fileNameText = "copie.in";
    ClearEffects();
    SaveFileCommand(RecordingWindow());
    EXPECT_EQ(Effects.events, (std::vector<std::string>{BoxEvent("Graful a fost salvat in fisier", "Salvare graf")}));
    EXPECT_EQ(ReadText("Corvalen.in"), "2\n0\n");
    // Names that only look alike are names of their own.
    for (const char* name : {"Corvalen.i", "Corvalen.inn", "Corvalen.in "}) {
        Effects.fileNameText = name;
        BusyGraph();
        ClearEffects();
        EXPECT_TRUE(ReadFileCommand(RecordingWindow())) << name;
        EXPECT_EQ(Effects.events, (std::vector<std::string>{BoxEvent("Acest fisier nu exista!", "Citire fisier")}));
    }
}

// The field's text is cut to 17 characters before it is compared and opened.
TEST_F(GraphFiles, LongNamesAreCut)
{
    BusyGraph();
    Effects.fileNameText = "graf-cu-nume-lung.txt";
    SaveFileCommand(RecordingWindow());
    EXPECT_EQ(OtherFiles({"graf-cu-nume-lung"}), std::vector<std::string>{});
    ResetGraph();
    EXPECT_TRUE(ReadFileCommand(RecordingWindow()));
    EXPECT_EQ(Graph.slotCount, 5);
    EXPECT_GRAPH_OK();
}

// A name typed with "â" (0xE2) names the file a Linux user sees as UTF-8 "â".
TEST_F(GraphFiles, AnsiNamesOpenUtf8Files)
{
    WriteText("graf\xC3\xA2.txt", "1\n0\n1 42 43\n");
    Effects.fileNameText = "graf\xE2.txt";
    BusyGraph();
    EXPECT_TRUE(ReadFileCommand(RecordingWindow()));
    EXPECT_TRUE(Effects.events.empty());
    EXPECT_EQ(Graph.slotCount, 1);
    EXPECT_EQ(Graph.posX[1], 42);
    EXPECT_GRAPH_OK();
    Effects.fileNameText = "v\xE2rf.txt";
    SaveFileCommand(RecordingWindow());
    EXPECT_EQ(ReadText("v\xC3\xA2rf.txt"), "1\n0\n1 42 43\n");
}

// A save that cannot complete says so, leaves no temporary file, and keeps the old file.
TEST_F(GraphFiles, FailedSaveKeepsTheOldFile)
{
    fs::create_directory("folder");
    WriteText("folder/inside", "x");
    WriteText("old.txt", "2\n0\n1 5 5\n");
    BusyGraph();
    ExpectFailedSaves({"nowhere/g.txt", "folder", "folder/", ""});
    EXPECT_TRUE(fs::is_directory("folder"));
    EXPECT_EQ(ReadText("folder/inside"), "x");
    EXPECT_EQ(std::distance(fs::directory_iterator("folder"), fs::directory_iterator()), 1);

    // A file size limit makes the writes themselves fail, even for root.
    struct rlimit old;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    struct rlimit tiny = old;
    tiny.rlim_cur = 16;
    void (*previousHandler)(int) = signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &tiny), 0);
    EXPECT_FALSE(SaveGraphFile("old.txt"));
    Effects.fileNameText = "old.txt";
    ClearEffects();
    SaveFileCommand(RecordingWindow());
    setrlimit(RLIMIT_FSIZE, &old);
    signal(SIGXFSZ, previousHandler);
    EXPECT_EQ(Effects.events, (std::vector<std::string>{
                                  BoxEvent("Graful nu a putut fi salvat in fisier", "Salvare graf")}));
    EXPECT_EQ(ReadText("old.txt"), "2\n0\n1 5 5\n");
    EXPECT_EQ(OtherFiles({"folder", "old.txt"}), std::vector<std::string>{});

    // Once it can be written, it replaces the old file, keeping its permissions.
    chmod("old.txt", 0640);
    EXPECT_TRUE(SaveGraphFile("old.txt"));
    EXPECT_EQ(ReadText("old.txt").substr(0, 4), "5\n3\n");
    struct stat st;
    ASSERT_EQ(stat("old.txt", &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    EXPECT_EQ(OtherFiles({"folder", "old.txt"}), std::vector<std::string>{});
}

// A file its owner made read-only is not replaced behind its back: the save says it
// failed and the file keeps its content.
TEST_F(GraphFiles, ReadOnlyFileIsNotReplaced)
{
    WriteText("locked.txt", "2\n0\n1 5 5\n");
    ASSERT_EQ(chmod("locked.txt", 0444), 0);
    BusyGraph();
    Effects.fileNameText = "locked.txt";
    EXPECT_TRUE(AsAnotherUser(scratch, [] {
        SaveFileCommand(RecordingWindow());
        return Effects.events == std::vector<std::string>{BoxEvent("Graful nu a putut fi salvat in fisier", "Salvare graf")};
    }));
    EXPECT_EQ(ReadText("locked.txt"), "2\n0\n1 5 5\n");
    EXPECT_EQ(OtherFiles({"locked.txt"}), std::vector<std::string>{});
}

// Saving under the name of a symbolic link writes the file it names; the link stays.
TEST_F(GraphFiles, SaveThroughALinkWritesTheLinkedFile)
{
    fs::create_directory("sub");
    WriteText("sub/real.txt", "2\n0\n1 5 5\n");
    fs::create_symlink("sub/real.txt", "link.txt");
    ResetGraph();
    AddTestVertex(10, 20);
    Effects.fileNameText = "link.txt";
    SaveFileCommand(RecordingWindow());
    EXPECT_EQ(Effects.events, (std::vector<std::string>{BoxEvent("Graful a fost salvat in fisier", "Salvare graf")}));
    EXPECT_TRUE(fs::is_symlink("link.txt"));
    EXPECT_EQ(ReadText("sub/real.txt"), "1\n0\n1 10 20\n");
    EXPECT_EQ(OtherFiles({"sub", "link.txt"}), std::vector<std::string>{});
    EXPECT_EQ(std::distance(fs::directory_iterator("sub"), fs::directory_iterator()), 1);
}

// A link that names no file yet is written like one that does: its target is created, the link stays.
TEST_F(GraphFiles, SaveThroughADanglingLinkCreatesItsTarget)
{
    fs::create_directory("sub");
    fs::create_symlink("sub/new.txt", "link.txt");        // relative to the link's folder
    fs::create_symlink("../sub/other.txt", "sub/hop");    // a chain whose last target is relative to sub/
    fs::create_symlink("sub/hop", "chain.txt");
    ResetGraph();
    AddTestVertex(10, 20);
    for (const char* name : {"link.txt", "chain.txt"}) {
        Effects.fileNameText = name;
        ClearEffects();
        SaveFileCommand(RecordingWindow());
        EXPECT_EQ(Effects.events, (std::vector<std::string>{BoxEvent("Graful a fost salvat in fisier", "Salvare graf")}));
        EXPECT_TRUE(fs::is_symlink(name)) << name;
    }
    EXPECT_EQ(ReadText("sub/new.txt"), "1\n0\n1 10 20\n");
    EXPECT_EQ(ReadText("sub/other.txt"), "1\n0\n1 10 20\n");
    EXPECT_TRUE(fs::is_symlink("sub/hop"));
    EXPECT_EQ(OtherFiles({"sub", "link.txt", "chain.txt"}), std::vector<std::string>{});
    EXPECT_EQ(std::distance(fs::directory_iterator("sub"), fs::directory_iterator()), 3);

    // A link into a missing folder, and a loop of links: the save fails and leaves no file behind.
    fs::create_symlink("gone/new.txt", "far.txt");
    fs::create_symlink("loop2", "loop1");
    fs::create_symlink("loop1", "loop2");
    ExpectFailedSaves({"far.txt", "loop1"});
    EXPECT_TRUE(fs::is_symlink("far.txt"));
    EXPECT_TRUE(fs::is_symlink("loop1"));
    EXPECT_EQ(OtherFiles({"sub", "link.txt", "chain.txt", "far.txt", "loop1", "loop2"}), std::vector<std::string>{});
}

// A save whose data cannot be made durable is a failed save: the old file stays, no temporary is left.
TEST_F(GraphFiles, FailedSyncIsAFailedSave)
{
    WriteText("old.txt", "2\n0\n1 5 5\n");
    BusyGraph();
    FailingFsync = true;
    ExpectFailedSaves({"old.txt", "new.txt"});
    FailingFsync = false;
    EXPECT_EQ(ReadText("old.txt"), "2\n0\n1 5 5\n");
    EXPECT_EQ(OtherFiles({"old.txt"}), std::vector<std::string>{});
    EXPECT_TRUE(SaveGraphFile("old.txt"));
    EXPECT_EQ(ReadText("old.txt").substr(0, 4), "5\n3\n");
}

// ---------------------------------------------------------------- random sessions

// Long sessions of presses in every mode, mostly on or near vertices, with mode changes,
// saves and reads between them. After every step the invariants hold; every save read
// straight back gives the very same record.
TEST_F(GraphFiles, RandomEditingSessions)
{
    const char* costs[] = {"5", "12a", "999", "1", "0", "-3", "abc", "1234", " 7"};
    for (unsigned seed : {1u, 2u, 3u, 20240611u}) {
        std::mt19937 random(seed);
        auto below = [&](int n) { return (int)(random() % (unsigned)n); };
        const CommandEffects* w = RecordingWindow();
        WriteText("Corvalen.in", std::to_string(below(12)) + "\n0\n");
        LoadStartupGraph();
        Effects.fileNameText = "sesiune.txt";
        int saves = 0;
        for (int step = 0; step < 4000; step++) {
            int choice = below(100);
            if (choice < 3) {
                ClearEffects();
                SaveFileCommand(w);
                ASSERT_EQ(Effects.events.back(), BoxEvent("Graful a fost salvat in fisier", "Salvare graf"));
                GraphStore expected = Graph;
                expected.firstSelected = 0;
                ClearEffects();
                ASSERT_TRUE(ReadFileCommand(w));
                ASSERT_TRUE(Effects.events.empty()) << Effects.events[0];
                ASSERT_EQ(GraphDifferences(expected, Graph), "") << "seed " << seed << " step " << step;
                saves++;
            } else if (choice < 8) {
                Graph.firstSelected = 0;   // a mode chosen with its radio button
                Graph.secondSelected = 0;
            } else {
                int x, y;
                int v = Graph.slotCount > 0 ? 1 + below(Graph.slotCount) : 0;
                if (v && below(10) < 7) {
                    x = Graph.posX[v] + below(61) - 30;
                    y = Graph.posY[v] + below(61) - 30;
                } else {
                    x = below(820);
                    y = below(680);
                }
                x = x < 0 ? 0 : x;
                y = y < 0 ? 0 : y;
                Effects.costText = costs[below(sizeof costs / sizeof *costs)];
                Graph.clickX = x;
                Graph.clickY = y;
                RunEditCommand(w, 1 + below(6), x, y);
            }
            ASSERT_EQ(GraphInvariantViolations(), "") << "seed " << seed << " step " << step;
        }
        EXPECT_GT(saves, 50);
        EXPECT_GT(Graph.slotCount, 10) << seed;
    }
}

}  // namespace
