// The registered tables' log-file tables brought to the present release.
#include "dbregistry_upgrade.h"

#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "dbadm_util.h"
#include "dbconn.h"
#include "dberror.h"
#include "dbinstance_io.h"
#include "dbname.h"
#include "dboci.h"
#include "dbversion_constraints.h"
#include "dbxml.h"
#include "zelerror.h"
#include "zelwstr.h"

namespace dbregup {

using dbadm::logf;
using dbadm::sqlf;

// Finds each owner of a ZEL_LOGFILES table in the Oracle dictionary and brings that table's
// columns up to date, one owner after another. Each ALTER or DROP made here follows a
// describe-only probe, so a second run passes over what is already done. A probe that misses
// leaves its error in conn->xerr, which is why expected misses are followed by a restore or by the
// final clear. A failing ALTER ends the run, and the XML index tables are then not reached.
enum { kRows = 100, kOwnerUnits = 32, kNoData = 1403, kSequenceNotYet = 8002 };

// The owners of a ZEL_LOGFILES table, each quoted when its name needs it.
int logfileOwners(_DB_ConnectionRecord* conn, std::vector<std::u16string>& owners) {
    DB_SDA_DEF sda;
    db_sda_init(conn, &sda);
    sda.ndfn_cols = 1;
    int rc = db_sda_prepare_stmt(&sda, u"SELECT OWNER FROM ALL_TABLES WHERE TABLE_NAME = "
                                       u"'ZEL_LOGFILES'");
    if (rc != 0) {
        db_sda_free(&sda);
        return rc;
    }
    WCHAR names[kRows][kOwnerUnits] = {};
    auto fail = [&]() {
        dberr(conn, db_sda_oci_error(&sda));
        db_sda_free(&sda);
        return static_cast<int>(ZE_DBMS_ERROR);
    };
    // Each row of names is 32 units of 2 bytes, so the 64-byte step puts the owner of row i in
    // names[i].
    if (db_sda_define_array_by_pos(&sda, 1, names, sizeof names[0], oradrv::ext::STR, nullptr,
                                   nullptr, sizeof names[0], nullptr) != 0)
        return fail();
    // The row count runs on over all fetches, so a round's own rows are total - before. With 130
    // owners the first round gives 100 - 0 = 100 rows and the second 130 - 100 = 30, which is
    // short of kRows and ends the loop.
    int32_t before = 0;
    for (bool first = true;; first = false) {
        std::memset(names, 0, sizeof names);
        rc = first ? db_sda_execute_and_fetch(&sda, kRows) : db_sda_fetch(&sda, kRows);
        // 1403 is no failure here: the last rows can arrive together with it, so they are still
        // copied before the loop ends.
        if (rc != 0 && rc != kNoData)
            return fail();
        const int32_t total = db_sda_get_rpc(&sda);
        for (int32_t i = 0; i < total - before && i < kRows; ++i) {
            // The last unit is forced to zero so that building the string cannot run past the row.
            names[i][kOwnerUnits - 1] = 0;
            std::u16string owner = names[i];
            // The name goes straight into the SQL text later, where Oracle would fold an unquoted
            // name to upper case.
            if (db_username_needs_quotes(names[i]))
                owner = u"\"" + owner + u"\"";
            owners.push_back(owner);
        }
        const bool last = rc == kNoData || total - before < kRows;
        before = total;
        if (last)
            break;
    }
    db_sda_free(&sda);
    return 0;
}

// An ALTER of the upgrade: 0, or -51 with the failure written.
int alter(_DB_ConnectionRecord* conn, const std::u16string& sql) {
    const int rc = db_execute_ddlsql(conn, sql.c_str(), 0, 3);
    if (rc == 0)
        return 0;
    // Only a positive code is a DBMS error number worth keeping in ext_error; the caller gets -51
    // for either sign.
    if (rc > 0)
        conn->xerr.ext_error = rc;
    logf(conn, "DB_registered_tables_upgrade: %U\n", sql.c_str());
    S_connection_print_extended_error(conn);
    return ZE_DBMS_ERROR;
}

} // namespace dbregup

using namespace dbregup;

