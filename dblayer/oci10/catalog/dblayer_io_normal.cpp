// Normal mode of a layer, its integrity checks, the checks before a layer
// is defined and the views of a layer on a view (dblayer_io_normal.h).

#include "dblayer_io_normal.h"

#include <cstring>
#include <string>

#include "dbadm_util.h"
#include "dbconn.h"
#include "dberror.h"
#include "dbinstance_io.h"
#include "dblayer_cache.h"
#include "dblayer_config.h"
#include "dblayer_io.h"
#include "dblayer_io_mode.h"
#include "dblayer_io_user.h"
#include "dbname.h"
#include "dboci.h"
#include "dbregistry_io.h"
#include "dbsdo_layer.h"
#include "dbsdo_meta.h"
#include "dbspix_io.h"
#include "dbstgeom_index.h"
#include "dbstgeom_meta.h"
#include "dbtable_io.h"
#include "dbtable_io_detail.h"
#include "dbtable_io_index.h"
#include "dbtable_io_index_detail.h"
#include "zelalloc.h"
#include "zelcheck.h"
#include "zelerror.h"
#include "zellayer.h"
#include "zelrecdefs.h"
#include "zelwstr.h"

using dbadm::logf;
using dbadm::sqlf;
using dbtable_detail::runStatement;
using dbtable_detail::unquoted;

namespace {

// These bits index eflags, and the masks below are unions of them. kEngineAndSt, 0x17000000, is
// 0x10000000 + 0x4000000 + 0x2000000 + 0x1000000, and kSdoKinds, 0x8800000, is the SDO_GEOMETRY
// and topology bits. kAllStorage joins both masks; kRequestedStorage is the same without the
// topology bit 0x800000. A new storage bit has to enter the masks too, or the checks below pass it
// by.
constexpr LONG kLayerIoNormalRegMultiversion = 0x8;
constexpr ULONG kLayerIoNormalStGeometry = 0x4000000;
constexpr ULONG kLayerIoNormalSdoGeometry = 0x8000000;
constexpr ULONG kLayerIoNormalSdoTopo = 0x800000;
constexpr ULONG kLongRaw = 0x1000000;
constexpr ULONG kEngineAndSt = 0x17000000;
constexpr ULONG kSdoKinds = 0x8800000;
constexpr ULONG kAllStorage = 0x1f800000;
constexpr ULONG kRequestedStorage = 0x1f000000;

// Runs one statement; an Oracle failure is recorded on the connection.
int runLogged(_DB_ConnectionRecord* conn, const std::u16string& sql, int kind = DB_EXEC_DEFAULT) {
    // A failure of the statement comes back as the positive Oracle number, while the engine's own
    // codes are negative. Callers compare it with numbers such as 955 and turn whatever positive
    // value is left into ZE_DBMS_ERROR before it leaves the layer.
    return db_layer_run_logged(conn, sql.c_str(), kind);
}

// A failed constraint statement: logged, the name appended to the error
// text, rolled back: -51.
int constraintFailed(_DB_ConnectionRecord* conn, const std::u16string& log,
                     const std::u16string& name) {
    // The text goes through %U as an argument and not as the format, because it can hold a whole
    // SQL statement whose percent signs would otherwise be read as conversions.
    logf(conn, "%U", log.c_str());
    dberr_append_msg(conn, sqlf("(%U)", name.c_str()).c_str());
    db_transaction_rollback(conn);
    return ZE_DBMS_ERROR;
}

// The keyword's parameter, empty without a keyword or a value.
std::u16string keywordParam(DBTUNE_KEYWORD_INFO* info, int32_t id) {
    // Callers append the result straight to a statement, so an absent keyword or parameter leaves
    // the statement without a storage clause and Oracle's defaults apply. A null info is allowed,
    // which is what layerKeyword gives for a layer without a keyword.
    if (!info || !info->found)
        return u"";
    const WCHAR* v = db_get_dbtune_str_param(info, id);
    return v ? std::u16string(v) : std::u16string();
}

// The layer's keyword read when it has one (info null otherwise).
int layerKeyword(_DB_ConnectionRecord* conn, const _ZE_LayerRecord* layer,
                 DBTUNE_KEYWORD_INFO** info) {
    *info = nullptr;
    // Only a failed read is an error here. A keyword that was read but not found still returns 0,
    // and keywordParam then treats it like a missing one.
    return layer->config_keyword[0] ? db_read_layer_config(conn, layer->config_keyword, info) : 0;
}

// Names are compared without regard to case, so a name typed in lower case matches its upper-case
// dictionary form.
bool sameName(const std::u16string& a, const std::u16string& b) {
    return ZES_wstrcasecmp(a.c_str(), b.c_str()) == 0;
}

} // namespace

// ---- Index families ----------------------------------------------------------------------

