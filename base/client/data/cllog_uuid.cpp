// The rows of a table by UUID, through a stream: the server writes their
// row ids into a new temporary log file and answers its record with one bit
// per UUID that has no row.
#include <cstring>
#include <vector>

#include "cpgcnv.h"
#include "zelchanl.h"
#include "zelcommands.h"
#include "zeldatawire.h"
#include "zelerror.h"
#include "zellogapi.h"
#include "zelstream_int.h"
#include "zelwstr.h"

namespace {

enum { kRuUuidUnits = 40, kRuTableUnits = 226, kRuColumnUnits = 32 };

bool ruTooLong(const WCHAR* text, size_t units) {
    size_t n = 0;
    while (n < units && text[n] != 0)
        ++n;
    return n >= units;
}

} // namespace

int ZE_stream_query_rowid_by_uuidW_API(ZE_STREAM s, const WCHAR* table, const WCHAR* uuid_column,
                                       const WCHAR** uuid_array, LONG num_uuids,
                                       ULONG* not_found_bit_array, ZE_LOGINFO log_info) {
    int rc = ZES_stream_ok(s);
    if (rc != 0)
        return rc;
    ZES_stream_clear_error(s);
    if (num_uuids <= 0)
        return ZES_stream_leave(s, ZE_INVALID_PARAM_VALUE, 1);
    if (uuid_array == nullptr || table == nullptr || uuid_column == nullptr ||
        not_found_bit_array == nullptr)
        return ZES_stream_leave(s, ZE_INVALID_POINTER, 1);
    if (table[0] == 0 || ruTooLong(table, kRuTableUnits) || uuid_column[0] == 0 ||
        ruTooLong(uuid_column, kRuColumnUnits))
        return ZES_stream_leave(s, ZE_INVALID_PARAM_VALUE, 1);
    for (LONG i = 0; i < num_uuids; ++i) {
        if (uuid_array[i] == nullptr)
            return ZES_stream_leave(s, ZE_INVALID_POINTER, 1);
        if (uuid_array[i][0] == 0 || ruTooLong(uuid_array[i], kRuUuidUnits))
            return ZES_stream_leave(s, ZE_INVALID_PARAM_VALUE, 1);
    }
    if (!ZES_loginfo_is_ok(log_info))
        return ZES_stream_leave(s, ZE_INVALID_LOGINFO_OBJECT, 1);
    if (s->status >= STREAM_INITIALIZE)
        return ZES_stream_leave(s, ZE_STREAM_IN_PROGRESS, 1);
    if (s->connection->server_release.release <= 89999)
        return ZES_stream_leave(s, ZE_IOMGR_NOT_AVAILABLE, 1);
    ZES_CHANNEL* ch = s->connection->channel;
    bool ok = ZES_srvr_command(ch, ZEL_CMD_QueryRowidByUuid) == 0 &&
              CH_write_long(ch, s->id) == 0 && CH_write_string(ch, table) == 0 &&
              CH_write_string(ch, uuid_column) == 0 && CH_write_long(ch, num_uuids) == 0;
    for (LONG i = 0; ok && i < num_uuids; ++i)
        ok = CH_write_string(ch, uuid_array[i]) == 0;
    LONG status = 0;
    if (!ok || CH_read_long(ch, &status) != 0)
        return ZES_stream_leave(s, ZE_NET_FAILURE, 1);
    if (status != 0)
        return ZES_stream_leave(s, status, 1);
    _ZE_LogFile record;
    std::memset(&record, 0, sizeof record);
    if (CH_read_logfile(ch, &record) != 0)
        return ZES_stream_leave(s, ZE_NET_FAILURE, 1);
    record.logfile_name[ZE_LOGFILE_NAME_UNITS - 1] = 0;
    record.table_name[ZE_LOGFILE_NAME_UNITS - 1] = 0;
    std::memcpy(record.tag, "LoG", 4);
    const LONG words = (num_uuids + 31) / 32;
    std::memset(not_found_bit_array, 0, static_cast<size_t>(words) * sizeof(ULONG));
    for (LONG i = 0; i < words; ++i) {
        LONG word = 0;
        if (CH_read_long(ch, &word) != 0)
            return ZES_stream_leave(s, ZE_NET_FAILURE, 1);
        not_found_bit_array[i] = static_cast<ULONG>(word);
    }
    *log_info = record;
    return ZES_stream_leave(s, 0, 1);
}

int ZE_stream_query_rowid_by_uuid_API(ZE_STREAM s, const CHAR* table, const CHAR* uuid_column,
                                      const CHAR** uuid_array, LONG num_uuids,
                                      ULONG* not_found_bit_array, ZE_LOGINFO log_info) {
    int rc = ZES_stream_okA(s);
    if (rc != 0)
        return rc;
    if (num_uuids <= 0)
        return ZE_INVALID_PARAM_VALUE;
    if (table == nullptr || uuid_column == nullptr || uuid_array == nullptr)
        return ZE_INVALID_POINTER;
    // Each text with room for one character more than any accepted (the
    // wide call refuses it); the first that does not convert ends the call.
    ZesWideTexts wide_table, wide_column, uuids;
    rc = wide_table.widen(s->connection, &table, 1, kRuTableUnits + 1);
    if (rc == 0)
        rc = wide_column.widen(s->connection, &uuid_column, 1, kRuColumnUnits + 1);
    if (rc == 0)
        rc = uuids.widen(s->connection, uuid_array, num_uuids, kRuUuidUnits + 1);
    if (rc != 0)
        return rc;
    return ZE_stream_query_rowid_by_uuidW(s, wide_table.pointers[0], wide_column.pointers[0],
                                          uuids.pointers.data(), num_uuids, not_found_bit_array,
                                          log_info);
}
