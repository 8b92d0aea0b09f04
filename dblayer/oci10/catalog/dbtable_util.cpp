/*
 * Zeroes a fixed list of numeric server settings with one UPDATE each, logging a failure and
 * carrying on, then commits once.
 */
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
            // Lowers a copy for the message only, by ASCII arithmetic that ignores the locale: 'M'
            // (77) becomes 'm' (109).
            for (char& c : lower)
                c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
            ZES_print_zelerr(conn->error_log, 1, "server_config parameter %s does not exist...\n",
                             lower.c_str());
        }
    }
    // Reached even after failed updates, so the rows that did change are kept.
    db_transaction_commit(conn);
    return 0;
}
