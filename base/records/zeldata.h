// Records of the engine's data access that the client builds and the
// channel carries: query descriptions with their select, from and where
// objects, spatial filters, log-file descriptions and locator descriptions.
//
// Every record that the engine allocates begins with a four-byte tag (three
// letters and a zero byte) that every call tests; a free overwrites the tag
// before the memory goes, so a freed handle fails the test. Calls that work
// on client memory only still answer ZE_NOT_STARTED (-5) while no connection
// is open in the process, where the record's family says so.
//
// Wide forms (suffix W) take UTF-16 texts; narrow forms take text in the
// process's default code page and report an exhausted conversion as
// ZE_OUT_OF_CLMEM (-13).
#pragma once

#include "shapegeom.h"
#include "zel_data.h"
#include "zel_log.h"
#include "zel_stream.h"
#include "zelrecdefs.h"
#include "zelshape.h"
#include "zeltypes.h"
#include "zelwire.h"

// The handles of the query parts and of locator descriptions, the codes,
// query types, search methods, kinds and text sizes are public
// (zel_data.h).

// 1 when method is a search method (0 to 13, 15, 16).
int ZES_is_search_method(LONG method);

// ---- Bound parameters -------------------------------------------------------

// The value record of a bound parameter: the caller's data and indicator
// (never copied), and whether the data is narrow text.
struct ZE_PARAM_VALUE {
    void* data;
    void* reserved;
    SHORT* indicator;
    LONG narrow;
};

// ---- Select, from and where objects -----------------------------------------

struct ZE_QUERYSELECT_ENTRY {
    char tag[4]; // "QuC"
    WCHAR* name; // owned
};
struct _ZE_QuerySelect {
    char tag[4]; // "QuS"; 0 inside a query description
    LONG num_columns;
    ZE_QUERYSELECT_ENTRY* columns; // owned
};

struct _ZE_QueryColumn {
    char tag[4]; // "QuC"
    WCHAR* name; // owned, or null
};

struct _ZE_QueryTable {
    char tag[4]; // "QuT"
    WCHAR name[ZE_QUERYTABLE_NAME_UNITS];
    WCHAR alias[ZE_QUERYTABLE_ALIAS_UNITS];
};

// One join of a from clause; the tables are owned full copies.
struct ZE_QUERYJOIN {
    _ZE_QueryTable* left;
    LONG join_type;
    LONG constraint_type;
    WCHAR* constraint_spec;
    _ZE_QueryTable* right;
};
struct _ZE_QueryFrom {
    char tag[4];    // "QuF"; 0 inside a query description
    LONG join_mode; // 0 nothing yet, 1 joins, 2 a plain table list
    LONG num_elements;
    ZE_QUERYJOIN* joins;
};

struct _ZE_ShapeSource {
    char tag[4]; // "ShS"
    LONG type;
    WCHAR table[ZE_SHAPESOURCE_TABLE_UNITS];
    WCHAR column[ZE_SHAPESOURCE_COLUMN_UNITS];
    ZE_ENVELOPE envelope; // unset: minimum 9.999e35, maximum -9.999e35
    LONG shape_id;
    LONG num_shapes;  // 0 or 1
    ZE_SHAPE* shapes; // owned array of owned shapes (with their compressed form)
};

struct _ZE_AttributeConstraint {
    char tag[4]; // "AtC"
    WCHAR* where_clause;
    SHORT num_parameters;
    ZE_INPUT_DESC* param_types;
    ZE_PARAM_VALUE* param_values;
};

struct _ZE_SpatialConstraint {
    char tag[4]; // "SpC"
    LONG entity_type;
    _ZE_ShapeSource* primary;
    LONG predicate;
    WCHAR* predicate_spec;
    _ZE_ShapeSource* secondary;
};

struct _ZE_XmlConstraint {
    char tag[4]; // "XmC"
    WCHAR* xpath;
    WCHAR table[ZE_XMLCONSTRAINT_TABLE_UNITS];
    WCHAR column[ZE_XMLCONSTRAINT_COLUMN_UNITS];
};

