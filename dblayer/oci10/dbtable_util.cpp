#include "dbtable_util.h"

#include <string>

#include "dbadm_util.h"
#include "dbconn.h"
#include "dberror.h"
#include "dbname.h"
#include "dboci.h"
#include "zelerrlog.h"
#include "zelwstr.h"

using dbadm::sqlf;

int DB_table_grant_access(_DB_ConnectionRecord* conn, const WCHAR* table, int privileges,
                          int with_grant, const WCHAR* grantee) {
    static const struct {
        int bit;
        const char* word;
    } kWords[] = {{DB_GRANT_SELECT, "SELECT"},
                  {DB_GRANT_UPDATE, "UPDATE"},
                  {DB_GRANT_INSERT, "INSERT"},
                  {DB_GRANT_DELETE, "DELETE"}};
    std::string words;
    for (const auto& w : kWords)
        if (privileges & w.bit) {
            if (!words.empty())
                words += ",";
            words += w.word;
        }
    if (words.empty())
        return -66;
    std::u16string sql = sqlf("GRANT %s ON %U to %U", words.c_str(), table, grantee);
    if (with_grant)
        sql += u" WITH GRANT OPTION";
    int rc = dbadm::ddl(conn, sql, 0, DB_EXEC_COMMIT);
    return rc == 1749 ? -105 : rc;
}

int DB_table_drop(_DB_ConnectionRecord* conn, const WCHAR* table) {
    std::u16string name(table);
    name.push_back(0);
    UPPERCASE(conn, &name[0], static_cast<int>(name.size()));
    int rc = dbadm::ddl(conn, sqlf("drop table %U", name.c_str()), 0);
    switch (rc) {
    case 0:
        return 0;
    case 942:
        return -37;
    case 1403:
        return -22;
    case 1031:
        return -25;
    default:
        return -51;
    }
}

int db_set_log_svrconfig(_DB_ConnectionRecord* conn) {
    static const char* const kRows[] = {"MINSTANDALONELOGS", "MAXSTANDALONELOGS", "LOGFILEPOOLSIZE",
                                        "ALLOWSESSIONLOGFILE"};
    for (const char* row : kRows) {
        std::u16string sql = sqlf("UPDATE  %U.SERVER_CONFIG set num_prop_value = 0 WHERE "
                                  "prop_name='%s' ",
                                  conn->instance_owner, row);
        if (dbadm::ddl(conn, sql, 0, DB_EXEC_DEFAULT) != 0) {
            std::string lower(row);
            for (char& c : lower)
                c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
            ZES_print_zelerr(conn->error_log, 1, "server_config parameter %s does not exist...\n",
                             lower.c_str());
        }
    }
    db_transaction_commit(conn);
    return 0;
}

int db_update_logfile_pool(_DB_ConnectionRecord* conn, int32_t pool_size) {
    WCHAR table[DB_NAME_OUT_UNITS] = {0};
    db_make_logfile_pool_table_name(conn, table);
    int32_t in_pool = 0;
    int rc = dbadm::queryInt(conn, sqlf("SELECT COUNT(*) FROM %U", table), &in_pool);
    if (rc == -37)
        return -37;
    if (rc != 0)
        return rc;
    if (pool_size <= 0 && in_pool == 0)
        return 0;
    dbadm::logf(conn,
                "The log-file pool of %U cannot hold %d tables: this release keeps log files "
                "without a pool.\n",
                table, static_cast<int>(pool_size));
    return -1;
}
