// Shapes as well-known text, well-known binary and shape binary (the record
// content of the shapefile format). Readers check every count against the
// bytes or text they were given before they take room for it.
#include "sgbytes.h"
#include "sgplain.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

using namespace sg;

namespace {

// The most points a text or binary form may hold.
constexpr size_t kFmMaxPoints = 50000000;

// Indexed by SQL type, so the order must follow the SG_SQL_ constants. The same numbers 1 to 6
// serve as the type codes in fmWkbRead and fmWkbWrite.
const char* const kFmSqlNames[] = {"",           "POINT",           "LINESTRING",  "POLYGON",
                                   "MULTIPOINT", "MULTILINESTRING", "MULTIPOLYGON"};

// The SQL type a shape is written as.
int fmSqlType(const SgShapeRec& s) {
    // Parts decide, not subs: a polygon with holes has several rings but one part and stays a
    // POLYGON.
    const bool multi = s.numParts() > 1;
    switch (s.kind()) {
    case SG_SHAPE_POINT:
        return multi ? SG_SQL_MULTIPOINT : SG_SQL_POINT;
    case SG_SHAPE_LINE:
    case SG_SHAPE_SIMPLE_LINE:
        return multi ? SG_SQL_MULTILINESTRING : SG_SQL_LINESTRING;
    case SG_SHAPE_AREA:
        return multi ? SG_SQL_MULTIPOLYGON : SG_SQL_POLYGON;
    default:
        return SG_SQL_ANY;
    }
}

int fmKindOfSql(int sql) {
    switch (sql) {
    case SG_SQL_POINT:
    case SG_SQL_MULTIPOINT:
        return SG_SHAPE_POINT;
    case SG_SQL_LINESTRING:
    case SG_SQL_MULTILINESTRING:
        return SG_SHAPE_LINE;
    // Everything not named above counts as an area, so callers must pass a type from 1 to 6.
    // fmFromText and fmWkbRead both check this first.
    default:
        return SG_SHAPE_AREA;
    }
}

// A coordinate in the fewest digits that read back onto the same grid value.
void fmNumber(std::string& out, double v, double origin, double units) {
    // Seventeen digits with sign, point and exponent take at most 24 characters, so the text fits.
    char buf[40];
    // The grid value is the goal, not the exact double. With origin 0 and 1000 units, 1.1 becomes
    // 1100, and the 15-digit text "1.1" already reads back to that, where 17 digits would print
    // 1.1000000000000001.
    const int64_t want = std::llround((v - origin) * units);
    // Seventeen significant digits bring back any finite double exactly, so the last round needs
    // no fallback.
    for (int digits = 15; digits <= 17; ++digits) {
        std::snprintf(buf, sizeof buf, "%.*g", digits, v);
        if (std::llround((std::strtod(buf, nullptr) - origin) * units) == want)
            break;
    }
    out += buf;
}

void fmPoint(std::string& out, const SgShapeRec& s, const SG_ZPOINT& p) {
    const SgCoordRefRec& c = s.cref;
    fmNumber(out, p.x, c.falseX, c.xyUnits);
    out += ' ';
    fmNumber(out, p.y, c.falseY, c.xyUnits);
    if (s.flags & kHasZ) {
        out += ' ';
        fmNumber(out, p.z, c.falseZ, c.zUnits);
    }
    // A measure follows y directly when there is no z, so the reader can tell the two apart only
    // by the Z, M or ZM word in front.
    if (s.flags & kHasM) {
        out += ' ';
        fmNumber(out, p.m, c.falseM, c.mUnits);
    }
}

void fmList(std::string& out, const SgShapeRec& s, const std::vector<SG_ZPOINT>& pts) {
    out += '(';
    for (size_t i = 0; i < pts.size(); ++i) {
        if (i)
            out += ", ";
        fmPoint(out, s, pts[i]);
    }
    out += ')';
}

int fmToText(const SgShapeRec& s, int32_t sqlType, std::string& out) {
    const char* dims =
        (s.flags & kHasZ) ? ((s.flags & kHasM) ? " ZM" : " Z") : ((s.flags & kHasM) ? " M" : "");
    // A nil shape does not say which type it should be written as, so the caller must name one.
    // For any other shape sqlType is ignored and the type comes from the shape.
    if (s.isNil()) {
        if (sqlType <= SG_SQL_ANY || sqlType > SG_SQL_MULTIPOLYGON)
            return SG_AMBIGUOUS_NIL_SHAPE;
        out = std::string(kFmSqlNames[sqlType]) + " EMPTY";
        return SG_SUCCESS;
    }
    const int sql = fmSqlType(s);
    out = std::string(kFmSqlNames[sql]) + dims + " ";
    PlainShape p;
    plainFromShape(s, p);
    // Relies on the three MULTI types having the highest numbers, 4 to 6.
    const bool multi = sql >= SG_SQL_MULTIPOINT;
    if (multi)
        out += '(';
    // k is not reset between parts, so the subs must lie grouped by part in rising order. For an
    // area with partOf 0, 0, 1 the text is (((a), (b)), ((c))), where the innermost brackets come
    // from fmList.
    for (int32_t part = 0, k = 0; part < p.numParts(); ++part) {
        if (part)
            out += ", ";
        // Only areas have this extra bracket level, which holds the rings of one polygon.
        if (s.kind() == SG_SHAPE_AREA)
            out += '(';
        bool firstSub = true;
        for (; k < static_cast<int32_t>(p.subs.size()) && p.partOf[k] == part; ++k) {
            if (!firstSub)
                out += ", ";
            firstSub = false;
            fmList(out, s, p.subs[k]);
        }
        if (s.kind() == SG_SHAPE_AREA)
            out += ')';
    }
    if (multi)
        out += ')';
    return SG_SUCCESS;
}

// ---- Text reader ---------------------------------------------------------------------

struct FmText {
    // Moves through a zero-terminated string. Every test below stops at the terminator, so no
    // length is kept.
    const char* at;
    int depth = 0;
    bool hasZ = false, hasM = false;
    // Counts over the whole text rather than one list, so many short lists can't get past the
    // limit together.
    size_t points = 0;

