// The schema and administration calls of the client: index definitions,
// XML documents, tags, indexes and columns, the server configuration,
// instances and raster bands. Their records are in zelschema.h;
// zel_schema.h is the public side (the definitions, statistics records and
// handles a program sees).
#pragma once

#include "zel_schema.h"
#include "zelconn.h"
#include "zelschema.h"
#include "zelstats.h"
#include "zelstrmbuf.h"

// 1 when a column of the row is a raster column (type 9) whose value is
// present for the current row (indicator 2), else 0 (also for null).
int ZES_raster_present(const STREAM_ROW* row);
// Column descriptions: the record's tag. 0, or -347 for a null record or
// one without its tag; initialize writes the tag alone.
int ZES_column_info_ok(const ZE_COLUMNINFO* column);
int ZES_initialize_columninfo(ZE_COLUMNINFO* column);
// The narrow table list's free (the narrow index definitions' is in
// zelschema.h).
void ZE_table_free_listA_API(LONG num_tables, CHAR** tables);
// The server configuration read over a connection whose lock the caller
// holds (the record reset to its initial values first): the server's
// status, -358 for a null record, -88 for a server before release 90000,
// -10 for a broken channel.
int ZES_serverconfig_read(ZE_CONNECTION r, _ZE_ServerInfoRecord* info);
// The implementation of each entry implemented under its name with _API
// added, and every public entry.
#define ZEL_API_ENTRY ZEL_DECLARE_API_ENTRY
#define ZEL_TRACED_ENTRY ZEL_DECLARE_TRACED_ENTRY
#define ZEL_ENTRY ZEL_DECLARE_ENTRY
#include "zelschemaapi_entries.h"
#undef ZEL_ENTRY
#undef ZEL_API_ENTRY
#undef ZEL_TRACED_ENTRY
