// Circular arcs of shapefile buffers: a curve record turns the segment from
// one point to the next into an arc, given by its centre or by a point on
// it. The arc record, its construction, angles and sweep, extent, the area
// between arc and chord, points along it, degeneracy, and the densification
// of a whole buffer's arcs into straight vertices.
//
// Curve lists are read from buffers whose length is given: a record or a
// start index that would lead outside the buffer or its points is not used
// (the arc stays a straight segment), and nothing is read past the end.
#pragma once

#include <cstdint>

// One point with its Z and measure (0 when not given).
struct ovinPoint {
    double x, y, z, m;
};
struct ovinXY {
    double x, y;
};

// Arc flags.
enum : uint8_t {
    OVIN_ARC_CCW = 0x08,            // counter-clockwise
    OVIN_ARC_MINOR = 0x10,          // sweep below a full turn
    OVIN_ARC_LINE = 0x20,           // degenerate to a straight segment
    OVIN_ARC_POINT = 0x40,          // degenerate to a point
    OVIN_ARC_INTERIOR_POINT = 0x80, // defined by a point on the arc
};

struct ovinArc {
    int32_t start_index; // the start point's index among a buffer's points
    ovinPoint from, mid, to;
    ovinXY centre;
    double from_angle, to_angle; // radians, ordered by the direction
    double radius;
    uint8_t flags;
};

// xmin, ymin, xmax, ymax, zmin, zmax, mmin, mmax.
struct WKSEnvelope4 {
    double xmin, ymin, xmax, ymax, zmin, zmax, mmin, mmax;
};

// Bytes of a curve record's body (segment type, two doubles, bits) and of
// a record in a curve list (its start index, then the body).
enum { OVIN_CURVE_BODY_BYTES = 24, OVIN_CURVE_RECORD_BYTES = 28 };

// The arc of the segment from..to and the curve record body at *cursor
// (left after it). fz/tz and fm/tm: both of a pair or neither. With a
// positive tolerance a flat or tiny arc is flagged degenerate.
ovinArc ovinArc_Construct(double tolerance, double from_x, double from_y, double to_x, double to_y,
                          const double* from_z, const double* to_z, const double* from_m,
                          const double* to_m, const uint8_t** cursor);
// The arc through three points; p3 equal to p1 makes the full circle
// through p2 (centred halfway between p1 and p2); three collinear points
// give a centre at (0, 0).
ovinArc ovinArc_ConstructThreePoint(const ovinPoint& p1, const ovinPoint& p2, const ovinPoint& p3);
void ovinArc_UpdateDerivedProperties(ovinArc* arc);
void ovinArc_NormalizeAngles(ovinArc* arc);
int ovinArc_IsInAngle(const ovinArc* arc, double angle);
int ovinArc_IsClosed(const ovinArc* arc);
int ovinArc_IsDegenerate(const ovinArc* arc);
// Grows the envelope by the arc's ends and the circle's extreme points that
// lie on the arc.
void ovinArc_UpdateExtent(const ovinArc* arc, WKSEnvelope4* envelope, int with_z, int with_m);
void WKSEnvelope4_AddPoint(WKSEnvelope4* envelope, const ovinPoint& point, int with_z, int with_m);
// The area between arc and chord, negative for a counter-clockwise arc (to
// be added to a clockwise ring's area).
double ovinArc_Area(const ovinArc* arc);
// The area of a closed ring of straight segments: positive clockwise.
double LinearRingArea(int32_t count, const ovinXY* points);
// The same with the arcs of the curve records at cursor (curve_count in
// all, curves_done of them passed already) whose start lies in the ring;
// first_index: the ring's first point's index among the buffer's points.
double GeneralRingArea(int32_t count, const ovinXY* points, int32_t first_index,
                       int32_t curves_done, int32_t curve_count, const uint8_t* cursor);
ovinXY ovinArc_GetPointAlong(const ovinArc* arc, double fraction);
// Writes the arc's start and the points every (about) 2 degrees along it,
// not its end, to the cursors (z, m and id cursors may be null) and moves
// them on: the number of vertices written.
int32_t ovinArc_EmitDensified(const ovinArc* arc, ovinXY** points, double** z, double** m,
                              int32_t** ids);
// The arc of a curve record from..to (no tolerance): its start and its
// middle point.
void CircularPoly_ArcSegment(double from_x, double from_y, double to_x, double to_y,
                             const uint8_t** cursor, ovinXY* start, ovinXY* mid);
// Removes the degenerate arcs of the curve list at curve_list (its count,
// then its records; bytes: what the buffer holds from there) over the
// buffer's points (point_count): 1 when arcs remain, else 0.
int StripDegenerateArcs(double tolerance, const ovinXY* points, int32_t point_count,
                        uint8_t* curve_list, int32_t bytes);
// A new buffer with every arc of a shapefile buffer of length bytes
// replaced by straight vertices (free it with free()), its length in
// *out_length; null for point kinds, buffers without curves and buffers
// that are not whole.
uint8_t* DensifyOVINGeometry(const uint8_t* buffer, int32_t length, int32_t* out_length);

ovinXY s_Intersection(double a, double b, double c, double d, double e, double f);
double s_CrossProduct(const ovinXY& a, const ovinXY& b, const ovinXY& c);
