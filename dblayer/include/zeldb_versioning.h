#pragma once

// The database layer's interface to the per-connection server: versioning and the registry:
// registrations, states, versions, lineages and archives. Both layers implement every function
// declared here with this signature.

#include "zeldb_codes.h"
#include "zeldb_records.h"

// ---- dbarchive -----------------------------------------------------------

// The text of predefined query `kind` on the registration (for kind 3 the
// history table's, with the archive description naming the archiving
// table) in a new growable buffer *text that the caller frees, whatever
// the result; the stream (when given) records the kind. -210 and a null
// text for an unknown kind; -437 for kind 3 without a tagged description;
// the registration look-up's error.
int DB_registered_table_make_predefined_query(_DB_ConnectionRecord* conn, _DB_StreamRecord* stream,
                                              const ZE_REGINFO* registration,
                                              const _ZE_ArchiveInfo* archive, int32_t kind,
                                              WCHAR** text);
// Deletes the archive definition of the archiving table.
int DB_archive_delete(_DB_ConnectionRecord* conn, int32_t archiving_regid);
// Creates the history table of the registration: its table's columns (10-
// digit integers widened to 38 digits, the row-id column NOT NULL), then the
// from-date and to-date columns (NOT NULL dates), with the table's grants,
// indexes (not the row-id index; each non-unique, named by the "_h" rule)
// and check constraints (the XML and raster columns' own indexes are made
// with those columns; a LONG RAW column takes NULLs in the history, which
// fills it row by row). -162 a registration of another database, -322 bad
// names; a failure after the table exists drops it again.
int DB_archive_create_history(_DB_ConnectionRecord* conn, const ZE_REGINFO* reg,
                              const WCHAR* history_table, const WCHAR* from_column,
                              const WCHAR* to_column);
// Fills the history table from the state: every row of the business table
// in that state with the given columns, the archiving time as its from date
// (the description's start time when set and not in the future, else the
// database's time), the far future as its to date and a history row id
// from R<m> (restarted at 1); then the indexes R<m>_ZEL_TODATE (unique: one
// current version per row) and H<m>_ZEL_ROWID_IDX, and the archive
// definition. A history registration with a layer gets the features of the
// state's rows in its layer first, and one with XML or raster columns the
// documents and rasters of those rows in its own columns; LONG RAW values
// are written row by row. -437 an untagged description, -172 no such
// state, -51.
int DB_archive_init_history(_DB_ConnectionRecord* conn, int32_t column_count,
                            const ZE_COLUMN_DEFW* columns, const ZE_REGINFO* reg,
                            const ZE_REGINFO* history_reg, const _ZE_ArchiveInfo* info,
                            int64_t state_id);
// Archives the changes of the states of the list into the archive's
// history table (the server's archive look-up names it): the current
// version of every row that the states changed or deleted is closed at the
// archiving time, and the rows' versions the states left are added, current
// from then on. The list is three copies of the states' subquery (bind
// suffixes '1', '2', '3') with their values; a history layer gets the
// features of the new versions, history XML and raster columns their
// documents and rasters; LONG RAW values are written row by row. The
// look-ups' errors, -51.
int DB_registered_table_archive_table(_DB_ConnectionRecord* conn, const ZE_REGINFO* reg,
                                      LONG archive_time, const _DB_ListSubquery* list_subquery);

// ---- dbmvmod -------------------------------------------------------------

// The tables modified in the record's state.
int DB_state_get_modified_mvtables(_DB_ConnectionRecord* conn, const ZE_STATEINFO* state,
                                   ZES_BITMAP* bitmap);
// The tables modified in a list of states: a list subquery when given (its
// text with the binds :lineage_name, :state_id and :start_id, and their
// values), else a text holding "SELECT" (a subquery placed as it is), else
// decimal state ids separated by commas; -1 when neither is given. The
// second argument is not read.
int DB_state_list_get_modified_mvtables(_DB_ConnectionRecord* conn, const WCHAR* unused,
                                        const WCHAR* state_list, const _DB_ListSubquery* subquery,
                                        ZES_BITMAP* bitmap);
