// Edit streams: the calls that make a stream an insert, update-table,
// set-row or update-row stream (the server answers with the definitions of
// the named columns, which the column set-up turns into the stream's row),
// the calls that delete rows at once (by id, by a list of ids, by a where
// clause), the delete stream that each execution runs with its bind
// parameters, the binding of those parameters, the write mode with the
// flush of buffered rows, and the ids of the last inserted row and raster.
#include <cstring>

#include "clinsert_int.h"
#include "zelalloc.h"
#include "zelchanl.h"
#include "zelcommands.h"
#include "zelconninfo.h"
#include "zelerror.h"
#include "zelwstr.h"

namespace {

// The longest table names the opening and immediate calls send, and the
// longest column names of the set-row and update-row calls (UTF-16 units),
// the longest narrow column names.
enum : size_t {
    kInsertTableUnits = 193,
    kRowTableUnits = 226,
    kRowColumnUnits = 259,
    kNarrowColumnChars = 32,
};

// The edit code's steps, set before the first edit stream is opened.
struct EdHookRegistration {
    EdHookRegistration() {
        ZES_stream_edit_hooks.execute = S_execute_edit;
        ZES_stream_edit_hooks.flush_buffered_writes = S_flush_buffered_writes;
        ZES_stream_edit_hooks.release = S_release_edit;
    }
} g_edHookRegistration;

size_t edUnits(const WCHAR* t) {
    size_t n = 0;
    while (t[n] != 0)
        ++n;
    return n;
}

// null -65; empty or longer than max -66.
int edCheckText(const WCHAR* t, size_t max) {
    if (t == nullptr)
        return ZE_INVALID_POINTER;
    size_t n = edUnits(t);
    return n == 0 || n > max ? ZE_INVALID_PARAM_VALUE : 0;
}

// The column names of an opening call: null array -65, a count of 0 or less
// -66, a null name -65, an empty one (or one longer than max, when max is
// not 0) -66.
int edCheckNames(SHORT count, const WCHAR** columns, size_t max) {
    if (columns == nullptr)
        return ZE_INVALID_POINTER;
    if (count <= 0)
        return ZE_INVALID_PARAM_VALUE;
    for (SHORT i = 0; i < count; ++i) {
        if (columns[i] == nullptr)
            return ZE_INVALID_POINTER;
        size_t n = edUnits(columns[i]);
        if (n == 0 || (max != 0 && n > max))
            return ZE_INVALID_PARAM_VALUE;
    }
    return 0;
}

bool edIdle(ZE_STREAM s) {
    return s->status == STREAM_CLOSED || s->status == STREAM_INACTIVE;
}

// The checks of an opening call, in order: a null table or name array -65,
// the table (up to table_max units) and the names (up to name_max, 0: any
// length), then extra (a refusal of the call's own, or 0), then the
// stream's state (-52). 0, or the refusal.
int edOpeningChecks(ZE_STREAM s, const WCHAR* table, size_t table_max, SHORT num_attributes,
                    const WCHAR** columns, size_t name_max, int extra) {
    int rc = 0;
    if (table == nullptr || columns == nullptr)
        return ZE_INVALID_POINTER;
    if ((rc = edCheckText(table, table_max)) != 0 ||
        (rc = edCheckNames(num_attributes, columns, name_max)) != 0 || (rc = extra) != 0)
        return rc;
    return edIdle(s) ? 0 : static_cast<int>(ZE_STREAM_IN_PROGRESS);
}

// The frame of an edit call: the handle check (which takes the connection's
// lock) and the stream's error cleared. 0, or the check's result.
int edEnter(ZE_STREAM s) {
    int rc = ZES_stream_ok(s);
    if (rc == 0)
        ZES_stream_clear_error(s);
    return rc;
}

int edWriteNames(ZES_CHANNEL* ch, SHORT count, const WCHAR** columns) {
    if (CH_write_short(ch, count) != 0)
        return -1;
    for (SHORT i = 0; i < count; ++i)
        if (CH_write_dynamic_string(ch, columns[i]) != 0)
            return -1;
    return 0;
}

// The opening command: its arguments written by write (after the opcode
// and the stream id), the status read, and on 0 the column set-up for kind.
template <class Write> int edOpen(ZE_STREAM s, LONG opcode, ULONG kind, Write write) {
    ZES_CHANNEL* ch = s->connection->channel;
    LONG status = 0;
    if (ZES_srvr_command(ch, opcode) != 0 || CH_write_long(ch, s->id) != 0 || write(ch) != 0 ||
        CH_read_long(ch, &status) != 0)
        return ZE_NET_FAILURE;
    if (opcode == ZEL_CMD_InsertTable) {
        s->rowids_left = 0;
        s->next_rowid = 0;
    }
    if (status != 0)
        return status;
    if (opcode == ZEL_CMD_InsertTable) {
        LONG registration = 0;
        if (!CH_check_zel30_protocol(ch) && CH_read_long(ch, &registration) != 0)
            return ZE_NET_FAILURE;
        s->rowid_registration = registration;
    }
    return ZES_stream_init_insert_update(s, kind);
}

// A call that acts at once: the command with its arguments and the status.
template <class Write> int edActNow(ZE_STREAM s, LONG opcode, Write write) {
    ZES_CHANNEL* ch = s->connection->channel;
    LONG status = 0;
    if (ZES_srvr_command(ch, opcode) != 0 || CH_write_long(ch, s->id) != 0 || write(ch) != 0 ||
        CH_read_long(ch, &status) != 0)
        return ZE_NET_FAILURE;
    if (status == 0)
        s->operation = STREAM_DELETE_ROW;
    return status;
}

bool edKindOf(ZE_STREAM s, std::initializer_list<ULONG> kinds) {
    for (ULONG k : kinds)
        if (s->operation == k)
            return true;
    return false;
}

// Narrow texts of a call widened through the connection's code page, each
// checked against its longest length in characters first.
class EdWide {
  public:
    explicit EdWide(ZE_CONNECTION c) : c_(c) {}
    ~EdWide() {
        for (WCHAR* t : held_)
            ZES_free(t);
    }
    EdWide(const EdWide&) = delete;
    EdWide& operator=(const EdWide&) = delete;
    // null stays null.
    int text(const CHAR* in, size_t max, const WCHAR** out) {
        *out = nullptr;
        if (in == nullptr)
            return 0;
        if (max != 0 && std::strlen(in) > max)
            return ZE_INVALID_PARAM_VALUE;
        WCHAR* w = nullptr;
        int rc = ZES_alloc_copy_wstring(&c_->converter, in, &w);
        if (rc != 0)
            return ZES_client_code(rc);
        try {
            held_.push_back(w);
        } catch (...) {
            ZES_free(w);
            return ZE_OUT_OF_CLMEM;
        }
        *out = w;
        return 0;
    }
    // The column names (a null array stays null, and so does a null name).
    int names(SHORT count, const CHAR** in, size_t max, const WCHAR*** out) {
        *out = nullptr;
        if (in == nullptr || count <= 0)
            return 0;
        try {
            names_.assign(static_cast<size_t>(count), nullptr);
        } catch (...) {
            return ZE_OUT_OF_CLMEM;
        }
        for (SHORT i = 0; i < count; ++i) {
            int rc = text(in[i], max, &names_[static_cast<size_t>(i)]);
            if (rc != 0)
                return rc;
        }
        *out = names_.data();
        return 0;
    }

