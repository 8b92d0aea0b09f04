#pragma once

#include "zeldb_catalog.h"
#include "zeldb_codes.h"

// Tables of the Oracle database layer: creation from engine column
// definitions, columns added and dropped, truncate, drop, rename, the
// description of a table's columns (registered columns, else the
// dictionary), the listing of the tables a user may see, permissions,
// grants and revokes.
//
// Every table, column and user name that reaches a statement text is
// checked first: a name is one or two parts joined by a dot, each a regular
// identifier (DB_check_identifier) or a double-quoted identifier without a
// double quote inside; anything else is refused with -322 before any SQL
// runs. Values travel as bind variables.
//
// Results: 0 or a negative engine code; the Oracle side of a failure is in
// the connection's extended error.

#include <cstdint>

#include "zelrecords.h"
#include "zeltypes.h"

struct _DB_ConnectionRecord;
struct ZE_REGINFO;
struct DB_COLUMN_PARAMS;

// Privilege bits of the engine's access word.
enum {
    DB_GRANT_SELECT = 2,
    DB_GRANT_UPDATE = 4,
    DB_GRANT_INSERT = 8,
    DB_GRANT_DELETE = 16,
    DB_GRANT_ALL = 30,
};

// Engine codes of this file.
enum {
    DB_ERR_NOT_IDENTIFIER = -322, // a name that is not an identifier
    DB_ERR_TABLE_EXISTS = -62,
    DB_ERR_NO_PRIVILEGE = -25,
    DB_ERR_KEYWORD_UNKNOWN = -87,
    DB_ERR_GRANT_SELF = -105,
    DB_ERR_COLUMN_EXISTS = -291,
    DB_ERR_REVOKE_KEEPS_SELECT = -441,
};

// ---- Names -----------------------------------------------------------------------------

// The same for a column name (table.column and owner.table.column allowed).
int db_column_check_name(_DB_ConnectionRecord* conn, const WCHAR* name);
// The same for a user name (one part).
int db_user_check_name(_DB_ConnectionRecord* conn, const WCHAR* name);

// ---- Creation and change -------------------------------------------------------------------

// The type text of a create: 0 with the text, or -53 / -56 (nothing written).
// unicode_property: the connection's string-type property; national: the
// keyword's UNICODE_STRING is not "FALSE"; binary: the keyword's
// ATTRIBUTE_BINARY text, or null without a keyword.
int db_table_column_type_text(const ZE_COLUMN_DEFW* def, int unicode_property, int national,
                              const WCHAR* binary, WCHAR* out, int units);
// The same statement with the columns keeping the Oracle types of an
// existing table (one DBMS description per column).
int db_table_create_using_dbmstypes(_DB_ConnectionRecord* conn, const WCHAR* table, int16_t count,
                                    const ZE_COLUMN_DEFW* column_defs, const WCHAR* keyword,
                                    int32_t kind, const DB_COLUMN_PARAMS* dbms_columns);

// ---- Description
// ---------------------------------------------------------------------------------

// Through the dictionary ("SELECT * FROM <table>"); the two side arrays
// (buffer bytes and OCI types per column) are handed out when asked.
int db_table_describe_from_dbms(_DB_ConnectionRecord* conn, const WCHAR* table,
                                const ZE_REGINFO* registration, int16_t* count,
                                ZE_COLUMN_DEFW** column_defs, int32_t** buffer_bytes,
                                int32_t** oci_types);
// The same, with one DBMS description per column (a new array) instead.
int db_table_describe_dbmstypes(_DB_ConnectionRecord* conn, const WCHAR* table,
                                const ZE_REGINFO* registration, int16_t* count,
                                ZE_COLUMN_DEFW** column_defs, DB_COLUMN_PARAMS** dbms_columns);
// Marks the layer's spatial column among described ZE_INT32 columns (type
// ZE_SHAPE, size and digits 0): 0, or -51.
int db_find_spatial_column(_DB_ConnectionRecord* conn, int16_t count, ZE_COLUMN_DEFW* column_defs,
                           const WCHAR* table);

// ---- LOB columns of an edit statement --------------------------------------------------------

struct DB_BLOBTYPE;
struct _DB_StreamRecord;
// Fills the LOB-type record (initialised by db_BLOBTYPE_initialize; reset
// here) for a select text of count columns: the Oracle type of each column,
// the number of CLOB and BLOB columns and, when there is one, a LOB work
// record per column. 0, -37 / -38 for a missing table / column, -51, -12.
int db_table_describe_blob_types(_DB_ConnectionRecord* conn, DB_BLOBTYPE* lob_types,
                                 const WCHAR* select_text, int count);
// The same for the listed columns of owner.table.
int db_table_describe_by_column_defs(_DB_ConnectionRecord* conn, DB_BLOBTYPE* lob_types,
                                     const WCHAR* owner, const WCHAR* table, int count,
                                     const ZE_COLUMN_DEFW* column_defs);
// The same for column names (their qualifiers dropped), on the stream's
// connection.
int db_table_describe_by_column_names(_DB_StreamRecord* stream, DB_BLOBTYPE* lob_types,
                                      const WCHAR* owner, const WCHAR* table, int count,
                                      const WCHAR* const* column_names);

// ---- Listing and permissions ------------------------------------------------------------------

// Whether a table name is one of the engine's own per-object tables (A, B,
// D, F, L or S followed only by digits; ZEL_XML_IDX or ZEL_XML_DOC followed
// only by digits), which listings leave out.
bool db_table_is_support_name(const WCHAR* table);
int DB_table_get_grantee_permissions(_DB_ConnectionRecord* conn, const WCHAR* user,
                                     const WCHAR* table, int32_t* bits);
// ALL_CATALOG rows for owner and table (0 or 1).
int db_table_all_catalog_count(_DB_ConnectionRecord* conn, const WCHAR* owner, const WCHAR* table,
                               int32_t* count);
int db_table_grant_access(_DB_ConnectionRecord* conn, const WCHAR* table, int privileges,
                          int with_grant, const WCHAR* grantee);
int db_table_revoke_access(_DB_ConnectionRecord* conn, const WCHAR* table, int privileges,
                           const WCHAR* grantee);
// Grants on target what the current user granted on source, grantee by
// grantee (the grantable privileges with the grant option); with
// update_implies_insert_delete an UPDATE brings INSERT and DELETE along.
// 0, or -51 at the first statement or fetch that fails (what ran stays).
int db_table_duplicate_grants(_DB_ConnectionRecord* conn, const WCHAR* source, const WCHAR* target,
                              int update_implies_insert_delete);
// Applies the column defaults of source to the same columns of target
// ("ALTER TABLE ... MODIFY ... DEFAULT ..."): 0 (also without defaults), or
// -51 at the first failure (what ran stays).
int db_table_duplicate_default_values(_DB_ConnectionRecord* conn, const WCHAR* source,
                                      const WCHAR* target);
// Adds the enabled check constraints of the current user's source table to
// target, without the DBMS's own NOT NULL checks: 0 or -51 as above.
int db_table_duplicate_check_constraints(_DB_ConnectionRecord* conn, const WCHAR* source,
                                         const WCHAR* target);
// 1 when the instance has no layer yet, else 0; -51.
int DB_is_first_layer(_DB_ConnectionRecord* conn);
