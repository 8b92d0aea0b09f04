// More of the instance's sequences and a conditional row count.
#include "dbsequence_values.h"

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

// Size of the statement buffers, in WCHAR units. The PREVVAL select has 41 units of fixed text, so
// with the terminator a sequence name may take up to 470.
enum { kSeqTextUnits = 512 };

// One integer of the text's first row: 0 with the value (0 without a row),
// or the failure's code with the diagnostic as the extended error.
int svSelectInt(_DB_ConnectionRecord* conn, const WCHAR* text, int32_t* value, DB_CLI_DEF* def) {
    *value = 0;
    SQLLEN indicator = 0;
    int32_t v = 0;
    // The statement belongs to the caller, who initialises it before and frees it after. It stays
    // open on failure so that the caller can still ask db_cli_current_error for the SQLSTATE.
    int rc = db_cli_prepare_stmt(def, text);
    if (rc == 0)
        rc = db_cli_define_by_pos(def, SQL_C_SLONG, &v, sizeof v, &indicator);
    if (rc == 0)
        rc = db_cli_execute_stmt(def, 1);
    if (rc == 0) {
        rc = db_cli_fetch(def);
        if (rc == 0 && indicator != SQL_NULL_DATA)
            *value = v;
        // Running out of rows is a success here and leaves the value at 0.
        if (rc == ZE_FINISHED)
            rc = 0;
    }
    if (rc != 0)
        db_cli_set_xerr(conn, def);
    return rc;
}

// The executor of the NEXTVAL and PREVVAL selects.
int svSequenceSelect(_DB_ConnectionRecord* conn, const WCHAR* text, int32_t* value) {
    if (text == nullptr || value == nullptr)
        return ZE_INVALID_PARAM_VALUE;
    DB_instance_clear_xerr(conn);
    DB_CLI_DEF def;
    db_cli_init(conn, &def);
    int rc = svSelectInt(conn, text, value, &def);
    // Only this SQLSTATE is singled out, because DBS_sequence_get_currval answers it by drawing a
    // value. The test has to come before the free below.
    if (rc != 0 && db_cli_current_error(&def, "51035"))
        rc = DB_SEQUENCE_NOT_DRAWN;
    db_cli_free(&def);
    return rc;
}

// Differs from svSequenceSelect in the SQLSTATE it translates: here a missing table becomes
// ZE_TABLE_NOEXIST, and other failures keep their code.
int svCountQuery(_DB_ConnectionRecord* conn, const WCHAR* text, int32_t* value) {
    DB_instance_clear_xerr(conn);
    DB_CLI_DEF def;
    db_cli_init(conn, &def);
    int rc = svSelectInt(conn, text, value, &def);
    if (rc != 0 && db_cli_current_error(&def, "42S02"))
        rc = ZE_TABLE_NOEXIST;
    db_cli_free(&def);
    return rc;
}

} // namespace

int DBS_sequence_delete(_DB_ConnectionRecord* conn, const char* name) {
    if (conn == nullptr || name == nullptr)
        return ZE_INVALID_POINTER;
    WCHAR text[kSeqTextUnits];
    ZES_wsprintf(text, "DROP SEQUENCE %s", name);
    // Every failure is folded into one code, so a caller cannot tell a missing sequence from
    // another refusal.
    return db_execute_ddlsql(conn, text, 0, 1) == 0 ? 0 : ZE_DBMS_ERROR;
}

int DBS_sequence_get_currval(_DB_ConnectionRecord* conn, const char* name, int32_t* value) {
    if (conn == nullptr || name == nullptr || value == nullptr)
        return ZE_INVALID_POINTER;
    WCHAR text[kSeqTextUnits];
    ZES_wsprintf(text, "SELECT PREVVAL FOR %s FROM SYSIBM.SYSDUMMY1", name);
    const int rc = svSequenceSelect(conn, text, value);
    // PREVVAL is kept per session and undefined until the session's first NEXTVAL. This fallback
    // therefore advances the sequence, and a later call in the same session returns the value
    // drawn here. It also clears the extended error that the failed PREVVAL left.
    if (rc == DB_SEQUENCE_NOT_DRAWN)
        return DBS_sequence_get_nextval(conn, name, value);
    if (rc == ZE_TABLE_NOEXIST)
        return DB_SEQUENCE_MISSING;
    return rc == 0 ? 0 : ZE_DBMS_ERROR;
}

int DBS_zel_id_get(_DB_ConnectionRecord* conn) {
    int32_t value = 0;
    const int rc = DBS_sequence_get_nextval(conn, "ZEL.CONNECTION_ID_GENERATOR", &value);
    // Value and error share the result, so callers tell them apart by the sign; this relies on the
    // generator handing out no negative ids.
    return rc != 0 ? rc : value;
}

int DBS_table_get_row_count_with_where_clause(_DB_ConnectionRecord* conn, const WCHAR* table,
                                              const WCHAR* where, int32_t* count) {
    if (conn == nullptr || table == nullptr || count == nullptr)
        return ZE_INVALID_POINTER;
    SQLStringBuilder text{};
    db_SQLstring_reset(&text);
    int rc = db_SQLstring_concat(&text, "SELECT COUNT(*) FROM ");
    if (rc == 0)
        rc = db_SQLstring_concatW(&text, table);
    // The clause comes without the word WHERE. Table ZEL.T with the clause A = 1 gives SELECT
    // COUNT(*) FROM ZEL.T where A = 1.
    if (rc == 0 && where != nullptr && where[0] != 0) {
        rc = db_SQLstring_concat(&text, " where ");
        if (rc == 0)
            rc = db_SQLstring_concatW(&text, where);
    }
    if (rc == 0)
        rc = svCountQuery(conn, text.text, count);
    // Reached on success and on failure alike, so the builder's text is released even when a
    // concatenation fails. In that case count is not written.
    db_SQLstring_free(&text);
    return rc;
}
