// Raster columns of the DBMS's raster type: the objects of query batches and
// their band records read from the metadata, the tile and pixel queries of
// the raster data table, the object an insert binds and its metadata
// document, and the highest raster id of a column. See dbgeor_io.h.

#include "dbgeor_io.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <xercesc/dom/DOM.hpp>

#include "OraDriver.h"
#include "ZelXMLDocument.h"
#include "dbconn.h"
#include "dbdelete.h"
#include "dbinsert.h"
#include "dbname.h"
#include "dbobject.h"
#include "dboci.h"
#include "dbparams.h"
#include "dbraster_io.h"
#include "dbraster_io_int.h"
#include "dbraster_names.h"
#include "dbstream.h"
#include "dbtable_io.h"
#include "dbtrans_io.h"
#include "dbutil.h"
#include "dbvalue.h"
#include "dbvedit.h"
#include "zeldb_catalog.h"
#include "zelerrlog.h"
#include "zelerror.h"
#include "zelrasterapi.h"
#include "zelrecdefs.h"
#include "zelrow.h"
#include "zelschema.h"
#include "zelwstr.h"

using namespace dbraster;

// The raster objects of a stream: one a row of its query batch with the
// raster ids and raster data tables read from them, the metadata array of a
// batch, and the object an insert binds with a NULL one beside it.
struct DB_GeorState {
    // The type descriptor is loaded on demand by georTdo, which newObject calls. The object binds
    // and defines below read this field directly, so at least one object has to be created on the
    // stream before them.
    OCIType* tdo = nullptr;
    int32_t position = -1;
    // Entry i of objects and of inds belongs to row i of the fetch array. The two vectors grow
    // together in db_geor_query_define, which hands their storage to the define, and the objects
    // are released in db_geor_state_free.
    std::vector<void*> objects;
    std::vector<void*> inds;
    // Filled anew by collect for each batch, one entry a row in fetch order. A row with a NULL
    // raster keeps id 0 and an empty table name, which currentDataTable takes as a sign to use the
    // column's own table.
    std::vector<int32_t> ids;
    std::vector<std::u16string> tables;
    std::vector<char> meta; // the metadata statement's define arrays
    // The number of rows meta was laid out for. nodeOf and valueOf compute their offsets from it,
    // so it must change together with meta and never alone.
    int32_t meta_rows = 0;
    // One object serves successive rows: prepareMetadata overwrites its fields, and
    // db_geor_copy_for_next_row changes its raster id alone.
    void* value = nullptr;
    // Created the first time a row is bound or a version is written, and kept for later rows whose
    // raster is NULL.
    void* nil = nullptr;
    bool prepared = false;     // value holds the row's raster
    bool bound_value = false;  // the last bind took value (not the NULL object)
    bool written = false;      // a version's row took value since it was prepared
    std::string metadata_text; // the last document built
};

