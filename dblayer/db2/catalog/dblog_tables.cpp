// The log-file tables of an owner (catalogue, shared data table, id
// sequence), the session's own data tables, the instance's pool of data
// tables with its procedures and its size, the access of other users, and
// the small statement routines of the log-file code.
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <set>
#include <vector>

#include "dbcli.h"
#include "dbconn.h"
#include "dbconnect.h"
#include "dbdbtune.h"
#include "dberror.h"
#include "dblog_int.h"
#include "dbname.h"
#include "dbspmsg.h"
#include "dbsystab_util.h"
#include "dbtable_io.h"
#include "zelerrlog.h"
#include "zelwstr.h"

using db2sys::logDbmsError;
using db2sys::logf;
using db2sys::sqlf;
using namespace db2cli;

namespace db2log {

namespace {

// Serves two purposes: the user that mayWrite accepts for every owner, and the owner whose DBTUNE
// record supplies the storage clauses of the pool tables.
const WCHAR kZel[] = u"ZEL";

// Data-table kinds.
enum Kind { kShared = 0, kPool = 1, kSession = 2, kStandalone = 3 };

const WCHAR* dbOrEmpty(_DB_ConnectionRecord* conn) {
    return conn->current_database;
}

// The DBTUNE record of "LOGFILE_<owner>"; an unreadable one gives the
// defaults (no storage clauses).
void readConfig(_DB_ConnectionRecord* conn, const WCHAR* owner, DB_LogfileStorageConfig* cfg) {
    // Cleared first because the caller's structure is an uninitialised local, and a zero first
    // unit is how callers recognise an absent clause, as with lf_storage in the catalogue's
    // creation.
    std::memset(cfg, 0, sizeof *cfg);
    const std::u16string keyword = sqlf("LOGFILE_%U", owner);
    // A failed read may have filled part of the record, so it is cleared again and no half-read
    // clause ends up in a CREATE statement.
    if (db_read_logfile_config(conn, cfg, keyword.c_str()) != 0)
        std::memset(cfg, 0, sizeof *cfg);
}

// Creates a data table of a kind on the second connection: 0 or -288.
int createDataTable(_DB_ConnectionRecord* conn, const DB_LogfileStorageConfig& cfg, Kind kind,
                    int32_t pool) {
    // The switch settles everything that differs between kinds: the table name, the prefix of the
    // constraint and index names, the storage clauses and the grant. The SQL after it is common
    // except for one column and one index.
    WCHAR table[DB_NAME_OUT_UNITS];
    std::u16string prefix;
    const WCHAR *storage = cfg.ld_storage, *index1 = cfg.ld_index_data_id,
                *index2 = cfg.ld_index_rowid;
    // Stays null for session and standalone tables, which skips the GRANT; these kinds belong to
    // the session that makes them.
    const char* grant = nullptr;
    const int sid = static_cast<int>(conn->server_id);
    switch (kind) {
    case kShared:
        // The shared table is readable by everybody but writable through PUBLIC by nobody. Its
        // prefix yields zel_ldata_ixpk, zel_ldata_ix1 and zel_ldata_ix2.
        db_make_logfile_data_table_name(conn, nullptr, dbOrEmpty(conn), conn->current_user, table);
        prefix = u"zel_ldata_ix";
        grant = "SELECT";
        break;
    case kPool:
        // Pool tables are lent from session to session, whoever the user is, so PUBLIC gets write
        // rights as well. Pool number 7 gives the prefix zel_lp_7_ and so the index names
        // zel_lp_7_1 and zel_lp_7_2.
        db_make_logpool_table_name(conn, pool, table);
        prefix = sqlf("zel_lp_%d_", static_cast<int>(pool));
        grant = "SELECT,INSERT,UPDATE,DELETE";
        break;
    case kSession:
        db_make_logfile_session_table_name(conn, dbOrEmpty(conn), conn->current_user, nullptr,
                                           table);
        prefix = sqlf("zel_sn_%d_", sid);
        storage = cfg.session_storage;
        index1 = index2 = cfg.session_index;
        break;
    case kStandalone:
        db_make_logfile_standalone_table_name(conn, dbOrEmpty(conn), conn->current_user, nullptr,
                                              table);
        // Relies on createStandaloneTable having raised the count first. Server id 41 with count 3
        // gives zel_sa_41_3_pk and zel_sa_41_3_2, so a second standalone log of the same session
        // does not collide with the first.
        prefix = sqlf("zel_sa_%d_%d_", sid, static_cast<int>(conn->standalone_log_count));
        storage = cfg.session_storage;
        // Only index2 is replaced, since the first index is not created for this kind.
        index2 = cfg.session_index;
        break;
    }
    // A standalone table has no logfile_data_id column, while the other kinds carry it so that
    // rows of different logs can be told apart within one table. The text is left open here; the
    // primary key, the closing bracket and the storage clause are appended next.
    std::u16string sql =
        kind == kStandalone
            ? sqlf("%U %U (  rowid           INTEGER NOT NULL GENERATED ALWAYS AS IDENTITY "
                   "(START WITH 1, INCREMENT BY 1, CACHE 25),  zel_row_id      INTEGER NOT NULL",
                   u"CREATE TABLE", table)
            : sqlf("%U %U (  rowid           INTEGER NOT NULL GENERATED ALWAYS AS IDENTITY "
                   "(START WITH 1, INCREMENT BY 1, CACHE 25),  logfile_data_id INTEGER NOT "
                   "NULL,  zel_row_id      INTEGER NOT NULL",
                   u"CREATE TABLE", table);
    sql += sqlf("%U, CONSTRAINT %Upk PRIMARY KEY (rowid)", u"", prefix.c_str());
    sql += sqlf("%U) %U", u"", storage);

    // From here to the switch back there must be no early return: a failure is kept in result,
    // because leaving the function would leave the connection record pointing at the second
    // connection for the code that follows.
    db_use_second_connection(conn);
    int result = 0;
    int rc = db_execute_ddlsql(conn, sql.c_str(), 1, 1);
    // Code -62 counts as success, so a run that stopped after creating the table can be repeated
    // and still reaches the indexes and the grant.
    if (rc != 0 && rc != -62) {
        logf(conn, "Unable to create the %U table, error = %d.\n", table, rc);
        logDbmsError(conn);
        result = kTableFailed;
    }
    // Index 1 serves lookups by log and row, index 2 lookups by row id alone. The loop is skipped
    // if the table failed and ends at the first index that fails.
    for (int i = 1; result == 0 && i <= 2; ++i) {
        // Index 1 starts with logfile_data_id, a column that standalone tables lack, so creating
        // it there would fail.
        if (i == 1 && kind == kStandalone)
            continue;
        const std::u16string index = sqlf("%U.%U%d", conn->current_user, prefix.c_str(), i);
        const std::u16string ddl =
            i == 1 ? sqlf("CREATE INDEX %U ON %U (logfile_data_id,zel_row_id) %U", index.c_str(),
                          table, index1)
                   : sqlf("CREATE INDEX %U ON %U (zel_row_id) %U", index.c_str(), table, index2);
        rc = db_execute_ddlsql(conn, ddl.c_str(), 1, 1);
        if (rc != 0 && rc != -63 && rc != -62) {
            logf(conn, "Unable to create the %U index, error = %d.\n", index.c_str(), rc);
            logDbmsError(conn);
            result = kTableFailed;
        }
    }
    if (result == 0 && grant != nullptr) {
        // A failed grant is logged but leaves result at 0: the table is usable by its owner. This
        // differs from DB_log_system_tables_create, where failed grants on the catalogue and the
        // sequence end the creation.
        rc = db_execute_ddlsql(conn, sqlf("GRANT %s ON %U TO PUBLIC", grant, table).c_str(), 1, 1);
        if (rc != 0 && rc != -62) {
            logf(conn, "Unable to GRANT %s ON %U TO PUBLIC, error = %d.\n", grant, table, rc);
            logDbmsError(conn);
        }
    }
    db_use_main_connection(conn);
    return result;
}

// The three objects of the current user answer a prepare: 0, else -37.
int systemTablesTest(_DB_ConnectionRecord* conn) {
    // The statements are prepared and not executed. That matters for the sequence: Db2 rejects
    // PREVVAL at run time in a session that has not yet drawn a NEXTVAL, though the sequence
    // exists.
    const std::u16string texts[] = {
        sqlf("SELECT logfile_data_id FROM %U ", catalogueTable(conn, conn->current_user).c_str()),
        sqlf("SELECT logfile_data_id FROM %U ", sharedTable(conn, conn->current_user).c_str()),
        sqlf("SELECT PREVVAL FOR %U.zel_logfile_lid_gen FROM SYSIBM.SYSDUMMY1",
             conn->current_user)};
    for (const std::u16string& text : texts) {
        DB_CLI_DEF def;
        db_cli_init2(conn, &def);
        int rc = db_cli_prepare_stmt(&def, text.c_str());
        db_cli_free(&def);
        if (rc != 0) {
            // Each probe ends its own transaction on the second connection, by rollback or commit,
            // so no probe leaves one open. The first miss settles the answer, and ensureTables
            // then creates whatever is lacking.
            db_rollback_ddlsql2(conn);
            return kNoTable;
        }
        db_commit_ddlsql2(conn);
    }
    return 0;
}

// "call ZEL.<procedure> (...)" with integer inputs, optional pool number
// output, then the status pair. 0 or the failure's code.
int poolCall(_DB_ConnectionRecord* conn, const char* procedure, int32_t* ins, int n_ins,
             int32_t* pool_out) {
    WCHAR name[DB_NAME_OUT_UNITS];
    db_make_proc_name(conn, procedure, nullptr, name);
    // The number of markers depends on pool_out and not on n_ins, so the two must agree: two
    // inputs, the output and the status pair make five, one input and the status pair make three.
    const std::u16string text =
        pool_out != nullptr ? sqlf("call %U (?,?,?,?,?)", name) : sqlf("call %U (?,?,?)", name);
    DB_CLI_DEF def;
    db_cli_init2(conn, &def);
    DB_SpMessage msg;
    // Room for two inputs; a procedure with more needs a larger array. The indicators and the
    // buffers must outlive the execution, because binding stores only their addresses.
    SQLLEN in_ind[2] = {0, 0}, out_ind = 0;
    // Parameters are bound by position, so the order of the binds is the order of the procedure's
    // parameters. Every step is skipped once rc is nonzero, and the first error is the one
    // returned.
    int rc = db_cli_prepare_stmt(&def, text.c_str());
    for (int i = 0; rc == 0 && i < n_ins; ++i)
        rc = db_cli_bind_by_pos(&def, SQL_C_SLONG, SQL_INTEGER, 0, &ins[i], 0, &in_ind[i]);
    if (rc == 0 && pool_out != nullptr)
        rc = db_cli_bind_output_by_pos(&def, SQL_C_SLONG, SQL_INTEGER, 0, pool_out, 0, &out_ind);
    rc = db_sp_bind_message(&def, rc, &msg);
    if (rc == 0)
        rc = db_cli_execute_stmt(&def, 1);
    // The call itself failed. The error is copied from the statement handle into the connection
    // record before the handle is freed.
    if (rc != 0) {
        db_cli_set_xerr(conn, &def);
        db_rollback_ddlsql2(conn);
        db_cli_free(&def);
        return rc;
    }
    // Here the call ran but the procedure reported a failure through its status pair. Its work is
    // rolled back, and the caller sees kDbms with the procedure's code and text in the error
    // record.
    if (msg.failed()) {
        db_rollback_ddlsql2(conn);
        db_cli_set_sp_xerr(conn, &def, msg.code, msg.textOr(u""), name);
        db_cli_free(&def);
        return kDbms;
    }
    db_cli_free(&def);
    // A NULL output leaves the bound integer unwritten, so it is set to 0, which poolAcquire reads
    // as no table available.
    if (pool_out != nullptr && out_ind == SQL_NULL_DATA)
        *pool_out = 0;
    // The commit makes the reservation or release of a pool table lasting; if it fails, the call
    // counts as failed even though the procedure succeeded.
    return db_commit_ddlsql2(conn) == 0 ? 0 : kDbms;
}

// The integer of a one-row query on the main connection, committed.
int countOf(_DB_ConnectionRecord* conn, const std::u16string& sql, int32_t* value) {
    DB_CLI_DEF def;
    db_cli_init(conn, &def);
    SQLLEN ind = 0;
    *value = 0;
    int rc = db_cli_prepare_stmt(&def, sql.c_str());
    if (rc == 0)
        rc = db_cli_define_by_pos(&def, SQL_C_SLONG, value, 0, &ind);
    if (rc == 0)
        rc = db_cli_execute_fetch(&def);
    // An empty result is not an error here and counts as 0.
    if (rc == DB_CLI_END_OF_ROWS) {
        *value = 0;
        rc = 0;
    }
    if (rc != 0)
        db_cli_set_xerr(conn, &def);
    db_cli_free(&def);
    if (rc != 0) {
        db_rollback_ddlsql(conn);
        return rc;
    }
    // Even a plain read is committed, so that no transaction and its locks stay open on the main
    // connection between the steps of a pool resize.
    return db_commit_ddlsql(conn) == 0 ? 0 : kDbms;
}

bool isZel(const WCHAR* user) {
    return ZES_wstrcasecmp(user, kZel) == 0;
}

} // namespace

DB_LogSystem* sys(_DB_ConnectionRecord* conn) {
    if (conn == nullptr)
        return nullptr;
    // Allocated on first use and kept in the connection record, so later calls share one state.
    // The zero fill matters: tables_exist, started and the time stamps of the pool requests all
    // begin as not set.
    if (conn->log_system == nullptr)
        conn->log_system = static_cast<DB_LogSystem*>(std::calloc(1, sizeof(DB_LogSystem)));
    return conn->log_system;
}

// Unlike sys, this does not allocate: it gives the state only once logging has been started, and
// null otherwise, which grantOrRevoke turns into kNotStarted.
DB_LogSystem* started(_DB_ConnectionRecord* conn) {
    return conn != nullptr && conn->log_system != nullptr && conn->log_system->started
               ? conn->log_system
               : nullptr;
}

// Splits a log-file name into database, owner and name. Returns 0 or kBadArgument; after a failure
// the contents of out must not be used, as it may have been filled before a part was rejected.
int parseName(_DB_ConnectionRecord* conn, const WCHAR* text, const WCHAR* default_owner,
              Name* out) {
    if (text == nullptr || out == nullptr)
        return kBadArgument;
    std::u16string work(text);
    // The preferred separator becomes a point.
    size_t at = work.rfind(u'\\');
    // Only one separator is replaced, the last occurrence of the first kind found, in the order
    // backslash, bar, comma, semicolon, exclamation mark, blank. OWNER|LOG1 becomes OWNER.LOG1,
    // and in A\B|C only the backslash changes.
    if (at == std::u16string::npos)
        at = work.rfind(u'|');
    for (WCHAR c : {u',', u';', u'!', u' '})
        if (at == std::u16string::npos)
            at = work.rfind(c);
    if (at != std::u16string::npos)
        work[at] = u'.';
    std::memset(out, 0, sizeof *out);
    if (db_parse_table_name(conn, work.c_str(),
                            default_owner != nullptr ? default_owner : conn->current_user,
                            out->database, out->owner, out->name) != 0)
        return kBadArgument;
    // The parts become names in statements: plain identifiers only.
    for (const WCHAR* part : {out->database, out->owner, out->name})
        if (DB_check_identifier(conn, part) != 0)
            return kBadArgument;
    return 0;
}

// For names that must stand alone as one identifier: the extra test for a point rejects a
// qualified name such as OWNER.LOG1, which would change the meaning of a GRANT.
bool plainName(_DB_ConnectionRecord* conn, const WCHAR* name) {
    return name != nullptr && name[0] != 0 && DB_check_identifier(conn, name) == 0 &&
           ZES_wstrchr(name, u'.') == nullptr;
}

// A user may change the log tables of their own schema, and the ZEL user those of any. The
// comparison ignores case, so the owner need not be uppercased first.
bool mayWrite(_DB_ConnectionRecord* conn, const WCHAR* owner) {
    return ZES_wstrcasecmp(owner, conn->current_user) == 0 || isZel(conn->current_user);
}

bool sameName(const WCHAR* a, const WCHAR* b) {
    return ZES_wstrcasecmp(a, b) == 0;
}

// With no default owner given, an unqualified name in the record is taken to belong to the current
// user.
int recordName(_DB_ConnectionRecord* conn, const _ZE_LogFile* record, Name* out) {
    return parseName(conn, record->logfile_name, nullptr, out);
}

std::u16string catalogueTable(_DB_ConnectionRecord* conn, const WCHAR* owner) {
    WCHAR out[DB_NAME_OUT_UNITS];
    db_make_zel_logfiles_table_name(conn, conn->current_database, owner, out);
    return out;
}

std::u16string sharedTable(_DB_ConnectionRecord* conn, const WCHAR* owner) {
    WCHAR out[DB_NAME_OUT_UNITS];
    db_make_logfile_data_table_name(conn, nullptr, conn->current_database, owner, out);
    return out;
}

// Uses the table stored in the record if a storage bit is set and a table name is present;
// otherwise the log lives in the shared table of the owner in its name. A name that cannot be
// parsed falls back to the current user's shared table, so callers get no error.
std::u16string dataTable(_DB_ConnectionRecord* conn, const _ZE_LogFile* record) {
    WCHAR out[DB_NAME_OUT_UNITS];
    if ((record->flags & DB_LOG_STORAGE_BITS) != 0 && record->logfile_data_table[0] != 0) {
        db_make_logfile_data_table_name(conn, record, nullptr, nullptr, out);
        return out;
    }
    Name n;
    if (recordName(conn, record, &n) != 0)
        return sharedTable(conn, conn->current_user);
    return sharedTable(conn, n.owner);
}

// Pool numbers start at 1, so 0 or less means that the standalone log has a table of its own
// rather than a borrowed one.
bool standaloneNoPool(const _ZE_LogFile* record) {
    return (record->flags & DB_LOG_FLAG_STANDALONE) != 0 && record->logfile_pool_id <= 0;
}

// Runs one statement on the chosen connection and maps two results to this module's codes: no rows
// affected becomes kNotFound and -25 becomes kNoPermission. Other codes pass through, so callers
// still test for values such as -62.
int exec(_DB_ConnectionRecord* conn, const std::u16string& sql, int commit, bool second) {
    const int mode = commit ? 1 : 2;
    int rc = second ? db_execute_ddlsql2(conn, sql.c_str(), 1, mode)
                    : db_execute_ddlsql(conn, sql.c_str(), 1, mode);
    if (rc == DB_CLI_NO_ROWS)
        return kNotFound;
    if (rc == -25)
        return kNoPermission;
    return rc;
}

// Draws the next data id from the owner's sequence on the second connection, apart from the
// caller's work on the main one. Sequence values are not given back on rollback, so gaps in the
// ids are normal and code must not expect them to be consecutive.
int nextId(_DB_ConnectionRecord* conn, const WCHAR* owner, int32_t* id) {
    *id = 0;
    const std::u16string text =
        sqlf("SELECT NEXTVAL FOR %U.zel_logfile_lid_gen FROM SYSIBM.SYSDUMMY1", owner);
    DB_CLI_DEF def;
    db_cli_init2(conn, &def);
    SQLLEN ind = 0;
    int rc = db_cli_prepare_stmt(&def, text.c_str());
    if (rc == 0)
        rc = db_cli_define_by_pos(&def, SQL_C_SLONG, id, 0, &ind);
    if (rc == 0) {
        rc = db_cli_execute_fetch(&def);
        if (rc == DB_CLI_END_OF_ROWS) {
            *id = 0;
            rc = 0;
        }
    }
    if (rc != 0) {
        db_cli_set_xerr(conn, &def);
        db_cli_free(&def);
        db_rollback_ddlsql2(conn);
        return db_cli_current_error(&def, "42704") || db_cli_current_error(&def, "42P01") ||
                       db_cli_current_error(&def, "42S02")
                   ? kNoTable
                   : rc;
    }
    db_cli_free(&def);
    return db_commit_ddlsql2(conn) == 0 ? 0 : kDbms;
}

// Makes sure the current user's log tables exist, cheapest check first: the flag in the session
// state, then the prepare test, then creation. After one success, later calls on the connection do
// not touch the database.
int ensureTables(_DB_ConnectionRecord* conn) {
    DB_LogSystem* s = sys(conn);
    if (s == nullptr)
        return -12;
    if (s->tables_exist)
        return 0;
    if (systemTablesTest(conn) == 0) {
        s->tables_exist = 1;
        return 0;
    }
    return DB_log_system_tables_create(conn);
}

int createSessionTable(_DB_ConnectionRecord* conn) {
    DB_LogfileStorageConfig cfg;
    readConfig(conn, conn->current_user, &cfg);
    DB_LogSystem* s = sys(conn);
    // Only the exact text 1 turns the option on; an empty value or 10 leaves it off. The flag is
    // stored before the creation and keeps its value if that fails.
    s->session_temp = cfg.session_temp_table[0] == u'1' && cfg.session_temp_table[1] == 0;
    return createDataTable(conn, cfg, kSession, 0) == 0 ? 0 : kTableFailed;
}

int createStandaloneTable(_DB_ConnectionRecord* conn, int32_t* temp) {
    DB_LogfileStorageConfig cfg;
    readConfig(conn, conn->current_user, &cfg);
    // Must precede createDataTable, which builds the constraint and index names from this count.
    // It is not lowered on failure, so a retry uses fresh names.
    ++conn->standalone_log_count;
    *temp = cfg.session_temp_table[0] == u'1' && cfg.session_temp_table[1] == 0;
    sys(conn)->session_temp = *temp;
    return createDataTable(conn, cfg, kStandalone, 0) == 0 ? 0 : kTableFailed;
}

// Asks the pool for a table. Finding none is not an error: the result is 0 with *pool at 0. The
// two time stamps in the session state limit how often an empty pool is asked.
int poolAcquire(_DB_ConnectionRecord* conn, int32_t* pool) {
    DB_LogSystem* s = sys(conn);
    *pool = 0;
    const time_t now = std::time(nullptr);
    // After an empty answer the database is left alone for ten seconds. With an empty answer at
    // 1000, a call at 1005 returns at once and a call at 1010 asks again.
    if (s->last_empty_request != 0 && now - s->last_empty_request < 10)
        return 0;
    // The second input is 1 on the first request and again once more than 300 seconds have passed
    // since an empty answer to such a request, else 0. With the stamp at 1000, a call at 1300
    // still sends 0 and one at 1301 sends 1.
    int32_t ins[2] = {conn->server_id,
                      s->last_empty_reclaim == 0 || now - s->last_empty_reclaim > 300 ? 1 : 0};
    int32_t got = 0;
    // A pool that cannot be asked gives no table: the caller uses its own.
    if (poolCall(conn, "zel_log_pool_getid", ins, 2, &got) != 0) {
        ZES_print_zelerr(conn->error_log, 0, "No logfile pool table (%d).\n",
                         static_cast<int>(conn->xerr.ext_error));
        // The failure has been logged, and the caller goes on without a pool table, so the error
        // record is cleared lest it be taken for the error of a later step.
        DB_instance_clear_xerr(conn);
        got = 0;
    }
    if (got <= 0) {
        // Set for failures too, because they arrive here with got at 0; a pool that cannot be
        // reached is therefore not retried by every new log.
        s->last_empty_request = now;
        if (ins[1] == 1)
            s->last_empty_reclaim = now;
        return 0;
    }
    *pool = got;
    return 0;
}

int poolRelease(_DB_ConnectionRecord* conn, int32_t pool) {
    int32_t in = pool;
    return poolCall(conn, "zel_log_pool_rlsid", &in, 1, nullptr);
}

// For a catalogue that lacks the column; DB_log_system_tables_create already includes it. The
// width of 32 matches that statement, and the two should be changed together.
int addColumnName(_DB_ConnectionRecord* conn, const WCHAR* owner) {
    return db_execute_ddlsql(
        conn,
        sqlf("ALTER TABLE %U ADD column_name VARCHAR(%d)", catalogueTable(conn, owner).c_str(), 32)
            .c_str(),
        1, 1);
}

} // namespace db2log

