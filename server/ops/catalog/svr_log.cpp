// The log-file commands of a connection. See svr_log.h.
#include "svr_log.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "svr_insert.h"
#include "svr_registry.h"
#include "zelchanl.h"
#include "zeldata.h"
#include "zeldatawire.h"
#include "zeldb.h"
#include "zelerror.h"
#include "zellayer.h"
#include "zelwstr.h"

namespace {

enum { kNameUnits = ZE_LOGFILE_NAME_UNITS, kUserUnits = 33 };

// The layer's code, its extended error copied when it failed.
int layerCode(srvr_info* h, int rc) {
    if (rc < 0)
        h->connectionError = DB_instance_get_xerr(h->dbConnection);
    return rc;
}

// A record from the client with every text ended inside its field.
void terminate(_ZE_LogFile* r) {
    r->logfile_name[ZE_LOGFILE_NAME_UNITS - 1] = 0;
    r->table_name[ZE_LOGFILE_NAME_UNITS - 1] = 0;
    r->spatial_column[ZE_LOGFILE_COLUMN_UNITS - 1] = 0;
    r->logfile_data_db[ZE_LOGFILE_DB_UNITS - 1] = 0;
    r->logfile_data_owner[ZE_LOGFILE_DB_UNITS - 1] = 0;
    r->logfile_data_table[ZE_LOGFILE_NAME_UNITS - 1] = 0;
}

int readRecord(ZES_CHANNEL* ch, _ZE_LogFile* r) {
    std::memset(r, 0, sizeof *r);
    int rc = CH_read_logfile(ch, r);
    if (rc == 0)
        terminate(r);
    return rc;
}

// Answers the status and, on 0, the record ("repeat": a failed write of
// the record is followed by one more status).
int answerRecord(ZES_CHANNEL* ch, int rc, const _ZE_LogFile& r) {
    if (clntret(ch, rc) != 0 || rc != 0)
        return rc;
    int wrc = CH_write_logfile(ch, &r);
    if (wrc != 0) {
        clntret(ch, wrc);
        return wrc;
    }
    return 0;
}

// Answers the status and, on 0, one long.
int answerLong(ZES_CHANNEL* ch, int rc, LONG value) {
    if (clntret(ch, rc) != 0 || rc != 0)
        return rc;
    return CH_write_long(ch, value) != 0 ? ZE_NET_FAILURE : 0;
}

// Reads a count and its ids in runs, handing each run to add (which
// returns 0 or the failure); after the first failure the rest is read and
// dropped. The status: -10 for a failed read, -66 for a negative count,
// else the first failure or 0.
template <class Add> int readIdRuns(ZES_CHANNEL* ch, Add add) {
    LONG count = 0;
    if (CH_read_long(ch, &count) != 0)
        return ZE_NET_FAILURE;
    if (count < 0) {
        S_drop_request(ch);
        return ZE_INVALID_PARAM_VALUE;
    }
    if (count == 0)
        return 0;
    std::vector<LONG> run;
    try {
        run.resize(static_cast<size_t>(std::min<LONG>(count, SV_LOG_ID_RUN)));
    } catch (...) {
        S_drop_request(ch);
        return ZE_OUT_OF_SVMEM;
    }
    int first = 0;
    for (LONG at = 0; at < count; at += SV_LOG_ID_RUN) {
        const LONG n = std::min<LONG>(count - at, SV_LOG_ID_RUN);
        if (CH_read_fid_array(ch, run.data(), n) != 0)
            return ZE_NET_FAILURE;
        if (first == 0)
            first = add(run.data(), n);
    }
    return first;
}

// The fields of a request, read in turn: a text longer than its field
// makes the request -66 (the channel stays in step and the rest is read),
// a failed read -10 (nothing more is read).
struct Fields {
    ZES_CHANNEL* ch;
    int rc = 0;
    Fields& text(WCHAR* out, size_t units) {
        if (rc == ZE_NET_FAILURE)
            return *this;
        const int r = CH_read_string(ch, out, units);
        if (r == ZE_STRING_TOO_SMALL) {
            out[0] = 0;
            if (rc == 0)
                rc = ZE_INVALID_PARAM_VALUE;
        } else if (r != 0) {
            rc = ZE_NET_FAILURE;
        }
        return *this;
    }
    Fields& name(WCHAR* out) { return text(out, kNameUnits); }
    Fields& number(LONG* out) {
        if (rc != ZE_NET_FAILURE && CH_read_long(ch, out) != 0)
            rc = ZE_NET_FAILURE;
        return *this;
    }
};

// Sends a list of records: its count and, when positive, the records.
int answerList(srvr_info* h, int rc, _ZE_LogFile* list, LONG count) {
    struct Free {
        _ZE_LogFile* l;
        ~Free() { DB_log_free_list(l); }
    } free_list{list};
    ZES_CHANNEL* ch = h->channel;
    if (clntret(ch, rc) != 0 || rc != 0)
        return rc;
    if (CH_write_long(ch, count) != 0 ||
        (count > 0 && CH_write_logfile_list(ch, list, count) != 0)) {
        clntret(ch, ZE_NET_FAILURE);
        return ZE_NET_FAILURE;
    }
    return 0;
}

int grantOrRevoke(srvr_info* h, bool grant) {
    ZES_CHANNEL* ch = h->channel;
    WCHAR owner[kUserUnits], user[kUserUnits];
    Fields f{ch};
    if (f.text(owner, kUserUnits).text(user, kUserUnits).rc != 0)
        return clntret(ch, f.rc);
    _DB_ConnectionRecord* c = h->dbConnection;
    int rc = grant ? DB_log_grant_access(c, owner, user) : DB_log_revoke_access(c, owner, user);
    return clntret(ch, layerCode(h, rc));
}

} // namespace

