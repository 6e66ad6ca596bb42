// The layer's GDI calls: pens, brushes, device contexts that record, paint into an image, or
// paint into a window's backing image, and the test calls that read them back. Each drawing
// call writes its line on a recording context, adds a command to an image context's fast
// path, or draws through QPainter; the GDI part's files are listed in gdi_internal.h.
#include <QGuiApplication>
#include <QImage>
#include <QString>

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <string>

#include "win32/gdi_internal.h"

GdiState& Gdi()
{
    static GdiState state;
    return state;
}

static COLORREF FromQRgb(QRgb rgb)
{
    return (COLORREF)(qRed(rgb) | (qGreen(rgb) << 8) | (qBlue(rgb) << 16));
}

static void Record(HDC dc, const char* format, ...) __attribute__((format(printf, 2, 3)));
static void Record(HDC dc, const char* format, ...)
{
    char line[512];
    va_list args;
    va_start(args, format);
    vsnprintf(line, sizeof line, format, args);
    va_end(args);
    dc->record += line;
    dc->record += '\n';
}

static HDC NewContext(ContextKind kind)
{
    GdiState& gdi = Gdi();
    HDC dc = new HDC__();
    dc->kind = kind;
    dc->pen = &gdi.blackPen;
    dc->brush = &gdi.whiteBrush;
    dc->textColor = 0x00000000;
    dc->bkColor = 0x00FFFFFF;
    dc->curX = 0;
    dc->curY = 0;
    dc->target = nullptr;
    dc->ownedImage = nullptr;
    dc->scale = 1.0;
    // The QPainter path draws each call at once, before any choice could be made: aliased.
    dc->antialias = gdi.antialias == AntialiasOn;
    dc->automatic = gdi.antialias == AntialiasAuto;
    dc->smoothCost = 0.0;
    dc->aliasedCost = 0.0;
    dc->fast = false;
    dc->painter = nullptr;
    dc->font = nullptr;
    dc->tracked = false;
    dc->eraseWaits = false;
    dc->releasing = false;
    dc->erase = 0;
    dc->arcLog = nullptr;
    dc->arcCall = 0;
    return dc;
}

// --- objects -------------------------------------------------------------------------

HPEN CreatePen(int style, int width, COLORREF color)
{
    if (style != PS_SOLID)
        return nullptr;
    return new HGDIOBJ__(MakeObject(ObjectPen, color & 0x00FFFFFF, width));
}

HBRUSH CreateSolidBrush(COLORREF color)
{
    return new HGDIOBJ__(MakeObject(ObjectBrush, color & 0x00FFFFFF, 0));
}

HGDIOBJ SelectObject(HDC dc, HGDIOBJ object)
{
    if (!dc || !object)
        return nullptr;
    HGDIOBJ previous = nullptr;
    if (object->kind == ObjectPen) {
        previous = dc->pen;
        dc->pen = object;
        if (dc->kind == ContextRecording)
            Record(dc, "SelectObject pen %08X/%d", object->color, object->width);
    } else if (object->kind == ObjectBrush) {
        previous = dc->brush;
        dc->brush = object;
        if (dc->kind == ContextRecording)
            Record(dc, "SelectObject brush %08X", object->color);
    }
    return previous;
}

// --- drawing -------------------------------------------------------------------------

BOOL MoveToEx(HDC dc, int x, int y, POINT* previous)
{
    if (!dc)
        return FALSE;
    if (previous) {
        previous->x = dc->curX;
        previous->y = dc->curY;
    }
    dc->curX = x;
    dc->curY = y;
    if (dc->kind == ContextRecording)
        Record(dc, "MoveToEx %d %d", x, y);
    return TRUE;
}

BOOL LineTo(HDC dc, int x, int y)
{
    if (!dc)
        return FALSE;
    if (dc->kind == ContextRecording)
        Record(dc, "LineTo %d %d pen=%08X/%d", x, y, dc->pen->color, dc->pen->width);
    else if (dc->fast)
        AddLineCommand(dc, dc->curX, dc->curY, x, y, x, y);
    else
        PainterLine(dc, x, y);
    dc->curX = x;
    dc->curY = y;
    return TRUE;
}