  private:
    ZE_CONNECTION c_;
    std::vector<WCHAR*> held_;
    std::vector<const WCHAR*> names_;
};

// The narrow front end: the handle check without the lock, the texts
// widened by widen(EdWide&), then the wide call. A failure of the widening
// is the stream's error.
template <class Widen> int edNarrow(ZE_STREAM s, Widen widen) {
    int rc = ZES_stream_okA(s);
    if (rc != 0)
        return rc;
    EdWide w(s->connection);
    return widen(w);
}

} // namespace

// ---- Column set-up ----------------------------------------------------------------

int ZES_stream_init_insert_update(ZE_STREAM s, ULONG kind) {
    ZES_CHANNEL* ch = s->connection->channel;
    ZES_stream_free_results(s);
    STREAM_ROW& row = s->row;
    SHORT count = 0;
    ZE_COLUMN_DEFW* defs = nullptr;
    int rc = CH_read_column_def(ch, &count, &defs);
    if (rc != 0)
        return rc == ZE_INTERNAL_NOMEM ? static_cast<int>(ZE_OUT_OF_CLMEM) : ZE_NET_FAILURE;
    row.num_columns = count;
    row.column_defs = defs;
    s->raster_column_id = 0;
    size_t n = static_cast<size_t>(count > 0 ? count : 1);
    row.shape_flags = static_cast<LONG*>(ZES_calloc(n, sizeof(LONG)));
    s->coordrefs = static_cast<SG_COORDREF*>(ZES_calloc(n, sizeof(SG_COORDREF)));
    // Every column's added values are read, also after a local failure, so
    // that the channel stays in step.
    int local = row.shape_flags == nullptr || s->coordrefs == nullptr ? ZE_OUT_OF_CLMEM : 0;
    bool raster_seen = false;
    for (SHORT i = 0; i < count; ++i) {
        const LONG type = defs[i].zel_type;
        if (type == ZE_RASTER_TYPE && !raster_seen) {
            raster_seen = true;
            LONG id = 0;
            if (CH_read_long(ch, &id) != 0)
                return ZE_NET_FAILURE;
            s->raster_column_id = id;
        }
        if (type != ZE_SHAPE_TYPE)
            continue;
        LONG flags = 0;
        SG_COORDREF ref = nullptr;
        if (SgCoordRefCreate(&ref) != 0)
            return ZE_OUT_OF_CLMEM;
        if (CH_read_long(ch, &flags) != 0) {
            SgCoordRefFree(ref);
            return ZE_NET_FAILURE;
        }
        int r = CH_read_coordref(ch, ref);
        if (r == -1) {
            SgCoordRefFree(ref);
            return ZE_NET_FAILURE;
        }
        if (r == 0)
            r = ZES_rebuild_transmitted_coordsys(ref);
        if (r != 0 || local != 0) {
            SgCoordRefFree(ref);
            if (local == 0)
                local = ZES_client_code(r);
            continue;
        }
        row.shape_flags[i] = flags;
        s->coordrefs[i] = ref;
    }
    if (local != 0)
        return local;
    if (kind == STREAM_INSERT_ROW || kind == STREAM_SET_ROW || kind == STREAM_UPDATE_ROW ||
        kind == STREAM_UPDATE_TABLE) {
        rc = ZES_stream_get_buffers(s, SB_WRITE_BUFFER);
        if (rc != 0)
            return ZES_client_code(rc);
    }
    s->operation = kind;
    s->status = STREAM_INITIALIZE;
    if (ZES_allocate_row_pointers(&row, 0) != 0)
        return ZE_OUT_OF_CLMEM;
    for (SHORT i = 0; i < count; ++i)
        row.indicators[i] = ZE_IND_NULL;
    s->bind_info = static_cast<ZES_COLUMN_BIND*>(ZES_calloc(n, sizeof(ZES_COLUMN_BIND)));
    if (s->bind_info == nullptr)
        return ZE_OUT_OF_CLMEM;
    ZES_init_column_bind_info(count, s->bind_info);
    if (s->edit == nullptr) {
        s->edit = static_cast<ZES_STREAM_EDIT*>(ZES_calloc(1, sizeof(ZES_STREAM_EDIT)));
        if (s->edit == nullptr)
            return ZE_OUT_OF_CLMEM;
    }
    return 0;
}

