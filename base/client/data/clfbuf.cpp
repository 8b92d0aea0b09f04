// Fetching: rows taken one at a time from the row buffer the server sends
// on NextBuffer (a row too large for a buffer comes out of band after it),
// the copying of the current row into the caller's bound variables, and the
// get call of each column type. Large values stay with the server or in
// the buffer until a get call asks for them (SendBlob when they are not in
// the buffer).
//
// The fetch path allocates nothing per row: values land in the storage
// made at execution, texts for narrow callers in the stream's work area.
#include <cstring>
#include <utility>
#include <vector>

#include <zlib.h>

#include "rasbnd_util.h"
#include "shapegeom.h"
#include "zelalloc.h"
#include "zelchanl.h"
#include "zelcommands.h"
#include "zelerror.h"
#include "zelfileapi.h"
#include "zelrasterapi.h"
#include "zelshapeapi.h"
#include "zelshapewire.h"
#include "zelstream_int.h"
#include "zelwstr.h"

namespace {

bool zfIsLob(LONG type) {
    return type == ZE_BLOB_TYPE || type == ZE_CLOB_TYPE || type == ZE_NCLOB_TYPE;
}

bool zfUnicodeOnly(ZE_STREAM s) {
    return s->connection->unicode_only != 0;
}

LONG zfType(ZE_STREAM s, SHORT column) {
    return s->row.column_defs[column].zel_type;
}

// Characters a text column holds (its size, at least one).
size_t zfTextUnits(ZE_STREAM s, SHORT column) {
    LONG size = s->row.column_defs[column].size;
    return static_cast<size_t>(size > 0 ? size : 1);
}

void zfReturnBuffers(ZE_STREAM s) {
    ZES_pool_buffer_put(s->connection, &s->row_buffer);
    ZES_pool_buffer_put(s->connection, &s->raster_buffer);
}

// A received row is whole: every indicator is one the row buffer writes,
// and every present value has its storage.
int zfCheckRow(ZE_STREAM s) {
    for (SHORT i = 0; i < s->row.num_columns; ++i) {
        SHORT ind = s->row.indicators[i];
        LONG type = zfType(s, i);
        bool known = ind == ZE_IND_NULL || ind == ZE_IND_PRESENT ||
                     (ind == ZE_IND_NO_FEATURE && type == ZE_SHAPE_TYPE);
        if (!known)
            return ZE_NET_FAILURE;
        if (ind == ZE_IND_PRESENT && !zfIsLob(type) && s->row.values[i] == nullptr)
            return ZE_NET_FAILURE;
    }
    return 0;
}

// The checks every get call starts with (column 0-based): 0, or the code.
int S_validate_get_params(ZE_STREAM s, SHORT column, LONG type, const void* output) {
    ZES_stream_clear_error(s);
    if (output == nullptr)
        return ZE_INVALID_POINTER;
    if (s->status != STREAM_FETCH)
        return ZE_OUT_OF_SEQUENCE;
    if (column < 0 || column >= s->row.num_columns)
        return ZE_INVALID_PARAM_VALUE;
    LONG have = zfType(s, column);
    bool match = have == type;
    if (!match && type == ZE_STRING_TYPE && zfUnicodeOnly(s))
        match = have == ZE_NSTRING_TYPE || have == ZE_CLOB_TYPE || have == ZE_NCLOB_TYPE;
    if (!match)
        return ZE_WRONG_COLUMN_TYPE;
    ZES_COLUMN_BIND& bind = s->bind_info[column];
    if (bind.state == ZE_BIND_BOUND)
        return ZE_BIND_TYPE_MISMATCH;
    if (bind.state == ZE_BIND_NONE)
        bind.state = ZE_BIND_TOUCHED;
    if (s->row.indicators[column] == ZE_IND_NULL)
        return ZE_NULL_VALUE;
    return 0;
}

// A get of a column value: the checks, then copy(value) for a present one.
template <class Copy> int zfGet(ZE_STREAM s, SHORT column, LONG type, void* out, Copy copy) {
    int rc = ZES_stream_ok(s);
    if (rc != 0)
        return rc;
    rc = S_validate_get_params(s, static_cast<SHORT>(column - 1), type, out);
    if (rc == 0)
        rc = copy(s->row.values[column - 1]);
    return ZES_stream_leave(s, rc, 1);
}

// A get of a value copied as it is.
template <class T> int zfGetScalar(ZE_STREAM s, SHORT column, LONG type, T* out) {
    return zfGet(s, column, type, out, [&](const void* p) {
        std::memcpy(out, p, sizeof *out);
        return 0;
    });
}

// UTF-16 text into the code page, capacity bytes.
int zfNarrow(ZE_STREAM s, const WCHAR* text, CHAR* out, size_t capacity) {
    int rc = ZES_cpgcnv_fromWChars(&s->connection->converter, out, static_cast<int>(capacity), text,
                                   -1, nullptr);
    return ZES_client_code(rc);
}

// Frees what S_extract_blob allocated for a caller that gave no buffer.
void zfDropBlob(ZE_BLOB_INFO* info, bool caller_buffer) {
    if (!caller_buffer) {
        ZES_free(info->blob_buffer);
        info->blob_buffer = nullptr;
    }
    info->blob_length = 0;
}

// A character large value as a terminated UTF-16 text into out (a text of
// at most units characters and its terminator); the column is taken.
int zfLobAsString(ZE_STREAM s, SHORT column, WCHAR* out, size_t units) {
    if (s->row.indicators[column] == ZE_IND_TAKEN)
        return ZE_OUT_OF_SEQUENCE;
    ZE_BLOB_INFO tmp{0, nullptr};
    int rc = S_extract_blob(s, column, &tmp, 0);
    if (rc != 0)
        return rc;
    size_t n = static_cast<size_t>(tmp.blob_length) / sizeof(WCHAR);
    if (units != 0 && n > units)
        n = units;
    if (n > 0)
        std::memcpy(out, tmp.blob_buffer, n * sizeof(WCHAR));
    out[n] = 0;
    ZES_free(tmp.blob_buffer);
    s->row.indicators[column] = ZE_IND_TAKEN;
    return 0;
}

int S_stream_bind_output_column(ZE_STREAM s, SHORT column, void* data, SHORT* indicator) {
    if (data == nullptr || indicator == nullptr)
        return ZE_INVALID_POINTER;
    if (s->status != STREAM_INITIALIZE && s->status != STREAM_EXECUTE)
        return ZE_OUT_OF_SEQUENCE;
    switch (s->operation) {
    case STREAM_FILE_QUERY:
    case STREAM_LAYER_QUERY:
    case STREAM_LOG_QUERY:
    case STREAM_SSA_OPERATION:
    case STREAM_PREPARE_SQL:
    case STREAM_PREDEFINED_QUERY:
        break;
    default:
        return ZE_INVALID_STREAM_TYPE;
    }
    if (column < 1 || column > s->row.num_columns || s->bind_info == nullptr)
        return ZE_INVALID_PARAM_VALUE;
    if (zfType(s, column - 1) == ZE_SHAPE_TYPE && !static_cast<ZE_SHAPE>(data)->active)
        return ZE_INVALID_SHAPE_OBJECT;
    ZES_COLUMN_BIND& b = s->bind_info[column - 1];
    b.state = ZE_BIND_BOUND;
    b.data = data;
    b.indicator = indicator;
    return 0;
}

// The column's reference into a shape of the feature (none: nothing to do).
int zfTakeCoordRef(ZE_SHAPE shape, SG_COORDREF ref) {
    if (shape == nullptr)
        return 0;
    if (shape->coordref == nullptr && SgCoordRefCreate(&shape->coordref) != 0)
        return ZE_OUT_OF_CLMEM;
    const int rc = SgCoordRefDuplicate(ref, shape->coordref);
    return rc != 0 ? ZES_map_shape_error_to_client(rc) : 0;
}

// The feature of a shape column into target: its points rebuilt from the
// compressed feature, its annotation and CAD data as the feature carries
// them, and the column's coordinate reference. A row without feature bytes
// of its own (indicator 3: the feature of the row before, as a join of a
// layer's table gives it) takes the feature the column kept; a column that
// kept none gives a nil shape.
int S_extract_feature(ZE_STREAM s, SHORT c, ZE_SHAPE target) {
    const _ZE_ShapeRecord* value = static_cast<const _ZE_ShapeRecord*>(s->row.values[c]);
    if (value == nullptr || value->comp == nullptr)
        return ZES_client_code(ZE_shape_make_nil_API(target));
    const LONG size = ZES_get_compressed_buffer_size(value);
    if (size < 8 || size > value->comp_size)
        return ZE_BAD_COMPRESSED_FEATURE;
    // A target whose buffer holds the feature (a shape the caller keeps from
    // row to row) takes its bytes in place.
    const LONG flags = s->row.shape_flags != nullptr ? s->row.shape_flags[c] : 0;
    int rc = ZES_comp_feature_alloc_by_size(target, flags, size);
    if (rc != 0)
        return ZES_client_code(rc);
    std::memcpy(target->comp, value->comp, static_cast<size_t>(size));
    target->fid = value->fid;
    target->numofpts = value->numofpts;
    target->entity = value->entity;
    // The column's annotation text travels beside the feature.
    // The buffer's own parts say what the feature carries: the target may be
    // a fresh shape without annotation or CAD records of its own.
    const unsigned char parts = target->comp[5];
    const bool anno = (parts & 4) != 0;
    if (anno && target->anno == nullptr)
        rc = ZES_anno_create(&target->anno);
    else if (!anno && target->anno != nullptr) {
        ZES_anno_free(target->anno);
        target->anno = nullptr;
    }
    const bool cad = (parts & 8) != 0;
    if (rc == 0 && cad && target->cad == nullptr)
        rc = ZES_cad_create(&target->cad);
    else if (!cad && target->cad != nullptr)
        target->cad->length = 0;
    // A layer raised to high precision keeps the features stored before the
    // raise on its former grid: the column's basic reference moves them onto
    // the layer's own.
    SG_COORDREF basic = nullptr;
    if (s->precision_flags != nullptr && (s->precision_flags[c] & ZE_LAYER_PRECISION_MIXED) != 0 &&
        s->basic_coordrefs != nullptr && s->coordrefs != nullptr)
        basic = s->basic_coordrefs[c];
    if (rc == 0)
        rc = ZES_feature_uncompress_mixed_sized(0, target, size, basic,
                                                basic != nullptr ? s->coordrefs[c] : nullptr);
    if (rc != 0)
        return ZES_client_code(rc);
    if (anno && value->anno != nullptr)
        std::memcpy(target->anno->text, value->anno->text, sizeof target->anno->text);
    else if (anno)
        target->anno->text[0] = 0;
    // The shape and its annotation's two shapes carry the column's reference.
    SG_COORDREF ref = s->coordrefs != nullptr ? s->coordrefs[c] : nullptr;
    if (ref != nullptr) {
        rc = zfTakeCoordRef(target, ref);
        if (rc == 0 && target->anno != nullptr) {
            rc = zfTakeCoordRef(target->anno->leader_line, ref);
            if (rc == 0)
                rc = zfTakeCoordRef(target->anno->placement, ref);
        }
        if (rc != 0)
            return rc;
    }
    return target->entity >= 1000 ? static_cast<int>(ZE_INVALID_SHAPE) : 0;
}

// The feature of a shape column into target, projected into the stream's
// output coordinate reference when it has one.
int zfShapeOut(ZE_STREAM s, SHORT c, ZE_SHAPE target) {
    if (s->output_coordref == nullptr)
        return S_extract_feature(s, c, target);
    SG_COORDREF column = s->coordrefs != nullptr ? s->coordrefs[c] : nullptr;
    if (s->project_work == nullptr) {
        int rc = ZES_client_code(ZES_shape_create(column, &s->project_work));
        if (rc != 0)
            return rc;
    }
    int rc = S_extract_feature(s, c, s->project_work);
    if (rc == 0)
        rc = ZE_shape_change_coordref_API(s->project_work, s->output_coordref, s->output_geogtran,
                                          target);
    return rc;
}

int S_extract_xml(ZE_STREAM s, SHORT c, ZE_XMLDOC* out);

// Out of line: the fetch's loop over the columns, which finds none bound
// in most streams, stays without its frame.
[[gnu::noinline]] int zfCopyBound(ZE_STREAM s, SHORT i) {
    ZES_COLUMN_BIND& b = s->bind_info[i];
    const LONG type = zfType(s, i);
    if (s->row.indicators[i] == ZE_IND_NULL) {
        *b.indicator = ZE_IND_NULL;
        return 0;
    }
    *b.indicator = ZE_IND_PRESENT;
    const void* v = s->row.values[i];
    switch (type) {
    case ZE_INT16_TYPE:
        std::memcpy(b.data, v, sizeof(SHORT));
        return 0;
    case ZE_INT32_TYPE:
    case ZE_FLOAT32_TYPE:
        std::memcpy(b.data, v, 4);
        return 0;
    case ZE_FLOAT64_TYPE:
    case ZE_INT64_TYPE:
        std::memcpy(b.data, v, 8);
        return 0;
    case ZE_STRING_TYPE:
        if (b.narrow)
            return zfNarrow(s, static_cast<const WCHAR*>(v), static_cast<CHAR*>(b.data),
                            zfTextUnits(s, i) + 1);
        ZES_wstrcpy(static_cast<WCHAR*>(b.data), static_cast<const WCHAR*>(v));
        return 0;
    case ZE_NSTRING_TYPE:
        ZES_wstrcpy(static_cast<WCHAR*>(b.data), static_cast<const WCHAR*>(v));
        return 0;
    case ZE_DATE_TYPE:
        std::memcpy(b.data, v, sizeof(struct tm));
        return 0;
    case ZE_UUID_TYPE:
        if (b.narrow)
            return zfNarrow(s, static_cast<const WCHAR*>(v), static_cast<CHAR*>(b.data),
                            ZE_UUID_TEXT_LEN + 1);
        std::memcpy(b.data, v, ZE_UUID_TEXT_LEN * sizeof(WCHAR));
        static_cast<WCHAR*>(b.data)[ZE_UUID_TEXT_LEN] = 0;
        return 0;
    case ZE_BLOB_TYPE:
    case ZE_CLOB_TYPE:
    case ZE_NCLOB_TYPE: {
        if ((type == ZE_CLOB_TYPE || type == ZE_NCLOB_TYPE) && zfUnicodeOnly(s)) {
            int rc = zfLobAsString(s, i, static_cast<WCHAR*>(b.data), 0);
            if (rc == 0 && s->row.indicators[i] == ZE_IND_NULL)
                *b.indicator = ZE_IND_NULL;
            if (rc == 0 && static_cast<WCHAR*>(b.data)[0] == 0)
                *b.indicator = ZE_IND_NULL;
            return rc;
        }
        auto* info = static_cast<ZE_BLOB_INFO*>(b.data);
        int rc = S_extract_blob(s, i, info, b.narrow);
        if (rc == 0 && info->blob_length == 0)
            *b.indicator = ZE_IND_NULL;
        return rc;
    }
    case ZE_SHAPE_TYPE:
        return zfShapeOut(s, i, static_cast<ZE_SHAPE>(b.data));
    case ZE_RASTER_TYPE:
        return ZES_stream_raster_value(s, i, static_cast<ZE_RASTERATTR*>(b.data));
    case ZE_XML_TYPE:
        return S_extract_xml(s, i, static_cast<ZE_XMLDOC*>(b.data));
    default:
        return ZE_INVALID_STREAM_TYPE;
    }
}

} // namespace

