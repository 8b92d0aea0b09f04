// Putting the versioning referential constraints on an instance and taking
// them off: the state references of the system tables and of the adds and
// deletes tables of every multiversioned table, the index VERSIONS_STATEID_IX,
// the reference right on STATES and the flag procedure.
#include <cstring>
#include <new>
#include <string>

#include "dbadm_util.h"
#include "dbconn.h"
#include "dbinstance_io.h"
#include "dblayer_cache.h"
#include "dblayer_io_mode.h"
#include "dblog_io.h"
#include "dbname.h"
#include "dbrascol.h"
#include "dbregistry_io.h"
#include "dbregistry_mv.h"
#include "dbs_registry.h"
#include "dbversion_constraints.h"
#include "dbxml.h"
#include "zel_data.h"
#include "zeldata.h"
#include "zeldbtune.h"
#include "zelerrlog.h"
#include "zelerror.h"
#include "zelwstr.h"

namespace dbvenforce {

using dbadm::logf;
using dbadm::sqlf;

// The sign tells the two families apart: positive values are Oracle error numbers as
// db_execute_ddlsql hands them back, negative ones are this layer's own codes. Tests such as rc >
// 0 rest on that, so a new Oracle number must be added as a positive value and a new layer code as
// a negative one.
enum {
    kNoRows = 1403,
    kNoTable = 942,
    kNoPrivilege = 1031,
    kNotValidated = 2298,
    kEnableMissing = 2430,
    kDisableMissing = 2431,
    kNoSuchObject = 4043,
    kMissingIndex = -64,
    kInsufficientPermissions = -25,
    kTableNotFound = -37,
    kDbmsError = -51,
    kBadArgument = -66,
    kEndOfScan = -4,
};

const WCHAR kStates[] = u"STATES";
const WCHAR kLineages[] = u"STATE_LINEAGES";
const WCHAR kMvtables[] = u"MVTABLES_MODIFIED";
const WCHAR kVersions[] = u"VERSIONS";
const WCHAR kStateId[] = u"STATE_ID";
const WCHAR kParentStateId[] = u"PARENT_STATE_ID";
const WCHAR kLineageId[] = u"LINEAGE_ID";
const WCHAR kVersionsIndex[] = u"VERSIONS_STATEID_IX";
const WCHAR kRiFlagProcedure[] = u"ZEL_FLAG_DELTA_RI_ENABLED";
// Enabling, disabling and the existence checks find a constraint by name alone. With a changed
// name the constraint already on an instance would count as missing, and a second one would be
// added beside it.
const WCHAR kStatesFk[] = u"STATES_FK";
const WCHAR kLineageFk[] = u"STATES_LINEAGE_FK";
const WCHAR kMvtablesFk[] = u"STATES_MVTABLES_FK";
const WCHAR kVersionsFk[] = u"STATES_VERSIONS_FK";
const WCHAR kZelStateId[] = u"ZEL_STATE_ID";
const WCHAR kDeletedAt[] = u"DELETED_AT";

// logf receives this text as its format string, so a percent sign put into it would have to be
// doubled.
const char kPrivilegeMessage[] =
    "This operation requires the ALTER ANY TABLE privilege which\nthis connection lacks.\n";
const char kScanFailed[] = "Create Constraints: Registration Scan failed with error %d\n";
const char kDefaultIndexStorage[] =
    " INITRANS 4 STORAGE (FREELISTS 4 INITIAL 128K NEXT 128K MINEXTENTS 1 MAXEXTENTS 200)";

// The two callbacks below have no use for their first argument and work on this connection
// instead. DB_instance_enforce_version_constraints sets it before any step that could need a
// registration lookup.
_DB_ConnectionRecord* S_RI_connection = nullptr;

// A DDL statement's Oracle number, kept as the connection's DBMS code.
int runDdl(_DB_ConnectionRecord* conn, const std::u16string& sql) {
    const int rc = db_execute_ddlsql(conn, sql.c_str(), 0, 3);
    // Only a positive result is an Oracle number, so a negative layer code leaves ext_error alone.
    // The number is also returned unchanged, because callers compare it with values such as 2430
    // or 2298 before they turn it into a code.
    if (rc > 0)
        conn->xerr.ext_error = rc;
    return rc;
}

// An Oracle number the family does not name as the engine's code.
int otherFailure(_DB_ConnectionRecord* conn, int rc) {
    // Zero and negative codes pass through unchanged, so callers can end with this call on success
    // as well as on failure.
    return rc > 0 ? dbadm::engineCodeOf(conn, rc) : rc;
}

// The signature is that of a server callback, cast when it is installed on the connection. A null
// out is answered with -66 before the registry is asked.
int S_RI_registration_get_by_id(void*, LONG id, ZE_REGINFO* out) {
    if (out == nullptr)
        return kBadArgument;
    return DBS_registration_get_by_id(S_RI_connection, id, out);
}

int S_RI_registration_get_by_name(void*, const WCHAR* name, ZE_REGINFO* out) {
    if (out == nullptr || name == nullptr)
        return kBadArgument;
    return DBS_registration_get_by_name(S_RI_connection, name, out);
}

// Taking the array by reference fixes its length at compile time, so the 24 given to ZES_wsprintf
// can't drift from the buffer. The longest name made here fits: D2147483647_STATES_FK1 has 22
// units, plus the terminator.
void tableName(WCHAR (&out)[24], const char* format, int32_t id) {
    ZES_wsprintf(out, 24, format, static_cast<int>(id));
}

} // namespace dbvenforce

using namespace dbvenforce;

void S_connection_print_extended_error(_DB_ConnectionRecord* conn) {
    // The second message is only printed under a first one: with err_msg1 empty nothing is logged,
    // even if err_msg2 holds text.
    if (conn == nullptr || conn->xerr.err_msg1[0] == 0)
        return;
    logf(conn, "EXTENDED ERROR:\n  %U\n", conn->xerr.err_msg1);
    if (conn->xerr.err_msg2[0] != 0)
        logf(conn, "  %U\n", conn->xerr.err_msg2);
}

