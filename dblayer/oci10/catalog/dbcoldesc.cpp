/*
 * Turns Oracle column descriptions into the engine's column definitions plus a fetch plan, meaning
 * a buffer size and a fetch type. A select list is walked position by position: each column passes
 * through the type map into three parallel arrays, which go to the caller on success and are freed
 * on failure. For named columns of a table, the server's registered columns are tried first, and a
 * prepared SELECT is described when they do not cover the request. Pseudo shape columns take their
 * definitions from a fixed table instead. The remaining functions compare column names, recognise
 * a layer's spatial column and copy registered column lists into a buffer the caller owns.
 */
#include "dbcoldesc.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "dbconn.h"
#include "dbdesc_cache.h"
#include "dberror.h"
#include "dbname.h"
#include "dboci.h"
#include "dbregistry_io.h"
#include "dbs_registry.h"
#include "dbsqltext.h"
#include "dbstream.h"
#include "dbtable_io.h"
#include "dbutil.h"
#include "dbxml.h"
#include "zelalloc.h"
#include "zelerrlog.h"
#include "zelerror.h"
#include "zellayer.h"
#include "zelrecdefs.h"
#include "zelschema.h"
#include "zelwstr.h"

namespace {

// Accepts a null connection, because the type map can run without one and still has to pass some
// log argument.
ZE_ERRLOG* logOf(_DB_ConnectionRecord* conn) {
    return conn ? conn->error_log : nullptr;
}

// Copies at most units - 1 units and terminates.
void copyName(WCHAR* dst, int units, const WCHAR* src) {
    db_copy_text(dst, static_cast<size_t>(units), src);
}

// A null on either side counts as different, even when both are null, so a missing name never
// matches. db_compare_names treats two nulls as equal instead.
bool equalNoCase(const WCHAR* a, const WCHAR* b) {
    return a && b && ZES_wstrcasecmp(a, b) == 0;
}

void setDef(ZE_COLUMN_DEFW* def, int32_t type, int32_t size, int16_t decimals) {
    def->zel_type = type;
    def->size = size;
    def->decimal_digits = decimals;
}

// Converts binary digits to decimal digits: 0.30103 is log10(2), and adding 0.5 rounds to nearest.
// A FLOAT(126) gives 37.93 + 0.5, cut to 38; a FLOAT(22) gives 6.62 + 0.5, cut to 7.
int32_t roundedDigits(int precision) {
    return static_cast<int32_t>(precision * 0.30103 + 0.5);
}

// A missing connection or server configuration counts as off, so wide whole numbers are then
// reported as doubles.
bool int64TypesOn(const _DB_ConnectionRecord* conn) {
    return conn && conn->server_config && conn->server_config->int64_types;
}

// The NUMBER rows of the type map.
void mapNumber(const _DB_ConnectionRecord* conn, int precision, int scale, ZE_COLUMN_DEFW* def,
               int32_t* bytes, int32_t* oci) {
    // A ten-digit number can exceed the 32-bit range. With precision10 set, NUMBER(10) therefore
    // misses the 32-bit row and lands in the wide whole-number row; without it, it stays a 32-bit
    // integer.
    const int limit = conn && conn->precision10 ? 10 : 11;
    // The order of the tests matters from here on. Oracle reports a plain NUMBER with precision 0
    // and a scale of 0 or -127, so this case must be taken before the later rows that look at
    // scale -127 alone.
    if (precision == 0 && (scale == 0 || scale == -127)) {
        setDef(def, ZE_FLOAT64_TYPE, 38, 10);
        *bytes = 8, *oci = DB_FETCH_FLOAT;
    } else if (scale == 0 && precision >= 1 && precision <= 4) {
        setDef(def, ZE_INT16_TYPE, precision, 0);
        *bytes = 2, *oci = DB_FETCH_INTEGER;
    } else if (scale == 0 && (precision < limit || precision == 38)) {
        // Precision 38 with scale 0 is how Oracle describes INTEGER, and it is treated as a 32-bit
        // column; its size is cut to 10, the digits of the largest 32-bit value.
        setDef(def, ZE_INT32_TYPE, precision > 10 ? 10 : precision, 0);
        *bytes = 4, *oci = DB_FETCH_INTEGER;
    } else if (scale == 0 && precision <= 18) {
        // The fetch is the same whether or not 64-bit types are on; the setting changes just the
        // type reported to the client. NUMBER(12) becomes a 64-bit integer or a double of size 12.
        setDef(def, int64TypesOn(conn) ? ZE_INT64_TYPE : ZE_FLOAT64_TYPE, precision, 0);
        *bytes = 24, *oci = DB_FETCH_VARNUM;
    } else if (scale >= 1 && precision <= 6) {
        setDef(def, ZE_FLOAT32_TYPE, precision, static_cast<int16_t>(scale));
        *bytes = 4, *oci = DB_FETCH_FLOAT;
    } else if (scale == -127 && precision <= 22) {
        // With scale -127 and a nonzero precision the column is a FLOAT whose precision counts
        // binary digits, hence the conversion before it is stored as a decimal size.
        setDef(def, ZE_FLOAT32_TYPE, roundedDigits(precision), 0);
        *bytes = 4, *oci = DB_FETCH_FLOAT;
    } else if (scale == -127) {
        setDef(def, ZE_FLOAT64_TYPE, roundedDigits(precision), 0);
        *bytes = 8, *oci = DB_FETCH_FLOAT;
    } else {
        // Takes what the rows above leave: NUMBER(8,2) with its scale kept, whole numbers of 19 to
        // 37 digits, and negative scales such as NUMBER(5,-2).
        setDef(def, ZE_FLOAT64_TYPE, precision, static_cast<int16_t>(scale));
        *bytes = 8, *oci = DB_FETCH_FLOAT;
    }
}

// The engine type of a named type: ZE_SHAPE, ZE_RASTER, or 0.
int32_t namedTypeOf(const _DB_ConnectionRecord* conn, const DB_COLUMN_PARAMS* c) {
    const WCHAR* schema = c->schema_name;
    const WCHAR* name = c->type_name;
    // The owner of ST_GEOMETRY depends on the installation, so it is compared with the one held on
    // the connection. An empty owner disables the match, and a type of the same name in another
    // schema is not taken for a shape.
    if (equalNoCase(name, u"ST_GEOMETRY") && conn && conn->stgeom_owner[0] &&
        equalNoCase(schema, conn->stgeom_owner))
        return ZE_SHAPE_TYPE;
    // The remaining known types belong to Oracle's MDSYS schema; the same names under another
    // owner are unknown here and give 0.
    if (!equalNoCase(schema, u"MDSYS"))
        return 0;
    if (equalNoCase(name, u"SDO_GEOMETRY") || equalNoCase(name, u"SDO_TOPO_GEOMETRY"))
        return ZE_SHAPE_TYPE;
    if (equalNoCase(name, u"SDO_GEORASTER"))
        return ZE_RASTER_TYPE;
    return 0;
}

// Grows three parallel arrays by one entry: false without memory (the
// arrays stay as they were).
bool growArrays(int n, ZE_COLUMN_DEFW** defs, int32_t** bytes, int32_t** types) {
    // Each pointer is stored as soon as its block has grown, since realloc may have moved it. If a
    // later array fails, the caller still holds three valid blocks to free, though some may have
    // one spare entry.
    auto* d = static_cast<ZE_COLUMN_DEFW*>(ZES_realloc(*defs, sizeof(ZE_COLUMN_DEFW) * (n + 1)));
    if (!d)
        return false;
    *defs = d;
    auto* b = static_cast<int32_t*>(ZES_realloc(*bytes, sizeof(int32_t) * (n + 1)));
    if (!b)
        return false;
    *bytes = b;
    auto* t = static_cast<int32_t*>(ZES_realloc(*types, sizeof(int32_t) * (n + 1)));
    if (!t)
        return false;
    *types = t;
    return true;
}

// Clears the pointers as well, so the caller cannot go on using or free a released array.
void freeArrays(ZE_COLUMN_DEFW** defs, int32_t** bytes, int32_t** types) {
    ZES_free(*defs);
    ZES_free(*bytes);
    ZES_free(*types);
    *defs = nullptr;
    *bytes = nullptr;
    *types = nullptr;
}

// The failure of a statement call, recorded on the stream when given, else
// on the connection.
void recordFailure(_DB_ConnectionRecord* conn, _DB_StreamRecord* stream, DB_SDA_DEF* sda) {
    // The error text is read from the statement area, so this has to run before db_sda_free.
    DB_OCI_ERROR e = db_sda_oci_error(sda);
    if (stream)
        db_stream_err(stream, e);
    else
        dberr(conn, e);
}

} // namespace

