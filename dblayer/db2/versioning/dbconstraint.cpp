/*
 * Switches on or off the foreign keys that tie STATES itself, STATE_LINEAGES, MVTABLES_MODIFIED
 * and VERSIONS to the STATES table. Both entry points first set the name globals and check the
 * user's privilege, then go table by table with one DB_ConstraintContext, whose prepared catalogue
 * query is reused. Enforcing looks a key up, enables it if it is off and creates it if it is
 * missing. Rows that break a key are reported for STATES and VERSIONS, but deleted for the other
 * two tables. The helpers pass constraint codes that choose the next step.
 */
#include "dbconstraint.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "dbconn.h"
#include "dbconnect.h"
#include "dbinstance_road.h"
#include "dbname.h"
#include "zel_errors.h"
#include "zeldbtune.h"
#include "zelerrlog.h"
#include "zelsys.h"
#include "zelwstr.h"

using namespace db2cli;

// Null until S_version_constraints_init_utf16 has run. recovery compares table names by pointer,
// so callers have to pass these globals and not an equal string.
const WCHAR* g_vc_states = nullptr;
const WCHAR* g_vc_state_lineages = nullptr;
const WCHAR* g_vc_mvtables_modified = nullptr;
const WCHAR* g_vc_versions = nullptr;

namespace {

const WCHAR* g_vc_state_id = nullptr;
const WCHAR* g_vc_parent_state_id = nullptr;
const WCHAR* g_vc_lineage_id = nullptr;
const WCHAR* g_vc_versions_index = nullptr;
const WCHAR* g_vc_states_fk = nullptr;
const WCHAR* g_vc_lineage_fk = nullptr;
const WCHAR* g_vc_mvtables_fk = nullptr;
const WCHAR* g_vc_versions_fk = nullptr;

constexpr int kTextUnits = 1024;
constexpr int kNameUnits = 160;
constexpr int kSchemaUnits = 32;
// kNoPrivilege and kNoIndex are answers of the two catalogue checks here, not database failures;
// the callers test for them by value.
constexpr int kNoPrivilege = -25;
constexpr int kNoIndex = -64;
// The DDL call's code for existing rows that break the key; enable and create turn it into
// DB_CONSTRAINT_VIOLATED.
constexpr int kViolation = -41;

// An empty system owner stands for the default schema ZEL.
const WCHAR* owner(_DB_ConnectionRecord* conn) {
    return conn->system_owner[0] ? conn->system_owner : u"ZEL";
}

// ZEL.STATES becomes STATES, while in ZEL."X.Y" the dot inside the quotes does not split and "X.Y"
// is kept with its quotes. A longer name is cut at units - 1 characters.
void copyBare(WCHAR* out, int units, const WCHAR* name) {
    // The part after the last dot outside double quotes.
    const WCHAR* start = name;
    bool quoted = false;
    for (const WCHAR* p = name; *p; ++p) {
        // A doubled quote inside a quoted name flips the flag twice and so leaves it as it was.
        if (*p == u'"')
            quoted = !quoted;
        else if (*p == u'.' && !quoted)
            start = p + 1;
    }
    int n = 0;
    for (; n < units - 1 && start[n]; ++n)
        out[n] = start[n];
    out[n] = 0;
}

// The catalogue holds names without their delimiters, so "ZEL" has to be compared as ZEL. Cuts at
// units - 1 characters like copyBare.
void copyUnquoted(WCHAR* out, int units, const WCHAR* name) {
    int n = 0;
    for (const WCHAR* p = name; *p && n < units - 1; ++p)
        if (*p != u'"')
            out[n++] = *p;
    out[n] = 0;
}

void printExtendedError(_DB_ConnectionRecord* conn) {
    if (conn->xerr.err_msg1[0])
        ZES_print_zelerr(conn->error_log, 0, "EXTENDED ERROR:\n  %U\n", conn->xerr.err_msg1);
}

void contactSupport(_DB_ConnectionRecord* conn, const char* word, const char* finding) {
    ZES_print_zelerr(conn->error_log, 0,
                     "Error in enabling referential integrity for the %U.%s table,\n%s\nPlease "
                     "contact OVIN Technical Support for assistance or review the\ndocumentation "
                     "for additional information on how to proceed.\n",
                     owner(conn), word, finding);
}

// Logs, frees the statement and rolls back, then returns ZE_DBMS_ERROR whatever the cause. The
// message is read from def, so freeing comes after the logging, and the caller must not free or
// use def again.
int catalogueFailure(_DB_ConnectionRecord* conn, DB_CLI_DEF* def, const char* function) {
    db_cli_set_xerr(conn, def);
    ZES_print_zelerr(conn->error_log, 0, "%s: %d, %U\n%s: %U\n", function, def->native_error,
                     def->sqlstate, function, def->message);
    db_cli_free(def);
    db_rollback_ddlsql2(conn);
    return ZE_DBMS_ERROR;
}

int alterDdl(DB_ConstraintContext* ctx, const WCHAR* text) {
    return db_execute_ddlsql(ctx->conn, text, 0, 1);
}

int createIndex(_DB_ConnectionRecord* conn, const WCHAR* table, const WCHAR* column,
                const WCHAR* index, const WCHAR* storage) {
    // The storage clause is pasted in as it is, so this buffer is nine times the usual text, 9216
    // units. A null clause leaves the end of the statement empty.
    WCHAR text[kTextUnits * 9];
    ZES_wsprintf(text, "CREATE INDEX %U ON %U (%U ASC) %U", index, table, column,
                 storage ? storage : u"");
    const int rc = db_execute_ddlsql(conn, text, 1, 1);
    if (rc != 0)
        ZES_print_zelerr(conn->error_log, 0,
                         "S_index_create:Error creating index (%d)Error: << %U >>\nSql:  %U", rc,
                         conn->xerr.err_msg1, text);
    return rc;
}

// Deletes the rows whose state no longer exists in STATES so that the key can be enforced
// afterwards. The deletion cannot be taken back by the caller, as it runs with commit mode 1.
int recovery(DB_ConstraintContext* ctx, const WCHAR* table, const char* function) {
    _DB_ConnectionRecord* conn = ctx->conn;
    WCHAR full[DB_NAME_OUT_UNITS], states[DB_NAME_OUT_UNITS];
    ZES_wsprintf(full, "%U.%U", owner(conn), table);
    ZES_wsprintf(states, "%U.%U", owner(conn), g_vc_states);
    WCHAR text[kTextUnits];
    // Compares pointers, not text. The lineage table refers to states by lineage_id, the other
    // table by state_id.
    const bool lineage = table == g_vc_state_lineages;
    ZES_wsprintf(text,
                 lineage ? "DELETE FROM %U WHERE  lineage_id NOT IN (SELECT state_id FROM   %U)"
                         : "DELETE FROM %U WHERE  state_id NOT IN (SELECT state_id FROM   %U)",
                 full, states);
    int32_t rows = 0;
    const int rc = S_execute_sql(conn, text, 1, "Unable to remove dead rows from %U", &rows);
    if (rc != 0)
        return rc;
    // Finding nothing is logged but is no failure; the caller's second attempt at the key decides.
    if (rows == 0)
        ZES_print_zelerr(conn->error_log, 0, "Nothing found to remove in %s??\n", function);
    return 0;
}

// STATES_FK and STATES_VERSIONS_FK: violations are reported, never repaired.
int enforceReported(DB_ConstraintContext* ctx, const WCHAR* table, const WCHAR* column,
                    const WCHAR* fk, const char* word, const char* finding) {
    _DB_ConnectionRecord* conn = ctx->conn;
    const WCHAR* o = owner(conn);
    int rc = S_constraint_exists(ctx, o, table, fk);
    if (rc == DB_CONSTRAINT_NOT_ENFORCED) {
        // A violation is kept for the report below. Another failure to enable is treated as a
        // missing key, so creating it is tried next.
        rc = S_constraint_enable(ctx, o, table, fk);
        if (rc != 0 && rc != DB_CONSTRAINT_VIOLATED)
            rc = DB_CONSTRAINT_MISSING;
    }
    // Created without cascade: a state that is still a parent or still named by a version cannot
    // be deleted.
    if (rc == DB_CONSTRAINT_MISSING)
        rc = S_constraint_create(ctx, o, table, column, o, g_vc_states, g_vc_state_id, fk, 0);
    // The violation ends as -1 once it has been logged, and no row is touched.
    if (rc == DB_CONSTRAINT_VIOLATED) {
        contactSupport(conn, word, finding);
        return -1;
    }
    return rc;
}

// STATE_LINEAGES and MVTABLES_MODIFIED: orphan rows are removed and the
// step repeated.
int enforceRepaired(DB_ConstraintContext* ctx, const WCHAR* table, const WCHAR* column,
                    const WCHAR* fk, const char* function) {
    _DB_ConnectionRecord* conn = ctx->conn;
    const WCHAR* o = owner(conn);
    int rc = S_constraint_exists(ctx, o, table, fk);
    if (rc == DB_CONSTRAINT_NOT_ENFORCED) {
        rc = S_constraint_enable(ctx, o, table, fk);
        // The orphans are removed once and the enabling repeated once. If that fails too, the key
        // is treated as missing and the create step takes over.
        if (rc == DB_CONSTRAINT_VIOLATED) {
            rc = recovery(ctx, table, function);
            if (rc != 0)
                return rc;
            rc = S_constraint_enable(ctx, o, table, fk);
        }
        if (rc != 0)
            rc = DB_CONSTRAINT_MISSING;
    }
    if (rc == DB_CONSTRAINT_MISSING) {
        // The last argument asks for ON DELETE CASCADE, so deleting a state also removes its rows
        // in this table, unlike the keys of enforceReported.
        rc = S_constraint_create(ctx, o, table, column, o, g_vc_states, g_vc_state_id, fk, 1);
        if (rc == DB_CONSTRAINT_VIOLATED) {
            rc = recovery(ctx, table, function);
            if (rc != 0)
                return rc;
            // There is no third try: a violation found again goes back to the caller as it is.
            rc = S_constraint_create(ctx, o, table, column, o, g_vc_states, g_vc_state_id, fk, 1);
        }
    }
    return rc;
}

// The registrations of multiversioned tables, and the look-up of their adds
// and deletes constraints (which this layer neither makes nor switches).
int walkRegistrations(DB_ConstraintContext* ctx, bool enforce) {
    _DB_ConnectionRecord* conn = ctx->conn;
    WCHAR registry[DB_NAME_OUT_UNITS], text[kTextUnits];
    db_make_registration_table_name(conn, registry);
    ZES_wsprintf(text, "SELECT registration_id, owner, object_flags FROM %U", registry);
    DB_CLI_DEF def;
    db_cli_init(conn, &def);
    int32_t id = 0, flags = 0;
    WCHAR reg_owner[kSchemaUnits + 1];
    int rc = db_cli_prepare_stmt(&def, text);
    // The outputs are defined in the order of the select list: id, owner, flags.
    if (rc == 0)
        rc = db_cli_define_by_pos(&def, SQL_C_SLONG, &id, sizeof id, nullptr);
    if (rc == 0)
        rc = db_cli_define_by_pos(&def, SQL_C_WCHAR, reg_owner, kSchemaUnits + 1, nullptr);
    if (rc == 0)
        rc = db_cli_define_by_pos(&def, SQL_C_SLONG, &flags, sizeof flags, nullptr);
    if (rc == 0)
        rc = db_cli_execute_stmt(&def, 1);
    int result = 0;
    // The fetch code lands in rc, so a complete scan leaves the loop with DB_CLI_END_OF_ROWS.
    while (rc == 0 && (rc = db_cli_fetch(&def)) == 0) {
        // When not enforcing, the rows are read through without any look-up.
        if (!enforce || (flags & 8) == 0)
            continue;
        WCHAR adds[24], deletes[24];
        ZES_wsprintf(adds, "A%d", id);
        ZES_wsprintf(deletes, "D%d", id);
        WCHAR names[3][32];
        // For registration 42 these are A42_STATES_FK on table A42, and D42_STATES_FK1 and
        // D42_STATES_FK2 on table D42.
        ZES_wsprintf(names[0], "A%d_STATES_FK", id);
        ZES_wsprintf(names[1], "D%d_STATES_FK1", id);
        ZES_wsprintf(names[2], "D%d_STATES_FK2", id);
        for (int k = 0; k < 3 && result == 0; ++k) {
            const int look = S_constraint_exists(ctx, reg_owner, k == 0 ? adds : deletes, names[k]);
            // Absent or switched-off keys are accepted here; what ends the walk is a look-up that
            // fails.
            if (look != 0 && look != DB_CONSTRAINT_MISSING && look != DB_CONSTRAINT_NOT_ENFORCED)
                result = look;
        }
        // Leaves rc at 0, so the scan check below does not overwrite the look-up's code.
        if (result != 0)
            break;
    }
    if (rc != 0 && rc != DB_CLI_END_OF_ROWS) {
        db_cli_set_xerr(conn, &def);
        ZES_print_zelerr(conn->error_log, 0,
                         "Create Constraints: Registration Scan failed with error %d\n", rc);
        if (rc == ZE_DBMS_ERROR || rc == -51)
            printExtendedError(conn);
        result = rc;
    }
    db_cli_free(&def);
    // Ends the scan's transaction on success and on failure alike.
    db_commit_ddlsql(conn);
    return result;
}

// Frees the shared statement only while prepared is set. S_constraint_exists clears the mark when
// a failure has already freed it, which prevents a second free.
void freeContext(DB_ConstraintContext* ctx) {
    if (ctx->prepared)
        db_cli_free(&ctx->stmt);
    ctx->prepared = 0;
}

} // namespace

