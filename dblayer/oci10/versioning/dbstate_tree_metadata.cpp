// Diagnosis and repair of the versioning system tables' state references.
#include "dbstate_tree_metadata.h"

#include <cinttypes>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "dbadm_util.h"
#include "dbconn.h"
#include "dberror.h"
#include "dbinstance_io.h"
#include "dboci.h"
#include "dbs_registry.h"
#include "dbstate_def.h"
#include "dbstate_tree_dups.h"
#include "dbstate_tree_tables.h"
#include "dbversion_constraints.h"
#include "dbversion_read.h"
#include "zelwstr.h"

namespace dbstmeta {

using dbadm::logf;
using dbadm::sqlf;

// kMetaNotRegistered is only compared with what the registration read returns, to tell an
// unregistered table from a failed read. kMetaNotAdmin, kMetaDbmsError and kMetaNoMemory are
// handed back to callers.
enum {
    kMetaNotAdmin = -25,
    kMetaDbmsError = -51,
    kMetaNoMemory = -12,
    kMetaBadArgument = -66,
    kMetaNotRegistered = -220,
};

// The by-id registration lookup is left alone in both operations. CLEAN_registration_get_by_id
// answers from the store that the table repair fills, and nothing here fills it.
void installCallbacks(_DB_ConnectionRecord* conn, bool by_name) {
    CLEAN_install_callbacks(conn, false, by_name);
}

// A failure to read the current user and any answer other than 1 both end as -25. Both operations
// call this before they install callbacks or run a query, so a refused call leaves the
// connection's callbacks as they were.
int requireAdministrator(_DB_ConnectionRecord* conn) {
    WCHAR user[DB_NAME_UNITS + 3] = {0};
    if (DB_instance_get_current_user(conn, user) != 0 ||
        DB_instance_user_is_zel_admin(conn, user) != 1)
        return kMetaNotAdmin;
    return 0;
}

// First and second follow the order of the select list, so their meaning changes with the query:
// version and state, state and parent, lineage id and lineage name, or state and registration id.
typedef std::vector<std::pair<int64_t, int64_t>> Pairs;

// Every row of a query of two integer columns (the id-array select, a
// statement of its own).
int selectPairs(_DB_ConnectionRecord* conn, const std::u16string& sql, Pairs& out) {
    // Callers reuse one list for all their queries, so the rows of the previous check must go
    // first.
    out.clear();
    int64_t *a = nullptr, *b = nullptr;
    int32_t n = 0;
    // The call hands over two parallel arrays, one per column, which this function must free on
    // every path.
    const int rc =
        S_select_ids_into_arrays(conn, sql.c_str(), 2, 0, 0, 0, DB_IDS_OWN, &a, &b, nullptr, &n);
    // Growing the vector can throw. Catching it here lets both arrays be freed and turns the
    // exception into a return code, as the callers expect.
    try {
        // The test of rc inside the condition keeps the arrays and n from being used after a
        // failed query.
        for (int32_t i = 0; rc == 0 && i < n; ++i)
            out.emplace_back(a[i], b[i]);
    } catch (const std::bad_alloc&) {
        std::free(a);
        std::free(b);
        return kMetaNoMemory;
    }
    std::free(a);
    std::free(b);
    return rc;
}

// A version by its id through the version reads: 0, or their code (-126
// when there is no such version).
int readVersion(_DB_ConnectionRecord* conn, int64_t id, ZE_VERSIONINFO& v) {
    // The range is checked before the cast because narrowing could turn one id into another:
    // 4294967297 would become 1 and read the wrong version. An id of 0, such as an unset parent
    // id, is answered as not found without a query.
    std::memset(&v, 0, sizeof v);
    if (id < 1 || id > INT32_MAX)
        return DB_VERSION_NOT_FOUND;
    return DB_version_get_by_id(conn, static_cast<int32_t>(id), &v);
}

// A name that cannot be converted becomes "?", so the report line about it is still written.
std::string utf8(const WCHAR* text) {
    char buf[512] = {0};
    int n = 0;
    if (ZES_wstrtoUTF8(buf, sizeof buf, text, static_cast<int>(ZES_wstrlen(text)), &n) != 0)
        return "?";
    return std::string(buf);
}

std::string qualified(const WCHAR* owner, const WCHAR* name) {
    return utf8(owner) + "." + utf8(name);
}

// For the versions check this yields "SELECT version_id,state_id FROM owner.versions WHERE
// state_id NOT IN (SELECT state_id FROM owner.states)". A row whose column is NULL is not listed,
// because NOT IN is not true for NULL.
std::u16string missing(const char* select, const char* table, const char* column,
                       const WCHAR* owner) {
    return sqlf("SELECT %s FROM   %U.%s WHERE  %s NOT IN   (SELECT state_id FROM %U.states)",
                select, owner, table, column, owner);
}

} // namespace dbstmeta

using namespace dbstmeta;

