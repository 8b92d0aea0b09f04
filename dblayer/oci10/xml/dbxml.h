// XML columns: the column and index definitions kept in the instance's XML
// system tables, the per-connection XML column cache, the documents of a
// column with their stored form, and the index rows extracted from them.
//
// An XML column is an INTEGER column of a registered table holding the id
// of a document of its document table zel_xml_doc<n> (n the column id);
// the values of the tags its index names are kept in zel_xml_idx<n>.
#pragma once

#include "zeldb_codes.h"
#include "zeldb_xml.h"

#include <cstdint>
#include <string>
#include <vector>

#include "dbname.h"
#include "dboci.h"
#include "xmldoc_encoding.h"
#include "xmldoc_parse.h"
#include "xmldoc_stored.h"
#include "zelschema.h"
#include "zeltypes.h"

struct _DB_ConnectionRecord;
struct _DB_StreamRecord;
struct ZE_REGINFO;
struct ZE_COLUMN_DEFW;
struct ZE_REGINFO;
struct _ZE_LogFile;

// ---- The XML column cache of the connection ------------------------------------------

// One known XML column.
struct DB_XmlColumnEntry {
    WCHAR owner[33];
    WCHAR table[161];
    WCHAR column[33];
    WCHAR keyword[33];
    int32_t column_id;
    int32_t registration_id;
    int32_t minimum_id;
    int32_t xflags;
    _ZE_XmlIndexInfo index; // index id 0: the column has no index
    DB_XmlColumnEntry* next;
};
// The head of the connection's cache list (null until the first look-up).
DB_XmlColumnEntry** db_get_xml_cache_handle(_DB_ConnectionRecord* conn);

// The time of the last XML definition change as the server knows it (0
// without a server).
int32_t db_xml_get_TLM(_DB_ConnectionRecord* conn);
// Forgets every entry (the next look-up reads them again).
void db_xml_cache_free(_DB_ConnectionRecord* conn);
// The entry of column `column` of owner.table (names compared without
// case), or null; refreshes the cache first.
const DB_XmlColumnEntry* db_xml_cache_find(_DB_ConnectionRecord* conn, const WCHAR* owner,
                                           const WCHAR* table, const WCHAR* column);
const DB_XmlColumnEntry* db_xml_cache_find_by_id(_DB_ConnectionRecord* conn, int32_t column_id);

// ---- Index definitions -----------------------------------------------------------------

int db_xmlindex_get_info_by_id(_DB_ConnectionRecord* conn, LONG index_id, _ZE_XmlIndexInfo* index);
// Copies source into target with a tag array of its own: 0 or -12.
int db_xmlindex_duplicate(const _ZE_XmlIndexInfo* source, _ZE_XmlIndexInfo* target);
// 1 when two or more XML columns use the index of owner and name, else 0;
// negative on failure.
int db_xmlindex_multiply_used(_DB_ConnectionRecord* conn, const WCHAR* owner, const WCHAR* name);

// ---- Column operations -----------------------------------------------------------------

int db_xml_column_get_id_by_name(_DB_ConnectionRecord* conn, LONG registration_id,
                                 const WCHAR* column_name, LONG* column_id);

// ---- Parsing ----------------------------------------------------------------------------

// The values of a parsed document: XMLTAG_VALUE and DB_XmlTagValues
// (xmldoc_parse.h).

// ---- Documents ---------------------------------------------------------------------------

// The stored form of a document: db_xml_stored_form, db_xml_inflate,
// db_xml_prefix_length and db_xml_write_prefix (xmldoc_stored.h).

// Stores document id `doc_id` of the column: the document row, and the
// index rows of its indexed tags. 0; -332 when tags conflict with the index
// (stored, doc_property 1); -340 for a document that is not well formed
// (nothing stored); -451; -51.
int db_xml_store_document(_DB_ConnectionRecord* conn, const DB_XmlColumnEntry* column, LONG doc_id,
                          const unsigned char* document, LONG length);
// A stored document's bytes (ZES_free them): inflated, or the text of a
// CLOB or NCLOB column in UTF-8. 0, -340 for a damaged stored form, -51.
int db_xml_read_document(_DB_ConnectionRecord* conn, const DB_XmlColumnEntry* column, LONG doc_id,
                         unsigned char** out, LONG* out_length);
