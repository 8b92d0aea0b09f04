// Layer information, layer locks, grants and statistics.
#include <cstdlib>
#include <cstring>

// The shape library's operations need its types first.
#include "shapegeom.h"

#include "sgshapeops.h"

#include "svr_funcs.h"
#include "svr_layer.h"
#include "svr_layer_autoreg.h"
#include "svr_layer_int.h"
#include "svr_registry.h"
#include "zelalloc.h"
#include "zeldb.h"
#include "zelerror.h"
#include "zelwstr.h"

using namespace svlayer;

// Looks up layers, lists the visible ones, and handles their locks, grants, statistics, envelopes
// and shape attribute names. Where a call needs the layer behind a table and column, findLayer
// supplies the record, and later steps work from that record or its id. Locks are kept through the
// shared state, counted in the process info and finished by svLockDone, which commits unless the
// client has its own transaction open. Grants and revokes change the business table first, then
// the side tables, and finally touch the layer in the shared state.
int layer_copy_own_ref(const _ZE_LayerRecord& found, _ZE_LayerRecord* copy, ZE_COORDREF* ref) {
    SG_COORDREF own = nullptr;
    if (SgCoordRefCreate(&own) != 0)
        return ZE_OUT_OF_SVMEM;
    SgCoordRefDuplicate(found.coordref, own);
    *copy = found;
    // The struct assignment also copied found's reference pointers. Replacing one and clearing the
    // other keeps the copy from sharing them. copy->coordref and *ref now name the same object,
    // which must be freed just once.
    copy->coordref = own;
    copy->secondary_coordref = nullptr;
    *ref = own;
    return 0;
}

int get_layer_info(srvr_info* handle, LONG id, _ZE_LayerRecord** layer) {
    *layer = nullptr;
    int rc = DB_layer_get_info(handle->dbConnection, nullptr, id, layer);
    // Success without a record becomes an error here, so a caller that gets 0 can use *layer
    // without testing it.
    if (rc == 0 && *layer == nullptr)
        rc = ZE_LAYER_NOT_FOUND;
    if (rc != 0)
        keepXerr(handle, rc);
    return rc;
}

int get_layer_info_by_table_name(srvr_info* handle, const WCHAR* table, const WCHAR* column,
                                 _ZE_LayerRecord** layer) {
    return findLayer(handle, table, column, layer);
}

// ---- All layers ---------------------------------------------------------------------

void layer_list_free(_ZE_LayerRecord* list, LONG count) {
    for (LONG i = 0; list != nullptr && i < count; ++i)
        db_layer_record_free_coordrefs(&list[i]);
    std::free(list);
}

namespace {

bool svSameName(const WCHAR* a, const WCHAR* b) {
    return ZES_wstrcasecmp(a, b) == 0;
}

// A layer is listed when its table is registered and the registration is
// visible.
bool svListed(const _ZE_LayerRecord& layer, const ZE_REGINFO* regs, LONG count) {
    // Names compare without regard to case, and the database counts only when both sides name one:
    // with owner and table equal, a layer in db1 matches a registration with an empty database,
    // but not one in db2.
    for (LONG i = 0; i < count; ++i)
        if (svSameName(regs[i].owner, layer.owner) && svSameName(regs[i].table, layer.table) &&
            (layer.database[0] == 0 || regs[i].database[0] == 0 ||
             svSameName(regs[i].database, layer.database)))
            return true;
    return false;
}

} // namespace