namespace {

// Drops an index; a missing one counts as dropped.
int dropIfThere(_DB_ConnectionRecord* conn, const std::u16string& index) {
    // The index name already carries its owner, so no table is passed. Turning not-found into 0
    // lets the disable calls be repeated without failing.
    const int rc = DB_table_drop_index(conn, nullptr, index.c_str());
    return rc == DB_ERR_INDEX_NOT_FOUND ? 0 : rc;
}

// Drops the index that format ("%U.A%d_IX1") names from the layer's owner
// and id.
int dropLayerIndex(_DB_ConnectionRecord* conn, LONG layer_id, const char* format) {
    // The format must take a string and then an int, in that order. For owner GIS and layer 12,
    // "%U.A%d_IX1" gives GIS.A12_IX1.
    if (!conn)
        return ZE_INVALID_POINTER;
    try {
        _ZE_LayerRecord* layer = nullptr;
        // The layer is looked up only for its owner. The record stays with the lookup and is not
        // freed here.
        const int rc = DB_layer_get_info(conn, nullptr, layer_id, &layer);
        return rc != 0 ? rc
                       : dropIfThere(conn, sqlf(format, layer->owner, static_cast<int>(layer_id)));
    } catch (...) {
        return ZE_OUT_OF_SVMEM;
    }
}

} // namespace

int DB_layer_disable_attr_indices(_DB_ConnectionRecord* conn, LONG layer_id) {
    return dropLayerIndex(conn, layer_id, "%U.A%d_IX1");
}

int DB_layer_disable_adds_indices(_DB_ConnectionRecord* conn, LONG layer_id, LONG registration_id) {
    (void)registration_id; // the index is named by the layer alone
    return dropLayerIndex(conn, layer_id, "%U.A%d_IX1_a");
}

// Builds the unique index that makes row ids of a registered table distinct. The name comes from
// the registration id, not from a layer id: registration 7 gives R7_ZEL_ROWID_UK.
// S_layer_disable_rowid_index forms the same name, so the two patterns must change together.
int S_layer_enable_rowid_index(_DB_ConnectionRecord* conn, const ZE_REGINFO* reg) {
    if (!conn || !reg)
        return ZE_INVALID_POINTER;
    try {
        DBTUNE_KEYWORD_INFO* info = nullptr;
        if (reg->config_keyword[0]) {
            const int rc = db_read_layer_config(conn, reg->config_keyword, &info);
            if (rc != 0)
                return rc;
            // A registration keyword that does not exist stops the call before any statement runs,
            // unlike the layer's keyword in layerKeyword, where an unknown one just yields no
            // clauses.
            if (!info || !info->found)
                return DB_ERR_KEYWORD_UNKNOWN;
        }
        const std::u16string index = sqlf("R%d_ZEL_ROWID_UK", static_cast<int>(reg->id));
        const std::u16string sql = sqlf("CREATE UNIQUE INDEX %U on %U.%U (%U) ", index.c_str(),
                                        reg->owner, reg->table, reg->rowid_column) +
                                   keywordParam(info, DBTUNE_B_INDEX_ROWID);
        const int rc = runLogged(conn, sql);
        // In Oracle 955 means the name is in use, 1408 that this column list is already indexed,
        // perhaps under another name, and 904 that the column is unknown. In each case there is
        // nothing left to build, so the caller can go on.
        if (rc == 0 || rc == 955 || rc == 1408 || rc == 904)
            return 0; // made, there already, or no such column
        logf(conn,
             "S_layer_enable_rowid_index Execute Error (%d) creating index %U\nSQL stmt <%U>\n", rc,
             index.c_str(), sql.c_str());
        dberr_append_msg(conn, sqlf("(%U)", index.c_str()).c_str());
        // An Oracle number becomes the general database error, with the index name in the error
        // text to tell which statement failed. Negative engine codes pass through unchanged.
        return rc > 0 ? ZE_DBMS_ERROR : rc;
    } catch (...) {
        return ZE_OUT_OF_SVMEM;
    }
}

int S_layer_disable_rowid_index(_DB_ConnectionRecord* conn, const WCHAR* owner,
                                LONG registration_id) {
    if (!conn || !owner)
        return ZE_INVALID_POINTER;
    try {
        return dropIfThere(conn,
                           sqlf("%U.R%d_ZEL_ROWID_UK", owner, static_cast<int>(registration_id)));
    } catch (...) {
        return ZE_OUT_OF_SVMEM;
    }
}

// ---- Integrity --------------------------------------------------------------------------

int S_create_Exceptions_table(_DB_ConnectionRecord* conn, const WCHAR* owner) {
    if (!conn || !owner)
        return ZE_INVALID_POINTER;
    try {
        // The columns follow the shape Oracle needs for EXCEPTIONS INTO: the row's rowid, then
        // owner, table and constraint name. Changing their types or order would make the
        // constraint statements of db_layer_check_integrity fail.
        int rc = runLogged(conn,
                           sqlf("CREATE TABLE %U.ZEL_EXCEPTIONS (row_id rowid, owner NVARCHAR2(30),"
                                "                         table_name NVARCHAR2(30), "
                                "constraint_temp NVARCHAR2(30))                         STORAGE "
                                "(initial 10K next 10K minextents 2 maxextents 249)",
                                owner),
                           DB_EXEC_COMMIT);
        // Rows of an earlier check are removed and the removal committed, so that what the table
        // holds after a check belongs to that check alone. The DELETE's own result is returned as
        // it is, so a positive Oracle number can reach the caller.
        if (rc == 955) // there already: emptied (the owner's, whoever is connected)
            return runLogged(conn, sqlf("DELETE FROM %U.ZEL_EXCEPTIONS", owner), DB_EXEC_COMMIT);
        if (rc != 0)
            logf(conn, "S_create_Exceptions_table Error(%d).\n", rc);
        return rc;
    } catch (...) {
        return ZE_OUT_OF_SVMEM;
    }
}

