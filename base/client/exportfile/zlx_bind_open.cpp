// Binding an open export file to a layer or a table of the connection: the
// source's description read for an export, the target checked (rights,
// layer match, key columns) and its columns mapped for a load, emptied
// first for an initialising load; and the version and state a load goes
// into.
#include <cstdio>
#include <cstring>

#include "shapegeom.h"
#include "zelalloc.h"
#include "zellayer.h"
#include "zellayerapi.h"
#include "zelrasterapi.h"
#include "zelrecdefs.h"
#include "zelregistrationapi.h"
#include "zelschema.h"
#include "zelschemaapi.h"
#include "zelversionapi.h"
#include "zelwstr.h"
#include "zescolumns.h"
#include "zlxcodes.h"
#include "zlxfile_handle.h"

namespace {

enum {
    kBoTableMissing = -37,
    kBoConversion = -55,
    kBoNotRegistered = -220,
    kBoNotRegisteredOld = -88,
    kBoVersionMissing = -126,
    kBoPrivSelect = 0x2,
    kBoAccessPublic = 0,
    kBoAccessProtected = 1,
    kBoAccessPrivate = 2,
};
const WCHAR kBoAnnoCad[] = u"ZE_ANNO_CAD_DATA";

bool boEmpty(const WCHAR* s) {
    return s == nullptr || s[0] == 0;
}

// The privileges the operation needs of the rights held: 0, or -25 with the
// missing ones stored as the error's text.
int boAccess(ZE_ZLXINFO* o, int operation, LONG privileges) {
    char missing[64] = "";
    const int rc = ZES_opcode_verify_access(operation, privileges, missing);
    if (rc != 0)
        ZE_zlxinfo_set_error(o, rc, 0, missing, nullptr);
    return rc;
}

// -25 with "Select" as the missing right.
int boNeedSelect(ZE_ZLXINFO* o) {
    ZE_zlxinfo_set_error(o, ZLX_E_PERMISSION, 0, "Select", nullptr);
    return ZLX_E_PERMISSION;
}

// A source description's columns become the object's, without the
// annotation and CAD column of an Oracle layer of external storage.
int boTakeColumns(ZE_ZLXINFO* o, const WCHAR* table) {
    SHORT n = 0;
    ZE_COLUMN_DEFW* defs = nullptr;
    int rc = ZE_table_describeW_API(o->connection, table, &n, &defs);
    if (rc == kBoTableMissing)
        return 0;
    if (rc != 0)
        return rc;
    if (o->dbms_id == 1 && o->layer != nullptr &&
        (o->layer->eflags & ZE_LAYER_STORAGE_EXTERNAL) != 0) {
        for (SHORT i = 0; i < n; ++i)
            if (defs[i].zel_type == ZE_BLOB_TYPE &&
                ZES_wstrcasecmp(defs[i].column_name, kBoAnnoCad) == 0) {
                std::memmove(&defs[i], &defs[i + 1],
                             sizeof(ZE_COLUMN_DEFW) * static_cast<size_t>(n - i - 1));
                --n;
                break;
            }
    }
    // The server's description is taken whole (the caller's column check
    // would refuse raster and XML columns); earlier row buffers go.
    if (n > 0) {
        auto* copy = static_cast<ZE_COLUMN_DEFW*>(
            ZES_malloc(sizeof(ZE_COLUMN_DEFW) * static_cast<size_t>(n)));
        if (copy == nullptr) {
            ZE_table_free_descriptionsW_API(defs);
            return ZLX_E_NOMEM;
        }
        std::memcpy(copy, defs, sizeof(ZE_COLUMN_DEFW) * static_cast<size_t>(n));
        S_attr_data_space_alter(o, 1);
        ZES_free(o->values);
        ZES_free(o->indicators);
        ZES_free(o->column_defs);
        o->values = nullptr;
        o->indicators = nullptr;
        o->column_defs = copy;
        o->num_columns = n;
    }
    ZE_table_free_descriptionsW_API(defs);
    return 0;
}

// The target's columns mapped; a mapping with conversions gets value
// holders of its own.
int boMap(ZE_ZLXINFO* o, int operation, const WCHAR* spatial, const WCHAR* raster, const WCHAR* xml,
          SHORT n, const ZE_COLUMN_DEFW* defs) {
    int same = 1;
    int rc = S_Attributes_Mapping(o, operation, spatial, raster, xml, n, defs, &same);
    if (rc == 0 && !same)
        S_attr_data_space_alter(o, 1);
    return rc;
}

// The target table described (created from the file's columns first for an
// initialising load when it does not exist) and mapped.
int boDescribeAndMap(ZE_ZLXINFO* o, const WCHAR* table, int operation, const WCHAR* keyword,
                     const WCHAR* spatial, const WCHAR* raster, const WCHAR* xml) {
    SHORT n = 0;
    ZE_COLUMN_DEFW* defs = nullptr;
    int rc = ZES_table_describe(o->connection, table, &n, &defs);
    if (rc == kBoTableMissing) {
        if (operation != 2)
            return kBoConversion;
        if (o->num_columns <= 0)
            return 0;
        rc = ZE_table_createW_API(o->connection, table, o->num_columns, o->column_defs,
                                  boEmpty(keyword) ? nullptr : keyword);
        if (rc == 0)
            rc = ZES_table_describe(o->connection, table, &n, &defs);
    } else if (rc == 0) {
        rc = boMap(o, operation, spatial, raster, xml, n, defs);
    }
    if (defs != nullptr)
        ZE_table_free_descriptionsW_API(defs);
    return rc;
}

// Locks (the layer's when there is one, then the table's) and empties the
// target of an initialising load.
int boEmptyTarget(ZE_ZLXINFO* o, const WCHAR* table, const WCHAR* spatial) {
    int rc = 0;
    if (!boEmpty(spatial)) {
        rc = ZE_layer_lockW_API(o->connection, table, spatial, ZE_WRITE_LOCK);
        if (rc != 0) {
            std::fprintf(o->messages, "Unable to create layer lock.\n");
            return rc;
        }
    }
    rc = ZE_table_lockW_API(o->connection, table, 2);
    if (rc != 0) {
        std::fprintf(o->messages, "Unable to create table lock.\n");
        return rc;
    }
    // The server empties a layer's table only through the layer.
    return boEmpty(spatial) ? ZE_table_truncateW_API(o->connection, table)
                            : ZE_layer_truncateW_API(o->connection, table, spatial);
}

// A target layer of an initialising load in SQL storage goes into load-only
// mode.
int boLoadOnlyForInit(ZE_ZLXINFO* o, _ZE_LayerRecord* target, int* load_only) {
    if ((target->eflags & ZE_LAYER_STORAGE_SQL) == 0 || (target->eflags & ZE_LAYER_LOAD_MODE) != 0)
        return 0;
    int rc = ZE_layerinfo_set_load_mode_API(target, TRUE);
    if (rc == 0)
        rc = ZE_layer_alter_API(o->connection, target);
    if (rc == 0)
        *load_only = 1;
    return rc;
}

struct BoLayer {
    _ZE_LayerRecord* l = nullptr;
    ~BoLayer() {
        if (l != nullptr)
            ZE_layerinfo_free_API(l);
    }
};

void boSetTable(ZE_ZLXINFO* o, const WCHAR* table) {
    std::memset(o->table_name, 0, sizeof o->table_name);
    ZES_wstrncpy(o->table_name, table, ZLX_TABLE_NAME_LEN - 1);
}

// The table part of a qualified column name "owner.table.column" or
// "table.column".
void boTableOfColumn(const WCHAR* qualified, WCHAR* table, int units) {
    std::memset(table, 0, sizeof(WCHAR) * static_cast<size_t>(units));
    ZES_wstrncpy(table, qualified, units - 1);
    WCHAR* dot = ZES_wstrrchr(table, '.');
    if (dot != nullptr)
        *dot = 0;
}

} // namespace

