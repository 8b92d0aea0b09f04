#pragma once

// The records of the database layer's interface to the per-connection
// server. The connection, stream and shared-state records are the layer's
// own: the server holds them by pointer only.

#include <cstdint>
#include <ctime>

#include "zeldata.h"
#include "zeldbtune.h"
#include "zelerrlog.h"
#include "zelerror.h"
#include "zelrecdefs.h"
#include "zelrow.h"
#include "zelschema.h"
#include "zeltypes.h"

struct _DB_ConnectionRecord;
struct _DB_StreamRecord;
struct SharedStateHandle;
struct UConverter;
struct SgCoordRefRec;
struct _ZE_ShapeRecord;
struct _ZE_LogFile;
struct ZES_BITMAP;
struct DB_XmlTagValues; // a parsed document's tag values (xmldoc_parse.h)

// ---- Sizes -------------------------------------------------------------------

enum {
    DB_RELEASE_DESC_UNITS = 96,        // the VERSION row's description
    DB_VLB_TABLE_NAME_UNITS = 160,     // a table name of the last-modified counters
    DBTUNE_NAME_UNITS = 32,            // a storage keyword or parameter name
    DBTUNE_FAILED_STRING_UNITS = 2048, // the configuration text of a refused row
    DB_STREAM_LABEL_BYTES = 16         // the caller's stream label ("%d_%d"), 8-bit
};

// The process information row's texts.
enum { DB_PINFO_OWNER_UNITS = 36, DB_PINFO_NAME_BYTES = 33 };

// ---- The server's link to the layer ------------------------------------------

// The server's callbacks, handed to DB_instance_open. Each layer casts a
// callback to the form it calls; a layer leaves the callbacks it has no use
// for alone.
typedef void (*DB_ServerCallback)(void);
struct DB_ServerLink {
    void* server_ctx; // handed back to every callback
    DB_ServerCallback layer_get_time_of_last_DDL;
    DB_ServerCallback layer_get_fid_range;
    DB_ServerCallback xml_get_time_of_last_DDL;
    DB_ServerCallback xml_set_time_of_last_DDL;
    DB_ServerCallback table_get_xml_id_range;
    DB_ServerCallback rastercolumn_get_time_of_last_DDL;
    void* server_data;
    WCHAR* database_name; // the server's database name buffer
    DB_ServerCallback CB_proc_info_get_ours;
    DB_ServerCallback CB_proc_info_get_by_id;
    DB_ServerCallback CB_registration_get_by_name;
    DB_ServerCallback CB_registration_get_by_id;
    DB_ServerCallback CB_registered_column_get_list;
    DB_ServerCallback CB_registered_column_free_list;
    DB_ServerCallback CB_rollback_cleanup;
    DB_ServerCallback CB_archive_find;
    DB_ServerCallback CB_layer_get_TLM; // (context, layer id): the layer's last change
    const char* client_locale;          // locale of the layer's upper-casing of names
    // (context): the registry stamp the server's registrations and
    // registered columns are cached under (int32_t; 0: nothing is cached).
    DB_ServerCallback CB_registration_get_TLM;
};

// The instance's VERSION row.
struct DB_InstanceRelease {
    int32_t major;
    int32_t minor;
    int32_t bugfix;
    WCHAR description[DB_RELEASE_DESC_UNITS];
    int32_t release;
    int32_t lowest_server_release;
};

// ---- Streams -------------------------------------------------------------------

// The caller's 16-byte stream label, passed by value.
struct DB_STREAM_LABEL {
    char text[DB_STREAM_LABEL_BYTES];
};

// ---- Catalogue -----------------------------------------------------------------

// One table's last-modified counter.
struct DB_VLB_TIMESTAMP {
    WCHAR table_name[DB_VLB_TABLE_NAME_UNITS];
    int32_t last_modified_count;
};

// The storage keyword row a write could not store, for the caller to report.
struct _DB_DbtuneFailedRow {
    WCHAR keyword[DBTUNE_NAME_UNITS];
    WCHAR parameter[DBTUNE_NAME_UNITS];
    WCHAR config_string[DBTUNE_FAILED_STRING_UNITS];
};

