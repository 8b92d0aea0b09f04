// Registrations: the description of a table's registration with the
// engine (a ZE_REGINFO record the caller creates, fills or reads and frees;
// client memory only) and the calls that create, alter, delete and read
// registrations on the server. Every accessor answers ZE_NOT_STARTED (-5)
// while no connection is open in the process, and -189 for a record that
// is not live.
#ifndef ZEL_ZEL_REGISTRATION_H
#define ZEL_ZEL_REGISTRATION_H

#include "zel_conn.h"
#include "zel_errors.h"
#include "zeltypes.h"

// A registration description (its fields belong to the library).
typedef struct ZE_REGINFO ZE_REGINFO;

// Row-id column types of a description.
enum {
    ZE_REGINFO_ROWID_BY_ENGINE = 1,
    ZE_REGINFO_ROWID_BY_USER = 2,
    ZE_REGINFO_ROWID_NONE = 3,
};

// The entries, from their lists.
#include "zel_declare_begin.h"

#include "zelregistration_entries.h"

#include "zel_declare_end.h"

#endif
