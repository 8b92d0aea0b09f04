// Deletes on the server: one row by its row id, the rows a where clause
// selects, the rows of a list of row ids, and delete streams whose where
// clause takes bind parameters at each execution (see svr_insert.h).
//
// The plain road: a table that is not multiversion, or one edited with no
// state set on the stream. In a state, a row deleted by its id, in a list of
// ids, by a where clause or by a delete stream is deleted in the edit state
// (svr_edit_state.h, svr_vedit.h). On a table whose rows are locked one by
// one, a delete that reaches a row another user locked is refused, and the
// deleted rows lose this user's locks (svr_edit_rowlock.h), in a state the
// rows as the state sees them.

#include <cstdlib>
#include <cstring>
#include <string>

#include "svr_edit_rowlock.h"
#include "svr_edit_state.h"
#include "svr_insert.h"
#include "svr_registry.h"
#include "svr_state_select.h"
#include "svr_vedit.h"
#include "zelchanl.h"
#include "zeldb.h"
#include "zelwstr.h"

namespace {

using namespace sv_edit;

// Row ids per DELETE of a delete by ids.
enum { kIdsPerStatement = 1000 };

// The common checks: the write work opened, the registration looked up
// (unregistered accepted when allow_unregistered), a view and the DELETE
// right. *state: the edit state of a multiversion table's stream in a
// state, else null.
int deleteChecks(_SV_StreamRecord* stream, const WCHAR* table, bool allow_unregistered,
                 ZE_REGINFO* reg, const ZE_STATEINFO** state) {
    *state = nullptr;
    _DB_ConnectionRecord* conn = S_edit_connection(stream);
    int rc = DB_trans_defwr_start(conn);
    if (rc != 0) {
        S_record_connection_error(stream, rc);
        return rc;
    }
    std::memset(reg, 0, sizeof *reg);
    rc = DBS_registration_get_by_name(conn, table, reg);
    if (rc == SV_EDIT_NOT_REGISTERED && allow_unregistered) {
        std::memset(reg, 0, sizeof *reg);
        return 0;
    }
    if (rc != 0)
        return rc;
    // The user's rights on the table, as the database grants them now.
    reg->privileges = -1;
    rc = DB_registration_list_get_permissions(conn, reg, 1);
    if (rc != 0) {
        S_record_connection_error(stream, rc);
        return rc;
    }
    if (reg->flags & kRegView)
        return SV_EDIT_ON_VIEW;
    if ((reg->privileges & kPrivDelete) == 0)
        return SV_EDIT_NO_PERMISSION;
    // A multiversion table: its state's checks.
    if (reg->flags & kRegMultiversion) {
        if ((rc = S_edit_state_begin(stream, reg, true, state)) != 0)
            return rc;
    }
    return 0;
}

// The row locks of the rows a plain delete takes: none of another user's,
// and this user's go with the rows.
int locksOfIds(_SV_StreamRecord* stream, const ZE_REGINFO& reg, LONG count, const LONG* ids,
               const ZE_STATEINFO* state = nullptr) {
    if (!S_rowlock_applies(reg))
        return 0;
    int rc = S_rowlock_refuse_ids(stream, reg, count, ids);
    return rc != 0 ? rc : S_rowlock_release_ids(stream, reg, count, ids, state);
}

// with_parameters: the clause's markers take the stream's values of this
// execution.
int locksOfWhere(_SV_StreamRecord* stream, const ZE_REGINFO& reg, const WCHAR* where,
                 const ZE_STATEINFO* state = nullptr, bool with_parameters = false) {
    if (!S_rowlock_applies(reg))
        return 0;
    int rc = S_rowlock_refuse_where(stream, reg, where, state, with_parameters);
    return rc != 0 ? rc : S_rowlock_release_where(stream, reg, where, state, with_parameters);
}

// owner.table of the statement: the registration's names, else the checked
// client name.
int targetName(_DB_ConnectionRecord* conn, const WCHAR* table, const ZE_REGINFO* reg, WCHAR* out) {
    WCHAR owner_in[DB_OWNER_UNITS] = {0}, table_in[DB_TABLE_UNITS] = {0};
    if (reg->id != 0) {
        int rc = db_edit_check_registration(conn, reg);
        if (rc != 0)
            return rc;
        ZES_wstrncpy(owner_in, reg->owner, DB_OWNER_UNITS - 1);
        ZES_wstrncpy(table_in, reg->table, DB_TABLE_UNITS - 1);
    } else {
        int rc = db_table_check_name(conn, table);
        if (rc != 0)
            return rc;
        rc = DB_table_parse_name(conn, table, nullptr, owner_in, table_in);
        if (rc != 0)
            return rc;
    }
    WCHAR owner[DB_EDIT_NAME_UNITS], name[DB_TABLE_UNITS + 8];
    if (db_edit_identifier(owner_in, owner, DB_EDIT_NAME_UNITS) != 0 ||
        db_edit_identifier(table_in, name, DB_TABLE_UNITS + 8) != 0)
        return kNoMemory;
    DB_table_make_name(conn, owner, name, out);
    return 0;
}

// Runs one DELETE on the stream's connection; rows receives the count.
int runDelete(_SV_StreamRecord* stream, const std::u16string& sql, int32_t* rows) {
    return DB_stream_execute_sql(stream->dbStream, sql.c_str(), rows);
}

// After rows of a registered table are deleted: the documents and rasters
// no row refers to any more go with them.
int withOrphans(_SV_StreamRecord* stream, const ZE_REGINFO& reg, int rc) {
    if (rc != 0 || reg.id == 0)
        return rc;
    if (reg.flags & DB_REG_HAS_XML) {
        rc = db_xml_delete_orphans(S_edit_connection(stream), &reg, 0, 0);
        if (rc != 0) {
            db_copy_dberrno_to_stream(S_edit_connection(stream), stream->dbStream);
            return rc;
        }
    }
    // The rasters the deleted rows let go follow them.
    return DB_registration_delete_orphan_rasters(stream->dbStream, &reg);
}

int finish(_SV_StreamRecord* stream, int rc) {
    _DB_ConnectionRecord* conn = S_edit_connection(stream);
    if (rc != 0) {
        rc = mem(rc);
        S_record_stream_error(stream, rc);
        DB_trans_updt_rollback(conn);
        return rc;
    }
    rc = DB_trans_auto_commit_control(conn);
    if (rc != 0)
        S_record_stream_error(stream, rc);
    return rc;
}

// The end of a versioned delete: its error already taken into the stream.
int finishVersioned(_SV_StreamRecord* stream, int rc) {
    _DB_ConnectionRecord* conn = S_edit_connection(stream);
    if (rc != 0) {
        rc = mem(rc);
        DB_trans_updt_rollback(conn);
        return rc;
    }
    // The delete marks and the modified mark are committed as every edit
    // of the connection is (at once outside a client transaction).
    rc = DB_trans_auto_commit_control(conn);
    if (rc != 0)
        S_record_stream_error(stream, rc);
    return rc;
}

// Outside a state a multiversioned table's base rows take their rasters of
// the DBMS's raster type with them (the column's trigger removes the
// blocks): the versions of the states that hold one keep a copy of it.
int keepVersionsRasters(_SV_StreamRecord* stream, const ZE_REGINFO& reg, const WCHAR* where) {
    const int rc = DB_geor_copy_for_versions_where(stream->dbStream, &reg, where);
    if (rc != 0)
        S_record_stream_error(stream, mem(rc));
    return mem(rc);
}

} // namespace

