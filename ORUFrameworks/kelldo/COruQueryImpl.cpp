/*
 * Copies the query through its constructor, then adds the search order separately.
 */
#include "COruQueryImpl.h"

IOruObject* COruQueryImpl::clone() const {
    COruQueryImpl* copy = new COruQueryImpl(m_subFields, m_whereClause, m_orderBy);
    if (copy)
        copy->setSearchOrder(m_nSearchOrder);
    return static_cast<IOruQuery*>(copy);
}
