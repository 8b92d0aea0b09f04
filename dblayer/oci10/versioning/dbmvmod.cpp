// Modified-table tracking: MVTABLES_MODIFIED read into bit sets over
// registration ids.
#include "dbmvmod.h"

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "dbconn.h"
#include "dberror.h"
#include "dbinstance_io.h"
#include "dbinstance_steps.h"
#include "dbobject.h"
#include "dboci.h"
#include "dbs_state_block.h"
#include "dbutil.h"
#include "zelerrlog.h"
#include "zelerror.h"
#include "zelutil.h"
#include "zelwstr.h"

using oradrv::ext::INT;
using oradrv::ext::VNU;

namespace {

enum { kBatch = 100, kMvmodNumberBytes = 24 };

// The registrations of the rows fetched so far into the bit set.
struct Rows {
    int32_t ids[kBatch];
    int16_t ind[kBatch];
};

void setBits(ZES_BITMAP* bitmap, const Rows& rows, int32_t fresh) {
    for (int32_t i = 0; i < fresh && i < kBatch; ++i) {
        if (rows.ind[i] == -1 || rows.ids[i] <= 0)
            continue;
        if (rows.ids[i] - 1 < ZES_Bitmap_MaxBits(bitmap))
            ZES_Bitmap_Set(bitmap, rows.ids[i] - 1, 1);
    }
}

int defineRows(DB_SDA_DEF* sda, Rows* rows) {
    return db_sda_define_array_by_pos(sda, 1, rows->ids, sizeof rows->ids[0], INT, rows->ind,
                                      nullptr, sizeof rows->ids[0], nullptr);
}

// Executes the statement and fetches its rows 100 at a time into the bit
// set: 0, or -51 with the DBMS error recorded.
int fetchInto(_DB_ConnectionRecord* conn, DB_SDA_DEF* sda, Rows* rows, ZES_BITMAP* bitmap) {
    int32_t before = 0;
    for (bool first = true;; first = false) {
        const int rc = first ? db_sda_execute_and_fetch(sda, kBatch) : db_sda_fetch(sda, kBatch);
        if (rc != 0 && rc != 1403) {
            dberr(conn, db_sda_oci_error(sda));
            return ZE_DBMS_ERROR;
        }
        const int32_t total = db_sda_get_rpc(sda);
        setBits(bitmap, *rows, total - before);
        before = total;
        if (rc == 1403)
            return 0;
    }
}

std::u16string selectIn(_DB_ConnectionRecord* conn, const WCHAR* subquery) {
    // "... WHERE state_id" completed by " IN (subquery)".
    std::u16string sql = dbsstate::withOwner(
        conn, "SELECT registration_id FROM %U.mvtables_modified WHERE state_id");
    sql += u" IN (";
    sql += subquery;
    sql += u")";
    return sql;
}

// The buffer of the kept list-subquery statement.
struct SubqueryBuffer {
    Rows rows;
    unsigned char lineage_name[kMvmodNumberBytes];
    unsigned char state_id[kMvmodNumberBytes];
    unsigned char start_id[kMvmodNumberBytes];
};

void freeText(_DB_ConnectionRecord*, void* owned) {
    std::free(owned);
}

// The buffer of the kept id-list statement, and the collection it binds.
struct IdBuffer {
    Rows rows;
    int16_t object_ind;
};

void freeCollection(_DB_ConnectionRecord* conn, void* owned) {
    db_oci_free_object(conn, owned);
}

} // namespace

