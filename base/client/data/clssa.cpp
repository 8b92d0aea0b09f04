// Server-side plug-ins of streams: a plug-in invoked on a stream
// (StreamInvokeSsa 126), a plug-in filtering a query stream's rows
// (StreamSetSsaFilter 127), and the execution of a plug-in stream (SsaExecute
// 128, through ZE_stream_execute).
#include <cstdint>
#include <cstring>
#include <vector>

#include "clinsert_int.h"
#include "shapegeom.h"
#include "zelalloc.h"
#include "zelchanl.h"
#include "zelcommands.h"
#include "zelconninfo.h"
#include "zeldataapi.h"
#include "zelerror.h"
#include "zelshapewire.h"
#include "zelstream_int.h"
#include "zelstreamapi.h"
#include "zelstrmbuf.h"

namespace {

enum : LONG { kNameUnits = 512 };

// The plug-in's name as the server takes it: the last component of the
// path, after its last backslash and then its last slash.
const WCHAR* ssaLastComponent(const WCHAR* name) {
    const WCHAR* after = name;
    for (const WCHAR* p = name; *p != 0; ++p)
        if (*p == u'\\')
            after = p + 1;
    const WCHAR* last = after;
    for (const WCHAR* p = after; *p != 0; ++p)
        if (*p == u'/')
            last = p + 1;
    return last;
}

size_t ssaUnits(const WCHAR* t) {
    size_t n = 0;
    while (t[n] != 0)
        ++n;
    return n;
}

// The types an invocation sends.
bool ssaSendable(LONG type) {
    switch (type) {
    case ZE_INT16_TYPE:
    case ZE_INT32_TYPE:
    case ZE_FLOAT32_TYPE:
    case ZE_FLOAT64_TYPE:
    case ZE_STRING_TYPE:
    case ZE_NSTRING_TYPE:
    case ZE_BLOB_TYPE:
    case ZE_DATE_TYPE:
    case ZE_SHAPE_TYPE:
        return true;
    default:
        return false;
    }
}

// A compressed copy of a shape input (ZES_shape_free): its points, Z,
// measures, annotation and CAD data as the shape holds them. 0 or -13.
int ssaCompressedShape(const _ZE_ShapeRecord* shape, ZE_SHAPE* out) {
    *out = nullptr;
    LONG flags = ZES_shape_content_flags(shape);
    for (int k = 0; k < 4; ++k)
        if (shape->envelope[k] < INT32_MIN || shape->envelope[k] > INT32_MAX)
            flags |= ZE_EFLAG_HIGH_PRECISION;
    // Room for the points, the annotation's leader line and placement too.
    LONG room = flags;
    const LONG points = shape->numofpts + ZES_annotation_points(shape, &room);
    ZE_SHAPE copy = nullptr;
    int rc = ZES_shape_create(shape->coordref, &copy);
    if (rc == 0)
        rc = ZES_comp_feature_alloc(copy, points, room, 0);
    if (rc == 0)
        rc = ZES_shape_copy(shape, copy);
    if (rc == 0)
        rc = ZES_feature_compress(copy, flags);
    if (rc != 0) {
        ZES_shape_free(copy);
        return rc == ZE_INTERNAL_NOMEM ? static_cast<int>(ZE_OUT_OF_CLMEM) : rc;
    }
    *out = copy;
    return 0;
}

// One input value on the channel: 0, -10, or a large value's failure.
int ssaWriteInput(ZE_STREAM s, LONG type, const void* v) {
    ZES_CHANNEL* ch = s->connection->channel;
    switch (type) {
    case ZE_INT16_TYPE:
        return CH_write_short(ch, *static_cast<const SHORT*>(v)) != 0 ? ZE_NET_FAILURE : 0;
    case ZE_INT32_TYPE:
        return CH_write_long(ch, *static_cast<const LONG*>(v)) != 0 ? ZE_NET_FAILURE : 0;
    case ZE_FLOAT32_TYPE:
        return CH_write_float(ch, *static_cast<const FLOAT*>(v)) != 0 ? ZE_NET_FAILURE : 0;
    case ZE_FLOAT64_TYPE:
        return CH_write_lfloat(ch, *static_cast<const LFLOAT*>(v)) != 0 ? ZE_NET_FAILURE : 0;
    case ZE_STRING_TYPE:
    case ZE_NSTRING_TYPE:
        return CH_write_dynamic_string(ch, static_cast<const WCHAR*>(v)) != 0 ? ZE_NET_FAILURE : 0;
    case ZE_DATE_TYPE:
        return CH_write_date(ch, static_cast<const struct tm*>(v)) != 0 ? ZE_NET_FAILURE : 0;
    case ZE_BLOB_TYPE: {
        const auto* blob = static_cast<const ZE_BLOB_INFO*>(v);
        if (CH_write_long(ch, blob->blob_length) != 0)
            return ZE_NET_FAILURE;
        int rc = ZES_write_direct_blob(ch, blob);
        if (rc != 0) {
            // The server answers the failed transfer with one status.
            LONG status = 0;
            (void)CH_read_long(ch, &status);
            return rc == -1 ? static_cast<int>(ZE_NET_FAILURE) : ZES_client_code(rc);
        }
        return 0;
    }
    case ZE_SHAPE_TYPE: {
        // The result of the compression goes first; the server answers a
        // sound one with its own status before the feature follows. The
        // shape's reference follows the plug-in's name.
        ZE_SHAPE copy = nullptr;
        const int made = ssaCompressedShape(static_cast<const _ZE_ShapeRecord*>(v), &copy);
        struct Free {
            ZE_SHAPE s;
            ~Free() { ZES_shape_free(s); }
        } freed{copy};
        if (CH_write_long(ch, made) != 0)
            return ZE_NET_FAILURE;
        if (made != 0)
            return made;
        LONG status = 0;
        if (CH_read_long(ch, &status) != 0)
            return ZE_NET_FAILURE;
        if (status != 0)
            return status;
        return CH_write_compressed_feature(ch, copy) != 0 ? ZE_NET_FAILURE : 0;
    }
    default:
        return ZE_INVALID_PARAM_VALUE;
    }
}

// The references of the shape inputs, after the plug-in's name: each
// answered by the server once it has rebuilt the shape. 0, -12 (the
// server's memory), the server's refusal of the shape, or -10.
int ssaWriteReferences(ZE_STREAM s, SHORT count, const ZE_INPUT_DESC* desc, void** data) {
    ZES_CHANNEL* ch = s->connection->channel;
    for (SHORT i = 0; i < count; ++i) {
        if (desc[i].zel_type != ZE_SHAPE_TYPE)
            continue;
        const auto* shape = static_cast<const _ZE_ShapeRecord*>(data[i]);
        LONG status = 0;
        if (CH_write_coordref(ch, shape->coordref) != 0 || CH_read_long(ch, &status) != 0)
            return ZE_NET_FAILURE;
        if (status == ZE_OUT_OF_SVMEM)
            return ZE_OUT_OF_SVMEM;
        if (status != 0)
            return ZE_NET_FAILURE;
    }
    return 0;
}

// The stream made a plug-in stream from the server's answer: the columns,
// its buffers, the output reference given to every shape column.
int ssaReceiveResults(ZE_STREAM s, BOOL fetch_stream) {
    ZES_CHANNEL* ch = s->connection->channel;
    ZES_stream_free_results(s);
    SHORT count = 0;
    ZE_COLUMN_DEFW* defs = nullptr;
    int rc = CH_read_column_def(ch, &count, &defs);
    if (rc != 0)
        return rc == ZE_INTERNAL_NOMEM ? static_cast<int>(ZE_OUT_OF_CLMEM) : ZE_NET_FAILURE;
    s->row.num_columns = defs != nullptr ? count : 0;
    s->row.column_defs = defs;
    SG_COORDREF out = nullptr;
    if (SgCoordRefCreate(&out) != 0)
        return ZE_OUT_OF_CLMEM;
    rc = CH_read_coordref(ch, out);
    if (rc == 0)
        rc = ZES_rebuild_transmitted_coordsys(out);
    else
        rc = ZE_NET_FAILURE;
    s->ssa_fetch = fetch_stream ? 1 : 0;
    if (rc == 0)
        rc = ZES_client_code(
            ZES_stream_get_buffers(s, fetch_stream ? SB_READ_BUFFER : SB_WRITE_BUFFER));
    if (rc == 0)
        rc = S_alloc_column_arrays(s);
    for (SHORT i = 0; rc == 0 && i < s->row.num_columns; ++i) {
        if (defs[i].zel_type != ZE_SHAPE_TYPE)
            continue;
        if (SgCoordRefCreate(&s->coordrefs[i]) != 0 ||
            SgCoordRefDuplicate(out, s->coordrefs[i]) != 0)
            rc = ZE_OUT_OF_CLMEM;
    }
    SgCoordRefFree(out);
    if (rc == 0)
        ZES_init_column_bind_info(s->row.num_columns, s->bind_info);
    if (rc == 0 && !fetch_stream) {
        // The rows the client writes: value storage, all NULL until set.
        rc = ZES_client_code(ZES_allocate_row_pointers(&s->row, 0));
        for (SHORT i = 0; rc == 0 && i < s->row.num_columns; ++i)
            s->row.indicators[i] = ZE_IND_NULL;
        if (rc == 0 && s->edit == nullptr) {
            s->edit = static_cast<ZES_STREAM_EDIT*>(ZES_calloc(1, sizeof(ZES_STREAM_EDIT)));
            if (s->edit == nullptr)
                rc = ZE_OUT_OF_CLMEM;
        }
    }
    if (rc != 0) {
        ZES_stream_free_results(s);
        return rc;
    }
    // The execution of a plug-in stream takes the edit road.
    if (ZES_stream_edit_hooks.execute == nullptr) {
        ZES_stream_edit_hooks.execute = S_execute_edit;
        ZES_stream_edit_hooks.flush_buffered_writes = S_flush_buffered_writes;
        ZES_stream_edit_hooks.release = S_release_edit;
    }
    s->operation = STREAM_SSA_OPERATION;
    s->status = STREAM_INITIALIZE;
    return 0;
}

} // namespace

