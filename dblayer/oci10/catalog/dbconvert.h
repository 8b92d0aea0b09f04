// Conversion of a layer's or a registered table's long binary storage
// between the long-raw form (binary storage) and the LOB form: the
// attribute columns of the business table (and of a multiversion table's
// adds table) of the source type, and the points column of an engine
// binary layer's feature table. Each column is converted in place by the
// database (its values kept); the conversion commits as it goes.
#pragma once

#include "zeltypes.h"

struct _DB_ConnectionRecord;
struct _ZE_LayerRecord;
struct _ZE_Registration;

enum {
    DB_CONVERT_TO_LOB = 1,           // long raw to BLOB; any other direction back
    DB_CONVERT_NOTHING_FOUND = -308, // "No columns found for binary conversion (LOB/LONGRAW)"
};

// The layer's columns: *attributes 1 when business-table columns were
// converted, *features 1 when the feature table was (then *new_storage
// holds the layer's new storage bits). 0, -308 when nothing qualified, or
// the first failure.
int DB_convert_binary_layer(_DB_ConnectionRecord* conn, const _ZE_LayerRecord* layer,
                            LONG direction, LONG* new_storage, const _ZE_Registration* registration,
                            LONG* attributes, LONG* features);
// The registered table's columns (the name is the registration's): 0 or
// the first failure.
int DB_convert_binary_table(_DB_ConnectionRecord* conn, const WCHAR* table, LONG direction,
                            const _ZE_Registration* registration);
// Every column of owner.table whose type is type (24 long raw, 113 BLOB)
// to the other form; *converted 1 when one was.
int db_convert_binary_table(_DB_ConnectionRecord* conn, const WCHAR* owner, const WCHAR* table,
                            LONG type, LONG* converted);
