// Routing in-process on the offscreen platform: mouse presses delivered to the widgets the
// layer made (so the layer's own WM_PARENTNOTIFY, radio checking and pass-through take part),
// messages sent straight to the window for the region test and the command ids, and every
// message box answered by the test, which notes where each box stood.
#include <gtest/gtest.h>

#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QWidget>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "app/Shell.h"
#include "tests/app/ShellTestSupport.h"
#include "draw/PaintGraph.h"
#include "graph/GraphStore.h"
#include "io/GraphFiles.h"
#include "tests/support/Invariants.h"
#include "tests/support/RecordingEffects.h"

namespace {

int ArgCount = 1;
char ArgName[] = "app_routing_test";
char* Args[] = {ArgName, nullptr};

struct Box {
    std::string text;
    std::string caption;
    RECT rect;        // the box, when the responder saw it
    RECT ownerRect;   // the main window at that moment
    bool ownedByMain;
};

struct Responder {
    std::vector<Box> boxes;
    std::vector<int> answers;   // answer of box i; IDOK past the end
};

Responder Boxes;

int Answer(HWND box, const char* text, const char* caption, void*)
{
    Box seen;
    seen.text = text;
    seen.caption = caption;
    GetWindowRect(box, &seen.rect);
    GetWindowRect(MainWindow, &seen.ownerRect);
    seen.ownedByMain = GetWindow(box, GW_OWNER) == MainWindow;
    size_t i = Boxes.boxes.size();
    Boxes.boxes.push_back(seen);
    return i < Boxes.answers.size() ? Boxes.answers[i] : IDOK;
}

QWidget* WidgetOf(HWND h)
{
    return static_cast<QWidget*>(W32Widget(h));
}

std::string StatusPart(int part)
{
    QList<QLabel*> parts = WidgetOf(StatusBar)->findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly);
    return part < parts.size() ? parts[part]->text().toLatin1().toStdString() : "<no part>";
}

bool ProcessingEnabled(HWND control)
{
    return WidgetOf(control)->isEnabled();
}

HWND const* PROCESSING[] = {&DijkstraButton, &RoyFloydButton, &CostLabel, &CostEdit, &StartLabel, &StartVertexEdit};

// All six share one state after every routing step; -1 when they differ.
int ProcessingState()
{
    int state = ProcessingEnabled(*PROCESSING[0]);
    for (HWND const* h : PROCESSING)
        if (ProcessingEnabled(*h) != (state != 0))
            return -1;
    return state;
}

int CheckedRadio()
{
    int checked = 0;
    for (int id = 101; id <= 107; id++)
        if (IsDlgButtonChecked(ActionGroup, id) == BST_CHECKED)
            checked = checked ? -1 : id;
    return checked;
}

// A real press and release at a point of the main window's client area, delivered to the
// widget that lies there, as the mouse would.
void Press(int x, int y, Qt::MouseButton button = Qt::LeftButton)
{
    QWidget* client = WidgetOf(MainWindow);
    QPoint at(x, y);
    QWidget* target = client->childAt(at);
    if (!target)
        target = client;
    QPoint local = target->mapFrom(client, at);
    QTest::mousePress(target, button, Qt::NoModifier, local);
    QTest::mouseRelease(target, button, Qt::NoModifier, local);
    W32ProcessEvents();
}

QPoint RadioCentre(int id)
{
    return QPoint(806 + 40, 15 + 20 * (id - 100) + 10);
}

void PressRadio(int id, Qt::MouseButton button = Qt::LeftButton)
{
    QPoint c = RadioCentre(id);
    Press(c.x(), c.y(), button);
}

void TypeInto(HWND edit, const char* text)
{
    QWidget* widget = WidgetOf(edit);
    QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, QPoint(3, 3));
    QTest::keyClick(widget, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(widget, text);
    W32ProcessEvents();
}