int S_execute_sql(_DB_ConnectionRecord* conn, const WCHAR* sql, int mode, const WCHAR* failure,
                  int32_t* rows) {
    if (conn == nullptr || sql == nullptr)
        return ZE_INVALID_POINTER;
    // The count is cleared before the statement runs, so a caller reads 0 after a failure and not
    // a value left from earlier.
    if (rows != nullptr)
        *rows = 0;
    int rc = db_execute_ddlsql(conn, sql, 0, mode);
    if (rc == 0) {
        if (rows != nullptr)
            *rows = conn->ddl_row_count;
        return 0;
    }
    // Only a statement that ran counts as done: a failure (a syntax error, a
    // missing column, ...) is never taken for success.
    if (rc > 0) {
        // A missing table (942) and a missing privilege (1031) get codes of their own and return
        // without a log entry. Every other failure is logged with its statement and returned as
        // -51, and a positive Oracle number stays readable in ext_error.
        conn->xerr.ext_error = rc;
        if (rc == kNoTable)
            return kTableNotFound;
        if (rc == kNoPrivilege)
            return kInsufficientPermissions;
    }
    logf(conn, "S_execute_sql (\"%U\") Execute Immediate error (%d).\n%U\n", sql, rc,
         failure != nullptr ? failure : u"");
    S_connection_print_extended_error(conn);
    return kDbmsError;
}

void S_contact_OVIN(_DB_ConnectionRecord* conn, const char* table_word, const char* text) {
    logf(conn,
         "Error in enabling referential integrity for the %U.%s table,\n%s\nPlease contact OVIN "
         "Technical Support for assistance or review the\ndocumentation for additional "
         "information on how to proceed.\n",
         conn->instance_owner, table_word, text);
}

int S_check_constraint_privileges(_DB_ConnectionRecord* conn) {
    // Errors left from earlier calls are cleared first, so what the connection holds afterwards
    // belongs to this check.
    DB_instance_clear_xerr(conn);
    int32_t count = 0;
    const int rc = dbadm::queryInt(
        conn,
        u"SELECT DISTINCT COUNT (*)FROM   (SELECT privilege FROM   user_sys_privs WHERE  "
        u"privilege IN ('ALTER ANY TABLE')UNION SELECT privilege FROM   role_sys_privs WHERE  "
        u"privilege IN ('ALTER ANY TABLE'))",
        &count);
    if (rc == kNoRows)
        return kInsufficientPermissions;
    if (rc != 0) {
        if (rc > 0)
            conn->xerr.ext_error = rc;
        return kDbmsError;
    }
    // UNION drops duplicate rows, so the count can only be 0 or 1. A user who has ALTER ANY TABLE
    // directly and through two roles still yields one row and passes; a user without it yields 0
    // and gets -25.
    return count == 1 ? 0 : kInsufficientPermissions;
}

int S_constraint_enable(DB_VersionConstraints* c, const WCHAR* owner, const WCHAR* table,
                        const WCHAR* constraint) {
    // VALIDATE makes Oracle check the rows already in the table, not just later changes. Rows
    // without a matching state give 2298, which becomes DB_VC_NOT_VALIDATED and leads enforceOne
    // to its recovery. A constraint that doesn't exist gives 2430 and is reported as missing, so
    // that it can be created.
    const int rc = runDdl(
        c->conn, sqlf("ALTER TABLE %U.%U ENABLE VALIDATE CONSTRAINT %U", owner, table, constraint));
    if (rc == kEnableMissing)
        return DB_VC_CONSTRAINT_MISSING;
    if (rc == kNotValidated)
        return DB_VC_NOT_VALIDATED;
    return otherFailure(c->conn, rc);
}

int S_constraint_disable(DB_VersionConstraints* c, const WCHAR* owner, const WCHAR* table,
                         const WCHAR* constraint) {
    const int rc =
        runDdl(c->conn, sqlf("ALTER TABLE %U.%U DISABLE CONSTRAINT %U", owner, table, constraint));
    // Oracle uses another number here than for enabling: 2431, not 2430. The disabling run takes
    // the resulting DB_VC_CONSTRAINT_MISSING as already done.
    if (rc == kDisableMissing)
        return DB_VC_CONSTRAINT_MISSING;
    return otherFailure(c->conn, rc);
}

// The two owners are separate because an adds or deletes table lives in its own owner's schema
// while STATES belongs to the instance owner. The names go into the statement unquoted, so they
// must be valid Oracle identifiers as they stand.
int S_constraint_create(DB_VersionConstraints* c, const WCHAR* owner, const WCHAR* table,
                        const WCHAR* column, const WCHAR* referenced_owner,
                        const WCHAR* referenced_table, const WCHAR* referenced_column,
                        const WCHAR* constraint, int cascade) {
    std::u16string sql =
        sqlf("ALTER TABLE %U.%U ADD CONSTRAINT %U FOREIGN KEY (%U) REFERENCES %U.%U (%U)", owner,
             table, constraint, column, referenced_owner, referenced_table, referenced_column);
    // With cascade, deleting a state also deletes the rows that refer to it. Without it, Oracle
    // refuses to delete a state while such rows exist.
    if (cascade)
        sql += u" ON DELETE CASCADE";
    const int rc = runDdl(c->conn, sql);
    // Oracle gives 942 for either table of the statement, so this code doesn't tell whether the
    // altered table or the referenced one is absent.
    if (rc == kNoTable)
        return kTableNotFound;
    if (rc == kNotValidated)
        return DB_VC_NOT_VALIDATED;
    return otherFailure(c->conn, rc);
}

int S_index_exists(_DB_ConnectionRecord* conn, const WCHAR* table, const WCHAR* column,
                   const WCHAR* index) {
    int32_t count = 0;
    // USER_IND_COLUMNS lists the indexes of the connected user only, so an index of the same name
    // in another schema isn't found. The names are compared as string literals and must have the
    // upper case of the data dictionary.
    const std::u16string sql =
        sqlf("SELECT COUNT(*) FROM   user_ind_columns WHERE  table_name = '%U' AND column_name = "
             "'%U' AND index_name = '%U'",
             dbadm::literal(table).c_str(), dbadm::literal(column).c_str(),
             dbadm::literal(index).c_str());
    const int rc = dbadm::queryInt(conn, sql, &count);
    if (rc == kNoRows)
        return kMissingIndex;
    if (rc != 0) {
        if (rc > 0)
            conn->xerr.ext_error = rc;
        return kDbmsError;
    }
    return count < 1 ? kMissingIndex : 0;
}

