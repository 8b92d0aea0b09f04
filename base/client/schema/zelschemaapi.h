// The schema and administration calls of the client: index definitions,
// XML documents, tags, indexes and columns, the server configuration,
// instances and raster bands. Their records are in zelschema.h.
#pragma once

#include "zelschema.h"
#include "zelstrmbuf.h"

void ZE_table_free_index_descriptionsA_API(LONG count, ZE_INDEX_DEF* defs);
int ZE_xmldoc_create_API(ZE_XMLDOCHANDLE* doc);
void ZE_xmldoc_free_API(ZE_XMLDOCHANDLE doc);
int ZE_xmldoc_get_length_API(ZE_XMLDOCHANDLE doc, LONG* length);
// text holds the document's length in bytes (at least one byte).
int ZE_xmldoc_get_text_API(ZE_XMLDOCHANDLE doc, CHAR* text);
int ZE_xmldoc_set_text_API(ZE_XMLDOCHANDLE doc, LONG num_bytes, const CHAR* text);
int ZE_xmltaginfo_create_API(ZE_XMLTAGINFO* tag);
void ZE_xmltaginfo_free_API(ZE_XMLTAGINFO tag);
// name holds 256 units.
int ZE_xmltaginfo_get_nameW_API(ZE_XMLTAGINFO tag, WCHAR* name);
int ZE_xmltaginfo_set_nameW_API(ZE_XMLTAGINFO tag, const WCHAR* name);
// description holds 64 units.
int ZE_xmltaginfo_get_descriptionW_API(ZE_XMLTAGINFO tag, WCHAR* description);
int ZE_xmltaginfo_set_descriptionW_API(ZE_XMLTAGINFO tag, const WCHAR* description);
int ZE_xmltaginfo_get_data_type_API(ZE_XMLTAGINFO tag, LONG* data_type);
int ZE_xmltaginfo_set_data_type_API(ZE_XMLTAGINFO tag, LONG data_type);
int ZE_xmltaginfo_get_alias_API(ZE_XMLTAGINFO tag, LONG* alias);
int ZE_xmltaginfo_set_alias_API(ZE_XMLTAGINFO tag, LONG alias);
int ZE_xmltaginfo_set_exclusion_API(ZE_XMLTAGINFO tag, BOOL is_excluded);
// The flag, or the failure code (-5, -348).
int ZE_xmltaginfo_is_excluded_API(ZE_XMLTAGINFO tag);
void ZE_xmltaginfo_free_array_API(LONG num_tags, ZE_XMLTAGINFO* tags);
int ZE_xmlindexinfo_create_API(ZE_XMLINDEXINFO* index);
void ZE_xmlindexinfo_free_API(ZE_XMLINDEXINFO index);
int ZE_xmlindexinfo_get_type_API(ZE_XMLINDEXINFO index, LONG* index_type);
int ZE_xmlindexinfo_set_type_API(ZE_XMLINDEXINFO index, LONG index_type);
// name holds 65 units: "owner.name", or the name alone without an owner.
int ZE_xmlindexinfo_get_nameW_API(ZE_XMLINDEXINFO index, WCHAR* name);
int ZE_xmlindexinfo_set_nameW_API(ZE_XMLINDEXINFO index, const WCHAR* name);
int ZE_xmlindexinfo_get_descriptionW_API(ZE_XMLINDEXINFO index, WCHAR* description);
int ZE_xmlindexinfo_set_descriptionW_API(ZE_XMLINDEXINFO index, const WCHAR* description);
// A copy of the tags (free with ZE_xmltaginfo_free_array_API); null for none.
int ZE_xmlindexinfo_get_tags_API(ZE_XMLINDEXINFO index, LONG* num_tags, ZE_XMLTAGINFO** tags);
// A tag of the same name replaces the index's one; others are appended.
int ZE_xmlindexinfo_add_tag_API(ZE_XMLINDEXINFO index, ZE_XMLTAGINFO tag);
int ZE_xmlindexinfo_delete_tags_API(ZE_XMLINDEXINFO index);
// Frees each index's tags, then the block.
void ZE_xmlindex_free_info_list_API(LONG count, ZE_XMLINDEXINFO* list);
int ZE_serverinfo_create_API(ZE_SERVERINFO* info);
void ZE_serverinfo_free_API(ZE_SERVERINFO info);
// dir holds 512 units.
int ZE_serverinfo_get_tempdirW_API(ZE_SERVERINFO info, WCHAR* dir);
int ZE_serverinfo_set_tempdirW_API(ZE_SERVERINFO info, const WCHAR* dir);
int ZE_instanceinfo_get_id_API(const ZE_INSTANCEINFO* info, LONG* id);
// name holds 33 units.
int ZE_instanceinfo_get_nameW_API(const ZE_INSTANCEINFO* info, WCHAR* name);
// 1 for the master instance (id 0), 2 for any other.
int ZE_instanceinfo_get_type_API(const ZE_INSTANCEINFO* info, LONG* type);
int ZE_instanceinfo_get_creation_date_API(const ZE_INSTANCEINFO* info, struct tm* date);
void ZE_instance_free_instance_list_API(LONG count, ZE_INSTANCEINFO** list);
// 1 when a column of the row is a raster column (type 9) whose value is
// present for the current row (indicator 2), else 0 (also for null).
int ZES_raster_present(const STREAM_ROW* row);
int ZE_xmlcolumninfo_create_API(ZE_XMLCOLUMNINFO* column);
void ZE_xmlcolumninfo_free_API(ZE_XMLCOLUMNINFO column);
// config_keyword holds 32 units; the keyword is 1 to 31 units.
int ZE_xmlcolumninfo_get_creation_keywordW_API(ZE_XMLCOLUMNINFO column, WCHAR* config_keyword);
int ZE_xmlcolumninfo_set_creation_keywordW_API(ZE_XMLCOLUMNINFO column,
                                               const WCHAR* config_keyword);
