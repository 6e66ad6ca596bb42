// The geometry of one curved arc: its circle, start angle, body and tip sweeps and label point.
#ifndef CORVALEN_ARC_GEOMETRY_H
#define CORVALEN_ARC_GEOMETRY_H

struct ArcGeometry {
    double centreX, centreY;      // centre of the arc circle, unrounded
    int circleX, circleY;         // the centre truncated toward zero; drawn and searched
    double radius;                // distance tail to head, also the circle's radius
    unsigned int radiusPixels;    // radius truncated
    int startAngle;               // 0..359, circle point nearest the tail
    int headAngle;                // 0..359, circle point nearest the head
    int bodySweep;                // signed degrees from startAngle; |bodySweep| = 60 - |tipSweep|
    int tipStart;                 // startAngle + bodySweep, may lie outside 0..359
    int tipSweep;                 // ArrowTipSweep(radius) with the sign of bodySweep
    int labelX, labelY;           // top-left point of the cost text
};

ArcGeometry ComputeArcGeometry(int tailX, int tailY, int headX, int headY);
int NearestCircleAngle(int circleX, int circleY, double radius, int pointX, int pointY);
int ArrowTipSweep(double radius);
int ArcBodySweep(int startAngle, int endAngle, double radius);

// The cosine and sine of a whole-degree angle, converted to radians as 2*degrees*pi/360,
// exactly the doubles the arc geometry uses; from a table for -30..389.
void WholeDegreeCosSin(int degrees, double* cosine, double* sine);

#endif