// ---- Fetching -------------------------------------------------------------------------

int S_set_fetch_by_reference_columns(ZE_STREAM s) {
    if (s->bind_info == nullptr)
        return 0;
    for (SHORT i = 0; i < s->row.num_columns; ++i) {
        if (s->bind_info[i].state != ZE_BIND_BOUND)
            continue;
        int rc = zfCopyBound(s, i);
        if (rc != 0)
            return rc;
    }
    return 0;
}

namespace {

// The rows of a server-side plug-in carry, before each row, every shape
// column's reference flags and, when they say so, the reference: in the
// buffer, or on the channel before a row that comes outside a buffer.
[[gnu::noinline]] int zfReadSsaCoordrefs(ZE_STREAM s, SB_BUFFER b) {
    ZES_CHANNEL* ch = s->connection->channel;
    for (SHORT c = 0; c < s->row.num_columns; ++c) {
        if (s->row.column_defs[c].zel_type != ZE_SHAPE_TYPE)
            continue;
        if (s->coordrefs[c] == nullptr && SgCoordRefCreate(&s->coordrefs[c]) != 0)
            return ZE_OUT_OF_CLMEM;
        LONG flags = 0;
        int rc = 0;
        if (SB_is_out_of_band(b)) {
            rc = CH_read_long(ch, &flags) != 0 ? static_cast<int>(ZE_NET_FAILURE) : 0;
            if (rc == 0 && (static_cast<ULONG>(flags) & 0x10000000u) != 0)
                rc = CH_read_coordref(ch, s->coordrefs[c]) != 0 ? static_cast<int>(ZE_NET_FAILURE)
                                                                : 0;
        } else {
            rc = SB_get_coordref(&flags, s->coordrefs[c], b);
            if (rc != 0 && rc != ZE_INTERNAL_NOMEM)
                rc = ZE_NET_FAILURE;
        }
        if (rc == 0 && (static_cast<ULONG>(flags) & 0x10000000u) != 0)
            rc = ZES_rebuild_transmitted_coordsys(s->coordrefs[c]);
        if (rc != 0)
            return ZES_client_code(rc);
    }
    return 0;
}

// (The test in line: most streams' rows carry none.)
inline int zfSsaCoordrefs(ZE_STREAM s, SB_BUFFER b) {
    if ((s->operation != STREAM_SSA_OPERATION && !s->ssa_filter_set) || s->coordrefs == nullptr)
        return 0;
    return zfReadSsaCoordrefs(s, b);
}

} // namespace

