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
typedef struct ZE_INSTANCE_CONFIGW ZE_INSTANCE_CONFIGW;
typedef struct ZE_INSTANCE_CONFIG ZE_INSTANCE_CONFIG;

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

// The listener's configuration of an instance (UTF-16 texts; the narrow form
// holds 512-byte texts).
enum { ZE_INSTANCE_CONFIG_PATH_LEN = 512 };
struct ZE_INSTANCE_CONFIGW {
    LONG max_connections;                         // 0
    LONG max_locks;                               // 4
    LONG reserved8[3];                            // 8, 12, 16
    LONG child_timeout;                           // 20
    LONG min_net_block_size;                      // 24
    LONG max_net_block_size;                      // 28
    LONG min_net_obj_count;                       // 32
    LONG max_mem_dissolve;                        // 36
    LONG max_blob_size;                           // 40
    LONG max_mem_blob;                            // 44
    LONG auto_commit_freq;                        // 48
    LONG max_init_feats;                          // 52
    LONG max_distinct;                            // 56
    LONG max_streams;                             // 60
    LONG reserved64;                              // 64
    LONG max_layers;                              // 68
    LONG max_registrations;                       // 72
    LONG reserved76;                              // 76
    LONG shape_point_buf_size;                    // 80
    LONG attribute_buf_size;                      // 84
    LONG blob_buf_size;                           // 88
    LONG reserved92;                              // 92
    LONG max_array_size;                          // 96
    LONG max_array_bytes;                         // 100
    LONG max_time_diff;                           // 104
    WCHAR home_path[ZE_INSTANCE_CONFIG_PATH_LEN]; // 108
    WCHAR log_path[ZE_INSTANCE_CONFIG_PATH_LEN];  // 1132
    WCHAR tmp_path[ZE_INSTANCE_CONFIG_PATH_LEN];  // 2156
    LONG dbms_id;                                 // 3180
    LONG reserved3184;                            // 3184
    LONG client_count;                            // 3188
    LONG state_caching;                           // 3192
    LONG tcp_keepalive;                           // 3196
    LONG instance_read_only;                      // 3200
    LONG default_precision;                       // 3204
    LONG state_autolocking;                       // 3208
};
struct ZE_INSTANCE_CONFIG {
    LONG longs[27];
    CHAR home_path[ZE_INSTANCE_CONFIG_PATH_LEN];
    CHAR log_path[ZE_INSTANCE_CONFIG_PATH_LEN];
    CHAR tmp_path[ZE_INSTANCE_CONFIG_PATH_LEN];
    LONG dbms_id;
    LONG reserved3184;
    LONG client_count;
    LONG state_caching;
    LONG tcp_keepalive;
    LONG instance_read_only;
    LONG default_precision;
    LONG state_autolocking;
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
#include "zelinstance_road_entries.h"

#include "zel_declare_end.h"

#endif
