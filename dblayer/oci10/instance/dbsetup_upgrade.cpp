// The release upgrade of an instance: the catalogue tables, every system
// table, type and package that is missing or old, the storage keywords and
// the server configuration, the registered tables and the server-state
// tables, and at last the VERSION row.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "dbadm_util.h"
#include "dbconn.h"
#include "dberror.h"
#include "dbinstance_io.h"
#include "dbinstance_list.h"
#include "dblayer_config.h"
#include "dblayer_io_def.h"
#include "dblayer_io_user.h"
#include "dboci.h"
#include "dbregistry_io.h"
#include "dbregistry_upgrade.h"
#include "dbrev.h"
#include "dbs_systables.h"
#include "dbsetup.h"
#include "dbsetup_tables.h"
#include "dbsvr_config.h"
#include "dbtable_io.h"
#include "dbtable_io_index.h"
#include "dbtable_util.h"
#include "shared.h"
#include "zelconfig.h"
#include "zelerrlog.h"
#include "zelschema.h"
#include "zelwstr.h"

namespace dbsetupup {

// The checks return these codes and the steps compare them for equality, so the values must stay
// in step with what the DB_instance calls return. One code can serve several checks: -53 means an
// old GEOMETRY_COLUMNS, an acceptable VERSIONS table or an old DBTUNE. kReported replaces the raw
// code once an error text has been logged, but some logged failures keep their raw code, so a raw
// code does not mean that nothing was written.
enum {
    kTableMissing = -37,
    kColumnMissing = -38,
    kOldType = -53,
    kIndexMissing = -64,
    kLayersMissing = -78,
    kLayersColumnMissing = -341,
    kRasterConstraintOld = -314,
    kNoNumberType = -1015,
    kPackagesOld = -450,
    kKeywordFileEmpty = -287,
    kSharedStateActive = -999,
    kSharedStateBusy = -209,
    kNoPrivilege = -25,
    kNoZelhome = -106,
    kReported = -1,
};

// The first release whose instances need no migration of their column
// registry, LAYERS and MVTABLES_MODIFIED; the last whose layer triggers are
// made again.
const int32_t kColumnRegistryRelease = 90002;
// Compared by strict less-than with the release read back in step 5: 40001 has its LAYERS table
// upgraded, 40002 does not. The column registry limit is tested against the caller's old release
// instead.
const int32_t kLayersRelease = 40002;
// One above the LAYERS limit, so an instance at 40002 skips the LAYERS upgrade but still gets the
// one for MVTABLES_MODIFIED.
const int32_t kModifiedRelease = 40003;
// The test in step 19 is a strict less-than as well: at 92011 the triggers are made again, at
// 92012 they are left alone.
const int32_t kTriggersRelease = 92012;

// Prints what the connection's extended error holds at this moment, so call it before any further
// database call that could replace that error. The %U conversions take the wide message texts.
void dbmsError(_DB_ConnectionRecord* conn, ZE_ERRLOG* log) {
    ZES_print_zelerr(log, 0, "DBMS error code: %d\n%U\n%U\n",
                     static_cast<int>(conn->xerr.ext_error), conn->xerr.err_msg1,
                     conn->xerr.err_msg2);
}

// One object of the upgrade: its check, its creation when missing and what
// is done when it is there. The messages name it "<name> <noun>" ("STATES
// table", "ZELNUMTAB type"), the failed check <checked> (the name and noun
// when null).
struct Step {
    const char* name;
    const char* noun;
    // Needed where the check looks at something else than the messages name: the "XML tables" are
    // verified through their TAGS table alone.
    const char* checked;
    int (*exists)(_DB_ConnectionRecord*, const _DB_SystemStorageConfig*);
    int (*create)(_DB_ConnectionRecord*, const _DB_SystemStorageConfig*);
    // The one status that leads to creation. It differs by object: -37 for tables, -64 for the
    // STATES constraint, -1015 for the ZELNUMTAB type.
    int missing;
    int also_present; // a check status that counts as present (0: none)
    // Null when an existing object needs no work. It also runs when the check gave also_present.
    int (*present)(_DB_ConnectionRecord*, const _DB_SystemStorageConfig*);
    // Used directly as the format string with the status as its one argument, so it must hold
    // exactly one %d. It may be null only when present is null.
    const char* upgrade_failure; // the text of a failing present step
};

// Runs one step: check, then create, or upgrade, or nothing. A failed create or upgrade is logged
// and comes back as kReported, while a failed check is logged and comes back with its own code.
// Callers need only test for non-zero.
int stepRun(_DB_ConnectionRecord* conn, const _DB_SystemStorageConfig* storage, const Step& s,
            ZE_ERRLOG* log, bool* created = nullptr) {
    // Cleared first so that the caller reads false on each path except a successful creation, the
    // failing ones included.
    if (created != nullptr)
        *created = false;
    int rc = s.exists(conn, storage);
    if (rc == s.missing) {
        ZES_print_zelerr(log, 0, "%s %s being created...\n", s.name, s.noun);
        // The check's status is overwritten by the result of the creation; from here on the step
        // can only end inside this branch.
        rc = s.create(conn, storage);
        if (rc != 0) {
            ZES_print_zelerr(log, 0, "ERROR in creating %s %s.\nError: %d\n", s.name, s.noun, rc);
            dbmsError(conn, log);
            return kReported;
        }
        ZES_print_zelerr(log, 0, "%s %s created...\n", s.name, s.noun);
        if (created != nullptr)
            *created = true;
        return 0;
    }
    // With also_present at 0 the second test adds nothing, and any non-zero status is a failure.
    // For VERSIONS it is -53, so 0 and -53 both go on as present, while -38 would be reported.
    if (rc != 0 && rc != s.also_present) {
        if (s.checked != nullptr)
            ZES_print_zelerr(log, 0, "Unable to verify the existence of the %s, error = %d.\n",
                             s.checked, rc);
        else
            ZES_print_zelerr(log, 0, "Unable to verify the existence of the %s %s, error = %d.\n",
                             s.name, s.noun, rc);
        // The DBMS details follow the step's own message, and no database call comes between the
        // failed check and this print.
        dbmsError(conn, log);
        return rc;
    }
    if (s.present == nullptr)
        return 0;
    // Reached only for an object that was there before; a newly created one has already returned
    // and is never upgraded in the same run.
    rc = s.present(conn, storage);
    if (rc != 0) {
        ZES_print_zelerr(log, 0, s.upgrade_failure, rc);
        dbmsError(conn, log);
        return kReported;
    }
    return 0;
}

// Adapters of the checks and upgrades that take the connection alone.
int modifiedExists(_DB_ConnectionRecord* c, const _DB_SystemStorageConfig*) {
    return DB_instance_modified_table_exists(c);
}
int locatorsExist(_DB_ConnectionRecord* c, const _DB_SystemStorageConfig* s) {
    return DB_instance_zellocators_table_exists(c, s);
}
// One table stands for the whole group: if the TAGS table is there, the XML tables are taken as
// present and none is created.
int xmlExists(_DB_ConnectionRecord* c, const _DB_SystemStorageConfig*) {
    return DB_instance_xmltags_table_exists(c);
}
int multisetExists(_DB_ConnectionRecord* c, const _DB_SystemStorageConfig*) {
    return DB_instance_system_multiset_exists(c);
}
// The creation of the type takes no storage settings, so the adapter drops them to fit the
// signature the step table asks for.
int multisetCreate(_DB_ConnectionRecord* c, const _DB_SystemStorageConfig*) {
    return DB_instance_system_multiset_create(c);
}
int archivesExist(_DB_ConnectionRecord* c, const _DB_SystemStorageConfig*) {
    return DB_instance_archives_table_exists(c);
}
int instancesExist(_DB_ConnectionRecord* c, const _DB_SystemStorageConfig*) {
    return DB_instance_instances_table_exists(c);
}
// Serves as the present step of METADATA, so it runs on each upgrade that finds the table,
// whatever the old release. A non-zero result ends the upgrade.
int metadataUpgrade(_DB_ConnectionRecord* c, const _DB_SystemStorageConfig*) {
    return DB_instance_metadata_table_upgrade(c);
}
int columnRegistryExists(_DB_ConnectionRecord* c, const _DB_SystemStorageConfig*) {
    return DB_instance_column_registry_table_exists(c);
}
int constraintExists(_DB_ConnectionRecord* c, const _DB_SystemStorageConfig*) {
    return DB_instance_states_constraint_exists(c);
}

// The lock of the upgrades: 0 to go on, else the code to return.
int lock(_DB_ConnectionRecord* conn, ZE_ERRLOG* log, bool table_schema) {
    const int rc = DB_instance_lock(conn);
    if (rc == -49) {
        ZES_print_zelerr(log, 0,
                         "Lock conflict detected for underlying database, either zelsetup\n");
        ZES_print_zelerr(log, 0,
                         "or another tovren is running, or someone is updating the VERSION "
                         "table.\n");
        return rc;
    }
    if (rc == -51) {
        ZES_print_zelerr(log, 0, "Underlying DBMS error while attempting to lock database.\n");
        return rc;
    }
    // A missing VERSION table is fatal for the schema-only path but not for the release upgrade,
    // which passes false and makes the table itself in step 18. The message is logged in both
    // cases.
    if (rc == -1) {
        ZES_print_zelerr(log, 0, "VERSION table not found when locking!\n");
        return table_schema ? kReported : 0;
    }
    return rc;
}

// A table of this run dropped again after a later failure, keeping the
// connection's extended error.
void dropCreated(_DB_ConnectionRecord* conn, const WCHAR* table) {
    // Copied by value before the drop, because the drop works on the same connection and may write
    // its own error there.
    const ZE_ERRORW saved = conn->xerr;
    DB_table_drop(conn, table);
    conn->xerr = saved;
}

// The layer's own release record.
DB_InstanceRelease layerRelease(char* product, char* date, char* build) {
    DB_InstanceRelease r;
    // Clears fields and padding that are not set below, so no stray stack bytes travel with the
    // record.
    std::memset(&r, 0, sizeof r);
    r.major = DB_SERVER_MAJOR;
    r.minor = DB_SERVER_MINOR;
    r.bugfix = DB_SERVER_BUGFIX;
    DB_dbms_get_rev(product, date, build);
    // The description puts the build before the date, although the revision call delivers the date
    // before the build.
    ZES_wsprintf(r.description, "%s %s %s", product, build, date);
    r.release = DB_SERVER_RELEASE;
    r.lowest_server_release = DB_SERVER_RELEASE_LOW;
    return r;
}

// Takes the first service registered for this home. If the lookup fails or gives an empty name,
// the fixed name is used, so the result is never empty and can be handed on to the shared memory
// call in step 14.
std::string serviceName(const char* home) {
    char first[256] = {0};
    if (Etc_service_get(home, first, sizeof first) == 0 && first[0] != 0)
        return first;
    return "ovin_zel";
}

} // namespace dbsetupup

