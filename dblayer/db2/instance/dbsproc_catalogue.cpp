// The engine's stored procedures of the first half of the installation
// sequence, family by family: the names each family drops first, its
// procedures in creation order with their parameter lists and clauses, and
// how its statements run. The procedures' code is the routine library's;
// these registrations are the whole contract between the layer's callers
// and that library.
#include "dbsproc.h"

namespace {

// Short names for the clause forms keep the tables below readable. The G form is used by
// SetCurrentVersion and edit_version, the D form by the other procedures of these tables.
constexpr DB_SpForm catD = DB_SP_FORM_D;
constexpr DB_SpForm catG = DB_SP_FORM_G;

// Takes the arrays by reference so that their lengths are deduced and the counts follow when a row
// is added or removed; a plain pointer would not compile. The family keeps pointers to the arrays
// and copies nothing, so they must outlive it, which the constant tables here do.
template <size_t ND, size_t NP>
DB_SpFamily catFamily(const char* const (&drops)[ND], const DB_SpProcedure (&procs)[NP],
                      DB_SpExecutor executor, int drop_commit = 0) {
    return DB_SpFamily{drops, static_cast<int32_t>(ND), drop_commit,
                       procs, static_cast<int32_t>(NP), executor};
}

// 1. Release.
const char* const kReleaseDrops[] = {"zel_release_proc"};
// Has no status pair: the release is its single parameter, and a caller learns of a failure from
// the call itself, not from a msgCode.
const DB_SpProcedure kRelease[] = {
    {"zel_release_proc", "OUT release INTEGER", catD, 0, 0},
};

// 2. Registry (and the column registry).
const char* const kRegistryDrops[] = {
    "zel_delete_registr", "zel_insert_registr", "zel_update_registr", "zel_rename_registr",
    "zel_clear_modified", "zel_delete_colreg",  "zel_insert_colreg",  "zel_update_colreg"};
// Shared by the insert and the update of a column's entry, so the two lists cannot drift apart. It
// holds ten IN parameters; the status pair brings each procedure to twelve. The adjacent literals
// join into one string, so the blank before each closing quote is needed.
#define ZEL_COLREG_PARAMS                                                                          \
    "IN database_name VARCHAR(32), IN table_name VARCHAR(128), IN owner VARCHAR(32), IN "          \
    "column_name VARCHAR(32), IN zel_type INTEGER, IN column_size INTEGER, IN decimal_digits "     \
    "INTEGER, IN description VARCHAR(65), IN object_flags INTEGER, IN object_id INTEGER"
// The parameter lists must agree in order and type with what the library's entries read and what
// the callers bind. An update names its registration by id and carries neither owner nor table
// name; a new table name goes through zel_rename_registr, which takes the name first and the id
// second. Each row sets the status pair, so msgCode and reserved follow the parameters written
// here.
const DB_SpProcedure kRegistry[] = {
    {"zel_delete_registr", "IN registration_id INTEGER", catD, 1, 0},
    {"zel_insert_registr",
     "IN registration_id INTEGER, IN database_name VARCHAR(32), IN table_name VARCHAR(128), IN "
     "owner VARCHAR(32), IN rowid_column VARCHAR(32), IN description VARCHAR(65), IN object_flags "
     "INTEGER, IN registration_date INTEGER, IN config_keyword VARCHAR(32), IN minimum_id "
     "INTEGER, IN imv_view_name VARCHAR(32)",
     catD, 1, 0},
    {"zel_update_registr",
     "IN registration_id INTEGER, IN rowid_column VARCHAR(32), IN description VARCHAR(65), IN "
     "object_flags INTEGER, IN config_keyword VARCHAR(32), IN minimum_id INTEGER, IN "
     "imv_view_name VARCHAR(32)",
     catD, 1, 0},
    {"zel_rename_registr", "IN table_name VARCHAR(128), IN registration_id INTEGER", catD, 1, 0},
    {"zel_clear_modified", "IN registration_id INTEGER", catD, 1, 0},
    {"zel_delete_colreg",
     "IN database_name VARCHAR(32), IN table_name VARCHAR(128), IN owner VARCHAR(32), IN "
     "column_name VARCHAR(32)",
     catD, 1, 0},
    {"zel_insert_colreg", ZEL_COLREG_PARAMS, catD, 1, 0},
    {"zel_update_colreg", ZEL_COLREG_PARAMS, catD, 1, 0},
};

// 3. States.
const char* const kStateDrops[] = {
    "zel_delete_state",   "zel_insert_state",   "zel_trim_state",
    "zel_new_edit_state", "zel_set_base_state", "zel_state_user_rw",
    "zel_open_state",     "zel_close_state",    "zel_del_mvmod_base"};
// OUT parameters of a procedure's own come before the status pair: zel_insert_state has four IN
// and three OUT, then the pair, nine in all. zel_set_base_state writes no parameters, so the pair
// is its whole list. zel_id is an INTEGER in zel_insert_state and a BIGINT in zel_new_edit_state,
// so a binding cannot be copied from one to the other. Lists of ids travel as text of at most
// 2048, which bounds how many fit in one call.
const DB_SpProcedure kState[] = {
    {"zel_state_user_rw", "IN state_id BIGINT", catD, 1, 0},
    {"zel_delete_state", "IN state_list VARCHAR(2048), IN commit_action INTEGER", catD, 1, 0},
    {"zel_insert_state",
     "IN parent_state_id BIGINT, IN parent_lineage_nm BIGINT, IN open_or_closed INTEGER, IN "
     "zel_id INTEGER, OUT new_state_id BIGINT, OUT new_lineage_name BIGINT, OUT new_state_time "
     "VARCHAR(26)",
     catD, 1, 0},
    {"zel_trim_state", "IN low_id BIGINT, IN high_id BIGINT", catD, 1, 0},
    {"zel_new_edit_state",
     "IN parent_state_id BIGINT, IN zel_id BIGINT, OUT new_state_id BIGINT, OUT "
     "new_lineage_name BIGINT, OUT new_state_time VARCHAR(26)",
     catD, 1, 0},
    {"zel_open_state", "IN state_id BIGINT, OUT current_time VARCHAR(26)", catD, 1, 0},
    {"zel_close_state", "IN state_id BIGINT, OUT closing_time VARCHAR(26)", catD, 1, 0},
    {"zel_set_base_state", "", catD, 1, 0},
    {"zel_del_mvmod_base", "IN regid_list VARCHAR(2048), IN high_id BIGINT, IN lineage_name BIGINT",
     catD, 1, 0},
};

// 4. Versions.
const char* const kVersionDrops[] = {
    "zel_delete_version", "zel_insert_version", "zel_update_version", "zel_rename_version",
    "zel_change_v_state", "zel_in_lineage",     "SetCurrentVersion",  "edit_version",
    "zel_flag_modified",  "zel_range_del_ok"};
// The last four rows set info_ok, so a creation that ends with a warning (1) still counts as a
// success; for the rows before them it ends the run. SetCurrentVersion and edit_version declare
// their own closing OUT parameters and leave the status pair off: Message has 132 units there, not
// the pair's 1024, and SetCurrentVersion gives no msgCode. With the pair switched on, edit_version
// would have msgCode twice.
const DB_SpProcedure kVersion[] = {
    {"zel_delete_version", "IN version_name CHAR(128)", catD, 1, 0},
    {"zel_insert_version",
     "IN version_name VARCHAR(65), IN version_status INTEGER, IN version_id INTEGER, IN "
     "version_state_id BIGINT, IN v_description VARCHAR(65), IN v_parent_name VARCHAR(128), IN "
     "v_parent_owner VARCHAR(32), IN parent_v_id INTEGER, IN name_rule INTEGER, OUT "
     "new_version_name VARCHAR(128)",
     catD, 1, 0},
    {"zel_update_version",
     "IN version_name VARCHAR(65), IN version_owner VARCHAR(32), IN version_status INTEGER, IN "
     "state_id BIGINT, IN description VARCHAR(65), IN parent_name VARCHAR(128), IN parent_owner "
     "VARCHAR(32), IN cdate VARCHAR(26), IN version_id INTEGER, IN parent_v_id INTEGER",
     catD, 1, 0},
    {"zel_rename_version",
     "IN version_owner VARCHAR(32), IN version_name VARCHAR(65), IN new_version_name VARCHAR(65)",
     catD, 1, 0},
    {"zel_change_v_state",
     "IN version_name VARCHAR(128), IN old_state_id BIGINT, IN new_state_id BIGINT", catD, 1, 0},
    {"zel_in_lineage", "IN current_state_id BIGINT", catD, 1, 0},
    {"SetCurrentVersion", "IN version_name VARCHAR(100), OUT Message VARCHAR(132)", catG, 0, 1},
    {"edit_version",
     "IN version_name VARCHAR(100), IN edit_action INTEGER, OUT msgCode INTEGER, OUT Message "
     "VARCHAR(132)",
     catG, 0, 1},
    {"zel_flag_modified", "IN mvtable_id INTEGER, IN state_id BIGINT", catD, 1, 1},
    {"zel_range_del_ok", "IN start_state_id BIGINT, IN end_state_id BIGINT", catD, 1, 1},
};

// 5. Spatial references (the auxiliary table beside the extender's
// catalogue).
const char* const kSrefDrops[] = {"zel_lock_sref", "zel_check_spid", "zel_delete_sref_ax",
                                  "zel_insert_sref_ax", "zel_update_sref_ax"};
// One list for insert and update, five IN parameters with srid first; a change here alters both
// signatures and so both callers.
#define ZEL_SREF_PARAMS                                                                            \
    "IN srid INTEGER, IN object_flags INTEGER, IN xycluster_tol FLOAT, IN zcluster_tol FLOAT, IN " \
    "mcluster_tol FLOAT"
// zel_lock_sref takes nothing but the status pair. zel_lock_sref and zel_check_spid are not among
// DB_SP_REQUIRED_NAMES, so the existence test does not count them, unlike the three that write the
// auxiliary table.
const DB_SpProcedure kSref[] = {
    {"zel_lock_sref", "", catD, 1, 0},
    {"zel_check_spid", "IN srid INTEGER", catD, 1, 0},
    {"zel_delete_sref_ax", "IN srid INTEGER", catD, 1, 0},
    {"zel_insert_sref_ax", ZEL_SREF_PARAMS, catD, 1, 0},
    {"zel_update_sref_ax", ZEL_SREF_PARAMS, catD, 1, 0},
};

// 6. Layers; zel_update_srtext is dropped and not created.
const char* const kLayerDrops[] = {"zel_insert_layer",  "zel_delete_layer", "zel_update_layer",
                                   "zel_update_ly_ext", "zel_rename_layer", "zel_update_srtext",
                                   "zel_update_ly_srid"};
// The bounds are not in plain pairs: minx, miny, maxx, maxy come first, then minz, minm, maxz,
// maxm. The parameters all being FLOAT, a swapped binding would not be caught by type.
// zel_insert_layer has 24 parameters and the pair. zel_update_layer leaves out the names, cdate,
// srid and base_layer_id; the srid has zel_update_ly_srid, and zel_update_ly_ext changes the
// bounds alone.
const DB_SpProcedure kLayer[] = {
    {"zel_insert_layer",
     "IN layer_id INTEGER, IN description VARCHAR(65), IN database_name VARCHAR(32), IN owner "
     "VARCHAR(32), IN table_name VARCHAR(128), IN spatial_column VARCHAR(128), IN eflags "
     "INTEGER, IN layer_mask INTEGER, IN minx FLOAT, IN miny FLOAT, IN maxx FLOAT, IN maxy FLOAT, "
     "IN minz FLOAT, IN minm FLOAT, IN maxz FLOAT, IN maxm FLOAT, IN cdate INTEGER, IN "
     "layer_config VARCHAR(32), IN optimal_array_size INTEGER, IN stats_date INTEGER, IN "
     "minimum_id INTEGER, IN srid INTEGER, IN base_layer_id INTEGER, IN secondary_srid INTEGER",
     catD, 1, 0},
    {"zel_delete_layer", "IN layer_id INTEGER", catD, 1, 0},
    {"zel_update_layer",
     "IN layer_id INTEGER, IN description VARCHAR(65), IN eflags INTEGER, IN layer_mask INTEGER, "
     "IN minx FLOAT, IN miny FLOAT, IN maxx FLOAT, IN maxy FLOAT, IN minz FLOAT, IN minm FLOAT, "
     "IN maxz FLOAT, IN maxm FLOAT, IN layer_config VARCHAR(32), IN optimal_array_size INTEGER, "
     "IN stats_date INTEGER, IN minimum_id INTEGER, IN secondary_srid INTEGER",
     catD, 1, 0},
    {"zel_update_ly_ext",
     "IN layer_id INTEGER, IN new_minx FLOAT, IN new_miny FLOAT, IN new_maxx FLOAT, IN new_maxy "
     "FLOAT, IN new_minz FLOAT, IN new_minm FLOAT, IN new_maxz FLOAT, IN new_maxm FLOAT",
     catD, 1, 0},
    {"zel_rename_layer", "IN new_table_name VARCHAR(128), IN layer_id INTEGER", catD, 1, 0},
    {"zel_update_ly_srid", "IN layer_id INTEGER, IN new_srid INTEGER", catD, 1, 0},
};

// 8. Raster columns: no status pair; each drop and statement committed.
const char* const kRasterDrops[] = {"zel_insert_raster", "zel_delete_raster", "zel_update_raster",
                                    "zel_upd_ras_srid", "zel_rename_raster"};
// With status_pair at 0 the lists end where they are written, so callers must not bind msgCode or
// reserved. zel_rename_raster takes the id first and a name of up to 160, whereas zel_rename_layer
// and zel_rename_registr take the name first and allow 128.
const DB_SpProcedure kRaster[] = {
    {"zel_insert_raster",
     "IN rastercolumn_id INTEGER, IN description VARCHAR(65), IN database_name VARCHAR(32), IN "
     "owner VARCHAR(32), IN table_name VARCHAR(128), IN raster_column VARCHAR(128), IN cdate "
     "INTEGER, IN config_keyword VARCHAR(32), IN minimum_id INTEGER, IN base_rasterc_id "
     "INTEGER, IN rastercolumn_mask INTEGER, IN srid INTEGER",
     catD, 0, 0},
    {"zel_delete_raster", "IN rastercolumn_id INTEGER", catD, 0, 0},
    {"zel_update_raster",
     "IN rastercolumn_id INTEGER, IN description VARCHAR(65), IN config_keyword VARCHAR(32), IN "
     "minimum_id INTEGER, IN rastercolumn_mask INTEGER",
     catD, 0, 0},
    {"zel_rename_raster", "IN rastercolumn_id INTEGER, IN table_name VARCHAR(160)", catD, 0, 0},
    {"zel_upd_ras_srid", "IN rastercolumn_id INTEGER, IN srid INTEGER", catD, 0, 0},
};

// 9. Metadata.
const char* const kMetadataDrops[] = {"zel_insert_metadata", "zel_update_metadata",
                                      "zel_delete_metadata"};
// zel_delete_metadata has a fixed list of ten ids, so a longer set needs several calls: 23 ids
// take three. The update finds its record by record_id and has no parameters for the object's
// name, database, owner or type.
const DB_SpProcedure kMetadata[] = {
    {"zel_insert_metadata",
     "IN record_id INTEGER, IN object_name VARCHAR(32), IN object_database VARCHAR(32), IN "
     "object_owner VARCHAR(32), IN object_type INTEGER, IN class_name VARCHAR(32), IN property "
     "VARCHAR(32), IN prop_value VARCHAR(255), IN description VARCHAR(64)",
     catD, 1, 0},
    {"zel_update_metadata",
     "IN record_id INTEGER, IN class_name VARCHAR(32), IN property VARCHAR(32), IN prop_value "
     "VARCHAR(255), IN description VARCHAR(64), IN creation_date VARCHAR(26)",
     catD, 1, 0},
    {"zel_delete_metadata",
     "IN id1 INTEGER, IN id2 INTEGER, IN id3 INTEGER, IN id4 INTEGER, IN id5 INTEGER, IN id6 "
     "INTEGER, IN id7 INTEGER, IN id8 INTEGER, IN id9 INTEGER, IN id10 INTEGER",
     catD, 1, 0},
};

// 10. Locators.
const char* const kLocatorDrops[] = {"zel_insert_locator", "zel_update_locator",
                                     "zel_delete_locator"};
// The owner is given at insertion and has no parameter in the update. The delete takes a single id
// per call, unlike the ten of zel_delete_metadata.
const DB_SpProcedure kLocator[] = {
    {"zel_insert_locator",
     "IN locator_id INTEGER, IN name VARCHAR(32), IN category VARCHAR(32), IN type INTEGER, IN "
     "description VARCHAR(64), IN owner VARCHAR(32)",
     catD, 1, 0},
    {"zel_update_locator",
     "IN locator_id INTEGER, IN name VARCHAR(32), IN category VARCHAR(32), IN type INTEGER, IN "
     "description VARCHAR(64)",
     catD, 1, 0},
    {"zel_delete_locator", "IN id1 INTEGER", catD, 1, 0},
};

// 11. DBTUNE.
const char* const kDbtuneDrops[] = {"zel_trunc_dbtune", "zel_insert_dbtune", "zel_update_dbtune",
                                    "zel_delete_dbtune"};
// The insert and the update take the same three values: keyword and parameter name, then the
// setting's text, declared with a length of 2000.
#define ZEL_DBTUNE_PARAMS                                                                          \
    "IN config_keyword VARCHAR(32), IN parameter_name VARCHAR(32), IN config_string "              \
    "VARCHAR(2000)"
// zel_trunc_dbtune takes no key, while zel_delete_dbtune needs the keyword and the parameter name
// together, as one keyword can have several parameters.
const DB_SpProcedure kDbtune[] = {
    {"zel_trunc_dbtune", "", catD, 1, 0},
    {"zel_insert_dbtune", ZEL_DBTUNE_PARAMS, catD, 1, 0},
    {"zel_update_dbtune", ZEL_DBTUNE_PARAMS, catD, 1, 0},
    {"zel_delete_dbtune", "IN config_keyword VARCHAR(32), IN parameter_name VARCHAR(32)", catD, 1,
     0},
};

// 12. Server configuration.
const char* const kSvrConfigDrops[] = {"zel_trunc_svrcfg", "zel_insert_svrcfg", "zel_update_svrcfg",
                                       "zel_delete_svrcfg"};
// Both value parameters are part of each call, the text and the number, whichever of them a
// property uses.
#define ZEL_SVRCFG_PARAMS                                                                          \
    "IN prop_name VARCHAR(32), IN char_prop_value VARCHAR(512), IN num_prop_value INTEGER"
// A property is identified by its name alone, so the delete has one parameter where
// zel_delete_dbtune has two.
const DB_SpProcedure kSvrConfig[] = {
    {"zel_trunc_svrcfg", "", catD, 1, 0},
    {"zel_insert_svrcfg", ZEL_SVRCFG_PARAMS, catD, 1, 0},
    {"zel_update_svrcfg", ZEL_SVRCFG_PARAMS, catD, 1, 0},
    {"zel_delete_svrcfg", "IN prop_name VARCHAR(32)", catD, 1, 0},
};

// 13. XML indexes and columns; the zel_xmltags_ names are dropped and not
// created. The tag name is VARCHAR: no operation of this layer switches the
// graphic texts on.
const char* const kXmlDrops[] = {"zel_xmltags_ins",   "zel_xmltags_del",   "zel_xmltags_upd",
                                 "zel_xmlidxtag_ins", "zel_xmlidxtag_upd", "zel_xmlidxtag_del",
                                 "zel_xmlidx_del",    "zel_xmlidx_ins",    "zel_xmlcols_del",
                                 "zel_xmlcols_ins",   "zel_xmlcols_upd",   "zel_txtidx_cmd"};
// Nine procedures are created against twelve dropped names. Generated ids come back as the last
// parameter before the status pair: tagId1, indexId and columnid. zel_xmlidxtag_upd returns tagId1
// too, but has no data_type, so its positions differ from the insert's after tagname. These rows
// keep the status pair although the family runs with the committed executor, as the pair is chosen
// per procedure and not per executor.
const DB_SpProcedure kXml[] = {
    {"zel_xmlidxtag_ins",
     "IN indexId INTEGER, IN tagname VARCHAR(256), IN data_type INTEGER, IN alias INTEGER, IN "
     "description VARCHAR(64), IN excl1 INTEGER, OUT tagId1 INTEGER",
     catD, 1, 0},
    {"zel_xmlidxtag_upd",
     "IN indexId INTEGER, IN tagname VARCHAR(256), IN alias INTEGER, IN description VARCHAR(64), "
     "IN excl1 INTEGER, OUT tagId1 INTEGER",
     catD, 1, 0},
    {"zel_xmlidxtag_del", "IN indexId INTEGER, IN tag_list VARCHAR(2048)", catD, 1, 0},
    {"zel_xmlidx_ins",
     "IN owner VARCHAR(32), IN indexName VARCHAR(32), IN indexType INTEGER, IN description "
     "VARCHAR(64), OUT indexId INTEGER",
     catD, 1, 0},
    {"zel_xmlidx_del", "IN owner VARCHAR(32), IN indexName VARCHAR(32)", catD, 1, 0},
    {"zel_xmlcols_del", "IN colid INTEGER", catD, 1, 0},
    {"zel_xmlcols_ins",
     "IN regid INTEGER, IN column VARCHAR(32), IN indexid INTEGER, IN minimumid INTEGER, IN "
     "config VARCHAR(32), IN xflags INTEGER, OUT columnid INTEGER",
     catD, 1, 0},
    {"zel_xmlcols_upd",
     "IN colid INTEGER, IN indexid INTEGER, IN minimumid INTEGER, IN config VARCHAR(32), IN "
     "xflags INTEGER",
     catD, 1, 0},
    {"zel_txtidx_cmd", "IN idx_str VARCHAR(6158)", catD, 1, 0},
};

// Binds a family's two tables to its way of running, so each public function below is a single
// call. An executor or drop_commit that does not suit the rows is not noticed at compile time.
template <size_t ND, size_t NP>
int catRun(_DB_ConnectionRecord* conn, DB_SpRun* run, const char* const (&drops)[ND],
           const DB_SpProcedure (&procs)[NP], DB_SpExecutor executor, int drop_commit = 0) {
    // The family lives on this stack frame; it is used during the call below and must not be kept
    // in the run.
    const DB_SpFamily family = catFamily(drops, procs, executor, drop_commit);
    // The run is shared by the families of one installation. It collects the created names, so a
    // failure here also drops what earlier families created, and the code returned must end the
    // sequence.
    return db_sp_create_family(conn, &family, run);
}

} // namespace