namespace {

// The server's answer to NextBuffer into b; a row too large for a buffer
// that follows it is read into row's storage.
int zfReceiveBuffer(ZE_STREAM s, SB_BUFFER b, STREAM_ROW* row, int* row_rc) {
    ZES_CHANNEL* ch = s->connection->channel;
    *row_rc = 0;
    SB_reset(b);
    int rc = ZES_client_code(SB_receive_buffer(ch, b));
    // An out-of-band buffer carries exactly the one row that follows.
    if (rc == 0 && SB_is_out_of_band(b) && !SB_is_empty(b))
        rc = ZE_NET_FAILURE;
    if (rc == 0 && SB_is_empty(b) && !SB_is_out_of_band(b))
        rc = ZE_FINISHED;
    if (rc == 0 && SB_is_out_of_band(b)) {
        int r = zfSsaCoordrefs(s, b);
        if (r != 0) {
            *row_rc = r;
            return rc;
        }
        r = ZES_read_out_of_band_row(ch, row, 1);
        if (r != 0 && r != ZE_INTERNAL_NOMEM)
            r = ZE_NET_FAILURE;
        *row_rc = ZES_client_code(r);
    }
    return rc;
}

void zfFreeAheadRow(ZE_STREAM s) {
    if (s->ahead_row.indicators != nullptr)
        ZES_free_row_pointers(&s->ahead_row);
    ZES_free(s->ahead_row.masks);
    s->ahead_row = STREAM_ROW{};
}

// Storage for a row too large for a buffer read ahead: the stream's
// columns (borrowed) with values and masks of its own.
int zfAheadRow(ZE_STREAM s) {
    if (s->ahead_row.indicators != nullptr)
        return 0;
    STREAM_ROW& r = s->ahead_row;
    r.num_columns = s->row.num_columns;
    r.column_defs = s->row.column_defs;
    r.shape_flags = s->row.shape_flags;
    if (s->row.num_masks > 0) {
        r.masks =
            static_cast<LONG*>(ZES_calloc(static_cast<size_t>(s->row.num_masks), sizeof(LONG)));
        if (r.masks == nullptr)
            return ZE_OUT_OF_CLMEM;
        r.num_masks = s->row.num_masks;
    }
    return ZES_client_code(ZES_allocate_row_pointers(&r, 0));
}

// The answer to the NextBuffer asked for ahead (a reply the connection
// reads later), into the stream's ahead buffer.
int zfReadAhead(ZE_CONNECTION, void* subject) {
    ZE_STREAM s = static_cast<ZE_STREAM>(subject);
    SB_BUFFER b = s->ahead_buffer->row;
    int row_rc = 0;
    // The stream's row is the program's current row: a row that comes out
    // of band goes to storage of its own. Without it the row is still read
    // off the channel (into the stream's row, which the failure then ends).
    const int own = zfAheadRow(s);
    s->ahead_rc = zfReceiveBuffer(s, b, own == 0 ? &s->ahead_row : &s->row, &row_rc);
    s->ahead_row_rc = own != 0 && SB_is_out_of_band(b) ? own : row_rc;
    s->ahead = ZS_AHEAD_READ;
    return 0;
}

void zfSettleAhead(ZE_STREAM s) {
    if (s->ahead != ZS_AHEAD_ASKED)
        return;
    ZES_read_pending_replies(s->connection);
    // Unread (the channel failed before it): nothing of it is kept.
    if (s->ahead == ZS_AHEAD_ASKED)
        s->ahead = ZS_AHEAD_NONE;
}

// Whether the buffer after b may be asked for now, while b's rows are
// handed out: a table or log-file query over a channel that buffers what it
// sends, b a full buffer that is not the last, and no column whose values
// the server sends for the current row on demand (large values, rasters,
// XML documents, annotation and CAD records) nor a plug-in's filter, since
// the server's current row moves on with the next buffer.
bool zfMayReadAhead(ZE_STREAM s, SB_BUFFER b) {
    if ((s->operation != STREAM_LAYER_QUERY && s->operation != STREAM_LOG_QUERY) ||
        s->ssa_filter_set || s->file_info != nullptr || s->ahead != ZS_AHEAD_NONE ||
        SB_is_out_of_band(b) || SB_is_empty(b) || SB_is_last(b) ||
        !CH_is_socket_type(s->connection->channel))
        return false;
    for (SHORT i = 0; i < s->row.num_columns; ++i) {
        const LONG type = zfType(s, i);
        if (zfIsLob(type) || type == ZE_RASTER_TYPE || type == ZE_XML_TYPE)
            return false;
        if (type == ZE_SHAPE_TYPE && s->row.shape_flags != nullptr &&
            (s->row.shape_flags[i] & (ZE_EFLAG_ANNOTATION | ZE_EFLAG_CAD)) != 0)
            return false;
    }
    return true;
}

// Asks for the buffer after b and leaves its answer to the connection; a
// failure to ask leaves the stream fetching as before (the next buffer is
// asked for when b is spent), a failed write breaks the channel.
void zfAskAhead(ZE_STREAM s, SB_BUFFER b) {
    if (!zfMayReadAhead(s, b))
        return;
    ZE_CONNECTION c = s->connection;
    if (s->ahead_buffer == nullptr &&
        ZES_pool_buffer_get(c, ZE_POOL_WANT_READ_ROW, &s->spec, &s->ahead_buffer) != 0)
        return;
    if (s->ahead_buffer == nullptr || s->ahead_buffer->row == nullptr)
        return;
    ZES_CHANNEL* ch = c->channel;
    if (ZES_srvr_command(ch, ZEL_CMD_NextBuffer) != 0 || CH_write_long(ch, s->id) != 0) {
        CH_mark_broken(ch);
        return;
    }
    s->ahead = ZS_AHEAD_ASKED;
    if (ZES_defer_reply(c, zfReadAhead, s) != 0) {
        zfReadAhead(c, s);
        return;
    }
    // Sent now, so that the server works on it while b is read.
    if (CH_flush(ch) != 0)
        CH_mark_broken(ch);
}

// The buffer read ahead becomes the stream's row buffer; a row that came
// out of band with it becomes the stream's row. Its results.
int zfTakeAhead(ZE_STREAM s, int* row_rc) {
    zfSettleAhead(s);
    if (s->ahead != ZS_AHEAD_READ) {
        *row_rc = 0;
        return ZE_NET_FAILURE;
    }
    s->ahead = ZS_AHEAD_NONE;
    std::swap(s->row_buffer, s->ahead_buffer);
    *row_rc = s->ahead_row_rc;
    SB_BUFFER b = ZES_stream_row_buffer(s);
    if (s->ahead_rc == 0 && SB_is_out_of_band(b) && s->ahead_row.indicators != nullptr) {
        std::swap(s->row.indicators, s->ahead_row.indicators);
        std::swap(s->row.values, s->ahead_row.values);
        std::swap(s->row.value_storage, s->ahead_row.value_storage);
        for (SHORT i = 0; i < s->row.num_masks && i < s->ahead_row.num_masks; ++i)
            s->row.masks[i] = s->ahead_row.masks[i];
    }
    return s->ahead_rc;
}

} // namespace

