// State-tree repair and diagnosis of registered tables (dbrepair_tree.h).
#include "dbrepair_tree.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "dbcatalog_cache.h"
#include "dbcli.h"
#include "dbconn.h"
#include "dbconnect.h"
#include "dberror.h"
#include "dbinstance.h"
#include "dblog.h"
#include "dbname.h"
#include "dbrascol_io.h"
#include "dbraster_io.h"
#include "dbregistry_io_mv.h"
#include "dbregistry_scan.h"
#include "dbrepair_dups.h"
#include "dbs_lock.h"
#include "dbversions_io.h"
#include "dbxml_io.h"
#include "zel_errors.h"
#include "zeldata.h"
#include "zelerrlog.h"
#include "zelrecdefs.h"
#include "zelwstr.h"

using namespace db2cli;

namespace {

using U16 = std::u16string;
// Scans the table registrations and, for each multiversioned table that passes the name filter,
// either repairs or reports rows that point to missing states, duplicate rows and redundant
// deletes entries. Both entry points go through rtRun, which checks for an administrator, resolves
// the versions and table names before any lock is taken, and then locks, processes and unlocks one
// table at a time. rtClean changes data and rtExamine only counts. Both first load the table into
// a process-wide store, from which the fallback callbacks answer lookups on a connection that has
// no callbacks of its own.
constexpr int kRtMultiversion = 0x8;
constexpr int kRtRaster = 0x40;
constexpr int kRtXml = 0x2000;
// The lookup fallbacks return this code for a table that is not in the store.
constexpr int kRtNoRegistration = -220;
constexpr int kRtLockShared = 1;
constexpr int kRtLockExclusive = 2;
// Tolerated when a table is unlocked: a lock that is already gone does not end the run.
constexpr int kRtNoLock = -48;
constexpr int kRtConflict = -49;

// ---- Fallbacks outside a server ---------------------------------------------------------

// The process-wide registrations of the table being repaired.
struct RtStore {
    // Only the first count elements are valid, and the lookups stop there.
    ZE_REGINFO regs[3];
    int count = 0;
};
// The callbacks get no pointer to the store, so it has to be static. It describes one table at a
// time, and rtFillStore overwrites the previous one.
RtStore& rtStore() {
    static RtStore store;
    return store;
}

// Accepts "owner.table" or the bare table name, without regard to case, and returns the first
// match. The adds table can be found this way because rtFillStore enters it under its own name.
int rtByName(void*, const WCHAR* table, ZE_REGINFO* reg) {
    const RtStore& s = rtStore();
    for (int i = 0; i < s.count; ++i) {
        WCHAR full[DB_NAME_OUT_UNITS];
        ZES_wsprintf(full, "%U.%U", s.regs[i].owner, s.regs[i].table);
        if (ZES_wstrcasecmp(table, full) == 0 || ZES_wstrcasecmp(table, s.regs[i].table) == 0) {
            *reg = s.regs[i];
            return 0;
        }
    }
    return kRtNoRegistration;
}

// Both stored registrations have the same id, so the search ends at the first, the real
// multiversioned table. The copy for the adds table is reachable by name only.
int rtById(void*, LONG id, ZE_REGINFO* reg) {
    const RtStore& s = rtStore();
    for (int i = 0; i < s.count; ++i)
        if (s.regs[i].id == id) {
            *reg = s.regs[i];
            return 0;
        }
    return kRtNoRegistration;
}

// Reports no registered columns and leaves the output arguments untouched, so the matching free
// function has nothing to release.
int rtColumns(void*, const WCHAR*, void**, SHORT*) {
    return kRtNoRegistration;
}
void rtFreeColumns(SHORT, void*) {}
int rtFidRange(void*, LONG, LONG) {
    return 0;
}
// The time is the same for every layer and every call.
int32_t rtLayerTlm(void*, LONG) {
    return 1;
}

// Only empty slots are filled, so callbacks that are already set keep priority. The cast drops the
// signature; a fallback must keep the exact parameters with which its slot is called.
void rtInstallFallbacks(_DB_ConnectionRecord* conn) {
    DB_ServerLink& l = conn->server_link;
    if (l.CB_registration_get_by_name == nullptr)
        l.CB_registration_get_by_name = reinterpret_cast<DB_ServerCallback>(rtByName);
    if (l.CB_registration_get_by_id == nullptr)
        l.CB_registration_get_by_id = reinterpret_cast<DB_ServerCallback>(rtById);
    if (l.CB_registered_column_get_list == nullptr)
        l.CB_registered_column_get_list = reinterpret_cast<DB_ServerCallback>(rtColumns);
    if (l.CB_registered_column_free_list == nullptr)
        l.CB_registered_column_free_list = reinterpret_cast<DB_ServerCallback>(rtFreeColumns);
    if (l.layer_get_fid_range == nullptr)
        l.layer_get_fid_range = reinterpret_cast<DB_ServerCallback>(rtFidRange);
    if (l.layer_get_time_of_last_DDL == nullptr)
        l.layer_get_time_of_last_DDL = reinterpret_cast<DB_ServerCallback>(rtLayerTlm);
}

// The store for one table: its registration and a copy that names the
// adds table and is not multiversioned.
void rtFillStore(const ZE_REGINFO& reg) {
    RtStore& s = rtStore();
    s.regs[0] = reg;
    s.regs[1] = reg;
    // Registration id 12 gives the table name A12.
    ZES_wsprintf(s.regs[1].table, "A%d", static_cast<int>(reg.id));
    // Only the multiversion bit is cleared, so that a lookup of the adds table describes a plain
    // table. Flags of 0x48 become 0x40 and the table still counts as one with rasters.
    s.regs[1].flags &= ~kRtMultiversion;
    s.count = 2;
}

// ---- Selections ---------------------------------------------------------------------------

struct RtTable {
    // An empty database matches any database in rtPasses.
    WCHAR database[DB_DATABASE_UNITS + 1];
    WCHAR owner[DB_OWNER_UNITS + 1];
    WCHAR table[DB_TABLE_UNITS + 1];
};

// The current user is handed to the parser along with the name, and a name that cannot be parsed
// adds nothing to the list.
int rtAddName(_DB_ConnectionRecord* conn, const WCHAR* name, std::vector<RtTable>* list) {
    RtTable t{};
    const int rc =
        db_parse_table_name(conn, name, conn->current_user, t.database, t.owner, t.table);
    if (rc != 0)
        return rc;
    list->push_back(t);
    return 0;
}

// The text is one table name, or "file=" with the path of a list that has one name per line. No
// text leaves the list empty, which selects every table.
int rtTables(_DB_ConnectionRecord* conn, const WCHAR* text, std::vector<RtTable>* list) {
    list->clear();
    if (text == nullptr || text[0] == 0)
        return 0;
    char narrow[1024] = {0};
    // The path is needed as a byte string for fopen; the name itself is parsed from the wide text.
    ZES_wstrtoUTF8(narrow, sizeof narrow - 1, text, -1, nullptr);
    const bool file =
        ZES_wstrncasecmp(text, u"file=", 5) == 0 || ZES_wstrncasecmp(text, u"file =", 6) == 0;
    if (!file)
        return rtAddName(conn, text, list);
    // The search cannot fail, because both accepted prefixes contain the equals sign. Blanks after
    // it are skipped, so "file = list.txt" opens list.txt.
    const char* path = std::strchr(narrow, '=') + 1;
    while (*path == ' ')
        ++path;
    std::FILE* f = std::fopen(path, "r");
    if (f == nullptr) {
        ZES_print_zelerr(conn->error_log, 0, "Mvdata Clean: Unable to open table name file '%s'.\n",
                         path);
        return -79;
    }
    char line[1024];
    int rc = 0;
    while (rc == 0 && std::fgets(line, sizeof line, f) != nullptr) {
        // Skips empty lines and lines that begin with a comment mark. Each line is judged by its
        // own start, so a comment over several lines needs the mark on each of them.
        if (line[0] == '#' || (line[0] == '/' && line[1] == '*') || line[0] == '\n' || line[0] == 0)
            continue;
        // fgets keeps the line feed, which would otherwise become part of the table name.
        if (char* lf = std::strchr(line, '\n'))
            *lf = 0;
        WCHAR name[1024];
        int units = 0;
        if (ZES_wstrfromUTF8(name, 1024, line, -1, &units) != 0)
            continue;
        // The first name that cannot be parsed ends the loop; the file is still closed below.
        rc = rtAddName(conn, name, list);
    }
    std::fclose(f);
    return rc;
}

// An empty list means no restriction. Owner and table must both match, while the database is
// compared only when both sides name one.
bool rtPasses(const std::vector<RtTable>& list, const ZE_REGINFO& reg) {
    if (list.empty())
        return true;
    for (const RtTable& t : list)
        if (ZES_wstrcasecmp(t.owner, reg.owner) == 0 && ZES_wstrcasecmp(t.table, reg.table) == 0 &&
            (t.database[0] == 0 || reg.database[0] == 0 ||
             ZES_wstrcasecmp(t.database, reg.database) == 0))
            return true;
    return false;
}

// The version states: "*" every version's state above 0 (distinct, by
// state), a name that version's.
int rtVersions(_DB_ConnectionRecord* conn, const WCHAR* text, std::vector<int64_t>* states,
               std::vector<int64_t>* names) {
    states->clear();
    names->clear();
    // Without a version both lists stay empty, and the table work is then limited to rows that
    // point to missing states.
    if (text == nullptr || text[0] == 0)
        return 0;
    if (ZES_wstrcmp(text, u"*") == 0) {
        WCHAR versions[DB_NAME_OUT_UNITS], st[DB_NAME_OUT_UNITS], sql[3 * DB_NAME_OUT_UNITS];
        db_make_versions_table_name(conn, versions);
        db_make_states_table_name(conn, st);
        // Several versions can sit on the same state, and DISTINCT keeps that state from being
        // processed repeatedly. The join supplies the lineage name, which the duplicate queries
        // need beside the state id.
        ZES_wsprintf(sql,
                     "SELECT DISTINCT s.state_id, s.lineage_name FROM %U v, %U s WHERE v.state_id "
                     "= s.state_id AND v.state_id > 0 ORDER BY s.state_id",
                     versions, st);
        int64_t id = 0, name = 0;
        DB_CLI_DEF def;
        db_cli_init(conn, &def);
        int rc = db_cli_prepare_stmt(&def, sql);
        if (rc == 0)
            rc = db_cli_define_by_pos(&def, SQL_C_SBIGINT, &id, 0, nullptr);
        if (rc == 0)
            rc = db_cli_define_by_pos(&def, SQL_C_SBIGINT, &name, 0, nullptr);
        if (rc == 0)
            rc = db_cli_execute_stmt(&def, 1);
        // The loop always ends with a nonzero code. End of rows is the normal one; an error from
        // any earlier step skips the loop and reaches the same test below.
        while (rc == 0 && (rc = db_cli_fetch(&def)) == 0) {
            states->push_back(id);
            names->push_back(name);
        }
        if (rc != DB_CLI_END_OF_ROWS) {
            db_cli_set_xerr(conn, &def);
            db_cli_free(&def);
            return ZE_DBMS_ERROR;
        }
        db_cli_free(&def);
        return 0;
    }
    // "owner.name", or a name of the current user.
    WCHAR owner[DB_NAME_UNITS + 1] = {0}, name[80] = {0};
    // The first dot separates the owner, so "GIS.QA.1" means version "QA.1" of owner GIS.
    const WCHAR* dot = ZES_wstrchr(text, u'.');
    if (dot != nullptr) {
        // The length is capped at the size of the owner buffer, which was zeroed and therefore
        // stays terminated.
        ZES_wstrncpy(owner, text,
                     static_cast<int>(dot - text) < DB_NAME_UNITS ? static_cast<int>(dot - text)
                                                                  : DB_NAME_UNITS);
        ZES_wstrncpy(name, dot + 1, 79);
    } else {
        DB_instance_get_current_user(conn, owner);
        ZES_wstrncpy(name, text, 79);
    }
    ZE_VERSIONINFO v{};
    int rc = DB_version_get_by_name(conn, owner, name, &v);
    if (rc != 0) {
        if (rc == -126)
            ZES_print_zelerr(conn->error_log, 0, "Mvdata Repair: Version '%U' not found.\n", text);
        else
            ZES_print_zelerr(conn->error_log, 0,
                             "Mvdata Repair: Error %d encountered when trying to fetch Version "
                             "'%U'\n ",
                             rc, text);
        return rc;
    }
    // State 0 is left out here just as in the query for all versions. The lists stay empty and the
    // call still succeeds.
    if (v.state_id == 0)
        return 0;
    // The version record leads to a state id only; the lineage name has to be read from the state.
    ZE_STATEINFO s{};
    rc = DB_state_get_by_id(conn, v.state_id, 0, &s);
    if (rc != 0) {
        if (rc == -172)
            ZES_print_zelerr(conn->error_log, 0,
                             "Mvdata Repair: State %lld for Version '%U' not found.\n",
                             static_cast<long long>(v.state_id), text);
        else
            ZES_print_zelerr(conn->error_log, 0,
                             "Mvdata Repair: Error %d encountered when trying to fetch state %lld "
                             "for Version '%U.\n ",
                             rc, static_cast<long long>(v.state_id), text);
        return rc;
    }
    // The two lists grow together, since the same index must give a state and its lineage name.
    states->push_back(v.state_id);
    names->push_back(s.lineage_name);
    return 0;
}

// ---- One table --------------------------------------------------------------------------

struct RtNames {
    // Full names for use in SQL: t is the base table, a its adds table, d its deletes table and st
    // the table of states.
    WCHAR t[DB_NAME_OUT_UNITS], a[DB_NAME_OUT_UNITS], d[DB_NAME_OUT_UNITS], st[DB_NAME_OUT_UNITS];
};

void rtNames(_DB_ConnectionRecord* conn, const ZE_REGINFO& reg, RtNames* n) {
    // A registration without a database passes null, not an empty string, to the name builder.
    DB_table_make_name(reg.database[0] != 0 ? reg.database : nullptr, reg.owner, reg.table, n->t);
    db_make_adds_table_name(conn, reg.id, reg.database, reg.owner, n->a);
    db_make_deletes_table_name(conn, reg.id, reg.database, reg.owner, n->d);
    db_make_states_table_name(conn, n->st);
}

// One count: 0 (also for no row) with *count, or the failure.
int rtCount(_DB_ConnectionRecord* conn, const U16& sql, int32_t* count) {
    *count = 0;
    DB_CLI_DEF def;
    db_cli_init(conn, &def);
    int rc = db_cli_prepare_stmt(&def, sql.c_str());
    // The column is bound straight to the caller's variable. It was set to 0 beforehand, so a
    // result without a row reads as 0.
    if (rc == 0)
        rc = db_cli_define_by_pos(&def, SQL_C_SLONG, count, 0, nullptr);
    if (rc == 0)
        rc = db_cli_execute_fetch(&def);
    if (rc != 0 && rc != DB_CLI_NO_ROWS && rc != DB_CLI_END_OF_ROWS) {
        db_cli_set_xerr(conn, &def);
        db_cli_free(&def);
        return ZE_DBMS_ERROR;
    }
    db_cli_free(&def);
    return 0;
}

// In a repair, recreated is the number of deletes entries written; in a diagnosis the same field
// holds the number of duplicates found.
struct RtCounts {
    int32_t adds = 0, deletes = 0, recreated = 0, redundant = 0;
    bool any() const { return adds || deletes || recreated || redundant; }
};

// Dead adds rows go first, together with their rasters and XML documents, then dead deletes
// entries, and last the work that needs version states. The first failure ends the table, and the
// counts reached so far stay in c for the caller's log messages.
int rtClean(_DB_ConnectionRecord* conn, const ZE_REGINFO& reg, const std::vector<int64_t>& states,
            const std::vector<int64_t>& names, RtCounts* c) {
    rtFillStore(reg);
    RtNames n;
    rtNames(conn, reg, &n);
    const U16 A = n.a, D = n.d, ST = n.st;
    // One condition serves the count, the raster and XML logs and the DELETE. They must stay
    // identical, or the logs would describe other rows than those removed.
    const U16 dead = u"ZEL_STATE_ID NOT IN (SELECT state_id FROM " + ST + u")";
    int32_t count = 0;
    int rc = rtCount(conn, u"SELECT COUNT(*) FROM " + A + u" WHERE " + dead, &count);
    if (rc != 0)
        return rc;
    // The logs are built only when there is something to delete.
    if (count > 0) {
        _ZE_LogFile raster_log{};
        bool raster = false;
        LONG xml_count = 0;
        DB_XmlLoggedColumn* xml_columns = nullptr;
        _ZE_LogFile* xml_logs = nullptr;
        // Releases whatever logs exist at the time. It resets its own variables, so it can run
        // again after a part is already gone, and it keeps the error record so that the clean-up
        // does not hide the cause of a failure.
        auto drop = [&]() {
            const ZE_ERRORW saved = conn->xerr;
            if (raster)
                DB_log_delete(conn, raster_log.logfile_name);
            raster = false;
            db_xml_free_deleted_logfiles(conn, xml_count, xml_columns, xml_logs);
            xml_count = 0;
            xml_columns = nullptr;
            xml_logs = nullptr;
            conn->xerr = saved;
        };
        // The log has to be made while the dead rows still exist, because it is selected from them
        // with the same condition; after the DELETE they could no longer be found.
        if ((reg.flags & kRtRaster) != 0) {
            rc =
                db_raster_create_deleted_logfile_by_sql(conn, &reg, n.a, dead.c_str(), &raster_log);
            if (rc != 0)
                return rc;
            raster = true;
        }
        // XML documents are logged before the DELETE for the same reason. The form names the adds
        // table and the condition that selects the rows.
        if ((reg.flags & kRtXml) != 0) {
            DB_XmlDeletedForm form{};
            form.table = n.a;
            form.where = dead.c_str();
            rc = S_create_deleted_logfiles(conn, &reg, &form, &xml_count, &xml_columns, &xml_logs);
            if (rc != 0) {
                drop();
                return rc;
            }
        }
        const U16 del = u"DELETE FROM " + A + u" WHERE " + dead;
        rc = S_execute_dmlsql(conn, del.c_str(), 2, u"Unable to remove dead adds rows");
        if (rc != 0) {
            drop();
            return rc;
        }
        // The row count belongs to the last statement on the connection, so it is read before the
        // raster and XML steps run others.
        c->adds = conn->last_row_count;
        // The rasters are removed only after the rows that used them. The raster column is looked
        // up under the name of the base table, not that of the adds table.
        if (raster) {
            ZE_RASCOLINFO rascol{};
            WCHAR table[DB_NAME_OUT_UNITS];
            ZES_wsprintf(table, "%U.%U", reg.owner, reg.table);
            rc =
                DB_rastercolumn_get_info_by_name(conn, nullptr, table, nullptr, reg.owner, &rascol);
            if (rc == 0)
                rc = db_rastercolumn_delete_orphan_rasters_by_log(conn, &reg, &rascol, &raster_log);
            const ZE_ERRORW saved = conn->xerr;
            DB_log_delete(conn, raster_log.logfile_name);
            conn->xerr = saved;
            // The log is gone at this point; clearing the flag keeps drop from deleting it a
            // second time.
            raster = false;
            if (rc != 0) {
                drop();
                return rc;
            }
        }
        if (xml_count > 0) {
            rc = db_xml_delete_orphan_docs_by_log(conn, &reg, xml_count, xml_columns, xml_logs);
            if (rc != 0) {
                ZES_print_zelerr(conn->error_log, 0,
                                 "S_registered_table_clean_mvdata(): Error removing orphan xml "
                                 "docs, result = %d.\n",
                                 rc);
                drop();
                return rc;
            }
        }
        // On success this releases the XML logs; the raster log has already been deleted.
        drop();
    }
    // An entry is dead when either of its states is missing: the one where the row was deleted or
    // the one the row came from. This runs even when no dead adds rows were found.
    const U16 del = u"DELETE FROM " + D + u" WHERE DELETED_AT NOT IN (SELECT state_id FROM " + ST +
                    u") OR ZEL_STATE_ID NOT IN (SELECT state_id FROM " + ST + u")";
    rc = S_execute_dmlsql(conn, del.c_str(), 1, u"Unable to remove dead deletes rows");
    if (rc != 0)
        return rc;
    c->deletes = conn->last_row_count;
    // Duplicates and redundant entries are defined only as seen from a version state, so without
    // states the table is finished.
    if (states.empty())
        return 0;
    const int32_t k = static_cast<int32_t>(states.size());
    // Redundant entries go first, so the search for duplicates reads a deletes table without them,
    // and the entries it writes are not examined again in this run.
    rc = S_delete_redundant_deletes(conn, &reg, n.t, n.a, n.d, states.data(), names.data(), k,
                                    &c->redundant);
    if (rc == 0)
        rc = db_fix_duplicate_rows(conn, &reg, n.t, n.a, n.d, states.data(), names.data(), k,
                                   &c->recreated);
    return rc;
}

// Counts with the conditions that rtClean uses for its deletes and changes nothing. Both counts of
// dead rows are taken before the first line is printed, so a failure there leaves no partial
// report for the table.
int rtExamine(_DB_ConnectionRecord* conn, const ZE_REGINFO& reg, const std::vector<int64_t>& states,
              const std::vector<int64_t>& names, std::FILE* out, RtCounts* c) {
    rtFillStore(reg);
    RtNames n;
    rtNames(conn, reg, &n);
    const U16 A = n.a, D = n.d, ST = n.st;
    int rc = rtCount(conn,
                     u"SELECT COUNT(*) FROM " + A +
                         u" WHERE ZEL_STATE_ID NOT IN (SELECT state_id FROM " + ST + u")",
                     &c->adds);
    if (rc == 0)
        rc = rtCount(conn,
                     u"SELECT COUNT(*) FROM " + D +
                         u" WHERE DELETED_AT NOT IN (SELECT state_id FROM " + ST +
                         u") OR ZEL_STATE_ID NOT IN (SELECT state_id FROM " + ST + u")",
                     &c->deletes);
    if (rc != 0)
        return rc;
    // One UTF-16 unit becomes at most three UTF-8 bytes, hence the factor 3.
    char a8[DB_NAME_OUT_UNITS * 3], d8[DB_NAME_OUT_UNITS * 3], t8[DB_NAME_OUT_UNITS * 3];
    ZES_wstrtoUTF8(a8, sizeof a8, n.a, -1, nullptr);
    ZES_wstrtoUTF8(d8, sizeof d8, n.d, -1, nullptr);
    ZES_wstrtoUTF8(t8, sizeof t8, n.t, -1, nullptr);
    if (c->adds > 0)
        std::fprintf(out, "%d rows referencing nonexistent states found in %s (%s)\n", c->adds, a8,
                     t8);
    if (c->deletes > 0)
        std::fprintf(out, "%d rows referencing nonexistent states found in %s (%s)\n", c->deletes,
                     d8, t8);
    if (states.empty())
        return 0;
    const int32_t k = static_cast<int32_t>(states.size());
    // This number can differ from the entries a repair writes. A row with three copies counts once
    // here but needs two entries, and a row seen twice from two states counts twice but may need
    // only one.
    rc = S_check_for_duplicates(conn, &reg, n.t, n.a, n.d, states.data(), names.data(), k,
                                &c->recreated);
    if (rc == 0)
        rc = S_check_for_redundant_deletes(conn, &reg, n.t, n.a, n.d, states.data(), names.data(),
                                           k, &c->redundant);
    if (rc != 0)
        return rc;
    if (c->recreated > 0)
        std::fprintf(out, "%d duplicate rows found in %s\n", c->recreated, t8);
    if (c->redundant > 0)
        std::fprintf(out, "%d redundant deletes entries found in %s (%s)\n", c->redundant, d8, t8);
    return 0;
}

// ---- The scan ----------------------------------------------------------------------------

int rtRun(_DB_ConnectionRecord* conn, const WCHAR* tables, const WCHAR* versions, bool repair,
          std::FILE* out) {
    const char* who = repair ? "Mvdata Repair:" : "Mvdata Diagnose:";
    WCHAR user[DB_NAME_UNITS + 1] = {0};
    DB_instance_get_current_user(conn, user);
    // The check comes before anything is installed, read or locked.
    if (!DB_instance_user_is_zel_admin(conn, user))
        return -25;
    rtInstallFallbacks(conn);
    int rc = 0;
    if (repair) {
        int32_t layers = 0;
        rc = DB_instance_get_layer_count(conn, &layers);
        if (rc != 0) {
            ZES_print_zelerr(conn->error_log, 0, "Error %d in getting layer count for instance.\n",
                             rc);
            return rc;
        }
        // Rounds down to a multiple of 5 and adds 10, which leaves 6 to 10 places beyond the
        // current layers: 12 layers give 12 - 2 + 10 = 20, and 10 layers also give 20.
        const int32_t size = layers - layers % 5 + 10;
        rc = db_layers_cache_create(conn, size);
        if (rc != 0) {
            ZES_print_zelerr(conn->error_log, 0,
                             "Error %d when trying to create layer cache for %d layers (rounded "
                             "up).\n",
                             rc, size);
            return rc;
        }
    }
    std::vector<int64_t> states, names;
    // Versions and table names are resolved before the scan, so a wrong name ends the run before
    // any table is locked or changed.
    rc = rtVersions(conn, versions, &states, &names);
    if (rc != 0)
        return rc;
    std::vector<RtTable> list;
    rc = rtTables(conn, tables, &list);
    if (rc != 0)
        return rc;
    int examined = 0, changed = 0, status = 0;
    ZE_REGINFO reg{};
    // The argument 1 starts the scan and 0 continues it. Both fill the same registration, which is
    // valid until the next step.
    int scan = DB_registration_scan(conn, 1, &reg);
    for (; scan == 0; scan = DB_registration_scan(conn, 0, &reg)) {
        if ((reg.flags & kRtMultiversion) == 0 || !rtPasses(list, reg))
            continue;
        // A repair needs the table for itself, while a diagnosis only reads and is content with a
        // shared lock.
        status = DBS_table_lock_add(conn, conn->lock_process_id, reg.id,
                                    repair ? kRtLockExclusive : kRtLockShared);
        if (status != 0) {
            if (status == ZE_DBMS_ERROR)
                ZES_print_zelerr(conn->error_log, 0,
                                 "%s Database error when attempting to lock %U.%U\n%U\n", who,
                                 reg.owner, reg.table, conn->xerr.err_msg1);
            else if (status == kRtConflict)
                ZES_print_zelerr(conn->error_log, 0,
                                 "%s Lock Conflict when attempting to examine %U.%U\n", who,
                                 reg.owner, reg.table);
            else
                ZES_print_zelerr(conn->error_log, 0, "%s Error %d when attempting to lock %U.%U\n",
                                 who, status, reg.owner, reg.table);
            // A repair stops at the first table it cannot lock and returns that code. A diagnosis
            // leaves the table out and goes on.
            if (repair) {
                ZES_print_zelerr(conn->error_log, 0, "Exiting...\n");
                break;
            }
            ZES_print_zelerr(conn->error_log, 0, "skipping table...\n");
            continue;
        }
        RtCounts c;
        // Whatever the result, control goes on to the unlock below, so a failed table does not
        // keep its lock.
        const int work = repair ? rtClean(conn, reg, states, names, &c)
                                : rtExamine(conn, reg, states, names, out, &c);
        if (repair) {
            if (work == 0) {
                ZES_print_zelerr(conn->error_log, 0,
                                 c.any() ? "Mvdata Repair: Successfully cleaned %U.%U\n"
                                         : "Mvdata Repair: Nothing to fix for %U.%U\n",
                                 reg.owner, reg.table);
                if (c.adds)
                    ZES_print_zelerr(conn->error_log, 0, "Mvdata Repair: %d adds rows removed.\n",
                                     c.adds);
            } else {
                // The failure is written to the log and the scan continues with the next table;
                // the code is not copied to the status of the run.
                ZES_print_zelerr(conn->error_log, 0,
                                 "Mvdata Repair: Error %d encountered when repairing %U.%U\n", work,
                                 reg.owner, reg.table);
            }
            // These counts are reported after a failure too, since steps that finished before the
            // error have already been counted.
            if (c.deletes || c.recreated)
                ZES_print_zelerr(conn->error_log, 0,
                                 "Mvdata Repair: %d delete rows removed, %d delete rows "
                                 "recreated.\n",
                                 c.deletes, c.recreated);
            if (c.redundant)
                ZES_print_zelerr(conn->error_log, 0,
                                 "Mvdata Repair: %d redundant deletes rows removed.\n",
                                 c.redundant);
        } else if (work != 0) {
            ZES_print_zelerr(conn->error_log, 0,
                             "Mvdata Diagnose: Error %d encountered when examining %U.%U\n", work,
                             reg.owner, reg.table);
            status = work;
        }
        const int unlock = DBS_table_lock_delete(conn, conn->lock_process_id, reg.id);
        // A failed unlock ends the run in both modes, except when the lock no longer existed.
        if (unlock != 0 && unlock != kRtNoLock) {
            if (unlock == ZE_DBMS_ERROR)
                ZES_print_zelerr(conn->error_log, 0,
                                 "%s Database error when attempting to unlock %U.%U\n%U\n", who,
                                 reg.owner, reg.table, conn->xerr.err_msg1);
            else
                ZES_print_zelerr(conn->error_log, 0,
                                 "%s Error %d when attempting to unlock %U.%U\n", who, unlock,
                                 reg.owner, reg.table);
            status = unlock;
            break;
        }
        if (repair)
            status = 0;
        // Tables that were filtered out or could not be locked are not counted.
        ++examined;
        if (c.any())
            ++changed;
    }
    // Any code but the normal end is a failed scan. An earlier error keeps its place in the
    // result, and a conflict is logged without becoming the status.
    if (scan != 0 && scan != DB_REGSCAN_END) {
        db_registration_scan_end(conn);
        ZES_print_zelerr(conn->error_log, 0,
                         repair ? "Mvdata Repair: Registration Scan failed with error %d\n"
                                : "Diagnose Tables: Registration Scan failed with error %d\n",
                         scan);
        if (status == 0 && scan != kRtConflict)
            status = scan;
    } else if (scan == 0) {
        // The loop was left by a break after a failed lock or unlock, so the scan is still open
        // and has to be ended here.
        db_registration_scan_end(conn);
    }
    if (repair)
        ZES_print_zelerr(conn->error_log, 1,
                         "Clean: %d multiversioned tables examined, %d multiversioned tables "
                         "updated.\n",
                         examined, changed);
    else if (out != nullptr)
        std::fprintf(out,
                     "Diagnose Tables: %d multiversioned tables examined,\n                 %d "
                     "multiversioned tables had orphaned, duplicate, missing or redundant rows.\n",
                     examined, changed);
    return status;
}

} // namespace

int DB_instance_state_tree_repair_tables(_DB_ConnectionRecord* conn, const WCHAR* tables,
                                         const WCHAR* versions) {
    // A repair reports through the error log and needs no output stream.
    return rtRun(conn, tables, versions, true, nullptr);
}

int DB_instance_state_tree_diagnose_tables(_DB_ConnectionRecord* conn, const WCHAR* tables,
                                           const WCHAR* versions, std::FILE* out) {
    return rtRun(conn, tables, versions, false, out);
}

int DB_instance_delete_project_instance(_DB_ConnectionRecord*) {
    return 0;
}
