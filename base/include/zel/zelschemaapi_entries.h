// The public entries of zelschemaapi.h, one line each, in the form
// zelentry.h describes: ZEL_TRACED_ENTRY for a traced entry over its
// implementation, ZEL_API_ENTRY for an entry implemented under its name with
// _API added whose public entry passes its arguments unchanged (both made in
// clschema_public.cpp; the narrow table, column and XML calls are of this
// form: their implementations call the traced wide entries), and ZEL_ENTRY
// for one implemented under its public name.
// The public header zel_schema.h declares the public entries (C linkage),
// zelschemaapi.h also the implementations, exported from the library; the
// exported-symbol test of the library reads the same list. Define
// ZEL_TRACED_ENTRY, ZEL_API_ENTRY and ZEL_ENTRY, include this file, undefine
// them.
// (No include guard: it is meant to be read more than once.)

// Narrow forms in the process's default code page: the keyword buffer holds
// 32 bytes; the table 226 and the column name 32.
ZEL_API_ENTRY(int, ZE_xmlcolumninfo_get_creation_keyword,
              (ZE_XMLCOLUMNINFO column, CHAR* config_keyword), (column, config_keyword))
ZEL_API_ENTRY(int, ZE_xmlcolumninfo_set_creation_keyword,
              (ZE_XMLCOLUMNINFO column, const CHAR* config_keyword), (column, config_keyword))
ZEL_API_ENTRY(int, ZE_xmlcolumninfo_get_xml_column,
              (ZE_XMLCOLUMNINFO column, CHAR* table, CHAR* column_name),
              (column, table, column_name))
ZEL_API_ENTRY(int, ZE_xmlcolumninfo_set_xml_column,
              (ZE_XMLCOLUMNINFO column, const CHAR* table, const CHAR* column_name),
              (column, table, column_name))

// Narrow forms of the XML tag and index descriptions in the process's
// default code page: a tag name of 1 to 255 bytes (256 back), an index name
// of 1 to 31 (65 back, "owner.name"), descriptions of 0 to 63 (64 back; a
// null description sets an empty one). The setters need an open connection.
ZEL_API_ENTRY(int, ZE_xmltaginfo_get_name, (ZE_XMLTAGINFO tag, CHAR* name), (tag, name))
ZEL_API_ENTRY(int, ZE_xmltaginfo_set_name, (ZE_XMLTAGINFO tag, const CHAR* name), (tag, name))
ZEL_API_ENTRY(int, ZE_xmltaginfo_get_description, (ZE_XMLTAGINFO tag, CHAR* description),
              (tag, description))
ZEL_API_ENTRY(int, ZE_xmltaginfo_set_description, (ZE_XMLTAGINFO tag, const CHAR* description),
              (tag, description))
ZEL_API_ENTRY(int, ZE_xmlindexinfo_get_name, (ZE_XMLINDEXINFO index, CHAR* name), (index, name))
ZEL_API_ENTRY(int, ZE_xmlindexinfo_set_name, (ZE_XMLINDEXINFO index, const CHAR* name),
              (index, name))
ZEL_API_ENTRY(int, ZE_xmlindexinfo_get_description, (ZE_XMLINDEXINFO index, CHAR* description),
              (index, description))
ZEL_API_ENTRY(int, ZE_xmlindexinfo_set_description,
              (ZE_XMLINDEXINFO index, const CHAR* description), (index, description))

// Frees the narrow index definitions of the describe call (implemented over
// ZE_table_free_index_descriptionsA_API).
ZEL_TRACED_ENTRY(void, ZE_table_free_index_descriptions, ZE_table_free_index_descriptionsA_API,
                 "ZE_table_free_index_descriptions", (LONG count, ZE_INDEX_DEF* defs),
                 (count, defs),
                 (ZT(long, "count", &count, "V/"),
                  ZT_OPAQUE("ZE_INDEX_DEF", "index_defs", defs, "A/")))
ZEL_TRACED_ENTRY(int, ZE_xmldoc_create, ZE_xmldoc_create_API, "ZE_xmldoc_create",
                 (ZE_XMLDOCHANDLE * xml_doc), (xml_doc),
                 (ZT_OPAQUE("ZE_XMLDOC", "xml_doc", xml_doc, "A/"),
                  ZT_NEW(xmldoc, "*xml_doc", xml_doc, "/av")))
ZEL_TRACED_ENTRY(void, ZE_xmldoc_free, ZE_xmldoc_free_API, "ZE_xmldoc_free",
                 (ZE_XMLDOCHANDLE xml_doc), (xml_doc), (ZT(xmldoc, "xml_doc", xml_doc, "A/")))
ZEL_TRACED_ENTRY(int, ZE_xmldoc_get_length, ZE_xmldoc_get_length_API, "ZE_xmldoc_get_length",
                 (ZE_XMLDOCHANDLE xml_doc, LONG* length), (xml_doc, length),
                 (ZT(xmldoc, "xml_doc", xml_doc, "A/"), ZT(long, "length", length, "A/v")))
// text holds the document's length in bytes (at least one byte).
ZEL_TRACED_ENTRY(int, ZE_xmldoc_get_text, ZE_xmldoc_get_text_API, "ZE_xmldoc_get_text",
                 (ZE_XMLDOCHANDLE xml_doc, CHAR* text), (xml_doc, text),
                 (ZT(xmldoc, "xml_doc", xml_doc, "A/"),
                  ZT_DO("A/", ZES_apitrace_doc_text("text", text, 0, zt_io)),
                  ZT_DO_OK("/v", LONG zt_n = 0; ZE_xmldoc_get_length_API(xml_doc, &zt_n);
                           ZES_apitrace_doc_text("text", text, zt_n, zt_io))))
ZEL_TRACED_ENTRY(int, ZE_xmldoc_set_text, ZE_xmldoc_set_text_API, "ZE_xmldoc_set_text",
                 (ZE_XMLDOCHANDLE xml_doc, LONG num_bytes, const CHAR* text),
                 (xml_doc, num_bytes, text),
                 (ZT(xmldoc, "xml_doc", xml_doc, "A/"), ZT(long, "num_bytes", &num_bytes, "V/"),
                  ZT_DO("V/", ZES_apitrace_doc_text("text", text, num_bytes, zt_io))))
ZEL_TRACED_ENTRY(int, ZE_xmltaginfo_create, ZE_xmltaginfo_create_API, "ZE_xmltaginfo_create",
                 (ZE_XMLTAGINFO * tag), (tag),
                 (ZT_OPAQUE("ZE_XMLTAGINFO", "tag", tag, "A/"),
                  ZT_NEW(xmltaginfo, "*tag", tag, "/A")))
ZEL_TRACED_ENTRY(void, ZE_xmltaginfo_free, ZE_xmltaginfo_free_API, "ZE_xmltaginfo_free",
                 (ZE_XMLTAGINFO tag), (tag), (ZT(xmltaginfo, "tag", tag, "A/")))
// name holds 256 units.
ZEL_TRACED_ENTRY(int, ZE_xmltaginfo_get_nameW, ZE_xmltaginfo_get_nameW_API,
                 "ZE_xmltaginfo_get_name", (ZE_XMLTAGINFO tag, WCHAR* name), (tag, name),
                 (ZT(xmltaginfo, "tag", tag, "A/"), ZT_OK(string, "name", name, "A/v")))
ZEL_TRACED_ENTRY(int, ZE_xmltaginfo_set_nameW, ZE_xmltaginfo_set_nameW_API,
                 "ZE_xmltaginfo_set_name", (ZE_XMLTAGINFO tag, const WCHAR* name), (tag, name),
                 (ZT(xmltaginfo, "tag", tag, "A/"), ZT(string, "name", name, "V/")))
// description holds 64 units.
ZEL_TRACED_ENTRY(int, ZE_xmltaginfo_get_descriptionW, ZE_xmltaginfo_get_descriptionW_API,
                 "ZE_xmltaginfo_get_description", (ZE_XMLTAGINFO tag, WCHAR* description),
                 (tag, description),
                 (ZT(xmltaginfo, "tag", tag, "A/"),
                  ZT_OK(string, "description", description, "A/v")))
ZEL_TRACED_ENTRY(int, ZE_xmltaginfo_set_descriptionW, ZE_xmltaginfo_set_descriptionW_API,
                 "ZE_xmltaginfo_set_description", (ZE_XMLTAGINFO tag, const WCHAR* description),
                 (tag, description),
                 (ZT(xmltaginfo, "tag", tag, "A/"), ZT(string, "description", description, "V/")))
ZEL_TRACED_ENTRY(int, ZE_xmltaginfo_get_data_type, ZE_xmltaginfo_get_data_type_API,
                 "ZE_xmltaginfo_get_data_type", (ZE_XMLTAGINFO tag, LONG* data_type),
                 (tag, data_type),
                 (ZT(xmltaginfo, "tag", tag, "A/"), ZT(long, "data_type", data_type, "A/v")))
ZEL_TRACED_ENTRY(int, ZE_xmltaginfo_set_data_type, ZE_xmltaginfo_set_data_type_API,
                 "ZE_xmltaginfo_set_data_type", (ZE_XMLTAGINFO tag, LONG data_type),
                 (tag, data_type),
                 (ZT(xmltaginfo, "tag", tag, "A/"), ZT(long, "data_type", &data_type, "V/")))
ZEL_TRACED_ENTRY(int, ZE_xmltaginfo_get_alias, ZE_xmltaginfo_get_alias_API,
                 "ZE_xmltaginfo_get_alias", (ZE_XMLTAGINFO tag, LONG* alias), (tag, alias),
                 (ZT(xmltaginfo, "tag", tag, "A/"), ZT(long, "alias", alias, "A/v")))
ZEL_TRACED_ENTRY(int, ZE_xmltaginfo_set_alias, ZE_xmltaginfo_set_alias_API,
                 "ZE_xmltaginfo_set_alias", (ZE_XMLTAGINFO tag, LONG alias), (tag, alias),
                 (ZT(xmltaginfo, "tag", tag, "A/"), ZT(long, "alias", &alias, "V/")))
ZEL_TRACED_ENTRY(int, ZE_xmltaginfo_set_exclusion, ZE_xmltaginfo_set_exclusion_API,
                 "ZE_xmltaginfo_set_exclusion", (ZE_XMLTAGINFO tag, BOOL is_excluded),
                 (tag, is_excluded),
                 (ZT(xmltaginfo, "tag", tag, "A/"), ZT(long, "is_excluded", &is_excluded, "V/")))
// The flag, or the failure code (-5, -348).
ZEL_TRACED_ENTRY(int, ZE_xmltaginfo_is_excluded, ZE_xmltaginfo_is_excluded_API,
                 "ZE_xmltaginfo_is_excluded", (ZE_XMLTAGINFO tag), (tag),
                 (ZT(xmltaginfo, "tag", tag, "A/")))
ZEL_TRACED_ENTRY(void, ZE_xmltaginfo_free_array, ZE_xmltaginfo_free_array_API,
                 "ZE_xmltaginfo_free_array", (LONG num_tags, ZE_XMLTAGINFO* tags), (num_tags, tags),
                 (ZT(long, "num_tags", &num_tags, "V/"),
                  ZT_OPAQUE("ZE_XMLTAGINFO", "tags", tags, "A/"),
                  ZT_EACH(xmltaginfo, "tags", tags != nullptr ? num_tags : 0, tags[zt_i], "V/")))
ZEL_TRACED_ENTRY(int, ZE_xmlindexinfo_create, ZE_xmlindexinfo_create_API, "ZE_xmlindexinfo_create",
                 (ZE_XMLINDEXINFO * xml_index), (xml_index),
                 (ZT_OPAQUE("ZE_XMLINDEXINFO", "xml_index", xml_index, "A/"),
                  ZT_NEW(xmlindexinfo, "*xml_index", xml_index, "/av")))
ZEL_TRACED_ENTRY(void, ZE_xmlindexinfo_free, ZE_xmlindexinfo_free_API, "ZE_xmlindexinfo_free",
                 (ZE_XMLINDEXINFO xml_index), (xml_index),
                 (ZT(xmlindexinfo, "xml_index", xml_index, "A/")))
ZEL_TRACED_ENTRY(int, ZE_xmlindexinfo_get_type, ZE_xmlindexinfo_get_type_API,
                 "ZE_xmlindexinfo_get_type", (ZE_XMLINDEXINFO xml_index, LONG* index_type),
                 (xml_index, index_type),
                 (ZT(xmlindexinfo, "xml_index", xml_index, "A/"),
                  ZT(long, "index_type", index_type, "A/v")))
ZEL_TRACED_ENTRY(int, ZE_xmlindexinfo_set_type, ZE_xmlindexinfo_set_type_API,
                 "ZE_xmlindexinfo_set_type", (ZE_XMLINDEXINFO xml_index, LONG index_type),
                 (xml_index, index_type),
                 (ZT(xmlindexinfo, "xml_index", xml_index, "A/"),
                  ZT(long, "index_type", &index_type, "V/")))
// name holds 65 units: "owner.name", or the name alone without an owner.
ZEL_TRACED_ENTRY(int, ZE_xmlindexinfo_get_nameW, ZE_xmlindexinfo_get_nameW_API,
                 "ZE_xmlindexinfo_get_name", (ZE_XMLINDEXINFO xml_index, WCHAR* name),
                 (xml_index, name),
                 (ZT(xmlindexinfo, "xml_index", xml_index, "A/"),
                  ZT_OK(string, "name", name, "A/v")))
ZEL_TRACED_ENTRY(int, ZE_xmlindexinfo_set_nameW, ZE_xmlindexinfo_set_nameW_API,
                 "ZE_xmlindexinfo_set_name", (ZE_XMLINDEXINFO xml_index, const WCHAR* name),
                 (xml_index, name),
                 (ZT(xmlindexinfo, "xml_index", xml_index, "A/"), ZT(string, "name", name, "V/")))
ZEL_TRACED_ENTRY(int, ZE_xmlindexinfo_get_descriptionW, ZE_xmlindexinfo_get_descriptionW_API,
                 "ZE_xmlindexinfo_get_description", (ZE_XMLINDEXINFO xml_index, WCHAR* description),
                 (xml_index, description),
                 (ZT(xmlindexinfo, "xml_index", xml_index, "A/"),
                  ZT_OK(string, "description", description, "A/v")))
