// Column descriptions of the DB2 layer.
#include "dbcoldesc.h"

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

#include "dbcoltype.h"
#include "dbconn.h"
#include "dberror.h"
#include "dbname.h"
#include "dbparams.h"
#include "dbstream.h"
#include "dbtable_io_lookup.h"
#include "zel_schema.h"
#include "zelerrlog.h"
#include "zelerror.h"
#include "zellayer.h"
#include "zelrecdefs.h"
#include "zelwstr.h"

using namespace db2cli;

namespace {

constexpr int kDescNameUnits = 32; // name buffer of a described column

// Registry flags of a column description that select a buffer type hint.
enum : LONG {
    kRegBinary = 0x2000000,
    kRegDbclob = 0x8000000,
    kRegDate = 0x400000,
    kRegTime = 0x800000,
    kRegTimestamp = 0x1000000
};

// Registration flags.
enum : LONG {
    kRegHasRowId = 0x1,
    kRegRowIdByEngine = 0x2,
    kRegLayer = 0x4,
    kRegRaster = 0x40,
    kRegXml = 0x2000
};

// ODBC states are compared as whole strings, so a state matches only in full and never by its
// class prefix.
bool dcdState(const DB_CliErrorRecord& e, const char16_t* state) {
    return ZES_wstrcmp(e.sqlstate, state) == 0;
}

// Records a describe failure on the stream or the connection.
void dcdRecord(_DB_ConnectionRecord* conn, _DB_StreamRecord* stream, const DB_CliErrorRecord& e) {
    // A describe made without a stream has only the connection to carry the error, so the failure
    // goes there instead of being lost.
    if (stream != nullptr)
        db_stream_err(stream, e);
    else
        dberr(conn, e);
}

// Separates a wrong table or column name from other failures by SQLSTATE. Any other state,
// including 42502 for a missing permission, becomes ZE_DBMS_ERROR here; dcdDescribeText tests
// 42502 itself.
int dcdMapped(const DB_CliErrorRecord& e) {
    if (dcdState(e, u"42S02"))
        return ZE_TABLE_NOEXIST;
    if (dcdState(e, u"42S22"))
        return ZE_ATTR_NOEXIST;
    return ZE_DBMS_ERROR;
}

// Grows the three arrays of a description by one zeroed entry.
bool dcdGrow(int n, ZE_COLUMN_DEFW** defs, int32_t** sizes, int16_t** types) {
    // Each reallocated pointer is stored before the next one is tried. If the second realloc
    // fails, *defs already holds n + 1 entries and the other two still hold their old blocks, so
    // the caller can pass all three to dcdFreeArrays.
    void* d = std::realloc(*defs, sizeof(ZE_COLUMN_DEFW) * size_t(n + 1));
    if (d == nullptr)
        return false;
    *defs = static_cast<ZE_COLUMN_DEFW*>(d);
    void* s = std::realloc(*sizes, sizeof(int32_t) * size_t(n + 1));
    if (s == nullptr)
        return false;
    *sizes = static_cast<int32_t*>(s);
    void* t = std::realloc(*types, sizeof(int16_t) * size_t(n + 1));
    if (t == nullptr)
        return false;
    *types = static_cast<int16_t*>(t);
    // realloc leaves the added space uninitialised, so the new entry is cleared in all three
    // arrays before anyone reads it.
    std::memset(&(*defs)[n], 0, sizeof(ZE_COLUMN_DEFW));
    (*sizes)[n] = 0;
    (*types)[n] = 0;
    return true;
}

void dcdFreeArrays(ZE_COLUMN_DEFW* defs, int32_t* sizes, int16_t* types) {
    std::free(defs);
    std::free(sizes);
    std::free(types);
}

// Stored as the stream's describe_free, hence the void pointer. It frees the two arrays and then
// the record that owns them; null is accepted.
void dcdFreeDescribe(void* record) {
    DB_DescribeRecord* d = static_cast<DB_DescribeRecord*>(record);
    if (d == nullptr)
        return;
    std::free(d->buffer_sizes);
    std::free(d->buffer_types);
    std::free(d);
}

// The row-id type of each column from the registration.
void dcdRowIdTypes(const ZE_REGINFO* reg, int n, ZE_COLUMN_DEFW* defs, bool ignore_case) {
    for (int i = 0; i < n; ++i) {
        // Columns get NONE unless the registration has a row id and the names match, so a null
        // registration still sets the field in each entry.
        SHORT type = ZE_REGISTRATION_ROW_ID_COLUMN_TYPE_NONE;
        if (reg != nullptr && (reg->flags & kRegHasRowId) != 0) {
            const bool same = ignore_case
                                  ? ZES_wstrcasecmp(defs[i].column_name, reg->rowid_column) == 0
                                  : ZES_wstrcmp(defs[i].column_name, reg->rowid_column) == 0;
            if (same)
                type = (reg->flags & kRegRowIdByEngine) != 0
                           ? ZE_REGISTRATION_ROW_ID_COLUMN_TYPE_ZEL
                           : ZE_REGISTRATION_ROW_ID_COLUMN_TYPE_USER;
        }
        defs[i].row_id_type = type;
    }
}

// The registration of "owner.table" from the server: 0, or -220.
int dcdRegistrationByName(_DB_ConnectionRecord* conn, const WCHAR* table, ZE_REGINFO* reg) {
    if (conn == nullptr || conn->server_link.CB_registration_get_by_name == nullptr)
        return -220;
    typedef int (*ByName)(void* ctx, const WCHAR* table, ZE_REGINFO* reg);
    // The server link holds the callback as an untyped pointer. The typedef has to agree with the
    // signature the server registered, since the compiler cannot check this cast.
    auto by_name = reinterpret_cast<ByName>(conn->server_link.CB_registration_get_by_name);
    return by_name(conn->server_link.server_ctx, table, reg);
}

// Runs "SELECT <names> FROM table" (or "*") through a describe.
int dcdDescribeText(_DB_ConnectionRecord* conn, _DB_StreamRecord* stream, const WCHAR* text,
                    int16_t* count, ZE_COLUMN_DEFW** defs, int32_t** sizes, int16_t** types,
                    bool map_permissions) {
    DB_CLI_DEF def;
    db_cli_init(conn, &def);
    // The statement is prepared and described but not executed here, so no rows are read whatever
    // the size of the table.
    int rc = db_cli_prepare_stmt(&def, text);
    if (rc != 0) {
        SQLHSTMT h = def.hstmt;
        // The diagnostics belong to the statement handle, so they must be read before db_cli_free.
        // The handle can still be null if the prepare failed early, in which case odbc_error gets
        // a null pointer in place of its address.
        const DB_CliErrorRecord e = odbc_error(conn, h != nullptr ? &h : nullptr, rc);
        db_cli_free(&def);
        if (dcdState(e, u"42S22"))
            return ZE_ATTR_NOEXIST;
        if (dcdState(e, u"42S02"))
            return ZE_TABLE_NOEXIST;
        // The mapped states return without touching the connection's error; only what remains is
        // recorded through dberr. A lost connection keeps its own code so that the caller can tell
        // it from a plain DBMS error.
        if (map_permissions && dcdState(e, u"42502"))
            return -25;
        dberr(conn, e);
        return rc == ZE_DBMS_CONNECTION_LOST ? rc : ZE_DBMS_ERROR;
    }
    // db_describe_select leaves the cursor open on success and on failure, so the one db_cli_free
    // below serves both.
    rc = db_describe_select(conn, stream, def.hstmt, count, defs, sizes, types);
    db_cli_free(&def);
    return rc;
}

} // namespace

