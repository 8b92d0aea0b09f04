// Updates and deletes by a where clause in a stream's edit state (see
// svr_vedit.h).
#include "svr_vedit.h"

#include <cstring>

#include "svr_edit_state.h"
#include "svr_insert.h"
#include "zel_schema.h"
#include "zeldb.h"

namespace {

using namespace sv_edit;

enum : LONG { kVeditRegHasLayer = 0x4 };

// The database layer's result: -999 as the server reports it, its error on
// the stream (the warnings' too, for the client to read).
int recorded(_SV_StreamRecord* stream, int rc) {
    rc = mem(rc);
    if (rc != 0 && rc != kNoMemory)
        S_record_stream_error(stream, rc);
    return rc;
}

} // namespace

int S_vedit_update_checks(_SV_StreamRecord* stream, SvEditStream* e, bool by_condition) {
    if (stream == nullptr || e == nullptr)
        return kInvalidParam;
    std::memset(&e->editState, 0, sizeof e->editState);
    const ZE_STATEINFO* state = nullptr;
    int rc = S_edit_state_begin(stream, &e->registration, true, &state);
    if (rc != 0 || state == nullptr)
        return rc;
    // A new version hides the one it replaces: a row update deletes too.
    if (!by_condition && (e->registration.privileges & kPrivDelete) == 0)
        return SV_EDIT_NO_PERMISSION;
    e->editState = *state;
    e->editState.lineage = nullptr; // not kept: the layer reads it by name
    e->editState.lineage_length = 0;
    return 0;
}

int S_vedit_init_update(_SV_StreamRecord* stream, SvEditStream* e, const WCHAR* table,
                        SvVeditForm form, SHORT count, WCHAR** names, const WCHAR* where,
                        LONG row_id, const LONG* ids, LONG id_count) {
    if (stream == nullptr || e == nullptr || e->editState.state_id == 0)
        return kInvalidParam;
    const LONG rowid_last = form == SV_VEDIT_ROW_BY_ROW || form == SV_VEDIT_ORDERED ? 1 : 0;
    _DB_StreamRecord* db = stream->dbStream;
    // The layer's shape column takes the layer's compression of shapes.
    int rc = (e->registration.flags & kVeditRegHasLayer) != 0
                 ? DB_stream_set_layer(db, table, stream->owner->userName)
                 : 0;
    if (rc == 0)
        rc = S_init_insert_update(stream, table, count, names, rowid_last);
    if (rc != 0) {
        if (stream->streamErrorFlag == 0)
            S_record_stream_error(stream, rc);
        return rc;
    }
    // The set-up's answer describes each shape column by its layer.
    for (SHORT i = 0; i < count; ++i)
        if (e->defs[i].zel_type == ZE_SHAPE_TYPE &&
            (e->layers == nullptr || e->layers[i] == nullptr))
            return kNotImplemented;
    const ZE_REGINFO* reg = &e->registration;
    switch (form) {
    case SV_VEDIT_BY_CLAUSE:
        rc = DB_stream_update_state_init(db, reg, count, e->defs, where);
        break;
    case SV_VEDIT_SET_ROW:
        rc = DB_stream_set_row_state_init(db, reg, count, e->defs, row_id);
        break;
    case SV_VEDIT_ROW_BY_ROW:
        rc = DB_stream_update_row_state_init(db, reg, count, e->defs);
        break;
    case SV_VEDIT_ORDERED:
        rc = DB_stream_update_ordered_state_init(db, reg, ids, id_count, count, e->defs);
        break;
    }
    if (rc != 0)
        return recorded(stream, rc);
    e->rowIdLast = rowid_last;
    e->editKind = form == SV_VEDIT_BY_CLAUSE ? SV_EDIT_UPDATE_TABLE : SV_EDIT_UPDATE_ROW;
    stream->streamKind = e->editKind;
    stream->activeTable = e->registration.id;
    if (form != SV_VEDIT_BY_CLAUSE)
        DB_stream_set_operation_mode(db, 2);
    return 0;
}

int S_vedit_execute_update(_SV_StreamRecord* stream, SvEditStream* e) {
    if (stream == nullptr || e == nullptr || e->editState.state_id == 0)
        return kInvalidParam;
    // Shapes come compressed: the feature writer takes them rebuilt.
    int rc = S_shapes_of_row(&e->row);
    if (rc != 0)
        return rc;
    rc = DB_stream_execute_update_state(stream->dbStream, &e->registration, &e->editState,
                                        e->row.indicators, e->row.values, stream->autoLog);
    if (rc != 0)
        return recorded(stream, rc);
    return S_mark_mvtable_modified(stream, &e->registration, &e->editState);
}

int S_vedit_delete_where(_SV_StreamRecord* stream, const ZE_REGINFO* reg, const ZE_STATEINFO* state,
                         const WCHAR* where) {
    if (stream == nullptr || reg == nullptr || state == nullptr)
        return kInvalidParam;
    int rc = DB_stream_delete_state_where(stream->dbStream, reg, where, state);
    if (rc != 0)
        return recorded(stream, rc);
    return S_mark_mvtable_modified(stream, reg, state);
}

int S_vedit_execute_delete(_SV_StreamRecord* stream, SvEditStream* e) {
    if (stream == nullptr || e == nullptr || e->editState.state_id == 0)
        return kInvalidParam;
    int rc = DB_stream_execute_delete_state(stream->dbStream, &e->registration, &e->editState);
    if (rc != 0)
        return recorded(stream, rc);
    return S_mark_mvtable_modified(stream, &e->registration, &e->editState);
}
