// Executing an edit stream's row: every column's value checked (bound
// variables read now, set values taken), engine-maintained row ids staged
// from a reserved range, then the row sent by one command or packed into
// the row buffer, which goes to the server when it is full, when the
// program flushes it, or when the stream is closed or freed. Rows and large
// values that do not fit a buffer follow it outside.
#include <cstring>

#include "clinsert_int.h"
#include "rasbnd_util.h"
#include "zelalloc.h"
#include "zelchanl.h"
#include "zelcommands.h"
#include "zelerror.h"
#include "zelfileapi.h"
#include "zelschemaapi.h"
#include "zelwstr.h"

namespace {

// Room of a text column's storage in UTF-16 units (see the row storage).
size_t exTextRoom(LONG size) {
    return 2 * static_cast<size_t>(size > 0 ? size : 0) + 2;
}

size_t exUnits(const WCHAR* t) {
    size_t n = 0;
    while (t[n] != 0)
        ++n;
    return n;
}

// The command with the stream id, or with value in its place when given,
// and the status the server answers: 0 with it, or -10.
int exCommand(ZE_STREAM s, LONG opcode, LONG* status, const LONG* value = nullptr) {
    ZES_CHANNEL* ch = s->connection->channel;
    if (ZES_srvr_command(ch, opcode) != 0 ||
        CH_write_long(ch, value != nullptr ? *value : s->id) != 0 || CH_read_long(ch, status) != 0)
        return ZE_NET_FAILURE;
    return 0;
}

int exGetMoreRowids(ZE_STREAM s) {
    ZES_CHANNEL* ch = s->connection->channel;
    LONG status = 0;
    if (exCommand(s, ZEL_CMD_RowIdsGetRange, &status, &s->rowid_registration) != 0)
        return ZE_NET_FAILURE;
    if (status != 0)
        return status;
    ULONG first = 0;
    LONG count = 0;
    if (CH_read_ulong(ch, &first) != 0 || CH_read_long(ch, &count) != 0 || count < 0)
        return ZE_NET_FAILURE;
    s->next_rowid = first;
    s->rowids_left = count;
    return 0;
}

// The next reserved row id into the column's storage (a range reserved
// first when none is left).
int exStageRowid(ZE_STREAM s, SHORT col) {
    if (s->rowids_left == 0) {
        int rc = exGetMoreRowids(s);
        if (rc != 0)
            return rc;
        if (s->rowids_left == 0)
            return 0;
    }
    void* st = s->row.value_storage[col];
    switch (s->row.column_defs[col].zel_type) {
    case ZE_INT16_TYPE:
        *static_cast<SHORT*>(st) = static_cast<SHORT>(s->next_rowid & 0xffff);
        break;
    case ZE_INT64_TYPE:
        *static_cast<ZE_INT64*>(st) = static_cast<ZE_INT64>(s->next_rowid);
        break;
    default:
        *static_cast<LONG*>(st) = static_cast<LONG>(s->next_rowid);
        break;
    }
    if (s->bind_info[col].state == ZE_BIND_NONE)
        s->bind_info[col].state = ZE_BIND_TOUCHED;
    s->row.indicators[col] = ZE_IND_PRESENT;
    s->row.values[col] = st;
    --s->rowids_left;
    ++s->next_rowid;
    return 0;
}

// A bound large value (record of length and bytes): its checks; length 0
// makes the row's value NULL.
int exCheckBoundLarge(ZE_STREAM s, SHORT col, const ZE_BLOB_INFO* v) {
    const ZE_COLUMN_DEFW& def = s->row.column_defs[col];
    if (v->blob_buffer == nullptr || v->blob_length < 0 ||
        (def.zel_type == ZE_NCLOB_TYPE && v->blob_length % 2 != 0))
        return ZE_INVALID_COLUMN_VALUE;
    const LONG most = s->connection->max_blob_size;
    if ((most > 0 && v->blob_length > most) ||
        (def.zel_type != ZE_BLOB_TYPE && def.size > 0 && v->blob_length > def.size))
        return ZE_BLOB_SIZE_EXCEEDED;
    if (def.zel_type == ZE_CLOB_TYPE && s->connection->server_release.release <= 92006)
        return ZE_SERVER_NOT_SUPPORTED;
    if (v->blob_length == 0) {
        s->row.indicators[col] = ZE_IND_NULL;
        s->row.values[col] = nullptr;
    }
    return 0;
}

// The present value of a bound column: checks and the conversions into the
// column's storage.
int exBoundValue(ZE_STREAM s, SHORT col, const ZES_COLUMN_BIND& b) {
    const ZE_COLUMN_DEFW& def = s->row.column_defs[col];
    void* st = s->row.value_storage[col];
    ZES_CPGCNV* cnv = &s->connection->converter;
    const LONG type = def.zel_type;
    if (s->connection->unicode_only && (type == ZE_CLOB_TYPE || type == ZE_NCLOB_TYPE)) {
        // A UTF-16 string.
        const WCHAR* text = static_cast<const WCHAR*>(b.data);
        size_t n = exUnits(text);
        if (def.size > 0 && n > static_cast<size_t>(def.size))
            return ZE_INVALID_COLUMN_VALUE;
        return ZES_store_large_value(s, col, static_cast<LONG>(2 * n), text);
    }
    switch (type) {
    case ZE_STRING_TYPE:
        if (b.narrow) {
            const CHAR* text = static_cast<const CHAR*>(b.data);
            if (def.size > 0 && std::strlen(text) > static_cast<size_t>(def.size))
                return ZE_INVALID_COLUMN_VALUE;
            int rc = ZES_cpgcnv_toWChars(cnv, static_cast<WCHAR*>(st),
                                         static_cast<int>(exTextRoom(def.size)), text, -1, nullptr);
            if (rc != 0)
                return ZES_client_code(rc);
            s->row.values[col] = st;
            return 0;
        }
        [[fallthrough]];
    case ZE_NSTRING_TYPE:
        if (def.size > 0 &&
            exUnits(static_cast<const WCHAR*>(b.data)) > static_cast<size_t>(def.size))
            return ZE_INVALID_COLUMN_VALUE;
        return 0;
    case ZE_UUID_TYPE:
        if (b.narrow) {
            const CHAR* text = static_cast<const CHAR*>(b.data);
            WCHAR* out = static_cast<WCHAR*>(st);
            size_t n = 0;
            for (; n < 39 && text[n] != 0; ++n)
                out[n] = static_cast<unsigned char>(text[n]);
            out[n] = 0;
            s->row.values[col] = st;
        }
        return 0;
    case ZE_CLOB_TYPE:
        if (b.narrow) {
            const ZE_CLOB_INFOA* v = static_cast<const ZE_CLOB_INFOA*>(b.data);
            if (v->clob_buffer == nullptr || v->clob_length < 0)
                return ZE_INVALID_COLUMN_VALUE;
            std::vector<WCHAR> wide;
            int n = 0;
            try {
                wide.assign(2 * static_cast<size_t>(v->clob_length) + 2, 0);
            } catch (...) {
                return ZE_OUT_OF_CLMEM;
            }
            int rc = ZES_cpgcnv_toWChars(cnv, wide.data(), static_cast<int>(wide.size()),
                                         v->clob_buffer, v->clob_length, &n);
            if (rc != 0)
                return ZES_client_code(rc);
            if (n == 0) {
                s->row.indicators[col] = ZE_IND_NULL;
                s->row.values[col] = nullptr;
                return 0;
            }
            return ZES_store_large_value(s, col, 2 * static_cast<LONG>(exUnits(wide.data())),
                                         wide.data());
        }
        [[fallthrough]];
    case ZE_BLOB_TYPE:
    case ZE_NCLOB_TYPE:
        return exCheckBoundLarge(s, col, static_cast<const ZE_BLOB_INFO*>(b.data));
    case ZE_XML_TYPE: {
        const ZE_XMLDOC* d = static_cast<const ZE_XMLDOC*>(b.data);
        return d->length < 0 || (d->length > 0 && d->data == nullptr) ? ZE_INVALID_COLUMN_VALUE : 0;
    }
    case ZE_RASTER_TYPE:
        return s->buffered_write ? static_cast<int>(ZE_INVALID_STREAM_TYPE)
                                 : RasterOperation_check(s);
    case ZE_SHAPE_TYPE: {
        // The caller's shape as it is now, compressed into the column's
        // storage, which the row sends.
        int rc = ZES_process_input_shape(s, col, static_cast<const _ZE_ShapeRecord*>(b.data));
        if (rc == 0)
            s->row.values[col] = st;
        return rc;
    }
    default:
        return 0;
    }
}

// Step 1 of an execution: every column's value in the row.
int exPrepareRow(ZE_STREAM s, LONG opcode) {
    STREAM_ROW& row = s->row;
    for (SHORT i = 0; i < row.num_columns; ++i) {
        const ZES_COLUMN_BIND& b = s->bind_info[i];
        const bool engine_id =
            row.column_defs[i].row_id_type == ZE_REGISTRATION_ROW_ID_COLUMN_TYPE_ZEL;
        int rc = 0;
        if (b.state == ZE_BIND_TOUCHED)
            continue;
        if (b.state == ZE_BIND_NONE) {
            rc = opcode == ZEL_CMD_ExecuteInsertTable && engine_id ? exStageRowid(s, i)
                                                                   : ZE_COLUMN_NOT_BOUND;
        } else {
            const SHORT ind = *b.indicator;
            if (ind != ZE_IND_NULL && ind != ZE_IND_PRESENT)
                return ZE_INVALID_INDICATOR;
            row.indicators[i] = ind;
            row.values[i] = b.data;
            if (ind == ZE_IND_NULL) {
                row.values[i] = nullptr;
                if (opcode == ZEL_CMD_ExecuteInsertTable && engine_id)
                    rc = exStageRowid(s, i);
            } else if (b.data == nullptr) {
                rc = ZE_INVALID_POINTER;
            } else {
                rc = exBoundValue(s, i, b);
            }
        }
        if (rc != 0)
            return rc;
    }
    return 0;
}

// Step 3: the large values made for this execution are released; values
// set by value are consumed, bindings stay.
void exCleanUp(ZE_STREAM s) {
    STREAM_ROW& row = s->row;
    for (SHORT i = 0; i < row.num_columns; ++i) {
        if (ZES_is_large_type(row.column_defs[i].zel_type))
            ZES_release_large_value(s, i);
        ZES_COLUMN_BIND& b = s->bind_info[i];
        if (b.state == ZE_BIND_TOUCHED) {
            b.state = ZE_BIND_NONE;
            row.indicators[i] = ZE_IND_NULL;
            row.values[i] = row.value_storage[i];
        }
    }
}

// From first on, every present large value of the row as a length and a
// direct large object.
int exWriteBlobs(ZE_STREAM s, SHORT first) {
    ZES_CHANNEL* ch = s->connection->channel;
    const STREAM_ROW& row = s->row;
    for (SHORT i = first; i < row.num_columns; ++i) {
        if (!ZES_is_large_type(row.column_defs[i].zel_type) || row.indicators[i] != ZE_IND_PRESENT)
            continue;
        const ZE_BLOB_INFO* v = static_cast<const ZE_BLOB_INFO*>(row.values[i]);
        if (CH_write_long(ch, v->blob_length) != 0)
            return ZE_NET_FAILURE;
        int rc = ZES_write_direct_blob(ch, v);
        if (rc != 0)
            return rc == -1 ? static_cast<int>(ZE_NET_FAILURE) : ZES_client_code(rc);
    }
    return CH_flush(ch) != 0 ? static_cast<int>(ZE_NET_FAILURE) : 0;
}

// After a failed transfer the server still answers one status: read, so
// that the channel stays in step.
void exDrainStatus(ZE_STREAM s) {
    LONG status = 0;
    (void)CH_read_long(s->connection->channel, &status);
}

LONG exBufferedOpcode(ZE_STREAM s) {
    switch (s->operation) {
    case STREAM_UPDATE_ROW:
        return ZEL_CMD_ExecuteUpdateRow;
    case STREAM_SSA_OPERATION:
        return ZEL_CMD_SsaExecute;
    default:
        return ZEL_CMD_ExecuteInsertTable;
    }
}

// Sends what the row buffer holds: the command with the stream id, the
// interim status (a non-zero one empties the buffer and is returned), then
// the buffer, which is emptied. 0 or -10, with the interim status.
int exSendBuffer(ZE_STREAM s, LONG opcode, LONG* status) {
    SB_BUFFER b = ZES_stream_row_buffer(s);
    if (exCommand(s, opcode, status) != 0)
        return ZE_NET_FAILURE;
    int rc = *status == 0 ? SB_send_buffer(s->connection->channel, b) : 0;
    SB_reset(b);
    return rc != 0 ? static_cast<int>(ZE_NET_FAILURE) : 0;
}

// The buffer sent by the kind's execution command: 0, -10 or the interim
// status.
int exSendRows(ZE_STREAM s) {
    LONG status = 0;
    int rc = exSendBuffer(s, exBufferedOpcode(s), &status);
    return rc != 0 ? rc : status;
}

int exWriteBufferedRow(ZE_STREAM s, bool flush) {
    SB_BUFFER b = ZES_stream_row_buffer(s);
    if (b == nullptr)
        return ZE_OUT_OF_CLMEM;
    int rc = 0;
    if (flush && (rc = exSendRows(s)) != 0)
        return rc;
    rc = SB_put_row(&s->row, 0, b);
    if (rc == SB_ROW_HAS_BLOBS) {
        const STREAM_ROW& row = s->row;
        for (SHORT i = 0; i < row.num_columns; ++i) {
            if (!ZES_is_large_type(row.column_defs[i].zel_type) ||
                row.indicators[i] != ZE_IND_PRESENT)
                continue;
            const ZE_BLOB_INFO* v = static_cast<const ZE_BLOB_INFO*>(row.values[i]);
            int put = SB_put_blob(v->blob_length, v->blob_buffer, i, SB_BLOB_LAST, b);
            if (put == 0)
                continue;
            if (put != SB_BUFFER_FULL)
                return ZES_client_code(put);
            // The buffer goes with the row; the large values from here on
            // follow it.
            if ((rc = exSendRows(s)) != 0)
                return rc;
            rc = exWriteBlobs(s, i);
            if (rc != 0)
                exDrainStatus(s);
            return rc;
        }
        return 0;
    }
    if (rc == SB_OUT_OF_BAND) {
        if ((rc = exSendRows(s)) != 0)
            return rc;
        rc = ZES_write_out_of_band_row(s->connection->channel, &s->row);
        if (rc == SB_ROW_HAS_BLOBS)
            rc = exWriteBlobs(s, 0);
        return rc;
    }
    if (rc == SB_BUFFER_FULL)
        return flush ? -1 : exWriteBufferedRow(s, true);
    return rc;
}

// One command for the row: the opcode, the stream id, the parameters of
// update-table and set-row streams, the row, its large values.
int exSendRow(ZE_STREAM s, LONG opcode) {
    ZES_CHANNEL* ch = s->connection->channel;
    int rc = 0;
    if (s->operation == STREAM_UPDATE_TABLE || s->operation == STREAM_SET_ROW) {
        // Refused parameters send nothing.
        rc = S_send_parameter_info(s, opcode);
        if (rc != 0)
            return rc;
    } else if (ZES_srvr_command(ch, opcode) != 0 || CH_write_long(ch, s->id) != 0) {
        return ZE_NET_FAILURE;
    }
    // A raster value travels after the row (the raster exchange): in the
    // row it is an empty band list.
    STREAM_ROW& row = s->row;
    ZES_ROW_BANDLIST none{};
    std::vector<SHORT> rasters;
    for (SHORT i = 0; i < row.num_columns; ++i)
        if (row.column_defs[i].zel_type == ZE_RASTER_TYPE && row.indicators[i] == ZE_IND_PRESENT)
            rasters.push_back(i);
    std::vector<void*> values;
    for (SHORT i : rasters) {
        values.push_back(row.values[i]);
        row.values[i] = &none;
    }
    rc = ZES_write_out_of_band_row(ch, &row);
    for (size_t k = 0; k < rasters.size(); ++k)
        row.values[rasters[k]] = values[k];
    if (rc == SB_ROW_HAS_BLOBS) {
        rc = exWriteBlobs(s, 0);
        if (rc != 0)
            exDrainStatus(s);
    }
    return rc;
}

} // namespace

