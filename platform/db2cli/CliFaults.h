#pragma once

// The fault seam inside the library (Db2CliFaults.h is its public side).

#include "CliHandles.h"
#include "Db2CliFaults.h"

namespace db2cli::detail {

// True when an armed fault takes this call: rc is then the call's result and
// the fault's diagnostic is on the handle.
bool injected(faults::Call call, Handle* h, SQLRETURN& rc);

} // namespace db2cli::detail