// Holds the names of both halves of the sequence, so a procedure created by another family, such
// as zel_insert_pinfo, is listed here as well. The size is fixed at 92: one name too many does not
// compile, while one too few compiles and leaves a null pointer at the end. Adding or removing a
// name therefore means changing DB_SP_REQUIRED_COUNT with it. Names that are dropped and not
// created again, such as zel_update_srtext, must stay out, or the test would find the set
// incomplete each time.
const char* const DB_SP_REQUIRED_NAMES[DB_SP_REQUIRED_COUNT] = {
    "zel_release_proc",    "zel_delete_registr", "zel_insert_registr",  "zel_update_registr",
    "zel_rename_registr",  "zel_clear_modified", "zel_set_base_state",  "zel_state_user_rw",
    "zel_close_state",     "zel_delete_state",   "zel_insert_state",    "zel_open_state",
    "zel_trim_state",      "zel_new_edit_state", "zel_change_v_state",  "zel_delete_version",
    "zel_insert_version",  "zel_update_version", "zel_rename_version",  "zel_in_lineage",
    "SetCurrentVersion",   "zel_flag_modified",  "zel_range_del_ok",    "zel_insert_layer",
    "zel_delete_layer",    "zel_update_layer",   "zel_update_ly_ext",   "zel_rename_layer",
    "zel_update_ly_srid",  "zel_insert_raster",  "zel_delete_raster",   "zel_update_raster",
    "zel_upd_ras_srid",    "zel_rename_raster",  "zel_insert_metadata", "zel_update_metadata",
    "zel_delete_metadata", "zel_insert_locator", "zel_update_locator",  "zel_delete_locator",
    "zel_trunc_dbtune",    "zel_insert_dbtune",  "zel_update_dbtune",   "zel_delete_dbtune",
    "zel_trunc_svrcfg",    "zel_insert_svrcfg",  "zel_update_svrcfg",   "zel_delete_svrcfg",
    "zel_delete_colreg",   "zel_insert_colreg",  "zel_update_colreg",   "zel_delete_pinfo",
    "zel_insert_pinfo",    "zel_update_pinfo",   "zel_purge_pinfo",     "zel_add_layerLock",
    "zel_delete_lyrLk",    "zel_del_lyrLkbyId",  "zel_upd_layerLock",   "zel_add_stateLock",
    "zel_del_stateLock",   "zel_del_stLk_byId",  "zel_add_tableLock",   "zel_del_tableLock",
    "zel_del_tabLkbyId",   "zel_add_objLock",    "zel_del_objLock",     "zel_del_objLkbyId",
    "zel_get_rowids",      "zel_return_rowids",  "zel_grant_privil",    "zel_process_count",
    "zel_delete_sref_ax",  "zel_insert_sref_ax", "zel_update_sref_ax",  "edit_version",
    "zel_xmlidx_ins",      "zel_xmlidx_del",     "zel_xmlidxtag_ins",   "zel_xmlidxtag_upd",
    "zel_xmlidxtag_del",   "zel_xmlcols_del",    "zel_xmlcols_ins",     "zel_xmlcols_upd",
    "zel_txtidx_cmd",      "zel_upd_lastMod",    "zel_ins_lastLnMod",   "zel_log_pool_getid",
    "zel_log_pool_rlsid",  "zel_del_mvmod_base", "zel_archives_del",    "zel_archives_ins"};