namespace {

constexpr const char* kNamespace = "urn:zel:georaster";
constexpr const char* kNamespaceArg = "'xmlns=\"urn:zel:georaster\"'";
constexpr int kObjectCode = 108;

// EXISTSNODE expressions: georeferenced, colour map, statistics.
const char* const kXpathNode[3] = {
    "'/georasterMetadata/spatialReferenceInfo'",
    "'/georasterMetadata/layerInfo/subLayer/colorMap'",
    "'/georasterMetadata/layerInfo/subLayer/statisticsDataset'",
};
// EXTRACTVALUE expressions.
const char* const kXpathValue[17] = {
    "'/georasterMetadata/rasterInfo/cellDepth'",
    "'/georasterMetadata/rasterInfo/dimensionSize[@type=\"COLUMN\"]/size'",
    "'/georasterMetadata/rasterInfo/dimensionSize[@type=\"ROW\"]/size'",
    "'/georasterMetadata/rasterInfo/dimensionSize[@type=\"BAND\"]/size'",
    "'/georasterMetadata/rasterInfo/blocking/columnBlockSize'",
    "'/georasterMetadata/rasterInfo/blocking/rowBlockSize'",
    "'/georasterMetadata/rasterInfo/blocking/bandBlockSize'",
    "'/georasterMetadata/rasterInfo/interleaving'",
    "'/georasterMetadata/rasterInfo/pyramid/type'",
    "'/georasterMetadata/rasterInfo/pyramid/resampling'",
    "'/georasterMetadata/rasterInfo/pyramid/maxLevel'",
    "'/georasterMetadata/rasterInfo/compression/type'",
    "'/georasterMetadata/spatialReferenceInfo/modelType'",
    "'/georasterMetadata/spatialReferenceInfo/spatialResolution[@dimensionType=\"X\"]/resolution'",
    "'/georasterMetadata/spatialReferenceInfo/spatialResolution[@dimensionType=\"Y\"]/resolution'",
    "'/georasterMetadata/spatialReferenceInfo/polynomialModel/pPolynomial/polynomialCoefficients'",
    "'/georasterMetadata/spatialReferenceInfo/polynomialModel/rPolynomial/polynomialCoefficients'",
};
// These values index kXpathValue, so both lists must stay in the same order. The two polynomials
// must also stay last, because textBytes gives the wide cells to everything from kPPolynomial on.
enum {
    kCellDepth,
    kColumns,
    kRows,
    kBands,
    kColumnBlock,
    kRowBlock,
    kBandBlock,
    kInterleaving,
    kPyramidType,
    kResampling,
    kMaxLevel,
    kCompression,
    kModelType,
    kResolutionX,
    kResolutionY,
    kPPolynomial,
    kRPolynomial,
};
// Bytes of the metadata array's columns a row: three integers, fifteen
// texts of 40 bytes, two of 120, and an indicator for each text.
constexpr size_t kShortText = 40, kLongText = 120;

// The define, the size of the array and the reads in valueOf all take the cell width from here.
// Were one of them to use another width, the texts after that column would be read from the wrong
// offset.
size_t textBytes(int value) {
    return value >= kPPolynomial ? kLongText : kShortText;
}

// Creates the raster state on first use, so a stream that has no such column pays nothing for it.
// Failures leave as int codes, so callers run it inside onStream, which gives them back as a
// return code.
DB_GeorState& stateOf(_DB_StreamRecord* s) {
    DB_RasterStream* r = db_raster_stream(s);
    if (r == nullptr)
        throw int(DB_ERR_NO_MEMORY);
    if (r->geor == nullptr) {
        r->geor = new (std::nothrow) DB_GeorState();
        if (r->geor == nullptr)
            throw int(DB_ERR_NO_MEMORY);
    }
    return *r->geor;
}

// The descriptor is looked up once a stream and then reused. The type is named with its schema, so
// the lookup doesn't depend on the connected user.
OCIType* georTdo(_DB_ConnectionRecord* conn, DB_GeorState& g, DB_SDA_DEF* sda) {
    if (g.tdo == nullptr && db_oci_get_tdo(conn, u"MDSYS.SDO_GEORASTER", &g.tdo) != 0)
        throwStatement(sda, DB_ERR_DBMS);
    return g.tdo;
}

void* newObject(_DB_ConnectionRecord* conn, DB_GeorState& g, DB_SDA_DEF* sda) {
    void* object = nullptr;
    if (db_oci_new_object(conn, georTdo(conn, g, sda), kObjectCode, &object) != 0)
        throwStatement(sda, DB_ERR_DBMS);
    return object;
}

// The indicator structure belongs to its object and is reached through it. It is therefore not
// freed on its own in db_geor_state_free.
void* indicatorOf(_DB_ConnectionRecord* conn, void* object, DB_SDA_DEF* sda) {
    void* ind = nullptr;
    if (db_oci_object_get_ind(conn, object, &ind) != 0)
        throwStatement(sda, DB_ERR_DBMS);
    return ind;
}

bool objectNull(const void* ind) {
    return ind == nullptr || static_cast<const SDO_GEORASTER_ind*>(ind)->_atomic == OCI_IND_NULL;
}

// The metadata array has rows_per_fetch rows, so a batch is not followed past that number even if
// batch_rows is larger. With batch_rows 100 and rows_per_fetch 64, 64 rows are looked at.
int32_t georIoBatchRows(const _DB_StreamRecord* s) {
    return std::min(s->batch_rows, s->rows_per_fetch);
}

// ASCII text of a fetched UTF-16 value.
std::string narrow(const char* cell, size_t bytes, int16_t ind) {
    // A NULL value and an empty one both come back as an empty string, and the callers read that
    // as a missing element. The loop is bounded by the cell size as well as the terminator, and a
    // character outside ASCII becomes a question mark, so it can't match a known keyword.
    std::string out;
    if (ind == -1)
        return out;
    const auto* w = reinterpret_cast<const char16_t*>(cell);
    for (size_t i = 0; i < bytes / 2 && w[i] != 0; ++i)
        out += w[i] < 128 ? char(w[i]) : '?';
    return out;
}

// The stream's extended error -446 with its text and the offending value.
[[noreturn]] void invalidMetadata(_DB_StreamRecord* s, const char* context, const char* text,
                                  const std::string& value) {
    // The value comes from the stored metadata, so its length is unknown; snprintf cuts the
    // message to the buffer. The throw at the end lets the readers of single elements call this
    // without a return after it.
    char message[256];
    std::snprintf(message, sizeof message, "%s '%s'", text, value.c_str());
    s->xerr.zel_error = DB_GEOR_INVALID_METADATA;
    s->xerr.ext_error = 0;
    ZES_wsprintf(s->xerr.err_msg1, ZE_ERR_MSG1_LEN, "%s", message);
    s->xerr.err_msg2[0] = 0;
    ZES_print_zelerr(s->conn->error_log, 0, "\nError: %s\n       %s\n", context, message);
    throw int(DB_GEOR_INVALID_METADATA);
}

// Maps the cell depth text to the code stored in the upper half of ZE_RASBAND_TYPES; bitDepth is
// the reverse mapping for writing. Metadata without a cell depth is taken as 8BIT_U, code 64, and
// an unlisted depth ends the read with an error.
int32_t pixelType(_DB_StreamRecord* s, const std::string& depth) {
    static const struct {
        const char* name;
        int32_t type;
    } kDepths[] = {{"", 64},         {"1BIT", 8},         {"4BIT", 32},       {"8BIT_U", 64},
                   {"8BIT_S", 65},   {"16BIT_U", 128},    {"16BIT_S", 129},   {"32BIT_U", 256},
                   {"32BIT_S", 257}, {"32BIT_REAL", 258}, {"64BIT_REAL", 512}};
    for (const auto& d : kDepths)
        if (depth == d.name)
            return d.type;
    invalidMetadata(s, "GeoRasterQuery::getPixelType", "Invalid cell depth", depth);
}

int32_t resamplingType(_DB_StreamRecord* s, const std::string& name) {
    if (name == "NN")
        return 1;
    if (name == "BILINEAR")
        return 2;
    if (name == "CUBIC")
        return 3;
    invalidMetadata(s, "GeoRasterQuery::getResamplingType", "Invalid resampling type", name);
}

// The codes returned are a subset of those compressionName accepts, so a type read here and
// written again gives the same name: JPEG-B becomes 5, and 5 becomes JPEG-B.
int32_t compressionType(_DB_StreamRecord* s, const std::string& name) {
    if (name.empty() || name == "NONE")
        return 0;
    if (name == "DEFLATE")
        return 4;
    if (name == "JPEG-B")
        return 5;
    if (name == "JPEG-F")
        return 6;
    invalidMetadata(s, "GeoRasterQuery::getCompression", "Invalid compression type", name);
}

// A missing element counts as 0. Callers for which absence means something else, such as the band
// count, test the text for being empty before they come here.
int32_t georIoNumber(const std::string& text) {
    return text.empty() ? 0 : int32_t(std::strtol(text.c_str(), nullptr, 10));
}

// The raster column's owner, table and column names.
void columnNames(_DB_ConnectionRecord* conn, LONG id, WCHAR* owner, WCHAR* table, WCHAR* column) {
    const int rc = db_rastercolumn_read_names(conn, id, owner, table, column);
    if (rc != 0)
        throw int(rc);
}

// ---- The metadata statement of a batch ------------------------------------------------

// The metadata columns of the raster column c of alias t: three EXISTSNODE,
// then seventeen EXTRACTVALUE expressions.
void addMetadataColumns(ZelSQLString& sql, const WCHAR* c) {
    for (const char* node : kXpathNode)
        sql.add(" EXISTSNODE(t.")
            .add(c)
            .add(".metadata, ")
            .add(node)
            .add(", ")
            .add(kNamespaceArg)
            .add("), ");
    // The last expression gets no comma, so a caller can continue with FROM, as metadataPrepare
    // does, or add a comma and one more column, as DB_geor_query_update_raster does with the
    // raster id at position 21.
    for (int i = 0; i < 17; ++i)
        sql.add(" EXTRACTVALUE(t.")
            .add(c)
            .add(".metadata, ")
            .add(kXpathValue[i])
            .add(", ")
            .add(kNamespaceArg)
            .add(i < 16 ? "), " : ") ");
}

// The metadata columns (positions 1 to 20) defined into g's arrays of
// `rows` rows: three integer columns, then the texts and their indicators.
void defineMetadata(_DB_ConnectionRecord* conn, DB_SDA_DEF* sda, DB_GeorState& g, int32_t rows) {
    // A row takes 12 bytes of integers, 15 texts of 40 + 2 bytes and 2 texts of 120 + 2 bytes,
    // which is 886 bytes. With 100 rows the array has 88600 bytes.
    size_t row_bytes = 3 * 4;
    for (int i = 0; i < 17; ++i)
        row_bytes += textBytes(i) + 2;
    // The array is stored by column, not by row: all rows of one column lie together, as an array
    // fetch fills them. The defines keep pointers into this vector, so it must not be resized
    // again without defining the columns anew.
    g.meta.assign(row_bytes * size_t(rows), 0);
    g.meta_rows = rows;
    char* p = g.meta.data();
    for (int i = 0; i < 3; ++i, p += 4 * size_t(rows))
        defineInt(sda, i + 1, reinterpret_cast<int32_t*>(p));
    for (int i = 0; i < 17; ++i) {
        char* values = p;
        p += textBytes(i) * size_t(rows);
        auto* inds = reinterpret_cast<int16_t*>(p);
        p += 2 * size_t(rows);
        // Positions 1 to 3 are the integers, so text i is at position 4 + i. The Unicode attribute
        // is set after the define because it applies to an existing define; narrow relies on it by
        // reading the cells as UTF-16.
        check(sda, db_sda_define_by_pos(sda, 4 + i, values, int32_t(textBytes(i)), oradrv::ext::STR,
                                        inds, nullptr, nullptr));
        check(sda, db_sda_set_define_unicode_attrs(conn, sda, 4 + i));
    }
}

std::u16string upper(const WCHAR* text) {
    std::u16string out;
    // Changes only the letters a to z, without regard to locale. That is enough for comparing
    // ordinary identifiers, and other characters pass unchanged.
    for (const WCHAR* p = text; *p != 0; ++p)
        out.push_back(*p >= u'a' && *p <= u'z' ? WCHAR(*p - 32) : *p);
    return out;
}

// The registration id of the stream's versioned read of the table (the
// bare table name), 0 when the stream reads no state.
int32_t versionedRegistration(const _DB_StreamRecord* s, const WCHAR* table) {
    const auto* sel = static_cast<const _DB_StateSelect*>(s->state_select);
    if (sel == nullptr || sel->tables == nullptr)
        return 0;
    // Both names are put in upper case and the listed one loses everything up to its last dot, so
    // ZEL.Parcels in the state's list matches the bare name parcels.
    const std::u16string bare = upper(table);
    for (int32_t i = 0; i < sel->table_count; ++i) {
        const _DB_StateSelectTable& t = sel->tables[i];
        if (t.registration_id <= 0 || t.table_name == nullptr)
            continue;
        std::u16string name = upper(t.table_name);
        const size_t dot = name.rfind(u'.');
        if (dot != std::u16string::npos)
            name.erase(0, dot + 1);
        if (name == bare)
            return t.registration_id;
    }
    return 0;
}

void metadataPrepare(_DB_StreamRecord* s, DB_RasterStream& r, DB_GeorState& g) {
    DB_SDA_DEF* sda = &s->raster_sda[DB_RASTER_SDA_BAND];
    openSlot(s->conn, sda);
    WCHAR owner[DB_NAME_OUT_UNITS] = {0}, table[DB_NAME_OUT_UNITS] = {0};
    columnNames(s->conn, s->rastercolumn_id, owner, table, nullptr);
    const WCHAR* c = r.raster_column_name;
    ZelSQLString sql;
    sql.add("SELECT /*+ NO_EXPAND */ ");
    addMetadataColumns(sql, c);
    // A stream that reads a state may return raster objects held in the adds table, so the base
    // table alone would leave such rows without bands. The registration id gives the name of that
    // table: id 42 makes A42.
    const int32_t reg = versionedRegistration(s, table);
    if (reg > 0) {
        // A multiversioned table: its rows' raster objects lie in the table
        // and in its adds table, one raster object in several rows (a row
        // edited in a state keeps its raster); one of them a raster.
        WCHAR adds[32] = {0};
        ZES_wsprintf(adds, 32, "A%d", int(reg));
        sql.add("FROM (SELECT v.").add(c).add(" FROM (SELECT u.").add(c);
        sql.add(", ROW_NUMBER() OVER (PARTITION BY u.").add(c).add(".rasterid) zel__n FROM (");
        sql.add("SELECT ").add(c).add(" FROM ").add(owner).add(".").add(table);
        sql.add(" UNION ALL SELECT ").add(c).add(" FROM ").add(owner).add(".").add(adds);
        sql.add(") u) v WHERE v.zel__n = 1) t WHERE t.").add(c).add(".rasterid ");
    } else {
        sql.add("FROM ").add(owner).add(".").add(table).add(" t WHERE t.").add(c).add(".rasterid ");
    }
    // The ids arrive as a bound collection and not as text, so the statement stays the same from
    // batch to batch and collect needs only to refill the collection.
    sql.add("IN (SELECT i.column_value FROM TABLE (CAST (:numtab AS ")
        .add(s->conn->instance_owner)
        .add(".zelnumtab)) i) ");
    // collect walks its own ids in ascending order beside these rows and matches them by position.
    // The metadata columns don't include the id, so without this order the bands would go to the
    // wrong rasters.
    sql.add("ORDER BY t.").add(c).add(".rasterid");
    prepareSlot(sda, 1, 20, sql.c_str());
    bindRasterIdList(s, r, sda);
    defineMetadata(s->conn, sda, g, std::max(1, s->rows_per_fetch));
    // Set after the statement, its bind and its defines are in place. If one of them throws, the
    // next batch prepares the statement again.
    r.bands_prepared = 1;
}

// Column k (0-2) of metadata row m, and value v of it.
int32_t nodeOf(const DB_GeorState& g, int k, int32_t m) {
    int32_t v = 0;
    // Column k starts after k whole columns of meta_rows integers. With 100 rows, column 2 of row
    // 5 is at 4 * (200 + 5) = 820.
    std::memcpy(&v, g.meta.data() + 4 * (size_t(k) * size_t(g.meta_rows) + size_t(m)), 4);
    return v;
}
std::string valueOf(const DB_GeorState& g, int v, int32_t m) {
    const size_t rows = size_t(g.meta_rows);
    // The texts start after the three integer columns, and a text's values for all rows come
    // before its indicators. With 100 rows, text 0 has its values at 1200 and its indicators at
    // 5200, and text 1 starts at 5400.
    size_t at = 12 * rows;
    for (int i = 0; i < v; ++i)
        at += (textBytes(i) + 2) * rows;
    const char* cell = g.meta.data() + at + textBytes(v) * size_t(m);
    int16_t ind = 0;
    std::memcpy(&ind, g.meta.data() + at + textBytes(v) * rows + 2 * size_t(m), 2);
    return narrow(cell, textBytes(v), ind);
}

// The band records of one raster from metadata row m.
void processMetadata(_DB_StreamRecord* s, const DB_GeorState& g, int32_t m, int32_t raster_id,
                     DB_RasterBandList& list) {
    const int32_t pixel = pixelType(s, valueOf(g, kCellDepth, m));
    const int32_t width = georIoNumber(valueOf(g, kColumns, m));
    const int32_t height = georIoNumber(valueOf(g, kRows, m));
    const std::string bandText = valueOf(g, kBands, m);
    // A raster with no BAND dimension has a single band. A missing band block size means that one
    // block spans the bands, so it becomes the band count; with several bands that is refused
    // below unless it is the three-band BIP case.
    const int32_t bands = bandText.empty() ? 1 : georIoNumber(bandText);
    const int32_t columnBlock = georIoNumber(valueOf(g, kColumnBlock, m));
    const int32_t rowBlock = georIoNumber(valueOf(g, kRowBlock, m));
    const std::string bandBlockText = valueOf(g, kBandBlock, m);
    const int32_t bandBlock = bandBlockText.empty() ? bands : georIoNumber(bandBlockText);
    // Two layouts are accepted: one band a block, or three bands interleaved by pixel in one
    // block. Another band block size above 1 can't be described in the band records and ends the
    // read.
    const bool bip = valueOf(g, kInterleaving, m) == "BIP" && bandBlock == 3;
    if (bandBlock > 1 && !bip)
        invalidMetadata(s, "GeoRasterQuery::processMetaData", "Invalid bandBlockSize",
                        std::to_string(bandBlock));
    int32_t maxLevel = 0, resampling = 0;
    const std::string pyramid = valueOf(g, kPyramidType, m);
    // The level and the resampling are read only when a pyramid exists. A raster of pyramid type
    // NONE may lack both, and resamplingType would refuse the empty text.
    if (pyramid == "DECREASE") {
        maxLevel = georIoNumber(valueOf(g, kMaxLevel, m));
        resampling = resamplingType(s, valueOf(g, kResampling, m));
    } else if (!pyramid.empty() && pyramid != "NONE") {
        invalidMetadata(s, "GeoRasterQuery::processMetaData", "Invalid pyramid type", pyramid);
    }
    const int32_t compression = compressionType(s, valueOf(g, kCompression, m));
    ZE_RASBANDINFO band;
    std::memset(&band, 0, sizeof band);
    std::memcpy(band.tag, "BnD", 4);
    // An extent whose minimum is above its maximum stands for none. It stays so for a raster
    // without a spatial reference, and metadataText recognizes it by that order and writes no
    // reference.
    band.envelope.minx = band.envelope.miny = 9.999e35;
    band.envelope.maxx = band.envelope.maxy = -9.999e35;
    if (nodeOf(g, 0, m) != 0) {
        const std::string model = valueOf(g, kModelType, m);
        if (model != "FunctionalFitting")
            invalidMetadata(s, "GeoRasterQuery::processMetaData", "Invalid modelType", model);
        double xres = 0, yres = 0, p[3] = {0, 0, 0}, q[3] = {0, 0, 0};
        std::sscanf(valueOf(g, kResolutionX, m).c_str(), "%lf", &xres);
        std::sscanf(valueOf(g, kResolutionY, m).c_str(), "%lf", &yres);
        std::sscanf(valueOf(g, kPPolynomial, m).c_str(), "%lf %lf %lf", &p[0], &p[1], &p[2]);
        std::sscanf(valueOf(g, kRPolynomial, m).c_str(), "%lf %lf %lf", &q[0], &q[1], &q[2]);
        // The polynomials give row and column as functions of y and x, so the origin is where they
        // become 0. With q = {-500, 0.5, 0}, x0 is 500 / 0.5 = 1000. A zero coefficient would
        // divide by zero and yields 0 instead.
        const double x0 = q[1] != 0 ? -q[0] / q[1] : 0, y0 = p[2] != 0 ? -p[0] / p[2] : 0;
        band.envelope.minx = x0;
        band.envelope.maxy = y0;
        // The extent runs from the centre of the first cell to the centre of the last, so it spans
        // width - 1 steps. With x0 1000, width 101 and resolution 2, maxx is 1200. extentToXML
        // divides by the same count.
        band.envelope.maxx = x0 + (width - 1) * xres;
        band.envelope.miny = y0 - (height - 1) * yres;
        band.origin_x = x0;
        band.origin_y = y0;
    }
    // The pixel code takes the bits from 16 up, the compression those from 10 up, and bit 8 marks
    // pixel interleaving. 8BIT_U with JPEG-B in BIP gives 64 * 65536 + 5 * 1024 + 256 = 4199680.
    // metadataText takes the pixel code and the interleaving from the same bits.
    band.values[ZE_RASBAND_TYPES] = pixel * 65536 + compression * 1024 + (bip ? 256 : 0);
    // The highest pyramid level takes the upper half, 0x8000 marks statistics, 0x2000 a colour
    // map, and the low three bits hold the resampling. Level 3 with a colour map and BILINEAR
    // gives 196608 + 8192 + 2 = 204802.
    band.values[ZE_RASBAND_FLAGS] = maxLevel * 65536 + (nodeOf(g, 2, m) != 0 ? 0x8000 : 0) +
                                    (nodeOf(g, 1, m) != 0 ? 0x2000 : 0) + (resampling & 7);
    band.values[ZE_RASBAND_WIDTH] = width;
    band.values[ZE_RASBAND_HEIGHT] = height;
    band.values[ZE_RASBAND_BLOCK_WIDTH] = columnBlock;
    band.values[ZE_RASBAND_BLOCK_HEIGHT] = rowBlock;
    band.raster_id = raster_id;
    band.column_id = s->rastercolumn_id;
    // The metadata describes the raster as a whole, so its bands differ only in number and
    // sequence, both counted from 1. The tile queries count band blocks from 0.
    for (int32_t i = 1; i <= bands; ++i) {
        band.values[ZE_RASBAND_ID] = i;
        band.values[ZE_RASBAND_SEQUENCE] = i;
        appendBand(list, band);
    }
}

// Works in three passes over a batch: it reads each row's raster id and data table from the
// fetched objects, runs the metadata statement once for all those ids, and deals the resulting
// rows back to the band lists of the rows.
void collect(_DB_StreamRecord* s) {
    DB_RasterStream& r = *db_raster_stream(s);
    DB_GeorState& g = stateOf(s);
    const int32_t rows = resetBandLists(s, r);
    if (!r.bands_prepared)
        metadataPrepare(s, r, g);
    DB_SDA_DEF* sda = &s->raster_sda[DB_RASTER_SDA_BAND];
    _DB_ConnectionRecord* conn = s->conn;
    auto* coll = static_cast<OCIColl*>(r.raster_id_list);
    // The statement is bound to this collection only when it is prepared. The ids of the batch
    // before have to leave it first, or their metadata rows would come back too and shift the
    // matching by position.
    if (db_oci_trim_elements(conn, coll) != 0)
        throwStatement(sda, DB_ERR_DBMS);
    // The rows' raster ids and tables, sorted by id.
    const int32_t n = std::min<int32_t>(georIoBatchRows(s), int32_t(g.objects.size()));
    // Both are set for the whole batch before the loop, so a row skipped for a NULL raster shows 0
    // and an empty name and not what the batch before left there.
    g.ids.assign(size_t(rows), 0);
    g.tables.assign(size_t(rows), std::u16string());
    std::vector<DB_RasterSortEntry> sorted;
    for (int32_t i = 0; i < n; ++i) {
        if (objectNull(g.inds[size_t(i)]))
            continue;
        int id = 0;
        WCHAR table[DB_GEOR_DATA_TABLE_UNITS] = {0};
        if (db_oci_get_geor_info(conn, static_cast<SDO_GEORASTER_TYPE*>(g.objects[size_t(i)]), &id,
                                 table) != 0)
            throwStatement(sda, DB_ERR_DBMS);
        g.ids[size_t(i)] = id;
        g.tables[size_t(i)] = table;
        // Keeps the batch row beside the id, because the sort below loses the fetch order and the
        // bands have to go to the list of the row they came from.
        sorted.push_back(DB_RasterSortEntry{id, i});
        OCINumber georIoNumber;
        if (db_oci_NUMBER_from_int(conn, id, OCI_NUMBER_SIGNED, &georIoNumber) != 0 ||
            db_oci_append_column_to_type(conn, &georIoNumber, coll) != 0)
            throwStatement(sda, DB_ERR_DBMS);
    }
    // Without a single raster in the batch the statement isn't run, and the band lists stay as
    // resetBandLists left them.
    if (sorted.empty())
        return;
    std::sort(sorted.begin(), sorted.end(),
              [](const DB_RasterSortEntry& a, const DB_RasterSortEntry& b) {
                  return a.raster_id < b.raster_id;
              });
    int32_t fetched = 0, consumed = 0, end = 0;
    const int32_t got = arrayFetchRows(sda, g.meta_rows, fetched, consumed, end);
    // One metadata row a raster, in ascending raster id; an id two rows
    // hold has one metadata row.
    int32_t m = -1, last = 0;
    for (const DB_RasterSortEntry& e : sorted) {
        // Moves to the next metadata row only when the id changes. Ids 7, 3, 7 sort to 3, 7, 7 and
        // use metadata rows 0, 1, 1, so both rows holding raster 7 get its bands.
        if (m < 0 || e.raster_id != last)
            ++m;
        last = e.raster_id;
        // Fewer metadata rows than distinct ids ends the matching. The remaining rows keep empty
        // band lists, and nothing is read past the rows fetched.
        if (m >= got)
            break;
        processMetadata(s, g, m, e.raster_id, r.band_lists[e.batch_row]);
    }
}

// ---- The tile query ----------------------------------------------------------------------

DB_SDA_DEF* georIoTileSlot(_DB_StreamRecord* s) {
    DB_SDA_DEF* sda = &s->raster_sda[DB_RASTER_SDA_TILE];
    openSlot(s->conn, sda);
    return sda;
}

int32_t currentRow(const _DB_StreamRecord* s) {
    // rows_left has already been lowered for the row in hand. In a batch of 100 with 99 left the
    // current row is 0; with 100 left no row has been taken and the result is -1, which
    // currentDataTable checks for.
    return s->batch_rows - s->rows_left - 1;
}

// The raster data table of the stream's current batch row, qualified with
// the raster column's owner; the column's own table when the row has none.
void currentDataTable(_DB_StreamRecord* s, WCHAR* out) {
    DB_RasterStream* r = s->raster_state;
    const int32_t row = currentRow(s);
    // The table names are filled by collect, so the bands of the batch have to be read before the
    // tile query for a row's own table to be found. Each condition that fails leads to the
    // column's own table.
    if (r != nullptr && r->geor != nullptr && row >= 0 && size_t(row) < r->geor->tables.size() &&
        !r->geor->tables[size_t(row)].empty()) {
        WCHAR owner[DB_NAME_OUT_UNITS] = {0};
        columnNames(s->conn, s->rastercolumn_id, owner, nullptr, nullptr);
        ZES_wsprintf(out, DB_NAME_OUT_UNITS, "%U.%U", owner, r->geor->tables[size_t(row)].c_str());
        return;
    }
    db_make_sdo_raster_table_name(s->conn, s, s->rastercolumn_id, out);
}

void tileQuery(_DB_StreamRecord* s, DB_RasterStream& r) {
    // The statement text is built once and kept in tile_sql. Later calls take the same text and
    // only bind the new constraint; fresh tells bindTileConstraint which case it has.
    const bool fresh = r.tile_sql == nullptr;
    if (fresh) {
        currentDataTable(s, r.tile_table_name);
        ZE_RASCOLINFO rascol;
        std::memset(&rascol, 0, sizeof rascol);
        int rc = DB_rastercolumn_get_info_by_id(s->conn, nullptr, s->rastercolumn_id, &rascol);
        // Released before the return code is looked at, so the coordinate reference doesn't leak
        // when the lookup fails. Only the mask of the record is used afterwards.
        db_coordref_free(&rascol.coordref);
        if (rc != 0)
            throw int(rc);
        const WCHAR* bare = ZES_wstrchr(r.tile_table_name, u'.');
        ZelSQLString sql;
        if ((rascol.mask & DB_RASCOL_EXISTING_GEORASTER) != 0)
            sql.add("SELECT ");
        else
            sql.add("SELECT /* INDEX (")
                .add(r.tile_table_name)
                .add(" ")
                .add(bare != nullptr ? bare + 1 : r.tile_table_name)
                .add("_pk) */ ");
        sql.add("pyramidLevel, bandBlockNumber, rowBlockNumber, columnBlockNumber, rasterBlock");
        sql.add(" ").line();
        sql.add("FROM ").add(r.tile_table_name).add(" ").line();
        sql.add("WHERE rasterId = :rasterId ").line();
        // One band uses the plain placeholder name, while several get the band number added to it:
        // bands 0 and 2 give :bandBlockNumber0 and :bandBlockNumber2. The names must match those
        // bindTileConstraint builds from the same prefix. Without bands there is no condition and
        // every band is read.
        if (r.band_count == 1) {
            sql.add("AND bandBlockNumber = :bandBlockNumber ").line();
        } else if (r.band_count > 1) {
            sql.add("AND (bandBlockNumber IN (:bandBlockNumber").add(r.bands[0]);
            for (int32_t i = 1; i < r.band_count; ++i)
                sql.add(", :bandBlockNumber").add(r.bands[i]);
            sql.add(")) ").line();
        }
        sql.add("AND pyramidLevel = :pyramidLevel");
        if (r.envelope_given)
            sql.add(" AND (rowBlockNumber >= :miny AND rowBlockNumber <= :maxy")
                .add(" AND columnBlockNumber >= :minx")
                .add(" AND columnBlockNumber <= :maxx)");
        // Interleave 1 returns the bands of one block position together, and -1 leaves the order
        // to the database. Other values return one band completely before the next.
        if (r.interleave == 1)
            sql.add(" ORDER BY rowBlockNumber, columnBlockNumber, bandBlockNumber");
        else if (r.interleave != -1)
            sql.add(" ORDER BY bandBlockNumber, rowBlockNumber, columnBlockNumber");
        r.tile_sql = sql.release();
    }
    DB_SDA_DEF* sda = georIoTileSlot(s);
    bindTileConstraint(sda, r, fresh, 5, ":rasterId", ":pyramidLevel", ":bandBlockNumber");
    DB_TILE_ARRAY& a = r.tile_array;
    if (a.slot_size <= 0)
        throw int(-66);
    // The 24 extra bytes a row are six arrays of 4 bytes each: level, band, row, column, stored
    // length and cut code. With 10 rows the tile data therefore starts at byte 240 of the buffer.
    initTileArray(r, int64_t(a.slot_size) + 24);
    const size_t n = size_t(a.capacity);
    char* p = a.buffer;
    // The order of this list is the order of the first four columns in the SELECT, since the
    // defines below use the index as the position. Changing one without the other would swap, say,
    // rows and columns without an error.
    int32_t** const ints[4] = {&a.levels, &a.band_ids, &a.rows, &a.columns};
    for (int32_t** out : ints) {
        *out = reinterpret_cast<int32_t*>(p);
        p += 4 * n;
    }
    a.lengths = nullptr;
    a.stored_lengths = reinterpret_cast<uint32_t*>(p);
    p += 4 * n; // 4 bytes reserved a row
    a.cut_codes = reinterpret_cast<uint16_t*>(p);
    p += 4 * n; // 4 bytes reserved a row
    a.data = p;
    a.band_types = a.pixel_counts = nullptr;
    for (int i = 0; i < 4; ++i)
        defineInt(sda, i + 1, *ints[i]);
    // The block is fetched straight into its slot. Its length and its return code go into separate
    // arrays, and db_geor_tile_of_row uses them to tell a complete block from a cut one.
    check(sda, db_sda_define_by_pos_wide(sda, 5, a.data, a.slot_size, oradrv::ext::LBI, nullptr,
                                         a.stored_lengths, a.cut_codes));
}

// ---- The object an insert binds ------------------------------------------------------------

const char* bitDepth(uint32_t pixel) {
    switch (pixel) {
    case 8:
        return "1BIT";
    case 32:
        return "4BIT";
    case 64:
        return "8BIT_U";
    case 65:
        return "8BIT_S";
    case 128:
        return "16BIT_U";
    case 129:
        return "16BIT_S";
    case 256:
        return "32BIT_U";
    case 257:
        return "32BIT_S";
    case 258:
        return "32BIT_REAL";
    case 512:
        return "64BIT_REAL";
    default:
        return "UNKNOWN";
    }
}

const char* compressionName(int type) {
    // Several codes share a name, so this mapping can't be reversed: 1 and 4 both write DEFLATE, 2
    // and 6 both write JPEG-F. A code outside 0 to 6 is written as NONE.
    static const char* const kNames[] = {"NONE",    "DEFLATE", "JPEG-F", "NONE",
                                         "DEFLATE", "JPEG-B",  "JPEG-F"};
    return type >= 0 && type <= 6 ? kNames[type] : "NONE";
}

using xercesc_3_2::DOMElement;

void colormapToXML(ZelXMLDocument& d, DOMElement* parent, const ZE_RASBAND_COLORMAP* map) {
    // Without a colour map no subLayer element is written at all, so the EXISTSNODE test for one
    // finds nothing when the metadata is read again.
    if (map == nullptr)
        return;
    DOMElement* sub = d.appendChild(parent, "subLayer");
    d.appendChild(sub, "layerNumber", 1L);
    d.appendChild(sub, "layerDimensionOrdinate", 0L);
    d.appendChild(sub, "layerID", "subLayer1");
    DOMElement* colors = d.appendChild(d.appendChild(sub, "colorMap"), "colors");
    const int components = map->type == 2 ? 4 : 3;
    const bool wide = map->data_type == 1;
    static const char* const kNames[] = {"red", "green", "blue", "alpha"};
    for (LONG i = 0; i < map->num_entries; ++i) {
        DOMElement* cell = d.appendChild(colors, "cell");
        d.setAttribute(cell, "value", long(i));
        for (int k = 0; k < components; ++k) {
            // The entries are packed one colour after the other. With three components, green of
            // entry 2 is value 2 * 3 + 1 = 7, at byte 7 for narrow values and at byte 14 for
            // 16-bit ones. The copy with memcpy needs no alignment of the map.
            const size_t at = size_t(i) * size_t(components) + size_t(k);
            long v = 0;
            if (wide) {
                uint16_t w = 0;
                std::memcpy(&w, static_cast<const char*>(map->entries) + 2 * at, 2);
                v = w;
            } else {
                v = static_cast<const unsigned char*>(map->entries)[at];
            }
            d.setAttribute(cell, kNames[k], v);
        }
    }
}

void extentToXML(ZelXMLDocument& d, DOMElement* parent, const ZE_ENVELOPE& e, long columns,
                 long rows) {
    DOMElement* sri = d.appendChild(parent, "spatialReferenceInfo");
    d.appendChild(sri, "isReferenced", true);
    d.appendChild(sri, "isRectified", true);
    d.appendChild(sri, "SRID", 0L);
    // The extent is measured between the centres of the outer cells, as the CENTER location says,
    // so there is one step fewer than there are cells. processMetadata uses the same count when it
    // rebuilds the extent.
    const double c = double(columns - 1), r = double(rows - 1);
    DOMElement* x = d.appendChild(sri, "spatialResolution");
    d.setAttribute(x, "dimensionType", "X");
    d.appendChild(x, "resolution", (e.maxx - e.minx) / c);
    DOMElement* y = d.appendChild(sri, "spatialResolution");
    d.setAttribute(y, "dimensionType", "Y");
    d.appendChild(y, "resolution", (e.maxy - e.miny) / r);
    d.appendChild(sri, "modelCoordinateLocation", "CENTER");
    d.appendChild(sri, "modelType", "FunctionalFitting");
    DOMElement* model = d.appendChild(sri, "polynomialModel");
    for (const char* a : {"rowOff", "columnOff", "xOff", "yOff", "zOff"})
        d.setAttribute(model, a, 0.0);
    for (const char* a : {"rowScale", "columnScale", "xScale", "yScale", "zScale"})
        d.setAttribute(model, a, 1.0);
    auto polynomial = [&](const char* name, long vars, long order, const double* k, long count) {
        DOMElement* p = d.appendChild(model, name);
        d.setAttribute(p, "pType", 1L);
        d.setAttribute(p, "nVars", vars);
        d.setAttribute(p, "order", order);
        d.setAttribute(p, "nCoefficients", count);
        d.appendChild(p, "polynomialCoefficients", k, count);
    };
    // Row as a function of y: 0 at maxy and r at miny. With r = 100, maxy = 500 and miny = 300 the
    // coefficients are 250, 0 and -0.5, so y = 500 gives row 0 and y = 300 gives row 100.
    const double p[3] = {r * e.maxy / (e.maxy - e.miny), 0.0, -r / (e.maxy - e.miny)};
    const double one[1] = {1.0};
    // Column as a function of x: 0 at minx and c at maxx. With c = 100, minx = 1000 and maxx =
    // 1200 the coefficients are -500, 0.5 and 0, and -q[0] / q[1] gives processMetadata the 1000
    // back.
    const double q[3] = {-c * e.minx / (e.maxx - e.minx), c / (e.maxx - e.minx), 0.0};
    polynomial("pPolynomial", 2, 1, p, 3);
    // The denominators are the constant 1, so row and column are the plain linear forms of the p
    // and r polynomials. Only those two are read back by the metadata queries.
    polynomial("qPolynomial", 0, 0, one, 1);
    polynomial("rPolynomial", 2, 1, q, 3);
    polynomial("sPolynomial", 0, 0, one, 1);
}

// The metadata document of a raster of `bands` bands like `band`.
std::string metadataText(const ZE_RASTERATTR& attr, const ZE_RASBANDINFO& band,
                         const ZE_RASBAND_COLORMAP* colormap) {
    const long bands = attr.bands;
    const uint32_t types = uint32_t(band.values[ZE_RASBAND_TYPES]);
    const bool withColormap = (uint32_t(band.values[ZE_RASBAND_FLAGS]) & 0x2000) != 0;
    const long rasterType = bands == 1 ? 20001 : 21001;
    // Pixel interleaving is written for exactly three bands, since the reader accepts a band block
    // size above 1 only for that case. The two bits tested are those processMetadata sets with
    // 256.
    const bool bip = bands == 3 && ((types >> 8) & 3) == 1;
    const long width = band.values[ZE_RASBAND_WIDTH], height = band.values[ZE_RASBAND_HEIGHT];
    const long bw = band.values[ZE_RASBAND_BLOCK_WIDTH], bh = band.values[ZE_RASBAND_BLOCK_HEIGHT];
    // The low 16 bits hold the compression code and the high 16 the signed quality; -1 as a whole
    // stands for no compression. 75 * 65536 + 5 = 4915205 is code 5 with quality 75.
    const int compression = int(attr.compression == -1 ? 0 : (attr.compression & 0xFFFF));
    const long quality = long(int16_t(uint32_t(attr.compression) >> 16));

    ZelXMLDocument d;
    DOMElement* root = d.appendChild(nullptr, "georasterMetadata");
    d.setAttribute(root, "xmlns", kNamespace);
    DOMElement* object = d.appendChild(root, "objectInfo");
    d.appendChild(object, "rasterType", rasterType);
    d.appendChild(object, "isBlank", false);
    // Default colours are written when there are three bands to show or a colour map to look them
    // up in. With a colour map on one band all three colours point to layer 1.
    if (bands > 2 || withColormap) {
        const bool rgb = bands > 2;
        d.appendChild(object, "defaultRed", 1L);
        d.appendChild(object, "defaultGreen", rgb ? 2L : 1L);
        d.appendChild(object, "defaultBlue", rgb ? 3L : 1L);
    }
    DOMElement* info = d.appendChild(root, "rasterInfo");
    d.appendChild(info, "cellRepresentation", "UNDEFINED");
    d.appendChild(info, "cellDepth", bitDepth(types >> 16));
    d.appendChild(info, "totalDimensions", bands == 1 ? 2L : 3L);
    const struct {
        const char* type;
        long size;
    } dims[3] = {{"ROW", height}, {"COLUMN", width}, {"BAND", bands}};
    // A single band raster has no BAND dimension at all. The three tests of bands > 1 below and
    // the totalDimensions above have to agree with this, and the reader takes the missing
    // dimension as one band.
    for (int i = 0; i < (bands > 1 ? 3 : 2); ++i) {
        DOMElement* dim = d.appendChild(info, "dimensionSize");
        d.setAttribute(dim, "type", dims[i].type);
        d.appendChild(dim, "size", dims[i].size);
    }
    DOMElement* ult = d.appendChild(info, "ULTCoordinate");
    d.appendChild(ult, "row", 0L);
    d.appendChild(ult, "column", 0L);
    if (bands > 1)
        d.appendChild(ult, "band", 0L);
    DOMElement* blocking = d.appendChild(info, "blocking");
    d.appendChild(blocking, "type", "REGULAR");
    // Rounds up, so a partly filled last block counts: 1000 rows in blocks of 256 make (1000 +
    // 255) / 256 = 4. A block size of 0 writes 0 and avoids the division.
    d.appendChild(blocking, "totalRowBlocks", bh > 0 ? (height + bh - 1) / bh : 0L);
    d.appendChild(blocking, "totalColumnBlocks", bw > 0 ? (width + bw - 1) / bw : 0L);
    if (bands > 1)
        d.appendChild(blocking, "totalBandBlocks", bip ? 1L : bands);
    d.appendChild(blocking, "rowBlockSize", bh);
    d.appendChild(blocking, "columnBlockSize", bw);
    if (bands > 1)
        d.appendChild(blocking, "bandBlockSize", bip ? 3L : 1L);
    d.appendChild(info, "interleaving", bip ? "BIP" : "BSQ");
    d.appendChild(d.appendChild(info, "pyramid"), "type", "NONE");
    DOMElement* comp = d.appendChild(info, "compression");
    d.appendChild(comp, "type", compressionName(compression));
    // Only the JPEG codes carry a quality. One left at 0 is written as 75.
    if (compression == 2 || compression == 5 || compression == 6)
        d.appendChild(comp, "quality", quality != 0 ? quality : 75L);
    const ZE_ENVELOPE& e = band.envelope;
    // Leaves out the spatial reference for the inverted extent that marks a raster without one.
    // The comparison also fails for NaN, so such an extent writes nothing.
    if (e.minx <= e.maxx && e.miny <= e.maxy)
        extentToXML(d, root, e, width, height);
    DOMElement* layer = d.appendChild(root, "layerInfo");
    d.appendChild(layer, "layerDimension", "BAND");
    colormapToXML(d, layer, colormap);
    d.setWriterFeature(ZelXMLDocument::declarationFeature(), false);
    void* text = nullptr;
    long length = 0;
    d.getXMLText(&text, &length);
    // The text is copied into a string here, while the document that produced it still exists.
    return std::string(static_cast<const char*>(text), size_t(length));
}

// Builds the document and fills the stream's object with the raster's type, extent, data table, id
// and metadata. The object is sent later, by db_geor_bind_row for a row or by
// db_geor_write_version_object for a version.
void prepareMetadata(_DB_StreamRecord* s, const ZE_RASTERATTR& attr, const ZE_RASBANDINFO& band) {
    DB_RasterStream& r = *db_raster_stream(s);
    DB_GeorState& g = stateOf(s);
    DB_SDA_DEF* sda = &s->raster_sda[DB_RASTER_SDA_TILE_INSERT];
    _DB_ConnectionRecord* conn = s->conn;
    ZE_RASBAND_COLORMAP* colormap =
        attr.colormap != nullptr && attr.colormap_length > 0
            ? ZES_rasterband_colormap_deserialize(attr.colormap, attr.colormap_length)
            : nullptr;
    std::string text;
    try {
        text = metadataText(attr, band, colormap);
    } catch (const ZelXMLError&) {
        ZES_rasterband_colormap_free(colormap);
        ZES_print_zelerr(conn->error_log, 0, "\nError: %s\n       %s failed\n",
                         "db_geor_prepare_metadata()", "ZelXMLDocument");
        throw int(ZE_FAILURE);
    }
    ZES_rasterband_colormap_free(colormap);
    if (g.value == nullptr)
        g.value = newObject(conn, g, sda);
    auto* v = static_cast<SDO_GEORASTER_TYPE*>(g.value);
    auto* ind = static_cast<SDO_GEORASTER_ind*>(indicatorOf(conn, g.value, sda));
    const int32_t bands = attr.bands;
    // The raster data table: the stream's tile table without its owner.
    if (r.tile_table_name[0] == 0)
        db_make_sdo_raster_table_name(conn, s, s->rastercolumn_id, r.tile_table_name);
    // The object's data table field takes the bare name, so the owner is cut off at the first dot:
    // ZEL.RDT_5 is stored as RDT_5. currentDataTable puts the column's owner in front again when
    // the object is read.
    const WCHAR* dot = ZES_wstrchr(r.tile_table_name, u'.');
    const std::string table =
        oradrv::toUtf8(std::u16string(dot != nullptr ? dot + 1 : r.tile_table_name));
    const int ordinates[4] = {0, 0, int(band.values[ZE_RASBAND_WIDTH]),
                              int(band.values[ZE_RASBAND_HEIGHT])};
    const int elemInfo[3] = {1, 1003, 3};
    SDO_GEOMETRY_TYPE* extent = v->spatialExtent;
    // The chain stops at the first call that fails. The raster type must be the one metadataText
    // writes for the same band count. The two collections are trimmed before they are appended to
    // because the object is reused; otherwise the second row's extent would follow the first's.
    if (db_oci_NUMBER_from_int(conn, bands == 1 ? 20001 : 21001, OCI_NUMBER_SIGNED,
                               &v->rasterType) != 0 ||
        db_oci_NUMBER_from_int(conn, 2003, OCI_NUMBER_SIGNED, &extent->sdo_gtype) != 0 ||
        db_oci_trim_elements(conn, extent->sdo_elem_info) != 0 ||
        db_oci_collection_append_int_array(conn, elemInfo, 3, extent->sdo_elem_info) != 0 ||
        db_oci_trim_elements(conn, extent->sdo_ordinates) != 0 ||
        db_oci_collection_append_int_array(conn, ordinates, 4, extent->sdo_ordinates) != 0 ||
        db_oci_STRING_from_text(conn, table.c_str(), &v->rasterDataTable) != 0 ||
        db_oci_NUMBER_from_int(conn, int(band.raster_id), OCI_NUMBER_SIGNED, &v->rasterID) != 0 ||
        (db_oci_xml_db_available() &&
         db_oci_geor_set_metadata(conn, g.value, text.data(), text.size()) != 0))
        throwStatement(sda, DB_ERR_DBMS);
    // The indicators are separate from the values. A field filled above but still marked NULL
    // would reach the database as NULL, so each one set is marked here.
    ind->_atomic = ind->rasterType = ind->rasterDataTable = ind->rasterID = OCI_IND_NOTNULL;
    // Without the client's XML DB support the document stays in the
    // stream's buffer, not in the object.
    ind->metadata = db_oci_xml_db_available() ? OCI_IND_NOTNULL : OCI_IND_NULL;
    g.metadata_text = text;
    // The object now has a raster id that no version has taken yet, so
    // db_geor_write_version_object uses it as it is and makes no copy.
    g.written = false;
    ind->spatialExtent._atomic = ind->spatialExtent.sdo_gtype = OCI_IND_NOTNULL;
    ind->spatialExtent.sdo_srid = OCI_IND_NULL;
    ind->spatialExtent.sdo_point._atomic = OCI_IND_NULL;
    ind->spatialExtent.sdo_elem_info = ind->spatialExtent.sdo_ordinates = OCI_IND_NOTNULL;
    // Comes last, after the fields and their indicators are complete. It permits one bind of the
    // object and is cleared by it.
    g.prepared = true;
}

} // namespace

