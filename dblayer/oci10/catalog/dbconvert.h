// Conversion of a layer's or a registered table's long binary storage
// between the long-raw form (binary storage) and the LOB form: the
// attribute columns of the business table (and of a multiversion table's
// adds table) of the source type, and the points column of an engine
// binary layer's feature table. Each column is converted in place by the
// database (its values kept); the conversion commits as it goes.
#pragma once

#include "zeldb_catalog.h"
#include "zeldb_codes.h"

#include "zeltypes.h"

struct _DB_ConnectionRecord;
struct _ZE_LayerRecord;
struct ZE_REGINFO;

// Every column of owner.table whose type is type (24 long raw, 113 BLOB)
// to the other form; *converted 1 when one was.
int db_convert_binary_table(_DB_ConnectionRecord* conn, const WCHAR* owner, const WCHAR* table,
                            LONG type, LONG* converted);
