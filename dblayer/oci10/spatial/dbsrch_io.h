// The spatial search of a layer kept in F<n> and S<n> (binary points in a
// LONG RAW or a BLOB, or well-known binary in a BLOB): one statement per
// stream selects the candidate features from the grid table by the cell
// ranges of the search envelope on each grid level and envelope overlap,
// each candidate once, joined to F<n> for its feature columns. The rows are
// fetched in batches; each row becomes a candidate (id and envelope) that
// the envelope pre-test and then the exact test of spatial_test.h decide.
//
// A prepared search statement lives in a search cursor together with the
// memory its binds and defines point into, so that a cursor kept in the
// connection's spatial cursor cache is executed again for another search
// envelope by writing the new values in place: no new prepare, bind or
// define. A stream runs a cached cursor or its own.
//
// Query types of the search road: 3 (candidate envelope and feature
// columns) and 6 (feature id and point of a layer of single points, from
// S<n> alone); a query of business columns with these runs the same search
// for its feature ids, then its attribute statement restricted to each
// batch of surviving ids (dbsrch_attr.cpp). The query may join further
// tables to the layer's and take bind parameters in its condition: each
// statement that carries the condition binds their values at every
// execution. Types 4 and 7 (a query with an
// attribute constraint) carry the business columns in the search row
// itself, ahead of the candidate envelope and feature columns (4) or the
// feature id and point (7), the query's condition joined in: one
// statement, each row a business row with its feature. A versioned layer
// table is searched in types 4 and 7 through its state selection's
// subquery, the feature table joined beside it, so that its query may
// name the feature rows' columns too. Long binary columns are read by row id
// (dbblob_query.h) on every road. The spatial-type storage kinds answer
// -196.
#pragma once

#include "zeldb_spatial.h"

#include <cstdint>

#include "dboci.h"
#include "spatial_test.h"
#include "zeltypes.h"

struct _DB_StreamRecord;
struct _DB_ConnectionRecord;
struct _ZE_LayerRecord;
struct _ZE_ShapeRecord;
struct SQLStringBuilder;

enum {
    DB_SEARCH_NOT_SUPPORTED = -66, // a search form not built yet
    DB_SEARCH_INVALID_QUERY_TYPE = -213,
    DB_SEARCH_INVALID_STORAGE = -196,
    DB_SEARCH_COORD_RANGE = -139, // a VARNUM envelope that does not convert
    DB_SEARCH_FINISHED = -4,
    DB_SEARCH_MAX_BINDS = 16, // three levels of four ranges, then the envelope
};

// Search method of any filter that asks for results in grid-cell order.
enum { DB_SM_ENVP_BY_GRID = 1 };

// A prepared search statement and the memory its binds and defines point
// into (one row per fetch-batch slot).
struct DB_SearchCursor {
    DB_SDA_DEF sda;
    int32_t prepared;   // 1 once prepared, bound and defined
    int32_t in_use;     // a stream runs it now
    int32_t query_type; // 3, 4, 6 or 7
    int32_t storage;    // the layer's storage code
    int32_t levels;     // grid levels bound (1 to 3)
    int32_t bind_count; // levels × 4 + 4
    // Bind values: level k's range at 4k (minimum column, maximum column,
    // minimum row, maximum row), then maximum x, maximum y, minimum x,
    // minimum y of the search envelope; 64-bit integers, as the grid
    // table's columns hold them.
    int64_t binds[DB_SEARCH_MAX_BINDS];
    // Fetch arrays.
    int32_t rows;       // rows per fetch
    int32_t slot_bytes; // points bytes per row
    unsigned char* block;
    uint8_t* envelopes; // rows × 4 slots of 24 bytes, each a 64-bit integer
    int16_t* envelope_inds;
    // The feature columns, laid out as a stream's feature array (the copy
    // of a row into the current shape reads them there).
    int32_t* fids;
    int32_t* point_counts;
    int16_t* entities;
    int16_t* inds; // shared by id, point count, entity and row id
    char* points;  // rows slots of slot_bytes
    int16_t* point_inds;
    uint16_t* point_lengths;
    uint16_t* point_rcodes;
    WCHAR* rowids; // DB_FEATURE_ROWID_UNITS per row
    void** lobs;   // well-known binary: one BLOB locator per row
    char* spix;    // the grid rows of a layer of single points, laid out as a
                   // stream's spatial-index buffer (DB_SPIX_ROW_BYTES each)
    // The spatial cursor cache's keys and list (a cached cursor).
    int32_t hits;
    int32_t keys[3]; // registration flags, state-selection kind, auto-log flag
    // The verbose setting (ZELVERBOSE) for a connection without an error
    // log, read once when the cursor is cached: 1 on, 0 off.
    int32_t verbose;
    int32_t column_count;
    WCHAR** columns;
    WCHAR* where; // the query's where and by clauses, one text
    // A versioned search's whole statement (it names the lineages of its
    // states, some of them literally): only a search of the same text runs
    // it again.
    WCHAR* sql;
    // Types 4 and 7: the business positions ahead of the search columns.
    // A kept cursor defines them once into arrays of its own (their types,
    // value sizes and rows kept with them), which every stream that runs it
    // adopts (db_search_attr_take); long values, large objects and objects
    // stay in the stream's arrays, defined again at each run. A cursor
    // without arrays of its own (the stream's own cursor) is defined into
    // the arrays of the stream that runs it.
    int32_t business;
    int32_t attr_rows;
    int32_t* attr_types;
    int32_t* attr_bytes;
    char* attr_block;
    void** attr_data;
    int16_t** attr_inds;
    uint16_t** attr_lens;
    uint16_t** attr_rcodes;
    // Types 3 and 6: the attribute statement by id list of the stream that
    // ran the cursor last, kept prepared with its text; the next stream of
    // the same query takes it (its binds and defines made anew).
    DB_SDA_DEF attr_sda;
    WCHAR* attr_text;
    DB_SearchCursor* next;
};