    void space() {
        // The cast matters because isspace is undefined for negative values, which a plain char
        // can hold for non-ASCII bytes.
        while (*at && std::isspace(static_cast<unsigned char>(*at)))
            ++at;
    }
    // Consumes c only on a match; otherwise nothing but white space is passed. Callers can thus
    // try a comma first and then a closing bracket at the same place.
    bool take(char c) {
        space();
        if (*at != c)
            return false;
        ++at;
        depth += c == '(' ? 1 : c == ')' ? -1 : 0;
        return true;
    }
    // Folds to upper case, so type names match in any case. It returns an empty word when no
    // letter comes next, and letters that run together are one word: "POINTZ" is no known type,
    // while "POINT Z" is.
    std::string word() {
        space();
        std::string w;
        while (std::isalpha(static_cast<unsigned char>(*at)))
            w.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(*at++))));
        return w;
    }
    // The error for a list that does not go on as it should.
    int broken() {
        // Text that ends early, as in "(1 2, 3 4", is a bracket error. A third number in a list
        // without Z or M, as in "(1 2 3)", stops at the 3 and is a text error.
        space();
        return (*at == '\0' || *at == ')' || *at == '(') ? SG_SQL_PARENTHESIS_MISMATCH
                                                         : SG_SHAPE_TEXT_ERROR;
    }
    int number(double& v) {
        space();
        char* end = nullptr;
        v = std::strtod(at, &end);
        // end equal to at means that no number was found. strtod also accepts "inf" and "nan" and
        // gives infinity on overflow, all of which isfinite turns away.
        if (end == at || !std::isfinite(v))
            return SG_SHAPE_TEXT_ERROR;
        at = end;
        return SG_SUCCESS;
    }
    int point(SG_ZPOINT& p) {
        // Zeroed first, so z and m are 0 when the text does not carry them.
        p = SG_ZPOINT{0, 0, 0, 0};
        if (int rc = number(p.x))
            return rc;
        if (int rc = number(p.y))
            return rc;
        if (hasZ)
            if (int rc = number(p.z))
                return rc;
        if (hasM)
            if (int rc = number(p.m))
                return rc;
        if (++points > kFmMaxPoints)
            return SG_TOO_MANY_POINTS;
        return SG_SUCCESS;
    }
    // ( point, point, ... )
    int list(std::vector<SG_ZPOINT>& out) {
        if (!take('('))
            return broken();
        // At least one point is required: "()" fails in number. Empty shapes have to be written
        // with the word EMPTY.
        do {
            SG_ZPOINT p;
            if (int rc = point(p))
                return rc;
            out.push_back(p);
        } while (take(','));
        return take(')') ? SG_SUCCESS : broken();
    }
    // A multipoint's member: (x y) or x y.
    int memberPoint(SG_ZPOINT& p) {
        // Peeks at the bracket without taking it. The choice is made for each member, so both
        // forms may be mixed in one multipoint.
        space();
        if (*at == '(') {
            take('(');
            if (int rc = point(p))
                return rc;
            return take(')') ? SG_SUCCESS : broken();
        }
        return point(p);
    }
};