// ---- The type maps -----------------------------------------------------------------------

int db_map_dbms_to_zel_type(_DB_ConnectionRecord* conn, const DB_COLUMN_PARAMS* c,
                            ZE_COLUMN_DEFW* def, int32_t* buffer_bytes, int32_t* oci_type) {
    if (!c || !def || !buffer_bytes || !oci_type)
        return ZE_INVALID_POINTER;
    // Name and nullability are filled before the type is examined, so they are set even when the
    // type turns out to have no mapping. The row id type is not touched here; callers set it
    // themselves.
    copyName(def->column_name, ZE_MAX_COLUMN_LEN, c->name);
    def->nulls_allowed = c->nullable != 0;
    const int32_t size = c->size;
    // Character set form 2 marks NCHAR, NVARCHAR2 and NCLOB columns.
    const bool national = c->charset_form == 2;
    switch (c->type) {
    case DB_ORA_VARCHAR2:
    case DB_ORA_CHAR:
        if (national) {
            // Oracle gives the size in bytes while the engine counts characters, at two bytes each
            // for national text. A size of 100 becomes 50 characters, and the buffer value is 51
            // to leave room for the terminator.
            setDef(def, ZE_NSTRING_TYPE, size / 2, 0);
            *buffer_bytes = size / 2 + 1;
        } else {
            setDef(def, ZE_STRING_TYPE, size, 0);
            *buffer_bytes = size + 1;
        }
        *oci_type = DB_FETCH_STRING;
        return 0;
    case DB_ORA_NUMBER:
        mapNumber(conn, c->precision, c->scale, def, buffer_bytes, oci_type);
        return 0;
    case DB_ORA_ROWID:
    case DB_ORA_UROWID:
        setDef(def, ZE_STRING_TYPE, 19, 0);
        *buffer_bytes = 19, *oci_type = DB_FETCH_STRING;
        return 0;
    // Seven bytes is the length of Oracle's internal DATE: century, year, month, day, hour, minute
    // and second.
    case DB_ORA_DATE:
        setDef(def, ZE_DATE_TYPE, 0, 0);
        *buffer_bytes = 7, *oci_type = DB_FETCH_DATE;
        return 0;
    case DB_ORA_LONG_RAW:
        setDef(def, ZE_BLOB_TYPE, DB_LARGE_VALUE_SIZE, 0);
        *buffer_bytes = DB_LARGE_VALUE_PIECE, *oci_type = DB_FETCH_LONG_BINARY;
        return 0;
    case DB_ORA_CLOB:
        setDef(def, national ? ZE_NCLOB_TYPE : ZE_CLOB_TYPE, DB_LARGE_VALUE_SIZE, 0);
        *buffer_bytes = DB_LARGE_VALUE_PIECE, *oci_type = DB_FETCH_CLOB;
        return 0;
    case DB_ORA_BLOB:
        setDef(def, ZE_BLOB_TYPE, DB_LARGE_VALUE_SIZE, 0);
        *buffer_bytes = DB_LARGE_VALUE_PIECE, *oci_type = DB_FETCH_BLOB;
        return 0;
    case DB_ORA_NAMED_TYPE: {
        const int32_t type = namedTypeOf(conn, c);
        if (type != 0) {
            setDef(def, type, size, 0);
            *buffer_bytes = size, *oci_type = DB_FETCH_NAMED_TYPE;
            return 0;
        }
        // A named type outside the supported spatial ones is refused rather than guessed, which
        // makes the describe of the whole select list fail.
        ZES_print_zelerr(logOf(conn), 0,
                         "db_map_dbms_to_zel_type::Error in converting Oracle type = %d\n",
                         static_cast<int>(c->type));
        return DB_ERR_NAMED_TYPE;
    }
    default:
        ZES_print_zelerr(logOf(conn), 0,
                         "db_map_dbms_to_zel_type::Error in converting Oracle type = %d\n",
                         static_cast<int>(c->type));
        return DB_ERR_UNKNOWN_TYPE;
    }
}

