#pragma once

#include <xercesc/dom/DOMElement.hpp>

#include "IVxlGetFeatures.h"
#include "TVxlDocument.h"

class CVxlFeatureSize;
class CVxlLayerImpl;
class CVxlQueryImpl;

// GET_FEATURES: the first LAYER (a query layer) and the first QUERY or
// SPATIALQUERY are required, FEATURESIZE and WORKSPACES optional.
class CVxlGetFeatures : public TVxlDocument<IVxlGetFeatures, VXL_IID_GETFEATURES> {
  public:
    explicit CVxlGetFeatures(CContext* parent);
    ~CVxlGetFeatures() override;

    int read(xercesc::DOMElement* element);
    void toString(COruUString& out, CFormatter* formatter) override;

    IVxlLayer* getLayer() override;
    COruObjectList* getWorkspaces() override;
    IVxlQuery* getQuery() override;
    IVxlFeatureSize* getFeatureSize() override;
    CVxlAttrImpl* getFeatureLimit() override { return &m_featureLimit; }
    CVxlAttrImpl* getBeginRecord() override { return &m_beginRecord; }
    CVxlAttrImpl* getOutputMode() override { return &m_outputMode; }
    CVxlAttrImpl* getGeometry() override { return &m_geometry; }
    CVxlAttrImpl* getAttributes() override { return &m_attributes; }
    CVxlAttrImpl* getEnvelope() override { return &m_envelope; }
    CVxlAttrImpl* getGlobalEnvelope() override { return &m_globalEnvelope; }
    CVxlAttrImpl* getCompact() override { return &m_compact; }
    CVxlAttrImpl* getCheckESC() override { return &m_checkEsc; }
    CVxlAttrImpl* getSkipFeatures() override { return &m_skipFeatures; }
    CVxlAttrImpl* getDataframe() override { return &m_dataframe; }
    CVxlAttrImpl* getUseServiceDatum() override { return &m_useServiceDatum; }

  private:
    CVxlLayerImpl* m_pLayer = nullptr;
    CVxlQueryImpl* m_pQuery = nullptr;
    COruObjectList* m_pWorkspaces;
    CVxlFeatureSize* m_pFeatureSize = nullptr;
    CVxlAttrImpl m_featureLimit;
    CVxlAttrImpl m_beginRecord;
    CVxlAttrImpl m_outputMode;
    CVxlAttrImpl m_geometry;
    CVxlAttrImpl m_attributes;
    CVxlAttrImpl m_envelope;
    CVxlAttrImpl m_globalEnvelope;
    CVxlAttrImpl m_compact;
    CVxlAttrImpl m_checkEsc;
    CVxlAttrImpl m_skipFeatures;
    CVxlAttrImpl m_dataframe;
    CVxlAttrImpl m_useServiceDatum;
};
