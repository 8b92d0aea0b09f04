// Update, set-row and update-row streams on the server, with their command
// handlers (see svr_insert.h).
//
// The plain road: a table that is not multiversion, or one edited with no
// state set on the stream. A multiversion table edited in a state takes the
// versioned road (svr_vedit.h) in the stream's edit state. On a table whose
// rows are locked one by one, an update that reaches a row another user
// locked is refused (svr_edit_rowlock.h), in a state the rows the state
// sees; raster and
// XML columns are refused by the database layer's set-up; shapes are
// rebuilt from their compressed form for the layer's feature writer.

#include <cstdlib>
#include <cstring>

#include "svr_buf.h"
#include "svr_edit_rowlock.h"
#include "svr_insert.h"
#include "svr_rasbnd_util_update.h"
#include "svr_sql.h"
#include "svr_state_select.h"
#include "svr_vedit.h"
#include "zelalloc.h"
#include "zelchanl.h"
#include "zeldb.h"
#include "zelerror.h"
#include "zelrecords.h"
#include "zelstrmbuf.h"
#include "zelwstr.h"

// The bind parameters of an update-table stream: their descriptions and the
// values of the current execution.
struct SvEditParams {
    STREAM_ROW row;          // num_parameters, parameter_descs, parameter_values
    _DB_StreamRecord* layer; // the layer stream that binds them, or null
};