// Lets Oracle check the loaded rows by adding constraints. The exceptions table comes first
// because the statements name it, and the primary key of F<n> comes before the foreign key because
// a foreign key can refer only to a key that exists and is enabled. The constraints stay defined
// but disabled afterwards, so the second and later runs take the enable branches.
int db_layer_check_integrity(_DB_ConnectionRecord* conn, const _ZE_LayerRecord* layer) {
    if (!conn || !layer)
        return ZE_INVALID_POINTER;
    try {
        DBTUNE_KEYWORD_INFO* info = nullptr;
        int rc = layerKeyword(conn, layer, &info);
        if (rc != 0)
            return rc;
        const int n = static_cast<int>(layer->layer_id);
        WCHAR f[300];
        if ((rc = db_make_feature_table_name(conn, layer->layer_id, f, 300)) != 0)
            return rc;
        const WCHAR* owner = layer->owner;
        // This function returns raw Oracle numbers, so a positive result is converted here to keep
        // the codes of this method negative.
        if ((rc = S_create_Exceptions_table(conn, owner)) != 0)
            return rc > 0 ? ZE_DBMS_ERROR : rc;

        // The primary key of F<n>.
        const std::u16string fid_clause = keywordParam(info, DBTUNE_F_INDEX_FID);
        // The clause is added only when the keyword has a value, since USING INDEX followed by
        // nothing would take away the default placement without naming another.
        const std::u16string using_index =
            fid_clause.empty() ? u"" : sqlf(" USING INDEX %U", fid_clause.c_str());
        const std::u16string add_pk =
            sqlf("ALTER TABLE %U ADD CONSTRAINT F%d_PK PRIMARY KEY (FID) ", f, n) + using_index +
            sqlf(" EXCEPTIONS INTO %U.ZEL_EXCEPTIONS", owner);
        rc = runLogged(conn, add_pk);
        // 2260 says the table already has a primary key, which is the normal case after an earlier
        // check left it disabled. Enabling it checks the rows again without defining it anew.
        if (rc == 2260 || rc == 2275) {
            rc = runLogged(conn,
                           sqlf("ALTER TABLE %U ENABLE CONSTRAINT F%d_PK ", f, n) + using_index);
            if (rc != 0) {
                // The enable statement names no exceptions table, so a failure there lists no
                // rows. Dropping the key and adding it afresh runs the form with EXCEPTIONS INTO,
                // which records the duplicate or null ids. The result of the drop is not needed:
                // if the key is still there, the add fails and is reported.
                db_drop_primary_constraint(conn, layer->layer_id);
                if ((rc = runLogged(conn, add_pk)) != 0)
                    return constraintFailed(
                        conn, sqlf("S_enable_primary_constraint() ExImmed Error (%d)\n", rc),
                        sqlf("F%d_PK", n));
            }
        } else if (rc != 0) {
            // The statement is logged as well, because its text varies with the storage clause of
            // the keyword, and a bad clause shows up here too.
            return constraintFailed(
                conn,
                sqlf("S_add_primary_constraint() ExImmed Error (%d)\nSQL stmt <%U>\n", rc,
                     add_pk.c_str()),
                sqlf("%U_PK", f));
        }

        // Every business value has its feature.
        rc = runLogged(conn, sqlf("ALTER TABLE %U ADD CONSTRAINT A%d_FK1 FOREIGN KEY (%U) "
                                  "REFERENCES %U EXCEPTIONS INTO %U.ZEL_EXCEPTIONS",
                                  layer->table, n, layer->spatial_column, f, owner));
        // 2275 means this foreign key is already defined. Here the enable form names the
        // exceptions table itself, so no drop and second add are needed to list features that are
        // missing.
        if (rc == 2275) {
            rc = runLogged(conn, sqlf("ALTER TABLE %U ENABLE CONSTRAINT A%d_FK1 EXCEPTIONS INTO "
                                      "%U.ZEL_EXCEPTIONS",
                                      layer->table, n, owner));
            if (rc != 0)
                return constraintFailed(
                    conn, sqlf("S_enable_foreign_constraint() ExImmed Error (%d)\n", rc),
                    sqlf("A%d_FK1", n));
        } else if (rc != 0) {
            return constraintFailed(conn,
                                    sqlf("S_add_foreign_key_constraint() ExImmed Error (%d)\n", rc),
                                    sqlf("A%d_FK1", n));
        }

        // Both off again: they were checks, not rules for later loads.
        rc = runLogged(conn, sqlf("ALTER TABLE %U DISABLE PRIMARY KEY CASCADE", f));
        // CASCADE disables A<n>_FK1 along with the key it depends on, so there is no separate
        // statement for it. Without CASCADE Oracle refuses to disable a primary key that an
        // enabled foreign key refers to.
        if (rc != 0)
            return constraintFailed(conn,
                                    sqlf("S_disable_primary_constraint() ExImmed Error (%d)\n", rc),
                                    sqlf("%U_PK", f));
        return 0;
    } catch (...) {
        return ZE_OUT_OF_SVMEM;
    }
}