// ---- Statement descriptions ------------------------------------------------------------

int db_stream_keep_describe(_DB_StreamRecord* stream, int32_t count, int32_t* buffer_sizes,
                            int16_t* buffer_types) {
    DB_DescribeRecord* d = static_cast<DB_DescribeRecord*>(std::calloc(1, sizeof *d));
    // The function owns both arrays from the moment it is called and frees them when it fails.
    // Callers must not free them after it, whatever it returns.
    if (d == nullptr) {
        std::free(buffer_sizes);
        std::free(buffer_types);
        return ZE_OUT_OF_SVMEM;
    }
    d->count = count;
    d->buffer_sizes = buffer_sizes;
    d->buffer_types = buffer_types;
    DB_AttrHandle& attr = stream->attr;
    // The earlier record is released with the function stored beside it, and only once the new
    // record is complete. An allocation failure therefore leaves the stream's previous description
    // in place.
    if (attr.describe != nullptr && attr.describe_free != nullptr)
        attr.describe_free(attr.describe);
    attr.describe = d;
    attr.describe_free = dcdFreeDescribe;
    return 0;
}

// Describes a prepared select column by column. The outputs are cleared first and set again only
// on success, when the caller owns the three arrays and releases them with std::free. stream may
// be null, and errors then go to the connection; conn may not.
int db_describe_select(_DB_ConnectionRecord* conn, _DB_StreamRecord* stream, SQLHSTMT cursor,
                       int16_t* count, ZE_COLUMN_DEFW** defs, int32_t** buffer_sizes,
                       int16_t** buffer_types) {
    if (conn == nullptr || count == nullptr || defs == nullptr || buffer_sizes == nullptr ||
        buffer_types == nullptr)
        return ZE_INVALID_POINTER;
    *count = 0;
    *defs = nullptr;
    *buffer_sizes = nullptr;
    *buffer_types = nullptr;
    SQLSMALLINT result_columns = 0;
    SQLRETURN rc = SQLNumResultCols(cursor, &result_columns);
    if (!SQL_SUCCEEDED(rc)) {
        const DB_CliErrorRecord e = odbc_error(conn, &cursor, rc);
        // State 07005 says that the prepared statement returns no result set. That is an answer
        // rather than a fault, so it is neither logged nor recorded.
        if (dcdState(e, u"07005"))
            return DB_ERR_NOT_A_SELECT;
        ZES_print_zelerr(conn->error_log, 0, "db_describe_select describe error (%d).\n",
                         static_cast<int>(rc));
        dcdRecord(conn, stream, e);
        return dcdMapped(e);
    }
    ZE_COLUMN_DEFW* d = nullptr;
    int32_t* s = nullptr;
    int16_t* t = nullptr;
    int n = 0;
    // The arrays grow before the end test, so they hold one zeroed entry beyond the described
    // columns. With three result columns the fourth pass adds entry 3 and then stops, giving four
    // entries and a count of 3.
    for (int column = 1;; ++column) {
        if (!dcdGrow(n, &d, &s, &t)) {
            // The cursor stays with its owner, who frees it.
            dcdFreeArrays(d, s, t);
            return ZE_OUT_OF_SVMEM;
        }
        if (column > result_columns)
            break;
        WCHAR name[kDescNameUnits] = {};
        SQLSMALLINT name_length = 0, sql_type = 0, digits = 0, nullable = 0;
        SQLULEN size = 0;
        rc = SQLDescribeColW(cursor, SQLUSMALLINT(column), name, kDescNameUnits, &name_length,
                             &sql_type, &size, &digits, &nullable);
        if (!SQL_SUCCEEDED(rc)) {
            const DB_CliErrorRecord e = odbc_error(conn, &cursor, rc);
            // State 07009 means the column number is out of range. It ends the loop as if the last
            // column had been passed, and the columns described so far are kept.
            if (dcdState(e, u"07009") || dcdState(e, u"07005"))
                break;
            ZES_print_zelerr(conn->error_log, 0,
                             "db_describe_select describe error (%d), column %d.\n",
                             static_cast<int>(rc), column);
            dcdRecord(conn, stream, e);
            dcdFreeArrays(d, s, t);
            return dcdMapped(e);
        }
        // SQL_SUCCEEDED also accepts SQL_SUCCESS_WITH_INFO, which the driver returns for a name
        // cut to the buffer. At most 31 units and the terminator remain.
        name[kDescNameUnits - 1] = 0;
        // SQLULEN is unsigned and can be wider than 32 bits. Capping it keeps the length from
        // turning negative: a size of 0x80000000 becomes 2147483647.
        const int32_t length = size > 0x7fffffffu ? 0x7fffffff : static_cast<int32_t>(size);
        // The mapping fills the entry added by this pass. n moves on only after it succeeds, so
        // entries below n are complete; one column that cannot be mapped fails the whole
        // description.
        if (db_map_dbms_to_zel_type(conn, name, sql_type, length, length, digits, nullable, &d[n],
                                    &s[n], &t[n], nullptr, conn->error_log) != 0) {
            ZES_print_zelerr(conn->error_log, 0, "db_describe_select::Error converting column %d\n",
                             column);
            dcdFreeArrays(d, s, t);
            return DB_ERR_INVALID_DATA_TYPE;
        }
        ++n;
    }
    // SQLNumResultCols can also succeed with 0 for a statement without a result set, such as an
    // INSERT. The loop has then allocated one entry, which is freed here.
    if (n == 0) {
        dcdFreeArrays(d, s, t);
        return DB_ERR_NOT_A_SELECT;
    }
    db_stats_count_describe(conn);
    *count = static_cast<int16_t>(n);
    *defs = d;
    *buffer_sizes = s;
    *buffer_types = t;
    return 0;
}

