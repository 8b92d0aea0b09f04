// Storage keywords (the instance's DBTUNE table and storage-keyword files),
// extents of layers, log files and queries, and the layer-grid estimator of
// spatial-index cell sizes: their records, codes and calls. The public
// entries are made from zelstorage_entries.h.
#pragma once

#include "zelcheck.h"
#include "zelconn.h"
#include "zeldata.h"
#include "zeldbtune.h"
#include "zelschema.h"
#include "zelstream.h"

// Result codes of these calls.
enum {
    ZE_DBTUNEPARAM_NOT_INIT = -411,   // a parameter record or list is missing
    ZE_DBTUNEKEYWORD_NOT_INIT = -412, // a keyword record or list is missing
};

enum {
    ZE_DBTUNE_NAME_MAX = 31,          // characters of a keyword or parameter name
    ZE_DBTUNE_STRING_MAX = 8001,      // characters of a parameter's value
    ZE_DBTUNE_ERROR_STRING_LEN = 2048 // units of the alter error's value
};

// What a refused alteration names: the keyword, the parameter and the
// value the server failed to store.
struct ZE_DBTUNE_ERROR_INFO {
    WCHAR keyword[ZE_DBTUNE_NAME_LEN];
    WCHAR parameter_name[ZE_DBTUNE_NAME_LEN];
    WCHAR config_string[ZE_DBTUNE_ERROR_STRING_LEN];
};
// The same in the connection's code page (the narrow ZE_dbtune_alter).
struct ZE_DBTUNE_ERROR_INFOA {
    CHAR keyword[ZE_DBTUNE_NAME_LEN];
    CHAR parameter_name[ZE_DBTUNE_NAME_LEN];
    CHAR config_string[ZE_DBTUNE_ERROR_STRING_LEN];
};

// ---- Layer grids -------------------------------------------------------------------
// The estimator of a layer's three spatial-index cell sizes (zellayergrid.h,
// client memory only; no connection needed; -440 for what is not a live grid).
#include "zellayergrid.h"

// The implementation of each entry and every public entry.
#define ZEL_API_ENTRY ZEL_DECLARE_API_ENTRY
#define ZEL_TRACED_ENTRY ZEL_DECLARE_TRACED_ENTRY
#define ZEL_ENTRY ZEL_DECLARE_ENTRY
#include "zelstorage_entries.h"
#undef ZEL_ENTRY
#undef ZEL_API_ENTRY
#undef ZEL_TRACED_ENTRY
