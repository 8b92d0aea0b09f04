// STATE_LINEAGES: every lineage of the state tree as rows (lineage name,
// state id), derived from the tree when the table is created over existing
// states; the conversion of an index-organised table of an older release;
// and the STATES table brought to the same layout (lineage_name, STATES_UK,
// no old encoded lineage columns).

#include <cstdlib>
#include <vector>

#include "dbadm_util.h"
#include "dbconn.h"
#include "dbinit.h"
#include "dbinstance_io.h"
#include "dbsetup_support.h"
#include "dbsetup_tables.h"

namespace {

// Builds and maintains STATE_LINEAGES, where a lineage is named by the state id of a leaf and
// holds one row for each state from that leaf up to the base state. Creation works out the rows in
// memory from the parent links, makes the table, loads it in batches and then fills
// STATES.lineage_name from it, so the load must come before the STATES step. The index-organised
// conversion and the dropping of old STATES columns are separate entry points. Result -64 means
// "not there" in the existence checks and leads their callers to create the object.
const char* const kLinTableClause =
    "PCTFREE 5  INITRANS 4 STORAGE (FREELISTS 4 INITIAL 7M  NEXT 1M MINEXTENTS 1 MAXEXTENTS 200)";
const char* const kLinIndexWithTable =
    "PCTFREE 10 INITRANS 4 STORAGE (FREELISTS 4 INITIAL 5M  NEXT 1M MINEXTENTS 1 MAXEXTENTS 200)";
// For the index put on a table that already exists; it starts with larger extents than the index
// made along with a new table.
const char* const kLinIndexAdded = "PCTFREE 5 INITRANS 4 STORAGE (FREELISTS 4 INITIAL 10M  NEXT 4M "
                                   "MINEXTENTS 1 MAXEXTENTS 200) ";
const char* const kLinStatesUk =
    " INITRANS 5 STORAGE (FREELISTS 4 INITIAL 128K NEXT 128K MINEXTENTS 1 MAXEXTENTS 200)";
const char* const kLinStatesUkOld =
    "INITRANS 5 STORAGE (FREELISTS 4  INITIAL 128K  NEXT 128K MINEXTENTS 1 MAXEXTENTS 200)";

// Together with the next constant this bounds a transaction to 10 * 250 = 2500 rows.
constexpr size_t kLinBatchRows = 250;
constexpr int kLinBatchesPerCommit = 10;

// One entry of the derivation table.
struct LinStateEntry {
    int64_t id = 0;
    int64_t parent = 0; // index of the parent's entry
    // Direct children only; 0 marks a leaf, and each leaf gives one lineage.
    int32_t children = 0;
};

// The index lineage_id_idx2 as made with a new table.
std::u16string linIndexWithTable(const _DB_SystemStorageConfig* storage) {
    if (const WCHAR* t = dbsetup::configured(storage, dbsetup::Clause::StateLineagesIndex))
        return dbsetup::sqlf("CREATE INDEX lineage_id_idx2  ON state_lineages(lineage_id) %U", t);
    return dbsetup::sqlf("CREATE INDEX lineage_id_idx2  ON state_lineages(lineage_id)  %s",
                         kLinIndexWithTable);
}

// Reads every state with its parent in state id order and links each entry
// to its parent's. False when a parent is missing (the ids are then in
// missingState / missingParent).
int linDeriveFromParents(_DB_ConnectionRecord* conn, std::vector<LinStateEntry>& entries,
                         bool* complete, int64_t* missingState, int64_t* missingParent) {
    // The two vectors run in parallel: parents[i] belongs to ids[i]. The ORDER BY matters, because
    // the parent search below looks only at entries before the current one.
    std::vector<int64_t> ids, parents;
    int rc = dbsetup::queryPairs(
        conn,
        dbsetup::sqlf("SELECT state_id,parent_state_id FROM %U.states ORDER BY state_id",
                      dbsetup::owner(conn)),
        ids, parents);
    if (rc != 0)
        return rc;
    // Indexes in entries follow the state id order, so the base state 0 is expected at index 0,
    // where linRows ends its walks.
    entries.assign(ids.size(), LinStateEntry{});
    *complete = true;
    for (size_t i = 0; i < ids.size(); ++i) {
        entries[i].id = ids[i];
        // The base state has no parent to look for; its entry keeps parent 0.
        if (ids[i] == 0)
            continue;
        bool found = false;
        // The search goes backwards from the entry itself, so a near parent is found quickly. It
        // also makes a parent's index smaller than its child's, which is why the walks up the tree
        // in linRows cannot loop.
        for (size_t k = i; k-- > 0;) {
            if (entries[k].id == parents[i]) {
                entries[i].parent = static_cast<int64_t>(k);
                ++entries[k].children;
                found = true;
                break;
            }
        }
        // The first orphan ends the work with result 0 and complete false. The entries are then
        // only partly linked, so the caller must test complete before using them.
        if (!found) {
            *complete = false;
            *missingState = ids[i];
            *missingParent = parents[i];
            return 0;
        }
    }
    return 0;
}

// The rows: for every leaf, from the last entry to the first, the leaf with
// itself and with each ancestor up to the base state; the base lineage (0, 0)
// first. The arrays are filled from their ends, so element 0 is the base row.
void linRows(const std::vector<LinStateEntry>& entries, std::vector<int64_t>& names,
             std::vector<int64_t>& ids) {
    // The first pass only counts, so that the arrays can be sized once. It must visit the same
    // leaves and chains as the filling pass below, or the index would miss the front of the
    // arrays.
    size_t total = 0;
    for (size_t i = entries.size(); i-- > 0;) {
        if (entries[i].children != 0)
            continue;
        for (size_t k = i;; k = static_cast<size_t>(entries[k].parent)) {
            ++total;
            if (k == 0)
                break;
        }
    }
    // With the base state alone its own chain already is the row (0, 0), so nothing is added.
    // Otherwise one more element is reserved; the filling pass never reaches it and it keeps the
    // zeros from assign, which make the base row.
    if (total != 1)
        ++total;
    names.assign(total, 0);
    ids.assign(total, 0);
    size_t at = total;
    for (size_t i = entries.size(); i-- > 0;) {
        if (entries[i].children != 0)
            continue;
        // The leaf's rows, nearest ancestor last when read from the end.
        std::vector<int64_t> chain;
        for (size_t k = i;; k = static_cast<size_t>(entries[k].parent)) {
            chain.push_back(entries[k].id);
            if (k == 0)
                break;
        }
        // Chains go in from the end of the arrays, base state first. For states 0, 1 and 2 with 1
        // and 2 both under 0, leaf 2 fills elements 4 and 3 and leaf 1 fills 2 and 1. Read
        // forwards that is (0,0), (1,1), (1,0), (2,2), (2,0), so the lineages come out in rising
        // order.
        for (size_t c = chain.size(); c-- > 0;) {
            --at;
            names[at] = entries[i].id;
            ids[at] = chain[c];
        }
    }
}

} // namespace

