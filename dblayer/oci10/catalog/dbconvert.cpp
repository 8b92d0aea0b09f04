// Conversion of long binary storage. See dbconvert.h.
#include "dbconvert.h"

#include <string>
#include <vector>

#include "dbadm_util.h"
#include "dbconn.h"
#include "dberror.h"
#include "dbget_layer.h"
#include "dblayer_io.h"
#include "dbname.h"
#include "dboci.h"
#include "dbregistry_imv.h"
#include "dbregistry_io.h"
#include "dbs_registry.h"
#include "dbs_state_block.h"
#include "dbtrans_io.h"
#include "zelerrlog.h"
#include "zelerror.h"
#include "zellayer.h"
#include "zelwstr.h"

using dbadm::sqlf;

namespace {

// These are Oracle's own type codes, the same values as DB_ORA_LONG_RAW and DB_ORA_BLOB. In this
// file they name the type to convert from, and the two name helpers treat every value other than
// kLongRaw as BLOB.
enum : LONG { kLongRaw = 24, kBlob = 113 };
constexpr int kConvertNameUnits = 64;

// The spelling must match DATA_TYPE in ALL_TAB_COLUMNS exactly, because it is compared there as
// text. cvOtherTypeName gives the target type for the ALTER statements.
const char* cvTypeName(LONG type) {
    return type == kLongRaw ? "LONG RAW" : "BLOB";
}

const char* cvOtherTypeName(LONG type) {
    return type == kLongRaw ? "BLOB" : "LONG RAW";
}

// The columns of owner.table whose type is type, from the dictionary.
int cvColumnsOfType(_DB_ConnectionRecord* conn, const WCHAR* owner, const WCHAR* table, LONG type,
                    std::vector<std::u16string>* out) {
    // Only the type name is formatted into the text, and it is one of two fixed strings. Owner and
    // table are bound, so they need no quoting, but they must have the dictionary's own letter
    // case to match.
    const std::u16string sql = sqlf("SELECT column_name FROM ALL_TAB_COLUMNS WHERE owner = :own "
                                    "AND table_name = :tab AND data_type = '%s' ORDER BY column_id",
                                    cvTypeName(type));
    dbsstate::Stmt st(conn);
    st.sda.nbnd_cols = 2;
    st.sda.ndfn_cols = 1;
    WCHAR own[kConvertNameUnits] = {0}, tab[DB_TABLE_UNITS + 1] = {0},
          name[kConvertNameUnits] = {0};
    ZES_wstrncpy(own, owner, kConvertNameUnits - 1);
    ZES_wstrncpy(tab, table, DB_TABLE_UNITS);
    int16_t ind = 0;
    int rc = db_sda_prepare_stmt(&st.sda, sql.c_str());
    if (rc == 0)
        rc = db_sda_bind_by_name(&st.sda, ":own", own, sizeof own, oradrv::ext::STR, nullptr,
                                 nullptr);
    if (rc == 0)
        rc = db_sda_bind_by_name(&st.sda, ":tab", tab, sizeof tab, oradrv::ext::STR, nullptr,
                                 nullptr);
    if (rc == 0)
        rc = db_sda_define_by_pos(&st.sda, 1, name, sizeof name, oradrv::ext::STR, &ind, nullptr,
                                  nullptr);
    for (bool first = true; rc == 0; first = false) {
        // The buffer is cleared before each fetch so that a row without a name cannot repeat the
        // previous one.
        std::char_traits<WCHAR>::assign(name, kConvertNameUnits, 0);
        const int f = first ? db_sda_execute_and_fetch(&st.sda, 1) : db_sda_fetch(&st.sda, 1);
        // 1403 is Oracle's "no data found", the normal end of the rows. On the first pass it means
        // that no column has this type, and the list stays empty with result 0.
        if (f == 1403)
            return 0;
        if (f != 0) {
            rc = f;
            break;
        }
        if (ind != -1 && name[0] != 0)
            out->push_back(name);
    }
    // Only failures get here, since the loop returns by itself at the end of the rows. The Oracle
    // error goes to the connection and the caller sees just ZE_DBMS_ERROR.
    dberr(conn, db_sda_oci_error(&st.sda));
    return ZE_DBMS_ERROR;
}

// One statement of the conversion; a failure is logged and recorded.
int cvStatement(_DB_ConnectionRecord* conn, const std::u16string& sql) {
    const int rc = db_execute_ddlsql(conn, sql.c_str(), 0, DB_EXEC_DEFAULT);
    if (rc == 0)
        return 0;
    ZES_print_zelerr(conn->error_log, 0, "Error converting binary storage (%d): %U\n", rc,
                     sql.c_str());
    // Negative codes are engine codes and pass through. A positive one becomes ZE_DBMS_ERROR, so
    // callers see 0 or an engine code, while the log keeps the original number.
    return rc < 0 ? rc : static_cast<int>(ZE_DBMS_ERROR);
}

// Inside a user's transaction no commit is made here and the result is 0, which leaves the commit
// to whoever opened it.
int cvCommit(_DB_ConnectionRecord* conn) {
    return conn->user_transaction || db_transaction_commit(conn) == 0
               ? 0
               : static_cast<int>(ZE_DBMS_ERROR);
}

// The business table's columns and those of a multiversion table's adds
// table.
int cvAttributes(_DB_ConnectionRecord* conn, const ZE_REGINFO* reg, LONG type, LONG* converted) {
    int rc = db_convert_binary_table(conn, reg->owner, reg->table, type, converted);
    if (rc == 0 && (reg->flags & DB_REG_MULTIVERSION) != 0) {
        LONG adds = 0;
        // The adds table is named after the registration id, for example A42 for id 42. Its
        // outcome flag stays local, so *converted reports on the business table alone.
        const std::u16string a = sqlf("A%d", static_cast<int>(reg->id));
        rc = db_convert_binary_table(conn, reg->owner, a.c_str(), type, &adds);
    }
    return rc;
}

// The conversion of a table with a multiversion view: the view goes first,
// since a column it selects cannot change its type under it, and is made
// again over the converted columns, also when the conversion failed part-way
// (the columns converted so far stay converted). The conversion's failure
// comes first, then the view's; the drop's result is not used.
template <typename Convert>
int cvAroundView(_DB_ConnectionRecord* conn, const ZE_REGINFO* reg, Convert convert) {
    if ((reg->flags & DB_REG_IS_VIEW) == 0)
        return convert();
    DB_registered_table_delete_imv_view(conn, reg);
    // The drop may have recorded an error. Clearing it keeps that from being taken for a failure
    // of the conversion.
    db_clear_zel_error(conn);
    int rc = convert();
    // Making the view again can overwrite the connection's error record, so the conversion's
    // record is copied first and put back below if the conversion failed.
    const ZE_ERRORW failure = conn->xerr;
    int made = DB_registered_table_create_imv_view(conn, reg);
    if (made == 0)
        made = cvCommit(conn);
    if (rc != 0) {
        conn->xerr = failure;
        return rc;
    }
    return made;
}

} // namespace

