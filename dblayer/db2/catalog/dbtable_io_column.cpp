// Small table operations of the DB2 layer: a column added, renames,
// emptying a table, and the check constraints of a table copied to another.
#include <cstdlib>
#include <cstring>
#include <string>

#include "dbconn.h"
#include "dbconnect.h"
#include "dberror.h"
#include "dbname.h"
#include "dbsystab_util.h"
#include "dbtable_io.h"
#include "dbtable_io_detail.h"
#include "zel_errors.h"
#include "zel_schema.h"
#include "zelerrlog.h"
#include "zelwstr.h"

using namespace db2cli;

namespace {

// Changes existing tables through single statements and copies the check constraints of one table
// to another. Names are checked first, through db_table_check_name, db2tab::checkParts or
// db2tab::duplicateSource; db2sys::sqlf then builds the text and db_execute_ddlsql runs it. A
// DB_CLI_NO_ROWS result counts as success throughout, while other results are passed on or turned
// into engine codes. Dropping a column and copying defaults reach no database and answer with a
// constant.
constexpr int kColumnExists = -19;
constexpr int kCheckNameUnits = 33;
constexpr int kCheckTextUnits = 65537;

} // namespace

int DB_table_add_column(_DB_ConnectionRecord* conn, const WCHAR* table,
                        const ZE_COLUMN_DEFW* column_def, const ZE_REGINFO*) {
    if (conn == nullptr || column_def == nullptr)
        return ZE_INVALID_POINTER;
    if (db_table_check_name(conn, table) != 0 ||
        db2tab::checkParts(column_def->column_name, 1) != 0)
        return DB_TABLE_ERR_NOT_IDENTIFIER;
    // typeNames fills this array and typeClause reads it, so the two calls keep this order. A
    // definition that typeClause refuses ends the call before the ALTER TABLE is built, with the
    // table unchanged.
    const WCHAR* names[db2tab::kTypeCount];
    int rc = db2tab::typeNames(conn, names);
    if (rc != 0)
        return rc;
    std::u16string clause;
    rc = db2tab::typeClause(conn, *column_def, names, nullptr, 0, true, clause);
    if (rc != 0)
        return rc;
    std::u16string sql =
        db2sys::sqlf("ALTER TABLE %U ADD COLUMN %U ", table, column_def->column_name) + clause;
    // Rows already in the table need a value for a column that refuses NULL; WITH DEFAULT lets DB2
    // supply it. Any nulls_allowed value other than 1 takes this branch.
    if (column_def->nulls_allowed != 1)
        sql += u" NOT NULL WITH DEFAULT";
    rc = db_execute_ddlsql(conn, sql.c_str(), 0, 1);
    if (rc == 0 || rc == DB_CLI_NO_ROWS)
        return 0;
    // The executor's -19 becomes -291 and is not logged; any other failure is logged and returned
    // as it came.
    if (rc == kColumnExists)
        return DB_TABLE_ERR_COLUMN_EXISTS;
    ZES_print_zelerr(conn->error_log, 0, "DB_table_add_column(%U) Execute DDL Error (%d)\n ", table,
                     rc);
    return rc;
}

int DB_table_drop_column(_DB_ConnectionRecord*, const WCHAR*, const WCHAR*) {
    return DB_TABLE_ERR_NOT_SUPPORTED;
}

int DB_table_rename(_DB_ConnectionRecord* conn, const WCHAR* old_name, const WCHAR* new_name) {
    if (conn == nullptr)
        return ZE_INVALID_POINTER;
    if (db_table_check_name(conn, old_name) != 0 || db_table_check_name(conn, new_name) != 0)
        return DB_TABLE_ERR_NOT_IDENTIFIER;
    const int rc = db_execute_ddlsql(
        conn, db2sys::sqlf("RENAME TABLE %U TO %U", old_name, new_name).c_str(), 1, 1);
    if (rc == 0 || rc == DB_CLI_NO_ROWS)
        return 0;
    // These three codes tell the caller what to correct and pass through unlogged. Every other
    // failure is logged with the connection's extended error and reported as ZE_DBMS_ERROR.
    if (rc == DB_TABLE_ERR_EXISTS || rc == ZE_TABLE_NOEXIST || rc == DB_TABLE_ERR_NO_PRIVILEGE)
        return rc;
    ZES_print_zelerr(conn->error_log, 0, "DB_table_rename(%U,%U) Execute DDL Error (%d\n", old_name,
                     new_name, static_cast<int>(conn->xerr.ext_error));
    return ZE_DBMS_ERROR;
}