int S_state_list_get_mod_mvtables_by_logfile_sq(_DB_ConnectionRecord* conn, const WCHAR*,
                                                const _DB_ListSubquery* subquery,
                                                ZES_BITMAP* bitmap) {
    if (conn == nullptr || subquery == nullptr || subquery->sql == nullptr || bitmap == nullptr)
        return ZE_INVALID_POINTER;
    DB_instance_clear_xerr(conn);
    CachedStatementSlot* slot = &conn->cache.fixed[DB_CUR_GET_MOD_MVTABLES_BY_LOGFILE_SCAN];
    // The statement kept is that of one subquery text: another text
    // prepares the statement again (its values alone would select the rows
    // of the first text's subquery).
    if (slot->in_use && (slot->owned == nullptr ||
                         ZES_wstrcmp(static_cast<const WCHAR*>(slot->owned), subquery->sql) != 0))
        dbsstate::keptStatementDone(conn, DB_CUR_GET_MOD_MVTABLES_BY_LOGFILE_SCAN, true);
    std::u16string sql;
    try {
        sql = selectIn(conn, subquery->sql);
    } catch (const std::bad_alloc&) {
        return ZE_OUT_OF_SVMEM;
    }
    void* memory = nullptr;
    int rc = dbsstate::keptStatement(
        conn, DB_CUR_GET_MOD_MVTABLES_BY_LOGFILE_SCAN, sql, sizeof(SubqueryBuffer), 3, 1,
        [](DB_SDA_DEF* sda, void* room, const void*) {
            auto* b = static_cast<SubqueryBuffer*>(room);
            int r = db_sda_bind_by_name(sda, ":lineage_name", b->lineage_name, kMvmodNumberBytes,
                                        VNU, nullptr, nullptr);
            if (r == 0)
                r = db_sda_bind_by_name(sda, ":state_id", b->state_id, kMvmodNumberBytes, VNU,
                                        nullptr, nullptr);
            if (r == 0)
                r = db_sda_bind_by_name(sda, ":start_id", b->start_id, kMvmodNumberBytes, VNU,
                                        nullptr, nullptr);
            return r;
        },
        nullptr, &memory);
    if (rc != 0) {
        if (rc != ZE_OUT_OF_SVMEM && conn->error_log != nullptr)
            ZES_print_zelerr(conn->error_log, 0,
                             "S_state_list_get_mod_mvtables_by_logfile_sq OCI parse error "
                             "(%d).\n",
                             rc);
        return rc;
    }
    if (slot->owned == nullptr) {
        slot->owned = ZES_wstrdup(subquery->sql);
        if (slot->owned == nullptr) {
            dbsstate::keptStatementDone(conn, DB_CUR_GET_MOD_MVTABLES_BY_LOGFILE_SCAN, true);
            return ZE_OUT_OF_SVMEM;
        }
        slot->owned_free = freeText;
    }
    auto* b = static_cast<SubqueryBuffer*>(memory);
    DB_SDA_DEF* sda = &slot->sda;
    if (defineRows(sda, &b->rows) != 0) {
        rc = ZE_DBMS_ERROR;
        dberr(conn, db_sda_oci_error(sda));
        dbsstate::keptStatementDone(conn, DB_CUR_GET_MOD_MVTABLES_BY_LOGFILE_SCAN, true);
        return rc;
    }
    std::memset(b->lineage_name, 0, kMvmodNumberBytes);
    std::memset(b->state_id, 0, kMvmodNumberBytes);
    std::memset(b->start_id, 0, kMvmodNumberBytes);
    db_int64_to_varnumber(subquery->lineage_name, b->lineage_name);
    db_int64_to_varnumber(subquery->state_id, b->state_id);
    db_int64_to_varnumber(subquery->start_id, b->start_id);
    rc = fetchInto(conn, sda, &b->rows, bitmap);
    dbsstate::keptStatementDone(conn, DB_CUR_GET_MOD_MVTABLES_BY_LOGFILE_SCAN, rc != 0);
    return rc;
}

int S_state_list_get_mod_mvtables_by_logfile(_DB_ConnectionRecord* conn, const WCHAR*,
                                             const WCHAR* subquery, ZES_BITMAP* bitmap) {
    if (conn == nullptr || subquery == nullptr || bitmap == nullptr)
        return ZE_INVALID_POINTER;
    DB_instance_clear_xerr(conn);
    std::u16string sql;
    try {
        sql = selectIn(conn, subquery);
    } catch (const std::bad_alloc&) {
        return ZE_OUT_OF_SVMEM;
    }
    dbsstate::Stmt st(conn);
    st.sda.ndfn_cols = 1;
    int rc = db_sda_prepare_stmt(&st.sda, sql.c_str());
    if (rc != 0)
        return rc;
    Rows rows;
    if (defineRows(&st.sda, &rows) != 0) {
        dberr(conn, db_sda_oci_error(&st.sda));
        return ZE_DBMS_ERROR;
    }
    return fetchInto(conn, &st.sda, &rows, bitmap);
}

