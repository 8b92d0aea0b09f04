#pragma once

// The constants of the database layer's interface to the per-connection
// server: name sizes, engine codes, flags and kinds. Both layers answer and
// read them with these values.

#include "zeldb_records.h"

// Predefined query kinds and the stream kinds they record.
enum {
    // Bits of a raster column's mask (RASTER_COLUMNS.rastercolumn_mask).
    DB_RASCOL_TYPE_FLAG_MASK = 0xff00,       // the client's type flag, stored as given
    DB_RASCOL_STORAGE_MASK = 0x30000,        // the storage kind, bits 16-17
    DB_RASCOL_STORAGE_SHIFT = 16,            //
    DB_RASCOL_STORAGE_CHOSEN = 0x100000,     // the kind was chosen explicitly
    DB_RASCOL_EXISTING_GEORASTER = 0x200000, // registered over an existing column
    DB_RASCOL_OF_VIEW = 0x20000000,          // its tables are views of the base column's

    // Storage kinds (the mask's bits 16-17).
    DB_RASTER_LONG_RAW_DEFAULT = 0, // not chosen: engine tables with LONG RAW blocks
    DB_RASTER_BLOB = 1,             // engine tables with BLOB blocks
    DB_RASTER_GEORASTER = 2,        // the DBMS's raster type
    DB_RASTER_LONG_RAW = 3,         // engine tables with LONG RAW blocks

    // Engine codes of the raster operations.
    DB_RAS_NOT_OWNER = -96,
    DB_RAS_INVALID_COLUMN_TYPE = -114,
    DB_RAS_COLUMN_NOT_NULLABLE = -26,
    DB_RAS_COLUMN_HAS_VALUES = -193,
    DB_RAS_TABLES_BUSY = -225,
    DB_RAS_COLUMN_NOT_FOUND = -226,
    DB_RAS_COLUMN_NAMED_AS_TABLE = -443,
    DB_RAS_STORAGE_UNSUPPORTED = -83,
    DB_RAS_REVOKE_KEEPS_WRITE = -441,
};

enum {
    DB_PREDEFINED_ADDS_SUMMARY = 1,    // stream kind 6
    DB_PREDEFINED_DELETES_SUMMARY = 2, // stream kind 7
    DB_PREDEFINED_HISTORY_SPAN = 3     // stream kind 8
};

enum {
    DB_NAME_UNITS = 32,           // user, owner and login names (UTF-16 units)
    DB_OPEN_CURSORS_PERCENT = 80, // share of open_cursors the caches may hold
    DB_COMPRESS_ROWID_UNITS = 24  // a row id as text, with its terminator
};

enum {
    DB_CONVERT_TO_LOB = 1,           // long raw to BLOB; any other direction back
    DB_CONVERT_NOTHING_FOUND = -308, // "No columns found for binary conversion (LOB/LONGRAW)"
};

// Privilege bits of a table or layer.
enum {
    DB_PRIV_SELECT = 2,
    DB_PRIV_UPDATE = 4,
    DB_PRIV_INSERT = 8,
    DB_PRIV_DELETE = 16,
    DB_PRIV_ALL = 30,
};

// Layer flag (eflags) bits this code reads.
enum {
    DB_LAYER_STORAGE_BINARY = 0x1000000,
    DB_LAYER_STORAGE_WKB = 0x2000000,
    DB_LAYER_STORAGE_SQLTYPE = 0x4000000,
    DB_LAYER_STORAGE_SDO = 0x8000000,
    DB_LAYER_STORAGE_BLOB = 0x10000000,
    DB_LAYER_STORAGE_TOPO = 0x800000,
    DB_LAYER_IS_VIEW = 0x20000000,
    DB_LAYER_HAS_Z = 0x10000,
    DB_LAYER_HAS_M = 0x80000,
    DB_LAYER_MASK_SECONDARY = 0x8, // layer_mask: a secondary reference is kept
};

