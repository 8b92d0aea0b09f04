// Envelopes of a layer's features from its feature table: the whole layer,
// the rows a where clause over the layer's and other tables selects, a list
// of feature ids, and the quick answer read from the grid index alone (whole
// cells, so it contains the exact envelope).
//
// Every result starts at minimum x and y 2^63 and maximum x and y 0, Z 0;
// the aggregate overwrites only what it returns, so no rows leave an
// inverted envelope.
#pragma once

#include "zeldb_spatial.h"

#include <cstdint>
#include <string>
#include <vector>

#include "zeltypes.h"

struct _DB_ConnectionRecord;
struct _DB_StateSelect;
struct _DB_StreamRecord;
struct _ZE_LogFile;
struct _ZE_LayerRecord;
struct ZE_SQL_CONSTRUCTW;

// Engine code of a request this layer does not serve yet (versions, log
// files).
enum { DB_ENVELOPE_UNSUPPORTED = -210 };

// The envelope of the listed feature ids (count above 0).
int DB_envelope_get_by_fids(_DB_ConnectionRecord* conn, _ZE_LayerRecord* layer, int32_t count,
                            const int32_t* fids, const ZE_SQL_CONSTRUCTW* construct,
                            double envelope[4], double* zmin, double* zmax);
// The quick answer from S<n>'s cell extremes per level.
int db_get_envelope_by_spix(_DB_ConnectionRecord* conn, double envelope[4], double* zmin,
                            double* zmax, _ZE_LayerRecord* layer);

// The FROM list over the layer's feature table (aliased by the spatial
// column), the construct's other tables and the business table when the
// construct names it, has other tables or a where clause; and the
// conditions: the where clause in parentheses, the join of the feature
// table to the business table (empty when none is needed).
struct DB_LayerQueryText {
    std::u16string from;
    std::u16string conditions;
};
DB_LayerQueryText db_layer_query_text(const _ZE_LayerRecord* layer,
                                      const ZE_SQL_CONSTRUCTW* construct);
// The layer's table as a state selection of the standard kind reads it: the
// version source of its entry over every column of the table (text) with
// its alias; both empty when the selection reads the table as it stands
// (none, kinds 0 and 1, a table it does not version). -210 for a selection
// of differences or one that versions another table of the query.
struct DB_LayerStateSource {
    std::u16string text, alias;
};
int db_layer_state_source(_DB_ConnectionRecord* conn, const _ZE_LayerRecord* layer,
                          const _DB_StateSelect* state, DB_LayerStateSource* out);
// The same for the table owner.name (empty when the selection does not
// version it).
int db_table_state_source(_DB_ConnectionRecord* conn, const WCHAR* owner, const WCHAR* name,
                          const _DB_StateSelect* state, DB_LayerStateSource* out);
// As db_layer_query_text, the layer's table read through its version
// source (always joined) and the clause naming it by the source's alias.
DB_LayerQueryText db_layer_query_text(const _ZE_LayerRecord* layer,
                                      const ZE_SQL_CONSTRUCTW* construct,
                                      const DB_LayerStateSource* source);
int db_layer_query_text_in_state(_DB_ConnectionRecord* conn, const _ZE_LayerRecord* layer,
                                 const ZE_SQL_CONSTRUCTW* construct, const _DB_StateSelect* state,
                                 DB_LayerQueryText* out);

// A statement over the values of an ST_GEOMETRY layer's column: select
// names them through the layer's table as db_st_layer_reference names it
// ("a", or in a state the alias of its version source, which the statement
// reads the state's rows through); the other tables of the construct stand
// beside it, joined by its where clause alone (a clause that names the
// layer's table by its name or owner-qualified name names the reference;
// in a state the versioned tables by their aliases); rows without a shape
// or with an empty one are left out. The text goes to the connection's
// error log. 0, -12 or the clause parser's code.
int db_st_layer_statement(_DB_ConnectionRecord* conn, const _ZE_LayerRecord* layer,
                          const ZE_SQL_CONSTRUCTW* construct, const _DB_StateSelect* state,
                          const DB_LayerStateSource* source, const std::u16string& select,
                          std::u16string* out);
// The name the ST statement gives the layer's table: "a", or the alias of
// the version source (a source of empty text: none).
std::u16string db_st_layer_reference(const DB_LayerStateSource* source);

// The aggregate statement over the layer's envelope columns for the tables
// and where clause of a construct (null: the whole layer); both texts go to
// the connection's error log.
std::u16string S_make_envp_sql_stmt(_DB_ConnectionRecord* conn, const _ZE_LayerRecord* layer,
                                    const ZE_SQL_CONSTRUCTW* construct);
std::u16string S_make_envp_sql_stmt(_DB_ConnectionRecord* conn, const _ZE_LayerRecord* layer,
                                    const DB_LayerQueryText& q);
// The envelope of the rows a construct selects whose where clause names the
// row id as ":a1", run through the stream's row cursor (prepared once for
// each text while the stream's operation lasts); use_index: the grid's
// quick answer. 0, -196, -51, -12, -139.
int DB_layer_calculate_row_envelope(_DB_StreamRecord* stream, _ZE_LayerRecord* layer,
                                    const ZE_SQL_CONSTRUCTW* construct, int use_index,
                                    double envelope[4], double* zmin, double* zmax,
                                    const int32_t* row_id);
// An envelope aggregate run through the stream's own envelope cursor,
// prepared once for each text while the stream's operation lasts (the
// start values are the caller's): 0, -51, -12.
int S_stream_exec_get_envelope(_DB_StreamRecord* stream, const WCHAR* sql, double envelope[4],
                               double* zmin, double* zmax);

// A construct whose where clause also keeps only the rows a log file holds:
// a log file of the layer holds feature ids (compared with the feature
// table's fid), a log file of its business table row ids (compared with the
// table's registered row-id column). Lives as long as the caller's
// construct; 0, -66 for a log file of another layer or table, the
// registry's failure, -12.
struct DB_LogConstruct {
    std::u16string where;
    std::vector<WCHAR*> tables; // the caller's texts
    // The construct over these texts into *c.
    void fill(ZE_SQL_CONSTRUCTW* c);
};
int db_layer_log_construct(_DB_ConnectionRecord* conn, const _ZE_LayerRecord* layer,
                           const _ZE_LogFile* log, const ZE_SQL_CONSTRUCTW* construct,
                           DB_LogConstruct* out);
