// The QPainter path: an image context that draws each call at once through QPainter, for
// images the fast path does not serve and as the reference its pictures are checked against.
#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QString>

#include <cmath>

#include "ansi/AnsiText.h"
#include "win32/gdi_internal.h"

static QColor ToQColor(COLORREF c)
{
    return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}

static void ApplyPen(HDC dc)
{
    QPen pen(ToQColor(dc->pen->color));
    pen.setWidth(PenPixels(dc->pen));
    pen.setCapStyle(Qt::FlatCap);
    pen.setJoinStyle(Qt::RoundJoin);
    dc->painter->setPen(pen);
}

void PainterBegin(HDC dc)
{
    dc->painter = new QPainter(dc->target);
    dc->painter->setClipRect(dc->clip);
    dc->painter->setFont(QGuiApplication::font());
    dc->painter->setRenderHint(QPainter::Antialiasing, dc->antialias);
    // Pixel centres lie on whole coordinates, as in GDI.
    if (dc->antialias)
        dc->painter->translate(0.5, 0.5);
}

void PainterEnd(HDC dc)
{
    if (dc->painter) {
        dc->painter->end();
        delete dc->painter;
        dc->painter = nullptr;
    }
}

// From the current position to (x, y).
void PainterLine(HDC dc, int x, int y)
{
    ApplyPen(dc);
    dc->painter->drawLine(QPointF(dc->curX, dc->curY), QPointF(x, y));
}

// The line from the current position to the arc's start, then the arc.
void PainterAngleArc(HDC dc, int x, int y, DWORD radius, float startAngle, float sweepAngle)
{
    const double degree = 3.141592653589793 / 180.0;
    double start = startAngle * degree;
    double r = radius;
    ApplyPen(dc);
    QPainterPath path(QPointF(dc->curX, dc->curY));
    path.lineTo(QPointF(x + r * std::cos(start), y - r * std::sin(start)));
    if (radius > 0)
        path.arcTo(QRectF(x - r, y - r, 2 * r, 2 * r), startAngle, sweepAngle);
    dc->painter->setBrush(Qt::NoBrush);
    dc->painter->drawPath(path);
}

void PainterEllipse(HDC dc, int left, int top, int right, int bottom)
{
    ApplyPen(dc);
    dc->painter->setBrush(ToQColor(dc->brush->color));
    dc->painter->drawEllipse(QRectF(left, top, right - left - 1, bottom - top - 1));
}

void PainterText(HDC dc, int x, int y, const char* text, int length)
{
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
}
