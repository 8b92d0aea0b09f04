#pragma once

// Plane geometry of the label engine: measures, side tests, crossings, the
// point-in-ring test, tangent and normal queries, segment intersection with
// tolerances, circle constructions, area and centroid accumulators, window
// clipping, and operations on whole polylines. All coordinates are doubles;
// a function that cannot produce a point writes TheNaN into its x.
// Left and right are taken with x to the right and y upwards, looking along
// the directed segment.

#include "LE_Point.h"

struct CurvedPathRec;
template <class T> class SkipList;
template <class T> class SkipListIterator;

// Foot of the perpendicular from a point on the line through a segment.
struct PointLine {
    LE_Point foot;
    double t;     // parameter of the foot: 0 at the start, 1 at the end, not clamped
    double dist2; // squared distance from the line; negative left, positive right
    double len2;  // squared length of the segment
};

// Result of a clipped ring centroid.
struct Centroid {
    LE_Point point;   // the centroid (first-moment sums while accumulating)
    double box[4];    // xmin, ymin, xmax, ymax of the accumulated vertices
    double area;      // signed area, positive for a clockwise ring (twice it while accumulating)
    double window[4]; // clipping window
};

struct CentroidHandle : Centroid {
    LE_Point origin;       // first accumulated vertex; TheNaN before it
    LE_Point previous;     // last accumulated vertex relative to origin
    LE_Point lastInput;    // last vertex given to addCentroid, before clipping
    LE_Point crossings[2]; // room for intersectWindow
    bool hasWindow;
    bool empty;
    bool touched; // some edge lay inside the window or crossed its border
};

struct _AreaHandle {
    double sum; // twice the signed area so far
    LE_Point firstVertex;
    LE_Point lastVertex;
    bool empty;
};

// Outcome of Between::Intersection.
struct IntersectionInfo {
    unsigned points : 5;           // intersection points reported, 0 or 1
    unsigned collinearPoints : 21; // copy of points for collinear segments
    unsigned touching : 1;         // collinear segments share an end point
};

// s * p
inline LE_Point operator*(double s, const LE_Point& p) {
    return LE_Point{s * p.x, s * p.y};
}

// 1 right of a->b, 0 left, -1 on the line, -2 when a equals b.
int lineSide(double px, double py, double ax, double ay, double bx, double by);
int lineSideP(const LE_Point* p, const LE_Point* a, const LE_Point* b);

class Between {
  public:
    // Relative tolerance of the parallel test of Intersection.
    static const double c_Fudge;

    // Extension flags: a bit of 3 lets a parameter fall below 0, a bit of 12
    // lets it rise above 1.
    enum { EXTEND_START = 3, EXTEND_END = 12, EXTEND_BOTH = 10 };

    static double pointDist2(const LE_Point& a, const LE_Point& b) {
        double dx = a.x - b.x, dy = a.y - b.y;
        return dx * dx + dy * dy;
    }
    static double pointDist(const LE_Point& a, const LE_Point& b);

    // Returns 1 when a equals b, else 0; always fills out.
    static int PointLineFun(const LE_Point& p, const LE_Point& a, const LE_Point& b,
                            PointLine* out);
    // Crossing of two lines given by point and direction: 0 written, 1 parallel.
    static int rayCross(double x1, double y1, double dx1, double dy1, double x2, double y2,
                        double dx2, double dy2, double* outX, double* outY);
    // Crossing of the lines through two segments (a shared end point first).
    static int lineCross(const LE_Point& a1, const LE_Point& a2, const LE_Point& b1,
                         const LE_Point& b2, LE_Point* out);
    // 1 inside, 0 outside; the ring repeats its first point at the end.
    static int PointInPolygon(const LE_Point& p, long n, const LE_Point* ring);

    static void QueryTangent(const LE_Point& a, const LE_Point& b, unsigned long flags, double t,
                             bool tIsFraction, double length, LE_Point* first, LE_Point* second);
    static void QueryNormal(const LE_Point& a, const LE_Point& b, unsigned long flags, double t,
                            bool tIsFraction, double length, LE_Point* first, LE_Point* second);
    static LE_Point ConstructDeflection(const LE_Point& a, const LE_Point& b, double distance,
                                        double sine, bool left);

    static IntersectionInfo Intersection(const LE_Point& p1, const LE_Point& p2,
                                         unsigned long flagsP, const LE_Point& q1,
                                         const LE_Point& q2, unsigned long flagsQ, LE_Point* out,
                                         double* tP, double* tQ);
    static double Distance(const LE_Point& a, const LE_Point& b, const LE_Point& p, bool segment);

    static LE_Point CircleCenter(const LE_Point& p1, const LE_Point& p2, double radius, bool right);
    // 0, 1 (tangent) or 2 points; room is the number of points out can take.
    static int IntersectCircleAndLine(const LE_Point& centre, double radius, const LE_Point& a,
                                      const LE_Point& b, int room, LE_Point* out);

    static void iniArea(_AreaHandle* h);
    static void addArea(_AreaHandle* h, const LE_Point& v);
    // Signed area, positive for a counter-clockwise ring.
    static double finalArea(_AreaHandle* h);

    static void iniCentroid(CentroidHandle* h, const double* window);
    static void addCentroid(CentroidHandle* h, const LE_Point& v);
    static void addCentroidWithoutWindow(CentroidHandle* h, const LE_Point& v);
    // Signed area, positive for a clockwise ring.
    static double finalCentroid(CentroidHandle* h);

