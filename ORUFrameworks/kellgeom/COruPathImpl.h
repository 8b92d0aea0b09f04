#pragma once

#include "COruEnvelopeMixin.h"
#include "COruPt.h"
#include "IOruPath.h"
#include "OruObjectImpl.h"

class COruPointCollectionImpl;

// One connected sequence of points; also the storage of every ring.
class COruPathImpl : public TOruObject<IOruPath, ORU_IID_CURVE, ORU_IID_GEOMETRY, ORU_IID_PATH>,
                     public COruEnvelopeMixin,
                     public COruAllocated {
  public:
    // An empty collection.
    COruPathImpl();
    // A new collection over the points (taken over or copied).
    COruPathImpl(COruPt* points, unsigned long n, int takeOver);
    // Shares the collection, adding a reference (null allowed).
    explicit COruPathImpl(COruPointCollectionImpl* points);
    // Copies the points of any curve (empty when it gives none).
    explicit COruPathImpl(IOruCurve& curve);
    // Copies the points and clones the cached envelope.
    COruPathImpl(const COruPathImpl& other);
    // Releases this path's collection and shares the other's.
    COruPathImpl& operator=(const COruPathImpl& other);
    ~COruPathImpl() override;

    // IOruGeometry
    long reservedOperation() override { return 0; }
    IOruEnvelope* getEnvelope() override { return COruEnvelopeMixin::getEnvelope(); }
    void updateEnvelope() override { COruEnvelopeMixin::updateEnvelope(); }
    int isEmpty() override;
    int getType() override { return ORU_GEOMETRY_CURVE; }
    // IOruCurve
    IOruPointCollection* getPoints() override;
    // A new path holding a clone of the collection (no cached envelope).
    IOruObject* clone() const override;

    void calcEnvelope() override;

    // The collection keeps a copy of the points; then updateEnvelope.
    // 1, or 0 when the copy could not be made (nothing changed).
    int set(const COruPt* points, long n);
    long generalize(double tolerance);
    // As COruPointCollectionImpl::densify.
    int densify(double step);

    // The collection itself, no reference added (may be null).
    COruPointCollectionImpl* getPointCollection() const { return m_pPoints; }
    long getPointCount() const;

  private:
    COruPointCollectionImpl* m_pPoints = nullptr;
};
