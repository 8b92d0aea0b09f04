/*
 * Writes the rows of a cursor as a shapefile: geometry to .shp and .shx, attributes to .dbf, plus
 * .prj and .cpg side files for coordinate system and code page. Extract drives it and may be
 * called several times for one layer, with first set at the start and last at the end; the table
 * layout comes from the first row. For each feature one shape record is written and then one table
 * record, so that both stay in step. The point and line buffers are kept from feature to feature
 * and are only lent to the shape file. An error is recorded by fail and stops the writing until
 * the next start.
 */
#include "ShapeExtractor.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <unicode/fmtable.h>
#include <unicode/ucnv.h>

#include "COruDate.h"
#include "COruString.h"
#include "COruUStringArray.h"
#include "COruVariant.h"
#include "ExtractExtension.h"
#include "IOruCoordSys.h"
#include "IOruCursor.h"
#include "IOruFeature.h"
#include "IOruFeatureGeometry.h"
#include "IOruField.h"
#include "IOruMultiPoint.h"
#include "IOruPath.h"
#include "IOruPointCollection.h"
#include "IOruPolygon.h"
#include "IOruPolyline.h"
#include "IOruRing.h"
#include "IOruRingCollection.h"
#include "IOruRow.h"
#include "OruGeometryIds.h"
#include "PropertiesES.h"
#include "ZipOutput.h"
#include "kellfilertns.h"
#include "kellstreamio.h"
#include "kellutil.h"

namespace {

// Compares without case, '-' and '_', so "UTF-8", "utf_8" and "UTF8" all match. The bit 0x20
// lowers ASCII letters and is already set in digits. A null name stands for ICU's default
// converter.
bool extractorIsUtf8(const char* codePage) {
    const char* name = codePage ? codePage : ucnv_getDefaultName();
    if (!name)
        return false;
    std::string n;
    for (const char* p = name; *p; ++p)
        if (*p != '-' && *p != '_')
            n.push_back(char(*p | 0x20));
    return n == "utf8";
}

// The text cut to at most `width` bytes; in UTF-8 never inside a
// character.
size_t extractorCut(const char* text, size_t length, size_t width, bool utf8) {
    if (length <= width)
        return length;
    // The byte at the cut is the first one dropped. If it continues a character, the cut moves
    // back to that character's start: for the bytes 61 C3 A9 and width 2, A9 moves it to 1 and
    // only the 61 is kept.
    size_t n = width;
    if (utf8)
        while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80)
            --n;
    return n;
}

// The number is kept as the raw bytes of a double, not as text. A copy is used because the value
// buffer need not be aligned for a double.
void extractorPutNumber(DbField& f, double v) {
    std::memcpy(f.value, &v, sizeof v);
}

void extractorPutText(DbField& f, const char* text, size_t n) {
    // Leaves room for the closing zero whatever length the caller asks for.
    if (n > sizeof f.value - 1)
        n = sizeof f.value - 1;
    std::memcpy(f.value, text, n);
    f.value[n] = 0;
}

// A field name of the table: the alias (or name) in the default code page,
// its part after the last '.', at most 10 bytes, no control characters.
std::string extractorFieldName(const COruUString& alias) {
    COruUString copy(alias);
    const char* narrow = copy.getCharBuffer(nullptr);
    // Copied before the release, since the narrow text belongs to the COruUString.
    std::string name = narrow ? narrow : "";
    copy.releaseCharBuffer();
    // "OWNER.ROADS.NAME" becomes "NAME". A name that ends in a dot is left empty and becomes
    // "FIELD" below.
    const size_t dot = name.rfind('.');
    if (dot != std::string::npos)
        name.erase(0, dot + 1);
    if (name.size() > 10)
        name.resize(10);
    for (char& c : name)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            c = '_';
    if (name.empty())
        name = "FIELD";
    return name;
}

// Lowers ASCII letters only, so the result does not depend on the locale and bytes of other
// characters stay as they are. It is used to compare names, not to write them.
std::string extractorLower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return s;
}

} // namespace

