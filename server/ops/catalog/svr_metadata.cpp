// Metadata records on the server. See svr_metadata.h.
#include "svr_metadata.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "svr_registry.h"
#include "svr_table_change.h"
#include "zelchanl.h"
#include "zeldb.h"
#include "zelerror.h"
#include "zelrecords_io.h"
#include "zelwstr.h"

using namespace svtable;

namespace {

enum {
    kMetadataTableText = ZE_MAX_TABLE_NAME_LEN, // a table as the client sends it
    kMetadataNoPermission = -25,
    kBadClause = -42,
    kMetadataTableNotFound = -37,
    kNoMetadataTable = -266, // "The ZELMETADATA table does not exist"
    kMetadataDbmsError = -51,
    kMetadataRecordIdItem = 16, // shared-state draw of a metadata record id
    kMetadataReaderNoMemory = -999,
    // The most records or ids one request may announce: a larger count is
    // answered as memory the server cannot have.
    kMaxRequestRecords = 1 << 16,
};

// The texts of a record from the wire end within their fields.
void svTerminate(ZE_METADATAINFO* m) {
    m->object_name[159] = 0;
    m->object_database[31] = 0;
    m->object_owner[31] = 0;
    m->class_name[31] = 0;
    m->property[31] = 0;
    m->value[254] = 0;
    m->description[63] = 0;
}

int svDraw(srvr_info* handle, LONG* id) {
    const int32_t drawn = handle->sharedState != nullptr
                              ? SM_shared_info(handle->sharedState, kMetadataRecordIdItem)
                              : 0;
    if (drawn < 1)
        return ZE_FAILURE;
    *id = drawn;
    return 0;
}

int svFailed(srvr_info* handle, int rc) {
    if (rc != 0)
        svTableXerr(handle, rc);
    return rc;
}

// The connected user, and whether he administers the instance.
bool svCurrentUser(srvr_info* handle, WCHAR* user) {
    return DB_instance_get_current_user(handle->dbConnection, user) == 0;
}
bool svIsAdmin(srvr_info* handle, const WCHAR* user) {
    return DB_instance_user_is_zel_admin(handle->dbConnection, user) == 1;
}

// A write in an update unit of its own (unless the client's transaction is
// open): committed, or rolled back with the error kept.
template <typename Write> int metadataSvInUnit(srvr_info* handle, Write write) {
    int rc = DB_trans_updt_start(handle->dbConnection);
    if (rc != 0) {
        svTableXerr(handle, rc);
        return rc;
    }
    return svEndTableChange(handle, write());
}

// The registration of a table whose records the connected user may write:
// 0, its lookup's code, or -25.
int svWritableTable(srvr_info* handle, const WCHAR* table, ZE_REGINFO* reg) {
    std::memset(reg, 0, sizeof *reg);
    int rc = registration_get_by_name(registry_of(handle), table, reg);
    if (rc != 0) {
        handle->connectionError.zel_error = rc;
        return rc;
    }
    WCHAR user[DB_NAME_UNITS + 3] = {0};
    if (!svCurrentUser(handle, user) ||
        (ZES_wstrcasecmp(user, reg->owner) != 0 && !svIsAdmin(handle, user)))
        return kMetadataNoPermission;
    return 0;
}

int svAdminOnly(srvr_info* handle) {
    WCHAR user[DB_NAME_UNITS + 3] = {0};
    return svCurrentUser(handle, user) && svIsAdmin(handle, user) ? 0 : kMetadataNoPermission;
}

// Whether a stored record belongs to the table of reg (or, with no reg, to
// the instance).
bool svBelongs(const ZE_METADATAINFO& stored, const ZE_REGINFO* reg) {
    if (stored.id == 0)
        return false;
    if (reg == nullptr)
        return stored.object_type == DB_METADATA_TYPE_INSTANCE;
    return stored.object_type == DB_METADATA_TYPE_TABLE &&
           ZES_wstrcasecmp(stored.object_name, reg->table) == 0 &&
           ZES_wstrcasecmp(stored.object_owner, reg->owner) == 0;
}

// Inserts records that carry their ids and objects: -37 becomes -266.
int svInsert(srvr_info* handle, LONG count, ZE_METADATAINFO* records) {
    return metadataSvInUnit(handle, [&] {
        for (LONG i = 0; i < count; ++i) {
            LONG id = 0;
            if (svDraw(handle, &id) != 0)
                return static_cast<int>(ZE_FAILURE);
            records[i].id = id;
        }
        int rc = DB_sp_metadata_def_insert(handle->dbConnection, records, count);
        if (rc == kMetadataTableNotFound)
            rc = kNoMetadataTable;
        return svFailed(handle, rc);
    });
}

// Alters the records of the table of reg (or of the instance) that the
// client's records name: the stored record by id gets the client's class
// name, property, value and description. Records of another object are
// skipped, whichever object name the client wrote into them.
int metadataSvAlter(srvr_info* handle, LONG count, const ZE_METADATAINFO* records,
                    const ZE_REGINFO* reg, const WCHAR* instance) {
    return metadataSvInUnit(handle, [&] {
        for (LONG i = 0; i < count; ++i) {
            const ZE_METADATAINFO& in = records[i];
            if (ZES_wstrcasecmp(in.object_name, reg != nullptr ? reg->table : instance) != 0)
                continue;
            if (reg == nullptr && in.object_type != DB_METADATA_TYPE_INSTANCE)
                continue;
            ZE_METADATAINFO stored;
            std::memset(&stored, 0, sizeof stored);
            int rc = DB_metadata_get_info_by_id(handle->dbConnection, in.id, &stored);
            if (rc != 0)
                return svFailed(handle, rc);
            if (!svBelongs(stored, reg))
                continue;
            std::memcpy(stored.class_name, in.class_name, sizeof stored.class_name);
            std::memcpy(stored.property, in.property, sizeof stored.property);
            std::memcpy(stored.value, in.value, sizeof stored.value);
            std::memcpy(stored.description, in.description, sizeof stored.description);
            rc = DB_sp_metadata_def_update(handle->dbConnection, &stored);
            if (rc != 0) {
                svTableXerr(handle, rc);
                return rc == kMetadataNoPermission ? rc : static_cast<int>(kMetadataDbmsError);
            }
        }
        return 0;
    });
}

// Removes the listed records that belong to the table of reg (or to the
// instance); ids of other records are left alone.
int metadataSvRemove(srvr_info* handle, LONG count, const LONG* ids, const ZE_REGINFO* reg) {
    std::vector<LONG> own;
    try {
        own.reserve(static_cast<size_t>(count));
    } catch (const std::bad_alloc&) {
        return ZE_OUT_OF_SVMEM;
    }
    for (LONG i = 0; i < count; ++i) {
        ZE_METADATAINFO stored;
        std::memset(&stored, 0, sizeof stored);
        int rc = DB_metadata_get_info_by_id(handle->dbConnection, ids[i], &stored);
        if (rc != 0)
            return svFailed(handle, rc);
        if (svBelongs(stored, reg))
            own.push_back(ids[i]);
    }
    if (own.empty())
        return 0;
    return metadataSvInUnit(handle, [&] {
        return svFailed(handle,
                        DB_sp_metadata_def_delete(handle->dbConnection,
                                                  static_cast<LONG>(own.size()), own.data()));
    });
}

// Walks the connection's listing into a new array of at most counted
// records.
int svWalk(srvr_info* handle, int32_t counted, const WCHAR* where, const WCHAR* object,
           ZE_METADATAINFO** records, LONG* count) {
    if (counted <= 0)
        return 0;
    auto* list = static_cast<ZE_METADATAINFO*>(std::calloc(counted, sizeof(ZE_METADATAINFO)));
    if (list == nullptr)
        return ZE_OUT_OF_SVMEM;
    LONG kept = 0;
    int rc = DB_metadata_first(handle->dbConnection, &list[0], where, object);
    while (rc == 0 || rc == kMetadataNoPermission) {
        if (rc == 0)
            ++kept;
        if (kept == counted)
            break;
        rc = DB_metadata_next(handle->dbConnection, &list[kept], nullptr, nullptr);
    }
    if (kept == counted) {
        // Rows added since the count stay out; the listing is ended.
        ZE_METADATAINFO rest;
        while (DB_metadata_next(handle->dbConnection, &rest, nullptr, nullptr) == 0) {
        }
        rc = DB_METADATA_END;
    }
    if (rc != DB_METADATA_END) {
        std::free(list);
        return svFailed(handle, rc);
    }
    if (kept == 0) {
        std::free(list);
        return 0;
    }
    *records = list;
    *count = kept;
    return 0;
}

void svInstanceName(srvr_info* handle, WCHAR* out, size_t units) {
    size_t n = 0;
    for (; handle->instanceName[n] != 0 && n + 1 < units; ++n)
        out[n] = static_cast<unsigned char>(handle->instanceName[n]);
    out[n] = 0;
}

} // namespace

