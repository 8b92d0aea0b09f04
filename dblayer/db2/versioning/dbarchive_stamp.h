// What the archiving sources share: the timestamps of history rows and
// the copies of their XML documents and rasters.
#pragma once

#include <cstdint>
#include <string>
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
// One statement of a copy with its markers bound to the values in turn
// (again from the first when it holds more; the texts copied here hold no
// quoted '?'), executed without commit: 0 (also when it touches no row) or
// the failure's code, logged as "<who>: <code> Error populating <what>
// table. SQL: <statement>".
int copyRows(_DB_ConnectionRecord* conn, const std::u16string& sql,
             const std::vector<int64_t>& values, const char* who, const char* what);

// The rasters of the history's raster column that the versions "SELECT
// <column> <source>" name in the archiving table's raster column: their
// raster, band, auxiliary and block rows copied into the history's raster
// tables. The first fill (changes false) copies them all; the changes of
// states copy those whose rows the history does not hold yet, the band
// rows last. The source's markers take the values in order. 0, the raster
// column look-up's code or the failing copy's.
int copyHistoryRasters(_DB_ConnectionRecord* conn, const ZE_REGINFO& archiving,
                       const ZE_REGINFO& history, const WCHAR* source,
                       const std::vector<int64_t>& values, bool changes);

int copyHistoryXmls(_DB_ConnectionRecord* conn, const ZE_REGINFO& archiving,
                    const ZE_REGINFO& history, const WCHAR* source,
                    const std::vector<int64_t>& values);

} // namespace db2arch
