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
// Finishes every pending drawing into the image and frees the context.
void GdiReleaseContext(HDC dc);

#endif
