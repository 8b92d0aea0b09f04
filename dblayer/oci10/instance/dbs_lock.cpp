// Lock rows: the lock_util package calls and the scans of the four lock
// tables.
#include "dbs_lock.h"

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <new>
#include <string>

#include "dbconn.h"
#include "dberror.h"
#include "dbinstance_io.h"
#include "dbmisc_io.h"
#include "dboci.h"
#include "dbs_state_block.h"
#include "zelerrlog.h"
#include "zelerror.h"
#include "zelsys.h"

using dbsstate::PackageResult;
using dbsstate::Stmt;
using dbsstate::W;
using dbsstate::withOwner;

namespace {

// Closing part of a PL/SQL block whose opening BEGIN and package call the caller supplies. On
// success it sets :sql_code to ZE_SUCCESS. If the call raises, the handler catches the exception
// and hands back SQLCODE and SQLERRM, so a failed procedure shows up in the bind variables and not
// as a failed execute.
const char* const kTail =
    ":sql_code := %U.zel_util.ZE_SUCCESS; EXCEPTION WHEN OTHERS THEN :sql_code := SQLCODE; "
    ":error_string := SQLERRM; END;";

// One bind of a package call.
struct Bind {
    // Placeholder name as it stands in the block text, with its leading colon.
    const char* name;
    // Address of the caller's variable, not a copy. The variable has to stay alive until the block
    // has been executed.
    void* value;
    int32_t size;
    uint16_t type;
    // Null indicator, or nullptr when the value can't be NULL. Oracle takes -1 on input as NULL
    // whatever the value holds.
    int16_t* ind;
};

// Prepares, binds and executes a block in a statement that lives only for this call. The text must
// already have gone through withOwner. The binds array holds just the caller's values; :sql_code
// and :error_string from kTail are not in it, and res goes to both prepareBlock and executeBlock
// for the outcome.
int runCall(_DB_ConnectionRecord* conn, const std::u16string& text, const char* message,
            const Bind* binds, int count) {
    try {
        Stmt st(conn);
        PackageResult res;
        int rc = dbsstate::prepareBlock(st, text, count, &res);
        if (rc != 0)
            return rc;
        for (int i = 0; i < count; ++i) {
            rc = db_sda_bind_by_name(&st.sda, binds[i].name, binds[i].value, binds[i].size,
                                     binds[i].type, binds[i].ind, nullptr);
            // The error is read from st.sda, so it has to be reported before the return destroys
            // st.
            if (rc != 0) {
                dberr(conn, db_sda_oci_error(&st.sda));
                return ZE_DBMS_ERROR;
            }
        }
        return dbsstate::executeBlock(st, &res, W(message));
    } catch (const std::bad_alloc&) {
        return ZE_OUT_OF_SVMEM;
    }
}

// The same block kept prepared in the connection's slot (binds without
// indicators).
int runKept(_DB_ConnectionRecord* conn, int slot, const std::string& text, const char* message,
            const Bind* binds, int count) {
    // KeptValue has no place for an indicator, so a bind's ind is dropped here. A call that needs
    // NULL values has to go through runCall, as the layer lock block does.
    dbsstate::KeptValue values[dbsstate::kKeptValues];
    // Checked before the loop because values has a fixed size and a larger count would write past
    // its end.
    if (count > dbsstate::kKeptValues)
        return ZE_INVALID_PARAM_VALUE;
    for (int i = 0; i < count; ++i)
        values[i] = {binds[i].name, binds[i].value, binds[i].size, binds[i].type};
    try {
        // The text is passed on with its %U marks still in it, unlike in runCall. A slot keeps a
        // prepared statement, so a slot number must stay tied to one block text; the callers below
        // use a separate slot for each text.
        return dbsstate::runKeptBlock(conn, slot, text.c_str(), W(message), values, count);
    } catch (const std::bad_alloc&) {
        return ZE_OUT_OF_SVMEM;
    }
}

// A call prepared for this call alone (slot -1) or kept in its slot.
int runIn(_DB_ConnectionRecord* conn, int slot, const std::string& text, const char* message,
          const Bind* binds, int count) {
    if (slot >= 0)
        return runKept(conn, slot, text, message, binds, count);
    try {
        // The one-off path replaces the owner marks here, because runCall expects finished text.
        return runCall(conn, withOwner(conn, text.c_str()), message, binds, count);
    } catch (const std::bad_alloc&) {
        return ZE_OUT_OF_SVMEM;
    }
}

// Builds a block that passes plain arguments instead of a record. For delete_table_lock with
// ":zel_id,:registration_id" it gives "BEGIN ... %U.lock_util.delete_table_lock
// (:zel_id,:registration_id); " followed by kTail. The arguments are positional, so their order
// must match the procedure's parameters.
std::string plainText(const char* proc, const char* args) {
    return std::string("BEGIN /* VelZEL plsql */ %U.lock_util.") + proc + " (" + args + "); " +
           kTail;
}

std::string message(const char* proc) {
    return std::string("Error executing stored procedure zel.lock_util.") + proc;
}

// Shared by the calls that remove locks by zel_id alone. Without a slot the block is prepared anew
// for the call; only the all-locks variant passes one.
int deleteUser(_DB_ConnectionRecord* conn, const char* proc, int32_t zel_id, int slot = -1) {
    Bind b[] = {{":zel_id", &zel_id, 4, oradrv::ext::INT, nullptr}};
    return runIn(conn, slot, plainText(proc, ":zel_id"), message(proc).c_str(), b, 1);
}

// Deletes one lock of zel_id on the object bound by id; automatic 1 marks
// an automatic lock.
int deleteLock(_DB_ConnectionRecord* conn, const char* proc, int32_t zel_id, const Bind& id,
               int automatic, int slot = -1) {
    // A flag letter and its terminator, the form a STR bind needs. Only the value 1 gives Y; other
    // nonzero values of automatic give N.
    WCHAR autolock[2] = {automatic == 1 ? u'Y' : u'N', 0};
    Bind b[] = {{":zel_id", &zel_id, 4, oradrv::ext::INT, nullptr},
                id,
                {":autolock", autolock, sizeof autolock, oradrv::ext::STR, nullptr}};
    // The placeholder name comes from the id bind itself, so text and bind can't drift apart. With
    // :state_id the arguments become ":zel_id,:state_id,:autolock".
    std::string args = std::string(":zel_id,") + id.name + ",:autolock";
    return runIn(conn, slot, plainText(proc, args.c_str()), message(proc).c_str(), b, 3);
}

// The layer lock block (add or modify).
int layerLockCall(_DB_ConnectionRecord* conn, const char* proc, int32_t zel_id, int32_t layer_id,
                  int code, const int64_t* area) {
    // Lock letter by code. Codes 0 and 2 are caught before the lookup below, so the entries in use
    // are 1, 3 and 4, which are all E.
    static const char* const types = "EESEE";
    // The range check protects the index into types. Codes 2 to 4 carry an area and need the
    // pointer; for 0 and 1 area is ignored and may be null.
    if (code < 0 || code > 4 || (code >= 2 && area == nullptr))
        return ZE_INVALID_PARAM_VALUE;
    WCHAR autolock[2] = {code == 4 ? u'Y' : u'N', 0};
    // The codes come out as 0 = S, 1 = E, 2 = S with area, 3 = E with area, and 4 = E with area
    // and autolock Y. DBS_layer_lock_scan reverses this mapping, so the two must change together.
    WCHAR lock_type[2] = {code == 0 || code == 2 ? u'S' : static_cast<WCHAR>(types[code]), 0};
    int64_t box[4] = {0, 0, 0, 0};
    // One indicator serves all four box binds, so the corners are stored either all as values or
    // all as NULL. The scan relies on this when it tests minx alone.
    int16_t ind = code >= 2 ? 0 : -1;
    // area must point to four values in the order minx, miny, maxx, maxy, matching the binds of
    // box[0] to box[3].
    if (code >= 2)
        std::memcpy(box, area, sizeof box);
    std::string text =
        std::string("DECLARE layer_lock  %U.lock_util.layer_lock_t; BEGIN /* VelZEL plsql "
                    "*/ layer_lock.zel_id     := :zel_id; layer_lock.layer_id   := "
                    ":layer_id; layer_lock.autolock   := :autolock; layer_lock.lock_type  "
                    ":= :lock_type; layer_lock.minx       := :minx; layer_lock.miny       "
                    ":= :miny; layer_lock.maxx       := :maxx; layer_lock.maxy       := "
                    ":maxy; %U.lock_util.") +
        proc + " (layer_lock);" + kTail;
    Bind b[] = {{":zel_id", &zel_id, 4, oradrv::ext::INT, nullptr},
                {":layer_id", &layer_id, 4, oradrv::ext::INT, nullptr},
                {":autolock", autolock, sizeof autolock, oradrv::ext::STR, nullptr},
                {":lock_type", lock_type, sizeof lock_type, oradrv::ext::STR, nullptr},
                {":minx", &box[0], 8, oradrv::ext::INT, &ind},
                {":miny", &box[1], 8, oradrv::ext::INT, &ind},
                {":maxx", &box[2], 8, oradrv::ext::INT, &ind},
                {":maxy", &box[3], 8, oradrv::ext::INT, &ind}};
    // Slot -1 picks the one-off path. The kept path would lose the indicators, and codes 0 and 1
    // would then store a box of zeros instead of NULLs.
    return runIn(conn, -1, text, message(proc).c_str(), b, 8);
}

// Lock letter and autolock flag by state lock code; the two strings are read with the same index
// and must stay aligned. Code 3 gives E with N, code 5 gives E with Y, and code 6 gives M with Y.
// DBS_state_lock_scan turns the pairs back into codes.
const char kStateTypes[] = "-XSESEM";
const char kStateAuto[] = "NNNNYYY";

// Joins the two halves of a 64-bit id. Low 5 with high 1 gives 4294967301, and low 0xFFFFFFFF with
// high -1 gives -1. The casts to unsigned keep the shift from acting on a negative value.
int64_t joinId(uint32_t low, int32_t high) {
    return static_cast<int64_t>((static_cast<uint64_t>(static_cast<uint32_t>(high)) << 32) | low);
}

// ---- Scans -------------------------------------------------------------------

enum { kScanRows = 100, kMaxColumns = 8 };
enum ColKind { kInt32, kInt64, kChar };

// State of one open scan, held by the caller through an opaque pointer between calls. The column
// buffers are the fetch targets of the statement, so the context must stay at the same address
// while stmt exists. It is allocated with calloc and must hold only plain members.
struct ScanContext {
    int prepared;
    int no_more; // the database has no rows beyond those fetched
    int left;    // fetched rows not yet handed out
    // Index in the buffers of the next row to hand out; reset to 0 by each fetch round.
    int next;
    // Rows fetched since the scan began, over all rounds. fetchRound needs it to work out the size
    // of the latest round.
    int total;
    int ncols;
    ColKind kinds[kMaxColumns];
    // Owned by the context. It is created with new and needs its destructor, hence the separate
    // delete in endScan.
    Stmt* stmt;
    int64_t state_id; // the state scan's bound id
    // Buffers are indexed by select position first and row second. A column uses only the array of
    // its kind: in the layer scan minx is column 4 and sits in longs[4], while ints[4] stays
    // unused.
    int32_t ints[kMaxColumns][kScanRows];
    int64_t longs[kMaxColumns][kScanRows];
    // Room for one letter and its terminator, 4 bytes per row, which is the size and stride given
    // to the define.
    WCHAR chars[kMaxColumns][kScanRows][2];
    int16_t ind[kMaxColumns][kScanRows];
};

// Frees the statement before the context that holds its buffers, then clears the caller's pointer.
// That makes a second call, or a call for a scan never started, do nothing.
void endScan(void** scan) {
    if (scan == nullptr || *scan == nullptr)
        return;
    auto* s = static_cast<ScanContext*>(*scan);
    delete s->stmt;
    std::free(s);
    *scan = nullptr;
}

// One fetch round (execute for the first): 0, or the failure (the context
// freed).
int fetchRound(_DB_ConnectionRecord* conn, void** scan, bool first) {
    auto* s = static_cast<ScanContext*>(*scan);
    DB_SDA_DEF* sda = &s->stmt->sda;
    // A round may bring fewer rows than the last one; clearing first keeps old values and
    // indicators from lingering behind the new rows.
    std::memset(s->ints, 0, sizeof s->ints);
    std::memset(s->longs, 0, sizeof s->longs);
    std::memset(s->chars, 0, sizeof s->chars);
    std::memset(s->ind, 0, sizeof s->ind);
    int rc = first ? db_sda_execute_and_fetch(sda, kScanRows) : db_sda_fetch(sda, kScanRows);
    // Oracle's 1403 means no more data, yet rows may have arrived in the same round, so it only
    // sets no_more and the count below still applies. 1406 reports a truncated value and is let
    // through as a normal round.
    if (rc == 1403)
        s->no_more = 1;
    else if (rc != 0 && rc != 1406) {
        dberr(conn, db_sda_oci_error(sda));
        // The error has to be taken from sda before this, because endScan destroys the statement
        // it belongs to.
        endScan(scan);
        return ZE_DBMS_ERROR;
    }
    // The count is treated as running over the whole statement, so the round's size is the
    // difference. For 250 rows it reads 100, 200, 250, and left becomes 100, 100, 50.
    int total = db_sda_get_rpc(sda);
    s->left = total - s->total;
    s->total = total;
    s->next = 0;
    return 0;
}

// Starts a scan: statement, defines, the state id bind, the first round.
int startScan(_DB_ConnectionRecord* conn, const char* select, const WCHAR* where,
              const ColKind* kinds, int ncols, const int64_t* state_id, void** scan) {
    // Starting over on an open scan drops the old one first. The caller's pointer must therefore
    // be null or a live context; an uninitialized one would be freed.
    endScan(scan);
    auto* s = static_cast<ScanContext*>(std::calloc(1, sizeof(ScanContext)));
    if (s == nullptr)
        return ZE_OUT_OF_SVMEM;
    s->stmt = new (std::nothrow) Stmt(conn);
    // The context isn't yet published through scan at this point, so it is freed directly and not
    // by endScan.
    if (s->stmt == nullptr) {
        std::free(s);
        return ZE_OUT_OF_SVMEM;
    }
    *scan = s;
    // The context is now reachable through scan, and failures from here on clean up with endScan.
    s->ncols = ncols;
    std::memcpy(s->kinds, kinds, ncols * sizeof *kinds);
    // A null or empty where means a scan of the whole table.
    bool cond = where != nullptr && where[0] != 0;
    std::u16string sql;
    try {
        // Only the select text goes through withOwner. The condition is appended afterwards,
        // without the WHERE keyword of its own and with any %U in it left as it is.
        sql = withOwner(conn, select);
        sql += cond ? u" WHERE " : u" ";
        sql += cond ? std::u16string(where) : std::u16string(u" ");
    } catch (const std::bad_alloc&) {
        endScan(scan);
        return ZE_OUT_OF_SVMEM;
    }
    DB_SDA_DEF* sda = &s->stmt->sda;
    sda->ndfn_cols = ncols;
    sda->nbnd_cols = 1;
    int rc = db_sda_prepare_stmt(sda, sql.c_str());
    if (rc != 0) {
        endScan(scan);
        return rc;
    }
    // Column positions count from 1 in the define calls, hence c + 1. The loop stops at the first
    // failure and leaves its code in rc for the check below.
    for (int c = 0; c < ncols && rc == 0; ++c) {
        switch (kinds[c]) {
        case kInt32:
            rc = db_sda_define_array_by_pos(sda, c + 1, s->ints[c], 4, oradrv::ext::INT, s->ind[c],
                                            nullptr, 4, nullptr);
            break;
        case kInt64:
            rc = db_sda_define_array_by_pos(sda, c + 1, s->longs[c], 8, oradrv::ext::INT, s->ind[c],
                                            nullptr, 8, nullptr);
            break;
        case kChar:
            rc = db_sda_define_array_by_pos(sda, c + 1, s->chars[c], 4, oradrv::ext::STR, s->ind[c],
                                            nullptr, 4, nullptr);
            break;
        }
    }
    // Without a condition there is no :state_id in the text, so nothing is bound. When an id is
    // supplied, a non-empty condition is expected to name :state_id.
    if (rc == 0 && state_id != nullptr && cond) {
        // The bind keeps an address, so the id is copied into the context, which lives as long as
        // the statement, instead of pointing at the caller's variable.
        s->state_id = *state_id;
        rc = db_sda_bind_by_name(sda, ":state_id", &s->state_id, 8, oradrv::ext::INT, nullptr,
                                 nullptr);
    }
    if (rc != 0) {
        dberr(conn, db_sda_oci_error(sda));
        endScan(scan);
        return ZE_DBMS_ERROR;
    }
    s->prepared = 1;
    return fetchRound(conn, scan, true);
}

// The next row's index, or the code that ends: -4 (context freed), -14.
int nextRow(_DB_ConnectionRecord* conn, void** scan, int* row) {
    auto* s = scan != nullptr ? static_cast<ScanContext*>(*scan) : nullptr;
    if (s == nullptr || !s->prepared)
        return dbsstate::kOutOfContext;
    // Fetches when the buffer is used up. With exactly 200 rows, two full rounds may end without
    // 1403; a third then brings 0 rows and sets no_more, and the loop turns once more to finish. A
    // failed round has already freed the context.
    while (s->left <= 0) {
        if (s->no_more) {
            // Running out of rows closes the scan by itself, so a further step without a restart
            // returns kOutOfContext.
            endScan(scan);
            return ZE_FINISHED;
        }
        int rc = fetchRound(conn, scan, false);
        if (rc != 0)
            return rc;
    }
    *row = s->next++;
    // left and next move together: their sum is the number of rows in the current round.
    --s->left;
    return 0;
}

// The common op handling: 0 with *ctx and *row set for a row to decode.
int scanStep(_DB_ConnectionRecord* conn, int op, const char* select, const WCHAR* where,
             const ColKind* kinds, int ncols, const int64_t* state_id, void** scan,
             ScanContext** ctx, int* row) {
    if (scan == nullptr)
        return ZE_INVALID_POINTER;
    // Ending works in any state, even when no scan is open. The 1 is internal and becomes 0 in
    // scanInto.
    if (op == 3) {
        endScan(scan);
        return 1; // ended, nothing to decode
    }
    // Op 1 starts the scan and falls through to deliver the first row in the same call; op 2
    // continues. An empty result therefore returns ZE_FINISHED from the starting call, with the
    // context already freed.
    if (op == 1) {
        int rc = startScan(conn, select, where, kinds, ncols, state_id, scan);
        if (rc != 0)
            return rc;
    } else if (op != 2)
        return ZE_INVALID_PARAM_VALUE;
    int rc = nextRow(conn, scan, row);
    if (rc != 0)
        return rc;
    *ctx = static_cast<ScanContext*>(*scan);
    return 0;
}

// A NULL column gives 0, which equals none of the letters the decoders test for and so lands in
// their fallback branch.
WCHAR letter(const ScanContext* s, int col, int row) {
    return s->ind[col][row] == -1 ? 0 : s->chars[col][row][0];
}

// One scan step into record: decode(s, row, record) fills the zeroed record
// from the row the step reached.
template <class Record, class Decode>
int scanInto(_DB_ConnectionRecord* conn, int op, const char* select, const WCHAR* where,
             const ColKind* kinds, int ncols, const int64_t* state_id, void** scan, Record* record,
             Decode decode) {
    ScanContext* s = nullptr;
    int row = 0;
    int rc = scanStep(conn, op, select, where, kinds, ncols, state_id, scan, &s, &row);
    // Ending a scan counts as success, and record is left untouched. On errors and at the end of
    // the rows it is not written either.
    if (rc != 0)
        return rc == 1 ? 0 : rc;
    // A null record still uses up the row; the scan moves on without delivering it.
    if (record == nullptr)
        return 0;
    std::memset(record, 0, sizeof *record);
    decode(s, row, record);
    return 0;
}

} // namespace

