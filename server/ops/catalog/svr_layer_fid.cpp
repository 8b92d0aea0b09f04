// Feature ids of layers: every layer draws its ids from its own generator
// in the database (a sequence of the layer, or the row-id generator of its
// registered table, as the database layer keeps them), which every server
// of the instance shares; the instance's shared state hands them out in
// blocks. A server without the shared state draws each id from the
// generator, which the database layer makes when it is missing.
#include <cstdint>

#include "svr_info.h"
#include "svr_insert.h"
#include "svr_layer.h"
#include "zeldb.h"
#include "zelerrlog.h"
#include "zelerror.h"

namespace {

enum : LONG { kNotImplemented = -83, kDbmsError = -51 };

// One id straight from the layer's generator (a server without the shared
// state): the database layer knows which generator a layer draws from.
int drawOne(srvr_info* handle, LONG layer_id) {
    _DB_ConnectionRecord* conn = handle->dbConnection;
    _ZE_LayerRecord* layer = nullptr;
    int rc = DB_layer_get_info(conn, nullptr, layer_id, &layer);
    if (rc != 0 || layer == nullptr)
        return rc != 0 ? rc : -20;
    uint32_t id = 0;
    rc = DBS_layer_draw_feature_id(conn, layer, &id);
    if (rc != 0)
        return rc;
    return id > static_cast<uint32_t>(INT32_MAX) ? static_cast<int>(kDbmsError)
                                                 : static_cast<int>(id);
}

// The last id in use of an empty layer: its minimum id less one.
int minimumIdOf(void* layer, int32_t) {
    const ULONG minimum = static_cast<const _ZE_LayerRecord*>(layer)->minimum_id;
    return minimum > 0 && minimum <= static_cast<ULONG>(INT32_MAX) ? static_cast<int>(minimum - 1)
                                                                   : 0;
}

// The last id in use of a layer that a stream edits: the larger of the
// largest feature id its table holds and the minimum id less one of the
// stream column's layer of that id. A failed read becomes the stream's
// error.
int largestIdOfStream(void* argument, int32_t layer_id) {
    _SV_StreamRecord* stream = static_cast<_SV_StreamRecord*>(argument);
    LONG largest = 0;
    const int rc = DB_layer_get_max_fid(stream->owner->dbConnection, layer_id, &largest);
    if (rc != 0) {
        S_record_connection_error(stream, rc);
        return rc;
    }
    ULONG last = static_cast<ULONG>(largest);
    const SvEditStream* e = stream->edit;
    for (SHORT i = 0; e != nullptr && e->layers != nullptr && i < e->row.num_columns; ++i) {
        const _ZE_LayerRecord* layer = e->layers[i];
        if (layer != nullptr && layer->layer_id == layer_id && layer->minimum_id > 0 &&
            layer->minimum_id - 1 > last)
            last = layer->minimum_id - 1;
    }
    return last <= static_cast<ULONG>(INT32_MAX) ? static_cast<int>(last) : kDbmsError;
}

} // namespace

int layer_get_fid_range(srvr_info* handle, LONG layer_id, LONG count) {
    if (handle == nullptr || handle->dbConnection == nullptr)
        return ZE_INVALID_POINTER;
    if (handle->sharedState != nullptr)
        return SM_layer_get_fid_range(handle->sharedState, layer_id, count);
    if (count < 0) {
        ZES_print_zelerr(&handle->errorLog, 0, "Attempting to reset ids for layer %u.\n",
                         static_cast<unsigned>(layer_id));
        return -1;
    }
    if (count != 1) {
        ZES_print_zelerr(&handle->errorLog, 0, "Attempting to obtain %d ids from layer %u.\n",
                         static_cast<int>(count), static_cast<unsigned>(layer_id));
        return kNotImplemented;
    }
    return drawOne(handle, layer_id);
}

int layer_fids_restart(srvr_info* handle, const _ZE_LayerRecord* layer) {
    if (handle == nullptr || handle->sharedState == nullptr || layer == nullptr)
        return 0;
    const int rc = SM_layer_clear_fids(handle->sharedState, layer->layer_id);
    if (rc != 0)
        return rc;
    return SM_layer_set_fid_start(handle->sharedState, layer->layer_id, &minimumIdOf,
                                  const_cast<_ZE_LayerRecord*>(layer));
}

int layer_fids_clear(srvr_info* handle, LONG layer_id) {
    if (handle == nullptr || handle->sharedState == nullptr)
        return 0;
    return SM_layer_clear_fids(handle->sharedState, layer_id);
}

int layer_set_fid_start(srvr_info* handle, _SV_StreamRecord* stream) {
    if (handle == nullptr || stream == nullptr)
        return ZE_INVALID_POINTER;
    const SvEditStream* e = stream->edit;
    if (handle->sharedState == nullptr || e == nullptr || e->layers == nullptr ||
        e->defs == nullptr)
        return 0;
    for (SHORT i = 0; i < e->row.num_columns; ++i) {
        const _ZE_LayerRecord* layer = e->layers[i];
        if (e->defs[i].zel_type != ZE_SHAPE_TYPE || layer == nullptr)
            continue;
        const int rc = SM_layer_set_fid_start(handle->sharedState, layer->layer_id,
                                              &largestIdOfStream, stream);
        if (rc != 0)
            return rc;
    }
    return 0;
}
