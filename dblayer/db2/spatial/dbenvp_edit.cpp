// Envelopes of edited rows (see dbenvp_edit.h).

#include "dbenvp_edit.h"

#include <cstring>
#include <new>
#include <string>

#include "dbcatalog_cache_layers.h"
#include "dbconn.h"
#include "dbdelete_table.h"
#include "dbenvp_io.h"
#include "dberror.h"
#include "dbget_layer.h"
#include "dbinsert.h"
#include "dbname.h"
#include "dbquery.h"
#include "dbstream.h"
#include "dbsystab_util.h"
#include "dbupdate.h"
#include "dbvedit.h"
#include "shapegeom.h"
#include "zelalloc.h"
#include "zelcheck.h"
#include "zellayer.h"
#include "zelrecdefs.h"
#include "zelshape.h"
#include "zelwstr.h"

namespace {

// Any real minimum is at or below this value, so the first id-list part that has a shape replaces
// it in the merge.
constexpr int64_t kEnvEmptyMin = INT64_MAX;
constexpr int kEnvNoRowIdColumn = -186;

// The stream's shape column: the last bound column of the shape type, -1
// without one.
int envShapeColumn(_DB_StreamRecord* stream) {
    const DB_InsertStream* ins = db_insert_stream(stream, 0);
    // A stream without insert state or column definitions counts as one without a shape column,
    // which the callers turn into a result of 0 without output.
    if (ins == nullptr || ins->defs == nullptr)
        return -1;
    // Scanning from the end makes the last shape column win: with shapes at 1 and 4 the result is
    // 4. With no columns the loop does not run and -1 follows.
    for (int i = ins->num_columns - 1; i >= 0; --i)
        if (ins->defs[i].zel_type == ZE_SHAPE_TYPE)
            return i;
    return -1;
}

// The row's new shape at column c, or null (none, NULL).
const _ZE_ShapeRecord* envNewShape(int c, const int16_t* indicators, void** values) {
    // The test of c comes first because -1 is passed straight in from envShapeColumn and must not
    // index the arrays. An indicator of 1 marks a NULL value.
    if (c < 0 || indicators == nullptr || values == nullptr || indicators[c] == 1)
        return nullptr;
    return static_cast<const _ZE_ShapeRecord*>(values[c]);
}

// The envelope in coordinates as system units, widened by the new shape.
int envToSystem(const _ZE_LayerRecord* layer, const double env[4], const _ZE_ShapeRecord* shape,
                int64_t out[4]) {
    const SG_ENVELOPE e{env[0], env[1], env[2], env[3]};
    // The conversion goes into a local array, so out keeps its content when the shape library
    // reports an error.
    int64_t system[4];
    const int rc = SgsEnvelopeToSystem(layer->coordref, &e, system);
    if (rc != 0)
        return ZES_map_shape_error_to_zel(rc);
    // The shape's envelope is already in system units, so it can only be compared after the
    // conversion. For example, {100, 100, 200, 200} widened by {50, 150, 180, 300} becomes {50,
    // 100, 200, 300}.
    if (shape != nullptr)
        for (int k = 0; k < 2; ++k) {
            if (shape->envelope[k] < system[k])
                system[k] = shape->envelope[k];
            if (shape->envelope[k + 2] > system[k + 2])
                system[k + 2] = shape->envelope[k + 2];
        }
    std::memcpy(out, system, sizeof system);
    return 0;
}

// The stored shapes' envelope of the layer's rows that where selects in
// the layer's table, run for the stream; 0 or the statement's failure,
// copied into the stream.
int envStored(_DB_StreamRecord* stream, _ZE_LayerRecord* layer, const WCHAR* where, double env[4]) {
    _DB_ConnectionRecord* conn = stream->conn;
    WCHAR table[DB_NAME_OUT_UNITS];
    DB_table_make_name(nullptr, layer->owner, layer->table, table);
    WCHAR* tables[1] = {table};
    ZE_SQL_CONSTRUCTW construct{1, tables, const_cast<WCHAR*>(where)};
    WCHAR* sql = nullptr;
    double zmin = 0, zmax = 0;
    // The envelope is preset before the statement runs, and the callers then test it with
    // db_envelope_is_empty, so a selection without shapes is told apart from a real area.
    db_envelope_preset(env, &zmin, &zmax);
    int rc = db_make_envelope_sql(conn, layer, &construct, &sql, nullptr);
    if (rc == 0)
        rc = db_stream_exec_get_envelope(stream, sql, env, &zmin, &zmax);
    // The statement text belongs to this function and is released whether building or running it
    // failed or not.
    ZES_free(sql);
    // Only these two codes take the connection's error details along to the stream; other codes
    // are returned as they are.
    if (rc == DB_CLI_ERR_DBMS || rc == DB_ENVELOPE_SYNTAX)
        db_copy_dberrno_to_stream(conn, stream);
    return rc;
}

// An empty stored envelope and a null new shape: nothing; an empty stored
// envelope: the new shape's; else the stored one in system units, widened.
int envMerge(const _ZE_LayerRecord* layer, const double env[4], const _ZE_ShapeRecord* shape,
             int64_t out[4], bool* written) {
    *written = false;
    // Emptiness has to be decided here, while the envelope is still in coordinates; an empty one
    // must not reach the conversion.
    if (db_envelope_is_empty(env)) {
        if (shape == nullptr)
            return 0;
        // No conversion is needed, since a shape record carries its envelope in system units.
        std::memcpy(out, shape->envelope, 4 * sizeof(int64_t));
        *written = true;
        return 0;
    }
    const int rc = envToSystem(layer, env, shape, out);
    *written = rc == 0;
    return rc;
}

// The layer of a registration's table: 0 or the read's code.
int envLayerOf(_DB_StreamRecord* stream, const ZE_REGINFO* reg, WCHAR table[DB_NAME_OUT_UNITS],
               _ZE_LayerRecord** layer) {
    // Both names become part of SQL text, so they are checked before the table name is put
    // together.
    if (db_query_check_name(reg->owner, 0) != 0 || db_query_check_name(reg->table, 0) != 0)
        return DB_ENVELOPE_SYNTAX;
    // The name also goes back to the caller: the delete by id qualifies its row-id column with it.
    DB_table_make_name(nullptr, reg->owner, reg->table, table);
    *layer = nullptr;
    const int rc =
        DB_layer_get_info_by_table_name(stream->conn, stream, table, nullptr, reg->owner, layer);
    if (rc != 0)
        db_copy_dberrno_to_stream(stream->conn, stream);
    return rc;
}

} // namespace

