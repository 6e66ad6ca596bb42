// The arc geometry step by step, every whole-degree angle converted and its cosine
// and sine taken afresh: slow, and kept only as the reference for the tests and the
// benchmark. The one liberty taken is where 32 bits would overflow (positions far
// outside any window): integers are then formed in 64 bits and pixel conversions
// clamp, the same choice the fast code makes.
#include "tests/draw/ArcGeometryLiteral.h"

#include <limits.h>
#include <math.h>
#include <stdlib.h>

static const double PI = 3.141592653589793;
static const double SQRT3 = 1.7320508075688772;

static int Truncate(double v)
{
    if (v > -2147483649.0 && v < 2147483648.0)
        return (int)v;
    if (v >= 2147483648.0)
        return INT_MAX;
    if (v <= -2147483649.0)
        return INT_MIN;
    return 0;
}

static bool FitsPixel(double v)
{
    return v > -2147483649.0 && v < 2147483648.0;
}

int NearestCircleAngleLiteral(int circleX, int circleY, double radius, int pointX, int pointY)
{
    long long bestScore = 10000;
    int result = 0;
    for (int i = 0; i <= 359; i++) {
        double radians = 2 * i * PI / 360;
        double x = circleX + radius * cos(radians);
        double y = circleY - radius * sin(radians);
        if (!FitsPixel(x) || !FitsPixel(y))
            continue;
        long long scoreX = llabs((long long)(int)x - pointX);
        long long scoreY = llabs((long long)(int)y - pointY);
        long long score = scoreX > scoreY ? scoreX : scoreY;
        if (score < bestScore) {
            bestScore = score;
            result = i;
        }
    }
    return result;
}

ArcGeometry ComputeArcGeometryLiteral(int x1, int y1, int x2, int y2)
{
    ArcGeometry g;
    double D2 = (double)((long long)x1 - x2) * (double)((long long)x1 - x2)
                + (double)((long long)y1 - y2) * (double)((long long)y1 - y2);
    double d = sqrt(D2);
    double h = sqrt(d * d - 0.25 * d * d);
    double mx = 0.5 * (double)((long long)x1 + x2);
    double my = 0.5 * (double)((long long)y1 + y2);
    double cx;
    if (y1 == y2) {
        cx = mx;
    } else {
        double s = (double)((long long)x1 - x2) / (double)((long long)y2 - y1);
        cx = (D2 * SQRT3 * 0.5 + (double)((long long)x2 * y1 - (long long)x1 * y2)
              + s * mx * (double)((long long)x2 - x1) + my * (double)((long long)x1 - x2))
             / ((double)((long long)y1 - y2) + s * (double)((long long)x2 - x1));
    }
    double t = sqrt(fabs(h * h - (cx - mx) * (cx - mx)));
    double cy = x1 < x2 ? my + t : my - t;

    g.centreX = cx;
    g.centreY = cy;
    g.circleX = Truncate(cx);
    g.circleY = Truncate(cy);
    g.radius = d;
    g.radiusPixels = d < 4294967296.0 ? (unsigned int)d : UINT_MAX;
    g.startAngle = NearestCircleAngleLiteral(g.circleX, g.circleY, d, x1, y1);
    g.headAngle = NearestCircleAngleLiteral(g.circleX, g.circleY, d, x2, y2);
    g.bodySweep = ArcBodySweep(g.startAngle, g.headAngle, d);
    int tip = ArrowTipSweep(d);
    g.tipStart = g.startAngle + g.bodySweep;
    g.tipSweep = g.bodySweep > 0 ? tip : -tip;
    int label = g.bodySweep > 0 ? g.startAngle + 30 : g.startAngle - 30;
    double radians = 2 * label * PI / 360;
    g.labelX = Truncate(cx + d * cos(radians));
    g.labelY = Truncate(cy - d * sin(radians));
    return g;
}