// Replaces stored document doc_id of the column by another (its index rows
// extracted again): results as db_xml_store_document's.
int db_xml_replace_document(_DB_ConnectionRecord* conn, const DB_XmlColumnEntry* column,
                            LONG doc_id, const unsigned char* document, LONG length);
// Documents kept as text: S_convert_xml_to_UTF16 and S_convert_xml_to_encoding
// (xmldoc_encoding.h).
// Deletes documents of the column with their index rows: 0 or -51.
int db_xml_delete_documents(_DB_ConnectionRecord* conn, const DB_XmlColumnEntry* column,
                            const LONG* doc_ids, int count);

// ---- Edit streams ---------------------------------------------------------------------

// Before an insert stream writes a row (its XML columns refer to them): stores the document of
// every XML column whose value is given with an id above 0 (ZE_XMLDOC's xml_id). 0; -332 is no
// failure (the document stored and marked, the conflict on the stream); -343 for a column the XML
// column cache does not know; the parse's or the DBMS's failure (the connection's error copied to
// the stream).
int db_execute_insert_xml(_DB_StreamRecord* stream, const int16_t* indicators, void* const* values);

// A new document id of the table's XML column from the server's id ranges:
// the id, a negative code, or -1 when the server gave no way to get one.
int db_table_get_xml_id_range(_DB_ConnectionRecord* conn, LONG registration_id,
                              const WCHAR* column_name, LONG count);

// An update of the stream's rows (by its where clause, or the update-row
// form's row when by_row is 1) whose XML columns are set: the rows the
// update selects are read first, business(context) updates their other
// columns (1: it had nothing to set), then every row's document is replaced
// in place (the row keeps its id), a row without one gets a new document
// under a new id, and a NULL takes the row's document away. A document
// that is not well formed changes nothing (-340). 0; -1005 when no row was
// selected; -332 is no failure (the documents stored and marked, the
// conflict on the stream); -186 without a row-id column when a row is to
// get its first document (or in the update-row form); -343; -51.
int db_xml_execute_update(_DB_StreamRecord* stream, const int16_t* indicators, void** values,
                          int by_row, int (*business)(void* context), void* context);

// Replaces (indicator 2: every one of the ids gets the document of the
// value of stream column `column`) or deletes (indicator 1) documents of
// that XML column, with their index rows: 0; -332 is no failure (the
// documents stored and marked, the conflict on the stream); -343, -340,
// -51.
int db_execute_update_xml(_DB_StreamRecord* stream, const int16_t* indicators, void** values,
                          int column, int count, const int32_t* ids);

// The document ids of one row, one per XML column of its table (-1 for
// NULL; ZES_free'd by db_xml_ids_free).
struct DB_XmlRowIds {
    int32_t count;
    int32_t* column_ids;
    int32_t* doc_ids;
};
// Reads them before the row is deleted: 0 (count 0 for a table without XML
// columns), -51 (the row missing included), -12.
int db_xml_fetch_ids(_DB_StreamRecord* stream, const ZE_REGINFO* registration,
                     const WCHAR* row_id_column, int32_t row_id, DB_XmlRowIds* ids);
void db_xml_ids_free(DB_XmlRowIds* ids);
// After the row is gone: deletes each of its documents that no row of the
// table refers to any more. 0 or -51.
int db_xml_delete_row_documents(_DB_StreamRecord* stream, const ZE_REGINFO* registration,
                                const DB_XmlRowIds* ids);
// Deletes every document of the table's XML columns that no row of the
// table (with adds 1 also of its adds table) refers to, committing on
// success: 0 or the DBMS failure's code. db_xml_delete_orphans: the same
// within the caller's transaction when commit is 0.
int db_xml_delete_orphan_docs(_DB_ConnectionRecord* conn, const ZE_REGINFO* registration, int adds);