// Runs no statement, because a row being inserted has no stored shape to cover. With no shape
// column, a NULL shape or no layer it returns 0 and leaves both outputs as they were, so a caller
// that must notice this has to set them beforehand.
int DB_envelope_get_insert(_DB_StreamRecord* stream, const int16_t* indicators, void** values,
                           int64_t envelope_out[4], int32_t* layer_id_out) {
    if (stream == nullptr || envelope_out == nullptr || layer_id_out == nullptr)
        return ZE_INVALID_POINTER;
    const _ZE_ShapeRecord* shape = envNewShape(envShapeColumn(stream), indicators, values);
    _ZE_LayerRecord* layer = db_stream_get_layer(stream);
    if (shape == nullptr || layer == nullptr)
        return 0;
    std::memcpy(envelope_out, shape->envelope, 4 * sizeof(int64_t));
    *layer_id_out = layer->layer_id;
    return 0;
}

// Covers both the old and the new position of the edited rows. It reads the shapes from the table,
// so it has to run before the update itself; afterwards the old area could no longer be found.
int DB_envelope_get_update(_DB_StreamRecord* stream, const int16_t* indicators, void** values,
                           int64_t envelope_out[4], int32_t* layer_id_out) {
    if (stream == nullptr || stream->conn == nullptr || envelope_out == nullptr ||
        layer_id_out == nullptr)
        return ZE_INVALID_POINTER;
    const int c = envShapeColumn(stream);
    _ZE_LayerRecord* layer = db_stream_get_layer(stream);
    if (c < 0 || layer == nullptr)
        return 0;
    double env[4];
    int rc = envStored(stream, layer, db_update_stream_where(stream), env);
    if (rc != 0)
        return rc;
    bool written = false;
    // A shape set to NULL gives a null new shape here, and the result is then the stored envelope
    // alone.
    if ((rc = envMerge(layer, env, envNewShape(c, indicators, values), envelope_out, &written)) !=
        0)
        return rc;
    // When neither a stored nor a new shape exists, the call still returns 0, with the envelope
    // and the layer id untouched.
    if (written)
        *layer_id_out = layer->layer_id;
    return 0;
}