// Has to run before the name globals are used; both entry points call it. The names are in upper
// case because they are compared as text with the catalogue, where ordinary DB2 names are stored
// that way.
void S_version_constraints_init_utf16(void) {
    g_vc_states = u"STATES";
    g_vc_state_lineages = u"STATE_LINEAGES";
    g_vc_mvtables_modified = u"MVTABLES_MODIFIED";
    g_vc_versions = u"VERSIONS";
    g_vc_state_id = u"STATE_ID";
    g_vc_parent_state_id = u"PARENT_STATE_ID";
    g_vc_lineage_id = u"LINEAGE_ID";
    g_vc_versions_index = u"VERSIONS_STATEID_X";
    g_vc_states_fk = u"STATES_FK";
    g_vc_lineage_fk = u"STATES_LINEAGE_FK";
    g_vc_mvtables_fk = u"STATES_MVTABLES_FK";
    g_vc_versions_fk = u"STATES_VERSIONS_FK";
}

// Runs one statement and folds the outcome into 0 or ZE_DBMS_ERROR. The codes listed with 0 below
// count as done, so a caller cannot tell them apart from plain success.
int S_execute_sql(_DB_ConnectionRecord* conn, const WCHAR* sql, int commit_mode,
                  const char* failure_text, int32_t* rows_out) {
    const int rc = db_execute_ddlsql(conn, sql, 0, commit_mode);
    switch (rc) {
    case 0:
    case DB_CLI_NO_ROWS:
    case -25:
    case -37:
    case -38:
    case -42:
    case -62:
    case -68:
        // No rows is reported as 0 explicitly instead of relying on the connection's counter.
        if (rows_out)
            *rows_out = rc == DB_CLI_NO_ROWS ? 0 : conn->last_row_count;
        return 0;
    default:
        break;
    }
    WCHAR failure[kTextUnits];
    // failure_text is itself a format whose one %U receives the whole statement, so it must not
    // hold other conversions.
    ZES_wsprintf(failure, failure_text ? failure_text : "", sql);
    ZES_print_zelerr(conn->error_log, 0,
                     "S_execute_sql (\"%U\") Execute Immediate error (%d).\n%U\n", sql, rc,
                     failure);
    printExtendedError(conn);
    return ZE_DBMS_ERROR;
}

