// The 64-bit upgrade of the versioning tables of a DB2 instance.
#include "dbsystab_upgrade64.h"

#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "dbcoldesc.h"
#include "dbconn.h"
#include "dbconnect.h"
#include "dbname.h"
#include "dbparams.h"
#include "dbstate_tables.h"
#include "dbsystab.h"
#include "dbsystab_lineages.h"
#include "dbsystab_util.h"
#include "zel_schema.h"

using namespace db2sys;

namespace {

using Upgrade64Namer = void (*)(_DB_ConnectionRecord*, WCHAR*);

// The engine type of the key column: 0 with the type, or the describe's
// code (-37 for a missing table).
int kU64eyType(_DB_ConnectionRecord* conn, const WCHAR* column, const WCHAR* table, int* type,
               std::u16string* sql_out = nullptr) {
    // The condition 1 = 0 matches no row, so the statement serves only to describe the column and
    // costs the same on a large table as on an empty one.
    const std::u16string sql = sqlf("SELECT %U FROM %U WHERE 1 = 0", column, table);
    // The text is handed out before the describe runs, so a caller whose describe failed can still
    // log the statement.
    if (sql_out != nullptr)
        *sql_out = sql;
    int16_t count = 0;
    ZE_COLUMN_DEFW* defs = nullptr;
    int32_t* sizes = nullptr;
    int16_t* types = nullptr;
    int rc = db_describe_sql_stmt(conn, sql.c_str(), nullptr, &count, &defs, &sizes, &types);
    *type = rc == 0 && count > 0 && defs != nullptr ? defs[0].zel_type : 0;
    // The three arrays belong to this function after the describe. They start as null, so freeing
    // them is harmless when the call failed before filling them.
    std::free(defs);
    std::free(sizes);
    std::free(types);
    return rc;
}

// A key column counts as upgraded when it is a 64-bit integer or a 64-bit float. The old form is
// tested separately as ZE_INT32_TYPE, so a type that is neither passes neither test.
bool u64Widened(int type) {
    return type == ZE_INT64_TYPE || type == ZE_FLOAT64_TYPE;
}

int u64RowCount(_DB_ConnectionRecord* conn, const WCHAR* table) {
    const int n = db_fetch_int(conn, sqlf("SELECT count(*) FROM %U", table).c_str());
    // No row is read as a count of 0. Other negative values are error codes and go through
    // unchanged, which is why the caller tests both counts for being below zero before comparing
    // them.
    return n == DB_CLI_END_OF_ROWS ? 0 : n;
}

// Drops each object with the statement format (of the table and the name,
// or of the name): 0, or the first failure
// other than "already gone" (-64, -37), with its message.
int u64DropEach(_DB_ConnectionRecord* conn, const WCHAR* table, int count,
                const WCHAR* const* names, bool with_table, const char* format,
                const char* message) {
    // Codes for objects that are already gone do not stop the loop, so a run that was interrupted
    // between two drops can go through the same list again.
    for (int i = 0; i < count; ++i) {
        // With the table, the format takes two names, as in ALTER TABLE t DROP CONSTRAINT c;
        // without it, only the object's name, as in DROP INDEX i. The flag must agree with the
        // number of %U in the format.
        const std::u16string sql =
            with_table ? sqlf(format, table, names[i]) : sqlf(format, names[i]);
        const int rc = ddl(conn, sql, 1, 1);
        if (rc != 0 && rc != -64 && rc != -37) {
            // The message needs exactly two %U, for the table and then the statement.
            logf(conn, message, table, sql.c_str());
            return rc;
        }
    }
    return 0;
}

// One table of the upgrade: its names from the table's namer and the step's
// lists.
int u64RunStep(_DB_ConnectionRecord* conn, const _DB_SystemStorageConfig* storage,
               Upgrade64Namer namer, const char16_t* key, const char* copy,
               std::vector<std::u16string> constraints, std::vector<std::u16string> indexes,
               std::vector<std::u16string> triggers, DB_SysTabCreateFn create,
               DB_SysTabLineagesCreateFn create_lineages) {
    WCHAR table[DB_NAME_OUT_UNITS];
    namer(conn, table);
    // The old copy's name is the full table name with a suffix, so a table a.t is set aside as
    // a.t_old32. DB_instance_states_table_upgrade builds the same name for VERSIONS to find an
    // unfinished run, so the suffix must match in both places.
    const std::u16string old = sqlf("%U_old32", table);
    auto pointers = [](const std::vector<std::u16string>& v) {
        // The pointers refer to the strings of the caller's vectors, which are parameters of
        // u64RunStep and live until it returns. The lambda must keep taking its argument by
        // reference, since pointers into a copy would dangle.
        std::vector<const WCHAR*> out;
        for (const std::u16string& s : v)
            out.push_back(s.c_str());
        return out;
    };
    const std::vector<const WCHAR*> c = pointers(constraints), i = pointers(indexes),
                                    t = pointers(triggers);
    return S_sys_table_upgrade64(conn, storage, table, old.c_str(), key, copy,
                                 static_cast<int>(c.size()), c.data(), static_cast<int>(i.size()),
                                 i.data(), static_cast<int>(t.size()), t.data(), create,
                                 create_lineages);
}

} // namespace