int ZE_zlxfile_open_layer(ZE_ZLXINFO* o, const WCHAR* table, const WCHAR* spatial_column,
                          int operation, int* load_only) {
    int rc = ZES_zlxinfo_ok(o);
    if (rc != 0)
        return rc;
    if (load_only == nullptr)
        return ZLX_E_POINTER;
    if (operation < 2 || operation > 4 || boEmpty(table) || boEmpty(spatial_column))
        return ZLX_E_PARAM;
    if (o->connection == nullptr)
        return ZLX_E_CONNECTION;
    ZE_zlxinfo_set_error(o, 0, 0, nullptr, nullptr);
    *load_only = 0;
    int remembered = 0;
    if (operation == 4) {
        if (o->layer == nullptr && (rc = ZES_zlxlayer_create(&o->layer)) != 0)
            return rc;
        rc = ZES_layer_get_info(o->connection, table, spatial_column, o->layer);
        if (rc != 0)
            return rc;
        if ((o->layer->privileges & kBoPrivSelect) == 0)
            return boNeedSelect(o);
        *load_only = (o->layer->eflags & ZE_LAYER_LOAD_MODE) != 0;
        if ((rc = boTakeColumns(o, table)) != 0)
            return rc;
        boSetTable(o, table);
    } else {
        BoLayer target;
        if ((rc = ZES_zlxlayer_create(&target.l)) != 0)
            return rc;
        rc = ZES_layer_get_info(o->connection, table, spatial_column, target.l);
        if (rc != 0)
            return rc;
        if ((rc = boAccess(o, operation, target.l->privileges)) != 0)
            return rc;
        if (o->has_layer && (rc = S_zlxbind_match_layer(o, target.l, operation, &remembered)) != 0)
            return rc;
        *load_only = (target.l->eflags & ZE_LAYER_LOAD_MODE) != 0;
        if (operation == 2 && (rc = boLoadOnlyForInit(o, target.l, load_only)) != 0)
            return rc;
        boSetTable(o, table);
        rc = boDescribeAndMap(o, table, operation, target.l->config_keyword, spatial_column,
                              nullptr, nullptr);
        if (rc != 0)
            return rc;
        if (operation == 2 && (rc = boEmptyTarget(o, table, spatial_column)) != 0)
            return rc;
    }
    o->has_layer = 1;
    if (o->alloc_row_buffers && (rc = ZE_zlxfile_alloc_feature(o)) != 0)
        return rc;
    return remembered;
}

