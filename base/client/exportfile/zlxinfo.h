// The options object of one export file (ZE_ZLXINFO): the options a caller
// sets before a file is created or opened, the descriptions its header
// carries, its release record and volume object, the row buffers of the
// record being read or written, the mapping to a target table and the
// raster and version state. The codecs and the file handle take all they
// need from it. One object belongs to one thread at a time.
#pragma once

#include <cstdint>
#include <cstdio>

#include "zel_schema.h"
#include "zel_stream.h"
#include "zelrasstats.h"
#include "zeltypes.h"
#include "zlxvol.h"

struct ZEW_STRCNV;
struct ZES_CPGCNV;
struct ZE_RASCOLINFO;
struct ZE_RASTERATTR;
struct ZE_RASTERINFO;
struct ZE_RASTILEINFO;
struct ZE_XMLDOC;
struct ZE_REGINFO;
struct ZE_VERSIONINFO;
struct ZE_STATEINFO;
struct _ZE_LayerRecord;
struct _ZE_ShapeRecord;
struct _ZE_XmlColumnInfo;
struct _ZE_ClientRecord;
struct _ZE_ServerInfoRecord;
struct _ZE_StreamRecord;
struct ZLX_TILE_SOURCE;

enum {
    ZLX_TABLE_NAME_LEN = 160,
    ZLX_COLUMN_NAME_LEN = 32,
    ZLX_QUALIFIED_NAME_LEN = 259,
    ZLX_ERROR_TEXT_LEN = 512,
    ZLX_MAX_KEY_COLUMNS = 2048,
    // The valid header block ids.
    ZLX_BLOCK_COLUMNDEF = 0x1,
    ZLX_BLOCK_COORDREF = 0x10,
    ZLX_BLOCK_XMLCOLUMN = 0x20,
    ZLX_BLOCK_LAYER = 0x100,
    ZLX_BLOCK_RASTERCOLUMN = 0x1000,
    ZLX_BLOCK_END = 0x10000,
    ZLX_BLOCK_MASK = 0x1333f,
};

// A column of the file mapped to a column of the target table.
struct ZLX_COLMAP {
    int file_index;
    int target_index;
    WCHAR name[ZLX_COLUMN_NAME_LEN];
};
// A key column: its name, qualified name and the two indices.
struct ZLX_KEYCOL {
    WCHAR name[ZLX_COLUMN_NAME_LEN];
    WCHAR qualified[ZLX_QUALIFIED_NAME_LEN];
    int file_index;
    int target_index;
};

struct ZE_ZLXINFO {
    char marker[4]; // "ZlX" while valid, "xEr" once freed
    ZLXVERSION version;

    // The file.
    char* file_name; // null for "-"
    FILE* std_stream;
    LONG blocks_seen;
    ZLXVOLINFO* vol;
    int64_t volume_size;

    // The target table.
    WCHAR table_name[ZLX_TABLE_NAME_LEN];
    LONG permissions;
    ZE_REGINFO* registration;
    LONG registration_id;
    WCHAR rowid_column[ZLX_COLUMN_NAME_LEN];
    LONG rowid_type_found;
    LONG rowid_type_register;
    int rowid_index;

    // The columns and the row buffers.
    SHORT num_columns;
    ZE_COLUMN_DEFW* column_defs;
    void** values;
    SHORT* indicators;
    LONG* read_limits;
    LONG max_read_limit;
    WCHAR* scratch_text;
    int alloc_row_buffers;
    int dates_listed;
    int num_dates;
    int* date_indices;

    // The layer.
    int has_layer;
    _ZE_LayerRecord* layer;
    _ZE_ShapeRecord* shape;
    int spatial_col_file;
    int spatial_col_target;
    int spatial_idxord;

    // The raster column.
    int has_raster;
    ZE_RASCOLINFO* rascol;
    ZE_RASTERINFO* raster_info;
    ZE_RASTERATTR* rasterattr;
    ZE_RASTILEINFO* tile;
    int raster_col_file;
    int raster_col_target;
    ZES_RASCOLSTATS rascol_stats;
    ZES_RASATTRSTATS rasattr_stats;
    int num_levels;
    LONG* level_tiles_across;
    LONG* level_tiles_down;
    LONG* level_tile_offsets;
    void* tile_callback_state;
    void* tile_batch;
    int tile_callback_mode;
    _ZE_StreamRecord* aux_stream; // the pyramid levels of a raster being written

    // The XML column.
    int has_xml;
    _ZE_XmlColumnInfo* xmlcol;
    ZE_XMLDOC* xmldoc;
    int xml_col_file;
    int xml_col_target;

    // The version.
    WCHAR* version_name;
    WCHAR* version_full_name;
    ZE_VERSIONINFO* versioninfo;
    ZE_STATEINFO* stateinfo;
    ZE_STATEINFO* new_stateinfo;
    ZE_INT64 state_id;
    ZE_INT64 new_state_id;

    // The connection.
    _ZE_ClientRecord* connection;
    ZE_RELEASEW server_release;
    int server_release_fetched;
    LONG dbms_id;
    int case_sensitive;
    WCHAR* user_name;
    _ZE_ServerInfoRecord* server_config;
    WCHAR* where_clause;
    _ZE_StreamRecord* source_stream;

    // The mapping to the target table.
    ZLX_COLMAP* colmap;
    int num_colmap;
    ZLX_COLMAP* update_cols;
    int num_update_cols;
    int mapping_is_identity;
    int num_keys;
    ZLX_KEYCOL* keys;

    // Reading 3.0 files: 3.0.0 shapes carry the annotation indicator.
    int anno_30;

    // Messages.
    FILE* messages;
    int error_code;
    int error_extended;
    char error_text[ZLX_ERROR_TEXT_LEN];
    char error_text2[ZLX_ERROR_TEXT_LEN];
    int error_has_extended;
    int verbose;
    int debug;
    ZEW_STRCNV* strconv;
    ZES_CPGCNV* own_cpgconv; // opened by ZE_zlxinfo_get_cpgconv when needed

    // Records a header reading made (freed with the object).
    int owns_rascol;
    int owns_xmlcol;

    // Raster values: a loader's own tile source for writing (null: the
    // row's stream) and the tile-callback mode's raster being read.
    const ZLX_TILE_SOURCE* tile_source;
    ZE_RASTERATTR* callback_raster;
    LONG raster_max_level; // the highest level of the raster being read
};

// Every call checks the object first: -65 for a null or freed object.
// The raster and XML column records given by a caller stay the caller's;
// those a header reading made belong to the object.
#include "zelentry.h"
#define ZEL_ENTRY ZEL_DECLARE_ENTRY
#include "zlxinfo_entries.h"
#undef ZEL_ENTRY

// Layer descriptions of export files, which need no started client: a new
// empty description (with its own coordinate reference), and target made a
// copy of source (its own reference). 0, -13 or -141.
int ZES_zlxlayer_create(_ZE_LayerRecord** layer);
int ZES_zlxlayer_copy(const _ZE_LayerRecord* source, _ZE_LayerRecord* target);

// Frees a column value that is not a shape: the buffer a large or document
// value holds, then the value itself.
void ZES_zlxinfo_free_value(LONG type, void* value);

// Frees the raster state of the object: the raster value it made, the tile
// batch of the tile-callback mode and the auxiliary stream.
void S_zlxfile_raster_release(ZE_ZLXINFO* options);
