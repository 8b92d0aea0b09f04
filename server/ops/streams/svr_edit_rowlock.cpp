// Row locks on the plain update and delete roads. See svr_edit_rowlock.h.
#include "svr_edit_rowlock.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "svr_insert.h"
#include "svr_lineage.h"
#include "zeldb.h"
#include "zelwstr.h"

namespace {

// Row ids written into one condition.
constexpr LONG kIdsPerCondition = 1000;
// A lineage as the plain comma list of its states.
constexpr LONG kEditRowlockLineagePlainText = 6;

// The stream's row-lock state set up for the registration (once; a set-up
// of another table's stream starts it afresh).
int ready(_SV_StreamRecord* stream, const ZE_REGINFO& reg) {
    const int rc = DB_row_lock_init(stream->dbStream, &reg, 0, 2, 0, 0);
    if (rc != 0)
        S_record_stream_error(stream, rc);
    return rc;
}

// The row-lock calls add the stream's query condition to the one they are
// given: an edit's own condition alone stands here.
template <class Call> int withoutQueryCondition(_SV_StreamRecord* stream, Call call) {
    _DB_StreamRecord* s = stream->dbStream;
    WCHAR* kept = DB_stream_exchange_where(s, nullptr);
    const int rc = call(s);
    DB_stream_exchange_where(s, kept);
    return rc;
}

const WCHAR* orNull(const WCHAR* where) {
    return where != nullptr && where[0] != 0 ? where : nullptr;
}

int editRowlockRecorded(_SV_StreamRecord* stream, int rc) {
    if (rc != 0)
        S_record_stream_error(stream, rc);
    return rc;
}

// The rows as a state sees them: its id and lineage (the comma list of its
// states), the base rows (state 0) of a multiversion table outside a state,
// and -1 without either for a table that is not multiversion.
struct View {
    int64_t stateId = -1;
    WCHAR* lineage = nullptr;
    View() = default;
    View(const View&) = delete;
    View& operator=(const View&) = delete;
    ~View() { std::free(lineage); }
    int of(_SV_StreamRecord* stream, const ZE_REGINFO& reg, const ZE_STATEINFO* state) {
        if ((reg.flags & sv_edit::kRegMultiversion) == 0)
            return 0;
        if (state == nullptr || state->state_id == 0) {
            stateId = 0;
            lineage = ZES_wstrdup(u"0");
            return lineage != nullptr ? 0 : static_cast<int>(sv_edit::kNoMemory);
        }
        stateId = state->state_id;
        const int rc = state_lineage_string(stream->owner, state, reg.id, &lineage, 0,
                                            kEditRowlockLineagePlainText);
        if (rc != 0)
            S_record_connection_error(stream, rc);
        return rc;
    }
};

// While it lives, the client's condition of the stream's lock statements
// takes the stream's bind parameters: the values of the current execution,
// read from the edit's own parameter records (on a stream whose row-lock
// state is set up).
class BoundValues {
  public:
    BoundValues(_SV_StreamRecord* stream, bool on) : layer_(on ? stream->dbStream : nullptr) {
        if (layer_ != nullptr && db_row_lock_bind_parameters(layer_, 1) != 0)
            layer_ = nullptr;
    }
    BoundValues(const BoundValues&) = delete;
    BoundValues& operator=(const BoundValues&) = delete;
    ~BoundValues() {
        if (layer_ != nullptr)
            db_row_lock_bind_parameters(layer_, 0);
    }

  private:
    _DB_StreamRecord* layer_;
};

// The stream's row-lock state set up and the rows as the state sees them.
int readyView(_SV_StreamRecord* stream, const ZE_REGINFO& reg, const ZE_STATEINFO* state,
              View& view) {
    const int rc = ready(stream, reg);
    return rc != 0 ? rc : view.of(stream, reg, state);
}

} // namespace

bool S_rowlock_applies(const ZE_REGINFO& reg) {
    return reg.id != 0 && (reg.flags & sv_edit::kRegRowLocks) != 0;
}