// ---- Opening calls ----------------------------------------------------------------

int ZE_stream_insert_tableW_API(ZE_STREAM s, const WCHAR* table, SHORT num_attributes,
                                const WCHAR** columns) {
    int rc = edEnter(s);
    if (rc != 0)
        return rc;
    if ((rc = edOpeningChecks(s, table, kInsertTableUnits, num_attributes, columns, 0, 0)) != 0)
        return ZES_stream_leave(s, rc, 1);
    rc = edOpen(s, ZEL_CMD_InsertTable, STREAM_INSERT_ROW, [&](ZES_CHANNEL* ch) {
        return CH_write_dynamic_string(ch, table) != 0 ? -1
                                                       : edWriteNames(ch, num_attributes, columns);
    });
    return ZES_stream_leave(s, rc, 1);
}

int ZE_stream_update_tableW_API(ZE_STREAM s, const WCHAR* table, SHORT num_attributes,
                                const WCHAR** columns, const WCHAR* where) {
    int rc = edEnter(s);
    if (rc != 0)
        return rc;
    if ((rc = edOpeningChecks(s, table, kInsertTableUnits, num_attributes, columns, 0, 0)) != 0)
        return ZES_stream_leave(s, rc, 1);
    const WCHAR none[1] = {0};
    rc = edOpen(s, ZEL_CMD_UpdateTable, STREAM_UPDATE_TABLE, [&](ZES_CHANNEL* ch) {
        return CH_write_dynamic_string(ch, table) != 0 ||
                       edWriteNames(ch, num_attributes, columns) != 0 ||
                       CH_write_dynamic_string(ch, where != nullptr ? where : none) != 0
                   ? -1
                   : 0;
    });
    return ZES_stream_leave(s, rc, 1);
}

int ZE_stream_set_rowW_API(ZE_STREAM s, const WCHAR* table, LONG feature_id, SHORT num_attributes,
                           const WCHAR** columns) {
    int rc = edEnter(s);
    if (rc != 0)
        return rc;
    if ((rc = edOpeningChecks(s, table, kRowTableUnits, num_attributes, columns, kRowColumnUnits,
                              feature_id <= 0 ? ZE_INVALID_PARAM_VALUE : 0)) != 0)
        return ZES_stream_leave(s, rc, 1);
    rc = edOpen(s, ZEL_CMD_SetRow, STREAM_SET_ROW, [&](ZES_CHANNEL* ch) {
        return CH_write_string(ch, table) != 0 || CH_write_long(ch, feature_id) != 0 ||
                       edWriteNames(ch, num_attributes, columns) != 0
                   ? -1
                   : 0;
    });
    return ZES_stream_leave(s, rc, 1);
}