void ZES_stream_drop_ahead(ZE_STREAM s) {
    zfSettleAhead(s);
    s->ahead = ZS_AHEAD_NONE;
    if (s->ahead_buffer != nullptr)
        ZES_pool_buffer_put(s->connection, &s->ahead_buffer);
    zfFreeAheadRow(s);
}

int ZES_stream_receive_buffer(ZE_STREAM s, SB_BUFFER b, int* row_rc) {
    return zfReceiveBuffer(s, b, &s->row, row_rc);
}

int S_fetch_row(ZE_STREAM s) {
    // A layer or log query that is fetching holds its row buffer for reading
    // since its execution (a buffer read ahead comes from the pool for
    // reading too); the others, and a query's first fetch, ask for it.
    const bool reading = s->status == STREAM_FETCH && s->row_buffer != nullptr &&
                         (s->operation == STREAM_LAYER_QUERY || s->operation == STREAM_LOG_QUERY);
    int rc = reading ? 0 : ZES_client_code(ZES_stream_get_buffers(s, SB_READ_BUFFER));
    if (rc != 0)
        return rc;
    SB_BUFFER b = ZES_stream_row_buffer(s);
    ZES_CHANNEL* ch = s->connection->channel;
    int row_rc = 0;
    bool arrived = false;
    if (s->prefetched != ZS_FIRST_BUFFER_NONE) {
        // The first buffer was asked for with the execution.
        ZES_stream_settle_first_buffer(s);
        rc = s->prefetched == ZS_FIRST_BUFFER_READ ? s->prefetch_rc : ZE_NET_FAILURE;
        row_rc = s->prefetch_row_rc;
        s->prefetched = ZS_FIRST_BUFFER_NONE;
        arrived = true;
    } else if (SB_is_empty(b)) {
        arrived = true;
        if (s->ahead != ZS_AHEAD_NONE) {
            rc = zfTakeAhead(s, &row_rc);
            b = ZES_stream_row_buffer(s);
        } else if (SB_is_last(b)) {
            rc = ZE_FINISHED;
        } else if (ZES_srvr_command(ch, ZEL_CMD_NextBuffer) != 0 || CH_write_long(ch, s->id) != 0) {
            rc = ZE_NET_FAILURE;
        } else {
            rc = ZES_stream_receive_buffer(s, b, &row_rc);
        }
    }
    if (rc == ZE_FINISHED) {
        ZES_stream_drop_ahead(s);
        zfReturnBuffers(s);
    }
    if (rc != 0)
        return rc;
    // A buffer just in: the next one is asked for before its rows are read.
    if (arrived)
        zfAskAhead(s, b);
    if (SB_is_out_of_band(b)) {
        // Its one row was read with it; the next fetch asks for the next
        // buffer.
        rc = row_rc;
        if (rc == 0)
            SB_reset(b);
    } else {
        rc = zfSsaCoordrefs(s, b);
        if (rc == 0)
            rc = SB_get_row(b, &s->row);
        if (rc != 0 && rc != ZE_INTERNAL_NOMEM)
            rc = ZE_NET_FAILURE;
        rc = ZES_client_code(rc);
    }
    if (rc == 0)
        rc = zfCheckRow(s);
    if (rc != 0) {
        SB_reset(b);
        return rc;
    }
    // A raster query of the previous row ends with it.
    if (s->raster_buffer != nullptr) {
        RasterQuery_free(s->raster_buffer);
        RB_reset(static_cast<ZelRasterBuffer*>(s->raster_buffer->raster));
    }
    s->raster_ready = 0;
    return S_set_fetch_by_reference_columns(s);
}

