// What the rasteriser's two arc walks share (the aliased one in gdi_raster.cpp, the
// antialiased one in gdi_smooth_walk.cpp): the octants' frame, a walk's limits on the
// surface and the circle's rounded minor, all inline.
#ifndef CORVALEN_GDI_WALK_H
#define CORVALEN_GDI_WALK_H

#include <algorithm>
#include <cmath>

#include "win32/gdi_raster.h"

// The antialiased walk's helpers are inlined into it whatever the compiler would choose, so
// that its copy built for wider vector instructions (WalkSmooth) has them all in that build.
#define WALK_INLINE inline __attribute__((always_inline))

namespace gdi_walk {

WALK_INLINE double Clamp01(double x)
{
    return x < 0.0 ? 0.0 : (x > 1.0 ? 1.0 : x);
}

// Offsets from the centre are (u, v) with v upwards. Octant o spans the angles
// [45 o, 45 o + 45]; in it a pixel is (a, j) in its own frame: a the major coordinate,
// growing from 0 on an axis to about r / sqrt 2 on a diagonal, j the minor one, about
// sqrt(r^2 - a^2). In octants 1, 2, 5, 6 (top and bottom) a = |u| and j = |v|; in octants
// 0, 3, 4, 7 (left and right) a = |v| and j = |u|. An arc is walked octant by octant,
// each walk a range of a.

struct Octant {
    bool aIsU;   // a = |u|, j = |v|
    int su, sv;  // signs of u and v
};

const Octant OCTANTS[8] = {
    {false, 1, 1}, {true, 1, 1},   {true, -1, 1},  {false, -1, 1},
    {false, -1, -1}, {true, -1, -1}, {true, 1, -1}, {false, 1, -1},
};

// The octant that owns a pixel: |v| >= |u| goes to the top and bottom octants, the rest
// to the sides; on an axis the pixel goes to the octant on the positive side. So every
// pixel of a full circle is drawn once. The walks apply the minor half of the rule in their
// row ranges (the lowest minor an octant owns); this is the major half.
inline bool OwnedMajor(const Octant& o, int a)
{
    return a > 0 || (o.aIsU ? o.su > 0 : o.sv > 0);
}

// The rows and columns of the surface (widened by an aliased stamp) as limits on a and j.
struct WalkLimits {
    int aLo, aHi, jLo, jHi;
};

// The limits of the surface alone, the walk's range and the octant's own major coordinates.
WALK_INLINE bool FrameLimits(const GdiSurface& s, const GdiArcShape& shape, const Octant& o,
                             int stampLo, int stampHi, const GdiArcWalk& walk, WalkLimits* l)
{
    int uLo = s.x0 - stampHi - shape.cx, uHi = s.x1 - 1 - stampLo - shape.cx;
    int vLo = shape.cy - (s.y1 - 1 - stampLo), vHi = shape.cy - (s.y0 - stampHi);
    int aLo, aHi, jLo, jHi;
    if (o.aIsU) {
        aLo = o.su > 0 ? uLo : -uHi;
        aHi = o.su > 0 ? uHi : -uLo;
        jLo = o.sv > 0 ? vLo : -vHi;
        jHi = o.sv > 0 ? vHi : -vLo;
    } else {
        aLo = o.sv > 0 ? vLo : -vHi;
        aHi = o.sv > 0 ? vHi : -vLo;
        jLo = o.su > 0 ? uLo : -uHi;
        jHi = o.su > 0 ? uHi : -uLo;
    }
    jLo = std::max(jLo, 0);
    if (jLo > jHi)
        return false;
    aLo = std::max({aLo, walk.aFrom, 0});
    aHi = std::min(aHi, walk.aTo);
    if (!OwnedMajor(o, 0))
        aLo = std::max(aLo, 1);
    if (aLo > aHi)
        return false;
    l->aLo = aLo;
    l->aHi = aHi;
    l->jLo = jLo;
    l->jHi = jHi;
    return true;
}

// The largest j >= 0 with j == 0 or (2j - 1)^2 < 4 (r^2 - a^2): sqrt(r^2 - a^2) rounded,
// halves down. The aliased circle's pixel in column a.
inline long long CircleMinor(long long r, long long a, long long* excess)
{
    long long s2 = 4 * (r * r - a * a);
    long long j = s2 > 0 ? (long long)((std::sqrt((double)s2) + 1.0) / 2.0) : 0;
    while (j > 0 && (2 * j - 1) * (2 * j - 1) >= s2)
        j--;
    while ((2 * j + 1) * (2 * j + 1) < s2)
        j++;
    *excess = s2 - (2 * j - 1) * (2 * j - 1);
    return j;
}

// The antialiased walk of one octant (gdi_smooth_walk.cpp), in the build the processor and
// GdiAllowWideWalk choose.
void WalkSmooth(const GdiSurface& s, const GdiArcShape& shape, const GdiArcWalk& walk);

}  // namespace gdi_walk

#endif