ShapeExtractor::ShapeExtractor(ExtractExtension* extension, OruFeatureType type)
    : m_columnsText(u"#ALL#"), m_featureType(type), m_extension(extension) {
    // The structures start as zeros so that _closeShape finds no field array to free, even if no
    // file is ever opened.
    std::memset(&m_table, 0, sizeof m_table);
    std::memset(&m_shapes, 0, sizeof m_shapes);
    if (extension)
        m_fileName = extension->getFileName();
}

ShapeExtractor::ShapeExtractor() {
    std::memset(&m_table, 0, sizeof m_table);
    std::memset(&m_shapes, 0, sizeof m_shapes);
}

// Copies nothing: the new extractor starts empty. The destructor frees the buffers and releases
// the coordinate system, so pointers shared with the source would be freed twice.
ShapeExtractor::ShapeExtractor(const ShapeExtractor&) : ShapeExtractor() {}

ShapeExtractor::~ShapeExtractor() {
    // Closing comes first, as it takes the borrowed buffers out of the shape structure before they
    // are freed.
    _closeShape();
    oruDelete(m_points);
    oruDelete(m_lines);
    oruRelease(m_sourceCoordSys);
}

// Used for the .prj file only when the request names no coordinate system of its own.
void ShapeExtractor::setSourceCoordSys(IOruCoordSys* coordSys) {
    oruReplace(m_sourceCoordSys, coordSys);
}

// Logs each failure but keeps only the first message in m_error, since later ones are often its
// results: after msgNOMEMORY in _extractLine, Extract also reports msgCANNOTWRITE. If no message
// text is found, the key itself is kept. m_failed stays set until a new request starts.
void ShapeExtractor::fail(const char* key, const COruUString* argument) {
    m_failed = true;
    Formattable a(argument ? *argument : COruUString());
    printMsg(ORU_LEVEL_ERROR, "kelles", key, argument ? &a : nullptr);
    if (m_error.isEmpty()) {
        getMsg(m_error, "kelles", key, argument ? &a : nullptr);
        if (m_error.isEmpty())
            m_error = COruUString(key);
    }
}

// Picks the table's field type, width and decimals for a field type of the data. For an unknown
// type it sets only type, to 0, and leaves the other two as they were, so the caller must test
// type before using them.
void ShapeExtractor::mapField(int fieldType, unsigned width, unsigned precision, char& type,
                              unsigned char& dbWidth, unsigned char& decimals) {
    type = 0;
    // Widths and decimals are one byte each: larger values are held at the
    // largest a field can have, never wrapped.
    auto clampByte = [](unsigned v) { return static_cast<unsigned char>(v > 255 ? 255 : v); };
    switch (fieldType) {
    case 1:
    case 12:
        type = 'C';
        // A text field is at least one byte wide. A width of 300 is held at 255; a plain cast
        // would make it 44.
        dbWidth = clampByte(width ? width : 1);
        decimals = 0;
        return;
    case 2:
    case 3:
    case 4:
    case 5:
    case -5:
        type = 'N';
        dbWidth = clampByte(width ? width : 20);
        // Checked again at the end against the width, which must also hold a digit and the point:
        // width 5 with precision 4 needs 6, so the decimals drop to 3, as in 1.234.
        decimals = clampByte(precision);
        break;
    case 6:
    case 7:
    case 8:
        type = 'N';
        // Precision 0 is taken as not given: the field gets the widest layout and the width passed
        // in is ignored.
        if (precision == 0) {
            dbWidth = 38;
            decimals = 9;
        } else {
            dbWidth = clampByte(width ? width : 38);
            decimals = clampByte(precision);
        }
        break;
    case 91:
    case 92:
    case 93:
        type = 'D';
        dbWidth = 8;
        decimals = 0;
        return;
    case -7:
        type = 'L';
        dbWidth = 1;
        decimals = 0;
        return;
    default:
        return;
    }
    // A number needs a digit before its decimals.
    if (decimals > 0 && decimals + 2 > dbWidth)
        decimals = static_cast<unsigned char>(dbWidth > 2 ? dbWidth - 2 : 0);
}

