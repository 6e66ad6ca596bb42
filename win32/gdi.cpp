// The layer's GDI: pens, brushes, device contexts that record, paint into an image, or
// paint into a window's backing image, and the test calls that read them back.
#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QString>

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <string>

#include "io/AnsiText.h"
#include "win32/gdi_internal.h"

namespace {

enum ObjectKind { ObjectPen = 1, ObjectBrush = 2 };

enum ContextKind { ContextRecording, ContextImage };

}  // namespace

struct HGDIOBJ__ {
    int kind;
    COLORREF color;
    int width;   // pens only, as created
};

struct HDC__ {
    ContextKind kind;
    HGDIOBJ pen;
    HGDIOBJ brush;
    COLORREF textColor;
    COLORREF bkColor;
    int curX, curY;
    // recording
    std::string record;
    // image
    QImage* target;
    QImage* ownedImage;   // W32CreateImageDC's image, freed with the context
    QRect clip;
    bool antialias;
    QPainter* painter;
};

static HGDIOBJ__ StockBlackPen = {ObjectPen, 0x00000000, 1};
static HGDIOBJ__ StockWhiteBrush = {ObjectBrush, 0x00FFFFFF, 0};
static bool AntialiasNewContexts = true;

static QColor ToQColor(COLORREF c)
{
    return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}

static COLORREF FromQRgb(QRgb rgb)
{
    return (COLORREF)(qRed(rgb) | (qGreen(rgb) << 8) | (qBlue(rgb) << 16));
}

static int PenPixels(HGDIOBJ pen)
{
    return pen->width < 1 ? 1 : pen->width;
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
    HDC dc = new HDC__();
    dc->kind = kind;
    dc->pen = &StockBlackPen;
    dc->brush = &StockWhiteBrush;
    dc->textColor = 0x00000000;
    dc->bkColor = 0x00FFFFFF;
    dc->curX = 0;
    dc->curY = 0;
    dc->target = nullptr;
    dc->ownedImage = nullptr;
    dc->antialias = AntialiasNewContexts;
    dc->painter = nullptr;
    return dc;
}

static void ApplyPen(HDC dc)
{
    QPen pen(ToQColor(dc->pen->color));
    pen.setWidth(PenPixels(dc->pen));
    pen.setCapStyle(Qt::FlatCap);
    pen.setJoinStyle(Qt::RoundJoin);
    dc->painter->setPen(pen);
}

// --- objects -------------------------------------------------------------------------

HPEN CreatePen(int style, int width, COLORREF color)
{
    if (style != PS_SOLID)
        return nullptr;
    return new HGDIOBJ__{ObjectPen, color & 0x00FFFFFF, width};
}

HBRUSH CreateSolidBrush(COLORREF color)
{
    return new HGDIOBJ__{ObjectBrush, color & 0x00FFFFFF, 0};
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
    if (dc->kind == ContextRecording) {
        Record(dc, "LineTo %d %d pen=%08X/%d", x, y, dc->pen->color, dc->pen->width);
    } else {
        ApplyPen(dc);
        dc->painter->drawLine(QPointF(dc->curX, dc->curY), QPointF(x, y));
    }
    dc->curX = x;
    dc->curY = y;
    return TRUE;
}

BOOL AngleArc(HDC dc, int x, int y, DWORD radius, float startAngle, float sweepAngle)
{
    if (!dc)
        return FALSE;
    const double degree = 3.141592653589793 / 180.0;
    double start = startAngle * degree;
    double end = (startAngle + sweepAngle) * degree;
    double r = radius;
    int startX = (int)std::lround(x + r * std::cos(start));
    int startY = (int)std::lround(y - r * std::sin(start));
    int endX = (int)std::lround(x + r * std::cos(end));
    int endY = (int)std::lround(y - r * std::sin(end));
    if (dc->kind == ContextRecording) {
        Record(dc, "AngleArc %d %d %u %g %g pen=%08X/%d", x, y, (unsigned)radius,
               (double)startAngle, (double)sweepAngle, dc->pen->color, dc->pen->width);
    } else {
        ApplyPen(dc);
        QPainterPath path(QPointF(dc->curX, dc->curY));
        path.lineTo(QPointF(x + r * std::cos(start), y - r * std::sin(start)));
        if (radius > 0)
            path.arcTo(QRectF(x - r, y - r, 2 * r, 2 * r), startAngle, sweepAngle);
        dc->painter->setBrush(Qt::NoBrush);
        dc->painter->drawPath(path);
    }
    if (radius > 0) {
        dc->curX = endX;
        dc->curY = endY;
    } else {
        dc->curX = x;
        dc->curY = y;
    }
    (void)startX;
    (void)startY;
    return TRUE;
}

BOOL Ellipse(HDC dc, int left, int top, int right, int bottom)
{
    if (!dc)
        return FALSE;
    if (dc->kind == ContextRecording) {
        Record(dc, "Ellipse %d %d %d %d pen=%08X/%d brush=%08X", left, top, right, bottom,
               dc->pen->color, dc->pen->width, dc->brush->color);
        return TRUE;
    }
    ApplyPen(dc);
    dc->painter->setBrush(ToQColor(dc->brush->color));
    dc->painter->drawEllipse(QRectF(left, top, right - left - 1, bottom - top - 1));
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
    if (dc->kind == ContextRecording) {
        Record(dc, "TextOutA %d %d \"%.*s\" text=%08X bk=%08X", x, y, length, text,
               dc->textColor, dc->bkColor);
        return TRUE;
    }
    QString unicode;
    unicode.reserve(length);
    for (int i = 0; i < length; i++)
        unicode.append(QChar((char32_t)AnsiCodePoint((unsigned char)text[i])));
    QFontMetrics metrics(dc->painter->font());
    int width = metrics.horizontalAdvance(unicode);
    dc->painter->save();
    if (dc->antialias)
        dc->painter->translate(-0.5, -0.5);
    dc->painter->fillRect(QRect(x, y, width, metrics.height()), ToQColor(dc->bkColor));
    dc->painter->setPen(ToQColor(dc->textColor));
    dc->painter->drawText(QPoint(x, y + metrics.ascent()), unicode);
    dc->painter->restore();
    return TRUE;
}

// --- contexts ------------------------------------------------------------------------

static void BeginImagePainting(HDC dc)
{
    dc->painter = new QPainter(dc->target);
    dc->painter->setClipRect(dc->clip);
    dc->painter->setFont(QGuiApplication::font());
    dc->painter->setRenderHint(QPainter::Antialiasing, dc->antialias);
    // Pixel centres lie on whole coordinates, as in GDI.
    if (dc->antialias)
        dc->painter->translate(0.5, 0.5);
}

static void EndImagePainting(HDC dc)
{
    if (dc->painter) {
        dc->painter->end();
        delete dc->painter;
        dc->painter = nullptr;
    }
}

HDC GdiCreateImageContext(QImage* target, const QRect& clip)
{
    if (!target || target->isNull())
        return nullptr;
    HDC dc = NewContext(ContextImage);
    dc->target = target;
    dc->clip = clip.intersected(target->rect());
    BeginImagePainting(dc);
    return dc;
}

void GdiReleaseContext(HDC dc)
{
    if (!dc)
        return;
    EndImagePainting(dc);
    delete dc->ownedImage;
    delete dc;
}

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

void W32SetAntialiasing(BOOL on)
{
    AntialiasNewContexts = on != FALSE;
}