int fmFromText(int32_t sqlType, const char* text, PlainShape& out, int& sqlOut) {
    FmText t{text};
    const std::string name = t.word();
    int sql = 0;
    for (int i = 1; i <= SG_SQL_MULTIPOLYGON; ++i)
        if (name == kFmSqlNames[i])
            sql = i;
    // A match sets sql to 1 or more, so 0 can only mean that the name is unknown.
    if (sql == 0)
        return SG_SHAPE_TEXT_ERROR;
    if (sqlType != SG_SQL_ANY && sqlType != sql)
        return SG_TYPE_MISMATCH;
    sqlOut = sql;
    // The next word may be EMPTY rather than a dimension, and word() consumes what it reads. For
    // "POINT EMPTY" the cursor goes back here, and the second word() call sees EMPTY again.
    const char* before = t.at;
    std::string dims = t.word();
    if (dims == "Z" || dims == "ZM" || dims == "M") {
        t.hasZ = dims != "M";
        t.hasM = dims != "Z";
    } else {
        t.at = before;
    }
    out = PlainShape();
    out.kind = fmKindOfSql(sql);
    out.hasZ = t.hasZ;
    out.hasM = t.hasM;
    before = t.at;
    // If the text goes on with a bracket, word() returns an empty string and the cursor is set
    // back once more for the lists.
    if (t.word() == "EMPTY") {
        out.kind = SG_SHAPE_NIL;
        t.space();
        return *t.at ? SG_SHAPE_TEXT_ERROR : SG_SUCCESS;
    }
    t.at = before;
    auto addSub = [&](std::vector<SG_ZPOINT>&& v, int32_t part) {
        out.subs.push_back(std::move(v));
        out.partOf.push_back(part);
    };
    int rc = SG_SUCCESS;
    switch (sql) {
    case SG_SQL_POINT:
    case SG_SQL_LINESTRING: {
        std::vector<SG_ZPOINT> v;
        rc = t.list(v);
        // The list reader takes any number of points, so "POINT (1 2, 3 4)" has to be caught here.
        if (rc == SG_SUCCESS && sql == SG_SQL_POINT && v.size() != 1)
            rc = SG_SHAPE_TEXT_ERROR;
        if (rc == SG_SUCCESS)
            addSub(std::move(v), 0);
        break;
    }
    case SG_SQL_MULTIPOINT: {
        if (!t.take('('))
            return t.broken();
        int32_t part = 0;
        do {
            SG_ZPOINT p;
            if ((rc = t.memberPoint(p)) != SG_SUCCESS)
                return rc;
            addSub({p}, part++);
        } while (t.take(','));
        if (!t.take(')'))
            return t.broken();
        break;
    }
    case SG_SQL_POLYGON:
    case SG_SQL_MULTILINESTRING: {
        if (!t.take('('))
            return t.broken();
        int32_t part = 0;
        do {
            std::vector<SG_ZPOINT> v;
            if ((rc = t.list(v)) != SG_SUCCESS)
                return rc;
            // Rings of a polygon all share part 0, while each line of a multiline string is a part
            // of its own.
            addSub(std::move(v), sql == SG_SQL_POLYGON ? 0 : part++);
        } while (t.take(','));
        if (!t.take(')'))
            return t.broken();
        break;
    }
    case SG_SQL_MULTIPOLYGON: {
        if (!t.take('('))
            return t.broken();
        int32_t part = 0;
        do {
            if (!t.take('('))
                return t.broken();
            do {
                std::vector<SG_ZPOINT> v;
                if ((rc = t.list(v)) != SG_SUCCESS)
                    return rc;
                // The number rises only after a polygon's closing bracket, so ((a, b), (c)) gives
                // partOf 0, 0, 1. fmToText depends on the same grouping.
                addSub(std::move(v), part);
            } while (t.take(','));
            if (!t.take(')'))
                return t.broken();
            ++part;
        } while (t.take(','));
        if (!t.take(')'))
            return t.broken();
        break;
    }
    }
    if (rc)
        return rc;
    // Only white space may follow the last bracket. One closing bracket too many is told apart
    // from other trailing text.
    t.space();
    if (*t.at)
        return *t.at == ')' ? SG_SQL_PARENTHESIS_MISMATCH : SG_SHAPE_TEXT_ERROR;
    return SG_SUCCESS;
}

