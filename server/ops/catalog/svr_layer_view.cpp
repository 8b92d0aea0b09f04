// Layers on views: a view whose columns carry a layer's spatial column gets
// a layer of its own (a view layer, entity flag ZE_LAYER_VIEW), numbered
// like every other, whose feature and index tables are views over those of
// the layer it shows; removing a layer removes the view layers built on it,
// directly or through other view layers.
#include <cstdlib>
#include <cstring>

#include "svr_layer.h"
#include "svr_layer_int.h"
#include "svr_registry.h"
#include "svr_tovren.h"
#include "zeldb.h"
#include "zelerrlog.h"
#include "zelerror.h"
#include "zelshape.h"
#include "zelwstr.h"

using namespace svlayer;

namespace {

// The undo of a view layer's creation: the engine's privileges, the views,
// the definition and its number, the rollback; the failing step's error
// kept.
void svUndoView(srvr_info* handle, const _ZE_LayerRecord& layer, bool views, bool granted) {
    ZE_ERRORW kept = handle->connectionError;
    _DB_ConnectionRecord* conn = handle->dbConnection;
    if (granted)
        DB_layer_grant_zel_privileges(conn, &layer, 0);
    if (views)
        DB_layer_drop_views(conn, layer.layer_id, layer.table, layer.eflags);
    if (Tovren_Layer_Delete_Def(handle, layer.layer_id) == 0)
        Tovren_Layer_Release_Number(handle, layer.layer_id);
    rollback(handle);
    handle->connectionError = kept;
}

int svViewSteps(srvr_info* handle, _ZE_LayerRecord* layer, const WCHAR* view,
                const _ZE_LayerRecord& source) {
    _DB_ConnectionRecord* conn = handle->dbConnection;
    int rc = DB_layer_verify_table(conn, layer);
    if (rc != 0) {
        keepXerr(handle, rc);
        rollback(handle);
        return rc;
    }
    const LONG id = Tovren_Layer_Obtain_Number(handle);
    if (id <= 0) {
        rollback(handle);
        return id < 0 ? static_cast<int>(id) : ZE_LAYER_NUMBER_EXCEEDED;
    }
    layer->layer_id = id;
    rc = Tovren_Layer_Insert_Def(handle, layer);
    if (rc != 0) {
        if (rc == ZE_LAYER_NO_PERMISSIONS)
            ZES_print_zelerr(&handle->errorLog, 0,
                             "Check that table permisions (SELECT/UPDATE/INSERT/DELETE)\nhave "
                             "been granted to %U.\n",
                             handle->userName);
        Tovren_Layer_Release_Number(handle, id);
        rollback(handle);
        return rc;
    }
    rc = DB_layer_create_views(conn, id, view, layer->eflags, source.layer_id);
    if (rc != 0) {
        keepXerr(handle, rc);
        svUndoView(handle, *layer, true, false);
        return rc;
    }
    rc = DB_layer_grant_zel_privileges(conn, layer, 1);
    if (rc != 0) {
        if (rc == ZE_TABLE_NOEXIST)
            keepCode(handle, rc);
        else
            keepXerr(handle, rc);
        svUndoView(handle, *layer, true, false);
        return rc;
    }
    rc = commit(handle);
    if (rc != 0) {
        svUndoView(handle, *layer, true, true);
        return rc;
    }
    return 0;
}

} // namespace

