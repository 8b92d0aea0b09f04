// The client's stream record, the connection's pool of closed streams and
// row buffers, and the steps the query, fetch and edit sources share.
//
// A stream is the client's cursor on a connection: one stream object in the
// per-connection server plus this record, which holds the result columns,
// the current row, the row buffer and the stream's last error. Life:
// created (in use, inactive, no kind) -> prepared (a query or an edit) ->
// executed -> fetching (a row is current) -> finished (end of rows or an
// error) -> closed (with reset back to inactive; without, the query is kept
// to run again) -> freed (into the connection's pool, tag "Non", or deleted
// on the server).
//
// Threads: a stream is used under its connection's concurrency lock, taken
// by ZES_stream_ok and released by ZES_stream_return; the stream list and the
// buffer pool of a connection are touched only while it is held.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "cpgcnv.h"
#include "shapegeom.h"
#include "zelconn.h"
#include "zelcoordref.h"
#include "zeldata.h"
#include "zelrecords.h"
#include "zelrow.h"
#include "zelshape.h"
#include "zelstream.h"
#include "zelstreamapi.h"
#include "zelstrmbuf.h"

// Result codes of the stream calls.
enum {
    ZE_BIND_TYPE_MISMATCH = -32,
    ZE_INVALID_TABLE_NAME = -28,
    ZE_ROW_NOT_FOUND = -22,
    ZE_INVALID_COLUMN_VALUE = -41,
    ZE_STREAM_IN_PROGRESS = -52,
    ZE_INVALID_STREAM = -107,
    ZE_NOT_A_SELECT = -112,
    ZE_OUT_OF_SEQUENCE = -113,
    ZE_INVALID_STREAM_TYPE = -128,
    ZE_NO_SPATIAL_MASKS = -130,
    ZE_SPATIAL_COLUMN_ONE = -133,
    ZE_COORD_OUT_OF_RANGE = -139,
    ZE_SAME_STATES = -185,
    ZE_INVALID_GEOGTRAN = -290,
    ZE_INVALID_ID_RANGE = -398,
    ZE_PREDEFINED_BINDS = -447,
};

// Null indicators of a row value: the three of the row buffer, and the mark
// of a large value a get call has already taken.
enum { ZE_IND_NULL = 1, ZE_IND_PRESENT = 2, ZE_IND_NO_FEATURE = 3, ZE_IND_TAKEN = 4 };

// States of a column's bind record.
enum { ZE_BIND_NONE = 0, ZE_BIND_TOUCHED = 1, ZE_BIND_BOUND = 2 };

// The in_use values of a stream record.
enum { ZE_STREAM_POOLED = 0, ZE_STREAM_IN_USE = 1, ZE_STREAM_DELETE_ON_FREE = 2 };

// The flag of the pool-size value: a stream put into the pool is closed
// without reset.
enum { ZE_POOL_KEEP_QUERY = 0x40000000 };

// Kinds of a buffer-pool node.
enum {
    ZE_POOL_FREE_ROW = 0,
    ZE_POOL_FREE_RASTER = 1,
    ZE_POOL_ROW_IN_USE = 2,
    ZE_POOL_RASTER_IN_USE = 3,
};
// What ZES_pool_buffer_get hands out.
enum { ZE_POOL_WANT_WRITE_ROW = 0, ZE_POOL_WANT_READ_ROW = 1, ZE_POOL_WANT_RASTER = 2 };

// One node of the connection's buffer pool (newest first): a row buffer
// (kinds 0 and 2) or a raster buffer (kinds 1 and 3; its ZelRasterBuffer,
// and the raster query of the stream that holds it).
struct ZES_POOL_NODE {
    LONG kind;
    SB_BUFFER row;
    void* raster;
    ZES_POOL_NODE* next;
    void* raster_query;
};

// The state an edit stream keeps beside the record (buffered rows, values
// staged by value, reserved ids, ...). The edit code owns its layout.
struct ZES_STREAM_EDIT;

// The largest definition request and source a stream keeps to send again.
enum { ZES_KEPT_REQUEST_BYTES = 1024, ZES_KEPT_SOURCE_BYTES = 512 };

