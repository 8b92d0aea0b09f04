#pragma once

#include "COruEnvelopeMixin.h"
#include "COruPt.h"
#include "IOruMultiPoint.h"
#include "OruObjectImpl.h"

class COruPointCollectionImpl;

// A feature geometry of loose points; its point collection is never null.
class COruMultiPointImpl : public TOruObject<IOruMultiPoint, ORU_IID_FEATUREGEOMETRY,
                                             ORU_IID_GEOMETRY, ORU_IID_MULTIPOINT>,
                           public COruEnvelopeMixin,
                           public COruAllocated {
  public:
    COruMultiPointImpl();
    // Shares the collection, adding a reference (null gives an empty one).
    explicit COruMultiPointImpl(COruPointCollectionImpl* points);
    COruMultiPointImpl(COruPt* points, unsigned long n, int takeOver);
    // Copies the points (no cached envelope).
    COruMultiPointImpl(const COruMultiPointImpl& other);
    COruMultiPointImpl& operator=(const COruMultiPointImpl&) = delete;
    ~COruMultiPointImpl() override;

    // IOruGeometry
    long reservedOperation() override { return 0; }
    IOruEnvelope* getEnvelope() override { return COruEnvelopeMixin::getEnvelope(); }
    void updateEnvelope() override { COruEnvelopeMixin::updateEnvelope(); }
    int isEmpty() override;
    // IOruFeatureGeometry
    long getCount() override;
    IOruFeatureGeometry* intersect(IOruPolygon* other) override;
    IOruFeatureGeometry* clip(IOruEnvelope* rect) override;
    // IOruMultiPoint
    IOruPoint* getPoint(long i) override;
    IOruPointCollection* getPoints() override;
    int ConvertToSgShape(SG_SHAPE shape) override;
    IOruObject* clone() const override;

    void calcEnvelope() override;

    // Appends copies of another multipoint's points, then updateEnvelope;
    // 0 when other is null or gives no points.
    int addPoints(IOruFeatureGeometry* other);
    COruPointCollectionImpl* getPointCollection() const { return m_pPoints; }

  private:
    COruPointCollectionImpl* m_pPoints = nullptr;
};
