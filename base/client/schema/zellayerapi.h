// The layer calls of the client: layer descriptions (records in client
// memory), and the calls that create, alter, remove, describe, list, lock,
// grant and read statistics of layers on the server. The record is
// _ZE_LayerRecord (zellayer.h). zel_layer.h is the public side (the
// handle, the lock and statistics records, codes and sizes); the
// implementation of every entry is declared here from the one list,
// zellayerapi_entries.h.
#pragma once

#include "zel_layer.h"
#include "zelcheck.h"
#include "zelconn.h"
#include "zeldata.h"
#include "zellayer.h"
#include "zelrecdefs.h"

#define ZEL_API_ENTRY ZEL_DECLARE_API_ENTRY
#define ZEL_TRACED_ENTRY ZEL_DECLARE_TRACED_ENTRY
#define ZEL_ENTRY ZEL_DECLARE_ENTRY
#include "zellayerapi_entries.h"
#undef ZEL_ENTRY
#undef ZEL_API_ENTRY
#undef ZEL_TRACED_ENTRY
