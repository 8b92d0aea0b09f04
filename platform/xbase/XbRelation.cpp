/*
 * Walks a master table and its slaves as one stream of rows, the current row being simply the
 * current record of each table. settle() drives the walk: positionFrom() puts the slaves on their
 * matches, nextCombination() steps through further matches, passes() tests the query, and
 * nextMaster() moves on once a record is used up. A read error stays in m_error and stops the walk
 * until top() or go() clears it.
 */
#include "XbRelation.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace xb {

namespace {
// Stands for "no match", so nextCombination() can ask a slave's match count without a null test.
const std::vector<uint32_t> kNoMatches;
// From this many records on, a walk that an index would send to more than
// half of them reads every record in order instead.
constexpr uint32_t kMinRecordsForOrder = 1000;

std::string numberKey(double v) {
    if (v == 0.0)
        v = 0.0; // one key for -0 and +0
    char buf[64];
    // Fifteen significant digits hide binary rounding: 0.1 + 0.2 and 0.3 both give "0.3". Numbers
    // that differ only beyond that match each other too.
    std::snprintf(buf, sizeof buf, "%.15g", v);
    return buf;
}
} // namespace

XbRelation::XbRelation(XbTable* master) {
    m_tables.push_back(master);
}

XbRelation::~XbRelation() = default;

std::string XbRelation::keyOf(const XbValue& v) {
    switch (v.type) {
    case XB_NUM:
        return numberKey(v.num);
    case XB_LOG:
        return v.log ? "T" : "F";
    default: {
        size_t n = v.str.size();
        // Trailing blanks do not count: "AB  " gives "AB", and a text of blanks gives the empty
        // key.
        while (n > 0 && v.str[n - 1] == ' ')
            --n;
        return v.str.substr(0, n);
    }
    }
}

// The slave's side of a match: a value must give the same string here as in keyOf(), or
// positionFrom() does not find it.
std::string XbRelation::fieldKey(const XbTable& t, int field) const {
    const XbField& f = t.fields()[field];
    if (f.type == 'N' || f.type == 'F')
        return numberKey(t.fieldNumber(field));
    if (f.type == 'L') {
        const char c = f.length > 0 ? *t.fieldData(field) : ' ';
        return (c == 'T' || c == 't' || c == 'Y' || c == 'y') ? "T" : "F";
    }
    return t.fieldString(field);
}

int XbRelation::addSlave(XbTable* parent, XbTable* slave, const std::string& parentKeyExpr,
                         const std::string& slaveField, XbRelationType type, std::string* error) {
    int parentIndex = -1;
    for (size_t i = 0; i < m_tables.size(); ++i) {
        if (m_tables[i] == parent)
            parentIndex = static_cast<int>(i);
        if (m_tables[i] == slave) {
            if (error)
                *error = "table already in the relation";
            return XB_ERR_ARGS;
        }
    }
    if (parentIndex < 0 || !slave || !slave->isOpen()) {
        if (error)
            *error = "unknown parent table";
        return XB_ERR_ARGS;
    }
    int field = slave->fieldIndex(slaveField);
    if (field < 0) {
        if (error)
            *error = "unknown key field " + slaveField;
        return XB_ERR_ARGS;
    }
    // The key is read from the parent: bare names are the parent's fields.
    std::vector<XbTable*> scope;
    scope.push_back(parent);
    for (XbTable* t : m_tables)
        if (t != parent)
            scope.push_back(t);
    std::unique_ptr<XbExpr> key = XbExpr::parse(parentKeyExpr, scope, error);
    if (!key)
        return XB_ERR_ARGS;
    // Both lists grow together and only after every check has passed, so a refused slave leaves
    // the relation as it was.
    auto s = std::make_unique<Slave>();
    s->table = slave;
    s->parent = parentIndex;
    s->key = std::move(key);
    s->field = field;
    s->type = type;
    m_slaves.push_back(std::move(s));
    m_tables.push_back(slave);
    return XB_OK;
}

void XbRelation::setKeyLookup(XbKeyLookup* lookup) {
    m_lookup = lookup;
    m_candidatesReady = false;
    m_hasCandidates = false;
    m_candidates.clear();
}

// The old candidates are dropped first. If the new text is refused, the old query stays in force
// and the next top() works its candidates out again.
int XbRelation::setQuery(const std::string& expr, std::string* error) {
    m_candidatesReady = false;
    m_hasCandidates = false;
    m_candidates.clear();
    if (expr.empty()) {
        m_query.reset();
        return XB_OK;
    }
    std::unique_ptr<XbExpr> q = XbExpr::parse(expr, m_tables, error);
    if (!q)
        return XB_ERR_ARGS;
    if (q->type() != XB_LOG) {
        if (error)
            *error = "the query is not a logical expression";
        return XB_ERR_ARGS;
    }
    m_query = std::move(q);
    return XB_OK;
}

// Walks the whole slave table, which moves its current record. Each key lists its records in walk
// order, so the first one read is the exact match.
bool XbRelation::buildIndex(Slave& s) {
    XbTable& t = *s.table;
    s.index.clear();
    for (int rc = t.top(); rc == XB_OK; rc = t.skip())
        s.index[fieldKey(t, s.field)].push_back(t.recno());
    // The loop also stops on a read error; the index counts as built only when the end was
    // reached.
    if (!t.eof()) {
        m_error = XB_ERR_OPEN;
        return false;
    }
    s.indexed = true;
    return true;
}