// Walks the layers with DB_layer_first and DB_layer_next, reading each into the slot at kept. A
// layer that svListed refuses leaves kept alone, so the next read reuses its slot and the result
// has no gaps. On success the caller owns the list and frees it with layer_list_free; on failure
// it stays null with a count of 0.
int get_all_layers_info(srvr_info* handle, _ZE_LayerRecord** list, LONG* count) {
    *list = nullptr;
    *count = 0;
    _DB_ConnectionRecord* conn = handle->dbConnection;
    int32_t n = 0;
    int rc = DB_instance_get_layer_count(conn, &n);
    if (rc != 0) {
        keepXerr(handle, rc);
        return rc;
    }
    if (n <= 0)
        return 0;
    SvRegistry* registry = registry_of(handle);
    if (registry == nullptr)
        return ZE_OUT_OF_SVMEM;
    ZE_REGINFO* regs = nullptr;
    LONG m = 0;
    const LONG mask = client_release_above(handle, SV_CLIENT_REGISTRY_FORMS)
                          ? SV_REG_HIDDEN
                          : SV_REG_HIDDEN | SV_REG_OLD_CLIENT_HIDDEN;
    rc = registration_get_masked_list(registry, mask, 0, 0, &regs, &m);
    if (rc != 0) {
        keepXerr(handle, rc);
        return rc;
    }
    // Zeroed memory lets the error paths pass all n slots to layer_list_free, including those
    // never filled.
    auto* block = static_cast<_ZE_LayerRecord*>(std::calloc(n, sizeof(_ZE_LayerRecord)));
    if (block == nullptr) {
        registration_free_list(m, regs);
        return ZE_OUT_OF_SVMEM;
    }
    LONG kept = 0, visited = 0;
    rc = DB_layer_first(conn, &block[0]);
    while (rc == 0) {
        ++visited;
        const bool keep = svListed(block[kept], regs, m);
        if (keep)
            ++kept;
        // Stops before the next read would land on block[n], as the walk can yield more layers
        // than were counted.
        if (kept >= n)
            break;
        rc = DB_layer_next(conn, &block[kept]);
        // A layer the user has no rights to is passed over instead of ending the walk, and the
        // next turn still counts it in visited.
        if (rc == ZE_LAYER_NO_PERMISSIONS)
            rc = 0;
    }
    registration_free_list(m, regs);
    if (rc != 0 && rc != ZE_FINISHED) {
        keepXerr(handle, rc);
        layer_list_free(block, n);
        return rc;
    }
    // The slot after the last kept one may hold a layer that was not kept.
    for (LONG i = kept; i < n; ++i)
        db_layer_record_free_coordrefs(&block[i]);
    // Tables counted but not yet layers are registered on the way.
    if (visited < n && kept < n) {
        // Clears what the loop above released. With n = 5, visited = 3 and kept = 2, slots 2 to 4
        // are offered as room for 3, and newly registered layers follow straight on from the kept
        // ones.
        std::memset(&block[kept], 0, sizeof(_ZE_LayerRecord) * static_cast<size_t>(n - kept));
        const LONG registered = svRegisterDiscoveredTables(handle, &block[kept], n - kept);
        if (registered < 0) {
            layer_list_free(block, n);
            return static_cast<int>(registered);
        }
        kept += registered;
    }
    *list = block;
    *count = kept;
    return 0;
}

// ---- Locks ----------------------------------------------------------------------------

namespace {

// Codes of the lock records. Callers speak in modes, 1 for update and 2 for shared; svAddLock and
// modify_area_lock turn a mode into a code according to whether an area applies.
enum : int { kShared = 0, kUpdate = 1, kSharedArea = 2, kUpdateArea = 3, kAutoArea = 4 };

// The common start of the lock calls: the read-only answer, the table's
// registration (views and row-locking tables refused), the layer and the
// user's rights. *done: the call's answer is given (read-only shared lock).
int svLockStart(srvr_info* handle, const WCHAR* table, const WCHAR* column, LONG mode,
                _ZE_LayerRecord** layer, bool* done) {
    *done = false;
    // In read-only operation a shared request succeeds at once without a lock row, while mode 1
    // gets the read-only status. Callers must test done as well as rc, because layer is not set on
    // this path.
    if (handle->readOnly) {
        *done = true;
        return mode == 1 ? handle->readOnlyStatus : 0;
    }
    SvRegistry* registry = registry_of(handle);
    if (registry == nullptr)
        return ZE_OUT_OF_SVMEM;
    ZE_REGINFO reg;
    int rc = registration_get_by_name(registry, table, &reg);
    if (rc != 0)
        return rc;
    if ((reg.flags & SV_REG_IS_VIEW) != 0)
        return ZE_LAYER_ON_VIEW;
    if ((reg.flags & SV_REG_ROW_LOCKS) != 0)
        return ZE_LAYER_ROW_LOCKS;
    rc = DB_trans_def_start(handle->dbConnection);
    if (rc != 0) {
        keepXerr(handle, rc);
        return rc;
    }
    rc = findLayer(handle, table, column, layer);
    if (rc != 0)
        return rc;
    const LONG p = (*layer)->privileges;
    // Mode 2 needs bit 0x2, and mode 1 needs at least one of 0x4, 0x8 and 0x10. With privileges
    // 0x2, mode 2 passes and mode 1 is refused.
    if ((mode == 2 && (p & 0x2) == 0) || (mode == 1 && (p & 0x1C) == 0))
        return ZE_LAYER_NO_PERMISSIONS;
    return 0;
}

// A lock row taken or given back is seen by other connections once
// committed.
int svLockDone(srvr_info* handle, int rc) {
    if (rc != 0) {
        keepCode(handle, rc);
        return rc;
    }
    if (!handle->userTransactionOpen)
        DB_trans_updt_commit(handle->dbConnection);
    return 0;
}

// Converts an envelope to the integer system units of the layer's coordinate reference, the form
// the lock calls take, and maps shape library errors to this library's codes.
int svToSystem(const _ZE_LayerRecord& layer, const LFLOAT envelope[4], int64_t area[4]) {
    SG_ENVELOPE e = {envelope[0], envelope[1], envelope[2], envelope[3]};
    int rc = SgsEnvelopeToSystem(layer.coordref, &e, area);
    return rc == 0 ? 0 : ZES_map_shape_error_to_zel(rc);
}

void svCountLock(srvr_info* handle, int delta) {
    if (handle->processInfo == nullptr || handle->sharedState == nullptr)
        return;
    handle->processInfo->numlocks += delta;
    // Clamped so that a release without a counted lock leaves 0 instead of -1.
    if (handle->processInfo->numlocks < 0)
        handle->processInfo->numlocks = 0;
    SM_pinfo_update(handle->sharedState, handle->processInfo);
}

} // namespace