// ---- Package calls ------------------------------------------------------------

int DBS_layer_lock_add(_DB_ConnectionRecord* conn, int32_t zel_id, int32_t layer_id, int code,
                       const int64_t* area) {
    return layerLockCall(conn, "add_layer_lock", zel_id, layer_id, code, area);
}

int DBS_layer_lock_modify(_DB_ConnectionRecord* conn, int32_t zel_id, int32_t layer_id, int code,
                          const int64_t* area) {
    return layerLockCall(conn, "modify_layer_lock", zel_id, layer_id, code, area);
}

// Takes the one-off path, as deleteLock gets no slot. The temporary Bind and the address of
// layer_id both outlive the call that uses them.
int DBS_layer_lock_delete(_DB_ConnectionRecord* conn, int32_t zel_id, int32_t layer_id,
                          int automatic) {
    return deleteLock(conn, "delete_layer_lock", zel_id,
                      {":layer_id", &layer_id, 4, oradrv::ext::INT, nullptr}, automatic);
}

int DBS_layer_lock_delete_user(_DB_ConnectionRecord* conn, int32_t zel_id) {
    return deleteUser(conn, "delete_layer_locks_by_zel_id", zel_id);
}

int DBS_state_lock_add(_DB_ConnectionRecord* conn, int32_t zel_id, uint32_t state_id_low,
                       int32_t state_id_high, int code) {
    // Must come before the lookups, since code indexes both letter tables.
    if (code < 0 || code > 6)
        return ZE_INVALID_PARAM_VALUE;
    int64_t state_id = joinId(state_id_low, state_id_high);
    WCHAR autolock[2] = {static_cast<WCHAR>(kStateAuto[code]), 0};
    WCHAR lock_type[2] = {static_cast<WCHAR>(kStateTypes[code]), 0};
    std::string text = std::string("DECLARE state_lock  %U.lock_util.state_lock_t; BEGIN /* "
                                   "VelZEL plsql */ state_lock.zel_id     := :zel_id; "
                                   "state_lock.state_id   := :state_id; state_lock.autolock   := "
                                   ":autolock; state_lock.lock_type  := :lock_type; "
                                   "%U.lock_util.add_state_lock (state_lock);") +
                       kTail;
    Bind b[] = {{":zel_id", &zel_id, 4, oradrv::ext::INT, nullptr},
                {":state_id", &state_id, 8, oradrv::ext::INT, nullptr},
                {":autolock", autolock, sizeof autolock, oradrv::ext::STR, nullptr},
                {":lock_type", lock_type, sizeof lock_type, oradrv::ext::STR, nullptr}};
    return runKept(conn, DB_CUR_ADD_STATE_LOCK, text, message("add_state_lock").c_str(), b, 4);
}