// Succeeds when the user, PUBLIC or one of the user's groups holds ALTERIN on the owner's schema
// or DBADM on the database. Returns 0, kNoPrivilege when no grant is found, or the code of a
// failed look-up.
int S_check_constraint_privileges(_DB_ConnectionRecord* conn) {
    // Clears the last error so that a message left by earlier work is not taken for one of this
    // run.
    conn->xerr = ZE_ERRORW{};
    char user[kSchemaUnits + 1];
    ZES_ACharsFromWChars(user, conn->current_user, sizeof user);
    int group_count = 0;
    char** groups = nullptr;
    const int grc = ZES_GetUserGroups(user, &group_count, &groups);
    // A database user without an operating-system account has no groups.
    if (grc == -9) {
        group_count = 0;
        groups = nullptr;
    } else if (grc != 0) {
        return grc;
    }
    std::u16string text = u"SELECT COUNT(*) FROM (SELECT grantee FROM SYSCAT.SCHEMAAUTH WHERE "
                          u"ALTERINAUTH = 'Y' AND SCHEMANAME = ? UNION ALL SELECT grantee FROM "
                          u"SYSCAT.DBAUTH WHERE DBADMAUTH = 'Y') g WHERE grantee IN ('PUBLIC', ?";
    // One marker for each group. With three groups the statement has five: schema, user and the
    // groups.
    for (int i = 0; i < group_count; ++i)
        text += u", ?";
    text += u")";
    const int names = group_count + 2;
    // One zeroed block with a slot of 160 units for each marker; it is kept until the fetch is
    // over because the binds point into it.
    auto* values = static_cast<WCHAR(*)[kNameUnits]>(std::calloc(names, sizeof(WCHAR[kNameUnits])));
    if (values == nullptr) {
        ZES_FreeGroups(group_count, groups);
        return ZE_OUT_OF_SVMEM;
    }
    // The schema marker stands first in the text, inside the inner query, so it takes slot 0 and
    // the user slot 1.
    copyUnquoted(values[0], kSchemaUnits + 1, owner(conn));
    // Authorization names are kept in upper case.
    copyUnquoted(values[1], kNameUnits, conn->current_user);
    for (WCHAR* p = values[1]; *p; ++p)
        if (*p >= u'a' && *p <= u'z')
            *p = static_cast<WCHAR>(*p - u'a' + u'A');
    // Groups are put in upper case like the user name. The cast through unsigned char keeps bytes
    // above 127 from turning into negative values when widened.
    for (int i = 0; i < group_count; ++i) {
        int n = 0;
        for (const char* p = groups[i]; *p && n < kNameUnits - 1; ++p)
            values[i + 2][n++] = static_cast<WCHAR>(
                (*p >= 'a' && *p <= 'z') ? *p - 'a' + 'A' : static_cast<unsigned char>(*p));
        values[i + 2][n] = 0;
    }
    // The names have been copied into values, so the group list can go before the query runs.
    ZES_FreeGroups(group_count, groups);

    DB_CLI_DEF def;
    db_cli_init2(conn, &def);
    int32_t count = 0;
    int rc = db_cli_prepare_stmt(&def, reinterpret_cast<const WCHAR*>(text.c_str()));
    for (int i = 0; rc == 0 && i < names; ++i)
        rc = db_cli_bind_by_pos(&def, SQL_C_WCHAR, SQL_VARCHAR, kNameUnits, values[i], kNameUnits,
                                nullptr);
    if (rc == 0)
        rc = db_cli_define_by_pos(&def, SQL_C_SLONG, &count, sizeof count, nullptr);
    if (rc == 0)
        rc = db_cli_execute_stmt(&def, 1);
    if (rc == 0)
        rc = db_cli_fetch(&def);
    if (rc == DB_CLI_END_OF_ROWS) {
        rc = 0;
        count = 0;
    }
    if (rc != 0) {
        // catalogueFailure frees the statement but knows nothing of this block.
        std::free(values);
        return catalogueFailure(conn, &def, "S_check_constraint_privileges");
    }
    std::free(values);
    db_cli_free(&def);
    // Either way the transaction that read the catalogue is ended before returning.
    if (count > 0) {
        db_commit_ddlsql2(conn);
        return 0;
    }
    db_rollback_ddlsql2(conn);
    return kNoPrivilege;
}

