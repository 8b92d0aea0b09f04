// Insert streams: the set-up of an insert, its statement, the row written
// at once (see dbinsert.h). The array buffers are in dbinsert_array.cpp.

#include "dbinsert.h"
#include "dbautolog.h"
#include "dbgeor_io.h"
#include "dbxml.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "OraDriver.h"
#include "dbconn.h"
#include "dberror.h"
#include "dbfeat.h"
#include "dbget_layer.h"
#include "dbinsert_sql.h"
#include "dbinsert_values.h"
#include "dblayer_io.h"
#include "dbname.h"
#include "dbsdo_feat.h"
#include "dbspix_edit.h"
#include "dbstgeom_feat.h"
#include "dbstream.h"
#include "dbtable_io.h"
#include "dbtrans_io.h"
#include "dbupdate.h"
#include "dbutil.h"
#include "dbvalue.h"
#include "zelerrlog.h"
#include "zellayer.h"
#include "zelrecdefs.h"
#include "zelwstr.h"

namespace {

enum { kRegRowLocking = 0x20 }; // the registration locks rows one by one

void freeSda(DB_EditStream* e) {
    if (e->sda_ready || e->sda.tag[0] != 0)
        db_sda_free(&e->sda);
    std::memset(&e->sda, 0, sizeof e->sda);
    e->sda_ready = 0;
}

// The deletes table of a versioned table, written without a describe: its
// three columns are integers.
bool isDeletesInsert(const ZE_REGINFO* reginfo, int count, WCHAR** names) {
    static const char16_t* const kNames[3] = {u"ZEL_DELETES_ROW_ID", u"ZEL_STATE_ID",
                                              u"DELETED_AT"};
    if ((reginfo && reginfo->id != 0) || count != 3 || !names)
        return false;
    for (int i = 0; i < 3; ++i)
        if (!names[i] || ZES_wstrcasecmp(names[i], kNames[i]) != 0)
            return false;
    return true;
}

void closeHook(_DB_StreamRecord* stream, int reset, int release) {
    (void)reset;
    (void)release;
    db_edit_stream_free(stream);
}

// A row in the first row of the buffers written at once, its held-back
// values bound first: 0 or the first failure.
int writeRowNow(_DB_StreamRecord* stream, DB_EditStream* e, const int16_t* indicators,
                void* const* values) {
    int rc = db_edit_bind_held_back(stream, e, indicators, values, DB_EDIT_NUMBER_INSERT);
    if (rc == 0)
        rc = db_geor_bind_row(stream, &e->sda, indicators, false);
    if (rc != 0)
        return rc;
    rc = db_sda_execute_stmt(&e->sda, 1, DB_EXEC_DEFAULT);
    if (rc != 0) {
        DB_OCI_ERROR err = db_sda_oci_error(&e->sda);
        ZES_print_zelerr(stream->conn->error_log, 0,
                         "DB_execute_insert_table OCI Execute Error (%d).\n",
                         static_cast<int>(err.code));
        db_stream_err(stream, err);
        return DB_ERR_DBMS;
    }
    return 0;
}

} // namespace

// ---- The edit context ---------------------------------------------------------------

DB_EditStream* db_edit_stream_get(_DB_StreamRecord* stream) {
    if (!stream)
        return nullptr;
    if (!stream->edit) {
        // Every close of the stream ends its edit.
        if (db_stream_add_close_hook(stream, closeHook) != 0)
            return nullptr;
        auto* e = static_cast<DB_EditStream*>(std::calloc(1, sizeof(DB_EditStream)));
        if (!e)
            return nullptr;
        e->shape_column = -1;
        stream->edit = e;
    }
    return stream->edit;
}

void db_edit_values_free(_DB_StreamRecord* stream, DB_EditStream* e) {
    // The value area reads the context's column definitions.
    db_value_area_free(stream);
    std::free(e->state_ids);
    e->state_ids = nullptr;
    e->values_ready = 0;
    e->single_row = 0;
    e->rows_per_buffer = 0;
}

void db_edit_stream_free(_DB_StreamRecord* stream) {
    if (!stream || !stream->edit)
        return;
    DB_EditStream* e = stream->edit;
    freeSda(e);
    db_edit_values_free(stream, e);
    db_feature_edit_free(stream);
    std::free(e->columns);
    std::free(e->defs);
    std::free(e->where);
    std::free(e);
    stream->edit = nullptr;
}

