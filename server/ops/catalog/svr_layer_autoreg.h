// Spatial tables of the database's own type that no instance has as a
// layer, registered as layers while the listing of all layers runs
// (automatic registration on).
#pragma once

#include "zeltypes.h"

struct srvr_info;
struct _ZE_LayerRecord;

// The creation of a layer found by discovery (entity flag 0x20): no plain
// definition row, a new layer number and registration id, the three rows
// written by the database layer (the numbers given back on failure), the
// registry's columns and the shared registration brought up to date.
int svRegisterDiscoveredLayer(srvr_info* handle, _ZE_LayerRecord* layer);

// Fills up to room records from slots with the discovered tables and
// registers each in turn; the first failure ends the registering. The
// records registered stay at the start of slots (their coordinate
// references the caller's to free, as the list's); the number registered,
// or a negative code when the discovery itself failed.
LONG svRegisterDiscoveredTables(srvr_info* handle, _ZE_LayerRecord* slots, LONG room);
