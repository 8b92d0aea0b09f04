// Instance administration: what the per-connection server tells about the
// whole instance (its status, the connected users, each process's counters
// and the locks every process holds), the instance list, and switching the
// instance between accepting and blocking new connections. Lists belong to
// the caller until the free call of their kind.
#ifndef ZEL_ZEL_INSTANCE_H
#define ZEL_ZEL_INSTANCE_H

#include <time.h>

#include "zel_conn.h"
#include "zel_errors.h"
#include "zel_objectlock.h"
#include "zeltypes.h"

// As zel_schema.h names them.
typedef struct ZE_INSTANCEINFO ZE_INSTANCEINFO;
typedef struct _ZE_ServerInfoRecord* ZE_SERVERINFO;

typedef struct ZE_INSTANCE_LOCK ZE_INSTANCE_LOCK;
typedef struct ZE_INSTANCE_TABLE_LOCK ZE_INSTANCE_TABLE_LOCK;
typedef struct ZE_INSTANCE_VERSION_LOCK ZE_INSTANCE_VERSION_LOCK;
typedef struct ZE_INSTANCE_STATE_LOCK ZE_INSTANCE_STATE_LOCK;
typedef struct ZE_INSTANCE_USER ZE_INSTANCE_USER;
typedef struct ZE_INSTANCE_STATS ZE_INSTANCE_STATS;
typedef struct ZE_INSTANCE_STATUS ZE_INSTANCE_STATUS;
typedef struct ZE_INSTANCE_USERA ZE_INSTANCE_USERA;
typedef struct ZE_INSTANCE_STATUSA ZE_INSTANCE_STATUSA;

struct ZE_INSTANCE_LOCK {
    LONG pid;
    SHORT layer_id;
    LONG lock_type;
};
struct ZE_INSTANCE_TABLE_LOCK {
    LONG pid;
    LONG registration_id;
    SHORT lock_type;
};
struct ZE_INSTANCE_VERSION_LOCK {
    LONG pid;
    LONG version_id;
    SHORT lock_mode;
};
struct ZE_INSTANCE_STATE_LOCK {
    LONG pid;
    ZE_INT64 state_id;
    SHORT lock_type;
};
struct ZE_INSTANCE_USER {
    LONG pid;
    LONG start_time;
    LONG xdr_needed;
    WCHAR os_name[33];
    WCHAR host_name[33];
    WCHAR user_name[33];
};
struct ZE_INSTANCE_STATS {
    LONG values[9]; // pid, reads, writes, operations, locks, partial shapes,
                    // buffers, shapes buffered, kilobytes buffered
};
struct ZE_INSTANCE_STATUS {
    ZE_RELEASEW release;
    LONG connections;
    LONG system_mode;
};

// The narrow forms: texts as char arrays.
struct ZE_INSTANCE_USERA {
    LONG pid;
    LONG start_time;
    LONG xdr_needed;
    CHAR os_name[33];
    CHAR host_name[33];
    CHAR user_name[33];
};
struct ZE_INSTANCE_STATUSA {
    ZE_RELEASE release;
    LONG connections;
    LONG system_mode;
};

// The parameter a server or the client check refused.
enum { ZE_SERVERCONFIG_NAME_LEN = 32, ZE_SERVERCONFIG_VALUE_LEN = 512 };
struct ZE_SERVERCONFIG_ERRORW {
    WCHAR name[ZE_SERVERCONFIG_NAME_LEN];
    WCHAR text_value[ZE_SERVERCONFIG_VALUE_LEN];
    LONG numeric_value;
};
struct ZE_SERVERCONFIG_ERROR {
    CHAR name[ZE_SERVERCONFIG_NAME_LEN];
    CHAR text_value[ZE_SERVERCONFIG_VALUE_LEN];
    LONG numeric_value;
};

typedef struct ZE_SERVERCONFIG_ERRORW ZE_SVRCONFIG_FAULT;
typedef struct ZE_SERVERCONFIG_ERROR ZE_SVRCONFIG_FAULTA;

// The kinds of layer locks.
enum {
    ZE_INSTANCE_LAYER_READ_LOCK = 0,
    ZE_INSTANCE_LAYER_WRITE_LOCK = 1,
    ZE_INSTANCE_AREA_READ_LOCK = 2,
    ZE_INSTANCE_AREA_WRITE_LOCK = 3,
    ZE_INSTANCE_AUTO_LOCK = 4,
};
// The instance's system modes, and the control options.
enum {
    ZE_INSTANCE_ACCEPTING = 1,
    ZE_INSTANCE_BLOCKING = 2,
    ZE_INSTANCE_CONTROL_SHUTDOWN = 1,
    ZE_INSTANCE_CONTROL_PAUSE = 2,
    ZE_INSTANCE_CONTROL_RESUME = 3,
    ZE_INSTANCE_CONTROL_KILL = 4,
    ZE_INSTANCE_CONTROL_KILL_ALL = 5,
    ZE_INSTANCE_CONTROL_START = 6,
};

// The entries, from their list.
#include "zel_declare_begin.h"

#include "zelinstance_entries.h"

#include "zel_declare_end.h"

#endif
