// Text for the GDI part's fast painting: glyphs of a font rendered once as coverage masks,
// and for each pair of text and background colours, each glyph's cell composed in them.
// Glyphs are made on the painting thread while the calls are recorded; drawing reads them
// only, so bands may draw text at the same time.
#ifndef CORVALEN_GDI_GLYPHS_H
#define CORVALEN_GDI_GLYPHS_H

#include <stdint.h>

#include <QFont>

#include <deque>
#include <memory>
#include <unordered_map>
#include <vector>

#include "win32/gdi_raster.h"

struct GdiGlyph {
    int advance;                 // whole pixels to the next glyph, the cell's width; at a
                                 // scale other than 1 the scaled step rounded up
    int step;                    // the advance in the calls' pixels
    int maskX, maskY;            // top-left of the mask relative to the cell's top-left
    int maskWidth, maskHeight;
    std::vector<uint8_t> mask;   // coverage 0..255
    bool insideCell;             // the mask lies within advance x font height
};

// Pixels that follow a cell's last row, so that a copy may read a whole vector from any of
// its pixels; their values are never drawn.
enum { GDI_CELL_SLACK = 16 };

// One glyph in one pair of colours: the cell (advance x font height) as final pixels when
// the glyph's ink stays inside it (then GDI_CELL_SLACK more), else empty and the mask is
// blended over the box.
struct GdiCell {
    const GdiGlyph* glyph;
    uint32_t text, background;   // 0xFFRRGGBB
    std::vector<uint32_t> pixels;
};

// What the fast text path reads of a byte's cell, in one place: its finished pixels (null
// when the glyph's ink leaves the cell) and its width.
struct GdiCellCopy {
    const uint32_t* pixels;
    int advance, step;           // the glyph's
};

// Cells by the text's own bytes, so drawing looks each one up in one step.
struct GdiTextPair {
    uint32_t text, background;
    double scale;                // the font cache's
    const GdiCell* byByte[256];
    GdiCellCopy copies[256];     // of the cells in byByte
    // Each prepared byte's cell as GdiPrepareText sums it at scale 1: its advance in bits
    // 0-31, a one in bit 32 when its glyph's ink leaves it, and bit 63 (0 while the byte
    // has no cell). The sum of at most 65535 such values keeps the advances' sum in its
    // low 32 bits and the count of leaving glyphs in bits 32-47.
    uint64_t sums[256];
};

// The glyphs and cells of one font at one scale, in device pixels: at a scale other than 1
// the glyphs are rendered as Qt renders the font on a screen of that pixel ratio. The GDI
// state keeps every font's cache.
struct GdiFontCache {
    QFont font;
    double scale;                // device pixels per pixel of the calls
    int height, ascent;
    const GdiGlyph* latin[256];
    std::unordered_map<uint32_t, const GdiGlyph*> other;
    std::deque<GdiGlyph> glyphs;
    std::deque<GdiCell> cells;
    std::vector<std::unique_ptr<GdiTextPair>> pairs;
    GdiTextPair* lastPair;
};

// The cache of a font at a scale, made on first use and kept for the process.
GdiFontCache* GdiFontCacheFor(const QFont& font, double scale);
static inline int GdiFontHeight(const GdiFontCache* cache)
{
    return cache->height;
}

// The cells of one pair of text and background colours, made on first use and kept: the
// pair last asked for without a call, else GdiFindTextPair.
GdiTextPair* GdiFindTextPair(GdiFontCache* cache, uint32_t textColor, uint32_t backgroundColor);
static inline GdiTextPair* GdiTextPairFor(GdiFontCache* cache, uint32_t textColor,
                                          uint32_t backgroundColor)
{
    GdiTextPair* last = cache->lastPair;
    if (last && last->text == textColor && last->background == backgroundColor)
        return last;
    return GdiFindTextPair(cache, textColor, backgroundColor);
}

// Makes the cells Windows-1252 text needs in a pair (on the painting thread) and returns
// the text's width: its box's, whose cells follow each other without a gap (each is as wide
// as the widest step); inkLeaves tells whether a glyph's ink leaves its cell. Text so
// prepared may then be drawn from any thread.
// Inline, as each text call takes it; the cells are made, and texts at other scales measured,
// by GdiPrepareTextCells.
int GdiPrepareTextCells(GdiFontCache* cache, GdiTextPair* pair, const char* text, int length,
                        bool* inkLeaves);
static inline int GdiPrepareText(GdiFontCache* cache, GdiTextPair* pair, const char* text,
                                 int length, bool* inkLeaves)
{
    if (pair->scale == 1.0 && length <= 65535) {
        // Once every byte has its cell, the sum of their values is the width and the count
        // of glyphs whose ink leaves: one load and two operations a byte, two bytes at a time
        // in sums of their own (whole numbers: any order gives the same sum).
        uint64_t sum = 0, sum2 = 0, all = ~(uint64_t)0, all2 = ~(uint64_t)0;
        const unsigned char* bytes = reinterpret_cast<const unsigned char*>(text);
        int i = 0;
        for (; i + 2 <= length; i += 2) {
            const uint64_t value = pair->sums[bytes[i]], value2 = pair->sums[bytes[i + 1]];
            sum += value;
            all &= value;
            sum2 += value2;
            all2 &= value2;
        }
        if (i < length) {
            sum += pair->sums[bytes[i]];
            all &= pair->sums[bytes[i]];
        }
        sum += sum2;
        all &= all2;
        if (all >> 63) {
            *inkLeaves = ((sum >> 32) & 0xFFFF) != 0;
            return (int)(uint32_t)sum;
        }
    }
    return GdiPrepareTextCells(cache, pair, text, length, inkLeaves);
}

// Moves from one glyph's cell to the next: at scale 1 by the cell's width; at another scale
// to the scaled whole-pixel pen position of the calls (pen), rounded, where Qt places the
// glyph on such a screen. Cells are as wide as the widest step, so none leaves a gap.
static inline void GdiNextCell(const GdiTextPair* pair, int advance, int step, int x, int* pen,
                               int* cellX)
{
    if (pair->scale == 1.0) {
        *cellX += advance;
        return;
    }
    *pen += step;
    *cellX = x + GdiRound(*pen * pair->scale);
}
static inline void GdiNextCell(const GdiTextPair* pair, const GdiGlyph* glyph, int x, int* pen,
                               int* cellX)
{
    GdiNextCell(pair, glyph->advance, glyph->step, x, pen, cellX);
}

// Draws prepared text with its top-left corner at (x, y): the opaque box of the cells'
// width and the font's height, the glyphs over it.
void RasterText(const GdiSurface& s, int x, int y, const GdiTextPair* pair, const char* text,
                int length, int height);

#endif