int delete_row(_SV_StreamRecord* stream, const WCHAR* table, LONG row_id) {
    if (S_edit_connection(stream) == nullptr || table == nullptr)
        return kInvalidParam;
    ZE_REGINFO reg;
    const ZE_STATEINFO* state = nullptr;
    int rc = deleteChecks(stream, table, false, &reg, &state);
    if (rc != 0)
        return rc;
    DB_stream_clear_xerr(stream->dbStream);
    if (state != nullptr) {
        rc = locksOfIds(stream, reg, 1, &row_id, state);
        if (rc == 0)
            rc = S_versioned_delete_row(stream, table, &reg, state, row_id);
        return finishVersioned(stream, rc);
    }
    rc = locksOfIds(stream, reg, 1, &row_id);
    if (rc == 0 && (reg.flags & kRegMultiversion) != 0) {
        WCHAR column[DB_EDIT_NAME_UNITS] = {0};
        rc = db_edit_row_id_column(&reg, column);
        std::u16string key = column;
        const std::string n = " = " + std::to_string(static_cast<long>(row_id));
        key.append(n.begin(), n.end());
        if (rc == 0)
            rc = keepVersionsRasters(stream, reg, key.c_str());
    }
    if (rc == 0)
        rc = DB_stream_delete_row(stream->dbStream, &reg, row_id);
    return finish(stream, rc);
}