ZEL_TRACED_ENTRY(int, ZE_xmlindexinfo_set_descriptionW, ZE_xmlindexinfo_set_descriptionW_API,
                 "ZE_xmlindexinfo_set_description",
                 (ZE_XMLINDEXINFO xml_index, const WCHAR* description), (xml_index, description),
                 (ZT(xmlindexinfo, "xml_index", xml_index, "A/"),
                  ZT(string, "description", description, "V/")))
// A copy of the tags (free with ZE_xmltaginfo_free_array_API); null for none.
ZEL_TRACED_ENTRY(
    int, ZE_xmlindexinfo_get_tags, ZE_xmlindexinfo_get_tags_API, "ZE_xmlindexinfo_get_tags",
    (ZE_XMLINDEXINFO xml_index, LONG* num_tags, ZE_XMLTAGINFO** tags), (xml_index, num_tags, tags),
    (ZT(xmlindexinfo, "xml_index", xml_index, "A/"), ZT(long, "num_tags", num_tags, "A/"),
     ZT_DO("/v", if (num_tags != nullptr) ZES_apitrace_long("num_tags", num_tags, zt_io)),
     ZT_OPAQUE("ZE_XMLTAGINFO", "tag_names", tags, "A/"),
     ZT_EACH(xmltaginfo, "tags", ZES_trace_out_count(num_tags, tags), (*tags)[zt_i], "/v")))
// A tag of the same name replaces the index's one; others are appended.
ZEL_TRACED_ENTRY(int, ZE_xmlindexinfo_add_tag, ZE_xmlindexinfo_add_tag_API,
                 "ZE_xmlindexinfo_add_tag", (ZE_XMLINDEXINFO xml_index, ZE_XMLTAGINFO tag),
                 (xml_index, tag),
                 (ZT(xmlindexinfo, "xml_index", xml_index, "A/"), ZT(xmltaginfo, "tag", tag, "V/")))
ZEL_TRACED_ENTRY(int, ZE_xmlindexinfo_delete_tags, ZE_xmlindexinfo_delete_tags_API,
                 "ZE_xmlindexinfo_delete_tags", (ZE_XMLINDEXINFO xml_index), (xml_index),
                 (ZT(xmlindexinfo, "xml_index", xml_index, "A/")))
// Frees each index's tags, then the block.
ZEL_TRACED_ENTRY(void, ZE_xmlindex_free_info_list, ZE_xmlindex_free_info_list_API,
                 "ZE_xmlindex_free_info_list", (LONG count, ZE_XMLINDEXINFO* xml_index_list),
                 (count, xml_index_list),
                 (ZT(long, "count", &count, "V/"),
                  ZT_OPAQUE("ZE_XMLINDEXINFO", "xml_index_list", xml_index_list, "A/")))
ZEL_TRACED_ENTRY(int, ZE_serverinfo_create, ZE_serverinfo_create_API, "ZE_serverinfo_create",
                 (ZE_SERVERINFO * svrInfo), (svrInfo),
                 (ZT_OPAQUE("ZE_SERVERINFO", "svrInfo", svrInfo, "A/"),
                  ZT_NEW(svrinfo, "svrInfo", svrInfo, "/av")))
ZEL_TRACED_ENTRY(void, ZE_serverinfo_free, ZE_serverinfo_free_API, "ZE_serverinfo_free",
                 (ZE_SERVERINFO svrInfo), (svrInfo), (ZT(svrinfo, "svrInfo", svrInfo, "A/")))
// dir holds 512 units.
ZEL_TRACED_ENTRY(int, ZE_serverinfo_get_tempdirW, ZE_serverinfo_get_tempdirW_API,
                 "ZE_serverinfo_get_tempdir", (ZE_SERVERINFO svrInfo, WCHAR* tempdir),
                 (svrInfo, tempdir),
                 (ZT(svrinfo, "svrInfo", svrInfo, "A/"), ZT_OK(string, "tempdir", tempdir, "A/v")))
ZEL_TRACED_ENTRY(int, ZE_serverinfo_set_tempdirW, ZE_serverinfo_set_tempdirW_API,
                 "ZE_serverinfo_set_tempdir", (ZE_SERVERINFO svrInfo, const WCHAR* tempdir),
                 (svrInfo, tempdir),
                 (ZT(svrinfo, "svrInfo", svrInfo, "A/"), ZT(string, "tempdir", tempdir, "V/")))
// The instance's server configuration, read from the connection's server
// into the record (reset to its initial values first).
ZEL_TRACED_ENTRY(int, ZE_serverconfig_get_info, ZE_serverconfig_get_info_API,
                 "ZE_serverconfig_get_info", (ZE_CONNECTION handle, ZE_SERVERINFO svrInfo),
                 (handle, svrInfo),
                 (ZT(connection, "handle", handle, "A/"), ZT(svrinfo, "svrInfo", svrInfo, "A/A")))
ZEL_TRACED_ENTRY(int, ZE_instanceinfo_get_id, ZE_instanceinfo_get_id_API, "ZE_instanceinfo_get_id",
                 (const ZE_INSTANCEINFO* instance, LONG* instance_id), (instance, instance_id),
                 (ZT(instance_info, "instance", instance, "A/"),
                  ZT(long, "instance_id", instance_id, "A/v")))
// name holds 33 units.
ZEL_TRACED_ENTRY(int, ZE_instanceinfo_get_nameW, ZE_instanceinfo_get_nameW_API,
                 "ZE_instanceinfo_get_name", (const ZE_INSTANCEINFO* instance, WCHAR* name),
                 (instance, name),
                 (ZT(instance_info, "instance", instance, "A/"),
                  ZT_OK(string, "name", name, "A/v")))
// 1 for the master instance (id 0), 2 for any other.
ZEL_TRACED_ENTRY(int, ZE_instanceinfo_get_type, ZE_instanceinfo_get_type_API,
                 "ZE_instanceinfo_get_type", (const ZE_INSTANCEINFO* instance, LONG* instance_type),
                 (instance, instance_type),
                 (ZT(instance_info, "instance", instance, "A/"),
                  ZT(long, "instance_type", instance_type, "A/v")))
ZEL_TRACED_ENTRY(int, ZE_instanceinfo_get_creation_date, ZE_instanceinfo_get_creation_date_API,
                 "ZE_instanceinfo_get_creation_date",
                 (const ZE_INSTANCEINFO* instance, struct tm* date), (instance, date),
                 (ZT(instance_info, "instance", instance, "A/"), ZT_OK(date, "date", date, "A/v")))
ZEL_TRACED_ENTRY(void, ZE_instance_free_instance_list, ZE_instance_free_instance_list_API,
                 "ZE_instance_free_instance_list",
                 (LONG instance_count, ZE_INSTANCEINFO** instance_list),
                 (instance_count, instance_list),
                 (ZT(long, "instance_count", &instance_count, "V/"),
                  ZT_OPAQUE("ZE_INSTANCEINFO", "instance_list", instance_list, "A/")))
ZEL_TRACED_ENTRY(int, ZE_xmlcolumninfo_create, ZE_xmlcolumninfo_create_API,
                 "ZE_xmlcolumninfo_create", (ZE_XMLCOLUMNINFO * xmlcolumn), (xmlcolumn),
                 (ZT_OPAQUE("ZE_XMLCOLUMNINFO", "xmlcolumn", xmlcolumn, "A/"),
                  ZT_NEW(xmlcolumninfo, "*xmlcolumn", xmlcolumn, "/av")))
ZEL_TRACED_ENTRY(void, ZE_xmlcolumninfo_free, ZE_xmlcolumninfo_free_API, "ZE_xmlcolumninfo_free",
                 (ZE_XMLCOLUMNINFO xmlcolumn), (xmlcolumn),
                 (ZT(xmlcolumninfo, "xmlcolumn", xmlcolumn, "A/")))
// config_keyword holds 32 units; the keyword is 1 to 31 units.
ZEL_TRACED_ENTRY(int, ZE_xmlcolumninfo_get_creation_keywordW,
                 ZE_xmlcolumninfo_get_creation_keywordW_API,
                 "ZE_xmlcolumninfo_get_creation_keyword",
                 (ZE_XMLCOLUMNINFO xmlcolumn, WCHAR* config_keyword), (xmlcolumn, config_keyword),
                 (ZT(xmlcolumninfo, "xmlcolumn", xmlcolumn, "A/"),
                  ZT_OK(string, "config_keyword", config_keyword, "A/v")))
ZEL_TRACED_ENTRY(int, ZE_xmlcolumninfo_set_creation_keywordW,
                 ZE_xmlcolumninfo_set_creation_keywordW_API,
                 "ZE_xmlcolumninfo_set_creation_keyword",
                 (ZE_XMLCOLUMNINFO xmlcolumn, const WCHAR* config_keyword),
                 (xmlcolumn, config_keyword),
                 (ZT(xmlcolumninfo, "xmlcolumn", xmlcolumn, "A/"),
                  ZT(string, "config_keyword", config_keyword, "V/")))
ZEL_TRACED_ENTRY(int, ZE_xmlcolumninfo_get_minimum_id, ZE_xmlcolumninfo_get_minimum_id_API,
                 "ZE_xmlcolumninfo_get_minimum_id", (ZE_XMLCOLUMNINFO xmlcolumn, LONG* minimum_id),
                 (xmlcolumn, minimum_id),
                 (ZT(xmlcolumninfo, "xmlcolumn", xmlcolumn, "A/"),
                  ZT(long, "minimum_id", minimum_id, "A/v")))
ZEL_TRACED_ENTRY(int, ZE_xmlcolumninfo_set_minimum_id, ZE_xmlcolumninfo_set_minimum_id_API,
                 "ZE_xmlcolumninfo_set_minimum_id", (ZE_XMLCOLUMNINFO xmlcolumn, LONG minimum_id),
                 (xmlcolumn, minimum_id),
                 (ZT(xmlcolumninfo, "xmlcolumn", xmlcolumn, "A/"),
                  ZT(long, "minimum_id", &minimum_id, "V/")))
// table holds 226 units (1 to 225 set), column_name 32 (1 to 31 set).
ZEL_TRACED_ENTRY(int, ZE_xmlcolumninfo_get_xml_columnW, ZE_xmlcolumninfo_get_xml_columnW_API,
                 "ZE_xmlcolumninfo_get_xml_column",
                 (ZE_XMLCOLUMNINFO xmlcolumn, WCHAR* table, WCHAR* column_name),
                 (xmlcolumn, table, column_name),
                 (ZT(xmlcolumninfo, "xmlcolumn", xmlcolumn, "A/"),
                  ZT_OK(string, "table", table, "A/v"),
                  ZT_OK(string, "column_name", column_name, "A/v")))
ZEL_TRACED_ENTRY(int, ZE_xmlcolumninfo_set_xml_columnW, ZE_xmlcolumninfo_set_xml_columnW_API,
                 "ZE_xmlcolumninfo_set_xml_column",
                 (ZE_XMLCOLUMNINFO xmlcolumn, const WCHAR* table, const WCHAR* column_name),
                 (xmlcolumn, table, column_name),
                 (ZT(xmlcolumninfo, "xmlcolumn", xmlcolumn, "A/"), ZT(string, "table", table, "V/"),
                  ZT(string, "column_name", column_name, "V/")))
// Copies the column's index into the caller's live index (-330 otherwise);
// a column without one leaves it untouched.
ZEL_TRACED_ENTRY(int, ZE_xmlcolumninfo_get_index, ZE_xmlcolumninfo_get_index_API,
                 "ZE_xmlcolumninfo_get_index", (ZE_XMLCOLUMNINFO xmlcolumn, ZE_XMLINDEXINFO index),
                 (xmlcolumn, index),
                 (ZT(xmlcolumninfo, "xmlcolumn", xmlcolumn, "A/"),
                  ZT(xmlindexinfo, "index", index, "A/v")))
// Replaces the column's index with a copy of index, or with none for null.
ZEL_TRACED_ENTRY(int, ZE_xmlcolumninfo_set_index, ZE_xmlcolumninfo_set_index_API,
                 "ZE_xmlcolumninfo_set_index", (ZE_XMLCOLUMNINFO xmlcolumn, ZE_XMLINDEXINFO index),
                 (xmlcolumn, index),
                 (ZT(xmlcolumninfo, "xmlcolumn", xmlcolumn, "A/"),
                  ZT(xmlindexinfo, "index", index, "V/")))
ZEL_TRACED_ENTRY(int, ZE_xmlcolumninfo_get_id, ZE_xmlcolumninfo_get_id_API,
                 "ZE_xmlcolumninfo_get_id", (ZE_XMLCOLUMNINFO xmlcolumn, LONG* xmlcolumn_id),
                 (xmlcolumn, xmlcolumn_id),
                 (ZT(xmlcolumninfo, "xmlcolumn", xmlcolumn, "A/"),
                  ZT(long, "xmlcolumn_id", xmlcolumn_id, "A/v")))
// 1 or 0 (0 also when no connection is open or the record is not live).
ZEL_TRACED_ENTRY(int, ZE_xmlcolumninfo_has_index, ZE_xmlcolumninfo_has_index_API,
                 "ZE_xmlcolumninfo_has_index", (ZE_XMLCOLUMNINFO xmlcolumn), (xmlcolumn),
                 (ZT(xmlcolumninfo, "xmlcolumn", xmlcolumn, "A/")))
ZEL_TRACED_ENTRY(int, ZE_xmlcolumninfo_set_uncompress_mode,
                 ZE_xmlcolumninfo_set_uncompress_mode_API, "ZE_xmlcolumninfo_set_uncompress_mode",
                 (ZE_XMLCOLUMNINFO xmlcolumn), (xmlcolumn),
                 (ZT_OPAQUE("ZE_XMLCOLUMNINFO", "xmlcolumn", xmlcolumn, "A/"),
                  ZT_DO("/av", if (xmlcolumn != nullptr)
                                   ZES_apitrace_xmlcolumninfo("xmlcolumn", xmlcolumn, zt_io))))