namespace {

using namespace sv_edit;

// Clients of this release and later send bind parameters before the row.
enum : LONG { kParameterRelease = SV_CLIENT_QUERY_FORMS + 1 };

bool namesSound(SHORT count, WCHAR** names) {
    if (names == nullptr || count <= 0)
        return false;
    for (SHORT i = 0; i < count; ++i)
        if (names[i] == nullptr)
            return false;
    return true;
}

// The checks of every update set-up, in order: the write work opened, the
// registration (an update by condition takes an unregistered table), the
// rights, the edit restriction and the forms this road does not serve.
int updateChecks(_SV_StreamRecord* stream, const WCHAR* table, bool by_condition, SvEditStream* e) {
    int rc = DB_trans_defwr_start(S_edit_connection(stream));
    if (rc != 0) {
        S_record_connection_error(stream, rc);
        return rc;
    }
    rc = S_edit_registration(stream, table, e);
    if (rc == SV_EDIT_NOT_REGISTERED && by_condition)
        return 0;
    if (rc != 0)
        return rc;
    const ZE_REGINFO& reg = e->registration;
    if (by_condition) {
        if (reg.flags & kRegView)
            return SV_EDIT_ON_VIEW;
        if ((reg.privileges & kPrivUpdate) == 0)
            return SV_EDIT_NO_PERMISSION;
    } else if ((reg.privileges & (kPrivUpdate | kPrivSelect)) != (kPrivUpdate | kPrivSelect)) {
        return SV_EDIT_NO_PERMISSION;
    }
    if ((reg.flags & kRegRestrictEdits) && stream->owner->applicationIdCount <= 0)
        return SV_OPERATION_RESTRICTED;
    if (reg.flags & kRegMultiversion)
        return S_vedit_update_checks(stream, e, by_condition);
    return 0;
}

// The start of every update set-up: the arguments, a fresh edit record and
// the checks; *out is the edit record once it exists.
int beginSetUp(_SV_StreamRecord* stream, const WCHAR* table, SHORT count, WCHAR** names,
               bool by_condition, SvEditStream** out) {
    *out = nullptr;
    if (S_edit_connection(stream) == nullptr || table == nullptr || !namesSound(count, names))
        return kInvalidParam;
    SvEditStream* e = S_edit_restart(stream);
    if (e == nullptr)
        return kNoMemory;
    *out = e;
    return updateChecks(stream, table, by_condition, e);
}

// The row layout of the stream and the layer's value area for it.
int layOutRow(_SV_StreamRecord* stream, SvEditStream* e, const WCHAR* table, SHORT count,
              WCHAR** names, LONG rowid_last) {
    int rc = S_init_insert_update(stream, table, count, names, rowid_last);
    if (rc != 0)
        return rc;
    rc = DB_stream_init_update_buffer(stream->dbStream, count, e->defs);
    if (rc != 0) {
        rc = mem(rc);
        S_record_stream_error(stream, rc);
        return rc;
    }
    e->rowIdLast = rowid_last;
    return 0;
}

// Set-row, update-row and ordered update-row set-ups: row_id names the row,
// -1 when each row brings its own in its last column; ids (id_count of
// them): the order of an ordered update.
int initRowUpdate(_SV_StreamRecord* stream, const WCHAR* table, LONG row_id, SHORT count,
                  WCHAR** names, const LONG* ids = nullptr, LONG id_count = 0) {
    SvEditStream* e = nullptr;
    int rc = beginSetUp(stream, table, count, names, false, &e);
    if (rc != 0)
        return rc;
    e->lockRowId = row_id;
    _DB_ConnectionRecord* conn = S_edit_connection(stream);
    const LONG rowid_last = row_id == -1 ? 1 : 0;
    if (rowid_last) {
        // The empty last slot is the registration's row id column.
        const ZE_REGINFO& reg = e->registration;
        if ((reg.flags & kRegRowIdColumn) == 0 || reg.rowid_column[0] == 0)
            return kNoRowIdColumn;
        ZES_wstrncpy(names[count - 1], reg.rowid_column, SV_ROW_ID_SLOT_UNITS - 1);
        names[count - 1][SV_ROW_ID_SLOT_UNITS - 1] = 0;
    }
    if (e->editState.state_id != 0) {
        const SvVeditForm form = ids != nullptr ? SV_VEDIT_ORDERED
                                 : rowid_last   ? SV_VEDIT_ROW_BY_ROW
                                                : SV_VEDIT_SET_ROW;
        rc = S_vedit_init_update(stream, e, table, form, count, names, nullptr, row_id, ids,
                                 id_count);
        if (rc != 0)
            DB_trans_updt_rollback(conn);
        return rc;
    }
    rc = DB_stream_init_set_row(stream->dbStream, &e->registration, row_id, count, names);
    if (rc != 0) {
        DB_trans_updt_rollback(conn);
        rc = mem(rc);
        if (rc != kNoMemory)
            S_record_stream_error(stream, rc);
        return rc;
    }
    rc = layOutRow(stream, e, table, count, names, rowid_last);
    if (rc != 0) {
        if (stream->streamErrorFlag == 0)
            S_record_stream_error(stream, rc);
        DB_trans_updt_rollback(conn);
        return rc;
    }
    e->editKind = SV_EDIT_UPDATE_ROW;
    stream->streamKind = SV_EDIT_UPDATE_ROW;
    stream->activeTable = e->registration.id;
    DB_stream_set_operation_mode(stream->dbStream, 2);
    return 0;
}

// The update of the row in the stream's row: in the edit state, or plain.
int plainOrVersionedRow(_SV_StreamRecord* stream, SvEditStream* e, int by_row_id) {
    if (e->editState.state_id != 0)
        return S_vedit_execute_update(stream, e);
    const int rc = S_shapes_of_row(&e->row);
    if (rc != 0)
        return rc;
    return DB_stream_execute_update_row(stream->dbStream, e->row.indicators, e->row.values,
                                        by_row_id, e->registration.rowid_column, stream->autoLog);
}

// One row of an update-row stream, its values in the stream's row.
int updateOneRow(_SV_StreamRecord* stream, SvEditStream* e) {
    if (!e->rowIdLast)
        return kInvalidParam;
    const ZE_REGINFO& reg = e->registration;
    int by_row_id = (reg.flags & kRegRowIdColumn) != 0 && reg.rowid_column[0] != 0 ? 1 : 0;
    if (S_rowlock_applies(reg)) {
        // The row: its last value.
        const SHORT last = e->row.num_columns - 1;
        LONG row_id = 0;
        if (last >= 0 && e->row.values != nullptr && e->row.values[last] != nullptr)
            row_id = *static_cast<const LONG*>(e->row.values[last]);
        int rc = S_rowlock_refuse_ids(stream, reg, 1, &row_id);
        if (rc == 0)
            rc = plainOrVersionedRow(stream, e, by_row_id);
        return rc != 0 ? rc
                       : S_rowlock_update_row(stream, reg, row_id,
                                              e->editState.state_id != 0 ? &e->editState : nullptr);
    }
    return plainOrVersionedRow(stream, e, by_row_id);
}

// A failed row: its error on the stream, the open unit rolled back.
int failRow(_SV_StreamRecord* stream, int rc) {
    rc = mem(rc);
    S_record_stream_error(stream, rc);
    DB_trans_updt_rollback(S_edit_connection(stream));
    return rc;
}

// A written row counted and the work committed when AUTOCOMMIT says so.
int rowDone(_SV_StreamRecord* stream) {
    S_count_write(stream);
    int rc = DB_trans_auto_commit_control(S_edit_connection(stream));
    if (rc != 0)
        S_record_stream_error(stream, rc);
    return rc;
}

// The value the database layer writes for a row's raster column: the id
// of the raster its update left, in the first word of a slot of the layer's
// raster size and in its fourth (a raster value record's raster id, which
// a versioned update reads), lent to the row while it is written.
struct SvUpdateRasterSlot {
    alignas(8) unsigned char bytes[DB_SLOT_RASTER_BYTES] = {0};
    SHORT column = -1;
    void* kept = nullptr;
    void take(STREAM_ROW* row, const RasterUpdate* op) {
        const LONG id = op->rasterId();
        std::memcpy(bytes, &id, sizeof id);
        std::memcpy(bytes + 3 * sizeof id, &id, sizeof id);
        column = static_cast<SHORT>(op->rasterColumnIndex());
        kept = row->values[column];
        row->values[column] = bytes;
    }
    void give_back(STREAM_ROW* row) {
        if (column >= 0)
            row->values[column] = kept;
        column = -1;
    }
};

// A row another user locked refuses the execution of an update-table or
// set-row stream: the set-row's row, or the rows of the clause, read with
// the bound values of this execution when it takes parameters.
int lockedRows(_SV_StreamRecord* stream, SvEditStream* e) {
    if (e->editKind == SV_EDIT_UPDATE_ROW)
        return S_rowlock_refuse_ids(stream, e->registration, 1, &e->lockRowId);
    const ZE_STATEINFO* state = e->editState.state_id != 0 ? &e->editState : nullptr;
    const bool bound = S_edit_has_parameters(e);
    const int rc = S_rowlock_refuse_where(stream, e->registration, e->lockWhere, state, bound);
    return rc != 0 ? rc
                   : S_rowlock_update_where(stream, e->registration, e->lockWhere, state, bound);
}

bool isUpdateTableStream(const SvEditStream* e) {
    return e != nullptr && (e->editKind == SV_EDIT_UPDATE_TABLE ||
                            (e->editKind == SV_EDIT_UPDATE_ROW && !e->rowIdLast));
}

bool isUpdateRowStream(const SvEditStream* e) {
    return e != nullptr && e->editKind == SV_EDIT_UPDATE_ROW && e->rowIdLast;
}

} // namespace

