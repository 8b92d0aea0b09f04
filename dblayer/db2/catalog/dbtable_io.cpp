// Tables of the DB2 layer: name checks, the generic string-type property,
// CREATE TABLE from engine column definitions and DROP TABLE.
#include "dbtable_io.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "dbcoldesc.h"
#include "dbconn.h"
#include "dbconnect.h"
#include "dbdbtune.h"
#include "dberror.h"
#include "dbname.h"
#include "dbsystab_util.h"
#include "dbtable_io_detail.h"
#include "dbtrans.h"
#include "zel_errors.h"
#include "zel_schema.h"
#include "zelerrlog.h"
#include "zelrecdefs.h"
#include "zelwstr.h"

using namespace db2cli;

namespace db2tab {

// Checks the half-open range from p to end for an unquoted identifier. Only ASCII letters and the
// underscore may come first; digits, $, # and @ are accepted from the second character on, so A$1
// passes and 1A fails. An empty range fails, which is how checkParts rejects a leading, doubled or
// trailing dot.
bool regularPart(const WCHAR* p, const WCHAR* end) {
    if (p == end)
        return false;
    const WCHAR first = *p;
    const bool letter = (first >= u'A' && first <= u'Z') || (first >= u'a' && first <= u'z');
    if (!letter && first != u'_')
        return false;
    for (; p != end; ++p) {
        const WCHAR c = *p;
        const bool ok = (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') ||
                        (c >= u'0' && c <= u'9') || c == u'_' || c == u'$' || c == u'#' ||
                        c == u'@';
        if (!ok)
            return false;
    }
    return true;
}

// Walks the name part by part and accepts one to max_parts parts joined by dots, each regular or
// in double quotes. Callers paste the name unchanged into SQL text, so it has to pass here first.
// With max_parts 3, A.B.C passes; with 1, A.B fails as its second part begins.
int checkParts(const WCHAR* name, int max_parts) {
    if (name == nullptr || name[0] == 0)
        return DB_TABLE_ERR_NOT_IDENTIFIER;
    int parts = 0;
    const WCHAR* p = name;
    for (;;) {
        if (++parts > max_parts)
            return DB_TABLE_ERR_NOT_IDENTIFIER;
        const WCHAR* start = p;
        // Inside quotes everything up to the next quote is taken, dots and spaces included. An
        // unclosed quote and the empty pair "" are refused. A doubled quote is not read as an
        // escape: the second one is neither the end nor a dot, so the name is rejected below.
        if (*p == u'"') {
            ++p;
            while (*p != 0 && *p != u'"')
                ++p;
            if (*p != u'"' || p == start + 1)
                return DB_TABLE_ERR_NOT_IDENTIFIER;
            ++p;
        } else {
            while (*p != 0 && *p != u'.')
                ++p;
            if (!regularPart(start, p))
                return DB_TABLE_ERR_NOT_IDENTIFIER;
        }
        if (*p == 0)
            return 0;
        if (*p != u'.')
            return DB_TABLE_ERR_NOT_IDENTIFIER;
        ++p;
    }
}

// Adds the table name in parentheses after whatever text err_msg1 already holds, so the message
// must be in place before the call. The room left keeps one unit for the terminator; a full
// message stays as it is.
void appendTableToError(_DB_ConnectionRecord* conn, const WCHAR* table) {
    WCHAR piece[DB_NAME_OUT_UNITS + 4];
    ZES_wsprintf(piece, "(%U)", table);
    const int used = static_cast<int>(ZES_wstrlen(conn->xerr.err_msg1));
    const int room = ZE_ERR_MSG1_LEN - 1 - used;
    if (room > 0)
        ZES_wstrncat(conn->xerr.err_msg1, piece, room);
}

// An SQLSTATE is five characters, so exactly five are compared and no terminator is needed on the
// record's side. Each char of the literal is widened to match.
bool sameState(const DB_CliErrorRecord& e, const char* state) {
    for (int i = 0; i < 5; ++i)
        if (e.sqlstate[i] != static_cast<WCHAR>(state[i]))
            return false;
    return true;
}

// Prepares and executes one statement without committing. Out of memory and a bad pointer come
// back as engine codes with *error untouched; other failures return the CLI code with *error
// filled. A caller must therefore tell the two groups apart before it reads *error.
int runPrepared(_DB_ConnectionRecord* conn, const std::u16string& sql, DB_CliErrorRecord* error) {
    SQLHSTMT cursor = nullptr;
    int rc = db_open_parse(conn, nullptr, &cursor, sql.c_str());
    SQLRETURN cli = SQL_SUCCESS;
    if (rc == ZE_OUT_OF_SVMEM || rc == ZE_INVALID_POINTER) {
        db_close_cursor(&cursor);
        return rc;
    }
    if (rc != 0)
        cli = static_cast<SQLRETURN>(rc);
    else
        cli = SQLExecute(cursor);
    if (SQL_SUCCEEDED(cli)) {
        db_close_cursor(&cursor);
        return 0;
    }
    *error = odbc_error(conn, cursor != nullptr ? &cursor : nullptr, cli);
    // The diagnostic is fetched above while the statement handle is still open, because closing
    // the handle discards it.
    db_close_cursor(&cursor);
    return cli == 0 ? -1 : cli;
}

// Validates both names but splits only the source, into owner and bare name, with the current user
// handed to the parser. The outputs are written only when 0 is returned.
int duplicateSource(_DB_ConnectionRecord* conn, const WCHAR* source, const WCHAR* target,
                    WCHAR* owner, WCHAR* bare) {
    if (conn == nullptr)
        return ZE_INVALID_POINTER;
    if (db_table_check_name(conn, source) != 0 || db_table_check_name(conn, target) != 0)
        return DB_TABLE_ERR_NOT_IDENTIFIER;
    db_parse_table_name(conn, source, conn->current_user, nullptr, owner, bare);
    return 0;
}

} // namespace db2tab

using namespace db2tab;

// Allows up to three parts, the database, owner and table that DB_table_drop later splits apart.
// The connection is not used, so null passes here and callers check it themselves.
int db_table_check_name(_DB_ConnectionRecord*, const WCHAR* name) {
    return checkParts(name, 3);
}

int db_table_check_grantee(const WCHAR* grantee) {
    if (grantee == nullptr)
        return DB_TABLE_ERR_NOT_IDENTIFIER;
    // The prefix is matched without regard to case and only the rest is checked, as a single part:
    // GROUP:STAFF tests STAFF, while group: alone fails because nothing follows.
    if (ZES_wstrncasecmp(grantee, u"group:", 6) == 0)
        grantee += 6;
    return checkParts(grantee, 1);
}

int DB_instance_set_property(_DB_ConnectionRecord* conn, const WCHAR* name, const WCHAR* value) {
    if (conn == nullptr || name == nullptr)
        return ZE_INVALID_POINTER;
    if (ZES_wstrcmp(name, u"ZE_UNICODE_STRING_TYPE_ONLY") != 0 &&
        ZES_wstrcmp(name, u"ZE_GENERIC_DDL_STRING_TYPE") != 0)
        return ZE_INVALID_CONNECTION_PROPERTY;
    // Both property names set the same flag. Only TRUE, in any case, turns it on; a null or any
    // other value turns it off. typeClause reads it when it creates string columns, not when it
    // adds them.
    conn->generic_string_type = value != nullptr && ZES_wstrcasecmp(value, u"TRUE") == 0 ? 1 : 0;
    return 0;
}

namespace {

// The order must follow the kType indexes: typeNames stores the name for entry i in names[i], and
// typeClause picks names by those indexes. A swapped pair would create columns of the wrong type.
const int16_t kTypeSql[kTypeCount] = {SQL_INTEGER, SQL_SMALLINT,   SQL_BIGINT, SQL_CHAR,
                                      SQL_VARCHAR, SQL_VARGRAPHIC, SQL_DOUBLE, SQL_DECIMAL,
                                      SQL_CLOB,    SQL_DBCLOB,     SQL_BLOB};

// Indexed by type code minus kStPoint, so the order must follow the codes from kStPoint to
// kStMultiPolygon. ST_Geometry is absent because typeClause handles it before the lookup.
const char* const kSpatialTypes[] = {
    "ST_Point",           "ST_Curve",       "ST_LineString",
    "ST_Surface",         "ST_Polygon",     "ST_GeometryCollection",
    "ST_MultiSurface",    "ST_MultiCurve",  "ST_MultiPoint",
    "ST_MultiLineString", "ST_MultiPolygon"};

bool isSpatial(LONG type) {
    return type == ZE_SHAPE_TYPE || (type >= kStPoint && type <= kStGeometry);
}

// The " BLOB(...) " clause of a large object with its option and size texts.
int lobClause(const ZE_COLUMN_DEFW& d, const WCHAR* type, const char* zero_size,
              const WCHAR* size_text, const WCHAR* option, std::u16string& out) {
    // The tests run from special values to ordinary ones. Size 0 without digits takes the default,
    // and 2147483647 takes the configured size text. Above 1073741283 the clause says NOT LOGGED
    // in place of the option, since DB2 cannot log large objects over 1 GB: 2000000000 gives
    // BLOB(2000000000) NOT LOGGED. A negative size, or size 0 with digits, is refused.
    if (d.size == 0 && d.decimal_digits == 0)
        out = db2sys::sqlf(" %U(%s) ", type, zero_size) + option;
    else if (d.size == 2147483647)
        out = db2sys::sqlf(" %U(%U) ", type, size_text) + option;
    else if (d.size > 1073741283)
        out = db2sys::sqlf(" %U(%d) NOT LOGGED ", type, static_cast<int>(d.size));
    else if (d.size >= 1)
        out = db2sys::sqlf(" %U(%d) ", type, static_cast<int>(d.size)) + option;
    else
        return ZE_INVALID_COLUMN_DEF;
    return 0;
}

} // namespace

// Turns one column definition into the type text that follows the column name, with a leading
// space and without NOT NULL, which the caller adds. The adding flag selects the narrower rules
// for a column added to an existing table; lob is read only when it is false. On an error out is
// left alone.
int db2tab::typeClause(_DB_ConnectionRecord* conn, const ZE_COLUMN_DEFW& d,
                       const WCHAR* const* names, const LobTexts* lob, int16_t source_kind,
                       bool adding, std::u16string& out) {
    const int size = static_cast<int>(d.size);
    const int digits = d.decimal_digits;
    switch (d.zel_type) {
    case ZE_INT16_TYPE:
        if (size <= 5 && digits == 0)
            out = db2sys::sqlf(" %U", names[kTypeSmallint]);
        else
            return ZE_INVALID_COLUMN_DEF;
        return 0;
    case ZE_RASTER_TYPE:
    case ZE_XML_TYPE:
        // Raster and XML columns are stored as integers under the rules below, but only when a
        // table is created. Adding one ends in the invalid-type message after the switch.
        if (adding)
            break;
        [[fallthrough]];
    case ZE_INT32_TYPE:
        // Size 0 or 10 gives INTEGER and 5 to 9 an exact decimal, so 7 becomes DECIMAL(7,0). Sizes
        // 1 to 4, sizes above 10 and any decimal digits are refused.
        if (digits == 0 && (size == 0 || size == 10))
            out = db2sys::sqlf(" %U", names[kTypeInteger]);
        else if (digits == 0 && size >= 5 && size <= 9)
            out = db2sys::sqlf(" %U(%d,0)", names[kTypeDecimal], size);
        else
            return ZE_INVALID_COLUMN_DEF;
        return 0;
    case ZE_INT64_TYPE:
        // Size 20 means BIGINT only on creation; when adding it is refused. Sizes 10 to 19 become
        // DECIMAL(n,0), and 1 to 9 are refused.
        if (digits == 0 && (size == 0 || (size == 20 && !adding)))
            out = db2sys::sqlf(" %U", names[kTypeBigint]);
        else if (digits == 0 && size >= 10 && size <= 19)
            out = db2sys::sqlf(" %U(%d,0)", names[kTypeDecimal], size);
        else
            return ZE_INVALID_COLUMN_DEF;
        return 0;
    case ZE_FLOAT32_TYPE:
        if (size == 0 && digits == 0)
            out = db2sys::sqlf(" %U(6,2)", names[kTypeDecimal]);
        else if (size <= 6 && size > 0 && digits > 0)
            out = db2sys::sqlf(" %U(%d,%d)", names[kTypeDecimal], size, digits);
        else
            return ZE_INVALID_COLUMN_DEF;
        return 0;
    case ZE_FLOAT64_TYPE:
        // DB2 decimals hold at most 31 digits, so a larger size is cut to 31 while the scale is
        // kept: size 38 with 8 digits gives DECIMAL(31,8). Sizes 1 to 6 are refused.
        if (size == 0 && digits == 0)
            out = db2sys::sqlf(" %U", names[kTypeDouble]);
        else if (size >= 7 && digits >= 0)
            out = db2sys::sqlf(" %U(%d,%d)", names[kTypeDecimal], size > 31 ? 31 : size, digits);
        else
            return ZE_INVALID_COLUMN_DEF;
        return 0;
    case ZE_STRING_TYPE:
        // With the generic string property on, long strings become character large objects: 4000
        // still gives VARCHAR(4000), 5000 gives CLOB(5000) with the configured option. The size
        // tests must stay in descending order, or the wider cases would never be reached.
        if (conn->generic_string_type && !adding) {
            if (size == 2147483647)
                out = db2sys::sqlf(" %U(%U) ", names[kTypeClob], lob->clob_size) + lob->clob_option;
            else if (size > 1073741283)
                out = db2sys::sqlf(" %U(%d) NOT LOGGED ", names[kTypeClob], size);
            else if (size > 4000)
                out = db2sys::sqlf(" %U(%d) ", names[kTypeClob], size) + lob->clob_option;
            else if (size == 0)
                out = db2sys::sqlf(" %U(254)", names[kTypeVarchar]);
            else if (size > 0)
                out = db2sys::sqlf(" %U(%d)", names[kTypeVarchar], size);
            else
                return ZE_INVALID_COLUMN_DEF;
            return 0;
        }
        [[fallthrough]];
    case ZE_NSTRING_TYPE: {
        const WCHAR* type =
            d.zel_type == ZE_STRING_TYPE ? names[kTypeVarchar] : names[kTypeVargraphic];
        if (size == 0 && digits == 0)
            out = db2sys::sqlf(" %U(254)", type);
        else if (size >= 1)
            out = db2sys::sqlf(" %U(%d)", type, size);
        else
            return ZE_INVALID_COLUMN_DEF;
        return 0;
    }
    case ZE_BLOB_TYPE:
    case ZE_CLOB_TYPE:
    case ZE_NCLOB_TYPE: {
        const bool blob = d.zel_type == ZE_BLOB_TYPE;
        const WCHAR* type = blob                         ? names[kTypeBlob]
                            : d.zel_type == ZE_CLOB_TYPE ? names[kTypeClob]
                                                         : names[kTypeDbclob];
        // An added large object gets no logging option or configured size text, which is why lob
        // may be absent on this path.
        if (adding) {
            if (size == 0 && digits == 0)
                out = db2sys::sqlf(" %U(%s) ", type, blob ? "1M" : "32K");
            else if (size >= 1)
                out = db2sys::sqlf(" %U(%d) ", type, size);
            else
                return ZE_INVALID_COLUMN_DEF;
            return 0;
        }
        return lobClause(d, type, blob ? "1M" : "32K", blob ? lob->blob_size : lob->clob_size,
                         blob ? lob->blob_option : lob->clob_option, out);
    }
    case ZE_DATE_TYPE:
        // The source kind narrows the type to DATE or TIME. Any other value, including the 0
        // passed when the caller has no source kinds, gives TIMESTAMP.
        out = source_kind == 9 ? u" DATE" : source_kind == 10 ? u" TIME" : u" TIMESTAMP";
        return 0;
    case ZE_UUID_TYPE:
        out = db2sys::sqlf(" %U(%d)", names[kTypeChar], 38);
        return 0;
    default:
        if (d.zel_type == ZE_SHAPE_TYPE || d.zel_type == kStGeometry) {
            out = db2sys::sqlf(" %s%s", "DB2GSE.", "ST_Geometry");
            return 0;
        }
        if (d.zel_type >= kStPoint && d.zel_type <= kStMultiPolygon) {
            out = db2sys::sqlf(" %s%s", "DB2GSE.", kSpatialTypes[d.zel_type - kStPoint]);
            return 0;
        }
        break;
    }
    // Reached by unknown types and by raster or XML columns being added. A known type with a bad
    // size returns ZE_INVALID_COLUMN_DEF earlier and is not logged.
    ZES_print_zelerr(conn->error_log, 0,
                     adding ? "DB_table_add_column()::Invalid column type (%d)\n"
                            : "DB_table_create()::Invalid column type (%d)\n",
                     static_cast<int>(d.zel_type));
    return ZE_INVALID_COLUMN_TYPE;
}

// Stops at the first type without a name and leaves the later entries unset, so the array may be
// used only after a return of 0.
int db2tab::typeNames(_DB_ConnectionRecord* conn, const WCHAR* names[]) {
    for (int i = 0; i < kTypeCount; ++i) {
        const int rc = DB_get_data_type(conn, kTypeSql[i], &names[i]);
        if (rc != 0)
            return rc;
    }
    return 0;
}

int DB_table_create(_DB_ConnectionRecord* conn, const WCHAR* table, int16_t count,
                    const ZE_COLUMN_DEFW* column_defs, const WCHAR* keyword, int32_t kind) {
    return db_table_create_with_defaults(conn, table, count, column_defs, keyword, kind, nullptr,
                                         nullptr, nullptr, nullptr);
}

// Checks the arguments, resolves type names and the optional storage configuration, builds the
// whole CREATE TABLE text, then runs and commits it. Nothing is executed until every column has
// been accepted. When defaults are given, both arrays must have count rows.
int db_table_create_with_defaults(_DB_ConnectionRecord* conn, const WCHAR* table, int16_t count,
                                  const ZE_COLUMN_DEFW* column_defs, const WCHAR* keyword,
                                  int32_t kind, WCHAR (*default_names)[32],
                                  WCHAR (*default_texts)[257], const void*,
                                  const int16_t* source_kinds) {
    if (conn == nullptr || (count > 0 && column_defs == nullptr))
        return ZE_INVALID_POINTER;
    conn->xerr.ext_error = 0;
    // A count of 0 or less is reported as a bad column definition even when the table name is bad
    // too.
    if (db_table_check_name(conn, table) != 0 || count <= 0)
        return count <= 0 ? static_cast<int>(ZE_INVALID_COLUMN_DEF)
                          : static_cast<int>(DB_TABLE_ERR_NOT_IDENTIFIER);
    for (int i = 0; i < count; ++i)
        if (checkParts(column_defs[i].column_name, 1) != 0)
            return DB_TABLE_ERR_NOT_IDENTIFIER;
    const WCHAR* names[kTypeCount];
    int rc = typeNames(conn, names);
    if (rc != 0)
        return rc;
    const bool with_keyword = keyword != nullptr && keyword[0] != 0;
    DB_LayerStorageConfig* config = nullptr;
    LobTexts lob;
    if (with_keyword) {
        config = static_cast<DB_LayerStorageConfig*>(std::calloc(1, sizeof(DB_LayerStorageConfig)));
        if (config == nullptr)
            return ZE_OUT_OF_SVMEM;
        rc = db_read_layer_config(conn, config, keyword);
        // A read that succeeds but leaves the marker below DB_DBTUNE_MARKER is treated as a
        // keyword error.
        if (rc == 0 && config->marker < DB_DBTUNE_MARKER)
            rc = DB_TABLE_ERR_KEYWORD;
        if (rc != 0) {
            std::free(config);
            return rc;
        }
        lob.blob_option_text =
            std::u16string(config->blob_option[0] ? config->blob_option : u" LOGGED NOT COMPACT") +
            u" ";
        lob.clob_option_text =
            std::u16string(config->clob_option[0] ? config->clob_option : u" LOGGED NOT COMPACT") +
            u" ";
        // These pointers refer to the strings just built, so they are set only after the
        // assignments, which may move the text. The size pointers below refer into config, which
        // must therefore outlive the column loop.
        lob.blob_option = lob.blob_option_text.c_str();
        lob.clob_option = lob.clob_option_text.c_str();
        if (config->blob_size[0])
            lob.blob_size = config->blob_size;
        if (config->clob_size[0])
            lob.clob_size = config->clob_size;
    }
    std::u16string sql = db2sys::sqlf("CREATE TABLE %U (", table);
    int spatial = 0;
    for (int i = 0; i < count && rc == 0; ++i) {
        const ZE_COLUMN_DEFW& d = column_defs[i];
        if (i > 0)
            sql += u", ";
        sql += d.column_name;
        std::u16string clause;
        rc = typeClause(conn, d, names, &lob, source_kinds ? source_kinds[i] : 0, false, clause);
        if (rc != 0)
            break;
        // A table may have one spatial column at most, and it must allow nulls. A second one is
        // reported as such before its null setting is looked at.
        if (isSpatial(d.zel_type)) {
            if (++spatial > 1)
                rc = DB_TABLE_ERR_TWO_SPATIAL;
            else if (d.nulls_allowed != 1)
                rc = DB_TABLE_ERR_SPATIAL_NOT_NULL;
            if (rc != 0)
                break;
        }
        sql += clause;
        if (d.nulls_allowed != 1)
            sql += u" NOT NULL";
        // Defaults are matched by column name, not by position, so their rows may be in any order.
        // An empty text means no default.
        if (default_names != nullptr && default_texts != nullptr)
            for (int k = 0; k < count; ++k)
                if (ZES_wstrcmp(default_names[k], d.column_name) == 0 && default_texts[k][0] != 0)
                    sql += std::u16string(u" DEFAULT ") + default_texts[k];
    }
    if (rc == 0) {
        sql += u") ";
        if (config != nullptr) {
            // Adds and deletes tables have their own storage texts; every other kind uses the
            // business table's. The text is copied into sql, so config can be freed right after.
            const WCHAR* storage = kind == DB_TABLE_KIND_ADDS      ? config->a_storage
                                   : kind == DB_TABLE_KIND_DELETES ? config->d_storage
                                                                   : config->b_storage;
            sql += storage;
        }
    }
    std::free(config);
    if (rc != 0)
        return rc;
    DB_CliErrorRecord e{};
    rc = runPrepared(conn, sql, &e);
    if (rc == 0)
        return db_commit_ddlsql(conn) == 0 ? 0 : ZE_DBMS_ERROR;
    if (rc == ZE_OUT_OF_SVMEM)
        return rc;
    // A name already in use has its own return code and is neither logged nor stored as an
    // extended error, so a caller can handle it as an expected outcome.
    if (sameState(e, "42710") || e.native_error == -601)
        return DB_TABLE_ERR_EXISTS;
    ZES_print_zelerr(conn->error_log, 0, "DB_table_create() Execute Error (%d)\n", rc);
    dberr(conn, e);
    appendTableToError(conn, table);
    return ZE_DBMS_ERROR;
}

// Drops the table and then, if it is registered, the row-id generator table that belongs to the
// registration. The commit comes once, after both. The result is the first failure, with the
// table's own drop ahead of the generator's.
int DB_table_drop(_DB_ConnectionRecord* conn, const WCHAR* table) {
    if (conn == nullptr)
        return ZE_INVALID_POINTER;
    conn->xerr.ext_error = 0;
    if (db_table_check_name(conn, table) != 0)
        return DB_TABLE_ERR_NOT_IDENTIFIER;
    WCHAR upper[DB_NAME_OUT_UNITS];
    ZES_wstrncpy(upper, table, DB_NAME_OUT_UNITS - 1);
    upper[DB_NAME_OUT_UNITS - 1] = 0;
    UPPERCASE(conn, upper, DB_NAME_OUT_UNITS);
    int result = db_execute_ddlsql(conn, db2sys::sqlf("DROP TABLE %U", upper).c_str(), 0, 1);
    // A statement that touches no rows is reported with its own code, which counts as success for
    // a DROP.
    if (result == DB_CLI_NO_ROWS)
        result = 0;
    ZE_REGINFO reg;
    std::memset(&reg, 0, sizeof reg);
    if (conn->server_link.CB_registration_get_by_name != nullptr) {
        typedef int (*ByName)(void* ctx, const WCHAR* table, ZE_REGINFO* reg);
        auto by_name = reinterpret_cast<ByName>(conn->server_link.CB_registration_get_by_name);
        // The zeroed record makes an id of 0 mean that no registration was found. The callback is
        // optional; without it only the table itself is dropped.
        if (by_name(conn->server_link.server_ctx, upper, &reg) == 0 && reg.id > 0) {
            WCHAR database[DB_DATABASE_UNITS] = {0}, owner[DB_OWNER_UNITS] = {0},
                  bare[DB_TABLE_UNITS] = {0}, generator[DB_NAME_OUT_UNITS];
            DB_table_parse_name(conn, upper, database, owner, bare);
            if (database[0] == 0)
                ZES_wstrncpy(database, conn->current_database, DB_DATABASE_UNITS - 1);
            // The generator's name is built from the registration id, the database and the owner.
            // The current database fills in for a name without one, and the registration's owner
            // takes precedence over the one parsed from the name.
            db_make_id_table_name(reg.id, database, reg.owner[0] ? reg.owner : owner, generator);
            // Selecting the generator's columns tests that the table exists and has the expected
            // shape. A missing table or column skips the drop, so a different table under that
            // name is kept. Other errors are logged and the drop is still tried.
            const int probe = db_execute_ddlsql(
                conn,
                db2sys::sqlf("SELECT id_type, base_id, num_ids, last_id from %U", generator)
                    .c_str(),
                0, 0);
            if (probe != 0 && probe != DB_CLI_NO_ROWS && probe != ZE_TABLE_NOEXIST &&
                probe != ZE_ATTR_NOEXIST)
                ZES_print_zelerr(conn->error_log, 0,
                                 "DB_table_drop: the row-id generator table %U: error %d\n",
                                 generator, probe);
            if (probe != ZE_TABLE_NOEXIST && probe != ZE_ATTR_NOEXIST) {
                int dropped =
                    db_execute_ddlsql(conn, db2sys::sqlf("DROP TABLE %U", generator).c_str(), 0, 1);
                if (dropped == DB_CLI_NO_ROWS)
                    dropped = 0;
                if (result == 0)
                    result = dropped;
            }
        }
    }
    DB_trans_def_commit(conn);
    return result;
}