// One connection's cached search cursors of one layer.
struct DB_SpatialCacheEntry {
    int32_t layer_id; // 0: free
    int32_t hits;
    int32_t spare;
    int32_t nodes;
    DB_SearchCursor* head;
};

// The compressed points of a batch row that did not fit its slot, as read
// by its row id.
struct DB_KeptPoints {
    int32_t row, fid;
    int32_t bytes, capacity;
    unsigned char* data;
};

// The search of a stream: its filters, the cursor it runs, the fetch
// state and the candidate list of the current batch.
struct DB_SearchState {
    int32_t is_search; // the stream has a search envelope
    int32_t value;     // the caller's integer given with the filters
    DB_FilterSet filters;
    DB_SearchCursor own;     // the stream's own statement
    DB_SearchCursor* cursor; // the one it runs (own or cached)
    int32_t cached;          // cursor is a cache node
    int32_t query_type;
    int32_t storage;
    int32_t grid_level; // current grid level (0)
    int64_t sizes[3];   // grid sizes in system units
    int64_t ranges[3][4];
    // Fetch state.
    int32_t batch_rows, rows_pending, rows_fetched, status, started;
    // Candidate list.
    int32_t capacity;
    int32_t count, read_position, survivors;
    DB_Candidate* candidates;
    int32_t* batch_row;       // where each entry's feature columns sit in the batch
    int32_t* masks;           // capacity × filter count words
    int32_t mask_width;       // the filter count the result words were sized for
    int32_t** mask_rows;      // one pointer per entry
    int32_t* passed_ids;      // work list of the tests
    _ZE_ShapeRecord* feature; // the current feature (owned)
    int32_t current_fid;
    // Searches whose rows carry business columns: the attribute statement
    // restricted to a batch of surviving ids (dbsrch_attr.cpp).
    int32_t with_attributes; // the rows come from the attribute statement
    int32_t attr_open;       // a batch of it is being handed out
    int32_t id_binds;        // room of id_list (the candidate list's capacity)
    int32_t* id_list;        // the batch's surviving ids
    void* id_set;            // the number table bound as the statement's one id list
    int16_t id_set_ind;      // its indicator
    DB_SDA_DEF id_sda;       // the statement (stands in for the stream's own while used)
    WCHAR* id_text;          // its text, while prepared
    // A query not reading the shape column: the id-list statement selects
    // it after the query's columns, defined here and not handed out, so
    // that each row finds its candidate (its result words, its id).
    int32_t id_position; // its define position, 0 when the query reads the shape
    int32_t id_rows;     // rows of the arrays below
    int32_t* id_values;  // one feature id per fetched row
    int16_t* id_inds;    // its indicators, lengths and return codes
    uint16_t* id_lens;
    uint16_t* id_rcodes;
    // Searches whose statement carries the business columns (types 4 and
    // 7): the rows per fetch (the attribute arrays'), and the batch row
    // whose feature the row handed out gives its shape column (-1 none).
    int32_t fetch_rows;
    int32_t row_feature;
    // The batch's rows read whole by row id (for a candidate's test), kept
    // for its hand-out: each is read once a batch.
    int32_t kept_count, kept_capacity;
    DB_KeptPoints* kept;
};

