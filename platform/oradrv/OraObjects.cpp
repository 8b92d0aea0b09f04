// The geometry family's type table, its instances and their PostgreSQL text
// forms (composite values: "(a,b,...)", arrays: "{a,b,...}").

#include "OraObjects.h"

#include <cstring>
#include <new>

#include "OraStmtCore.h"

namespace oradrv {

namespace {

// Names are kept in upper case because findObjectType upper-cases its input before comparing. The
// last column names the element type and is filled only for the array kinds. Lookups hand out
// pointers into this table, so callers must not free them.
const OraObjectType kTypes[] = {
    {ObjKind::SdoGeometry, "MDSYS", "SDO_GEOMETRY", 108, "mdsys.sdo_geometry", ""},
    {ObjKind::SdoPoint, "MDSYS", "SDO_POINT_TYPE", 108, "mdsys.sdo_point_type", ""},
    {ObjKind::SdoElemInfo, "MDSYS", "SDO_ELEM_INFO_ARRAY", 247, "mdsys.sdo_elem_info_array",
     "NUMBER"},
    {ObjKind::SdoOrdinates, "MDSYS", "SDO_ORDINATE_ARRAY", 247, "mdsys.sdo_ordinate_array",
     "NUMBER"},
    {ObjKind::SdoDimArray, "MDSYS", "SDO_DIM_ARRAY", 247, "mdsys.sdo_dim_array", "SDO_DIM_ELEMENT"},
    {ObjKind::StGeometry, "ORACOMPAT", "ST_GEOMETRY", 108, "oracompat.st_geometry", ""},
    {ObjKind::SdoGeoRaster, "MDSYS", "SDO_GEORASTER", 108, "mdsys.sdo_georaster", ""},
};

// Changes only a to z and does not depend on the locale; the bytes of other characters pass
// through unchanged.
std::string upperAscii(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return out;
}

// Quotes are removed but do not preserve case: "sdo_point_type" with or without quotes becomes
// SDO_POINT_TYPE.
std::string unquote(std::string_view s) {
    if (s.size() >= 2 && s.front() == '"' && s.back() == '"')
        s = s.substr(1, s.size() - 2);
    return upperAscii(s);
}

// Runs the conversion only for its verdict; the converted bytes are thrown away.
bool validNumber(const std::string& text) {
    uint8_t tmp[21];
    size_t n = 0;
    return numberFromText(text, tmp, n);
}

// A field of a composite or an element of an array, quoted.
std::string quoted(std::string_view s) {
    // Backslash escapes are understood in both composite and array text, so one routine serves
    // both. Each level of nesting quotes the level below again, which is why inner quotes gain a
    // backslash every time.
    std::string out = "\"";
    for (char c : s) {
        if (c == '"' || c == '\\')
            out += '\\';
        out += c;
    }
    return out + "\"";
}

// A NULL number adds nothing, since an empty place between commas is how composite text spells
// NULL. The caller writes the commas. The text is validated before it is appended, so that no
// stray comma or bracket can change the structure of the value.
bool numField(const OraNum& n, std::string& out, OraError& err) {
    if (n.null)
        return true;
    if (!validNumber(n.text)) {
        err = oraError(1722, "invalid number");
        return false;
    }
    out += n.text;
    return true;
}

// Arrays need the word NULL, where composites leave the place empty: 1, NULL, 3 becomes
// {1,NULL,3}. The text is appended to out, so a caller that reuses a string must clear it first.
bool numArray(const OraNumberTable& t, std::string& out, OraError& err) {
    out += '{';
    for (size_t i = 0; i < t.values.size(); ++i) {
        if (i)
            out += ',';
        // nulls may be shorter than values; elements without an entry count as not null.
        if (i < t.nulls.size() && t.nulls[i]) {
            out += "NULL";
            continue;
        }
        if (!validNumber(t.values[i])) {
            err = oraError(1722, "invalid number");
            return false;
        }
        out += t.values[i];
    }
    out += '}';
    return true;
}

// x 1, y 2 and a NULL z give (1,2,). The point's own null flag is not looked at here, so
// geometryText tests it before calling.
bool pointText(const OraSdoPoint& p, std::string& out, OraError& err) {
    out += '(';
    if (!numField(p.x, out, err))
        return false;
    out += ',';
    if (!numField(p.y, out, err))
        return false;
    out += ',';
    if (!numField(p.z, out, err))
        return false;
    out += ')';
    return true;
}

// The fields of a composite value's text; a NULL field is marked null.
bool compositeFields(std::string_view text, std::vector<Cell>& fields) {
    fields.clear();
    if (text.size() < 2 || text.front() != '(' || text.back() != ')')
        return false;
    size_t i = 1;
    const size_t end = text.size() - 1;
    // Each pass reads one field and then its separator. An unquoted empty place is NULL, while a
    // quoted empty one is an empty string. A trailing comma yields one more NULL field, so (1,)
    // has two fields.
    for (;;) {
        Cell c;
        if (i < end && text[i] == '"') {
            ++i;
            c.null = false;
            for (;;) {
                // end is the position of the closing parenthesis, so reaching it inside quotes
                // means the quote was never closed.
                if (i >= end)
                    return false;
                char ch = text[i];
                // A quote inside a quoted field can arrive as \" or as a doubled quote, and both
                // forms are undone. The doubled form must be tested before the single quote that
                // ends the field.
                if (ch == '\\' && i + 1 < end) {
                    c.data += text[i + 1];
                    i += 2;
                } else if (ch == '"' && i + 1 < end && text[i + 1] == '"') {
                    c.data += '"';
                    i += 2;
                } else if (ch == '"') {
                    ++i;
                    break;
                } else {
                    c.data += ch;
                    ++i;
                }
            }
        } else {
            size_t stop = text.find(',', i);
            if (stop == std::string_view::npos || stop > end)
                stop = end;
            c.data = std::string(text.substr(i, stop - i));
            c.null = c.data.empty();
            i = stop;
        }
        fields.push_back(std::move(c));
        if (i == end)
            return true;
        // After a closing quote only a comma or the final parenthesis may follow; anything else
        // makes the whole text unreadable.
        if (text[i] != ',')
            return false;
        ++i;
    }
}

// NULL is a successful read with empty text. The result is false only for text that is present and
// not a number.
bool readNum(const Cell& c, OraNum& n) {
    n.null = c.null;
    n.text = c.null ? std::string() : c.data;
    return c.null || validNumber(n.text);
}

// values and nulls grow together, one entry each per element, so that an index means the same in
// both. A NULL array is a successful read with both left empty.
bool readNumArray(const Cell& c, bool& null, OraNumberTable& t) {
    t.values.clear();
    t.nulls.clear();
    null = c.null;
    if (c.null)
        return true;
    // An array of other bounds than 1 comes with its bounds ("[0:2]={...}").
    const size_t brace = c.data.find('{');
    // The search comes first because back() must not be called on an empty string; a found brace
    // proves there is text.
    if (brace == std::string::npos || c.data.back() != '}')
        return false;
    // Starting at the brace drops the bounds: [0:2]={1,2,3} is read as {1,2,3}, and the original
    // lower bound is not kept.
    for (Cell& e : arrayElements(c.data.substr(brace))) {
        if (!e.null && !validNumber(e.data))
            return false;
        t.values.push_back(e.null ? std::string() : std::move(e.data));
        t.nulls.push_back(e.null);
    }
    return true;
}

// A NULL cell succeeds and leaves the freshly reset point. Otherwise there must be exactly three
// fields, of which each may itself be NULL.
bool readPoint(const Cell& c, OraSdoPoint& p) {
    p = OraSdoPoint{};
    if (c.null)
        return true;
    std::vector<Cell> f;
    if (!compositeFields(c.data, f) || f.size() != 3)
        return false;
    p.null = false;
    return readNum(f[0], p.x) && readNum(f[1], p.y) && readNum(f[2], p.z);
}

// Bytes in the hex text form of bytea (\x0a1b).
std::string hexBytea(const std::string& bytes) {
    static const char kHex[] = "0123456789abcdef";
    std::string out = "\\x";
    out.reserve(2 + 2 * bytes.size());
    // The bytes are taken as unsigned so that values from 128 up do not turn into negative indexes
    // into kHex.
    for (unsigned char b : bytes) {
        out += kHex[b >> 4];
        out += kHex[b & 15];
    }
    return out;
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// The even-length test also guarantees that every pair read below has its second digit. \x0a1b
// gives two bytes, and \x alone gives an empty value.
bool byteaFromHex(std::string_view text, std::string& out) {
    out.clear();
    if (text.size() < 2 || text[0] != '\\' || text[1] != 'x' || text.size() % 2 != 0)
        return false;
    out.reserve((text.size() - 2) / 2);
    for (size_t i = 2; i < text.size(); i += 2) {
        const int hi = hexDigit(text[i]), lo = hexDigit(text[i + 1]);
        if (hi < 0 || lo < 0)
            return false;
        out += static_cast<char>(hi * 16 + lo);
    }
    return true;
}

// Writes gtype, srid, point, element info and ordinates, in the order readGeometry expects. A
// gtype of 1, a point of (1,2,NULL) and everything else NULL give (1,,"(1,2,)",,).
bool geometryText(const OraSdoGeometry& g, std::string& out, OraError& err) {
    out += '(';
    if (!numField(g.gtype, out, err))
        return false;
    out += ',';
    if (!numField(g.srid, out, err))
        return false;
    out += ',';
    if (!g.point.null) {
        std::string p;
        // The point is built in its own string because its commas would otherwise read as
        // separators of the outer value; quoting turns it into one field.
        if (!pointText(g.point, p, err))
            return false;
        out += quoted(p);
    }
    out += ',';
    std::string a;
    if (!g.elemInfoNull) {
        if (!numArray(g.elemInfo, a, err))
            return false;
        out += quoted(a);
    }
    out += ',';
    if (!g.ordinatesNull) {
        // The string still holds the element info, and numArray only appends.
        a.clear();
        if (!numArray(g.ordinates, a, err))
            return false;
        out += quoted(a);
    }
    out += ')';
    return true;
}

// The extent is a composite inside a composite, so its quoted parts are escaped again: "(1,2,)"
// within the geometry appears as \"(1,2,)\" here. The field order must match the indexes in
// readGeoRaster.
bool geoRasterText(const OraSdoGeoRaster& r, std::string& out, OraError& err) {
    out += '(';
    if (!numField(r.rasterType, out, err))
        return false;
    out += ',';
    if (!r.spatialExtent.null) {
        std::string g;
        if (!geometryText(r.spatialExtent, g, err))
            return false;
        out += quoted(g);
    }
    out += ',';
    if (!r.dataTableNull)
        out += quoted(r.dataTable);
    out += ',';
    if (!numField(r.rasterId, out, err))
        return false;
    out += ',';
    if (!r.metadataNull)
        out += quoted(r.metadata);
    out += ')';
    return true;
}

bool readGeometry(std::string_view text, OraSdoGeometry& g) {
    std::vector<Cell> f;
    // The chain stops at the first field that does not fit, which may leave g partly filled with
    // its null flag not yet cleared. objectFromPg wipes the object in that case.
    const bool ok = compositeFields(text, f) && f.size() == 5 && readNum(f[0], g.gtype) &&
                    readNum(f[1], g.srid) && readPoint(f[2], g.point) &&
                    readNumArray(f[3], g.elemInfoNull, g.elemInfo) &&
                    readNumArray(f[4], g.ordinatesNull, g.ordinates);
    if (ok)
        g.null = false;
    return ok;
}

bool readGeoRaster(std::string_view text, OraSdoGeoRaster& r) {
    std::vector<Cell> f;
    if (!compositeFields(text, f) || f.size() != 5 || !readNum(f[0], r.rasterType) ||
        !readNum(f[3], r.rasterId))
        return false;
    // Reset first, so a NULL extent does not keep an earlier geometry.
    r.spatialExtent = OraSdoGeometry{};
    if (!f[1].null && !readGeometry(f[1].data, r.spatialExtent))
        return false;
    // The flag is stored beside the text because a NULL name and an empty one both have empty
    // data.
    r.dataTableNull = f[2].null;
    r.dataTable = f[2].data;
    r.metadataNull = f[4].null;
    r.metadata = f[4].data;
    r.null = false;
    return true;
}

// Each number is followed by its comma, so the points field needs none of its own. The backslash
// that starts the hex form is doubled by quoting, and compositeFields undoes that on the way back.
bool stGeometryText(const OraStGeometry& g, std::string& out, OraError& err) {
    out += '(';
    for (const OraNum& n : g.attrs) {
        if (!numField(n, out, err))
            return false;
        out += ',';
    }
    if (!g.points.null)
        out += quoted(hexBytea(g.points.bytes));
    out += ')';
    return true;
}

bool readStGeometry(std::string_view text, OraStGeometry& g) {
    std::vector<Cell> f;
    // One field for each numeric attribute, with the points after them as the last field.
    if (!compositeFields(text, f) || f.size() != kStGeometryNumbers + 1)
        return false;
    for (int i = 0; i < kStGeometryNumbers; ++i)
        if (!readNum(f[i], g.attrs[i]))
            return false;
    g.points = OraLob{};
    g.points.null = f[kStGeometryNumbers].null;
    if (!g.points.null && !byteaFromHex(f[kStGeometryNumbers].data, g.points.bytes))
        return false;
    g.null = false;
    return true;
}

} // namespace

// Splits at the last dot and matches without regard to case. A name without a schema matches on
// the type name alone; an unknown name gives nullptr.
const OraObjectType* findObjectType(std::string_view name) {
    std::string schema, base;
    const size_t dot = name.rfind('.');
    if (dot == std::string_view::npos) {
        base = unquote(name);
    } else {
        schema = unquote(name.substr(0, dot));
        base = unquote(name.substr(dot + 1));
    }
    // GIS.ST_GEOMETRY finds the ORACOMPAT row, while GIS.SDO_GEOMETRY finds nothing, since the
    // other types must carry their own schema.
    for (const OraObjectType& t : kTypes)
        // ST_GEOMETRY of any installation's owner (the database's own
        // object types are not installations).
        if (base == t.name && (schema.empty() || schema == t.schema ||
                               (t.kind == ObjKind::StGeometry && schema != "MDSYS" &&
                                schema != "SYS" && schema != "PUBLIC")))
            return &t;
    return nullptr;
}

// Gives nullptr when memory runs out instead of throwing. The caller owns the result and must
// release it through objectFree with the same type, because the pointer itself no longer tells its
// class.
void* objectNew(const OraObjectType& type) {
    switch (type.kind) {
    case ObjKind::SdoGeometry:
        return new (std::nothrow) OraSdoGeometry();
    case ObjKind::SdoPoint:
        return new (std::nothrow) OraSdoPoint();
    case ObjKind::SdoElemInfo:
    case ObjKind::SdoOrdinates:
        return new (std::nothrow) OraNumberTable();
    case ObjKind::SdoDimArray:
        return new (std::nothrow) OraSdoDimArray();
    case ObjKind::StGeometry:
        return new (std::nothrow) OraStGeometry();
    case ObjKind::SdoGeoRaster:
        return new (std::nothrow) OraSdoGeoRaster();
    }
    return nullptr;
}

// The type selects the class to delete, so it must be the one the object was made with. A null
// object is harmless, as delete ignores it.
void objectFree(const OraObjectType& type, void* object) {
    switch (type.kind) {
    case ObjKind::SdoGeometry:
        delete static_cast<OraSdoGeometry*>(object);
        break;
    case ObjKind::SdoPoint:
        delete static_cast<OraSdoPoint*>(object);
        break;
    case ObjKind::SdoElemInfo:
    case ObjKind::SdoOrdinates:
        delete static_cast<OraNumberTable*>(object);
        break;
    case ObjKind::SdoDimArray:
        delete static_cast<OraSdoDimArray*>(object);
        break;
    case ObjKind::StGeometry:
        delete static_cast<OraStGeometry*>(object);
        break;
    case ObjKind::SdoGeoRaster:
        delete static_cast<OraSdoGeoRaster*>(object);
        break;
    }
}

// Assigns a fresh default value in place, so the address stays the same and pointers to the object
// remain valid. A new kind has to be added to this switch as well as to those that create, free
// and convert.
void objectClear(const OraObjectType& type, void* object) {
    switch (type.kind) {
    case ObjKind::SdoGeometry:
        *static_cast<OraSdoGeometry*>(object) = OraSdoGeometry();
        break;
    case ObjKind::SdoPoint:
        *static_cast<OraSdoPoint*>(object) = OraSdoPoint();
        break;
    case ObjKind::SdoElemInfo:
    case ObjKind::SdoOrdinates:
        *static_cast<OraNumberTable*>(object) = OraNumberTable();
        break;
    case ObjKind::SdoDimArray:
        *static_cast<OraSdoDimArray*>(object) = OraSdoDimArray();
        break;
    case ObjKind::StGeometry:
        *static_cast<OraStGeometry*>(object) = OraStGeometry();
        break;
    case ObjKind::SdoGeoRaster:
        *static_cast<OraSdoGeoRaster*>(object) = OraSdoGeoRaster();
        break;
    }
}

bool objectIsNull(const OraObjectType& type, const void* object) {
    switch (type.kind) {
    case ObjKind::SdoGeometry:
        return static_cast<const OraSdoGeometry*>(object)->null;
    case ObjKind::SdoPoint:
        return static_cast<const OraSdoPoint*>(object)->null;
    case ObjKind::SdoDimArray:
        return static_cast<const OraSdoDimArray*>(object)->null;
    case ObjKind::StGeometry:
        return static_cast<const OraStGeometry*>(object)->null;
    case ObjKind::SdoGeoRaster:
        return static_cast<const OraSdoGeoRaster*>(object)->null;
    // Number arrays are OraNumberTable objects, for which no null flag of the whole is consulted,
    // so they are reported as not null.
    case ObjKind::SdoElemInfo:
    case ObjKind::SdoOrdinates:
        break;
    }
    return false;
}

// The helpers append, hence the clear at the start. After a failure out may hold the beginning of
// a value and must not be used. A null flag on the object itself is not examined, so callers have
// to ask objectIsNull first.
bool objectToPg(const OraObjectType& type, const void* object, std::string& out, OraError& err) {
    out.clear();
    switch (type.kind) {
    case ObjKind::SdoGeometry:
        return geometryText(*static_cast<const OraSdoGeometry*>(object), out, err);
    case ObjKind::SdoGeoRaster:
        return geoRasterText(*static_cast<const OraSdoGeoRaster*>(object), out, err);
    case ObjKind::SdoPoint:
        return pointText(*static_cast<const OraSdoPoint*>(object), out, err);
    case ObjKind::SdoElemInfo:
    case ObjKind::SdoOrdinates:
        return numArray(*static_cast<const OraNumberTable*>(object), out, err);
    case ObjKind::SdoDimArray: {
        const auto& d = *static_cast<const OraSdoDimArray*>(object);
        out += '{';
        for (size_t i = 0; i < d.elements.size(); ++i) {
            const OraSdoDimElement& e = d.elements[i];
            // Each element is a composite built on its own and then quoted as one array element.
            // The name a with bounds 0 and 10 and tolerance 1 gives {"(\"a\",0,10,1)"}.
            std::string c = "(";
            if (!e.nameNull)
                c += quoted(e.name);
            c += ',';
            if (!numField(e.lb, c, err))
                return false;
            c += ',';
            if (!numField(e.ub, c, err))
                return false;
            c += ',';
            if (!numField(e.tolerance, c, err))
                return false;
            c += ')';
            out += (i ? "," : "") + quoted(c);
        }
        out += '}';
        return true;
    }
    case ObjKind::StGeometry:
        return stGeometryText(*static_cast<const OraStGeometry*>(object), out, err);
    }
    return false;
}

// The object must already exist and be of the given type. It is cleared before reading, so nothing
// of an earlier row survives, and err is written only on failure.
bool objectFromPg(const OraObjectType& type, std::string_view text, void* object, OraError& err) {
    objectClear(type, object);
    bool ok = false;
    std::vector<Cell> f;
    switch (type.kind) {
    case ObjKind::SdoGeometry:
        ok = readGeometry(text, *static_cast<OraSdoGeometry*>(object));
        break;
    case ObjKind::SdoGeoRaster:
        ok = readGeoRaster(text, *static_cast<OraSdoGeoRaster*>(object));
        break;
    case ObjKind::SdoPoint: {
        // readPoint takes a Cell because it also reads the point nested in a geometry; a point
        // standing alone is wrapped in one that is not null.
        Cell c;
        c.null = false;
        c.data = std::string(text);
        ok = readPoint(c, *static_cast<OraSdoPoint*>(object));
        break;
    }
    case ObjKind::SdoElemInfo:
    case ObjKind::SdoOrdinates: {
        Cell c;
        c.null = false;
        c.data = std::string(text);
        // Needed only for the call: the cell is marked not null, so this stays false.
        bool null = false;
        ok = readNumArray(c, null, *static_cast<OraNumberTable*>(object));
        break;
    }
    case ObjKind::SdoDimArray: {
        auto& d = *static_cast<OraSdoDimArray*>(object);
        const size_t brace = text.find('{');
        // Bounds before the brace are tolerated, as in readNumArray, and back() is reached only
        // when the text is not empty.
        ok = brace != std::string_view::npos && text.back() == '}';
        if (!ok)
            break;
        for (const Cell& e : arrayElements(std::string(text.substr(brace)))) {
            OraSdoDimElement el;
            if (!e.null) {
                // f is shared by all passes; compositeFields empties it each time, so no fields
                // carry over from the previous element.
                ok = compositeFields(e.data, f) && f.size() == 4 && readNum(f[1], el.lb) &&
                     readNum(f[2], el.ub) && readNum(f[3], el.tolerance);
                if (!ok)
                    break;
                el.nameNull = f[0].null;
                el.name = f[0].data;
            }
            // A NULL element is stored as a default one rather than skipped, so later elements
            // keep their positions.
            d.elements.push_back(std::move(el));
        }
        if (ok)
            d.null = false;
        break;
    }
    case ObjKind::StGeometry:
        ok = readStGeometry(text, *static_cast<OraStGeometry*>(object));
        break;
    }
    // Readers may stop halfway, so the object is cleared again and the caller never sees a mix of
    // read and default fields.
    if (!ok) {
        objectClear(type, object);
        err = oraError(21560, std::string("the ") + type.name + " value cannot be read");
    }
    return ok;
}

} // namespace oradrv
