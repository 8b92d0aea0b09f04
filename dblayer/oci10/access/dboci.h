#pragma once

#include "zeldb_access.h"
#include "zeldb_codes.h"

// The statement layer of the Oracle database layer: the connection's session,
// the statement descriptor DB_SDA_DEF and every operation on it (prepare,
// binds, defines, describes, execution, fetch, piecewise values, transaction
// end). Every statement of the layer runs through here; the calls go to the
// OCI-shaped driver (platform/oradrv).
//
// Results: 0 for success; positive numbers are Oracle numbers (1403 no data,
// 1406 truncated, 99 more data for a piecewise value, 1007 not a select);
// negative numbers are engine codes (-51 an Oracle failure, -12 no memory,
// the mapped codes of a failed execute). The Oracle side of a failure is
// kept as the connection's extended error (dberror.h).
//
// A DB_SDA_DEF is embedded by its user (on the stack, in a stream or cache
// record): db_sda_init, set the numbers of binds and defines wanted, prepare,
// bind and define, execute, fetch until 1403, re-bind and re-execute or
// re-prepare (handles are reused), db_sda_free. It belongs to one connection
// and one thread.
//
// This header must not include dbconn.h (which includes it).

#include <cstdint>
#include <functional>
#include <memory>
#include <type_traits>

#include "OraDriver.h"
#include "dberror.h"
#include "zeltypes.h"

struct _DB_ConnectionRecord;
struct _DB_StreamRecord;
struct OCIType;

// ---- The session -------------------------------------------------------------

enum {
    DB_OCI_NAME_UNITS = 32,     // user and password
    DB_OCI_CONNECT_UNITS = 160, // connect string
    DB_OCI_ENV_MODE = 3,        // threaded, objects
    DB_OCI_CRED_RDBMS = 1,
    DB_OCI_CRED_EXT = 2,
    DB_OCI_UTF16ID = 1000
};

// The session block of a connection. The driver session stands for the
// environment, server, service-context and session handles together; its
// error record is the connection's error handle.
struct DB_OCI_SESSION {
    oradrv::OraSession* svchp; // owned; null before the connect
    oradrv::OraError* errhp;   // errors of the connect itself (owned)
    int32_t env_mode;
    WCHAR user[DB_OCI_NAME_UNITS];
    WCHAR password[DB_OCI_NAME_UNITS];
    WCHAR connect_string[DB_OCI_CONNECT_UNITS];
    int32_t cred_kind;
    // Behind the connection's own block: its second session (made by
    // ZelCursor::reinitialize, closed and freed by db_disconnect).
    DB_OCI_SESSION* next;
};

// Where sessions come from: the PostgreSQL driver by default (the connect
// alias is a libpq service; PGHOST and PGSERVICEFILE as libpq reads them).
// Tests install the fake or a session on their own database; null restores
// the default.
typedef std::function<std::unique_ptr<oradrv::OraSession>()> DB_OCI_SESSION_FACTORY;
void db_oci_set_session_factory(DB_OCI_SESSION_FACTORY factory);

// The process-wide mutex that serialises session creation (made by the
// instance open when the server runs as a process of its own; null
// otherwise).
struct ZesMutexRecord;
extern ZesMutexRecord* db_oci_env_mutex;

// The session-trace record of a connection (null while tracing is off): the
// mode (0 suspended while the trace writes its own rows, 1 statistics, 2
// statistics and SQL text), the last prepared statement, the type of the
// last executed one and the counters, named after the trace table's columns.
enum { DB_TRACE_SQL_BYTES = 4000 };
struct DB_SessionTrace {
    int32_t mode;
    char sql_text[DB_TRACE_SQL_BYTES + 1];
    int32_t last_stmt_type;
    int32_t selects, inserts, updates, deletes, parse, execute, fetch, rows_fetched, commits;
    int32_t describes, desc_hits, desc_misses, desc_tables, desc_columns, desc_bytes;
    int32_t spatial_selects, sp_hits, sp_misses, sp_layers, sp_cursors, sp_bytes;
    int32_t cursors_allocated, cursors_free, held_cursors, elapsed_time;
    // ---- The trace's own rows and the session totals (dbsession_trace) ----
    int32_t session_row; // session_id of the next session row
    int32_t run_id;      // user_id of the current SQL-trace run
    int32_t sql_id;      // sql_id of the next SQL row
    char user_tag[33];
    struct DB_SDA_DEF* session_sda; // the prepared inserts, or null
    struct DB_SDA_DEF* sql_sda;
    int32_t totals[15]; // the session totals of the run counters
    int32_t start_time; // the DBMS time the trace started (seconds since 1970)
};
// Writes the statement about to be executed (the trace record's text) to the
// SQL trace (trace mode 2): 0 or the failure of its own statement. Installed
// by the trace code; none installed means nothing to write.
extern int (*db_sql_trace_insert_hook)(_DB_ConnectionRecord* conn);

