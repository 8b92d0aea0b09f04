// Envelopes of edited rows (see dbenvp_edit.h).

#include "dbenvp_edit.h"

#include <cstdint>
#include <cstring>
#include <string>

#include "dbconn.h"
#include "dbenvp_io.h"
#include "dberror.h"
#include "dbinsert.h"
#include "dblayer_cache.h"
#include "dbname.h"
#include "dbregistry_rowstate.h"
#include "dbstream.h"
#include "dbtable_io.h"
#include "dbutil.h"
#include "shapegeom.h"
#include "zelcheck.h"
#include "zelerror.h"
#include "zellayer.h"
#include "zelrecdefs.h"
#include "zelrecords.h"
#include "zelschema.h"
#include "zelshape.h"
#include "zelwstr.h"

namespace {

// Row ids per envelope statement of a list of ids.
enum { kEnvelopeIdsPerStatement = 150 };

// The edit's last shape column, -1 without one.
int shapeColumn(const _DB_StreamRecord* stream) {
    // A stream with no edit or no column definitions gives the same -1 as one without a shape
    // column, so callers need only the one test.
    const DB_EditStream* e = stream->edit;
    if (!e || !e->defs)
        return -1;
    // Scanned from the back, so with several shape columns the last one counts: for types integer,
    // shape, integer, shape the result is 3.
    for (int i = e->column_count - 1; i >= 0; --i)
        if (e->defs[i].zel_type == ZE_SHAPE_TYPE)
            return i;
    return -1;
}

// The new shape of the row, or null (no shape column, or NULL).
const _ZE_ShapeRecord* newShape(const _DB_StreamRecord* stream, const int16_t* indicators,
                                void** values) {
    // The column is tested before it is used as an index, since it can be -1. An indicator of 1
    // marks the value as NULL. The pointer returned is the caller's own entry in `values`: nothing
    // is copied and nothing is to be freed.
    const int c = shapeColumn(stream);
    if (c < 0 || !indicators || !values || indicators[c] == 1)
        return nullptr;
    return static_cast<const _ZE_ShapeRecord*>(values[c]);
}

// Elements 0 and 1 are the minima, 2 and 3 the maxima. Callers take an inverted envelope to mean
// that no extent was found. The comparison is strict, so the envelope of a single point, such as
// {5, 5, 5, 5}, still counts as an extent.
bool inverted(const double e[4]) {
    return e[0] > e[2] || e[1] > e[3];
}

// The envelope in coordinates as system units, widened by the new shape.
int toSystem(const _ZE_LayerRecord* layer, const double env[4], const _ZE_ShapeRecord* shape,
             int64_t out[4]) {
    // The conversion writes straight into `out`, so the widening below has to come after it. A
    // shape library failure is mapped to this layer's own error codes before it is returned.
    const SG_ENVELOPE e{env[0], env[1], env[2], env[3]};
    const int rc = SgsEnvelopeToSystem(layer->coordref, &e, out);
    if (rc != 0)
        return ZES_map_shape_error_to_zel(rc);
    // The shape's envelope is already in system units and is merged without conversion. With a
    // converted {100, 100, 200, 200} and a shape of {50, 150, 180, 260}, the result is {50, 100,
    // 200, 260}.
    if (shape) {
        for (int k = 0; k < 2; ++k) {
            out[k] = shape->envelope[k] < out[k] ? shape->envelope[k] : out[k];
            out[k + 2] = shape->envelope[k + 2] > out[k + 2] ? shape->envelope[k + 2] : out[k + 2];
        }
    }
    return 0;
}

// The envelope of the layer's rows that `where` selects in the layer's
// table: 0 or the statement's failure, copied into the stream.
int oldEnvelope(_DB_StreamRecord* stream, _ZE_LayerRecord* layer, const WCHAR* where,
                double env[4]) {
    // Local copies, because the construct takes writable pointers; they must outlive the call
    // below. A null and an empty `where` both reach the construct as a null pointer.
    std::u16string table = std::u16string(layer->owner) + u"." + layer->table;
    std::u16string clause = where ? std::u16string(where) : std::u16string();
    WCHAR* tables[1] = {&table[0]};
    ZE_SQL_CONSTRUCTW construct{1, tables, clause.empty() ? nullptr : &clause[0]};
    // The z range is demanded by the call but not used here.
    double zmin = 0, zmax = 0;
    const int rc =
        DB_layer_calculate_envelope(stream->conn, layer, &construct, nullptr, 0, env, &zmin, &zmax);
    // The error details are left on the connection; they are copied so that they can be read from
    // the stream as well.
    if (rc != 0)
        db_copy_dberrno_to_stream(stream->conn, stream);
    return rc;
}

} // namespace