// Plans a fetch from an engine type already known, without asking Oracle. One engine type can
// stand for several storage forms, so the flags decide between them for blobs, shapes and rasters.
// Both outputs are left alone when the type is not handled.
int db_map_dbtype_and_dbsize(int32_t zel_type, int32_t size, int32_t flags, int32_t* bytes,
                             int32_t* oci) {
    if (!bytes || !oci)
        return ZE_INVALID_POINTER;
    switch (zel_type) {
    case ZE_INT16_TYPE:
        *bytes = 2, *oci = DB_FETCH_INTEGER;
        return 0;
    case ZE_INT32_TYPE:
    // An XML column holds a document id, so it is fetched like a 32-bit integer.
    case ZE_XML_TYPE:
        *bytes = 4, *oci = DB_FETCH_INTEGER;
        return 0;
    case ZE_FLOAT32_TYPE:
        *bytes = 4, *oci = DB_FETCH_FLOAT;
        return 0;
    case ZE_FLOAT64_TYPE:
        *bytes = 8, *oci = DB_FETCH_FLOAT;
        return 0;
    case ZE_STRING_TYPE:
    // The size is already in characters, so unlike in the describe map there is no halving for
    // national text: 50 gives 51 with the terminator.
    case ZE_NSTRING_TYPE:
        *bytes = size + 1, *oci = DB_FETCH_STRING;
        return 0;
    case ZE_BLOB_TYPE:
        *bytes = DB_LARGE_VALUE_PIECE;
        *oci = (flags & DB_COLFLAG_LONG_RAW) ? DB_FETCH_LONG_BINARY : DB_FETCH_BLOB;
        return 0;
    case ZE_DATE_TYPE:
        *bytes = 7, *oci = DB_FETCH_DATE;
        return 0;
    case ZE_SHAPE_TYPE:
        // A shape stored as a database object is fetched as a named type with no fixed buffer.
        // Otherwise the column holds an integer, planned as four bytes. Rasters follow the same
        // pattern with their own flag.
        if (flags & (DB_COLFLAG_ST_GEOMETRY | DB_COLFLAG_DBMS_SPATIAL))
            *bytes = 0, *oci = DB_FETCH_NAMED_TYPE;
        else
            *bytes = 4, *oci = DB_FETCH_INTEGER;
        return 0;
    case ZE_RASTER_TYPE:
        if (flags & DB_COLFLAG_RASTER_TYPE)
            *bytes = 0, *oci = DB_FETCH_NAMED_TYPE;
        else
            *bytes = 4, *oci = DB_FETCH_INTEGER;
        return 0;
    case ZE_INT64_TYPE:
        *bytes = 24, *oci = DB_FETCH_VARNUM;
        return 0;
    case ZE_UUID_TYPE:
        *bytes = 39, *oci = DB_FETCH_STRING;
        return 0;
    case ZE_CLOB_TYPE:
    case ZE_NCLOB_TYPE:
        *bytes = DB_LARGE_VALUE_PIECE, *oci = DB_FETCH_CLOB;
        return 0;
    default:
        return DB_ERR_NAMED_TYPE;
    }
}