// ---- The statement descriptor ---------------------------------------------------

struct DB_OCI_BIND;
struct DB_SDA_DEF;

// Data-at-execute callbacks (OCI's in and out bind callbacks). The bind
// handle tells, in the out callback, how many rows the statement returned
// (rows_returned).
typedef int32_t (*DB_OCI_CALLBACK_IN)(void* ctx, DB_OCI_BIND* bind, uint32_t iter, uint32_t index,
                                      void** buffer, uint32_t* length, uint8_t* piece,
                                      void** indicator);
typedef int32_t (*DB_OCI_CALLBACK_OUT)(void* ctx, DB_OCI_BIND* bind, uint32_t iter, uint32_t index,
                                       void** buffer, uint32_t** length, uint8_t* piece,
                                       void** indicator, uint16_t** rcode);

// What a dynamic bind hands to the driver's callbacks (owned by its handle).
struct DB_OCI_DYNBIND {
    DB_SDA_DEF* sda;
    int32_t index; // of the bind handle
    DB_OCI_CALLBACK_IN in;
    DB_OCI_CALLBACK_OUT out;
};

// The per-row objects of a bind or define of the geometry family: the
// caller's instances and indicator structures (null: each instance's own),
// and the driver forms handed on for them (malloc'ed; dboci_io frees them).
struct DB_OCI_OBJECT_ROWS {
    OCIType* type;
    void** instances;
    void** indicators;
    void** driver;
    int16_t* driver_inds;
    uint32_t capacity;
};

// A bind handle: where a placeholder's value is, as last bound.
struct DB_OCI_BIND {
    int32_t bound;   // 1 once bound
    int32_t by_name; // 1: bound by name (name), 0: by position (position)
    uint32_t position;
    char name[32];
    oradrv::BindSpec spec;
    int32_t is_object;
    void* object; // the object's number table, for an object bind
    int16_t* object_ind;
    DB_OCI_DYNBIND* dynamic; // callbacks of a dynamic bind
    uint32_t rows_returned;  // of the last execute, for a dynamic bind
    DB_OCI_OBJECT_ROWS rows; // objects of the geometry family (is_object 2)
};
// A define handle: where a select-list column goes.
struct DB_OCI_DEFINE {
    int32_t defined;
    uint32_t position;
    oradrv::DefineSpec spec;
    int32_t is_object;
    void** object; // the caller's object pointer, for an object define
    int16_t* object_ind;
    DB_OCI_OBJECT_ROWS rows; // objects of the geometry family (is_object 2)
};

// The returning-value area: four parallel arrays of per-row buffers, all
// malloc'ed (db_sda_free frees them).
struct DB_SDA_RETURNING {
    void** values;
    void** indicators;
    void** lengths;
    void** rcodes;
    int32_t count;    // buffers in each array
    int32_t elements; // elements of each buffer
};

// What the cursor caches and the attribute array fetch keep with a cached
// statement; db_sda_init clears it, nothing of this layer reads it.
struct DB_SDA_CURSOR_AREA {
    void** columns;       // column buffers
    int16_t** indicators; // per column
    uint16_t** lengths;   // per column
    uint16_t** rcodes;    // per column
    void** lob_locators;  // per LOB column, arrays of locators
    int32_t column_count;
    int32_t row_count;   // rows per fetch
    int32_t rows_held;   // rows of the last fetch not yet consumed
    int32_t row_current; // next row to hand out
    int32_t lob_count;
    int32_t flags;
    int32_t stmt_kind;         // the user's: 1 a plain statement, 7 an insert of grid rows
    int16_t described_columns; // select-list length the user described
    void* user;                // the cache's own record
};