// ---- Opening and closing ---------------------------------------------------------------

int SV_open_log(srvr_info* h) {
    ZES_CHANNEL* ch = h->channel;
    WCHAR name[kNameUnits];
    WCHAR table[kNameUnits] = {0};
    LONG mode = 0, type = 0;
    Fields f{ch};
    f.name(name).number(&mode);
    if (mode == 1 || mode == 3)
        f.name(table);
    if (f.number(&type).rc != 0)
        return clntret(ch, f.rc);
    _ZE_LogFile r;
    ZES_loginfo_initialize(&r);
    ZES_wstrncpy(r.logfile_name, name, kNameUnits - 1);
    r.flags = type == 1 ? 5 : 4;
    int rc = 0;
    if (mode == 1 || mode == 3) {
        // The table of a log file opened by name is a layer of the user.
        _ZE_LayerRecord* layer = nullptr;
        rc = DB_layer_get_info_by_table_name(h->dbConnection, nullptr, table, nullptr, h->userName,
                                             &layer);
        if (rc == 0 && layer != nullptr) {
            ZES_wstrncpy(r.table_name, table, kNameUnits - 1);
            ZES_wstrncpy(r.spatial_column, layer->spatial_column, ZE_LOGFILE_COLUMN_UNITS - 1);
            r.layer_id = layer->layer_id;
        }
    }
    LONG fdes = 0;
    if (rc == 0)
        rc = DB_log_open(h->dbConnection, &r, mode, &fdes);
    _ZE_LogFile opened;
    if (rc == 0 && mode == 2)
        rc = DB_log_get_by_fdes(h->dbConnection, fdes, &opened);
    rc = layerCode(h, rc);
    if (clntret(ch, rc) != 0 || rc != 0)
        return rc;
    if ((mode == 2 && CH_write_string(ch, opened.table_name) != 0) || CH_write_long(ch, fdes) != 0)
        return ZE_NET_FAILURE;
    return 0;
}

int SV_log_open_by_loginfo(srvr_info* h) {
    ZES_CHANNEL* ch = h->channel;
    _ZE_LogFile r;
    int rc = readRecord(ch, &r);
    LONG mode = 0;
    if (rc != 0)
        return clntret(ch, rc);
    if (CH_read_long(ch, &mode) != 0)
        return clntret(ch, ZE_NET_FAILURE);
    LONG fdes = 0;
    rc = DB_log_open(h->dbConnection, &r, mode, &fdes);
    if (rc == 0)
        rc = DB_log_get_by_fdes(h->dbConnection, fdes, &r);
    rc = layerCode(h, rc);
    if (clntret(ch, rc) != 0 || rc != 0)
        return rc;
    if (CH_write_logfile(ch, &r) != 0 || CH_write_long(ch, fdes) != 0)
        return ZE_NET_FAILURE;
    return 0;
}

int SV_close_log(srvr_info* h) {
    LONG fdes = 0;
    if (CH_read_long(h->channel, &fdes) != 0)
        return clntret(h->channel, ZE_NET_FAILURE);
    return clntret(h->channel, layerCode(h, DB_log_close(h->dbConnection, fdes)));
}

int SV_delete_log(srvr_info* h) {
    WCHAR name[kNameUnits];
    Fields f{h->channel};
    if (f.name(name).rc != 0)
        return clntret(h->channel, f.rc);
    return clntret(h->channel, layerCode(h, DB_log_delete(h->dbConnection, name)));
}