int DB_instance_lineages_table_create(_DB_ConnectionRecord* conn,
                                      const _DB_SystemStorageConfig* storage, int keep_old,
                                      int states_new) {
    int32_t stateCount = 0;
    int rc = DB_instance_get_state_count(conn, &stateCount);
    if (rc != 0)
        return rc;

    // 2. The rows, derived from the state tree.
    std::vector<int64_t> names, ids;
    // For a new STATES table nothing is derived and names stays empty, which selects the base row
    // branch further down. When rows are derived there is at least one, the base row.
    if (stateCount > 0 && states_new == 0) {
        std::vector<LinStateEntry> entries;
        bool complete = true;
        int64_t missingState = 0, missingParent = 0;
        rc = linDeriveFromParents(conn, entries, &complete, &missingState, &missingParent);
        if (rc != 0)
            return rc;
        if (!complete) {
            dbsetup::logf(conn,
                          "State Id %d's parent state ID %d not found, fallingback to old lineage "
                          "information to create STATE_LINEAGES.\n",
                          static_cast<int>(missingState), static_cast<int>(missingParent));
            // The stored ancestor lists of the old layout are not read here:
            // a state whose parent is missing stays attached to the base
            // state, as the old layout's fallback does for a state none of
            // whose ancestors is found.
            std::vector<int64_t> allIds, allParents;
            rc = dbsetup::queryPairs(
                conn,
                dbsetup::sqlf("SELECT state_id,parent_state_id FROM %U.states ORDER BY state_id",
                              dbsetup::owner(conn)),
                allIds, allParents);
            if (rc != 0)
                return rc;
            // Starting from blank entries drops the child counts left by the unfinished first
            // attempt, which would otherwise hide leaves.
            entries.assign(allIds.size(), LinStateEntry{});
            for (size_t i = 0; i < allIds.size(); ++i) {
                entries[i].id = allIds[i];
                if (i == 0)
                    continue;
                // Index 0 is the default parent. With states 0, 5 and 7, where 5 names a missing
                // parent 3 and 7 names 5, state 5 hangs under 0 and the only leaf, 7, gets the
                // chain 7, 5, 0.
                size_t parent = 0;
                for (size_t k = i; k-- > 0;)
                    if (entries[k].id == allParents[i]) {
                        parent = k;
                        break;
                    }
                entries[i].parent = static_cast<int64_t>(parent);
                ++entries[parent].children;
            }
        }
        linRows(entries, names, ids);
    }

    // 3. The old table is kept aside while the new one is made.
    if (keep_old) {
        rc = dbsetup::ddl(conn, u"RENAME state_lineages TO state_lineages_old", 0);
        if (rc != 0)
            return rc;
    }
    // Puts the old table back after a failed step. The new table has to go first, since the rename
    // needs its name. Results are ignored here so that the caller still returns the error that
    // caused the undo.
    auto undo = [&](bool dropNew) {
        if (dropNew)
            dbsetup::ddl(conn, u"DROP TABLE state_lineages", 0);
        if (keep_old)
            dbsetup::ddl(conn, u"RENAME state_lineages_old TO state_lineages", 0);
    };

    // 4-6. The table, its grant and its index.
    std::u16string table =
        u"CREATE TABLE state_lineages  (lineage_name  INTEGER NOT NULL,  lineage_id    INTEGER "
        u"NOT NULL, CONSTRAINT lineages_pk PRIMARY KEY (lineage_name,lineage_id))  ";
    if (const WCHAR* t = dbsetup::configured(storage, dbsetup::Clause::StateLineagesTable))
        table += dbsetup::sqlf("%U ", t);
    else
        table += dbsetup::widen(kLinTableClause);
    rc = dbsetup::ddl(conn, table, 0);
    if (rc != 0) {
        undo(false);
        return rc;
    }
    // From this step on the new table exists, so undo is told to drop it.
    rc = dbsetup::ddl(conn, u"GRANT SELECT ON state_lineages TO PUBLIC", 1);
    if (rc != 0) {
        undo(true);
        return rc;
    }
    rc = dbsetup::ddl(conn, linIndexWithTable(storage), 0);
    if (rc != 0) {
        undo(true);
        return rc;
    }

    // No rows means either that STATES has just been made or that it is empty. An empty older
    // table is logged and ends the work with 0; a new one gets its base row through
    // DB_instance_lineages_table_exists.
    if (names.empty()) {
        if (!states_new) {
            dbsetup::logf(conn, "No states found in %U.STATES table.\n", dbsetup::owner(conn));
            return 0;
        }
        // 9. A new STATES: the base row and the index check.
        rc = DB_instance_lineages_table_exists(conn, storage);
        if (rc != 0)
            return rc;
    } else {
        // 8. The rows, 250 at a time; every tenth batch and the last commit.
        std::u16string insert = dbsetup::sqlf(
            "INSERT INTO %U.state_lineages (lineage_name,                                 "
            "lineage_id)                        VALUES (:lineage_name,                     "
            "           :lineage_id)",
            dbsetup::owner(conn));
        size_t row = 0;
        int batches = 0;
        while (row < names.size()) {
            size_t n = names.size() - row < kLinBatchRows ? names.size() - row : kLinBatchRows;
            ++batches;
            // The last batch commits too, also when it is a whole one.
            bool commitNow = batches == kLinBatchesPerCommit || names.size() - row <= kLinBatchRows;
            // With 2600 rows the tenth batch commits at 2500 and the eleventh, of 100 rows,
            // commits as the last. With exactly 500 rows the second batch commits because 250 rows
            // remain, although it is a full one.
            if (commitNow)
                batches = 0;
            int dbms = 0;
            rc = dbsetup::insertPairs(conn, insert, ":lineage_name", ":lineage_id",
                                      names.data() + row, ids.data() + row, n, commitNow, &dbms);
            if (rc != 0) {
                // A negative code without a DBMS error did not come from executing the insert, so
                // it is passed on as it is. Any other failure writes the whole row set to the log
                // and becomes -51.
                if (rc < 0 && dbms == 0) {
                    dbsetup::logf(conn, "DB_instance_lineage_table_create parse error.\n");
                    undo(true);
                    return rc;
                }
                dbsetup::logf(conn, "DB_instance_lineage_table_create() Exec error (%d).\n", dbms);
                for (size_t r = 0; r < names.size(); ++r)
                    dbsetup::logf(conn, "[%10d]: Lineage Name = %10lld, Lineage Id = %10lld\n",
                                  static_cast<int>(r + 1), static_cast<long long>(names[r]),
                                  static_cast<long long>(ids[r]));
                // Batches committed earlier need no deletion of their own, as they go with the
                // dropped table.
                undo(true);
                return -51;
            }
            row += n;
        }
        rc = DB_instance_states_table_exists(conn, storage);
        if (rc != 0)
            return rc;
    }

    // 10. Statistics.
    WCHAR user[DB_NAME_UNITS + 1] = {0};
    DB_instance_get_current_user(conn, user);
    rc = dbsetup::ddl(
        conn,
        dbsetup::sqlf("BEGIN DBMS_STATS.gather_table_stats ('%U','state_lineages'); END;",
                      dbadm::literal(user).c_str()),
        0, 2);
    // Missing statistics affect only the optimizer's plans, so a failure is logged and the
    // creation goes on.
    if (rc != 0)
        dbsetup::logf(conn, "Error %d when analyzing STATE_LINEAGES -- table not analyzed.\n", rc);

    // 11. The old table goes.
    if (keep_old) {
        rc = dbsetup::ddl(conn, u"DROP TABLE state_lineages_old", 0);
        if (rc != 0)
            dbsetup::logf(conn,
                          "Error %d when attempting to drop STATE_LINEAGES_OLD, continuing.\n", rc);
    }
    // For existing states the result is that of the STATES upgrade, which reads the rows loaded
    // above. New states have nothing to fill in.
    return states_new ? 0 : S_upgrade_states_table(conn, storage);
}