namespace {

// The row id column of an update-row stream, the last of its row, is bound
// to the program's id variable with an indicator the stream holds.
int edBindRowId(ZE_STREAM s, LONG* feature_id) {
    SHORT last = static_cast<SHORT>(s->row.num_columns - 1);
    if (last < 0)
        return ZE_NET_FAILURE;
    s->edit->row_id_indicator = ZE_IND_PRESENT;
    ZES_COLUMN_BIND& b = s->bind_info[last];
    b.state = ZE_BIND_BOUND;
    b.data = feature_id;
    b.indicator = &s->edit->row_id_indicator;
    b.narrow = 0;
    return 0;
}

// The update-row and update-ordered calls: checks, then the command
// (ids: the ordered call's list, or null).
int edUpdateRow(ZE_STREAM s, const WCHAR* table, LONG* feature_id, const LONG* id_list,
                LONG id_count, SHORT num_attributes, const WCHAR** columns) {
    int rc = edEnter(s);
    if (rc != 0)
        return rc;
    const bool ordered = id_list != nullptr || id_count != 0;
    if (feature_id == nullptr || (ordered && id_list == nullptr))
        rc = ZE_INVALID_POINTER;
    else
        rc = edOpeningChecks(s, table, kRowTableUnits, num_attributes, columns, kRowColumnUnits,
                             ordered && id_count <= 0 ? ZE_INVALID_PARAM_VALUE : 0);
    if (rc != 0)
        return ZES_stream_leave(s, rc, 1);
    const LONG opcode = ordered ? ZEL_CMD_UpdateOrdered : ZEL_CMD_UpdateRow;
    rc = edOpen(s, opcode, STREAM_UPDATE_ROW, [&](ZES_CHANNEL* ch) {
        if (CH_write_string(ch, table) != 0)
            return -1;
        if (ordered &&
            (CH_write_long(ch, id_count) != 0 || CH_write_fid_array(ch, id_list, id_count) != 0))
            return -1;
        return edWriteNames(ch, num_attributes, columns);
    });
    if (rc == 0)
        rc = edBindRowId(s, feature_id);
    return ZES_stream_leave(s, rc, 1);
}

} // namespace

int ZE_stream_update_rowW_API(ZE_STREAM s, const WCHAR* table, LONG* feature_id,
                              SHORT num_attributes, const WCHAR** columns) {
    return edUpdateRow(s, table, feature_id, nullptr, 0, num_attributes, columns);
}

int ZE_stream_update_orderedW_API(ZE_STREAM s, const WCHAR* table, LONG* feature_id,
                                  const LONG* id_list, LONG id_count, SHORT num_attributes,
                                  const WCHAR** columns) {
    if (id_list == nullptr && id_count == 0)
        id_count = -1; // refused as an ordered call, not taken for update-row
    return edUpdateRow(s, table, feature_id, id_list, id_count, num_attributes, columns);
}

// ---- Calls that act at once ---------------------------------------------------------

int ZE_stream_delete_rowW_API(ZE_STREAM s, const WCHAR* table, LONG feature_id) {
    int rc = edEnter(s);
    if (rc != 0)
        return rc;
    if ((rc = edCheckText(table, kRowTableUnits)) != 0)
        return ZES_stream_leave(s, rc, 1);
    if (feature_id <= 0)
        return ZES_stream_leave(s, ZE_INVALID_PARAM_VALUE, 1);
    if (!edIdle(s))
        return ZES_stream_leave(s, ZE_STREAM_IN_PROGRESS, 1);
    rc = edActNow(s, ZEL_CMD_DeleteRow, [&](ZES_CHANNEL* ch) {
        return CH_write_string(ch, table) != 0 || CH_write_long(ch, feature_id) != 0 ? -1 : 0;
    });
    return ZES_stream_leave(s, rc, 1);
}

int ZE_stream_delete_from_tableW_API(ZE_STREAM s, const WCHAR* table, const WCHAR* where_clause) {
    int rc = edEnter(s);
    if (rc != 0)
        return rc;
    if ((rc = edCheckText(table, kRowTableUnits)) != 0)
        return ZES_stream_leave(s, rc, 1);
    if (!edIdle(s))
        return ZES_stream_leave(s, ZE_STREAM_IN_PROGRESS, 1);
    rc = edActNow(s, ZEL_CMD_StreamDeleteWhere, [&](ZES_CHANNEL* ch) {
        // No clause (sent as null) deletes every row.
        return CH_write_string(ch, table) != 0 || CH_write_dynamic_string(ch, where_clause) != 0
                   ? -1
                   : 0;
    });
    return ZES_stream_leave(s, rc, 1);
}

int ZE_stream_update_sdodim_tableW_API(ZE_STREAM s, const WCHAR* table_name) {
    int rc = ZES_stream_ok(s);
    if (rc != 0)
        return rc;
    // The connection's error is cleared, not the stream's, and the stream's
    // state is not looked at.
    ZES_clear_connection_error(s->connection);
    if (table_name == nullptr) {
        rc = ZE_INVALID_POINTER;
    } else if (table_name[0] == 0) {
        rc = ZE_LAYER_NOT_FOUND;
    } else {
        ZES_CHANNEL* ch = s->connection->channel;
        LONG status = 0;
        rc = ZES_srvr_command(ch, ZEL_CMD_UpdateSdoDimTable) != 0 ||
                     CH_write_long(ch, s->id) != 0 ||
                     CH_write_dynamic_string(ch, table_name) != 0 || CH_read_long(ch, &status) != 0
                 ? static_cast<int>(ZE_NET_FAILURE)
                 : static_cast<int>(status);
    }
    return ZES_stream_leave(s, rc, 1);
}

