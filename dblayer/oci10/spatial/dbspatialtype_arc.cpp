// Circular arcs and the densification of curves (dbspatialtype_arc.h).

#include "dbspatialtype_arc.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "dbspatialtype_io.h"

namespace {

constexpr double kPi = 3.141592653589793;
constexpr double kTurn = 6.283185307179586;
constexpr double kStep = 0.03490658503988659; // 2 degrees
// Used in two ways: as an absolute limit per axis when the ends of a three-point arc are compared,
// and as a relative factor on the determinant in s_Intersection.
constexpr double kCoincident = 1e-10;
constexpr double kClosed = 1e-15;

// memcpy lets a field be read at any byte offset, where a cast pointer would need an aligned
// address. The bytes are taken in the host's order.
int32_t readInt(const uint8_t* p) {
    int32_t v;
    std::memcpy(&v, p, 4);
    return v;
}
double readDouble(const uint8_t* p) {
    double v;
    std::memcpy(&v, p, 8);
    return v;
}
void writeInt(uint8_t* p, int32_t v) {
    std::memcpy(p, &v, 4);
}

bool ccw(const ovinArc* arc) {
    return (arc->flags & OVIN_ARC_CCW) != 0;
}

ovinXY xy(const ovinPoint& p) {
    return ovinXY{p.x, p.y};
}

// The perpendicular bisector of p..q as a x + b y + c = 0.
void bisector(const ovinPoint& p, const ovinPoint& q, double* a, double* b, double* c) {
    *a = q.x - p.x;
    *b = q.y - p.y;
    *c = -(*a * (p.x + q.x) / 2 + *b * (p.y + q.y) / 2);
}

} // namespace

// Cramer's rule on a x + b y + c = 0 and d x + e y + f = 0. For x - 1 = 0 and y - 2 = 0 (1, 0, -1
// and 0, 1, -2) det is 1 and the result is (1, 2).
ovinXY s_Intersection(double a, double b, double c, double d, double e, double f) {
    const double det = a * e - b * d;
    // Parallel lines; the limit is relative, so that the bisectors of a
    // small arc (coordinates close together) still meet.
    if (std::fabs(det) < kCoincident * (std::fabs(a * e) + std::fabs(b * d)) || det == 0)
        return ovinXY{0, 0};
    return ovinXY{(b * f - c * e) / det, (c * d - a * f) / det};
}

// Twice the signed area of the triangle a, b, c: positive when the path turns left. (0,0), (1,0),
// (1,1) gives 1, so an arc through them runs counterclockwise.
double s_CrossProduct(const ovinXY& a, const ovinXY& b, const ovinXY& c) {
    return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
}

// Both angles go into (-pi, pi], then to_angle alone is moved a turn so that it lies beyond
// from_angle in the arc's direction. Counterclockwise from 3 to -3 becomes 3 to 3.283, a sweep of
// 0.283. Equal angles become a full turn, which is how a closed arc gets its sweep.
void ovinArc_NormalizeAngles(ovinArc* arc) {
    for (double* a : {&arc->from_angle, &arc->to_angle}) {
        while (*a > kPi)
            *a -= kTurn;
        while (*a <= -kPi)
            *a += kTurn;
    }
    if (!ccw(arc) && arc->to_angle >= arc->from_angle)
        arc->to_angle -= kTurn;
    else if (ccw(arc) && arc->from_angle >= arc->to_angle)
        arc->to_angle += kTurn;
}

// Needs the centre, both ends and the direction flag set beforehand, since the normalising step
// reads that flag. The radius is the mean of the two end distances, so a centre slightly off the
// bisector favours neither end.
void ovinArc_UpdateDerivedProperties(ovinArc* arc) {
    const double cx = arc->centre.x, cy = arc->centre.y;
    arc->radius = (std::hypot(arc->from.x - cx, arc->from.y - cy) +
                   std::hypot(arc->to.x - cx, arc->to.y - cy)) /
                  2;
    arc->from_angle = std::atan2(arc->from.y - cy, arc->from.x - cx);
    arc->to_angle = std::atan2(arc->to.y - cy, arc->to.x - cx);
    ovinArc_NormalizeAngles(arc);
}

