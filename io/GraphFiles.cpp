// Graph text files: the startup load and its circle layout, the reader and the
// writer, and the "Citire" and "Salvare" commands. Start at ReadGraphFile.
//
// Both readers check a file whole before the graph is touched: they build the new
// graph in a staging record and copy it over Graph only when every record passed,
// so a malformed file leaves the graph as it was (the startup load then gives the
// empty graph). Numbers are read much as formatted int input reads them: any white
// space (carriage returns included) skipped, an optional sign, decimal digits; but a
// number must end at white space or at the end of the file, so "5x" is text.
//
// Only a regular file of at most MAX_GRAPH_FILE_BYTES is read. It is opened without
// blocking, so a FIFO or a device under the name cannot hold the window, and each
// other kind of name gets its own refusal.
//
// The writer never overwrites in place: it writes a temporary file beside the
// target, flushes and syncs it, and only then renames it over the target. A target
// the user may not write is refused, as opening it for writing would be, and a
// symbolic link is followed to the file it names, also when that file does not exist yet.
//
// Both commands refuse the startup file under any name: its own name in any letter
// case, and any other name of the same file (same device and inode).
#include "io/GraphFiles.h"

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <math.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "graph/GraphStore.h"
#include "ansi/AnsiText.h"

// Circle layout of the startup graph.
#define LAYOUT_RADIUS 270
#define LAYOUT_CENTRE_X 300
#define LAYOUT_CENTRE_Y 300
// The layout's pi is the double constant widened to extended precision, not a
// more precise long-double pi: the pixel-exact positions depend on it.
static const long double LAYOUT_PI = 3.141592653589793;

// Positions are what a press can give: clickX and clickY are unsigned 16-bit values,
// and the commands keep y as pressed, so anything the writer writes reads back.
#define MAX_COORDINATE 65535

#define MAX_ARCS (MAX_VERTEX * (MAX_VERTEX - 1))
#define PATH_BYTES 1024

static const char* const READ_CAPTION = "Citire fisier";

// The graph being read; copied over Graph only when the whole file is sound.
static GraphStore Staged;
// The arc records of the file being read, in file order, with the line each starts on.
static unsigned char ArcTail[MAX_ARCS];
static unsigned char ArcHead[MAX_ARCS];
static int ArcLine[MAX_ARCS];
// What is wrong with a refused file, for the box.
static char Problem[256];

// ---------------------------------------------------------------- file names

// The program's names are Windows-1252 text; the file system's are UTF-8.
// Every file of this module is named through here.
static bool FileSystemName(const char* ansiName, char* out, int size)
{
    return AnsiToUtf8(ansiName, out, size) && out[0] != 0;
}

// Why a name gave no file to read; each has its own box.
enum OpenFailure { OpenedFine, NoSuchFile, IsDirectory, IsFifo, IsSocket, IsDevice, NoReadPermission,
                   LinkLoop, TooLarge, Unreadable };

static const char* OpenFailureText(OpenFailure why)
{
    switch (why) {
    case NoSuchFile:
        return "Acest fisier nu exista!";
    case IsDirectory:
        return "Acesta este un director, nu un fisier!";
    case IsFifo:
        return "Acesta este un canal (FIFO), nu un fisier obisnuit!";
    case IsSocket:
        return "Acesta este un socket, nu un fisier obisnuit!";
    case IsDevice:
        return "Acesta este un dispozitiv, nu un fisier obisnuit!";
    case NoReadPermission:
        return "Nu aveti dreptul sa cititi acest fisier!";
    case LinkLoop:
        return "Acest nume duce la o bucla de legaturi simbolice!";
    case TooLarge:
        return "Acest fisier este prea mare pentru un graf (peste 16 MiB)!";
    default:
        return "Acest fisier nu poate fi citit!";
    }
}

static_assert(MAX_GRAPH_FILE_BYTES == 16 * 1024 * 1024, "the too-large box names the limit");

