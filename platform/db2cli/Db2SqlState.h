#pragma once

// PostgreSQL diagnostics as DB2 reports them: the SQLSTATE and the native
// code (SQLCODE) DB2 gives for the same failure, from one table.

#include <cstdint>
#include <string>
#include <string_view>

namespace db2cli {

struct Db2Diag {
    std::string state; // five characters
    int32_t native = 0;
    std::string message; // UTF-8
};

// One diagnostic of the ODBC driver (its SQLSTATE and message) for a
// statement whose first words are verb ("DROP TABLE", "" for none). A
// failed connect reports its cause in the message only; connecting tells
// the table to read it from there.
Db2Diag translateDiag(std::string_view state, std::string_view message, std::string_view verb,
                      bool connecting = false);

// The SQLSTATE and native code of a failure the interface itself reports.
constexpr const char* kStateNoRule = "0A000";
constexpr int32_t kNativeNoRule = -142;

} // namespace db2cli
