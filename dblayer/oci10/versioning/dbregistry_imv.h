// The multiversion view of a multiversioned registered table: a view in the
// table owner's schema, named by the registration's view name, that shows
// the table as the session's current state sees it, with the INSTEAD OF
// triggers that make plain INSERT, UPDATE and DELETE on it versioned edits
// (sql_gen_imv.h).
#pragma once

struct _DB_ConnectionRecord;
struct _ZE_Registration;

// Creates the view and its insert, delete and update triggers, in that
// order, over the columns of the table's adds table. -178 for a table that
// is not multiversioned (nothing made); a trigger that cannot be made drops
// the view again. 0, or the failure (-37 a table missing, -25 no privilege,
// -51 another DBMS error, recorded; -12).
int DB_registered_table_create_imv_view(_DB_ConnectionRecord* conn,
                                        const _ZE_Registration* registration);
// Drops the view (and with it its triggers). -178 for a table that is not
// multiversioned; else 0 or the failure as above.
int DB_registered_table_delete_imv_view(_DB_ConnectionRecord* conn,
                                        const _ZE_Registration* registration);
