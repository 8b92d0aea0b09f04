// Binary storage converted to LOB storage in place. See dbconvert_io.h.
#include "dbconvert_io.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "dbadm_util.h"
#include "dbconn.h"
#include "dberror.h"
#include "dblayer_io.h"
#include "dbname.h"
#include "dboci.h"
#include "dbs_registry.h"
#include "dbtable_io.h"
#include "zelerrlog.h"
#include "zelerror.h"
#include "zellayer.h"
#include "zelwstr.h"

using dbadm::sqlf;

namespace {

enum {
    ZE_NOTHING_TO_CONVERT = -308,
    ZE_BAD_STORAGE = -196,
    kStorageBinary = 0x1000000,
    kStorageLob = 0x10000000,
    kOciLongRaw = 24,
    kOciBlob = 113,
    kRegMultiversion = 0x8,
    kFeatureRange = 100,
};

// A one-shot statement: 0 or the Oracle number of its failure.
int once(_DB_ConnectionRecord* conn, const std::u16string& sql) {
    return db_execute_ddlsql(conn, sql.c_str(), 1, 3);
}

// One attribute column converted through a temporary copy keyed by the
// rows' ids: copied (converted) out, the column replaced by one of the new
// type, the values copied back, the copy dropped.
int convertColumn(_DB_ConnectionRecord* conn, const WCHAR* owner, const WCHAR* table,
                  const WCHAR* column, int type) {
    WCHAR qualified[DB_NAME_OUT_UNITS] = {0};
    DB_table_make_name(conn, owner, table, qualified);
    const char* new_type = type == kOciLongRaw ? "BLOB" : "LONG RAW";
    const std::u16string temp =
        ZES_wstrlen(table) > 25 ? std::u16string(u"_ATTR_BIN_CONV_TBL_") : sqlf("%U__BC", table);
    int rc = once(conn, sqlf("CREATE TABLE %U (row_id NVARCHAR2(32), %U %s)", temp.c_str(), column,
                             new_type));
    if (rc != 0)
        return rc;
    rc = once(conn, sqlf("INSERT INTO %U (row_id, %U) (SELECT /*+ ROWID(%U) */ ROWID, %s(%U) FROM "
                         "%U)",
                         temp.c_str(), column, qualified, type == kOciLongRaw ? "TO_LOB" : "",
                         column, qualified));
    const struct {
        const char* sql;
        const char* failure;
    } steps[] = {
        {"ALTER TABLE %U DROP COLUMN %U",
         "S_convert_attr_binary::Error dropping binary column (%d)\n"},
        {"ALTER TABLE %U ADD %U %s",
         "S_convert_attr_binary::Error adding new binary column (%d)\n"},
    };
    for (const auto& s : steps) {
        if (rc != 0)
            break;
        rc = once(conn, sqlf(s.sql, qualified, column, new_type));
        if (rc != 0)
            ZES_print_zelerr(conn->error_log, 0, s.failure, rc);
    }
    // The values back, matched by the rows' ids (which the column change
    // kept): one statement.
    if (rc == 0) {
        rc = once(conn, sqlf("UPDATE %U a SET %U = (SELECT b.%U FROM %U b WHERE b.row_id = "
                             "ROWIDTOCHAR(a.ROWID))",
                             qualified, column, column, temp.c_str()));
        if (rc != 0)
            ZES_print_zelerr(conn->error_log, 0,
                             "S_convert_attr_binary::Error copying tempLOB to baseLob (%d).\n", rc);
    }
    if (rc == 0 && db_transaction_commit(conn) != 0)
        rc = ZE_DBMS_ERROR;
    ZE_ERRORW kept = conn->xerr;
    DB_table_drop(conn, temp.c_str());
    conn->xerr = kept;
    return rc;
}

int featureColumns(_DB_ConnectionRecord* conn, const WCHAR* owner, const WCHAR* table,
                   std::vector<std::u16string>* names, std::vector<int>* types) {
    DB_COLUMN_PARAMS* columns = nullptr;
    int count = 0;
    int rc = db_oci_describe_all_columns(conn, owner, table, &columns, &count);
    if (rc != 0)
        return rc;
    for (int i = 0; i < count; ++i) {
        names->push_back(columns[i].name);
        types->push_back(columns[i].type);
    }
    std::free(columns);
    return 0;
}

// The feature table rebuilt with its points in the new kind and renamed
// in place of the old one.
int convertFeatures(_DB_ConnectionRecord* conn, const _ZE_LayerRecord* layer, ULONG source) {
    // The copy goes from binary storage only: the old table is never
    // dropped before its rows are in the new one.
    if (source != kStorageBinary)
        return ZE_BAD_STORAGE;
    const int id = static_cast<int>(layer->layer_id);
    const std::u16string old_table = sqlf("%U.F%d", layer->owner, id);
    const std::u16string new_table = sqlf("%U.F%d__BC", layer->owner, id);
    int rc = once(conn, sqlf("CREATE TABLE %U (fid INTEGER NOT NULL, numofpts INTEGER NOT NULL, "
                             "entity SMALLINT NOT NULL, eminx FLOAT(64) NOT NULL, eminy FLOAT(64) "
                             "NOT NULL, emaxx FLOAT(64) NOT NULL, emaxy FLOAT(64) NOT NULL, eminz "
                             "FLOAT(64) NULL, emaxz FLOAT(64) NULL, min_measure FLOAT(64) NULL, "
                             "max_measure FLOAT(64) NULL, area FLOAT(64) NOT NULL, len FLOAT(64) "
                             "NOT NULL, points BLOB)",
                             new_table.c_str()));
    if (rc != 0) {
        ZES_print_zelerr(conn->error_log, 0, "S_create_new_feature_table(%U) Error(%d).\n",
                         new_table.c_str(), rc);
        return ZE_DBMS_ERROR;
    }
    int32_t low = 0, high = 0;
    rc = dbadm::queryInt(conn, sqlf("SELECT MIN(FID) FROM %U WHERE FID > 0", old_table.c_str()),
                         &low);
    if (rc == 0)
        rc = dbadm::queryInt(conn, sqlf("SELECT MAX(FID) FROM %U WHERE FID > 0", old_table.c_str()),
                             &high);
    const char* list = "fid,numofpts,entity,eminx,eminy,emaxx,emaxy,eminz,emaxz,min_measure,"
                       "max_measure,area,len";
    for (int64_t from = low; rc == 0 && high > 0 && from <= high;) {
        // Ranges end at each hundred: 1-100, 101-200, ...
        const int64_t to = ((from - 1) / kFeatureRange + 1) * kFeatureRange;
        rc = once(conn, sqlf("INSERT INTO %U (%s,points) (SELECT %s,TO_LOB(points) FROM %U WHERE "
                             "fid >= %d and fid <= %d)",
                             new_table.c_str(), list, list, old_table.c_str(),
                             static_cast<int>(from), static_cast<int>(to)));
        from = to + 1;
    }
    if (rc == 1403)
        rc = 0;
    if (rc != 0) {
        ZES_print_zelerr(conn->error_log, 0,
                         "S_convert_binary_features::Error inserting features (%d)\n", rc);
        ZE_ERRORW kept = conn->xerr;
        DB_table_drop(conn, new_table.c_str());
        conn->xerr = kept;
        return rc;
    }
    if (db_transaction_commit(conn) != 0)
        return ZE_DBMS_ERROR;
    rc = db_drop_primary_constraint(conn, layer->layer_id);
    if (rc != 0)
        return rc;
    rc = DB_table_drop(conn, old_table.c_str());
    if (rc != 0) {
        db_transaction_rollback(conn);
        ZE_ERRORW kept = conn->xerr;
        DB_table_drop(conn, new_table.c_str());
        conn->xerr = kept;
        ZES_print_zelerr(conn->error_log, 0,
                         "S_convert_binary_feature::Error dropping existing feature table (%U) "
                         "(%d)\n",
                         old_table.c_str(), rc);
        return rc;
    }
    rc = once(conn, sqlf("ALTER TABLE %U RENAME TO F%d", new_table.c_str(), id));
    if (rc != 0) {
        ZES_print_zelerr(conn->error_log, 0,
                         "S_convert_binary_features::Error renaming new feature table (%d)\n", rc);
        return rc;
    }
    rc = DB_layer_enable_feat_indices(conn, layer->layer_id);
    if (rc != 0)
        ZES_print_zelerr(conn->error_log, 0,
                         "S_convert_binary_features::Error creating new feature table indices "
                         "(%d)\n",
                         rc);
    return rc;
}

} // namespace