// ---- Binary readers and writers ---------------------------------------------------------

// One well-known binary geometry (and its members) into the plain form.
// expect: the base type a member must have (0: any).
int fmWkbRead(FmReader& r, PlainShape& out, uint32_t expect, int depth, int32_t& part) {
    if (depth > 2)
        return SG_INVALID_GEOMETRY_TYPE;
    if (r.left < 1)
        return SG_BINARY_TOO_SMALL;
    // Each member of a multi geometry has its own order byte, so r.big can change from one member
    // to the next. That does no harm to the outer level, which has read its count before the first
    // member.
    const unsigned char order = *r.p;
    if (order > 1)
        return SG_INVALID_BYTE_ORDER;
    r.big = order == 0;
    r.skip(1);
    uint32_t type = 0;
    if (!r.u32(type))
        return SG_BINARY_TOO_SMALL;
    // z and measures can be announced by high bits or by thousands in the code: 0x80000001 and
    // 1001 are both a point with z, and 3003 is a polygon with z and measures.
    bool z = (type & 0x80000000u) != 0, m = (type & 0x40000000u) != 0;
    type &= 0x0fffffffu;
    const uint32_t dims = type / 1000;
    type %= 1000;
    if (dims > 3 || type < 1 || type > 6 || (expect && type != expect))
        return SG_INVALID_GEOMETRY_TYPE;
    z = z || dims == 1 || dims == 3;
    m = m || dims == 2 || dims == 3;
    // The outermost geometry settles kind and dimensions. Members must agree with it, because the
    // plain form keeps one pair of flags for all its points.
    if (depth == 0) {
        out.hasZ = z;
        out.hasM = m;
        out.kind = fmKindOfSql(static_cast<int>(type));
    } else if (z != out.hasZ || m != out.hasM) {
        return SG_INVALID_GEOMETRY_TYPE;
    }
    const size_t per = 8 * (2 + (z ? 1 : 0) + (m ? 1 : 0));
    auto readPoints = [&](std::vector<SG_ZPOINT>& v) -> int {
        uint32_t n = 0;
        if (!r.u32(n))
            return SG_BINARY_TOO_SMALL;
        // Dividing the bytes left avoids a product that could overflow a 32-bit size_t. It has to
        // come before resize, and it is why the reads in the loop are not tested.
        if (n > r.left / per || n > kFmMaxPoints)
            return SG_BINARY_TOO_SMALL;
        v.resize(n);
        for (auto& q : v) {
            q = SG_ZPOINT{0, 0, 0, 0};
            r.f64(q.x);
            r.f64(q.y);
            if (z)
                r.f64(q.z);
            if (m)
                r.f64(q.m);
        }
        return SG_SUCCESS;
    };
    switch (type) {
    case 1: { // point
        SG_ZPOINT q{0, 0, 0, 0};
        if (r.left < per)
            return SG_BINARY_TOO_SMALL;
        r.f64(q.x);
        r.f64(q.y);
        if (z)
            r.f64(q.z);
        if (m)
            r.f64(q.m);
        // Adds no sub and takes no part number, so part numbers stay without gaps. If nothing else
        // is found, fmWkbParse makes the shape nil.
        if (std::isnan(q.x) && std::isnan(q.y))
            return SG_SUCCESS; // an empty point
        out.subs.push_back({q});
        out.partOf.push_back(part++);
        return SG_SUCCESS;
    }
    case 2: {
        std::vector<SG_ZPOINT> v;
        if (int rc = readPoints(v))
            return rc;
        // An empty line string is dropped in the same way as an empty point.
        if (!v.empty()) {
            out.subs.push_back(std::move(v));
            out.partOf.push_back(part++);
        }
        return SG_SUCCESS;
    }
    case 3: {
        uint32_t rings = 0;
        if (!r.u32(rings))
            return SG_BINARY_TOO_SMALL;
        // Each ring has at least its own 4-byte point count, which bounds the number of rings
        // before the loop starts.
        if (rings > r.left / 4)
            return SG_BINARY_TOO_SMALL;
        for (uint32_t i = 0; i < rings; ++i) {
            std::vector<SG_ZPOINT> v;
            if (int rc = readPoints(v))
                return rc;
            out.subs.push_back(std::move(v));
            out.partOf.push_back(part);
        }
        // Raised once after the loop, so all rings carry the same number. A polygon without rings
        // uses none.
        if (rings)
            ++part;
        return SG_SUCCESS;
    }
    default: { // multi
        // Multi geometries do not nest, so the recursion goes one level down at most.
        if (depth > 0)
            return SG_INVALID_GEOMETRY_TYPE;
        uint32_t n = 0;
        if (!r.u32(n))
            return SG_BINARY_TOO_SMALL;
        // The smallest member is an empty line string or polygon: 1 order byte, 4 for the type and
        // 4 for the count, 9 in all.
        if (n > r.left / 9)
            return SG_BINARY_TOO_SMALL;
        // Types 4, 5 and 6 take members of type 1, 2 and 3. part is passed by reference, so
        // numbering carries on across members.
        for (uint32_t i = 0; i < n; ++i)
            if (int rc = fmWkbRead(r, out, type - 3, depth + 1, part))
                return rc;
        return SG_SUCCESS;
    }
    }
}

