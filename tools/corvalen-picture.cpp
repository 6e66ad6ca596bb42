// corvalen-picture: the graph area of a graph file as the window paints it, as a PNG image
// (the layer's image context painted by the program's own PaintGraph) or as an SVG picture
// (the same paint's calls, recorded by the layer and written as vectors).
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QSaveFile>

#include "draw/PaintGraph.h"
#include "graph/GraphStore.h"
#include "tools/PictureSvg.h"
#include "tools/ToolSupport.h"
#include "win32/gdi.h"
#include "win32/win32.h"
#include "win32/win32_testing.h"

static const char TOOL[] = "corvalen-picture";

// What the graph area shows under the paint: the main window's class background
// (COLOR_SCROLLBAR), with which the layer erases the area before every paint.
#define AREA_BACKGROUND GetSysColor(COLOR_SCROLLBAR)
#define MIN_SCALE 0.5
#define MAX_SCALE 8.0

static const char USAGE[] =
    "Utilizare: corvalen-picture [--scale S] [--antialias auto|on|off] [--startup] FISIER IESIRE.png|IESIRE.svg\n"
    "           corvalen-picture --help | --version\n";

static const char HELP[] =
    "Deseneaza zona grafului din FISIER asa cum o deseneaza fereastra: ca imagine PNG, sau ca\n"
    "desen vectorial SVG facut din aceleasi apeluri de desen.\n"
    "\n"
    "  --scale S                  raportul de pixeli, de la 0.5 la 8 (implicit 1: pixel cu pixel\n"
    "                             ca fereastra); la SVG, marimea nominala\n"
    "  --antialias auto|on|off    netezirea marginilor: automata ca in fereastra (implicit),\n"
    "                             mereu, niciodata\n"
    "  --startup                  citeste FISIER ca la pornirea programului (varfurile pe cerc)\n"
    "  --help                     acest text\n"
    "  --version                  versiunea\n"
    "\n"
    "Iesire: 0 reusit; 1 linie de comanda gresita; 2 fisier refuzat; 3 imaginea nu a putut fi scrisa.\n";

// Qt's own notes (such as a missing XDG_RUNTIME_DIR) are no business of the user's;
// its errors still show.
static void QuietQt(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    if (type == QtCriticalMsg || type == QtFatalMsg)
        fprintf(stderr, "%s: %s\n", TOOL, message.toLocal8Bit().constData());
}

static int UsageError(const std::string& problem)
{
    return ToolUsageError(TOOL, problem, USAGE);
}

static int Failure(const std::string& problem)
{
    return ToolProblem(TOOL, problem, EXIT_TOOL_FAILED);
}

static int WritePng(const char* path, double scale)
{
    QImage image((int)ceil(DRAWING_AREA_WIDTH * scale - 1e-9), (int)ceil(DRAWING_AREA_HEIGHT * scale - 1e-9), QImage::Format_RGB32);
    image.setDevicePixelRatio(scale);
    // 96 pixels an inch at scale 1: a picture of any scale prints at the same size.
    int dotsPerMeter = (int)lround(96 / 0.0254 * scale);
    image.setDotsPerMeterX(dotsPerMeter);
    image.setDotsPerMeterY(dotsPerMeter);
    image.fill(QColor(AREA_BACKGROUND & 0xFF, (AREA_BACKGROUND >> 8) & 0xFF, (AREA_BACKGROUND >> 16) & 0xFF));
    HDC dc = GdiCreateImageContext(&image, QRect(0, 0, DRAWING_AREA_WIDTH, DRAWING_AREA_HEIGHT));
    if (!dc)
        return Failure("imaginea nu a putut fi pregatita");
    PaintGraph(dc);
    W32DeleteDC(dc);   // draws what the context still holds
    QSaveFile file(QString::fromLocal8Bit(path));
    if (!file.open(QIODevice::WriteOnly) || !image.save(&file, "PNG") || !file.commit())
        return Failure(std::string("imaginea nu a putut fi scrisa in ") + path);
    return EXIT_TOOL_OK;
}

static int WriteSvg(const char* path, double scale, bool crisp)
{
    HDC dc = W32CreateRecordingDC();
    PaintGraph(dc);
    std::string calls = W32RecordedCalls(dc);
    W32DeleteDC(dc);
    SvgPicture picture = {DRAWING_AREA_WIDTH, DRAWING_AREA_HEIGHT, scale, AREA_BACKGROUND, crisp};
    QSaveFile file(QString::fromLocal8Bit(path));
    std::string error;
    if (!file.open(QIODevice::WriteOnly))
        return Failure(std::string("imaginea nu a putut fi scrisa in ") + path);
    if (!WriteSvgPicture(calls.c_str(), picture, QGuiApplication::font(), &file, &error)) {
        file.cancelWriting();
        return Failure(error);
    }
    if (!file.commit())
        return Failure(std::string("imaginea nu a putut fi scrisa in ") + path);
    return EXIT_TOOL_OK;
}

int main(int argc, char** argv)
{
    double scale = 1;
    int status;
    enum { AntialiasAuto, AntialiasOn, AntialiasOff } antialias = AntialiasAuto;
    GraphReading reading = ReadAsCitire;
    std::vector<const char*> operands;
    status = ReadToolCommandLine(argc, argv, TOOL, USAGE, HELP, &reading, &operands,
                                 [&](ToolArgument& arg, std::string* problem) {
        const char* v;
        if ((v = arg.Value("--scale")) != nullptr) {
            char* end;
            scale = strtod(v, &end);
            if (end == v || *end != '\0' || !(scale >= MIN_SCALE && scale <= MAX_SCALE)) {
                *problem = "--scale cere un numar de la 0.5 la 8";
                return OptionRefused;
            }
        } else if ((v = arg.Value("--antialias")) != nullptr) {
            if (strcmp(v, "auto") == 0) {
                antialias = AntialiasAuto;
            } else if (strcmp(v, "on") == 0) {
                antialias = AntialiasOn;
            } else if (strcmp(v, "off") == 0) {
                antialias = AntialiasOff;
            } else {
                *problem = "--antialias cere auto, on sau off";
                return OptionRefused;
            }
        } else {
            return OptionUnknown;
        }
        return OptionTaken;
    });
    if (status >= 0)
        return status;
    if (operands.size() != 2)
        return UsageError("cere FISIER si IESIRE");
    const char* out = operands[1];
    bool svg = EndsWithIgnoringCase(out, ".svg");
    if (!svg && !EndsWithIgnoringCase(out, ".png"))
        return UsageError(std::string("IESIRE se termina in .png sau .svg: ") + out);

    ShownBox problem;
    int read = ReadGraphArgument(operands[0], reading, &problem);
    if (read != EXIT_TOOL_OK) {
        fprintf(stderr, "%s", BoxBlock(problem).c_str());
        return read;
    }

    // The picture is made off screen, whatever display there is; the application's own
    // arguments are not handed on, so that no file name is taken for a Qt option.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qInstallMessageHandler(QuietQt);
    int qtArgc = 1;
    char* qtArgv[] = {argv[0], nullptr};
    W32Init(&qtArgc, qtArgv);
    if (antialias == AntialiasAuto)
        W32SetAntialiasingAuto();
    else
        W32SetAntialiasing(antialias == AntialiasOn ? TRUE : FALSE);
    CreatePaintTools();
    return svg ? WriteSvg(out, scale, antialias == AntialiasOff) : WritePng(out, scale);
}
