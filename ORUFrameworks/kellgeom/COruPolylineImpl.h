#pragma once

#include "COruEnvelopeMixin.h"
#include "COruPt.h"
#include "IOruPolyline.h"
#include "OruObjectImpl.h"

class COruPathCollectionImpl;

// A feature geometry of paths; the path collection may be absent.
class COruPolylineImpl
    : public TOruObject<IOruPolyline, ORU_IID_FEATUREGEOMETRY, ORU_IID_GEOMETRY, ORU_IID_POLYLINE>,
      public COruEnvelopeMixin,
      public COruAllocated {
  public:
    // No path collection.
    COruPolylineImpl();
    // Shares the collection, adding a reference.
    explicit COruPolylineImpl(COruPathCollectionImpl* paths);
    // n empty paths.
    explicit COruPolylineImpl(unsigned long n);
    // Paths from parts; generalized when tolerance > 1e-16. Offsets that do
    // not fit the points make a polyline without paths.
    COruPolylineImpl(COruPt* points, unsigned long pointCount, unsigned long partCount,
                     unsigned long* partOffsets, double tolerance);
    // A new path collection sharing the paths.
    COruPolylineImpl(const COruPolylineImpl& other);
    COruPolylineImpl& operator=(const COruPolylineImpl&) = delete;
    ~COruPolylineImpl() override;

    // IOruGeometry
    long reservedOperation() override { return 0; }
    IOruEnvelope* getEnvelope() override { return COruEnvelopeMixin::getEnvelope(); }
    void updateEnvelope() override;
    int isEmpty() override;
    // IOruFeatureGeometry
    long getCount() override;
    IOruFeatureGeometry* intersect(IOruPolygon* other) override;
    IOruFeatureGeometry* clip(IOruEnvelope* rect) override;
    // IOruPolyline
    IOruPath* getPath(long i) override;
    IOruPathCollection* getPaths() override;
    void generalize(double tolerance) override;
    int densify(double step) override;
    int ConvertToSgShape(SG_SHAPE shape) override;
    // A new polyline whose paths are copies: changing the clone in place
    // never changes this polyline.
    IOruObject* clone() const override;

    void calcEnvelope() override;

    // Appends copies of another polyline's paths; 0 when it gives none.
    int addPaths(IOruFeatureGeometry* other);
    COruPathCollectionImpl* getPathCollection() const { return m_pPaths; }

  private:
    COruPathCollectionImpl* m_pPaths = nullptr;
};
