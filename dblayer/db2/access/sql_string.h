// SQL text builders of the DB2 layer: growable (or fixed) UTF-16 texts in
// which statements are assembled piece by piece. With the environment
// variable ZELPRETTYSQL present when a builder is reset (as read at the
// last connect, dbenv_flags.h), every line the builder ends carries a line
// feed. One thread uses a builder at a time.
#pragma once

#include <cstdint>

#include "zeltypes.h"

// `used` and `capacity` count bytes; the text is zero-terminated once a
// buffer exists (null before the first append).
struct SQLStringBuilder {
    WCHAR* text;
    uint32_t used;
    uint32_t capacity;
    int32_t growable;  // 1: the builder owns its text, which grows; 0: fixed buffer
    int32_t pretty;    // 1: a line end appends "\n"
    int32_t unchecked; // 1: appends skip the capacity check of a fixed buffer
};

enum {
    DB_SQLSTRING_STEP = 2048,    // growth step of a growable builder, bytes
    DB_SQLSTRING_TOO_LONG = -250 // a fixed builder that cannot take the piece
};

// Frees the text when the builder owns it, then makes the builder empty,
// owning and growable, pretty when ZELPRETTYSQL is set.
void db_SQLstring_reset(SQLStringBuilder* string);
// Frees an owned text; the builder is all zero afterwards.
void db_SQLstring_free(SQLStringBuilder* string);
// A builder over a caller's buffer of `capacity_bytes` bytes that does not
// grow. The buffer is emptied.
void db_SQLstring_init_fixed(SQLStringBuilder* string, WCHAR* buffer, uint32_t capacity_bytes);

// Appends an 8-bit (invariant) or UTF-16 piece: 0, -12 or -250; a null or
// empty piece changes nothing; a failed append leaves the text as it was.
int db_SQLstring_concat(SQLStringBuilder* string, const char* piece);
int db_SQLstring_concatW(SQLStringBuilder* string, const WCHAR* piece);
// The pieces of a null-terminated list in order (the first failing append
// ends it with its code), then the line end.
int db_SQLstring_addline(SQLStringBuilder* string, const char* piece, ...);
int db_SQLstring_addlineW(SQLStringBuilder* string, const WCHAR* piece, ...);

// ---- The string pool of a connection --------------------------------------------

struct _DB_ConnectionRecord;

// A node of a connection's pool; the first one is a field of the connection
// record (sql_strings), the others are allocated and linked in behind it.
struct SQLStringPoolNode {
    int32_t in_use;
    SQLStringBuilder string;
    SQLStringPoolNode* next;
};

// Takes a free text of the connection's pool, empty and growable (pretty
// when ZELPRETTYSQL is set), adding a node when all are taken: 0, -12 or
// -65. The text keeps its buffer between uses.
int db_get_SQLstring(_DB_ConnectionRecord* conn, SQLStringBuilder** out);
// Gives a text back to the pool (a text not of the pool is ignored).
void db_release_SQLstring(_DB_ConnectionRecord* conn, SQLStringBuilder* string);
// Frees every text and every added node of the pool.
void db_free_SQLstring_pool(_DB_ConnectionRecord* conn);