// Answers 0 for a key in force, DB_CONSTRAINT_NOT_ENFORCED, DB_CONSTRAINT_MISSING, or
// ZE_DBMS_ERROR. The statement is prepared on the first call and kept in the context, so one
// enforcing run prepares it once unless a look-up fails.
int S_constraint_exists(DB_ConstraintContext* ctx, const WCHAR* schema, const WCHAR* table,
                        const WCHAR* constraint) {
    _DB_ConnectionRecord* conn = ctx->conn;
    DB_CLI_DEF* def = &ctx->stmt;
    int rc = 0;
    if (!ctx->prepared) {
        db_cli_init2(conn, def);
        // The output buffers belong to the context and are defined only here; they stay in place
        // for the later calls.
        rc = db_cli_prepare_stmt(def, u"SELECT enforced,checkexistingdata FROM   SYSCAT.TABCONST "
                                      u"WHERE  TABSCHEMA = ? AND TABNAME = ? AND CONSTNAME = ? ");
        if (rc == 0)
            rc = db_cli_define_by_pos(def, SQL_C_WCHAR, ctx->enforced, 2, &ctx->enforced_ind);
        if (rc == 0)
            rc = db_cli_define_by_pos(def, SQL_C_WCHAR, ctx->check_existing, 2, &ctx->check_ind);
        if (rc == 0)
            ctx->prepared = 1;
    } else {
        // The previous cursor and parameters are dropped so that the three binds below start again
        // at the first marker.
        db_cli_close(def);
        db_cli_reset_bind_params(def);
    }
    // Copied into the context rather than into locals, because the statement and its binds outlive
    // this call.
    copyUnquoted(ctx->schema, kSchemaUnits + 1, schema);
    copyBare(ctx->table, kNameUnits + 1, table);
    copyBare(ctx->name, kNameUnits + 1, constraint);
    if (rc == 0)
        rc = db_cli_bind_by_pos(def, SQL_C_WCHAR, SQL_VARCHAR, kSchemaUnits, ctx->schema,
                                kSchemaUnits + 1, nullptr);
    if (rc == 0)
        rc = db_cli_bind_by_pos(def, SQL_C_WCHAR, SQL_VARCHAR, kNameUnits, ctx->table,
                                kNameUnits + 1, nullptr);
    if (rc == 0)
        rc = db_cli_bind_by_pos(def, SQL_C_WCHAR, SQL_VARCHAR, kNameUnits, ctx->name,
                                kNameUnits + 1, nullptr);
    if (rc == 0)
        rc = db_cli_execute_stmt(def, 1);
    int found = 0;
    if (rc == 0) {
        rc = db_cli_fetch(def);
        // No row means the key does not exist, which is an answer and not an error.
        if (rc == 0)
            found = 1;
        else if (rc == DB_CLI_END_OF_ROWS)
            rc = 0;
    }
    if (rc != 0) {
        // Cleared because catalogueFailure frees the statement; the next call prepares it anew.
        ctx->prepared = 0;
        const int r = catalogueFailure(conn, def, "S_constraint_exists");
        return r;
    }
    // Closes the cursor but keeps the prepared statement for the next key.
    db_cli_close(def);
    db_commit_ddlsql2(conn);
    if (!found)
        return DB_CONSTRAINT_MISSING;
    // A key that is enforced for new rows but was added without checking the existing ones also
    // counts as not enforced, so the caller goes on to enable it.
    if (ctx->enforced[0] == u'N' || ctx->check_existing[0] == u'N')
        return DB_CONSTRAINT_NOT_ENFORCED;
    return 0;
}