// ---- Normal mode ---------------------------------------------------------------------------

int DB_layer_verify_spatial_index_parameters(_ZE_LayerRecord* layer) {
    // The layer is not const because one branch rewrites its grid. A caller that must keep the
    // record passes a copy, as DB_layer_set_normal_io_mode does.
    if (!layer)
        return ZE_INVALID_POINTER;
    LONG type = 0;
    LFLOAT v1 = 0, v2 = 0, v3 = 0;
    const int rc = ZES_layerinfo_get_spatial_index(layer, &type, &v1, &v2, &v3, 0);
    if (rc != 0)
        return rc;
    // The engine kinds and ST_GEOMETRY are tested first, so a record that also holds an SDO bit is
    // judged by these rules.
    if (layer->eflags & kEngineAndSt) {
        switch (type) {
        case ZE_SPATIALINDEX_AUTOMATIC:
        case ZE_SPATIALINDEX_NONE:
            return 0;
        case ZE_SPATIALINDEX_GRID:
            return ZES_verify_spatial_index_parameters(type, v1, v2, v3, layer->coordref);
        case ZE_SPATIALINDEX_RTREE:
            // An R-tree cannot be had on this storage. The code is kept apart from ZE_INDEX_TYPE
            // because callers go on without a grid on this one, while they normally stop on the
            // other.
            return DB_LAYER_NO_SPATIAL_INDEX;
        default:
            return ZE_INDEX_TYPE;
        }
    }
    if (layer->eflags & kSdoKinds) {
        // These tests lean on the numeric order of the type codes: those from
        // ZE_SPATIALINDEX_RTREE to ZE_SPATIALINDEX_AUTOMATIC have their sizes verified, and those
        // below are refused. Renumbering the types would change which ones are accepted.
        if (type < ZE_SPATIALINDEX_RTREE)
            return ZE_INDEX_TYPE;
        if (type <= ZE_SPATIALINDEX_AUTOMATIC)
            return ZES_verify_spatial_index_parameters(type, v1, v2, v3, layer->coordref);
        if (type == ZE_SPATIALINDEX_GRID) {
            // A grid asked of SDO storage is no error. The request is replaced by -2, 0, 0 in the
            // caller's record, so the sizes given before are gone after this call.
            layer->grid[0] = -2;
            layer->grid[1] = 0;
            layer->grid[2] = 0;
            return 0;
        }
        return ZE_INDEX_TYPE;
    }
    // A layer with no storage bit passes unchecked, which is why DB_layer_verify settles the kind
    // before it calls this method.
    return 0;
}