// ---- Entry points ----------------------------------------------------------------------

bool db_geor_query_is_raster(const _DB_StreamRecord* s, int32_t position) {
    // The position is checked against the column count before either array is read. Both the
    // declared raster type and the fetched object type must match, since a raster column may also
    // be fetched in another form.
    return s != nullptr && position >= 0 && position < s->column_def_count &&
           s->column_defs != nullptr && s->column_defs[position].zel_type == ZE_RASTER_TYPE &&
           s->column_types != nullptr && s->column_types[position] == oradrv::ext::NTY;
}

int db_geor_query_define(_DB_StreamRecord* s, DB_SDA_DEF* sda, int32_t position) {
    if (s == nullptr || sda == nullptr)
        return ZE_INVALID_POINTER;
    return onStream(s, "db_init_georaster_array()", [&] {
        DB_GeorState& g = stateOf(s);
        // At least one row, so that the first call creates an object and thereby loads g.tdo,
        // which the define below uses without a check.
        const size_t rows = size_t(std::max(1, s->array_rows));
        // Existing objects are kept when the array is defined again, and only the missing ones are
        // created. Growing can move the vectors' storage, so the define has to follow the loop.
        while (g.objects.size() < rows) {
            void* object = newObject(s->conn, g, sda);
            g.objects.push_back(object);
            g.inds.push_back(indicatorOf(s->conn, object, sda));
        }
        g.position = position;
        // Positions in the define count from 1, the stream's columns from 0.
        check(sda, db_sda_define_object_by_pos(sda, position + 1, g.tdo, g.objects.data(),
                                               kObjectCode, g.inds.data()));
    });
}

