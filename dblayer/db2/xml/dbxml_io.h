#pragma once

#include "zeldb_codes.h"

// XML columns of the DB2 layer. An XML column is an INTEGER column of a
// registered table holding document ids; the documents of column n live in
// the document table ZEL_XML_DOC<n> of the connected user, the values of
// the tags its index names in the index table ZEL_XML_IDX<n>. The column,
// index and tag definitions are rows of the XML system tables
// (ZEL_XML_COLUMNS, ZEL_XML_INDEXES, ZEL_XML_INDEX_TAGS), read with plain
// SQL and written only through the engine's procedures, on the second
// connection and committed at once. Text indexes are made and dropped
// through the procedure zel_txtidx_cmd.
//
// Results: 0 or a negative engine code; the DBMS side of a failure is in
// the connection's extended error.
//
// This header must not include dbconn.h.

#include <cstdint>

#include "dbcli.h"
#include "zeltypes.h"

struct _DB_ConnectionRecord;
struct _ZE_XmlColumnInfo;
struct _ZE_XmlIndexInfo;
struct XMLTAG_INFO;
struct ZE_REGINFO;
struct DB_XmlCacheEntry;
struct DB_XmlTagValues;

enum {
    // Bits of a column's flags.

    // Tag data types.

    // The longest varchar tag value.
    DB_XML_VARCHAR_UNITS = 256,
    // The header before a stored compressed document.

    // Engine codes of the XML operations.
    DB_XML_XPATH_SYNTAX = -345,
    DB_XML_XPATH_UNSUPPORTED = -346,
    DB_XML_REVOKE_WRITE_FIRST = -441,
};

// The id of an index record and of a tag record (the records' spare field).
LONG& db_xmlindex_id(_ZE_XmlIndexInfo* index);
LONG& db_xmltag_id(XMLTAG_INFO* tag);

// ---- The text-index command runner and the column-record procedures ------------

// Runs a text-index command (its closing CONNECT clause added here)
// through zel_txtidx_cmd on the second connection: 0; -51 for a failing
// command (its code as the DBMS code, logged without the password part);
// the call's failure.
int run_text_index_command(_DB_ConnectionRecord* conn, const WCHAR* command);
// zel_xmlcols_ins: the new column id in *column_id. 0; -331 for a column
// that exists; -51.
int S_insert_column_rec(_DB_ConnectionRecord* conn, int32_t registration_id, const WCHAR* column,
                        int32_t minimum_id, const WCHAR* keyword, int32_t flags,
                        int32_t* column_id);
// zel_xmlcols_del: 0 (also for a missing record) or -51.
int S_delete_column_rec(_DB_ConnectionRecord* conn, int32_t column_id);
// zel_xmlcols_upd: index id 0 or less is NULL; minimum id and flags -1 and
// an empty keyword stay as stored. 0 or -51.
int S_update_column_rec(_DB_ConnectionRecord* conn, int32_t column_id, int32_t index_id,
                        int32_t minimum_id, const WCHAR* keyword, int32_t flags);

// ---- The XML column cache ---------------------------------------------------------

// The time of the last XML column change as the server knows it (0 without
// a server callback).
int32_t db_xml_get_TLM(_DB_ConnectionRecord* conn);
// The head of the connection's cache list.
DB_XmlCacheEntry** db_get_xml_cache_handle(_DB_ConnectionRecord* conn);
// The cached entry of an XML column (read from the XML system tables, with
// its index's tags, when it is not cached or older than the last change):
// 0 with *entry; -343 when the table has no such XML column; -51; -12.
// The entry belongs to the cache.
int db_xml_cache_get(_DB_ConnectionRecord* conn, const WCHAR* database, const WCHAR* owner,
                     const WCHAR* table, const WCHAR* column, const DB_XmlCacheEntry** entry);
// The same for a table named as the caller names it (parsed first, its
// database part to database when not null, DB_NAME_OUT_UNITS): 0 with
// *entry, the parse's failure, or as above.
int db_xml_cache_get_named(_DB_ConnectionRecord* conn, const WCHAR* table, const WCHAR* column,
                           const DB_XmlCacheEntry** entry, WCHAR* database = nullptr);