// Grows the line buffer without keeping its contents, so it must be called before the first line
// of a feature is filled. The old buffer survives a failed allocation.
bool ShapeExtractor::_adjustLines(int n) {
    if (n <= m_lineCapacity && m_lines)
        return true;
    Line* lines = static_cast<Line*>(oruMalloc(sizeof(Line) * size_t(n > 0 ? n : 1)));
    if (!lines)
        return false;
    oruDelete(m_lines);
    m_lines = lines;
    m_lineCapacity = n;
    return true;
}

// Grows the point buffer and keeps its contents, so it can be called between the parts of a
// feature. The first `filled` entries of m_lines must describe points stored back to back from the
// start of the buffer.
bool ShapeExtractor::_adjustPoints(int n, int filled) {
    if (n <= m_pointCapacity && m_points)
        return true;
    Point* points = static_cast<Point*>(oruMalloc(sizeof(Point) * size_t(n > 0 ? n : 1)));
    if (!points)
        return false;
    // The whole old capacity is copied, because the number of points in use is not known here. It
    // fits, as the buffer is only replaced by a larger one.
    if (m_points && m_pointCapacity > 0)
        std::memcpy(points, m_points, sizeof(Point) * size_t(m_pointCapacity));
    // The lines filled so far point into the old buffer: each follows the
    // one before it.
    long at = 0;
    // With parts of 3 and 5 points, the first is set to offset 0 and the second to offset 3.
    for (int i = 0; i < filled; ++i) {
        m_lines[i].points = points + at;
        at += m_lines[i].count;
    }
    oruDelete(m_points);
    m_points = points;
    m_pointCapacity = n;
    return true;
}

// Lays out the table from the fields of this row, then creates the table and the shape files. On
// failure the open flags still tell _closeShape what has to be closed.
bool ShapeExtractor::_openShape(ZipOutput& output, IOruRow* row, COruUStringArray& files) {
    const int n = row->getFieldCount();
    // One entry for each field of the row, giving its place in the table; -1 means that the field
    // is not written.
    m_slotOfField.assign(size_t(n > 0 ? n : 0), -1);
    m_rowIdIndex = -1;
    m_table.fieldCount = 0;
    m_table.fields = nullptr;
    if (n > 0) {
        // Sized for all fields of the row, though some may be skipped; fieldCount grows only with
        // those that are used.
        m_table.fields = static_cast<DbField*>(oruCalloc(size_t(n), sizeof(DbField)));
        if (!m_table.fields) {
            fail("msgNOMEMORY");
            return false;
        }
    }
    std::unordered_set<std::string> names;
    for (int i = 0; i < n; ++i) {
        TOruRef<IOruField> field(row->getField(i));
        if (!field)
            continue;
        const int fieldType = field->getType();
        // The row id gets no column, but its index is kept so that Extract can recognise rows it
        // has already written.
        if (fieldType == IOruField::TYPE_ROWID)
            m_rowIdIndex = i;
        if (fieldType == IOruField::TYPE_SHAPE || fieldType == IOruField::TYPE_ROWID)
            continue;
        char type = 0;
        unsigned char width = 0, decimals = 0;
        mapField(fieldType, field->getWidth(), field->getPrecision(), type, width, decimals);
        // A field that cannot be stored costs a warning, not the layer: its slot stays -1 and the
        // other fields go on.
        if (!type) {
            Formattable a(field->getName());
            printMsg(ORU_LEVEL_WARNING, "kelles", "msgUNKNOWNTYPE", &a);
            continue;
        }
        DbField& f = m_table.fields[m_table.fieldCount];
        f.type = type;
        f.width = width;
        f.decimals = decimals;
        const COruUString& alias =
            m_extension ? m_extension->findAlias(field->getName()) : field->getName();
        std::string name = extractorFieldName(alias);
        // Two fields of one name make a table that readers take apart
        // wrongly: a repeated name ends in a number instead.
        for (int k = 1; names.count(extractorLower(name)); ++k) {
            std::string suffix = "_" + std::to_string(k);
            std::string stem = extractorFieldName(alias);
            if (stem.size() + suffix.size() > 10)
                stem.resize(10 - suffix.size());
            name = stem + suffix;
        }
        names.insert(extractorLower(name));
        // The name has at most 10 bytes here, so 11 are copied with the closing zero.
        std::memcpy(f.name, name.c_str(), name.size() + 1);
        m_slotOfField[size_t(i)] = m_table.fieldCount;
        ++m_table.fieldCount;
    }
    const COruUString base = output.claimFileName(m_fileName);
    // m_base is the full path without an extension; the names of all files of the layer, side
    // files included, are made from it.
    output.getFullTempName(base, m_base);
    const std::string path = m_base.toUTF8();
    if (path.empty()) {
        errno = ENOENT;
        fail("msgCANNOTCREATEDBF", &m_base);
        return false;
    }
    if (dbCreate(&m_table, path.c_str()) != 0) {
        COruUString what(m_base);
        what.append(COruUString(": "));
        what.append(COruUString(std::strerror(errno)));
        fail("msgCANNOTCREATEDBF", &what);
        // A failed dbCreate can leave its stream open. The flag follows the stream, so that
        // _closeShape closes it.
        m_tableOpen = m_table.stream ? 1 : 0;
        return false;
    }
    m_tableOpen = 1;
    if (ShapeCreate(&m_shapes, path.c_str()) != 0) {
        COruUString what(m_base);
        what.append(COruUString(": "));
        what.append(COruUString(std::strerror(errno)));
        fail("msgCANNOTCREATESHP", &what);
        // Either of the two shape files may be open although the call failed; the table is open in
        // any case.
        m_shapesOpen = m_shapes.shp || m_shapes.shx ? 1 : 0;
        return false;
    }
    switch (m_featureType) {
    case ORU_FEATURE_POINT:
        m_shapes.type = SHP_POINT;
        break;
    case ORU_FEATURE_LINE:
        m_shapes.type = SHP_POLYLINE;
        break;
    case ORU_FEATURE_AREA:
        m_shapes.type = SHP_POLYGON;
        break;
    // Other feature types keep the type that ShapeCreate left, and Extract writes no records for
    // them.
    default:
        break;
    }
    m_shapesOpen = 1;
    // The names are listed only after everything is open, so a failed start adds none to the
    // caller's list.
    for (const char16_t* ext : {u".shp", u".shx", u".dbf"}) {
        COruUString file(m_base);
        file.append(ext);
        files.add(file);
    }
    return true;
}

