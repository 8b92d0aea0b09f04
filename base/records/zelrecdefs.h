// Records of the schema, administration, version and raster calls that the
// channel carries, in their in-memory form. Their wire layouts are tables in
// chanl_records.cpp; the channel operations are in zelrecords_io.h.
#pragma once

#include "shapegeom.h"
#include "zel_instance.h"
#include "zel_layer.h"
#include "zel_version.h"
#include "zeltypes.h"
#include "zelwire.h"

// Texts of these records hold units UTF-16 units with the terminator.
struct ZE_REGINFO {
    char tag[4];
    LONG id;
    WCHAR database[32];
    WCHAR owner[32];
    WCHAR table[160];
    WCHAR rowid_column[32];
    WCHAR description[64];
    LONG flags;
    LONG registration_date;
    LONG privileges;
    WCHAR config_keyword[32];
    LONG minimum_id;
    WCHAR view_name[160];
};

struct ZE_METADATAINFO {
    char tag[4];
    LONG id;
    WCHAR object_name[160];
    WCHAR object_database[32];
    WCHAR object_owner[32];
    LONG object_type;
    WCHAR class_name[32];
    WCHAR property[32];
    WCHAR value[255];
    WCHAR description[64];
    LONG date_modified;
};

// Bits of a column description's flags: a row-id column, maintained by the
// engine, nulls allowed, and the data-model flag (four bits).
enum : LONG {
    ZE_COLUMNINFO_ROWID = 0x1,
    ZE_COLUMNINFO_ROWID_BY_ENGINE = 0x2,
    ZE_COLUMNINFO_NULLS = 0x4,
    ZE_COLUMNINFO_VLB_MASK = 0xF00,
    ZE_COLUMNINFO_VLB_SHIFT = 8,
};

struct ZE_COLUMNINFO {
    char tag[4];
    WCHAR database[32];
    WCHAR owner[32];
    WCHAR table[160];
    WCHAR column[32];
    LONG column_type;
    LONG size;
    LONG decimal_digits;
    LONG flags;
    LONG object_id;
    WCHAR description[64];
};

struct ZE_VERSIONINFO {
    char tag[4];
    WCHAR name[64];
    WCHAR owner[32];
    LONG id;
    LONG access;
    ZE_INT64 state_id;
    WCHAR description[64];
    WCHAR parent_name[64];
    WCHAR parent_owner[32];
    LONG parent_id;
    LONG creation_time;
};

struct ZE_STATEINFO {
    char tag[4];
    ZE_INT64 state_id;
    WCHAR owner[32];
    LONG creation_time;
    LONG closing_time;
    ZE_INT64 lineage_name;
    LONG lineage_length;
    // The lineage's ids as a leading varLONG byte count and varINT64 ids;
    // owned (malloc), null when the state has none.
    unsigned char* lineage;
};

struct ZE_STATECOMPRESSINFO {
    char tag[4];
    ZE_INT64 engine_id;
    ZE_INT64 server_id;
    LONG direct_connect;
    ZE_INT64 start_time;
    ZE_INT64 start_count;
    ZE_INT64 end_time;
    ZE_INT64 end_count;
    WCHAR status[20];
};

// ZE_TABLE_LOCK: zel_schema.h; ZE_VERSION_LOCK: zel_version.h.
struct ZE_OBJECTLOCKINFO {
    char tag[4];
    LONG pid;
    WCHAR owner[32];
    LONG object_id;
    LONG object_type;
    LONG application;
    SHORT lock_type;
};
struct ZE_INSTANCEINFO {
    char tag[4];
    LONG id;
    WCHAR name[33];
    WCHAR owner[33];
    WCHAR database[33];
    LONG creation_date;
    LONG status;
};

// The layer's lock and statistics records are public (zel_layer.h).

struct ZE_RASTERINFO {
    char tag[4];
    LONG raster_id;
    LONG column_id;
    WCHAR description[64];
};
struct ZE_RASBANDINFO {
    char tag[4];
    LONG values[10]; // id, sequence, created, modified, flags, types, width,
                     // height, block width, block height
    LFLOAT origin_x;
    LFLOAT origin_y;
    LONG raster_id;
    LONG column_id;
    ZE_ENVELOPE envelope;
    WCHAR name[64];
    void* stats;       // cleared by a reader
    void* colormap;    // cleared by a reader
    LONG presence;     // carried (the sender's connection word)
    ULONG update_mask; // which band objects were changed; cleared by a reader
    void* transforms;  // cleared by a reader
    void* metadata;    // cleared by a reader
    // Client memory only: the connection a band from the server came from.
    struct _ZE_ClientRecord* connection;
};
struct ZE_RASTERATTR {
    char tag[4];
    LONG input_mode; // 1 input mode (set calls), 0 output mode (get calls)
    LONG mosaic;
    LONG raster_id;
    LONG column_id;
    LONG mask_mode;
    LONG import_mode;
    LONG tile_width;
    LONG tile_height;
    LONG image_width;
    LONG image_height;
    LONG bands;
    LONG pixel_type;
    LONG compression; // low 16 bits the type, high 16 bits the property; -1 unknown
    LONG max_level;
    ULONG flags; // ZE_RASTERATTR_FLAG_* (zelschema.h)
    LONG set_null_data;
    LONG max_level_set;
    LONG colormap_length;
    LONG interpolation;
    unsigned char carried92[12]; // the sender's connection, refreshed and raster words
    ZE_ENVELOPE envelope;
    LFLOAT origin_x; // tile origin
    LFLOAT origin_y;
    LFLOAT block_origin_x;
    LFLOAT block_origin_y;
    // Client memory only: nothing of these travels, a reader leaves them.
    void* callback;
    void* callback_data;
    unsigned char* colormap; // colormap_length bytes (its blob)
    struct _ZE_ClientRecord* connection;
    LONG refreshed;
    struct ZE_RASTERINFO* raster_info;
    struct ZE_RASBANDINFO** band_list; // bands records
};

// One tile of one band between a caller and the raster pipelines. It points
// at pixel data that it does not own.
struct ZE_RASTILEINFO {
    char tag[4]; // "TiE"
    LONG band_id;
    ULONG types; // the band's pixel-type word
    LONG row;
    LONG column;
    LONG level;
    void* pixels;
    LONG length;
    LONG num_pixels;
    LONG pixel_length; // a validity bit mask, when there is one, follows
};

// Records that carry coordinate references: the reader keeps its own
// references (creating one where it has none) and reads into them.
struct ZE_SPATIALREFINFO {
    char tag[4];
    LONG srid;
    WCHAR description[64];
    WCHAR auth_name[256];
    LONG auth_srid;
    SG_COORDREF coordref;
    LONG coordref_follows;
};

struct ZE_RASCOLINFO {
    char tag[4];
    LONG id;
    WCHAR description[64];
    WCHAR database[32];
    WCHAR owner[32];
    WCHAR table[160];
    WCHAR column[32];
    LONG creation_date;
    LONG privileges;
    WCHAR config_keyword[32];
    LONG minimum_id;
    LONG base_id;
    LONG mask;
    SG_COORDREF coordref;
    LONG coordref_follows;
};

// A raster query's constraint: pyramid level, bands and pixel window.
struct ZE_RASCONSTRAINT {
    char tag[4]; // "FtR"
    LONG level;
    LONG band_count;
    LONG* bands; // band_count band numbers (malloc), or null
    LONG envelope_given;
    LONG min_column;
    LONG min_row;
    LONG max_column;
    LONG max_row;
    LONG interleave;
};
