// The public entries of metadata records, one line each, in the form
// zelentry.h describes: the records' accessors and the calls on the
// records of a table, of the instance and of the whole store. The public
// header zel_metadata.h declares the public entries (C linkage),
// zelmetadata.h also the implementations; clmetadata.cpp and
// clmetadata_calls.cpp define both.
// (No include guard: it is meant to be read more than once.)
// clang-format off

// Records (client memory only)
ZEL_TRACED_ENTRY(int, ZE_metadatainfo_create, ZE_metadatainfo_create_API, "ZE_metadatainfo_create", (ZE_METADATAINFO** metadata_record), (metadata_record), (ZT_OPAQUE("ZE_METADATAINFO", "metadata_record", metadata_record, "A/"), ZT_NEW(metadatainfo, "*metadata_record", metadata_record, "/av")))
ZEL_TRACED_ENTRY(void, ZE_metadatainfo_free, ZE_metadatainfo_free_API, "ZE_metadatainfo_free", (ZE_METADATAINFO* metadata_record), (metadata_record), (ZT(metadatainfo, "metadata_record", metadata_record, "A/"), ZT_NO_RETURN))
// Copies the whole record over the target.
ZEL_TRACED_ENTRY(int, ZE_metadatainfo_duplicate, ZE_metadatainfo_duplicate_API, "ZE_metadatainfo_duplicate", (const ZE_METADATAINFO* src_metadata_record, ZE_METADATAINFO* tgt_metadata_record), (src_metadata_record, tgt_metadata_record), (ZT(metadatainfo, "src_metadata_record", src_metadata_record, "A/"), ZT(metadatainfo, "tgt_metadata_record", tgt_metadata_record, "A/")))
// Getters fill buffers of the field's units (ZE_METADATA_*_LEN); setters
// take a text shorter than them.
ZEL_TRACED_ENTRY(int, ZE_metadatainfo_get_classnameW, ZE_metadatainfo_get_classnameW_API, "ZE_metadatainfo_get_classname", (const ZE_METADATAINFO* metadata_record, WCHAR* classname), (metadata_record, classname), (ZT(metadatainfo, "metadata_record", metadata_record, "A/"), ZT_OK(string, "classname", classname, "A/v")))
ZEL_TRACED_ENTRY(int, ZE_metadatainfo_set_classnameW, ZE_metadatainfo_set_classnameW_API, "ZE_metadatainfo_set_classname", (ZE_METADATAINFO* metadata_record, const WCHAR* classname), (metadata_record, classname), (ZT(metadatainfo, "metadata_record", metadata_record, "A/"), ZT(string, "classname", classname, "V/")))
// The date as local calendar time.
ZEL_TRACED_ENTRY(int, ZE_metadatainfo_get_date, ZE_metadatainfo_get_date_API, "ZE_metadatainfo_get_date", (const ZE_METADATAINFO* metadata_record, struct tm* date), (metadata_record, date), (ZT(metadatainfo, "metadata_record", metadata_record, "A/"), ZT_OK(date, "date", date, "A/v")))
ZEL_TRACED_ENTRY(int, ZE_metadatainfo_get_descriptionW, ZE_metadatainfo_get_descriptionW_API, "ZE_metadatainfo_get_description", (const ZE_METADATAINFO* metadata_record, WCHAR* description), (metadata_record, description), (ZT(metadatainfo, "metadata_record", metadata_record, "A/"), ZT_OK(string, "description", description, "A/v")))
ZEL_TRACED_ENTRY(int, ZE_metadatainfo_set_descriptionW, ZE_metadatainfo_set_descriptionW_API, "ZE_metadatainfo_set_description", (ZE_METADATAINFO* metadata_record, const WCHAR* description), (metadata_record, description), (ZT(metadatainfo, "metadata_record", metadata_record, "A/"), ZT(string, "description", description, "V/")))
ZEL_TRACED_ENTRY(int, ZE_metadatainfo_get_id, ZE_metadatainfo_get_id_API, "ZE_metadatainfo_get_id", (const ZE_METADATAINFO* metadata_record, LONG* id), (metadata_record, id), (ZT(metadatainfo, "metadata_record", metadata_record, "A/"), ZT_OK(long, "id", id, "A/v")))
ZEL_TRACED_ENTRY(int, ZE_metadatainfo_get_object_ownerW, ZE_metadatainfo_get_object_ownerW_API, "ZE_metadatainfo_get_object_owner", (const ZE_METADATAINFO* metadata_record, WCHAR* object_owner), (metadata_record, object_owner), (ZT(metadatainfo, "metadata_record", metadata_record, "A/"), ZT_OK(string, "object_owner", object_owner, "A/v")))
ZEL_TRACED_ENTRY(int, ZE_metadatainfo_get_object_type, ZE_metadatainfo_get_object_type_API, "ZE_metadatainfo_get_object_type", (const ZE_METADATAINFO* metadata_record, LONG* object_type), (metadata_record, object_type), (ZT(metadatainfo, "metadata_record", metadata_record, "A/"), ZT_OK(long, "object_type", object_type, "A/v")))
// 1 (a table's) or 4 (the instance's), else -265.
ZEL_TRACED_ENTRY(int, ZE_metadatainfo_set_object_type, ZE_metadatainfo_set_object_type_API, "ZE_metadatainfo_set_object_type", (ZE_METADATAINFO* metadata_record, LONG object_type), (metadata_record, object_type), (ZT(metadatainfo, "metadata_record", metadata_record, "A/"), ZT(long, "object_type", &object_type, "V/")))
ZEL_TRACED_ENTRY(int, ZE_metadatainfo_get_propertyW, ZE_metadatainfo_get_propertyW_API, "ZE_metadatainfo_get_property", (const ZE_METADATAINFO* metadata_record, WCHAR* property), (metadata_record, property), (ZT(metadatainfo, "metadata_record", metadata_record, "A/"), ZT_OK(string, "property", property, "A/v")))
ZEL_TRACED_ENTRY(int, ZE_metadatainfo_set_propertyW, ZE_metadatainfo_set_propertyW_API, "ZE_metadatainfo_set_property", (ZE_METADATAINFO* metadata_record, const WCHAR* property), (metadata_record, property), (ZT(metadatainfo, "metadata_record", metadata_record, "A/"), ZT(string, "property", property, "V/")))
// The qualified name ([database.]owner.name), ZE_METADATA_QUALIFIED_NAME_LEN units.
ZEL_TRACED_ENTRY(int, ZE_metadatainfo_get_object_nameW, ZE_metadatainfo_get_object_nameW_API, "ZE_metadatainfo_get_object_name", (const ZE_METADATAINFO* metadata_record, WCHAR* object_name), (metadata_record, object_name), (ZT(metadatainfo, "metadata_record", metadata_record, "A/"), ZT_OK(string, "object_name", object_name, "A/v")))
ZEL_TRACED_ENTRY(int, ZE_metadatainfo_set_object_nameW, ZE_metadatainfo_set_object_nameW_API, "ZE_metadatainfo_set_object_name", (ZE_METADATAINFO* metadata_record, const WCHAR* object_name), (metadata_record, object_name), (ZT(metadatainfo, "metadata_record", metadata_record, "A/"), ZT(string, "object_name", object_name, "V/")))
ZEL_TRACED_ENTRY(int, ZE_metadatainfo_get_valueW, ZE_metadatainfo_get_valueW_API, "ZE_metadatainfo_get_value", (const ZE_METADATAINFO* metadata_record, WCHAR* value), (metadata_record, value), (ZT(metadatainfo, "metadata_record", metadata_record, "A/"), ZT_OK(string, "value", value, "A/v")))
ZEL_TRACED_ENTRY(int, ZE_metadatainfo_set_valueW, ZE_metadatainfo_set_valueW_API, "ZE_metadatainfo_set_value", (ZE_METADATAINFO* metadata_record, const WCHAR* value), (metadata_record, value), (ZT(metadatainfo, "metadata_record", metadata_record, "A/"), ZT(string, "value", value, "V/")))

