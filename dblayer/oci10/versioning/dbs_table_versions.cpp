// The versioning tables of an instance: STATES with its base state 0,
// VERSIONS with the DEFAULT version, MVTABLES_MODIFIED, and the state id
// sequence; their checks bring older forms up to date.

#include <cstring>

#include "dbconn.h"
#include "dbinstance_io.h"
#include "dbsetup_support.h"
#include "dbsetup_tables.h"
#include "dbstate_def.h"
#include "dbtable_util.h"
#include "zelwstr.h"

namespace {

// Creates and checks the three tables through the dbsetup helpers, with 0 meaning success. A
// create call sends CREATE TABLE with the storage clauses written into it, adds the first row
// where the table starts with one, and grants SELECT to PUBLIC. A check call probes the instance
// owner's table with a small select and turns the DBMS error into one of the layer's codes. The
// STATES and VERSIONS checks also alter what they find, so they are not read-only. Both STATES
// calls end at the sequence state_id_generator_nc, which is made only when it is missing.
const char* const kVerStatesIndex =
    "INITRANS 5 STORAGE (FREELISTS 4 INITIAL 128K NEXT 128K MINEXTENTS 1 MAXEXTENTS 200)";
const char* const kVerStatesTable =
    "INITRANS 4 STORAGE (FREELISTS 4 INITIAL 1M NEXT 128K MINEXTENTS 1 MAXEXTENTS 200)";
const char* const kVerVersionsIndex =
    "INITRANS 4 STORAGE (FREELISTS 4 INITIAL 128K NEXT 128K MINEXTENTS 1 MAXEXTENTS 200)";
const char* const kVerVersionsTable =
    "INITRANS 4 STORAGE (FREELISTS 4 INITIAL 256K NEXT 128K MINEXTENTS 1 MAXEXTENTS 200)";
const char* const kVerModifiedClause =
    "INITRANS 4 STORAGE (FREELISTS 4 INITIAL 2M NEXT 1M MINEXTENTS 1 MAXEXTENTS 200)";

// The base state 0: owned by the instance owner, its own parent, lineage 0,
// created and closed now (the plain STATES insert). Committed.
int verInsertBaseState(_DB_ConnectionRecord* conn) {
    ZE_STATEINFO base;
    std::memset(&base, 0, sizeof base);
    // Four bytes are copied, so the tag ends with the literal's own null.
    std::memcpy(base.tag, "StA", 4);
    // At most 31 characters are taken, which fits the NVARCHAR2(32) owner column.
    ZES_wstrncpy(base.owner, dbsetup::owner(conn), 31);
    base.closing_time = 1; // closed when made
    return DB_states_def_insert(conn, &base);
}

// The version DEFAULT of the instance owner on state 0 (the plain VERSIONS
// insert). Committed.
int verInsertDefaultVersion(_DB_ConnectionRecord* conn) {
    ZE_VERSIONINFO v;
    std::memset(&v, 0, sizeof v);
    std::memcpy(v.tag, "VeR", 4);
    ZES_wstrcpy(v.name, u"DEFAULT");
    ZES_wstrncpy(v.owner, dbsetup::owner(conn), 31);
    // The table has just been created and is empty, so id 1 cannot collide under versions_uk2.
    v.id = 1;
    v.access = 1;
    ZES_wstrcpy(v.description, u"Instance default version.");
    WCHAR stored[64];
    return DB_versions_def_insert(conn, &v, 0, stored, nullptr);
}

// Turns the parent's name and owner into its id: a row whose parent pair matches the version with
// id 3 gets parent_version_id 3. A row without a parent name matches nothing and gets NULL. Every
// version_id must be filled in before this runs, and (name, owner) must be unique, or the subquery
// would return more than one row and the update would fail.
const char16_t* const kVerParentUpdate =
    u"UPDATE versions outer SET    parent_version_id =          (SELECT inner.version_id       "
    u"    FROM   versions inner          WHERE  outer.parent_name = inner.name AND             "
    u"    outer.parent_owner = inner.owner)";

} // namespace

// ------------------------------------------------------------------ STATES

