// The arc geometry computed the plain way, as the reference that the fast one in
// draw/ must match bit for bit: 360 sine/cosine pairs per search, no tables.
#ifndef CORVALEN_ARC_GEOMETRY_LITERAL_H
#define CORVALEN_ARC_GEOMETRY_LITERAL_H

#include "draw/ArcGeometry.h"

ArcGeometry ComputeArcGeometryLiteral(int tailX, int tailY, int headX, int headY);
int NearestCircleAngleLiteral(int circleX, int circleY, double radius, int pointX, int pointY);

#endif
