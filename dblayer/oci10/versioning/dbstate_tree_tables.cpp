// Diagnosis and repair of multiversioned tables' orphan adds and deletes rows.
#include "dbstate_tree_tables.h"

#include <cstdlib>
#include <cstring>

#include "dbadm_util.h"
#include "dbconn.h"
#include "dbinstance_io.h"
#include "dblayer_cache.h"
#include "dblog_io.h"
#include "dbname.h"
#include "dbrascol.h"
#include "dbregistry_io.h"
#include "dbs_lock.h"
#include "dbs_registry.h"
#include "dbstate_read.h"
#include "dbstate_tree_dups.h"
#include "dbversion_constraints.h"
#include "dbversion_read.h"
#include "dbxml.h"
#include "zel_data.h"
#include "zeldata.h"
#include "zelerrlog.h"
#include "zelwstr.h"

namespace dbsttables {

using dbadm::logf;
using dbadm::sqlf;

// kTabEndOfScan has two uses: the normal end of the registration scan, and the answer of
// S_get_single_version_state for a version at state 0. kTabNoLockHeld is accepted when a lock is
// given back.
enum {
    kTabNotAdmin = -25,
    kTabDbmsError = -51,
    kTabLockConflict = -49,
    kTabNoLockHeld = -48,
    kTabBadArgument = -66,
    kTabNotRegistered = -220,
    kTabNoFile = -79,
    kTabNoMemory = -12,
    kTabEndOfScan = -4,
    kTabLockShared = 1,
    kTabLockExclusive = 2,
};

// The registration store of the maintenance callbacks: slot 0 the table
// being repaired, slot 2 its adds table (flags without the multiversion
// bit); slot 1 is not filled.
ZE_REGINFO g_stored[3];
// The callbacks ignore their own first argument and use this connection for parsing names and
// logging. It is the one passed to the latest CLEAN_install_callbacks call.
_DB_ConnectionRecord* g_clean_connection = nullptr;

// The adds table's entry carries the same id as its base table, so only the first two slots are
// searched and an id leads to the base registration. An id of 0 marks an empty slot and never
// matches.
int CLEAN_registration_get_by_id(void*, LONG id, ZE_REGINFO* out) {
    if (out == nullptr)
        return kTabBadArgument;
    for (int i = 0; i < 2; ++i)
        if (g_stored[i].id != 0 && g_stored[i].id == id) {
            *out = g_stored[i];
            return 0;
        }
    return kTabNotRegistered;
}

// All slots are searched here, so both the table's own name and that of its adds table are found.
// Owner and table are compared without regard to case. The database part is parsed but not
// compared.
int CLEAN_registration_get_by_name(void*, const WCHAR* name, ZE_REGINFO* out) {
    if (name == nullptr || out == nullptr || g_clean_connection == nullptr)
        return kTabBadArgument;
    WCHAR database[DB_OWNER_UNITS + 1] = {0}, owner[DB_OWNER_UNITS + 1] = {0},
                                    table[DB_TABLE_UNITS + 1] = {0};
    if (DB_table_parse_name(g_clean_connection, name, database, owner, table) != 0)
        return kTabNotRegistered;
    for (const ZE_REGINFO& r : g_stored)
        if (r.table[0] != 0 && ZES_wstrcasecmp(r.owner, owner) == 0 &&
            ZES_wstrcasecmp(r.table, table) == 0) {
            *out = r;
            return 0;
        }
    return kTabNotRegistered;
}

// Reports success and does nothing.
int CLEAN_rollback_notifier(void*) {
    return 0;
}

// No column lists exist in this mode.
int CLEAN_registered_column_get_list(void*, const WCHAR* table, void** list, SHORT* count) {
    // The outputs are cleared before the name is checked, so a caller sees an empty list whichever
    // code comes back.
    if (list != nullptr)
        *list = nullptr;
    if (count != nullptr)
        *count = 0;
    if (table == nullptr || table[0] == 0)
        return kTabBadArgument;
    return kTabNotRegistered;
}

// CLEAN_registered_column_get_list never allocates a list, so there is nothing to free.
void CLEAN_registered_column_free_list(SHORT, void*) {}

// No id sequence is known here: the current value is 0, new ids cannot be
// given.
int CLEAN_get_fid_range(void*, LONG layer_id, LONG count) {
    // A count of 0 asks for the current value and gets 0. Any other count is refused, with a log
    // line if a connection is known.
    if (count == 0)
        return 0;
    if (g_clean_connection != nullptr)
        logf(g_clean_connection, "No sequence exists for layer %d.\n", static_cast<int>(layer_id));
    return kTabDbmsError;
}

// The answer is the same for every layer and every call, so a caller comparing two answers sees no
// change.
int32_t CLEAN_layer_get_TLM(void*, LONG) {
    return 1;
}

// A table's counts: the repair's adds rows removed, delete rows removed,
// delete rows re-created and redundant delete rows removed; the
// diagnosis's orphan adds states, orphan delete states, duplicate rows and
// redundant delete entries.
struct Counts {
    int32_t a = 0, b = 0, c = 0, d = 0;
    // Decides whether a table counts as updated in the repair's summary or as faulty in the
    // diagnosis's.
    bool any() const { return a != 0 || b != 0 || c != 0 || d != 0; }
};

// The versions a run examines: parallel state ids and lineage names.
struct Versions {
    // states[i] and lineages[i] describe the same version, and their data is passed on as parallel
    // arrays of count() elements. While chosen is false, the work on duplicates and redundant
    // deletes is skipped. It can be true with no elements, when "*" finds no version above state
    // 0.
    std::vector<int64_t> states, lineages;
    bool chosen = false;
    int32_t count() const { return static_cast<int32_t>(states.size()); }
};

// Runs a query that yields one number. The connection's old error is cleared first so that it
// cannot be taken for this query's.
int count(_DB_ConnectionRecord* conn, const std::u16string& sql, int32_t* n) {
    DB_instance_clear_xerr(conn);
    const int rc = dbadm::queryInt(conn, sql, n);
    // 1403 is Oracle's "no data found", which counts as zero and not as a failure.
    if (rc == 1403) {
        *n = 0;
        return 0;
    }
    // A positive code comes from Oracle and is kept on the connection, where the extended error
    // can be printed. The caller sees -51 for every failure.
    if (rc > 0)
        conn->xerr.ext_error = rc;
    return rc == 0 ? 0 : kTabDbmsError;
}

// The 24 spare units hold the dot, the letter, up to 11 characters of a 32-bit id and the
// terminator. The 2 spare units of the business name hold its dot and terminator.
struct Names {
    WCHAR adds[DB_OWNER_UNITS + 24];
    WCHAR deletes[DB_OWNER_UNITS + 24];
    WCHAR business[DB_OWNER_UNITS + DB_TABLE_UNITS + 2];
};

Names namesOf(const ZE_REGINFO* r) {
    Names n{};
    ZES_wsprintf(n.adds, "%U.A%d", r->owner, static_cast<int>(r->id));
    ZES_wsprintf(n.deletes, "%U.D%d", r->owner, static_cast<int>(r->id));
    ZES_wsprintf(n.business, "%U.%U", r->owner, r->table);
    return n;
}

std::string utf8(const WCHAR* text) {
    char buf[512] = {0};
    int n = 0;
    if (ZES_wstrtoUTF8(buf, sizeof buf, text, static_cast<int>(ZES_wstrlen(text)), &n) != 0)
        return "?";
    return std::string(buf);
}

// The store of the maintenance callbacks for the table being repaired.
void storeRegistration(const ZE_REGINFO* r) {
    // Everything is wiped first so that no entry of the previous table can answer a lookup. The
    // copy in slot 2 differs from slot 0 only in its table name, such as A42, and in the cleared
    // multiversion flag.
    std::memset(g_stored, 0, sizeof g_stored);
    g_stored[0] = *r;
    g_stored[2] = *r;
    ZES_wsprintf(g_stored[2].table, "A%d", static_cast<int>(r->id));
    g_stored[2].flags &= ~DB_REG_MULTIVERSION;
}

// The orphan adds rows (with the shapes only they held) and the delete
// entries of missing states removed, then, for chosen versions, the
// redundant delete entries and the missing ones of duplicate rows.
int cleanTable(_DB_ConnectionRecord* conn, const ZE_REGINFO* r, const Versions& versions,
               Counts& out, bool& fatal) {
    // Both outputs are reset before anything can fail, because the caller reads them whatever the
    // return code. The steps run in a fixed order: log what the doomed rows hold, delete the rows,
    // remove what has become orphaned, then clean the deletes table.
    out = Counts{};
    fatal = false;
    const Names n = namesOf(r);
    const WCHAR* o = conn->instance_owner;
    // Must come before the calls below, so that registration lookups made through the callbacks
    // find this table and not the one before it.
    storeRegistration(r);
    int32_t orphans = 0;
    int rc = count(conn,
                   sqlf("SELECT COUNT(*) FROM %U WHERE %s NOT IN (SELECT state_id FROM %U.states)",
                        n.adds, "ZEL_STATE_ID", o),
                   &orphans);
    if (rc != 0)
        return rc;
    // With no orphan rows, no log files are created and no adds rows deleted. The deletes table is
    // still cleaned further down.
    if (orphans > 0) {
        // Has to select the same rows as the DELETE below, because the log files are built from
        // it. If the two drift apart, shapes, rasters or documents would be logged for rows that
        // stay, or missed for rows that go.
        const std::u16string condition =
            sqlf("%U NOT IN (SELECT state_id FROM %U.%U)", u"ZEL_STATE_ID", o, u"STATES");
        const bool layer = (r->flags & DB_REG_HAS_LAYER) != 0;
        _ZE_LogFile log;
        LONG logged = 0;
        if (layer) {
            // The log must be written while the rows still exist; after the deletion nothing in
            // the adds table tells which shapes they used.
            rc = S_shape_create_deleted_logfile_by_sql(conn, r, condition.c_str(), &log, &logged);
            if (rc != 0) {
                logf(conn, "S_registered_table_clean_mvdata(): Error creating shape logfile %U.\n",
                     n.adds);
                if (rc == kTabDbmsError)
                    S_connection_print_extended_error(conn);
                // Makes the caller stop the whole run after this table. Failures that leave the
                // flag false let it go on to the next one.
                fatal = true;
                return rc;
            }
        }
        // The raster ids of the doomed rows; the log goes whatever the end.
        DB_RasterDeletedLog rasters(conn);
        if ((r->flags & DB_REG_HAS_RASTER) &&
            (rc = S_raster_create_deleted_logfile_by_sql(conn, r, n.adds, condition.c_str(),
                                                         &rasters)) != 0) {
            if (layer) {
                // Deleting the log can overwrite the connection's error. Saving and restoring it
                // keeps the error that caused the return, here and in the similar blocks below.
                const ZE_ERRORW saved = conn->xerr;
                DB_log_delete(conn, log.logfile_name);
                conn->xerr = saved;
            }
            fatal = true;
            return rc;
        }
        // The documents of the rows' XML columns, one log file per column.
        DB_XmlLogFiles xml{};
        // Without XML columns the count stays 0, which is what skips the document removal below.
        if (r->flags & DB_REG_HAS_XML) {
            rc = db_xml_create_deleted_logfiles_by_sql(conn, r, n.adds, condition.c_str(),
                                                       &xml.count, &xml.columns, &xml.logs);
            if (rc != 0) {
                if (layer) {
                    const ZE_ERRORW saved = conn->xerr;
                    DB_log_delete(conn, log.logfile_name);
                    conn->xerr = saved;
                }
                return rc;
            }
        }
        // The number of adds rows deleted goes to out.a. On failure the shape and XML logs are
        // deleted, since nothing became orphaned.
        rc = S_execute_sql(conn,
                           sqlf("DELETE FROM %U WHERE %s NOT IN (SELECT state_id FROM %U.states)",
                                n.adds, "ZEL_STATE_ID", o)
                               .c_str(),
                           2, u"Unable to remove dead adds rows", &out.a);
        if (rc != 0) {
            if (layer) {
                const ZE_ERRORW saved = conn->xerr;
                DB_log_delete(conn, log.logfile_name);
                conn->xerr = saved;
            }
            db_xml_delete_logfiles(conn, &xml, nullptr);
            return rc;
        }
        // Can only follow the deletion: while the doomed rows are in the table, their shapes are
        // still referenced. The flag is tested again because log is filled only for tables with a
        // layer.
        if (layer)
            S_remove_logged_orphan_shapes(
                conn, r, &log, logged, false,
                "S_registered_table_clean_mvdata(): Error removing orphan shapes, result = %d.\n",
                "S_registered_table_clean_mvdata(): Error deleting shape logfile %s.\n");
        // The rasters only those rows held go, uncommitted as the shapes.
        int removed = 0;
        // Despite its name, removed holds a return code. It comes from the raster column lookup
        // or, if that gives 0, from the raster removal, and is kept until the XML logs have been
        // dealt with.
        if (rasters.live) {
            ZE_RASCOLINFO rascol{};
            if ((removed = db_registration_rastercolumn(conn, r, &rascol)) == 0)
                removed =
                    db_rastercolumn_delete_orphan_rasters_by_log(conn, r, &rascol, rasters.log, 0);
        }
        // rc is 0 on arrival because the row deletion succeeded. A failure here is logged and
        // kept, so that the log files are still deleted before the return.
        if (xml.count > 0) {
            rc = db_xml_delete_orphan_docs_by_log(conn, r, xml.count, xml.columns, xml.logs, 0);
            if (rc != 0)
                logf(conn,
                     "S_states_adds_constraint_recovery(): Error removing orphan xml docs, "
                     "result = %d.\n",
                     rc);
        }
        db_xml_delete_logfiles(
            conn, &xml, "S_states_adds_constraint_recovery(): Error deleting xml logfile %s.\n");
        // When both raster and document removal failed, the raster code is the one returned.
        if (removed != 0)
            return removed;
        if (rc != 0)
            return rc;
    }
    // A delete entry names two states, the one it was deleted at and the one of the row it hides.
    // It goes if either is missing. This runs even when the adds table had no orphans.
    rc = S_execute_sql(conn,
                       sqlf("DELETE FROM %U WHERE %s NOT IN (SELECT state_id FROM %U.states) OR "
                            "%s NOT IN (SELECT state_id FROM %U.states)",
                            n.deletes, "DELETED_AT", o, "ZEL_STATE_ID", o)
                           .c_str(),
                       1, u"Unable to remove dead deletes rows", &out.b);
    // Without chosen versions the work ends here, with out.c and out.d still 0.
    if (rc != 0 || !versions.chosen)
        return rc;
    // Both calls get the versions as parallel arrays. The redundant entries are removed before
    // missing ones are created, and a failure of the removal leaves the duplicates untouched.
    rc = S_delete_redundant_deletes(conn, r, n.business, n.adds, n.deletes, versions.states.data(),
                                    versions.lineages.data(), versions.count(), &out.d);
    if (rc != 0)
        return rc;
    return db_fix_duplicate_rows(conn, r, n.business, n.adds, n.deletes, versions.states.data(),
                                 versions.lineages.data(), versions.count(), &out.c);
}

// Counts the missing states the adds and deletes rows refer to and, for
// chosen versions, the duplicate rows and redundant delete entries.
int listOrphans(_DB_ConnectionRecord* conn, const ZE_REGINFO* r, const Versions& versions,
                Counts& out, FILE* report) {
    // The read-only counterpart of cleanTable. Each check writes its line only when it finds
    // something, and a failing check ends the examination with the earlier counts still set.
    out = Counts{};
    const Names n = namesOf(r);
    const WCHAR* o = conn->instance_owner;
    // Counts distinct states: three adds rows in missing state 9 and one in missing state 11 give
    // 2.
    int rc = count(conn,
                   sqlf("SELECT COUNT (DISTINCT zel_state_id) FROM %U WHERE %s NOT IN (SELECT "
                        "state_id FROM %U.states)",
                        n.adds, "ZEL_STATE_ID", o),
                   &out.a);
    if (rc != 0)
        return rc;
    if (out.a > 0)
        std::fprintf(report, "%d rows referencing nonexistent states found in %s (%s)\n", out.a,
                     utf8(n.adds).c_str(), utf8(n.business).c_str());
    // A row qualifies if either of its states is missing, but the count is of distinct DELETED_AT
    // values among the rows that qualify.
    rc = count(conn,
               sqlf("SELECT COUNT (DISTINCT %s) FROM %U WHERE %s NOT IN (SELECT state_id FROM "
                    "%U.states) OR %s NOT IN (SELECT state_id FROM %U.states)",
                    "DELETED_AT", n.deletes, "DELETED_AT", o, "ZEL_STATE_ID", o),
               &out.b);
    if (rc != 0)
        return rc;
    if (out.b > 0)
        std::fprintf(report, "%d rows referencing nonexistent states found in %s (%s)\n", out.b,
                     utf8(n.deletes).c_str(), utf8(n.business).c_str());
    if (!versions.chosen)
        return 0;
    // Only the presence of the variable matters, not its value. The same flag picks the query's
    // form here and the select mode in the loop, and the two must agree.
    const bool not_in = std::getenv("ZELREPAIR_USE_NOT_IN_QRY") != nullptr;
    WCHAR* sql = nullptr;
    // The query text is built once for all versions and is freed after the loop.
    rc = S_make_duplicate_query(conn, r, n.business, n.adds, n.deletes,
                                not_in ? DB_DUP_FORM_IDS_NOT_IN : DB_DUP_FORM_IDS, nullptr, &sql);
    if (rc != 0)
        return rc;
    for (int32_t i = 0; i < versions.count() && rc == 0; ++i) {
        int64_t *ids = nullptr, *counts = nullptr;
        int32_t rows = 0;
        // The cached modes let one statement serve the whole loop, with the version's state and
        // lineage passed in each time. Rows add up over the versions: 2 in one and 3 in another
        // give 5, and a row duplicated in both counts twice.
        rc = S_select_ids_into_arrays(conn, sql, 2, 2, versions.states[i], versions.lineages[i],
                                      not_in ? DB_IDS_CACHED_NOT_IN : DB_IDS_CACHED, &ids, &counts,
                                      nullptr, &rows);
        out.c += rows;
        std::free(ids);
        std::free(counts);
    }
    std::free(sql);
    // Stands before the test of rc so that the cached statement is released after a failed version
    // too.
    S_release_cached_id_statement(conn);
    if (rc != 0)
        return rc;
    if (out.c > 0)
        std::fprintf(report, "%d duplicate rows found in %s\n", out.c, utf8(n.business).c_str());
    rc = S_check_for_redundant_deletes(conn, r, n.business, n.adds, n.deletes,
                                       versions.states.data(), versions.lineages.data(),
                                       versions.count(), &out.d);
    if (rc != 0)
        return rc;
    if (out.d > 0)
        std::fprintf(report, "%d redundant deletes entries found in %s (%s)\n", out.d,
                     utf8(n.deletes).c_str(), utf8(n.business).c_str());
    return 0;
}

// The versions of the selection: none (null), every version ("*"), or the
// one named.
int chooseVersions(_DB_ConnectionRecord* conn, const WCHAR* version, Versions& out) {
    // The reset leaves chosen false, so every early return below means that no versions are
    // examined.
    out = Versions{};
    if (version == nullptr)
        return 0;
    int64_t *states = nullptr, *lineages = nullptr;
    int32_t n = 0;
    int rc = 0;
    if (ZES_wstrcmp(version, u"*") == 0) {
        rc = S_get_version_states(conn, &states, &lineages, &n);
        if (rc != 0) {
            logf(conn, "S_get_version_states(): Error getting version states = %d.\n", rc);
            return rc;
        }
    } else {
        // With a version at state 0 the caller gets success and no versions, so the orphan rows
        // are still handled while the checks for duplicates and redundant deletes are skipped.
        rc = S_get_single_version_state(conn, version, &states, &lineages);
        if (rc == kTabEndOfScan)
            return 0; // a version at the base state: nothing to examine
        if (rc != 0)
            return rc;
        n = 1;
    }
    try {
        // Copies the arrays into the vectors so that the originals can be freed at a single place
        // below. A failed allocation only sets rc, which keeps that path common to both outcomes.
        out.states.assign(states, states + n);
        out.lineages.assign(lineages, lineages + n);
    } catch (const std::bad_alloc&) {
        rc = kTabNoMemory;
    }
    std::free(states);
    std::free(lineages);
    // Set only after both copies succeeded, so chosen versions always have matching states and
    // lineages.
    out.chosen = rc == 0;
    return rc;
}

// The repair's layer cache, sized as the constraint enforcement sizes it.
int repairLayerCache(_DB_ConnectionRecord* conn) {
    // A cache that is already on the connection is kept, whatever its size.
    if (conn->layer_cache != nullptr)
        return 0;
    int32_t layers = 0;
    int rc = DB_instance_get_layer_count(conn, &layers);
    if (rc != 0) {
        logf(conn, "Error %d in getting layer count for instance.\n", rc);
        return rc;
    }
    // Rounds to a multiple of five with 6 to 10 places to spare: 12 layers give 12 + 10 - 2 = 20,
    // and 15 give 25.
    const int size = layers + 10 - (layers % 5);
    rc = db_layers_cache_create(conn, size);
    if (rc != 0)
        logf(conn, "Error %d when trying to create layer cache for %d layers (rounded up).\n", rc,
             size);
    return rc;
}

// Common start: the administrator, the callbacks, the versions, the list.
int start(_DB_ConnectionRecord* conn, const WCHAR* table_names, const WCHAR* version,
          std::vector<DB_RepairListEntry>& entries, Versions& versions) {
    WCHAR user[DB_NAME_UNITS + 3] = {0};
    // Checked before the callbacks are installed, so a refused user leaves the connection
    // unchanged.
    if (DB_instance_get_current_user(conn, user) != 0 ||
        DB_instance_user_is_zel_admin(conn, user) != 1)
        return kTabNotAdmin;
    CLEAN_install_callbacks(conn, true, true);
    CLEAN_install_table_callbacks(conn);
    // Follows the installation of the callbacks, so its version and state reads run with them in
    // place.
    int rc = chooseVersions(conn, version, versions);
    if (rc != 0)
        return rc;
    // A null or empty text leaves the list empty, which S_OK_to_repair takes to mean every table.
    if (table_names != nullptr && table_names[0] != 0)
        return S_instantiate_repair_list(conn, table_names, entries);
    return 0;
}

// A table lock that could not be taken, in the words of the operation
// ("Repair" or "Diagnose").
void logLockFailure(_DB_ConnectionRecord* conn, const char* operation, const ZE_REGINFO* r,
                    int rc) {
    // Only a DBMS error has further detail on the connection, so only this branch prints the
    // extended error.
    if (rc == kTabDbmsError) {
        logf(conn, "Mvdata %s: Database error when attempting to lock %U.%U\n", operation, r->owner,
             r->table);
        S_connection_print_extended_error(conn);
    } else if (rc == kTabLockConflict) {
        logf(conn, "Mvdata %s: Lock Conflict when attempting to examine %U.%U\n", operation,
             r->owner, r->table);
    } else {
        logf(conn, "Mvdata %s: Error %d when attempting to lock %U.%U\n", operation, rc, r->owner,
             r->table);
    }
}

// A table lock that could not be given back.
void logUnlockFailure(_DB_ConnectionRecord* conn, const char* operation, const ZE_REGINFO* r,
                      int rc) {
    if (rc == kTabDbmsError) {
        logf(conn, "Mvdata %s: Database error when attempting to unlock %U.%U\n", operation,
             r->owner, r->table);
        S_connection_print_extended_error(conn);
    } else {
        logf(conn, "Mvdata %s: Error %d when attempting to unlock %U.%U\n", operation, rc, r->owner,
             r->table);
    }
}

} // namespace dbsttables