int ZE_stream_fetch_API(ZE_STREAM s) {
    int rc = ZES_stream_ok(s);
    if (rc != 0)
        return rc;
    ZES_stream_clear_error(s);
    if (s->status != STREAM_EXECUTE && s->status != STREAM_FETCH)
        return ZES_stream_leave(s, ZE_OUT_OF_SEQUENCE, 1);
    switch (s->operation) {
    case STREAM_INSERT_ROW:
    case STREAM_UPDATE_ROW:
    case STREAM_UPDATE_TABLE:
        rc = ZE_INVALID_STREAM_TYPE;
        break;
    case STREAM_FILE_QUERY:
        rc = ZES_stream_read_row_from_file(s);
        break;
    case STREAM_PREPARE_SQL:
    case STREAM_PREDEFINED_QUERY:
        rc = s->row.num_columns > 0 ? S_fetch_row(s) : static_cast<int>(ZE_NOT_A_SELECT);
        break;
    case STREAM_LAYER_QUERY:
    case STREAM_LOG_QUERY:
    case STREAM_SSA_OPERATION:
        rc = S_fetch_row(s);
        break;
    default:
        rc = ZE_INVALID_STREAM;
        break;
    }
    s->status = rc == 0 ? STREAM_FETCH : STREAM_FINISHED;
    return ZES_stream_leave(s, rc, 1);
}

// ---- Large values ---------------------------------------------------------------------

namespace {

// A large value of a row read from a flat file: the bytes its record held
// (UTF-16 text for the character kinds; a narrow character value in the
// connection's code page), into the caller's buffer of capacity bytes or a
// new one.
int zfFileLob(ZE_STREAM s, SHORT column, ZE_BLOB_INFO* info, int narrow, bool caller_buffer,
              LONG capacity) {
    const auto* held = static_cast<const ZE_BLOB_INFO*>(s->row.values[column]);
    const LONG length = held != nullptr && held->blob_buffer != nullptr ? held->blob_length : 0;
    if (!caller_buffer)
        info->blob_length = 0;
    if (length <= 0) {
        info->blob_length = 0;
        s->row.indicators[column] = ZE_IND_NULL;
        return 0;
    }
    std::vector<char> bytes(held->blob_buffer, held->blob_buffer + length);
    if (narrow && zfType(s, column) != ZE_BLOB_TYPE) {
        std::vector<WCHAR> units(static_cast<size_t>(length) / sizeof(WCHAR) + 1, 0);
        std::memcpy(units.data(), held->blob_buffer, static_cast<size_t>(length) & ~size_t{1});
        bytes.assign(static_cast<size_t>(length) * 2 + 4, 0);
        int out = 0;
        const int rc = ZES_cpgcnv_fromWChars(&s->connection->converter, bytes.data(),
                                             static_cast<int>(bytes.size()), units.data(),
                                             static_cast<int>(units.size() - 1), &out);
        if (rc != 0)
            return ZES_client_code(rc);
        bytes.resize(static_cast<size_t>(out));
    }
    const LONG n = static_cast<LONG>(bytes.size());
    if (caller_buffer) {
        if (n > capacity)
            return ZE_STRING_TOO_SMALL;
    } else {
        info->blob_buffer = static_cast<CHAR*>(ZES_malloc(static_cast<size_t>(n > 0 ? n : 1)));
        if (info->blob_buffer == nullptr)
            return ZE_OUT_OF_CLMEM;
    }
    std::memcpy(info->blob_buffer, bytes.data(), static_cast<size_t>(n));
    info->blob_length = n;
    return 0;
}

} // namespace

int S_extract_blob(ZE_STREAM s, SHORT column, ZE_BLOB_INFO* info, int narrow) {
    const bool caller_buffer = info->blob_buffer != nullptr;
    const LONG capacity = caller_buffer ? info->blob_length : 0;
    if (s->file_info != nullptr)
        return zfFileLob(s, column, info, narrow, caller_buffer, capacity);
    if (!caller_buffer)
        info->blob_length = 0;
    int rc = SB_BLOB_NOT_IN_BUFFER;
    SB_BUFFER b = ZES_stream_row_buffer(s);
    if (s->operation != STREAM_FETCH_ROW && b != nullptr)
        rc = SB_get_blob(b, &s->row, column, info);
    if (rc == SB_BLOB_NOT_IN_BUFFER) {
        ZES_CHANNEL* ch = s->connection->channel;
        if (ZES_srvr_command(ch, ZEL_CMD_SendBlob) != 0 || CH_write_long(ch, s->id) != 0 ||
            CH_write_short(ch, column) != 0)
            rc = ZE_NET_FAILURE;
        else
            rc = ZES_read_direct_blob(ch, caller_buffer ? 1 : 0, capacity, 0, -1, info);
    }
    if (rc != 0) {
        zfDropBlob(info, caller_buffer);
        return ZES_client_code(rc);
    }
    if (info->blob_length == 0) {
        zfDropBlob(info, caller_buffer);
        s->row.indicators[column] = ZE_IND_NULL;
        return 0;
    }
    const LONG type = zfType(s, column);
    auto* units = reinterpret_cast<WCHAR*>(info->blob_buffer);
    const int count = info->blob_length / static_cast<int>(sizeof(WCHAR));
    if (type == ZE_NCLOB_TYPE) {
        ZES_wstr_from_storage(units, count);
    } else if (type == ZE_CLOB_TYPE && s->connection->server_release.release >= 92007) {
        ZES_wstr_from_storage(units, count);
        if (narrow) {
            // The code-page form, at most as long as the UTF-16 one (the
            // text work area holds the UTF-16 copy while it is converted).
            rc = ZES_stream_text_work(s, static_cast<size_t>(count) + 1);
            if (rc == 0) {
                std::memcpy(s->text_work, units, static_cast<size_t>(count) * sizeof(WCHAR));
                s->text_work[count] = 0;
                int out = 0;
                rc = ZES_cpgcnv_fromWChars(&s->connection->converter, info->blob_buffer,
                                           info->blob_length, s->text_work, count, &out);
                info->blob_length = out;
            }
            if (rc != 0) {
                zfDropBlob(info, caller_buffer);
                return ZES_client_code(rc);
            }
        }
    } else if (type == ZE_CLOB_TYPE && !narrow) {
        // Older servers send the code-page text.
        const size_t room = static_cast<size_t>(info->blob_length) + 1;
        WCHAR* wide = static_cast<WCHAR*>(ZES_calloc(room, sizeof(WCHAR)));
        int out = 0;
        rc = wide == nullptr
                 ? ZE_OUT_OF_CLMEM
                 : ZES_cpgcnv_toWChars(&s->connection->converter, wide, static_cast<int>(room),
                                       info->blob_buffer, info->blob_length, &out);
        const LONG bytes = out * static_cast<LONG>(sizeof(WCHAR));
        if (rc == 0 && caller_buffer && bytes > capacity)
            rc = ZE_STRING_TOO_SMALL;
        if (rc != 0) {
            ZES_free(wide);
            zfDropBlob(info, caller_buffer);
            return ZES_client_code(rc);
        }
        if (caller_buffer) {
            std::memcpy(info->blob_buffer, wide, static_cast<size_t>(bytes));
            ZES_free(wide);
        } else {
            ZES_free(info->blob_buffer);
            info->blob_buffer = reinterpret_cast<CHAR*>(wide);
        }
        info->blob_length = bytes;
    }
    return 0;
}

