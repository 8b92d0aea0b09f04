#pragma once

// The version constraints of a DB2 instance: the foreign keys from
// STATES.PARENT_STATE_ID, STATE_LINEAGES.LINEAGE_ID, MVTABLES_MODIFIED.STATE_ID
// and VERSIONS.STATE_ID to STATES.STATE_ID, made, enabled (repairing the
// rows that break them where that is safe) and disabled. The catalogue
// queries run on the second connection, which they commit or roll back.

#include <cstdint>

#include "dbcli.h"
#include "zeltypes.h"

struct _DB_ConnectionRecord;
struct ZES_DBTUNE_SYSCONFIG;

enum {
    DB_CONSTRAINT_MISSING = -5551,      // no such constraint
    DB_CONSTRAINT_NOT_ENFORCED = -5552, // it exists but is not enforced
    DB_CONSTRAINT_VIOLATED = -5553      // rows break it: the database refused it
};

// The state of one command: the catalogue statement, prepared once.
struct DB_ConstraintContext {
    _DB_ConnectionRecord* conn;
    int32_t prepared;
    DB_CLI_DEF stmt;
    WCHAR schema[33];
    WCHAR table[161];
    WCHAR name[161];
    WCHAR enforced[2];
    WCHAR check_existing[2];
    db2cli::SQLLEN enforced_ind, check_ind;
};

// The names of the tables, columns, index and constraints.
void S_version_constraints_init_utf16(void);
extern const WCHAR* g_vc_states;
extern const WCHAR* g_vc_state_lineages;
extern const WCHAR* g_vc_mvtables_modified;
extern const WCHAR* g_vc_versions;

int DB_instance_enforce_version_constraints(_DB_ConnectionRecord* conn,
                                            const ZES_DBTUNE_SYSCONFIG* storage, int instance_only);
int DB_instance_disable_version_constraints(_DB_ConnectionRecord* conn);

// 0 when the user may alter the instance schema, -25 when not, -51.
int S_check_constraint_privileges(_DB_ConnectionRecord* conn);
int S_constraint_exists(DB_ConstraintContext* ctx, const WCHAR* owner, const WCHAR* table,
                        const WCHAR* constraint);
int S_constraint_enable(DB_ConstraintContext* ctx, const WCHAR* owner, const WCHAR* table,
                        const WCHAR* constraint);
int S_constraint_disable(DB_ConstraintContext* ctx, const WCHAR* owner, const WCHAR* table,
                         const WCHAR* constraint);
int S_constraint_create(DB_ConstraintContext* ctx, const WCHAR* owner, const WCHAR* table,
                        const WCHAR* column, const WCHAR* ref_owner, const WCHAR* ref_table,
                        const WCHAR* ref_column, const WCHAR* constraint, int cascade);
// 0 present, -64 absent, -51.
int S_index_exists(_DB_ConnectionRecord* conn, const WCHAR* table, const WCHAR* column,
                   const WCHAR* index);
// Runs one statement; the outcomes that leave nothing to do count as
// success. 0 or -51.
int S_execute_sql(_DB_ConnectionRecord* conn, const WCHAR* sql, int commit_mode,
                  const char* failure_text, int32_t* rows_out);