// ---- Describing a select list --------------------------------------------------------------

int db_describe_select(_DB_ConnectionRecord* conn, _DB_StreamRecord* stream, DB_SDA_DEF* sda,
                       int16_t* count, ZE_COLUMN_DEFW** defs, int32_t** buffer_bytes,
                       int32_t** oci_types) {
    // On success the three arrays belong to the caller, who releases them with ZES_free. On
    // failure the count is 0 and the array outputs keep what they held before the call. The stream
    // may be null; errors then go to the connection.
    if (!sda || !count || !defs || !buffer_bytes || !oci_types)
        return ZE_INVALID_POINTER;
    *count = 0;
    ZE_COLUMN_DEFW* d = nullptr;
    int32_t* b = nullptr;
    int32_t* t = nullptr;
    int n = 0;
    for (int pos = 1;; ++pos) {
        DB_COLUMN_PARAMS p;
        int rc = db_sda_describe_params(sda, &p, pos);
        if (rc != 0) {
            // Oracle answers 1007 or 24334 when there is no such select-list item. At position 1
            // that means the statement returns no columns at all, so it gets its own code and
            // nothing is recorded.
            if (pos == 1 && (rc == 1007 || rc == 24334)) {
                freeArrays(&d, &b, &t);
                return DB_ERR_NOT_A_SELECT;
            }
            // Past the first position, 24334 is the normal end of the list. Other errors there,
            // 1007 included, are real failures.
            if (pos > 1 && rc == 24334)
                break;
            freeArrays(&d, &b, &t);
            // Negative codes are returned as they are; positive ones are Oracle error numbers,
            // which get recorded and translated below.
            if (rc < 0)
                return rc;
            recordFailure(conn, stream, sda);
            if (rc == 942)
                return ZE_TABLE_NOEXIST;
            if (rc == 904)
                return ZE_ATTR_NOEXIST;
            ZES_print_zelerr(logOf(conn), 0, "db_describe_select describe error (%d), column %d.\n",
                             rc, pos);
            return ZE_DBMS_ERROR;
        }
        // The count is returned as a 16-bit value, so the list stops growing at 32767 entries, the
        // largest it can hold.
        if (n >= 32767 || !growArrays(n, &d, &b, &t)) {
            freeArrays(&d, &b, &t);
            return ZE_OUT_OF_SVMEM;
        }
        // The grown entry comes from realloc with undefined contents, so it is cleared before the
        // map fills its part.
        std::memset(&d[n], 0, sizeof d[n]);
        d[n].row_id_type = ZE_REGISTRATION_ROW_ID_COLUMN_TYPE_NONE;
        rc = db_map_dbms_to_zel_type(conn, &p, &d[n], &b[n], &t[n]);
        if (rc != 0) {
            ZES_print_zelerr(logOf(conn), 0, "db_describe_select::Error converting column %d\n",
                             pos);
            freeArrays(&d, &b, &t);
            return rc;
        }
        ++n;
        // Stopping at the known column count spares a further describe call. If the count does not
        // match a position, the loop runs on until Oracle reports the end.
        if (pos == sda->ndfn_cols)
            break;
    }
    *count = static_cast<int16_t>(n);
    *defs = d;
    *buffer_bytes = b;
    *oci_types = t;
    return 0;
}

int db_describe_sql_stmt(_DB_ConnectionRecord* conn, const WCHAR* sql, int16_t* count,
                         ZE_COLUMN_DEFW** defs, int32_t** buffer_bytes, int32_t** oci_types) {
    if (!conn || !sql || !count || !defs)
        return ZE_INVALID_POINTER;
    *count = 0;
    *defs = nullptr;
    DB_SDA_DEF sda;
    db_sda_init(conn, &sda);
    int rc = db_sda_prepare_stmt(&sda, sql);
    if (rc != 0) {
        if (rc > 0) {
            // The error has to be taken while the statement area still exists. Negative codes skip
            // this and go back unchanged.
            dberr(conn, db_sda_oci_error(&sda));
            rc = rc == 942 ? ZE_TABLE_NOEXIST : rc == 904 ? ZE_ATTR_NOEXIST : ZE_DBMS_ERROR;
        }
        db_sda_free(&sda);
        return rc;
    }
    // The describe insists on both plan arrays, while here they are optional. Locals receive them,
    // and an array the caller did not ask for is freed below. After a failed describe they are
    // still null, so requested outputs become null.
    int32_t* b = nullptr;
    int32_t* t = nullptr;
    rc = db_describe_select(conn, nullptr, &sda, count, defs, &b, &t);
    db_sda_free(&sda);
    if (buffer_bytes)
        *buffer_bytes = b;
    else
        ZES_free(b);
    if (oci_types)
        *oci_types = t;
    else
        ZES_free(t);
    return rc;
}

// ---- Pseudo columns and names ----------------------------------------------------------------

