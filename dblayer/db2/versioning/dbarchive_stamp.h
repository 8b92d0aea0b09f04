// The timestamps of history rows that the archiving sources share.
#pragma once

#include "dbcli.h"
#include "zeltypes.h"

namespace db2arch {

// A time of the engine's clock as a local timestamp (whole seconds).
db2cli::SQL_TIMESTAMP_STRUCT localStamp(LONG t);
// The open end of a history row: 9999-12-31-23.59.59.999999.
db2cli::SQL_TIMESTAMP_STRUCT openEnd();

} // namespace db2arch
