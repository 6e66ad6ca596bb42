// The glyph cache of the GDI part's fast painting: masks per font, cells per colour pair.
#include "win32/gdi_glyphs.h"

#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QString>

#include <algorithm>
#include <cstring>

#include "ansi/AnsiText.h"
#include "win32/gdi_internal.h"

GdiFontCache* GdiFontCacheFor(const QFont& font, double scale)
{
    std::vector<std::unique_ptr<GdiFontCache>>& caches = Gdi().fontCaches;
    for (auto& cache : caches)
        if (cache->font == font && cache->scale == scale)
            return cache.get();
    std::unique_ptr<GdiFontCache> cache(new GdiFontCache());
    cache->font = font;
    cache->scale = scale;
    // The text box of the calls' pixels, scaled: as high as QPainter's box on such a screen.
    QFontMetrics metrics(font);
    cache->height = GdiRound(metrics.height() * scale);
    cache->ascent = GdiRound(metrics.ascent() * scale);
    std::fill(std::begin(cache->latin), std::end(cache->latin), nullptr);
    cache->lastPair = nullptr;
    caches.push_back(std::move(cache));
    return caches.back().get();
}


// Renders one glyph alone, with room around its cell for ink that reaches beyond it; at a
// scale other than 1 into an image of that pixel ratio, the baseline on a whole device pixel.
static const GdiGlyph* MakeGlyph(GdiFontCache* cache, uint32_t codePoint)
{
    QString text(QChar((char16_t)codePoint));
    // The whole-pixel advance Qt lays text out with; at another scale the cell holds the
    // scaled step rounded up.
    int step = std::max(0, QFontMetrics(cache->font).horizontalAdvance(text));
    int advance = cache->scale == 1.0 ? step : GdiCeil(step * cache->scale);
    int pad = cache->height;
    QImage image(advance + 2 * pad, cache->height + 2 * pad, QImage::Format_ARGB32_Premultiplied);
    image.fill(0);
    const double scale = cache->scale;
    if (scale != 1.0)
        image.setDevicePixelRatio(scale);
    {
        QPainter painter(&image);
        painter.setFont(cache->font);
        painter.setPen(Qt::white);
        if (scale == 1.0)
            painter.drawText(pad, pad + cache->ascent, text);
        else
            painter.drawText(QPointF(pad / scale, (pad + cache->ascent) / scale), text);
    }
    int x0 = image.width(), y0 = image.height(), x1 = -1, y1 = -1;
    for (int y = 0; y < image.height(); y++) {
        const QRgb* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); x++) {
            if (qAlpha(row[x]) == 0)
                continue;
            x0 = std::min(x0, x);
            x1 = std::max(x1, x);
            y0 = std::min(y0, y);
            y1 = std::max(y1, y);
        }
    }
    cache->glyphs.emplace_back();
    GdiGlyph& glyph = cache->glyphs.back();
    glyph.advance = advance;
    glyph.step = step;
    if (x1 < 0) {
        glyph.maskX = glyph.maskY = glyph.maskWidth = glyph.maskHeight = 0;
    } else {
        glyph.maskX = x0 - pad;
        glyph.maskY = y0 - pad;
        glyph.maskWidth = x1 - x0 + 1;
        glyph.maskHeight = y1 - y0 + 1;
        glyph.mask.resize((size_t)glyph.maskWidth * glyph.maskHeight);
        for (int y = 0; y < glyph.maskHeight; y++) {
            const QRgb* row = reinterpret_cast<const QRgb*>(image.constScanLine(y0 + y));
            for (int x = 0; x < glyph.maskWidth; x++)
                glyph.mask[(size_t)y * glyph.maskWidth + x] = (uint8_t)qAlpha(row[x0 + x]);
        }
    }
    glyph.insideCell = glyph.maskX >= 0 && glyph.maskY >= 0
                       && glyph.maskX + glyph.maskWidth <= advance
                       && glyph.maskY + glyph.maskHeight <= cache->height;
    return &glyph;
}