// ---- Set-ups ----------------------------------------------------------------------------

int init_update_table(_SV_StreamRecord* stream, const WCHAR* table, SHORT count,
                      WCHAR** column_names, const WCHAR* where) {
    SvEditStream* e = nullptr;
    int rc = beginSetUp(stream, table, count, column_names, true, &e);
    if (rc != 0)
        return rc;
    if (S_rowlock_applies(e->registration) && where != nullptr && where[0] != 0 &&
        (e->lockWhere = ZES_wstrdup(where)) == nullptr)
        return kNoMemory;
    if (e->editState.state_id != 0)
        return S_vedit_init_update(stream, e, table, SV_VEDIT_BY_CLAUSE, count, column_names, where,
                                   0, nullptr, 0);
    // The layer takes over a copy of the clause (it checks it first).
    WCHAR* clause = nullptr;
    if (where != nullptr && where[0] != 0) {
        size_t bytes = (ZES_wstrlen(where) + 1) * sizeof(WCHAR);
        clause = static_cast<WCHAR*>(std::malloc(bytes));
        if (clause == nullptr)
            return kNoMemory;
        std::memcpy(clause, where, bytes);
    }
    rc = DB_stream_init_update_table(stream->dbStream, &e->registration, table, count, column_names,
                                     clause);
    if (rc != 0) {
        rc = mem(rc);
        if (rc != kNoMemory)
            S_record_stream_error(stream, rc);
        return rc;
    }
    rc = layOutRow(stream, e, table, count, column_names, 0);
    if (rc != 0)
        return rc;
    e->editKind = SV_EDIT_UPDATE_TABLE;
    stream->streamKind = SV_EDIT_UPDATE_TABLE;
    stream->activeTable = e->registration.id;
    return 0;
}