// Starts a new edit of `kind` on the stream: whatever an earlier edit left
// is freed. Null without memory.
int db_edit_stream_begin(_DB_StreamRecord* stream, int kind, DB_EditStream** out) {
    *out = nullptr;
    // Rows an earlier insert accepted and still holds are written first.
    DB_EditStream* old = stream->edit;
    if (old && old->kind == DB_EDIT_INSERT && old->values_ready && !old->single_row &&
        stream->values && stream->values->row_count > 0) {
        int rc = db_execute_all_buffers(stream);
        if (rc != 0)
            return rc;
    }
    db_edit_stream_free(stream);
    // A log file of the earlier edit is attached again by the new one.
    db_autolog_forget(stream);
    DB_EditStream* e = db_edit_stream_get(stream);
    if (!e)
        return DB_ERR_NO_MEMORY;
    e->kind = kind;
    *out = e;
    return 0;
}

// ---- Table and columns ---------------------------------------------------------------

int db_edit_set_table(_DB_StreamRecord* stream, DB_EditStream* e, const WCHAR* owner,
                      const WCHAR* table) {
    ZES_wstrncpy(e->owner, owner, DB_OWNER_UNITS - 1);
    e->owner[DB_OWNER_UNITS - 1] = 0;
    ZES_wstrncpy(e->table, table, DB_TABLE_UNITS - 1);
    e->table[DB_TABLE_UNITS - 1] = 0;
    WCHAR o[DB_EDIT_NAME_UNITS], t[DB_TABLE_UNITS + 8];
    if (db_edit_identifier(e->owner, o, DB_EDIT_NAME_UNITS) != 0 ||
        db_edit_identifier(e->table, t, DB_TABLE_UNITS + 8) != 0)
        return DB_ERR_NO_MEMORY;
    (void)stream;
    if (ZES_wstrlen(o) + ZES_wstrlen(t) + 2 > DB_EDIT_TARGET_UNITS)
        return DB_ERR_NO_MEMORY;
    ZES_wstrcpy(e->target, o);
    ZES_wstrcat(e->target, u".");
    ZES_wstrcat(e->target, t);
    return 0;
}

int S_table_describe_by_column_names(_DB_StreamRecord* stream, DB_EditStream* e, int count,
                                     WCHAR** names) {
    _DB_ConnectionRecord* conn = stream->conn;
    if (count < 1 || !names)
        return -65;
    std::free(e->columns);
    e->columns = static_cast<DB_EditColumn*>(std::calloc(size_t(count), sizeof(DB_EditColumn)));
    if (!e->columns)
        return DB_ERR_NO_MEMORY;
    e->column_count = count;
    // The DBMS's names of owner and table, without delimiters.
    WCHAR owner[DB_OWNER_UNITS], table[DB_TABLE_UNITS];
    ZES_wstrcpy(owner, e->owner);
    ZES_wstrcpy(table, e->table);
    db_strip_delimiters(owner);
    db_strip_delimiters(table);
    DB_COLUMN_PARAMS* described = nullptr;
    int described_count = 0;
    int rc = db_oci_describe_all_columns(conn, owner, table, &described, &described_count);
    if (rc != 0 || described_count == 0) {
        std::free(described);
        if (rc == DB_ERR_NO_MEMORY)
            return rc;
        DB_OCI_ERROR err = db_oci_get_trans_error(conn);
        if (rc != 0 && err.code != 0 && err.code != 942 && err.code != 4043) {
            db_stream_err(stream, err);
            return DB_ERR_DBMS;
        }
        return -37;
    }
    int result = 0;
    for (int i = 0; i < count && result == 0; ++i) {
        if (!names[i]) {
            result = -65;
            break;
        }
        // Only a name by the layer's identifier rule is looked for.
        if (db_column_check_name(conn, names[i]) != 0) {
            result = DB_ERR_NOT_IDENTIFIER;
            break;
        }
        int found = -1;
        for (int k = 0; k < described_count && found < 0; ++k)
            if (db_compare_wnames(conn, names[i], described[k].name) == 0)
                found = k;
        if (found < 0) {
            result = -38;
            break;
        }
        // A name given twice would bind one column twice.
        for (int j = 0; j < i && result == 0; ++j)
            if (db_compare_wnames(conn, names[i], names[j]) == 0)
                result = -38;
        if (result != 0)
            break;
        DB_EditColumn& c = e->columns[i];
        if (db_edit_identifier(described[found].name, c.name, DB_EDIT_NAME_UNITS) != 0)
            result = DB_ERR_NO_MEMORY;
        c.dbms_type = described[found].type;
        if (db_edit_is_held_back_type(c.dbms_type))
            e->has_lob = 1;
    }
    std::free(described);
    return result;
}