int S_index_create(_DB_ConnectionRecord* conn, const WCHAR* table, const WCHAR* column,
                   const WCHAR* index, const WCHAR* storage_clause) {
    // Index and table carry no owner and resolve in the connected user's schema, the same one
    // S_index_exists looks in. A null storage clause becomes empty text and leaves storage to
    // Oracle's defaults.
    const std::u16string sql = sqlf("CREATE INDEX %U ON %U (%U) %U", index, table, column,
                                    storage_clause != nullptr ? storage_clause : u"");
    const int rc = runDdl(conn, sql);
    if (rc == 0)
        return 0;
    logf(conn, "S_index_create:Error creating index (%d)Error: << %U >>\nSql:  %U",
         static_cast<int>(conn->xerr.ext_error), conn->xerr.err_msg1, sql.c_str());
    return otherFailure(conn, rc);
}

// ---- The constraints of the system tables ----

int S_states_constraint_enable(DB_VersionConstraints* c) {
    return S_constraint_enable(c, c->conn->instance_owner, kStates, kStatesFk);
}
int S_states_constraint_disable(DB_VersionConstraints* c) {
    return S_constraint_disable(c, c->conn->instance_owner, kStates, kStatesFk);
}
// STATES refers to itself here: PARENT_STATE_ID must name an existing STATE_ID, and a null parent
// passes, as with any foreign key. There is no cascade, so a state that still has children can't
// be deleted.
int S_states_constraint_create(DB_VersionConstraints* c) {
    const WCHAR* o = c->conn->instance_owner;
    return S_constraint_create(c, o, kStates, kParentStateId, o, kStates, kStateId, kStatesFk, 0);
}
int S_states_lineage_constraint_exist(DB_VersionConstraints* c) {
    return S_constraint_exists(c, c->conn->instance_owner, kLineages, kLineageFk);
}
int S_states_lineage_constraint_enable(DB_VersionConstraints* c) {
    return S_constraint_enable(c, c->conn->instance_owner, kLineages, kLineageFk);
}
int S_states_lineage_constraint_disable(DB_VersionConstraints* c) {
    return S_constraint_disable(c, c->conn->instance_owner, kLineages, kLineageFk);
}
// This one cascades: the lineage rows whose LINEAGE_ID names a state go when that state is
// deleted. The rows of MVTABLES_MODIFIED below are handled the same way.
int S_states_lineage_constraint_create(DB_VersionConstraints* c) {
    const WCHAR* o = c->conn->instance_owner;
    return S_constraint_create(c, o, kLineages, kLineageId, o, kStates, kStateId, kLineageFk, 1);
}
int S_states_mvtables_constraint_exist(DB_VersionConstraints* c) {
    return S_constraint_exists(c, c->conn->instance_owner, kMvtables, kMvtablesFk);
}
int S_states_mvtables_constraint_enable(DB_VersionConstraints* c) {
    return S_constraint_enable(c, c->conn->instance_owner, kMvtables, kMvtablesFk);
}
int S_states_mvtables_constraint_disable(DB_VersionConstraints* c) {
    return S_constraint_disable(c, c->conn->instance_owner, kMvtables, kMvtablesFk);
}
int S_states_mvtables_constraint_create(DB_VersionConstraints* c) {
    const WCHAR* o = c->conn->instance_owner;
    return S_constraint_create(c, o, kMvtables, kStateId, o, kStates, kStateId, kMvtablesFk, 1);
}
int S_states_versions_constraint_exist(DB_VersionConstraints* c) {
    return S_constraint_exists(c, c->conn->instance_owner, kVersions, kVersionsFk);
}
int S_states_versions_constraint_enable(DB_VersionConstraints* c) {
    return S_constraint_enable(c, c->conn->instance_owner, kVersions, kVersionsFk);
}
int S_states_versions_constraint_disable(DB_VersionConstraints* c) {
    return S_constraint_disable(c, c->conn->instance_owner, kVersions, kVersionsFk);
}
// Without a cascade, deleting a state that a version still points to fails. A version is never
// lost as a side effect of removing states.
int S_states_versions_constraint_create(DB_VersionConstraints* c) {
    const WCHAR* o = c->conn->instance_owner;
    return S_constraint_create(c, o, kVersions, kStateId, o, kStates, kStateId, kVersionsFk, 0);
}

// ---- The constraints of the adds and deletes tables ----

namespace {

// The names are held by value so that the struct can be returned and passed on freely. Only column
// is a pointer, and it points to one of the static name constants, so it stays valid.
struct PerTable {
    WCHAR table[24];
    WCHAR constraint[24];
    const WCHAR* column;
};

// For registration id 57 this gives table A57, constraint A57_STATES_FK and column ZEL_STATE_ID.
PerTable addsConstraint(const ZE_REGINFO* r) {
    PerTable p{};
    tableName(p.table, "A%d", r->id);
    tableName(p.constraint, "A%d_STATES_FK", r->id);
    p.column = kZelStateId;
    return p;
}
// A deletes table has two references to STATES. For id 57, which = 1 gives D57_STATES_FK1 on
// DELETED_AT; any other value gives D57_STATES_FK2 on ZEL_STATE_ID.
PerTable deletesConstraint(const ZE_REGINFO* r, int which) {
    PerTable p{};
    tableName(p.table, "D%d", r->id);
    tableName(p.constraint, which == 1 ? "D%d_STATES_FK1" : "D%d_STATES_FK2", r->id);
    p.column = which == 1 ? kDeletedAt : kZelStateId;
    return p;
}

int exists(DB_VersionConstraints* c, const ZE_REGINFO* r, const PerTable& p) {
    return S_constraint_exists(c, r->owner, p.table, p.constraint);
}
int enable(DB_VersionConstraints* c, const ZE_REGINFO* r, const PerTable& p) {
    return S_constraint_enable(c, r->owner, p.table, p.constraint);
}
int disable(DB_VersionConstraints* c, const ZE_REGINFO* r, const PerTable& p) {
    return S_constraint_disable(c, r->owner, p.table, p.constraint);
}
int create(DB_VersionConstraints* c, const ZE_REGINFO* r, const PerTable& p) {
    // The final 0 means no cascade: while rows of an adds or deletes table refer to a state,
    // Oracle refuses to delete that state.
    return S_constraint_create(c, r->owner, p.table, p.column, c->conn->instance_owner, kStates,
                               kStateId, p.constraint, 0);
}

} // namespace