// Describes all columns of a table through "SELECT * FROM" and marks the row-id column from the
// registration, which may be null. On success the caller owns *defs; the buffer sizes and types
// are dropped because no stream is there to keep them.
int db_describe_table(_DB_ConnectionRecord* conn, const void*, const ZE_REGINFO* registration,
                      const WCHAR* table, int16_t* count, ZE_COLUMN_DEFW** defs) {
    if (conn == nullptr || table == nullptr || count == nullptr || defs == nullptr)
        return ZE_INVALID_POINTER;
    *count = 0;
    *defs = nullptr;
    SQLStringBuilder sql{};
    db_SQLstring_reset(&sql);
    int rc = db_SQLstring_concat(&sql, "SELECT * FROM ");
    if (rc == 0)
        rc = db_SQLstring_concatW(&sql, table);
    if (rc != 0) {
        db_SQLstring_free(&sql);
        return rc;
    }
    DB_CLI_DEF def;
    db_cli_init(conn, &def);
    rc = db_cli_prepare_stmt(&def, sql.text);
    db_SQLstring_free(&sql);
    if (rc != 0) {
        SQLHSTMT h = def.hstmt;
        const DB_CliErrorRecord e = odbc_error(conn, h != nullptr ? &h : nullptr, rc);
        db_cli_free(&def);
        // Unlike dcdDescribeText, this records the error on the connection even when the result is
        // ZE_TABLE_NOEXIST or a lost connection.
        dberr(conn, e);
        if (rc == ZE_DBMS_CONNECTION_LOST)
            return rc;
        return dcdState(e, u"42S02") ? ZE_TABLE_NOEXIST : ZE_DBMS_ERROR;
    }
    ZE_COLUMN_DEFW* d = nullptr;
    int32_t* sizes = nullptr;
    int16_t* types = nullptr;
    int16_t n = 0;
    rc = db_describe_select(conn, nullptr, def.hstmt, &n, &d, &sizes, &types);
    db_cli_free(&def);
    std::free(sizes);
    std::free(types);
    if (rc != 0)
        return rc;
    // The row-id column is matched with exact case here, while DB_table_get_column_defs_from_dbms
    // ignores case.
    dcdRowIdTypes(registration, n, d, false);
    *count = n;
    *defs = d;
    return 0;
}

namespace {

// An integer column of a multiversion registration with a raster column
// that is that raster column, while the stream has no raster column yet.
bool dcdVersionedRaster(_DB_ConnectionRecord* conn, const _DB_StreamRecord* stream,
                        const ZE_REGINFO* registration, const ZE_COLUMN_DEFW& def) {
    constexpr LONG kRegMultiversion = 0x8, kRegRaster = 0x40;
    // The tests on data already in memory come first, so the raster lookup runs only for 32-bit
    // integer columns of a registration with both flags, and only while the stream has no raster
    // column of its own.
    if (stream->raster_column[0] != 0 || registration == nullptr || registration->id <= 0 ||
        (registration->flags & kRegMultiversion) == 0 || (registration->flags & kRegRaster) == 0 ||
        def.zel_type != ZE_INT32_TYPE)
        return false;
    int32_t id = 0;
    // Finding no raster column is an ordinary answer here. The connection's error is saved and put
    // back so that the lookup cannot replace one the caller still wants to report.
    const ZE_ERRORW kept = conn->xerr;
    const bool is = db_table_find_raster_column(conn, registration->owner, registration->table,
                                                def.column_name, &id) == 0;
    conn->xerr = kept;
    return is;
}

} // namespace