int DBS_state_lock_delete(_DB_ConnectionRecord* conn, int32_t zel_id, uint32_t state_id_low,
                          int32_t state_id_high, int automatic) {
    int64_t state_id = joinId(state_id_low, state_id_high);
    // Same helper as the layer delete, but with an 8-byte id and a slot, so the prepared block is
    // reused on later calls.
    return deleteLock(conn, "delete_state_lock", zel_id,
                      {":state_id", &state_id, 8, oradrv::ext::INT, nullptr}, automatic,
                      DB_CUR_DELETE_STATE_LOCK);
}

int DBS_state_lock_delete_user(_DB_ConnectionRecord* conn, int32_t zel_id) {
    return deleteUser(conn, "delete_state_locks_by_zel_id", zel_id);
}

int DBS_table_lock_add(_DB_ConnectionRecord* conn, int32_t zel_id, int32_t registration_id,
                       int code) {
    // Table locks have just two codes, 1 for S and 2 for E, and no automatic flag. There is no
    // code 0 here, unlike for the other lock kinds.
    if (code != 1 && code != 2)
        return ZE_INVALID_PARAM_VALUE;
    WCHAR lock_type[2] = {code == 2 ? u'E' : u'S', 0};
    std::string text = std::string("DECLARE table_lock  %U.lock_util.table_lock_t; BEGIN /* "
                                   "VelZEL plsql */ table_lock.zel_id     := :zel_id; "
                                   "table_lock.registration_id := :registration_id; "
                                   "table_lock.lock_type  := :lock_type; "
                                   "%U.lock_util.add_table_lock (table_lock);") +
                       kTail;
    Bind b[] = {{":zel_id", &zel_id, 4, oradrv::ext::INT, nullptr},
                {":registration_id", &registration_id, 4, oradrv::ext::INT, nullptr},
                {":lock_type", lock_type, sizeof lock_type, oradrv::ext::STR, nullptr}};
    return runKept(conn, DB_CUR_ADD_TABLE_LOCK, text, message("add_table_lock").c_str(), b, 3);
}

