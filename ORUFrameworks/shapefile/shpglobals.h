#pragma once

#include "OruMutex.h"

namespace kellshp {
// The shapefile library's process-wide mutex: the R-tree manager, spatial
// index builds, their stale tests and deletions run under it.
extern OruMutex g_Mutex;
} // namespace kellshp