int S_state_list_get_mod_mvtables_by_id(_DB_ConnectionRecord* conn, const WCHAR*,
                                        const WCHAR* state_list, ZES_BITMAP* bitmap) {
    if (conn == nullptr || state_list == nullptr || bitmap == nullptr)
        return ZE_INVALID_POINTER;
    DB_instance_clear_xerr(conn);
    // The list in 8-bit characters, split at its commas.
    const int units = static_cast<int>(ZES_wstrlen(state_list));
    char* text = static_cast<char*>(std::malloc(static_cast<size_t>(units) * 3 + 1));
    if (text == nullptr)
        return ZE_OUT_OF_SVMEM;
    int bytes = 0;
    if (ZES_wstrtoUTF8(text, units * 3 + 1, state_list, units, &bytes) != 0) {
        std::free(text);
        return ZE_INVALID_PARAM_VALUE;
    }
    text[bytes] = 0;
    int count = 0;
    int64_t* ids = nullptr;
    char** names = nullptr;
    int rc = db_gen_int64_bind_array(text, &count, &ids, &names);
    std::free(text);
    if (rc != 0)
        return rc;
    struct Ids {
        int64_t* ids;
        char** names;
        int count;
        ~Ids() { db_free_int64_bind_array(ids, names, count); }
    } held{ids, names, count};

    CachedStatementSlot* slot = &conn->cache.fixed[DB_CUR_GET_MOD_MVTABLES_SCAN];
    const std::u16string sql = dbsstate::withOwner(
        conn, "SELECT /*+ FIRST_ROWS */ registration_id FROM %U.mvtables_modified WHERE state_id "
              "IN (select t.column_value from table (CAST (:numtab as %U.zelnumtab)) t)");
    void* memory = nullptr;
    rc = dbsstate::keptStatement(
        conn, DB_CUR_GET_MOD_MVTABLES_SCAN, sql, sizeof(IdBuffer), 1, 1,
        [](DB_SDA_DEF* sda, void* room, const void*) {
            return defineRows(sda, &static_cast<IdBuffer*>(room)->rows);
        },
        nullptr, &memory);
    if (rc != 0) {
        if (conn->error_log != nullptr)
            ZES_print_zelerr(conn->error_log, 1,
                             "DB_state_list_get_modified_mvtables Error preparing sql statment: "
                             "%U\n\n",
                             sql.c_str());
        return rc < 0 ? rc : ZE_DBMS_ERROR;
    }
    auto* b = static_cast<IdBuffer*>(memory);
    DB_SDA_DEF* sda = &slot->sda;
    auto failed = [&](int code) {
        dbsstate::keptStatementDone(conn, DB_CUR_GET_MOD_MVTABLES_SCAN, true);
        return code;
    };
    if (conn->numtab_tdo == nullptr)
        db_instance_get_numtab_type(conn);
    if (conn->numtab_tdo == nullptr)
        return failed(ZE_DBMS_ERROR);
    if (slot->owned == nullptr) {
        void* object = nullptr;
        if ((rc = db_oci_new_object(conn, conn->numtab_tdo, OCI_TYPECODE_VARRAY, &object)) != 0)
            return failed(rc);
        slot->owned = object;
        slot->owned_free = freeCollection;
    }
    auto* collection = static_cast<OCIColl*>(slot->owned);
    if ((rc = db_oci_trim_elements(conn, collection)) != 0)
        return failed(rc);
    for (int i = 0; i < count; ++i) {
        OCINumber n;
        if ((rc = db_oci_NUMBER_from_int64(conn, ids[i], OCI_NUMBER_SIGNED, &n)) != 0 ||
            (rc = db_oci_append_column_to_type(conn, &n, collection)) != 0)
            return failed(rc);
    }
    b->object_ind = OCI_IND_NOTNULL;
    void* ind = &b->object_ind;
    if (db_sda_bind_object_by_name(sda, ":numtab", conn->numtab_tdo, &slot->owned, 108, &ind) !=
        0) {
        dberr(conn, db_sda_oci_error(sda));
        return failed(ZE_DBMS_ERROR);
    }
    rc = fetchInto(conn, sda, &b->rows, bitmap);
    dbsstate::keptStatementDone(conn, DB_CUR_GET_MOD_MVTABLES_SCAN, rc != 0);
    return rc;
}

int DB_state_list_get_modified_mvtables(_DB_ConnectionRecord* conn, const WCHAR* unused,
                                        const WCHAR* state_list, const _DB_ListSubquery* subquery,
                                        ZES_BITMAP* bitmap) {
    if (conn == nullptr || bitmap == nullptr)
        return ZE_INVALID_POINTER;
    if (subquery != nullptr)
        return S_state_list_get_mod_mvtables_by_logfile_sq(conn, unused, subquery, bitmap);
    if (state_list == nullptr)
        return ZE_FAILURE;
    if (ZES_wstrstr(state_list, u"SELECT") != nullptr)
        return S_state_list_get_mod_mvtables_by_logfile(conn, unused, state_list, bitmap);
    return S_state_list_get_mod_mvtables_by_id(conn, unused, state_list, bitmap);
}

int DB_state_list_unflag_modified_mvtables(_DB_ConnectionRecord*, const WCHAR*, const WCHAR*) {
    return 0;
}