int layer_view_create(srvr_info* handle, const WCHAR* view, const WCHAR* view_column,
                      LONG source_layer_id) {
    if (handle == nullptr || view == nullptr || view_column == nullptr)
        return ZE_INVALID_POINTER;
    if (handle->readOnly)
        return handle->readOnlyStatus;
    _DB_ConnectionRecord* conn = handle->dbConnection;
    int rc = start(handle);
    if (rc != 0)
        return rc;
    _ZE_LayerRecord* found = nullptr;
    rc = DB_layer_get_info(conn, nullptr, source_layer_id, &found);
    if (rc == 0 && found == nullptr)
        rc = ZE_LAYER_NOT_FOUND;
    if (rc != 0) {
        keepXerr(handle, rc);
        rollback(handle);
        return rc;
    }
    // The source's definition, its coordinate reference a copy of its own.
    const _ZE_LayerRecord source = *found;
    _ZE_LayerRecord layer;
    SG_COORDREF ref = nullptr;
    if (layer_copy_own_ref(source, &layer, &ref) != 0) {
        rollback(handle);
        return ZE_OUT_OF_SVMEM;
    }
    WCHAR user[DB_NAME_OUT_UNITS];
    if (DB_database_get_current(conn, layer.database) != 0)
        layer.database[0] = 0;
    if (currentUser(handle, user))
        ZES_wstrncpy(layer.owner, user, ZE_LAYER_NAME_LEN - 1);
    layer.owner[ZE_LAYER_NAME_LEN - 1] = 0;
    ZES_wstrncpy(layer.table, view, ZE_LAYER_TABLE_LEN - 1);
    layer.table[ZE_LAYER_TABLE_LEN - 1] = 0;
    ZES_wstrncpy(layer.spatial_column, view_column, ZE_LAYER_NAME_LEN - 1);
    layer.spatial_column[ZE_LAYER_NAME_LEN - 1] = 0;
    layer.base_layer_id = source.layer_id;
    layer.eflags |= ZE_LAYER_VIEW;
    rc = svViewSteps(handle, &layer, view, source);
    if (rc == 0) {
        // The registry follows; its failure is logged, the layer stays.
        const int r = svMarkRegistration(handle, view, true);
        if (r != 0)
            ZES_print_zelerr(&handle->errorLog, 0,
                             "Error %d occured when attempting to register layer %U.%U/%U.\n", r,
                             layer.table, layer.owner, layer.spatial_column);
    }
    SgCoordRefFree(ref);
    return rc;
}

int S_get_view_layer_ids(srvr_info* handle, LONG layer_id, LONG* count, LONG** ids) {
    if (handle == nullptr || count == nullptr || ids == nullptr)
        return ZE_INVALID_POINTER;
    *count = 0;
    *ids = nullptr;
    LONG n = 0, room = 0;
    LONG* all = nullptr;
    // The direct view layers first, then those of each in turn.
    LONG asked = layer_id;
    for (LONG next = 0;; ++next) {
        LONG found = 0;
        LONG* direct = nullptr;
        const int rc = DB_view_layer_get_ids(handle->dbConnection, asked, &found, &direct);
        if (rc != 0) {
            std::free(all);
            keepXerr(handle, rc);
            return rc;
        }
        for (LONG i = 0; i < found; ++i) {
            // A definition naming itself or an earlier one as its source
            // would make the walk endless.
            bool known = direct[i] == layer_id;
            for (LONG k = 0; k < n && !known; ++k)
                known = all[k] == direct[i];
            if (known)
                continue;
            if (n == room) {
                LONG* grown = static_cast<LONG*>(
                    std::realloc(all, sizeof(LONG) * static_cast<size_t>(room + 8)));
                if (grown == nullptr) {
                    std::free(all);
                    std::free(direct);
                    return ZE_OUT_OF_SVMEM;
                }
                all = grown;
                room += 8;
            }
            all[n++] = direct[i];
        }
        std::free(direct);
        if (next >= n)
            break;
        asked = all[next];
    }
    *count = n;
    *ids = all;
    return 0;
}