// An insert has no old row, so the new shape's envelope is the whole answer and no statement is
// run.
int DB_envelope_get_insert(_DB_StreamRecord* stream, const int16_t* indicators, void** values,
                           int64_t envelope_out[4], int32_t* layer_id_out) {
    if (!stream || !envelope_out || !layer_id_out)
        return ZE_INVALID_POINTER;
    const _ZE_ShapeRecord* shape = newShape(stream, indicators, values);
    _ZE_LayerRecord* layer = db_stream_get_layer(stream);
    // Still a success, but neither output is written: a caller must preset both to recognise this
    // case.
    if (!shape || !layer)
        return 0;
    std::memcpy(envelope_out, shape->envelope, 4 * sizeof(int64_t));
    *layer_id_out = layer->layer_id;
    return 0;
}

// Covers both where the rows were and where the new shape will be: the old extent is queried with
// the edit's own where text, then widened by the new shape.
int DB_envelope_get_update(_DB_StreamRecord* stream, const int16_t* indicators, void** values,
                           int64_t envelope_out[4], int32_t* layer_id_out) {
    if (!stream || !stream->conn || !envelope_out || !layer_id_out)
        return ZE_INVALID_POINTER;
    _ZE_LayerRecord* layer = db_stream_get_layer(stream);
    if (shapeColumn(stream) < 0 || !layer || !stream->edit)
        return 0;
    // Building the statement's strings can throw; the catch turns that into a return code so that
    // no exception leaves the function.
    try {
        const _ZE_ShapeRecord* shape = newShape(stream, indicators, values);
        double env[4];
        int rc = oldEnvelope(stream, layer, stream->edit->where, env);
        if (rc != 0)
            return rc;
        // The selected rows have no old extent, so the new shape stands alone. Without one either,
        // the outputs stay as the caller set them.
        if (inverted(env)) {
            if (!shape)
                return 0;
            std::memcpy(envelope_out, shape->envelope, 4 * sizeof(int64_t));
        } else if ((rc = toSystem(layer, env, shape, envelope_out)) != 0) {
            return rc;
        }
        *layer_id_out = layer->layer_id;
        return 0;
    } catch (...) {
        return DB_ERR_NO_MEMORY;
    }
}

// Gives the old extent of one row in the layer's coordinates, not in system units and not widened
// by the new shape. DB_envelope_readjust takes an envelope of this form and does both.
int DB_envelope_get_rows_update(_DB_StreamRecord* stream, const int16_t* indicators,
                                double envelope_out[4], int reserved, const int32_t* row_id,
                                const WCHAR* row_id_column, int32_t* layer_id_out, void** values) {
    (void)reserved;
    (void)indicators;
    (void)values;
    if (!stream || !stream->conn || !envelope_out || !row_id || !row_id_column || !layer_id_out)
        return ZE_INVALID_POINTER;
    _ZE_LayerRecord* layer = db_stream_get_layer(stream);
    if (shapeColumn(stream) < 0 || !layer)
        return 0;
    // The column is a name by the layer's rule; the row id an integer.
    if (db_column_check_name(stream->conn, row_id_column) != 0)
        return DB_ERR_NOT_IDENTIFIER;
    try {
        WCHAR where[DB_TABLE_UNITS + 2 * DB_OWNER_UNITS + 32];
        ZES_wsprintf(where, "%U.%U.%U = %d", layer->owner, layer->table, row_id_column,
                     static_cast<int>(*row_id));
        const int rc = oldEnvelope(stream, layer, where, envelope_out);
        *layer_id_out = layer->layer_id;
        return rc;
    } catch (...) {
        return DB_ERR_NO_MEMORY;
    }
}

