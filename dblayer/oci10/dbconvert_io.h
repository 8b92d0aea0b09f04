// Binary storage converted to LOB storage in place: a layer's or a
// registered table's LONG RAW attribute columns (one by one through a
// temporary copy keyed by the rows' ids) and a layer's feature table (built
// anew with its points as BLOB, then renamed in place of the old one). The
// conversion commits as it goes: a failure part-way leaves what was
// converted converted.
//
// Direction 1 converts LONG RAW to BLOB; any other converts BLOB columns
// back to LONG RAW (a feature table is converted from binary storage only:
// -196 otherwise). Every function returns 0 or a negative engine code.
#pragma once

#include "dbs_registry.h"
#include "zeltypes.h"

struct _DB_ConnectionRecord;
struct _ZE_LayerRecord;

// The attribute columns of the layer's table (and of the adds table of a
// multiversioned registration) and its feature table when its storage is
// the source kind; *new_storage the storage code the caller gives the layer
// once the features were converted. -308 when nothing was converted.
int DB_convert_binary_layer(_DB_ConnectionRecord* conn, const _ZE_LayerRecord* layer, int direction,
                            ULONG* new_storage, _ZE_Registration registration,
                            int* attributes_converted, int* features_converted);
// The attribute columns of the registration's table (and its adds table);
// the name is not read.
int DB_convert_binary_table(_DB_ConnectionRecord* conn, const WCHAR* name, int direction,
                            _ZE_Registration registration);
// Every column of owner.table of the DBMS type (24 LONG RAW, 113 BLOB);
// *converted set to 1 when one was.
int db_convert_binary_table(_DB_ConnectionRecord* conn, const WCHAR* owner, const WCHAR* table,
                            int type, int* converted);
