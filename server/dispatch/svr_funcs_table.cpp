// The table operations: create, delete or empty, describe, list, rename,
// privileges, and columns added and dropped. Tables the server creates are
// registered; a registered table changes under the exclusive table lock and
// its registration and column rows follow it.
#include <cstdlib>
#include <cstring>

#include "svr_archive.h"
#include "svr_funcs.h"
#include "svr_layer.h"
#include "svr_raster.h"
#include "svr_registry.h"
#include "svr_rowlock.h"
#include "svr_table_change.h"
#include "svr_table_index.h"
#include "svr_tovren.h"
#include "svr_xml.h"
#include "zel_raster.h"
#include "zelalloc.h"
#include "zelcheck.h"
#include "zeldb.h"
#include "zelerror.h"
#include "zelwstr.h"

namespace svtable {

void svTableXerr(srvr_info* handle, int rc) {
    if (handle->dbConnection != nullptr)
        handle->connectionError = DB_instance_get_xerr(handle->dbConnection);
    if (handle->connectionError.zel_error == 0)
        handle->connectionError.zel_error = rc;
}

// The read-only refusal: 0, or the status the parent handed over.
int svRefuseReadOnly(srvr_info* handle) {
    return handle->readOnly ? handle->readOnlyStatus : 0;
}

// 0 when the table carries no layer; 1 when it does; else the failure of
// the lookup.
int svTableHasLayer(srvr_info* handle, const WCHAR* table) {
    _ZE_LayerRecord* layer = nullptr;
    int rc = DB_layer_get_info_by_table_name(handle->dbConnection, nullptr, table, nullptr,
                                             handle->userName, &layer);
    if (layer != nullptr)
        return 1;
    if (rc == ZE_OUT_OF_SVMEM || rc == ZE_INTERNAL_NOMEM || rc == -51) {
        svTableXerr(handle, rc);
        return rc;
    }
    return 0;
}

// The registration of a table: 1 registered (reg filled), 0 not registered,
// else the lookup's failure (with the layer's extended error).
int svRegistered(srvr_info* handle, const WCHAR* table, ZE_REGINFO* reg) {
    SvRegistry* registry = registry_of(handle);
    if (registry == nullptr)
        return ZE_OUT_OF_SVMEM;
    std::memset(reg, 0, sizeof *reg);
    int rc = registration_get_by_name(registry, table, reg);
    if (rc == 0)
        return 1;
    if (rc == SV_REG_NOT_REGISTERED || rc == -239 || (rc == ZE_TABLE_NOEXIST && reg->id <= 0))
        return 0;
    if (rc == ZE_TABLE_NOEXIST)
        return 1;
    if (handle->connectionError.zel_error == 0)
        svTableXerr(handle, rc);
    return rc;
}

// The exclusive table lock of a registered table's change: -248 when
// another connection holds the table; the code alone in connectionError.
int svLockRegistered(srvr_info* handle, const ZE_REGINFO& reg) {
    if (handle->sharedState == nullptr)
        return 0;
    int rc = SM_table_lock_add(handle->sharedState, reg.id, 2);
    if (rc == SV_REG_LOCK_CONFLICT)
        rc = SV_REG_TABLE_LOCKED;
    if (rc != 0) {
        clear_connection_error(handle);
        handle->connectionError.zel_error = rc;
        return rc;
    }
    // Other connections see the lock once it is committed.
    if (!handle->userTransactionOpen)
        db_transaction_commit(handle->dbConnection);
    return 0;
}

void svUnlockRegistered(srvr_info* handle, const ZE_REGINFO& reg) {
    if (handle->sharedState == nullptr)
        return;
    SM_table_lock_delete(handle->sharedState, reg.id);
    if (!handle->userTransactionOpen)
        db_transaction_commit(handle->dbConnection);
}

// The end of a change: committed, or rolled back with the failure's error
// kept (neither inside a client transaction).
int svEndTableChange(srvr_info* handle, int rc) {
    if (rc == 0) {
        rc = DB_trans_updt_commit(handle->dbConnection);
        if (rc != 0)
            svTableXerr(handle, rc);
        return rc;
    }
    ZE_ERRORW kept = handle->connectionError;
    DB_trans_updt_rollback(handle->dbConnection);
    handle->connectionError = kept;
    return rc;
}

bool svOwnerOrAdmin(srvr_info* handle, const WCHAR* table) {
    WCHAR database[DB_NAME_OUT_UNITS], owner[DB_OWNER_UNITS + 1], name[DB_TABLE_UNITS + 1];
    WCHAR user[DB_NAME_UNITS + 3] = {0};
    if (DB_table_parse_name(handle->dbConnection, table, database, owner, name) != 0 ||
        DB_instance_get_current_user(handle->dbConnection, user) != 0)
        return false;
    return owner[0] == 0 || ZES_wstrcasecmp(owner, user) == 0 ||
           DB_instance_user_is_zel_admin(handle->dbConnection, user) == 1;
}

} // namespace svtable

using namespace svtable;