// Runs four independent checks, each closing its part of the report with a blank line. Findings do
// not affect the return value: 0 means that the checks ran. A failing query ends the run at once
// and leaves the report with the parts written so far.
int DB_instance_state_tree_diagnose_metadata(_DB_ConnectionRecord* conn, FILE* report) {
    if (conn == nullptr || report == nullptr)
        return ZE_INVALID_POINTER;
    int rc = requireAdministrator(conn);
    if (rc != 0)
        return rc;
    installCallbacks(conn, true);
    const WCHAR* o = conn->instance_owner;
    Pairs rows;

    if ((rc = selectPairs(conn, missing("version_id,state_id", "versions", "state_id", o), rows)) !=
        0)
        return rc;
    for (const auto& r : rows) {
        ZE_VERSIONINFO v;
        // The query gave only ids, so the version is read again for its name. A failed read
        // becomes a line of the report and the loop goes on.
        const int vrc = readVersion(conn, r.first, v);
        if (vrc == 0)
            std::fprintf(report, "Version %s references state %lld, which does not exist.\n",
                         qualified(v.owner, v.name).c_str(), static_cast<long long>(r.second));
        else
            std::fprintf(report,
                         "Error %d when trying to read version %lld associated with missing "
                         "state %lld\n",
                         vrc, static_cast<long long>(r.first), static_cast<long long>(r.second));
    }
    if (rows.empty())
        std::fprintf(report, "All versions reference valid states.\n");
    std::fprintf(report, "\n");

    if ((rc = selectPairs(conn, missing("state_id,parent_state_id", "states", "parent_state_id", o),
                          rows)) != 0)
        return rc;
    for (const auto& r : rows)
        std::fprintf(report, "State %lld has a parent id of %lld, which is invalid.\n",
                     static_cast<long long>(r.first), static_cast<long long>(r.second));
    if (rows.empty())
        std::fprintf(report, "All states have valid parent ids.\n");
    std::fprintf(report, "\n");

    if ((rc = selectPairs(conn,
                          missing("lineage_id,lineage_name", "state_lineages", "lineage_id", o),
                          rows)) != 0)
        return rc;
    // lineage_id is the column that names a state, so the pair is printed in reverse: second is
    // the lineage, first the missing state.
    for (const auto& r : rows)
        std::fprintf(report,
                     "Lineage entry for lineage %lld has a state id of %lld, which is invalid.\n",
                     static_cast<long long>(r.second), static_cast<long long>(r.first));
    if (rows.empty())
        std::fprintf(report, "All lineage entries have valid state ids.\n");
    std::fprintf(report, "\n");

    if ((rc = selectPairs(conn,
                          missing("state_id,registration_id", "mvtables_modified", "state_id", o),
                          rows)) != 0)
        return rc;
    for (const auto& r : rows) {
        ZE_REGINFO reg;
        std::memset(&reg, 0, sizeof reg);
        // Here first is the missing state and second the registration id. The table may be gone as
        // well as the state, so the read has three outcomes: a name to print, an unregistered
        // table, or an error code to show.
        const int rrc = DBS_registration_get_by_id(conn, static_cast<int32_t>(r.second), &reg);
        if (rrc == 0)
            std::fprintf(report, "Table %s was reported modified in non-existing state %lld\n",
                         qualified(reg.owner, reg.table).c_str(), static_cast<long long>(r.first));
        else if (rrc == kMetaNotRegistered)
            std::fprintf(report,
                         "Modification entry found for nonexistant table and state (%lld,%lld)\n",
                         static_cast<long long>(r.second), static_cast<long long>(r.first));
        else
            std::fprintf(report,
                         "Error %d when trying to read registration %lld associated with missing "
                         "state %lld\n",
                         rrc, static_cast<long long>(r.second), static_cast<long long>(r.first));
    }
    if (rows.empty())
        std::fprintf(report, "All modification entries reference valid states.\n");
    std::fprintf(report, "\n");
    return 0;
}