// Uses the run's shared statement, where SQL_SUCCESS alone counts; a warning ends the run like an
// error.
int S_create_proc_release_procedures(_DB_ConnectionRecord* conn, DB_SpRun* run) {
    return catRun(conn, run, kReleaseDrops, kRelease, DB_SP_EXEC_SHARED);
}

// Covers the table registry and the column registry in one step, so a failure in either ends the
// run.
int S_create_registry_def_procedures(_DB_ConnectionRecord* conn, DB_SpRun* run) {
    return catRun(conn, run, kRegistryDrops, kRegistry, DB_SP_EXEC_SHARED);
}

// Each creation gets a statement of its own through db_create_procedure. No row of the state table
// sets info_ok, so a warning is a failure here.
int S_create_state_def_procedures(_DB_ConnectionRecord* conn, DB_SpRun* run) {
    return catRun(conn, run, kStateDrops, kState, DB_SP_EXEC_OWN);
}

// The OWN executor is needed for this table: info_ok is honoured by that one alone, and under the
// shared executor a warning on one of the last four procedures would end the run.
int S_create_version_def_procedures(_DB_ConnectionRecord* conn, DB_SpRun* run) {
    return catRun(conn, run, kVersionDrops, kVersion, DB_SP_EXEC_OWN);
}