// Rebuilds what load-only mode took away. A return of 0 means all is in place;
// DB_LAYER_NO_SPATIAL_INDEX means the rest is in place but the grid was left out. Other codes stop
// the work where they occur, and indexes dropped by then stay dropped until a later call succeeds.
int DB_layer_set_normal_io_mode(_DB_ConnectionRecord* conn, const _ZE_LayerRecord* layer,
                                const ZE_REGINFO* reg) {
    if (!conn || !layer)
        return ZE_INVALID_POINTER;
    try {
        DBTUNE_KEYWORD_INFO* info = nullptr;
        int rc = layerKeyword(conn, layer, &info);
        if (rc != 0)
            return rc;
        const int32_t kind = db_layer_storage_of_flags(layer->eflags);
        const bool st = kind == DB_LAYER_STORAGE_SQLTYPE;
        // The kind is settled before anything is changed, so a refused layer keeps its indexes and
        // trigger as they were.
        if (!db_layer_storage_is_engine(kind) && !st)
            return DB_LAYER_STORAGE_INVALID; // the SDO_GEOMETRY kinds are not served yet

        // The grid is built unless it is switched off or cannot be.
        _ZE_LayerRecord checked = *layer;
        // This is held back until the end so that the other indexes are still made when only the
        // grid is impossible.
        int result = 0;
        // Both 0 and -1 in the first grid size mean no grid, and -1 is the value DB_layer_verify
        // stores for that case. A negative size such as -2 still counts as one to build.
        bool build = layer->grid[0] != -1 && layer->grid[0] != 0;
        rc = DB_layer_verify_spatial_index_parameters(&checked);
        if (rc == DB_LAYER_NO_SPATIAL_INDEX) {
            logf(conn,
                 "DB_layer_set_normal_io_mode: \n\tCouldn't build spatial index with parameters "
                 "(%.3f, %.3f, %.3f).\n",
                 layer->grid[0], layer->grid[1], layer->grid[2]);
            build = false;
            result = DB_LAYER_NO_SPATIAL_INDEX;
        } else if (rc != 0) {
            build = false;
            // Wrong parameters matter only if a grid was asked for. With grid[0] at 0 the failure
            // is passed over and the mode is set without a grid; with grid[0] at 100 the same code
            // ends the call.
            if (layer->grid[0] != 0)
                return rc;
        }
        // A null registration counts as a table that is not multiversioned. It also means that no
        // row-id index is made further down.
        const bool versioned = reg && (reg->flags & kLayerIoNormalRegMultiversion);
        if (st) {
            // The column's domain index, and the row-id column's index.
            if (build) {
                // The index builder takes a record it may change, while the caller's is const, so
                // it works on a copy.
                _ZE_LayerRecord built = *layer;
                if ((rc = db_stgeom_create_index(conn, &built, nullptr, info)) != 0)
                    return rc;
            }
            // This branch ends here for ST_GEOMETRY: the integrity check and the F<n> and S<n>
            // steps below are for the engine kinds.
            if (reg && reg->rowid_column[0] && (rc = S_layer_enable_rowid_index(conn, reg)) != 0 &&
                rc != DB_ERR_INDEX_EXISTS)
                return rc;
            return result;
        }
        if (!versioned &&
            (rc = db_enable_user_trigger(conn, u"SPCOL_DEL_CASCADE", layer->layer_id)) != 0)
            return rc;

        // Every index off, the loaded rows checked, then each index made.
        db_layer_drop_all_indexes(conn, layer, reg);
        // The check runs while the indexes are off, so a load that breaks the constraints is found
        // before time is spent on building them. The drop at the start also makes a repeated call
        // begin from the same state.
        if ((rc = db_layer_check_integrity(conn, layer)) != 0)
            return rc;
        if (build) {
            // The grid rows are generated from the record the lookup gives, not from the caller's
            // const one. They are written before the spatial indexes are enabled below, so the
            // inserts do not have to maintain those indexes.
            _ZE_LayerRecord* cached = nullptr;
            if ((rc = DB_layer_get_info(conn, nullptr, layer->layer_id, &cached)) != 0 ||
                (rc = DB_layer_generate_spix(conn, cached, 1)) != 0)
                return rc;
        }
        if ((rc = DB_layer_enable_feat_indices(conn, layer->layer_id)) != 0 ||
            (rc = DB_layer_enable_attr_indices(conn, layer)) != 0)
            return rc;
        if (reg && reg->rowid_column[0] && (rc = S_layer_enable_rowid_index(conn, reg)) != 0 &&
            rc != DB_ERR_INDEX_EXISTS)
            return rc;
        if (build && (rc = DB_layer_enable_spix_indices(conn, layer->layer_id)) != 0)
            return rc;
        // The adds table is named by the registration id, so this step needs reg; versioned is
        // true only when reg is not null.
        if (versioned && (rc = DB_layer_enable_adds_indices(conn, layer, reg->id)) != 0)
            return rc;
        return result;
    } catch (...) {
        return ZE_OUT_OF_SVMEM;
    }
}

// ---- Checks before a layer is defined ------------------------------------------------------