ZEL_TRACED_ENTRY(int, ZE_xmlcolumninfo_is_in_uncompress_mode,
                 ZE_xmlcolumninfo_is_in_uncompress_mode_API,
                 "ZE_xmlcolumninfo_is_in_uncompress_mode", (ZE_XMLCOLUMNINFO xmlcolumn),
                 (xmlcolumn),
                 (ZT_OPAQUE("ZE_XMLCOLUMNINFO", "xmlcolumn", xmlcolumn, "A/"),
                  ZT_DO("/av", if (xmlcolumn != nullptr)
                                   ZES_apitrace_xmlcolumninfo("xmlcolumn", xmlcolumn, zt_io))))
ZEL_TRACED_ENTRY(int, ZE_xmlcolumninfo_is_in_alter_index_mode,
                 ZE_xmlcolumninfo_is_in_alter_index_mode_API,
                 "ZE_xmlcolumninfo_is_in_alter_index_mode", (ZE_XMLCOLUMNINFO xmlcolumn),
                 (xmlcolumn),
                 (ZT_OPAQUE("ZE_XMLCOLUMNINFO", "xmlcolumn", xmlcolumn, "A/"),
                  ZT_DO("/av", if (xmlcolumn != nullptr)
                                   ZES_apitrace_xmlcolumninfo("xmlcolumn", xmlcolumn, zt_io))))
// The parameters of the server configuration with one get and one set each.
ZEL_TRACED_ENTRY(int, ZE_serverinfo_get_maxconnections, ZE_serverinfo_get_maxconnections_API,
                 "ZE_serverinfo_get_maxconnections", (ZE_SERVERINFO svrInfo, LONG* conns),
                 (svrInfo, conns),
                 (ZT(svrinfo, "svrInfo", svrInfo, "A/"), ZT(long, "conns", conns, "A/v")))
ZEL_TRACED_ENTRY(int, ZE_serverinfo_set_maxconnections, ZE_serverinfo_set_maxconnections_API,
                 "ZE_serverinfo_set_maxconnections", (ZE_SERVERINFO svrInfo, LONG conns),
                 (svrInfo, conns),
                 (ZT(svrinfo, "svrInfo", svrInfo, "A/"), ZT(long, "conns", &conns, "V/")))
ZEL_TRACED_ENTRY(int, ZE_serverinfo_get_minbufsize, ZE_serverinfo_get_minbufsize_API,
                 "ZE_serverinfo_get_minbufsize", (ZE_SERVERINFO svrInfo, LONG* bufsize),
                 (svrInfo, bufsize),
                 (ZT(svrinfo, "svrInfo", svrInfo, "A/"), ZT(long, "bufsize", bufsize, "A/v")))
ZEL_TRACED_ENTRY(int, ZE_serverinfo_set_minbufsize, ZE_serverinfo_set_minbufsize_API,
                 "ZE_serverinfo_set_minbufsize", (ZE_SERVERINFO svrInfo, LONG bufsize),
                 (svrInfo, bufsize),
                 (ZT(svrinfo, "svrInfo", svrInfo, "A/"), ZT(long, "bufsize", &bufsize, "V/")))
ZEL_TRACED_ENTRY(int, ZE_serverinfo_get_maxbufsize, ZE_serverinfo_get_maxbufsize_API,
                 "ZE_serverinfo_get_maxbufsize", (ZE_SERVERINFO svrInfo, LONG* bufsize),
                 (svrInfo, bufsize),
                 (ZT(svrinfo, "svrInfo", svrInfo, "A/"), ZT(long, "bufsize", bufsize, "A/v")))
ZEL_TRACED_ENTRY(int, ZE_serverinfo_set_maxbufsize, ZE_serverinfo_set_maxbufsize_API,
                 "ZE_serverinfo_set_maxbufsize", (ZE_SERVERINFO svrInfo, LONG bufsize),
                 (svrInfo, bufsize),
                 (ZT(svrinfo, "svrInfo", svrInfo, "A/"), ZT(long, "bufsize", &bufsize, "V/")))
ZEL_TRACED_ENTRY(int, ZE_serverinfo_get_minbufobjects, ZE_serverinfo_get_minbufobjects_API,
                 "ZE_serverinfo_get_minbufobjects", (ZE_SERVERINFO svrInfo, LONG* bufobjects),
                 (svrInfo, bufobjects),
                 (ZT(svrinfo, "svrInfo", svrInfo, "A/"), ZT(long, "bufobjects", bufobjects, "A/v")))
ZEL_TRACED_ENTRY(int, ZE_serverinfo_set_minbufobjects, ZE_serverinfo_set_minbufobjects_API,
                 "ZE_serverinfo_set_minbufobjects", (ZE_SERVERINFO svrInfo, LONG bufobjects),
                 (svrInfo, bufobjects),
                 (ZT(svrinfo, "svrInfo", svrInfo, "A/"), ZT(long, "bufobjects", &bufobjects, "V/")))
ZEL_TRACED_ENTRY(int, ZE_serverinfo_get_maxblobsize, ZE_serverinfo_get_maxblobsize_API,
                 "ZE_serverinfo_get_maxblobsize", (ZE_SERVERINFO svrInfo, LONG* blobsize),
                 (svrInfo, blobsize),
                 (ZT(svrinfo, "svrInfo", svrInfo, "A/"), ZT(long, "blobsize", blobsize, "A/v")))
ZEL_TRACED_ENTRY(int, ZE_serverinfo_set_maxblobsize, ZE_serverinfo_set_maxblobsize_API,
                 "ZE_serverinfo_set_maxblobsize", (ZE_SERVERINFO svrInfo, LONG blobsize),
                 (svrInfo, blobsize),
                 (ZT(svrinfo, "svrInfo", svrInfo, "A/"), ZT(long, "blobsize", &blobsize, "V/")))
ZEL_TRACED_ENTRY(int, ZE_serverinfo_get_blobmem, ZE_serverinfo_get_blobmem_API,
                 "ZE_serverinfo_get_blobmem", (ZE_SERVERINFO svrInfo, LONG* blobmem),
                 (svrInfo, blobmem),
                 (ZT(svrinfo, "svrInfo", svrInfo, "A/"), ZT(long, "blobmem", blobmem, "A/v")))
ZEL_TRACED_ENTRY(int, ZE_serverinfo_set_blobmem, ZE_serverinfo_set_blobmem_API,
                 "ZE_serverinfo_set_blobmem", (ZE_SERVERINFO svrInfo, LONG blobmem),
                 (svrInfo, blobmem),
                 (ZT(svrinfo, "svrInfo", svrInfo, "A/"), ZT(long, "blobmem", &blobmem, "V/")))
ZEL_TRACED_ENTRY(int, ZE_serverinfo_get_autocommit, ZE_serverinfo_get_autocommit_API,
                 "ZE_serverinfo_get_autocommit", (ZE_SERVERINFO svrInfo, LONG* autocommit),
                 (svrInfo, autocommit),
                 (ZT(svrinfo, "svrInfo", svrInfo, "A/"), ZT(long, "autocommit", autocommit, "A/v")))
ZEL_TRACED_ENTRY(int, ZE_serverinfo_set_autocommit, ZE_serverinfo_set_autocommit_API,
                 "ZE_serverinfo_set_autocommit", (ZE_SERVERINFO svrInfo, LONG autocommit),
                 (svrInfo, autocommit),
                 (ZT(svrinfo, "svrInfo", svrInfo, "A/"), ZT(long, "autocommit", &autocommit, "V/")))
ZEL_TRACED_ENTRY(int, ZE_serverinfo_get_maxinitialfeats, ZE_serverinfo_get_maxinitialfeats_API,
                 "ZE_serverinfo_get_maxinitialfeats", (ZE_SERVERINFO svrInfo, LONG* initfeats),
                 (svrInfo, initfeats),
                 (ZT(svrinfo, "svrInfo", svrInfo, "A/"), ZT(long, "initfeats", initfeats, "A/v")))
ZEL_TRACED_ENTRY(int, ZE_serverinfo_set_maxinitialfeats, ZE_serverinfo_set_maxinitialfeats_API,
                 "ZE_serverinfo_set_maxinitialfeats", (ZE_SERVERINFO svrInfo, LONG initfeats),
                 (svrInfo, initfeats),
                 (ZT(svrinfo, "svrInfo", svrInfo, "A/"), ZT(long, "initfeats", &initfeats, "V/")))
ZEL_TRACED_ENTRY(int, ZE_serverinfo_get_maxdistinct, ZE_serverinfo_get_maxdistinct_API,
                 "ZE_serverinfo_get_maxdistinct", (ZE_SERVERINFO svrInfo, LONG* distinct),
                 (svrInfo, distinct),
                 (ZT(svrinfo, "svrInfo", svrInfo, "A/"), ZT(long, "distinct", distinct, "A/v")))
ZEL_TRACED_ENTRY(int, ZE_serverinfo_set_maxdistinct, ZE_serverinfo_set_maxdistinct_API,
                 "ZE_serverinfo_set_maxdistinct", (ZE_SERVERINFO svrInfo, LONG distinct),
                 (svrInfo, distinct),
                 (ZT(svrinfo, "svrInfo", svrInfo, "A/"), ZT(long, "distinct", &distinct, "V/")))
ZEL_TRACED_ENTRY(int, ZE_serverinfo_get_streampoolsize, ZE_serverinfo_get_streampoolsize_API,
                 "ZE_serverinfo_get_streampoolsize", (ZE_SERVERINFO svrInfo, LONG* streampool),
                 (svrInfo, streampool),
                 (ZT(svrinfo, "svrInfo", svrInfo, "A/"), ZT(long, "streampool", streampool, "A/v")))
ZEL_TRACED_ENTRY(int, ZE_serverinfo_set_streampoolsize, ZE_serverinfo_set_streampoolsize_API,
                 "ZE_serverinfo_set_streampoolsize", (ZE_SERVERINFO svrInfo, LONG streampool),
                 (svrInfo, streampool),
                 (ZT(svrinfo, "svrInfo", svrInfo, "A/"), ZT(long, "streampool", &streampool, "V/")))
ZEL_TRACED_ENTRY(int, ZE_serverinfo_get_shapeptsbufsize, ZE_serverinfo_get_shapeptsbufsize_API,
                 "ZE_serverinfo_get_shapeptsbufsize", (ZE_SERVERINFO svrInfo, LONG* ptsbufsize),
                 (svrInfo, ptsbufsize),
                 (ZT(svrinfo, "svrInfo", svrInfo, "A/"), ZT(long, "ptsbufsize", ptsbufsize, "A/v")))
ZEL_TRACED_ENTRY(int, ZE_serverinfo_set_shapeptsbufsize, ZE_serverinfo_set_shapeptsbufsize_API,
                 "ZE_serverinfo_set_shapeptsbufsize", (ZE_SERVERINFO svrInfo, LONG ptsbufsize),
                 (svrInfo, ptsbufsize),
                 (ZT(svrinfo, "svrInfo", svrInfo, "A/"), ZT(long, "ptsbufsize", &ptsbufsize, "V/")))
ZEL_TRACED_ENTRY(int, ZE_serverinfo_get_attrbufsize, ZE_serverinfo_get_attrbufsize_API,
                 "ZE_serverinfo_get_attrbufsize", (ZE_SERVERINFO svrInfo, LONG* attrbuf),
                 (svrInfo, attrbuf),
                 (ZT(svrinfo, "svrInfo", svrInfo, "A/"), ZT(long, "attrbuf", attrbuf, "A/v")))
ZEL_TRACED_ENTRY(int, ZE_serverinfo_set_attrbufsize, ZE_serverinfo_set_attrbufsize_API,
                 "ZE_serverinfo_set_attrbufsize", (ZE_SERVERINFO svrInfo, LONG attrbuf),
                 (svrInfo, attrbuf),
                 (ZT(svrinfo, "svrInfo", svrInfo, "A/"), ZT(long, "attrbuf", &attrbuf, "V/")))
ZEL_TRACED_ENTRY(int, ZE_serverinfo_get_rasterbufsize, ZE_serverinfo_get_rasterbufsize_API,
                 "ZE_serverinfo_get_rasterbufsize", (ZE_SERVERINFO svrInfo, LONG* rasterbuf),
                 (svrInfo, rasterbuf),
                 (ZT(svrinfo, "svrInfo", svrInfo, "A/"), ZT(long, "rasterbuf", rasterbuf, "A/v")))
ZEL_TRACED_ENTRY(int, ZE_serverinfo_set_rasterbufsize, ZE_serverinfo_set_rasterbufsize_API,
                 "ZE_serverinfo_set_rasterbufsize", (ZE_SERVERINFO svrInfo, LONG rasterbuf),
                 (svrInfo, rasterbuf),
                 (ZT(svrinfo, "svrInfo", svrInfo, "A/"), ZT(long, "rasterbuf", &rasterbuf, "V/")))
ZEL_TRACED_ENTRY(int, ZE_serverinfo_get_maxarraysize, ZE_serverinfo_get_maxarraysize_API,
                 "ZE_serverinfo_get_maxarraysize", (ZE_SERVERINFO svrInfo, LONG* maxarray),
                 (svrInfo, maxarray),
                 (ZT(svrinfo, "svrInfo", svrInfo, "A/"), ZT(long, "maxarray", maxarray, "A/v")))
ZEL_TRACED_ENTRY(int, ZE_serverinfo_set_maxarraysize, ZE_serverinfo_set_maxarraysize_API,
                 "ZE_serverinfo_set_maxarraysize", (ZE_SERVERINFO svrInfo, LONG maxarray),
                 (svrInfo, maxarray),
                 (ZT(svrinfo, "svrInfo", svrInfo, "A/"), ZT(long, "maxarray", &maxarray, "V/")))
ZEL_TRACED_ENTRY(int, ZE_serverinfo_get_maxarraybytes, ZE_serverinfo_get_maxarraybytes_API,
                 "ZE_serverinfo_get_maxarraybytes", (ZE_SERVERINFO svrInfo, LONG* arraybytes),
                 (svrInfo, arraybytes),
                 (ZT(svrinfo, "svrInfo", svrInfo, "A/"), ZT(long, "arraybytes", arraybytes, "A/v")))