ovinArc ovinArc_ConstructThreePoint(const ovinPoint& p1, const ovinPoint& p2, const ovinPoint& p3) {
    ovinArc arc{};
    arc.from = p1;
    arc.mid = p2;
    arc.to = p3;
    if (std::fabs(p1.x - p3.x) <= kCoincident && std::fabs(p1.y - p3.y) <= kCoincident) {
        // With the ends together the two bisectors are the same line and fix no centre, so p2 is
        // taken as the point opposite and the centre lies halfway to it.
        arc.centre = ovinXY{(p1.x + p2.x) / 2, (p1.y + p2.y) / 2};
    } else {
        double a, b, c, d, e, f;
        bisector(p1, p2, &a, &b, &c);
        bisector(p2, p3, &d, &e, &f);
        arc.centre = s_Intersection(a, b, c, d, e, f);
    }
    // The direction has to be known before the derived properties are worked out: it decides which
    // way round to_angle is shifted.
    if (s_CrossProduct(xy(p1), xy(p2), xy(p3)) > 0)
        arc.flags |= OVIN_ARC_CCW;
    ovinArc_UpdateDerivedProperties(&arc);
    if (std::fabs(arc.from_angle - arc.to_angle) < kTurn)
        arc.flags |= OVIN_ARC_MINOR;
    return arc;
}

int ovinArc_IsClosed(const ovinArc* arc) {
    return std::fabs(arc->from.x - arc->to.x) <= kClosed &&
           std::fabs(arc->from.y - arc->to.y) <= kClosed;
}

// Reads flags and measures nothing. ovinArc_Construct does the measuring, and only when its
// tolerance is above 0.
int ovinArc_IsDegenerate(const ovinArc* arc) {
    return (arc->flags & (OVIN_ARC_LINE | OVIN_ARC_POINT)) != 0;
}

