/*
 * Fills the clip record during the walk over a ring: inside vertices are only counted, while
 * crossings are stored in call order, which buildRings relies on.
 */
#include "COruClipShapeRing.h"

void COruClipShapeRing::addVertex(int index) {
    (void)index;
    ++m_nVertices;
}

void COruClipShapeRing::addCrossing(const COruPt& point, int entering, int link, int edge) {
    // When growing fails the crossing is dropped, and the cleared m_bOk keeps buildRings from
    // using the incomplete record.
    if (m_nCrossings >= m_nCapacity && !growCrossings())
        return;
    m_pCrossPoints[m_nCrossings] = point;
    m_pEntering[m_nCrossings] = entering ? 1 : 0;
    m_pLinks[m_nCrossings] = link;
    m_pEdges[m_nCrossings] = edge;
    ++m_nCrossings;
}
