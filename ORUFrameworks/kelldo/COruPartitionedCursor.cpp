/*
 * Chains the cursors of several feature classes into one, opening each only when the one before it
 * has run out. Both hasMore and next go through advance, so asking for more rows may already start
 * a search. A failed search clears m_nValid, which stops advance until reset is called.
 */
#include "COruPartitionedCursor.h"

#include <unicode/fmtable.h>

#include "IOruFeatureClass.h"
#include "IOruQuery.h"
#include "IOruRow.h"
#include "kellutil.h"

COruPartitionedCursor::COruPartitionedCursor(const std::vector<IOruFeatureClass*>& classes,
                                             IOruQuery* query)
    : m_classes(classes), m_pQuery(query) {
    for (IOruFeatureClass* c : m_classes)
        c->addRef();
    if (m_pQuery)
        m_pQuery->addRef();
}

COruPartitionedCursor::~COruPartitionedCursor() {
    oruRelease(m_pCurrent);
    for (IOruFeatureClass* c : m_classes)
        c->release();
    oruRelease(m_pQuery);
}

bool COruPartitionedCursor::advance() {
    // A current cursor that still has rows ends the loop at once, so repeated hasMore calls skip
    // nothing. An answer other than 1 counts as the end of that class.
    while (m_nValid && (!m_pCurrent || m_pCurrent->hasMore() != 1)) {
        oruRelease(m_pCurrent);
        if (m_nNext >= m_classes.size())
            return false;
        IOruFeatureClass* c = m_classes[m_nNext++];
        m_pCurrent = c->search(m_pQuery);
        if (!m_pCurrent || !m_pCurrent->isValid()) {
            m_nValid = 0;
            if (m_pCurrent)
                m_pCurrent->getError(m_error);
            // The class's own error text is preferred; a message naming the class, or the bare
            // message key, stands in when there is none.
            if (m_error.isEmpty()) {
                Formattable name(c->getName());
                if (!getMsg(m_error, "kelldo", "msgPARTITIONSEARCH", &name))
                    m_error = COruUString("msgPARTITIONSEARCH");
            }
            oruRelease(m_pCurrent);
            return false;
        }
    }
    return m_nValid && m_pCurrent;
}

int COruPartitionedCursor::hasMore() {
    return advance() ? 1 : 0;
}

IOruRow* COruPartitionedCursor::next() {
    while (advance()) {
        if (IOruRow* row = m_pCurrent->next())
            return row;
        // A cursor that claims more and yields nothing is finished.
        oruRelease(m_pCurrent);
    }
    return nullptr;
}

// Drops a half-read cursor and clears a failure, so the next call searches again from the first
// class.
void COruPartitionedCursor::reset() {
    oruRelease(m_pCurrent);
    m_nNext = 0;
    m_nValid = 1;
    m_error.remove();
}

void COruPartitionedCursor::getCodePage(COruUString& codePage) {
    // The code page is that of the class being read, so it is empty before the first row is asked
    // for.
    if (m_pCurrent) {
        m_pCurrent->getCodePage(codePage);
        return;
    }
    codePage.remove();
}