// This function and the ones like it below derive the names anew from r->id on each call and keep
// nothing between calls. They also read r->owner, so the registration record must be filled before
// any of them runs.
int S_states_adds_constraint_exist(DB_VersionConstraints* c, const ZE_REGINFO* r) {
    return exists(c, r, addsConstraint(r));
}
int S_states_adds_constraint_enable(DB_VersionConstraints* c, const ZE_REGINFO* r) {
    return enable(c, r, addsConstraint(r));
}
int S_states_adds_constraint_disable(DB_VersionConstraints* c, const ZE_REGINFO* r) {
    return disable(c, r, addsConstraint(r));
}
int S_states_adds_constraint_create(DB_VersionConstraints* c, const ZE_REGINFO* r) {
    return create(c, r, addsConstraint(r));
}
int S_states_deletes_constraint1_exist(DB_VersionConstraints* c, const ZE_REGINFO* r) {
    return exists(c, r, deletesConstraint(r, 1));
}
int S_states_deletes_constraint1_enable(DB_VersionConstraints* c, const ZE_REGINFO* r) {
    return enable(c, r, deletesConstraint(r, 1));
}
int S_states_deletes_constraint1_disable(DB_VersionConstraints* c, const ZE_REGINFO* r) {
    return disable(c, r, deletesConstraint(r, 1));
}
int S_states_deletes_constraint1_create(DB_VersionConstraints* c, const ZE_REGINFO* r) {
    return create(c, r, deletesConstraint(r, 1));
}
int S_states_deletes_constraint2_exist(DB_VersionConstraints* c, const ZE_REGINFO* r) {
    return exists(c, r, deletesConstraint(r, 2));
}
int S_states_deletes_constraint2_enable(DB_VersionConstraints* c, const ZE_REGINFO* r) {
    return enable(c, r, deletesConstraint(r, 2));
}
int S_states_deletes_constraint2_disable(DB_VersionConstraints* c, const ZE_REGINFO* r) {
    return disable(c, r, deletesConstraint(r, 2));
}
int S_states_deletes_constraint2_create(DB_VersionConstraints* c, const ZE_REGINFO* r) {
    return create(c, r, deletesConstraint(r, 2));
}

// ---- Recoveries ----

namespace {

// Runs a statement removing the rows of owner.table that refer to states
// no longer there; a statement that finds none is noted in the log under
// the recovery's name, with the table's name where naming_table.
int removeDeadRows(_DB_ConnectionRecord* conn, const WCHAR* owner, const WCHAR* table,
                   const std::u16string& statement, const char* recovery, bool naming_table) {
    const std::u16string failure = sqlf("Unable to remove dead rows from %U.%U", owner, table);
    int32_t rows = 0;
    const int rc = S_execute_sql(conn, statement.c_str(), 1, failure.c_str(), &rows);
    // Finding nothing to delete is only noted. The result stays 0, so enforceOne still makes its
    // second attempt at the constraint.
    if (rc == 0 && rows == 0) {
        if (naming_table)
            logf(conn, "Nothing found to remove from %U.%U in %s??\n", owner, table, recovery);
        else
            logf(conn, "Nothing found to remove in %s??\n", recovery);
    }
    return rc;
}

} // namespace

// Called by enforceOne once Oracle has refused to validate STATES_LINEAGE_FK. It deletes exactly
// the rows that break the constraint, those whose LINEAGE_ID has no match in STATES, so that the
// next attempt can validate.
int S_states_lineage_constraint_recovery(DB_VersionConstraints* c) {
    const WCHAR* o = c->conn->instance_owner;
    return removeDeadRows(
        c->conn, o, kLineages,
        sqlf("DELETE FROM %U.%U WHERE  lineage_id NOT IN (SELECT state_id FROM   %U.%U)", o,
             kLineages, o, kStates),
        "S_states_lineage_constraint_recovery", false);
}

int S_states_mvtables_constraint_recovery(DB_VersionConstraints* c) {
    const WCHAR* o = c->conn->instance_owner;
    return removeDeadRows(
        c->conn, o, kMvtables,
        sqlf("DELETE FROM %U.%U WHERE  state_id NOT IN (SELECT state_id FROM   %U.%U)", o,
             kMvtables, o, kStates),
        "S_states_mvtables_constraint_recovery", false);
}

int S_states_deletes_constraint_recovery(DB_VersionConstraints* c, const ZE_REGINFO* r) {
    const WCHAR* o = c->conn->instance_owner;
    WCHAR d[24];
    tableName(d, "D%d", r->id);
    // One statement clears the rows that break either of the two constraints, so both can share
    // this recovery. If it ran for the first constraint, the second usually finds nothing left to
    // remove. STATES is qualified with the instance owner, the deletes table with the table's own
    // owner.
    return removeDeadRows(
        c->conn, r->owner, d,
        sqlf("DELETE FROM %U.%U WHERE  %U NOT IN (SELECT %U FROM   %U.%U) OR %U NOT IN (SELECT "
             "%U FROM   %U.%U)",
             r->owner, d, kZelStateId, kStateId, o, kStates, kDeletedAt, kStateId, o, kStates),
        "S_states_deletes_constraint_recovery", true);
}