namespace {

// The three large-value gets: the checks, the value once per row.
int zfGetLob(ZE_STREAM s, SHORT column, LONG type, ZE_BLOB_INFO* info) {
    int rc = ZES_stream_ok(s);
    if (rc != 0)
        return rc;
    const SHORT c = static_cast<SHORT>(column - 1);
    rc = S_validate_get_params(s, c, type, info);
    if (rc == 0 && s->row.indicators[c] == ZE_IND_TAKEN)
        rc = ZE_OUT_OF_SEQUENCE;
    if (rc == 0)
        rc = S_extract_blob(s, c, info, 0);
    if (rc == 0 && info->blob_length == 0)
        rc = ZE_NULL_VALUE;
    if (rc == 0)
        s->row.indicators[c] = ZE_IND_TAKEN;
    return ZES_stream_leave(s, rc, 1);
}

// A text column's UTF-16 value (a character large value too when the
// connection takes every text as a string) into out of units characters
// (0: the column's size) and its terminator.
int zfStringW(ZE_STREAM s, SHORT c, WCHAR* out) {
    const LONG type = zfType(s, c);
    if (type == ZE_CLOB_TYPE || type == ZE_NCLOB_TYPE)
        return zfLobAsString(s, c, out, 0);
    ZES_wstrcpy(out, static_cast<const WCHAR*>(s->row.values[c]));
    return 0;
}

} // namespace

// ---- Get calls ------------------------------------------------------------------------

int ZE_stream_get_smallint_API(ZE_STREAM s, SHORT column, SHORT* v) {
    return zfGetScalar(s, column, ZE_INT16_TYPE, v);
}
int ZE_stream_get_integer_API(ZE_STREAM s, SHORT column, LONG* v) {
    return zfGetScalar(s, column, ZE_INT32_TYPE, v);
}
int ZE_stream_get_int64_API(ZE_STREAM s, SHORT column, ZE_INT64* v) {
    return zfGetScalar(s, column, ZE_INT64_TYPE, v);
}
int ZE_stream_get_float_API(ZE_STREAM s, SHORT column, FLOAT* v) {
    return zfGetScalar(s, column, ZE_FLOAT32_TYPE, v);
}
int ZE_stream_get_double_API(ZE_STREAM s, SHORT column, LFLOAT* v) {
    return zfGetScalar(s, column, ZE_FLOAT64_TYPE, v);
}
int ZE_stream_get_date_API(ZE_STREAM s, SHORT column, struct tm* v) {
    return zfGetScalar(s, column, ZE_DATE_TYPE, v);
}
int ZE_stream_get_nstring_API(ZE_STREAM s, SHORT column, WCHAR* v) {
    return zfGet(s, column, ZE_NSTRING_TYPE, v, [&](const void* p) {
        ZES_wstrcpy(v, static_cast<const WCHAR*>(p));
        return 0;
    });
}
int ZE_stream_get_uuidW_API(ZE_STREAM s, SHORT column, WCHAR* v) {
    return zfGet(s, column, ZE_UUID_TYPE, v, [&](const void* p) {
        std::memcpy(v, p, ZE_UUID_TEXT_LEN * sizeof(WCHAR));
        v[ZE_UUID_TEXT_LEN] = 0;
        return 0;
    });
}

int ZE_stream_get_shape_API(ZE_STREAM s, SHORT column, ZE_SHAPE shape) {
    int rc = ZES_stream_ok(s);
    if (rc != 0)
        return rc;
    if (shape == nullptr || !shape->active)
        return ZES_stream_leave(s, ZE_INVALID_SHAPE_OBJECT, 1);
    rc = S_validate_get_params(s, static_cast<SHORT>(column - 1), ZE_SHAPE_TYPE, shape);
    if (rc == 0)
        rc = zfShapeOut(s, static_cast<SHORT>(column - 1), shape);
    return ZES_stream_leave(s, rc, 1);
}

int ZE_stream_get_stringW_API(ZE_STREAM s, SHORT column, WCHAR* v) {
    int rc = ZES_stream_ok(s);
    if (rc != 0)
        return rc;
    rc = S_validate_get_params(s, static_cast<SHORT>(column - 1), ZE_STRING_TYPE, v);
    if (rc == 0)
        rc = zfStringW(s, static_cast<SHORT>(column - 1), v);
    return ZES_stream_leave(s, rc, 1);
}

int ZE_stream_get_dynamic_string_API(ZE_STREAM s, SHORT column, WCHAR** v) {
    int rc = ZES_stream_ok(s);
    if (rc != 0)
        return rc;
    const SHORT c = static_cast<SHORT>(column - 1);
    rc = S_validate_get_params(s, c, ZE_STRING_TYPE, v);
    if (rc != 0)
        return ZES_stream_leave(s, rc, 1);
    *v = nullptr;
    const LONG type = zfType(s, c);
    if (type == ZE_CLOB_TYPE || type == ZE_NCLOB_TYPE) {
        if (s->row.indicators[c] == ZE_IND_TAKEN)
            return ZES_stream_leave(s, ZE_OUT_OF_SEQUENCE, 1);
        ZE_BLOB_INFO tmp{0, nullptr};
        rc = S_extract_blob(s, c, &tmp, 0);
        if (rc == 0 && tmp.blob_length > 0) {
            // The value's own buffer, grown by its terminator.
            const size_t n = static_cast<size_t>(tmp.blob_length) / sizeof(WCHAR);
            WCHAR* w = static_cast<WCHAR*>(
                ZES_realloc(tmp.blob_buffer, static_cast<size_t>(tmp.blob_length) + 2));
            if (w == nullptr) {
                ZES_free(tmp.blob_buffer);
                rc = ZE_OUT_OF_CLMEM;
            } else {
                w[n] = 0;
                *v = w;
            }
        }
        if (rc == 0)
            s->row.indicators[c] = ZE_IND_TAKEN;
        return ZES_stream_leave(s, rc, 1);
    }
    const size_t units = zfTextUnits(s, c) + 1;
    WCHAR* w = static_cast<WCHAR*>(ZES_calloc(units, sizeof(WCHAR)));
    if (w == nullptr)
        return ZES_stream_leave(s, ZE_OUT_OF_CLMEM, 1);
    ZES_wstrncpy(w, static_cast<const WCHAR*>(s->row.values[c]), units - 1);
    w[units - 1] = 0;
    *v = w;
    return ZES_stream_leave(s, 0, 1);
}