// The records of a registered table (its owner or the instance
// administrator writes them), of the instance (the administrator writes
// them), and the store as a whole. A table is named by 1 to 225
// characters; a where clause is one condition over the columns of the
// metadata table. Lists are freed with the free calls of their kind.
ZEL_TRACED_ENTRY(int, ZE_table_metadata_alterW, ZE_table_metadata_alterW_API, "ZE_table_metadata_alter", (ZE_CONNECTION handle, const WCHAR* table, LONG record_count, ZE_METADATAINFO* const* metadata_records), (handle, table, record_count, metadata_records), (ZT(connection, "handle", handle, "A/"), ZT(string, "table", table, "A/"), ZT(long, "record_count", &record_count, "V/"), ZT_OPAQUE("ZE_METADATAINFO", "metadata_records", metadata_records, "A/")))
ZEL_TRACED_ENTRY(int, ZE_table_metadata_addW, ZE_table_metadata_addW_API, "ZE_table_metadata_add", (ZE_CONNECTION handle, const WCHAR* table, LONG record_count, ZE_METADATAINFO* const* metadata_records), (handle, table, record_count, metadata_records), (ZT(connection, "handle", handle, "A/"), ZT(string, "table", table, "A/"), ZT(long, "record_count", &record_count, "V/"), ZT_OPAQUE("ZE_METADATAINFO", "metadata_records", metadata_records, "A/")))
ZEL_TRACED_ENTRY(int, ZE_table_metadata_deleteW, ZE_table_metadata_deleteW_API, "ZE_table_metadata_delete", (ZE_CONNECTION handle, const WCHAR* table, LONG record_count, const LONG* record_id_list), (handle, table, record_count, record_id_list), (ZT(connection, "handle", handle, "A/"), ZT(string, "table", table, "A/"), ZT_IDS("record_count", record_count, "record_id_list", "record_id_list[%d]", record_id_list)))
ZEL_TRACED_ENTRY(int, ZE_table_metadata_delete_whereW, ZE_table_metadata_delete_whereW_API, "ZE_table_metadata_delete_where", (ZE_CONNECTION handle, const WCHAR* table, const WCHAR* where_clause), (handle, table, where_clause), (ZT(connection, "handle", handle, "A/"), ZT(string, "table", table, "A/"), ZT(string, "where_clause", where_clause, "A/")))
ZEL_TRACED_ENTRY(void, ZE_table_metadata_free_info_list, ZE_table_metadata_free_info_list_API, "ZE_table_metadata_free_info_list", (LONG record_count, ZE_METADATAINFO** metadata_list), (record_count, metadata_list), (ZT(long, "record_count", &record_count, "V/"), ZT_OPAQUE("ZE_METADATAINFO", "metadata_list", metadata_list, "A/"), ZT_NO_RETURN))
ZEL_TRACED_ENTRY(int, ZE_table_metadata_get_info_listW, ZE_table_metadata_get_info_listW_API, "ZE_table_metadata_get_info_list", (ZE_CONNECTION handle, const WCHAR* table, ZE_METADATAINFO*** metadata_list, LONG* record_count), (handle, table, metadata_list, record_count), (ZT(connection, "handle", handle, "A/"), ZT(string, "table", table, "A/"), ZT_OPAQUE("ZE_METADATAINFO", "metadata_list", metadata_list, "A/")))
ZEL_TRACED_ENTRY(void, ZE_metadata_free_info_list, ZE_metadata_free_info_list_API, "ZE_metadata_free_info_list", (LONG record_count, ZE_METADATAINFO** metadata_list), (record_count, metadata_list), (ZT(long, "record_count", &record_count, "V/"), ZT_OPAQUE("ZE_METADATAINFO", "metadata_list", metadata_list, "A/"), ZT_NO_RETURN))
// One record by its id into the caller's record.
ZEL_TRACED_ENTRY(int, ZE_metadata_get_info_by_id, ZE_metadata_get_info_by_id_API, "ZE_metadata_get_info_by_id", (ZE_CONNECTION handle, LONG record_id, ZE_METADATAINFO* metadata_record), (handle, record_id, metadata_record), (ZT(connection, "handle", handle, "A/"), ZT(long, "record_id", &record_id, "V/"), ZT(metadatainfo, "metadata_record", metadata_record, "A/")))
ZEL_TRACED_ENTRY(int, ZE_metadata_get_info_listW, ZE_metadata_get_info_listW_API, "ZE_metadata_get_info_list", (ZE_CONNECTION handle, const WCHAR* where_clause, ZE_METADATAINFO*** metadata_list, LONG* record_count), (handle, where_clause, metadata_list, record_count), (ZT(connection, "handle", handle, "A/"), ZT(string, "where_clause", where_clause, "A/"), ZT_OPAQUE("ZE_METADATAINFO", "metadata_list", metadata_list, "A/"), ZT_OK(long, "record_count", record_count, "A/v")))
ZEL_TRACED_ENTRY(int, ZE_connection_instance_metadata_add, ZE_connection_instance_metadata_add_API, "ZE_connection_instance_metadata_add", (ZE_CONNECTION handle, LONG record_count, ZE_METADATAINFO* const* metadata_records), (handle, record_count, metadata_records), (ZT(connection, "handle", handle, "A/"), ZT(long, "record_count", &record_count, "V/"), ZT_OPAQUE("ZE_METADATAINFO", "metadata_records", metadata_records, "A/")))
ZEL_TRACED_ENTRY(int, ZE_connection_instance_metadata_alter, ZE_connection_instance_metadata_alter_API, "ZE_connection_instance_metadata_alter", (ZE_CONNECTION handle, LONG record_count, ZE_METADATAINFO* const* metadata_records), (handle, record_count, metadata_records), (ZT(connection, "handle", handle, "A/"), ZT(long, "record_count", &record_count, "V/"), ZT_OPAQUE("ZE_METADATAINFO", "metadata_records", metadata_records, "A/")))
ZEL_TRACED_ENTRY(int, ZE_connection_instance_metadata_delete, ZE_connection_instance_metadata_delete_API, "ZE_connection_instance_metadata_delete", (ZE_CONNECTION handle, LONG record_count, const LONG* record_id_list), (handle, record_count, record_id_list), (ZT(connection, "handle", handle, "A/"), ZT_IDS("record_count", record_count, "record_id_list", "record_id_list[%d]", record_id_list)))

