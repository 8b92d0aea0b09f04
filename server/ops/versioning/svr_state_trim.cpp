// Trim and compress of the state tree. See svr_state_maint.h.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "svr_funcs.h"
#include "svr_lineage.h"
#include "svr_registry.h"
#include "svr_state.h"
#include "svr_state_cache.h"
#include "svr_state_maint.h"
#include "svr_state_maint_int.h"
#include "svr_table_change.h"
#include "svr_tovren.h"
#include "zeldb.h"
#include "zelerror.h"
#include "zelshape.h"
#include "zelutil.h"
#include "zelwstr.h"

using namespace svmaint;

namespace {

enum : LONG {
    kInvalidColumnType = -53,
    kCompressObjectType = 2,
    kCompressApplication = 999,
    kCompressLockMode = 2, // exclusive and automatic
    kCompressLockAutomatic = 1,
};

std::u16string wide(const std::string& s) {
    return {s.begin(), s.end()};
}

// A list string given back with state_list_string_free.
struct ListString {
    srvr_info* handle;
    WCHAR* p = nullptr;
    ~ListString() { state_list_string_free(handle, p); }
};

struct TrimLockSearch {
    int64_t low, high;
    bool low_found = false, high_found = false;
};

} // namespace

// Finds this process's "Exclusive State" locks on both ends of a trim; the
// scan stops once both are found.
int S_look_for_trim_locks(SM_StateLock* lock, void* argument) {
    auto* search = static_cast<TrimLockSearch*>(argument);
    if (lock->code == 3) {
        if (lock->state_id == search->low)
            search->low_found = true;
        if (lock->state_id == search->high)
            search->high_found = true;
    }
    return search->low_found && search->high_found ? 0 : 1;
}

// The trim's scan of the states above the low one: a range scan of one
// lineage (falling back to the plain scan where the layer has none), or
// the plain scan with lineages.
int S_trim_state_scan(_DB_ConnectionRecord* conn, bool* range, int mode, int64_t low, int64_t high,
                      int64_t lineage_name, const WCHAR* where, ZE_STATEINFO* state) {
    if (*range) {
        const int rc = DB_state_range_scan(conn, mode, low, high, lineage_name, 0, state);
        if (rc != kNotImplemented)
            return rc;
        *range = false;
        const std::u16string w =
            wide("state_id > " + std::to_string(low) + " AND state_id < " + std::to_string(high) +
                 " AND lineage_name = " + std::to_string(lineage_name));
        return DB_state_scan(conn, mode, w.c_str(), 0, state);
    }
    return DB_state_scan(conn, mode, where, 1, state);
}

void S_trim_state_scan_end(_DB_ConnectionRecord* conn, bool range, ZE_STATEINFO* state) {
    if (range && DB_state_range_scan(conn, DB_STATE_SCAN_END, 0, 0, 0, 0, state) != kNotImplemented)
        return;
    DB_state_scan(conn, DB_STATE_SCAN_END, nullptr, 0, state);
}

namespace {

// The listing of one state in a trim report.
void listState(srvr_info* handle, const ZE_STATEINFO& s) {
    std::string ids;
    for (int64_t id : lineageIds(s))
        ids += (ids.empty() ? "" : ",") + std::to_string(id);
    ZES_print_zelerr(&handle->errorLog, 0, "  State id:      %lld\n  Owner:         %U\n",
                     static_cast<long long>(s.state_id), s.owner);
    ZES_print_zelerr(&handle->errorLog, 0, "  Lineage name:  %lld\n  Lineage:       %s\n",
                     static_cast<long long>(s.lineage_name), ids.c_str());
}

int defaultPublished(srvr_info* handle, const ZE_VERSIONINFO& v) {
    if (ZES_wstrcmp(v.name, u"DEFAULT") != 0 || handle->sharedState == nullptr)
        return 0;
    if (DB_instance_user_is_zel_admin(handle->dbConnection, v.owner) != 1)
        return 0;
    return SM_default_state_id_set(handle->sharedState, 0, 0);
}

} // namespace

