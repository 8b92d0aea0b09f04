#pragma once

// The vertices of the street lines that an intersection request pairs.

class IOruRow;

// One vertex of a street line and the row of its segment (borrowed: the
// candidate cursor it came from keeps it alive).
struct stp_tag {
    double x;
    double y;
    IOruRow* row;
};

// Orders vertices by x, then by y; 0 only when both are exactly equal.
int qsortCompareFunction(const void* a, const void* b);
