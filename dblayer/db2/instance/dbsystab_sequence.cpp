// The creation sequence of a DB2 instance's system tables: the release
// table first, then every system table in a fixed order, each tested,
// created when missing or repaired when of an older form; and the quick
// test of a direct-connect server's start-up.
#include <cstdlib>
#include <cstring>

#include "dbconn.h"
#include "dbconnect.h"
#include "dbdbms.h"
#include "dberror.h"
#include "dbinstance.h"
#include "dblog.h"
#include "dbname.h"
#include "dbsystab.h"
#include "dbsystab_colreg.h"
#include "dbsystab_lineages.h"
#include "dbsystab_upgrade64.h"
#include "dbsystab_util.h"
#include "zelconfig.h"
#include "zeldb_access.h"
#include "zeldbtune.h"
#include "zelwstr.h"

using namespace db2sys;

namespace {

// The range 92005 to 99999 is what DB_instance_system_tables_create accepts from the release
// table, both ends included: 92004 is refused, 92005 goes on. kLowestRelease has a second use, as
// the lowest_server_release written into a new release table, so a change to it alters both the
// check and the stored row. kCurrentRelease has to stay inside the range, or an instance whose
// release row was just written would be refused in the same run.
enum {
    kCurrentMajor = 9,
    kCurrentMinor = 2,
    kCurrentBugfix = 0,
    kCurrentRelease = 92011,
    kLowestRelease = 92005,
    kHighestRelease = 99999
};

// The release table takes the instance's own storage record form.
DB_SysTabStorage* seqReleaseStorage(const _DB_SystemStorageConfig* storage) {
    // The record starts zeroed, so a null storage yields an empty record and not an error; a null
    // return means only that memory ran out. The caller owns the record and releases it with
    // std::free.
    auto* out = static_cast<DB_SysTabStorage*>(std::calloc(1, sizeof(DB_SysTabStorage)));
    if (out == nullptr || storage == nullptr)
        return out;
    out->marker = storage->marker;
    // The position in this list is the index into storage->values, so values[0] goes to b_storage
    // and values[12] to xml_index_tags_index. The list has 13 entries; were ZE_DBTUNE_SYSTABLES
    // raised without adding one here, the last pointers would be null and the copy below would
    // write through them.
    WCHAR* const fields[ZE_DBTUNE_SYSTABLES] = {out->b_storage,
                                                out->b_index_user,
                                                out->b_index_rowid,
                                                out->states_table,
                                                out->states_index,
                                                out->state_lineages_table,
                                                out->state_lineages_index,
                                                out->versions_table,
                                                out->versions_index,
                                                out->mvtables_modified_table,
                                                out->mvtables_modified_index,
                                                out->xml_index_tags_table,
                                                out->xml_index_tags_index};
    for (int i = 0; i < ZE_DBTUNE_SYSTABLES; ++i) {
        // One unit is held back and set to zero by hand, so a text that fills the whole field
        // still ends inside it.
        ZES_wstrncpy(fields[i], storage->values[i], DB_STORAGE_TEXT_UNITS - 1);
        fields[i][DB_STORAGE_TEXT_UNITS - 1] = 0;
    }
    return out;
}

// Leaves the instance's release in *release, read from the table or, when the read gives -88,
// filled in here and stored. After a creation the caller's range check therefore sees 92011 and
// passes. Other codes are logged and handed back without creating anything.
int seqReleaseTable(_DB_ConnectionRecord* conn, const _DB_SystemStorageConfig* storage,
                    DB_InstanceRelease* release) {
    int rc = DB_instance_get_release(conn, release);
    if (rc == -88) {
        std::memset(release, 0, sizeof *release);
        release->major = kCurrentMajor;
        release->minor = kCurrentMinor;
        release->bugfix = kCurrentBugfix;
        release->release = kCurrentRelease;
        release->lowest_server_release = kLowestRelease;
        // The description: the layer's DBMS text, build name and build date.
        char dbms[DB_REV_TEXT_LEN] = {0}, date[DB_REV_TEXT_LEN] = {0}, build[DB_REV_TEXT_LEN] = {0};
        DB_dbms_get_rev(dbms, date, build);
        // DB_dbms_get_rev fills the date before the build, while the description puts the build
        // before the date, so the argument order differs between the two calls on purpose.
        ZES_wsprintf(release->description, DB_RELEASE_DESC_UNITS, "%s %s %s", dbms, build, date);
        DB_SysTabStorage* own = seqReleaseStorage(storage);
        if (own == nullptr)
            return -12;
        rc = DB_instance_release_table_create(conn, release, own);
        // The storage record is freed before the result is looked at, so the failure path and the
        // success path both release it.
        std::free(own);
        if (rc != 0) {
            logf(conn, "Error creating VERSION table. (%d)\n", rc);
            logDbmsError(conn);
            return rc;
        }
        logf(conn, "VERSION table created...\n");
        return 0;
    }
    if (rc != 0) {
        logDbmsError(conn);
        logf(conn, "ERROR getting ZEL server Release. (%d).\n", rc);
    }
    return rc;
}

// Gives the XML row of kSteps a test with the same result codes as the others: the tag table alone
// stands for all the XML tables that the row creates.
int seqXmlTagsExists(_DB_ConnectionRecord* conn) {
    WCHAR name[DB_NAME_OUT_UNITS];
    db_make_xmlindextags_table_name(conn, name);
    return probeTable(conn, name);
}

using ExistsFn = int (*)(_DB_ConnectionRecord*, const _DB_SystemStorageConfig*);
using CreateFn = int (*)(_DB_ConnectionRecord*, const _DB_SystemStorageConfig*);

// Turns a test that takes only the connection into an ExistsFn by dropping the storage argument.
// Each wrapped function gives a distinct instantiation with its own address, which is what lets
// the creation loop recognise the LAYERS and SPATIAL_REFERENCES rows by comparing pointers.
template <int (*F)(_DB_ConnectionRecord*)>
int seqPlain(_DB_ConnectionRecord* c, const _DB_SystemStorageConfig*) {
    return F(c);
}

// One row of the creation sequence. A result of 0 from exists means the table is fine, the value
// in missing means create it, and anything else is either a special case in the loop or an error.
struct Step {
    const char* subject; // as the messages name it
    // Used only in the creation error, while verify_name is used only when the test itself fails;
    // for the first row these read SPATIAL_REFERENCE and SPATIAL_REFERENCES.
    const char* create_name;
    const char* verify_name;
    ExistsFn exists;
    int missing;
    // Null for STATE_LINEAGES, whose creator needs two more arguments and is called by name in the
    // loop. Any other row must have a function here.
    CreateFn create;
};

// The loop runs these rows from top to bottom. STATES has to come before STATE_LINEAGES, because
// the lineage creator puts a trigger on STATES and is told whether this run made it. STATES also
// precedes VERSIONS, whose repair upgrades STATES too. The loop picks out special rows by their
// function pointers and by the subject "XML", so replacing one of those here also needs the
// matching test changed there.
const Step kSteps[] = {
    {"SPATIAL_REFERENCES", "SPATIAL_REFERENCE", "SPATIAL_REFERENCES",
     seqPlain<DB_instance_spatial_ref_table_exists>, -37, DB_instance_spatial_ref_table_create},
    {"GEOMETRY_COLUMNS", "GEOMETRY_COLUMNS", "GEOMETRY_COLUMNS",
     seqPlain<DB_instance_geocol_table_exists>, -37, DB_instance_geocol_table_create},
    {"LAYERS", "LAYERS", "LAYERS", seqPlain<DB_instance_layers_table_exists>, -78,
     DB_instance_layers_table_create},
    {"RASTER_COLUMNS", "RASTER_COLUMNS", "RASTER_COLUMNS",
     seqPlain<DB_instance_rascol_table_exists>, -37, DB_instance_rascol_table_create},
    {"TABLE_REGISTRY", "TABLE_REGISTRY", "TABLE_REGISTRY",
     seqPlain<DB_instance_registry_table_exists>, -37, DB_instance_registry_table_create},
    {"STATES", "STATES", "STATES", DB_instance_states_table_exists, -37,
     DB_instance_states_table_create},
    {"VERSIONS", "VERSIONS", "VERSIONS", DB_instance_versions_table_exists, -37,
     DB_instance_versions_table_create},
    {"CURRENT_STATE_LINEAGE", "CURRENT_STATE_LINEAGE", "CURRENT_STATE_LINEAGE",
     seqPlain<DB_instance_current_state_lineage_table_exists>, -37,
     DB_instance_current_state_lineage_table_create},
    {"MVTABLES_MODIFIED", "MVTABLES_MODIFIED", "MVTABLES_MODIFIED",
     seqPlain<DB_instance_modified_table_exists>, -37, DB_instance_modified_table_create},
    {"METADATA", "METADATA", "METADATA", DB_instance_metadata_table_exists, -37,
     DB_instance_metadata_table_create},
    {"STATE_LINEAGES", "STATE_LINEAGES", "STATE_LINEAGES", DB_instance_lineages_table_exists, -37,
     nullptr},
    {"LOCATORS", "LOCATORS", "LOCATORS", DB_instance_zellocators_table_exists, -37,
     DB_instance_zellocators_table_create},
    {"XML", "XML", "TAGS", seqPlain<seqXmlTagsExists>, -37, DB_instance_xml_tables_create},
    {"COLUMN_REGISTRY", "COLUMN_REGISTRY", "COLUMN_REGISTRY",
     seqPlain<DB_instance_column_registry_table_exists>, -37,
     DB_instance_column_registry_table_create},
    {"ARCHIVES", "ARCHIVES", "ARCHIVES", seqPlain<DB_instance_archives_table_exists>, -37,
     DB_instance_archives_table_create},
};

} // namespace

