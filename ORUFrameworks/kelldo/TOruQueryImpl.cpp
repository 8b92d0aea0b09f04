/*
 * Holds the state of a query and combines two queries into one. Combining has two phases: the
 * other query's clauses are tested with the helpers of querymerge.h, and only then are this
 * query's strings changed. A refusal logs the clause and returns before the first assignment,
 * which keeps the query unchanged. The two coordinate systems are counted references that the
 * query owns from construction until they are replaced or the destructor releases them.
 */
#include "TOruQueryImpl.h"

#include <unicode/fmtable.h>

#include "IOruCoordSys.h"
#include "IOruSpatialQuery.h"
#include "coordsysfactory.h"
#include "kellutil.h"
#include "querymerge.h"

namespace {

const UChar kSemicolon = u';';

// The message names the refused clause, shortened for the log.
void reportRefused(const COruUString& clause) {
    // A clause of 200 characters is shown whole; one of 201 shows its first 200 and then "...".
    // The UnicodeString constructor pins the length to what the clause holds, so a short clause
    // needs no case of its own.
    const int32_t kShown = 200;
    icu::UnicodeString shown(clause, 0, kShown);
    if (clause.length() > kShown)
        shown.append(icu::UnicodeString(u"..."));
    Formattable arg(shown);
    printMsg(ORU_LEVEL_ERROR, "kelldo", "msgBADWHERECLAUSE", &arg);
}

// Every ";"-separated condition of a join expression is balanced.
bool joinExpressionIsBalanced(const COruUString& expression) {
    const int32_t n = expression.length();
    int32_t start = 0;
    // With "<=" an empty last piece is tested too: "A=B;" gives "A=B" and then "", which passes.
    // The last piece moves start to n + 1, which ends the loop.
    while (start <= n) {
        int32_t end = expression.indexOf(kSemicolon, start);
        if (end < 0)
            end = n;
        COruUString piece(expression.getBuffer() + start, end - start);
        if (!isBalancedWhereClause(piece)) {
            reportRefused(piece);
            return false;
        }
        start = end + 1;
    }
    return true;
}

} // namespace

// The factory is asked twice so that each member owns its own reference. Both pointers are null
// when no factory is set, so callers of the two getters must expect null.
template <class Base, long... Ids>
TOruQueryImpl<Base, Ids...>::TOruQueryImpl(const COruUString& subFields,
                                           const COruUString& whereClause,
                                           const COruUString& orderBy)
    : m_subFields(subFields), m_whereClause(whereClause), m_orderBy(orderBy),
      m_pFilterCoordSys(createDefaultCoordSys()), m_pFeatureCoordSys(createDefaultCoordSys()) {}

template <class Base, long... Ids> TOruQueryImpl<Base, Ids...>::~TOruQueryImpl() {
    oruRelease(m_pFilterCoordSys);
    oruRelease(m_pFeatureCoordSys);
}

template <class Base, long... Ids>
void TOruQueryImpl<Base, Ids...>::setAccuracyPoint(const COruPt& point) {
    m_accuracyPoint = point;
    m_nAccuracyPointSet = 1;
}

template <class Base, long... Ids>
int TOruQueryImpl<Base, Ids...>::getAccuracyPoint(COruPt& point) const {
    // The caller's point is left untouched when none was set, so the return value has to be tested
    // before the point is used.
    if (m_nAccuracyPointSet)
        point = m_accuracyPoint;
    return m_nAccuracyPointSet ? 1 : 0;
}

template <class Base, long... Ids>
void TOruQueryImpl<Base, Ids...>::replaceCoordSys(IOruCoordSys*& held, IOruCoordSys* coordSys) {
    // Null leaves the held system in place, so the setters cannot clear it. `held` is a reference
    // to the pointer, which lets both setters share this code for their own member.
    if (coordSys)
        oruReplace(held, coordSys);
}

template <class Base, long... Ids>
void TOruQueryImpl<Base, Ids...>::setFilterCoordSys(IOruCoordSys* coordSys) {
    replaceCoordSys(m_pFilterCoordSys, coordSys);
}