// Switching a key to ENFORCED makes DB2 check the rows already there, so this is where orphans
// show up as DB_CONSTRAINT_VIOLATED. Code -37 becomes DB_CONSTRAINT_MISSING, which leads the
// caller to create the key.
int S_constraint_enable(DB_ConstraintContext* ctx, const WCHAR* schema, const WCHAR* table,
                        const WCHAR* constraint) {
    WCHAR bare[kNameUnits + 1], text[kTextUnits];
    copyBare(bare, kNameUnits + 1, table);
    ZES_wsprintf(text, "ALTER TABLE %U.%U ALTER FOREIGN KEY %U ENFORCED ", schema, bare,
                 constraint);
    const int rc = alterDdl(ctx, text);
    if (rc == -37)
        return DB_CONSTRAINT_MISSING;
    if (rc == kViolation)
        return DB_CONSTRAINT_VIOLATED;
    return rc;
}

// The key stays defined and is merely no longer checked, so S_constraint_enable can switch it on
// again. DB_CONSTRAINT_MISSING lets the caller pass over a key that was not there.
int S_constraint_disable(DB_ConstraintContext* ctx, const WCHAR* schema, const WCHAR* table,
                         const WCHAR* constraint) {
    WCHAR bare[kNameUnits + 1], text[kTextUnits];
    copyBare(bare, kNameUnits + 1, table);
    ZES_wsprintf(text, "ALTER TABLE %U.%U ALTER FOREIGN KEY %U NOT ENFORCED ", schema, bare,
                 constraint);
    const int rc = alterDdl(ctx, text);
    return rc == -37 ? DB_CONSTRAINT_MISSING : rc;
}

