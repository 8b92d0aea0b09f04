#pragma once

// The database layer's interface to the per-connection server, every room.
#include "zeldb_access.h"
#include "zeldb_catalog.h"
#include "zeldb_instance.h"
#include "zeldb_raster.h"
#include "zeldb_spatial.h"
#include "zeldb_streams.h"
#include "zeldb_versioning.h"
#include "zeldb_xml.h"