int table_create(srvr_info* handle, const WCHAR* table, LONG count, const ZE_COLUMN_DEFW* columns,
                 const WCHAR* keyword) {
    int rc = svRefuseReadOnly(handle);
    if (rc != 0)
        return rc;
    if (count < 0 || count > INT16_MAX || (count > 0 && columns == nullptr))
        return ZE_INVALID_PARAM_VALUE;
    // XML columns are added by the XML column commands.
    for (LONG i = 0; i < count; ++i)
        if (columns[i].zel_type == ZE_XML_TYPE)
            return ZE_INVALID_COLUMN_TYPE;
    rc = DB_table_create(handle->dbConnection, table, static_cast<int16_t>(count), columns, keyword,
                         0);
    if (rc == ZE_INTERNAL_NOMEM)
        return ZE_OUT_OF_SVMEM;
    if (rc != 0) {
        svTableXerr(handle, rc);
        return rc;
    }
    // The new table is registered with its columns; when that fails the
    // table goes again.
    SvRegistry* registry = registry_of(handle);
    DB_trans_updt_start(handle->dbConnection);
    rc = registry != nullptr ? register_table_creation(registry, table, keyword) : ZE_OUT_OF_SVMEM;
    if (rc == 0) {
        rc = register_columns_created(registry, table, columns, static_cast<SHORT>(count));
        if (rc != 0)
            register_table_deletion(registry, table);
    }
    if (rc == 0)
        return svEndTableChange(handle, 0);
    if (handle->connectionError.zel_error == 0)
        svTableXerr(handle, rc);
    svEndTableChange(handle, rc);
    ZE_ERRORW kept = handle->connectionError;
    DB_table_drop(handle->dbConnection, table);
    handle->connectionError = kept;
    return rc;
}

namespace {

// The layer of a table, copied out of the layer cache: 1 found, 0 none, else
// the lookup's failure (with its extended error).
int svLayerOf(srvr_info* handle, const WCHAR* table, _ZE_LayerRecord* layer) {
    _ZE_LayerRecord* found = nullptr;
    int rc = DB_layer_get_info_by_table_name(handle->dbConnection, nullptr, table, nullptr,
                                             handle->userName, &found);
    if (found != nullptr) {
        *layer = *found;
        return 1;
    }
    if (rc == ZE_OUT_OF_SVMEM || rc == ZE_INTERNAL_NOMEM || rc == -51) {
        svTableXerr(handle, rc);
        return rc;
    }
    return 0;
}

// The owner-qualified name of an archiving table's history table, and its
// registration.
int svHistoryName(srvr_info* handle, const ZE_REGINFO& reg, ZE_REGINFO* history, WCHAR* name) {
    int rc = archive_get_history_registration(handle, &reg, history);
    if (rc == 0)
        DB_table_make_name(handle->dbConnection, history->owner, history->table, name);
    return rc;
}

// The objects a table carries go before the table does (delete not 0), or
// are emptied with it (delete 0): the archive with its history table, the
// layer, the raster column, the table's metadata records with its locator
// links. Each commits on its own; 0 or the first failure.
int svTableDependents(srvr_info* handle, const WCHAR* table, LONG delete_table, bool registered,
                      ZE_REGINFO* reg) {
    _ZE_LayerRecord layer;
    int rc = svLayerOf(handle, table, &layer);
    if (rc < 0)
        return rc;
    const bool has_layer = rc == 1;
    if (delete_table != 0 && registered && (reg->flags & SV_REG_ARCHIVE) != 0) {
        // The history table exists for the archive alone: it goes with it.
        ZE_REGINFO history;
        WCHAR name[DB_NAME_OUT_UNITS] = {0};
        rc = svHistoryName(handle, *reg, &history, name);
        if (rc == 0)
            rc = archive_delete(handle, table);
        if (rc == 0)
            rc = table_delete(handle, name, 1);
        if (rc != 0)
            return rc;
    }
    if (has_layer) {
        rc = layer_remove(handle, table, layer.spatial_column, delete_table != 0 ? 1 : 0);
        if (rc != 0 && rc != ZE_LAYER_NOT_FOUND)
            return rc;
    }
    if (registered &&
        (reg->flags & (SV_REG_RASTER | SV_REG_HISTORY)) == (SV_REG_RASTER | SV_REG_HISTORY)) {
        // A history table's column goes only with the table.
        rc = delete_table != 0 ? rastercolumn_remove_history(handle, table) : 0;
        if (rc != 0 && rc != DB_RASTER_NO_COLUMN && rc != ZE_TABLE_NOEXIST)
            return rc;
    } else if (!registered || (reg->flags & SV_REG_RASTER) != 0) {
        rc = rastercolumn_remove(handle, table, nullptr, delete_table != 0 ? 1 : 0);
        if (rc != 0 && rc != DB_RASTER_NO_COLUMN && rc != ZE_TABLE_NOEXIST &&
            rc != SV_REG_NOT_REGISTERED)
            return rc;
    }
    if (!registered)
        return 0;
    // The removals above changed the registration's flags.
    if ((rc = svRegistered(handle, table, reg)) < 0)
        return rc;
    if (delete_table != 0) {
        DB_trans_updt_start(handle->dbConnection);
        rc = DB_sp_metadata_def_delete_by_where(handle->dbConnection,
                                                reinterpret_cast<const ZE_REGINFO*>(reg), nullptr);
        // A database whose layer keeps no metadata records has none of the
        // table's to remove.
        if (rc == DB_ERR_NOT_SUPPORTED)
            rc = 0;
        if (rc != 0)
            svTableXerr(handle, rc);
        return svEndTableChange(handle, rc);
    }
    return 0;
}

// The views that read the table go before it: a registered one as a table
// is deleted (with its layer, raster column and registration), another is
// dropped after the views that read it. A multiversion view goes with its own table's objects. A
// layer that cannot list the views leaves them to the database's drop.
int svDropDependentViews(srvr_info* handle, const WCHAR* table) {
    LONG count = 0;
    WCHAR** views = nullptr;
    int rc = DB_view_get_dependent_views(handle->dbConnection, table, &count, &views);
    if (rc == DB_ERR_NOT_SUPPORTED)
        return 0;
    if (rc != 0) {
        svTableXerr(handle, rc);
        return rc;
    }
    for (LONG i = 0; i < count && rc == 0; ++i) {
        WCHAR base[160] = {0};
        if ((rc = DB_is_mv_view(handle->dbConnection, views[i], base)) != 0) {
            svTableXerr(handle, rc);
            break;
        }
        if (base[0] != 0)
            continue;
        ZE_REGINFO reg;
        const int registered = svRegistered(handle, views[i], &reg);
        if (registered < 0) {
            rc = registered;
        } else if (registered != 0) {
            rc = table_delete(handle, views[i], 1);
        } else if ((rc = svDropDependentViews(handle, views[i])) == 0) {
            DB_trans_updt_start(handle->dbConnection);
            rc = DB_view_drop(handle->dbConnection, views[i]);
            if (rc == DB_ERR_VIEW_NOT_FOUND)
                rc = 0;
            if (rc != 0)
                svTableXerr(handle, rc);
            rc = svEndTableChange(handle, rc);
        }
    }
    for (LONG i = 0; i < count; ++i)
        ZES_free(views[i]);
    ZES_free(views);
    return rc;
}

} // namespace

