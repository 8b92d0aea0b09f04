// The plug-in commands of a stream: StreamInvokeSsa (126), StreamSetSsaFilter
// (127) and SsaExecute (128), and the rows an inserting plug-in takes.
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>

#include "shapegeom.h"
#include "svr_buf.h"
#include "svr_insert.h"
#include "svr_sql.h"
#include "svr_ssa.h"
#include "zelalloc.h"
#include "zelchanl.h"
#include "zelrow.h"
#include "zelshape.h"
#include "zelshapewire.h"
#include "zelstrmbuf.h"
#include "zelwstr.h"

namespace {

enum : LONG {
    kSsaOpsFinished = -4,
    kSsaOpsNetFailure = -10,
    kSsaOpsNoMemory = -12,
    kSsaOpsInvalidParam = -66,
    kReaderNoMemory = -999,
    kNameUnits = 512,
};

// The inputs of an invocation, freed with it.
struct SvSsaInputs {
    std::vector<ZE_INPUT_DESC> descs;
    std::vector<void*> values;
    ~SvSsaInputs() {
        for (size_t i = 0; i < values.size(); ++i) {
            void* v = values[i];
            if (v == nullptr)
                continue;
            switch (descs[i].zel_type) {
            case ZE_SHAPE_TYPE:
                ZES_shape_free(static_cast<ZE_SHAPE>(v));
                break;
            case ZE_BLOB_TYPE:
            case ZE_CLOB_TYPE:
                ZES_free(static_cast<ZE_BLOB_INFO*>(v)->blob_buffer);
                std::free(v);
                break;
            case ZE_STRING_TYPE:
            case ZE_NSTRING_TYPE:
                ZES_free(v);
                break;
            default:
                std::free(v);
                break;
            }
        }
    }
};

// Reads one input of the given type into a new allocation. 0, or the
// status already answered (the request then ends).
int readInput(ZES_CHANNEL* ch, LONG type, void** out) {
    *out = nullptr;
    auto fixed = [&](size_t bytes, auto reader) {
        void* v = std::calloc(1, bytes);
        if (v == nullptr) {
            S_drop_request(ch);
            clntret(ch, kSsaOpsNoMemory);
            return static_cast<int>(kSsaOpsNoMemory);
        }
        *out = v;
        if (reader(v) != 0) {
            clntret(ch, kSsaOpsNetFailure);
            return static_cast<int>(kSsaOpsNetFailure);
        }
        return 0;
    };
    switch (type) {
    case ZE_INT16_TYPE:
        return fixed(sizeof(SHORT),
                     [&](void* v) { return CH_read_short(ch, static_cast<SHORT*>(v)); });
    case ZE_INT32_TYPE:
        return fixed(sizeof(LONG),
                     [&](void* v) { return CH_read_long(ch, static_cast<LONG*>(v)); });
    case ZE_FLOAT32_TYPE:
        return fixed(sizeof(FLOAT),
                     [&](void* v) { return CH_read_float(ch, static_cast<FLOAT*>(v)); });
    case ZE_FLOAT64_TYPE:
        return fixed(sizeof(LFLOAT),
                     [&](void* v) { return CH_read_lfloat(ch, static_cast<LFLOAT*>(v)); });
    case ZE_DATE_TYPE:
        return fixed(sizeof(struct tm),
                     [&](void* v) { return CH_read_date(ch, static_cast<struct tm*>(v)); });
    case ZE_STRING_TYPE:
    case ZE_NSTRING_TYPE: {
        WCHAR* text = nullptr;
        int rc = CH_read_dynamic_string(ch, &text);
        if (rc != 0) {
            const int code = rc == kReaderNoMemory ? static_cast<int>(kSsaOpsNoMemory)
                                                   : static_cast<int>(kSsaOpsNetFailure);
            clntret(ch, code);
            return code;
        }
        if (text == nullptr) {
            // An empty text arrives as none.
            text = static_cast<WCHAR*>(ZES_calloc(1, sizeof(WCHAR)));
            if (text == nullptr) {
                S_drop_request(ch);
                clntret(ch, kSsaOpsNoMemory);
                return kSsaOpsNoMemory;
            }
        }
        *out = text;
        return 0;
    }
    case ZE_BLOB_TYPE:
    case ZE_CLOB_TYPE: {
        LONG size = 0;
        if (CH_read_long(ch, &size) != 0) {
            clntret(ch, kSsaOpsNetFailure);
            return kSsaOpsNetFailure;
        }
        auto* blob = static_cast<ZE_BLOB_INFO*>(std::calloc(1, sizeof(ZE_BLOB_INFO)));
        if (blob == nullptr) {
            S_drop_request(ch);
            clntret(ch, kSsaOpsNoMemory);
            return kSsaOpsNoMemory;
        }
        *out = blob;
        int rc = ZES_read_direct_blob(ch, 0, 0, 0, -1, blob);
        if (rc != 0) {
            const int code = rc == ZE_INTERNAL_NOMEM ? static_cast<int>(kSsaOpsNoMemory) : rc;
            CH_write_long(ch, code);
            return code;
        }
        return 0;
    }
    case ZE_SHAPE_TYPE: {
        LONG status = 0;
        if (CH_read_long(ch, &status) != 0) {
            clntret(ch, kSsaOpsNetFailure);
            return kSsaOpsNetFailure;
        }
        if (status != 0)
            return status; // the client ended the request
        SG_COORDREF ref = nullptr;
        ZE_SHAPE shape = nullptr;
        int rc = SgCoordRefCreate(&ref) != 0 ? static_cast<int>(kSsaOpsNoMemory) : 0;
        if (rc == 0 && ZES_shape_create(ref, &shape) != 0)
            rc = kSsaOpsNoMemory;
        if (ref != nullptr)
            SgCoordRefFree(ref);
        *out = shape;
        if (clntret(ch, rc) != 0 || rc != 0)
            return rc != 0 ? rc : static_cast<int>(kSsaOpsNetFailure);
        if (CH_read_compressed_feature(ch, shape) != 0) {
            clntret(ch, kSsaOpsNetFailure);
            return kSsaOpsNetFailure;
        }
        return 0;
    }
    default:
        // A value of a type no invocation carries cannot be framed: what is
        // left of the request is dropped.
        S_drop_request(ch);
        clntret(ch, kSsaOpsInvalidParam);
        return kSsaOpsInvalidParam;
    }
}

// Column types a plug-in's rows may hold on this road (large values in the
// rows a plug-in makes of at most one segment; XML documents are put into
// the form rows carry them as each row is fetched; raster values are band
// lists and UUIDs their text, both checked as each row is fetched).
bool servedColumn(LONG type) {
    switch (type) {
    case ZE_XML_TYPE:
    case ZE_RASTER_TYPE:
    case ZE_UUID_TYPE:
    case ZE_BLOB_TYPE:
    case ZE_CLOB_TYPE:
    case ZE_NCLOB_TYPE:
    case ZE_INT16_TYPE:
    case ZE_INT32_TYPE:
    case ZE_INT64_TYPE:
    case ZE_FLOAT32_TYPE:
    case ZE_FLOAT64_TYPE:
    case ZE_STRING_TYPE:
    case ZE_NSTRING_TYPE:
    case ZE_DATE_TYPE:
    case ZE_SHAPE_TYPE:
        return true;
    default:
        return false;
    }
}

// The stream set up for the rows of an inserting plug-in: the described
// columns as the edit row (defs taken).
int insertSide(_SV_StreamRecord* stream, SHORT count, ZE_COLUMN_DEFW* defs) {
    SvEditStream* e = S_edit_restart(stream);
    if (e == nullptr) {
        std::free(defs);
        return kSsaOpsNoMemory;
    }
    e->editKind = 0;
    e->defs = defs;
    e->layerFlags =
        static_cast<LONG*>(std::calloc(static_cast<size_t>(count > 0 ? count : 1), sizeof(LONG)));
    if (e->layerFlags == nullptr)
        return kSsaOpsNoMemory;
    e->row.num_columns = count;
    e->row.column_defs = defs;
    e->row.shape_flags = e->layerFlags;
    int rc = ZES_allocate_row_pointers(&e->row, 0);
    if (rc != 0) {
        e->row.num_columns = 0;
        return kSsaOpsNoMemory;
    }
    rc = stream_get_buffers(stream, SB_READ_BUFFER);
    return rc == -1 ? 0 : rc;
}

} // namespace

