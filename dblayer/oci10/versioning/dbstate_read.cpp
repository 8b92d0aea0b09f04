// State reads: one state by id, the children and versions tests, a state's
// lineage, the state scan and the range scan, and the lineage cache.
#include "dbstate_read.h"

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <new>
#include <string>
#include <vector>

#include "dbcache.h"
#include "dberror.h"
#include "dbmisc_io.h"
#include "dbs_state_block.h"
#include "dbstate_read_int.h"
#include "zelerror.h"
#include "zelshape.h"
#include "zelwstr.h"

using oradrv::ext::DAT;
using oradrv::ext::STR;
using oradrv::ext::VNU;

namespace dbstread {

// Creates the connection's read state at its first use, zeroed so that every prepared flag,
// pointer and counter starts at "none". Null means out of memory, which callers must test. Code
// that has nothing to do without the state looks at conn->state_reads directly, so that it
// allocates nothing.
DB_StateReads* reads(_DB_ConnectionRecord* conn) {
    if (conn->state_reads == nullptr)
        conn->state_reads = static_cast<DB_StateReads*>(std::calloc(1, sizeof(DB_StateReads)));
    return conn->state_reads;
}

// Initializes and prepares a statement with its counts of columns and binds. A failed prepare has
// already freed it, so callers just return the code; once this succeeds, a later failure in
// defining or binding is theirs to free.
int prepareStatement(_DB_ConnectionRecord* conn, DB_SDA_DEF* sda, const WCHAR* sql, int32_t defines,
                     int32_t binds) {
    db_sda_init(conn, sda);
    sda->ndfn_cols = defines;
    sda->nbnd_cols = binds;
    const int rc = db_sda_prepare_stmt(sda, sql);
    if (rc != 0)
        db_sda_free(sda);
    return rc;
}

int32_t toSeconds(const uint8_t* date) {
    struct tm t;
    std::memset(&t, 0, sizeof t);
    db_dbms_to_zel_date(date, &t);
    // Lets mktime work out from the local time zone whether daylight saving applied at that date;
    // the zero left by the memset would claim standard time for summer dates.
    t.tm_isdst = -1;
    return static_cast<int32_t>(std::mktime(&t));
}

int64_t toInt64(const uint8_t* varnum) {
    int64_t v = 0;
    // The first byte of a VARNUM is its length, so a slot cleared before the fetch and not filled
    // by it reads as 0. A value the conversion refuses reads as 0 too, with no error raised.
    if (varnum[0] == 0 || db_varnumber_to_int64(varnum, &v) == 0)
        return 0;
    return v;
}

// Packs ids into one malloc'd block that the receiver releases with free. The number in front is
// the size of the packed ids in bytes, not how many there are; callers hand out the count
// separately. With no ids the block holds only a packed 0, so null can only mean out of memory.
unsigned char* encodeLineage(const int64_t* ids, int32_t count) {
    const LONG body = count > 0 ? ZES_size_varINT64_array(ids, count) : 0;
    const LONG head = ZES_size_varLONG_array(&body, 1);
    auto* out = static_cast<unsigned char*>(std::malloc(static_cast<size_t>(head + body)));
    if (out == nullptr)
        return nullptr;
    unsigned char* p = ZES_encode_varLONG(body, out);
    for (int32_t i = 0; i < count; ++i)
        p = ZES_encode_varINT64(ids[i], p);
    return out;
}

namespace {

// A kept statement closed again (and counted out of the budget).
void releaseKept(_DB_ConnectionRecord* conn, DB_SDA_DEF* sda, int32_t* prepared, int32_t* hits) {
    // Only a prepared statement was counted in cursors_used, so the flag guards both the free and
    // the decrement. Calling this again on a released statement does no harm.
    if (*prepared) {
        db_sda_free(sda);
        --conn->cache.cursors_used;
    }
    *prepared = 0;
    *hits = 0;
}

// The DBMS error of a failed execute or fetch recorded (an execute has
// recorded its own already): the Oracle number.
int32_t recordFailure(_DB_ConnectionRecord* conn, DB_SDA_DEF* sda, int rc) {
    // The error is taken from the statement handle, so this has to run before the statement is
    // freed. Callers that have already recorded the error themselves pass 0 as rc and it is not
    // recorded twice.
    DB_OCI_ERROR e = db_sda_oci_error(sda);
    if (rc > 0)
        dberr(conn, e);
    return e.code;
}

// Rows fetched by the last call: the batch's count, and whether it was the last.
void takeBatch(DB_SDA_DEF* sda, ScanState* s, int rc) {
    // The statement reports the rows fetched since its execute, not those of the last call, so the
    // batch is the difference: 250 in total after an earlier 200 leaves 50 new rows. A batch
    // shorter than kRows, or 1403, means that no further fetch is needed; 1403 may still come with
    // rows, which count as usual.
    const int32_t total = db_sda_get_rpc(sda);
    s->rows_left = total - s->rows_fetched;
    s->rows_fetched = total;
    s->row_index = 0;
    if (rc == 1403 || s->rows_left < kRows)
        s->at_end = 1;
}

// Copies at most units characters, stopping at a terminator or after 31, and then terminates the
// text, so out needs room for 32. The limit on the input matters because a fetched name may fill
// its buffer without a terminator.
void copyOwner(WCHAR* out, const WCHAR* in, size_t units) {
    size_t n = 0;
    for (; n < units && n + 1 < 32 && in[n] != 0; ++n)
        out[n] = in[n];
    out[n] = 0;
}

// Record fields of row i; the parent id back.
int64_t fillFromRow(const StateRows& r, int i, int old_layout, ZE_STATEINFO* state) {
    // Clears the whole record, including any lineage pointer in it, so the scan releases the
    // lineage it handed out last before coming here. The parent id goes back as the result because
    // the caller needs it only to trim the lineage; -1 for the old layout, which has no parent
    // column, means no trimming. A NULL closing time becomes 0.
    std::memset(state, 0, sizeof *state);
    std::memcpy(state->tag, "StA", 4);
    state->state_id = toInt64(r.state_id[i]);
    copyOwner(state->owner, r.owner[i], kOwnerUnits);
    state->creation_time = toSeconds(r.creation_time[i]);
    state->closing_time = r.closing_ind[i] == -1 ? 0 : toSeconds(r.closing_time[i]);
    if (old_layout)
        return -1;
    state->lineage_name = toInt64(r.lineage_name[i]);
    return toInt64(r.parent_state_id[i]);
}

// Ties the select's columns to the row arrays; the statement writes into them at every fetch, so r
// has to outlive its use. The order must follow the select list, whose last two columns exist only
// in the newer layout. Only the closing time has an indicator. The first failure stops the chain,
// and the caller records it.
int defineStateRows(DB_SDA_DEF* sda, StateRows* r, int old_layout) {
    int rc = db_sda_define_array_by_pos(sda, 1, r->state_id, DB_VARNUM_SLOT, VNU, nullptr, nullptr,
                                        DB_VARNUM_SLOT, nullptr);
    if (rc == 0)
        rc = db_sda_define_array_by_pos(sda, 2, r->owner, sizeof r->owner[0], STR, nullptr, nullptr,
                                        sizeof r->owner[0], nullptr);
    if (rc == 0)
        rc = db_sda_define_array_by_pos(sda, 3, r->creation_time, kDateBytes, DAT, nullptr, nullptr,
                                        kDateBytes, nullptr);
    if (rc == 0)
        rc = db_sda_define_array_by_pos(sda, 4, r->closing_time, kDateBytes, DAT, r->closing_ind,
                                        nullptr, kDateBytes, nullptr);
    if (rc == 0 && !old_layout)
        rc = db_sda_define_array_by_pos(sda, 5, r->lineage_name, DB_VARNUM_SLOT, VNU, nullptr,
                                        nullptr, DB_VARNUM_SLOT, nullptr);
    if (rc == 0 && !old_layout)
        rc = db_sda_define_array_by_pos(sda, 6, r->parent_state_id, DB_VARNUM_SLOT, VNU, nullptr,
                                        nullptr, DB_VARNUM_SLOT, nullptr);
    return rc;
}

// ---- The lineage cache ---------------------------------------------------------------

void dropCache(LineageCache* c) {
    // Works on an empty or half-filled cache as well, since both arrays are freed whatever the
    // count says, and leaves the record ready to be loaded again.
    std::free(c->names);
    std::free(c->ids);
    c->names = c->ids = nullptr;
    c->count = c->position = 0;
    c->loaded = 0;
}

// Every row of STATE_LINEAGES, in (lineage name, lineage id) order.
int S_cache_lineages(_DB_ConnectionRecord* conn, LineageCache* c) {
    // Whatever was cached goes first, so a failure leaves an empty, unloaded cache and not the
    // former contents. The sort order of the query is what the lookup's walk relies on.
    dropCache(c);
    std::u16string sql;
    try {
        sql = dbsstate::withOwner(
            conn, "SELECT  lineage_name,lineage_id FROM    %U.state_lineages ORDER BY "
                  "lineage_name,lineage_id");
    } catch (const std::bad_alloc&) {
        return ZE_OUT_OF_SVMEM;
    }
    DB_SDA_DEF sda;
    int rc = prepareStatement(conn, &sda, sql.c_str(), 2, 0);
    if (rc != 0)
        return rc;
    uint8_t names[kRows][DB_VARNUM_SLOT], ids[kRows][DB_VARNUM_SLOT];
    auto fail = [&](int code) {
        db_sda_free(&sda);
        dropCache(c);
        return code;
    };
    if (db_sda_define_array_by_pos(&sda, 1, names, DB_VARNUM_SLOT, VNU, nullptr, nullptr,
                                   DB_VARNUM_SLOT, nullptr) != 0 ||
        db_sda_define_array_by_pos(&sda, 2, ids, DB_VARNUM_SLOT, VNU, nullptr, nullptr,
                                   DB_VARNUM_SLOT, nullptr) != 0) {
        dberr(conn, db_sda_oci_error(&sda));
        return fail(ZE_DBMS_ERROR);
    }
    int32_t count = 0, before = 0;
    for (bool first = true;; first = false) {
        std::memset(names, 0, sizeof names);
        std::memset(ids, 0, sizeof ids);
        rc = first ? db_sda_execute_and_fetch(&sda, kRows) : db_sda_fetch(&sda, kRows);
        if (rc != 0 && rc != 1403) {
            recordFailure(conn, &sda, rc);
            return fail(ZE_DBMS_ERROR);
        }
        const int32_t total = db_sda_get_rpc(&sda);
        // The row count is cumulative, so the new rows are what it gained since the previous
        // batch.
        const int32_t fresh = total - before;
        before = total;
        if (fresh > 0) {
            // Each array is stored back as soon as its own realloc succeeds, since the old block
            // is then gone. If the second one fails, the cache still holds valid pointers for both
            // and dropCache can free them.
            auto* n = static_cast<int64_t*>(
                std::realloc(c->names, sizeof(int64_t) * static_cast<size_t>(count + fresh)));
            if (n != nullptr)
                c->names = n;
            auto* d = static_cast<int64_t*>(
                std::realloc(c->ids, sizeof(int64_t) * static_cast<size_t>(count + fresh)));
            if (d != nullptr)
                c->ids = d;
            if (n == nullptr || d == nullptr)
                return fail(ZE_OUT_OF_SVMEM);
            for (int32_t i = 0; i < fresh; ++i) {
                c->names[count + i] = toInt64(names[i]);
                c->ids[count + i] = toInt64(ids[i]);
            }
            count += fresh;
        }
        if (rc == 1403 || fresh < kRows)
            break;
    }
    db_sda_free(&sda);
    c->count = count;
    c->position = 0;
    // Set last, so that a partly read table is not taken for a complete cache.
    c->loaded = 1;
    return 0;
}

// The lineage of (L, S) from the cache, trimmed to the parent P unless it
// is -1.
int S_get_cached_lineage(LineageCache* c, int64_t L, int64_t S, int64_t P, unsigned char** lineage,
                         int32_t* count) {
    // Finds lineage L by walking from where the previous lookup found its own, which is short when
    // a scan asks for neighbouring lineages in turn. The result leaves out S itself. Returns -1
    // when nothing is loaded and DB_STATE_NOT_FOUND when L, or S within L, has no entry.
    if (!c->loaded)
        return -1;
    if (c->count <= 0)
        return DB_STATE_NOT_FOUND;
    int32_t i = c->position < 0 || c->position >= c->count ? 0 : c->position;
    // The saved position is the first entry of some lineage, so walking forward arrives at the
    // first entry of L, or stays on it if L was the last one asked for.
    if (c->names[i] <= L) {
        while (c->names[i] < L && i < c->count - 1)
            ++i;
    } else {
        // Walking backward arrives at the last entry of L instead. With names 1,1,1,5,5, ids
        // 0,1,3,0,5 and the position at index 3, a lookup of L = 1 steps to index 2, and the next
        // loop goes on to index 0.
        while (c->names[i] > L && i > 0)
            --i;
        // On L's last entry: back to its first (its base entry, id 0).
        while (c->names[i] == L && c->ids[i] > 0 && i > 0 && c->names[i - 1] == L)
            --i;
    }
    if (c->names[i] != L)
        return DB_STATE_NOT_FOUND;
    const int32_t first = i;
    c->position = first;
    // Ids ascend within a lineage, so this stops at S or at the first id beyond it; the test after
    // the loop tells the two apart.
    while (c->names[i] == L && c->ids[i] < S && i < c->count - 1)
        ++i;
    if (c->names[i] != L || c->ids[i] != S)
        return DB_STATE_NOT_FOUND;
    // The ids before S, cut back until the last one is the parent: for entries 0,3,5,8 with S = 8
    // and P = 3, n starts at 3 (0,3,5) and drops to 2 (0,3). A parent that is not among them
    // leaves nothing, while a single id is kept without comparing it.
    int32_t n = i - first;
    if (P != -1 && n > 1)
        while (n > 0 && c->ids[first + n - 1] != P)
            --n;
    unsigned char* out = encodeLineage(c->ids + first, n);
    if (out == nullptr)
        return ZE_OUT_OF_SVMEM;
    *lineage = out;
    *count = n;
    return 0;
}

} // namespace

// ---- The lineage statement ---------------------------------------------------------------

int prepareLineageQuery(_DB_ConnectionRecord* conn, int by_state_id) {
    // One statement is kept for two query forms, so asking for the other form closes the current
    // one and prepares anew. The form by state id has one bind, the form by lineage name two.
    // Asking for the form already in place only counts a hit.
    DB_StateReads* r = reads(conn);
    if (r == nullptr)
        return ZE_OUT_OF_SVMEM;
    LineageQuery& q = r->lineage;
    if (q.prepared && q.by_state_id == by_state_id) {
        ++q.hits;
        return 0;
    }
    releaseKept(conn, &q.sda, &q.prepared, &q.hits);
    std::u16string sql;
    try {
        sql = dbsstate::withOwner(
            conn,
            by_state_id
                ? "SELECT /*+ INDEX(state_lineages LINEAGES_PK) OVIN VLM_3  */ lineage_id FROM   "
                  "%U.state_lineages WHERE  state_id = :state_id ORDER BY lineage_id"
                : "SELECT /*+ INDEX(state_lineages LINEAGES_PK) OVIN VLM_3  */  lineage_id FROM   "
                  "%U.state_lineages WHERE  lineage_name = :lineage_name AND lineage_id <= "
                  ":state_id ORDER BY lineage_id");
    } catch (const std::bad_alloc&) {
        return ZE_OUT_OF_SVMEM;
    }
    int rc = prepareStatement(conn, &q.sda, sql.c_str(), 1, by_state_id ? 1 : 2);
    if (rc != 0)
        return rc;
    // The define and binds hold the addresses of buffers inside the connection's read state, so
    // later executions only write new values there and need no new binding. Those buffers must
    // stay where they are while the statement is prepared.
    rc = db_sda_define_array_by_pos(&q.sda, 1, q.ids, DB_VARNUM_SLOT, VNU, nullptr, nullptr,
                                    DB_VARNUM_SLOT, nullptr);
    if (rc == 0 && !by_state_id)
        rc = db_sda_bind_by_name(&q.sda, ":lineage_name", q.name_bind, DB_VARNUM_SLOT, VNU, nullptr,
                                 nullptr);
    if (rc == 0)
        rc = db_sda_bind_by_name(&q.sda, ":state_id", q.id_bind, DB_VARNUM_SLOT, VNU, nullptr,
                                 nullptr);
    if (rc != 0) {
        dberr(conn, db_sda_oci_error(&q.sda));
        // Freed directly and not through releaseKept, because the statement is not yet marked as
        // prepared or counted in cursors_used.
        db_sda_free(&q.sda);
        return ZE_DBMS_ERROR;
    }
    q.prepared = 1;
    q.hits = 1;
    q.by_state_id = by_state_id;
    ++conn->cache.cursors_used;
    return 0;
}

// Looks at the read state without creating it, so this is harmless on a connection that has read
// nothing.
void freeLineageQuery(_DB_ConnectionRecord* conn) {
    if (conn->state_reads != nullptr) {
        LineageQuery& q = conn->state_reads->lineage;
        releaseKept(conn, &q.sda, &q.prepared, &q.hits);
    }
}

// Runs whichever form is prepared, so a caller that needs a particular one asks
// prepareLineageQuery for it first; with none prepared, the form by lineage name is used. On
// success the caller owns the block in lineage, and count is the number of ids in it. On failure
// neither output is written.
int executeLineageQuery(_DB_ConnectionRecord* conn, int64_t lineage_name, int64_t state_id,
                        int64_t parent_id, unsigned char** lineage, int32_t* count) {
    DB_StateReads* r = reads(conn);
    if (r == nullptr)
        return ZE_OUT_OF_SVMEM;
    LineageQuery& q = r->lineage;
    if (!q.prepared) {
        int rc = prepareLineageQuery(conn, 0);
        if (rc != 0)
            return rc;
    }
    q.name = lineage_name;
    q.id = state_id;
    db_int64_to_varnumber(lineage_name, q.name_bind);
    db_int64_to_varnumber(state_id, q.id_bind);
    std::vector<int64_t> ids;
    try {
        int32_t before = 0;
        for (bool first = true;; first = false) {
            std::memset(q.ids, 0, sizeof q.ids);
            int rc = first ? db_sda_execute_and_fetch(&q.sda, kRows) : db_sda_fetch(&q.sda, kRows);
            if (rc != 0 && rc != 1403) {
                recordFailure(conn, &q.sda, rc);
                return ZE_DBMS_ERROR;
            }
            // Rows are taken before the end test because the last, partly filled batch arrives
            // together with 1403.
            const int32_t total = db_sda_get_rpc(&q.sda);
            const int32_t fresh = total - before;
            before = total;
            for (int32_t i = 0; i < fresh; ++i)
                ids.push_back(toInt64(q.ids[i]));
            if (rc == 1403 || fresh < kRows)
                break;
        }
    } catch (const std::bad_alloc&) {
        return ZE_OUT_OF_SVMEM;
    }
    // No entry at all is DB_STATE_NOT_FOUND. That differs from a state whose own entry is the only
    // one, which gets an empty lineage and success.
    if (ids.empty()) {
        db_cache_check_max_cursors_by_sda(conn, &q.sda, &q.hits, &q.prepared);
        return DB_STATE_NOT_FOUND;
    }
    // Trimmed to the parent: the id before the state's is the parent's.
    if (parent_id != -1)
        while (ids.size() > 1 && ids[ids.size() - 2] != parent_id)
            ids.pop_back();
    // The last id is the state's own and is left out. For ids 0,3,5,8 and parent 3, the loop above
    // removes 8, after which 3 stands before the last id 5, so n is 2 and the lineage is 0,3.
    const int32_t n = static_cast<int32_t>(ids.size()) - 1;
    unsigned char* out = encodeLineage(ids.data(), n);
    if (out == nullptr)
        return ZE_OUT_OF_SVMEM;
    *lineage = out;
    *count = n;
    // The check is handed the prepared flag and the hit count, so the statement cannot be assumed
    // to be open afterwards; every use tests the flag again.
    db_cache_check_max_cursors_by_sda(conn, &q.sda, &q.hits, &q.prepared);
    return 0;
}

// ---- The state scan ------------------------------------------------------------------------

namespace {

// The clause that asks for every state in id order. It is matched exactly, case and blanks
// included, and a scan started with it and with lineages loads the whole lineage cache; any other
// wording of the same condition is run as an ordinary clause.
const char kCompressWhere[] = "1 = 1 ORDER BY state_id";

// The loop ends at the first difference, which includes the terminator of a shorter clause, so
// nothing past its end is read. The final test rejects a longer clause that merely starts the same
// way.
bool isCompressWhere(const WCHAR* where) {
    if (where == nullptr)
        return false;
    size_t i = 0;
    for (; kCompressWhere[i] != 0; ++i)
        if (where[i] != static_cast<WCHAR>(kCompressWhere[i]))
            return false;
    return where[i] == 0;
}

// The statement's where part: a word and a clause.
std::u16string wherePart(_DB_ConnectionRecord* conn, const WCHAR* where, int old_layout) {
    // Without a clause, only the newer layout gets an ordering; the old layout's rows come in
    // whatever order the database returns them.
    if (where == nullptr)
        return old_layout ? u"   " : u"  ORDER BY state_id";
    if (isCompressWhere(where))
        return u"  ORDER BY state_id";
    // The uppercase copy serves only to look for an ordering of the caller's; the clause itself
    // goes out in its own case, since its literals may depend on it. "owner = 'a'" becomes "WHERE
    // owner = 'a' ORDER BY state_id". The search wants a blank on both sides of ORDER BY.
    std::u16string clause(where);
    std::u16string upper = clause;
    upper.push_back(0);
    UPPERCASE(conn, &upper[0], static_cast<int>(upper.size()));
    upper.resize(ZES_wstrlen(upper.c_str()));
    std::u16string out = u"WHERE " + clause;
    if (upper.find(u" ORDER BY ") == std::u16string::npos)
        out += u" ORDER BY state_id";
    return out;
}

// Whether the scan hands out lineages from the cache or the statement.
struct ScanMode {
    int32_t with_lineage;
    int32_t old_layout;
};

// Adds the mode chosen at the start to the shared scan record. stateScanOf creates the record as
// this type, which is what makes the casts in modeOf and in the final delete valid.
struct StateScanRecord : StateScan {
    ScanMode mode;
};

// The scan's statement lives for one scan and is not counted in cursors_used, so it has a flag of
// its own and does not go through releaseKept.
void releaseScanSda(ScanState* s) {
    if (s->sda_live)
        db_sda_free(&s->sda);
    s->sda_live = 0;
}

// The scan owns the lineage it handed out last, and it is valid only until the next row or the end
// of the scan; a caller that needs it longer must copy it. If the caller's record still points to
// the block, that pointer is cleared, so that it isn't left dangling.
void freeLast(ScanState* s, ZE_STATEINFO* state) {
    if (s->last_lineage != nullptr) {
        if (state != nullptr && state->lineage == s->last_lineage)
            state->lineage = nullptr;
        std::free(s->last_lineage);
    }
    s->last_lineage = nullptr;
}

// Ends the scan but keeps a loaded lineage cache, only rewinding it, so that a later scan can use
// it. The statement is released before the row buffer its defines point to.
void closeStateScan(StateScan* s, ZE_STATEINFO* state) {
    releaseScanSda(s);
    s->cache.position = 0;
    std::free(s->rows);
    s->rows = nullptr;
    freeLast(s, state);
    s->open = 0;
    s->at_end = 0;
    s->rows_left = s->row_index = s->rows_fetched = 0;
}

StateScan* stateScanOf(_DB_ConnectionRecord* conn) {
    DB_StateReads* r = reads(conn);
    if (r == nullptr)
        return nullptr;
    if (r->state_scan == nullptr)
        r->state_scan = new (std::nothrow) StateScanRecord{};
    return r->state_scan;
}

ScanMode& modeOf(StateScan* s) {
    return static_cast<StateScanRecord*>(s)->mode;
}

// A DBMS error of the scan's statement: everything released, the scan closed.
int scanFailed(_DB_ConnectionRecord* conn, StateScan* s, int rc, ZE_STATEINFO* state) {
    // The error is read while the statement is still alive, since closeStateScan frees it. The
    // source of lineages goes as well, be it the cache or the kept statement, so the next scan
    // sets it up afresh.
    recordFailure(conn, &s->sda, rc);
    if (s->cache.loaded)
        dropCache(&s->cache);
    else
        freeLineageQuery(conn);
    closeStateScan(s, state);
    return ZE_DBMS_ERROR;
}

// The lineage of a row, from the cache or the statement.
int rowLineage(_DB_ConnectionRecord* conn, LineageCache* cache, int old_layout, int64_t name,
               int64_t id, int64_t parent, unsigned char** lineage, int32_t* count) {
    // A loaded cache answers without touching the database; cache may be null for a range scan. It
    // is tested again for each row, so a cache dropped in the middle of a scan only moves the
    // remaining rows to the statement.
    if (cache != nullptr && cache->loaded && !old_layout)
        return S_get_cached_lineage(cache, name, id, parent, lineage, count);
    if (old_layout) {
        int rc = prepareLineageQuery(conn, 1);
        if (rc != 0)
            return rc;
    } else if (conn->state_reads->lineage.prepared && conn->state_reads->lineage.by_state_id) {
        // Another read may have left the form by state id in place; run as it stands, it would
        // ignore the lineage name.
        int rc = prepareLineageQuery(conn, 0);
        if (rc != 0)
            return rc;
    }
    return executeLineageQuery(conn, name, id, parent, lineage, count);
}

// The next row of a scan into the record: 0, -4 (closed), -14, or the
// lineage's failure (the scan stays open).
template <class Close, class Fetch>
int nextRow(_DB_ConnectionRecord* conn, ScanState* s, LineageCache* cache, ScanMode mode,
            ZE_STATEINFO* state, Close close, Fetch fetch) {
    // Shared by both scans, which differ only in how they fetch and close. A closed scan answers
    // kOutOfContext, so a caller that goes on after kFinished gets that and not a second end.
    if (!s->open)
        return kOutOfContext;
    if (s->rows_left == 0) {
        if (!s->at_end) {
            std::memset(s->rows, 0, sizeof *s->rows);
            int rc = fetch();
            if (rc != 0)
                return rc;
        }
        // Covers both an empty result and a row count that is an exact multiple of kRows, where
        // only an extra fetch with no rows shows the end. close may free the row buffer, so
        // nothing may use it after this.
        if (s->rows_left == 0 && s->at_end) {
            close();
            return kFinished;
        }
    }
    // Tested before the row is consumed, so the same row is still there for the next call.
    if (state == nullptr)
        return ZE_INVALID_POINTER;
    freeLast(s, state);
    const int i = s->row_index;
    const int64_t parent = fillFromRow(*s->rows, i, mode.old_layout, state);
    // The row counts as consumed before its lineage is read. If the lineage fails, the scan stays
    // open and the next call moves on to the following row, which DB_state_scan depends on to skip
    // states.
    ++s->row_index;
    --s->rows_left;
    if (!mode.with_lineage)
        return 0;
    unsigned char* lineage = nullptr;
    int32_t count = 0;
    int rc = rowLineage(conn, cache, mode.old_layout, state->lineage_name, state->state_id, parent,
                        &lineage, &count);
    if (rc != 0)
        return rc;
    s->last_lineage = lineage;
    state->lineage = lineage;
    state->lineage_length = count;
    return 0;
}

} // namespace

// Start opens the scan and returns its first row in the same call; next returns one more; end
// closes it and succeeds even when nothing is open. Only a start creates the scan record. A next
// follows the lineage and layout choices stored at the start and ignores those passed to it.
int stateScan(_DB_ConnectionRecord* conn, int32_t scan_type, const WCHAR* where,
              int32_t with_lineage, int32_t old_layout, ZE_STATEINFO* state) {
    if (conn == nullptr)
        return ZE_INVALID_POINTER;
    if (scan_type == DB_STATE_SCAN_END) {
        StateScan* s = conn->state_reads != nullptr ? conn->state_reads->state_scan : nullptr;
        if (s != nullptr && s->open)
            closeStateScan(s, state);
        return 0;
    }
    if (scan_type != DB_STATE_SCAN_START && scan_type != DB_STATE_SCAN_NEXT)
        return ZE_INVALID_PARAM_VALUE;
    StateScan* s = scan_type == DB_STATE_SCAN_START
                       ? stateScanOf(conn)
                       : (conn->state_reads != nullptr ? conn->state_reads->state_scan : nullptr);
    if (s == nullptr)
        return scan_type == DB_STATE_SCAN_START ? ZE_OUT_OF_SVMEM : kOutOfContext;
    auto fetch = [&]() {
        int rc = db_sda_fetch(&s->sda, kRows);
        if (rc != 0 && rc != 1403)
            return scanFailed(conn, s, rc, state);
        takeBatch(&s->sda, s, rc);
        return 0;
    };
    if (scan_type == DB_STATE_SCAN_START) {
        if (state == nullptr)
            return ZE_INVALID_POINTER;
        // A scan still open ends first (its cache dropped); the start goes
        // on as a fresh one.
        if (s->open) {
            // The row buffer is deliberately left in place here, since the start that follows
            // clears and reuses it.
            releaseScanSda(s);
            dropCache(&s->cache);
            freeLast(s, state);
            s->open = 0;
        }
        s->at_end = 0;
        s->rows_left = s->row_index = s->rows_fetched = 0;
        modeOf(s) = ScanMode{with_lineage != 0, old_layout != 0};
        bool cacheLoaded = false;
        if (with_lineage) {
            int rc = 0;
            // A scan over all states would need a lineage query per row, so it reads the whole
            // lineage table once instead. Other clauses use a cache that is already loaded,
            // without refreshing it, and otherwise prepare the statement.
            if (!old_layout && isCompressWhere(where)) {
                rc = S_cache_lineages(conn, &s->cache);
                cacheLoaded = rc == 0;
            } else if (!old_layout && s->cache.loaded) {
                s->cache.position = 0;
            } else {
                rc = prepareLineageQuery(conn, old_layout);
            }
            if (rc != 0)
                return rc;
        }
        if (s->rows == nullptr) {
            s->rows = static_cast<StateRows*>(std::calloc(1, sizeof(StateRows)));
            if (s->rows == nullptr) {
                // Undoes what this call has set up for lineages; the scan was not marked open yet,
                // so nobody would close it later.
                if (cacheLoaded)
                    dropCache(&s->cache);
                else if (with_lineage)
                    freeLineageQuery(conn);
                return ZE_OUT_OF_SVMEM;
            }
        } else {
            std::memset(s->rows, 0, sizeof *s->rows);
        }
        std::u16string sql;
        try {
            sql = dbsstate::withOwner(
                      conn, old_layout ? "SELECT state_id,owner,creation_time,closing_time FROM "
                                         "%U.states "
                                       : "SELECT state_id,owner,creation_time,closing_time, "
                                         "lineage_name,parent_state_id FROM %U.states ") +
                  wherePart(conn, where, old_layout);
        } catch (const std::bad_alloc&) {
            std::free(s->rows);
            s->rows = nullptr;
            return ZE_OUT_OF_SVMEM;
        }
        int rc = prepareStatement(conn, &s->sda, sql.c_str(), old_layout ? 4 : 6, 0);
        if (rc != 0) {
            std::free(s->rows);
            s->rows = nullptr;
            return rc;
        }
        // Must be set before the defines, because scanFailed frees the statement only when it is
        // marked live.
        s->sda_live = 1;
        if (defineStateRows(&s->sda, s->rows, old_layout) != 0) {
            dberr(conn, db_sda_oci_error(&s->sda));
            // The error was recorded just above, hence the 0.
            return scanFailed(conn, s, 0, state);
        }
        rc = db_sda_execute_and_fetch(&s->sda, kRows);
        if (rc != 0 && rc != 1403)
            return scanFailed(conn, s, rc, state);
        takeBatch(&s->sda, s, rc);
        s->open = 1;
        // An empty scan then leaves no stale pointer in the caller's record. A lineage the caller
        // had there is not freed.
        state->lineage = nullptr;
    }
    return nextRow(
        conn, s, &s->cache, modeOf(s), state, [&]() { closeStateScan(s, state); }, fetch);
}

} // namespace dbstread