// The deletes table of a versioned table: three integer columns.
int S_set_deletes_blobtype(DB_EditStream* e, WCHAR** names) {
    e->columns = static_cast<DB_EditColumn*>(std::calloc(3, sizeof(DB_EditColumn)));
    if (!e->columns)
        return DB_ERR_NO_MEMORY;
    e->column_count = 3;
    for (int i = 0; i < 3; ++i) {
        db_edit_identifier(names[i], e->columns[i].name, DB_EDIT_NAME_UNITS);
        e->columns[i].dbms_type = 2; // NUMBER
    }
    return 0;
}

// ---- Set-up ----------------------------------------------------------------------------

int DB_stream_init_insert_table(_DB_StreamRecord* stream, const WCHAR* table,
                                const ZE_REGINFO* reginfo, int64_t state_id, int16_t column_count,
                                WCHAR** column_names, void* auto_lock_function) {
    if (!stream || !stream->conn || !table)
        return -65;
    try {
        _DB_ConnectionRecord* conn = stream->conn;
        DB_stream_clear_xerr(stream);
        if (column_count < 1 || !column_names)
            return -65;
        if (db_table_check_name(conn, table) != 0)
            return DB_ERR_NOT_IDENTIFIER;
        DB_EditStream* e = nullptr;
        int rc = db_edit_stream_begin(stream, DB_EDIT_INSERT, &e);
        if (rc != 0)
            return rc;
        e->state_id = state_id;
        e->reg_id = reginfo ? static_cast<int32_t>(reginfo->id) : 0;
        // The table named is described (a versioned insert's business
        // table); a versioned insert writes the registration's adds table.
        WCHAR database[DB_OWNER_UNITS], owner[DB_OWNER_UNITS], name[DB_TABLE_UNITS];
        rc = DB_table_parse_name(conn, table, database, owner, name);
        if (rc != 0)
            return rc;
        if (state_id != 0) {
            if (!reginfo || reginfo->id <= 0)
                return -65;
            if (db_edit_check_registration(conn, reginfo) != 0)
                return DB_ERR_NOT_IDENTIFIER;
        }
        // A layer's table takes rows only with the layer's insert privilege.
        if (reginfo && reginfo->id != 0 && (reginfo->flags & 0x4)) {
            rc = db_edit_check_layer(stream, owner, name, DB_PRIV_INSERT);
            if (rc != 0)
                return rc;
        }
        rc = db_edit_set_table(stream, e, owner, name);
        if (rc != 0)
            return rc;
        if (isDeletesInsert(reginfo, column_count, column_names))
            rc = S_set_deletes_blobtype(e, column_names);
        else
            rc = S_table_describe_by_column_names(stream, e, column_count, column_names);
        if (rc != 0)
            return rc;
        // A layer's shape column: its feature rows are written with the rows.
        if (reginfo && reginfo->id != 0 && (reginfo->flags & 0x4)) {
            int16_t shape = -1;
            rc = db_feature_edit_for_table(stream, owner, name, column_count, column_names,
                                           state_id != 0, &shape);
            if (rc == 0 && shape >= 0 && stream->layer &&
                (stream->layer->eflags & DB_LAYER_STORAGE_SDO)) {
                // The shape goes into the row itself as an SDO_GEOMETRY object.
                e->shape_column = shape;
                e->sdo_shape = 1;
                rc = db_sqltype_allocate_buffers(stream);
                if (rc == 0)
                    db_sqltype_add_update_stmt(stream, nullptr, 0);
            } else if (rc == 0 && shape >= 0 && stream->layer &&
                       (stream->layer->eflags & DB_LAYER_STORAGE_SQLTYPE)) {
                // The shape goes into the row itself as an ST_GEOMETRY object
                // whose points are written through the returned locator.
                e->shape_column = shape;
                e->st_shape = 1;
                db_set_auto_lock_func(reinterpret_cast<DB_FeatureAutoLock>(auto_lock_function));
                db_stgeom_set_auto_lock_func(
                    reinterpret_cast<DB_FeatureAutoLock>(auto_lock_function));
                db_stgeom_set_insert_info(stream, column_names, column_count);
                rc = db_stgeom_alloc_bind_buffers(stream);
                // The batches' areas are locked unless the rows are locked
                // one by one or the layer takes no automatic locks.
                if (rc == 0)
                    db_stgeom_set_no_auto_lock(
                        stream, (reginfo->flags & kRegRowLocking) ||
                                    (stream->layer->eflags &
                                     (DB_LAYER_LOAD_ONLY | ZE_LAYER_AUTOLOCK_OFF)) != 0);
            } else if (rc == 0 && shape >= 0) {
                e->shape_column = shape;
                // The server's lock of a batch's area, unless the rows are
                // locked one by one (row-locking tables).
                db_set_auto_lock_func(reinterpret_cast<DB_FeatureAutoLock>(auto_lock_function));
                if ((reginfo->flags & kRegRowLocking) || state_id != 0)
                    db_feature_edit_skip_auto_lock(stream, 1);
                // A versioned table's grid rows go in through the insert its
                // registration's edit-cache entry keeps for the connection.
                if (state_id != 0)
                    rc = db_spix_use_edit_cache(stream, static_cast<int32_t>(reginfo->id));
                if (rc == 0)
                    rc = db_init_insert_feature(stream);
            }
            if (rc != 0)
                return rc;
        }
        // The statement.
        const WCHAR* target = e->target;
        WCHAR adds[DB_NAME_OUT_UNITS];
        if (state_id != 0) {
            WCHAR o[DB_EDIT_NAME_UNITS];
            if (db_edit_identifier(reginfo->owner, o, DB_EDIT_NAME_UNITS) != 0)
                return DB_ERR_NO_MEMORY;
            db_make_adds_table_name(int(reginfo->id), o, adds);
            target = adds;
        }
        const size_t n = static_cast<size_t>(column_count);
        std::vector<const WCHAR*> names(n);
        std::vector<int32_t> types(n), numbers(n);
        for (int i = 0; i < column_count; ++i) {
            names[size_t(i)] = e->columns[i].name;
            types[size_t(i)] = e->columns[i].dbms_type;
        }
        WCHAR alias[DB_TABLE_UNITS + 8];
        rc = db_edit_identifier(e->table, alias, DB_TABLE_UNITS + 8);
        WCHAR* sql = nullptr;
        if (rc == 0)
            rc = S_generate_insert_stmt(stream, target, alias, column_count, names.data(), state_id,
                                        types.data(), numbers.data(), &sql);
        if (rc != 0)
            return rc;
        for (int i = 0; i < column_count; ++i)
            e->columns[i].lob_number = numbers[size_t(i)];
        db_sda_init(conn, &e->sda);
        e->sda.nbnd_cols =
            column_count + (e->has_lob ? 1 : 0) + (state_id != 0 ? 1 : 0) + (e->st_shape ? 1 : 0);
        e->sda.ndfn_cols = 0;
        rc = db_stream_prepare_stmt(stream, &e->sda, sql);
        std::free(sql);
        if (rc != 0) {
            int code = stream->xerr.ext_error;
            freeSda(e);
            return (code == 942 || code == -942) ? -37 : rc;
        }
        e->sda_ready = 1;
        if (e->sdo_shape && (rc = db_sqltype_bind_columns2(stream, &e->sda)) != 0) {
            e->sda_ready = 0;
            return rc;
        }
        if (e->st_shape && (rc = db_stgeom_bind_insert_update_cursor(stream, &e->sda)) != 0) {
            e->sda_ready = 0;
            return rc;
        }
        return 0;
    } catch (...) {
        return DB_ERR_NO_MEMORY;
    }
}