int SV_stream_invoke_ssa(srvr_info* handle) {
    ZES_CHANNEL* ch = handle->channel;
    _SV_StreamRecord* stream = nullptr;
    int rc = svStreamOf(handle, &stream, true);
    if (rc != 0)
        return rc;
    SHORT mode = 0, count = 0;
    if (CH_read_short(ch, &mode) != 0 || CH_read_short(ch, &count) != 0)
        return clntret(ch, kSsaOpsNetFailure);
    SvSsaInputs in;
    SHORT described = 0;
    ZE_INPUT_DESC* descs = nullptr;
    if (CH_read_input_desc(ch, &described, &descs) != 0)
        return clntret(ch, kSsaOpsNetFailure);
    if (described > 0 && descs != nullptr)
        in.descs.assign(descs, descs + described);
    std::free(descs);
    if (count < 0 || described != count ||
        (mode != SV_SSA_MODE_FETCH && mode != SV_SSA_MODE_INSERT)) {
        S_drop_request(ch);
        return clntret(ch, kSsaOpsInvalidParam);
    }
    in.values.assign(static_cast<size_t>(count), nullptr);
    for (SHORT i = 0; i < count; ++i) {
        rc = readInput(ch, in.descs[i].zel_type, &in.values[i]);
        if (rc != 0)
            return rc;
    }
    WCHAR name[kNameUnits] = {0};
    if (CH_read_string(ch, name, kNameUnits) != 0)
        return clntret(ch, kSsaOpsNetFailure);
    // A stream defined before is defined again by the plug-in.
    sql_stream_release(stream);
    SG_COORDREF ref = nullptr;
    if (SgCoordRefCreate(&ref) != 0)
        return clntret(ch, kSsaOpsNoMemory);
    SHORT columns = 0;
    ZE_COLUMN_DEFW* defs = nullptr;
    rc = init_SSA(handle, stream, in.descs.data(), in.values.data(), name, count,
                  reinterpret_cast<SgCoordRefRec*>(ref), &columns, &defs);
    for (SHORT i = 0; rc == 0 && i < columns; ++i)
        if (!servedColumn(defs[i].zel_type))
            rc = ZE_IOMGR_NOT_AVAILABLE;
    if (rc == ZE_IOMGR_NOT_AVAILABLE && stream->ssa != nullptr && stream->ssa->library != nullptr) {
        const ZE_ERRORW kept = stream->streamError;
        ZES_unload_ssa(stream);
        stream->streamError = kept;
        stream->streamError.zel_error = rc;
    }
    if (rc == kSsaOpsNetFailure && CH_is_broken(ch)) {
        std::free(defs);
        SgCoordRefFree(ref);
        return rc;
    }
    // The rows a plug-in makes reach a client of an older release in the
    // types it knows (UUIDs as strings, 64-bit integers as doubles), and
    // the rows an inserting one takes come from it in those types.
    unsigned char* int64AsDouble = nullptr;
    if (rc == 0)
        rc = sql_describe_for_client(handle, columns, defs, &int64AsDouble);
    SvSsa* p = stream->ssa;
    if (rc == 0) {
        p->mode = mode;
        p->filter = 0;
        p->rasterColumnId = 0;
        // The reference the plug-in gave is the one the client starts with.
        SgCoordRefDuplicate(ref, reinterpret_cast<SG_COORDREF>(p->coordref));
    }
    if (clntret(ch, rc) != 0 || rc != 0) {
        std::free(defs);
        std::free(int64AsDouble);
        SgCoordRefFree(ref);
        return rc;
    }
    if (CH_write_column_def(ch, columns, defs) != 0 || CH_write_coordref(ch, ref) != 0) {
        std::free(defs);
        std::free(int64AsDouble);
        SgCoordRefFree(ref);
        return kSsaOpsNetFailure;
    }
    SgCoordRefFree(ref);
    // The status has gone out: later failures end the command alone.
    if (mode == SV_SSA_MODE_FETCH)
        return sql_ssa_result(stream, columns, defs, int64AsDouble);
    std::free(p->int64FromDouble);
    p->int64FromDouble = int64AsDouble;
    return insertSide(stream, columns, defs);
}

