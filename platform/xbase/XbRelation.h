#pragma once

// Relations between tables: a master table and slave tables related to it
// (or to another slave) by a key. For each master record a slave is
// positioned on its matching record (exact) or walks all its matching records
// (scan, one row per match). Matches are found through an in-memory index of
// the slave's key field, built on first use; nothing is written to disk.

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "XbExpr.h"
#include "XbTable.h"

namespace xb {

enum XbRelationType { XB_RELATE_EXACT = 0, XB_RELATE_SCAN = 1 };

class XbRelation {
  public:
    explicit XbRelation(XbTable* master);
    ~XbRelation();
    XbRelation(const XbRelation&) = delete;
    XbRelation& operator=(const XbRelation&) = delete;

    XbTable* master() const { return m_tables[0]; }
    // Tables in relation order: the master first, then every slave in the
    // order it was added (a slave always after its parent).
    const std::vector<XbTable*>& tables() const { return m_tables; }

    // Relates `slave` to `parent` (the master or an added slave). The key of
    // a parent record is `parentKeyExpr` (an expression on the tables added so
    // far); it matches slave records whose field `slaveField` holds the same
    // value. XB_OK, or XB_ERR_ARGS with `error` set.
    int addSlave(XbTable* parent, XbTable* slave, const std::string& parentKeyExpr,
                 const std::string& slaveField, XbRelationType type, std::string* error = nullptr);

    // Master records whose slaves lack a match are skipped (default: the
    // slave is blanked and the row kept).
    void setSkipUnmatched(bool skip) { m_skipUnmatched = skip; }

    // An optional filter on the related rows (null clears it).
    int setQuery(const std::string& expr, std::string* error = nullptr);

    // Finds master records by their fields (an index of the master table;
    // null: none). Comparisons of master fields with constants in the query
    // are answered by it, and top and skip then visit only the master records
    // it names, in record order (a table of 1000 records or more is walked
    // whole when they are more than half of it); every row is still tested
    // with the whole query, so the rows are the same as without. Not owned.
    void setKeyLookup(XbKeyLookup* lookup);
    // True when the last top() walked the records named by the lookup.
    bool usedKeyLookup() const { return m_hasCandidates; }

    // XB_OK on a row, XB_EOF after the last, or a read error.
    int top();
    int skip();
    // Positions the master on record `recno` and every slave on its first
    // match (blanked when there is none), without the query and without
    // skipping: for reading one known record with its related values. The
    // master's result (XB_OK, XB_EOF, an error).
    int go(uint32_t recno);
    bool eof() const { return m_eof; }
    int error() const { return m_error; }

  private:
    struct Slave {
        XbTable* table;
        int parent; // index into m_tables
        std::unique_ptr<XbExpr> key;
        int field;
        XbRelationType type;
        bool indexed = false;
        std::unordered_map<std::string, std::vector<uint32_t>> index;
        const std::vector<uint32_t>* matches = nullptr;
        size_t pos = 0;
    };

    bool buildIndex(Slave& s);
    bool positionFrom(size_t k);
    bool nextCombination();
    bool passes() const;
    int settle(bool fresh);
    int firstMaster();
    int nextMaster();
    static std::string keyOf(const XbValue& v);
    std::string fieldKey(const XbTable& t, int field) const;

    std::vector<XbTable*> m_tables;
    std::vector<std::unique_ptr<Slave>> m_slaves; // m_slaves[i] is m_tables[i + 1]
    std::unique_ptr<XbExpr> m_query;
    XbKeyLookup* m_lookup = nullptr;
    bool m_candidatesReady = false;
    bool m_hasCandidates = false;
    std::vector<uint32_t> m_candidates; // master records that may pass
    size_t m_nextCandidate = 0;
    bool m_skipUnmatched = false;
    bool m_eof = true;
    int m_error = XB_OK;
};

} // namespace xb
