// The instance's DB2 sequences and the counting queries behind them.
#include "dbsequence.h"

#include <cstring>
#include <string>

#include "dbcli.h"
#include "dbconn.h"
#include "dbconnect.h"
#include "dberror.h"
#include "dbname.h"
#include "dbsystab_util.h"
#include "zelwstr.h"

using namespace db2cli;
using namespace db2sys;

namespace {

// Executes a one-value select and fetches its value (0 without a row).
int seqSelectValue(_DB_ConnectionRecord* conn, const std::u16string& sql, int32_t* value) {
    DB_CLI_DEF def;
    db_cli_init(conn, &def);
    int32_t v = 0;
    SQLLEN ind = 0;
    int rc = db_cli_prepare_stmt(&def, sql.c_str());
    if (rc == 0)
        rc = db_cli_define_by_pos(&def, SQL_C_SLONG, &v, sizeof v, &ind);
    if (rc == 0)
        rc = db_cli_execute_stmt(&def, 1);
    // An execute that reports no rows still goes on to the fetch, which then ends with
    // DB_CLI_END_OF_ROWS and yields 0, the same answer as for an empty result.
    if (rc == 0 || rc == DB_CLI_NO_ROWS) {
        rc = db_cli_fetch(&def);
        // MAX over an empty table does return a row, but its value is NULL. The indicator catches
        // that, so the caller gets 0 in both cases.
        if (rc == 0 || rc == DB_CLI_END_OF_ROWS) {
            *value = rc == 0 && ind != SQL_NULL_DATA ? v : 0;
            db_cli_free(&def);
            return 0;
        }
    }
    // The diagnostic is copied to the connection and its SQLSTATE tested before db_cli_free
    // releases the statement it hangs on.
    db_cli_set_xerr(conn, &def);
    // A missing table (42S02) and an undefined object name (42704) both become -37, which
    // DBS_sequence_get_nextval turns into DB_SEQUENCE_MISSING.
    if (db_cli_current_error(&def, "42S02") || db_cli_current_error(&def, "42704"))
        rc = -37;
    else if (db_cli_current_error(&def, "51035"))
        rc = -296;
    db_cli_free(&def);
    return rc;
}

} // namespace

// Builds the statement clause by clause. For ZEL.LAYER_ID_GENERATOR with start 1, increment 16,
// maximum -1, cycle 0 and cache 1 the text is CREATE SEQUENCE ZEL.LAYER_ID_GENERATOR INCREMENT BY
// 16 START WITH 1 NOCYCLE NOCACHE.
int DBS_sequence_create(_DB_ConnectionRecord* conn, const char* name, uint32_t start,
                        int32_t increment, int64_t maximum, int cycle, int cache) {
    std::string sql = std::string("CREATE SEQUENCE ") + name + " ";
    sql += "INCREMENT BY " + std::to_string(increment) + " ";
    sql += "START WITH " + std::to_string(start) + " ";
    if (maximum != -1)
        sql += "MAXVALUE " + std::to_string(static_cast<uint64_t>(maximum)) + " ";
    sql += cycle ? "CYCLE " : "NOCYCLE ";
    if (cache == 1)
        sql += "NOCACHE ";
    else if (cache != -1)
        sql += "CACHE " + std::to_string(cache) + " ";
    // The finished text goes in as an argument of "%s", not as the format, so a percent sign in it
    // is not read as a conversion.
    const std::u16string text = sqlf("%s", sql.c_str());
    int rc = ddl(conn, text, 0, 1);
    if (rc == -62)
        return DB_SEQUENCE_EXISTS;
    if (rc != 0) {
        logf(conn, "SQL: <%U>\n", text.c_str());
        return DB_CLI_ERR_DBMS;
    }
    // The sequence exists by now, so a code from the grant does not mean that the creation failed;
    // creating it again would give DB_SEQUENCE_EXISTS.
    return ddl(conn, sqlf("GRANT USAGE ON SEQUENCE %s TO PUBLIC", name), 1, 1);
}

// The select is prepared and not executed, so the check draws no value and does not depend on the
// session having drawn one.
int DBS_sequence_exists(_DB_ConnectionRecord* conn, const char* name) {
    const std::u16string sql = sqlf("SELECT PREVVAL FOR %s FROM SYSIBM.SYSDUMMY1", name);
    DB_CLI_DEF def;
    db_cli_init(conn, &def);
    int rc = db_cli_prepare_stmt(&def, sql.c_str());
    db_cli_free(&def);
    return rc == -37 ? DB_SEQUENCE_MISSING : rc;
}

