// History archives as the engine client hands them to programs: every
// public archive call (the implementation under the name with _API added
// and the public entry under the plain name), declared from one list,
// zelarchive_entries.h. zel_archive.h is the public side.
#pragma once

#include "zel_archive.h"
#include "zelconn.h"
#include "zeldata.h"
#include "zelentry.h"
#include "zeltypes.h"

// 0 for a live description, else -437.
int S_archive_info_ok(const _ZE_ArchiveInfo* archive);
// Zero-fills the record and writes its tag.
void S_initialize_archive(_ZE_ArchiveInfo* archive);

#define ZEL_API_ENTRY ZEL_DECLARE_API_ENTRY
#define ZEL_TRACED_ENTRY ZEL_DECLARE_TRACED_ENTRY
#define ZEL_ENTRY ZEL_DECLARE_ENTRY
#include "zelarchive_entries.h"
#undef ZEL_ENTRY
#undef ZEL_API_ENTRY
#undef ZEL_TRACED_ENTRY