// May be called again at any time: the flags are cleared, so a second call closes nothing. Both
// files are closed even if the first close fails, and either failure gives -1.
int ShapeExtractor::_closeShape() {
    int result = 0;
    // The field array is always the extractor's own.
    if (m_table.fields)
        oruDelete(m_table.fields);
    m_table.fields = nullptr;
    m_table.fieldCount = 0;
    // The point and line buffers are the extractor's: the shape files only
    // borrow them.
    m_shapes.lines.lines = nullptr;
    m_shapes.lines.count = 0;
    m_shapes.multi.points = nullptr;
    m_shapes.multi.count = 0;
    if (m_shapesOpen && ShapeClose(&m_shapes) != 0)
        result = -1;
    if (m_tableOpen && dbClose(&m_table) != 0)
        result = -1;
    m_shapesOpen = m_tableOpen = 0;
    return result;
}

// Converts one value of the row into the form its table field needs. The index counts the fields
// of the row, not those of the table. A value that does not suit the field is left as "no value"
// and is not an error.
void ShapeExtractor::storeValue(DbField& f, IOruRow* row, int index) {
    // The buffer still holds the value of the record before; without this it would show up again
    // in a record that has none.
    std::memset(f.value, 0, sizeof f.value);
    TOruRef<COruVariant> value(row->getValue(index));
    // No value: blanks in every kind of field (a number field's blanks are
    // its "no value").
    if (f.type == 'N')
        extractorPutNumber(f, NAN);
    if (!value)
        return;
    const long type = value->type();
    switch (type) {
    case ORU_VT_STRING: {
        COruUString text = static_cast<COruUString>(*value.get());
        text.trim();
        if (f.type == 'N') {
            std::string t = text.toUTF8();
            char* end = nullptr;
            const double v = std::strtod(t.c_str(), &end);
            // The whole text has to be a number: "12.5" is stored, while "12a" and an empty text
            // stay without a value.
            if (end && end != t.c_str() && *end == 0)
                extractorPutNumber(f, v);
            return;
        }
        if (f.type == 'L') {
            f.value[0] = text.isEmpty() ? ' ' : char(text.charAt(0) & 0x7F);
            return;
        }
        const char* codePage = m_extension ? m_extension->getCodePage() : nullptr;
        const char* narrow = text.getCharBuffer(codePage);
        // A null text gets length 0, and extractorCut then returns before it reads a byte.
        const size_t length = narrow ? std::strlen(narrow) : 0;
        const size_t cut =
            extractorCut(narrow, length, f.type == 'C' ? f.width : 8, extractorIsUtf8(codePage));
        extractorPutText(f, narrow ? narrow : "", cut);
        // Released only after the copy, since narrow points into this buffer.
        text.releaseCharBuffer();
        return;
    }
    case ORU_VT_SHORT:
    case ORU_VT_LONG:
    case ORU_VT_LONGLONG:
    case ORU_VT_FLOAT:
    case ORU_VT_DOUBLE: {
        const double v = static_cast<double>(*value.get());
        if (f.type == 'N') {
            extractorPutNumber(f, v);
        } else if (f.type == 'C') {
            char text[64];
            // Up to 15 significant digits without trailing zeros: 0.5 gives "0.5" and 1234567
            // gives "1234567".
            const int n = std::snprintf(text, sizeof text, "%.15g", v);
            extractorPutText(f, text, extractorCut(text, size_t(n), f.width, false));
        } else if (f.type == 'L') {
            f.value[0] = v != 0.0 ? 'T' : 'F';
        }
        return;
    }
    case ORU_VT_BOOLEAN: {
        const bool v = static_cast<long>(*value.get()) != 0;
        if (f.type == 'L')
            f.value[0] = v ? 'T' : 'F';
        else if (f.type == 'N')
            extractorPutNumber(f, v ? 1.0 : 0.0);
        else if (f.type == 'C')
            extractorPutText(f, v ? "T" : "F", f.width >= 1 ? 1 : 0);
        return;
    }
    case ORU_VT_DATE: {
        int year = 0, month = 0, day = 0;
        COruDate date = static_cast<COruDate>(*value.get());
        date.get(&year, &month, &day);
        char text[32];
        // Year, month and day without separators, so 7 March 2024 is "20240307"; a time of day is
        // dropped. Only date and text fields take it.
        std::snprintf(text, sizeof text, "%04d%02d%02d", year, month, day);
        if (f.type == 'D' || f.type == 'C')
            extractorPutText(f, text,
                             extractorCut(text, std::strlen(text) > 8 ? 8 : std::strlen(text),
                                          f.type == 'C' ? f.width : 8, false));
        return;
    }
    case ORU_VT_GEOMETRY:
    // Neither is worth a warning: geometry goes to the shape file, and an empty value is an
    // ordinary case.
    case ORU_VT_EMPTY:
        return;
    default:
        // Said once for the layer, not once for every record.
        if (!m_warnedValue) {
            m_warnedValue = true;
            printMsg(ORU_LEVEL_WARNING, "kelles", "msgUNKNOWNTYPE2");
        }
        return;
    }
}

