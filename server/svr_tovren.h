// The instance's shared id numbers of layers, registrations and raster
// columns: a caller obtains a number before it creates the object and gives
// it back when the creation fails or the object is removed. Numbers come
// from the instance's sequences, so every server of every instance gets its
// own.
#pragma once

#include "svr_info.h"

struct _ZE_Registration;

// A free number (above 0), 0 when none is left, a negative code on failure.
LONG Tovren_Layer_Obtain_Number(srvr_info* handle);
LONG Tovren_Registry_Obtain_Number(srvr_info* handle);
LONG Tovren_RasterColumn_Obtain_Number(srvr_info* handle);
// Gives an unused number back: 0 (sequence numbers are not reused).
int Tovren_Layer_Release_Number(srvr_info* handle, LONG id);
int Tovren_Registry_Release_Number(srvr_info* handle, LONG id);
int Tovren_RasterColumn_Release_Number(srvr_info* handle, LONG id);

// Registration definitions in TABLE_REGISTRY. Each writer works on a copy
// whose names are brought to the case the database keeps (an owner in
// double quotes keeps its case), calls the database layer's writer and, on
// success, tells the shared state so that other servers drop their cached
// copies. A failure leaves the layer's extended error in connectionError.
// Insert: the table is verified first (its failure is returned before
// anything is written); the row-id sequence is brought in line.
int Tovren_Registry_Insert_Def(srvr_info* handle, const _ZE_Registration* registration);
int Tovren_Registry_Update_Def(srvr_info* handle, const _ZE_Registration* registration);
int Tovren_Registry_Delete_Def(srvr_info* handle, LONG registration_id);
int Tovren_Registry_Rename(srvr_info* handle, LONG registration_id, const WCHAR* new_table);
