// The GDI part's cost model and its automatic antialiasing: what a command costs to draw
// (its figures in gdi_cost.h), which both chooses a paint's mode and places its bands, and
// the choice made from it.
#include <algorithm>
#include <cmath>

#include "win32/gdi_internal.h"

double CommandCost(const Command& c, int fontHeight, bool antialias, double scale)
{
    switch (c.type) {
    case CommandArc:
        return ArcCost(c.arc.r, c.arc.sweepAngle, c.width, antialias, scale);
    case CommandLine:
        return LineCost(c.line.x0, c.line.y0, c.line.x1, c.line.y1, DeviceWidth(c.width, scale),
                        antialias);
    case CommandEllipse: {
        const int pen = DevicePen(c.width, scale);
        double w = std::fabs((double)c.ellipse.right - c.ellipse.left) + 2.0 * pen + 2.0;
        double h = std::fabs((double)c.ellipse.bottom - c.ellipse.top) + 2.0 * pen + 2.0;
        return ELLIPSE_NS + (antialias ? ELLIPSE_PIXEL_NS : ALIASED_ELLIPSE_PIXEL_NS) * w * h;
    }
    case CommandText:
        return TextCost(c.text.pixelWidth, fontHeight);
    }
    return 0.0;
}

void W32SetAntialiasing(BOOL on)
{
    Gdi().antialias = on != FALSE ? AntialiasOn : AntialiasOff;
}

void W32SetAntialiasingAuto(void)
{
    Gdi().antialias = AntialiasAuto;
}

bool GdiPaintsAntialiased(HDC dc)
{
    if (!dc || dc->kind != ContextImage)
        return false;
    return dc->fast ? PaintsAntialiased(dc) : dc->antialias;
}

double GdiAntialiasedCost(HDC dc)
{
    return dc && dc->kind == ContextImage ? dc->smoothCost : 0.0;
}

double GdiAliasedCost(HDC dc)
{
    return dc && dc->kind == ContextImage ? dc->aliasedCost : 0.0;
}