// Gives each state a lineage name, makes the column NOT NULL and adds STATES_UK if it is missing,
// in that order. STATE_LINEAGES must be loaded already, because the names are taken from it.
int S_upgrade_states_table(_DB_ConnectionRecord* conn, const _DB_SystemStorageConfig* storage) {
    int size = 0, nullable = 1;
    bool mustBeNotNull = false;
    int rc = dbsetup::describeFirst(
        conn, dbsetup::sqlf("SELECT lineage_name FROM %U.states", dbsetup::owner(conn)), &size,
        &nullable);
    // 904 is Oracle's error for an unknown column name, so here it means that lineage_name has yet
    // to be added. It is added as nullable, since the existing rows have no value for it yet.
    if (rc == 904) {
        rc = dbsetup::ddl(conn, u"ALTER TABLE states ADD (lineage_name INTEGER)", 1);
        if (rc != 0)
            return rc;
        mustBeNotNull = true;
    } else if (rc != 0) {
        return dbsetup::engineCode(rc);
    } else {
        // The NOT NULL change is made only for a nullable column, because Oracle rejects it for
        // one that already is NOT NULL.
        mustBeNotNull = nullable != 0;
    }
    // A state lying in several lineages takes the smallest name. If leaves 2 and 3 both hang under
    // state 1, state 1 gets 2, while state 0 gets 0 from the base row. Siblings lead to different
    // leaves, so their names differ, as the unique key on parent and lineage name needs.
    rc = dbsetup::ddl(conn,
                      u"UPDATE states s SET    lineage_name = (SELECT MIN (l.lineage_name)  FROM   "
                      u"state_lineages l  WHERE  s.state_id = l.lineage_id)",
                      1, 2);
    if (rc != 0)
        return rc;
    // This has to follow the UPDATE; before it, rows without a value would make the change fail.
    if (mustBeNotNull) {
        rc = dbsetup::ddl(conn, u"ALTER TABLE states MODIFY (lineage_name NOT NULL)", 1);
        if (rc != 0)
            return rc;
    }
    rc = DB_instance_states_constraint_exists(conn);
    if (rc == -64)
        return DB_instance_states_constraint_create(conn, storage);
    return rc;
}

