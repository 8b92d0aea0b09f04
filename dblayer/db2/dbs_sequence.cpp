// DB2 sequences of the instance and the counting queries.
#include "dbs_sequence.h"

#include <cstdio>
#include <cstring>

#include "dbcli.h"
#include "dbconn.h"
#include "dbconnect.h"
#include "dberror.h"
#include "sql_string.h"
#include "zel_errors.h"
#include "zelerrlog.h"
#include "zelwstr.h"

using namespace db2cli;

namespace {

// kTextUnits sizes the fixed statement buffers, so names passed to these functions must be short
// enough for the finished text to fit. kObjectExists is the code on which the create reports an
// existing sequence.
enum { kTextUnits = 512, kObjectExists = -62 };

// One integer of the text's first row: 0 with the value (0 without a row),
// or the failure's code with the diagnostic as the extended error.
int seqSelectInt(_DB_ConnectionRecord* conn, const WCHAR* text, int32_t* value, DB_CLI_DEF* def) {
    *value = 0;
    // The column is bound to these locals, and *value changes only after a row with a non-NULL
    // number has arrived.
    SQLLEN indicator = 0;
    int32_t v = 0;
    int rc = db_cli_prepare_stmt(def, text);
    if (rc == 0)
        rc = db_cli_define_by_pos(def, SQL_C_SLONG, &v, sizeof v, &indicator);
    if (rc == 0)
        rc = db_cli_execute_stmt(def, 1);
    if (rc == 0) {
        rc = db_cli_fetch(def);
        // MAX over an empty table gives one row holding NULL, so the value stays 0 and the call
        // succeeds.
        if (rc == 0 && indicator != SQL_NULL_DATA)
            *value = v;
        if (rc == ZE_FINISHED)
            rc = 0;
    }
    // The statement stays open on failure, since the callers still look at its SQLSTATE. Freeing
    // it is their job.
    if (rc != 0)
        db_cli_set_xerr(conn, def);
    return rc;
}

// The executor of the NEXTVAL and PREVVAL selects.
int sequenceSelect(_DB_ConnectionRecord* conn, const WCHAR* text, int32_t* value) {
    if (text == nullptr || value == nullptr)
        return ZE_INVALID_PARAM_VALUE;
    DB_instance_clear_xerr(conn);
    DB_CLI_DEF def;
    db_cli_init(conn, &def);
    int rc = seqSelectInt(conn, text, value, &def);
    // SQLSTATE 51035 is DB2's answer to PREVVAL in a session that has not yet used NEXTVAL on the
    // sequence. It must be tested before the statement is freed.
    if (rc != 0 && db_cli_current_error(&def, "51035"))
        rc = DB_SEQUENCE_NOT_DRAWN;
    db_cli_free(&def);
    return rc;
}

// Runs the MAX and COUNT queries. SQLSTATE 42S02, a missing table, gets its own code, and other
// failures pass through as they are.
int seqCountQuery(_DB_ConnectionRecord* conn, const WCHAR* text, int32_t* value) {
    DB_instance_clear_xerr(conn);
    DB_CLI_DEF def;
    db_cli_init(conn, &def);
    int rc = seqSelectInt(conn, text, value, &def);
    if (rc != 0 && db_cli_current_error(&def, "42S02"))
        rc = ZE_TABLE_NOEXIST;
    db_cli_free(&def);
    return rc;
}

} // namespace

