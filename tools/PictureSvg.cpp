// Recorded GDI calls to SVG. GDI puts pixel centres on whole coordinates, SVG on half ones,
// so every point of a line, arc or disc is moved by half a pixel; a text's box is a run of
// whole pixels from its top-left corner and keeps its coordinates.
#include "tools/PictureSvg.h"

#include <math.h>
#include <stdio.h>
#include <string.h>

#include <algorithm>

#include <QFont>
#include <QFontInfo>
#include <QFontMetrics>
#include <QIODevice>
#include <QString>
#include <QXmlStreamWriter>

#include "ansi/AnsiText.h"
#include "tools/ToolSupport.h"

namespace {

// A number as short as it can be written: at most three decimals, no trailing zeros.
QString Number(double v)
{
    if (fabs(v) < 0.0005)
        v = 0;
    QString s = QString::number(v, 'f', 3);
    while (s.endsWith('0'))
        s.chop(1);
    if (s.endsWith('.'))
        s.chop(1);
    return s;
}

QString Colour(uint32_t colorref)
{
    char hex[8];
    snprintf(hex, sizeof hex, "#%02x%02x%02x", colorref & 0xFF, (colorref >> 8) & 0xFF, (colorref >> 16) & 0xFF);
    return hex;
}

struct Pen {
    uint32_t colour;
    int width;
};

class Writer {
public:
    Writer(QXmlStreamWriter* xml, const QFont& font, bool crisp) : xml(xml), metrics(font), crisp(crisp) {}

    // One recorded call; false when the line is not one of the calls a paint makes.
    bool Call(const char* line)
    {
        int x, y, r, n = -1, right, bottom;
        unsigned colour, brush, text, bk;
        int width;
        float start, sweep;
        if (sscanf(line, "MoveToEx %d %d%n", &x, &y, &n) == 2 && line[n] == '\0') {
            curX = x;
            curY = y;
            return true;
        }
        if (sscanf(line, "LineTo %d %d pen=%X/%d%n", &x, &y, &colour, &width, &n) == 4 && line[n] == '\0') {
            penWidth = width;
            Stroke("M " + Point(curX, curY) + " L " + Point(x, y), {colour, width});
            curX = x;
            curY = y;
            return true;
        }
        if (sscanf(line, "AngleArc %d %d %d %f %f pen=%X/%d%n", &x, &y, &r, &start, &sweep, &colour, &width, &n) == 7
            && line[n] == '\0' && r >= 0) {
            penWidth = width;
            Arc(x, y, r, start, sweep, {colour, width});
            return true;
        }
        if (sscanf(line, "Ellipse %d %d %d %d pen=%X/%d brush=%X%n", &x, &y, &right, &bottom, &colour, &width, &brush,
                   &n) == 7 && line[n] == '\0') {
            Disc(x, y, right, bottom, {colour, width}, brush);
            return true;
        }
        if (sscanf(line, "TextOutA %d %d \"%n", &x, &y, &n) == 2 && n > 0) {
            // The text runs to the last quote: the colours come after it.
            const char* body = line + n;
            const char* close = strrchr(body, '"');
            int m = -1;
            if (close && sscanf(close, "\" text=%X bk=%X%n", &text, &bk, &m) == 2 && close[m] == '\0') {
                Text(x, y, std::string(body, close - body), text, bk);
                return true;
            }
            return false;
        }
        // Selections and colour changes show in the calls that draw with them.
        return strncmp(line, "SelectObject ", 13) == 0 || strncmp(line, "SetTextColor ", 13) == 0
               || strncmp(line, "SetBkColor ", 11) == 0;
    }

private:
    // A point of a stroke. Drawn aliased, a pen of even width covers each point's pixel and
    // the ones after it, to the right and below: crisp strokes are moved there too.
    QString Point(double x, double y) const
    {
        double offset = crisp && penWidth % 2 == 0 ? 1.0 : 0.5;
        return Number(x + offset) + " " + Number(y + offset);
    }

    void Stroke(const QString& d, const Pen& pen)
    {
        xml->writeEmptyElement("path");
        xml->writeAttribute("d", d);
        xml->writeAttribute("fill", "none");
        StrokeAttributes(pen);
    }

    void StrokeAttributes(const Pen& pen)
    {
        xml->writeAttribute("stroke", Colour(pen.colour));
        if (pen.width > 1)
            xml->writeAttribute("stroke-width", QString::number(pen.width));
    }