int init_set_row(_SV_StreamRecord* stream, const WCHAR* table, LONG row_id, SHORT count,
                 WCHAR** column_names) {
    // The row is named by a row id: a positive integer.
    if (row_id <= 0)
        return kInvalidParam;
    return initRowUpdate(stream, table, row_id, count, column_names);
}

int init_update_row(_SV_StreamRecord* stream, const WCHAR* table, SHORT count,
                    WCHAR** column_names) {
    return initRowUpdate(stream, table, -1, count, column_names);
}

int init_update_ordered(_SV_StreamRecord* stream, const WCHAR* table, const LONG* ids,
                        LONG id_count, SHORT count, WCHAR** column_names) {
    // The order of the ids serves the versioned road only (the plain one
    // takes each row by the id it brings).
    if (ids == nullptr || id_count < 1 || id_count > SV_UPDATE_MAX_IDS)
        return kInvalidParam;
    return initRowUpdate(stream, table, -1, count, column_names, ids, id_count);
}

SvEditStream* S_edit_restart(_SV_StreamRecord* stream) {
    SvEditStream* e = S_edit_get(stream);
    if (e == nullptr)
        return nullptr;
    S_edit_clear_row(e);
    S_free_parameter_info(e);
    e->editKind = 0;
    e->rowIdLast = 0;
    e->rowOk = 1;
    e->firstExecution = 0;
    std::memset(&e->editState, 0, sizeof e->editState);
    e->lockRowId = 0;
    ZES_free(e->lockWhere);
    e->lockWhere = nullptr;
    stream->streamKind = 0;
    stream->activeTable = 0;
    return e;
}

// ---- Bind parameters ------------------------------------------------------------------

void S_free_parameter_info(SvEditStream* e) {
    if (e == nullptr || e->params == nullptr)
        return;
    // The layer forgets them first: it keeps pointers to the values.
    if (e->params->layer != nullptr)
        DB_stream_set_parameter_info(e->params->layer, 0, nullptr, nullptr);
    ZES_free_parameter_pointers(&e->params->row);
    std::free(e->params->row.parameter_descs);
    std::free(e->params);
    e->params = nullptr;
}

bool S_edit_has_parameters(const SvEditStream* e) {
    return e != nullptr && e->params != nullptr && e->params->row.num_parameters > 0;
}

// Failures before the values are read drop the rest of the request; the
// layer binds the values by their markers' names at each execution.
int receive_parameter_info(ZES_CHANNEL* channel, _SV_StreamRecord* stream) {
    SvEditStream* e = stream != nullptr ? stream->edit : nullptr;
    if (e == nullptr || channel == nullptr)
        return kInvalidParam;
    if (!client_release_above(stream->owner, kParameterRelease - 1))
        return 0;
    if (!e->firstExecution) {
        // The descriptions come until an execution has run.
        S_free_parameter_info(e);
        SHORT count = 0;
        ZE_INPUT_DESC* descs = nullptr;
        if (CH_read_input_desc(channel, &count, &descs) != 0)
            return kNetFailure;
        struct Free {
            ZE_INPUT_DESC* p;
            ~Free() { ZES_free(p); }
        } free_descs{descs};
        if (count < 0 || (count > 0 && descs == nullptr)) {
            S_drop_request(channel);
            return kInvalidParam;
        }
        if (count > 0) {
            // Sizes from the wire are checked before the values are given room.
            for (SHORT i = 0; i < count; ++i) {
                if (descs[i].length < 0 || descs[i].length > SV_MAX_PARAMETER_UNITS) {
                    S_drop_request(channel);
                    return kInvalidParam;
                }
            }
            SvEditParams* p = static_cast<SvEditParams*>(std::calloc(1, sizeof(SvEditParams)));
            if (p == nullptr) {
                S_drop_request(channel);
                return kNoMemory;
            }
            e->params = p;
            int rc = sql_parameter_row(&p->row, count, descs);
            if (rc != 0) {
                p->row.num_parameters = 0;
                S_drop_request(channel);
                return rc == ZE_INTERNAL_NOMEM ? kNoMemory : kInvalidParam;
            }
            // The layer binds them by their markers' names at each execution.
            if (DB_stream_set_parameter_info(stream->dbStream, count, p->row.parameter_descs,
                                             p->row.parameter_values) < 0) {
                S_free_parameter_info(e);
                S_drop_request(channel);
                return kNoMemory;
            }
            p->layer = stream->dbStream;
        }
    }
    if (e->params == nullptr || e->params->row.num_parameters <= 0)
        return 0;
    return ZES_read_parameter_data(channel, &e->params->row) == 0 ? 0
                                                                  : static_cast<int>(kNetFailure);
}

