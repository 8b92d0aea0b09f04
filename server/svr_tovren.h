// The instance's shared id numbers of layers, registrations and raster
// columns: a caller obtains a number before it creates the object and gives
// it back when the creation fails or the object is removed. Numbers come
// from the instance's sequences, so every server of every instance gets its
// own.
#pragma once

#include "svr_info.h"

// A free number (above 0), 0 when none is left, a negative code on failure.
LONG Tovren_Layer_Obtain_Number(srvr_info* handle);
LONG Tovren_Registry_Obtain_Number(srvr_info* handle);
LONG Tovren_RasterColumn_Obtain_Number(srvr_info* handle);
// Gives an unused number back: 0 (sequence numbers are not reused).
int Tovren_Layer_Release_Number(srvr_info* handle, LONG id);
int Tovren_Registry_Release_Number(srvr_info* handle, LONG id);
int Tovren_RasterColumn_Release_Number(srvr_info* handle, LONG id);
