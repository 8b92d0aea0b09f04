// Query streams over layer tables: the stream's layer from the query's
// tables, the select-list items of the layer's columns (the shape as the
// extender's engine buffer, ZE_ROW_ID as the registered row-id column) and
// the copy of a fetched shape into the server's shape record.

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "dbcatalog_cache_layers.h"
#include "dbcoldesc.h"
#include "dbconn.h"
#include "dbget_layer.h"
#include "dblayer_cache.h"
#include "dbname.h"
#include "dbquery.h"
#include "dbstate_select.h"
#include "dbstream.h"
#include "dbsystab_util.h"
#include "zeldata.h"
#include "zelerrlog.h"
#include "zelerror.h"
#include "zellayer.h"
#include "zelrecdefs.h"
#include "zelshape.h"
#include "zelwstr.h"

namespace {

// A lookup that answers with this code or the next one only means that the table has no layer;
// db_query_find_layer then goes on to the next table.
constexpr int kDqlNoLayer = -20;
constexpr int kDqlNoDbms = -37;
// The registration lookup's answer for an unregistered table. The callers turn it into "no row-id
// column" instead of handing it on as a failure.
constexpr int kDqlNotRegistered = -220;
constexpr LONG kDqlSelect = 2;
constexpr LONG kDqlRegHasRowId = 1;
// A shape value starts with 8 bytes that hold the point count and the entity. The compressed
// feature follows, with 8 header bytes of its own, so a usable value has at least 16 bytes.
constexpr int64_t kDqlHeaderBytes = 8;

// The server runs version 8.1 of the database: the shape comes whole.
const char* dqlShapeFunction(const _DB_ConnectionRecord* conn) {
    return conn->db2_major == 8 && conn->db2_minor == 1 ? "AsZel" : "ZelPoints";
}

// The shape item's argument, for the annotation item that follows the
// client's columns.
void dqlShapeArg(DB_QueryStream* q, const std::u16string& arg) {
    // An argument that does not fit is cut, which leaves one unit for the terminator.
    const size_t n = std::min(arg.size(), size_t(DB_QUERY_SHAPE_ARG_UNITS - 1));
    std::memcpy(q->shape_arg, arg.data(), n * sizeof(WCHAR));
    q->shape_arg[n] = 0;
}

// Each item is followed by ", ", the last one too, so the finished list ends in a separator.
int dqlAdd(SQLStringBuilder* b, const std::u16string& item) {
    int rc = db_SQLstring_concatW(b, item.c_str());
    if (rc == 0)
        rc = db_SQLstring_concat(b, ", ");
    return rc;
}

// The registered row-id column of the layer's table (empty when it has
// none): 0 or the lookup's code.
int dqlRowIdColumn(_DB_StreamRecord* s, const _ZE_LayerRecord* layer, std::u16string* out) {
    out->clear();
    WCHAR joined[DB_OWNER_UNITS + DB_TABLE_UNITS + 2];
    DB_table_make_name(nullptr, layer->owner, layer->table, joined);
    ZE_REGINFO reg;
    std::memset(&reg, 0, sizeof reg);
    const int rc = db_registration_get_by_name(s->conn, joined, &reg);
    // An unregistered table is no error: out stays empty and the caller goes on without a row-id
    // column.
    if (rc == kDqlNotRegistered)
        return 0;
    if (rc != 0)
        return rc;
    if ((reg.flags & kDqlRegHasRowId) != 0)
        *out = reg.rowid_column;
    return 0;
}

// The query table whose table part is table (qualified: its owner too), or
// -1.
int32_t dqlQueryTable(_DB_StreamRecord* s, const WCHAR* owner, const WCHAR* table) {
    for (int32_t i = 0; i < s->num_tables; ++i) {
        // Both buffers start empty, so a part the parser leaves out compares as an empty name.
        WCHAR o[DB_OWNER_UNITS] = {0}, t[DB_TABLE_UNITS] = {0};
        db_parse_table_name(s->conn, s->tables[i], s->user, nullptr, o, t);
        if (ZES_wstrcasecmp(t, table) == 0 &&
            (owner == nullptr || owner[0] == 0 || ZES_wstrcasecmp(o, owner) == 0))
            return i;
    }
    return -1;
}

// The layer table's columns one by one, each as ref.column (the spatial
// column as the extender's engine buffer): *pos counts the result columns.
int dqlExpandLayer(_DB_StreamRecord* s, DB_QueryStream* q, SQLStringBuilder* b, const WCHAR* table,
                   const std::u16string& ref, int32_t* pos) {
    // The caller has to have set a layer on the stream, since it is used here without a test.
    // Positions are zero-based and index q->cols later: with *pos at 2 and the columns ID, SHAPE,
    // NAME, shape_index becomes 3 and *pos ends at 5.
    const _ZE_LayerRecord* layer = db_stream_get_layer(s);
    int16_t count = 0;
    ZE_COLUMN_DEFW* defs = nullptr;
    int rc = db_describe_table(s->conn, nullptr, nullptr, table, &count, &defs);
    // Frees the column definitions on every way out, including the early returns and an exception
    // while an item is built.
    struct Owned {
        ZE_COLUMN_DEFW* defs;
        ~Owned() { std::free(defs); }
    } owned{defs};
    if (rc != 0)
        return rc;
    std::u16string rowid;
    if ((rc = dqlRowIdColumn(s, layer, &rowid)) != 0)
        return rc;
    try {
        for (int16_t i = 0; i < count && rc == 0; ++i) {
            const WCHAR* name = defs[i].column_name;
            // The name comes from the catalogue and goes into the statement text unquoted, so a
            // name that fails the check ends the expansion.
            if (db_query_check_name(name, 0) != 0)
                return DB_QUERY_SYNTAX;
            if (ZES_wstrcasecmp(name, layer->spatial_column) == 0) {
                q->shape_index = *pos;
                q->shape_eflags = LONG(layer->eflags);
                q->fetch_shapes = 1;
                dqlShapeArg(q, db2sys::sqlf("%U.%U", ref.c_str(), name));
                // The column's own name follows the call as its alias, so the result column is
                // still called by it and not by the function expression.
                rc = dqlAdd(b, db2sys::sqlf("%s.%s(%U.%U) %U", "DB2GSE", dqlShapeFunction(s->conn),
                                            ref.c_str(), name, name));
            } else {
                // Only the first match is taken: a row-id position that an earlier item has set
                // stays.
                if (q->rowid_pos < 0 && !rowid.empty() && ZES_wstrcasecmp(name, rowid.c_str()) == 0)
                    q->rowid_pos = *pos;
                rc = dqlAdd(b, db2sys::sqlf("%U.%U", ref.c_str(), name));
            }
            // Counts the shape and the plain columns alike, because each gives exactly one result
            // column.
            ++*pos;
        }
    } catch (const std::bad_alloc&) {
        return ZE_OUT_OF_SVMEM;
    }
    return rc;
}

// "*" of the layer's table: qualified with it, its columns; alone in the
// select list, every query table's (the layer's one by one, another's as
// {table}.*).
int dqlExpandStar(_DB_StreamRecord* s, DB_QueryStream* q, SQLStringBuilder* b, const WCHAR* owner,
                  const WCHAR* table, int32_t* pos) {
    const _ZE_LayerRecord* layer = db_stream_get_layer(s);
    try {
        // With a qualifier only that one table is expanded, and it has to be among the query's
        // tables.
        if (table[0] != 0) {
            const int32_t k = dqlQueryTable(s, owner, table);
            if (k < 0)
                return DB_QUERY_ROW_ID_UNRESOLVED;
            const _DB_StateSelectTable* entry =
                q->versioned != nullptr
                    ? db_query_version_entry(s, q->versioned, layer->owner, layer->table, nullptr)
                    : nullptr;
            // Columns are referred to by the version filter's alias if there is one, otherwise by
            // the table name as the query gives it.
            return dqlExpandLayer(s, q, b, s->tables[k],
                                  entry != nullptr ? std::u16string(entry->alias)
                                                   : std::u16string(s->tables[k]),
                                  pos);
        }
        for (int32_t i = 0; i < s->num_tables; ++i) {
            WCHAR o[DB_OWNER_UNITS] = {0}, t[DB_TABLE_UNITS] = {0};
            db_parse_table_name(s->conn, s->tables[i], s->user, nullptr, o, t);
            // Each table is looked up on its own, since a table other than the layer's can be read
            // through a version filter too.
            const _DB_StateSelectTable* entry =
                q->versioned != nullptr ? db_query_version_entry(s, q->versioned, o, t, nullptr)
                                        : nullptr;
            int rc = 0;
            if (db_are_tables_equal(o, t, nullptr, layer->owner, layer->table, nullptr)) {
                rc = dqlExpandLayer(s, q, b, s->tables[i],
                                    entry != nullptr
                                        ? std::u16string(entry->alias)
                                        : db2sys::sqlf("%U.%U", layer->owner, layer->table),
                                    pos);
            } else {
                // The star stays a single item in the text but yields n result columns, so *pos
                // has to move by n. If this table has 4 columns and comes first, a layer table
                // whose shape is its second column gets shape_index 5; without the count the fetch
                // would treat the wrong column as the shape.
                int32_t n = 0;
                rc = db_query_table_column_count(s, s->tables[i], &n);
                if (rc == 0)
                    rc = dqlAdd(
                        b, db2sys::sqlf("%U.*", entry != nullptr ? entry->alias : s->tables[i]));
                *pos += n;
            }
            if (rc != 0)
                return rc;
        }
        return 0;
    } catch (const std::bad_alloc&) {
        return ZE_OUT_OF_SVMEM;
    }
}

} // namespace