// ---- Operations ----------------------------------------------------------------------

int metadata_get_list(srvr_info* handle, const WCHAR* where, ZE_METADATAINFO** records,
                      LONG* count) {
    *records = nullptr;
    *count = 0;
    const WCHAR* clause = nullptr;
    int rc = db_edit_user_clause(where, &clause);
    if (rc != 0)
        return rc;
    // The count sees the client's condition in its own parentheses too.
    std::vector<WCHAR> wrapped;
    if (clause != nullptr) {
        const size_t n = ZES_wstrlen(clause);
        wrapped.assign(n + 3, 0);
        wrapped[0] = u'(';
        std::memcpy(&wrapped[1], clause, n * sizeof(WCHAR));
        wrapped[n + 1] = u')';
    }
    int32_t counted = 0;
    rc = DB_instance_get_metadata_count(handle->dbConnection,
                                        clause != nullptr ? wrapped.data() : nullptr, &counted);
    if (rc != 0)
        return svFailed(handle, rc);
    return svWalk(handle, counted, clause, nullptr, records, count);
}

int metadata_get_by_id(srvr_info* handle, LONG id, ZE_METADATAINFO* record) {
    return svFailed(handle, DB_metadata_get_info_by_id(handle->dbConnection, id, record));
}

int table_metadata_get_list(srvr_info* handle, const WCHAR* table, ZE_METADATAINFO** records,
                            LONG* count) {
    *records = nullptr;
    *count = 0;
    int32_t counted = 0;
    int rc = DB_instance_get_metadata_count_by_table(handle->dbConnection, table, &counted);
    if (rc != 0)
        return svFailed(handle, rc);
    return svWalk(handle, counted, nullptr, table, records, count);
}

