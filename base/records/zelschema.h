// Client records of the schema and administration calls: index
// definitions, XML documents, tags and indexes, the server configuration
// and its error record, instance descriptions and the instance
// configuration, and the raster band record's tag and initial state. Their
// wire forms are in zelschemawire.h; their listings in zellistschema.h.
//
// Records that are handed out as handles are pointers to the records below
// (ZE_XMLDOC, ZE_XMLTAGINFO, ZE_XMLINDEXINFO, ZE_SERVERINFO). Each record
// call first asks that a connection be open in the process (-5 otherwise),
// then checks the record's tag.
#pragma once

#include <cstddef>
#include <ctime>

#include "zel_instance.h"
#include "zel_schema.h"
#include "zel_storage.h"
#include "zelrecdefs.h"
#include "zelrecords.h"
#include "zelrow.h"
#include "zeltypes.h"

// Result codes of these records.
enum {
    ZE_SCHEMA_XMLINDEX_NOT_INIT = -330,
    ZE_SCHEMA_XMLDOC_NOT_INIT = -338,
    ZE_SCHEMA_XMLTAG_NOT_INIT = -348,
    ZE_SCHEMA_XMLINDEX_TYPE = -349,
    ZE_SCHEMA_SERVERINFO_NOT_INIT = -358,
    ZE_SCHEMA_INSTANCEINFO_BAD = -416,
};

// ---- Index definitions -------------------------------------------------------

// Units of each column name of an index definition's name block.
enum { ZE_INDEX_DEF_COLUMN_UNITS = 33 };
// A name block of count column names (pointers and texts in one allocation)
// and a zeroed ascending array for one definition: 0, -13.
int ZES_index_def_alloc_columns(ZE_INDEX_DEFW* def, SHORT count);
// The checks of definitions given to create several indexes, in order, the
// first failure deciding: a null array -65; a count below 1 -66; per
// definition an index name of 1 to 159 characters (-66), an ascending array
// (-65), a column count above 0 (-66), the name array and each name (-65),
// each name of 1 to 31 characters (-66).
int ZES_verify_index_defs(SHORT count, const ZE_INDEX_DEFW* defs);
// Frees the descriptions that the describe call hands out: each record's
// name block and ascending array (records with a column count of 0 own
// none), then the array.
void ZE_table_free_index_descriptionsW_API(LONG count, ZE_INDEX_DEFW* defs);
// The same for the narrow definitions (the implementation of
// ZE_table_free_index_descriptions).
void ZE_table_free_index_descriptionsA_API(LONG count, ZE_INDEX_DEF* defs);

// ---- XML documents, tags and indexes --------------------------------------------

enum {
    ZE_XMLTAG_NAME_UNITS = 256,
    ZE_XMLTAG_DESCRIPTION_UNITS = 64,
    ZE_XMLINDEX_OWNER_UNITS = 32,
    ZE_XMLINDEX_NAME_UNITS = 32,
    ZE_XMLINDEX_DESCRIPTION_UNITS = 64,
    // owner, a dot and the name
    ZE_XMLINDEX_QUALIFIED_UNITS = 65,
};

// The document record: its tag, then the stored form that rows and the
// channel carry (ZE_XMLDOC: length, capacity and the owned bytes). The
// public handle is a pointer to it.
struct _ZE_XmlDocRecord {
    char tag[4]; // "XdN"
    LONG unused;
    ZE_XMLDOC stored;
};

// The tag record (660 bytes of fixed-width fields).
struct XMLTAG_INFO {
    char tag[4]; // "XaG"
    WCHAR name[ZE_XMLTAG_NAME_UNITS];
    LONG data_type; // 1, 2 or 3
    LONG alias;
    WCHAR description[ZE_XMLTAG_DESCRIPTION_UNITS];
    LONG excluded; // 0 or 1
    LONG unused;
};

struct _ZE_XmlIndexInfo {
    char tag[4]; // "XiN"
    LONG unused;
    LONG index_type; // 1 template, 2 to 4 other kinds
    WCHAR owner[ZE_XMLINDEX_OWNER_UNITS];
    WCHAR name[ZE_XMLINDEX_NAME_UNITS];
    WCHAR description[ZE_XMLINDEX_DESCRIPTION_UNITS];
    LONG num_tags;
    XMLTAG_INFO* tags; // num_tags records, owned
};