// AngleArc on a recording context or through QPainter; apart, so that the fast path's call
// needs no frame of its own.
__attribute__((noinline)) static void OtherAngleArc(HDC dc, int x, int y, DWORD radius,
                                                    float startAngle, float sweepAngle)
{
    double ends[4];
    ArcEnds(startAngle, sweepAngle, ends);
    if (dc->kind == ContextRecording) {
        Record(dc, "AngleArc %d %d %u %g %g pen=%08X/%d", x, y, (unsigned)radius,
               (double)startAngle, (double)sweepAngle, dc->pen->color, dc->pen->width);
    } else {
        PainterAngleArc(dc, x, y, radius, startAngle, sweepAngle);
    }
    AngleArcEnd(x, y, radius, ends, &dc->curX, &dc->curY);
}

BOOL AngleArc(HDC dc, int x, int y, DWORD radius, float startAngle, float sweepAngle)
{
    if (!dc)
        return FALSE;
    if (dc->fast)
        // The line to the arc's start (exact, or rounded when aliased), then the arc.
        AddAngleArcCommands(dc, x, y, radius, startAngle, sweepAngle);
    else
        OtherAngleArc(dc, x, y, radius, startAngle, sweepAngle);
    return TRUE;
}

BOOL Ellipse(HDC dc, int left, int top, int right, int bottom)
{
    if (!dc)
        return FALSE;
    if (dc->kind == ContextRecording)
        Record(dc, "Ellipse %d %d %d %d pen=%08X/%d brush=%08X", left, top, right, bottom,
               dc->pen->color, dc->pen->width, dc->brush->color);
    else if (dc->fast)
        AddEllipseCommand(dc, left, top, right, bottom);
    else
        PainterEllipse(dc, left, top, right, bottom);
    return TRUE;
}

COLORREF SetTextColor(HDC dc, COLORREF color)
{
    if (!dc)
        return 0xFFFFFFFF;
    COLORREF previous = dc->textColor;
    dc->textColor = color & 0x00FFFFFF;
    if (dc->kind == ContextRecording)
        Record(dc, "SetTextColor %08X", dc->textColor);
    return previous;
}

COLORREF SetBkColor(HDC dc, COLORREF color)
{
    if (!dc)
        return 0xFFFFFFFF;
    COLORREF previous = dc->bkColor;
    dc->bkColor = color & 0x00FFFFFF;
    if (dc->kind == ContextRecording)
        Record(dc, "SetBkColor %08X", dc->bkColor);
    return previous;
}

BOOL TextOutA(HDC dc, int x, int y, LPCSTR text, int length)
{
    if (!dc || !text || length < 0)
        return FALSE;
    if (dc->kind == ContextRecording)
        Record(dc, "TextOutA %d %d \"%.*s\" text=%08X bk=%08X", x, y, length, text,
               dc->textColor, dc->bkColor);
    else if (dc->fast)
        AddTextCommand(dc, x, y, text, length);
    else
        PainterText(dc, x, y, text, length);
    return TRUE;
}

// --- contexts ------------------------------------------------------------------------

// Every pixel ratio Qt gives a screen, fractional ones too: the fast path draws in device
// pixels.
static bool FastPathServes(const QImage* image)
{
    QImage::Format f = image->format();
    qreal ratio = image->devicePixelRatio();
    return (f == QImage::Format_RGB32 || f == QImage::Format_ARGB32
            || f == QImage::Format_ARGB32_Premultiplied)
           && ratio >= 0.25 && ratio <= 16.0;
}

// The device pixels that show a rectangle of the calls' pixels.
static QRect DeviceRect(const QRect& r, double scale)
{
    if (scale == 1.0)
        return r;
    int left = (int)std::floor(r.left() * scale), top = (int)std::floor(r.top() * scale);
    int right = (int)std::ceil((r.right() + 1) * scale), bottom = (int)std::ceil((r.bottom() + 1) * scale);
    return QRect(QPoint(left, top), QPoint(right - 1, bottom - 1));
}

static void BeginImagePainting(HDC dc)
{
    if (!dc->fast)
        PainterBegin(dc);
}

static void EndImagePainting(HDC dc)
{
    FlushCommands(dc);
    PainterEnd(dc);
}

// A context at scale 1 records its AngleArc calls into the log from now on, instead of the
// one that did; the log's calls stay for it when its clip is theirs.
static void ClaimArcLog(HDC dc)
{
    ArcCallLog& log = Gdi().arcLog;
    if (log.owner)
        log.owner->arcLog = nullptr;
    if (log.clip != dc->clip) {
        log.calls.clear();
        log.clip = dc->clip;
    }
    log.owner = dc;
    dc->arcLog = &log;
}

