// Side tables of a registered table. See dbregistry_dependents.h.
#include "dbregistry_dependents.h"

#include <cstdlib>

#include "dbinit.h"
#include "dbinstance_io.h"
#include "dblayer_cache.h"
#include "dblayer_io.h"
#include "dbname.h"
#include "dbname_list.h"
#include "dbrascol.h"
#include "dbraster_names.h"
#include "dbs_registry.h"
#include "dbxml.h"
#include "zelalloc.h"
#include "zelerror.h"
#include "zellayer.h"
#include "zelwstr.h"

namespace {

enum {
    kDepLayerNotFound = -20,
    kDepOutOfMemory = -12,
    kDepNameUnits = 512,
    kDepLayerFlag = 0x4,
    kDepMultiversionFlag = 0x8,
    kDepRasterFlag = 0x40,
    kDepXmlFlag = 0x2000,
};

// The list the dependants are added to, freed on the way out unless taken.
struct DepList {
    WCHAR** names = nullptr;
    LONG count = 0;
    ~DepList() { DB_registration_free_dependent_tables(names, count); }

    // Adds the table part of name when the table exists ("SELECT count(*)
    // FROM name" can be described): 0, or -12.
    int addIfExists(_DB_ConnectionRecord* conn, const WCHAR* name) {
        if (name == nullptr || name[0] == 0 || S_table_exists(conn, "count(*)", name) != 0)
            return 0;
        DB_instance_clear_xerr(conn);
        return db_name_list_add_table_part(&names, &count, name);
    }
};

} // namespace

int DB_registration_get_dependent_tables(_DB_ConnectionRecord* conn, const ZE_REGINFO* registration,
                                         const WCHAR* table, WCHAR*** names, LONG* count) {
    if (names == nullptr || count == nullptr)
        return ZE_INVALID_POINTER;
    *names = nullptr;
    *count = 0;
    if (conn == nullptr || registration == nullptr || table == nullptr)
        return ZE_INVALID_POINTER;
    DepList list;
    int rc = 0;
    if ((registration->flags & kDepLayerFlag) != 0) {
        // The layer of the client's table name, owned by the registration's
        // owner: its feature table (none for shapes in a DBMS spatial type,
        // kept in the table itself) and its spatial-index table.
        _ZE_LayerRecord* layer = nullptr;
        rc = DB_layer_get_info_by_table_name(conn, nullptr, table, nullptr, registration->owner,
                                             &layer);
        if (rc == kDepLayerNotFound) {
            DB_instance_clear_xerr(conn);
            rc = 0;
        } else if (rc == 0 && layer != nullptr) {
            WCHAR feature[kDepNameUnits] = {0};
            db_get_feature_table_name(layer, feature, 1);
            WCHAR user_table[kDepNameUnits] = {0};
            db_make_user_table_name(layer, user_table);
            if (ZES_wstrcmp(feature, user_table) != 0)
                rc = list.addIfExists(conn, feature);
            WCHAR index[kDepNameUnits] = {0};
            if (rc == 0 &&
                db_make_spix_table_name(conn, layer->layer_id, index, kDepNameUnits) == 0)
                rc = list.addIfExists(conn, index);
        }
    }
    if (rc == 0 && (registration->flags & kDepMultiversionFlag) != 0) {
        WCHAR adds[kDepNameUnits] = {0}, deletes[kDepNameUnits] = {0};
        db_make_adds_table_name(static_cast<int>(registration->id), registration->owner, adds);
        db_make_deletes_table_name(static_cast<int>(registration->id), registration->owner,
                                   deletes);
        rc = list.addIfExists(conn, adds);
        if (rc == 0)
            rc = list.addIfExists(conn, deletes);
    }
    if (rc == 0 && (registration->flags & kDepRasterFlag) != 0) {
        // The raster column's raster, band, block and auxiliary tables.
        ZE_RASCOLINFO rascol{};
        rc = db_registration_rastercolumn(conn, registration, &rascol);
        using MakeName = void (*)(_DB_ConnectionRecord*, _DB_StreamRecord*, LONG, WCHAR*);
        static const MakeName kRasterTables[] = {db_make_raster_table_name, db_make_band_table_name,
                                                 db_make_block_table_name,
                                                 db_make_auxiliary_table_name};
        for (MakeName make : kRasterTables) {
            if (rc != 0)
                break;
            WCHAR name[DB_NAME_OUT_UNITS] = {0};
            make(conn, nullptr, rascol.id, name);
            rc = list.addIfExists(conn, name);
        }
    }
    if (rc == 0 && (registration->flags & kDepXmlFlag) != 0) {
        // Each XML column's document and index tables in the owner's schema.
        LONG columns = 0;
        DB_XmlLoggedColumn* xml = nullptr;
        rc = db_xml_table_columns(conn, registration, &columns, &xml);
        for (LONG k = 0; rc == 0 && k < columns; ++k) {
            WCHAR name[kDepNameUnits] = {0};
            ZES_wsprintf(name, "%U.zel_xml_doc%d", registration->owner,
                         static_cast<int>(xml[k].column_id));
            rc = list.addIfExists(conn, name);
            ZES_wsprintf(name, "%U.zel_xml_idx%d", registration->owner,
                         static_cast<int>(xml[k].column_id));
            if (rc == 0)
                rc = list.addIfExists(conn, name);
        }
        ZES_free(xml);
    }
    if (rc != 0)
        return rc;
    *names = list.names;
    *count = list.count;
    list.names = nullptr;
    list.count = 0;
    return 0;
}