int table_delete(srvr_info* handle, const WCHAR* table, LONG delete_table) {
    int rc = svRefuseReadOnly(handle);
    if (rc != 0)
        return rc;
    ZE_REGINFO reg;
    const int registered = svRegistered(handle, table, &reg);
    if (registered < 0)
        return registered;
    if (!registered && delete_table != 0) {
        // A multiversion view goes as its table's view.
        WCHAR base[160] = {0};
        if ((rc = DB_is_mv_view(handle->dbConnection, table, base)) != 0) {
            svTableXerr(handle, rc);
            return rc;
        }
        if (base[0] != 0)
            return table_delete_imv_view(handle, base);
    }
    if (registered && operation_restricted(handle, &reg, SV_REG_SCHEMA_RESTRICTED))
        return SV_OPERATION_RESTRICTED;
    if (registered && !svOwnerOrAdmin(handle, table))
        return SV_REG_NO_PERMISSIONS;
    if (registered && delete_table == 0 && (reg.flags & SV_REG_IS_VIEW) != 0)
        return SV_REG_VIEW;
    // Another connection's hold on the table refuses the change before any
    // of its objects is touched.
    if (registered && delete_table != 0) {
        if ((rc = svLockRegistered(handle, reg)) != 0)
            return rc;
        svUnlockRegistered(handle, reg);
    }
    // The views that read the table and the objects it carries first, the
    // table last.
    if (delete_table != 0 && (rc = svDropDependentViews(handle, table)) != 0)
        return rc;
    if ((rc = svTableDependents(handle, table, delete_table, registered != 0, &reg)) != 0)
        return rc;
    if (registered && delete_table != 0 && (rc = svLockRegistered(handle, reg)) != 0)
        return rc;
    SvRegistry* registry = registry_of(handle);
    DB_trans_updt_start(handle->dbConnection);
    if (delete_table != 0) {
        // A registered view is dropped as a view; a table the database
        // does not find may be an unregistered view.
        const bool view = registered && (reg.flags & SV_REG_IS_VIEW) != 0;
        // The multiversion view reads the table: it goes first (a view the
        // database lost already is no hindrance).
        if (registered && (reg.flags & SV_REG_MULTIVERSION) != 0 && reg.view_name[0] != 0) {
            rc = DB_registered_table_delete_imv_view(handle->dbConnection, &reg);
            if (rc == ZE_TABLE_NOEXIST)
                rc = 0;
            if (rc != 0)
                svTableXerr(handle, rc);
        }
        if (rc == 0)
            rc = view ? DB_view_drop(handle->dbConnection, table)
                      : DB_table_drop(handle->dbConnection, table);
        if (rc == ZE_TABLE_NOEXIST && !view) {
            const int v = DB_view_drop(handle->dbConnection, table);
            if (v != DB_ERR_VIEW_NOT_FOUND)
                rc = v;
        }
        if (rc == DB_ERR_VIEW_NOT_FOUND)
            rc = ZE_TABLE_NOEXIST;
        if (rc != 0)
            svTableXerr(handle, rc);
        // A table the database lost already still loses its registration.
        if (rc == 0 || rc == ZE_TABLE_NOEXIST) {
            int r = register_table_deletion(registry, table);
            if (r != 0 && rc == 0) {
                if (handle->connectionError.zel_error == 0)
                    svTableXerr(handle, r);
                rc = r;
            }
        }
    } else {
        rc = DB_table_truncate(handle->dbConnection, table);
        if (rc != 0)
            svTableXerr(handle, rc);
        if (rc == 0)
            rc = register_table_truncation(registry, table);
        if (rc == 0 && registered && (reg.flags & SV_REG_XML) != 0)
            rc = xml_columns_delete(handle, false, &reg);
        if (rc == 0)
            rc = registration_reset_ids(registry, table);
    }
    rc = svEndTableChange(handle, rc);
    if (registered && delete_table != 0)
        svUnlockRegistered(handle, reg);
    return rc;
}