// On success the log exists and is closed, and the caller must delete it by log->logfile_name. On
// any failure after the open it is deleted here and count is 0, so the caller has nothing to clean
// up. The condition is SQL text that must hold as a predicate on the adds table.
int S_shape_create_deleted_logfile_by_sql(_DB_ConnectionRecord* conn, const ZE_REGINFO* r,
                                          const WCHAR* condition, _ZE_LogFile* log, LONG* count) {
    if (conn == nullptr || r == nullptr || condition == nullptr || log == nullptr ||
        count == nullptr)
        return ZE_INVALID_POINTER;
    *count = 0;
    WCHAR adds[DB_NAME_OUT_UNITS];
    db_make_adds_table_name(r->id, r->owner, adds);
    LONG handle = 0;
    // The flags and the spatial column are read only after this call, since the caller passes a
    // log it has assigned nothing to.
    int rc = db_open_delete_features_logfile(conn, r, adds, log, &handle);
    if (rc != 0)
        return rc;
    // A table log file lists row ids, a layer's its shapes' feature ids.
    const bool rows = (log->flags & DB_LOG_FLAG_TABLE) != 0;
    const WCHAR* column = rows ? r->rowid_column : log->spatial_column;
    // Building the condition text can run out of memory. Catching that here turns it into a return
    // code and lets the close below still run, so the open handle isn't left behind.
    try {
        // Rows without a shape have a null in the spatial column and so no id to log; a table log
        // uses row ids and needs no such filter.
        const std::u16string where =
            rows ? std::u16string(condition) : sqlf("%U AND %U IS NOT NULL", condition, column);
        rc = db_log_add_user_ids_by_query(conn, handle, column, nullptr, adds, where.c_str());
    } catch (const std::bad_alloc&) {
        rc = ZE_OUT_OF_SVMEM;
    }
    // The log is closed whatever the query gave, and it must be closed before it is counted. The
    // first failure wins: an error from the close only counts if adding the ids had succeeded.
    const int closed = DB_log_close(conn, handle);
    if (rc == 0)
        rc = closed;
    if (rc == 0)
        rc = DB_log_count(conn, log, count);
    if (rc != 0) {
        // Deleting the log may write to the connection's error record. Saving and restoring it
        // lets the caller see the failure that led here.
        const ZE_ERRORW saved = conn->xerr;
        DB_log_delete(conn, log->logfile_name);
        conn->xerr = saved;
        *count = 0;
    }
    return rc;
}

// Takes over the log: it is deleted at the end in every case, even with count 0 or after a failed
// removal. The two messages are format strings, so removal_failure must take one integer and
// deletion_failure one narrow string.
int S_remove_logged_orphan_shapes(_DB_ConnectionRecord* conn, const ZE_REGINFO* r,
                                  const _ZE_LogFile* log, LONG count, bool commit,
                                  const char* removal_failure, const char* deletion_failure) {
    int rc = 0;
    _ZE_LayerRecord* layer = nullptr;
    // With nothing logged, the layer lookup and the shape deletion are skipped and only the log
    // file remains to be removed.
    if (count > 0) {
        rc = DB_layer_get_info_by_table_name(conn, nullptr, r->table, nullptr, r->owner, &layer);
        if (rc == 0)
            rc = db_layer_delete_orphan_shapes(conn, layer, r->id, log, commit);
        if (rc != 0) {
            logf(conn, removal_failure, rc);
            if (rc == kDbmsError)
                S_connection_print_extended_error(conn);
        }
    }
    // Taken after the removal and before the log is deleted, so the error record the caller sees
    // is that of the removal. A log that can't be deleted is noted and doesn't change the result.
    const ZE_ERRORW saved = conn->xerr;
    if (DB_log_delete(conn, log->logfile_name) != 0) {
        // One UTF-16 unit needs at most three bytes in UTF-8, and a surrogate pair takes four
        // bytes for two units, so three times the units plus a terminator holds any name.
        char name[ZE_LOGFILE_NAME_UNITS * 3 + 1] = {0};
        int n = 0;
        ZES_wstrtoUTF8(name, sizeof name, log->logfile_name,
                       static_cast<int>(ZES_wstrlen(log->logfile_name)), &n);
        logf(conn, deletion_failure, name);
    }
    conn->xerr = saved;
    return rc;
}

int S_raster_create_deleted_logfile_by_sql(_DB_ConnectionRecord* conn, const ZE_REGINFO* r,
                                           const WCHAR* adds, const WCHAR* condition,
                                           DB_RasterDeletedLog* log) {
    if (conn == nullptr || r == nullptr || adds == nullptr || condition == nullptr ||
        log == nullptr)
        return ZE_INVALID_POINTER;
    // A null log inside the holder is reported as lack of memory, before any SQL is built.
    if (log->log == nullptr)
        return ZE_OUT_OF_SVMEM;
    // The log names the rows by their states: those of the rows under the
    // condition.
    const std::u16string states =
        sqlf("SELECT DISTINCT %U FROM %U WHERE %U", kZelStateId, adds, condition);
    const int rc =
        db_raster_create_deleted_logfile_by_state(conn, r, adds, states.c_str(), log->log);
    // The holder is marked live only when the log was really made.
    log->live = rc == 0;
    return rc;
}