// Fills the table record and writes it. It is called after the shape record, so the n-th row of
// the table belongs to the n-th shape. Fields beyond those of the first row have no slot and are
// ignored.
int ShapeExtractor::_extractAttributes(IOruRow* row) {
    const int n = row->getFieldCount();
    for (int i = 0; i < n && size_t(i) < m_slotOfField.size(); ++i) {
        const int slot = m_slotOfField[size_t(i)];
        if (slot < 0 || slot >= m_table.fieldCount)
            continue;
        storeValue(m_table.fields[slot], row, i);
    }
    return dbWrite(&m_table);
}

int ShapeExtractor::_extractPoint(IOruFeature* feature, IOruRow* row) {
    TOruRef<IOruFeatureGeometry> geometry(feature ? feature->getGeometry() : nullptr);
    TOruRef<IOruMultiPoint> multi = oruQuery<IOruMultiPoint>(geometry.get(), ORU_IID_MULTIPOINT);
    TOruRef<IOruPointCollection> points(multi ? multi->getPoints() : nullptr);
    const long count = points ? points->getCount() : 0;
    int rc;
    // The upper bound keeps the count within an int. No lines point into the buffer here, so none
    // have to be moved.
    if (count > 0 && count <= 0x7FFFFFF && _adjustLines(1) && _adjustPoints(int(count), 0)) {
        int n = 0;
        for (long i = 0; i < count; ++i) {
            double x = 0, y = 0;
            // Points that cannot be read are left out: with 3 points of which one fails, the
            // record holds 2. If none is left, a null shape is written.
            if (points->getPoint(i, x, y) == 1)
                m_points[n++] = Point{x, y};
        }
        // Every point of the feature: a multipoint record holds them all.
        m_shapes.multi.count = n;
        m_shapes.multi.points = m_points;
        rc = n > 0 ? ShapeWriteMulti(&m_shapes, &m_shapes.multi) : ShapeWriteNull(&m_shapes);
    } else if (count > 0) {
        fail("msgNOMEMORY");
        return -1;
    } else {
        // A feature without points still gets a record; leaving it out would shift the shapes
        // against the table rows that follow.
        rc = ShapeWriteNull(&m_shapes);
    }
    if (rc != 0)
        return -1;
    return _extractAttributes(row);
}

