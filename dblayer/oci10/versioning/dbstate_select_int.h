// Inside the version filters: the builders db_make_state_select_clause
// dispatches to, and two small text helpers they share.
#pragma once

#include <cstdint>

#include "zeltypes.h"

struct _DB_ConnectionRecord;
struct _DB_StreamRecord;
struct _DB_StateSelect;
struct _ZE_LayerRecord;
struct SQLStringBuilder;

// Returns the code of a step that failed.
#define SEL_TRY(expr)                                                                              \
    do {                                                                                           \
        const int rc_ = (expr);                                                                    \
        if (rc_ != 0)                                                                              \
            return rc_;                                                                            \
    } while (0)

// An empty growable builder (ZELPRETTYSQL read now).
void sel_init_growable(SQLStringBuilder* sb);
// A signed decimal of full 64-bit range.
int sel_add_int64(SQLStringBuilder* sb, int64_t value);

// The standard read of the source state: types 2 and 3, 4, 5.
int S_make_standard_version_filter(_DB_ConnectionRecord* conn, _DB_StreamRecord* stream,
                                   const _DB_StateSelect* selection, const _ZE_LayerRecord* layer,
                                   const WCHAR* table, const WCHAR* owner, int32_t table_index,
                                   SQLStringBuilder* sb);
// A variant of the standard filter's text: its own branch select lists, the
// NOT IN hint of single-point searches naming the deletes table's first
// index only, and its own rule for the closing line (the archiving filter).
struct _DB_StateSelectTable;
struct DB_StdFilterForm {
    int (*columns)(_DB_ConnectionRecord* conn, _DB_StreamRecord* stream,
                   const _DB_StateSelectTable* entry, const char* alias,
                   const _ZE_LayerRecord* layer, SQLStringBuilder* sb);
    bool single_index_hint;
    bool (*closes)(const _DB_StreamRecord* stream, const _DB_StateSelect* selection);
};
int S_make_standard_version_filter_form(_DB_ConnectionRecord* conn, _DB_StreamRecord* stream,
                                        const _DB_StateSelect* selection,
                                        const _ZE_LayerRecord* layer, const WCHAR* table,
                                        const WCHAR* owner, int32_t table_index,
                                        const DB_StdFilterForm* form, SQLStringBuilder* sb);
// The state-id check of a stream's cached property list (0 or -12): a
// select list naming ZEL_STATE_ID gets the state id described once.
int sel_check_for_state_id(_DB_ConnectionRecord* conn, _DB_StreamRecord* stream,
                           const _DB_StateSelectTable* entry);
int S_make_standard_version_filter_insert(_DB_ConnectionRecord* conn, _DB_StreamRecord* stream,
                                          const _DB_StateSelect* selection,
                                          const _ZE_LayerRecord* layer, const WCHAR* table,
                                          const WCHAR* owner, int32_t table_index,
                                          SQLStringBuilder* sb);
int S_make_standard_version_filter_insert_sl_join(_DB_ConnectionRecord* conn,
                                                  _DB_StreamRecord* stream,
                                                  const _DB_StateSelect* selection,
                                                  const _ZE_LayerRecord* layer, const WCHAR* table,
                                                  const WCHAR* owner, int32_t table_index,
                                                  SQLStringBuilder* sb);
