#pragma once

// Small plane-geometry operations on points and directions. Each returns 1
// on success, 0 otherwise, or the number of points found.

#include "COruPt.h"
#include "UnitVector2D.h"
#include "Vector2D.h"

double distance(const COruPt& a, const COruPt& b);

// Where the lines P1 + t d1 and P2 + u d2 meet; 0 when parallel.
int intersectLines(const COruPt& p1, const Vector2D& d1, const COruPt& p2, const Vector2D& d2,
                   COruPt& out);
int intersectUnitLines(const COruPt& p1, const Vector2D& d1, const COruPt& p2, const Vector2D& d2,
                       COruPt& out);
// d1 spans the whole segment; only 0 <= t <= 1 counts.
int intersectSegmentLine(const COruPt& p1, const Vector2D& d1, const COruPt& p2, const Vector2D& d2,
                         COruPt& out, double& t);
int intersectSegmentLine(const COruPt& p1, const Vector2D& d1, const COruPt& p2, const Vector2D& d2,
                         COruPt& out);
// Each line shifted by its offset along its right-hand normal (d.y, -d.x).
int intersectOffsetLines(const COruPt& p1, const UnitVector2D& d1, double o1, const COruPt& p2,
                         const UnitVector2D& d2, double o2, COruPt& out);
int intersectOffsetSegments(const COruPt& p1, const COruPt& q1, double o1, const COruPt& p2,
                            const COruPt& q2, double o2, COruPt& out);
// t = (X - P) . d, foot = P + t d, s the signed distance of X from the line.
int projectPointOnLine(const COruPt& p, const UnitVector2D& d, const COruPt& x, COruPt& foot,
                       double& t, double& s);
int intersectLineCircle(const COruPt& m, double r, const COruPt& p, const UnitVector2D& d, double o,
                        COruPt& out1, COruPt& out2);
int intersectSegmentCircle(const COruPt& m, double r, const COruPt& p, const COruPt& q, double o,
                           COruPt& out1, COruPt& out2);
int intersectCircles(const COruPt& m1, double r1, const COruPt& m2, double r2, COruPt& out1,
                     COruPt& out2);