namespace {

// One row holds both the column definition and the fetch plan, so the two functions that read the
// table cannot disagree about a pseudo column.
struct PseudoColumn {
    const char16_t* name;
    int32_t type;
    int32_t size;
    int32_t nulls;
    int32_t bytes;
    int32_t oci;
};
// The first two rows must stay AREA and LEN: db_describe_pseudo_shape_columns recognises them by
// their place in the table, not by name.
const PseudoColumn kPseudo[] = {
    {u"AREA", ZE_FLOAT64_TYPE, 19, 0, 8, DB_FETCH_FLOAT},
    {u"LEN", ZE_FLOAT64_TYPE, 19, 0, 8, DB_FETCH_FLOAT},
    {u"EMINX", ZE_FLOAT64_TYPE, 19, 0, 8, DB_FETCH_FLOAT},
    {u"EMAXX", ZE_FLOAT64_TYPE, 19, 0, 8, DB_FETCH_FLOAT},
    {u"EMINY", ZE_FLOAT64_TYPE, 19, 0, 8, DB_FETCH_FLOAT},
    {u"EMAXY", ZE_FLOAT64_TYPE, 19, 0, 8, DB_FETCH_FLOAT},
    {u"EMINZ", ZE_FLOAT64_TYPE, 19, 1, 8, DB_FETCH_FLOAT},
    {u"EMAXZ", ZE_FLOAT64_TYPE, 19, 1, 8, DB_FETCH_FLOAT},
    {u"MIN_MEASURE", ZE_FLOAT64_TYPE, 19, 1, 8, DB_FETCH_FLOAT},
    {u"MAX_MEASURE", ZE_FLOAT64_TYPE, 19, 1, 8, DB_FETCH_FLOAT},
    {u"FID", ZE_INT32_TYPE, 10, 0, 4, DB_FETCH_INTEGER},
    {u"NUMOFPTS", ZE_INT32_TYPE, 10, 0, 4, DB_FETCH_INTEGER},
    {u"ENTITY", ZE_INT32_TYPE, 10, 0, 4, DB_FETCH_INTEGER},
};

// Matches without regard to case. A null name finds nothing, so the callers report it as a failure
// like an unknown name.
const PseudoColumn* pseudoOf(const WCHAR* name) {
    for (const PseudoColumn& p : kPseudo)
        if (equalNoCase(name, p.name))
            return &p;
    return nullptr;
}

// The describe record's positions of AREA and LEN, and its pseudo mark.
enum { kAreaSlot = 0, kLenSlot = 1, kDescribeHasPseudo = 0x20 };

} // namespace

int db_describe_pseudo_shape_columns(_DB_DescribeListRecord* describe, const WCHAR* name,
                                     int32_t position, ZE_COLUMN_DEFW* def) {
    const PseudoColumn* p = pseudoOf(name);
    if (!p || !def)
        return ZE_FAILURE;
    // Keeps the caller's spelling of the name, which may differ in case from the table's.
    copyName(def->column_name, ZE_MAX_COLUMN_LEN, name);
    setDef(def, p->type, p->size, 0);
    def->nulls_allowed = p->nulls;
    def->row_id_type = ZE_REGISTRATION_ROW_ID_COLUMN_TYPE_NONE;
    if (describe) {
        // Positions are remembered for AREA and LEN alone; the mark below is set for whichever
        // pseudo column was found. Without a describe record just the definition is filled.
        if (p == &kPseudo[0])
            describe->positions[kAreaSlot] = position;
        else if (p == &kPseudo[1])
            describe->positions[kLenSlot] = position;
        describe->flags |= kDescribeHasPseudo;
    }
    return 0;
}

int db_pseudo_shape_column_plan(const WCHAR* name, int32_t* buffer_bytes, int32_t* oci_type) {
    const PseudoColumn* p = pseudoOf(name);
    if (!p || !buffer_bytes || !oci_type)
        return ZE_FAILURE;
    *buffer_bytes = p->bytes;
    *oci_type = p->oci;
    return 0;
}

void db_set_zel_col_info(_DB_ConnectionRecord* conn, const WCHAR* name, ZE_COLUMN_DEFW* def,
                         int32_t* buffer_bytes, int32_t* oci_type) {
    if (!name || !def)
        return;
    // Comparison gives 0 for equal, so this leaves when the name is neither of the two. For these
    // columns the definition is then replaced by a non-null 32-bit integer, whatever type was
    // there before, and the plan must change with it to stay in step.
    if (db_compare_names(conn, name, u"ZE_ROW_ID") != 0 &&
        db_compare_names(conn, name, u"ZEL_STATE_ID") != 0)
        return;
    setDef(def, ZE_INT32_TYPE, 10, 0);
    def->nulls_allowed = 0;
    def->row_id_type = ZE_REGISTRATION_ROW_ID_COLUMN_TYPE_NONE;
    if (buffer_bytes)
        *buffer_bytes = 4;
    if (oci_type)
        *oci_type = DB_FETCH_INTEGER;
}

// Gives 0 for equal and 1 for different; it does not order names. Two nulls are equal, one null is
// not.
int db_compare_names(_DB_ConnectionRecord* conn, const WCHAR* a, const WCHAR* b) {
    (void)conn;
    if (!a || !b)
        return a == b ? 0 : 1;
    // Only a delimited name loses its quotes: others compare as they stand.
    if (a[0] != u'"' && b[0] != u'"')
        return ZES_wstrcasecmp(a, b) == 0 ? 0 : 1;
    // Stripping works in place, so it needs writable copies of the constant names. The comparison
    // still ignores case, even for delimited names: "Roads" in quotes equals ROADS.
    std::u16string x(a), y(b);
    x.push_back(0);
    y.push_back(0);
    db_strip_delimiters(&x[0]);
    db_strip_delimiters(&y[0]);
    return ZES_wstrcasecmp(x.c_str(), y.c_str()) == 0 ? 0 : 1;
}