// Runs on the shared statement, so the run's stmt must be usable before this call.
int S_create_sref_def_procedures(_DB_ConnectionRecord* conn, DB_SpRun* run) {
    return catRun(conn, run, kSrefDrops, kSref, DB_SP_EXEC_SHARED);
}

// Also removes a zel_update_srtext left in the database, because the drop list is worked through
// before the first creation.
int S_create_layer_def_procedures(_DB_ConnectionRecord* conn, DB_SpRun* run) {
    return catRun(conn, run, kLayerDrops, kLayer, DB_SP_EXEC_SHARED);
}

// Has nothing to drop or create on this platform: it reports success and leaves the run's list as
// it was, so the sequence can call it like the other families.
int S_create_mvmodified_table_def_procedures(_DB_ConnectionRecord*, DB_SpRun*) {
    return 0;
}

// The one family here that commits each drop as well as each creation, through the final 1. A
// later failure cannot be undone by a rollback, so the cleanup relies on the names in the run's
// list.
int S_create_rastercolumn_def_procedures(_DB_ConnectionRecord* conn, DB_SpRun* run) {
    return catRun(conn, run, kRasterDrops, kRaster, DB_SP_EXEC_COMMITTED, 1);
}

// The drop list names the same three procedures as the table, so a rerun replaces the whole set.
int S_create_metadata_table_def_procedures(_DB_ConnectionRecord* conn, DB_SpRun* run) {
    return catRun(conn, run, kMetadataDrops, kMetadata, DB_SP_EXEC_SHARED);
}