int db_upgrade_mvtables_64bit(_DB_ConnectionRecord*) {
    return 0;
}

// Brings one table to its 64-bit form by setting it aside, making it anew, copying the rows and
// dropping the old copy. The types of the key column in the table and in its old copy show how far
// an earlier run got, so a repeated call resumes there. copy_sql takes the new table first and the
// old one second. Exactly one of the two creators should be given. A result of 0 means the rows
// are in the new table, even if the old copy could not be dropped.
int S_sys_table_upgrade64(_DB_ConnectionRecord* conn, const _DB_SystemStorageConfig* storage,
                          const WCHAR* table, const WCHAR* old_table, const WCHAR* key_column,
                          const char* copy_sql, int constraint_count,
                          const WCHAR* const* constraints, int index_count,
                          const WCHAR* const* indexes, int trigger_count,
                          const WCHAR* const* triggers, DB_SysTabCreateFn create,
                          DB_SysTabLineagesCreateFn create_lineages) {
    WCHAR database[DB_DATABASE_UNITS], owner[DB_OWNER_UNITS], bare[DB_TABLE_UNITS];
    WCHAR old_database[DB_DATABASE_UNITS], old_owner[DB_OWNER_UNITS], old_bare[DB_TABLE_UNITS];
    DB_table_parse_name(conn, table, database, owner, bare);
    DB_table_parse_name(conn, old_table, old_database, old_owner, old_bare);
    // create wins when it is given. The lineage creator gets 0 for convert and for states_created,
    // because here the table is simply missing and STATES may hold many states.
    auto make = [&]() {
        return create != nullptr ? create(conn, storage) : create_lineages(conn, storage, 0, 0);
    };
    auto failedCreate = [&](int rc) {
        logf(conn, "FAILED to create table %U for 64 bit upgrade.\nError: %d\n", table, rc);
        return rc;
    };
    auto failedUpgrade = [&](const std::u16string& sql, int rc) {
        logf(conn, "FAILED to upgrade table %U for 64 bit upgrade.\nSQL:%U\nError: %d\n", table,
             sql.c_str(), rc);
        return rc;
    };
    // The stages run in this order and each falls through to the next. Starting at kCreate
    // matters: the branch that renames the table does not set next, and relies on it to go on to
    // the creation.
    enum { kCreate, kFill, kDropOld } next = kCreate;

    std::u16string sql;
    int type = 0, old_type = 0;
    int rc = kU64eyType(conn, key_column, table, &type, &sql);
    if (rc == -37) {
        rc = kU64eyType(conn, key_column, old_table, &old_type, &sql);
        // The table is gone but its 32-bit copy is there, so the earlier run stopped between the
        // rename and the creation; drops and rename are skipped.
        if (rc == 0 && old_type == ZE_INT32_TYPE) {
            next = kCreate; // moved aside by an earlier run
        } else if (rc == 0 || rc == -37) {
            // There is no 32-bit copy to take rows from, so a new table is all that is needed.
            rc = make();
            return rc == 0 ? 0 : failedCreate(rc);
        } else {
            return failedUpgrade(sql, rc);
        }
    } else if (rc != 0) {
        return failedUpgrade(sql, rc);
    } else if (u64Widened(type)) {
        // The table is already wide. Without an old copy there is nothing left to do; with a
        // 32-bit one the earlier run stopped before the copy or before the final drop, and the row
        // counts tell which.
        rc = kU64eyType(conn, key_column, old_table, &old_type, &sql);
        if (rc == -37)
            return 0;
        if (rc != 0)
            return failedUpgrade(sql, rc);
        if (old_type != ZE_INT32_TYPE)
            return 0;
        // The copy of an earlier run is complete when the new table holds
        // the old rows; one that holds fewer (the first row its creation
        // writes, or nothing) is filled again.
        const int now = u64RowCount(conn, table), before = u64RowCount(conn, old_table);
        if (now < 0)
            return failedUpgrade(sqlf("SELECT count(*) FROM %U", table), now);
        if (before < 0)
            return failedUpgrade(sqlf("SELECT count(*) FROM %U", old_table), before);
        // For example, 1 row in the new table against 40 in the old one means fill again, while 40
        // against 40 means only the drop is left. An empty old table also goes straight to the
        // drop.
        next = now >= before ? kDropOld : kFill;
    } else {
        // Triggers, indexes and constraints go before the rename, so the old copy does not carry
        // them along and their names are free for the new table.
        rc = u64DropEach(conn, table, trigger_count, triggers, false, "DROP TRIGGER %U",
                         "FAILED to drop trigger on table %U for 64 bit upgrade.\nSQL:%U\n");
        if (rc == 0)
            rc = u64DropEach(conn, table, index_count, indexes, false, "DROP INDEX %U",
                             "FAILED to drop index on table %U for 64 bit upgrade.\nSQL:%U\n");
        if (rc == 0)
            rc = u64DropEach(conn, table, constraint_count, constraints, true,
                             "ALTER TABLE %U DROP CONSTRAINT %U",
                             "FAILED to drop constraint on table %U for 64 bit upgrade.\nSQL:%U\n");
        if (rc != 0)
            return rc;
        // The new name is given without its owner, because RENAME in DB2 keeps the table in its
        // schema and takes an unqualified target.
        sql = sqlf("RENAME %U TO %U", table, old_bare);
        rc = ddl(conn, sql, 1, 1);
        if (rc != 0)
            return failedUpgrade(sql, rc);
    }

    if (next == kCreate) {
        rc = make();
        if (rc != 0)
            return failedCreate(rc);
        next = kFill;
    }
    if (next == kFill) {
        // Clears the row that the creation may have written, or what an earlier run left, so that
        // the copy neither doubles rows nor runs into a unique key. An already empty table reports
        // DB_CLI_NO_ROWS, which is accepted.
        sql = sqlf("DELETE FROM %U", table);
        rc = ddl(conn, sql, 1, 1);
        if (rc != 0 && rc != DB_CLI_NO_ROWS) {
            logf(conn, "FAILED to initialize table %U for 64 bit upgrade.\nSQL:%U\nError: %d\n",
                 table, sql.c_str(), rc);
            db_rollback_ddlsql(conn);
            return rc;
        }
        sql = sqlf(copy_sql, table, old_table);
        rc = ddl(conn, sql, 1, 0);
        // An old table without rows also ends in DB_CLI_NO_ROWS and counts as copied. The commit
        // must succeed before the code goes on to the drop, since until then the old table holds
        // the only lasting copy of the rows.
        if (rc == 0 || rc == DB_CLI_NO_ROWS)
            rc = db_commit_ddlsql(conn);
        if (rc != 0) {
            logf(conn, "FAILED to copy data for table %U for 64 bit upgrade.\nSQL:%U\nError: %d\n",
                 table, sql.c_str(), rc);
            db_rollback_ddlsql(conn);
            return rc;
        }
    }
    sql = sqlf("DROP TABLE %U", old_bare);
    // A failure here is only logged, because the new table is complete by now. Another call for
    // this table would find equal counts and try just the drop again.
    rc = ddl(conn, sql, 1, 1);
    if (rc != 0)
        logf(conn,
             "FAILED to drop obsolete table %U for 64 bit upgrade - continuing...\nSQL:%U\nError: "
             "%d\n",
             old_table, sql.c_str(), rc);
    return 0;
}