int db_convert_binary_table(_DB_ConnectionRecord* conn, const WCHAR* owner, const WCHAR* table,
                            int type, int* converted) {
    if (!conn || !owner || !table || !converted)
        return ZE_INVALID_POINTER;
    try {
        std::vector<std::u16string> names;
        std::vector<int> types;
        int rc = featureColumns(conn, owner, table, &names, &types);
        if (rc != 0)
            return rc;
        for (size_t i = 0; i < names.size(); ++i) {
            if (types[i] != type)
                continue;
            rc = convertColumn(conn, owner, table, names[i].c_str(), type);
            if (rc != 0)
                return rc;
            *converted = 1;
        }
        return 0;
    } catch (const std::bad_alloc&) {
        return ZE_OUT_OF_SVMEM;
    }
}

namespace {

int convertTables(_DB_ConnectionRecord* conn, const WCHAR* owner, const WCHAR* table, int type,
                  const _ZE_Registration& reg, int* converted) {
    int rc = db_convert_binary_table(conn, owner, table, type, converted);
    if (rc == 0 && (reg.flags & kRegMultiversion) != 0) {
        WCHAR adds[DB_NAME_OUT_UNITS] = {0};
        db_make_adds_table_name(reg.id, nullptr, adds);
        int adds_converted = 0;
        rc = db_convert_binary_table(conn, owner, adds, type, &adds_converted);
    }
    return rc;
}

} // namespace

int DB_convert_binary_layer(_DB_ConnectionRecord* conn, const _ZE_LayerRecord* layer, int direction,
                            ULONG* new_storage, _ZE_Registration registration,
                            int* attributes_converted, int* features_converted) {
    if (!conn || !layer || !new_storage || !attributes_converted || !features_converted)
        return ZE_INVALID_POINTER;
    const int type = direction == 1 ? kOciLongRaw : kOciBlob;
    const ULONG source = direction == 1 ? kStorageBinary : kStorageLob;
    *new_storage = direction == 1 ? kStorageLob : kStorageBinary;
    db_clear_zel_error(conn);
    int rc =
        convertTables(conn, layer->owner, layer->table, type, registration, attributes_converted);
    if (rc != 0)
        return rc;
    if ((layer->eflags & source) != 0) {
        rc = convertFeatures(conn, layer, source);
        if (rc != 0)
            return rc;
        *features_converted = 1;
    }
    if (!*attributes_converted && !*features_converted)
        return ZE_NOTHING_TO_CONVERT;
    return 0;
}

int DB_convert_binary_table(_DB_ConnectionRecord* conn, const WCHAR*, int direction,
                            _ZE_Registration registration) {
    if (!conn)
        return ZE_INVALID_POINTER;
    db_clear_zel_error(conn);
    int converted = 0;
    return convertTables(conn, registration.owner, registration.table,
                         direction == 1 ? kOciLongRaw : kOciBlob, registration, &converted);
}