using namespace dbstread;

// ---- Single reads ------------------------------------------------------------------------

namespace {

// One STATES row by the where clause of the connection's chosen slot.
int S_query_states_table(_DB_ConnectionRecord* conn, const char* where, int64_t id,
                         int32_t with_lineage, ZE_STATEINFO* state) {
    static const char* const kComments[] = {"/* OVIN VLM_1 */", "/* OVIN VLM_4 */",
                                            "/* OVIN VLM_11 */"};
    // Each kind has its own kept statement, and where is used only when that statement is first
    // prepared. The caller must therefore set the kind that belongs to its clause; a mismatch
    // would run the earlier clause unnoticed. The clause must name its bind :id.
    const int kind = conn->state_query_kind;
    if (kind < 0 || kind > 2)
        return ZE_INVALID_PARAM_VALUE;
    DB_StateReads* r = reads(conn);
    if (r == nullptr)
        return ZE_OUT_OF_SVMEM;
    SingleRead& q = r->single[kind];
    if (q.prepared) {
        ++q.hits;
    } else {
        std::u16string sql;
        try {
            sql = dbsstate::W("SELECT ") + dbsstate::W(kComments[kind]) +
                  dbsstate::withOwner(conn, " state_id,owner,creation_time,closing_time,"
                                            "lineage_name,parent_state_id FROM %U.states WHERE ") +
                  dbsstate::withOwner(conn, where);
        } catch (const std::bad_alloc&) {
            return ZE_OUT_OF_SVMEM;
        }
        int rc = prepareStatement(conn, &q.sda, sql.c_str(), 6, 1);
        if (rc != 0)
            return rc;
        // Single-row defines into buffers of the slot, which stay valid across calls like those of
        // the lineage statement. The closing time and the owner have indicators for NULL, and the
        // owner also gets its returned length.
        rc = db_sda_define_by_pos(&q.sda, 1, q.state_id, DB_VARNUM_SLOT, VNU, nullptr, nullptr,
                                  nullptr);
        if (rc == 0)
            rc = db_sda_define_by_pos(&q.sda, 2, q.owner, sizeof q.owner, STR, &q.owner_ind,
                                      &q.owner_len, nullptr);
        if (rc == 0)
            rc = db_sda_define_by_pos(&q.sda, 3, q.creation_time, kDateBytes, DAT, nullptr, nullptr,
                                      nullptr);
        if (rc == 0)
            rc = db_sda_define_by_pos(&q.sda, 4, q.closing_time, kDateBytes, DAT, &q.closing_ind,
                                      nullptr, nullptr);
        if (rc == 0)
            rc = db_sda_define_by_pos(&q.sda, 5, q.lineage_name, DB_VARNUM_SLOT, VNU, nullptr,
                                      nullptr, nullptr);
        if (rc == 0)
            rc = db_sda_define_by_pos(&q.sda, 6, q.parent_state_id, DB_VARNUM_SLOT, VNU, nullptr,
                                      nullptr, nullptr);
        if (rc == 0)
            rc = db_sda_bind_by_name(&q.sda, ":id", q.id_bind, DB_VARNUM_SLOT, VNU, nullptr,
                                     nullptr);
        if (rc != 0) {
            dberr(conn, db_sda_oci_error(&q.sda));
            db_sda_free(&q.sda);
            return ZE_DBMS_ERROR;
        }
        q.prepared = 1;
        q.hits = 1;
        ++conn->cache.cursors_used;
    }
    // Written into the bound buffer, so a reused statement sees the new id without binding again.
    db_int64_to_varnumber(id, q.id_bind);
    std::memset(q.state_id, 0, sizeof q.state_id);
    std::memset(q.owner, 0, sizeof q.owner);
    std::memset(q.lineage_name, 0, sizeof q.lineage_name);
    std::memset(q.parent_state_id, 0, sizeof q.parent_state_id);
    q.owner_len = 0;
    // One row is enough for every kind: an id matches a single state, and the two tests only ask
    // whether any row exists.
    int rc = db_sda_execute_and_fetch(&q.sda, 1);
    if (rc == 1403) {
        db_cache_check_max_cursors_by_sda(conn, &q.sda, &q.hits, &q.prepared);
        return DB_STATE_NOT_FOUND;
    }
    if (rc != 0) {
        // A failed statement is prepared again at the next read.
        const int32_t code = recordFailure(conn, &q.sda, rc);
        releaseKept(conn, &q.sda, &q.prepared, &q.hits);
        return code == 942 ? ZE_TABLE_NOEXIST : ZE_DBMS_ERROR;
    }
    // Clears a lineage pointer in the record without freeing it, so a caller that reuses a record
    // frees its lineage first. A read that finds no row returns earlier and leaves the record
    // untouched.
    std::memset(state, 0, sizeof *state);
    state->state_id = toInt64(q.state_id);
    // The returned length is in bytes: 10 bytes are 5 characters. It is capped at the size of the
    // buffer before copying, and a NULL owner becomes an empty name.
    size_t units = q.owner_ind == -1 ? 0 : q.owner_len / sizeof(WCHAR);
    copyOwner(state->owner, q.owner, units < size_t{kOwnerUnits} ? units : size_t{kOwnerUnits});
    state->creation_time = toSeconds(q.creation_time);
    state->closing_time = q.closing_ind == -1 ? 0 : toSeconds(q.closing_time);
    state->lineage_name = toInt64(q.lineage_name);
    const int64_t parent = toInt64(q.parent_state_id);
    db_cache_check_max_cursors_by_sda(conn, &q.sda, &q.hits, &q.prepared);
    // The lineage runs through its own kept statement and ends at the parent read above. A state
    // without lineage entries is reported as DB_STATE_NOT_FOUND, just like a missing state.
    if (with_lineage) {
        rc = prepareLineageQuery(conn, 0);
        if (rc == 0)
            rc = executeLineageQuery(conn, state->lineage_name, state->state_id, parent,
                                     &state->lineage, &state->lineage_length);
        if (rc != 0)
            return rc;
    }
    // Written last, so a record whose lineage could not be read has its other fields but no tag.
    std::memcpy(state->tag, "StA", 4);
    return 0;
}

// The children and versions tests: a read into a record of their own.
int stateTest(_DB_ConnectionRecord* conn, int kind, const char* where, int64_t state_id,
              int32_t* has) {
    if (conn == nullptr || has == nullptr)
        return ZE_INVALID_POINTER;
    // Needs no cleanup, since it is read without a lineage and so owns no memory. Finding no row
    // is an answer here and not an error; after a real failure has is 0 as well, so it means
    // something only when the result is 0.
    ZE_STATEINFO own;
    conn->state_query_kind = kind;
    int rc = S_query_states_table(conn, where, state_id, 0, &own);
    *has = rc == 0 ? 1 : 0;
    return rc == 0 || rc == DB_STATE_NOT_FOUND ? 0 : rc;
}

} // namespace