namespace {

// A new lock of the whole layer (no envelope) or of an area.
int svAddLock(srvr_info* handle, const WCHAR* table, const WCHAR* column, LONG mode,
              const LFLOAT* envelope) {
    _ZE_LayerRecord* layer = nullptr;
    bool done = false;
    int rc = svLockStart(handle, table, column, mode, &layer, &done);
    if (rc != 0 || done)
        return rc;
    int64_t area[4] = {0, 0, 0, 0};
    if (envelope != nullptr && (rc = svToSystem(*layer, envelope, area)) != 0)
        return rc;
    // Without an envelope, mode 1 gives code 1 and any other mode 0; with one, they give 3 and 2.
    const int code = envelope == nullptr ? (mode == 1 ? kUpdate : kShared)
                                         : (mode == 1 ? kUpdateArea : kSharedArea);
    rc = SM_lock_add(handle->sharedState, layer->layer_id, code,
                     envelope != nullptr ? area : nullptr);
    if (rc == 0)
        svCountLock(handle, 1);
    return svLockDone(handle, rc);
}

} // namespace

int lock_layer(srvr_info* handle, const WCHAR* table, const WCHAR* column, LONG mode) {
    return svAddLock(handle, table, column, mode, nullptr);
}

int lock_area(srvr_info* handle, const WCHAR* table, const WCHAR* column, LONG mode,
              const LFLOAT envelope[4]) {
    return svAddLock(handle, table, column, mode, envelope);
}

int modify_area_lock(srvr_info* handle, const WCHAR* table, const WCHAR* column, LONG mode,
                     const LFLOAT envelope[4]) {
    _ZE_LayerRecord* layer = nullptr;
    bool done = false;
    int rc = svLockStart(handle, table, column, mode, &layer, &done);
    if (rc != 0 || done)
        return rc;
    int64_t area[4] = {0, 0, 0, 0};
    // The negated comparisons make a NaN count as whole, just like an inverted envelope: with
    // minimum x 10 and maximum x 5, 10 <= 5 is false. The conversion is then skipped and area
    // stays zero.
    const bool whole = !(envelope[0] <= envelope[2]) || !(envelope[1] <= envelope[3]);
    if (!whole && (rc = svToSystem(*layer, envelope, area)) != 0)
        return rc;
    // The order is tested again after conversion, because the code must fit the system area that
    // is passed on. Modes other than 1 and 2 go through as the code itself.
    const bool sys_inverted = whole || area[2] < area[0] || area[3] < area[1];
    int code = static_cast<int>(mode);
    if (mode == 1)
        code = sys_inverted ? kUpdate : kUpdateArea;
    else if (mode == 2)
        code = sys_inverted ? kShared : kSharedArea;
    return svLockDone(handle, SM_lock_modify(handle->sharedState, layer->layer_id, code, area));
}

// Does not go through svLockStart, so the registration's flags and the layer's privileges play no
// part in a release.
int free_lock(srvr_info* handle, const WCHAR* table, const WCHAR* column) {
    if (handle->readOnly)
        return handle->readOnlyStatus;
    int rc = DB_trans_def_start(handle->dbConnection);
    if (rc != 0) {
        keepXerr(handle, rc);
        return rc;
    }
    _ZE_LayerRecord* layer = nullptr;
    rc = findLayer(handle, table, column, &layer);
    if (rc != 0)
        return rc;
    rc = SM_lock_delete(handle->sharedState, layer->layer_id);
    if (rc == 0)
        svCountLock(handle, -1);
    return svLockDone(handle, rc);
}