// Every XML column of a registration, its entries in column-id order (a new
// array, free()): 0 (count 0 for none), -51, -12.
int db_xml_cache_table(_DB_ConnectionRecord* conn, const ZE_REGINFO* registration, int32_t* count,
                       const DB_XmlCacheEntry*** entries);
// Removes the entry of a column id from the cache.
void db_xml_cache_delete(_DB_ConnectionRecord* conn, int32_t column_id);

// ---- Columns --------------------------------------------------------------------

int DB_xmlcolumn_create(_DB_ConnectionRecord* conn, _ZE_XmlColumnInfo* column,
                        const ZE_REGINFO* registration);
int DB_xmlcolumn_alter(_DB_ConnectionRecord* conn, const _ZE_XmlColumnInfo* current,
                       const _ZE_XmlColumnInfo* column);
int DB_xmlcolumn_delete(_DB_ConnectionRecord* conn, const _ZE_XmlColumnInfo* column,
                        const ZE_REGINFO* registration);
int DB_xml_columns_delete_all(_DB_ConnectionRecord* conn, const ZE_REGINFO* registration);
// The column's record; its index description (when it has one) a fresh
// copy that the caller frees (ZES_xmlcolumn_free_index). -343 when there is
// no such XML column.
int DB_xmlcolumn_get_info(_DB_ConnectionRecord* conn, const WCHAR* table, const WCHAR* column_name,
                          _ZE_XmlColumnInfo* column);
int DB_xml_column_truncate(_DB_ConnectionRecord* conn, const ZE_REGINFO* registration,
                           const WCHAR* column_name);

// ---- Indexes and tags -----------------------------------------------------------

// The index of "owner.name" or "name" (the connected user's) with its tags
// (index->tags a new array, DB_xmlindex_free_tags): -334 when there is
// none.
int DB_xmlindex_get_info(_DB_ConnectionRecord* conn, const WCHAR* index_name,
                         _ZE_XmlIndexInfo* index);
int db_xmlindex_get_info_by_id(_DB_ConnectionRecord* conn, LONG index_id, _ZE_XmlIndexInfo* index);
// Every template (index type 1) with its tags: a new array of *count
// records (DB_xmlindex_free_list); count 0 and no array for none.
int DB_xmlindex_get_list(_DB_ConnectionRecord* conn, LONG* count, _ZE_XmlIndexInfo** list);
void DB_xmlindex_free_list(LONG count, _ZE_XmlIndexInfo* list);
void DB_xmlindex_free_tags(_ZE_XmlIndexInfo* index);
// -337 unless the connected user owns the index or is the administrator;
// -336 when two or more columns use it; -334.
int DB_xmlindex_delete(_DB_ConnectionRecord* conn, const WCHAR* index_name);
// *flag 1 when two or more XML columns use the index of owner and name.
int S_is_index_multiply_used(_DB_ConnectionRecord* conn, const WCHAR* owner,
                             const WCHAR* index_name, int* flag);
// A new index definition: its id into *index_id. 0, -333, -51.
int S_insert_index_rec(_DB_ConnectionRecord* conn, const _ZE_XmlIndexInfo* index, LONG* index_id);
// The tags of an index, each given its new id (db_xmltag_id). 0 or -51.
int S_insert_tag_index_pairs(_DB_ConnectionRecord* conn, LONG count, XMLTAG_INFO* tags,
                             LONG index_id);
// The index table of a column whose record names an index (its id in
// db_xmlindex_id(column->index)): 0, -87, -51 or the DDL's code.
int DB_xml_create_index_table(_DB_ConnectionRecord* conn, _ZE_XmlColumnInfo* column);
int DB_xml_delete_index_table(_DB_ConnectionRecord* conn, LONG column_id);
// A column's stored index old_index replaced by its record's index tag by
// tag (dbxml_io_alter.cpp): the tags that stay keep their index rows (their
// tag id in the record becomes 0), those of dropped and retyped tags go, new
// and retyped tags (every tag with redo) get new ids; *changed 1 when tags
// were deleted or added. 0, -336, -337, -51, -12.
int DB_xml_alter_index(_DB_ConnectionRecord* conn, _ZE_XmlColumnInfo* column,
                       const _ZE_XmlIndexInfo* old_index, int redo, int* changed);
