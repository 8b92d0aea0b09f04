#pragma once

// Point-sequence algorithms of the geometry library: corners,
// generalization (snap to a grid and weed) and densification.

#include <cstddef>

class COruPt;

// Limits of densification: a request's tolerance decides how many points
// are inserted, so the counts are bounded and an oversized request refused.
enum : long {
    ORU_DENSIFY_MAX_SEGMENT_POINTS = 100000, // points inserted into one segment
    ORU_DENSIFY_MAX_POINTS = 4000000,        // points of one densified sequence
};

// Results of densifyPoints.
enum {
    ORU_DENSIFY_REFUSED = -1,  // over the limits, bad input or no memory; nothing changed
    ORU_DENSIFY_UNCHANGED = 0, // no segment as long as the step
    ORU_DENSIFY_DONE = 1,      // a new array was made
};

// Lower-left and upper-right corners; (0, 0) for both when n is 0.
void getPointBounds(const COruPt* points, long n, COruPt& lowerLeft, COruPt& upperRight);

// True when the three x are equal, or the three y, or the cross product of
// (c - a) and (b - a) is exactly 0.
bool isCollinear(const COruPt& a, const COruPt& b, const COruPt& c);

// Snaps the points to the tolerance grid (halves away from zero) and drops
// redundant vertices in place; the new count. Nothing for tolerance < 1e-20.
long snapAndWeed(COruPt* points, long n, double tolerance);

// The number of points densifyPoints would write, or -1 when that passes
// the limits (or the input is not finite). n - 0 changes when unchanged.
long densifyCount(const COruPt* points, long n, double step);

// Inserts points so that no segment is longer than step. On
// ORU_DENSIFY_DONE, `out` is a new array (COruPt array new) and n its count.
int densifyPoints(const COruPt* points, long& n, double step, COruPt*& out);
