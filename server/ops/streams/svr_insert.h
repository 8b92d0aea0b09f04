// Edit streams on the server: the column set-up and row intake shared by the
// insert, update and delete streams, the insert stream (one row per command
// or buffered rows), the write mode and its flush, and deletes by row id, by
// a where clause and by a list of row ids.
//
// The operations are called by the opcode handlers once these have read the
// command's arguments; they answer with 0 or a negative engine code (the
// handler sends it as the reply, except for the buffered execute, which
// writes its own status first, see execute_buffered_insert_table).
//
// Updates (svr_insert_update.cpp): update-table streams (every row a where
// clause selects takes the values of one row), set-row streams (one row
// named at set-up) and update-row streams (each row names its row id in its
// last column; ordered ones also get the ids at set-up).
//
// Served here: plain (unversioned) tables, registered or not. Multiversion
// tables edited in a state, server-side plug-ins, raster and XML columns and
// automatic layer locks are refused or skipped (see each function).
//
// Threads: one connection's command-loop thread; nothing here locks.
#pragma once

#include "svr_info.h"
#include "zeldb.h"
#include "zelrecords.h"
#include "zelrow.h"
#include "zeltypes.h"
#include "zelwire.h"

struct _ZE_LayerRecord;
struct _SB_BufferRecord;
typedef _SB_BufferRecord* SB_BUFFER;

// Statuses of the edit streams that the base library does not name.
enum SvEditStatus : LONG {
    SV_EDIT_NOT_REGISTERED = -220,   // "Table not registered"
    SV_EDIT_ON_VIEW = -251,          // "Not supported on a view"
    SV_EDIT_NO_PERMISSION = -25,     // "Insufficient permissions"
    SV_EDIT_NO_ROWS_DELETED = -1002, // "No rows were deleted"
    SV_EDIT_BAD_COUNT = -66,         // a count or size from the client out of range
};

// Codes, registration flags and privilege bits that the edit streams share.
namespace sv_edit {
enum : LONG {
    kNetFailure = -10,
    kNoMemory = -12,
    kInvalidParam = -66,
    kBlobIo = -79,
    kNotImplemented = -83,
    kNotServed = -88,
    kNoRowIdColumn = -186,
    kLayerNoMemory = -999,
};
enum : LONG {
    kRegRowIdColumn = 0x3,
    kRegMultiversion = 0x8,
    kRegRowLocks = 0x20,
    kRegView = 0x80,
    kRegRestrictEdits = 1024,
};
enum : LONG { kPrivSelect = 2, kPrivUpdate = 4, kPrivInsert = 8, kPrivDelete = 16 };
// The database layer's -999 (out of memory) as the server reports it.
inline LONG mem(LONG rc) {
    return rc == kLayerNoMemory ? kNoMemory : rc;
}
} // namespace sv_edit

// Edit kinds of a stream.
enum {
    SV_EDIT_INSERT = 1,
    SV_EDIT_UPDATE_ROW = 2,
    SV_EDIT_UPDATE_TABLE = 4,
    SV_EDIT_DELETE_TABLE = 8
};

struct SvEditParams;

// What an edit stream keeps between commands (owned by the server stream,
// freed by S_edit_free).
struct SvEditStream {
    ZE_REGINFO registration;  // id 0: the table is not registered
    WCHAR* table;             // the edited table as the client named it (owned)
    STREAM_ROW row;           // column count, defs, indicators, values
    ZE_COLUMN_DEFW* defs;     // the row's column definitions (owned)
    _ZE_LayerRecord** layers; // per column, null for non-spatial columns (owned array)
    LONG* layerFlags;         // per column
    ZE_BLOB_INFO* blobs;      // per column large-value records of the current row
    LONG editKind;            // SV_EDIT_*
    LONG rowIdLast;           // update-row: each row's last column is its row id
    LONG rowOk;               // the last buffered row was sound
    LONG firstExecution;      // set after the first update-table execution that ran
    SvEditParams* params;     // the bind parameters of an update-table or delete stream, or null
    // The state an insert writes in (state id 0: the base rows); its lineage
    // list is not kept.
    ZE_STATEINFO editState;
    // A table whose rows are locked one by one: the row of a set-row
    // stream, and the clause of an update-table or delete-table stream
    // (owned; null for every row), checked against the locks at each
    // execution.
    LONG lockRowId;
    WCHAR* lockWhere;
};

// The stream's edit record, made on first use (null without memory).
SvEditStream* S_edit_get(_SV_StreamRecord* stream);
// Frees the stream's edit record and everything it holds.
void S_edit_free(_SV_StreamRecord* stream);

// ---- Steps shared by the edit streams ---------------------------------------------