// After an interrupted alteration: the index rows of tags the column's stored
// index no longer has go. 0 (also without an index table), the index read's
// code, or the delete's.
int DB_xml_redo_alter_index(_DB_ConnectionRecord* conn, const _ZE_XmlColumnInfo* column);
// zel_xmlidxtag_upd for each tag (alias, description, excluded flag): 0 or
// -51.
int S_update_indexed_tags(_DB_ConnectionRecord* conn, LONG count, const XMLTAG_INFO* tags,
                          LONG index_id);
// The index rows of the tags (unless truncate: then the index table is
// emptied after) and their definitions through zel_xmlidxtag_del, 200 ids a
// call: 0 or -51.
int S_delete_indexed_tags(_DB_ConnectionRecord* conn, LONG count, const XMLTAG_INFO* tags,
                          const _ZE_XmlColumnInfo* column, int truncate);
// The data type of an indexed tag of the cache's newest entry (0 when the
// entry is of another index or has no such tag): always 0.
int db_get_indexed_tag_type(_DB_ConnectionRecord* conn, const WCHAR* tag_path, LONG index_id,
                            LONG* data_type);

// ---- Clean-up ---------------------------------------------------------------------

// Deletes every document of the registration's XML columns that no row of
// its table (with multiversioned set, nor of its adds table) holds: 0 (also
// when nothing is deleted) or the first failure.
int db_xml_delete_orphan_docs(_DB_ConnectionRecord* conn, const ZE_REGINFO* registration,
                              int multiversioned);
// The registration's XML columns among described columns (integers as the
// database describes them) retyped as XML: 0, -51, -12.
int db_find_xml_column(_DB_ConnectionRecord* conn, const ZE_REGINFO* registration, int count,
                       ZE_COLUMN_DEFW* defs);
// The column's record written from the caller's; the cache reads it again.
int DB_xmlcolumn_update(_DB_ConnectionRecord* conn, const _ZE_XmlColumnInfo* column);
// The cache's entries read before the XML definitions last changed dropped.
int db_xml_cache_refresh(_DB_ConnectionRecord* conn);
// Load-only mode (the column's document index, text indexes and index-table
// indexes dropped) and normal mode (all made again): 0 or the first
// failing statement's code.
int DB_xml_set_load_mode(_DB_ConnectionRecord* conn, const _ZE_XmlColumnInfo* column);
int DB_xml_set_normal_mode(_DB_ConnectionRecord* conn, const _ZE_XmlColumnInfo* column);
// The same for the server, committed when commit is set and the table has
// XML columns.
int db_xml_delete_orphans(_DB_ConnectionRecord* conn, const ZE_REGINFO* registration, int adds,
                          int commit);

// ---- Documents ------------------------------------------------------------------

// Parses one document against an index (dbxml_io_doc.cpp over the layers'
// parser): its values, conflicts, the text of its values and its declared
// encoding; 0, -340 or -332 with the extended error set, -12, -65.
int DB_xml_parse_doc(_DB_ConnectionRecord* conn, const unsigned char* document, LONG length,
                     const _ZE_XmlIndexInfo* index, int case_sensitive, DB_XmlTagValues* values,
                     DB_XmlTagValues* conflicts, WCHAR** text, int32_t* text_bytes,
                     WCHAR* encoding);
// Stores document doc_id of the column (nothing for an id of 0 or less):
// the document row, stored compressed or as the column's flags say, with
// the text of its values, and for an indexed column its index rows. 0;
// -332 when tags conflict (stored, doc_property 1 when the parser found
// the conflicts); -340 (nothing stored); -451; a DBMS failure. Inside the
// caller's transaction.
int db_xml_store_document(_DB_ConnectionRecord* conn, const DB_XmlCacheEntry* column, LONG doc_id,
                          const unsigned char* document, LONG length);
// The same in place of the stored document doc_id (its index rows made
// again): results as for the store; 100 when there is no such document.
int db_xml_replace_document(_DB_ConnectionRecord* conn, const DB_XmlCacheEntry* column, LONG doc_id,
                            const unsigned char* document, LONG length);
// Deletes documents with their index rows: 0 or the failure.
int db_xml_delete_documents(_DB_ConnectionRecord* conn, const DB_XmlCacheEntry* column,
                            const LONG* doc_ids, int count);