int DB_state_get_by_id(_DB_ConnectionRecord* conn, int64_t state_id, int32_t with_lineage,
                       ZE_STATEINFO* state) {
    if (conn == nullptr || state == nullptr)
        return ZE_INVALID_POINTER;
    // Chooses the statement slot that belongs to the clause below. A lineage read along with the
    // state belongs to the caller.
    conn->state_query_kind = DB_STATE_QUERY_BY_ID;
    return S_query_states_table(conn, "state_id = :id", state_id, with_lineage, state);
}

int DB_state_has_children(_DB_ConnectionRecord* conn, int64_t state_id, int32_t* has) {
    return stateTest(conn, DB_STATE_QUERY_CHILDREN, "parent_state_id = :id", state_id, has);
}

// The versions are tested through a subquery so that the rows still come from STATES and the
// shared column list and defines fit. The %U is replaced by the owner when the clause is prepared.
int DB_state_has_versions(_DB_ConnectionRecord* conn, int64_t state_id, int32_t* has) {
    return stateTest(conn, DB_STATE_QUERY_VERSIONS,
                     "state_id IN (SELECT state_id FROM %U.versions WHERE state_id = :id)",
                     state_id, has);
}

// Needs lineage_name and state_id filled in. The record's lineage is freed first, so it must be
// null or owned by the caller; one handed out by a scan would be freed again by that scan. The
// parent is passed as -1, so the ids run untrimmed up to the one before the state, and after a
// failure the record has no lineage.
int DB_state_lineage_get(_DB_ConnectionRecord* conn, ZE_STATEINFO* state) {
    if (conn == nullptr || state == nullptr)
        return ZE_INVALID_POINTER;
    std::free(state->lineage);
    state->lineage = nullptr;
    state->lineage_length = 0;
    int rc = prepareLineageQuery(conn, 0);
    if (rc != 0)
        return rc;
    return executeLineageQuery(conn, state->lineage_name, state->state_id, -1, &state->lineage,
                               &state->lineage_length);
}

