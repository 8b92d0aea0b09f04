// The instance's shared id numbers of layers, registrations and raster
// columns: a caller obtains a number before it creates the object and gives
// it back when the creation fails or the object is removed. Numbers come
// from the instance's sequences, so every server of every instance gets its
// own.
#pragma once

#include "svr_info.h"

struct ZE_REGINFO;
struct ZE_VERSIONINFO;
struct ZE_STATEINFO;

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
int Tovren_Registry_Insert_Def(srvr_info* handle, const ZE_REGINFO* registration);
int Tovren_Registry_Update_Def(srvr_info* handle, const ZE_REGINFO* registration);
int Tovren_Registry_Delete_Def(srvr_info* handle, LONG registration_id);
int Tovren_Registry_Rename(srvr_info* handle, LONG registration_id, const WCHAR* new_table);

// Version definitions in VERSIONS (owners folded to the database's case).
// Insert: the name the database stored (64 units) in stored_name.
int Tovren_Version_Insert_Def(srvr_info* handle, const ZE_VERSIONINFO* version, LONG name_rule,
                              WCHAR* stored_name, LONG in_transaction);
int Tovren_Version_Update_Def(srvr_info* handle, const ZE_VERSIONINFO* version);
int Tovren_Version_Delete_Def(srvr_info* handle, const WCHAR* owner, const WCHAR* name);
// The version moved from the record's state id to the new one.
int Tovren_Version_Change_State(srvr_info* handle, const ZE_VERSIONINFO* version,
                                int64_t new_state_id, LONG in_transaction);
int Tovren_Version_Rename(srvr_info* handle, const WCHAR* owner, const WCHAR* old_name,
                          const WCHAR* new_name);

// State definitions in STATES and STATE_LINEAGES; the lineage's
// last-modified time in the shared state follows. Insert: the new id, its
// lineage name and the time of the change. Update: opens the state, or
// closes it when the record's closing time is not 0; the time the database
// reports in both out values.
int Tovren_State_Insert_Def(srvr_info* handle, const ZE_STATEINFO* state, int64_t* new_id,
                            int64_t* lineage_name, LONG* time);
int Tovren_State_Update_Def(srvr_info* handle, const ZE_STATEINFO* state, LONG* time,
                            LONG* closing_time);
// Delete: the listed states; on success the lineages (the second one when
// it is not -1) are stamped with the database's time and the client locks
// of the states are given back. New edit: an open state to edit in under
// the last state of the record's lineage, the client's next transaction
// started afterwards; the new id, its lineage name and its time.
int Tovren_State_Delete_Def(srvr_info* handle, const ZE_INT64* ids, LONG count,
                            ZE_INT64 lineage_name, ZE_INT64 second_lineage_name);
int Tovren_State_New_Edit(srvr_info* handle, const ZE_STATEINFO* state, ZE_INT64* new_id,
                          ZE_INT64* lineage_name, LONG* time);

// Trim: the listed states (the low state first) leave the high state's
// lineage, which then hangs from the low state's parent; lineages stamped
// and client locks given back as for a delete.
int Tovren_State_Trim_Lineage(srvr_info* handle, const ZE_INT64* ids, LONG count,
                              ZE_INT64 lineage_name, ZE_INT64 second_lineage_name, ZE_INT64 low_id,
                              ZE_INT64 high_id);
// After a save to base: the tables no longer modified in the lineage up to
// the state.
int Tovren_Mvtables_Mod_Del_Base_Save(srvr_info* handle, const LONG* registration_ids, LONG count,
                                      ZE_INT64 state_id, ZE_INT64 lineage_name);
