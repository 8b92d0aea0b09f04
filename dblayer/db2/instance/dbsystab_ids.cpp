// The id generators and server-state tables of a DB2 instance as one set:
// made to exist at set-up, checked at the open of an instance.
#include <cstring>

#include "dbconn.h"
#include "dberror.h"
#include "dblastmod.h"
#include "dbname.h"
#include "dbsequence.h"
#include "dbstate_tables.h"
#include "dbsystab.h"
#include "dbsystab_util.h"

using namespace db2sys;

namespace {

// seed_table and seed_column are either both set or both null. With both set, a missing sequence
// starts after the highest id in that table; with both null it starts at 1.
struct Generator {
    const char* sequence;
    const char* word;        // of the messages
    const WCHAR* seed_table; // bare: it resolves in the session's schema
    const char* seed_column;
};

// Order counts: the functions below compare an entry's address with the first one, and a failure
// there comes back as -1, while a later entry hands back its own code.
const Generator kGenerators[] = {
    {"ZEL.LAYER_ID_GENERATOR", "LAYERS", u"LAYERS", "LAYER_ID"},
    {"ZEL.TABLE_ID_GENERATOR", "REGISTRY", u"TABLE_REGISTRY", "REGISTRATION_ID"},
    {"ZEL.RASTERCOLUMN_ID_GENERATOR", "RASTER COLUMN", u"RASTER_COLUMNS", "RASTERCOLUMN_ID"},
    {"ZEL.STATE_ID_GENERATOR", "STATE", u"STATES", "STATE_ID"},
    {"ZEL.VERSION_ID_GENERATOR", "VERSION", u"VERSIONS", "VERSION_ID"},
    {"ZEL.METADATA_ID_GENERATOR", "METADATA", u"METADATA", "RECORD_ID"},
    {"ZEL.LOCATOR_ID_GENERATOR", "LOCATOR", u"LOCATORS", "LOCATOR_ID"},
    {"ZEL.CONNECTION_ID_GENERATOR", "CONNECTION", nullptr, nullptr},
};

// create does double duty: it makes the table and, compared as a pointer, picks out the entries
// that get extra treatment in the loops below.
struct StateTable {
    void (*make_name)(_DB_ConnectionRecord*, WCHAR*);
    int (*create)(_DB_ConnectionRecord*, const _DB_SystemStorageConfig*);
};

const StateTable kStateTables[] = {
    {db_make_layer_locks_table_name, DBS_layer_locks_create},
    {db_make_state_locks_table_name, DBS_state_locks_create},
    {db_make_table_locks_table_name, DBS_table_locks_create},
    {db_make_object_locks_table_name, DBS_object_locks_create},
    {db_make_process_info_table_name, DBS_process_information_create},
    {db_make_tables_modified_table_name, DBS_tables_modified_create},
    {db_make_lineages_modified_table_name, DBS_lineages_modified_create},
};

// "<what> ... Error: %d" and the connection's extended error.
void idsPrintXerr(_DB_ConnectionRecord* conn, const char* what, const char* word, int rc) {
    const ZE_ERRORW x = DB_instance_get_xerr(conn);
    // what is itself the format string, so it must hold exactly one %s for word.
    logf(conn, what, word);
    logf(conn, "Error: %d\nDBMS error code: %d\n%U\n%U\n", rc, static_cast<int>(x.ext_error),
         x.err_msg1, x.err_msg2);
}

} // namespace

