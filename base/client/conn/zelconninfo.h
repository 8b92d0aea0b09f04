// Connection-level calls that ask the per-connection server without opening
// a stream: localized error texts and extended errors, what the connection
// knows about its server, its settings, transactions and databases; and the
// client-side helpers that copy records between the narrow and the UTF-16
// forms, split qualified table names and check envelopes and shape types.
#pragma once

#include <ctime>

#include "zelconn.h"
#include "zelrecords.h"
#include "zelshape.h"
#include "zelstream.h"

// ---- What the connection knows about its server.
// DBMS kinds from the server's release description.
int ZES_get_dbms_id(ZE_CONNECTION connection, LONG* kind);
int ZES_is_extended_dbms(ZE_CONNECTION connection, LONG* extended);
LONG ZES_dbms_id_of(const char* description);

// ---- Databases. Lists are one block (ZE_NAME_LEN + 1 units per name),

// ---- Transactions.
int ZES_convert_binary_layer(ZE_CONNECTION connection, const WCHAR* table, const WCHAR* column,
                             LONG mode);
int ZES_convert_binary_table(ZE_CONNECTION connection, const WCHAR* table, LONG mode);
int ZES_list_blob_tables();
// Walks the connection's streams: flushes (or drops) the buffered rows of
// executing insert and update streams; with return_rowids each stream also
// hands back its unused row ids.
int ZES_flush_all_streams(ZE_CONNECTION connection, int stop_on_error, int return_rowids);
int ZES_discard_all_streams(ZE_CONNECTION connection);

// ---- Qualification rules of the connection's DBMS (bits of
// name_rules_flags): 1 loaded, 2 a table name carries the database, 4 the
// owner; a column name carries 8 the database, 16 the owner, 32 the table.
enum {
    ZE_QUALIFY_RULES_LOADED = 1,
    ZE_QUALIFY_TABLE_DATABASE = 2,
    ZE_QUALIFY_TABLE_OWNER = 4,
    ZE_QUALIFY_COLUMN_DATABASE = 8,
    ZE_QUALIFY_COLUMN_OWNER = 16,
    ZE_QUALIFY_COLUMN_TABLE = 32,
};
// The client's own rules for the DBMS of the server (servers of major
// release 3 and older): 0, the DBMS lookup's code, or -1 with a warning on
// standard error for a DBMS the client does not know. The caller holds the
// connection.
int ZES_make_client_qualify_rules(ZE_CONNECTION connection);
// Loads the rules once: the client's own for old servers, else the
// server's (opcode 180). 0, -10, or the server's status. The caller holds
// the connection.
int ZES_load_qualify_rules(ZE_CONNECTION connection);

// ---- Qualified table names: the database of at most 31 units, owner and
// table of at most 159 (outputs of ZE_NAME_LEN, 160 and 160 units).
int ZES_parse_table_name(ZE_CONNECTION connection, const WCHAR* name, WCHAR* database, WCHAR* owner,
                         WCHAR* table);

// ---- Record copies between the narrow and the UTF-16 forms (cnv: the
int ZES_alloc_copy_sql_construct_w(ZES_CPGCNV* cnv, const ZE_SQL_CONSTRUCT* narrow,
                                   ZE_SQL_CONSTRUCTW** wide);
// Frees such a copy with its where clause.
void ZES_free_sql_construct_w(ZE_SQL_CONSTRUCTW* wide);
int ZES_alloc_copy_column_defs_w(ZES_CPGCNV* cnv, int count, const ZE_COLUMN_DEF* defs,
                                 ZE_COLUMN_DEFW** copies);
int ZES_alloc_copy_column_defs_a(ZES_CPGCNV* cnv, int count, const ZE_COLUMN_DEFW* defs,
                                 ZE_COLUMN_DEF** copies);
int ZES_alloc_copy_index_defs_w(ZES_CPGCNV* cnv, int count, const ZE_INDEX_DEF* defs,
                                ZE_INDEX_DEFW** copies);
int ZES_alloc_copy_index_defs_a(ZES_CPGCNV* cnv, int count, const ZE_INDEX_DEFW* defs,
                                ZE_INDEX_DEF** copies);
void ZES_free_index_defs_w(int count, ZE_INDEX_DEFW* defs);
void ZES_free_index_defs_a(int count, ZE_INDEX_DEF* defs);
// One block of count strings of size characters (and a terminator each).
int ZES_alloc_copy_wstring_array(ZES_CPGCNV* cnv, int count, const CHAR* const* strings, int size,
                                 WCHAR*** array);
int ZES_alloc_copy_astring_array(ZES_CPGCNV* cnv, int count, const WCHAR* const* strings, int size,
                                 CHAR*** array);
// A copy of text: into *copy when it already points at a buffer (which must
// hold 2 x strlen + 1 units, or 2 x length + 1 bytes, as ZES_wastrcpy and
// ZES_awstrcpy require), else into a new one.
int ZES_alloc_copy_wstring(ZES_CPGCNV* cnv, const CHAR* text, WCHAR** copy);
int ZES_alloc_copy_astring(ZES_CPGCNV* cnv, const WCHAR* text, CHAR** copy);
void ZES_init_column_bind_info(int count, ZES_COLUMN_BIND* binds);
int ZES_validate_envelope(const ZE_SYSTEM_ENVELOPE* envelope);
int ZES_validate_ze_envelope(const ZE_ENVELOPE* envelope);
// 0 when a shape of this entity type and these properties may go into a
// layer with the shape-type mask; -29 unknown type; -35 not allowed.
int ZES_verify_allowable_entity(LONG entity, int has_z, int has_m, int has_annotation,
                                LONG cad_length, LONG mask);
// The shape's entity and parts against the allowed mask: 0, -65, -35.
int ZES_verify_allowable_features(_ZE_ClientRecord* connection, ZE_SHAPE shape, LONG mask);

#define ZEL_API_ENTRY ZEL_DECLARE_API_ENTRY
#define ZEL_TRACED_ENTRY ZEL_DECLARE_TRACED_ENTRY
#define ZEL_ENTRY ZEL_DECLARE_ENTRY
#include "zelconninfo_entries.h"
#undef ZEL_ENTRY
#undef ZEL_API_ENTRY
#undef ZEL_TRACED_ENTRY
