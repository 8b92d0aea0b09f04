// Object locks: locks that applications set on objects of their own, named
// by an object id, an object type and the application that owns the id
// space. A description (ZE_OBJECTLOCKINFO, client memory) names the object;
// the server keeps the locks for the instance, each held by the connection
// that set it. Every record call answers -293 for what is not a live
// description and -5 while no connection of the process is open.
#ifndef ZEL_ZEL_OBJECTLOCK_H
#define ZEL_ZEL_OBJECTLOCK_H

#include "zel_conn.h"
#include "zel_errors.h"
#include "zeltypes.h"

// An object-lock description (its fields belong to the library); the calls
// take its address, as the registration calls take a ZE_REGINFO's.
typedef struct ZE_OBJECTLOCKINFO ZE_OBJECTLOCKINFO;

// Lock modes; a new description has none set.
enum {
    ZE_OBJECTLOCK_SHARED_LOCK = 0,
    ZE_OBJECTLOCK_EXCLUSIVE_LOCK = 1,
    ZE_OBJECTLOCK_EXCLUSIVE_AUTOLOCK = 2,
    ZE_OBJECTLOCK_NO_LOCK_SET = 99,
};

// Applications with an id space of their own; any other id may be set.
enum {
    ZE_OBJECTLOCK_USER_APPLICATION = 1,
};

enum {
    ZE_OBJECTLOCKINFO_NOT_INIT = -293, // not a live description
    ZE_OBJECTLOCK_OWNER_LEN = 32,      // units of the holder's name
};

// The entries, from their list.
#include "zel_declare_begin.h"

#include "zelobjectlock_entries.h"

#include "zel_declare_end.h"

#endif