using namespace dbsttables;

// Only empty slots are filled, so callbacks already present on the connection stay and repeated
// calls do no harm. The connection is remembered in any case, because the callbacks depend on it.
void CLEAN_install_callbacks(_DB_ConnectionRecord* conn, bool by_id, bool by_name) {
    DB_ServerLink& l = conn->server_link;
    // The slots share one generic function type. A callback must be cast back to its real
    // signature before it is called, so changing the parameters of a CLEAN function also affects
    // whoever calls it through the slot.
    if (by_id && l.CB_registration_get_by_id == nullptr)
        l.CB_registration_get_by_id =
            reinterpret_cast<DB_ServerCallback>(CLEAN_registration_get_by_id);
    if (by_name && l.CB_registration_get_by_name == nullptr)
        l.CB_registration_get_by_name =
            reinterpret_cast<DB_ServerCallback>(CLEAN_registration_get_by_name);
    if (l.CB_rollback_cleanup == nullptr)
        l.CB_rollback_cleanup = reinterpret_cast<DB_ServerCallback>(CLEAN_rollback_notifier);
    g_clean_connection = conn;
}

// Kept apart from CLEAN_install_callbacks because only the table operations need these; the
// metadata operations install just the registration and rollback callbacks.
void CLEAN_install_table_callbacks(_DB_ConnectionRecord* conn) {
    DB_ServerLink& l = conn->server_link;
    if (l.CB_registered_column_get_list == nullptr)
        l.CB_registered_column_get_list =
            reinterpret_cast<DB_ServerCallback>(CLEAN_registered_column_get_list);
    if (l.CB_registered_column_free_list == nullptr)
        l.CB_registered_column_free_list =
            reinterpret_cast<DB_ServerCallback>(CLEAN_registered_column_free_list);
    if (l.layer_get_fid_range == nullptr)
        l.layer_get_fid_range = reinterpret_cast<DB_ServerCallback>(CLEAN_get_fid_range);
    if (l.layer_get_time_of_last_DDL == nullptr)
        l.layer_get_time_of_last_DDL = reinterpret_cast<DB_ServerCallback>(CLEAN_layer_get_TLM);
}