// ---- Ids ----------------------------------------------------------------------------------

int SV_log_id(srvr_info* h) {
    LONG fdes = 0, id = 0;
    if (CH_read_long(h->channel, &fdes) != 0 || CH_read_long(h->channel, &id) != 0)
        return clntret(h->channel, ZE_NET_FAILURE);
    return clntret(h->channel, layerCode(h, DB_log_add_id_list(h->dbConnection, fdes, &id, 1)));
}

namespace {

// LogIdList and LogDeleteIdList: a descriptor, then the ids in runs.
int idListCommand(srvr_info* h, int (*apply)(_DB_ConnectionRecord*, LONG, const LONG*, LONG)) {
    LONG fdes = 0;
    if (CH_read_long(h->channel, &fdes) != 0)
        return clntret(h->channel, ZE_NET_FAILURE);
    int rc = readIdRuns(
        h->channel, [&](const LONG* ids, LONG n) { return apply(h->dbConnection, fdes, ids, n); });
    return clntret(h->channel, layerCode(h, rc));
}

} // namespace

int SV_log_id_list(srvr_info* h) {
    return idListCommand(h, &DB_log_add_id_list);
}

int SV_log_delete_id_list(srvr_info* h) {
    return idListCommand(h, &DB_log_delete_id_list);
}

int SV_log_get_id_list(srvr_info* h) {
    ZES_CHANNEL* ch = h->channel;
    LONG fdes = 0, max = 0;
    if (CH_read_long(ch, &fdes) != 0 || CH_read_long(ch, &max) != 0)
        return clntret(ch, ZE_NET_FAILURE);
    LONG ids[SV_LOG_MAX_ID_REPLY];
    LONG n = 0;
    int rc = DB_log_get_id_list(h->dbConnection, fdes, std::min<LONG>(max, SV_LOG_MAX_ID_REPLY),
                                ids, &n);
    if (rc != ZE_FINISHED)
        rc = layerCode(h, rc);
    if (clntret(ch, rc) != 0 || (rc != 0 && rc != ZE_FINISHED))
        return rc;
    if (CH_write_long(ch, n) != 0 || (n > 0 && CH_write_fid_array(ch, ids, n) != 0))
        return ZE_NET_FAILURE;
    return rc;
}

// ---- Whole log files -------------------------------------------------------------------------

int SV_count_log(srvr_info* h) {
    LONG fdes = 0;
    if (CH_read_long(h->channel, &fdes) != 0)
        return clntret(h->channel, ZE_NET_FAILURE);
    _ZE_LogFile r;
    LONG n = 0;
    int rc = DB_log_get_by_fdes(h->dbConnection, fdes, &r);
    if (rc == 0)
        rc = DB_log_count(h->dbConnection, &r, &n);
    return answerLong(h->channel, layerCode(h, rc), n);
}

int SV_log_count_ids(srvr_info* h) {
    _ZE_LogFile r;
    int rc = readRecord(h->channel, &r);
    if (rc != 0)
        return clntret(h->channel, rc);
    _ZE_LogFile stored;
    LONG n = 0;
    rc = DB_log_get_by_name(h->dbConnection, r.logfile_name, &stored);
    if (rc == 0)
        rc = DB_log_count(h->dbConnection, &stored, &n);
    return answerLong(h->channel, layerCode(h, rc), n);
}

int SV_sort_log(srvr_info* h) {
    WCHAR name[kNameUnits];
    Fields f{h->channel};
    if (f.name(name).rc != 0)
        return clntret(h->channel, f.rc);
    LONG n = 0;
    int rc = DB_log_sort(h->dbConnection, name, &n);
    return answerLong(h->channel, layerCode(h, rc), n);
}

int SV_set_log_type(srvr_info* h) {
    WCHAR name[kNameUnits];
    LONG type = 0;
    Fields f{h->channel};
    if (f.name(name).number(&type).rc != 0)
        return clntret(h->channel, f.rc);
    _ZE_LogFile r;
    int rc = DB_log_get_by_name(h->dbConnection, name, &r);
    if (rc == 0) {
        if (type == 1)
            r.flags |= ZE_LOG_PERSISTENT;
        else if (type == 2)
            r.flags &= ZE_LOG_TARGET_TABLE | ZE_LOG_TARGET_LAYER | ZE_LOG_DELETE_MODE;
        else
            return clntret(h->channel, ZE_INVALID_PARAM_VALUE);
        rc = DB_log_alter(h->dbConnection, &r);
    }
    return clntret(h->channel, layerCode(h, rc));
}

