// The platform layer's own calls for tests and benchmarks, apart from the Win32 calls the
// program uses (win32.h): starting the application and handling its events, the widget
// behind a window, repainting and saving a window at once, answering message boxes and
// counting beeps, and
// the GDI part's contexts that record or paint into an image, its settings (antialiasing,
// renderer, threads, bands, text path) and what it chose.
#ifndef CORVALEN_WIN32_TESTING_H
#define CORVALEN_WIN32_TESTING_H

#include "win32/win32.h"

// --- windows (window_records.cpp, windows.cpp) ------------------------------------

// Creates the application object when there is none yet (tests call it first).
void W32Init(int* argc, char** argv);
// Handles pending window-system events without waiting.
void W32ProcessEvents(void);
// The Qt widget behind a window, as a QWidget*, for tests that drive it with QTest.
void* W32Widget(HWND hwnd);

// Paints a window's client area (erase of the invalid region, WM_PAINT, children) into a PNG.
BOOL W32SaveClientImage(HWND hwnd, const char* pngPath);
// Erases the whole client area with the class brush and delivers WM_PAINT into the
// window's own client image at once, without showing it: one full repaint, for benchmarks.
void W32RepaintNow(HWND hwnd);

// --- message boxes and beeps (boxes.cpp) ----------------------------------------------

// Tests answer message boxes: when set, each box calls the responder once it is shown
// (after the CBT hook has run) and closes with the responder's answer (IDOK or IDCANCEL).
typedef int (*W32BoxResponder)(HWND box, const char* text, const char* caption, void* context);
void W32SetMessageBoxResponder(W32BoxResponder responder, void* context);
// How many beeps MessageBeep has sounded since the start.
unsigned W32BeepCount(void);

// --- GDI (gdi*.cpp) --------------------------------------------------------------------

// A recording device context: every GDI call is recorded as one text line instead of
// drawn. Line formats (colours as %08X COLORREF, pen as colour/width):
//   SelectObject pen 000000FF/2      SelectObject brush 0000FF00
//   MoveToEx 100 100                 LineTo 770 593 pen=000000FF/2
//   AngleArc 200 273 200 120 -43 pen=00000000/1       (angles printed with %g)
//   Ellipse 88 88 112 112 pen=00000000/1 brush=00FFFFFF
//   SetTextColor 000000FF            SetBkColor 00FFFFFF
//   TextOutA 200 73 "5" text=000000FF bk=00FFFFFF
// The context starts with the paint defaults: black pen of width 1, white brush,
// black text, white opaque background.
HDC W32CreateRecordingDC(void);
const char* W32RecordedCalls(HDC dc);   // all lines so far, each ending in '\n'
void W32ClearRecording(HDC dc);

// An image device context of the given size, filled white, with the paint defaults.
HDC W32CreateImageDC(int width, int height);
// A pixel of the context's image, in the image's device pixels (the calls' pixels times
// the image's pixel ratio).
COLORREF W32GetPixel(HDC dc, int x, int y);
BOOL W32SaveImage(HDC dc, const char* pngPath);
void W32DeleteDC(HDC dc);
// Frees a pen or brush that no context has selected any more; FALSE for a stock object.
// The program makes its pen and brushes once and keeps them; tests free theirs.
BOOL W32DeleteObject(HGDIOBJ object);
// Antialiasing of the contexts made from now on. By default it is automatic: each paint is
// drawn antialiased when its calls are small enough to be drawn so within half a 16 ms frame
// on two cores, else aliased, decided at release from the calls alone (never the clip or the
// thread count), counted in the device pixels of the image's scale. The largest graph (99
// vertices, 9702 arcs) repaints antialiased in 25 to 31 ms on two cores, over one frame, so
// it is drawn aliased, while complete graphs up to about 48 vertices are smooth; at scale 2 a
// graph has four times the pixels, and complete graphs of about 15 vertices and more are
// drawn aliased. W32SetAntialiasing forces it on or off; W32SetAntialiasingAuto goes back
// to the automatic choice.
void W32SetAntialiasing(BOOL on);
void W32SetAntialiasingAuto(void);