// The copy statements of this and the following steps name their columns on both sides, so the new
// table may order its columns differently. An empty list means there is nothing of that kind to
// drop.
int S_state_locks_table_upgrade64(_DB_ConnectionRecord* conn,
                                  const _DB_SystemStorageConfig* storage) {
    return u64RunStep(conn, storage, db_make_state_locks_table_name, u"state_id",
                      "INSERT INTO %U (zel_id, state_id, autolock, lock_type) SELECT zel_id, "
                      "state_id, autolock, lock_type FROM %U",
                      {u"state_locks_pk"}, {}, {}, DBS_state_locks_create, nullptr);
}

// The trigger sits on STATES but deletes from this table, so it is dropped before the table is
// renamed. The creator goes into the last argument, since it takes convert and states_created as
// well.
int S_state_lineages_table_upgrade64(_DB_ConnectionRecord* conn,
                                     const _DB_SystemStorageConfig* storage) {
    return u64RunStep(conn, storage, db_make_state_lineages_table_name, u"lineage_name",
                      "INSERT INTO %U (lineage_name,lineage_id) SELECT lineage_name,lineage_id "
                      "FROM %U ",
                      {u"lineage_pk"}, {u"lineage_id_idx"}, {u"ZEL_LINEAGE_DELETE"}, nullptr,
                      DB_instance_lineages_table_create);
}