int table_describe(srvr_info* handle, const WCHAR* table, SHORT* count, ZE_COLUMN_DEFW** columns) {
    *count = 0;
    *columns = nullptr;
    ZE_REGINFO reg;
    const int registered = svRegistered(handle, table, &reg);
    if (registered < 0)
        return registered;
    int16_t n = 0;
    int rc =
        DB_table_describe(handle->dbConnection, table, registered ? &reg : nullptr, &n, columns);
    if (rc != 0) {
        svTableXerr(handle, rc);
        return rc;
    }
    *count = n;
    if (registered) {
        rc = registered_columns_fix_describe_simple(registry_of(handle), table, n, *columns);
        if (rc != 0) {
            ZES_free(*columns);
            *columns = nullptr;
            *count = 0;
            return rc;
        }
    }
    // Clients of release 88999 and older know neither 64-bit integers nor
    // UUIDs (nor does a client that has not told its release).
    if (!client_release_above(handle, SV_CLIENT_QUERY_FORMS)) {
        for (SHORT i = 0; i < n; ++i) {
            if ((*columns)[i].zel_type == ZE_INT64_TYPE)
                (*columns)[i].zel_type = ZE_FLOAT64_TYPE;
            else if ((*columns)[i].zel_type == ZE_UUID_TYPE)
                (*columns)[i].zel_type = ZE_STRING_TYPE;
        }
    }
    return 0;
}

namespace {

// Removes from the listed names those of the registrations whose flags
// carry every bit of mask (registrations the registry keeps for itself).
int svDropHidden(srvr_info* handle, LONG mask, int32_t* count, WCHAR** names) {
    ZE_REGINFO* hidden = nullptr;
    LONG n = 0;
    int rc = registration_get_masked_list(registry_of(handle), mask, 1, 0, &hidden, &n);
    if (rc != 0)
        return rc;
    int32_t kept = 0;
    for (int32_t i = 0; i < *count; ++i) {
        WCHAR database[DB_NAME_OUT_UNITS], owner[DB_OWNER_UNITS + 1], table[DB_TABLE_UNITS + 1];
        bool drop = false;
        if (DB_table_parse_name(handle->dbConnection, names[i], database, owner, table) == 0)
            for (LONG k = 0; k < n && !drop; ++k)
                drop = hidden[k].id >= 0 && ZES_wstrcmp(hidden[k].owner, owner) == 0 &&
                       ZES_wstrcmp(hidden[k].table, table) == 0;
        if (drop) {
            ZES_free(names[i]);
            continue;
        }
        names[kept++] = names[i];
    }
    *count = kept;
    registration_free_list(n, hidden);
    return 0;
}

} // namespace

int table_list(srvr_info* handle, LONG mask, LONG* count, WCHAR*** names) {
    *count = 0;
    *names = nullptr;
    int32_t n = 0;
    int rc = DB_table_list(handle->dbConnection, mask, handle->userName, &n, names);
    if (rc == 0 && handle->sharedState != nullptr) {
        rc = svDropHidden(handle, SV_REG_HIDDEN, &n, *names);
        if (rc == 0 && !client_release_above(handle, SV_CLIENT_REGISTRY_FORMS))
            rc = svDropHidden(handle, SV_REG_OLD_CLIENT_HIDDEN, &n, *names);
    }
    if (rc != 0) {
        DB_table_list_free(n, *names);
        *names = nullptr;
        if (handle->connectionError.zel_error == 0)
            svTableXerr(handle, rc);
        return rc;
    }
    if (n == 0) {
        DB_table_list_free(n, *names);
        *names = nullptr;
    }
    *count = n;
    return 0;
}