int db_geor_row_raster_id(_DB_StreamRecord* s, int32_t row, int32_t* id) {
    *id = 0;
    // Returns 1 with id 0 when there is no raster to name: no raster state, a row outside the
    // array, a NULL object or an id that doesn't convert. The stream's error isn't set, so the
    // caller decides what that means.
    DB_RasterStream* r = s->raster_state;
    if (r == nullptr || r->geor == nullptr || row < 0 || size_t(row) >= r->geor->objects.size())
        return 1;
    DB_GeorState& g = *r->geor;
    if (objectNull(g.inds[size_t(row)]))
        return 1;
    int value = 0;
    if (db_oci_NUMBER_to_int(s->conn,
                             &static_cast<SDO_GEORASTER_TYPE*>(g.objects[size_t(row)])->rasterID,
                             OCI_NUMBER_SIGNED, &value) != 0)
        return 1;
    *id = value;
    return 0;
}

int db_geor_collect_bands(_DB_StreamRecord* s) {
    if (s == nullptr || s->conn == nullptr)
        return ZE_INVALID_POINTER;
    return onStream(s, "RasterBandQuery::getBands()", [&] { collect(s); });
}

int db_geor_init_tile_query(_DB_StreamRecord* s) {
    DB_RasterStream* r = db_raster_stream(s);
    if (r == nullptr)
        return DB_ERR_NO_MEMORY;
    // The statement text depends on the bands, the envelope and the interleave of the constraint,
    // so the constraint has to be set before this call.
    if (!r->constraint_set)
        return ZE_INVALID_POINTER;
    return onStream(s, "RasterTileQuery::initialize()", [&] { tileQuery(s, *r); });
}

