/*
 * Keeps a per-thread list of armed faults: failNth adds one, and injected counts down those
 * matching a call and hands out the result of one that falls due.
 */
#include "CliFaults.h"

#include <vector>

namespace db2cli {

namespace {

struct Armed {
    faults::Call call;
    int remaining;
    SQLRETURN rc;
    Db2Diag diag;
};

thread_local std::vector<Armed> tArmed;

} // namespace

namespace faults {

void failNth(Call call, int nth, SQLRETURN rc, const char* state, int32_t native,
             const char* message) {
    if (nth < 1)
        return;
    Armed a{call, nth, rc, Db2Diag()};
    a.diag.state = state ? state : "";
    a.diag.native = native;
    a.diag.message = message ? message : "";
    tArmed.push_back(std::move(a));
}

void clear() {
    tArmed.clear();
}

} // namespace faults

namespace detail {

bool injected(faults::Call call, Handle* h, SQLRETURN& rc) {
    bool hit = false;
    for (size_t i = 0; i < tArmed.size();) {
        Armed& a = tArmed[i];
        // With nth 2 the first matching call leaves 1 and passes, and the second reaches 0 and
        // fires. Faults due together are all removed, but only the earliest armed sets rc.
        if (a.call != call || --a.remaining > 0) {
            ++i;
            continue;
        }
        if (!hit) {
            hit = true;
            rc = a.rc;
            if (!a.diag.state.empty() && h)
                h->diags.push_back(a.diag);
        }
        tArmed.erase(tArmed.begin() + static_cast<std::ptrdiff_t>(i));
    }
    return hit;
}

} // namespace detail

} // namespace db2cli
