// States and named versions: the tree of states an instance keeps its
// multiversion edits in (the base state is 0; every other state has a
// parent, an owner, a creation time and, once closed, a closing time),
// the named versions that point at a state, and the records of a state
// tree's compression. The descriptions (ZE_STATEINFO, ZE_VERSIONINFO,
// ZE_STATECOMPRESSINFO) are client memory; their fields belong to the
// library and the calls take their addresses, as the registration calls
// take a ZE_REGINFO's. The calls on a connection ask the server.
#ifndef ZEL_ZEL_VERSION_H
#define ZEL_ZEL_VERSION_H

#include <time.h>

#include "zel_conn.h"
#include "zel_errors.h"
#include "zeltypes.h"

typedef struct ZE_STATEINFO ZE_STATEINFO;
typedef struct ZE_STATECOMPRESSINFO ZE_STATECOMPRESSINFO;
typedef struct ZE_VERSIONINFO ZE_VERSIONINFO;

enum {
    // Units of a version's name (without its owner), its owner and its
    // description; of a full name "owner.name" in a request; of a state's
    // owner; of a compression's status text; of a lock holder's name.
    ZE_VERSION_NAME_LEN = 64,
    ZE_VERSION_OWNER_LEN = 32,
    ZE_VERSION_DESCRIPTION_LEN = 64,
    ZE_VERSION_FULL_NAME_LEN = 97,
    ZE_STATE_OWNER_LEN = 32,
    ZE_STATECOMPRESS_STATUS_LEN = 20,
    ZE_VERSION_LOCK_USER_LEN = 36,
};

// Access levels of a version.
enum {
    ZE_VERSION_ACCESS_PUBLIC = 0,
    ZE_VERSION_ACCESS_PROTECTED = 1,
    ZE_VERSION_ACCESS_PRIVATE = 2,
};

// Lock types of a state (ZE_state_lock sets a shared state lock).
enum {
    ZE_STATE_TREE_SHARED_LOCK = 0,
    ZE_STATE_TREE_EXCLUSIVE_LOCK = 1,
    ZE_STATE_SHARED_LOCK = 2,
    ZE_STATE_EXCLUSIVE_LOCK = 3,
    ZE_STATE_SHARED_AUTOLOCK = 4,
    ZE_STATE_EXCLUSIVE_AUTOLOCK = 5,
};

// Lock types of a version (ZE_version_lock takes the first two).
enum {
    ZE_VERSION_SHARED_LOCK = 0,
    ZE_VERSION_EXCLUSIVE_LOCK = 1,
    ZE_VERSION_EXCLUSIVE_AUTOLOCK = 2,
};

// What ZE_state_tree_get_compress_info asks for: the latest compression
// that succeeded, or the latest of any status.
enum {
    ZE_STATECOMPRESS_LAST_SUCCESS = 1,
    ZE_STATECOMPRESS_LAST_ANY = 2,
};

enum {
    ZE_STATE_NOEXIST = -172,              // "Target state not found in the STATES table"
    ZE_INVALID_STATEINFO_OBJECT = -173,   // not a live state description
    ZE_INVALID_VERSIONINFO_OBJECT = -180, // not a live version description
    ZE_INVALID_VERSION_ID = -298,
    ZE_BASE_STATE_INVALID = -396, // the operation is invalid on the base state
    ZE_STATE_NO_LINEAGE = -399,   // the description holds no lineage
    ZE_INT32_OVERFLOW = -410,     // a value beyond the 32-bit range
    ZE_INVALID_STATECOMPRESS_OBJECT = -435,
    ZE_NO_COMPRESS_INFO = -1018,
};

// One lock on a version: the holder and the lock type. The narrow form
// holds the holder's name in the connection's code page.
typedef struct ZE_VERSION_LOCK {
    WCHAR user[ZE_VERSION_LOCK_USER_LEN];
    LONG lock_mode;
} ZE_VERSION_LOCK;
typedef ZE_VERSION_LOCK ZE_VERSION_LOCKW;
typedef struct ZE_VERSION_LOCKA {
    CHAR user[ZE_VERSION_LOCK_USER_LEN];
    LONG lock_mode;
} ZE_VERSION_LOCKA;

// The entries, from their lists.
#include "zel_declare_begin.h"

#include "zelstate_entries.h"
#include "zelstatecompinfo_entries.h"
#include "zelstateinfo_entries.h"
#include "zelversion_entries.h"
#include "zelversioninfo_entries.h"

#include "zel_declare_end.h"

#endif