int ZE_stream_invoke_ssaW_API(ZE_STREAM s, BOOL fetch_stream, SHORT num_inputs,
                              const ZE_INPUT_DESC* input_desc, void** data, const WCHAR* ssaName) {
    int rc = ZES_stream_ok(s);
    if (rc != 0)
        return rc;
    ZES_stream_clear_error(s);
    if (num_inputs < 0)
        return ZES_stream_leave(s, ZE_INVALID_PARAM_VALUE, 1);
    if (num_inputs > 0 && (input_desc == nullptr || data == nullptr))
        return ZES_stream_leave(s, ZE_INVALID_POINTER, 1);
    for (SHORT i = 0; i < num_inputs; ++i) {
        if (data[i] == nullptr)
            return ZES_stream_leave(s, ZE_INVALID_POINTER, 1);
        if (input_desc[i].zel_type <= 0)
            return ZES_stream_leave(s, ZE_INVALID_PARAM_VALUE, 1);
    }
    // Every value is checked before anything goes out: a request left half
    // sent cannot be framed again.
    for (SHORT i = 0; i < num_inputs; ++i) {
        if (!ssaSendable(input_desc[i].zel_type))
            return ZES_stream_leave(s, ZE_INVALID_PARAM_VALUE, 1);
        if (input_desc[i].zel_type != ZE_SHAPE_TYPE)
            continue;
        // A shape goes with the text of its coordinate system.
        auto* shape = static_cast<_ZE_ShapeRecord*>(data[i]);
        if (!shape->active || shape->coordref == nullptr)
            return ZES_stream_leave(s, ZE_INVALID_SHAPE_OBJECT, 1);
        rc = ZES_prepare_coordsys_for_transmission(shape->coordref);
        if (rc != 0)
            return ZES_stream_leave(s, ZES_client_code(rc), 1);
    }
    if (ssaName == nullptr)
        return ZES_stream_leave(s, ZE_INVALID_POINTER, 1);
    const WCHAR* name = ssaLastComponent(ssaName);
    if (name[0] == 0 || ssaUnits(name) >= kNameUnits)
        return ZES_stream_leave(s, ZE_INVALID_PARAM_VALUE, 1);
    if (s->status >= STREAM_INITIALIZE)
        return ZES_stream_leave(s, ZE_STREAM_IN_PROGRESS, 1);
    std::vector<ZE_INPUT_DESC> sent(input_desc, input_desc + num_inputs);
    if (s->connection->server_release.release <= 92007)
        for (ZE_INPUT_DESC& d : sent)
            if (d.zel_type == ZE_NSTRING_TYPE)
                d.zel_type = ZE_STRING_TYPE;
    ZES_CHANNEL* ch = s->connection->channel;
    if (ZES_srvr_command(ch, ZEL_CMD_StreamInvokeSsa) != 0 || CH_write_long(ch, s->id) != 0 ||
        CH_write_short(ch, fetch_stream ? 1 : 2) != 0 || CH_write_short(ch, num_inputs) != 0 ||
        CH_write_input_desc(ch, num_inputs, sent.data()) != 0)
        return ZES_stream_leave(s, ZE_NET_FAILURE, 1);
    for (SHORT i = 0; i < num_inputs; ++i) {
        rc = ssaWriteInput(s, input_desc[i].zel_type, data[i]);
        if (rc != 0)
            return ZES_stream_leave(s, rc, 1);
    }
    if (CH_write_string(ch, name) != 0)
        return ZES_stream_leave(s, ZE_NET_FAILURE, 1);
    rc = ssaWriteReferences(s, num_inputs, input_desc, data);
    if (rc != 0)
        return ZES_stream_leave(s, rc, 1);
    LONG status = 0;
    if (CH_read_long(ch, &status) != 0)
        return ZES_stream_leave(s, ZE_NET_FAILURE, 1);
    if (status == 0)
        status = ssaReceiveResults(s, fetch_stream);
    return ZES_stream_leave(s, status, 1);
}

