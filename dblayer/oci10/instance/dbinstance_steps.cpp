/*
 * Carries out the steps of an instance's open and close that belong to other parts of the layer,
 * with results and failures left in the connection record. Most steps pass one call on. The two
 * that query the database follow one path: build the SQL, prepare a statement, define its output
 * buffers, execute with a first fetch and free the statement on each way out. Oracle's 1403 (no
 * row) is kept apart from real failures, which mostly become -51.
 */
#include "dbinstance_steps.h"

#include <cstdlib>
#include <string>

#include "dbdesc_cache.h"
#include "dbinstance_io.h"
#include "dbinstance_list.h"
#include "dblayer_cache.h"
#include "dblayer_config.h"
#include "dbobject.h"
#include "dbs_upgrade.h"
#include "dbsdo_discover.h"
#include "dbsession_trace.h"
#include "dbsetup_tables.h"
#include "dbstate_read.h"
#include "sql_string.h"
#include "zelerrlog.h"
#include "zelwstr.h"

int db_instance_start_describe_cache(_DB_ConnectionRecord* conn) {
    return db_describe_cache_open(conn);
}

// The 16 units beyond the owner's room cover the dot, the nine letters of ZELNumTab and the
// terminator. The record's descriptor changes only when the lookup succeeds; otherwise it keeps
// its earlier value.
void db_instance_get_numtab_type(_DB_ConnectionRecord* conn) {
    WCHAR name[DB_NAME_UNITS + 16];
    ZES_wsprintf(name, "%U.%s", conn->instance_owner, "ZELNumTab");
    OCIType* tdo = nullptr;
    if (db_oci_get_tdo(conn, name, &tdo) == 0)
        conn->numtab_tdo = tdo;
}

int db_instance_start_session_trace(_DB_ConnectionRecord* conn, int level) {
    return db_session_trace_init(&conn, level);
}

// Steps over the 14 characters of the constant's name, then over whatever is not a digit, and
// reads the number. A text with "C_Type_Release constant number := 1007;" gives 1007. Null text, a
// missing name or a name without digits after it gives 0.
int32_t db_stgeom_type_release_of(const WCHAR* text) {
    const WCHAR* at = text != nullptr ? ZES_wstrstr(text, u"C_Type_Release") : nullptr;
    int32_t release = 0;
    if (at) {
        at += 14;
        while (*at && (*at < u'0' || *at > u'9'))
            ++at;
        // The bound is tested before each digit, so at most nine significant digits are taken and
        // the result stays at or below 999999999, within int32.
        while (*at >= u'0' && *at <= u'9' && release < 100000000)
            release = release * 10 + (*at++ - u'0');
    }
    return release;
}