// New records: zero-filled, the tag and the defaults (data type 3; index
// type 3). -65 for null.
int ZES_initialize_xmldoc(_ZE_XmlDocRecord* doc);
int ZES_initialize_xmltag(XMLTAG_INFO* tag);
int ZES_initialize_xmlindex(_ZE_XmlIndexInfo* index);
// Tag checks: 0, or the family's "not initialized" code.
int ZES_xmldoc_ok(const _ZE_XmlDocRecord* doc);
int ZES_xmltag_ok(const XMLTAG_INFO* tag);
int ZES_xmlindex_ok(const _ZE_XmlIndexInfo* index);

// A tag array handed to the caller: num_tags pointers and one block of the
// records (pointer 0 at its start). 0, -13 (nothing left allocated).
int ZES_xmltag_array_alloc(LONG num_tags, ZE_XMLTAGINFO** tags);

// Frees an index's tags (count 0 afterwards).
void ZES_xmlindex_free_tags(_ZE_XmlIndexInfo* index);
// A list of count indexes: one block of the pointers (rounded up to an even
// number) and the records, each record initialised. 0, -13.
int ZES_xmlindex_list_alloc(LONG count, ZE_XMLINDEXINFO** list);

// ---- Server configuration ----------------------------------------------------------

enum {
    ZE_SERVERINFO_PATH_UNITS = 512,
    ZE_SERVERINFO_DBMS_VERSION_UNITS = 128,
    ZE_SERVERINFO_OS_NAME_UNITS = 64,
    ZE_SERVERINFO_OS_VERSION_UNITS = 128,
    // The oldest wire form carries the first 38 words raw.
    ZE_SERVERINFO_HEAD_WORDS = 38,
};

// The server configuration (3924 bytes; every field 32-bit or UTF-16, so
// the host layout is the record's own).
struct _ZE_ServerInfoRecord {
    LONG max_connections;                                 // 0
    LONG reserved4[7];                                    // 4
    LONG child_timeout;                                   // 32
    LONG min_buf_size;                                    // 36
    LONG max_buf_size;                                    // 40
    LONG min_buf_objects;                                 // 44
    LONG max_blob_size;                                   // 48
    LONG blob_mem;                                        // 52
    LONG autocommit;                                      // 56
    LONG max_initial_feats;                               // 60
    LONG max_distinct;                                    // 64
    LONG reserved68;                                      // 68
    LONG stream_pool_size;                                // 72
    LONG shape_pts_buf_size;                              // 76
    LONG attr_buf_size;                                   // 80
    LONG reserved84;                                      // 84
    LONG raster_buf_size;                                 // 88
    LONG max_array_size;                                  // 92
    LONG max_array_bytes;                                 // 96
    LONG max_time_diff;                                   // 100
    LONG status;                                          // 104
    LONG state_caching;                                   // 108
    LONG tcp_keepalive;                                   // 112
    LONG read_only;                                       // 116
    LONG default_precision;                               // 120
    LONG tlm_interval;                                    // 124
    LONG logfile_pool_size;                               // 128
    LONG min_standalone_logs;                             // 132
    LONG max_standalone_logs;                             // 136
    LONG allow_session_logfile;                           // 140
    LONG hold_logpool_tables;                             // 144
    LONG state_autolocking;                               // 148
    WCHAR log_path[ZE_SERVERINFO_PATH_UNITS];             // 152
    WCHAR temp_dir[ZE_SERVERINFO_PATH_UNITS];             // 1176
    WCHAR home_path[ZE_SERVERINFO_PATH_UNITS];            // 2200
    LONG client_count;                                    // 3224
    LONG dbms_id;                                         // 3228
    LONG dbms_properties;                                 // 3232
    WCHAR dbms_version[ZE_SERVERINFO_DBMS_VERSION_UNITS]; // 3236
    WCHAR os_name[ZE_SERVERINFO_OS_NAME_UNITS];           // 3492
    WCHAR os_version[ZE_SERVERINFO_OS_VERSION_UNITS];     // 3620
    LONG layer_autolocking;                               // 3876
    LONG int64_types;                                     // 3880
    LONG large_id_block;                                  // 3884
    LONG small_id_block;                                  // 3888
    LONG errlog_mode;                                     // 3892
    LONG procstats;                                       // 3896
    LONG precision10;                                     // 3900
    LONG detect8x_null_shape;                             // 3904
    LONG disable_autoreg;                                 // 3908
    LONG disable_dc;                                      // 3912
    LONG trim_locking;                                    // 3916: 1 None, 2 All, 3 Compress
    LONG max_grids_per_feat;                              // 3920
};

