// The lineage queries of the versioning code: the ancestors of a state
// through a held statement, and the copy of the whole STATE_LINEAGES table.
#include <cstdlib>
#include <cstring>

#include "dbconn.h"
#include "dbtrans.h"
#include "zel_errors.h"
#include "zel_version.h"
#include "zeldb_versioning.h"
#include "zelshape.h"

using namespace db2cli;

namespace {

// The ascending order puts the state itself last, where S_execute_lineage_query drops it and from
// where it walks back to a stop id. The upper bound keeps out newer states that share the lineage
// name.
const WCHAR kByName[] = u"SELECT lineage_id FROM   zel.state_lineages WHERE  lineage_name = ? AND "
                        u"lineage_id <= ? ORDER BY lineage_id";
// The lineage of the state's own lineage up to the state: STATE_LINEAGES
// knows lineages by name only, so the state's name comes from STATES.
const WCHAR kByState[] =
    u"SELECT l.lineage_id FROM   zel.state_lineages l, zel.states s WHERE  s.state_id = ? AND "
    u"l.lineage_name = s.lineage_name AND l.lineage_id <= s.state_id ORDER BY l.lineage_id";
// S_cache_lineage_get searches the copied rows by halving, so this order by name and then id is a
// rule of the cache.
const WCHAR kAllLineages[] =
    u"SELECT  lineage_name,lineage_id FROM    zel.state_lineages ORDER BY lineage_name,lineage_id";

// A failure of the held statement: recorded, the statement freed, -51.
int lineageFailed(_DB_ConnectionRecord* conn) {
    // The diagnostic comes out of the statement's def, so it is recorded before the free.
    db_cli_set_xerr(conn, &conn->lineage_query.def);
    S_free_lineage_query(conn);
    return ZE_DBMS_ERROR;
}

// The ids encoded into a new buffer (null without memory).
unsigned char* encodeIds(const int64_t* ids, LONG count) {
    // The buffer holds the byte length of the encoded ids, then the ids. A count of 0 still gives
    // a buffer, holding just the length 0, so null stands for lack of memory alone.
    const LONG body = count > 0 ? ZES_size_varINT64_array(ids, count) : 0;
    const LONG head = ZES_size_varLONG_array(&body, 1);
    auto* out = static_cast<unsigned char*>(std::malloc(static_cast<size_t>(head + body)));
    if (!out)
        return nullptr;
    unsigned char* p = ZES_encode_varLONG(body, out);
    for (LONG i = 0; i < count; ++i)
        p = ZES_encode_varINT64(ids[i], p);
    return out;
}

// Appends n values to a growing array of *count: false without memory.
bool append(int64_t** array, int32_t count, const int64_t* values, size_t n) {
    // The result goes to a separate pointer because a failed realloc leaves the old block alive;
    // *array still owns it and the caller frees it.
    void* grown = std::realloc(*array, (static_cast<size_t>(count) + n) * sizeof(int64_t));
    if (!grown)
        return false;
    *array = static_cast<int64_t*>(grown);
    std::memcpy(*array + count, values, n * sizeof(int64_t));
    return true;
}

} // namespace

// A statement already held is kept whatever by_state asks for; changing between the two texts
// takes S_free_lineage_query first.
int S_prepare_lineage_query(_DB_ConnectionRecord* conn, int by_state) {
    DB_LineageQuery& q = conn->lineage_query;
    if (q.prepared)
        return 0;
    db_cli_init(conn, &q.def);
    int rc = db_cli_allocate(&q.def);
    if (rc == 0)
        rc = db_cli_prepare_stmt(&q.def, by_state ? kByState : kByName);
    // kByState has a single marker, the state id, so binds[0] is skipped and binds[1] becomes its
    // first parameter. The addresses bound lie in the connection's own query record, so a later
    // execution just stores new values there.
    if (rc == 0 && !by_state)
        rc = db_cli_bind_by_pos(&q.def, SQL_C_SBIGINT, SQL_BIGINT, 0, &q.binds[0], 0,
                                &q.bind_ind[0]);
    if (rc == 0)
        rc = db_cli_bind_by_pos(&q.def, SQL_C_SBIGINT, SQL_BIGINT, 0, &q.binds[1], 0,
                                &q.bind_ind[1]);
    if (rc == 0)
        rc = db_cli_define_by_pos(&q.def, SQL_C_SBIGINT, q.ids, sizeof q.ids[0], q.ids_ind);
    if (rc != 0) {
        lineageFailed(conn);
        return rc;
    }
    q.prepared = 1;
    q.by_state = by_state ? 1 : 0;
    return 0;
}