// Adds the key as enforced, so existing rows are checked at once and orphans give
// DB_CONSTRAINT_VIOLATED. With cascade, deleting the referenced row deletes the referring ones;
// without it the delete is refused.
int S_constraint_create(DB_ConstraintContext* ctx, const WCHAR* schema, const WCHAR* table,
                        const WCHAR* column, const WCHAR* ref_owner, const WCHAR* ref_table,
                        const WCHAR* ref_column, const WCHAR* constraint, int cascade) {
    WCHAR bare[kNameUnits + 1], ref_bare[kNameUnits + 1], text[kTextUnits];
    copyBare(bare, kNameUnits + 1, table);
    copyBare(ref_bare, kNameUnits + 1, ref_table);
    ZES_wsprintf(text,
                 "ALTER TABLE %U.%U ADD CONSTRAINT %U FOREIGN KEY (%U) REFERENCES %U.%U (%U)%s",
                 schema, bare, constraint, column, ref_owner, ref_bare, ref_column,
                 cascade ? " ON DELETE CASCADE ENFORCED " : " ENFORCED ");
    const int rc = alterDdl(ctx, text);
    return rc == kViolation ? DB_CONSTRAINT_VIOLATED : rc;
}

// Returns 0 when the index is there, kNoIndex when it is not, or ZE_DBMS_ERROR. The index is
// recognised by its name and its table's name; the column argument takes no part.
int S_index_exists(_DB_ConnectionRecord* conn, const WCHAR* table, const WCHAR*,
                   const WCHAR* index) {
    WCHAR bare_table[kNameUnits + 1], bare_index[kNameUnits + 1];
    copyBare(bare_table, kNameUnits + 1, table);
    copyBare(bare_index, kNameUnits + 1, index);
    DB_CLI_DEF def;
    db_cli_init2(conn, &def);
    int32_t count = 0;
    int rc = db_cli_prepare_stmt(
        &def, u"SELECT COUNT(*) FROM SYSCAT.INDEXES WHERE INDNAME = ? AND TABNAME = ? ");
    if (rc == 0)
        rc = db_cli_bind_by_pos(&def, SQL_C_WCHAR, SQL_VARCHAR, kNameUnits, bare_index,
                                kNameUnits + 1, nullptr);
    if (rc == 0)
        rc = db_cli_bind_by_pos(&def, SQL_C_WCHAR, SQL_VARCHAR, kNameUnits, bare_table,
                                kNameUnits + 1, nullptr);
    if (rc == 0)
        rc = db_cli_define_by_pos(&def, SQL_C_SLONG, &count, sizeof count, nullptr);
    if (rc == 0)
        rc = db_cli_execute_stmt(&def, 1);
    if (rc == 0)
        rc = db_cli_fetch(&def);
    // COUNT(*) yields a row even when nothing matches, so any code other than 0 is a real failure
    // here.
    if (rc != 0)
        return catalogueFailure(conn, &def, "S_index_exists");
    db_cli_free(&def);
    if (count < 1) {
        db_rollback_ddlsql2(conn);
        return kNoIndex;
    }
    db_commit_ddlsql2(conn);
    return 0;
}

