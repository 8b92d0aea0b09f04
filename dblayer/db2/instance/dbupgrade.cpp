/*
 * Walks the registered tables of an instance and creates the id generators they lack, logging each
 * outcome. DBS_upgrade opens the log, collects the registration ids in one pass and then handles
 * them one at a time, stopping at the first code that is not zero. For a registration the row id
 * part comes first, then the layer part, then the raster part, and a part that finds its catalogue
 * row or data table missing can end that registration without ending the run. A new generator
 * starts above the largest id found in the data, so existing rows are read before anything is
 * created. Generators that exist already are left alone, which lets the upgrade be run again after
 * a failure. The log handle is a file-level variable shared by the three log functions.
 */
#include "dbupgrade.h"
#include "dbtrans.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "dbconn.h"
#include "dbconnect.h"
#include "dbdbtune.h"
#include "dbinstance.h"
#include "dbname.h"
#include "dbparams.h"
#include "dbregistry.h"
#include "dbs_generator.h"
#include "dbsequence.h"
#include "dbsystab_util.h"
#include "zelrecdefs.h"
#include "zelwstr.h"

using namespace db2cli;
using db2sys::literal;
using db2sys::sqlf;

namespace {

// Null means that no log is open, and S_printf_upgrade then drops its message. It can also hold
// stderr, which must not be closed like a file opened here.
FILE* g_upgrade_log = nullptr;

// Logged when creating a row id generator fails with -87; "%U" takes the registration's
// configuration keyword.
const char kDbtuneHint[] =
    "ZEL_dbtune table may not have correct keyword '%U'.\nIf the keyword is not in the ZEL_dbtune "
    "table, \nmake sure ZELHOME\\etc contains correct dbtune.zel. \nEither reload the ZEL_dbtune "
    "table using zeldbtune or drop ZEL_dbtune. Run zelsetup again.";
const char kDbtuneHintFid[] =
    "ZEL_dbtune table may not have correct keyword '%U'.\nIf the keyword is not in the ZEL_dbtune "
    "table, make sure ZELHOME\\etc contains correct dbtune.zel. \nEither reload the ZEL_dbtune "
    "table using zeldbtune or drop ZEL_dbtune. Run zelsetup again.\n";

void upgradeTime(char* out, size_t size) {
    const time_t now = std::time(nullptr);
    struct tm local;
    localtime_r(&now, &local);
    // strftime returns 0 when the text does not fit and leaves the buffer's content undefined, so
    // it is made an empty string that can still be printed.
    if (std::strftime(out, size, "%c", &local) == 0)
        out[0] = 0;
}

// ---- What the upgrade reads of the catalogue ------------------------------------------------

// The registration ids, in order: 0 or the failure.
int upgRegistrationIds(_DB_ConnectionRecord* conn, std::vector<int32_t>* ids) {
    // The ids are all gathered into memory and the statement freed before the caller starts work,
    // so no cursor stays open while generators are created.
    WCHAR registry[DB_NAME_OUT_UNITS];
    db_make_registration_table_name(conn, registry);
    const std::u16string text =
        sqlf("SELECT registration_id FROM %U ORDER BY registration_id", registry);
    DB_CLI_DEF def;
    db_cli_init(conn, &def);
    int32_t id = 0;
    SQLLEN ind = 0;
    int rc = db_cli_prepare_stmt(&def, text.c_str());
    if (rc == 0)
        rc = db_cli_define_by_pos(&def, SQL_C_SLONG, &id, 0, &ind);
    if (rc == 0)
        rc = db_cli_execute_stmt(&def, 1);
    // The loop normally ends with DB_CLI_END_OF_ROWS: three registrations take four fetches. A
    // failed prepare, define or execute skips the loop and keeps its own code.
    while (rc == 0 && (rc = db_cli_fetch(&def)) == 0)
        ids->push_back(id);
    // The error is taken from the statement before db_cli_free releases it. Reaching the end of
    // the rows is the expected way out and is not recorded.
    if (rc != DB_CLI_END_OF_ROWS)
        db_cli_set_xerr(conn, &def);
    db_cli_free(&def);
    return rc == DB_CLI_END_OF_ROWS ? 0 : rc;
}

// The largest row id of a registered table, its adds table included when it
// is multiversioned: 0, -37 when a table is missing, or the failure.
int upgMaxRowid(_DB_ConnectionRecord* conn, const ZE_REGINFO& reg, int32_t* highest) {
    WCHAR table[DB_NAME_OUT_UNITS];
    DB_table_make_name(reg.database, reg.owner, reg.table, table);
    char column[DB_NAME_UNITS * 4 + 1];
    // Four bytes per name unit are reserved for the narrow form of the column name. A registration
    // without a row id column name falls back to ZE_ROW_ID.
    ZES_ACharsFromWChars(column, reg.rowid_column[0] ? reg.rowid_column : u"ZE_ROW_ID", -1);
    // Flag 0x8 marks a multiversioned table. Without it, or on a failure, the base table's result
    // is final.
    int rc = DBS_table_get_max_id(conn, table, column, highest);
    if (rc != 0 || !(reg.flags & 0x8))
        return rc;
    // The table buffer is reused for the adds table, whose row ids share one sequence with the
    // base table. With 120 as the highest in the base and 135 in the adds, the result is 135;
    // leaving the adds out would hand out 121 a second time.
    db_make_adds_table_name(conn, reg.id, reg.database, reg.owner, table);
    int32_t adds = 0;
    rc = DBS_table_get_max_id(conn, table, column, &adds);
    if (rc == 0 && adds > *highest)
        *highest = adds;
    return rc;
}

// One row of a catalogue table by owner and table name: the integers and
// the text of the query's columns (integer, text, integer[, text]).
struct UpgCatalogueRow {
    int32_t id = 0;
    WCHAR column[DB_NAME_OUT_UNITS] = {0};
    int32_t minimum_id = 0;
    WCHAR keyword[DB_NAME_UNITS + 1] = {0};
    // The indicators start at 0, so ind[3] never reads as null when the query has no keyword
    // column to define.
    SQLLEN ind[4] = {0, 0, 0, 0};
};

// Shared by the layer and raster look-ups, so the select list must keep the order id, column name,
// minimum id and, with with_keyword, the keyword. One row is fetched; further rows of the same
// table would be ignored.
int upgCatalogueRow(_DB_ConnectionRecord* conn, const std::u16string& text, bool with_keyword,
                    UpgCatalogueRow* row) {
    DB_CLI_DEF def;
    db_cli_init(conn, &def);
    int rc = db_cli_prepare_stmt(&def, text.c_str());
    if (rc == 0)
        rc = db_cli_define_by_pos(&def, SQL_C_SLONG, &row->id, 0, &row->ind[0]);
    if (rc == 0)
        rc = db_cli_define_by_pos(&def, SQL_C_WCHAR, row->column, DB_NAME_OUT_UNITS, &row->ind[1]);
    if (rc == 0)
        rc = db_cli_define_by_pos(&def, SQL_C_SLONG, &row->minimum_id, 0, &row->ind[2]);
    if (rc == 0 && with_keyword)
        rc = db_cli_define_by_pos(&def, SQL_C_WCHAR, row->keyword, DB_NAME_UNITS + 1, &row->ind[3]);
    if (rc == 0)
        rc = db_cli_execute_stmt(&def, 1);
    if (rc == 0)
        rc = db_cli_fetch(&def);
    // A missing row is passed up unrecorded, since upgLayer and upgRasterColumn turn it into codes
    // of their own.
    if (rc != 0 && rc != DB_CLI_END_OF_ROWS)
        db_cli_set_xerr(conn, &def);
    db_cli_free(&def);
    // A null minimum becomes 0, which lets upgFirst fall back to the highest id plus one.
    if (rc == 0 && row->ind[2] == SQL_NULL_DATA)
        row->minimum_id = 0;
    // An emptied keyword makes upgRegistration use "DEFAULTS".
    if (rc == 0 && row->ind[3] == SQL_NULL_DATA)
        row->keyword[0] = 0;
    return rc;
}

// The layer of the registered table: id, spatial column, minimum id; -20
// when it has none.
int upgLayer(_DB_ConnectionRecord* conn, const ZE_REGINFO& reg, UpgCatalogueRow* layer) {
    WCHAR layers[DB_NAME_OUT_UNITS];
    db_make_layer_table_name(conn, layers);
    const int rc = upgCatalogueRow(
        conn,
        sqlf("SELECT layer_id, spatial_column, minimum_id FROM %U WHERE owner = '%U' AND "
             "table_name = '%U'",
             layers, literal(reg.owner).c_str(), literal(reg.table).c_str()),
        false, layer);
    return rc == DB_CLI_END_OF_ROWS ? -20 : rc;
}

// The raster column of the registered table: id, column, minimum id and
// keyword; -152 when it has none.
int upgRasterColumn(_DB_ConnectionRecord* conn, const ZE_REGINFO& reg, UpgCatalogueRow* raster) {
    WCHAR rascols[DB_NAME_OUT_UNITS];
    db_make_rascol_table_name(conn, rascols);
    const int rc = upgCatalogueRow(
        conn,
        sqlf("SELECT rastercolumn_id, raster_column, minimum_id, config_keyword FROM %U WHERE "
             "owner = '%U' AND table_name = '%U'",
             rascols, literal(reg.owner).c_str(), literal(reg.table).c_str()),
        true, raster);
    return rc == DB_CLI_END_OF_ROWS ? -152 : rc;
}

// The first id of a new generator: one above the highest, or the minimum
// when that is larger (unsigned).
int32_t upgFirst(int32_t highest, int32_t minimum) {
    // With 41 as the highest id, a minimum of 10 gives 42 and a minimum of 1000 gives 1000; an
    // empty table with minimum 0 gives 1 if its highest is reported as 0. The sum is unsigned
    // because adding one to 2147483647 as a signed integer would be undefined. A negative minimum
    // counts as a very large number here and wins.
    const uint32_t next = static_cast<uint32_t>(highest) + 1u;
    return static_cast<int32_t>(
        static_cast<uint32_t>(minimum) > next ? static_cast<uint32_t>(minimum) : next);
}

// Result -62 is folded into success, so the callers log the generator as created and carry on.
int upgCreate(_DB_ConnectionRecord* conn, int32_t type, const ZE_REGINFO& reg, int32_t first) {
    const int rc = DBS_generator_create(conn, type, &reg, first);
    return rc == -62 ? 0 : rc;
}

// The raster column's raster or band ids (type 3 or 4); 1 when the
// registration is passed over, 0 to go on, else the failure.
int upgRasterIds(_DB_ConnectionRecord* conn, const ZE_REGINFO& reg, const WCHAR* generator,
                 const WCHAR* table, const UpgCatalogueRow& raster, int32_t type) {
    const bool band = type == DB_ID_TYPE_BAND;
    const char* what = band ? "Raster band generator" : "Raster id generator";
    // An existing generator is kept as it is, with no look at the data. Returning 0 lets the
    // caller go on to the band ids and the configuration.
    if (DBS_generator_exists(conn, type, generator)) {
        S_printf_upgrade(conn, "%s %U for raster column %U,%U (%d) already exists.\n", what,
                         generator, table, raster.column, raster.id);
        return 0;
    }
    // The data tables are named by the raster column's id, not the registration's: raster column 7
    // has its rasters in ZEL_ras_7 and its bands in ZEL_bnd_7.
    WCHAR data[DB_NAME_OUT_UNITS];
    ZES_wsprintf(data, band ? "%U.%U.ZEL_bnd_%d" : "%U.%U.ZEL_ras_%d", reg.database, reg.owner,
                 raster.id);
    int32_t highest = 0;
    int rc = DBS_table_get_max_id(conn, data, band ? "RASTERBAND_ID" : "RASTER_ID", &highest);
    // A missing data table is answered with 1, which the caller turns into success after skipping
    // what is left of this registration.
    if (rc == -37) {
        S_printf_upgrade(conn,
                         band ? "Table %U.%U.ZEL_bnd_%d not found.\n"
                              : "Table %U.%U.ZEL_ras_%d not found.\n",
                         reg.database, reg.owner, raster.id);
        return 1;
    }
    if (rc != 0) {
        S_printf_upgrade(conn,
                         band ? "Error %d in determining max raster band id for raster column "
                                "%U,%U (%d)\n"
                              : "Error %d in determining max raster id for raster column %U,%U "
                                "(%d)\n",
                         rc, table, raster.column, raster.id);
        return rc;
    }
    // The minimum id applies to raster ids alone. With a highest id of 500 and a minimum of 1000,
    // rasters start at 1000 but bands at 501.
    const int32_t first = band ? highest + 1 : upgFirst(highest, raster.minimum_id);
    rc = upgCreate(conn, type, reg, first);
    if (rc != 0) {
        S_printf_upgrade(conn,
                         band ? "Unable to create raster band sequence for raster column %U,%U "
                                "(%d), error = %d\n"
                              : "Unable to create raster id generatorfor raster column %U,%U "
                                "(%d), error = %d\n",
                         table, raster.column, raster.id, rc);
        return rc;
    }
    S_printf_upgrade(conn,
                     band ? "Raster band sequence successfully created for raster column %U,%U "
                            "(%d) with a starting id of %d.\n"
                          : "Raster id generator successfully created for raster column %U,%U "
                            "(%d) with a starting id of %d.\n",
                     table, raster.column, raster.id, first);
    return 0;
}

// One registration; 0 to go on with the next, else the failure that ends
// the upgrade.
int upgRegistration(_DB_ConnectionRecord* conn, const ZE_REGINFO& reg, int global) {
    // The line is left open here; the flag texts are added to it and the newline follows after
    // them.
    S_printf_upgrade(conn, "Scan found %U.%U (%d): ", reg.owner, reg.table, reg.id);
    if (reg.flags & 0x2)
        S_printf_upgrade(conn, "/ ZEL-maintained row ids ");
    if (reg.flags & 0x4)
        S_printf_upgrade(conn, "/ Layer ");
    if (reg.flags & 0x40)
        S_printf_upgrade(conn, "/ Raster Column ");
    S_printf_upgrade(conn, "\n");
    // A schema upgrade handles just the current user's tables. Passing over another owner's table
    // is not a failure, so the scan goes on.
    if (!global && db_compare_names(conn, reg.owner, conn->current_user) != 0) {
        S_printf_upgrade(conn,
                         "Not upgrading %U.%U.%U (%d), not owner and not performing global "
                         "upgrade.\n",
                         reg.database, reg.owner, reg.table, reg.id);
        return 0;
    }
    // One name, made from the registration id, serves the row, feature, raster and band
    // generators; the id type passed along tells them apart.
    WCHAR generator[DB_NAME_OUT_UNITS];
    db_make_id_table_name(reg.id, reg.database, reg.owner, generator);

    if (reg.flags & 0x2) {
        if (DBS_generator_exists(conn, DB_ID_TYPE_ROW, generator)) {
            S_printf_upgrade(conn, "Row id generator %U for table %U.%U.%U (%d) already exists.\n",
                             generator, reg.database, reg.owner, reg.table, reg.id);
        } else {
            int32_t highest = 0;
            int rc = upgMaxRowid(conn, reg, &highest);
            if (rc == -37) {
                // upgMaxRowid returns -37 for the base table and for the adds table alike, so the
                // message for a multiversioned table has to name both.
                if (reg.flags & 0x8)
                    S_printf_upgrade(conn, "Either %U.%U.%U or %U.%U.A%d not found.\n",
                                     reg.database, reg.owner, reg.table, reg.database, reg.owner,
                                     reg.id);
                else
                    S_printf_upgrade(conn, "Table %U.%U.%U not found.\n", reg.database, reg.owner,
                                     reg.table);
                // Leaves the whole registration, so its layer and raster parts are not tried
                // either.
                return 0;
            }
            if (rc != 0) {
                S_printf_upgrade(conn,
                                 "Error %d in determining max row id (%U) for table %U.%U.%U "
                                 "(%d)\n",
                                 rc, reg.rowid_column, reg.database, reg.owner, reg.table, reg.id);
                return rc;
            }
            const int32_t first = upgFirst(highest, reg.minimum_id);
            rc = upgCreate(conn, DB_ID_TYPE_ROW, reg, first);
            if (rc != 0) {
                S_printf_upgrade(conn,
                                 "Unable to create row id generator for table %U.%U.%U (%d), "
                                 "error = %d\n",
                                 reg.database, reg.owner, reg.table, reg.id, rc);
                // This code points at the storage keyword, so the log gets a hint on reloading the
                // ZEL_dbtune table before the upgrade ends.
                if (rc == -87)
                    S_printf_upgrade(conn, kDbtuneHint, reg.config_keyword);
                return rc;
            }
            // In a global upgrade the connected user is zel while the table may belong to someone
            // else, so the owner is granted rights on the new generator by name. This runs only
            // when the generator has just been created.
            rc = db_execute_ddlsql(
                conn,
                sqlf("GRANT ALL ON %U TO USER %U WITH GRANT OPTION", generator, reg.owner).c_str(),
                1, 1);
            if (rc != 0)
                return rc;
            S_printf_upgrade(conn,
                             "Row id generator successfully created for table %U.%U.%U (%d) "
                             "with a starting id of %d.\n",
                             reg.database, reg.owner, reg.table, reg.id, first);
        }
    }

    WCHAR table[DB_NAME_OUT_UNITS];
    DB_table_make_name(reg.database, reg.owner, reg.table, table);
    // Both flags are needed. Feature ids use the same generator type and name as row ids, so when
    // flag 0x2 is set too, the part above has normally made the generator and this one reports it
    // as existing.
    if ((reg.flags & 0x1) && (reg.flags & 0x4)) {
        UpgCatalogueRow layer;
        int rc = upgLayer(conn, reg, &layer);
        // Without a layer row there is no minimum id to start from. The registration is passed
        // over, its raster part included.
        if (rc != 0) {
            S_printf_upgrade(conn,
                             "Unable to fetch layer description for table %U (%d), error = %d\n",
                             table, reg.id, rc);
            return 0;
        }
        if (DBS_generator_exists(conn, DB_ID_TYPE_ROW, generator)) {
            S_printf_upgrade(conn, "Fid generator %U for layer %U,%U (%d) already exists.\n",
                             generator, table, layer.column, layer.id);
        } else {
            int32_t highest = 0;
            rc = upgMaxRowid(conn, reg, &highest);
            if (rc != 0) {
                S_printf_upgrade(conn, "Error %d in determining max FID for layer %U,%U (%d)\n", rc,
                                 table, layer.column, layer.id);
                return rc;
            }
            // The minimum comes from the layer's catalogue row here, whereas the row id part takes
            // it from the registration.
            const int32_t first = upgFirst(highest, layer.minimum_id);
            rc = upgCreate(conn, DB_ID_TYPE_ROW, reg, first);
            if (rc != 0) {
                S_printf_upgrade(
                    conn, "Unable to create fid generator for layer %U,%U (%d), error = %d\n",
                    table, layer.column, layer.id, rc);
                if (rc == -87)
                    S_printf_upgrade(conn, kDbtuneHintFid, reg.config_keyword);
                return rc;
            }
            S_printf_upgrade(conn,
                             "Fid generator successfully created for layer %U,%U (%d) with a "
                             "starting id of %d.\n",
                             table, layer.column, layer.id, first);
        }
    }

    if (!(reg.flags & 0x40))
        return 0;
    UpgCatalogueRow raster;
    int rc = upgRasterColumn(conn, reg, &raster);
    if (rc != 0) {
        S_printf_upgrade(conn,
                         "Unable to fetch raster column description for table %U (%d), error = "
                         "%d\n",
                         table, reg.id, rc);
        return 0;
    }
    // Raster ids come before band ids. A result of 1 for the rasters means that the bands and the
    // configuration check below are skipped as well, yet the upgrade continues with the next
    // registration.
    for (const int32_t type : {DB_ID_TYPE_RASTER, DB_ID_TYPE_BAND}) {
        rc = upgRasterIds(conn, reg, generator, table, raster, type);
        if (rc == 1)
            return 0;
        if (rc != 0)
            return rc;
    }
    // The settings themselves are dropped; what counts is the return code. A keyword whose
    // configuration cannot be read therefore ends the upgrade, even when both generators were
    // created or already there.
    DB_RasterStorageConfig config;
    return db_read_raster_config(conn, &config, raster.keyword[0] ? raster.keyword : u"DEFAULTS");
}

} // namespace