void ZE_stream_free_dynamic_string_API(WCHAR* v) {
    ZES_free(v);
}

int ZE_stream_get_blob_API(ZE_STREAM s, SHORT column, ZE_BLOB_INFO* blob) {
    return zfGetLob(s, column, ZE_BLOB_TYPE, blob);
}

namespace {

// A fetched XML value (the prefix with the document's length, then the
// document, or the zlib stream of a compressed one) into the caller's
// document.
int S_extract_xml(ZE_STREAM s, SHORT c, ZE_XMLDOC* out) {
    const ZE_XMLDOC* v = static_cast<const ZE_XMLDOC*>(s->row.values[c]);
    const unsigned char* data = v != nullptr ? v->data : nullptr;
    // The received bytes: the prefix and what follows it.
    const LONG have = v != nullptr ? v->length : 0;
    LONG length = 0;
    // The prefix's leading varLONG: the document's length.
    if (data == nullptr || have < 8 ||
        ZES_decode_varLONG_bounded(data, data + 5, &length) == nullptr || length < 0)
        return ZE_INVALID_COLUMN_VALUE;
    const bool plain = (data[5] & 0x02) != 0;
    if (plain && length > have - 8)
        return ZE_INVALID_COLUMN_VALUE;
    if (out->capacity < length || (out->data == nullptr && length > 0)) {
        auto* grown = static_cast<unsigned char*>(
            out->capacity > 0 ? ZES_realloc(out->data, static_cast<size_t>(length))
                              : ZES_malloc(static_cast<size_t>(length)));
        if (grown == nullptr)
            return ZE_OUT_OF_CLMEM;
        out->data = grown;
        out->capacity = length;
    }
    out->length = length;
    out->xml_id = v->xml_id;
    if (length == 0)
        return 0;
    if (plain) {
        std::memcpy(out->data, data + 8, static_cast<size_t>(length));
        return 0;
    }
    z_stream z{};
    if (inflateInit(&z) != Z_OK)
        return ZE_OUT_OF_CLMEM;
    z.next_in = const_cast<unsigned char*>(data + 8);
    z.avail_in = static_cast<uInt>(have - 8);
    z.next_out = out->data;
    z.avail_out = static_cast<uInt>(length);
    const int zrc = inflate(&z, Z_FINISH);
    const bool whole = zrc == Z_STREAM_END && z.total_out == static_cast<uLong>(length);
    inflateEnd(&z);
    if (!whole) {
        out->length = 0;
        return ZE_INVALID_COLUMN_VALUE;
    }
    return 0;
}

} // namespace

int ZE_stream_get_xml_API(ZE_STREAM s, SHORT column, ZE_XMLDOC* xml_val) {
    int rc = ZES_stream_ok(s);
    if (rc != 0)
        return rc;
    const SHORT c = static_cast<SHORT>(column - 1);
    rc = S_validate_get_params(s, c, ZE_XML_TYPE, xml_val);
    if (rc == 0)
        rc = S_extract_xml(s, c, xml_val);
    return ZES_stream_leave(s, rc, 1);
}

namespace {

// A character large value through the byte form: the record's length and
// buffer go in and come back.
template <class Info>
int zfGetTextLob(ZE_STREAM s, SHORT column, LONG type, Info* out, LONG Info::*length,
                 WCHAR* Info::*buffer) {
    if (out == nullptr)
        return zfGetLob(s, column, type, nullptr);
    ZE_BLOB_INFO info{out->*length, reinterpret_cast<CHAR*>(out->*buffer)};
    int rc = zfGetLob(s, column, type, &info);
    out->*length = info.blob_length;
    out->*buffer = reinterpret_cast<WCHAR*>(info.blob_buffer);
    return rc;
}

} // namespace

int ZE_stream_get_clobW_API(ZE_STREAM s, SHORT column, ZE_CLOB_INFO* clob) {
    return zfGetTextLob(s, column, ZE_CLOB_TYPE, clob, &ZE_CLOB_INFO::clob_length,
                        &ZE_CLOB_INFO::clob_buffer);
}

int ZE_stream_get_nclob_API(ZE_STREAM s, SHORT column, ZE_NCLOB_INFO* nclob) {
    return zfGetTextLob(s, column, ZE_NCLOB_TYPE, nclob, &ZE_NCLOB_INFO::nclob_length,
                        &ZE_NCLOB_INFO::nclob_buffer);
}

// ---- Result description, bindings, masks ----------------------------------------------

namespace {

// A stream with a prepared query that has result columns: 0, -113 or -112.
int zfHasResults(ZE_STREAM s) {
    if (s->status < STREAM_INITIALIZE)
        return ZE_OUT_OF_SEQUENCE;
    return s->operation == STREAM_NONE || s->row.num_columns == 0 ? ZE_NOT_A_SELECT : 0;
}

} // namespace

int ZE_stream_num_result_columns_API(ZE_STREAM s, SHORT* num_columns) {
    int rc = ZES_stream_ok(s);
    if (rc != 0)
        return rc;
    if (num_columns == nullptr)
        return ZES_stream_leave(s, ZE_INVALID_POINTER, 1);
    *num_columns = 0;
    rc = zfHasResults(s);
    if (rc != 0)
        return ZES_stream_leave(s, rc, 1);
    *num_columns = s->row.num_columns;
    return ZES_stream_leave(s, 0, 1);
}

int ZE_stream_describe_columnW_API(ZE_STREAM s, SHORT column, ZE_COLUMN_DEFW* def) {
    int rc = ZES_stream_ok(s);
    if (rc != 0)
        return rc;
    if (def == nullptr)
        return ZES_stream_leave(s, ZE_INVALID_POINTER, 1);
    rc = zfHasResults(s);
    if (rc != 0)
        return ZES_stream_leave(s, rc, 1);
    if (column < 1 || column > s->row.num_columns)
        return ZES_stream_leave(s, ZE_INVALID_PARAM_VALUE, 1);
    *def = s->row.column_defs[column - 1];
    def->column_name[ZE_MAX_COLUMN_LEN - 1] = 0;
    if (zfUnicodeOnly(s) && (def->zel_type == ZE_CLOB_TYPE || def->zel_type == ZE_NSTRING_TYPE ||
                             def->zel_type == ZE_NCLOB_TYPE))
        def->zel_type = ZE_STRING_TYPE;
    return ZES_stream_leave(s, 0, 1);
}

