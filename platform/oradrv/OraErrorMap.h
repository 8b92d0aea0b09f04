#pragma once

// The Oracle number of a PostgreSQL failure, by SQLSTATE and by the kind of
// Oracle statement that failed (a missing object is ORA-942 for a table,
// 2289 for a sequence, 1418 for an index ...) and, where the SQLSTATE alone
// does not tell, by the database's message: a qualifier that names no table
// of the statement ("missing FROM-clause entry") is Oracle's invalid
// identifier, 904.

#include <cstdint>
#include <string_view>

namespace oradrv {

int32_t oraFromSqlState(std::string_view sqlstate, std::string_view oracleSql,
                        std::string_view message = {});

} // namespace oradrv