// What a name that is no regular file is; OpenedFine for a regular file.
static OpenFailure KindOf(const struct stat* st)
{
    if (S_ISREG(st->st_mode))
        return OpenedFine;
    if (S_ISDIR(st->st_mode))
        return IsDirectory;
    if (S_ISFIFO(st->st_mode))
        return IsFifo;
    if (S_ISSOCK(st->st_mode))
        return IsSocket;
    return IsDevice;
}

static OpenFailure FailureOfErrno(int error)
{
    switch (error) {
    case ENOENT:
    case ENOTDIR:
        return NoSuchFile;
    case EACCES:
    case EPERM:
        return NoReadPermission;
    case ELOOP:
        return LinkLoop;
    default:
        return Unreadable;
    }
}

// Opens a regular file of sound size for reading, or says why not. The kind is looked at
// before the open (opening a device may have effects of its own) and again after it,
// on what was opened; the open never blocks.
static FILE* OpenForReading(const char* ansiName, OpenFailure* why)
{
    char name[PATH_BYTES];
    struct stat st;
    *why = NoSuchFile;
    if (!FileSystemName(ansiName, name, sizeof name))
        return NULL;
    if (stat(name, &st) != 0) {
        *why = FailureOfErrno(errno);
        return NULL;
    }
    if ((*why = KindOf(&st)) != OpenedFine)
        return NULL;
    int fd = open(name, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        *why = FailureOfErrno(errno);
        return NULL;
    }
    if (fstat(fd, &st) != 0)
        *why = Unreadable;
    else if ((*why = KindOf(&st)) == OpenedFine && st.st_size > MAX_GRAPH_FILE_BYTES)
        *why = TooLarge;
    FILE* f = *why == OpenedFine ? fdopen(fd, "r") : NULL;
    if (f == NULL) {
        if (*why == OpenedFine)
            *why = Unreadable;
        close(fd);
    }
    return f;
}

// True when the name is another name of the startup file of the working directory.
static bool NamesStartupFile(const char* ansiName)
{
    char name[PATH_BYTES];
    struct stat named, startup;
    return FileSystemName(ansiName, name, sizeof name) && stat(name, &named) == 0
        && stat(StartupFileName, &startup) == 0 && named.st_dev == startup.st_dev && named.st_ino == startup.st_ino;
}

// The comparison _stricmp makes for equality, ASCII letters folded, other bytes exact.
static bool SameNameIgnoringCase(const char* a, const char* b)
{
    for (;; a++, b++) {
        unsigned char ca = (unsigned char)*a, cb = (unsigned char)*b;
        if (ca >= 'A' && ca <= 'Z')
            ca = (unsigned char)(ca - 'A' + 'a');
        if (cb >= 'A' && cb <= 'Z')
            cb = (unsigned char)(cb - 'A' + 'a');
        if (ca != cb)
            return false;
        if (ca == 0)
            return true;
    }
}

// ---------------------------------------------------------------- numbers

struct Scanner {
    FILE* file;
    int line;        // line of the next unread character
};

enum ScanResult { ScanNumber, ScanEnd, ScanText, ScanTooBig };