// 0: the rows stay (the package removes them with the states).
int DB_state_unflag_modified_mvtables(_DB_ConnectionRecord* conn, const ZE_STATEINFO* state);
int DB_state_list_unflag_modified_mvtables(_DB_ConnectionRecord* conn, const WCHAR* unused,
                                           const WCHAR* state_list);

// ---- dbregistry_dependents -----------------------------------------------

// The existing side tables of the registration's table (table: the name the
// client gave), each name without its owner in its own allocation, the list
// grown by one entry at a time; count 0 and a null list when there are none.
// 0, -12 (nothing allocated is left), or the layer lookup's code. Free with
// DB_registration_free_dependent_tables.
int DB_registration_get_dependent_tables(_DB_ConnectionRecord* conn, const ZE_REGINFO* registration,
                                         const WCHAR* table, WCHAR*** names, LONG* count);
void DB_registration_free_dependent_tables(WCHAR** names, LONG count);

// ---- dbregistry_imv ------------------------------------------------------

// Creates the view and its insert, delete and update triggers, in that
// order, over the columns of the table's adds table. -178 for a table that
// is not multiversioned (nothing made); a trigger that cannot be made drops
// the view again. 0, or the failure (-37 a table missing, -25 no privilege,
// -51 another DBMS error, recorded; -12).
int DB_registered_table_create_imv_view(_DB_ConnectionRecord* conn, const ZE_REGINFO* registration);
// Drops the view (and with it its triggers). -178 for a table that is not
// multiversioned; else 0 or the failure as above.
int DB_registered_table_delete_imv_view(_DB_ConnectionRecord* conn, const ZE_REGINFO* registration);

// ---- dbregistry_io -------------------------------------------------------

// Fills the privileges of every record whose privileges are -1.
int DB_registration_list_get_permissions(_DB_ConnectionRecord* conn, ZE_REGINFO* regs,
                                         int32_t count);
// Checks that the table (and a user-maintained row-id column) can be
// registered; sets 0x80 for a view. -37, -38, -53, -420.
int DB_registration_verify_table(_DB_ConnectionRecord* conn, ZE_REGINFO* reg);
int DB_sp_registry_def_insert(_DB_ConnectionRecord* conn, const ZE_REGINFO* reg);
int DB_sp_registry_def_update(_DB_ConnectionRecord* conn, const ZE_REGINFO* reg);
int DB_sp_registry_def_delete(_DB_ConnectionRecord* conn, LONG registration_id);
int DB_sp_registry_def_change_table_name(_DB_ConnectionRecord* conn, LONG registration_id,
                                         const WCHAR* new_table_name);
// The table's rows in the table's column order: *columns a new array
// (free() it) of *count records tagged "CoL". -220 without rows.
int DB_registered_columns_get_list(_DB_ConnectionRecord* conn, const WCHAR* table,
                                   REGISTERED_COLUMN** columns, SHORT* count);
// Writes the rows of a newly registered table from its description; the
// engine types of the given definitions (may be null) win.
int DB_registered_column_metadata_create(_DB_ConnectionRecord* conn, const ZE_REGINFO* reg,
                                         const ZE_COLUMN_DEFW* defs, int32_t count);
// Brings the rows in line with the table (wins: a definition whose engine
// type is to win, or null).
int DB_registered_column_metadata_update(_DB_ConnectionRecord* conn, const ZE_REGINFO* reg,
                                         const ZE_COLUMN_DEFW* wins);
// Checks and applies a change of one column's engine type or NULL rule:
// -38 for a column not registered, -53 for a change the column's type and
// size do not allow.
int DB_registered_column_metadata_alter(_DB_ConnectionRecord* conn, const ZE_REGINFO* reg,
                                        const REGISTERED_COLUMN* changed);