// The order matters: the shape, raster and XML ids are read from the doomed rows, so the logs must
// be filled before the DELETE. Only after it are the shapes, rasters and documents those rows left
// behind removed. If making a log fails, the function returns with the adds table untouched.
int S_states_adds_constraint_recovery(DB_VersionConstraints* c, const ZE_REGINFO* r) {
    _DB_ConnectionRecord* conn = c->conn;
    const WCHAR* o = conn->instance_owner;
    WCHAR a[24];
    tableName(a, "A%d", r->id);
    // Filled only when the table has a layer; each later use, the cleanup on failure included, is
    // therefore guarded by the same flag.
    _ZE_LogFile log;
    LONG logged = 0;
    const bool layer = (r->flags & DB_REG_HAS_LAYER) != 0;
    if (layer) {
        const std::u16string condition =
            sqlf("%U NOT IN (SELECT state_id FROM %U.%U)", kZelStateId, o, kStates);
        const int rc =
            S_shape_create_deleted_logfile_by_sql(conn, r, condition.c_str(), &log, &logged);
        if (rc != 0)
            return rc;
    }
    // The raster ids of the doomed rows; the log goes whatever the end.
    DB_RasterDeletedLog rasters(conn);
    if (r->flags & DB_REG_HAS_RASTER) {
        const std::u16string adds = sqlf("%U.%U", r->owner, a);
        const std::u16string condition =
            sqlf("%U NOT IN (SELECT state_id FROM %U.%U)", kZelStateId, o, kStates);
        const int rc = S_raster_create_deleted_logfile_by_sql(conn, r, adds.c_str(),
                                                              condition.c_str(), &rasters);
        // The shape log was made a step earlier and has no holder to remove it, so each early
        // return from here on must delete it by hand. The error record is kept across that
        // deletion.
        if (rc != 0) {
            if (layer) {
                const ZE_ERRORW saved = conn->xerr;
                DB_log_delete(conn, log.logfile_name);
                conn->xerr = saved;
            }
            return rc;
        }
    }
    // The documents of the rows' XML columns, one log file per column.
    DB_XmlLogFiles xml{};
    if (r->flags & DB_REG_HAS_XML) {
        const std::u16string condition =
            sqlf("%U NOT IN (SELECT state_id FROM %U.%U)", kZelStateId, o, kStates);
        const int x = db_xml_create_deleted_logfiles_by_sql(
            conn, r, sqlf("%U.%U", r->owner, a).c_str(), condition.c_str(), &xml.count,
            &xml.columns, &xml.logs);
        if (x != 0) {
            if (layer) {
                const ZE_ERRORW saved = conn->xerr;
                DB_log_delete(conn, log.logfile_name);
                conn->xerr = saved;
            }
            return x;
        }
    }
    // Nothing before this statement changes the adds table. If it fails, the steps below only
    // clear away the logs and leave shapes, rasters and documents alone.
    int rc = removeDeadRows(conn, r->owner, a,
                            sqlf("DELETE FROM %U.%U WHERE  %U NOT IN (SELECT %U FROM   %U.%U)",
                                 r->owner, a, kZelStateId, kStateId, o, kStates),
                            "S_states_adds_constraint_recovery", true);
    // Documents are removed only once their rows are gone. A failure here becomes the result of
    // the recovery, so enforceOne stops and doesn't try the constraint again.
    if (rc == 0 && xml.count > 0) {
        rc = db_xml_delete_orphan_docs_by_log(conn, r, xml.count, xml.columns, xml.logs, 1);
        if (rc != 0)
            logf(conn,
                 "S_states_adds_constraint_recovery(): Error removing orphan xml docs, result = "
                 "%d.\n",
                 rc);
    }
    // The XML logs are removed after a failed DELETE as well as after a good one, so this must
    // stay ahead of the returns below.
    db_xml_delete_logfiles(conn, &xml,
                           "S_states_adds_constraint_recovery(): Error deleting xml logfile %s.\n");
    if (!layer)
        return rc != 0 ? rc : rasters.finish(r, 0);
    // The shapes still belong to rows that may exist, so only their log is deleted.
    if (rc != 0) {
        const ZE_ERRORW saved = conn->xerr;
        DB_log_delete(conn, log.logfile_name);
        conn->xerr = saved;
        return rc;
    }
    // A shape that stays behind is no failure of the recovery: the rows that
    // kept the constraint from validating are gone.
    S_remove_logged_orphan_shapes(
        conn, r, &log, logged, true,
        "S_states_adds_constraint_recovery(): Error removing orphan shapes, result = %d.\n",
        "S_states_adds_constraint_recovery): Error deleting shape logfile %s.\n");
    // The rasters only those rows held go (a failure is the recovery's).
    return rasters.finish(r, 0);
}

// ---- The flag procedure and the reference right ----

int S_set_version_constraints_flag(DB_VersionConstraints* c, const WCHAR* procedure, int value) {
    _DB_ConnectionRecord* conn = c->conn;
    // The flag is a procedure, not a table row: a caller runs it and gets zel_util.C_true or
    // zel_util.C_false in its OUT parameter. CREATE OR REPLACE lets a later run change the answer
    // without dropping the procedure first.
    int rc = runDdl(conn, sqlf("CREATE OR REPLACE PROCEDURE %U (flag_value  OUT  NUMBER) IS BEGIN "
                               "flag_value := zel_util.%s; END %U;",
                               procedure, value ? "C_true" : "C_false", procedure));
    if (rc != 0)
        return otherFailure(conn, rc);
    // Every database user may call the procedure, and may pass that right on.
    rc = runDdl(conn, sqlf("GRANT EXECUTE ON %U TO PUBLIC WITH GRANT OPTION", procedure));
    return otherFailure(conn, rc);
}

int S_remove_version_constraints_flag(DB_VersionConstraints* c, const WCHAR* procedure) {
    const int rc = runDdl(c->conn, sqlf("DROP PROCEDURE %U", procedure));
    // A procedure that isn't there is the state wanted, so 4043 counts as success. runDdl has
    // already put the number on the connection, and it is cleared so that no error remains beside
    // a result of 0.
    if (rc == kNoSuchObject) {
        DB_instance_clear_xerr(c->conn);
        return 0;
    }
    return otherFailure(c->conn, rc);
}

int S_grant_constraint_privileges_on_states(_DB_ConnectionRecord* conn) {
    // The adds and deletes tables may belong to other users, and Oracle lets a foreign key refer
    // to another schema's table only with the REFERENCES right on it. The grant covers only the
    // STATE_ID column and must come before the per-table constraints.
    const std::u16string failure = sqlf("Unable to grant references privilege on %U.%U.%U",
                                        conn->instance_owner, kStates, kStateId);
    return S_execute_sql(conn,
                         sqlf("GRANT REFERENCES (%U) ON %U TO PUBLIC", kStateId, kStates).c_str(),
                         1, failure.c_str(), nullptr);
}

// ---- Enforcing ----