// How image contexts paint. The fast path records the calls and draws them at release (or
// when an image context is read) with the layer's own rasteriser, in horizontal bands on
// several threads; the QPainter path draws each call at once.
enum GdiRenderer { GdiRendererFast, GdiRendererQPainter };
void GdiSetRenderer(GdiRenderer renderer);   // for contexts made from now on
void GdiSetThreadCount(int threads);         // 0: one per core
int GdiThreadCount(void);                    // the threads a paint uses
void GdiSetBandCount(int bands);             // 0: chosen from the threads and the rows
// Where the last release of a fast-path context spent its time on the painting thread, in
// milliseconds: planning what was still unplanned, placing and sorting the bands, and
// drawing them; with the slowest and the fastest band's own drawing, the bands' number,
// and the shares of the chunks of commands planned, and of the commands drawn, while the
// calls were still being recorded.
// A paint begun by BeginPaint (GdiCreatePaintContext) keeps its picture for the next paint
// of the same image, which then draws only the tiles its differences touch, or is drawn
// whole: untracked (another kind of context, or tracking off), no picture to compare with
// (the first paint, another writer in between, a new size, clip, erase or mode), or too
// different (many or large changes, a changed text whose ink leaves its cells).
enum GdiRedraw { GdiRedrawUntracked, GdiRedrawNoPicture, GdiRedrawDifferent, GdiRedrawPartial };
struct GdiReleaseTimes {
    double planMs, bandsMs, drawMs;
    double slowestBandMs, fastestBandMs;
    int bands;
    bool sorted;   // the commands were sorted into bands by their rows (else one band drew
                   // them as recorded, each arc planned where drawn when none was before)
    double plannedEarly, drawnEarly;
    // The texts the bands passed over as hidden by later texts (a text in several bands
    // counts in each), when drawn whole.
    size_t hiddenTexts;
    // How it was drawn, the share of the clip's pixels redrawn and in how many rectangles
    // (a partial redraw's planMs is its comparison, its drawMs the erase and drawing, its
    // plannedEarly the share the helper planned while the change looked large).
    GdiRedraw redraw;
    double redrawnShare;
    int damageRects;
    // The share of the kept list compared: all of it for a partial redraw, where the paint
    // was given up for one found too different while its calls were recorded, else 0.
    double compared;
    // A partial redraw's commands drawn, and a digest of which: their places in the list and
    // the rectangles each was drawn in (for tests that two ways of finding them agree); and
    // the commands it tested, the others passed over by the boxes kept from the redraws before.
    size_t redrawnCommands;
    uint64_t redrawnDigest;
    size_t redrawTested;
};
GdiReleaseTimes GdiLastReleaseTimes(void);
// With two threads or more a helper plans each full chunk of commands while the calls are
// recorded, and draws them once the paint's mode is settled; release stops it wherever it
// is. On, release first has every full chunk planned and drawn that way, what the helper
// has not reached by the releasing thread (for tests of that drawing).
void GdiFinishEarlyPaint(bool on);
// Kept pictures on (the default) or off: off, every paint is drawn whole and nothing is
// kept (the benchmarks of a whole repaint).
void GdiSetDamageTracking(bool on);
// Whether the context's paint is drawn antialiased: forced, or in the automatic mode as
// chosen from its calls so far; and the estimate that choice is made from.
bool GdiPaintsAntialiased(HDC dc);
double GdiAntialiasedCost(HDC dc);
// The estimate of the same calls drawn aliased, which decides an aliased paint's bands.
double GdiAliasedCost(HDC dc);
// Text drawn with the plain reference path (cell by cell, then the ink that leaves its
// cell), which every faster path must match pixel for pixel.
void GdiSetReferenceText(bool on);
// Sorted bands look for the texts that later ones hide among the boxes that reach their
// rows (the default), or, on, among every text's box, as one band does (for tests that
// the two find the same texts).
void GdiSetAllBoxesEachBand(bool on);
// A kept picture's redraw passes over the commands whose boxes, kept from the redraws before,
// miss its rectangles (the default), or, off, tests every command (for tests that both draw
// the same commands in the same rectangles).
void GdiSetRedrawBoxes(bool on);
// Whether the fast text path uses its build for the wider vector instructions where the
// processor has them (the default), or its build for any x86-64 processor.
void GdiAllowWideText(bool on);

#endif