// Adds a column to the registered table and to its adds table (dropped
// again when that fails); drops one from both.
int DB_registered_table_add_column(_DB_ConnectionRecord* conn, const ZE_REGINFO* reg,
                                   const ZE_COLUMN_DEFW* def);
int DB_registered_table_drop_column(_DB_ConnectionRecord* conn, const ZE_REGINFO* reg,
                                    const WCHAR* column);

// ---- dbregistry_mv -------------------------------------------------------

// enable nonzero: creates A<n> and D<n> with their keys, indexes, grants and
// statistics (a failure leaves neither behind); zero: drops them and
// restores the objects of a single-version table.
int DB_registered_table_multiversion(_DB_ConnectionRecord* conn, const ZE_REGINFO* reg, int enable);
// Makes the row-id column an engine-maintained row id: added when missing,
// renumbered from minimum_id when it holds duplicates, NULLs or ids below
// 1, made NOT NULL and given its unique index R<n>_zel_rowid_uk. -53 for a
// column that cannot hold row ids, -63 when the index name is taken.
int DB_registered_table_add_rowid_column(_DB_ConnectionRecord* conn, const ZE_REGINFO* reg);
// Truncates A<n> and D<n> of a multiversioned table (the adds-table failure
// wins); an archived table's open history rows are closed at the time of
// the truncation.
int DB_registered_table_truncate(_DB_ConnectionRecord* conn, const ZE_REGINFO* reg);
// Privileges (2 SELECT, 4 UPDATE, 8 INSERT, 16 DELETE) granted on a
// registered table and its companions: its layer, raster column and XML
// columns' tables, the business table itself when it has none of them, the
// adds and deletes tables of a multiversioned table (a write privilege
// bringing every write privilege and SELECT there), and its row-id table
// for UPDATE or INSERT. 0 or the first failure.
int DB_registered_table_grant_access(_DB_ConnectionRecord* conn, const ZE_REGINFO* reg,
                                     int privileges, int with_grant_option, const WCHAR* user);
// The same privileges revoked, what the grantee keeps deciding what goes
// from the side tables. 0 or the first failure.
int DB_registered_table_revoke_access(_DB_ConnectionRecord* conn, const ZE_REGINFO* reg,
                                      int privileges, const WCHAR* user);
// Removes the rows of one state, or of a comma-separated list of decimal
// state ids, from A<n> and D<n> (D<n> rows recorded in a listed state and
// those that delete a version of a listed state); the shapes only those rows
// used are deleted afterwards.
int DB_registered_table_remove_state(_DB_ConnectionRecord* conn, const ZE_REGINFO* reg,
                                     int64_t state_id);
int DB_registered_table_remove_state_list(_DB_ConnectionRecord* conn, const ZE_REGINFO* reg,
                                          const WCHAR* states);
// Records a delete mark in D<n>: the row's version written in version_state
// (0 for the base table) deleted in deleting_state. The statement stays in
// the connection's generic cache under (registration id, 9).
int DB_registered_table_insert_delete_row(_DB_ConnectionRecord* conn, const ZE_REGINFO* reg,
                                          LONG row_id, int64_t version_state,
                                          int64_t deleting_state);
// Removes the row's version of the state from A<n> and the shape that only
// it used (shape_id -1: none). XML and raster ids name what the version
// held (null / 0: nothing).
int DB_registered_table_delete_adds_row(_DB_ConnectionRecord* conn, _DB_StreamRecord* stream,
                                        const ZE_REGINFO* reg, LONG layer_id, LONG row_id,
                                        int64_t state_id, LONG shape_id, const LONG* xml_ids,
                                        LONG raster_id);
// Flags the table as modified in the state (MVTABLES_MODIFIED, through
// version_util.flag_mvtable_modified, whose block stays prepared on the
// connection); a null state releases that statement and returns 0.
int DB_registered_table_mark_modified(_DB_ConnectionRecord* conn, const ZE_REGINFO* reg,
                                      const ZE_STATEINFO* state);