int DB_state_scan(_DB_ConnectionRecord* conn, int32_t scan_type, const WCHAR* where,
                  int32_t with_lineage, ZE_STATEINFO* state) {
    // The code for a missing lineage leaves the scan open and the row consumed, so asking for the
    // next row gets past it, even when the start itself reported it. The loop ends with a row,
    // kFinished or a failure.
    int rc = stateScan(conn, scan_type, where, with_lineage, 0, state);
    // A state whose lineage is missing is skipped.
    while (rc == DB_STATE_NOT_FOUND)
        rc = stateScan(conn, DB_STATE_SCAN_NEXT, where, with_lineage, 0, state);
    return rc;
}

// ---- The range scan ------------------------------------------------------------------------

namespace {

// Plays the part of StateScanRecord for the range scan: the record is created as this type, so the
// casts to it hold, and the choice made at the start applies to the later calls.
struct RangeScanRecord : RangeScan {
    int32_t with_lineage;
};

// Keeps the statement and the row buffer for the next range, unlike the state scan, which releases
// both when it closes.
void closeRange(RangeScan* s, LineageCache* cache, ZE_STATEINFO* state) {
    if (cache != nullptr)
        cache->position = 0;
    s->open = 0;
    freeLast(s, state);
}

// Clears the prepared flag along with the statement, so the next start prepares it again; the row
// buffer stays and is defined anew then.
int rangeFailed(_DB_ConnectionRecord* conn, RangeScan* s, int rc, ZE_STATEINFO* state) {
    recordFailure(conn, &s->sda, rc);
    freeLineageQuery(conn);
    releaseKept(conn, &s->sda, &s->prepared, &s->hits);
    s->open = 0;
    freeLast(s, state);
    return ZE_DBMS_ERROR;
}

} // namespace

