#pragma once

#include <cstdint>

#include "VxlForward.h"

#include "COruUString.h"
#include "CVxlObject.h"

class CVxlCoordSys;
class CVxlEnvelope;

// The map properties of a service: map units, feature and filter coordinate
// systems, initial extent and extent limit, and the children written back in
// the service information.
class CVxlProperties : public CVxlObject {
  public:
    CVxlProperties() = default;
    ~CVxlProperties() override;

    // Always true once `element` is a PROPERTIES element; false otherwise.
    bool read(IVxlObject* element) override;
    // Appends the element text as read.
    void toString(COruUString& out) override;
    // The PROPERTIES fragment of the service information; without a format
    // the element text as read.
    void getInfo(COruUString& out, icu::NumberFormat* format);

    int getMapUnits() const { return m_mapUnits; }
    void setMapUnits(int units) { m_mapUnits = units; }
    // With a reference added, or null.
    CVxlCoordSys* getFeatureCoordSys();
    CVxlCoordSys* getFilterCoordSys();
    CVxlEnvelope* getEnvelope();
    double getFilterDensifyTolerance() const { return m_densify; }

  private:
    enum {
        kMapUnits,
        kLegend,
        kBackground,
        kImageSize,
        kOutput,
        kLayerList,
        kDraw,
        kImageGeneralization,
        kFragments
    };

    COruUString m_text;
    int32_t m_mapUnits = 0;
    CVxlCoordSys* m_featureCoordSys = nullptr;
    CVxlCoordSys* m_filterCoordSys = nullptr;
    CVxlEnvelope* m_envelope = nullptr;
    CVxlEnvelope* m_extentLimit = nullptr;
    double m_densify = -1.0;
    COruUString m_fragments[kFragments];
};
