// Address locators on the server: a locator made, altered, removed and
// read (alone by name or id, or as a list), and the locators linked to a
// registered table. Writes are refused on a read-only instance; a locator
// is altered or removed only by its owner or the instance administrator.
#pragma once

#include "svr_info.h"
#include "zeldata.h"

// Operations: 0 or a negative engine code; failures of the database layer
// leave its extended error in the connection's error record.
// create gives the locator its id and owner (the connected user).
int locator_create(srvr_info* handle, ZE_LOCATORINFO_REC* locator);
int locator_alter(srvr_info* handle, const ZE_LOCATORINFO_REC* locator);
int locator_remove(srvr_info* handle, LONG locator_id);
int locator_get_info(srvr_info* handle, const WCHAR* name, ZE_LOCATORINFO_REC* locator);
int locator_get_info_by_id(srvr_info* handle, LONG id, ZE_LOCATORINFO_REC* locator);
// The list is freed with DB_locator_free_list.
int locator_get_info_list(srvr_info* handle, const WCHAR* where, ZE_LOCATORINFO_REC** list,
                          LONG* count);
// A locator with id 0 is made first.
int table_add_locator(srvr_info* handle, const WCHAR* table, ZE_LOCATORINFO_REC* locator);
int table_delete_locator(srvr_info* handle, const WCHAR* table, LONG locator_id);
// The ids are freed with std::free.
int table_get_locator(srvr_info* handle, const WCHAR* table, LONG** ids, LONG* count);

// 183 LocatorAlter, 184 LocatorCreate, 185 LocatorDelete, 186 LocatorGetInfo,
// 187 LocatorGetInfoById, 188 LocatorGetInfoList, 96 TableAddLocator,
// 97 TableDeleteLocator, 98 TableGetLocator.
int SV_locator_alter(srvr_info* handle);
int SV_locator_create(srvr_info* handle);
int SV_locator_delete(srvr_info* handle);
int SV_locator_get_info(srvr_info* handle);
int SV_locator_get_info_by_id(srvr_info* handle);
int SV_locator_get_info_list(srvr_info* handle);
int SV_table_add_locator(srvr_info* handle);
int SV_table_delete_locator(srvr_info* handle);
int SV_table_get_locator(srvr_info* handle);
