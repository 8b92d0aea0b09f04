#pragma once

// The storage configuration of an instance (the DBTUNE table): storage
// parameters grouped under configuration keywords, one row per keyword and
// parameter, whose texts the layer pastes into the DDL it generates.
//
// The layer knows a catalogue of 64 parameters (with their built-in
// defaults) and 11 built-in keywords that every instance has. A
// parameter's value for a keyword comes from the keyword's own row, else
// from the row of the fallback keyword (DEFAULTS, or LOGFILE_DEFAULTS for
// log-file storage), else from the built-in default, else it is empty.
//
// Rows are written only through the engine procedures zel_insert_dbtune,
// zel_update_dbtune and zel_delete_dbtune. The readers fill fixed-layout
// records for the table-, layer-, raster- and log-file-creating code; the
// server's operations list, insert or alter and delete rows.

#include <cstdint>

#include "zeldbtune.h"
#include "zeltypes.h"

struct _DB_ConnectionRecord;

enum {
    DB_DBTUNE_PARAMS = 64,
    DB_DBTUNE_KEYWORDS = 11,
    DB_DBTUNE_NAME_UNITS = 32,               // a keyword or a parameter name with its terminator
    DB_DBTUNE_VALUE_UNITS = 2048,            // a configuration string with its terminator
    DB_DBTUNE_OPTION_UNITS = 128,            // LOB option fields
    DB_DBTUNE_MARKER = 100,                  // marker of a filled record
    DB_DBTUNE_RASTER_KEYWORD_UNKNOWN = -313, // the raster keyword has no rows
};

// One parameter of a parameter set.
struct DB_DbtuneParam {
    WCHAR name[DB_DBTUNE_NAME_UNITS];
    int32_t id;
    int32_t kind;         // 0: text
    WCHAR* keyword_value; // owned, or null
    int32_t keyword_set;
    WCHAR* default_value; // owned, or null: the built-in or fallback value
    int32_t default_set;
    int32_t hidden;
};

// The working form of one keyword: 64 entries sorted by name and the map
// from a parameter's id to its position.
struct DB_DbtuneParamSet {
    DB_DbtuneParam* entries;
    int32_t* map;
};

// Layer storage (marker 100 after a successful read).
struct DB_LayerStorageConfig {
    int16_t marker;
    WCHAR b_storage[DB_DBTUNE_VALUE_UNITS];
    WCHAR b_index_rowid[DB_DBTUNE_VALUE_UNITS];
    WCHAR b_index_shape[DB_DBTUNE_VALUE_UNITS];
    WCHAR b_index_user[DB_DBTUNE_VALUE_UNITS];
    WCHAR b_index_to_date[DB_DBTUNE_VALUE_UNITS];
    WCHAR b_runstats[DB_DBTUNE_VALUE_UNITS];
    WCHAR blob_option[DB_DBTUNE_OPTION_UNITS];
    WCHAR blob_size[DB_DBTUNE_VALUE_UNITS];
    WCHAR clob_option[DB_DBTUNE_OPTION_UNITS];
    WCHAR clob_size[DB_DBTUNE_VALUE_UNITS];
    WCHAR a_storage[DB_DBTUNE_VALUE_UNITS];
    WCHAR a_index_rowid[DB_DBTUNE_VALUE_UNITS];
    WCHAR a_index_shape[DB_DBTUNE_VALUE_UNITS];
    WCHAR a_index_stateid[DB_DBTUNE_VALUE_UNITS];
    WCHAR a_index_user[DB_DBTUNE_VALUE_UNITS];
    WCHAR d_storage[DB_DBTUNE_VALUE_UNITS];
    WCHAR d_index_state_rowid[DB_DBTUNE_VALUE_UNITS];
    WCHAR d_index_deleted_at[DB_DBTUNE_VALUE_UNITS];
    // XML_DOC_STORAGE to XML_IDX_FULLTEXT_CCSID, in id order.
    WCHAR xml[14][DB_DBTUNE_VALUE_UNITS];
    WCHAR states_table[DB_DBTUNE_VALUE_UNITS];
    WCHAR states_index[DB_DBTUNE_VALUE_UNITS];
    WCHAR state_lineages_table[DB_DBTUNE_VALUE_UNITS];
    WCHAR versions_table[DB_DBTUNE_VALUE_UNITS];
    WCHAR versions_index[DB_DBTUNE_VALUE_UNITS];
    WCHAR mvtables_modified_table[DB_DBTUNE_VALUE_UNITS];
    WCHAR mvtables_modified_index[DB_DBTUNE_VALUE_UNITS];
    WCHAR xml_index_tags_table[DB_DBTUNE_VALUE_UNITS];
    WCHAR xml_index_tags_index[DB_DBTUNE_VALUE_UNITS];
    WCHAR max_cached_cursors[DB_DBTUNE_VALUE_UNITS];
};

// Log-file storage (marker 100 after a successful read).
struct DB_LogfileStorageConfig {
    int16_t marker;
    WCHAR lf_storage[DB_DBTUNE_VALUE_UNITS];
    WCHAR ld_storage[DB_DBTUNE_VALUE_UNITS];
    WCHAR ld_index_data_id[DB_DBTUNE_VALUE_UNITS];
    WCHAR ld_index_rowid[DB_DBTUNE_VALUE_UNITS];
    WCHAR session_temp_table[DB_DBTUNE_VALUE_UNITS];
    WCHAR session_storage[DB_DBTUNE_VALUE_UNITS];
    WCHAR session_index[DB_DBTUNE_VALUE_UNITS];
};