int ZE_zlxfile_open_table(ZE_ZLXINFO* o, const WCHAR* table, const WCHAR* spatial_column,
                          _ZE_LayerRecord** layer, const WCHAR* raster_column,
                          ZE_RASCOLINFO** raster, const WCHAR* xml_column, _ZE_XmlColumnInfo** xml,
                          int operation, int* load_only) {
    int rc = ZES_zlxinfo_ok(o);
    if (rc != 0)
        return rc;
    if (load_only == nullptr)
        return ZLX_E_POINTER;
    if (operation < 2 || operation > 7 || boEmpty(table))
        return ZLX_E_PARAM;
    if (o->connection == nullptr)
        return ZLX_E_CONNECTION;
    ZE_zlxinfo_set_error(o, 0, 0, nullptr, nullptr);
    *load_only = 0;
    int remembered = 0;
    // 1. The registration.
    if (o->registration == nullptr && (rc = ZE_reginfo_create_API(&o->registration)) != 0)
        return rc;
    bool registered = false;
    rc = ZE_registration_get_infoW_API(o->connection, table, o->registration);
    if (rc == 0) {
        registered = true;
        LONG type = ZE_REGISTRATION_ROW_ID_COLUMN_TYPE_NONE;
        ZE_reginfo_get_rowid_columnW_API(o->registration, o->rowid_column, &type);
        o->rowid_type_found = type;
        ZE_reginfo_get_id_API(o->registration, &o->registration_id);
        ZE_reginfo_get_table_nameW_API(o->registration, o->table_name);
    } else if (rc != kBoNotRegistered && rc != kBoNotRegisteredOld) {
        return rc;
    }
    if (o->table_name[0] == 0)
        boSetTable(o, table);
    // 2. The caller's rights on the table.
    rc = ZE_table_get_permissionsW_API(o->connection, table, &o->permissions);
    if (rc != 0)
        return rc;
    if ((o->permissions & kBoPrivSelect) == 0)
        return boNeedSelect(o);
    // 3. The layer, raster column and XML column the caller names.
    const bool want_layer = layer != nullptr && (*layer != nullptr || !boEmpty(spatial_column));
    if (want_layer) {
        if (*layer == nullptr && (rc = ZES_zlxlayer_create(layer)) != 0)
            return rc;
        if (!boEmpty(spatial_column) &&
            ((*layer)->layer_id == 0 ||
             ZES_wstrcasecmp((*layer)->spatial_column, spatial_column) != 0)) {
            rc = ZES_layer_get_info(o->connection, table, spatial_column, *layer);
            if (rc != 0)
                return rc;
        }
        if (!registered)
            boTableOfColumn((*layer)->table, o->table_name, ZLX_TABLE_NAME_LEN);
        *load_only = ((*layer)->eflags & ZE_LAYER_LOAD_MODE) != 0;
    }
    const bool want_raster = raster != nullptr && (*raster != nullptr || !boEmpty(raster_column));
    if (want_raster) {
        if (*raster == nullptr && (rc = ZE_rascolinfo_create_API(raster)) != 0)
            return rc;
        if (!boEmpty(raster_column) &&
            ((*raster)->id == 0 || ZES_wstrcasecmp((*raster)->column, raster_column) != 0)) {
            rc =
                ZE_rastercolumn_get_info_by_nameW_API(o->connection, table, raster_column, *raster);
            if (rc != 0)
                return rc;
        }
    }
    const bool want_xml = xml != nullptr && (*xml != nullptr || !boEmpty(xml_column));
    if (want_xml) {
        if (*xml == nullptr && (rc = ZE_xmlcolumninfo_create_API(xml)) != 0)
            return rc;
        if (!boEmpty(xml_column) &&
            ((*xml)->xmlcolumn_id == 0 || ZES_wstrcasecmp((*xml)->column_name, xml_column) != 0)) {
            rc = ZE_xmlcolumn_get_infoW_API(o->connection, table, xml_column, *xml);
            if (rc != 0)
                return rc;
        }
    }
    const WCHAR* spatial = want_layer ? (*layer)->spatial_column : nullptr;
    const WCHAR* rascol = want_raster ? (*raster)->column : nullptr;
    const WCHAR* xmlcol = want_xml ? (*xml)->column_name : nullptr;
    // 4. Export: the source's descriptions become the object's.
    if (operation == 4) {
        if (want_layer) {
            if (((*layer)->privileges & kBoPrivSelect) == 0)
                return boNeedSelect(o);
            if (o->layer == nullptr && (rc = ZES_zlxlayer_create(&o->layer)) != 0)
                return rc;
            if ((rc = ZES_zlxlayer_copy(*layer, o->layer)) != 0)
                return rc;
            o->has_layer = 1;
            boTableOfColumn((*layer)->table, o->table_name, ZLX_TABLE_NAME_LEN);
        }
        if (want_raster) {
            if (((*raster)->privileges & kBoPrivSelect) == 0)
                return boNeedSelect(o);
            rc = ZE_zlxinfo_set_rascolinfo(o, *raster);
            if (rc != 0)
                return rc;
            o->has_raster = 1;
        }
        if (want_xml) {
            rc = ZE_zlxinfo_set_xmlcolinfo(o, *xml);
            if (rc != 0)
                return rc;
            o->has_xml = 1;
        }
        if ((rc = boTakeColumns(o, table)) != 0)
            return rc;
        if (o->alloc_row_buffers && (rc = ZE_zlxfile_alloc_feature(o)) != 0)
            return rc;
        return 0;
    }
    // 5. Initialising and appending loads.
    if (operation == 2 || operation == 3) {
        if (want_layer && o->has_layer) {
            if ((rc = boAccess(o, operation, (*layer)->privileges)) != 0)
                return rc;
            if ((rc = S_zlxbind_match_layer(o, *layer, operation, &remembered)) != 0)
                return rc;
            if (operation == 2 && (rc = boLoadOnlyForInit(o, *layer, load_only)) != 0)
                return rc;
        } else if ((rc = boAccess(o, operation, o->permissions)) != 0) {
            return rc;
        }
        rc = boDescribeAndMap(o, table, operation, want_layer ? (*layer)->config_keyword : nullptr,
                              spatial, rascol, xmlcol);
        if (rc != 0)
            return rc;
        if (operation == 2 && (rc = boEmptyTarget(o, table, spatial)) != 0)
            return rc;
    } else {
        // 6. Deletes and updates by key.
        SHORT n = 0;
        ZE_COLUMN_DEFW* defs = nullptr;
        rc = ZES_table_describe(o->connection, table, &n, &defs);
        if (rc != 0)
            return rc == kBoTableMissing ? kBoConversion : rc;
        rc = S_verify_key_columns(o, n, defs, spatial, rascol, xmlcol);
        if (rc == 0 && (operation == 6 || operation == 7))
            rc = boMap(o, operation, spatial, rascol, xmlcol, n, defs);
        ZE_table_free_descriptionsW_API(defs);
        if (rc != 0)
            return rc;
        if ((rc = boAccess(o, operation, want_layer ? (*layer)->privileges : o->permissions)) != 0)
            return rc;
        if (want_layer && o->has_layer && (operation == 6 || operation == 7) &&
            (rc = S_zlxbind_match_layer(o, *layer, operation, &remembered)) != 0)
            return rc;
    }
    if (o->alloc_row_buffers && (rc = ZE_zlxfile_alloc_feature(o)) != 0)
        return rc;
    return remembered;
}