// Describes the table just to count its columns. The definitions are freed before the code is
// looked at, and *count stays 0 on failure.
int db_query_table_column_count(_DB_StreamRecord* s, const WCHAR* table, int32_t* count) {
    *count = 0;
    int16_t n = 0;
    ZE_COLUMN_DEFW* defs = nullptr;
    const int rc = db_describe_table(s->conn, nullptr, nullptr, table, &n, &defs);
    std::free(defs);
    if (rc == 0)
        *count = n;
    return rc;
}

// Returns 0 when the layer's table is one of the query's tables. A stream without a table list is
// compared by the owner and table in its attributes instead, and an empty table name there accepts
// any layer.
int db_verify_layer_compatibility(_DB_StreamRecord* s, const _ZE_LayerRecord* layer) {
    if (s->num_tables > 0 && s->tables != nullptr) {
        for (int32_t i = 0; i < s->num_tables; ++i) {
            WCHAR database[DB_DATABASE_UNITS] = {0}, owner[DB_OWNER_UNITS] = {0},
                  table[DB_TABLE_UNITS] = {0};
            db_parse_table_name(s->conn, s->tables[i], s->user, database, owner, table);
            if (db_are_tables_equal(owner, table, database, layer->owner, layer->table, nullptr))
                return 0;
        }
        return DB_QUERY_LAYER_MISMATCH;
    }
    return s->attr.table[0] == 0 || db_are_tables_equal(s->attr.owner, s->attr.table, nullptr,
                                                        layer->owner, layer->table, nullptr)
               ? 0
               : DB_QUERY_LAYER_MISMATCH;
}

