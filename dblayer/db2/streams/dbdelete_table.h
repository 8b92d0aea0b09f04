// Table deletes over plain tables: the rows a where clause selects, the
// rows of a list of ids, and delete streams set up once and executed again.
//
// The client's where clause is one SQL fragment (dbquery.h); a null or
// blank clause deletes every row. Nothing is committed here.
//
// Results: 0; -1002 when no row was deleted; -42 (a name that is no
// identifier, a clause that is not one fragment); -37 (no such table); -51
// with the DB2 diagnostic on the stream; -186 (no row-id column); -12; -65.
// The client's dynamic parameters bind from the first marker. After rows of
// a registered table went, the documents of its XML columns and the
// rasters of its raster column (bands and tiles) that no row holds any
// more go too, in the same transaction.
#pragma once

#include <cstdint>

#include "zeltypes.h"

struct _DB_StreamRecord;
struct ZE_REGINFO;

enum { DB_NO_ROWS_DELETED = -1002, DB_DELETE_IDS_PER_STATEMENT = 150 };

// Keeps the table ([owner.]table, the stream's user completing a bare name)
// and the left-justified clause for the executions.
int DB_stream_init_delete_table(_DB_StreamRecord* stream, const WCHAR* table, const WCHAR* where);
// The DELETE is prepared at the first execution and run again by the later
// ones; a failed execution prepares again the next time.
int DB_stream_execute_delete_table(_DB_StreamRecord* stream, const ZE_REGINFO* registration);
// One DELETE of the rows the clause selects.
int DB_stream_delete_where(_DB_StreamRecord* stream, const WCHAR* table, const WCHAR* where);
// The rows of the registered table whose row-id column holds one of the
// ids, DB_DELETE_IDS_PER_STATEMENT ids per statement. An empty list: 0.
int DB_stream_delete_by_ids(_DB_StreamRecord* stream, const ZE_REGINFO* registration,
                            const int32_t* ids, int32_t count);

// The table (owner.table) and where clause of the stream's delete set-up;
// 0, or -65 without one (*where null: every row).
int db_delete_stream_target(_DB_StreamRecord* stream, const WCHAR** table, const WCHAR** where);
