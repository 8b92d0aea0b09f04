#pragma once

// Taking back edits of chosen rows of a multiversioned table on DB2, the
// rows given by their ids (written into a row-id log file first): what one
// state itself did to them (its adds versions and its deletes entries of
// them), or, per row, the newest change that the state's lineage holds,
// whichever state made it. Adds rows that go take their rasters and XML
// documents along when no other row holds them. Nothing is committed on
// success (the lineage form ends the open transaction with its temporary
// table); a failure rolls back.

#include <cstdint>

#include "zeltypes.h"

struct _DB_ConnectionRecord;
struct ZE_REGINFO;

// The target state sees the rows as the source state sees them: the
// target's own versions go, what it still sees of them is hidden, the
// source's versions are added in the target state; rows the source does
// not see are left alone. The lineages are texts of the state ids (literal
// lists or subqueries); the lineage names are not read. Commits; a failure
// rolls back.
int DB_registered_table_copy_state_rows(_DB_ConnectionRecord* conn, const ZE_REGINFO* reg,
                                        int64_t source_state_id, const WCHAR* source_lineage,
                                        int64_t source_lineage_name, int64_t target_state_id,
                                        const WCHAR* target_lineage, int64_t target_lineage_name,
                                        const LONG* row_ids, LONG count);
int DB_registered_table_restore_rows(_DB_ConnectionRecord* conn, const ZE_REGINFO* reg,
                                     int64_t state_id, const LONG* row_ids, LONG count);
int DB_registered_table_restore_rows_from_lineage_by_rowid(_DB_ConnectionRecord* conn,
                                                           const ZE_REGINFO* reg, int64_t state_id,
                                                           int64_t lineage_name,
                                                           const LONG* row_ids, LONG count);