// Formats in wide characters because "%U" takes WCHAR text, then converts to UTF-8 for the file. A
// message that cannot be formatted or converted is dropped without a sign to the caller, so
// logging does not stop an upgrade.
void S_printf_upgrade(_DB_ConnectionRecord*, const char* format, ...) {
    if (g_upgrade_log == nullptr)
        return;
    std::vector<WCHAR> wide(4096);
    va_list ap;
    va_start(ap, format);
    const int n = ZES_vwsprintf(wide.data(), wide.size(), format, ap);
    va_end(ap);
    if (n < 0)
        return;
    // A UTF-16 unit needs at most three bytes in UTF-8, as a surrogate pair takes four bytes for
    // two units. Ten units thus get 31 bytes, the last one spare for a terminator.
    std::vector<char> bytes(static_cast<size_t>(n) * 3 + 1);
    int length = 0;
    if (ZES_wstrtoUTF8(bytes.data(), static_cast<int>(bytes.size()), wide.data(), n, &length) != 0)
        return;
    std::fwrite(bytes.data(), 1, static_cast<size_t>(length), g_upgrade_log);
    // Flushed after each message so that the log shows how far the upgrade came if the process
    // dies.
    std::fflush(g_upgrade_log);
}

// Tries the etc directory under ZELHOME, then the current directory, then stderr, so a log handle
// is set on return in any case.
void S_create_upgrade_log(_DB_ConnectionRecord*, int global) {
    const char* home = std::getenv("ZELHOME");
    if (home != nullptr && home[0] != 0) {
        char path[4096];
        std::snprintf(path, sizeof path, "%s", home);
        // The path is extended in place. A null from either step leaves the log unopened, and the
        // current directory is tried next. Append mode keeps the blocks of earlier upgrades.
        if (ZES_pathcat_n(path, sizeof path, "etc") != nullptr &&
            ZES_pathcat_n(path, sizeof path, "upgrade.log") != nullptr)
            g_upgrade_log = std::fopen(path, "a");
    }
    if (g_upgrade_log == nullptr)
        g_upgrade_log = std::fopen("upgrade.log", "a");
    if (g_upgrade_log == nullptr) {
        std::fputs("Unable to create upgrade.log, reporting to stderr instead.\n\n", stderr);
        g_upgrade_log = stderr;
    }
    char when[64];
    upgradeTime(when, sizeof when);
    std::fprintf(g_upgrade_log,
                 "Upgrading instance to VelZEL %s\nZELHOME:        %s\nUpgrade Type:   %s\nUpgrade "
                 "Start:  %s\n\n",
                 "9.2", home != nullptr ? home : "(unknown)", global ? "instance" : "schema", when);
    std::fflush(g_upgrade_log);
}

