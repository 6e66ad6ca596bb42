// corvalen-convert run as its own process. Its own-format output is read back here by the
// program's "Citire" reader; its DOT is drawn by Graphviz (neato -n and dot -Tsvg) and the
// vertices looked for where Corvalen has them; its TikZ is compiled by pdflatex, rendered by
// pdftoppm and compared with corvalen-picture's PNG of the same graph; its DOT and GraphML
// come back to the same own-format file byte for byte. Fixtures in tests/tools/fixtures are
// files as other tools write them.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/stat.h>

#include <algorithm>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <QImage>
#include <QXmlStreamReader>

#include "graph/GraphStore.h"
#include "io/GraphFiles.h"
#include "tests/tools/ToolRun.h"

namespace {

const std::string TOOL = CONVERT_TOOL;
const std::string FIXTURES = std::string(SOURCE_DIR) + "/tests/tools/fixtures/";

// The full path of a program on PATH, or "" when there is none.
std::string Which(const std::string& program)
{
    const char* path = getenv("PATH");
    std::stringstream dirs(path ? path : "/usr/bin:/bin");
    std::string dir;
    while (std::getline(dirs, dir, ':')) {
        std::string candidate = dir + "/" + program;
        struct stat st;
        if (stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & 0111))
            return candidate;
    }
    return "";
}

ToolResult RunProgram(const std::string& program, const std::vector<std::string>& args, const std::string& dir = "")
{
    std::string full = Which(program);
    EXPECT_NE(full, "") << program << " is not installed";
    return RunTool(full, args, dir);
}