// Settles which layer the stream works on: the given one if it fits the query, else the first
// query table that has a layer. The lookup runs only with consult set. Finding no layer at all is
// a success if none was given, and the query then runs over plain tables.
int db_query_find_layer(_DB_StreamRecord* s, bool consult) {
    _ZE_LayerRecord* old = db_stream_get_layer(s);
    // The layer is taken off first and put back only by db_query_take_layer, so each failure below
    // leaves the stream without one.
    db_stream_set_layer(s, nullptr);
    // A layer the stream was given (the server binds the layer whose
    // spatial column the select list names) stays while its table is one
    // of the query's, whichever of them comes first.
    const bool kept = old != nullptr && db_verify_layer_compatibility(s, old) == 0;
    _ZE_LayerRecord* found = kept ? old : nullptr;
    for (int32_t i = 0; consult && i < s->num_tables && found == nullptr; ++i) {
        _ZE_LayerRecord* layer = nullptr;
        const int rc =
            DB_layer_get_info_by_table_name(s->conn, s, s->tables[i], nullptr, s->user, &layer);
        // A table without a layer does not end the search; any other nonzero code does.
        if (rc == kDqlNoLayer || rc == kDqlNoDbms)
            continue;
        if (rc != 0)
            return rc;
        found = layer;
    }
    // A given layer of none of the query's tables.
    if (old != nullptr && !kept && (found == nullptr || found->layer_id != old->layer_id))
        return DB_QUERY_LAYER_MISMATCH;
    // The names are emptied before the outcome is known, so a query without a layer does not keep
    // those of the query before it.
    s->attr.table[0] = s->attr.owner[0] = s->attr.database[0] = s->attr.spatial_column[0] = 0;
    s->attr.feature_table[0] = 0;
    if (found == nullptr)
        return 0;
    return db_query_take_layer(s, found);
}