// Untraced: the instance's records (the general list narrowed to them; it
// reaches the trace through ZE_metadata_get_info_listW), and the narrow
// forms of the text calls (the connection's code page for calls on a
// connection, the process's default one for records).
ZEL_ENTRY(int, ZE_connection_instance_metadata_get_info_listW, (ZE_CONNECTION handle, const WCHAR* where_clause, ZE_METADATAINFO*** metadata_list, LONG* record_count), (handle, where_clause, metadata_list, record_count))
ZEL_ENTRY(void, ZE_connection_instance_metadata_free_info_list, (LONG record_count, ZE_METADATAINFO** metadata_list), (record_count, metadata_list))
ZEL_ENTRY(int, ZE_metadatainfo_get_classname, (const ZE_METADATAINFO* metadata_record, CHAR* classname), (metadata_record, classname))
ZEL_ENTRY(int, ZE_metadatainfo_set_classname, (ZE_METADATAINFO* metadata_record, const CHAR* classname), (metadata_record, classname))
ZEL_ENTRY(int, ZE_metadatainfo_get_description, (const ZE_METADATAINFO* metadata_record, CHAR* description), (metadata_record, description))
ZEL_ENTRY(int, ZE_metadatainfo_set_description, (ZE_METADATAINFO* metadata_record, const CHAR* description), (metadata_record, description))
ZEL_ENTRY(int, ZE_metadatainfo_get_object_owner, (const ZE_METADATAINFO* metadata_record, CHAR* object_owner), (metadata_record, object_owner))
ZEL_ENTRY(int, ZE_metadatainfo_get_property, (const ZE_METADATAINFO* metadata_record, CHAR* property), (metadata_record, property))
ZEL_ENTRY(int, ZE_metadatainfo_set_property, (ZE_METADATAINFO* metadata_record, const CHAR* property), (metadata_record, property))
ZEL_ENTRY(int, ZE_metadatainfo_get_object_name, (const ZE_METADATAINFO* metadata_record, CHAR* object_name), (metadata_record, object_name))
ZEL_ENTRY(int, ZE_metadatainfo_set_object_name, (ZE_METADATAINFO* metadata_record, const CHAR* object_name), (metadata_record, object_name))
ZEL_ENTRY(int, ZE_metadatainfo_get_value, (const ZE_METADATAINFO* metadata_record, CHAR* value), (metadata_record, value))
ZEL_ENTRY(int, ZE_metadatainfo_set_value, (ZE_METADATAINFO* metadata_record, const CHAR* value), (metadata_record, value))
ZEL_ENTRY(int, ZE_table_metadata_alter, (ZE_CONNECTION handle, const CHAR* table, LONG record_count, ZE_METADATAINFO* const* metadata_records), (handle, table, record_count, metadata_records))
ZEL_ENTRY(int, ZE_table_metadata_add, (ZE_CONNECTION handle, const CHAR* table, LONG record_count, ZE_METADATAINFO* const* metadata_records), (handle, table, record_count, metadata_records))
ZEL_ENTRY(int, ZE_table_metadata_delete, (ZE_CONNECTION handle, const CHAR* table, LONG record_count, const LONG* record_id_list), (handle, table, record_count, record_id_list))
ZEL_ENTRY(int, ZE_table_metadata_delete_where, (ZE_CONNECTION handle, const CHAR* table, const CHAR* where_clause), (handle, table, where_clause))
ZEL_ENTRY(int, ZE_table_metadata_get_info_list, (ZE_CONNECTION handle, const CHAR* table, ZE_METADATAINFO*** metadata_list, LONG* record_count), (handle, table, metadata_list, record_count))
ZEL_ENTRY(int, ZE_metadata_get_info_list, (ZE_CONNECTION handle, const CHAR* where_clause, ZE_METADATAINFO*** metadata_list, LONG* record_count), (handle, where_clause, metadata_list, record_count))
ZEL_ENTRY(int, ZE_connection_instance_metadata_get_info_list, (ZE_CONNECTION handle, const CHAR* where_clause, ZE_METADATAINFO*** metadata_list, LONG* record_count), (handle, where_clause, metadata_list, record_count))
