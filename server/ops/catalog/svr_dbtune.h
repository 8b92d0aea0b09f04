// The storage-keyword commands: the instance's DBTUNE table read whole, by
// keyword or by parameter, altered, listed and deleted from. Altering and
// deleting need the instance's administrator and a writable instance.
#pragma once

#include "svr_info.h"

int SV_dbtune_get_list(srvr_info* handle);
int SV_dbtune_alter(srvr_info* handle);
int SV_dbtune_get_keyword_list(srvr_info* handle);
int SV_dbtune_get_parameter_list(srvr_info* handle);
int SV_dbtune_delete_data(srvr_info* handle);
// The table from (import, administrator only) and into (export) a file of
// the engine home's etc folder: opcodes 215 and 216.
int SV_connection_import_dbtune(srvr_info* handle);
int SV_connection_export_dbtune(srvr_info* handle);
