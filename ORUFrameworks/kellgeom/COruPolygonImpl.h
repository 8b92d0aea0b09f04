#pragma once

#include <cstdint>

#include "COruEnvelopeMixin.h"
#include "COruPt.h"
#include "IOruPolygon.h"
#include "OruObjectImpl.h"

class COruPtArray;
class COruRingCollectionImpl;

// A feature geometry of rings.
class COruPolygonImpl
    : public TOruObject<IOruPolygon, ORU_IID_FEATUREGEOMETRY, ORU_IID_GEOMETRY, ORU_IID_POLYGON>,
      public COruEnvelopeMixin,
      public COruAllocated {
  public:
    // An empty ring collection.
    COruPolygonImpl();
    // Shares the collection, adding a reference.
    explicit COruPolygonImpl(COruRingCollectionImpl* rings);
    // n empty rings.
    explicit COruPolygonImpl(unsigned long n);
    // Assembled from parts and rings (see the ring collection); each ring is
    // closed and marked by its orientation; generalized when tolerance >
    // 1e-20. Offsets that do not fit the points give a polygon without rings.
    COruPolygonImpl(COruPt* points, unsigned long pointCount, unsigned long partCount,
                    unsigned long* partOffsets, unsigned long ringCount, unsigned long* ringOffsets,
                    double tolerance);
    COruPolygonImpl(COruPtArray& points, unsigned long partCount, unsigned long* partOffsets,
                    unsigned long ringCount, unsigned long* ringOffsets, double tolerance);
    // A new ring collection sharing the rings; the centroid cache is copied.
    COruPolygonImpl(const COruPolygonImpl& other);
    COruPolygonImpl& operator=(const COruPolygonImpl&) = delete;
    ~COruPolygonImpl() override;

    // IOruGeometry
    long reservedOperation() override { return 0; }
    IOruEnvelope* getEnvelope() override { return COruEnvelopeMixin::getEnvelope(); }
    void updateEnvelope() override;
    int isEmpty() override;
    // IOruFeatureGeometry
    long getCount() override;
    IOruFeatureGeometry* intersect(IOruPolygon* other) override;
    IOruFeatureGeometry* clip(IOruEnvelope* rect) override;
    // IOruPolygon
    IOruPath* getPath(long) override { return nullptr; }
    IOruPathCollection* getPaths() override { return nullptr; }
    IOruRing* getRing(long i) override;
    IOruRingCollection* getRings() override;
    int getCentroid(double& x, double& y, double& area) override;
    void generalize(double tolerance) override;
    int densify(double step) override;
    int ConvertToSgShape(SG_SHAPE shape) override;
    // A polygon holding a clone of the ring collection (rings cloned).
    IOruObject* clone() const override;

    void calcEnvelope() override;

    // Appends copies of another polygon's rings; 0 when it gives none.
    int addRings(IOruFeatureGeometry* other);
    COruRingCollectionImpl* getRingCollection() const { return m_pRings; }
    // Forgets the cached centroid and area (after the rings' points changed
    // in place).
    void clearCentroid() { m_nCentroidValid = 0; }

  private:
    void assemble(COruPt* points, unsigned long pointCount, unsigned long partCount,
                  unsigned long* partOffsets, unsigned long ringCount, unsigned long* ringOffsets,
                  double tolerance);

    COruRingCollectionImpl* m_pRings = nullptr;
    double m_dCentroidX = 0.0;
    double m_dCentroidY = 0.0;
    double m_dArea = 0.0;
    int32_t m_nCentroidValid = 0;
};
