// STATE_LINEAGES of a DB2 instance: the lineages of the state tree derived
// from the states' parents (or, when a parent is missing, from the lineages
// the states keep in an older form), written with array inserts, the root
// pair, the lineage trigger and the lineage_name column of an older STATES.
//
// Unqualified names in the texts resolve in the session's schema: the
// administrator's during set-up.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "dbcli.h"
#include "dbconn.h"
#include "dbconnect.h"
#include "dberror.h"
#include "dbinstance.h"
#include "dbname.h"
#include "dbstate_read_old.h"
#include "dbstate_scan.h"
#include "dbsystab.h"
#include "dbsystab_lineages.h"
#include "dbsystab_util.h"
#include "dbtable_stats.h"
#include "zelrecdefs.h"
#include "zelshape.h"

using namespace db2cli;
using namespace db2sys;

namespace {

// Rows sent per execution; it also sizes the indicator array in linInsertPairs, so both change
// together.
enum { kLinBatch = 250 };

// One state of the tree, in state-id order.
struct LineageTreeEntry {
    int64_t id;
    // An index rather than a pointer, so it stays valid when the vector grows. It is always
    // smaller than the entry's own index, which is why a walk up the parents must end.
    int64_t parent; // index of the parent's entry; -1 for none
    // 0 marks a leaf, and linPairsOf starts a lineage only from leaves; linLink must therefore be
    // the one place that sets a parent.
    int32_t children;
};

// The entry of the id among the entries before `before`, searched from the
// newest backwards; -1 when none.
int64_t linFindEarlier(const std::vector<LineageTreeEntry>& entries, size_t before, int64_t id) {
    // The decrement sits in the test because k is unsigned: with before = 3 it visits 2, 1, 0, and
    // with before = 0 nothing.
    for (size_t k = before; k-- > 0;)
        if (entries[k].id == id)
            return static_cast<int64_t>(k);
    return -1;
}

// Call it once per child, since each call adds to the parent's count. A parent of -1 is stored
// without counting anywhere.
void linLink(std::vector<LineageTreeEntry>& entries, size_t child, int64_t parent) {
    entries[child].parent = parent;
    if (parent >= 0)
        ++entries[static_cast<size_t>(parent)].children;
}

// The tree from the states' parents. missing: a state whose parent is not
// among the earlier states stopped the scan (its ids are logged).
int linTreeFromParents(_DB_ConnectionRecord* conn, std::vector<LineageTreeEntry>& entries,
                       bool* missing) {
    *missing = false;
    int64_t id = 0, parent = 0;
    int rc = db_state_parentage_scan(conn, DB_STATE_SCAN_START, &id, &parent);
    for (; rc == 0; rc = db_state_parentage_scan(conn, DB_STATE_SCAN_NEXT, &id, &parent)) {
        entries.push_back(LineageTreeEntry{id, -1, 0});
        const size_t at = entries.size() - 1;
        // State 0 is the root: it keeps parent -1 and its parent id is not looked up, as a failed
        // lookup would end the scan as missing.
        if (id == 0)
            continue;
        // Works only if the scan delivers a parent before its children; a parent that comes later
        // counts as missing.
        const int64_t p = linFindEarlier(entries, at, parent);
        if (p < 0) {
            // The scan is left before its last row, so it has to be ended explicitly.
            db_state_parentage_scan(conn, DB_STATE_SCAN_END, &id, &parent);
            logf(conn,
                 "State Id %d's parent state ID %d not found, fallingback to old lineage "
                 "information to create STATE_LINEAGES.\n",
                 static_cast<int>(id), static_cast<int>(parent));
            *missing = true;
            // 0 with missing set is no failure: it tells the caller to build the tree the other
            // way. The entries gathered so far are incomplete and must not be used.
            return 0;
        }
        linLink(entries, at, p);
    }
    return rc == DB_CLI_END_OF_ROWS ? 0 : rc;
}

// The ids of a stored lineage (a varLONG byte count, then the ids).
std::vector<int64_t> linLineageIds(const ZE_STATEINFO& state) {
    std::vector<int64_t> ids;
    if (state.lineage == nullptr || state.lineage_length <= 0)
        return ids;
    LONG bytes = 0;
    const unsigned char* p = ZES_decode_varLONG(state.lineage, &bytes);
    // A zero or negative byte count makes end equal to p, so no id is read.
    const unsigned char* end = p + (bytes > 0 ? bytes : 0);
    // Whichever runs out first ends the loop, the entry count or the bytes: a length of 3 with
    // bytes for only 2 ids gives 2 ids. A null from the decoder also ends it, and the value of
    // that step is dropped.
    for (LONG i = 0; i < state.lineage_length && p != nullptr && p < end; ++i) {
        ZE_INT64 v = 0;
        p = ZES_decode_varINT64_bounded(p, end, &v);
        if (p != nullptr)
            ids.push_back(v);
    }
    return ids;
}

// The tree from the lineages the states keep: the parent of a state is the
// last entry of its lineage found among the earlier states.
int linTreeFromStoredLineages(_DB_ConnectionRecord* conn, int convert,
                              std::vector<LineageTreeEntry>& entries) {
    // Throws away the partial tree that linTreeFromParents left behind.
    entries.clear();
    ZE_STATEINFO state;
    std::memset(&state, 0, sizeof state);
    // The ORDER BY is essential: linFindEarlier sees only states already read, so lower ids must
    // come first.
    int rc =
        db_old_state_scan(conn, DB_STATE_SCAN_START, u"1 = 1 ORDER BY state_id", convert, &state);
    for (; rc == 0; rc = db_old_state_scan(conn, DB_STATE_SCAN_NEXT, nullptr, convert, &state)) {
        entries.push_back(LineageTreeEntry{state.state_id, -1, 0});
        const size_t at = entries.size() - 1;
        const std::vector<int64_t> lineage = linLineageIds(state);
        // With a lineage of 0, 3, 5 the search tries 5 first; if state 5 is gone, 3 becomes the
        // parent. If none is found the state keeps parent -1, and that is no error.
        for (size_t n = lineage.size(); n-- > 0;) {
            const int64_t p = linFindEarlier(entries, at, lineage[n]);
            if (p >= 0) {
                linLink(entries, at, p);
                break;
            }
        }
    }
    // Ends the scan after the last row and after an error alike; rc keeps the loop's code, not
    // this call's.
    db_old_state_scan(conn, DB_STATE_SCAN_END, nullptr, convert, &state);
    return rc == DB_CLI_END_OF_ROWS ? 0 : rc;
}

// Every leaf with itself and each ancestor up to the root, walking the
// entries from the last; the root pair in the first slot unless the tree
// gives exactly one pair.
void linPairsOf(const std::vector<LineageTreeEntry>& entries, std::vector<int64_t>& names,
                std::vector<int64_t>& ids) {
    std::vector<int64_t> n, i;
    for (size_t e = entries.size(); e-- > 0;) {
        // An inner state starts no lineage of its own; it appears only as an id in the lineages of
        // the leaves below it.
        if (entries[e].children != 0)
            continue;
        const int64_t leaf = entries[e].id;
        n.push_back(leaf);
        i.push_back(leaf);
        for (int64_t k = entries[e].parent; k >= 0; k = entries[static_cast<size_t>(k)].parent) {
            n.push_back(leaf);
            i.push_back(entries[static_cast<size_t>(k)].id);
        }
    }
    // A tree of just the root already yields the pair 0, 0, and a second one would violate the
    // primary key. With no entries at all the root pair is still produced, so the result is never
    // empty.
    const bool root = n.size() != 1;
    // The zero fill is what writes the root pair: slot 0 is not touched by the loop below when
    // root is set. Example: states 1 under 0, and 2 and 3 under 1, collect (3,3) (3,1) (3,0) (2,2)
    // (2,1) (2,0). Reversed behind the root pair they become (0,0) (2,0) (2,1) (2,2) (3,0) (3,1)
    // (3,3), in primary key order.
    names.assign(n.size() + (root ? 1 : 0), 0);
    ids.assign(names.size(), 0);
    // Filled from the end.
    for (size_t k = 0; k < n.size(); ++k) {
        names[names.size() - 1 - k] = n[k];
        ids[ids.size() - 1 - k] = i[k];
    }
}

// The old table back under its name after a failed build.
void linRestoreOld(_DB_ConnectionRecord* conn, int convert, bool drop_new) {
    // The drop must come first, since the rename needs the name free. Neither result is looked at,
    // so the caller returns the code of the failure that led here.
    if (drop_new)
        ddl(conn, u"DROP TABLE state_lineages", 0, 1);
    if (convert)
        ddl(conn, u"RENAME state_lineages_old TO state_lineages", 0, 1);
}

int linInsertPairs(_DB_ConnectionRecord* conn, const std::vector<int64_t>& names,
                   const std::vector<int64_t>& ids) {
    DB_CLI_DEF def;
    db_cli_init(conn, &def);
    const std::u16string sql = sqlf(
        "INSERT INTO %s.state_lineages (lineage_name,         lineage_id) VALUES (?,?)", "ZEL");
    int rc = db_cli_prepare_stmt(&def, sql.c_str());
    if (rc != 0) {
        db_cli_set_xerr(conn, &def);
        logDbmsError(conn);
        db_cli_free(&def);
        return DB_CLI_ERR_DBMS;
    }
    // One array serves both columns: zeros simply say that no value is null.
    std::vector<SQLLEN> ind(kLinBatch, 0);
    // 620 pairs go out as 250, 250 and 120. Batches already sent are not undone here on a failure;
    // the caller drops the whole table instead.
    for (size_t first = 0; first < names.size(); first += kLinBatch) {
        const size_t n = std::min(names.size() - first, static_cast<size_t>(kLinBatch));
        db_cli_reset_bind_params(&def);
        // The binds carry no position, so they must follow the order of the markers: lineage_name,
        // then lineage_id. They point straight into the vectors, which must not change until the
        // execution is done.
        rc = db_cli_bind_by_pos(&def, SQL_C_SBIGINT, SQL_BIGINT, 0,
                                const_cast<int64_t*>(&names[first]), 8, ind.data());
        if (rc == 0)
            rc = db_cli_bind_by_pos(&def, SQL_C_SBIGINT, SQL_BIGINT, 0,
                                    const_cast<int64_t*>(&ids[first]), 8, ind.data());
        if (rc == 0)
            rc = db_odbc_execute_nrows(conn, db_cli_get_hstmt(&def), static_cast<int>(n),
                                       DB_EXEC_ARRAY_COMMIT);
        if (rc != 0) {
            // An error already recorded on the connection is kept; the descriptor's is copied only
            // when there is none.
            if (rc == DB_CLI_ERR_DBMS && conn->xerr.ext_error == 0)
                db_cli_set_xerr(conn, &def);
            db_cli_free(&def);
            return rc;
        }
    }
    db_cli_free(&def);
    return 0;
}

int linLineageTrigger(_DB_ConnectionRecord* conn) {
    WCHAR states[DB_NAME_OUT_UNITS], lineages[DB_NAME_OUT_UNITS];
    db_make_states_table_name(conn, states);
    db_make_state_lineages_table_name(conn, lineages);
    // Deleting state 3 with lineage name 7 removes just the pair (7,3). The trigger reads
    // lineage_name of STATES, so that column has to exist before this runs.
    return ddl(conn,
               sqlf(" CREATE TRIGGER ZEL_LINEAGE_DELETE  AFTER DELETE ON %U  REFERENCING OLD AS "
                    "old  FOR EACH ROW MODE DB2SQL    DELETE FROM %U    WHERE lineage_name = "
                    "old.lineage_name AND          lineage_id = old.state_id ",
                    states, lineages),
               1, 1);
}

// A descriptor's diagnostic as a connection-level error record.
DB_CliErrorRecord linRecordOf(const DB_CLI_DEF& def, int status) {
    DB_CliErrorRecord e;
    std::memset(&e, 0, sizeof e);
    e.status = status;
    std::memcpy(e.sqlstate, def.sqlstate, sizeof e.sqlstate);
    std::memcpy(e.message, def.message, sizeof def.message);
    e.native_error = def.native_error;
    return e;
}

} // namespace