// The cursor must stand at the segment type; it is moved past the two doubles and the flag word,
// 24 bytes in all. A flag decides whether the doubles are a point on the arc or its centre. Z and
// M are taken only when both ends supply them and otherwise stay 0.
ovinArc ovinArc_Construct(double tolerance, double from_x, double from_y, double to_x, double to_y,
                          const double* from_z, const double* to_z, const double* from_m,
                          const double* to_m, const uint8_t** cursor) {
    ovinArc arc{};
    arc.from = ovinPoint{from_x, from_y, 0, 0};
    arc.to = ovinPoint{to_x, to_y, 0, 0};
    const bool with_z = from_z && to_z, with_m = from_m && to_m;
    if (with_z) {
        arc.from.z = *from_z;
        arc.to.z = *to_z;
    }
    if (with_m) {
        arc.from.m = *from_m;
        arc.to.m = *to_m;
    }
    const uint8_t* p = *cursor + 4; // after the segment type
    const double v1 = readDouble(p), v2 = readDouble(p + 8);
    // Keeps bits 3 to 7 of the flag word; the rest is dropped before any flag is tested.
    arc.flags = static_cast<uint8_t>(readInt(p + 16) & 0xf8);
    *cursor = p + 20;
    if (arc.flags & OVIN_ARC_INTERIOR_POINT) {
        const ovinPoint on{v1, v2, 0, 0};
        // Only the centre of this helper arc is used. The direction stays the one in the record's
        // flags, not the one the three points would suggest.
        const ovinArc through = ovinArc_ConstructThreePoint(ovinPoint{from_x, from_y, 0, 0}, on,
                                                            ovinPoint{to_x, to_y, 0, 0});
        arc.centre = through.centre;
        arc.mid = on;
        ovinArc_UpdateDerivedProperties(&arc);
        // The interior point's angle is brought into the same turn as the arc's angles.
        // Counterclockwise from 3 to 3.283, a point at -3.1 moves to 3.183 and the ratio below is
        // 0.183 / 0.283, about 0.65. Without the shift the ratio would not be a fraction of the
        // sweep.
        double t = std::atan2(on.y - arc.centre.y, on.x - arc.centre.x);
        if (ccw(&arc) && arc.from_angle > t)
            t += kTurn;
        else if (!ccw(&arc) && t > arc.from_angle)
            t -= kTurn;
        const double sweep = arc.to_angle - arc.from_angle;
        const double ratio = sweep != 0 ? std::fabs((t - arc.from_angle) / sweep) : 0;
        // Z and M follow the angle travelled, linearly from one end to the other.
        if (with_z)
            arc.mid.z = arc.from.z + ratio * (arc.to.z - arc.from.z);
        if (with_m)
            arc.mid.m = arc.from.m + ratio * (arc.to.m - arc.from.m);
    } else {
        arc.centre = ovinXY{v1, v2};
        ovinArc_UpdateDerivedProperties(&arc);
        // The mean falls on the arc only because the angles are normalised: from 3 to 3.283 gives
        // 3.14, while the raw angles 3 and -3 would give 0, the far side of the circle.
        const double half = (arc.from_angle + arc.to_angle) / 2;
        arc.mid.x = arc.centre.x + arc.radius * std::cos(half);
        arc.mid.y = arc.centre.y + arc.radius * std::sin(half);
        if (with_z)
            arc.mid.z = (arc.from.z + arc.to.z) / 2;
        if (with_m)
            arc.mid.m = (arc.from.m + arc.to.m) / 2;
    }
    // A tolerance of 0 skips the measuring, so callers that want each arc's true shape pass 0. An
    // arc already flagged keeps its flag.
    if (tolerance > 0 && !(arc.flags & (OVIN_ARC_LINE | OVIN_ARC_POINT))) {
        if (arc.radius <= tolerance) {
            arc.flags |= OVIN_ARC_POINT;
        } else if (!ovinArc_IsClosed(&arc)) {
            const double dx = arc.to.x - arc.from.x, dy = arc.to.y - arc.from.y;
            const double chord = std::hypot(dx, dy);
            // Distance of the middle point from the chord's line: the cross product over the chord
            // length. For a chord (0,0) to (10,0) and a middle (5, 0.5) it is 5 / 10 = 0.5,
            // flagged as a line from tolerance 0.5 up.
            const double off =
                std::fabs(dx * (arc.mid.y - arc.from.y) - (arc.mid.x - arc.from.x) * dy) / chord;
            if (off <= tolerance)
                arc.flags |= OVIN_ARC_LINE;
        }
    }
    return arc;
}

// Turns the angle in the arc's direction until it is at or past from_angle, then compares it with
// to_angle; both ends count as inside. The angle is moved one way only, so it must come in less
// than a full turn beyond from_angle, as the quarter angles of ovinArc_UpdateExtent do.
int ovinArc_IsInAngle(const ovinArc* arc, double a) {
    // The loops below would never end on an infinite angle.
    if (!std::isfinite(a) || !std::isfinite(arc->from_angle) || !std::isfinite(arc->to_angle))
        return 0;
    if (ccw(arc)) {
        while (a < arc->from_angle)
            a += kTurn;
        return arc->from_angle <= a && a <= arc->to_angle;
    }
    while (a > arc->from_angle)
        a -= kTurn;
    return arc->to_angle <= a && a <= arc->from_angle;
}