// Can be run again on a finished or half-finished instance, since tables that pass their test are
// skipped. The first failure ends the run and leaves the tables made so far. A failed creation is
// returned as -1 with the real code only in the log, whereas a failed test is mostly returned as
// its own code.
int DB_instance_system_tables_create(_DB_ConnectionRecord* conn,
                                     const _DB_SystemStorageConfig* storage) {
    DB_InstanceRelease release;
    std::memset(&release, 0, sizeof release);
    int rc = db_commit_ddlsql(conn);
    if (rc != 0) {
        logDbmsError(conn);
        logf(conn, "ERROR starting default transaction. (%d).\n", rc);
        return rc;
    }
    rc = seqReleaseTable(conn, storage, &release);
    if (rc != 0)
        return rc;
    if (release.release < kLowestRelease || release.release > kHighestRelease) {
        logf(conn,
             "Previous ZEL Server Release %d.%d.%d is not compatible with the current Release "
             "%d.%d.%d.\n\n",
             static_cast<int>(release.major), static_cast<int>(release.minor),
             static_cast<int>(release.bugfix), kCurrentMajor, kCurrentMinor, kCurrentBugfix);
        return -88;
    }

    bool states_created = false;
    for (const Step& s : kSteps) {
        const bool xml = std::strcmp(s.subject, "XML") == 0;
        // Marks the one row where -38, a missing column, leads to the creator as well as -37 does.
        const bool lineages = s.exists == DB_instance_lineages_table_exists;
        rc = s.exists(conn, storage);
        if (rc == 0)
            continue;
        if (rc == s.missing || (lineages && rc == -38)) {
            logf(conn, xml ? "%s tables being created...\n" : "%s table being created...\n",
                 s.subject);
            // A -38 means the table is there in an older form, so it turns on convert and the
            // creator replaces it; a plain -37 does not.
            if (lineages)
                rc = DB_instance_lineages_table_create(
                    conn, storage, release.release <= 81199 || rc == -38, states_created);
            else
                rc = s.create(conn, storage);
            // Set only after the creation succeeded, and read later when the loop reaches
            // STATE_LINEAGES. If STATES already existed the flag stays false, so the lineage
            // creator does not assume a lone base state.
            if (rc == 0 && s.create == DB_instance_states_table_create)
                states_created = true;
            if (rc != 0) {
                logf(conn,
                     xml ? "ERROR in creating %s tables.\nError: %d\n"
                         : "ERROR in creating %s table.\nError: %d\n",
                     s.create_name, rc);
                logDbmsError(conn);
                return -1;
            }
            logf(conn, xml ? "%s tables created...\n" : "%s table created...\n", s.subject);
            continue;
        }
        // Spatial references of an older form are upgraded in place, so -38 must be caught here
        // before it reaches the general error below.
        if (s.exists == seqPlain<DB_instance_spatial_ref_table_exists> && rc == -38) {
            logf(conn, "SPATIAL_REFERENCES table being upgraded...\n");
            rc = DB_instance_spatial_ref_table_upgrade(conn);
            if (rc != 0) {
                logf(conn, "ERROR in upgrading  SPATIAL_REFERENCE table.\nError: %d\n", rc);
                return -1;
            }
            continue;
        }
        // A -53 from the VERSIONS test starts the 64-bit upgrade of all the versioning tables, not
        // just this one. If that fails, rc now holds the upgrade's code, and it is this code that
        // the message below reports and the function returns.
        if (s.exists == DB_instance_versions_table_exists && rc == -53) {
            rc = DB_instance_states_table_upgrade(conn, storage);
            if (rc == 0)
                continue;
        } else if (s.exists == seqPlain<DB_instance_layers_table_exists>) {
            logf(conn, "Need to upgrade ZEL table schema.\n");
            return -1;
        }
        logf(conn, "Unable to verify the existence of the %s table, error = %d.\n", s.verify_name,
             rc);
        logDbmsError(conn);
        return rc;
    }
    // The registry of the log-file pool, and the pool at its configured size.
    rc = db_logfile_pool_table_create(conn);
    if (rc == 0)
        rc = db_update_logfile_pool(conn,
                                    conn->server_config != nullptr
                                        ? static_cast<int>(conn->server_config->logfilepoolsize)
                                        : 0);
    if (rc != 0)
        return rc;
    // The result is not looked at, so a refused grant does not turn a finished set-up into a
    // failure.
    db_execute_ddlsql(conn, u"Grant SELECT On SYSIBM.SYSDUMMY1 to Public", 0, 2);
    return 0;
}