// Despite its name this also repairs: it inserts a missing base row (0, 0) and creates a missing
// lineage_id index. It does not create the table, which must exist for the query to succeed.
int DB_instance_lineages_table_exists(_DB_ConnectionRecord* conn,
                                      const _DB_SystemStorageConfig* storage) {
    int64_t values[2] = {0, 0};
    bool nulls[2] = {false, false};
    int rc = dbsetup::queryInt64(
        conn,
        dbsetup::sqlf("SELECT count(*),max(lineage_name) FROM   %U.state_lineages "
                      "WHERE  lineage_name = 0 AND lineage_id = 0",
                      dbsetup::owner(conn)),
        2, values, nulls);
    if (rc != 0 && rc != 1403)
        return dbsetup::engineCode(rc);
    // The aggregate query returns a row even when nothing matches, with count 0 and a null
    // maximum, so only the count is tested.
    if (rc == 1403 || values[0] == 0) {
        // The row is selected from STATES rather than given as constants, so none is added while
        // STATES lacks state 0.
        rc = dbsetup::ddl(
            conn,
            dbsetup::sqlf("INSERT INTO %U.state_lineages SELECT state_id,state_id FROM   %U.states "
                          "WHERE  state_id = %d",
                          dbsetup::owner(conn), dbsetup::owner(conn), 0),
            1, 1);
        if (rc != 0) {
            dbsetup::logf(conn,
                          "DB_instance_lineages_table_exists:Error inserting base state entry into "
                          "state_lineages table. (%d)",
                          rc);
            return rc;
        }
    }
    // Only -64 leads to creating the index; success and real errors are both returned at once.
    rc = S_instance_lineage_id_index_exists(conn);
    if (rc != -64)
        return rc;
    rc = S_instance_add_lineage_id_index(conn, storage);
    if (rc != 0)
        dbsetup::logf(
            conn,
            "DB_instance_lineages_table_exists:Error creating STATE_LINEAGE(lineage_id) index "
            "(%d)",
            rc);
    return rc;
}