// Can be run again on a partly set-up instance: a sequence that is present is left as it is. The
// first failing sequence ends the run before any state table is looked at.
int DB_instance_shared_memory_create(_DB_ConnectionRecord* conn,
                                     const _DB_SystemStorageConfig* storage) {
    WCHAR name[DB_NAME_OUT_UNITS];
    const std::u16string obsolete = sqlf("%U.%s.ZEL_OBJECT_IDS", conn->current_database, "ZEL");
    // 0 means the table was found. The result of the drop is not looked at, so a failure there
    // does not stop the set-up.
    if (S_table_exists(conn, u"*", obsolete.c_str()) == 0)
        ddl(conn, sqlf("DROP TABLE %U", obsolete.c_str()), 0, 1);

    for (const Generator& g : kGenerators) {
        int rc = DBS_sequence_exists(conn, g.sequence);
        if (rc == DB_SEQUENCE_MISSING) {
            int32_t max = 0;
            rc = 0;
            if (g.seed_table != nullptr)
                rc = DBS_table_get_max_id(conn, g.seed_table, g.seed_column, &max);
            // A highest id of 41 passes 42; a max still at 0 passes 1. The sum is unsigned because
            // 2147483647 + 1 would overflow an int32_t. If the highest id could not be read, rc is
            // non-zero and no sequence is made.
            if (rc == 0)
                rc = g.seed_table != nullptr
                         ? DBS_sequence_create(conn, g.sequence, static_cast<uint32_t>(max) + 1, 1,
                                               2147483647, 0, 1)
                         : DBS_sequence_create(conn, g.sequence, 1, 1, 2147483647, 1, 1);
        }
        if (rc != 0) {
            idsPrintXerr(conn, "ERROR in creating %s sequence.\n", g.word, rc);
            return &g == &kGenerators[0] ? -1 : rc;
        }
    }

    // Unlike the sequences, every state table is tried even after a failure; the first failing
    // code, in table order, is the one returned.
    int failure = 0;
    for (const StateTable& t : kStateTables) {
        t.make_name(conn, name);
        int32_t rows = 0;
        // The row count doubles as the existence probe: -37 stands for a missing table, and rows
        // matters for the tables-modified entry only.
        int rc = DBS_table_get_row_count(conn, name, &rows);
        if (rc == -37) {
            rc = t.create(conn, storage);
            if (rc != 0)
                logf(conn, "ERROR in creating %U.\nError: %d\n", name, rc);
        } else if (rc != 0) {
            logf(conn, "ERROR in testing %U's existence.\nError: %d\n", name, rc);
        } else if (t.create == DBS_process_information_create) {
            // -38 stands for a missing column: a table without xdr_needed is upgraded in place,
            // which keeps its rows.
            rc = S_instance_table_exists(conn, u"xdr_needed", name);
            if (rc == -38)
                rc = DBS_process_information_table_upgrade(conn);
            if (rc != 0)
                logf(conn, "ERROR in altering %U.\nError: %d\n", name, rc);
        } else if (t.create == DBS_tables_modified_create && rows != 6) {
            // A count other than 6, say 5 or 7, is not repaired row by row: the whole table is
            // dropped and made anew.
            ddl(conn, sqlf("DROP TABLE %U", name), 0, 1);
            rc = t.create(conn, storage);
            if (rc != 0)
                logf(conn, "ERROR in creating %U.\nError: %d\n", name, rc);
        }
        if (rc != 0 && failure == 0)
            failure = rc;
    }
    if (failure != 0)
        logDbmsError(conn);
    return failure;
}

// Creates nothing and stops at the first thing absent. A missing sequence is logged as -37, yet
// the first entry still returns -1.
int DB_instance_shared_memory_exists(_DB_ConnectionRecord* conn) {
    for (const Generator& g : kGenerators) {
        int rc = DBS_sequence_exists(conn, g.sequence);
        if (rc == 0)
            continue;
        if (rc == DB_SEQUENCE_MISSING) {
            logf(conn, "The %s sequence is missing: run the instance set-up.\n", g.sequence);
            rc = -37;
        }
        idsPrintXerr(conn, "%s sequence not found.\n", g.word, rc);
        return &g == &kGenerators[0] ? -1 : rc;
    }
    WCHAR name[DB_NAME_OUT_UNITS];
    int rc = 0;
    for (const StateTable& t : kStateTables) {
        t.make_name(conn, name);
        if (t.create == DBS_process_information_create) {
            rc = S_table_exists(conn, u"xdr_needed", name);
            if (rc == -38) {
                // The upgrade's result is not looked at here, so the open goes on either way; at
                // set-up the same failure is reported.
                DBS_process_information_table_upgrade(conn);
                rc = 0;
            }
        } else {
            rc = S_table_exists(conn, u"*", name);
        }
        if (rc != 0)
            return rc;
    }
    return rc;
}

int DB_instance_test_server(_DB_ConnectionRecord* conn) {
    int32_t lineage_time = 0, instance_time = 0;
    // The two times are read only to make a round trip to the tables; the return code alone is the
    // answer, and it is passed on unchanged.
    int rc = DBS_lineage_time_last_modified_get(conn, -1, &lineage_time, &instance_time);
    if (rc == DB_CLI_ERR_DBMS)
        logf(conn, "Error in testing server status\n");
    return rc;
}
