// What the state and version calls on a connection share: the frame of a
// call (the connection held and its error cleared, the checks, the command
// and its arguments, the status, the results on 0, the return through the
// connection), state ids in the form the server's release takes, and the
// reads of records into a caller's description.
#pragma once

#include <cstddef>

#include "zelalloc.h"
#include "zelchanl.h"
#include "zelconn.h"
#include "zelconncall.h"
#include "zelerrlog.h"
#include "zelerror.h"
#include "zelversionapi.h"

namespace clversion {

enum : int {
    kSameStates = -185,
    kIdRange = -398,
    // The first server release that takes 64-bit state ids.
    kWideIdRelease = 92004,
};

// The frame of a call (zelconncall.h).
template <class Check, class Write, class Read>
int call(ZE_CONNECTION r, LONG opcode, Check check, Write write, Read read) {
    return ZES_connection_call(r, opcode, check, write, read);
}

inline int statusOnly(ZES_CHANNEL*, int status) {
    return status;
}

// Whether the server takes 64-bit state ids.
inline bool wideIds(ZE_CONNECTION r) {
    return r->server_release.release >= kWideIdRelease;
}
// 0, or -398 for an id a server of 32-bit ids cannot take.
inline int idFits(ZE_CONNECTION r, ZE_INT64 id) {
    return wideIds(r) || (id >= 0 && id <= 2147483647) ? 0 : static_cast<int>(kIdRange);
}
inline bool writeId(ZE_CONNECTION r, ZES_CHANNEL* ch, ZE_INT64 id) {
    return wideIds(r) ? CH_write_int64(ch, id) == 0 : CH_write_long(ch, static_cast<LONG>(id)) == 0;
}

// A state record from the server into the caller's live description: the
// description is replaced (its old lineage freed) only by a whole record;
// a failed read leaves it as it was. 0 or -10.
int readState(ZES_CHANNEL* ch, ZE_STATEINFO* out);
// A version record from the server into the caller's description, whole or
// not at all. 0 or -10.
int readVersion(ZES_CHANNEL* ch, ZE_VERSIONINFO* out);

// A list block: room for the record pointers and the records of count
// rounded up to an even number, the pointers first.
template <class Record> size_t listBytes(LONG count) {
    const size_t even = static_cast<size_t>(count) + (static_cast<size_t>(count) & 1u);
    return even * (sizeof(Record*) + sizeof(Record));
}
template <class Record> Record* listRecords(void* block, LONG count) {
    const size_t even = static_cast<size_t>(count) + (static_cast<size_t>(count) & 1u);
    return reinterpret_cast<Record*>(static_cast<unsigned char*>(block) + even * sizeof(Record*));
}

// The most records a list takes from the server (a larger count is refused
// before anything is allocated for it).
enum : LONG { kMaxListRecords = 1 << 20 };

// The n records (n > 0) of a list the server answers, read into one list
// block whose pointers go to *list on 0: init readies each record, read
// reads the n of them (its code, and how many came into *got), drop frees
// what the records that came hold when fewer came than the count, finish
// completes each record. A count past kMaxListRecords is refused before
// anything is allocated for it (it comes from the peer). A failed read
// frees the block: ZE_OUT_OF_CLMEM when memory ran short (the channel then
// marked out of step where nomem_breaks says the records left unread stay
// on it), else ZE_NET_FAILURE.
template <class Record, class Init, class Read, class Drop, class Finish>
int readListBlock(ZES_CHANNEL* ch, LONG n, Record*** list, bool nomem_breaks, Init init, Read read,
                  Drop drop, Finish finish) {
    if (n > kMaxListRecords)
        return ZE_NET_FAILURE;
    const size_t bytes = listBytes<Record>(n);
    void* block = ZES_buffer_alloc(bytes);
    if (block == nullptr) {
        // The records stay unread: the channel is out of step and
        // carries nothing more.
        CH_mark_broken(ch);
        return ZE_OUT_OF_CLMEM;
    }
    auto** pointers = static_cast<Record**>(block);
    Record* records = listRecords<Record>(block, n);
    for (LONG i = 0; i < n; ++i) {
        init(&records[i]);
        pointers[i] = &records[i];
    }
    LONG got = 0;
    int rc = read(records, &got);
    if (rc == 0 && got != n) {
        drop(records, got);
        rc = ZE_NET_FAILURE;
    }
    if (rc != 0) {
        ZES_buffer_free(block, bytes);
        if (rc != ZE_INTERNAL_NOMEM)
            return ZE_NET_FAILURE;
        if (nomem_breaks)
            CH_mark_broken(ch);
        return ZE_OUT_OF_CLMEM;
    }
    for (LONG i = 0; i < n; ++i)
        finish(records[i]);
    *list = pointers;
    return 0;
}

// A text of a request: 0, or the code given for one longer than 96 units.
int nameFits(const WCHAR* name, int too_long);

// A narrow where clause (null for none) widened through the connection's
// code page into *wide (free it with ZES_free): 0 or the conversion's code.
int widenWhere(ZE_CONNECTION r, const CHAR* where_clause, WCHAR** wide);

// The narrow form of a list call: the connection checked, the where clause
// widened for the wide form (call) and freed after it.
template <class Call> int withWideWhere(ZE_CONNECTION r, const CHAR* where_clause, Call call) {
    int rc = ZES_connection_okA(r);
    if (rc != 0)
        return rc;
    WCHAR* wide = nullptr;
    if ((rc = widenWhere(r, where_clause, &wide)) != 0)
        return rc;
    rc = call(wide);
    ZES_free(wide);
    return rc;
}

} // namespace clversion