int ZE_stream_delete_by_id_listW_API(ZE_STREAM s, const WCHAR* table, const LONG* id_list,
                                     LONG id_count) {
    int rc = edEnter(s);
    if (rc != 0)
        return rc;
    if ((rc = edCheckText(table, kRowTableUnits)) != 0)
        return ZES_stream_leave(s, rc, 1);
    if (id_list == nullptr)
        return ZES_stream_leave(s, ZE_INVALID_POINTER, 1);
    if (id_count <= 0)
        return ZES_stream_leave(s, ZE_INVALID_PARAM_VALUE, 1);
    if (!edIdle(s))
        return ZES_stream_leave(s, ZE_STREAM_IN_PROGRESS, 1);
    rc = edActNow(s, ZEL_CMD_StreamDeleteByIds, [&](ZES_CHANNEL* ch) {
        return CH_write_string(ch, table) != 0 || CH_write_long(ch, id_count) != 0 ||
                       CH_write_fid_array(ch, id_list, id_count) != 0
                   ? -1
                   : 0;
    });
    return ZES_stream_leave(s, rc, 1);
}

// ---- State rows: copied from the source state, restored ------------------------------------

namespace {

// The three state-row calls: the stream first, a null table or list -65, an
// empty or over-long table, a count of 0 or less or an id below 1 -66, the
// release the call needs (-88), the stream's state (-52); then the opcode
// with the stream id, table, count and ids, and the server's status.
int edStateRows(ZE_STREAM s, LONG opcode, const WCHAR* table, const LONG* ids, LONG count,
                LONG oldest_release) {
    int rc = edEnter(s);
    if (rc != 0)
        return rc;
    if (table == nullptr || ids == nullptr)
        return ZES_stream_leave(s, ZE_INVALID_POINTER, 1);
    if ((rc = edCheckText(table, kRowTableUnits)) != 0)
        return ZES_stream_leave(s, rc, 1);
    if (count <= 0)
        return ZES_stream_leave(s, ZE_INVALID_PARAM_VALUE, 1);
    for (LONG i = 0; i < count; ++i)
        if (ids[i] < 1)
            return ZES_stream_leave(s, ZE_INVALID_PARAM_VALUE, 1);
    if (s->connection->server_release.release < oldest_release)
        return ZES_stream_leave(s, ZE_SERVER_NOT_SUPPORTED, 1);
    if (!edIdle(s))
        return ZES_stream_leave(s, ZE_STREAM_IN_PROGRESS, 1);
    ZES_CHANNEL* ch = s->connection->channel;
    LONG status = 0;
    if (ZES_srvr_command(ch, opcode) != 0 || CH_write_long(ch, s->id) != 0 ||
        CH_write_string(ch, table) != 0 || CH_write_long(ch, count) != 0 ||
        CH_write_fid_array(ch, ids, count) != 0 || CH_read_long(ch, &status) != 0)
        return ZES_stream_leave(s, ZE_NET_FAILURE, 1);
    return ZES_stream_leave(s, static_cast<int>(status), 1);
}

} // namespace

int ZE_stream_copy_state_rowsW_API(ZE_STREAM s, const WCHAR* table, const LONG* row_id_list,
                                   LONG row_id_count) {
    return edStateRows(s, ZEL_CMD_StreamCopyStateRows, table, row_id_list, row_id_count, 0);
}

int ZE_stream_restore_rowsW_API(ZE_STREAM s, const WCHAR* table, const LONG* row_id_list,
                                LONG row_id_count) {
    return edStateRows(s, ZEL_CMD_StreamRestoreRows, table, row_id_list, row_id_count, 0);
}

int ZE_stream_restore_rows_from_lineage_by_rowidW_API(ZE_STREAM s, const WCHAR* table,
                                                      const LONG* row_id_list, LONG row_id_count) {
    return edStateRows(s, ZEL_CMD_StreamRestoreRowsFromLineageByRowid, table, row_id_list,
                       row_id_count, 90000);
}

// ---- Delete streams and bind parameters -------------------------------------------------

namespace {

LONG edRelease(ZE_STREAM s) {
    return s->connection->server_release.release;
}

} // namespace

int ZE_stream_delete_tableW_API(ZE_STREAM s, const WCHAR* table, const WCHAR* where_clause) {
    int rc = edEnter(s);
    if (rc != 0)
        return rc;
    if ((rc = edCheckText(table, kRowTableUnits)) != 0)
        return ZES_stream_leave(s, rc, 1);
    if (edRelease(s) <= 89999)
        return ZES_stream_leave(s, ZE_SERVER_NOT_SUPPORTED, 1);
    if (!edIdle(s))
        return ZES_stream_leave(s, ZE_STREAM_IN_PROGRESS, 1);
    ZES_CHANNEL* ch = s->connection->channel;
    LONG status = 0;
    if (ZES_srvr_command(ch, ZEL_CMD_StreamDeleteTable) != 0 || CH_write_long(ch, s->id) != 0 ||
        CH_write_string(ch, table) != 0 || CH_write_dynamic_string(ch, where_clause) != 0 ||
        CH_read_long(ch, &status) != 0)
        return ZES_stream_leave(s, ZE_NET_FAILURE, 1);
    // The stream holds the delete whatever the answer: executing one the
    // server refused gives the server's refusal.
    s->operation = STREAM_DELETE_TABLE;
    s->status = STREAM_INITIALIZE;
    return ZES_stream_leave(s, status, 1);
}

