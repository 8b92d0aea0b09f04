#pragma once

#include <cstdint>

#include "COruPt.h"
#include "IOruPointCollection.h"
#include "OruObjectImpl.h"

// The storage of every vertex of the geometry library. The array is owned
// (allocated as a COruPt array, null when empty). A count that cannot be
// held or allocated leaves the collection empty.
class COruPointCollectionImpl : public TOruObject<IOruPointCollection, ORU_IID_POINTCOLLECTION>,
                                public COruAllocated {
  public:
    // n points at (0, 0).
    explicit COruPointCollectionImpl(unsigned long n = 0);
    // takeOver nonzero: keeps the array as its own (freed with delete[]);
    // 0: copies n points (empty for n 0 or a null array).
    COruPointCollectionImpl(COruPt* points, unsigned long n, int takeOver);
    // Copies each point of another collection (empty for null).
    explicit COruPointCollectionImpl(IOruPointCollection* other);
    COruPointCollectionImpl(const COruPointCollectionImpl& other);
    COruPointCollectionImpl& operator=(const COruPointCollectionImpl&) = delete;
    ~COruPointCollectionImpl() override;

    using IOruPointCollection::getPoint;
    IOruPoint* getPoint(long i) override;
    int getXY(long i, double* x, double* y) override;
    long getCount() override { return static_cast<long>(m_nCount); }
    int apply(IOruPointApplicator* applicator) override;
    IOruObject* clone() const override;

    long count() const { return static_cast<long>(m_nCount); }
    // Stores p at i: 1, or 0 when i is out of range (negative included).
    int set(long i, const COruPt& p);
    // Frees the old array and keeps a copy of n points: 1, or 0 when the copy
    // cannot be made (then the collection is unchanged).
    int setPoints(const COruPt* points, long n);
    // Frees the old array and keeps the given one (freed with delete[]).
    int adoptPoints(COruPt* points, long n);
    COruPt* getPointArray() { return m_pPoints; }
    const COruPt* getPointArray() const { return m_pPoints; }
    // Appends copies of the other's points; 1, or 0 when nothing could be
    // appended (null, empty or no memory).
    int appendPoints(IOruPointCollection* other);
    void getBounds(COruPt& lowerLeft, COruPt& upperRight) const;
    // Snaps and weeds in place; the new count.
    long generalize(double tolerance);
    // 1 when the points changed, 0 when nothing changed, -1 (refused) when
    // the result would pass the densify limits or memory ran out: then the
    // points are unchanged.
    int densify(double step);

  private:
    void freePoints();

    COruPt* m_pPoints = nullptr;
    uint32_t m_nCount = 0;
};
