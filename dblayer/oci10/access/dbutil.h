// Small services of the Oracle database layer: the DBMS identity and
// release, the check of new object names and of the privileges an
// installation or upgrade needs, the rewriting of long IN-lists into bind
// variables, 64-bit integers to and from Oracle's VARNUM form, the
// modification counts of the VLB tables, and the four allocation flags of
// the connection record.
#pragma once

#include "zeldb_access.h"
#include "zeldb_codes.h"

#include <cstdint>

#include "zeltypes.h"

struct _DB_ConnectionRecord;
struct _DB_StreamRecord;
struct _ZE_QueryInfo;
struct _ZE_LayerRecord;
struct DB_SDA_DEF;

// DBMS release codes.
enum {
    DB_RELEASE_8_0_4 = 1,
    DB_RELEASE_8_0_5 = 2,
    DB_RELEASE_8_0_6 = 3,
    DB_RELEASE_8_1_0 = 4,
    DB_RELEASE_8_1_3 = 5,
    DB_RELEASE_8_1_5 = 6,
    DB_RELEASE_8_1_6 = 7,
    DB_RELEASE_8_1_7 = 8,
    DB_RELEASE_8_2 = 9,
    DB_RELEASE_9_0 = 10,
    DB_RELEASE_9_1 = 11,
    DB_RELEASE_9_2 = 12,
    DB_RELEASE_10_1 = 13,
    DB_RELEASE_10_2 = 14,
};

// A VARNUM: a length byte and up to 21 bytes of Oracle NUMBER; callers keep
// it in slots of this many bytes.
enum { DB_VARNUM_SLOT = 24 };

// ---- Identity and release ------------------------------------------------------

// 0, or -51 with the error recorded on the connection.
int db_get_dbms_release(_DB_ConnectionRecord* conn, int* release);
// The release code of a version text ("10.2.0.3.0" -> 14), 0 when none fits.
int db_dbms_release_code(const WCHAR* version);
int DB_database_version_get(_DB_ConnectionRecord* conn, WCHAR* text);

// ---- Checks ------------------------------------------------------------------------

// 0, -25 (privileges missing) or -51.
int DB_check_special_privileges(_DB_ConnectionRecord* conn, int upgrade);
// 0 when the names are equal (without regard to case on this DBMS).
int db_compare_wnames(_DB_ConnectionRecord* conn, const WCHAR* a, const WCHAR* b);

// ---- IN-lists ------------------------------------------------------------------------

// Splits an 8-bit comma list into values and the bind names ":s1", ":s2"...
// (10-byte texts). 0, -1 for a null list, -12. Freed with the free pair.
int db_gen_integer_bind_array(const char* list, int* count, int** values, char*** names);
int db_gen_int64_bind_array(const char* list, int* count, int64_t** values, char*** names);
void db_free_integer_bind_array(int** values, char** names, int count);
void db_free_int64_bind_array(int64_t* values, char** names, int count);
// Rewrites "<column> IN (v1,v2,...)" of the where clause into bind names;
// 0 with nothing produced when the clause has no such list; -12. The new
// clause is allocated (free).
int db_gen_bind_string(const WCHAR* where, const WCHAR* column, int* count, int** values,
                       char*** names, WCHAR** new_where);
// The collection form for the instance owner's ZELNumTab, bound as
// ":numtab"; the same results.
int db_gen_multiset_bind_string_owner(const WCHAR* owner, const WCHAR* where, const WCHAR* column,
                                      int* count, int** values, char*** names, WCHAR** new_where);

// The same with the stream's instance owner.
int db_gen_multiset_bind_string(_DB_StreamRecord* stream, const WCHAR* where, const WCHAR* column,
                                int* count, int** values, char*** names, WCHAR** new_where);
// Builds the stream's number-table collection from the values (as unsigned
// NUMBERs) and binds it as ":numtab": 0, or an OCI status or Oracle code.
int db_sda_array_bind_multiset(_DB_StreamRecord* stream, DB_SDA_DEF* sda, int count,
                               const int* values);