int S_execute_insert_update(ZE_STREAM s, LONG opcode) {
    int rc = exPrepareRow(s, opcode);
    const ULONG kind = s->operation;
    const bool buffered =
        s->buffered_write &&
        (kind == STREAM_INSERT_ROW || kind == STREAM_UPDATE_ROW || kind == STREAM_SSA_OPERATION);
    if (rc == 0 && kind == STREAM_UPDATE_ROW) {
        const SHORT last = static_cast<SHORT>(s->row.num_columns - 1);
        const void* id = last >= 0 ? s->row.values[last] : nullptr;
        if (id == nullptr || s->row.indicators[last] != ZE_IND_PRESENT ||
            *static_cast<const LONG*>(id) <= 0)
            rc = ZE_INVALID_PARAM_VALUE;
    }
    if (s->file_info != nullptr) {
        // A flat-file stream writes the row as a record of its file.
        if (rc == 0)
            rc = ZES_stream_write_row_to_file(s);
        exCleanUp(s);
        return rc;
    }
    if (rc == 0)
        rc = buffered ? exWriteBufferedRow(s, false) : exSendRow(s, opcode);
    // The raster of the row follows it, before its status.
    if (rc == 0 && !buffered && ZES_raster_present(&s->row))
        rc = RasterOperation_run(s);
    exCleanUp(s);
    if (rc != 0 || buffered)
        return rc;
    LONG status = 0;
    if (CH_read_long(s->connection->channel, &status) != 0)
        return ZE_NET_FAILURE;
    if (kind == STREAM_SET_ROW && status == ZE_NO_ROWS_UPDATED)
        return ZE_ROW_NOT_FOUND;
    return status;
}

