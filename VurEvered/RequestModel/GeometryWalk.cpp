/*
 * Clones a feature's geometry and lets the geometry library's point walk run a caller's function
 * over the clone. The applicator class is the bridge between that walk and the std::function. The
 * caller owns the returned feature, and the source geometry itself is not handed to the walk.
 */
#include "GeometryWalk.h"

#include "COruFeatureImpl.h"
#include "COruPt.h"
#include "IOruCoordSys.h"
#include "IOruFeature.h"
#include "IOruFeatureGeometry.h"
#include "IOruPointApplicator.h"
#include "OruGeometryIds.h"
#include "OruProjectGeometry.h"

namespace {

// Runs a function on points, for the geometry library's point walk.
class GeometryWalkApplicator : public TOruObject<IOruPointApplicator, ORU_IID_POINTAPPLICATOR>,
                               public COruAllocated {
  public:
    explicit GeometryWalkApplicator(const std::function<void(COruPt&)>& f) : m_f(f) {}
    int apply(COruPt& point) override {
        m_f(point);
        return 1;
    }
    int apply(COruPt* points, int count) override {
        for (int i = 0; points && i < count; ++i)
            m_f(points[i]);
        return count;
    }
    IOruCoordSys* getTargetCoordSys() override { return nullptr; }
    IOruCoordSys* getSourceCoordSys() override { return nullptr; }

  private:
    // Held by reference, so the applicator must not outlive the caller's function;
    // geometryWalkFeature keeps to this by making it a local.
    const std::function<void(COruPt&)>& m_f;
};

} // namespace

IOruFeature* geometryWalkFeature(IOruFeature* feature, const std::function<void(COruPt&)>& apply) {
    if (!feature)
        return nullptr;
    TOruRef<IOruFeatureGeometry> geometry(feature->getGeometry());
    if (!geometry)
        return nullptr;
    const int type = geometry->getType();
    // Kinds without a walk here leave before the clone is made, with a feature the caller must
    // still release.
    if (type != ORU_GEOMETRY_MULTIPOINT && type != ORU_GEOMETRY_POLYLINE &&
        type != ORU_GEOMETRY_POLYGON)
        return new COruFeatureImpl();
    TOruRef<IOruObject> copyObject(geometry->clone());
    TOruRef<IOruFeatureGeometry> copy =
        oruQuery<IOruFeatureGeometry>(copyObject.get(), ORU_IID_FEATUREGEOMETRY);
    if (!copy)
        return nullptr;
    GeometryWalkApplicator applicator(apply);
    applyToGeometry(copy.get(), applicator);
    return new COruFeatureImpl(nullptr, copy.get());
}