static const GdiGlyph* GlyphOf(GdiFontCache* cache, uint32_t codePoint)
{
    if (codePoint < 256) {
        if (!cache->latin[codePoint])
            cache->latin[codePoint] = MakeGlyph(cache, codePoint);
        return cache->latin[codePoint];
    }
    auto found = cache->other.find(codePoint);
    if (found != cache->other.end())
        return found->second;
    const GdiGlyph* glyph = MakeGlyph(cache, codePoint);
    cache->other[codePoint] = glyph;
    return glyph;
}

static inline uint32_t CoverageAlpha(uint8_t coverage)
{
    return coverage + (coverage >> 7);   // 0..255 to 0..256
}

static const GdiCell* MakeCell(GdiFontCache* cache, const GdiGlyph* glyph, uint32_t text,
                               uint32_t background)
{
    cache->cells.emplace_back();
    GdiCell& cell = cache->cells.back();
    cell.glyph = glyph;
    cell.text = text;
    cell.background = background;
    if (!glyph->insideCell)
        return &cell;
    cell.pixels.assign((size_t)glyph->advance * cache->height + GDI_CELL_SLACK, background);
    for (int y = 0; y < glyph->maskHeight; y++)
        for (int x = 0; x < glyph->maskWidth; x++) {
            uint8_t coverage = glyph->mask[(size_t)y * glyph->maskWidth + x];
            size_t at = (size_t)(glyph->maskY + y) * glyph->advance + glyph->maskX + x;
            cell.pixels[at] = GdiBlend(background, text, CoverageAlpha(coverage));
        }
    return &cell;
}

GdiTextPair* GdiFindTextPair(GdiFontCache* cache, uint32_t text, uint32_t background)
{
    for (auto& pair : cache->pairs)
        if (pair->text == text && pair->background == background) {
            cache->lastPair = pair.get();
            return pair.get();
        }
    std::unique_ptr<GdiTextPair> pair(new GdiTextPair());
    pair->text = text;
    pair->background = background;
    pair->scale = cache->scale;
    std::fill(std::begin(pair->byByte), std::end(pair->byByte), nullptr);
    std::fill(std::begin(pair->copies), std::end(pair->copies), GdiCellCopy{nullptr, 0, 0});
    std::fill(std::begin(pair->sums), std::end(pair->sums), 0);
    cache->pairs.push_back(std::move(pair));
    cache->lastPair = cache->pairs.back().get();
    return cache->lastPair;
}

// Makes the byte's cell in the pair where it has none yet.
static void PrepareCell(GdiFontCache* cache, GdiTextPair* pair, unsigned char byte)
{
    const GdiCell* cell = pair->byByte[byte] =
        MakeCell(cache, GlyphOf(cache, AnsiCodePoint(byte)), pair->text, pair->background);
    pair->copies[byte].pixels = cell->pixels.empty() ? nullptr : cell->pixels.data();
    pair->copies[byte].advance = cell->glyph->advance;
    pair->copies[byte].step = cell->glyph->step;
    pair->sums[byte] = (uint64_t)(uint32_t)cell->glyph->advance
                       | (uint64_t)(cell->pixels.empty() ? 1 : 0) << 32 | (uint64_t)1 << 63;
}

int GdiPrepareTextCells(GdiFontCache* cache, GdiTextPair* pair, const char* text, int length,
                        bool* inkLeaves)
{
    bool leaves = false;
    int width = 0;
    if (pair->scale == 1.0) {
        // Each cell starts where the last ends: the width is their sum.
        for (int i = 0; i < length; i++) {
            const unsigned char byte = (unsigned char)text[i];
            if (!pair->byByte[byte])
                PrepareCell(cache, pair, byte);
            width += pair->copies[byte].advance;
            leaves |= pair->copies[byte].pixels == nullptr;
        }
    } else {
        int cellX = 0, pen = 0;
        for (int i = 0; i < length; i++) {
            const unsigned char byte = (unsigned char)text[i];
            if (!pair->byByte[byte])
                PrepareCell(cache, pair, byte);
            const GdiCellCopy& c = pair->copies[byte];
            width = std::max(width, cellX + c.advance);
            leaves |= c.pixels == nullptr;
            GdiNextCell(pair, c.advance, c.step, 0, &pen, &cellX);
        }
    }
    *inkLeaves = leaves;
    return width;
}