int ZE_stream_set_dynamic_bindW_API(ZE_STREAM s, SHORT position, LONG zel_type, LONG length,
                                    void* data, SHORT* indicator) {
    int rc = edEnter(s);
    if (rc != 0)
        return rc;
    const ULONG st = s->status;
    if (edRelease(s) <= 89999)
        rc = ZE_SERVER_NOT_SUPPORTED;
    else if (st != STREAM_INACTIVE && st != STREAM_INITIALIZE && st != STREAM_EXECUTE &&
             st != STREAM_FINISHED)
        rc = ZE_OUT_OF_SEQUENCE;
    else if (!edKindOf(s, {STREAM_LAYER_QUERY, STREAM_LOG_QUERY, STREAM_PREDEFINED_QUERY,
                           STREAM_UPDATE_TABLE, STREAM_DELETE_TABLE, STREAM_NONE}))
        rc = ZE_INVALID_STREAM_TYPE;
    else if (position <= 0)
        rc = ZE_INVALID_PARAM_VALUE;
    else if (indicator == nullptr)
        rc = ZE_INVALID_POINTER;
    else if (zel_type == ZE_BLOB_TYPE || zel_type == ZE_SHAPE_TYPE || zel_type == ZE_RASTER_TYPE ||
             zel_type == ZE_XML_TYPE || zel_type == ZE_CLOB_TYPE || zel_type == ZE_NCLOB_TYPE)
        rc = ZE_INVALID_COLUMN_TYPE;
    if (rc != 0)
        return ZES_stream_leave(s, rc, 1);
    STREAM_ROW& row = s->row;
    if (position > row.num_parameters) {
        // Only a stream not yet executed takes new positions; a defined
        // query's count went to the server with its definition, which reads
        // that many values with each execution. A predefined query's
        // parameters are the server's own (its dates are bound after the
        // definition and sent twice).
        const bool defined_query =
            st == STREAM_INITIALIZE && edKindOf(s, {STREAM_LAYER_QUERY, STREAM_LOG_QUERY});
        if ((st != STREAM_INACTIVE && st != STREAM_INITIALIZE) || defined_query)
            return ZES_stream_leave(s, ZE_INVALID_PARAM_VALUE, 1);
        const size_t n = static_cast<size_t>(position);
        auto* d = static_cast<ZES_PARAM_DESC*>(
            ZES_realloc(row.parameter_descs, n * sizeof(ZES_PARAM_DESC)));
        if (d == nullptr)
            return ZES_stream_leave(s, ZE_OUT_OF_CLMEM, 1);
        row.parameter_descs = d;
        auto* v = static_cast<ZES_PARAM_VALUE*>(
            ZES_realloc(row.parameter_values, n * sizeof(ZES_PARAM_VALUE)));
        if (v == nullptr)
            return ZES_stream_leave(s, ZE_OUT_OF_CLMEM, 1);
        row.parameter_values = v;
        const size_t old = static_cast<size_t>(row.num_parameters > 0 ? row.num_parameters : 0);
        std::memset(d + old, 0, (n - old) * sizeof(ZES_PARAM_DESC));
        std::memset(v + old, 0, (n - old) * sizeof(ZES_PARAM_VALUE));
        row.num_parameters = position;
    }
    ZES_PARAM_VALUE& v = row.parameter_values[position - 1];
    row.parameter_descs[position - 1] = {zel_type, length};
    ZES_free(v.converted);
    v = {data, nullptr, indicator, 0};
    return ZES_stream_leave(s, 0, 1);
}

// ---- Write mode, flush and the last ids -----------------------------------------------

int ZE_stream_set_write_mode_API(ZE_STREAM s, BOOL buffered) {
    int rc = edEnter(s);
    if (rc != 0)
        return rc;
    if (s->status != STREAM_INITIALIZE)
        return ZES_stream_leave(s, ZE_OUT_OF_SEQUENCE, 1);
    if (!edKindOf(s, {STREAM_INSERT_ROW, STREAM_UPDATE_ROW, STREAM_SSA_OPERATION}))
        return ZES_stream_leave(s, ZE_INVALID_STREAM_TYPE, 1);
    if ((buffered != 0) == (s->buffered_write != 0))
        return ZES_stream_leave(s, 0, 1);
    ZES_CHANNEL* ch = s->connection->channel;
    LONG status = 0;
    if (ZES_srvr_command(ch, ZEL_CMD_SetWriteMode) != 0 || CH_write_long(ch, s->id) != 0 ||
        CH_write_long(ch, buffered ? 1 : 0) != 0 || CH_read_long(ch, &status) != 0)
        return ZES_stream_leave(s, ZE_NET_FAILURE, 1);
    if (status == 0)
        s->buffered_write = buffered ? 1 : 0;
    return ZES_stream_leave(s, status, 1);
}