static bool IsBlank(int c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// One signed 32-bit decimal number, which must end at white space or at the end of the
// file: "5x" and "5.5" are text. A number beyond 32 bits is reported as ScanTooBig.
// On ScanEnd the line is the file's last line, not the empty one after its last line break.
static ScanResult ScanInt(Scanner* s, int* value)
{
    int c = getc(s->file);
    bool afterLineBreak = false;
    while (c != EOF && IsBlank(c)) {
        afterLineBreak = c == '\n';
        if (afterLineBreak)
            s->line++;
        c = getc(s->file);
    }
    if (c == EOF) {
        if (afterLineBreak)
            s->line--;
        return ScanEnd;
    }
    bool negative = false;
    if (c == '+' || c == '-') {
        negative = c == '-';
        c = getc(s->file);
    }
    if (c < '0' || c > '9') {
        if (c != EOF)
            ungetc(c, s->file);
        return ScanText;
    }
    long long magnitude = 0;
    bool tooBig = false;
    for (; c >= '0' && c <= '9'; c = getc(s->file)) {
        if (!tooBig)
            magnitude = magnitude * 10 + (c - '0');
        if (magnitude > 2147483648LL)
            tooBig = true;
    }
    if (c != EOF)
        ungetc(c, s->file);
    if (c != EOF && !IsBlank(c))
        return ScanText;
    if (tooBig || (!negative && magnitude > 2147483647LL))
        return ScanTooBig;
    *value = (int)(negative ? -magnitude : magnitude);
    return ScanNumber;
}

// ---------------------------------------------------------------- refusals

static bool Refuse(int line, const char* format, ...) __attribute__((format(printf, 2, 3)));

// Sets Problem to the box text: where, then what; always returns false.
static bool Refuse(int line, const char* format, ...)
{
    int used = snprintf(Problem, sizeof Problem, "Fisier incorect, linia %d: ", line);
    va_list args;
    va_start(args, format);
    vsnprintf(Problem + used, sizeof Problem - used, format, args);
    va_end(args);
    return false;
}

enum Field { FieldSlots, FieldArcs, FieldTail, FieldHead, FieldCost, FieldVertex, FieldX, FieldY };

// The field's name, as the subject ("lipseste ...") or after "in locul".
static void FieldName(char* out, int size, int field, int index, int total, bool subject)
{
    switch (field) {
    case FieldSlots:
        snprintf(out, size, subject ? "numarul de varfuri" : "numarului de varfuri");
        break;
    case FieldArcs:
        snprintf(out, size, subject ? "numarul de arce" : "numarului de arce");
        break;
    case FieldTail:
        if (subject)
            snprintf(out, size, "arcul %d din cele %d anuntate", index, total);
        else
            snprintf(out, size, "extremitatii initiale a arcului %d", index);
        break;
    case FieldHead:
        snprintf(out, size, subject ? "extremitatea finala a arcului %d" : "extremitatii finale a arcului %d", index);
        break;
    case FieldCost:
        snprintf(out, size, subject ? "costul arcului %d" : "costului arcului %d", index);
        break;
    case FieldVertex:
        snprintf(out, size, subject ? "varful pozitiei %d" : "varfului pozitiei %d", index);
        break;
    case FieldX:
        snprintf(out, size, subject ? "coordonata x a varfului %d" : "coordonatei x a varfului %d", index);
        break;
    default:
        snprintf(out, size, subject ? "coordonata y a varfului %d" : "coordonatei y a varfului %d", index);
        break;
    }
}

// Reads a number that must be there; otherwise sets Problem and returns false.
static bool Need(Scanner* s, int* value, int field, int index, int total)
{
    ScanResult r = ScanInt(s, value);
    if (r == ScanNumber)
        return true;
    char name[80];
    FieldName(name, sizeof name, field, index, total, r == ScanEnd);
    if (r == ScanEnd)
        return Refuse(s->line, "lipseste %s", name);
    if (r == ScanText)
        return Refuse(s->line, "text in locul %s", name);
    return Refuse(s->line, "numar prea mare in locul %s", name);
}

// ---------------------------------------------------------------- reading

// Every table a read replaces: the matrix to NO_ARC off the diagonal, degrees and removed flags to 0.
static void ClearTables(GraphStore* g)
{
    memset(g->cost, 0, sizeof g->cost);
    for (int i = 1; i <= MAX_VERTEX; i++)
        for (int j = 1; j <= MAX_VERTEX; j++)
            if (i != j)
                g->cost[i][j] = NO_ARC;
    memset(g->inDegree, 0, sizeof g->inDegree);
    memset(g->outDegree, 0, sizeof g->outDegree);
    memset(g->degree, 0, sizeof g->degree);
    memset(g->removed, 0, sizeof g->removed);
}

// The two counts and the arc records into g, whose tables are clear. Checks every
// record; on a fault sets Problem and returns false, g then half-filled.
static bool ReadCountsAndArcs(Scanner* s, GraphStore* g)
{
    int n, m;
    if (!Need(s, &n, FieldSlots, 0, 0))
        return false;
    if (n < 0)
        return Refuse(s->line, "numarul de varfuri %d este negativ", n);
    if (n > MAX_VERTEX)
        return Refuse(s->line, "numarul de varfuri %d este mai mare decat %d", n, MAX_VERTEX);
    if (!Need(s, &m, FieldArcs, 0, 0))
        return false;
    if (m < 0 || m > n * (n - 1))
        return Refuse(s->line, "numarul de arce %d nu este intre 0 si %d", m, n * (n - 1));
    g->slotCount = n;
    g->arcCount = m;
    for (int k = 1; k <= m; k++) {
        int tail, head, c;
        if (!Need(s, &tail, FieldTail, k, m))
            return false;
        int line = s->line;
        if (!Need(s, &head, FieldHead, k, m) || !Need(s, &c, FieldCost, k, m))
            return false;
        if (tail < 1 || tail > n)
            return Refuse(line, "arcul %d: varful %d nu este intre 1 si %d", k, tail, n);
        if (head < 1 || head > n)
            return Refuse(line, "arcul %d: varful %d nu este intre 1 si %d", k, head, n);
        if (tail == head)
            return Refuse(line, "arcul %d (%d %d) este o bucla", k, tail, head);
        if (c < 1 || c > NO_ARC - 1)
            return Refuse(line, "arcul %d: costul %d nu este intre 1 si %d", k, c, NO_ARC - 1);
        if (g->cost[tail][head] != NO_ARC)
            return Refuse(line, "arcul %d (%d %d) apare de doua ori", k, tail, head);
        g->cost[tail][head] = c;
        g->degree[tail]++;
        g->inDegree[head]++;
        g->degree[head]++;
        g->outDegree[tail]++;
        ArcTail[k - 1] = (unsigned char)tail;
        ArcHead[k - 1] = (unsigned char)head;
        ArcLine[k - 1] = line;
    }
    return true;
}

// Position records up to the end of the file; anything else there is a fault. Then
// every vertex with an arc must have had one.
static bool ReadPositions(Scanner* s, GraphStore* g)
{
    bool placed[VERTEX_SLOTS] = {};
    for (int k = 1;; k++) {
        int v, x, y;
        ScanResult r = ScanInt(s, &v);
        if (r == ScanEnd)
            break;
        if (r == ScanText)
            return Refuse(s->line, "text in locul varfului pozitiei %d", k);
        if (r == ScanTooBig)
            return Refuse(s->line, "numar prea mare in locul varfului pozitiei %d", k);
        int line = s->line;
        if (v < 1 || v > g->slotCount)
            return Refuse(line, "pozitia %d: varful %d nu este intre 1 si %d", k, v, g->slotCount);
        if (placed[v])
            return Refuse(line, "pozitia %d: varful %d are deja o pozitie", k, v);
        if (!Need(s, &x, FieldX, v, 0) || !Need(s, &y, FieldY, v, 0))
            return false;
        if (x < 0 || x > MAX_COORDINATE || y < 0 || y > MAX_COORDINATE)
            return Refuse(line, "pozitia %d: coordonatele (%d, %d) ale varfului %d nu sunt intre 0 si %d",
                          k, x, y, v, MAX_COORDINATE);
        placed[v] = true;
        g->removed[v] = 0;
        g->posX[v] = x;
        g->posY[v] = y;
    }
    for (int k = 0; k < g->arcCount; k++) {
        int ends[2] = { ArcTail[k], ArcHead[k] };
        for (int e = 0; e < 2; e++)
            if (!placed[ends[e]])
                return Refuse(ArcLine[k], "arcul %d (%d %d): varful %d nu are pozitie",
                              k + 1, ArcTail[k], ArcHead[k], ends[e]);
    }
    return true;
}

void ReadGraphFile(const CommandEffects* mainWindow, const char* fileName)
{
    OpenFailure why;
    FILE* f = OpenForReading(fileName, &why);
    if (f == NULL) {
        mainWindow->ShowMessage(mainWindow->window, OpenFailureText(why), READ_CAPTION);
        return;
    }
    // Whatever the file does not give (marks, positions of removed vertices, the
    // press point) stays as it was.
    memcpy(&Staged, &Graph, sizeof Staged);
    ClearTables(&Staged);
    Scanner s = { f, 1 };
    bool sound = ReadCountsAndArcs(&s, &Staged);
    if (sound) {
        for (int v = 1; v <= Staged.slotCount; v++)
            Staged.removed[v] = 1;
        sound = ReadPositions(&s, &Staged);
    }
    bool unreadable = ferror(f) != 0;
    fclose(f);
    if (unreadable) {
        mainWindow->ShowMessage(mainWindow->window, OpenFailureText(Unreadable), READ_CAPTION);
        return;
    }
    if (!sound) {
        mainWindow->ShowMessage(mainWindow->window, Problem, READ_CAPTION);
        return;
    }
    Staged.removedCount = 0;
    for (int v = 1; v <= Staged.slotCount; v++)
        Staged.removedCount += Staged.removed[v];
    Staged.firstSelected = 0;
    memcpy(&Graph, &Staged, sizeof Graph);
}

// Vertex k of n at angle (k - 1) * 360/n degrees, counter-clockwise from the
// positive x axis. The roundings to double are where the pixels come from:
// step and theta are doubles, everything else is x87 extended precision.
void LayOutOnCircle(int n)
{
    for (int k = 1; k <= n; k++) {
        double step = (double)((long double)360 / n * LAYOUT_PI / 180);
        double theta = (double)((long double)(k - 1) * step);
        long double c = cosl(theta);
        long double s = sinl(theta);
        Graph.posX[k] = (int)(LAYOUT_CENTRE_X + LAYOUT_RADIUS * c);
        Graph.posY[k] = (int)(LAYOUT_CENTRE_Y - LAYOUT_RADIUS * s);
    }
}

void LoadStartupGraph(void)
{
    memset(&Graph, 0, sizeof Graph);
    ClearTables(&Graph);
    OpenFailure why;
    FILE* f = OpenForReading(StartupFileName, &why);
    if (f == NULL)
        return;
    memcpy(&Staged, &Graph, sizeof Staged);
    Scanner s = { f, 1 };
    bool sound = ReadCountsAndArcs(&s, &Staged);   // position records are not read
    if (ferror(f))
        sound = false;
    fclose(f);
    if (!sound)
        return;
    memcpy(&Graph, &Staged, sizeof Graph);
    Graph.firstSelected = 0;
    Graph.secondSelected = 0;
    LayOutOnCircle(Graph.slotCount);
}

// ---------------------------------------------------------------- writing

static bool WriteGraph(FILE* f)
{
    if (fprintf(f, "%d\n%d\n", Graph.slotCount, Graph.arcCount) < 0)
        return false;
    for (int i = 1; i <= Graph.slotCount; i++)
        for (int j = 1; j <= Graph.slotCount; j++)
            if (IsArc(Graph.cost[i][j]) && fprintf(f, "%d %d %d\n", i, j, Graph.cost[i][j]) < 0)
                return false;
    for (int v = 1; v <= Graph.slotCount; v++)
        if (!Graph.removed[v] && fprintf(f, "%d %d %d\n", v, Graph.posX[v], Graph.posY[v]) < 0)
            return false;
    return true;
}

#define MAX_LINK_HOPS 40   // as many as the system follows before it reports a loop

// The name that a chain of symbolic links ends in, whether or not a file exists there:
// a relative link is taken against the folder of the link. False for a loop or a name too long.
static bool FollowLinks(const char* name, char* out, int size)
{
    if (snprintf(out, size, "%s", name) >= size)
        return false;
    for (int hop = 0; hop <= MAX_LINK_HOPS; hop++) {
        struct stat entry;
        if (lstat(out, &entry) != 0 || !S_ISLNK(entry.st_mode))
            return true;
        char content[PATH_MAX];
        ssize_t length = readlink(out, content, sizeof content - 1);
        if (length < 0)
            return false;
        content[length] = 0;
        const char* slash = strrchr(out, '/');
        int folder = content[0] != '/' && slash != NULL ? (int)(slash - out) + 1 : 0;
        if (folder + length >= size)
            return false;
        memcpy(out + folder, content, length + 1);
    }
    return false;
}

bool SaveGraphFile(const char* fileName)
{
    char target[PATH_BYTES];
    if (!FileSystemName(fileName, target, sizeof target))
        return false;
    // Through a symbolic link the file it names is written, and the link stays.
    static char linked[PATH_MAX];
    if (!FollowLinks(target, linked, sizeof linked))
        return false;
    const char* path = linked;
    // A file that may not be written is not replaced behind its owner's back.
    if (access(path, F_OK) == 0 && access(path, W_OK) != 0)
        return false;
    // The temporary file sits beside the target, so the rename stays on one file system.
    char temp[PATH_MAX + 40];
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; attempt++) {
        snprintf(temp, sizeof temp, "%s.%ld-%d.tmp", path, (long)getpid(), attempt);
        fd = open(temp, O_WRONLY | O_CREAT | O_EXCL, 0666);
        if (fd < 0 && errno != EEXIST)
            return false;
    }
    if (fd < 0)
        return false;
    struct stat old;
    if (stat(path, &old) == 0 && S_ISREG(old.st_mode))
        fchmod(fd, old.st_mode & 07777);   // an overwritten file keeps its permissions
    FILE* f = fdopen(fd, "w");
    if (f == NULL) {
        close(fd);
        unlink(temp);
        return false;
    }
    bool written = WriteGraph(f) && fflush(f) == 0 && fsync(fileno(f)) == 0;
    if (fclose(f) != 0)
        written = false;
    if (written && rename(temp, path) != 0)
        written = false;
    if (!written)
        unlink(temp);
    return written;
}