// Returns 0 when the index is found, -64 when it is not and -51 when the query fails. It looks in
// the current user's schema only.
int S_instance_lineage_id_index_exists(_DB_ConnectionRecord* conn) {
    int64_t count = 0;
    // The names are in upper case because Oracle's dictionary keeps unquoted names that way,
    // although the DDL in this code writes them in lower case.
    dbsetup::Bind binds[] = {{":table_name", 2, 0, u"STATE_LINEAGES"},
                             {":column_name", 2, 0, u"LINEAGE_ID"},
                             {":index_name", 2, 0, u"LINEAGE_ID_IDX2"}};
    int rc = dbsetup::queryInt64Binds(
        conn,
        u"SELECT COUNT(*) FROM user_ind_columns  WHERE table_name = :table_name  and column_name "
        u"= :column_name and index_name = :index_name",
        binds, 3, &count);
    if (rc == 1403)
        return -64;
    if (rc != 0)
        return -51;
    return count >= 1 ? 0 : -64;
}

int S_instance_add_lineage_id_index(_DB_ConnectionRecord* conn,
                                    const _DB_SystemStorageConfig* storage) {
    std::u16string sql;
    if (const WCHAR* t = dbsetup::configured(storage, dbsetup::Clause::StateLineagesIndex))
        sql = dbsetup::sqlf("CREATE INDEX lineage_id_idx2  ON state_lineages(lineage_id) %U ", t);
    else
        sql = dbsetup::sqlf("CREATE INDEX lineage_id_idx2 ON state_lineages(lineage_id)  %s",
                            kLinIndexAdded);
    int rc = dbsetup::ddl(conn, sql, 0);
    // 955 says that the name is already in use and 1408 that this column list is already indexed.
    // Both are taken as having the index, so running this again does no harm.
    if (rc == 0 || rc == 955 || rc == 1408)
        return 0;
    dbsetup::logf(conn,
                  "S_instance_add_lineage_id_index:Error creating index (%d)Error: << %U >>\n",
                  static_cast<int>(conn->xerr.ext_error), conn->xerr.err_msg1);
    return rc;
}