static int sv_state_trim_tree(srvr_info* handle, int64_t low_id, int64_t high_id, LONG locking) {
    if (handle == nullptr)
        return ZE_INVALID_POINTER;
    int rc = refuseReadOnly(handle);
    if (rc != 0)
        return rc;
    CurrentUser user(handle);
    if (user.rc != 0)
        return user.rc;
    if (low_id == 0 && !user.admin)
        return SV_STATE_NO_PERMISSION;
    _DB_ConnectionRecord* conn = handle->dbConnection;
    AutoLocks locks(handle);
    auto lockFailure = [&](int code) {
        if (code == -51)
            xerr(handle, code);
        return code;
    };
    if (locking != 0 && (rc = locks.take(low_id, kAutoExclusive)) != 0)
        return lockFailure(rc);
    ZE_STATEINFO low, high;
    std::memset(&high, 0, sizeof high);
    if ((rc = state_get(handle, low_id, 1, &low)) != 0)
        return rc;
    OwnedLineage low_lineage{&low};
    if (locking != 0 && (rc = locks.take(high_id, kAutoExclusive)) != 0)
        return lockFailure(rc);
    if ((rc = state_get(handle, high_id, 1, &high)) != 0)
        return rc;
    OwnedLineage high_lineage{&high};
    int32_t has = 0;
    if (locking != 0) {
        if (!user.admin && (!user.owns(low) || !user.owns(high)))
            return SV_STATE_NO_PERMISSION;
        if ((rc = DB_state_has_versions(conn, low_id, &has)) != 0)
            return xerr(handle, rc);
        if (has != 0)
            return SV_STATE_USED_BY_VERSION;
    }
    bool range = low.lineage_name == high.lineage_name;
    if (range && locking != 0) {
        TrimLockSearch search{low_id, high_id};
        if (handle->sharedState != nullptr)
            SM_state_locks_scan_local(handle->sharedState, &S_look_for_trim_locks, &search);
        range = search.low_found && search.high_found &&
                !S_any_side_branches(handle, low.lineage_name, low_id, high_id);
    }

    const std::vector<int64_t> high_path = lineageIds(high);
    if (low_id >= high_id ||
        std::find(high_path.begin(), high_path.end(), low_id) == high_path.end())
        return SV_STATES_DIFFERENT_BRANCH;
    Text partial;
    if ((rc = state_partial_lineage_string(handle, &high, low_id, &partial.p)) != 0)
        return rc == SV_STATES_DIFFERENT_BRANCH ? rc : xerr(handle, rc);
    Subquery s1('1'), s2('2'), s3('3'), s4('4');
    for (Subquery* s : {&s1, &s2}) {
        rc = state_partial_lineage_subquery(handle, &high, low_id, &s->q);
        if (rc == kNotImplemented)
            rc = s->literal(u"");
        if (rc != 0)
            return xerr(handle, rc);
    }

    // The states to remove: the low one and those above it that lead
    // towards the high one.
    struct Taken {
        int64_t id;
        WCHAR owner[32];
        bool on_path;
    };
    std::vector<Taken> taken;
    {
        const std::u16string where = wide("state_id > " + std::to_string(low_id));
        ZE_STATEINFO s;
        std::memset(&s, 0, sizeof s);
        rc = S_trim_state_scan(conn, &range, DB_STATE_SCAN_START, low_id, high_id, low.lineage_name,
                               where.c_str(), &s);
        while (rc == 0) {
            if (s.state_id != high_id) {
                bool take = true;
                if (s.lineage != nullptr) {
                    take = false;
                    for (int64_t id : lineageIds(s)) {
                        if (id == high_id)
                            break;
                        if (id == low_id) {
                            take = true;
                            break;
                        }
                    }
                    if (take && S_lineage_holds(s.lineage, high_id))
                        take = false;
                }
                if (take) {
                    Taken t{s.state_id, {0}, false};
                    std::memcpy(t.owner, s.owner, sizeof t.owner);
                    t.on_path = std::find(high_path.begin(), high_path.end(), s.state_id) !=
                                high_path.end();
                    taken.push_back(t);
                }
            }
            rc = S_trim_state_scan(conn, &range, DB_STATE_SCAN_NEXT, low_id, high_id,
                                   low.lineage_name, where.c_str(), &s);
        }
        if (rc != kScanEnd) {
            xerr(handle, rc);
            ZES_print_zelerr(&handle->errorLog, 0, "Error %d encountered in trim's state scan.\n",
                             rc);
            if (rc == -51)
                ZES_print_zelerr(&handle->errorLog, 0, "%U\n%U\n", handle->connectionError.err_msg1,
                                 handle->connectionError.err_msg2);
            S_trim_state_scan_end(conn, range, &s);
            return rc;
        }
    }
    std::vector<int64_t> removed{low_id};
    for (const Taken& t : taken) {
        // A side branch would lose its own edits: the tree keeps it.
        if (!t.on_path)
            return SV_STATES_DIFFERENT_BRANCH;
        if (locking != 0) {
            if (!user.admin && ZES_wstrcmp(user.name, t.owner) != 0)
                return SV_STATE_NO_PERMISSION;
            if ((rc = DB_state_has_versions(conn, t.id, &has)) != 0)
                return xerr(handle, rc);
            if (has != 0)
                return SV_STATE_USED_BY_VERSION;
            if ((rc = locks.take(t.id, kAutoExclusive)) != 0)
                return rc == kLockConflict ? static_cast<int>(SV_STATE_IN_USE) : rc;
        }
        removed.push_back(t.id);
    }

    // Every state between the two on the high state's lineage must be
    // among them.
    bool missing = false;
    for (int64_t id : high_path) {
        if (id <= low_id || std::find(removed.begin(), removed.end(), id) != removed.end())
            continue;
        missing = true;
        ZES_print_zelerr(&handle->errorLog, 0,
                         "****************************************************\nTrim Error: State "
                         "%lld referenced in state %lld's lineage  is not found in the STATES "
                         "table.\nCurrent User:   %U\nCurrent ZEL ID: %d\nHigh State:\n",
                         static_cast<long long>(id), static_cast<long long>(high_id), user.name,
                         handle->processInfo != nullptr ? handle->processInfo->zel_id : 0);
        listState(handle, high);
        ZES_print_zelerr(&handle->errorLog, 0, "Low State:\n");
        listState(handle, low);
        ZE_STATEINFO there;
        const int got = state_get(handle, id, 1, &there);
        if (got != 0) {
            ZES_print_zelerr(&handle->errorLog, 0, "Attempt to fetch state %lld returns %d.\n",
                             static_cast<long long>(id), got);
        } else {
            ZES_print_zelerr(&handle->errorLog, 0, "State %lld does exist:\n",
                             static_cast<long long>(id));
            listState(handle, there);
            std::free(there.lineage);
        }
        ZES_print_zelerr(&handle->errorLog, 0, "List of states to be deleted by trim: ");
        for (int64_t r : removed)
            ZES_print_zelerr(&handle->errorLog, 0, "%lld ", static_cast<long long>(r));
        ZES_print_zelerr(&handle->errorLog, 0,
                         "\n****************************************************\n");
    }
    if (missing)
        return SV_STATE_NOT_IN_TABLE;

    std::vector<int64_t> listed = removed;
    if (low_id == 0)
        listed.push_back(high_id);
    ListString list{handle};
    if ((rc = state_list_string(handle, listed.data(), static_cast<int32_t>(listed.size()),
                                &list.p)) != 0)
        return xerr(handle, rc);
    for (Subquery* s : {&s3, &s4}) {
        rc = range
                 ? state_list_subquery(handle, removed.data(), static_cast<int32_t>(removed.size()),
                                       low.lineage_name, &s->q)
                 : kNotImplemented;
        if (rc == kNotImplemented)
            rc = s->literal(list.p);
        if (rc != 0)
            return xerr(handle, rc);
    }

    // The tables modified in the removed states.
    std::vector<ZE_REGINFO> tables;
    rc = kNotImplemented;
    if (range && low_id != 0 && handle->sharedState != nullptr) {
        ZE_REGINFO* found = nullptr;
        int32_t count = 0;
        rc = SM_registration_get_modified_list(handle->sharedState, low_id, high_id,
                                               low.lineage_name, &found, &count);
        for (int32_t i = 0; rc == 0 && i < count; ++i) {
            ZE_REGINFO reg;
            std::memset(&reg, 0, sizeof reg);
            const int got = registration_get_by_id(registry_of(handle), found[i].id, &reg);
            if (got == 0)
                tables.push_back(reg);
            else if (got != SV_REG_NOT_REGISTERED)
                rc = got;
        }
        if (found != nullptr)
            ZES_buffer_free(found, static_cast<size_t>(count + 1) * sizeof *found);
        if (rc != 0 && rc != kNotImplemented)
            return xerr(handle, rc);
    }
    if (rc == kNotImplemented) {
        tables.clear();
        ZES_BITMAP* set = newTableSet(handle);
        if (set == nullptr)
            return ZE_OUT_OF_SVMEM;
        rc = DB_state_list_get_modified_mvtables(conn, nullptr, list.p, nullptr, set);
        if (rc == 0)
            rc = tablesOfSet(handle, set, &tables);
        else
            xerr(handle, rc);
        ZES_Bitmap_Destroy(set);
        if (rc != 0)
            return rc;
    }
    if (low_id == 0) {
        state_list_string_free(handle, list.p);
        list.p = nullptr;
        if ((rc = state_list_string(handle, removed.data(), static_cast<int32_t>(removed.size()),
                                    &list.p)) != 0)
            return xerr(handle, rc);
    }
    const LONG rights = kRightUpdate | kRightInsert | kRightDelete;
    for (const ZE_REGINFO& reg : tables)
        if ((reg.privileges & rights) != rights) {
            WCHAR name[DB_NAME_OUT_UNITS] = {0};
            tableName(handle, reg, name);
            ZES_print_zelerr(&handle->errorLog, 0,
                             "%U lacks sufficent rights to trim on table %U.\n", user.name, name);
            return SV_STATE_NO_PERMISSION;
        }

    for (const ZE_REGINFO& reg : tables) {
        WCHAR name[DB_NAME_OUT_UNITS] = {0};
        tableName(handle, reg, name);
        DB_trans_updt_start(conn);
        int step = DB_registered_table_mark_modified(conn, &reg, &high);
        step = svtable::svEndTableChange(handle, step != 0 ? xerr(handle, step) : 0);
        if (step != 0)
            ZES_print_zelerr(&handle->errorLog, 0,
                             "Warning: Unable to mark table %U as modified in state %lld, error "
                             "= %d\n",
                             name, static_cast<long long>(high_id), step);
        DB_trans_updt_start(conn);
        step = low_id == 0 ? DB_registered_table_make_state_base(conn, &reg, high_id, low_id,
                                                                 partial.p, list.p)
                           : DB_registered_table_trim_states(conn, &reg, high_id, low_id, partial.p,
                                                             list.p, &s1.q, &s2.q, &s3.q, &s4.q);
        if (step != 0) {
            xerr(handle, step);
            svtable::svEndTableChange(handle, step);
            ZES_print_zelerr(&handle->errorLog, 0,
                             "Warning: Unable to trim state %lld->%lld for table %U, error = %d\n",
                             static_cast<long long>(low_id), static_cast<long long>(high_id), name,
                             step);
            dbmsLine(handle);
            return step;
        }
    }

    DB_trans_updt_start(conn);
    rc = Tovren_State_Trim_Lineage(handle, removed.data(), static_cast<LONG>(removed.size()),
                                   low.lineage_name, high.lineage_name, low_id, high_id);
    if ((rc = svtable::svEndTableChange(handle, rc)) != 0)
        return rc;
    const int unflagged = DB_state_list_unflag_modified_mvtables(conn, nullptr, list.p);
    if (unflagged != 0)
        ZES_print_zelerr(&handle->errorLog, 0,
                         "Unable to delete modified flags for deleted states, error = %d.\n",
                         unflagged);
    for (int64_t id : removed)
        if (id != 0)
            S_record_state_removed(handle, id);

    if (low_id == 0) {
        // The versions of the high state now stand on the base state.
        std::vector<ZE_VERSIONINFO> moved;
        const std::u16string where = wide("state_id =  " + std::to_string(high_id));
        ZE_VERSIONINFO v;
        std::memset(&v, 0, sizeof v);
        int scan = DB_version_scan(conn, 1, where.c_str(), &v);
        while (scan == 0) {
            moved.push_back(v);
            scan = DB_version_scan(conn, 2, where.c_str(), &v);
        }
        if (scan != kScanEnd)
            DB_version_scan(conn, 3, where.c_str(), &v);
        for (ZE_VERSIONINFO& m : moved) {
            DB_trans_updt_start(conn);
            int step = Tovren_Version_Change_State(handle, &m, 0, 0);
            step = svtable::svEndTableChange(handle, step);
            if (step == 0) {
                m.state_id = 0;
                defaultPublished(handle, m);
            }
        }
    }
    S_remove_cached_state_filter(handle, low_id);
    S_remove_cached_state_filter(handle, high_id);
    S_remove_cached_state_descendent_filters(handle, high_id);
    locks.releaseAll();
    return 0;
}