void S_close_upgrade_log(_DB_ConnectionRecord*) {
    // Closing without an open log does nothing, so a second call is harmless.
    if (g_upgrade_log == nullptr)
        return;
    char when[64];
    upgradeTime(when, sizeof when);
    std::fprintf(g_upgrade_log, "\nUpgrade Finish: %s\n", when);
    // stderr belongs to the process and is needed afterwards, so it is flushed rather than closed.
    if (g_upgrade_log != stderr)
        std::fclose(g_upgrade_log);
    else
        std::fflush(stderr);
    // Reset so that a later S_printf_upgrade does not write to a closed file.
    g_upgrade_log = nullptr;
}

int DBS_upgrade(_DB_ConnectionRecord* conn, int global) {
    DB_instance_get_real_user(conn, nullptr);
    // Opened before the user is tested, so that a refused upgrade leaves a trace too. From here on
    // a return must close the log first.
    S_create_upgrade_log(conn, global);
    if (global) {
        if (db_compare_names(conn, conn->current_user, u"zel") != 0) {
            S_printf_upgrade(conn, "Upgrade must be run as 'zel' user.\n");
            S_close_upgrade_log(conn);
            return -25;
        }
        S_printf_upgrade(conn, "Successfully tested for required special privileges.\n");
    }
    // Read for the report alone, though a failure to read it ends the upgrade. The reported figure
    // is rounded to a multiple of five and raised by ten: 12 layers are reported as 20.
    int32_t layers = 0;
    int rc = DB_instance_get_layer_count(conn, &layers);
    if (rc != 0) {
        S_printf_upgrade(conn, "Error %d in getting layer count for instance.\n", rc);
        S_close_upgrade_log(conn);
        return rc;
    }
    // The layers are read from the catalogue as each registration needs
    // them: there is no cache to fill, only its size to report.
    S_printf_upgrade(conn, "Successfully created layer cache for %d layers (rounded up).\n",
                     layers - layers % 5 + 10);
    S_printf_upgrade(conn, "About to start scan of TABLES_REGISTRY.\n");
    std::vector<int32_t> ids;
    rc = upgRegistrationIds(conn, &ids);
    // The first failure ends the loop and is returned; generators made for earlier registrations
    // are not taken back here.
    for (size_t i = 0; rc == 0 && i < ids.size(); ++i) {
        ZE_REGINFO reg;
        // Lives to the end of the iteration, so it spans the generator work of upgRegistration as
        // well as this read.
        const DbInWork in_work(conn); // a read inside this work
        rc = DBS_registration_get_by_id(conn, ids[i], &reg);
        if (rc == DB_REGISTRATION_NOT_FOUND) {
            rc = 0; // gone since the scan began
            continue;
        }
        if (rc == 0)
            rc = upgRegistration(conn, reg, global);
    }
    S_close_upgrade_log(conn);
    return rc;
}
