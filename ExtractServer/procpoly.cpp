/*
 * Turns the raw bytes of a polyline or polygon record into lines. ProcPoly checks the counts
 * against the record length, makes room, and then runs GetPart, GetPoints and SetLine in that
 * order. The lines own no points: they refer into the handle's point buffer and hold good only
 * until the next record is decoded.
 */
#include <cerrno>

#include "kellutil.h"
#include "shplib.h"

// Decoding a polyline or polygon record into the handle's point buffer and
// lines.

int GetPart(ShapeFile* h, int position, int partCount, int pointCount) {
    const unsigned char* b = h->record.data;
    int32_t previous = 0;
    for (int i = 0; i < partCount; ++i) {
        const int32_t start = GetLittleInt4(b, position + 4 * i);
        // Starts run from 0 upward and stay within the points.
        if (start < previous || start > pointCount || (i == 0 && start != 0))
            return -1;
        h->parts.data[i] = start;
        previous = start;
    }
    // One entry past the last start closes the last part, which is why ProcPoly asks for p + 1
    // entries.
    h->parts.data[partCount] = pointCount;
    return 0;
}

void GetPoints(ShapeFile* h, int position, int n) {
    const unsigned char* b = h->record.data;
    for (int i = 0; i < n; ++i) {
        h->points[i].x = GetLittleDbl8(b, position + 16 * i);
        h->points[i].y = GetLittleDbl8(b, position + 16 * i + 8);
    }
}

void SetLine(ShapeFile* h, int partCount) {
    for (int i = 0; i < partCount; ++i) {
        // With 12 points and starts 0 and 5, the array is 0, 5, 12 and the lines get 5 and 7
        // points.
        h->lines.lines[i].count = h->parts.data[i + 1] - h->parts.data[i];
        h->lines.lines[i].points = h->points + h->parts.data[i];
    }
    h->lines.count = partCount;
}

int ProcPoly(ShapeFile* h) {
    const unsigned char* b = h->record.data;
    const int32_t p = GetLittleInt4(b, 36);
    const int32_t n = GetLittleInt4(b, 40);
    // Computed in 64 bits so that large counts cannot wrap around. Two parts and 12 points need 44
    // + 8 + 192 = 244 bytes.
    if (p < 0 || n < 0 || 44 + 4LL * p + 16LL * n > (long long)h->record.length) {
        errno = EINVAL;
        ShapeLibReport("ShapeRead");
        return -1;
    }
    h->box.xmin = GetLittleDbl8(b, 4);
    h->box.ymin = GetLittleDbl8(b, 12);
    h->box.xmax = GetLittleDbl8(b, 20);
    h->box.ymax = GetLittleDbl8(b, 28);
    if (PointSet(h, n) != 0 || PartSet(&h->parts, p + 1) != 0)
        return -1;
    if (GetPart(h, 44, p, n) != 0) {
        errno = EINVAL;
        ShapeLibReport("ShapeRead");
        return -1;
    }
    GetPoints(h, 44 + 4 * p, n);
    if (h->lineCapacity < p || !h->lines.lines) {
        Line* lines =
            static_cast<Line*>(oruRealloc(h->lines.lines, sizeof(Line) * size_t(p ? p : 1)));
        if (!lines) {
            ShapeLibReport("ProcPoly");
            return -1;
        }
        h->lines.lines = lines;
        h->lineCapacity = p;
    }
    SetLine(h, p);
    return 0;
}