// ---- Executions ---------------------------------------------------------------------

int execute_update_table(ZES_CHANNEL* channel, _SV_StreamRecord* stream) {
    SvEditStream* e = stream != nullptr ? stream->edit : nullptr;
    if (!isUpdateTableStream(e)) {
        // Nothing tells how the request is laid out: it is dropped.
        S_drop_request(channel);
        return kInvalidParam;
    }
    // A failure with the parameters leaves no row to read.
    int rc = receive_parameter_info(channel, stream);
    if (rc != 0)
        return rc;
    LONG has_long = 0, has_xml = 0, has_raster = 0;
    rc = S_execute_insert_update(channel, stream, &has_long, &has_xml, &has_raster);
    if (rc != 0)
        return rc;
    // A raster value: the row's raster is updated first.
    RasterUpdate* raster = nullptr;
    int pyramid_only = 0;
    SvUpdateRasterSlot slot;
    if (has_raster && (rc = RasterUpdateTable_run(stream, &raster, &pyramid_only)) == 0 &&
        raster != nullptr)
        slot.take(&e->row, raster);
    if (rc == 0 && !pyramid_only) {
        if (S_rowlock_applies(e->registration))
            rc = lockedRows(stream, e);
        if (rc == 0 && e->editState.state_id != 0)
            rc = S_vedit_execute_update(stream, e);
        else if (rc == 0 && (rc = S_shapes_of_row(&e->row)) == 0)
            rc = DB_stream_execute_update_table(stream->dbStream, e->row.indicators, e->row.values,
                                                stream->autoLog);
        // A set-row's row takes or gives back its lock once it is updated.
        if (rc == 0 && S_rowlock_applies(e->registration) && e->editKind == SV_EDIT_UPDATE_ROW)
            rc = S_rowlock_update_row(stream, e->registration, e->lockRowId,
                                      e->editState.state_id != 0 ? &e->editState : nullptr);
    }
    slot.give_back(&e->row);
    // A raster column set to NULL: the rasters no row (of any version)
    // refers to any more go with their bands and tiles.
    if (rc == 0 && has_raster && raster == nullptr)
        rc = DB_registration_delete_orphan_rasters(stream->dbStream, &e->registration);
    if (rc == 0)
        RasterUpdate_commit(raster);
    else
        RasterUpdate_rollback(raster);
    if (has_long || has_xml)
        S_free_long_columns(has_xml, &e->row);
    // Only an execution that ran ends the parameter descriptions: until
    // then the client sends them with every execution.
    if (rc == 0 || rc == DB_NO_ROWS_UPDATED)
        e->firstExecution = 1;
    if (rc == DB_NO_ROWS_UPDATED) {
        // A warning: the open work stays.
        S_record_stream_error(stream, rc);
        return rc;
    }
    if (rc != 0)
        return failRow(stream, rc);
    return rowDone(stream);
}

