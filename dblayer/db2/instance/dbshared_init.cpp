// The shared-state tables made to exist when the instance's stored
// procedures are checked or created: the four lock tables,
// PROCESS_INFORMATION, TABLES_MODIFIED and LINEAGES_MODIFIED, each created
// with the storage of the keyword DATA_DICTIONARY when it is missing.
#include <memory>
#include <new>

#include "dbconn.h"
#include "dbdbtune.h"
#include "dberror.h"
#include "dbname.h"
#include "dbsequence.h"
#include "dbshared.h"
#include "dbstate_tables.h"
#include "zel_errors.h"
#include "zeldbtune.h"
#include "zelerrlog.h"

namespace {

// One table to check: make_name writes its qualified name into a buffer of DB_NAME_OUT_UNITS, and
// create is called with the storage settings if the table turns out to be missing.
struct SharedTable {
    void (*make_name)(_DB_ConnectionRecord*, WCHAR*);
    int (*create)(_DB_ConnectionRecord*, const ZES_DBTUNE_SYSCONFIG*);
};

// The tables are checked from top to bottom and the first failure ends the loop, so the entries
// after a failing one are neither tested nor created in that run.
const SharedTable kSharedTables[] = {
    {db_make_layer_locks_table_name, DBS_layer_locks_create},
    {db_make_state_locks_table_name, DBS_state_locks_create},
    {db_make_table_locks_table_name, DBS_table_locks_create},
    {db_make_object_locks_table_name, DBS_object_locks_create},
    {db_make_process_info_table_name, DBS_process_information_create},
    {db_make_tables_modified_table_name, DBS_tables_modified_create},
    {db_make_lineages_modified_table_name, DBS_lineages_modified_create},
};

} // namespace

// Returns 0 once each table exists, else the code of the first count or creation that failed. A
// run over tables that are already there creates nothing, so it can be repeated.
int SM_master_init(_DB_ConnectionRecord* conn) {
    std::unique_ptr<ZES_DBTUNE_SYSCONFIG> storage(new (std::nothrow) ZES_DBTUNE_SYSCONFIG());
    if (!storage)
        return ZE_OUT_OF_SVMEM;
    // A failed read is logged and does not end the run, since the settings matter just for tables
    // that must be created.
    const int read = DB_read_system_tab_storage_config(conn, u"DATA_DICTIONARY", storage.get());
    if (read != 0)
        ZES_print_zelerr(conn->error_log, 0,
                         "ERROR: Reading from DB_read_system_tab_storage_config (%d)\n", read);
    WCHAR name[DB_NAME_OUT_UNITS];
    for (const SharedTable& t : kSharedTables) {
        t.make_name(conn, name);
        int32_t rows = 0;
        int rc = DBS_table_get_row_count(conn, name, &rows);
        // The row count serves as the existence test and its value is not used: -37 means the
        // table is missing, and another non-zero code is a failure.
        if (rc == -37) {
            rc = t.create(conn, storage.get());
            if (rc != 0)
                ZES_print_zelerr(conn->error_log, 0, "ERROR in creating %U.\nError: %d\n", name,
                                 rc);
        } else if (rc != 0) {
            ZES_print_zelerr(conn->error_log, 0, "ERROR in testing %U's existence.\nError: %d\n",
                             name, rc);
        }
        // Both branches meet here, with rc now holding the creation's result if the table was
        // missing.
        if (rc != 0) {
            const ZE_ERRORW x = DB_instance_get_xerr(conn);
            ZES_print_zelerr(conn->error_log, 0, "DBMS error code: %d\n%U\n%U\n",
                             static_cast<int>(x.ext_error), x.err_msg1, x.err_msg2);
            return rc;
        }
    }
    return 0;
}
