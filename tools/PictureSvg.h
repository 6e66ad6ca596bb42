// The graph as an SVG picture, made from the GDI calls a paint recorded: every line, arc,
// disc and text of the paint becomes one vector element, in the order of the paint.
#ifndef CORVALEN_PICTURE_SVG_H
#define CORVALEN_PICTURE_SVG_H

#include <stdint.h>

#include <string>

class QFont;
class QIODevice;

struct SvgPicture {
    int width, height;     // the area painted, in client pixels: the viewBox
    double scale;          // the nominal size is width x height times this
    uint32_t background;   // COLORREF of the area under the paint
    bool crisp;            // ask the renderer not to smooth the edges
};

// Writes the picture of the recorded calls (the layer's recording context's text, one call
// a line) to out, texts in font as the layer writes them: the opaque box of the text's width
// and the font's height at the given top-left point, the text over it. Returns false with
// *error set when a line is not a call it knows, or when writing failed.
bool WriteSvgPicture(const char* calls, const SvgPicture& picture, const QFont& font, QIODevice* out,
                     std::string* error);

#endif
