// The calls of the interface to the server that this layer does not serve
// on DB2 yet (versioning and the registry): each answers -1013, "ZEL does not support
// this function on this DBMS", and changes nothing.
#include "zeldb_versioning.h"

int DB_registered_table_add_column(_DB_ConnectionRecord* conn, const ZE_REGINFO* reg,
                                   const ZE_COLUMN_DEFW* def) {
    return DB_ERR_NOT_SUPPORTED;
}

int DB_registered_table_copy_changes(_DB_ConnectionRecord* conn, const ZE_REGINFO* reg,
                                     int64_t new_state_id, const WCHAR* branch_states,
                                     const WCHAR* target_lineage, const WCHAR* source_list,
                                     const WCHAR* parent_lineage) {
    return DB_ERR_NOT_SUPPORTED;
}

int DB_registered_table_copy_state_rows(_DB_ConnectionRecord* conn, const ZE_REGINFO* reg,
                                        int64_t source_state_id, const WCHAR* source_lineage,
                                        int64_t source_lineage_name, int64_t target_state_id,
                                        const WCHAR* target_lineage, int64_t target_lineage_name,
                                        const LONG* row_ids, LONG count) {
    return DB_ERR_NOT_SUPPORTED;
}

int DB_registered_table_delete_adds_row(_DB_ConnectionRecord* conn, _DB_StreamRecord* stream,
                                        const ZE_REGINFO* reg, LONG layer_id, LONG row_id,
                                        int64_t state_id, LONG shape_id, const LONG* xml_ids,
                                        LONG raster_id) {
    return DB_ERR_NOT_SUPPORTED;
}

int DB_registered_table_drop_column(_DB_ConnectionRecord* conn, const ZE_REGINFO* reg,
                                    const WCHAR* column) {
    return DB_ERR_NOT_SUPPORTED;
}

int DB_registered_table_get_row_state(_DB_ConnectionRecord* conn, _DB_StreamRecord* stream,
                                      const ZE_REGINFO* reg, int64_t state_id, const WCHAR* lineage,
                                      const _DB_ListSubquery* lineage1,
                                      const _DB_ListSubquery* lineage2, LONG row_id,
                                      int64_t* version_state, LONG* shape_id, LONG** xml_ids,
                                      LONG* raster_id) {
    return DB_ERR_NOT_SUPPORTED;
}

int DB_registered_table_has_delta_rows(_DB_ConnectionRecord* conn, const ZE_REGINFO* reg,
                                       int* has_rows) {
    return DB_ERR_NOT_SUPPORTED;
}

int DB_registered_table_insert_delete_row(_DB_ConnectionRecord* conn, const ZE_REGINFO* reg,
                                          LONG row_id, int64_t version_state,
                                          int64_t deleting_state) {
    return DB_ERR_NOT_SUPPORTED;
}

int DB_registered_table_make_state_base(_DB_ConnectionRecord* conn, const ZE_REGINFO* reg,
                                        int64_t high_state, int64_t low_state, const WCHAR* lineage,
                                        const WCHAR* trimmed) {
    return DB_ERR_NOT_SUPPORTED;
}

int DB_registered_table_mark_modified(_DB_ConnectionRecord* conn, const ZE_REGINFO* reg,
                                      const ZE_STATEINFO* state) {
    return DB_ERR_NOT_SUPPORTED;
}

int DB_registered_table_remove_state(_DB_ConnectionRecord* conn, const ZE_REGINFO* reg,
                                     int64_t state_id) {
    return DB_ERR_NOT_SUPPORTED;
}

int DB_registered_table_remove_state_list(_DB_ConnectionRecord* conn, const ZE_REGINFO* reg,
                                          const WCHAR* states) {
    return DB_ERR_NOT_SUPPORTED;
}

int DB_registered_table_restore_rows(_DB_ConnectionRecord* conn, const ZE_REGINFO* reg,
                                     int64_t state_id, const LONG* row_ids, LONG count) {
    return DB_ERR_NOT_SUPPORTED;
}

int DB_registered_table_restore_rows_from_lineage_by_rowid(_DB_ConnectionRecord* conn,
                                                           const ZE_REGINFO* reg, int64_t state_id,
                                                           int64_t lineage_name,
                                                           const LONG* row_ids, LONG count) {
    return DB_ERR_NOT_SUPPORTED;
}

int DB_registered_table_save_to_base(_DB_ConnectionRecord* conn, const ZE_REGINFO* reg,
                                     int64_t state_id, int64_t lineage_name,
                                     const _DB_ListSubquery* q1, const WCHAR* list,
                                     const _DB_ListSubquery* q3) {
    return DB_ERR_NOT_SUPPORTED;
}

int DB_registered_table_trim_states(_DB_ConnectionRecord* conn, const ZE_REGINFO* reg,
                                    int64_t high_state, int64_t low_state, const WCHAR* lineage,
                                    const WCHAR* trimmed, const _DB_ListSubquery* s1,
                                    const _DB_ListSubquery* s2, const _DB_ListSubquery* s3,
                                    const _DB_ListSubquery* s4) {
    return DB_ERR_NOT_SUPPORTED;
}

int DB_registered_table_truncate(_DB_ConnectionRecord* conn, const ZE_REGINFO* reg) {
    return DB_ERR_NOT_SUPPORTED;
}

void DB_registration_free_dependent_tables(WCHAR** names, LONG count) {}

int DB_registration_get_dependent_tables(_DB_ConnectionRecord* conn, const ZE_REGINFO* registration,
                                         const WCHAR* table, WCHAR*** names, LONG* count) {
    return DB_ERR_NOT_SUPPORTED;
}

int DB_state_get_modified_mvtables(_DB_ConnectionRecord* conn, const ZE_STATEINFO* state,
                                   ZES_BITMAP* bitmap) {
    return DB_ERR_NOT_SUPPORTED;
}

int DB_state_lineage_get(_DB_ConnectionRecord* conn, ZE_STATEINFO* state) {
    return DB_ERR_NOT_SUPPORTED;
}

int DB_state_unflag_modified_mvtables(_DB_ConnectionRecord* conn, const ZE_STATEINFO* state) {
    return DB_ERR_NOT_SUPPORTED;
}
