// Raster columns: the definition rows of RASTER_COLUMNS (written through the
// instance owner's package rastercolumns_util), the per-connection cache of
// definitions, the per-column tables (raster, band, auxiliary and block
// tables, tiles in BLOB or LONG RAW), the business table's column, index
// and trigger, access to a raster column, orphan rasters and the rasters of
// history tables.
//
// A raster column's value in its business table is an INTEGER raster id of
// its raster table ZEL_RAS_<n> (n the raster column id), in the schema of the
// business table's owner. Storage of the DBMS's own raster type (kind 2) is
// not served by this layer: creating it answers -83.
//
// The DB_ functions return 0 or a negative engine code; a DBMS failure is
// -51 with the DBMS code and text in the connection's extended error.
#pragma once

#include "zeldb_raster.h"

#include <cstdint>

#include "dbraster.h"
#include "zelrecdefs.h"
#include "zeltypes.h"

struct _DB_ConnectionRecord;
struct _DB_StreamRecord;
struct ZE_REGINFO;
struct _ZE_LogFile;
struct _DB_StateSelect;
struct _DB_ListSubquery;
struct DB_SDA_DEF;

// ---- Definitions --------------------------------------------------------------------------

// Sets the definition's table name.
int DB_sp_rastercolumn_def_rename(_DB_ConnectionRecord* conn, LONG rastercolumn_id,
                                  const WCHAR* table);

// ---- Storage ------------------------------------------------------------------------------

// The business table's trigger RASTER_LAYER_<n>: made, or dropped (a
// missing trigger counts as dropped).
int DB_rastercolumn_create_user_trigger(_DB_ConnectionRecord* conn, const ZE_RASCOLINFO* rascol);
// A raster column of a view: views named after its id over the tables of
// its base raster column, each with the business table's grants; dropped.
int DB_rastercolumn_create_views(_DB_ConnectionRecord* conn, const ZE_RASCOLINFO* rascol);

// ---- Access -------------------------------------------------------------------------------

int db_rastercolumn_revoke_access(_DB_ConnectionRecord* conn, const ZE_RASCOLINFO* rascol,
                                  LONG privileges, const WCHAR* grantee, LONG held);
// The user's access to the raster column (the record's privileges): 30 for
// the owner, else what he may do with both the business and the block
// table. 0 when it holds SELECT, else -25.
int db_rastercolumn_get_access(_DB_ConnectionRecord* conn, const WCHAR* user,
                               ZE_RASCOLINFO* rascol);

// ---- Orphan rasters ------------------------------------------------------------------------

// Deletes the rasters no row refers to any more, each with its bands and
// tiles and committed on its own: mode 0 those the business table's trigger
// marked, another mode those neither the business table nor (for a
// multiversioned table) its adds table refers to.
int db_rastercolumn_delete_orphan_rasters(_DB_ConnectionRecord* conn,
                                          const ZE_REGINFO* registration,
                                          const ZE_RASCOLINFO* rascol, LONG mode);
// The same among the raster ids of a deleted-raster log file, committed
// when asked (outside a user transaction).
int db_rastercolumn_delete_orphan_rasters_by_log(_DB_ConnectionRecord* conn,
                                                 const ZE_REGINFO* registration,
                                                 const ZE_RASCOLINFO* rascol,
                                                 const _ZE_LogFile* log, LONG commit);
// A new closed log file (target the table, delete mode) of candidate raster
// ids for that removal: the raster column's values of the rows of table
// written in state_id whose row id is in the log file rows; of the rows of
// table in the listed states; or of the business rows deleted in the
// listed states with the adds rows of the listed states. On a failure the
// log file is deleted again and the first failure returned.
int db_raster_create_deleted_logfile(_DB_ConnectionRecord* conn, const ZE_REGINFO* registration,
                                     const WCHAR* table, const _ZE_LogFile* rows, int64_t state_id,
                                     _ZE_LogFile* out);
int db_raster_create_deleted_logfile_by_state(_DB_ConnectionRecord* conn,
                                              const ZE_REGINFO* registration, const WCHAR* table,
                                              const WCHAR* states, _ZE_LogFile* out);
int db_raster_create_deleted_logfile_by_query(_DB_ConnectionRecord* conn,
                                              const ZE_REGINFO* registration, const WCHAR* adds,
                                              const WCHAR* deletes, const WCHAR* delete_states,
                                              const WCHAR* add_states, _ZE_LogFile* out);
// Deletes the raster of the registered table's raster column when no row
// of the business table nor (multiversioned) of its adds table refers to
// it any more: 0 (also when it is still used or gone), or the failure.
int db_rastercolumn_delete_raster_if_unused(_DB_ConnectionRecord* conn,
                                            const ZE_REGINFO* registration, LONG raster_id);
// The end of a state operation that made a deleted-raster log file: when
// its rows went (rows_gone), the rasters of the log that no row uses any
// more are deleted (each committed); the log file is deleted. Returns rc
// when it is a failure (the connection's error kept), else the first
// failure of the clean-up.
int db_rastercolumn_finish_deleted_logfile(_DB_ConnectionRecord* conn,
                                           const ZE_REGINFO* registration, _ZE_LogFile* log,
                                           bool rows_gone, int rc);