// *has_rows 1 when A<n> or D<n> holds a row (0 for a table that is not
// multiversioned, or whose delta tables are missing).
int DB_registered_table_has_delta_rows(_DB_ConnectionRecord* conn, const ZE_REGINFO* reg,
                                       int* has_rows);

// ---- dbregistry_rowstate -------------------------------------------------

// The state that wrote the version of the row that the state of the two
// lineage subqueries (tags '1' and '2') sees: 0 for a base row. *shape_id
// is the version's shape id for a table with a layer (-1 when null or
// without a layer); *xml_ids stays null and *raster_id 0, since this layer
// keeps no XML or raster columns. -22 when the state sees no version.
int DB_registered_table_get_row_state(_DB_ConnectionRecord* conn, _DB_StreamRecord* stream,
                                      const ZE_REGINFO* reg, int64_t state_id, const WCHAR* lineage,
                                      const _DB_ListSubquery* lineage1,
                                      const _DB_ListSubquery* lineage2, LONG row_id,
                                      int64_t* version_state, LONG* shape_id, LONG** xml_ids,
                                      LONG* raster_id);
// Copies the changes of a branch into the new state: its adds versions not
// deleted within the branch, then delete marks made in the new state for
// the rows the branch deleted that the parent sees. The lists are texts
// that may follow "IN (": source (the branch's states), target (the new
// state's lineage) and parent (the parent's lineage). branch_states is not
// read. Commits when both statements succeed.
int DB_registered_table_copy_changes(_DB_ConnectionRecord* conn, const ZE_REGINFO* reg,
                                     int64_t new_state_id, const WCHAR* branch_states,
                                     const WCHAR* target_lineage, const WCHAR* source_list,
                                     const WCHAR* parent_lineage);
// Copies the rows as the source state sees them into the target state
// (the lineages are subquery texts of the state ids, their names the
// lineage names): a requested row that exists in the source state then
// looks in the target state as it does in the source; one that does not
// is left alone.
int DB_registered_table_copy_state_rows(_DB_ConnectionRecord* conn, const ZE_REGINFO* reg,
                                        int64_t source_state_id, const WCHAR* source_lineage,
                                        int64_t source_lineage_name, int64_t target_state_id,
                                        const WCHAR* target_lineage, int64_t target_lineage_name,
                                        const LONG* row_ids, LONG count);
// Undoes the state's own edits of the rows: its adds versions and delete
// marks of them are removed, so that the rows look as in the parent.
int DB_registered_table_restore_rows(_DB_ConnectionRecord* conn, const ZE_REGINFO* reg,
                                     int64_t state_id, const LONG* row_ids, LONG count);
// Removes the newest edit of each row within the state's lineage (its adds
// version and its delete mark of the highest state), so that the row shows
// its previous version. Ends the connection's open transaction.
int DB_registered_table_restore_rows_from_lineage_by_rowid(_DB_ConnectionRecord* conn,
                                                           const ZE_REGINFO* reg, int64_t state_id,
                                                           int64_t lineage_name,
                                                           const LONG* row_ids, LONG count);

// ---- dbstate_def ---------------------------------------------------------

// A state under the last state of the record's lineage (the base state when
// it is empty), closed when the record's closing time is not 0: its id,
// lineage name and creation time (seconds, local time).
int DB_sp_states_def_insert(_DB_ConnectionRecord* conn, const ZE_STATEINFO* state,
                            ZE_INT64* new_state_id, ZE_INT64* new_lineage_name,
                            LONG* creation_time);
// Deletes the listed states (with their lineage rows and modified-table
// rows); refused for the base state, a state with children outside the list,
// a state a version uses or one another connection locks.
int DB_sp_states_def_delete(_DB_ConnectionRecord* conn, const ZE_INT64* state_ids, LONG count);
// Closes the record's state when its closing time is not 0, else opens it;
// the time the database reports.
int DB_sp_states_def_update(_DB_ConnectionRecord* conn, const ZE_STATEINFO* state, LONG* time);
// Removes the listed states (the low state and those between it and the high
// state) from the high state's lineage; the high state hangs from the low
// state's parent afterwards.
int DB_sp_states_def_trim_lineage(_DB_ConnectionRecord* conn, const ZE_INT64* state_ids, LONG count,
                                  ZE_INT64 high_state_id, ZE_INT64 low_state_id);