// Rebuilds an index-organised STATE_LINEAGES as an ordinary table by copying it, dropping the
// original and renaming the copy. While the original still exists a failed step is logged and
// gives 0, since the old form stays usable; after the drop, failures are returned.
int DB_instance_lineages_convert_iot_table(_DB_ConnectionRecord* conn,
                                           const _DB_SystemStorageConfig* storage) {
    int64_t count = 0;
    int rc = dbsetup::queryInt64(conn,
                                 u"SELECT count(*) FROM user_tables WHERE table_name = "
                                 u"'STATE_LINEAGES' AND iot_type = 'IOT'",
                                 1, &count);
    if (rc != 0 && rc != 1403)
        return -51;
    // Covers an ordinary table, no table at all and 1403 alike, as count then keeps its 0.
    if (count == 0)
        return 0;
    // The ordered copy writes the rows in key order, which keeps the rows of one lineage close
    // together.
    std::u16string copy;
    if (const WCHAR* t = dbsetup::configured(storage, dbsetup::Clause::StateLineagesTable))
        copy = dbsetup::sqlf(
            "CREATE TABLE state_lineages__temp  (lineage_name,lineage_id)  %U  AS SELECT "
            "lineage_name,lineage_id FROM state_lineages ORDER BY lineage_name,lineage_id",
            t);
    else
        copy = dbsetup::sqlf(
            "CREATE TABLE state_lineages__temp  (lineage_name,lineage_id)  %s AS SELECT "
            "lineage_name,lineage_id FROM state_lineages ORDER BY lineage_name,lineage_id",
            kLinTableClause);
    rc = dbsetup::ddl(conn, copy, 0);
    if (rc != 0) {
        dbsetup::logf(
            conn,
            "DB_instance_lineages_convert_iot_table - Error creating temporary state_lineages "
            "table (%d)\n",
            rc);
        return 0;
    }
    // Dropping the original also frees its name and those of its constraint and index, which are
    // used again below.
    rc = dbsetup::ddl(conn, u"DROP TABLE state_lineages", 0);
    if (rc != 0) {
        dbsetup::logf(
            conn,
            "DB_instance_lineages_convert_iot_table - Error dropping old IOT state_lineages "
            "table (%d)\n",
            rc);
        // The copy is removed so that its name is free for a later attempt.
        dbsetup::ddl(conn, u"DROP TABLE state_lineages__temp", 0);
        return 0;
    }
    rc = dbsetup::ddl(conn, u"RENAME state_lineages__temp TO state_lineages", 0);
    if (rc != 0) {
        dbsetup::logf(
            conn,
            "DB_instance_lineages_convert_iot_table - Error renaming new state_lineages table "
            "(%d)\n",
            rc);
        return rc;
    }
    // A table made by CREATE TABLE AS SELECT takes over no primary key, index or grant, so this
    // step and the next two add them again.
    rc = dbsetup::ddl(conn,
                      u"ALTER TABLE state_lineages ADD CONSTRAINT lineages_pk PRIMARY KEY "
                      u"(lineage_name,lineage_id)",
                      0);
    if (rc != 0)
        return rc;
    rc = dbsetup::ddl(conn, linIndexWithTable(storage), 0);
    if (rc != 0) {
        dbsetup::logf(
            conn,
            "DB_instance_lineages_convert_iot_table - Error creating lineage_id index(2) (%d)\n",
            rc);
        return rc;
    }
    rc = dbsetup::ddl(conn, u"GRANT SELECT ON state_lineages TO PUBLIC", 0);
    if (rc != 0) {
        dbsetup::logf(
            conn, "DB_instance_lineages_convert_iot_table - Error granting select to public (%d)\n",
            rc);
        return rc;
    }
    // The table is new to the optimizer, so its statistics are refreshed once the key and the
    // index are in place.
    DB_instance_update_system_table_stats(conn, u"STATE_LINEAGES");
    return 0;
}