int delete_from_table_where(_SV_StreamRecord* stream, const WCHAR* table, const WCHAR* where) {
    _DB_ConnectionRecord* conn = S_edit_connection(stream);
    if (conn == nullptr || table == nullptr)
        return kInvalidParam;
    // The client's clause stays one condition of its own.
    bool has_where = where != nullptr && where[0] != 0;
    if (has_where && db_check_user_clause(where) != 0)
        return -42; // invalid SQL syntax
    ZE_REGINFO reg;
    const ZE_STATEINFO* state = nullptr;
    int rc = deleteChecks(stream, table, true, &reg, &state);
    if (rc != 0)
        return rc;
    if (state != nullptr) {
        rc = locksOfWhere(stream, reg, has_where ? where : nullptr, state);
        if (rc == 0)
            rc = S_vedit_delete_where(stream, &reg, state, has_where ? where : nullptr);
        // Nothing deleted is a warning: the open work stays.
        return rc == SV_EDIT_NO_ROWS_DELETED ? rc : finishVersioned(stream, rc);
    }
    // The name is checked as a statement of ours would splice it.
    WCHAR name[DB_EDIT_TARGET_UNITS] = {0};
    rc = targetName(conn, table, &reg, name);
    if (rc != 0)
        return finish(stream, rc);
    rc = locksOfWhere(stream, reg, has_where ? where : nullptr);
    if (rc == 0)
        rc = keepVersionsRasters(stream, reg, has_where ? where : nullptr);
    // The database layer's delete: a clause naming the columns of a
    // layer's feature rows takes them, and the documents and rasters the
    // rows let go follow them. Nothing deleted is not a failure here.
    if (rc == 0)
        rc = DB_stream_delete_where(stream->dbStream, table, has_where ? where : nullptr);
    if (rc == SV_EDIT_NO_ROWS_DELETED)
        rc = 0;
    return finish(stream, rc);
}

int delete_from_table_by_ids(_SV_StreamRecord* stream, const WCHAR* table, const LONG* ids,
                             LONG count) {
    _DB_ConnectionRecord* conn = S_edit_connection(stream);
    if (conn == nullptr || table == nullptr || ids == nullptr || count <= 0 ||
        count > SV_DELETE_MAX_IDS)
        return kInvalidParam;
    ZE_REGINFO reg;
    const ZE_STATEINFO* state = nullptr;
    int rc = deleteChecks(stream, table, false, &reg, &state);
    if (rc != 0)
        return rc;
    if (state != nullptr) {
        // Each row deleted in the edit state; rows the state does not see
        // are passed over, and a list of none of them deletes nothing.
        rc = locksOfIds(stream, reg, count, ids, state);
        if (rc != 0)
            return finishVersioned(stream, rc);
        LONG deleted = 0;
        for (LONG i = 0; rc == 0 && i < count; ++i) {
            rc = S_versioned_delete_row(stream, table, &reg, state, ids[i]);
            if (rc == 0)
                ++deleted;
            else if (rc == DB_ROWSTATE_NO_VERSION) {
                stream->streamErrorFlag = 0;
                rc = 0;
            }
        }
        if (rc == 0 && deleted == 0) {
            S_record_stream_error(stream, SV_EDIT_NO_ROWS_DELETED);
            return SV_EDIT_NO_ROWS_DELETED;
        }
        return finishVersioned(stream, rc);
    }
    WCHAR column[DB_EDIT_NAME_UNITS] = {0};
    WCHAR name[DB_EDIT_TARGET_UNITS] = {0};
    rc = db_edit_row_id_column(&reg, column);
    if (rc == 0)
        rc = targetName(conn, table, &reg, name);
    if (rc == 0)
        rc = locksOfIds(stream, reg, count, ids);
    // Row ids are integers: written as numbers, a statement per thousand.
    for (LONG at = 0; rc == 0 && at < count; at += kIdsPerStatement) {
        std::u16string condition = column;
        condition += u" IN (";
        LONG end = count - at < kIdsPerStatement ? count : at + kIdsPerStatement;
        for (LONG i = at; i < end; ++i) {
            if (i > at)
                condition += u",";
            std::string n = std::to_string(static_cast<long>(ids[i]));
            condition.append(n.begin(), n.end());
        }
        condition += u")";
        rc = keepVersionsRasters(stream, reg, condition.c_str());
        if (rc == 0)
            rc = runDelete(stream, u"DELETE FROM " + std::u16string(name) + u" WHERE " + condition,
                           nullptr);
    }
    return finish(stream, withOrphans(stream, reg, rc));
}

