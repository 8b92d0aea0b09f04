// The second half of the stored-procedure catalogue: the families of the
// process information, the four lock tables, the last-modified times, the
// id ranges, the privilege grant, the log-file pool and the history
// (archive) registrations. Every family runs on the run's statement (the
// shared executor); every procedure but zel_grant_privil has form D and
// ends with the status pair.
#include "dbsproc.h"

namespace dbsp_state {

#define DBSP_STATE_COUNT(a) static_cast<int32_t>(sizeof(a) / sizeof((a)[0]))

// A family of the shared executor whose drops are not committed.
int spFamily(_DB_ConnectionRecord* conn, DB_SpRun* run, const char* const* drops,
             int32_t drop_count, const DB_SpProcedure* procedures, int32_t count) {
    const DB_SpFamily family = {drops, drop_count, 0, procedures, count, DB_SP_EXEC_SHARED};
    return db_sp_create_family(conn, &family, run);
}

// ---- Process information --------------------------------------------------------------

const char* const kPinfoDrops[] = {"zel_insert_pinfo", "zel_update_pinfo", "zel_delete_pinfo",
                                   "zel_process_count", "zel_purge_pinfo"};
const DB_SpProcedure kPinfoProcs[] = {
    {"zel_insert_pinfo",
     "IN zel_id INTEGER, IN server_id INTEGER, IN direct_connect VARCHAR(2), IN sysname "
     "VARCHAR(32), IN nodename VARCHAR(32), IN xdr_needed VARCHAR(2)",
     DB_SP_FORM_D, 1, 0},
    {"zel_update_pinfo",
     "IN zel_id INTEGER, IN rcount INTEGER, IN wcount INTEGER, IN opcount INTEGER, IN numlocks "
     "INTEGER, IN fb_partial INTEGER, IN fb_count INTEGER, IN fb_fcount INTEGER, IN fb_kbytes "
     "INTEGER",
     DB_SP_FORM_D, 1, 0},
    {"zel_delete_pinfo", "IN zel_id INTEGER", DB_SP_FORM_D, 1, 0},
    {"zel_process_count", "OUT process_count INTEGER", DB_SP_FORM_D, 1, 0},
    {"zel_purge_pinfo", "IN database VARCHAR(32)", DB_SP_FORM_D, 1, 0},
};

// ---- Layer locks ----------------------------------------------------------------------

const char kLayerLockParams[] =
    "IN zel_id INTEGER, IN layer_id INTEGER, IN autoclock VARCHAR(2), IN lockType VARCHAR(2), IN "
    "minx INTEGER, IN miny INTEGER, IN maxx INTEGER, IN maxy INTEGER";
const char* const kLayerLockDrops[] = {"zel_add_layerLock", "zel_delete_lyrLk", "zel_del_lyrLkbyId",
                                       "zel_upd_layerLock"};
const DB_SpProcedure kLayerLockProcs[] = {
    {"zel_add_layerLock", kLayerLockParams, DB_SP_FORM_D, 1, 0},
    {"zel_delete_lyrLk", "IN zel_id INTEGER, IN layer_id INTEGER, IN autoclock VARCHAR(2)",
     DB_SP_FORM_D, 1, 0},
    {"zel_del_lyrLkbyId", "IN zel_id INTEGER", DB_SP_FORM_D, 1, 0},
    {"zel_upd_layerLock", kLayerLockParams, DB_SP_FORM_D, 1, 0},
};

// ---- State locks ----------------------------------------------------------------------

const char* const kStateLockDrops[] = {"zel_add_stateLock", "zel_del_stateLock",
                                       "zel_del_stLk_byId"};
const DB_SpProcedure kStateLockProcs[] = {
    {"zel_add_stateLock",
     "IN zel_id INTEGER, IN state_id BIGINT, IN autoclock VARCHAR(2), IN lockType VARCHAR(2)",
     DB_SP_FORM_D, 1, 0},
    {"zel_del_stateLock", "IN zel_id INTEGER, IN state_id BIGINT, IN autoclock VARCHAR(2)",
     DB_SP_FORM_D, 1, 0},
    {"zel_del_stLk_byId", "IN zel_id INTEGER", DB_SP_FORM_D, 1, 0},
};

// ---- Table locks ----------------------------------------------------------------------

const char* const kTableLockDrops[] = {"zel_add_tableLock", "zel_del_tableLock",
                                       "zel_del_tabLkbyId"};
const DB_SpProcedure kTableLockProcs[] = {
    {"zel_add_tableLock", "IN zel_id INTEGER, IN registration_id INTEGER, IN lockType VARCHAR(2)",
     DB_SP_FORM_D, 1, 0},
    {"zel_del_tableLock", "IN zel_id INTEGER, IN registration_id INTEGER", DB_SP_FORM_D, 1, 0},
    {"zel_del_tabLkbyId", "IN zel_id INTEGER", DB_SP_FORM_D, 1, 0},
};

// ---- Object locks (the flag is spelt autolock here) ----------------------------------

const char* const kObjectLockDrops[] = {"zel_add_objLock", "zel_del_objLock", "zel_del_objLkbyId"};
const DB_SpProcedure kObjectLockProcs[] = {
    {"zel_add_objLock",
     "IN zel_id INTEGER, IN object_id INTEGER, IN object_type INTEGER, IN application_id "
     "INTEGER, IN autolock VARCHAR(2), IN lockType VARCHAR(2)",
     DB_SP_FORM_D, 1, 0},
    {"zel_del_objLock",
     "IN zel_id INTEGER, IN object_id INTEGER, IN object_type INTEGER, IN application_id "
     "INTEGER, IN autolock VARCHAR(2)",
     DB_SP_FORM_D, 1, 0},
    {"zel_del_objLkbyId", "IN zel_id INTEGER", DB_SP_FORM_D, 1, 0},
};

// ---- Last-modified times (DB2 timestamp texts) --------------------------------------

const char* const kLastModDrops[] = {"zel_upd_lastMod"};
const DB_SpProcedure kLastModProcs[] = {
    {"zel_upd_lastMod",
     "IN table_name VARCHAR(128), IN time_last_mod VARCHAR(26), OUT new_time_last_mod "
     "VARCHAR(26)",
     DB_SP_FORM_D, 1, 0},
};

const char* const kLineageModDrops[] = {"zel_ins_lastLnMod"};
const DB_SpProcedure kLineageModProcs[] = {
    {"zel_ins_lastLnMod", "IN lineage_name BIGINT, IN time_last_mod VARCHAR(26)", DB_SP_FORM_D, 1,
     0},
};

// ---- Id ranges (zel_get_objectids of earlier releases goes) ---------------------------

const char* const kIdDrops[] = {"zel_get_objectids", "zel_get_rowids", "zel_return_rowids"};
const DB_SpProcedure kIdProcs[] = {
    {"zel_get_rowids",
     "IN table_name VARCHAR(128), IN id_type INTEGER, IN num_requested_fids INTEGER, OUT "
     "base_fid INTEGER, OUT num_obtained_fids INTEGER",
     DB_SP_FORM_D, 1, 0},
    {"zel_return_rowids",
     "IN table_name VARCHAR(128), IN id_type INTEGER, IN base_fid INTEGER, IN num_fids INTEGER",
     DB_SP_FORM_D, 1, 0},
};

// ---- The privilege grant: fenced, its own message pair ---------------------------------

const char* const kGrantDrops[] = {"zel_grant_privil"};
const DB_SpProcedure kGrantProcs[] = {
    {"zel_grant_privil",
     "IN user_name VARCHAR(32), IN is_grant INTEGER, OUT msgCode INTEGER, OUT Message "
     "VARCHAR(1024)",
     DB_SP_FORM_G_FENCED, 0, 0},
};

// ---- The log-file pool ------------------------------------------------------------------

const char* const kPoolDrops[] = {"zel_log_pool_getid", "zel_log_pool_rlsid"};
const DB_SpProcedure kPoolProcs[] = {
    {"zel_log_pool_getid", "IN zel_id INTEGER, IN check_orphans INTEGER, OUT table_id INTEGER",
     DB_SP_FORM_D, 1, 0},
    {"zel_log_pool_rlsid", "IN table_id INTEGER", DB_SP_FORM_D, 1, 0},
};

// ---- History registrations -----------------------------------------------------------------

const char* const kArchiveDrops[] = {"zel_archives_del", "zel_archives_ins"};
const DB_SpProcedure kArchiveProcs[] = {
    {"zel_archives_del", "IN archivingRegIdVal INTEGER", DB_SP_FORM_D, 1, 0},
    {"zel_archives_ins",
     "IN archivingRegIdVal INTEGER, IN historyRegIdVal INTEGER, IN fromDateVal VARCHAR(32), IN "
     "toDateVal VARCHAR(32), IN archiveDateVal VARCHAR(26), IN archiveFlagsVal BIGINT",
     DB_SP_FORM_D, 1, 0},
};

} // namespace dbsp_state

