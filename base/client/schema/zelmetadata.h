// Metadata records: the record and the calls on the server's records.
// zel_metadata.h is the public side (the record type and codes); the
// implementation of every entry is declared here from the one list,
// zelmetadata_entries.h.
#pragma once

#include "zel_metadata.h"
#include "zelconn.h"
#include "zelrecdefs.h"

// Tags a record valid: 0.
int ZES_initialize_metadatainfo(ZE_METADATAINFO* record);
// 0 for a live record, else -264.
int ZES_metadata_info_ok(const ZE_METADATAINFO* record);

// The implementation of each entry and every public entry.
#define ZEL_API_ENTRY ZEL_DECLARE_API_ENTRY
#define ZEL_TRACED_ENTRY ZEL_DECLARE_TRACED_ENTRY
#define ZEL_ENTRY ZEL_DECLARE_ENTRY
#include "zelmetadata_entries.h"
#undef ZEL_ENTRY
#undef ZEL_API_ENTRY
#undef ZEL_TRACED_ENTRY