namespace {

// The objects that name a registered table take its new name (to) or
// their old one again (back): its registration, its layer with the layer's
// trigger, its raster column with the column's trigger, its metadata
// records. 0 or the first failure.
struct SvRenamed {
    srvr_info* handle;
    ZE_REGINFO reg;
    bool has_layer = false, has_raster = false;
    _ZE_LayerRecord layer;
    ZE_RASCOLINFO raster;
    SG_COORDREF rasterRef = nullptr;
    int stage = 0; // how many of the objects were renamed

    explicit SvRenamed(srvr_info* h) : handle(h) {
        std::memset(&reg, 0, sizeof reg);
        std::memset(&raster, 0, sizeof raster);
    }
    ~SvRenamed() {
        if (raster.coordref != nullptr && raster.coordref != rasterRef)
            SgCoordRefFree(raster.coordref);
        if (rasterRef != nullptr)
            SgCoordRefFree(rasterRef);
    }
    SvRenamed(const SvRenamed&) = delete;
    SvRenamed& operator=(const SvRenamed&) = delete;

    // The layer and raster column of the table, found before it changes.
    int find(const WCHAR* table) {
        if ((reg.flags & SV_REG_LAYER) != 0) {
            int rc = svLayerOf(handle, table, &layer);
            if (rc < 0)
                return rc;
            has_layer = rc == 1;
        }
        if ((reg.flags & SV_REG_RASTER) != 0) {
            int rc = SgCoordRefCreate(&rasterRef);
            if (rc != 0) {
                rasterRef = nullptr;
                return ZES_map_shape_error_to_zel(rc);
            }
            raster.coordref = rasterRef;
            rc = DB_rastercolumn_get_info_by_name(handle->dbConnection, nullptr, table, nullptr,
                                                  handle->userName, &raster);
            if (rc != 0) {
                svTableXerr(handle, rc);
                return rc;
            }
            has_raster = true;
            // A column kept in the database's raster type is locked to its name.
            if ((raster.mask & 0x30000) == 0x20000)
                return ZE_RASTER_NOT_ALLOWED;
        }
        return 0;
    }

    // Every object to the bare table name `table`.
    int to(const WCHAR* table) {
        _DB_ConnectionRecord* conn = handle->dbConnection;
        int rc = Tovren_Registry_Rename(handle, reg.id, table);
        if (rc != 0)
            return rc;
        stage = 1;
        if (has_layer) {
            if ((rc = Tovren_Layer_Rename(handle, layer.layer_id, table)) != 0)
                return rc;
            stage = 2;
            const bool multiversion = (reg.flags & SV_REG_MULTIVERSION) != 0;
            if (!multiversion && (layer.eflags & 0xC000000) == 0) {
                _ZE_LayerRecord renamed = layer;
                ZES_wstrncpy(renamed.table, table, ZE_LAYER_TABLE_LEN - 1);
                DB_layer_drop_user_trigger(conn, layer.layer_id);
                if ((rc = DB_layer_create_user_trigger(conn, &renamed)) != 0)
                    return rc;
            }
            if (handle->sharedState != nullptr)
                SM_layer_touch(handle->sharedState, layer.layer_id);
            db_remove_cached_layer(conn, layer.layer_id);
        }
        if (has_raster) {
            if ((rc = DB_sp_rastercolumn_def_rename(conn, raster.id, table)) != 0)
                return rc;
            stage = 3;
            ZE_RASCOLINFO renamed = raster;
            ZES_wstrncpy(renamed.table, table, 159);
            DB_rastercolumn_drop_user_trigger(conn, raster.id);
            if ((rc = DB_rastercolumn_create_user_trigger(conn, &renamed)) != 0)
                return rc;
            db_rastercolumn_cache_delete(conn, nullptr, raster.id);
            if (handle->sharedState != nullptr)
                SM_rastercolumn_touch(handle->sharedState);
        }
        rc =
            DB_sp_metadata_def_rename_table(conn, reinterpret_cast<const ZE_REGINFO*>(&reg), table);
        if (rc != 0)
            return rc;
        stage = 4;
        return 0;
    }
};

} // namespace