// Each step runs only if the one before gave 0, so a table that cannot be brought in order stops
// the rest. Keys already enforced by then stay so. With instance_only set, the grant and the walk
// over the registrations are left out.
int DB_instance_enforce_version_constraints(_DB_ConnectionRecord* conn,
                                            const ZES_DBTUNE_SYSCONFIG* storage,
                                            int instance_only) {
    if (conn == nullptr)
        return ZE_INVALID_POINTER;
    // The empty initialiser sets prepared to 0, on which S_constraint_exists and freeContext
    // depend.
    DB_ConstraintContext ctx{};
    ctx.conn = conn;
    S_version_constraints_init_utf16();
    int rc = S_check_constraint_privileges(conn);
    if (rc == kNoPrivilege)
        ZES_print_zelerr(conn->error_log, 0,
                         "This operation requires the ALTERIN or DBADM privilege which this "
                         "connection lacks.\n");
    // Nothing has been prepared in the context yet, so there is nothing to free on this return.
    if (rc != 0)
        return rc;
    rc = enforceReported(&ctx, g_vc_states, g_vc_parent_state_id, g_vc_states_fk, "States",
                         "States referencing nonexistent states found.");
    if (rc == 0)
        rc = enforceRepaired(&ctx, g_vc_state_lineages, g_vc_lineage_id, g_vc_lineage_fk,
                             "S_states_lineage_constraint_recovery");
    if (rc == 0)
        rc = enforceRepaired(&ctx, g_vc_mvtables_modified, g_vc_state_id, g_vc_mvtables_fk,
                             "S_states_mvtables_constraint_recovery");
    // The index on the versions' state id is made before their foreign key, so the key's checks on
    // deleting a state can use it.
    if (rc == 0) {
        WCHAR versions[DB_NAME_OUT_UNITS], index[DB_NAME_OUT_UNITS];
        ZES_wsprintf(versions, "%U.%U", owner(conn), g_vc_versions);
        ZES_wsprintf(index, "%U.%U", owner(conn), g_vc_versions_index);
        rc = S_index_exists(conn, versions, g_vc_state_id, g_vc_versions_index);
        if (rc == kNoIndex) {
            const WCHAR* clause = nullptr;
            // The clause is taken from the tuning values only if their marker is at least 100 and
            // the entry is not empty; otherwise the index is created without a storage clause.
            if (storage && storage->marker >= 100)
                for (int i = 0; i < ZE_DBTUNE_SYSTABLES; ++i)
                    if (std::strcmp(ZES_DBTUNE_SYSTABLE_NAMES[i], "VERSIONS_INDEX") == 0 &&
                        storage->values[i][0])
                        clause = storage->values[i];
            rc = createIndex(conn, versions, g_vc_state_id, index, clause);
        }
    }
    if (rc == 0)
        rc = enforceReported(&ctx, g_vc_versions, g_vc_state_id, g_vc_versions_fk, "Versions",
                             "Versions referencing nonexistent states found.");
    if (rc == 0 && !instance_only) {
        WCHAR states[DB_NAME_OUT_UNITS], text[kTextUnits];
        db_make_states_table_name(conn, states);
        // REFERENCES on the column is what DB2 asks of a user whose own table is to have a foreign
        // key to STATES.
        ZES_wsprintf(text, "GRANT REFERENCES (%U) ON %U TO PUBLIC", g_vc_state_id, states);
        rc = S_execute_sql(conn, text, 1, "Unable to grant references privilege on %U", nullptr);
        if (rc == 0)
            rc = walkRegistrations(&ctx, true);
    }
    freeContext(&ctx);
    return rc;
}