using namespace db2log;

int DB_log_system_tables_exist(_DB_ConnectionRecord*) {
    return 0;
}

// Creates, in order, the catalogue, the shared data table and the id sequence with their grants.
// Each CREATE accepts -62, so after a failure halfway the call can be repeated and continues past
// what exists. Failures are logged where they occur, and the result is kTableFailed.
int DB_log_system_tables_create(_DB_ConnectionRecord* conn) {
    if (conn == nullptr)
        return kNullPointer;
    DB_LogfileStorageConfig cfg;
    readConfig(conn, conn->current_user, &cfg);
    const std::u16string catalogue = catalogueTable(conn, conn->current_user);
    const WCHAR* owner = conn->current_user;
    // The constraints carry the owner's name: for owner OWN they are OWNsl1, OWNsl2 and OWNsl3.
    // The two UNIQUE ones make the database itself refuse a second log of the same name, or two
    // logs with the same data id, whose rows would mix in the shared table.
    std::u16string ddl =
        sqlf("CREATE TABLE %U (  logfile_name    VARCHAR(64) NOT NULL,  logfile_id      INTEGER "
             "NOT NULL GENERATED BY DEFAULT AS IDENTITY,  logfile_data_id INTEGER NOT NULL,  "
             "registration_id INTEGER NOT NULL,  flags           INTEGER NOT NULL,  session_tag  "
             "   INTEGER NOT NULL,  logfile_data_db    VARCHAR(32),  logfile_data_owner "
             "VARCHAR(32),  logfile_data_table VARCHAR(256),  column_name        VARCHAR(32),  "
             "CONSTRAINT %Usl1 PRIMARY KEY (logfile_id),  CONSTRAINT %Usl2 UNIQUE (logfile_name),  "
             "CONSTRAINT %Usl3 UNIQUE (logfile_data_id)) ",
             catalogue.c_str(), owner, owner, owner);
    if (cfg.lf_storage[0] != 0)
        ddl += cfg.lf_storage;
    int rc = db_execute_ddlsql(conn, ddl.c_str(), 1, 1);
    if (rc != 0 && rc != -62) {
        logf(conn, "Unable to create the %U table, error = %d.\n", catalogue.c_str(), rc);
        logDbmsError(conn);
        return kTableFailed;
    }
    rc = db_execute_ddlsql(conn, sqlf("GRANT SELECT ON %U TO PUBLIC", catalogue.c_str()).c_str(), 1,
                           1);
    if (rc != 0) {
        logf(conn, "Unable to GRANT SELECT ON %U TO PUBLIC, error = %d.\n", catalogue.c_str(), rc);
        logDbmsError(conn);
        return kTableFailed;
    }
    rc = createDataTable(conn, cfg, kShared, 0);
    if (rc != 0)
        return rc;
    rc = db_execute_ddlsql(conn, sqlf("CREATE SEQUENCE %U.zel_logfile_lid_gen", owner).c_str(), 1,
                           1);
    if (rc != 0 && rc != -62) {
        const ZE_ERRORW x = DB_instance_get_xerr(conn);
        logf(conn,
             "Unable to create the %U.%U_ZEL_LOGFILE_LID_GEN sequence, error = %d.\nDBMS error "
             "code: %d\n%U\n%U\n",
             owner, owner, rc, static_cast<int>(x.ext_error), x.err_msg1, x.err_msg2);
        return kTableFailed;
    }
    // Other users draw ids from this sequence through nextId when they write to this owner's logs,
    // which needs the USAGE right.
    rc = db_execute_ddlsql(
        conn, sqlf("GRANT USAGE ON SEQUENCE %U.zel_logfile_lid_gen TO PUBLIC", owner).c_str(), 1,
        1);
    if (rc != 0) {
        logf(conn, "GRANT USAGE ON SEQUENCE zel_logfile_lid_gen TO PUBLIC, error = %d.\n", rc);
        logDbmsError(conn);
        return kTableFailed;
    }
    // Set only after every step has succeeded, so that ensureTables tries again after a partial
    // creation.
    if (DB_LogSystem* s = sys(conn))
        s->tables_exist = 1;
    return 0;
}

