#pragma once

#include "COruPt.h"

// A growable array of points, used to gather the points of a shape before a
// polygon is made from it. It grows before it is full, from any capacity
// (0 included); an append that cannot grow is refused.
class COruPtArray : public COruAllocated {
  public:
    // Room for n points (n + 1 allocated), n of them used at (0, 0) when
    // filled is nonzero, none otherwise. A negative n counts as 0.
    COruPtArray(long n, int filled);
    COruPtArray(const COruPtArray&) = delete;
    COruPtArray& operator=(const COruPtArray&) = delete;
    ~COruPtArray();

    // Appends p: 1, or 0 when the array could not grow (p is not stored).
    int append(const COruPt& p);
    // The address of point i (null out of range).
    COruPt* getAt(long i) { return (i >= 0 && i < m_nCount) ? &m_pPoints[i] : nullptr; }
    COruPt* getPoints() { return m_pPoints; }
    long getCount() const { return m_nCount; }
    long getCapacity() const { return m_nCapacity; }

  private:
    COruPt* m_pPoints = nullptr;
    long m_nCount = 0;
    long m_nCapacity = 0;
};