ZEL_TRACED_ENTRY(int, ZE_serverinfo_set_maxarraybytes, ZE_serverinfo_set_maxarraybytes_API,
                 "ZE_serverinfo_set_maxarraybytes", (ZE_SERVERINFO svrInfo, LONG arraybytes),
                 (svrInfo, arraybytes),
                 (ZT(svrinfo, "svrInfo", svrInfo, "A/"), ZT(long, "arraybytes", &arraybytes, "V/")))
ZEL_TRACED_ENTRY(int, ZE_serverinfo_get_maxtimediff, ZE_serverinfo_get_maxtimediff_API,
                 "ZE_serverinfo_get_maxtimediff", (ZE_SERVERINFO svrInfo, LONG* timediff),
                 (svrInfo, timediff),
                 (ZT(svrinfo, "svrInfo", svrInfo, "A/"), ZT(long, "timediff", timediff, "A/v")))
ZEL_TRACED_ENTRY(int, ZE_serverinfo_set_maxtimediff, ZE_serverinfo_set_maxtimediff_API,
                 "ZE_serverinfo_set_maxtimediff", (ZE_SERVERINFO svrInfo, LONG timediff),
                 (svrInfo, timediff),
                 (ZT(svrinfo, "svrInfo", svrInfo, "A/"), ZT(long, "timediff", &timediff, "V/")))
ZEL_TRACED_ENTRY(int, ZE_serverinfo_get_tcpkeepalive, ZE_serverinfo_get_tcpkeepalive_API,
                 "ZE_serverinfo_get_tcpkeepalive", (ZE_SERVERINFO svrInfo, BOOL* tcpkeepalive),
                 (svrInfo, tcpkeepalive),
                 (ZT(svrinfo, "svrInfo", svrInfo, "A/"),
                  ZT(bool, "tcpkeepalive", tcpkeepalive, "A/v")))
ZEL_TRACED_ENTRY(int, ZE_serverinfo_set_tcpkeepalive, ZE_serverinfo_set_tcpkeepalive_API,
                 "ZE_serverinfo_set_tcpkeepalive", (ZE_SERVERINFO svrInfo, BOOL tcpkeepalive),
                 (svrInfo, tcpkeepalive),
                 (ZT(svrinfo, "svrInfo", svrInfo, "A/"),
                  ZT(bool, "tcpkeepalive", &tcpkeepalive, "V/")))
ZEL_TRACED_ENTRY(int, ZE_serverinfo_get_readonly, ZE_serverinfo_get_readonly_API,
                 "ZE_serverinfo_get_readonly", (ZE_SERVERINFO svrInfo, BOOL* readonly),
                 (svrInfo, readonly),
                 (ZT(svrinfo, "svrInfo", svrInfo, "A/"), ZT(bool, "readonly", readonly, "A/v")))
ZEL_TRACED_ENTRY(int, ZE_serverinfo_set_readonly, ZE_serverinfo_set_readonly_API,
                 "ZE_serverinfo_set_readonly", (ZE_SERVERINFO svrInfo, BOOL readonly),
                 (svrInfo, readonly),
                 (ZT(svrinfo, "svrInfo", svrInfo, "A/"), ZT(bool, "readonly", &readonly, "V/")))
ZEL_TRACED_ENTRY(int, ZE_serverinfo_get_defaultprecision, ZE_serverinfo_get_defaultprecision_API,
                 "ZE_serverinfo_get_defaultprecision", (ZE_SERVERINFO svrInfo, LONG* precision),
                 (svrInfo, precision),
                 (ZT(svrinfo, "svrInfo", svrInfo, "A/"), ZT(long, "precision", precision, "A/v")))
ZEL_TRACED_ENTRY(int, ZE_serverinfo_set_defaultprecision, ZE_serverinfo_set_defaultprecision_API,
                 "ZE_serverinfo_set_defaultprecision", (ZE_SERVERINFO svrInfo, LONG precision),
                 (svrInfo, precision),
                 (ZT(svrinfo, "svrInfo", svrInfo, "A/"), ZT(long, "precision", &precision, "V/")))
ZEL_TRACED_ENTRY(int, ZE_serverinfo_get_tlm_interval, ZE_serverinfo_get_tlm_interval_API,
                 "ZE_serverinfo_get_tlm_interval", (ZE_SERVERINFO svrInfo, LONG* tlm_interval),
                 (svrInfo, tlm_interval),
                 (ZT(svrinfo, "svrInfo", svrInfo, "A/"),
                  ZT(long, "tlm_interval", tlm_interval, "A/v")))
ZEL_TRACED_ENTRY(int, ZE_serverinfo_set_tlm_interval, ZE_serverinfo_set_tlm_interval_API,
                 "ZE_serverinfo_set_tlm_interval", (ZE_SERVERINFO svrInfo, LONG tlm_interval),
                 (svrInfo, tlm_interval),
                 (ZT(svrinfo, "svrInfo", svrInfo, "A/"),
                  ZT(long, "tlm_interval", &tlm_interval, "V/")))
ZEL_TRACED_ENTRY(int, ZE_serverinfo_get_logfilepoolsize, ZE_serverinfo_get_logfilepoolsize_API,
                 "ZE_serverinfo_get_logfilepoolsize",
                 (ZE_SERVERINFO svrInfo, LONG* logfilepoolsize), (svrInfo, logfilepoolsize),
                 (ZT(svrinfo, "svrInfo", svrInfo, "A/"),
                  ZT(long, "logfilepoolsize", logfilepoolsize, "A/v")))
ZEL_TRACED_ENTRY(int, ZE_serverinfo_set_logfilepoolsize, ZE_serverinfo_set_logfilepoolsize_API,
                 "ZE_serverinfo_set_logfilepoolsize", (ZE_SERVERINFO svrInfo, LONG logfilepoolsize),
                 (svrInfo, logfilepoolsize),
                 (ZT(svrinfo, "svrInfo", svrInfo, "A/"),
                  ZT(long, "logfilepoolsize", &logfilepoolsize, "V/")))
ZEL_TRACED_ENTRY(int, ZE_serverinfo_get_maxstandalonelogs, ZE_serverinfo_get_maxstandalonelogs_API,
                 "ZE_serverinfo_get_maxstandalonelogs",
                 (ZE_SERVERINFO svrInfo, LONG* maxstandalonelogs), (svrInfo, maxstandalonelogs),
                 (ZT(svrinfo, "svrInfo", svrInfo, "A/"),
                  ZT(long, "maxstandalonelogs", maxstandalonelogs, "A/v")))
ZEL_TRACED_ENTRY(int, ZE_serverinfo_set_maxstandalonelogs, ZE_serverinfo_set_maxstandalonelogs_API,
                 "ZE_serverinfo_set_maxstandalonelogs",
                 (ZE_SERVERINFO svrInfo, LONG maxstandalonelogs), (svrInfo, maxstandalonelogs),
                 (ZT(svrinfo, "svrInfo", svrInfo, "A/"),
                  ZT(long, "maxstandalonelogs", &maxstandalonelogs, "V/")))
ZEL_TRACED_ENTRY(int, ZE_serverinfo_get_allowsessionlogfile,
                 ZE_serverinfo_get_allowsessionlogfile_API, "ZE_serverinfo_get_allowsessionlogfile",
                 (ZE_SERVERINFO svrInfo, BOOL* allowsessionlogfile), (svrInfo, allowsessionlogfile),
                 (ZT(svrinfo, "svrInfo", svrInfo, "A/"),
                  ZT(bool, "allowsessionlogfile", allowsessionlogfile, "A/v")))
ZEL_TRACED_ENTRY(int, ZE_serverinfo_set_allowsessionlogfile,
                 ZE_serverinfo_set_allowsessionlogfile_API, "ZE_serverinfo_set_allowsessionlogfile",
                 (ZE_SERVERINFO svrInfo, BOOL allowsessionlogfile), (svrInfo, allowsessionlogfile),
                 (ZT(svrinfo, "svrInfo", svrInfo, "A/"),
                  ZT(bool, "allowsessionlogfile", &allowsessionlogfile, "V/")))
ZEL_TRACED_ENTRY(int, ZE_serverinfo_get_holdlogpooltables, ZE_serverinfo_get_holdlogpooltables_API,
                 "ZE_serverinfo_get_holdlogpooltables",
                 (ZE_SERVERINFO svrInfo, BOOL* holdlogpooltables), (svrInfo, holdlogpooltables),
                 (ZT(svrinfo, "svrInfo", svrInfo, "A/"),
                  ZT(bool, "holdlogpooltables", holdlogpooltables, "A/v")))
ZEL_TRACED_ENTRY(int, ZE_serverinfo_set_holdlogpooltables, ZE_serverinfo_set_holdlogpooltables_API,
                 "ZE_serverinfo_set_holdlogpooltables",
                 (ZE_SERVERINFO svrInfo, BOOL holdlogpooltables), (svrInfo, holdlogpooltables),
                 (ZT(svrinfo, "svrInfo", svrInfo, "A/"),
                  ZT(bool, "holdlogpooltables", &holdlogpooltables, "V/")))
ZEL_TRACED_ENTRY(int, ZE_serverinfo_get_stateautolocking, ZE_serverinfo_get_stateautolocking_API,
                 "ZE_serverinfo_get_stateautolocking", (ZE_SERVERINFO svrInfo, BOOL* stateautolock),
                 (svrInfo, stateautolock),
                 (ZT(svrinfo, "svrInfo", svrInfo, "A/"),
                  ZT(bool, "stateautolock", stateautolock, "A/v")))
ZEL_TRACED_ENTRY(int, ZE_serverinfo_set_stateautolocking, ZE_serverinfo_set_stateautolocking_API,
                 "ZE_serverinfo_set_stateautolocking", (ZE_SERVERINFO svrInfo, BOOL stateautolock),
                 (svrInfo, stateautolock),
                 (ZT(svrinfo, "svrInfo", svrInfo, "A/"),
                  ZT(bool, "stateautolock", &stateautolock, "V/")))
ZEL_TRACED_ENTRY(int, ZE_serverinfo_get_layerautolocking, ZE_serverinfo_get_layerautolocking_API,
                 "ZE_serverinfo_get_layerautolocking", (ZE_SERVERINFO svrInfo, BOOL* layerautolock),
                 (svrInfo, layerautolock),
                 (ZT(svrinfo, "svrInfo", svrInfo, "A/"),
                  ZT(bool, "layerautolock", layerautolock, "A/v")))
ZEL_TRACED_ENTRY(int, ZE_serverinfo_set_layerautolocking, ZE_serverinfo_set_layerautolocking_API,
                 "ZE_serverinfo_set_layerautolocking", (ZE_SERVERINFO svrInfo, BOOL layerautolock),
                 (svrInfo, layerautolock),
                 (ZT(svrinfo, "svrInfo", svrInfo, "A/"),
                  ZT(bool, "layerautolock", &layerautolock, "V/")))
ZEL_TRACED_ENTRY(int, ZE_serverinfo_get_int64types, ZE_serverinfo_get_int64types_API,
                 "ZE_serverinfo_get_int64types", (ZE_SERVERINFO svrInfo, BOOL* int64types),
                 (svrInfo, int64types),
                 (ZT(svrinfo, "svrInfo", svrInfo, "A/"), ZT(bool, "int64types", int64types, "A/v")))
ZEL_TRACED_ENTRY(int, ZE_serverinfo_set_int64types, ZE_serverinfo_set_int64types_API,
                 "ZE_serverinfo_set_int64types", (ZE_SERVERINFO svrInfo, BOOL int64types),
                 (svrInfo, int64types),
                 (ZT(svrinfo, "svrInfo", svrInfo, "A/"), ZT(bool, "int64types", &int64types, "V/")))
ZEL_TRACED_ENTRY(int, ZE_serverinfo_get_largeidblock, ZE_serverinfo_get_largeidblock_API,
                 "ZE_serverinfo_get_largeidblock", (ZE_SERVERINFO svrInfo, LONG* LargeIdBlock),
                 (svrInfo, LargeIdBlock),
                 (ZT(svrinfo, "svrInfo", svrInfo, "A/"),
                  ZT(long, "LargeIdBlock", LargeIdBlock, "A/v")))
ZEL_TRACED_ENTRY(int, ZE_serverinfo_set_largeidblock, ZE_serverinfo_set_largeidblock_API,
                 "ZE_serverinfo_set_largeidblock", (ZE_SERVERINFO svrInfo, LONG LargeIdBlock),
                 (svrInfo, LargeIdBlock),
                 (ZT(svrinfo, "svrInfo", svrInfo, "A/"),
                  ZT(long, "LargeIdBlock", &LargeIdBlock, "V/")))
ZEL_TRACED_ENTRY(int, ZE_serverinfo_get_smallidblock, ZE_serverinfo_get_smallidblock_API,
                 "ZE_serverinfo_get_smallidblock", (ZE_SERVERINFO svrInfo, LONG* SmallIdBlock),
                 (svrInfo, SmallIdBlock),
                 (ZT(svrinfo, "svrInfo", svrInfo, "A/"),
                  ZT(long, "SmallIdBlock", SmallIdBlock, "A/v")))
ZEL_TRACED_ENTRY(int, ZE_serverinfo_set_smallidblock, ZE_serverinfo_set_smallidblock_API,
                 "ZE_serverinfo_set_smallidblock", (ZE_SERVERINFO svrInfo, LONG SmallIdBlock),
                 (svrInfo, SmallIdBlock),
                 (ZT(svrinfo, "svrInfo", svrInfo, "A/"),
                  ZT(long, "SmallIdBlock", &SmallIdBlock, "V/")))
ZEL_TRACED_ENTRY(int, ZE_serverinfo_get_errlogmode, ZE_serverinfo_get_errlogmode_API,
                 "ZE_serverinfo_get_errlogmode", (ZE_SERVERINFO svrInfo, LONG* ErrlogMode),
                 (svrInfo, ErrlogMode),
                 (ZT(svrinfo, "svrInfo", svrInfo, "A/"), ZT(long, "ErrlogMode", ErrlogMode, "A/v")))