int S_rowlock_refuse_ids(_SV_StreamRecord* stream, const ZE_REGINFO& reg, LONG count,
                         const LONG* ids) {
    int rc = ready(stream, reg);
    if (rc != 0 || count <= 0)
        return rc;
    std::vector<int32_t> list(ids, ids + count);
    int32_t failed = 0;
    return editRowlockRecorded(stream, DB_row_lock_conflict_by_ids(stream->dbStream, int32_t(count),
                                                                   list.data(), &failed));
}

int S_rowlock_refuse_where(_SV_StreamRecord* stream, const ZE_REGINFO& reg, const WCHAR* where,
                           const ZE_STATEINFO* state, bool with_parameters) {
    View view;
    int rc = readyView(stream, reg, state, view);
    if (rc != 0)
        return rc;
    BoundValues bound(stream, with_parameters);
    int32_t failed = 0;
    rc = withoutQueryCondition(stream, [&](_DB_StreamRecord* s) {
        return DB_row_lock_conflict_by_query(s, view.stateId, view.lineage, nullptr, nullptr,
                                             orNull(where), &failed);
    });
    return editRowlockRecorded(stream, rc);
}

namespace {

// The stream's update actions: lock (1), unlock (-1) or neither (0).
int updateAction(_SV_StreamRecord* stream) {
    int32_t mask = 0;
    DB_stream_get_rowlocking(stream->dbStream, &mask);
    if (mask & DB_RL_LOCK_ON_UPDATE)
        return 1;
    return (mask & DB_RL_UNLOCK_ON_UPDATE) != 0 ? -1 : 0;
}

} // namespace

int S_rowlock_update_row(_SV_StreamRecord* stream, const ZE_REGINFO& reg, LONG row_id,
                         const ZE_STATEINFO* state) {
    const int action = updateAction(stream);
    if (action == 0)
        return 0;
    View view;
    int rc = readyView(stream, reg, state, view);
    if (rc != 0)
        return rc;
    int32_t id = row_id, failed = 0;
    rc = action > 0 ? DB_row_lock_add(stream->dbStream, 1, &id, view.stateId, view.lineage, &failed)
                    : DB_row_lock_remove_by_ids(stream->dbStream, 1, &id, view.stateId,
                                                view.lineage, &failed);
    return editRowlockRecorded(stream, rc);
}

int S_rowlock_update_where(_SV_StreamRecord* stream, const ZE_REGINFO& reg, const WCHAR* where,
                           const ZE_STATEINFO* state, bool with_parameters) {
    const int action = updateAction(stream);
    if (action < 0)
        return S_rowlock_release_where(stream, reg, where, state, with_parameters);
    if (action == 0)
        return 0;
    View view;
    int rc = readyView(stream, reg, state, view);
    if (rc != 0)
        return rc;
    BoundValues bound(stream, with_parameters);
    // The rows as the state sees them: its view set on the stream's locks
    // by asking for conflicts first.
    int32_t failed = 0;
    rc = withoutQueryCondition(stream, [&](_DB_StreamRecord* s) {
        int r = DB_row_lock_conflict_by_query(s, view.stateId, view.lineage, nullptr, nullptr,
                                              orNull(where), &failed);
        return r != 0 ? r : db_row_lock_add_by_query(s, 0, nullptr, orNull(where));
    });
    return editRowlockRecorded(stream, rc);
}

int S_rowlock_release_ids(_SV_StreamRecord* stream, const ZE_REGINFO& reg, LONG count,
                          const LONG* ids, const ZE_STATEINFO* state) {
    View view;
    int rc = readyView(stream, reg, state, view);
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
        rc = editRowlockRecorded(
            stream, DB_row_lock_remove_by_query(stream->dbStream, nullptr, view.stateId,
                                                view.lineage, nullptr, nullptr,
                                                reinterpret_cast<const WCHAR*>(cond.c_str())));
    }
    return rc;
}

int S_rowlock_release_where(_SV_StreamRecord* stream, const ZE_REGINFO& reg, const WCHAR* where,
                            const ZE_STATEINFO* state, bool with_parameters) {
    View view;
    int rc = readyView(stream, reg, state, view);
    if (rc != 0)
        return rc;
    BoundValues bound(stream, with_parameters);
    return editRowlockRecorded(
        stream, DB_row_lock_remove_by_query(stream->dbStream, nullptr, view.stateId, view.lineage,
                                            nullptr, nullptr, orNull(where)));
}