int DB_layer_verify_table(_DB_ConnectionRecord* conn, _ZE_LayerRecord* layer) {
    // Settles a layer record against its table and changes it on the way: storage bits, upper-case
    // column name, table without owner and, for ST_GEOMETRY, the owner and index data. A failing
    // check leaves the changes made before it in the record, so a caller should not go on using it
    // as if untouched.
    if (!conn || !layer)
        return ZE_INVALID_POINTER;
    try {
        // 1. The current user owns the table.
        WCHAR owner[DB_OWNER_UNITS + 1] = {0}, table[DB_TABLE_UNITS + 1] = {0};
        int rc = dbtable_detail::checkName(conn, layer->table, 2);
        if (rc == 0)
            rc = db_parse_table_name(conn, layer->table, conn->session_user, nullptr, owner, table);
        if (rc != 0)
            return rc;
        // Quotes are taken off both sides first, so that a quoted owner compares equal to the
        // plain session user.
        if (!sameName(unquoted(owner), unquoted(conn->session_user)))
            return DB_LAYER_NOT_OWNER;
        // 2. The keyword.
        DBTUNE_KEYWORD_INFO* info = nullptr;
        if (layer->config_keyword[0]) {
            rc = db_read_layer_config(conn, layer->config_keyword, &info);
            // A failed read and an unknown keyword give the same code here, so the cause of a read
            // failure is not in the return value.
            if (rc != 0 || !info || !info->found) {
                logf(conn, "DB_layer_verify_table() Invalid Layer Configuration keyword '%U'.\n",
                     layer->config_keyword);
                return DB_ERR_KEYWORD_UNKNOWN;
            }
        }
        // 3. The storage kind from the keyword when the flags hold none.
        if (!(layer->eflags & kRequestedStorage)) {
            const std::u16string storage = keywordParam(info, DBTUNE_GEOMETRY_STORAGE);
            static const struct {
                const char16_t* name;
                ULONG bit;
            } kKinds[] = {{u"ST_GEOMETRY", kLayerIoNormalStGeometry},
                          {u"SDO_GEOMETRY", kLayerIoNormalSdoGeometry},
                          {u"ZELBINARY", kLongRaw},
                          {u"OGCWKB", 0x2000000},
                          {u"ZELLOB", 0x10000000}};
            // This stands when the keyword has no storage value or one the table does not list. A
            // value of zellob, for example, matches without regard to case and gives 0x10000000
            // instead.
            ULONG bit = kLongRaw;
            for (const auto& k : kKinds)
                if (sameName(storage, k.name))
                    bit = k.bit;
            layer->eflags |= bit;
        }
        // 4. A column the ST_GEOMETRY metadata knows is one of that type
        // (its subtypes cannot be registered).
        if (layer->eflags & (kLayerIoNormalStGeometry | kLayerIoNormalSdoGeometry)) {
            WCHAR type[33] = {0};
            // The lookup uses the upper-case form because Oracle stores unquoted names that way.
            // The record itself is not changed until the name has passed its checks in step 5.
            const std::u16string column = dbtable_detail::upperName(layer->spatial_column, 32);
            rc = db_stgeom_column_geometry_type(conn, owner, table, column.c_str(), type);
            if (rc == 0 && !sameName(type, u"ST_GEOMETRY")) {
                logf(conn, "DB_layer_verify_table: \n\tST_GEOMETRY subtypes NOT SUPPORTED for "
                           "external layer registration.\n");
                return DB_STGEOM_SUBTYPE_NOT_SUPPORTED;
            }
            // The metadata wins over the requested kind: flags of 0x8000000 become 0x4000000 when
            // the column is known as ST_GEOMETRY. A positive code or ZE_DBMS_ERROR is taken as the
            // column not being known and the requested kind stays; other negative codes end the
            // check.
            if (rc == 0)
                layer->eflags =
                    (layer->eflags & ~kLayerIoNormalSdoGeometry) | kLayerIoNormalStGeometry;
            else if (rc < 0 && rc != ZE_DBMS_ERROR)
                return rc;
            rc = 0;
        }
        // The database's own spatial types keep shapes in their column.
        const bool sdo = (layer->eflags & kSdoKinds) != 0;
        // These are read after step 4, which may just have moved the layer from SDO_GEOMETRY to
        // ST_GEOMETRY. Taken earlier they would apply the wrong rules to the view check and the
        // column type.
        const bool spatialType = sdo || (layer->eflags & kLayerIoNormalStGeometry) != 0;
        // 5. The spatial column's name (then one a statement may hold).
        std::u16string column = dbtable_detail::upperName(layer->spatial_column, 32);
        // The name is later placed unquoted into statements, where a hyphen or a leading # would
        // not parse as a name. A column with the table's own name is refused too.
        if (column.empty() || sameName(column, table) || column[0] == u'#' ||
            column.find(u'-') != std::u16string::npos)
            return DB_LAYER_COLUMN_NAME;
        if ((rc = dbtable_detail::checkName(conn, column.c_str(), 1)) != 0)
            return rc;
        ZES_wstrcpy(layer->spatial_column, column.c_str());
        // 6. An SDO_GEOMETRY layer on a view is a view layer.
        if (sdo && (rc = S_is_spatialtype_view(conn, layer)) != 0)
            return rc;
        // 7. The table's own name; the column as the dictionary describes it.
        ZES_wstrncpy(layer->table, table, ZE_LAYER_TABLE_LEN - 1);
        layer->table[ZE_LAYER_TABLE_LEN - 1] = 0;
        int16_t count = 0;
        ZE_COLUMN_DEFW* defs = nullptr;
        // The owner was cut from layer->table just above, so the qualified name is put together
        // again from the parsed parts.
        const std::u16string qualified = std::u16string(owner) + u"." + table;
        rc = db_table_describe_from_dbms(conn, qualified.c_str(), nullptr, &count, &defs, nullptr,
                                         nullptr);
        if (rc != 0)
            return rc;
        bool found = false, annotation = false;
        // A mismatch sets rc and ends the loop instead of returning, so that the column array is
        // freed below before the result is looked at.
        for (int16_t i = 0; i < count && rc == 0; ++i) {
            WCHAR name[ZE_MAX_COLUMN_LEN + 1] = {0};
            std::memcpy(name, defs[i].column_name, sizeof defs[i].column_name);
            if (sameName(name, u"ZE_ANNO_CAD_DATA"))
                annotation = true;
            if (!sameName(name, column))
                continue;
            found = true;
            // The engine kinds keep feature ids; the spatial types their
            // shapes (or feature ids of an earlier layer), which may be
            // required.
            if (defs[i].zel_type != ZE_INT32_TYPE &&
                !(spatialType && defs[i].zel_type == ZE_SHAPE_TYPE))
                rc = DB_LAYER_COLUMN_TYPE;
            else if (!spatialType && !defs[i].nulls_allowed)
                rc = DB_LAYER_COLUMN_NOT_NULLABLE;
        }
        ZES_free(defs);
        if (rc != 0)
            return rc;
        // A missing column is refused only for a layer on a view, which cannot be given a new
        // column. On a table the check passes.
        if (!found && (layer->eflags & DB_LAYER_ON_VIEW))
            return DB_ERR_COLUMN_NOT_FOUND;
        // 9. CAD data of an earlier SDO layer goes.
        if (annotation && (rc = runLogged(conn, sqlf("alter table %U.%U drop column %U", owner,
                                                     table, u"ZE_ANNO_CAD_DATA"))) != 0)
            return rc > 0 ? ZE_DBMS_ERROR : rc;
        // 10. Not another instance's table.
        rc = DB_sp_check_table_registry_conflicts(conn, owner, table);
        // Only this code has a meaning of its own here. Other failures of the registry check are
        // returned unchanged by the next test.
        if (rc == DB_REG_OTHER_INSTANCE)
            return DB_LAYER_OTHER_INSTANCE;
        // 11. An ST_GEOMETRY layer takes what the type knows of an existing
        // column: its index's grids and reference, its shapes' extent.
        if (rc != 0 || !(layer->eflags & kLayerIoNormalStGeometry))
            return rc;
        // An owner that is already set is kept. It is filled before the call below, which gets
        // nothing but the record to find the column by.
        if (!layer->owner[0])
            ZES_wstrncpy(layer->owner, owner, ZE_LAYER_NAME_LEN - 1);
        return db_stgeom_get_external_layer_info(conn, layer);
    } catch (...) {
        return ZE_OUT_OF_SVMEM;
    }
}