// A new open state to edit in under the last state of the record's lineage
// (closed first when it is open), as DB_sp_states_def_insert; on success the
// connection's user transaction has ended.
int DB_sp_states_new_edit(_DB_ConnectionRecord* conn, const ZE_STATEINFO* state,
                          ZE_INT64* new_state_id, ZE_INT64* new_lineage_name, LONG* creation_time);
// 0 when the states of the end state's lineage from the start state to the
// end state may be deleted, else the refusal.
int DB_state_range_delete_ok(_DB_ConnectionRecord* conn, ZE_INT64 start_id, ZE_INT64 end_id);
// A version of the session's user named as the record: a taken name is made
// unique when unique_name is set (else refused with -177); the name it got
// goes into name_out (64 units with the terminator).
int DB_sp_versions_def_insert(_DB_ConnectionRecord* conn, const ZE_VERSIONINFO* version,
                              LONG unique_name, WCHAR* name_out, LONG in_transaction);
// The record's access status and description.
int DB_sp_versions_def_update(_DB_ConnectionRecord* conn, const ZE_VERSIONINFO* version);
// Moves the version from the record's state id to the new state.
int DB_sp_versions_def_change_state(_DB_ConnectionRecord* conn, const ZE_VERSIONINFO* version,
                                    ZE_INT64 new_state_id, LONG in_transaction);
int DB_sp_versions_def_delete(_DB_ConnectionRecord* conn, const WCHAR* owner, const WCHAR* name);
int DB_sp_versions_def_rename(_DB_ConnectionRecord* conn, const WCHAR* owner, const WCHAR* old_name,
                              const WCHAR* new_name);
// After a save to base: the listed tables are no longer modified in the
// states of the lineage up to the saved state.
int DB_sp_del_mvtables_mod_base_save(_DB_ConnectionRecord* conn, const LONG* registration_ids,
                                     LONG count, ZE_INT64 high_state_id, ZE_INT64 lineage_name);

// ---- dbstate_maint -------------------------------------------------------

// Folds the changes of the states from the low state up to the high state
// into the high state: the versions the path kept become the high state's,
// its delete marks of older versions are dated at the high state, the
// marks below it name the high state, and nothing of the removed states
// (the trimmed list) is left in the delta tables. s1 and s2 are partial
// lineage subqueries of the high state from the low state (tags '1' and
// '2'); s3 and s4 (tags '3' and '4') name the removed states as a list
// subquery with binds, or are the trimmed list itself without them. The low
// state and the lineage text are not read. Commits when every statement
// succeeded; shapes only removed versions used go afterwards.
int DB_registered_table_trim_states(_DB_ConnectionRecord* conn, const ZE_REGINFO* reg,
                                    int64_t high_state, int64_t low_state, const WCHAR* lineage,
                                    const WCHAR* trimmed, const _DB_ListSubquery* s1,
                                    const _DB_ListSubquery* s2, const _DB_ListSubquery* s3,
                                    const _DB_ListSubquery* s4);
// Makes the high state the base: the business table gets exactly the rows
// the high state sees, the delta rows of the high state and of the trimmed
// states (state 0 and every state the trim removes) go, and the delete
// marks of later states that named versions of the high state's lineage
// name the base. lineage is a subquery text without binds of the high
// state's lineage from state 0; the low state (0) is not read. Commits when
// every statement succeeded; shapes only removed rows used go afterwards.
int DB_registered_table_make_state_base(_DB_ConnectionRecord* conn, const ZE_REGINFO* reg,
                                        int64_t high_state, int64_t low_state, const WCHAR* lineage,
                                        const WCHAR* trimmed);