struct ZE_QUERYCONSTRAINT {
    LONG constraint_type;
    union {
        _ZE_AttributeConstraint attribute;
        _ZE_SpatialConstraint spatial;
        _ZE_XmlConstraint xml;
    } u;
};
struct _ZE_QueryWhere {
    char tag[4]; // "QuW"; 0 inside a query description
    LONG num_constraints;
    ZE_QUERYCONSTRAINT* constraints;
};

// Deep copy of a shape source into *target (made when null; a null source
// frees *target and leaves it null). 0 or an engine code.
int ZES_shapesource_copy(const _ZE_ShapeSource* source, _ZE_ShapeSource** target);

// ---- Query descriptions -------------------------------------------------------

enum {
    ZE_QUERYINFO_COLUMN_UNITS = 260, // slot of a column name (259 and the terminator)
    ZE_QUERYINFO_TABLE_UNITS = 259,  // slot of a construct's table entry
    ZE_QUERYINFO_HINT_UNITS = 1024,
    ZE_QUERYINFO_XPATH_TABLE_UNITS = 226,
    ZE_QUERYINFO_XPATH_COLUMN_UNITS = 32,
};

struct _ZE_QueryInfo {
    char tag[4]; // "QuE"; "eUq" once freed
    _ZE_QuerySelect select_info;
    _ZE_QueryFrom from_info;
    _ZE_QueryWhere where_info;
    WCHAR* groupby;
    WCHAR* having;
    WCHAR* orderby;
    WCHAR* logfile;
    ZE_KEYSET_PARAMS* keyset;
    LONG num_columns;
    WCHAR** columns; // one block: pointers, then slots of 260 units
    ZE_SQL_CONSTRUCTW* construct;
    LONG query_type;
    WCHAR* by_clause; // with one blank in front
    LONG num_hints;
    WCHAR** hints;
    ULONG entity_type;
    SHORT num_parameters;
    ZE_INPUT_DESC* param_types;
    ZE_PARAM_VALUE* param_values;
    LONG num_xpath_exprs;
    WCHAR** xpath_exprs;
    WCHAR** xpath_tables;
    WCHAR** xpath_columns;
    LONG num_doc_properties;
    LONG* doc_property;
    WCHAR** doc_tables;
    WCHAR** doc_columns;
};

int ZES_query_info_ok(const _ZE_QueryInfo* queryinfo);
int ZES_query_info_is_prepared(const _ZE_QueryInfo* queryinfo);
// A record of the values at creation (tag, query type 4, the rest empty).
int ZES_initialize_queryinfo(_ZE_QueryInfo* queryinfo);
int ZES_queryinfo_set_construct(ZE_QUERYINFO queryinfo, const ZE_SQL_CONSTRUCTW* construct);
// Releases everything a record owns and empties it (the tag stays).
void ZES_queryinfo_clear(_ZE_QueryInfo* queryinfo);
// A construct of count table slots (259 units each) and no where clause,
// and its free (also of constructs the channel reads).
int ZES_construct_alloc(LONG count, ZE_SQL_CONSTRUCTW** construct);
void ZES_construct_free(ZE_SQL_CONSTRUCTW* construct);

// ---- Spatial filters ------------------------------------------------------------

// The filter records ZE_FILTER and ZE_FILTERA and their kinds and sizes are
// public (zel_stream.h).
// Frees an array of filters that the channel read (the block and the shapes
// the reader made).
void ZES_filter_array_free(ZE_FILTER* filters, LONG count);
// The readers' block of filters, grown as filters arrive: room filters,
// then a text slot of ZE_FILTER_CBM_SLOT bytes per filter. Grow doubles the
// room (at least 8, at most `most`), moving the filters and their texts;
// 0, -999, or -66 when the room is already `most`.
int ZES_filter_block_grow(ZE_FILTER** filters, SHORT* room, SHORT most);
char* ZES_filter_slot(ZE_FILTER* filters, SHORT room, SHORT i);