// The envelope must already hold a point: a value that lowers the minimum is not compared with the
// maximum, so an inverted start envelope would keep its maximum after the first point. A NaN
// coordinate changes nothing.
void WKSEnvelope4_AddPoint(WKSEnvelope4* e, const ovinPoint& p, int with_z, int with_m) {
    if (p.x < e->xmin)
        e->xmin = p.x;
    else if (p.x > e->xmax)
        e->xmax = p.x;
    if (p.y < e->ymin)
        e->ymin = p.y;
    else if (p.y > e->ymax)
        e->ymax = p.y;
    if (with_z) {
        if (p.z < e->zmin)
            e->zmin = p.z;
        else if (p.z > e->zmax)
            e->zmax = p.z;
    }
    if (with_m) {
        if (p.m < e->mmin)
            e->mmin = p.m;
        else if (p.m > e->mmax)
            e->mmax = p.m;
    }
}

// An arc reaches its extremes at its ends or where it crosses one of the four axis directions from
// the centre. A counterclockwise half circle from (1,0) to (-1,0) has both ends at y = 0; the
// crossing at pi / 2 adds (0,1).
void ovinArc_UpdateExtent(const ovinArc* arc, WKSEnvelope4* e, int with_z, int with_m) {
    WKSEnvelope4_AddPoint(e, arc->from, with_z, with_m);
    WKSEnvelope4_AddPoint(e, arc->to, with_z, with_m);
    const double cx = arc->centre.x, cy = arc->centre.y, r = arc->radius;
    const struct {
        double angle, x, y;
    } extremes[] = {
        {0, cx + r, cy}, {kPi / 2, cx, cy + r}, {kPi, cx - r, cy}, {-kPi / 2, cx, cy - r}};
    // These points have no Z or M of their own, so both are switched off; the zeros passed would
    // otherwise stretch the ranges.
    for (const auto& x : extremes)
        if (ovinArc_IsInAngle(arc, x.angle))
            WKSEnvelope4_AddPoint(e, ovinPoint{x.x, x.y, 0, 0}, 0, 0);
}

// Area between the chord and the arc. Past half a turn it is the circle less the small segment:
// radius 1 and a sweep of 3 pi / 2 give 3.142 - 0.285 = 2.856. Counterclockwise arcs count
// negative to match LinearRingArea, which is positive for clockwise rings.
double ovinArc_Area(const ovinArc* arc) {
    const double d = std::fabs(arc->from_angle - arc->to_angle);
    const double theta = d > kPi ? kTurn - d : d;
    const double segment = (theta - std::sin(theta)) * arc->radius * arc->radius / 2;
    const double area = d > kPi ? kPi * arc->radius * arc->radius - segment : segment;
    return ccw(arc) ? -area : area;
}

// Shoelace sum, positive for clockwise rings: (0,0), (0,1), (1,1), (1,0) gives 1. Heights are
// taken from the last point, so its own term is zero and the loop can stop before it. The ring may
// repeat its first point at the end or not.
double LinearRingArea(int32_t n, const ovinXY* p) {
    if (n < 2 || !p)
        return 0;
    double sum = 0;
    for (int32_t i = 0; i <= n - 2; ++i) {
        const double before = i == 0 ? p[n - 1].x : p[i - 1].x;
        sum += (p[i + 1].x - before) * (p[i].y - p[n - 1].y);
    }
    return sum / 2;
}

// Area of the ring's chords plus the signed segment of each of its arcs. The cursor must stand at
// the record numbered curves_done. Records count points over the whole geometry, while points
// holds this ring alone, hence first_index.
double GeneralRingArea(int32_t n, const ovinXY* points, int32_t first_index, int32_t curves_done,
                       int32_t curve_count, const uint8_t* cursor) {
    double area = LinearRingArea(n, points);
    if (!cursor)
        return area;
    for (; curves_done < curve_count; ++curves_done, cursor += OVIN_CURVE_RECORD_BYTES) {
        const int64_t start = readInt(cursor);
        // Relies on records in ascending order of start: the first one past this ring ends the
        // walk.
        if (start >= static_cast<int64_t>(first_index) + n)
            break;
        // With first_index 5 and n 5, start 7 bends the segment from points[2] to points[3]; start
        // 9 is the last point, with no segment after it, and is skipped.
        const int64_t at = start - first_index;
        if (at < 0 || at + 1 >= n)
            continue; // not a segment of this ring
        // A separate pointer, because ovinArc_Construct moves it; the loop steps the cursor by
        // whole records.
        const uint8_t* body = cursor + 4;
        const ovinArc arc =
            ovinArc_Construct(0, points[at].x, points[at].y, points[at + 1].x, points[at + 1].y,
                              nullptr, nullptr, nullptr, nullptr, &body);
        area += ovinArc_Area(&arc);
    }
    return area;
}

