#pragma once

// PgStmtCache: the statements a PostgreSQL session keeps prepared on its
// server, by translated text and parameter types, with the description of
// their result. A statement of the layer that is prepared again with a text
// the session has prepared before (after its statement was freed, or
// prepared with another text in between) takes the server's statement as it
// is: no parse, no describe and no deallocation on the server for it.
//
// Bounded: past its capacity the least recently used statements that no
// statement handle holds are given up (their server names wait in the list
// of names to deallocate, which the session sends). The session's data
// definition forgets them all (a held one is given up when its last handle
// lets go), and so does a result whose type changed under a kept statement.
// A statement is added only once the server has prepared it: a text that
// failed to prepare is never kept. One session's, on its thread.

#include <cstddef>
#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "OraStmtCore.h"

namespace oradrv {

// A column of a result as the server gives it: origin table and number,
// type, modifier and name.
struct PgColumnSig {
    uint32_t table = 0;
    int column = 0;
    uint32_t type = 0;
    int mod = 0;
    std::string name;
};

// The description of a statement's result, with the columns as the server
// gave them when it was made (a result with the same columns takes it).
struct PgDescribed {
    unsigned ddl = 0; // the session's data definition count when described
    std::vector<PgColumnSig> sig;
    std::vector<ColumnDesc> cols;
    std::vector<ColKind> kinds;
    std::vector<uint32_t> originTable;
    std::vector<int16_t> originColumn;
    // Every column's type has a binary form the driver reads: the rows are
    // asked for in binary.
    bool binary = false;
    // Set anew (from one count of the process) at each description, so
    // that a copy of one tells which it was copied from.
    uint64_t serial = 0;
};

// One statement prepared on the server.
struct PgServerStmt {
    std::string name; // the server's name of it
    std::string text; // as prepared (translated)
    // The parameter types it is found by: those it was prepared with, but 0
    // for a placeholder bound only to NULLs.
    std::vector<uint32_t> types;
    // Empty, or (for a text the server could not type with its NULLs
    // untyped) the types its NULL-only placeholders were prepared with, 0
    // for the others.
    std::vector<uint32_t> nullTypes;
    PgDescribed described;
    // How many of its last runs in a row returned many rows (a query's): a
    // query that did so twice is planned for its values at its next run
    // (see PgStmt::execute).
    unsigned largeRuns = 0;
    // The text with the values of its last such run written in (see
    // PgStmt::runOnce): the same values again run a statement of that text.
    std::string lastValues;
    bool noByValues = false; // the server refused such a text once: not tried again
    bool given_up = false;   // no longer in the cache: deallocated when its last handle lets go
};

class PgStmtCache {
  public:
    explicit PgStmtCache(size_t capacity) : capacity_(capacity) {}

    // The kept statement of text and types (and NULLs' types, see
    // PgServerStmt) (now the most recently used), or null.
    std::shared_ptr<PgServerStmt> find(const std::string& text, const std::vector<uint32_t>& types,
                                       const std::vector<uint32_t>& nullTypes = {});
    // A statement the server has just prepared, held by the caller.
    void add(const std::shared_ptr<PgServerStmt>& stmt);
    // A handle lets go of its statement (reset on return).
    void release(std::shared_ptr<PgServerStmt>& stmt);
    // A kept statement that can serve no more (its result type changed).
    void giveUp(const std::shared_ptr<PgServerStmt>& stmt);
    // Every statement given up (the session ran data definition).
    void giveUpAll();
    // The connection is gone, and every statement with it: nothing to deallocate.
    void forget();

    // The server names to deallocate, emptied.
    std::vector<std::string> takeUnwanted();
    size_t size() const { return map_.size(); }
    size_t capacity() const { return capacity_; }

  private:
    using Lru = std::list<std::shared_ptr<PgServerStmt>>;
    static std::string keyOf(const std::string& text, const std::vector<uint32_t>& types,
                             const std::vector<uint32_t>& nullTypes);
    void remove(Lru::iterator it);
    // Gives up idle statements, least recently used first, while past capacity.
    void trim();

    size_t capacity_;
    Lru lru_; // most recently used first
    std::unordered_map<std::string, Lru::iterator> map_;
    std::vector<std::string> unwanted_;
};

} // namespace oradrv
