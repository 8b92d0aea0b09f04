// Instance administration over a connection: the listings of the whole
// instance, its status and control, the instance list and the server
// configuration's alteration (opcodes 233, 236 to 244 and 268).
#pragma once

#include "svr_info.h"

int SV_connection_get_instance_layerlocks(srvr_info* handle);
int SV_connection_get_instance_objectlocks(srvr_info* handle);
int SV_connection_get_instance_statelocks(srvr_info* handle);
int SV_connection_get_instance_tablelocks(srvr_info* handle);
int SV_connection_get_instance_statistics(srvr_info* handle);
int SV_connection_get_instance_users(srvr_info* handle);
int SV_connection_get_instance_versionlocks(srvr_info* handle);
int SV_connection_get_instance_status(srvr_info* handle);
int SV_connection_instance_control(srvr_info* handle);
int SV_instance_get_list(srvr_info* handle);
int SV_serverconfig_alter(srvr_info* handle);