// With convert set, the old table is moved aside and dropped only at the end, so that it can be
// put back if the build fails. With states_created set there is no tree to derive, and only the
// root pair is written.
int DB_instance_lineages_table_create(_DB_ConnectionRecord* conn,
                                      const _DB_SystemStorageConfig* storage, int convert,
                                      int states_created) {
    try {
        int32_t count = 0;
        int rc = DB_instance_get_state_count(conn, &count);
        if (rc != 0)
            return rc;
        // The pairs are worked out before any table is touched; an error while reading the states
        // leaves the old table as it was.
        std::vector<int64_t> names, ids;
        if (count > 0 && !states_created) {
            std::vector<LineageTreeEntry> entries;
            entries.reserve(static_cast<size_t>(count));
            bool missing = false;
            rc = linTreeFromParents(conn, entries, &missing);
            if (rc == 0 && missing)
                rc = linTreeFromStoredLineages(conn, convert, entries);
            if (rc != 0)
                return rc;
            linPairsOf(entries, names, ids);
        }

        WCHAR table[DB_NAME_OUT_UNITS];
        db_make_state_lineages_table_name(conn, table);
        if (convert) {
            // Frees the trigger name for linLineageTrigger. The result is not looked at, since
            // there may be no such trigger.
            ddl(conn, u"DROP TRIGGER ZEL_LINEAGE_DELETE", 0, 1);
            rc = ddl(conn, u"RENAME state_lineages TO state_lineages_old", 1, 1);
            if (rc != 0)
                return rc;
        }
        rc = ddl(conn,
                 withStorage(sqlf("CREATE TABLE %U   (lineage_name    BIGINT NOT NULL,   "
                                  "lineage_id      BIGINT NOT NULL,   CONSTRAINT lineage_pk "
                                  "PRIMARY KEY (lineage_name,lineage_id)) ",
                                  table),
                             storage, kStateLineagesTable),
                 0, 1);
        if (rc != 0) {
            linRestoreOld(conn, convert, true);
            return rc;
        }
        rc = grantSelect(conn, table);
        if (rc != 0) {
            linRestoreOld(conn, convert, true);
            return rc;
        }
        // linPairsOf gives at least one pair, so names is empty here only when the state count was
        // not above 0. The table stays empty, and the index and trigger steps are not run.
        if (names.empty() && !states_created) {
            logf(conn, "No states found in %s.STATES table.\n", "ZEL");
            return 0;
        }
        if (!names.empty() && !states_created) {
            rc = linInsertPairs(conn, names, ids);
            if (rc != 0) {
                linRestoreOld(conn, convert, true);
                return rc;
            }
            DB_instance_states_table_exists(conn, storage);
        } else {
            // Reached when STATES has just been made: this call finds no root pair and inserts it.
            rc = DB_instance_lineages_table_exists(conn, storage);
            if (rc != 0)
                return rc;
        }
        ddl(conn, u"CREATE INDEX lineage_id_idx on STATE_LINEAGES(lineage_id ASC)", 0, 1);
        if (!states_created) {
            // Must follow the insert of the pairs, because the new column of STATES is filled from
            // them.
            rc = S_upgrade_states_table(conn, storage);
            if (rc != 0)
                return rc;
        }
        // Made after the upgrade, which supplies the column it reads. Its code is the function's
        // result; failures of the analysis and of the final drop are only logged.
        const int result = linLineageTrigger(conn);
        WCHAR admin[DB_NAME_UNITS + 1];
        DB_instance_get_admin_user(conn, admin);
        rc = db_table_analyze_schema_object(conn, 1, admin, u"STATE_LINEAGES", 4, "95");
        if (rc != 0)
            logf(conn, "Error %d when attempting to analyze state_lineages table, continuing.\n",
                 rc);
        if (convert) {
            rc = ddl(conn, u"DROP TABLE state_lineages_old", 1, 1);
            if (rc != 0)
                logf(conn, "Error %d when attempting to drop STATE_LINEAGES_OLD, continuing.\n",
                     rc);
        }
        return result;
    } catch (const std::bad_alloc&) {
        return -12;
    }
}