// One distinct value and the rows that hold it; the value's field by the
// list's engine type (ZE_INT32, ZE_FLOAT64, ZE_DATE, ZE_STRING or
// ZE_NSTRING).
struct DB_DISTINCT_ENTRY {
    LONG count;
    LONG int_value;
    double double_value;
    struct tm date_value;
    WCHAR* string_value; // owned by the entry
};
struct DB_DISTINCT_LIST {
    LONG num_entries;
    LONG type;
    DB_DISTINCT_ENTRY* entries; // ascending by value, allocated in blocks of 50
    LONG capacity;              // entries allocated (a layer may leave it 0)
};
// Column statistics.
struct DB_STATS {
    LONG count;
    double min, avg, max, stddev;
    DB_DISTINCT_LIST* distinct; // null when not asked for (or failed)
};

// One COLUMN_REGISTRY row.
typedef ZE_COLUMNINFO REGISTERED_COLUMN;

// ---- Spatial index -------------------------------------------------------------

// Per-level counters of the grid index.
struct DB_SpixLevelStats {
    int32_t features;  // counted once, at their base row
    int32_t grids;     // index rows
    int32_t groups[8]; // at most 4 cells, then more than 4, 10, 25, 50, 100, 250, 500
    int32_t max_per_cell;
    int32_t cells;       // distinct cells
    int32_t single_cell; // features wholly inside one cell
};
struct DB_SpixStats {
    WCHAR table[160];
    WCHAR column[32];
    int32_t levels;
    DB_SpixLevelStats level[3];
};

// ---- Locks -----------------------------------------------------------------------

// The identity of an object lock: holder, object id, type and application
// (1 a user application, 999 the engine, 1001 Velstore).
struct DB_ObjectLockRecord {
    int32_t zel_id;
    int32_t object_id;
    int32_t object_type;
    int32_t application_id;
    int16_t code;
};

struct DB_LayerLockRecord {
    int32_t zel_id;
    int32_t layer_id;
    int32_t code;
    int64_t minx, miny, maxx, maxy; // 2147483647, 2147483647, 0, 0 for a whole layer
};
struct DB_TableLockRecord {
    int32_t zel_id;
    int32_t registration_id;
    int16_t code;
};
// A state lock row: its connection, state and mode (0 shared tree, 1
// exclusive tree, 2 shared, 3 exclusive, 4 automatic shared, 5 automatic
// exclusive, 6 mark).
struct DB_StateLockRecord {
    int32_t zel_id;
    int64_t state_id;
    int16_t code;
};
// A state lock of the shared state.
struct SM_StateLock {
    int32_t zel_id;
    int64_t state_id;
    int16_t code;
    int32_t in_table;
    SM_StateLock* next;
};

// ---- Versioned reads -------------------------------------------------------------

// A prepared lineage or list subquery (archiving, raster history). The
// caller sets bind_suffix and use_binds, binds start_id, state_id and
// lineage_name to the names the text carries and frees sql.
struct _DB_ListSubquery {
    char bind_suffix; // '1', '2', '3'
    WCHAR* sql;
    int64_t start_id; // start or low id
    int64_t state_id; // state or high id
    int64_t lineage_name;
    int32_t use_binds;
};
// Writes a list of state ids as the text of a subquery.
typedef int (*DB_StateListWriter)(const int64_t* ids, int32_t count, WCHAR** text);

// One table of a query.
struct _DB_StateSelectTable {
    WCHAR* table_name;       // owner-qualified as the query names it
    int32_t registration_id; // the n of A<n>, D<n>, V__<n>
    WCHAR* row_id_column;    // the registered row-id column
    WCHAR** columns;         // the select list, in order (a name that is no identifier is an
                             // expression written as it stands)
    int16_t column_count;
    int32_t registered_columns; // non-zero when the table has column registry entries
    WCHAR* alias;               // "V__<registration id>"
};

