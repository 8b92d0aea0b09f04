/*
 * Clones a query through its constructor, then copies the search order, which the constructor does
 * not take.
 */
#include "COruGCQueryImpl.h"

IOruObject* COruGCQueryImpl::clone() const {
    COruGCQueryImpl* copy =
        new COruGCQueryImpl(m_subFields, m_whereClause, m_indexExpression, m_orderBy);
    if (copy)
        copy->setSearchOrder(m_nSearchOrder);
    return static_cast<IOruQuery*>(copy);
}
