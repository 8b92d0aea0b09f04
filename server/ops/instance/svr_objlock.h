// The object-lock commands: locks of the shared instance state on objects
// that applications name by id, type and application, set, freed and
// listed for a connection.
#pragma once

#include "svr_info.h"

int SV_objectlock_lock(srvr_info* handle);
int SV_objectlock_unlock(srvr_info* handle);
int SV_objectlock_get_list(srvr_info* handle);
