// What the GDI tests share: one paint of the complete graph into a client-size image, at
// any pixel ratio, with the GDI part's settings of the paint.
#ifndef CORVALEN_GDI_TEST_SUPPORT_H
#define CORVALEN_GDI_TEST_SUPPORT_H

#include <QImage>
#include <QRect>

#include <cmath>

#include "tests/support/GdiGraphCalls.h"
#include "win32/gdi.h"
#include "win32/gdi_raster.h"
#include "win32/win32.h"
#include "win32/win32_testing.h"

enum Smoothing { Aliased, Antialiased, Automatic };

// Puts the GDI part's settings back to the layer's defaults, after a test that changed them.
inline void RestoreGdiDefaults()
{
    GdiSetRenderer(GdiRendererFast);
    GdiSetThreadCount(0);
    GdiSetBandCount(0);
    GdiSetReferenceText(false);
    GdiSetAllBoxesEachBand(false);
    GdiSetRedrawBoxes(true);
    GdiAllowWideText(true);
    GdiAllowWideWalk(true);
    GdiFinishEarlyPaint(false);
    W32SetAntialiasingAuto();
}

// One paint of the complete graph of n vertices, on the fast path, into an image of the
// client's size (994 x 631 of the calls' pixels) at a pixel ratio, erased with erase and
// clipped to clip (the calls' pixels; the whole image when empty).
inline QImage PaintCompleteGraph(int n, Smoothing smoothing, int threads, int bands, COLORREF erase,
                                 QRect clip = QRect(), double ratio = 1.0)
{
    static GraphCalls calls[100];
    if (calls[n].arcs.empty())
        BuildCompleteGraph(&calls[n], n, EquilateralArc);
    static GraphTools tools = MakeGraphTools();
    GdiSetRenderer(GdiRendererFast);
    GdiSetThreadCount(threads);
    GdiSetBandCount(bands);
    if (smoothing == Automatic)
        W32SetAntialiasingAuto();
    else
        W32SetAntialiasing(smoothing == Antialiased ? TRUE : FALSE);
    const int width = 994, height = 631;
    QImage image((int)std::ceil(width * ratio), (int)std::ceil(height * ratio), QImage::Format_RGB32);
    image.setDevicePixelRatio(ratio);
    image.fill(QColor(erase & 0xFF, (erase >> 8) & 0xFF, (erase >> 16) & 0xFF));
    HDC dc = GdiCreateImageContext(&image, clip.isEmpty() ? QRect(0, 0, width, height) : clip);
    PaintGraphCalls(dc, calls[n], tools);
    GdiReleaseContext(dc);
    return image;
}

#endif