// Describes the named columns by preparing a select over them: names A and B with table O.T give
// "SELECT A, B FROM O.T". The caller provides defs with room for count entries. With a stream, the
// buffer sizes and types are kept there for later use.
int DB_table_get_column_defs_from_dbms(_DB_ConnectionRecord* conn, _DB_StreamRecord* stream,
                                       const WCHAR* table, const ZE_REGINFO* registration,
                                       int16_t count, const WCHAR* const* names,
                                       ZE_COLUMN_DEFW* defs, _ZE_LayerRecord** layers) {
    if (conn == nullptr && stream != nullptr)
        conn = stream->conn;
    if (conn == nullptr || table == nullptr || names == nullptr || defs == nullptr || count <= 0)
        return ZE_INVALID_POINTER;
    // All names are checked before anything is allocated, so this return has nothing to clean up.
    for (int i = 0; i < count; ++i)
        if (names[i] == nullptr)
            return ZE_INVALID_POINTER;
    SQLStringBuilder text{};
    db_SQLstring_reset(&text);
    int rc = db_SQLstring_concat(&text, "SELECT ");
    for (int i = 0; rc == 0 && i < count; ++i) {
        if (i > 0)
            rc = db_SQLstring_concat(&text, ", ");
        if (rc == 0)
            rc = db_SQLstring_concatW(&text, names[i]);
    }
    if (rc == 0)
        rc = db_SQLstring_concat(&text, " FROM ");
    if (rc == 0)
        rc = db_SQLstring_concatW(&text, table);
    if (rc != 0) {
        db_SQLstring_free(&text);
        return ZE_INTERNAL_NOMEM;
    }
    int16_t n = 0;
    ZE_COLUMN_DEFW* d = nullptr;
    int32_t* sizes = nullptr;
    int16_t* types = nullptr;
    rc = dcdDescribeText(conn, stream, text.text, &n, &d, &sizes, &types, true);
    db_SQLstring_free(&text);
    if (rc != 0)
        return rc;
    // defs has room for count entries, but a single name such as * can describe more columns. The
    // copy is held to the smaller number, while the stream keeps the sizes and types of all n
    // columns.
    const int used = n < count ? n : count;
    std::memcpy(defs, d, sizeof(ZE_COLUMN_DEFW) * size_t(used));
    std::free(d);
    // Case is ignored because a name can be written in another case than the registration's row-id
    // column.
    dcdRowIdTypes(registration, used, defs, true);
    if (stream != nullptr) {
        const LONG flags = registration != nullptr ? registration->flags : 0;
        for (int i = 0; i < used; ++i) {
            // The layer's spatial column, whatever type the driver reports
            // for the extender's geometry, carries the engine's shapes.
            if ((flags & kRegLayer) != 0 && layers != nullptr &&
                db_is_spatial_column(stream, defs[i].column_name)) {
                defs[i].zel_type = ZE_SHAPE_TYPE;
                defs[i].size = 0;
                defs[i].decimal_digits = 0;
                // Only the slot of the spatial column is written on this path; the others keep
                // what the caller put there.
                layers[i] = stream->layer;
            } else if (db_is_raster_column(stream, defs[i].column_name) ||
                       dcdVersionedRaster(conn, stream, registration, defs[i])) {
                defs[i].zel_type = ZE_RASTER_TYPE;
                defs[i].size = 0;
                defs[i].decimal_digits = 0;
            }
        }
        // Ownership of sizes and types passes to the stream here, even on failure, so this path
        // must not reach the frees below.
        return db_stream_keep_describe(stream, n, sizes, types);
    }
    std::free(sizes);
    std::free(types);
    return 0;
}