int DBS_table_lock_delete(_DB_ConnectionRecord* conn, int32_t zel_id, int32_t registration_id) {
    Bind b[] = {{":zel_id", &zel_id, 4, oradrv::ext::INT, nullptr},
                {":registration_id", &registration_id, 4, oradrv::ext::INT, nullptr}};
    return runKept(conn, DB_CUR_DELETE_TABLE_LOCK,
                   plainText("delete_table_lock", ":zel_id,:registration_id"),
                   message("delete_table_lock").c_str(), b, 2);
}

int DBS_table_lock_delete_user(_DB_ConnectionRecord* conn, int32_t zel_id) {
    return deleteUser(conn, "delete_table_locks_by_zel_id", zel_id);
}

// The procedure covers the user's locks in a single call, and the block is kept prepared in its
// own slot.
int DBS_all_locks_delete_user(_DB_ConnectionRecord* conn, int32_t zel_id) {
    return deleteUser(conn, "delete_all_locks_by_zel_id", zel_id, DB_CUR_DELETE_ALL_LOCKS_BY_ID);
}

namespace {
// Shared by add and delete. With with_type false the lock_type assignment is left out of the text
// and the last bind out of the count. That makes two different texts, which is why each has its
// own slot.
int objectLockCall(_DB_ConnectionRecord* conn, const char* proc,
                   const DB_ObjectLockRecord* object_lock, WCHAR autolock, WCHAR lock_type,
                   bool with_type) {
    if (object_lock == nullptr)
        return ZE_INVALID_POINTER;
    // Bind values are non-const pointers, so the binds point into a local copy and the caller's
    // record stays const.
    DB_ObjectLockRecord o = *object_lock;
    WCHAR a[2] = {autolock, 0};
    WCHAR t[2] = {lock_type, 0};
    std::string text =
        std::string("DECLARE object_lock  %U.lock_util.object_lock_t; BEGIN /* VelZEL plsql */ "
                    "object_lock.zel_id     := :zel_id; object_lock.object_id  := :object_id; "
                    "object_lock.object_type := :object_type; object_lock.application_id := "
                    ":application_id; object_lock.autolock   := :autolock; ") +
        (with_type ? "object_lock.lock_type  := :lock_type; " : "") + "%U.lock_util." + proc +
        " (object_lock);" + kTail;
    // The :lock_type entry must stay last, because the delete drops it simply by passing 5 instead
    // of 6.
    Bind b[] = {{":zel_id", &o.zel_id, 4, oradrv::ext::INT, nullptr},
                {":object_id", &o.object_id, 4, oradrv::ext::INT, nullptr},
                {":object_type", &o.object_type, 4, oradrv::ext::INT, nullptr},
                {":application_id", &o.application_id, 4, oradrv::ext::INT, nullptr},
                {":autolock", a, sizeof a, oradrv::ext::STR, nullptr},
                {":lock_type", t, sizeof t, oradrv::ext::STR, nullptr}};
    return runKept(conn, with_type ? DB_CUR_ADD_OBJECT_LOCK : DB_CUR_DEL_OBJECT_LOCK, text,
                   message(proc).c_str(), b, with_type ? 6 : 5);
}
} // namespace

