// The id sequences of an instance and its server-state tables: created when
// missing (a sequence starts above the largest id already stored), indexes
// completed on tables that exist, and a check that creates nothing.

#include <cstring>

#include "dbconn.h"
#include "dbinit.h"
#include "dbs_sequence.h"
#include "dbs_state_tables.h"
#include "dbsetup_support.h"
#include "dbsetup_tables.h"
#include "dbtable_util.h"

namespace {

// The storage text for the secondary indexes when the configuration has no BIndexUser clause.
const char* const kInitIndexClause = "PCTFREE 5 INITRANS 2 STORAGE (FREELISTS 4 INITIAL 40K "
                                     "NEXT 40K MINEXTENTS 1 MAXEXTENTS 200 PCTINCREASE 0)";

// One id sequence and where its first value comes from. A null table means there are no stored ids
// to stay above, so the sequence starts at 1.
struct InitSequenceStep {
    const char* sequence;
    const char* table;  // the table holding the largest id (null: none)
    const char* column; // its id column
    const char* what;   // in the messages
    // Also decides whether SELECT on the sequence is granted to PUBLIC after it is made.
    bool cycle;
    bool zelOnly; // the instance generator, in the ZEL schema
};

// The position of the first entry matters: the creation recognises the layer generator by it and
// reports its failure as -1. The check further down has its own list, so a generator added here
// needs an entry there as well.
const InitSequenceStep kInitSequences[] = {
    {"LAYER_ID_GENERATOR", "LAYERS", "LAYER_ID", "LAYERS", false, false},
    {"TABLE_ID_GENERATOR", "TABLE_REGISTRY", "REGISTRATION_ID", "REGISTRY", false, false},
    {"RASTERCOLUMN_ID_GENERATOR", "RASTER_COLUMNS", "RASTERCOLUMN_ID", "RASTER COLUMN", false,
     false},
    {"VERSION_ID_GENERATOR", "VERSIONS", "VERSION_ID", "VERSION", false, false},
    {"METADATA_ID_GENERATOR", "METADATA", "RECORD_ID", "METADATA", false, false},
    {"LOCATOR_ID_GENERATOR", "LOCATORS", "LOCATOR_ID", "LOCATOR", false, false},
    {"CONNECTION_ID_GENERATOR", nullptr, nullptr, "CONNECTION", true, false},
    {"INSTANCE_ID_GENERATOR", "INSTANCES", "INSTANCE_ID", "INSTANCES", false, true},
};

std::u16string initSequenceName(const _DB_ConnectionRecord* conn, const InitSequenceStep& s) {
    return s.zelOnly ? dbsetup::sqlf("%s.%s", "ZEL", s.sequence)
                     : dbsetup::sqlf("%U.%s", dbsetup::owner(conn), s.sequence);
}

// The text is formatted twice. The first pass fills in the name and turns each doubled percent
// sign into a single one, giving "ERROR in creating LAYERS sequence." followed by %d and %U fields
// for the logger. The name itself must therefore hold no percent sign.
void initSequenceFailure(_DB_ConnectionRecord* conn, const InitSequenceStep& s, int code) {
    char format[160];
    std::snprintf(format, sizeof format,
                  "ERROR in creating %s sequence.\nError: %%d\nDBMS error code: %%d\n%%U\n%%U\n",
                  s.what);
    dbsetup::logWithDbmsError(conn, format, code);
}

// One missing sequence made: 0 or the failing code.
int initCreateSequence(_DB_ConnectionRecord* conn, const InitSequenceStep& s) {
    std::u16string name = initSequenceName(conn, s);
    // 0 means the sequence is there and is left as it is, whatever its next value. Only -900 leads
    // on to the creation; other codes are failures of the probe.
    int rc = DBS_sequence_exists(conn, name.c_str());
    if (rc == 0)
        return 0;
    if (rc != -900)
        return rc;
    int32_t max = 0;
    if (s.table) {
        std::u16string table = s.zelOnly ? dbsetup::sqlf("%s.%s", "ZEL", s.table)
                                         : dbsetup::sqlf("%U.%s", dbsetup::owner(conn), s.table);
        std::u16string column = dbsetup::widen(s.column);
        rc = DBS_table_get_max_id(conn, table.c_str(), column.c_str(), &max);
        if (rc != 0)
            return rc;
    }
    // Starting one above the largest stored id keeps new ids from meeting old ones: with 57 as the
    // highest LAYER_ID the sequence begins at 58. The cast comes before the addition, so the
    // largest int32 does not overflow a signed value.
    rc = DBS_sequence_create(conn, name.c_str(), static_cast<uint32_t>(max) + 1, 1, 2147483647,
                             s.cycle ? 1 : 0, 1);
    if (rc != 0)
        return rc;
    if (s.cycle) {
        // The connection generator: everybody may read it.
        std::u16string plain = dbsetup::widen(s.sequence);
        rc = DB_table_grant_access(conn, plain.c_str(), DB_GRANT_SELECT, 0, u"PUBLIC");
        if (rc != 0)
            return rc;
    }
    return 0;
}

// The server-state tables and their secondary indexes.
struct InitStateTable {
    const char* name;
    // Called when the probe finds no table, and for ZEL_TABLES_MODIFIED also after a drop.
    int (*create)(_DB_ConnectionRecord*, const _DB_SystemStorageConfig*);
    bool countsRows; // rows here mean servers may have left entries behind
};

// Returns a copy, so the configured text and the built-in one can be used alike.
std::u16string initIndexClause(const _DB_SystemStorageConfig* storage) {
    const WCHAR* text = dbsetup::configured(storage, dbsetup::Clause::BIndexUser);
    return text ? std::u16string(text) : dbsetup::widen(kInitIndexClause);
}

} // namespace

