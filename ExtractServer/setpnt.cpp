/*
 * Lays out the part indexes and points of a polyline or polygon record, and grows the point buffer
 * used for reading. GetNumPoint, SetParts and SetLines treat a line with a count of zero or less
 * as having no points, so the total, the start indexes and the stored points agree.
 */
#include "kellutil.h"
#include "shplib.h"

// The points, part indexes and lines of a record's content, and the point
// buffer of a shapefile opened for reading.

void SetPoints(unsigned char* destination, const Point* points, int n) {
    for (int i = 0; i < n; ++i) {
        SetLittleDbl8(destination + 16 * i, points[i].x);
        SetLittleDbl8(destination + 16 * i + 8, points[i].y);
    }
}

long GetNumPoint(const Line* lines, int n) {
    long total = 0;
    for (int i = 0; i < n; ++i)
        total += lines[i].count > 0 ? lines[i].count : 0;
    return total;
}

// Each entry is the index of the part's first point, not a byte offset: counts 3, 0, 4 give 0, 3,
// 3.
void SetParts(unsigned char* destination, const Line* lines, int n) {
    int32_t start = 0;
    for (int i = 0; i < n; ++i) {
        SetLittleInt4(destination + 4 * i, start);
        start += lines[i].count > 0 ? lines[i].count : 0;
    }
}

void SetLines(unsigned char* destination, const Line* lines, int n) {
    long at = 0;
    for (int i = 0; i < n; ++i) {
        if (lines[i].count <= 0)
            continue;
        // Here `at` counts points already stored, 16 bytes each, so after a line of 3 points the
        // next one starts at byte 48.
        SetPoints(destination + 16 * at, lines[i].points, lines[i].count);
        at += lines[i].count;
    }
}

int PointSet(ShapeFile* h, int n) {
    if (n <= h->pointCapacity && h->points)
        return 0;
    if (n < 0 || size_t(n) > SIZE_MAX / sizeof(Point)) {
        ShapeLibReport("PointSet");
        return -1;
    }
    // A request for 0 still allocates one Point, so success leaves a non-null buffer. The result
    // goes to a local first, which keeps h->points unchanged on failure.
    Point* points = static_cast<Point*>(oruRealloc(h->points, sizeof(Point) * size_t(n ? n : 1)));
    if (!points) {
        ShapeLibReport("PointSet");
        return -1;
    }
    h->points = points;
    h->pointCapacity = n;
    return 0;
}