// Writes the paths of a polyline as the parts of one record. All points lie in one buffer, one
// part after the other, and each line entry points to the start of its part.
int ShapeExtractor::_extractLine(IOruFeature* feature, IOruRow* row) {
    TOruRef<IOruFeatureGeometry> geometry(feature ? feature->getGeometry() : nullptr);
    TOruRef<IOruPolyline> line = oruQuery<IOruPolyline>(geometry.get(), ORU_IID_POLYLINE);
    const long paths = line ? line->getCount() : 0;
    int filled = 0;
    long total = 0;
    if (paths > 0) {
        // Room for all paths is made at once, because growing the line buffer later would lose the
        // entries already filled.
        if (paths > 0x7FFFFFF || !_adjustLines(int(paths))) {
            fail("msgNOMEMORY");
            return -1;
        }
        for (long i = 0; i < paths; ++i) {
            TOruRef<IOruPath> path(line->getPath(i));
            TOruRef<IOruPointCollection> points(path ? path->getPoints() : nullptr);
            if (!points)
                continue;
            const long count = points->getCount();
            if (count <= 0)
                continue;
            // The buffer may move here, so the entries filled so far are passed along to be set to
            // the new place. For parts of 3 and 5 points the calls ask for 3 and then 8.
            if (total + count > 0x7FFFFFF || !_adjustPoints(int(total + count), filled)) {
                fail("msgNOMEMORY");
                return -1;
            }
            for (long k = 0; k < count; ++k) {
                double x = 0, y = 0;
                points->getPoint(k, x, y);
                m_points[total + k] = Point{x, y};
            }
            m_lines[filled].count = int(count);
            m_lines[filled].points = m_points + total;
            // Counts only paths that have points, so skipped ones leave no gap in the line
            // entries.
            ++filled;
            total += count;
        }
    }
    m_shapes.lines.count = filled;
    m_shapes.lines.lines = m_lines;
    const int rc = total > 0 ? ShapeWritePoly(&m_shapes, &m_shapes.lines, SHP_POLYLINE)
                             : ShapeWriteNull(&m_shapes);
    // The buffer was lent for this one write; the structure must not keep a pointer that a later
    // growth makes stale.
    m_shapes.lines.lines = nullptr;
    if (rc != 0)
        return -1;
    return _extractAttributes(row);
}