int table_metadata_add(srvr_info* handle, const WCHAR* table, LONG count,
                       ZE_METADATAINFO* records) {
    int rc = svRefuseReadOnly(handle);
    if (rc != 0)
        return rc;
    ZE_REGINFO reg;
    rc = svWritableTable(handle, table, &reg);
    if (rc != 0)
        return rc;
    for (LONG i = 0; i < count; ++i) {
        ZE_METADATAINFO& m = records[i];
        std::memcpy(m.object_name, reg.table, sizeof m.object_name);
        std::memcpy(m.object_owner, reg.owner, sizeof m.object_owner);
        std::memcpy(m.object_database, reg.database, sizeof m.object_database);
        m.object_type = DB_METADATA_TYPE_TABLE;
        svTerminate(&m);
    }
    return svInsert(handle, count, records);
}

int table_metadata_alter(srvr_info* handle, const WCHAR* table, LONG count,
                         const ZE_METADATAINFO* records) {
    int rc = svRefuseReadOnly(handle);
    if (rc != 0)
        return rc;
    ZE_REGINFO reg;
    rc = svWritableTable(handle, table, &reg);
    if (rc != 0)
        return rc;
    return metadataSvAlter(handle, count, records, &reg, nullptr);
}

int table_metadata_remove(srvr_info* handle, const WCHAR* table, LONG count, const LONG* ids) {
    int rc = svRefuseReadOnly(handle);
    if (rc != 0)
        return rc;
    ZE_REGINFO reg;
    rc = svWritableTable(handle, table, &reg);
    if (rc != 0)
        return rc;
    return metadataSvRemove(handle, count, ids, &reg);
}

int table_metadata_remove_where(srvr_info* handle, const WCHAR* table, const WCHAR* where) {
    int rc = svRefuseReadOnly(handle);
    if (rc != 0)
        return rc;
    ZE_REGINFO reg;
    rc = svWritableTable(handle, table, &reg);
    if (rc != 0)
        return rc;
    return metadataSvInUnit(handle, [&] {
        return svFailed(handle,
                        DB_sp_metadata_def_delete_by_where(handle->dbConnection, &reg, where));
    });
}

int connection_instance_metadata_add(srvr_info* handle, LONG count, ZE_METADATAINFO* records) {
    int rc = svRefuseReadOnly(handle);
    if (rc == 0)
        rc = svAdminOnly(handle);
    if (rc != 0)
        return rc;
    WCHAR user[DB_NAME_UNITS + 3] = {0}, database[DB_NAME_UNITS + 3] = {0};
    svCurrentUser(handle, user);
    DB_database_get_current(handle->dbConnection, database);
    for (LONG i = 0; i < count; ++i) {
        ZE_METADATAINFO& m = records[i];
        svTerminate(&m);
        if (m.object_name[0] == 0)
            svInstanceName(handle, m.object_name, 160);
        std::memset(m.object_owner, 0, sizeof m.object_owner);
        std::memset(m.object_database, 0, sizeof m.object_database);
        ZES_wstrncpy(m.object_owner, user, 31);
        ZES_wstrncpy(m.object_database, database, 31);
        m.object_type = DB_METADATA_TYPE_INSTANCE;
    }
    return svInsert(handle, count, records);
}

