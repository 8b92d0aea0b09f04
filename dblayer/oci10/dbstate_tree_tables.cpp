// Diagnosis and repair of multiversioned tables' orphan adds and deletes rows.
#include "dbstate_tree_tables.h"

#include <cstring>

#include "dbadm_util.h"
#include "dbconn.h"
#include "dbinstance_io.h"
#include "dbname.h"
#include "dbregistry_io.h"
#include "dbs_lock.h"
#include "dbs_registry.h"
#include "dbversion_constraints.h"
#include "zel_data.h"
#include "zelwstr.h"

namespace dbsttables {

using dbadm::logf;
using dbadm::sqlf;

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
_ZE_Registration g_stored[3];
_DB_ConnectionRecord* g_clean_connection = nullptr;

int CLEAN_registration_get_by_id(void*, LONG id, _ZE_Registration* out) {
    if (out == nullptr)
        return kTabBadArgument;
    for (int i = 0; i < 2; ++i)
        if (g_stored[i].id != 0 && g_stored[i].id == id) {
            *out = g_stored[i];
            return 0;
        }
    return kTabNotRegistered;
}

int CLEAN_registration_get_by_name(void*, const WCHAR* name, _ZE_Registration* out) {
    if (name == nullptr || out == nullptr || g_clean_connection == nullptr)
        return kTabBadArgument;
    WCHAR database[DB_OWNER_UNITS + 1] = {0}, owner[DB_OWNER_UNITS + 1] = {0},
                                    table[DB_TABLE_UNITS + 1] = {0};
    if (DB_table_parse_name(g_clean_connection, name, database, owner, table) != 0)
        return kTabNotRegistered;
    for (const _ZE_Registration& r : g_stored)
        if (r.table[0] != 0 && ZES_wstrcasecmp(r.owner, owner) == 0 &&
            ZES_wstrcasecmp(r.table, table) == 0) {
            *out = r;
            return 0;
        }
    return kTabNotRegistered;
}

int CLEAN_rollback_notifier(void*) {
    return 0;
}

struct Counts {
    int32_t a = 0, b = 0, c = 0, d = 0;
    bool any() const { return a != 0 || b != 0 || c != 0 || d != 0; }
};

int count(_DB_ConnectionRecord* conn, const std::u16string& sql, int32_t* n) {
    DB_instance_clear_xerr(conn);
    const int rc = dbadm::queryInt(conn, sql, n);
    if (rc == 1403) {
        *n = 0;
        return 0;
    }
    if (rc > 0)
        conn->xerr.ext_error = rc;
    return rc == 0 ? 0 : kTabDbmsError;
}

struct Names {
    WCHAR adds[DB_OWNER_UNITS + 24];
    WCHAR deletes[DB_OWNER_UNITS + 24];
    WCHAR business[DB_OWNER_UNITS + DB_TABLE_UNITS + 2];
};

Names namesOf(const _ZE_Registration* r) {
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

// The adds table's rows and the delete entries of missing states removed;
// counts.a the adds rows, counts.b the delete rows.
int cleanTable(_DB_ConnectionRecord* conn, const _ZE_Registration* r, Counts& out, bool& fatal) {
    out = Counts{};
    fatal = false;
    const Names n = namesOf(r);
    const WCHAR* o = conn->instance_owner;
    std::memset(g_stored, 0, sizeof g_stored);
    g_stored[0] = *r;
    g_stored[2] = *r;
    ZES_wsprintf(g_stored[2].table, "A%d", static_cast<int>(r->id));
    g_stored[2].flags &= ~DB_REG_MULTIVERSION;
    int32_t orphans = 0;
    int rc = count(conn,
                   sqlf("SELECT COUNT(*) FROM %U WHERE %s NOT IN (SELECT state_id FROM %U.states)",
                        n.adds, "ZEL_STATE_ID", o),
                   &orphans);
    if (rc != 0)
        return rc;
    if (orphans > 0) {
        // The shapes, rasters and documents of a layer's, a raster column's
        // or XML columns' rows go with them; that side data cannot be
        // removed here, so such rows stay rather than orphan it.
        if (r->flags & (DB_REG_HAS_LAYER | DB_REG_HAS_RASTER | DB_REG_HAS_XML))
            return ZE_NOT_IMPLEMENTED_YET;
        rc = S_execute_sql(conn,
                           sqlf("DELETE FROM %U WHERE %s NOT IN (SELECT state_id FROM %U.states)",
                                n.adds, "ZEL_STATE_ID", o)
                               .c_str(),
                           2, u"Unable to remove dead adds rows", &out.a);
        if (rc != 0)
            return rc;
    }
    return S_execute_sql(conn,
                         sqlf("DELETE FROM %U WHERE %s NOT IN (SELECT state_id FROM %U.states) OR "
                              "%s NOT IN (SELECT state_id FROM %U.states)",
                              n.deletes, "DELETED_AT", o, "ZEL_STATE_ID", o)
                             .c_str(),
                         1, u"Unable to remove dead deletes rows", &out.b);
}

// Counts the missing states the adds and deletes rows refer to.
int listOrphans(_DB_ConnectionRecord* conn, const _ZE_Registration* r, Counts& out, FILE* report) {
    out = Counts{};
    const Names n = namesOf(r);
    const WCHAR* o = conn->instance_owner;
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
    return 0;
}

// Common start: the administrator, the callbacks, the list; -83 for a
// version selection.
int start(_DB_ConnectionRecord* conn, const WCHAR* table_names, const WCHAR* version,
          std::vector<DB_RepairListEntry>& entries, bool repair) {
    WCHAR user[DB_NAME_UNITS + 3] = {0};
    if (DB_instance_get_current_user(conn, user) != 0 ||
        DB_instance_user_is_zel_admin(conn, user) != 1)
        return kTabNotAdmin;
    CLEAN_install_callbacks(conn, true, true);
    if (version != nullptr) {
        logf(conn,
             "Mvdata %s: duplicate rows and redundant deletes of versions are not examined "
             "by this server.\n",
             repair ? "Repair" : "Diagnose");
        return ZE_NOT_IMPLEMENTED_YET;
    }
    if (table_names != nullptr && table_names[0] != 0)
        return S_instantiate_repair_list(conn, table_names, entries);
    return 0;
}

// A table lock that could not be taken, in the words of the operation
// ("Repair" or "Diagnose").
void logLockFailure(_DB_ConnectionRecord* conn, const char* operation, const _ZE_Registration* r,
                    int rc) {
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
void logUnlockFailure(_DB_ConnectionRecord* conn, const char* operation, const _ZE_Registration* r,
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

void CLEAN_install_callbacks(_DB_ConnectionRecord* conn, bool by_id, bool by_name) {
    DB_ServerLink& l = conn->server_link;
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

int S_instantiate_repair_list(_DB_ConnectionRecord* conn, const WCHAR* table_names,
                              std::vector<DB_RepairListEntry>& entries) {
    entries.clear();
    char text[DB_CLEAN_MAX_NAME_LINE + 1] = {0};
    int n = 0;
    if (ZES_wstrtoUTF8(text, sizeof text, table_names, static_cast<int>(ZES_wstrlen(table_names)),
                       &n) != 0)
        return ZE_INVALID_PARAM_VALUE;
    std::vector<std::string> names;
    const char* p = text;
    bool file = false;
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
                while (len > 0 && (line[len - 1] == '\n' || line[len - 1] == '\r'))
                    line[--len] = 0;
                if (len == 0 || line[0] == '#' || (line[0] == '/' && line[1] == '*'))
                    continue;
                names.emplace_back(line);
            }
            std::fclose(f);
        } else {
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

int S_OK_to_repair(const _ZE_Registration* r, const std::vector<DB_RepairListEntry>& entries) {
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
    int rc = start(conn, table_names, version, entries, true);
    if (rc != 0)
        return rc;
    int result = 0;
    _ZE_Registration reg;
    for (int restart = 1; (rc = dbadm::nextMultiversioned(conn, restart, &reg)) == 0; restart = 0) {
        if (!S_OK_to_repair(&reg, entries))
            continue;
        const int lrc = DBS_table_lock_add(conn, conn->zel_id, reg.id, kTabLockExclusive);
        if (lrc != 0) {
            logLockFailure(conn, "Repair", &reg, lrc);
            logf(conn, "Exiting...\n");
            result = lrc;
            break;
        }
        Counts counts;
        bool fatal = false;
        const int crc = cleanTable(conn, &reg, counts, fatal);
        if (crc != 0) {
            logf(conn, "Mvdata Repair: Error %d encountered when repairing %U.%U\n", crc, reg.owner,
                 reg.table);
        } else {
            logf(conn,
                 counts.any() ? "Mvdata Repair: Successfully cleaned %U.%U\n"
                              : "Mvdata Repair: Nothing to fix for %U.%U\n",
                 reg.owner, reg.table);
        }
        if (counts.a != 0)
            logf(conn, "Mvdata Repair: %d adds rows removed.\n", counts.a);
        if (counts.b != 0 || counts.c != 0)
            logf(conn, "Mvdata Repair: %d delete rows removed, %d delete rows recreated.\n",
                 counts.b, counts.c);
        const int urc = DBS_table_lock_delete(conn, conn->zel_id, reg.id);
        if (urc != 0 && urc != kTabNoLockHeld) {
            logUnlockFailure(conn, "Repair", &reg, urc);
            result = urc;
            fatal = true;
        }
        if (fatal)
            break;
    }
    if (result == 0 && rc != 0 && rc != kTabEndOfScan) {
        logf(conn, "Mvdata Repair: Registration Scan failed with error %d\n", rc);
        if (rc == kTabDbmsError)
            S_connection_print_extended_error(conn);
        result = rc;
    }
    if (rc == 0)
        DB_registration_scan(conn, 1, &reg); // a scan left half way starts again next time
    std::memset(g_stored, 0, sizeof g_stored);
    return result;
}

int DB_instance_state_tree_diagnose_tables(_DB_ConnectionRecord* conn, const WCHAR* table_names,
                                           const WCHAR* version, FILE* report) {
    if (conn == nullptr || report == nullptr)
        return ZE_INVALID_POINTER;
    std::vector<DB_RepairListEntry> entries;
    int rc = start(conn, table_names, version, entries, false);
    if (rc != 0)
        return rc;
    int result = 0, examined = 0, faulty = 0;
    _ZE_Registration reg;
    for (int restart = 1; (rc = dbadm::nextMultiversioned(conn, restart, &reg)) == 0; restart = 0) {
        if (!S_OK_to_repair(&reg, entries))
            continue;
        const int lrc = DBS_table_lock_add(conn, conn->zel_id, reg.id, kTabLockShared);
        if (lrc != 0) {
            logLockFailure(conn, "Diagnose", &reg, lrc);
            logf(conn, "skipping table...\n");
            result = lrc;
            continue;
        }
        Counts counts;
        const int drc = listOrphans(conn, &reg, counts, report);
        if (drc != 0)
            logf(conn, "Mvdata Diagnose: Error %d encountered when examining %U.%U\n", drc,
                 reg.owner, reg.table);
        const int urc = DBS_table_lock_delete(conn, conn->zel_id, reg.id);
        if (urc != 0 && urc != kTabNoLockHeld) {
            logUnlockFailure(conn, "Diagnose", &reg, urc);
            result = urc;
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
    if (rc == 0)
        DB_registration_scan(conn, 1, &reg);
    std::fprintf(report,
                 "Diagnose Tables: %d multiversioned tables examined,\n                 %d "
                 "multiversioned tables had orphaned, duplicate, missing or redundant rows.\n",
                 examined, faulty);
    return result;
}
