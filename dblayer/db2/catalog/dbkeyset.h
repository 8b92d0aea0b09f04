#pragma once

// The keyset table of a DB2 connection: a temporary table of the session
// ("session.KEYSET_<engine id>") in which a client stores sets of keys, each
// under a keyset id handed out by the connection, for later queries to join
// with. The connection keeps the table's name (keyset_table_name) and a
// keyset record (allocated on first use, kept for the connection's life)
// with the ids handed out; the instance close removes the table.
//
// This header must not include dbconn.h.

#include <cstdint>

#include "zeltypes.h"

struct _DB_ConnectionRecord;

enum {
    DB_KEYSET_OUT_OF_SEQUENCE = -113, // no keyset table
    DB_KEYSET_REMOVE_FAILED = -431
};

struct DB_KeysetId {
    int32_t id;
    DB_KeysetId* next;
};

struct DB_KeysetRecord {
    DB_KeysetId* ids; // handed out, in order
    int32_t next_id;  // 1 after creation
    int32_t created;
};

// Creates the table with its four indexes, or hands out the name of the one
// that exists (name: at least DB_NAME_OUT_UNITS units): 0; -1 without name;
// the configuration read's or the DDL's failure.
int DB_keysettable_create(_DB_ConnectionRecord* conn, WCHAR* name);
// The next keyset id: 0, -113 without a table, -12.
int DB_keysettable_get_keyset_id(_DB_ConnectionRecord* conn, int32_t* id);
// Deletes the keys of an id (not committed): 0, -113, -51.
int DB_keysettable_delete_keyset(_DB_ConnectionRecord* conn, int32_t id);
// Drops the table (committed) and forgets its ids: 0; -1 without a name;
// -113 without a table; -431.
int DB_keysettable_remove(_DB_ConnectionRecord* conn, const WCHAR* name);