namespace {

// Exists: nothing. Missing: create. Disabled: enable. A -5553 (rows that
// refer to missing states) runs the recovery once and retries; an enable
// that still fails falls through to creating.
template <typename Exist, typename Enable, typename Create, typename Recover>
int enforceOne(Exist exist, Enable en, Create cr, Recover recover) {
    int rc = exist();
    if (rc == 0)
        return 0;
    if (rc == DB_VC_CONSTRAINT_DISABLED) {
        rc = en();
        // The recovery removes the offending rows, then the enable is tried once more. A failed
        // recovery ends the attempt with its own code.
        if (rc == DB_VC_NOT_VALIDATED) {
            const int r = recover();
            if (r != 0)
                return r;
            rc = en();
        }
        if (rc == 0)
            return 0;
        // Any enable failure left over is treated as a missing constraint and goes on to the
        // create. If that too meets rows it can't validate, the recovery below runs again, so one
        // call may run it twice: once for the enable and once for the create.
        rc = DB_VC_CONSTRAINT_MISSING;
    }
    // Other codes from the existence check, such as a database error, say nothing about the
    // constraint and are returned without changing anything.
    if (rc != DB_VC_CONSTRAINT_MISSING)
        return rc;
    rc = cr();
    if (rc == DB_VC_NOT_VALIDATED) {
        const int r = recover();
        if (r != 0)
            return r;
        // There is no third attempt: if rows still break the constraint now, DB_VC_NOT_VALIDATED
        // goes back to the caller.
        rc = cr();
    }
    return rc;
}

// STATES_FK and STATES_VERSIONS_FK: rows that break them are reported, never
// deleted here.
template <typename Exist, typename Enable, typename Create>
int enforceReported(_DB_ConnectionRecord* conn, Exist exist, Enable en, Create cr, const char* word,
                    const char* text) {
    int rc = exist();
    if (rc == DB_VC_CONSTRAINT_DISABLED) {
        rc = en();
        // A create is tried only when the enable failed for some other reason. After
        // DB_VC_NOT_VALIDATED it would meet the same rows, so that result goes straight to the
        // report below.
        if (rc != 0 && rc != DB_VC_NOT_VALIDATED)
            rc = cr();
    } else if (rc == DB_VC_CONSTRAINT_MISSING) {
        rc = cr();
    }
    if (rc == DB_VC_NOT_VALIDATED) {
        S_contact_OVIN(conn, word, text);
        // The message in the log holds the detail; the caller gets a plain -1 and stops.
        return -1;
    }
    return rc;
}

// The privilege the constraints need, its lack explained in the log.
int requirePrivileges(_DB_ConnectionRecord* conn) {
    const int rc = S_check_constraint_privileges(conn);
    // Only a lack of the privilege is explained in the log. A failed query is returned with its
    // code and no text.
    if (rc == kInsufficientPermissions)
        logf(conn, kPrivilegeMessage);
    return rc;
}

int layerCacheSize(int32_t count) {
    // Rounds to a multiple of 5 that lies 6 to 10 above the count: 0 gives 10, 12 gives 12 + 10 -
    // 2 = 20, and 15 gives 25. The cache therefore has room for a few more layers than the
    // instance holds.
    return count + 10 - (count % 5);
}

} // namespace

// Steps run in a fixed order and the first failure ends the run. Constraints already in place
// stay, since Oracle commits each DDL statement, and the flag procedure isn't rewritten. A
// repeated run passes over the constraints that exist and goes on with the rest. A nonzero
// system_only leaves the adds and deletes tables alone.
int DB_instance_enforce_version_constraints(_DB_ConnectionRecord* conn,
                                            const _DB_SystemStorageConfig* storage,
                                            int system_only) {
    if (conn == nullptr)
        return ZE_INVALID_POINTER;
    DB_VersionConstraints context;
    // Zeroed before use because db_version_constraints_free runs on it at every return, even when
    // no step has put anything into it.
    std::memset(&context, 0, sizeof context);
    DB_VersionConstraints* c = &context;
    c->conn = conn;
    struct Freed {
        DB_VersionConstraints* c;
        ~Freed() { db_version_constraints_free(c); }
    } freed{c};

    // Callbacks already installed on the connection are kept; the local ones only fill empty
    // slots.
    if (conn->server_link.CB_registration_get_by_id == nullptr)
        conn->server_link.CB_registration_get_by_id =
            reinterpret_cast<DB_ServerCallback>(S_RI_registration_get_by_id);
    if (conn->server_link.CB_registration_get_by_name == nullptr)
        conn->server_link.CB_registration_get_by_name =
            reinterpret_cast<DB_ServerCallback>(S_RI_registration_get_by_name);
    S_RI_connection = conn;

    int rc = requirePrivileges(conn);
    if (rc != 0)
        return rc;
    // An existing cache is used as it is. A new one is sized from the layer count, so that count
    // must be read first.
    if (conn->layer_cache == nullptr) {
        int32_t count = 0;
        rc = DB_instance_get_layer_count(conn, &count);
        if (rc != 0) {
            logf(conn, "Error %d in getting layer count for instance.\n", rc);
            return rc;
        }
        rc = db_layers_cache_create(conn, layerCacheSize(count));
        if (rc != 0) {
            logf(conn, "Error %d when trying to create layer cache for %d layers (rounded up).\n",
                 rc, layerCacheSize(count));
            return rc;
        }
    }

    // STATES comes first because the other constraints all refer to it. Its bad rows are only
    // reported: deleting a state here could take away data that others depend on.
    rc = enforceReported(
        conn, [&] { return S_states_constraint_exist(c); },
        [&] { return S_states_constraint_enable(c); },
        [&] { return S_states_constraint_create(c); }, "States",
        "States referencing nonexistent states found.");
    if (rc != 0)
        return rc;
    // Rows of this table and of MVTABLES_MODIFIED that name missing states may be deleted, so both
    // use enforceOne with a recovery.
    rc = enforceOne([&] { return S_states_lineage_constraint_exist(c); },
                    [&] { return S_states_lineage_constraint_enable(c); },
                    [&] { return S_states_lineage_constraint_create(c); },
                    [&] { return S_states_lineage_constraint_recovery(c); });
    if (rc != 0)
        return rc;
    rc = enforceOne([&] { return S_states_mvtables_constraint_exist(c); },
                    [&] { return S_states_mvtables_constraint_enable(c); },
                    [&] { return S_states_mvtables_constraint_create(c); },
                    [&] { return S_states_mvtables_constraint_recovery(c); });
    if (rc != 0)
        return rc;

    // The index goes in before the constraint on the same column. Without an index on a foreign
    // key's column, Oracle has to scan and lock the child table when a row of STATES is deleted.
    // Only -64 leads to a create; any other failure ends the run.
    rc = S_versions_stateid_index_exist(c);
    if (rc == kMissingIndex)
        rc = S_versions_stateid_index_create(c, storage);
    if (rc != 0)
        return rc;

    rc = enforceReported(
        conn, [&] { return S_states_versions_constraint_exist(c); },
        [&] { return S_states_versions_constraint_enable(c); },
        [&] { return S_states_versions_constraint_create(c); }, "Versions",
        "Versions referencing nonexistent states found.");
    if (rc != 0)
        return rc;

    if (!system_only) {
        rc = S_grant_constraint_privileges_on_states(conn);
        if (rc != 0)
            return rc;
        ZE_REGINFO reg;
        // A restart of 1 begins the scan and 0 moves it on. The loop ends on any nonzero code, so
        // the normal end of the scan and a real failure both arrive below in rc.
        for (int restart = 1; (rc = dbadm::nextMultiversioned(conn, restart, &reg)) == 0;
             restart = 0) {
            const ZE_REGINFO* r = &reg;
            rc = enforceOne([&] { return S_states_adds_constraint_exist(c, r); },
                            [&] { return S_states_adds_constraint_enable(c, r); },
                            [&] { return S_states_adds_constraint_create(c, r); },
                            [&] { return S_states_adds_constraint_recovery(c, r); });
            // The three constraints of a table are tried in turn, and each runs only if the one
            // before it succeeded.
            if (rc == 0)
                rc = enforceOne([&] { return S_states_deletes_constraint1_exist(c, r); },
                                [&] { return S_states_deletes_constraint1_enable(c, r); },
                                [&] { return S_states_deletes_constraint1_create(c, r); },
                                [&] { return S_states_deletes_constraint_recovery(c, r); });
            if (rc == 0)
                rc = enforceOne([&] { return S_states_deletes_constraint2_exist(c, r); },
                                [&] { return S_states_deletes_constraint2_enable(c, r); },
                                [&] { return S_states_deletes_constraint2_create(c, r); },
                                [&] { return S_states_deletes_constraint_recovery(c, r); });
            if (rc != 0) {
                // A scan abandoned half way is restarted by the next caller.
                DB_registration_scan(conn, 1, &reg);
                return rc;
            }
        }
        // -4 is the normal end of the scan; anything else means that some tables may not have been
        // visited.
        if (rc != kEndOfScan) {
            logf(conn, kScanFailed, rc);
            if (rc == kDbmsError)
                S_connection_print_extended_error(conn);
            return rc;
        }
    }
    // Written last, so the procedure answers C_true only after every multiversioned table has been
    // dealt with. A system_only run writes C_false, because it hasn't looked at those tables.
    return S_set_version_constraints_flag(c, kRiFlagProcedure, system_only ? 0 : 1);
}

