#pragma once

// Id generators of registered tables: blocks of row ids, raster ids,
// raster band ids and XML document ids drawn from and given back to the
// generator table "I<registration id>" of a table through the engine
// procedures zel_get_rowids and zel_return_rowids, on the second
// connection and committed at once, so that concurrent servers never hand
// out the same id.

#include <cstdint>

#include "zeltypes.h"

struct _DB_ConnectionRecord;

enum {
    DB_ID_TYPE_FEATURE = 1, // served as DB_ID_TYPE_ROW
    DB_ID_TYPE_ROW = 2,
    DB_ID_TYPE_RASTER = 3,
    DB_ID_TYPE_BAND = 4,
    DB_ID_TYPE_XML = 1000, // plus the XML column id
};

// The id type a generator serves: 1 becomes 2; 2, 3, 4 and above 1000 as
// they are; -1 for any other.
int db_generator_id_type(int id_type);

// One request of ids.
struct DBS_GeneratorRange {
    _DB_ConnectionRecord* conn;
    int32_t id_type;
    const WCHAR* table; // the generator table's name
    int32_t wanted;
    int32_t first;    // out
    int32_t obtained; // out
};

// 0 with the range; -37 when the generator (table or base row) does not
// exist; -1 for a refused id type; the procedure's or the call's code.
int DBS_generator_get_range(DBS_GeneratorRange* range);
// Gives a range back. 0, -1 for a refused id type, -51 or the call's code.
int DBS_generator_return_range(_DB_ConnectionRecord* conn, int32_t id_type, const WCHAR* table,
                               int32_t count, int32_t first);
// 1 when a request for no ids succeeds, else 0.
int DBS_generator_exists(_DB_ConnectionRecord* conn, int32_t id_type, const WCHAR* table);
// The generator of the id type in the table "I<registration id>" (found
// on the session's schema path) restarts at next: given-back ranges are
// removed and the base row set. 0, 100 (no such base row) or the failing
// statement's code.
int DBS_generator_set_nextval(_DB_ConnectionRecord* conn, int32_t id_type, int32_t registration_id,
                              int32_t next);
// The procedures live inside the database: nothing to do. 0.
int S_create_id_procedures();
// Frees the held calls (the instance close).
void db_generator_release(_DB_ConnectionRecord* conn);

// Creates the generator of the id type for the registration, starting at
// first: the table "I<registration id>" in the owner's schema when missing
// (with the B_STORAGE of the registration's keyword, and the grants of the
// registered table), then its base row. 0; -1 for a refused id type; -62
// when the base row exists; -87 for a keyword without storage; the failing
// statement's code.
struct ZE_REGINFO;
int DBS_generator_create(_DB_ConnectionRecord* conn, int32_t id_type, const ZE_REGINFO* reg,
                         int32_t first);
// The generator of the id type restarts at first: its given-back ranges
// removed, its base row set; committed on the second connection. 0 or the
// failing statement's code.
int DBS_generator_reset(_DB_ConnectionRecord* conn, int32_t id_type, const ZE_REGINFO* reg,
                        int32_t first);
// Removes the id type from the table "I<registration id>" and drops the
// table when it serves no other: 0 (also without the table) or the failing
// step's code.
int DBS_generator_delete(_DB_ConnectionRecord* conn, int32_t id_type, int32_t registration_id);