void GdiSetReferenceText(bool on)
{
    Gdi().referenceText = on;
}

// Glyphs whose ink leaves their cells (cells without finished pixels) are blended over the
// finished box; both text paths end with this pass.
static void BlendOverflowingGlyphs(const GdiSurface& s, int x, int y, const GdiTextPair* pair,
                                   const char* text, int count)
{
    int cellX = x, pen = 0;
    for (int i = 0; i < count; i++) {
        const GdiCell* cell = pair->byByte[(unsigned char)text[i]];
        const GdiGlyph* g = cell->glyph;
        if (cell->pixels.empty()) {
            int gx = cellX + g->maskX, gy = y + g->maskY;
            int ya = std::max(gy, s.y0), yb = std::min(gy + g->maskHeight, s.y1);
            int xa = std::max(gx, s.x0), xb = std::min(gx + g->maskWidth, s.x1);
            for (int yy = ya; yy < yb; yy++) {
                uint32_t* row = s.bits + (ptrdiff_t)yy * s.stride;
                const uint8_t* coverage = g->mask.data() + (size_t)(yy - gy) * g->maskWidth;
                for (int xx = xa; xx < xb; xx++) {
                    uint8_t c = coverage[xx - gx];
                    if (c)
                        row[xx] = GdiBlend(row[xx], cell->text, CoverageAlpha(c));
                }
            }
        }
        GdiNextCell(pair, g, x, &pen, &cellX);
    }
}

// The reference: each cell's rows in turn, then the ink that leaves its cell.
static void RasterTextReference(const GdiSurface& s, int x, int y, const GdiTextPair* pair,
                                const char* text, int count, int height)
{
    int yA = std::max(y, s.y0), yB = std::min(y + height, s.y1);
    if (yA < yB) {
        int cellX = x, pen = 0;
        for (int i = 0; i < count; i++) {
            const GdiCell* cell = pair->byByte[(unsigned char)text[i]];
            int advance = cell->glyph->advance;
            int xA = std::max(cellX, s.x0), xB = std::min(cellX + advance, s.x1);
            if (xA < xB) {
                // In locals, read once: the pixel stores could otherwise alias them.
                const int n = xB - xA;
                uint32_t* row = s.bits + (ptrdiff_t)yA * s.stride + xA;
                const ptrdiff_t stride = s.stride;
                if (!cell->pixels.empty()) {
                    // Cells are a few pixels wide: a plain loop beats a call.
                    const uint32_t* from = cell->pixels.data() + (size_t)(yA - y) * advance
                                           + (xA - cellX);
                    for (int yy = yA; yy < yB; yy++, row += stride, from += advance)
                        for (int k = 0; k < n; k++)
                            row[k] = from[k];
                } else {
                    const uint32_t background = cell->background;
                    for (int yy = yA; yy < yB; yy++, row += stride)
                        std::fill(row, row + n, background);
                }
            }
            GdiNextCell(pair, cell->glyph, x, &pen, &cellX);
        }
    }
    BlendOverflowingGlyphs(s, x, y, pair, text, count);
}

static void CopyCellRowsAny(uint32_t* row, ptrdiff_t stride, const uint32_t* from, int advance,
                            int rows, int n)
{
    for (int k = 0; k < rows; k++, row += stride, from += advance)
        for (int i = 0; i < n; i++)
            row[i] = from[i];
}

