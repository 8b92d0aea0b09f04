#pragma once

#include "VxlForward.h"

#include "IVxlProperties.h"
#include "TVxlObject.h"

class CVxlBackground;
class CVxlCoordSysImpl;
class CVxlDensify;
class CVxlDraw;
class CVxlEnvelopeImpl;
class CVxlImageGeneralization;
class CVxlImageSize;
class CVxlLayerList;
class CVxlLegend;
class CVxlMapUnits;
class CVxlOutput;

// PROPERTIES of a map configuration (envelope required, MAPUNITS read) or
// of a request (GET_IMAGE, GET_EXTRACT, GET_LAYOUT: no envelope needed,
// MAPUNITS ignored, the parser's output permission handed to OUTPUT).
class CVxlPropertiesImpl : public TVxlObject<IVxlProperties, VXL_IID_PROPERTIES> {
  public:
    // A map configuration's properties.
    explicit CVxlPropertiesImpl(CContext* parent);
    // A request's properties.
    CVxlPropertiesImpl(int requestForm, CContext* parent, int allowOutput);
    // A layout request's properties: layoutForm goes to IMAGESIZE.
    CVxlPropertiesImpl(int requestForm, int layoutForm, CContext* parent, int allowOutput);
    ~CVxlPropertiesImpl() override;

    int read(xercesc::DOMElement* element);
    void toString(COruUString& out, CFormatter* formatter) override;

    IVxlCoordSys* getFeatureCoordSys() override;
    IVxlCoordSys* getFilterCoordSys() override;
    IVxlLegend* getLegend() override;
    IVxlBackground* getBackground() override;
    IVxlImageSize* getImageSize() override;
    IVxlMapUnits* getMapUnits() override;
    IVxlDensify* getFilterDensify() override;
    IVxlEnvelope* getEnvelope() override;
    IVxlEnvelope* getExtentLimit() override;
    IVxlOutput* getOutput() override;
    IVxlLayerList* getLayerList() override;
    IVxlDraw* getDraw() override;
    IVxlImageGeneralization* getImageGeneralization() override;

  private:
    int readChild(xercesc::DOMElement* child, bool& initialExtent);

    CVxlCoordSysImpl* m_pFeatureCoordSys = nullptr;
    CVxlCoordSysImpl* m_pFilterCoordSys = nullptr;
    CVxlLegend* m_pLegend = nullptr;
    CVxlBackground* m_pBackground = nullptr;
    CVxlImageSize* m_pImageSize = nullptr;
    CVxlMapUnits* m_pMapUnits = nullptr;
    CVxlDensify* m_pFilterDensify = nullptr;
    CVxlEnvelopeImpl* m_pEnvelope = nullptr;
    CVxlEnvelopeImpl* m_pExtentLimit = nullptr;
    CVxlOutput* m_pOutput = nullptr;
    CVxlLayerList* m_pLayerList = nullptr;
    CVxlDraw* m_pDraw = nullptr;
    CVxlImageGeneralization* m_pImageGeneralization = nullptr;
    int32_t m_requestForm = 0;
    int32_t m_layoutForm = 0;
    int32_t m_allowOutput = 0;
};
