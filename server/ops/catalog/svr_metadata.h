// Metadata records on the server: the records of a registered table and of
// the instance added, altered and removed, and records read by id or
// listed. Writes are refused on a read-only instance; a table's records
// are written only by its owner or the instance administrator, the
// instance's only by the administrator (-25 otherwise).
#pragma once

#include "svr_info.h"
#include "zelrecdefs.h"

// Operations: 0 or a negative engine code; failures of the database layer
// leave its extended error in the connection's error record. Lists are
// new arrays (free with std::free); none gives count 0 and no list.
int metadata_get_list(srvr_info* handle, const WCHAR* where, ZE_METADATAINFO** records,
                      LONG* count);
int metadata_get_by_id(srvr_info* handle, LONG id, ZE_METADATAINFO* record);
int table_metadata_get_list(srvr_info* handle, const WCHAR* table, ZE_METADATAINFO** records,
                            LONG* count);
// add gives each record its id, object, owner, database, type and date.
int table_metadata_add(srvr_info* handle, const WCHAR* table, LONG count, ZE_METADATAINFO* records);
int table_metadata_alter(srvr_info* handle, const WCHAR* table, LONG count,
                         const ZE_METADATAINFO* records);
int table_metadata_remove(srvr_info* handle, const WCHAR* table, LONG count, const LONG* ids);
int table_metadata_remove_where(srvr_info* handle, const WCHAR* table, const WCHAR* where);
int connection_instance_metadata_add(srvr_info* handle, LONG count, ZE_METADATAINFO* records);
int connection_instance_metadata_alter(srvr_info* handle, LONG count,
                                       const ZE_METADATAINFO* records);
int connection_instance_metadata_remove(srvr_info* handle, LONG count, const LONG* ids);

// 173 TableMetadataAlter, 174 TableMetadataAdd, 175 TableMetadataDelete,
// 176 TableMetadataDeleteWhere, 177 TableMetadataGetList, 178
// MetadataGetById, 179 MetadataGetList, 284 ConnectionInstanceMetadataAdd,
// 285 ConnectionInstanceMetadataAlter, 286 ConnectionInstanceMetadataDelete.
int SV_table_metadata_alter(srvr_info* handle);
int SV_table_metadata_add(srvr_info* handle);
int SV_table_metadata_delete(srvr_info* handle);
int SV_table_metadata_delete_where(srvr_info* handle);
int SV_table_metadata_get_list(srvr_info* handle);
int SV_metadata_get_by_id(srvr_info* handle);
int SV_metadata_get_list(srvr_info* handle);
int SV_connection_instance_metadata_add(srvr_info* handle);
int SV_connection_instance_metadata_alter(srvr_info* handle);
int SV_connection_instance_metadata_delete(srvr_info* handle);