// Clears owner and release first, so each failing return leaves them empty instead of showing
// values from an earlier read. They are filled only after a row has been fetched.
int db_instance_read_stgeom_release(_DB_ConnectionRecord* conn) {
    conn->stgeom_owner[0] = 0;
    conn->stgeom_type_release = 0;
    WCHAR sql[256];
    // The two "%" arguments put literal percent signs into the LIKE pattern, as a bare one in the
    // format would be read as a conversion.
    ZES_wsprintf(sql,
                 "select owner,text from ALL_TYPE_VERSIONS where type_name = upper(:type_name) "
                 "and text like '%sC_Type_Release%s'",
                 "%", "%");
    DB_SDA_DEF sda;
    db_sda_init(conn, &sda);
    sda.nbnd_cols = 1;
    sda.ndfn_cols = 2;
    int rc = db_sda_prepare_stmt(&sda, sql);
    if (rc != 0) {
        db_sda_free(&sda);
        return -51;
    }
    WCHAR type_name[] = u"ST_GEOMETRY";
    // The length is given in bytes without the terminator: 11 characters make 22. The bind takes
    // this length, so the zero unit in the buffer is not part of the compared value.
    uint16_t typeLen = static_cast<uint16_t>(ZES_wstrlen(type_name) * sizeof(WCHAR));
    WCHAR owner[DB_NAME_UNITS + 1] = {};
    WCHAR text[1024] = {};
    int16_t ownerInd = 0, textInd = 0;
    rc = db_sda_bind_by_name(&sda, ":type_name", type_name, sizeof type_name, oradrv::ext::CHR,
                             nullptr, &typeLen);
    if (rc == 0)
        rc = db_sda_define_by_pos(&sda, 1, owner, sizeof owner, oradrv::ext::STR, &ownerInd,
                                  nullptr, nullptr);
    if (rc == 0)
        rc = db_sda_define_by_pos(&sda, 2, text, sizeof text, oradrv::ext::STR, &textInd, nullptr,
                                  nullptr);
    if (rc != 0) {
        dberr(conn, db_sda_oci_error(&sda));
        db_sda_free(&sda);
        return -51;
    }
    rc = db_sda_execute_and_fetch(&sda, 1);
    // The fetched values are in local buffers, so the statement can be freed before the result is
    // looked at, once for all outcomes.
    db_sda_free(&sda);
    if (rc == 1403)
        return -1015;
    if (rc != 0)
        return -51;
    ZES_wstrncpy(conn->stgeom_owner, owner, DB_NAME_UNITS);
    conn->stgeom_owner[DB_NAME_UNITS] = 0;
    // A text that yields no number gives release 0, which also falls under the limit below and
    // sets the old-type flag.
    const int32_t release = db_stgeom_type_release_of(text);
    conn->stgeom_type_release = release;
    // A type of release 1006 or older is too old to upgrade in place.
    if (release <= 1006)
        conn->install_flags |= DB_INSTALL_STGEOM_OLD;
    return 0;
}

void db_instance_free_owned(_DB_ConnectionRecord* conn) {
    db_catalog_free(conn);
    db_describe_cache_close(conn, conn->error_log);
    DB_instance_registry_free(conn);
    DB_instance_scan_free(conn);
    db_state_reads_free(conn);
    conn->numtab_tdo = nullptr; // the type table's, not freed
    db_free_SQLstring_pool(conn);
    db_dbtune_config_free(conn);
}

// Wraps the shared text of unregistered spatial columns in a count. The output is set to 0 before
// anything can fail, so the caller reads a defined number on every return.
int db_instance_count_unregistered_sdo_columns(_DB_ConnectionRecord* conn, int32_t* count) {
    *count = 0;
    // The spatial metadata of the database, less the columns of every
    // instance's LAYERS and the adds tables and views that carry the
    // engine's dimension names.
    std::u16string sql;
    int rc = db_sdo_unregistered_columns_text(conn, "count(*)", &sql);
    if (rc != 0)
        return rc;

    DB_SDA_DEF sda;
    db_sda_init(conn, &sda);
    sda.ndfn_cols = 1;
    rc = db_sda_prepare_stmt(&sda, sql.c_str());
    if (rc != 0) {
        db_sda_free(&sda);
        return rc;
    }
    int32_t value = 0;
    int16_t ind = 0;
    rc = db_sda_define_by_pos(&sda, 1, &value, 4, oradrv::ext::INT, &ind, nullptr, nullptr);
    if (rc != 0) {
        dberr(conn, db_sda_oci_error(&sda));
        db_sda_free(&sda);
        return -51;
    }
    rc = db_sda_execute_and_fetch(&sda, 1);
    // The status has to be copied before the statement is freed, because the test for 942 comes
    // after that.
    int32_t status = sda.status;
    db_sda_free(&sda);
    if (rc == 0) {
        *count = value;
        return 0;
    }
    // Without a row, or without the metadata view (942, table or view does not exist), there is
    // nothing to count: the recorded error is cleared and the 0 set at the start stands.
    if (rc == 1403 || status == 942) {
        DB_instance_clear_xerr(conn);
        return 0;
    }
    return -51;
}