int S_versions_stateid_index_exist(DB_VersionConstraints* c) {
    return S_index_exists(c->conn, kVersions, kStateId, kVersionsIndex);
}

int S_versions_stateid_index_create(DB_VersionConstraints* c,
                                    const _DB_SystemStorageConfig* storage) {
    std::u16string clause = dbadm::sqlf("%s", kDefaultIndexStorage);
    // The configuration is consulted only when its marker is 100. Its VERSIONS_INDEX entry then
    // replaces the default clause as a whole, with no merging of the two; a name not found or an
    // empty value keeps the default.
    if (storage != nullptr && storage->marker == 100) {
        int which = -1;
        for (int i = 0; i < ZE_DBTUNE_SYSTABLES; ++i)
            if (std::strcmp(ZES_DBTUNE_SYSTABLE_NAMES[i], "VERSIONS_INDEX") == 0)
                which = i;
        if (which >= 0 && storage->values[which][0] != 0)
            clause = storage->values[which];
    }
    return S_index_create(c->conn, kVersions, kStateId, kVersionsIndex, clause.c_str());
}

// ---- Disabling ----

int DB_instance_disable_version_constraints(_DB_ConnectionRecord* conn) {
    if (conn == nullptr)
        return ZE_INVALID_POINTER;
    DB_VersionConstraints context;
    std::memset(&context, 0, sizeof context);
    DB_VersionConstraints* c = &context;
    c->conn = conn;
    int rc = requirePrivileges(conn);
    if (rc != 0)
        return rc;
    // A constraint that doesn't exist needs no disabling, so a missing one counts as success and
    // the run goes on.
    auto off = [](int r) { return r == DB_VC_CONSTRAINT_MISSING ? 0 : r; };
    // The chain stops at the first real failure and returns with the flag procedure still in
    // place; constraints disabled before that stay disabled.
    if ((rc = off(S_states_constraint_disable(c))) != 0 ||
        (rc = off(S_states_lineage_constraint_disable(c))) != 0 ||
        (rc = off(S_states_mvtables_constraint_disable(c))) != 0 ||
        (rc = off(S_states_versions_constraint_disable(c))) != 0)
        return rc;
    ZE_REGINFO reg;
    for (int restart = 1; (rc = dbadm::nextMultiversioned(conn, restart, &reg)) == 0; restart = 0) {
        if ((rc = off(S_states_adds_constraint_disable(c, &reg))) != 0 ||
            (rc = off(S_states_deletes_constraint1_disable(c, &reg))) != 0 ||
            (rc = off(S_states_deletes_constraint2_disable(c, &reg))) != 0) {
            // Restarts the scan for its next user and overwrites reg. Its own result is ignored so
            // that rc keeps the failure of the disable.
            DB_registration_scan(conn, 1, &reg);
            return rc;
        }
    }
    if (rc != kEndOfScan) {
        logf(conn, kScanFailed, rc);
        if (rc == kDbmsError)
            S_connection_print_extended_error(conn);
    } else {
        rc = 0;
    }
    // Dropped even when the scan broke off, since some constraints are already disabled by then
    // and the flag no longer holds. The scan's error takes precedence over that of the drop.
    const int dropped = S_remove_version_constraints_flag(c, kRiFlagProcedure);
    return rc != 0 ? rc : dropped;
}