void db_geor_tile_of_row(_DB_StreamRecord* s, int32_t k, DB_RASTER_TILE* tile) {
    // Describes row k of the last fetch without copying: the tile's data points into the stream's
    // buffer and is overwritten by the next fetch. The raster state must exist and k must lie
    // within the rows fetched.
    const DB_TILE_ARRAY& a = s->raster_state->tile_array;
    int count = 0;
    const ZE_RASBANDINFO* bands = nullptr;
    db_raster_current_row_bands(s, &count, &bands);
    // The data table counts band blocks from 0 and the band records count bands from 1. Block 0 is
    // handed out as band 1; db_geor_pixel_query subtracts the 1 again.
    tile->band_id = a.band_ids[k] + 1;
    tile->level = a.levels[k];
    tile->row = a.rows[k];
    tile->column = a.columns[k];
    // A block longer than its slot was read in part: refused, not cut.
    if (a.cut_codes != nullptr && a.cut_codes[k] == 1406)
        refuseLongTile(s, 0, a.slot_size, "DB_stream_fetch_tile()");
    tile->length = LONG(a.stored_lengths[k]);
    // All bands of a raster share pixel type and block size, so the first record serves whatever
    // band the tile belongs to. Without records both fields are 0.
    tile->band_types = count > 0 ? bands[0].values[ZE_RASBAND_TYPES] : 0;
    tile->pixel_count = count > 0 ? bands[0].values[ZE_RASBAND_BLOCK_WIDTH] *
                                        bands[0].values[ZE_RASBAND_BLOCK_HEIGHT]
                                  : 0;
    // The slots have a fixed size, whatever the length of the blocks in them: with slots of 8192
    // bytes row 3 starts at byte 24576 of the data.
    tile->data = a.data + size_t(k) * size_t(a.slot_size);
}

int db_geor_pixel_query(_DB_StreamRecord* s, LONG raster_id, LONG band, LONG level,
                        int32_t min_column, int32_t min_row, int32_t max_column, int32_t max_row,
                        LONG max_tile_bytes) {
    DB_RasterStream* r = db_raster_stream(s);
    if (r == nullptr)
        return DB_ERR_NO_MEMORY;
    // The values are stored in the stream's state and not in locals because the statement is bound
    // to their addresses. Setting them is all a later call needs before the prepared statement is
    // executed again.
    r->raster_id = raster_id;
    r->pixel_band = band - 1;
    r->pixel_level = level;
    r->pixel_min_column = min_column;
    r->pixel_max_column = max_column;
    r->pixel_min_row = min_row;
    r->pixel_max_row = max_row;
    return onStream(s, "DB_stream_query_pixel_data()", [&] {
        DB_SDA_DEF* sda = georIoTileSlot(s);
        DB_TILE_ARRAY& a = r->tile_array;
        auto outputBind = [&] {
            a.slot_size = max_tile_bytes;
            // The 16 extra bytes a row are four arrays of 4 bytes: rows, columns, stored lengths
            // and cut codes. With n rows they start at 0, 4n, 8n and 12n, and the data at 16n.
            initTileArray(*r, int64_t(max_tile_bytes) + 16);
            const size_t n = size_t(a.capacity);
            a.rows = reinterpret_cast<int32_t*>(a.buffer);
            a.columns = reinterpret_cast<int32_t*>(a.buffer + 4 * n);
            // The stored lengths (4 bytes reserved a row), for blocks kept
            // compressed, and the fetch codes (4 bytes reserved a row).
            a.lengths = nullptr;
            a.stored_lengths = reinterpret_cast<uint32_t*>(a.buffer + 8 * n);
            a.cut_codes = reinterpret_cast<uint16_t*>(a.buffer + 12 * n);
            a.data = a.buffer + 16 * n;
            defineInt(sda, 1, a.rows);
            defineInt(sda, 2, a.columns);
            check(sda, db_sda_define_by_pos_wide(sda, 3, a.data, a.slot_size, oradrv::ext::LBI,
                                                 nullptr, a.stored_lengths, a.cut_codes));
        };
        // A prepared statement keeps its text and binds. Its slots only grow: after a call with
        // 8192 bytes, one with 4096 keeps the larger slots and just resets the fetch counters, so
        // that rows of the query before aren't handed out.
        if (slotPrepared(sda)) {
            if (a.slot_size < max_tile_bytes)
                outputBind();
            else
                a.fetched = a.consumed = a.end_status = 0;
            return;
        }
        db_make_sdo_raster_table_name(s->conn, s, s->rastercolumn_id, r->tile_table_name);
        ZelSQLString sql;
        sql.add("SELECT rowBlockNumber, columnBlockNumber, rasterBlock FROM ")
            .add(r->tile_table_name)
            .add(" ")
            .line();
        sql.add("WHERE ").line();
        sql.add("rasterID = :raster_id ").line();
        sql.add("AND pyramidLevel = :rrd_factor ").line();
        sql.add("AND bandBlockNumber = :rasterband_id ").line();
        sql.add("AND rowBlockNumber >= :miny AND rowBlockNumber <= :maxy ").line();
        sql.add("AND columnBlockNumber >= :minx ").line();
        sql.add("AND columnBlockNumber <= :maxx");
        // Seven placeholders and three columns, as the text above has them. Adding a condition
        // means changing the count, the text and the binds together.
        prepareSlot(sda, 7, 3, sql.c_str());
        bindInt(sda, ":raster_id", &r->raster_id);
        bindInt(sda, ":rasterband_id", &r->pixel_band);
        bindInt(sda, ":rrd_factor", &r->pixel_level);
        bindInt(sda, ":miny", &r->pixel_min_row);
        bindInt(sda, ":maxy", &r->pixel_max_row);
        bindInt(sda, ":minx", &r->pixel_min_column);
        bindInt(sda, ":maxx", &r->pixel_max_column);
        outputBind();
    });
}

int db_geor_prepare_metadata(_DB_StreamRecord* stream, const ZE_RASTERATTR* attr,
                             const ZE_RASBANDINFO* band) {
    if (stream == nullptr || stream->conn == nullptr || attr == nullptr || band == nullptr)
        return ZE_INVALID_POINTER;
    return onStream(stream, "db_geor_prepare_metadata ()",
                    [&] { prepareMetadata(stream, *attr, *band); });
}

int db_geor_bind_row(_DB_StreamRecord* s, DB_SDA_DEF* sda, const int16_t* indicators, bool update) {
    // Answers 0 when there is nothing to bind, so the caller can use it on any stream. The loop
    // below binds the first raster column and returns from there.
    if (s == nullptr || s->raster_storage != 2 || s->values == nullptr || sda == nullptr)
        return 0;
    const DB_ValueArea* a = s->values;
    for (int32_t i = 0; i < a->columns; ++i) {
        if (a->defs[i].zel_type != ZE_RASTER_TYPE)
            continue;
        char name[16];
        // An update names its columns' placeholders in order, an insert
        // without its large values.
        const int rc = update ? (std::snprintf(name, sizeof name, ":a%d", int(i + 1)), 0)
                              : db_insert_placeholder(s, i, name, sizeof name);
        if (rc != 0)
            return rc;
        return onStream(s, "db_geor_prepare_metadata ()", [&] {
            DB_GeorState& g = stateOf(s);
            // The NULL object is created even for a row that has a raster. This way g.tdo is
            // loaded before the bind in either case.
            if (g.nil == nullptr)
                g.nil = newObject(s->conn, g, sda);
            // The prepared object is used only when the row's indicator says that its raster is
            // given. Otherwise the NULL object is bound, even if a raster was prepared.
            const bool value = g.prepared && indicators != nullptr && indicators[i] == 2;
            void* object = value ? g.value : g.nil;
            void* ind = indicatorOf(s->conn, object, sda);
            // A prepared raster serves one bind, so the next row can't take the same raster id by
            // accident. bound_value remembers the choice for db_geor_rebind_row.
            g.prepared = false;
            g.bound_value = value;
            check(sda, db_sda_bind_object_by_name(sda, name, g.tdo, &object, kObjectCode, &ind));
        });
    }
    return 0;
}

