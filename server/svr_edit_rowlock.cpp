// Row locks on the plain update and delete roads. See svr_edit_rowlock.h.
#include "svr_edit_rowlock.h"

#include <string>
#include <vector>

#include "dbrowlock_io.h"
#include "dbstream.h"
#include "svr_insert.h"

namespace {

// Row ids written into one condition.
constexpr LONG kIdsPerCondition = 1000;

// The stream's row-lock state set up for the registration (once; a set-up
// of another table's stream starts it afresh).
int ready(_SV_StreamRecord* stream, const _ZE_Registration& reg) {
    const int rc = DB_row_lock_init(stream->dbStream, &reg, 0, 2, 0, 0);
    if (rc != 0)
        S_record_stream_error(stream, rc);
    return rc;
}

// The row-lock calls add the stream's query condition to the one they are
// given: an edit's own condition alone stands here.
template <class Call> int withoutQueryCondition(_SV_StreamRecord* stream, Call call) {
    _DB_StreamRecord* s = stream->dbStream;
    WCHAR* kept = s->where;
    s->where = nullptr;
    const int rc = call(s);
    s->where = kept;
    return rc;
}

const WCHAR* orNull(const WCHAR* where) {
    return where != nullptr && where[0] != 0 ? where : nullptr;
}

int recorded(_SV_StreamRecord* stream, int rc) {
    if (rc != 0)
        S_record_stream_error(stream, rc);
    return rc;
}

} // namespace

bool S_rowlock_applies(const _ZE_Registration& reg) {
    return reg.id != 0 && (reg.flags & sv_edit::kRegRowLocks) != 0;
}

int S_rowlock_refuse_ids(_SV_StreamRecord* stream, const _ZE_Registration& reg, LONG count,
                         const LONG* ids) {
    int rc = ready(stream, reg);
    if (rc != 0 || count <= 0)
        return rc;
    std::vector<int32_t> list(ids, ids + count);
    int32_t failed = 0;
    return recorded(stream, DB_row_lock_conflict_by_ids(stream->dbStream, int32_t(count),
                                                        list.data(), &failed));
}

int S_rowlock_refuse_where(_SV_StreamRecord* stream, const _ZE_Registration& reg,
                           const WCHAR* where) {
    int rc = ready(stream, reg);
    if (rc != 0)
        return rc;
    int32_t failed = 0;
    rc = withoutQueryCondition(stream, [&](_DB_StreamRecord* s) {
        return DB_row_lock_conflict_by_query(s, -1, nullptr, nullptr, nullptr, orNull(where),
                                             &failed);
    });
    return recorded(stream, rc);
}

int S_rowlock_release_ids(_SV_StreamRecord* stream, const _ZE_Registration& reg, LONG count,
                          const LONG* ids) {
    int rc = ready(stream, reg);
    // The rows by the registered row id column, the ids written as numbers.
    for (LONG at = 0; rc == 0 && at < count; at += kIdsPerCondition) {
        std::u16string cond = reinterpret_cast<const char16_t*>(reg.rowid_column);
        cond += u" IN (";
        const LONG end = count - at < kIdsPerCondition ? count : at + kIdsPerCondition;
        for (LONG i = at; i < end; ++i) {
            if (i > at)
                cond += u",";
            const std::string n = std::to_string(static_cast<long>(ids[i]));
            cond.append(n.begin(), n.end());
        }
        cond += u")";
        rc = recorded(stream, DB_row_lock_remove_by_query(
                                  stream->dbStream, nullptr, -1, nullptr, nullptr, nullptr,
                                  reinterpret_cast<const WCHAR*>(cond.c_str())));
    }
    return rc;
}

int S_rowlock_release_where(_SV_StreamRecord* stream, const _ZE_Registration& reg,
                            const WCHAR* where) {
    const int rc = ready(stream, reg);
    if (rc != 0)
        return rc;
    return recorded(stream, DB_row_lock_remove_by_query(stream->dbStream, nullptr, -1, nullptr,
                                                        nullptr, nullptr, orNull(where)));
}