// Builds the statement clause by clause, each step running only if the ones before it succeeded.
// For example, first 1, increment 1, largest -1, cycle 0 and cache 1 give INCREMENT BY 1, START
// WITH 1, NOCYCLE and NOCACHE, with no MAXVALUE clause.
int DBS_sequence_create(_DB_ConnectionRecord* conn, const char* name, uint32_t first,
                        int32_t increment, int64_t largest, int cycle, int32_t cache) {
    if (conn == nullptr || name == nullptr)
        return ZE_INVALID_POINTER;
    char number[32];
    SQLStringBuilder text{};
    db_SQLstring_reset(&text);
    // The closing nullptr ends the variable argument list and must not be dropped.
    int rc = db_SQLstring_addline(&text, "CREATE SEQUENCE ", name, " ", nullptr);
    std::snprintf(number, sizeof number, "%d", static_cast<int>(increment));
    if (rc == 0)
        rc = db_SQLstring_addline(&text, "INCREMENT BY ", number, " ", nullptr);
    std::snprintf(number, sizeof number, "%u", static_cast<unsigned>(first));
    if (rc == 0)
        rc = db_SQLstring_addline(&text, "START WITH ", number, " ", nullptr);
    if (rc == 0 && largest != DB_SEQUENCE_NO_MAXVALUE) {
        std::snprintf(number, sizeof number, "%llu", static_cast<unsigned long long>(largest));
        rc = db_SQLstring_addline(&text, "MAXVALUE ", number, " ", nullptr);
    }
    if (rc == 0)
        rc = db_SQLstring_addline(&text, cycle ? "CYCLE " : "NOCYCLE ", nullptr);
    // A cache of 1 means NOCACHE, as DB2 accepts no CACHE value below 2. With -1 the clause is
    // left out, and 20 gives "CACHE 20".
    if (rc == 0 && cache == DB_SEQUENCE_NO_CACHE) {
        rc = db_SQLstring_addline(&text, "NOCACHE ", nullptr);
    } else if (rc == 0 && cache != DB_SEQUENCE_CACHE_UNSAID) {
        std::snprintf(number, sizeof number, "%d", static_cast<int>(cache));
        rc = db_SQLstring_addline(&text, "CACHE ", number, " ", nullptr);
    }
    if (rc != 0) {
        db_SQLstring_free(&text);
        return rc;
    }
    rc = db_execute_ddlsql(conn, text.text, 0, 1);
    if (rc != 0) {
        // An existing sequence is an expected result with its own code and is not logged. Other
        // failures log the statement, which is why the text is freed only afterwards.
        if (rc == kObjectExists) {
            rc = DB_SEQUENCE_EXISTS;
        } else {
            ZES_print_zelerr(conn->error_log, 0, "SQL: <%U>\n", text.text);
            rc = ZE_DBMS_ERROR;
        }
        db_SQLstring_free(&text);
        return rc;
    }
    db_SQLstring_free(&text);
    // The grant is a second statement. If it fails, its code is returned although the sequence has
    // been created, so a repeated call then gives DB_SEQUENCE_EXISTS.
    WCHAR grant[kTextUnits];
    ZES_wsprintf(grant, "GRANT USAGE ON SEQUENCE %s TO PUBLIC", name);
    return db_execute_ddlsql(conn, grant, 1, 1);
}

int DBS_sequence_delete(_DB_ConnectionRecord* conn, const char* name) {
    if (conn == nullptr || name == nullptr)
        return ZE_INVALID_POINTER;
    WCHAR text[kTextUnits];
    ZES_wsprintf(text, "DROP SEQUENCE %s", name);
    // Failures are folded into one code, so a caller can't tell a missing sequence from another
    // error.
    return db_execute_ddlsql(conn, text, 0, 1) == 0 ? 0 : ZE_DBMS_ERROR;
}

// The select is prepared but never executed, so the check draws no number from the sequence.
int DBS_sequence_exists(_DB_ConnectionRecord* conn, const char* name) {
    if (conn == nullptr || name == nullptr)
        return ZE_INVALID_POINTER;
    WCHAR text[kTextUnits];
    ZES_wsprintf(text, "SELECT PREVVAL FOR %s FROM SYSIBM.SYSDUMMY1", name);
    DB_CLI_DEF def;
    db_cli_init(conn, &def);
    int rc = db_cli_prepare_stmt(&def, text);
    db_cli_free(&def);
    return rc == ZE_TABLE_NOEXIST ? DB_SEQUENCE_NOT_FOUND : rc;
}