// ---------------------------------------------------------------- commands

// The text of the file-name field, cut to its first FILE_NAME_CHARS characters.
static void ReadFileName(const CommandEffects* mainWindow, char* name)
{
    name[0] = 0;
    mainWindow->ReadFileNameText(mainWindow->window, name, FILE_NAME_CHARS + 1);
    name[FILE_NAME_CHARS] = 0;
}

bool ReadFileCommand(const CommandEffects* mainWindow)
{
    char name[FILE_NAME_CHARS + 1];
    ReadFileName(mainWindow, name);
    if (SameNameIgnoringCase(name, StartupFileName) || NamesStartupFile(name)) {
        mainWindow->ShowMessage(mainWindow->window, "Fisierul a fost citit la executia aplicatiei", "Citire graf");
        return false;
    }
    ReadGraphFile(mainWindow, name);
    return true;
}

void SaveFileCommand(const CommandEffects* mainWindow)
{
    char name[FILE_NAME_CHARS + 1];
    ReadFileName(mainWindow, name);
    if (SameNameIgnoringCase(name, StartupFileName) || NamesStartupFile(name)) {
        mainWindow->ShowMessage(mainWindow->window, "Alegeti un nume diferit de fisierul initial!", "Salvare graf");
        return;
    }
    if (SaveGraphFile(name))
        mainWindow->ShowMessage(mainWindow->window, "Graful a fost salvat in fisier", "Salvare graf");
    else
        mainWindow->ShowMessage(mainWindow->window, "Graful nu a putut fi salvat in fisier", "Salvare graf");
}
