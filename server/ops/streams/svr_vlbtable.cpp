// Modification counts of the data model's tables: one table's by name, or
// every table's.
#include "svr_vlbtable.h"

#include <cstdlib>

#include "zelchanl.h"
#include "zeldb.h"
#include "zelerror.h"
#include "zelschema.h"

namespace {

// A name longer than the table of counts holds names no row can match.
enum : int { kTableNotFound = -37, kTooLong = -393 };

} // namespace

int SV_vlbtable_get_timestamp(srvr_info* handle) {
    ZES_CHANNEL* ch = handle->channel;
    WCHAR table[ZE_VLBTABLE_NAME_LEN] = {0};
    const int read = CH_read_string(ch, table, ZE_VLBTABLE_NAME_LEN);
    // An overlong name passes this check on purpose: it is answered below as an unknown table,
    // -37, without asking the database, while other read errors end the call as a network failure.
    if (read != 0 && read != kTooLong)
        return clntret(ch, ZE_NET_FAILURE);
    uint32_t count = 0;
    const int rc = read == kTooLong
                       ? kTableNotFound
                       : DB_vlbtable_get_timestamp(handle->dbConnection, table, &count);
    // The count is written only after a zero rc; a failed lookup sends no count.
    if (clntret(ch, rc) != 0 || rc != 0)
        return rc;
    return CH_write_ulong(ch, count) == 0 ? 0 : ZE_NET_FAILURE;
}

int SV_vlbtable_get_timestamp_list(srvr_info* handle) {
    ZES_CHANNEL* ch = handle->channel;
    DB_VLB_TIMESTAMP* list = nullptr;
    int count = 0;
    const int rc = DB_vlbtable_get_timestamp_list(handle->dbConnection, &list, &count);
    // Holds the list pointer by reference and frees it on every return below, early ones included;
    // a list still null is harmless to free.
    struct Free {
        DB_VLB_TIMESTAMP*& p;
        ~Free() { std::free(p); }
    } owned{list};
    if (clntret(ch, rc) != 0 || rc != 0)
        return rc;
    // The count goes ahead of the name and count pairs, so with 0 rows it is all that follows the
    // status.
    if (CH_write_long(ch, count) != 0)
        return ZE_NET_FAILURE;
    for (int i = 0; i < count; ++i)
        if (CH_write_string(ch, list[i].table_name) != 0 ||
            CH_write_ulong(ch, list[i].last_modified_count) != 0)
            return ZE_NET_FAILURE;
    return 0;
}
