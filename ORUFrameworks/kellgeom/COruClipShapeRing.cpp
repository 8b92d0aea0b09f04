#include "COruClipShapeRing.h"

void COruClipShapeRing::addVertex(int index) {
    if (m_nCrossings > 0 && m_pLinks[m_nCrossings - 1] == -1)
        m_pLinks[m_nCrossings - 1] = index;
    if (m_nCrossings == 0 && m_nFirstVertex == -1)
        m_nFirstVertex = index;
    m_nLastVertex = index;
    ++m_nVertices;
}

void COruClipShapeRing::addCrossing(const COruPt& point, int entering, int vertex, int edge) {
    if (m_nCrossings >= m_nCapacity && !growCrossings())
        return;
    if (entering)
        m_nLastVertex = (vertex == m_nPoints - 2 && m_nFirstVertex == 0) ? 0 : -1;
    m_pCrossPoints[m_nCrossings] = point;
    m_pEntering[m_nCrossings] = entering ? 1 : 0;
    m_pLinks[m_nCrossings] = m_nLastVertex;
    m_pEdges[m_nCrossings] = edge;
    ++m_nCrossings;
}