// Answers from the server's column registry when it lists every requested name, which saves a
// prepare and a describe. Otherwise the whole request goes to DB_table_get_column_defs_from_dbms.
// conn may be null if the stream supplies one.
int DB_table_get_column_defs(_DB_ConnectionRecord* conn, _DB_StreamRecord* stream,
                             const WCHAR* table, const ZE_REGINFO* registration, int16_t count,
                             const WCHAR* const* names, ZE_COLUMN_DEFW* defs,
                             _ZE_LayerRecord** layers) {
    if (conn == nullptr && stream != nullptr)
        conn = stream->conn;
    if (conn == nullptr)
        return ZE_INVALID_POINTER;
    if (table == nullptr || names == nullptr || defs == nullptr || count <= 0)
        return ZE_INVALID_POINTER;
    void* list = nullptr;
    int16_t listed = 0;
    // A missing callback, a failing one or an empty answer is not reported as an error; it just
    // leads to the describe at the end.
    const bool answered = db_get_reg_cols_list(conn, table, &list, &listed) == 0 && list != nullptr;
    if (answered) {
        const ZE_COLUMNINFO* columns = static_cast<const ZE_COLUMNINFO*>(list);
        int32_t* sizes = static_cast<int32_t*>(std::calloc(size_t(count), sizeof(int32_t)));
        int16_t* types = static_cast<int16_t*>(std::calloc(size_t(count), sizeof(int16_t)));
        bool all_found = sizes != nullptr && types != nullptr;
        for (int i = 0; all_found && i < count; ++i) {
            const ZE_COLUMNINFO* found = nullptr;
            for (int k = 0; k < listed && found == nullptr; ++k)
                if (db_compare_names(conn, columns[k].column, names[i]) == 0)
                    found = &columns[k];
            // One unknown name gives up the whole registry answer. For A, B and X with X unlisted,
            // A and B are already written to defs, yet all three are then described by the DBMS.
            if (found == nullptr) {
                all_found = false;
                break;
            }
            ZE_COLUMN_DEFW& def = defs[i];
            std::memset(&def, 0, sizeof def);
            // The entry was zeroed and the name is copied into it, so nothing in defs points into
            // the list once that is returned to the server.
            ZES_wstrncpy(def.column_name, found->column, ZE_MAX_COLUMN_LEN - 1);
            def.column_name[ZE_MAX_COLUMN_LEN - 1] = 0;
            def.zel_type = found->column_type;
            def.size = found->size;
            def.decimal_digits = static_cast<SHORT>(found->decimal_digits);
            // The stream's raster column holds raster ids; so does the raster
            // column of a multiversion registration whose versioned edit
            // names the stream's raster column only after this describe.
            if (stream != nullptr && (db_is_raster_column(stream, found->column) ||
                                      dcdVersionedRaster(conn, stream, registration, def))) {
                def.zel_type = ZE_RASTER_TYPE;
                def.size = 0;
                def.decimal_digits = 0;
            }
            def.nulls_allowed = (found->flags & ZE_COLUMNINFO_NULLS) != 0 ? 1 : 0;
            def.row_id_type = (found->flags & ZE_COLUMNINFO_ROWID) == 0
                                  ? ZE_REGISTRATION_ROW_ID_COLUMN_TYPE_NONE
                              : (found->flags & ZE_COLUMNINFO_ROWID_BY_ENGINE) != 0
                                  ? ZE_REGISTRATION_ROW_ID_COLUMN_TYPE_ZEL
                                  : ZE_REGISTRATION_ROW_ID_COLUMN_TYPE_USER;
            // The buffer size is the registry's own, also for a raster column whose def.size was
            // just set to 0.
            sizes[i] = found->size;
            const LONG f = found->flags;
            // The flags are tested in this order and the first one set decides. A column with only
            // 0x400000 gets SQL_C_DATE, and one with none of the five gets 0, meaning no hint.
            types[i] = (f & kRegBinary) != 0      ? SQL_C_BINARY
                       : (f & kRegDbclob) != 0    ? SQL_DBCLOB
                       : (f & kRegDate) != 0      ? SQL_C_DATE
                       : (f & kRegTime) != 0      ? SQL_C_TIME
                       : (f & kRegTimestamp) != 0 ? SQL_C_TIMESTAMP
                                                  : 0;
            // This test comes after the raster test, so a column that passes both ends as a shape.
            // It must also precede the layers assignment, which depends on the final type.
            if (stream != nullptr && registration != nullptr &&
                (registration->flags & kRegLayer) != 0 &&
                db_is_spatial_column(stream, def.column_name)) {
                def.zel_type = ZE_SHAPE_TYPE;
                def.size = 0;
                def.decimal_digits = 0;
            }
            // Each slot is written on this path: the stream's layer for a shape column, otherwise
            // null.
            if (layers != nullptr)
                layers[i] =
                    def.zel_type == ZE_SHAPE_TYPE && stream != nullptr ? stream->layer : nullptr;
        }
        // found points into this list, so the list can go back only after the loop has finished
        // with it.
        db_free_reg_cols_list(conn, listed, list);
        if (all_found) {
            if (stream != nullptr)
                return db_stream_keep_describe(stream, count, sizes, types);
            std::free(sizes);
            std::free(types);
            return 0;
        }
        std::free(sizes);
        std::free(types);
        if (sizes == nullptr || types == nullptr)
            return ZE_OUT_OF_SVMEM;
    }
    return DB_table_get_column_defs_from_dbms(conn, stream, table, registration, count, names, defs,
                                              layers);
}

// Describes any statement text for a caller without a stream. The caller owns the three arrays on
// success. A failed prepare returns a mapped or raw code without recording it on the connection,
// while failures inside db_describe_select are recorded there.
int db_describe_sql_stmt(_DB_ConnectionRecord* conn, const WCHAR* text, const void*, int16_t* count,
                         ZE_COLUMN_DEFW** defs, int32_t** buffer_sizes, int16_t** buffer_types) {
    if (conn == nullptr || text == nullptr)
        return ZE_INVALID_POINTER;
    DB_CLI_DEF def;
    db_cli_init(conn, &def);
    int rc = db_cli_prepare_stmt(&def, text);
    if (rc != 0) {
        SQLHSTMT h = def.hstmt;
        const DB_CliErrorRecord e = odbc_error(conn, h != nullptr ? &h : nullptr, rc);
        db_cli_free(&def);
        if (dcdState(e, u"42S02"))
            return ZE_TABLE_NOEXIST;
        if (dcdState(e, u"42S22"))
            return ZE_ATTR_NOEXIST;
        return rc;
    }
    rc = db_describe_select(conn, nullptr, def.hstmt, count, defs, buffer_sizes, buffer_types);
    db_cli_free(&def);
    return rc;
}

// Reads nullability from the catalog row of one column: 0 for NOT NULL, otherwise 1. *nullable is
// written only on success. A result of -4 from any step is returned as ZE_ATTR_NOEXIST.
int db_odbc_column_nullable(_DB_ConnectionRecord* conn, const WCHAR*, const WCHAR* schema,
                            const WCHAR* table, const WCHAR* column, int32_t* nullable) {
    if (conn == nullptr || table == nullptr || column == nullptr || nullable == nullptr)
        return ZE_INVALID_POINTER;
    DB_CLI_DEF def;
    db_cli_init(conn, &def);
    int16_t value = 0;
    SQLLEN indicator = 0;
    int rc = db_cli_allocate(&def);
    if (rc == 0)
        rc = db_cli_describe_columns(&def, nullptr, schema, table, column);
    if (rc == 0) {
        db_cli_set_define_pos(&def, 11); // NULLABLE
        rc = db_cli_define_by_pos(&def, SQL_C_SHORT, &value, sizeof value, &indicator);
    }
    if (rc == 0)
        rc = db_cli_fetch(&def);
    // The error is taken from def, so this has to happen before def is freed.
    if (rc != 0)
        db_cli_set_xerr(conn, &def);
    db_cli_free(&def);
    if (rc != 0)
        return rc == -4 ? ZE_ATTR_NOEXIST : rc;
    // The driver may answer that it does not know. That is returned as a failure instead of being
    // passed off as either value.
    if (value == SQL_NULLABLE_UNKNOWN)
        return ZE_FAILURE;
    *nullable = value == SQL_NO_NULLS ? 0 : 1;
    return 0;
}