// Versions are handled first, then states, then the lineage and modified-table rows. Each
// version's move is committed by itself, so a failure in a later step does not undo the moves
// already made.
int DB_instance_state_tree_repair_metadata(_DB_ConnectionRecord* conn) {
    if (conn == nullptr)
        return ZE_INVALID_POINTER;
    int rc = requireAdministrator(conn);
    if (rc != 0)
        return rc;
    installCallbacks(conn, false);
    const WCHAR* o = conn->instance_owner;
    Pairs rows;

    if ((rc = selectPairs(conn, missing("version_id,state_id", "versions", "state_id", o), rows)) !=
        0)
        return rc;
    // The list holds every version whose state was missing when it was read, so looking through
    // its states is enough to judge a parent's state. The lambda refers to rows itself and answers
    // correctly only until the states query below refills that list.
    auto stateMissing = [&](int64_t state) {
        for (const auto& r : rows)
            if (r.second == state)
                return true;
        return false;
    };
    // A version moved from the state it names to another (the version
    // package's state change), kept at once.
    auto changeState = [&](const ZE_VERSIONINFO& v, int64_t state) {
        // The package call takes a pointer it may write through. Working on a copy keeps the old
        // state id in v for the messages that follow.
        ZE_VERSIONINFO record = v;
        int crc = DB_sp_versions_def_change_state(conn, &record, state, 0);
        // The commit is tried only after a successful change, and its failure is reported as -51
        // like any other DBMS error.
        if (crc == 0 && db_transaction_commit(conn) != 0)
            crc = kMetaDbmsError;
        return crc;
    };
    for (const auto& r : rows) {
        ZE_VERSIONINFO v;
        // A version that cannot be read is passed over. A change that fails further down ends the
        // loop instead, though the steps after the loop still run.
        if (readVersion(conn, r.first, v) != 0) {
            logf(conn, "Unable to fetch version description for version %lld.\n",
                 static_cast<long long>(r.first));
            continue;
        }
        // DEFAULT goes to state 0 and does not borrow a parent's state. The owner is compared
        // without regard to case, the name exactly.
        if (ZES_wstrcasecmp(v.owner, o) == 0 && ZES_wstrcmp(v.name, u"DEFAULT") == 0) {
            // DEFAULT is in the list although it names state 0, so the states table has no row for
            // state 0 and there is nothing to move it to.
            if (v.state_id == 0) {
                logf(conn, "No base state id found!  Contact OVIN support.\n");
                continue;
            }
            const int crc = changeState(v, 0);
            if (crc != 0) {
                logf(conn,
                     "Unable to repair version %U.%U's state: attempted a change from %lld to 0, "
                     "but failed with %d.\n",
                     v.owner, v.name, static_cast<long long>(v.state_id), crc);
                break;
            }
            logf(conn, "Repaired version %U.%U's state from %lld to 0.\n", v.owner, v.name,
                 static_cast<long long>(v.state_id));
            continue;
        }
        ZE_VERSIONINFO parent;
        if (readVersion(conn, v.parent_id, parent) != 0) {
            logf(conn,
                 "Version %U.%U references state %lld, which does not exist, nor does its parent "
                 "version exist.\n",
                 v.owner, v.name, static_cast<long long>(v.state_id));
            continue;
        }
        // A parent that is itself in the list (its state was missing when
        // the list was read) does not lend its state, even once moved.
        bool parent_listed = false;
        // Example: versions 5 and 7 are both listed and 5 is the parent of 7. Even if 5 has just
        // been moved to state 0, 7 is left alone in this run. On the next run 5 is no longer
        // listed and 7 can take its state.
        for (const auto& p : rows)
            parent_listed = parent_listed || p.first == v.parent_id;
        if (parent_listed || stateMissing(parent.state_id)) {
            logf(conn,
                 "Version %U.%U references state %lld, which does not exist, nor does its parent "
                 "version have a valid state id\n",
                 v.owner, v.name, static_cast<long long>(v.state_id));
            continue;
        }
        const int crc = changeState(v, parent.state_id);
        if (crc != 0) {
            logf(conn,
                 "Unable to repair version %U.%U's state: attempted a change from %lld to %lld, "
                 "but failed with %d.\n",
                 v.owner, v.name, static_cast<long long>(v.state_id),
                 static_cast<long long>(parent.state_id), crc);
            break;
        }
        logf(conn, "Repaired version %U.%U's state from %lld to %lld.\n", v.owner, v.name,
             static_cast<long long>(v.state_id), static_cast<long long>(parent.state_id));
    }
    if (rows.empty())
        logf(conn, "All versions already reference valid states.\n");

    if ((rc = selectPairs(conn, missing("state_id,parent_state_id", "states", "parent_state_id", o),
                          rows)) != 0)
        return rc;
    // States with a missing parent are only logged; nothing here picks a new parent for them.
    for (const auto& r : rows)
        logf(conn,
             "State %lld has a parent id of %lld, which is invalid -- contact OVIN support.\n",
             static_cast<long long>(r.first), static_cast<long long>(r.second));
    if (rows.empty())
        logf(conn, "All states have valid parent ids.\n");

    // Receives the row count of each deletion in turn, so it is logged before the next statement
    // overwrites it.
    int32_t removed = 0;
    rc = S_execute_sql(conn,
                       sqlf("DELETE FROM %U.state_lineages WHERE  lineage_id NOT IN   (SELECT "
                            "state_id FROM %U.states)",
                            o, o)
                           .c_str(),
                       1, u"Unable to remove state lineage rows with invalid state ids", &removed);
    // A failure here returns before the modified-table rows are touched.
    if (rc != 0)
        return rc;
    logf(conn, "%d lineage entries with invalid state ids removed.\n", removed);
    rc = S_execute_sql(conn,
                       sqlf("DELETE FROM %U.mvtables_modified WHERE  state_id NOT IN   (SELECT "
                            "state_id FROM %U.states)",
                            o, o)
                           .c_str(),
                       1, u"Unable to remove mvtables modified rows with invalid state ids",
                       &removed);
    if (rc != 0)
        return rc;
    logf(conn, "%d mvtables modified rows with invalid state ids removed.\n", removed);
    return 0;
}