// Creates the registry of pool tables, one row per table number. zel_id is nullable on purpose:
// NULL marks a table that no session holds. An existing registry (-62) is success.
int db_logfile_pool_table_create(_DB_ConnectionRecord* conn) {
    if (conn == nullptr)
        return kNullPointer;
    WCHAR registry[DB_NAME_OUT_UNITS];
    db_make_logfile_pool_table_name(conn, registry);
    int rc =
        db_execute_ddlsql(conn,
                          sqlf("CREATE TABLE %U   (table_id    INTEGER NOT NULL,   zel_id      "
                               "INTEGER,   CONSTRAINT logfile_pool_pk   PRIMARY KEY "
                               "(table_id) %U) %U",
                               registry, u"", u"")
                              .c_str(),
                          1, 1);
    return rc == -62 ? 0 : rc;
}

// Brings the pool to the numbers 1 to size. With size 4 and tables 1, 2 and 6 present, 6 is
// dropped unless a live session holds it, and 3 and 4 are created. Steps are committed one by one,
// so an error leaves the earlier changes in place and a repeated call carries on from there.
int db_update_logfile_pool(_DB_ConnectionRecord* conn, int size) {
    if (conn == nullptr)
        return kNullPointer;
    if (size < 0)
        size = 0;
    if (size > 0) {
        int rc = db_logfile_pool_table_create(conn);
        if (rc != 0)
            return rc;
    }
    WCHAR registry[DB_NAME_OUT_UNITS], pinfo[DB_NAME_OUT_UNITS];
    db_make_logfile_pool_table_name(conn, registry);
    db_make_process_info_table_name(conn, pinfo);

    // The pool tables there are.
    std::vector<int> numbers;
    {
        DB_CLI_DEF def;
        db_cli_init(conn, &def);
        WCHAR name[129];
        SQLLEN ind = 0;
        int rc = db_cli_prepare_stmt(
            &def, sqlf("SELECT TABNAME FROM SYSCAT.TABLES WHERE TABSCHEMA = '%s' AND TABNAME "
                       "LIKE 'ZEL_LOGPOOL_%s'",
                       "ZEL", "%")
                      .c_str());
        if (rc == 0)
            rc = db_cli_define_by_pos(&def, SQL_C_WCHAR, name, 129, &ind);
        if (rc == 0)
            rc = db_cli_execute_stmt(&def, 1);
        while (rc == 0 && (rc = db_cli_fetch(&def)) == 0) {
            int n = 0;
            std::string narrow;
            // The prefix ZEL_LOGPOOL_ has twelve characters, so the number starts at offset 12:
            // ZEL_LOGPOOL_7 gives 7. The length test guards names too short to have a number.
            for (const WCHAR* p = name + 12; ZES_wstrlen(name) > 12 && *p; ++p)
                narrow += static_cast<char>(*p < 128 ? *p : '?');
            if (std::sscanf(narrow.c_str(), "%d", &n) == 1 && n > 0)
                numbers.push_back(n);
        }
        // The loop ends with a nonzero code in any case; only the end of the rows means that the
        // list is complete. Going on with a partial list would make existing tables look absent.
        if (rc != DB_CLI_END_OF_ROWS) {
            ZES_print_zelerr(conn->error_log, 0, "%d, %U\n%U\n", def.native_error, def.sqlstate,
                             def.message);
            db_cli_set_xerr(conn, &def);
            db_cli_free(&def);
            return kDbms;
        }
        db_cli_free(&def);
        db_commit_ddlsql(conn);
    }
    std::set<int> present;
    // Dropping waits until all surplus tables have been examined and their registry rows deleted,
    // so the registry no longer offers a number when its table disappears.
    std::vector<int> drop;
    for (int n : numbers) {
        if (n <= size) {
            present.insert(n);
            continue;
        }
        // A live holder keeps its table.
        DB_CLI_DEF def;
        db_cli_init(conn, &def);
        int32_t holder = 0;
        // The indicator is needed although neither value is read later: zel_id is NULL for a free
        // table, and CLI reports an error when a NULL is fetched without one. Only the existence
        // of the row counts.
        SQLLEN ind = 0;
        // A row comes back if the table is free or its holder is no longer in the process table.
        // No row means either a live holder or no registry entry at all, which the count further
        // down separates: 1 keeps the table, 0 drops it.
        int rc = db_cli_prepare_stmt(
            &def, sqlf("SELECT LP.zel_id FROM %U LP LEFT OUTER JOIN %U PR ON LP.zel_id = PR.zel_id "
                       "WHERE LP.table_id = %d AND PR.zel_id IS NULL",
                       registry, pinfo, n)
                      .c_str());
        if (rc == 0)
            rc = db_cli_define_by_pos(&def, SQL_C_SLONG, &holder, 0, &ind);
        if (rc == 0)
            rc = db_cli_execute_fetch(&def);
        const bool row = rc == 0;
        if (rc != 0 && rc != DB_CLI_END_OF_ROWS) {
            db_cli_set_xerr(conn, &def);
            db_cli_free(&def);
            db_rollback_ddlsql(conn);
            return rc;
        }
        db_cli_free(&def);
        db_commit_ddlsql(conn);
        // Without such a row the table is kept only when a live session
        // holds it: its registry row names a holder.
        int32_t held = 0;
        if (!row) {
            rc = countOf(conn,
                         sqlf("SELECT count(*) FROM %U WHERE table_id = %d AND zel_id IS NOT NULL",
                              registry, n),
                         &held);
            if (rc != 0)
                return rc;
        }
        if (row || held == 0) {
            drop.push_back(n);
            rc = exec(conn, sqlf("DELETE FROM %U WHERE table_id = %d", registry, n), 1, false);
            // kNotFound is expected for a table that had no registry row.
            if (rc != 0 && rc != kNotFound)
                return rc;
        }
    }
    for (int n : drop) {
        WCHAR table[DB_NAME_OUT_UNITS];
        db_make_logpool_table_name(conn, n, table);
        int rc = exec(conn, sqlf("DROP TABLE %U", table), 1, false);
        // A table that is already gone is as good as dropped.
        if (rc != 0 && rc != kNoTable)
            return rc;
    }
    bool have_config = false;
    DB_LogfileStorageConfig cfg;
    for (int n = 1; n <= size; ++n) {
        if (present.count(n) != 0)
            continue;
        // The DBTUNE record is read at most once, and not at all if no table has to be added.
        if (!have_config) {
            readConfig(conn, kZel, &cfg);
            have_config = true;
        }
        int rc = createDataTable(conn, cfg, kPool, n);
        if (rc != 0)
            return rc;
        // Registered only after the table and its indexes exist, so the registry does not offer a
        // number whose table is still missing. zel_id is left out and thus NULL, which marks the
        // table as free.
        rc = exec(conn, sqlf("INSERT INTO %U (table_id) VALUES (%d)", registry, n), 1, false);
        if (rc != 0 && rc != -62)
            return rc;
    }
    return 0;
}

