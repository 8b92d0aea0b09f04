// Internal to the server-state code (dbs_pinfo, dbs_lock, dbs_state_purge):
// the call blocks of the engine packages and their result convention.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>

#include "dbconn.h"
#include "dboci.h"

namespace dbsstate {

// Engine codes of this group that the base library does not name.
enum { kOutOfContext = -14, kNoLocks = -48, kLockConflict = -49 };

// An 8-bit ASCII text widened.
inline std::u16string W(const char* s) {
    std::u16string out;
    while (s != nullptr && *s != 0)
        out.push_back(static_cast<char16_t>(static_cast<unsigned char>(*s++)));
    return out;
}
inline std::u16string W(const WCHAR* s) {
    return s != nullptr ? std::u16string(s) : std::u16string();
}

// The text with every "%U" replaced by the instance owner.
std::u16string withOwner(_DB_ConnectionRecord* conn, const char* text);

// The out values every package block binds.
struct PackageResult {
    int32_t sql_code;
    WCHAR error[512];
    int16_t error_ind;
    uint16_t error_len;
};

// A prepared block's statement, freed when it goes out of scope.
struct Stmt {
    DB_SDA_DEF sda;
    bool live = false;
    explicit Stmt(_DB_ConnectionRecord* conn) {
        std::memset(&sda, 0, sizeof sda);
        db_sda_init(conn, &sda);
        live = true;
    }
    ~Stmt() {
        if (live)
            db_sda_free(&sda);
    }
    Stmt(const Stmt&) = delete;
    Stmt& operator=(const Stmt&) = delete;
};

// Prepares a block (binds wanted: binds + 2) and binds ":sql_code" and
// ":error_string" to result: 0 or the prepare's or bind's code (the DBMS
// error recorded for a bind).
int prepareBlock(Stmt& st, const std::u16string& text, int binds, PackageResult* result);

// Executes a prepared block once and applies the package convention: 0,
// the engine code of an application error (-20999 < c < -20000 gives
// c + 20000), -51 for another code, each with message 1 and the returned
// text as message 2 of the connection's extended error; -51 with the DBMS
// error recorded when the statement itself fails.
int executeBlock(Stmt& st, PackageResult* result, const std::u16string& message);

// The same on a statement area; *statement_failed (when given) tells
// whether the statement itself failed.
int executeBlockSda(DB_SDA_DEF* sda, PackageResult* result, const std::u16string& message,
                    bool* statement_failed);

// A value of a kept block, copied at every call into the slot's own buffer
// (which the statement binds once, when it is prepared); an in-out value
// is copied back to `out` after the block ran.
enum { kKeptValues = 8, kKeptValueBytes = 336 };
struct KeptValue {
    const char* name;
    const void* value;
    int32_t size; // at most kKeptValueBytes
    uint16_t type;
    void* out = nullptr;
};

// Runs a package block that stays prepared in the connection's fixed
// statement slot `slot` (DB_FixedCursor): prepared with its buffer at the
// first call ("%U" of text replaced by the instance owner), later calls copy
// the values in and execute. The cursor budget may close the slot after a
// use; a statement that fails closes it, and the next call prepares it
// again. Results as executeBlock; -12 when the buffer cannot be had.
int runKeptBlock(_DB_ConnectionRecord* conn, int slot, const char* text,
                 const std::u16string& message, const KeptValue* values, int count);

// Makes a statement kept in the connection's slot `slot` ready for a use:
// its buffer of `bytes` (allocated zeroed once) into *buffer_out and, when
// the slot is not prepared, the statement prepared with room for `binds`
// and `defines` and set up by setup(sda, buffer, context) (its defines and
// binds into the buffer). 0, -12, the prepare's code, or -51 with the DBMS
// error recorded (the slot closed again).
int keptStatement(_DB_ConnectionRecord* conn, int slot, const std::u16string& sql, size_t bytes,
                  int binds, int defines,
                  int (*setup)(DB_SDA_DEF* sda, void* buffer, const void* context),
                  const void* context, void** buffer_out);
// The end of a kept statement's use: a statement that failed closes the
// slot (the next use prepares it again); otherwise the cursor budget may
// close it.
void keptStatementDone(_DB_ConnectionRecord* conn, int slot, bool failed);

// The package convention alone (sql_code non-zero).
int packageFailure(_DB_ConnectionRecord* conn, const PackageResult& result,
                   const std::u16string& message);

} // namespace dbsstate