int ZE_xmlcolumninfo_get_minimum_id_API(ZE_XMLCOLUMNINFO column, LONG* minimum_id);
int ZE_xmlcolumninfo_set_minimum_id_API(ZE_XMLCOLUMNINFO column, LONG minimum_id);
// table holds 226 units (1 to 225 set), column_name 32 (1 to 31 set).
int ZE_xmlcolumninfo_get_xml_columnW_API(ZE_XMLCOLUMNINFO column, WCHAR* table, WCHAR* column_name);
int ZE_xmlcolumninfo_set_xml_columnW_API(ZE_XMLCOLUMNINFO column, const WCHAR* table,
                                         const WCHAR* column_name);
// Copies the column's index into the caller's live index (-330 otherwise);
// a column without one leaves it untouched.
int ZE_xmlcolumninfo_get_index_API(ZE_XMLCOLUMNINFO column, ZE_XMLINDEXINFO index);
// Replaces the column's index with a copy of index, or with none for null.
int ZE_xmlcolumninfo_set_index_API(ZE_XMLCOLUMNINFO column, ZE_XMLINDEXINFO index);
int ZE_xmlcolumninfo_get_id_API(ZE_XMLCOLUMNINFO column, LONG* xmlcolumn_id);
// 1 or 0 (0 also when no connection is open or the record is not live).
int ZE_xmlcolumninfo_has_index_API(ZE_XMLCOLUMNINFO column);
int ZE_xmlcolumninfo_set_uncompress_mode_API(ZE_XMLCOLUMNINFO column);
int ZE_xmlcolumninfo_is_in_uncompress_mode_API(ZE_XMLCOLUMNINFO column);
int ZE_xmlcolumninfo_is_in_alter_index_mode_API(ZE_XMLCOLUMNINFO column);
#define ZEL_ENTRY(type, name, params, args) ZEL_PUBLIC type name params;
#include "zelschemaapi_entries.h"
#undef ZEL_ENTRY

#define ZE_SERVERINFO_ACCESSORS(name, key)                                                         \
    int ZE_serverinfo_get_##name##_API(ZE_SERVERINFO info, LONG* value);                           \
    int ZE_serverinfo_set_##name##_API(ZE_SERVERINFO info, LONG value);
ZE_SERVERINFO_PARAMETERS(ZE_SERVERINFO_ACCESSORS)
#undef ZE_SERVERINFO_ACCESSORS
