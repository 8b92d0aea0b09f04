// Storage keywords (the instance's DBTUNE configuration): the catalogue of
// known parameters with their built-in defaults, the built-in keywords, the
// in-memory parameter set of one keyword, the readers that fill a keyword
// from the DBTUNE table with its fallbacks, the lookups the layer reads its
// storage clauses through, the conversion of obsolete parameters into
// current ones, and the listing, writing, deleting and upgrading of the
// DBTUNE table.
//
// A parameter's value comes from the keyword's own row, else from the
// default keyword's row (DEFAULTS, or LOGFILE_DEFAULTS for log files), else
// from its built-in default.
#pragma once

#include "zeldb_catalog.h"
#include "zeldb_codes.h"

#include <cstdint>

#include "zeldbtune.h"
#include "zeltypes.h"

struct _DB_ConnectionRecord;

// Catalogue ids of the 193 parameters.
enum DbtuneParamId : int32_t {
    DBTUNE_F_STORAGE = 0,
    DBTUNE_F_INDEX_AREA = 1,
    DBTUNE_F_INDEX_LEN = 2,
    DBTUNE_F_INDEX_FID = 3,
    DBTUNE_F_TBLSP = 4,
    DBTUNE_S_STORAGE = 5,
    DBTUNE_S_INDEX_ALL = 6,
    DBTUNE_S_INDEX_SP_FID = 7,
    DBTUNE_B_STORAGE = 8,
    DBTUNE_B_INDEX_ROWID = 9,
    DBTUNE_B_INDEX_SHAPE = 10,
    DBTUNE_B_INDEX_USER = 11,
    DBTUNE_B_INDEX_XML = 12,
    DBTUNE_B_INDEX_RASTER = 13,
    DBTUNE_B_INDEX_TO_DATE = 14,
    DBTUNE_A_STORAGE = 15,
    DBTUNE_A_INDEX_ROWID = 16,
    DBTUNE_A_INDEX_SHAPE = 17,
    DBTUNE_A_INDEX_STATEID = 18,
    DBTUNE_A_INDEX_USER = 19,
    DBTUNE_A_INDEX_XML = 20,
    DBTUNE_A_INDEX_RASTER = 21,
    DBTUNE_D_STORAGE = 22,
    DBTUNE_D_INDEX_STATE_ROWID = 23,
    DBTUNE_D_INDEX_DELETED_AT = 24,
    DBTUNE_GEOMETRY_STORAGE = 25,
    DBTUNE_ATTRIBUTE_BINARY = 26,
    DBTUNE_ST_GEOM_LOB_STORAGE = 27,
    DBTUNE_SDO_INDEX_SHAPE = 28,
    DBTUNE_SDO_A_INDEX_SHAPE = 29,
    DBTUNE_SDO_TESSELLATION = 30,
    DBTUNE_SDO_DIM_X_LOWER = 31,
    DBTUNE_SDO_DIM_X_UPPER = 32,
    DBTUNE_SDO_DIM_Y_LOWER = 33,
    DBTUNE_SDO_DIM_Y_UPPER = 34,
    DBTUNE_SDO_DIM_TOLERANCE = 35,
    DBTUNE_SDO_DIMNAME_1 = 36,
    DBTUNE_SDO_LB_1 = 37,
    DBTUNE_SDO_UB_1 = 38,
    DBTUNE_SDO_TOLERANCE_1 = 39,
    DBTUNE_SDO_DIMNAME_2 = 40,
    DBTUNE_SDO_LB_2 = 41,
    DBTUNE_SDO_UB_2 = 42,
    DBTUNE_SDO_TOLERANCE_2 = 43,
    DBTUNE_SDO_DIMNAME_3 = 44,
    DBTUNE_SDO_LB_3 = 45,
    DBTUNE_SDO_UB_3 = 46,
    DBTUNE_SDO_TOLERANCE_3 = 47,
    DBTUNE_SDO_DIMNAME_4 = 48,
    DBTUNE_SDO_LB_4 = 49,
    DBTUNE_SDO_UB_4 = 50,
    DBTUNE_SDO_TOLERANCE_4 = 51,
    DBTUNE_SDO_ORDCNT = 52,
    DBTUNE_SDO_SRID = 53,
    DBTUNE_SDO_INDEX = 54,
    DBTUNE_SDO_LEVEL = 55,
    DBTUNE_SDO_ZELGRID_LEVEL1 = 56,
    DBTUNE_SDO_ZELGRID_LEVEL2 = 57,
    DBTUNE_SDO_ZELGRID_LEVEL3 = 58,
    DBTUNE_SDO_NUMTILES = 59,
    DBTUNE_SDO_MAXLEVEL = 60,
    DBTUNE_SDO_COMMIT_INTERVAL = 61,
    DBTUNE_SDO_LAYER_GTYPE = 62,
    DBTUNE_SDO_TABLESPACE = 63,
    DBTUNE_SDO_INITIAL = 64,
    DBTUNE_SDO_NEXT = 65,
    DBTUNE_SDO_MINEXTENTS = 66,
    DBTUNE_SDO_MAXEXTENTS = 67,
    DBTUNE_SDO_PCTINCREASE = 68,
    DBTUNE_SDO_BTREE_INITIAL = 69,
    DBTUNE_SDO_BTREE_NEXT = 70,
    DBTUNE_SDO_BTREE_PCTINCREASE = 71,
    DBTUNE_LF_TBLSP = 72,
    DBTUNE_LF_INIT = 73,
    DBTUNE_LF_NEXT = 74,
    DBTUNE_LF_MINX = 75,
    DBTUNE_LF_MAXX = 76,
    DBTUNE_LF_PCTI = 77,
    DBTUNE_LF_ITRANS = 78,
    DBTUNE_LF_MAXTRS = 79,
    DBTUNE_LF_PCTFRE = 80,
    DBTUNE_LF_PCTUSD = 81,
    DBTUNE_LF_INDEXES = 82,
    DBTUNE_LF_STORAGE = 83,
    DBTUNE_LD_TBLSP = 84,
    DBTUNE_LD_INIT = 85,
    DBTUNE_LD_NEXT = 86,
    DBTUNE_LD_MINX = 87,
    DBTUNE_LD_MAXX = 88,
    DBTUNE_LD_PCTI = 89,
    DBTUNE_LD_ITRANS = 90,
    DBTUNE_LD_MAXTRS = 91,
    DBTUNE_LD_PCTFRE = 92,
    DBTUNE_LD_PCTUSD = 93,
    DBTUNE_LD_IX1_INIT = 94,
    DBTUNE_LD_IX1_NEXT = 95,
    DBTUNE_LD_IX2_INIT = 96,
    DBTUNE_LD_IX2_NEXT = 97,
    DBTUNE_LD_STORAGE = 98,
    DBTUNE_LD_INDEX_DATA_ID = 99,
    DBTUNE_LD_INDEX_ROWID = 100,
    DBTUNE_SESSION_TEMP_TABLE = 101,
    DBTUNE_SESSION_STORAGE = 102,
    DBTUNE_SESSION_INDEX = 103,
    DBTUNE_COMMENT = 104,
    DBTUNE_UI_TEXT = 105,
    DBTUNE_UI_NETWORK_TEXT = 106,
    DBTUNE_UI_TOPOLOGY_TEXT = 107,
    DBTUNE_RAS_STORAGE = 108,
    DBTUNE_RAS_INDEX_ID = 109,
    DBTUNE_BND_STORAGE = 110,
    DBTUNE_BND_INDEX_ID = 111,
    DBTUNE_BND_INDEX_COMPOSITE = 112,
    DBTUNE_AUX_STORAGE = 113,
    DBTUNE_AUX_INDEX_COMPOSITE = 114,
    DBTUNE_BLK_STORAGE = 115,
    DBTUNE_BLK_INDEX_COMPOSITE = 116,
    DBTUNE_RASTER_BINARY_TYPE = 117,
    DBTUNE_RASTER_STORAGE = 118,
    DBTUNE_RDT_STORAGE = 119,
    DBTUNE_RDT_INDEX_COMPOSITE = 120,
    DBTUNE_XML_DOC_INDEX = 121,
    DBTUNE_XML_DOC_STORAGE = 122,
    DBTUNE_XML_DOC_UNCOMPRESSED_TYPE = 123,
    DBTUNE_XML_DOC_MODE = 124,
    DBTUNE_XML_DOC_TEXT_TYPE = 125,
    DBTUNE_XML_DOC_LOB_STORAGE = 126,
    DBTUNE_XML_DOC_VAL_LOB_STORAGE = 127,
    DBTUNE_XML_IDX_STORAGE = 128,
    DBTUNE_XML_IDX_INDEX_PK = 129,
    DBTUNE_XML_IDX_INDEX_ID = 130,
    DBTUNE_XML_IDX_INDEX_TAG = 131,
    DBTUNE_XML_IDX_INDEX_DOUBLE = 132,
    DBTUNE_XML_IDX_INDEX_TEXT = 133,
    DBTUNE_XML_IDX_TEXT_UPDATE_METHOD = 134,
    DBTUNE_XML_IDX_TEXT_UPDATE_MEMORY = 135,
    DBTUNE_XML_IDX_TEXT_TAG_STORAGE = 136,
    DBTUNE_XML_INDEX_TAGS_TABLE = 137,
    DBTUNE_XML_INDEX_TAGS_INDEX = 138,
    DBTUNE_COMPRESS_ROLLBACK_SEGMENT = 139,
    DBTUNE_STATE_LINEAGES_TABLE = 140,
    DBTUNE_STATE_LINEAGES_INDEX = 141,
    DBTUNE_STATES_TABLE = 142,
    DBTUNE_STATES_INDEX = 143,
    DBTUNE_VERSIONS_TABLE = 144,
    DBTUNE_VERSIONS_INDEX = 145,
    DBTUNE_MVTABLES_MODIFIED_TABLE = 146,
    DBTUNE_MVTABLES_MODIFIED_INDEX = 147,
    DBTUNE_D_TBLSP = 148,
    DBTUNE_T_TBLSP = 149,
    DBTUNE_I_TBLSP = 150,
    DBTUNE_F_CLSTR = 151,
    DBTUNE_F_INIT = 152,
    DBTUNE_F_NEXT = 153,
    DBTUNE_F_MINX = 154,
    DBTUNE_F_MAXX = 155,
    DBTUNE_F_PCTI = 156,
    DBTUNE_F_ITRANS = 157,
    DBTUNE_F_MAXTRS = 158,
    DBTUNE_F_PCTFRE = 159,
    DBTUNE_F_PCTUSD = 160,
    DBTUNE_F_IX1_INIT = 161,
    DBTUNE_F_IX1_NEXT = 162,
    DBTUNE_F_IX1_PCTFRE = 163,
    DBTUNE_A_TBLSP = 164,
    DBTUNE_A_INIT = 165,
    DBTUNE_A_NEXT = 166,
    DBTUNE_A_MINX = 167,
    DBTUNE_A_MAXX = 168,
    DBTUNE_A_PCTI = 169,
    DBTUNE_A_ITRANS = 170,
    DBTUNE_A_MAXTRS = 171,
    DBTUNE_A_PCTFRE = 172,
    DBTUNE_A_PCTUSD = 173,
    DBTUNE_A_IX1_INIT = 174,
    DBTUNE_A_IX1_NEXT = 175,
    DBTUNE_S_TBLSP = 176,
    DBTUNE_S_INIT = 177,
    DBTUNE_S_NEXT = 178,
    DBTUNE_S_MINX = 179,
    DBTUNE_S_MAXX = 180,
    DBTUNE_S_PCTI = 181,
    DBTUNE_S_ITRANS = 182,
    DBTUNE_S_MAXTRS = 183,
    DBTUNE_S_PCTFRE = 184,
    DBTUNE_S_PCTUSD = 185,
    DBTUNE_S_IX1_INIT = 186,
    DBTUNE_S_IX1_NEXT = 187,
    DBTUNE_S_IX2_INIT = 188,
    DBTUNE_S_IX2_NEXT = 189,
    DBTUNE_UNICODE_STRING = 190,
    DBTUNE_XML_IDX_INDEX_STRING = 191,
    DBTUNE_UI_TERRAIN_TEXT = 192,
};