int ZE_stream_set_ssa_filterW_API(ZE_STREAM s, const WCHAR* ssaName, const WCHAR* init_string) {
    int rc = ZES_stream_ok(s);
    if (rc != 0)
        return rc;
    ZES_stream_clear_error(s);
    if (ssaName == nullptr || ssaName[0] == 0)
        return ZES_stream_leave(s, ZE_INVALID_PARAM_VALUE, 1);
    const WCHAR* name = ssaLastComponent(ssaName);
    if (name[0] == 0 || ssaUnits(name) >= kNameUnits)
        return ZES_stream_leave(s, ZE_INVALID_PARAM_VALUE, 1);
    if (s->status != STREAM_INITIALIZE || s->operation == STREAM_SSA_OPERATION)
        return ZES_stream_leave(s, ZE_STREAM_IN_PROGRESS, 1);
    ZES_CHANNEL* ch = s->connection->channel;
    LONG status = 0;
    if (ZES_srvr_command(ch, ZEL_CMD_StreamSetSsaFilter) != 0 || CH_write_long(ch, s->id) != 0 ||
        CH_write_string(ch, name) != 0 || CH_write_dynamic_string(ch, init_string) != 0 ||
        CH_read_long(ch, &status) != 0)
        return ZES_stream_leave(s, ZE_NET_FAILURE, 1);
    if (status == 0)
        s->ssa_filter_set = 1;
    return ZES_stream_leave(s, status, 1);
}

