// Modification counts of the data model's tables, for clients that cache
// data-model content.
#pragma once

#include "svr_info.h"

int SV_vlbtable_get_timestamp(srvr_info* handle);
int SV_vlbtable_get_timestamp_list(srvr_info* handle);
