#pragma once

// A seam for failure paths of the DB2 layer: the Nth call of a kind that the
// calling thread makes returns a given code with a given diagnostic instead
// of running, as if the database had failed it. Faults belong to the thread
// that arms them.

#include <cstdint>

#include "Db2Cli.h"

namespace db2cli::faults {

enum class Call {
    AllocStmt,
    Connect,
    Prepare,
    Execute,
    ExecDirect,
    BindParameter,
    BindCol,
    Fetch, // SQLFetch and SQLFetchScroll
    GetData,
    DescribeCol,
    EndTran
};

// The nth call of the kind from now (1: the next) returns rc, with the
// diagnostic (SQLSTATE, native code, message) when state is not empty; the
// calls before and after it run as usual. Several faults may be armed.
void failNth(Call call, int nth, SQLRETURN rc, const char* state, int32_t native,
             const char* message = "injected failure");

// Disarms every fault of the thread.
void clear();

} // namespace db2cli::faults