int S_get_version_states(_DB_ConnectionRecord* conn, int64_t** state_ids, int64_t** lineage_names,
                         int32_t* count) {
    if (conn == nullptr || state_ids == nullptr || lineage_names == nullptr || count == nullptr)
        return ZE_INVALID_POINTER;
    const WCHAR* o = conn->instance_owner;
    // The join drops versions whose state does not exist, and the condition drops those at state
    // 0. DISTINCT merges versions that share a state: three versions at state 40 give one pair.
    const std::u16string sql =
        sqlf("SELECT DISTINCT v.state_id,s.lineage_name FROM   %U.versions v,%U.states s WHERE  "
             "v.state_id > 0 AND v.state_id = s.state_id ORDER BY v.state_id",
             o, o);
    // Both arrays become the caller's to free.
    return S_select_ids_into_arrays(conn, sql.c_str(), 2, 0, 0, 0, DB_IDS_OWN, state_ids,
                                    lineage_names, nullptr, count);
}

// On success each output is a malloc'ed array of one element for the caller to free. On every
// other return after the argument check both are null. A version at state 0 gives kTabEndOfScan,
// which the caller treats as nothing to examine.
int S_get_single_version_state(_DB_ConnectionRecord* conn, const WCHAR* version_name,
                               int64_t** state_ids, int64_t** lineage_names) {
    if (conn == nullptr || version_name == nullptr || state_ids == nullptr ||
        lineage_names == nullptr)
        return ZE_INVALID_POINTER;
    *state_ids = nullptr;
    *lineage_names = nullptr;
    WCHAR owner[DB_OWNER_UNITS + 1] = {0}, name[DB_VERSION_UNITS + 1] = {0};
    int rc = DB_version_parse_name(conn, version_name, owner, name);
    ZE_VERSIONINFO v;
    std::memset(&v, 0, sizeof v);
    // A name that fails to parse skips the lookup, and its code goes through the same two tests as
    // a failed lookup.
    if (rc == 0)
        rc = DB_version_get_by_name(conn, owner, name, &v);
    if (rc == DB_VERSION_NOT_FOUND) {
        logf(conn, "Mvdata Repair: Version '%U' not found.\n", version_name);
        return rc;
    }
    if (rc != 0) {
        logf(conn, "Mvdata Repair: Error %d encountered when trying to fetch Version '%U'\n ", rc,
             version_name);
        return rc;
    }
    ZE_STATEINFO st;
    std::memset(&st, 0, sizeof st);
    // Supplies the lineage name and also proves that the state exists. It comes before the test
    // for state 0, so a missing base state is reported as not found and not taken as nothing to
    // do.
    rc = DB_state_get_by_id(conn, v.state_id, 0, &st);
    if (rc == DB_STATE_NOT_FOUND) {
        logf(conn, "Mvdata Repair: State %lld for Version '%U' not found.\n",
             static_cast<long long>(v.state_id), version_name);
        return rc;
    }
    if (rc != 0) {
        logf(conn,
             "Mvdata Repair: Error %d encountered when trying to fetch state %lld for Version "
             "'%U.\n ",
             rc, static_cast<long long>(v.state_id), version_name);
        return rc;
    }
    if (v.state_id == 0)
        return kTabEndOfScan;
    *state_ids = static_cast<int64_t*>(std::malloc(sizeof(int64_t)));
    *lineage_names = static_cast<int64_t*>(std::malloc(sizeof(int64_t)));
    // Either allocation may have failed alone. Freeing a null pointer does nothing, so both can be
    // freed without asking which.
    if (*state_ids == nullptr || *lineage_names == nullptr) {
        std::free(*state_ids);
        std::free(*lineage_names);
        *state_ids = nullptr;
        *lineage_names = nullptr;
        logf(conn, "Mvdata Repair: Unable to allocate memory.\n");
        return kTabNoMemory;
    }
    **state_ids = v.state_id;
    **lineage_names = st.lineage_name;
    return 0;
}