ZEL_TRACED_ENTRY(int, ZE_serverinfo_set_errlogmode, ZE_serverinfo_set_errlogmode_API,
                 "ZE_serverinfo_set_errlogmode", (ZE_SERVERINFO svrInfo, LONG ErrlogMode),
                 (svrInfo, ErrlogMode),
                 (ZT(svrinfo, "svrInfo", svrInfo, "A/"), ZT(long, "ErrlogMode", &ErrlogMode, "V/")))
ZEL_TRACED_ENTRY(int, ZE_serverinfo_get_procstats, ZE_serverinfo_get_procstats_API,
                 "ZE_serverinfo_get_procstats", (ZE_SERVERINFO svrInfo, LONG* Procstats),
                 (svrInfo, Procstats),
                 (ZT(svrinfo, "svrInfo", svrInfo, "A/"), ZT(long, "Procstats", Procstats, "A/v")))
ZEL_TRACED_ENTRY(int, ZE_serverinfo_set_procstats, ZE_serverinfo_set_procstats_API,
                 "ZE_serverinfo_set_procstats", (ZE_SERVERINFO svrInfo, LONG Procstats),
                 (svrInfo, Procstats),
                 (ZT(svrinfo, "svrInfo", svrInfo, "A/"), ZT(long, "Procstats", &Procstats, "V/")))
ZEL_TRACED_ENTRY(int, ZE_serverinfo_get_precision10, ZE_serverinfo_get_precision10_API,
                 "ZE_serverinfo_get_precision10", (ZE_SERVERINFO svrInfo, BOOL* Precision10),
                 (svrInfo, Precision10),
                 (ZT(svrinfo, "svrInfo", svrInfo, "A/"),
                  ZT(bool, "Precision10", Precision10, "A/v")))
ZEL_TRACED_ENTRY(int, ZE_serverinfo_set_precision10, ZE_serverinfo_set_precision10_API,
                 "ZE_serverinfo_set_precision10", (ZE_SERVERINFO svrInfo, BOOL Precision10),
                 (svrInfo, Precision10),
                 (ZT(svrinfo, "svrInfo", svrInfo, "A/"),
                  ZT(bool, "Precision10", &Precision10, "V/")))
ZEL_TRACED_ENTRY(int, ZE_serverinfo_get_detect8Xnullshape, ZE_serverinfo_get_detect8Xnullshape_API,
                 "ZE_serverinfo_get_detect8Xnullshape",
                 (ZE_SERVERINFO svrInfo, BOOL* Detect8XNullShape), (svrInfo, Detect8XNullShape),
                 (ZT(svrinfo, "svrInfo", svrInfo, "A/"),
                  ZT(bool, "Detect8XNullShape", Detect8XNullShape, "A/v")))
ZEL_TRACED_ENTRY(int, ZE_serverinfo_set_detect8Xnullshape, ZE_serverinfo_set_detect8Xnullshape_API,
                 "ZE_serverinfo_set_detect8Xnullshape",
                 (ZE_SERVERINFO svrInfo, BOOL Detect8XNullShape), (svrInfo, Detect8XNullShape),
                 (ZT(svrinfo, "svrInfo", svrInfo, "A/"),
                  ZT(bool, "Detect8XNullShape", &Detect8XNullShape, "V/")))
ZEL_TRACED_ENTRY(int, ZE_serverinfo_get_disableautoreg, ZE_serverinfo_get_disableautoreg_API,
                 "ZE_serverinfo_get_disableautoreg", (ZE_SERVERINFO svrInfo, BOOL* DisableAutoReg),
                 (svrInfo, DisableAutoReg),
                 (ZT(svrinfo, "svrInfo", svrInfo, "A/"),
                  ZT(bool, "DisableAutoReg", DisableAutoReg, "A/v")))
ZEL_TRACED_ENTRY(int, ZE_serverinfo_set_disableautoreg, ZE_serverinfo_set_disableautoreg_API,
                 "ZE_serverinfo_set_disableautoreg", (ZE_SERVERINFO svrInfo, BOOL DisableAutoReg),
                 (svrInfo, DisableAutoReg),
                 (ZT(svrinfo, "svrInfo", svrInfo, "A/"),
                  ZT(bool, "DisableAutoReg", &DisableAutoReg, "V/")))
ZEL_TRACED_ENTRY(int, ZE_serverinfo_get_trimlocking, ZE_serverinfo_get_trimlocking_API,
                 "ZE_serverinfo_get_trimlocking", (ZE_SERVERINFO svrInfo, LONG* trimLocking),
                 (svrInfo, trimLocking),
                 (ZT(svrinfo, "svrInfo", svrInfo, "A/"),
                  ZT(long, "trimLocking", trimLocking, "A/v")))
ZEL_TRACED_ENTRY(int, ZE_serverinfo_set_trimlocking, ZE_serverinfo_set_trimlocking_API,
                 "ZE_serverinfo_set_trimlocking", (ZE_SERVERINFO svrInfo, LONG trimLocking),
                 (svrInfo, trimLocking),
                 (ZT(svrinfo, "svrInfo", svrInfo, "A/"),
                  ZT(long, "trimLocking", &trimLocking, "V/")))
ZEL_TRACED_ENTRY(int, ZE_serverinfo_get_maxgridsperfeat, ZE_serverinfo_get_maxgridsperfeat_API,
                 "ZE_serverinfo_get_maxgridsperfeat", (ZE_SERVERINFO svrInfo, LONG* maxGrids),
                 (svrInfo, maxGrids),
                 (ZT(svrinfo, "svrInfo", svrInfo, "A/"), ZT(long, "maxGrids", maxGrids, "A/"),
                  ZT(long, "maxGirds", maxGrids, "/v")))
ZEL_TRACED_ENTRY(int, ZE_serverinfo_set_maxgridsperfeat, ZE_serverinfo_set_maxgridsperfeat_API,
                 "ZE_serverinfo_set_maxgridsperfeat", (ZE_SERVERINFO svrInfo, LONG maxGrids),
                 (svrInfo, maxGrids),
                 (ZT(svrinfo, "svrInfo", svrInfo, "A/"), ZT(long, "maxGrids", &maxGrids, "V/")))
// Frees the descriptions that the describe call hands out: each record's
// name block and ascending array (records with a column count of 0 own
// none), then the array.
ZEL_TRACED_ENTRY(void, ZE_table_free_index_descriptionsW, ZE_table_free_index_descriptionsW_API,
                 "ZE_table_free_index_descriptions", (LONG count, ZE_INDEX_DEFW* defs),
                 (count, defs),
                 (ZT(long, "count", &count, "V/"),
                  ZT_OPAQUE("ZE_INDEX_DEF", "index_defs", defs, "A/")))

// ---- Tables: create, describe, list, delete and truncate, permissions.
// Qualified table names hold 225 characters; names given to create 159.
ZEL_TRACED_ENTRY(int, ZE_table_createW, ZE_table_createW_API, "ZE_table_create",
                 (ZE_CONNECTION handle, const WCHAR* table, SHORT num_columns,
                  const ZE_COLUMN_DEFW* column_defs, const WCHAR* config_keyword),
                 (handle, table, num_columns, column_defs, config_keyword),
                 (ZT(connection, "handle", handle, "A/"), ZT(string, "table", table, "V/"),
                  ZT(short, "num_columns", &num_columns, "V/"),
                  ZT(column_def, "column_defs", column_defs, "A/"),
                  ZT_EACH(column_def, "column_defs[%d]", column_defs != nullptr ? num_columns : 0,
                          &column_defs[zt_i], "V/"),
                  ZT(string, "config_keyword", config_keyword, "V/")))
// Free the definitions with ZE_table_free_descriptionsW.
ZEL_TRACED_ENTRY(
    int, ZE_table_describeW, ZE_table_describeW_API, "ZE_table_describe",
    (ZE_CONNECTION handle, const WCHAR* table, SHORT* num_columns, ZE_COLUMN_DEFW** column_defs),
    (handle, table, num_columns, column_defs),
    (ZT(connection, "handle", handle, "A/"), ZT(string, "table", table, "V/"),
     ZT(short, "num_columns", num_columns, "/v"),
     ZT_NEW(column_def, "*column_defs", column_defs, "/a"),
     ZT_EACH(column_def, "column_defs[%d]", ZES_trace_out_count(num_columns, column_defs),
             &(*column_defs)[zt_i], "/v")))
ZEL_TRACED_ENTRY(void, ZE_table_free_descriptionsW, ZE_table_free_descriptionsW_API,
                 "ZE_table_free_descriptions", (ZE_COLUMN_DEFW * column_defs), (column_defs),
                 (ZT(column_def, "column_defs", column_defs, "V/")))
// permissions: any of 2 SELECT, 4 UPDATE, 8 INSERT, 16 DELETE. Free the
// names with ZE_table_free_listW.
ZEL_TRACED_ENTRY(
    int, ZE_table_listW, ZE_table_listW_API, "ZE_table_list",
    (ZE_CONNECTION handle, LONG permissions, LONG* num_tables, WCHAR*** tables),
    (handle, permissions, num_tables, tables),
    (ZT(connection, "handle", handle, "A/"), ZT(long, "permissions", &permissions, "V/"),
     ZT(long, "num_tables", num_tables, "A/v"), ZT_OPAQUE("STRING", "tables", tables, "A/"),
     ZT_EACH(string, "tables[%d]", ZES_trace_out_count(num_tables, tables), (*tables)[zt_i], "/v")))
ZEL_TRACED_ENTRY(void, ZE_table_free_listW, ZE_table_free_listW_API, "ZE_table_free_list",
                 (LONG num_tables, WCHAR** tables), (num_tables, tables),
                 (ZT(long, "num_tables", &num_tables, "V/"),
                  ZT_OPAQUE("STRING", "tables", tables, "A/")))
// Frees a narrow list (implemented over ZE_table_free_listA_API).
ZEL_TRACED_ENTRY(void, ZE_table_free_list, ZE_table_free_listA_API, "ZE_table_free_list",
                 (LONG num_tables, CHAR** tables), (num_tables, tables),
                 (ZT(long, "num_tables", &num_tables, "V/"),
                  ZT_OPAQUE("STRING", "tables", tables, "A/")))
// Column statistics over a construct's rows (mask: ZE_STATS_*); free the
// record with ZE_table_free_statsW (narrow: ZE_table_free_stats).
ZEL_TRACED_ENTRY(int, ZE_table_calculate_statsW, ZE_table_calculate_statsW_API,
                 "ZE_table_calculate_stats",
                 (ZE_CONNECTION handle, const WCHAR* column, LONG mask,
                  const ZE_SQL_CONSTRUCTW* construct, LONG max_distinct, ZE_STATS** stats),
                 (handle, column, mask, construct, max_distinct, stats),
                 (ZT(connection, "handle", handle, "A/"), ZT(string, "column", column, "V/"),
                  ZT(long, "mask", &mask, "V/"), ZT(sql_construct, "construct", construct, "V/"),
                  ZT(long, "max_distinct", &max_distinct, "V/"),
                  ZT_OPAQUE("ZE_STATS", "stats", stats, "A/"),
                  ZT_NEW(stats, "*stats", stats, "/av")))
ZEL_TRACED_ENTRY(int, ZE_table_calculate_stats, ZE_table_calculate_statsA_API,
                 "ZE_table_calculate_stats",
                 (ZE_CONNECTION handle, const CHAR* column, LONG mask,
                  const ZE_SQL_CONSTRUCT* construct, LONG max_distinct, ZE_STATS** stats),
                 (handle, column, mask, construct, max_distinct, stats),
                 (ZT(connection, "handle", handle, "A/"), ZT(astring, "column", column, "V/"),
                  ZT(long, "mask", &mask, "V/"), ZT(sql_constructA, "construct", construct, "V/"),
                  ZT(long, "max_distinct", &max_distinct, "V/"),
                  ZT_OPAQUE("ZE_STATS", "stats", stats, "A/"),
                  ZT_NEW(stats, "*stats", stats, "/av")))
ZEL_TRACED_ENTRY(void, ZE_table_free_statsW, ZE_table_free_statsW_API, "ZE_table_free_stats",
                 (ZE_STATS * stats), (stats), (ZT_OPAQUE("ZE_STATS", "stats", stats, "A/")))
ZEL_API_ENTRY(void, ZE_table_free_stats, (ZE_STATS * stats), (stats))
ZEL_TRACED_ENTRY(int, ZE_table_deleteW, ZE_table_deleteW_API, "ZE_table_delete",
                 (ZE_CONNECTION handle, const WCHAR* table), (handle, table),
                 (ZT(connection, "handle", handle, "A/"), ZT(string, "table", table, "V/")))
ZEL_TRACED_ENTRY(int, ZE_table_truncateW, ZE_table_truncateW_API, "ZE_table_truncate",
                 (ZE_CONNECTION handle, const WCHAR* table), (handle, table),
                 (ZT(connection, "handle", handle, "A/"), ZT(string, "table", table, "V/")))
ZEL_TRACED_ENTRY(int, ZE_table_get_permissionsW, ZE_table_get_permissionsW_API,
                 "ZE_table_get_permissions",
                 (ZE_CONNECTION handle, const WCHAR* table, LONG* permissions),
                 (handle, table, permissions),
                 (ZT(connection, "handle", handle, "A/"), ZT(string, "table", table, "V/"),
                  ZT_OK(long, "permissions", permissions, "A/v")))
ZEL_TRACED_ENTRY(int, ZE_table_get_user_permissionsW, ZE_table_get_user_permissionsW_API,
                 "ZE_table_get_user_permissions",
                 (ZE_CONNECTION handle, const WCHAR* user, const WCHAR* table, LONG* permissions),
                 (handle, user, table, permissions),
                 (ZT(connection, "handle", handle, "A/"), ZT(string, "user", user, "V/"),
                  ZT(string, "table", table, "V/"), ZT_OK(long, "permissions", permissions, "A/v")))

// ---- Table columns, renaming and access rights.
ZEL_TRACED_ENTRY(int, ZE_table_add_columnW, ZE_table_add_columnW_API, "ZE_table_add_column",
                 (ZE_CONNECTION handle, const WCHAR* table, const ZE_COLUMN_DEFW* column_def),
                 (handle, table, column_def),
                 (ZT(connection, "handle", handle, "A/"), ZT(string, "table", table, "V/"),
                  ZT(column_def, "column_def", column_def, "V/")))
