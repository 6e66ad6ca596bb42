// Text for the GDI part's fast painting: glyphs of a font rendered once as coverage masks,
// and for each pair of text and background colours, each glyph's cell composed in them.
// Glyphs are made on the painting thread while the calls are recorded; drawing reads them
// only, so bands may draw text at the same time.
#ifndef CORVALEN_GDI_GLYPHS_H
#define CORVALEN_GDI_GLYPHS_H

#include <stdint.h>

#include <vector>

#include "win32/gdi_raster.h"

class QFont;
struct GdiFontCache;

struct GdiGlyph {
    int advance;                 // whole pixels to the next glyph
    int maskX, maskY;            // top-left of the mask relative to the cell's top-left
    int maskWidth, maskHeight;
    std::vector<uint8_t> mask;   // coverage 0..255
    bool insideCell;             // the mask lies within advance x font height
};

// One glyph in one pair of colours: the cell (advance x font height) as final pixels when
// the glyph's ink stays inside it, else empty and the mask is blended over the box.
struct GdiCell {
    const GdiGlyph* glyph;
    uint32_t text, background;   // 0xFFRRGGBB
    std::vector<uint32_t> pixels;
};

// The cache of a font, made on first use and kept for the process.
GdiFontCache* GdiFontCacheFor(const QFont& font);
int GdiFontHeight(const GdiFontCache* cache);

// The cells of one pair of text and background colours, made on first use and kept.
struct GdiTextPair;
GdiTextPair* GdiTextPairFor(GdiFontCache* cache, uint32_t textColor, uint32_t backgroundColor);

// Makes the cells Windows-1252 text needs in a pair (on the painting thread) and returns
// the text's width. Text so prepared may then be drawn from any thread.
int GdiPrepareText(GdiFontCache* cache, GdiTextPair* pair, const char* text, int length);

// Draws prepared text with its top-left corner at (x, y): the opaque box of the cells'
// width and the font's height, the glyphs over it.
void RasterText(const GdiSurface& s, int x, int y, const GdiTextPair* pair, const char* text,
                int length, int height);

// For tests: RasterText draws with the plain reference path (cell by cell, then the ink
// that leaves its cell), which every faster path must match pixel for pixel.
void GdiSetReferenceText(bool on);

#endif