int SV_log_combine(srvr_info* h) {
    ZES_CHANNEL* ch = h->channel;
    WCHAR first[kNameUnits], second[kNameUnits], result[kNameUnits];
    LONG operation = 0;
    Fields f{ch};
    if (f.name(first).name(second).name(result).number(&operation).rc != 0)
        return clntret(ch, f.rc);
    LONG n = 0;
    int rc = DB_log_combine(h->dbConnection, first, second, result, operation, &n);
    // The status of a combination is the number of its ids.
    return clntret(ch, rc == 0 ? n : layerCode(h, rc));
}

int SV_log_copy(srvr_info* h) {
    WCHAR from[kNameUnits], to[kNameUnits];
    Fields f{h->channel};
    if (f.name(from).name(to).rc != 0)
        return clntret(h->channel, f.rc);
    return clntret(h->channel, layerCode(h, DB_log_copy(h->dbConnection, from, to)));
}

int SV_make_log_name(srvr_info* h) {
    WCHAR name[kNameUnits] = {0};
    int rc = layerCode(h, DB_log_make_name(h->dbConnection, name));
    if (clntret(h->channel, rc) != 0 || rc != 0)
        return rc;
    return CH_write_string(h->channel, name) != 0 ? ZE_NET_FAILURE : 0;
}

// ---- Records -----------------------------------------------------------------------------------

int SV_log_get_by_name(srvr_info* h) {
    WCHAR name[kNameUnits];
    Fields f{h->channel};
    if (f.name(name).rc != 0)
        return clntret(h->channel, f.rc);
    _ZE_LogFile r;
    std::memset(&r, 0, sizeof r);
    int rc = DB_log_get_by_name(h->dbConnection, name, &r);
    return answerRecord(h->channel, layerCode(h, rc), r);
}

int SV_log_get_by_owner(srvr_info* h) {
    WCHAR owner[kUserUnits];
    Fields f{h->channel};
    if (f.text(owner, kUserUnits).rc != 0)
        return clntret(h->channel, f.rc);
    _ZE_LogFile* list = nullptr;
    LONG count = 0;
    int rc = DB_log_get_by_owner(h->dbConnection, owner, &list, &count);
    return answerList(h, layerCode(h, rc), list, count);
}

int SV_log_get_by_table(srvr_info* h) {
    WCHAR owner[kUserUnits], table[kNameUnits];
    Fields f{h->channel};
    if (f.text(owner, kUserUnits).name(table).rc != 0)
        return clntret(h->channel, f.rc);
    _ZE_LogFile* list = nullptr;
    LONG count = 0;
    int rc = DB_log_get_by_table(h->dbConnection, owner, table, &list, &count);
    return answerList(h, layerCode(h, rc), list, count);
}

int SV_log_get_open_loginfo(srvr_info* h) {
    LONG fdes = 0;
    if (CH_read_long(h->channel, &fdes) != 0)
        return clntret(h->channel, ZE_NET_FAILURE);
    _ZE_LogFile r;
    std::memset(&r, 0, sizeof r);
    int rc = DB_log_get_by_fdes(h->dbConnection, fdes, &r);
    return answerRecord(h->channel, layerCode(h, rc), r);
}

int SV_log_create(srvr_info* h) {
    _ZE_LogFile r;
    int rc = readRecord(h->channel, &r);
    if (rc != 0)
        return clntret(h->channel, rc);
    rc = DB_log_create(h->dbConnection, &r);
    return answerRecord(h->channel, layerCode(h, rc), r);
}

int SV_log_alter(srvr_info* h) {
    _ZE_LogFile r;
    int rc = readRecord(h->channel, &r);
    if (rc != 0)
        return clntret(h->channel, rc);
    return clntret(h->channel, layerCode(h, DB_log_alter(h->dbConnection, &r)));
}

int SV_log_grant_access(srvr_info* h) {
    return grantOrRevoke(h, true);
}

int SV_log_revoke_access(srvr_info* h) {
    return grantOrRevoke(h, false);
}

// ---- Keyset tables ----------------------------------------------------------------------------

int SV_keysettable_create(srvr_info* h) {
    WCHAR name[kNameUnits] = {0};
    int rc = layerCode(h, DB_keysettable_create(h->dbConnection, name));
    if (clntret(h->channel, rc) != 0 || rc != 0)
        return rc;
    return CH_write_string(h->channel, name) != 0 ? ZE_NET_FAILURE : 0;
}