    static void projectWindow(const double* window, const LE_Point& p, LE_Point* out);
    // Crossings of segment a-b with the window border (at most 2 written to
    // out, which may be null), or a passed-by corner when addCorner is set.
    static int intersectWindow(const double* window, const LE_Point& a, const LE_Point& b,
                               LE_Point* out, bool addCorner, bool* touched);

    // --- Polylines -------------------------------------------------------

    // Rolling-circle smoothing. mode 0 or 1: one pass on that side; mode 2:
    // both. out needs room for n + n/2 points, flags for n bytes.
    static long AlphaPoints(long n, LE_Point* pts, double r, int mode, LE_Point* out, char* flags);
    // Line at distance d left (right false) or right of the polyline; n >= 2,
    // out needs room for 3n - 4 points.
    static long OffsetLines(long n, const LE_Point* pts, double d, bool right, LE_Point* out);
    // Douglas-Peucker simplification; out may be null (work in place) or pts.
    static long DouglasPoiker(long n, LE_Point* pts, double tolerance, LE_Point* out);
    // Farthest vertex strictly between first and last beyond sqrt(tol2), or null.
    static LE_Point* maxLineDist(LE_Point* first, LE_Point* last, double tol2, double* sides);
    static double PathLength(const LE_Point* pts, long i0, double f0, long i1, double f1);
    static double CumulativeDistances(long n, const LE_Point* pts, double* out);
    static double AverageAscent(int n, const double* sizes);

    // --- Smoothing of base paths for curved text -----------------------
    // r1 is the radius at inner corners (bends towards the text), r2 at outer
    // ones; reversed is set when the text reads against the vertex order.

    // Moves the vertices of short, sharp bends onto circular arcs, in place.
    static void AngleSmootherCoarse(long n, LE_Point* path, double r1, double r2, bool reversed);
    // Replaces every interior vertex by a tangent arc sampled in steps of at
    // most 15 degrees. out needs AngleSmootherFineRoom(n) points; dist and
    // tanHalf one double per vertex. Returns the number of points written.
    static long AngleSmootherFine(long n, LE_Point* path, double r1, double r2, bool reversed,
                                  LE_Point* out, double* dist, double* tanHalf);
    // Room the output of AngleSmootherFine needs for a path of n points.
    static long AngleSmootherFineRoom(long n) { return n < 3 ? 2 : 14 * (n - 2) + 2; }
    // Tangent distances (dist) and tangents of half the leg angles (tanHalf)
    // of the interior vertices 1 .. n-2.
    static void AngleSmootherCornerDistance(long n, LE_Point* path, double r1, double r2,
                                            bool reversed, double* dist, double* tanHalf);
    // Tangent distance of one interior vertex; vertex[-1] and vertex[1] are
    // its neighbours.
    static double AngleSmootherMaxCornerDistance(LE_Point* vertex, double r1, double r2,
                                                 bool reversed, double* tanHalf);

    // --- Curved text along a base path -----------------------------------
    // The glyphs stand on the left of the reading direction; a reversed path
    // is read against its vertex order.

    // One rectangle (4 points, counter-clockwise, base edge first) per segment
    // covering the band of the given width on the text side; returns n - 1.
    static long CurveObstacleRects(long n, LE_Point* path, bool reversed, double width,
                                   LE_Point* rects);
    // Projects the blocked stretch range (start, end along the base edge of
    // the rectangle of segment) onto the path: out gets (start, end) as
    // distances from the first vertex, cumulative the path's cumulative lengths.
    static void ProjectRectIntervalToBaseLine(LE_Point* path, bool reversed, long segment,
                                              LE_Point* rect, double* cumulative, double* range,
                                              double* out);
    // Lays count characters (sizes: width, ascent, descent each) as chords of
    // the path from the point fraction of the way along segment. chords gets
    // 2 * count points; boxes, when given, 4 corners per character (base
    // start, base end, top end, top start). path is restored before return.
    // Returns 0, or NaN when a character could not be laid (bad arguments or
    // a chord end that does not exist).
    static double PlaceCurvedCharacters(long n, LE_Point* path, bool reversed, long segment,
                                        double fraction, long count, double* sizes, long unused,
                                        LE_Point* chords, LE_Point* boxes);

    // --- Candidate paths of curved labels --------------------------------

    // Order of the curved path list: paths covering the middle of the line
    // with most length to spare first, then those starting or ending nearest
    // to the middle.
    static int SkpCurvedPathsCmpFun(CurvedPathRec* a, CurvedPathRec* b,
                                    SkipListIterator<CurvedPathRec>* it);
    // Cuts the line into x-monotone runs whose chord reaches 0.7 of the label
    // length and keeps the best maxCount of them in list. size is (text
    // height, label length); cumulative takes n distances. Returns the number
    // of paths in the list, or -1 when memory for the list could not be had.
    static long CurvedLabelPaths(long n, LE_Point* points, double* size,
                                 SkipList<CurvedPathRec>& list, long maxCount, double* cumulative);
    // Length of the path usable by text of the given height: inner corners
    // cost CornerTextGap times the height.
    static double PathTextLength(long n, LE_Point* path, double height, bool reversed);
    // Text length lost at the corner a-p-c, in text heights; 0 for straight
    // and outer corners.
    static double CornerTextGap(LE_Point& a, LE_Point& p, LE_Point& c, bool reversed);
};

// Whether a turn of sign c lies on the inner side of a path (the sides swap
// when the path runs reversed).
inline bool leIsInner(double c, bool reversed) {
    return reversed ? c > 0 : c <= 0;
}