int DB_instance_states_table_create(_DB_ConnectionRecord* conn,
                                    const _DB_SystemStorageConfig* storage) {
    // One clause text serves both constraints. states_uk allows a parent only one child per
    // lineage; the base state, being its own parent, already holds the pair (0,0), so no child of
    // state 0 can use lineage 0.
    std::u16string ix = dbsetup::clause(storage, dbsetup::Clause::StatesIndex, kVerStatesIndex);
    std::u16string sql = dbsetup::sqlf(
        "CREATE TABLE states (state_id INTEGER NOT NULL, owner NVARCHAR2(32) NOT NULL, "
        "creation_time DATE NOT NULL, closing_time DATE, parent_state_id INTEGER NOT NULL, "
        "lineage_name INTEGER NOT NULL, "
        "CONSTRAINT states_uk UNIQUE (parent_state_id,lineage_name) USING INDEX %U, "
        "CONSTRAINT states_pk PRIMARY KEY (state_id) USING INDEX %U) %U",
        ix.c_str(), ix.c_str(),
        dbsetup::clause(storage, dbsetup::Clause::StatesTable, kVerStatesTable).c_str());
    int rc = dbsetup::ddl(conn, sql, 0);
    if (rc != 0)
        return rc;
    rc = verInsertBaseState(conn);
    if (rc != 0) {
        // STATES without its base state would be found again as complete:
        // the table goes, so that a new run makes it with its row.
        ZE_ERRORW failure = conn->xerr;
        // The insert's error is copied before the drop and put back after it, so the caller reads
        // why the insert failed and not what the drop left in conn->xerr. The result of the drop
        // itself is not looked at.
        DB_table_drop(conn, u"states");
        conn->xerr = failure;
        return rc;
    }
    rc = dbsetup::ddl(conn, u"GRANT SELECT ON states TO PUBLIC", 1);
    if (rc != 0)
        return rc;
    // A sequence that is already there is kept as it stands, so its numbering goes on. A new one
    // starts at 1 because the base state has taken 0.
    int exists = 0;
    rc = S_exist_state_id_sequence(conn, &exists);
    if (rc != 0)
        return rc;
    return exists ? 0 : S_create_state_id_sequence(conn, 1);
}

// Accepts both forms of STATES: with a lineage_length column, which is made nullable if it is not,
// and without one, as the create call makes it. Then it ensures that the sequence exists.
int DB_instance_states_table_exists(_DB_ConnectionRecord* conn, const _DB_SystemStorageConfig*) {
    int size = 0, nullable = 1;
    int rc = dbsetup::describeFirst(
        conn, dbsetup::sqlf("SELECT lineage_length FROM %U.states", dbsetup::owner(conn)), &size,
        &nullable);
    rc = rc == 0 ? 0 : dbsetup::engineCode(rc);
    if (rc == 0 && !nullable) {
        rc = dbsetup::ddl(conn, u"ALTER TABLE states MODIFY (lineage_length NULL)", 0);
        if (rc != 0)
            return rc;
    } else if (rc != 0 && rc != -38) {
        return rc;
    }
    int exists = 0;
    rc = S_exist_state_id_sequence(conn, &exists);
    if (rc != 0 || exists)
        return rc;
    // The new sequence must start above the stored ids, or the next state would break states_pk.
    // With a highest id of 120 it is asked to start at 121.
    int64_t max = 0;
    rc = DB_instance_get_max_state_id(conn, &max);
    if (rc != 0)
        return rc;
    return S_create_state_id_sequence(conn, max + 1);
}

// Sets *max_state_id to 0 before the query, so it stays 0 on every failure and when no row is
// found. A missing table (942) gives -37, any other error -51.
int DB_instance_get_max_state_id(_DB_ConnectionRecord* conn, int64_t* max_state_id) {
    dbsetup::clearXerr(conn);
    *max_state_id = 0;
    int64_t value = 0;
    int rc = dbsetup::queryInt64(
        conn, dbsetup::sqlf("SELECT MAX(state_id) FROM  %U.states", dbsetup::owner(conn)), 1,
        &value);
    if (rc == 1403)
        return 0;
    if (rc == 942)
        return -37;
    if (rc != 0)
        return -51;
    *max_state_id = value;
    return 0;
}

// Asks for currval because that uses up no number. Error 8002 says that this session has not
// called NEXTVAL yet, which still proves that the sequence exists; 2289 says that there is none.
// After any other error the return code is nonzero and callers do not use *exists.
int S_exist_state_id_sequence(_DB_ConnectionRecord* conn, int* exists) {
    int64_t value = 0;
    int rc = dbsetup::queryInt64(
        conn,
        dbsetup::sqlf("SELECT %U.state_id_generator_nc.currval FROM dual", dbsetup::owner(conn)), 1,
        &value, nullptr, false);
    if (rc == 0 || rc == 8002) {
        *exists = 1;
        return 0;
    }
    if (rc == 2289) {
        *exists = 0;
        return 0;
    }
    int code = dbsetup::engineCode(rc);
    *exists = code == -51 ? 0 : 1;
    return code;
}