// Ignores the indicators and values, so the new shape is not in the result. The envelope stays in
// coordinates, and DB_envelope_readjust has to follow to convert and widen it.
int DB_envelope_get_rows_update(_DB_StreamRecord* stream, const int16_t*, double envelope_out[4],
                                int, const int32_t* row_id, const WCHAR* row_id_column,
                                int32_t* layer_id_out, void**) {
    if (stream == nullptr || stream->conn == nullptr || envelope_out == nullptr ||
        row_id == nullptr || row_id_column == nullptr || layer_id_out == nullptr)
        return ZE_INVALID_POINTER;
    _ZE_LayerRecord* layer = db_stream_get_layer(stream);
    if (envShapeColumn(stream) < 0 || layer == nullptr)
        return 0;
    if (db_query_check_name(row_id_column, 0) != 0)
        return DB_ENVELOPE_SYNTAX;
    try {
        WCHAR table[DB_NAME_OUT_UNITS];
        DB_table_make_name(nullptr, layer->owner, layer->table, table);
        // The id stays a parameter marker and travels separately through the row_id pointer,
        // unlike in the delete by id, which writes the number into the text.
        std::u16string where = db2sys::sqlf("%U.%U = ?", table, row_id_column);
        WCHAR* tables[1] = {table};
        // The construct points into the where string and does not own it, so the string must live
        // until the call below has returned.
        ZE_SQL_CONSTRUCTW construct{1, tables, &where[0]};
        double zmin = 0, zmax = 0;
        const int rc = DB_layer_calculate_row_envelope(stream, layer, &construct, 0, envelope_out,
                                                       &zmin, &zmax, row_id);
        if (rc == DB_CLI_ERR_DBMS || rc == DB_ENVELOPE_SYNTAX)
            db_copy_dberrno_to_stream(stream->conn, stream);
        *layer_id_out = layer->layer_id;
        return rc;
    } catch (const std::bad_alloc&) {
        // Building the where string can throw; the exception is turned into a result code and does
        // not leave the function.
        return ZE_OUT_OF_SVMEM;
    }
}

// Second half of the row update: takes the stored envelope in coordinates and merges it with the
// new shape. The stream may lack a connection unless the layer must be looked up.
int DB_envelope_readjust(_DB_StreamRecord* stream, const int16_t* indicators, void** values,
                         const double envelope[4], int64_t envelope_out[4]) {
    if (stream == nullptr || envelope == nullptr || envelope_out == nullptr)
        return ZE_INVALID_POINTER;
    // A versioned update keeps its own columns: its shape column, and the
    // layer of its registration when the stream has none.
    int c = envShapeColumn(stream);
    _ZE_LayerRecord* layer = db_stream_get_layer(stream);
    if (stream->versioned_update.record != nullptr) {
        const ZE_REGINFO* reg = nullptr;
        // This index replaces the one found above even if that was valid, and it is then used on
        // indicators and values, which must follow the versioned update's column order.
        c = db_vedit_update_shape_column(stream, &reg);
        if (c >= 0 && layer == nullptr && reg != nullptr) {
            if (stream->conn == nullptr)
                return ZE_INVALID_POINTER;
            WCHAR table[DB_NAME_OUT_UNITS];
            const int rc = envLayerOf(stream, reg, table, &layer);
            if (rc != 0)
                return rc;
        }
    }
    if (c < 0 || layer == nullptr)
        return 0;
    bool written = false;
    // The written flag is not passed on: with an empty envelope and no new shape the result is 0
    // and envelope_out is unchanged.
    return envMerge(layer, envelope, envNewShape(c, indicators, values), envelope_out, &written);
}

