// Shared pieces of the DB2 layer's system-table code.
#include "dbsystab_util.h"

#include <cstdarg>
#include <vector>

#include "dbconn.h"
#include "dbconnect.h"
#include "dberror.h"
#include "dbname.h"
#include "zeldbtune.h"
#include "zelerrlog.h"
#include "zelwstr.h"

namespace db2sys {

// The marker is tested before values is read, so a null or unmarked record yields null without
// being indexed.
const WCHAR* storageText(const ZES_DBTUNE_SYSCONFIG* storage, StorageParam param) {
    if (storage == nullptr || storage->marker < 100)
        return nullptr;
    const WCHAR* text = storage->values[param];
    return text[0] != 0 ? text : nullptr;
}

std::u16string withStorage(std::u16string sql, const ZES_DBTUNE_SYSCONFIG* storage,
                           StorageParam param) {
    // The text is joined with no separator, so the blank between statement and storage clause must
    // come from one of the two. A null text leaves the statement unchanged.
    if (const WCHAR* text = storageText(storage, param))
        sql += text;
    return sql;
}

int ddl(_DB_ConnectionRecord* conn, const std::u16string& sql, int record, int commit) {
    // The executor wants 1 to commit and 2 not to, so a commit flag of 0 is passed on as 2.
    return db_execute_ddlsql(conn, sql.c_str(), record, commit ? 1 : 2);
}

int grantSelect(_DB_ConnectionRecord* conn, const WCHAR* table) {
    return ddl(conn, sqlf("GRANT SELECT ON %U TO PUBLIC", table), 1, 1);
}

int probeTable(_DB_ConnectionRecord* conn, const WCHAR* table) {
    int rc = ddl(conn, sqlf("SELECT * FROM %U", table), 0, 0);
    // An empty table still exists, so "no rows" counts as found.
    return rc == DB_CLI_NO_ROWS ? 0 : rc;
}

void logf(_DB_ConnectionRecord* conn, const char* format, ...) {
    va_list ap;
    va_start(ap, format);
    ZES_vprint_zelerr(conn->error_log, 0, format, ap);
    va_end(ap);
}

void logDbmsError(_DB_ConnectionRecord* conn) {
    const ZE_ERRORW x = DB_instance_get_xerr(conn);
    logf(conn, "DBMS error code: %d\n%U\n%U\n", static_cast<int>(x.ext_error), x.err_msg1,
         x.err_msg2);
}

} // namespace db2sys