int S_lineages_modified_table_upgrade64(_DB_ConnectionRecord* conn,
                                        const _DB_SystemStorageConfig* storage) {
    return u64RunStep(conn, storage, db_make_lineages_modified_table_name, u"lineage_name",
                      "INSERT INTO %U (lineage_name,time_last_modified) SELECT "
                      "lineage_name,time_last_modified FROM %U",
                      {u"lineages_mod_pk"}, {}, {}, DBS_lineages_modified_create, nullptr);
}

int S_mvtables_modified_table_upgrade64(_DB_ConnectionRecord* conn,
                                        const _DB_SystemStorageConfig* storage) {
    return u64RunStep(conn, storage, db_make_mvtables_modified_table_name, u"state_id",
                      "INSERT INTO %U (state_id,registration_id) SELECT state_id,registration_id "
                      "FROM %U",
                      {}, {u"mvtables_mod_ix"}, {}, DB_instance_modified_table_create, nullptr);
}

int S_current_state_lineage_table_upgrade64(_DB_ConnectionRecord* conn,
                                            const _DB_SystemStorageConfig* storage) {
    // Both functions are dropped before the table is touched. An error is only logged, so a
    // repeated run in which they are already gone still goes on to the table.
    for (const char16_t* drop :
         {u"DROP FUNCTION zel_current_state", u"DROP FUNCTION zel_v_is_writable"}) {
        const int rc = ddl(conn, drop, 1, 0);
        if (rc != 0)
            logf(conn, "%U: error %d\n", drop, rc);
    }
    return u64RunStep(conn, storage, db_make_current_state_lineage_table_name, u"lineage_name",
                      "INSERT INTO %U (lineage_name, lineage_id, appid, current_state) SELECT "
                      "lineage_name, lineage_id, appid, current_state FROM %U",
                      {}, {}, {}, DB_instance_current_state_lineage_table_create, nullptr);
}

// Unlike the other steps, this one has work left after the table is done: the trigger that was
// dropped with the old STATES is made again on the new one.
int S_states_table_upgrade64(_DB_ConnectionRecord* conn, const _DB_SystemStorageConfig* storage) {
    int rc = u64RunStep(conn, storage, db_make_states_table_name, u"state_id",
                        "INSERT INTO %U (state_id,owner,creation_time,closing_time,parent_state_id,"
                        "lineage_name) SELECT state_id,owner,creation_time,closing_time,parent_"
                        "state_id,lineage_name FROM %U",
                        {u"states_pk", u"states_uk"}, {}, {u"ZEL_LINEAGE_DELETE"},
                        DB_instance_states_table_create, nullptr);
    if (rc != 0)
        return rc;
    WCHAR states[DB_NAME_OUT_UNITS], lineages[DB_NAME_OUT_UNITS];
    db_make_states_table_name(conn, states);
    db_make_state_lineages_table_name(conn, lineages);
    // Deleting a state also removes its own row of the lineages: for state 7 with lineage_name 3,
    // the row with lineage_name 3 and lineage_id 7. Rows that other states have under that lineage
    // name stay.
    const std::u16string sql =
        sqlf("CREATE TRIGGER ZEL_LINEAGE_DELETE  AFTER DELETE ON %U  REFERENCING OLD AS old  FOR "
             "EACH ROW MODE DB2SQL    DELETE FROM %U    WHERE lineage_name = old.lineage_name AND "
             "         lineage_id = old.state_id ",
             states, lineages);
    // An error here is returned, not just logged, so S_upgrade_systabs_64bit stops before VERSIONS
    // and the upgrade does not count as finished.
    rc = ddl(conn, sql, 0, 1);
    if (rc != 0)
        logf(conn, "FAILED to create trigger %U for 64 bit upgrade.\nSQL:%U\nError: %d\n", states,
             sql.c_str(), rc);
    return rc;
}

