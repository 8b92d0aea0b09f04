// Storage keywords, layer grids, extents and data-model table timestamps.
//
// Storage keywords (DBTUNE) name sets of storage parameters the instance
// keeps in its DBTUNE table and a program may read from or write to a
// storage-keyword file: a keyword record (ZE_DBTUNEKEYWORD) holds
// parameter records (ZE_DBTUNEPARAM), both made, read and freed through
// the calls below. The layer-grid estimator (ZE_LAYERGRID) proposes the
// three cell sizes of a layer's spatial index from the envelopes of its
// features (client memory only). Extents are the envelopes and Z ranges of
// a layer's shapes, of a log file's rows or of a query's layer. A
// data-model table's timestamp is its modification count.
#ifndef ZEL_ZEL_STORAGE_H
#define ZEL_ZEL_STORAGE_H

#include "zel_conn.h"
#include "zel_coordref.h"
#include "zel_errors.h"
#include "zeltypes.h"

// ---- Storage keywords.

// A storage parameter and a keyword with its parameters (their fields
// belong to the library).
typedef struct ZE_DBTUNEPARAM ZE_DBTUNEPARAM;
typedef struct ZE_DBTUNEKEYWORD ZE_DBTUNEKEYWORD;

enum {
    ZE_DBTUNE_NAME_LEN = 32,           // units of a keyword or parameter name
    ZE_DBTUNE_NAME_MAX = 31,           // characters of a keyword or parameter name
    ZE_DBTUNE_STRING_MAX = 8001,       // characters of a parameter's value
    ZE_DBTUNE_ERROR_STRING_LEN = 2048, // units of the alter error's value
};

// Result codes of these calls.
enum {
    ZE_DBTUNEPARAM_NOT_INIT = -411,   // a parameter record or list is missing
    ZE_DBTUNEKEYWORD_NOT_INIT = -412, // a keyword record or list is missing
};

// What a refused alteration names: the keyword, the parameter and the
// value the server failed to store.
typedef struct ZE_DBTUNE_ERROR_INFO {
    WCHAR keyword[ZE_DBTUNE_NAME_LEN];
    WCHAR parameter_name[ZE_DBTUNE_NAME_LEN];
    WCHAR config_string[ZE_DBTUNE_ERROR_STRING_LEN];
} ZE_DBTUNE_ERROR_INFO;
// The same in the connection's code page (the narrow ZE_dbtune_alter).
typedef struct ZE_DBTUNE_ERROR_INFOA {
    CHAR keyword[ZE_DBTUNE_NAME_LEN];
    CHAR parameter_name[ZE_DBTUNE_NAME_LEN];
    CHAR config_string[ZE_DBTUNE_ERROR_STRING_LEN];
} ZE_DBTUNE_ERROR_INFOA;

// ---- Layer grids.

typedef struct _ZE_LayerGridRecord* ZE_LAYERGRID;
// Not a live estimator.
enum { ZE_LAYERGRID_NOT_INIT = -440 };

// ---- Data-model table timestamps: a table's name and modification count,
// and the narrow form (the name in the connection's code page; 164 bytes).
enum { ZE_VLBTABLE_NAME_LEN = 160 };
typedef struct ZE_VLBTABLE_TIMESTAMP {
    WCHAR table_name[ZE_VLBTABLE_NAME_LEN];
    ULONG last_modified_count;
} ZE_VLBTABLE_TIMESTAMP;
typedef struct ZE_VLBTABLE_TIMESTAMPA {
    CHAR table_name[ZE_VLBTABLE_NAME_LEN];
    ULONG last_modified_count;
} ZE_VLBTABLE_TIMESTAMPA;

// The entries, from their lists.
#include "zel_declare_begin.h"

#include "zelstorage_entries.h"

#include "zel_declare_end.h"

#endif