int S_instantiate_repair_list(_DB_ConnectionRecord* conn, const WCHAR* table_names,
                              std::vector<DB_RepairListEntry>& entries) {
    // The text is either one table name or a reference to a file with one name per line. Old
    // entries are dropped first, so the list reflects this call only.
    entries.clear();
    char text[DB_CLEAN_MAX_NAME_LINE + 1] = {0};
    int n = 0;
    if (ZES_wstrtoUTF8(text, sizeof text, table_names, static_cast<int>(ZES_wstrlen(table_names)),
                       &n) != 0)
        return ZE_INVALID_PARAM_VALUE;
    std::vector<std::string> names;
    const char* p = text;
    bool file = false;
    // "file=names.txt" and "FILE = names.txt" both name a file. At most one blank is accepted
    // before the equals sign. Without that sign the whole text is a table name, so a table called
    // FILES is still taken as a table.
    if (strncasecmp(p, "file", 4) == 0) {
        const char* q = p + 4;
        if (*q == ' ')
            ++q;
        if (*q == '=') {
            file = true;
            p = q + 1;
            while (*p == ' ' || *p == '\t')
                ++p;
        }
    }
    try {
        if (file) {
            FILE* f = std::fopen(p, "r");
            if (f == nullptr) {
                logf(conn, "Mvdata Clean: Unable to open table name file '%s'.\n", p);
                return kTabNoFile;
            }
            char line[DB_CLEAN_MAX_NAME_LINE + 2];
            while (std::fgets(line, sizeof line, f) != nullptr) {
                size_t len = std::strlen(line);
                // Removes both characters so that files with Unix or Windows line ends give the
                // same names.
                while (len > 0 && (line[len - 1] == '\n' || line[len - 1] == '\r'))
                    line[--len] = 0;
                if (len == 0 || line[0] == '#' || (line[0] == '/' && line[1] == '*'))
                    continue;
                names.emplace_back(line);
            }
            std::fclose(f);
        } else {
            // The whole text is taken as a single name; it is not split at commas or blanks.
            names.emplace_back(p);
        }
        for (const std::string& name : names) {
            WCHAR wide[DB_CLEAN_MAX_NAME_LINE + 1] = {0};
            int m = 0;
            if (ZES_wstrfromUTF8(wide, DB_CLEAN_MAX_NAME_LINE, name.c_str(),
                                 static_cast<int>(name.size()), &m) != 0)
                continue;
            DB_RepairListEntry e{};
            if (DB_table_parse_name(conn, wide, e.database, e.owner, e.table) != 0)
                continue;
            entries.push_back(e);
        }
    } catch (const std::bad_alloc&) {
        logf(conn, "Mvdata Clean: Unable to allocate memory.\n");
        return kTabNoMemory;
    }
    return 0;
}