struct _ZE_StreamRecord {
    char tag[4]; // "Oui" while live; "Non" once pooled or freed
    LONG id;     // the server's stream id
    SG_COORDREF* coordrefs;
    SG_COORDREF* basic_coordrefs;
    ULONG operation; // the stream kind (STREAM_...)
    ULONG status;    // the stream state (STREAM_...)
    ZES_POOL_NODE* row_buffer;
    ZES_POOL_NODE* raster_buffer;
    LONG raster_column_id;
    LONG last_raster_id;
    BOOL raster_ready;
    // The current row: columns, parameters, indicators, values, their
    // storage (allocated once per execution), spatial masks, shape flags.
    STREAM_ROW row;
    LONG* precision_flags;
    // The one block that holds coordrefs, basic_coordrefs, bind_info and
    // both flag arrays when a query's results made them together
    // (S_alloc_column_arrays), else null and each is a block of its own.
    void* column_block;
    // The column arrays and the row's storage of the last table query whose
    // columns are all of plain values (numbers, texts, dates, ids), kept
    // across its close (kept_columns > 0): the next result description the
    // server answers with the same columns, name for name and type for
    // type, takes them again cleared in place of new ones, and its
    // execution the row (kept_row_ready); any other description frees them
    // (ZES_stream_drop_kept_results). kept_row is the row's one block
    // (values, storage, indicators, as ZES_allocate_row_pointers makes it).
    SHORT kept_columns;
    ZE_COLUMN_DEFW* kept_column_defs;
    void* kept_column_block;
    void** kept_row;
    int kept_row_ready;
    ZE_CONNECTION connection;
    _ZE_StreamRecord* next;
    ZES_COLUMN_BIND* bind_info;
    BOOL buffered_write;
    BOOL logfile_only;
    ZE_ERRORW error;
    // How many bytes from the start of error may hold other than zeros
    // while its database code and second text are empty (zelstream.h).
    size_t error_extent;
    LONG rowids_left;
    ULONG next_rowid;
    LONG rowid_registration;
    LONG in_use;
    BOOL ssa_filter_set;
    BOOL ssa_fetch;
    void* file_info;
    ZE_COORDREF output_coordref;
    struct pe_object* output_geogtran;
    // A shape in a column's coordinate reference, projected from into the
    // caller's shape when output_coordref is set (made once per stream).
    ZE_SHAPE project_work;
    void* inflate_state;
    ZE_STREAM_SPEC spec;
    LONG predefined_query_id;
    LONG invalidshape_mode;
    LONG rowlock_only; // the last row-lock actions set had "lock only" (0x100)
    // Work area of the narrow getters and bound narrow strings (grown, never
    // shrunk, so that a fetch allocates nothing per row).
    WCHAR* text_work;
    size_t text_work_units;
    // Edit streams hook in here: their state lives behind `edit`, and their
    // steps are the entries of ZES_stream_edit_hooks.
    ZES_STREAM_EDIT* edit;
    // The first row buffer of a query, asked for in the same write as its
    // execution (ZS_FIRST_BUFFER_*): its answer, once read into the row
    // buffer, waits there for the first fetch with its result and (for a row
    // too large for a buffer) the result of reading the row that followed.
    int prefetched;
    int prefetch_rc;
    int prefetch_row_rc;
    // The row buffer after the current one, asked for as the current one
    // came in (ZS_AHEAD_*): the server prepares it while the program reads
    // the current one, and its answer is read when the current one is spent
    // (or before any later reply). A row too large for a buffer that comes
    // with it is read into ahead_row (its own storage) and exchanged with
    // the stream's row when its turn comes.
    ZES_POOL_NODE* ahead_buffer;
    int ahead;
    int ahead_rc;
    int ahead_row_rc;
    STREAM_ROW ahead_row;
    // A table query defined again as this stream last defined it with
    // success, and nothing else asked of the connection since: the
    // definition's answer is left on the wire and read with the next
    // request's (ZES_stream_settle_definition). define_key identifies the
    // last successful definition (0: none), define_epoch the connection's
    // request epoch then; define_late is set while the answer is unread,
    // define_late_rc holds its failure once read, until a call reports it;
    // define_prev_* are the stream's state before the definition, which a
    // failed one leaves.
    uint64_t define_key;
    // The request bytes of the last table-query definition (after its
    // command and the stream's id) and, in define_source, what they were
    // made from (the definition's parts and the channel's form): a
    // definition made of the same sends them again as they are. Kept only
    // when both fit (define_request_length 0: none kept).
    // define_source_key is the key of the bytes in define_source, kept with
    // them: a definition of the same bytes takes it without hashing them.
    unsigned char define_request[ZES_KEPT_REQUEST_BYTES];
    size_t define_request_length;
    unsigned char define_source[ZES_KEPT_SOURCE_BYTES];
    size_t define_source_length;
    uint64_t define_source_key;
    unsigned long define_epoch;
    int define_late;
    int define_late_rc;
    ULONG define_prev_status;
    ULONG define_prev_operation;
    // The spatial constraints of such a definition go out with it and
    // their answer is read with the execution's (the execution is written
    // before either answer is read). constraints_late is set while the
    // answer is unread, constraints_late_rc holds its failure once read;
    // the filter count and the mask flag say what the answer sets up.
    int constraints_late;
    int constraints_late_rc;
    SHORT constraints_late_filters;
    BOOL constraints_late_masks;
};