// Makes found the stream's layer and copies its names into the stream's attributes, but only once
// the user is known to have the select privilege.
int db_query_take_layer(_DB_StreamRecord* s, _ZE_LayerRecord* found) {
    // The cache keeps no privileges: the catalogue's answer for the user.
    if ((found->privileges & kDqlSelect) == 0) {
        // The lookup works on the layer record itself, which is why the same bit is tested again
        // after it.
        const int rc = db_access_info_get(s->conn, s, found);
        if (rc != 0)
            return rc;
        if ((found->privileges & kDqlSelect) == 0)
            return DB_QUERY_NO_SELECT;
    }
    // Reached only with the select bit set; a refused layer leaves the stream as it was.
    db_stream_set_layer(s, found);
    ZES_wstrncpy(s->attr.owner, found->owner, DB_STREAM_NAME_UNITS - 1);
    ZES_wstrncpy(s->attr.table, found->table, DB_STREAM_NAME_UNITS - 1);
    ZES_wstrncpy(s->attr.database, found->database, DB_STREAM_NAME_UNITS - 1);
    ZES_wstrncpy(s->attr.spatial_column, found->spatial_column, DB_STREAM_NAME_UNITS - 1);
    return 0;
}

// Writes one select-list item if it concerns the layer. With *handled at 0 and a return of 0
// nothing was written, and the item is left to the caller. *written is the number of result
// columns the item takes, which is above 1 for an expanded "*"; the caller needs it to place the
// next item.
int db_query_layer_item(_DB_StreamRecord* s, DB_QueryStream* q, SQLStringBuilder* b,
                        const WCHAR* column, int32_t position, int* handled, int32_t* written) {
    *handled = 0;
    *written = 1;
    const _ZE_LayerRecord* layer = db_stream_get_layer(s);
    if (layer == nullptr)
        return 0;
    WCHAR owner[DB_OWNER_UNITS] = {0}, table[DB_TABLE_UNITS] = {0}, name[DB_COLUMN_UNITS] = {0};
    db_parse_column_name(s->conn, column, s->user, nullptr, owner, table, name);
    const bool qualified = table[0] != 0;
    // An unqualified name counts as the layer's, even if the query has other tables.
    const bool own_table = !qualified || db_are_tables_equal(owner, table, nullptr, layer->owner,
                                                             layer->table, nullptr);
    if (ZES_wstrcmp(name, u"*") == 0) {
        // "*", alone or among other columns, gives the layer's table's
        // columns with its shapes; "{table}.*" of another table stands as
        // written.
        if (!own_table)
            return 0;
        *handled = 1;
        // The expansion moves a copy, and the difference is the number of columns: from position 3
        // to 8 gives 5 written.
        int32_t pos = position;
        const int rc = dqlExpandStar(s, q, b, owner, table, &pos);
        *written = pos - position;
        return rc;
    }
    if (!own_table)
        return 0;
    // The layer's table read through its version filter: its alias.
    const _DB_StateSelectTable* entry =
        q->versioned != nullptr
            ? db_query_version_entry(s, q->versioned, layer->owner, layer->table, nullptr)
            : nullptr;
    try {
        // Under a version filter the row id comes from the filter's entry and the registration is
        // not asked. This test has to come before the general one below, which would name the base
        // table instead of the alias.
        if (entry != nullptr && ZES_wstrcasecmp(name, u"ZE_ROW_ID") == 0) {
            if (entry->row_id_column == nullptr || entry->row_id_column[0] == 0)
                return DB_QUERY_NO_ROWID_COLUMN;
            *handled = 1;
            q->rowid_pos = position;
            return dqlAdd(b, db2sys::sqlf("%U.%U ZE_ROW_ID", entry->alias, entry->row_id_column));
        }
        if (ZES_wstrcasecmp(name, u"ZE_ROW_ID") == 0) {
            WCHAR joined[DB_OWNER_UNITS + DB_TABLE_UNITS + 2];
            DB_table_make_name(nullptr, layer->owner, layer->table, joined);
            ZE_REGINFO reg;
            std::memset(&reg, 0, sizeof reg);
            const int rc = db_registration_get_by_name(s->conn, joined, &reg);
            // An unregistered table passes this test and is answered below as a table without a
            // row-id column; other failures keep their own code.
            if (rc != 0 && rc != kDqlNotRegistered)
                return rc;
            if (rc != 0 || (reg.flags & kDqlRegHasRowId) == 0 || reg.rowid_column[0] == 0)
                return DB_QUERY_NO_ROWID_COLUMN;
            *handled = 1;
            q->rowid_pos = position;
            return dqlAdd(b, db2sys::sqlf("%U.%U.%U ZE_ROW_ID", layer->owner, layer->table,
                                          reg.rowid_column));
        }
        // Any other column of the layer's table needs no rewriting and goes back to the caller.
        if (ZES_wstrcasecmp(name, layer->spatial_column) != 0)
            return 0;
        *handled = 1;
        q->shape_index = position;
        q->shape_eflags = LONG(layer->eflags);
        q->fetch_shapes = 1;
        // An empty points_table means that the shape cannot be read again alone. It is cleared
        // first and filled only for a table read directly; otherwise the fetch grows its buffer
        // until the whole shape fits.
        q->points_table[0] = 0;
        q->points_column[0] = 0;
        if (entry == nullptr && ZES_wstrlen(name) < DB_OWNER_UNITS) {
            DB_table_make_name(nullptr, layer->owner, layer->table, q->points_table);
            ZES_wstrcpy(q->points_column, name);
        }
        if (entry != nullptr) {
            dqlShapeArg(q, db2sys::sqlf("%U.%U", entry->alias, name));
            return dqlAdd(b, db2sys::sqlf("%s.%s(%U.%U) %U", "DB2GSE", dqlShapeFunction(s->conn),
                                          entry->alias, name, name));
        }
        // The function gets the column just as the query wrote it, qualifier included, so it
        // resolves as it would have in the client's own text.
        dqlShapeArg(q, column);
        return dqlAdd(
            b, db2sys::sqlf("%s.%s(%U) %U", "DB2GSE", dqlShapeFunction(s->conn), column, name));
    } catch (const std::bad_alloc&) {
        return ZE_OUT_OF_SVMEM;
    }
}