// Works like _extractLine, with the rings of the polygon as the parts. Without any ring that has
// points, a null shape keeps the place of the record.
int ShapeExtractor::_extractPolygon(IOruFeature* feature, IOruRow* row) {
    TOruRef<IOruFeatureGeometry> geometry(feature ? feature->getGeometry() : nullptr);
    TOruRef<IOruPolygon> polygon = oruQuery<IOruPolygon>(geometry.get(), ORU_IID_POLYGON);
    TOruRef<IOruRingCollection> rings(polygon ? polygon->getRings() : nullptr);
    const long count = rings ? rings->getCount() : 0;
    int filled = 0;
    long total = 0;
    if (count > 0) {
        if (count > 0x7FFFFFF || !_adjustLines(int(count))) {
            fail("msgNOMEMORY");
            return -1;
        }
        for (long i = 0; i < count; ++i) {
            TOruRef<IOruRing> ring(rings->getRing(i));
            TOruRef<IOruPointCollection> points(ring ? ring->getPoints() : nullptr);
            if (!points)
                continue;
            const long n = points->getCount();
            if (n <= 0)
                continue;
            if (total + n > 0x7FFFFFF || !_adjustPoints(int(total + n), filled)) {
                fail("msgNOMEMORY");
                return -1;
            }
            for (long k = 0; k < n; ++k) {
                double x = 0, y = 0;
                points->getPoint(k, x, y);
                m_points[total + k] = Point{x, y};
            }
            // Rings go out as they are held: orientation and closure stay.
            m_lines[filled].count = int(n);
            m_lines[filled].points = m_points + total;
            ++filled;
            total += n;
        }
    }
    m_shapes.lines.count = filled;
    m_shapes.lines.lines = m_lines;
    const int rc = total > 0 ? ShapeWritePoly(&m_shapes, &m_shapes.lines, SHP_POLYGON)
                             : ShapeWriteNull(&m_shapes);
    m_shapes.lines.lines = nullptr;
    if (rc != 0)
        return -1;
    return _extractAttributes(row);
}

// Writes a small text file next to the table and adds it to the list only when it is complete. A
// file that failed halfway is deleted.
bool ShapeExtractor::writeSideFile(ZipOutput&, const char* extension, const std::string& text,
                                   COruUStringArray& files) {
    COruUString path(m_base);
    path.append(COruUString(extension));
    const std::string p = path.toUTF8();
    OruFile* f = ShapeLibCreateFile(p.c_str(), extension);
    if (!f)
        return false;
    bool ok = veloru_fwrite(text.data(), 1, text.size(), f) == long(text.size());
    // The close is tested too, because buffered bytes may reach the disk only then.
    if (veloru_fclose(f) != 0)
        ok = false;
    if (!ok) {
        veloru_deleteFile(p.c_str());
        return false;
    }
    files.add(path);
    return true;
}