// ---- DB2 type names ------------------------------------------------------------------------

namespace {

// The process-wide table of DB2 type names, filled on first use.
enum DcdTypeSlot {
    kSlotSmallint,
    kSlotDouble,
    kSlotVarchar,
    kSlotNumeric,
    kSlotChar,
    kSlotInteger,
    kSlotBlob,
    kSlotClob,
    kSlotBigint,
    kSlotLongvarchar,
    kSlotVarbinary,
    kSlotWchar,
    kSlotWvarchar,
    kSlotWlongvarchar,
    kSlotDatalink,
    kSlotCount
};

// Guards gTypeNames. Callers keep the pointers after the lock is released, so a filled slot must
// not be freed or replaced. The names come from whichever connection asked first and then serve
// all connections of the process.
std::mutex gTypeNamesLock;
WCHAR* gTypeNames[kSlotCount];

// The slot and the types asked in order; -1 for a type without a slot.
int dcdTypeSlot(int16_t sql_type, int16_t asked[3]) {
    // asked is a list that ends at the first 0. SQL_VARCHAR gives SQL_VARCHAR, SQL_CHAR, 0, so the
    // plain character type is tried when the driver has no varying one.
    asked[0] = sql_type, asked[1] = 0, asked[2] = 0;
    switch (sql_type) {
    case SQL_SMALLINT:
        asked[1] = SQL_INTEGER;
        return kSlotSmallint;
    case SQL_DOUBLE:
        asked[1] = SQL_FLOAT, asked[2] = SQL_REAL;
        return kSlotDouble;
    case SQL_VARCHAR:
        asked[1] = SQL_CHAR;
        return kSlotVarchar;
    // The graphic types share the slot of their character counterpart and ask for that type
    // instead. SQL_VARGRAPHIC therefore yields the same name as SQL_VARCHAR, whichever was
    // requested first.
    case SQL_GRAPHIC:
        asked[0] = SQL_CHAR;
        return kSlotChar;
    case SQL_VARGRAPHIC:
        asked[0] = SQL_VARCHAR, asked[1] = SQL_CHAR;
        return kSlotVarchar;
    case SQL_LONGVARGRAPHIC:
        asked[0] = SQL_LONGVARCHAR;
        return kSlotLongvarchar;
    case SQL_DBCLOB:
        asked[0] = SQL_CLOB;
        return kSlotClob;
    case SQL_NUMERIC:
    case SQL_DECIMAL:
    case SQL_REAL:
        return kSlotNumeric;
    case SQL_CHAR:
        return kSlotChar;
    case SQL_INTEGER:
        return kSlotInteger;
    case SQL_BLOB:
        return kSlotBlob;
    case SQL_CLOB:
        return kSlotClob;
    case SQL_BIGINT:
        return kSlotBigint;
    case SQL_LONGVARCHAR:
        return kSlotLongvarchar;
    case SQL_VARBINARY:
        return kSlotVarbinary;
    case SQL_WCHAR:
        return kSlotWchar;
    case SQL_WVARCHAR:
        return kSlotWvarchar;
    case SQL_WLONGVARCHAR:
        return kSlotWlongvarchar;
    case SQL_DATALINK:
        return kSlotDatalink;
    default:
        return -1;
    }
}

} // namespace

// Asks the driver for its name of one SQL type. Zero or SQL_SUCCESS_WITH_INFO comes with a
// calloc'ed name that the caller owns; SQL_NO_DATA means the driver has no such type and leaves
// *name null. DB_get_data_type recognises failures by a negative code, so the error codes must
// stay negative.
int get_a_data_type(_DB_ConnectionRecord* conn, int16_t sql_type, WCHAR** name) {
    if (conn == nullptr || name == nullptr)
        return ZE_INVALID_POINTER;
    *name = nullptr;
    DB_CLI_DEF def;
    db_cli_init(conn, &def);
    char narrow[129] = {};
    SQLLEN indicator = 0;
    int rc = db_cli_allocate(&def);
    SQLRETURN cli = SQL_SUCCESS;
    if (rc == 0) {
        cli = SQLGetTypeInfo(def.hstmt, sql_type);
        if (!SQL_SUCCEEDED(cli)) {
            SQLHSTMT h = def.hstmt;
            const DB_CliErrorRecord e = odbc_error(conn, &h, cli);
            ZES_print_zelerr(conn->error_log, 0, "get_a_data_type error %ld (type = %ld)\n",
                             static_cast<long>(cli), static_cast<long>(sql_type));
            dberr(conn, e);
            db_cli_free(&def);
            return ZE_DBMS_ERROR;
        }
        // The first column of the SQLGetTypeInfo result is the type name, and only the first row
        // is fetched. Binding 128 of the 129 bytes keeps the last one free for the terminator.
        rc = db_cli_define_by_pos(&def, SQL_C_CHAR, narrow, 128, &indicator);
    }
    if (rc == 0) {
        cli = SQLFetch(def.hstmt);
        // An empty result is an answer, not an error, so nothing is recorded and the caller can
        // try its next candidate.
        if (cli == SQL_NO_DATA) {
            db_cli_free(&def);
            return SQL_NO_DATA;
        }
        if (!SQL_SUCCEEDED(cli)) {
            SQLHSTMT h = def.hstmt;
            dberr(conn, odbc_error(conn, &h, cli));
            rc = ZE_DBMS_ERROR;
        }
    }
    if (rc != 0) {
        if (def.hstmt == nullptr)
            db_cli_set_xerr(conn, &def);
        db_cli_free(&def);
        return ZE_DBMS_ERROR;
    }
    db_cli_free(&def);
    WCHAR* wide = static_cast<WCHAR*>(std::calloc(129, sizeof(WCHAR)));
    if (wide == nullptr)
        return ZE_OUT_OF_SVMEM;
    narrow[128] = 0;
    // Going through unsigned char keeps bytes from 0x80 up from being sign-extended: 0xC4 becomes
    // 0x00C4, not 0xFFC4. The buffer was zeroed, so the copied name is terminated.
    for (int i = 0; i < 128 && narrow[i] != 0; ++i)
        wide[i] = static_cast<unsigned char>(narrow[i]);
    *name = wide;
    return cli;
}