class RoutingTest : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        OpenMainWindowForTest(&ArgCount, Args);
        DrawingArea = {0, 0, DRAWING_AREA_WIDTH, DRAWING_AREA_HEIGHT};
        CreatePaintTools();
        W32SetMessageBoxResponder(Answer, nullptr);
        W32ProcessEvents();
    }

    // Three live vertices, arcs 1 -> 2 (5), 2 -> 3 (1), 1 -> 3 (9); start mode, fields at start.
    void SetUp() override
    {
        ResetGraph();
        AddTestVertex(100, 100);
        AddTestVertex(300, 100);
        AddTestVertex(300, 300);
        AddTestArc(1, 2, 5);
        AddTestArc(2, 3, 1);
        AddTestArc(1, 3, 9);
        CheckRadioButton(ActionGroup, 101, 107, 107);
        SetProcessingEnabled(TRUE);
        SendMessageA(StatusBar, SB_SETTEXTA, 1, (LPARAM) "start");
        SetWindowTextForTest(CostEdit, "0");
        SetWindowTextForTest(StartVertexEdit, "0");
        SetWindowTextForTest(FileNameEdit, "Corvalen.in");
        Boxes = Responder();
    }

    static void SetWindowTextForTest(HWND edit, const char* text)
    {
        TypeInto(edit, text);
    }

    std::vector<std::string> Captions() const
    {
        std::vector<std::string> captions;
        for (const Box& b : Boxes.boxes)
            captions.push_back(b.caption);
        return captions;
    }
};