// The release upgrade of the index tables: every index table of an XML
// column with an index that lacks string_tag gets it with its index
// xmlix<n>_st. 0 (also for an instance without XML columns); -53 or -26
// for a string_tag of another type or NOT NULL; -87 for a keyword DBTUNE
// does not hold; -51 (the DBMS error recorded); a failed index creation
// does not stop it, the last one's failure is the result.
int db_update_xml_index_tables(_DB_ConnectionRecord* conn);
// Instance set-up's merge of the tag table of the release before tag names
// (zel_xml_index_tags with index_id, tag_id and is_excluded beside
// zel_xml_tags with the tags' names, types, aliases and descriptions) into
// zel_xml_index_tags of the present layout: the new table is made from
// create_format (its %U: the table, the key's index clause, the indexes
// table, the table clause; none given: built-in clauses), filled, and takes
// the old one's name. A table left by a migration that stopped is emptied
// and filled again. 0, or -51 with the DBMS error recorded.
int db_migrate_xml_tags(_DB_ConnectionRecord* conn, const char* create_format,
                        const WCHAR* index_clause, const WCHAR* table_clause);

// ---- Versioned tables ---------------------------------------------------------------------

// One XML column of a table whose documents a versioning operation logs.
struct DB_XmlLoggedColumn {
    int32_t column_id;
    WCHAR column[33];
};
// Log files (delete mode, of table T) of the documents of rows about to be
// removed, one per XML column of the registration's table: of the rows of
// T in `state` that the row log lists, of the rows of T in the listed
// states, of the base rows deleted in the deleted states and the adds rows
// (T the adds table) of the added states, or of the rows of T where the
// clause holds. *count 0 (nothing made) for a table without XML columns;
// the caller deletes the log files and ZES_frees both arrays. A failure
// removes every log file the call made and keeps the failing step's error.
int db_xml_create_deleted_logfiles(_DB_ConnectionRecord* conn, const ZE_REGINFO* registration,
                                   const WCHAR* table, const _ZE_LogFile* row_log, int64_t state,
                                   LONG* count, DB_XmlLoggedColumn** columns, _ZE_LogFile** logs);
int db_xml_create_deleted_logfiles_by_state(_DB_ConnectionRecord* conn,
                                            const ZE_REGINFO* registration, const WCHAR* table,
                                            const WCHAR* states, LONG* count,
                                            DB_XmlLoggedColumn** columns, _ZE_LogFile** logs);
int db_xml_create_deleted_logfiles_by_query(_DB_ConnectionRecord* conn,
                                            const ZE_REGINFO* registration, const WCHAR* adds,
                                            const WCHAR* deletes, const WCHAR* deleted_states,
                                            const WCHAR* added_states, LONG* count,
                                            DB_XmlLoggedColumn** columns, _ZE_LogFile** logs);
int db_xml_create_deleted_logfiles_by_sql(_DB_ConnectionRecord* conn,
                                          const ZE_REGINFO* registration, const WCHAR* table,
                                          const WCHAR* where, LONG* count,
                                          DB_XmlLoggedColumn** columns, _ZE_LogFile** logs);
// The log files one of those calls made; db_xml_delete_logfiles deletes
// them (a failure written to the error log with failure_text, "%s" the log
// file's name, and no failure: the connection's error stays) and frees the
// arrays.
struct DB_XmlLogFiles {
    LONG count;
    DB_XmlLoggedColumn* columns;
    _ZE_LogFile* logs;
};
void db_xml_delete_logfiles(_DB_ConnectionRecord* conn, DB_XmlLogFiles* files,
                            const char* failure_text);
// Deletes the logged documents that no row of the base or adds table
// refers to any more (committed when commit is set): 0 or -51.
int db_xml_delete_orphan_docs_by_log(_DB_ConnectionRecord* conn, const ZE_REGINFO* registration,
                                     LONG count, const DB_XmlLoggedColumn* columns,
                                     const _ZE_LogFile* logs, int commit);

// The XML columns of the registration's table in the order every per-column
// array of a row's document ids follows (ZES_free *columns): 0 (*count 0
// for a table without XML columns), a cache failure, -12.
int db_xml_table_columns(_DB_ConnectionRecord* conn, const ZE_REGINFO* registration, LONG* count,
                         DB_XmlLoggedColumn** columns);
int db_xml_table_columns(_DB_ConnectionRecord* conn, const ZE_REGINFO* registration,
                         std::vector<DB_XmlLoggedColumn>* columns);
// After a version left the adds table of a multiversioned table: deletes
// each of its documents (doc_ids in db_xml_table_columns's order; 0 or
// below is none) that no row of the base or adds table refers to any more.
// 0 or -51 (the error copied to the stream).
int db_xml_delete_version_documents(_DB_StreamRecord* stream, const ZE_REGINFO* registration,
                                    const LONG* doc_ids);