int DB_state_range_scan(_DB_ConnectionRecord* conn, int32_t scan_type, int64_t low_id,
                        int64_t high_id, int64_t lineage_name, int32_t with_lineage,
                        ZE_STATEINFO* state) {
    if (conn == nullptr)
        return ZE_INVALID_POINTER;
    DB_StateReads* r = conn->state_reads;
    // The range scan borrows the state scan's lineage cache when there is one and does not load it
    // itself; without it, lineages come from the statement.
    LineageCache* cache =
        r != nullptr && r->state_scan != nullptr ? &r->state_scan->cache : nullptr;
    RangeScan* s = r != nullptr ? r->range_scan : nullptr;
    if (scan_type == DB_STATE_SCAN_END) {
        if (s != nullptr && s->open)
            closeRange(s, cache, state);
        return 0;
    }
    if (scan_type == DB_STATE_SCAN_NEXT) {
        if (s == nullptr)
            return kOutOfContext;
    } else if (scan_type == DB_STATE_SCAN_START) {
        if (state == nullptr)
            return ZE_INVALID_POINTER;
        if ((r = reads(conn)) == nullptr)
            return ZE_OUT_OF_SVMEM;
        if (r->range_scan == nullptr &&
            (r->range_scan = new (std::nothrow) RangeScanRecord{}) == nullptr)
            return ZE_OUT_OF_SVMEM;
        s = r->range_scan;
        if (s->open) {
            // An interrupted scan may have been using this cache, so a restart drops it, and the
            // lineages of the new scan then come from the statement.
            if (cache != nullptr)
                dropCache(cache);
            freeLast(s, state);
            s->open = 0;
        }
        static_cast<RangeScanRecord*>(s)->with_lineage = with_lineage != 0;
        if (with_lineage) {
            if (cache != nullptr && cache->loaded) {
                cache->position = 0;
            } else {
                int rc = prepareLineageQuery(conn, 0);
                if (rc != 0)
                    return rc;
            }
        }
        // Allocated once and kept as long as the range record, because the defines of the kept
        // statement point into it; freeing it between scans would leave the next fetch writing to
        // released memory.
        if (s->rows == nullptr &&
            (s->rows = static_cast<StateRows*>(std::calloc(1, sizeof(StateRows)))) == nullptr) {
            if (with_lineage)
                freeLineageQuery(conn);
            return ZE_OUT_OF_SVMEM;
        }
        if (!s->prepared) {
            std::u16string sql;
            try {
                // Both bounds are exclusive: low 10 and high 20 select the states 11 to 19 of the
                // lineage.
                sql = dbsstate::withOwner(
                    conn, "SELECT state_id,owner,creation_time,closing_time, "
                          "lineage_name,parent_state_id FROM  %U.states WHERE  state_id > "
                          ":low_id AND state_id < :high_id AND lineage_name = :lineage_name "
                          "ORDER BY state_id");
            } catch (const std::bad_alloc&) {
                return ZE_OUT_OF_SVMEM;
            }
            int rc = prepareStatement(conn, &s->sda, sql.c_str(), 6, 3);
            if (rc != 0)
                return rc;
            // Marked and counted before binding, because rangeFailed releases the statement
            // through releaseKept, which acts only on a prepared one and lowers the count again.
            s->prepared = 1;
            s->hits = 1;
            ++conn->cache.cursors_used;
            // The order has to match the bind slots filled further down: 0 the lineage name, 1 the
            // low id, 2 the high id.
            const char* names[] = {":lineage_name", ":low_id", ":high_id"};
            for (int i = 0; i < 3 && rc == 0; ++i)
                rc = db_sda_bind_by_name(&s->sda, names[i], s->bind[i], DB_VARNUM_SLOT, VNU,
                                         nullptr, nullptr);
            if (rc == 0)
                rc = defineStateRows(&s->sda, s->rows, 0);
            if (rc != 0) {
                dberr(conn, db_sda_oci_error(&s->sda));
                return rangeFailed(conn, s, 0, state);
            }
        } else {
            ++s->hits;
        }
        std::memset(s->rows, 0, sizeof *s->rows);
        s->low_id = low_id;
        s->high_id = high_id;
        s->lineage_name = lineage_name;
        db_int64_to_varnumber(lineage_name, s->bind[0]);
        db_int64_to_varnumber(low_id, s->bind[1]);
        db_int64_to_varnumber(high_id, s->bind[2]);
        s->at_end = 0;
        s->rows_left = s->row_index = s->rows_fetched = 0;
        int rc = db_sda_execute_and_fetch(&s->sda, kRows);
        if (rc != 0 && rc != 1403)
            return rangeFailed(conn, s, rc, state);
        takeBatch(&s->sda, s, rc);
        s->open = 1;
        state->lineage = nullptr;
    } else {
        return ZE_INVALID_PARAM_VALUE;
    }
    const ScanMode mode{static_cast<RangeScanRecord*>(s)->with_lineage, 0};
    int rc = nextRow(
        conn, s, cache, mode, state, [&]() { closeRange(s, cache, state); },
        [&]() {
            int f = db_sda_fetch(&s->sda, kRows);
            if (f != 0 && f != 1403)
                return rangeFailed(conn, s, f, state);
            takeBatch(&s->sda, s, f);
            return 0;
        });
    // Once the last batch is in, the remaining rows come from the buffer alone, so the statement
    // may be closed even though the scan is still handing them out. The prepared test is needed
    // because a failure, or this check in an earlier call, may have released it already.
    if (s->at_end && s->prepared)
        db_cache_check_max_cursors_by_sda(conn, &s->sda, &s->hits, &s->prepared);
    return rc;
}