HDC GdiCreateImageContext(QImage* target, const QRect& clip)
{
    if (!target || target->isNull())
        return nullptr;
    HDC dc = NewContext(ContextImage);
    dc->target = target;
    // The clip is given in the calls' pixels, which QPainter scales itself.
    const double scale = target->devicePixelRatio();
    const QRect logical(QPoint(0, 0), target->deviceIndependentSize().toSize());
    dc->clip = clip.intersected(logical);
    dc->fast = Gdi().renderer == GdiRendererFast && FastPathServes(target)
               && !dc->clip.isEmpty();
    if (dc->fast) {
        dc->scale = scale;
        dc->clip = DeviceRect(dc->clip, scale).intersected(target->rect());
        dc->font = GdiFontCacheFor(QGuiApplication::font(), scale);
        std::swap(dc->list, Gdi().spareList);
        if (scale == 1.0)
            ClaimArcLog(dc);
    }
    BeginImagePainting(dc);
    return dc;
}

// Whether a paint context serves: the fast path, and a clip inside the image whose edges lie
// on whole device pixels, which an erase of the device pixels it covers then fills exactly as
// QPainter does.
static bool PaintContextServes(const QImage* target, const QRect& clip)
{
    if (!target || target->isNull() || Gdi().renderer != GdiRendererFast || !FastPathServes(target)
        || !QRect(QPoint(0, 0), target->deviceIndependentSize().toSize()).contains(clip))
        return false;
    const double scale = target->devicePixelRatio();
    for (int edge : {clip.left(), clip.top(), clip.right() + 1, clip.bottom() + 1}) {
        const double device = edge * scale;
        if (std::fabs(device - std::round(device)) > 1e-9)
            return false;
    }
    return true;
}

HDC GdiCreatePaintContext(QImage* target, const QRect& clip, QRgb erase)
{
    if (!PaintContextServes(target, clip))
        return nullptr;
    HDC dc = GdiCreateImageContext(target, clip);
    if (dc && !dc->fast) {
        GdiReleaseContext(dc);
        return nullptr;
    }
    if (dc)
        BeginTrackedPaint(dc, 0xFF000000u | erase);
    return dc;
}

void GdiReleaseContext(HDC dc)
{
    if (!dc)
        return;
    dc->releasing = true;
    if (dc->arcLog)
        dc->arcLog->owner = nullptr;
    if (!dc->fast && dc->target)
        ForgetPicture(dc->target);
    EndImagePainting(dc);
    DisplayList& spare = Gdi().spareList;
    if (dc->fast && dc->list.commands.capacity() > spare.commands.capacity()) {
        dc->list.Clear();
        std::swap(dc->list, spare);
    }
    delete dc->ownedImage;
    delete dc;
}

void GdiSetRenderer(GdiRenderer renderer)
{
    Gdi().renderer = renderer;
}

// --- the test calls ------------------------------------------------------------------

HDC W32CreateRecordingDC(void)
{
    return NewContext(ContextRecording);
}

const char* W32RecordedCalls(HDC dc)
{
    if (!dc || dc->kind != ContextRecording)
        return "";
    return dc->record.c_str();
}

void W32ClearRecording(HDC dc)
{
    if (dc && dc->kind == ContextRecording)
        dc->record.clear();
}

HDC W32CreateImageDC(int width, int height)
{
    if (width <= 0 || height <= 0)
        return nullptr;
    QImage* image = new QImage(width, height, QImage::Format_RGB32);
    image->fill(Qt::white);
    HDC dc = GdiCreateImageContext(image, image->rect());
    dc->ownedImage = image;
    return dc;
}

COLORREF W32GetPixel(HDC dc, int x, int y)
{
    if (!dc || dc->kind != ContextImage || !dc->target->rect().contains(x, y))
        return 0xFFFFFFFF;
    FlushCommands(dc);
    return FromQRgb(dc->target->pixel(x, y));
}

BOOL W32SaveImage(HDC dc, const char* pngPath)
{
    if (!dc || dc->kind != ContextImage || !pngPath)
        return FALSE;
    EndImagePainting(dc);
    bool saved = dc->target->save(QString::fromUtf8(pngPath), "PNG");
    BeginImagePainting(dc);
    return saved ? TRUE : FALSE;
}

void W32DeleteDC(HDC dc)
{
    GdiReleaseContext(dc);
}

BOOL W32DeleteObject(HGDIOBJ object)
{
    GdiState& gdi = Gdi();
    if (!object || object == &gdi.blackPen || object == &gdi.whiteBrush)
        return FALSE;
    delete object;
    return TRUE;
}