bool Exists(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

std::string Sample()
{
    return ReadTextFile(std::string(SOURCE_DIR) + "/examples/Corvalen.in");
}

// Slots 1..7 with 2, 4 and the last one, 7, removed; arcs both ways between 1 and 3; written
// as the program's writer writes it.
const char REMOVED[] = "7\n5\n1 3 5\n3 1 7\n3 5 2\n5 6 11\n6 1 1073741822\n"
                       "1 100 50\n3 200 150\n5 420 380\n6 700 600\n";

// Cost labels both ways, a ten-digit cost, a removed vertex, vertices near the edges.
const char MIXED[] = "5\n6\n1 2 5\n1 4 1073741822\n2 1 7\n2 4 3\n4 5 12\n5 1 999\n"
                     "1 100 100\n2 300 100\n4 420 380\n5 740 600\n";

struct Named {
    const char* name;
    std::string text;
};

std::vector<Named> OwnGraphs()
{
    return {{"the sample", Sample()},
            {"removed vertices", REMOVED},
            {"the complete graph", CompleteGraphText(true)},
            {"the empty graph", "0\n0\n"}};
}

class ConvertTest : public testing::Test {
protected:
    std::string Write(const std::string& name, const std::string& text)
    {
        std::string path = dir.Path(name);
        WriteTextFile(path, text);
        return path;
    }
    ToolResult Convert(const std::vector<std::string>& args) { return RunTool(TOOL, args, dir.Dir()); }
    // Converts and reads the result back into Graph as "Citire" does.
    void ConvertAndRead(const std::string& in, std::string* err = nullptr)
    {
        std::string out = dir.Path("result.txt");
        ToolResult r = Convert({in, out});
        ASSERT_EQ(r.exitCode, 0) << r.err;
        if (err)
            *err = r.err;
        else
            EXPECT_EQ(r.err, "");
        ASSERT_TRUE(ReadHere(out, false)) << ReaderBox.text;
    }

    ScratchDir dir;
};

// The arcs of Graph as the writer lists them, one "tail head cost" a line.
std::string Arcs()
{
    std::string s;
    for (int i = 1; i <= Graph.slotCount; i++)
        for (int j = 1; j <= Graph.slotCount; j++)
            if (IsArc(Graph.cost[i][j]))
                s += std::to_string(i) + " " + std::to_string(j) + " " + std::to_string(Graph.cost[i][j]) + "\n";
    return s;
}

// The live vertices of Graph, one "vertex x y" a line.
std::string Positions()
{
    std::string s;
    for (int v = 1; v <= Graph.slotCount; v++)
        if (!Graph.removed[v])
            s += std::to_string(v) + " " + std::to_string(Graph.posX[v]) + " " + std::to_string(Graph.posY[v]) + "\n";
    return s;
}

// The positions the start-up load gives n vertices.
std::string CirclePositions(ScratchDir& dir, int n)
{
    std::string file = dir.Path("circle.txt");
    WriteTextFile(file, std::to_string(n) + "\n0\n");
    EXPECT_TRUE(ReadHere(file, true));
    return Positions();
}

// ---- round trips ------------------------------------------------------------------------

TEST_F(ConvertTest, OwnFileComesBackByteForByteThroughDotAndGraphml)
{
    for (const Named& g : OwnGraphs()) {
        std::string own = Write("own.txt", g.text);
        for (const char* via : {"via.dot", "via.gv", "via.graphml"}) {
            SCOPED_TRACE(std::string(g.name) + " " + via);
            ToolResult there = Convert({own, via});
            ASSERT_EQ(there.exitCode, 0) << there.err;
            EXPECT_EQ(there.err, "");
            ToolResult back = Convert({via, "back.in"});
            ASSERT_EQ(back.exitCode, 0) << back.err;
            EXPECT_EQ(back.err, "");
            EXPECT_EQ(ReadTextFile(dir.Path("back.in")), g.text);
        }
    }
}

// Corvalen's own file read as the start-up file, on the circle, and written with positions.
TEST_F(ConvertTest, StartupReadingPutsTheVerticesOnTheCircle)
{
    std::string own = Write("start.txt", "4\n2\n1 2 5\n3 4 6\n");
    ToolResult r = Convert({"--startup", own, "out.txt"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    std::string circle = CirclePositions(dir, 4);
    EXPECT_EQ(ReadTextFile(dir.Path("out.txt")), "4\n2\n1 2 5\n3 4 6\n" + circle);
    // Without --startup the same file lacks the positions "Citire" needs.
    r = Convert({own, "out2.txt"});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_NE(r.err.find("[Citire fisier]"), std::string::npos) << r.err;
    EXPECT_FALSE(Exists(dir.Path("out2.txt")));
}

// ---- Graphviz draws the DOT ------------------------------------------------------------

struct Drawn {
    double x, y;   // points, y upwards
};

// "node NAME X Y ..." lines of Graphviz's plain output, in inches to five digits.
std::map<std::string, Drawn> PlainNodes(const std::string& plain, int* edges)
{
    std::map<std::string, Drawn> nodes;
    std::istringstream lines(plain);
    std::string line;
    *edges = 0;
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        std::string kind, name;
        double x, y;
        words >> kind;
        if (kind == "edge")
            ++*edges;
        if (kind == "node" && words >> name >> x >> y)
            nodes[name] = {x * 72, y * 72};
    }
    return nodes;
}

// Each node group of Graphviz's SVG: its title and its ellipse's centre (the SVG's y is the
// negated graph y).
std::map<std::string, Drawn> SvgNodes(const std::string& svg)
{
    std::map<std::string, Drawn> nodes;
    QXmlStreamReader xml(QByteArray::fromStdString(svg));
    bool inNode = false;
    std::string title;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (xml.name() == QLatin1String("g")) {
            inNode = xml.attributes().value("class") == QLatin1String("node");
        } else if (inNode && xml.name() == QLatin1String("title")) {
            title = xml.readElementText().toStdString();
        } else if (inNode && xml.name() == QLatin1String("ellipse")) {
            nodes[title] = {xml.attributes().value("cx").toDouble(), -xml.attributes().value("cy").toDouble()};
        }
    }
    EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    return nodes;
}

TEST_F(ConvertTest, GraphvizDrawsTheVerticesWhereCorvalenHasThem)
{
    for (const Named& g : {OwnGraphs()[0], OwnGraphs()[1], Named{"mixed", MIXED}}) {
        SCOPED_TRACE(g.name);
        std::string own = Write("own.txt", g.text);
        ToolResult r = Convert({own, "graph.dot"});
        ASSERT_EQ(r.exitCode, 0) << r.err;
        ASSERT_TRUE(ReadHere(own, false));
        int live = Graph.slotCount - Graph.removedCount;

        ToolResult neato = RunProgram("neato", {"-n", "-Tplain", dir.Path("graph.dot")});
        ASSERT_EQ(neato.exitCode, 0) << neato.err;
        EXPECT_EQ(neato.err, "");
        int edges;
        std::map<std::string, Drawn> plain = PlainNodes(neato.out, &edges);
        EXPECT_EQ(edges, Graph.arcCount);
        ToolResult dot = RunProgram("dot", {"-Tsvg", dir.Path("graph.dot")});
        ASSERT_EQ(dot.exitCode, 0) << dot.err;
        EXPECT_EQ(dot.err, "");
        std::map<std::string, Drawn> svg = SvgNodes(dot.out);

        EXPECT_EQ((int)plain.size(), live);
        EXPECT_EQ((int)svg.size(), live);
        for (int v = 1; v <= Graph.slotCount; v++) {
            if (Graph.removed[v])
                continue;
            std::string name = std::to_string(v);
            ASSERT_TRUE(plain.count(name) && svg.count(name)) << name;
            EXPECT_NEAR(plain[name].x, Graph.posX[v], 0.05) << name;
            EXPECT_NEAR(plain[name].y, 650 - Graph.posY[v], 0.05) << name;
            EXPECT_NEAR(svg[name].x, Graph.posX[v], 0.01) << name;
            EXPECT_NEAR(svg[name].y, 650 - Graph.posY[v], 0.01) << name;
        }
    }
}

// ---- reading other tools' files --------------------------------------------------------

enum Placement { PlacedAsGiven, OnTheCircle, ScaledIntoArea };

struct FixtureCase {
    const char* file;
    int slotCount;
    std::string arcs;
    Placement placement;
    std::string positions;            // when placed as given
    std::vector<std::string> notes;   // each a part of standard error
};

TEST_F(ConvertTest, FilesAsOtherToolsWriteThemAreRead)
{
    std::vector<FixtureCase> cases = {
        // Nodes numbered as first named, in clusters or not; weight before cost before label;
        // "70 km" as a label is passed over for the weight 7.
        {"roads.dot", 4, "1 2 3\n1 4 1\n2 3 4\n2 4 2\n3 1 5\n4 3 7\n", OnTheCircle, "",
         {"nota: 1 arc fara cost primeste costul 1: Arad -> Deva"}},
        // Graphviz's own layout in points, y upwards, inside the area: kept, y turned down.
        {"laid-out.dot", 3, "1 2 4\n2 3 1\n3 1 6\n", PlacedAsGiven, "1 27 486\n2 27 559\n3 58 632\n",
         {"nota: 1 arc fara cost primeste costul 1: b -> c"}},
        // Shape geometry: the centres; yEd's edge labels as costs.
        {"shapes.graphml", 3, "1 2 12\n2 3 8\n3 1 1\n", PlacedAsGiven, "1 100 100\n2 400 150\n3 200 400\n",
         {"nota: 1 arc fara cost primeste costul 1: n2 -> n0"}},
        // Ids from 0: numbered in order. Undirected edges both ways, one edge directed; the
        // weight key's default for the edge without data; positions outside the area scaled.
        {"network.graphml", 4, "1 2 3\n2 1 3\n2 3 5\n3 2 5\n3 4 2\n", ScaledIntoArea, "",
         {"nota: graful are muchii neorientate"}},
    };
    for (const FixtureCase& c : cases) {
        SCOPED_TRACE(c.file);
        std::string err;
        ConvertAndRead(FIXTURES + c.file, &err);
        if (HasFatalFailure())
            return;
        EXPECT_EQ(Graph.slotCount, c.slotCount);
        EXPECT_EQ(Graph.removedCount, 0);
        EXPECT_EQ(Arcs(), c.arcs);
        for (const std::string& note : c.notes)
            EXPECT_NE(err.find("corvalen-convert: " + note), std::string::npos) << err;
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), (long)c.notes.size()) << err;
        if (c.placement == PlacedAsGiven) {
            EXPECT_EQ(Positions(), c.positions);
        } else if (c.placement == OnTheCircle) {
            std::string read = Positions();
            EXPECT_EQ(read, CirclePositions(dir, c.slotCount));
        } else {
            // network.graphml spans x -400..400 and y -100..300: the width fills the area
            // within its margin, and the height takes the same scale.
            EXPECT_EQ(Graph.posX[1], 30);
            EXPECT_EQ(Graph.posX[2], 740);
            double scale = (740 - 30) / 800.0;
            EXPECT_EQ(Graph.posY[1], Graph.posY[2]);
            EXPECT_NEAR(Graph.posX[3], 30 + 400 * scale, 1);
            EXPECT_NEAR(Graph.posY[3] - Graph.posY[1], 400 * scale, 1);
            EXPECT_NEAR(Graph.posY[4] - Graph.posY[1], 200 * scale, 1);
            // Centred up and down in the area.
            EXPECT_NEAR(Graph.posY[1] + Graph.posY[3], 650, 2);
        }
    }
}