int fmWkbParse(const unsigned char* bytes, size_t size, PlainShape& out, size_t& used) {
    FmReader r{bytes, size};
    int32_t part = 0;
    out = PlainShape();
    int rc = fmWkbRead(r, out, 0, 0, part);
    // Set on failure as well, when it only tells how far the reader came. Bytes after the geometry
    // are not an error.
    used = size - r.left;
    // Also covers a multi geometry whose members were all empty points or line strings.
    if (rc == SG_SUCCESS && out.subs.empty())
        out.kind = SG_SHAPE_NIL;
    return rc;
}

void fmWkbWrite(const SgShapeRec& s, FmWriter& w) {
    const bool z = (s.flags & kHasZ) != 0, m = (s.flags & kHasM) != 0;
    // Dimensions are written as thousands, not as high bits: a polygon with z and measures is 3 +
    // 3000 = 3003.
    const uint32_t dims = z && m ? 3000 : z ? 1000 : m ? 2000 : 0;
    PlainShape p;
    plainFromShape(s, p);
    const int sql = fmSqlType(s);
    auto pt = [&](const SG_ZPOINT& q) {
        w.f64(q.x);
        w.f64(q.y);
        if (z)
            w.f64(q.z);
        if (m)
            w.f64(q.m);
    };
    // Writes one part as a complete geometry with its own header, used both for a single shape and
    // for each member of a multi. The order byte 1 promises little endian, so w must be writing in
    // that order.
    auto one = [&](int32_t part) {
        w.bytes.push_back(1);
        const int base = s.kind() == SG_SHAPE_AREA ? 3 : s.kind() == SG_SHAPE_POINT ? 1 : 2;
        w.u32(static_cast<uint32_t>(base) + dims);
        std::vector<size_t> subs;
        for (size_t k = 0; k < p.subs.size(); ++k)
            if (p.partOf[k] == part)
                subs.push_back(k);
        // A point has neither a ring count nor a point count, only its coordinates.
        if (base == 1) {
            pt(p.subs[subs[0]][0]);
            return;
        }
        if (base == 3)
            w.u32(static_cast<uint32_t>(subs.size()));
        // Only polygons put a count of subs in front, so a line part must hold a single sub for
        // the reader to find its way.
        for (size_t k : subs) {
            w.u32(static_cast<uint32_t>(p.subs[k].size()));
            for (const SG_ZPOINT& q : p.subs[k])
                pt(q);
        }
    };
    // The SQL numbers 4 to 6 are also the multi type codes, so sql goes out unchanged, and each
    // member then carries the base type, which is sql - 3.
    if (sql >= SG_SQL_MULTIPOINT) {
        w.bytes.push_back(1);
        w.u32(static_cast<uint32_t>(sql) + dims);
        w.u32(static_cast<uint32_t>(p.numParts()));
        for (int32_t part = 0; part < p.numParts(); ++part)
            one(part);
    } else {
        // A nil shape must not get this far, as it would leave a line string header with no count.
        // The entries prevent that by passing false for nilAllowed.
        one(0);
    }
}

// ---- Shape binary: the engine's record with the shapefile format's kinds ----