// A failure in this family also takes away the metadata procedures if they were created earlier in
// the same run.
int S_create_locator_table_def_procedures(_DB_ConnectionRecord* conn, DB_SpRun* run) {
    return catRun(conn, run, kLocatorDrops, kLocator, DB_SP_EXEC_SHARED);
}

// Replaces the procedures that write DBTUNE settings; their callers cannot rely on them between
// the drops and the creations.
int S_create_dbtune_table_def_procedures(_DB_ConnectionRecord* conn, DB_SpRun* run) {
    return catRun(conn, run, kDbtuneDrops, kDbtune, DB_SP_EXEC_SHARED);
}

// Registers the procedures under the names its drop list removes, so old signatures do not remain
// beside the new ones.
int S_create_svr_config_table_def_procedures(_DB_ConnectionRecord* conn, DB_SpRun* run) {
    return catRun(conn, run, kSvrConfigDrops, kSvrConfig, DB_SP_EXEC_SHARED);
}

// Each creation is committed at once, but drop_commit stays 0, unlike in the raster family. The
// run is still needed for its list of names, which the cleanup after a failure goes by.
int S_create_xmlindex_def_procedures(_DB_ConnectionRecord* conn, DB_SpRun* run) {
    return catRun(conn, run, kXmlDrops, kXml, DB_SP_EXEC_COMMITTED);
}
