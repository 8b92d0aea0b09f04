// Envelopes of a layer's shapes, aggregated in the database with the
// spatial extender's ST_MinX ... ST_MaxZ: the whole layer, the rows that a
// construct (tables and a where clause) selects, the rows of a list of row
// ids, and the spatial-index form over the layer's table alone.
//
// Every result starts as the empty envelope (minimum x and y 2^63, maximum
// x and y 0) with z 0; an aggregate that is NULL (no row, no shape) leaves
// its output as it was, so a layer without shapes gives the empty envelope
// and 0.
//
// Names and clauses of a construct are checked as a query's are (dbquery.h):
// -42 before anything is prepared. Results: 0; -20 (the layer's table is
// missing); -42 (a name or column the database does not know, a clause it
// cannot read; the statement goes to the error log); -51 with the DB2
// diagnostic as the connection's extended error; -12.
#pragma once

#include <cstdint>

#include "zeltypes.h"

struct _DB_ConnectionRecord;
struct _DB_StateSelect;
struct _DB_StreamRecord;
struct _ZE_LogFile;
struct _ZE_LayerRecord;
struct ZE_SQL_CONSTRUCTW;

enum { DB_ENVELOPE_LAYER_NOEXIST = -20, DB_ENVELOPE_SYNTAX = -42 };

// The empty envelope's minimum (2^63 as a double).
constexpr double DB_ENVELOPE_EMPTY_MIN = 9223372036854775808.0;

// 1 when minimum x > maximum x or minimum y > maximum y.
int db_envelope_is_empty(const double envelope[4]);
// envelope := the empty envelope, z := 0.
void db_envelope_preset(double envelope[4], double* zmin, double* zmax);

// construct null: the whole layer. use_index: the spatial-index form (the
// layer's table alone), unless a version filter is on.
int DB_layer_calculate_envelope(_DB_ConnectionRecord* conn, _ZE_LayerRecord* layer,
                                const ZE_SQL_CONSTRUCTW* construct, _DB_StateSelect* state,
                                int use_index, double envelope[4], double* zmin, double* zmax);
// The same for a construct whose where clause holds one integer marker,
// bound to *row_id; on the stream's connection.
int DB_layer_calculate_row_envelope(_DB_StreamRecord* stream, _ZE_LayerRecord* layer,
                                    const ZE_SQL_CONSTRUCTW* construct, int use_index,
                                    double envelope[4], double* zmin, double* zmax,
                                    const int32_t* row_id);
// The statement run on the stream's connection, the stream's dynamic
// parameters bound from the first marker (their bind's code: -65, -114,
// -37, -42, -51, the diagnostic on the stream); the caller presets the
// outputs.
int db_stream_exec_get_envelope(_DB_StreamRecord* stream, const WCHAR* sql, double envelope[4],
                                double* zmin, double* zmax);
// The aggregate statement of a construct (null: the whole layer) without
// version filter and log file; *has_where tells whether it has a WHERE
// part. 0, -42, -12.
int db_make_envelope_sql(_DB_ConnectionRecord* conn, const _ZE_LayerRecord* layer,
                         const ZE_SQL_CONSTRUCTW* construct, WCHAR** sql, int* has_where);

// The rows of the layer's table whose registered row-id column holds one
// of the ids, among those the construct selects. An empty list: 0 with the
// empty envelope.
int DB_get_envelope_by_fids(_DB_ConnectionRecord* conn, _ZE_LayerRecord* layer, int32_t count,
                            const int32_t* ids, const ZE_SQL_CONSTRUCTW* construct,
                            double envelope[4], double* zmin, double* zmax);
// DB2 keeps no feature ids apart from row ids: 0, the outputs untouched.
int DB_envelope_get_by_fids(_DB_ConnectionRecord* conn, _ZE_LayerRecord* layer, int32_t count,
                            const int32_t* fids, const ZE_SQL_CONSTRUCTW* construct,
                            double envelope[4], double* zmin, double* zmax);
// The rows of the construct (null: the whole layer) whose row ids (or
// column values, for a log file of a column) the log file holds. -186 (no
// column to join by).
int DB_envelope_get_by_logfile(_DB_ConnectionRecord* conn, _ZE_LayerRecord* layer, _ZE_LogFile* log,
                               const ZE_SQL_CONSTRUCTW* construct, _DB_StateSelect* state,
                               double envelope[4], double* zmin, double* zmax);