// Returns the driver's name for a type, querying on first use and then answering from the
// process-wide table. The string stays the table's; callers must not free it.
int DB_get_data_type(_DB_ConnectionRecord* conn, int16_t sql_type, const WCHAR** name) {
    if (conn == nullptr || name == nullptr)
        return ZE_INVALID_POINTER;
    int16_t asked[3];
    const int slot = dcdTypeSlot(sql_type, asked);
    if (slot < 0) {
        ZES_print_zelerr(conn->error_log, 0, "Unexpected data type (%d) in DB_get_data_type\n",
                         static_cast<int>(sql_type));
        return ZE_DBMS_ERROR;
    }
    // The lock is held through the driver query as well. Without that, two threads could fill the
    // same empty slot and one of the two names would leak.
    std::lock_guard<std::mutex> hold(gTypeNamesLock);
    if (gTypeNames[slot] == nullptr) {
        // Candidates are tried until one has a name: for SQL_DOUBLE these are SQL_DOUBLE,
        // SQL_FLOAT and SQL_REAL. A failure or a miss leaves the slot empty, so a later call asks
        // again.
        for (int i = 0; i < 3 && asked[i] != 0 && gTypeNames[slot] == nullptr; ++i) {
            WCHAR* found = nullptr;
            const int rc = get_a_data_type(conn, asked[i], &found);
            if (rc < 0)
                return ZE_DBMS_ERROR;
            if (rc != SQL_NO_DATA)
                gTypeNames[slot] = found;
        }
        if (gTypeNames[slot] == nullptr) {
            ZES_print_zelerr(conn->error_log, 0,
                             "RDBMS driver unable to support data type (%d) in DB_get_data_type\n",
                             static_cast<int>(sql_type));
            return ZE_DBMS_ERROR;
        }
    }
    *name = gTypeNames[slot];
    return 0;
}

// ---- DBMS clock -----------------------------------------------------------------------------

int DB_dbms_current_time(_DB_ConnectionRecord* conn, time_t* now) {
    if (conn == nullptr || now == nullptr)
        return ZE_INVALID_POINTER;
    const time_t local = std::time(nullptr);
    // The server is asked once per connection, and later calls add the stored offset to the local
    // clock. If the local time was 1000 and the server said 1060, the offset is 60, and a call at
    // local time 1500 returns 1560.
    if (conn->dbms_clock_known) {
        *now = local + static_cast<time_t>(conn->dbms_clock_offset);
        return 0;
    }
    static const char16_t kSql[] = u"SELECT CURRENT TIMESTAMP FROM SYSIBM.SYSDUMMY1";
    DB_CLI_DEF def;
    db_cli_init(conn, &def);
    SQL_TIMESTAMP_STRUCT ts{};
    SQLLEN indicator = 0;
    int rc = db_cli_prepare_stmt(&def, kSql);
    if (rc == 0)
        rc = db_cli_define_by_pos(&def, SQL_C_TIMESTAMP, &ts, sizeof ts, &indicator);
    if (rc == 0)
        rc = db_cli_execute_stmt(&def, 1);
    if (rc == 0)
        rc = db_cli_fetch(&def);
    if (rc != 0) {
        db_cli_set_xerr(conn, &def);
        db_cli_free(&def);
        return ZE_DBMS_ERROR;
    }
    db_cli_free(&def);
    struct tm calendar;
    db_dbms_to_zel_date(&ts, &calendar, SQL_C_TIMESTAMP);
    // mktime reads the server's wall clock as a time in this process's zone, so a difference in
    // time zones becomes part of the offset.
    const time_t dbms = std::mktime(&calendar);
    conn->dbms_clock_offset = static_cast<int64_t>(dbms - local);
    conn->dbms_clock_known = 1;
    *now = dbms;
    return 0;
}

// ---- The server's column registry ---------------------------------------------------------

int db_get_reg_cols_list(_DB_ConnectionRecord* conn, const WCHAR* table, void** list,
                         int16_t* count) {
    // The outputs are cleared before the arguments are checked, so a caller sees an empty list
    // after any failure, even when only one of the two pointers was given.
    if (list != nullptr)
        *list = nullptr;
    if (count != nullptr)
        *count = 0;
    if (conn == nullptr || table == nullptr || list == nullptr || count == nullptr)
        return ZE_INVALID_POINTER;
    if (conn->server_link.CB_registered_column_get_list == nullptr)
        return ZE_FAILURE;
    typedef int (*GetList)(void* ctx, const WCHAR* table, void** list, SHORT* count);
    auto get = reinterpret_cast<GetList>(conn->server_link.CB_registered_column_get_list);
    const int rc = get(conn->server_link.server_ctx, table, list, count);
    // A failing callback may still have handed over a list. It is returned to the server here, so
    // callers need to free a list only after success.
    if (rc != 0 && *list != nullptr) {
        db_free_reg_cols_list(conn, *count, *list);
        *list = nullptr;
        *count = 0;
    }
    return rc;
}

// The list was allocated by the server's callback and has to go back through its matching
// function, with the count it came with; std::free would be wrong for it.
void db_free_reg_cols_list(_DB_ConnectionRecord* conn, int16_t count, void* list) {
    if (list == nullptr || conn == nullptr)
        return;
    typedef void (*FreeList)(SHORT count, void* list);
    if (conn->server_link.CB_registered_column_free_list != nullptr)
        reinterpret_cast<FreeList>(conn->server_link.CB_registered_column_free_list)(count, list);
}

