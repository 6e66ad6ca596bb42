// corvalen-convert: a graph from one format into another, each picked by its file's
// extension: the program's own text format, Graphviz DOT, GraphML, and TikZ (written only).
// Every graph passes through the program's own graph record on the way.
#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

#include <QSaveFile>

#include "tools/GraphFormats.h"
#include "tools/ToolSupport.h"

// The command line is checked in full before any graph file is opened: two operands, extensions
// that FormatOfName knows, and no TikZ as input. ReadInput then fills the one graph record, either
// through ReadGraphArgument or by parsing into a ForeignGraph that PlaceForeignGraph puts there.
// WriteOutput takes the graph from that same record, so it may run only after a read that returned
// EXIT_TOOL_OK. Refusals and notes go to standard error.
static const char TOOL[] = "corvalen-convert";

static const char USAGE[] =
    "Utilizare: corvalen-convert [--startup] INTRARE IESIRE\n"
    "           corvalen-convert --help | --version\n";

static const char HELP[] =
    "Trece un graf dintr-un format in altul; formatul fiecarui fisier se alege dupa extensie:\n"
    "  .txt, .in       formatul propriu al programului (il citeste butonul \"Citire\")\n"
    "  .dot, .gv       Graphviz DOT\n"
    "  .graphml        GraphML\n"
    "  .tikz, .tex     desen TikZ, doar la iesire\n"
    "\n"
    "  --startup       citeste INTRARE in formatul propriu ca la pornirea programului\n"
    "                  (doar arcele, varfurile pe cerc)\n"
    "  --help          acest text\n"
    "  --version       versiunea\n"
    "\n"
    "Un arc fara cost primeste costul 1, iar o muchie neorientata da doua arce; ambele se\n"
    "semnaleaza pe iesirea de erori. Se refuza: peste 99 de varfuri, buclele, doua arce cu\n"
    "costuri diferite intre aceleasi varfuri, costurile din afara intervalului 1..1073741822\n"
    "si fisierele gresite.\n"
    "\n"
    "Iesire: 0 reusit; 1 linie de comanda gresita; 2 graf refuzat; 3 iesirea nu a putut fi scrisa.\n";

static int UsageError(const std::string& problem)
{
    return ToolUsageError(TOOL, problem, USAGE);
}

// Fills the graph record from the input; EXIT_TOOL_OK or the exit status of the refusal.
static int ReadInput(const char* path, GraphFormat format, GraphReading reading)
{
    if (format == FormatOwn) {
        ShownBox problem;
        int read = ReadGraphArgument(path, reading, &problem);
        if (read != EXIT_TOOL_OK)
            fprintf(stderr, "%s", BoxBlock(problem).c_str());
        // Handed on unchanged, because ReadGraphArgument tells a refused graph (2) from a file
        // that could not be handed to the reader (3).
        return read;
    }
    ForeignGraph graph;
    std::string refusal;
    bool read = format == FormatDot ? ReadDotFile(path, &graph, &refusal) : ReadGraphmlFile(path, &graph, &refusal);
    std::vector<std::string> notes;
    // The || keeps a file that failed to parse away from PlaceForeignGraph; either failure exits
    // with 2.
    if (!read || !PlaceForeignGraph(graph, &notes, &refusal))
        return ToolProblem(TOOL, refusal, EXIT_TOOL_REFUSED);
    // Notes do not stop the conversion: the status stays EXIT_TOOL_OK.
    for (const std::string& note : notes)
        fprintf(stderr, "%s: nota: %s\n", TOOL, note.c_str());
    return EXIT_TOOL_OK;
}

static int WriteOutput(const char* path, GraphFormat format)
{
    if (format == FormatOwn) {
        std::string problem;
        int written = WriteGraphArgument(path, &problem);
        return written == EXIT_TOOL_OK ? written : ToolProblem(TOOL, problem, EXIT_TOOL_FAILED);
    }
    // TikzText is the fall-through case: FormatOwn has returned above, and main lets no FormatNone
    // get this far.
    std::string text = format == FormatDot ? DotText() : format == FormatGraphml ? GraphmlText() : TikzText();
    // QSaveFile writes to a temporary file that takes the place of path only in commit(), so a
    // failed open or a short write leaves an existing output as it was.
    QSaveFile file(QString::fromLocal8Bit(path));
    if (!file.open(QIODevice::WriteOnly) || file.write(text.data(), (qint64)text.size()) != (qint64)text.size() ||
        !file.commit())
        return ToolProblem(TOOL, std::string("iesirea nu a putut fi scrisa in ") + path, EXIT_TOOL_FAILED);
    return EXIT_TOOL_OK;
}

int main(int argc, char** argv)
{
    GraphReading reading = ReadAsCitire;
    std::vector<const char*> operands;
    // The null handler is there because this tool has no options beyond the shared ones.
    int status = ReadToolCommandLine(argc, argv, TOOL, USAGE, HELP, &reading, &operands, nullptr);
    if (status >= 0)
        return status;
    if (operands.size() != 2)
        return UsageError("cere INTRARE si IESIRE");
    GraphFormat in = FormatOfName(operands[0]), out = FormatOfName(operands[1]);
    if (in == FormatNone)
        return UsageError(std::string("INTRARE se termina in .txt, .in, .dot, .gv sau .graphml: ") + operands[0]);
    if (in == FormatTikz)
        return UsageError(std::string("TikZ se poate doar scrie, nu citi: ") + operands[0]);
    if (out == FormatNone)
        return UsageError(std::string("IESIRE se termina in .txt, .in, .dot, .gv, .graphml, .tikz sau .tex: ") +
                          operands[1]);
    // ReadInput does not use reading for DOT or GraphML, so the option is refused there instead of
    // being silently ignored.
    if (reading == ReadAsStartup && in != FormatOwn)
        return UsageError("--startup se aplica doar formatului propriu");
    int read = ReadInput(operands[0], in, reading);
    return read == EXIT_TOOL_OK ? WriteOutput(operands[1], out) : read;
}