// ---- Compress ---------------------------------------------------------------------------

namespace {

struct Node {
    int64_t id;
    LONG deletable;
    LONG trimmable;
    LONG can_be_base;
    LONG parent;
    LONG children;
};

} // namespace

int S_too_many_children(srvr_info* handle, const std::vector<Node>& nodes, LONG d, bool* more) {
    *more = false;
    LONG child = -1;
    for (LONG i = d + 1; i < static_cast<LONG>(nodes.size()); ++i)
        if (nodes[i].id != -1 && nodes[i].parent == d) {
            child = i;
            break;
        }
    if (child < 0) {
        int32_t has = 0;
        const int rc = DB_state_has_children(handle->dbConnection, nodes[d].id, &has);
        if (rc != 0)
            return xerr(handle, rc);
        *more = has != 0;
        return 0;
    }
    const std::string where = nodes[d].id == 0
                                  ? "parent_state_id = 0 AND state_id <> " +
                                        std::to_string(nodes[child].id) + " AND state_id <> 0"
                                  : "parent_state_id = " + std::to_string(nodes[d].id) +
                                        " AND state_id <> " + std::to_string(nodes[child].id);
    const std::u16string w = wide(where);
    ZE_STATEINFO s;
    std::memset(&s, 0, sizeof s);
    int rc = DB_state_scan(handle->dbConnection, DB_STATE_SCAN_START, w.c_str(), 0, &s);
    if (rc == 0) {
        *more = true;
        DB_state_scan(handle->dbConnection, DB_STATE_SCAN_END, w.c_str(), 0, &s);
        return 0;
    }
    return rc == kScanEnd ? 0 : xerr(handle, rc);
}