// Positions slaves k.. from their parents' current records. False when a
// slave has no match and unmatched rows are skipped; the slaves from the
// failing one on are then left without matches.
bool XbRelation::positionFrom(size_t k) {
    for (size_t i = k; i < m_slaves.size(); ++i) {
        Slave& s = *m_slaves[i];
        if (!s.indexed && !buildIndex(s))
            return false;
        const XbTable* parent = m_tables[s.parent];
        s.pos = 0;
        s.matches = &kNoMatches;
        // A blanked parent matches nothing. Its key is not evaluated, since an empty key could
        // find slave records whose field is empty.
        if (!parent->isBlank()) {
            XbValue v;
            s.key->evaluate(v);
            auto it = s.index.find(keyOf(v));
            if (it != s.index.end())
                s.matches = &it->second;
        }
        if (s.matches->empty()) {
            if (m_skipUnmatched) {
                // Matches left from an earlier row would let nextCombination() step these slaves
                // although their row was given up.
                for (size_t j = i + 1; j < m_slaves.size(); ++j) {
                    m_slaves[j]->matches = &kNoMatches;
                    m_slaves[j]->pos = 0;
                }
                return false;
            }
            s.table->blank();
            continue;
        }
        int rc = s.table->go((*s.matches)[0]);
        if (rc != XB_OK) {
            m_error = rc;
            return false;
        }
    }
    return true;
}

// Counts like an odometer: the last scan slave with a match left moves on, and the slaves after it
// start again at their first. Two independent scan slaves with 2 and 3 matches give 6 rows, the
// second changing fastest.
bool XbRelation::nextCombination() {
    for (;;) {
        int i = static_cast<int>(m_slaves.size()) - 1;
        for (; i >= 0; --i) {
            const Slave& s = *m_slaves[i];
            if (s.type == XB_RELATE_SCAN && s.pos + 1 < s.matches->size())
                break;
        }
        if (i < 0 || m_error != XB_OK)
            return false;
        Slave& s = *m_slaves[i];
        ++s.pos;
        int rc = s.table->go((*s.matches)[s.pos]);
        if (rc != XB_OK) {
            m_error = rc;
            return false;
        }
        if (positionFrom(static_cast<size_t>(i) + 1))
            return true;
    }
}

bool XbRelation::passes() const {
    return !m_query || m_query->isTrue();
}

// `fresh` means the master has just moved and its slaves need positioning; otherwise the walk goes
// on after the current combination.
int XbRelation::settle(bool fresh) {
    XbTable* master = m_tables[0];
    for (;;) {
        if (m_error != XB_OK)
            return m_error;
        if (master->eof() || master->recno() == 0) {
            m_eof = true;
            return XB_EOF;
        }
        bool row = fresh ? positionFrom(0) : false;
        // An earlier scan slave may have another match under which the failing slave finds one.
        if (!row && m_error == XB_OK)
            row = nextCombination();
        if (m_error != XB_OK)
            return m_error;
        if (row && passes()) {
            m_eof = false;
            return XB_OK;
        }
        if (row) {
            fresh = false; // try the next combination of this master record
            continue;
        }
        int rc = nextMaster();
        if (rc < 0) {
            m_error = rc;
            return rc;
        }
        fresh = true;
    }
}

int XbRelation::top() {
    m_error = XB_OK;
    for (auto& s : m_slaves) {
        s->matches = &kNoMatches;
        s->pos = 0;
    }
    int rc = firstMaster();
    if (rc < 0) {
        m_error = rc;
        return rc;
    }
    return settle(true);
}

// The first master record of a walk: the first record, or the first one the
// key lookup names for the query.
int XbRelation::firstMaster() {
    if (!m_candidatesReady) {
        m_candidatesReady = true;
        m_hasCandidates = m_query && m_lookup && m_query->candidates(*m_lookup, m_candidates);
        // Most records of a larger table are read faster in order.
        const uint32_t count = m_tables[0]->recordCount();
        // Of 1000 records, 500 candidates are still visited singly, while 501 cause a walk of the
        // whole table.
        if (m_hasCandidates && count >= kMinRecordsForOrder && m_candidates.size() > count / 2)
            m_hasCandidates = false;
        if (!m_hasCandidates)
            m_candidates.clear();
    }
    if (!m_hasCandidates)
        return m_tables[0]->top();
    // An empty candidate list is an answer too: nextMaster() then goes straight to the end.
    m_nextCandidate = 0;
    return nextMaster();
}

int XbRelation::nextMaster() {
    XbTable* master = m_tables[0];
    if (!m_hasCandidates)
        return master->skip();
    // Candidates are ascending: one past the (possibly limited) record
    // count ends the walk.
    if (m_nextCandidate >= m_candidates.size()) {
        master->gotoEnd();
        return XB_EOF;
    }
    return master->go(m_candidates[m_nextCandidate++]);
}

int XbRelation::skip() {
    // m_eof starts out true, so a skip() before any top() or go() gives XB_EOF.
    if (m_eof)
        return XB_EOF;
    return settle(false);
}

int XbRelation::go(uint32_t recno) {
    m_error = XB_OK;
    for (auto& s : m_slaves) {
        s->matches = &kNoMatches;
        s->pos = 0;
    }
    int rc = m_tables[0]->go(recno);
    // With candidates 3, 7 and 12, go(7) leads on to 12 and go(5) to 7.
    if (m_hasCandidates) // a later skip() goes on after this record
        m_nextCandidate =
            static_cast<size_t>(std::upper_bound(m_candidates.begin(), m_candidates.end(), recno) -
                                m_candidates.begin());
    if (rc != XB_OK) {
        m_eof = true;
        if (rc < 0)
            m_error = rc;
        return rc;
    }
    const bool skipUnmatched = m_skipUnmatched;
    // With skipping off, an unmatched slave is blanked and those after it are still positioned.
    // positionFrom() then fails only with m_error set, so its result is not needed.
    m_skipUnmatched = false;
    positionFrom(0);
    m_skipUnmatched = skipUnmatched;
    m_eof = m_error != XB_OK;
    return m_error;
}

} // namespace xb