struct DB_SDA_DEF {
    char tag[4]; // "SdA" while initialised
    DB_OCI_SESSION* envhp;
    oradrv::OraSession* svchp;
    oradrv::OraStatement* stmthp; // owned; null until allocated
    DB_OCI_BIND* bindhp;
    int32_t nbnd_cols;  // binds wanted (set before prepare)
    int32_t nbnd_alloc; // bind handles allocated
    int32_t nbnd_names; // bind names in use
    DB_OCI_DEFINE* dfnhp;
    int32_t ndfn_cols;       // defines wanted (set before prepare)
    int32_t ndfn_alloc;      // define handles allocated
    oradrv::OraError* errhp; // the descriptor's own error record (owned)
    int32_t status;          // last Oracle code, 1403, 99, -2 or 0
    int32_t rpc;             // rows processed
    int32_t rpc_counted;     // part of rpc the session statistics have seen
    char (*bind_names)[32];  // one 32-byte name per bind handle
    int32_t names_fixed;
    _DB_ConnectionRecord* conn;
    DB_SDA_RETURNING returning;
    void* dyn_ctx;
    int32_t dyn_ctx_set; // 1: dyn_ctx goes to the callbacks, else &returning
    DB_SDA_CURSOR_AREA cursor;
    WCHAR* sql_text; // a cached cursor's copy of its text (malloc'ed)
    // The bind or define the last piecewise query named: a bind (1) or a
    // define (0), its 0-based index and the piece code.
    int32_t piece_is_bind;
    uint32_t piece_index;
    int32_t piece_code;
};

// Users embed, zero and copy descriptors as plain records.
static_assert(std::is_trivially_default_constructible<DB_SDA_DEF>::value &&
                  std::is_trivially_copyable<DB_SDA_DEF>::value,
              "DB_SDA_DEF stays a plain record");

// One described column.
enum { DB_COLUMN_NAME_UNITS = 32 };
struct DB_COLUMN_PARAMS {
    uint16_t size;
    uint16_t type;
    WCHAR name[DB_COLUMN_NAME_UNITS];
    uint32_t name_length; // bytes, as reported
    int16_t precision;
    int16_t scale;
    uint8_t nullable;
    WCHAR type_name[DB_COLUMN_NAME_UNITS];
    WCHAR schema_name[DB_COLUMN_NAME_UNITS];
    uint16_t charset_id;
    uint8_t charset_form;
};

// Handle kinds of db_oci_global_set_attr.
enum { DB_HTYPE_ENV = 1, DB_HTYPE_SVCCTX = 3, DB_HTYPE_SERVER = 8, DB_HTYPE_SESSION = 9 };

// Piece codes.
enum { DB_ONE_PIECE = 0, DB_FIRST_PIECE = 1, DB_NEXT_PIECE = 2, DB_LAST_PIECE = 3 };

// Statement types (OCI_ATTR_STMT_TYPE).
enum {
    DB_STMT_SELECT = 1,
    DB_STMT_UPDATE = 2,
    DB_STMT_DELETE = 3,
    DB_STMT_INSERT = 4,
    DB_STMT_CREATE = 5,
    DB_STMT_DROP = 6,
    DB_STMT_ALTER = 7,
    DB_STMT_BEGIN = 8,
    DB_STMT_DECLARE = 9
};

// ---- Sessions ------------------------------------------------------------------------

