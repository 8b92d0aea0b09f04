// Modification counts of the data model's tables: a client that caches
// data-model content asks for one table's count or every table's to learn
// whether its copy is still current. The calls do not clear the
// connection's last error first.
#include <cstdlib>
#include <cstring>

#include "zelalloc.h"
#include "zelchanl.h"
#include "zelcommands.h"
#include "zelconn.h"
#include "zelconninfo.h"
#include "zelerror.h"
#include "zelschema.h"
#include "zelstorage.h"

namespace {

// Used as plain int values, so comparing them with release numbers and LONG counts needs no casts.
enum : int {
    kOldestServer = 90000, // servers up to this release do not keep the counts
    kFirstRun = 256,       // records allocated before more of a list arrives
};

// The comparison is strict: release 90000 is refused with ZE_IOMGR_NOT_AVAILABLE and 90001 passes.
// The wide calls ask this before vtSend, so a server that is too old is not sent the command.
int vtServer(ZE_CONNECTION r) {
    return r->server_release.release > kOldestServer ? 0 : static_cast<int>(ZE_IOMGR_NOT_AVAILABLE);
}

// Sends the command and, when table is not null, the table's name, then reads the status that
// opens the reply. Zero means the body of the reply is still waiting on the channel and the caller
// must read it next; after any other result the callers read nothing more.
int vtSend(ZE_CONNECTION r, LONG opcode, const WCHAR* table) {
    ZES_CHANNEL* ch = r->channel;
    int rc = ZES_srvr_command(ch, opcode);
    if (rc != 0)
        return rc;
    if (table != nullptr && CH_write_string(ch, table) != 0)
        return ZE_NET_FAILURE;
    LONG status = 0;
    // A status the server sends goes back unchanged, while a failed read of it becomes
    // ZE_NET_FAILURE.
    return CH_read_long(ch, &status) == 0 ? status : static_cast<int>(ZE_NET_FAILURE);
}

// The records of a list as they arrive: the block grows with them, so a
// count the peer does not back with records allocates nothing beyond them.
int vtReadList(ZES_CHANNEL* ch, LONG count, ZE_VLBTABLE_TIMESTAMP** out) {
    ZE_VLBTABLE_TIMESTAMP* list = nullptr;
    LONG capacity = 0;
    for (LONG i = 0; i < count; ++i) {
        if (i == capacity) {
            // Doubles the block but stops exactly at count. For count 1000 the capacity goes 256,
            // 512, then 1000, because 1000 - 512 = 488 is less than 512. Comparing the remainder
            // first also means capacity * 2 is computed only when it does not exceed count, so it
            // cannot overflow.
            const LONG grown = capacity == 0 ? (count < kFirstRun ? count : kFirstRun)
                                             : (count - capacity < capacity ? count : capacity * 2);
            auto* more = static_cast<ZE_VLBTABLE_TIMESTAMP*>(
                ZES_realloc(list, static_cast<size_t>(grown) * sizeof *list));
            // A failed realloc leaves the old block allocated, which is why the result goes into
            // more first and list is still there to be freed.
            if (more == nullptr) {
                ZES_free(list);
                return ZE_OUT_OF_CLMEM;
            }
            list = more;
            capacity = grown;
        }
        // Realloc does not clear the memory it adds, so the record is zeroed before its fields are
        // read into it.
        std::memset(&list[i], 0, sizeof list[i]);
        if (CH_read_string(ch, list[i].table_name, ZE_VLBTABLE_NAME_LEN) != 0 ||
            CH_read_ulong(ch, &list[i].last_modified_count) != 0) {
            ZES_free(list);
            return ZE_NET_FAILURE;
        }
    }
    *out = list;
    return 0;
}

} // namespace

// The caller names the table in timestamp->table_name and gets the count in the same record. After
// the connection check, errors collect in rc instead of returning at once, so each of those paths
// leaves through ZES_connection_return.
int ZE_vlbtable_get_timestampW_API(ZE_CONNECTION r, ZE_VLBTABLE_TIMESTAMP* timestamp) {
    int rc = ZES_connection_ok(r);
    if (rc != 0)
        return rc;
    if (timestamp == nullptr)
        rc = ZE_INVALID_POINTER;
    else if (timestamp->table_name[0] == 0)
        rc = ZE_INVALID_PARAM_VALUE;
    else
        rc = vtServer(r);
    if (rc == 0)
        rc = vtSend(r, ZEL_CMD_VLBTableGetTimestamp, timestamp->table_name);
    // Read into a local first, so the caller's record keeps its old count on any failure.
    ULONG count = 0;
    if (rc == 0 && CH_read_ulong(r->channel, &count) != 0)
        rc = ZE_NET_FAILURE;
    if (rc == 0)
        timestamp->last_modified_count = count;
    return ZES_connection_return(r, rc, 1);
}

