#pragma once

// The point of a geocoding candidate from its feature's geometry: on a line
// (a street segment) at the position along its length that the matcher
// reports, pulled away from its ends by the squeeze and moved to the side of
// the address by the side offset; the centre of a multipoint's points; a
// point inside a polygon on the horizontal line through the middle of its
// largest ring. All in the coordinates of the feature.

class COruPt;
class IOruMultiPoint;
class IOruPointCollection;
class IOruPolygon;
class IOruPolyline;
class Vector2D;

// The length of one part; x differences count `xScale` times.
double arc_get_length(IOruPointCollection* points, double xScale);
// The point at `fraction` (0 to 1) of the line's length, moved `offset`
// to the left of the direction of digitising (negative: to the right); in
// geographic mode lengths and the offset are measured with x differences
// scaled by the cosine of the mean latitude. Answers 0.
int arc_calc_along(IOruPolyline* line, double fraction, double offset, bool geographic, double& x,
                   double& y);
// The line rule: `position` per cent along, `side` ' ' on the line, 'R'
// right, any other left at `sideOffset`, `squeeze` per cent kept free at
// each end.
int _Candidate_calc_point(IOruPolyline* line, double position, double sideOffset, char side,
                          double squeeze, bool geographic, double& x, double& y);
// The centre of the bounding box of the points; (0, 0) without points.
void gcCenterPoint(IOruMultiPoint* points, double& x, double& y);
// A point inside the polygon on the horizontal line through the centre of
// its largest ring's envelope (the middle of the widest inside stretch);
// x and y unchanged without rings.
void gcCentroid(IOruPolygon* polygon, double& x, double& y);
// 1 when the segments a..a+u and b..b+v meet (ends included), with `out`
// the meeting point; 0 (out untouched) otherwise, also when parallel.
int SegXSeg(const COruPt& a, const Vector2D& u, const COruPt& b, const Vector2D& v, COruPt& out);
// Ordering of two doubles for qsort.
int compare_double(const void* a, const void* b);