// Brings a layer record into a consistent state before it is stored. The storage kind comes first
// because the spatial-index check branches on it, and the metadata of an SDO layer is read last,
// once the kind is certain.
int DB_layer_verify(_DB_ConnectionRecord* conn, _ZE_LayerRecord* layer) {
    if (!conn || !layer)
        return ZE_INVALID_POINTER;
    // The wider mask is used, so a topology layer keeps its kind and is not given the default as
    // well.
    if (!(layer->eflags & kAllStorage))
        layer->eflags |= kLongRaw;
    const int rc = DB_layer_verify_spatial_index_parameters(layer);
    // An index that cannot exist on this storage is turned into a layer without a grid, not into a
    // failure. The grid becomes -1, 0, 0, which DB_layer_set_normal_io_mode later reads as nothing
    // to build.
    if (rc == DB_LAYER_NO_SPATIAL_INDEX) {
        layer->grid[0] = -1;
        layer->grid[1] = 0;
        layer->grid[2] = 0;
        layer->eflags |= DB_LAYER_NO_GRID;
    } else if (rc != 0) {
        return rc;
    } else if ((layer->eflags & DB_LAYER_LOAD_ONLY) || layer->grid[0] == -1) {
        // A load-only layer gets the flag although its grid sizes stay as they are, so they are
        // still there when normal mode builds the grid.
        layer->eflags |= DB_LAYER_NO_GRID;
    }
    if (!(layer->eflags & kSdoKinds))
        return 0;
    // An SDO_GEOMETRY layer takes the extent, or the coordinate reference,
    // of the column's metadata row when it has one.
    int length = 0;
    // The names are turned to upper case in the record itself, since the metadata is looked up by
    // the dictionary's form. The length is only an output the call needs.
    ZES_wtoupper(layer->table, ZE_LAYER_TABLE_LEN, &length);
    ZES_wtoupper(layer->spatial_column, ZE_LAYER_NAME_LEN, &length);
    DB_SdoGeomMetadata meta;
    std::memset(&meta, 0, sizeof meta);
    const int found = db_sqltype_select_sdo_geom_metadata(conn, layer->owner, layer->table,
                                                          layer->spatial_column, 0, &meta);
    // A column without a metadata row is valid, and the layer then keeps the extent and reference
    // it came with.
    if (found == DB_SDO_NO_METADATA)
        return 0;
    if (found != 0)
        return found;
    // This comes after the lookup, so a failing lookup is reported for a discovered layer too, but
    // the metadata is not copied into it.
    if (layer->eflags & ZE_LAYER_DISCOVERED)
        return 0;
    // The scales start at 1, so a layer without a coordinate reference takes the same path as one
    // whose reference holds only unit scales.
    double fx = 0, fy = 0, xy = 1, fz = 0, z = 1, fm = 0, m = 1;
    if (layer->coordref != nullptr) {
        SgCoordRefGetXY(layer->coordref, &fx, &fy, &xy);
        SgCoordRefGetZ(layer->coordref, &fz, &z);
        SgCoordRefGetM(layer->coordref, &fm, &m);
    }
    // A scale above 1 shows that the caller supplied a real reference, so it is kept and only the
    // extent is taken: with xy at 1000 and a first dimension from -180 to 180, minx becomes -180
    // and maxx 180. With all three scales at 1 or less, the reference is derived from the metadata
    // instead.
    if (xy > 1 || z > 1 || m > 1) {
        layer->envelope.minx = meta.elements[0].lower;
        layer->envelope.maxx = meta.elements[0].upper;
        layer->envelope.miny = meta.elements[1].lower;
        layer->envelope.maxy = meta.elements[1].upper;
        return 0;
    }
    return db_sqltype_set_layer_coordref(conn, &meta, layer);
}

// ---- Layers on views -----------------------------------------------------------------------