// Checks the lengths inside the value before anything is copied. Bytes 0 to 7 hold the point count
// and the entity, bytes 8 to 15 the feature's header with its body length in the first four, and
// the body starts at 16. A null slot means that no shape is wanted and succeeds.
int db_query_copy_shape(_DB_StreamRecord* s, DB_QueryStream* q, const void* value, int64_t bytes,
                        void* slot) {
    auto* shape = static_cast<ZE_SHAPE>(slot);
    if (shape == nullptr)
        return 0;
    const auto* at = static_cast<const unsigned char*>(value);
    if (at == nullptr || bytes < 2 * kDqlHeaderBytes)
        return DB_QUERY_SHAPE_BYTES_BAD;
    LONG points = 0, entity = 0, body = 0;
    const unsigned char* p = ZES_decode_varLONG_bounded(at, at + kDqlHeaderBytes, &points);
    if (p != nullptr)
        p = ZES_decode_varLONG_bounded(p, at + kDqlHeaderBytes, &entity);
    const unsigned char* comp = at + kDqlHeaderBytes;
    // The entity has to fit a SHORT, and the body must lie within the bytes that came. For a value
    // of 116 bytes the body may have up to 100; the copy then takes 108 bytes from offset 8 and
    // ends exactly at 116.
    if (p == nullptr || points < 0 || entity < 0 || entity > 0x7fff ||
        ZES_decode_varLONG_bounded(comp, comp + 4, &body) == nullptr || body < 0 ||
        body > bytes - 2 * kDqlHeaderBytes)
        return DB_QUERY_SHAPE_BYTES_BAD;
    const LONG size = LONG(body + kDqlHeaderBytes);
    // Has to run before the copy, as it gives shape->comp room for size bytes. Its out-of-memory
    // code is turned into the one the stream functions use.
    int rc = ZES_comp_feature_alloc_by_size(shape, q->shape_eflags, size);
    if (rc == ZE_INTERNAL_NOMEM)
        return ZE_OUT_OF_SVMEM;
    if (rc != 0)
        return rc;
    std::memcpy(shape->comp, comp, size_t(size));
    shape->numofpts = points;
    shape->entity = SHORT(entity);
    shape->fid = ULONG(db_get_current_fid(s));
    return 0;
}

