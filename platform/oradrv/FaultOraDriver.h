#pragma once

// A session that fails on purpose: wraps any session (the PostgreSQL one for
// real data, the fake for scripted data) and makes the Nth call of a kind
// fail with a given Oracle number. A lost-connection number (28, 1012, 1089,
// 1092, 3113, 3114, 12152) also loses the session: every later call fails
// with ORA-3114.

#include <memory>
#include <vector>

#include "OraDriver.h"

namespace oradrv {

enum class FaultKind { Prepare, Execute, Fetch, Piece, Commit, Lob };

struct FaultPlan {
    FaultKind kind;
    unsigned nth; // 1-based count of calls of that kind
    int32_t code; // the Oracle number
    // When given, only statements whose text holds it count (statement
    // kinds only), each plan counting on its own.
    const char* match = nullptr;
};

std::unique_ptr<OraSession> makeFaultSession(std::unique_ptr<OraSession> inner,
                                             std::vector<FaultPlan> plans);

} // namespace oradrv