int DBS_object_lock_add(_DB_ConnectionRecord* conn, const DB_ObjectLockRecord* object_lock,
                        int code) {
    if (code < 0 || code > 2)
        return ZE_INVALID_PARAM_VALUE;
    // Code 0 gives S with N, 1 gives E with N, and 2 gives E with Y. The object scan turns these
    // pairs back into the same codes.
    return objectLockCall(conn, "add_object_lock", object_lock, code == 2 ? u'Y' : u'N',
                          code == 0 ? u'S' : u'E', true);
}

int DBS_object_lock_delete(_DB_ConnectionRecord* conn, const DB_ObjectLockRecord* object_lock,
                           int automatic) {
    // The record's code field plays no part in a delete; the automatic flag comes from the
    // argument. The 0 for lock_type is never bound.
    return objectLockCall(conn, "delete_object_lock", object_lock, automatic == 1 ? u'Y' : u'N', 0,
                          false);
}

int DBS_object_lock_delete_user(_DB_ConnectionRecord* conn, int32_t zel_id) {
    return deleteUser(conn, "delete_object_locks_by_zel_id", zel_id);
}

// ---- Scans -------------------------------------------------------------------------

int DBS_layer_lock_scan(_DB_ConnectionRecord* conn, int op, const WCHAR* where,
                        DB_LayerLockRecord* record, void** scan) {
    // Kinds must follow the select list in number and order, as the decoder below picks its
    // buffers by the same positions.
    static const ColKind kinds[] = {kInt32, kInt32, kChar, kChar, kInt64, kInt64, kInt64, kInt64};
    return scanInto(
        conn, op,
        "SELECT zel_id,layer_id,autolock,lock_type,minx,miny,maxx,maxy FROM   %U.layer_locks",
        where, kinds, 8, nullptr, scan, record,
        [](const ScanContext* s, int row, DB_LayerLockRecord* record) {
            record->zel_id = s->ints[0][row];
            record->layer_id = s->ints[1][row];
            bool has_area = s->ind[4][row] != -1;
            // Autolock decides first: a value other than N, NULL included, gives code 4 whatever
            // the type and area are. For N, an E lock with an area gives 3 and without one 1;
            // other types give 2 or 0.
            if (letter(s, 2, row) != u'N')
                record->code = 4;
            else if (letter(s, 3, row) == u'E')
                record->code = has_area ? 3 : 1;
            else
                record->code = has_area ? 2 : 0;
            if (has_area) {
                record->minx = s->longs[4][row];
                record->miny = s->longs[5][row];
                record->maxx = s->longs[6][row];
                record->maxy = s->longs[7][row];
            } else {
                // A lock without an area gets an inverted box, with the minimum above the maximum,
                // so it can't be taken for a real extent.
                record->minx = record->miny = 2147483647;
                record->maxx = record->maxy = 0;
            }
        });
}