// Returns 1 for a match, the opposite sense of db_compare_names. Names are compared whole, so
// ROADS.SHAPE does not match SHAPE, and quotes are not removed. An empty attribute matches
// nothing.
int db_column_is_shape_attribute(_DB_ConnectionRecord* conn, const WCHAR* name,
                                 const WCHAR* attribute) {
    (void)conn;
    if (!name || !attribute || !attribute[0])
        return 0;
    if (ZES_wstrlen(name) != ZES_wstrlen(attribute))
        return 0;
    return ZES_wstrcasecmp(name, attribute) == 0 ? 1 : 0;
}

// ---- Column definitions of a table -------------------------------------------------------------

namespace {

// The server link keeps these callbacks under other types and they are cast before use, so both
// signatures must agree with the functions the server installs.
typedef int (*RegisteredColumnsGet)(void* server_ctx, const WCHAR* table, void** list,
                                    SHORT* count);
typedef void (*RegisteredColumnsFree)(SHORT count, void* list);

// Registered column flags.
enum { kColRowId = 0x1, kColEngineRowId = 0x2, kColNulls = 0x4 };

// Whether a select-list name is the stream layer's spatial column: its
// column part equals the layer's spatial column and, when it is qualified,
// its owner and table are the layer's.
bool isSpatialColumn(_DB_StreamRecord* stream, const WCHAR* name) {
    if (!stream || !stream->layer || !name)
        return false;
    const _ZE_LayerRecord* layer = stream->layer;
    // Starting from empty buffers lets a part that the parser does not write read as absent in the
    // tests below.
    WCHAR owner[DB_OWNER_UNITS] = {0}, table[DB_TABLE_UNITS] = {0}, column[DB_OWNER_UNITS] = {0};
    if (db_parse_column_name(stream->conn, name, stream->user_name, nullptr, owner, table,
                             column) != 0)
        return false;
    if (!equalNoCase(column, layer->spatial_column))
        return false;
    if (table[0] == 0)
        return true;
    // A qualified name must carry the layer's table; the owner is compared just when one was
    // found.
    return equalNoCase(table, layer->table) && (owner[0] == 0 || equalNoCase(owner, layer->owner));
}

} // namespace

// Describes the named columns by preparing a SELECT over them, so definition i belongs to
// names[i]. On success the caller owns the definitions and, when asked for, the layer array; the
// layer records in that array remain the stream's.
int db_table_get_column_defs_from_dbms(_DB_ConnectionRecord* conn, _DB_StreamRecord* stream,
                                       const WCHAR* table, const ZE_REGINFO* registration,
                                       int16_t count, const WCHAR* const* names,
                                       ZE_COLUMN_DEFW** defs, _ZE_LayerRecord*** layers) {
    if (!conn || !table || !defs || count <= 0 || !names)
        return ZE_INVALID_PARAM_VALUE;
    *defs = nullptr;
    if (layers)
        *layers = nullptr;
    // Names reach the statement text: each must be a name, never SQL.
    int rc = db_table_check_name(conn, table);
    if (rc != 0)
        return rc;
    std::u16string sql = u"SELECT ";
    for (int i = 0; i < count; ++i) {
        rc = db_column_check_name(conn, names[i]);
        if (rc != 0)
            return rc;
        if (i)
            sql += u", ";
        sql += names[i];
    }
    sql += u" FROM ";
    sql += table;

    DB_SDA_DEF sda;
    db_sda_init(conn, &sda);
    rc = db_sda_prepare_stmt(&sda, sql.c_str());
    int16_t n = 0;
    ZE_COLUMN_DEFW* d = nullptr;
    int32_t* b = nullptr;
    int32_t* t = nullptr;
    if (rc != 0) {
        if (rc > 0) {
            recordFailure(conn, stream, &sda);
            rc = rc == 942 ? ZE_TABLE_NOEXIST : rc == 904 ? ZE_ATTR_NOEXIST : ZE_DBMS_ERROR;
        }
    } else {
        // Runs while the statement area is alive; it is released right after, whether the prepare
        // or the describe failed or both succeeded.
        rc = db_describe_select(conn, stream, &sda, &n, &d, &b, &t);
    }
    db_sda_free(&sda);
    // The fetch plan is not part of this result, so just the definitions are kept.
    ZES_free(b);
    ZES_free(t);
    if (rc != 0)
        return rc;

    // The describe cannot know about row ids; they come from the registration. The flag then tells
    // whether the engine or the user maintains the values.
    const bool hasRowId = registration && (registration->flags & DB_REG_HAS_ROWID);
    for (int i = 0; i < n; ++i) {
        d[i].row_id_type = ZE_REGISTRATION_ROW_ID_COLUMN_TYPE_NONE;
        if (hasRowId && equalNoCase(d[i].column_name, registration->rowid_column))
            d[i].row_id_type = (registration->flags & DB_REG_ROWID_ENGINE)
                                   ? ZE_REGISTRATION_ROW_ID_COLUMN_TYPE_ZEL
                                   : ZE_REGISTRATION_ROW_ID_COLUMN_TYPE_USER;
    }
    _ZE_LayerRecord** l = nullptr;
    if (layers) {
        // Zeroed memory makes null the default, meaning the column has no layer. At least one
        // entry is requested so that a null result can be read as no memory.
        l = static_cast<_ZE_LayerRecord**>(ZES_calloc(n ? n : 1, sizeof *l));
        if (!l) {
            ZES_free(d);
            return ZE_OUT_OF_SVMEM;
        }
        if (stream && registration && (registration->flags & DB_REG_LAYER))
            for (int i = 0; i < n; ++i)
                if ((d[i].zel_type == ZE_INT32_TYPE || d[i].zel_type == ZE_SHAPE_TYPE) &&
                    i < count && isSpatialColumn(stream, names[i]))
                    l[i] = stream->layer;
        *layers = l;
    }
    *defs = d;
    return 0;
}