// The refused parameter record: zel_instance.h.
int ZES_server_info_ok(const _ZE_ServerInfoRecord* info);
// Zeroes the record and sets the initial value of every parameter.
int ZES_initialize_serverinfo(_ZE_ServerInfoRecord* info);
// The check before an alteration: 0, or -66 with the first refused
// parameter in error (which may be null).
int ZES_serverinfo_check_alter(const _ZE_ServerInfoRecord* info, ZE_SERVERCONFIG_ERRORW* error);
// A refusal's text value that only says the number counts is cleared.
void ZES_serverconfig_error_clean(ZE_SERVERCONFIG_ERRORW* error);

// The parameters with one get and one set each: the entry's name and the
// parameter's key (the source defines each pair over the key).
#define ZE_SERVERINFO_PARAMETERS(X)                                                                \
    X(maxconnections, MAXCONNECTIONS)                                                              \
    X(minbufsize, MINBUFSIZE)                                                                      \
    X(maxbufsize, MAXBUFSIZE)                                                                      \
    X(minbufobjects, MINBUFOBJECTS)                                                                \
    X(maxblobsize, MAXBLOBSIZE)                                                                    \
    X(blobmem, BLOBMEM)                                                                            \
    X(autocommit, AUTOCOMMIT)                                                                      \
    X(maxinitialfeats, MAXINITIALFEATS)                                                            \
    X(maxdistinct, MAXDISTINCT)                                                                    \
    X(streampoolsize, STREAMPOOLSIZE)                                                              \
    X(shapeptsbufsize, SHAPEPTSBUFSIZE)                                                            \
    X(attrbufsize, ATTRBUFSIZE)                                                                    \
    X(rasterbufsize, RASTERBUFSIZE)                                                                \
    X(maxarraysize, MAXARRAYSIZE)                                                                  \
    X(maxarraybytes, MAXARRAYBYTES)                                                                \
    X(maxtimediff, MAXTIMEDIFF)                                                                    \
    X(tcpkeepalive, TCPKEEPALIVE)                                                                  \
    X(readonly, READONLY)                                                                          \
    X(defaultprecision, DEFAULTPRECISION)                                                          \
    X(tlm_interval, TLM_INTERVAL)                                                                  \
    X(logfilepoolsize, LOGFILEPOOLSIZE)                                                            \
    X(maxstandalonelogs, MAXSTANDALONELOGS)                                                        \
    X(allowsessionlogfile, ALLOWSESSIONLOGFILE)                                                    \
    X(holdlogpooltables, HOLDLOGPOOLTABLES)                                                        \
    X(stateautolocking, STATEAUTOLOCKING)                                                          \
    X(layerautolocking, LAYERAUTOLOCKING)                                                          \
    X(int64types, INT64TYPES)                                                                      \
    X(largeidblock, LARGEIDBLOCK)                                                                  \
    X(smallidblock, SMALLIDBLOCK)                                                                  \
    X(errlogmode, ERRLOGMODE)                                                                      \
    X(procstats, PROCSTATS)                                                                        \
    X(precision10, PRECISION10)                                                                    \
    X(detect8Xnullshape, DETECT8XNULLSHAPE)                                                        \
    X(disableautoreg, DISABLEAUTOREG)                                                              \
    X(trimlocking, TRIMLOCKING)                                                                    \
    X(maxgridsperfeat, MAXGRIDSPERFEAT)
// The internal pairs.
#define ZES_SERVERINFO_PARAMETERS(X)                                                               \
    X(timeout, TIMEOUT)                                                                            \
    X(statecaching, STATECACHING)                                                                  \
    X(disabledc, DISABLEDC)

#define ZES_SERVERINFO_ACCESSORS(name, key)                                                        \
    int ZES_serverinfo_get_##name(ZE_SERVERINFO info, LONG* value);                                \
    int ZES_serverinfo_set_##name(ZE_SERVERINFO info, LONG value);
ZES_SERVERINFO_PARAMETERS(ZES_SERVERINFO_ACCESSORS)
#undef ZES_SERVERINFO_ACCESSORS

// ---- Instances ------------------------------------------------------------------------

// The configuration of a direct-connect instance answered without a
// listener: every limit -1 (none), the fields the listener keeps at 0 at 0,
// the product's id, the home and temporary paths as given.
void ZES_instance_config_local(ZE_INSTANCE_CONFIGW* config, LONG dbms_id, const WCHAR* home_path,
                               const WCHAR* tmp_path);

typedef ZE_INSTANCEINFO* ZE_INSTANCEINFO_HANDLE;
int ZES_initialize_instanceinfo(ZE_INSTANCEINFO* info);
int ZES_instance_info_ok(const ZE_INSTANCEINFO* info);
// The bytes of a list block of count records.
size_t ZES_instance_list_bytes(LONG count);
// One block of the pointers (rounded up to even) and count tagged records.
// 0, -13.
int ZES_instance_list_alloc(LONG count, ZE_INSTANCEINFO*** list);