int DBS_state_lock_scan(_DB_ConnectionRecord* conn, int op, const WCHAR* where, int64_t state_id,
                        DB_StateLockRecord* record, void** scan) {
    static const ColKind kinds[] = {kInt32, kInt64, kChar, kChar};
    // The address of state_id is passed on, but the value matters only for op 1 with a non-empty
    // condition; later steps ignore it.
    return scanInto(conn, op, "SELECT zel_id,state_id,autolock,lock_type FROM   %U.state_locks",
                    where, kinds, 4, &state_id, scan, record,
                    [](const ScanContext* s, int row, DB_StateLockRecord* record) {
                        record->zel_id = s->ints[0][row];
                        record->state_id = s->longs[1][row];
                        bool automatic = letter(s, 2, row) == u'Y';
                        // Only S and E depend on autolock: S gives 2 or 4, E gives 3 or 5. X and -
                        // map to one code each. The default covers M as well as NULL or an unknown
                        // letter, all reported as 6.
                        switch (letter(s, 3, row)) {
                        case u'X':
                            record->code = 1;
                            break;
                        case u'-':
                            record->code = 0;
                            break;
                        case u'E':
                            record->code = automatic ? 5 : 3;
                            break;
                        case u'S':
                            record->code = automatic ? 4 : 2;
                            break;
                        default:
                            record->code = 6;
                            break;
                        }
                    });
}