int SV_stream_set_ssa_filter(srvr_info* handle) {
    ZES_CHANNEL* ch = handle->channel;
    _SV_StreamRecord* stream = nullptr;
    int rc = svStreamOf(handle, &stream, true);
    if (rc != 0)
        return rc;
    WCHAR name[kNameUnits] = {0};
    WCHAR* text = nullptr;
    if (CH_read_string(ch, name, kNameUnits) != 0)
        return clntret(ch, kSsaOpsNetFailure);
    rc = CH_read_dynamic_string(ch, &text);
    if (rc != 0)
        return clntret(ch, rc == kReaderNoMemory ? static_cast<int>(kSsaOpsNoMemory)
                                                 : static_cast<int>(kSsaOpsNetFailure));
    static const WCHAR kEmpty[1] = {0};
    ZE_INPUT_DESC desc{ZE_STRING_TYPE,
                       static_cast<LONG>(ZES_wstrlen(text != nullptr ? text : kEmpty))};
    void* value = text != nullptr ? static_cast<void*>(text) : const_cast<WCHAR*>(kEmpty);
    // A filter takes the rows of the stream's query: the stream is defined.
    if (stream->query == nullptr || stream->query->row.num_columns <= 0 ||
        ssa_produces_rows(stream))
        rc = SV_STREAM_NOT_DEFINED;
    else
        rc = init_SSA(handle, stream, &desc, &value, name, 1, nullptr, nullptr, nullptr);
    if (rc == 0) {
        stream->ssa->filter = 1;
        stream->ssa->mode = 0;
        ssa_restart(stream);
    }
    ZES_free(text);
    return clntret(ch, rc);
}