int db_check_desc_column_name(_DB_StreamRecord* stream, WCHAR* column, int units) {
    if (stream == nullptr || column == nullptr || units <= 0)
        return ZE_INVALID_POINTER;
    // Only the name ZE_ROW_ID, in any case, is rewritten; other names pass unchanged with 0. The
    // real column comes from the first of the stream's tables registered with a layer, and -144 is
    // returned when there is none.
    if (ZES_wstrcasecmp(column, u"ZE_ROW_ID") != 0)
        return 0;
    for (int32_t i = 0; i < stream->num_tables; ++i) {
        if (stream->tables == nullptr || stream->tables[i] == nullptr)
            continue;
        WCHAR owner[DB_OWNER_UNITS], table[DB_TABLE_UNITS], full[DB_NAME_OUT_UNITS];
        db_parse_table_name(stream->conn, stream->tables[i],
                            stream->user != nullptr ? stream->user : u"", nullptr, owner, table);
        ZES_wsprintf(full, DB_NAME_OUT_UNITS, "%U.%U", owner, table);
        ZE_REGINFO reg;
        std::memset(&reg, 0, sizeof reg);
        if (dcdRegistrationByName(stream->conn, full, &reg) != 0 || (reg.flags & kRegLayer) == 0)
            continue;
        reg.rowid_column[31] = 0;
        // column is both the source and the target of the formatting, so its text is copied first.
        // The copy also restores the name when the result does not fit.
        const std::u16string written(column);
        // The real column is written with the requested name after it as an alias: for owner OWN,
        // table T and row id OBJID, "ZE_ROW_ID" becomes "OWN.T.OBJID ZE_ROW_ID " with a trailing
        // space.
        const int n = ZES_wsprintf(column, size_t(units), "%U.%U.%U %U ", owner, table,
                                   reg.rowid_column, written.c_str());
        if (n < 0) {
            ZES_wstrcpy(column, written.c_str());
            return ZE_STRING_TOO_SMALL;
        }
        return 0;
    }
    return -144;
}

int db_desc_add_feature_table(_DB_StreamRecord* stream) {
    // Nothing is changed on the stream; the result is its current table count, or 0 without a
    // stream.
    return stream != nullptr ? stream->num_tables : 0;
}

// ---- Column tests -----------------------------------------------------------------------------

int db_is_spatial_column(_DB_StreamRecord* stream, const WCHAR* column) {
    if (stream == nullptr || column == nullptr || stream->attr.spatial_column[0] == 0)
        return 0;
    WCHAR o[DB_OWNER_UNITS], t[DB_TABLE_UNITS], c[DB_COLUMN_UNITS];
    db_parse_column_name(stream->conn, column, stream->attr.owner, nullptr, o, t, c);
    if (ZES_wstrcasecmp(c, stream->attr.spatial_column) != 0)
        return 0;
    // A bare column name matches on the name alone. A qualified one must also name the stream's
    // own table and owner, so with table T the name OWN.T2.SHAPE gives 0 even if SHAPE is the
    // spatial column.
    if (t[0] == 0)
        return 1;
    return ZES_wstrcasecmp(t, stream->attr.table) == 0 &&
                   ZES_wstrcasecmp(o, stream->attr.owner) == 0
               ? 1
               : 0;
}

int db_is_raster_column(_DB_StreamRecord* stream, const WCHAR* column) {
    if (stream == nullptr || column == nullptr || stream->raster_column[0] == 0)
        return 0;
    WCHAR o[DB_OWNER_UNITS], t[DB_TABLE_UNITS], c[DB_COLUMN_UNITS];
    db_parse_column_name(stream->conn, column, stream->attr.owner, nullptr, o, t, c);
    // Raster names are compared with exact case, unlike spatial ones, and a qualified name is
    // checked against raster_table instead of attr.table.
    if (ZES_wstrcmp(c, stream->raster_column) != 0)
        return 0;
    if (t[0] == 0)
        return 1;
    return ZES_wstrcmp(t, stream->raster_table) == 0 && ZES_wstrcmp(o, stream->attr.owner) == 0 ? 1
                                                                                                : 0;
}

int db_is_rowid_column(_DB_StreamRecord* stream, const WCHAR* column) {
    if (stream == nullptr || column == nullptr)
        return 0;
    WCHAR o[DB_OWNER_UNITS], t[DB_TABLE_UNITS], c[DB_COLUMN_UNITS];
    db_parse_column_name(stream->conn, column, stream->attr.owner, nullptr, o, t, c);
    // An unqualified column is looked up under the stream's own owner and table. The parsed owner
    // is used only together with a parsed table.
    const WCHAR* owner = t[0] != 0 ? o : stream->attr.owner;
    const WCHAR* table = t[0] != 0 ? t : stream->attr.table;
    WCHAR full[DB_NAME_OUT_UNITS];
    ZES_wsprintf(full, "%U.%U", owner, table);
    ZE_REGINFO reg;
    std::memset(&reg, 0, sizeof reg);
    // Each call asks the server for the registration; nothing is cached here. A failed lookup
    // counts as "not the row id" and is not reported.
    if (dcdRegistrationByName(stream->conn, full, &reg) != 0)
        return 0;
    reg.rowid_column[31] = 0;
    // Matching the row-id name is not enough: the column's table must also be the stream's table,
    // so the row id of another table gives 0.
    return ZES_wstrcasecmp(c, reg.rowid_column) == 0 &&
                   ZES_wstrcasecmp(table, stream->attr.table) == 0
               ? 1
               : 0;
}
