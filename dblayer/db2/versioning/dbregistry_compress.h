#pragma once

// Compressing the state tree of a multiversioned table on DB2: a run of
// states of one lineage folded into its high state (a trim), or, when the
// run starts at the base state, into the business table itself (the state
// base). P is the high state's lineage above the low state (the high state
// included), Q the states the trim removes; both fit inside the
// parentheses of an IN condition, and in the state base Q may be a
// subquery (it begins with SELECT). Rasters and XML documents that only
// removed rows held go afterwards.

#include <cstdint>

#include "zeltypes.h"

struct _DB_ConnectionRecord;
struct _DB_ListSubquery;
struct ZE_REGINFO;

// The low state (0) is not read. Commits; a failure rolls back.
int DB_registered_table_make_state_base(_DB_ConnectionRecord* conn, const ZE_REGINFO* reg,
                                        int64_t high_state, int64_t low_state, const WCHAR* lineage,
                                        const WCHAR* trimmed);
// Saves what the state sees into the business table: list, the state's
// lineage as a text inside "IN (...)", names the delta rows that go; marks
// of other states that named a saved version name its base row, and the
// versions outside the lineage that would see a saved row twice get the
// marks that hide the older copy. The lineage name and the two subquery
// records are not read. Nothing is committed here but the repair's marks;
// a failure rolls back.
int DB_registered_table_save_to_base(_DB_ConnectionRecord* conn, const ZE_REGINFO* reg,
                                     int64_t state_id, int64_t lineage_name,
                                     const _DB_ListSubquery* q1, const WCHAR* list,
                                     const _DB_ListSubquery* q3);
// The low state and the four subquery records are not read. Retried up to
// five times, two seconds apart, while DB2 answers a deadlock (40001).
int DB_registered_table_trim_states(_DB_ConnectionRecord* conn, const ZE_REGINFO* reg,
                                    int64_t high_state, int64_t low_state, const WCHAR* lineage,
                                    const WCHAR* trimmed, const _DB_ListSubquery* s1,
                                    const _DB_ListSubquery* s2, const _DB_ListSubquery* s3,
                                    const _DB_ListSubquery* s4);