ZEL_TRACED_ENTRY(int, ZE_table_drop_columnW, ZE_table_drop_columnW_API, "ZE_table_drop_column",
                 (ZE_CONNECTION handle, const WCHAR* table, const WCHAR* column),
                 (handle, table, column),
                 (ZT(connection, "handle", handle, "A/"), ZT(string, "table", table, "V/"),
                  ZT(string, "column", column, "V/")))
ZEL_TRACED_ENTRY(int, ZE_table_alter_columnW, ZE_table_alter_columnW_API, "ZE_table_alter_column",
                 (ZE_CONNECTION handle, const WCHAR* table, const ZE_COLUMNINFO* column),
                 (handle, table, column),
                 (ZT(connection, "handle", handle, "A/"), ZT(string, "table", table, "V/"),
                  ZT(columninfo, "column", column, "V/")))
// The registered columns as one block (free with ZE_table_free_column_list).
ZEL_TRACED_ENTRY(
    int, ZE_table_get_column_listW, ZE_table_get_column_listW_API, "ZE_table_get_column_list",
    (ZE_CONNECTION handle, const WCHAR* table, ZE_COLUMNINFO*** column_list, SHORT* column_count),
    (handle, table, column_list, column_count),
    (ZT(connection, "handle", handle, "A/"),
     ZT_OPAQUE("ZE_COLUMNINFO", "column_list", column_list, "A/"),
     ZT(short, "column_count", column_count, "A/"),
     ZT_EACH(columninfo, "*column_list[%d]", ZES_trace_out_count(column_count, column_list),
             (*column_list)[zt_i], "/v")))
ZEL_TRACED_ENTRY(void, ZE_table_free_column_list, ZE_table_free_column_list_API,
                 "ZE_table_free_column_list", (SHORT count, ZE_COLUMNINFO** col_list),
                 (count, col_list),
                 (ZT(short, "count", &count, "V/"),
                  ZT_OPAQUE("ZE_COLUMNINFO", "col_list", col_list, "A/")))
ZEL_TRACED_ENTRY(int, ZE_table_add_uuid_columnW, ZE_table_add_uuid_columnW_API,
                 "ZE_table_add_uuid_column",
                 (ZE_CONNECTION handle, const WCHAR* table, const WCHAR* column),
                 (handle, table, column),
                 (ZT(connection, "handle", handle, "A/"), ZT(string, "table", table, "V/"),
                  ZT(string, "column", column, "V/")))
ZEL_TRACED_ENTRY(int, ZE_table_populate_uuid_columnW, ZE_table_populate_uuid_columnW_API,
                 "ZE_table_populate_uuid_column",
                 (ZE_CONNECTION handle, const WCHAR* table, const WCHAR* column),
                 (handle, table, column),
                 (ZT(connection, "handle", handle, "A/"), ZT(string, "table", table, "V/"),
                  ZT(string, "column", column, "V/")))
ZEL_TRACED_ENTRY(int, ZE_table_renameW, ZE_table_renameW_API, "ZE_table_rename",
                 (ZE_CONNECTION handle, const WCHAR* old_name, const WCHAR* new_name),
                 (handle, old_name, new_name),
                 (ZT(connection, "handle", handle, "A/"), ZT(string, "old_name", old_name, "V/"),
                  ZT(string, "new_name", new_name, "V/")))
ZEL_TRACED_ENTRY(int, ZE_table_grant_accessW, ZE_table_grant_accessW_API, "ZE_table_grant_access",
                 (ZE_CONNECTION handle, const WCHAR* table, LONG privilege, BOOL grant,
                  const WCHAR* user),
                 (handle, table, privilege, grant, user),
                 (ZT(connection, "handle", handle, "A/"), ZT(string, "table", table, "V/"),
                  ZT(long, "privilege", &privilege, "V/"), ZT(bool, "grant", &grant, "V/"),
                  ZT(string, "user", user, "V/")))
ZEL_TRACED_ENTRY(int, ZE_table_revoke_accessW, ZE_table_revoke_accessW_API,
                 "ZE_table_revoke_access",
                 (ZE_CONNECTION handle, const WCHAR* table, LONG privilege, const WCHAR* user),
                 (handle, table, privilege, user),
                 (ZT(connection, "handle", handle, "A/"), ZT(string, "table", table, "V/"),
                  ZT(long, "privilege", &privilege, "V/"), ZT(string, "user", user, "V/")))

// ---- Qualified table names by the DBMS's rules. qualified_name holds 256
// units; parse fills database 32, owner 32, table 160 and column 65 units.
ZEL_TRACED_ENTRY(int, ZE_table_make_qualified_nameW, ZE_table_make_qualified_nameW_API,
                 "ZE_table_make_qualified_name",
                 (ZE_CONNECTION handle, const WCHAR* database, const WCHAR* owner,
                  const WCHAR* table, const WCHAR* column, WCHAR* qualified_name),
                 (handle, database, owner, table, column, qualified_name),
                 (ZT(connection, "handle", handle, "A/"), ZT(string, "database", database, "V/"),
                  ZT(string, "owner", owner, "V/"), ZT(string, "table", table, "V/"),
                  ZT(string, "column", column, "V/"),
                  ZT_OK(string, "qualified_name", qualified_name, "A/v")))
ZEL_TRACED_ENTRY(int, ZE_table_parse_qualified_nameW, ZE_table_parse_qualified_nameW_API,
                 "ZE_table_parse_qualified_name",
                 (ZE_CONNECTION handle, const WCHAR* qualified_name, WCHAR* database, WCHAR* owner,
                  WCHAR* table, WCHAR* column, BOOL iscolumn),
                 (handle, qualified_name, database, owner, table, column, iscolumn),
                 (ZT(connection, "handle", handle, "A/"),
                  ZT(string, "qualified_name", qualified_name, "A/"),
                  ZT_OK(string, "database", database, "A/v"), ZT_OK(string, "owner", owner, "A/v"),
                  ZT_OK(string, "table", table, "A/v"), ZT_OK(string, "column", column, "A/v"),
                  ZT(bool, "iscolumn", &iscolumn, "V/")))

// ---- Row-id ranges of a registered table.
ZEL_TRACED_ENTRY(int, ZE_table_get_idsW, ZE_table_get_idsW_API, "ZE_table_get_ids",
                 (ZE_CONNECTION handle, const WCHAR* table, LONG num_ids, LONG* start_id,
                  LONG* id_count),
                 (handle, table, num_ids, start_id, id_count),
                 (ZT(connection, "handle", handle, "A/"), ZT(string, "table", table, "V/"),
                  ZT(long, "num_ids", &num_ids, "V/"), ZT_OK(long, "start_id", start_id, "A/v"),
                  ZT_OK(long, "id_count", id_count, "A/v")))
ZEL_TRACED_ENTRY(int, ZE_table_return_idsW, ZE_table_return_idsW_API, "ZE_table_return_ids",
                 (ZE_CONNECTION handle, const WCHAR* table, LONG start_id, LONG ids_returned),
                 (handle, table, start_id, ids_returned),
                 (ZT(connection, "handle", handle, "A/"), ZT(string, "table", table, "V/"),
                  ZT(long, "start_id", &start_id, "V/"),
                  ZT(long, "ids_returned", &ids_returned, "V/")))

// ---- Indexes and the DBMS's statistics. Index names hold 159 characters
// (192 to delete); a keyword 31. index_mask: 1 raster, 2 layer, 4
// multiversion, 8 XML, 16 the table's own indexes.
ZEL_TRACED_ENTRY(int, ZE_table_create_indexW, ZE_table_create_indexW_API, "ZE_table_create_index",
                 (ZE_CONNECTION handle, const WCHAR* table, const WCHAR* column, BOOL unique,
                  BOOL ascending, const WCHAR* index_name, const WCHAR* config_keyword),
                 (handle, table, column, unique, ascending, index_name, config_keyword),
                 (ZT(connection, "handle", handle, "A/"), ZT(string, "table", table, "V/"),
                  ZT(string, "column", column, "V/"), ZT(bool, "unique", &unique, "V/"),
                  ZT(bool, "ascending", &ascending, "V/"),
                  ZT(string, "index_name", index_name, "V/"),
                  ZT(string, "config_keyword", config_keyword, "V/")))
ZEL_TRACED_ENTRY(int, ZE_table_delete_indexW, ZE_table_delete_indexW_API, "ZE_table_delete_index",
                 (ZE_CONNECTION handle, const WCHAR* table, const WCHAR* index),
                 (handle, table, index),
                 (ZT(connection, "handle", handle, "A/"), ZT(string, "table", table, "V/"),
                  ZT(string, "index", index, "V/")))
ZEL_TRACED_ENTRY(int, ZE_table_create_indexesW, ZE_table_create_indexesW_API,
                 "ZE_table_create_indexes",
                 (ZE_CONNECTION handle, const WCHAR* table, SHORT num_indexes,
                  const ZE_INDEX_DEFW* index_defs, const WCHAR* config_keyword),
                 (handle, table, num_indexes, index_defs, config_keyword),
                 (ZT(connection, "handle", handle, "A/"), ZT(string, "table", table, "V/"),
                  ZT(short, "num_indexes", &num_indexes, "V/"),
                  ZT(index_def, "index_defs", index_defs, "A/"),
                  ZT_EACH(index_def, "index_defs[%d]", index_defs != nullptr ? num_indexes : 0,
                          &index_defs[zt_i], "V/"),
                  ZT(string, "config_keyword", config_keyword, "V/")))
// Free the definitions with ZE_table_free_index_descriptionsW.
ZEL_TRACED_ENTRY(int, ZE_table_describe_indexesW, ZE_table_describe_indexesW_API,
                 "ZE_table_describe_indexes",
                 (ZE_CONNECTION handle, const WCHAR* table, SHORT* num_indexes,
                  ZE_INDEX_DEFW** index_defs),
                 (handle, table, num_indexes, index_defs),
                 (ZT(connection, "handle", handle, "A/"), ZT(string, "table", table, "V/"),
                  ZT(short, "num_indexes", num_indexes, "/v"),
                  ZT_NEW(index_def, "*index_defs", index_defs, "/a"),
                  ZT_EACH(index_def, "index_defs[%d]", ZES_trace_out_count(num_indexes, index_defs),
                          &(*index_defs)[zt_i], "/v")))
ZEL_TRACED_ENTRY(int, ZE_table_rebuild_indexW, ZE_table_rebuild_indexW_API,
                 "ZE_table_rebuild_index",
                 (ZE_CONNECTION handle, const WCHAR* table, LONG index_mask),
                 (handle, table, index_mask),
                 (ZT(connection, "handle", handle, "A/"), ZT(string, "table", table, "V/"),
                  ZT(long, "index_mask", &index_mask, "V/")))
// mode: the DBMS's statistics mode text; keyword: the statistics mask (246
// asks for every statistic the server's release knows).
ZEL_TRACED_ENTRY(int, ZE_table_update_dbms_statsW, ZE_table_update_dbms_statsW_API,
                 "ZE_table_update_dbms_stats",
                 (ZE_CONNECTION handle, const WCHAR* table, const WCHAR* index, const WCHAR* mode,
                  LONG keyword),
                 (handle, table, index, mode, keyword),
                 (ZT(connection, "handle", handle, "A/"), ZT(string, "table", table, "V/"),
                  ZT(string, "index", index, "V/"), ZT(string, "mode", mode, "V/"),
                  ZT(long, "keyword", &keyword, "V/")))

// ---- Views, multiversion views and table schema locks (lock_mode 1
// shared, 2 exclusive). Without view_columns the view shows the table
// columns' names.
ZEL_TRACED_ENTRY(
    int, ZE_table_create_viewW, ZE_table_create_viewW_API, "ZE_table_create_view",
    (ZE_CONNECTION handle, const WCHAR* view, SHORT num_view_columns, SHORT num_table_columns,
     WCHAR** view_columns, WCHAR** table_columns, const ZE_SQL_CONSTRUCTW* sqlc),
    (handle, view, num_view_columns, num_table_columns, view_columns, table_columns, sqlc),
    (ZT(connection, "handle", handle, "A/"), ZT(string, "view", view, "V/"),
     ZT(short, "num_view_columns", &num_view_columns, "V/"),
     ZT(short, "num_table_columns", &num_table_columns, "V/"),
     ZT_NAMES("view_columns", "view_columns[%d]", num_view_columns, view_columns, "V/"),
     ZT_NAMES("table_columns", "table_columns[%d]", num_table_columns, table_columns, "V/"),
     ZT(sql_construct, "sqlc", sqlc, "V/")))
ZEL_TRACED_ENTRY(int, ZE_table_create_mv_viewW, ZE_table_create_mv_viewW_API,
                 "ZE_table_create_mv_view",
                 (ZE_CONNECTION handle, const WCHAR* table, const WCHAR* mv_view),
                 (handle, table, mv_view),
                 (ZT(connection, "handle", handle, "A/"), ZT(string, "table", table, "V/"),
                  ZT(string, "mv_view", mv_view, "V/")))
ZEL_TRACED_ENTRY(int, ZE_table_delete_mv_viewW, ZE_table_delete_mv_viewW_API,
                 "ZE_table_delete_mv_view", (ZE_CONNECTION handle, const WCHAR* table),
                 (handle, table),
                 (ZT(connection, "handle", handle, "A/"), ZT(string, "table", table, "V/")))
ZEL_TRACED_ENTRY(int, ZE_table_lockW, ZE_table_lockW_API, "ZE_table_lock",
                 (ZE_CONNECTION handle, const WCHAR* table, LONG lock_mode),
                 (handle, table, lock_mode),
                 (ZT(connection, "handle", handle, "A/"), ZT(string, "table", table, "V/"),
                  ZT(long, "lock_mode", &lock_mode, "V/")))
ZEL_TRACED_ENTRY(int, ZE_table_free_lockW, ZE_table_free_lockW_API, "ZE_table_free_lock",
                 (ZE_CONNECTION handle, const WCHAR* table), (handle, table),
                 (ZT(connection, "handle", handle, "A/"), ZT(string, "table", table, "V/")))