int S_table_exists(_DB_ConnectionRecord* conn, const WCHAR* query) {
    if (conn == nullptr)
        return ZE_INVALID_POINTER;
    if (query == nullptr || query[0] == 0)
        return ZE_INVALID_PARAM_VALUE;
    DB_SDA_DEF sda;
    db_sda_init(conn, &sda);
    int rc = db_sda_prepare_stmt(&sda, query);
    // Describing resolves the table and its columns without fetching a row, so an empty table
    // passes as well.
    if (rc == 0)
        rc = db_sda_execute_stmt(&sda, 1, DB_EXEC_DESCRIBE_ONLY);
    // 8002 only says that a sequence has no current value in this session yet; the names in the
    // query were resolved, so it counts as found.
    if (rc != 0 && rc != kSequenceNotYet) {
        dberr(conn, db_sda_oci_error(&sda));
        db_sda_free(&sda);
        return ZE_DBMS_ERROR;
    }
    db_sda_free(&sda);
    return 0;
}

void S_alter_early_beta_logfiles(_DB_ConnectionRecord* conn, const WCHAR* owner) {
    // The probe records an error when the column is absent, which is the usual case, so the
    // caller's error state is put back afterwards.
    const ZE_ERRORW saved = conn->xerr;
    if (S_table_exists(conn, sqlf("SELECT session_pool_id FROM %U.zel_logfiles", owner).c_str()) !=
        0) {
        conn->xerr = saved; // the column is gone: nothing to do
        return;
    }
    const std::u16string drop = sqlf("DROP TABLE %U.zel_logfiles ", owner);
    const int rc = db_execute_ddlsql(conn, drop.c_str(), 0, 3);
    if (rc != 0) {
        if (rc > 0)
            conn->xerr.ext_error = rc;
        logf(conn, "Unable to drop the early-beta log-file table %U.ZEL_LOGFILES (%d).\n", owner,
             rc);
        S_connection_print_extended_error(conn);
    }
}

int DB_registered_tables_upgrade(_DB_ConnectionRecord* conn) {
    if (conn == nullptr)
        return ZE_INVALID_POINTER;
    std::vector<std::u16string> owners;
    try {
        const int rc = logfileOwners(conn, owners);
        if (rc != 0)
            return rc;
        for (const std::u16string& o : owners) {
            const WCHAR* owner = o.c_str();
            // One column stands for all three, since a single ALTER adds them together.
            if (S_table_exists(
                    conn, sqlf("SELECT logfile_data_table FROM %U.zel_logfiles", owner).c_str()) !=
                0) {
                const int a = alter(conn, sqlf("ALTER TABLE %U.zel_logfiles ADD (  "
                                               "logfile_data_db    NVARCHAR2(32),  "
                                               "logfile_data_owner NVARCHAR2(32),  "
                                               "logfile_data_table NVARCHAR2(98))",
                                               owner));
                if (a != 0)
                    return a;
            }
            S_alter_early_beta_logfiles(conn, owner);
            // A table dropped as early beta is made afresh when next used.
            const ZE_ERRORW saved = conn->xerr;
            // This tells whether the table outlived the early-beta check. If it was dropped, the
            // ALTER below would fail and end the run for the remaining owners.
            if (S_table_exists(
                    conn, sqlf("SELECT logfile_name FROM %U.zel_logfiles", owner).c_str()) != 0) {
                conn->xerr = saved;
                continue;
            }
            if (S_table_exists(
                    conn, sqlf("SELECT column_name FROM %U.zel_logfiles", owner).c_str()) != 0) {
                const int a =
                    alter(conn, sqlf("ALTER TABLE %U.zel_logfiles ADD column_name NVARCHAR2(32) ",
                                     owner));
                if (a != 0)
                    return a;
            }
        }
    } catch (const std::bad_alloc&) {
        return ZE_OUT_OF_SVMEM;
    }
    // Probes for columns that had to be added have left their errors behind; without this a
    // successful run would still show one.
    DB_instance_clear_xerr(conn);
    // Then the XML columns' index tables.
    return db_update_xml_index_tables(conn);
}