// A stored document in the form a fetch hands out (ZES_free it): a
// compressed column's stored bytes; otherwise the 8-byte header with the
// payload length and the mark 2 in byte 5, then the document (UTF-8 for a
// CLOB or NCLOB column). 0; 100 when there is no such document; -340; -51.
int db_xml_read_document(_DB_ConnectionRecord* conn, const DB_XmlCacheEntry* column, LONG doc_id,
                         unsigned char** out, LONG* out_length);
// The same form of a document's stored bytes as a query read them with its
// row (UTF-16 for a CLOB or NCLOB column): 0, -12, -65, a conversion's
// failure.
int db_xml_fetched_form(_DB_ConnectionRecord* conn, const DB_XmlCacheEntry* column,
                        const void* stored, int64_t bytes, unsigned char** out, LONG* out_length);
// The document bytes of a fetched form (inflated when compressed; ZES_free
// them): 0, -340, -12, -65.
int db_xml_document_bytes(const unsigned char* fetched, LONG length, unsigned char** out,
                          LONG* out_length);
// doc_property of a document: 0 or the failure.
int S_set_doc_property(_DB_ConnectionRecord* conn, int32_t column_id, LONG doc_id, int property);
// Writes the index rows of every stored document of the column again under
// the given definition and brings each document's doc_property in line: 0
// or the first failure.
int DB_xml_index_values(_DB_ConnectionRecord* conn, const WCHAR* table, const WCHAR* column_name,
                        const _ZE_XmlIndexInfo* index);

// ---- Insert streams ---------------------------------------------------------------

struct _DB_StreamRecord;
struct ZE_COLUMN_DEFW;
// The stream's XML handle for the table its rows belong to (a former one
// freed): 0, -12, -65.
int db_init_insert_update_xml_handle(_DB_StreamRecord* stream, const WCHAR* database,
                                     const WCHAR* owner, const WCHAR* table);
// The XML columns among the stream's column definitions (the stream's copy:
// each becomes the INTEGER of its document id): 0; -343 for a column that
// is no XML column of the table; -1013 without a handle.
int db_xml_insert_init(_DB_StreamRecord* stream, ZE_COLUMN_DEFW* defs, int16_t count);
// Before a row is inserted: the document of each XML value (a ZE_XMLDOC)
// with an id above 0 is stored; a value without one leaves the column
// NULL. 0; a tag conflict is no failure (the document stored and marked,
// the conflict on the stream); any other failure rolls the user
// transaction back and is returned.
int db_execute_insert_xml(_DB_StreamRecord* stream, const int16_t* indicators, void** values);
void db_free_xml_handle(_DB_StreamRecord* stream);

// ---- Update streams ---------------------------------------------------------------

// The registration of an update stream's XML handle (its id for new
// document ids, its row-id column to name rows): 0 or -65.
int db_xml_update_init(_DB_StreamRecord* stream, const ZE_REGINFO* registration);
// 1 when stream column position is one of the handle's XML columns.
int db_xml_stream_column(_DB_StreamRecord* stream, int position);
// One execution of an update stream with XML columns: the rows it names (by
// the where clause, every row without one, or key_column = *key) are read,
// update(context) writes their other columns and the NULLs of their XML
// columns, then per XML column of the stream a document replaces each row's
// own in place (the row keeps its id), a row without one gets it under a
// new id, and a NULL deletes the rows' documents. A document that is not
// well formed changes nothing (-340). 0; update's failure (-1005 when no
// row was updated); -332 is no failure (stored and marked, the conflict on
// the stream); -186 when a row to get its first document has no row id;
// other failures roll the user transaction back.
int db_execute_update_xml(_DB_StreamRecord* stream, const int16_t* indicators, void** values,
                          const WCHAR* where, const WCHAR* key_column, const int32_t* key,
                          int (*update)(void* context), void* context);

// ---- Query streams ----------------------------------------------------------------