enum {
    DB_EDIT_NAME_UNITS = 72,      // one column name as spliced (quotes included)
    DB_EDIT_TARGET_UNITS = 200,   // owner.table as spliced
    DB_EDIT_ARRAY_LIMIT = 550000, // bytes of the array buffer, by default
    DB_EDIT_ARRAY_ROWS = 100,     // rows of the array buffer, by default
    DB_EDIT_MAX_ARRAY_ROWS = 250  // rows of the array buffer, at most
};

enum {
    DB_LAYER_EXISTS = -19,
    DB_TABLE_NAME_EMPTY = -86,
    DB_TABLE_EXISTS = -62,
    DB_CONNECTION_LOST = -69,
};

enum {
    DB_LOG_BATCH = 100, // ids per flush and per fetch
    DB_LOG_FLAG_PERSISTENT = 0x01,
    DB_LOG_FLAG_TABLE = 0x02,
    DB_LOG_FLAG_LAYER = 0x04,
    DB_LOG_FLAG_DELETE_IMMEDIATE = 0x08,
    DB_LOG_FLAG_STANDALONE = 0x10,
    DB_LOG_FLAG_SESSION = 0x20,
    DB_LOG_FLAG_FULL_NAME = 0x40,
    DB_LOG_FLAG_COLUMN = 0x80,
    DB_LOG_TARGET_BITS = DB_LOG_FLAG_TABLE | DB_LOG_FLAG_LAYER | DB_LOG_FLAG_COLUMN,
};

enum {
    DB_METADATA_END = -4,          // a listing has no more rows
    DB_METADATA_NO_TABLE = -25,    // METADATA missing or not visible
    DB_METADATA_BAD_CLAUSE = -42,  // a where clause that is not one condition
    DB_METADATA_TYPE_TABLE = 1,    // object type of a table's records
    DB_METADATA_TYPE_INSTANCE = 4, // object type of the instance's records
};

enum {
    DB_NAME_OUT_UNITS = 260, // room of every builder's output (terminator included)
    DB_OWNER_UNITS = 32,     // parsed owner and column outputs
    DB_TABLE_UNITS = 160,    // parsed table output
    DB_VERSION_UNITS = 65,   // parsed version name output
    DB_INDEX_BASE_UNITS = 28 // units of a base name kept by the index-name builders
};

// Execution kinds of db_sda_execute_stmt.
enum {
    DB_EXEC_COMMIT = 1,        // commit on success, then reset the transaction
    DB_EXEC_DEFAULT = 2,       // nothing after
    DB_EXEC_RESET = 3,         // then reset the transaction
    DB_EXEC_DESCRIBE_ONLY = 4, // no rows; names stay as they were
    DB_EXEC_EXACT_FETCH = 5,
    DB_EXEC_FETCH = 6 // and any other
};

enum {
    DB_RASTER_BUFFER_WORDS = 102400,  // R when the stream setting gives none
    DB_RASTER_COMMIT_BYTES = 4194304, // tile bytes between the insert's own commits
    DB_RASTER_KIND_NOT_KEPT = DB_RAS_STORAGE_UNSUPPORTED, // spatial-type raster storage
    DB_RASTER_NO_COLUMN = -226,                           // the stream has no raster column
    DB_RASTER_NOT_FOUND = -235,                           // no row holds the raster
    DB_RASTER_BUFFER_TOO_SMALL = -294,   // the raster buffer holds no row of the array
    DB_RASTER_SELECTION_NOT_UNIQUE = -83 // more than one row where one is expected
};

// Engine codes of this file.
enum {
    DB_ROWSTATE_NO_QUERY_COLUMN = -186, // no integer row id, spatial or raster column
    DB_ROWSTATE_NOT_CACHED = -1014,     // the kept statement belongs to another registration
    DB_ROWSTATE_NO_VERSION = -22,       // no version of the row is visible in the state
};