// The state selection of a stream (the server keeps one inside its stream
// record; the layer's own callers build one on the stack).
struct _DB_StateSelect {
    int32_t select_type;
    int64_t source_state_id; // 0: the base state
    int64_t diff_state_id;
    int64_t source_lineage_name;
    int64_t diff_lineage_name;
    // Kept by the per-connection server; not read by the layer.
    int32_t server_flags;
    int32_t server_words[3];
    // Lineage texts (SELECTs returning state ids), owned by the selection;
    // any may be null.
    WCHAR* source_lineage;
    WCHAR* diff_lineage;
    WCHAR* source_sublineage; // null when the source lies on the difference state's path
    WCHAR* diff_sublineage;
    WCHAR* past_sublineage;
    int32_t layer_table_index; // the stream's layer table among tables (-1 none)
    _DB_StateSelectTable* tables;
    int32_t table_count;
    _ZE_LogFile* log_file; // restricts the rows of the table of its registration
    // Set by the query code when the stream's layer table is one of tables:
    // the standard and archiving filters then leave their closing line out.
    int32_t layer_table_versioned;
    int32_t extra_binds; // 2 for each sub-lineage text present
    int64_t diff_common_ancestor;
    int64_t source_common_ancestor;
};
typedef _DB_StateSelect DB_StateSelect;

// ---- Rasters -------------------------------------------------------------------------

// A rectangle of raster blocks, inclusive: first block column, first block
// row, last block column, last block row.
struct ENVELOPE {
    int64_t minx;
    int64_t miny;
    int64_t maxx;
    int64_t maxy;
};

// One tile as the server hands it over and gets it back. Written: band id,
// row, column, level, data (4 bytes of room, then length tile bytes) and
// length. Read: the same and the band's pixel type and block pixel count;
// data points into the stream's tile buffer until the next call.
struct DB_RASTER_TILE {
    int32_t band_id;
    int32_t row;
    int32_t column;
    int32_t level;
    int32_t band_types;
    int32_t pixel_count;
    char* data;
    int32_t length;
};

// One row. Times are seconds since 1970 (the server's local time).
struct _DB_ProcessInfo {
    int32_t zel_id;
    int32_t server_id;
    int32_t start_time;
    int32_t rcount;
    int32_t wcount;
    int32_t opcount;
    int32_t numlocks;
    int32_t fb_partial;
    int32_t fb_count;
    int32_t fb_fcount;
    int32_t fb_kbytes;
    WCHAR owner[DB_PINFO_OWNER_UNITS];
    int32_t direct_connect; // 0 or 1 ("Y")
    int32_t xdr_needed;     // 0 or 1 ("Y")
    char sysname[DB_PINFO_NAME_BYTES];
    char nodename[DB_PINFO_NAME_BYTES];
};

// ---- The stream settings -----------------------------------------------------------
//
// Ten 32-bit values, in this order. The per-connection server passes its
// current settings; their first six values default to the server
// configuration keys MINBUFSIZE, MAXBUFSIZE, MINBUFOBJECTS, MAXARRAYSIZE,
// ATTRBUFSIZE and SHAPEPTSBUFSIZE. The last two are kept and not read.
struct DB_STREAM_SPEC {
    int32_t min_size;           // MINBUFSIZE (16384)
    int32_t max_size;           // MAXBUFSIZE (32768)
    int32_t min_objects;        // MINBUFOBJECTS (200)
    int32_t max_array_size;     // MAXARRAYSIZE (100); never above DB_MAX_ARRAY_SIZE
    int32_t attribute_bytes;    // ATTRBUFSIZE (50000)
    int32_t shape_point_bytes;  // SHAPEPTSBUFSIZE (400000)
    int32_t blob_bytes;         //
    int32_t max_bytes_per_blob; //
    int32_t reserved1;
    int32_t reserved2;
};

// A catalogue read for one client: every message in the client's code page,
// each followed by a line feed, in one NUL-terminated text; the start of each
// error message followed by one end entry (the start of the warnings), and
// the start of each warning message followed by the end of the text.
struct ZE_MSGCAT {
    char* text;
    char** errors;
    char** warnings;
    int error_count;
    int warning_count;
};