int ZE_stream_bind_output_columnW_API(ZE_STREAM s, SHORT column, void* data, SHORT* indicator) {
    int rc = ZES_stream_ok(s);
    if (rc != 0)
        return rc;
    ZES_stream_clear_error(s);
    rc = S_stream_bind_output_column(s, column, data, indicator);
    if (rc == 0)
        s->bind_info[column - 1].narrow = 0;
    return ZES_stream_leave(s, rc, 1);
}

int ZE_stream_get_spatial_masks_API(ZE_STREAM s, LONG* masks) {
    int rc = ZES_stream_ok(s);
    if (rc != 0)
        return rc;
    if (masks == nullptr)
        return ZES_stream_leave(s, ZE_INVALID_POINTER, 1);
    if (s->status != STREAM_FETCH)
        return ZES_stream_leave(s, ZE_OUT_OF_SEQUENCE, 1);
    if (s->operation != STREAM_LAYER_QUERY && s->operation != STREAM_LOG_QUERY &&
        s->operation != STREAM_FETCH_ROW)
        return ZES_stream_leave(s, ZE_INVALID_STREAM_TYPE, 1);
    if (s->row.num_masks <= 0 || s->row.masks == nullptr)
        return ZES_stream_leave(s, ZE_NO_SPATIAL_MASKS, 1);
    std::memcpy(masks, s->row.masks, static_cast<size_t>(s->row.num_masks) * sizeof(LONG));
    return ZES_stream_leave(s, 0, 1);
}

// ---- Narrow front ends ----------------------------------------------------------------

int ZE_stream_get_string_API(ZE_STREAM s, SHORT column, CHAR* v) {
    int rc = ZES_stream_ok(s);
    if (rc != 0)
        return rc;
    if (column < 1 || column > s->row.num_columns)
        return ZES_stream_leave(s, ZE_INVALID_PARAM_VALUE, 1);
    rc = S_validate_get_params(s, static_cast<SHORT>(column - 1), ZE_STRING_TYPE, v);
    const SHORT c = static_cast<SHORT>(column - 1);
    // A character large value (a string when the connection takes every
    // text as one): its whole text, converted, and the column taken.
    if (rc == 0 && zfIsLob(zfType(s, c))) {
        if (s->row.indicators[c] == ZE_IND_TAKEN)
            return ZES_stream_leave(s, ZE_OUT_OF_SEQUENCE, 1);
        ZE_BLOB_INFO tmp{0, nullptr};
        rc = S_extract_blob(s, c, &tmp, 0);
        const size_t n = rc == 0 ? static_cast<size_t>(tmp.blob_length) / sizeof(WCHAR) : 0;
        if (rc == 0)
            rc = ZES_stream_text_work(s, n + 1);
        if (rc == 0) {
            if (n > 0)
                std::memcpy(s->text_work, tmp.blob_buffer, n * sizeof(WCHAR));
            s->text_work[n] = 0;
            rc = zfNarrow(s, s->text_work, v, n + 1);
            s->row.indicators[c] = ZE_IND_TAKEN;
        }
        ZES_free(tmp.blob_buffer);
        return ZES_stream_leave(s, rc, 1);
    }
    const size_t units = zfTextUnits(s, c) + 1;
    if (rc == 0)
        rc = ZES_stream_text_work(s, units + 1);
    if (rc == 0) {
        ZES_wstrncpy(s->text_work, static_cast<const WCHAR*>(s->row.values[c]), units);
        s->text_work[units] = 0;
        rc = zfNarrow(s, s->text_work, v, units);
    }
    return ZES_stream_leave(s, rc, 1);
}

int ZE_stream_get_uuid_API(ZE_STREAM s, SHORT column, CHAR* v) {
    if (v == nullptr)
        return ZE_INVALID_PARAM_VALUE;
    WCHAR wide[ZE_UUID_TEXT_LEN + 1] = {0};
    int rc = ZE_stream_get_uuidW(s, column, wide);
    if (rc != 0)
        return rc;
    return zfNarrow(s, wide, v, ZE_UUID_TEXT_LEN + 1);
}

int ZE_stream_get_clob_API(ZE_STREAM s, SHORT column, ZE_CLOB_INFOA* clob) {
    if (clob == nullptr)
        return ZE_stream_get_clobW(s, column, nullptr);
    ZE_CLOB_INFO wide{0, nullptr};
    int rc = ZE_stream_get_clobW(s, column, &wide);
    if (rc != 0)
        return rc;
    // Half the byte length in characters; a code-page character may take
    // up to four bytes.
    const LONG chars = wide.clob_length / 2;
    const bool own = clob->clob_buffer == nullptr;
    const size_t need = static_cast<size_t>(chars) * 4 + 1;
    const LONG room = own ? static_cast<LONG>(need > INT32_MAX ? 0 : need) : clob->clob_length;
    if (own && (room == 0 || (clob->clob_buffer = static_cast<CHAR*>(
                                  ZES_malloc(static_cast<size_t>(room)))) == nullptr)) {
        ZES_free(wide.clob_buffer);
        clob->clob_length = 0;
        return ZE_OUT_OF_CLMEM;
    }
    int out = 0;
    rc = ZES_cpgcnv_fromWChars(&s->connection->converter, clob->clob_buffer, room, wide.clob_buffer,
                               chars, &out);
    ZES_free(wide.clob_buffer);
    if (rc != 0) {
        if (own) {
            ZES_free(clob->clob_buffer);
            clob->clob_buffer = nullptr;
        }
        clob->clob_length = 0;
        return ZES_client_code(rc);
    }
    clob->clob_length = out;
    return 0;
}

int ZE_stream_describe_column_API(ZE_STREAM s, SHORT column, ZE_COLUMN_DEF* def) {
    int rc = ZES_stream_okA(s);
    if (rc != 0)
        return rc;
    if (def == nullptr)
        return ZE_INVALID_POINTER;
    ZE_COLUMN_DEFW wide{};
    rc = ZE_stream_describe_columnW(s, column, &wide);
    if (rc != 0)
        return rc;
    def->zel_type = wide.zel_type;
    def->size = wide.size;
    def->decimal_digits = wide.decimal_digits;
    def->nulls_allowed = wide.nulls_allowed;
    def->row_id_type = wide.row_id_type;
    return zfNarrow(s, wide.column_name, def->column_name, ZE_MAX_COLUMN_LEN);
}

int ZE_stream_bind_output_column_API(ZE_STREAM s, SHORT column, void* data, SHORT* indicator) {
    int rc = ZES_stream_okA(s);
    if (rc != 0)
        return rc;
    rc = ZE_stream_bind_output_columnW(s, column, data, indicator);
    if (rc == 0)
        s->bind_info[column - 1].narrow = 1;
    return rc;
}

int ZE_stream_get_raster_API(ZE_STREAM s, SHORT column, ZE_RASTERATTR* raster_ptr) {
    return zfGet(s, column, ZE_RASTER_TYPE, raster_ptr, [&](const void*) {
        return ZES_stream_raster_value(s, static_cast<SHORT>(column - 1), raster_ptr);
    });
}