// Each success uses up a number, which a rollback doesn't give back. On a failed select *value is
// left at 0.
int DBS_sequence_get_nextval(_DB_ConnectionRecord* conn, const char* name, int32_t* value) {
    if (conn == nullptr || name == nullptr || value == nullptr)
        return ZE_INVALID_POINTER;
    WCHAR text[kTextUnits];
    // SYSIBM.SYSDUMMY1 has exactly one row, so the select draws exactly one number.
    ZES_wsprintf(text, "SELECT NEXTVAL FOR %s FROM SYSIBM.SYSDUMMY1", name);
    const int rc = sequenceSelect(conn, text, value);
    if (rc == ZE_TABLE_NOEXIST)
        return DB_SEQUENCE_NOT_FOUND;
    return rc == 0 ? 0 : ZE_DBMS_ERROR;
}

int DBS_sequence_get_currval(_DB_ConnectionRecord* conn, const char* name, int32_t* value) {
    if (conn == nullptr || name == nullptr || value == nullptr)
        return ZE_INVALID_POINTER;
    WCHAR text[kTextUnits];
    ZES_wsprintf(text, "SELECT PREVVAL FOR %s FROM SYSIBM.SYSDUMMY1", name);
    const int rc = sequenceSelect(conn, text, value);
    // This fallback draws a number, so reading the current value can advance the sequence. In a
    // new session the first call may return 8 by drawing it, and a second call then returns 8
    // again through PREVVAL.
    if (rc == DB_SEQUENCE_NOT_DRAWN)
        return DBS_sequence_get_nextval(conn, name, value);
    if (rc == ZE_TABLE_NOEXIST)
        return DB_SEQUENCE_NOT_FOUND;
    return rc == 0 ? 0 : ZE_DBMS_ERROR;
}

// The id and the error code share the return value, so callers tell them apart by sign. This
// relies on the sequence giving positive numbers.
int DBS_zel_id_get(_DB_ConnectionRecord* conn) {
    int32_t value = 0;
    const int rc = DBS_sequence_get_nextval(conn, "ZEL.CONNECTION_ID_GENERATOR", &value);
    return rc != 0 ? rc : value;
}

int DBS_table_get_max_id(_DB_ConnectionRecord* conn, const WCHAR* table, const char* column,
                         int32_t* value) {
    if (conn == nullptr || table == nullptr || column == nullptr || value == nullptr)
        return ZE_INVALID_POINTER;
    // The column is 8-bit text and the table wide text, hence %s for one and %U for the other.
    WCHAR text[kTextUnits];
    ZES_wsprintf(text, "SELECT MAX(%s) FROM %U", column, table);
    return seqCountQuery(conn, text, value);
}

// The clause is the bare condition, without the word where, and goes into the statement as given:
// "id > 5" gives "... where id > 5". As its length is open, the text is built in an
// SQLStringBuilder and not in a fixed buffer.
int DBS_table_get_row_count_with_where_clause(_DB_ConnectionRecord* conn, const WCHAR* table,
                                              const WCHAR* where, int32_t* count) {
    if (conn == nullptr || table == nullptr || count == nullptr)
        return ZE_INVALID_POINTER;
    SQLStringBuilder text{};
    db_SQLstring_reset(&text);
    int rc = db_SQLstring_concat(&text, "SELECT COUNT(*) FROM ");
    if (rc == 0)
        rc = db_SQLstring_concatW(&text, table);
    if (rc == 0 && where != nullptr && where[0] != 0) {
        rc = db_SQLstring_concat(&text, " where ");
        if (rc == 0)
            rc = db_SQLstring_concatW(&text, where);
    }
    // The query runs only on a complete text. The builder is freed on both paths.
    if (rc == 0)
        rc = seqCountQuery(conn, text.text, count);
    db_SQLstring_free(&text);
    return rc;
}

int DBS_table_get_row_count(_DB_ConnectionRecord* conn, const WCHAR* table, int32_t* count) {
    return DBS_table_get_row_count_with_where_clause(conn, table, nullptr, count);
}