// Saves what the state sees into the business table and removes the delta
// rows written or deleted in its lineage, without deleting any state. q1
// and q3 are lineage subqueries of the state (tags '1' and '3'), list the
// same states as a text that may follow "IN (" (a layer reads the form it
// needs; the lineage name is not read). The saved rows are not committed here (only a layer's log
// file is, outside a user transaction); a failure rolls back. A version
// outside the lineage that modified the table and would see a saved row
// twice gets the delete marks that hide the older copy.
int DB_registered_table_save_to_base(_DB_ConnectionRecord* conn, const ZE_REGINFO* reg,
                                     int64_t state_id, int64_t lineage_name,
                                     const _DB_ListSubquery* q1, const WCHAR* list,
                                     const _DB_ListSubquery* q3);

// ---- dbstate_read --------------------------------------------------------

// The state with its lineage when with_lineage is non-zero (else the
// record's lineage is null): -172 when there is none.
int DB_state_get_by_id(_DB_ConnectionRecord* conn, int64_t state_id, int32_t with_lineage,
                       ZE_STATEINFO* state);
// *has 1 when a state names it as parent (the base state is its own
// parent), else 0; 0 also when there is no such state.
int DB_state_has_children(_DB_ConnectionRecord* conn, int64_t state_id, int32_t* has);
// *has 1 when a version points at the state, else 0.
int DB_state_has_versions(_DB_ConnectionRecord* conn, int64_t state_id, int32_t* has);
// Replaces the record's lineage (freed) with the one STATE_LINEAGES holds
// for its lineage name up to its id.
int DB_state_lineage_get(_DB_ConnectionRecord* conn, ZE_STATEINFO* state);
// The states of the where clause (null: all) in id order unless the clause
// orders them itself; a state whose lineage is missing is skipped. The
// clause "1 = 1 ORDER BY state_id" with lineages loads the lineage cache.
int DB_state_scan(_DB_ConnectionRecord* conn, int32_t scan_type, const WCHAR* where,
                  int32_t with_lineage, ZE_STATEINFO* state);
// The states of one lineage name with low < id < high, in id order.
int DB_state_range_scan(_DB_ConnectionRecord* conn, int32_t scan_type, int64_t low_id,
                        int64_t high_id, int64_t lineage_name, int32_t with_lineage,
                        ZE_STATEINFO* state);

// ---- dbstate_select ------------------------------------------------------

int DB_state_lineage_string(_DB_ConnectionRecord* conn, const ZE_STATEINFO* state,
                            DB_StateListWriter writer, int32_t registration_id, WCHAR** text,
                            int32_t use_binds, int32_t difference, int32_t kind);
int DB_state_sublineage_string(_DB_ConnectionRecord* conn, const ZE_STATEINFO* a,
                               const ZE_STATEINFO* b, DB_StateListWriter writer,
                               int32_t registration_id, int64_t* common_ancestor, WCHAR** text,
                               int32_t reserved, int32_t kind);
int DB_state_past_sublineage_string(_DB_ConnectionRecord* conn, const ZE_STATEINFO* a,
                                    const ZE_STATEINFO* b, DB_StateListWriter writer,
                                    int32_t registration_id, int32_t reserved, WCHAR** text);
int DB_state_partial_lineage_string(_DB_ConnectionRecord* conn, const ZE_STATEINFO* state,
                                    int64_t start_id, DB_StateListWriter writer, WCHAR** text);
// A literal list from the writer, or, for a long list of small ids, a
// subquery over a temporary log file of the connection.
int DB_state_list_string(_DB_ConnectionRecord* conn, const int64_t* ids, int32_t count,
                         DB_StateListWriter writer, WCHAR** text);
// Frees a state list text and deletes the connection's temporary log file.
int DB_state_list_string_free(_DB_ConnectionRecord* conn, WCHAR* text);
int DB_state_lineage_subquery(_DB_ConnectionRecord* conn, const ZE_STATEINFO* state,
                              _DB_ListSubquery* subquery);
