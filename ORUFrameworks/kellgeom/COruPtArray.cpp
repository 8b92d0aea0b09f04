#include "COruPtArray.h"

#include <cstring>

COruPtArray::COruPtArray(long n, int filled) {
    if (n < 0)
        n = 0;
    m_pPoints = new COruPt[n + 1];
    if (!m_pPoints)
        return;
    m_nCapacity = n;
    m_nCount = filled ? n : 0;
}

COruPtArray::~COruPtArray() {
    delete[] m_pPoints;
}

int COruPtArray::append(const COruPt& p) {
    // The allocation holds capacity + 1 points; grow before the store would
    // pass it, and grow at least to 8 so that a capacity of 0 grows too.
    if (!m_pPoints || m_nCount >= m_nCapacity) {
        long grown = m_nCapacity * 4;
        if (grown < 8)
            grown = 8;
        if (grown > (1L << 40))
            return 0;
        COruPt* bigger = new COruPt[grown + 1];
        if (!bigger)
            return 0;
        if (m_pPoints && m_nCount > 0)
            std::memcpy(static_cast<void*>(bigger), m_pPoints, m_nCount * sizeof(COruPt));
        delete[] m_pPoints;
        m_pPoints = bigger;
        m_nCapacity = grown;
    }
    m_pPoints[m_nCount++] = p;
    return 1;
}