// Raster storage (no marker).
struct DB_RasterStorageConfig {
    WCHAR ras_storage[DB_DBTUNE_VALUE_UNITS];
    WCHAR ras_index_id[DB_DBTUNE_VALUE_UNITS];
    WCHAR bnd_storage[DB_DBTUNE_VALUE_UNITS];
    WCHAR bnd_index_id[DB_DBTUNE_VALUE_UNITS];
    WCHAR bnd_index_composite[DB_DBTUNE_VALUE_UNITS];
    WCHAR aux_storage[DB_DBTUNE_VALUE_UNITS];
    WCHAR aux_index_composite[DB_DBTUNE_VALUE_UNITS];
    WCHAR blk_storage[DB_DBTUNE_VALUE_UNITS];
    WCHAR blk_index_composite[DB_DBTUNE_VALUE_UNITS];
    WCHAR blk_blob_option[DB_DBTUNE_OPTION_UNITS];
};

// The row a write could not store (the last unit of the string is always
// cleared).
typedef ZE_DBTUNE_ERROR_INFO DB_DbtuneFailedRow;

// ---- Catalogue ------------------------------------------------------------------

// The name of a parameter by id (0 to 63), null for any other id.
const char* db_dbtune_param_name(int id);
// The built-in default of a parameter ("" for most).
const char* db_dbtune_param_default(int id);
// The built-in keyword at index (0 to 10), null for any other.
const char* db_dbtune_builtin_keyword(int index);
// The index of a built-in keyword (case ignored), -1 for any other.
int db_dbtune_builtin_index(const WCHAR* keyword);
// 1 when the built-in keyword at index lists the parameter.
int db_dbtune_builtin_has_param(int index, int id);

// ---- Parameter sets -------------------------------------------------------------

// A fresh set: a copy of the connection's template (made on first use).
// 0 or -12.
int db_dbtune_build_param_set(_DB_ConnectionRecord* conn, DB_DbtuneParamSet* set);
// Frees the texts and the entries and clears the entry pointer; the map is
// the caller's to free.
void db_dbtune_free(DB_DbtuneParam** entries);
// Frees a set whole (entries and map).
void db_dbtune_free_param_set(DB_DbtuneParamSet* set);
// The entry of a parameter name (case ignored), or null.
DB_DbtuneParam* db_dbtune_find_param(DB_DbtuneParamSet* set, const WCHAR* name);
// The value of a parameter: keyword value, else default value, else "".
const WCHAR* db_dbtune_value(const DB_DbtuneParamSet* set, int id);
// The instance close: frees the connection's template parameter set, and
// its cached log-file storage configuration.
void db_dbtune_free(_DB_ConnectionRecord* conn);
void db_free_logfile_config(_DB_ConnectionRecord* conn);

// ---- Readers ----------------------------------------------------------------------

// 0; -87 when the keyword has no row of its own; a reading error.
int db_read_layer_config(_DB_ConnectionRecord* conn, DB_LayerStorageConfig* record,
                         const WCHAR* keyword);
// 0 (a keyword without rows is no error), -12, or a reading error. The
// last record read is kept in the connection for the same keyword.
int db_read_logfile_config(_DB_ConnectionRecord* conn, DB_LogfileStorageConfig* record,
                           const WCHAR* keyword);
// 0; -65 for a null record or keyword; -313 when the keyword has no row of
// its own; a reading error.
int db_read_raster_config(_DB_ConnectionRecord* conn, DB_RasterStorageConfig* record,
                          const WCHAR* keyword);

// The system tables' storage for the keyword: from the table (its layer
// storage: -87 when the keyword has no rows), or, when the table does not
// exist, from "$ZELHOME/etc/dbtune.zel" (-37 without ZELHOME). This layer
// has no STATE_LINEAGES_INDEX parameter: that field stays empty.
int DB_read_system_tab_storage_config(_DB_ConnectionRecord* conn, const WCHAR* keyword,
                                      ZES_DBTUNE_SYSCONFIG* record);

// ---- Operations of the server -------------------------------------------------------

// The rows (of a keyword, of a keyword's parameter, or all) as a keyword
// list (ZES_dbtunekeywordinfo_free_list). 0, -13, -12 or a CLI error.
int DB_dbtune_get_list(_DB_ConnectionRecord* conn, const WCHAR* keyword, const WCHAR* parameter,
                       ZE_DBTUNEKEYWORD*** list, int* count);
// The distinct keywords of the table (ZES_dbtune_free_keyword_list). 0,
// -12 or a CLI error.
int DB_dbtune_get_keywords(_DB_ConnectionRecord* conn, WCHAR*** names, int* count);
// The 64 parameter names in id order (ZES_dbtune_free_parameter_list). 0
// or -12.
int DB_dbtune_get_parameters(_DB_ConnectionRecord* conn, WCHAR*** names, int* count);
// Writes the records' keywords and parameters (insert, else update); with
// no_defaults 0 also every built-in keyword the records lack, with its
// defaults. Commits. 0 or the first error, with failed naming the row.
int DB_dbtune_insert(_DB_ConnectionRecord* conn, ZE_DBTUNEKEYWORD* records, int count,
                     int no_defaults, DB_DbtuneFailedRow* failed);
// One parameter of a keyword, or the whole keyword for a null or empty
// parameter. 0, -66 for a null or empty keyword, a procedure's code, or a
// CLI error.
int DB_dbtune_delete_data(_DB_ConnectionRecord* conn, const WCHAR* keyword, const WCHAR* parameter);
// The upgrade repair: obsolete rows removed, the built-in keywords'
// missing parameters inserted with their defaults (one warning each).
// Commits. 0 or the first error.
int DB_dbtune_table_migrate(_DB_ConnectionRecord* conn, ZE_DBTUNEKEYWORD* unused,
                            DB_DbtuneFailedRow* failed);