using namespace dbsetupup;

// Brings TABLE_REGISTRY, SPATIAL_REFERENCES, GEOMETRY_COLUMNS and LAYERS up to date, in that
// order. The registry is filled only after LAYERS has its final form, since its rows are derived
// from there. Both callers take the instance lock first. A result of 0 means that all four tables
// are usable; progress goes to the log, and for the registry to standard output unless quiet.
int upgrade_table_schema(_DB_ConnectionRecord* conn, const DB_ADM_CONFIG* adm,
                         const _DB_SystemStorageConfig* storage, int quiet_flag, ZE_ERRLOG* log) {
    if (conn == nullptr)
        return ZE_INVALID_POINTER;
    // TABLE_REGISTRY.
    bool registry_created = false;
    // Not written as a Step because a creation has to be followed by the lock and remembered for
    // the loading further down.
    int rc = DB_instance_registry_table_exists(conn);
    if (rc == kTableMissing) {
        if (!quiet_flag)
            std::printf("TABLE_REGISTRY table being created...\n");
        rc = DB_instance_registry_table_create(conn, storage);
        if (rc != 0) {
            ZES_print_zelerr(log, 0, "ERROR in creating TABLE_REGISTRY table.\nError: %d\n", rc);
            dbmsError(conn, log);
            return kReported;
        }
        if (!quiet_flag)
            std::printf("TABLE_REGISTRY table created...\n");
        // In Oracle a CREATE TABLE commits the open transaction, and locks that belong to a
        // transaction end with it. The lock is therefore asked for again before the work goes on.
        if ((rc = lock(conn, log, true)) != 0)
            return rc;
        // Remembered until LAYERS is ready; loading at this point would read a LAYERS table that
        // may still be missing or in its old layout.
        registry_created = true;
    } else if (rc != 0) {
        ZES_print_zelerr(log, 0,
                         "Unable to verify the existence of the TABLE_REGISTRY table, error = "
                         "%d.\n",
                         rc);
        dbmsError(conn, log);
        return rc;
    }

    // SPATIAL_REFERENCES.
    rc = DB_instance_spatial_ref_table_exists(conn);
    // A missing column is repaired in place, so the existing rows stay; only a missing table leads
    // to a creation.
    if (rc == kColumnMissing) {
        ZES_print_zelerr(log, 0, "SPATIAL_REFERENCES table being upgraded...\n");
        rc = DB_instance_spatial_ref_table_upgrade(conn);
        if (rc != 0) {
            ZES_print_zelerr(log, 0, "ERROR in upgrading SPATIAL_REFERENCE table.\nError: %d\n",
                             rc);
            dbmsError(conn, log);
            return kReported;
        }
        ZES_print_zelerr(log, 0, "SPATIAL_REFERENCES table upgraded...\n");
    } else if (rc == kTableMissing) {
        ZES_print_zelerr(log, 0, "SPATIAL_REFERENCES table being created...\n");
        rc = DB_instance_spatial_ref_table_create(conn, storage);
        if (rc != 0) {
            ZES_print_zelerr(log, 0, "ERROR in creating SPATIAL_REFERENCE table.\nError: %d\n", rc);
            dbmsError(conn, log);
            return kReported;
        }
        ZES_print_zelerr(log, 0, "SPATIAL_REFERENCES table created...\n");
    } else if (rc != 0) {
        ZES_print_zelerr(log, 0,
                         "Unable to verify the existence of the SPATIAL_REFERENCES table, error = "
                         "%d.\n",
                         rc);
        dbmsError(conn, log);
        return rc;
    }

    // GEOMETRY_COLUMNS.
    rc = DB_instance_geocol_table_exists(conn);
    // An old layout is moved aside instead of being altered. The rename must come first, because
    // the new table needs the name.
    if (rc == kOldType) {
        ZES_print_zelerr(log, 0, "Found previous version of GEOMETRY_COLUMNS table,\n");
        rc = DB_table_rename(conn, u"GEOMETRY_COLUMNS", u"GEOMETRY_COLUMNS_30");
        if (rc != 0) {
            ZES_print_zelerr(log, 0, "ERROR in renaming GEOMETRY_COLUMNS table.\nError: %d\n", rc);
            dbmsError(conn, log);
            return kReported;
        }
        ZES_print_zelerr(log, 0, "renamed to GEOMETRY_COLUMNS_30\n");
        // Pretends that the table was missing, which sends the code into the creation below. If
        // the rename failed, the function has already returned and nothing is created.
        rc = kTableMissing;
    }
    if (rc == kTableMissing) {
        ZES_print_zelerr(log, 0, "GEOMETRY_COLUMNS table being created...\n");
        rc = DB_instance_geocol_table_create(conn, storage);
        if (rc != 0) {
            ZES_print_zelerr(log, 0, "ERROR in creating GEOMETRY_COLUMNS table.\nError: %d\n", rc);
            dbmsError(conn, log);
            return kReported;
        }
        ZES_print_zelerr(log, 0, "GEOMETRY_COLUMNS table created...\n");
    } else if (rc != 0) {
        ZES_print_zelerr(log, 0,
                         "Unable to verify the existence of the GEOMETRY_COLUMNS table, error = "
                         "%d.\n",
                         rc);
        dbmsError(conn, log);
        return rc;
    }

    // LAYERS.
    bool layers_rebuilt = false;
    rc = DB_instance_layers_table_exists(conn);
    // LAYERS has its own status for a missing table, -78 in place of -37. A plain -37 would end in
    // the last branch as a failed check.
    if (rc == kLayersMissing) {
        ZES_print_zelerr(log, 0, "LAYERS table being created...\n");
        rc = DB_instance_layers_table_create(conn, storage);
        if (rc != 0) {
            ZES_print_zelerr(log, 0, "ERROR in creating LAYERS table.\nError: %d\n", rc);
            dbmsError(conn, log);
            return kReported;
        }
        // A table made from nothing has no predecessor, so layers_rebuilt stays false and no
        // LAYERS_30 is dropped later.
        ZES_print_zelerr(log, 0, "LAYERS table created...\n");
    } else if (rc == kLayersColumnMissing) {
        // This status asks for added columns only: the table keeps its name and rows, and
        // layers_rebuilt stays false.
        rc = DB_instance_layers_upgrade_columns(conn);
        if (rc != 0) {
            ZES_print_zelerr(log, 0,
                             "ERROR in upgrading columns for the LAYERS table \nError: %d\n", rc);
            return rc;
        }
    } else if (rc == kColumnMissing) {
        ZES_print_zelerr(log, 0, "Upgrade LAYERS table...\n");
        // The rebuild goes rename, create, copy, and much later drop. Until that drop the original
        // rows still exist under LAYERS_30, which is what makes going back possible.
        rc = DB_table_rename(conn, u"LAYERS", u"LAYERS_30");
        if (rc != 0) {
            ZES_print_zelerr(log, 0, "Unable to rename LAYERS table, error = %d.\n", rc);
            dbmsError(conn, log);
            return rc;
        }
        rc = DB_instance_layers_table_create(conn, storage);
        if (rc != 0) {
            ZES_print_zelerr(log, 0, "ERROR in creating new LAYERS table.\nError: %d\n", rc);
            // Printed before the rename back, which uses the same connection and could replace the
            // error of the failed creation.
            dbmsError(conn, log);
            // The text is written only if going back fails too, to tell the administrator under
            // which name the original rows are to be found.
            if (DB_table_rename(conn, u"LAYERS_30", u"LAYERS") != 0)
                ZES_print_zelerr(log, 0, "LAYERS table was renamed to %s.\n", "LAYERS_30");
            return kReported;
        }
        rc = DB_layers_table_migrate(conn, u"LAYERS_30");
        if (rc != 0) {
            ZES_print_zelerr(log, 0,
                             "Error occurs when upgrading to the new table schema.\nUndo the "
                             "changes...\n");
            // The half-filled new table has to go before the original can take back the name
            // LAYERS. If this drop fails, the original stays under LAYERS_30 and the log says so.
            int d = DB_table_drop(conn, u"LAYERS");
            if (d != 0) {
                ZES_print_zelerr(log, 0, "ERROR in deleting LAYERS table.\nError: %d\n", d);
                dbmsError(conn, log);
                ZES_print_zelerr(log, 0,
                                 "Undo failed, the orignal LAYERS table was renamed to %s.\n",
                                 "LAYERS_30");
                return kReported;
            }
            if (DB_table_rename(conn, u"LAYERS_30", u"LAYERS") != 0) {
                ZES_print_zelerr(log, 0,
                                 "Undo failed, the orignal LAYERS table was renamed to %U.\n",
                                 u"LAYERS_30");
                return kReported;
            }
            const struct {
                const WCHAR* table;
                const char* text;
            } kUndo[] = {
                {u"GEOMETRY_COLUMNS", "ERROR in deleting GEOMETRY_COLUMNS table.\nError: %d\n"},
                {u"TABLE_REGISTRY", "ERROR in deleting TABLE_REGISTRY table.\nError: %d\n"},
                {u"SPATIAL_REFERENCES", "ERROR in deleting SPATIAL_REFERENCES table.\nError: %d\n"},
            };
            for (const auto& u : kUndo)
                if ((d = DB_table_drop(conn, u.table)) != 0) {
                    ZES_print_zelerr(log, 0, u.text, d);
                    return kReported;
                }
            ZES_print_zelerr(log, 0, "Undo completes\n");
            return kReported;
        }
        ZES_print_zelerr(log, 0, "LAYERS table upgraded...\n");
        // Set only after the copy has succeeded, so LAYERS_30 can never be dropped while it holds
        // the sole copy of the rows.
        layers_rebuilt = true;
    } else if (rc != 0) {
        ZES_print_zelerr(log, 0,
                         "Unable to verify the existence of the LAYERS table, error = %d.\n", rc);
        dbmsError(conn, log);
        return rc;
    }

    // A new TABLE_REGISTRY gets the registrations of the layers.
    if (registry_created) {
        int32_t count = 0;
        // Reads LAYERS, which is the reason why this waits until the table has been created,
        // extended or rebuilt above.
        rc = DB_registry_load_from_layers(conn, 0, &count);
        if (rc != 0) {
            ZES_print_zelerr(log, 0,
                             "ERROR in loading TABLE_REGISTRY table from LAYERS.\nError: %d\n", rc);
            dbmsError(conn, log);
            return kReported;
        }
        if (!quiet_flag)
            std::printf("%d layers entered into TABLE_REGISTRY.\n", static_cast<int>(count));
        // Asked for again after the load, as after the creation, so that the caller continues with
        // the lock in hand.
        if ((rc = lock(conn, log, true)) != 0)
            return rc;
        // The configuration of this system keeps no REGISTRATIONS value to
        // compare the count with: no warning is written.
        (void)adm;
    }

    // The last action of the function: each step above that can fail has passed, so the old rows
    // are no longer needed for going back.
    if (layers_rebuilt) {
        std::printf("Remove the original LAYERS table: ");
        rc = DB_table_drop(conn, u"LAYERS_30");
        if (rc != 0) {
            ZES_print_zelerr(log, 0,
                             "ERROR in deleting the original LAYERS table as %s.\nError: %d\n",
                             "LAYERS_30", rc);
            dbmsError(conn, log);
            return kReported;
        }
    }
    return 0;
}

