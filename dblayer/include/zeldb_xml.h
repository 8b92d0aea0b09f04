#pragma once

// The database layer's interface to the per-connection server: XML columns and XML indexes.
// Both layers implement every function declared here with this signature.

#include "xmldoc_parse.h"
#include "zeldb_codes.h"
#include "zeldb_records.h"

// The id of an index record and of a tag record (the fields the records
// keep beside their tag).
inline LONG& db_xmlindex_id(_ZE_XmlIndexInfo* index) {
    return index->unused;
}
inline LONG db_xmlindex_id(const _ZE_XmlIndexInfo* index) {
    return index->unused;
}
inline LONG& db_xmltag_id(XMLTAG_INFO* tag) {
    return tag->unused;
}

// ---- dbxml ---------------------------------------------------------------

// Reads the cache again when the XML definitions changed since it was read
// (or it never was): 0 or the failure's code.
int db_xml_cache_refresh(_DB_ConnectionRecord* conn);
int DB_xmlindex_create(_DB_ConnectionRecord* conn, _ZE_XmlIndexInfo* index);
int DB_xmlindex_alter(_DB_ConnectionRecord* conn, _ZE_XmlIndexInfo* index);
// A column's stored index old_index replaced by its record's index tag by
// tag: the tag rows of tags that stay keep their index rows (their tag id in
// the record becomes 0), those of dropped and retyped tags go, new and
// retyped tags (every tag with redo) get new ids; *changed 1 when tags were
// deleted or added (the documents are then to be indexed again). 0, -336
// (the index serves several columns), -337 (another owner's index), -12,
// -51 or the package's code.
int DB_xml_alter_index(_DB_ConnectionRecord* conn, _ZE_XmlColumnInfo* column,
                       const _ZE_XmlIndexInfo* old_index, int redo, int* changed);
// After an alteration that was interrupted: the column's index rows whose
// tags no longer belong to its stored index go (committed). 0 (also without
// an index table), the index read's code, or -51.
int DB_xml_redo_alter_index(_DB_ConnectionRecord* conn, const _ZE_XmlColumnInfo* column);
int DB_xmlindex_delete(_DB_ConnectionRecord* conn, const WCHAR* index_name);
int DB_xmlindex_get_info(_DB_ConnectionRecord* conn, const WCHAR* index_name,
                         _ZE_XmlIndexInfo* index);
// All templates (index type 1): an array of *count records (free each
// record's tags with DB_xmlindex_free_tags, the array with ZES_free).
int DB_xmlindex_get_list(_DB_ConnectionRecord* conn, LONG* count, _ZE_XmlIndexInfo** list);
void DB_xmlindex_free_tags(_ZE_XmlIndexInfo* index);
// Brings the column's text indexes up to date (the index table's when the
// column has an index, and the document table's): 0, -87, -51.
int DB_xmlindex_update_text_index(_DB_ConnectionRecord* conn, const _ZE_XmlColumnInfo* column);
int DB_xmlcolumn_create(_DB_ConnectionRecord* conn, _ZE_XmlColumnInfo* column,
                        const ZE_REGINFO* registration);
int DB_xmlcolumn_alter(_DB_ConnectionRecord* conn, const _ZE_XmlColumnInfo* current,
                       const _ZE_XmlColumnInfo* column);
int DB_xmlcolumn_get_info(_DB_ConnectionRecord* conn, const WCHAR* table, const WCHAR* column_name,
                          _ZE_XmlColumnInfo* column);
int DB_xmlcolumn_delete(_DB_ConnectionRecord* conn, const _ZE_XmlColumnInfo* column,
                        const ZE_REGINFO* registration);
int DB_xml_columns_delete_all(_DB_ConnectionRecord* conn, const ZE_REGINFO* registration);
// Load-only mode of an XML column: the indexes of its document table (and
// of its index table, for an index of type 1 or 2) dropped for a bulk load,
// and made again for normal mode (with the keyword's clauses when DBTUNE
// holds it). The first failing statement's code. The caller keeps the
// column record's load-only flag (0x01) in step through
// DB_xmlcolumn_update, which writes the record's index, minimum id,
// keyword and flags.
int DB_xml_set_load_mode(_DB_ConnectionRecord* conn, const _ZE_XmlColumnInfo* column);
int DB_xml_set_normal_mode(_DB_ConnectionRecord* conn, const _ZE_XmlColumnInfo* column);
int DB_xmlcolumn_update(_DB_ConnectionRecord* conn, const _ZE_XmlColumnInfo* column);
int DB_xml_column_truncate(_DB_ConnectionRecord* conn, const ZE_REGINFO* registration,
                           const WCHAR* column_name);
int DB_xml_create_index_table(_DB_ConnectionRecord* conn, _ZE_XmlColumnInfo* column);
int DB_xml_delete_index_table(_DB_ConnectionRecord* conn, LONG column_id);
// Retypes the XML columns among a registered table's column definitions
// (INTEGER as the DBMS describes them) to XML.
int db_find_xml_column(_DB_ConnectionRecord* conn, const ZE_REGINFO* registration, int count,
                       ZE_COLUMN_DEFW* defs);
// Parses a document: its values (checked against the index when one is
// given), the conflicting values (or, without a conflict list, a conflict
// is the error -332), the text of all values (each after " ; ", into
// *text of *text_bytes bytes, grown when needed) and the encoding's name
// (100 units). 0, -340 for a document that is not well formed, -332.
int DB_xml_parse_doc(_DB_ConnectionRecord* conn, const unsigned char* document, LONG length,
                     const _ZE_XmlIndexInfo* index, int case_sensitive, DB_XmlTagValues* values,
                     DB_XmlTagValues* conflicts, WCHAR** text, int32_t* text_bytes,
                     WCHAR* encoding);
// Adds a tag to the index for every distinct path of the values: 0 or -12.
int DB_xml_copy_xmlindexinfo_from_tags(_ZE_XmlIndexInfo* index, int case_sensitive,
                                       const DB_XmlTagValues* values);
// Extracts the index rows of every stored document of the column again
// (after an index was given to a column that holds documents) and brings
// each document's doc_property in line: 0 or the first failure's code.
int DB_xml_index_values(_DB_ConnectionRecord* conn, const WCHAR* table, const WCHAR* column_name);
// The same under the given index definition (after DB_xml_alter_index): only
// its tags with a tag id get rows, those whose rows were kept (id 0) are
// skipped.
int DB_xml_index_values(_DB_ConnectionRecord* conn, const WCHAR* table, const WCHAR* column_name,
                        const _ZE_XmlIndexInfo* index);
int db_xml_delete_orphans(_DB_ConnectionRecord* conn, const ZE_REGINFO* registration, int adds,
                          int commit);
// A tag path of an index: 0, or -345 with the failing position in the
// connection's extended error.
int DB_xpath_validate_tag(_DB_ConnectionRecord* conn, const WCHAR* path);

// ---- The XML columns of a table ----------------------------------------------------

// The XML columns of a registered table as the connection's column cache
// knows them (read again first when the XML definitions changed): each to
// visit(column name, column id, minimum id, argument) until visit answers
// non-zero, which is returned; 0 after the last, or the failure of the
// cache's read.
int DB_xml_registration_columns(_DB_ConnectionRecord* conn, int32_t registration_id,
                                int (*visit)(const WCHAR* column, int32_t column_id,
                                             int32_t minimum_id, void* argument),
                                void* argument);
