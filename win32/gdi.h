// How the window part hands an image to the GDI part for painting (tests and benchmarks
// paint into images of their own the same way).
#ifndef CORVALEN_GDI_H
#define CORVALEN_GDI_H

#include <QImage>
#include <QRect>

#include "win32/win32.h"

// A device context with the paint defaults (black 1-px pen, white brush, black text,
// white opaque background, default font) that draws into target, clipped to clip.
// The image stays owned by the caller and must outlive the context.
HDC GdiCreateImageContext(QImage* target, const QRect& clip);
// The same for a paint that first erases its clip with the opaque colour erase, as
// BeginPaint's erase of one rectangle: the picture is kept, so that the next such paint of
// the image can redraw only what changed. Null where the layer's own rasteriser does not
// serve (the caller then erases and makes a plain context), or the clip leaves the image or
// its edges fall between device pixels.
HDC GdiCreatePaintContext(QImage* target, const QRect& clip, QRgb erase);
// Finishes every pending drawing into the image and frees the context.
void GdiReleaseContext(HDC dc);

#endif
