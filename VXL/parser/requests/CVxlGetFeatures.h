#pragma once

#include "VxlForward.h"

#include "IVxlGetFeatures.h"
#include "TVxlDocument.h"

class CVxlFeatureSize;
class CVxlLayerImpl;
class CVxlQueryImpl;

// GET_FEATURES: the first LAYER (a query layer) and the first QUERY or
// SPATIALQUERY are required, FEATURESIZE and WORKSPACES optional.
class CVxlGetFeatures : public TVxlDocument<IVxlGetFeatures, VXL_IID_GETFEATURES> {
  public:
    // The attributes in their reading and writing order.
    enum Attr {
        A_FEATURELIMIT,
        A_BEGINRECORD,
        A_OUTPUTMODE,
        A_GEOMETRY,
        A_ATTRIBUTES,
        A_ENVELOPE,
        A_GLOBALENVELOPE,
        A_COMPACT,
        A_CHECKESC,
        A_SKIPFEATURES,
        A_DATAFRAME,
        A_USESERVICEDATUM,
        A_COUNT
    };

    explicit CVxlGetFeatures(CContext* parent);
    ~CVxlGetFeatures() override;

    int read(xercesc::DOMElement* element);
    void toString(COruUString& out, CFormatter* formatter) override;

    IVxlLayer* getLayer() override;
    COruObjectList* getWorkspaces() override;
    IVxlQuery* getQuery() override;
    IVxlFeatureSize* getFeatureSize() override;
    CVxlAttrImpl* getFeatureLimit() override { return &m_attrs[A_FEATURELIMIT]; }
    CVxlAttrImpl* getBeginRecord() override { return &m_attrs[A_BEGINRECORD]; }
    CVxlAttrImpl* getOutputMode() override { return &m_attrs[A_OUTPUTMODE]; }
    CVxlAttrImpl* getGeometry() override { return &m_attrs[A_GEOMETRY]; }
    CVxlAttrImpl* getAttributes() override { return &m_attrs[A_ATTRIBUTES]; }
    CVxlAttrImpl* getEnvelope() override { return &m_attrs[A_ENVELOPE]; }
    CVxlAttrImpl* getGlobalEnvelope() override { return &m_attrs[A_GLOBALENVELOPE]; }
    CVxlAttrImpl* getCompact() override { return &m_attrs[A_COMPACT]; }
    CVxlAttrImpl* getCheckESC() override { return &m_attrs[A_CHECKESC]; }
    CVxlAttrImpl* getSkipFeatures() override { return &m_attrs[A_SKIPFEATURES]; }
    CVxlAttrImpl* getDataframe() override { return &m_attrs[A_DATAFRAME]; }
    CVxlAttrImpl* getUseServiceDatum() override { return &m_attrs[A_USESERVICEDATUM]; }

  private:
    CVxlLayerImpl* m_pLayer = nullptr;
    CVxlQueryImpl* m_pQuery = nullptr;
    COruObjectList* m_pWorkspaces;
    CVxlAttrImpl m_attrs[A_COUNT];
    CVxlFeatureSize* m_pFeatureSize = nullptr;
};
