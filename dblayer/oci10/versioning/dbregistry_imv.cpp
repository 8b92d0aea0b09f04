// The multiversion view of a registered table. See dbregistry_imv.h.
#include "dbregistry_imv.h"

#include <cstdlib>
#include <string>

#include "dbadm_util.h"
#include "dbconn.h"
#include "dberror.h"
#include "dbget_layer.h"
#include "dbinstance_io.h"
#include "dblayer_cache.h"
#include "dblayer_io.h"
#include "dbname.h"
#include "dboci.h"
#include "dbregistry_mv.h"
#include "dbs_registry.h"
#include "dbsdo_meta.h"
#include "dbtable_io.h"
#include "sql_gen_imv.h"
#include "zelalloc.h"
#include "zelerror.h"
#include "zellayer.h"
#include "zelwstr.h"

using dbadm::sqlf;

namespace {

constexpr int kNotMultiversion = -178;
// The layer lookup's answer for a table that has no layer; layerOf turns it into success with a
// null layer.
constexpr int kLayerNotFound = -20;
constexpr LONG kRegLayer = 0x4;
constexpr LONG kRegMultiversion = 0x8;

// Layers whose shapes are SDO_GEOMETRY values of the table itself: their
// view gets a geometry metadata row of its own.
bool inSdoGeometry(const _ZE_LayerRecord* layer) {
    // The null test lets callers pass layerOf's result straight in.
    return layer != nullptr && db_layer_storage_of_flags(layer->eflags) == DB_LAYER_STORAGE_SDO;
}

// A view or trigger statement run as DDL, its failure logged with the
// message about the object.
int executeStatement(_DB_ConnectionRecord* conn, const WCHAR* sql, const std::u16string& text) {
    return S_execute_dmlsql(conn, sql, DB_EXEC_DEFAULT, text.c_str());
}

// The table's layer (null without one). 0, or the lookup's failure.
int layerOf(_DB_ConnectionRecord* conn, const ZE_REGINFO* reg, _ZE_LayerRecord** layer) {
    *layer = nullptr;
    // Without the layer flag no lookup is made at all, and the null layer with a return of 0 tells
    // the caller to go on as for a plain table.
    if ((reg->flags & kRegLayer) == 0)
        return 0;
    int rc = DB_layer_get_info_by_table_name(conn, nullptr, reg->table, nullptr, reg->owner, layer);
    if (rc == kLayerNotFound) {
        // The flag can be set while no layer is found. That counts as no layer, so the error
        // recorded by the lookup is cleared too and does not outlive the return of 0.
        DB_instance_clear_xerr(conn);
        *layer = nullptr;
        return 0;
    }
    return rc;
}

std::u16string dropViewText(const ZE_REGINFO* reg) {
    return sqlf("DROP VIEW %U.%U", reg->owner, reg->view_name);
}

int dropView(_DB_ConnectionRecord* conn, const ZE_REGINFO* reg) {
    const std::u16string drop = dropViewText(reg);
    return executeStatement(
        conn, drop.c_str(),
        sqlf("Unable to drop IMV view %U on table %U.%U", reg->view_name, reg->owner, reg->table));
}

// The adds table's columns, as the database describes them.
struct Columns {
    // Allocated by the describe call and owned by this struct, so each return from the view
    // creation, early or not, releases it through the destructor.
    ZE_COLUMN_DEFW* defs = nullptr;
    int16_t count = 0;
    ~Columns() { ZES_free(defs); }
};

} // namespace