int ZE_zlxfile_init_version_info(ZE_ZLXINFO* o, int check_access) {
    int rc = ZES_zlxinfo_ok(o);
    if (rc != 0)
        return rc;
    if (o->connection == nullptr)
        return ZLX_E_CONNECTION;
    if (boEmpty(o->version_name))
        return kBoVersionMissing;
    if (check_access) {
        LONG count = 0;
        ZE_VERSION_LOCKW* locks = nullptr;
        rc = ZE_version_get_locksW_API(o->connection, o->version_name, &count, &locks);
        if (locks != nullptr)
            ZE_version_free_locksW_API(locks, count);
        if (rc != 0)
            return rc;
        if (count > 0)
            return ZLX_E_PERMISSION;
    }
    if (o->versioninfo == nullptr && (rc = ZE_versioninfo_create_API(&o->versioninfo)) != 0)
        return rc;
    rc = ZE_version_get_infoW_API(o->connection, o->version_name, o->versioninfo);
    if (rc != 0)
        return rc;
    WCHAR full[ZE_VERSION_FULL_NAME_LEN] = {0};
    rc = ZE_versioninfo_get_nameW_API(o->versioninfo, full);
    if (rc != 0)
        return rc;
    ZES_free(o->version_full_name);
    o->version_full_name = ZES_wstrdup(full);
    if (o->version_full_name == nullptr)
        return ZLX_E_NOMEM;
    if (check_access) {
        LONG access = kBoAccessPublic;
        rc = ZE_versioninfo_get_access_API(o->versioninfo, &access);
        if (rc != 0)
            return rc;
        if (access == kBoAccessProtected)
            return ZLX_E_PERMISSION;
        if (access == kBoAccessPrivate) {
            WCHAR owner[ZE_VERSION_FULL_NAME_LEN] = {0};
            ZES_wstrncpy(owner, full, ZE_VERSION_FULL_NAME_LEN - 1);
            WCHAR* dot = ZES_wstrchr(owner, '.');
            if (dot != nullptr)
                *dot = 0;
            if (boEmpty(o->user_name) || ZES_wstrcasecmp(owner, o->user_name) != 0)
                return ZLX_E_PERMISSION;
        }
    }
    return ZE_versioninfo_get_state_id64_API(o->versioninfo, &o->state_id);
}

