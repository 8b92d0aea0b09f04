#pragma once

// The database layer's interface to the per-connection server: the access layer: errors, names,
// transactions, code pages, messages, temporary files and the DBMS facts. Both layers implement
// every function declared here with this signature.

#include "zeldb_codes.h"
#include "zeldb_records.h"

// ---- codepage ------------------------------------------------------------

// Opens the converter of a code page, or null with status -1 (status 0 on
// success); the failure is printed to standard error.
UConverter* ZES_svr_ucnvOpen(const char* code_page_name, int* status_out);
void ZES_svr_ucnvClose(UConverter* converter);
// UTF-16 to the code page (capacity in bytes) and back (capacity in UTF-16
// units); source length -1 means a terminated source. 0, -393 or -394; the
// length out is the needed length, plus 1 for a terminated source.
int ZES_svr_ucnvFromWChars(UConverter* converter, char* dst, int dst_capacity, const WCHAR* src,
                           int src_length, int* length_out);
int ZES_svr_ucnvToWChars(UConverter* converter, WCHAR* dst, int dst_capacity, const char* src,
                         int src_length, int* length_out);
// In-place full case mapping of a terminated text with the locale (null:
// ICU's default); room for `capacity` units. 0, -393 (the result is longer
// than the capacity) or -394.
int ZES_wstrToUpper(WCHAR* text, int capacity, const char* locale, int* length_out);
int ZES_wstrToLower(WCHAR* text, int capacity, const char* locale, int* length_out);
// Splits the client's ";"-separated national-language text (cut in place)
// into the DBMS character set (mapped to the engine's converter name), the
// operating-system language and the ICU locale. The outs hold
// ZES_NLS_FIELD_LEN bytes each (longer fields are cut); has_locale_out is 1
// when the client named a locale.
void ZES_get_client_nls_info(char* nls_text, char* charset_out, char* language_out,
                             char* locale_out, int* has_locale_out);

// ---- dberror -------------------------------------------------------------

// The address of the stream's record; with `copy` not null the record is
// also copied there.
ZE_ERRORW* DB_stream_get_xerr(_DB_StreamRecord* stream, ZE_ERRORW* copy);
void DB_stream_set_xerr(_DB_StreamRecord* stream, const ZE_ERRORW* record);
void DB_stream_clear_xerr(_DB_StreamRecord* stream);
// Copies the connection's whole record into the stream's.
void db_copy_dberrno_to_stream(_DB_ConnectionRecord* conn, _DB_StreamRecord* stream);

// ---- dbmisc_io -----------------------------------------------------------

const char* DB_dbms_get_name();
// 0; -66 for a null argument; -12 (everything freed, count 0). The names
// (DB_DBMS_NAME_BYTES each) and the array are the caller's to free (free).
int DB_dbms_get_function_name(LONG* count, WCHAR*** names);
int DB_dbms_get_reserved_keyword_list(LONG* count, WCHAR*** keywords);
// separators gets " .." (room for 4 units). 0 or -66.
int DB_dbms_get_qualify_rules(LONG* rules, WCHAR* separators);
int DB_dbms_is_case_sensitive(_DB_ConnectionRecord* conn);
LONG DB_dbms_get_properties();
// No native shape attribute names: count 0, table size 14, every entry of
// the table emptied.
int DB_dbms_shape_attr_name(LONG* count, LONG* table_size, WCHAR (*names)[DB_SHAPE_ATTR_UNITS]);
// The text by which a statement names attribute index (0 to 13) of the
// shapes of the table's spatial column, for the current user's layer on it,
// into name (room for 160 units). 0; -66 for an index out of range; the
// layer or registration lookup's failure.
int DB_dbms_shape_attr_name_resolve(_DB_ConnectionRecord* conn, const WCHAR* table,
                                    const WCHAR* spatial_column, LONG index, WCHAR* name);
// name gets an empty text.
int DB_database_get_current(_DB_ConnectionRecord* conn, WCHAR* name);
int DB_database_list(_DB_ConnectionRecord* conn, LONG* count, WCHAR*** names);
// Always -1008: the DBMS has no databases to switch between.
int DB_database_use(_DB_ConnectionRecord* conn, const WCHAR* name);
// The database server's time in seconds since 1970: 0 or -51.
int DB_dbms_current_time(_DB_ConnectionRecord* conn, LONG* seconds);
void db_set_zel_id(_DB_ConnectionRecord* conn, int id);

// ---- dbname --------------------------------------------------------------

void DB_table_make_name(_DB_ConnectionRecord* conn, const WCHAR* owner, const WCHAR* table,
                        WCHAR* out);
// The dot between parts is looked for outside double quotes. An owner written
// in double quotes keeps its quotes and case; other parts are upper-cased
// with the connection's locale. Outputs: database (set empty, may be null),
// owner and column DB_OWNER_UNITS units, table DB_TABLE_UNITS units; longer
// parts are cut to fit.
int db_parse_table_name(_DB_ConnectionRecord* conn, const WCHAR* name, const WCHAR* default_owner,
                        WCHAR* database, WCHAR* owner, WCHAR* table);
// The same with the connection's current user as the default owner.
int DB_table_parse_name(_DB_ConnectionRecord* conn, const WCHAR* name, WCHAR* database,
                        WCHAR* owner, WCHAR* table);