#define DBSP_STATE_FAMILY(fn, drops, procs)                                                        \
    int fn(_DB_ConnectionRecord* conn, DB_SpRun* run) {                                            \
        return dbsp_state::spFamily(conn, run, dbsp_state::drops,                                  \
                                    DBSP_STATE_COUNT(dbsp_state::drops), dbsp_state::procs,        \
                                    DBSP_STATE_COUNT(dbsp_state::procs));                          \
    }

DBSP_STATE_FAMILY(S_create_pinfo_def_procedures, kPinfoDrops, kPinfoProcs)
DBSP_STATE_FAMILY(S_create_layer_lock_def_procedures, kLayerLockDrops, kLayerLockProcs)
DBSP_STATE_FAMILY(S_create_state_lock_def_procedures, kStateLockDrops, kStateLockProcs)
DBSP_STATE_FAMILY(S_create_table_lock_def_procedures, kTableLockDrops, kTableLockProcs)
DBSP_STATE_FAMILY(S_create_object_lock_def_procedures, kObjectLockDrops, kObjectLockProcs)
DBSP_STATE_FAMILY(S_create_last_modified_def_procedures, kLastModDrops, kLastModProcs)
DBSP_STATE_FAMILY(S_create_last_lineage_mod_def_procedures, kLineageModDrops, kLineageModProcs)
DBSP_STATE_FAMILY(S_create_get_ids_procedures, kIdDrops, kIdProcs)
DBSP_STATE_FAMILY(S_create_proc_grant_privileges, kGrantDrops, kGrantProcs)
DBSP_STATE_FAMILY(S_create_logfile_procedures, kPoolDrops, kPoolProcs)
DBSP_STATE_FAMILY(S_create_archives_def_procedures, kArchiveDrops, kArchiveProcs)

#undef DBSP_STATE_FAMILY
#undef DBSP_STATE_COUNT

int S_drop_all_filter_views(_DB_ConnectionRecord*) {
    return 0;
}
