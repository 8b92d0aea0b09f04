// The state selection of a stream (_DB_StateSelect): which state a query or
// an edit reads, its lineage texts and the tables it reads through their
// version filters. The per-connection server fills it (the layout is the
// server's, the same as the Oracle layer's); the DB2 layer reads it.
#pragma once

#include <cstdint>

#include "zeltypes.h"

struct _ZE_LogFile;

// One table of a query.
struct _DB_StateSelectTable {
    WCHAR* table_name;       // owner-qualified as the query names it
    int32_t registration_id; // the n of A<n>, D<n>, V__<n>
    WCHAR* row_id_column;    // the registered row-id column
    WCHAR** columns;         // the select list, in order
    int16_t column_count;
    int32_t registered_columns; // non-zero when the table has column registry entries
    WCHAR* alias;               // "V__<registration id>"
};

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
    WCHAR* source_sublineage;
    WCHAR* diff_sublineage;
    WCHAR* past_sublineage;
    int32_t layer_table_index; // the stream's layer table among tables (-1 none)
    _DB_StateSelectTable* tables;
    int32_t table_count;
    _ZE_LogFile* log_file; // restricts the rows of the table of its registration
    int32_t layer_table_versioned;
    int32_t extra_binds;
    int64_t diff_common_ancestor;
    int64_t source_common_ancestor;
};
typedef _DB_StateSelect DB_StateSelect;
