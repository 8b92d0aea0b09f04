// The spatial-reference commands: entries of the instance's catalogue of
// coordinate references created, altered, deleted, read and listed.
#pragma once

#include "svr_info.h"

int SV_spatial_ref_alter(srvr_info* handle);
int SV_spatial_ref_create(srvr_info* handle);
int SV_spatial_ref_delete(srvr_info* handle);
int SV_spatial_ref_get_info(srvr_info* handle);
int SV_spatial_ref_get_info_list(srvr_info* handle);