void db_geor_rebind_row(_DB_StreamRecord* s) {
    DB_RasterStream* r = s != nullptr ? db_raster_stream(s) : nullptr;
    // Makes the object available again when the same row has to be bound a second time. It does
    // nothing if the last bind took the NULL object, so a row without a raster doesn't gain one.
    if (r != nullptr && r->geor != nullptr && r->geor->bound_value)
        r->geor->prepared = true;
}

int db_geor_max_raster_id(_DB_ConnectionRecord* conn, LONG rastercolumn_id, int32_t* id) {
    *id = 0;
    WCHAR owner[DB_NAME_OUT_UNITS] = {0}, table[DB_NAME_OUT_UNITS] = {0},
          column[DB_NAME_OUT_UNITS] = {0};
    int rc = db_rastercolumn_read_names(conn, rastercolumn_id, owner, table, column);
    if (rc != 0)
        return rc;
    ZelSQLString sql;
    // The alias is needed because Oracle reaches an attribute of an object column only through a
    // table alias.
    sql.add("SELECT MAX(zel__.").add(column).add(".rasterid) FROM ").add(owner).add(".");
    sql.add(table).add(" zel__");
    // The rasters of the column's other rows (those of a multiversioned
    // table's adds table, and those a mosaic keeps set aside) hold blocks
    // of the raster data table: no new raster may take their ids.
    WCHAR rdt[260] = {0};
    db_make_sdo_raster_table_name(conn, nullptr, rastercolumn_id, rdt);
    ZelSQLString blocks;
    // The absolute value lets blocks kept under a negative id count too. If the rows go up to 40
    // and the table has blocks under -57, the result is 57.
    blocks.add("SELECT MAX(ABS(rasterId)) FROM ").add(rdt);
    try {
        for (const ZelSQLString* q : {&sql, &blocks}) {
            ZelCursor st(conn);
            int16_t ind = 0;
            int32_t got = 0;
            prepareSlot(st.descriptor(), 0, 1, q->c_str());
            defineInt(st.descriptor(), 1, &got, &ind);
            // MAX over no rows still returns one row, holding NULL, so an empty table leaves the 0
            // set at the start. The larger of the two results stays. On failure id may hold the
            // first query's result, so the return code has to be checked first.
            if (executeSlot(st.descriptor(), 1, false) != 1403 && ind != -1 && got > *id)
                *id = got;
        }
    } catch (const ZelOCIError& e) {
        dberr(conn, e.error);
        rc = e.code;
    } catch (int code) {
        rc = code;
    }
    return rc;
}

std::u16string db_raster_id_of_column(const WCHAR* column, int32_t mask) {
    std::u16string out = column;
    // The object itself can't stand for a raster id in a query, so its attribute is named: column
    // IMAGE becomes IMAGE.RASTERID. For the other storage kinds the column is returned unchanged.
    if (db_raster_storage_kind(mask) == DB_RASTER_GEORASTER)
        out += u".RASTERID";
    return out;
}

int db_geor_write_version_object(_DB_StreamRecord* s, const WCHAR* adds, const WCHAR* column,
                                 const WCHAR* rowid_column, int32_t row, int64_t state,
                                 bool value) {
    if (s == nullptr || s->conn == nullptr || adds == nullptr || column == nullptr ||
        rowid_column == nullptr)
        return ZE_INVALID_POINTER;
    // Sets the raster of one row in the adds table, found by its row id and state. With value
    // false the column becomes NULL, whatever was prepared before.
    return onStream(s, "db_geor_write_version_object()", [&] {
        DB_GeorState& g = stateOf(s);
        // The next version an update writes takes its own copy of the
        // raster the version before it took.
        if (value && !g.prepared && g.written && g.value != nullptr) {
            const int rc = db_geor_copy_for_next_row(s);
            if (rc != 0)
                throw rc;
        }
        // A version that should get a raster fails here when none was prepared and none was
        // written before to copy from.
        if (value && (!g.prepared || g.value == nullptr))
            throw int(DB_GEOR_NO_RASTER);
        ZelSQLString sql;
        sql.add("UPDATE ").add(adds).add(" SET ").add(column).add(" = :geor WHERE ");
        sql.add(rowid_column).add(" = :row_id AND ZEL_STATE_ID = :state_id");
        ZelCursor st(s->conn);
        DB_SDA_DEF* sda = st.descriptor();
        prepareSlot(sda, 3, 0, sql.c_str());
        int32_t bound = row;
        uint8_t at[DB_VARNUM_SLOT] = {0};
        // The state id has 64 bits, more than the integer binds used for the other values, so it
        // is bound as an Oracle number.
        db_int64_to_varnumber(state, at);
        bindInt(sda, ":row_id", &bound);
        check(sda, db_sda_bind_by_name(sda, ":state_id", at, DB_VARNUM_SLOT, oradrv::ext::VNU,
                                       nullptr, nullptr));
        if (g.nil == nullptr)
            g.nil = newObject(s->conn, g, sda);
        // The bind receives the addresses of these two locals, so they have to live until
        // executeSlot has run below.
        void* object = value ? g.value : g.nil;
        void* ind = indicatorOf(s->conn, object, sda);
        check(sda, db_sda_bind_object_by_name(sda, ":geor", g.tdo, &object, kObjectCode, &ind));
        g.prepared = false;
        executeSlot(sda, 1, false);
        // An UPDATE without a matching row is no error to the database, so the row count is
        // checked. written is then not set, since no version holds the raster.
        if (db_sda_get_rpc(sda) == 0)
            throw int(DB_NO_ROWS_UPDATED);
        g.written = g.written || value;
    });
}

void db_geor_state_free(_DB_ConnectionRecord* conn, DB_RasterStream* r) {
    if (r == nullptr || r->geor == nullptr)
        return;
    DB_GeorState* g = r->geor;
    // Needs the connection the objects were created on, so it has to run before that one is
    // closed. The indicators in inds are parts of these objects and aren't freed separately.
    for (void* object : g->objects)
        db_oci_free_object(conn, object);
    if (g->value != nullptr)
        db_oci_free_object(conn, g->value);
    if (g->nil != nullptr)
        db_oci_free_object(conn, g->nil);
    delete g;
    // Cleared so that a second call returns at once and stateOf can create a new state later.
    r->geor = nullptr;
}

// ---- Pyramids ---------------------------------------------------------------------------

namespace {

// The whole part of log2(size / block size); 0 when the block is at least
// the size.
int32_t levelOf(int32_t size, int32_t block) {
    if (block <= 0 || block >= size)
        return 0;
    // The cast cuts the fraction, since a level below one block is not wanted. 4096 cells in
    // blocks of 256 give 4; 1000 cells give log2(3.9), which is cut to 1.
    return int32_t(std::log(double(size) / double(block)) / std::log(2.0));
}

// Runs a read of the rows the condition selects; a condition that names a
// column the table lacks (an attribute of the layer's shapes, SHAPE.AREA)
// is read once more with the attributes reached as the table's delete
// reaches them. Not for a condition with a row's key.
template <class Read>
void byShapeAttributes(_DB_StreamRecord* stream, const ZE_RASCOLINFO& rascol,
                       const std::u16string& where, bool keyed, Read read) {
    try {
        // The read may run twice, so the callable must leave nothing behind when it fails on an
        // unknown column, or must replace its results on the second run.
        read(where);
    } catch (const ZelOCIError& e) {
        WCHAR target[DB_EDIT_TARGET_UNITS] = {0};
        DB_table_make_name(stream->conn, rascol.owner, rascol.table, target);
        std::u16string reached;
        // 904 is Oracle's error for an invalid identifier. Other errors, a condition with a row's
        // key and a condition that can't be rewritten all lead to the original exception being
        // thrown on.
        if (e.error.code != 904 || keyed ||
            !db_delete_shape_attributes_clause(stream, rascol.owner, target, where.c_str(),
                                               &reached))
            throw;
        // The failure of the first read was recorded in the stream and the connection. It is
        // cleared before the second, so that a success doesn't leave an old error for the caller
        // to find.
        DB_stream_clear_xerr(stream);
        db_clear_zel_error(stream->conn);
        read(reached);
    }
}

// The source of a raster query: the table under the alias t when the
// condition names its columns by that alias and no row's key is bound, else
// the column of the rows the condition selects.
void addRasterSource(ZelSQLString& sql, const WCHAR* column, const std::u16string& table,
                     const std::u16string& where, bool keyed) {
    // Only the first two characters decide, so a condition meant for the alias must start with it.
    // In the other form the condition is evaluated inside the subquery, where it can name the
    // table's columns directly, and the alias t is given to the result, so the selected
    // expressions work in both.
    if (!keyed && where.compare(0, 2, u"t.") == 0)
        sql.add("FROM ").add(table.c_str()).add(" t WHERE ").add(where.c_str());
    else
        sql.add("FROM (SELECT ")
            .add(column)
            .add(" FROM ")
            .add(table.c_str())
            .add(" WHERE ")
            .add(where.c_str())
            .add(") t");
}

// The raster's columns, rows, column and row block sizes, through the
// metadata of the row(s) the condition selects (the row's key bound when
// one is given): 0, -235 for no row, or the failure.
void dimension(_DB_StreamRecord* s, const ZE_RASCOLINFO& rascol, const std::u16string& table,
               const std::u16string& where, const STREAM_ROW* row, bool with_params, int32_t* out) {
    const WCHAR* c = rascol.column;
    // The order fixes what the caller finds in out: columns, rows, column block, row block.
    // DB_geor_update_pyramid pairs entry 0 with 2 and entry 1 with 3.
    const int values[4] = {kColumns, kRows, kColumnBlock, kRowBlock};
    ZelSQLString sql;
    sql.add("SELECT ");
    for (int i = 0; i < 4; ++i)
        sql.add("TO_NUMBER(EXTRACTVALUE(t.")
            .add(c)
            .add(".metadata, ")
            .add(kXpathValue[values[i]])
            .add(", ")
            .add(kNamespaceArg)
            .add(i < 3 ? ")), " : ")) ");
    addRasterSource(sql, c, table, where, row != nullptr);
    ZelCursor st(s->conn);
    DB_SDA_DEF& sda = *st.descriptor();
    int32_t key = 0;
    // One bind is reserved for the row's key, and the stream's parameters are counted only when
    // they are going to be bound.
    prepareSlot(&sda, with_params ? 1 + s->param_count : 1, 4, sql.c_str());
    for (int i = 0; i < 4; ++i)
        defineInt(&sda, i + 1, &out[i]);
    if (with_params) {
        const int rc = db_stream_set_parameter_values(s, &sda);
        if (rc != 0)
            throw int(rc);
    }
    bindRowKey(&sda, row, &key);
    if (executeSlot(&sda, 1, false) == 1403)
        throw int(DB_GEOR_NO_RASTER);
}

std::vector<int32_t> rasterIdsWhere(_DB_StreamRecord* stream, const WCHAR* c,
                                    const std::u16string& table, const std::u16string& where,
                                    const STREAM_ROW* keyed, bool with_params);

} // namespace