int DBS_table_lock_scan(_DB_ConnectionRecord* conn, int op, const WCHAR* where,
                        DB_TableLockRecord* record, void** scan) {
    static const ColKind kinds[] = {kInt32, kInt32, kChar};
    return scanInto(conn, op, "SELECT zel_id,registration_id,lock_type FROM   %U.table_locks",
                    where, kinds, 3, nullptr, scan, record,
                    [](const ScanContext* s, int row, DB_TableLockRecord* record) {
                        record->zel_id = s->ints[0][row];
                        record->registration_id = s->ints[1][row];
                        // Anything other than E, NULL included, is reported as the shared code 1.
                        record->code = letter(s, 2, row) == u'E' ? 2 : 1;
                    });
}

int DBS_object_lock_scan(_DB_ConnectionRecord* conn, int op, const WCHAR* where,
                         DB_ObjectLockRecord* record, void** scan) {
    static const ColKind kinds[] = {kInt32, kInt32, kInt32, kInt32, kChar, kChar};
    return scanInto(conn, op,
                    "SELECT zel_id,object_id,object_type,application_id,autolock,lock_type FROM "
                    "  %U.object_locks",
                    where, kinds, 6, nullptr, scan, record,
                    [](const ScanContext* s, int row, DB_ObjectLockRecord* record) {
                        record->zel_id = s->ints[0][row];
                        record->object_id = s->ints[1][row];
                        record->object_type = s->ints[2][row];
                        record->application_id = s->ints[3][row];
                        bool exclusive = letter(s, 5, row) == u'E';
                        // Autolock matters only for an exclusive lock. A shared row comes back as
                        // 0 even if its flag is Y.
                        record->code = exclusive ? (letter(s, 4, row) == u'Y' ? 2 : 1) : 0;
                    });
}

namespace {

// The kept state-mark read: the bound id and the fetched one.
struct MarkRow {
    int64_t bound;
    int64_t fetched;
};

// Ties the kept statement to fields of its MarkRow buffer. The statement then works with these
// addresses on later runs, so a caller only has to set bound before executing.
int defineMark(DB_SDA_DEF* sda, void* buffer, const void*) {
    auto* b = static_cast<MarkRow*>(buffer);
    int rc =
        db_sda_define_by_pos(sda, 1, &b->fetched, 8, oradrv::ext::INT, nullptr, nullptr, nullptr);
    if (rc == 0)
        rc =
            db_sda_bind_by_name(sda, ":state_id", &b->bound, 8, oradrv::ext::INT, nullptr, nullptr);
    return rc;
}

} // namespace

int DBS_state_is_marked(_DB_ConnectionRecord* conn, int64_t state_id, int* marked_out) {
    // The id -1 is answered as not marked without asking the database, and here a null marked_out
    // is accepted.
    if (state_id == -1) {
        if (marked_out != nullptr)
            *marked_out = 0;
        return 0;
    }
    if (marked_out == nullptr)
        return ZE_INVALID_POINTER;
    *marked_out = 0;
    try {
        // The letter M is the one DBS_state_lock_add writes for code 6.
        const std::u16string sql = withOwner(
            conn, "SELECT state_id FROM   %U.state_locks WHERE  lock_type = 'M' AND state_id = "
                  ":state_id");
        void* memory = nullptr;
        int rc = dbsstate::keptStatement(conn, DB_CUR_STATE_IS_MARKED, sql, sizeof(MarkRow), 1, 1,
                                         defineMark, nullptr, &memory);
        if (rc != 0)
            return rc;
        auto* b = static_cast<MarkRow*>(memory);
        b->bound = state_id;
        DB_SDA_DEF* sda = &conn->cache.fixed[DB_CUR_STATE_IS_MARKED].sda;
        rc = db_sda_execute_and_fetch(sda, 1);
        // Only the existence of a row counts, so a truncated value (1406) is still a hit and 1403
        // is a miss. The fetched id is never looked at.
        if (rc == 0 || rc == 1406 || rc == 1403) {
            *marked_out = rc == 1403 ? 0 : 1;
            dbsstate::keptStatementDone(conn, DB_CUR_STATE_IS_MARKED, false);
            return 0;
        }
        // The error is read from sda first; keptStatementDone is then told of the failure through
        // its last argument.
        dberr(conn, db_sda_oci_error(sda));
        dbsstate::keptStatementDone(conn, DB_CUR_STATE_IS_MARKED, true);
        return ZE_DBMS_ERROR;
    } catch (const std::bad_alloc&) {
        return ZE_OUT_OF_SVMEM;
    }
}

// ---- Lineage stamps ----------------------------------------------------------------------

int DBS_lineage_time_last_modified_set(_DB_ConnectionRecord* conn, int64_t lineage_id,
                                       int32_t time) {
    static const char kBlock[] =
        "BEGIN /* VelZEL plsql */ %U.version_util.touch_lineage "
        "(:lineage_name,:time_last_modified); :sql_code := %U.zel_util.ZE_SUCCESS; "
        "EXCEPTION WHEN OTHERS THEN :sql_code := SQLCODE; :error_string := SQLERRM; "
        "END;";
    try {
        int64_t lineage = lineage_id;
        uint8_t date[7];
        struct tm t;
        std::memset(&t, 0, sizeof t);
        // The time is broken down into local time before it becomes a 7-byte Oracle DATE.
        // DBS_lineage_time_last_modified_get converts back with mktime, which also assumes local
        // time, so both sides must keep the same zone.
        ZES_localtime(static_cast<time_t>(time), &t);
        db_zel_date_to_dbms(&t, date);
        const dbsstate::KeptValue values[] = {{":lineage_name", &lineage, 8, oradrv::ext::INT},
                                              {":time_last_modified", date, 7, oradrv::ext::DAT}};
        std::string id = std::to_string(static_cast<long long>(lineage_id));
        std::u16string message =
            u"Error executing PL/SQL block to set time last modified for lineage " +
            dbsstate::W(id.c_str()) + u".";
        const int rc =
            dbsstate::runKeptBlock(conn, DB_CUR_TOUCH_LINEAGE, kBlock, message, values, 2);
        // Only a database error adds the block's text to the error log, and only when the
        // connection has one. In this format string %U takes the UTF-16 text and is not an owner
        // mark.
        if (rc == ZE_DBMS_ERROR && conn->error_log != nullptr) {
            const std::u16string text = withOwner(conn, kBlock);
            ZES_print_zelerr(conn->error_log, 0,
                             "Error in DBS_lineage_time_last_modified_set()\n\n%U\n\n",
                             text.c_str());
        }
        return rc;
    } catch (const std::bad_alloc&) {
        return ZE_OUT_OF_SVMEM;
    }
}