// ---- Statement (dbsrch_io.cpp) --------------------------------------------------------

// Sets the stream's storage kind from its layer and builds, prepares, binds
// and defines its search (db_init_std_search): 0 or a negative code.
int db_init_spatial_query(_DB_StreamRecord* stream);
int db_init_std_search(_DB_StreamRecord* stream);
// Appends the candidate sub-select of the layer to sql: 0, -196, -213 or
// the append's code.
int db_gen_spatial_sqlstmt(_DB_StreamRecord* stream, SQLStringBuilder* sql, int base_filter);
// The whole search statement of the stream into sql: 0 or a negative code.
int S_build_spatial_query(_DB_StreamRecord* stream, SQLStringBuilder* sql);
// A clause of the query set-up without its leading keyword ("SELECT",
// "FROM", "WHERE") and blanks; "" for none.
const WCHAR* db_search_clause_body(const WCHAR* text, const char16_t* keyword);
// Grid cells of the search envelope into the stream's search state and
// the cursor's bind memory: 0 or a mapped library code.
int S_set_grid_envps(_DB_StreamRecord* stream);
// Prepares the statement on the cursor the cache gives (or the stream's
// own), binds and defines it: 0 or a negative code.
int S_init_search(_DB_StreamRecord* stream, _ZE_LayerRecord* layer);
// Binds and defines a prepared search cursor (preceding: result columns
// ahead of the spatial ones, 0 here): 0 or a negative code.
int db_spatial_bind_select_columns(_DB_StreamRecord* stream, int preceding);

// ---- Fetch ------------------------------------------------------------------------------

// The next candidate list (the batch's survivors of the envelope test,
// possibly none): 0, -4 when the search is finished, or a negative code.
int db_get_spix_fidlist(_DB_StreamRecord* stream);
// Reads and tests the features of the list: -4 at the end of the list
// (normally), or a failure.
int db_get_fidlist_features(_DB_StreamRecord* stream, SHORT* indicator);
// The next surviving feature into the stream's feature record, its result
// words to masks (when not null): 0, or -4 when the list holds no more.
int db_get_search_feature(_DB_StreamRecord* stream, int32_t masks[]);
// The next entry of the list that passed (its index, the read position
// past it), or -1 at the end of the list.
int db_search_next_entry(DB_SearchState* search);
// The entry's result words to masks (when not null), then cleared; its id
// the current feature id.
void db_search_hand_out(DB_SearchState* search, int32_t entry, int32_t masks[]);
// The next candidate list, its features tested, its result words starting
// from none: 0, 1 for a batch whose candidates all failed the envelope
// test, -4 when the search is finished, or a negative code.
int db_search_next_list(_DB_StreamRecord* stream);

// ---- Business columns (dbsrch_attr.cpp) ------------------------------------------------

// Whether the stream's query can be searched with its business columns
// (one table or several, a key set, bind parameters with their values; no
// state selection): 0 or -66.
int db_search_attr_check(_DB_StreamRecord* stream);
// The state-select entry of the stream's layer table when the stream reads
// it versioned, else -1: its search carries the business columns and runs
// on the stream's own statement.
int db_search_versioned_entry(_DB_StreamRecord* stream);
// Binds what the query's own condition names to a statement that carries
// it: the key set's id and the parameters' values of this execution. 0,
// -114 or -51 (the error on the stream).
int db_search_bind_query(_DB_StreamRecord* stream, DB_SDA_DEF* sda);
// Prepares the stream's attribute statement restricted to an id list and
// sets up its fetch arrays: 0 or a negative code.
int db_search_attr_prepare(_DB_StreamRecord* stream);
// The next row of a search with business columns into values (the
// attribute fetch's forms, the shape column's feature included): 0, -4
// when the search is finished, or a negative code.
int db_search_attr_fetch(_DB_StreamRecord* stream, void** values, SHORT* indicators,
                         int32_t* masks);