int table_rename(srvr_info* handle, const WCHAR* old_name, const WCHAR* new_name) {
    int rc = svRefuseReadOnly(handle);
    if (rc != 0)
        return rc;
    SvRenamed objects(handle);
    ZE_REGINFO& reg = objects.reg;
    const int registered = svRegistered(handle, old_name, &reg);
    if (registered < 0)
        return registered;
    if (registered) {
        if ((rc = objects.find(old_name)) != 0)
            return rc;
        if (operation_restricted(handle, &reg, SV_REG_SCHEMA_RESTRICTED))
            return SV_OPERATION_RESTRICTED;
        if ((rc = svLockRegistered(handle, reg)) != 0)
            return rc;
    } else {
        // A table the registry does not know may still carry a layer,
        // whose definition names it: such a table is registered first.
        if ((rc = svTableHasLayer(handle, old_name)) != 0)
            return rc < 0 ? rc : static_cast<int>(SV_REG_NOT_REGISTERED);
        // A multiversion view is renamed by making it again under the new
        // name (under the old one again when that fails).
        WCHAR base[160] = {0};
        if ((rc = DB_is_mv_view(handle->dbConnection, old_name, base)) != 0) {
            svTableXerr(handle, rc);
            return rc;
        }
        if (base[0] != 0) {
            WCHAR database[DB_NAME_OUT_UNITS], owner[DB_OWNER_UNITS + 1];
            WCHAR was[DB_TABLE_UNITS + 1], now[DB_TABLE_UNITS + 1];
            if ((rc = DB_table_parse_name(handle->dbConnection, old_name, database, owner, was)) !=
                    0 ||
                (rc = DB_table_parse_name(handle->dbConnection, new_name, database, owner, now)) !=
                    0 ||
                (rc = DB_check_identifier(handle->dbConnection, now)) != 0)
                return rc;
            if ((rc = table_delete_imv_view(handle, base)) != 0)
                return rc;
            rc = table_create_imv_view(handle, base, now);
            if (rc != 0) {
                ZE_ERRORW kept = handle->connectionError;
                table_create_imv_view(handle, base, was);
                handle->connectionError = kept;
            }
            return rc;
        }
    }
    DB_trans_updt_start(handle->dbConnection);
    rc = DB_table_rename(handle->dbConnection, old_name, new_name);
    if (rc != 0)
        svTableXerr(handle, rc);
    if (rc == 0 && registered) {
        // The objects that name the table take the new name; all of them
        // and the table get their old name back when one cannot.
        WCHAR database[DB_NAME_OUT_UNITS], owner[DB_OWNER_UNITS + 1], table[DB_TABLE_UNITS + 1];
        rc = DB_table_parse_name(handle->dbConnection, new_name, database, owner, table);
        if (rc == 0)
            rc = objects.to(table);
        if (rc != 0) {
            if (handle->connectionError.zel_error == 0)
                svTableXerr(handle, rc);
            ZE_ERRORW kept = handle->connectionError;
            DB_trans_updt_rollback(handle->dbConnection);
            DB_table_rename(handle->dbConnection, new_name, old_name);
            if (objects.stage > 0) {
                // The rollback undid the catalogue rows; the shared state
                // and the caches take the old names again.
                WCHAR was[DB_TABLE_UNITS + 1];
                if (DB_table_parse_name(handle->dbConnection, old_name, database, owner, was) ==
                    0) {
                    SvRenamed back(handle);
                    back.reg = reg;
                    back.has_layer = objects.has_layer;
                    back.layer = objects.layer;
                    back.has_raster = objects.has_raster;
                    back.raster = objects.raster;
                    back.raster.coordref = nullptr;
                    back.to(was);
                    DB_trans_updt_commit(handle->dbConnection);
                }
            }
            handle->connectionError = kept;
        }
        // (The stamp's own failure leaves the rename's answer as it is.)
        (void)registry_columns_changed(registry_of(handle), reg.id);
    }
    rc = svEndTableChange(handle, rc);
    if (registered)
        svUnlockRegistered(handle, reg);
    // The multiversion view and its triggers name the table: made again.
    if (rc == 0 && registered && (reg.flags & SV_REG_MULTIVERSION) != 0 && reg.view_name[0] != 0) {
        ZE_REGINFO renamed;
        rc = svRegistered(handle, new_name, &renamed);
        if (rc == 1) {
            DB_trans_updt_start(handle->dbConnection);
            DB_registered_table_delete_imv_view(handle->dbConnection, &renamed);
            rc = DB_registered_table_create_imv_view(handle->dbConnection, &renamed);
            if (rc != 0)
                svTableXerr(handle, rc);
            rc = svEndTableChange(handle, rc);
        } else if (rc == 0) {
            rc = SV_REG_NOT_REGISTERED;
        }
    }
    return rc;
}

int table_get_permissions(srvr_info* handle, const WCHAR* table, LONG* mask) {
    int32_t bits = 0;
    int rc = DB_table_get_permissions(handle->dbConnection, handle->userName, table, &bits);
    *mask = bits;
    if (rc != 0)
        svTableXerr(handle, rc);
    return rc;
}

int table_get_user_permissions(srvr_info* handle, const WCHAR* table, const WCHAR* user,
                               LONG* mask) {
    int32_t bits = 0;
    int rc = DB_table_get_user_permissions(handle->dbConnection, user, table, &bits);
    *mask = bits;
    if (rc != 0)
        svTableXerr(handle, rc);
    return rc;
}

namespace {

// A column change: the registered pattern, then the column rows brought
// in line with the table.
template <typename Plain, typename Registered>
int svColumnChange(srvr_info* handle, const WCHAR* table, bool refuse_views,
                   const ZE_COLUMN_DEFW* wins, Plain plain, Registered registered_form) {
    return svRegisteredChange(handle, table, refuse_views, plain, registered_form, [&] {
        return register_columns_updated(registry_of(handle), table, wins);
    });
}

} // namespace