int fmShpParse(const unsigned char* bytes, size_t size, PlainShape& out, size_t& used) {
    uint32_t word = 0;
    // Reads little endian and takes standard kinds only. The type word is dropped, since the plain
    // form already holds kind and dimensions.
    return shapeRecordParse(bytes, size, false, true, out, word, used);
}

void fmShpWrite(const SgShapeRec& s, FmWriter& w) {
    // A z shape must be written with measures here, because fmShpParse would refuse it without
    // them.
    shapeRecordWrite(s, w, true);
}

// Builds a parsed plain form into the caller's shape.
int fmStore(const PlainShape& p, SgShapeRec* shape) {
    return plainToShape(p, shape->cref, *shape);
}

int fmOut(const std::string& bytes, int32_t capacity, int32_t* size, unsigned char* out) {
    if (bytes.size() > static_cast<size_t>(INT32_MAX))
        return SG_TOO_MANY_POINTS;
    *size = static_cast<int32_t>(bytes.size());
    // *size is already set, so a caller whose buffer is too small learns how much room it needs.
    // Nothing is copied in that case.
    if (capacity < *size)
        return SG_BINARY_TOO_SMALL;
    std::memcpy(out, bytes.data(), bytes.size());
    return SG_SUCCESS;
}

// The two byte forms (well-known binary and shape binary) share every entry
// but their reader and writer.
using FmParser = int (*)(const unsigned char*, size_t, PlainShape&, size_t&);
using FmWriterFn = void (*)(const SgShapeRec&, FmWriter&);

// A byte form read into the caller's shape.
int fmFromBytes(FmParser parse, const unsigned char* bytes, int32_t size, SG_SHAPE shape) {
    if (int rc = checkReadInto(shape, bytes, size))
        return rc;
    return guarded([&]() -> int {
        PlainShape p;
        size_t used = 0;
        // used is ignored, so bytes after the shape do not make the read fail.
        if (int rc = parse(bytes, static_cast<size_t>(size), p, used))
            return rc;
        return fmStore(p, shape);
    });
}

// The bytes a byte form of shape takes (nilAllowed: whether the form has a
// nil shape).
int fmByteSize(FmWriterFn write, bool nilAllowed, SG_SHAPE shape, int32_t* size) {
    if (int rc = checkShape(shape))
        return rc;
    if (!size)
        return SG_INVALID_POINTER;
    // Has to come before the writer runs, since fmWkbWrite has no form for a nil shape.
    if (!nilAllowed && shape->isNil())
        return SG_NIL_SHAPE_NOT_ALLOWED;
    return guarded([&]() -> int {
        FmWriter w;
        // The size is found by writing the whole form and counting, so it agrees with what
        // fmToBytes produces but costs as much as a real write.
        write(*shape, w);
        *size = static_cast<int32_t>(w.bytes.size());
        return SG_SUCCESS;
    });
}

// A byte form of shape into the caller's buffer.
int fmToBytes(FmWriterFn write, bool nilAllowed, SG_SHAPE shape, int32_t capacity, int32_t* size,
              unsigned char* bytes) {
    if (int rc = checkShape(shape))
        return rc;
    if (!size || !bytes)
        return SG_INVALID_POINTER;
    if (!nilAllowed && shape->isNil())
        return SG_NIL_SHAPE_NOT_ALLOWED;
    return guarded([&]() -> int {
        FmWriter w;
        write(*shape, w);
        return fmOut(w.bytes, capacity, size, bytes);
    });
}

// How many of at most limit bytes one byte-form shape takes.
int fmMeasure(FmParser parse, const unsigned char* bytes, int32_t limit, int32_t* size) {
    if (!bytes || !size)
        return SG_INVALID_POINTER;
    if (limit < 0)
        return SG_INVALID_PARAM_VALUE;
    return guarded([&]() -> int {
        PlainShape p;
        size_t used = 0;
        // limit may reach well past the shape, as the parser stops at its end. No shape is built,
        // so this shows only that the bytes can be parsed, not that the geometry is valid.
        if (int rc = parse(bytes, static_cast<size_t>(limit), p, used))
            return rc;
        *size = static_cast<int32_t>(used);
        return SG_SUCCESS;
    });
}

} // namespace