// The connection of a stream that has its database layer stream, else null.
_DB_ConnectionRecord* S_edit_connection(_SV_StreamRecord* stream);
// The database layer's error of the stream becomes the stream's error (code
// stands when the layer kept none).
void S_record_stream_error(_SV_StreamRecord* stream, LONG code);
// The connection's extended error becomes the stream's error.
void S_record_connection_error(_SV_StreamRecord* stream, LONG code);
// The registration of the table into e (id 0 and -220 when it is not
// registered) with the user's rights on it as the database grants them now.
int S_edit_registration(_SV_StreamRecord* stream, const WCHAR* table, SvEditStream* e);
// A written row counted in the server's process row.
void S_count_write(_SV_StreamRecord* stream);
// Forgets the edit's column set-up and row (before a new set-up).
void S_edit_clear_row(SvEditStream* e);
// Reads a list of n row ids that a command carries (CH_read_fid_array): 0
// with the ids (std::free them); -66 for a count outside 1 to max_count,
// with the rest of the request dropped; -12 when they cannot be held, after
// they were read and dropped; -10.
int S_read_row_id_list(ZES_CHANNEL* channel, LONG n, LONG max_count, LONG** ids);
// The shapes of a row as they came in compressed form, rebuilt into
// points, envelope, area and length for the feature writer: 0, or the
// failure of a buffer that does not hold what it announces.
int S_shapes_of_row(STREAM_ROW* row);
// Reads and drops whatever of a request is waiting on the channel (the rest
// of a request that cannot be read), so that it is not taken for commands.
void S_drop_request(ZES_CHANNEL* channel);

// What an edit set-up command brings, released with it: the table (a
// fixed text or a dynamic one), the column names (with, for update-row
// commands, an added slot that the set-up fills with the row id column),
// the where clause and a list of row ids.
enum { SV_ROW_ID_SLOT_UNITS = 32 };
struct SvEditRequest {
    WCHAR table[ZE_MAX_TABLE_NAME_LEN] = {0};
    WCHAR* dynamicTable = nullptr;
    WCHAR* where = nullptr;
    WCHAR** names = nullptr;
    SHORT count = 0; // names held (with the added slot)
    LONG* ids = nullptr;
    SvEditRequest() = default;
    SvEditRequest(const SvEditRequest&) = delete;
    SvEditRequest& operator=(const SvEditRequest&) = delete;
    ~SvEditRequest();
    const WCHAR* tableName() const { return dynamicTable != nullptr ? dynamicTable : table; }
    // LONG stream id, then the table as a dynamic or a fixed string: 0, or
    // the status to answer (-10, -12).
    int readHead(ZES_CHANNEL* channel, LONG* id, bool dynamic_table);
    // SHORT n, then n dynamic strings (and the added slot when asked): 0, or
    // the status to answer (-10, -12; -66 for a count below 0, the rest of
    // the request dropped).
    int readNames(ZES_CHANNEL* channel, bool add_row_id_slot);
};

// An insert's names completed: when the table's registration keeps its
// row ids itself (the engine) and the client named no such column, the
// row-id column goes last, for the client to fill with the table's ids.
// 0, or -12.
int S_insert_name_engine_rowid(srvr_info* handle, SvEditRequest* in);
// The stream of an edit set-up command: the read-only refusal, then the
// stream looked up and its errors cleared. 0 or the status to answer.
int S_edit_set_up_stream(srvr_info* handle, LONG id, _SV_StreamRecord** stream);
// The answer of an edit set-up: the status, and on 0 the column description
// (with with_registration, the table's registration id first).
int S_answer_edit_set_up(ZES_CHANNEL* channel, const _SV_StreamRecord* stream, int status,
                         bool with_registration);

// ---- Row intake shared by the edit streams --------------------------------------

// Column set-up of an edit stream: the definitions of the named columns of
// the table, the row's value pointers and the stream's buffers. rowid_last:
// the last column is the row id column (typed as a 32-bit integer).
int S_init_insert_update(_SV_StreamRecord* stream, const WCHAR* table, SHORT count,
                         WCHAR** column_names, LONG rowid_last);
// Reads one row that comes outside a row buffer, with its large values.
int S_execute_insert_update(ZES_CHANNEL* channel, _SV_StreamRecord* stream, LONG* has_long,
                            LONG* has_xml, LONG* has_raster);
// Reads the large values that follow a row on the channel, from first_column on.
int S_read_out_of_band_blobs(ZES_CHANNEL* channel, _SV_StreamRecord* stream, SHORT first_column);
// Frees the per-row large values (and XML texts when also_xml).
void S_free_long_columns(LONG also_xml, STREAM_ROW* row);
// CLOB text of the client into UTF-16 in place.
int S_convertclob(_SV_StreamRecord* stream, ZE_BLOB_INFO* value);
// The large values of the row just taken from the row buffer b: from the
// buffer, or, from the first one the buffer does not hold on, from the
// channel; then in their server form. has_long and has_xml tell what the
// row holds. 0 or the failure (-12, -66, -79, -10).
int S_take_buffered_blobs(ZES_CHANNEL* channel, _SV_StreamRecord* stream, SB_BUFFER b,
                          LONG* has_long, LONG* has_xml);
// Empties the stream's row buffer and receives the client's next one into
// it (counted in the process row): 0 with the buffer, or -10 (stored as the
// stream's error code), -66 without a buffer.
int S_receive_row_buffer(ZES_CHANNEL* channel, _SV_StreamRecord* stream, SB_BUFFER* out);
// After a buffered row failed: the rest of the buffer is taken, large values
// that follow it on the channel included, so that the next command is read
// in step. Nothing of it is written.
void S_read_unrequired_blobs(ZES_CHANNEL* channel, _SV_StreamRecord* stream, SB_BUFFER b);

