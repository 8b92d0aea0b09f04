// XML columns and XML indexes on the server: index templates made,
// altered, deleted and read; XML columns of registered tables made,
// deleted and read, with the registration's XML flag kept in step. Every
// change runs in one definition transaction and, once committed, marks
// the XML definitions changed in the shared state.
#pragma once

#include "svr_info.h"
#include "zelschema.h"

struct ZE_REGINFO;

// Operations: 0 or a negative engine code; failures of the database layer
// leave its extended error in the connection's error record.
int xmlindex_create(srvr_info* handle, _ZE_XmlIndexInfo* index);
int xmlindex_alter(srvr_info* handle, _ZE_XmlIndexInfo* index);
int xmlindex_delete(srvr_info* handle, const WCHAR* name);
int xmlindex_get_info(srvr_info* handle, const WCHAR* name, _ZE_XmlIndexInfo* index);
int xmlindex_get_list(srvr_info* handle, LONG* count, _ZE_XmlIndexInfo** list);
int generate_xmlindex_from_doc(srvr_info* handle, const ZE_XMLDOC* doc, _ZE_XmlIndexInfo* index);
// The conflicting tags: a tag array of *count records (free with ZES_free).
int xmldoc_get_tag_conflicts(srvr_info* handle, const ZE_XMLDOC* doc, const _ZE_XmlIndexInfo* index,
                             LONG* count, XMLTAG_INFO** tags);
// The text indexes of a column brought up to date.
int xmlindex_update_text_index(srvr_info* handle, const WCHAR* table, const WCHAR* column);
int xmlcolumn_create(srvr_info* handle, _ZE_XmlColumnInfo* column);
int xmlcolumn_alter(srvr_info* handle, _ZE_XmlColumnInfo* column);
int xmlcolumn_delete(srvr_info* handle, const WCHAR* table, const WCHAR* column);
int xmlcolumn_get_info(srvr_info* handle, const WCHAR* table, const WCHAR* column,
                       _ZE_XmlColumnInfo* record);
// The XML columns of a table that is deleted (all) or emptied: with all,
// every column with its document and index tables and its definitions
// goes; else each column's documents go and its ids start again.
int xml_columns_delete(srvr_info* handle, bool all, ZE_REGINFO* registration);

// 219 XmlIndexAlter, 220 XmlIndexCreate, 221 XmlIndexDelete, 222
// XmlIndexGetByName, 223 XmlIndexGetList, 224 GenerateXmlIndexFromDoc, 225
// XmlColumnAlter, 226 XmlColumnCreate, 227 XmlColumnDelete, 228
// XmlColumnGetInfo, 257 XmlIndexUpdTextIndex, 258 XmlGetTagConflicts.
int SV_xmlindex_alter_template(srvr_info* handle);
int SV_xmlindex_create_template(srvr_info* handle);
int SV_xmlindex_delete_template(srvr_info* handle);
int SV_xmlindex_get_info(srvr_info* handle);
int SV_xmlindex_get_list(srvr_info* handle);
int SV_xmlindex_generate_from_doc(srvr_info* handle);
int SV_xmlcolumn_alter(srvr_info* handle);
int SV_xmlcolumn_create(srvr_info* handle);
int SV_xmlcolumn_delete(srvr_info* handle);
int SV_xmlcolumn_get_info(srvr_info* handle);
int SV_xmldoc_get_tag_conflicts(srvr_info* handle);
int SV_xmlindex_update_text_index(srvr_info* handle);

// Gives the document of every XML column of an inserted row whose value is
// present a new id (the value's xml_id): 0, or the failing id (0 or less).
int xml_get_new_id(SharedStateHandle* shared_state, const ZE_REGINFO* registration,
                   STREAM_ROW* row);

// The layer's way to a new document id of a registered table's XML column
// (an update giving a row its first document): the id, or a negative code.
int xml_table_get_id_range(srvr_info* handle, LONG registration_id, const WCHAR* column_name,
                           LONG count);