int DB_envelope_get_delete_by_id(_DB_StreamRecord* stream, const ZE_REGINFO* reg, int32_t row_id,
                                 int64_t envelope_out[4], int32_t* layer_id_out) {
    if (stream == nullptr || stream->conn == nullptr || reg == nullptr || envelope_out == nullptr ||
        layer_id_out == nullptr)
        return ZE_INVALID_POINTER;
    // Tested before the name check, so a registration without a row-id column gets its own code
    // and not the syntax one.
    if (reg->rowid_column[0] == 0)
        return kEnvNoRowIdColumn;
    if (db_query_check_name(reg->rowid_column, 0) != 0)
        return DB_ENVELOPE_SYNTAX;
    try {
        WCHAR table[DB_NAME_OUT_UNITS];
        _ZE_LayerRecord* layer = nullptr;
        int rc = envLayerOf(stream, reg, table, &layer);
        if (rc != 0)
            return rc;
        // For row id 42 the clause ends in "= 42", with the column qualified by the table name
        // that envLayerOf filled in.
        std::u16string where =
            db2sys::sqlf("%U.%U = %d", table, reg->rowid_column, static_cast<int>(row_id));
        WCHAR* tables[1] = {table};
        ZE_SQL_CONSTRUCTW construct{1, tables, &where[0]};
        double env[4], zmin = 0, zmax = 0;
        rc = DB_layer_calculate_envelope(stream->conn, layer, &construct, nullptr, 0, env, &zmin,
                                         &zmax);
        if (rc != 0) {
            db_copy_dberrno_to_stream(stream->conn, stream);
            return rc;
        }
        // A missing row and a row without a shape look the same here; both give -22 and leave the
        // outputs unset.
        if (db_envelope_is_empty(env))
            return DB_ENVELOPE_NO_SHAPE;
        if ((rc = envToSystem(layer, env, nullptr, envelope_out)) != 0)
            return rc;
        *layer_id_out = layer->layer_id;
        return 0;
    } catch (const std::bad_alloc&) {
        return ZE_OUT_OF_SVMEM;
    }
}

// Must run before the rows are deleted, since it aggregates their stored shapes. The where clause
// comes from the stream, the table and layer from the registration.
int DB_envelope_get_delete(_DB_StreamRecord* stream, const ZE_REGINFO* reg, int64_t envelope_out[4],
                           int32_t* layer_id_out) {
    if (stream == nullptr || stream->conn == nullptr || reg == nullptr || envelope_out == nullptr ||
        layer_id_out == nullptr)
        return ZE_INVALID_POINTER;
    const WCHAR *target = nullptr, *where = nullptr;
    int rc = db_delete_stream_target(stream, &target, &where);
    if (rc != 0)
        return rc;
    WCHAR table[DB_NAME_OUT_UNITS];
    _ZE_LayerRecord* layer = nullptr;
    if ((rc = envLayerOf(stream, reg, table, &layer)) != 0)
        return rc;
    double env[4];
    if ((rc = envStored(stream, layer, where, env)) != 0)
        return rc;
    if (db_envelope_is_empty(env))
        return DB_ENVELOPE_NO_SHAPE;
    if ((rc = envToSystem(layer, env, nullptr, envelope_out)) != 0)
        return rc;
    *layer_id_out = layer->layer_id;
    return 0;
}