// Drops the old columns lineage and lineage_length. Each is probed by itself, so a run that
// stopped between the two can be repeated and continues with the second.
int DB_instance_states_table_upgrade(_DB_ConnectionRecord* conn, const _DB_SystemStorageConfig*) {
    int size = 0, nullable = 0;
    int rc = dbsetup::describeFirst(
        conn, dbsetup::sqlf("SELECT lineage FROM %U.states", dbsetup::owner(conn)), &size,
        &nullable);
    if (rc == 0) {
        rc = dbsetup::ddl(conn, u"ALTER TABLE states DROP (lineage)", 0);
        if (rc != 0)
            return rc;
    } else if (rc != 904) {
        return dbsetup::engineCode(rc);
    }
    rc = dbsetup::describeFirst(
        conn, dbsetup::sqlf("SELECT lineage_length FROM %U.states", dbsetup::owner(conn)), &size,
        &nullable);
    if (rc == 904)
        return 0;
    if (rc != 0)
        return dbsetup::engineCode(rc);
    return dbsetup::ddl(conn, u"ALTER TABLE states DROP (lineage_length)", 0);
}

// Looks for the constraint through its index, which carries the constraint's name, STATES_UK.
// Returns 0, -64 when absent or -51 when the query fails.
int DB_instance_states_constraint_exists(_DB_ConnectionRecord* conn) {
    dbsetup::clearXerr(conn);
    // The index is looked up in the instance owner's schema: an instance
    // owned by another schema than ZEL keeps its STATES there.
    int64_t count = 0;
    dbsetup::Bind binds[] = {{":owner", 2, 0, dbsetup::owner(conn)}};
    int rc = dbsetup::queryInt64Binds(conn,
                                      u"SELECT COUNT(*) FROM   all_indexes WHERE  owner = :owner "
                                      u"AND table_name = 'STATES' AND index_name = 'STATES_UK'",
                                      binds, 1, &count);
    if (rc == 1403)
        return -64;
    if (rc != 0)
        return -51;
    return count > 0 ? 0 : -64;
}

// Makes the unique key on (parent_state_id, lineage_name). Both columns must exist and hold no
// duplicate pairs, so in S_upgrade_states_table this runs after the names are filled in.
int DB_instance_states_constraint_create(_DB_ConnectionRecord* conn,
                                         const _DB_SystemStorageConfig* storage) {
    std::u16string clause;
    // A configured clause wins. The two built-in ones differ only in their blanks, so the choice
    // between them changes the SQL text but not the storage of the index.
    if (const WCHAR* t = dbsetup::configured(storage, dbsetup::Clause::StatesIndex))
        clause = t;
    else if (dbsetup::configuredForm(storage))
        clause = dbsetup::widen(kLinStatesUk);
    else
        clause = dbsetup::widen(kLinStatesUkOld);
    return dbsetup::ddl(conn,
                        dbsetup::sqlf("ALTER TABLE states ADD CONSTRAINT states_uk UNIQUE "
                                      "(parent_state_id,lineage_name) USING INDEX %U",
                                      clause.c_str()),
                        0);
}
