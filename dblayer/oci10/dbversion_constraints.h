// The versioning referential constraints as an instance open reads them:
// whether the state constraint STATES_FK is in force, and the instance's
// flag procedure ZEL_FLAG_DELTA_RI_ENABLED, which says whether the adds and
// deletes tables of newly versioned tables get their own state constraints.
#pragma once

#include <cstdint>

#include "dboci.h"
#include "zeltypes.h"

struct _DB_ConnectionRecord;

// Outcomes inside the family (callers of DB_instance_open never see them).
enum {
    DB_VC_CONSTRAINT_MISSING = -5551,  // the constraint does not exist
    DB_VC_CONSTRAINT_DISABLED = -5552, // it exists, disabled or not validated
    DB_VC_NOT_VALIDATED = -5553,       // rows refer to missing parent keys
    DB_VC_NO_FLAG_PROCEDURE = -5554    // the flag procedure does not exist
};

enum { DB_VC_NAME_UNITS = 31 };

// One per call of the family, zero-filled at its start. The existence query
// is prepared on the first existence test and executed again with new binds
// for every later one; db_version_constraints_free frees it.
struct DB_VersionConstraints {
    _DB_ConnectionRecord* conn;
    int32_t exists_prepared;
    DB_SDA_DEF exists_sda;
    WCHAR status[10];    // 20 bytes
    WCHAR validated[14]; // 28 bytes
    // The three binds: names of up to 30 characters (60 bytes), each with
    // room for its ending zero.
    WCHAR owner[DB_VC_NAME_UNITS];
    WCHAR table[DB_VC_NAME_UNITS];
    WCHAR constraint[DB_VC_NAME_UNITS];
};

// The existence test of a constraint: 0 (enabled and validated), -5551,
// -5552, the prepare's code, or -51 with the DBMS error on the connection
// (the statement is then freed).
int S_constraint_exists(DB_VersionConstraints* context, const WCHAR* owner, const WCHAR* table,
                        const WCHAR* constraint);
// STATES_FK on the instance owner's STATES.
int S_states_constraint_exist(DB_VersionConstraints* context);
// The flag procedure's value: 0 with *value set, -5554 when the procedure
// does not exist (ORA-6550), or -51 with the DBMS error on the connection.
int S_get_version_constraints_flag(DB_VersionConstraints* context, const WCHAR* procedure,
                                   int32_t* value);
// Whether new adds and deletes tables get their state constraints: 0 with
// *deltas_with_ri 1 when STATES_FK is in force and the flag procedure says
// so (or does not exist), else 0; a failure's code with *deltas_with_ri 0.
int S_create_deltas_with_RI(DB_VersionConstraints* context, int32_t* deltas_with_ri);
// Frees the context's existence statement.
void db_version_constraints_free(DB_VersionConstraints* context);
