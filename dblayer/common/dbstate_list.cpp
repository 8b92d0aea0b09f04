// The state lists of the versioned queries: see dbstate_list.h.
#include "dbstate_list.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "zeldata.h"
#include "zeldb_versioning.h"
#include "zelwstr.h"

namespace {

constexpr int32_t kShortList = 149;     // lists up to this long go to the writer
constexpr int32_t kThresholdMax = 999;  // ZELTHRESHOLD's ceiling
constexpr LONG kStateListLogFlags = 10; // a temporary log file on a table's ids

} // namespace

int32_t db_state_list_threshold_of(const char* value) {
    if (value == nullptr || *value == 0)
        return 0;
    char* end = nullptr;
    const long n = std::strtol(value, &end, 10);
    if (end == value || *end != 0 || n < 0)
        return 0;
    return n > kThresholdMax ? kThresholdMax : static_cast<int32_t>(n);
}

int32_t db_state_list_threshold() {
    static const int32_t threshold = db_state_list_threshold_of(std::getenv("ZELTHRESHOLD"));
    return threshold;
}

bool db_state_list_to_writer(const int64_t* ids, int32_t count, int32_t threshold) {
    for (int32_t i = 0; i < count; ++i)
        if (ids[i] >= (int64_t{1} << 31))
            return true;
    return count < threshold || count <= kShortList;
}

int db_state_list_log_write(_DB_ConnectionRecord* conn, _ZE_LogFile* log, const int64_t* ids,
                            int32_t count, LONG registration_flags) {
    std::memset(log, 0, sizeof *log);
    ZES_loginfo_initialize(log);
    int rc = DB_log_make_name(conn, log->logfile_name);
    if (rc != 0)
        return rc;
    log->flags = kStateListLogFlags;
    log->registration_id = -1;
    log->registration.id = -1;
    log->registration.flags = registration_flags;
    ZES_wstrcpy(log->registration.rowid_column, u"ZEL_STATE_ID");
    LONG fdes = -1;
    if ((rc = DB_log_open(conn, log, 1, &fdes)) != 0)
        return rc;
    std::vector<LONG> small(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i)
        small[static_cast<size_t>(i)] = static_cast<LONG>(ids[i]);
    rc = DB_log_add_id_list(conn, fdes, small.data(), count);
    const int closed = DB_log_close(conn, fdes);
    if (rc == 0)
        rc = closed;
    if (rc != 0)
        DB_log_delete(conn, log->logfile_name);
    return rc;
}

// One state's modified tables, and their flags cleared: the list forms with
// that state alone.
int DB_state_get_modified_mvtables(_DB_ConnectionRecord* conn, const ZE_STATEINFO* state,
                                   ZES_BITMAP* bitmap) {
    if (conn == nullptr || state == nullptr || bitmap == nullptr)
        return ZE_INVALID_POINTER;
    WCHAR list[32];
    ZES_wsprintf(list, "%lld", static_cast<long long>(state->state_id));
    return DB_state_list_get_modified_mvtables(conn, u"", list, nullptr, bitmap);
}

int DB_state_unflag_modified_mvtables(_DB_ConnectionRecord* conn, const ZE_STATEINFO* state) {
    if (conn == nullptr || state == nullptr)
        return ZE_INVALID_POINTER;
    WCHAR list[32];
    ZES_wsprintf(list, "%lld", static_cast<long long>(state->state_id));
    return DB_state_list_unflag_modified_mvtables(conn, u"", list);
}