enum {
    DBTUNE_PARAM_COUNT = 193,
    DBTUNE_INDEX_SLOTS = 195,
    DBTUNE_TEXT_ROWS = 126,
    DBTUNE_NUM_ROWS = 67,
    DBTUNE_CURRENT_PARAMS = 116,
    DBTUNE_BUILTIN_KEYWORDS = 16,
    DBTUNE_SYSTEM_TEXT_UNITS = 8001,
};

enum { DBTUNE_KIND_TEXT = 0, DBTUNE_KIND_NUMBER = 1 };

// Storage-keyword codes of this layer.
enum {
    DB_DBTUNE_NO_KEYWORD = -65,       // a reader needs a keyword
    DB_DBTUNE_KEYWORD_UNKNOWN = -313, // the raster keyword has no rows
    DB_DBTUNE_BAD_PARAMETER = -429,   // a parameter the catalogue does not know
};

// One parameter in a parameter set. A text entry uses the string slots, a
// number entry the doubles; the strings belong to the entry.
struct DBTUNE_PARAM_ENTRY {
    WCHAR name[DBTUNE_NAME_UNITS];
    int32_t id;
    int32_t kind;     // DBTUNE_KIND_TEXT or DBTUNE_KIND_NUMBER
    WCHAR* value_str; // the keyword's own value
    double value_num;
    int32_t value_set;  // 1 when the value slot holds a value
    WCHAR* default_str; // the built-in default, or the default keyword's row
    double default_num;
    int32_t default_set; // 1 when set from a row, a file or a request
    int32_t obsolete;
};