// More than a probe: when the table is there without the root pair, the pair is inserted. Returns
// -37 for a missing table and -38 for a missing column.
int DB_instance_lineages_table_exists(_DB_ConnectionRecord* conn, const _DB_SystemStorageConfig*) {
    DB_instance_clear_xerr(conn);
    WCHAR lineages[DB_NAME_OUT_UNITS], states[DB_NAME_OUT_UNITS];
    db_make_state_lineages_table_name(conn, lineages);
    db_make_states_table_name(conn, states);
    // An aggregate without GROUP BY gives one row even when nothing matches: the count is then 0
    // and the max is null, which needs the indicator ind[1] to be fetched.
    const std::u16string sql = sqlf("SELECT count(*),max(lineage_name) FROM  %U WHERE  "
                                    "lineage_name = 0 AND lineage_id = 0",
                                    lineages);
    DB_CLI_DEF def;
    db_cli_init(conn, &def);
    int32_t found = 0;
    int64_t highest = 0;
    SQLLEN ind[2] = {0, 0};
    int rc = db_cli_prepare_stmt(&def, sql.c_str());
    if (rc == 0)
        rc = db_cli_define_by_pos(&def, SQL_C_SLONG, &found, sizeof found, &ind[0]);
    if (rc == 0)
        rc = db_cli_define_by_pos(&def, SQL_C_SBIGINT, &highest, sizeof highest, &ind[1]);
    if (rc == 0)
        rc = db_cli_execute_stmt(&def, 1);
    if (rc == 0) {
        rc = db_cli_fetch(&def);
        if (rc == DB_CLI_END_OF_ROWS) {
            found = 0;
            rc = 0;
        }
    }
    if (rc != 0) {
        // These are the ODBC states for a missing table and a missing column. They are read from
        // the descriptor, so this has to happen before it is freed.
        if (db_cli_current_error(&def, "42S02"))
            rc = -37;
        else if (db_cli_current_error(&def, "42S22"))
            rc = -38;
        else {
            dberr(conn, linRecordOf(def, rc));
            rc = DB_CLI_ERR_DBMS;
        }
        db_cli_free(&def);
        return rc;
    }
    db_cli_free(&def);
    if (ind[0] != SQL_NULL_DATA && found != 0)
        return 0;
    // Selecting from STATES rather than inserting constants means the pair (0,0) is written only
    // if state 0 exists.
    return ddl(conn,
               sqlf("INSERT INTO %U SELECT state_id,state_id FROM   %U WHERE  state_id = %d",
                    lineages, states, 0),
               1, 1);
}

