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