int S_delete_view_layers(srvr_info* handle, LONG layer_id, LONG register_deletion) {
    LONG count = 0;
    LONG* ids = nullptr;
    int rc = S_get_view_layer_ids(handle, layer_id, &count, &ids);
    if (rc != 0)
        return rc;
    _DB_ConnectionRecord* conn = handle->dbConnection;
    for (LONG i = 0; i < count && rc == 0; ++i) {
        _ZE_LayerRecord* found = nullptr;
        rc = DB_layer_get_info(conn, nullptr, ids[i], &found);
        if (rc == ZE_LAYER_NO_PERMISSIONS) {
            ZES_print_zelerr(&handle->errorLog, 0,
                             "Check that table permisions (SELECT/UPDATE/INSERT/DELETE) have "
                             "been granted to %U.\n",
                             handle->userName);
            rc = 0;
            continue;
        }
        if (rc == 0 && found == nullptr)
            rc = ZE_LAYER_NOT_FOUND;
        if (rc != 0) {
            keepXerr(handle, rc);
            break;
        }
        // The cache entry goes with the views: work on a copy of the names.
        const ULONG eflags = found->eflags;
        WCHAR name[DB_NAME_OUT_UNITS];
        qualifiedName(handle, *found, name);
        rc = DB_layer_drop_views(conn, ids[i], name, eflags);
        if (rc != 0) {
            keepXerr(handle, rc);
            break;
        }
        rc = Tovren_Layer_Delete_Def(handle, ids[i]);
        if (rc != 0)
            break;
        Tovren_Layer_Release_Number(handle, ids[i]);
        if (register_deletion != 0)
            svMarkRegistration(handle, name, false);
    }
    std::free(ids);
    return rc;
}

int S_align_view_layers(srvr_info* handle, const _ZE_LayerRecord& layer) {
    LONG count = 0;
    LONG* ids = nullptr;
    int rc = S_get_view_layer_ids(handle, layer.layer_id, &count, &ids);
    if (rc != 0)
        return rc;
    for (LONG i = 0; i < count && rc == 0; ++i) {
        _ZE_LayerRecord view;
        std::memset(&view, 0, sizeof view);
        rc = DB_layer_view_get_info(handle->dbConnection, nullptr, ids[i], &view);
        if (rc != 0) {
            keepXerr(handle, rc);
            db_layer_record_free_coordrefs(&view);
            break;
        }
        if (layer.coordref != nullptr && view.coordref != nullptr)
            SgCoordRefDuplicate(layer.coordref, view.coordref);
        // A layer raised to high precision keeps its former reference as
        // the secondary one: its view layers read the same features and
        // take it too. The view's own record names a missing secondary by
        // a mark of the database layer: the view takes a fresh reference.
        if (layer.secondary_coordref != nullptr) {
            db_coordref_free(&view.secondary_coordref);
            rc = db_coordref_create(&view.secondary_coordref);
            if (rc == 0 &&
                SgCoordRefDuplicate(layer.secondary_coordref, view.secondary_coordref) != 0)
                rc = ZE_INVALID_COORDREF;
            if (rc != 0) {
                db_layer_record_free_coordrefs(&view);
                rc = rc == ZE_INVALID_COORDREF ? rc : ZE_OUT_OF_SVMEM;
                break;
            }
        } else if (view.secondary_coordref != nullptr) {
            db_coordref_free(&view.secondary_coordref);
        }
        view.envelope = layer.envelope;
        view.zmextent = layer.zmextent;
        for (int g = 0; g < 3; ++g)
            view.grid[g] = layer.grid[g];
        view.minimum_id = layer.minimum_id;
        view.layer_flags = layer.layer_flags;
        view.eflags = layer.eflags | ZE_LAYER_VIEW;
        rc = Tovren_Layer_Update_Def(handle, &view);
        if (rc != 0 && rc != ZE_LAYER_NO_PERMISSIONS)
            rc = ZE_DBMS_ERROR;
        // Every connection reads the view layer's definition again; this
        // one at once.
        if (rc == 0) {
            db_remove_cached_layer(handle->dbConnection, ids[i]);
            if (handle->sharedState != nullptr)
                SM_layer_touch(handle->sharedState, ids[i]);
        }
        db_layer_record_free_coordrefs(&view);
    }
    std::free(ids);
    return rc;
}
