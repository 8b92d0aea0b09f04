#pragma once

#include "VxlForward.h"

#include "CVxlAttrImpl.h"
#include "IVxlLayer.h"
#include "TVxlObject.h"

class COruObjectList;
class CVxlCoordSysImpl;
class CVxlDatasetImpl;
class CVxlDensify;
class CVxlImageProperties;
class CVxlQueryImpl;

// LAYER (and the TARGETLAYER of a buffer): a feature-class layer with its
// dataset, query, coordinate system, densify, renderer and extensions; an
// acetate layer with its objects; an image layer with its dataset, query,
// image properties, coordinate system and raster renderer. In a query
// request (GET_FEATURES, GET_GEOCODE, a buffer's target) a layer with only
// an id or a name is a complete reference to a service layer.
class CVxlLayerImpl : public TVxlObject<IVxlLayer, VXL_IID_LAYER> {
  public:
    // The attributes in reading order.
    enum Attr {
        A_NAME,
        A_ID,
        A_TYPE,
        A_VISIBLE,
        A_MINSCALE,
        A_MAXSCALE,
        A_IGNORESCALEFORQUERY,
        A_COUNT
    };

    // A layer of a map configuration, GET_IMAGE or GET_EXTRACT.
    explicit CVxlLayerImpl(CContext* parent);
    // A layer of a query request (queryLayer 1); a buffer's TARGETLAYER also
    // passes targetLayer 1.
    CVxlLayerImpl(int queryLayer, CContext* parent, int targetLayer);
    ~CVxlLayerImpl() override;

    // The service's workspaces (a reference is kept; null allowed), used to
    // decide whether field names of an engine dataset get its name as
    // prefix. Belongs before read.
    void setWorkspaces(COruObjectList* workspaces);

    int read(xercesc::DOMElement* element);
    int readFeatureClass(xercesc::DOMElement* element);
    int readAcetate(xercesc::DOMElement* element);
    int readImage(xercesc::DOMElement* element);
    bool isDatasetZEL(CVxlDatasetImpl* dataset);
    bool isDatasetPartitioned(CVxlDatasetImpl* dataset);

    void toString(COruUString& out, CFormatter* formatter) override;

    IVxlDataset* getDataset() override;
    IVxlQuery* getQuery() override;
    IVxlCoordSys* getCoordSys() override;
    IVxlDensify* getDensify() override;
    IVxlRenderer* getRenderer() override;
    IVxlImageProperties* getImageProperties() override;
    COruObjectList* getExtensions() override;
    COruObjectList* getObjects() override;
    CVxlAttrImpl* getType() override { return &m_attrs[A_TYPE]; }
    CVxlAttrImpl* getName() override { return &m_attrs[A_NAME]; }
    CVxlAttrImpl* getID() override { return &m_attrs[A_ID]; }
    CVxlAttrImpl* getVisible() override { return &m_attrs[A_VISIBLE]; }
    CVxlAttrImpl* getMinScale() override { return &m_attrs[A_MINSCALE]; }
    CVxlAttrImpl* getMaxScale() override { return &m_attrs[A_MAXSCALE]; }
    CVxlAttrImpl* getIgnoreScaleForQuery() override { return &m_attrs[A_IGNORESCALEFORQUERY]; }

    // Reads a buffer's TARGETLAYER as a query layer; the layer is stored in
    // *out also when reading fails.
    static int readTargetLayer(CContext* parent, xercesc::DOMElement* element, IVxlObject** out);

  private:
    int readExtension(xercesc::DOMElement* element, COruUString& prefix);

    CVxlDatasetImpl* m_pDataset = nullptr;
    CVxlCoordSysImpl* m_pCoordSys = nullptr;
    CVxlDensify* m_pDensify = nullptr;
    CVxlQueryImpl* m_pQuery = nullptr;
    IVxlRenderer* m_pRenderer = nullptr;
    CVxlImageProperties* m_pImageProperties = nullptr;
    COruObjectList* m_pExtensions;
    COruObjectList* m_pObjects;
    COruObjectList* m_pWorkspaces = nullptr;
    CVxlAttrImpl m_attrs[A_COUNT];
    int32_t m_queryLayer = 0;
    int32_t m_targetLayer = 0;
};