// f is the share of the sweep: 0 gives the start, 1 the end. Its sign is lost, so a negative f
// also moves along the arc's direction.
ovinXY ovinArc_GetPointAlong(const ovinArc* arc, double f) {
    const double along = std::fabs((arc->to_angle - arc->from_angle) * f);
    const double angle = ccw(arc) ? arc->from_angle + along : arc->from_angle - along;
    return ovinXY{arc->centre.x + arc->radius * std::cos(angle),
                  arc->centre.y + arc->radius * std::sin(angle)};
}

namespace {

// The vertex count of an arc's densification (start and interior points).
int32_t densifiedCount(const ovinArc* arc, double* step) {
    const double sweep = std::fabs(arc->to_angle - arc->from_angle);
    // A sweep that is not finite counts as no steps, since converting it to an integer would be
    // undefined.
    double steps = std::isfinite(sweep) ? std::floor(sweep / kStep) : 0;
    if (steps > 180)
        steps = 180; // a sweep is at most a full turn
    int32_t n = static_cast<int32_t>(steps);
    // Short arcs are still cut into three steps, so they keep a bend.
    if (n <= 2)
        n = 3;
    *step = sweep / n;
    return n - 1;
}

} // namespace

// Writes through the caller's pointers and leaves them after the last entry, so calls can follow
// one another on the same arrays. z, m and ids may each be null. The arc's end is not written: it
// belongs to the next segment.
int32_t ovinArc_EmitDensified(const ovinArc* arc, ovinXY** points, double** z, double** m,
                              int32_t** ids) {
    double step = 0;
    const int32_t count = densifiedCount(arc, &step);
    for (int32_t i = 0; i < count; ++i) {
        ovinXY p{arc->from.x, arc->from.y};
        double pz = arc->from.z, pm = arc->from.m;
        if (i > 0) {
            const double angle = ccw(arc) ? arc->from_angle + i * step : arc->from_angle - i * step;
            p = ovinXY{arc->centre.x + arc->radius * std::cos(angle),
                       arc->centre.y + arc->radius * std::sin(angle)};
            // Every vertex after the first takes the middle point's Z and M; they are not
            // interpolated step by step.
            pz = arc->mid.z;
            pm = arc->mid.m;
        }
        *(*points)++ = p;
        if (z)
            *(*z)++ = pz;
        if (m)
            *(*m)++ = pm;
        if (ids)
            *(*ids)++ = 0;
    }
    return count;
}

// Moves the cursor past the segment even when start and mid are both null, so it can serve to step
// over one.
void CircularPoly_ArcSegment(double from_x, double from_y, double to_x, double to_y,
                             const uint8_t** cursor, ovinXY* start, ovinXY* mid) {
    const ovinArc arc = ovinArc_Construct(0, from_x, from_y, to_x, to_y, nullptr, nullptr, nullptr,
                                          nullptr, cursor);
    if (start)
        *start = ovinXY{arc.from.x, arc.from.y};
    if (mid)
        *mid = ovinXY{arc.mid.x, arc.mid.y};
}

