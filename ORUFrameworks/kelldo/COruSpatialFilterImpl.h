#pragma once

#include "IOruSpatialFilter.h"
#include "OruObjectImpl.h"

// A filter geometry paired with a spatial relation.
class COruSpatialFilterImpl : public TOruObject<IOruSpatialFilter, ORU_IID_SPATIALFILTER>,
                              public COruAllocated {
  public:
    // Holds the geometry (reference added); extent flag and clip flag 0.
    COruSpatialFilterImpl(const IOruGeometry& geometry, int relation);
    ~COruSpatialFilterImpl() override;
    COruSpatialFilterImpl(const COruSpatialFilterImpl&) = delete;
    COruSpatialFilterImpl& operator=(const COruSpatialFilterImpl&) = delete;

    IOruGeometry* getGeometry() const override;
    int getRelation() const override { return m_nRelation; }
    void setGeometry(IOruGeometry* geometry) override;
    void setRelation(int relation) override { m_nRelation = relation; }
    void setExtentFlag(int flag) override { m_nExtentFlag = flag; }
    int getExtentFlag() const override { return m_nExtentFlag; }
    void setClip(int clip) override { m_nClip = clip ? 1 : 0; }
    int getClip() const override { return m_nClip; }
    // A new filter over the same geometry object (reference added) with the
    // same relation and flags.
    IOruObject* clone() const override;

  private:
    int32_t m_nRelation;
    IOruGeometry* m_pGeometry;
    int32_t m_nExtentFlag = 0;
    int32_t m_nClip = 0;
};
