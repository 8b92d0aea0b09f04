// What the archiving sources share: the timestamps of history rows and
// the copy of their XML documents.
#pragma once

#include <cstdint>
#include <vector>

#include "dbcli.h"
#include "zeltypes.h"

struct _DB_ConnectionRecord;
struct ZE_REGINFO;

namespace db2arch {

// A time of the engine's clock as a local timestamp (whole seconds).
db2cli::SQL_TIMESTAMP_STRUCT localStamp(LONG t);
// The open end of a history row: 9999-12-31-23.59.59.999999.
db2cli::SQL_TIMESTAMP_STRUCT openEnd();

// The XML documents (and index rows) of the history's XML columns that the
// versions "SELECT <column> <source>" names hold in the archiving table's
// columns, copied into the history's columns where it does not hold them
// yet; the source's markers take the values in order. 0 or the failure's
// code.
int copyHistoryXmls(_DB_ConnectionRecord* conn, const ZE_REGINFO& archiving,
                    const ZE_REGINFO& history, const WCHAR* source,
                    const std::vector<int64_t>& values);

} // namespace db2arch