int S_versions_table_upgrade64(_DB_ConnectionRecord* conn, const _DB_SystemStorageConfig* storage) {
    return u64RunStep(conn, storage, db_make_versions_table_name, u"state_id",
                      "INSERT INTO %U (name,owner,version_id,status,state_id,description,parent_"
                      "name,parent_owner,parent_version_id,creation_time) SELECT "
                      "name,owner,version_id,status,state_id,description,parent_name,parent_owner,"
                      "parent_version_id,creation_time FROM %U",
                      {u"versions_uk", u"versions_uk2"}, {}, {}, DB_instance_versions_table_create,
                      nullptr);
}

// The first failure stops the chain. Tables finished earlier return 0 quickly on the next run.
// VERSIONS must stay last, because its key type is what DB_instance_states_table_upgrade reads to
// tell whether the whole chain is done; moved forward, it would hide steps that are still open.
// STATE_LINEAGES comes before STATES, whose step builds a trigger that deletes from it.
int S_upgrade_systabs_64bit(_DB_ConnectionRecord* conn, const _DB_SystemStorageConfig* storage) {
    for (auto step : {S_state_locks_table_upgrade64, S_state_lineages_table_upgrade64,
                      S_lineages_modified_table_upgrade64, S_mvtables_modified_table_upgrade64,
                      S_current_state_lineage_table_upgrade64, S_states_table_upgrade64,
                      S_versions_table_upgrade64}) {
        const int rc = step(conn, storage);
        if (rc != 0)
            return rc;
    }
    return 0;
}

// Called by the creation sequence when the VERSIONS test gives -53. It may be called again after a
// stop at any step.
int DB_instance_states_table_upgrade(_DB_ConnectionRecord* conn,
                                     const _DB_SystemStorageConfig* storage) {
    try {
        WCHAR versions[DB_NAME_OUT_UNITS];
        db_make_versions_table_name(conn, versions);
        int type = 0;
        int rc = kU64eyType(conn, u"state_id", versions, &type);
        // VERSIONS is the last table upgraded: widened means done, unless
        // an earlier run stopped inside the VERSIONS step itself (the table
        // moved aside and missing, or made anew while its old copy still
        // holds the rows). Then the run resumes.
        if (rc == -37 || (rc == 0 && u64Widened(type))) {
            const std::u16string old = sqlf("%U_old32", versions);
            int old_type = 0;
            const int old_rc = kU64eyType(conn, u"state_id", old.c_str(), &old_type);
            // With no 32-bit copy left, rc says which case this is: 0 when VERSIONS is wide and
            // the upgrade is complete, or -37 when VERSIONS does not exist at all.
            if (old_rc != 0 || old_type != ZE_INT32_TYPE)
                return rc;
            // Clears a possible -37: the missing table is now explained by its old copy, and the
            // VERSIONS step will make it again.
            rc = 0;
        } else if (rc != 0) {
            return rc;
        }
        rc = db_upgrade_mvtables_64bit(conn);
        if (rc == 0)
            rc = S_upgrade_systabs_64bit(conn, storage);
        return rc;
    } catch (const std::bad_alloc&) {
        // The names and statements are built in strings and vectors that may throw. The exception
        // is turned into a code here, and tables already upgraded stay as they are for the next
        // call.
        return -12;
    }
}