int connection_instance_metadata_alter(srvr_info* handle, LONG count,
                                       const ZE_METADATAINFO* records) {
    int rc = svRefuseReadOnly(handle);
    if (rc == 0)
        rc = svAdminOnly(handle);
    if (rc != 0)
        return rc;
    WCHAR instance[160];
    svInstanceName(handle, instance, 160);
    return metadataSvAlter(handle, count, records, nullptr, instance);
}

int connection_instance_metadata_remove(srvr_info* handle, LONG count, const LONG* ids) {
    int rc = svRefuseReadOnly(handle);
    if (rc == 0)
        rc = svAdminOnly(handle);
    if (rc != 0)
        return rc;
    return metadataSvRemove(handle, count, ids, nullptr);
}

// ---- Handlers ------------------------------------------------------------------------

namespace {

// The announced records of a request: all read (into scratch when the
// memory cannot be had, so that the channel stays in step); 0, -10, -12 or
// -66 for a count below 1.
int svReadRecords(ZES_CHANNEL* ch, std::vector<ZE_METADATAINFO>* records, LONG* count) {
    if (CH_read_long(ch, count) != 0)
        return ZE_NET_FAILURE;
    if (*count <= 0)
        return ZE_INVALID_PARAM_VALUE;
    bool room = *count <= kMaxRequestRecords;
    if (room) {
        try {
            records->assign(static_cast<size_t>(*count), ZE_METADATAINFO{});
        } catch (const std::bad_alloc&) {
            room = false;
        }
    }
    for (LONG i = 0; i < *count; ++i) {
        ZE_METADATAINFO scratch{};
        const int rc = CH_read_metadata(ch, room ? &(*records)[static_cast<size_t>(i)] : &scratch);
        if (rc != 0)
            return rc == kMetadataReaderNoMemory ? static_cast<int>(ZE_OUT_OF_SVMEM)
                                                 : static_cast<int>(ZE_NET_FAILURE);
    }
    if (!room)
        return ZE_OUT_OF_SVMEM;
    for (ZE_METADATAINFO& m : *records)
        svTerminate(&m);
    return 0;
}

// The announced ids: all read (one at a time when the memory cannot be
// had); 0, -10, -12 or -66.
int svReadIds(ZES_CHANNEL* ch, std::vector<LONG>* ids, LONG* count) {
    if (CH_read_long(ch, count) != 0)
        return ZE_NET_FAILURE;
    if (*count <= 0)
        return ZE_INVALID_PARAM_VALUE;
    bool room = *count <= kMaxRequestRecords;
    if (room) {
        try {
            ids->assign(static_cast<size_t>(*count), 0);
        } catch (const std::bad_alloc&) {
            room = false;
        }
    }
    if (room)
        return CH_read_fid_array(ch, ids->data(), *count) != 0 ? static_cast<int>(ZE_NET_FAILURE)
                                                               : 0;
    for (LONG i = 0; i < *count; ++i) {
        LONG drop = 0;
        if (CH_read_fid_array(ch, &drop, 1) != 0)
            return ZE_NET_FAILURE;
    }
    return ZE_OUT_OF_SVMEM;
}

int svReadTable(ZES_CHANNEL* ch, WCHAR* table) {
    return CH_read_string(ch, table, kMetadataTableText) != 0 ? static_cast<int>(ZE_NET_FAILURE)
                                                              : 0;
}

// A dynamic string: 0, -10 or -12 (*text null for an empty one).
int svReadClause(ZES_CHANNEL* ch, WCHAR** text) {
    const int rc = CH_read_dynamic_string(ch, text);
    if (rc == 0)
        return 0;
    return rc == kMetadataReaderNoMemory ? static_cast<int>(ZE_OUT_OF_SVMEM)
                                         : static_cast<int>(ZE_NET_FAILURE);
}

// A table's records (add, alter) or the instance's (table null): the
// request read, the operation run on them, its status answered.
typedef int (*TableRecordsOp)(srvr_info*, const WCHAR*, LONG, ZE_METADATAINFO*);
typedef int (*InstanceRecordsOp)(srvr_info*, LONG, ZE_METADATAINFO*);
int svRecordsRequest(srvr_info* handle, TableRecordsOp table_op, InstanceRecordsOp instance_op) {
    ZES_CHANNEL* ch = handle->channel;
    WCHAR table[kMetadataTableText];
    if (table_op != nullptr && svReadTable(ch, table) != 0)
        return clntret(ch, ZE_NET_FAILURE);
    std::vector<ZE_METADATAINFO> records;
    LONG count = 0;
    int rc = svReadRecords(ch, &records, &count);
    if (rc == 0)
        rc = table_op != nullptr ? table_op(handle, table, count, records.data())
                                 : instance_op(handle, count, records.data());
    return clntret(ch, rc);
}

// Answers the status and, on 0, the count and the records.
int svAnswerList(ZES_CHANNEL* ch, int rc, ZE_METADATAINFO* list, LONG count) {
    if (clntret(ch, rc) == 0 && rc == 0 &&
        (CH_write_long(ch, count) != 0 ||
         (count > 0 && CH_write_metadata_list(ch, list, count) != 0))) {
        clntret(ch, ZE_NET_FAILURE);
        rc = ZE_NET_FAILURE;
    }
    std::free(list);
    return rc;
}

} // namespace