// Free the list with ZE_table_free_locksW.
ZEL_TRACED_ENTRY(int, ZE_table_get_locksW, ZE_table_get_locksW_API, "ZE_table_get_locks",
                 (ZE_CONNECTION handle, const WCHAR* table, LONG* lock_count,
                  ZE_TABLE_LOCK** locks),
                 (handle, table, lock_count, locks),
                 (ZT(connection, "handle", handle, "A/"), ZT(string, "table", table, "V/"),
                  ZT_EACH(table_locks, "locks[%d]", ZES_trace_out_count(lock_count, locks),
                          &(*locks)[zt_i], "/v")))
ZEL_TRACED_ENTRY(void, ZE_table_free_locksW, ZE_table_free_locksW_API, "ZE_table_free_locks",
                 (ZE_TABLE_LOCK * lock_list, LONG lock_count), (lock_list, lock_count),
                 (ZT(table_locks, "lock_list", lock_list, "A/"),
                  ZT_ALWAYS(long, "lock_count", &lock_count, "V/")))

// ---- Primary-key and unique constraints, run as DBMS statements on a
// stream of the connection (refused on multiversion tables). Table,
// constraint and column names are plain identifiers.
ZEL_TRACED_ENTRY(int, ZE_table_create_primarykey_constraintW,
                 ZE_table_create_primarykey_constraintW_API,
                 "ZE_table_create_primarykey_constraint",
                 (ZE_CONNECTION handle, const WCHAR* table, SHORT num_columns, WCHAR** columns,
                  const WCHAR* constraint_name, const WCHAR* config_keyword),
                 (handle, table, num_columns, columns, constraint_name, config_keyword),
                 (ZT(connection, "handle", handle, "A/"), ZT(string, "table", table, "V/"),
                  ZT(short, "num_columns", &num_columns, "V/"),
                  ZT_NAMES("columns", "columns[%d]", num_columns, columns, "V/"),
                  ZT(string, "constraint_name", constraint_name, "V/"),
                  ZT(string, "config_keyword", config_keyword, "V/")))
ZEL_TRACED_ENTRY(int, ZE_table_create_unique_constraintW, ZE_table_create_unique_constraintW_API,
                 "ZE_table_create_unique_constraint",
                 (ZE_CONNECTION handle, const WCHAR* table, SHORT num_columns, WCHAR** columns,
                  const WCHAR* constraint_name, const WCHAR* config_keyword),
                 (handle, table, num_columns, columns, constraint_name, config_keyword),
                 (ZT(connection, "handle", handle, "A/"), ZT(string, "table", table, "V/"),
                  ZT(short, "num_columns", &num_columns, "V/"),
                  ZT_NAMES("columns", "columns[%d]", num_columns, columns, "V/"),
                  ZT(string, "constraint_name", constraint_name, "V/"),
                  ZT(string, "config_keyword", config_keyword, "V/")))
ZEL_TRACED_ENTRY(int, ZE_table_delete_constraintW, ZE_table_delete_constraintW_API,
                 "ZE_table_delete_constraint",
                 (ZE_CONNECTION handle, const WCHAR* table, const WCHAR* constraint_name),
                 (handle, table, constraint_name),
                 (ZT(connection, "handle", handle, "A/"), ZT(string, "table", table, "V/"),
                  ZT(string, "constraint_name", constraint_name, "V/")))

// ---- Narrow table calls in the connection's code page.
ZEL_API_ENTRY(int, ZE_table_create,
              (ZE_CONNECTION handle, const CHAR* table, SHORT num_columns,
               const ZE_COLUMN_DEF* column_defs, const CHAR* config_keyword),
              (handle, table, num_columns, column_defs, config_keyword))
ZEL_API_ENTRY(int, ZE_table_describe,
              (ZE_CONNECTION handle, const CHAR* table, SHORT* num_columns,
               ZE_COLUMN_DEF** column_defs),
              (handle, table, num_columns, column_defs))
ZEL_API_ENTRY(void, ZE_table_free_descriptions, (ZE_COLUMN_DEF * column_defs), (column_defs))
ZEL_API_ENTRY(int, ZE_table_list,
              (ZE_CONNECTION handle, LONG permissions, LONG* num_tables, CHAR*** tables),
              (handle, permissions, num_tables, tables))
ZEL_API_ENTRY(int, ZE_table_delete, (ZE_CONNECTION handle, const CHAR* table), (handle, table))
ZEL_API_ENTRY(int, ZE_table_truncate, (ZE_CONNECTION handle, const CHAR* table), (handle, table))
ZEL_API_ENTRY(int, ZE_table_get_permissions,
              (ZE_CONNECTION handle, const CHAR* table, LONG* permissions),
              (handle, table, permissions))
ZEL_API_ENTRY(int, ZE_table_get_user_permissions,
              (ZE_CONNECTION handle, const CHAR* user, const CHAR* table, LONG* permissions),
              (handle, user, table, permissions))
ZEL_API_ENTRY(int, ZE_table_add_column,
              (ZE_CONNECTION handle, const CHAR* table, const ZE_COLUMN_DEF* column_def),
              (handle, table, column_def))
ZEL_API_ENTRY(int, ZE_table_drop_column,
              (ZE_CONNECTION handle, const CHAR* table, const CHAR* column),
              (handle, table, column))
ZEL_API_ENTRY(int, ZE_table_alter_column,
              (ZE_CONNECTION handle, const CHAR* table, const ZE_COLUMNINFO* column),
              (handle, table, column))
ZEL_API_ENTRY(int, ZE_table_get_column_list,
              (ZE_CONNECTION handle, const CHAR* table, ZE_COLUMNINFO*** column_list,
               SHORT* column_count),
              (handle, table, column_list, column_count))
ZEL_API_ENTRY(int, ZE_table_add_uuid_column,
              (ZE_CONNECTION handle, const CHAR* table, const CHAR* column),
              (handle, table, column))
ZEL_API_ENTRY(int, ZE_table_populate_uuid_column,
              (ZE_CONNECTION handle, const CHAR* table, const CHAR* column),
              (handle, table, column))
ZEL_API_ENTRY(int, ZE_table_get_ids,
              (ZE_CONNECTION handle, const CHAR* table, LONG num_ids, LONG* start_id,
               LONG* id_count),
              (handle, table, num_ids, start_id, id_count))
ZEL_API_ENTRY(int, ZE_table_return_ids,
              (ZE_CONNECTION handle, const CHAR* table, LONG start_id, LONG ids_returned),
              (handle, table, start_id, ids_returned))
ZEL_API_ENTRY(int, ZE_table_rename,
              (ZE_CONNECTION handle, const CHAR* old_name, const CHAR* new_name),
              (handle, old_name, new_name))
ZEL_API_ENTRY(int, ZE_table_grant_access,
              (ZE_CONNECTION handle, const CHAR* table, LONG privilege, BOOL grant,
               const CHAR* user),
              (handle, table, privilege, grant, user))
ZEL_API_ENTRY(int, ZE_table_revoke_access,
              (ZE_CONNECTION handle, const CHAR* table, LONG privilege, const CHAR* user),
              (handle, table, privilege, user))
// qualified_name holds 226 bytes.
ZEL_API_ENTRY(int, ZE_table_make_qualified_name,
              (ZE_CONNECTION handle, const CHAR* database, const CHAR* owner, const CHAR* table,
               const CHAR* column, CHAR* qualified_name),
              (handle, database, owner, table, column, qualified_name))
// database 32, owner 32, table 160 and column 32 bytes.
ZEL_API_ENTRY(int, ZE_table_parse_qualified_name,
              (ZE_CONNECTION handle, const CHAR* qualified_name, CHAR* database, CHAR* owner,
               CHAR* table, CHAR* column, BOOL iscolumn),
              (handle, qualified_name, database, owner, table, column, iscolumn))

// ---- Column descriptions (client memory; every call but free, allows_nulls
// and has_vlbflag needs an open connection in the process).
ZEL_TRACED_ENTRY(int, ZE_columninfo_create, ZE_columninfo_create_API, "ZE_columninfo_create",
                 (ZE_COLUMNINFO * *column), (column),
                 (ZT_OPAQUE("ZE_COLUMNINFO", "column", column, "A/"),
                  ZT_NEW(columninfo, "*column", column, "/av")))
ZEL_TRACED_ENTRY(int, ZE_columninfo_duplicate, ZE_columninfo_duplicate_API,
                 "ZE_columninfo_duplicate",
                 (const ZE_COLUMNINFO* src_columninfo, ZE_COLUMNINFO* tgt_columninfo),
                 (src_columninfo, tgt_columninfo),
                 (ZT(columninfo, "src_columninfo", src_columninfo, "AV/"),
                  ZT(columninfo, "tgt_columninfo", tgt_columninfo, "A/")))
ZEL_TRACED_ENTRY(void, ZE_columninfo_free, ZE_columninfo_free_API, "ZE_columninfo_free",
                 (ZE_COLUMNINFO * column), (column), (ZT(columninfo, "column", column, "A/")))
// 4 when the column allows nulls, else 0.
ZEL_TRACED_ENTRY(int, ZE_columninfo_allows_nulls, ZE_columninfo_allows_nulls_API,
                 "ZE_columninfo_allows_nulls", (const ZE_COLUMNINFO* column), (column),
                 (ZT(columninfo, "column", column, "A/")))
ZEL_TRACED_ENTRY(int, ZE_columninfo_set_allows_nulls, ZE_columninfo_set_allows_nulls_API,
                 "ZE_columninfo_set_allows_nulls", (ZE_COLUMNINFO * column, BOOL allows_nulls),
                 (column, allows_nulls),
                 (ZT(columninfo, "column", column, "A/"),
                  ZT(bool, "allows_nulls", &allows_nulls, "V/")))
ZEL_TRACED_ENTRY(int, ZE_columninfo_get_decimal_digits, ZE_columninfo_get_decimal_digits_API,
                 "ZE_columninfo_get_decimal_digits",
                 (const ZE_COLUMNINFO* column, LONG* decimal_digits), (column, decimal_digits),
                 (ZT(columninfo, "column", column, "A/"),
                  ZT_OK(long, "decimal_digits", decimal_digits, "A/v")))
ZEL_TRACED_ENTRY(int, ZE_columninfo_set_decimal_digits, ZE_columninfo_set_decimal_digits_API,
                 "ZE_columninfo_set_decimal_digits", (ZE_COLUMNINFO * column, LONG decimal_digits),
                 (column, decimal_digits),
                 (ZT(columninfo, "column", column, "A/"),
                  ZT(long, "decimal_digits", &decimal_digits, "V/")))
ZEL_TRACED_ENTRY(int, ZE_columninfo_get_size, ZE_columninfo_get_size_API, "ZE_columninfo_get_size",
                 (const ZE_COLUMNINFO* column, LONG* size), (column, size),
                 (ZT(columninfo, "column", column, "A/"), ZT_OK(long, "size", size, "A/v")))
ZEL_TRACED_ENTRY(int, ZE_columninfo_set_size, ZE_columninfo_set_size_API, "ZE_columninfo_set_size",
                 (ZE_COLUMNINFO * column, LONG size), (column, size),
                 (ZT(columninfo, "column", column, "A/"), ZT(long, "size", &size, "V/")))
ZEL_TRACED_ENTRY(int, ZE_columninfo_get_type, ZE_columninfo_get_type_API, "ZE_columninfo_get_type",
                 (const ZE_COLUMNINFO* column, LONG* type), (column, type),
                 (ZT(columninfo, "column", column, "A/"), ZT_OK(long, "type", type, "A/v")))
ZEL_TRACED_ENTRY(int, ZE_columninfo_set_type, ZE_columninfo_set_type_API, "ZE_columninfo_set_type",
                 (ZE_COLUMNINFO * column, LONG type), (column, type),
                 (ZT(columninfo, "column", column, "A/"), ZT(long, "type", &type, "V/")))
ZEL_TRACED_ENTRY(int, ZE_columninfo_get_object_id, ZE_columninfo_get_object_id_API,
                 "ZE_columninfo_get_object_id", (const ZE_COLUMNINFO* column, LONG* object_id),
                 (column, object_id),
                 (ZT(columninfo, "column", column, "A/"),
                  ZT_OK(long, "object_id", object_id, "A/v")))
ZEL_TRACED_ENTRY(int, ZE_columninfo_get_rowid_type, ZE_columninfo_get_rowid_type_API,
                 "ZE_columninfo_get_rowid_type", (const ZE_COLUMNINFO* column, LONG* rowid_type),
                 (column, rowid_type),
                 (ZT(columninfo, "column", column, "A/"),
                  ZT_OK(long, "rowid_type", rowid_type, "A/v")))
// name holds 32 units, description 64, table_name 226.
ZEL_TRACED_ENTRY(int, ZE_columninfo_get_nameW, ZE_columninfo_get_nameW_API,
                 "ZE_columninfo_get_name", (const ZE_COLUMNINFO* column, WCHAR* name),
                 (column, name),
                 (ZT(columninfo, "column", column, "A/"), ZT_OK(string, "name", name, "A/v")))
ZEL_TRACED_ENTRY(int, ZE_columninfo_get_descriptionW, ZE_columninfo_get_descriptionW_API,
                 "ZE_columninfo_get_description", (const ZE_COLUMNINFO* column, WCHAR* description),
                 (column, description),
                 (ZT(columninfo, "column", column, "A/"),
                  ZT_OK(string, "description", description, "A/v")))
ZEL_TRACED_ENTRY(int, ZE_columninfo_set_descriptionW, ZE_columninfo_set_descriptionW_API,
                 "ZE_columninfo_set_description",
                 (ZE_COLUMNINFO * column, const WCHAR* description), (column, description),
                 (ZT(columninfo, "column", column, "A/"),
                  ZT(string, "description", description, "V/")))
ZEL_TRACED_ENTRY(int, ZE_columninfo_get_table_nameW, ZE_columninfo_get_table_nameW_API,
                 "ZE_columninfo_get_table_name", (const ZE_COLUMNINFO* column, WCHAR* table_name),
                 (column, table_name),
                 (ZT(columninfo, "column", column, "A/"),
                  ZT_OK(string, "table_name", table_name, "A/v")))