// Switches the four keys off without dropping them or touching rows. A missing key is passed over;
// another failure stops the run and leaves the keys before it off.
int DB_instance_disable_version_constraints(_DB_ConnectionRecord* conn) {
    if (conn == nullptr)
        return ZE_INVALID_POINTER;
    DB_ConstraintContext ctx{};
    ctx.conn = conn;
    S_version_constraints_init_utf16();
    int rc = S_check_constraint_privileges(conn);
    if (rc == kNoPrivilege)
        ZES_print_zelerr(conn->error_log, 0,
                         "This operation requires the ALTERIN or DBADM privilege which this "
                         "connection lacks.\n");
    if (rc != 0)
        return rc;
    // The array copies the pointers, so it has to be built after the name globals are set.
    const struct {
        const WCHAR* table;
        const WCHAR* fk;
    } steps[] = {{g_vc_states, g_vc_states_fk},
                 {g_vc_state_lineages, g_vc_lineage_fk},
                 {g_vc_mvtables_modified, g_vc_mvtables_fk},
                 {g_vc_versions, g_vc_versions_fk}};
    for (const auto& s : steps) {
        rc = S_constraint_disable(&ctx, owner(conn), s.table, s.fk);
        if (rc != 0 && rc != DB_CONSTRAINT_MISSING) {
            freeContext(&ctx);
            return rc;
        }
    }
    // With enforce false this only reads the registrations through; a failing scan still becomes
    // the result.
    rc = walkRegistrations(&ctx, false);
    freeContext(&ctx);
    return rc;
}