int ZE_zlxfile_init_state_info(ZE_ZLXINFO* o, int new_state, ZE_INT64* state_id, int* created) {
    int rc = ZES_zlxinfo_ok(o);
    if (rc != 0)
        return rc;
    if (state_id == nullptr || created == nullptr)
        return ZLX_E_POINTER;
    if (o->connection == nullptr)
        return ZLX_E_CONNECTION;
    *created = 0;
    if (o->stateinfo == nullptr && (rc = ZE_stateinfo_create_API(&o->stateinfo)) != 0)
        return rc;
    rc = ZE_state_get_info64_API(o->connection, o->state_id, o->stateinfo);
    if (rc != 0)
        return rc;
    if (ZE_stateinfo_is_open_API(o->stateinfo) || !new_state) {
        *state_id = o->state_id;
        return 0;
    }
    if (o->new_stateinfo == nullptr && (rc = ZE_stateinfo_create_API(&o->new_stateinfo)) != 0)
        return rc;
    rc = ZE_state_create64_API(o->connection, o->stateinfo, o->state_id, o->new_stateinfo);
    if (rc != 0)
        return rc;
    ZE_INT64 id = -1;
    if ((rc = ZE_stateinfo_get_id64_API(o->new_stateinfo, &id)) != 0)
        return rc;
    if (!ZE_stateinfo_is_open_API(o->new_stateinfo) &&
        (rc = ZE_state_open64_API(o->connection, id)) != 0)
        return rc;
    o->new_state_id = id;
    *state_id = id;
    *created = 1;
    return 0;
}