// Mask bits.
enum {
    DB_RL_LOCK_ON_FETCH = 0x001,
    DB_RL_LOCK_ON_INSERT = 0x002,
    DB_RL_LOCK_ON_UPDATE = 0x004,
    DB_RL_UNLOCK_ON_FETCH = 0x008,
    DB_RL_UNLOCK_ON_UPDATE = 0x010,
    DB_RL_RETURN_MINE = 0x020,
    DB_RL_RETURN_OTHERS = 0x040,
    DB_RL_RETURN_UNLOCKED = 0x080,
    DB_RL_LOCK_ONLY = 0x100
};

enum {
    DB_REG_ROWID_COLUMN = 0x2,    // the engine keeps the table's row ids
    DB_REG_HAS_LAYER_IDS = 0x4,   // a layer's feature ids
    DB_REG_SINGLE_ROWID = 0x1000, // ids one at a time (else blocks of 16)
    DB_REG_NOT_REGISTERED = -220,
    DB_REG_PIPE_EMPTY = -950
};

// Codes of this layer's own (not in the engine's list).
enum {
    DBS_SEQUENCE_NOT_FOUND = -900, // the sequence does not exist
    DBS_SEQUENCE_EXISTS = -901,    // the sequence exists already
};

enum {
    DBS_SEQUENCE_NAME_UNITS = 2 * 32 + 16,
    DBS_SEQUENCE_NO_MAXIMUM = -1, // maximum: no MAXVALUE clause
    DBS_SEQUENCE_NOCACHE = 1,     // cache: NOCACHE
    DBS_SEQUENCE_DEFAULT_CACHE = -1,
    DBS_RASTER_IDS = 1, // kinds of DBS_rastercolumn_make_sequence_name
    DBS_BAND_IDS = 2,
};

enum {
    DB_DISCOVER_TEXT_BYTES = 1024, // one coordinate-system text of the discovery
    DB_DISCOVER_NO_SHAPES = -47,   // the column holds no shape
    DB_LAYER_DISCOVERED = 0x20,    // eflags: found by discovery
};

// Engine codes of spatial references.
enum {
    DB_SREF_EXISTS = -254,
    DB_SREF_NOEXIST = -255,
    DB_SREF_IN_USE = -256,
};

enum {
    DB_STATE_SCAN_START = 1,
    DB_STATE_SCAN_NEXT = 2,
    DB_STATE_SCAN_END = 3,
    DB_STATE_NOT_FOUND = -172, // "Target state not found in the STATES table"
};

// Engine codes of this file.
enum {
    DB_ERR_COLUMN_NOT_FOUND = -38,
    DB_ERR_INDEX_EXISTS = -63,
    DB_ERR_INDEX_NOT_FOUND = -64,
    DB_ERR_VIEW_TWO_LAYERS = -133,
    DB_ERR_NOT_MULTIVERSIONED = -178,
    DB_ERR_NO_RASTER_COLUMN = -226,
    DB_ERR_VIEW_EXISTS = -238,
    DB_ERR_VIEW_NOT_FOUND = -239,
    DB_ERR_VIEW_TWO_RASTERS = -247,
    DB_ERR_NO_XML_COLUMN = -343,
};

// Index families of a rebuild (mask bits).
enum {
    DB_REBUILD_RASTER = 0x1,
    DB_REBUILD_LAYER = 0x2,
    DB_REBUILD_VERSIONED = 0x4,
    DB_REBUILD_XML = 0x8,
    DB_REBUILD_ALL = 0x10,
};