// Returns 3, with the slot untouched, when the slot already holds the current row's feature, and 0
// when a shape was copied or there is none to copy. The test for the same feature comes first, so
// a repeated row costs no second read of a truncated shape.
int db_copy_feature_row(_DB_StreamRecord* s, DB_QueryStream* q, void* slot) {
    auto* shape = static_cast<ZE_SHAPE>(slot);
    if (shape == nullptr || q->shape_index < 0 || q->shape_index >= q->col_count)
        return 0;
    const DB_QueryColumn& c = q->cols[q->shape_index];
    const int32_t id = db_get_current_fid(s);
    // The row is of the feature the slot holds.
    if (id != 0 && q->current_fid == id && shape->fid == ULONG(id) && shape->comp != nullptr)
        return 3;
    // The fetch kept only the start of this shape, though c.total is its full length. The whole
    // value is read again by its row id.
    if (c.truncated) {
        const int rc = db_fetch_points_only(s, q, id, slot);
        if (rc != 0)
            ZES_print_zelerr(s->conn->error_log, 0,
                             "(db_copy_feature_row) Error fetching POINTS buffer (%d/%d).\n", id,
                             rc);
        return rc;
    }
    return db_query_copy_shape(s, q, c.data, c.total, slot);
}

// Reads one shape by row id through a statement of its own, apart from the query's.
// q->points_bytes tells the state: 0 means nothing is prepared, -1 prepared but without a buffer,
// and a positive number is the buffer's size. The length comes from the column's total, which the
// fetch set for this row.
int db_fetch_points_only(_DB_StreamRecord* s, DB_QueryStream* q, int32_t row_id, void* slot) {
    const DB_QueryColumn& c = q->cols[q->shape_index];
    if (q->points_table[0] == 0 || row_id <= 0)
        return DB_ROWSTATE_NO_QUERY_COLUMN;
    const int64_t needed = c.total;
    if (needed <= 0 || needed > 0x7fffffff)
        return DB_QUERY_SHAPE_BYTES_BAD;
    // The registration lookup and the prepare happen on the first large shape only; later rows
    // reuse the statement with another key.
    if (q->points_bytes == 0) {
        ZE_REGINFO reg;
        std::memset(&reg, 0, sizeof reg);
        int rc = db_registration_get_by_name(s->conn, q->points_table, &reg);
        if (rc != 0 && rc != kDqlNotRegistered)
            return rc;
        if (rc != 0 || (reg.flags & kDqlRegHasRowId) == 0 || reg.rowid_column[0] == 0)
            return DB_ROWSTATE_NO_QUERY_COLUMN;
        std::u16string text;
        try {
            text = db2sys::sqlf("SELECT %s.%s(%U) from %U WHERE %U = ?", "DB2GSE",
                                dqlShapeFunction(s->conn), q->points_column, q->points_table,
                                reg.rowid_column);
        } catch (const std::bad_alloc&) {
            return ZE_OUT_OF_SVMEM;
        }
        db_cli_init(s->conn, &q->points_def);
        rc = db_cli_prepare_stmt(&q->points_def, text.c_str());
        if (rc != 0) {
            ZES_print_zelerr(s->conn->error_log, 0, "(db_fetch_points_only)  Define Error (%d).\n",
                             rc);
            db_cli_set_stream_err(&q->points_def, s);
            // points_bytes is still 0 here, so the next large shape starts over with a fresh
            // prepare.
            db_cli_free(&q->points_def);
            return DB_CLI_ERR_DBMS;
        }
        q->points_bytes = -1;
    }
    // The buffer only grows: after a shape of 70000 bytes, one of 50000 reuses it. The old content
    // is not needed, so it is freed before the new allocation and not copied.
    if (q->points_bytes < needed) {
        std::free(q->points_buffer);
        q->points_buffer = static_cast<unsigned char*>(std::malloc(size_t(needed)));
        if (q->points_buffer == nullptr) {
            // The statement is still prepared, so the state goes back to -1 and not to 0;
            // db_free_feature_array_handle then still frees it.
            q->points_bytes = -1;
            return ZE_OUT_OF_SVMEM;
        }
        q->points_bytes = needed;
    }
    // The cursor stays open after a successful read, so it is closed here before the statement
    // runs again. Output and key are bound anew on each call, because the buffer may have moved
    // and key, key_ind and got are locals that end with the call.
    db_cli_close(&q->points_def);
    db_cli_reset_bind_params(&q->points_def);
    int32_t key = row_id;
    db2cli::SQLLEN key_ind = 0, got = 0;
    int rc = db_cli_define_by_pos(&q->points_def, db2cli::SQL_C_BINARY, q->points_buffer,
                                  db2cli::SQLLEN(q->points_bytes), &got);
    if (rc == 0)
        rc = db_cli_bind_by_pos(&q->points_def, db2cli::SQL_C_SLONG, db2cli::SQL_INTEGER, 0, &key,
                                0, &key_ind);
    if (rc == 0)
        rc = db_cli_execute_fetch(&q->points_def);
    if (rc != 0) {
        ZES_print_zelerr(s->conn->error_log, 0, "(db_fetch_points_only)  Define Error (%d).\n", rc);
        db_cli_set_stream_err(&q->points_def, s);
        db_cli_close(&q->points_def);
        return DB_CLI_ERR_DBMS;
    }
    if (got == db2cli::SQL_NULL_DATA || got <= 0)
        return DB_QUERY_SHAPE_BYTES_BAD;
    // The indicator can state more than the buffer took, so the length is limited to the bytes
    // that are really there.
    const int64_t bytes = got > q->points_bytes ? q->points_bytes : int64_t(got);
    return db_query_copy_shape(s, q, q->points_buffer, bytes, slot);
}

// Releases the statement and buffer of db_fetch_points_only. With reset the remembered feature ids
// go too, so the next row's shape is copied even if its id is the same as before.
void db_free_feature_array_handle(DB_QueryStream* q, int reset) {
    if (q == nullptr)
        return;
    if (reset) {
        q->current_fid = 0;
        q->rejected_fid = 0;
        q->same_feature = 0;
    }
    // Also true for -1, a statement without a buffer, where freeing the null pointer does nothing.
    // Setting the state to 0 makes a second call harmless and lets a later read prepare again.
    if (q->points_bytes != 0) {
        std::free(q->points_buffer);
        q->points_buffer = nullptr;
        q->points_bytes = 0;
        db_cli_close(&q->points_def);
        db_cli_free(&q->points_def);
    }
}

void db_free_feature_array(_DB_StreamRecord* s, int reset) {
    // A null stream gives a null query stream, which the function above ignores.
    db_free_feature_array_handle(s != nullptr ? db_query_stream(s, 0) : nullptr, reset);
}