// Ids that are all Corvalen's numbers are kept, with their holes; any other id numbers the
// vertices in the file's order.
TEST_F(ConvertTest, CorvalensOwnNumbersAreKept)
{
    struct Case {
        const char* name;
        const char* file;
        const char* text;
        int slotCount;
        const char* live;   // the live vertices
        const char* arcs;
    } cases[] = {
        {"holes", "g.dot", "digraph { 5 -> 2 [weight=4]; 3; }", 5, "2 3 5", "5 2 4\n"},
        {"holes up to the slot count", "g.dot", "digraph { graph [slots=8]; 5 -> 2 [weight=4]; 3; }", 8, "2 3 5",
         "5 2 4\n"},
        {"a slot count below the numbers is passed over", "g.dot", "digraph { graph [slots=2]; 5 -> 2 [weight=4]; }",
         5, "2 5", "5 2 4\n"},
        {"a leading zero", "g.dot", "digraph { 5 -> 02 [weight=4]; 3; }", 3, "1 2 3", "1 2 4\n"},
        {"zero", "g.dot", "digraph { 5 -> 0 [weight=4]; }", 2, "1 2", "1 2 4\n"},
        {"above 99", "g.dot", "digraph { 5 -> 100 [weight=4]; }", 2, "1 2", "1 2 4\n"},
        {"GraphML ids", "g.graphml",
         "<graphml><key id=\"w\" for=\"edge\" attr.name=\"cost\"/><graph edgedefault=\"directed\">"
         "<node id=\"4\"/><node id=\"9\"/><edge source=\"9\" target=\"4\"><data key=\"w\">3</data></edge>"
         "</graph></graphml>",
         9, "4 9", "9 4 3\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ConvertAndRead(Write(c.file, c.text));
        if (HasFatalFailure())
            return;
        EXPECT_EQ(Graph.slotCount, c.slotCount);
        std::string live;
        for (int v = 1; v <= Graph.slotCount; v++)
            if (!Graph.removed[v])
                live += (live.empty() ? "" : " ") + std::to_string(v);
        EXPECT_EQ(live, c.live);
        EXPECT_EQ(Arcs(), c.arcs);
    }
}

TEST_F(ConvertTest, PositionsAreKeptScaledOrLaidOutOnTheCircle)
{
    // 42 vertices without positions: the start-up circle, whose vertex 8 needs its precision.
    std::string many = "digraph {";
    for (int v = 1; v <= 42; v++)
        many += " n" + std::to_string(v) + ";";
    many += " }";
    ConvertAndRead(Write("many.dot", many));
    EXPECT_EQ(Positions(), CirclePositions(dir, 42));

    // The area's corners are in it.
    ConvertAndRead(Write("corners.dot", "digraph { a [pos=\"0,0\"]; b [pos=\"770,650\"]; }"));
    EXPECT_EQ(Positions(), "1 0 650\n2 770 0\n");
    // Fractions are truncated as every pixel is.
    ConvertAndRead(Write("fractions.graphml", "<graphml><key id=\"a\" for=\"node\" attr.name=\"X\"/>"
                                              "<key id=\"b\" for=\"node\" attr.name=\"Y\"/><graph>"
                                              "<node id=\"p\"><data key=\"a\">10.9</data><data key=\"b\">20.5</data></node>"
                                              "</graph></graphml>"));
    EXPECT_EQ(Positions(), "1 10 20\n");

    // One pixel outside: the whole graph is scaled, a tall graph by its height.
    ConvertAndRead(Write("tall.dot", "digraph { a [pos=\"100,-1\"]; b [pos=\"100,1999\"]; c [pos=\"200,999\"]; }"));
    EXPECT_EQ(Graph.posY[2], 30);
    EXPECT_EQ(Graph.posY[1], 620);
    EXPECT_EQ(Graph.posX[1], Graph.posX[2]);
    EXPECT_NEAR(Graph.posX[3] - Graph.posX[1], 100 * 590 / 2000.0, 1);
    EXPECT_NEAR(Graph.posX[1] + Graph.posX[3], 770, 2);   // centred across
    // A single vertex outside goes to the middle of the area.
    ConvertAndRead(Write("far.graphml", "<graphml><key id=\"x\" for=\"node\" attr.name=\"x\"/>"
                                        "<key id=\"y\" for=\"node\" attr.name=\"y\"/><graph>"
                                        "<node id=\"a\"><data key=\"x\">-5000</data><data key=\"y\">9000</data></node>"
                                        "</graph></graphml>"));
    EXPECT_EQ(Positions(), "1 385 325\n");

    // Some vertices placed, some not: all on the circle, and the tool says so.
    std::string err;
    ConvertAndRead(Write("partial.dot", "digraph { a [pos=\"10,10\"]; b; c; }"), &err);
    EXPECT_EQ(Positions(), CirclePositions(dir, 3));
    EXPECT_NE(err.find("nota: doar 1 din 3 varfuri au pozitie"), std::string::npos) << err;
}

TEST_F(ConvertTest, UndirectedEdgesGiveAnArcEachWay)
{
    struct Case {
        const char* name;
        const char* file;
        const char* text;
        const char* arcs;
    } cases[] = {
        {"DOT graph", "u.dot", "graph { a -- b [weight=2]; b -- c [label=9]; }", "1 2 2\n2 1 2\n2 3 9\n3 2 9\n"},
        {"GraphML edge in a directed graph", "u.graphml",
         "<graphml><key id=\"w\" for=\"edge\" attr.name=\"weight\"/><graph edgedefault=\"directed\">"
         "<node id=\"a\"/><node id=\"b\"/><node id=\"c\"/>"
         "<edge source=\"a\" target=\"b\" directed=\"false\"><data key=\"w\">4</data></edge>"
         "<edge source=\"b\" target=\"c\"><data key=\"w\">6</data></edge></graph></graphml>",
         "1 2 4\n2 1 4\n2 3 6\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string err;
        ConvertAndRead(Write(c.file, c.text), &err);
        EXPECT_EQ(Arcs(), c.arcs);
        EXPECT_EQ(err, "corvalen-convert: nota: graful are muchii neorientate: fiecare muchie da doua arce, cate unul in "
                       "fiecare sens\n");
    }
    // The same edge twice with one cost is one edge, said once; a directed arc repeated too.
    std::string err;
    ConvertAndRead(Write("twice.dot", "graph { a -- b [weight=2]; b -- a [weight=2]; }"), &err);
    EXPECT_EQ(Arcs(), "1 2 2\n2 1 2\n");
    EXPECT_NE(err.find("nota: 1 arc sau muchie se repeta cu acelasi cost si se pastreaza o data: b -- a\n"),
              std::string::npos)
        << err;
    ConvertAndRead(Write("again.dot", "digraph { a -> b [weight=2]; a -> b [weight=2.0]; }"), &err);
    EXPECT_EQ(Arcs(), "1 2 2\n");
    EXPECT_EQ(err, "corvalen-convert: nota: 1 arc sau muchie se repeta cu acelasi cost si se pastreaza o data: a -> b\n");
}

// The greatest cost, and costs written as whole numbers in other ways.
TEST_F(ConvertTest, CostsAreWholeNumbersInRange)
{
    ConvertAndRead(Write("c.dot", "digraph { a -> b [weight=1073741822]; b -> a [cost=\" 7 \"]; a -> c [label=\"+3\"];"
                                  " c -> a [weight=\"12.000\"]; }"));
    EXPECT_EQ(Arcs(), "1 2 1073741822\n1 3 3\n2 1 7\n3 1 12\n");
}

TEST_F(ConvertTest, GraphsCorvalenCannotHoldAreRefused)
{
    std::string hundred = "digraph {";
    for (int v = 0; v < 100; v++)
        hundred += " v" + std::to_string(v) + ";";
    hundred += " }";
    struct Case {
        const char* name;
        const char* file;
        std::string text;
        const char* reason;
    } cases[] = {
        {"100 vertices", "big.dot", hundred, "graful are 100 de varfuri; Corvalen primeste cel mult 99"},
        {"a loop", "loop.dot", "digraph { a -> b; b -> b [weight=2]; }", "bucla la varful b: Corvalen nu are bucle"},
        {"an undirected loop", "loop.graphml",
         "<graphml><graph edgedefault=\"undirected\"><node id=\"a\"/><edge source=\"a\" target=\"a\"/></graph></graphml>",
         "bucla la varful a"},
        {"two costs", "two.dot", "digraph { a -> b [weight=2]; a -> b [weight=3]; }",
         "doua arce a -> b au costuri diferite: 2 si 3"},
        {"two costs one way round", "two.graphml",
         "<graphml><key id=\"w\" for=\"edge\" attr.name=\"weight\"/><graph edgedefault=\"undirected\">"
         "<node id=\"a\"/><node id=\"b\"/><edge source=\"a\" target=\"b\"><data key=\"w\">1</data></edge>"
         "<edge source=\"b\" target=\"a\" directed=\"true\"><data key=\"w\">5</data></edge></graph></graphml>",
         "doua arce b -> a au costuri diferite: 1 si 5"},
        {"cost 0", "zero.dot", "digraph { a -> b [weight=0]; }", "arcul a -> b: costul 0 nu este intre 1 si 1073741822"},
        {"cost NO_ARC", "big.gv", "digraph { a -> b [cost=1073741823]; }", "costul 1073741823 nu este intre 1 si"},
        {"a negative cost", "neg.dot", "digraph { a -> b [label=-4]; }", "costul -4 nu este intre 1 si"},
        {"a huge cost", "huge.dot", "digraph { a -> b [weight=99999999999999999999]; }",
         "costul 99999999999999999999 nu este intre 1 si"},
        {"a fraction", "frac.dot", "digraph { a -> b [weight=2.5]; }", "arcul a -> b: costul \"2.5\" nu este un numar intreg"},
        {"a word", "word.graphml",
         "<graphml><key id=\"l\" for=\"edge\" attr.name=\"label\"/><graph><node id=\"a\"/><node id=\"b\"/>"
         "<edge source=\"a\" target=\"b\"><data key=\"l\">road</data></edge></graph></graphml>",
         "costul \"road\" nu este un numar intreg"},
        {"DOT syntax", "bad.dot", "digraph { a -> ; }", "fisierul DOT este gresit: Error: syntax error in line 1"},
        {"an empty DOT file", "empty.dot", "", "fisierul DOT nu contine niciun graf"},
        {"two DOT graphs", "twice.dot", "digraph { a } digraph { b }", "contine mai multe grafuri"},
        {"a DOT position", "pos.dot", "digraph { a [pos=\"1,x\"]; }", "varful a: pozitia \"1,x\" nu este de forma x,y"},
        {"unclosed XML", "bad.graphml", "<graphml><graph><node id=\"a\"></graph></graphml>",
         "fisierul GraphML este gresit la linia 1"},
        {"not GraphML", "other.graphml", "<svg/>", "elementul de baza este <svg>, nu <graphml>"},
        {"no graph", "nograph.graphml", "<graphml></graphml>", "nu contine niciun <graph>"},
        {"an unknown end", "end.graphml", "<graphml><graph><node id=\"a\"/><edge source=\"a\" target=\"b\"/></graph></graphml>",
         "muchia a b duce la un varf care nu exista"},
        {"a node twice", "dup.graphml", "<graphml><graph><node id=\"a\"/><node id=\"a\"/></graph></graphml>",
         "varful a apare de doua ori"},
        {"a hyperedge", "hyper.graphml",
         "<graphml><graph><node id=\"a\"/><hyperedge><endpoint node=\"a\"/></hyperedge></graph></graphml>",
         "Corvalen nu are hipermuchii"},
        {"a position that is no number", "posg.graphml",
         "<graphml><key id=\"x\" for=\"node\" attr.name=\"x\"/><key id=\"y\" for=\"node\" attr.name=\"y\"/><graph>"
         "<node id=\"a\"><data key=\"x\">1</data><data key=\"y\">up</data></node></graph></graphml>",
         "pozitia varfului a nu este numerica"},
        {"a missing file", "missing.dot", "", "fisierul nu poate fi deschis"},
        {"a folder", "folder.graphml", "", "nu este un fisier obisnuit"},
        {"too large", "large.dot", std::string(MAX_GRAPH_FILE_BYTES + 1, ' '), "fisierul este prea mare pentru un graf"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string in = dir.Path(c.file);
        if (std::string(c.name) == "a folder")
            ASSERT_EQ(mkdir(in.c_str(), 0700), 0);
        else if (std::string(c.name) != "a missing file")
            WriteTextFile(in, c.text);
        ToolResult r = Convert({in, "out.txt"});
        EXPECT_EQ(r.exitCode, 2);
        EXPECT_EQ(r.err.rfind("corvalen-convert: ", 0), 0u) << r.err;
        EXPECT_NE(r.err.find(c.reason), std::string::npos) << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        EXPECT_FALSE(Exists(dir.Path("out.txt")));
    }
}

TEST_F(ConvertTest, CommandLine)
{
    ToolResult help = Convert({"--help"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_EQ(help.out.rfind("Utilizare: corvalen-convert", 0), 0u) << help.out;
    EXPECT_NE(help.out.find(".graphml"), std::string::npos);
    ToolResult version = Convert({"--version"});
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_EQ(version.out, std::string("corvalen-convert (Corvalen) ") + PROJECT_VERSION + "\n");

    std::string own = Write("g.txt", REMOVED);
    struct Case {
        std::vector<std::string> args;
        const char* problem;
    } cases[] = {
        {{}, "cere INTRARE si IESIRE"},
        {{own}, "cere INTRARE si IESIRE"},
        {{own, "a.dot", "b.dot"}, "cere INTRARE si IESIRE"},
        {{"--scale", own, "a.dot"}, "optiune necunoscuta: --scale"},
        {{own, "a.png"}, "IESIRE se termina in"},
        {{dir.Path("g.xml"), "a.dot"}, "INTRARE se termina in"},
        {{dir.Path("g.tikz"), "a.dot"}, "TikZ se poate doar scrie"},
        {{"--startup", dir.Path("g.dot"), "a.txt"}, "--startup se aplica doar formatului propriu"},
    };
    for (const Case& c : cases) {
        ToolResult r = Convert(c.args);
        EXPECT_EQ(r.exitCode, 1) << c.problem;
        EXPECT_NE(r.err.find(c.problem), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("Utilizare: corvalen-convert"), std::string::npos) << r.err;
    }
    // Extensions in any letter case; "--" before a name that starts with a dash.
    Write("-g.TXT", REMOVED);
    ToolResult r = Convert({"--", "-g.TXT", "G.DOT"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(ReadTextFile(dir.Path("G.DOT")).find("digraph"), std::string::npos);
    // An output that cannot be written.
    r = Convert({own, dir.Path("no/such/folder/a.dot")});
    EXPECT_EQ(r.exitCode, 3);
    EXPECT_NE(r.err.find("iesirea nu a putut fi scrisa"), std::string::npos) << r.err;
    r = Convert({own, dir.Path("no/such/folder/a.txt")});
    EXPECT_EQ(r.exitCode, 3);
    EXPECT_NE(r.err.find("Graful nu a putut fi scris"), std::string::npos) << r.err;
}

// ---- TikZ -------------------------------------------------------------------------------

// The test sheet: a page of the graph area's size, the picture at its top-left corner with
// its bounding box set to the area, so that one big point of the picture is one pixel at 72 dpi.
const char SHEET[] =
    "\\documentclass{article}\n"
    "\\usepackage{tikz}\n"
    "\\paperwidth=770bp \\paperheight=650bp \\textwidth=770bp \\textheight=650bp\n"
    "\\hoffset=-1in \\voffset=-1in \\oddsidemargin=0pt \\topmargin=0pt \\headheight=0pt \\headsep=0pt\n"
    "\\topskip=0pt \\parindent=0pt \\pagestyle{empty}\n"
    "\\tikzset{every picture/.style={execute at end picture={\\pgfresetboundingbox\n"
    "  \\path (0,0) rectangle (770bp,-650bp);}}}\n"
    "\\begin{document}\n"
    "\\input{graph.tikz}\n"
    "\\end{document}\n";

enum Ink { NoInk, InkBlack, InkRed };

// The ink of a pixel: the nearest of the paint's colours, white and the window's grey unlinked.
Ink InkOf(QRgb p)
{
    static const struct {
        QRgb colour;
        Ink ink;
    } PALETTE[] = {{qRgb(255, 255, 255), NoInk}, {qRgb(200, 200, 200), NoInk}, {qRgb(0, 0, 0), InkBlack},
                   {qRgb(255, 0, 0), InkRed}};
    Ink best = NoInk;
    long bestDistance = -1;
    for (const auto& c : PALETTE) {
        long dr = qRed(p) - qRed(c.colour), dg = qGreen(p) - qGreen(c.colour), db = qBlue(p) - qBlue(c.colour);
        long d = dr * dr + dg * dg + db * db;
        if (bestDistance < 0 || d < bestDistance) {
            best = c.ink;
            bestDistance = d;
        }
    }
    return best;
}

// Left of the separator, which belongs to the window and not to the graph.
const int GRAPH_COLUMNS = 765;

struct InkMatch {
    long inked = 0;     // inked pixels of a
    long matched = 0;   // of them, those with a pixel of the same ink in b within 2 pixels
    double Share() const { return inked ? (double)matched / inked : 0; }
};

InkMatch Match(const QImage& a, const QImage& b)
{
    InkMatch m;
    for (int y = 0; y < a.height(); y++)
        for (int x = 0; x < GRAPH_COLUMNS; x++) {
            Ink ink = InkOf(a.pixel(x, y));
            if (ink == NoInk)
                continue;
            m.inked++;
            bool found = false;
            for (int dy = -2; dy <= 2 && !found; dy++)
                for (int dx = -2; dx <= 2 && !found; dx++) {
                    int bx = x + dx, by = y + dy;
                    found = bx >= 0 && by >= 0 && bx < b.width() && by < b.height() && InkOf(b.pixel(bx, by)) == ink;
                }
            m.matched += found;
        }
    return m;
}

class TikzTest : public ConvertTest {
protected:
    // The TikZ picture of the graph file compiled and rendered at 72 dpi.
    QImage TikzImage(const std::string& own, std::string* tikz)
    {
        ToolResult r = Convert({own, "graph.tikz"});
        EXPECT_EQ(r.exitCode, 0) << r.err;
        *tikz = ReadTextFile(dir.Path("graph.tikz"));
        WriteTextFile(dir.Path("sheet.tex"), SHEET);
        ToolResult latex = RunProgram("pdflatex", {"-interaction=nonstopmode", "-halt-on-error", "sheet.tex"}, dir.Dir());
        EXPECT_EQ(latex.exitCode, 0) << latex.out;
        // No font substituted, no box too wide.
        std::string log = ReadTextFile(dir.Path("sheet.log"));
        EXPECT_EQ(log.find("Font shape"), std::string::npos) << log;
        EXPECT_EQ(log.find("Overfull"), std::string::npos) << log;
        ToolResult render = RunProgram("pdftoppm", {"-r", "72", "-png", "-singlefile", "sheet.pdf", "tikz"}, dir.Dir());
        EXPECT_EQ(render.exitCode, 0) << render.err;
        return QImage(QString::fromStdString(dir.Path("tikz.png"))).convertToFormat(QImage::Format_RGB32);
    }
    QImage PictureImage(const std::string& own)
    {
        ToolResult r = RunTool(PICTURE_TOOL, {own, dir.Path("picture.png")});
        EXPECT_EQ(r.exitCode, 0) << r.err;
        return QImage(QString::fromStdString(dir.Path("picture.png"))).convertToFormat(QImage::Format_RGB32);
    }
};

TEST_F(TikzTest, PictureDrawsTheGraphAsTheWindowDoes)
{
    std::vector<Named> graphs = {OwnGraphs()[0], {"mixed", MIXED}, OwnGraphs()[1]};
    for (const Named& g : graphs) {
        SCOPED_TRACE(g.name);
        std::string own = Write("own.txt", g.text);
        std::string tikz;
        QImage drawn = TikzImage(own, &tikz);
        QImage painted = PictureImage(own);
        ASSERT_EQ(drawn.size(), QSize(770, 650));
        ASSERT_EQ(painted.size(), QSize(770, 650));
        InkMatch there = Match(drawn, painted), back = Match(painted, drawn);
        EXPECT_GT(there.inked, 1500);
        EXPECT_GE(there.Share(), 0.95) << there.matched << " of " << there.inked;
        EXPECT_GE(back.Share(), 0.95) << back.matched << " of " << back.inked;
        // Every arc is drawn as an arc of its circle: a body and a tip.
        ASSERT_TRUE(ReadHere(own, false));
        size_t arcs = 0;
        for (size_t at = 0; (at = tikz.find(" arc[start angle=", at)) != std::string::npos; at++)
            arcs++;
        EXPECT_EQ(arcs, 2u * Graph.arcCount);
    }
}

// The comparison tells graphs apart: the picture of one graph is not the drawing of another.
TEST_F(TikzTest, ComparisonTellsOtherGraphsApart)
{
    std::string tikz;
    QImage drawn = TikzImage(Write("sample.txt", Sample()), &tikz);
    QImage painted = PictureImage(Write("mixed.txt", MIXED));
    EXPECT_LT(Match(drawn, painted).Share(), 0.8);
    EXPECT_LT(Match(painted, drawn).Share(), 0.8);
}

// The worked arc from (100, 100) to (300, 100): the circle, start angles and sweeps the arc
// geometry gives it, its label and the discs.
TEST_F(TikzTest, ArcIsWrittenWithItsCircleAndAngles)
{
    ToolResult r = Convert({Write("arc.txt", "2\n1\n1 2 5\n1 100 100\n2 300 100\n"), "arc.tex"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    std::string tikz = ReadTextFile(dir.Path("arc.tex"));
    EXPECT_EQ(tikz.rfind("%", 0), 0u);
    EXPECT_NE(tikz.find("\\begin{tikzpicture}"), std::string::npos);
    for (const char* line : {
             "\\draw[corvalen arc] (100,-100) -- ([shift={(120:200)}]200,-273) arc[start angle=120, delta angle=-43, "
             "radius=200];\n",
             "\\draw[corvalen tip] ([shift={(77:200)}]200,-273) arc[start angle=77, delta angle=-17, radius=200];\n",
             "\\node[corvalen cost] at (200,-73) {5};\n",
             "\\filldraw[corvalen disc] (100,-100) circle[radius=11.5];\n\\node[corvalen number] at (92,-92) {1};\n",
             "\\filldraw[corvalen disc] (300,-100) circle[radius=11.5];\n\\node[corvalen number] at (292,-92) {2};\n",
         })
        EXPECT_NE(tikz.find(line), std::string::npos) << line << "\n" << tikz;
    EXPECT_EQ(tikz.substr(tikz.size() - 18), "\\end{tikzpicture}\n");
}

}   // namespace