int DB_state_partial_lineage_subquery(_DB_ConnectionRecord* conn, const ZE_STATEINFO* state,
                                      int64_t start_id, _DB_ListSubquery* subquery);
int DB_state_partial_sublineage_subquery(_DB_ConnectionRecord* conn, const ZE_STATEINFO* state,
                                         int64_t start_id, _DB_ListSubquery* subquery);
int DB_state_list_subquery(_DB_ConnectionRecord* conn, const int64_t* ids, int32_t count,
                           int64_t lineage_name, _DB_ListSubquery* subquery);

// ---- dbvedit -------------------------------------------------------------

// where: the client's clause (null or blank: every row the state sees); its
// " ?" markers name the stream's bind parameters (dbparams.h).
int DB_stream_update_state_init(_DB_StreamRecord* stream, const ZE_REGINFO* reg, int16_t count,
                                const ZE_COLUMN_DEFW* defs, const WCHAR* where);
// The row of row id row_id (above 0).
int DB_stream_set_row_state_init(_DB_StreamRecord* stream, const ZE_REGINFO* reg, int16_t count,
                                 const ZE_COLUMN_DEFW* defs, int32_t row_id);
// Each execute the row its last value names.
int DB_stream_update_row_state_init(_DB_StreamRecord* stream, const ZE_REGINFO* reg, int16_t count,
                                    const ZE_COLUMN_DEFW* defs);
// The rows of ids that the state sees, in ascending row-id order, one per
// execute; each execute's last value must name the next of them (-301
// otherwise). id_count: 1 to 1000000.
int DB_stream_update_ordered_state_init(_DB_StreamRecord* stream, const ZE_REGINFO* reg,
                                        const int32_t* ids, int32_t id_count, int16_t count,
                                        const ZE_COLUMN_DEFW* defs);
// One execute in the edit state (its id, above 0, and lineage name): the
// where-clause and set-row forms change every row they select (-1005 when
// the state sees none); the row-by-row and ordered forms one row (0 when
// the state does not see it, or, ordered, when the list is used up).
// indicators and values: count of each (1 NULL, 2 a value). log_file: not
// read by this road.
int DB_stream_execute_update_state(_DB_StreamRecord* stream, const ZE_REGINFO* reg,
                                   const ZE_STATEINFO* state, const int16_t* indicators,
                                   void** values, int32_t log_file);
// The rows the state sees that the clause selects (null or blank: all of
// them), with the stream's bind parameters for its " ?" markers. -1002 when
// there are none.
int DB_stream_delete_state_where(_DB_StreamRecord* stream, const ZE_REGINFO* reg,
                                 const WCHAR* where, const ZE_STATEINFO* state);
// One execute of a delete stream (DB_stream_init_delete_table, dbdelete.h)
// in the edit state: the rows of the state's view that its clause selects
// with the bind parameters' current values. -1002 when there are none.
int DB_stream_execute_delete_state(_DB_StreamRecord* stream, const ZE_REGINFO* reg,
                                   const ZE_STATEINFO* state);

// ---- dbversion_read ------------------------------------------------------

// The owner is upper-cased unless it begins with a double quote (then it is
// bound as given, quotes included); the name is never changed. An owner of
// more than 31 or a name of more than 63 units names no version (-126).
int DB_version_get_by_name(_DB_ConnectionRecord* conn, const WCHAR* owner, const WCHAR* name,
                           ZE_VERSIONINFO* version);
// Ids start at 1; a smaller id names no version (-126).
int DB_version_get_by_id(_DB_ConnectionRecord* conn, int32_t version_id, ZE_VERSIONINFO* version);
// Scan types 1 start, 2 next, 3 end. The where clause (null: every version)
// may carry its own ORDER BY; without one the database's order holds.
int DB_version_scan(_DB_ConnectionRecord* conn, int32_t scan_type, const WCHAR* where,
                    ZE_VERSIONINFO* version);
