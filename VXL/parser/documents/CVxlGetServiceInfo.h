#pragma once

#include <xercesc/dom/DOMElement.hpp>

#include "IVxlGetServiceInfo.h"
#include "TVxlDocument.h"

// GET_SERVICE_INFO: flags of what to describe. Its ENVIRONMENT may set the
// separators and, through SCREEN, the resolution; nothing else is kept.
class CVxlGetServiceInfo : public TVxlDocument<IVxlGetServiceInfo, VXL_IID_GETSERVICEINFO> {
  public:
    explicit CVxlGetServiceInfo(CContext* parent);

    int read(xercesc::DOMElement* element);
    void toString(COruUString& out, CFormatter* formatter) override;

    CVxlAttrImpl* getRenderer() override { return &m_renderer; }
    CVxlAttrImpl* getExtensions() override { return &m_extensions; }
    CVxlAttrImpl* getFields() override { return &m_fields; }
    CVxlAttrImpl* getAcetates() override { return &m_acetateinfo; }
    CVxlAttrImpl* getEnvelope() override { return &m_envelope; }
    CVxlAttrImpl* getDPI() override { return &m_dpi; }
    CVxlAttrImpl* getTOC() override { return &m_toc; }
    CVxlAttrImpl* getTOCType() override { return &m_toctype; }
    CVxlAttrImpl* getDataframe() override { return &m_dataframe; }
    CVxlAttrImpl* getRelativeScale() override { return &m_relativescale; }
    // The resolution the request's SCREEN declared (the parser's otherwise).
    double getContextDPI() const { return CContext::getDPI(); }

  private:
    CVxlAttrImpl m_renderer;
    CVxlAttrImpl m_extensions;
    CVxlAttrImpl m_fields;
    CVxlAttrImpl m_acetateinfo;
    CVxlAttrImpl m_envelope;
    CVxlAttrImpl m_dpi;
    CVxlAttrImpl m_toc;
    CVxlAttrImpl m_toctype;
    CVxlAttrImpl m_dataframe;
    CVxlAttrImpl m_relativescale;
};