template <class Base, long... Ids>
IOruCoordSys* TOruQueryImpl<Base, Ids...>::getFilterCoordSys() const {
    // The added reference belongs to the caller, who must release it; the system then outlives a
    // later replacement in the query.
    if (m_pFilterCoordSys)
        m_pFilterCoordSys->addRef();
    return m_pFilterCoordSys;
}

template <class Base, long... Ids>
void TOruQueryImpl<Base, Ids...>::setFeatureCoordSys(IOruCoordSys* coordSys) {
    replaceCoordSys(m_pFeatureCoordSys, coordSys);
}

template <class Base, long... Ids>
IOruCoordSys* TOruQueryImpl<Base, Ids...>::getFeatureCoordSys() const {
    if (m_pFeatureCoordSys)
        m_pFeatureCoordSys->addRef();
    return m_pFeatureCoordSys;
}

template <class Base, long... Ids> int TOruQueryImpl<Base, Ids...>::merge(IOruQuery* other) {
    // Merging a query with itself would double its join tables and conditions, so it counts as
    // done. It also means the references taken below point into another object and do not change
    // while this one is edited.
    if (!other || other == this)
        return 1;
    const COruUString& otherWhere = other->getWhereClause();
    const bool otherHasWhere = !isBlankWhereClause(otherWhere);
    if (otherHasWhere) {
        if (!isBalancedWhereClause(otherWhere)) {
            reportRefused(otherWhere);
            return 0;
        }
        // This query's own clause matters only when both are put in parentheses. If it is blank,
        // the other's clause is taken alone.
        if (!isBlankWhereClause(m_whereClause) && !isBalancedWhereClause(m_whereClause)) {
            reportRefused(m_whereClause);
            return 0;
        }
    }
    const COruUString& otherJoin = other->getJoinExpression();
    // Last test before the first change. A new reason to refuse must be placed above this point,
    // or a refused merge would leave the query half changed.
    if (!otherJoin.isEmpty() && !joinExpressionIsBalanced(otherJoin))
        return 0;

    // The list can only narrow: "NAME AREA" merged with "area POP" leaves "AREA ".
    m_subFields = mergeSubfields(m_subFields, other->getSubFields());

    const COruUString& otherTables = other->getJoinTables();
    if (!otherTables.isEmpty()) {
        if (!m_joinTables.isEmpty())
            m_joinTables.append(u' ');
        m_joinTables.append(otherTables);
    }
    if (!otherJoin.isEmpty()) {
        if (!m_joinExpression.isEmpty())
            m_joinExpression.append(kSemicolon);
        m_joinExpression.append(otherJoin);
    }
    if (otherHasWhere) {
        if (isBlankWhereClause(m_whereClause)) {
            m_whereClause = otherWhere;
        } else {
            // The parentheses keep an OR inside its own side: "A=1 OR B=2" and "C=3" give "(A=1 OR
            // B=2) AND (C=3)". Without them AND would bind first, and rows with A=1 would pass
            // whatever C is.
            COruUString combined(u'(');
            combined.append(m_whereClause);
            combined.append(icu::UnicodeString(u") AND ("));
            combined.append(otherWhere);
            combined.append(u')');
            m_whereClause = combined;
        }
    }
    // Precedence differs here: this query's own sort order wins, while a nonzero search order of
    // the other query replaces this one's.
    if (m_orderBy.isEmpty())
        m_orderBy = other->getOrderBy();
    if (other->getSearchOrder() != 0)
        m_nSearchOrder = other->getSearchOrder();
    return 1;
}

// The member bodies are visible in this file only, and the header declares these instances extern.
// A further Base needs a line in both places, or its users fail to link.
template class TOruQueryImpl<IOruQuery, ORU_IID_QUERY>;
template class TOruQueryImpl<IOruSpatialQuery, ORU_IID_QUERY, ORU_IID_SPATIALQUERY>;
template class TOruQueryImpl<IOruGCQuery, ORU_IID_QUERY, ORU_IID_GCQUERY>;