int ZE_vlbtable_get_timestamp_listW_API(ZE_CONNECTION r, ZE_VLBTABLE_TIMESTAMP** timestamps,
                                        LONG* num_timestamps) {
    int rc = ZES_connection_ok(r);
    if (rc != 0)
        return rc;
    rc = timestamps == nullptr || num_timestamps == nullptr ? static_cast<int>(ZE_INVALID_POINTER)
                                                            : vtServer(r);
    if (rc == 0)
        rc = vtSend(r, ZEL_CMD_VLBTableGetTimestampList, nullptr);
    LONG count = 0;
    // A negative count cannot describe a list and is treated like a broken reply.
    if (rc == 0 && (CH_read_long(r->channel, &count) != 0 || count < 0))
        rc = ZE_NET_FAILURE;
    ZE_VLBTABLE_TIMESTAMP* list = nullptr;
    if (rc == 0 && count > 0)
        rc = vtReadList(r->channel, count, &list);
    // With a count of 0 only *num_timestamps is written and *timestamps keeps its value, so
    // callers must go by the count. The outputs are cleared only for the two codes below;
    // ZE_INVALID_POINTER must not reach that branch, since one of the pointers is null then.
    if (rc == 0) {
        *num_timestamps = count;
        if (count > 0)
            *timestamps = list;
    } else if (rc == ZE_NET_FAILURE || rc == ZE_OUT_OF_CLMEM) {
        *timestamps = nullptr;
        *num_timestamps = 0;
    }
    return ZES_connection_return(r, rc, 1);
}

void ZE_vlbtable_free_timestamp_listW_API(ZE_VLBTABLE_TIMESTAMP* timestamps) {
    ZES_free(timestamps);
}

// ---- Narrow forms in the connection's code page --------------------------------------------

namespace {

// Gives a failed name conversion the same out-of-memory code that the wide calls return.
int vtNarrowCode(int rc) {
    return rc == ZE_INTERNAL_NOMEM ? static_cast<int>(ZE_OUT_OF_CLMEM) : rc;
}

} // namespace

int ZE_vlbtable_get_timestamp_API(ZE_CONNECTION r, ZE_VLBTABLE_TIMESTAMPA* timestamp) {
    int rc = ZES_connection_okA(r);
    if (rc != 0)
        return rc;
    if (timestamp == nullptr)
        return ZE_INVALID_POINTER;
    if (timestamp->table_name[0] == 0)
        return ZE_INVALID_PARAM_VALUE;
    if ((rc = vtServer(r)) != 0)
        return rc;
    // The narrow record is converted into this wide one, and only the count is copied back; the
    // caller's table_name stays as it was passed.
    ZE_VLBTABLE_TIMESTAMP wide;
    std::memset(&wide, 0, sizeof wide);
    rc = vtNarrowCode(ZES_toWChars(wide.table_name, timestamp->table_name, &r->converter,
                                   ZE_VLBTABLE_NAME_LEN, nullptr));
    if (rc == 0)
        rc = ZE_vlbtable_get_timestampW(r, &wide);
    if (rc == 0)
        timestamp->last_modified_count = wide.last_modified_count;
    return rc;
}

// Fetches the wide list, then converts it into a second allocation of the same count. Unlike the
// wide form it accepts a null num_timestamps. When the count is 0 it returns early and leaves
// *timestamps as it was.
int ZE_vlbtable_get_timestamp_list_API(ZE_CONNECTION r, ZE_VLBTABLE_TIMESTAMPA** timestamps,
                                       LONG* num_timestamps) {
    if (timestamps == nullptr)
        return ZE_INVALID_POINTER;
    ZE_VLBTABLE_TIMESTAMP* wide = nullptr;
    LONG count = 0;
    int rc = ZE_vlbtable_get_timestamp_listW(r, &wide, &count);
    if (num_timestamps != nullptr)
        *num_timestamps = count;
    if (rc != 0 || count <= 0)
        return rc;
    auto* list = static_cast<ZE_VLBTABLE_TIMESTAMPA*>(
        ZES_calloc(static_cast<size_t>(count), sizeof(ZE_VLBTABLE_TIMESTAMPA)));
    if (list == nullptr) {
        ZE_vlbtable_free_timestamp_listW(wide);
        if (num_timestamps != nullptr)
            *num_timestamps = 0;
        return ZE_OUT_OF_CLMEM;
    }
    // Stops at the first name that fails to convert; the whole narrow list is then dropped, so the
    // caller never receives part of one.
    for (LONG i = 0; i < count && rc == 0; ++i) {
        rc = vtNarrowCode(ZES_fromWChars(list[i].table_name, wide[i].table_name, &r->converter,
                                         ZE_VLBTABLE_NAME_LEN, nullptr));
        list[i].last_modified_count = wide[i].last_modified_count;
    }
    // The wide list is finished with here whether or not the conversion worked, so one release
    // serves both outcomes.
    ZE_vlbtable_free_timestamp_listW(wide);
    if (rc != 0) {
        ZES_free(list);
        *timestamps = nullptr;
        if (num_timestamps != nullptr)
            *num_timestamps = 0;
        return rc;
    }
    *timestamps = list;
    return 0;
}

// The narrow list is one plain allocation, as the wide one is.
void ZE_vlbtable_free_timestamp_list_API(ZE_VLBTABLE_TIMESTAMPA* timestamps) {
    ZE_vlbtable_free_timestamp_listW(reinterpret_cast<ZE_VLBTABLE_TIMESTAMP*>(timestamps));
}