int ZE_stream_flush_buffered_writes_API(ZE_STREAM s) {
    int rc = edEnter(s);
    if (rc != 0)
        return rc;
    if (!edKindOf(s, {STREAM_INSERT_ROW, STREAM_UPDATE_ROW, STREAM_SSA_OPERATION}) ||
        !s->buffered_write)
        return ZES_stream_leave(s, ZE_INVALID_STREAM_TYPE, 1);
    if (s->status == STREAM_INITIALIZE)
        return ZES_stream_leave(s, 0, 1);
    if (s->status != STREAM_EXECUTE)
        return ZES_stream_leave(s, ZE_OUT_OF_SEQUENCE, 1);
    return ZES_stream_leave(s, S_flush_buffered_writes(s), 1);
}

namespace {

// The shared checks of the last-id calls: output, state, kind.
int edLastIdChecks(ZE_STREAM s, const LONG* out) {
    if (out == nullptr)
        return ZE_INVALID_POINTER;
    if (s->status != STREAM_INITIALIZE && s->status != STREAM_EXECUTE)
        return ZE_OUT_OF_SEQUENCE;
    return s->operation == STREAM_INSERT_ROW ? 0 : static_cast<int>(ZE_INVALID_STREAM_TYPE);
}

} // namespace

int ZE_stream_last_inserted_row_id_API(ZE_STREAM s, LONG* last_row_id) {
    int rc = edEnter(s);
    if (rc != 0)
        return rc;
    if ((rc = edLastIdChecks(s, last_row_id)) != 0)
        return ZES_stream_leave(s, rc, 1);
    if (s->rowid_registration == 0)
        return ZES_stream_leave(s, ZE_TABLE_NOT_REGISTERED, 1);
    bool engine_ids = false;
    for (SHORT i = 0; i < s->row.num_columns; ++i)
        engine_ids = engine_ids ||
                     s->row.column_defs[i].row_id_type == ZE_REGISTRATION_ROW_ID_COLUMN_TYPE_ZEL;
    if (!engine_ids)
        return ZES_stream_leave(s, ZE_NO_ENGINE_ROWID_COLUMN, 1);
    if (s->next_rowid == 0)
        return ZES_stream_leave(s, ZE_OUT_OF_SEQUENCE, 1);
    *last_row_id = static_cast<LONG>(s->next_rowid - 1);
    return ZES_stream_leave(s, 0, 1);
}

int ZE_stream_last_inserted_raster_id_API(ZE_STREAM s, LONG* last_raster_id) {
    int rc = edEnter(s);
    if (rc != 0)
        return rc;
    if ((rc = edLastIdChecks(s, last_raster_id)) != 0)
        return ZES_stream_leave(s, rc, 1);
    bool raster = false;
    for (SHORT i = 0; i < s->row.num_columns; ++i)
        raster = raster || s->row.column_defs[i].zel_type == ZE_RASTER_TYPE;
    if (!raster)
        return ZES_stream_leave(s, ZE_OPERATION_NOT_ALLOWED, 1);
    if (s->last_raster_id <= 0)
        return ZES_stream_leave(s, ZE_OUT_OF_SEQUENCE, 1);
    *last_raster_id = s->last_raster_id;
    return ZES_stream_leave(s, 0, 1);
}

// ---- Narrow front ends ----------------------------------------------------------------

namespace {

// The narrow opening calls: the table (up to table_max characters) and the
// column names widened, then call(widened texts, table, names).
template <class Call>
int edNarrowOpen(ZE_STREAM s, const CHAR* table, size_t table_max, SHORT num_attributes,
                 const CHAR** columns, Call call) {
    return edNarrow(s, [&](EdWide& w) {
        const WCHAR* t = nullptr;
        const WCHAR** names = nullptr;
        int rc = w.text(table, table_max, &t);
        if (rc == 0)
            rc = w.names(num_attributes, columns, kNarrowColumnChars, &names);
        return rc != 0 ? rc : call(w, t, columns != nullptr ? names : nullptr);
    });
}

} // namespace

int ZE_stream_insert_table_API(ZE_STREAM s, const CHAR* table, SHORT num_attributes,
                               const CHAR** columns) {
    return edNarrowOpen(s, table, kInsertTableUnits, num_attributes, columns,
                        [&](EdWide&, const WCHAR* t, const WCHAR** names) {
                            return ZE_stream_insert_tableW(s, t, num_attributes, names);
                        });
}

int ZE_stream_update_table_API(ZE_STREAM s, const CHAR* table, SHORT num_attributes,
                               const CHAR** columns, const CHAR* where) {
    return edNarrowOpen(s, table, kInsertTableUnits, num_attributes, columns,
                        [&](EdWide& w, const WCHAR* t, const WCHAR** names) {
                            const WCHAR* wh = nullptr;
                            int rc = w.text(where, 0, &wh);
                            return rc != 0
                                       ? rc
                                       : ZE_stream_update_tableW(s, t, num_attributes, names, wh);
                        });
}

int ZE_stream_set_row_API(ZE_STREAM s, const CHAR* table, LONG feature_id, SHORT num_attributes,
                          const CHAR** columns) {
    return edNarrowOpen(s, table, kRowTableUnits, num_attributes, columns,
                        [&](EdWide&, const WCHAR* t, const WCHAR** names) {
                            return ZE_stream_set_rowW(s, t, feature_id, num_attributes, names);
                        });
}

