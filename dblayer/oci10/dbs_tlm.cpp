// Time-last-modified stamps of the catalogue tables.
#include "dbs_tlm.h"

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <new>

#include "dbconn.h"
#include "dberror.h"
#include "dbinstance_io.h"
#include "dbmisc_io.h"
#include "dbname.h"
#include "dboci.h"
#include "dbs_state_block.h"
#include "dbs_upgrade.h"
#include "zelerror.h"
#include "zelsys.h"
#include "zelwstr.h"

namespace {

enum { kRows = 7, kNameUnits = 32 };

const char16_t* const kNames[DB_TLM_COUNT] = {u"LAYERS", u"TABLE_REGISTRY", u"ZEL_XML_COLUMNS",
                                              u"RASTER_COLUMNS", u"ZEL_ARCHIVES"};

int32_t toSeconds(const uint8_t* date) {
    struct tm t;
    std::memset(&t, 0, sizeof t);
    db_dbms_to_zel_date(date, &t);
    t.tm_isdst = -1;
    return static_cast<int32_t>(std::mktime(&t));
}

} // namespace

int DBS_table_time_last_modified_get(_DB_ConnectionRecord* conn, int32_t* stamps_out) {
    if (stamps_out == nullptr)
        return ZE_INVALID_POINTER;
    try {
        dbsstate::Stmt st(conn);
        WCHAR names[kRows][kNameUnits + 1];
        uint8_t dates[kRows][7];
        int16_t name_ind[kRows], date_ind[kRows];
        std::memset(names, 0, sizeof names);
        std::memset(dates, 0, sizeof dates);
        st.sda.ndfn_cols = 2;
        std::u16string sql = dbsstate::withOwner(
            conn, "SELECT table_name, time_last_modified FROM   %U.zel_tables_modified ");
        int rc = db_sda_prepare_stmt(&st.sda, sql.c_str());
        if (rc == 0)
            rc = db_sda_define_array_by_pos(&st.sda, 1, names, sizeof names[0], oradrv::ext::STR,
                                            name_ind, nullptr, sizeof names[0], nullptr);
        if (rc == 0)
            rc = db_sda_define_array_by_pos(&st.sda, 2, dates, 7, oradrv::ext::DAT, date_ind,
                                            nullptr, 7, nullptr);
        if (rc != 0) {
            dberr(conn, db_sda_oci_error(&st.sda));
            return ZE_DBMS_ERROR;
        }
        for (int i = 0; i < DB_TLM_COUNT; ++i)
            stamps_out[i] = 0;
        // Every row is read, block by block: the table may hold rows of
        // other tables, and the rows come in no set order (an updated row
        // can come last).
        rc = db_sda_execute_and_fetch(&st.sda, kRows);
        if (rc == ZE_TABLE_NOEXIST)
            return 0; // no table: no stamps
        int32_t seen = 0;
        for (;;) {
            if (rc != 0 && rc != 1403) {
                // A failed execution is recorded already; a failed fetch is
                // the database's error.
                if (rc > 0) {
                    dberr(conn, db_sda_oci_error(&st.sda));
                    rc = ZE_DBMS_ERROR;
                }
                for (int i = 0; i < DB_TLM_COUNT; ++i)
                    stamps_out[i] = 0;
                return rc;
            }
            const int32_t got = db_sda_get_rpc(&st.sda) - seen;
            for (int32_t r = 0; r < got && r < kRows; ++r) {
                if (name_ind[r] == -1 || date_ind[r] == -1)
                    continue;
                for (int i = 0; i < DB_TLM_COUNT; ++i)
                    if (std::u16string(names[r]) == kNames[i])
                        stamps_out[i] = toSeconds(dates[r]);
            }
            seen += got;
            if (rc == 1403 || got < kRows)
                break;
            rc = db_sda_fetch(&st.sda, kRows);
        }
        return 0;
    } catch (const std::bad_alloc&) {
        return ZE_OUT_OF_SVMEM;
    }
}