namespace {

// Answers from the server's registered columns when they cover the whole request, and otherwise
// describes the table. A failed or empty lookup is not reported; it just leads to the describe.
int columnDefs(_DB_ConnectionRecord* conn, _DB_StreamRecord* stream, const WCHAR* table,
               const ZE_REGINFO* registration, int16_t count, const WCHAR* const* names,
               ZE_COLUMN_DEFW** defs, _ZE_LayerRecord*** layers) {
    if (!conn || !table || !defs || count <= 0 || !names)
        return ZE_INVALID_PARAM_VALUE;
    *defs = nullptr;
    if (layers)
        *layers = nullptr;
    const DB_ServerLink& link = conn->server_link;
    if (link.CB_registered_column_get_list) {
        auto get = reinterpret_cast<RegisteredColumnsGet>(link.CB_registered_column_get_list);
        auto release = reinterpret_cast<RegisteredColumnsFree>(link.CB_registered_column_free_list);
        void* list = nullptr;
        SHORT have = 0;
        int rc = get(link.server_ctx, table, &list, &have);
        if (rc == 0 && list && have > 0) {
            const auto* cols = static_cast<const ZE_COLUMNINFO*>(list);
            auto* d = static_cast<ZE_COLUMN_DEFW*>(ZES_calloc(count, sizeof(ZE_COLUMN_DEFW)));
            auto* l = static_cast<_ZE_LayerRecord**>(ZES_calloc(count, sizeof(void*)));
            // Goes false either for lack of memory or for a column that is not registered. The two
            // part ways later: lack of memory is returned, a missing column leads to the describe.
            bool all = d && l;
            for (int i = 0; all && i < count; ++i) {
                const ZE_COLUMNINFO* hit = nullptr;
                for (int k = 0; k < have && !hit; ++k)
                    if (names[i] && equalNoCase(names[i], cols[k].column))
                        hit = &cols[k];
                // One unknown name drops the whole registered answer. Asking for SHAPE and a
                // column that is not registered has both described by Oracle, so the results never
                // mix two sources.
                if (!hit) {
                    all = false;
                    break;
                }
                copyName(d[i].column_name, ZE_MAX_COLUMN_LEN, hit->column);
                setDef(&d[i], hit->column_type, hit->size,
                       static_cast<int16_t>(hit->decimal_digits));
                d[i].nulls_allowed = (hit->flags & kColNulls) ? 1 : 0;
                d[i].row_id_type =
                    !(hit->flags & kColRowId)        ? ZE_REGISTRATION_ROW_ID_COLUMN_TYPE_NONE
                    : (hit->flags & kColEngineRowId) ? ZE_REGISTRATION_ROW_ID_COLUMN_TYPE_ZEL
                                                     : ZE_REGISTRATION_ROW_ID_COLUMN_TYPE_USER;
                // The registered type alone identifies the spatial column here, so no name is
                // parsed.
                if (hit->column_type == ZE_SHAPE_TYPE && stream)
                    l[i] = stream->layer;
            }
            // The needed values have been copied into the new arrays by now, so the server's list
            // can go back on the success and failure paths alike. The matched entries must not be
            // read after this.
            if (release)
                release(have, list);
            if (all) {
                *defs = d;
                if (layers)
                    *layers = l;
                else
                    ZES_free(l);
                return 0;
            }
            ZES_free(d);
            ZES_free(l);
            if (!d || !l)
                return ZE_OUT_OF_SVMEM;
        } else if (list && release) {
            // A list delivered together with an error or a zero count still has to be returned to
            // the server.
            release(have, list);
        }
    }
    ZES_print_zelerr(conn->error_log, 1, "   Describe SQL (DBMS)(get_column_defs)...\n");
    return db_table_get_column_defs_from_dbms(conn, stream, table, registration, count, names, defs,
                                              layers);
}

} // namespace