int DB_envelope_readjust(_DB_StreamRecord* stream, const int16_t* indicators, void** values,
                         const double envelope[4], int64_t envelope_out[4]) {
    if (!stream || !envelope || !envelope_out)
        return ZE_INVALID_POINTER;
    _ZE_LayerRecord* layer = db_stream_get_layer(stream);
    if (shapeColumn(stream) < 0 || !layer)
        return 0;
    const _ZE_ShapeRecord* shape = newShape(stream, indicators, values);
    // Nothing to convert: the new shape's envelope is used alone, and without a shape
    // `envelope_out` is not touched.
    if (inverted(envelope)) {
        if (shape)
            std::memcpy(envelope_out, shape->envelope, 4 * sizeof(int64_t));
        return 0;
    }
    return toSystem(layer, envelope, shape, envelope_out);
}

int DB_envelope_get_delete_by_id(_DB_StreamRecord* stream, const ZE_REGINFO* reg, int32_t row_id,
                                 int64_t envelope_out[4], int32_t* layer_id_out) {
    if (!stream || !stream->conn || !reg || !envelope_out || !layer_id_out)
        return ZE_INVALID_POINTER;
    _DB_ConnectionRecord* conn = stream->conn;
    // The three names go into the statement's text as they stand, so they are checked before any
    // of it is built.
    if (db_user_check_name(conn, reg->owner) != 0 || db_table_check_name(conn, reg->table) != 0 ||
        db_column_check_name(conn, reg->rowid_column) != 0)
        return DB_ERR_NOT_IDENTIFIER;
    try {
        WCHAR qualified[DB_TABLE_UNITS + DB_OWNER_UNITS + 2];
        DB_table_make_name(conn, reg->owner, reg->table, qualified);
        _ZE_LayerRecord* layer = nullptr;
        int rc =
            DB_layer_get_info_by_table_name(conn, stream, qualified, nullptr, reg->owner, &layer);
        // A lookup that succeeds but yields no layer is turned into -20, so 0 is returned only
        // with an envelope.
        if (rc != 0 || !layer) {
            db_copy_dberrno_to_stream(conn, stream);
            return rc != 0 ? rc : -20;
        }
        WCHAR where[DB_TABLE_UNITS + 2 * DB_OWNER_UNITS + 32];
        ZES_wsprintf(where, "%U.%U = %d", qualified, reg->rowid_column, static_cast<int>(row_id));
        double env[4];
        if ((rc = oldEnvelope(stream, layer, where, env)) != 0)
            return rc;
        // Unlike the update functions, a row without an extent is an error here, and the outputs
        // are left unwritten.
        if (inverted(env))
            return -22;
        if ((rc = toSystem(layer, env, nullptr, envelope_out)) != 0)
            return rc;
        *layer_id_out = layer->layer_id;
        return 0;
    } catch (...) {
        return DB_ERR_NO_MEMORY;
    }
}

int DB_envelope_get_delete(_DB_StreamRecord* stream, const ZE_REGINFO* reg, int64_t envelope_out[4],
                           int32_t* layer_id_out) {
    // The rows of a delete stream are known only when it runs: the caller's
    // envelope stays as it set it (empty: no area lock).
    (void)reg;
    (void)envelope_out;
    (void)layer_id_out;
    // Only a null stream is refused.
    return stream ? 0 : ZE_INVALID_POINTER;
}