// One keyword read for use: its parameter set (the 193 entries sorted by
// name) and the index that maps an id to the entry's position.
struct DBTUNE_KEYWORD_INFO {
    WCHAR keyword[DBTUNE_NAME_UNITS];
    DBTUNE_PARAM_ENTRY* params;
    int32_t* param_index;
    int32_t found;
};

// The storage of the system tables: level 100 when read, 0 when nothing was
// read; thirteen clauses in the order of ZES_DBTUNE_SYSTABLE_NAMES.
typedef ZES_DBTUNE_SYSCONFIG _DB_SystemStorageConfig;

// The Oracle Spatial parameters of a layer.
struct _DB_SdoLayerConfig {
    struct Dimension {
        WCHAR name[64];
        double lower, upper, tolerance;
    } dims[4];
    int32_t ordinate_count;
    int32_t srid;
    WCHAR sdo_index[DBTUNE_NAME_UNITS];
    int32_t level, zelgrid_level1, zelgrid_level2, zelgrid_level3, numtiles, maxlevel,
        commit_interval;
    WCHAR layer_gtype[80];
    WCHAR index_shape[DBTUNE_SYSTEM_TEXT_UNITS];
    WCHAR adds_index_shape[DBTUNE_SYSTEM_TEXT_UNITS];
};