int DB_table_get_column_defs(_DB_ConnectionRecord* conn, _DB_StreamRecord* stream,
                             const WCHAR* table, const ZE_REGINFO* registration, int16_t count,
                             const WCHAR* const* names, ZE_COLUMN_DEFW** defs,
                             _ZE_LayerRecord*** layers) {
    // The XML step works on finished definitions, so it runs just after either source has
    // succeeded.
    int rc = columnDefs(conn, stream, table, registration, count, names, defs, layers);
    // The XML columns of a table registered with them hold document ids.
    if (rc == 0 && registration && (registration->flags & 0x2000) &&
        (rc = db_find_xml_column(conn, registration, count, *defs)) != 0) {
        // A failure in the XML step undoes the whole result, so the caller sees an error with null
        // outputs and has nothing to free.
        ZES_free(*defs);
        *defs = nullptr;
        if (layers) {
            ZES_free(*layers);
            *layers = nullptr;
        }
    }
    return rc;
}

int db_is_spatial_column(_DB_StreamRecord* stream, const WCHAR* column) {
    if (stream == nullptr || stream->conn == nullptr || column == nullptr)
        return 0;
    const _ZE_LayerRecord* layer = stream->layer;
    // Without a layer record, the names kept on the stream itself are used instead, so the test
    // also works before a layer is attached.
    const WCHAR* spatial = layer != nullptr ? layer->spatial_column : stream->layer_spatial_column;
    const WCHAR* layer_owner = layer != nullptr ? layer->owner : stream->layer_owner;
    const WCHAR* layer_table = layer != nullptr ? layer->table : stream->layer_table;
    // No spatial column is known, so nothing can match.
    if (spatial[0] == 0)
        return 0;
    WCHAR owner[DB_OWNER_UNITS] = {0}, table[DB_TABLE_UNITS] = {0}, name[DB_OWNER_UNITS] = {0};
    if (db_parse_column_name(stream->conn, column, stream->user_name, nullptr, owner, table,
                             name) != 0)
        return 0;
    if (ZES_wstrcasecmp(name, spatial) != 0)
        return 0;
    // An unqualified name is taken to belong to the stream's layer. Once a table part is present,
    // table and owner are both compared.
    if (table[0] == 0)
        return 1;
    return ZES_wstrcasecmp(table, layer_table) == 0 && ZES_wstrcasecmp(owner, layer_owner) == 0 ? 1
                                                                                                : 0;
}

int db_get_reg_cols_list(_DB_ConnectionRecord* conn, const WCHAR* table, ZE_COLUMNINFO** columns,
                         int32_t* count) {
    if (columns != nullptr)
        *columns = nullptr;
    // Starting from a null pointer and zero capacity makes the call below provide a fresh array,
    // which the caller then releases with std::free.
    int32_t capacity = 0;
    return db_get_reg_cols_into(conn, table, columns, &capacity, count);
}

// The array and its capacity carry over between calls, so one buffer can serve many tables. The
// pointer must be null or come from malloc, since it may be freed and replaced here. On failure
// the count is 0 and the old buffer remains the caller's.
int db_get_reg_cols_into(_DB_ConnectionRecord* conn, const WCHAR* table, ZE_COLUMNINFO** columns,
                         int32_t* capacity, int32_t* count) {
    if (count != nullptr)
        *count = 0;
    if (conn == nullptr || table == nullptr || columns == nullptr || capacity == nullptr ||
        count == nullptr)
        return ZE_INVALID_POINTER;
    const DB_ServerLink& link = conn->server_link;
    if (link.CB_registered_column_get_list == nullptr) {
        // No server: the instance's own column registry.
        REGISTERED_COLUMN* own = nullptr;
        SHORT n = 0;
        const int rc = DB_registered_columns_get_list(conn, table, &own, &n);
        if (rc != 0)
            return rc;
        // The registry's list replaces the caller's buffer instead of being copied into it, so the
        // capacity becomes exactly the new count, even when the old buffer was larger. Freeing
        // waits until the lookup has succeeded.
        std::free(*columns);
        *columns = own;
        *capacity = n;
        *count = n;
        return 0;
    }
    auto get = reinterpret_cast<RegisteredColumnsGet>(link.CB_registered_column_get_list);
    auto release = reinterpret_cast<RegisteredColumnsFree>(link.CB_registered_column_free_list);
    void* list = nullptr;
    SHORT have = 0;
    int rc = get(link.server_ctx, table, &list, &have);
    // A successful lookup that yields no columns is reported as a table that is not registered.
    if (rc == 0 && (list == nullptr || have <= 0))
        rc = DB_ERR_NOT_REGISTERED;
    // Grows just when needed: with capacity 10 and 25 columns a block of 25 is made, and a later
    // table with 8 columns reuses it. The new block is obtained before the old one is freed, so
    // running out of memory leaves the caller's buffer intact.
    if (rc == 0 && *capacity < have) {
        // A copy of the caller's own: the server's list goes back to it.
        auto* grown = static_cast<ZE_COLUMNINFO*>(std::malloc(sizeof(ZE_COLUMNINFO) * have));
        if (grown == nullptr) {
            rc = ZE_OUT_OF_SVMEM;
        } else {
            std::free(*columns);
            *columns = grown;
            *capacity = have;
        }
    }
    if (rc == 0) {
        std::memcpy(*columns, list, sizeof(ZE_COLUMNINFO) * have);
        *count = have;
    }
    // Comes after the copy, because the entries are read from the server's list, and is reached on
    // the error paths too, so the list is handed back whenever one was delivered.
    if (list != nullptr && release != nullptr)
        release(have, list);
    return rc;
}