int S_execute_ssa_operation(ZE_STREAM s) {
    if (!s->ssa_fetch)
        return S_execute_insert_update(s, ZEL_CMD_SsaExecute);
    // The rows the plug-in makes are fetched (NextBuffer).
    int rc = 0;
    if (s->status == STREAM_INITIALIZE) {
        rc = ZES_client_code(ZES_allocate_row_pointers(&s->row, 0));
    } else {
        rc = ZES_client_code(ZES_stream_get_buffers(s, SB_READ_BUFFER));
        if (rc == 0 && ZES_stream_row_buffer(s) != nullptr)
            SB_reset(ZES_stream_row_buffer(s));
    }
    if (rc != 0)
        return rc;
    ZES_CHANNEL* ch = s->connection->channel;
    LONG status = 0;
    if (ZES_srvr_command(ch, ZEL_CMD_SsaExecute) != 0 || CH_write_long(ch, s->id) != 0 ||
        CH_read_long(ch, &status) != 0)
        return ZE_NET_FAILURE;
    return status;
}

// ---- Narrow forms ---------------------------------------------------------------------

int ZE_stream_invoke_ssa_API(ZE_STREAM s, BOOL fetch_stream, SHORT num_inputs,
                             const ZE_INPUT_DESC* input_desc, void** data, const CHAR* ssaName) {
    int rc = ZES_stream_okA(s);
    if (rc != 0)
        return rc;
    if (num_inputs < 0)
        return ZE_INVALID_PARAM_VALUE;
    if (ssaName == nullptr || (num_inputs > 0 && (input_desc == nullptr || data == nullptr)))
        return ZE_INVALID_POINTER;
    ZesWideTexts name;
    rc = name.widen(s->connection, &ssaName, 1, 0);
    if (rc != 0)
        return rc;
    // The text inputs in UTF-16, with their lengths in UTF-16 units; the
    // caller's arrays stay as they are.
    std::vector<ZE_INPUT_DESC> descs(input_desc, input_desc + num_inputs);
    std::vector<void*> values(data, data + num_inputs);
    std::vector<ZesWideTexts> texts(static_cast<size_t>(num_inputs));
    for (SHORT i = 0; i < num_inputs; ++i) {
        const LONG t = descs[i].zel_type;
        if ((t != ZE_STRING_TYPE && t != ZE_NSTRING_TYPE) || values[i] == nullptr)
            continue;
        const CHAR* text = static_cast<const CHAR*>(values[i]);
        rc = texts[i].widen(s->connection, &text, 1, 0);
        if (rc != 0)
            return rc;
        values[i] = const_cast<WCHAR*>(texts[i].pointers[0]);
        descs[i].length = static_cast<LONG>(ssaUnits(texts[i].pointers[0]));
    }
    return ZE_stream_invoke_ssaW(s, fetch_stream, num_inputs, descs.data(), values.data(),
                                 name.pointers[0]);
}

int ZE_stream_set_ssa_filter_API(ZE_STREAM s, const CHAR* ssaName, const CHAR* init_string) {
    int rc = ZES_stream_okA(s);
    if (rc != 0)
        return rc;
    if (ssaName == nullptr || ssaName[0] == 0)
        return ZE_INVALID_PARAM_VALUE;
    ZesWideTexts name, text;
    rc = name.widen(s->connection, &ssaName, 1, 0);
    if (rc == 0 && init_string != nullptr)
        rc = text.widen(s->connection, &init_string, 1, 0);
    if (rc != 0)
        return rc;
    return ZE_stream_set_ssa_filterW(s, name.pointers[0],
                                     init_string != nullptr ? text.pointers[0] : nullptr);
}
