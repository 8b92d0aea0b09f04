// Storage keywords (the instance's DBTUNE table and storage-keyword files),
// extents of layers, log files and queries, and the layer-grid estimator of
// spatial-index cell sizes: their records, codes and calls. zel_storage.h
// is the public side; the implementation of every entry is declared here
// from the one list, zelstorage_entries.h.
#pragma once

#include "zel_storage.h"
#include "zelcheck.h"
#include "zelconn.h"
#include "zeldata.h"
#include "zeldbtune.h"
#include "zelschema.h"
#include "zelstream.h"

// The records, codes and sizes a program sees are in zel_storage.h.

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