// Only writes the hint to the log; the caller still has to set and return its own code.
void S_print_setup_err(_DB_ConnectionRecord* conn, const char* name) {
    dbsetup::logf(
        conn,
        "\nError locating VelZel system tables and stored procedures (%s).\nRun VelZel setup "
        "utility (zelsetup*) before starting pelmox.\n\n",
        name);
}

// The same hint for a name in wide characters, which needs %U in place of %s.
void S_print_setup_errW(_DB_ConnectionRecord* conn, const WCHAR* name) {
    dbsetup::logf(
        conn,
        "\nError locating VelZel system tables and stored procedures (%U).\nRun VelZel setup "
        "utility (zelsetup*) before starting pelmox.\n\n",
        name);
}

// Can be run again on a complete instance: what exists is kept, apart from a ZEL_TABLES_MODIFIED
// with the wrong number of rows. Sequences come first, then tables and their indexes, then the
// purge. The first failing sequence or table ends the run with its objects made so far left in
// place, and a later run picks up from there.
int DB_instance_shared_memory_create(_DB_ConnectionRecord* conn,
                                     const _DB_SystemStorageConfig* storage) {
    // 1. The id sequences.
    for (const InitSequenceStep& s : kInitSequences) {
        // The instance generator lives in the ZEL schema alone, so an instance of another owner
        // passes over it.
        if (s.zelOnly && !dbsetup::ownerIsZel(conn))
            continue;
        int rc = initCreateSequence(conn, s);
        if (rc != 0) {
            initSequenceFailure(conn, s, rc);
            // The address tells whether this is the first entry, which works only because the loop
            // variable is a reference. The layer generator's real code goes to the log above; the
            // caller gets -1.
            return &s == &kInitSequences[0] ? -1 : rc;
        }
    }

    // 2. The server-state tables.
    static const InitStateTable kTables[] = {
        {"LAYER_LOCKS", DBS_layer_locks_create, true},
        {"STATE_LOCKS", DBS_state_locks_create, true},
        {"TABLE_LOCKS", DBS_table_locks_create, true},
        {"OBJECT_LOCKS", DBS_object_locks_create, true},
        {"PROCESS_INFORMATION", DBS_process_information_create, true},
        {"ZEL_TABLES_MODIFIED", DBS_tables_modified_create, false},
        {"LINEAGES_MODIFIED", DBS_lineages_modified_create, false},
    };
    // Raised only by tables that already existed, held rows and are marked countsRows; freshly
    // made tables need no purge.
    bool rowsFound = false;
    std::u16string ix = initIndexClause(storage);
    for (const InitStateTable& t : kTables) {
        std::u16string qualified = dbsetup::sqlf("%U.%s", dbsetup::owner(conn), t.name);
        uint32_t count = 0;
        // One query answers two questions: -37 says the table is missing, and on success the count
        // serves the purge decision and the seven-row test.
        int rc = DBS_table_get_row_count(conn, qualified.c_str(), &count);
        if (rc == -37) {
            rc = t.create(conn, storage);
            if (rc != 0)
                dbsetup::logf(conn, "ERROR in creating %s.\nError: %d\n", t.name, rc);
        } else if (rc != 0) {
            if (std::strcmp(t.name, "ZEL_TABLES_MODIFIED") == 0)
                dbsetup::logf(conn, "ERROR in testing %U's existence.\nError: %d\n",
                              qualified.c_str(), rc);
            else
                dbsetup::logf(conn, "ERROR in testing %s's existence.\nError: %d\n", t.name, rc);
        } else {
            if (t.countsRows && count != 0)
                rowsFound = true;
            if (std::strcmp(t.name, "TABLE_LOCKS") == 0) {
                rc = dbsetup::createIndex(conn, "table_locks", "zel_id,registration_id",
                                          "table_locks_idx1", ix);
            } else if (std::strcmp(t.name, "PROCESS_INFORMATION") == 0) {
                // Probes for the column xdr_needed and not just for the table. On -38 the table is
                // upgraded in place, and the upgrade's code takes over as the result; no index is
                // tried unless that is 0.
                int probe = S_instance_table_exists(conn, u"xdr_needed", qualified.c_str());
                if (probe == -38)
                    probe = DBS_process_information_table_upgrade(conn);
                if (probe != 0) {
                    dbsetup::logf(conn, "ERROR in altering %s.\nError: %d\n", t.name, probe);
                    rc = probe;
                } else {
                    // A failure of this first index is logged and passed over; the code of the
                    // second one decides whether the table counts as done.
                    int first = dbsetup::createIndex(conn, "process_information", "owner",
                                                     "process_idx1", ix);
                    if (first != 0 && first != -63)
                        dbsetup::logf(conn, "ERROR in creating index on  %s.\nError: %d\n", t.name,
                                      first);
                    rc = dbsetup::createIndex(conn, "process_information", "server_id",
                                              "process_idx2", ix);
                }
            } else if (std::strcmp(t.name, "ZEL_TABLES_MODIFIED") == 0) {
                // The table has to hold exactly seven rows. With five or with eight it is dropped,
                // content included, and made anew; the creation runs only if the drop succeeded.
                if (count == 7) {
                    rc = dbsetup::createIndex(conn, "zel_tables_modified",
                                              "table_name,time_last_modified",
                                              "zel_tables_mod_idx1", ix);
                    if (rc != 0 && rc != -63)
                        dbsetup::logf(conn, "ERROR in creating index on  %U.\nError: %d\n",
                                      qualified.c_str(), rc);
                } else {
                    // An older release's table: made again with all seven rows.
                    rc = DB_table_drop(conn, qualified.c_str());
                    if (rc == 0)
                        rc = t.create(conn, storage);
                    if (rc != 0)
                        dbsetup::logf(conn, "ERROR in creating %s.\nError: %d\n", t.name, rc);
                }
            } else if (std::strcmp(t.name, "LINEAGES_MODIFIED") == 0) {
                rc = dbsetup::createIndex(conn, "lineages_modified", "time_last_modified",
                                          "lineages_mod_idx1", ix);
            }
            // -63 is the one index code that does not count as a failure; without this reset it
            // would end the whole run just below.
            if (rc == -63)
                rc = 0;
            else if (rc != 0 && std::strcmp(t.name, "ZEL_TABLES_MODIFIED") != 0 &&
                     std::strcmp(t.name, "PROCESS_INFORMATION") != 0)
                dbsetup::logf(conn, "ERROR in creating index on  %s.\nError: %d\n", t.name, rc);
        }
        // The tables after a failing one are not looked at, and the purge is not reached.
        if (rc != 0) {
            dbsetup::logDbmsError(conn);
            return rc;
        }
    }

    // 3. Entries left behind by servers that ended without closing.
    if (rowsFound) {
        // A failed purge is logged but does not change the result: the tables themselves are in
        // place, so the function still returns 0.
        int rc = DBS_shared_tables_purge_unused(conn);
        if (rc != 0)
            dbsetup::logf(
                conn, "Error %d in purge unused shared entries.\nDBMS error code: %d\n%U\n%U\n", rc,
                static_cast<int>(conn->xerr.ext_error), conn->xerr.err_msg1, conn->xerr.err_msg2);
    }
    return 0;
}