// The query's described columns that name an XML column of one of its tables
// (integers as the database describes them; the select item as the client
// named it, qualified or bare) retyped as XML, and kept in the stream's XML
// handle: 0 or -12.
int db_xml_query_describe(_DB_StreamRecord* stream, int16_t count, ZE_COLUMN_DEFW* defs);
// Fills a query's XML value (a ZE_XMLDOC) of described column `column` with
// document doc_id (0 or less: NULL, no document): the document whole,
// after the 8-byte prefix whose byte 5 has the mark 2; its length the
// document's. 0, -343, -12, the read's failure (on the stream).
int db_extract_xml_column(_DB_StreamRecord* stream, int column, int32_t doc_id, void* value);
// The same with the document's stored bytes as the row brought them
// (doc_id 0 or less: NULL).
int db_extract_xml_document(_DB_StreamRecord* stream, int column, int32_t doc_id,
                            const void* stored, int64_t bytes, void* value);

// ---- XPath constraints of queries --------------------------------------------------

struct _ZE_LogFile;
// The documents of an XML column of the registration's table that an XPath
// expression selects, in a new log file of the table (deleted on
// request: DB_log_delete) with *count ids: 0; -345, -346 or -370 for the
// expression (the fault in the extended error); the log file's or the
// DBMS's failure (no log file left).
int db_generate_xpath_logfile(_DB_ConnectionRecord* conn, const ZE_REGINFO* registration,
                              const DB_XmlCacheEntry* column, const WCHAR* xpath, _ZE_LogFile* log,
                              LONG* count);

// ---- Privileges -------------------------------------------------------------------

// Grants on the registration's table and on the document and index tables
// of its XML columns (SELECT with any change; UPDATE brings INSERT and
// DELETE on the XML tables): 0, -162 for a registration of another
// database, or the first failure.
int db_xml_grant_access(_DB_ConnectionRecord* conn, const ZE_REGINFO* registration, int privileges,
                        int grant_option, const WCHAR* user);
// Revokes the same way; held: what the grantee holds on the table now.
// -441 when nothing is left to revoke because SELECT is still needed.
int db_xml_revoke_access(_DB_ConnectionRecord* conn, const ZE_REGINFO* registration, int privileges,
                         const WCHAR* user, int held);

// ---- Documents of removed row versions ------------------------------------------

struct _ZE_LogFile;
// One XML column whose candidate document ids a log file holds.
struct DB_XmlLoggedColumn {
    int32_t column_id;
    WCHAR column[33];
};
// Where the ids come from, read from table (the adds table of a state
// operation, or the table): with deletes, deleted_at and added, the rows
// the deletes table removes and the adds rows of the added states; else
// with states, the rows of those states; else with row_log, the rows of
// state_id whose row ids it holds; else the rows where satisfies.
struct DB_XmlDeletedForm {
    const WCHAR* table;
    const WCHAR* deletes;
    const WCHAR* deleted_at;
    const WCHAR* added;
    const WCHAR* states;
    const _ZE_LogFile* row_log;
    int64_t state_id;
    const WCHAR* where;
};
// One log file per XML column of the registration with the document ids of
// the form's rows (none: count 0). The arrays are new
// (db_xml_free_deleted_logfiles). A failure deletes every log file the
// call made and keeps the failure's error.
int S_create_deleted_logfiles(_DB_ConnectionRecord* conn, const ZE_REGINFO* registration,
                              const DB_XmlDeletedForm* form, LONG* count,
                              DB_XmlLoggedColumn** columns, _ZE_LogFile** logs);
int db_xml_create_deleted_logfiles_by_state(_DB_ConnectionRecord* conn,
                                            const ZE_REGINFO* registration, const WCHAR* table,
                                            const WCHAR* states, LONG* count,
                                            DB_XmlLoggedColumn** columns, _ZE_LogFile** logs);
// Deletes the logged documents that no row of the table or its adds table
// holds: 0 or the first failure. Inside the caller's transaction.
int db_xml_delete_orphan_docs_by_log(_DB_ConnectionRecord* conn, const ZE_REGINFO* registration,
                                     LONG count, const DB_XmlLoggedColumn* columns,
                                     const _ZE_LogFile* logs);
// Deletes the log files and frees the arrays.
void db_xml_free_deleted_logfiles(_DB_ConnectionRecord* conn, LONG count,
                                  DB_XmlLoggedColumn* columns, _ZE_LogFile* logs);

// ---- Shared documents and a state's deleted rows ----------------------------------