// The rollback segment of compress mode.
struct _DB_CompressConfig {
    WCHAR rollback_segment[DBTUNE_NAME_UNITS];
    int32_t found; // 1 when DEFAULTS holds COMPRESS_ROLLBACK_SEGMENT
};

// The connection's three keyword caches, each kept from one read to the
// next; freed by db_dbtune_config_free.
struct DbtuneConfigCaches {
    DBTUNE_KEYWORD_INFO layer_config;
    DBTUNE_KEYWORD_INFO logfile_config;
    DBTUNE_KEYWORD_INFO raster_config;
};

// The working set of a write or an upgrade: one parameter set per keyword.
struct DBTUNE_KEYWORD_SET {
    int32_t count;
    DBTUNE_KEYWORD_INFO* keywords; // keyword name, params and index of each
};

// ---- The catalogue and parameter sets ------------------------------------------------

// Name, kind, built-in default (text, or the number as text) and obsolete
// flag of a parameter id; null name for an id out of range.
const char* db_dbtune_param_name(int32_t id);
int32_t db_dbtune_param_kind(int32_t id);
int32_t db_dbtune_param_obsolete(int32_t id);

// Initialises (or resets) a parameter set: every entry at its built-in
// default. 0 or -12.
int S_init_dbtune(DBTUNE_KEYWORD_INFO* info);
// Frees the texts of the entries and both arrays of the set.
void db_dbtune_free(DBTUNE_KEYWORD_INFO* info);

// Which slot S_set_config_str fills.
enum { DBTUNE_SLOT_VALUE = 0, DBTUNE_SLOT_DEFAULT = 1 };
// Stores one (parameter, string) pair into the set: 0, -12, or -429 with the
// keyword, parameter and string copied into failed (when given).
int S_set_config_str(int slot, const WCHAR* keyword, const WCHAR* parameter,
                     const WCHAR* config_string, DBTUNE_KEYWORD_INFO* info,
                     _DB_DbtuneFailedRow* failed);