namespace {

// After a registered table's privileges changed: other connections read its
// layer, raster column and registration again.
int svTouchAfterPrivileges(srvr_info* handle, const ZE_REGINFO& reg) {
    int rc = layer_touch_after_grants(handle, reg);
    if (rc == 0 && (reg.flags & SV_REG_RASTER) != 0 && handle->sharedState != nullptr)
        rc = SM_rastercolumn_touch(handle->sharedState);
    return rc != 0 ? rc : registration_touch(registry_of(handle), reg.id);
}

// The privileges of a registered table, its companions' and its history
// table's (grant, or revoke when grant_option is negative).
int svRegisteredPrivileges(srvr_info* handle, const ZE_REGINFO& reg, LONG mask, LONG grant_option,
                           const WCHAR* user) {
    _DB_ConnectionRecord* conn = handle->dbConnection;
    auto change = [&](const ZE_REGINFO& r) {
        return grant_option < 0
                   ? DB_registered_table_revoke_access(conn, &r, mask, user)
                   : DB_registered_table_grant_access(conn, &r, mask, grant_option, user);
    };
    int rc = change(reg);
    if (rc != 0) {
        svTableXerr(handle, rc);
        return rc;
    }
    if ((reg.flags & SV_REG_ARCHIVE) != 0) {
        ZE_REGINFO history;
        WCHAR name[DB_NAME_OUT_UNITS] = {0};
        rc = svHistoryName(handle, reg, &history, name);
        if (rc == 0)
            rc = change(history);
        if (rc != 0) {
            svTableXerr(handle, rc);
            return rc;
        }
    }
    return svTouchAfterPrivileges(handle, reg);
}

} // namespace

int table_grant_access(srvr_info* handle, const WCHAR* table, LONG mask, LONG grant_option,
                       const WCHAR* user) {
    int rc = svRefuseReadOnly(handle);
    if (rc != 0)
        return rc;
    ZE_REGINFO reg;
    const int registered = svRegistered(handle, table, &reg);
    if (registered < 0)
        return registered;
    if (registered == 0) {
        rc = DB_table_grant_access(handle->dbConnection, table, mask, grant_option, user);
        if (rc != 0)
            svTableXerr(handle, rc);
        return rc;
    }
    // A registered table: its layer, raster and XML tables, delta and
    // row-id tables and history table take the rights with it.
    if (operation_restricted(handle, &reg, SV_REG_SCHEMA_RESTRICTED))
        return SV_OPERATION_RESTRICTED;
    return svRegisteredPrivileges(handle, reg, mask, grant_option != 0 ? 1 : 0, user);
}

int table_revoke_access(srvr_info* handle, const WCHAR* table, LONG mask, const WCHAR* user) {
    int rc = svRefuseReadOnly(handle);
    if (rc != 0)
        return rc;
    ZE_REGINFO reg;
    const int registered = svRegistered(handle, table, &reg);
    if (registered < 0)
        return registered;
    if (registered == 0) {
        rc = DB_table_revoke_access(handle->dbConnection, table, mask, user);
        if (rc != 0)
            svTableXerr(handle, rc);
        return rc;
    }
    if (operation_restricted(handle, &reg, SV_REG_SCHEMA_RESTRICTED))
        return SV_OPERATION_RESTRICTED;
    if ((rc = svLockRegistered(handle, reg)) != 0)
        return rc;
    rc = svRegisteredPrivileges(handle, reg, mask, -1, user);
    // A user who may no longer change the rows holds none of their locks
    // (a database without row locks holds none to lose: the rights are
    // revoked all the same).
    if (rc == 0 && user != nullptr &&
        (mask & (DB_PRIV_UPDATE | DB_PRIV_INSERT | DB_PRIV_DELETE)) != 0 &&
        (reg.flags & SV_REG_ROW_LOCKS) != 0) {
        rc = row_lock_remove_by_query(handle, table, -1, user, nullptr);
        if (rc == SV_RL_NOT_AVAILABLE)
            rc = 0;
    }
    svUnlockRegistered(handle, reg);
    return rc;
}