int DB_layer_create_views(_DB_ConnectionRecord* conn, LONG layer_id, const WCHAR* business_table,
                          ULONG eflags, LONG source_layer_id) {
    if (!conn || !business_table)
        return ZE_INVALID_POINTER;
    // These kinds hold their shapes in the column itself, so there are no feature and
    // spatial-index tables to put views on.
    if (eflags & (kLayerIoNormalStGeometry | kLayerIoNormalSdoGeometry))
        return 0;
    try {
        db_clear_zel_error(conn);
        WCHAR view_f[300], view_s[300], source_f[300], source_s[300];
        int rc = db_make_layer_table_names(conn, layer_id, view_f, view_s, 300);
        if (rc == 0)
            rc = db_make_layer_table_names(conn, source_layer_id, source_f, source_s, 300);
        if (rc != 0)
            return rc;
        // The two arrays run in step: index 0 pairs the feature view with its source table and
        // index 1 the spatial-index view. The undo loops below rely on this order.
        const WCHAR* views[] = {view_f, view_s};
        const WCHAR* sources[] = {source_f, source_s};
        for (int i = 0; i < 2; ++i) {
            rc = runLogged(conn, sqlf("create view %U as select * from %U", views[i], sources[i]));
            if (rc != 0) {
                logf(conn, "S_create_layer_view(%U) Error(%d).\n", views[i], rc);
                // The view at i was not made, so only those before it are dropped. A failure at i
                // = 1 removes the feature view, and one at i = 0 has nothing to remove.
                for (int k = 0; k < i; ++k)
                    DB_view_drop(conn, views[k]);
                return rc > 0 ? ZE_DBMS_ERROR : rc;
            }
            // Users who can read the business table need the same rights on the views, or they
            // could see the rows but not their shapes.
            rc = db_table_duplicate_grants(conn, business_table, views[i], 0);
            if (rc != 0) {
                logf(conn, "S_create_layer_views, Error (%d), unable to duplicate %U's grants\n",
                     rc, business_table);
                // Here view i does exist and lacks its grants, so the undo starts at i itself, not
                // at the one before as in the branch above.
                for (int k = i; k >= 0; --k)
                    DB_view_drop(conn, views[k]);
                return rc;
            }
        }
        return 0;
    } catch (...) {
        return ZE_OUT_OF_SVMEM;
    }
}

// Removes the views of a layer and then its cached record. The storage kind is read by layer id
// and decides the path; the eflags argument only decides whether the spatial-index view is dropped
// as well.
int DB_layer_drop_views(_DB_ConnectionRecord* conn, LONG layer_id, const WCHAR* table,
                        ULONG eflags) {
    (void)table;
    if (!conn)
        return ZE_INVALID_POINTER;
    try {
        int32_t kind = 0;
        int rc = db_layer_get_storage_type(conn, nullptr, layer_id, &kind);
        if (rc != 0)
            return rc;
        if (kind == static_cast<int32_t>(kLayerIoNormalSdoGeometry)) {
            // The view's own geometry metadata row (made with the view) goes
            // with its layer; a missing one is no failure.
            _ZE_LayerRecord* layer = nullptr;
            // Only a view layer owns a metadata row of its own. For a layer on a table the row
            // describes the table's column and has to stay, so the flag is tested first.
            if (DB_layer_get_info(conn, nullptr, layer_id, &layer) == 0 && layer != nullptr &&
                (layer->eflags & ZE_LAYER_VIEW) != 0) {
                DB_SdoGeomMetadata md{};
                ZES_wstrncpy(md.owner, layer->owner, DB_SDO_META_OWNER_UNITS);
                db_sqltype_delete_sdo_geom_metadata(conn, &md, layer->table, layer->spatial_column,
                                                    0);
            }
            // A failed lookup or delete is passed over above, and its error would otherwise stay
            // on the connection and be taken for one of a later step.
            DB_instance_clear_xerr(conn);
        }
        // No views were made for these kinds, so forgetting the cached record is all that is left
        // to do.
        if (kind == static_cast<int32_t>(kLayerIoNormalStGeometry) ||
            kind == static_cast<int32_t>(kLayerIoNormalSdoGeometry) ||
            kind == static_cast<int32_t>(kLayerIoNormalSdoTopo))
            return db_remove_cached_layer(conn, layer_id);
        if (!db_layer_storage_is_engine(kind))
            return DB_LAYER_STORAGE_INVALID;
        WCHAR f[300], s[300];
        if ((rc = db_make_layer_table_names(conn, layer_id, f, s, 300)) != 0)
            return rc;
        const int first = DB_view_drop(conn, f);
        int result = first;
        if (!(eflags & kLayerIoNormalStGeometry)) {
            const int second = DB_view_drop(conn, s);
            // A missing second view leaves the verdict to the first. If the first drop gave 0 and
            // the second found nothing, the result is 0; if both found nothing, the next test
            // turns that into 0 as well, so dropping can be repeated.
            result = second == DB_ERR_VIEW_NOT_FOUND ? first : second;
        }
        if (result == DB_ERR_VIEW_NOT_FOUND)
            result = 0;
        // The cached record goes only when the views are gone. After a failed drop it stays, and
        // the call can be made again.
        return result == 0 ? db_remove_cached_layer(conn, layer_id) : result;
    } catch (...) {
        return ZE_OUT_OF_SVMEM;
    }
}
