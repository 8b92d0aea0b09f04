// One row of a registered table by its row id, through a stream: the server
// describes the columns and sends the row at once, out of band, so that the
// stream is fetching and the get calls read the row without a fetch. A
// stream whose rows go only to its log file (ZE_stream_set_logfile) gets the
// description alone: the row's id went to the log file, and the stream is
// finished.
#include <cstring>
#include <vector>

#include "cpgcnv.h"
#include "zelalloc.h"
#include "zelchanl.h"
#include "zelcommands.h"
#include "zeldatawire.h"
#include "zelerror.h"
#include "zelshape.h"
#include "zelstream_int.h"
#include "zelstrmbuf.h"
#include "zelwstr.h"

namespace {

enum { kFrMaxColumns = 256, kFrTableUnits = 226 };

// The row's value storage, the annotation and CAD records of shape columns
// whose layer keeps them, then the row itself.
int frReadRow(ZE_STREAM s) {
    STREAM_ROW& row = s->row;
    int rc = ZES_client_code(ZES_allocate_row_pointers(&row, 0));
    for (SHORT i = 0; rc == 0 && i < row.num_columns; ++i) {
        if (row.column_defs[i].zel_type != ZE_SHAPE_TYPE || row.shape_flags == nullptr)
            continue;
        ZE_SHAPE shape = static_cast<ZE_SHAPE>(row.value_storage[i]);
        if ((row.shape_flags[i] & ZE_EFLAG_ANNOTATION) && shape->anno == nullptr)
            rc = ZES_client_code(ZES_anno_create(&shape->anno));
        if (rc == 0 && (row.shape_flags[i] & ZE_EFLAG_CAD) && shape->cad == nullptr)
            rc = ZES_client_code(ZES_cad_create(&shape->cad));
    }
    if (rc != 0)
        return rc;
    rc = ZES_read_out_of_band_row(s->connection->channel, &row, 1);
    if (rc != 0 && rc != ZE_INTERNAL_NOMEM)
        return ZE_NET_FAILURE;
    return ZES_client_code(rc);
}

} // namespace

int ZE_stream_fetch_rowW_API(ZE_STREAM s, const WCHAR* table, LONG feature_id, SHORT num_attributes,
                             const WCHAR** columns) {
    int rc = ZES_stream_ok(s);
    if (rc != 0)
        return rc;
    ZES_stream_clear_error(s);
    if (feature_id <= 0 || num_attributes < 1 || num_attributes > kFrMaxColumns)
        return ZES_stream_leave(s, ZE_INVALID_PARAM_VALUE, 1);
    if (table == nullptr)
        return ZES_stream_leave(s, ZE_INVALID_POINTER, 1);
    if (table[0] == 0 || ZES_wstrlen(table) > kFrTableUnits)
        return ZES_stream_leave(s, ZE_INVALID_PARAM_VALUE, 1);
    if (columns == nullptr || columns[0] == nullptr)
        return ZES_stream_leave(s, ZE_INVALID_POINTER, 1);
    for (SHORT i = 0; i < num_attributes; ++i) {
        if (columns[i] == nullptr)
            return ZES_stream_leave(s, ZE_INVALID_POINTER, 1);
        if (columns[i][0] == 0)
            return ZES_stream_leave(s, ZE_INVALID_PARAM_VALUE, 1);
    }
    if (s->status >= STREAM_INITIALIZE)
        return ZES_stream_leave(s, ZE_STREAM_IN_PROGRESS, 1);
    ZES_CHANNEL* ch = s->connection->channel;
    bool ok = ZES_srvr_command(ch, ZEL_CMD_FetchRow) == 0 && CH_write_long(ch, s->id) == 0 &&
              CH_write_string(ch, table) == 0 && CH_write_long(ch, feature_id) == 0 &&
              CH_write_short(ch, num_attributes) == 0;
    for (SHORT i = 0; ok && i < num_attributes; ++i)
        ok = CH_write_dynamic_string(ch, columns[i]) == 0;
    LONG status = 0;
    if (!ok || CH_read_long(ch, &status) != 0)
        return ZES_stream_leave(s, ZE_NET_FAILURE, 1);
    if (status != 0)
        return ZES_stream_leave(s, status, 1);
    // The description (its shape columns' coordinate references included),
    // then the row unless it went only to the log file.
    rc = S_receive_query_results(s);
    if (rc == 0 && !s->logfile_only)
        rc = frReadRow(s);
    if (rc != 0) {
        ZES_stream_free_results(s);
        s->status = STREAM_INACTIVE;
        return ZES_stream_leave(s, rc, 1);
    }
    s->operation = STREAM_FETCH_ROW;
    s->status = s->logfile_only ? STREAM_FINISHED : STREAM_FETCH;
    return ZES_stream_leave(s, 0, 1);
}

int ZE_stream_fetch_row_API(ZE_STREAM s, const CHAR* table, LONG feature_id, SHORT num_attributes,
                            const CHAR** columns) {
    int rc = ZES_stream_okA(s);
    if (rc != 0)
        return rc;
    if (table == nullptr || columns == nullptr)
        return ZE_INVALID_POINTER;
    if (num_attributes < 1 || num_attributes > kFrMaxColumns)
        return ZE_INVALID_PARAM_VALUE;
    // The table with room for one character more than any accepted (the
    // wide call refuses it), then the columns.
    ZesWideTexts wide_table, names;
    rc = wide_table.widen(s->connection, &table, 1, kFrTableUnits + 1);
    if (rc == 0)
        rc = names.widen(s->connection, columns, num_attributes, ZE_MAX_COLUMN_LEN);
    if (rc != 0)
        return rc;
    return ZE_stream_fetch_rowW(s, wide_table.pointers[0], feature_id, num_attributes,
                                names.pointers.data());
}