int SV_keysettable_remove(srvr_info* h) {
    WCHAR name[kNameUnits];
    Fields f{h->channel};
    if (f.name(name).rc != 0)
        return clntret(h->channel, f.rc);
    return clntret(h->channel, layerCode(h, DB_keysettable_remove(h->dbConnection, name)));
}

int SV_keysettable_get_keyset_id(srvr_info* h) {
    LONG id = 0;
    int rc = layerCode(h, DB_keysettable_get_keyset_id(h->dbConnection, &id));
    return answerLong(h->channel, rc, id);
}

int SV_keysettable_delete_keyset_id(srvr_info* h) {
    LONG id = 0;
    if (CH_read_long(h->channel, &id) != 0)
        return ZE_NET_FAILURE;
    return clntret(h->channel, layerCode(h, DB_keysettable_delete_keyset(h->dbConnection, id)));
}

// ---- The log system -----------------------------------------------------------------------------

int log_system_start(srvr_info* h) {
    if (h->dbConnection == nullptr)
        return 0;
    db_set_zel_id(h->dbConnection, static_cast<int>(h->serverId));
    return DB_log_init(h->dbConnection);
}

void log_system_end(srvr_info* h) {
    if (h->dbConnection != nullptr)
        DB_log_end(h->dbConnection);
}

// ---- Row ids by UUID ------------------------------------------------------------------------

// 256 QueryRowidByUuid: stream id, table, UUID column, count n and n UUIDs;
// the rows found go into a new temporary log file, whose record is answered
// with a bit per UUID that has no row. The UUIDs are read one by one (a
// count the wire could not carry ends the connection before anything is
// allocated).
namespace {
// Answers a refusal; its code is the handler's result.
int refuse(ZES_CHANNEL* ch, int rc) {
    clntret(ch, rc);
    return rc;
}
} // namespace

int SV_stream_query_rowid_by_uuid(srvr_info* h) {
    ZES_CHANNEL* ch = h->channel;
    LONG id = 0, n = 0;
    WCHAR table[ZE_MAX_TABLE_NAME_LEN] = {0}, column[ZE_MAX_COLUMN_LEN + 1] = {0};
    if (CH_read_long(ch, &id) != 0 || CH_read_string(ch, table, ZE_MAX_TABLE_NAME_LEN) != 0 ||
        CH_read_string(ch, column, ZE_MAX_COLUMN_LEN + 1) != 0 || CH_read_long(ch, &n) != 0)
        return refuse(ch, ZE_NET_FAILURE);
    if (n < 0 || static_cast<size_t>(n) > CH_get_wire_limit(ch) / 4)
        return refuse(ch, ZE_NET_FAILURE);
    std::vector<std::vector<WCHAR>> values;
    std::vector<const WCHAR*> pointers;
    try {
        for (LONG i = 0; i < n; ++i) {
            values.emplace_back(40, 0);
            if (CH_read_string(ch, values.back().data(), 40) != 0)
                return refuse(ch, ZE_NET_FAILURE);
        }
        for (const auto& v : values)
            pointers.push_back(v.data());
    } catch (const std::bad_alloc&) {
        return refuse(ch, ZE_OUT_OF_SVMEM);
    }
    if (h->readOnly)
        return refuse(ch, h->readOnlyStatus);
    std::vector<ULONG> bits;
    try {
        bits.assign((static_cast<size_t>(n) + 31) / 32, 0);
    } catch (const std::bad_alloc&) {
        return refuse(ch, ZE_OUT_OF_SVMEM);
    }
    _SV_StreamRecord* stream = nullptr;
    int rc = get_stream_handle(id, h, &stream);
    if (rc != 0)
        return refuse(ch, rc);
    ZE_REGINFO reg;
    std::memset(&reg, 0, sizeof reg);
    rc = registration_get_by_name(registry_of(h), table, &reg);
    _ZE_LogFile record;
    std::memset(&record, 0, sizeof record);
    if (rc == 0) {
        rc = DB_stream_query_rowid_by_uuid(h->dbConnection, &reg, column, pointers.data(), n,
                                           bits.data(), &record);
        if (rc != 0)
            stream->streamError = DB_instance_get_xerr(h->dbConnection);
    }
    if (clntret(ch, rc) != 0 || rc != 0)
        return rc;
    if (CH_write_logfile(ch, &record) != 0)
        return ZE_NET_FAILURE;
    for (ULONG word : bits)
        if (CH_write_long(ch, static_cast<LONG>(word)) != 0)
            return ZE_NET_FAILURE;
    return 0;
}