int SV_table_metadata_add(srvr_info* handle) {
    return svRecordsRequest(handle, table_metadata_add, nullptr);
}

int SV_table_metadata_alter(srvr_info* handle) {
    return svRecordsRequest(
        handle,
        [](srvr_info* h, const WCHAR* table, LONG count, ZE_METADATAINFO* records) {
            return table_metadata_alter(h, table, count, records);
        },
        nullptr);
}

int SV_table_metadata_delete(srvr_info* handle) {
    ZES_CHANNEL* ch = handle->channel;
    WCHAR table[kMetadataTableText];
    if (svReadTable(ch, table) != 0)
        return clntret(ch, ZE_NET_FAILURE);
    std::vector<LONG> ids;
    LONG count = 0;
    int rc = svReadIds(ch, &ids, &count);
    if (rc == 0)
        rc = table_metadata_remove(handle, table, count, ids.data());
    return clntret(ch, rc);
}

int SV_table_metadata_delete_where(srvr_info* handle) {
    ZES_CHANNEL* ch = handle->channel;
    WCHAR table[kMetadataTableText];
    if (svReadTable(ch, table) != 0)
        return clntret(ch, ZE_NET_FAILURE);
    WCHAR* where = nullptr;
    int rc = svReadClause(ch, &where);
    if (rc == 0)
        rc = table_metadata_remove_where(handle, table, where);
    std::free(where);
    return clntret(ch, rc);
}

int SV_table_metadata_get_list(srvr_info* handle) {
    ZES_CHANNEL* ch = handle->channel;
    WCHAR table[kMetadataTableText];
    if (svReadTable(ch, table) != 0)
        return clntret(ch, ZE_NET_FAILURE);
    ZE_METADATAINFO* list = nullptr;
    LONG count = 0;
    int rc = table_metadata_get_list(handle, table, &list, &count);
    return svAnswerList(ch, rc, list, count);
}

int SV_metadata_get_by_id(srvr_info* handle) {
    ZES_CHANNEL* ch = handle->channel;
    LONG id = 0;
    if (CH_read_long(ch, &id) != 0)
        return clntret(ch, ZE_NET_FAILURE);
    ZE_METADATAINFO record{};
    int rc = metadata_get_by_id(handle, id, &record);
    if (clntret(ch, rc) != 0 || rc != 0)
        return rc;
    if (CH_write_metadata(ch, &record) != 0) {
        clntret(ch, ZE_NET_FAILURE);
        return ZE_NET_FAILURE;
    }
    return 0;
}

int SV_metadata_get_list(srvr_info* handle) {
    ZES_CHANNEL* ch = handle->channel;
    WCHAR* where = nullptr;
    int rc = svReadClause(ch, &where);
    if (rc != 0)
        return clntret(ch, rc);
    ZE_METADATAINFO* list = nullptr;
    LONG count = 0;
    rc = metadata_get_list(handle, where, &list, &count);
    std::free(where);
    return svAnswerList(ch, rc, list, count);
}

int SV_connection_instance_metadata_add(srvr_info* handle) {
    return svRecordsRequest(handle, nullptr, connection_instance_metadata_add);
}

int SV_connection_instance_metadata_alter(srvr_info* handle) {
    return svRecordsRequest(handle, nullptr,
                            [](srvr_info* h, LONG count, ZE_METADATAINFO* records) {
                                return connection_instance_metadata_alter(h, count, records);
                            });
}

int SV_connection_instance_metadata_delete(srvr_info* handle) {
    ZES_CHANNEL* ch = handle->channel;
    std::vector<LONG> ids;
    LONG count = 0;
    int rc = svReadIds(ch, &ids, &count);
    if (rc == 0)
        rc = connection_instance_metadata_remove(handle, count, ids.data());
    return clntret(ch, rc);
}
