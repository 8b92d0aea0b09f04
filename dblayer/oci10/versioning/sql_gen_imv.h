// The statements that make a multiversioned table's multiversion view: the
// view, which shows the table as the session's current state sees it (the
// base rows no delete of the state's lineage names, and the adds rows of the
// lineage that no delete of the lineage names), and its three INSTEAD OF
// triggers, which turn INSERT, UPDATE and DELETE on the view into versioned
// edits (rows into the adds table A<n> and the deletes table D<n>, the table
// flagged as modified in the state). The session's state, the writability
// check and the modified flag come from the instance owner's package
// version_util, new row ids from version_user_ddl.
//
// Texts are built line by line (a line ends with a line feed only when
// ZELPRETTYSQL is set). Buffer rules of every builder: a capacity above 0 is
// the byte size of the caller's buffer *text, emptied first (0x7fffffff
// leaves the size unchecked); a capacity of 0 or less builds a new text in
// *text, which the caller frees with free(). 0, or the builder's -250 (the
// caller's buffer is too small) or -12, with the text incomplete.
#pragma once

#include <cstdint>

#include "zel_schema.h"
#include "zeltypes.h"

struct _DB_ConnectionRecord;
struct _ZE_LayerRecord;
struct ZE_REGINFO;
struct SQLStringBuilder;

enum {
    DB_IMV_INSERT_TRIGGER = 0,
    DB_IMV_DELETE_TRIGGER = 1,
    DB_IMV_UPDATE_TRIGGER = 2,
    DB_IMV_UNCHECKED_CAPACITY = 0x7fffffff
};

// "CREATE OR REPLACE VIEW owner.view AS ..." over the columns of the adds
// table, in the order the database describes them.
int db_make_imv_view_create_statement(_DB_ConnectionRecord* conn, const ZE_REGINFO* registration,
                                      const ZE_COLUMN_DEFW* columns, int32_t column_count,
                                      int32_t capacity, WCHAR** text);

// "CREATE OR REPLACE TRIGGER owner.V<n>_INSERT (_DELETE, _UPDATE) INSTEAD OF
// ..." of kind DB_IMV_INSERT_TRIGGER, _DELETE_ or _UPDATE_; the layer (may
// be null) brings the spatial checks and the clean-up of orphaned shapes
// when its shapes are kept in the engine's own tables. Another kind writes
// nothing and returns 0.
int db_make_imv_trigger_create_statement(_DB_ConnectionRecord* conn, const ZE_REGINFO* registration,
                                         const _ZE_LayerRecord* layer,
                                         const ZE_COLUMN_DEFW* columns, int32_t column_count,
                                         int32_t kind, int32_t capacity, WCHAR** text);

// The VALUES list of the insert trigger (kind DB_IMV_INSERT_TRIGGER) or of
// the update trigger's new row version (DB_IMV_UPDATE_TRIGGER): one entry
// per column, separated by ",".
int S_add_insert_value_list(_DB_ConnectionRecord* conn, const ZE_REGINFO* registration,
                            const ZE_COLUMN_DEFW* columns, int32_t column_count, int32_t kind,
                            SQLStringBuilder* sql);
// The SET list of the update trigger: every column but the row-id column and
// ZEL_STATE_ID, as "column = :new.column", separated by ",".
int S_add_update_set_list(_DB_ConnectionRecord* conn, const ZE_REGINFO* registration,
                          const ZE_COLUMN_DEFW* columns, int32_t column_count,
                          SQLStringBuilder* sql);
