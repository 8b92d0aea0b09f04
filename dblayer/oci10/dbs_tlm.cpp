// Time-last-modified stamps of the catalogue tables.
#include "dbs_tlm.h"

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
#include "zelerror.h"
#include "zelsys.h"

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
        rc = db_sda_execute_and_fetch(&st.sda, kRows);
        if (rc == ZE_DBMS_ERROR || rc == -409) {
            dberr(conn, db_sda_oci_error(&st.sda));
            return rc;
        }
        for (int i = 0; i < DB_TLM_COUNT; ++i)
            stamps_out[i] = 0;
        if (rc != 0 && rc != 1403 && rc != 1406)
            return 0; // no table: no stamps
        int rows = db_sda_get_rpc(&st.sda);
        for (int r = 0; r < rows && r < kRows; ++r) {
            if (name_ind[r] == -1 || date_ind[r] == -1)
                continue;
            for (int i = 0; i < DB_TLM_COUNT; ++i)
                if (std::u16string(names[r]) == kNames[i])
                    stamps_out[i] = toSeconds(dates[r]);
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
