// Pooled SQL strings: growable UTF-16 texts in which the layer assembles its
// statements piece by piece. Every connection keeps a pool of them whose first
// node lives in the connection record; a string taken from the pool and given
// back keeps its buffer, so a connection's SQL buffers stop growing once its
// largest statement has been built. One thread uses a connection's pool.
#pragma once

#include <cstdint>

#include "zeltypes.h"

struct _DB_ConnectionRecord;

// The SQL text builder. `used` and `capacity` count bytes; the text is
// zero-terminated once a buffer exists (null before the first append).
struct SQLStringBuilder {
    WCHAR* text;
    uint32_t used;
    uint32_t capacity;
    int32_t growable;  // 1: the buffer grows; 0: a text that does not fit fails with -250
    int32_t pretty;    // 1: a line end appends "\n"
    int32_t unchecked; // 1: appends skip the capacity check
};

// A node of a connection's pool; the first one is a field of the connection
// record, the others are allocated and linked in behind it.
struct SQLStringPoolNode {
    int32_t in_use;
    SQLStringBuilder string;
    SQLStringPoolNode* next;
};

enum {
    DB_SQLSTRING_STEP = 2048,    // growth step of a growable builder, bytes
    DB_SQLSTRING_TOO_LONG = -250 // a fixed builder that cannot take the piece
};

// The pool of a connection, given by its first node: hands out a free string
// (empty; 0 or -12), takes one back keeping its buffer, and frees every
// buffer and every allocated node.
int db_SQLstring_pool_get(SQLStringPoolNode* head, SQLStringBuilder** out);
void db_SQLstring_pool_release(SQLStringPoolNode* head, SQLStringBuilder* string);
void db_SQLstring_pool_free(SQLStringPoolNode* head);

// A builder over a caller's buffer of `capacity_bytes` bytes that does not
// grow (a text that would not fit fails with -250). The buffer is emptied.
void db_SQLstring_init_fixed(SQLStringBuilder* string, WCHAR* buffer, uint32_t capacity_bytes);

// Appends an 8-bit (invariant) or UTF-16 piece: 0, -12 or -250; a null or
// empty piece changes nothing; a failed append leaves the string as it was.
int db_SQLstring_concat(SQLStringBuilder* string, const char* piece);
int db_SQLstring_concatW(SQLStringBuilder* string, const WCHAR* piece);
// The line end: "\n" when the string is pretty, nothing otherwise.
int db_SQLstring_eol(SQLStringBuilder* string);
// Appends the pieces of a null-terminated list in order, stopping at the
// first failing append (its code returned), then the line end.
int db_SQLstring_addline(SQLStringBuilder* string, const char* piece, ...);
int db_SQLstring_addlineW(SQLStringBuilder* string, const WCHAR* piece, ...);

// The pool of the connection (its first node is a field of the record).
int db_get_SQLstring(_DB_ConnectionRecord* conn, SQLStringBuilder** out);
void db_release_SQLstring(_DB_ConnectionRecord* conn, SQLStringBuilder* string);
int db_free_SQLstring_pool(_DB_ConnectionRecord* conn);