// The schema upgrade on its own, without the packages, server configuration or VERSION row of a
// full release upgrade. It obtains its own storage settings and lock, then calls the common
// routine with no configuration.
int ADM_upgrade_table_schema(_DB_ConnectionRecord* conn, int quiet_flag, int32_t,
                             ZE_ERRLOG* error_log) {
    if (conn == nullptr)
        return ZE_INVALID_POINTER;
    // The settings come from a dbadm allocator and must go back through its matching release
    // function, which the deleter does on each return path.
    std::unique_ptr<_DB_SystemStorageConfig, void (*)(_DB_SystemStorageConfig*)> storage(
        dbadm::newStorage(), dbadm::freeStorage);
    if (!storage)
        return ZE_OUT_OF_SVMEM;
    int rc = DB_read_system_tab_storage_config(conn, u"DATA_DICTIONARY", storage.get());
    // A failed read is a warning only; the upgrade continues with whatever the settings object
    // holds. The status is overwritten by the lock below and does not reach the caller.
    if (rc != 0)
        ZES_print_zelerr(error_log, 0,
                         "Warning: Unable to read system storage parameters,from dbtune (%d)\n",
                         rc);
    // Here a missing VERSION table stops the run, because nothing on this path would create it.
    if ((rc = lock(conn, error_log, true)) != 0)
        return rc;
    return upgrade_table_schema(conn, nullptr, storage.get(), quiet_flag, error_log);
}