// Compacts the list in place, in its old order, and rewrites the leading count. The buffer keeps
// its size, with old bytes left after the last kept record. Returns 1 when a curve remains, 0 when
// none does or the list is too short to hold a count.
int StripDegenerateArcs(double tolerance, const ovinXY* points, int32_t point_count,
                        uint8_t* curve_list, int32_t bytes) {
    if (!curve_list || bytes < 4)
        return 0;
    int32_t count = readInt(curve_list);
    if (count < 0)
        count = 0;
    const int64_t whole = (static_cast<int64_t>(bytes) - 4) / OVIN_CURVE_RECORD_BYTES;
    if (count > whole)
        count = static_cast<int32_t>(whole); // only the records really there
    uint8_t* records = curve_list + 4;
    int32_t kept = 0;
    for (int32_t i = 0; i < count; ++i) {
        uint8_t* rec = records + static_cast<size_t>(i) * OVIN_CURVE_RECORD_BYTES;
        const int32_t start = readInt(rec);
        bool degenerate = true; // a record off the points bends nothing
        // Widened to 64 bits because start + 1 would overflow for the largest start index.
        if (points && start >= 0 && static_cast<int64_t>(start) + 1 < point_count) {
            const uint8_t* body = rec + 4;
            const ovinArc arc =
                ovinArc_Construct(tolerance, points[start].x, points[start].y, points[start + 1].x,
                                  points[start + 1].y, nullptr, nullptr, nullptr, nullptr, &body);
            degenerate = ovinArc_IsDegenerate(&arc) != 0;
        }
        if (degenerate)
            continue;
        // kept never exceeds i, so a record moves only to a slot already examined.
        if (kept != i)
            std::memmove(records + static_cast<size_t>(kept) * OVIN_CURVE_RECORD_BYTES, rec,
                         OVIN_CURVE_RECORD_BYTES);
        ++kept;
    }
    writeInt(curve_list, kept);
    return kept > 0 ? 1 : 0;
}

// ---- Densifying a buffer --------------------------------------------------------------------

namespace {

// A checked reader over a buffer.
struct Reader {
    // at never passes end; take keeps this so.
    const uint8_t* at;
    const uint8_t* end;
    bool failed = false;
    // A failure sticks: later calls return null too, so a run of reads can be checked once through
    // failed. The size is compared with the bytes left, not added to the pointer, so a huge count
    // cannot wrap round.
    const uint8_t* take(uint64_t bytes) {
        if (failed || bytes > static_cast<uint64_t>(end - at)) {
            failed = true;
            return nullptr;
        }
        const uint8_t* p = at;
        at += bytes;
        return p;
    }
    int32_t count() {
        const uint8_t* p = take(4);
        return p ? readInt(p) : 0;
    }
};

bool pointKind(uint32_t kind) {
    switch (kind) {
    case 1:
    case 8:
    case 9:
    case 11:
    case 18:
    case 20:
    case 21:
    case 28:
    case 52:
    case 53:
        return true;
    default:
        return false;
    }
}

} // namespace