// The deleted-document log files of one versioning operation, filled by one
// of the db_xml_create_deleted_logfiles calls into `files`; they are deleted
// with the object whatever the operation's end (a log file that cannot be
// deleted is written to the error log with failure_text, "%s" its name).
struct DB_XmlDeletedLogs {
    _DB_ConnectionRecord* conn;
    const char* failure_text;
    DB_XmlLogFiles files{};
    DB_XmlDeletedLogs(_DB_ConnectionRecord* c, const char* text) : conn(c), failure_text(text) {}
    ~DB_XmlDeletedLogs() { db_xml_delete_logfiles(conn, &files, failure_text); }
    DB_XmlDeletedLogs(const DB_XmlDeletedLogs&) = delete;
    DB_XmlDeletedLogs& operator=(const DB_XmlDeletedLogs&) = delete;
    // After the rows went (rc 0): deletes the logged documents that no row
    // refers to any more (committed when commit is set), then the log files.
    // rc: the operation's result so far, kept (with its error) when a
    // failure; else the orphan delete's.
    int finish(const ZE_REGINFO* registration, int rc, int commit);
};

// The statement that tells whether a document is used by two or more rows
// of the base and adds tables, prepared once and run for every document.
struct DB_XmlUseQuery {
    DB_SDA_DEF sda;
    int32_t prepared;
    int32_t doc_id;
    int32_t row_id;
    double state_id;
};
void db_xml_use_query_free(DB_XmlUseQuery* slot);
// *flag 1 when two or more rows refer to doc_id (prepare 1, or a slot not
// prepared yet, prepares the slot's statement): 0 or -51.
int db_is_xml_multiply_used(_DB_StreamRecord* stream, const WCHAR* base, const WCHAR* adds,
                            const WCHAR* row_id_column, const WCHAR* xml_column, int32_t doc_id,
                            int prepare, DB_XmlUseQuery* slot, int* flag);

// The XML side of a state delete, which deletes rows in fetch batches of at
// most DB_XML_STATE_DELETE_BATCH rows: the caller fills each column's
// doc_ids and inds of the batch, calls db_state_delete_xml for every row
// (the documents no other row uses are set aside), sets rows to the batch's
// row count and calls db_state_delete_xmldocs after the batch.
enum { DB_XML_STATE_DELETE_BATCH = 250 };
struct DB_XmlStateDeleteColumn {
    int32_t column_id;
    WCHAR column[33];
    int32_t doc_ids[DB_XML_STATE_DELETE_BATCH];
    int16_t inds[DB_XML_STATE_DELETE_BATCH];
    DB_XmlUseQuery use;
    int32_t pending[DB_XML_STATE_DELETE_BATCH];
    int32_t pending_count;
    DB_SDA_DEF del;
    int32_t del_prepared_for;
    int32_t del_ids[DB_XML_STATE_DELETE_BATCH];
    int16_t del_inds[DB_XML_STATE_DELETE_BATCH];
};
struct DB_XmlStateDelete {
    int32_t count;
    DB_XmlStateDeleteColumn* columns;
    int32_t rows;
    WCHAR base[DB_NAME_OUT_UNITS];
    WCHAR adds[DB_NAME_OUT_UNITS];
    WCHAR row_id_column[33];
    WCHAR owner[33];
};
// The context of the registration's table (count 0 without XML columns):
// 0, -12 or the cache's failure. db_xml_state_delete_free frees what it
// holds.
int db_xml_state_delete_init(_DB_StreamRecord* stream, const ZE_REGINFO* registration,
                             DB_XmlStateDelete* context);
void db_xml_state_delete_free(DB_XmlStateDelete* context);
int db_state_delete_xml(_DB_StreamRecord* stream, const ZE_REGINFO* registration,
                        DB_XmlStateDelete* context, int row);
// One DELETE per XML column with a placeholder per row of the batch (the
// set-aside ids, NULL for the rest); the lists emptied. 0 or -51.
int db_state_delete_xmldocs(_DB_StreamRecord* stream, DB_XmlStateDelete* context);