int DBS_table_time_last_modified_set(_DB_ConnectionRecord* conn, const WCHAR* table, int32_t time) {
    if (table == nullptr)
        return ZE_INVALID_POINTER;
    WCHAR database[DB_NAME_OUT_UNITS], owner[DB_OWNER_UNITS + 1], name[DB_TABLE_UNITS + 1];
    int rc = DB_table_parse_name(conn, table, database, owner, name);
    if (rc != 0)
        return rc;
    if (DB_instance_user_is_zel_admin(conn, owner) != 1)
        return ZE_TABLE_NOEXIST;
    try {
        dbsstate::Stmt st(conn);
        dbsstate::PackageResult res;
        rc = dbsstate::prepareBlock(
            st,
            dbsstate::withOwner(
                conn, "DECLARE tlm %U.zel_util.tlm_record_t;BEGIN /* VelZEL plsql */ "
                      "tlm.table_name := :table_name; tlm.time_last_modified := "
                      ":time_last_modified; %U.zel_util.set_table_last_modified(tlm); :sql_code "
                      ":= %U.zel_util.ZE_SUCCESS; EXCEPTION WHEN OTHERS THEN :sql_code := "
                      "SQLCODE; :error_string := SQLERRM; END;"),
            2, &res);
        if (rc != 0)
            return rc;
        uint8_t date[7];
        struct tm t;
        std::memset(&t, 0, sizeof t);
        ZES_localtime(static_cast<time_t>(time), &t);
        db_zel_date_to_dbms(&t, date);
        rc = db_sda_bind_by_name(&st.sda, ":table_name", name, sizeof name, oradrv::ext::STR,
                                 nullptr, nullptr);
        if (rc == 0)
            rc = db_sda_bind_by_name(&st.sda, ":time_last_modified", date, 7, oradrv::ext::DAT,
                                     nullptr, nullptr);
        if (rc != 0) {
            dberr(conn, db_sda_oci_error(&st.sda));
            return ZE_DBMS_ERROR;
        }
        std::u16string message = u"Error executing PL/SQL block to set time last modified for " +
                                 std::u16string(name) + u".";
        return dbsstate::executeBlock(st, &res, message);
    } catch (const std::bad_alloc&) {
        return ZE_OUT_OF_SVMEM;
    }
}

// ---- Instance stamps -------------------------------------------------------------------

// One instance whose stamp this connection has seen.
struct DB_InstanceStamp {
    WCHAR instance[kNameUnits + 1];
    int32_t stamp;
    DB_InstanceStamp* next;
};

int DBS_instance_time_last_modified_set(_DB_ConnectionRecord* conn, const WCHAR* instance_name,
                                        int32_t time) {
    if (conn == nullptr || instance_name == nullptr)
        return ZE_INVALID_POINTER;
    try {
        dbsstate::Stmt st(conn);
        dbsstate::PackageResult res;
        // The instances table and the package of the master schema "ZEL".
        int rc = dbsstate::prepareBlock(
            st,
            dbsstate::W(
                "DECLARE PRAGMA AUTONOMOUS_TRANSACTION; CURSOR check_tlm_cursor "
                "(check_schema_name  IN  NVARCHAR2) IS SELECT time_last_modified FROM   "
                "ZEL.instances WHERE  instance_name = check_schema_name FOR UPDATE; "
                "passed_time_last_modified  DATE := :time_last_modified; "
                "found_time_last_modified   DATE; new_time_last_modified     DATE; "
                "passed_schema_name         NVARCHAR2(30) := :schema_name; a_second        "
                "           NUMBER := 1/(24 * 60 * 60); BEGIN /* VelZEL plsql */ OPEN "
                "check_tlm_cursor (passed_schema_name); FETCH check_tlm_cursor INTO "
                "found_time_last_modified; CLOSE check_tlm_cursor;IF passed_time_last_modified "
                "> found_time_last_modified THEN new_time_last_modified := "
                "passed_time_last_modified; ELSE new_time_last_modified := "
                "found_time_last_modified + a_second; END IF; UPDATE ZEL.instances SET    "
                "time_last_modified = new_time_last_modified WHERE  instance_name = "
                "passed_schema_name; COMMIT; :sql_code := ZEL.zel_util.ZE_SUCCESS; EXCEPTION "
                "WHEN OTHERS THEN :sql_code := SQLCODE; :error_string := SQLERRM; ROLLBACK; "
                "END;"),
            2, &res);
        if (rc != 0)
            return rc;
        uint8_t date[7];
        struct tm t;
        std::memset(&t, 0, sizeof t);
        ZES_localtime(static_cast<time_t>(time), &t);
        db_zel_date_to_dbms(&t, date);
        WCHAR name[kNameUnits + 1] = {0};
        ZES_wstrncpy(name, instance_name, kNameUnits);
        rc = db_sda_bind_by_name(&st.sda, ":time_last_modified", date, 7, oradrv::ext::DAT, nullptr,
                                 nullptr);
        if (rc == 0)
            rc = db_sda_bind_by_name(&st.sda, ":schema_name", name, sizeof name, oradrv::ext::STR,
                                     nullptr, nullptr);
        if (rc != 0) {
            dberr(conn, db_sda_oci_error(&st.sda));
            return ZE_DBMS_ERROR;
        }
        std::u16string message = u"Error executing PL/SQL block to set time last modified for " +
                                 std::u16string(name) + u".";
        return dbsstate::executeBlock(st, &res, message);
    } catch (const std::bad_alloc&) {
        return ZE_OUT_OF_SVMEM;
    }
}

