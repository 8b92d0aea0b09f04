// Long binary columns of a query read by row id: the main statement carries
// the row id of each such column's table after the caller's columns and
// array-fetches every column's first piece; a value longer than its first
// piece is read through the column's blob statement, a single-row select by
// that row id, in pieces. Internal to the layer.
#pragma once

#include <cstdint>

#include "zeltypes.h"

struct _DB_StreamRecord;
struct _DB_StateSelect;
struct _ZE_LogFile;
struct _DB_ConnectionRecord;
struct ZE_SQL_CONSTRUCTW;

// After the main statement of a layer query was prepared: when its select
// list holds long binary columns, a blob statement per column is made and
// the row ids they need are added to the select list (*rebuilt then holds
// the new statement text, malloc'ed, for the caller to prepare; null when
// nothing changed). 0 or a negative code.
// The statement described is the stream's own, or the one given (the
// difference cursor of a versioned read of a difference or edit kind).
int S_make_blob_nonblob_sql_stmt(_DB_StreamRecord* stream, const _DB_StateSelect* state,
                                 _ZE_LogFile* log_file, WCHAR** rebuilt, int* shape_selected,
                                 struct DB_SDA_DEF* described = nullptr);
// The describe-cache road: when the stream's cached description (its
// describe_list) holds long binary columns, a blob record and statement per
// column and the row-id items they need after the caller's columns (in
// blob_select_extra, for the statement the query set-up builds next). The
// cached description itself is left as it is: the describe adds the
// row-id positions behind its columns. 0 or a negative code; nothing
// changes without such columns.
int S_check_for_binary_columns(_DB_StreamRecord* stream);
// The items a "*" of a query stands for: "T.*" (or "O.T.*") the table's
// columns each as " T.column" (the table as written), a bare "*" every
// column of the query's tables in order; one block (*expanded) to free. 0 or
// the table describe's code.
int S_expand_asterisk(_DB_ConnectionRecord* conn, const WCHAR* column,
                      const ZE_SQL_CONSTRUCTW* construct, SHORT* count, WCHAR*** expanded);
// Frees the blob statements and records of the stream.
void db_free_blob_cursors(_DB_StreamRecord* stream);
// The blob record of a select-list position, or null.
struct DB_StreamBlob* db_stream_blob_of(_DB_StreamRecord* stream, int32_t position);
// The next segment of the current row's value of a column read by row id:
// a length below 0 on entry starts the value through its blob statement.
int db_stream_get_blob_by_rowid(_DB_StreamRecord* stream, DB_StreamBlob* blob, int32_t segment,
                                LONG* length, void* buffer);
// Reads what is left of a value the caller abandoned: 0 or a DBMS status.
int db_stream_close_blob_by_rowid(_DB_StreamRecord* stream, DB_StreamBlob* blob);
