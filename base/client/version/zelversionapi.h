// States, state descriptions, compression records, named versions and
// version descriptions as the engine client hands them to programs: every
// public call (the implementation under the name with _API added, or the
// one the list names, and the public entry under the plain name), declared
// from the area's lists. zel_version.h is the public side.
#pragma once

#include "zel_version.h"
#include "zelconn.h"
#include "zelentry.h"
#include "zelrecdefs.h"
#include "zeltypes.h"

// A new description over zero-filled memory: the tag and id -1.
void ZES_initialize_stateinfo(ZE_STATEINFO* state);
// The tag of a compression record.
void ZES_initialize_statecompressinfo(ZE_STATECOMPRESSINFO* compressinfo);
// The tag, state id -1 and public access.
void ZES_initialize_versioninfo(ZE_VERSIONINFO* version);
// 0 for a live description, else -173, -435 or -180.
int ZES_state_info_ok(const ZE_STATEINFO* state);
int ZES_statecompress_info_ok(const ZE_STATECOMPRESSINFO* compressinfo);
int ZES_version_info_ok(const ZE_VERSIONINFO* version);

#define ZEL_API_ENTRY ZEL_DECLARE_API_ENTRY
#define ZEL_TRACED_ENTRY ZEL_DECLARE_TRACED_ENTRY
#define ZEL_ENTRY ZEL_DECLARE_ENTRY
#include "zelstate_entries.h"
#include "zelstatecompinfo_entries.h"
#include "zelstateinfo_entries.h"
#include "zelversion_entries.h"
#include "zelversioninfo_entries.h"
#undef ZEL_ENTRY
#undef ZEL_API_ENTRY
#undef ZEL_TRACED_ENTRY