int free_all_locks(srvr_info* handle) {
    if (handle->readOnly)
        return handle->readOnlyStatus;
    if (handle->sharedState == nullptr)
        return 0;
    const int32_t id = handle->processInfo != nullptr ? handle->processInfo->zel_id : 0;
    SM_locks_delete_user(handle->sharedState, id);
    SM_table_locks_delete_user(handle->sharedState, id);
    SM_state_locks_delete_user(handle->sharedState, id);
    SM_object_locks_delete_user(handle->sharedState, id);
    if (handle->processInfo != nullptr) {
        // Set outright instead of counted down, since the locks above were removed by user and not
        // one by one.
        handle->processInfo->numlocks = 0;
        SM_pinfo_update(handle->sharedState, handle->processInfo);
    }
    return svLockDone(handle, 0);
}

namespace {

// State that get_layer_locks hands to svCollectLock through the untyped argument. The list belongs
// to this struct until get_layer_locks passes it to its caller or frees it.
struct SvLockList {
    srvr_info* handle;
    const _ZE_LayerRecord* layer;
    ZE_LAYER_LOCKS* list;
    LONG count;
    LONG capacity;
    // Kept apart from the callback's return value, so that the reason survives whatever code the
    // walk itself returns.
    int failure;
};

// Turns one lock record into one list entry. The count moves only after the holder is found, so a
// half-filled entry is never counted.
int svCollectLock(DB_LayerLockRecord* record, void* argument) {
    auto* c = static_cast<SvLockList*>(argument);
    if (record->code == kAutoArea)
        return 0;
    if (c->count == c->capacity) {
        // Capacity goes 8, 16, 32 and so on. The new pointer goes into a local first, because a
        // failed realloc leaves the old block allocated and get_layer_locks must still free it
        // through c->list.
        LONG grown = c->capacity > 0 ? c->capacity * 2 : 8;
        auto* list =
            static_cast<ZE_LAYER_LOCKS*>(std::realloc(c->list, grown * sizeof(ZE_LAYER_LOCKS)));
        if (list == nullptr) {
            c->failure = ZE_OUT_OF_SVMEM;
            return ZE_OUT_OF_SVMEM;
        }
        c->list = list;
        c->capacity = grown;
    }
    ZE_LAYER_LOCKS& e = c->list[c->count];
    std::memset(&e, 0, sizeof e);
    // Maps back to the callers' modes: codes 1 and 3 give 1, codes 0 and 2 give 2.
    e.lock_type = record->code == kUpdate || record->code == kUpdateArea ? 1 : 2;
    const int64_t area[4] = {record->minx, record->miny, record->maxx, record->maxy};
    const bool whole = area[2] < area[0] || area[3] < area[1] ||
                       (area[0] == 0 || area[1] == 0 || area[2] == 0 || area[3] == 0);
    SG_ENVELOPE plane;
    if ((record->code == kSharedArea || record->code == kUpdateArea) && !whole &&
        SgsEnvelopeToPlane(c->layer->coordref, area, &plane) == 0) {
        e.envelope = ZE_ENVELOPE{plane.minx, plane.miny, plane.maxx, plane.maxy};
    } else {
        // An inverted envelope marks a lock without a usable area. Given back to modify_area_lock
        // it is taken as whole, since 9.9e99 <= -9.9e99 is false.
        e.envelope = ZE_ENVELOPE{9.9e99, 9.9e99, -9.9e99, -9.9e99};
    }
    _DB_ProcessInfo* holder = SM_pinfo_find(c->handle->sharedState, record->zel_id);
    // A single lock whose holder has no process entry ends the whole listing with an error.
    if (holder == nullptr) {
        c->failure = ZE_FAILURE;
        return ZE_FAILURE;
    }
    ZES_wstrncpy(e.user, holder->owner, 35);
    ++c->count;
    return 0;
}

} // namespace