enum {
    DB_VALUE_NULL = 1, // row indicator from the server: NULL
    DB_VALUE_SET = 2,  //                                 a value
    DB_SLOT_SHAPE_BYTES = 140,
    DB_SLOT_SHAPE_TAIL_BYTES = 572, // annotation text tail of single-row inserts
    DB_SLOT_RASTER_BYTES = 172,
    DB_SLOT_XML_BYTES = 20,
    DB_SLOT_INT64_BYTES = 24,
    DB_SLOT_UUID_BYTES = 76,
    DB_SLOT_LOB_BYTES = 8,
    DB_SLOT_DATE_BYTES = 7,
    DB_ANNO_TEXT_BYTES = 512,
    DB_CAD_PLAIN_WORD = 0x3a91dbac
};

enum {
    // Bits of a column's xflags.
    DB_XML_LOAD_ONLY = 0x01,
    DB_XML_UNCOMPRESSED = 0x02,
    DB_XML_AS_BLOB = 0x04,
    DB_XML_AS_CLOB = 0x08,
    DB_XML_AS_NCLOB = 0x10,
    DB_XML_ALTER_INDEX = 0x20,

    // Tag data types.
    DB_XML_TAG_STRING = 1,
    DB_XML_TAG_DOUBLE = 2,
    DB_XML_TAG_VARCHAR = 3,

    // Engine codes of the XML operations.
    DB_XML_TAG_CONFLICT = -332,
    DB_XML_INDEX_EXISTS = -333,
    DB_XML_INDEX_NOT_FOUND = -334,
    DB_XML_INDEX_FIELD_FIXED = -335,
    DB_XML_INDEX_IN_USE = -336,
    DB_XML_INDEX_NOT_OWNER = -337,
    DB_XML_PARSE_ERROR = -340,
    DB_XML_COLUMN_EXISTS = -331,
    DB_XML_COLUMN_NOT_FOUND = -343,
    DB_XML_TABLE_NOT_IN_QUERY = -344,
    DB_XML_COLUMN_HAS_VALUES = -366,
    DB_XML_TAG_VALUE_TOO_LONG = -451,

    // The fixed prefix of a stored compressed document.
    DB_XML_PREFIX_BYTES = 8,
};

// Room of each of the three outs of ZES_get_client_nls_info, and of the
// character-set text that ZES_map_dbms_charset_to_zel_charset rewrites.
enum { ZES_NLS_FIELD_LEN = 128, ZES_LOCALE_LEN = 64 };

// The engine code of every record written from an Oracle error.
enum { DB_ERR_DBMS = -51, DB_ERR_NO_MEMORY = -12 };

// Room the callers give the three texts.
enum { DB_REV_TEXT_LEN = 64 };

// Kinds of DB_state_lineage_string: the stream's source, the difference
// state, and a text only (the layer's own callers).
enum { DB_LINEAGE_SOURCE = 4, DB_LINEAGE_DIFF = 5, DB_LINEAGE_TEXT_ONLY = 6 };

// Kinds of DB_state_sublineage_string.
enum { DB_SUBLINEAGE_SOURCE_BINDS = 0, DB_SUBLINEAGE_LITERALS = 1, DB_SUBLINEAGE_DIFF_BINDS = 2 };

// Table kinds of the create: the storage parameter of the keyword.
enum { DB_TABLE_BUSINESS = 0, DB_TABLE_ADDS = 1, DB_TABLE_DELETES = 2 };

enum { DB_NO_ROWS_UPDATED = -1005 };

// Registration flags (object_flags).
enum {
    DB_REG_HAS_ROWID = 0x1,
    DB_REG_ROWID_BY_ENGINE = 0x2,
    DB_REG_HAS_LAYER = 0x4,
    DB_REG_MULTIVERSION = 0x8,
    DB_REG_ROW_LOCKS = 0x20,
    DB_REG_HAS_RASTER = 0x40,
    DB_REG_IS_VIEW = 0x80,
    DB_REG_HAS_XML = 0x2000,
};

// What the layer answers for a call it does not serve on its DBMS.
enum { DB_ERR_NOT_SUPPORTED = -1013 };

enum { DB_SHAPE_ATTR_UNITS = 8 }; // an entry of the caller's shape attribute table