// Returns a malloc block that the caller must free. Null with a length of 0 covers a point kind, a
// type word without curves, a malformed buffer and a lack of memory alike.
uint8_t* DensifyOVINGeometry(const uint8_t* buffer, int32_t length, int32_t* out_length) {
    if (out_length)
        *out_length = 0;
    if (!buffer || length < 4 || !out_length)
        return nullptr;
    Reader r{buffer, buffer + length};
    const uint32_t type = static_cast<uint32_t>(r.count());
    bool curves = false;
    const int32_t presence = db_shpbuf_presence(type, &curves);
    if (pointKind(type & 0xff) || !curves)
        return nullptr;
    const bool has_z = presence & DB_SHPBUF_HAS_Z, has_m = presence & DB_SHPBUF_HAS_M;
    const uint8_t* box = r.take(32);
    const int32_t parts = r.count(), npoints = r.count();
    // Negative counts must go before the casts below, which would turn them into huge sizes. A
    // count that could not be read comes back as 0, so failed is tested too.
    if (r.failed || parts < 0 || npoints < 0)
        return nullptr;
    const uint8_t* part_starts = r.take(static_cast<uint64_t>(parts) * 4);
    const uint8_t* xy_bytes = r.take(static_cast<uint64_t>(npoints) * 16);
    const uint8_t* z_range = has_z ? r.take(16) : nullptr;
    const uint8_t* z_bytes = has_z ? r.take(static_cast<uint64_t>(npoints) * 8) : nullptr;
    const uint8_t* m_range = has_m ? r.take(16) : nullptr;
    const uint8_t* m_bytes = has_m ? r.take(static_cast<uint64_t>(npoints) * 8) : nullptr;
    // The output has no ids, but they must be stepped over to reach the curve count.
    if (presence & DB_SHPBUF_HAS_IDS)
        r.take(static_cast<uint64_t>(npoints) * 4);
    int32_t ncurves = r.count();
    if (r.failed)
        return nullptr;
    if (ncurves < 0)
        ncurves = 0;
    const uint8_t* curve_bytes = r.take(static_cast<uint64_t>(ncurves) * OVIN_CURVE_RECORD_BYTES);
    // From here every section is known to lie inside the buffer, so the loops below read without
    // further checks and the vectors are sized by counts the input really backs.
    if (r.failed)
        return nullptr;

    try {
        // The points, and the curve record (if any) starting at each.
        std::vector<ovinXY> pts(static_cast<size_t>(npoints));
        std::vector<double> zs(has_z ? npoints : 0), ms(has_m ? npoints : 0);
        for (int32_t i = 0; i < npoints; ++i) {
            pts[i] = ovinXY{readDouble(xy_bytes + 16 * i), readDouble(xy_bytes + 16 * i + 8)};
            if (has_z)
                zs[i] = readDouble(z_bytes + 8 * i);
            if (has_m)
                ms[i] = readDouble(m_bytes + 8 * i);
        }
        std::vector<const uint8_t*> curve_at(static_cast<size_t>(npoints), nullptr);
        for (int32_t c = 0; c < ncurves; ++c) {
            const uint8_t* rec = curve_bytes + static_cast<size_t>(c) * OVIN_CURVE_RECORD_BYTES;
            const int32_t start = readInt(rec);
            // The first record for a point wins; later ones for it, and records off the points,
            // are ignored. The stored pointer skips the start index, so it stands at the segment
            // type as ovinArc_Construct expects.
            if (start >= 0 && start < npoints && !curve_at[start])
                curve_at[start] = rec + 4;
        }
        std::vector<int32_t> starts(static_cast<size_t>(parts));
        for (int32_t p = 0; p < parts; ++p) {
            starts[p] = readInt(part_starts + 4 * p);
            // Equal starts are allowed and make an empty part.
            if (starts[p] < 0 || starts[p] > npoints || (p > 0 && starts[p] < starts[p - 1]))
                return nullptr; // parts that do not divide the points
        }

        // Every part walked; an arc's vertices in place of its segment.
        std::vector<ovinXY> out_pts;
        std::vector<double> out_z, out_m;
        std::vector<int32_t> out_starts;
        // densifiedCount allows at most 180 steps, so one arc always fits.
        ovinXY scratch[181];
        double zscratch[181], mscratch[181];
        for (int32_t p = 0; p < parts; ++p) {
            // Arcs add vertices, so the input's start indexes no longer hold; each part starts at
            // the number of points written so far.
            out_starts.push_back(static_cast<int32_t>(out_pts.size()));
            const int32_t end = p + 1 < parts ? starts[p + 1] : npoints;
            for (int32_t i = starts[p]; i < end; ++i) {
                // An arc needs its end point in the same part. A record on a part's last point is
                // ignored and the point is copied as it is.
                if (curve_at[i] && i + 1 < end) {
                    const uint8_t* body = curve_at[i];
                    const ovinArc arc = ovinArc_Construct(
                        0, pts[i].x, pts[i].y, pts[i + 1].x, pts[i + 1].y, has_z ? &zs[i] : nullptr,
                        has_z ? &zs[i + 1] : nullptr, has_m ? &ms[i] : nullptr,
                        has_m ? &ms[i + 1] : nullptr, &body);
                    ovinXY* pc = scratch;
                    double* zc = zscratch;
                    double* mc = mscratch;
                    const int32_t n = ovinArc_EmitDensified(&arc, &pc, &zc, &mc, nullptr);
                    out_pts.insert(out_pts.end(), scratch, scratch + n);
                    if (has_z)
                        out_z.insert(out_z.end(), zscratch, zscratch + n);
                    if (has_m)
                        out_m.insert(out_m.end(), mscratch, mscratch + n);
                    continue; // the arc's end starts the next step
                }
                out_pts.push_back(pts[i]);
                if (has_z)
                    out_z.push_back(zs[i]);
                if (has_m)
                    out_m.push_back(ms[i]);
            }
        }

        // The new buffer: type word, the input's box, parts, points, Z and M.
        // Without Z and measures the input's type word, less its curve and
        // id flags: the densified buffer carries neither a curve list nor
        // ids, and a reader of the word would look for them after the points.
        uint32_t out_type = type & ~(0x20000000u | 0x10000000u);
        // With Z or M the whole word is replaced by a plain code, and none of the input's flags
        // carry over: kind 50 with both gives 13, other kinds with both give 15.
        if (has_z || has_m) {
            const bool line = (type & 0xff) == 50;
            out_type = has_z && has_m ? (line ? 13 : 15)
                       : has_z        ? (line ? 10 : 19)
                                      : (line ? 23 : 25);
        }
        const uint64_t n = out_pts.size();
        // Summed in 64 bits and then held to what the 32-bit length can report. One part and 45
        // points with Z take 44 + 4 + 720 + 376 = 1144 bytes.
        const uint64_t size = 4 + 32 + 8 + 4ull * parts + 16 * n + (has_z ? 16 + 8 * n : 0) +
                              (has_m ? 16 + 8 * n : 0);
        if (size > 0x7fffffff)
            return nullptr;
        // Allocated after the last vector has grown: nothing below throws, so the catch has no
        // block to free.
        uint8_t* out = static_cast<uint8_t*>(std::malloc(size));
        if (!out)
            return nullptr;
        uint8_t* w = out;
        writeInt(w, static_cast<int32_t>(out_type));
        std::memcpy(w + 4, box, 32);
        writeInt(w + 36, parts);
        writeInt(w + 40, static_cast<int32_t>(n));
        w += 44;
        for (int32_t s : out_starts) {
            writeInt(w, s);
            w += 4;
        }
        for (const ovinXY& q : out_pts) {
            // The points start at 44 + 4 * parts, which need not be a multiple of 8, so the
            // doubles are copied as bytes.
            std::memcpy(w, &q.x, 8);
            std::memcpy(w + 8, &q.y, 8);
            w += 16;
        }
        const struct {
            bool on;
            const uint8_t* range;
            const std::vector<double>* values;
        } sections[] = {{has_z, z_range, &out_z}, {has_m, m_range, &out_m}};
        for (const auto& s : sections) {
            if (!s.on)
                continue;
            // The range is the input's own, not worked out again from the new values.
            std::memcpy(w, s.range, 16);
            w += 16;
            // An empty vector may have a null data pointer, which memcpy must not be given even
            // for zero bytes.
            if (!s.values->empty())
                std::memcpy(w, s.values->data(), 8 * s.values->size());
            w += 8 * s.values->size();
        }
        *out_length = static_cast<int32_t>(size);
        return out;
    } catch (...) {
        return nullptr;
    }
}