// Owner (current user by default) and version name (DB_VERSION_UNITS, as
// written).
int DB_version_parse_name(_DB_ConnectionRecord* conn, const WCHAR* name, WCHAR* owner,
                          WCHAR* version);

// ---- dboci ---------------------------------------------------------------

int db_transaction_commit(_DB_ConnectionRecord* conn);

// ---- dbrev ---------------------------------------------------------------

// Fills the identification (" for Oracle10g", " for Oracle9i" in the 9i
// build, " for DB2" in the DB2 layer), the build date (25 characters) and the
// build name ("Build 1173"); returns `identification`.
char* DB_dbms_get_rev(char* identification, char* build_date, char* build_name);

// ---- dbtrans_io ----------------------------------------------------------

// Start of a default (read) unit.
int DB_trans_def_start(_DB_ConnectionRecord* conn);
// Start of a default write unit (row edits, row locks, SQL, predefined queries).
int DB_trans_defwr_start(_DB_ConnectionRecord* conn);
// End of a default unit: clears the extended error (also inside a user
// transaction), then commits.
int DB_trans_def_commit(_DB_ConnectionRecord* conn);
// Rolls a default unit back and notifies the server.
int DB_trans_def_rollback(_DB_ConnectionRecord* conn);
// Start and end of an update unit (a definition change).
int DB_trans_updt_start(_DB_ConnectionRecord* conn);
int DB_trans_updt_commit(_DB_ConnectionRecord* conn);
// A failed unit or edit: rolls back and notifies.
int DB_trans_updt_rollback(_DB_ConnectionRecord* conn);
// Commits pending work, then opens a user transaction; the connection is in
// the user transaction afterwards whatever the commit gave (its result is
// returned).
int DB_trans_user_start(_DB_ConnectionRecord* conn);
// Closes the user transaction and commits (rolls back and notifies). The
// connection is outside a user transaction afterwards, also on failure.
int DB_trans_user_commit(_DB_ConnectionRecord* conn);
int DB_trans_user_rollback(_DB_ConnectionRecord* conn);
// Stores (gives) the interval; 0 or less: nothing commits inside a user
// transaction before the client does. Always 0 (-66 for a null out).
int DB_trans_set_autocommit(_DB_ConnectionRecord* conn, int32_t interval);
int DB_trans_get_autocommit(_DB_ConnectionRecord* conn, int32_t* interval);
// Counts one row operation: commits now outside a user transaction, every
// interval operations inside one.
int DB_trans_auto_commit_control(_DB_ConnectionRecord* conn);
// Enters (on != 0) or leaves (0) compress mode, in which transactions use
// the DBTUNE DEFAULTS COMPRESS_ROLLBACK_SEGMENT. Entering gives the error of
// the storage-keyword read, else 0; leaving always gives 0.
int DB_trans_set_compress_mode(_DB_ConnectionRecord* conn, int32_t on);

// ---- dbutil --------------------------------------------------------------

int DB_dbms_get_id();
int DB_initialize_new_thread();
// 0, -322 (not a regular identifier) or -12.
int DB_check_identifier(_DB_ConnectionRecord* conn, const WCHAR* name);
void db_stream_set_layer(_DB_StreamRecord* stream, _ZE_LayerRecord* layer);
// 0, -12, -37 (no such table or row) or -51. The table name is upper-cased
// in place.
int DB_vlbtable_get_timestamp(_DB_ConnectionRecord* conn, WCHAR* table, uint32_t* count);
// The list is (re)allocated (free) and owned by the caller.
int DB_vlbtable_get_timestamp_list(_DB_ConnectionRecord* conn, DB_VLB_TIMESTAMP** list, int* count);

// ---- read_msg ------------------------------------------------------------

// Reads the catalogue for the client's language (an ICU locale such as "de"
// or "de_AT"; a language without messages of its own falls back to its
// parent and then to the root catalogue) from the bundle directory
// "<home>/res/zelora/", converting every message to the code page named by
// `directory` (the engine's converter name, "UTF-8" when empty or "none").
// 0; -1011 when the directory cannot be examined, the bundle cannot be
// opened or a message cannot be converted (each printed to the error log);
// -12 when memory runs out. A catalogue read before is freed first.
int read_message(const char* home, const char* language, const char* directory,
                 ZE_MSGCAT* catalogue, ZE_ERRLOG* error_log);
// Frees the catalogue's text and lists; the record is zeroed.
void free_message(ZE_MSGCAT* catalogue);
// The message of an engine code as the server reads it (from its start to
// the next entry; a line feed followed by "+" joins the next line, the
// message ends at the first other line feed), into out of `room` bytes, cut
// to fit. 0, or -1011 when the catalogue has no message for the code.
int ZES_msgcat_message(const ZE_MSGCAT* catalogue, int code, char* out, size_t room);

// ---- temp_io -------------------------------------------------------------

// Converts the UTF-16 directory with the process code page and makes the
// private directory inside it. extended_error_code (may be null) receives errno
// of a failed temporary-file call. 0, or -59 when the directory cannot be
// converted or the private directory cannot be made (the previous one, if any,
// stays in use).
int initialize_temporary_files(const WCHAR* directory, LONG* extended_error_code);
// Names the private directory by the link <records>/zeltmp.<pid> (records,
// made mode 0700 when missing, must be a directory of the process's user),
// removed with the directory. 0, or -59.
int record_temporary_files_directory(const char* records);