void S_print_state_tree(ZE_ERRLOG* log, const std::vector<Node>& nodes) {
    ZES_print_zelerr(log, 0, ">>> Compress State Tree:\n");
    ZES_print_zelerr(log, 0, "    ===================\n");
    auto yes = [](LONG v) { return v != 0 ? "Yes" : "No"; };
    for (size_t i = 0; i < nodes.size(); ++i) {
        const Node& n = nodes[i];
        ZES_print_zelerr(log, 0, ">>> Node:              %d\n", static_cast<int>(i));
        ZES_print_zelerr(log, 0, ">>> State Id:          %lld\n", static_cast<long long>(n.id));
        ZES_print_zelerr(log, 0, ">>> Parent Node:       %d\n", static_cast<int>(n.parent));
        ZES_print_zelerr(log, 0, ">>> # of Children:     %d\n", static_cast<int>(n.children));
        ZES_print_zelerr(log, 0, ">>> Deletable State:   %s\n", yes(n.deletable));
        ZES_print_zelerr(log, 0, ">>> Trimable State :   %s\n", yes(n.trimmable));
        ZES_print_zelerr(log, 0, ">>> Can be Base State: %s\n\n", yes(n.can_be_base));
    }
}

namespace {

// The compress run's object lock and log row, given back and closed on
// every way out.
struct CompressRun {
    srvr_info* handle;
    DB_ObjectLockRecord key{};
    bool locked = false, logged = false, compress_mode = false;
    ~CompressRun() {
        if (compress_mode)
            DB_trans_set_compress_mode(handle->dbConnection, 0);
        if (locked && handle->sharedState != nullptr)
            SM_object_lock_delete(handle->sharedState, &key, kCompressLockAutomatic);
    }
    int finish(int rc) {
        if (compress_mode) {
            DB_trans_set_compress_mode(handle->dbConnection, 0);
            compress_mode = false;
        }
        if (logged) {
            char status[32];
            if (rc == 0)
                std::snprintf(status, sizeof status, "SUCCESS");
            else
                std::snprintf(status, sizeof status, "FAILURE %d", rc);
            const ZE_ERRORW kept = handle->connectionError;
            const int closed = DB_instance_compress_log_finish(handle->dbConnection, status);
            handle->connectionError = kept;
            if (closed != 0)
                ZES_print_zelerr(&handle->errorLog, 0,
                                 "Unable to log finish of compress, error = %d,  status = %s\n",
                                 closed, status);
            logged = false;
        }
        // The lock goes as it was taken (automatic), else it would stay
        // with the connection until it ends.
        if (locked && handle->sharedState != nullptr)
            SM_object_lock_delete(handle->sharedState, &key, kCompressLockAutomatic);
        locked = false;
        return rc;
    }
};

struct HeldSearch {
    int64_t state;
    bool found;
};

int findHeld(SM_StateLock* lock, void* argument) {
    auto* search = static_cast<HeldSearch*>(argument);
    if (lock->state_id == search->state) {
        search->found = true;
        return 0;
    }
    return 1;
}

// Whether this process holds a lock of its own on the state.
bool heldHere(srvr_info* handle, int64_t id) {
    if (handle->sharedState == nullptr)
        return false;
    HeldSearch search{id, false};
    SM_state_locks_scan_local(handle->sharedState, &findHeld, &search);
    return search.found;
}

// Whether a state must stay: marked or used by a version (1), or not (0).
int stateKept(srvr_info* handle, int64_t id, int* kept) {
    *kept = 0;
    if (handle->sharedState != nullptr && SM_state_is_marked(handle->sharedState, id) > 0) {
        *kept = 1;
        return 0;
    }
    int32_t has = 0;
    const int rc = DB_state_has_versions(handle->dbConnection, id, &has);
    if (rc != 0)
        return xerr(handle, rc);
    *kept = has != 0 ? 1 : 0;
    return 0;
}

} // namespace