// Runs the whole upgrade as a fixed sequence. Nearly all steps test what exists before acting, and
// the VERSION row comes near the end, so a run that stops early leaves the old release recorded
// and a later run can take up the remaining work. The caller owns storage and old_release;
// old_release drives the column registry migration, the lineage conversion, the server-state
// conversion and the VERSION update.
int ADM_upgrade_release(_DB_ConnectionRecord* conn, const char* product, const WCHAR* owner,
                        const DB_InstanceRelease* old_release, int quiet_flag, int32_t,
                        _DB_SystemStorageConfig* storage, ZE_ERRLOG* log) {
    (void)owner;
    if (conn == nullptr || old_release == nullptr)
        return ZE_INVALID_POINTER;
    // 1. The engine home, the service, the configuration, the lock.
    const char* home = ZES_getenv("ZELHOME");
    // Checked before anything is read or changed: the home is needed for the service name, which
    // the shared memory step uses much later.
    if (home == nullptr || home[0] == 0)
        return kNoZelhome;
    const std::string service = serviceName(home);
    // Both records are held on the heap and released on each return. The server record is filled
    // by the configuration check and is used again in step 12, so it has to live that long.
    auto adm = std::make_unique<DB_ADM_CONFIG>();
    auto server = std::make_unique<_ZE_ServerInfoRecord>();
    std::memset(adm.get(), 0, sizeof *adm);
    std::memset(server.get(), 0, sizeof *server);
    int rc = check_configuration(conn, adm.get(), server.get(), quiet_flag, log);
    if (rc != 0)
        return rc;
    // Passing false lets an instance without a VERSION table go on, as step 18 makes one.
    if ((rc = lock(conn, log, false)) != 0)
        return rc;

    // 2. The catalogue tables.
    if (upgrade_table_schema(conn, adm.get(), storage, quiet_flag, log) != 0)
        return kReported;

    // 3. Every other system table, type and constraint.
    bool states_created = false;
    const Step kStates = {"STATES",
                          "table",
                          nullptr,
                          DB_instance_states_table_exists,
                          DB_instance_states_table_create,
                          kTableMissing,
                          0,
                          nullptr,
                          nullptr};
    if ((rc = stepRun(conn, storage, kStates, log, &states_created)) != 0)
        return rc;
    // VERSIONS accepts -53 as present, so a table reported with that status is neither created
    // again nor treated as an error at this point.
    const Step kVersioning[] = {
        {"VERSIONS", "table", nullptr, DB_instance_versions_table_exists,
         DB_instance_versions_table_create, kTableMissing, kOldType, nullptr, nullptr},
        {"MVTABLES_MODIFIED", "table", nullptr, modifiedExists, DB_instance_modified_table_create,
         kTableMissing, 0, nullptr, nullptr},
    };
    for (const Step& s : kVersioning)
        if ((rc = stepRun(conn, storage, s, log)) != 0)
            return rc;

    // Outside the step table because the creation takes two more arguments and because two
    // statuses, missing table and missing column, both lead to it.
    rc = DB_instance_lineages_table_exists(conn, storage);
    if (rc == kTableMissing || rc == kColumnMissing) {
        ZES_print_zelerr(log, 0, "STATE_LINEAGES table being created...\n");
        // The conversion flag is 1 for old releases 81000 to 81199 or when only a column is
        // missing. Examples: release 81150 with the table missing gives 1, release 92000 with the
        // table missing gives 0, and release 92000 with the column missing gives 1.
        const int converting =
            (old_release->release >= 81000 && old_release->release <= 81199) || rc == kColumnMissing
                ? 1
                : 0;
        rc = DB_instance_lineages_table_create(conn, storage, converting, states_created ? 1 : 0);
        if (rc != 0) {
            ZES_print_zelerr(log, 0, "ERROR in creating STATE_LINEAGES table.\nError: %d\n", rc);
            dbmsError(conn, log);
            return kReported;
        }
        ZES_print_zelerr(log, 0, "STATE_LINEAGES table created...\n");
    } else if (rc == 0) {
        // An existing table goes through the conversion call on each upgrade. Its failure is
        // returned as it is, with no text added here.
        if ((rc = DB_instance_lineages_convert_iot_table(conn, storage)) != 0)
            return rc;
    } else {
        ZES_print_zelerr(log, 0,
                         "Unable to verify the existence of the STATE_LINEAGES table, error = "
                         "%d.\n",
                         rc);
        dbmsError(conn, log);
        return rc;
    }

    // The check reports an absent constraint with -64, so the general step handles it like a
    // missing table. It runs after STATES is known to exist, as a constraint needs its table.
    const Step kConstraint = {"STATES table",
                              "constraint",
                              nullptr,
                              constraintExists,
                              DB_instance_states_constraint_create,
                              kIndexMissing,
                              0,
                              nullptr,
                              nullptr};
    if ((rc = stepRun(conn, storage, kConstraint, log)) != 0)
        return rc;
    // Runs for a new STATES table as well as an old one; there is no test of the created flag
    // here.
    rc = DB_instance_states_table_upgrade(conn, storage);
    if (rc != 0) {
        ZES_print_zelerr(log, 0, "ERROR in upgrading STATES table schema.\nError: %d\n", rc);
        dbmsError(conn, log);
        return kReported;
    }
    {
        WCHAR states[DB_NAME_UNITS * 2 + 2];
        ZES_wsprintf(states, "%U.STATES", conn->instance_owner);
        // Statistics only help the optimizer, so a failure is a warning. The extended error is put
        // back, so a later message does not show the details of this harmless failure.
        const ZE_ERRORW saved = conn->xerr;
        if (DB_table_update_dbms_stats(conn, states, nullptr, nullptr, 0) != 0)
            ZES_print_zelerr(log, 0, "Warning: Unable to update statistics for STATES table.\n");
        conn->xerr = saved;
    }

    // Four outcomes: missing is created, present has its raster tables upgraded, an old constraint
    // (-314) is replaced, and anything else is a failed check. With -314 only the constraint call
    // runs, not the upgrade of the raster tables.
    rc = DB_instance_rascol_table_exists(conn);
    if (rc == kTableMissing) {
        ZES_print_zelerr(log, 0, "RASTER_COLUMNS table being created...\n");
        rc = DB_instance_rascol_table_create(conn, storage);
        if (rc != 0) {
            ZES_print_zelerr(log, 0, "ERROR in creating RASTER_COLUMNS table.\nError: %d\n", rc);
            dbmsError(conn, log);
            return kReported;
        }
        ZES_print_zelerr(log, 0, "RASTER_COLUMNS table created...\n");
    } else if (rc == 0) {
        if ((rc = DB_instance_raster_tables_upgrade(conn)) != 0) {
            ZES_print_zelerr(log, 0, "ERROR in upgrading RASTER tables.\nError: %d\n", rc);
            dbmsError(conn, log);
            return kReported;
        }
    } else if (rc == kRasterConstraintOld) {
        if ((rc = DB_instance_rascol_constraint_upgrade(conn, storage)) != 0) {
            ZES_print_zelerr(
                log, 0, "ERROR in updating ZEL_RASTER_COLUMNS table constraint.\nError: %d\n", rc);
            dbmsError(conn, log);
            return kReported;
        }
    } else {
        ZES_print_zelerr(log, 0,
                         "Unable to verify the existence of the RASTER_COLUMNS table, error = "
                         "%d.\n",
                         rc);
        dbmsError(conn, log);
        return rc;
    }

    // METADATA is the one entry with a present step, so an existing table is upgraded; the other
    // two are only checked and created.
    const Step kCatalogue[] = {
        {"METADATA", "table", nullptr, DB_instance_metadata_table_exists,
         DB_instance_metadata_table_create, kTableMissing, 0, metadataUpgrade,
         "ERROR in upgrading metadata table.\nError: %d\n"},
        {"LOCATORS", "table", nullptr, locatorsExist, DB_instance_zellocators_table_create,
         kTableMissing, 0, nullptr, nullptr},
        {"XML", "tables", "TAGS table", xmlExists, DB_instance_xml_tables_create, kTableMissing, 0,
         nullptr, nullptr},
    };
    for (const Step& s : kCatalogue)
        if ((rc = stepRun(conn, storage, s, log)) != 0)
            return rc;

    const Step kRegistry = {"COLUMN_REGISTRY",
                            "table",
                            nullptr,
                            columnRegistryExists,
                            DB_instance_column_registry_table_create,
                            kTableMissing,
                            0,
                            nullptr,
                            nullptr};
    // Must be asked before the step below, which creates the table if missing; afterwards an old
    // table could not be told from a new one. Any non-zero status counts as not there, and the
    // step then deals with it.
    const bool had_registry = DB_instance_column_registry_table_exists(conn) == 0;
    if ((rc = stepRun(conn, storage, kRegistry, log)) != 0)
        return rc;
    // A table made a moment ago has no old flags to convert. For an existing one the caller's
    // release decides: 90001 is migrated, 90002 is not.
    if (had_registry && old_release->release < kColumnRegistryRelease) {
        rc = DB_instance_column_regsitry_migrate90(conn, storage, old_release->release);
        if (rc != 0) {
            ZES_print_zelerr(log, 0, "Unable to upgrade existing COLUMN_REGISTRY table error %d\n",
                             rc);
            dbmsError(conn, log);
            return kReported;
        }
    }

    // Both objects use the same step although one is a type: its check reports -1015 when missing,
    // and that is all the step has to know.
    const Step kTypes[] = {
        {"ZELNUMTAB", "type", nullptr, multisetExists, multisetCreate, kNoNumberType, 0, nullptr,
         nullptr},
        {"ARCHIVES", "table", nullptr, archivesExist, DB_instance_archives_table_create,
         kTableMissing, 0, nullptr, nullptr},
    };
    for (const Step& s : kTypes)
        if ((rc = stepRun(conn, storage, s, log)) != 0)
            return rc;
    // The instances tables are shared by a whole installation of instances, so only the zel owner
    // looks for them and makes them; an upgrade under another owner passes over this block.
    if (dbadm::ownerIsZel(conn)) {
        rc = instancesExist(conn, storage);
        if (rc == kTableMissing) {
            ZES_print_zelerr(log, 0, "Instances tables being created...\n");
            rc = DB_instance_instances_table_create(conn, storage);
            if (rc != 0) {
                ZES_print_zelerr(log, 0,
                                 "ERROR in creating instances tables.\nError: %d\nDBMS error code: "
                                 "%d\n%U\n%U\n",
                                 rc, static_cast<int>(conn->xerr.ext_error), conn->xerr.err_msg1,
                                 conn->xerr.err_msg2);
                return kReported;
            }
            ZES_print_zelerr(log, 0, "Instances tables created...\n");
        } else if (rc != 0) {
            ZES_print_zelerr(log, 0,
                             "Unable to verify the existence of the Instance tables, error = "
                             "%d.\nDBMS error code: %d\n%U\n%U\n",
                             rc, static_cast<int>(conn->xerr.ext_error), conn->xerr.err_msg1,
                             conn->xerr.err_msg2);
            return rc;
        }
    }

    // 4. The id sequences; 5. the release as it stands now.
    if ((rc = DB_instance_shared_memory_create(conn, storage)) != 0)
        return rc;
    DB_InstanceRelease now;
    // Starts from zeros, so that a field the call does not fill reads as 0.
    std::memset(&now, 0, sizeof now);
    // Read once here, while VERSION still shows the state before step 18. Steps 6 and 19 both rely
    // on this copy.
    rc = DB_instance_get_release(conn, &now);
    if (rc != 0) {
        dbmsError(conn, log);
        ZES_print_zelerr(log, 0, "ERROR getting ZEL server Release. (%d).\n", rc);
        return rc;
    }

    // 6. Tables of the oldest releases.
    if (now.release < kLayersRelease) {
        ZES_print_zelerr(log, 0, "Upgrading LAYERS table ...\n");
        if ((rc = DB_instance_layers_table_upgrade(conn, storage)) != 0) {
            ZES_print_zelerr(log, 0, "ERROR in upgrading LAYERS table.\nError : %d\n", rc);
            dbmsError(conn, log);
            return kReported;
        }
    }
    if (now.release < kModifiedRelease) {
        ZES_print_zelerr(log, 0, "Upgrading MVTABLES_MODIFIED table ...\n");
        if ((rc = DB_instance_modified_table_upgrade(conn)) != 0) {
            ZES_print_zelerr(log, 0, "ERROR in upgrading MVTABLES_MODIFIED table.\nError : %d\n",
                             rc);
            dbmsError(conn, log);
            return kReported;
        }
    }

    // 7. The log-file pool (of no tables) and the DBMS functions.
    rc = DB_instance_logfile_pool_tables_exist(conn, 0);
    if (rc == kTableMissing) {
        ZES_print_zelerr(log, 0, "LOGFILE_POOL tables being created...\n");
        rc = DB_instance_logfile_pool_tables_create(conn, storage, 0);
        if (rc != 0) {
            ZES_print_zelerr(log, 0, "ERROR in creating LOGFILE_POOL tables.\nError: %d\n", rc);
            dbmsError(conn, log);
            return kReported;
        }
        ZES_print_zelerr(log, 0, "LOGFILE_POOL tables created...\n");
    } else if (rc != 0) {
        ZES_print_zelerr(
            log, 0, "Unable to verify the existence of the LOGFILE_POOL table, error = %d.\n", rc);
        dbmsError(conn, log);
        return rc;
    }
    // Unlike the table checks, any non-zero status leads to creation. A real failure of the check
    // therefore shows up, if at all, as an error of the creation.
    if (DB_instance_functions_exists(conn) != 0) {
        ZES_print_zelerr(log, 0, "DBMS functions being created...\n");
        if ((rc = DB_instance_functions_create(conn)) != 0) {
            ZES_print_zelerr(log, 0, "ERROR in creating system functions.\nError: %d\n", rc);
            dbmsError(conn, log);
            return kReported;
        }
        ZES_print_zelerr(log, 0, "DBMS functions created...\n");
    }

    // 8. SERVER_CONFIG: made, or given the rows it lacks.
    bool svrcfg_created = false;
    rc = DB_instance_svr_config_table_exists(conn);
    if (rc == kTableMissing) {
        ZES_print_zelerr(log, 0, "SERVER_CONFIG tables being created...\n");
        rc = DB_instance_svr_config_tables_create(conn, storage);
        if (rc != 0) {
            ZES_print_zelerr(log, 0, "ERROR in creating SERVER_CONFIG table.\nError: %d\n", rc);
            dbmsError(conn, log);
            return kReported;
        }
        svrcfg_created = true;
        ZES_print_zelerr(log, 0, "SERVER_CONFIG tables created...\n");
    } else {
        ZE_SERVERCONFIG_ERRORW failed;
        std::memset(&failed, 0, sizeof failed);
        // Migrates only when the check succeeded. Another check status is carried through
        // unchanged and is logged under the upgrade message below.
        rc = rc == 0 ? DB_svr_config_table_migrate(conn, &failed) : rc;
        if (rc != 0) {
            ZES_print_zelerr(log, 0, "ERROR in upgrading server_config table.\nError: %d\n", rc);
            dbmsError(conn, log);
            // The record was zeroed, so a name in it means that the migration stopped at a certain
            // property. After a failed check the name is empty and these lines are left out.
            if (failed.name[0] != 0) {
                ZES_print_zelerr(log, 0, "\n\tProperty name %U failed to load,\n", failed.name);
                if (failed.text_value[0] != 0)
                    ZES_print_zelerr(log, 0, "\twith Property value: %U\n", failed.text_value);
                else
                    ZES_print_zelerr(log, 0, "\twith Property value: %d\n",
                                     static_cast<int>(failed.numeric_value));
            }
            return kReported;
        }
    }
    // Captures by reference, so it can be called on each failure path and looks at the flag at
    // that moment. For a table that existed before the run it does nothing, which keeps the site's
    // settings.
    auto dropServerConfig = [&]() {
        if (svrcfg_created)
            dropCreated(conn, u"SERVER_CONFIG");
    };

    // 9. DBTUNE.
    bool dbtune_created = false, dbtune_old = false;
    rc = DB_instance_dbtune_table_exists(conn);
    if (rc == kTableMissing) {
        ZES_print_zelerr(log, 0, "DBTUNE table being created...\n");
        rc = DB_instance_dbtune_table_create(conn, storage);
        if (rc != 0) {
            ZES_print_zelerr(log, 0, "ERROR in creating dbtune table.\nError: %d\n", rc);
            dbmsError(conn, log);
            dropServerConfig();
            return kReported;
        }
        dbtune_created = true;
        ZES_print_zelerr(log, 0, "DBTUNE table created...\n");
    } else if (rc == kOldType) {
        // No work is done yet on an old DBTUNE. Since dbtune_created stays false, step 11 sends it
        // through the migration.
        dbtune_old = true;
    } else if (rc != 0) {
        ZES_print_zelerr(log, 0,
                         "Unable to verify the existence of the DBTUNE table, error = %d.\n", rc);
        dbmsError(conn, log);
        dropServerConfig();
        return rc;
    }

    // 10. The stored packages.
    rc = DB_instance_stored_procedures_exists(conn, 1);
    // Status 1 and -450 both end in the same creation call, which serves for packages that are
    // absent and for ones that are out of date.
    if (rc == 1 || rc == kPackagesOld) {
        ZES_print_zelerr(log, 0, "DBMS stored procedures being created or updated...\n");
        rc = DB_instance_stored_procedures_create(conn, storage);
        if (rc != 0) {
            ZES_print_zelerr(log, 0, "ERROR in creating system stored procedures.\nError: %d\n",
                             rc);
            dbmsError(conn, log);
            if (dbtune_created || dbtune_old)
                dropCreated(conn, u"DBTUNE");
            if (dbtune_old) {
                const ZE_ERRORW saved = conn->xerr;
                DB_table_rename(conn, u"DBTUNE_TEMP", u"DBTUNE");
                conn->xerr = saved;
            }
            dropServerConfig();
            return kReported;
        }
        ZES_print_zelerr(log, 0, "DBMS stored procedures created or updated...\n");
    } else if (rc != 0) {
        dropServerConfig();
        return rc;
    }
    // Runs whether or not the packages were just made, and after them. Its failure is returned
    // without a text of its own.
    if ((rc = DB_instance_package_entries_make(conn)) != 0) {
        dropServerConfig();
        return rc;
    }

    // 11. The storage keywords: migrated, or loaded into a new table.
    _DB_DbtuneFailedRow failed_row;
    // Zeroed so that the test of the keyword further down can tell a failing row from a failure
    // without one.
    std::memset(&failed_row, 0, sizeof failed_row);
    if (!dbtune_created) {
        rc = DB_dbtune_table_migrate(conn, storage, &failed_row);
        if (rc != 0)
            ZES_print_zelerr(log, 0, "ERROR in upgrading dbtune table.\nError: %d\n", rc);
    } else {
        // Only a table made in this run is loaded from the file; an existing one keeps the site's
        // own keywords and is migrated.
        rc = DB_instance_load_dbtune_table(conn, u"dbtune.zel", &failed_row);
        // Status -287 from the load is accepted as success, so a keyword file with nothing in it
        // does not stop the upgrade.
        if (rc == kKeywordFileEmpty)
            rc = 0;
        if (rc != 0)
            ZES_print_zelerr(log, 0, "ERROR in loading dbtune table.\nError: %d\n", rc);
    }
    // Common end for both ways of filling the table. The DBMS error is printed before the drops,
    // and an existing DBTUNE is never dropped here, only one made in this run.
    if (rc != 0) {
        dbmsError(conn, log);
        if (failed_row.keyword[0] != 0) {
            ZES_print_zelerr(log, 0, "\n\tParameter %U of keyword %U failed to load.\n",
                             failed_row.parameter, failed_row.keyword);
            ZES_print_zelerr(log, 0, "\tConfig Keyword: %U\n", failed_row.keyword);
            ZES_print_zelerr(log, 0, "\tParameter_name: %U\n", failed_row.parameter);
            ZES_print_zelerr(log, 0, "\tConfig_string : %U\n\n", failed_row.config_string);
        }
        if (dbtune_created)
            dropCreated(conn, u"DBTUNE");
        dropServerConfig();
        return kReported;
    }

    // 12. A new SERVER_CONFIG gets the configuration's rows.
    if (svrcfg_created) {
        ZE_SERVERCONFIG_ERRORW failed;
        std::memset(&failed, 0, sizeof failed);
        rc = DB_instance_load_svr_config_table(conn, server.get(), &failed);
        if (rc != 0) {
            ZES_print_zelerr(log, 0, "ERROR in loading server_config table.\nError: %d\n", rc);
            dbmsError(conn, log);
            dropServerConfig();
            return kReported;
        }
    }

    // 13. The instance's row in the master list.
    if (!DB_instance_instancename_exists(conn)) {
        rc = DB_sp_instances_def_insert(conn);
        if (rc != 0) {
            ZES_print_zelerr(log, 0, "ERROR inserting into zel.instances table.\nError: %d\n", rc);
            dbmsError(conn, log);
            return kReported;
        }
    }
    // Fixes the work so far before the step that fails when a server is running. If the run stops
    // there, the administrator can shut the server down and start again, and the checks above find
    // the objects in place.
    if ((rc = db_transaction_commit(conn)) != 0) {
        ZES_print_zelerr(log, 0, "ERROR committing the upgrade.\nError: %d\n", rc);
        return kReported;
    }

    // 14.-16. No server of the instance may run while its registered tables
    // are upgraded.
    SharedStateHandle* handle = nullptr;
    // Creating the shared memory is itself the test for a running server: status -999 means that
    // it is active already. The handle is then held during the table upgrade, so it must be
    // destroyed on each path after a successful creation.
    rc = SM_master_create(conn, service.c_str(), &handle, log);
    if (rc == kSharedStateActive) {
        ZES_print_zelerr(log, 0, "Instance shared memory active, shutdown pelmox and try again.\n");
        // The caller gets -209 in place of the raw -999.
        return kSharedStateBusy;
    }
    if (rc != 0) {
        ZES_print_zelerr(log, 0, "Unable to start up shared memory, error %d.\n", rc);
        ZES_print_zelerr(log, 0, "If pelmox is up and running, shutdown and try again.\n");
        return rc;
    }
    rc = DB_registered_tables_upgrade(conn);
    if (rc != 0) {
        ZES_print_zelerr(log, 0, "Unable to upgrade registered tables, error = %d.\n", rc);
        dbmsError(conn, log);
        // Destroyed after the messages, and on the failing path too; otherwise the shared memory
        // would outlive this run and the next attempt could find it active.
        SM_master_destroy(handle);
        return rc;
    }
    // Given back before the server-state conversion starts, which does not need the handle.
    SM_master_destroy(handle);

    // 17. The server-state tables.
    const std::string name = product != nullptr ? product : "";
    if (name == "oracle" || name == "oracle9i" || name == "oracle10g" || name == "db2") {
        // The names are compared exactly, including case. The old release is passed so that the
        // conversion knows where it starts from.
        rc = SM_convert(conn, 1, old_release);
        // Missing privileges get an explanation in place of a bare error number, and the raw -25
        // is returned so that the caller can recognise the case.
        if (rc == kNoPrivilege) {
            if (name == "db2")
                ZES_print_zelerr(log, 0,
                                 "The %U user cannot perform the upgrade.\nA user with dbo "
                                 "privileges is required.\n",
                                 conn->session_user);
            else
                S_print_privilege_text("upgrade", 1);
            return rc;
        }
        if (rc != 0) {
            print_conn_error(conn, rc, "Tables not converted to DBS.", log);
            return rc;
        }
    }

    // 18. The VERSION row.
    char product_text[DB_REV_TEXT_LEN] = {0}, date[DB_REV_TEXT_LEN] = {0},
         build[DB_REV_TEXT_LEN] = {0};
    // Taken from the constants compiled into this layer, not from the database: it is the release
    // that the instance has reached once everything above has succeeded.
    const DB_InstanceRelease own = layerRelease(product_text, date, build);
    rc = DB_instance_release_table_exists(conn);
    // Any non-zero status, not only a missing table, leads to drop and creation. The new table
    // gets its row from the creation call, so no update follows.
    if (rc != 0) {
        const int d = DB_instance_release_table_drop(conn);
        // A drop that finds no table (-37) is fine, since the aim is only that the name is free
        // for the creation below.
        if (d != 0 && d != kTableMissing) {
            ZES_print_zelerr(log, 0, "ERROR deleting old VERSION table.\nError: %d\n", d);
            return kReported;
        }
        ZES_print_zelerr(log, 0, "VERSION/release table being created...\n");
        if ((rc = DB_instance_release_table_create(conn, &own, storage)) != 0) {
            ZES_print_zelerr(log, 0,
                             "ERROR creating VERSION/release table with current release.\nError: "
                             "%d\n",
                             rc);
            return kReported;
        }
        ZES_print_zelerr(log, 0, "VERSION/release table created...\n");
    } else if (Upgrade_release == 1) {
        // The row is addressed by the caller's old release. The commit runs only if the update
        // succeeded, and either failure ends in the same message with its own status.
        if ((rc = DB_instance_update_release(conn, old_release->release, &own)) != 0 ||
            (rc = db_transaction_commit(conn)) != 0) {
            ZES_print_zelerr(log, 0,
                             "ERROR creating VERSION table with current release.\nError: %d\n", rc);
            return kReported;
        }
        if (!quiet_flag)
            std::printf("VERSION/release table updated to:\n\t%s %s %s %s\n", "9.2", product_text,
                        build, date);
    }

    // 19. The users' layer triggers of older releases, made again.
    if (now.release < kTriggersRelease)
        return DB_layer_upgrade_user_triggers(conn);
    return 0;
}

