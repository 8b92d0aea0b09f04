// The log system of a DB2 layer connection: the session's list of log-file
// entries, its counters and storage limits, and the routines the log-file
// files share. Internal to the layer.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>

#include "dbcli.h"
#include "dblog.h"
#include "zeldata.h"

struct _DB_ConnectionRecord;

// One log file the session holds: open, closed but kept, or marked deleted.
struct DB_LogEntry {
    int32_t fd;
    _ZE_LogFile record;
    int32_t mode;        // 0 read, 1 truncate and write, 2 append, 3 create and write
    DB_CLI_DEF stmt;     // the insert, or the id-list query of a reader
    DB_CLI_DEF del_stmt; // the delete
    int32_t stmt_ready;  // stmt is prepared (and bound)
    int32_t del_ready;   // del_stmt is prepared (and bound)
    int32_t del_pending; // the buffer holds ids to delete
    int32_t reading;     // the reader's cursor is open
    int32_t ids[DB_LOG_BATCH];
    int32_t data_ids[DB_LOG_BATCH];
    db2cli::SQLLEN ind[DB_LOG_BATCH];
    db2cli::SQLLEN ind2[DB_LOG_BATCH];
    int32_t data_id_param; // the reader's bound data id
    int32_t del_param;     // the id the delete statement binds
    int32_t total;
    int32_t count;
    int32_t status;
    int32_t deleted;
    int32_t open;
    DB_LogEntry* next;
};

struct DB_LogSystem {
    int32_t started;
    int32_t session_tag;
    int32_t name_counter;
    int32_t next_fd;
    int32_t next_temp_id;
    DB_LogEntry* head;
    // Storage limits (from the server configuration) and their use.
    int32_t max_standalone;
    int32_t allow_session;
    int32_t hold_pool;
    int32_t standalone_in_use;
    int32_t session_in_use;
    int32_t session_pool;
    int32_t session_temp; // SESSION_TEMP_TABLE: the session's tables are temporary
    int32_t tables_exist; // the current user's catalogue, data table and sequence
    time_t last_empty_request;
    time_t last_empty_reclaim;
};

namespace db2log {

constexpr int kNotStarted = -44;
constexpr int kNoPermission = -44;
constexpr int kBadDescriptor = -45;
constexpr int kOpen = -46;
constexpr int kNotFound = -43;
constexpr int kExists = -252;
constexpr int kInUse = -253;
constexpr int kBadArgument = -66;
constexpr int kNullPointer = -65;
constexpr int kTableFailed = -288;
constexpr int kNoTable = -37;
constexpr int kDbms = -51;

// The connection's log system, made on first use (null without memory).
DB_LogSystem* sys(_DB_ConnectionRecord* conn);
// The started log system, or null.
DB_LogSystem* started(_DB_ConnectionRecord* conn);

// A parsed log-file name.
struct Name {
    WCHAR database[32];
    WCHAR owner[32];
    WCHAR name[160];
};
// The name parsed with the default owner (the current user when null): 0
// or -66.
int parseName(_DB_ConnectionRecord* conn, const WCHAR* text, const WCHAR* default_owner, Name* out);
// A plain identifier without a point (an owner or user named by a client).
bool plainName(_DB_ConnectionRecord* conn, const WCHAR* name);
// The caller is the owner or ZEL.
bool mayWrite(_DB_ConnectionRecord* conn, const WCHAR* owner);
bool sameName(const WCHAR* a, const WCHAR* b);
// The owner and bare name of a record's name.
int recordName(_DB_ConnectionRecord* conn, const _ZE_LogFile* record, Name* out);

// Names: the owner's catalogue, shared data table and the data table of a
// record.
std::u16string catalogueTable(_DB_ConnectionRecord* conn, const WCHAR* owner);
std::u16string sharedTable(_DB_ConnectionRecord* conn, const WCHAR* owner);
std::u16string dataTable(_DB_ConnectionRecord* conn, const _ZE_LogFile* record);
// Flag 0x10 without a pool table: no logfile_data_id column.
bool standaloneNoPool(const _ZE_LogFile* record);

// db_execute_ddlsql (second connection when second) with the log-file
// mapping: 100 -> -43, -25 -> -44, others unchanged.
int exec(_DB_ConnectionRecord* conn, const std::u16string& sql, int commit, bool second);
// The next id of the owner's sequence (>0), or a negative code.
int nextId(_DB_ConnectionRecord* conn, const WCHAR* owner, int32_t* id);
// Creates the current user's system tables when they are not known to
// exist: 0 or -288.
int ensureTables(_DB_ConnectionRecord* conn);
// Data tables of the session.
int createSessionTable(_DB_ConnectionRecord* conn);
int createStandaloneTable(_DB_ConnectionRecord* conn, int32_t* temp);
// Pool: a pool number (0: none) and its release.
int poolAcquire(_DB_ConnectionRecord* conn, int32_t* pool);
int poolRelease(_DB_ConnectionRecord* conn, int32_t pool);
// The catalogue's column_name column, added when missing.
int addColumnName(_DB_ConnectionRecord* conn, const WCHAR* owner);

// Catalogue rows (dblog_catalog.cpp): where may be null.
int queryCatalogue(_DB_ConnectionRecord* conn, const WCHAR* owner, const std::u16string& where,
                   bool first_only, bool all_columns, _ZE_LogFile** list, int32_t* count);
// The same with the bare name bound to the condition's marker.
int queryCatalogueBy(_DB_ConnectionRecord* conn, const WCHAR* owner, const std::u16string& where,
                     const WCHAR* bound_name, bool first_only, bool all_columns, _ZE_LogFile** list,
                     int32_t* count);
// The record of a name from the session list, else the catalogue: 0, -43.
int getByName(_DB_ConnectionRecord* conn, const Name& name, _ZE_LogFile* out);
// Registers the record in the owner's catalogue with a fresh id.
int registerRecord(_DB_ConnectionRecord* conn, _ZE_LogFile* record, const WCHAR* owner,
                   const WCHAR* bare);

// Entries (dblog_io.cpp).
DB_LogEntry* findOpen(_DB_ConnectionRecord* conn, LONG fd);
DB_LogEntry* findByName(_DB_ConnectionRecord* conn, const Name& name, bool deleted);
int writeBuffers(_DB_ConnectionRecord* conn, DB_LogEntry* entry);
int deleteRecord(_DB_ConnectionRecord* conn, const WCHAR* name);
int sessionEntries(_DB_ConnectionRecord* conn);

// Ids (dblog_ids.cpp).
int deleteByDataId(_DB_ConnectionRecord* conn, const _ZE_LogFile* record);
int truncate(_DB_ConnectionRecord* conn, _ZE_LogFile* record);
int prepareInsert(_DB_ConnectionRecord* conn, DB_LogEntry* entry);
int countRecord(_DB_ConnectionRecord* conn, const _ZE_LogFile* record, LONG* count);

// Free entry statements.
void freeEntry(DB_LogEntry* entry);

} // namespace db2log