namespace {

DB_InstanceStamp* findStamp(_DB_ConnectionRecord* conn, const WCHAR* instance) {
    for (DB_InstanceStamp* n = conn->instance_stamps; n != nullptr; n = n->next)
        if (ZES_wstrcasecmp(n->instance, instance) == 0)
            return n;
    return nullptr;
}

} // namespace

int DBS_instance_time_last_modified_refresh(_DB_ConnectionRecord* conn) {
    if (conn == nullptr)
        return ZE_INVALID_POINTER;
    enum { kFetch = 100 };
    try {
        dbsstate::Stmt st(conn);
        WCHAR names[kFetch][kNameUnits + 1];
        uint8_t dates[kFetch][7];
        int16_t name_ind[kFetch], date_ind[kFetch];
        std::memset(names, 0, sizeof names);
        std::memset(dates, 0, sizeof dates);
        st.sda.ndfn_cols = 2;
        // The owner's name is checked as an identifier by the open; it is
        // quoted as a literal here all the same.
        std::u16string owner;
        for (const WCHAR* p = conn->instance_owner; *p != 0; ++p) {
            if (*p == u'\'')
                owner.push_back(u'\'');
            owner.push_back(*p);
        }
        std::u16string sql =
            u"SELECT instance_name,time_last_modified FROM   ZEL.instances WHERE instance_name "
            u"<> '" +
            owner + u"'";
        int rc = db_sda_prepare_stmt(&st.sda, sql.c_str());
        if (rc == 0)
            rc = db_sda_define_array_by_pos(&st.sda, 1, names, sizeof names[0], oradrv::ext::STR,
                                            name_ind, nullptr, sizeof names[0], nullptr);
        if (rc == 0)
            rc = db_sda_define_array_by_pos(&st.sda, 2, dates, 7, oradrv::ext::DAT, date_ind,
                                            nullptr, 7, nullptr);
        if (rc != 0) {
            dberr(conn, db_sda_oci_error(&st.sda));
            return ZE_DBMS_ERROR;
        }
        rc = db_sda_execute_and_fetch(&st.sda, kFetch);
        int seen = 0;
        for (;;) {
            const int dbms = rc == 0 ? 0 : rc == 1403 ? 1403 : rc < 0 ? st.sda.status : rc;
            if (dbms != 0 && dbms != 1403) {
                if (dbms == 942)
                    return ZE_TABLE_NOEXIST;
                dberr(conn, db_sda_oci_error(&st.sda));
                return ZE_DBMS_ERROR;
            }
            int total = db_sda_get_rpc(&st.sda);
            for (int r = 0; r < total - seen && r < kFetch; ++r) {
                if (name_ind[r] == -1)
                    continue;
                int32_t stamp = date_ind[r] == -1 ? 0 : toSeconds(dates[r]);
                DB_InstanceStamp* node = findStamp(conn, names[r]);
                if (node != nullptr && node->stamp == stamp)
                    continue;
                if (node == nullptr) {
                    node = static_cast<DB_InstanceStamp*>(std::calloc(1, sizeof *node));
                    if (node == nullptr)
                        return ZE_OUT_OF_SVMEM;
                    ZES_wstrncpy(node->instance, names[r], kNameUnits);
                    node->next = conn->instance_stamps;
                    conn->instance_stamps = node;
                }
                int load = DB_instance_registry_load(conn, names[r]);
                if (load != 0)
                    return load;
                node->stamp = stamp;
            }
            seen = total;
            if (dbms == 1403)
                break;
            std::memset(names, 0, sizeof names);
            std::memset(dates, 0, sizeof dates);
            rc = db_sda_fetch(&st.sda, kFetch);
        }
        return 0;
    } catch (const std::bad_alloc&) {
        return ZE_OUT_OF_SVMEM;
    }
}

void DBS_instance_stamps_free(_DB_ConnectionRecord* conn) {
    if (conn == nullptr)
        return;
    while (conn->instance_stamps != nullptr) {
        DB_InstanceStamp* n = conn->instance_stamps;
        conn->instance_stamps = n->next;
        std::free(n);
    }
}
