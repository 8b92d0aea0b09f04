// What the state-tree maintenance files share: the automatic locks of one
// operation, the tables modified in a set of states, the messages of a
// failed call and the current user's standing.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "svr_info.h"
#include "zeldb.h"
#include "zelrecdefs.h"

struct ZES_BITMAP;
struct ZE_REGINFO;

namespace svmaint {

enum : LONG {
    kLockConflict = -49,
    kScanEnd = -4,
    kNotImplemented = -83,
    kAutoShared = 4,
    kAutoExclusive = 5,
    kRightSelect = 2,
    kRightUpdate = 4,
    kRightInsert = 8,
    kRightDelete = 16,
    kFlagMultiversion = 8,
    kFlagBaseSave = 0x10000,
};

// The layer's extended error into the connection's error record; rc back.
int xerr(srvr_info* handle, int rc);
// The read-only status, or 0.
int refuseReadOnly(srvr_info* handle);
// The DBMS line after a failed call, when the error record holds one.
void dbmsLine(srvr_info* handle);
// The owner-qualified name of a registration's table.
void tableName(srvr_info* handle, const ZE_REGINFO& reg, WCHAR* name);

// The automatic locks an operation holds, given back (newest first) on
// every way out.
struct AutoLocks {
    srvr_info* handle;
    std::vector<int64_t> held;
    explicit AutoLocks(srvr_info* h) : handle(h) {}
    AutoLocks(const AutoLocks&) = delete;
    AutoLocks& operator=(const AutoLocks&) = delete;
    // The lock's own code on a failure (-49 on a conflict).
    int take(int64_t id, int type);
    void release(int64_t id);
    void releaseAll();
    bool holds(int64_t id) const;
    ~AutoLocks() { releaseAll(); }
};

// A record's lineage list, freed with the guard.
struct OwnedLineage {
    ZE_STATEINFO* state;
    ~OwnedLineage() {
        std::free(state->lineage);
        state->lineage = nullptr;
    }
};

// A text freed with std::free.
struct Text {
    WCHAR* p = nullptr;
    ~Text() { std::free(p); }
};

// The ids of a state's lineage list, root first (none for no list or one
// that does not decode).
std::vector<int64_t> lineageIds(const ZE_STATEINFO& state);

// A subquery whose text is freed with it.
struct Subquery {
    _DB_ListSubquery q{};
    explicit Subquery(char tag) {
        q.bind_suffix = tag;
        q.use_binds = 1;
    }
    Subquery(const Subquery&) = delete;
    Subquery& operator=(const Subquery&) = delete;
    ~Subquery() { std::free(q.sql); }
    // The text itself, without binds: 0, or ZE_OUT_OF_SVMEM.
    int literal(const WCHAR* text);
};

// The current user (upper part of the record) and whether it administers
// the instance.
struct CurrentUser {
    WCHAR name[40] = {0};
    bool admin = false;
    int rc = 0;
    explicit CurrentUser(srvr_info* handle);
    bool owns(const ZE_STATEINFO& state) const;
};

// A bit set as large as the instance's registrations, or null.
ZES_BITMAP* newTableSet(srvr_info* handle);
// The registrations of the set's bits, each with the user's privileges
// (those unregistered since are passed over).
int tablesOfSet(srvr_info* handle, ZES_BITMAP* set, std::vector<ZE_REGINFO>* tables);
// The ids of the text list "a,b,c" form.
int listText(srvr_info* handle, const std::vector<int64_t>& ids, WCHAR** text);

} // namespace svmaint