// Tests 15 tables with a single statement: all the names go into one FROM list, so one missing
// table is enough to make the parse fail. It repairs nothing and does not say which table was at
// fault.
int DB_instance_system_tables_exists(_DB_ConnectionRecord* conn) {
    void (*const kNames[])(_DB_ConnectionRecord*, WCHAR*) = {
        db_make_layer_table_name,
        db_make_srid_table_name,
        db_make_registration_table_name,
        db_make_versions_table_name,
        db_make_geocol_table_name,
        db_make_rascol_table_name,
        db_make_states_table_name,
        db_make_state_lineages_table_name,
        db_make_lineages_modified_table_name,
        db_make_mvtables_modified_table_name,
        db_make_zelmetadata_table_name,
        db_make_zellocators_table_name,
        db_make_spatial_reference_aux_table_name,
        db_make_svr_config_table_name,
        db_make_column_registry_table_name,
    };
    std::u16string sql = u"SELECT DISTINCT 1 FROM ";
    bool first = true;
    for (auto make : kNames) {
        WCHAR name[DB_NAME_OUT_UNITS];
        make(conn, name);
        // The comma goes before each name but the first, giving "FROM a,b,c" with no trailing
        // comma to upset the parse.
        if (!first)
            sql += u",";
        sql += name;
        first = false;
    }
    db2cli::SQLHSTMT cursor = nullptr;
    int rc = db_open_parse(conn, nullptr, &cursor, sql.c_str());
    // The cursor is closed before rc is tested, so it is released on the error path too. The
    // statement is not fetched from; with no join condition its result would be the product of all
    // the tables.
    db_close_cursor(&cursor);
    if (rc != 0) {
        logf(conn, "DB_instance_system_tables_exists parse error.\n");
        return rc;
    }
    // The checks run in turn while rc stays 0, so the first one that fails decides the result and
    // the later ones are skipped.
    rc = DB_instance_shared_memory_exists(conn);
    if (rc == 0)
        rc = DB_instance_states_constraint_exists(conn);
    if (rc == 0)
        rc = DB_instance_rascol_table_exists(conn);
    return rc;
}
