#pragma once

#include "VxlForward.h"

#include "CVxlAttrImpl.h"
#include "IVxlBuffer.h"
#include "TVxlObject.h"

class CVxlQueryImpl;

// Makes and reads the layer object of a TARGETLAYER element: the object in
// *out (kept by the buffer also when reading failed; null when none could be
// made) and the read status.
typedef int (*VxlTargetLayerReader)(CContext* parent, xercesc::DOMElement* element,
                                    IVxlObject** out);

// BUFFER: distance (required), smoothedges, bufferunits and project, the
// first TARGETLAYER and the first QUERY or SPATIALQUERY.
class CVxlBufferImpl : public TVxlObject<IVxlBuffer, VXL_IID_BUFFER> {
  public:
    // The attributes in reading order.
    enum Attr { A_DISTANCE, A_SMOOTHEDGES, A_BUFFERUNITS, A_PROJECT, A_COUNT };

    explicit CVxlBufferImpl(CContext* parent);
    ~CVxlBufferImpl() override;

    int read(xercesc::DOMElement* element);
    void toString(COruUString& out, CFormatter* formatter) override;

    IVxlObject* getTargetLayer() override;
    IVxlQuery* getQuery() override;
    CVxlAttrImpl* getDistance() override { return &m_attrs[A_DISTANCE]; }
    CVxlAttrImpl* getSmoothEdges() override { return &m_attrs[A_SMOOTHEDGES]; }
    CVxlAttrImpl* getBufferUnits() override { return &m_attrs[A_BUFFERUNITS]; }
    CVxlAttrImpl* getProject() override { return &m_attrs[A_PROJECT]; }

    // A TARGETLAYER is read as a layer; tests may put a stand-in reader here
    // (null restores the layer reader).
    static void setTargetLayerReader(VxlTargetLayerReader reader);

  private:
    int readTargetLayer(xercesc::DOMElement* element);

    IVxlObject* m_pTargetLayer = nullptr;
    CVxlQueryImpl* m_pQuery = nullptr;
    CVxlAttrImpl m_attrs[A_COUNT];
    bool m_hasTargetLayer = false;
};