// The statement that tells whether a document is held by more than one row
// version of a table and its adds table, prepared at its first use.
struct DB_XmlUseQuery {
    DB_CLI_DEF def;
    int32_t prepared;
    int32_t doc_id;
    int32_t row_id;
    db2cli::SQLLEN doc_ind;
    db2cli::SQLLEN row_ind;
};
void db_xml_use_query_free(DB_XmlUseQuery* query);
// *flag 1 when two or more rows of table and adds hold doc_id: 0 or the
// failure.
int db_is_xml_multiply_used(_DB_ConnectionRecord* conn, DB_XmlUseQuery* query, const WCHAR* table,
                            const WCHAR* adds, const WCHAR* row_id_column, const WCHAR* xml_column,
                            int32_t doc_id, int* flag);

enum { DB_XML_TABLE_UNITS = 260 };
// Per XML column of a table whose state's rows are deleted: the documents
// set aside and the DELETE with batch markers that removes them.
struct DB_XmlPendingColumn {
    int32_t column_id;
    WCHAR column[33];
    DB_XmlUseQuery use;
    int32_t prepared; // del is prepared
    DB_CLI_DEF del;
    int32_t batch;         // markers of del
    int32_t* pending;      // batch ids
    int32_t pending_count; // set aside
    int32_t* slots;        // bound to del's markers
    db2cli::SQLLEN* slot_inds;
};
struct DB_XmlStateDeletes {
    int32_t count; // XML columns
    DB_XmlPendingColumn* columns;
    WCHAR table[DB_XML_TABLE_UNITS];
    WCHAR adds[DB_XML_TABLE_UNITS];
    WCHAR row_id_column[33];
};
// The registration's XML columns with batch markers per DELETE (count 0
// without XML columns): 0, -12 or the cache's failure.
int db_xml_state_deletes_init(_DB_ConnectionRecord* conn, const ZE_REGINFO* registration,
                              int32_t batch, DB_XmlStateDeletes* pending);
void db_xml_state_deletes_free(DB_XmlStateDeletes* pending);
// Before a row goes: each of its documents (doc_ids per XML column, 0 or
// less for NULL) that no other row version holds is set aside (a full
// batch deleted first). 0 or the failure.
int db_state_delete_xml(_DB_ConnectionRecord* conn, DB_XmlStateDeletes* pending,
                        const int32_t* doc_ids);
// Deletes the documents set aside, NULL in the slots beyond them: 0 or the
// failure, returned at once.
int db_state_delete_xmldocs(_DB_ConnectionRecord* conn, DB_XmlStateDeletes* pending);

// count consecutive new document ids of the table's XML column from the
// server: the first id, or -1 without the server's callback.
int db_table_get_xml_id_range(_DB_ConnectionRecord* conn, LONG registration_id,
                              const WCHAR* column_name, LONG count);

// ---- Upgrades ---------------------------------------------------------------------

// Gives every index table made before string_tag existed that column with
// its index xmlix<n>_st: 0 (also without XML columns), -87 for a keyword
// without storage, or the first failing statement's code (logged).
int db_update_xml_index_tables(_DB_ConnectionRecord* conn);
// The tags table of the old form (ZEL_XML_INDEX_TAGS holding the index and
// tag pairs with the excluded flag, ZEL_XML_TAGS the tags) made into the
// single tags table: the rows joined into a new table made from the
// template (table, tag-name type, description length and the indexes table
// as its arguments, the storage text appended), the old tables dropped and
// the new one renamed. A table left by a migration that did not end is
// emptied and filled again. 0 or the failing step's code.
int db_migrate_xml_tags(_DB_ConnectionRecord* conn, const char* table_template,
                        const WCHAR* tag_name_type, const WCHAR* storage);

// The document ids of one row, one per XML column of its table in column-id
// order (-1 for NULL, and for every column when there is no such row).
struct DB_XmlRowIds {
    int32_t count;
    int32_t* column_ids;
    int32_t* doc_ids;
};
// 0 (count 0 for a table without XML columns), -12 or the failure;
// db_xml_ids_free frees the arrays.
int db_xml_fetch_ids(_DB_ConnectionRecord* conn, const ZE_REGINFO* registration,
                     const WCHAR* row_id_column, int32_t row_id, DB_XmlRowIds* ids);
void db_xml_ids_free(DB_XmlRowIds* ids);
