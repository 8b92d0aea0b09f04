// The creation order of an instance's system tables: each table is checked
// and created when missing, older forms are upgraded by their checks, an
// instance of an incompatible release is refused, and the id sequences and
// server-state tables follow.

#include <cstdio>
#include <cstring>

#include "dbconn.h"
#include "dbinstance_list.h"
#include "dbrev.h"
#include "dbs_systables.h"
#include "dbsetup_support.h"
#include "dbsetup_tables.h"

namespace {

// One step of the creation order.
struct SetupTableStep {
    // Goes only into the log messages. The SQL is left to the two functions, so changing this text
    // does not change which table is checked or created.
    const char* name;    // in the messages
    // Kept apart from name because the two can differ: the first step logs SPATIAL_REFERENCES as
    // its progress name and SPATIAL_REFERENCE in a creation error.
    const char* errName; // in the creation-error message
    // Returns 0 when the table is there and usable. Any other result is compared with missing
    // first, then with inconsistentCode, and otherwise counts as a failed check.
    int (*exists)(_DB_ConnectionRecord*, const _DB_SystemStorageConfig*);
    int (*create)(_DB_ConnectionRecord*, const _DB_SystemStorageConfig*);
    // Usually -37, but the check for LAYERS reports -78. With the wrong value here, an absent
    // table would be logged as one that cannot be verified and set-up would stop.
    int missing;          // the check's code for a missing table
    // Matching this code ends set-up with -1 and leaves the table as it is. GEOMETRY_COLUMNS uses
    // -53 for a wrong data type, LAYERS -38 for an older schema.
    int inconsistentCode; // a shape the check refuses (0: none)
    // Complete message with its own line end; null where inconsistentCode is 0, since it is then
    // not read.
    const char* inconsistentText;
};

// Adapters for the checks that take the connection only.
int setupSpatialRefExists(_DB_ConnectionRecord* c, const _DB_SystemStorageConfig*) {
    // The storage record is dropped and the code handed on unchanged, because setupRunStep
    // compares it with the step's missing and inconsistentCode values.
    return DB_instance_spatial_ref_table_exists(c);
}
int setupGeocolExists(_DB_ConnectionRecord* c, const _DB_SystemStorageConfig*) {
    return DB_instance_geocol_table_exists(c);
}
int setupLayersExists(_DB_ConnectionRecord* c, const _DB_SystemStorageConfig*) {
    return DB_instance_layers_table_exists(c);
}
int setupRascolExists(_DB_ConnectionRecord* c, const _DB_SystemStorageConfig*) {
    return DB_instance_rascol_table_exists(c);
}
int setupRegistryExists(_DB_ConnectionRecord* c, const _DB_SystemStorageConfig*) {
    return DB_instance_registry_table_exists(c);
}
int setupColumnRegistryExists(_DB_ConnectionRecord* c, const _DB_SystemStorageConfig*) {
    return DB_instance_column_registry_table_exists(c);
}
int setupModifiedExists(_DB_ConnectionRecord* c, const _DB_SystemStorageConfig*) {
    return DB_instance_modified_table_exists(c);
}
// Not part of any step table: the creation function calls it directly, because one check there
// decides on the creation of several XML tables.
int setupXmlExists(_DB_ConnectionRecord* c, const _DB_SystemStorageConfig*) {
    return DB_instance_xmltags_table_exists(c);
}

// Runs one step: 0 to go on, else the code to return.
int setupRunStep(_DB_ConnectionRecord* conn, const _DB_SystemStorageConfig* storage,
                 const SetupTableStep& step, bool* created) {
    // The check runs on each call, so set-up can be repeated: a table made by an earlier run gives
    // 0 here and is passed over.
    int rc = step.exists(conn, storage);
    // Cleared before the first return, so the caller reads false for a table that already existed
    // and true only after a creation that succeeded.
    if (created)
        *created = false;
    if (rc == 0)
        return 0;
    if (rc == step.missing) {
        dbsetup::logf(conn, "%s table being created...\n", step.name);
        rc = step.create(conn, storage);
        if (rc != 0) {
            // The format is built in two passes. This one fills in the table name and turns each
            // "%%" into "%", so for LAYERS the result holds "ERROR in creating LAYERS table."
            // followed by live %d and %U conversions. Those must stay in the order code, DBMS
            // code, text 1, text 2, which is what logWithDbmsError supplies.
            char format[160];
            std::snprintf(format, sizeof format,
                          "ERROR in creating %s table.\nError: %%d\nDBMS error code: "
                          "%%d\n%%U\n%%U\n",
                          step.errName);
            dbsetup::logWithDbmsError(conn, format, rc);
            // A failed creation is always reported as -1; the creating function's own code
            // survives only in the log.
            return -1;
        }
        dbsetup::logf(conn, "%s table created...\n", step.name);
        if (created)
            *created = true;
        return 0;
    }
    if (step.inconsistentCode != 0 && rc == step.inconsistentCode) {
        // Passed as an argument to "%s", so a percent sign in the text would not be taken for a
        // conversion.
        dbsetup::logf(conn, "%s", step.inconsistentText);
        return -1;
    }
    char format[200];
    std::snprintf(format, sizeof format,
                  "Unable to verify the existence of the %s table, error = %%d.\nDBMS error "
                  "code: %%d\n%%U\n%%U\n",
                  step.name);
    dbsetup::logWithDbmsError(conn, format, rc);
    // Unlike a failed creation, a failed check hands its own code to the caller.
    return rc;
}

} // namespace