int init_delete_table(_SV_StreamRecord* stream, const WCHAR* table, const WCHAR* where) {
    if (S_edit_connection(stream) == nullptr || table == nullptr)
        return kInvalidParam;
    SvEditStream* e = S_edit_restart(stream);
    if (e == nullptr)
        return kNoMemory;
    const ZE_STATEINFO* state = nullptr;
    int rc = deleteChecks(stream, table, true, &e->registration, &state);
    if (rc != 0)
        return rc;
    if (state != nullptr) {
        // Its executes delete in this state; the lineage is read by name.
        e->editState = *state;
        e->editState.lineage = nullptr;
        e->editState.lineage_length = 0;
    }
    rc = DB_stream_init_delete_table(stream->dbStream, table, where);
    if (rc != 0) {
        rc = mem(rc);
        S_record_stream_error(stream, rc);
        return rc;
    }
    if (S_rowlock_applies(e->registration) && where != nullptr && where[0] != 0 &&
        (e->lockWhere = ZES_wstrdup(where)) == nullptr)
        return kNoMemory;
    e->editKind = SV_EDIT_DELETE_TABLE;
    return 0;
}

int execute_delete_table(ZES_CHANNEL* channel, _SV_StreamRecord* stream) {
    SvEditStream* e = stream != nullptr ? stream->edit : nullptr;
    if (e == nullptr || e->editKind != SV_EDIT_DELETE_TABLE) {
        // Nothing tells how the request is laid out: it is dropped.
        S_drop_request(channel);
        return kInvalidParam;
    }
    int rc = receive_parameter_info(channel, stream);
    if (rc != 0)
        return rc;
    // The locks of the rows this execution deletes: the clause read with
    // the values just received.
    const bool state = e->editState.state_id != 0;
    rc = locksOfWhere(stream, e->registration, e->lockWhere, state ? &e->editState : nullptr,
                      S_edit_has_parameters(e));
    if (rc == 0 && !state && (e->registration.flags & kRegMultiversion) != 0) {
        // The base rows' rasters that states hold stay theirs.
        rc =
            mem(DB_geor_copy_for_versions(stream->dbStream, &e->registration, nullptr, nullptr, 0));
        if (rc != 0)
            S_record_stream_error(stream, rc);
    }
    if (rc == 0)
        rc = state ? S_vedit_execute_delete(stream, e)
                   : DB_stream_execute_delete_table(stream->dbStream, &e->registration);
    // The client sends the parameters' descriptions until an execution ran.
    if (rc == 0 || rc == SV_EDIT_NO_ROWS_DELETED)
        e->firstExecution = 1;
    if (rc == SV_EDIT_NO_ROWS_DELETED) {
        S_record_stream_error(stream, rc);
        return rc;
    }
    return finish(stream, rc);
}

int SV_stream_delete_table(srvr_info* handle) {
    ZES_CHANNEL* ch = handle->channel;
    LONG id = 0;
    SvEditRequest in;
    int rc = in.readHead(ch, &id, false);
    if (rc == 0 && CH_read_dynamic_string(ch, &in.where) != 0)
        rc = kNetFailure;
    if (rc != 0)
        return clntret(ch, rc);
    _SV_StreamRecord* stream = nullptr;
    rc = handle->readOnly ? handle->readOnlyStatus : S_check_history(handle, in.tableName());
    if (rc == 0)
        rc = S_edit_set_up_stream(handle, id, &stream);
    if (rc == 0)
        rc = init_delete_table(stream, in.tableName(), in.where);
    return clntret(ch, rc);
}

int SV_execute_delete_table(srvr_info* handle) {
    _SV_StreamRecord* stream = nullptr;
    if (svStreamOf(handle, &stream, false) != 0)
        return 0;
    return clntret(handle->channel, execute_delete_table(handle->channel, stream));
}