// Takes a number from the older sequence state_id_generator, so each successful call advances it.
// A missing sequence gives -37.
int S_get_old_state_id(_DB_ConnectionRecord* conn, int64_t* next_value) {
    int rc = dbsetup::queryInt64(
        conn, dbsetup::sqlf("SELECT %U.state_id_generator.NEXTVAL FROM dual", dbsetup::owner(conn)),
        1, next_value, nullptr, false);
    if (rc == 2289 || rc == 942)
        return -37;
    if (rc != 0) {
        // The query is repeated with the default trailing arguments; its result is dropped, and
        // -51 is returned even if it succeeds this time.
        dbsetup::queryInt64(
            conn,
            dbsetup::sqlf("SELECT %U.state_id_generator.NEXTVAL FROM dual", dbsetup::owner(conn)),
            1, next_value);
        return -51;
    }
    return 0;
}

// Creates the sequence for an administrator only; other users get -37, the code that elsewhere
// here stands for a missing object.
int S_create_state_id_sequence(_DB_ConnectionRecord* conn, int64_t start) {
    WCHAR user[64] = {0};
    DB_instance_get_current_user(conn, user);
    if (!DB_instance_user_is_zel_admin(conn, user))
        return -37;
    int64_t old = 0;
    // The higher start wins. For a start of 121, an old sequence that yields 151 moves it to 151,
    // while one that yields 100 leaves it at 121. The number just drawn was given to no state, so
    // it can be the first one handed out. Failing to read the old sequence is not an error.
    if (S_get_old_state_id(conn, &old) == 0 && old > start)
        start = old;
    // NOCACHE keeps unused numbers from being lost with the instance's memory, and ORDER hands
    // them out in order of request. The maximum is the largest value an int64_t holds.
    return dbsetup::ddl(
        conn,
        dbsetup::sqlf("CREATE SEQUENCE state_id_generator_nc MAXVALUE %lld START WITH %lld NOCACHE "
                      "ORDER",
                      9223372036854775807LL, static_cast<long long>(start)),
        1);
}

// ---------------------------------------------------------------- VERSIONS

int DB_instance_versions_table_create(_DB_ConnectionRecord* conn,
                                      const _DB_SystemStorageConfig* storage) {
    std::u16string ix = dbsetup::clause(storage, dbsetup::Clause::VersionsIndex, kVerVersionsIndex);
    std::u16string sql = dbsetup::sqlf(
        "CREATE TABLE versions (name NVARCHAR2(64) NOT NULL, owner NVARCHAR2(32) NOT NULL, "
        "version_id INTEGER NOT NULL, status INTEGER NOT NULL, state_id INTEGER NOT NULL, "
        "description NVARCHAR2(65) NULL, parent_name NVARCHAR2(64) NULL, "
        "parent_owner NVARCHAR2(32) NULL, parent_version_id INTEGER NULL, "
        "creation_time DATE NOT NULL, "
        "CONSTRAINT versions_uk UNIQUE (name,owner) USING INDEX %U, "
        "CONSTRAINT versions_uk2 UNIQUE (version_id) USING INDEX %U) %U",
        ix.c_str(), ix.c_str(),
        dbsetup::clause(storage, dbsetup::Clause::VersionsTable, kVerVersionsTable).c_str());
    int rc = dbsetup::ddl(conn, sql, 0);
    if (rc != 0)
        return rc;
    rc = verInsertDefaultVersion(conn);
    if (rc != 0) {
        // The same for VERSIONS without its DEFAULT version.
        ZE_ERRORW failure = conn->xerr;
        DB_table_drop(conn, u"versions");
        conn->xerr = failure;
        return rc;
    }
    return dbsetup::ddl(conn, u"GRANT SELECT ON versions TO PUBLIC", 1);
}