int S_execute_edit(ZE_STREAM s) {
    switch (s->operation) {
    case STREAM_INSERT_ROW:
        return S_execute_insert_update(s, ZEL_CMD_ExecuteInsertTable);
    case STREAM_UPDATE_ROW:
        return S_execute_insert_update(s, ZEL_CMD_ExecuteUpdateRow);
    case STREAM_UPDATE_TABLE:
    case STREAM_SET_ROW:
        return S_execute_insert_update(s, ZEL_CMD_ExecuteUpdateTable);
    case STREAM_DELETE_TABLE:
        return S_execute_delete_table(s);
    case STREAM_SSA_OPERATION:
        return S_execute_ssa_operation(s);
    default:
        return ZE_SERVER_NOT_SUPPORTED;
    }
}

int S_execute_delete_table(ZE_STREAM s) {
    if (s->connection->server_release.release <= 89999)
        return ZE_SERVER_NOT_SUPPORTED;
    // Refused parameters send nothing.
    int rc = S_send_parameter_info(s, ZEL_CMD_ExecuteDeleteTable);
    if (rc != 0)
        return rc;
    LONG status = 0;
    if (CH_read_long(s->connection->channel, &status) != 0)
        return ZE_NET_FAILURE;
    return status;
}

int S_flush_buffered_writes(ZE_STREAM s) {
    LONG status = 0;
    if (exSendBuffer(s, ZEL_CMD_FlushBufferedWrites, &status) != 0 ||
        CH_read_long(s->connection->channel, &status) != 0)
        return ZE_NET_FAILURE;
    return status;
}

void S_release_edit(ZE_STREAM s) {
    ZES_free(s->edit);
    s->edit = nullptr;
}