int execute_update_row(ZES_CHANNEL* channel, _SV_StreamRecord* stream) {
    SvEditStream* e = stream != nullptr ? stream->edit : nullptr;
    if (!isUpdateRowStream(e)) {
        S_drop_request(channel);
        return kInvalidParam;
    }
    LONG has_long = 0, has_xml = 0, has_raster = 0;
    int rc = S_execute_insert_update(channel, stream, &has_long, &has_xml, &has_raster);
    if (rc != 0)
        return rc;
    // A raster value: the row's raster is updated first.
    RasterUpdate* raster = nullptr;
    int pyramid_only = 0;
    SvUpdateRasterSlot slot;
    if (has_raster && (rc = RasterUpdateRow_run(stream, &raster, &pyramid_only)) == 0 &&
        raster != nullptr)
        slot.take(&e->row, raster);
    if (rc == 0 && !pyramid_only)
        rc = updateOneRow(stream, e);
    slot.give_back(&e->row);
    // A raster column set to NULL: the rasters no row (of any version)
    // refers to any more go with their bands and tiles.
    if (rc == 0 && has_raster && raster == nullptr)
        rc = DB_registration_delete_orphan_rasters(stream->dbStream, &e->registration);
    if (rc == 0)
        RasterUpdate_commit(raster);
    else
        RasterUpdate_rollback(raster);
    if (has_long || has_xml)
        S_free_long_columns(has_xml, &e->row);
    if (rc != 0)
        return failRow(stream, rc);
    return rowDone(stream);
}

int execute_buffered_update_row(ZES_CHANNEL* channel, _SV_StreamRecord* stream, LONG final) {
    (void) final; // updates are not gathered: every row is written as it comes
    if (stream == nullptr || channel == nullptr)
        return kInvalidParam;
    SvEditStream* e = stream->edit;
    // A stream that takes no buffered rows answers in place of the pending
    // code; the client then sends no buffer.
    LONG pending = stream->streamError.zel_error;
    if (pending == 0 && (!isUpdateRowStream(e) || stream->rowBuffer == nullptr))
        pending = kInvalidParam;
    if (CH_write_long(channel, pending) != 0 || CH_flush(channel) != 0) {
        stream->streamError.zel_error = kNetFailure;
        return kNetFailure;
    }
    if (pending != 0)
        return 0;
    _DB_ConnectionRecord* conn = S_edit_connection(stream);
    STREAM_ROW* row = &e->row;
    SB_BUFFER b = nullptr;
    int received = S_receive_row_buffer(channel, stream, &b);
    if (received != 0)
        return received;
    if (SB_is_out_of_band(b)) {
        LONG has_long = 0, has_xml = 0;
        int rc = S_execute_insert_update(channel, stream, &has_long, &has_xml, nullptr);
        if (rc != 0) {
            stream->streamError.zel_error = rc;
            return rc;
        }
        rc = updateOneRow(stream, e);
        if (has_long || has_xml)
            S_free_long_columns(has_xml, row);
        if (rc != 0) {
            rc = failRow(stream, rc);
            stream->streamError.zel_error = rc;
            return rc;
        }
        S_count_write(stream);
        return 0;
    }
    // In-buffer rows. After a failed commit the rest of the rows are still
    // taken but no longer written.
    bool writing = true;
    for (;;) {
        int got = SB_get_row(b, row);
        if (got == SB_BUFFER_EMPTY || got == ZE_FINISHED)
            break;
        if (got != 0) {
            // A row that does not fit the buffer's bytes: the buffer is
            // broken, nothing more of it can be read.
            int rc = got == ZE_INTERNAL_NOMEM ? kNoMemory : kNetFailure;
            stream->streamError.zel_error = rc;
            DB_trans_updt_rollback(conn);
            return rc;
        }
        LONG has_long = 0, has_xml = 0;
        int rc = S_take_buffered_blobs(channel, stream, b, &has_long, &has_xml);
        if (rc == 0 && writing)
            rc = updateOneRow(stream, e);
        if (has_long || has_xml)
            S_free_long_columns(has_xml, row);
        if (rc != 0) {
            rc = failRow(stream, rc);
            stream->streamError.zel_error = rc;
            S_read_unrequired_blobs(channel, stream, b);
            return rc;
        }
        if (!writing)
            continue;
        S_count_write(stream);
        rc = DB_trans_auto_commit_control(conn);
        if (rc != 0) {
            S_record_stream_error(stream, rc);
            stream->streamError.zel_error = rc;
            writing = false;
        }
    }
    return 0;
}