// Without the shared state the answer is success with an empty list, once the layer itself has
// been found. On success the caller owns the list, which came from realloc and is null when it has
// no entries.
int get_layer_locks(srvr_info* handle, const WCHAR* table, const WCHAR* column, LONG* count,
                    ZE_LAYER_LOCKS** list) {
    *count = 0;
    *list = nullptr;
    _ZE_LayerRecord* layer = nullptr;
    int rc = findLayer(handle, table, column, &layer);
    if (rc != 0 || handle->sharedState == nullptr)
        return rc;
    SvLockList c = {handle, layer, nullptr, 0, 0, 0};
    rc = SM_locks_find_on_layer(handle->sharedState, layer->layer_id, 1, svCollectLock, &c);
    if (c.failure != 0)
        rc = c.failure;
    if (rc != 0) {
        std::free(c.list);
        return rc;
    }
    *list = c.list;
    *count = c.count;
    return 0;
}

// ---- Grants -------------------------------------------------------------------------------

namespace {

// The layer's stamp moved after its rights changed, committed at once (inside
// a client transaction with its commit): no other connection waits on it.
void svTouchGranted(srvr_info* handle, const _ZE_LayerRecord* layer) {
    if (handle->sharedState == nullptr)
        return;
    SM_layer_touch(handle->sharedState, layer->layer_id);
    if (!handle->userTransactionOpen)
        DB_trans_updt_commit(handle->dbConnection);
}

} // namespace

// A layer's rights are its business table's, given and taken with its side
// tables (the feature and spatial-index tables) alike: a grant of the
// business table alone leaves the layer unreadable to the grantee, and a
// revoke of it alone leaves him the side tables' rights.
int layer_grant_access(srvr_info* handle, const WCHAR* table, const WCHAR* column, LONG privileges,
                       LONG grant_option, const WCHAR* user) {
    if (handle->readOnly)
        return handle->readOnlyStatus;
    _ZE_LayerRecord* layer = nullptr;
    int rc = findLayer(handle, table, column, &layer);
    if (rc == 0)
        rc = table_grant_access(handle, table, privileges, grant_option, user);
    // Each step runs only if the one before succeeded, so the layer is touched after both the
    // business table and the side tables have their new rights.
    if (rc == 0 && (rc = DB_layer_grant_access(handle->dbConnection, layer, privileges,
                                               grant_option, user)) != 0)
        keepXerr(handle, rc);
    // The side tables' rights are part of the layer's: read again after them.
    if (rc == 0)
        svTouchGranted(handle, layer);
    return rc;
}

int layer_revoke_access(srvr_info* handle, const WCHAR* table, const WCHAR* column, LONG privileges,
                        const WCHAR* user) {
    if (handle->readOnly)
        return handle->readOnlyStatus;
    _ZE_LayerRecord* layer = nullptr;
    int rc = findLayer(handle, table, column, &layer);
    int32_t held = 0;
    // Read before the table's revoke, which can change the answer; db_layer_revoke_access is given
    // the rights as they stood beforehand.
    if (rc == 0 &&
        (rc = DB_table_get_user_permissions(handle->dbConnection, user, table, &held)) != 0)
        keepXerr(handle, rc);
    if (rc == 0)
        rc = table_revoke_access(handle, table, privileges, user);
    if (rc == 0 &&
        (rc = db_layer_revoke_access(handle->dbConnection, layer, privileges, user, held)) != 0)
        keepXerr(handle, rc);
    if (rc == 0)
        svTouchGranted(handle, layer);
    return rc;
}

// Starts from a registration and does nothing when it is not flagged as a layer. Unlike
// svTouchGranted, it returns the result of the touch and makes no commit of its own.
int layer_touch_after_grants(srvr_info* handle, const ZE_REGINFO& reg) {
    if ((reg.flags & SV_REG_LAYER) == 0 || handle->sharedState == nullptr)
        return 0;
    WCHAR full[DB_NAME_OUT_UNITS] = {0};
    DB_table_make_name(handle->dbConnection, reg.owner, reg.table, full);
    _ZE_LayerRecord* layer = nullptr;
    const int rc = DB_layer_get_info_by_table_name(handle->dbConnection, nullptr, full, nullptr,
                                                   reg.owner, &layer);
    if (rc != 0 || layer == nullptr) {
        keepXerr(handle, rc != 0 ? rc : static_cast<int>(ZE_LAYER_NOT_FOUND));
        return rc != 0 ? rc : static_cast<int>(ZE_LAYER_NOT_FOUND);
    }
    return SM_layer_touch(handle->sharedState, layer->layer_id);
}

// ---- Statistics ---------------------------------------------------------------------------

