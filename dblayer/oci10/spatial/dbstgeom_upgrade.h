// The ST_GEOMETRY metadata of an installation made by an earlier release
// brought to the current form: the geom_id column of the geometry columns
// table, numbered from the index rows and the type's id sequence; and the
// engine layers of a type too old to keep detached before it is removed.
// Internal to the layer, with the entry point of the database-layer
// interface.
#pragma once

struct _DB_ConnectionRecord;

// Makes sure the geometry columns table of the ST_GEOMETRY owner has its
// geom_id column: 0 when it has one (or after adding it), else the failure
// (-51 with the DBMS error recorded, or the code of the failing step).
int DB_stgeom_check_metadata(_DB_ConnectionRecord* conn);

// The geom_id upgrade itself: the column added, each indexed column given
// its index id, the name triggers and the id sequence made again, the other
// rows numbered from the sequence, the column made NOT NULL (committed).
// 0 or the code of the first failing step.
int S_add_geom_id(_DB_ConnectionRecord* conn);

// Before an installation of a type too old to upgrade is removed: every
// engine layer of the ST_GEOMETRY kind is reported on standard output, its
// shape indexes dropped and its layer mask marked (0x40), and no engine
// spatial reference points at an ST_GEOMETRY one any more. 0, or -51 when
// the layer query fails (the DBMS error recorded).
int db_stgeom_list_old_tables(_DB_ConnectionRecord* conn);

// The type declarations of an earlier release brought to the current
// methods, with set-up bit 0x04 only: the two statistics checks, the
// second only after the first succeeded. 0, or the failure of a check's
// dictionary test (the set-up returns it before loading anything).
int db_stgeom_upgrade_type_specs(_DB_ConnectionRecord* conn);
// After the types and packages are made again: the index type's operators
// and methods, the statistics associations, then the operators. Always 0.
int db_stgeom_upgrade_misc(_DB_ConnectionRecord* conn);
// Each tests the dictionary first and runs its statements (their failures
// ignored) only for the old state; the operator upgrade makes ST_Transform
// when it is missing and redefines ST_X, ST_Y, ST_Z and ST_M always. 0, the
// failure of the test query's prepare, or -51 when its define fails.
int S_check_st_domain_stats1(_DB_ConnectionRecord* conn);
int S_check_st_domain_stats2(_DB_ConnectionRecord* conn);
int S_upgrade_operators(_DB_ConnectionRecord* conn);
