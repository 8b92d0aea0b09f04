// Shapefile buffers in the other byte order (dbspatialtype_io.h).

#include "dbspatialtype_io.h"

#include <algorithm>
#include <cstring>

namespace {

// Turns a shapefile buffer into the other byte order in place, front to back. SwapShapefileBuffer
// converts the type word, derives from it which optional fields follow, and passes the remaining
// bytes to the routine for points, multipoints or multipart shapes. These move through the body
// with a Walk, which remembers a failed bounds check, so they need not test each step and ask for
// the result at the end. Counts need care: their value is wanted in machine order whichever way
// the conversion goes.
void reverseEach(void* values, int32_t count, int width) {
    uint8_t* p = static_cast<uint8_t*>(values);
    for (int32_t i = 0; i < count; ++i, p += width)
        std::reverse(p, p + width);
}

uint32_t readWord(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

// A walk over a buffer: every step is checked against the end.
struct Walk {
    uint8_t* at;
    uint8_t* end;
    int foreign;
    bool failed = false;

    // A failure sticks: once a step does not fit, later ones change nothing and result() gives the
    // error. The 64-bit size keeps a 32-bit count times 8 from wrapping before the comparison.
    bool room(uint64_t bytes) {
        if (failed || bytes > static_cast<uint64_t>(end - at))
            failed = true;
        return !failed;
    }
    void doubles(uint64_t n) {
        if (room(n * 8)) {
            SwapDouble(at, static_cast<int32_t>(n));
            at += n * 8;
        }
    }
    void ints(uint64_t n) {
        if (room(n * 4)) {
            SwapInt(at, static_cast<int32_t>(n));
            at += n * 4;
        }
    }
    // A count that steers the walk: read in the machine's order.
    uint32_t count() {
        if (!room(4))
            return 0;
        // A foreign count is swapped before it is read, a native one after, so v is in machine
        // order and the buffer is converted in both cases. On a little-endian machine a native 3
        // is read from 03 00 00 00 and left as 00 00 00 03.
        if (foreign)
            SwapInt(at, 1);
        const uint32_t v = readWord(at);
        if (!foreign)
            SwapInt(at, 1);
        at += 4;
        return v;
    }
    int result() const { return failed ? DB_SHPBUF_TOO_SMALL : 0; }
};

// Z and M sections of n values: a range and the values.
void zm(Walk& w, uint64_t n, int32_t presence) {
    // Three values with Z take five doubles, 40 bytes. The ids have no range in front of them.
    if (presence & DB_SHPBUF_HAS_Z)
        w.doubles(n + 2);
    if (presence & DB_SHPBUF_HAS_M)
        w.doubles(n + 2);
    if (presence & DB_SHPBUF_HAS_IDS)
        w.ints(n);
}

bool isGeneral(uint32_t kind) {
    return (kind >= 50 && kind <= 54) || kind == 31 || kind == 32;
}

} // namespace

void SwapShort(void* values, int32_t count) {
    reverseEach(values, count, 2);
}
void SwapInt(void* values, int32_t count) {
    reverseEach(values, count, 4);
}
void SwapFloat(void* values, int32_t count) {
    reverseEach(values, count, 4);
}
void SwapDouble(void* values, int32_t count) {
    reverseEach(values, count, 8);
}

int32_t db_shpbuf_presence(uint32_t type, bool* curves) {
    const uint32_t kind = type & 0xff;
    int32_t p = 0;
    bool c = false;
    // General kinds tell their optional fields by the type word's high bits: 0xA0000032 is kind 50
    // with Z and curves. For other kinds the number alone decides and the high bits are ignored.
    if (isGeneral(kind)) {
        if (type & 0x80000000u)
            p |= DB_SHPBUF_HAS_Z;
        if (type & 0x40000000u)
            p |= DB_SHPBUF_HAS_M;
        if (type & 0x10000000u)
            p |= DB_SHPBUF_HAS_IDS;
        c = (type & 0x20000000u) != 0;
    } else {
        switch (kind) {
        case 9:
        case 20:
        case 10:
        case 19:
            p = DB_SHPBUF_HAS_Z;
            break;
        case 11:
        case 18:
        case 13:
        case 15:
            p = DB_SHPBUF_HAS_Z | DB_SHPBUF_HAS_M;
            break;
        case 21:
        case 28:
        case 23:
        case 25:
            p = DB_SHPBUF_HAS_M;
            break;
        default:
            break;
        }
    }
    if (curves)
        *curves = c;
    return p;
}

void SwapBytes(uint8_t** cursor, int foreign) {
    (void)foreign; // the body holds no count: the same in both directions
    // Nothing is checked here: the caller makes sure that 24 bytes follow the cursor.
    SwapInt(*cursor, 1);
    SwapDouble(*cursor + 4, 2);
    SwapInt(*cursor + 20, 1);
    *cursor += 24;
}

int SwapPoint(uint8_t* body, int32_t length, int32_t presence, int foreign) {
    if (!body || length < 0)
        return DB_SHPBUF_TOO_SMALL;
    Walk w{body, body + length, foreign};
    // A single point has no ranges, so its Z and M are one double each and zm() does not fit.
    w.doubles(2);
    if (presence & DB_SHPBUF_HAS_Z)
        w.doubles(1);
    if (presence & DB_SHPBUF_HAS_M)
        w.doubles(1);
    if (presence & DB_SHPBUF_HAS_IDS)
        w.ints(1);
    return w.result();
}

int SwapMultipoint(uint8_t* body, int32_t length, int32_t presence, int foreign) {
    if (!body || length < 0)
        return DB_SHPBUF_TOO_SMALL;
    Walk w{body, body + length, foreign};
    w.doubles(4);
    const uint64_t n = w.count();
    w.doubles(2 * n);
    zm(w, n, presence);
    return w.result();
}

int SwapMultipart(uint8_t* body, int32_t length, int32_t presence, bool curves, int foreign) {
    if (!body || length < 0)
        return DB_SHPBUF_TOO_SMALL;
    Walk w{body, body + length, foreign};
    w.doubles(4);
    const uint64_t parts = w.count();
    const uint64_t points = w.count();
    w.ints(parts);
    w.doubles(2 * points);
    zm(w, points, presence);
    if (curves) {
        const uint64_t n = w.count();
        // One check covers the whole list before the loop: 4 bytes of start index and 24 of body
        // per record.
        if (w.room(n * 28))
            for (uint64_t i = 0; i < n; ++i) {
                SwapInt(w.at, 1);
                w.at += 4;
                SwapBytes(&w.at, foreign);
            }
    }
    return w.result();
}

int SwapShapefileBuffer(uint8_t* buffer, int32_t length, int foreign) {
    if (!buffer || length < 4)
        return DB_SHPBUF_TOO_SMALL;
    Walk w{buffer, buffer + length, foreign};
    const uint32_t type = w.count();
    bool curves = false;
    const int32_t presence = db_shpbuf_presence(type, &curves);
    uint8_t* body = w.at;
    const int32_t rest = static_cast<int32_t>(w.end - w.at);
    switch (type & 0xff) {
    case 1:
    case 9:
    case 11:
    case 21:
    case 52:
        return SwapPoint(body, rest, presence, foreign);
    case 8:
    case 18:
    case 20:
    case 28:
    case 53:
        return SwapMultipoint(body, rest, presence, foreign);
    case 3:
    case 5:
    case 10:
    case 13:
    case 15:
    case 19:
    case 23:
    case 25:
    case 31:
    case 32:
    case 50:
    case 51:
    case 54:
        return SwapMultipart(body, rest, presence, curves, foreign);
    // A kind not listed has only its type word converted; the body stays as it came.
    default:
        return 0;
    }
}