ZEL_TRACED_ENTRY(int, ZE_columninfo_get_vlbflag, ZE_columninfo_get_vlbflag_API,
                 "ZE_columninfo_get_vlbflag", (const ZE_COLUMNINFO* column, ULONG* vlbflag),
                 (column, vlbflag),
                 (ZT(columninfo, "column", column, "A/"), ZT_OK(ulong, "vlbflag", vlbflag, "A/v")))
// 1 when the data-model flag is set, else 0.
ZEL_TRACED_ENTRY(int, ZE_columninfo_has_vlbflag, ZE_columninfo_has_vlbflag_API,
                 "ZE_columninfo_has_vlbflag", (const ZE_COLUMNINFO* column), (column),
                 (ZT(columninfo, "column", column, "A/")))
ZEL_TRACED_ENTRY(int, ZE_columninfo_set_vlbflag, ZE_columninfo_set_vlbflag_API,
                 "ZE_columninfo_set_vlbflag", (ZE_COLUMNINFO * column, ULONG vlbflag),
                 (column, vlbflag),
                 (ZT(columninfo, "column", column, "A/"), ZT(ulong, "vlbflag", &vlbflag, "V/")))
// Narrow forms in the process's default code page: name 32 bytes,
// description 65, table_name 226.
ZEL_API_ENTRY(int, ZE_columninfo_get_name, (const ZE_COLUMNINFO* column, CHAR* name),
              (column, name))
ZEL_API_ENTRY(int, ZE_columninfo_get_description, (const ZE_COLUMNINFO* column, CHAR* description),
              (column, description))
ZEL_API_ENTRY(int, ZE_columninfo_set_description, (ZE_COLUMNINFO * column, const CHAR* description),
              (column, description))
ZEL_API_ENTRY(int, ZE_columninfo_get_table_name, (const ZE_COLUMNINFO* column, CHAR* table_name),
              (column, table_name))

// ---- Narrow index, table-lock and multiversion-view calls in the
// connection's code page: table 226 bytes; index names of 1 to 192 bytes
// (delete); multiversion view names of 1 to 159.
ZEL_API_ENTRY(int, ZE_table_delete_index,
              (ZE_CONNECTION handle, const CHAR* table, const CHAR* index), (handle, table, index))
ZEL_API_ENTRY(int, ZE_table_rebuild_index,
              (ZE_CONNECTION handle, const CHAR* table, LONG index_mask),
              (handle, table, index_mask))
ZEL_API_ENTRY(int, ZE_table_lock, (ZE_CONNECTION handle, const CHAR* table, LONG lock_mode),
              (handle, table, lock_mode))
ZEL_API_ENTRY(int, ZE_table_free_lock, (ZE_CONNECTION handle, const CHAR* table), (handle, table))
ZEL_API_ENTRY(int, ZE_table_create_mv_view,
              (ZE_CONNECTION handle, const CHAR* table, const CHAR* mv_view),
              (handle, table, mv_view))
ZEL_API_ENTRY(int, ZE_table_delete_mv_view, (ZE_CONNECTION handle, const CHAR* table),
              (handle, table))
// The index names and constraint names of 1 to 159 (192 to delete) bytes,
// keywords of up to 31; the statistics mode as 8-bit text.
ZEL_API_ENTRY(int, ZE_table_create_index,
              (ZE_CONNECTION handle, const CHAR* table, const CHAR* column, BOOL unique,
               BOOL ascending, const CHAR* index_name, const CHAR* config_keyword),
              (handle, table, column, unique, ascending, index_name, config_keyword))
ZEL_API_ENTRY(int, ZE_table_delete_constraint,
              (ZE_CONNECTION handle, const CHAR* table, const CHAR* constraint_name),
              (handle, table, constraint_name))
ZEL_API_ENTRY(int, ZE_table_update_dbms_stats,
              (ZE_CONNECTION handle, const CHAR* table, const CHAR* index, const CHAR* mode,
               LONG keyword),
              (handle, table, index, mode, keyword))
// Several indexes made or described at once (free the narrow definitions
// with ZE_table_free_index_descriptions); a view over the construct's
// tables (column names of up to 259 bytes); the table's schema locks (free
// them with ZE_table_free_locks); key constraints (column names of 1 to 32
// bytes, an empty keyword is "DEFAULTS").
ZEL_API_ENTRY(int, ZE_table_create_indexes,
              (ZE_CONNECTION handle, const CHAR* table, SHORT num_indexes,
               const ZE_INDEX_DEF* index_defs, const CHAR* config_keyword),
              (handle, table, num_indexes, index_defs, config_keyword))
ZEL_API_ENTRY(int, ZE_table_describe_indexes,
              (ZE_CONNECTION handle, const CHAR* table, SHORT* num_indexes,
               ZE_INDEX_DEF** index_defs),
              (handle, table, num_indexes, index_defs))
ZEL_API_ENTRY(int, ZE_table_create_view,
              (ZE_CONNECTION handle, const CHAR* view, SHORT num_view_columns,
               SHORT num_table_columns, CHAR** view_columns, CHAR** table_columns,
               const ZE_SQL_CONSTRUCT* sqlc),
              (handle, view, num_view_columns, num_table_columns, view_columns, table_columns,
               sqlc))
ZEL_API_ENTRY(int, ZE_table_get_locks,
              (ZE_CONNECTION handle, const CHAR* table, LONG* lock_count, ZE_TABLE_LOCKA** locks),
              (handle, table, lock_count, locks))
ZEL_API_ENTRY(void, ZE_table_free_locks, (ZE_TABLE_LOCKA * lock_list, LONG lock_count),
              (lock_list, lock_count))
ZEL_API_ENTRY(int, ZE_table_create_primarykey_constraint,
              (ZE_CONNECTION handle, const CHAR* table, SHORT num_columns, CHAR** columns,
               const CHAR* constraint_name, const CHAR* config_keyword),
              (handle, table, num_columns, columns, constraint_name, config_keyword))
ZEL_API_ENTRY(int, ZE_table_create_unique_constraint,
              (ZE_CONNECTION handle, const CHAR* table, SHORT num_columns, CHAR** columns,
               const CHAR* constraint_name, const CHAR* config_keyword),
              (handle, table, num_columns, columns, constraint_name, config_keyword))

// XML index templates and XML columns on the server (opcodes 219 to 228,
// 258). index_name: "owner.name" or a name of the connected user (up to
// 65 units); table up to 226 units, column up to 32.
ZEL_TRACED_ENTRY(int, ZE_xmlindex_create_template, ZE_xmlindex_create_template_API,
                 "ZE_xmlindex_create_template", (ZE_CONNECTION handle, ZE_XMLINDEXINFO xml_index),
                 (handle, xml_index),
                 (ZT(connection, "handle", handle, "A/"),
                  ZT(xmlindexinfo, "xml_index", xml_index, "V/")))
ZEL_TRACED_ENTRY(int, ZE_xmlindex_alter_template, ZE_xmlindex_alter_template_API,
                 "ZE_xmlindex_alter_template", (ZE_CONNECTION handle, ZE_XMLINDEXINFO xml_index),
                 (handle, xml_index),
                 (ZT(connection, "handle", handle, "A/"),
                  ZT(xmlindexinfo, "xml_index", xml_index, "V/")))
ZEL_TRACED_ENTRY(int, ZE_xmlindex_delete_templateW, ZE_xmlindex_delete_templateW_API,
                 "ZE_xmlindex_delete_template", (ZE_CONNECTION handle, const WCHAR* index_name),
                 (handle, index_name),
                 (ZT(connection, "handle", handle, "A/"),
                  ZT(string, "index_name", index_name, "V/")))
ZEL_TRACED_ENTRY(int, ZE_xmlindex_get_infoW, ZE_xmlindex_get_infoW_API, "ZE_xmlindex_get_info",
                 (ZE_CONNECTION handle, const WCHAR* index_name, ZE_XMLINDEXINFO xml_index),
                 (handle, index_name, xml_index),
                 (ZT(connection, "handle", handle, "A/"),
                  ZT(string, "index_name", index_name, "V/"),
                  ZT(xmlindexinfo, "xml_index", xml_index, "A/v")))
// Free the list with ZE_xmlindex_free_info_list.
ZEL_TRACED_ENTRY(int, ZE_xmlindex_get_info_list, ZE_xmlindex_get_info_list_API,
                 "ZE_xmlindex_get_info_list",
                 (ZE_CONNECTION handle, ZE_XMLINDEXINFO** xml_index_list, LONG* count_addr),
                 (handle, xml_index_list, count_addr),
                 (ZT(connection, "handle", handle, "A/"),
                  ZT_OPAQUE("ZE_XMLINDEXINFO", "xml_index_list", xml_index_list, "A/"),
                  ZT(long, "count_addr", count_addr, "A/"),
                  ZT_EACH(xmlindexinfo, "*xml_index_list[%d]",
                          ZES_trace_out_count(count_addr, xml_index_list), (*xml_index_list)[zt_i],
                          "/v")))
ZEL_TRACED_ENTRY(int, ZE_xmlindexinfo_generate_from_doc, ZE_xmlindexinfo_generate_from_doc_API,
                 "ZE_xmlindexinfo_generate_from_doc",
                 (ZE_CONNECTION handle, ZE_XMLINDEXINFO xml_index, ZE_XMLDOCHANDLE xml_doc),
                 (handle, xml_index, xml_doc),
                 (ZT(connection, "handle", handle, "A/"),
                  ZT(xmlindexinfo, "xml_index", xml_index, "A/v"),
                  ZT_OPAQUE("ZE_XMLDOC", "xml_doc", xml_doc, "V/")))
// Free the tags with ZE_xmltaginfo_free_array.
ZEL_TRACED_ENTRY(int, ZE_xmldoc_get_tag_conflicts, ZE_xmldoc_get_tag_conflicts_API,
                 "ZE_xmldoc_get_tag_conflicts",
                 (ZE_CONNECTION handle, ZE_XMLDOCHANDLE xml_doc, ZE_XMLINDEXINFO xml_index,
                  LONG* num_tag_conflicts, ZE_XMLTAGINFO** tags),
                 (handle, xml_doc, xml_index, num_tag_conflicts, tags),
                 (ZT(connection, "handle", handle, "A/"), ZT(xmldoc, "xml_doc", xml_doc, "V/"),
                  ZT(xmlindexinfo, "xml_index", xml_index, "V/"),
                  ZT(long, "num_tag_conflicts", num_tag_conflicts, "A/v"),
                  ZT_EACH(xmltaginfo, "tags", ZES_trace_out_count(num_tag_conflicts, tags),
                          (*tags)[zt_i], "/v")))
ZEL_TRACED_ENTRY(int, ZE_xmlcolumn_create, ZE_xmlcolumn_create_API, "ZE_xmlcolumn_create",
                 (ZE_CONNECTION handle, ZE_XMLCOLUMNINFO xmlcolumn), (handle, xmlcolumn),
                 (ZT(connection, "handle", handle, "A/"),
                  ZT(xmlcolumninfo, "xmlcolumn", xmlcolumn, "V/")))
ZEL_TRACED_ENTRY(int, ZE_xmlcolumn_alter, ZE_xmlcolumn_alter_API, "ZE_xmlcolumn_alter",
                 (ZE_CONNECTION handle, ZE_XMLCOLUMNINFO xmlcolumn), (handle, xmlcolumn),
                 (ZT(connection, "handle", handle, "A/"),
                  ZT(xmlcolumninfo, "xmlcolumn", xmlcolumn, "V/")))
ZEL_TRACED_ENTRY(int, ZE_xmlcolumn_deleteW, ZE_xmlcolumn_deleteW_API, "ZE_xmlcolumn_delete",
                 (ZE_CONNECTION handle, const WCHAR* table, const WCHAR* column),
                 (handle, table, column),
                 (ZT(connection, "handle", handle, "A/"), ZT(string, "table", table, "V/"),
                  ZT(string, "column", column, "V/")))
ZEL_TRACED_ENTRY(int, ZE_xmlcolumn_get_infoW, ZE_xmlcolumn_get_infoW_API, "ZE_xmlcolumn_get_info",
                 (ZE_CONNECTION handle, const WCHAR* table, const WCHAR* column,
                  ZE_XMLCOLUMNINFO xmlcolumn),
                 (handle, table, column, xmlcolumn),
                 (ZT(connection, "handle", handle, "A/"), ZT(string, "table", table, "V/"),
                  ZT(string, "column", column, "V/"),
                  ZT(xmlcolumninfo, "xmlcolumn", xmlcolumn, "A/v")))
ZEL_TRACED_ENTRY(int, ZE_xmlindex_update_text_indexW, ZE_xmlindex_update_text_indexW_API,
                 "ZE_xmlindex_update_text_index",
                 (ZE_CONNECTION handle, const WCHAR* table, const WCHAR* column),
                 (handle, table, column),
                 (ZT(connection, "handle", handle, "A/"), ZT(string, "table", table, "V/"),
                  ZT(string, "column", column, "V/")))
// Narrow forms of the template, text index and column calls in the
// connection's code page: an index name of 1 to 65 bytes, a table of 1 to
// 226 and a column of 1 to 32.
ZEL_API_ENTRY(int, ZE_xmlindex_delete_template, (ZE_CONNECTION handle, const CHAR* index_name),
              (handle, index_name))
ZEL_API_ENTRY(int, ZE_xmlindex_get_info,
              (ZE_CONNECTION handle, const CHAR* index_name, ZE_XMLINDEXINFO xml_index),
              (handle, index_name, xml_index))
ZEL_API_ENTRY(int, ZE_xmlindex_update_text_index,
              (ZE_CONNECTION handle, const CHAR* table, const CHAR* column),
              (handle, table, column))
ZEL_API_ENTRY(int, ZE_xmlcolumn_delete,
              (ZE_CONNECTION handle, const CHAR* table, const CHAR* column),
              (handle, table, column))
ZEL_API_ENTRY(int, ZE_xmlcolumn_get_info,
              (ZE_CONNECTION handle, const CHAR* table, const CHAR* column,
               ZE_XMLCOLUMNINFO xmlcolumn),
              (handle, table, column, xmlcolumn))