// *converted is only ever set to 1, never reset, so the caller must set it to 0 beforehand. It can
// be 1 together with a failure code when an earlier column was already changed.
int db_convert_binary_table(_DB_ConnectionRecord* conn, const WCHAR* owner, const WCHAR* table,
                            LONG type, LONG* converted) {
    if (!conn || !owner || !table || !converted)
        return ZE_INVALID_POINTER;
    try {
        std::vector<std::u16string> columns;
        int rc = cvColumnsOfType(conn, owner, table, type, &columns);
        if (rc != 0)
            return rc;
        for (const std::u16string& c : columns) {
            // Each column has its own statement and commit. After a failure part-way, a second run
            // finds only the columns still of the old type, because the list is chosen by current
            // type.
            rc = cvStatement(conn, sqlf("ALTER TABLE %U.%U MODIFY (%U %s)", owner, table, c.c_str(),
                                        cvOtherTypeName(type)));
            if (rc == 0)
                rc = cvCommit(conn);
            if (rc != 0)
                return rc;
            *converted = 1;
        }
        return 0;
    } catch (const std::bad_alloc&) {
        return ZE_OUT_OF_SVMEM;
    }
}

// The name argument is ignored; owner and table come from the registration. Any direction other
// than DB_CONVERT_TO_LOB converts to LONG RAW. Finding nothing to convert counts as success here,
// unlike in DB_convert_binary_layer.
int DB_convert_binary_table(_DB_ConnectionRecord* conn, const WCHAR*, LONG direction,
                            const ZE_REGINFO* registration) {
    if (!conn || !registration)
        return ZE_INVALID_POINTER;
    db_clear_zel_error(conn);
    LONG converted = 0;
    try {
        return cvAroundView(conn, registration, [&] {
            return cvAttributes(conn, registration,
                                direction == DB_CONVERT_TO_LOB ? kLongRaw : kBlob, &converted);
        });
    } catch (const std::bad_alloc&) {
        return ZE_OUT_OF_SVMEM;
    }
}

int DB_convert_binary_layer(_DB_ConnectionRecord* conn, const _ZE_LayerRecord* layer,
                            LONG direction, LONG* new_storage, const ZE_REGINFO* registration,
                            LONG* attributes, LONG* features) {
    if (!conn || !layer || !new_storage || !registration || !attributes || !features)
        return ZE_INVALID_POINTER;
    db_clear_zel_error(conn);
    const bool to_lob = direction == DB_CONVERT_TO_LOB;
    const LONG type = to_lob ? kLongRaw : kBlob;
    // *new_storage is set before any work is done, so it holds the target format even when the
    // conversion fails and must be read together with the result.
    const ULONG source = to_lob ? DB_LAYER_STORAGE_BINARY : DB_LAYER_STORAGE_BLOB;
    *new_storage = static_cast<LONG>(to_lob ? DB_LAYER_STORAGE_BLOB : DB_LAYER_STORAGE_BINARY);
    try {
        const int rc = cvAroundView(conn, registration, [&] {
            int done = cvAttributes(conn, registration, type, attributes);
            // The feature table is altered only if the attributes succeeded and the layer's flags
            // show the source format.
            if (done != 0 || (layer->eflags & source) == 0)
                return done;
            WCHAR f[DB_TABLE_UNITS * 2] = {0};
            done = db_make_feature_table_name(conn, layer->layer_id, f, DB_TABLE_UNITS * 2);
            if (done == 0)
                done = cvStatement(
                    conn, sqlf("ALTER TABLE %U MODIFY (points %s)", f, cvOtherTypeName(type)));
            if (done == 0)
                done = cvCommit(conn);
            if (done == 0)
                *features = 1;
            return done;
        });
        if (rc != 0)
            return rc;
        // This test needs both flags to be 0 on entry. Example: converting to LOB a layer already
        // stored as BLOB, with no LONG RAW columns, leaves both at 0 and gives
        // DB_CONVERT_NOTHING_FOUND.
        return *attributes == 0 && *features == 0 ? static_cast<int>(DB_CONVERT_NOTHING_FOUND) : 0;
    } catch (const std::bad_alloc&) {
        return ZE_OUT_OF_SVMEM;
    }
}