// Writes the rows of one cursor and returns 1, or 0 once something has failed. A nonzero first
// starts a new layer and is set to 0 when its files are open; it stays nonzero if no row came, so
// the next call starts again. A nonzero last closes the files, also after a failure. Between the
// two, counts, seen ids and errors carry over from call to call.
int ShapeExtractor::Extract(ZipOutput& output, PropertiesES* properties, IOruCursor* cursor,
                            int featureLimit, COruUStringArray& files, int& first, int last) {
    const bool firstOnEntry = first != 0;
    if (firstOnEntry) {
        // A new request: nothing of the one before is kept.
        _closeShape();
        // Cleared only after the close, as the structures hold the open files.
        std::memset(&m_table, 0, sizeof m_table);
        std::memset(&m_shapes, 0, sizeof m_shapes);
        m_featureCount = 0;
        m_failed = false;
        m_warnedValue = false;
        m_error.remove();
        m_written.clear();
        m_rowIdIndex = -1;
        m_base.remove();
    }
    if (cursor && !m_failed) {
        while (cursor->hasMore()) {
            // Stopping here records no failure; RequestES::processRequest tests the interrupt flag
            // itself before it packs the files.
            if (properties && properties->getInterruptFlag() == 1)
                break;
            ++m_featureCount;
            // A limit of 0 or less means none. With a limit of 10, the tenth feature is still
            // written and the next one ends the loop.
            if (featureLimit > 0 && m_featureCount > featureLimit)
                break;
            TOruRef<IOruRow> row(cursor->next());
            if (!row)
                continue;
            // The same row can come from more than one cursor. A repeated id is skipped and taken
            // off the count, so that it does not use up the feature limit. A row without an id is
            // written without this test.
            if (m_distinct && m_rowIdIndex >= 0) {
                TOruRef<COruVariant> id(row->getValue(m_rowIdIndex));
                if (id) {
                    const long long key = static_cast<long long>(*id.get());
                    if (!m_written.insert(key).second) {
                        --m_featureCount;
                        continue;
                    }
                }
            }
            // The files are created with the first row, since its fields define the table. A
            // search without rows therefore leaves no files.
            if (first) {
                if (!_openShape(output, row.get(), files))
                    break;
                first = 0;
                // The index of the row id is known only after _openShape, so the test above could
                // not note the first row; it is noted here.
                if (m_distinct && m_rowIdIndex >= 0) {
                    TOruRef<COruVariant> id(row->getValue(m_rowIdIndex));
                    if (id)
                        m_written.insert(static_cast<long long>(*id.get()));
                }
            }
            if (!m_tableOpen || !m_shapesOpen)
                break;
            // A row that is no feature gives a null reference, and the extract methods then write
            // a null shape with its attributes.
            TOruRef<IOruFeature> feature = oruQuery<IOruFeature>(row.get(), ORU_IID_FEATURE);
            int rc = 0;
            switch (m_featureType) {
            case ORU_FEATURE_POINT:
                rc = _extractPoint(feature.get(), row.get());
                break;
            case ORU_FEATURE_LINE:
                rc = _extractLine(feature.get(), row.get());
                break;
            case ORU_FEATURE_AREA:
                rc = _extractPolygon(feature.get(), row.get());
                break;
            default:
                break;
            }
            if (rc != 0) {
                COruUString what(m_base);
                fail("msgCANNOTWRITE", &what);
                break;
            }
        }
        // A search that broke off is no complete layer.
        if (!m_failed && !cursor->isValid()) {
            COruUString why;
            cursor->getError(why);
            fail("msgSEARCHFAILED", &why);
        }
    }
    // A failed close means data may not have been written, so it fails the layer, unless an
    // earlier failure has been reported already.
    if (last && _closeShape() != 0 && !m_failed) {
        COruUString what(m_base);
        fail("msgCANNOTWRITE", &what);
    }
    // True only in the call that opened the files, so the side files are written once for a layer.
    // firstOnEntry is needed because the loop has set first to 0.
    if (firstOnEntry && !first && !m_failed) {
        // The coordinate system the features are in: the one the request
        // asked for, else the data's own.
        TOruRef<IOruCoordSys> cs(properties ? properties->getFeatureCoordSys() : nullptr);
        // The extra reference belongs to cs, so the member keeps its own when cs goes out of
        // scope.
        if (!cs && m_sourceCoordSys)
            cs.reset(oruWithRef(m_sourceCoordSys));
        COruString text;
        if (cs && !cs->isNull())
            cs->getCoordSysString(text);
        const char* definition = text;
        // An empty definition gives no .prj file and is not an error.
        if (definition && *definition &&
            !writeSideFile(output, ".prj", std::string(definition) + "\n", files)) {
            COruUString what(m_base);
            what.append(COruUString(".prj"));
            fail("msgCANNOTWRITE", &what);
        }
        // The table's code page is always named: without one of the
        // extension's own the table is in the default code page, and a reader
        // that had to guess would read its text wrongly.
        const char* codePage = m_extension ? m_extension->getCodePage() : nullptr;
        if (!codePage)
            codePage = ucnv_getDefaultName();
        if (codePage && *codePage && !m_failed && !writeSideFile(output, ".cpg", codePage, files)) {
            COruUString what(m_base);
            what.append(COruUString(".cpg"));
            fail("msgCANNOTWRITE", &what);
        }
    }
    if (last) {
        char count[64];
        // The mark appears when the limit is reached, even if no feature was cut off: with a limit
        // of 100, exactly 100 features give "100 - featurelimit!" and 99 give "99".
        std::snprintf(count, sizeof count, "%d%s", m_featureCount,
                      featureLimit > 0 && m_featureCount >= featureLimit ? " - featurelimit!" : "");
        Formattable a{COruUString(count)};
        printMsg(ORU_LEVEL_INFO2, "kelles", "msgEXTRACTED", &a);
    }
    return m_failed ? 0 : 1;
}