int S_upgrade_states_table(_DB_ConnectionRecord* conn, const _DB_SystemStorageConfig*) {
    DB_CLI_DEF def;
    db_cli_init(conn, &def);
    const std::u16string sql = sqlf("SELECT lineage_name FROM %s.states", "ZEL");
    // Preparing is enough to test for the column; the query is never executed.
    int rc = db_cli_prepare_stmt(&def, sql.c_str());
    const bool missing = rc != 0 && db_cli_current_error(&def, "42S22");
    db_cli_free(&def);
    // Either the column exists and rc is 0, so nothing is left to do, or the prepare failed for
    // another reason and that code goes back.
    if (!missing)
        return rc;
    // The default gives existing rows a value, without which the column could not be NOT NULL.
    rc = ddl(conn, u"ALTER TABLE states ADD lineage_name BIGINT NOT NULL DEFAULT 0", 1, 1);
    if (rc == 0) {
        // An inner state lies in several lineages and takes the lowest name: state 1 above leaves
        // 2 and 3 gets 2, and the root gets 0 from its own pair.
        rc = ddl(conn,
                 u"UPDATE states SET    lineage_name = (SELECT MIN (l.lineage_name)  FROM   "
                 u"state_lineages l  WHERE  states.state_id = l.lineage_id)",
                 1, 0);
        // No row updated just means that STATES is empty.
        if (rc == DB_CLI_NO_ROWS)
            rc = 0;
    }
    // The constraint has to wait for the update: before it, states 2 and 3 under parent 1 would
    // both hold (1,0) and collide; afterwards they hold (1,2) and (1,3).
    if (rc == 0)
        rc = ddl(
            conn,
            u"ALTER TABLE states ADD CONSTRAINT states_uk UNIQUE (parent_state_id,lineage_name)", 1,
            1);
    return rc;
}
