// The edit state of a stream's versioned edits (see svr_edit_state.h).
#include "svr_edit_state.h"

#include <cstdlib>
#include <cstring>

#include "svr_insert.h"
#include "svr_lineage.h"
#include "svr_state_cache.h"
#include "svr_state_select.h"
#include "zeldb.h"
#include "zellayer.h"

namespace {

using namespace sv_edit;

enum : LONG {
    kRegHasLayer = 0x4,
    kLineagePlainText = 6,
};

// The connection's error taken into the stream.
void esXerr(_SV_StreamRecord* stream) {
    stream->streamError = DB_instance_get_xerr(stream->owner->dbConnection);
    stream->streamErrorFlag = 1;
}

// The two lineage subqueries of a row lookup, freed with the scope.
struct Subqueries {
    _DB_ListSubquery one{};
    _DB_ListSubquery two{};
    bool used = false;
    ~Subqueries() {
        std::free(one.sql);
        std::free(two.sql);
    }
};

struct Text {
    WCHAR* text = nullptr;
    ~Text() { std::free(text); }
};

} // namespace

int S_edit_state_begin(_SV_StreamRecord* stream, const ZE_REGINFO* reg, bool need_insert,
                       const ZE_STATEINFO** state) {
    if (stream == nullptr || stream->owner == nullptr || reg == nullptr || state == nullptr)
        return kInvalidParam;
    *state = nullptr;
    int rc = stream_lock_filter_state(stream);
    if (rc != 0)
        return rc;
    rc = user_state_write_access(stream, 1, reg->flags);
    stream_unlock_filter_state(stream);
    if (rc != 0)
        return rc;
    SvStreamStates* states = S_stream_states(stream);
    if (states == nullptr)
        return kNoMemory;
    const SvStateFilter& source = states->filter[SV_FILTER_SOURCE];
    if (source.active == 0 || source.state.state_id == 0)
        return 0; // the base rows, as the registration lets them be written
    // A versioned delete writes delete marks: it needs INSERT as well.
    if (need_insert && (reg->privileges & kPrivInsert) == 0)
        return SV_EDIT_NO_PERMISSION;
    *state = &source.state;
    return 0;
}

int S_mark_mvtable_modified(_SV_StreamRecord* stream, const ZE_REGINFO* reg,
                            const ZE_STATEINFO* state) {
    if (stream == nullptr || stream->owner == nullptr || reg == nullptr || state == nullptr)
        return kInvalidParam;
    srvr_info* handle = stream->owner;
    if (reg->id <= 0 || (reg->flags & kRegMultiversion) == 0 || state->state_id == 0)
        return 0;
    if (S_edit_state_table_marked(handle, state->state_id, reg->id))
        return 0;
    const int rc = DB_registered_table_mark_modified(handle->dbConnection, reg, state);
    if (rc == 0)
        S_edit_state_mark_table(handle, state->state_id, reg->id);
    else
        esXerr(stream);
    return rc;
}

int S_versioned_delete_row(_SV_StreamRecord* stream, const WCHAR* table, const ZE_REGINFO* reg,
                           const ZE_STATEINFO* state, LONG row_id) {
    if (stream == nullptr || stream->owner == nullptr || table == nullptr || reg == nullptr ||
        state == nullptr)
        return kInvalidParam;
    srvr_info* handle = stream->owner;
    _DB_ConnectionRecord* conn = handle->dbConnection;
    Text lineage;
    int rc = state_lineage_string(handle, state, reg->id, &lineage.text, 0, kLineagePlainText);
    if (rc != 0) {
        esXerr(stream);
        return rc;
    }
    // The lineage as two subqueries; where the layer offers none, its text
    // stands in both places.
    Subqueries sub;
    sub.one.bind_suffix = '1';
    sub.two.bind_suffix = '2';
    sub.one.use_binds = 1;
    sub.two.use_binds = 1;
    rc = state_lineage_subquery(handle, state, &sub.one);
    if (rc == 0)
        rc = state_lineage_subquery(handle, state, &sub.two);
    if (rc == 0) {
        sub.used = true;
    } else if (rc != kNotImplemented) {
        esXerr(stream);
        return rc;
    }
    int64_t version = 0;
    LONG shape = -1, raster = 0;
    LONG* xml = nullptr;
    rc = DB_registered_table_get_row_state(
        conn, stream->dbStream, reg, state->state_id, lineage.text, sub.used ? &sub.one : nullptr,
        sub.used ? &sub.two : nullptr, row_id, &version, &shape, &xml, &raster);
    if (rc == 0 && version != state->state_id) {
        // A version of an ancestor, or the base row: hidden by a delete mark.
        rc = DB_registered_table_insert_delete_row(conn, reg, row_id, version, state->state_id);
    } else if (rc == 0) {
        // Written in this state: its version leaves the adds table.
        LONG layer_id = 0;
        if ((reg->flags & kRegHasLayer) != 0 && shape != -1) {
            _ZE_LayerRecord* layer = nullptr;
            rc = DB_layer_get_info_by_table_name(conn, stream->dbStream, table, nullptr,
                                                 handle->userName, &layer);
            if (rc == 0 && layer != nullptr)
                layer_id = layer->layer_id;
        }
        if (rc == 0)
            rc = DB_registered_table_delete_adds_row(conn, stream->dbStream, reg, layer_id, row_id,
                                                     state->state_id, shape, xml, raster);
    }
    std::free(xml);
    if (rc == 0)
        return S_mark_mvtable_modified(stream, reg, state);
    esXerr(stream);
    return rc;
}