int DB_envelope_get_id_list(_DB_StreamRecord* stream, const ZE_REGINFO* reg, _ZE_LayerRecord* layer,
                            const int32_t* ids, int32_t count, int64_t envelope_out[4]) {
    if (!stream || !stream->conn || !reg || !layer || !envelope_out || count < 0 ||
        (count > 0 && !ids))
        return ZE_INVALID_POINTER;
    _DB_ConnectionRecord* conn = stream->conn;
    // The starting value for the merge below: any smaller minimum and any larger maximum replaces
    // it. After a first part of {100, 200, 300, 400} the result is exactly that part. It is also
    // what the caller gets for an empty list or for rows without an extent.
    const int64_t empty[4] = {INT64_MAX, INT64_MAX, 0, 0};
    WCHAR column[64] = {0}; // 32 characters and the terminator
    int rc = DB_registered_table_get_row_query_column(conn, reg, column);
    if (rc != 0)
        return rc;
    std::memcpy(envelope_out, empty, sizeof empty);
    if (count == 0)
        return 0;
    try {
        double env[4], zmin = 0, zmax = 0;
        // The ids can then be looked up directly, and no where text is needed. An inverted result
        // leaves the empty envelope in place.
        if (ZES_wstrcasecmp(column, layer->spatial_column) == 0) {
            // The row ids are the feature ids.
            if ((rc = DB_envelope_get_by_fids(conn, layer, count, ids, nullptr, env, &zmin,
                                              &zmax)) != 0)
                return rc;
            return inverted(env) ? 0 : toSystem(layer, env, nullptr, envelope_out);
        }
        if (db_user_check_name(conn, reg->owner) != 0 ||
            db_table_check_name(conn, reg->table) != 0 || db_column_check_name(conn, column) != 0)
            return DB_ERR_NOT_IDENTIFIER;
        std::u16string table = std::u16string(reg->owner) + u"." + reg->table;
        WCHAR* tables[1] = {&table[0]};
        // The list is split to bound the length of each IN list: 320 ids make three statements,
        // for positions 0 to 149, 150 to 299 and 300 to 319.
        for (int32_t at = 0; at < count; at += kEnvelopeIdsPerStatement) {
            const int32_t end = count - at < kEnvelopeIdsPerStatement
                                    ? count
                                    : at + static_cast<int32_t>(kEnvelopeIdsPerStatement);
            // Each id is followed by a comma, and the last comma is then overwritten by the
            // closing bracket: ids 7 and 9 give "IN (7,9,", then "IN (7,9)". This relies on at
            // least one id per statement, which the loop condition ensures.
            std::u16string where = std::u16string(column) + u" IN (";
            for (int32_t i = at; i < end; ++i) {
                const std::string n = std::to_string(static_cast<long>(ids[i]));
                where.append(n.begin(), n.end());
                where += u',';
            }
            where.back() = u')';
            ZE_SQL_CONSTRUCTW construct{1, tables, &where[0]};
            rc =
                DB_layer_calculate_envelope(conn, layer, &construct, nullptr, 0, env, &zmin, &zmax);
            if (rc != 0) {
                db_copy_dberrno_to_stream(conn, stream);
                return rc;
            }
            // A group without an extent adds nothing; converting and merging its inverted values
            // would distort the result.
            if (inverted(env))
                continue;
            int64_t part[4];
            if ((rc = toSystem(layer, env, nullptr, part)) != 0)
                return rc;
            // Parts are merged in system units, after conversion. On a failure in a later group,
            // `envelope_out` holds only the groups merged so far.
            for (int k = 0; k < 2; ++k) {
                envelope_out[k] = part[k] < envelope_out[k] ? part[k] : envelope_out[k];
                envelope_out[k + 2] =
                    part[k + 2] > envelope_out[k + 2] ? part[k + 2] : envelope_out[k + 2];
            }
        }
        return 0;
    } catch (...) {
        return DB_ERR_NO_MEMORY;
    }
}
