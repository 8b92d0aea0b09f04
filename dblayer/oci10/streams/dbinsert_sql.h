#pragma once

#include "zeldb_streams.h"

// The SQL texts of the edit streams: the INSERT of an insert stream, the
// UPDATE statements of the update and set-row streams, and the rewriting of
// a user where clause onto another table name.
//
// Names are spliced only as the edit set-ups checked them: the table is the
// parsed owner.table of a table that was described, the columns are the
// described names of that table (db_edit_identifier quotes them when they
// are not regular identifiers). Values never enter a text: every value is a
// placeholder (":a%d" for column values, ":s1" for the state id). A user
// where clause enters an UPDATE only inside its own parenthesised condition,
// " WHERE (" clause ")".
//
// Texts are assembled in the connection's pooled SQL strings; a line end
// breaks the text only when ZELPRETTYSQL is set. Every generator returns 0
// and a new text in *out (the caller frees it with free()), or -12.

#include <cstdint>

#include "zeltypes.h"

struct _DB_StreamRecord;
struct _DB_ConnectionRecord;
struct DB_EditStream;
struct ZE_REGINFO;

// DBMS types of a column that are held back to the end of an INSERT (their
// values are bound when the row is executed).
enum { DB_TYPE_LONG_RAW = 24, DB_TYPE_CLOB = 112, DB_TYPE_BLOB = 113 };
int db_edit_is_held_back_type(int32_t dbms_type);

// The INSERT of an insert stream. table is the text written after INSERT
// INTO (owner.table, or the adds table for a versioned insert), alias the
// layer's table name (versioned inserts; null otherwise), names and
// dbms_types the columns in row order. state_id above 0 adds ZEL_STATE_ID
// bound as ":s1". The held-back columns (LONG RAW, BLOB, CLOB) are listed
// last; the placeholder number of each is written into lob_numbers[i] of
// its column i (other entries are set to 0; may be null).
int S_generate_insert_stmt(_DB_StreamRecord* stream, const WCHAR* table, const WCHAR* alias,
                           int column_count, const WCHAR* const* names, int64_t state_id,
                           const int32_t* dbms_types, int32_t* lob_numbers, WCHAR** out);

// An XML column takes part in an UPDATE's SET list (bound by its document
// id) only when its entry in xml_mask, one entry per XML column of the row
// in column order, is not 0; without a mask XML columns are left out (the
// documents' writer sets them). 1 when column i of the edited row is an
// XML column the mask includes, else 0.
int db_edit_xml_masked(const DB_EditStream* e, const int32_t* xml_mask, int column);

// The UPDATE by the stream's where clause: "UPDATE owner.table SET c1 =
// :a1, ... WHERE (clause)"; a shape column set to NULL is written "= NULL".
// XML columns take part as the edit's xml_mask says.
// shape_updated is set to 1 when the statement sets a shape value.
int S_gen_update_table_stmt(_DB_StreamRecord* stream, WCHAR** out, int* shape_updated);
// The same SET list for the one row whose ROWID is bound as ":zel_row".
int S_gen_update_table_rowid_stmt(_DB_StreamRecord* stream, WCHAR** out, int* shape_updated);
// The same SET list for the rows the where clause selects through the
// layer's feature table (its alias the spatial column's name, so a clause
// such as SHAPE.AREA > 10 names the feature row): " WHERE ROWID IN (SELECT
// T.ROWID FROM T, F S WHERE T.S = S.FID AND (clause))"; for an ST_GEOMETRY
// layer the UPDATE with the type's AREA and LEN reached through the table
// (T.S.AREA). Without such a layer, or for an ST_GEOMETRY clause that names
// neither, nothing is made (out stays null) and 0 is returned.
int S_gen_update_table_join_stmt(_DB_StreamRecord* stream, WCHAR** out, int* shape_updated);

// The UPDATE of one row by its row id: the stream's columns but the last
// (the row id's value), then " WHERE row_id_column = :a<n>"; versioned adds
// " AND ZEL_STATE_ID = :a<n+1>". XML columns take part as xml_mask says.
int S_gen_update_table_row_stmt(_DB_StreamRecord* stream, int with_shape, const int32_t* xml_mask,
                                int versioned, WCHAR** out, const WCHAR* row_id_column);

// Rewrites the references to the registration's table (D.O.N, O.N, N, each
// followed by ".") in the where clause onto new_table; the clause is
// upper-cased first. *where_clause is replaced (the old text freed) when a
// reference was rewritten. 0 or -12.
int S_parse_where_clause(_DB_StreamRecord* stream, const ZE_REGINFO* reginfo, WCHAR** where_clause,
                         const WCHAR* new_table);