// Returns 0 once every part is in place, -88 for an incompatible release, -1 for a failed creation
// in steps 4 or a refused table shape, and otherwise the code of the call that failed. It stops at
// the first failure and drops nothing, so tables already made stay and a later run continues from
// the missing one.
int DB_instance_system_tables_create(_DB_ConnectionRecord* conn,
                                     const _DB_SystemStorageConfig* storage) {
    // 1. The default transaction: nothing of a user transaction is open on
    // an administration session, so pending work is committed.
    int rc = dbsetup::commit(conn);
    if (rc != 0) {
        dbsetup::logDbmsErrorFirst(
            conn, "DBMS error code: %d\n%U\n%U\nERROR starting default transaction. (%d).\n", rc);
        return rc;
    }

    // 2. The release.
    DB_InstanceRelease release{};
    rc = DB_instance_get_release(conn, &release);
    // -88 is taken to mean that there is no release to read: the record is then filled with this
    // server's values and VERSION is created from it. Other codes are real failures.
    if (rc == -88) {
        release.major = DB_SERVER_MAJOR;
        release.minor = DB_SERVER_MINOR;
        release.bugfix = DB_SERVER_BUGFIX;
        // The text holds two numbers, so only major and minor are stored, as 9 and 2. The third
        // conversion finds no input and bugfix keeps the value assigned just above.
        std::sscanf("9.2", "%d.%d.%d", &release.major, &release.minor, &release.bugfix);
        char product[64] = {0}, date[64] = {0}, build[64] = {0};
        DB_dbms_get_rev(product, date, build);
        char description[DB_RELEASE_DESC_UNITS * 2];
        std::snprintf(description, sizeof description, "%s %s %s", product, build, date);
        std::u16string wide = dbsetup::widen(description);
        // Counted in UTF-16 units, not bytes, and capped one below the field's size so that the
        // terminator written after the copy still fits. A longer description is cut.
        size_t n =
            wide.size() < DB_RELEASE_DESC_UNITS - 1 ? wide.size() : DB_RELEASE_DESC_UNITS - 1;
        std::memcpy(release.description, wide.data(), n * sizeof(WCHAR));
        release.description[n] = 0;
        // A new instance gets 92011, which lies inside the window tested below, so a first run
        // goes on to the tables.
        release.release = DB_SERVER_RELEASE;
        release.lowest_server_release = DB_SERVER_RELEASE_LOW;
        rc = DB_instance_release_table_create(conn, &release, storage);
        if (rc != 0) {
            dbsetup::logf(conn, "Error creating VERSION table. (%d)\nDBMS error code: %d\n%U\n%U\n",
                          rc, static_cast<int>(conn->xerr.ext_error), conn->xerr.err_msg1,
                          conn->xerr.err_msg2);
            return rc;
        }
        dbsetup::logf(conn, "VERSION table created...\n");
    } else if (rc != 0) {
        dbsetup::logDbmsErrorFirst(
            conn, "DBMS error code: %d\n%U\n%U\nERROR getting ZEL server Release. (%d).\n", rc);
        return rc;
    }

    // 3. The release window 92005..99999.
    if (static_cast<uint32_t>(release.release) - static_cast<uint32_t>(DB_SERVER_RELEASE_LOW) >
        7994u) {
        // One unsigned comparison covers both ends of the window: 92005 gives 0 and 99999 gives
        // 7994, which pass, while 100000 gives 7995 and 92004 wraps round to 4294967295. The test
        // comes before the first table step, so a refused instance gets no new tables.
        dbsetup::logf(
            conn,
            "Previous ZEL Server Release %d.%d.%d is not compatible with the current Release "
            "%d.%d.%d.\n\n",
            release.major, release.minor, release.bugfix, DB_SERVER_MAJOR, DB_SERVER_MINOR,
            DB_SERVER_BUGFIX);
        return -88;
    }

    // 4. The tables, in order.
    static const SetupTableStep kBefore[] = {
        {"SPATIAL_REFERENCES", "SPATIAL_REFERENCE", setupSpatialRefExists,
         DB_instance_spatial_ref_table_create, -37, 0, nullptr},
        {"GEOMETRY_COLUMNS", "GEOMETRY_COLUMNS", setupGeocolExists, DB_instance_geocol_table_create,
         -37, -53, "Inconsistent data type in GEOMETRY_COLUMNS table.\n"},
        {"LAYERS", "LAYERS", setupLayersExists, DB_instance_layers_table_create, -78, -38,
         "Need to upgrade ZEL table schema.\n"},
        {"METADATA", "METADATA", DB_instance_metadata_table_exists,
         DB_instance_metadata_table_create, -37, -53,
         "Inconsistent data type in METADATA table.\n"},
        {"RASTER_COLUMNS", "RASTER_COLUMNS", setupRascolExists, DB_instance_rascol_table_create,
         -37, -53, "Inconsistent data type in RASTER_COLUMNS table.\n"},
        {"TABLE_REGISTRY", "TABLE_REGISTRY", setupRegistryExists, DB_instance_registry_table_create,
         -37, 0, nullptr},
        {"COLUMN_REGISTRY", "COLUMN_REGISTRY", setupColumnRegistryExists,
         DB_instance_column_registry_table_create, -37, 0, nullptr},
    };
    for (const SetupTableStep& step : kBefore) {
        rc = setupRunStep(conn, storage, step, nullptr);
        if (rc != 0)
            return rc;
    }

    // Must outlive the STATES step, because the creation of STATE_LINEAGES further down is told
    // whether this run made STATES.
    bool statesCreated = false;
    static const SetupTableStep kStates = {
        "STATES", "STATES", DB_instance_states_table_exists, DB_instance_states_table_create, -37,
        0,        nullptr};
    // STATES runs outside the loops because it is the one step whose created flag is needed.
    rc = setupRunStep(conn, storage, kStates, &statesCreated);
    if (rc != 0)
        return rc;

    static const SetupTableStep kVersioning[] = {
        {"VERSIONS", "VERSIONS", DB_instance_versions_table_exists,
         DB_instance_versions_table_create, -37, 0, nullptr},
        {"MVTABLES_MODIFIED", "MVTABLES_MODIFIED", setupModifiedExists,
         DB_instance_modified_table_create, -37, 0, nullptr},
    };
    for (const SetupTableStep& step : kVersioning) {
        rc = setupRunStep(conn, storage, step, nullptr);
        if (rc != 0)
            return rc;
    }

    // STATE_LINEAGES: its creation learns whether the instance comes from a
    // release that kept the old lineage layout and whether STATES is new.
    rc = DB_instance_lineages_table_exists(conn, storage);
    if (rc == -37) {
        dbsetup::logf(conn, "STATE_LINEAGES table being created...\n");
        int oldLayout = release.release <= 81199 ? 1 : 0;
        rc = DB_instance_lineages_table_create(conn, storage, oldLayout, statesCreated ? 1 : 0);
        if (rc != 0) {
            dbsetup::logWithDbmsError(conn,
                                      "ERROR in creating STATE_LINEAGES table.\nError: "
                                      "%d\nDBMS error code: %d\n%U\n%U\n",
                                      rc);
            return -1;
        }
        dbsetup::logf(conn, "STATE_LINEAGES table created...\n");
    } else if (rc != 0) {
        dbsetup::logWithDbmsError(conn,
                                  "Unable to verify the existence of the STATE_LINEAGES table, "
                                  "error = %d.\nDBMS error code: %d\n%U\n%U\n",
                                  rc);
        return rc;
    }

    static const SetupTableStep kLocators = {"LOCATORS",
                                             "LOCATORS",
                                             DB_instance_zellocators_table_exists,
                                             DB_instance_zellocators_table_create,
                                             -37,
                                             -53,
                                             "Inconsistent data type in LOCATORS table.\n"};
    rc = setupRunStep(conn, storage, kLocators, nullptr);
    if (rc != 0)
        return rc;

    // The XML tables.
    rc = setupXmlExists(conn, storage);
    // Handled outside setupRunStep, whose messages speak of a single table; the codes follow the
    // same rule, -1 for a failed creation and the check's own code otherwise.
    if (rc == -37) {
        dbsetup::logf(conn, "XML tables being created...\n");
        rc = DB_instance_xml_tables_create(conn, storage);
        if (rc != 0) {
            dbsetup::logWithDbmsError(
                conn, "ERROR in creating XML tables.\nError: %d\nDBMS error code: %d\n%U\n%U\n",
                rc);
            return -1;
        }
        dbsetup::logf(conn, "XML tables created...\n");
    } else if (rc != 0) {
        dbsetup::logWithDbmsError(conn,
                                  "Unable to verify the existence of the XML tables, error = "
                                  "%d.\nDBMS error code: %d\n%U\n%U\n",
                                  rc);
        return rc;
    }

    // The instances tables, only for the default owner.
    if (dbsetup::ownerIsZel(conn)) {
        // For another owner this whole block is skipped without a message and set-up goes on with
        // ARCHIVES.
        rc = DB_instance_instances_table_exists(conn);
        if (rc == -37) {
            dbsetup::logf(conn, "Instances tables being created...\n");
            rc = DB_instance_instances_table_create(conn, storage);
            if (rc != 0) {
                dbsetup::logWithDbmsError(conn,
                                          "ERROR in creating instances tables.\nError: "
                                          "%d\nDBMS error code: %d\n%U\n%U\n",
                                          rc);
                return -1;
            }
            dbsetup::logf(conn, "Instances tables created...\n");
        } else if (rc != 0) {
            dbsetup::logWithDbmsError(conn,
                                      "Unable to verify the existence of the instances tables, "
                                      "error = %d.\nDBMS error code: %d\n%U\n%U\n",
                                      rc);
            return rc;
        }
    }

    // ARCHIVES: its failures print the DBMS line as a message of its own.
    rc = DB_instance_archives_table_exists(conn);
    if (rc == -37) {
        dbsetup::logf(conn, "ARCHIVES table being created...\n");
        rc = DB_instance_archives_table_create(conn, storage);
        if (rc != 0) {
            dbsetup::logf(conn, "ERROR in creating ARCHIVES table.\nError: %d\n", rc);
            dbsetup::logDbmsError(conn);
            return -1;
        }
        dbsetup::logf(conn, "ARCHIVES table created...\n");
    } else if (rc != 0) {
        dbsetup::logf(conn, "Unable to verify the existence of the ARCHIVES table, error = %d.\n",
                      rc);
        dbsetup::logDbmsError(conn);
        return rc;
    }

    // 5. The id sequences and server-state tables.
    return DB_instance_shared_memory_create(conn, storage);
}

// Checks no table one by one: the result of the STATES constraint check stands for the whole set
// and is returned unchanged.
int DB_instance_system_tables_exists(_DB_ConnectionRecord* conn) {
    return DB_instance_states_constraint_exists(conn);
}

// Reports success without touching the connection, so a caller that creates only after a non-zero
// check never gets to the creation below.
int DB_instance_functions_exists(_DB_ConnectionRecord*) {
    return 0;
}

int DB_instance_functions_create(_DB_ConnectionRecord*) {
    return 0;
}
