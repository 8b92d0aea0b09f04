// The server configuration command: the instance's SERVER_CONFIG table over
// the built-in defaults, as the per-connection server reads it.
#pragma once

#include "svr_info.h"

int SV_serverconfig_get_info(srvr_info* handle);
