#pragma once

// The database layer's interface to the per-connection server: spatial storage and search:
// envelopes, spatial indexes, spatial references and filters. Both layers implement every function
// declared here with this signature.

#include "zeldb_codes.h"
#include "zeldb_records.h"

typedef struct SgShapeRec* SG_SHAPE;

// ---- dbenvp_io -----------------------------------------------------------

// construct null: the whole layer; a state selection of the standard kind
// reads the features of the rows its source state sees (the grid's quick
// answer is then not taken), one of differences is not served (-210). 0,
// -196 (spatial-type kinds), -51, -12, -139.
int DB_layer_calculate_envelope(_DB_ConnectionRecord* conn, _ZE_LayerRecord* layer,
                                const ZE_SQL_CONSTRUCTW* construct, _DB_StateSelect* state,
                                int use_index, double envelope[4], double* zmin, double* zmax);
// The envelope of the features whose ids a log file holds, among those
// the construct selects (null: the whole layer), in the state selection as
// DB_layer_calculate_envelope reads it. 0, -65 without a log file, -66 for a log file of
// another layer or table, -196, -51, -12.
int DB_envelope_get_by_logfile(_DB_ConnectionRecord* conn, _ZE_LayerRecord* layer, _ZE_LogFile* log,
                               const ZE_SQL_CONSTRUCTW* construct, _DB_StateSelect* state,
                               double envelope[4], double* zmin, double* zmax);

// ---- dbsdo_discover ------------------------------------------------------

// Describes the unregistered spatial columns in layers[0..*count): each
// record's coordinate reference is refs[i] (made by the caller), its
// coordinate-system text copied to texts + i * DB_DISCOVER_TEXT_BYTES.
// *count: on entry the number of candidates to examine, on return the
// number of records described (0 while automatic registration is off).
// A bad candidate is logged and skipped; a failed query gives 0 records.
// 0, or -12 when memory fails.
int DB_layer_discover_spatial_tables(_DB_ConnectionRecord* conn, _ZE_LayerRecord* layers,
                                     SgCoordRefRec** refs, char* texts, int32_t* count);
// Writes the three rows of a discovered layer under the registration id
// the caller took (reg is completed from the layer); the srid of the
// layer's coordinate reference is resolved first. 0, -86 for a blank
// table name, the package's mapped codes, -51.
int DB_layer_register_spatial_table(_DB_ConnectionRecord* conn, _ZE_LayerRecord* layer,
                                    ZE_REGINFO reg);

// ---- dbspat_io_search ----------------------------------------------------

// Keeps the filters (the stream takes the array over, as the channel
// allocated it) and the search envelope (minimum x, minimum y, maximum x,
// maximum y in the layer's system units). An envelope whose maximum lies
// below its minimum turns the search off; the filters stay. value: non-zero
// asks for result words of every filter. 0, -30 (an unknown search
// method), -119 (a filter that is not a shape filter), -12, -65.
int DB_stream_set_spatial_constraints(_DB_StreamRecord* stream, SHORT count, ZE_FILTER* filters,
                                      const int64_t search_envelope[4], LONG value);
// The filters the stream keeps searched again within the envelope (as
// DB_stream_set_spatial_constraints takes it): a close of the stream
// forgets the search envelope of the filters it keeps. 0, -65.
int DB_stream_reset_search_envelope(_DB_StreamRecord* stream, const int64_t search_envelope[4]);
// 1 while the stream's execution takes the search road.
int db_stream_is_search(const _DB_StreamRecord* stream);

// ---- dbfilter_relation (both layers alike) -------------------------------

// The library shapes of the thread's search filters, kept from one set of
// filters to the next so that a filter is built again into the room of the
// last one: a layer gives back the shapes of a filter set it frees (one
// read-only or of more than 1,024 points is freed instead, and so is any
// beyond the four kept), emptied to the nil shape; the server takes one to
// build a filter into (null: none kept, it makes one). A shape taken must
// be built afresh from a record with its coordinate reference
// (ZES_shape_to_sg makes its target anew from the record, keeping only
// the room of its arrays), and has one owner, as a new one has. Kept:
// how many are kept now.
SG_SHAPE db_filter_shape_take();
void db_filter_shape_give(SG_SHAPE shape);
int db_filter_shapes_kept();

// ---- dbspix_io -----------------------------------------------------------

// The layer's three grid sizes in system units (0: the level is not used;
// a 0 ends the list). A first size that is not at least one stored unit, a
// size that is NaN, infinite, negative or beyond the grid, gives -33; a
// layer without its coordinate reference -141.
int db_layer_grid_sizes(const _ZE_LayerRecord* layer, int64_t sizes[3]);
// Rebuilds S<n> from F<n>: emptied, its two indexes dropped (recreating
// them is the caller's step), then every feature filed in array inserts of
// up to 100 rows, with commits along the way and at the end. A layer whose
// mask holds the sparse-grid bit files the cells its shape really meets
// (read from F<n>.points for features spanning more than 2 level-1 cells),
// any other its envelope's cells on the dense level. A read of F<n> that
// finds its snapshot too old (ORA-1555) goes on after the last filed
// feature id. Progress lines on standard output unless quiet. 0, -60 (a
// feature needs more rows than the connection allows; the index is left
// empty), -20, -51, -33, -12, or a shape decoding code.
int DB_layer_generate_spix(_DB_ConnectionRecord* conn, _ZE_LayerRecord* layer, int quiet);
// Reads the whole index once: 0, -51 or a grid-size code.
int DB_layer_sp_stats(_DB_ConnectionRecord* conn, _ZE_LayerRecord* layer, DB_SpixStats* stats);

// ---- dbsrch_io -----------------------------------------------------------

// Clears the stream's search switch (its spatial constraints dropped).
_DB_StreamRecord* DB_reset_search_query(_DB_StreamRecord* stream);
// The feature handed out by the last search fetch (null before one).
_ZE_ShapeRecord* db_stream_search_feature(_DB_StreamRecord* stream);

// ---- dbsref_io -----------------------------------------------------------

// Adds the record's reference (its srid set) or finds an equal row
// (-254, its srid set) under the table's exclusive lock; commits. 0, -254,
// -65, -49 (lock held elsewhere), -69, -51 or a package code.
int DB_spatial_ref_create(_DB_ConnectionRecord* conn, ZE_SPATIALREFINFO* sref);
// Rewrites the row of the record's srid: 0, -65, -255, -49, -51.
int DB_spatial_ref_alter(_DB_ConnectionRecord* conn, const ZE_SPATIALREFINFO* sref);
// Deletes the row: 0, -255, -256 (a layer uses it), -49, -51.
int DB_spatial_ref_delete(_DB_ConnectionRecord* conn, LONG srid);
// Reads the row of the srid into the record (its earlier coordinate
// reference freed; the record owns the new one): 0, -65, -255, -51, -12.
int DB_spatial_ref_get_info(_DB_ConnectionRecord* conn, LONG srid, ZE_SPATIALREFINFO* sref);
// Reads every row: *list a new array of *count records (null and 0 for
// none), freed with DB_spatial_ref_info_list_free. 0, -65, -51, -12.
int DB_spatial_ref_get_info_list(_DB_ConnectionRecord* conn, ZE_SPATIALREFINFO** list, LONG* count);
void DB_spatial_ref_info_list_free(ZE_SPATIALREFINFO* list, LONG count);