int SV_stream_execute_ssa(srvr_info* handle) {
    ZES_CHANNEL* ch = handle->channel;
    _SV_StreamRecord* stream = nullptr;
    int rc = svStreamOf(handle, &stream, true);
    if (rc != 0)
        return rc;
    const SvSsa* p = stream->ssa;
    if (p == nullptr || p->active == 0 || p->filter != 0)
        return clntret(ch, 0);
    if (p->mode == SV_SSA_MODE_FETCH)
        return execute_stream(ch, stream);
    if (stream->writeMode == 1)
        return execute_buffered_insert_ssa(ch, stream, 0);
    return clntret(ch, execute_insert_ssa(ch, stream));
}

// ---- The insert side ----------------------------------------------------------------

namespace {

// One row of the edit record to the plug-in, and whatever rows it yields
// taken and dropped (an inserting plug-in writes them itself).
int rowToPlugin(_SV_StreamRecord* stream) {
    // A client of an older release sent 64-bit integers as doubles.
    int rc = sql_row_from_client(&stream->edit->row, stream->ssa->int64FromDouble);
    if (rc != 0)
        return rc;
    rc = SSA_stream_execute(stream, 0);
    return rc == kSsaOpsFinished ? 0 : rc;
}

} // namespace

int execute_insert_ssa(ZES_CHANNEL* channel, _SV_StreamRecord* stream) {
    if (stream->ssa == nullptr || stream->ssa->mode != SV_SSA_MODE_INSERT)
        return kSsaOpsInvalidParam;
    LONG has_long = 0, has_xml = 0;
    int rc = S_execute_insert_update(channel, stream, &has_long, &has_xml, nullptr);
    if (rc != 0)
        return rc;
    rc = rowToPlugin(stream);
    if (has_long || has_xml)
        S_free_long_columns(has_xml, &stream->edit->row);
    return rc;
}

int execute_buffered_insert_ssa(ZES_CHANNEL* channel, _SV_StreamRecord* stream, LONG) {
    SvEditStream* e = stream->edit;
    if (e == nullptr || stream->ssa == nullptr || stream->ssa->mode != SV_SSA_MODE_INSERT)
        return kSsaOpsInvalidParam;
    // The pending failure of an earlier buffer first; the client sends a
    // buffer only when that was 0.
    if (CH_write_long(channel, stream->streamError.zel_error) != 0 || CH_flush(channel) != 0) {
        stream->streamError.zel_error = kSsaOpsNetFailure;
        return kSsaOpsNetFailure;
    }
    if (stream->streamError.zel_error != 0)
        return 0;
    SB_BUFFER b = nullptr;
    int rc = S_receive_row_buffer(channel, stream, &b);
    if (rc != 0)
        return rc;
    STREAM_ROW* row = &e->row;
    if (SB_is_out_of_band(b)) {
        LONG has_long = 0, has_xml = 0;
        rc = S_execute_insert_update(channel, stream, &has_long, &has_xml, nullptr);
        if (rc == 0)
            rc = rowToPlugin(stream);
        if (rc == 0 && (has_long || has_xml))
            S_free_long_columns(has_xml, row);
        if (rc != 0)
            stream->streamError.zel_error = rc;
        return rc;
    }
    for (;;) {
        int got = SB_get_row(b, row);
        if (got == SB_BUFFER_EMPTY || got == kSsaOpsFinished)
            break;
        if (got != 0) {
            rc = got == ZE_INTERNAL_NOMEM ? static_cast<int>(kSsaOpsNoMemory)
                                          : static_cast<int>(kSsaOpsNetFailure);
            break;
        }
        LONG has_long = 0, has_xml = 0;
        rc = S_take_buffered_blobs(channel, stream, b, &has_long, &has_xml);
        if (rc == 0)
            rc = rowToPlugin(stream);
        if (has_long || has_xml)
            S_free_long_columns(has_xml, row);
        if (rc != 0)
            break;
    }
    if (rc != 0) {
        // The failure is answered by the next execution or the flush.
        stream->streamError.zel_error = rc;
        S_read_unrequired_blobs(channel, stream, b);
    }
    return rc;
}
