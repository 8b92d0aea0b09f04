#pragma once

#include "zeldb_access.h"
#include "zeldb_codes.h"

// Error recording of the Oracle database layer and the connection's string
// pools.
//
// A failure is reported twice at once: the function returns a negative engine
// code, and the Oracle side of it (its number and message) is kept in an
// extended error record (ZE_ERRORW: engine code, DBMS code, a first message
// of 512 and a second of 4096 UTF-16 units), one in the connection record and
// one in each stream record, which the server sends to its client.
//
// The string pools: numbered slots (from 1) of scratch text, one pool of
// UTF-16 and one of 8-bit text per connection, into which the SQL builders
// convert their literals without allocating per call. A slot keeps its buffer
// until the connection ends; its text is valid until the next conversion
// into the same slot. Callers pick different slots for texts that must be
// alive at the same time.
//
// This header must not include dbconn.h (which includes it).

#include <cstdint>

#include "zeltypes.h"

struct _DB_ConnectionRecord;
struct _DB_StreamRecord;

// An Oracle error as the statement layer hands it on, by value: the Oracle
// number (0 for none) and its message (empty for none).
enum { DB_OCI_ERRMSG_LEN = 512 };
struct DB_OCI_ERROR {
    int32_t code;
    WCHAR message[DB_OCI_ERRMSG_LEN];
};

// A pool of UTF-16 slots and a pool of 8-bit slots (fields of the connection
// record, zeroed by db_connect). Capacities are in units (bytes).
struct DB_WSTR_POOL {
    int32_t count;
    int32_t* sizes;
    WCHAR** slots;
};
struct DB_ASTR_POOL {
    int32_t count;
    int32_t* sizes;
    char** slots;
};
enum { DB_STR_POOL_FIRST_SLOTS = 10, DB_STR_POOL_MIN_SLOT = 1024 };

// ---- The connection's and the streams' extended error records --------------

void db_clear_zel_error(_DB_ConnectionRecord* conn);
// Records the Oracle error as the connection's extended error (engine code
// -51, the Oracle number and text, an empty second message) and writes it to
// the connection's error log as a verbose message. With a null connection
// the message goes to the default log and nothing is recorded.
void dberr(_DB_ConnectionRecord* conn, DB_OCI_ERROR error);
// Appends "(text)" to the first message of the connection's record (cut to
// the message's width): 0, or -12 when memory runs out.
int dberr_append_msg(_DB_ConnectionRecord* conn, const WCHAR* text);
// The same as dberr on the stream's record (the log is its connection's).
void db_stream_err(_DB_StreamRecord* stream, DB_OCI_ERROR error);

// ---- Case mapping with the connection's locale ---------------------------------

// Upper-cases (lower-cases) the UTF-16 text in place; capacity is the
// buffer's size in units. A mapping that fails leaves the text as it was.
WCHAR* UPPERCASE(_DB_ConnectionRecord* conn, WCHAR* text, int capacity);
WCHAR* LOWERCASE(_DB_ConnectionRecord* conn, WCHAR* text, int capacity);

// ---- String pools ----------------------------------------------------------------

// The 8-bit invariant text widened into slot `slot` of the UTF-16 pool. When
// the pool cannot grow: a newly allocated text of question marks (at most 10)
// that nobody frees, so that a lost conversion fails as SQL downstream.
WCHAR* TOWSTR(_DB_ConnectionRecord* conn, const char* text, int slot);
// The UTF-16 text in the connection's code page in slot `slot` of the 8-bit
// pool; the same fallback.
char* TOASTR(_DB_ConnectionRecord* conn, const WCHAR* text, int slot);
// Make sure slot `slot` exists and holds at least `units` units (bytes):
// 0, or -12 (nothing changed) when memory runs out.
int S_alloc_wstr_pool(_DB_ConnectionRecord* conn, int slot, int units);
int S_alloc_astr_pool(_DB_ConnectionRecord* conn, int slot, int bytes);
// Free every slot and both arrays of the pool; the pool is empty after.
void S_free_wstr_pool(_DB_ConnectionRecord* conn);
void S_free_astr_pool(_DB_ConnectionRecord* conn);

// The address of the head of the connection's pool of SQL text builders.
struct SQLStringPoolNode;
void db_get_string_pool_handle(_DB_ConnectionRecord* conn, SQLStringPoolNode** head);