// Runs whichever text is held, preparing the one by name if there is none; under kByState the
// lineage_name has no effect. *list and *count are written on success alone, and the caller then
// owns the malloc'd list.
int S_execute_lineage_query(_DB_ConnectionRecord* conn, int64_t lineage_name, int64_t state_id,
                            int64_t stop_id, unsigned char** list, LONG* count) {
    DB_LineageQuery& q = conn->lineage_query;
    if (!q.prepared) {
        const int rc = S_prepare_lineage_query(conn, 0);
        if (rc != 0)
            return rc;
    }
    q.binds[0] = lineage_name;
    q.binds[1] = state_id;
    q.bind_ind[0] = q.bind_ind[1] = 0;
    int rc = db_cli_execute_stmt(&q.def, DB_LINEAGE_BLOCK);
    if (rc == 0)
        rc = db_cli_fetch(&q.def);
    // Not even the state's own row was found. The statement is closed but not freed, so it stays
    // prepared for the next call.
    if (rc == DB_CLI_END_OF_ROWS || rc == DB_CLI_NO_ROWS) {
        db_cli_close(&q.def);
        return ZE_STATE_NOEXIST;
    }
    if (rc != 0)
        return lineageFailed(conn);

    int64_t* ids = nullptr;
    int32_t n = 0;
    for (;;) {
        // Each fetch overwrites q.ids, so its rows are appended before the next one.
        const size_t rows = db_cli_get_num_rows(&q.def);
        if (rows > 0 && !append(&ids, n, q.ids, rows)) {
            std::free(ids);
            db_cli_close(&q.def);
            return ZE_OUT_OF_SVMEM;
        }
        n += static_cast<int32_t>(rows);
        // A short block is the last one and saves a fetch. When the total is an exact multiple of
        // the block, the next fetch reports the end of rows instead.
        if (rows < DB_LINEAGE_BLOCK)
            break;
        rc = db_cli_fetch(&q.def);
        if (rc == DB_CLI_END_OF_ROWS)
            break;
        if (rc != 0) {
            std::free(ids);
            return lineageFailed(conn);
        }
    }
    db_cli_close(&q.def);

    // Without a stop id the state itself goes; with one the list ends at it.
    if (stop_id != -1) {
        // With ids 2, 4, 7, 9 for state 9 and stop id 4, n falls from 4 to 3, where ids[1] is 4;
        // the decrement below leaves 2, 4. Without a stop id the list is 2, 4, 7. A stop id that
        // is not among the ancestors brings n to 1 and so gives an empty list.
        while (n > 1 && ids[n - 2] != stop_id)
            --n;
    }
    if (n > 0)
        --n;
    unsigned char* out = encodeIds(ids, n);
    std::free(ids);
    if (!out)
        return ZE_OUT_OF_SVMEM;
    *list = out;
    *count = n;
    return 0;
}

int DB_state_lineage_get(_DB_ConnectionRecord* conn, ZE_STATEINFO* state) {
    if (conn == nullptr || state == nullptr)
        return ZE_INVALID_POINTER;
    // The old list goes first and the fields are reset, so a failed query leaves the state with no
    // list rather than a pointer to freed memory. state->lineage must therefore be null or come
    // from malloc.
    std::free(state->lineage);
    state->lineage = nullptr;
    state->lineage_length = 0;
    return S_execute_lineage_query(conn, state->lineage_name, state->state_id, -1, &state->lineage,
                                   &state->lineage_length);
}

void S_free_lineage_query(_DB_ConnectionRecord* conn) {
    DB_LineageQuery& q = conn->lineage_query;
    if (q.def.hstmt)
        db_cli_free(&q.def);
    // The next S_execute_lineage_query prepares again, by name unless S_prepare_lineage_query was
    // called with by_state before it.
    q.prepared = 0;
}

