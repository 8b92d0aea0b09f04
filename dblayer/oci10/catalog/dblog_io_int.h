// What the log-file sources share: the connection's log system, its list of
// entries (open descriptors), parsed names and the statement texts.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "dbtext.h"
#include "zeldata.h"

struct _DB_ConnectionRecord;
struct ZE_REGINFO;

namespace dblog {

enum {
    ZE_LAYER_MISMATCH = -24,
    ZE_LOG_NOT_FOUND = -43,
    ZE_LOG_NOT_ACCESSIBLE = -44,
    ZE_LOG_BAD_DESCRIPTOR = -45,
    ZE_LOG_WRITER_EXISTS = -46,
    ZE_LAYER_EXISTS = -62,
    ZE_INDEX_NOEXIST = -64,
    kNameUnits = 160, // a log file's name without its owner
};

// One open descriptor of the connection.
// The statements a writing entry keeps while it is open (dblog_io.cpp).
struct LogEntryStatements;
void freeEntryStatements(LogEntryStatements* statements);

struct LogEntry {
    LogEntry() = default;
    LogEntry(const LogEntry&) = delete;
    LogEntry& operator=(const LogEntry&) = delete;
    ~LogEntry() { freeEntryStatements(statements); }
    int32_t number = 0;
    _ZE_LogFile record{};
    int32_t mode = 0; // 0 read, 1 overwrite, 2 append, 3 create
    bool open = false;
    bool available = false;
    std::vector<int32_t> pending; // adds, or deletes while delete_pending
    bool delete_pending = false;
    int32_t running = 0;
    int32_t last_error = 0;
    bool read_open = false;       // the ids of a reader were read
    std::vector<int32_t> fetched; // a reader's ids, in order
    size_t read_at = 0;
    // The entry's own insert and delete of ids (prepared on first use,
    // kept until the entry closes).
    LogEntryStatements* statements = nullptr;
    LogEntry* next = nullptr;
};

// The log system of a connection (the connection's log_system).
struct LogSystem {
    int32_t initialised = 0;
    int32_t session_tag = 0;
    int32_t name_counter = 0;
    int32_t entry_counter = 0;
    int32_t temp_id = 0;
    int32_t tables_checked = 0;
    LogEntry* head = nullptr;
    // Session, stand-alone and pool tables of the connection's own
    // temporary log files.
    int32_t standalone_in_use = 0; // stand-alone tables (or pool tables as such) held
    int32_t standalone_number = 0; // number of the last stand-alone table made
    int32_t session_in_use = 0;    // the session table (or its pool table) is in use
    int32_t session_pool_id = 0;   // pool table serving as the session table
    int64_t pool_retry_time = 0;   // last unsuccessful pool request
    int64_t orphan_check_time = 0; // last pool request that asked for the orphan check
};

// An owner (upper-cased unless it was quoted) and a name.
struct LogName {
    std::u16string owner;
    std::u16string name;
};

using dbtext::Arg;
using dbtext::F;

LogSystem* systemOf(_DB_ConnectionRecord* conn);
bool initialised(_DB_ConnectionRecord* conn);
std::u16string currentUser(_DB_ConnectionRecord* conn);
std::u16string upper(const std::u16string& s);
// A fixed text up to its terminator.
std::u16string fixed(const WCHAR* text, size_t units);
void put(WCHAR* out, size_t units, const std::u16string& s);
// Splits "owner.name" (or the other separators "|,:;! " and the backslash)
// with the default owner (the connection's user when empty): -66 when the
// name is missing, too long, or the owner is not one plain word.
int parseName(_DB_ConnectionRecord* conn, const WCHAR* name, const std::u16string& default_owner,
              LogName* out);
// The caller may change the owner's log files (its own user or the
// instance's owner).
bool mayWrite(_DB_ConnectionRecord* conn, const LogName& n);
bool sameOwner(const _ZE_LogFile& r, const std::u16string& owner);
std::u16string logfilesTable(const std::u16string& owner);
std::u16string dataTable(const std::u16string& owner);
std::u16string fullName(const LogName& n);
// ---- Data tables (dblog_io_tables.cpp) ------------------------------------------

// The table that holds a log file's ids: its own (stand-alone, session or
// pool) table qualified with its data owner, else its owner's shared table.
std::u16string dataTableOf(const _ZE_LogFile& r);
// The table has the column logfile_data_id (every table but a stand-alone
// table of its own).
bool hasDataId(const _ZE_LogFile& r);
// "SELECT zel_row_id FROM <table> [WHERE logfile_data_id = <id>]".
std::u16string idsOf(const _ZE_LogFile& r);
// "[<lead>logfile_data_id = <id>]": the data-id condition of the record's
// table, empty for a table without the column.
std::u16string dataIdTerm(const _ZE_LogFile& r, const char* lead);
// The engine id that names the connection's own tables.
int32_t engineId(_DB_ConnectionRecord* conn);
// Chooses where a new temporary log file of the connection's own user keeps
// its ids: a pool table, a stand-alone or the session table (flags and data
// table set in the record), or *shared when its owner's shared table.
int chooseDataTable(_DB_ConnectionRecord* conn, _ZE_LogFile* r, bool* shared);
// Empties the log file's own table (or its rows in the session table).
int emptyOwnData(_DB_ConnectionRecord* conn, const _ZE_LogFile& r);
// Session log files of the list that are not available (counted up to 2).
int sessionLogCount(_DB_ConnectionRecord* conn);
// Gives a pool table back to the pool.
int releasePoolTable(_DB_ConnectionRecord* conn, int32_t pool_id);
// Empties a pool table through the pool's package.
int truncatePoolTable(_DB_ConnectionRecord* conn, int32_t pool_id);
// Drops a table of the connection's own ("table not found" accepted).
int dropOwnTable(_DB_ConnectionRecord* conn, const std::u16string& table);
// Frees what an entry that leaves the list holds: its pool table when no
// other session log file uses it, or its stand-alone table's count.
int giveBackTables(_DB_ConnectionRecord* conn, const _ZE_LogFile& r, bool drop_standalone);
// Commits unless a user transaction is open.
int commitUnlessUser(_DB_ConnectionRecord* conn);
// A statement run once without binds: 0 or the engine code.
int runOnce(_DB_ConnectionRecord* conn, const std::u16string& sql);

// ---- The list of descriptors (dblog_io.cpp) ---------------------------------------

// The guard of every public function: the log system initialised (-44),
// the connection's errors cleared.
int enterLog(_DB_ConnectionRecord* conn);
// The open, unavailable entry of a descriptor, or null.
LogEntry* openEntry(_DB_ConnectionRecord* conn, LONG fdes);
// Writes the entry's pending adds, then its pending deletes.
int flushEntry(_DB_ConnectionRecord* conn, LogEntry* e);

// The storage clauses of the user's log-file tables, from the DBTUNE
// keyword "LOGFILE_<user>" (else LOGFILE_DEFAULTS); none when neither
// exists (nor the DBTUNE table). pool: the clauses of a data table shared
// by log files (LD_*), else those of a session or stand-alone table
// (SESSION_*); the log-file table's own clauses (LF_INDEXES, LF_STORAGE)
// in either case. A read error is the result.
struct LogStorage {
    std::u16string table, index, index2;
    std::u16string logfiles_indexes, logfiles_table;
    bool found = false;
};
int logStorage(_DB_ConnectionRecord* conn, const std::u16string& user, bool pool, LogStorage* out);

} // namespace dblog
