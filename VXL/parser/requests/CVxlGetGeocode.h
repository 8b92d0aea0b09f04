#pragma once

#include "VxlForward.h"

#include "IVxlGetGeocode.h"
#include "TVxlDocument.h"

class CVxlAddress;
class CVxlCoordSysImpl;
class CVxlLayerImpl;

// GET_GEOCODE: the first LAYER (a query layer) and the first ADDRESS are
// required, the first FEATURECOORDSYS optional.
class CVxlGetGeocode : public TVxlDocument<IVxlGetGeocode, VXL_IID_GETGEOCODE> {
  public:
    explicit CVxlGetGeocode(CContext* parent);
    ~CVxlGetGeocode() override;

    int read(xercesc::DOMElement* element);
    void toString(COruUString& out, CFormatter* formatter) override;

    IVxlLayer* getLayer() override;
    IVxlAddress* getAddress() override;
    IVxlCoordSys* getFeatureCoordSys() override;
    CVxlAttrImpl* getMaxCandidates() override { return &m_maxCandidates; }
    CVxlAttrImpl* getMinScore() override { return &m_minScore; }
    CVxlAttrImpl* getSpellingSensitivity() override { return &m_spellingSensitivity; }

  private:
    CVxlLayerImpl* m_pLayer = nullptr;
    CVxlAddress* m_pAddress = nullptr;
    CVxlCoordSysImpl* m_pFeatureCoordSys = nullptr;
    CVxlAttrImpl m_maxCandidates;
    CVxlAttrImpl m_minScore;
    CVxlAttrImpl m_spellingSensitivity;
};