// Every mode radio, pressed with the left button: its prompt, the processing controls
// enabled for 107 only, the half-done selection dropped, and the radio checked afterwards.
TEST_F(RoutingTest, ModePressesSetPromptControlsAndSelection)
{
    struct Case {
        int id;
        const char* prompt;
        int mode;
    } cases[] = {
        {101, " Marcati pozitia noului varf intr-o zona libera", 1},
        {102, " Selectati varful pe care doriti sa-l eliminati ", 2},
        {103, " Selectati varful pentru care doriti gradul ", 3},
        {104, " Selectati varful pe care doriti sa-l deplasati ", 4},
        {105, " Selectati extremitatea initiala ", 5},
        {106, " Selectati extremitatea initiala ", 6},
        {107, " ", 0},
        {103, " Selectati varful pentru care doriti gradul ", 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        Graph.firstSelected = 1;
        Graph.secondSelected = 2;
        SetProcessingEnabled(c.id != 107);   // the opposite of what the press gives
        PressRadio(c.id);
        EXPECT_EQ(StatusPart(1), c.prompt);
        EXPECT_EQ(ProcessingState(), c.id == 107 ? 1 : 0);
        EXPECT_EQ(Graph.firstSelected, 0);
        EXPECT_EQ(Graph.secondSelected, 0);
        EXPECT_EQ(CheckedRadio(), c.id);
        EXPECT_EQ(ReadActionMode(ActionGroup), c.mode);
    }
    EXPECT_TRUE(Boxes.boxes.empty());
}

// Once 103 is checked, the next press in the graph runs the degree command.
TEST_F(RoutingTest, PressInTheGraphRunsTheCheckedModesCommand)
{
    PressRadio(103);
    Press(300, 100);
    ASSERT_EQ(Boxes.boxes.size(), 1u);
    EXPECT_EQ(Boxes.boxes[0].text, "Gradul varfului 2 este 2\nGradul exterior este 1 iar interior 1");
    EXPECT_EQ(Boxes.boxes[0].caption, "Grad varf");
    EXPECT_TRUE(Boxes.boxes[0].ownedByMain);
    EXPECT_EQ(Graph.clickX, 300);
    EXPECT_EQ(Graph.clickY, 100);
    EXPECT_EQ(Graph.firstSelected, 0);
}

// In the start mode a press stores the point and nothing else happens.
TEST_F(RoutingTest, PressInTheStartModeOnlyStoresThePoint)
{
    GraphStore before = Graph;
    Press(400, 500);
    EXPECT_EQ(Graph.clickX, 400);
    EXPECT_EQ(Graph.clickY, 500);
    Graph.clickX = before.clickX;
    Graph.clickY = before.clickY;
    EXPECT_EQ(GraphDifferences(before, Graph), "");
    EXPECT_TRUE(Boxes.boxes.empty());
    EXPECT_EQ(StatusPart(1), "start");
}

// A right press on a radio is a mode press like a left one, but the checked radio (and so
// the mode) stays; so does a left press released outside the radio.
TEST_F(RoutingTest, PressesThatDoNotCheckTheRadioStillCountAsModePresses)
{
    PressRadio(101);
    Graph.firstSelected = 2;
    PressRadio(104, Qt::RightButton);
    EXPECT_EQ(StatusPart(1), " Selectati varful pe care doriti sa-l deplasati ");
    EXPECT_EQ(ProcessingState(), 0);
    EXPECT_EQ(Graph.firstSelected, 0);
    EXPECT_EQ(CheckedRadio(), 101);
    EXPECT_EQ(ReadActionMode(ActionGroup), 1);

    PressRadio(107, Qt::RightButton);
    EXPECT_EQ(ProcessingState(), 1) << "a right press on 107 enables the processing controls too";
    EXPECT_EQ(CheckedRadio(), 101);

    QWidget* radio = WidgetOf(ModeRadio[5]);   // 106
    QTest::mousePress(radio, Qt::LeftButton, Qt::NoModifier, QPoint(20, 10));
    QTest::mouseRelease(radio, Qt::LeftButton, Qt::NoModifier, QPoint(20, 300));
    W32ProcessEvents();
    EXPECT_EQ(StatusPart(1), " Selectati extremitatea initiala ");
    EXPECT_EQ(ProcessingState(), 0);
    EXPECT_EQ(CheckedRadio(), 101);
    EXPECT_TRUE(Boxes.boxes.empty());
}

// WM_PARENTNOTIFY sent straight to the window: only points with x > 754 and y <= 200 count;
// of those, a point on no radio is a quiet mode press (controls off, selection dropped,
// prompt kept). The halves of lParam are unsigned and wParam is never looked at.
TEST_F(RoutingTest, ParentNotifyRegionTest)
{
    struct Case {
        int x, y;
        WPARAM wParam;
        bool taken;          // passes the region test
        const char* prompt;  // part 1 afterwards
        int enabled;
    } cases[] = {
        {754, 45, WM_LBUTTONDOWN, false, "start", 1},
        {830, 201, WM_LBUTTONDOWN, false, "start", 1},
        {836, 422, WM_LBUTTONDOWN, false, "start", 1},                               // the Dijkstra button
        {755, 45, WM_LBUTTONDOWN, true, "start", 0},                                 // beside the group: id 0
        {830, 200, WM_LBUTTONDOWN, true, "start", 0},                                // below the group: id 0
        {807, 100, WM_LBUTTONDOWN, true, "start", 0},                                // its left frame: id 100
        {880, 22, WM_LBUTTONDOWN, true, "start", 0},                                 // its caption: id 100
        {830, 165, WM_LBUTTONDOWN, true, " ", 1},                                    // radio 107
        {830, 165, 1 /* WM_CREATE: lParam is a handle */, true, " ", 1},
        {830, 45, WM_RBUTTONDOWN, true, " Marcati pozitia noului varf intr-o zona libera", 0},
        {960, 45, WM_LBUTTONDOWN, true, "start", 0},                                 // radio 101, clipped off
        {65535, 45, WM_LBUTTONDOWN, true, "start", 0},
        {830, 65535, WM_LBUTTONDOWN, false, "start", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
        SetUp();
        SetProcessingEnabled(TRUE);
        Graph.firstSelected = 1;
        Graph.secondSelected = 3;
        EXPECT_EQ(SendMessageA(MainWindow, WM_PARENTNOTIFY, c.wParam, MAKELPARAM(c.x, c.y)), 0);
        EXPECT_EQ(StatusPart(1), c.prompt);
        EXPECT_EQ(ProcessingState(), c.enabled);
        EXPECT_EQ(Graph.firstSelected, c.taken ? 0 : 1);
        EXPECT_EQ(Graph.secondSelected, c.taken ? 0 : 3);
        EXPECT_EQ(CheckedRadio(), 107) << "the handler never checks a radio itself";
    }
}

// A press on the group's frame or caption is no mode press: the group lets it through to the
// main window, where it runs the current mode's command (no vertex can be added there).
TEST_F(RoutingTest, PressOnTheGroupFrameRunsTheCurrentCommand)
{
    PressRadio(101);
    for (QPoint at : {QPoint(880, 22), QPoint(807, 100)}) {
        SCOPED_TRACE(at.x());
        Boxes = Responder();
        GraphStore before = Graph;
        Press(at.x(), at.y());
        ASSERT_EQ(Boxes.boxes.size(), 1u);
        EXPECT_EQ(Boxes.boxes[0].text, "Alegeti o zona libera!");
        EXPECT_EQ(Boxes.boxes[0].caption, "Adaugare varf");
        EXPECT_EQ(Graph.clickX, at.x());
        EXPECT_EQ(Graph.clickY, at.y());
        EXPECT_EQ(Graph.slotCount, before.slotCount);
        EXPECT_EQ(StatusPart(1), " Marcati pozitia noului varf intr-o zona libera");
        EXPECT_EQ(ProcessingState(), 0);
        EXPECT_EQ(CheckedRadio(), 101);
    }
}

// The buttons below y = 200 fail the region test (prompt, controls and selection stay) and
// work through WM_COMMAND; read and save work in every mode.
TEST_F(RoutingTest, ButtonsBelowThePanelTopWorkThroughCommands)
{
    Graph.firstSelected = 2;
    Press(886, 422);   // Dijkstra, start field "0"
    Press(810, 580);   // Citire
    Press(955, 580);   // Salvare
    EXPECT_EQ(Captions(), (std::vector<std::string>{"Drumuri optime", "Citire graf", "Salvare graf"}));
    ASSERT_EQ(Boxes.boxes.size(), 3u);
    EXPECT_EQ(Boxes.boxes[0].text, "Varful de start a fost eliminat sau este incorect");
    EXPECT_EQ(Boxes.boxes[1].text, "Fisierul a fost citit la executia aplicatiei");
    EXPECT_EQ(Boxes.boxes[2].text, "Alegeti un nume diferit de fisierul initial!");
    EXPECT_EQ(StatusPart(1), "start");
    EXPECT_EQ(ProcessingState(), 1);
    EXPECT_EQ(Graph.firstSelected, 2);

    PressRadio(102);   // controls off: the file buttons still answer
    Boxes = Responder();
    Press(810, 580);
    Press(886, 422);   // disabled: the press falls through to the window as a remove press
    EXPECT_EQ(Captions(), (std::vector<std::string>{"Citire graf", "Eliminare varf"}));
}

// The second press of a double click runs no command: one vertex, not two.
TEST_F(RoutingTest, DoubleClickAddsOneVertex)
{
    PressRadio(101);
    Press(500, 400);   // the first press, then the second as the double click it becomes
    QTest::mouseDClick(WidgetOf(MainWindow), Qt::LeftButton, Qt::NoModifier, QPoint(500, 400));
    QTest::mouseRelease(WidgetOf(MainWindow), Qt::LeftButton, Qt::NoModifier, QPoint(500, 400));
    W32ProcessEvents();
    EXPECT_EQ(Graph.slotCount, 4);
    EXPECT_EQ(Graph.posX[4], 500);
    EXPECT_TRUE(Boxes.boxes.empty()) << "a second add at the same place would be refused with a box";
}

// A right press in the graph runs nothing, whatever the mode.
TEST_F(RoutingTest, RightPressInTheGraphDoesNothing)
{
    PressRadio(101);
    GraphStore before = Graph;
    Press(500, 500, Qt::RightButton);
    Press(100, 100, Qt::RightButton);
    EXPECT_EQ(GraphDifferences(before, Graph), "");
    EXPECT_TRUE(Boxes.boxes.empty());
}

// Ids other than the four buttons do nothing and answer 0; the high word is never examined.
TEST_F(RoutingTest, CommandIds)
{
    GraphStore before = Graph;
    for (WPARAM wParam : {MAKEWPARAM(7, 0), MAKEWPARAM(0, 0), MAKEWPARAM(0, 0x300), MAKEWPARAM(108, 0)}) {
        EXPECT_EQ(SendMessageA(MainWindow, WM_COMMAND, wParam, 0), 0);
    }
    TypeInto(CostEdit, "12");   // the edit fields' notifications carry id 0
    EXPECT_EQ(GraphDifferences(before, Graph), "");
    EXPECT_TRUE(Boxes.boxes.empty());
    EXPECT_EQ(StatusPart(1), "start");

    EXPECT_EQ(SendMessageA(MainWindow, WM_COMMAND, MAKEWPARAM(5, 0x300), 0), 0);
    EXPECT_EQ(Captions(), std::vector<std::string>{"Drumuri optime"});
}

// A whole arc added as a user would: cost typed in the start mode, then the arc mode.
// The narrow field takes the three digits the command reads.
TEST_F(RoutingTest, AddArcReadsTheTypedCost)
{
    TypeInto(CostEdit, "250");
    PressRadio(105);
    EXPECT_FALSE(ProcessingEnabled(CostEdit));
    Press(300, 300);
    EXPECT_EQ(StatusPart(1), " Selectati extremitatea finala ");
    EXPECT_EQ(Graph.firstSelected, 3);
    Press(100, 100);
    EXPECT_EQ(Graph.cost[3][1], 250);
    EXPECT_EQ(StatusPart(1), " Selectati extremitatea initiala ");
    EXPECT_GRAPH_OK();
    EXPECT_TRUE(Boxes.boxes.empty());
}

// Whether an action asks for the graph area to be repainted: the picture is brought up to
// date, vertex 1 is moved in the record behind the window's back (nothing invalidated), the
// action runs, and the client image shows whether the vertex was drawn again at its new place.
bool Repaints(const std::function<void()>& action)
{
    const char* path = "routing-repaint.png";
    InvalidateRect(MainWindow, nullptr, TRUE);
    EXPECT_TRUE(W32SaveClientImage(MainWindow, path));
    Graph.posX[1] = 150;
    Graph.posY[1] = 450;
    action();
    W32ProcessEvents();
    EXPECT_TRUE(W32SaveClientImage(MainWindow, path));
    QImage image(path);
    remove(path);
    // Inside the new disc, clear of its number: white once drawn there, background before.
    return image.pixel(150 + 6, 450 + 6) == qRgb(255, 255, 255);
}

// The router repaints after every press in the window and every mode press, in the start
// mode too; not for a notification that fails the region test, a double click's second press,
// the walk-throughs' own refusals, a read of the startup file's name, a save or another id.
TEST_F(RoutingTest, RepaintsAfterPressesAndReadsOnly)
{
    struct Case {
        const char* what;
        std::function<void()> action;
        bool repaints;
    } cases[] = {
        {"press in the start mode", [] { Press(600, 500); }, true},
        {"mode press on 103", [] { PressRadio(103); }, true},
        {"mode press on the group's caption row",
         [] { SendMessageA(MainWindow, WM_PARENTNOTIFY, WM_LBUTTONDOWN, MAKELPARAM(880, 22)); }, true},
        {"notification left of the panel",
         [] { SendMessageA(MainWindow, WM_PARENTNOTIFY, WM_LBUTTONDOWN, MAKELPARAM(700, 45)); }, false},
        {"double click's second press",
         [] { SendMessageA(MainWindow, WM_LBUTTONDBLCLK, 0, MAKELPARAM(600, 500)); }, false},
        {"Dijkstra from the start field's 0", [] { Press(886, 422); }, false},
        {"read of the startup file's name", [] { SendMessageA(MainWindow, WM_COMMAND, ID_READ, 0); }, false},
        {"read of a missing file",
         [] {
             TypeInto(FileNameEdit, "lipsa-e.txt");
             SendMessageA(MainWindow, WM_COMMAND, ID_READ, 0);
         },
         true},
        {"save refused", [] { SendMessageA(MainWindow, WM_COMMAND, ID_SAVE, 0); }, false},
        {"id 7", [] { SendMessageA(MainWindow, WM_COMMAND, 7, 0); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        EXPECT_EQ(Repaints(c.action), c.repaints);
    }
}

// A radio press between the two presses of a move drops the pick.
TEST_F(RoutingTest, ModePressDropsAHalfDoneMove)
{
    PressRadio(104);
    Press(100, 100);
    EXPECT_EQ(Graph.firstSelected, 1);
    PressRadio(104);
    EXPECT_EQ(Graph.firstSelected, 0);
    Press(500, 500);   // a first press again: no vertex there
    ASSERT_EQ(Boxes.boxes.size(), 1u);
    EXPECT_EQ(Boxes.boxes[0].text, "Nu ati selectat varful!");
    EXPECT_EQ(Graph.posX[1], 100);
}

bool AtStepPlace(const Box& b)
{
    return b.rect.left == b.ownerRect.left + 780 && b.rect.top == b.ownerRect.top + 240;
}

// Step boxes of both walk-throughs sit at the owner's corner + (780, 240), following the
// window when it moves; the report and notices stay where the layer puts boxes.
TEST_F(RoutingTest, StepBoxesStandBesideTheGraph)
{
    TypeInto(StartVertexEdit, "1");
    for (QPoint corner : {QPoint(40, 30), QPoint(200, 120)}) {
        SCOPED_TRACE(corner.x());
        SetWindowPos(MainWindow, nullptr, corner.x(), corner.y(), 0, 0, SWP_NOSIZE | SWP_NOZORDER);
        W32ProcessEvents();
        Boxes = Responder();
        Press(886, 422);   // Dijkstra from 1: steps for 2 and 3, then the report
        ASSERT_EQ(Boxes.boxes.size(), 3u);
        EXPECT_EQ(Boxes.boxes[0].text, "Drumul minim catre 2 are costul 5\nSe va actualiza drumul catre: 3 ");
        EXPECT_TRUE(AtStepPlace(Boxes.boxes[0]));
        EXPECT_TRUE(AtStepPlace(Boxes.boxes[1]));
        EXPECT_EQ(Boxes.boxes[2].text, "Drumul (1, 2) are costul 5\nDrumul (1, 2, 3) are costul 6\n");
        EXPECT_FALSE(AtStepPlace(Boxes.boxes[2])) << "the report is a plain box";
        EXPECT_EQ(Boxes.boxes[0].ownerRect.left, corner.x());

        Boxes = Responder();
        Boxes.answers = {IDCANCEL};
        Press(886, 457);   // Roy-Floyd: its one step, cancelled
        ASSERT_EQ(Boxes.boxes.size(), 1u);
        EXPECT_EQ(Boxes.boxes[0].text, "Varful 2 actualizeaza costul 9 intre 1 si 3. Noul cost este 6");
        EXPECT_TRUE(AtStepPlace(Boxes.boxes[0]));

        Boxes = Responder();
        TypeInto(StartVertexEdit, "9");
        Press(886, 422);
        ASSERT_EQ(Boxes.boxes.size(), 1u);
        EXPECT_EQ(Boxes.boxes[0].caption, "Drumuri optime");
        EXPECT_FALSE(AtStepPlace(Boxes.boxes[0])) << "the invalid-start notice is a plain box";
        TypeInto(StartVertexEdit, "1");
    }
    for (int v = 0; v < VERTEX_SLOTS; v++)
        EXPECT_EQ(Graph.mark[v], MarkNone);
    EXPECT_EQ(StatusPart(1), "");
}

// Cancel at the first Dijkstra step: no more step boxes, the same report.
TEST_F(RoutingTest, CancelledDijkstraStillReports)
{
    TypeInto(StartVertexEdit, "1");
    Boxes.answers = {IDCANCEL};
    Press(886, 422);
    EXPECT_EQ(Boxes.boxes.size(), 2u);
    ASSERT_FALSE(Boxes.boxes.empty());
    EXPECT_EQ(Boxes.boxes.back().text, "Drumul (1, 2) are costul 5\nDrumul (1, 2, 3) are costul 6\n");
}

// A plain box opened while a step box is open stays where the layer puts boxes: the step
// box's hook has removed itself at the step box's activation, so it cannot move a later box.
int OpenNoticeFromStep(HWND box, const char* text, const char* caption, void* context)
{
    int answer = Answer(box, text, caption, context);
    if (Boxes.boxes.size() == 1)
        MessageBoxA(MainWindow, "Fisierul a fost citit la executia aplicatiei", "Citire graf", MB_OK);
    return answer;
}

TEST_F(RoutingTest, PlainBoxDuringAStepBoxIsNotMoved)
{
    TypeInto(StartVertexEdit, "1");
    W32SetMessageBoxResponder(OpenNoticeFromStep, nullptr);
    Press(886, 422);
    W32SetMessageBoxResponder(Answer, nullptr);
    ASSERT_GE(Boxes.boxes.size(), 2u);
    EXPECT_TRUE(AtStepPlace(Boxes.boxes[0]));
    EXPECT_EQ(Boxes.boxes[1].caption, "Citire graf");
    EXPECT_FALSE(AtStepPlace(Boxes.boxes[1])) << "the plain box was moved to the step place";
    ASSERT_GE(Boxes.boxes.size(), 3u);
    EXPECT_TRUE(AtStepPlace(Boxes.boxes[2])) << "the next step box has its own hook";
}

// The file-name field holds no more characters than the file commands read from it, even
// letters narrow enough to fit more: the name saved is the name shown.
TEST_F(RoutingTest, FileNameFieldStopsAtTheCharactersTheCommandsRead)
{
    TypeInto(FileNameEdit, "iiiiiiiiiiiiiiiiiiiiii");
    QLineEdit* field = static_cast<QLineEdit*>(WidgetOf(FileNameEdit));
    EXPECT_EQ(field->text(), QString(FILE_NAME_CHARS, QChar('i')));
}

}  // namespace