// ---- The cache and the connection's end ----------------------------------------------------

void db_free_lineage_cache(_DB_ConnectionRecord* conn) {
    // Allocates nothing when there is no scan. A state scan running with the cache carries on with
    // the lineage statement for its remaining rows.
    if (conn != nullptr && conn->state_reads != nullptr && conn->state_reads->state_scan != nullptr)
        dropCache(&conn->state_reads->state_scan->cache);
}

// Releases everything the reads keep for the connection; a later read would start over with a new
// state. Callers' records are not touched, so a lineage pointer still held from a scan is invalid
// afterwards.
void db_state_reads_free(_DB_ConnectionRecord* conn) {
    if (conn == nullptr || conn->state_reads == nullptr)
        return;
    DB_StateReads* r = conn->state_reads;
    for (SingleRead& q : r->single)
        releaseKept(conn, &q.sda, &q.prepared, &q.hits);
    releaseKept(conn, &r->lineage.sda, &r->lineage.prepared, &r->lineage.hits);
    if (r->state_scan != nullptr) {
        // Closing only rewinds the cache, so it is dropped separately before the record goes.
        closeStateScan(r->state_scan, nullptr);
        dropCache(&r->state_scan->cache);
        delete static_cast<StateScanRecord*>(r->state_scan);
    }
    if (r->range_scan != nullptr) {
        RangeScan* s = r->range_scan;
        // The statement goes before the row buffer its defines point to, and the record is deleted
        // as the type it was created with.
        releaseKept(conn, &s->sda, &s->prepared, &s->hits);
        freeLast(s, nullptr);
        std::free(s->rows);
        delete static_cast<RangeScanRecord*>(s);
    }
    freeOldScans(conn, r);
    freeVersionScan(conn, r);
    // The state itself came from calloc and is freed, not deleted, after the scan records it
    // points to. The pointer is then cleared, so that a second call returns at once.
    std::free(r);
    conn->state_reads = nullptr;
}