// Codes of the search envelope of spatial filters.
enum {
    ZE_INVALID_FILTER_TYPE = -119,     // a filter that does not bound a search
    ZE_INVALID_SPATIAL_FILTERS = -127, // no filter is true
};
// The rectangle (system units: minx, miny, maxx, maxy) the server searches
// for the filters, those of the same search order already made shape
// filters with their envelopes: the smallest true filter's envelope (fewest
// cells of grid_size, or without a grid the least width plus height), or,
// when a true filter asks for containment or identity, the intersection of
// every true filter's. no_rows is 1 when no row can satisfy them (a true
// filter of a nil shape, or an empty intersection). 0, -119, -127, or -65
// for missing pointers. The empty envelope is (2^63-1, 2^63-1, 0, 0); when
// every true filter may hold outside its envelope, the whole layer's.
int ZES_analyze_filters(LONG num_filters, const ZE_FILTER* filters, ZE_INT64 grid_size,
                        LONG* no_rows, ZE_INT64* envelope);

// The search envelope of a whole layer: every value a shape can be stored
// at, below the grid's origin too (|value| < 2^53 on every grid).
inline void ZES_whole_layer_envelope(ZE_INT64* envelope) {
    const ZE_INT64 reach = 9007199254740991; // 2^53 - 1
    envelope[0] = envelope[1] = -reach;
    envelope[2] = envelope[3] = reach;
}

// 1 when every shape a true filter passes has an envelope that meets the
// filter's: every method but a relation text (method 16) that shapes
// apart may satisfy (its interior and boundary cells all allow F), or one
// the shape library cannot read. 0 otherwise, and for a null filter.
int ZES_filter_bounded_by_envelope(const ZE_FILTER* filter);

// ---- Log-file descriptions --------------------------------------------------------

// The handle ZE_LOGINFO, the sizes and the flags are public (zel_log.h).
struct _ZE_LogFile {
    char tag[4]; // "LoG"; "gOl" once freed
    WCHAR logfile_name[ZE_LOGFILE_NAME_UNITS];
    WCHAR table_name[ZE_LOGFILE_NAME_UNITS];
    WCHAR spatial_column[ZE_LOGFILE_COLUMN_UNITS];
    LONG registration_id;
    LONG logfile_id;
    LONG logfile_data_id;
    LONG flags;
    ULONG session_tag;
    LONG layer_id;
    ZE_REGINFO registration;
    LONG logfile_pool_id;
    WCHAR logfile_data_db[ZE_LOGFILE_DB_UNITS];
    WCHAR logfile_data_owner[ZE_LOGFILE_DB_UNITS];
    WCHAR logfile_data_table[ZE_LOGFILE_NAME_UNITS];
};

int ZES_loginfo_is_ok(const _ZE_LogFile* loginfo);
int ZES_loginfo_initialize(_ZE_LogFile* loginfo);

// ---- Locator descriptions ------------------------------------------------------------

struct ZE_LOCATORINFO_REC {
    char tag[4]; // "LoC"; "cOl" once freed
    LONG locator_id;
    WCHAR name[ZE_LOCATOR_NAME_UNITS];
    WCHAR owner[ZE_LOCATOR_NAME_UNITS];
    WCHAR category[ZE_LOCATOR_NAME_UNITS];
    LONG type;
    WCHAR description[ZE_LOCATOR_DESCRIPTION_UNITS];
    LONG num_properties;
    WCHAR** properties; // one block (slots of 33 units), or null
    WCHAR** values;     // one block (slots of 256 units), or null
};

int ZES_locator_info_ok(const ZE_LOCATORINFO_REC* locator);
int ZES_initialize_locatorinfo(ZE_LOCATORINFO_REC* locator);
int ZES_verify_locator(const ZE_LOCATORINFO_REC* locator);
// A live description that passes the content checks: 0 or the code.
int ZES_locator_checked(const ZE_LOCATORINFO_REC* locator);
// Frees the property arrays of a record (num_properties becomes 0).
void ZES_locatorinfo_free_properties(ZE_LOCATORINFO_REC* locator);

// ---- Archive descriptions (the record as the channel carries it) --------------------

struct _ZE_ArchiveInfo {
    char tag[4]; // "ArC"; "cRa" once freed
    WCHAR archiving_table[226];
    WCHAR history_table[226];
    WCHAR from_date_name[32];
    WCHAR to_date_name[32];
    WCHAR rowid_column[32];
    ZE_INT64 start_time;
    ZE_INT64 archive_flags;
};
typedef _ZE_ArchiveInfo* ZE_ARCHIVEINFO;