int ZE_stream_update_row_API(ZE_STREAM s, const CHAR* table, LONG* feature_id, SHORT num_attributes,
                             const CHAR** columns) {
    return edNarrowOpen(s, table, kRowTableUnits, num_attributes, columns,
                        [&](EdWide&, const WCHAR* t, const WCHAR** names) {
                            return ZE_stream_update_rowW(s, t, feature_id, num_attributes, names);
                        });
}

int ZE_stream_update_ordered_API(ZE_STREAM s, const CHAR* table, LONG* feature_id,
                                 const LONG* id_list, LONG id_count, SHORT num_attributes,
                                 const CHAR** columns) {
    return edNarrowOpen(s, table, kRowTableUnits, num_attributes, columns,
                        [&](EdWide&, const WCHAR* t, const WCHAR** names) {
                            return ZE_stream_update_orderedW(s, t, feature_id, id_list, id_count,
                                                             num_attributes, names);
                        });
}

int ZE_stream_delete_row_API(ZE_STREAM s, const CHAR* table, LONG feature_id) {
    return edNarrow(s, [&](EdWide& w) {
        const WCHAR* t = nullptr;
        int rc = w.text(table, kRowTableUnits, &t);
        return rc != 0 ? rc : ZE_stream_delete_rowW(s, t, feature_id);
    });
}

namespace {

// A narrow call of a table and a where clause (null allowed), widened.
int edNarrowTableWhere(ZE_STREAM s, const CHAR* table, const CHAR* where_clause,
                       int (*wide)(ZE_STREAM, const WCHAR*, const WCHAR*)) {
    return edNarrow(s, [&](EdWide& w) {
        const WCHAR* t = nullptr;
        const WCHAR* wh = nullptr;
        int rc = w.text(table, kRowTableUnits, &t);
        if (rc == 0)
            rc = w.text(where_clause, 0, &wh);
        return rc != 0 ? rc : wide(s, t, wh);
    });
}

} // namespace

int ZE_stream_delete_from_table_API(ZE_STREAM s, const CHAR* table, const CHAR* where_clause) {
    return edNarrowTableWhere(s, table, where_clause, ZE_stream_delete_from_tableW);
}

int ZE_stream_delete_by_id_list_API(ZE_STREAM s, const CHAR* table, const LONG* id_list,
                                    LONG id_count) {
    return edNarrow(s, [&](EdWide& w) {
        const WCHAR* t = nullptr;
        int rc = w.text(table, kRowTableUnits, &t);
        return rc != 0 ? rc : ZE_stream_delete_by_id_listW(s, t, id_list, id_count);
    });
}

namespace {

template <class Wide>
int edNarrowStateRows(ZE_STREAM s, const CHAR* table, const LONG* ids, LONG count, Wide wide) {
    return edNarrow(s, [&](EdWide& w) {
        const WCHAR* t = nullptr;
        int rc = w.text(table, kRowTableUnits, &t);
        return rc != 0 ? rc : wide(s, t, ids, count);
    });
}

} // namespace

int ZE_stream_copy_state_rows_API(ZE_STREAM s, const CHAR* table, const LONG* row_id_list,
                                  LONG row_id_count) {
    return edNarrowStateRows(s, table, row_id_list, row_id_count, ZE_stream_copy_state_rowsW);
}

int ZE_stream_restore_rows_API(ZE_STREAM s, const CHAR* table, const LONG* row_id_list,
                               LONG row_id_count) {
    return edNarrowStateRows(s, table, row_id_list, row_id_count, ZE_stream_restore_rowsW);
}

int ZE_stream_restore_rows_from_lineage_by_rowid_API(ZE_STREAM s, const CHAR* table,
                                                     const LONG* row_id_list, LONG row_id_count) {
    return edNarrowStateRows(s, table, row_id_list, row_id_count,
                             ZE_stream_restore_rows_from_lineage_by_rowidW);
}

int ZE_stream_delete_table_API(ZE_STREAM s, const CHAR* table, const CHAR* where_clause) {
    return edNarrowTableWhere(s, table, where_clause, ZE_stream_delete_tableW);
}

int ZE_stream_set_dynamic_bind_API(ZE_STREAM s, SHORT position, LONG zel_type, LONG length,
                                   void* data, SHORT* indicator) {
    int rc = ZE_stream_set_dynamic_bindW(s, position, zel_type, length, data, indicator);
    // The value is the connection's code-page text.
    if (rc == 0)
        s->row.parameter_values[position - 1].narrow = 1;
    return rc;
}

int ZE_stream_update_sdodim_table_API(ZE_STREAM s, const CHAR* table_name) {
    return edNarrow(s, [&](EdWide& w) {
        const WCHAR* t = nullptr;
        int rc = w.text(table_name, kRowTableUnits, &t);
        return rc != 0 ? rc : ZE_stream_update_sdodim_tableW(s, t);
    });
}