extern "C" {

int SgShapeFromText(int32_t sqlType, const char* text, SG_SHAPE shape) {
    if (int rc = checkWritable(shape))
        return rc;
    if (!text)
        return SG_INVALID_POINTER;
    if (sqlType < SG_SQL_ANY || sqlType > SG_SQL_MULTIPOLYGON)
        return SG_INVALID_PARAM_VALUE;
    return guarded([&]() -> int {
        PlainShape p;
        int sql = 0;
        if (int rc = fmFromText(sqlType, text, p, sql))
            return rc;
        // Built apart from the caller's shape, because the part count can be judged only
        // afterwards. On any error the caller's shape keeps its old content.
        SgShapeRec built = freshOn(shape->cref);
        if (int rc = plainToShape(p, shape->cref, built))
            return rc;
        // A single polygon's rings that nest into several polygons.
        if ((sql == SG_SQL_POINT || sql == SG_SQL_LINESTRING || sql == SG_SQL_POLYGON) &&
            built.numParts() > 1)
            return SG_TOO_MANY_PARTS;
        storeInto(built, *shape);
        return SG_SUCCESS;
    });
}

// The size includes the terminating zero, as the capacity of SgShapeToText does. A nil shape gives
// 22, for the 21 characters of "MULTILINESTRING EMPTY" and the zero, enough for any type the
// caller names later.
int SgShapeGetTextSize(SG_SHAPE shape, int32_t* size) {
    if (int rc = checkShape(shape))
        return rc;
    if (!size)
        return SG_INVALID_POINTER;
    return guarded([&]() -> int {
        std::string text;
        // A nil shape is sized as its longest empty form.
        if (int rc = fmToText(*shape, shape->isNil() ? SG_SQL_MULTILINESTRING : 0, text))
            return rc;
        // The comparison includes equality because one more byte is added for the terminator.
        if (text.size() >= static_cast<size_t>(INT32_MAX))
            return SG_TOO_MANY_POINTS;
        *size = static_cast<int32_t>(text.size() + 1);
        return SG_SUCCESS;
    });
}

// sqlType matters only for a nil shape, where SG_SQL_ANY gives SG_AMBIGUOUS_NIL_SHAPE.
int SgShapeToText(SG_SHAPE shape, int32_t sqlType, int32_t capacity, char* text) {
    if (int rc = checkShape(shape))
        return rc;
    if (!text)
        return SG_INVALID_POINTER;
    return guarded([&]() -> int {
        std::string out;
        if (int rc = fmToText(*shape, sqlType, out))
            return rc;
        // Text is never cut short: "POINT EMPTY" needs a capacity of 12, and with 11 the buffer is
        // left untouched. Testing for less than 1 first keeps a negative capacity from turning
        // into a huge size_t.
        if (capacity < 1 || out.size() + 1 > static_cast<size_t>(capacity))
            return SG_SHAPE_TEXT_TOO_LONG;
        std::memcpy(text, out.c_str(), out.size() + 1);
        return SG_SUCCESS;
    });
}

int SgShapeFromWkb(const unsigned char* bytes, int32_t size, SG_SHAPE shape) {
    return fmFromBytes(fmWkbParse, bytes, size, shape);
}

// Well-known binary has no nil shape.
int SgShapeGetWkbSize(SG_SHAPE shape, int32_t* size) {
    return fmByteSize(fmWkbWrite, false, shape, size);
}

int SgShapeToWkb(SG_SHAPE shape, int32_t capacity, int32_t* size, unsigned char* bytes) {
    return fmToBytes(fmWkbWrite, false, shape, capacity, size, bytes);
}

int SgShapeFromBinary(const unsigned char* bytes, int32_t size, SG_SHAPE shape) {
    return fmFromBytes(fmShpParse, bytes, size, shape);
}

int SgShapeGetBinarySize(SG_SHAPE shape, int32_t* size) {
    // Unlike well-known binary, this form has a nil shape: a type word of 0, which takes 4 bytes.
    return fmByteSize(fmShpWrite, true, shape, size);
}

int SgShapeToBinary(SG_SHAPE shape, int32_t capacity, int32_t* size, unsigned char* bytes) {
    return fmToBytes(fmShpWrite, true, shape, capacity, size, bytes);
}

int SgsWkbSize(const unsigned char* bytes, int32_t limit, int32_t* size) {
    return fmMeasure(fmWkbParse, bytes, limit, size);
}

// Accepts the same kinds as SgShapeFromBinary, so a record with engine flags or with z but no
// measures is refused rather than measured.
int SgsBinarySize(const unsigned char* bytes, int32_t limit, int32_t* size) {
    return fmMeasure(fmShpParse, bytes, limit, size);
}

} // extern "C"