// An empty list admits every table. Otherwise owner and table must both match, without regard to
// case; the database part of an entry is not compared.
int S_OK_to_repair(const ZE_REGINFO* r, const std::vector<DB_RepairListEntry>& entries) {
    if (entries.empty())
        return 1;
    for (const DB_RepairListEntry& e : entries)
        if (ZES_wstrcasecmp(e.owner, r->owner) == 0 && ZES_wstrcasecmp(e.table, r->table) == 0)
            return 1;
    return 0;
}

int DB_instance_state_tree_repair_tables(_DB_ConnectionRecord* conn, const WCHAR* table_names,
                                         const WCHAR* version) {
    if (conn == nullptr)
        return ZE_INVALID_POINTER;
    std::vector<DB_RepairListEntry> entries;
    Versions versions;
    int rc = start(conn, table_names, version, entries, versions);
    if (rc != 0)
        return rc;
    // Comes before the first table is cleaned and ends the run on failure. The diagnosis does
    // without this cache.
    rc = repairLayerCache(conn);
    if (rc != 0)
        return rc;
    // result takes the codes of failed locks, unlocks and scans. Errors from cleaning a table go
    // to the log.
    int result = 0, examined = 0, updated = 0;
    ZE_REGINFO reg;
    // restart is 1 for the first call only, and stays 0 after that even when a table is skipped.
    // The loop ends by itself only on a nonzero rc, so an rc of 0 afterwards means that it was
    // left by a break.
    for (int restart = 1; (rc = dbadm::nextMultiversioned(conn, restart, &reg)) == 0; restart = 0) {
        if (!S_OK_to_repair(&reg, entries))
            continue;
        // Exclusive, because rows are about to be deleted and created. A lock that cannot be taken
        // ends the whole run, whereas the diagnosis skips the table.
        const int lrc = DBS_table_lock_add(conn, conn->zel_id, reg.id, kTabLockExclusive);
        if (lrc != 0) {
            logLockFailure(conn, "Repair", &reg, lrc);
            logf(conn, "Exiting...\n");
            result = lrc;
            break;
        }
        Counts counts;
        bool fatal = false;
        const int crc = cleanTable(conn, &reg, versions, counts, fatal);
        if (crc != 0) {
            logf(conn, "Mvdata Repair: Error %d encountered when repairing %U.%U\n", crc, reg.owner,
                 reg.table);
        } else {
            logf(conn,
                 counts.any() ? "Mvdata Repair: Successfully cleaned %U.%U\n"
                              : "Mvdata Repair: Nothing to fix for %U.%U\n",
                 reg.owner, reg.table);
        }
        // The first counts are logged even after an error, since those rows may have been handled
        // before the failing step.
        if (counts.a != 0)
            logf(conn, "Mvdata Repair: %d adds rows removed.\n", counts.a);
        if (counts.b != 0 || counts.c != 0)
            logf(conn, "Mvdata Repair: %d delete rows removed, %d delete rows recreated.\n",
                 counts.b, counts.c);
        if (crc == 0 && counts.d != 0)
            logf(conn, "Mvdata Repair: %d redundant deletes rows removed.\n", counts.d);
        if (crc != 0 && fatal)
            ZES_print_zelerr(conn->error_log, 1, "Mvdata Repair: Quiting ...\n");
        // The lock is given back after a failed cleaning too. Finding no lock held is accepted,
        // because the table is unlocked either way.
        const int urc = DBS_table_lock_delete(conn, conn->zel_id, reg.id);
        if (urc != 0 && urc != kTabNoLockHeld) {
            logUnlockFailure(conn, "Repair", &reg, urc);
            result = urc;
            // Reuses the flag to leave the loop. A table that ends the run this way is not counted
            // as examined.
            fatal = true;
        }
        if (fatal)
            break;
        ++examined;
        if (counts.any())
            ++updated;
    }
    // kTabEndOfScan is the normal end of the scan, so only other codes are reported as failures.
    if (result == 0 && rc != 0 && rc != kTabEndOfScan) {
        logf(conn, "Mvdata Repair: Registration Scan failed with error %d\n", rc);
        if (rc == kTabDbmsError)
            S_connection_print_extended_error(conn);
        result = rc;
    }
    if (rc == 0)
        DB_registration_scan(conn, 1, &reg); // a scan left half way starts again next time
    // The callbacks stay installed on the connection after the run. With the store wiped they no
    // longer answer for the last table repaired.
    std::memset(g_stored, 0, sizeof g_stored);
    ZES_print_zelerr(conn->error_log, 1,
                     "Clean: %d multiversioned tables examined, %d multiversioned tables "
                     "updated.\n",
                     examined, updated);
    return result;
}