static int sv_state_compress_tree(srvr_info* handle) {
    if (handle == nullptr)
        return ZE_INVALID_POINTER;
    int rc = refuseReadOnly(handle);
    if (rc != 0)
        return rc;
    CurrentUser user(handle);
    if (user.rc != 0)
        return user.rc;
    if (!user.admin)
        return SV_STATE_NO_PERMISSION;
    _DB_ConnectionRecord* conn = handle->dbConnection;
    CompressRun run{handle};
    run.key.zel_id = handle->processInfo != nullptr ? handle->processInfo->zel_id : 0;
    run.key.object_id = -1;
    run.key.object_type = kCompressObjectType;
    run.key.application_id = kCompressApplication;
    if (handle->sharedState != nullptr) {
        rc = SM_object_lock_add(handle->sharedState, &run.key, kCompressLockMode);
        if (rc == kLockConflict)
            return SV_COMPRESS_RUNNING;
        if (rc != 0)
            return rc == -51 ? xerr(handle, rc) : rc;
        run.locked = true;
    }
    if ((rc = DB_instance_compress_log_start(conn, handle->threadedMode != 0 ? 1 : 0)) != 0)
        return run.finish(xerr(handle, rc));
    run.logged = true;
    int32_t count = 0;
    if ((rc = DB_instance_get_state_count(conn, &count)) != 0)
        return run.finish(xerr(handle, rc));
    if (count <= 1)
        return run.finish(0);

    // The tree, in ascending id order.
    std::vector<Node> nodes;
    nodes.reserve(static_cast<size_t>(count));
    {
        const std::u16string where = u"1 = 1 ORDER BY state_id";
        ZE_STATEINFO s;
        std::memset(&s, 0, sizeof s);
        rc = DB_state_scan(conn, DB_STATE_SCAN_START, where.c_str(), 1, &s);
        while (rc == 0) {
            Node n{s.state_id, 1, 1, 1, 0, 0};
            std::vector<int64_t> up = lineageIds(s);
            bool met_missing = false;
            for (auto a = up.rbegin(); a != up.rend() && s.state_id != 0; ++a) {
                LONG found = -1;
                for (LONG i = static_cast<LONG>(nodes.size()) - 1; i >= 0; --i)
                    if (nodes[i].id == *a) {
                        found = i;
                        break;
                    }
                if (found >= 0) {
                    n.parent = found;
                    ++nodes[found].children;
                    break;
                }
                ZES_print_zelerr(&handle->errorLog, 0,
                                 "Compress Warning: State %lld references state %lld in it's "
                                 "lineage, but state %lld is not in the states table.\n",
                                 static_cast<long long>(s.state_id), static_cast<long long>(*a),
                                 static_cast<long long>(*a));
                met_missing = true;
            }
            if (met_missing)
                n.deletable = n.trimmable = 0;
            nodes.push_back(n);
            rc = DB_state_scan(conn, DB_STATE_SCAN_NEXT, where.c_str(), 1, &s);
        }
        if (rc != kScanEnd)
            return run.finish(xerr(handle, rc));
    }
    auto deletableCount = [&] {
        LONG n = 0;
        for (size_t i = 1; i < nodes.size(); ++i)
            n += nodes[i].id != -1 && nodes[i].deletable != 0 ? 1 : 0;
        return n;
    };
    if (deletableCount() == 0)
        return run.finish(0);
    if ((rc = DB_trans_set_compress_mode(conn, 1)) != 0) {
        S_print_state_tree(&handle->errorLog, nodes);
        return run.finish(xerr(handle, rc));
    }
    run.compress_mode = true;
    auto fail = [&](int code) {
        S_print_state_tree(&handle->errorLog, nodes);
        return run.finish(code);
    };
    // An automatic exclusive lock; one this connection already holds
    // counts as a conflict.
    AutoLocks locks(handle);
    auto lockNode = [&](int64_t id, int type) {
        if (locks.holds(id) || heldHere(handle, id))
            return static_cast<int>(kLockConflict);
        return locks.take(id, type);
    };

    // Pass 1: the unused leaves, from the newest down.
    for (LONG i = static_cast<LONG>(nodes.size()) - 1; i >= 1; --i) {
        Node& n = nodes[i];
        if (n.id == -1 || n.deletable == 0 || n.children != 0)
            continue;
        rc = lockNode(n.id, kAutoExclusive);
        if (rc == kLockConflict) {
            n.deletable = n.can_be_base = 0;
            continue;
        }
        if (rc != 0)
            return fail(rc);
        int kept = 0;
        rc = stateKept(handle, n.id, &kept);
        if (rc == 0 && kept != 0) {
            n.deletable = 0;
        } else if (rc == 0) {
            rc = state_remove(handle, n.id, 0);
            if (rc == 0) {
                const LONG parent = n.parent;
                n.id = -1;
                --nodes[parent].children;
                if (i == static_cast<LONG>(nodes.size()) - 1)
                    nodes.pop_back();
            } else if (rc == SV_STATE_HAS_CHILDREN) {
                nodes[i].deletable = 0;
                rc = 0;
            }
        }
        locks.releaseAll();
        if (rc != 0)
            return fail(rc);
    }
    if (deletableCount() == 0)
        return run.finish(0);

    // Pass 2: chains of unused states trimmed into their lowest state.
    for (LONG i = static_cast<LONG>(nodes.size()) - 1; i >= 1; --i) {
        if (i >= static_cast<LONG>(nodes.size()) || nodes[i].id == -1 || nodes[i].trimmable == 0)
            continue;
        Node& start = nodes[i];
        rc = lockNode(start.id, kAutoExclusive);
        if (rc == kLockConflict) {
            start.deletable = start.can_be_base = 0;
            rc = lockNode(start.id, kAutoShared);
            if (rc == kLockConflict)
                continue;
        }
        if (rc != 0)
            return fail(rc);
        LONG top = i, bottom = i;
        while (nodes[top].id != 0) {
            const LONG parent = nodes[top].parent;
            Node& p = nodes[parent];
            if (p.deletable == 0 || p.children != 1)
                break;
            if (start.can_be_base == 0 && p.id == 0 && nodes[bottom].can_be_base == 0) {
                LONG b = start.parent;
                while (b != 0 && nodes[b].can_be_base == 0)
                    b = nodes[b].parent;
                bottom = b == 0 ? i : b;
            }
            if (p.id != 0) {
                const int got = lockNode(p.id, kAutoExclusive);
                if (got == kLockConflict) {
                    p.deletable = p.can_be_base = 0;
                    break;
                }
                if (got != 0)
                    return fail(got);
            }
            int kept = 0;
            if ((rc = stateKept(handle, p.id, &kept)) != 0)
                return fail(rc);
            bool more = false;
            if (kept == 0 && (rc = S_too_many_children(handle, nodes, parent, &more)) != 0)
                return fail(rc);
            if (kept != 0 || more) {
                p.deletable = 0;
                break;
            }
            top = parent;
        }
        if (top != bottom && nodes[top].id != nodes[bottom].id) {
            rc = state_trim_tree(handle, nodes[top].id, nodes[bottom].id, 0);
            if (rc == kInvalidColumnType && nodes[top].id == 0)
                rc = 0;
            if (rc == SV_STATE_NOT_IN_TABLE) {
                ZES_print_zelerr(&handle->errorLog, 0,
                                 "Compress Warning: trim of %lld to %lld encountered missing "
                                 "states, and was skipped.\n",
                                 static_cast<long long>(nodes[top].id),
                                 static_cast<long long>(nodes[bottom].id));
                rc = 0;
            } else if (rc == 0) {
                for (LONG k = nodes[bottom].parent;; k = nodes[k].parent) {
                    if (nodes[k].id != 0) {
                        locks.release(nodes[k].id);
                        nodes[k].id = -1;
                    }
                    if (k == top || k == 0)
                        break;
                }
            }
            if (rc != 0)
                return fail(rc);
        }
        locks.releaseAll();
    }
    return run.finish(0);
}

int state_trim_tree(srvr_info* handle, int64_t low_id, int64_t high_id, LONG locking) {
    if (handle == nullptr)
        return ZE_INVALID_POINTER;
    // Locks and writes of a refusal end with the operation.
    return svtable::svEndTableChange(handle, sv_state_trim_tree(handle, low_id, high_id, locking));
}

int state_compress_tree(srvr_info* handle) {
    if (handle == nullptr)
        return ZE_INVALID_POINTER;
    // Locks and writes of a refusal end with the operation.
    return svtable::svEndTableChange(handle, sv_state_compress_tree(handle));
}