// Goes through the same sequences and tables as the creation and stops at the first that fails. It
// makes no missing object, but it can alter one: a PROCESS_INFORMATION without its xdr_needed
// column is upgraded here too. Row counts and indexes are not checked.
int DB_instance_shared_memory_exists(_DB_ConnectionRecord* conn) {
    // 1. The layer generator.
    std::u16string layerSeq = dbsetup::sqlf("%U.%s", dbsetup::owner(conn), "LAYER_ID_GENERATOR");
    int rc = DBS_sequence_exists(conn, layerSeq.c_str());
    if (rc != 0) {
        if (rc == -900) {
            S_print_setup_err(conn, "LAYER_ID_GENERATOR");
            // This -37 appears only in the log message; for the layer generator the caller gets -1
            // whatever the cause.
            rc = -37;
        }
        dbsetup::logWithDbmsError(
            conn, "LAYERS sequence not found.\nError: %d\nDBMS error code: %d\n%U\n%U\n", rc);
        return -1;
    }

    // 2. The other generators.
    struct Check {
        const char* sequence;
        const char* what;
        int qualify; // 0 unqualified, 1 the owner, 2 ZEL only
    };
    static const Check kChecks[] = {
        {"TABLE_ID_GENERATOR", "REGISTRY", 1},
        {"RASTERCOLUMN_ID_GENERATOR", "RASTER COLUMN", 1},
        {"VERSION_ID_GENERATOR", "VERSION", 1},
        {"METADATA_ID_GENERATOR", "METADATA", 0},
        {"LOCATOR_ID_GENERATOR", "LOCATOR", 1},
        {"CONNECTION_ID_GENERATOR", "CONNECTION", 1},
        {"INSTANCE_ID_GENERATOR", "INSTANCES", 2},
    };
    for (const Check& c : kChecks) {
        // Past this test a value of 2 means the owner is ZEL, so the owner's prefix used below
        // gives the right schema for it.
        if (c.qualify == 2 && !dbsetup::ownerIsZel(conn))
            continue;
        std::u16string name = c.qualify == 0
                                  ? dbsetup::widen(c.sequence)
                                  : dbsetup::sqlf("%U.%s", dbsetup::owner(conn), c.sequence);
        rc = DBS_sequence_exists(conn, name.c_str());
        if (rc == 0)
            continue;
        if (rc == -900) {
            S_print_setup_err(conn, c.sequence);
            // Unlike for the layer generator, this code is returned: a missing sequence gives the
            // caller -37, just as a missing table does.
            rc = -37;
        }
        // Doubled percent signs survive this first formatting as the fields that the logger fills
        // in.
        char format[160];
        std::snprintf(format, sizeof format,
                      "%s sequence not found.\nError: %%d\nDBMS error code: %%d\n%%U\n%%U\n",
                      c.what);
        dbsetup::logWithDbmsError(conn, format, rc);
        return rc;
    }

    // 3. The server-state tables.
    static const char* const kTables[] = {
        "LAYER_LOCKS",         "STATE_LOCKS",         "TABLE_LOCKS",      "OBJECT_LOCKS",
        "PROCESS_INFORMATION", "ZEL_TABLES_MODIFIED", "LINEAGES_MODIFIED"};
    for (const char* table : kTables) {
        std::u16string qualified = dbsetup::sqlf("%U.%s", dbsetup::owner(conn), table);
        if (std::strcmp(table, "PROCESS_INFORMATION") == 0) {
            // As in the creation, -38 is answered by the upgrade, and a successful upgrade counts
            // as the table being present.
            rc = S_instance_table_exists(conn, u"xdr_needed", qualified.c_str());
            if (rc == -38)
                rc = DBS_process_information_table_upgrade(conn);
        } else {
            rc = S_table_exists(conn, "*", qualified.c_str());
        }
        if (rc == 0)
            continue;
        // The advice to run setup is logged only for a table that is missing; other failures get
        // the plain message and the DBMS error.
        if (rc == -37)
            S_print_setup_err(conn, table);
        dbsetup::logf(conn, "ERROR in testing %s's existence.\nError: %d\n", table, rc);
        dbsetup::logDbmsError(conn);
        return rc;
    }
    return 0;
}