// Frees the id-list statement and its ids.
// The stream's prepared attribute statement by id list given to the cached
// cursor it ran, unless the cursor keeps one already; db_search_attr_prepare
// of a later stream of the same text takes it back.
void db_search_attr_keep(_DB_StreamRecord* stream, DB_SearchCursor* cursor);
void db_search_attr_free(DB_SearchState* search);
// Whether a query of business columns can carry them in the search
// statement (types 4 and 7): its select, where and by texts name no
// column of the grid or feature rows, whose tables the statement joins.
bool db_search_attr_in_statement(const _DB_StreamRecord* stream);
// Whether the query's rows are one a feature: a select list of columns
// (no expression, no DISTINCT or UNIQUE) and no grouping.
bool db_search_rows_are_features(const _DB_StreamRecord* stream);
// The business columns' arrays of a type 4 or 7 search: the attribute
// arrays set up for the query's own statement (large objects by their
// locators): 0, or -66 when a column is read in pieces (a long value; those
// take the id-list road), or a negative code.
int db_search_attr_arrays(_DB_StreamRecord* stream);
// Defines the business positions of a type 4 or 7 cursor into the
// stream's attribute arrays: 0 or a negative code.
int db_search_attr_define(_DB_StreamRecord* stream, DB_SearchCursor* cursor);
// The business positions of a kept type 4 or 7 cursor for the stream that
// runs it now: the cursor's own arrays, made and defined when it has none
// or when they were laid out for other columns or fewer rows, adopted by
// the stream (db_cache_set_attr_handle); the stream's long, large-object
// and object positions defined again into its own arrays. 0 or a negative
// code (an OCI define failure is -51 with the error on the stream).
int db_search_attr_take(_DB_StreamRecord* stream, DB_SearchCursor* cursor);
// The same for a kept search of a layer kept in the database's own
// geometry type, whose statement is the query's: after the query's layout
// defined every position into the stream's arrays, the positions the
// cursor holds are defined into its arrays (made when it has none or they
// were laid out for other columns or fewer rows) and adopted by the stream;
// objects, large objects and long values stay defined into the stream's.
int db_search_attr_take_query(_DB_StreamRecord* stream, DB_SearchCursor* cursor);
// Frees a cursor's own business arrays.
void db_search_attr_arrays_free(DB_SearchCursor* cursor);
// The next row of a type 4 or 7 search: 0, -4 when finished, or a code.
int db_search_row_fetch(_DB_StreamRecord* stream, void** values, SHORT* indicators, int32_t* masks);
// The shape column's feature of the row being handed out, when a search
// gives it (the batch row of a type 4 or 7 row, or the listed candidate of
// the row's id): 0 copied, 1 when the search gives none.
int db_search_row_shape(_DB_StreamRecord* stream, int32_t fid, _ZE_ShapeRecord* shape);

// ---- Search state -----------------------------------------------------------------------

// The stream's search state, made on first use (null without memory).
DB_SearchState* db_stream_search(_DB_StreamRecord* stream);
// Frees a cursor's statement and arrays (not the record).
void db_search_cursor_free(DB_SearchCursor* cursor);

// ---- The spatial cursor cache (dbcache_spatial.cpp) -------------------------------------

void db_cache_spatial_initialize(_DB_ConnectionRecord* conn, _DB_StreamRecord* stream);
// 0 and a free cursor of the layer made for the stream's query, or -1.
int db_cache_spatial_scan_by_id(_DB_ConnectionRecord* conn, _DB_StreamRecord* stream,
                                int32_t layer_id, DB_SearchCursor** node);
// 0 and a free cursor of the layer prepared for this very text (a
// versioned search's), or -1.
int db_cache_spatial_scan_by_text(_DB_ConnectionRecord* conn, _DB_StreamRecord* stream,
                                  int32_t layer_id, const WCHAR* sql, DB_SearchCursor** node);
// The cursor the stream prepares its text on: a new cache node, or the
// stream's own when the cache cannot take one (then *cached is 0). 0 or -12.
int db_cache_spatial_add_cursor(_DB_StreamRecord* stream, DB_SearchCursor** cursor, int* cached);
// Makes a found cursor the stream's (marked in use): 0.
int db_cache_spatial_set_cursor_params(_DB_StreamRecord* stream, DB_SearchCursor* node);
// Frees every cached search cursor of the connection.
void db_cache_spatial_free_all(_DB_ConnectionRecord* conn);
// Frees the cached search cursors of a layer that no stream runs.
void db_cache_spatial_free_layer(_DB_ConnectionRecord* conn, int32_t layer_id);
// Takes one cursor out of the cache and frees it (a cursor whose statement
// could not be prepared).
void db_cache_spatial_drop_cursor(_DB_ConnectionRecord* conn, DB_SearchCursor* cursor);