// ---- Insert streams ----------------------------------------------------------------

int init_insert_table(_SV_StreamRecord* stream, const WCHAR* table, SHORT count,
                      WCHAR** column_names);
int execute_insert_table(ZES_CHANNEL* channel, _SV_StreamRecord* stream);
// Buffered write: writes the stream's pending error code (streamError.zel_error)
// first; when it is 0
// reads one row buffer from the client and inserts its rows. Failures of
// these rows are kept for the next execute or the flush.
int execute_buffered_insert_table(ZES_CHANNEL* channel, _SV_StreamRecord* stream, LONG final);
int S_execute_insert_row(ZES_CHANNEL* channel, _SV_StreamRecord* stream, LONG has_long,
                         LONG has_xml, LONG has_raster);
int S_execute_out_of_band_row(_SV_StreamRecord* stream, LONG has_long, LONG has_xml, LONG* row_ok,
                              LONG array_mode, LONG flush);
int set_write_mode(_SV_StreamRecord* stream, LONG mode);
int flush_buffered_writes(ZES_CHANNEL* channel, _SV_StreamRecord* stream);

// ---- Deletes ---------------------------------------------------------------------------

int delete_row(_SV_StreamRecord* stream, const WCHAR* table, LONG row_id);
// where: the client's clause, checked as one fragment before it is used.
int delete_from_table_where(_SV_StreamRecord* stream, const WCHAR* table, const WCHAR* where);
// ids: count row ids; count is checked (1 to SV_DELETE_MAX_IDS) before use.
int delete_from_table_by_ids(_SV_StreamRecord* stream, const WCHAR* table, const LONG* ids,
                             LONG count);
enum : LONG { SV_DELETE_MAX_IDS = 1000000 };
// A delete stream: the table and the client's clause (null or empty: every
// row; " ?" markers name its bind parameters) kept for its executions.
int init_delete_table(_SV_StreamRecord* stream, const WCHAR* table, const WCHAR* where);
// One execution: the bind parameters (descriptions until an execution
// has run, then the values), then the DELETE. 0, -1002 (no row deleted) or
// the failure.
int execute_delete_table(ZES_CHANNEL* channel, _SV_StreamRecord* stream);
// The handlers of StreamDeleteTable and ExecuteDeleteTable.
int SV_stream_delete_table(srvr_info* handle);
int SV_execute_delete_table(srvr_info* handle);

// ---- Updates (svr_insert_update.cpp) ----------------------------------------------

// where: the client's clause (null or empty: every row).
int init_update_table(_SV_StreamRecord* stream, const WCHAR* table, SHORT count,
                      WCHAR** column_names, const WCHAR* where);
int init_set_row(_SV_StreamRecord* stream, const WCHAR* table, LONG row_id, SHORT count,
                 WCHAR** column_names);
// The last of the count names is the row id column's slot, filled here with
// the registration's row id column (at least 32 units).
int init_update_row(_SV_StreamRecord* stream, const WCHAR* table, SHORT count,
                    WCHAR** column_names);
// ids: the row ids in the order the rows will come (1 to SV_UPDATE_MAX_IDS).
int init_update_ordered(_SV_StreamRecord* stream, const WCHAR* table, const LONG* ids,
                        LONG id_count, SHORT count, WCHAR** column_names);
enum : LONG { SV_UPDATE_MAX_IDS = 1000000 };
// One row of an update-table or set-row stream, after its bind parameters.
int execute_update_table(ZES_CHANNEL* channel, _SV_StreamRecord* stream);
// One row of an update-row stream.
int execute_update_row(ZES_CHANNEL* channel, _SV_StreamRecord* stream);
// Buffered write of an update-row stream, as execute_buffered_insert_table.
int execute_buffered_update_row(ZES_CHANNEL* channel, _SV_StreamRecord* stream, LONG final);
// The bind parameters before an update-table execution: their descriptions
// on the first execution, their values on every one with parameters.
int receive_parameter_info(ZES_CHANNEL* channel, _SV_StreamRecord* stream);
// Frees the stream's bind parameters.
void S_free_parameter_info(SvEditStream* e);
// Whether the stream's executions bind parameters of its clause.
bool S_edit_has_parameters(const SvEditStream* e);
// The stream's edit record made ready for a new set-up: whatever an earlier
// one left goes (row, parameters, kind, execution marks). Null without memory.
SvEditStream* S_edit_restart(_SV_StreamRecord* stream);

// The handlers of UpdateTable, ExecuteUpdateTable, ExecuteUpdateRow, SetRow,
// UpdateRow and UpdateOrdered.
int SV_update_table(srvr_info* handle);
int SV_execute_update_table(srvr_info* handle);
int SV_execute_update_row(srvr_info* handle);
int SV_set_row(srvr_info* handle);
int SV_update_row(srvr_info* handle);
int SV_update_ordered(srvr_info* handle);
