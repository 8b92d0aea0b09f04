// The query set-up commands of a client stream: QueryLayer and
// QueryWithInfo define the stream's query from a query description,
// SetSpatialConstraints attaches filters to it, FetchRow reads one row by
// its row id in a single command, QueryLogfile and SetLogFile tie a query to
// a log file.
//
// A handler reads its whole request first (so that the channel stays in
// step), then looks the stream up, runs the operation and answers the
// status and, on 0, the result description. A request that cannot be read
// whole (a count beyond what the record can hold, a failed transfer) cannot
// be framed again: the handler answers what it can and leaves the channel
// broken, and the command loop ends the connection after rolling back.
//
// The query description is read only through the channel's reader, in the
// form of the client's release: from release 89000 on the query-information
// record, before it the column list and the SQL construct. A description the
// server does not serve yet (bind parameters, XPath constraints, shape, raster and XML result
// columns) is refused with its code and the server goes on.
//
// Threads: like every handler, these belong to the connection's command-loop
// thread.
#pragma once

#include <cstddef>

#include "svr_info.h"
#include "zeltypes.h"

struct ZES_CHANNEL;
struct _ZE_QueryInfo;
struct ZE_REGINFO;
struct ZE_FILTER;

// Statuses of this file that the base library does not name.
enum SvQueryStatus : LONG {
    SV_QUERY_SHAPE_OR_ROW_NOT_FOUND = -22, // "Shape or row not found"
    SV_QUERY_SQL_SYNTAX = -42,             // a client text that cannot enter a statement
    SV_QUERY_NO_ROW_ID = -186,             // "Table has no integer row ID or spatial column"
    SV_QUERY_NOT_REGISTERED = -220,        // "Table not registered"
    SV_QUERY_INVALID_NAME = -322,          // a name that is not an identifier
    SV_QUERY_LOAD_ONLY_TABLE = -427,       // "The Table is in Load-only mode,operation Not allowed"
};

// ---- Handlers ---------------------------------------------------------------------

int SV_query(srvr_info* handle);                   // 53 QueryLayer
int SV_set_spatial_constraints(srvr_info* handle); // 55 SetSpatialConstraints
int SV_query_logfile(srvr_info* handle);           // 56 QueryLogfile
int SV_fetch_row(srvr_info* handle);               // 57 FetchRow
int SV_set_logfile(srvr_info* handle);             // 58 SetLogFile
int SV_query_with_info(srvr_info* handle);         // 214 QueryWithInfo

// ---- Operations --------------------------------------------------------------------

// The registration of a table of a query (an alias after the name is
// dropped): 0 with the record, -220 when the table is not registered, or
// the lookup's code. *by_registry (when given) says whether the answer is
// the connection's registry's, the one the database layer's own look-up of
// that name gets (not the instance's table registry asked in its place).
int query_registration(_SV_StreamRecord* stream, const WCHAR* table, ZE_REGINFO* reg,
                       bool* by_registry = nullptr);

// A query limited to the row ids of a log file (the description's log
// file, whose target is the query's first table): the log file's condition
// joins the where clause, then the query is defined as init_query does.
int query_logfile(_SV_StreamRecord* stream, _ZE_QueryInfo* description);
// Makes the stream's rows go to an open log file (log 0: to none), kept by
// the stream until it is reset: the layer stream adds the id of each row
// the query fetches, the server the id of a FetchRow's row when it is
// read; with log_only no row is sent. Before or after the query is defined; -66 for an
// edit stream (their rows are not logged), the layer's code for an unknown
// descriptor.
int set_logfile(_SV_StreamRecord* stream, LONG log, LONG log_only);
// Attaches spatial filters (the stream owns them from the call on, freed on
// failure). Each shape filter's shape is verified and its envelope computed
// from its points; its coordinate reference must be the layer's (-138).
// The layer is the query's, or the layer of the table the filters name
// (-133 for another layer than the query's, -66 without any). The search
// envelope is chosen from the filters (ZES_analyze_filters): filters that
// cannot overlap make the execution return no rows; when no filter is true
// (accepted for search orders 1 and 3) the whole layer is searched. Without
// filters the stream keeps none. An id filter becomes a shape filter of its
// row's shape (-22 for no such row, -25 without select permission).
int set_spatial_constraints(_SV_StreamRecord* stream, SHORT search_order, SHORT count,
                            ZE_FILTER* filters);
// At execution: the row's result words, one per filter when the client asked
// for them (0 or -12).
int query_filter_masks(_SV_StreamRecord* stream);
// After each fetched row of a search of the shape column alone: the search's
// feature into the row's shape value (0 or a code).
int query_search_feature_to_row(_SV_StreamRecord* stream);

// FetchRow: the row of `row_id` of a registered table with a row-id column,
// its columns described in the stream, its id added to the stream's log
// file when it has one. 0, -22 when there is no such row,
// -220 for a table that is not registered, -186 for one without a row-id
// column, -427 in load-only mode, or the set-up's and the layer's codes.
int init_fetch_row(ZES_CHANNEL* channel, _SV_StreamRecord* stream, const WCHAR* table, LONG row_id,
                   SHORT count, WCHAR** columns);
// Sends the row init_fetch_row read (its large values stay for SendBlob);
// nothing when the stream's rows go only to its log file.
int send_fetch_row_data(ZES_CHANNEL* channel, _SV_StreamRecord* stream);

// The result description of a defined query: its column definitions. 0, or
// -10 when a write failed.
int send_query_results(ZES_CHANNEL* channel, _SV_StreamRecord* stream);

// The table name without an alias after it (blanks inside double quotes
// belong to the name): false when it does not fit `units`.
bool tableWithoutAlias(const WCHAR* table, WCHAR* out, size_t units);
// The alias written after a query table's name (`name`, as
// tableWithoutAlias gives it): empty when there is none.
const WCHAR* tableAlias(const WCHAR* table, const WCHAR* name);