namespace {

// The history table of an archiving table follows a column change of its
// table: change(&history) on its registration, then its registered columns
// brought in line (column: the added definition, null for a drop).
template <typename Change>
int svHistoryColumns(srvr_info* handle, const WCHAR* table, const ZE_COLUMN_DEFW* column,
                     Change change) {
    ZE_REGINFO reg;
    if (svRegistered(handle, table, &reg) != 1 || (reg.flags & SV_REG_ARCHIVE) == 0)
        return 0;
    ZE_REGINFO history;
    WCHAR name[DB_NAME_OUT_UNITS] = {0};
    int rc = svHistoryName(handle, reg, &history, name);
    if (rc != 0)
        return rc;
    if ((rc = svLockRegistered(handle, history)) != 0)
        return rc;
    DB_trans_updt_start(handle->dbConnection);
    rc = change(&history);
    if (rc != 0)
        svTableXerr(handle, rc);
    if (rc == 0)
        rc = register_columns_updated(registry_of(handle), name, column);
    rc = svEndTableChange(handle, rc);
    svUnlockRegistered(handle, history);
    return rc;
}

// The type of a table's column by name (compared as the database compares
// names): 0 when the table has no such column, else the failure of the
// description.
int svColumnType(srvr_info* handle, const WCHAR* table, const WCHAR* column, LONG* type) {
    *type = 0;
    SHORT count = 0;
    ZE_COLUMN_DEFW* columns = nullptr;
    int rc = table_describe(handle, table, &count, &columns);
    if (rc != 0)
        return rc;
    const bool exact = DB_dbms_is_case_sensitive(handle->dbConnection) != 0;
    for (SHORT i = 0; i < count; ++i)
        if ((exact ? ZES_wstrcmp(columns[i].column_name, column)
                   : ZES_wstrcasecmp(columns[i].column_name, column)) == 0) {
            *type = columns[i].zel_type;
            break;
        }
    ZES_free(columns);
    return 0;
}

} // namespace

int table_add_column(srvr_info* handle, const WCHAR* table, const ZE_COLUMN_DEFW* column) {
    int rc = svRefuseReadOnly(handle);
    if (rc != 0)
        return rc;
    // XML columns are added by the XML column commands.
    if (column->zel_type == ZE_XML_TYPE)
        return ZE_INVALID_COLUMN_TYPE;
    _DB_ConnectionRecord* conn = handle->dbConnection;
    rc = svColumnChange(
        handle, table, true, column,
        [&] { return DB_table_add_column(conn, table, column, nullptr); },
        [&](const ZE_REGINFO* reg) { return DB_registered_table_add_column(conn, reg, column); });
    if (rc != 0)
        return rc;
    return svHistoryColumns(handle, table, column, [&](const ZE_REGINFO* history) {
        return DB_registered_table_add_column(conn, history, column);
    });
}

namespace {
constexpr int kDbmsDb2 = 8; // DB_dbms_get_id of the DB2 database layer
} // namespace

int table_drop_column(srvr_info* handle, const WCHAR* table, const WCHAR* column) {
    int rc = svRefuseReadOnly(handle);
    if (rc != 0)
        return rc;
    _DB_ConnectionRecord* conn = handle->dbConnection;
    ZE_REGINFO reg;
    const int registered = svRegistered(handle, table, &reg);
    if (registered < 0)
        return registered;
    if (registered) {
        if (operation_restricted(handle, &reg, SV_REG_SCHEMA_RESTRICTED))
            return SV_OPERATION_RESTRICTED;
        // The object kept in the column goes first; the removal of an XML
        // column is the deletion of its definition, which drops the table
        // column where the database layer can (a DB2 table keeps it, as
        // a plain column of document ids, since DB2 drops no column).
        LONG type = 0;
        if ((rc = svColumnType(handle, table, column, &type)) != 0)
            return rc;
        if (type == ZE_XML_TYPE ||
            ((reg.flags & SV_REG_XML) != 0 && type != ZE_SHAPE_TYPE && type != ZE_RASTER_TYPE)) {
            rc = xmlcolumn_delete(handle, table, column);
            if (rc == DB_XML_COLUMN_NOT_FOUND && type != ZE_XML_TYPE)
                clear_connection_error(handle);
            else
                return rc;
        }
        // A DB2 database drops no column (its layer answers -1008 below):
        // the layer or raster column kept in it stays.
        const bool drops = DB_dbms_get_id() != kDbmsDb2;
        if (drops && type == ZE_SHAPE_TYPE && (rc = layer_remove(handle, table, column, 1)) != 0 &&
            rc != ZE_LAYER_NOT_FOUND)
            return rc;
        if (drops && type == ZE_RASTER_TYPE &&
            (rc = rastercolumn_remove(handle, table, column, 1)) != 0 && rc != DB_RASTER_NO_COLUMN)
            return rc;
    }
    rc = svColumnChange(
        handle, table, false, nullptr, [&] { return DB_table_drop_column(conn, table, column); },
        [&](const ZE_REGINFO* r) { return DB_registered_table_drop_column(conn, r, column); });
    if (rc != 0 || !registered)
        return rc;
    return svHistoryColumns(handle, table, nullptr, [&](const ZE_REGINFO* history) {
        return DB_registered_table_drop_column(conn, history, column);
    });
}

int database_list(srvr_info* handle, LONG* count, WCHAR*** names) {
    *count = 0;
    *names = nullptr;
    int rc = DB_database_list(handle->dbConnection, count, names);
    if (rc != 0) {
        DB_table_list_free(*count, *names);
        *count = 0;
        *names = nullptr;
        svTableXerr(handle, rc);
    }
    return rc;
}

int database_use(srvr_info* handle, const WCHAR* name) {
    int rc = DB_database_use(handle->dbConnection, name);
    if (rc != 0)
        svTableXerr(handle, rc);
    return rc;
}