// The password may end in "@alias" (the connect alias); without it the
// alias is TWO_TASK when set, else the default database.
DB_OCI_ERROR db_connect(_DB_ConnectionRecord* conn, const WCHAR* user, const WCHAR* password);
void db_disconnect(_DB_ConnectionRecord* conn);
// A session block of its own (a session beside the connection's: the
// helper classes' second session): made with the environment mode, its
// driver session from the session factory, not yet open; null without
// memory.
DB_OCI_SESSION* db_oci_session_block_new(int32_t env_mode);
// Opens the block's session with the user and password (credential kind
// DB_OCI_CRED_RDBMS; none for external credentials) on the connect alias;
// the Oracle error of a failure (kept in the block's error record too).
DB_OCI_ERROR db_oci_session_block_open(DB_OCI_SESSION* block, const WCHAR* user,
                                       const WCHAR* password, const WCHAR* alias,
                                       int32_t cred_kind);
// Closes and frees a block made by db_oci_session_block_new.
void db_oci_session_block_free(DB_OCI_SESSION* block);
int db_get_unicode_env(_DB_ConnectionRecord* conn);
int db_oci_global_set_attr(_DB_ConnectionRecord* conn, int handle_kind, void* value, uint32_t size,
                           uint32_t attribute);
DB_OCI_ERROR db_oci_get_trans_error(_DB_ConnectionRecord* conn);

// ---- Descriptors ---------------------------------------------------------------------

void db_sda_init(_DB_ConnectionRecord* conn, DB_SDA_DEF* sda);
int db_sda_allocate(DB_SDA_DEF* sda);
int db_sda_alloc_bind_handles(DB_SDA_DEF* sda);
int db_sda_alloc_define_handles(DB_SDA_DEF* sda);
int db_stmt_allocate(DB_SDA_DEF* sda);
// Nonzero (and nothing done) for a descriptor without its tag.
int db_sda_free(DB_SDA_DEF* sda);
int db_sda_free_stmt(DB_SDA_DEF* sda);
int db_stmt_free(DB_SDA_DEF* sda);
void db_sda_reset_bind_by_name_index(DB_SDA_DEF* sda);

// ---- Prepare, bind, define, describe -------------------------------------------------

int db_sda_prepare_stmt(DB_SDA_DEF* sda, const WCHAR* sql);
int db_stream_prepare_stmt(_DB_StreamRecord* stream, DB_SDA_DEF* sda, const WCHAR* sql);

int db_sda_bind_by_pos(DB_SDA_DEF* sda, int position, void* value, int32_t size, uint16_t type,
                       int16_t* indicator, uint16_t* length);
// name: the 8-bit placeholder name (":row_id").
int db_sda_bind_by_name(DB_SDA_DEF* sda, const char* name, void* value, int32_t size, uint16_t type,
                        int16_t* indicator, uint16_t* length);
int db_sda_bind_by_name_with_charset(DB_SDA_DEF* sda, const char* name, void* value, int32_t size,
                                     uint16_t type, int16_t* indicator, uint16_t* length,
                                     uint8_t charset_form, uint16_t charset_id);
int db_sda_bind_array_by_name(DB_SDA_DEF* sda, const char* name, void* value, int32_t element_size,
                              uint16_t type, int16_t* indicators, uint16_t* lengths,
                              uint32_t max_elements, uint32_t* cur_elements, int32_t value_skip,
                              uint16_t* rcodes);
// The bind of a DML executed for many iterations over an array of records:
// row i's value is at value + i * value_skip, its indicator and length at
// i * indicator_skip and i * length_skip bytes from the arrays' starts
// (OCIBindByName, then OCIBindArrayOfStruct with the three skips).
int db_sda_bind_array_of_struct(DB_SDA_DEF* sda, const char* name, void* value, int32_t size,
                                uint16_t type, int16_t* indicators, uint16_t* lengths,
                                int32_t value_skip, int32_t indicator_skip, int32_t length_skip);
int db_sda_bind_at_execute(DB_SDA_DEF* sda, const char* name, void* value, int32_t size,
                           uint16_t type, int dynamic, DB_OCI_CALLBACK_IN in_callback,
                           DB_OCI_CALLBACK_OUT out_callback);
// The last argument is not read (callers pass 0). An object of the number
// table: *object is the instance. Of the geometry family: object holds the
// per-row instances and null_indicator (or null) their indicator
// structures; each execute sends as many rows as it runs iterations.
int db_sda_bind_object_by_name(DB_SDA_DEF* sda, const char* name, OCIType* tdo, void** object,
                               uint16_t type, void** null_indicator, int unused = 0);