namespace {

// The query asks for two names, the given lineage and -1, so two rows hold the answer when each
// name has one row.
enum { kStampRows = 2 };

// The kept lineage-stamp read: the bound lineage and the fetched rows.
struct LineageRows {
    int64_t bound;
    int64_t names[kStampRows];
    uint8_t dates[kStampRows][7];
    int16_t date_ind[kStampRows];
};

// Array defines with strides of 8 and 7 bytes, matching the element sizes of names and dates. The
// name column has no indicator, while a NULL date is reported through date_ind.
int defineLineageRows(DB_SDA_DEF* sda, void* buffer, const void*) {
    auto* b = static_cast<LineageRows*>(buffer);
    int rc = db_sda_define_array_by_pos(sda, 1, b->names, 8, oradrv::ext::INT, nullptr, nullptr, 8,
                                        nullptr);
    if (rc == 0)
        rc = db_sda_define_array_by_pos(sda, 2, b->dates, 7, oradrv::ext::DAT, b->date_ind, nullptr,
                                        7, nullptr);
    if (rc == 0)
        rc = db_sda_bind_by_name(sda, ":lineage_name", &b->bound, 8, oradrv::ext::INT, nullptr,
                                 nullptr);
    return rc;
}

} // namespace

int DBS_lineage_time_last_modified_get(_DB_ConnectionRecord* conn, int64_t lineage_id,
                                       int32_t* time_out, int32_t* default_time_out) {
    if (time_out == nullptr || default_time_out == nullptr)
        return ZE_INVALID_POINTER;
    *time_out = 0;
    *default_time_out = 0;
    try {
        // Drops error details left on the connection before the new query runs.
        DB_instance_clear_xerr(conn);
        // One text for every lineage (the default lineage's row answers
        // both when it is the one asked for), kept prepared.
        const std::u16string sql = withOwner(
            conn, "SELECT lineage_name, time_last_modified FROM %U.LINEAGES_MODIFIED WHERE "
                  "lineage_name = :lineage_name OR lineage_name = -1");
        void* memory = nullptr;
        int rc = dbsstate::keptStatement(conn, DB_CUR_GET_LINEAGE_TLM, sql, sizeof(LineageRows), 1,
                                         2, defineLineageRows, nullptr, &memory);
        if (rc != 0)
            return rc;
        auto* b = static_cast<LineageRows*>(memory);
        b->bound = lineage_id;
        // The buffer is kept between calls, so the rows of an earlier lineage are wiped before the
        // fetch.
        std::memset(b->names, 0, sizeof b->names);
        std::memset(b->dates, 0, sizeof b->dates);
        std::memset(b->date_ind, 0, sizeof b->date_ind);
        DB_SDA_DEF* sda = &conn->cache.fixed[DB_CUR_GET_LINEAGE_TLM].sda;
        rc = db_sda_execute_and_fetch(sda, kStampRows);
        // Fewer than two rows end with 1403, which is normal here; the row count tells how many
        // arrived.
        if (rc != 0 && rc != 1403) {
            dberr(conn, db_sda_oci_error(sda));
            dbsstate::keptStatementDone(conn, DB_CUR_GET_LINEAGE_TLM, true);
            return ZE_DBMS_ERROR;
        }
        const int rows = db_sda_get_rpc(sda);
        for (int r = 0; r < rows && r < kStampRows; ++r) {
            // A row without a date is skipped, so its output stays 0, the same as when the row
            // doesn't exist.
            if (b->date_ind[r] == -1)
                continue;
            struct tm t;
            std::memset(&t, 0, sizeof t);
            db_dbms_to_zel_date(b->dates[r], &t);
            // Lets mktime work out whether daylight saving time applied, since the stored DATE
            // doesn't say.
            t.tm_isdst = -1;
            const int32_t seconds = static_cast<int32_t>(std::mktime(&t));
            // For lineage 5, the row named 5 sets time_out and the row named -1 sets
            // default_time_out, in whichever order they arrive. For lineage -1 the same row sets
            // both.
            if (b->names[r] == lineage_id) {
                *time_out = seconds;
                if (lineage_id == -1)
                    *default_time_out = seconds;
            } else {
                *default_time_out = seconds;
            }
        }
        // Called only after the loop, because b points into the memory of the kept statement.
        dbsstate::keptStatementDone(conn, DB_CUR_GET_LINEAGE_TLM, false);
        return 0;
    } catch (const std::bad_alloc&) {
        return ZE_OUT_OF_SVMEM;
    }
}
