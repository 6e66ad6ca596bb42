// Inside the layer only: how the window part hands an image to the GDI part for painting.
#ifndef CORVALEN_GDI_INTERNAL_H
#define CORVALEN_GDI_INTERNAL_H

#include <QImage>
#include <QRect>

#include "win32/win32.h"

// A device context with the paint defaults (black 1-px pen, white brush, black text,
// white opaque background, default font) that draws into target, clipped to clip.
// The image stays owned by the caller and must outlive the context.
HDC GdiCreateImageContext(QImage* target, const QRect& clip);
// Finishes every pending drawing into the image and frees the context.
void GdiReleaseContext(HDC dc);

// How contexts paint, for tests and benchmarks. The fast path records the calls and draws
// them at release (or when an image context is read) with the layer's own rasteriser, in
// horizontal bands on several threads; the QPainter path draws each call at once.
enum GdiRenderer { GdiRendererFast, GdiRendererQPainter };
void GdiSetRenderer(GdiRenderer renderer);   // for contexts made from now on
void GdiSetThreadCount(int threads);         // 0: one per core
int GdiThreadCount(void);                    // the threads a paint uses
void GdiSetBandCount(int bands);             // 0: chosen from the threads and the rows
// Whether the context's paint is drawn antialiased: forced, or in the automatic mode as
// chosen from its calls so far; and the estimate that choice is made from.
bool GdiPaintsAntialiased(HDC dc);
double GdiAntialiasedCost(HDC dc);

#endif