int DB_geor_update_pyramid(_DB_StreamRecord* stream, const ZE_REGINFO* registration,
                           const STREAM_ROW* row, const ZE_RASCOLINFO* rascol,
                           const ZE_RASTERATTR* attr, int by_row) {
    if (stream == nullptr || stream->conn == nullptr || rascol == nullptr || attr == nullptr)
        return ZE_INVALID_POINTER;
    if (registration != nullptr && registration->id > 0 &&
        (registration->flags & DB_REG_MULTIVERSION) != 0)
        return DB_GEOR_MULTIVERSION;
    const std::u16string table = std::u16string(rascol->owner) + u"." + rascol->table;
    const DB_EditStream* e = stream->edit;
    const std::u16string where = e != nullptr && e->where != nullptr ? e->where : u"";
    const STREAM_ROW* keyed = by_row ? row : nullptr;
    const WCHAR* c = rascol->column;
    // The pyramid of the row the condition selects, built or removed in one
    // block; with_params: the stream's parameters bound; in_block: the
    // condition as the block writes it under the alias t (else cond).
    auto update = [&](const std::u16string& cond, bool with_params, const WCHAR* in_block) {
        std::string call;
        if (attr->max_level == 0) {
            call = "sdo_geor.deletePyramid (gr);";
        } else {
            int32_t level = attr->max_level;
            // Level -1 asks for as many levels as the raster allows. The side with fewer halvings
            // decides: 4096 columns and 1000 rows in blocks of 256 by 256 give min(4, 1) = 1.
            if (level == -1) {
                int32_t d[4] = {0, 0, 0, 0};
                dimension(stream, *rascol, table, cond, keyed, with_params, d);
                level = std::min(levelOf(d[0], d[2]), levelOf(d[1], d[3]));
            }
            static const char* const kMethods[] = {"NN", "BILINEAR", "CUBIC"};
            // Checked before the value is used as an index into the three method names. An
            // interpolation of 2 selects BILINEAR.
            if (attr->interpolation < 1 || attr->interpolation > 3)
                throw int(-66);
            char text[96];
            std::snprintf(text, sizeof text,
                          "sdo_geor.generatePyramid (gr, 'rLevel=%d, resampling=%s');", int(level),
                          kMethods[attr->interpolation - 1]);
            call = text;
        }
        // The block must declare the alias t exactly when its condition uses it. The condition
        // appears in the SELECT and again in the UPDATE, so both statements get the same alias.
        const char* alias =
            in_block != nullptr || (!by_row && cond.compare(0, 2, u"t.") == 0) ? "t " : "";
        const WCHAR* block_cond = in_block != nullptr ? in_block : cond.c_str();
        ZelSQLString sql;
        sql.add("DECLARE gr mdsys.sdo_georaster; ");
        sql.add("BEGIN SELECT ").add(c).add(" INTO gr FROM ").add(table.c_str());
        // FOR UPDATE holds the row from the read of the object until it is written back, so no
        // other session can change the raster while its pyramid is built. The SELECT INTO also
        // requires the condition to match one row only.
        sql.add(" ").add(alias).add("WHERE ").add(block_cond).add(" FOR UPDATE; ");
        sql.add(call.c_str()).add(" ");
        sql.add("UPDATE ").add(table.c_str());
        sql.add(" ").add(alias).add("SET ").add(c).add(" = gr WHERE ").add(block_cond);
        // The block commits, and with it whatever else the session has pending. A caller can't
        // undo the pyramid with a rollback.
        sql.add(" ; COMMIT; END;");
        ZelCursor st(stream->conn);
        DB_SDA_DEF& sda = *st.descriptor();
        prepareSlot(&sda, with_params ? 1 + stream->param_count : 1, 0, sql.c_str());
        if (with_params) {
            const int rc = db_stream_set_parameter_values(stream, &sda);
            if (rc != 0)
                throw int(rc);
        }
        int32_t key = 0;
        bindRowKey(&sda, keyed, &key);
        if (executeSlot(&sda, 1, false) == 1403)
            throw int(DB_GEOR_NO_RASTER);
    };
    return onStream(stream, "DB_geor_update_pyramid()", [&] {
        try {
            // First tries the condition as it was given. The block selects and locks rows of the
            // base table itself, so it can't use the subquery form that byShapeAttributes relies
            // on, and the fallback goes through raster ids.
            update(where, true, nullptr);
        } catch (const ZelOCIError& err) {
            // A condition on the layer's shapes' attributes (SHAPE.AREA)
            // that the table lacks: the rows' rasters found through the
            // layer's feature table, each row's pyramid updated by its
            // raster's id.
            WCHAR target[DB_EDIT_TARGET_UNITS] = {0};
            DB_table_make_name(stream->conn, rascol->owner, rascol->table, target);
            std::u16string reached;
            if (err.error.code != 904 || keyed != nullptr ||
                !db_delete_shape_attributes_clause(stream, rascol->owner, target, where.c_str(),
                                                   &reached))
                throw;
            DB_stream_clear_xerr(stream);
            db_clear_zel_error(stream->conn);
            const std::vector<int32_t> ids =
                rasterIdsWhere(stream, c, table, reached, nullptr, true);
            if (ids.empty())
                throw int(DB_GEOR_NO_RASTER);
            // Every raster gets a block of its own that commits by itself, so the rasters done
            // before a failure keep their new pyramids.
            for (const int32_t id : ids) {
                const std::string n = std::to_string(id);
                // For column IMAGE and id 42 the block's condition becomes (t.IMAGE).rasterid = 42
                // and the one for the dimension query t.IMAGE.rasterid = 42, the latter by
                // dropping the leading parenthesis from value. The id is written into the text, so
                // no parameters are bound.
                const std::u16string value = u").rasterid = " + std::u16string(n.begin(), n.end());
                const std::u16string in_block = u"(t." + std::u16string(c) + value;
                update(u"t." + std::u16string(c) + value.substr(1), false, in_block.c_str());
            }
        }
    });
}

namespace {

// The blocks of raster `from` (its level-0 blocks alone, or every level)
// copied under raster `to` in the column's raster data table.
void copyBlocks(_DB_ConnectionRecord* conn, LONG rastercolumn_id, int32_t from, int32_t to,
                bool every_level) {
    WCHAR rdt[260] = {0};
    db_make_sdo_raster_table_name(conn, nullptr, rastercolumn_id, rdt);
    ZelSQLString sql;
    sql.add("INSERT INTO ").add(rdt).add(" ").line();
    sql.add("(rasterId, pyramidLevel, bandBlockNumber, rowBlockNumber, columnBlockNumber, ");
    sql.add("blockMBR, rasterBlock) ").line();
    sql.add("SELECT :to_id, pyramidLevel, bandBlockNumber, rowBlockNumber, columnBlockNumber, ");
    sql.add("blockMBR, rasterBlock FROM ").add(rdt).line();
    // Level 0 alone is enough for a raster that is about to be edited. A raster that has to stay
    // as it is needs its pyramid levels as well.
    sql.add(" WHERE rasterId = :from_id AND pyramidLevel ").add(every_level ? ">= 0" : "= 0");
    ZelCursor st(conn);
    int32_t ids[2] = {to, from};
    prepareSlot(st.descriptor(), 2, 0, sql.c_str());
    bindInt(st.descriptor(), ":to_id", &ids[0]);
    bindInt(st.descriptor(), ":from_id", &ids[1]);
    // Nothing is committed here; that is left to the callers, so the blocks and the rows that
    // refer to them can be kept or undone together. A source without blocks copies nothing and is
    // no error.
    executeSlot(st.descriptor(), 1, false);
}

// A raster id no raster of the column has yet.
int32_t newRasterId(_DB_ConnectionRecord* conn, LONG rastercolumn_id) {
    int32_t max = 0;
    const int rc = db_geor_max_raster_id(conn, rastercolumn_id, &max);
    if (rc != 0)
        throw int(rc);
    // Tested before the addition, which would overflow at the largest 32-bit id.
    if (max >= 0x7fffffff)
        throw int(-237); // "Maximum raster number exceeded"
    return max + 1;
}

// A base row's raster that versions in the adds table hold too: those
// versions take a copy of it (every level, under a new raster id), so that
// the base row's raster is its own to edit in place.
void giveVersionsACopy(_DB_StreamRecord* s, const ZE_REGINFO& reg, const ZE_RASCOLINFO& rascol,
                       int32_t id) {
    _DB_ConnectionRecord* conn = s->conn;
    WCHAR adds[DB_NAME_OUT_UNITS] = {0};
    db_make_adds_table_name(int(reg.id), reg.owner, adds);
    const WCHAR* c = rascol.column;
    ZelSQLString held;
    // Counts the rows of the adds table that hold this raster. Usually there are none, and then
    // the copy of all its blocks is saved.
    held.add("SELECT COUNT(*) FROM ").add(adds).add(" zel__ WHERE zel__.").add(c);
    held.add(".rasterid = :raster_id");
    int32_t raster = id, users = 0;
    {
        ZelCursor st(conn);
        prepareSlot(st.descriptor(), 1, 1, held.c_str());
        bindInt(st.descriptor(), ":raster_id", &raster);
        defineInt(st.descriptor(), 1, &users);
        executeSlot(st.descriptor(), 1, false);
    }
    if (users == 0)
        return;
    // The blocks are copied before the rows are changed, so a row never names an id without
    // blocks. With base raster 12 held by two versions and 58 as the new id, both versions move to
    // 58 and share it, while the base row keeps 12.
    const int32_t copy = newRasterId(conn, rascol.id);
    copyBlocks(conn, rascol.id, id, copy, true);
    ZelSQLString moved;
    moved.add("UPDATE ").add(adds).add(" zel__ SET ").add(c).add(".rasterid = :copy_id ");
    moved.add("WHERE zel__.").add(c).add(".rasterid = :raster_id");
    int32_t to = copy;
    ZelCursor st(conn);
    prepareSlot(st.descriptor(), 2, 0, moved.c_str());
    bindInt(st.descriptor(), ":copy_id", &to);
    bindInt(st.descriptor(), ":raster_id", &raster);
    executeSlot(st.descriptor(), 1, false);
}

} // namespace

int DB_geor_query_update_raster(_DB_StreamRecord* stream, const ZE_REGINFO* registration,
                                const _DB_StateSelect* state, const STREAM_ROW* row,
                                const ZE_RASCOLINFO* rascol, int by_row, LONG* raster_id,
                                ZE_RASBANDINFO** bands, LONG* count) {
    if (stream == nullptr || stream->conn == nullptr || rascol == nullptr || raster_id == nullptr ||
        bands == nullptr || count == nullptr)
        return ZE_INVALID_POINTER;
    *raster_id = 0;
    *bands = nullptr;
    *count = 0;
    // Finds the raster an edit is going to change, makes sure that no other version shares it, and
    // returns its id with its band records. There are three cases: a version in a state gets a new
    // copy, a versioned base row gives its sharers a copy, and a plain row is used as it is.
    const bool versioned = registration != nullptr && registration->id > 0 &&
                           (registration->flags & DB_REG_MULTIVERSION) != 0;
    // Outside a state the base row is edited, its raster in place.
    const bool in_state = versioned && state != nullptr && state->source_state_id > 0;
    DB_RasterStream* r = db_raster_stream(stream);
    if (r == nullptr)
        return DB_ERR_NO_MEMORY;
    // Cleared first, so that an early return doesn't leave the raster of an earlier edit as the
    // target.
    r->mosaic_raster_id = 0;
    std::u16string table = std::u16string(rascol->owner) + u"." + rascol->table;
    const DB_EditStream* e = stream->edit;
    std::u16string where = e != nullptr && e->where != nullptr ? e->where : u"";
    const STREAM_ROW* keyed = by_row ? row : nullptr;
    if (in_state) {
        // The version the edit state sees: the base row or an adds row,
        // read by its row id (and state).
        int32_t version_row = 0;
        int64_t version = 0;
        const int vrc =
            db_vedit_update_version(stream, registration, state, row, &version_row, &version);
        if (vrc != 0)
            return vrc;
        if (version_row <= 0)
            return DB_GEOR_NO_RASTER;
        if (db_column_check_name(stream->conn, registration->rowid_column) != 0)
            return DB_ERR_NOT_IDENTIFIER;
        // Version 0 means that the state still sees the base row, so the table stays the base
        // table. Otherwise the row is in the adds table, where a row id alone may occur in several
        // states.
        if (version != 0) {
            WCHAR adds[DB_NAME_OUT_UNITS] = {0};
            db_make_adds_table_name(int(registration->id), registration->owner, adds);
            table = adds;
        }
        char key[96];
        if (version != 0)
            std::snprintf(key, sizeof key, " = %d AND ZEL_STATE_ID = %lld", int(version_row),
                          static_cast<long long>(version));
        else
            std::snprintf(key, sizeof key, " = %d", int(version_row));
        where = std::u16string(registration->rowid_column);
        for (const char* p = key; *p != 0; ++p)
            where += char16_t(*p);
        keyed = nullptr;
    }
    // An empty condition would select the whole table, so it is refused before any statement is
    // built.
    if (where.empty())
        return ZE_INVALID_POINTER;
    DB_RasterBandList list{};
    const int rc = onStream(stream, "DB_geor_query_update_raster()", [&] {
        const WCHAR* c = rascol->column;
        int32_t id = 0;
        // The row's raster and its bands; a condition that names the
        // shapes' attributes is read again with them reached.
        auto read = [&](const std::u16string& condition) {
            ZelSQLString sql;
            sql.add("SELECT ");
            addMetadataColumns(sql, c);
            sql.add(", t.").add(c).add(".rasterid ");
            // The versioned read's condition is whole: the stream's
            // parameters belong to the client's clause.
            addRasterSource(sql, c, table, condition, keyed != nullptr || in_state);
            ZelCursor st(stream->conn);
            DB_SDA_DEF& sda = *st.descriptor();
            prepareSlot(&sda, in_state ? 0 : 1 + stream->param_count, 21, sql.c_str());
            // A local state that only holds the metadata array for one row. It creates no raster
            // objects, so there is nothing for db_geor_state_free to release.
            DB_GeorState g;
            defineMetadata(stream->conn, &sda, g, 1);
            int16_t id_ind = 0;
            defineInt(&sda, 21, &id, &id_ind);
            if (!in_state) {
                const int prc = db_stream_set_parameter_values(stream, &sda);
                if (prc != 0)
                    throw int(prc);
            }
            int32_t key = 0;
            bindRowKey(&sda, keyed, &key);
            if (executeSlot(&sda, 1, false) == 1403)
                throw int(DB_GEOR_NO_RASTER);
            // The row exists but its raster is NULL. The call then succeeds with id 0 and no
            // bands, which differs from DB_GEOR_NO_RASTER for a missing row.
            if (id_ind == -1) {
                id = 0;
            } else {
                processMetadata(stream, g, 0, id, list);
                // processMetadata takes the column id from the stream, which may be set to another
                // column or to none during an update, so the records get the id of the column
                // being edited.
                for (int32_t i = 0; i < list.count; ++i)
                    list.bands[i].column_id = rascol->id;
            }
            // An edit works on one raster. A second fetch that still returns a row shows that the
            // condition selects more than one, and the call fails before anything is copied.
            if (fetchSlot(&sda, 1) == 0)
                throw int(DB_RASTER_SELECTION_NOT_UNIQUE);
        };
        byShapeAttributes(stream, *rascol, where, keyed != nullptr || in_state, read);
        if (in_state && id > 0) {
            // The version's own copy of its raster, under a new id: other
            // states and the base keep the raster it held.
            const int32_t copy = newRasterId(stream->conn, rascol->id);
            // Only level 0 is copied.
            copyBlocks(stream->conn, rascol->id, id, copy, false);
            id = copy;
            // The records were read from the raster the version held before. They have to name the
            // copy, or the caller would write its tiles into the shared raster.
            for (int32_t i = 0; i < list.count; ++i)
                list.bands[i].raster_id = copy;
        } else if (versioned && id > 0) {
            giveVersionsACopy(stream, *registration, *rascol, id);
        }
        // Commits the copies unless the client has a transaction of its own open, in which case
        // its commit or rollback decides about them.
        if (versioned && id > 0 && !db_is_user_trans(stream->conn))
            commitConnection(stream->conn);
        r->mosaic_raster_id = id;
        *raster_id = id;
    });
    // On failure the band list may already be filled, so it is freed here and the caller receives
    // nothing to release. On success the list passes to the caller.
    if (rc != 0) {
        std::free(list.bands);
        r->mosaic_raster_id = 0;
        *raster_id = 0;
        return rc;
    }
    *bands = list.bands;
    *count = list.count;
    return 0;
}