// Works in one of two ways: by feature ids when the row-id column is the layer's spatial column,
// else by IN lists over the registered table. envelope_out is written only on success.
int DB_envelope_get_id_list(_DB_StreamRecord* stream, const ZE_REGINFO* reg, _ZE_LayerRecord* layer,
                            const int32_t* ids, int32_t count, int64_t envelope_out[4]) {
    // A null id array is accepted for a count of 0; on the IN-list path no statement then runs and
    // the empty envelope is returned.
    if (stream == nullptr || stream->conn == nullptr || reg == nullptr || layer == nullptr ||
        envelope_out == nullptr || count < 0 || (count > 0 && ids == nullptr))
        return ZE_INVALID_POINTER;
    _DB_ConnectionRecord* conn = stream->conn;
    const int64_t empty[4] = {kEnvEmptyMin, kEnvEmptyMin, 0, 0};
    if (reg->rowid_column[0] == 0)
        return kEnvNoRowIdColumn;
    double working[4], zmin = 0, zmax = 0;
    if (ZES_wstrcasecmp(reg->rowid_column, layer->spatial_column) == 0) {
        // Feature ids, which DB2 does not keep apart from the rows.
        db_envelope_preset(working, &zmin, &zmax);
        int rc = DB_envelope_get_by_fids(conn, layer, count, ids, nullptr, working, &zmin, &zmax);
        if (rc != 0)
            return rc;
        // The empty envelope is written directly in system units and bypasses the conversion.
        if (db_envelope_is_empty(working)) {
            std::memcpy(envelope_out, empty, sizeof empty);
            return 0;
        }
        return envToSystem(layer, working, nullptr, envelope_out);
    }
    if (db_query_check_name(reg->owner, 0) != 0 || db_query_check_name(reg->table, 0) != 0 ||
        db_query_check_name(reg->rowid_column, 0) != 0)
        return DB_ENVELOPE_SYNTAX;
    // The batches are merged in a local array, so a failure in a later statement does not leave a
    // partial envelope with the caller.
    int64_t merged[4];
    std::memcpy(merged, empty, sizeof empty);
    try {
        WCHAR table[DB_NAME_OUT_UNITS];
        DB_table_make_name(nullptr, reg->owner, reg->table, table);
        WCHAR* tables[1] = {table};
        // With 320 ids the loop runs at 0, 150 and 300, with batches of 150, 150 and 20.
        for (int32_t at = 0; at < count; at += DB_ENVELOPE_IDS_PER_STATEMENT) {
            const int32_t n = count - at < DB_ENVELOPE_IDS_PER_STATEMENT
                                  ? count - at
                                  : int32_t(DB_ENVELOPE_IDS_PER_STATEMENT);
            std::u16string where = db2sys::sqlf("%U IN (", reg->rowid_column);
            // Each id adds a trailing comma, and the last one is overwritten with the closing
            // bracket: ids 7 and 9 give "(7,9," and then "(7,9)". The loop condition keeps n at 1
            // or more, so there is a comma to replace.
            for (int32_t i = 0; i < n; ++i)
                where += db2sys::sqlf("%d,", static_cast<int>(ids[at + i]));
            where.back() = u')';
            ZE_SQL_CONSTRUCTW construct{1, tables, &where[0]};
            // The array is reused, so it is preset again for each batch and does not start from
            // the previous batch's area.
            db_envelope_preset(working, &zmin, &zmax);
            int rc = DB_layer_calculate_envelope(conn, layer, &construct, nullptr, 0, working,
                                                 &zmin, &zmax);
            if (rc != 0) {
                db_copy_dberrno_to_stream(conn, stream);
                return rc;
            }
            // A batch without shapes adds nothing, but later batches may still have some.
            if (db_envelope_is_empty(working))
                continue;
            int64_t part[4] = {0, 0, 0, 0};
            if ((rc = envToSystem(layer, working, nullptr, part)) != 0)
                return rc;
            // Starting from the empty envelope, a part {10, 20, 30, 40} is taken over whole; a
            // second part {5, 25, 28, 60} then gives {5, 20, 30, 60}.
            for (int k = 0; k < 2; ++k) {
                if (part[k] < merged[k])
                    merged[k] = part[k];
                if (part[k + 2] > merged[k + 2])
                    merged[k + 2] = part[k + 2];
            }
        }
    } catch (const std::bad_alloc&) {
        return ZE_OUT_OF_SVMEM;
    }
    std::memcpy(envelope_out, merged, sizeof merged);
    return 0;
}