// States of a stream's first row buffer asked for with the execution: none;
// asked for, the answer still on the wire (a reply the connection reads
// later); read into the row buffer.
enum { ZS_FIRST_BUFFER_NONE = 0, ZS_FIRST_BUFFER_ASKED = 1, ZS_FIRST_BUFFER_READ = 2 };
// Reads the answer of a first row buffer still on the wire (with every reply
// the connection left unread before it), so that the stream's buffers and
// row may change; anything else is left as it is.
void ZES_stream_settle_first_buffer(ZE_STREAM stream);
// States of the row buffer asked for ahead: none; asked for, the answer
// still on the wire; read into ahead_buffer.
enum { ZS_AHEAD_NONE = 0, ZS_AHEAD_ASKED = 1, ZS_AHEAD_READ = 2 };
// Reads the answer of a row buffer asked for ahead that is still on the
// wire and drops it with its buffer (the stream closes, runs again or ends
// its results); nothing else is touched.
void ZES_stream_drop_ahead(ZE_STREAM stream);

// The steps of edit streams (inserts, updates, deletes, plug-in writes)
// that the shared stream code calls; the edit code sets them when it starts.
// Null entries: the kinds they serve are refused (-107) and nothing needs
// flushing or freeing.
struct ZES_STREAM_EDIT_HOOKS {
    // ZE_stream_execute of STREAM_INSERT_ROW, STREAM_SET_ROW,
    // STREAM_UPDATE_ROW, STREAM_UPDATE_TABLE, STREAM_DELETE_TABLE and
    // STREAM_SSA_OPERATION: the server's answer (the state is set by the
    // caller).
    int (*execute)(ZE_STREAM stream);
    // Sends the buffered rows of the stream's row buffer.
    int (*flush_buffered_writes)(ZE_STREAM stream);
    // Frees the edit state (close and free); edit is cleared by the caller.
    void (*release)(ZE_STREAM stream);
};
extern ZES_STREAM_EDIT_HOOKS ZES_stream_edit_hooks;

// ---- Handle checks and the pool (clsql.cpp) ------------------------------------

// -65 for null, -107 for a record that is not a live stream, else the
// connection's check, which takes its concurrency lock.
int ZES_stream_ok(ZE_STREAM stream);
// The same, leaving a definition's answer that is still on the wire unread
// (calls that go on with it, and the close and the free, which settle it
// without reporting it).
int ZES_stream_ok_late(ZE_STREAM stream);
// Reads the answer of the stream's definition that is still on the wire
// (with whatever the connection has left unread before it) and applies it:
// its failure, once, or 0. A failed definition leaves the stream as it was
// before it.
int ZES_stream_settle_definition(ZE_STREAM stream);
// The same without taking the lock (narrow front ends).
int ZES_stream_okA(ZE_STREAM stream);
int ZES_num_streams_in_pool(ZE_CONNECTION connection, LONG* count);
int ZES_pool_buffer_get(ZE_CONNECTION connection, int type, const ZE_STREAM_SPEC* spec,
                        ZES_POOL_NODE** node);
void ZES_pool_buffer_put(ZE_CONNECTION connection, ZES_POOL_NODE** node);
// mode: SB_READ_BUFFER or SB_WRITE_BUFFER.
int ZES_stream_get_buffers(ZE_STREAM stream, int mode);
// The stream's raster buffer, taken from the pool when it has none (a
// stream spec without raster buffer size gives a node without buffer):
// 0 or -13.
int ZES_stream_raster_buffer(ZE_STREAM stream);
int ZES_stream_return_rowids(ZE_STREAM stream);
int ZES_destroy_streams(ZE_STREAM first_stream);
// The stream's row buffer, or null.
inline SB_BUFFER ZES_stream_row_buffer(ZE_STREAM s) {
    return s->row_buffer != nullptr ? s->row_buffer->row : nullptr;
}
// Frees the result description: coordinate references, the row with its
// storage, column definitions, shape and precision flags, parameters and
// bind records.
void ZES_stream_free_results(ZE_STREAM stream);
// Moves a closing table query's column arrays and row storage to the kept
// ones (when its columns are all of plain values; else the kept ones are
// freed), before ZES_stream_free_results frees the rest.
void ZES_stream_keep_results(ZE_STREAM stream);
// Frees the kept column arrays and row storage, if any.
void ZES_stream_drop_kept_results(ZE_STREAM stream);
// Frees the output coordinate reference and its transformation.
void ZES_stream_free_output_coordref(ZE_STREAM stream);
// A work area of at least units UTF-16 units in the stream: 0 or -13.
int ZES_stream_text_work(ZE_STREAM stream, size_t units);
// The exit of a stream call made here, where the stream record is known:
// ZES_stream_return (zelstream.h), with a success stored straight into the
// stream's own error record and the connection's lock released (a success
// leaves no mark on the connection); every other code takes the common
// exit.
inline int ZES_stream_leave(ZE_STREAM s, int code, int account) {
    if (code != 0 || s == nullptr)
        return ZES_stream_return(s, code, account);
    s->error.zel_error = 0;
    if (ZE_CONNECTION c = s->connection;
        c != nullptr &&
        (c->concurrency_policy == ZE_TRYLOCK_POLICY || c->concurrency_policy == ZE_LOCK_POLICY))
        ZES_concurrency_unlock(c);
    return 0;
}
// The clear of the stream's error record at the start of a call: a record
// that is clear already (most are: every success leaves it so) is left as
// it is, without the common clear's look-ups.
inline void ZES_stream_clear_error(ZE_STREAM s) {
    const ZE_ERRORW& e = s->error;
    if (e.zel_error != 0 || e.ext_error != 0 || e.err_msg1[0] != 0 || e.err_msg2[0] != 0)
        ZES_clear_stream_error(s);
}
// -999 becomes -13; every other code is itself.
inline int ZES_client_code(int rc) {
    return rc == ZE_INTERNAL_NOMEM ? static_cast<int>(ZE_OUT_OF_CLMEM) : rc;
}