namespace {

// The raster ids of the base rows the condition selects (the stream's
// parameters bound when with_params; keyed: the row's key bound).
std::vector<int32_t> rasterIdsWhere(_DB_StreamRecord* stream, const WCHAR* c,
                                    const std::u16string& table, const std::u16string& where,
                                    const STREAM_ROW* keyed, bool with_params) {
    std::vector<int32_t> ids;
    ZelSQLString sql;
    sql.add("SELECT t.").add(c).add(".rasterid ");
    addRasterSource(sql, c, table, where, keyed != nullptr);
    ZelCursor st(stream->conn);
    DB_SDA_DEF& sda = *st.descriptor();
    prepareSlot(&sda, with_params ? 1 + stream->param_count : 1, 1, sql.c_str());
    int32_t id = 0;
    int16_t ind = 0;
    defineInt(&sda, 1, &id, &ind);
    if (with_params) {
        const int prc = db_stream_set_parameter_values(stream, &sda);
        if (prc != 0)
            throw int(prc);
    }
    int32_t key = 0;
    bindRowKey(&sda, keyed, &key);
    // Execution returns the first row and each fetch the next, until 1403 reports the end. Rows
    // with a NULL raster or an id that isn't positive are left out, as they have no blocks to
    // copy.
    for (int got = executeSlot(&sda, 1, false); got != 1403; got = fetchSlot(&sda, 1))
        if (ind != -1 && id > 0)
            ids.push_back(id);
    return ids;
}

// The rasters of the base rows the condition selects (the stream's
// parameters bound when with_params; keyed: the row's key bound) handed to
// the versions that hold them too, as copies.
void copyForVersions(_DB_StreamRecord* stream, const ZE_REGINFO& reg, const ZE_RASCOLINFO& rascol,
                     const std::u16string& where, const STREAM_ROW* keyed, bool with_params) {
    const std::u16string table = std::u16string(rascol.owner) + u"." + rascol.table;
    const WCHAR* c = rascol.column;
    std::vector<int32_t> ids;
    // The ids are collected completely before the first copy is made, so no cursor is open on the
    // rows while the adds table is changed. The assignment replaces the whole list, so a repeated
    // read adds no duplicates.
    byShapeAttributes(stream, rascol, where, keyed != nullptr, [&](const std::u16string& w) {
        ids = rasterIdsWhere(stream, c, table, w, keyed, with_params);
    });
    for (const int32_t id : ids)
        giveVersionsACopy(stream, reg, rascol, id);
    // No raster found means nothing was changed, and then no commit is made either.
    if (!ids.empty() && !db_is_user_trans(stream->conn))
        commitConnection(stream->conn);
}

bool multiversionedRegistration(const ZE_REGINFO* reg) {
    return reg != nullptr && reg->id > 0 && (reg->flags & DB_REG_MULTIVERSION) != 0;
}

} // namespace

namespace {

// The registration's raster column when it is of the DBMS's raster type:
// true with *out, false without one (0 in *rc) or on failure.
bool georColumnOf(_DB_ConnectionRecord* conn, const ZE_REGINFO* reg, ZE_RASCOLINFO* out, int* rc) {
    *rc = 0;
    // A false result has two meanings, told apart by rc: 0 for a table that needs no copies and
    // another value for a failure. The callers can return rc directly in both cases.
    if ((reg->flags & DB_REG_HAS_RASTER) == 0)
        return false;
    *rc = db_registration_rastercolumn(conn, reg, out);
    // Released at once and on failure too. The callers use only the column's names and id from the
    // record, not its coordinate reference.
    db_coordref_free(&out->coordref);
    return *rc == 0 && db_raster_storage_kind(out->mask) == DB_RASTER_GEORASTER;
}

} // namespace

int DB_geor_copy_for_versions(_DB_StreamRecord* stream, const ZE_REGINFO* registration,
                              const STREAM_ROW* row, const ZE_RASCOLINFO* rascol, int by_row) {
    if (stream == nullptr || stream->conn == nullptr)
        return ZE_INVALID_POINTER;
    // Without versions no other row can share the raster, so there is nothing to do and the call
    // succeeds.
    if (!multiversionedRegistration(registration))
        return 0;
    ZE_RASCOLINFO own{};
    if (rascol == nullptr) {
        int rc = 0;
        if (!georColumnOf(stream->conn, registration, &own, &rc))
            return rc;
        rascol = &own;
    }
    const DB_EditStream* e = stream->edit;
    const std::u16string where = e != nullptr && e->where != nullptr ? e->where : u"";
    // A key is bound through a placeholder in the condition, so a call by row needs one. Without a
    // key an empty condition stands for the whole table and becomes 1 = 1 below.
    if (where.empty() && by_row)
        return ZE_INVALID_POINTER;
    return onStream(stream, "DB_geor_copy_for_versions()", [&] {
        copyForVersions(stream, *registration, *rascol, where.empty() ? u"1 = 1" : where,
                        by_row ? row : nullptr, true);
    });
}

int DB_geor_copy_for_versions_where(_DB_StreamRecord* stream, const ZE_REGINFO* registration,
                                    const WCHAR* where) {
    if (stream == nullptr || stream->conn == nullptr || registration == nullptr)
        return ZE_INVALID_POINTER;
    if (!multiversionedRegistration(registration))
        return 0;
    ZE_RASCOLINFO rascol{};
    int rc = 0;
    if (!georColumnOf(stream->conn, registration, &rascol, &rc))
        return rc;
    const std::u16string condition = where != nullptr && where[0] != 0 ? where : u"1 = 1";
    return onStream(stream, "DB_geor_copy_for_versions_where()", [&] {
        // The condition passed in is complete, so neither a row's key nor the stream's parameters
        // are bound to it.
        copyForVersions(stream, *registration, rascol, condition, nullptr, false);
    });
}

// ---- One raster written into several rows --------------------------------------------

bool db_geor_value_pending(_DB_StreamRecord* s, const int16_t* indicators) {
    if (s == nullptr || s->raster_storage != 2 || s->values == nullptr || indicators == nullptr)
        return false;
    // Tells whether the next row would take the prepared object. The tests match those of
    // db_geor_bind_row, and nothing is changed, so it can be asked before the bind uses the object
    // up.
    DB_RasterStream* r = db_raster_stream(s);
    if (r == nullptr || r->geor == nullptr || !r->geor->prepared || r->geor->value == nullptr)
        return false;
    const DB_ValueArea* a = s->values;
    for (int32_t i = 0; i < a->columns; ++i)
        if (a->defs[i].zel_type == ZE_RASTER_TYPE)
            return indicators[i] == 2;
    return false;
}

int db_geor_update_rows(_DB_StreamRecord* s, const WCHAR* owner, const WCHAR* target,
                        const WCHAR* where, std::vector<std::u16string>* rows) {
    if (s == nullptr || s->conn == nullptr || target == nullptr || where == nullptr ||
        rows == nullptr)
        return ZE_INVALID_POINTER;
    rows->clear();
    // A ROWID's text is short: a block and an entry.
    constexpr int kUnits = 64;
    auto read = [&](const std::u16string& w) {
        // Cleared inside the read as well, since it runs a second time when the condition names an
        // attribute the table lacks.
        rows->clear();
        ZelSQLString sql;
        // The condition is used under the alias t only when it starts with it, by the same test as
        // addRasterSource.
        if (w.compare(0, 2, u"t.") == 0)
            sql.add("SELECT t.ROWID FROM ").add(target).add(" t WHERE ").add(w.c_str());
        else
            sql.add("SELECT ROWID FROM ").add(target).add(" WHERE (").add(w.c_str()).add(")");
        ZelCursor st(s->conn);
        DB_SDA_DEF& sda = *st.descriptor();
        prepareSlot(&sda, 1 + s->param_count, 1, sql.c_str());
        WCHAR id[kUnits + 1] = {0};
        int16_t ind = 0;
        uint16_t length = 0;
        check(&sda, db_sda_define_by_pos(&sda, 1, id, kUnits * sizeof(WCHAR), oradrv::ext::CHR,
                                         &ind, &length, nullptr));
        const int prc = db_stream_set_parameter_values(s, &sda);
        if (prc != 0)
            throw int(prc);
        for (int got = executeSlot(&sda, 1, false); got != 1403; got = fetchSlot(&sda, 1)) {
            if (ind == -1)
                continue;
            // The length is returned in bytes and the text is UTF-16, so it is halved: 36 bytes
            // are 18 characters. The limit keeps the copy within the buffer.
            const size_t units = std::min<size_t>(length / sizeof(WCHAR), kUnits);
            std::u16string text(id, units);
            // Blanks and terminators at the end are removed, so that the text can be compared or
            // bound as a ROWID.
            while (!text.empty() && (text.back() == u' ' || text.back() == 0))
                text.pop_back();
            rows->push_back(text);
        }
    };
    return onStream(s, "db_geor_update_rows()", [&] {
        try {
            read(where);
        } catch (const ZelOCIError& e) {
            std::u16string reached;
            if (e.error.code != 904 ||
                !db_delete_shape_attributes_clause(s, owner, target, where, &reached))
                throw;
            DB_stream_clear_xerr(s);
            db_clear_zel_error(s->conn);
            read(reached);
        }
    });
}

int db_geor_copy_for_next_row(_DB_StreamRecord* s) {
    if (s == nullptr || s->conn == nullptr)
        return ZE_INVALID_POINTER;
    DB_RasterStream* r = db_raster_stream(s);
    if (r == nullptr || r->geor == nullptr || r->geor->value == nullptr)
        return DB_GEOR_NO_RASTER;
    return onStream(s, "db_geor_copy_for_next_row()", [&] {
        DB_GeorState& g = *r->geor;
        auto* v = static_cast<SDO_GEORASTER_TYPE*>(g.value);
        int from = 0;
        // The id is taken from the object itself, so the copy is made from the raster last given
        // to a row. After several rows that is the previous copy, which has the same blocks as the
        // first.
        if (db_oci_NUMBER_to_int(s->conn, &v->rasterID, OCI_NUMBER_SIGNED, &from) != 0 || from <= 0)
            throw int(DB_GEOR_NO_RASTER);
        const int32_t copy = newRasterId(s->conn, s->rastercolumn_id);
        copyBlocks(s->conn, s->rastercolumn_id, from, copy, true);
        // Only the raster id changes. The extent, the data table and the metadata in the object
        // describe the copy just as well, so the document isn't built again.
        if (db_oci_NUMBER_from_int(s->conn, copy, OCI_NUMBER_SIGNED, &v->rasterID) != 0)
            throw int(DB_ERR_DBMS);
        // The object counts as prepared again and its new id as not yet written, so the next bind
        // or version takes it without another copy.
        g.prepared = true;
        g.written = false;
    });
}
