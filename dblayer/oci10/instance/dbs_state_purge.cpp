// Start-up purge and disconnect clean-up of the server-state tables.
#include "dbs_state_purge.h"

#include <new>

#include "dbconn.h"
#include "dberror.h"
#include "dboci.h"
#include "dbs_state_block.h"
#include "zelerror.h"

namespace {

int runBlock(_DB_ConnectionRecord* conn, const char* text, const char* message) {
    try {
        dbsstate::Stmt st(conn);
        dbsstate::PackageResult res;
        int rc = dbsstate::prepareBlock(st, dbsstate::withOwner(conn, text), 0, &res);
        if (rc != 0)
            return rc;
        return dbsstate::executeBlock(st, &res, dbsstate::W(message));
    } catch (const std::bad_alloc&) {
        return ZE_OUT_OF_SVMEM;
    }
}

} // namespace

// The instance of the connection (its owner's schema) is purged: the
// packages' tables are the owner's. The start token, when one waits in the
// pipe, is handed on; the clean-up does not depend on it, since a
// connection that is gone is known by its free connection lock. (The
// pipe's receive buffer needs no reset here: the next receive replaces it.)
int DBS_lock_and_process_tables_purge(_DB_ConnectionRecord* conn) {
    return runBlock(conn,
                    "DECLARE pipe_result  INTEGER; start_token  VARCHAR2(64); BEGIN /* VelZEL "
                    "plsql */ pipe_result := DBMS_PIPE.RECEIVE_MESSAGE ('VelZEL_StartUpPipe',0); "
                    "IF pipe_result = 0 THEN DBMS_PIPE.UNPACK_MESSAGE (start_token); END IF; "
                    "%U.pinfo_util.cleanup (start_token); :sql_code := %U.zel_util.ZE_SUCCESS; "
                    "EXCEPTION WHEN OTHERS THEN :sql_code := SQLCODE; "
                    ":error_string := SQLERRM; END;",
                    "Error PL/SQL block to clean up hanging entries ");
}

int DBS_cleanup_for_disconnect(_DB_ConnectionRecord* conn) {
    return runBlock(conn,
                    "BEGIN /* VelZEL plsql */ %U.pinfo_util.cleanup_for_disconnect (); :sql_code "
                    ":= %U.zel_util.ZE_SUCCESS; EXCEPTION WHEN OTHERS THEN :sql_code := SQLCODE; "
                    ":error_string := SQLERRM; END;",
                    "Error in PL/SQL block to clean up on disconnect.");
}
