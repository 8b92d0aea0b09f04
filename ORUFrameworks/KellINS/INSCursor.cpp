/*
 * Runs one index search and keeps its results as a list of features to step through. setup does
 * all the engine work at once: it opens the definition's indexes, parses the query's expression,
 * turns the record numbers into features and closes the indexes again. next, hasMore and reset
 * then only move a position over that list.
 */
#include "INSCursor.h"

#include "COruString.h"
#include "COruUString.h"
#include "INSIndex.h"
#include "INSIndexDefinition.h"
#include "IOruFeature.h"
#include "IOruFeatureClass.h"
#include "IOruGCQuery.h"
#include "MTCHWrapper.h"
#include "OruMutex.h"

INSCursor::~INSCursor() {
    oruRelease(m_pWrapper);
}

void INSCursor::setup(IOruQuery* query, IOruFeatureClass* featureClass,
                      INSIndexDefinition& definition, double spellingSensitivity,
                      OruMutex& queryLock) {
    if (!query || !featureClass)
        return;
    // Taken before openAll and held until after closeAll, since searches of one service share the
    // definition's index handles.
    OruMutexLock lock(queryLock);
    // Read only: a search never creates or changes an index.
    if (!definition.openAll(0, 0)) {
        // openAll stops at the first index that fails and leaves the earlier ones open.
        definition.closeAll();
        return;
    }
    _mtchHandle* library = nullptr;
    _dbMasterHandle* master = nullptr;
    // The wrapper needs the very library and master index through which the definition opened its
    // indexes.
    definition.getHandles(library, master);
    oruRelease(m_pWrapper);
    m_pWrapper = new MTCHWrapper(library, master);
    INSIndex* first = definition.getIndex(0);
    TOruRef<IOruGCQuery> gc = oruQuery<IOruGCQuery>(query, ORU_IID_GCQUERY);
    // The expression is parsed against the first index's handle. A query that is no geocoding
    // query leaves the list empty.
    if (first && gc && m_pWrapper) {
        COruString expression(gc->getIndexExpression());
        if (m_pWrapper->dbParse(first->getHandle(), expression,
                                static_cast<float>(spellingSensitivity))) {
            if (_dbResultHandle* result = m_pWrapper->dbReturnQueryResult(first->getHandle())) {
                const COruUString& subfields = query->getSubFields();
                for (;;) {
                    int record = m_pWrapper->dbGetNextQueryResult(result);
                    // 0 ends the set; a set that stands for every record
                    // answers -1 on every call and gives no candidates.
                    if (record <= 0)
                        break;
                    TOruRef<IOruRow> row(
                        featureClass->getRecord(static_cast<unsigned long>(record), subfields));
                    // A record that can no longer be fetched is skipped and the search goes on.
                    if (!row)
                        continue;
                    TOruRef<IOruFeature> feature =
                        oruQuery<IOruFeature>(row.get(), ORU_IID_FEATURE);
                    if (feature)
                        m_candidates.add(feature.get());
                }
                // The result set is given back before the indexes it came from are closed.
                m_pWrapper->dbDeleteQueryResult(result);
            }
        }
    }
    definition.closeAll();
}

// The position is that of the last candidate given out, -1 at the start. With two candidates it
// goes to 0, then 1; a third call returns null and leaves it at 2, where further calls keep it.
IOruRow* INSCursor::next() {
    if (m_nPosition + 1 >= m_candidates.getLength()) {
        m_nPosition = m_candidates.getLength();
        return nullptr;
    }
    ++m_nPosition;
    // Every candidate is a feature (setup adds nothing else).
    return static_cast<IOruFeature*>(m_candidates.get(m_nPosition));
}

int INSCursor::hasMore() {
    // With two candidates, -1 and 0 answer 1, while 1 and 2 answer 0. An empty list gives 0 at
    // once, as -1 is not below -1.
    return m_nPosition < m_candidates.getLength() - 1 ? 1 : 0;
}

void INSCursor::getCodePage(COruUString& codePage) {
    codePage.remove();
}

void INSCursor::getError(COruUString& text) {
    text.remove();
}
