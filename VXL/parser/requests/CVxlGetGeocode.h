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
    // The attributes in reading order.
    enum Attr { A_MAXCANDIDATES, A_MINSCORE, A_SPELLINGSENSITIVITY, A_COUNT };

    explicit CVxlGetGeocode(CContext* parent);
    ~CVxlGetGeocode() override;

    int read(xercesc::DOMElement* element);
    void toString(COruUString& out, CFormatter* formatter) override;

    IVxlLayer* getLayer() override;
    IVxlAddress* getAddress() override;
    IVxlCoordSys* getFeatureCoordSys() override;
    CVxlAttrImpl* getMaxCandidates() override { return &m_attrs[A_MAXCANDIDATES]; }
    CVxlAttrImpl* getMinScore() override { return &m_attrs[A_MINSCORE]; }
    CVxlAttrImpl* getSpellingSensitivity() override { return &m_attrs[A_SPELLINGSENSITIVITY]; }

  private:
    CVxlLayerImpl* m_pLayer = nullptr;
    CVxlAddress* m_pAddress = nullptr;
    CVxlCoordSysImpl* m_pFeatureCoordSys = nullptr;
    CVxlAttrImpl m_attrs[A_COUNT];
};