int DB_instance_state_tree_diagnose_tables(_DB_ConnectionRecord* conn, const WCHAR* table_names,
                                           const WCHAR* version, FILE* report) {
    if (conn == nullptr || report == nullptr)
        return ZE_INVALID_POINTER;
    std::vector<DB_RepairListEntry> entries;
    Versions versions;
    int rc = start(conn, table_names, version, entries, versions);
    if (rc != 0)
        return rc;
    int result = 0, examined = 0, faulty = 0;
    ZE_REGINFO reg;
    for (int restart = 1; (rc = dbadm::nextMultiversioned(conn, restart, &reg)) == 0; restart = 0) {
        if (!S_OK_to_repair(&reg, entries))
            continue;
        // A shared lock is enough because the examination only reads.
        const int lrc = DBS_table_lock_add(conn, conn->zel_id, reg.id, kTabLockShared);
        if (lrc != 0) {
            logLockFailure(conn, "Diagnose", &reg, lrc);
            logf(conn, "skipping table...\n");
            // The code is kept even if later tables succeed, so the caller learns that at least
            // one table was not examined.
            result = lrc;
            continue;
        }
        Counts counts;
        const int drc = listOrphans(conn, &reg, versions, counts, report);
        // An error is logged and the table still counts as examined. Counts found before the error
        // can still mark it as faulty.
        if (drc != 0)
            logf(conn, "Mvdata Diagnose: Error %d encountered when examining %U.%U\n", drc,
                 reg.owner, reg.table);
        const int urc = DBS_table_lock_delete(conn, conn->zel_id, reg.id);
        if (urc != 0 && urc != kTabNoLockHeld) {
            logUnlockFailure(conn, "Diagnose", &reg, urc);
            result = urc;
            // Leaves the loop with rc at 0, which is the case the scan reset below is there for.
            break;
        }
        ++examined;
        if (counts.any())
            ++faulty;
    }
    if (rc != 0 && rc != kTabEndOfScan) {
        logf(conn, "Diagnose Tables: Registration Scan failed with error %d\n", rc);
        if (rc == kTabDbmsError)
            S_connection_print_extended_error(conn);
        result = rc;
    }
    // A scan that was broken off is started over here, so that it is not left standing in the
    // middle.
    if (rc == 0)
        DB_registration_scan(conn, 1, &reg);
    std::fprintf(report,
                 "Diagnose Tables: %d multiversioned tables examined,\n                 %d "
                 "multiversioned tables had orphaned, duplicate, missing or redundant rows.\n",
                 examined, faulty);
    return result;
}