// ---- Raster bands ----------------------------------------------------------------------

// Band flags and update-mask bits.
enum {
    ZE_RASBAND_FLAG_VLB_METADATA = 0x400,
    ZE_RASBAND_FLAG_ORIGIN = 0x800,
    ZE_RASBAND_FLAG_TRANSFORMS = 0x1000,
    ZE_RASBAND_FLAG_COLORMAP = 0x2000,
    ZE_RASBAND_FLAG_SKIP_LEVEL_ONE = 0x4000,
    ZE_RASBAND_FLAG_STATS = 0x8000,
    ZE_RASBAND_UPDATE_STATS = 0x1,
    ZE_RASBAND_UPDATE_COLORMAP = 0x2,
    ZE_RASBAND_UPDATE_STATS_VALUES = 0x4,
    ZE_RASBAND_UPDATE_TRANSFORMS = 0x8,
    ZE_RASBAND_UPDATE_METADATA = 0x10,
};
// The values[] words of a band record.
enum {
    ZE_RASBAND_ID,
    ZE_RASBAND_SEQUENCE,
    ZE_RASBAND_CREATED,
    ZE_RASBAND_MODIFIED,
    ZE_RASBAND_FLAGS,
    ZE_RASBAND_TYPES,
    ZE_RASBAND_WIDTH,
    ZE_RASBAND_HEIGHT,
    ZE_RASBAND_BLOCK_WIDTH,
    ZE_RASBAND_BLOCK_HEIGHT,
};
// Tag check: 0, or -243 for null or another tag ("BnD").
int ZES_rasterband_info_ok(const ZE_RASBANDINFO* band);
// The tag and the empty extent; everything else zero.
int ZES_initialize_rasbandinfo(ZE_RASBANDINFO* band);
// Tag check of a raster attribute record ("AtR").
int ZES_rasterattr_ok(const ZE_RASTERATTR* attr);

// ---- Data-model table timestamps: a table's modification count ---------------------------
// ZE_VLBTABLE_TIMESTAMP and its narrow form ZE_VLBTABLE_TIMESTAMPA, public
// records (zel_storage.h).

// ---- Record checks -----------------------------------------------------------------------

// -65 null; -227 raster column id not positive; -243 when the update mask
// asks to store statistics or a colour map and the band's flag does not
// agree with whether one is attached.
int ZES_verify_rasterband(const ZE_RASBANDINFO* band);

// ---- XML columns --------------------------------------------------------------------------

enum {
    ZE_SCHEMA_XMLCOLUMN_NOT_INIT = -364,
    ZE_XMLCOLUMN_TABLE_UNITS = 226,
    ZE_XMLCOLUMN_COLUMN_UNITS = 32,
    ZE_XMLCOLUMN_KEYWORD_UNITS = 32,
    // The mode bits: the client sets the first, only the server the second.
    ZE_XMLCOLUMN_UNCOMPRESS_MODE = 0x2,
    ZE_XMLCOLUMN_ALTER_INDEX_MODE = 0x20,
};

// The XML column record: a column whose values are XML documents stored
// and indexed by tags. It owns its index description (null for none).
struct _ZE_XmlColumnInfo {
    char tag[4]; // "XcO"
    LONG xmlcolumn_id;
    WCHAR table[ZE_XMLCOLUMN_TABLE_UNITS];
    WCHAR column_name[ZE_XMLCOLUMN_COLUMN_UNITS];
    WCHAR config_keyword[ZE_XMLCOLUMN_KEYWORD_UNITS];
    LONG minimum_id; // 1 in a new record
    _ZE_XmlIndexInfo* index;
    LONG mode_flags;
};

// A new record: zero-filled, the tag, minimum id 1. -65 for null.
int ZES_initialize_xmlcolumn(_ZE_XmlColumnInfo* column);
// Tag check: 0, or -364.
int ZES_xmlcolumn_ok(const _ZE_XmlColumnInfo* column);
// Frees a column's index description (its tags and record); none after.
void ZES_xmlcolumn_free_index(_ZE_XmlColumnInfo* column);
// A new index record holding a copy of source with its own tags; null when
// the heap is exhausted.
_ZE_XmlIndexInfo* ZES_xmlindex_copy(const _ZE_XmlIndexInfo* source);
// A copy of source in target, with an index description of its own (or
// none): both records must be live (-364); -13 leaves target without one.
int ZES_xmlcolumninfo_duplicate(const _ZE_XmlColumnInfo* source, _ZE_XmlColumnInfo* target);