// W pixels (4, 8 or 16) at any pixel's address, in vectors of at most eight, which the
// build for the wider instructions moves in one step each. Inlined where it is used, so
// that it takes that function's instructions.
template <int W>
__attribute__((always_inline)) static inline void CopyPixels(uint32_t* to, const uint32_t* from)
{
    enum { V = W < 8 ? W : 8 };
    typedef uint32_t Pixels __attribute__((vector_size(V * sizeof(uint32_t)), aligned(4),
                                           may_alias));
    for (int i = 0; i < W; i += V)
        *reinterpret_cast<Pixels*>(to + i) = *reinterpret_cast<const Pixels*>(from + i);
}

// W pixels of each row, where only the first ones are the cell's: the rest are written
// over by the cell after it. Two rows a turn, as the loop would otherwise cost more than
// the moves.
template <int W>
__attribute__((always_inline)) static inline void CopyWideRows(uint32_t* row, ptrdiff_t stride,
                                                               const uint32_t* from, int advance,
                                                               int rows)
{
    for (; rows >= 2; rows -= 2, row += 2 * stride, from += 2 * advance) {
        CopyPixels<W>(row, from);
        CopyPixels<W>(row + stride, from + advance);
    }
    if (rows)
        CopyPixels<W>(row, from);
}

// Exactly n pixels of each row, W <= n <= 2 W: two vectors of W that overlap.
template <int W>
__attribute__((always_inline)) static inline void CopyExactRows(uint32_t* row, ptrdiff_t stride,
                                                                const uint32_t* from,
                                                                int advance, int rows, int n)
{
    for (int k = 0; k < rows; k++, row += stride, from += advance) {
        CopyPixels<W>(row, from);
        CopyPixels<W>(row + n - W, from + n - W);
    }
}

// One cell's columns [xA, xB) in the text's rows, and its first pixel there (null: the
// glyph's ink leaves the cell, which is filled with the background).
struct CellSpan {
    int xA, xB, advance;
    const uint32_t* from;
};

// Whether a span's rows may be copied W pixels at a time: the span is W wide, or narrower
// and the next span drawn writes every column from the span's end to W past its start.
template <int W>
static inline bool CopiesBy(const CellSpan& c, const CellSpan* next)
{
    const int n = c.xB - c.xA;
    return n == W || (n < W && next && next->xA <= c.xB && c.xA + W <= next->xB);
}

// Draws a cell's span; next is the span drawn after it, or null.
__attribute__((always_inline)) static inline void DrawSpan(uint32_t* row, ptrdiff_t stride,
                                                           int rows, uint32_t background,
                                                           const CellSpan& c,
                                                           const CellSpan* next)
{
    const int n = c.xB - c.xA;
    if (!c.from) {
        for (int k = 0; k < rows; k++, row += stride)
            std::fill(row, row + n, background);
    } else if (n <= 8 && CopiesBy<8>(c, next)) {
        CopyWideRows<8>(row, stride, c.from, c.advance, rows);
    } else if (n > 8 && n <= 16 && CopiesBy<16>(c, next)) {
        CopyWideRows<16>(row, stride, c.from, c.advance, rows);
    } else if (n >= 4 && n <= 8) {
        CopyExactRows<4>(row, stride, c.from, c.advance, rows, n);
    } else if (n > 8 && n <= 16) {
        CopyExactRows<8>(row, stride, c.from, c.advance, rows, n);
    } else {
        CopyCellRowsAny(row, stride, c.from, c.advance, rows, n);
    }
}

