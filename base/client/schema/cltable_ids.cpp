// Row-id ranges of a registered table: a program that numbers the rows it
// inserts itself reserves a range of the table's engine-kept row ids and
// gives back what it did not use.
#include "cltable.h"
#include "zelalloc.h"
#include "zelcommands.h"
#include "zelconninfo.h"
#include "zelerror.h"

namespace {

// The table name of the range calls: -65 when null, -66 when empty.
int idTable(const WCHAR* table) {
    if (table == nullptr)
        return ZE_INVALID_POINTER;
    return table[0] == 0 ? static_cast<int>(ZE_INVALID_PARAM_VALUE) : 0;
}

} // namespace

int ZE_table_get_idsW_API(ZE_CONNECTION r, const WCHAR* table, LONG num_ids, LONG* start_id,
                          LONG* id_count) {
    int rc = ztable::enter(r);
    if (rc != 0)
        return rc;
    rc = idTable(table);
    if (rc == 0 && num_ids <= 0)
        rc = ZE_INVALID_PARAM_VALUE;
    if (rc == 0 && (start_id == nullptr || id_count == nullptr))
        rc = ZE_INVALID_POINTER;
    if (rc == 0)
        rc = ztable::send(r, ZEL_CMD_RowIdsGetRangeByName, [&](ZES_CHANNEL* ch) {
            return CH_write_string(ch, table) == 0 && CH_write_long(ch, num_ids) == 0;
        });
    LONG first = 0, count = 0;
    if (rc == 0 && (CH_read_long(r->channel, &first) != 0 || CH_read_long(r->channel, &count) != 0))
        rc = ZE_NET_FAILURE;
    // The server never grants more than was asked, nor a range that wraps.
    if (rc == 0 && (count < 0 || count > num_ids || first < 0))
        rc = ZE_NET_FAILURE;
    if (rc == 0) {
        *start_id = first;
        *id_count = count;
    }
    return ZES_connection_return(r, rc, 1);
}

int ZE_table_return_idsW_API(ZE_CONNECTION r, const WCHAR* table, LONG start_id,
                             LONG ids_returned) {
    int rc = ztable::enter(r);
    if (rc != 0)
        return rc;
    rc = idTable(table);
    if (rc == 0 && (start_id < 0 || ids_returned <= 0))
        rc = ZE_INVALID_PARAM_VALUE;
    // The count goes before the first id, as the stream's return of unused
    // ids sends them.
    if (rc == 0)
        rc = ztable::send(r, ZEL_CMD_RowIdsReturnRangeByName, [&](ZES_CHANNEL* ch) {
            return CH_write_string(ch, table) == 0 && CH_write_long(ch, ids_returned) == 0 &&
                   CH_write_long(ch, start_id) == 0;
        });
    return ZES_connection_return(r, rc, 1);
}

void ZE_blob_free_API(ZE_BLOB_INFO* blob) {
    if (blob == nullptr)
        return;
    ZES_free(blob->blob_buffer);
    blob->blob_buffer = nullptr;
    blob->blob_length = 0;
}

void ZE_clob_freeW_API(ZE_CLOB_INFO* clob) {
    if (clob == nullptr)
        return;
    ZES_free(clob->clob_buffer);
    clob->clob_buffer = nullptr;
    clob->clob_length = 0;
}

void ZE_nclob_free_API(ZE_NCLOB_INFO* nclob) {
    if (nclob == nullptr)
        return;
    ZES_free(nclob->nclob_buffer);
    nclob->nclob_buffer = nullptr;
    nclob->nclob_length = 0;
}