// The entry of a parameter name (case ignored), or null.
DBTUNE_PARAM_ENTRY* db_dbtune_find_param(DBTUNE_KEYWORD_INFO* info, const WCHAR* name);

// Built-in keywords: their count, names, and whether a name (case ignored)
// is one (its position, else -1).
const char* db_dbtune_builtin_keyword(int position);
int db_dbtune_builtin_position(const WCHAR* keyword);
// Whether the built-in keyword at position lists the parameter id.
int db_dbtune_builtin_has_param(int position, int32_t id);
// Writes the built-in keyword's own values into the default slots of the set
// (default_set stays 0). 0 or -12.
int db_dbtune_apply_builtin_values(int position, DBTUNE_KEYWORD_INFO* info);

// ---- Lookups ----------------------------------------------------------------------------

// The parameter's text: the value slot when set, else the default slot; a
// shared empty string when both are empty. Copy what you keep.
const WCHAR* db_get_dbtune_str_param(const DBTUNE_KEYWORD_INFO* info, int32_t id);
int32_t db_get_dbtune_int_param(const DBTUNE_KEYWORD_INFO* info, int32_t id);
int16_t db_get_dbtune_short_param(const DBTUNE_KEYWORD_INFO* info, int32_t id);
double db_get_dbtune_float_param(const DBTUNE_KEYWORD_INFO* info, int32_t id);
// 1 when the text begins with "true" in any case, else 0.
int db_get_dbtune_bool_param(const DBTUNE_KEYWORD_INFO* info, int32_t id);
// Fills the Oracle Spatial parameters; -66 for a missing pointer.
int db_get_sdo_layer_config(const DBTUNE_KEYWORD_INFO* info, _DB_SdoLayerConfig* sdo);

// ---- Obsolete parameters ----------------------------------------------------------------

// Composes the keyword's obsolete parameters (value slots only) into the
// current parameters that replace them, unless the keyword sets those
// itself. 0 or -12.
int db_dbtune_convert_obsolete(DBTUNE_KEYWORD_INFO* info);

// ---- Working sets -----------------------------------------------------------------------

// Adds a keyword (case ignored) to the set: its position, or -12. A new
// built-in keyword gets its own values in the default slots.
int db_dbtune_set_add(DBTUNE_KEYWORD_SET* set, const WCHAR* keyword);
void db_dbtune_set_free(DBTUNE_KEYWORD_SET* set);
// Writes one keyword of the set through dbtune_util (insert, else update):
// its value or default slots, and for a built-in keyword (unless altering)
// the parameters of its own list it lacks; migrating writes only those. A
// failing row rolls the transaction back and fills failed.
int S_insert_dbtuneTab_data(_DB_ConnectionRecord* conn, const WCHAR* keyword, int migrating,
                            int alter, DBTUNE_KEYWORD_SET* set, _DB_DbtuneFailedRow* failed,
                            int warn);

// ---- Reading keywords from the DBTUNE table --------------------------------------------

// Reads a keyword into the connection's layer, log-file or raster cache and
// points *info at it (valid until the next read of the same cache). An
// empty keyword reads DEFAULTS (LOGFILE_DEFAULTS for log files).
int db_read_layer_config(_DB_ConnectionRecord* conn, const WCHAR* keyword,
                         DBTUNE_KEYWORD_INFO** info);
int db_read_logfile_config(_DB_ConnectionRecord* conn, const WCHAR* keyword,
                           DBTUNE_KEYWORD_INFO** info);
// -65 without a keyword, -313 when the keyword has no rows.
int db_read_raster_config(_DB_ConnectionRecord* conn, const WCHAR* keyword,
                          DBTUNE_KEYWORD_INFO** info);
int DB_read_system_tab_storage_config(_DB_ConnectionRecord* conn, const WCHAR* keyword,
                                      _DB_SystemStorageConfig* config);
int db_read_compress_config(_DB_ConnectionRecord* conn, _DB_CompressConfig* config);
// Frees the three caches of the connection.
void db_dbtune_config_free(_DB_ConnectionRecord* conn);

// ---- The DBTUNE table -------------------------------------------------------------------

int DB_dbtune_table_migrate(_DB_ConnectionRecord* conn, _DB_SystemStorageConfig* config,
                            _DB_DbtuneFailedRow* failed);
