// Log files: named sets of feature ids kept by the server for a table or a
// layer, opened under a descriptor (ZE_LOG) to add, delete and count ids,
// combined, copied and sorted by name; described by a log-file description
// (ZE_LOGINFO: name, target table or layer, persistence), and the keyset
// tables of a connection.
#ifndef ZEL_ZEL_LOG_H
#define ZEL_ZEL_LOG_H

#include "zel_conn.h"
#include "zel_errors.h"
#include "zeltypes.h"

// An open log file: the descriptor the server hands out.
typedef LONG ZE_LOG;

// A log-file description (its fields belong to the library).
typedef struct _ZE_LogFile* ZE_LOGINFO;

enum {
    // Units of a log file's name and of its table (owner.table), of its
    // spatial column and of a database or owner name.
    ZE_LOGFILE_NAME_UNITS = 226,
    ZE_LOGFILE_COLUMN_UNITS = 32,
    ZE_LOGFILE_DB_UNITS = 32,
    // Flags of a description.
    ZE_LOG_PERSISTENT = 0x1,
    ZE_LOG_TARGET_TABLE = 0x2,
    ZE_LOG_TARGET_LAYER = 0x4,
    ZE_LOG_DELETE_MODE = 0x8,
    ZE_LOG_TARGET_COLUMN = 0x80,
};

// Combine operations.
enum {
    ZE_LOG_INTERSECTION = 1,
    ZE_LOG_UNION = 2,
    ZE_LOG_DIFFERENCE = 3,
    ZE_LOG_SYMMETRIC_DIFFERENCE = 4,
};

// The entries, from their lists.
#include "zel_declare_begin.h"

#include "zellog_entries.h"

#include "zel_declare_end.h"

#endif
