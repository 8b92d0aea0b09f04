#pragma once

#include "VxlForward.h"

#include "CVxlAttrImpl.h"
#include "IVxlDataframe.h"
#include "TVxlObject.h"

class CVxlCoordSysImpl;
class CVxlEnvelopeImpl;
class CVxlLayerList;
class CVxlScale;

// DATAFRAME of a layout: id, and the last FEATURECOORDSYS, FILTERCOORDSYS,
// ENVELOPE, SCALE and LAYERLIST child each.
class CVxlDataframe : public TVxlObject<IVxlDataframe, VXL_IID_DATAFRAME> {
  public:
    // The attributes in reading order.
    enum Attr { A_ID, A_COUNT };

    explicit CVxlDataframe(CContext* parent);
    ~CVxlDataframe() override;

    int read(xercesc::DOMElement* element);
    void toString(COruUString& out, CFormatter* formatter) override;

    IVxlCoordSys* getFilterCoordSys() override;
    IVxlCoordSys* getFeatureCoordSys() override;
    IVxlEnvelope* getEnvelope() override;
    IVxlScale* getScale() override;
    IVxlLayerList* getLayerList() override;
    CVxlAttrImpl* getID() override { return &m_attrs[A_ID]; }

  private:
    CVxlCoordSysImpl* m_pFeatureCoordSys = nullptr;
    CVxlCoordSysImpl* m_pFilterCoordSys = nullptr;
    CVxlEnvelopeImpl* m_pEnvelope = nullptr;
    CVxlScale* m_pScale = nullptr;
    CVxlLayerList* m_pLayerList = nullptr;
    CVxlAttrImpl m_attrs[A_COUNT];
};