// The deleted-raster log file of one state operation: deleted when the
// operation ends, the rasters of its ids that no row uses any more deleted
// first when the operation went through (finish).
struct DB_RasterDeletedLog {
    _DB_ConnectionRecord* conn;
    _ZE_LogFile* log;
    bool live = false;
    explicit DB_RasterDeletedLog(_DB_ConnectionRecord* c);
    ~DB_RasterDeletedLog();
    DB_RasterDeletedLog(const DB_RasterDeletedLog&) = delete;
    DB_RasterDeletedLog& operator=(const DB_RasterDeletedLog&) = delete;
    // rc: the operation's result (kept when a failure).
    int finish(const ZE_REGINFO* registration, int rc);
};
// *used = 1 when more than one row of the business and adds tables refers
// to the raster. With prepare the statement is prepared in sda (the
// caller frees it), later calls reuse it.
int db_is_raster_multiply_used(_DB_StreamRecord* stream, const WCHAR* business, const WCHAR* adds,
                               const WCHAR* rowid_column, const WCHAR* column, LONG raster_id,
                               LONG prepare, DB_SDA_DEF* sda, LONG* used);

// ---- The definition cache ---------------------------------------------------------------

// The time of the last raster column change as the server knows it; the
// current time in seconds without a server.
int32_t db_rastercolumn_get_TLM(_DB_ConnectionRecord* conn);
// The heads of the connection's cache list and of its spare nodes.
struct DB_RascolCacheNode;
DB_RascolCacheNode** db_get_rastercolumn_cache_handle(_DB_ConnectionRecord* conn);
DB_RascolCacheNode** db_get_rastercolumn_free_handle(_DB_ConnectionRecord* conn);
// Adds a copy of the record with the stamp: 0 or -12.
int db_rastercolumn_cache_add(_DB_ConnectionRecord* conn, const ZE_RASCOLINFO* rascol,
                              int32_t stamp);
// A cached definition by id (id above 0) or by database, owner, table and
// column (null column: the table's first): 0 with the record filled, -1
// when none is cached or it is stale. *stamp receives the current stamp.
int db_rastercolumn_cache_check(_DB_ConnectionRecord* conn, LONG rastercolumn_id,
                                const WCHAR* database, const WCHAR* owner, const WCHAR* table,
                                const WCHAR* column, ZE_RASCOLINFO* rascol, int32_t* stamp);
// Frees every entry.
void db_rastercolumn_cache_free(_DB_ConnectionRecord* conn);

// ---- The operation object ------------------------------------------------------------------

// One raster column operation of one call, built on the caller's stack with
// the connection and, for most operations, the raster column record (not
// owned). Each operation returns 0 or a negative engine code; a failed
// statement gives -51 and keeps its DBMS error (statementFailed()), which the
// DB_ entry points record on the connection and print with their name.
class RasterColumnOperation {
  public:
    static const char* const TriggerNamePrefix; // "RASTER_LAYER"
    static constexpr int RowsPerFetch = 100;    // rows per fetch of the definition list

    RasterColumnOperation(_DB_ConnectionRecord* conn, const ZE_RASCOLINFO* rascol);
    virtual ~RasterColumnOperation();
    RasterColumnOperation(const RasterColumnOperation&) = delete;
    RasterColumnOperation& operator=(const RasterColumnOperation&) = delete;

    // Storage.
    int verifyTable(ZE_RASCOLINFO* rascol);
    int setPrivileges(bool grant);
    int createMetadataTables();
    int dropMetadataTables();
    int createViews();
    int dropViews();
    int alterTable(const ZE_REGINFO* registration);
    int createTrigger();
    int dropTrigger(LONG rastercolumn_id);
    int setNull(const ZE_REGINFO* registration);
    int truncate(const ZE_REGINFO* registration);

    // Definitions.
    int insertDef();
    int deleteDef(LONG rastercolumn_id);
    int updateDef();
    int renameDef(LONG rastercolumn_id, const WCHAR* table);
    int getDef(LONG rastercolumn_id, ZE_RASCOLINFO* rascol);
    int getDef(const WCHAR* table, const WCHAR* column, ZE_RASCOLINFO* rascol);
    int getDefArray(ZE_RASCOLINFO** list, LONG* count);

    // The rasters of rows copied into a history table: from the rows of the
    // selection (a table expression binding :source_state_id and
    // :source_lineage_name), or, on later runs, those of the subquery (with
    // its own FROM, binding :start_id1 .. :lineage_name2) not yet copied.
    // Record their own failures on the connection.
    int createHistory(const ZE_REGINFO* source, const ZE_REGINFO* history, const WCHAR* selection,
                      const _DB_StateSelect* state_select);
    int updateHistory(const ZE_REGINFO* source, const ZE_REGINFO* history, const WCHAR* subquery,
                      const _DB_ListSubquery* list);

    // The DBMS error of the statement that failed, when one did.
    bool statementFailed() const { return statement_failed_; }
    int32_t statementCode() const { return statement_code_; }
    const WCHAR* statementMessage() const { return statement_message_; }

    // Internal: the statement runner records a failure here.
    int noteStatementFailure(int32_t code, const WCHAR* message);

  private:
    _DB_ConnectionRecord* conn_;
    const ZE_RASCOLINFO* rascol_;
    bool statement_failed_ = false;
    int32_t statement_code_ = 0;
    WCHAR statement_message_[512] = {0};
};