    // AngleArc: a line from the current position to the arc's start, then the arc,
    // counter-clockwise on screen for a positive sweep; the current position ends at its end.
    void Arc(int x, int y, int r, double start, double sweep, const Pen& pen)
    {
        const double degree = 3.141592653589793 / 180.0;
        QString d = "M " + Point(curX, curY);
        if (r == 0) {
            Stroke(d + " L " + Point(x, y), pen);
            curX = x;
            curY = y;
            return;
        }
        double sx = x + r * cos(start * degree), sy = y - r * sin(start * degree);
        d += " L " + Point(sx, sy);
        // One SVG arc command for at most half a circle: its end alone cannot tell a longer one.
        int pieces = fabs(sweep) > 180 ? (int)ceil(fabs(sweep) / 180) : 1;
        double ex = sx, ey = sy;
        for (int p = 1; p <= pieces; p++) {
            double a = (start + sweep * p / pieces) * degree;
            ex = x + r * cos(a);
            ey = y - r * sin(a);
            // SVG's positive sweep is clockwise on screen, since its y runs downwards.
            d += " A " + QString::number(r) + " " + QString::number(r) + " 0 0 " + (sweep < 0 ? "1 " : "0 ")
                 + Point(ex, ey);
        }
        Stroke(d, pen);
        curX = ex;
        curY = ey;
    }

    // Ellipse fills and outlines the box's pixels from (left, top) up to, not including, (right, bottom).
    void Disc(int left, int top, int right, int bottom, const Pen& pen, uint32_t brush)
    {
        double w = fabs((double)right - left) - 1, h = fabs((double)bottom - top) - 1;
        xml->writeEmptyElement("ellipse");
        xml->writeAttribute("cx", Number(std::min(left, right) + w / 2 + 0.5));
        xml->writeAttribute("cy", Number(std::min(top, bottom) + h / 2 + 0.5));
        xml->writeAttribute("rx", Number(std::max(w, 0.0) / 2));
        xml->writeAttribute("ry", Number(std::max(h, 0.0) / 2));
        xml->writeAttribute("fill", Colour(brush));
        StrokeAttributes(pen);
    }

    void Text(int x, int y, const std::string& ansi, uint32_t text, uint32_t bk)
    {
        QString unicode = QString::fromStdString(Utf8(ansi.c_str()));
        xml->writeEmptyElement("rect");
        xml->writeAttribute("x", QString::number(x));
        xml->writeAttribute("y", QString::number(y));
        xml->writeAttribute("width", QString::number(metrics.horizontalAdvance(unicode)));
        xml->writeAttribute("height", QString::number(metrics.height()));
        xml->writeAttribute("fill", Colour(bk));
        xml->writeStartElement("text");
        xml->writeAttribute("x", QString::number(x));
        xml->writeAttribute("y", QString::number(y + metrics.ascent()));
        xml->writeAttribute("fill", Colour(text));
        xml->writeCharacters(unicode);
        xml->writeEndElement();
    }

    QXmlStreamWriter* xml;
    QFontMetrics metrics;
    bool crisp;
    int penWidth = 1;   // of the stroke being written
    double curX = 0, curY = 0;
};

}  // namespace

bool WriteSvgPicture(const char* calls, const SvgPicture& picture, const QFont& font, QIODevice* out,
                     std::string* error)
{
    QXmlStreamWriter xml(out);
    xml.setAutoFormatting(true);
    xml.setAutoFormattingIndent(1);
    xml.writeStartDocument();
    xml.writeStartElement("svg");
    xml.writeDefaultNamespace("http://www.w3.org/2000/svg");
    xml.writeAttribute("width", Number(picture.width * picture.scale));
    xml.writeAttribute("height", Number(picture.height * picture.scale));
    xml.writeAttribute("viewBox", QString("0 0 %1 %2").arg(picture.width).arg(picture.height));
    if (picture.crisp)
        xml.writeAttribute("shape-rendering", "crispEdges");
    QFontInfo info(font);
    xml.writeAttribute("font-family", info.family());
    xml.writeAttribute("font-size", QString::number(info.pixelSize()) + "px");

    xml.writeEmptyElement("rect");
    xml.writeAttribute("width", QString::number(picture.width));
    xml.writeAttribute("height", QString::number(picture.height));
    xml.writeAttribute("fill", Colour(picture.background));

    Writer writer(&xml, font, picture.crisp);
    std::string line;
    for (const char* p = calls; *p;) {
        const char* end = strchr(p, '\n');
        if (!end)
            end = p + strlen(p);
        line.assign(p, end);
        if (!writer.Call(line.c_str())) {
            *error = "apel de desen necunoscut: " + line;
            return false;
        }
        p = *end ? end + 1 : end;
    }
    xml.writeEndElement();
    xml.writeEndDocument();
    if (xml.hasError()) {
        *error = "imaginea SVG nu a putut fi scrisa";
        return false;
    }
    return true;
}