int layer_statistics(srvr_info* handle, const WCHAR* table, const WCHAR* column,
                     ZE_LAYER_STATS* stats) {
    DB_trans_def_start(handle->dbConnection);
    _ZE_LayerRecord* layer = nullptr;
    int rc = findLayer(handle, table, column, &layer);
    if (rc != 0)
        return rc;
    std::memset(stats, 0, sizeof *stats);
    rc = DB_layer_get_stats(handle->dbConnection, layer->layer_id, stats);
    if (rc != 0) {
        keepXerr(handle, rc);
        return rc;
    }
    // Zero counts as no modification time, and the creation date takes its place.
    if (stats->last_modified == 0)
        stats->last_modified = layer->creation_date;
    DB_trans_def_commit(handle->dbConnection);
    return 0;
}

// Serves grid indexes only; another kind ends with ZE_LAYER_NO_INDEX. The caller's stats are
// written after the last tested call, so an error leaves them unchanged.
int layer_si_statistics(srvr_info* handle, const WCHAR* table, const WCHAR* column,
                        ZE_SI_STATS* stats) {
    DB_trans_def_start(handle->dbConnection);
    _ZE_LayerRecord* layer = nullptr;
    int rc = findLayer(handle, table, column, &layer);
    if (rc != 0)
        return rc;
    LONG kind = 0;
    LFLOAT p1 = 0, p2 = 0, p3 = 0;
    rc = ZES_layerinfo_get_spatial_index(layer, &kind, &p1, &p2, &p3, 0);
    if (rc != 0)
        return rc;
    if (kind != ZE_SPATIALINDEX_GRID)
        return ZE_LAYER_NO_INDEX;
    DB_SpixStats s;
    std::memset(&s, 0, sizeof s);
    rc = DB_layer_sp_stats(handle->dbConnection, layer, &s);
    if (rc != 0) {
        keepXerr(handle, rc);
        return rc;
    }
    DB_trans_def_commit(handle->dbConnection);
    std::memset(stats, 0, sizeof *stats);
    ZES_wstrncpy(stats->table, s.table, 159);
    ZES_wstrncpy(stats->column, s.column, 31);
    stats->grids = s.levels;
    // All three levels are copied whatever s.levels says. Because s was zeroed first, a level that
    // the database layer leaves alone comes out as zeros.
    for (int i = 0; i < 3; ++i) {
        const DB_SpixLevelStats& l = s.level[i];
        // A level becomes 13 values in fixed places: features and grids in 0 and 1, the eight
        // groups in 2 to 9 (g = 7 lands in v[9]), then max_per_cell, cells and single_cell in 10
        // to 12.
        LONG* v = stats->levels[i].values;
        v[0] = l.features;
        v[1] = l.grids;
        for (int g = 0; g < 8; ++g)
            v[2 + g] = l.groups[g];
        v[10] = l.max_per_cell;
        v[11] = l.cells;
        v[12] = l.single_cell;
    }
    return 0;
}

// ---- Envelopes --------------------------------------------------------------------------

int layer_calculate_envelope(srvr_info* handle, const WCHAR* table, const WCHAR* column,
                             LONG use_index, const ZE_SQL_CONSTRUCTW* construct, LFLOAT envelope[4],
                             LFLOAT* minz, LFLOAT* maxz) {
    DB_trans_def_start(handle->dbConnection);
    _ZE_LayerRecord* layer = nullptr;
    int rc = findLayer(handle, table, column, &layer);
    if (rc != 0)
        return rc;
    if ((rc = checkConstruct(construct)) != 0)
        return rc;
    // A construct without tables restricts nothing, so it is replaced by null below and the
    // envelope covers the whole layer.
    const bool whole = construct == nullptr || construct->num_tables <= 0;
    rc = DB_layer_calculate_envelope(handle->dbConnection, layer, whole ? nullptr : construct,
                                     nullptr, use_index != 0 ? 1 : 0, envelope, minz, maxz);
    if (rc != 0)
        keepXerr(handle, rc);
    return rc;
}

// ---- Shape attribute names --------------------------------------------------------------

int layer_shape_attr_name_resolve(srvr_info* handle, const WCHAR* table, const WCHAR* column,
                                  LONG code, WCHAR* name) {
    // Codes outside 0 to 13, such as -1 or 14, are refused before the database layer is asked, and
    // name stays untouched.
    if (code < 0 || code > 13)
        return ZE_INVALID_PARAM_VALUE;
    // The database layer names the attribute as its statements read it.
    const int rc = DB_dbms_shape_attr_name_resolve(handle->dbConnection, table, column, code, name);
    if (rc != 0)
        keepXerr(handle, rc);
    return rc;
}