int DB_instance_versions_table_exists(_DB_ConnectionRecord* conn,
                                      const _DB_SystemStorageConfig* storage) {
    int size = 0, nullable = 0;
    int rc = dbsetup::describeFirst(
        conn, dbsetup::sqlf("SELECT name FROM %U.versions", dbsetup::owner(conn)), &size,
        &nullable);
    if (rc == 942)
        return -37;
    if (rc != 0)
        return dbsetup::engineCode(rc);

    // The table of the release whose names were 32 long: rebuilt.
    if (size == 32) {
        // The old table keeps its constraint names when renamed, and these are unique within a
        // schema, so versions_uk must be dropped before the create call can use that name again.
        int step = dbsetup::renameTable(conn, u"versions", u"versions_80_temp");
        if (step == 0 || step == -62)
            step = dbsetup::ddl(
                conn, u"ALTER TABLE versions_80_temp       DROP CONSTRAINT versions_uk", 1);
        if (step == 0)
            step = DB_instance_versions_table_create(conn, storage);
        // The create call has added its own DEFAULT version. It goes before the copy, since the
        // old rows may bring the same name and owner, which versions_uk would refuse.
        if (step == 0)
            step = dbsetup::ddl(conn, u"DELETE FROM versions", 1, 2);
        // The select list follows the column order of the new table. ROWNUM numbers the copied
        // rows from 1, and the parent id stays NULL until all rows are in and the next update can
        // look it up.
        if (step == 0)
            step = dbsetup::ddl(conn,
                                u"INSERT INTO versions SELECT name,owner,ROWNUM,status,       "
                                u"state_id,description,       parent_name,parent_owner,       "
                                u"NULL,creation_time FROM   versions_80_temp",
                                1, 2);
        if (step == 0)
            step = dbsetup::ddl(conn, kVerParentUpdate, 1, 1);
        // The renamed table holds the original rows, so it is dropped only after every earlier
        // step has succeeded.
        if (step == 0)
            DB_table_drop(conn, u"versions_80_temp");
    }

    rc = dbsetup::describeFirst(
        conn, dbsetup::sqlf("SELECT version_id FROM %U.versions", dbsetup::owner(conn)), &size,
        &nullable);
    if (rc == 0)
        return 0;
    // Error 904 means that the column is unknown: a VERSIONS table without version ids, which is
    // extended in place.
    if (rc != 904)
        return dbsetup::engineCode(rc);
    // Existing rows have no value for the new columns, so they are added as nullable. The ids are
    // filled in next, then the parent ids that depend on them, and only then can NOT NULL and the
    // unique constraint hold.
    rc = dbsetup::ddl(
        conn,
        u"ALTER TABLE versions ADD       (version_id  INTEGER NULL,       parent_version_id "
        u"INTEGER NULL)",
        1);
    if (rc == 0)
        rc = dbsetup::ddl(conn, u"UPDATE versions SET    version_id = ROWNUM", 1, 2);
    if (rc == 0)
        rc = dbsetup::ddl(conn, kVerParentUpdate, 1, 2);
    if (rc == 0)
        rc = dbsetup::ddl(conn, u"ALTER TABLE versions      MODIFY (version_id NOT NULL)", 1);
    if (rc == 0)
        rc = dbsetup::ddl(
            conn, u"ALTER TABLE versions ADD CONSTRAINT versions_uk2 UNIQUE (version_id)", 1);
    return rc;
}

// ------------------------------------------------------- MVTABLES_MODIFIED

int DB_instance_modified_table_create(_DB_ConnectionRecord* conn,
                                      const _DB_SystemStorageConfig* storage) {
    int rc =
        dbsetup::ddl(conn,
                     dbsetup::sqlf("CREATE TABLE mvtables_modified (state_id INTEGER NOT NULL, "
                                   "registration_id INTEGER NOT NULL) %U",
                                   dbsetup::clause(storage, dbsetup::Clause::MvtablesModifiedTable,
                                                   kVerModifiedClause)
                                       .c_str()),
                     0);
    std::u16string index = dbsetup::sqlf(
        "CREATE UNIQUE INDEX mvtables_modified_ix ON mvtables_modified "
        "(state_id,registration_id) %U",
        dbsetup::clause(storage, dbsetup::Clause::MvtablesModifiedIndex, kVerModifiedClause)
            .c_str());
    if (rc != 0)
        return rc;
    // The unique index lets a state be recorded only once for each registered table.
    rc = dbsetup::ddl(conn, index, 0);
    if (rc != 0)
        return rc;
    return dbsetup::ddl(conn, u"GRANT SELECT ON mvtables_modified TO PUBLIC", 0);
}

// Only probes the table; unlike the other two checks it changes nothing.
int DB_instance_modified_table_exists(_DB_ConnectionRecord* conn) {
    int size = 0, nullable = 0;
    int rc = dbsetup::describeFirst(
        conn, dbsetup::sqlf("SELECT * FROM %U.mvtables_modified", dbsetup::owner(conn)), &size,
        &nullable);
    return rc == 0 ? 0 : dbsetup::engineCode(rc);
}