// ---- Rows ------------------------------------------------------------------------------

int DB_stream_execute_insert_table(_DB_StreamRecord* stream, const int16_t* indicators,
                                   void** values, int buffered, int32_t auto_log_file) {
    if (!stream || !stream->conn || !indicators || !values)
        return -65;
    DB_EditStream* e = stream->edit;
    if (!e || e->kind != DB_EDIT_INSERT || !e->sda_ready || !e->values_ready)
        return -65;
    DB_stream_clear_xerr(stream);
    // A log file named with the row becomes the stream's automatic log.
    int rc = db_autolog_begin(stream, auto_log_file);
    if (rc != 0)
        return rc;
    const int shape = e->shape_column;
    _ZE_ShapeRecord* feature = shape >= 0 && indicators[shape] == 2
                                   ? static_cast<_ZE_ShapeRecord*>(values[shape])
                                   : nullptr;
    if (shape >= 0 && indicators[shape] == 2 && !feature)
        return -65;
    int32_t fid = 0;
    if (e->sdo_shape) {
        // A row with an SDO_GEOMETRY shape is written at once, its shape in
        // the geometry object of the first row.
        if (!e->single_row && stream->values && stream->values->row_count > 0 &&
            (rc = db_execute_all_buffers(stream)) != 0)
            return rc;
        // The row's documents go first: the row's XML columns refer to them.
        if (e->has_xml && (rc = db_execute_insert_xml(stream, indicators, values)) != 0)
            return rc;
        rc = S_copy_row_data(stream, indicators, values, 0);
        if (rc == 0 && feature)
            rc = db_sqltype_buffer_feature(stream, feature, 0);
        else if (rc == 0)
            db_sqltype_set_indicator2(stream, -1, 0);
        if (rc == 0)
            rc = writeRowNow(stream, e, indicators, values);
        if (rc != 0)
            return rc;
    } else if (e->st_shape && !e->single_row && buffered == 1) {
        // The row's ST_GEOMETRY object and points join the batch, its
        // attributes the rows beside them; a row whose points do not fit
        // goes into the next batch.
        rc = db_stgeom_buffer_row(stream, feature);
        if (rc == -1 && (rc = db_execute_all_buffers(stream)) == 0)
            rc = db_stgeom_buffer_row(stream, feature);
        if (rc == 0)
            rc = db_buffer_attributes(stream, indicators, values, 0);
        // Points larger than the area are the row's own: written with it.
        if (rc == 0 && db_stgeom_oversized_pending(stream))
            rc = db_execute_all_buffers(stream);
        if (rc != 0)
            return rc;
    } else if (e->st_shape) {
        // A row with an ST_GEOMETRY shape is written at once: its object in
        // the first row, its points through the locator the insert returns.
        if (!e->single_row && stream->values && stream->values->row_count > 0 &&
            (rc = db_execute_all_buffers(stream)) != 0)
            return rc;
        if (e->has_xml && (rc = db_execute_insert_xml(stream, indicators, values)) != 0)
            return rc;
        rc = S_copy_row_data(stream, indicators, values, 0);
        _ZE_ShapeRecord* const kept = stream->shape;
        stream->shape = feature;
        db_stgeom_set_indicator(stream, feature ? 0 : -1, 0, 0);
        if (rc == 0 && feature)
            rc = db_stgeom_set_insert_update_bind2(stream);
        if (rc == 0)
            rc = writeRowNow(stream, e, indicators, values);
        if (rc == 0 && feature)
            rc = db_stgeom_execute_feature(stream, &e->sda);
        stream->shape = kept;
        if (rc != 0)
            return rc;
    } else if (!e->single_row && buffered == 1) {
        // The shape goes into the stream's batch; the row carries its id.
        if (feature && (rc = db_buffer_feature(stream, feature, &fid)) != 0)
            return rc;
        rc = db_buffer_attributes(stream, indicators, values, fid);
        if (rc != 0)
            return rc;
    } else {
        // A row written at once goes into the first row of an array
        // buffer: the rows waiting there are written first.
        if (!e->single_row && stream->values && stream->values->row_count > 0) {
            rc = db_execute_all_buffers(stream);
            if (rc != 0)
                return rc;
        }
        // The row's documents go first: the row's XML columns refer to them.
        if (e->has_xml && (rc = db_execute_insert_xml(stream, indicators, values)) != 0)
            return rc;
        rc = S_copy_row_data(stream, indicators, values, 0);
        if (rc == 0 && feature) {
            // The row holds the shape's new feature id.
            if ((fid = db_layer_get_fid_range(stream, 1)) < 0)
                return fid;
            std::memcpy(db_value_slot(stream, shape, 0), &fid, sizeof fid);
            rc = db_bind_insert_update_feature(stream, int16_t(shape), feature, 1);
        }
        if (rc == 0)
            rc = writeRowNow(stream, e, indicators, values);
        if (rc != 0)
            return rc;
        if (feature && (rc = db_execute_insert_feature(stream, &fid)) != 0)
            return rc;
    }
    // AUTOCOMMIT: the operation counts once more; a commit due now commits
    // what the buffers have written (rows still waiting stay waiting).
    if (db_auto_commit_buffers(stream->conn) == 1) {
        rc = db_commit_insert_array(stream);
        if (rc != 0)
            return rc;
    }
    // The row's id to the automatic log (the row stays written).
    return db_autolog_insert_row(stream, e, indicators, values, fid);
}