// Rewrites object_flags for spatial columns (zel_type 8) from the storage bits in LAYERS. It reads
// in batches of 20 and updates row by row through the rowid. The storage and release arguments are
// unused, and there is no commit here: the upgrade commits after step 13. Any failure after the
// null test returns ZE_DBMS_ERROR.
int DB_instance_column_regsitry_migrate90(_DB_ConnectionRecord* conn,
                                          const _DB_SystemStorageConfig*, int32_t) {
    if (conn == nullptr)
        return ZE_INVALID_POINTER;
    // The batch size fixes the array lengths, the fetch count and the end test of the loop, so all
    // three have to use this one constant.
    enum { kBatch = 20, kRowidUnits = DB_COMPRESS_ROWID_UNITS };
    const WCHAR* o = conn->instance_owner;
    // The three excluded values are finished results of this routine: 65540 is 0x10004, 131076 is
    // 0x20004 and 262148 is 0x40004. A second run therefore passes over those rows. The fourth
    // result, 0x8004 or 32772, is not excluded; such rows are computed again and get the same
    // value.
    const std::u16string select = dbadm::sqlf(
        "SELECT c.owner,c.table_name,c.rowid,l.eflags,l.spatial_column FROM %U.column_registry "
        "c,%U.layers l WHERE c.zel_type = 8 AND (c.object_flags != 65540 AND c.object_flags != "
        "131076 AND c.object_flags != 262148) AND c.owner = l.owner and c.table_name = "
        "l.table_name",
        o, o);
    // The rowid found by the query names exactly one row, so the update needs no owner, table or
    // column in its condition.
    const std::u16string update =
        dbadm::sqlf("UPDATE %U.column_registry SET object_flags = :object_flag WHERE rowid = "
                    ":cr_rowid",
                    o);
    // One array per selected column, as an array fetch wants it. The size of one element is also
    // the stride given to the defines, so a changed width here follows through by sizeof.
    struct Rows {
        WCHAR owner[kBatch][DB_NAME_UNITS + 1];
        WCHAR table[kBatch][DB_NAME_UNITS * 5 + 1];
        WCHAR rowid[kBatch][kRowidUnits];
        int32_t eflags[kBatch];
        WCHAR column[kBatch][DB_NAME_UNITS + 1];
    };
    auto rows = std::make_unique<Rows>();
    DB_SDA_DEF sel, upd;
    // Both descriptors are initialised before anything can fail, because the common exit frees
    // both, whichever of them had the error.
    db_sda_init(conn, &sel);
    db_sda_init(conn, &upd);
    // Must equal the number of defines and binds below: five selected columns, two named
    // parameters.
    sel.ndfn_cols = 5;
    upd.nbnd_cols = 2;
    // Common failure exit. It stores the error of the given descriptor on the connection before
    // freeing, as the error is read from the descriptor. Null means that the data was bad and the
    // DBMS reported nothing; the return code is the same.
    auto stop = [&](DB_SDA_DEF* failed) {
        if (failed != nullptr)
            dberr(conn, db_sda_oci_error(failed));
        db_sda_free(&sel);
        db_sda_free(&upd);
        return static_cast<int>(ZE_DBMS_ERROR);
    };
    // This and the rowid buffer are bound by address once. The loop only changes their contents
    // before each execution, so both must stay in scope and in place until the last update.
    int32_t flag = 0;
    WCHAR rowid[kRowidUnits] = {0};
    using oradrv::ext::INT;
    using oradrv::ext::STR;
    if (db_sda_prepare_stmt(&sel, select.c_str()) != 0 ||
        db_sda_define_array_by_pos(&sel, 1, rows->owner, sizeof rows->owner[0], STR, nullptr,
                                   nullptr, sizeof rows->owner[0], nullptr) != 0 ||
        db_sda_define_array_by_pos(&sel, 2, rows->table, sizeof rows->table[0], STR, nullptr,
                                   nullptr, sizeof rows->table[0], nullptr) != 0 ||
        db_sda_define_array_by_pos(&sel, 3, rows->rowid, sizeof rows->rowid[0], STR, nullptr,
                                   nullptr, sizeof rows->rowid[0], nullptr) != 0 ||
        db_sda_define_array_by_pos(&sel, 4, rows->eflags, 4, INT, nullptr, nullptr, 4, nullptr) !=
            0 ||
        db_sda_define_array_by_pos(&sel, 5, rows->column, sizeof rows->column[0], STR, nullptr,
                                   nullptr, sizeof rows->column[0], nullptr) != 0)
        return stop(&sel);
    // Prepared once, outside the loop, and executed again for each row.
    if (db_sda_prepare_stmt(&upd, update.c_str()) != 0 ||
        db_sda_bind_by_name(&upd, ":object_flag", &flag, 4, INT, nullptr, nullptr) != 0 ||
        db_sda_bind_by_name(&upd, ":cr_rowid", rowid, sizeof rowid, STR, nullptr, nullptr) != 0)
        return stop(&upd);
    int32_t before = 0;
    // The first round executes the query and fetches, later rounds only fetch. Executing again
    // would start the result from the beginning.
    for (bool first = true;; first = false) {
        // Clears the previous batch, so shorter strings and unfilled places hold no remains of it.
        std::memset(rows.get(), 0, sizeof *rows);
        const int rc = first ? db_sda_execute_and_fetch(&sel, kBatch) : db_sda_fetch(&sel, kBatch);
        // Oracle reports 1403 when the data runs out. It is not an error here, and rows may have
        // arrived in the same call, so the batch is still worked through before the loop ends.
        if (rc != 0 && rc != 1403) {
            const DB_OCI_ERROR e = db_sda_oci_error(&sel);
            dbadm::logf(conn,
                        first ? "DB_instance_column_regsitry_migrate90: Error execute/fetching "
                                "data (%d)\n"
                              : "DB_instance_column_regsitry_migrate90: Error fetching data (%d)\n",
                        static_cast<int>(e.code));
            return stop(&sel);
        }
        const int32_t total = db_sda_get_rpc(&sel);
        // The row count of the statement is a running total, so the size of this batch is the
        // difference. With 45 rows the totals are 20, 40 and 45, giving batches of 20, 20 and 5.
        // With 40 rows the third total is again 40, giving 0.
        const int32_t fresh = total - before;
        before = total;
        // Goes backwards through the batch; the order does not matter as each row is updated by
        // itself. An empty batch starts at -1 and is skipped.
        for (int32_t i = fresh - 1; i >= 0 && i < kBatch; --i) {
            const int32_t e = rows->eflags[i];
            // The first matching bit wins, in the order 1, 4, 16, 8. For example eflags 9 has bits
            // 1 and 8 and gives 0x10000, while eflags 24 has bits 16 and 8 and gives 0x40000.
            flag = (e & 1)    ? 0x10000
                   : (e & 4)  ? 0x8000
                   : (e & 16) ? 0x40000
                   : (e & 8)  ? 0x20000
                              : 0;
            // Zero means that none of the four storage bits is set. The whole migration stops at
            // such a row, and the log names the owner, table and column so that the layer can be
            // found.
            if (flag == 0) {
                dbadm::logf(conn,
                            "DB_instance_column_regsitry_migrate90 - Invalid storage type "
                            "[%U.%U.%U] (%d)",
                            rows->owner[i], rows->table[i], rows->column[i], static_cast<int>(e));
                return stop(nullptr);
            }
            // Added to each result, which turns 0x10000 into 65540, one of the values the query
            // excludes.
            flag |= 0x4;
            // Copied into the bound buffer, since the update reads from that address and not from
            // the fetched array. The last unit is then set to zero because the value is bound as a
            // terminated string.
            std::memcpy(rowid, rows->rowid[i], sizeof rowid);
            rowid[kRowidUnits - 1] = 0;
            if (db_sda_execute_stmt(&upd, 1, DB_EXEC_DEFAULT) != 0) {
                const DB_OCI_ERROR err = db_sda_oci_error(&upd);
                dbadm::logf(conn,
                            "DB_instance_column_regsitry_migrate90 - Update COLUMN_REGISTRY "
                            "error (%d)",
                            static_cast<int>(err.code));
                return stop(&upd);
            }
        }
        // A batch that is not full means that the result is at its end, which saves one more
        // fetch. A full batch without 1403 leads to another round, even if that one turns out
        // empty.
        if (rc == 1403 || fresh < kBatch)
            break;
    }
    db_sda_free(&sel);
    db_sda_free(&upd);
    return 0;
}