int DB_table_truncate(_DB_ConnectionRecord* conn, const WCHAR* table) {
    if (conn == nullptr)
        return ZE_INVALID_POINTER;
    // Cleared before the name check, so that a refusal with -322 does not carry the extended error
    // of an earlier call.
    DB_instance_clear_xerr(conn);
    if (db_table_check_name(conn, table) != 0)
        return DB_TABLE_ERR_NOT_IDENTIFIER;
    // DELETE is logged row by row and can be rolled back, so the cost grows with the table. On an
    // empty table it affects no rows, which the next line turns into 0.
    const int rc = db_execute_ddlsql(conn, db2sys::sqlf("DELETE FROM %U", table).c_str(), 0, 0);
    return rc == DB_CLI_NO_ROWS ? 0 : rc;
}

int db_table_duplicate_check_constraints(_DB_ConnectionRecord* conn, const WCHAR* source,
                                         const WCHAR* target) {
    WCHAR owner[DB_OWNER_UNITS] = {0}, bare[DB_TABLE_UNITS] = {0};
    const int checked = db2tab::duplicateSource(conn, source, target, owner, bare);
    if (checked != 0)
        return checked;
    const std::u16string sql = db2sys::sqlf(
        "SELECT ch.constname, ch.text FROM syscat.checks ch WHERE ch.tabschema = '%U' AND "
        "ch.tabname = '%U' AND ch.type = 'C'",
        db2sys::literal(owner).c_str(), db2sys::literal(bare).c_str());
    // At 65537 units of two bytes this is about 128 KB, too much to place on the stack beside the
    // other locals. From here on each way out has to free it.
    WCHAR* text = static_cast<WCHAR*>(std::calloc(kCheckTextUnits, sizeof(WCHAR)));
    if (text == nullptr)
        return ZE_OUT_OF_SVMEM;
    DB_CLI_DEF def;
    db_cli_init(conn, &def);
    WCHAR name[kCheckNameUnits] = {0};
    int rc = db_cli_prepare_stmt(&def, sql.c_str());
    if (rc == 0)
        rc = db_cli_define_by_pos(&def, SQL_C_WCHAR, name, kCheckNameUnits, nullptr);
    if (rc == 0)
        rc = db_cli_define_by_pos(&def, SQL_C_WCHAR, text, kCheckTextUnits, nullptr);
    if (rc == 0)
        rc = db_cli_execute_stmt(&def, 1);
    int result = 0;
    // The constraint's name is fetched but not carried over, so DB2 generates one for the target.
    // Constraints added before a failing ALTER TABLE are not removed here.
    while (rc == 0 && (rc = db_cli_fetch(&def)) == 0) {
        const int added = db_execute_ddlsql(
            conn, db2sys::sqlf("ALTER TABLE %U ADD CHECK (%U) ", target, text).c_str(), 0, 1);
        if (added != 0 && added != DB_CLI_NO_ROWS) {
            result = ZE_DBMS_ERROR;
            break;
        }
    }
    // Reading to the end of the rows is the one successful outcome; a failed prepare, bind,
    // execute or fetch skips or leaves the loop with another code and lands here.
    if (result != 0 || rc != DB_CLI_END_OF_ROWS) {
        db_cli_set_xerr(conn, &def);
        result = ZE_DBMS_ERROR;
    }
    db_cli_free(&def);
    std::free(text);
    return result;
}

int db_table_duplicate_default_values(_DB_ConnectionRecord*, const WCHAR*, const WCHAR*) {
    return 0;
}