int DBS_sequence_get_nextval(_DB_ConnectionRecord* conn, const char* name, int32_t* value) {
    if (name == nullptr || value == nullptr)
        return -66;
    // Clears the previous extended error, so that what is found there after a failure belongs to
    // this call.
    DB_instance_clear_xerr(conn);
    *value = 0;
    int rc = seqSelectValue(conn, sqlf("SELECT NEXTVAL FOR %s FROM SYSIBM.SYSDUMMY1", name), value);
    if (rc == -37)
        return DB_SEQUENCE_MISSING;
    return rc == 0 ? 0 : DB_CLI_ERR_DBMS;
}

int DBS_table_get_max_id(_DB_ConnectionRecord* conn, const WCHAR* table, const char* column,
                         int32_t* value) {
    *value = 0;
    return seqSelectValue(conn, sqlf("SELECT MAX(%s) FROM %U", column, table), value);
}

int DBS_table_get_row_count(_DB_ConnectionRecord* conn, const WCHAR* table, int32_t* count) {
    *count = 0;
    return seqSelectValue(conn, sqlf("SELECT COUNT(*) FROM %U", table), count);
}

int DBS_sequence_get_increment(_DB_ConnectionRecord* conn, const char* name, int32_t* increment) {
    if (conn == nullptr || name == nullptr || increment == nullptr)
        return -66;
    *increment = 0;
    // The owner and the bare name, without their delimiters.
    WCHAR wide[DB_NAME_OUT_UNITS] = {0}, owner[DB_NAME_OUT_UNITS] = {0},
          table[DB_NAME_OUT_UNITS] = {0};
    ZES_WCharsFromAChars(wide, name, -1);
    int rc = DB_table_parse_name(conn, wide, nullptr, owner, table);
    if (rc != 0)
        return rc;
    // The catalogue stores names without their delimiters, so a quoted part would not match. For
    // "ZEL" in quotes n is 5: three units move down and index 3 gets the terminator. The test for
    // n >= 2 keeps a lone quote from counting as both ends.
    for (WCHAR* part : {owner, table}) {
        const int n = ZES_wstrlen(part);
        if (n >= 2 && part[0] == u'"' && part[n - 1] == u'"') {
            std::memmove(part, part + 1, sizeof(WCHAR) * (n - 2));
            part[n - 2] = 0;
        }
    }
    // Room for 32 units and a terminator, which the zero fill supplies when a part fills all 32.
    WCHAR owner_param[33] = {0}, name_param[33] = {0};
    ZES_wstrncpy(owner_param, owner, 32);
    ZES_wstrncpy(name_param, table, 32);
    SQLLEN owner_ind = SQL_NTS, name_ind = SQL_NTS, value_ind = 0;
    int32_t value = 0;
    DB_CLI_DEF def;
    db_cli_init(conn, &def);
    rc = db_cli_prepare_stmt(
        &def, u"SELECT INCREMENT FROM   SYSCAT.SEQUENCES WHERE  SEQSCHEMA = ? AND SEQNAME = ?");
    if (rc == 0)
        rc = db_cli_bind_by_pos(&def, SQL_C_WCHAR, SQL_VARCHAR, 32, owner_param, 33, &owner_ind);
    if (rc == 0)
        rc = db_cli_bind_by_pos(&def, SQL_C_WCHAR, SQL_VARCHAR, 32, name_param, 33, &name_ind);
    if (rc == 0)
        rc = db_cli_define_by_pos(&def, SQL_C_LONG, &value, 0, &value_ind);
    if (rc == 0)
        rc = db_cli_execute_stmt(&def, 1);
    if (rc == 0)
        rc = db_cli_fetch(&def);
    if (rc == 0) {
        *increment = value;
    } else if (rc == DB_CLI_END_OF_ROWS) {
        // No catalogue row means no such sequence; increment keeps the 0 set at the start.
        rc = DB_SEQUENCE_MISSING;
    } else {
        db_cli_set_xerr(conn, &def);
        rc = DB_CLI_ERR_DBMS;
    }
    db_cli_free(&def);
    return rc;
}