// The narrow texts of a call widened through the connection's code page,
// each slot with room for units characters (units 0 or less: room for the
// text's own length); a null text stays null (the wide call refuses it).
// 0, -13, or the code of the first text that does not convert.
struct ZesWideTexts {
    std::vector<std::vector<WCHAR>> texts;
    std::vector<const WCHAR*> pointers;
    int widen(ZE_CONNECTION c, const CHAR* const* src, LONG count, int units) {
        try {
            texts.assign(static_cast<size_t>(count), std::vector<WCHAR>());
            pointers.assign(static_cast<size_t>(count), nullptr);
        } catch (...) {
            return ZE_OUT_OF_CLMEM;
        }
        for (LONG i = 0; i < count; ++i) {
            if (src[i] == nullptr)
                continue;
            int room = units > 0 ? units : static_cast<int>(std::strlen(src[i])) * 2 + 2;
            std::vector<WCHAR>& t = texts[static_cast<size_t>(i)];
            try {
                t.assign(static_cast<size_t>(room) + 1, 0);
            } catch (...) {
                return ZE_OUT_OF_CLMEM;
            }
            int rc = ZES_cpgcnv_toWChars(&c->converter, t.data(), room, src[i], -1, nullptr);
            if (rc != 0)
                return ZES_client_code(rc);
            pointers[static_cast<size_t>(i)] = t.data();
        }
        return 0;
    }
};

// ---- Queries (clsql_query.cpp) --------------------------------------------------

// Reads a query's result description after a status of 0 and prepares the
// stream for it (STREAM_LAYER_QUERY, STREAM_INITIALIZE).
// The per-column arrays of a stream whose columns are known (shape and
// precision flags, coordinate references, binds; at least one entry each):
// 0, or -13 with those made left for the stream's free.
int S_alloc_column_arrays(ZE_STREAM stream);
int S_receive_query_results(ZE_STREAM stream);
// The command opcode with the stream id, then the stream's bind parameters
// (their descriptions first while an update-table, set-row or delete stream
// is not yet executed). Parameters that the checks refuse (-128, -447, -41,
// -13) are refused before anything is sent; -10 for the channel.
int S_send_parameter_info(ZE_STREAM stream, LONG opcode);

// ---- Fetching (clfbuf.cpp) ------------------------------------------------------

int S_fetch_row(ZE_STREAM stream);
// The server's answer to NextBuffer into the row buffer b: 0, ZE_FINISHED for
// an empty last buffer, or a failure. A row too large for a buffer follows
// its (empty) buffer and is read into the row's storage at once; *row_rc is
// the result of that read (0 for other buffers).
int ZES_stream_receive_buffer(ZE_STREAM stream, SB_BUFFER b, int* row_rc);
int S_set_fetch_by_reference_columns(ZE_STREAM stream);
// The present raster value of a fetched row's column into an output-mode
// raster attribute record: its bands (one block, each band bound to the
// connection), the raster id of the first, the stream's raster column id.
// 0, -297 for a record that is not one, -13.
int ZES_stream_raster_value(ZE_STREAM stream, SHORT column, ZE_RASTERATTR* attr);
// The raster tile query of the fetched row with its tiles as stored (the
// export file): the query without waiting for the caller, then each tile.
int ZES_stream_query_raster_tile(ZE_STREAM stream, ZE_RASCONSTRAINT* constraint);
int ZES_stream_get_raster_tile(ZE_STREAM stream, ZE_RASTILEINFO* tile);
// info's buffer: the caller's (blob_length its capacity in bytes) when not
// null. On failure nothing the call allocated stays with info.
int S_extract_blob(ZE_STREAM stream, SHORT column, ZE_BLOB_INFO* info, int narrow);