// The document side of one row update of a multiversioned table, for
// each XML column the row sets (indicators 1 NULL, 2 a document), before
// the row's new version is written: previous_ids[i] is the previous
// version's document id of stream column i (0 for NULL). A new document
// goes under a new id (the value's xml_id set) when the previous version
// had none or shares its document with another row version; otherwise the
// previous document is changed in place (the value keeps its id) or, for
// NULL, deleted: work that db_xml_finish_update_state does after the row
// version is written (*in_place 1 when there is some). A NULL where the
// document is shared, or where there was none, changes nothing. 0, the id
// range's failure, the parse's, -51.
struct DB_XmlStateUpdate {
    int32_t count;            // stream columns
    int32_t* pending_ids;     // per column: the document to change or delete, 0 none
    const ZE_XMLDOC** values; // per column: its new document, null to delete
    DB_XmlUseQuery* use;      // per column: the shared-document check
};
int db_xml_update_state(_DB_StreamRecord* stream, const ZE_REGINFO* registration,
                        const int16_t* indicators, void** values, const int32_t* previous_ids,
                        DB_XmlStateUpdate* context, int* in_place);
int db_xml_finish_update_state(_DB_StreamRecord* stream, const ZE_REGINFO* registration,
                               DB_XmlStateUpdate* context);
void db_xml_state_update_free(DB_XmlStateUpdate* context);

// Grants on the registration's table and on the document and index tables
// of its XML columns (SELECT with any change; UPDATE brings INSERT and
// DELETE on the document tables): 0 or the first failure.
int db_xml_grant_access(_DB_ConnectionRecord* conn, const ZE_REGINFO* registration, int privileges,
                        int with_grant, const WCHAR* user);
// Revokes the same way; held: the privileges the user holds now. -441
// when nothing is left to revoke because SELECT is still needed.
int db_xml_revoke_access(_DB_ConnectionRecord* conn, const ZE_REGINFO* registration, int privileges,
                         const WCHAR* user, int held);

// Fills a query's XML value (a ZE_XMLDOC) of described column `column` with
// document doc_id (0: NULL, no document) of the XML column of that name in
// the query's tables: the document whole, after the 8-byte prefix whose
// byte 5 has the mark 0x02; its length the document's. 0, -343, -12, the
// read's failure (on the stream).
int db_extract_xml_column(_DB_StreamRecord* stream, int column, int32_t doc_id, void* value);

// ---- XPath constraints -------------------------------------------------------------------

// While a query stream is set up: its XPath and doc_property constraints on
// XML columns (the query description's) become conditions of the stream's
// where clause (the XPath expressions' documents selected now). 0; -343
// for a column that is not an XML column; -344 for one whose table is not
// among the query's tables; the XPath search's failure (-345, -346, -370,
// -51); the error on the stream.
int db_xml_column_init(_DB_StreamRecord* stream, const _ZE_QueryInfo* query);

// The ids of the column's documents that an XPath expression selects, in
// ascending order (*ids of *count, ZES_free them): location paths alone or
// with predicates ("/a/b", "/a/b[c = 5 AND @d = 'x']", "/a[b]",
// "/a[CONTAINS(t, 'river')]", "/a[(b > 1 AND b < 9) OR c = 'x']"), descendant
// steps ("//b[c = 1]", "/a//b"), the document text ("//*[CONTAINS(., 'x')]")
// and tag aliases ("location_alias(3) = 7"), joined by AND and OR (AND
// binding tighter) and grouped in parentheses. 0; -345 / -346 for an
// expression it cannot take (the extended error gives the code, the detail
// code, the text up to where it failed and the detail's message in
// brackets); -370 when an expression that reads the index meets a column
// without one; -51.
// The syntax check of an expression alone: 0, -345 or -346 (where it
// failed in the extended error).
int db_xpath_check(_DB_ConnectionRecord* conn, const WCHAR* xpath);
int db_xpath_search(_DB_ConnectionRecord* conn, const DB_XmlColumnEntry* column, const WCHAR* xpath,
                    int32_t** ids, int32_t* count);

// The writers of an index alteration: alias, description and excluded flag
// of existing (index, tag) rows; the index rows and (index, tag) rows of
// tags (all_removed: every tag of the index goes, the index table is
// emptied instead). 0, -51 or the package's code.
int S_update_indexed_tags(_DB_ConnectionRecord* conn, LONG count, const XMLTAG_INFO* tags,
                          LONG index_id);
int S_delete_indexed_tags(_DB_ConnectionRecord* conn, LONG count, const XMLTAG_INFO* tags,
                          const _ZE_XmlColumnInfo* column, int all_removed);