// Works in a fixed order: layer, columns of the adds table, view, three triggers, then the
// geometry metadata. The triggers are defined on the view and so must follow it.
int DB_registered_table_create_imv_view(_DB_ConnectionRecord* conn,
                                        const ZE_REGINFO* registration) {
    if (conn == nullptr || registration == nullptr)
        return ZE_INVALID_POINTER;
    if ((registration->flags & kRegMultiversion) == 0)
        return kNotMultiversion;
    try {
        _ZE_LayerRecord* layer = nullptr;
        int rc = layerOf(conn, registration, &layer);
        if (rc != 0)
            return rc;
        WCHAR adds[DB_NAME_OUT_UNITS] = {0};
        db_make_adds_table_name(static_cast<int>(registration->id), registration->owner, adds);
        Columns columns;
        rc = db_table_describe_from_dbms(conn, adds, nullptr, &columns.count, &columns.defs,
                                         nullptr, nullptr);
        if (rc != 0)
            return rc;

        // The generator hands back allocated text. It is freed after the statement has run or
        // failed, and because it starts as null the free is harmless when nothing was generated.
        WCHAR* text = nullptr;
        rc = db_make_imv_view_create_statement(conn, registration, columns.defs, columns.count, 0,
                                               &text);
        if (rc == 0)
            rc = executeStatement(conn, text,
                                  sqlf("Unable to create IMV view %U for table %U.%U",
                                       registration->view_name, registration->owner,
                                       registration->table));
        std::free(text);
        if (rc != 0)
            return rc;

        // Entry k here is the message for entry k of kKinds. A further trigger needs an entry in
        // both arrays and a higher loop bound.
        static const char* const kFailures[] = {
            "Unable to create IMV insert trigger for view %U for table %U.%U",
            "Unable to create IMV delete trigger for view %U for table %U.%U",
            "Unable to update IMV insert trigger for view %U for table %U.%U"};
        static const int32_t kKinds[] = {DB_IMV_INSERT_TRIGGER, DB_IMV_DELETE_TRIGGER,
                                         DB_IMV_UPDATE_TRIGGER};
        for (int k = 0; k < 3; ++k) {
            text = nullptr;
            rc = db_make_imv_trigger_create_statement(conn, registration, layer, columns.defs,
                                                      columns.count, kKinds[k], 0, &text);
            if (rc == 0)
                rc = executeStatement(conn, text,
                                      sqlf(kFailures[k], registration->view_name,
                                           registration->owner, registration->table));
            std::free(text);
            // Oracle drops INSTEAD OF triggers together with their view, so a failure at k = 2
            // needs no separate removal of the two triggers made before it.
            if (rc != 0) {
                // No view without its triggers: the caller sees the trigger's
                // failure, not the drop's.
                const ZE_ERRORW saved = conn->xerr;
                dropView(conn, registration);
                conn->xerr = saved;
                return rc;
            }
        }
        // The metadata row is written only once the view and its triggers stand. Its failure is
        // returned as the result and does not remove the view.
        return inSdoGeometry(layer) ? db_sqltype_insert_imv_metadata(conn, registration, 0) : 0;
    } catch (...) {
        return ZE_OUT_OF_SVMEM;
    }
}

int DB_registered_table_delete_imv_view(_DB_ConnectionRecord* conn,
                                        const ZE_REGINFO* registration) {
    if (conn == nullptr || registration == nullptr)
        return ZE_INVALID_POINTER;
    if ((registration->flags & kRegMultiversion) == 0)
        return kNotMultiversion;
    try {
        // The view's geometry metadata row goes first; it may be missing.
        _ZE_LayerRecord* layer = nullptr;
        // A failed layer lookup only skips the metadata step; the view is dropped regardless.
        if (layerOf(conn, registration, &layer) == 0 && inSdoGeometry(layer)) {
            DB_SdoGeomMetadata md{};
            ZES_wstrncpy(md.owner, layer->owner, DB_SDO_META_OWNER_UNITS);
            db_sqltype_delete_sdo_geom_metadata(conn, &md, registration->view_name,
                                                layer->spatial_column, 0);
        }
        // Errors of the lookup and of the metadata delete are discarded here, so the return value
        // and the recorded error are those of the drop alone.
        DB_instance_clear_xerr(conn);
        return dropView(conn, registration);
    } catch (...) {
        return ZE_OUT_OF_SVMEM;
    }
}