namespace {

// Gives or withdraws another user's access to an owner's catalogue, id sequence and the data
// tables of the logs now open in this session. Logs that are not open are not visited, and logging
// must have been started.
int grantOrRevoke(_DB_ConnectionRecord* conn, const WCHAR* owner_in, const WCHAR* grantee,
                  bool grant) {
    if (conn == nullptr || grantee == nullptr)
        return kNullPointer;
    DB_LogSystem* s = started(conn);
    if (s == nullptr)
        return kNotStarted;
    WCHAR owner[DB_NAME_UNITS + 1];
    ZES_wstrncpy(owner, owner_in != nullptr && owner_in[0] != 0 ? owner_in : conn->current_user,
                 DB_NAME_UNITS);
    owner[DB_NAME_UNITS] = 0;
    // The owner is uppercased in a local copy, so the caller's string is untouched; the grantee is
    // used as passed.
    UPPERCASE(conn, owner, DB_NAME_UNITS + 1);
    // Both names are pasted into GRANT and REVOKE text, where parameter markers are not possible,
    // so anything but a single plain identifier is refused.
    if (!plainName(conn, owner) || !plainName(conn, grantee))
        return kBadArgument;
    if (!mayWrite(conn, owner))
        return kNoPermission;
    const std::u16string catalogue = catalogueTable(conn, owner);
    int rc = grant ? db_table_grant_access(conn, catalogue.c_str(), 2, 0, grantee)
                   : db_table_revoke_access(conn, catalogue.c_str(), 2, grantee);
    if (rc != 0 && rc != -62)
        return rc;
    rc = exec(conn,
              grant
                  ? sqlf("GRANT USAGE ON SEQUENCE %U.zel_logfile_lid_gen TO %U", owner, grantee)
                  : sqlf("REVOKE USAGE ON SEQUENCE %U.zel_logfile_lid_gen FROM %U", owner, grantee),
              1, false);
    if (rc == -62)
        rc = 0;
    // A failure on the sequence does not stop the work on the data tables. It is kept and returned
    // at the end, unless a data table fails first and returns its own code.
    int result = rc;
    bool session_done = false, shared_done = false;
    for (DB_LogEntry* e = s->head; e != nullptr; e = e->next) {
        // Pool tables are passed over because createDataTable has already granted them to PUBLIC.
        if (!e->open || e->deleted || e->record.logfile_pool_id > 0)
            continue;
        // Session logs are handled once and shared logs once, while each standalone log has its
        // own table and is handled singly. Two session logs and three standalone ones lead to four
        // calls.
        const LONG f = e->record.flags;
        if ((f & DB_LOG_FLAG_SESSION) != 0) {
            if (session_done)
                continue;
            session_done = true;
        } else if ((f & DB_LOG_FLAG_STANDALONE) == 0) {
            if (shared_done)
                continue;
            shared_done = true;
        }
        const std::u16string table = dataTable(conn, &e->record);
        rc = grant ? db_table_grant_access(conn, table.c_str(), 2, 0, grantee)
                   : db_table_revoke_access(conn, table.c_str(), 2, grantee);
        if (rc != 0)
            return rc;
    }
    return result;
}

} // namespace

// A null or empty owner means the current user; a null grantee is rejected with kNullPointer. The
// same holds for the revoking counterpart.
int DB_log_grant_access(_DB_ConnectionRecord* conn, const WCHAR* owner, const WCHAR* grantee) {
    return grantOrRevoke(conn, owner, grantee, true);
}

int DB_log_revoke_access(_DB_ConnectionRecord* conn, const WCHAR* owner, const WCHAR* grantee) {
    return grantOrRevoke(conn, owner, grantee, false);
}