// ---- Command handlers -----------------------------------------------------------------

int SV_update_table(srvr_info* handle) {
    ZES_CHANNEL* ch = handle->channel;
    LONG id = 0;
    SvEditRequest in;
    int rc = in.readHead(ch, &id, true);
    if (rc == 0)
        rc = in.readNames(ch, false);
    if (rc == 0 && CH_read_dynamic_string(ch, &in.where) != 0)
        rc = kNetFailure;
    if (rc != 0)
        return clntret(ch, rc);
    _SV_StreamRecord* stream = nullptr;
    rc = S_edit_set_up_stream(handle, id, &stream);
    if (rc == 0)
        rc = init_update_table(stream, in.tableName(), in.count, in.names, in.where);
    return S_answer_edit_set_up(ch, stream, rc, false);
}

namespace {

enum RowSetUp { kSetRow, kUpdateRow, kUpdateOrdered };

// SetRow, UpdateRow and UpdateOrdered: the table, the row id of a set-row
// or the row ids of an ordered update, the column names (with the slot of
// the row id column for the update-row forms).
int answerRowSetUp(srvr_info* handle, RowSetUp kind) {
    ZES_CHANNEL* ch = handle->channel;
    LONG id = 0, row_id = 0, n = 0;
    SvEditRequest in;
    int rc = in.readHead(ch, &id, false);
    if (rc == 0 && kind == kSetRow && CH_read_long(ch, &row_id) != 0)
        rc = kNetFailure;
    if (rc == 0 && kind == kUpdateOrdered) {
        rc = CH_read_long(ch, &n) == 0 ? 0 : static_cast<int>(kNetFailure);
        if (rc == 0)
            rc = S_read_row_id_list(ch, n, SV_UPDATE_MAX_IDS, &in.ids);
    }
    if (rc == 0)
        rc = in.readNames(ch, kind != kSetRow);
    if (rc != 0)
        return clntret(ch, rc);
    _SV_StreamRecord* stream = nullptr;
    rc = S_edit_set_up_stream(handle, id, &stream);
    if (rc == 0 && kind == kSetRow)
        rc = init_set_row(stream, in.tableName(), row_id, in.count, in.names);
    else if (rc == 0 && kind == kUpdateRow)
        rc = init_update_row(stream, in.tableName(), in.count, in.names);
    else if (rc == 0)
        rc = init_update_ordered(stream, in.tableName(), in.ids, n, in.count, in.names);
    return S_answer_edit_set_up(ch, stream, rc, false);
}

} // namespace

int SV_set_row(srvr_info* handle) {
    return answerRowSetUp(handle, kSetRow);
}

int SV_update_row(srvr_info* handle) {
    return answerRowSetUp(handle, kUpdateRow);
}

int SV_update_ordered(srvr_info* handle) {
    return answerRowSetUp(handle, kUpdateOrdered);
}

int SV_execute_update_table(srvr_info* handle) {
    _SV_StreamRecord* stream = nullptr;
    if (svStreamOf(handle, &stream, false) != 0)
        return 0;
    stream->rasterAnswered = 0;
    const int rc = execute_update_table(handle->channel, stream);
    if (stream->rasterAnswered != 0) {
        stream->rasterAnswered = 0;
        return rc;
    }
    return clntret(handle->channel, rc);
}

int SV_execute_update_row(srvr_info* handle) {
    _SV_StreamRecord* stream = nullptr;
    if (svStreamOf(handle, &stream, false) != 0)
        return 0;
    if (stream->writeMode == 1)
        return execute_buffered_update_row(handle->channel, stream, 0);
    stream->rasterAnswered = 0;
    const int rc = execute_update_row(handle->channel, stream);
    if (stream->rasterAnswered != 0) {
        stream->rasterAnswered = 0;
        return rc;
    }
    return clntret(handle->channel, rc);
}