void db_oci_free_multiset(_DB_StreamRecord* stream);
// Frees the stream's collection when the scope ends (a null stream: none).
struct DbMultisetScope {
    _DB_StreamRecord* stream;
    ~DbMultisetScope() {
        if (stream != nullptr)
            db_oci_free_multiset(stream);
    }
};
// Keeps the client's invalid-shape mode in the stream: 0.
int DB_stream_set_invalidshape_mode(_DB_StreamRecord* stream, LONG mode);

// The stream's miscellaneous cursor: marked closed (init); closed, its
// buffer and descriptor freed when open (free: 0 or the free's result).
void db_stream_misc_cursors_init(_DB_StreamRecord* stream);
int db_stream_misc_cursors_free(_DB_StreamRecord* stream);

// Reads away the pending pieces of the stream's long binary columns (a
// column whose statement waits with 99) into a scratch buffer, fetch by
// fetch, keeping each column's last status: 0, -12, or the first failure.
int S_fetch_and_discard_blobs(_DB_StreamRecord* stream);
// The stream's user name and layer description.
WCHAR* db_stream_get_username(_DB_StreamRecord* stream);
_ZE_LayerRecord* db_stream_get_layer(_DB_StreamRecord* stream);

// The server's registration lookup (its callback) with the connection's
// server data: its result, or -1 when the server gave no callback.
struct ZE_REGINFO;
int db_registration_get_by_name(_DB_ConnectionRecord* conn, const WCHAR* name,
                                ZE_REGINFO* registration);
// The server's look-up (by name, by id) where it answers, else the
// instance's own (a layer serving no server, the set-up tools).
int db_registration_find_by_name(_DB_ConnectionRecord* conn, const WCHAR* name,
                                 ZE_REGINFO* registration);
int db_registration_find_by_id(_DB_ConnectionRecord* conn, int32_t id, ZE_REGINFO* registration);

// Copies the client's query description into the stream: 0, -12, -259 (no
// description) or -442 (keyset parameters without the keyset table).
int db_set_queryinfo(_DB_StreamRecord* stream, const _ZE_QueryInfo* info);
// Frees the stream's copy (also of a failed db_set_queryinfo).
void db_free_queryinfo(_DB_StreamRecord* stream);

// Query plans of a stream: the client's five and two for layers of single
// points.
enum { DB_PLAN_POINTS_JSF = 6, DB_PLAN_POINTS_JSFA = 7 };
// Chooses the stream's query plan from its query type, constraints, layer
// storage and select list; stores it in the stream and returns it.
int db_set_query_plan(_DB_StreamRecord* stream);

// ---- Numbers -------------------------------------------------------------------------

// A magnitude and its sign as a VARNUM (22 bytes are written).
void db_varnum_from_magnitude(uint64_t magnitude, int negative, uint8_t* out);
// Always 1.
int db_int64_to_varnumber(int64_t value, uint8_t* out);
// 1, or 0 when the number does not fit into 64 bits.
int db_varnumber_to_int64(const uint8_t* varnum, int64_t* value);

// ---- VLB timestamps --------------------------------------------------------------------

// ---- Connection record flags --------------------------------------------------------

void db_layer_buffer_set_alloc_flag(_DB_ConnectionRecord* conn, int flag);
int db_layer_buffer_is_allocated(_DB_ConnectionRecord* conn);
void db_layer_coordref_set_alloc_flag(_DB_ConnectionRecord* conn, int flag);
int db_layer_coordref_is_allocated(_DB_ConnectionRecord* conn);
void db_layer_sec_coordref_set_alloc_flag(_DB_ConnectionRecord* conn, int flag);
int db_layer_sec_coordref_is_allocated(_DB_ConnectionRecord* conn);
void db_access_query_set_init_flag(_DB_ConnectionRecord* conn, int flag);
int db_access_query_is_initialized(_DB_ConnectionRecord* conn);