int db_sda_set_bind_unicode_attrs(_DB_ConnectionRecord* conn, DB_SDA_DEF* sda, int32_t size,
                                  int position, const char* name, int by_position,
                                  uint8_t charset_form);

int db_sda_define_by_pos(DB_SDA_DEF* sda, int position, void* buffer, int32_t size, uint16_t type,
                         int16_t* indicator, uint16_t* returned_length, uint16_t* rcode);
// As db_sda_define_by_pos, the returned lengths in 4 bytes: a value past
// 65535 bytes (a long raw or blob read whole) keeps its length.
int db_sda_define_by_pos_wide(DB_SDA_DEF* sda, int position, void* buffer, int32_t size,
                              uint16_t type, int16_t* indicator, uint32_t* returned_length,
                              uint16_t* rcode);
int db_sda_define_array_by_pos(DB_SDA_DEF* sda, int position, void* buffer, int32_t size,
                               uint16_t type, int16_t* indicator, uint16_t* returned_length,
                               int32_t value_skip, uint16_t* rcode);
// Of the geometry family: object holds the per-row instances and
// null_indicator (or null) their indicator structures, filled by each fetch
// for the rows it delivers.
int db_sda_define_object_by_pos(DB_SDA_DEF* sda, int position, OCIType* tdo, void** object,
                                uint16_t type, void** null_indicator);
int db_sda_set_define_unicode_attrs(_DB_ConnectionRecord* conn, DB_SDA_DEF* sda, int position);

int db_sda_describe_params(DB_SDA_DEF* sda, DB_COLUMN_PARAMS* column, int position);
// *columns: a new array (free() it) of *count columns.
int db_oci_describe_all_columns(_DB_ConnectionRecord* conn, const WCHAR* owner, const WCHAR* table,
                                DB_COLUMN_PARAMS** columns, int* count);

// ---- Execute and fetch ---------------------------------------------------------------

int db_sda_execute_stmt(DB_SDA_DEF* sda, uint32_t iterations, int kind);
int db_sda_execute_nrows(DB_SDA_DEF* sda, uint32_t iterations);
int db_sda_execute_and_fetch(DB_SDA_DEF* sda, uint32_t rows);
int db_sda_fetch(DB_SDA_DEF* sda, uint32_t rows);
int db_sda_get_rpc(DB_SDA_DEF* sda);
int db_execute_ddlsql(_DB_ConnectionRecord* conn, const WCHAR* sql, int print, int kind);

// ---- Piecewise transfer -----------------------------------------------------------------

int db_sda_set_piecewise_info(DB_SDA_DEF* sda, void* buffer, uint32_t size, int16_t* indicator,
                              uint32_t* length, uint16_t* rcode);
int db_sda_set_piecewise_last_segment(DB_SDA_DEF* sda, void* buffer, uint32_t size,
                                      int16_t* indicator, uint32_t* length, uint16_t* rcode);
int db_sda_set_piecewise_info_for_insert(DB_SDA_DEF* sda, int position, void* buffer,
                                         uint32_t* length, int16_t* indicator, uint16_t* rcode,
                                         int piece);

// ---- Transactions -----------------------------------------------------------------------

int db_transaction_rollback(_DB_ConnectionRecord* conn);
int db_commit_ddlsql(_DB_ConnectionRecord* conn);
int db_rollback_ddlsql(_DB_ConnectionRecord* conn);
// Rolls back and, when that succeeds, calls the server's rollback clean-up.
int db_rollback_and_notify(_DB_ConnectionRecord* conn);
int db_transaction_reset(_DB_ConnectionRecord* conn);
int db_transaction_set_rollback_segment(_DB_ConnectionRecord* conn, const WCHAR* name, int on);

// ---- Errors ------------------------------------------------------------------------------

DB_OCI_ERROR db_sda_oci_error(DB_SDA_DEF* sda);
// The engine code of a failed execute by its Oracle number (-51 for others).
int db_oci_error_to_zel(int32_t oracle_code);
