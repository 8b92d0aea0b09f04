// Object locks: the description record and the lock calls. zel_objectlock.h
// is the public side (the handle, modes and codes); the implementation of
// every entry is declared here from the one list, zelobjectlock_entries.h.
#pragma once

#include <functional>

#include "zel_objectlock.h"
#include "zelconn.h"
#include "zelrecdefs.h"

// A new description over zero-filled memory: the tag, application 1, no
// lock mode set.
void ZES_initialize_objectlockinfo(ZE_OBJECTLOCKINFO* record);
// 0 for a live description, else -293.
int ZES_objectlock_info_ok(const ZE_OBJECTLOCKINFO* record);

// A list of n object locks read from the channel into one block (count
// pointers then the records, freed by ZE_objectlock_free_list): 0, -10 or
// -13; nothing is handed out on a failure.
int ZES_objectlock_read_block(ZES_CHANNEL* ch, LONG n, ZE_OBJECTLOCKINFO*** lock_list);
// The same block filled by read(records, n) (0, or -1, -13 or a code).
int ZES_objectlock_fill_block(LONG n, ZE_OBJECTLOCKINFO*** lock_list,
                              const std::function<int(ZE_OBJECTLOCKINFO*, LONG)>& read);

// The implementation of each entry and every public entry.
#define ZEL_API_ENTRY ZEL_DECLARE_API_ENTRY
#define ZEL_TRACED_ENTRY ZEL_DECLARE_TRACED_ENTRY
#define ZEL_ENTRY ZEL_DECLARE_ENTRY
#include "zelobjectlock_entries.h"
#undef ZEL_ENTRY
#undef ZEL_API_ENTRY
#undef ZEL_TRACED_ENTRY