// Fills two parallel arrays through a statement of its own, leaving the held lineage query alone.
// The old copy is dropped first and valid is set last, so a failure ends with an empty, invalid
// cache. An empty table gives a valid cache of count 0.
int S_cache_lineages(_DB_ConnectionRecord* conn) {
    db_free_lineage_cache(conn);
    DB_LineageCache& cache = conn->lineage_cache;

    DB_CLI_DEF def;
    int64_t names[DB_LINEAGE_BLOCK], ids[DB_LINEAGE_BLOCK];
    SQLLEN names_ind[DB_LINEAGE_BLOCK], ids_ind[DB_LINEAGE_BLOCK];
    db_cli_init(conn, &def);
    int rc = db_cli_allocate(&def);
    if (rc == 0)
        rc = db_cli_prepare_stmt(&def, kAllLineages);
    if (rc == 0)
        rc = db_cli_define_by_pos(&def, SQL_C_SBIGINT, names, sizeof names[0], names_ind);
    if (rc == 0)
        rc = db_cli_define_by_pos(&def, SQL_C_SBIGINT, ids, sizeof ids[0], ids_ind);
    if (rc == 0)
        rc = db_cli_execute_stmt(&def, DB_LINEAGE_BLOCK);
    int32_t n = 0;
    while (rc == 0) {
        rc = db_cli_fetch(&def);
        if (rc != 0)
            break;
        const size_t rows = db_cli_get_num_rows(&def);
        if (rows == 0)
            continue;
        // Both appends use the same n, which keeps names[i] and ids[i] of one row together. If the
        // second fails, names has already grown while cache.count is still 0; the cleanup frees
        // both arrays regardless of the count.
        if (!append(&cache.names, n, names, rows) || !append(&cache.ids, n, ids, rows)) {
            db_cli_free(&def);
            db_free_lineage_cache(conn);
            return ZE_OUT_OF_SVMEM;
        }
        n += static_cast<int32_t>(rows);
    }
    // The loop ends on any nonzero code, and a failed prepare, define or execute arrives here too;
    // just the two codes for no more rows mean the copy is complete.
    if (rc != DB_CLI_END_OF_ROWS && rc != DB_CLI_NO_ROWS) {
        db_cli_set_xerr(conn, &def);
        db_cli_free(&def);
        db_free_lineage_cache(conn);
        return ZE_DBMS_ERROR;
    }
    db_cli_free(&def);
    cache.count = n;
    cache.valid = 1;
    return 0;
}

void db_free_lineage_cache(_DB_ConnectionRecord* conn) {
    DB_LineageCache& cache = conn->lineage_cache;
    std::free(cache.names);
    std::free(cache.ids);
    cache.names = cache.ids = nullptr;
    cache.count = 0;
    cache.valid = 0;
}

void db_trans_release(_DB_ConnectionRecord* conn) {
    S_free_lineage_query(conn);
    db_free_lineage_cache(conn);
}

// Gives the same list as S_execute_lineage_query without going to the database, and the caller
// owns it likewise. A released cache has count 0, so it answers ZE_STATE_NOEXIST.
int S_cache_lineage_get(_DB_ConnectionRecord* conn, int64_t lineage_name, int64_t state_id,
                        int64_t stop_id, unsigned char** list, LONG* count) {
    const DB_LineageCache& cache = conn->lineage_cache;
    // The rows are ordered by name and id: the first of the name.
    int32_t lo = 0, hi = cache.count;
    // Ends with lo at the first row of the name, or where it would stand. For names 3, 5, 5, 8 and
    // the name 5, hi goes 4, 2, 1 and then lo becomes 1.
    while (lo < hi) {
        const int32_t mid = lo + (hi - lo) / 2;
        if (cache.names[mid] < lineage_name)
            lo = mid + 1;
        else
            hi = mid;
    }
    int32_t end = lo;
    while (end < cache.count && cache.names[end] == lineage_name && cache.ids[end] <= state_id)
        ++end;
    int32_t n = end - lo;
    const int64_t* ids = cache.ids + lo;
    // A state is the last of its own lineage; one the cache does not hold
    // (made after the copy) is not found here.
    if (n == 0 || ids[n - 1] != state_id)
        return ZE_STATE_NOEXIST;
    if (stop_id != -1) {
        while (n > 1 && ids[n - 2] != stop_id)
            --n;
    }
    // n is at least 1 here, as the test above has returned for an empty range, so the state itself
    // can be dropped without going below 0.
    --n;
    unsigned char* out = encodeIds(ids, n);
    if (!out)
        return ZE_OUT_OF_SVMEM;
    *list = out;
    *count = n;
    return 0;
}