// The box of cells, left to right, each drawn once the next one's columns are known;
// returns whether a glyph's ink leaves its cell. Unit: the pair's scale is 1, where each
// cell starts where the last one ends.
template <bool Unit>
__attribute__((always_inline)) static inline bool DrawCells(const GdiSurface& s, int x, int y,
                                                            const GdiTextPair* pair,
                                                            const char* text, int count,
                                                            int height)
{
    bool overflow = false;
    const int yA = std::max(y, s.y0), yB = std::min(y + height, s.y1);
    const int rows = yB - yA;
    if (rows <= 0) {
        for (int i = 0; i < count; i++)
            overflow |= !pair->copies[(unsigned char)text[i]].pixels;
        return overflow;
    }
    const ptrdiff_t stride = s.stride;
    uint32_t* const bits = s.bits + (ptrdiff_t)yA * stride;
    const uint32_t background = pair->background;
    const int x0 = s.x0, x1 = s.x1;
    CellSpan pending = {0, 0, 0, nullptr};
    bool drawn = false;
    int cellX = x, pen = 0;
    for (int i = 0; i < count; i++) {
        const GdiCellCopy& c = pair->copies[(unsigned char)text[i]];
        overflow |= !c.pixels;
        const CellSpan span = {std::max(cellX, x0), std::min(cellX + c.advance, x1), c.advance,
                               c.pixels};
        if (span.xA < span.xB) {
            if (drawn)
                DrawSpan(bits + pending.xA, stride, rows, background, pending, &span);
            pending = span;
            if (pending.from)
                pending.from += (ptrdiff_t)(yA - y) * c.advance + (span.xA - cellX);
            drawn = true;
        }
        if (Unit)
            cellX += c.advance;
        else
            GdiNextCell(pair, c.advance, c.step, x, &pen, &cellX);
    }
    if (drawn)
        DrawSpan(bits + pending.xA, stride, rows, background, pending, nullptr);
    return overflow;
}

// The box at the pair's scale.
__attribute__((always_inline)) static inline bool DrawBox(const GdiSurface& s, int x, int y,
                                                          const GdiTextPair* pair,
                                                          const char* text, int count,
                                                          int height)
{
    return pair->scale == 1.0 ? DrawCells<true>(s, x, y, pair, text, count, height)
                              : DrawCells<false>(s, x, y, pair, text, count, height);
}

// The box built twice: for any x86-64 processor, and with the wider vector instructions of
// those that have them (one move for a row of a cell eight pixels wide), chosen when the
// processor is known; the pictures are the same.
static bool DrawBoxBaseline(const GdiSurface& s, int x, int y, const GdiTextPair* pair,
                            const char* text, int count, int height)
{
    return DrawBox(s, x, y, pair, text, count, height);
}

#if defined(__x86_64__) && defined(__GNUC__)
__attribute__((target("avx2"))) static bool DrawBoxWide(const GdiSurface& s, int x, int y,
                                                       const GdiTextPair* pair, const char* text,
                                                       int count, int height)
{
    return DrawBox(s, x, y, pair, text, count, height);
}
static bool HasWideInstructions(void)
{
    return __builtin_cpu_supports("avx2");
}
#else
static bool DrawBoxWide(const GdiSurface& s, int x, int y, const GdiTextPair* pair,
                        const char* text, int count, int height)
{
    return DrawBoxBaseline(s, x, y, pair, text, count, height);
}
static bool HasWideInstructions(void)
{
    return false;
}
#endif

static bool allowWideText = true;

void GdiAllowWideText(bool on)
{
    allowWideText = on;
}

// As the reference, the cells copied left to right in whole vectors where the next cell
// writes over what lies past them.
void RasterText(const GdiSurface& s, int x, int y, const GdiTextPair* pair, const char* text,
                int count, int height)
{
    if (Gdi().referenceText) {
        RasterTextReference(s, x, y, pair, text, count, height);
        return;
    }
    static const bool wide = HasWideInstructions();
    const bool overflow = wide && allowWideText
                              ? DrawBoxWide(s, x, y, pair, text, count, height)
                              : DrawBoxBaseline(s, x, y, pair, text, count, height);
    if (overflow)
        BlendOverflowingGlyphs(s, x, y, pair, text, count);
}
