/*
 * Keeps one counted reference to the query, swapped by setQuery and released on destruction.
 */
#include "LayerDefPropertiesES.h"

#include "CVxlQuery.h"

LayerDefPropertiesES::~LayerDefPropertiesES() {
    oruRelease(m_query);
}

CVxlQuery* LayerDefPropertiesES::getQuery() {
    return oruWithRef(m_query);
}

void LayerDefPropertiesES::setQuery(CVxlQuery* query) {
    oruReplace(m_query, query);
}
